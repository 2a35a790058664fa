// Member reservations: the plain stamps, and the full cycle with a
// version-control tool installed in function list 26 (check-out into a
// working copy, writing it, check-in, cancel, batches).
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>
#endif
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/library.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"
#include "foundation/streams/lock_file.h"
#include "foundation/tests/support/cm_tool_double.h"
#include "foundation/tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

class Env {
 public:
  Env(const char *name, const std::string &value) : name_(name) {
    if (const char *old = std::getenv(name)) old_ = old;
    fw::test::set_env(name, value.c_str());
  }
  ~Env() { fw::test::set_env(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string slurp(const char *p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small version-control system: the checked-in texts and who holds what.
struct Vcs {
  std::map<std::string, std::string> store;
  std::map<std::string, std::string> holder;
  std::string user = "alice";  // who the tool thinks is calling
  std::string library, arguments;
  std::vector<std::string> batch;  // "comment#position" of each check-in
  std::vector<int> ops;
  std::vector<std::string> work;  // the work texts check-out and check-in received
};
Vcs g_vcs;

int vcs_tool(int op, cm_request *q) {
  g_vcs.ops.push_back(op);
  const std::string m = q->member ? q->member : "";
  if (q->library) g_vcs.library = q->library;
  g_vcs.arguments = q->arguments ? q->arguments : "";
  switch (op) {
    case CM_OP_AVAILABLE:
      return q->report == 1 ? 0 : -5;
    // The preparing ops fill work texts that the op after them receives.
    case CM_OP_PREPARE_CHECKIN:
      if (q->report != 1) return -5;
      std::snprintf(q->path, CM_TEXT_SIZE, "ci-work");
      std::snprintf(q->text1, CM_TEXT_SIZE, "ci-1");
      std::snprintf(q->text2, CM_TEXT_SIZE, "ci-2");
      return 0;
    case CM_OP_PREPARE_CHECKOUT:
      if (q->report != 1) return -5;
      std::snprintf(q->path, CM_TEXT_SIZE, "co-work");
      return 0;
    case CM_OP_STATUS: {
      if (!g_vcs.store.count(m) && !g_vcs.holder.count(m)) return -2;
      auto h = g_vcs.holder.find(m);
      if (h == g_vcs.holder.end()) return 0;
      std::snprintf(q->text2, CM_ANSWER_SIZE, "rev\t%s\t20240102 030405", h->second.c_str());
      return h->second == g_vcs.user ? 1 : -1;
    }
    case CM_OP_CHECKOUT: {
      g_vcs.work.push_back(std::string("co ") + (q->text1 ? q->text1 : "-") + " " + std::to_string(q->report));
      auto h = g_vcs.holder.find(m);
      if (h != g_vcs.holder.end() && h->second != g_vcs.user) {
        std::snprintf(q->message, CM_TEXT_SIZE, "%s holds %s", h->second.c_str(), m.c_str());
        return 1;
      }
      std::ofstream(q->path, std::ios::binary) << g_vcs.store[m];
      g_vcs.holder[m] = g_vcs.user;
      return 0;
    }
    case CM_OP_CHECKIN:
      g_vcs.work.push_back(std::string("ci ") + (q->text1 ? q->text1 : "-") + " " + (q->text2 ? q->text2 : "-") +
                           " " + (q->spare ? static_cast<const char *>(q->spare) : "-"));
      g_vcs.store[m] = slurp(q->path);
      g_vcs.holder.erase(m);
      g_vcs.batch.push_back(std::string(q->comment ? q->comment : "") + "#" + std::to_string(q->batch_position));
      return 0;
    case CM_OP_CANCEL:
      g_vcs.holder.erase(m);
      return 0;
    case CM_OP_GET:
      std::ofstream(q->path, std::ios::binary) << g_vcs.store[m];
      return 0;
  }
  return -1;
}

class Reservations : public ::testing::Test {
 protected:
  fw::test::CmToolDouble registry_;  // the tool slots, answered by the test
  void SetUp() override {
    fw::library::reset();
    fw::cfgmgt::reset();
    lib6_register();
    lib8_register();
    g_vcs = Vcs{};
    fw::streams::set_lock_timing({300, 20, 50});
    dir = fs::temp_directory_path() / ("fw-res-" + std::to_string(getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    path.emplace("PATH", std::string(FW_BIN_DIR) + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    lib_error_info e{};
    lib = lib_open_path((dir / "work.lib").string().c_str(), CF_MODE_CREATE, &e);
    ASSERT_NE(lib, nullptr) << e.code;
    lib_set_user(lib, "alice");
  }
  void TearDown() override {
    fw::library::reset();
    fw::test::CmToolDouble::remove();
    fw::streams::reset_lock_timing();
    path.reset();
    fs::remove_all(dir);
  }
  void install_tool() {
    fw::test::CmToolDouble::install("vcs", vcs_tool);
  }
  int put(const std::string &name, const std::string &data) {
    cfile *m = cf_open_memory();
    cf_write(m, data.data(), static_cast<int>(data.size()));
    cf_seek(m, 0, SEEK_SET);
    int r = lib_put_member(lib, name.c_str(), m);
    cf_close(m, 0);
    return r;
  }
  std::string get(const std::string &name) {
    cfile *m = cf_open_memory();
    if (lib_get_member(lib, name.c_str(), m) != 0) {
      cf_close(m, 0);
      return "(none)";
    }
    std::string out(static_cast<size_t>(cf_size(m)), '\0');
    cf_seek(m, 0, SEEK_SET);
    if (!out.empty()) cf_read(m, out.data(), static_cast<int>(out.size()));
    cf_close(m, 0);
    return out;
  }
  // The entries of a name, as flags.
  std::vector<uint32_t> pair_flags(const std::string &name) {
    std::vector<uint32_t> out;
    for (const lib_member_entry *e : lib->entries)
      if (e->name == name) out.push_back(e->flags & (LME_BASE | LME_WORKING));
    return out;
  }
  int error() {
    lib_error_info e{};
    return lib_get_error(lib, &e);
  }
  klib *lib = nullptr;
  fs::path dir;
  std::optional<Env> path;
};

TEST_F(Reservations, PlainStampsWithoutATool) {
  // A member that does not exist is created empty and reserved.
  EXPECT_EQ(lib_checkout(lib, "new", 0), 1);
  EXPECT_EQ(lib_member_status(lib, "new"), LIB_STATUS_MINE);
  EXPECT_EQ(lib_cancel_checkout(lib, "new"), 0);  // empty: cancelling deletes it
  EXPECT_EQ(lib_find(lib, "new"), nullptr);
  EXPECT_EQ(lib_checkout(lib, "new", 0), 1);
  ASSERT_EQ(put("new", "content"), 0);
  EXPECT_EQ(lib_cancel_checkout(lib, "new"), -1);
  EXPECT_EQ(error(), LIB_ERR_NEW);
  EXPECT_EQ(lib_checkin(lib, "new"), 0);
  EXPECT_EQ(lib_member_status(lib, "new"), LIB_STATUS_AVAILABLE);
  EXPECT_EQ(lib_checkin(lib, "new"), -1);  // not reserved
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
  EXPECT_EQ(lib_checkin(lib, "absent"), -1);
  EXPECT_EQ(error(), LIB_ERR_NOENTRY);
  // Another user's reservation is refused unless it is taken over.
  lib_set_user(lib, "bob");
  EXPECT_EQ(lib_checkout(lib, "new", 0), 0);
  lib_set_user(lib, "alice");
  EXPECT_EQ(lib_member_status(lib, "new"), LIB_STATUS_OTHER);
  EXPECT_EQ(lib_checkout(lib, "new", 0), -1);
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
  EXPECT_EQ(lib_checkout(lib, "new", 1), 0);
  EXPECT_EQ(lib_member_status(lib, "new"), LIB_STATUS_MINE);
  EXPECT_EQ(lib_reserved_count(lib, 1), 1);
  // The configuration-management text cannot change while anything is reserved.
  EXPECT_EQ(lib_cm_set_info(lib, "vcs"), -1);
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
}

TEST_F(Reservations, TheTextIsNormalisedAndBadOptionsMakeTheToolUnusable) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "  vcs \t -b   -- repo  args  "), 0);
  char text[400];
  ASSERT_NE(lib_info(lib, 2, text), nullptr);
  EXPECT_STREQ(text, "vcs -b   -- repo  args");
  ASSERT_NE(lib_cm_handle(lib), nullptr);
  EXPECT_STREQ(lib_cm_handle(lib)->arguments, "repo  args");
  EXPECT_TRUE(lib->flags & KLIB_CM_BINARY);
  EXPECT_EQ(lib_cm_set_info(lib, std::string(299, 'x').c_str()), -1);
  ASSERT_EQ(lib_cm_set_info(lib, "vcs -q repo"), 0);
  EXPECT_EQ(lib_checkout(lib, "m", 0), 1);  // creating needs no tool
  EXPECT_EQ(lib_checkin(lib, "m"), -1);
  EXPECT_EQ(error(), LIB_ERR_BADCM);
  EXPECT_EQ(lib_cancel_checkout(lib, "m"), -1);  // its status needs the tool too
  EXPECT_EQ(error(), LIB_ERR_BADCM);
  ASSERT_EQ(lib_cm_set_info(lib, "nosuchtool"), -1);  // still reserved
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
  lib_cm_reset(lib, 1);  // switched off, the stamps alone decide
  EXPECT_EQ(lib_flags(lib, 0, 0) & 0x44, 0x40);
  EXPECT_EQ(lib_cancel_checkout(lib, "m"), 0);
  lib_cm_reset(lib, 0);
  ASSERT_EQ(lib_cm_set_info(lib, "   "), 0);  // removes the text
  EXPECT_FALSE(lib_flags(lib, 0, 0) & LIB_ST_CM);
}

TEST_F(Reservations, CheckOutWriteCheckInAndCancelThroughTheTool) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs repo args"), 0);
  EXPECT_EQ(lib_is_versioned(lib->number, nullptr), 1);
  // A new member: reserved here until the tool has it.
  EXPECT_EQ(lib_checkout(lib, "doc", 0), 1);
  ASSERT_EQ(put("doc", "hello world"), 0);
  ASSERT_EQ(lib_checkin(lib, "doc"), 0) << error();
  EXPECT_EQ(g_vcs.library, (dir / "work.lib").string());
  EXPECT_EQ(g_vcs.arguments, "repo args");
  // The tool keeps the text form, not the stored bytes.
  EXPECT_NE(g_vcs.store["doc"].find("68656c6c6f20776f726c64"), std::string::npos) << g_vcs.store["doc"];
  EXPECT_EQ(lib_member_status(lib, "doc"), LIB_STATUS_AVAILABLE);
  EXPECT_EQ(lib_reserved_count(lib, 1), 0);

  // Check-out: the base stays for everybody else, alice gets a working copy.
  ASSERT_EQ(lib_checkout(lib, "doc", 0), 0) << error();
  EXPECT_EQ(pair_flags("doc"), (std::vector<uint32_t>{LME_BASE, LME_WORKING}));
  EXPECT_EQ(lib_is_versioned(lib->number, "doc"), 1);
  EXPECT_EQ(lib_member_status(lib, "doc"), LIB_STATUS_MINE);
  ASSERT_EQ(put("doc", "changed"), 0) << error();
  EXPECT_EQ(get("doc"), "changed");
  lib_set_user(lib, "bob");
  g_vcs.user = "bob";
  EXPECT_EQ(get("doc"), "hello world");
  EXPECT_EQ(lib_member_status(lib, "doc"), LIB_STATUS_OTHER);
  EXPECT_EQ(lib_checkout(lib, "doc", 1), -1);  // no taking over what the tool holds
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
  lib_set_user(lib, "alice");
  g_vcs.user = "alice";

  // Check-in: the working copy replaces the base.
  ASSERT_EQ(lib_checkin(lib, "doc"), 0) << error();
  EXPECT_EQ(pair_flags("doc"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(get("doc"), "changed");
  EXPECT_NE(g_vcs.store["doc"].find("6368616e676564"), std::string::npos);

  // Cancel: the working copy goes, the checked-in content stays.
  ASSERT_EQ(lib_checkout(lib, "doc", 0), 0) << error();
  ASSERT_EQ(put("doc", "thrown away"), 0);
  ASSERT_EQ(lib_cancel_checkout(lib, "doc"), 0) << error();
  EXPECT_EQ(pair_flags("doc"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(get("doc"), "changed");
  EXPECT_EQ(lib_member_status(lib, "doc"), LIB_STATUS_AVAILABLE);
  EXPECT_TRUE(g_vcs.holder.empty());
  // Check-in gets the work buffer and the two texts its preparing op filled,
  // check-out the work buffer of its own.
  EXPECT_EQ(g_vcs.work, (std::vector<std::string>{"ci ci-work ci-1 ci-2", "co co-work 0", "ci ci-work ci-1 ci-2",
                                                  "co co-work 0"}));
}

TEST_F(Reservations, ARefusalOfTheToolKeepsTheMemberAsItWas) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs -b"), 0);  // stored form: no conversion programs
  ASSERT_EQ(lib_checkout(lib, "doc", 0), 1);
  ASSERT_EQ(put("doc", "v1"), 0);
  ASSERT_EQ(lib_checkin(lib, "doc"), 0) << error();
  EXPECT_EQ(g_vcs.store["doc"], "v1");
  g_vcs.holder["doc"] = "carol";
  EXPECT_EQ(lib_checkout(lib, "doc", 0), -1);
  EXPECT_EQ(error(), LIB_ERR_RESERVED);
  EXPECT_EQ(pair_flags("doc"), (std::vector<uint32_t>{0}));
  EXPECT_EQ(get("doc"), "v1");
}

TEST_F(Reservations, RefreshTakesTheToolsVersionOfMembersNobodyHolds) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs -b"), 0);
  ASSERT_EQ(lib_checkout(lib, "doc", 0), 1);
  ASSERT_EQ(put("doc", "v1"), 0);
  ASSERT_EQ(lib_checkin(lib, "doc"), 0);
  g_vcs.store["doc"] = "v2 from elsewhere";
  ASSERT_EQ(lib_cm_refresh_all(lib), 0) << error();
  EXPECT_EQ(get("doc"), "v2 from elsewhere");
  EXPECT_EQ(pair_flags("doc"), (std::vector<uint32_t>{0}));
}

TEST_F(Reservations, AWritableLibraryWhoseToolIsMissingOpensReadOnly) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs"), 0);
  const std::string file = (dir / "work.lib").string();
  lib_release(lib);
  lib = nullptr;
  lopen_cm_check_all();
  int n = sm_l_open_write(file.c_str());
  ASSERT_GT(n, 0);
  EXPECT_TRUE(lib_flags(lib_by_number(n), 0, 0) & LIB_ST_WRITABLE);  // the tool serves it
  sm_l_close(n);
  fw::test::CmToolDouble::remove();  // the tool is gone
  n = sm_l_open_write(file.c_str());
  ASSERT_GT(n, 0);
  EXPECT_FALSE(lib_flags(lib_by_number(n), 0, 0) & LIB_ST_WRITABLE);
  EXPECT_FALSE(lib_by_number(n)->user_flags & LIB_UF_WRITABLE);
}

// The check of a library that has an error pending reports that error (the
// status cannot be asked then; the user flags still say what it is).
TEST_F(Reservations, TheToolCheckReportsAPendingError) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs"), 0);
  const std::string file = (dir / "work.lib").string();
  lib_release(lib);
  lib = nullptr;
  const int n = sm_l_open_write(file.c_str());
  ASSERT_GT(n, 0);
  klib *opened = lib_by_number(n);
  EXPECT_EQ(opened->user_flags & (LIB_UF_WRITABLE | LIB_UF_CM), static_cast<uint32_t>(LIB_UF_WRITABLE | LIB_UF_CM));
  lib_set_error(opened, LIB_ERR_LOCK);
  ::testing::internal::CaptureStderr();
  lopen_cm_check(opened);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Error: library work.lib could not be opened"), std::string::npos) << said;
  EXPECT_EQ(lib_get_error(opened, nullptr), LIB_ERR_NONE);  // reported, and so read
  EXPECT_TRUE(lib_flags(opened, 0, 0) & LIB_ST_WRITABLE);
  sm_l_close(n);
}

TEST_F(Reservations, BatchesCheckInTogetherWithTheirComment) {
  install_tool();
  ASSERT_EQ(lib_cm_set_info(lib, "vcs -b"), 0);
  for (const char *m : {"one", "two"}) {
    ASSERT_EQ(lib_checkout(lib, m, 0), 1);
    ASSERT_EQ(put(m, std::string("content of ") + m), 0);
  }
  ASSERT_EQ(lib_batch_begin(lib, "release 1"), 0);
  EXPECT_EQ(lib_checkin(lib, "one"), 0);
  EXPECT_EQ(lib_checkin(lib, "two"), 0);
  EXPECT_TRUE(g_vcs.store.empty());  // collected, not yet handed over
  ASSERT_EQ(lib_batch_end(lib, 1), 0) << error();
  EXPECT_EQ(g_vcs.batch, (std::vector<std::string>{"release 1#1", "release 1#2"}));
  EXPECT_EQ(g_vcs.store["two"], "content of two");
  EXPECT_EQ(lib_member_status(lib, "one"), LIB_STATUS_AVAILABLE);

  // A library closed with an open batch cancels what it collected.
  ASSERT_EQ(lib_checkout(lib, "one", 0), 0);
  ASSERT_EQ(lib_batch_begin(lib, "abandoned"), 0);
  EXPECT_EQ(lib_checkin(lib, "one"), 0);
  g_vcs.ops.clear();
  lib_release(lib);
  lib = nullptr;
  // Status, cancel, and the status of the base the working copy leaves.
  EXPECT_EQ(g_vcs.ops, (std::vector<int>{CM_OP_STATUS, CM_OP_CANCEL, CM_OP_STATUS}));
  EXPECT_TRUE(g_vcs.holder.empty());
}

TEST_F(Reservations, TheOwnerIsTheAccountNotTheEnvironment) {
  Env a("SMUSER", "mallory"), b("USER", "mallory"), c("LOGNAME", "mallory"), d("USERNAME", "mallory");
  fw::os::reset();
#ifdef _WIN32
  char name[257];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  const std::string system_name = name;
#else
  const passwd *pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  const std::string system_name = pw->pw_name;
#endif
  const std::string account = system_name.substr(0, LIB_USER_MAX);
  lib_error_info e{};
  klib *other = lib_open_path((dir / "owned.lib").string().c_str(), CF_MODE_CREATE, &e);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(std::string(lib_user(other)), account);
  ASSERT_EQ(lib_checkout(other, "m", 0), 1);
  EXPECT_EQ(std::string(lib_find(other, "m")->reserved.user), account);
  EXPECT_EQ(std::string(lib_find(other, "m")->created.user), account);
  EXPECT_STREQ(rt_user_name(), "mallory");  // what is only shown keeps the environment
  EXPECT_EQ(std::string(rt_account_name()), system_name);
  fw::os::reset();
}

}  // namespace
