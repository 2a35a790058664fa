// Key and video files, and the settings and inquiry codes they feed.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/streams/record_file.h"
#include "foundation/tests/record_bytes.h"

namespace {

using fwtest::RecordFile;

// Key rows of width `width`: {key, bytes}.
std::string rows(int width, std::initializer_list<std::pair<int, const char *>> list) {
  std::string body;
  for (auto [key, bytes] : list) {
    fwtest::u16(body, static_cast<unsigned>(key));
    std::string b(bytes);
    b.resize(static_cast<size_t>(width), '\0');
    body += b;
  }
  return body;
}

std::string labels(std::initializer_list<std::pair<int, const char *>> list) {
  std::string pairs, pool;
  for (auto [key, text] : list) {
    fwtest::u16(pairs, static_cast<unsigned>(key));
    fwtest::u16(pairs, static_cast<unsigned>(pool.size()));
    pool += std::string(text) + '\0';
  }
  return pairs + pool;
}

// A video file with the given strings (index = position).
std::string video(const std::vector<std::string> &strings) {
  std::string area(1, '\0'), index;
  for (const auto &s : strings) {
    if (s.empty()) {
      fwtest::u16(index, 0);
      continue;
    }
    fwtest::u16(index, static_cast<unsigned>(area.size()));
    area += s + '\0';
  }
  return RecordFile(8).record(1, 0, 0, area).record(2, 0, static_cast<unsigned>(strings.size()), index).end();
}

class KeysVideo : public ::testing::Test {
 protected:
  void TearDown() override {
    fw::keys_video::reset();
    fw::inquire::reset();
    fw::messages::reset();
  }
};

TEST_F(KeysVideo, KeyFileWithRowsLabelsAndNamedTables) {
  std::string file = RecordFile(7)
                         .record(11, 3, 3, rows(3, {{283, "\x1b[A"}, {0x6101, "\x1bOP"}, {0x6101, "\x1b[1"}}))
                         .record(12, 0, 2, labels({{0x6101, "F1"}, {0x6101, "F1b"}}))
                         .record(13, 0, 0, std::string("wordwrap") + '\0')
                         .record(11, 0, 1, rows(6, {{266, "\r"}}))
                         .end();
  ASSERT_EQ(key_init_image(file.data()), 0);
  ASSERT_EQ(key_table_loaded(), 1);
  key_xlate_table *named = key_tables();
  ASSERT_NE(named, nullptr);
  EXPECT_STREQ(named->name, "wordwrap");
  ASSERT_EQ(named->n_rows, 1);
  EXPECT_EQ(named->rows[0].key, 266);
  key_xlate_table *main = named->next;
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->name, nullptr);
  EXPECT_EQ(main->flags, KEY_TABLE_ACTIVE | KEY_TABLE_OWNS);
  ASSERT_EQ(main->n_rows, 3);
  EXPECT_EQ(std::memcmp(main->rows[0].input, "\x1b[A\0\0\0\0\0", 8), 0);
  EXPECT_STREQ(main->rows[1].label, "F1");
  EXPECT_STREQ(main->rows[2].label, "F1b") << "the second label goes to the next row of the key";
  EXPECT_EQ(main->rows[0].label, nullptr);
}

TEST_F(KeysVideo, NameBeforeAnyRowsNamesTheFirstTable) {
  std::string file = RecordFile(7).record(13, 0, 0, "optionmenu").record(11, 0, 1, rows(6, {{259, "\x1b"}})).end();
  ASSERT_EQ(key_init_image(file.data()), 0);
  ASSERT_NE(key_tables(), nullptr);
  EXPECT_STREQ(key_tables()->name, "optionmenu");
  EXPECT_EQ(key_tables()->next, nullptr);
}

// Damage is "bad file format" (-5), a file that cannot be opened -3: start-up
// reports each with the file's name.
TEST_F(KeysVideo, DamagedKeyFilesFail) {
  std::string whole = RecordFile(7).record(11, 0, 1, rows(6, {{259, "\x1b"}})).end();
  std::string cut = whole.substr(0, whole.size() - 4);  // no end record: keys would be missing
  for (const std::string &bad : {RecordFile(8).end(), RecordFile(7).record(11, 2, 100, "xx").end(),
                                 RecordFile(7).record(11, 9, 1, rows(9, {{1, "x"}})).end()})
    EXPECT_EQ(key_init_image(bad.data()), -5);
  std::string path = fwtest::write_temp("keys_cut.bin", cut);
  EXPECT_EQ(sm_n_keyinit(path.c_str()), -5);
  EXPECT_EQ(key_tables(), nullptr);
  EXPECT_EQ(sm_n_keyinit("/nonexistent/keys.bin"), -3);
  // A label record that cannot be read is passed over.
  std::string file = RecordFile(7).record(11, 1, 1, rows(1, {{259, "\x1b"}})).record(12, 0, 30, "x").end();
  EXPECT_EQ(key_init_image(file.data()), 0);
}

