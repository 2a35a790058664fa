// Capability files: every entry applied to the device, the version and
// damaged files refused, and the font set's escape sequences.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "report/output/devcap_codes.h"
#include "report/output/fontset.h"
#include "report/tests/device_support.h"

namespace fwreport {
namespace {

// Writes capability entries into small files, opens devices on them and checks the page setup,
// attributes, settings and font sequences that result. Entry text passes through devfile() to a
// path, create() loads that into a device on the recording driver, and the tests read the device
// back before closing it. The recorded messages, shown error texts and settings log outlive a
// single step, so they are cleared wherever a check must start fresh. The font set tests reuse
// this fixture and follow the state that one font set carries from text to text; the last of them
// feed it raw bytes without a device.
class DevfileTest : public ReportTest {
 protected:
  // Registers "rec" after the built-in drivers are set up, then empties the message log so that no
  // test sees what an earlier one sent.
  void SetUp() override {
    ReportTest::SetUp();
    rwd_drivers_init();
    rwd_driver_register("rec", recording_driver);
    sent().clear();
  }
  // A device on the recording driver with the capability file read; 0
  // when the file was refused.
  rw_handle create(const std::string &file) {
    return rwd_device_create("rec", nullptr, nullptr, 0, nullptr, nullptr, file.c_str());
  }
  // The reference points into the open device: check the handle against 0 first, and do not use
  // the result after rwd_device_close.
  static rwd_page_setup &setup(rw_handle d) { return fw::report::device_of(d)->context.page_setup; }
  bool shown_contains(const std::string &text) {
    for (const Shown &s : shown())
      if (s.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DevfileTest, PageSizeInLinesAndColumnsAndCells) {
  // Lines and columns are stored in thousandths of a cell, so 66 lines become 66000 and a left
  // margin of 5 becomes 5000; the unit kept beside each length must then say cells.
  const rw_handle d = create(devfile("p.bin", "page_lines 66\npage_columns 132\nleft_margin 5\n"));
  ASSERT_NE(d, 0);
  EXPECT_EQ(setup(d).height, 66000);
  EXPECT_EQ(setup(d).width, 132000);
  EXPECT_EQ(setup(d).left, 5000);
  for (int length : {RWD_LEN_WIDTH, RWD_LEN_HEIGHT, RWD_LEN_LEFT})
    EXPECT_EQ(rwd_page_setup_unit(&setup(d), length), RWD_UNIT_CELLS);
  rwd_device_close(d);
}

TEST_F(DevfileTest, FontSizeGivesTheCellsNotSetYet) {
  // A font size of 10 gives cells of 120 by 200. A cell width of 100 read earlier survives it
  // while the missing height is still derived; a cell height read later replaces the derived 200
  // with 300.
  struct Case {
    const char *entries;
    int cell_width, cell_height, font_size;
  } cases[] = {
      {"font_size 10\n", 120, 200, 10},
      {"cell_width 100\nfont_size 10\n", 100, 200, 10},
      {"font_size 10\ncell_height 300\n", 120, 300, 10},
  };
  for (const Case &c : cases) {
    const rw_handle d = create(devfile("f.bin", c.entries));
    ASSERT_NE(d, 0) << c.entries;
    EXPECT_EQ(setup(d).cell_width, c.cell_width) << c.entries;
    EXPECT_EQ(setup(d).cell_height, c.cell_height) << c.entries;
    EXPECT_EQ(fw::report::device_of(d)->font_size, c.font_size);
    rwd_device_close(d);
  }
}

TEST_F(DevfileTest, StringsSequencesAndTheLineBuffer) {
  // Piped, so the file's spool target is kept.
  const rw_handle d = rwd_device_create("rec", nullptr, nullptr, 1, nullptr, nullptr,
                                        devfile("s.bin",
                                     "init \"\\x1b@\"\nreset \"\\x1bE\\x00\"\nspool \"lp -d x\"\nline_buffer 100\n"
                                     "landscape_seq \"\\x1b&l1O\"\nbox1_horizontal \"=\"\nbox2_top_left \"+\"\n"
                                     "landscape 0\nprinter \"laser\"\nfont_name \"Courier\"\nfilter \"out\"\n")
                                            .c_str());
  ASSERT_NE(d, 0);
  // The requested 100 is raised to 256; the second device below shows that a larger request, 1000,
  // is kept as it is.
  EXPECT_EQ(rwd_device_attr(d, RWD_A_BUFFER_SIZE, nullptr), 256);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_INIT_LENGTH, nullptr), 2);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_RESET_LENGTH, nullptr), 3);  // a NUL byte counts
  EXPECT_EQ(rwd_device_attr(d, RWD_A_LANDSCAPE_LENGTH, nullptr), 5);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_ORIENTATION, nullptr), SM_RW_LANDSCAPE);
  // String attributes come back through the pointer with a result of 0, unlike the lengths above,
  // which are the result itself. A null pointer becomes "(none)", because std::string must not be
  // built from null.
  auto text = [d](int id) {
    const char *v = nullptr;
    EXPECT_EQ(rwd_device_attr(d, id, &v), 0);
    return std::string(v ? v : "(none)");
  };
  EXPECT_EQ(text(RWD_A_SPOOL), "lp -d x");
  EXPECT_EQ(text(RWD_A_PRINTER), "laser");
  EXPECT_EQ(text(RWD_A_FONT_NAME), "Courier");
  EXPECT_EQ(text(RWD_A_FILTER), "out");
  EXPECT_EQ(text(RWD_A_BOX1 + RWD_BOX_HORIZONTAL), "=");
  // The file sets no vertical piece for box 1, so the default stays even though the horizontal
  // piece of the same box was replaced.
  EXPECT_EQ(text(RWD_A_BOX1 + RWD_BOX_VERTICAL), "|");
  EXPECT_EQ(text(RWD_A_BOX2 + RWD_BOX_TOP_LEFT), "+");
  rwd_device_close(d);
  const rw_handle big = create(devfile("b.bin", "line_buffer 1000\n"));
  EXPECT_EQ(rwd_device_attr(big, RWD_A_BUFFER_SIZE, nullptr), 1000);
  rwd_device_close(big);
}

