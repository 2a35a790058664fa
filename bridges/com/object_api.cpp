// The object API: the registry of component systems, the sm_obj_ calls, the
// server-side calls and the object error handler.
#include "bridges/com/object_api.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "bridges/com/com_backend.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_state.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_error.h"

namespace {

// Routes calls on outside objects to the component system that serves them. Systems register an
// operation table under a number; creation uses the current number, calls on an id map the
// object's kind to a number, and server-side calls take the number from an application property.
// The tables, the current number and the error handler's name live in one shared record reached
// through api(). A system has to be registered before it can be made current, and an empty
// operation slot gives the caller an error value.
constexpr int SM_PR_CURRENT_COMPONENT = 33153;
constexpr int SM_FUNCTION = 32892;
constexpr int SM_MISSOBJECT = 33144;
constexpr int kCallTextSize = 512;
constexpr size_t kMaxHandlerName = 255;

fw::com::ObjectApi &api() { return fw::com::state().objects; }

// Numbers start at 1, so number 2 reads slot 1. Zero, negative numbers, numbers past the end and
// unregistered gaps all give null, which lets callers pass a number unchecked.
const com_component_system *system_at(int number) {
  auto &s = api().systems;
  if (number < 1 || number > static_cast<int>(s.size())) return nullptr;
  return s[number - 1];
}

// Which system serves an object of a kind.
int system_number_of(void *object) {
  if (!object) return 0;
  auto *hdr = static_cast<obj_header *>(object);
  switch (hdr->kind) {
    case OBJ_FIELD:
      // Among fields only ActiveX widgets belong to a system; any other field gives 0, which
      // system_at turns into null.
      return static_cast<fld_record *>(object)->widget_type == WT_ACTIVEX ? PV_SERVER_COM : 0;
    case OBJ_COM_AUTOMATION:
    case OBJ_COM_SERVER:
      return PV_SERVER_COM;
    case OBJ_JAVA: {
      int mode = static_cast<obj_java_head *>(object)->mode;
      return mode == 0 ? PV_SERVER_JAVA : mode == 1 ? PV_SERVER_EJB : PV_SERVER_JCO;
    }
    default:
      return 0;
  }
}

const char *skip_blanks(const char *p) {
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// Drops a leading function name (no word-boundary test) and the blanks after.
const char *drop_leading(const char *text, const char *name) {
  // For example, " sm_obj_call (3)" becomes "(3)", and text without the name only loses its
  // leading blanks.
  const char *p = skip_blanks(text);
  size_t n = std::strlen(name);
  if (std::strncmp(p, name, n) == 0) p = skip_blanks(p + n);
  return p;
}

// Only the COM system creates licensed and running objects.
bool current_is_com() {
  const com_component_system *cur = obj_current_system();
  // The message for a missing system was already shown by obj_current_system.
  if (!cur) return false;
  // The COM system is recognised by its create function, not by its number, so its table must keep
  // sm_com_obj_create in that slot.
  if (cur->create != sm_com_obj_create) {
    sm_fqui_msg(SM_FUNCTION, nullptr);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

int obj_system_register(int number, const com_component_system *table) {
  if (number < 1) return -1;
  auto &s = api().systems;
  // Registering 9 first makes nine slots, eight of them null, so systems may register in any
  // order.
  if (number > static_cast<int>(s.size())) s.resize(static_cast<size_t>(number), nullptr);
  // Only the pointer is kept, so the table must outlive its registration. A second registration
  // under the same number replaces the first.
  s[number - 1] = table;
  return 0;
}

const com_component_system *obj_system_of_object(void *object) {
  return system_at(system_number_of(object));
}

const com_component_system *obj_system_of_id(int id) {
  return obj_system_of_object(obj_by_id(PROP_SPACE_API, id));
}

const com_component_system *obj_current_system(void) {
  const com_component_system *t = system_at(api().current);
  if (!t) sm_fqui_msg(SM_PR_CURRENT_COMPONENT, nullptr);
  return t;
}

const com_component_system *obj_server_system(void) {
  return system_at(prop_fetch_int(PROP_SPACE_API, PR_APPLICATION, 0, PR_IN_SERVER, 0));
}

int obj_system_destroy(void *object) {
  const com_component_system *t = obj_system_of_object(object);
  // The code -10 stands for an object without a system or a system without this operation, as in
  // sm_obj_set_property.
  if (!t || !t->destroy) return -10;
  return t->destroy(object);
}

int obj_current_system_number(void) { return api().current; }

int obj_set_current_system(int number) {
  // A refused number leaves the current system as it was.
  if (!system_at(number)) return -11;
  api().current = number;
  return 0;
}

int obj_escape_text(const char *text, char *out, int room) {
  int used = 0, taken = 0;
  for (const char *p = text ? text : ""; *p; ++p, ++taken) {
    bool escaped = std::strchr("'\"`:\\", *p) != nullptr;
    int need = escaped ? 2 : 1;
    // One place stays reserved for the NUL. With room 4, a"b gives a\" and 2 characters taken: the
    // quote fills places 2 and 3, and b no longer fits.
    if (used + need > room - 1) break;
    if (escaped) out[used++] = '\\';
    out[used++] = *p;
  }
  if (room > 0) out[used] = '\0';
  return taken;
}

int obj_report_error(int system, int code, const char *text) {
  std::string &handler = api().error_handler;
  if (handler.empty()) return 0;
  char call[kCallTextSize];
  int len = std::snprintf(call, sizeof call, "%s %d %d `", handler.c_str(), system, code);
  // Needs room for the closing backquote and the NUL: at most 510 characters of the 512 may be
  // used before the text. A long error text is cut below; a long head is refused.
  if (len < 0 || len > kCallTextSize - 2) return -1;
  if (text) obj_escape_text(text, call + len, kCallTextSize - 1 - len);
  len = static_cast<int>(std::strlen(call));
  call[len++] = '`';
  call[len] = '\0';
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, handler.c_str());
  if (!row) return -1;
  if (row->implementation == REG_IMPL_NATIVE && row->function) {
    // Works on a copy, so the registered row keeps its own name.
    reg_func_entry entry = *row;
    entry.name = call;  // a control function reads its call text from the row
    reg_invoke(CONTROL_FUNC, &entry, 0, call);
    return 1;
  }
  // Any other handler goes through the interpreter as a plain call, and its result is freed
  // unread.
  vorl_value result{};
  result.kind = VORL_NO_EXPANSION;
  int rc = vorl_call_into(call, &result, 0);
  calc_value_free(&result);
  // A handler that cannot be called is not tried again.
  if (rc != 0) handler.clear();
  return 1;
}

int sm_obj_create(const char *text) {
  const com_component_system *t = obj_current_system();
  if (!t) return -1;
  if (!t->create) return -1;
  // The registered name has no prototype, so the text may still begin with the function's own
  // name.
  return t->create(drop_leading(text ? text : "", "sm_obj_create"));
}

int sm_obj_create_licensed(const char *class_text, const char *licence) {
  if (!current_is_com()) return -1;
  return com_create_with(COM_OP_CREATE, class_text, licence);
}

int sm_obj_create_server(const char *class_text) {
  if (!current_is_com()) return -1;
  return com_create_with(COM_OP_CREATE_RUN, class_text, nullptr);
}

const char *sm_obj_call(const char *text) {
  const char *call = drop_leading(text ? text : "", "sm_obj_call");
  // Only the first argument is evaluated here, to find the object. The system's call operation
  // gets the text from its start, object included.
  const char *p = call;
  if (*p == '(') p = skip_blanks(p + 1);
  vorl_value v{};
  v.kind = VV_INT;
  // The earlier setting is put back straight after the evaluation, ahead of every return.
  int was_in = sm_set_invorl(1);
  const char *at = nullptr;
  int rc = calc_eval(&v, 0, 0, &p, 0, &at);
  sm_set_invorl(was_in);
  int id = 0;
  // A number is taken as the id itself, while an automation or Java value carries its id in its
  // record. Any other value leaves id 0. The id is read out before the value is freed.
  if (v.kind == VV_INT || v.kind == VV_BOOL) id = v.payload.i;
  else if ((v.kind == VV_AUTOMATION || v.kind == VV_JAVA) && v.payload.r) id = v.payload.r->obj_id;
  calc_value_free(&v);
  if (rc != 0 && rc != 1) {
    vorl_error(SM_MISSOBJECT, at ? at : p);
    return nullptr;
  }
  const com_component_system *t = obj_system_of_id(id);
  if (!t || !t->call) {
    vorl_error(SM_PR_OBJ_TYPE, p);
    return nullptr;
  }
  return t->call(call);
}

const char *sm_obj_get_property(int id, const char *name) {
  const com_component_system *t = obj_system_of_id(id);
  return t && t->get_property ? t->get_property(id, name) : nullptr;
}

int sm_obj_set_property(int id, const char *name, const char *value) {
  const com_component_system *t = obj_system_of_id(id);
  return t && t->set_property ? t->set_property(id, name, value) : -10;
}

const char *sm_obj_onerror(const char *name) {
  // A handler's call text must hold its name whole.
  if (name && std::strlen(name) > kMaxHandlerName) return nullptr;
  std::string &handler = api().error_handler;
  char *previous = nullptr;
  if (!handler.empty()) {
    // The old name is copied out before the assignment below overwrites it.
    previous = rt_scratch_buffer();
    if (previous) std::snprintf(previous, fw::mem::kScratchSize, "%s", handler.c_str());
  }
  // A null or empty name switches error reporting off, since obj_report_error returns early on an
  // empty handler.
  handler = name ? name : "";
  return previous;
}

int sm_receive_args(const char *names) {
  // The automation event is asked first: 1 means it took the list, and 0 or less passes the
  // request on to the server system.
  int rc = com_event_receive_args(names);
  if (rc == 1) return 0;
  // A list the automation event could not take is that event's error.
  if (rc > 1) return rc;
  const com_component_system *t = obj_server_system();
  return t && t->receive_args ? t->receive_args(names) : -1;
}

int sm_return_args(const char *names) {
  int rc = com_event_return_args(names);
  if (rc == 1) return 0;
  if (rc > 1) return rc;
  const com_component_system *t = obj_server_system();
  return t && t->return_args ? t->return_args(names) : -1;
}

int sm_raise_exception(int code, const char *text) {
  // Without a server system, or with its slot empty, the answer is -1.
  const com_component_system *t = obj_server_system();
  return t && t->raise_exception ? t->raise_exception(code, text) : -1;
}

int sm_log(const char *text) {
  const com_component_system *t = obj_server_system();
  return t && t->log ? t->log(text) : -1;
}

}  // extern "C"
