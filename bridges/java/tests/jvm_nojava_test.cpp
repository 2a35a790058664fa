// The bridge where no Java machine can be had (the Windows build has none):
// start-up fails quietly or with the library's message, and every script
// operation on Java objects fails with JV_NOJAVA.
#include <string>

#include "bridges/java/jvm.h"
#include "bridges/java/tests/message_shown.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

extern "C" {
// C linkage does not encode parameter types, so the linker will not notice if these declarations
// drift from the definitions.
int sm_java_obj_create(const char *text);
int sm_ejb_obj_create(const char *text);
const char *sm_java_call(const char *text);
int jvm_object_error(int *message);
}

namespace {

// Resets the bridge before each test and stops it afterwards, so a failed start in one test does
// not colour the next.
class NoJavaTest : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::java::reset();
    // The message file must be loaded, as the tests look for messages by number and text.
    ASSERT_GE(sm_n_msg_read("SM", 8, 0, FW_SHARE_DIR "/msgs.bin"), 0);
  }
  void TearDown() override {
    jvm_stop();
    ExecTest::TearDown();
  }
  static bool shown(int number, const std::string &arg = "") { return fwjava::message_shown(number, arg); }
};

TEST_F(NoJavaTest, StartWithoutALibraryFailsQuietly) {
  fw::test::EnvGuard lib("SMJAVALIBRARY", nullptr);
  fw::test::EnvGuard ld("LD_LIBRARY_PATH", nullptr);
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_EQ(jvm_running(), 0);
  // The host's request to attach fails in the same way as the start and, as the next check shows,
  // adds no message either.
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_ATTACH), -1);
  EXPECT_TRUE(fwtest::messages().empty()) << fwtest::messages().front();
}

TEST_F(NoJavaTest, AMissingLibraryIsNamed) {
  fw::test::TempDir dir("fwnojava");
  const std::string missing = dir / "nojvm.lib";
  fw::test::EnvGuard lib("SMJAVALIBRARY", missing.c_str());
  EXPECT_EQ(jvm_start(), -1);
  EXPECT_EQ(jvm_running(), 0);
  EXPECT_TRUE(shown(JV_LOAD_DLL, "nojvm.lib"));
}

TEST_F(NoJavaTest, ObjectOperationsFailWithNoJava) {
  int message = 0;
  // No start is tried here: creating returns -1, a call returns null, and jvm_object_error gives
  // the last failure with its message number.
  EXPECT_EQ(sm_java_obj_create("(\"java.lang.Object\")"), -1);
  EXPECT_EQ(jvm_object_error(&message), -1);
  EXPECT_EQ(message, JV_NOJAVA);
  EXPECT_EQ(sm_ejb_obj_create("(\"fw.Bean\")"), -1);
  EXPECT_EQ(sm_java_call("(1, \"toString\")"), nullptr);
  EXPECT_TRUE(shown(JV_NOJAVA));
}

}  // namespace
