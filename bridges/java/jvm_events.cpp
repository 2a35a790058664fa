// Dispatch of the engine's events to Java handlers: the factory gives each
// engine object's handler once (by its java_tag), and the event's method is
// called with the object's peer.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridges/java/jvm_state.h"
#include "executive/event_hooks.h"
#include "executive/field_ref.h"
#include "executive/screen_hooks.h"
#include "foundation/hooks/events.h"
#include "screen/edits.h"
#include "screen/object_ids.h"

using namespace fw::java;

namespace {

// Carries engine events to methods of Java handler objects. The adapters at the end feed the
// executive's hooks into jvm_host_hook, and jvm_dispatch_event unpacks the arguments of a hook
// call, finds the engine object and resolves the Java method. Resolving needs a java_tag on the
// object; it makes the peer, asks the factory for the handler and keeps that in the peer record,
// so it has to come before the handler is used. The method is then called between a start and an
// end trace. An event without a tag, handler or matching method answers 0.
struct EventRow {
  int code;
  int trace_class;
  int result;
  const char *name;
};

// Must stay in ascending order of code, because the lookup bisects it. The third column tells
// whether the end trace carries the handler's answer; group rows have 0 there but are let through
// by their class 8.
constexpr EventRow kEvents[] = {
    {0, 1, 0, "screen entry"},      {1, 1, 0, "screen exit"},       {2, 7, 1, "field entry"},
    {3, 7, 1, "field exit"},        {4, 7, 1, "field validation"},  {5, 8, 0, "group entry"},
    {6, 8, 0, "group exit"},        {7, 8, 0, "group validation"},  {8, 12, 1, "grid entry"},
    {9, 12, 1, "grid exit"},        {10, 12, 1, "grid validation"}, {11, 12, 1, "grid row entry"},
    {12, 12, 1, "grid row exit"},   {13, 7, 1, "field activate"},   {14, 7, 1, "field dblclick"},
    {15, 30, 0, "card entry"},      {16, 30, 0, "card expose"},     {17, 30, 0, "card exit"},
    {18, 30, 0, "card hide"},       {19, 1, 0, "screen key"},       {20, 31, 0, "web entry"},
    {21, 31, 0, "web exit"},        {1005, 1, 1, "screen method"}};

// Binary search over the 23 rows: 1005 is found at index 22 after probing 11, 17, 20 and 21. An
// unlisted code gives null, which the trace functions accept.
const EventRow *jvm_event_row_find(int code) {
  int lo = 0, hi = int(sizeof kEvents / sizeof kEvents[0]) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    if (kEvents[mid].code == code) return &kEvents[mid];
    if (kEvents[mid].code < code) lo = mid + 1;
    else hi = mid - 1;
  }
  return nullptr;
}

// The getter pair is looked up on the factory's class, the method pair on the class of the handler
// that the getter returned.
struct HandlerRow {
  const char *getter, *getter_sig, *method, *method_sig;
};

constexpr const char *kScreenGetter = "getScreenHandler";
// A JNI descriptor: takes the tag as a String and returns the handler. A lookup succeeds only when
// name and descriptor both match the Java declaration.
constexpr const char *kScreenGetterSig = "(Ljava/lang/String;)Lcom/stelmaran/jni/ScreenHandler;";
// The descriptors also fix what jvm_dispatch_event must pass, since JNI's variadic calls do not
// check their arguments. This one takes the peer and one int and returns nothing.
constexpr const char *kScreenSig = "(Lcom/stelmaran/jni/ScreenInterface;I)V";
constexpr const char *kWebSig = "(Lcom/stelmaran/jni/ScreenInterface;)V";
constexpr const char *kGroupGetter = "getGroupHandler";
constexpr const char *kGroupGetterSig = "(Ljava/lang/String;)Lcom/stelmaran/jni/GroupHandler;";
constexpr const char *kGroupSig = "(Lcom/stelmaran/jni/GroupInterface;I)I";
constexpr const char *kGridGetter = "getGridHandler";
constexpr const char *kGridGetterSig = "(Ljava/lang/String;)Lcom/stelmaran/jni/GridHandler;";
// Takes the grid's peer, the member field's peer and two ints, and returns an int.
constexpr const char *kGridSig = "(Lcom/stelmaran/jni/GridInterface;Lcom/stelmaran/jni/FieldInterface;II)I";
constexpr const char *kCardGetter = "getTabCardHandler";
constexpr const char *kCardGetterSig = "(Ljava/lang/String;)Lcom/stelmaran/jni/TabCardHandler;";
// A card's peer is typed as a field, because card events arrive with the tab card field as their
// object.
constexpr const char *kCardSig = "(Lcom/stelmaran/jni/FieldInterface;I)V";

