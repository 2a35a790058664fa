/*
 * Tests how scrolling arrays are tied into synchronised groups, how colours and fonts are
 * resolved, and how groups are read from a compiled form. Each test builds fields on the fixture's
 * screen, and their element numbers, given in order of creation, decide ring order and what a form
 * entry refers to. Colour tests parse a sample file into tables shared by the whole process, so
 * later lookups depend on the last parse or load. The reading tests assemble entries byte by byte,
 * run them through a memory stream and then inspect the groups on the screen.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "colour_file_fixture.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "foundation/library/file_search.h"
#include "foundation/streams/streams.h"
#include "screen_fixture.h"

using namespace fwtest;
using Bytes = std::vector<uint8_t>;

namespace {

class SyncTest : public ScreenTest {};

TEST_F(SyncTest, RingKeepsElementOrder) {
  fld_record *f9 = nullptr, *f2 = nullptr, *f5 = nullptr;
  // Element numbers 2, 5 and 9 need fillers in between.
  add_field(s, 0, 0, 3, 1);
  // The first filler takes number 1, this array 2 to 4, the next 5 to 7 and the second filler 8,
  // so the last array starts at 9.
  f2 = add_field(s, 1, 0, 3, 3);
  f5 = add_field(s, 1, 10, 3, 3);
  add_field(s, 20, 0, 3, 1);
  f9 = add_field(s, 1, 20, 3, 3);
  ASSERT_EQ(f2->elems[0].number, 2);
  ASSERT_EQ(f5->elems[0].number, 5);
  ASSERT_EQ(f9->elems[0].number, 9);
  grp_sync *g = grp_sync_new(s, "cols");
  // Attached as 5, 2, 9, so the order checked below can only come from the element numbers.
  ASSERT_EQ(grp_sync_attach(g, f5), 0);
  ASSERT_EQ(grp_sync_attach(g, f2), 0);
  ASSERT_EQ(grp_sync_attach(g, f9), 0);
  fld_record *order[3] = {};
  ASSERT_EQ(grp_sync_members(g, order, 3), 3);
  EXPECT_EQ(order[0], f2);
  EXPECT_EQ(order[1], f5);
  EXPECT_EQ(order[2], f9);
  // The group points at the scroll record of its lowest-numbered member. The arrays had no such
  // record before; attaching made them scroll.
  EXPECT_EQ(g->ring, f2->scroll);
  EXPECT_EQ(f9->scroll->sync, g);
  grp_sync_detach(f2);
  grp_sync_detach(f5);
  grp_sync_detach(f9);
  EXPECT_EQ(g->ring, nullptr);
  // A detached array keeps its scroll record, with the ring closed on itself instead of ending in
  // null.
  EXPECT_EQ(f9->scroll->ring_next, f9->scroll);
}

TEST_F(SyncTest, SettingsAndRefusals) {
  fld_record *a = add_field(s, 1, 0, 3, 8);
  grp_sync *g = grp_sync_new_default(s);
  EXPECT_STREQ(obj_name(g), "sync1");
  ASSERT_EQ(grp_sync_attach(g, a), 0);
  ASSERT_EQ(grp_sync_set(g, SYNC_INCR, 6), 0);
  // A refused setting changes nothing: the increment of 6 set just before is still there.
  ASSERT_EQ(grp_sync_set(g, SYNC_ROWS, 0), -1);
  EXPECT_EQ(g->scroll_incr, 6);
  ASSERT_EQ(grp_sync_set(g, SYNC_CIRCULAR, 1), 0);
  EXPECT_EQ(g->syflags & SC_CIRCULAR, SC_CIRCULAR);
  // The circular bit is kept in the group and in its members' scroll records, and setting it on
  // the group updates both.
  EXPECT_EQ(a->scroll->scflags & SC_CIRCULAR, SC_CIRCULAR);
  ASSERT_EQ(grp_sync_set(g, SYNC_CIRCULAR, 0), 0);
  EXPECT_EQ(g->syflags & SC_CIRCULAR, 0);
  fld_record *combo = add_field(s, 12, 0, 3, 8, nullptr, WT_COMBO);
  EXPECT_EQ(grp_sync_attach(g, combo), -1);
}

TEST_F(SyncTest, RowsClampTheIncrement) {
  grp_sync *g = grp_sync_new(s, "empty");
  g->scroll_incr = 6;
  ASSERT_EQ(grp_sync_set(g, SYNC_ROWS, 4), 0);
  // The increment is held to one less than the rows, but never below 1: four rows turn 6 into 3,
  // and a single row gives 1, not 0.
  EXPECT_EQ(g->scroll_incr, 3);
  ASSERT_EQ(grp_sync_set(g, SYNC_ROWS, 1), 0);
  EXPECT_EQ(g->scroll_incr, 1);
}

TEST_F(SyncTest, CollectRefusesOtherSizesAndCopyRenames) {
  fld_record *a = add_field(s, 1, 0, 3, 6);
  fld_record *b = add_field(s, 1, 10, 3, 5);
  ASSERT_EQ(grp_sync_collect(a), 0);
  // The first array collected showed six rows, so one with five is turned away.
  EXPECT_EQ(grp_sync_collect(b), -2);
  EXPECT_EQ(b->scroll, nullptr);  // a refused array is left as it was
  // Collecting only gathers the arrays; the group is looked up on the member after this call.
  ASSERT_EQ(grp_sync_finish(0), 0);
  ASSERT_NE(a->scroll->sync, nullptr);
  grp_sync *src = a->scroll->sync;
  grp_sync *other_settings = grp_sync_new(s, nullptr);
  ext_edit_set_str(&other_settings->ext, ED_NAMED, obj_name(src));
  other_settings->rows = 2;  // same name, other settings
  scr_record *t = new_screen("t");
  grp_sync *same = grp_sync_copy(t, src);
  ASSERT_NE(same, nullptr);
  EXPECT_STREQ(obj_name(same), obj_name(src));
  // The copy on `t` now differs from the source under the same name, so the next copy cannot share
  // that name and takes another default one.
  same->rows = 99;
  grp_sync *renamed = grp_sync_copy(t, src);
  ASSERT_NE(renamed, nullptr);
  EXPECT_STREQ(obj_name(renamed), "sync2");
  free_screen(t);
}

TEST_F(SyncTest, OnlyAnArrayThatAlreadyScrollsMustMatchTheCircularBit) {
  // All three arrays show four rows, so the row count cannot be what decides; only their scrolling
  // differs.
  fld_record *ring = add_field(s, 1, 0, 3, 4);
  ASSERT_NE(fld_make_scrolling(ring, 10, SC_CIRCULAR, 0), nullptr);
  fld_record *plain = add_field(s, 1, 10, 3, 4);
  fld_record *straight = add_field(s, 1, 20, 3, 4);
  ASSERT_NE(fld_make_scrolling(straight, 10, 0, 0), nullptr);
  ASSERT_EQ(grp_sync_collect(ring), 0);
  EXPECT_EQ(grp_sync_collect(plain), 0);      // made scrolling, takes the group's setting
  EXPECT_EQ(grp_sync_collect(straight), -2);  // scrolls already, and not circular
  ASSERT_EQ(grp_sync_finish(0), 0);
  ASSERT_NE(plain->scroll->sync, nullptr);
  EXPECT_EQ(plain->scroll->sync, ring->scroll->sync);
  EXPECT_EQ(plain->scroll->scflags & SC_CIRCULAR, SC_CIRCULAR);
  EXPECT_EQ(straight->scroll->sync, nullptr);
}

TEST_F(SyncTest, ANewMemberHoldsAsManyOccurrencesAsTheRing) {
  fld_record *a = add_field(s, 1, 0, 3, 4);
  fld_record *b = add_field(s, 1, 10, 3, 4);
  grp_sync *g = grp_sync_new(s, "cols");
  ASSERT_NE(fld_make_scrolling(a, 20, 0, 0), nullptr);
  ASSERT_EQ(grp_sync_attach(g, a), 0);
  // Occurrence 12 lies beyond the four rows shown, which makes the store of this array alone grow.
  ASSERT_EQ(sm_o_putfield(a->elems[0].number, 12, "x"), 0);  // the store grows
  const int held = a->scroll->store[SCRL_W_HELD];
  ASSERT_GE(held, 12);
  ASSERT_NE(fld_make_scrolling(b, 20, 0, 0), nullptr);
  // Makes sure the new member really holds fewer, as the check after attaching would otherwise
  // prove nothing.
  ASSERT_LT(b->scroll->store[SCRL_W_HELD], held);
  ASSERT_EQ(grp_sync_attach(g, b), 0);
  EXPECT_EQ(b->scroll->store[SCRL_W_HELD], held);
  EXPECT_EQ(a->scroll->store[SCRL_W_HELD], held);
}

class ColourTest : public ScreenTest {};

TEST_F(ColourTest, ResolutionByNumberNameAliasAndClass) {
  ColourFile f = sample_file();
  ASSERT_EQ(fw::screen::colmap_parse(f.b), 0);
  uint32_t attr = 0;
  EXPECT_EQ(color_apply(1, &attr, "blue"), 0u);
  EXPECT_EQ(attr & FG_BITS, 1u);
  attr = 0;
  // The background colour sits eight bits above the foreground one, so blue, 1, appears as 0x0100.
  color_apply(1 | COLOR_BACKGROUND_CODE, &attr, "dark");  // alias of blue, as background
  EXPECT_EQ(attr & 0xC700, 0x0100u);
  attr = 0;
  EXPECT_EQ(color_apply(1, &attr, "chain0"), 0u);  // exactly 10 alias steps
  EXPECT_EQ(attr & FG_BITS, 4u);
  attr = 0;
  EXPECT_NE(color_apply(1, &attr, "long"), 0u);  // 11 steps: unresolved
  // An unresolved name still sets a foreground, the same 0x87 that a field gets when no colour
  // file is loaded.
  EXPECT_EQ(attr & FG_BITS, 0x87u);
  attr = 0;
  // The class is in the high byte: 3 * 256 + 2 = 770. No name is passed because the class supplies
  // it.
  color_apply(3 * 256 + 2, &attr, nullptr);  // class 3 names "dark"
  EXPECT_EQ(attr & FG_BITS, 1u);
  // Style names match in either case; other tests ask for the same style in small letters.
  EXPECT_EQ(colmap_style_code("DOUBLE"), 9);
}

TEST_F(ColourTest, ElementsInheritTheBoxBackground) {
  ColourFile f = sample_file();
  ASSERT_EQ(fw::screen::colmap_parse(f.b), 0);
  obj_box *box = scr_box_new(s, 0, 0, 10, 40, 0x0400);
  fld_record *inside = add_field(s, 2, 2, 4, 1);
  fld_record *outside = add_field(s, 20, 50, 4, 1);
  // A colour edit by name is a leading 1 and the zero-terminated name. With "clear" the element
  // shows the background behind it: the box's 0x0400 at row 2, column 2, and the screen's 0x0200
  // at row 20, column 50, outside the box.
  const uint8_t clear[] = {1, 'c', 'l', 'e', 'a', 'r', 0};
  ext_edit_set(&inside->ext, ED_BG_COLOR, clear, sizeof clear);
  ext_edit_set(&outside->ext, ED_BG_COLOR, clear, sizeof clear);
  s->attr = 0x0200;
  // Set after the fields are made; the attributes are worked out at the time of the call, so the
  // flag and the screen colour still count.
  s->sflags |= SF_BOX_BACKGROUNDS;
  EXPECT_EQ(fld_elem_attr(&inside->elems[0]) & 0x0700, 0x0400u);
  EXPECT_EQ(fld_elem_attr(&outside->elems[0]) & 0x0700, 0x0200u);
  (void)box;
}

TEST_F(ColourTest, NoColourFileAndScreenForegrounds) {
  fld_record *fld = add_field(s, 1, 1, 4, 1);
  const uint8_t scheme[] = {2};
  ext_edit_set(&fld->ext, ED_FG_COLOR, scheme, 1);
  EXPECT_EQ(fld_elem_attr(&fld->elems[0]) & FG_BITS, 0x87u);
  struct Case {
    uint16_t bg;
    uint32_t fg;
  } cases[] = {{7, HILIGHT | BLACK}, {1, WHITE}, {3, HILIGHT | BLACK}};
  // Each round parses a file with the single colour "paper", replacing the tables of the round
  // before. The refresh then picks a foreground to suit: bright black on backgrounds 7 and 3,
  // white on 1.
  for (const Case &c : cases) {
    ColourFile f;
    Bytes names;
    name_entry(names, c.bg, "paper");
    f.record(10, 1, names);
    f.end();
    ASSERT_EQ(fw::screen::colmap_parse(f.b), 0);
    const uint8_t paper[] = {1, 'p', 'a', 'p', 'e', 'r', 0};
    ext_edit_set(&s->ext, ED_BG_COLOR, paper, sizeof paper);
    scr_colors_refresh(s);
    EXPECT_EQ(s->attr & FG_BITS, c.fg) << "background " << c.bg;
  }
}

TEST_F(ColourTest, DamagedFilesAreRefusedAndLeaveNoTables) {
  ColourFile good = sample_file();
  ASSERT_EQ(fw::screen::colmap_parse(good.b), 0);
  std::vector<Bytes> bad;
  ColourFile wrong_record = sample_file();
  // The last 6 bytes are dropped so that another record can follow, and end() closes the file
  // again.
  wrong_record.b.resize(wrong_record.b.size() - 6);
  wrong_record.record(9, 0, {});
  wrong_record.end();
  bad.push_back(wrong_record.b);
  Bytes wrong_type = good.b;
  wrong_type[8] = 5;
  bad.push_back(wrong_type);
  // Takes 1, 8, 15 and so on bytes off the end, so the file breaks off at many different places.
  for (size_t cut = 1; cut < good.b.size(); cut += 7) bad.emplace_back(good.b.begin(), good.b.end() - cut);
  Bytes long_entry = good.b;
  long_entry[18] = 250;  // first named colour claims more bytes than its record holds
  bad.push_back(long_entry);
  for (const Bytes &b : bad) {
    // The intact file is parsed anew each time. Empty tables afterwards then show that the failed
    // parse threw them away, not that they were never filled.
    ASSERT_EQ(fw::screen::colmap_parse(good.b), 0);
    EXPECT_EQ(fw::screen::colmap_parse(b), -1);
    EXPECT_TRUE(fw::screen::colmap_names().empty());
    EXPECT_EQ(colmap_style_code("double"), -1);
  }
}

// Writes bytes to a file of the test's own and removes it at the end.
struct TempFile {
  std::string path;
  explicit TempFile(const Bytes &b) {
    // mkstemp writes the final name into this array, so it must be writable, and the path can be
    // copied only after the call.
    char name[] = "/tmp/fwcolXXXXXX";
    int fd = mkstemp(name);
    path = name;
    // The stream takes over the descriptor, so fclose closes both and also flushes the bytes
    // before the file is loaded.
    FILE *f = fdopen(fd, "wb");
    fwrite(b.data(), 1, b.size(), f);
    fclose(f);
  }
  ~TempFile() { std::remove(path.c_str()); }
};

TEST_F(ColourTest, LoadsTheColourFileFromDisk) {
  TempFile good(sample_file().b);
  ASSERT_EQ(colmap_load(good.path.c_str()), 0);
  uint32_t mask = ~0u, bits = 0;
  EXPECT_EQ(color_resolve(1, &mask, &bits, "dark"), 0u);
  EXPECT_EQ(bits, 1u);
  EXPECT_EQ(colmap_style_code("double"), 9);
  EXPECT_EQ(fw::screen::colmap_device_class(1).fonts.size(), 1u);
}

TEST_F(ColourTest, TheColourFileIsFoundAlongTheSearchPath) {
  TempFile good(sample_file().b);
  size_t slash = good.path.rfind('/');
  std::string dir = good.path.substr(0, slash), base = good.path.substr(slash + 1);
  // The bare name fails until the start path points at the file's directory.
  EXPECT_EQ(colmap_load(base.c_str()), -1);
  cf_set_start_path(dir.c_str());
  EXPECT_EQ(colmap_load(base.c_str()), 0);
  // The start path outlives the test and the fixture does not reset it, so it is set again here;
  // the tables already loaded stay.
  cf_set_start_path("");
  EXPECT_EQ(colmap_style_code("double"), 9);
}

TEST_F(ColourTest, LoadFailuresLeaveNoTables) {
  TempFile good(sample_file().b);
  Bytes cut = sample_file().b;
  cut.resize(cut.size() - 10);
  TempFile damaged(cut);
  // With 300 characters this name fails for its length, and like the other failures it empties the
  // tables.
  std::string too_long(300, 'a');
  const char *names[] = {"/nonexistent/colours.bin", damaged.path.c_str(), "", nullptr,
                         too_long.c_str()};
  for (const char *name : names) {
    ASSERT_EQ(colmap_load(good.path.c_str()), 0);
    EXPECT_EQ(colmap_load(name), -1);
    EXPECT_TRUE(fw::screen::colmap_names().empty());
    EXPECT_EQ(colmap_style_code("double"), -1);
  }
}

class FontTest : public ScreenTest {};

TEST_F(FontTest, MatchingAndInheritance) {
  ColourFile f = sample_file();
  ASSERT_EQ(fw::screen::colmap_parse(f.b), 0);
  int h = obj_font_new();
  obj_font_set_attr(h, FONT_A_NAME, 0, "Arial");
  obj_font_set_attr(h, FONT_A_SIZE, 120, nullptr);
  // Sizes are in tenths of a point, so 120 is 12 pt. The mapping returns 0 for a match and 1 for
  // none.
  EXPECT_EQ(obj_font_map(h, 1), 1);  // 12 pt is not listed (10, 14)
  obj_font_set_attr(h, FONT_A_SIZE, 100, nullptr);
  EXPECT_EQ(obj_font_map(h, 1), 0);
  const char *device = nullptr;
  obj_font_get_attr(h, FONT_A_DEVICE, nullptr, &device);
  EXPECT_STREQ(device, "arl");
  int other = obj_font_new();
  obj_font_set_attr(other, FONT_A_NAME, 0, "Nowhere");
  EXPECT_EQ(obj_font_map(other, 1), 1);
  obj_font_get_attr(other, FONT_A_DEVICE, nullptr, &device);
  // Without a match the font's own name serves as the device name.
  EXPECT_STREQ(device, "Nowhere");
  // Inheritance from the screen's font edits; the field's own size stays.
  ext_edit_set_str(&s->ext, ED_FONT_NAME, "Arial");
  fld_record *fld = add_field(s, 1, 1, 4, 1);
  // The size is stored high byte first: 0 * 256 + 140 = 140, or 14 pt.
  const uint8_t size[] = {0, 140};
  ext_edit_set(&fld->ext, ED_FONT_SIZE, size, 2);
  int eff = obj_font_effective(obj_ref{OBJ_FIELD, fld}, 0, 1);
  const char *name = nullptr;
  int sz = 0;
  obj_font_get_attr(eff, FONT_A_NAME, nullptr, &name);
  obj_font_get_attr(eff, FONT_A_SIZE, &sz, nullptr);
  EXPECT_STREQ(name, "Arial");
  EXPECT_EQ(sz, 140);
}

TEST_F(FontTest, OwnedFontsAndEdits) {
  int h = obj_font_new();
  fw::screen::font_lookup(h)->owner = 42;
  // Has no effect on a font that has an owner; only freeing by that owner's number removes it.
  obj_font_free(h);
  EXPECT_NE(fw::screen::font_lookup(h), nullptr);
  obj_font_free_owned(42);
  EXPECT_EQ(fw::screen::font_lookup(h), nullptr);
  // A freed handle is answered with 1, so a caller can tell it from a live font.
  EXPECT_EQ(obj_font_get_attr(h, FONT_A_SIZE, nullptr, nullptr), 1);
  int g = obj_font_new();
  obj_font_set_attr(g, FONT_A_NAME, 0, "Mono");
  obj_font_set_attr(g, FONT_A_BOLD, 1, nullptr);
  ext_node *list = nullptr;
  ASSERT_EQ(obj_font_to_edits(g, &list), 0);
  int back = obj_font_from_edits(&list);
  int bold = 0;
  obj_font_get_attr(back, FONT_A_BOLD, &bold, nullptr);
  EXPECT_EQ(bold, 1);
  EXPECT_EQ(ext_edit_find(&list, ED_FONT_SIZE), nullptr);  // size 0: no edit
  // The edits were written to a list local to this test, so the test frees them.
  ext_free_chain(list);
}

}  // namespace

namespace {

// One synchronised-group entry of a compiled form.
Bytes sync_entry(const std::vector<int16_t> &members, const Bytes &edits, size_t padding = 0) {
  Bytes b;
  // Numbers are written as two bytes, high byte first; 258 becomes 1, 2 and -1 becomes 0xFF, 0xFF.
  auto put = [&b](int v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  };
  // The length counts itself: 6 bytes for the three counts, 2 for each member, then edits and
  // padding. One member, no edits and three bytes of padding give 6 + 2 + 0 + 3 = 11.
  int length = static_cast<int>(6 + 2 * members.size() + edits.size() + padding);
  put(length);
  put(static_cast<int>(members.size()));
  for (int16_t m : members) put(m);
  put(static_cast<int>(edits.size()));
  b.insert(b.end(), edits.begin(), edits.end());
  b.insert(b.end(), padding, 0xEE);
  return b;
}

class SyncReadTest : public ScreenTest {
 protected:
  // Returns -99 if the stream cannot be opened, which no test expects from the reader. `at_end`
  // must be taken before the stream is closed.
  int read(const Bytes &b, int count) {
    cfile *st = cf_open_memory_data(b.data(), static_cast<int>(b.size()));
    if (!st) return -99;
    int r = grp_sync_read(st, count);
    at_end = cf_seek(st, 0, SEEK_CUR) == static_cast<long>(b.size());
    cf_close(st, 0);
    return r;
  }
  bool at_end = false;
};

TEST_F(SyncReadTest, EntriesBecomeGroups) {
  fld_record *a = add_field(s, 1, 0, 3, 4);
  fld_record *b = add_field(s, 1, 10, 3, 4);
  fld_record *c = add_field(s, 1, 20, 3, 4);
  Bytes named{6, 1, 'c', 'o', 'l', 0, 0};  // edit 1 "col", then the list's end
  // The arrays start at elements 1, 5 and 9. This entry names the second before the first, to show
  // that the file's order does not decide the ring.
  Bytes file = sync_entry({5, 1}, named);
  Bytes second = sync_entry({9}, {}, 3);  // no edit list; three bytes to skip
  file.insert(file.end(), second.begin(), second.end());
  ASSERT_EQ(read(file, 2), 0);
  // Holds only if the reader used the entry length to step over the padding after the second
  // entry.
  EXPECT_TRUE(at_end);
  grp_sync *col = grp_sync_by_name("col", s);
  ASSERT_NE(col, nullptr);
  fld_record *m[3] = {};
  EXPECT_EQ(grp_sync_members(col, m, 3), 2);
  EXPECT_EQ(m[0], a);  // ring order follows the element numbers
  EXPECT_EQ(m[1], b);
  grp_sync *unnamed = grp_sync_by_name("sync_f1", s);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(grp_sync_members(unnamed, m, 3), 1);
  EXPECT_EQ(m[0], c);
}

// Unnamed entries take the next free default name, past the names of the
// entries read before them.
TEST_F(SyncReadTest, DefaultNamesSkipNamesReadBefore) {
  for (int col : {0, 10, 20, 30}) add_field(s, 1, col, 3, 4);
  // The first byte counts the whole edit, itself included: 1 + 1 + 7 letters + 1 zero = 10. The
  // last zero ends the list.
  Bytes taken{10, 1, 's', 'y', 'n', 'c', '_', 'f', '1', 0, 0};  // edit 1 "sync_f1"
  Bytes file = sync_entry({1}, taken);
  for (int16_t m : {5, 9, 13}) {
    Bytes unnamed = sync_entry({m}, {});
    file.insert(file.end(), unnamed.begin(), unnamed.end());
  }
  ASSERT_EQ(read(file, 4), 0);
  std::vector<std::string> names;
  // A group without a name is recorded as an empty string, so it fails the comparison below
  // instead of building a string from null.
  for (grp_sync *g = scr_sync_first(s); g; g = g->next) names.push_back(obj_name(g) ? obj_name(g) : "");
  // Sorted because the test is about which names are given, not about the order of the groups on
  // the screen.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"sync_f1", "sync_f2", "sync_f3", "sync_f4"}));
}

TEST_F(SyncReadTest, OnlyAnEntryWithoutEditListGetsADefaultName) {
  add_field(s, 1, 0, 3, 4);
  Bytes comment{4, 58, 'x', 0, 0};  // an edit list without a name
  ASSERT_EQ(read(sync_entry({1}, comment), 1), 0);
  grp_sync *g = scr_sync_first(s);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(obj_name(g), nullptr);
  EXPECT_EQ(grp_sync_by_name("sync_f1", s), nullptr);
}

TEST_F(SyncReadTest, BadEntriesEndTheRead) {
  // The three fields take element numbers 1 to 4, 5 to 6 and 7, which the entries below refer to.
  add_field(s, 1, 0, 3, 4);
  add_field(s, 22, 10, 3, 2);  // two rows above the screen's end: it cannot grow to four
  add_field(s, 10, 0, 1, 1, nullptr, WT_OPTION);
  std::vector<Bytes> bad = {
      sync_entry({99}, {}),            // no such element
      sync_entry({-1}, {}),            // a negative element number
      sync_entry({1, 5}, {}),          // an array that cannot show the group's rows
      sync_entry({7}, {}),             // an option menu never joins
      sync_entry({1}, {4, 1, 'x', 0}),  // edit list without its end
  };
  Bytes cut = sync_entry({1}, {});
  // One byte short, so the entry claims more than the stream holds.
  cut.resize(cut.size() - 1);
  bad.push_back(cut);
  for (const Bytes &b : bad) EXPECT_EQ(read(b, 1), -1);
  cfile *empty = cf_open_memory();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(grp_sync_read(empty, 0), 0);  // nothing to read
  EXPECT_EQ(grp_sync_read(empty, 1), -1);  // an entry that is not there
  cf_close(empty, 0);
  EXPECT_EQ(grp_sync_read(nullptr, 1), -1);
}

}  // namespace
