// Engines and models loaded from libraries the ini file names.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "dbms/engine_libraries.h"
#include "dbms/tests/dbms_fixture.h"
#include "foundation/hooks/host.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "screen/properties/code_set_text.h"

namespace fw::dbms::test {
namespace {

// Gives each test its own ini file and fixed texts for the four library errors, so shown errors
// can be compared word for word. SetUp only picks the file name; write_ini creates the file and
// points the configuration at it, so it must run before dbm_load_engines. The tests then check
// which engines got registered, which one is current and which messages appeared. TearDown puts
// the old ini name back before the file is deleted and the base fixture ends.
class EngineLibraries : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    unsigned char bytes[6] = {};
    // Six random bytes become twelve hex digits, so test runs sharing the temporary directory do
    // not overwrite each other's file. The tag buffer of 16 holds them with the closing null.
    rt_random_bytes(bytes, sizeof bytes);
    char tag[16];
    std::snprintf(tag, sizeof tag, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    ini_ = std::string(fw::os::temp_dir()) + "/dmlib" + tag + ".ini";
    old_ini_ = cfg_ini_name();
    sm_msg_set(SM_DLL_LOAD_ERR, "Cannot load the library %s");
    sm_msg_set(SM_DLL_UNRESOLVED, "Entry %s missing in the library %s");
    sm_msg_set(SM_DLL_VERSION_ERR, "The library %s does not support this interface version");
    sm_msg_set(SM_DLL_OPTION_ERR, "Bad value in the section %s for %s");
  }
  void TearDown() override {
    // The setting keeps the pointer: the name must outlive this test.
    static std::string restored;
    restored = old_ini_;
    cfg_set_ini_name(restored.c_str());
    std::remove(ini_.c_str());
    for (int n : {SM_DLL_LOAD_ERR, SM_DLL_UNRESOLVED, SM_DLL_VERSION_ERR, SM_DLL_OPTION_ERR}) sm_msg_set(n, nullptr);
    DbmsTest::TearDown();
  }
  // The configuration gets a pointer into ini_, which stays good until TearDown because ini_ is a
  // member and is not changed after SetUp. A failed ASSERT_NE returns from this helper only: the
  // calling test goes on, still with the old ini name.
  void write_ini(const std::string &text) {
    FILE *f = std::fopen(ini_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    cfg_set_ini_name(ini_.c_str());
  }
  // Without a slash or backslash find_last_of gives npos, npos + 1 wraps to 0 and the whole path
  // comes back.
  static std::string file_part(const std::string &path) { return path.substr(path.find_last_of("/\\") + 1); }
  std::string ini_, old_ini_;
};

// One ini file holds a good engine listed twice and three that fail in different ways: an
// interface refusal, a bad option value and a library that does not exist.
TEST_F(EngineLibraries, TheIniInstallsEnginesAndModels) {
  write_ini(std::string("[databases]\ninstalled=tlib tlib refuser\tbad missing\ndefault=tlib\n") +
            "[dbms tlib]\ncase=UpPeR\ndriver=" + FW_TEST_ENGINE_LIB + "\nargs=one two\nmodel=" + FW_TEST_MODEL_LIB +
            "\n[dbms refuser]\ndriver=" + FW_TEST_REFUSING_LIB + "\n[dbms bad]\ncase=sideways\ndriver=" +
            FW_TEST_ENGINE_LIB + "\n[dbms missing]\ndriver=" + std::string(fw::os::temp_dir()) +
            "/no-such-engine-library\n");
  dbm_engine *e = dbm_load_engines();
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->name, "tlib");
  EXPECT_EQ(state().current, e);
  // The value is matched without regard to letter case: UpPeR gives mode 3.
  EXPECT_EQ(e->case_mode, 3);
  EXPECT_EQ(e->bin_size, 16);
  ASSERT_EQ(e->arg_count, 2);
  EXPECT_NE(*e->lib_handle, nullptr);
  EXPECT_NE(*e->model_lib_handle, nullptr);

  // The model is installed under its function name and reached by it.
  reg_func model = reg_find_int_proc("dm_tst1");
  ASSERT_NE(model, nullptr);
  // The registry hands out a plain reg_func, so it must be cast back to the real signature before
  // the call. 1005 for 5 shows that the argument and the result both pass through.
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(model)(5), 1005);
  const dbm_model_vector *mv = dbm_model_vector_of();
  ASSERT_NE(mv, nullptr);
  EXPECT_EQ(mv->version1, 7);
  EXPECT_EQ(mv->version2, 84);

  // tlib twice loads once, silently; each failing engine shows one message.
  EXPECT_EQ(dbm_find_engine("refuser"), nullptr);
  EXPECT_EQ(dbm_find_engine("bad"), nullptr);
  EXPECT_EQ(dbm_find_engine("missing"), nullptr);
  // Messages come in the order of the installed list: refuser, bad, missing. A failing engine does
  // not stop the ones after it from being tried.
  ASSERT_EQ(shown().errors.size(), 3u);
  // The version message carries only the file name, while the load and entry messages carry the
  // path as the ini file gives it.
  EXPECT_EQ(shown().errors[0],
            "The library " + file_part(FW_TEST_REFUSING_LIB) + " does not support this interface version");
  EXPECT_EQ(shown().errors[1], "Bad value in the section dbms bad for case");
  // rfind with position 0 is a prefix test. The text after "LoadLibrary = " comes from the system
  // and differs between platforms, so it is only printed on failure.
  EXPECT_EQ(shown().errors[2].rfind("Cannot load the library " + std::string(fw::os::temp_dir()) +
                                        "/no-such-engine-library%NLoadLibrary = ",
                                    0),
            0u)
      << shown().errors[2];
}