// Indexed by event code, so the position of a row is its meaning. The empty rows 2, 3, 4, 13 and
// 14 are the field events, whose names depend on the widget type and are built in
// jvm_field_event_method.
constexpr HandlerRow kHandlers[22] = {
    {kScreenGetter, kScreenGetterSig, "screenEntry", kScreenSig},
    {kScreenGetter, kScreenGetterSig, "screenExit", kScreenSig},
    {},
    {},
    {},
    {kGroupGetter, kGroupGetterSig, "groupEntry", kGroupSig},
    {kGroupGetter, kGroupGetterSig, "groupExit", kGroupSig},
    {kGroupGetter, kGroupGetterSig, "groupValidate", kGroupSig},
    {kGridGetter, kGridGetterSig, "gridEntry", kGridSig},
    {kGridGetter, kGridGetterSig, "gridExit", kGridSig},
    {kGridGetter, kGridGetterSig, "gridValidate", kGridSig},
    {kGridGetter, kGridGetterSig, "gridRowEntry", kGridSig},
    {kGridGetter, kGridGetterSig, "gridRowExit", kGridSig},
    {},
    {},
    {kCardGetter, kCardGetterSig, "cardCardEntry", kCardSig},
    {kCardGetter, kCardGetterSig, "cardExpose", kCardSig},
    {kCardGetter, kCardGetterSig, "cardCardExit", kCardSig},
    {kCardGetter, kCardGetterSig, "cardHide", kCardSig},
    {kScreenGetter, kScreenGetterSig, "screenKey", kScreenSig},
    {kScreenGetter, kScreenGetterSig, "screenWebEnter", kWebSig},
    {kScreenGetter, kScreenGetterSig, "screenWebExit", kWebSig}};

// The object's java_tag text, or empty.
std::string java_tag_of(void *object);

// The handler object of the engine object and the method's id, or 0.
jmethodID jvm_handler_method(void *object, const char *getter, const char *getter_sig, const char *method,
                             const char *method_sig) {
  State &s = st();
  JNIEnv *env = s.env;
  const std::string tag = java_tag_of(object);
  // Checked first, so an object without a tag never gets a peer made on its behalf here.
  if (tag.empty()) return nullptr;
  const int id = obj_id_of(0, object);
  // Called for its side effect: the peer is made on demand, and the record read next depends on
  // it.
  if (id <= 0 || !jvm_peer_of(id) || !s.loaders[1]) return nullptr;
  jvm_peer_record *r = jvm_peer_record_of(object);
  if (!r) return nullptr;
  // The factory is asked only while no handler is stored. Once there is one, a changed java_tag
  // does not replace it here.
  if (!r->handler) {
    jvm_factory *f = s.factory;
    if (!f) return nullptr;
    jmethodID get = env->GetMethodID(f->cls, getter, getter_sig);
    if (!get) {
      // A failed GetMethodID leaves an exception pending, and most JNI calls are not allowed until
      // it is cleared.
      env->ExceptionClear();
      const std::string what = std::string(getter) + getter_sig;
      jvm_message(JV_NO_METHOD, what.c_str(), "class tag factory");
      return nullptr;
    }
    jstring js = jvm_string_from_c(env, tag.c_str());
    jobject h = env->CallObjectMethod(f->instance, get, js);
    if (js) env->DeleteLocalRef(js);
    if (!h) {
      // A getter that threw is described at the end of the hook's call.
      jvm_message(JV_NO_TAG, getter, tag.c_str());
      return nullptr;
    }
    // The handler has to survive from one event to the next, which a local reference does not do.
    r->handler = env->NewGlobalRef(h);
    env->DeleteLocalRef(h);
    std::free(r->tag);
    // Keeps the tag the handler was fetched with; the start trace reports this copy.
    r->tag = strdup(tag.c_str());
  }
  jclass cls = env->GetObjectClass(r->handler);
  jmethodID m = env->GetMethodID(cls, method, method_sig);
  env->DeleteLocalRef(cls);
  // A handler need not implement every event: a missing method gives 0 without a message, unlike a
  // missing getter above.
  if (!m) env->ExceptionClear();
  return m;
}

