// VARIANTs to and from the engine: script values into arguments, results
// into texts, and written-back or received values into fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridges/com/ax_container.h"
#include "bridges/com/com_win32.h"
#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/number_fields.h"
#include "foundation/memory.h"
#include "script/calc.h"

namespace {

// Longest text taken from a field that is not read as word-wrapped; read_ref's buffer adds one
// byte for the terminator.
constexpr int kFieldText = 255;

// One value to convert, whatever it came from.
struct Source {
  // Tells which of the members below holds the value; a default Source is an empty text, which
  // converts to 0, to "" or to a null interface.
  enum Kind { kText, kDouble, kInt, kObject } kind = kText;
  std::string text;
  double d = 0;
  long long i = 0;
  int object = 0;
  // Set by read_ref for plain field texts only; null means that the text is parsed as a number
  // just as it stands.
  const edit_amount_format *amount = nullptr;
};

// The pointer com_to_wide returns points in here, so the next call overwrites it; copy the text
// before converting another.
std::wstring g_wide;   // com_to_wide's buffer, after its 4-byte length prefix
// Shared in the same way: a result of com_to_ansi holds only until the next call.
std::string g_ansi;    // com_to_ansi's buffer

// A text without its amount formatting.
std::string plain_number(const Source &s) {
  std::string t = s.text;
  if (s.amount) {
    // The stripping works on a writable, terminated copy, so the source keeps its formatted text
    // for text_of.
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    edit_strip_amount(buf.data(), s.amount);
    t = buf.data();
  }
  return t;
}

// Text is parsed up to the first character that does not fit, so "12.7" gives 12 and "" gives 0.
// With unsigned_text the whole 32-bit unsigned range is read: "4294967295" comes through whole,
// and put then stores its low 32 bits.
long long integer_of(const Source &s, bool unsigned_text) {
  switch (s.kind) {
    case Source::kText: {
      std::string t = plain_number(s);
      return unsigned_text ? static_cast<long long>(std::strtoul(t.c_str(), nullptr, 10))
                           : std::strtoll(t.c_str(), nullptr, 10);
    }
    // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
    case Source::kDouble: return static_cast<long long>(s.d);
    case Source::kObject: return s.object;
    default: return s.i;
  }
}

double real_of(const Source &s) {
  switch (s.kind) {
    case Source::kText: return std::strtod(plain_number(s).c_str(), nullptr);
    case Source::kDouble: return s.d;
    default: return static_cast<double>(s.kind == Source::kObject ? s.object : s.i);
  }
}

// Unlike integer_of and real_of, this keeps a field's amount formatting: a string argument gets
// the text as the field gave it, a numeric one the stripped number.
std::string text_of(const Source &s) {
  char buf[400];
  switch (s.kind) {
    case Source::kText: return s.text;
    case Source::kDouble: {
      vorl_value v{};
      v.kind = VV_DOUBLE;
      v.payload.d = s.d;
      return calc_number_text(&v, buf);
    }
    case Source::kObject: std::snprintf(buf, sizeof buf, "%d", s.object); return buf;
    default: std::snprintf(buf, sizeof buf, "%lld", s.i); return buf;
  }
}

// Reads a field reference's occurrences: one, or every one in use for an
// array target; a word-wrapped field gives its whole text.
bool read_ref(const vorl_value *value, bool array, std::vector<Source> &out) {
  edit_item_ref ref;
  // On failure nothing has been added to out, and com_value_to_variant answers SM_FNUM.
  if (!fw::com::resolve_ref(value, &ref, REF_READ)) return false;
  auto read_one = [&](edit_item_ref &r) {
    Source s;
    int wrapped = edit_ww_ref_length(&r);
    // A length of 0 or more marks a word-wrapped field. A reference that names one occurrence
    // explicitly takes the plain path even there, and so gives that occurrence alone.
    if (wrapped >= 0 && !(r.flags & REF_EXPLICIT_SUB)) {
      std::vector<char> buf(static_cast<size_t>(wrapped) + 1);
      int n = edit_ww_ref_read(&r, buf.data(), wrapped + 1, 0);
      s.text.assign(buf.data(), n > 0 ? static_cast<size_t>(n) : 0);
    } else {
      char buf[kFieldText + 1] = {};
      // A failed read still adds a Source with an empty text, so the later occurrences keep their
      // places in the array.
      if (edit_ref_read(buf, &r) >= 0) s.text = buf;
      if (s.text.size() > kFieldText) s.text.resize(kFieldText);
      s.amount = edit_amount_of(&r);
    }
    out.push_back(s);
  };
  if (!array) {
    read_one(ref);
  } else {
    int n = edit_num_occurrences(&ref);
    for (int i = 1; i <= n; ++i) {
      // Each round starts from a fresh copy, so that moving to occurrence i never builds on the
      // move before it. Occurrences that edit_ref_occur refuses are left out, so the result can be
      // shorter than n.
      edit_item_ref r = ref;
      if (edit_ref_occur(&r, i, REF_READ)) read_one(r);
    }
  }
  edit_ref_free(&ref, 0);
  return true;
}

bool source_of(const vorl_value *value, Source &s) {
  // The byte-array flag is masked off so that a flagged value converts by its base kind; byte
  // strings proper have already gone to put_bytes.
  switch (value->kind & ~static_cast<uint32_t>(VV_BYTEARRAY)) {
    case VV_TEXT:
    case VV_STRING: s.kind = Source::kText; s.text = value->payload.s ? value->payload.s : ""; return true;
    case VV_DOUBLE: s.kind = Source::kDouble; s.d = value->payload.d; return true;
    case VV_INT:
    case VV_BOOL: s.kind = Source::kInt; s.i = value->payload.i; return true;
    case VV_AUTOMATION:
    case VV_JAVA: s.kind = Source::kObject; s.object = value->payload.r ? value->payload.r->obj_id : 0; return true;
    default: return false;
  }
}

// Bytes that a value of a base type takes in typed storage; view_of copies by it. The 4 at the end
// serves the 32-bit integers and VT_R4, and also whatever type is not listed.
size_t width_of(VARTYPE base) {
  switch (base) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_R8: case VT_CY: case VT_DATE: case VT_I8: case VT_UI8: return 8;
    case VT_BSTR: case VT_DISPATCH: case VT_UNKNOWN: case VT_LPSTR: return sizeof(void *);
    case VT_DECIMAL: return 16;
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 4;
  }
}

