// The transaction manager's Java natives: the table the host is asked to
// bind and the screen-manager hook's registration op.
#include <set>

#include "dbms/tests/java_host_recorder.h"
#include "tm/command.h"
#include "tm/java_natives.h"
#include "tm/screen_hook.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

using fw::test::JavaHostRecorder;

// Every test starts from reset engine state and an empty call log. host_ pairs the recorder's hook
// with the address of monitor_, so a kept record points into the fixture itself; the reset in
// TearDown runs while that member still exists.
class TmJavaNatives : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::tm::reset();
    JavaHostRecorder::clear();
  }
  void TearDown() override { fw::tm::reset(); }
  int monitor_ = 0;
  jvm_host_record host_{&JavaHostRecorder::hook, &monitor_};
};

TEST_F(TmJavaNatives, HostBindsEveryNativeOnceToItsClassAndTheRecordIsKept) {
  ASSERT_EQ(jvm_register_tm_natives(&host_), 0);
  ASSERT_EQ(JavaHostRecorder::calls().size(), 1u);
  const fw::test::JavaBinding &b = JavaHostRecorder::calls()[0];
  EXPECT_EQ(b.code, JVM_HOOK_REGISTER);
  EXPECT_EQ(b.class_name, "com.stelmaran.jni.TMFunctions");
  ASSERT_EQ(b.table.size(), 49u);
  std::set<std::string> names;
  int voids = 0, strings = 0;
  for (const jvm_native_method &m : b.table) {
    ASSERT_NE(m.name, nullptr);
    // insert() reports false in second for a name already in the set, so a native listed twice
    // fails here with its name.
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    EXPECT_NE(m.fn, nullptr) << m.name;
    ASSERT_TRUE(fw::test::java_signature_ok(m.signature)) << m.name << " " << m.signature;
    const std::string sig = m.signature;
    // The return type follows the closing parenthesis. A void signature ends in V, while an object
    // type ends in a semicolon, so the last character is enough here; the text count compares the
    // whole return part.
    voids += sig.back() == 'V';
    strings += sig.substr(sig.find(')') + 1) == "Ljava/lang/String;";
  }
  // The message reporters, the event-stack clear and dm_val_relative give
  // Java nothing back; the property, event-name and alias inquiries a text.
  EXPECT_EQ(voids, 6);
  EXPECT_EQ(strings, 3);
  EXPECT_EQ(tm_java_host().hook, host_.hook);
  EXPECT_EQ(tm_java_host().monitor, &monitor_);
}

TEST_F(TmJavaNatives, TableEntriesAreTheEngineFunctions) {
  int count = 0;
  const jvm_native_method *t = tm_java_natives(&count);
  // Gives null for a name the table lacks, so each lookup is asserted before its entry is
  // dereferenced.
  auto find = [&](const std::string &name) -> const jvm_native_method * {
    for (int i = 0; i < count; ++i)
      if (name == t[i].name) return &t[i];
    return nullptr;
  };
  const jvm_native_method *sync = find("sm_tm_synchronization");
  ASSERT_NE(sync, nullptr);
  EXPECT_STREQ(sync->signature, "(I)I");
  // The table holds the function type-erased. The cast must match the declared (I)I, one int in
  // and one int out, because calling through another type is undefined. Writing 0 and then 1
  // through the entry, and reading each back by the direct call, shows that both reach the same
  // setting.
  reinterpret_cast<int (*)(int)>(sync->fn)(0);
  EXPECT_EQ(sm_tm_synchronization(-1), 0);  // a negative value only asks
  reinterpret_cast<int (*)(int)>(sync->fn)(1);
  EXPECT_EQ(sm_tm_synchronization(-1), 1);
  const jvm_native_method *using_ = find("dm_gen_change_execute_using");
  ASSERT_NE(using_, nullptr);
  EXPECT_STREQ(using_->signature,
               "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;III)I");
  const jvm_native_method *error = find("sm_tm_error");
  ASSERT_NE(error, nullptr);
  EXPECT_STREQ(error->signature, "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
}

TEST_F(TmJavaNatives, NoHostOrNoHookIsRefusedWithoutCallingAnything) {
  EXPECT_LT(jvm_register_tm_natives(nullptr), 0);
  jvm_host_record hookless{nullptr, &monitor_};
  EXPECT_LT(jvm_register_tm_natives(&hookless), 0);
  EXPECT_TRUE(JavaHostRecorder::calls().empty());
  // Refused registrations must leave no host record behind, so this also depends on none surviving
  // from an earlier test.
  EXPECT_EQ(tm_java_host().hook, nullptr);
  EXPECT_LT(tm_sm_hook(TM_HOOK_JAVA, 0, 0, 0, nullptr), 0);
}

TEST_F(TmJavaNatives, ScreenHookOpAnswersTheHostsResult) {
  // The 7 shows that the host's result is passed through as it is, not reduced to success or
  // failure.
  for (int answer : {0, -1, 7}) {
    // Clearing sets the next answer and also empties the log, so the count below is 1 in each
    // round instead of growing.
    JavaHostRecorder::clear(answer);
    EXPECT_EQ(tm_sm_hook(TM_HOOK_JAVA, 0, 0, 0, &host_), answer);
    ASSERT_EQ(JavaHostRecorder::calls().size(), 1u);
    EXPECT_EQ(JavaHostRecorder::calls()[0].class_name, "com.stelmaran.jni.TMFunctions");
  }
}

}  // namespace
}  // namespace fw::tm::test