TEST_F(DevfileTest, CodeTwoThirtyTwoAnswersTheLayoutQueryItself) {
  const rw_handle plain = create(devfile("a.bin", "page_lines 60\n"));
  // Dropping the messages sent during creation leaves the layout query as the one entry to
  // compare.
  sent().clear();
  EXPECT_EQ(rwd_device_attr(plain, RWD_A_ALT_LAYOUT, nullptr), 1);
  EXPECT_EQ(codes(), std::vector<int>{RWD_MSG_Q_ALT_LAYOUT});
  const rw_handle d = create(devfile("n.bin", "no_alt_layout 0\n"));
  sent().clear();
  // With the entry in the file the device answers 0 itself, so the driver must not receive the
  // query.
  EXPECT_EQ(rwd_device_attr(d, RWD_A_ALT_LAYOUT, nullptr), 0);
  EXPECT_TRUE(codes().empty());
  rwd_device_close(plain);
  rwd_device_close(d);
}

TEST_F(DevfileTest, OldDamagedAndMissingFilesAreRefused) {
  // 1536 and 1537 are the two sides of the version limit: the first is refused, the second loads.
  EXPECT_EQ(create(devfile("old.bin", "page_lines 60\n", 1536)), 0);
  EXPECT_TRUE(shown_contains("Input file is wrong version.")) << shown().size();
  const rw_handle newer = create(devfile("new.bin", "page_lines 60\n", 1537));
  EXPECT_NE(newer, 0);
  rwd_device_close(newer);
  // Without this, the search for the next message would also look through the earlier refusal's
  // text.
  shown().clear();
  EXPECT_EQ(create(devcap_temp("none.cap")), 0);
  EXPECT_TRUE(shown_contains("Cannot open binary file for input."));
  // An unknown code stops the loading; what came before it stays applied.
  const rw_handle d = rwd_device_create("rec", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(d, 0);
  shown().clear();
  // The number 12 is the unknown code here: the 61 lines before it are applied, the 99 columns
  // after it are never reached.
  EXPECT_EQ(rwd_devfile_load(devfile("bad.bin", "page_lines 61\n12 5\npage_columns 99\n").c_str(), d), 0);
  EXPECT_TRUE(shown_contains("The binary report file is corrupt."));
  EXPECT_EQ(setup(d).height, 61000);
  EXPECT_NE(setup(d).width, 99000);
  rwd_device_close(d);
}

TEST_F(DevfileTest, ANameWithAnotherExtensionIsFoundAsBin) {
  // The returned path is dropped on purpose: the device is asked for "ext.cap", which was not
  // written, and must find "ext.bin" beside it.
  devfile("ext.bin", "page_lines 50\n");
  const rw_handle d = create(devcap_temp("ext.cap"));
  ASSERT_NE(d, 0);
  EXPECT_EQ(setup(d).height, 50000);
  rwd_device_close(d);
}

// A driver with a settings record of its own ("set"): what reaches the
// record, and how many records it made and freed.
struct SetRecord {
  // The driver hands out the address of this member as the record, so it stays first, where it
  // shares the address of the whole structure.
  rwd_settings head;
};
struct SettingsLog {
  std::vector<std::pair<int, int>> values;  // {index, value}
  int made = 0, freed = 0;
};
// One log serves the driver callback and the tests, since the callback has no other place to
// report to; a test resets it by assigning an empty one.
SettingsLog &settings_log() {
  static SettingsLog log;
  return log;
}
// Handles the three settings messages itself and passes the rest to the recording driver, so a
// device on "set" still logs its other messages. The type behind the argument depends on the code:
// a place to store a record pointer for NEW, an index and value for SET.
int settings_driver(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_SETTINGS_NEW: {
      auto *r = static_cast<SetRecord *>(rw_malloc(sizeof(SetRecord)));
      r->head.size = sizeof(SetRecord);
      // The name in the record ties it to its driver: values are sent to "set" even while the
      // device itself runs on "rec", as the first case below shows.
      r->head.driver = rw_strndup("set", -1);
      *static_cast<rwd_settings **>(argument) = &r->head;
      ++settings_log().made;
      return 0;
    }
    case RWD_MSG_SETTINGS_SET: {
      const auto *v = static_cast<const rwd_settings_value *>(argument);
      settings_log().values.emplace_back(v->index, v->value);
      return 0;
    }
    case RWD_MSG_SETTINGS_FREE: ++settings_log().freed; return 0;
    default: return recording_driver(device, code, argument);
  }
}