// Writes one converted value into storage of a base type.
int put(VARTYPE base, const Source &s, void *data) {
  // An object passes as an interface only, never as its id's number or text.
  if (s.kind == Source::kObject && base != VT_VARIANT && base != VT_DISPATCH && base != VT_UNKNOWN)
    return SM_MISMATCH;
  switch (base) {
    case VT_VARIANT: {
      auto *v = static_cast<VARIANT *>(data);
      VariantClear(v);
      // A VARIANT declares no type of its own, so the source's kind picks one. A field holding
      // "42" therefore arrives as a string, not as a number.
      VARTYPE inner = s.kind == Source::kText     ? VT_BSTR
                      : s.kind == Source::kDouble ? VT_R8
                      : s.kind == Source::kObject ? VT_DISPATCH
                                                  : VT_I4;
      // All payload members share one address, so the inner call can write through llVal. The type
      // is set only on success; after a failure the VARIANT stays VT_EMPTY and a later clear does
      // not take the payload for something to free.
      int rc = put(inner, s, &v->llVal);
      if (rc == 0) V_VT(v) = inner;
      return rc;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (s.kind != Source::kObject) {
        // Zero is the one number that stands for "no object": "0" or an empty text gives a null
        // interface, while "7" is a mismatch.
        if (integer_of(s, false) != 0) return SM_MISMATCH;
        *static_cast<IUnknown **>(data) = nullptr;
        return 0;
      }
      void *p = nullptr;
      // IDispatch is asked for in the VT_UNKNOWN case too; it derives from IUnknown, so the one
      // pointer serves both types.
      if (FAILED(com_query_interface(s.object, IID_IDispatch, &p))) return SM_MISMATCH;
      *static_cast<void **>(data) = p;
      return 0;
    }
    case VT_I2: case VT_UI2: case VT_I4: case VT_BOOL: case VT_I1: case VT_UI1: case VT_UI4:
    case VT_INT: case VT_UINT: {
      // The store must match the base type's width, or it would overwrite what lies next to the
      // cell. Narrowing keeps the low bits without an error: 70000 put into a VT_I2 becomes 4464.
      long long v = integer_of(s, base == VT_UI4 || base == VT_UINT);
      // VARIANT_TRUE is -1, not 1, so a nonzero value such as 5 is mapped and not copied.
      if (base == VT_BOOL) *static_cast<VARIANT_BOOL *>(data) = v ? VARIANT_TRUE : VARIANT_FALSE;
      else if (base == VT_I2 || base == VT_UI2) *static_cast<int16_t *>(data) = static_cast<int16_t>(v);
      else if (base == VT_I1 || base == VT_UI1) *static_cast<int8_t *>(data) = static_cast<int8_t>(v);
      else *static_cast<int32_t *>(data) = static_cast<int32_t>(v);
      return 0;
    }
    case VT_R4: *static_cast<float *>(data) = static_cast<float>(real_of(s)); return 0;
    case VT_R8: *static_cast<double *>(data) = real_of(s); return 0;
    case VT_I8:
    case VT_UI8: *static_cast<long long *>(data) = integer_of(s, false); return 0;
    case VT_BSTR:
    case VT_USERDEFINED: {
      BSTR *b = static_cast<BSTR *>(data);
      if (*b) SysFreeString(*b);
      *b = com_bstr(text_of(s).c_str());
      return *b ? 0 : SM_MALLOC;
    }
    case VT_LPSTR: {
      std::string t = text_of(s);
      // The COM task allocator is used because a receiver of the string frees it with
      // CoTaskMemFree; memory from new or malloc would not match. The extra byte is the
      // terminator.
      char *copy = static_cast<char *>(CoTaskMemAlloc(t.size() + 1));
      if (!copy) return SM_MALLOC;
      std::memcpy(copy, t.c_str(), t.size() + 1);
      *static_cast<char **>(data) = copy;
      return 0;
    }
    default:
      return SM_MISMATCH;
  }
}

