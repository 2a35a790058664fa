// Capability files: every entry applied to the device, the version and
// damaged files refused, and the font set's escape sequences.
#include <string>

#include "report/output/devcap_codes.h"
#include "report/output/fontset.h"
#include "report/tests/device_support.h"

namespace fwreport {
namespace {

class DevfileTest : public ReportTest {
 protected:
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
  static rwd_page_setup &setup(rw_handle d) { return fw::report::device_of(d)->context.page_setup; }
  bool shown_contains(const std::string &text) {
    for (const Shown &s : shown())
      if (s.text.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DevfileTest, PageSizeInLinesAndColumnsAndCells) {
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
  EXPECT_EQ(rwd_device_attr(d, RWD_A_BUFFER_SIZE, nullptr), 256);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_INIT_LENGTH, nullptr), 2);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_RESET_LENGTH, nullptr), 3);  // a NUL byte counts
  EXPECT_EQ(rwd_device_attr(d, RWD_A_LANDSCAPE_LENGTH, nullptr), 5);
  EXPECT_EQ(rwd_device_attr(d, RWD_A_ORIENTATION, nullptr), SM_RW_LANDSCAPE);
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
  EXPECT_EQ(text(RWD_A_BOX1 + RWD_BOX_VERTICAL), "|");
  EXPECT_EQ(text(RWD_A_BOX2 + RWD_BOX_TOP_LEFT), "+");
  rwd_device_close(d);
  const rw_handle big = create(devfile("b.bin", "line_buffer 1000\n"));
  EXPECT_EQ(rwd_device_attr(big, RWD_A_BUFFER_SIZE, nullptr), 1000);
  rwd_device_close(big);
}

TEST_F(DevfileTest, CodeTwoThirtyTwoAnswersTheLayoutQueryItself) {
  const rw_handle plain = create(devfile("a.bin", "page_lines 60\n"));
  sent().clear();
  EXPECT_EQ(rwd_device_attr(plain, RWD_A_ALT_LAYOUT, nullptr), 1);
  EXPECT_EQ(codes(), std::vector<int>{RWD_MSG_Q_ALT_LAYOUT});
  const rw_handle d = create(devfile("n.bin", "no_alt_layout 0\n"));
  sent().clear();
  EXPECT_EQ(rwd_device_attr(d, RWD_A_ALT_LAYOUT, nullptr), 0);
  EXPECT_TRUE(codes().empty());
  rwd_device_close(plain);
  rwd_device_close(d);
}

TEST_F(DevfileTest, OldDamagedAndMissingFilesAreRefused) {
  EXPECT_EQ(create(devfile("old.bin", "page_lines 60\n", 1536)), 0);
  EXPECT_TRUE(shown_contains("Input file is wrong version.")) << shown().size();
  const rw_handle newer = create(devfile("new.bin", "page_lines 60\n", 1537));
  EXPECT_NE(newer, 0);
  rwd_device_close(newer);
  shown().clear();
  EXPECT_EQ(create(devcap_temp("none.cap")), 0);
  EXPECT_TRUE(shown_contains("Cannot open binary file for input."));
  // An unknown code stops the loading; what came before it stays applied.
  const rw_handle d = rwd_device_create("rec", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  ASSERT_NE(d, 0);
  shown().clear();
  EXPECT_EQ(rwd_devfile_load(devfile("bad.bin", "page_lines 61\n12 5\npage_columns 99\n").c_str(), d), 0);
  EXPECT_TRUE(shown_contains("The binary report file is corrupt."));
  EXPECT_EQ(setup(d).height, 61000);
  EXPECT_NE(setup(d).width, 99000);
  rwd_device_close(d);
}

TEST_F(DevfileTest, ANameWithAnotherExtensionIsFoundAsBin) {
  devfile("ext.bin", "page_lines 50\n");
  const rw_handle d = create(devcap_temp("ext.cap"));
  ASSERT_NE(d, 0);
  EXPECT_EQ(setup(d).height, 50000);
  rwd_device_close(d);
}

class FontsetTest : public DevfileTest {
 protected:
  std::string seq(rw_handle fs, uint32_t attributes, const char *font = nullptr) {
    rwd_text_data t{};
    t.attributes = attributes;
    t.font_name = const_cast<char *>(font);
    int n = 0;
    const char *s = rw_fontset_sequence(fs, &t, &n);
    return std::string(s, static_cast<size_t>(n));
  }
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
  EXPECT_EQ(seq(fs, 0x02 | 0x08), "B-I-U-");  // 2 is "off"
  EXPECT_EQ(seq(fs, 0x01 | 0x04), "B+I+");
  EXPECT_EQ(seq(fs, 0), "B-I-");              // plain after bold italic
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
  EXPECT_EQ(seq(fs, 0x01 | 0x04).size(), 255u);
  EXPECT_EQ(seq(fs, 0, "F"), "new");
  const auto *set = static_cast<rw_fontset *>(rw_handle_get(RW_H_FONTSET, fs));
  ASSERT_NE(set->named, nullptr);
  EXPECT_EQ(set->named->next, nullptr);  // one entry for the name
  rwd_device_close(d);
}

TEST_F(FontsetTest, ASequenceWithoutItsLengthBecomesNoString) {
  const rw_handle fs = rw_fontset_new();
  ASSERT_NE(fs, 0);
  const unsigned char entry[] = {0, 2, 0x1b, 'E'}, cut[] = {0};
  for (int cut_length : {1, 0}) {  // half a length, then nothing at all
    off(fs);
    cfile *s = cf_open_memory_data(entry, sizeof entry);
    EXPECT_EQ(rw_fontset_read_entry(fs, 100, s), 2);
    cf_close(s, 0);
    EXPECT_EQ(seq(fs, 0x01), "\x1b" "E");
    off(fs);
    s = cut_length ? cf_open_memory_data(cut, cut_length) : cf_open_memory();
    ASSERT_NE(s, nullptr);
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
