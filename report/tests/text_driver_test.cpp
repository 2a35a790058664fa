// The text driver through output devices: pages, lines, overlaps, escape
// sequences, output filters and nested outputs, checked against golden files.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/text_driver.h"
#include "script/registry.h"
#include "report/tests/device_support.h"

namespace fwreport {
namespace {

// A file that can't be opened gives an empty string, so a missing output shows up as a failed
// comparison. Text mode lets the platform fold its line ends to "\n", while binary mode keeps the
// bytes as written.
std::string slurp(const std::string &path, bool binary) {
  std::ifstream in(path, binary ? std::ios::binary : std::ios::in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string golden(const std::string &name) {
  return slurp(std::string(FW_SOURCE_DIR) + "/report/tests/golden/" + name, true);
}

struct FilterCall {
  int code;
  std::string text;
};
// Global because the filter is called through a plain function pointer and has no fixture to write
// to. SetUp empties it, so one test's calls don't reach the next.
std::vector<FilterCall> g_filtered;

// Copies the text into a string at once, so the record doesn't depend on the driver's buffer. The
// answer 1 tells the driver that the filter has taken the output.
int capture_filter(int code, void *text) {
  g_filtered.push_back({code, static_cast<const char *>(text)});
  return 1;
}

class TextDriverTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    g_filtered.clear();
  }
  // A device opened from an invocation text, its page setup in twips as
  // the report output makes it; 0 when the open failed.
  rw_handle open(const std::string &options, rw_handle parent = 0) {
    int count = 0;
    char **words = nullptr;
    // The options need a first word before them, since an invocation begins with the name of what
    // is to be run.
    const std::string text = "r " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(parent, &inv);
    rw_invocation_free(&inv);
    if (rwd_device *dev = fw::report::device_of(d)) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  // One line of texts: {column, text, attributes}.
  struct Piece {
    int column;
    const char *text;
    uint32_t attributes = 0;
  };
  int line(rw_handle d, std::initializer_list<Piece> pieces) {
    TestLine l;
    // The byte length doubles as the width in columns, so the texts given here must be single-byte
    // characters.
    for (const Piece &p : pieces) l.text(p.column, static_cast<int>(std::strlen(p.text)), p.text, 0, p.attributes);
    return rwd_device_end_line(d, &l.line, setup(d));
  }
  std::string out(const std::string &name) { return dir_ / name; }
  fw::test::TempDir dir_{"textdrv"};
};

TEST_F(TextDriverTest, TheDefaultPageIs54LinesOf80Columns) {
  const std::string file = out("page.txt");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  const rwd_page_setup &p = *setup(d);
  EXPECT_EQ((p.height - p.bottom) / p.cell_height, 54);
  EXPECT_EQ(p.width / p.cell_width, 80);
  // A Piece holds only a pointer. The temporary string lives until the whole call is done, so the
  // pointer stays good while the line is written.
  for (int i = 1; i <= 54; ++i) ASSERT_EQ(line(d, {{0, ("row " + std::to_string(i)).c_str()}}), 0);
  line(d, {{0, "no room"}});  // below the usable height: dropped
  rwd_device_new_page(d);
  line(d, {{0, "row 55"}});
  rwd_device_close(d);
  EXPECT_EQ(slurp(file, false), golden("default_page.txt"));
}

TEST_F(TextDriverTest, FeedLinesEndThePageInsteadOfAFormFeed) {
  const std::string file = out("feed.txt");
  const rw_handle d = open("output=" + file + " feedlines=0 lines=60");
  ASSERT_NE(d, 0);
  for (int i = 1; i <= 20; ++i) line(d, {{0, ("row " + std::to_string(i)).c_str()}});
  // The break comes after row 20 of a 60-line page, well before the page is full, so the golden
  // file shows how the unfilled rest is ended before row 21.
  rwd_device_new_page(d);
  line(d, {{0, "row 21"}});
  rwd_device_close(d);
  EXPECT_EQ(slurp(file, false), golden("feed_lines.txt"));
}

TEST_F(TextDriverTest, AnOverlappingObjectIsCutByTheOverlap) {
  const std::string file = out("overlap.txt");
  const rw_handle d = open("output=" + file);
  ASSERT_NE(d, 0);
  // "abcdef" fills columns 2 to 7 and "XYZW" would fill 5 to 8, so three of its characters overlap
  // and only column 8 is new. "ab" would fill 4 and 5, both already taken.
  line(d, {{2, "abcdef"}, {5, "XYZW"}, {4, "ab"}});  // the third lies wholly under what was printed
  rwd_device_close(d);
  EXPECT_EQ(slurp(file, false), golden("overlap.txt"));
}

TEST_F(TextDriverTest, EscapeSequencesForInitResetAndBold) {
  const std::string cap = devfile("bold.bin", "init \"<I>\"\nreset \"<R>\"\nbold_on \"<B>\"\nbold_off \"</B>\"\n");
  const std::string file = out("bold.txt");
  const rw_handle d = open("device=" + cap + " output=" + file);
  ASSERT_NE(d, 0);
  line(d, {{0, "plain"}, {6, "bold", 0x01}});
  rwd_device_close(d);
  EXPECT_EQ(slurp(file, false), golden("bold.txt"));
}

// Control bytes of the data go out as "?": the file reads as the same line
// written with question marks, and the printer's own sequences still go out.
TEST_F(TextDriverTest, ControlBytesOfTheDataGoOutAsQuestionMarks) {
  const std::string cap = devfile("ctl.bin", "init \"<I>\"\nbold_on \"\033B\"\nbold_off \"\033b\"\n");
  const struct {
    const char *data, *shown;
  } cases[] = {{"a\033[2Jb", "a?[2Jb"}, {"x\ry\az\x7f", "x?y?z?"}, {"\x01\x1f\x08", "???"}};
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shown);
    std::string files[2];
    // Pass 0 writes the raw bytes and pass 1 the question marks, with the same device file and
    // columns. The running number n gives each pass its own output file. The text goes out plain
    // and bold, so both ways of writing are covered.
    for (int k = 0; k < 2; ++k) {
      files[k] = out("ctl" + std::to_string(n++) + ".txt");
      const rw_handle d = open("device=" + cap + " output=" + files[k]);
      ASSERT_NE(d, 0);
      line(d, {{0, k ? c.shown : c.data}, {12, k ? c.shown : c.data, 0x01}});
      rwd_device_close(d);
    }
    const std::string got = slurp(files[0], true);
    EXPECT_EQ(got, slurp(files[1], true));
    EXPECT_NE(got.find("\033B"), std::string::npos);  // bold on, from the device file
    // A carriage return only as part of a line end (Windows writes CR LF).
    for (size_t at = got.find('\r'); at != std::string::npos; at = got.find('\r', at + 1))
      EXPECT_EQ(got.compare(at, 2, "\r\n"), 0) << "at " << at;
    // The device file's own sequences are ESC B and ESC b, so an ESC followed by a bracket could
    // only have come from the data.
    EXPECT_EQ(got.find("\033["), std::string::npos);
  }
}

TEST_F(TextDriverTest, CloseWritesWhatIsStillBufferedBeforeTheReset) {
  const std::string cap = devfile("tail.bin", "reset \"<R>\"\n");
  const std::string file = out("tail.txt");
  const rw_handle d = open("device=" + cap + " output=" + file);
  ASSERT_NE(d, 0);
  TestLine l;
  const std::string wide(300, 'w');  // longer than the 256-byte buffer
  l.text(0, 4, "tail");
  l.text(5, 300, wide.c_str());
  // The objects are drawn without ending the line, so nothing but the close can push out the rest.
  // "tail" ends before column 4 and the next text starts at 5, hence the one blank between them,
  // and no line end comes before the reset.
  EXPECT_EQ(rwd_device_draw_object(d, l.line.first, setup(d)), 0);
  EXPECT_EQ(rwd_device_draw_object(d, l.line.first->next, setup(d)), 0);
  rwd_device_close(d);
  EXPECT_EQ(slurp(file, false), "tail " + wide + "<R>");
}

TEST_F(TextDriverTest, AFilterAnsweringOneNeedsNoStream) {
  reg_func_entry row{"rw_capture", fw::script::reg_fn(&capture_filter), REG_IMPL_NATIVE, 0, 0, 0};
  int n = 1;
  sm_install(CONTROL_FUNC, &row, &n);
  // No output is named. The open succeeds only because the filter answers 1 to the init text,
  // which stands in for a stream.
  const rw_handle d = open("device=" + devfile("filter.bin", "filter \"rw_capture\"\ninit \"I\"\nreset \"R\"\n"));
  ASSERT_NE(d, 0);
  line(d, {{2, "text"}});
  EXPECT_EQ(rwd_device_close(d), 0);
  // The filter's code tells the kind of text: 1 for init, 3 for page data, 2 for reset. Column 2
  // turns into two leading blanks in the data call.
  ASSERT_EQ(g_filtered.size(), 3u);
  EXPECT_EQ(g_filtered[0].code, 1);
  EXPECT_EQ(g_filtered[0].text, "I");
  EXPECT_EQ(g_filtered[1].code, 3);
  EXPECT_EQ(g_filtered[1].text, "  text\n");
  EXPECT_EQ(g_filtered[2].code, 2);
  EXPECT_EQ(g_filtered[2].text, "R");
  EXPECT_TRUE(shown().empty());
}

TEST_F(TextDriverTest, AMissingFilterOrOutputFailsTheOpen) {
  EXPECT_EQ(open("device=" + devfile("nofilter.bin", "filter \"rw_not_there\"\n")), 0);
  ASSERT_FALSE(shown().empty());
  EXPECT_NE(shown().back().text.find("Function not installed."), std::string::npos);
  // Emptied so that the last message checked below belongs to the second open and not to the
  // first.
  shown().clear();
  EXPECT_EQ(open(""), 0);
  ASSERT_FALSE(shown().empty());
  EXPECT_NE(shown().back().text.find("No output file, SPOOL device capability, or output PROCEDURE given."),
            std::string::npos);
}

TEST_F(TextDriverTest, ANestedOutputContinuesItsParentsDocument) {
  const std::string file = out("nested.txt");
  const rw_handle outer = open("output=" + file);
  ASSERT_NE(outer, 0);
  line(outer, {{0, "outer 1"}});
  const rw_handle inner = open("device=" + devfile("inner.bin", "page_columns 80\n"), outer);
  ASSERT_NE(inner, 0);
  ASSERT_NE(inner, outer);
  // The inner lines are laid out with a copy of the outer page setup, so they use the same cells
  // of 144 by 240 twips.
  rwd_page_setup p = *setup(outer);
  for (const char *t : {"inner 1", "inner 2"}) {
    TestLine l;
    l.text(0, 7, t);
    rwd_device_end_line(inner, &l.line, &p);
  }
  // Closing a nested device hands back its parent's handle, which is still open and can be written
  // to.
  EXPECT_EQ(rwd_device_close(inner), outer);
  const auto *state = static_cast<rwd_text_state *>(fw::report::device_of(outer)->context.driver_data);
  // Three lines of 240 twips have gone out by now, one outer and two inner: 3 x 240 = 720. The
  // outer device's own state has moved on with the inner lines, so "outer 2" follows them on the
  // same page.
  EXPECT_EQ(state->last_vpos, 720);
  EXPECT_EQ(state->pages, 1);
  line(outer, {{0, "outer 2"}});
  rwd_device_close(outer);
  EXPECT_EQ(slurp(file, false), golden("nested.txt"));
}

}  // namespace
}  // namespace fwreport
