// Invoking members: member paths, the DISPID cache, argument arrays, and the
// property get, property put and method calls.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "bridges/com/com_win32.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "script/calc.h"
#include "script/vorl_error.h"

namespace {

// Carries out property gets, property puts and method calls on COM objects through IDispatch.
// com_property_or_call lets com_resolve_target walk a path such as "Items(2).Name", getting each
// object on the way, and then invokes the last member. com_member_lookup finds a member's id and
// declared types and caches them in the wrapper; this must come before the arguments are built,
// because the declared types decide how they are converted. com_call_args owns the argument memory
// for one member at a time and is reset between path steps. Component calls run under com_guarded,
// so that a fault becomes an error result.
constexpr LCID kLocale = 0x400;

const char *skip_blanks(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The type to call with for a declaration: pointers become references and
// one SAFEARRAY level an array; -1 when it is not declared.
int normalised(const TYPEDESC &t) {
  // Works from the outside in: a pointer to base type T gives T | VT_BYREF. A pointer to a pointer
  // gives -1, because a VARIANT type can carry the reference flag only once.
  if (t.vt == VT_PTR) {
    int inner = normalised(*t.lptdesc);
    return inner < 0 || (inner & VT_BYREF) ? -1 : inner | VT_BYREF;
  }
  if (t.vt == VT_SAFEARRAY) {
    // The same holds for arrays: an array of T gives T | VT_ARRAY, and an array of arrays gives
    // -1.
    int inner = normalised(*t.lptdesc);
    return inner < 0 || (inner & VT_ARRAY) ? -1 : inner | VT_ARRAY;
  }
  return fw::com::declared_base_type(t.vt);
}

// The declared type of a value behind a pointer (a return value).
int pointee(const TYPEDESC &t) { return t.vt == VT_PTR ? normalised(*t.lptdesc) : normalised(t); }

// Copies what later calls need out of the description, which bind releases straight afterwards.
// Parameters are recorded for methods only; gets and puts keep just result_vt.
void bind_function(com_dispid_cache_entry *e, const FUNCDESC *fd, int kind) {
  e->dispid = fd->memid;
  int rvt = -1;
  const int n = fd->cParams;
  if (kind == COM_MEMBER_METHOD) {
    rvt = normalised(fd->elemdescFunc.tdesc);
    for (int i = 0; i < n; ++i) {
      const ELEMDESC &p = fd->lprgelemdescParam[i];
      // The parameter marked as return value is the method's result and not an argument, so it
      // replaces the function's own return type and ends the list.
      if (p.paramdesc.wParamFlags & PARAMFLAG_FRETVAL) {
        rvt = pointee(p.tdesc);
        break;
      }
      int vt = normalised(p.tdesc);
      int flags = p.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT);
      // A reference counts as out even when it is declared in only, so com_invoke_method copies
      // back what the method left in it.
      if (vt >= 0 && (vt & VT_BYREF)) flags |= COM_PARAM_OUT;
      // A type that cannot be expressed still gets an entry, as VARIANT, so that parameter i keeps
      // matching argument i.
      e->params.push_back({vt < 0 ? COM_VT_VARIANT : vt, flags});
    }
  } else if (kind == COM_MEMBER_GET) {
    if (n > 0 && (fd->lprgelemdescParam[n - 1].paramdesc.wParamFlags & PARAMFLAG_FRETVAL))
      rvt = pointee(fd->lprgelemdescParam[n - 1].tdesc);
    else if (n == 0)
      rvt = normalised(fd->elemdescFunc.tdesc);
    else
      rvt = normalised(fd->elemdescFunc.tdesc);
  } else if (n > 0) {
    // For a put, result_vt means the type of the value being stored, which is the last parameter.
    // com_invoke_put converts the new value to it.
    rvt = normalised(fd->lprgelemdescParam[n - 1].tdesc);
  }
  e->result_vt = static_cast<VARTYPE>(rvt < 0 ? 0 : rvt);
}

// Looks the name up in the type information. False means nothing usable was found there, and
// com_member_lookup then asks the object itself.
bool bind(com_object_wrapper *w, com_dispid_cache_entry *e, int kind) {
  if (!w->type_comp) return false;
  std::wstring wname(com_to_wide(e->name.c_str()));
  ULONG hash = LHashValOfNameSys(SYS_WIN32, kLocale, wname.c_str());
  WORD flags = kind == COM_MEMBER_GET ? INVOKE_PROPERTYGET : kind == COM_MEMBER_PUT ? INVOKE_PROPERTYPUT : INVOKE_FUNC;
  bool bound = false;
  com_guarded([&] {
    ITypeInfo *info = nullptr;
    DESCKIND dk = DESCKIND_NONE;
    BINDPTR bp{};
    // This leaves only the lambda; bound is still false, so the lookup counts as failed.
    if (FAILED(w->type_comp->Bind(&wname[0], hash, flags, &info, &dk, &bp))) return;
    if (dk == DESCKIND_FUNCDESC && info) {
      bind_function(e, bp.lpfuncdesc, kind);
      info->ReleaseFuncDesc(bp.lpfuncdesc);
      bound = true;
    } else if (dk == DESCKIND_VARDESC && info) {
      // A member declared as a variable has one type, which serves for reading and writing alike.
      e->dispid = bp.lpvardesc->memid;
      int vt = normalised(bp.lpvardesc->elemdescVar.tdesc);
      e->result_vt = static_cast<VARTYPE>(vt < 0 ? 0 : vt);
      info->ReleaseVarDesc(bp.lpvardesc);
      bound = true;
    } else if (dk == DESCKIND_TYPECOMP && bp.lptcomp) {
      bp.lptcomp->Release();
    }
    if (info) info->Release();
  });
  // Without a known type the entry is no more than a member id, so it may answer for gets, puts
  // and calls.
  if (bound && e->result_vt == 0) e->kind = COM_MEMBER_ANY;
  return bound;
}

// Records the outcome of an invoke: an exception gives its description and
// its own code.
void record_outcome(HRESULT hr, EXCEPINFO &ex) {
  // A component may postpone filling in the exception details, so this has to run before the
  // description is read.
  if (ex.pfnDeferredFillIn) ex.pfnDeferredFillIn(&ex);
  if (hr == DISP_E_EXCEPTION) {
    std::string text = ex.bstrDescription ? com_to_ansi(ex.bstrDescription) : "";
    com_record(ex.scode ? ex.scode : hr, ex.bstrDescription ? text.c_str() : nullptr);
  } else {
    com_record(hr);
  }
  // The caller of Invoke owns these strings. SysFreeString accepts null, and clearing the
  // structure afterwards keeps the strings from being freed twice.
  SysFreeString(ex.bstrSource);
  SysFreeString(ex.bstrDescription);
  SysFreeString(ex.bstrHelpFile);
  ex = EXCEPINFO{};
}

// Whether a field reference argument names a whole array.
fw::com::ArgShape shape_of(const vorl_value &v) {
  fw::com::ArgShape shape;
  if (v.kind != VV_REF || !v.payload.r) return shape;
  // A reference with a given subscript names one element, so it keeps the default shape.
  if (v.payload.r->sub_flags & CALC_SUB_GIVEN) return shape;
  edit_item_ref ref;
  if (fw::com::resolve_ref(&v, &ref, REF_READ)) {
    shape.whole_array = edit_max_occurrences(&ref) > 1;
    edit_ref_free(&ref, 0);
  }
  return shape;
}

// Converts the arguments into the DISPPARAMS array (the last one first).
HRESULT build_arguments(com_dispid_cache_entry *e, com_call_args &args) {
  // IDispatch wants the arguments in reverse: with three arguments, argument 0 goes to slot 2 and
  // argument 2 to slot 0.
  const size_t n = args.list.size();
  // All three arrays get their full size at once. Slots point into cells, so growing cells later
  // would leave those pointers dangling; empty VARIANTs also let reset clear the slots a failure
  // never reached.
  args.slots.assign(n, VARIANT{});
  args.cells.assign(n, VARIANT{});
  args.ref_index.assign(n, -1);
  for (size_t i = 0; i < n; ++i) {
    VARIANT &slot = args.slots[n - 1 - i];
    VariantInit(&slot);
    com_arg_node &node = args.list[i];
    // Arguments beyond the declared parameters, or of a member without type information, have no
    // declaration, and their type is chosen from the value alone.
    const fw::com::Param *declared = e && i < e->params.size() ? &e->params[i] : nullptr;
    int vt = fw::com::choose_vartype(&node.value, declared, shape_of(node.value));
    vorl_value cast_value{};
    std::string inner;
    const vorl_value *value = &node.value;
    if (declared && (node.value.kind & (VV_STRING | VV_TEXT)) && node.value.payload.s) {
      int cast_vt = 0;
      if (fw::com::apply_cast(vt, node.value.payload.s, cast_vt, inner)) {
        vt = cast_vt;
        cast_value.kind = VV_STRING;
        // The value borrows the buffer of inner, which therefore has to live until the conversion
        // at the end of this round.
        cast_value.payload.s = &inner[0];
        value = &cast_value;
      }
    }
    // Bytes go by reference as the array of bytes they are.
    if (value->kind == (VV_STRING | VV_BYTEARRAY) && (vt & VT_BYREF) && (vt & VT_ARRAY))
      vt = VT_BYREF | VT_ARRAY | VT_UI1;
    if (vt == VT_ERROR) {
      // By IDispatch convention, this error code in a slot tells the component that an optional
      // argument was left out.
      V_VT(&slot) = VT_ERROR;
      V_ERROR(&slot) = DISP_E_PARAMNOTFOUND;
      continue;
    }
    if (vt & VT_BYREF) {
      // The cell holds the actual value while the slot only points at it, so the component can
      // change it in place. It is zeroed so that an out-only parameter starts empty.
      VARIANT &cell = args.cells[i];
      std::memset(&cell, 0, sizeof cell);
      args.ref_index[n - 1 - i] = static_cast<int>(i);
      V_VT(&slot) = static_cast<VARTYPE>(vt);
      V_BYREF(&slot) = &cell;
      if (vt & VT_ARRAY) {
        // SAFEARRAYBOUND holds the element count first, so {0, 1} describes an array with no
        // elements whose lower bound is 1.
        SAFEARRAYBOUND b{0, 1};
        *reinterpret_cast<SAFEARRAY **>(&cell) = SafeArrayCreate(vt & VT_TYPEMASK, 1, &b);
      }
    } else if (vt & VT_ARRAY) {
      SAFEARRAYBOUND b{0, 1};
      V_VT(&slot) = static_cast<VARTYPE>(vt);
      V_ARRAY(&slot) = SafeArrayCreate(vt & VT_TYPEMASK, 1, &b);
    }
    // An out-only parameter gets no value.
    if (declared && (declared->flags & COM_PARAM_OUT) && !(declared->flags & COM_PARAM_IN) &&
        (vt & VT_BYREF))
      continue;
    // Interfaces gathered by the conversion are listed in args.held, and reset releases them.
    int rc = com_value_to_variant(value, static_cast<VARTYPE>(vt), &slot, &args.held);
    if (rc) return rc == SM_MALLOC ? E_OUTOFMEMORY : E_INVALIDARG;
  }
  // Set only once all arguments are converted: after a failure cArgs stays 0, and
  // com_invoke_method reads 0 as "not built yet".
  args.params.rgvarg = n ? args.slots.data() : nullptr;
  args.params.cArgs = static_cast<UINT>(n);
  return S_OK;
}

// Reads the argument list of one member; false after a script error.
bool read_arguments(const char *&q, char closer, com_call_args &args) {
  // Moves q past the closing bracket. The end of the text closes a list as well, because a call
  // written without parentheses has no bracket to end it.
  q = skip_blanks(q);
  if (*q == closer) {
    ++q;
    return true;
  }
  if (!*q) return true;
  for (;;) {
    const char *start = skip_blanks(q);
    com_arg_node node;
    // Nonzero is a script message number. The arguments already read stay in args.list and are
    // freed with it.
    if (int rc = com_eval_arg(&q, &node.value)) {
      vorl_error(rc, start);
      return false;
    }
    node.text.assign(start, static_cast<size_t>(q - start));
    args.list.push_back(std::move(node));
    q = skip_blanks(q);
    if (*q == ',') {
      ++q;
      continue;
    }
    if (*q == ')' || *q == ']') {
      ++q;
      return true;
    }
    if (!*q) return true;
    vorl_error(SM_SYNTAX, q);
    return false;
  }
}

HRESULT invoke(com_object_wrapper *w, DISPID id, WORD flags, DISPPARAMS *dp, VARIANT *result, EXCEPINFO *ex) {
  // Preset, and set again after a fault, so that a component that crashes is reported like one
  // that raised an exception, but without a description.
  HRESULT hr = DISP_E_EXCEPTION;
  UINT arg_error = 0;
  IDispatch *d = w->dispatch;
  if (!d) return E_NOINTERFACE;
  if (!com_guarded([&] { hr = d->Invoke(id, IID_NULL, kLocale, flags, dp, result, ex, &arg_error); }))
    hr = DISP_E_EXCEPTION;
  return hr;
}

}  // namespace