// A byte string: a SAFEARRAY of its bytes, typed VT_ARRAY | VT_UI1. A
// reference takes it only where its cell can hold it: a VARIANT, or a
// SAFEARRAY of bytes; the cell of any other type belongs to a declaration
// (or an event's caller) that reads it as that type.
int put_bytes(const vorl_value *value, VARTYPE vt, VARIANT *target) {
  const bool byref = vt & VT_BYREF;
  // A reference to a VARIANT is filled through the VARIANT it points to, and the target itself
  // keeps its by-reference type.
  const bool into_variant = byref && vt == (VT_BYREF | VT_VARIANT);
  if (byref && !into_variant && vt != (VT_BYREF | VT_ARRAY | VT_UI1)) return SM_MISMATCH;
  const char *s = value->payload.s ? value->payload.s : "";
  ULONG n = static_cast<ULONG>(std::strlen(s));
  SAFEARRAY *sa = SafeArrayCreateVector(VT_UI1, 0, n);
  if (!sa) return SM_MALLOC;
  void *p = nullptr;
  if (n && SUCCEEDED(SafeArrayAccessData(sa, &p))) {
    std::memcpy(p, s, n);
    SafeArrayUnaccessData(sa);
  }
  VARIANT *holder = into_variant ? V_VARIANTREF(target) : target;
  if (byref && !into_variant) {
    // The cell owns its array: the one it held is destroyed before the new one takes its place,
    // and whoever clears the cell frees the new one.
    auto **slot = static_cast<SAFEARRAY **>(V_BYREF(target));
    if (*slot) SafeArrayDestroy(*slot);
    *slot = sa;
    return 0;
  }
  VariantClear(holder);  // an array made for the argument beforehand goes
  V_VT(holder) = VT_ARRAY | VT_UI1;
  V_ARRAY(holder) = sa;
  return 0;
}

// Fills a one-dimensional array with one element per value. An array already in the slot keeps its
// lower bound: three values go to indexes 0 to 2 if it started at 0, and to 1 to 3 in a new one.
// Its element type must already be elem, since put writes by elem and nothing here checks it.
int put_array(VARTYPE elem, const std::vector<Source> &values, SAFEARRAY **slot) {
  LONG lower = 1;
  if (!*slot) {
    // No elements yet, lower bound 1; the redimension below gives the array its size.
    SAFEARRAYBOUND b{0, 1};
    *slot = SafeArrayCreate(elem, 1, &b);
    if (!*slot) return SM_MALLOC;
  } else {
    SafeArrayGetLBound(*slot, 1, &lower);
  }
  SAFEARRAYBOUND b{static_cast<ULONG>(values.size()), lower};
  if (FAILED(SafeArrayRedim(*slot, &b))) return SM_MALLOC;
  for (size_t i = 0; i < values.size(); ++i) {
    LONG index = lower + static_cast<LONG>(i);
    void *p = nullptr;
    // put writes straight into the element, so the array owns strings and interfaces stored there.
    // The first failure ends the loop, with the earlier elements filled and the array still in the
    // slot for its owner to free.
    if (FAILED(SafeArrayPtrOfIndex(*slot, &index, &p))) return SM_MALLOC;
    if (int rc = put(elem, values[i], p)) return rc;
  }
  return 0;
}

