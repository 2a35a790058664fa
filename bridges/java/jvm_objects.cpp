// Java, EJB and JCo objects of the object API (systems 8, 9 and 7): a helper
// class per mode finds and calls constructors and methods; the engine builds
// the argument arrays from script values and fields, writes results back and
// keeps each Java object under an id of kind 16.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bridges/com/com_args.h"
#include "bridges/com/object_api.h"
#include "bridges/java/jvm_state.h"
#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/value.h"
#include "script/vorl_call.h"
#include "script/vorl_error.h"

namespace {

// Creates Java objects from script text, calls their methods and reads or sets their properties,
// holding each object by a global reference under an engine id. Text is parsed into a name and Arg
// values; call_through then has a helper instance resolve a descriptor, fills the argument array,
// makes the call and writes marked arguments back. Failures pass through record into one static
// ErrorState, which create, call and the property functions reset on entry. current_mode must be
// set before new_helper, since it selects the helper class. Returned texts share one static
// buffer.
constexpr int kSmNoname = 32878, kSmMissparens = 32890;

// The record behind an id. It is allocated zeroed and freed as raw memory, so it must not gain
// members that need a constructor or destructor. It owns ref: register_object creates the
// reference and destroy deletes it.
struct JavaObject {
  obj_java_head head;  // kind 16, mode
  jobject ref;         // global reference
};

// exception holds the Java exception text that take_exception stored; record shows it below the
// message and clears it when called with code 0.
struct ErrorState {
  int code = 0, message = 0;
  std::string detail, exception;
};
ErrorState &err() {
  static ErrorState e;
  return e;
}

// An id stays null when the helper class has no such member, so its users test it before a call.
// create is looked up only for modes 1 and 2.
struct Helper {
  jclass cls = nullptr;
  jmethodID ctor = nullptr, call = nullptr, get = nullptr, resolve = nullptr, set = nullptr, xlate = nullptr,
            create = nullptr;
  jfieldID value = nullptr, obj_error = nullptr, error = nullptr, message = nullptr;
};
Helper helpers[3];
const char *const kHelperNames[3] = {"com/stelmaran/jni/WYXHelper", "com/stelmaran/ejb/WYXEJBHelper",
                                     "com/stelmaran/jco/WYXJCOHelper"};
const char *const kCreateNames[3] = {"createEJB", "createEJB", "createJCO"};
// Set at the start of each operation and replaced by the object's own mode once the object is
// known. Besides the helper class it decides how element_of treats object arguments.
int current_mode = 0;

// Returns the code it is given so that callers can record and return in one statement. Code 0 only
// resets the state. take_exception must run before this for the exception text to appear in the
// message.
int record(int code, int message, const char *detail) {
  ErrorState &e = err();
  e.code = code;
  e.message = message;
  e.detail = detail ? detail : "";
  if (code == 0) {
    e.exception.clear();
    return 0;
  }
  char *context = vorl_error_text(message, detail);
  std::string text = context ? context : sm_msg_get(message);
  sm_ffree(context);
  if (!e.detail.empty() && text.find("===>") == std::string::npos) text += "\nDetails: " + e.detail;
  // The error handler gets at most 254 characters. Only when it answers 0 is the message shown
  // here, in full length and with the exception text added.
  if (obj_report_error(PV_SERVER_JAVA, message, text.substr(0, 254).c_str()) == 0) {
    if (!e.exception.empty()) text += "\n\n" + e.exception;
    sm_qui_msg(text.c_str());
  }
  return code;
}

void take_exception() {
  char *t = nullptr;
  if (jvm_exception_text(&t) == 1 && t) err().exception = t;
  std::free(t);
}

JNIEnv *environment() {
  JNIEnv *env = nullptr;
  if (!jvm_running() || jvm_host_hook(JVM_HOOK_ENV, &env) != 0 || !env) return nullptr;
  return env;
}

// The mode's helper class and ids, looked up once.
Helper *helper_of(JNIEnv *env, int mode) {
  Helper &h = helpers[mode];
  if (h.cls) return &h;
  jclass local = env->FindClass(kHelperNames[mode]);
  if (!local) {
    env->ExceptionClear();
    return nullptr;
  }
  // The class is kept across calls, while a local reference ends with its native frame. The global
  // reference also keeps the class loaded, which the cached method and field ids depend on.
  h.cls = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  auto method = [&](const char *name, const char *sig) {
    jmethodID m = env->GetMethodID(h.cls, name, sig);
    // A failed lookup leaves a Java exception pending, and the next lookup may not run while one
    // is. Clearing it turns a missing method into a null id.
    if (!m) env->ExceptionClear();
    return m;
  };
  h.ctor = method("<init>", "()V");
  h.call = method("callMethod", "(Ljava/lang/Class;Ljava/lang/Object;[Ljava/lang/Object;)I");
  h.get = method("getProperty", "(Ljava/lang/Object;Ljava/lang/String;)Ljava/lang/String;");
  h.resolve = method("resolveMethod", "(Ljava/lang/Class;Ljava/lang/Object;Ljava/lang/String;I)Ljava/lang/String;");
  h.set = method("setProperty", "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)I");
  h.xlate = method("xlateDescriptor", "(Ljava/lang/String;)I");
  if (mode) h.create = method(kCreateNames[mode], "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/Object;");
  auto field = [&](const char *name, const char *sig) {
    jfieldID f = env->GetFieldID(h.cls, name, sig);
    if (!f) env->ExceptionClear();
    return f;
  };
  h.value = field("returnValue", "Ljava/lang/Object;");
  h.obj_error = field("lastObjError", "I");
  h.error = field("lastError", "I");
  h.message = field("lastMessage", "Ljava/lang/String;");
  return &h;
}

// A new helper instance of the current mode, or null after JV_NOCLASS.
jobject new_helper(JNIEnv *env, Helper **out) {
  Helper *h = helper_of(env, current_mode);
  // Result and error fields are read from the instance, so each operation makes a new one and
  // starts without the last one's values. The caller deletes the local reference.
  jobject inst = h && h->ctor ? env->NewObject(h->cls, h->ctor) : nullptr;
  if (!inst) {
    take_exception();
    std::string name = kHelperNames[current_mode];
    for (char &c : name)
      if (c == '/') c = '.';
    record(-1, JV_NOCLASS, name.c_str());
    return nullptr;
  }
  *out = h;
  return inst;
}

// After a helper call: the exception and the helper's error fields; true
// when the call failed, with the error recorded.
bool failed(JNIEnv *env, Helper *h, jobject inst, bool bad_result, const char *default_detail) {
  const bool thrown = env->ExceptionCheck();
  if (thrown) take_exception();
  const int obj_error = h->obj_error ? env->GetIntField(inst, h->obj_error) : 0;
  // Three signs count as failure: a thrown exception, the caller's bad_result, or a nonzero
  // lastObjError. If only bad_result is set, the record is -1, JV_EXCEPTION and the default
  // detail. If lastObjError is -7 and lastError is 0, the code is -7 and the message is still
  // JV_EXCEPTION.
  if (!obj_error && !thrown && !bad_result) return false;
  int message = JV_EXCEPTION;
  std::string detail = default_detail;
  if (obj_error) {
    if (int m = h->error ? env->GetIntField(inst, h->error) : 0) message = m;
    auto js = static_cast<jstring>(h->message ? env->GetObjectField(inst, h->message) : nullptr);
    if (char *t = jvm_string_to_c(env, js)) {
      detail = t;
      std::free(t);
    }
    if (js) env->DeleteLocalRef(js);
  }
  record(obj_error ? obj_error : -1, message, detail.c_str());
  return true;
}

// A failed conversion gives an empty text. The limit counts bytes of the converted string: 300
// bytes are cut to 255 by default.
std::string text_of(JNIEnv *env, jstring js, size_t max = 255) {
  char *t = jvm_string_to_c(env, js);
  std::string s = t ? t : "";
  std::free(t);
  if (s.size() > max) s.resize(max);
  return s;
}

const char *skip(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// A class or member name at the start of text; the rest after it.
bool read_name(const std::string &text, std::string &name, std::string &rest) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  auto first = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  if (i >= text.size() || !first(text[i])) return false;
  // Digits, dots and slashes may follow the first character. From "com.x.Foo(I)V" the name is
  // "com.x.Foo" and the rest "(I)V", which the callers use as a descriptor.
  size_t j = i;
  while (j < text.size() && (first(text[j]) || std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
                             text[j] == '/'))
    ++j;
  name = text.substr(i, j - i);
  rest = text.substr(j);
  return true;
}

std::string slashed(std::string s) {
  for (char &c : s)
    if (c == '.') c = '/';
  return s;
}

// Registers a Java object under a new id of kind 16; 0 after -2.
int register_object(JNIEnv *env, jobject object, int mode) {
  auto *rec = static_cast<JavaObject *>(mem_zalloc(sizeof(JavaObject)));
  int id = 0;
  if (rec) {
    rec->head.kind = OBJ_JAVA;
    rec->head.mode = mode;
    // A separate global reference is made, so the caller still owns and deletes its own. If no id
    // can be had, both this reference and the record are given back.
    rec->ref = env->NewGlobalRef(object);
    id = obj_id_get(0, OBJ_JAVA, rec);
    if (id <= 0) {
      env->DeleteGlobalRef(rec->ref);
      mem_free(rec);
    }
  }
  if (id <= 0) {
    record(-2, SM_MALLOC, nullptr);
    return 0;
  }
  return id;
}

// An unknown id records -3 and an id of another kind -10. *code is written only on failure, so
// callers initialize it to 0. The returned record remains owned by the id.
JavaObject *object_of(int id, int *code) {
  obj_id_record *r = obj_id_lookup(0, id);
  if (!r || !r->object) {
    *code = record(-3, SM_PR_OBJID, nullptr);
    return nullptr;
  }
  if (r->kind != OBJ_JAVA) {
    *code = record(-10, SM_PR_OBJ_TYPE, nullptr);
    return nullptr;
  }
  return static_cast<JavaObject *>(r->object);
}

// Has no destructor, and copying it copies the payload pointer. Exactly one vector may therefore
// pass a given value to free_args.
struct Arg {
  vorl_value value{};
};

// Arguments after a ","; 0 or an error code.
int read_args(const char *&p, char close, std::vector<Arg> &args) {
  for (;;) {
    Arg a;
    // com_eval_arg moves the cursor, so the start is kept to show the offending argument in the
    // error detail.
    const char *start = p;
    int rc = com_eval_arg(&p, &a.value);
    if (rc == SM_FNUM) return record(-109, SM_FNUM, start);
    if (rc != 0 || a.value.kind == VV_NONE) return record(-109, SM_MISSARGS, start);
    const uint32_t k = a.value.kind;
    if (!(k & (VV_REF | VV_STRING | VV_TEXT | VV_INT | VV_DOUBLE | VV_BOOL | VV_JAVA))) {
      calc_value_free(&a.value);
      return record(-109, SM_FNUM, start);
    }
    // Arguments read before a failure stay in the vector, and the caller must free them on that
    // path too.
    args.push_back(a);
    p = skip(p);
    if (*p != ',') break;
    ++p;
  }
  (void)close;
  return 0;
}

void free_args(std::vector<Arg> &args) {
  for (Arg &a : args) calc_value_free(&a.value);
  args.clear();
}

// The texts of a field reference: one occurrence or every one in use.
std::vector<std::string> field_texts(const vorl_value *v, bool array, bool strip) {
  std::vector<std::string> out;
  edit_item_ref ref;
  if (!fw::com::resolve_ref(v, &ref, REF_READ)) return out;
  auto read_one = [&](edit_item_ref &r) {
    std::string s;
    // A length of 0 or more selects the word-wrap reader, whose buffer is sized to the whole text.
    // Other fields, and those with an explicit subscript, use the fixed buffer and are cut to 255
    // characters.
    const int wrapped = edit_ww_ref_length(&r);
    if (wrapped >= 0 && !(r.flags & REF_EXPLICIT_SUB)) {
      std::vector<char> buf(size_t(wrapped) + 1);
      const int n = edit_ww_ref_read(&r, buf.data(), wrapped + 1, 0);
      s.assign(buf.data(), n > 0 ? size_t(n) : 0);
    } else {
      char buf[257] = {};
      if (edit_ref_read(buf, &r) >= 0) {
        if (strip) edit_ref_strip_amount(&r, buf, edit_amount_of(&r));
        s = buf;
      }
      if (s.size() > 255) s.resize(255);
    }
    out.push_back(s);
  };
  // An explicit subscript names one occurrence, so only that one is read even where the method
  // wants an array.
  if (!array || (ref.flags & REF_EXPLICIT_SUB)) {
    read_one(ref);
  } else {
    const int n = edit_num_occurrences(&ref);
    for (int i = 1; i <= n; ++i) {
      // Occurrences count from 1. Each is positioned on a copy, so ref stays as the unchanged base
      // for the next and is the one freed at the end.
      edit_item_ref r = ref;
      if (edit_ref_occur(&r, i, REF_READ)) read_one(r);
    }
  }
  edit_ref_free(&ref, 0);
  return out;
}

// True if the first letter matches that of the SM_YES message in either case, if the text is
// "true", or if it starts with a nonzero number. So "0.5" is true, while "0" and an empty text are
// false.
bool yes_text(const std::string &t) {
  const char *yes = sm_msg_get(SM_YES);
  if (!t.empty() && yes && *yes && std::tolower(static_cast<unsigned char>(t[0])) ==
                                        std::tolower(static_cast<unsigned char>(yes[0])))
    return true;
  if (strcasecmp(t.c_str(), "true") == 0) return true;
  char *end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  return end != t.c_str() && d != 0;
}

std::string by_letter(std::string t, char letter) {
  if (letter == 'B') return yes_text(t) ? "true" : "false";
  if (letter == 'I') {
    const size_t dot = t.find('.');
    // Cuts at the point instead of rounding: "3.75" becomes "3" and "-3.9" becomes "-3".
    if (dot != std::string::npos) t.resize(dot);
  }
  return t;
}

// One element of the argument array; null after an error (code set).
jobject element_of(JNIEnv *env, const Arg &a, char letter, bool array, int *code) {
  const vorl_value &v = a.value;
  // In modes 1 and 2 a number or text for an 'O' parameter is taken as an object id, so "17" means
  // object 17. In mode 0 only a VV_JAVA value is looked up, and "17" is passed on as text.
  if (v.kind == VV_JAVA || (letter == 'O' && current_mode != 0 && (v.kind & (VV_STRING | VV_TEXT | VV_INT)))) {
    const int id = v.kind == VV_INT ? v.payload.i
                   : v.kind == VV_JAVA ? (v.payload.r ? v.payload.r->obj_id : 0)
                                       : std::atoi(v.payload.s ? v.payload.s : "");
    JavaObject *o = object_of(id, code);
    // A new local reference, because call_through deletes whatever it gets from here; the record's
    // global reference must survive that.
    return o ? env->NewLocalRef(o->ref) : nullptr;
  }
  std::vector<std::string> texts;
  if (v.kind == VV_REF) {
    // For '-' and 'O' the text goes over unchanged, without amount stripping or conversion by
    // letter.
    texts = field_texts(&v, array, letter != '-' && letter != 'O');
    for (std::string &t : texts) t = letter == '-' || letter == 'O' ? t : by_letter(t, letter);
  } else {
    std::string t;
    if (v.kind & (VV_STRING | VV_TEXT)) t = v.payload.s ? v.payload.s : "";
    else if (v.kind == VV_INT || v.kind == VV_BOOL) t = std::to_string(v.payload.i);
    else if (v.kind == VV_DOUBLE) t = std::to_string(v.payload.d);
    texts.push_back(letter == '-' || letter == 'O' ? t : by_letter(t, letter));
  }
  if (!array) {
    // A field that could not be resolved or read gives no texts; the method then gets an empty
    // string instead of failing.
    if (texts.empty()) texts.push_back("");
    return jvm_string_from_c(env, texts[0].c_str());
  }
  jclass string_class = env->FindClass("java/lang/String");
  jobjectArray arr = env->NewObjectArray(jsize(texts.size()), string_class, nullptr);
  env->DeleteLocalRef(string_class);
  if (!arr) {
    *code = record(-2, SM_MALLOC, nullptr);
    return nullptr;
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    jstring s = jvm_string_from_c(env, texts[i].c_str());
    env->SetObjectArrayElement(arr, jsize(i), s);
    // Dropped inside the loop so that a long array does not fill the table of local references.
    env->DeleteLocalRef(s);
  }
  return arr;
}

// Stores a returned value into a field occurrence by its type letter.
int store_value(JNIEnv *env, jobject value, char letter, edit_item_ref *ref) {
  // A returned object becomes a new id, and the field receives that number; a Java null stores 0.
  if (letter == 'O') {
    const int id = value ? register_object(env, value, current_mode) : 0;
    return edit_ref_put_int(ref, id) < 0 ? -5 : 0;
  }
  jclass object_class = env->FindClass("java/lang/Object");
  jmethodID to_string = env->GetMethodID(object_class, "toString", "()Ljava/lang/String;");
  env->DeleteLocalRef(object_class);
  auto js = static_cast<jstring>(value ? env->CallObjectMethod(value, to_string) : nullptr);
  // Allows 4096 bytes here, against the 255 that text_of uses by default.
  std::string t = text_of(env, js, 4096);
  if (js) env->DeleteLocalRef(js);
  if (letter == 'B') return edit_ref_put_int(ref, t == "true" ? 1 : 0) < 0 ? -5 : 0;
  return edit_ref_store(ref, t.c_str()) < 0 ? -5 : 0;
}

// Writes back the arguments the descriptor marks.
int write_back(JNIEnv *env, jobjectArray array, const std::vector<Arg> &args, const std::string &descriptor) {
  const size_t n = args.size();
  for (size_t i = 0; i < n; ++i) {
    // The descriptor holds three characters per argument, last argument first: write-back mark,
    // array mark, type letter. With three arguments, argument 0 sits at (3-1-0)*3 = 6 and argument
    // 2 at 0.
    const size_t t = (n - 1 - i) * 3;
    if (t + 2 >= descriptor.size()) continue;
    const bool back = descriptor[t] == 'I', is_array = descriptor[t + 1] == 'A';
    const char letter = descriptor[t + 2];
    // An array is written back even without the 'I' mark. Only a field reference has a place to
    // store into, so constants and other values are passed over.
    if ((!back && !is_array) || args[i].value.kind != VV_REF) continue;
    jobject value = env->GetObjectArrayElement(array, jsize(i));
    edit_item_ref ref;
    if (!fw::com::resolve_ref(&args[i].value, &ref, REF_WRITE)) {
      if (value) env->DeleteLocalRef(value);
      continue;
    }
    int rc = 0;
    jclass array_class = env->FindClass("[Ljava/lang/Object;");
    // Java arrays of any object type match this class, a String array included. Arrays of
    // primitives do not, and are stored as the single text their toString gives.
    const bool is_java_array = value && env->IsInstanceOf(value, array_class);
    env->DeleteLocalRef(array_class);
    if (is_java_array) {
      auto items = static_cast<jobjectArray>(value);
      const jsize count = env->GetArrayLength(items);
      const bool one = ref.flags & REF_EXPLICIT_SUB;
      // Cleared first so that a result shorter than the field's array leaves no old values behind.
      if (!one) edit_clear_array(&ref, 1);
      for (jsize k = 0; k < count && rc == 0; ++k) {
        jobject item = env->GetObjectArrayElement(items, k);
        edit_item_ref r = ref;
        // Item k goes to occurrence k + 1, and running out of occurrences ends with -5. With an
        // explicit subscript the items all go to the same occurrence, so the last one remains.
        if (!one && !edit_ref_occur(&r, int(k) + 1, REF_WRITE)) rc = -5;
        else rc = store_value(env, item, letter, &r);
        if (item) env->DeleteLocalRef(item);
      }
    } else {
      rc = store_value(env, value, letter, &ref);
    }
    edit_ref_free(&ref, 0);
    if (value) env->DeleteLocalRef(value);
    // Arguments stored before the failing one keep their new values.
    if (rc) return record(rc, SM_FNUM, nullptr);
  }
  return 0;
}

// Resolves and calls a constructor (name null) or method through the helper;
// the result object (a local reference, may be null) in *result. 0 or an
// error code.
int call_through(JNIEnv *env, Helper *h, jobject inst, jclass cls, jobject target, const char *name,
                 std::vector<Arg> &args, jobject *result) {
  *result = nullptr;
  if (!h->resolve || !h->call) return record(-1, JV_NOMETHOD, !h->resolve ? "resolveMethod" : "callMethod");
  jstring jname = name ? jvm_string_from_c(env, name) : nullptr;
  // A null name asks for a constructor. The helper is also given the number of arguments, and its
  // answer describes how each must be passed.
  auto desc = static_cast<jstring>(env->CallObjectMethod(inst, h->resolve, cls, target, jname, jint(args.size())));
  if (jname) env->DeleteLocalRef(jname);
  if (failed(env, h, inst, !desc, "resolveMethod failed")) return err().code;
  // Room for 256 arguments at three characters each.
  const std::string descriptor = text_of(env, desc, 3 * 256);
  env->DeleteLocalRef(desc);
  jclass object_class = env->FindClass("java/lang/Object");
  jobjectArray array = env->NewObjectArray(jsize(args.size()), object_class, nullptr);
  env->DeleteLocalRef(object_class);
  if (!array) return record(-2, SM_MALLOC, nullptr);
  int code = 0;
  for (size_t i = 0; i < args.size() && !code; ++i) {
    const size_t t = (args.size() - 1 - i) * 3;
    // An argument the descriptor does not reach gets '-', which passes its text on without
    // conversion.
    const char letter = t + 2 < descriptor.size() ? descriptor[t + 2] : '-';
    const bool is_array = t + 1 < descriptor.size() && descriptor[t + 1] == 'A';
    jobject e = element_of(env, args[i], letter, is_array, &code);
    if (e) {
      env->SetObjectArrayElement(array, jsize(i), e);
      env->DeleteLocalRef(e);
    }
  }
  if (!code) {
    const jint rc = env->CallIntMethod(inst, h->call, cls, target, array);
    if (failed(env, h, inst, rc != 0, "callMethod failed")) code = err().code;
  }
  // The method may have replaced elements of the array, so it is read back only after a successful
  // call. The result is fetched last and is left null if the write-back fails.
  if (!code) code = write_back(env, array, args, descriptor);
  if (!code && h->value) *result = env->GetObjectField(inst, h->value);
  env->DeleteLocalRef(array);
  return code;
}

// Reports an exception still pending after an operation.
void report_pending(JNIEnv *env, const char *operation, jobject target) {
  // Catches exceptions that the checks in failed did not see; with nothing pending it leaves the
  // recorded error as it was.
  if (!env->ExceptionCheck()) return;
  take_exception();
  if (!operation) {
    record(-1, JV_EXCEPTION, nullptr);
    return;
  }
  std::string detail = std::string(operation) + " failed";
  if (target) {
    jclass c = env->GetObjectClass(target);
    jmethodID m = env->GetMethodID(c, "toString", "()Ljava/lang/String;");
    auto js = static_cast<jstring>(m ? env->CallObjectMethod(target, m) : nullptr);
    // toString on the target may itself throw. That second exception is dropped so that the first
    // one is the one reported.
    if (env->ExceptionCheck()) env->ExceptionClear();
    detail += " for " + text_of(env, js);
    if (js) env->DeleteLocalRef(js);
    env->DeleteLocalRef(c);
  }
  record(-1, JV_EXCEPTION, detail.c_str());
}

// Drops a leading function name and notes "(".
const char *open_text(const char *text, const char *name, char *close) {
  // Both "sm_java_call(5, ...)" and the bare "5, ..." are accepted; in both cases the cursor ends
  // at the 5. Only the first sets *close to ')', which check_end then demands.
  const char *p = skip(text ? text : "");
  const size_t n = std::strlen(name);
  if (std::strncmp(p, name, n) == 0) p = skip(p + n);
  *close = 0;
  if (*p == '(') {
    *close = ')';
    p = skip(p + 1);
  }
  return p;
}

int check_end(const char *p, char close) {
  p = skip(p);
  // The closing parenthesis is required only if open_text saw an opening one. Whatever follows
  // apart from blanks is an error.
  if (close) {
    if (*p != close) return record(-1, kSmMissparens, nullptr);
    p = skip(p + 1);
  }
  if (*p) return record(-1, SM_EXCESS, p);
  return 0;
}

// A string value at the cursor (at most 255 characters), or an error code.
int read_text_value(const char *&p, std::string &out) {
  vorl_value v{};
  v.kind = VV_STRING;
  const char *at = nullptr;
  const char *start = p;
  const int rc = calc_eval(&v, 0, 0, &p, 0, &at);
  const bool ok = rc <= 1 && (v.kind & (VV_STRING | VV_TEXT)) && v.payload.s && *v.payload.s;
  // Copied before calc_value_free, which may release the payload. An empty string does not count
  // as a value here and gives -109.
  if (ok) out = v.payload.s;
  calc_value_free(&v);
  if (!ok || out.size() > 255) return record(-109, SM_MISSARGS, start);
  return 0;
}

// Restores the previous setting on every way out, which matters because create and call have many
// early returns.
struct InVorl {
  int saved;
  InVorl() : saved(sm_set_invorl(1)) {}
  ~InVorl() { sm_set_invorl(saved); }
};

int create(int mode, const char *text, const char *entry) {
  record(0, 0, nullptr);
  current_mode = mode;
  InVorl in;
  JNIEnv *env = environment();
  if (!env) return record(-1, JV_NOJAVA, nullptr);
  char close = 0;
  const char *p = open_text(text, entry, &close);
  std::string class_text, name, rest;
  // Nothing has been allocated yet, so this return needs no cleanup. From new_helper on, errors
  // are kept in code and run down to the common release at the end.
  if (int rc = read_text_value(p, class_text)) return rc;
  Helper *h = nullptr;
  jobject inst = new_helper(env, &h);
  if (!inst) return err().code;
  int code = 0;
  std::vector<Arg> args;
  jobject made = nullptr;
  if (!read_name(class_text, name, rest)) code = record(-109, kSmNoname, class_text.c_str());
  // Text after the class name is a constructor descriptor, as in "com.x.Foo(I)". It must reach the
  // helper before call_through, which resolves the constructor on this same instance.
  if (!code && mode == 0 && skip(rest.c_str())[0] != 0) {
    jstring js = jvm_string_from_c(env, rest.c_str());
    const jint rc = h->xlate ? env->CallIntMethod(inst, h->xlate, js) : -1;
    env->DeleteLocalRef(js);
    if (failed(env, h, inst, rc != 0, "xlateDescriptor failed")) code = err().code;
  }
  p = skip(p);
  // Modes 1 and 2 take no constructor arguments; a comma there is left for check_end to reject.
  if (!code && mode == 0 && *p == ',') {
    ++p;
    code = read_args(p, close, args);
  }
  // The whole text is checked before any constructor runs, so trailing characters never leave a
  // created object behind.
  if (!code) code = check_end(p, close);
  if (!code && mode == 0) {
    // FindClass wants slashes: com.x.Foo is looked up as com/x/Foo.
    jclass cls = env->FindClass(slashed(name).c_str());
    if (!cls) {
      env->ExceptionClear();
      code = record(-1, JV_NOCLASS, name.c_str());
    } else {
      code = call_through(env, h, inst, cls, nullptr, nullptr, args, &made);
      env->DeleteLocalRef(cls);
    }
  } else if (!code) {
    const char *url = sm_prop_get_str(PR_APPLICATION, PR_PROVIDER_URL);
    std::string provider = url ? url : "";
    jstring jn = jvm_string_from_c(env, slashed(name).c_str());
    // An unset or empty provider URL is passed as a Java null, not as an empty string.
    jstring ju = provider.empty() ? nullptr : jvm_string_from_c(env, provider.c_str());
    made = h->create ? env->CallObjectMethod(inst, h->create, jn, ju) : nullptr;
    env->DeleteLocalRef(jn);
    if (ju) env->DeleteLocalRef(ju);
    const std::string detail = std::string(kCreateNames[mode]) + " failed";
    if (failed(env, h, inst, !made, detail.c_str())) code = err().code;
  }
  int id = 0;
  if (!code && made) id = register_object(env, made, mode);
  if (!code && !id && !made) code = record(-1, JV_EXCEPTION, "no object");
  // An object was made but got no id; register_object has already recorded -2, which is answered
  // here.
  if (!code && !id) code = err().code;
  report_pending(env, kCreateNames[mode], nullptr);
  if (made) env->DeleteLocalRef(made);
  env->DeleteLocalRef(inst);
  free_args(args);
  return code ? code : id;
}

// One buffer serves method results and properties, so a returned pointer is good only until the
// next such call and must be copied to be kept.
std::string &result_text() {
  static std::string r;
  return r;
}

// Turns a returned object into the call's result text.
const char *result_of(JNIEnv *env, jobject value, int mode) {
  std::string &r = result_text();
  r.clear();
  if (value) {
    jclass string_class = env->FindClass("java/lang/String");
    // A String gives its text, cut to 255 bytes. Any other object is registered and gives its id
    // in digits, such as "42", and then lives until that id is destroyed. A null gives an empty
    // text.
    if (env->IsInstanceOf(value, string_class)) {
      r = text_of(env, static_cast<jstring>(value));
    } else if (int id = register_object(env, value, mode)) {
      r = std::to_string(id);
    }
    env->DeleteLocalRef(string_class);
  }
  return r.c_str();
}

// A property name with an optional index list, "name[a, b]": the name and
// the index values appended to `index`; 0 or an error code (-7 when the
// list is not closed).
int split_index(const char *name, std::string &base, std::vector<Arg> &index) {
  // "Cell [2, 3]" gives the base "Cell" and appends 2 and 3 to index. Empty brackets append
  // nothing.
  const char *open = std::strchr(name, '[');
  if (!open) {
    base = name;
    return 0;
  }
  base.assign(name, size_t(open - name));
  while (!base.empty() && (base.back() == ' ' || base.back() == '\t')) base.pop_back();
  // The last bracket is taken, so index expressions may contain brackets of their own.
  const char *close = std::strrchr(open, ']');
  if (!close) return record(-7, SM_PR_PROP_ITEM, name);
  const std::string list(open + 1, close);
  const char *p = list.c_str();
  if (!*skip(p)) return 0;
  std::vector<Arg> values;
  if (read_args(p, ']', values)) return free_args(values), err().code;
  if (*skip(p)) return free_args(values), record(-109, SM_MISSARGS, p);
  // The payload pointers pass to index, so values must not be freed after this.
  index.insert(index.end(), values.begin(), values.end());
  return 0;
}

// Calls a method on an object; the result text or null.
const char *call_method(JNIEnv *env, JavaObject *o, const std::string &method, std::vector<Arg> &args,
                        const std::string &descriptor = "") {
  Helper *h = nullptr;
  jobject inst = new_helper(env, &h);
  if (!inst) return nullptr;
  // Only mode 0 looks at a descriptor after the method name; the other modes ignore it.
  if (o->head.mode == 0 && skip(descriptor.c_str())[0]) {
    jstring js = jvm_string_from_c(env, descriptor.c_str());
    const jint rc = h->xlate ? env->CallIntMethod(inst, h->xlate, js) : -1;
    env->DeleteLocalRef(js);
    if (failed(env, h, inst, rc != 0, "xlateDescriptor failed")) {
      env->DeleteLocalRef(inst);
      return nullptr;
    }
  }
  jclass cls = env->GetObjectClass(o->ref);
  jobject value = nullptr;
  const int code = call_through(env, h, inst, cls, o->ref, method.c_str(), args, &value);
  report_pending(env, method.c_str(), o->ref);
  // Null means failure, while a method that returned nothing gives an empty text. set_property
  // relies on this difference.
  const char *r = code ? nullptr : result_of(env, value, o->head.mode);
  if (value) env->DeleteLocalRef(value);
  env->DeleteLocalRef(cls);
  env->DeleteLocalRef(inst);
  return r;
}

const char *call(int mode, const char *text, const char *entry) {
  record(0, 0, nullptr);
  current_mode = mode;
  InVorl in;
  JNIEnv *env = environment();
  if (!env) return record(-1, JV_NOJAVA, nullptr), nullptr;
  char close = 0;
  const char *p = open_text(text, entry, &close);
  if (mode == 0 && std::strncmp(skip(text), "sm_java_call", 12) != 0) p = open_text(text, "sm_java_call", &close);
  vorl_value v{};
  v.kind = VV_INT;
  const char *at = nullptr;
  const char *start = p;
  const int rc = calc_eval(&v, 0, 0, &p, 0, &at);
  const int id = rc <= 1 && (v.kind == VV_INT || v.kind == VV_BOOL) ? v.payload.i : 0;
  calc_value_free(&v);
  // Id 0 is refused as a missing argument before any lookup.
  if (rc > 1 || !id) return record(-109, SM_MISSARGS, start), nullptr;
  int code = 0;
  JavaObject *o = object_of(id, &code);
  if (!o) return nullptr;
  // The object's own mode replaces that of the entry point, so an object made in mode 1 uses its
  // own helper whichever call function was used.
  current_mode = o->head.mode;
  p = skip(p);
  if (*p != ',') return record(-109, SM_MISSCOMMA, p), nullptr;
  ++p;
  std::string method_text, method, rest;
  if (read_text_value(p, method_text)) return nullptr;
  if (!read_name(method_text, method, rest)) return record(-109, kSmNoname, method_text.c_str()), nullptr;
  std::vector<Arg> args;
  p = skip(p);
  if (*p == ',') {
    ++p;
    if (read_args(p, close, args)) return free_args(args), nullptr;
  }
  if (check_end(p, close)) return free_args(args), nullptr;
  const char *r = call_method(env, o, method, args, rest);
  // The result lies in the static buffer and does not depend on the arguments, so they can be
  // freed first.
  free_args(args);
  return r;
}

const char *get_property(int id, const char *name) {
  record(0, 0, nullptr);
  JNIEnv *env = environment();
  if (!env) return record(-1, JV_NOJAVA, nullptr), nullptr;
  int code = 0;
  JavaObject *o = object_of(id, &code);
  if (!o || !name) return nullptr;
  current_mode = o->head.mode;
  if (current_mode != 0) {
    std::string base;
    std::vector<Arg> index;
    if (split_index(name, base, index)) return nullptr;
    // In modes 1 and 2 a property is a method call: "Name" calls getName, with index values as
    // arguments. The letter case is left alone, so "name" would call getname.
    const char *r = call_method(env, o, "get" + base, index);
    free_args(index);
    return r;
  }
  Helper *h = nullptr;
  jobject inst = new_helper(env, &h);
  if (!inst) return nullptr;
  jstring jn = jvm_string_from_c(env, name);
  auto js = static_cast<jstring>(h->get ? env->CallObjectMethod(inst, h->get, o->ref, jn) : nullptr);
  env->DeleteLocalRef(jn);
  const char *r = nullptr;
  if (!failed(env, h, inst, false, "getProperty failed")) {
    result_text() = text_of(env, js);
    // A property without a value answers null here and is not an error, unlike a method's null
    // result, which gives an empty text.
    r = js ? result_text().c_str() : nullptr;
  }
  const std::string op = std::string("getProperty(") + name + ")";
  report_pending(env, op.c_str(), nullptr);
  if (js) env->DeleteLocalRef(js);
  env->DeleteLocalRef(inst);
  return r;
}

int set_property(int id, const char *name, const char *value) {
  record(0, 0, nullptr);
  JNIEnv *env = environment();
  if (!env) return record(-1, JV_NOJAVA, nullptr);
  int code = 0;
  JavaObject *o = object_of(id, &code);
  if (!o) return code;
  if (!name) return record(-109, kSmNoname, nullptr);
  current_mode = o->head.mode;
  if (current_mode != 0) {
    std::string base;
    // The first place is kept for the new value because split_index appends: "Cell[2, 3]" calls
    // setCell with the value, 2 and 3.
    std::vector<Arg> args(1);
    if (split_index(name, base, args)) return free_args(args), err().code;
    args[0].value.kind = VV_STRING;
    args[0].value.payload.s = const_cast<char *>(value ? value : "");
    const char *r = call_method(env, o, "set" + base, args);
    // The payload is the caller's string, only borrowed for the call. It is blanked so that
    // free_args does not try to release it.
    args[0].value = vorl_value{};
    free_args(args);
    return r ? 0 : err().code;
  }
  Helper *h = nullptr;
  jobject inst = new_helper(env, &h);
  if (!inst) return err().code;
  jstring jn = jvm_string_from_c(env, name);
  jstring jv = jvm_string_from_c(env, value ? value : "");
  // A helper without setProperty yields -1, which failed treats like a refused call.
  const jint rc = h->set ? env->CallIntMethod(inst, h->set, o->ref, jn, jv) : -1;
  env->DeleteLocalRef(jn);
  env->DeleteLocalRef(jv);
  code = failed(env, h, inst, rc != 0, "setProperty failed") ? err().code : 0;
  env->DeleteLocalRef(inst);
  return code;
}

int destroy(void *object) {
  auto *o = static_cast<JavaObject *>(object);
  JNIEnv *env = environment();
  if (!env) return record(-1, JV_NOJAVA, nullptr);
  if (o->head.mode != 0) {
    jclass c = env->GetObjectClass(o->ref);
    // The class need not have a remove method; the failed lookup is then cleared and the object is
    // simply released.
    jmethodID remove = env->GetMethodID(c, "remove", "()V");
    if (remove) env->CallVoidMethod(o->ref, remove);
    else env->ExceptionClear();
    env->DeleteLocalRef(c);
  }
  obj_teardown(o);
  ext_free_chain(static_cast<ext_node *>(o->head.ext));  // what the id left on the object
  // An exception from remove is reported but does not stop the release, and the answer is still 0.
  report_pending(env, "remove", nullptr);
  env->DeleteGlobalRef(o->ref);
  mem_free(o);
  return 0;
}

}  // namespace