com_call_args::~com_call_args() { reset(); }

// Frees everything one member's arguments hold and leaves the object ready for the next path step.
// It also runs from the destructor, so early returns need no clean-up of their own.
void com_call_args::reset() {
  // From the last element: reference cells go back into their VARIANT, which
  // is cleared with everything it holds.
  for (size_t k = slots.size(); k-- > 0;) {
    VARIANT &slot = slots[k];
    if (V_VT(&slot) & VT_BYREF) {
      void *cell = V_BYREF(&slot);
      VARTYPE vt = V_VT(&slot) & ~VT_BYREF;
      if (vt == VT_VARIANT) {
        VariantClear(static_cast<VARIANT *>(cell));
        // The slot does not own the cell it points to; marking it empty keeps the old pointer from
        // being used again.
        V_VT(&slot) = VT_EMPTY;
        continue;
      }
      // Other reference cells hold a bare value without a type. For VT_BSTR | VT_BYREF the string
      // pointer is put into a VT_BSTR variant, so that VariantClear frees the string.
      VARIANT back;
      VariantInit(&back);
      V_VT(&back) = vt;
      if (vt & VT_ARRAY) V_ARRAY(&back) = *static_cast<SAFEARRAY **>(cell);
      else std::memcpy(&back.llVal, cell, 8);
      VariantClear(&back);
      V_VT(&slot) = VT_EMPTY;
    } else {
      VariantClear(&slot);
    }
  }
  for (IDispatch *d : held)
    if (d) d->Release();
  for (com_arg_node &node : list) calc_value_free(&node.value);
  list.clear();
  slots.clear();
  cells.clear();
  ref_index.clear();
  held.clear();
  // The old rgvarg pointed into slots, which are now gone, and the zero count marks the arguments
  // as not built.
  params = DISPPARAMS{};
}

