// The text forms of compiled screens, menus and other binaries: both round
// trips, the hex fallback, damaged input and the programs' command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"
#include "tools/textcodec/record_text.h"

using namespace fw::textcodec;

namespace {

// Builds record files byte by byte.
struct builder {
  // The growing file image; every helper below appends to its end, so the order of calls is the
  // order of bytes in the file.
  bytes b;
  explicit builder(int type, int version = 1876) {
    // The constructor lays down twelve bytes: six fixed ones, the version, the type byte, a zero
    // for the lock and the format 256. The text form shows these as "file version 1876 type 0 lock
    // 0 format 256".
    add({'Q', 'V', 0, 12, 0, 0});
    u16(version);
    b.push_back(static_cast<uint8_t>(type));
    b.push_back(0);
    u16(256);
  }
  // Takes ints so that characters and numbers mix in one list; each is cut to its low eight bits.
  void add(std::initializer_list<int> v) {
    for (int x : v) b.push_back(static_cast<uint8_t>(x));
  }
  // High byte first: 1876 goes out as 0x07 0x54. Bits above the sixteenth are lost in the cast
  // that add() makes.
  void u16(unsigned v) { add({static_cast<int>(v >> 8), static_cast<int>(v & 255)}); }
  void str(const std::string &s, bool zero = true) {
    b.insert(b.end(), s.begin(), s.end());
    if (zero) b.push_back(0);
  }
  // Adds a short record around `content`.
  void record(int type, int subtype, int count, const bytes &content) {
    // The stored length counts the six header bytes as well as the content, so ten bytes of
    // content give 16. Content over 65,529 bytes would wrap this field; such a record needs the
    // long header that LongRecordsAndRecordsOverSixtyFourKilobytes builds by hand.
    add({type, subtype});
    u16(static_cast<unsigned>(content.size() + 6));
    u16(static_cast<unsigned>(count));
    b.insert(b.end(), content.begin(), content.end());
  }
  // The end marker has the shape of an empty short record: type 255, subtype 0, length 6 and count
  // 0.
  void end() { add({0xFF, 0, 0, 6, 0, 0}); }
};

// High byte first, as builder::u16 does: 259 becomes 0x01 0x03.
bytes be16(std::initializer_list<unsigned> v) {
  bytes r;
  for (unsigned x : v) {
    r.push_back(static_cast<uint8_t>(x >> 8));
    r.push_back(static_cast<uint8_t>(x));
  }
  return r;
}
bytes cat(std::initializer_list<bytes> parts) {
  bytes r;
  for (const bytes &p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}
bytes raw(std::initializer_list<int> v) {
  bytes r;
  for (int x : v) r.push_back(static_cast<uint8_t>(x));
  return r;
}
// No closing zero unless asked for, because some edits hold bare text whose end is known from the
// edit's length byte alone.
bytes text(const std::string &s, bool zero = false) {
  bytes r(s.begin(), s.end());
  if (zero) r.push_back(0);
  return r;
}
bytes item16(const bytes &rest) {  // prefixes an item with its 16-bit length
  // The length includes its own two bytes: numbers 1 and 1 followed by "alpha" with its zero are
  // ten bytes, so the item starts with 12.
  return cat({be16({static_cast<unsigned>(rest.size() + 2)}), rest});
}

// A screen with one record of every kind the text form lays out.
bytes kitchen_sink() {
  builder f(0);
  // Fifteen meaningful bytes, padded with zeros to 26 below. The size matters: a shorter screen
  // record is written as hex instead of as an item.
  bytes screen = raw({24, 80, 0x07, 0x00, 0x10, 0x00, 0x70, 0, 0, 0, 0, 0x02, 0x00, 0x00, 1});
  screen.resize(26, 0);
  f.record(1, 0, 0, screen);
  f.record(10, 0, 5, be16({2, 3, 0, 1, 14}));
  bytes layout = raw({10, 5, 0, 0, 0, 0, 0, 0, 4, 0});
  // An edit is a length byte, a type byte and its data, and the length counts the first two as
  // well: "name" gives 6. A zero where the next length would stand ends a list of edits.
  bytes name_edit = cat({raw({6, 1}), text("name")});
  // The first byte agrees with how many 16-bit numbers follow the eleven fixed bytes: 2 here for
  // {1, 2}, and 1 in field2 for {3}. The two must be changed together.
  bytes field1 = item16(cat({raw({2, 1, 0, 3, 10, 0x00, 0x07, 8, 0, 0x80, 0}), be16({1, 2}),
                             layout, name_edit, raw({0})}));
  bytes field2 = item16(cat({raw({1, 0, 0, 5, 10, 0x00, 0x07, 12, 0, 0x80, 0}), be16({3}),
                             raw({10, 5, 0, 0, 0, 0, 0, 0, 0, 0}), raw({0})}));
  f.record(11, 0, 2, cat({field1, field2}));
  f.record(13, 0, 1, cat({be16({1, 50}), raw({1, 0, 8, 0})}));
  f.record(16, 0, 1, item16(cat({be16({2}), raw({0x01}), be16({1, 3}), raw({0})})));
  f.record(19, 0, 1, item16(cat({be16({1}), be16({3}), cat({raw({7, 1}), text("tview")}), raw({0})})));
  f.record(35, 0, 1, item16(cat({be16({1}), be16({1}), be16({0})})));
  // The second text holds quotes and a control byte, so the round trip also covers escaping: it
  // must read "Say \"hi\"\x01" in the text form.
  f.record(20, 0, 2, cat({item16(cat({raw({1, 2, 0, 7, 5}), text("Title", true)})),
                          item16(cat({raw({2, 2, 0, 7, 9}), text("Say \"hi\"\x01", true)}))}));
  // The second number is the size of the edits with their closing zero: the edit "ttl" takes 5
  // bytes and the zero one more, hence 6.
  f.record(27, 0, 1, item16(cat({be16({1, 6}), raw({5, 1}), text("ttl"), raw({0})})));
  bytes box_plain = item16(cat({raw({0, 1, 1, 10, 40, 0, 7, 0, 7, 0, 7}), be16({0x10})}));
  // Unlike the plain box, this one has an edit and its closing zero before the flags, and four
  // bytes after them. Those last four are what the text form shows as tail "\x00\x01\x00\x02".
  bytes box_deck = item16(cat({raw({0, 12, 1, 20, 40, 0, 7, 0, 7, 0, 7}), raw({4, 103, 0, 1}),
                               raw({0}), be16({0x100}), be16({1, 2})}));
  f.record(25, 0, 2, cat({box_plain, box_deck}));
  // The second item has an empty value, which is still stored as a single zero byte. Without that
  // zero the record would not fit its layout.
  f.record(22, 0, 2, cat({item16(cat({be16({1, 1}), text("alpha", true)})),
                          item16(cat({be16({3, 2}), text("", true)}))}));
  // The property number stands in front of the items and is not part of an item's length.
  f.record(28, 0, 1, cat({be16({52}), item16(cat({be16({1, 2}), text("^go", true)}))}));
  f.record(23, 0, 0, raw({0x05, 0x00, 0x01}));
  f.record(30, 0, 2, cat({raw({6, 1}), text("main"), raw({3, 18, 'm'}), raw({0})}));
  // Both key numbers come first, then one block for each. A block's length byte counts itself: 5
  // covers "^ab" with its zero, and 11 covers "menu" and "Menu" with theirs. Only the second block
  // has a label.
  f.record(32, 0, 2, cat({be16({259, 260}), raw({5}), text("^ab", true), raw({11}), text("menu", true),
                          text("Menu", true)}));
  f.record(37, 1, 1, be16({0, 1}));
  f.record(41, 2, 0, raw({1, 2, 0}));
  f.record(41, 1, 0, raw({0, 1}));
  // Type 99 has no layout, so it must come out as hex. Its count of 7 has no relation to its three
  // bytes, which shows that the count is carried over as it stands.
  f.record(99, 3, 7, raw({1, 2, 3}));
  f.end();
  return f.b;
}

// Returns a value, so it can only use EXPECT: after a failure the caller goes on with whatever
// text there is. The name is main.scr for all families, also for menus.
std::string to_text(const bytes &b, family fam = family::form) {
  std::string out, err;
  EXPECT_TRUE(form_to_text(b, "main.scr", fam, out, err)) << err;
  return out;
}

// Drops the name found in the text; callers compare bytes only.
bytes to_stored(const std::string &t) {
  bytes out;
  std::string name, err;
  EXPECT_TRUE(text_to_form(t, out, name, err)) << err;
  return out;
}

TEST(TextForms, KitchenSinkRoundTripsBothWays) {
  // Both directions are needed: equal bytes show that the text loses nothing, and equal text shows
  // that writing it again is stable.
  bytes stored = kitchen_sink();
  std::string t = to_text(stored);
  EXPECT_EQ(t.rfind("S: main.scr\nfile version 1876 type 0 lock 0 format 256\n", 0), 0u) << t;
  bytes back = to_stored(t);
  EXPECT_EQ(back, stored);
  EXPECT_EQ(to_text(back), t);
  // Every laid-out record is written readably, the unknown one as hex.
  for (const char *want : {"record 1 screen\n  item rows 24 cols 80 attr 0x0700",
                           "record 11 fields", "    edit 1 \"name\"", "record 13 scrolling",
                           "record 16 groups", "record 19 table-views", "record 35 sync-groups",
                           "    no-edit-area", "text \"Say \\\"hi\\\"\\x01\"",
                           "record 27 text-edits", "record 25 boxes", "tail \"\\x00\\x01\\x00\\x02\"",
                           "item field 1 occurrence 1 value \"alpha\"",
                           "record 28 occurrence-properties\n  property 52",
                           "record 23 selections", "record 30 screen-edits\n  item\n    edit 1 \"main\"\n    edit 18 \"m\"\n",
                           "item key 260 string \"menu\" label \"Menu\"",
                           "record 37 card-members sub 1", "record 41 splitter sub 2",
                           "record 99 sub 3 count 7 hex\n  hex 010203\n", "\nend\n"})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
}

// A component stream record: type, value, word, payload.
bytes stream_record(unsigned type, unsigned value, uint32_t word, const bytes &payload) {
  // A ten-byte header whose last number is the length of the payload alone, unlike record() and
  // item16(), which count their headers too. The 32-bit word is stored high half first.
  return cat({be16({type, value, word >> 16, word & 0xFFFF, static_cast<unsigned>(payload.size())}), payload});
}

// Stream bytes cut into type-61 edits of `chunk` stream bytes.
bytes stream_edits(const bytes &s, size_t chunk = 252) {
  bytes out;
  // Each edit adds three bytes to its piece: length, type and a closing zero. With 252 stream
  // bytes the length is 255, the most one byte can hold, so a larger chunk would wrap it. An empty
  // stream gives no edits.
  for (size_t at = 0; at < s.size(); at += chunk) {
    size_t n = std::min(chunk, s.size() - at);
    out.push_back(static_cast<uint8_t>(n + 3));
    out.push_back(61);
    out.insert(out.end(), s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + n));
    out.push_back(0);
  }
  return out;
}

// A report screen: its tree in the screen's type-61 edits, a field and a
// display text with report bindings.
bytes report_screen(const bytes &stream_edit_bytes) {
  // File type 13 makes the name line start with "R:" although the caller still asks for
  // family::form.
  builder f(13);
  bytes screen = raw({24, 80, 0x07, 0x00, 0x10, 0x00, 0x70, 0, 0, 0, 0, 0x02, 0x00, 0x00, 1});
  screen.resize(26, 0);
  f.record(1, 0, 0, screen);
  // The first two bytes are placeholders, filled in once the size is known: 2 + 6 + 7 + 2 + 2
  // gives a length of 19. Type 61 on a field or a text is a binding, while in record 30 it carries
  // pieces of the report stream.
  bytes binding = cat({raw({0, 0}), be16({1, 4, 9999}), text("amount", true), text("g", true), text("d", true)});
  binding[0] = static_cast<uint8_t>(binding.size());
  binding[1] = 61;
  bytes field = item16(cat({raw({1, 0, 0, 3, 10, 0x00, 0x07, 8, 0, 0x80, 0}), be16({1}),
                            raw({10, 5, 0, 0, 0, 0, 0, 0, 4, 0}), binding, raw({0})}));
  f.record(11, 0, 1, field);
  f.record(20, 0, 1, item16(cat({raw({1, 2, 0, 7, 5}), text("Total", true)})));
  // Eleven bytes: length and type, three numbers, and three zeros that are the empty source, init
  // and update strings. With the zero that ends the list this makes the 12 in the next line.
  bytes text_binding = cat({raw({11, 61}), be16({2, 0, 0}), raw({0, 0, 0})});
  f.record(27, 0, 1, item16(cat({be16({1, 12}), text_binding, raw({0})})));
  // The stream edits stand between two ordinary ones, so the test also sees that the edits before
  // and after the tree keep their places.
  f.record(30, 0, 0, cat({raw({6, 1}), text("rpt", true), stream_edit_bytes, raw({4, 84, 2, 0}), raw({0})}));
  f.end();
  return f.b;
}

bytes sample_stream() {
  // Twelve records, 373 bytes in all; the 200 x's push it past one edit, so it is cut into 252 and
  // 121 bytes. Type 8 records become "prop" lines, named after the node they belong to: 0x0002 is
  // layout_lines under the format and 0x0003 is sql_statement under the detail. A value of 0xFFFF
  // reads as -1.
  bytes s = cat({stream_record(1, 0, 0, text("r", true)), stream_record(3, 0, 0x1, {}),
                 stream_record(8, 0, 0x0002, text("66", true)), stream_record(8, 0xFFFF, 0x10102, {}),
                 stream_record(5, 0, 0, text("d", true)), stream_record(8, 4, 0x0103, {}),
                 stream_record(8, 0, 0x0003, text("select * from t where name = '" + std::string(200, 'x') + "'", true)),
                 stream_record(9, 0, 59, {}), stream_record(9, 6, 58, raw({4, 58, 'c', 0, 0, 0})),
                 stream_record(7, 20, 0x10000, text("pr", true)), stream_record(6, 2, 0, {}),
                 stream_record(8, 0, 0x0005, text("body", true))});
  return s;
}

TEST(TextForms, AReportScreenWithATreeAndBindingsIsReadableAndExact) {
  bytes stream = sample_stream();
  ASSERT_GT(stream.size(), 252u);  // more than one edit
  bytes stored = report_screen(stream_edits(stream));
  std::string t = to_text(stored);
  for (const char *want : {"R: main.scr", "    report-stream\n      report 0 0x00000000 \"r\"\n      format 0 0x00000001\n",
                           "      prop format string 0 layout_lines \"66\"\n",
                           "      prop format int 1 layout_orientation -1\n",
                           "      prop detail string 0 sql_statement \"select * from t where",
                           "      edits 59\n      edits 58 \"\\x04:c\\x00\\x00\\x00\"\n",
                           "      action 20 0x00010000 \"pr\"\n      list 2\n",
                           "      prop action string 0 area \"body\"\n    edit 84 \"\\x02\\x00\"\n",
                           "    binding placement 1 value 4 context 9999 source \"amount\" init \"g\" update \"d\"\n",
                           "    binding placement 2 value 0 context 0 source \"\" init \"\" update \"\"\n"})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
  bytes back = to_stored(t);
  EXPECT_EQ(back, stored);
  EXPECT_EQ(to_text(back), t);
  // Written by hand: the edits come out cut at 252 again.
  std::string edited = t;
  edited.replace(edited.find("\"66\""), 4, "\"72\"");
  bytes changed = to_stored(edited);
  // The expected file is built from the stream's bytes, not from the text, so it checks the text
  // reader independently. "72" is as long as "66", so no length changes.
  bytes stream72 = stream;
  auto at = std::search(stream72.begin(), stream72.end(), std::begin("66"), std::end("66") - 1);
  *at = '7';
  *(at + 1) = '2';
  EXPECT_EQ(changed, report_screen(stream_edits(stream72)));
}

TEST(TextForms, AStreamThatWouldNotComeBackStaysRaw) {
  bytes damaged = sample_stream();
  damaged.resize(damaged.size() - 2);  // the last payload runs past the end
  bytes odd_cut = stream_edits(sample_stream(), 100);  // not cut at 252
  // In both cases decoding would lose something. The stream cut at 100 has pieces of 100, 100, 100
  // and 73 bytes, but writing it back would give 252 and 121. The edits therefore stay as plain
  // "edit 61" lines, and the bytes still match.
  for (const bytes &edits : {stream_edits(damaged), odd_cut}) {
    bytes stored = report_screen(edits);
    std::string t = to_text(stored);
    EXPECT_EQ(t.find("report-stream"), std::string::npos) << t;
    EXPECT_NE(t.find("    edit 61 \""), std::string::npos) << t;
    EXPECT_EQ(to_stored(t), stored);
  }
}

TEST(TextForms, RecordsThatDoNotFitTheirLayoutFallBackToHex) {
  builder f(0, 1536);
  // Seven bytes instead of the 26 that kitchen_sink() gives its screen record.
  f.record(1, 0, 0, raw({24, 80, 0, 7, 0, 0, 0}));  // an older, shorter screen record
  // A field item whose edit area has three bytes that are no edits.
  f.record(11, 0, 1, item16(cat({raw({1, 0, 0, 1, 1, 0, 7, 4, 0, 0x80, 0}), be16({1}),
                                 raw({0, 9, 9})})));
  f.record(22, 0, 1, item16(cat({be16({1, 1}), text("x")})));  // value without its zero
  f.end();
  std::string t = to_text(f.b);
  // A hex record states its count in its heading, since it has no item lines to take it from. One
  // that falls back does not spoil the file: the bytes still come back exactly.
  EXPECT_NE(t.find("record 1 count 0 hex"), std::string::npos) << t;
  EXPECT_NE(t.find("record 11 count 1 hex"), std::string::npos) << t;
  EXPECT_NE(t.find("record 22 count 1 hex"), std::string::npos) << t;
  EXPECT_EQ(to_stored(t), f.b);
}

TEST(TextForms, LongRecordsAndRecordsOverSixtyFourKilobytes) {
  builder f(0);
  bytes big;
  for (int i = 0; i < 400; ++i) {
    std::string v(200, static_cast<char>('a' + i % 26));
    // Each item is 2 + 4 + 201 = 207 bytes, so the 400 of them take 82,800, well past what a
    // 16-bit length can express.
    bytes it = item16(cat({be16({1, static_cast<unsigned>(i + 1)}), text(v, true)}));
    big.insert(big.end(), it.begin(), it.end());
  }
  // A long-form record of more than 65535 bytes.
  f.add({22, 0, 0, 0});
  f.u16(400);
  uint32_t total = static_cast<uint32_t>(big.size() + 12);
  f.add({static_cast<int>(total >> 24), static_cast<int>((total >> 16) & 255),
         static_cast<int>((total >> 8) & 255), static_cast<int>(total & 255), 0, 0});
  f.b.insert(f.b.end(), big.begin(), big.end());
  f.end();
  std::string t = to_text(f.b);
  EXPECT_NE(t.find("record 22 values long\n"), std::string::npos);
  EXPECT_EQ(to_stored(t), f.b);
  // Without "long" the record cannot be stored.
  std::string shortened = t;
  // The word "long" alone chooses the header. The reader does not switch to it by itself when the
  // content is too big, but reports an error.
  shortened.replace(shortened.find(" long\n"), 6, "\n");
  bytes out;
  std::string name, err;
  EXPECT_FALSE(text_to_form(shortened, out, name, err));
  EXPECT_NE(err.find("longer than 65535"), std::string::npos) << err;
}

TEST(TextForms, QdHeadersDamagedTailsAndForeignFiles) {
  bytes b = kitchen_sink();
  // With this header the file line falls back to raw bytes, so nothing of the header is lost,
  // while the rest is still converted.
  b[1] = 'D';
  std::string t = to_text(b);
  EXPECT_NE(t.find("file raw \"QD"), std::string::npos);
  EXPECT_EQ(to_stored(t), b);

  bytes cut = kitchen_sink();
  // The last 32 bytes are the end marker and three records, so cutting 40 leaves just two bytes of
  // the type 37 record's header. They are kept under "trailing".
  cut.resize(cut.size() - 40);  // ends inside a record
  t = to_text(cut);
  EXPECT_NE(t.find("\ntrailing\n"), std::string::npos);
  EXPECT_EQ(to_stored(t), cut);

  std::string out, err;
  EXPECT_FALSE(form_to_text(text("plain text, not a form"), "x", family::form, out, err));
  // A well-formed file of the wrong family: type 12 is a menu, so reading it as a form must fail
  // and name the type.
  builder menu(12);
  menu.end();
  EXPECT_FALSE(form_to_text(menu.b, "x", family::form, out, err));
  EXPECT_NE(err.find("file type 12"), std::string::npos);
}

TEST(TextForms, BadTextGivesALineNumberedError) {
  // Each text has one mistake, and the error has to contain the given words. Where a line number
  // is expected it is 4, as the name, file and record lines come before the item. The field number
  // 70000 fails because it does not fit in 16 bits.
  struct row {
    const char *text;
    const char *error;
  } rows[] = {
      {"file version 1 type 0 lock 0 format 0\n", "name line"},
      {"S: x\nfile version 1 type 0 lock 0\n", "missing format"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nrecord 22 values\n  item field 1\n",
       "line 4: missing occurrence"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nrecord 22 values\n"
       "  item field 70000 occurrence 1 value \"a\"\n",
       "line 4: bad field"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nrecord 20 texts\n"
       "  item row 1 col 1 attr 7 text \"a\n",
       "line 4: bad quoted text"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nrecord 99 stuff\n", "no layout"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nrecord 99 hex\n  hex 0g\n", "bad hex"},
      {"S: x\nfile version 1 type 0 lock 0 format 0\nwhatever\n", "record, end or trailing"},
  };
  for (const row &r : rows) {
    bytes out;
    std::string name, err;
    EXPECT_FALSE(text_to_form(r.text, out, name, err)) << r.text;
    EXPECT_NE(err.find(r.error), std::string::npos) << r.text << " -> " << err;
  }
}

bytes sample_menu() {
  builder m(12);
  // The zero that opens {0, 9, 2} closes "main"; 9 and 2 then start the title's edit, 2 + 6 + 1
  // bytes long. Of the final two zeros, the first closes the title and the second ends the list.
  m.record(1, 0, 0, cat({be16({0x0100}), raw({7, 1}), text("main"), raw({0, 9, 2}),
                         text("Main m"), raw({0, 0})}));
  // Four numbers come before the edits: type, mnemonic ('F' is shown as 70), accel and flags. The
  // edit of type 15 holds 0xFFFE, shown as order -2, so it is read as signed.
  bytes item1 = cat({be16({1, 'F', 0, 0x0100}), raw({8, 6}), text("&File"), raw({0}),
                     raw({7, 8}), text("file"), raw({0}), raw({4, 15, 0xFF, 0xFE}), raw({0})});
  // Edit type 99 has no name in the text form and must survive as a "raw" line.
  bytes item2 = cat({be16({2, 0, 0x8000, 0xC100}), raw({6, 7}), text("^go"), raw({0}),
                     raw({4, 99, 1, 2}), raw({0})});
  m.record(2, 0, 2, cat({item1, item2}));
  // The menu that item1 names as its submenu, here with an items record that is empty.
  m.record(1, 0, 0, cat({be16({0x0040}), raw({7, 1}), text("file"), raw({0, 0})}));
  m.record(2, 0, 0, {});
  m.end();
  return m.b;
}

TEST(TextForms, MenuFilesRoundTripWithTheirItems) {
  bytes stored = sample_menu();
  std::string t = to_text(stored, family::menu);
  EXPECT_EQ(t.rfind("FILE: main.scr\n", 0), 0u);
  for (const char *want : {"record 1 menu\n  item flags 0x0100\n    name \"main\"\n    title \"Main m\"",
                           "  item type 1 mnemonic 70 accel 0 flags 0x0100\n    label \"&File\"\n"
                           "    submenu \"file\"\n    order -2\n",
                           "    raw 99 \"\\x01\\x02\"", "record 2 items\n  "})
    EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
  EXPECT_EQ(to_stored(t), stored);
  EXPECT_EQ(to_text(to_stored(t), family::menu), t);
}

TEST(TextForms, NameLines) {
  // The cases fix the rules for a name line: the key matches in either case, blanks inside a name
  // stay, and a "//" or "#" comment after a blank is dropped. In "a#b" no blank comes before the
  // "#", so it belongs to the name.
  struct row {
    const char *line, *key, *name;
    bool ok;
  } rows[] = {
      {"S: main", "S:", "main", true},
      {"s:   my screen.scr   // comment", "S:", "my screen.scr", true},
      {"FILE: m.mnu # note", "FILE:", "m.mnu", true},
      {"S: a#b", "S:", "a#b", true},
      {"R: rep", "S:", "", false},
  };
  for (const row &r : rows) {
    std::string name;
    EXPECT_EQ(parse_name_line(r.line, r.key, name), r.ok) << r.line;
    if (r.ok) { EXPECT_EQ(name, r.name) << r.line; }
  }
}

TEST(TextForms, HexRoundTrip) {
  bytes any;
  // Since 7 and 256 share no factor, the first 256 steps produce each byte value once.
  for (int i = 0; i < 300; ++i) any.push_back(static_cast<uint8_t>(i * 7));
  std::string t = bin_to_hex(any, "x.bin");
  bytes back;
  std::string name, err;
  ASSERT_TRUE(hex_to_bin(t, back, name, err)) << err;
  EXPECT_EQ(back, any);
  EXPECT_EQ(name, "x.bin");
  EXPECT_EQ(bin_to_hex(back, name), t);
  // An odd number of digits first, then characters that are no hex digits.
  EXPECT_FALSE(hex_to_bin("HEX: y\nabc\n", back, name, err));
  EXPECT_FALSE(hex_to_bin("HEX: y\nzz\n", back, name, err));
}

// A box of several rows needs a kind in its flags; lines and boxes that
// have one, and one-row boxes (horizontal lines), pass quietly.
TEST(TextForms, BoxesOfSeveralRowsWithoutAKindAreWarnedAbout) {
  // The second and third rows have flags set, 0x4000 and 0x0001, yet are warned about: those bits
  // do not count as a kind. The last row has no flags but passes, since its top and bottom are
  // both 5.
  const struct {
    const char *box;
    bool warned;
  } cases[] = {
      {"style 0 top 2 left 2 bottom 10 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0000 tail \"\"", true},
      {"style 0 top 2 left 2 bottom 10 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x4000 tail \"\"", true},
      {"style 0 top 2 left 2 bottom 3 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0001 tail \"\"", true},
      {"style 0 top 2 left 2 bottom 10 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0010 tail \"\"", false},
      {"style 0 top 2 left 9 bottom 10 right 9 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0008 tail \"\"", false},
      {"style 0 top 1 left 2 bottom 8 right 46 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0100 tail \"\"", false},
      {"style 0 top 2 left 2 bottom 9 right 32 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0040 tail \"\"", false},
      {"style 0 top 2 left 24 bottom 18 right 68 attr 0x8700 attr2 0x8700 attr3 0x8700 bflags 0x0080 tail \"\"", false},
      {"style 0 top 5 left 2 bottom 5 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 bflags 0x0000 tail \"\"", false},
  };
  for (const auto &c : cases) {
    const std::string text = std::string("S: b\nfile version 1876 type 0 lock 0 format 256\nrecord 25 boxes\n  item ") +
                             c.box + "\nend\n";
    const std::vector<std::string> w = box_kind_warnings(text);
    // Stops here on a wrong count, as w[0] below needs an element.
    ASSERT_EQ(w.size(), c.warned ? 1u : 0u) << c.box;
    if (c.warned) {
      EXPECT_NE(w[0].find("line 4:"), std::string::npos) << w[0];
    }
  }
  // The same item outside the box record is no box.
  EXPECT_TRUE(box_kind_warnings("S: b\nrecord 20 texts\n  item top 1 bottom 5 bflags 0x0000\nend\n").empty());
}

// Every box of the sample application's screens carries the kind it is
// drawn as (the terminal draws a frame for a box without one, the
// presentation layer a line).
TEST(TextForms, TheSampleScreensGiveEveryBoxItsKind) {
  int screens = 0;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(FW_SOURCE_DIR) + "/demo")) {
    if (entry.path().extension() != ".txt") continue;
    std::string text, err;
    ASSERT_TRUE(read_text(entry.path().string(), text, err)) << err;
    // The folder may hold other text files; only those that start with a screen's name line are
    // checked.
    if (text.rfind("S:", 0) != 0) continue;
    ++screens;
    // Comparing with an empty list, rather than asking whether it is empty, prints the warnings on
    // a failure.
    EXPECT_EQ(box_kind_warnings(text), std::vector<std::string>{}) << entry.path();
  }
  // Without this the test would pass if the folder held no screens.
  EXPECT_GT(screens, 0);
}

