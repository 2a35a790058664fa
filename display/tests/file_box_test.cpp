// The file box on the character display, driven by played-back keys in a
// directory of its own, and its memory of directories.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "display/file_box.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/os/os.h"

using namespace fwtest;
namespace fs = std::filesystem;

namespace {

std::vector<int> typed(const std::string &text) { return std::vector<int>(text.begin(), text.end()); }

class FileBox : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::display::filebox_reset();
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str()), 0);
    ASSERT_GT(sm_l_open((std::string(FW_SHARE_DIR) + "/demo.lib").c_str()), 0);
    ASSERT_EQ(sm_jform("main"), 0);
    std::random_device rd;
    // A name long enough that the directory is wider than its field: the
    // field shifts to hold the whole path.
    dir_ = fs::temp_directory_path() /
           ("fwbox" + std::to_string(rd()) + std::to_string(rd()) + "-a-directory-wider-than-the-field");
    fs::create_directories(dir_ / "sub");
    for (const char *f : {"a.txt", "b.dat"}) std::ofstream(dir_ / f) << "x";
    start_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(dir_);
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    fw::display::filebox_reset();
    ExecTest::TearDown();
  }
  // Runs the box with the keys; the result and the buffer.
  int run(std::vector<int> keys, const std::string &directory, const char *pattern, int flags = FB_OPEN) {
    keys.push_back(KEY_EXIT);  // ends a box that is still open
    play(keys);
    buf_.assign(300, '#');
    int r = sm_filebox(buf_.data(), 260, directory.empty() ? nullptr : directory.c_str(), pattern, "Pick",
                       flags);
    buf_.resize(std::strlen(buf_.data()));
    return r;
  }
  std::string file(const fs::path &p) { return p.string(); }
  fs::path dir_, start_;
  std::string buf_;
};