// Builds the VARIANT view of typed storage (one level of reference taken).
VARIANT view_of(VARTYPE vt, const void *data) {
  // The view is a shallow copy: strings, arrays and interfaces still belong to the storage behind
  // data, so a view must never be passed to VariantClear.
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = vt;
  if (vt & VT_ARRAY) V_ARRAY(&v) = *static_cast<SAFEARRAY *const *>(data);
  else std::memcpy(&v.llVal, data, width_of(vt) > 8 ? 8 : width_of(vt));
  // A DECIMAL covers the whole VARIANT, its first two bytes lying over the type field, so the type
  // has to be written again after the copy.
  if ((vt & VT_TYPEMASK) == VT_DECIMAL) std::memcpy(&v, data, sizeof(DECIMAL)), V_VT(&v) = VT_DECIMAL;
  return v;
}

// A word-wrapped field takes the text as a whole unless the reference names an occurrence
// explicitly, the same split as in read_ref.
int store_text(edit_item_ref *ref, const std::string &text) {
  if (!(ref->flags & REF_EXPLICIT_SUB) && edit_ww_ref_length(ref) >= 0)
    return edit_ww_ref_put(ref, text.c_str(), 1) < 0 ? SM_MISMATCH : 0;
  return edit_ref_store(ref, text.c_str()) < 0 ? SM_MISMATCH : 0;
}

// Stores one value that is not an array. Common types go straight to the field as numbers or text;
// the rest, dates and currency among them, are turned into a string first.
int store_element(const VARIANT *in, edit_item_ref *ref) {
  const VARIANT *v = in;
  while (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  switch (V_VT(v)) {
    case VT_EMPTY: return store_text(ref, "");
    case VT_I2: return edit_ref_put_int(ref, V_I2(v)) < 0 ? SM_MISMATCH : 0;
    case VT_UI2: return edit_ref_put_int(ref, static_cast<int16_t>(V_UI2(v))) < 0 ? SM_MISMATCH : 0;
    case VT_I4: case VT_INT: return edit_ref_put_int(ref, V_I4(v)) < 0 ? SM_MISMATCH : 0;
    case VT_UI4: case VT_UINT: return edit_ref_put_int(ref, static_cast<int32_t>(V_UI4(v))) < 0 ? SM_MISMATCH : 0;
    case VT_R4: return edit_put_double(ref, V_R4(v), nullptr) < 0 ? SM_MISMATCH : 0;
    case VT_R8: return edit_put_double(ref, V_R8(v), nullptr) < 0 ? SM_MISMATCH : 0;
    // VARIANT_TRUE would read as -1, so the field gets 1 instead.
    case VT_BOOL: return edit_ref_put_int(ref, V_BOOL(v) ? 1 : 0) < 0 ? SM_MISMATCH : 0;
    case VT_I1: return edit_ref_put_int(ref, V_I1(v)) < 0 ? SM_MISMATCH : 0;
    case VT_UI1: return edit_ref_put_int(ref, V_UI1(v)) < 0 ? SM_MISMATCH : 0;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      int id = 0;
      // An interface that cannot be wrapped is stored as 0 and does not count as a failure.
      if (com_wrap_interface(V_UNKNOWN(v), &id) != 0) id = 0;
      return edit_ref_put_int(ref, id) < 0 ? SM_MISMATCH : 0;
    }
    case VT_BSTR: return store_text(ref, com_to_ansi(V_BSTR(v), static_cast<int>(SysStringLen(V_BSTR(v)))));
    default: {
      VARIANT t;
      VariantInit(&t);
      // VARIANT_NOVALUEPROP keeps the conversion from fetching an object's default property.
      // VT_NULL has no string form, so it ends here as a mismatch.
      if (FAILED(VariantChangeType(&t, const_cast<VARIANT *>(v), VARIANT_NOVALUEPROP, VT_BSTR))) return SM_MISMATCH;
      int rc = store_text(ref, com_to_ansi(V_BSTR(&t), static_cast<int>(SysStringLen(V_BSTR(&t)))));
      VariantClear(&t);
      return rc;
    }
  }
}

}  // namespace