// ---- the programs ----

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  // Runs "program args..." of the build in the test's directory.
  int run(const std::string &args) {
    // The first word picks the program and the rest are its arguments; quoted names keep their
    // blanks. An empty command gives -1, which matches no status the tests expect.
    std::vector<std::string> w = fw::test::words(args);
    if (w.empty()) return -1;
    fw::test::RunOptions opt;
    // File names in the arguments and in a text's name line are relative, so they must resolve
    // inside the test's own folder.
    opt.cwd = dir_;
    opt.with_stderr = false;
    std::string program = fw::test::program_path(FW_BIN_DIR, w.front());
    w.erase(w.begin());
    return fw::test::run_program(program, w, opt).status;
  }
  fw::test::TempDir tmp_{"f2asc"};
  std::string path(const std::string &n) { return dir_ + "/" + n; }
  std::string dir_;
};

TEST_F(Programs, F2ascBothDirectionsWithNamesThatHoldBlanks) {
  std::string err;
  ASSERT_TRUE(write_file(path("my form.scr"), kitchen_sink(), err)) << err;
  ASSERT_EQ(run("f2asc -af 'my form.txt' 'my form.scr'"), 0);
  std::string t;
  ASSERT_TRUE(read_text(path("my form.txt"), t, err));
  EXPECT_EQ(t.rfind("S: my form.scr\n", 0), 0u);
  // The name line says where the stored form goes.
  t.replace(0, t.find('\n'), "S: again.scr");
  ASSERT_TRUE(write_text(path("again.txt"), t, err));
  // No target is given, so the name line just replaced decides it: again.scr is written.
  ASSERT_EQ(run("f2asc -bf again.txt"), 0);
  bytes back;
  ASSERT_TRUE(read_file(path("again.scr"), back, err)) << err;
  EXPECT_EQ(back, kitchen_sink());
  // A wrong option gives 2, and a file that cannot be read gives 1.
  EXPECT_EQ(run("f2asc -xx a b"), 2);
  EXPECT_EQ(run("f2asc -af out.txt missing.scr"), 1);
}

