// Output that cannot be written: every stream driver reports a failed write
// or close with "Error writing file.", the run's error level says so, and a
// file the output made is not left behind half written. Output never goes
// through a symbolic link, whether it would create, replace or append.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/pdf_driver.h"
#include "report/report_state.h"
#include "report/tests/device_support.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport {
namespace {

using fw::test::slurp;

// The drivers that write a stream of their own.
std::vector<std::string> stream_drivers() {
  std::vector<std::string> drivers = {"text", "postscript", "rwmetafile"};
#ifdef FW_HAVE_PDF_LIBRARY
  drivers.push_back("pdf");
#endif
  return drivers;
}

int answer_yes(const char *, const char *, int, const char *) { return 6; }

class OutputFailureTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    fw::report::state().ui.message_box = answer_yes;
#ifdef FW_HAVE_PDF_LIBRARY
    ASSERT_EQ(sm_slib_load("ZorPDF32.dll"), 0);
    rwd_pdf_set_library(reinterpret_cast<rw_pdf_hook_fn>(sm_slib_proc("rw_pdf_hook")));
#endif
  }
  void TearDown() override {
    rwd_pdf_set_library(nullptr);
    ReportTest::TearDown();
  }
  rw_handle open(const std::string &options) {
    int count = 0;
    char **words = nullptr;
    const std::string text = "r " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(0, &inv);
    rw_invocation_free(&inv);
    if (rwd_device *dev = fw::report::device_of(d)) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  // Lines of text, 40 to a page, until the driver fails one (or all are
  // written); whether one failed.
  static bool write_lines(rw_handle d, int lines) {
    for (int i = 0; i < lines; ++i) {
      if (i > 0 && i % 40 == 0) rwd_device_new_page(d);
      TestLine l;
      l.text(0, 40, "a line of the report that fills the stream's buffer");
      for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
      if (rwd_device_end_line(d, &l.line, &fw::report::device_of(d)->context.page_setup) != 0) return true;
    }
    return false;
  }
  static size_t shown_with(const std::string &text) {
    size_t n = 0;
    for (const Shown &s : shown()) n += s.text.find(text) != std::string::npos;
    return n;
  }
  void start_case() {
    shown().clear();
    rw_error_reset();
  }
  std::string out(const std::string &name) { return dir_ / name; }
  fw::test::TempDir dir_{"rwfail"};
};

// A file whose descriptor stops taking bytes under the driver (as a full
// disk would) fails short documents at the close, long ones while their
// lines are drawn. Either way the message names the file and is shown
// once, the run's error level is set, and the file the output made goes.
TEST_F(OutputFailureTest, AStreamThatStopsTakingBytesFailsEveryDriverWithErrorWritingFile) {
  for (const std::string &driver : stream_drivers())
    for (const int lines : {1, 400}) {
      SCOPED_TRACE(driver + ", " + std::to_string(lines) + " lines");
      start_case();
      const std::string file = out(driver + "-" + std::to_string(lines) + ".out");
      const rw_handle d = open("driver=" + driver + " overwrite output=" + file);
      ASSERT_NE(d, 0);
      // A short document fails only when it is flushed at the close.
      if (lines > 1) {
        ASSERT_EQ(fw::test::fail_writes_to(file), 1);
      }
      const bool drawing_failed = write_lines(d, lines);
      if (lines == 1) {
        EXPECT_FALSE(drawing_failed);
        ASSERT_EQ(fw::test::fail_writes_to(file), 1);
      }
      rwd_device_close(d);
      if (lines > 1 && driver != "pdf") {
        EXPECT_TRUE(drawing_failed);  // the PDF is written at the close only
      }
      EXPECT_EQ(rw_error_level(), RW_SEV_ERROR);
      EXPECT_EQ(shown_with("Error writing file."), 1u);
      EXPECT_EQ(shown_with(file), 1u);
      EXPECT_FALSE(std::filesystem::exists(file));
    }
}

