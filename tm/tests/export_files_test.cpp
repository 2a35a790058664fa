// The file forms of export and import, the screen stream and the entries
// that answer without a transaction-processing monitor.
#include <filesystem>
#include <fstream>
#include <string>

#include "executive/event_hooks.h"
#include "foundation/os/os.h"
#include "tm/command.h"
#include "tm/export.h"
#include "tm/screen_hook.h"
#include "tm/tests/export_fixture.h"

namespace fw::tm::test {
namespace {

namespace fs = std::filesystem;

class ExportFiles : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    open_view(3, false);
    old_ = fs::current_path();
    dir_ = fs::path(fw::os::temp_dir()) / fs::path(sm_tmpnam()).filename();
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    ExportTest::TearDown();
  }
  fs::path old_, dir_;
};

TEST_F(ExportFiles, FileRoundTripAndOwnerOnlyFile) {
  type(name_, 2, "two");
  ASSERT_EQ(sm_tm_export_data_fp(), 0);
  ASSERT_TRUE(fs::exists("export.dat"));
#ifndef _WIN32
  EXPECT_EQ(fs::status("export.dat").permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
#endif
  put(name_, 2, "lost");
  ASSERT_EQ(sm_tm_import_data_fp(), 0);
  EXPECT_EQ(get(name_, 2), "two");
  // A second export replaces the file.
  type(name_, 3, "three");
  ASSERT_EQ(sm_tm_export_tv_data_fp("A"), 0);
  put(name_, 3, "lost");
  ASSERT_EQ(sm_tm_import_tv_data_fp("A"), 0);
  EXPECT_EQ(get(name_, 3), "three");
  fs::remove("export.dat");
  EXPECT_EQ(sm_tm_import_data_fp(), -1);
}

#ifndef _WIN32
TEST_F(ExportFiles, AFileOthersMayWriteIsNotImported) {
  type(name_, 2, "two");
  ASSERT_EQ(sm_tm_export_data_fp(), 0);
  fs::permissions("export.dat", fs::perms::others_write | fs::perms::group_write, fs::perm_options::add);
  put(name_, 2, "kept");
  EXPECT_EQ(sm_tm_import_data_fp(), -1);
  EXPECT_EQ(get(name_, 2), "kept");
}
#endif

TEST_F(ExportFiles, ScreenStreamNamesTheDefaultTransactionEmpty) {
  // The screen's transaction is its default one.
  fw::tm::copy_name(t_->name, tm_screen_tran_name(s_));
  t_->mode = TM_UPDATE_MODE;
  Buffer b;
  ASSERT_EQ(sm_tm_export_screen_data(&b, Buffer::write, 0), 0);
  EXPECT_EQ(b.data.substr(0, 6), "Z0400\n") << b.data;
  EXPECT_EQ(b.data.substr(b.data.size() - 6), "t\nz00\n");
}

TEST_F(ExportFiles, ScreenExportRemovesExportedMarks) {
  // A mark an export left while the application ran on the web.
  struct Mark {
    ext_node node;
    int value;
  };
  auto *mark = reinterpret_cast<Mark *>(ext_new(24, sizeof(Mark)));
  ASSERT_NE(mark, nullptr);
  mark->value = 1;
  ext_add(&name_->ext, &mark->node);
  ASSERT_EQ(sm_tm_ap_exported(name_->elems[0].number), 1);
  Buffer b;
  ASSERT_EQ(sm_tm_export_screen_data(&b, Buffer::write, 0), 0);
  EXPECT_EQ(sm_tm_ap_exported(name_->elems[0].number), 0);  // outside the web no new mark
}

TEST_F(ExportFiles, ATransactionWithoutModeIsStartedButNotRestored) {
  Buffer b;
  b.data = std::string("Z05") + "03abc" + "\n" + "t\nz00\n";
  // The mode gives no command; the command engine refuses the empty one
  // and the import stops there, after the start.
  EXPECT_LT(sm_tm_import_screen_data(&b, Buffer::read, 0), 0);
  EXPECT_NE(sm_tm_find_transaction("abc"), nullptr);
}

TEST_F(ExportFiles, ScreenImportRefusesNamesThatAreNotOneWord) {
  Buffer b;
  b.data = std::string("Z01") + "08" + "a b;drop" + "\n" + "T01A\n";
  const int before = int(state().transactions != nullptr);
  EXPECT_EQ(sm_tm_import_screen_data(&b, Buffer::read, 0), -1);
  int count = 0;
  for (tm_transaction *t = state().transactions; t; t = t->next) ++count;
  EXPECT_EQ(count, before);
}

TEST(TransactionProcessing, EntriesAnswerWithoutAMonitor) {
  EXPECT_EQ(sm_xa_begin(), -1);
  EXPECT_EQ(sm_xa_commit(), -1);
  EXPECT_EQ(sm_xa_rollback(), -1);
  EXPECT_EQ(sm_xa_set_timeout(30), -1);
  for (const char *request : {"", "svc arg", "'quoted'"}) EXPECT_EQ(sm_tp_exec(request), -2) << request;
  EXPECT_EQ(tm_tp_notify("x"), 0);
  EXPECT_NE(sm_xa_err_msg(), nullptr);
}

}  // namespace
}  // namespace fw::tm::test
