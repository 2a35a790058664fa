// The sm_com_ and sm_ax_ functions.
#include "bridges/com/com_functions.h"

#include <cctype>
#include <cstring>
#include <string>

#include "bridges/com/ax_container.h"
#include "bridges/com/ax_props.h"
#include "bridges/com/com_args.h"
#include "bridges/com/com_backend.h"
#include "bridges/com/com_status.h"
#include "bridges/com/object_api.h"
#include "executive/reference_scan.h"
#include "screen/create.h"
#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/vorl_error.h"

namespace {

// Turns script and C calls into requests for one backend function. A typical call packs its
// arguments into a zeroed com_request and goes through the com_backend pointer with an operation
// code; the answer comes back as the return value, in req.id or in req.value. The pointer is null
// until a backend is installed, so it has to be tested before use. Property access on a field
// object tries the registered "ax_" properties first and falls back to the backend. Outcomes are
// left in the shared status that com_set_result writes.
constexpr const char *kNotAvailable = "COM not available";

const char *skip_blanks(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Lets a caller accept either the whole call text or only what follows the function name: text
// that does not begin with the name comes back unchanged.
const char *drop_leading(const char *p, const char *name) {
  size_t n = std::strlen(name);
  return std::strncmp(p, name, n) == 0 ? skip_blanks(p + n) : p;
}

// Calls through the pointer without a test of its own, so the caller must have checked
// com_backend.
int backend(int op, com_request &req) { return com_backend(op, &req); }

// The property id of an ActiveX widget's "ax_" property of this name, -1 none.
int ax_property_of(const char *name) {
  std::string ax = std::string("ax_") + (name ? name : "");
  return com_ax_prop_id_of(ax.c_str());
}

// The object of a property access, the status cleared; none (status
// E_INVALIDARG) when the id names nothing.
obj_id_record *property_target(int id) {
  // Cleared before the lookup, so that a status left by an earlier call is not taken for this
  // one's.
  com_set_result(0, nullptr);
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
  if (!r) com_set_result(COM_E_INVALIDARG, nullptr);
  return r;
}

// A syntax error of sm_com_call: shown as a script error, status E_INVALIDARG.
const char *call_error(int msgno, const char *at) {
  vorl_error(msgno, at);
  com_set_result(COM_E_INVALIDARG, nullptr);
  return nullptr;
}

// Filled by position: the entries must stay in the order of com_component_system's fields, with
// nullptr holding the place of an operation that has no function here.
const com_component_system kComSystem = {
    sm_com_call,          sm_com_obj_create,    com_destroy_object, sm_com_receive_args,
    sm_com_return_args,   nullptr,              sm_com_get_property, sm_com_set_property,
    nullptr,              nullptr};

}  // namespace

extern "C" {

com_backend_fn com_backend = nullptr;
ax_container_fn ax_container_hook = nullptr;

const com_component_system *com_system_table(void) { return &kComSystem; }

int com_create_with(int op, const char *class_text, const char *licence) {
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return -10;
  }
  com_request req{};
  req.text = class_text ? class_text : "";
  req.extra = licence;
  // Preset to the failure answer: the backend's return code is ignored below, so a creation that
  // stores no id still returns -4.
  req.id = -4;
  backend(op, req);
  return req.id;
}

int com_destroy_object(void *object) {
  if (!object) return -10;
  // Its ids go first, so that nothing names it while it is torn down.
  obj_watch_fire(object);
  // Tested only after the watchers have run, so the ids go even when there is no backend to
  // destroy the object.
  if (!com_backend) return -10;
  com_request req{};
  req.record = object;
  return backend(COM_OP_DESTROY, req);
}

int com_event_receive_args(const char *names) {
  if (!com_backend) return 0;
  com_request req{};
  req.extra = names ? names : "";
  return backend(COM_OP_RECEIVE_ARGS, req);
}

int com_event_return_args(const char *names) {
  if (!com_backend) return 0;
  com_request req{};
  req.extra = names ? names : "";
  return backend(COM_OP_RETURN_ARGS, req);
}

// Takes the bare class text, the text in parentheses, or a full call such as
// sm_com_obj_create("Lib.Class"). Syntax errors are shown as script errors and return before the
// backend is asked.
int sm_com_obj_create(const char *text) {
  const char *p = drop_leading(skip_blanks(text ? text : ""), "sm_com_obj_create");
  const bool paren = *p == '(';
  if (paren) p = skip_blanks(p + 1);
  char name[256];
  // The scan works on a copy of the position, so that p still marks the start of the text when no
  // value could be scanned.
  const char *q = p;
  int n = txt_scan_value(&q, name, 255, 0, 0);
  if (n >= 0) {
    name[n] = '\0';
    p = q;
  } else if (!paren) {
    // Unquoted text is taken whole, up to 255 characters. strncpy writes no terminator when it
    // fills its limit, hence the explicit one on the next line.
    std::strncpy(name, p, 255);
    name[255] = '\0';
    p += std::strlen(p);
  } else {
    vorl_error(SM_MISSARGS, p);
    return -10;
  }
  if (paren) {
    p = skip_blanks(p);
    if (*p != ')') {
      vorl_error(SM_MISSCOMMA, p);
      return -1;
    }
    p = skip_blanks(p + 1);
    if (*p) {
      vorl_error(SM_EXCESS, p);
      return -1;
    }
  }
  return com_create_with(COM_OP_CREATE, name, nullptr);
}

int sm_c_com_obj_create(const char *clsid_text) {
  return com_create_with(COM_OP_CREATE_CLSID, clsid_text, nullptr);
}

int sm_com_attach(const char *class_text) {
  // Tested here although com_create_with tests it too: that would return -10, while attaching
  // answers 0 without COM.
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return 0;
  }
  return com_create_with(COM_OP_ATTACH, class_text, nullptr);
}

