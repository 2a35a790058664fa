// Report-output metafiles: what the writer stores, what the reader's index
// and player give back, replays onto the text driver compared with the text
// driver's own output, and damaged files refused whole.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/metafile.h"
#include "report/output/pictures.h"
#include "report/report.h"
#include "report/tests/attribute_cases.h"
#include "report/tests/device_support.h"

namespace fwreport {
namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps the bytes as stored, which the offset arithmetic of the tests needs. A file
// that does not open gives an empty vector.
Bytes bytes_of(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// The stream is a temporary, so the file is flushed and closed before the function returns and can
// be opened again at once. Opening truncates, which lets the damage loops write one name over and
// over.
void write_bytes(const std::string &path, const Bytes &b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(b.data()), static_cast<long>(b.size()));
}
// Text mode: a Windows output's line ends read as "\n".
std::string text_of(const std::string &path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// Low byte first: the bytes 0x34 0x00 give 52. There is no bounds check, so the caller has to know
// that at + 1 is inside the vector.
int u16(const Bytes &b, size_t at) { return b[at] | (b[at + 1] << 8); }
// The top byte is made unsigned before its shift, since a byte of 0x80 or more would not fit a
// signed shift. The cast back to int32_t brings the sign in: four bytes of 0xFF give -1.
long i32(const Bytes &b, size_t at) { return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24)); }

// The records of a file: {position, code, length}, image data and included
// contents stepped over as the writer places them.
struct Rec {
  // The position of the record's code, so the payload begins at at + 4.
  size_t at;
  // The length counts the payload only, without the four header bytes.
  int code, length;
};
// Meant for files the writer finished: the payload fields of an image record are read without
// checking them against the file's size.
std::vector<Rec> records(const Bytes &b) {
  std::vector<Rec> out;
  // The first record follows the four magic bytes.
  size_t at = 4;
  while (at + 4 <= b.size()) {
    Rec r{at, u16(b, at), u16(b, at + 2)};
    out.push_back(r);
    size_t next = at + 4 + static_cast<size_t>(r.length);
    if (r.code == RWM_IMAGE) {
      // An image's payload has its name's length at byte 28, the name from byte 30, and then the
      // 32-bit file position of the pixel data. For "logo" that position is at 30 + 4 = 34.
      const int n = u16(b, at + 4 + 28);
      const long offset = i32(b, at + 4 + 30 + static_cast<size_t>(n));
      // Pixel data stands behind the record only where the image is first stored. A later record
      // of the same image points back to that place and is followed directly by the next record,
      // so there is nothing to step over.
      if (offset == static_cast<long>(next)) {
        const size_t d = next;
        // A ten-byte header, four bytes for each entry counted at header byte 6, then the pixels,
        // whose size is the product of the 16-bit values at header bytes 0 and 4.
        next += 10 + static_cast<size_t>(u16(b, d + 6)) * 4 + static_cast<size_t>(u16(b, d)) * static_cast<size_t>(u16(b, d + 4));
      }
    }
    // Moves on by at least the four header bytes, so a record of length 0 cannot stall the walk.
    at = next;
  }
  return out;
}

using Line = std::vector<std::pair<int, std::string>>;