TEST_F(KeysVideo, VideoFileSetsSizesMasksAndDefaults) {
  std::vector<std::string> s(30);
  s[2] = "\x18";
  s[3] = "P";
  s[17] = std::string("\x12\x34", 2);
  s[23] = "\x01\x02";
  s[26] = "\x03";  // 7 and 0x700 into the line mask
  ASSERT_EQ(sm_vinit(video(s).data()), 0);
  EXPECT_EQ(sm_inquire(I_MXLINES), 24);
  EXPECT_EQ(sm_inquire(I_NLINES), 23) << "without string 29 the status line takes the last row";
  EXPECT_EQ(sm_inquire(I_NCOLMS), 80);
  EXPECT_EQ(sm_inquire(I_LMASK), 0x1234 | 0x707);
  EXPECT_EQ(sm_inquire(I_AMASK), 0x0102);
  EXPECT_STREQ(sm_pinquire(80), "v");
  EXPECT_STREQ(sm_pinquire(81), "<>-#^v|#");
  EXPECT_STREQ(sm_pinquire(67), "X");
  EXPECT_STREQ(sm_pinquire(68), " ");
  EXPECT_EQ(static_cast<unsigned char>(sm_pinquire(74)[1]), 104);
  EXPECT_STREQ(sm_pinquire(2), "\x18");
  EXPECT_STREQ(sm_pinquire(40), "");
}

// String 50 takes display lines from the screen: with its third byte's
// bit 1, one line when bit 0 is set, else two.
TEST_F(KeysVideo, DisplayLinesGiveWayToString50) {
  const struct {
    const char *s50;
    int lines;
  } cases[] = {{"", 24}, {"\x01\x01\x01", 24}, {"\x01\x01\x02", 22}, {"\x01\x01\x03", 23}};
  for (const auto &c : cases) {
    std::vector<std::string> s(60, "");
    s[2] = "\x18";
    s[3] = "P";
    s[29] = "\x01";  // a status line of its own: no row taken for it
    s[50] = c.s50;
    ASSERT_EQ(sm_vinit(video(s).data()), 0) << c.s50;
    EXPECT_EQ(sm_inquire(I_NLINES), c.lines) << static_cast<int>(c.s50[0] ? c.s50[2] : 0);
    fw::keys_video::reset();
    fw::inquire::reset();
  }
}

TEST_F(KeysVideo, VideoIndexBeyond82UsesTheFirst82) {
  std::vector<std::string> s(90, "");
  s[2] = "\x19";
  s[3] = "P";
  s[81] = "abc";
  s[85] = "ignored";
  ASSERT_EQ(sm_vinit(video(s).data()), 0);
  EXPECT_STREQ(sm_pinquire(81), "abc");
  EXPECT_EQ(sm_pinquire(85), nullptr);
}

TEST_F(KeysVideo, DamagedVideoFilesFail) {
  std::string index_past_area = RecordFile(8).record(1, 0, 0, std::string("\0ab\0", 4)).record(2, 0, 1, "\x10\x00").end();
  std::string area_missing = RecordFile(8).record(2, 0, 0, "").end();
  std::string count_past_record = RecordFile(8).record(1, 0, 0, std::string(1, '\0')).record(2, 0, 50, "\x00").end();
  for (const std::string &bad : {index_past_area, area_missing, count_past_record, RecordFile(7).end()})
    EXPECT_EQ(sm_vinit(bad.data()), -5);
  // At the bound: an offset at the area's end is an empty string, one further is damage.
  for (unsigned end : {5u, 6u}) {
    std::string index;
    for (unsigned off : {0u, end, 1u, 3u}) fwtest::u16(index, off);
    std::string file = RecordFile(8).record(1, 0, 0, std::string("\0\x18\0P\0", 5)).record(2, 0, 4, index).end();
    EXPECT_EQ(sm_vinit(file.data()), end == 5 ? 0 : -5) << end;
  }
  EXPECT_STREQ(sm_pinquire(1), "");
  EXPECT_EQ(sm_n_vinit("/nonexistent/vid.bin"), -3);
}

