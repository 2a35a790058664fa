// Script file handles and whole arrays to and from files, and the editor
// run through a recording terminal driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "executive/tests/exe_fixture.h"
#include "executive/field_arrays.h"
#include "foundation/setup.h"
#include "foundation/tests/support/test_support.h"
#include "script/file_io.h"
#include "script/vorl_state.h"

using namespace fwtest;

namespace {

#ifdef _WIN32
const char *const kNewline = "\r\n";
#else
const char *const kNewline = "\n";
#endif

using fw::test::slurp;

// Binary mode keeps every "\n" as one byte on each platform, so the tests know the exact contents.
// An existing file is replaced.
void write(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Open handles and the editor option outlast a single test, so both are put back around each one.
// "lines" has five occurrences of ten characters, and the truncation tests depend on these sizes.
class FileIoTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::script::file_io_reset();
    library()["f"] = [] {
      scr_record *s = new_screen(12, 40);
      add_field(s, 1, 1, 10, 5, "lines");
      add_field(s, 7, 1, 10, 1, "single");
      return s;
    };
    ASSERT_EQ(sm_jform("f"), 0);
  }
  void TearDown() override {
    fw::script::file_io_reset();
    // The editor test begins by expecting that no editor is set, so the option must not carry over
    // from an earlier run.
    sm_soption(SO_EDITOR, nullptr);
    ExecTest::TearDown();
  }
  static std::string occ(int n) {
    char buf[256];
    sm_i_getfield(buf, "lines", n);
    return buf;
  }
  fw::test::TempDir dir_;
};

TEST_F(FileIoTest, HandlesModesAndErrors) {
  const std::string path = dir_ / "a.txt";
  write(path, "x");
  // Combined and update modes are refused even though the file exists and could be opened.
  EXPECT_EQ(sm_fio_open(path.c_str(), "rw"), SMFIO_INVALID_MODE);
  EXPECT_EQ(sm_fio_open(path.c_str(), "r+"), SMFIO_INVALID_MODE);
  EXPECT_EQ(sm_fio_error(), SMFIO_INVALID_MODE);
  EXPECT_EQ(sm_fio_open((dir_ / "missing/none.txt").c_str(), "r"), SMFIO_OPEN_ERROR);
  std::vector<int> handles;
  // Takes every slot. Handles are slot numbers from 0, so with 64 slots the last is 63 and the
  // next open finds none free.
  for (int i = 0; i < SMFIO_HANDLES; ++i) handles.push_back(sm_fio_open(path.c_str(), "rb"));
  EXPECT_EQ(handles.front(), 0);
  EXPECT_EQ(handles.back(), 63);
  EXPECT_EQ(sm_fio_open(path.c_str(), "r"), SMFIO_NO_HANDLES);
  EXPECT_EQ(sm_fio_close(5), 0);
  EXPECT_EQ(sm_fio_close(5), SMFIO_HANDLE_CLOSED);
  EXPECT_EQ(sm_fio_open(path.c_str(), "r"), 5);  // the first free slot
  // 64 is one past the last valid handle, so it is invalid, whereas a free slot within the range
  // is reported as closed.
  EXPECT_EQ(sm_fio_getc(64), SMFIO_INVALID_HANDLE);
  EXPECT_EQ(sm_fio_error(), SMFIO_INVALID_HANDLE);
  EXPECT_EQ(sm_fio_handle(-1), nullptr);
  EXPECT_NE(sm_fio_handle(0), nullptr);
  EXPECT_STREQ(sm_fio_gets(70, 10), "");
  // Setting the error returns the one it replaces, here the code left by the read from handle 70.
  EXPECT_EQ(sm_fio_error_set(0), SMFIO_INVALID_HANDLE);
  EXPECT_EQ(sm_fio_error(), 0);
}

#ifndef _WIN32
// A close whose last write fails reports -4 and still frees the handle.
TEST_F(FileIoTest, FailedCloseFreesTheHandle) {
  // On Linux this device accepts an open but fails writes with "no space left". The single
  // character stays in the stream's buffer, so the failure comes out when the close flushes it.
  if (!std::ifstream("/dev/full").good()) GTEST_SKIP() << "no /dev/full";
  const int h = sm_fio_open("/dev/full", "w");
  ASSERT_GE(h, 0);
  EXPECT_EQ(sm_fio_putc('x', h), 0);  // buffered
  EXPECT_EQ(sm_fio_close(h), SMFIO_IO_ERROR);
  EXPECT_EQ(sm_fio_error(), SMFIO_IO_ERROR);
  EXPECT_EQ(sm_fio_handle(h), nullptr);
  // The slot was emptied by the failed close, so a second close finds it closed and does not touch
  // the stream again.
  EXPECT_EQ(sm_fio_close(h), SMFIO_HANDLE_CLOSED);
}
#endif