// Codes 6, 8 and 9 set values of the device's settings record; code 21 gives
// the device another driver, whose default record replaces one made for a
// different driver only.
TEST_F(DevfileTest, SettingsValuesAndTheDriverEntry) {
  rwd_driver_register("set", settings_driver);
  // The same function under a second name, so the last case differs from "rec" by name and not by
  // behaviour.
  rwd_driver_register("rec2", recording_driver);
  // In the first case the numbers 7 and 9 do not reach the record: fixed length sets index 1 to 1
  // and variable length sets it to 0. In the second the file names the record's own driver, so the
  // record stays and both feed values arrive. In the third the record belongs to another driver
  // and is freed; "rec2" supplies none, so the value 5 is lost and the log ends at {0, 4}.
  struct Case {
    const char *entries;
    std::vector<std::pair<int, int>> values;
    int made, freed;
    const char *record_driver;  // of the record after loading; null: none
    rwd_handler handler;
  } cases[] = {
      {"feed_lines 4\nfixed_length 7\nvar_length 9\n", {{0, 4}, {1, 1}, {1, 0}}, 0, 0, "set", recording_driver},
      {"feed_lines 4\ndriver \"set\"\nfeed_lines 5\n", {{0, 4}, {0, 5}}, 0, 0, "set", settings_driver},
      {"feed_lines 4\ndriver \"rec2\"\nfeed_lines 5\n", {{0, 4}}, 0, 1, nullptr, recording_driver},
  };
  for (const Case &c : cases) {
    settings_log() = {};
    rwd_page_setup p{};
    p.orientation = p.duplex = -1;
    p.settings = rwd_settings_new("set");
    ASSERT_NE(p.settings, nullptr);
    // Making the record for the page setup was itself counted, so the count restarts to show just
    // what loading makes.
    settings_log().made = 0;
    // A driver given to the creation would win over the file's.
    const bool names_driver = std::string(c.entries).find("driver") != std::string::npos;
    const rw_handle d = rwd_device_create(names_driver ? nullptr : "rec", nullptr, nullptr, 0, &p, nullptr,
                                          devfile("set.bin", c.entries).c_str());
    ASSERT_NE(d, 0) << c.entries;
    EXPECT_EQ(settings_log().values, c.values) << c.entries;
    EXPECT_EQ(settings_log().made, c.made) << c.entries;
    // Read before the device is closed, so that a release on closing cannot be mistaken for one
    // during loading.
    EXPECT_EQ(settings_log().freed, c.freed) << c.entries;
    const rwd_settings *now = setup(d).settings;
    EXPECT_EQ(now && now->driver ? std::string(now->driver) : "(none)",
              c.record_driver ? c.record_driver : "(none)")
        << c.entries;
    EXPECT_EQ(fw::report::device_of(d)->handler, c.handler) << c.entries;
    rwd_device_close(d);
  }
  // Without a record the values go nowhere.
  settings_log() = {};
  // create() passes no page setup, hence the device starts with no settings record.
  const rw_handle d = create(devfile("none.bin", "feed_lines 4\nfixed_length 0\n"));
  ASSERT_NE(d, 0);
  EXPECT_EQ(setup(d).settings, nullptr);
  EXPECT_TRUE(settings_log().values.empty());
  rwd_device_close(d);
}

