// The engine's functions called from Java: CFunctions from two Java threads
// at once with their calls in a trace file, the transaction and database
// managers' natives, and starts without CFunctions or without the
// transaction manager's hook.
#include <fstream>
#include <sstream>
#include <vector>

#include "bridges/java/jvm_state.h"
#include "bridges/java/tests/java_fixture.h"
#include "dbms/dbms.h"
#include "dbms/sqlengine/trn_internal.h"
#include "dbms/trn_driver.h"
#include "executive/event_hooks.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/trace.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "tm/command.h"
#include "tm/screen_hook.h"

namespace fwjava {
namespace {

constexpr const char *kUser = "fwtest/NativeUser";

class JavaCFunctionsTest : public JavaTest {
 protected:
  void SetUp() override {
    JavaTest::SetUp();
    s_ = fwtest::new_screen("main");
    s_->name_index_count = -1;  // fields found by name without an index
    exe_set_current_screen(s_);
    amount_ = fwtest::add_field(s_, 1, 1, 20, 3, "amount");
    other_ = fwtest::add_field(s_, 2, 1, 20, 1, "other");
  }
  void TearDown() override {
    exe_set_current_screen(nullptr);
    jvm_stop();  // no Java peer left on the screen's fields
    if (s_) fwtest::free_screen(s_);
    s_ = nullptr;
    JavaTest::TearDown();
    fw::trace::reset();
    exe_event_hook = nullptr;
  }
  // A static method of the test class with String arguments and result.
  std::string call(const char *method, std::vector<jvalue> args, const char *sig) {
    jclass c = env()->FindClass(kUser);
    if (!c) return "<no class>";
    jmethodID m = env()->GetStaticMethodID(c, method, sig);
    if (!m) return "<no method>";
    jobject r = env()->CallStaticObjectMethodA(c, m, args.data());
    env()->DeleteLocalRef(c);
    if (env()->ExceptionCheck()) {
      env()->ExceptionDescribe();
      env()->ExceptionClear();
      return "<exception>";
    }
    std::string t = text_of(r);
    if (r) env()->DeleteLocalRef(r);
    return t;
  }
  jvalue str(const char *s) {
    jvalue v;
    v.l = env()->NewStringUTF(s);
    return v;
  }
  static jvalue num(int i) {
    jvalue v;
    v.i = i;
    return v;
  }
  std::string trace_to_file() {
    fw::trace::reset();
    const std::string file = tmp_ / "java.trc";
    EXPECT_EQ(sm_trace(("java tracefile=" + file).c_str()), 0);
    return file;
  }
  static std::vector<std::string> lines_of(const std::string &file) {
    EXPECT_EQ(sm_trace("tracefile="), 0);
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  scr_record *s_ = nullptr;
  fld_record *amount_ = nullptr, *other_ = nullptr;
};

TEST_F(JavaCFunctionsTest, TwoJavaThreadsCallNativesOneAtATimeAndEachCallIsTraced) {
  // The machine checks every JNI call: an environment used on another
  // thread than its own is fatal.
  fw::test::set_env("SMJVMOPT", "-Xcheck:jni");
  ASSERT_EQ(jvm_start(), 0);
  const std::string file = trace_to_file();
  constexpr int kRounds = 200;
  const int w1 = obj_id_of(0, amount_), w2 = obj_id_of(0, other_);
  jvalue app;
  app.l = jvm_app_peer();
  EXPECT_EQ(call("twoThreads", {app, str("amount"), num(w1), num(w2), num(kRounds)},
                 "(Lcom/stelmaran/jni/ApplicationInterface;Ljava/lang/String;III)Ljava/lang/String;"),
            "ok;ok");
  const std::vector<std::string> lines = lines_of(file);
  // Each thread's last value stayed in its own occurrence.
  EXPECT_EQ(sm_i_intval("amount", 1), 1000 + kRounds - 1);
  EXPECT_EQ(sm_i_intval("amount", 2), 2000 + kRounds - 1);
  // The peers the threads made are the objects' own.
  for (int w : {w1, w2}) {
    jobject p = jvm_peer_of(w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jvm_peer_id(env(), p), w);
  }
  // Every call of both threads is in the file, each directly followed by its
  // result: a call and its result never interleave with another thread's.
  int calls[3] = {0, 0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    for (int occ : {1, 2})
      if (lines[i].find("sm_i_putfield(\"amount\", " + std::to_string(occ) + ", \"") != std::string::npos) {
        ++calls[occ];
        ASSERT_LT(i + 1, lines.size());
        EXPECT_NE(lines[i + 1].find("= 0"), std::string::npos) << lines[i + 1];
      }
    if (lines[i].find("sm_i_intval(\"amount\", ") != std::string::npos) {
      ASSERT_LT(i + 1, lines.size());
      EXPECT_NE(lines[i + 1].find("= "), std::string::npos) << lines[i + 1];
    }
  }
  EXPECT_EQ(calls[1], kRounds);
  EXPECT_EQ(calls[2], kRounds);
}

TEST_F(JavaCFunctionsTest, NativesOfEachKindPassTheirValues) {
  ASSERT_EQ(jvm_start(), 0);
  const std::string file = trace_to_file();
  // A double argument, a double result, a string result, a null result, no arguments.
  EXPECT_EQ(call("kinds", {str("amount")}, "(Ljava/lang/String;)Ljava/lang/String;"),
            "0;2.5;2.5;null;" + std::to_string(sm_prop_id_app()));
  const std::vector<std::string> lines = lines_of(file);
  auto has = [&](const std::string &text) {
    for (const std::string &l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("sm_n_dtofield(\"amount\", 2.5, null)")) << lines.size();
  EXPECT_TRUE(has("= 2.5"));
  EXPECT_TRUE(has("sm_n_fptr(\"no_such_field\")"));
  EXPECT_TRUE(has("sm_prop_id_app()"));
}

// The database manager with the built-in engine, and the transaction
// manager's hooks, as the engine's start-up installs them.
class JavaManagersTest : public JavaCFunctionsTest {
 protected:
  void SetUp() override {
    JavaCFunctionsTest::SetUp();
    trn_engine_reset();
    fw::dbms::trn::driver_reset();
    ASSERT_EQ(dm_dbi_init(), 0);
    ASSERT_EQ(dm_init("trn", reinterpret_cast<void *>(&trn_support), 0, nullptr), 0);
  }
  void TearDown() override {
    dm_dbms_noexp("CLOSE_ALL_CONNECTIONS");
    tm_install_hooks(0);
    JavaCFunctionsTest::TearDown();
    trn_engine_reset();
    fw::dbms::trn::driver_reset();
  }
};

TEST_F(JavaManagersTest, JavaRunsDatabaseStatementsAndTransactionCommands) {
  ASSERT_EQ(tm_install_hooks(1), 0);
  ASSERT_EQ(jvm_start(), 0);
  const std::string file = trace_to_file();
  EXPECT_EQ(call("dbms", {str("WITH ENGINE trn DECLARE CONNECTION j1 WITH DATABASE='@SYSTEM'"), str("j1")},
                 "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
            "0;1");
  EXPECT_EQ(dm_is_connection("j1"), 1);
  // A command the transaction manager does not know: its failure and its
  // message, as the C call gives them.
  fwtest::messages().clear();
  const std::string java_answer = call("tmCommand", {str("NOSUCHVERB")}, "(Ljava/lang/String;)Ljava/lang/String;");
  const std::vector<std::string> java_messages = fwtest::messages();
  fwtest::messages().clear();
  EXPECT_EQ(java_answer, std::to_string(sm_tm_command("NOSUCHVERB")));
  EXPECT_LT(std::stoi(java_answer), 0);
  EXPECT_EQ(java_messages, fwtest::messages());
  EXPECT_FALSE(java_messages.empty());
  const std::vector<std::string> lines = lines_of(file);
  bool statement = false, command = false;
  for (const std::string &l : lines) {
    statement |= l.find("dm_dbms(\"WITH ENGINE trn DECLARE CONNECTION j1") != std::string::npos;
    command |= l.find("sm_tm_command(\"NOSUCHVERB\")") != std::string::npos;
  }
  EXPECT_TRUE(statement);
  EXPECT_TRUE(command);
}

TEST_F(JavaManagersTest, WithoutTheTransactionManagersHookItsNativesStayUnbound) {
  ASSERT_EQ(tm_install_hooks(0), 0);
  ASSERT_EQ(tm_object_hook, nullptr);
  ASSERT_EQ(jvm_start(), 0);
  // The database manager's natives are bound, the transaction manager's not.
  EXPECT_EQ(call("dbms", {str("WITH ENGINE trn DECLARE CONNECTION j2 WITH DATABASE='@SYSTEM'"), str("j2")},
                 "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;"),
            "0;1");
  jclass c = env()->FindClass(kUser);
  jmethodID m = env()->GetStaticMethodID(c, "tmCommand", "(Ljava/lang/String;)Ljava/lang/String;");
  jstring a = env()->NewStringUTF("SELECT");
  env()->CallStaticObjectMethod(c, m, a);
  jthrowable thrown = env()->ExceptionOccurred();
  ASSERT_NE(thrown, nullptr);
  env()->ExceptionClear();
  jclass unbound = env()->FindClass("java/lang/UnsatisfiedLinkError");
  EXPECT_TRUE(env()->IsInstanceOf(thrown, unbound));
  for (jobject o : {static_cast<jobject>(c), static_cast<jobject>(a), static_cast<jobject>(thrown),
                    static_cast<jobject>(unbound)})
    env()->DeleteLocalRef(o);
}

TEST_F(JavaTest, AJarWithoutCFunctionsStopsTheBridge) {
  fw::test::set_env("DAROZA", FW_JAVA_NO_CFUNCTIONS_BASE);
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_TRUE(shown(JV_NO_CLASS, "com.stelmaran.jni.CFunctions"));
  EXPECT_EQ(jvm_running(), 0);
  EXPECT_EQ(bridge_event_hook, nullptr);
  EXPECT_FALSE(fw::java::st().natives_registered);
}

}  // namespace
}  // namespace fwjava