TEST_F(FileIoTest, LinesInPiecesAndTheEnd) {
  const std::string path = dir_ / "b.txt";
  const int w = sm_fio_open(path.c_str(), "wb");
  ASSERT_GE(w, 0);
  EXPECT_EQ(sm_fio_puts("abcdefghijklmnopqrstuvwxy", w), 0);
  EXPECT_EQ(sm_fio_putc('z', w), 0);
  EXPECT_EQ(sm_fio_close(w), 0);
  // puts adds the line end after the 25 letters, putc adds nothing after "z".
  EXPECT_EQ(slurp(path), "abcdefghijklmnopqrstuvwxy\nz");

  const int h = sm_fio_open(path.c_str(), "r");
  // Clearing the error before each read makes the code checked afterwards belong to that read
  // alone.
  sm_fio_error_set(0);
  // The line has 25 characters and is read in pieces of at most 10, so the pieces are 10, 10 and
  // 5. The first two report a line break because the line goes on, the third reaches the line end
  // and reports nothing.
  EXPECT_STREQ(sm_fio_gets(h, 10), "abcdefghij");
  EXPECT_EQ(sm_fio_error(), SMFIO_LINE_BREAK);
  sm_fio_error_set(0);
  EXPECT_STREQ(sm_fio_gets(h, 10), "klmnopqrst");
  EXPECT_EQ(sm_fio_error(), SMFIO_LINE_BREAK);
  sm_fio_error_set(0);
  EXPECT_STREQ(sm_fio_gets(h, 10), "uvwxy");
  EXPECT_EQ(sm_fio_error(), 0);
  // The third piece also consumed the line end, otherwise it would be returned here in place of
  // "z".
  EXPECT_EQ(sm_fio_getc(h), 'z');
  EXPECT_EQ(sm_fio_getc(h), SMFIO_EOF);
  EXPECT_EQ(sm_fio_error(), SMFIO_EOF);
  sm_fio_error_set(0);
  // At the end of the file even a read of length 0 reports the end.
  EXPECT_STREQ(sm_fio_gets(h, 0), "");
  EXPECT_EQ(sm_fio_error(), SMFIO_EOF);
  EXPECT_EQ(sm_fio_rewind(h), 0);
  // A limit above the line's length gives the line in one piece, without its line end. It also
  // shows that reading works again after the end was reached.
  EXPECT_STREQ(sm_fio_gets(h, 300), "abcdefghijklmnopqrstuvwxy");
}

TEST_F(FileIoTest, FileIntoArrayHoldsExactlyTheFile) {
  // Filling all five occurrences first shows that the load drops the old ones beyond the file's
  // three lines.
  for (int i = 1; i <= 5; ++i) sm_i_putfield("lines", i, "old");
  ASSERT_EQ(sm_n_num_occurs("lines"), 5);
  const std::string path = dir_ / "c.txt";
  write(path, "one\nabc\tx\nthree\n");
  EXPECT_EQ(sm_fio_f2a(path.c_str(), "lines"), 0);
  EXPECT_EQ(sm_n_num_occurs("lines"), 3);
  EXPECT_EQ(occ(1), "one");
  // Tab stops are 8 columns apart, counted from 0. "abc" fills columns 0 to 2, five blanks replace
  // the tab, and "x" stands in column 8, which makes 9 characters and still fits the field.
  EXPECT_EQ(occ(2), "abc     x");  // the tab at column 3 reaches column 8
  EXPECT_EQ(occ(3), "three");
  EXPECT_EQ(occ(4), "");
  // And back: one line per occurrence in use.
  const std::string out = dir_ / "d.txt";
  EXPECT_EQ(sm_fio_a2f(out.c_str(), "lines"), 0);
  // Written in text mode: the system's own line ends.
  const std::string nl = kNewline;
  EXPECT_EQ(slurp(out), "one" + nl + "abc     x" + nl + "three" + nl);
}