// Every box piece lands in its own attribute, in the order of the codes;
// a later orientation entry wins.
TEST_F(DevfileTest, BoxPiecesInCodeOrderAndTheLastOrientation) {
  // The position in this list is the offset added to the box's first attribute, so the order must
  // match the attribute order.
  static const char *const names[] = {"top_right", "top_left", "bottom_right", "bottom_left", "vertical",
                                      "horizontal"};
  std::string entries;
  // Each piece gets a text of its own, from "a1" for the first box's top right to "f2" for the
  // second box's horizontal, so two swapped pieces would show.
  for (int set = 1; set <= 2; ++set)
    for (int i = 0; i < 6; ++i)
      entries += "box" + std::to_string(set) + "_" + names[i] + " \"" + std::string(1, static_cast<char>('a' + i)) +
                 std::to_string(set) + "\"\n";
  const rw_handle d = create(devfile("box.bin", entries + "landscape 0\nportrait 0\n"));
  ASSERT_NE(d, 0);
  for (int set = 0; set < 2; ++set)
    for (int i = 0; i < 6; ++i) {
      const char *v = nullptr;
      const int id = (set ? RWD_A_BOX2 : RWD_A_BOX1) + i;
      EXPECT_EQ(rwd_device_attr(d, id, &v), 0);
      EXPECT_EQ(std::string(v ? v : "(none)"), std::string(1, static_cast<char>('a' + i)) + std::to_string(set + 1))
          << names[i];
      // The length attribute lies 12 above the string attribute in both sets; a text such as "a1"
      // has length 2.
      EXPECT_EQ(rwd_device_attr(d, id + 12, nullptr), 2) << names[i];  // the length beside it
    }
  EXPECT_EQ(rwd_device_attr(d, RWD_A_ORIENTATION, nullptr), SM_RW_PORTRAIT);
  rwd_device_close(d);
}

// Helpers that ask a font set for the bytes to send before a text. Every call moves the font set's
// state, so the expected results depend on the order of the calls and cannot be rearranged.
class FontsetTest : public DevfileTest {
 protected:
  std::string seq(rw_handle fs, uint32_t attributes, const char *font = nullptr) {
    rwd_text_data t{};
    t.attributes = attributes;
    t.font_name = const_cast<char *>(font);
    int n = 0;
    const char *s = rw_fontset_sequence(fs, &t, &n);
    // Copied by length, so NUL bytes would survive and the result does not depend on the font
    // set's buffer in later calls.
    return std::string(s, static_cast<size_t>(n));
  }
  // A null text asks for whatever switches off what is still on, which leaves the font set plain.
  std::string off(rw_handle fs) {
    int n = 0;
    const char *s = rw_fontset_sequence(fs, nullptr, &n);
    return std::string(s, static_cast<size_t>(n));
  }
};