// Tests write through a device opened by open(), close it, and only then read the file back,
// either as raw bytes or through the metafile reader. Files are named by out() inside the
// fixture's own temporary folder.
class MetafileTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
  }
  // Takes the option text through the same split and parse steps as an invocation, with "r" as its
  // first word. The words are freed once parsed and the invocation once the device is open, so the
  // caller has only the device to close. Returns 0 if the device was refused.
  rw_handle open(const std::string &options) {
    int count = 0;
    char **words = nullptr;
    const std::string text = "r " + options;
    EXPECT_EQ(rw_invocation_split(text.c_str(), 0, &count, &words), 0);
    rw_invocation inv{};
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns a handle.
    EXPECT_EQ(rw_invocation_parse(count, words, &inv, 1), RW_PARSE_OK);
    rw_words_free(count, words);
    const rw_handle d = rwd_device_open(0, &inv);
    rw_invocation_free(&inv);
    // A refused device has no context, so its page setup is converted only when the handle leads
    // to one.
    if (rwd_device *dev = fw::report::device_of(d)) rwd_page_setup_to_twips(&dev->context.page_setup, 144, 240);
    return d;
  }
  // Points into the device's own context, so a change a test makes there reaches the next line
  // ended. It must not be used after the device is closed.
  static const rwd_page_setup *setup(rw_handle d) { return &fw::report::device_of(d)->context.page_setup; }
  // One report's pages onto a device: each page a list of lines, each line
  // a list of {column, text}; an empty line is ended without objects.
  void report(rw_handle d, const std::vector<std::vector<Line>> &pages, bool with_image = false) {
    for (size_t p = 0; p < pages.size(); ++p) {
      // Only between pages: two pages make one call, and the last page is left for the device's
      // close to end.
      if (p > 0) rwd_device_new_page(d);
      for (const Line &line : pages[p]) {
        // With pictures an empty line is no longer empty, as it gets one too, so it takes the way
        // of the other lines below.
        if (line.empty() && !with_image) {
          rwd_device_end_line(d, nullptr, setup(d));
          continue;
        }
        TestLine l;
        for (const auto &[column, text] : line) l.text(column, static_cast<int>(text.size()), text.c_str());
        if (with_image) image(l, 40);
        // A failure here leaves only this helper. Callers wrap the call in ASSERT_NO_FATAL_FAILURE
        // so that the test stops as well.
        ASSERT_EQ(rwd_device_end_line(d, &l.line, setup(d)), 0);
      }
    }
  }
  // A 2 x 1 picture named "logo" at a column.
  static void image(TestLine &l, int column) {
    // A text of two characters serves to put an object into the line at the right column. Its text
    // contents are then freed and the same object is refilled as an image.
    rwd_output_object *o = l.text(column, 2, "xx");
    rwd_object_free(o);
    o->flags = RWD_CLASS_IMAGE;
    auto *data = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
    data->name = rw_strndup("logo", -1);
    data->image = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
    rw_pixmap &p = *data->image;
    p.width = 2;
    p.height = 1;
    p.bits = 24;
    // Two pixels of 24 bits make 6 bytes, and with a height of 1 that is the whole picture.
    p.row_bytes = 6;
    p.pixels = static_cast<unsigned char *>(rw_malloc(6));
    // All six bytes differ, so a test can tell the first stored byte (1) from the last (6). They
    // are copied into allocated memory because this array ends with the function.
    const unsigned char px[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(p.pixels, px, 6);
    o->class_data = data;
    o->count = 2;
  }
  std::string out(const std::string &name) { return dir_ / name; }
  // Looks through all messages recorded so far, so a loop over cases has to clear shown() before
  // each one, or an earlier refusal would count for a later case.
  bool shown_corrupt() const {
    for (const Shown &s : shown())
      if (s.text.find("The binary report file is corrupt.") != std::string::npos) return true;
    return false;
  }
  fw::test::TempDir dir_{"rwmeta"};
};

// Page one has four lines: two texts on one line, a text of blanks only, an empty line, and two
// texts again. Page two has two lines. With a picture on every line this makes six pictures.
const std::vector<std::vector<Line>> kTwoPages = {
    {{{0, "Invoice"}, {20, "No. 7"}}, {{4, "    "}}, {}, {{2, "Total"}, {30, "12.50"}}},
    {{{0, "Page two"}}, {{10, "a(b)"}}}};

