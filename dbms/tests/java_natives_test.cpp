// The database manager's Java natives: the table the host is asked to bind
// and the database hook's registration type.
#include <set>

#include "dbms/java_natives.h"
#include "dbms/tests/dbms_fixture.h"
#include "dbms/tests/java_host_recorder.h"
#include "foundation/registers.h"

namespace fw::dbms::test {
namespace {

using fw::test::JavaHostRecorder;

// Gives each test a host record with the recorder's hook. The recorder keeps its calls and answer
// in statics that outlast a test, so SetUp clears them. The monitor is an int whose address alone
// matters: a test can recognise it in the record that is kept.
class DmJavaNatives : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    JavaHostRecorder::clear();
  }
  int monitor_ = 0;
  jvm_host_record host_{&JavaHostRecorder::hook, &monitor_};
};

TEST_F(DmJavaNatives, HostBindsEveryNativeOnceToItsClassAndTheRecordIsKept) {
  ASSERT_EQ(jvm_register_dm_natives(&host_), 0);
  ASSERT_EQ(JavaHostRecorder::calls().size(), 1u);
  const fw::test::JavaBinding &b = JavaHostRecorder::calls()[0];
  EXPECT_EQ(b.code, JVM_HOOK_REGISTER);
  EXPECT_EQ(b.class_name, "com.stelmaran.jni.DMFunctions");
  // The count is exact, so adding or removing a native means changing it here as well.
  ASSERT_EQ(b.table.size(), 18u);
  std::set<std::string> names;
  for (const jvm_native_method &m : b.table) {
    ASSERT_NE(m.name, nullptr);
    // insert reports false for a name already in the set, which is how a native listed twice is
    // caught.
    EXPECT_TRUE(names.insert(m.name).second) << m.name;
    EXPECT_NE(m.fn, nullptr) << m.name;
    EXPECT_TRUE(fw::test::java_signature_ok(m.signature)) << m.name << " " << m.signature;
    EXPECT_EQ(std::string(m.name).rfind("dm_", 0), 0u) << m.name;
  }
  // The manager keeps the host's hook and monitor after registering, not just for the length of
  // the call.
  EXPECT_EQ(dm_java_host().hook, host_.hook);
  EXPECT_EQ(dm_java_host().monitor, &monitor_);
}

TEST_F(DmJavaNatives, TableEntriesAreTheEngineFunctions) {
  int count = 0;
  const jvm_native_method *t = dm_java_natives(&count);
  auto find = [&](const std::string &name) -> const jvm_native_method * {
    for (int i = 0; i < count; ++i)
      if (name == t[i].name) return &t[i];
    return nullptr;
  };
  const jvm_native_method *pool = find("dm_set_conn_pool_size");
  ASSERT_NE(pool, nullptr);
  EXPECT_STREQ(pool->signature, "(I)I");
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(pool->fn)(3), 3);
  const jvm_native_method *fetches = find("dm_set_max_fetches");
  ASSERT_NE(fetches, nullptr);
  // The table's function must answer just what a direct call with the same value answers.
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(fetches->fn)(42), dm_set_max_fetches(42));
  const jvm_native_method *engine = find("dm_cursor_engine");
  ASSERT_NE(engine, nullptr);
  EXPECT_STREQ(engine->signature, "(Ljava/lang/String;)Ljava/lang/String;");
  const jvm_native_method *option = find("dm_set_connection_option");
  ASSERT_NE(option, nullptr);
  EXPECT_STREQ(option->signature, "(Ljava/lang/String;Ljava/lang/String;I)I");
}

TEST_F(DmJavaNatives, NoHostOrNoHookIsRefusedWithoutCallingAnything) {
  EXPECT_LT(jvm_register_dm_natives(nullptr), 0);
  jvm_host_record hookless{nullptr, &monitor_};
  EXPECT_LT(jvm_register_dm_natives(&hookless), 0);
  EXPECT_TRUE(JavaHostRecorder::calls().empty());
  // A refused registration must leave no host behind, neither the null one nor the record without
  // a hook.
  EXPECT_EQ(dm_java_host().hook, nullptr);
  EXPECT_LT(dbm_dbi_hook(RT_DB_OP_JAVA_NATIVES, 0, nullptr), 0);
}

TEST_F(DmJavaNatives, DatabaseHookTypeAnswersTheHostsResult) {
  // Whatever the hook answers comes back unchanged, a failure or an odd 7 as well as 0. The
  // recorder is cleared in each round, so exactly one call is expected every time.
  for (int answer : {0, -1, 7}) {
    JavaHostRecorder::clear(answer);
    EXPECT_EQ(dbm_dbi_hook(RT_DB_OP_JAVA_NATIVES, 0, &host_), answer);
    ASSERT_EQ(JavaHostRecorder::calls().size(), 1u);
    EXPECT_EQ(JavaHostRecorder::calls()[0].class_name, "com.stelmaran.jni.DMFunctions");
  }
}

}  // namespace
}  // namespace fw::dbms::test
