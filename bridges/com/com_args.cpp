// Member names, arguments, argument types, casts, licence keys and CLSID
// texts of COM calls.
#include "bridges/com/com_args.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "executive/field_ref.h"
#include "script/calc.h"

namespace {

// Turns the texts of a COM call into names, values and variant types without calling COM itself.
// An argument is first evaluated by com_eval_arg, then choose_vartype picks its type from the
// declaration or the value, and apply_cast may replace a string's type by the one its text names.
// The readers that take a cursor move it past what they read, so calls can follow one another
// along a text. The functions share no changing state.
const char *skip_blanks(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

struct CastName {
  const char *name;
  int vt;
};
const CastName kCastNames[] = {
    {"bool", COM_VT_BOOL}, {"int", COM_VT_INT},   {"uint", COM_VT_UINT}, {"i1", COM_VT_I1},
    {"i2", COM_VT_I2},     {"i4", COM_VT_I4},     {"i8", COM_VT_I8},     {"ui1", COM_VT_UI1},
    {"ui2", COM_VT_UI2},   {"ui4", COM_VT_UI4},   {"ui8", COM_VT_UI8},   {"real", COM_VT_R4},
    {"r4", COM_VT_R4},     {"double", COM_VT_R8}, {"r8", COM_VT_R8},
};

// The cast to unsigned char is needed because isxdigit is undefined for negative char values.
bool hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

extern "C" int com_eval_arg(const char **cursor, vorl_value *out) {
  const char *p = skip_blanks(*cursor);
  *out = vorl_value{};
  // An omitted argument succeeds with kind VV_NONE, and the cursor stays on the delimiter for the
  // caller to read.
  if (!*p || *p == ',' || *p == ')' || *p == ']') {
    *cursor = p;
    return 0;
  }
  const char *start = p;
  const char *at = nullptr;
  // A field stays a reference; "@obj(n)" stays the object it names.
  out->kind = VV_REF | VV_AUTOMATION | VV_JAVA;
  int rc = calc_eval(out, 0, 0, &p, 0, &at);
  // The first attempt asks for a reference or an object. If it fails, the cursor goes back to the
  // start and the same text is evaluated again with no kind asked for.
  if (rc > 1) {
    // Not a reference: any value.
    calc_value_free(out);
    *out = vorl_value{};
    p = start;
    rc = calc_eval(out, 0, 0, &p, 0, &at);
    if (rc > 1) {
      calc_value_free(out);
      *out = vorl_value{};
      return rc;
    }
  }
  if (out->kind == VV_REF) {
    edit_item_ref ref;
    // The item is resolved only to prove that the reference can be read; it is freed at once and
    // the value itself stays a reference.
    if (!fw::com::resolve_ref(out, &ref, REF_READ)) {
      calc_value_free(out);
      *out = vorl_value{};
      return SM_FNUM;
    }
    edit_ref_free(&ref, 0);
  } else if (out->kind == VV_DOUBLE) {
    double d = out->payload.d;
    bool point = false;
    for (const char *q = start; q < p; ++q)
      if (calc_is_decimal_point(static_cast<unsigned char>(*q))) point = true;
    // The source text decides as well as the value: 5 becomes an int, 5.0 stays a double, and
    // 3000000000 stays a double because it does not fit 32 bits.
    if (!point && d == std::trunc(d) && d >= -2147483648.0 && d <= 2147483647.0) {
      out->kind = VV_INT;
      out->payload.i = static_cast<int32_t>(d);
    }
  }
  *cursor = p;
  return 0;
}

namespace fw::com {

bool read_member_name(const char **cursor, std::string &name) {
  const char *p = skip_blanks(*cursor);
  const char *start = p;
  while (*p && *p != '(' && *p != '[' && *p != '.' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
  name.assign(start, static_cast<size_t>(p - start));
  *cursor = skip_blanks(p);
  return name.size() <= kMaxMemberName;
}

int cast_type(const char *name, size_t length) {
  // The length is compared first, since the name is a piece of a longer text without its own end.
  // Case matters.
  for (const CastName &c : kCastNames)
    if (std::strlen(c.name) == length && std::strncmp(c.name, name, length) == 0) return c.vt;
  return -1;
}

bool parse_cast(const char *text, int &vt, std::string &inner) {
  if (!text || text[0] != '@') return false;
  // In "@i4(12)" the bracket is at index 3, so the name has 3 - 0 - 1 = 2 characters, "i4", and
  // the inner text is "12". The closing bracket must be the last character, so inner brackets stay
  // in the text.
  const char *open = std::strchr(text, '(');
  size_t len = std::strlen(text);
  if (!open || len < 3 || text[len - 1] != ')') return false;
  int t = cast_type(text + 1, static_cast<size_t>(open - text - 1));
  if (t < 0) return false;
  vt = t;
  inner.assign(open + 1, text + len - 1);
  return true;
}

int choose_vartype(const vorl_value *value, const Param *declared, const ArgShape &shape) {
  if (!value || value->kind == VV_NONE) return COM_VT_ERROR;
  if (declared) {
    const bool out = declared->flags & COM_PARAM_OUT;
    // Only the by-reference bit is taken off, so an array bit in the declaration survives into the
    // result.
    const int base = declared->vt & ~COM_VT_BYREF;
    const bool plain_variant = base == COM_VT_VARIANT && !out;
    if (!plain_variant) return base | (out ? COM_VT_BYREF : 0);
  }
  switch (value->kind) {
    case VV_DOUBLE: return COM_VT_R8;
    case VV_BOOL: return COM_VT_BOOL;
    // 32767 goes as VT_I2 and 32768 as VT_I4.
    case VV_INT: return value->payload.i >= -32767 && value->payload.i <= 32767 ? COM_VT_I2 : COM_VT_I4;
    case VV_REF: return COM_VT_BSTR | COM_VT_BYREF | (shape.whole_array ? COM_VT_ARRAY : 0);
    case VV_AUTOMATION: return COM_VT_DISPATCH | COM_VT_BYREF;
    default: return COM_VT_BSTR;
  }
}

bool apply_cast(int chosen, const char *text, int &vt, std::string &inner) {
  if ((chosen & COM_VT_TYPEMASK) != COM_VT_BSTR) return false;
  int cast = 0;
  if (!parse_cast(text, cast, inner)) return false;
  // A chosen VT_BSTR with VT_BYREF and the text "@r8(1.5)" gives VT_R8 with VT_BYREF and the inner
  // text "1.5".
  vt = cast | (chosen & (COM_VT_BYREF | COM_VT_ARRAY));
  return true;
}

// Expects the bare type: with a by-reference or array bit still set no case matches and the answer
// is -1.
int declared_base_type(int vt) {
  switch (vt) {
    case COM_VT_I2: case COM_VT_I1: case COM_VT_UI1: case COM_VT_UI2:
      return COM_VT_I2;
    case COM_VT_I4: case COM_VT_ERROR: case COM_VT_UI4: case COM_VT_I8: case COM_VT_UI8:
    case COM_VT_INT: case COM_VT_UINT: case COM_VT_HRESULT:
      return COM_VT_I4;
    case COM_VT_R4: case COM_VT_R8:
      return COM_VT_R8;
    case COM_VT_BSTR: case COM_VT_DISPATCH: case COM_VT_BOOL: case COM_VT_VARIANT:
    case COM_VT_UNKNOWN: case COM_VT_VOID:
      return vt;
    default:
      return -1;
  }
}

bool decode_licence(const char *key, std::string &out) {
  out.clear();
  for (const char *p = key ? key : ""; *p;) {
    if (p[0] == '\\' && (p[1] == 'x' || p[1] == 'X') && hex(p[2])) {
      size_t n = 0;
      p += 2;
      while (n < 4 && hex(p[n])) ++n;
      // "\x41" gives the byte 0x41, and "\x1234" gives 0x34. A fifth hexadecimal digit is read as
      // an ordinary character.
      out += static_cast<char>(std::strtoul(std::string(p, n).c_str(), nullptr, 16) & 0xff);
      p += n;
    } else {
      out += *p++;
    }
    // Tested after each byte, so a key of exactly 255 bytes passes.
    if (out.size() > kMaxLicenceBytes) return false;
  }
  return true;
}

bool braced_clsid(const char *text, std::string &out) {
  // Only the length is tested here; whether the text is a real CLSID shows when it is converted. A
  // null text counts as length 0 and fails.
  size_t n = text ? std::strlen(text) : 0;
  if (n == 36) {
    out = "{" + std::string(text) + "}";
    return true;
  }
  if (n == 38) {
    out = text;
    return true;
  }
  return false;
}

bool resolve_ref(const vorl_value *value, edit_item_ref *ref, int mode) {
  if (!value || value->kind != VV_REF || !value->payload.r) return false;
  edit_ref_init(ref);
  return edit_ref_from_parse(value->payload.r, ref, 0, mode) != nullptr;
}

}  // namespace fw::com