// A device closed before anything was drawn leaves a valid file without pages: it opens, its page
// count (info 0) and current page (info 1) are both 0, and item 100 is null.
TEST_F(MetafileTest, NoPageWritesOnlyTheMagic) {
  const std::string file = out("empty.rwm");
  const rw_handle d = open("driver=rwmetafile output=" + file);
  ASSERT_NE(d, 0);
  rwd_device_close(d);
  EXPECT_EQ(bytes_of(file), (Bytes{0x52, 0x57, 0x06, 0x03}));
  rwd_metafile *m = rwd_metafile_open(file.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(rwd_metafile_info(m, 0), 0);
  EXPECT_EQ(rwd_metafile_info(m, 1), 0);
  EXPECT_EQ(rwd_metafile_get(m, 100), nullptr);
  rwd_metafile_close(m);
}

// Checks the stored bytes first, through records(), and then the same file through the reader, so
// a mistake shared by writer and reader would still show in the first half.
TEST_F(MetafileTest, PagesChainAndImagesAreStoredOnce) {
  const std::string file = out("two.rwm");
  const rw_handle d = open("driver=rwmetafile output=" + file);
  ASSERT_NE(d, 0);
  fw::report::device_of(d)->context.page_setup.orientation = -1;  // neither portrait nor landscape
  ASSERT_NO_FATAL_FAILURE(report(d, kTwoPages, true));
  rwd_device_close(d);
  const Bytes b = bytes_of(file);
  const std::vector<Rec> recs = records(b);
  // The checks below index the first record and the last two.
  ASSERT_GE(recs.size(), 3u);
  EXPECT_EQ(recs[0].code, RWM_TITLE);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&b[recs[0].at + 4])), "Untitled");
  std::vector<size_t> pages;
  std::vector<long> image_offsets;
  for (const Rec &r : recs) {
    if (r.code == RWM_PAGE) pages.push_back(r.at);
    // Four bytes of record header, 30 up to the name and 4 for "logo" lead to the position of the
    // pixel data.
    if (r.code == RWM_IMAGE) image_offsets.push_back(i32(b, r.at + 4 + 30 + 4));
  }
  ASSERT_EQ(pages.size(), 2u);
  // A page's payload begins with the file position of the next page's record; 0 marks the last
  // page.
  EXPECT_EQ(i32(b, pages[0] + 4), static_cast<long>(pages[1]));
  EXPECT_EQ(i32(b, pages[1] + 4), 0);
  EXPECT_EQ(recs[recs.size() - 1].code, RWM_END_PAGE);
  EXPECT_EQ(recs[recs.size() - 2].code, RWM_END_LINE);  // the last page ends at the close
  // Four lines on the first page and two on the second, the empty line included.
  ASSERT_EQ(image_offsets.size(), 6u);
  // image() builds a new picture for each line, yet all six records point to the same stored data.
  for (long o : image_offsets) EXPECT_EQ(o, image_offsets[0]);
  EXPECT_EQ(b[static_cast<size_t>(image_offsets[0]) + 10], 1);  // the pixels follow the 10-byte header

  rwd_metafile *m = rwd_metafile_open(file.c_str());
  ASSERT_NE(m, nullptr);
  // After opening, the count is 2 and the reader already stands on page 1, so a page can be played
  // without a goto first.
  EXPECT_EQ(rwd_metafile_info(m, 0), 2);
  EXPECT_EQ(rwd_metafile_info(m, 1), 1);
  EXPECT_STREQ(static_cast<const char *>(rwd_metafile_get(m, 101)), "Untitled");
  EXPECT_EQ(rwd_metafile_info(m, 2), -1);  // orientation and duplex not set survive
  EXPECT_EQ(rwd_metafile_info(m, 9), -1);
  EXPECT_EQ(rwd_metafile_info(m, 7), 144);
  struct Case {
    int how, n, page;
  };
  // The cases run on one reader, so each starts on the page the one before it reached; their order
  // matters. A target outside the file is no error: asking for page 3 of 2 ends on page 1, and a
  // step of -5 also ends on page 1, with 0 returned both times.
  for (const Case &c : {Case{0, 3, 1}, Case{0, 2, 2}, Case{2, 1, 2}, Case{1, 1, 1}, Case{2, -5, 1}, Case{0, 0, 1}}) {
    EXPECT_EQ(rwd_metafile_goto(m, c.how, c.n), 0);
    EXPECT_EQ(rwd_metafile_info(m, 1), c.page) << c.how << " " << c.n;
  }
  // The second page played: its texts and pictures in order.
  rwd_metafile_goto(m, 0, 2);
  std::vector<std::string> seen;
  // Captures nothing, so that it converts to the plain function pointer the player takes; the
  // result list travels through ctx instead. Texts and pictures are noted by their contents, other
  // records by their code.
  auto collect = [](int code, rwd_metafile_record *r, void *ctx) {
    auto &v = *static_cast<std::vector<std::string> *>(ctx);
    if (code == RWM_TEXT) v.push_back(static_cast<rwd_text_data *>(r->object->class_data)->text);
    else if (code == RWM_IMAGE) {
      const rw_pixmap *p = static_cast<rwd_image_data *>(r->object->class_data)->image;
      // The last of the six pixel bytes is noted, so a picture cut short on its way would not read
      // "image 2x1 6".
      v.push_back(p ? "image " + std::to_string(p->width) + "x" + std::to_string(p->height) + " " + std::to_string(p->pixels[5]) : "no image");
    } else v.push_back(std::to_string(code));
    return 0;
  };
  EXPECT_EQ(rwd_metafile_play_page(m, collect, &seen), 0);
  // The page's start comes first as "1", then for each of the two lines its text, its picture and
  // the line end "4", and finally the page end "2".
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "Page two", "image 2x1 6", "4", "a(b)", "image 2x1 6", "4", "2"}));
  rwd_metafile_close(m);
}