// Searches the wrapper's own list first. One name can have separate entries for get, put and
// method, since their types may differ; an entry of kind COM_MEMBER_ANY answers for all three.
HRESULT com_member_lookup(com_object_wrapper *w, const std::string &name, int kind, com_dispid_cache_entry **out) {
  *out = nullptr;
  for (com_dispid_cache_entry *e = w->names; e; e = e->next) {
    if (e->name != name) continue;
    // Failures are cached as well, so the component is not asked again for a name it does not
    // know.
    if (e->kind == COM_MEMBER_UNKNOWN) return DISP_E_MEMBERNOTFOUND;
    if (e->kind == COM_MEMBER_ANY || e->kind == kind) {
      *out = e;
      return S_OK;
    }
  }
  auto *e = new (std::nothrow) com_dispid_cache_entry{};
  if (!e) return E_OUTOFMEMORY;
  e->name = name;
  e->dispid = -1;
  e->kind = kind;
  // Stands for "no type information" until bind stores a type; com_invoke_put tests for it.
  e->result_vt = VT_USERDEFINED;
  e->next = w->names;
  w->names = e;
  if (!bind(w, e, kind)) {
    // Without a type information match the object is asked by name. That yields an id but no
    // types, hence COM_MEMBER_ANY.
    e->kind = COM_MEMBER_UNKNOWN;
    std::wstring wname(com_to_wide(name.c_str()));
    LPOLESTR names[1] = {&wname[0]};
    DISPID id = -1;
    HRESULT hr = E_FAIL;
    IDispatch *d = w->dispatch;
    if (d && com_guarded([&] { hr = d->GetIDsOfNames(IID_NULL, names, 1, kLocale, &id); }) && SUCCEEDED(hr)) {
      e->dispid = id;
      e->kind = COM_MEMBER_ANY;
    }
  }
  if (e->kind == COM_MEMBER_UNKNOWN) return DISP_E_MEMBERNOTFOUND;
  *out = e;
  return S_OK;
}