// The word goes into the getter's and the handler class's names, the prefix into the method names.
struct FieldWord {
  const char *word, *prefix;
};

// Types 2 and 3 share the Text handler, and 10 and 11 the Scale handler. A type not listed gives
// null words, so its field events reach no Java method.
FieldWord field_word(int widget_type) {
  switch (widget_type) {
    case 1: return {"DynamicLabel", "label"};
    case 2:
    case 3: return {"Text", "text"};
    case 4: return {"Button", "button"};
    case 5: return {"Togglebutton", "togglebutton"};
    case 6: return {"Radiobutton", "radiobutton"};
    case 7: return {"Checkbox", "checkbox"};
    case 8: return {"Optionmenu", "optionmenu"};
    case 9: return {"Listbox", "listbox"};
    case 10:
    case 11: return {"Scale", "scale"};
    case 12: return {"Combobox", "combobox"};
    case 15: return {"TabCard", "card"};
    case 20: return {"ActiveX", "activex"};
    default: return {nullptr, nullptr};
  }
}

// Builds the names for one widget type and event. A button (type 4) with code 13 gives
// getButtonHandler returning ButtonHandler, and the method buttonActivate with descriptor
// (FieldInterface, int) to int.
jmethodID jvm_field_event_method(fld_record *field, int code) {
  FieldWord w = field_word(field->widget_type);
  if (!w.word) return nullptr;
  // Entering or leaving the tab card field itself calls cardTabEntry or cardTabExit, which keeps
  // these apart from cardCardEntry and cardCardExit in kHandlers. Validation still gives
  // cardValidate.
  const char *prefix = field->widget_type == 15 && (code == 2 || code == 3) ? "cardTab" : w.prefix;
  // The last form covers code 14, the only other code the dispatcher sends here.
  const char *form = code == 2 ? "%sEntry" : code == 3 ? "%sExit" : code == 4 ? "%sValidate" : code == 13 ? "%sActivate"
                                                                                                          : "%sDoubleClick";
  char getter[64], getter_sig[128], method[64];
  std::snprintf(getter, sizeof getter, "get%sHandler", w.word);
  std::snprintf(getter_sig, sizeof getter_sig, "(Ljava/lang/String;)Lcom/stelmaran/jni/%sHandler;", w.word);
  std::snprintf(method, sizeof method, form, prefix);
  // Codes 2 to 4 pass an occurrence and flags; codes 13 and 14 pass a single int, the key or the
  // occurrence.
  const char *sig = code <= 4 ? "(Lcom/stelmaran/jni/FieldInterface;II)I" : "(Lcom/stelmaran/jni/FieldInterface;I)I";
  return jvm_handler_method(field, getter, getter_sig, method, sig);
}

jmethodID jvm_event_method(void *object, int code) {
  // The empty getter test turns away the field codes, which have no fixed names in the table.
  if (code < 0 || code > 21 || !kHandlers[code].getter) return nullptr;
  const HandlerRow &h = kHandlers[code];
  return jvm_handler_method(object, h.getter, h.getter_sig, h.method, h.method_sig);
}