// A text's colours travel in its web data: played back, the text has the
// foreground and background colours it was written with; in a metafile
// written with "nocolor" neither is set.
TEST_F(MetafileTest, TextColoursComeBackFromTheirWebData) {
  // The fourth byte tells whether the colour is set: 1 in the colours given below, 0 after a
  // "nocolor" run.
  struct Colours {
    unsigned char foreground[4], background[4];
  };
  const Colours given{{200, 10, 20, 1}, {5, 6, 250, 1}};
  for (const bool no_color : {false, true}) {
    SCOPED_TRACE(no_color ? "nocolor" : "colour");
    const std::string file = out(no_color ? "nocolor.rwm" : "colour.rwm");
    const rw_handle d = open(std::string(no_color ? "nocolor " : "") + "driver=rwmetafile output=" + file);
    ASSERT_NE(d, 0);
    {
      // The inner block ends the line's life before the device is closed.
      TestLine l;
      rwd_output_object *o = l.text(0, 6, "tinted");
      o->webdata = new rwd_webdata;
      // The colours are put both into the web data and into the text itself, so the object is
      // consistent whichever of the two a driver reads.
      std::copy(given.foreground, given.foreground + 4, o->webdata->foreground);
      std::copy(given.background, given.background + 4, o->webdata->background);
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      std::copy(given.foreground, given.foreground + 4, t->foreground);
      std::copy(given.background, given.background + 4, t->background);
      ASSERT_EQ(rwd_device_end_line(d, &l.line, setup(d)), 0);
    }
    ASSERT_EQ(rwd_device_close(d), 0);
    rwd_metafile *m = rwd_metafile_open(file.c_str());
    ASSERT_NE(m, nullptr);
    std::vector<Colours> played;
    auto collect = [](int code, rwd_metafile_record *r, void *ctx) {
      if (code != RWM_TEXT) return 0;
      const auto *t = static_cast<rwd_text_data *>(r->object->class_data);
      Colours c{};
      std::copy(t->foreground, t->foreground + 4, c.foreground);
      std::copy(t->background, t->background + 4, c.background);
      // The colours are copied by value, because the list is looked at after the metafile has been
      // closed.
      static_cast<std::vector<Colours> *>(ctx)->push_back(c);
      return 0;
    };
    EXPECT_EQ(rwd_metafile_play_page(m, collect, &played), 0);
    rwd_metafile_close(m);
    ASSERT_EQ(played.size(), 1u);
    // Only the "is set" byte is checked here; the three colour bytes mean nothing without it.
    if (no_color) {  // neither colour is set
      EXPECT_EQ(played[0].foreground[3], 0);
      EXPECT_EQ(played[0].background[3], 0);
    } else {
      EXPECT_EQ(std::vector<unsigned char>(played[0].foreground, played[0].foreground + 4),
                std::vector<unsigned char>(given.foreground, given.foreground + 4));
      EXPECT_EQ(std::vector<unsigned char>(played[0].background, played[0].background + 4),
                std::vector<unsigned char>(given.background, given.background + 4));
    }
  }
}