// Returns the wrapper to invoke the last member on, with name and args filled in for it. For
// "Items(2).Name" the first round gets Items with argument 2, and the second returns that object
// with the name "Name". On null the outcome is already recorded, and the caller still has to
// delete *temporary.
com_object_wrapper *com_resolve_target(com_request *request, int kind, std::string &name, com_call_args &args,
                                       com_object_wrapper **temporary) {
  void *owner = request->object ? request->object->object : nullptr;
  com_object_wrapper *cur = com_main_wrapper(owner);
  if (!cur) {
    com_record(E_NOINTERFACE);
    return nullptr;
  }
  const char *p = request->text ? request->text : "";
  for (;;) {
    if (!fw::com::read_member_name(&p, name) || name.empty()) {
      com_record(STG_E_INVALIDPARAMETER);
      return nullptr;
    }
    const char *q = p;
    bool ok = true;
    if (!*p) {
      // Separate argument text belongs to the last member, so it is read only when the path ends
      // without a bracket.
      if (request->extra) ok = read_arguments(q = request->extra, ')', args);
    } else if (*p == '(' || *p == '[') {
      q = p + 1;
      ok = read_arguments(q, *p == '(' ? ')' : ']', args);
      p = skip_blanks(q);
    } else if (*p != '.') {
      ok = false;
    }
    if (!ok) {
      com_record(STG_E_INVALIDPARAMETER);
      return nullptr;
    }
    const bool intermediate = *p == '.';
    if (!intermediate && *p) {
      com_record(STG_E_INVALIDPARAMETER);
      return nullptr;
    }
    // Converted here because only now is it known whether the member is a step on the way, looked
    // up as a get, or the final one with the caller's kind.
    if (!args.list.empty()) {
      com_dispid_cache_entry *e = nullptr;
      HRESULT hr = com_member_lookup(cur, name, intermediate ? COM_MEMBER_GET : kind, &e);
      if (SUCCEEDED(hr)) hr = build_arguments(e, args);
      if (FAILED(hr)) {
        com_record(hr);
        return nullptr;
      }
    }
    if (!intermediate) return cur;
    // An intermediate member gives the object the path goes on with.
    std::string text;
    EXCEPINFO ex{};
    HRESULT hr = com_invoke_get(cur, name, args, text, &ex);
    // Asked straight after the get, since it speaks of the wrapper made last and later work could
    // change the answer.
    const bool made = com_last_wrapper_was_made();
    // The next member must start with an empty list, or it would inherit this one's arguments.
    args.reset();
    if (FAILED(hr)) {
      record_outcome(hr, ex);
      return nullptr;
    }
    // An object result arrives as the text of its id: "12" leads to the wrapper of id 12. Text
    // that names no automation object ends the path with E_NOINTERFACE.
    auto *next = static_cast<com_object_wrapper *>(com_wrapper_of_id(std::atoi(text.c_str()), OBJ_COM_AUTOMATION));
    // The previous step's object is no longer needed once the next one is known, unless both are
    // the same wrapper.
    if (*temporary && *temporary != next) {
      com_wrapper_delete(*temporary);
      *temporary = nullptr;
    }
    if (!next) {
      com_record(E_NOINTERFACE);
      return nullptr;
    }
    // Only an object the path itself made goes again with the path; one the
    // script already holds stays.
    if (made) *temporary = next;
    cur = next;
    p = skip_blanks(p + 1);
  }
}