const wchar_t *com_to_wide(const char *text) {
  if (!text) text = "";
  // The count includes the terminator. If the conversion fails, n becomes 1 and the result is an
  // empty text.
  int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (n <= 0) n = 1;
  // Two wide characters hold the byte length, so that the text reads as a BSTR.
  g_wide.assign(static_cast<size_t>(n) + 2, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, &g_wide[2], n);
  // The prefix counts bytes without the terminator: for "abc" n is 4, so it holds 6.
  uint32_t bytes = static_cast<uint32_t>((n - 1) * sizeof(wchar_t));
  std::memcpy(&g_wide[0], &bytes, sizeof bytes);
  // The pointer lies past the prefix, inside g_wide, so it must not go to SysFreeString; com_bstr
  // makes a string that the caller owns.
  return g_wide.c_str() + 2;
}

const char *com_to_ansi(const wchar_t *text, int length) {
  if (!text) {
    g_ansi.clear();
    return g_ansi.c_str();
  }
  // With a length of -1 the count includes the terminator, which the loop below strips again. A
  // length of 0 makes the call return 0, so an empty BSTR gives "".
  int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  g_ansi.assign(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, length, &g_ansi[0], n, nullptr, nullptr);
  while (!g_ansi.empty() && g_ansi.back() == '\0') g_ansi.pop_back();
  return g_ansi.c_str();
}

BSTR com_bstr(const char *text) { return SysAllocString(com_to_wide(text)); }

