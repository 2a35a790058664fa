// A Java host for tests: its hook records every table it is asked to bind
// and answers a set value.
#pragma once
#include <cstdarg>
#include <string>
#include <vector>

#include "dbms/java_natives.h"

namespace fw::test {

struct JavaBinding {
  int code = 0;
  std::string class_name;
  std::vector<jvm_native_method> table;
};

struct JavaHostRecorder {
  static std::vector<JavaBinding> &calls() {
    static std::vector<JavaBinding> c;
    return c;
  }
  static int &answer() {
    static int a = 0;
    return a;
  }
  static int hook(int code, ...) {
    JavaBinding b;
    b.code = code;
    if (code == JVM_HOOK_REGISTER) {
      va_list ap;
      va_start(ap, code);
      const char *cls = va_arg(ap, const char *);
      const jvm_native_method *table = va_arg(ap, const jvm_native_method *);
      const int count = va_arg(ap, int);
      va_end(ap);
      b.class_name = cls ? cls : "";
      if (table) b.table.assign(table, table + count);
    }
    calls().push_back(b);
    return answer();
  }
  static void clear(int with_answer = 0) {
    calls().clear();
    answer() = with_answer;
  }
};

// The shape every signature must have: "(" argument types ")" result type,
// with int, String and (for results) void only.
inline bool java_signature_ok(const std::string &sig) {
  const std::string str = "Ljava/lang/String;";
  if (sig.empty() || sig[0] != '(') return false;
  size_t i = 1;
  while (i < sig.size() && sig[i] != ')') {
    if (sig[i] == 'I') ++i;
    else if (sig.compare(i, str.size(), str) == 0) i += str.size();
    else return false;
  }
  if (i >= sig.size()) return false;
  const std::string result = sig.substr(i + 1);
  return result == "I" || result == "V" || result == str;
}

}  // namespace fw::test