HRESULT com_invoke_get(com_object_wrapper *w, const std::string &name, com_call_args &args, std::string &out,
                       EXCEPINFO *ex) {
  com_dispid_cache_entry *e = nullptr;
  HRESULT hr = com_member_lookup(w, name, COM_MEMBER_GET, &e);
  if (FAILED(hr)) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = invoke(w, e->dispid, DISPATCH_PROPERTYGET, &args.params, &result, ex);
  if (SUCCEEDED(hr)) hr = com_variant_to_text(w->owner, &result, out);
  VariantClear(&result);
  return hr;
}

// Stores a text, or an object when the text is "@obj(id)". Index arguments must already have been
// built in args.
HRESULT com_invoke_put(com_object_wrapper *w, const std::string &name, com_call_args &args, const char *value,
                       EXCEPINFO *ex) {
  com_dispid_cache_entry *e = nullptr;
  HRESULT hr = com_member_lookup(w, name, COM_MEMBER_PUT, &e);
  if (FAILED(hr)) return hr;
  const char *text = value ? value : "";
  const char *p = skip_blanks(text);
  calc_ref object_ref{};
  vorl_value v{};
  if (std::strncmp(p, "@obj(", 5) == 0) {
    // "@obj(id)" stands for that object.
    const char *q = p + 5;
    vorl_value idv{};
    idv.kind = VV_INT;
    int rc = calc_eval(&idv, 0, 0, &q, 0, nullptr);
    int id = idv.kind == VV_INT ? idv.payload.i : 0;
    calc_value_free(&idv);
    q = skip_blanks(q);
    // The form must fill the whole text: "@obj(12)" passes, while an id below 1 or anything but
    // blanks after the parenthesis is refused.
    if (rc > 1 || id < 1 || *q != ')' || *skip_blanks(q + 1)) return E_INVALIDARG;
    // v only points at this local reference, so it has to stay alive until the value is converted.
    object_ref.obj_id = id;
    v.kind = VV_AUTOMATION;
    v.payload.r = &object_ref;
  } else {
    v.kind = VV_STRING;
    v.payload.s = const_cast<char *>(text);
  }
  // The new value is the last argument of a put, so in the reversed array it comes first, ahead of
  // the index arguments.
  std::vector<VARIANT> all(args.slots.size() + 1);
  VARIANT &first = all[0];
  VariantInit(&first);
  // A declared type takes the value as declared: an object put to a text
  // property is refused here, before the component sees anything. Without
  // type information an object goes as a VARIANT holding its interface.
  const bool untyped = e->result_vt == VT_USERDEFINED || e->result_vt == 0;
  VARTYPE declared = untyped ? VARTYPE{VT_BSTR} : e->result_vt;
  if (untyped && v.kind == VV_AUTOMATION) declared = VT_VARIANT;
  if (com_value_to_variant(&v, declared, &first, nullptr) != 0) {
    VariantClear(&first);
    return E_INVALIDARG;
  }
  // These are shallow copies that args still owns. Only the first element is cleared below;
  // clearing the others too would free their contents twice.
  for (size_t i = 0; i < args.slots.size(); ++i) all[i + 1] = args.slots[i];
  // IDispatch requires the value of a put to be passed as a named argument with this id.
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS dp{all.data(), &named, static_cast<UINT>(all.size()), 1};
  hr = invoke(w, e->dispid, DISPATCH_PROPERTYPUT, &dp, nullptr, ex);
  VariantClear(&first);
  return hr;
}