TEST_F(FontsetTest, SequencesFollowWhatWasSwitchedOn) {
  const rw_handle d = create(devfile("fs.bin",
                                     "bold_on \"B+\"\nbold_off \"B-\"\nitalic_on \"I+\"\nitalic_off \"I-\"\n"
                                     "underline_on \"U+\"\nunderline_off \"U-\"\n"
                                     "font_on \"Gothic\" \"G+\"\nfont_off \"Gothic\" \"G-\"\n"));
  ASSERT_NE(d, 0);
  const rw_handle fs = fw::report::device_of(d)->fontset;
  EXPECT_EQ(seq(fs, 0x01), "B+");
  EXPECT_EQ(seq(fs, 0x01), "");  // bold after bold
  EXPECT_EQ(seq(fs, 0x01 | 0x04 | 0x10), "I+U+");
  // Underline is switched off too, although no off bit names it: an attribute missing from the
  // request ends just like one marked off.
  EXPECT_EQ(seq(fs, 0x02 | 0x08), "B-I-U-");  // 2 is "off"
  EXPECT_EQ(seq(fs, 0x01 | 0x04), "B+I+");
  EXPECT_EQ(seq(fs, 0), "B-I-");              // plain after bold italic
  // Bold is requested here but not recorded as on: the next call returns "G-" without a "B-".
  EXPECT_EQ(seq(fs, 0x01, "Gothic"), "G+");   // a named font leaves the attributes alone
  EXPECT_EQ(seq(fs, 0), "G-");
  EXPECT_EQ(seq(fs, 0x01), "B+");
  EXPECT_EQ(off(fs), "B-");
  rwd_device_close(d);
}

TEST_F(FontsetTest, ALaterEntryReplacesAndTheResultStopsAt255) {
  const std::string long_seq(200, 'x');
  const rw_handle d = create(devfile("long.bin", "bold_on \"" + long_seq + "\"\nitalic_on \"" + long_seq +
                                                     "\"\nfont_on \"F\" \"old\"\nfont_on \"F\" \"new\"\n"));
  ASSERT_NE(d, 0);
  const rw_handle fs = fw::report::device_of(d)->fontset;
  // Two sequences of 200 bytes make 400, of which the first 255 are kept.
  EXPECT_EQ(seq(fs, 0x01 | 0x04).size(), 255u);
  EXPECT_EQ(seq(fs, 0, "F"), "new");
  const auto *set = static_cast<rw_fontset *>(rw_handle_get(RW_H_FONTSET, fs));
  ASSERT_NE(set->named, nullptr);
  EXPECT_EQ(set->named->next, nullptr);  // one entry for the name
  rwd_device_close(d);
}

// The result holds 255 bytes: sequences that reach it exactly are whole,
// one byte more is cut, and a cut does not keep the state from following.
TEST_F(FontsetTest, TheResultIsCutAt255Exactly) {
  struct Case {
    int bold, italic;   // lengths of the two sequences
    size_t want;        // of the bold and italic result
    size_t italic_kept; // bytes of the italic sequence in it
  } cases[] = {
      {254, 0, 254, 0}, {255, 0, 255, 0}, {256, 0, 255, 0},
      {253, 2, 255, 2}, {254, 2, 255, 1}, {255, 2, 255, 0},
  };
  for (const Case &c : cases) {
    std::string entries = "bold_on \"" + std::string(static_cast<size_t>(c.bold), 'b') + "\"\nbold_off \"-\"\n";
    if (c.italic) entries += "italic_on \"" + std::string(static_cast<size_t>(c.italic), 'i') + "\"\n";
    const rw_handle d = create(devfile("cut.bin", entries));
    ASSERT_NE(d, 0);
    const rw_handle fs = fw::report::device_of(d)->fontset;
    const std::string got = seq(fs, 0x01 | 0x04);
    EXPECT_EQ(got.size(), c.want) << c.bold << "+" << c.italic;
    EXPECT_EQ(static_cast<size_t>(std::count(got.begin(), got.end(), 'i')), c.italic_kept) << c.bold << "+" << c.italic;
    // The bold bytes must all come first: for 254 and 2 the first other byte is at 255 - 1 = 254,
    // and without italic bytes there is none.
    EXPECT_EQ(got.find_first_not_of('b'), c.italic_kept ? got.size() - c.italic_kept : std::string::npos);
    EXPECT_EQ(seq(fs, 0x01 | 0x04), "") << "the state follows what was asked";
    // Just the bold off sequence comes back: italic already counts as on, even where none of its
    // bytes fitted.
    EXPECT_EQ(seq(fs, 0x04), "-");
    rwd_device_close(d);
  }
}