TEST_F(FileIoTest, LongLinesAreCutAndTooManyLinesStop) {
  const std::string path = dir_ / "e.txt";
  // The long line is cut; the line after it goes into the next occurrence.
  write(path, "0123456789ABCDEF\nnext\n");
  // The line has 16 characters and the occurrence holds 10, so "ABCDEF" is dropped. The code is a
  // warning, as loading goes on with the next line.
  EXPECT_EQ(sm_fio_f2a(path.c_str(), "lines"), SMFIO_LINE_BREAK);
  EXPECT_EQ(occ(1), "0123456789");
  EXPECT_EQ(occ(2), "next");
  EXPECT_EQ(sm_n_num_occurs("lines"), 2);
  write(path, "1\n2\n3\n4\n5\n6\n7\n");
  // Seven lines meet five occurrences. The first five are kept and the result tells that the rest
  // was left out.
  EXPECT_EQ(sm_fio_f2a(path.c_str(), "lines"), SMFIO_FILE_TRUNCATE);
  EXPECT_EQ(occ(5), "5");
  EXPECT_EQ(sm_fio_f2a((dir_ / "none.txt").c_str(), "lines"), SMFIO_OPEN_ERROR);
  // The file exists here, so the error can come only from the field name.
  EXPECT_EQ(sm_fio_f2a(path.c_str(), "nosuchfield"), SMFIO_FIELD_ERROR);
  EXPECT_EQ(sm_fio_a2f(path.c_str(), "nosuchfield"), SMFIO_FIELD_ERROR);
}

// Global because the driver hook is a plain function pointer and cannot carry a test's state. The
// editor test clears both lists before use.
std::vector<std::string> g_commands;
std::vector<unsigned> g_modes;  // permissions of the file the editor was given

// The "editor": records its command and rewrites the file it was given.
int editing_terminal(int code, int arg, void *data) {
  // Other terminal requests go on to the fake driver, so the screen keeps working. For a spawn
  // request data is the command text.
  if (code != PI_IO_SPAWN) return fake_terminal(code, arg, data);
  const std::string command = static_cast<const char *>(data);
  g_commands.push_back(command);
  // The file name is what stands between the first and the last quote of the command.
  const size_t a = command.find('\''), b = command.rfind('\'');
  std::error_code ec;
  if (a != std::string::npos && b > a) {
    // Read before the file is rewritten, so this is the mode the caller created it with. The
    // error_code overload keeps a missing file from throwing inside the driver.
    const auto perms = std::filesystem::status(command.substr(a + 1, b - a - 1), ec).permissions();
    if (!ec) g_modes.push_back(static_cast<unsigned>(perms & std::filesystem::perms::all));
  }
  if (a != std::string::npos && b > a) write(command.substr(a + 1, b - a - 1), "edited\nlines\n");
  return 0;
}

TEST_F(FileIoTest, EditorRunsOnATemporaryFile) {
  EXPECT_EQ(sm_fio_editor("lines"), SMFIO_NO_EDITOR);
  sm_i_putfield("lines", 1, "before");
  // Must be in place before the editor is called, so that the command is recorded and not really
  // run.
  term_driver_hook = &editing_terminal;
  g_commands.clear();
  g_modes.clear();
  sm_soption(SO_EDITOR, "myedit -n %s");
  EXPECT_EQ(sm_fio_editor("lines"), 0);
  ASSERT_EQ(g_commands.size(), 1u);
  // The name goes in place of %s, quoted as one shell word.
  EXPECT_EQ(g_commands[0].rfind("myedit -n '", 0), 0u) << g_commands[0];
  EXPECT_EQ(g_commands[0].back(), '\'');
  // What the driver wrote to the temporary file has been loaded back, replacing "before".
  EXPECT_EQ(occ(1), "edited");
  EXPECT_EQ(occ(2), "lines");
#ifndef _WIN32
  // The temporary file is the user's alone.
  EXPECT_EQ(g_modes, (std::vector<unsigned>{0600}));
#endif
  // Without %s the name follows the command; the file is gone afterwards.
  sm_soption(SO_EDITOR, "vi");
  EXPECT_EQ(sm_fio_editor("lines"), 0);
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[1].rfind("vi '", 0), 0u);
  // "vi '" is 4 characters and the closing quote is 1, so dropping 5 leaves the bare path.
  const std::string name = g_commands[1].substr(4, g_commands[1].size() - 5);
  EXPECT_FALSE(std::ifstream(name).good());
}

}  // namespace