int sm_com_obj_destroy(int id, int release) {
  // The wrappers are released first, while the id still names the object; the id itself is deleted
  // in either case.
  if (release && com_backend) {
    com_request req{};
    req.id = id;
    backend(COM_OP_RELEASE_WRAPPERS, req);
  }
  sm_obj_delete_id(id);
  return 0;
}

int sm_com_delete_id(int id) { return sm_obj_delete_id(id); }

const char *sm_com_get_property(int id, const char *name) {
  obj_id_record *r = property_target(id);
  if (!r) return nullptr;
  if (r->kind == OBJ_FIELD) {
    int pid = ax_property_of(name);
    // A property that is unknown or gives no text here is not an error; the request then goes on
    // to the backend.
    if (pid >= 0)
      if (const char *v = prop_fetch_str(PROP_SPACE_API, id, 0, pid, 0)) return v;
  }
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return nullptr;
  }
  com_request req{};
  req.object = r;
  req.text = name ? name : "";
  // The text is not the caller's to free. com_property_or_call points req.value into one static
  // string, so copy the text before the next property or method call.
  return backend(COM_OP_PROP_GET, req) == 0 ? req.value : nullptr;
}
const char *sm_com_get_prop(int id, const char *name) { return sm_com_get_property(id, name); }
const char *sm_ax_get_prop(int id, const char *name) { return sm_com_get_property(id, name); }

int sm_com_set_property(int id, const char *name, const char *value) {
  obj_id_record *r = property_target(id);
  if (!r) return -1;
  if (r->kind == OBJ_FIELD) {
    int pid = ax_property_of(name);
    // A refused store does not fail the call; the backend gets its chance with the same name and
    // value.
    if (pid >= 0 && prop_store_str(PROP_SPACE_API, id, 0, pid, 0, value) == 0) return 0;
  }
  if (!com_backend || !name || !*name) {
    // An empty name with COM running fails with status -1 and no text, so the two causes can be
    // told apart.
    com_set_result(-1, com_backend ? nullptr : kNotAvailable);
    return -1;
  }
  com_request req{};
  req.object = r;
  req.text = name;
  // The request has one value field for both directions; com_invoke_put only reads it, which makes
  // casting away const acceptable.
  req.value = const_cast<char *>(value ? value : "");
  return backend(COM_OP_PROP_PUT, req);
}
int sm_com_set_prop(int id, const char *name, const char *value) {
  return sm_com_set_property(id, name, value);
}
int sm_ax_set_prop(int id, const char *name, const char *value) {
  return sm_com_set_property(id, name, value);
}