TEST_F(Programs, AFailedConversionLeavesTheTargetAlone) {
  std::string err;
  bytes old = {1, 2, 3};
  ASSERT_TRUE(write_file(path("keep.scr"), old, err));
  // The name line points at the existing file, but the file line lacks its other values. The
  // conversion therefore fails after the target is known, and the old three bytes must still be
  // there.
  ASSERT_TRUE(write_text(path("bad.txt"), "S: keep.scr\nfile version 1\n", err));
  EXPECT_EQ(run("f2asc -bf bad.txt"), 1);
  bytes now;
  ASSERT_TRUE(read_file(path("keep.scr"), now, err));
  EXPECT_EQ(now, old);
}

// f2asc converts a screen whose box has no kind, and says so on its
// standard error.
TEST_F(Programs, F2ascWarnsOfABoxWithoutAKind) {
  std::string err;
  ASSERT_TRUE(write_text(path("frame.txt"),
                         "S: frame.scr\nfile version 1876 type 0 lock 0 format 256\nrecord 1 screen\n"
                         "  item rows 12 cols 62 attr 0x0000 sflags2 0x00 border-attr 0x0000 sflags 0x00000000 wkind 0\n"
                         "record 25 boxes\n"
                         "  item style 0 top 2 left 2 bottom 10 right 60 attr 0x0007 attr2 0x0007 attr3 0x0007 "
                         "bflags 0x0000 tail \"\"\nend\n",
                         err))
      << err;
  // run() would not do here: it leaves out standard error and returns only the status, while this
  // test needs the warning's text.
  fw::test::RunOptions opt;
  opt.cwd = dir_;
  const auto r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "f2asc"), {"-bf", "frame.txt"}, opt);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("frame.txt: warning: line 6: the box over rows 2 to 10 has no kind"), std::string::npos)
      << r.output;
  bytes stored;
  EXPECT_TRUE(read_file(path("frame.scr"), stored, err)) << err;
}

TEST_F(Programs, M2ascAndBin2hex) {
  std::string err;
  ASSERT_TRUE(write_file(path("m.mnu"), sample_menu(), err));
  ASSERT_EQ(run("m2asc -af m.txt m.mnu"), 0);
  // A second name overrides the name line, which still says m.mnu.
  ASSERT_EQ(run("m2asc -bf m.txt m2.mnu"), 0);
  bytes a, b;
  ASSERT_TRUE(read_file(path("m2.mnu"), b, err));
  EXPECT_EQ(b, sample_menu());

  // Includes a zero and 0xFF, bytes that handling as plain text could lose.
  bytes any = {0, 1, 2, 0xFF, 'Q'};
  ASSERT_TRUE(write_file(path("x.bin"), any, err));
  ASSERT_EQ(run("bin2hex -cf x.txt x.bin"), 0);
  ASSERT_EQ(run("bin2hex -xf x.txt y.bin"), 0);
  ASSERT_TRUE(read_file(path("y.bin"), a, err));
  EXPECT_EQ(a, any);
}

}  // namespace