// An edit text of the object, or empty.
std::string edit_text_of(void *object, int type) {
  int len = 0;
  const uint8_t *data = ext_edit_data(obj_ext_of(object), type, &len);
  if (!data || len <= 0) return "";
  std::string t(reinterpret_cast<const char *>(data), size_t(len));
  // The data is copied by its length and then cut at the first NUL: five bytes holding ab, NUL, cd
  // give "ab".
  t.resize(std::strlen(t.c_str()));
  return t;
}

std::string java_tag_of(void *object) { return edit_text_of(object, 109); }

// The object's name for the trace (a screen's, else its ED_NAMED text).
std::string name_of(void *object, unsigned kind) {
  if (kind == OBJ_SCREEN) {
    const char *n = static_cast<scr_record *>(object)->name;
    return n ? n : "";
  }
  return edit_text_of(object, ED_NAMED);
}

void jvm_trace_event(const EventRow *row, void *object, unsigned kind, int arg, jvm_peer_record *r) {
  if (!exe_event_hook || !row) return;
  const std::string name = name_of(object, kind);
  // The record points into the local name, so it holds good only for the length of the hook call.
  jvm_event_trace ev{row->code, row->name, name.c_str(), arg, r ? r->tag : nullptr, 0};
  exe_event_hook(EXE_EV_JAVA, 2, &ev, row->code);
}

void jvm_trace_event_end(const EventRow *row, int result) {
  if (!exe_event_hook || !row) return;
  // The condition groups as (result or class 8), so events without an answer report 0.
  jvm_event_trace ev{row->code, row->name, nullptr, 0, nullptr, row->result || row->trace_class == 8 ? result : 0};
  exe_event_hook(EXE_EV_JAVA, 3, &ev, row->code);
}

// The executive's hooks pass (op, object, an int in a pointer); the grid
// events a bridge_grid_event.
int event_adapter(int op, void *object, void *data) {
  if (op >= BRIDGE_EV_GRID_ENTRY && op <= BRIDGE_EV_GRID_ROW_EXIT) {
    // Grid events need more than one int, so data points to a record; without one the event
    // answers 0.
    const auto *g = static_cast<const bridge_grid_event *>(data);
    return g ? jvm_host_hook(op, object, g->member, g->number, g->flags) : 0;
  }
  // Here data is the int itself and must not be followed as a pointer. The two zeros only fill out
  // the list: no event sent this way reads more than one int after the object.
  return jvm_host_hook(op, object, static_cast<int>(reinterpret_cast<intptr_t>(data)), 0, 0);
}

int screen_adapter(int op, scr_record *screen, int flags) { return jvm_host_hook(op, screen, flags); }

}  // namespace