HRESULT com_invoke_method(com_object_wrapper *w, const std::string &name, com_call_args &args, std::string &out,
                          EXCEPINFO *ex) {
  com_dispid_cache_entry *e = nullptr;
  HRESULT hr = com_member_lookup(w, name, COM_MEMBER_METHOD, &e);
  if (FAILED(hr)) return hr;
  // com_resolve_target has normally built the arguments by now; a count of 0 with a filled list
  // shows that they still have to be.
  if (args.params.cArgs == 0 && !args.list.empty() && FAILED(hr = build_arguments(e, args))) return hr;
  VARIANT result;
  VariantInit(&result);
  hr = invoke(w, e->dispid, DISPATCH_METHOD, &args.params, &result, ex);
  if (SUCCEEDED(hr)) {
    // Field arguments of undeclared or out parameters take what the method
    // left in them.
    const size_t n = args.list.size();
    for (size_t i = 0; i < n; ++i) {
      com_arg_node &node = args.list[i];
      if (node.value.kind != VV_REF) continue;
      const fw::com::Param *declared = i < e->params.size() ? &e->params[i] : nullptr;
      if (declared && !(declared->flags & COM_PARAM_OUT)) continue;
      edit_item_ref ref;
      if (!fw::com::resolve_ref(&node.value, &ref, REF_WRITE)) continue;
      // The slots are reversed, so with three arguments the field given as argument 0 is filled
      // from slot 2.
      com_variant_value_to_field(&args.slots[n - 1 - i], &ref);
      edit_ref_free(&ref, 0);
    }
    hr = com_variant_to_text(w->owner, &result, out);
  }
  VariantClear(&result);
  return hr;
}