extern "C" {

int sm_java_obj_create(const char *text) { return create(0, text, "sm_java_obj_create"); }
int sm_ejb_obj_create(const char *text) { return create(1, text, "sm_ejb_obj_create"); }
int sm_jco_obj_create(const char *text) { return create(2, text, "sm_jco_obj_create"); }
const char *sm_java_call(const char *text) { return call(0, text, "sm_java_call"); }
const char *sm_ejb_call(const char *text) { return call(1, text, "sm_ejb_call"); }
const char *sm_jco_call(const char *text) { return call(2, text, "sm_jco_call"); }

// Makes its own global reference, so the caller keeps the one it passed. A null object answers 0
// without recording an error.
int jvm_register_java_object(JNIEnv *env, jobject object, int mode) {
  return object ? register_object(env, object, mode) : 0;
}

// The last failure of a Java object operation: its code and message number.
int jvm_object_error(int *message) {
  if (message) *message = err().message;
  // The values stay until the next create, call or property access resets them.
  return err().code;
}

// The three rows differ only in their call and create functions; destroy and the property
// functions read the mode from the object itself. A mode outside 0 to 2 gets the row of mode 0.
const com_component_system *jvm_component_system(int mode) {
  static const com_component_system systems[3] = {
      {sm_java_call, sm_java_obj_create, destroy, nullptr, nullptr, nullptr, get_property, set_property, nullptr,
       nullptr},
      {sm_ejb_call, sm_ejb_obj_create, destroy, nullptr, nullptr, nullptr, get_property, set_property, nullptr,
       nullptr},
      {sm_jco_call, sm_jco_obj_create, destroy, nullptr, nullptr, nullptr, get_property, set_property, nullptr,
       nullptr}};
  return &systems[mode < 0 || mode > 2 ? 0 : mode];
}

}  // extern "C"