// Interfaces become the decimal object id, other values their string form. VT_NULL gives an empty
// text and S_OK; when a failure code is returned, out is empty.
HRESULT com_variant_to_text(void *owner, VARIANT *value, std::string &out) {
  out.clear();
  VARIANT *v = value;
  while (V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
  VARTYPE vt = V_VT(v);
  if (vt == VT_NULL) return S_OK;
  IUnknown *p = nullptr;
  bool is_interface = false;
  if (vt == (VT_BYREF | VT_DISPATCH) || vt == (VT_BYREF | VT_UNKNOWN)) {
    p = *reinterpret_cast<IUnknown **>(V_BYREF(v));
    is_interface = true;
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    p = V_UNKNOWN(v);
    is_interface = true;
  }
  if (is_interface) {
    int id = -1;
    if (p) {
      VARIANT iv;
      VariantInit(&iv);
      // The by-reference flag is masked off because iv holds the pointer itself. iv borrows the
      // interface and is not cleared, so no reference is released that was never taken.
      V_VT(&iv) = (vt & VT_TYPEMASK);
      V_UNKNOWN(&iv) = p;
      auto *h = static_cast<com_object_header *>(owner);
      // The owner's header decides who gives the id: the ActiveX container for a kind 2 owner when
      // its hook is set, otherwise the server object's own list of wrappers.
      if (h && h->kind == 2 && ax_container_hook) {
        ax_container_request a{};
        a.control = owner;
        a.variant = &iv;
        ax_container_hook(AX_OP_OBJECT_ID, &a);
        id = a.id;
      } else if (com_is_owner_server(owner)) {
        id = com_wrapper_id_for(owner, &iv, com_main_wrapper(owner));
      }
    }
    // A null interface is a valid "no object" and gives "0"; a real one for which no id was found
    // is an error.
    if (id <= 0) {
      if (p) return E_NOINTERFACE;
      out = "0";
      return S_OK;
    }
    out = std::to_string(id);
    return S_OK;
  }
  VARIANT t;
  VariantInit(&t);
  HRESULT hr = VariantChangeType(&t, v, VARIANT_NOVALUEPROP, VT_BSTR);
  if (FAILED(hr)) return hr;
  out = com_to_ansi(V_BSTR(&t), static_cast<int>(SysStringLen(V_BSTR(&t))));
  VariantClear(&t);
  return S_OK;
}

// Converts in two steps: the script value becomes one or more Sources, then put or put_array
// writes them as vt asks. Gives 0 or an SM_ code. For a by-reference vt the caller must already
// have pointed the target at a cell of that type.
int com_value_to_variant(const vorl_value *value, VARTYPE vt, VARIANT *target, std::vector<IDispatch *> *) {
  if (value->kind == (VV_STRING | VV_BYTEARRAY)) return put_bytes(value, vt, target);
  const VARTYPE base = vt & VT_TYPEMASK;
  const bool byref = vt & VT_BYREF;
  std::vector<Source> sources;
  if (value->kind == VV_REF) {
    // An array parameter reads every occurrence in use, any other just the one referred to.
    if (!read_ref(value, vt & VT_ARRAY, sources)) return SM_FNUM;
  } else {
    Source s;
    if (!source_of(value, s)) return SM_MISMATCH;
    sources.push_back(s);
  }
  // A value that is not a reference works here too: 5 becomes an array of one element, at index 1
  // if the array is new.
  if (vt & VT_ARRAY) {
    SAFEARRAY **slot = byref ? static_cast<SAFEARRAY **>(V_BYREF(target)) : &V_ARRAY(target);
    if (!byref) {
      VariantClear(target);  // an array made for the argument beforehand goes
      // Type and null slot are set before filling, so that clearing the target frees the array
      // even if put_array stops halfway.
      V_VT(target) = vt;
      *slot = nullptr;
    }
    return put_array(base, sources, slot);
  }
  if (sources.empty()) sources.emplace_back();
  if (byref) return put(base, sources[0], V_BYREF(target));
  // VT_VARIANT is not a valid type for a VARIANT passed by value, so put fills the target itself
  // and gives it the inner type.
  if (base == VT_VARIANT) return put(VT_VARIANT, sources[0], target);
  V_VT(target) = base == VT_USERDEFINED ? VARTYPE{VT_BSTR} : base;
  return put(base, sources[0], &target->llVal);
}

int com_variant_value_to_field(const VARIANT *in, edit_item_ref *ref) {
  const VARIANT *v = in;
  VARIANT view;
  // References are peeled until a plain value is left: a reference to a VARIANT that refers to a
  // VT_I4 ends as a VT_I4 view. The view is declared outside the loop because v points to it from
  // then on.
  while (V_VT(v) & VT_BYREF) {
    if (V_VT(v) == (VT_BYREF | VT_VARIANT)) {
      v = V_VARIANTREF(v);
      continue;
    }
    view = view_of(V_VT(v) & ~VT_BYREF, V_BYREF(v));
    v = &view;
  }
  if (!(V_VT(v) & VT_ARRAY)) return store_element(v, ref);
  SAFEARRAY *sa = V_ARRAY(v);
  if (!sa || SafeArrayGetDim(sa) != 1) return SM_MISMATCH;
  // These starting bounds give a count of 0 should the bounds not be readable.
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(sa, 1, &lo);
  SafeArrayGetUBound(sa, 1, &hi);
  LONG count = hi - lo + 1;
  const bool one = ref->flags & REF_EXPLICIT_SUB;
  // One named occurrence cannot take several elements; this is refused before anything is written.
  if (one && count > 1) return SM_FNUM;
  // Clearing comes before the writes, so an array shorter than the field leaves no old values
  // behind it, and the new ones are not wiped.
  if (!one) edit_clear_array(ref, 1);
  VARTYPE elem = V_VT(v) & VT_TYPEMASK;
  int rc = 0;
  for (LONG i = 0; i < count; ++i) {
    LONG index = lo + i;
    void *p = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(sa, &index, &p))) return SM_MISMATCH;
    // The element is copied without taking ownership; the array still owns it, so e is not
    // cleared.
    VARIANT e = elem == VT_VARIANT ? *static_cast<VARIANT *>(p) : view_of(elem, p);
    edit_item_ref r = *ref;
    // Elements go by position, not by index: with bounds 0 to 2, index 0 goes to occurrence 1.
    // Running out of occurrences gives SM_FNUM, with the earlier elements already stored.
    if (!one && !edit_ref_occur(&r, static_cast<int>(i) + 1, REF_WRITE)) return SM_FNUM;
    if (int e_rc = store_element(&e, &r)) rc = e_rc;  // the rest go on
  }
  return rc;
}

int com_variant_to_field(VARTYPE vt, void *data, edit_item_ref *ref) {
  // data points at the value itself, so the reference flag is dropped; otherwise the value would
  // be taken for a pointer.
  VARIANT v = view_of(vt & ~VT_BYREF, data);
  return com_variant_value_to_field(&v, ref);
}