// The common path of gets, puts and calls: -1 on failure, 0 on success with request->value
// pointing at the result text, which is empty after a put.
int com_property_or_call(int op, com_request *request) {
  static std::string result;  // the result text, valid until the next call
  const int kind = op == COM_OP_PROP_GET ? COM_MEMBER_GET : op == COM_OP_PROP_PUT ? COM_MEMBER_PUT : COM_MEMBER_METHOD;
  std::string name;
  com_object_wrapper *temporary = nullptr;
  HRESULT hr;
  EXCEPINFO ex{};
  std::string out;
  // The server object called stays while the call runs, even when a handler
  // of one of its events lets it go.
  void *owner = request->object ? request->object->object : nullptr;
  // The request may name a wrapper instead of the server itself; the wrapper's owner is then the
  // one to keep.
  if (owner && static_cast<com_object_header *>(owner)->kind == OBJ_COM_AUTOMATION)
    owner = static_cast<com_object_wrapper *>(owner)->owner;
  com_server_object *server = com_is_owner_server(owner) ? static_cast<com_server_object *>(owner) : nullptr;
  // Each way out below must take this count back and then call com_server_release_if_idle, or the
  // server would stay busy for good.
  if (server) ++server->busy;
  {
    // Lives in an inner block, so that its values and interfaces are released before the temporary
    // wrapper and the server can go.
    com_call_args args;
    com_object_wrapper *w = com_resolve_target(request, kind, name, args, &temporary);
    if (!w) {
      if (temporary) com_wrapper_delete(temporary);
      if (server) {
        --server->busy;
        com_server_release_if_idle(server);
      }
      return -1;
    }
    if (op == COM_OP_PROP_GET) hr = com_invoke_get(w, name, args, out, &ex);
    else if (op == COM_OP_PROP_PUT) hr = com_invoke_put(w, name, args, request->value, &ex);
    else hr = com_invoke_method(w, name, args, out, &ex);
  }
  if (temporary) com_wrapper_delete(temporary);
  if (server) {
    --server->busy;
    com_server_release_if_idle(server);
  }
  // Recorded after the clean-up, so the status left behind is that of the call itself.
  record_outcome(hr, ex);
  if (FAILED(hr)) return -1;
  // Copied only now: out is local, so another call made from an event handler during the invoke
  // cannot disturb this text.
  result = out;
  request->value = &result[0];
  return 0;
}