TEST_F(FileBox, ChoosingAFileGivesItsPathAndKeepsTheCurrentDirectory) {
  std::vector<int> k = {KEY_FERA};
  for (int c : typed("a.txt")) k.push_back(c);
  k.push_back(KEY_NL);
  EXPECT_EQ(run(k, dir_.string(), "*"), 1);
  EXPECT_EQ(buf_, file(dir_ / "a.txt"));
  EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(FileBox, ANewPatternRelistsInsteadOfChoosing) {
  std::vector<int> k = {KEY_FERA};
  for (int c : typed("*.dat")) k.push_back(c);
  k.push_back(KEY_NL);  // re-lists: the box stays open
  for (int i = 0; i < 10; ++i) k.push_back(KEY_TAB);  // past the name, directory and 8 list rows
  k.push_back(KEY_NL);
  EXPECT_EQ(run(k, dir_.string(), "*"), 1);
  EXPECT_EQ(buf_, file(dir_ / "b.dat"));
}

// The box opens with its pattern selected: the first character typed, or
// the first Backspace, empties the name field, so a name typed at once is
// the name chosen, whole.
TEST_F(FileBox, TheFirstKeyReplacesTheSelectedPattern) {
  const struct {
    std::vector<int> before;  // keys ahead of the name
  } cases[] = {{{}}, {{KEY_BKSP}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.before.size());
    std::vector<int> k = c.before;
    for (int ch : typed("a.txt")) k.push_back(ch);
    k.push_back(KEY_NL);
    EXPECT_EQ(run(k, dir_.string(), "*.txt"), 1);
    EXPECT_EQ(buf_, file(dir_ / "a.txt"));
  }
}

TEST_F(FileBox, DotDotGoesUpAndTheDirectoryIsRememberedForThePattern) {
  std::vector<int> k = {KEY_TAB, KEY_TAB, KEY_NL};  // ".." in the directory list
  k.push_back(KEY_BACK);
  k.push_back(KEY_BACK);
  k.push_back(KEY_FERA);
  for (int c : typed("a.txt")) k.push_back(c);
  k.push_back(KEY_NL);
  ASSERT_EQ(run(k, (dir_ / "sub").string(), "*.txt"), 1);
  EXPECT_EQ(buf_, file(dir_ / "a.txt"));
  ASSERT_NE(fbx_remembered_dir("*.txt"), nullptr);
  EXPECT_EQ(std::string(fbx_remembered_dir("*.txt")), dir_.string());
  // The next box for the pattern starts there; another pattern does not.
  std::vector<int> again = {KEY_FERA};
  for (int c : typed("a.txt")) again.push_back(c);
  again.push_back(KEY_NL);
  EXPECT_EQ(run(again, "", "*.txt"), 1);
  EXPECT_EQ(buf_, file(dir_ / "a.txt"));
  EXPECT_NE(fbx_dir_unknown("*.dat"), 0);
}

TEST_F(FileBox, ExitChoosesNothingAndAMissingFileIsRefusedWhenOpening) {
  EXPECT_EQ(run({}, dir_.string(), "*"), 0);
  EXPECT_EQ(buf_, "");
  std::vector<int> k = {KEY_FERA};
  for (int c : typed("none.txt")) k.push_back(c);
  k.push_back(KEY_NL);  // refused, the box stays: EXIT ends it
  EXPECT_EQ(run(k, dir_.string(), "*"), 0);
  // The same name is fine for a new file.
  EXPECT_EQ(run(k, dir_.string(), "*", FB_NEW), 1);
  EXPECT_EQ(buf_, file(dir_ / "none.txt"));
}

TEST_F(FileBox, APathThatLeavesNoRoomForTheTerminatorDoesNotFit) {
  std::vector<int> k = {KEY_FERA};
  for (int c : typed("a.txt")) k.push_back(c);
  k.push_back(KEY_NL);
  const std::string want = file(dir_ / "a.txt");
  for (int length : {static_cast<int>(want.size()), static_cast<int>(want.size()) + 1}) {
    k.back() = KEY_NL;
    play([&] { auto v = k; v.push_back(KEY_EXIT); return v; }());
    std::vector<char> b(want.size() + 8, '#');
    int r = sm_filebox(b.data(), length, dir_.string().c_str(), "*", "", FB_OPEN);
    if (length == static_cast<int>(want.size())) {
      EXPECT_EQ(r, -1);
    } else {
      EXPECT_EQ(r, 1);
      EXPECT_EQ(std::string(b.data()), want);
    }
  }
}

TEST(FileBoxMemory, HistoryAndRememberedDirectories) {
  fw::display::filebox_reset();
  for (int i = 0; i < 25; ++i) fbx_history_add(("/d" + std::to_string(i)).c_str());
  EXPECT_EQ(fbx_history_count(), 20);
  EXPECT_STREQ(fbx_history_entry(0), "/d24");
  fbx_history_add("/d10");  // further down: moves to the front, no copy
  EXPECT_EQ(fbx_history_count(), 20);
  EXPECT_STREQ(fbx_history_entry(0), "/d10");
  EXPECT_STREQ(fbx_history_entry(1), "/d24");
  fbx_history_add("");
  EXPECT_STREQ(fbx_history_entry(0), "/d10");

  EXPECT_EQ(fbx_remember_dir("", "*.a"), 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(fbx_remember_dir("/x", ("*." + std::to_string(i)).c_str()), 0);
  EXPECT_EQ(fbx_remember_dir("/y", "*.new"), 1);  // every slot used
  EXPECT_EQ(fbx_remember_dir("/z", "*.3"), 0);    // same pattern: replaced in place
  EXPECT_STREQ(fbx_remembered_dir("*.3"), "/z");
  EXPECT_EQ(fbx_dir_unknown("*.new"), 1);
  fw::display::filebox_reset();
}

TEST(FileBoxMemory, FileTypesMakeADoubleNulList) {
  fw::display::filebox_reset();
  int length = -1;
  EXPECT_EQ(fbx_filetypes(&length), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(sm_filetypes("Reports (*.rwm)", "*.rwm"), 0);
  EXPECT_EQ(sm_filetypes("Text", "*.txt;*.lst"), 0);
  EXPECT_EQ(sm_filetypes(nullptr, "*.log"), 0);  // a null text is skipped
  EXPECT_EQ(sm_filetypes("All", ""), 0);          // so is an empty one
  const char *list = fbx_filetypes(&length);
  ASSERT_NE(list, nullptr);
  // Walk the list as its reader does: texts up to the empty one.
  std::vector<std::string> texts;
  for (const char *p = list; *p; p += std::strlen(p) + 1) texts.push_back(p);
  EXPECT_EQ(texts, (std::vector<std::string>{"Reports (*.rwm)", "*.rwm", "Text", "*.txt;*.lst", "*.log", "All"}));
  size_t bytes = 0;
  for (const std::string &t : texts) bytes += t.size() + 1;
  EXPECT_EQ(size_t(length), bytes);
  // Both empty (or null) clears it.
  for (const char *empty : {"", static_cast<const char *>(nullptr)}) {
    ASSERT_EQ(sm_filetypes("x", "*.x"), 0);
    EXPECT_EQ(sm_filetypes(empty, empty), 0);
    EXPECT_EQ(fbx_filetypes(&length), nullptr);
    EXPECT_EQ(length, 0);
  }
}

TEST(FileBoxMemory, CheckCaptionsAndTheirExclusionAreKept) {
  fw::display::filebox_reset();
  const char *first = "x", *second = "x";
  int exclusive = -1;
  fbx_check_labels(&first, &second);
  fbx_check_exclusive(&exclusive);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(exclusive, 0);
  ASSERT_EQ(fbx_set_check_labels("Re&ad only", nullptr, 1), 0);
  fbx_check_labels(&first, &second);
  fbx_check_exclusive(&exclusive);
  EXPECT_STREQ(first, "Re&ad only");
  EXPECT_EQ(second, nullptr);  // an unset caption stays null, an empty one does not
  EXPECT_EQ(exclusive, 1);
  ASSERT_EQ(fbx_set_check_labels("", "Both", 0), 0);
  fbx_check_labels(&first, &second);
  fbx_check_exclusive(&exclusive);
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(second, "Both");
  EXPECT_EQ(exclusive, 0);
  fw::display::filebox_reset();
}

}  // namespace