TEST_F(MetafileTest, ReplayOntoTheTextDriverGivesItsOwnText) {
  const std::string meta = out("r.rwm"), direct = out("direct.txt"), replayed = out("replayed.txt");
  // The same margins for both: the metafile keeps its pages' setups.
  const std::string margins = "leftmargin=0 rightmargin=0 topmargin=0 bottommargin=1in ";
  // The same report goes once into a metafile and once straight to text, and the direct text
  // becomes the measure for both replays.
  rw_handle d = open(margins + "driver=rwmetafile output=" + meta);
  ASSERT_NE(d, 0);
  ASSERT_NO_FATAL_FAILURE(report(d, kTwoPages));
  rwd_device_close(d);
  d = open(margins + "output=" + direct);
  ASSERT_NE(d, 0);
  ASSERT_NO_FATAL_FAILURE(report(d, kTwoPages));
  rwd_device_close(d);
  const std::string expected = text_of(direct);
  // Without this check two empty outputs would count as equal.
  ASSERT_NE(expected.find("Invoice"), std::string::npos);
  // The line of blanks and the empty line keep their place: "Total" is
  // three lines below "Invoice".
  EXPECT_NE(expected.find("Invoice             No. 7\n        \n\n  Total"), std::string::npos) << expected;
  rwd_metafile *m = rwd_metafile_open(meta.c_str());
  ASSERT_NE(m, nullptr);
  // No margins are given on this device, so an equal result shows that the page setups come from
  // the metafile.
  d = open("output=" + replayed);
  ASSERT_NE(d, 0);
  EXPECT_EQ(rwd_replay_metafile(d, m, 0, 0), 0);
  // The output is compared only after the close, when all of it has been written.
  rwd_device_close(d);
  rwd_metafile_close(m);
  EXPECT_EQ(text_of(replayed), expected);
  // The same through the exported call.
  const std::string again = out("again.txt");
  // The exported call takes one text: the metafile's name first, then the options of the output
  // device. Both paths are quoted.
  EXPECT_EQ(sm_rw_play_metafile(("\"" + meta + "\" output=\"" + again + "\"").c_str()), 0);
  EXPECT_EQ(text_of(again), expected);
}

// Every combination of bold, italic, underline, colour and link, a line
// piece and two pictures, stored in a metafile and played onto PostScript,
// with and without "nocolor" on the played device: ghostscript shows the
// same texts in the same colours as from the document written directly.
TEST_F(MetafileTest, EveryAttributeCombinationPlaysAsTheDirectDocument) {
  const std::string gs = fw::test::find_on_path("gs");
  if (gs.empty()) GTEST_SKIP() << "ghostscript is not installed (scripts/install-deps.sh)";
  const std::string meta = out("cases.rwm");
  rw_handle d = open("driver=rwmetafile output=" + meta);
  ASSERT_NE(d, 0);
  // Lines ended as the report ends them: their texts offered to the driver first.
  auto end = [&](TestLine &l) {
    for (rwd_output_object *o = l.line.first; o; o = o->next) rwd_device_prepare_text(d, o);
    // d is captured by reference, so this one lambda ends lines on whichever device d holds at the
    // time: the metafile first, later the directly written PostScript.
    return rwd_device_end_line(d, &l.line, setup(d));
  };
  ASSERT_EQ(write_attribute_cases(end, "Courier"), 0);
  ASSERT_EQ(rwd_device_close(d), 0);
  // What ghostscript's show saw: each text and its fill colour, in order.
  auto shown_by_gs = [&](const std::string &ps) {
    // The new definition of show is run with -c before the document is read. It prints "S ", the
    // text and a blank, then rolls the mark below the three colour values so that they close into
    // an array, which == prints with the line's end; pop drops the string. Each show thus gives
    // one line and paints nothing.
    const auto r = fw::test::run_program(
        gs, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNODISPLAY", "-c",
             "/show { (S ) print dup print ( ) print currentrgbcolor [ 4 1 roll ] == pop } bind def", "-f", ps});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("Error"), std::string::npos) << r.output;
    std::vector<std::string> shows;
    std::istringstream lines(r.output);
    // Lines that do not begin with "S " are other output of the interpreter and are left out.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("S ", 0) == 0) shows.push_back(line);
    return shows;
  };
  // The metafile is written once, in colour. "nocolor" applies only to the devices of this loop,
  // and "overwrite" lets the second round use the same two names.
  for (const char *options : {"", "nocolor "}) {
    SCOPED_TRACE(options);
    const std::string direct = out("direct.ps"), played = out("played.ps");
    d = open(std::string(options) + "driver=postscript overwrite output=" + direct);
    ASSERT_NE(d, 0);
    ASSERT_EQ(write_attribute_cases(end, "Courier"), 0);
    rwd_device_close(d);
    rwd_metafile *m = rwd_metafile_open(meta.c_str());
    ASSERT_NE(m, nullptr);
    d = open(std::string(options) + "driver=postscript overwrite output=" + played);
    ASSERT_NE(d, 0);
    EXPECT_EQ(rwd_replay_metafile(d, m, 0, 0), 0);
    rwd_device_close(d);
    rwd_metafile_close(m);
    const std::vector<std::string> expected = shown_by_gs(direct);
    // One show for each attribute case. This also keeps two empty lists from passing as equal.
    ASSERT_EQ(expected.size(), attribute_cases().size());
    EXPECT_EQ(shown_by_gs(played), expected);
  }
}