// A file size limit makes the writes fail on a file the output created:
// the file goes; an output file that was there before is left.
TEST_F(OutputFailureTest, AFileTheOutputMadeIsRemovedWhenItsWritesFail) {
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &saved), 0);
  for (const std::string &driver : stream_drivers())
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(driver + (existed ? ", existing file" : ", new file"));
      start_case();
      const std::string file = out(driver + (existed ? "-old.out" : "-new.out"));
      if (existed) std::ofstream(file) << "before";
      const rw_handle d = open("driver=" + driver + (existed ? " overwrite" : "") + " output=" + file);
      ASSERT_NE(d, 0);
      struct rlimit small = old;
      small.rlim_cur = 1024;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      write_lines(d, 400);
      rwd_device_close(d);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
      EXPECT_EQ(rw_error_level(), RW_SEV_ERROR);
      EXPECT_EQ(shown_with("Error writing file."), 1u);
      EXPECT_EQ(std::filesystem::exists(file), existed);
    }
  sigaction(SIGXFSZ, &saved, nullptr);
}

// A symbolic link as the output file is refused with a clear error, and
// nothing is written through it: not when it dangles (the report would
// create its target), not over or onto the file it names, whatever the
// overwrite options say.
TEST_F(OutputFailureTest, OutputIsNeverWrittenThroughASymbolicLink) {
  int n = 0;
  for (const std::string &driver : stream_drivers())
    for (const bool dangling : {true, false})
      for (const char *option : {"", "overwrite", "append"}) {
        SCOPED_TRACE(driver + (dangling ? ", dangling link " : ", link to a file ") + option);
        start_case();
        const std::string target = out("target" + std::to_string(n)), link = out("link" + std::to_string(n));
        ++n;
        if (!dangling) std::ofstream(target) << "precious";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const rw_handle d = open("driver=" + driver + " " + option + " output=" + link);
        EXPECT_EQ(d, 0);
        if (d) rwd_device_close(d);
        EXPECT_EQ(shown_with("Cannot create file for output."), 1u);
        EXPECT_EQ(shown_with("symbolic link"), 1u);
        if (dangling) {
          EXPECT_FALSE(std::filesystem::exists(target));
        } else {
          EXPECT_EQ(slurp(target), "precious");
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
      }
}

// The viewer's devices (saving or printing to a file) skip the output
// check; the drivers themselves do not open through a link either.
TEST_F(OutputFailureTest, TheDriversThemselvesDoNotOpenThroughALink) {
  int n = 0;
  for (const std::string &driver : stream_drivers())
    for (const bool dangling : {true, false}) {
      SCOPED_TRACE(driver + (dangling ? ", dangling link" : ", link to a file"));
      start_case();
      const std::string target = out("t" + std::to_string(n)), link = out("l" + std::to_string(n));
      ++n;
      if (!dangling) std::ofstream(target) << "precious";
      ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
      const rw_handle d = rwd_device_create(driver.c_str(), link.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
      EXPECT_EQ(d, 0);
      if (d) rwd_device_close(d);
      EXPECT_EQ(shown_with("Cannot create file for output."), 1u);
      if (dangling) {
        EXPECT_FALSE(std::filesystem::exists(target));
      } else {
        EXPECT_EQ(slurp(target), "precious");
      }
    }
}

// The foundation's opening without following: a plain file opens in every
// mode, a link in none.
TEST(NoFollowOpen, PlainFilesOpenLinksDoNot) {
  fw::test::TempDir dir("nofollow");
  const std::string file = dir / "plain", link = dir / "link";
  std::ofstream(file) << "x";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  for (int mode = RT_FOPEN_R; mode <= RT_FOPEN_APB; ++mode) {
    SCOPED_TRACE(mode);
    FILE *f = rt_fopen_nofollow(file.c_str(), mode);
    EXPECT_NE(f, nullptr);
    if (f) rt_fclose(f);
    errno = 0;
    EXPECT_EQ(rt_fopen_nofollow(link.c_str(), mode), nullptr);
    EXPECT_EQ(errno, ELOOP);
  }
  EXPECT_EQ(rt_is_symbolic_link(link.c_str()), 1);
  EXPECT_EQ(rt_is_symbolic_link(file.c_str()), 0);
  EXPECT_EQ(rt_is_symbolic_link((dir / "none").c_str()), 0);
  EXPECT_EQ(rt_is_regular_file(file.c_str()), 1);
  EXPECT_EQ(rt_is_regular_file(link.c_str()), 0);
  EXPECT_EQ(rt_is_regular_file(dir.path().c_str()), 0);
  EXPECT_EQ(rt_is_regular_file("/dev/null"), 0);
  std::filesystem::remove(file);
  EXPECT_EQ(rt_is_symbolic_link(link.c_str()), 1);  // dangling
}

}  // namespace
}  // namespace fwreport
