// Fixture of the Java bridge's tests: the catalog loaded, an initialisation
// file of the test's own, the machine's library named by SMJAVALIBRARY and
// the support classes found through DAROZA (zuv5.jar) and CLASSPATH (the
// test classes). Each test runs in a process of its own, as a process holds
// one machine in its life.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "bridges/com/com_state.h"
#include "bridges/java/jvm.h"
#include "bridges/java/tests/message_shown.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/tests/support/test_support.h"
#include "fw_java_paths.h"
#include "fw_test_paths.h"

namespace fwjava {

class JavaTest : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::java::reset();
    fw::com::reset();
    ASSERT_GE(sm_n_msg_read("SM", 8, 0, FW_SHARE_DIR "/msgs.bin"), 0);
    ini_ = tmp_ / "engine.ini";
    cfg_set_ini_name(ini_.c_str());
    fw::test::set_env("DAROZA", FW_SHARE_DIR);
    fw::test::set_env("CLASSPATH", FW_JAVA_TEST_JAR);
    fw::test::set_env("SMJAVALIBRARY", FW_JAVA_LIBJVM);
    fw::test::set_env("SMJAVAFACTORY", nullptr);
    fw::test::set_env("SMJVMOPT", nullptr);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string &m : fwtest::messages()) std::cerr << "message: " << m << "\n";
    jvm_stop();
    cfg_set_ini_name(nullptr);
    ExecTest::TearDown();
  }
  void write_ini(const std::string &text) { std::ofstream(ini_) << "[Environment]\n" << text; }
  static bool shown(int number, const std::string &arg = "") { return message_shown(number, arg); }
  JNIEnv *env() { return jvm_current_env(); }
  // A Java string's text, as UTF-8.
  std::string text_of(jobject s) {
    if (!s) return "<null>";
    const char *c = env()->GetStringUTFChars(static_cast<jstring>(s), nullptr);
    std::string r = c;
    env()->ReleaseStringUTFChars(static_cast<jstring>(s), c);
    return r;
  }
  // A static String method of a class (a system property, a test class's
  // record of calls).
  std::string call_static_text(const char *cls, const char *method, const char *arg) {
    jclass c = env()->FindClass(cls);
    if (!c) return "<no class>";
    jmethodID m = env()->GetStaticMethodID(c, method, "(Ljava/lang/String;)Ljava/lang/String;");
    jstring a = env()->NewStringUTF(arg);
    jobject r = env()->CallStaticObjectMethod(c, m, a);
    std::string t = text_of(r);
    env()->DeleteLocalRef(c);
    env()->DeleteLocalRef(a);
    if (r) env()->DeleteLocalRef(r);
    return t;
  }
  fw::test::TempDir tmp_{"fwjava"};
  std::string ini_;
};

}  // namespace fwjava