// Pages filled to their last usable line (a page footer sits there): the
// replay ends that line as the report did, before the page ends.
TEST_F(MetafileTest, ReplayEndsTheLastLineOfAFullPage) {
  const std::string meta = out("full.rwm"), direct = out("full.txt"), replayed = out("full-replayed.txt");
  // Six lines and no margins, so that the sixth line of a page is its last usable one.
  const std::string page = "lines=6 leftmargin=0 rightmargin=0 topmargin=0 bottommargin=0 ";
  std::vector<std::vector<Line>> pages(2);
  for (int n = 1; n <= 6; ++n) pages[0].push_back({{0, "line " + std::to_string(n)}});
  // One text, four empty lines and the footer make six lines again, this time with the footer on
  // the last.
  pages[1] = {{{0, "next"}}, {}, {}, {}, {}, {{2, "Page 2"}}};
  // The metafile and the direct text come from the same calls and differ only in the driver.
  for (const std::string &options : {page + "driver=rwmetafile output=" + meta, page + "output=" + direct}) {
    const rw_handle d = open(options);
    ASSERT_NE(d, 0);
    ASSERT_NO_FATAL_FAILURE(report(d, pages));
    rwd_device_close(d);
  }
  const std::string expected = text_of(direct);
  // The sixth line has its own line end before the form feed. The direct output is held to this
  // first, so that the comparison below has a sound measure.
  ASSERT_NE(expected.find("line 6\n\fnext"), std::string::npos) << expected;
  rwd_metafile *m = rwd_metafile_open(meta.c_str());
  ASSERT_NE(m, nullptr);
  const rw_handle d = open("output=" + replayed);
  ASSERT_NE(d, 0);
  EXPECT_EQ(rwd_replay_metafile(d, m, 0, 0), 0);
  rwd_device_close(d);
  rwd_metafile_close(m);
  EXPECT_EQ(text_of(replayed), expected);
}

TEST_F(MetafileTest, OutputsThatCannotOpenSayWhy) {
  struct Case {
    std::string options;
    const char *message;
  };
  // The folder is not there, so the file cannot be created whatever its name.
  const std::string missing_dir = out("no-such-folder") + "/x";
  for (const Case &c : {Case{"driver=rwmetafile", "An output file must be specified when using the metafile driver."},
                        Case{"driver=rwmetafile output=" + missing_dir + ".rwm", "Cannot create file for output."},
                        Case{"driver=postscript", "No output file, SPOOL device capability, or output PROCEDURE given."},
                        Case{"driver=postscript output=" + missing_dir + ".ps", "Cannot create file for output."}}) {
    SCOPED_TRACE(c.options);
    shown().clear();
    // A refusal gives the handle 0, so there is no device to close.
    EXPECT_EQ(open(c.options), 0);
    bool said = false;
    for (const Shown &s : shown()) said = said || s.text.find(c.message) != std::string::npos;
    EXPECT_TRUE(said);
  }
}