// A label record that claims more bytes than the file holds is refused
// before any memory is asked for it.
TEST_F(KeysVideo, LabelRecordLongerThanTheFileIsRefusedBeforeAllocating) {
  std::string bytes = RecordFile(7).long_record(12, 0, 1, 0xDB04E0F0u, std::string("\x01\x02\x00\x00" "ab\0", 7)).end();
  cfile *s = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_NE(s, nullptr);
  cf_file_header fh{};
  cf_record_header h{};
  ASSERT_EQ(cf_read_file_header(s, &fh), 0);
  // The header reader refuses the record itself; the label reader must also
  // refuse such a header when it is handed one.
  ASSERT_EQ(cf_read_header(s, &h), -1);
  cf_clear_error(s);
  key_xlate_table table{};
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(key_labels_read(s, &h, &table), -1);
  void *untouched = sm_fmalloc(1);  // the one failure asked for is still pending
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(untouched, nullptr);
  sm_ffree(untouched);
  EXPECT_EQ(table.label_pool, nullptr);
  cf_close(s, 0);
}

TEST_F(KeysVideo, VideoAreaLongerThanTheFileFails) {
  std::string bytes = RecordFile(8).long_record(1, 0, 0, 0xFCFCFCFCu, std::string("\0ab\0", 4)).end();
  std::string path = fwtest::write_temp("vid_long.bin", bytes);
  EXPECT_EQ(sm_n_vinit(path.c_str()), -5);
  EXPECT_FALSE(video_loaded());
}

TEST_F(KeysVideo, PresentationDefaults) {
  ASSERT_EQ(rt_gui_video_defaults(), 0);
  EXPECT_EQ(sm_inquire(I_NLINES), 254);
  EXPECT_EQ(sm_inquire(I_MXCOLMS), 254);
  EXPECT_EQ(sm_inquire(I_LMASK), 0x8787);
  EXPECT_STREQ(sm_pinquire(72), "PI");
  EXPECT_STREQ(sm_pinquire(61), "7");
  EXPECT_EQ(sm_pinquire(20), nullptr);
  EXPECT_EQ(video_loaded(), 1);
}

TEST_F(KeysVideo, IntegerSettingsAndToggles) {
  // Insert and add modes only toggle: a value that differs in bit 0 alone.
  // They are the key reader's when the executive fills the slots, and kept
  // here when the foundation runs alone.
  struct Step {
    int code, value, returned, after;
  } steps[] = {{I_INSMODE, 1, 0, 1}, {I_INSMODE, 3, 1, 1}, {I_INSMODE, 0, 1, 0},
               {I_ADDMODE, 2, 0, 0}, {I_ADDMODE, 1, 0, 1}, {I_ADDMODE, 0, 1, 0}};
  const inq_layer_hooks filled = inq_hooks;
  for (bool alone : {false, true}) {
    if (alone) inq_hooks.key_mode = nullptr, inq_hooks.key_mode_toggle = nullptr;
    for (const Step &st : steps) {
      EXPECT_EQ(sm_iset(st.code, st.value), st.returned) << alone << " " << st.code << " " << st.value;
      EXPECT_EQ(sm_inquire(st.code), st.after) << alone << " " << st.code << " " << st.value;
    }
  }
  inq_hooks = filled;
  EXPECT_EQ(sm_inquire(I_UCRSR), 1);
  EXPECT_EQ(sm_iset(I_NOMSG, 3), 0);
  EXPECT_EQ(sm_inquire(I_NOMSG), 3);
  EXPECT_EQ(sm_iset(12, 1), -1);
  EXPECT_EQ(sm_inquire(16392), -1);
  EXPECT_EQ(sm_inquire(I_FLDNO), -1) << "no current screen";
}

TEST_F(KeysVideo, StringSettings) {
  EXPECT_STREQ(sm_pinquire(16386), "QV");
  EXPECT_STREQ(sm_pinquire(P_VERNO), "5.4");
  EXPECT_STREQ(sm_pinquire(P_YES), "yY");
  sm_pset(P_YES, "jJ");
  EXPECT_STREQ(sm_pinquire(P_YES), "jJ");
  sm_pset(P_DECIMAL, ",");
  EXPECT_STREQ(sm_pinquire(P_DECIMAL), ",");
  EXPECT_EQ(sm_pinquire(9999), nullptr);
}

}  // namespace