extern "C" {

// Calls a method of the screen's handler by name. The caller sets result->kind beforehand; it
// selects the Java return type and the field of the union that is filled. Gives 1 when the method
// was called and 0 when it could not be.
int jvm_screen_method(jvm_peer_record *r, const char *name, jvm_method_result *result) {
  State &s = st();
  // The handler is not fetched here, so it must already be in the peer record from an earlier
  // event on the screen.
  if (!name || !result || !r || !r->handler || !r->peer) return 0;
  if (!s.env && jvm_attach_or_create() != 0) return 0;
  JNIEnv *env = s.env;
  const bool ws = jvm_middleware_hook != nullptr;
  jobject functions = jvm_functions_object(ws ? 0 : 1);
  if (!functions) return 0;
  const std::string head = "(Lcom/stelmaran/jni/ScreenInterface;Lcom/stelmaran/jni/WSFunctionsInterface;)";
  std::string sig;
  switch (result->kind) {
    case JVM_RESULT_DOUBLE: sig = head + "D"; break;
    case JVM_RESULT_BOOL: sig = head + "Z"; break;
    case JVM_RESULT_STRING: sig = head + "Ljava/lang/String;"; break;
    case JVM_RESULT_OBJECT: sig = head + "Ljava/lang/Object;"; break;
    case JVM_RESULT_INT:
      // For an int method the second parameter's type follows the functions object chosen above:
      // WSFunctionsInterface with the middleware hook, TPFunctionsInterface without it.
      sig = ws ? head + "I" : "(Lcom/stelmaran/jni/ScreenInterface;Lcom/stelmaran/jni/TPFunctionsInterface;)I";
      break;
    default: sig = head + "V"; break;
  }
  jclass cls = env->GetObjectClass(r->handler);
  jmethodID m = env->GetMethodID(cls, name, sig.c_str());
  env->DeleteLocalRef(cls);
  if (!m) {
    // A name the handler lacks is an ordinary miss, so the pending exception is dropped and the
    // answer is 0.
    env->ExceptionClear();
    return 0;
  }
  // Each kind needs the JNI call for its own return type, matching the descriptor built above.
  switch (result->kind) {
    case JVM_RESULT_DOUBLE: result->value.d = env->CallDoubleMethod(r->handler, m, r->peer, functions); break;
    case JVM_RESULT_BOOL:
      result->value.i = env->CallBooleanMethod(r->handler, m, r->peer, functions) & 0xff;
      break;
    case JVM_RESULT_STRING: {
      auto js = static_cast<jstring>(env->CallObjectMethod(r->handler, m, r->peer, functions));
      char *c = js ? jvm_string_to_c(env, js) : nullptr;
      // A null Java string becomes an empty text with length 1, while "abc" gives length 4. The
      // text is copied into a block of its own, which the caller owns.
      const char *text = c ? c : "";
      const size_t n = std::strlen(text);
      result->value.s = static_cast<char *>(std::malloc(n + 1));
      if (result->value.s) std::memcpy(result->value.s, text, n + 1);
      result->length = int(n) + 1;
      std::free(c);
      if (js) env->DeleteLocalRef(js);
      break;
    }
    case JVM_RESULT_INT: result->value.i = env->CallIntMethod(r->handler, m, r->peer, functions); break;
    case JVM_RESULT_OBJECT: {
      jobject o = env->CallObjectMethod(r->handler, m, r->peer, functions);
      // The object is registered under a new engine id as plain Java (mode 0), and only then is
      // the local reference dropped. A null result gives id 0.
      result->value.i = o ? jvm_register_java_object(env, o, 0) : 0;
      if (o) env->DeleteLocalRef(o);
      break;
    }
    default: env->CallVoidMethod(r->handler, m, r->peer, functions); break;
  }
  return 1;
}

// Reads the arguments from the list as it goes, so each branch must take exactly the types the
// adapters pass for that code, in the same order.
int jvm_dispatch_event(int code, va_list ap) {
  State &s = st();
  JNIEnv *env = s.env;
  void *arg = va_arg(ap, void *);
  if (code == JVM_HOOK_SCREEN_METHOD) {
    const char *name = va_arg(ap, const char *);
    auto *result = va_arg(ap, jvm_method_result *);
    if (!jvm_middleware_hook && !jvm_tp_service_hook) return 0;
    jvm_peer_record *r = arg ? jvm_peer_record_of(arg) : nullptr;
    if (!r || !r->handler) return 0;
    const EventRow *row = jvm_event_row_find(code);
    jvm_trace_event(row, arg, *static_cast<uint32_t *>(arg), 0, r);
    const int answer = jvm_screen_method(r, name, result);
    jvm_trace_event_end(row, answer);
    return answer;
  }
  void *object = nullptr;
  fld_element *element = nullptr;
  int occurrence = 0;
  switch (code) {
    case 0: case 1: case 19: case 20: case 21: object = arg; break;
    // Field entry, exit, activation and double click arrive as a field element, from which both
    // the field and the occurrence are taken.
    case 2: case 3: case 13: case 14:
      element = static_cast<fld_element *>(arg);
      object = element ? element->field : nullptr;
      occurrence = element ? edit_elem_occurrence(element) : 0;
      break;
    // Validation arrives as an item reference instead: its object is the element, and it carries
    // the occurrence itself.
    case 4: {
      auto *ref = static_cast<edit_item_ref *>(arg);
      element = ref ? static_cast<fld_element *>(ref->object) : nullptr;
      object = element ? element->field : nullptr;
      occurrence = ref ? ref->occurrence : 0;
      break;
    }
    default: object = arg; break;  // group, grid, tab card field
  }
  if (!object) return 0;
  // An engine object's record begins with its kind, so this can be read before the type is known.
  const unsigned kind = *static_cast<uint32_t *>(object);
  const bool field_code = code == 2 || code == 3 || code == 4 || code == 13 || code == 14;
  // Resolving the method also creates the peer and the handler when they are missing, which is why
  // the peer record is read after it.
  jmethodID m = field_code ? jvm_field_event_method(static_cast<fld_record *>(object), code)
                           : jvm_event_method(object, code);
  if (!m) return 0;
  jvm_peer_record *r = jvm_peer_record_of(object);
  if (!r || !r->handler) return 0;
  const EventRow *row = jvm_event_row_find(code);
  int answer = 0;
  // Screen, key and card events call void methods, so their answer stays 0.
  if (code <= 1 || code == 19 || (code >= 15 && code <= 18)) {
    const int i = va_arg(ap, int);
    jvm_trace_event(row, object, kind, i, r);
    env->CallVoidMethod(r->handler, m, r->peer, jint(i));
  } else if (code == 20 || code == 21) {
    // Web events carry no int: nothing more is read from the list, and the trace shows 0.
    jvm_trace_event(row, object, kind, 0, r);
    env->CallVoidMethod(r->handler, m, r->peer);
  } else if (code == 2 || code == 3 || code == 4) {
    const int flags = va_arg(ap, int);
    jvm_trace_event(row, object, kind, flags, r);
    // The occurrence found above comes before the flags, matching the two ints in the descriptor.
    answer = env->CallIntMethod(r->handler, m, r->peer, jint(occurrence), jint(flags));
  } else if (code == 13) {
    const int key = va_arg(ap, int);
    jvm_trace_event(row, object, kind, key, r);
    answer = env->CallIntMethod(r->handler, m, r->peer, jint(key));
  } else if (code == 14) {
    // A double click reads nothing more from the list; its int is the occurrence, where activation
    // passes the key.
    jvm_trace_event(row, object, kind, occurrence, r);
    answer = env->CallIntMethod(r->handler, m, r->peer, jint(occurrence));
  } else if (code >= 5 && code <= 7) {
    const int flags = va_arg(ap, int);
    jvm_trace_event(row, object, kind, flags, r);
    answer = env->CallIntMethod(r->handler, m, r->peer, jint(flags));
  } else if (code >= 8 && code <= 12) {
    auto *member = va_arg(ap, fld_element *);
    const int a = va_arg(ap, int), b = va_arg(ap, int);
    // Without a member field the handler gets a null peer. Otherwise the peer is made here if the
    // field has none yet.
    jobject member_peer = member && member->field ? jvm_peer_of(obj_id_of(0, member->field)) : nullptr;
    jvm_trace_event(row, object, kind, a, r);
    answer = env->CallIntMethod(r->handler, m, r->peer, member_peer, jint(a), jint(b));
  }
  // After a Java exception the returned value means nothing, so 0 is answered. The exception is
  // only tested here and stays pending.
  if (env->ExceptionCheck()) answer = 0;
  jvm_trace_event_end(row, answer);
  return answer;
}

// Sets or clears both hooks together; with null in them, the executive's events no longer pass
// through these adapters.
void jvm_install_event_adapters(int on) {
  bridge_event_hook = on ? &event_adapter : nullptr;
  bridge_screen_hook = on ? &screen_adapter : nullptr;
}

}  // extern "C"