// Named fonts: each name has one entry, the newest first; its off sequence
// comes before whatever the next text needs, and a name without an on
// sequence falls back to the attributes.
TEST_F(FontsetTest, NamedFontsSwitchOffBeforeTheNextText) {
  const rw_handle d = create(devfile("named.bin",
                                     "bold_on \"B+\"\nbold_off \"B-\"\nfont_on \"Roman\" \"R+\"\n"
                                     "font_off \"Roman\" \"R-\"\nfont_on \"Mono\" \"M+\"\nfont_off \"Bare\" \"X-\"\n"));
  ASSERT_NE(d, 0);
  const rw_handle fs = fw::report::device_of(d)->fontset;
  const auto *set = static_cast<rw_fontset *>(rw_handle_get(RW_H_FONTSET, fs));
  std::vector<std::string> names;
  for (const rw_named_font *f = set->named; f; f = f->next) names.emplace_back(f->name);
  // The off sequence for "Roman" joined the entry its on sequence had made, so three names remain
  // from four font entries.
  EXPECT_EQ(names, (std::vector<std::string>{"Bare", "Mono", "Roman"}));
  EXPECT_EQ(seq(fs, 0, "Roman"), "R+");
  // "Roman" is left before "Mono" starts. "Mono" has no off sequence, so the following switch back
  // yields "R+" alone.
  EXPECT_EQ(seq(fs, 0, "Mono"), "R-M+");
  EXPECT_EQ(seq(fs, 0x01, "Roman"), "R+") << "a font without an off sequence adds nothing";
  EXPECT_EQ(seq(fs, 0x01, "Bare"), "R-B+") << "no on sequence: the attributes";
  // The lower-case name matches no entry and falls back to the attributes, where bold is already
  // on, so nothing is sent.
  EXPECT_EQ(seq(fs, 0x01, "roman"), "") << "names compare exactly";
  EXPECT_EQ(off(fs), "B-");
  rwd_device_close(d);
}

// A sequence cut short by the end of the data keeps what was read.
TEST_F(FontsetTest, ASequenceCutShortKeepsItsBytes) {
  const rw_handle fs = rw_fontset_new();
  ASSERT_NE(fs, 0);
  // The first two bytes announce a length of 5, high byte first, but three bytes follow; the
  // reader returns the 3 it got and keeps them.
  const unsigned char cut[] = {0, 5, 0x1b, 'E', '1'};
  cfile *s = cf_open_memory_data(cut, sizeof cut);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(rw_fontset_read_entry(fs, 104, s), 3);
  cf_close(s, 0);
  // The literal is split because E and 1 are hexadecimal digits and would otherwise be read as
  // part of the escape.
  EXPECT_EQ(seq(fs, 0x10), "\x1b" "E1");
  // This font set was made by the test and belongs to no device, so the test must free it.
  rw_fontset_free(fs);
}

TEST_F(FontsetTest, ASequenceWithoutItsLengthBecomesNoString) {
  const rw_handle fs = rw_fontset_new();
  ASSERT_NE(fs, 0);
  const unsigned char entry[] = {0, 2, 0x1b, 'E'}, cut[] = {0};
  for (int cut_length : {1, 0}) {  // half a length, then nothing at all
    // Bold is still on from an earlier call or round; without switching it off, asking for it
    // again would return nothing whether or not a sequence is stored.
    off(fs);
    cfile *s = cf_open_memory_data(entry, sizeof entry);
    // Stores a whole sequence first, so the failed read that follows has something to replace.
    EXPECT_EQ(rw_fontset_read_entry(fs, 100, s), 2);
    cf_close(s, 0);
    EXPECT_EQ(seq(fs, 0x01), "\x1b" "E");
    off(fs);
    s = cut_length ? cf_open_memory_data(cut, cut_length) : cf_open_memory();
    ASSERT_NE(s, nullptr);
    // Entry 100 is the bold on sequence, slot 0. A read without a full length returns 0 and clears
    // the slot instead of leaving the earlier bytes there.
    EXPECT_EQ(rw_fontset_read_entry(fs, 100, s), 0);
    cf_close(s, 0);
    const auto *set = static_cast<rw_fontset *>(rw_handle_get(RW_H_FONTSET, fs));
    EXPECT_EQ(set->sequence[0], nullptr) << cut_length;
    EXPECT_EQ(set->length[0], 0);
    EXPECT_EQ(seq(fs, 0x01), "");
  }
  rw_fontset_free(fs);
}

}  // namespace
}  // namespace fwreport