// Parses an object id, a method name and the arguments. From sm_com_call(7, "Add", 1, 2) come id
// 7, method Add and the unread rest " 1, 2)", which the backend receives as req.extra.
const char *sm_com_call(const char *text) {
  com_set_result(0, nullptr);
  if (!com_backend) {
    com_set_result(COM_E_INVALIDARG, kNotAvailable);
    return nullptr;
  }
  const char *p = skip_blanks(text ? text : "");
  // The longer name is compared first, because "sm_com_call" is also the start of
  // "sm_com_call_method" and would leave "_method" behind.
  if (std::strncmp(p, "sm_com_call_method", 18) == 0) p = skip_blanks(p + 18);
  else if (std::strncmp(p, "sm_com_call", 11) == 0) p = skip_blanks(p + 11);
  // Without an opening parenthesis close stays '\0', so the comparisons with it below mean the end
  // of the text.
  char close = '\0';
  if (*p == '(') {
    close = ')';
    p = skip_blanks(p + 1);
  }
  if (!*p || *p == close) return call_error(SM_MISSOBJECT, p);
  const char *at = nullptr;
  vorl_value v{};
  v.kind = VV_INT;
  int rc = calc_eval(&v, 0, 0, &p, 0, &at);
  // A value that is neither integer nor boolean counts as id 0, which is refused below together
  // with negative ids.
  int id = (v.kind == VV_INT || v.kind == VV_BOOL) ? v.payload.i : 0;
  calc_value_free(&v);
  if (rc > 1 || id <= 0) return call_error(SM_INVOBJECT, at ? at : p);
  p = skip_blanks(p);
  if (*p != ',') return call_error(SM_MISSCOMMA, p);
  p = skip_blanks(p + 1);
  if (!*p || *p == close) return call_error(SM_MISSMETHOD, p);
  v = vorl_value{};
  v.kind = VV_STRING;
  rc = calc_eval(&v, 0, 0, &p, 0, &at);
  // Copied into a string of its own, because the evaluated value is freed on the next line while
  // the request still needs the name.
  std::string method = rc <= 1 && (v.kind & (VV_STRING | VV_TEXT)) && v.payload.s ? v.payload.s : "";
  calc_value_free(&v);
  if (rc > 1 || method.empty()) return call_error(SM_INVMETHOD, at ? at : p);
  p = skip_blanks(p);
  const char *extra = "";
  if (*p == ',') {
    // The arguments stay unevaluated and keep their closing parenthesis; read_arguments consumes
    // both.
    extra = p + 1;
  } else if (*p != close) {
    return call_error(SM_MISSCOMMA, p);
  }
  com_request req{};
  req.id = id;
  req.text = method.c_str();
  req.extra = extra;
  return backend(COM_OP_CALL, req) == 0 ? req.value : nullptr;
}
const char *sm_com_call_method(const char *text) { return sm_com_call(text); }

const char *sm_ax_call_method(int id, const char *method) {
  com_set_result(0, nullptr);
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return nullptr;
  }
  // No separate argument text is set here; com_resolve_target also accepts arguments in brackets
  // within the method text itself.
  com_request req{};
  req.id = id;
  req.text = method ? method : "";
  return backend(COM_OP_CALL, req) == 0 ? req.value : nullptr;
}

int sm_com_set_handler(int id, const char *event, const char *handler) {
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return -1;
  }
  com_request req{};
  req.id = id;
  req.text = event ? event : "";
  req.value = const_cast<char *>(handler);
  return backend(COM_OP_SET_HANDLER, req);
}
int sm_ax_set_handler(int id, const char *event, const char *handler) {
  return sm_com_set_handler(id, event, handler);
}

int sm_com_receive_args(const char *names) {
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return 0;
  }
  return com_event_receive_args(names);
}

int sm_com_return_args(const char *names) {
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return 0;
  }
  return com_event_return_args(names);
}

int sm_com_get_dispatch(int id, const char *iid_text) {
  if (!com_backend) {
    com_set_result(-1, kNotAvailable);
    return 0;
  }
  com_request req{};
  req.id = id;
  req.text = iid_text ? iid_text : "";
  // The id field serves both ways: it names the object going in and holds the answer coming out.
  return backend(COM_OP_QUERY_INTERFACE, req) < 0 ? 0 : req.id;
}

}  // extern "C"