TEST_F(MetafileTest, DamagedFilesAreRefusedWhole) {
  const std::string file = out("good.rwm");
  const rw_handle d = open("driver=rwmetafile output=" + file);
  ASSERT_NE(d, 0);
  ASSERT_NO_FATAL_FAILURE(report(d, kTwoPages, true));
  rwd_device_close(d);
  const Bytes good = bytes_of(file);
  const std::vector<Rec> recs = records(good);
  // 0 can stand for "not found yet", because the magic is at position 0 and no record starts
  // there.
  size_t first_page = 0, first_image = 0, first_text = 0;
  for (const Rec &r : recs) {
    if (r.code == RWM_PAGE && !first_page) first_page = r.at;
    if (r.code == RWM_IMAGE && !first_image) first_image = r.at;
    if (r.code == RWM_TEXT && !first_text) first_text = r.at;
  }
  // Takes the bytes by value, so the good file stays untouched for the next case. The value goes
  // in low byte first: 0x7FFF becomes FF 7F 00 00.
  auto patch32 = [](Bytes b, size_t at, long v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  // The name "logo" puts this field at payload byte 34.
  const long image_data = i32(good, first_image + 4 + 34);
  struct Case {
    const char *what;
    Bytes bytes;
  };
  // The patched cases change one 32-bit field each in an otherwise good file. A page that names
  // its own position as the next would be a chain without end, and an image offset of 0x7FFFFFF0
  // plus 16 bytes just passes the largest signed 32-bit value.
  const std::vector<Case> cases = {
      {"chain pointing back", patch32(good, first_page + 4, static_cast<long>(first_page))},
      {"chain pointing past the file", patch32(good, first_page + 4, static_cast<long>(good.size()) + 100)},
      {"cut record", Bytes(good.begin(), good.end() - 3)},
      {"text longer than its record", patch32(good, first_text + 4 + 28, 0x7FFF)},
      {"image header larger than the file", patch32(good, static_cast<size_t>(image_data) + 2, 0x40004000)},
      {"image offset past the file", patch32(good, first_image + 4 + 34, 0x7FFFFFF0)},
      {"no magic", Bytes(good.begin() + 1, good.end())},
      // A page with web data, then a record cut short: the page's web data
      // is freed with the refusal (it leaked; the sanitizer build sees it).
      {"web data before a cut record",
       {0x52, 0x57, 0x06, 0x03, 0x01, 0x00, 0x26, 0x00, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa6,
        0xa6, 0x6a, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xbe, 0x09, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0a, 0x09, 0x00, 0x0c, 0x00, 0x14,
        0x24, 0x00, 0x00, 0x14, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    shown().clear();
    const std::string bad = out("bad.rwm");
    write_bytes(bad, c.bytes);
    EXPECT_EQ(rwd_metafile_open(bad.c_str()), nullptr);
    EXPECT_TRUE(shown_corrupt());
  }
  // Cut anywhere, the file is refused, except where only whole records
  // before the first page remain (the magic, the title).
  size_t title_end = recs[0].at + 4 + static_cast<size_t>(recs[0].length);
  // Cuts at n bytes, from an empty file to one byte short. A cut that falls between two whole
  // records inside a page is refused too, because that page has no end record.
  for (size_t n = 0; n < good.size(); ++n) {
    const std::string cut = out("cut.rwm");
    write_bytes(cut, Bytes(good.begin(), good.begin() + static_cast<long>(n)));
    rwd_metafile *m = rwd_metafile_open(cut.c_str());
    if (n == 4 || n == title_end) {
      ASSERT_NE(m, nullptr) << n;
      EXPECT_EQ(rwd_metafile_info(m, 0), 0);
    } else {
      EXPECT_EQ(m, nullptr) << n << " bytes";
    }
    rwd_metafile_close(m);
  }
  // Any one byte changed, the file is refused or reads within itself.
  for (size_t at = 4; at < std::min<size_t>(good.size(), 700); ++at) {  // title, page, objects and an image
    Bytes changed = good;
    // Flips all eight bits, so the byte is sure to differ from the good one.
    changed[at] ^= 0xFF;
    const std::string bad = out("changed.rwm");
    write_bytes(bad, changed);
    rwd_metafile *m = rwd_metafile_open(bad.c_str());
    if (!m) continue;
    // A change may lose pages but must not invent any: the good file has two.
    ASSERT_LE(rwd_metafile_info(m, 0), 2) << at;
    for (int page = 1; page <= rwd_metafile_info(m, 0); ++page) {
      rwd_metafile_goto(m, 0, page);
      int records = 0;
      auto count = [](int, rwd_metafile_record *, void *n) {
        ++*static_cast<int *>(n);
        return 0;
      };
      rwd_metafile_play_page(m, count, &records);
      // The records of both pages together are the bound for one page, so a player that went round
      // in a loop or read data as records would pass it.
      EXPECT_LE(records, static_cast<int>(recs.size())) << at;
    }
    rwd_metafile_close(m);
  }
  shown().clear();
  const std::string none = out("none.rwm"), text = out("none.txt");
  write_bytes(none, {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 't', 'a', 'f', 'i', 'l', 'e'});
  // The exported call reports a file that is no metafile with -1, a shown message and a last error
  // text.
  EXPECT_EQ(sm_rw_play_metafile(("\"" + none + "\" output=\"" + text + "\"").c_str()), -1);
  EXPECT_TRUE(shown_corrupt());
  EXPECT_NE(sm_rw_error_message(), nullptr);
}

// Included contents are played from a temporary copy that is gone once the
// callback returns, unless the callback took its path; damaged records make
// no copy that outlives the play (what a long fuzz run showed).
TEST_F(MetafileTest, IncludedContentsCopiesAreRemovedAfterTheirPlay) {
  auto u16le = [](Bytes &b, int v) {
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  };
  // The record's length covers only the 34 bytes of payload; the contents follow behind it, and
  // their size stands at payload byte 30. For "first" those four bytes are 05 00 00 00.
  auto included = [&](Bytes &b, const std::string &contents) {
    u16le(b, RWM_FILE);
    u16le(b, 34);
    Bytes payload(34, 0);
    const auto n = static_cast<uint32_t>(contents.size());
    for (int i = 0; i < 4; ++i) payload[30 + static_cast<size_t>(i)] = static_cast<unsigned char>(n >> (8 * i));
    b.insert(b.end(), payload.begin(), payload.end());
    b.insert(b.end(), contents.begin(), contents.end());
  };
  // Built by hand, so the test does not depend on the writer: the magic, one page, two included
  // contents and the page's end. The page's 36 payload bytes are zero, which makes its next-page
  // position 0 and so the only page.
  Bytes file = {0x52, 0x57, 0x06, 0x03};
  u16le(file, RWM_PAGE);
  u16le(file, 36);
  file.insert(file.end(), 36, 0);
  included(file, "first");
  included(file, "second");
  u16le(file, RWM_END_PAGE);
  u16le(file, 0);
  const std::string name = out("included.rwm");
  write_bytes(name, file);

  struct Seen {
    std::vector<std::string> paths, contents;
    char *taken = nullptr;
  } seen;
  auto look = [](int code, rwd_metafile_record *r, void *context) {
    auto *s = static_cast<Seen *>(context);
    if (code != RWM_FILE) return 0;
    auto *d = static_cast<rwd_file_data *>(r->object->class_data);
    // Path and contents are noted during the callback, because the first copy is gone by the time
    // the test looks at them.
    s->paths.emplace_back(d->path);
    s->contents.push_back(text_of(d->path));
    if (s->paths.size() == 2) {  // the second one is kept, as the viewer does
      s->taken = d->path;
      // A null path tells the player that the callback has taken the copy. The file and the path's
      // memory then belong to the test, which removes and frees both below.
      d->path = nullptr;
    }
    return 0;
  };
  rwd_metafile *m = rwd_metafile_open(name.c_str());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(rwd_metafile_info(m, 0), 1);
  rwd_metafile_goto(m, 0, 1);
  EXPECT_EQ(rwd_metafile_play_page(m, look, &seen), 0);
  rwd_metafile_close(m);
  ASSERT_EQ(seen.paths.size(), 2u);
  EXPECT_EQ(seen.contents, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(std::filesystem::exists(seen.paths[0]));
  ASSERT_NE(seen.taken, nullptr);
  EXPECT_TRUE(std::filesystem::exists(seen.taken));
  sm_file_remove(seen.taken);
  rw_free(seen.taken);

  // Every cut of the file and every byte changed: a copy made during a play
  // is gone after it (a refused file makes none).
  auto copies_left = [] {
    size_t n = 0;
    // Copies are counted by their extension, as the plays below do not note any paths.
    for (const auto &e : std::filesystem::directory_iterator(fw::os::temp_dir()))
      if (e.path().extension() == ".v") ++n;
    return n;
  };
  // Counted after the kept copy has been removed, so that it does not hide one left behind.
  const size_t before = copies_left();
  auto play_all = [&](const Bytes &b) {
    write_bytes(name, b);
    rwd_metafile *f = rwd_metafile_open_quiet(name.c_str());
    if (!f) return;
    for (int page = 1; page <= rwd_metafile_info(f, 0); ++page) {
      rwd_metafile_goto(f, 0, page);
      // This callback takes no path, so the player has to remove all copies it makes.
      rwd_metafile_play_page(f, [](int, rwd_metafile_record *, void *) { return 0; }, nullptr);
    }
    rwd_metafile_close(f);
  };
  // Begins at 4 so that the magic stays whole and the cut falls among the records.
  for (size_t n = 4; n < file.size(); ++n) play_all(Bytes(file.begin(), file.begin() + static_cast<long>(n)));
  for (size_t at = 4; at < file.size(); ++at) {
    Bytes changed = file;
    changed[at] ^= 0xFF;
    play_all(changed);
  }
  EXPECT_EQ(copies_left(), before);
}

}  // namespace
}  // namespace fwreport