TEST_F(EngineLibraries, AnUnknownDefaultLeavesTheCurrentEngine) {
  write_ini(std::string("[databases]\ninstalled=tlib\ndefault=nosuch\n[dbms tlib]\ndriver=") + FW_TEST_ENGINE_LIB +
            "\n");
  // This text is not among the four that TearDown clears, so the test has to take it back itself.
  sm_msg_set(DM_NODATABASE, "No such engine");
  // Installed first to be the current engine. Loading tlib adds a second engine, but only a
  // default that is found may move the current one.
  TestEngine other{"other"};
  ASSERT_EQ(other.install(), 0);
  dbm_engine *before = state().current;
  ASSERT_NE(before, nullptr);
  // Null reports the unknown default only; tlib is loaded and can be found all the same.
  EXPECT_EQ(dbm_load_engines(), nullptr);
  sm_msg_set(DM_NODATABASE, nullptr);
  EXPECT_NE(dbm_find_engine("tlib"), nullptr);
  EXPECT_EQ(state().current, before);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().errors[0], "No such engine: nosuch");
}

// The model library exists, so loading it as a driver succeeds and the failure comes one step
// later, when the entry _dm_dllsup is looked up.
TEST_F(EngineLibraries, AMissingEntryNamesItAndTheLibrary) {
  write_ini(std::string("[databases]\ninstalled=mlib\n[dbms mlib]\ndriver=") + FW_TEST_MODEL_LIB + "\n");
  dbm_load_engines();
  EXPECT_EQ(dbm_find_engine("mlib"), nullptr);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().errors[0].rfind(std::string("Entry _dm_dllsup missing in the library ") + FW_TEST_MODEL_LIB +
                                        "%NGetProcAddress = ",
                                    0),
            0u)
      << shown().errors[0];
}

}  // namespace
}  // namespace fw::dbms::test

namespace fw::dbms::test {
namespace {

// The engine vector's header and the slots that hand out the manager's data.
TEST_F(EngineLibraries, TheEngineVectorHandsOutBuffersAndTheOptionTable) {
  const dbm_service_vector *v = dbm_engine_vector();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->version1, 7);
  EXPECT_EQ(v->version2, 84);
  // Slots 2 and 4 point into the same work buffer, the second 1024 elements further on. Slot 5 is
  // a plain number carried in a pointer-sized slot, so it is compared as an integer and must not
  // be dereferenced.
  EXPECT_EQ(v->slots[2], static_cast<void *>(work_buffer()));
  EXPECT_EQ(v->slots[4], static_cast<void *>(work_buffer() + 1024));
  EXPECT_EQ(reinterpret_cast<intptr_t>(v->slots[5]), 1024);
  // Slot 10 is the table sm_option reads: a change shows through it.
  ASSERT_EQ(v->slots[10], static_cast<void *>(rt_option_table()));
  // sm_option returns the former value, which is put back below so that the change does not reach
  // later tests.
  int old = sm_option(OCTAL_SUPPORT, 1);
  EXPECT_EQ(static_cast<const int *>(v->slots[10])[OCTAL_SUPPORT], 1);
  sm_option(OCTAL_SUPPORT, old);
  // Slots 29 and 30 are the code-set converters.
  EXPECT_EQ(v->slots[29], reinterpret_cast<void *>(&cs_text_to_utf8));
  EXPECT_EQ(v->slots[30], reinterpret_cast<void *>(&cs_utf8_to_text));
  // An engine may call through any slot, so none may be null; the streamed number tells which one
  // failed.
  for (int slot = 0; slot < DBM_ENGINE_SLOTS; ++slot) EXPECT_NE(v->slots[slot], nullptr) << slot;
}

// Slot 60 calls the application's host hook with op 11 and the integer;
// without a hook it answers 0.
std::vector<std::pair<int, int>> g_host_calls;
// Logs the op and the integer behind data, or -1 when data is null. It answers 5 only for arg 0,
// so a 5 from slot 60 also proves that the slot passes 0 there.
int host_hook(int op, int arg, void *data) {
  g_host_calls.emplace_back(op, data ? *static_cast<int *>(data) : -1);
  return arg == 0 ? 5 : -1;
}

TEST_F(EngineLibraries, SlotSixtyReachesTheHostHook) {
  auto slot60 = reinterpret_cast<int (*)(int)>(dbm_engine_vector()->slots[60]);
  g_host_calls.clear();
  EXPECT_EQ(slot60(3), 0);
  rt_host_fn before = rt_set_host_hook(&host_hook);
  EXPECT_EQ(slot60(4), 5);
  rt_set_host_hook(before);
  // A single entry: the call with 3 ran before the hook was set and left no trace, and the call
  // with 4 was logged as {11, 4}.
  EXPECT_EQ(g_host_calls, (std::vector<std::pair<int, int>>{{11, 4}}));
}

}  // namespace
}  // namespace fw::dbms::test
