// Report colours (the 16-colour table, definitions, named colours) and web
// data records of widgets and pages, with their written form.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/setup.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_widgets.h"
#include "report/output/rwd_colors.h"
#include "report/output/webdata.h"
#include "report/report.h"
#include "report/tests/report_fixture.h"
#include "screen/colour_tables.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_pi.h"

// The web-deployment properties are the bridges' (registered at start-up);
// the report layer names no bridges header, so the test declares the call.
extern "C" int web_register_props(void);
// These numbers must agree with the properties web_register_props registers, since the tests set
// and look up web data by them.
enum {
  PR_DEFAULT_LINK = 9217, PR_ON_CLICK = 9221, PR_ON_LOAD = 9223, PR_HEAD_MARKUP = 9231,
  PR_IMAGE_MAP = 9234, PR_JAVASCRIPT = 9236, PR_ITEM_LINK = 9258
};

namespace {

// Gives red, green, blue and the flag that says the colour is set. A null colour becomes an empty
// vector, so "no colour" can stand in a table as {}.
std::vector<int> rgb(const unsigned char *c) {
  if (!c) return {};
  return {c[0], c[1], c[2], c[3]};
}

class ColorsTest : public fwreport::ReportTest {
 protected:
  // The name table is shared state; rows left in it would reach the next test that resolves
  // colours.
  void TearDown() override {
    fw::screen::tables().names.clear();
    ReportTest::TearDown();
  }
  // Takes the rows by value, to sort and then move them, so the table is in name order however a
  // test lists them. It only fills the table: rwd_colors_init must follow for the rows to count.
  static void rows(std::vector<color_name_entry> v) {
    std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    fw::screen::tables().names = std::move(v);
  }
};

TEST_F(ColorsTest, DefinitionsParse) {
  // The fourth number of want is both the flag byte and the expected return value: 1 for a colour,
  // 0 for a text that is none.
  struct Case {
    const char *text;
    std::vector<int> want;
  } cases[] = {
      {"#ff8000", {255, 128, 0, 1}}, {"255/128/0", {255, 128, 0, 1}}, {"255 / 128 / 0", {255, 128, 0, 1}},
      {"#fff", {0, 15, 255, 1}},      {"orange", {0, 0, 0, 0}},        {"#", {0, 0, 0, 0}},
      {"1/2", {0, 0, 0, 0}},          {"", {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    // Filled with nines so that a bad text is seen to clear all four bytes, not just to leave them
    // alone. "#fff" is read as the plain number 0x000fff, giving 0, 15, 255, and not as a short
    // form of white.
    unsigned char out[4] = {9, 9, 9, 9};
    EXPECT_EQ(rwd_color_parse(c.text, out), c.want[3]) << c.text;
    EXPECT_EQ(rgb(out), c.want) << c.text;
  }
}

// The low byte holds the foreground and the high byte the background, each with 0x80 as its
// highlight. In 0x0104 the foreground is 4 and the background 1, and the answer is blue. With
// 0x4000 set there is no colour at all, even though 0x4003 has a foreground number.
TEST_F(ColorsTest, AttributeWordsSelectForegroundOrBackground) {
  struct Case {
    uint32_t attr;
    std::vector<int> want;
  } cases[] = {
      {0x0004, {168, 0, 0, 1}},      // red foreground
      {0x0084, {255, 84, 84, 1}},    // highlighted red
      {0x0104, {0, 0, 168, 1}},      // a blue background wins over the foreground
      {0x8000, {84, 84, 84, 1}},     // highlighted black background
      {0x4003, {}},                  // no colour
  };
  for (const Case &c : cases) EXPECT_EQ(rgb(rwd_color_of_attr(c.attr)), c.want) << std::hex << c.attr;
  // Highlighted entries follow the eight plain ones: yellow is 6, so its highlighted form is 6 + 8
  // = 14. An unknown name gives -1.
  EXPECT_EQ(rwd_color_index("Hi_Yellow"), 14);
  EXPECT_EQ(rwd_color_index("orange"), -1);
}

TEST_F(ColorsTest, NamedColoursResolveAfterTheTableIsRedefined) {
  // The rows cover the ways a name can resolve: yellow and blue are table entries, orange brings
  // its own definition, leaf has none and takes the colour of attribute 0x0002, clear has an
  // attribute without a colour, and mud has a definition that does not parse.
  rows({{0x0000, "yellow", "255/255/0"},
        {0x0000, "orange", "#ff8000"},
        {0x0000, "mud", "brownish"},
        {0x0002, "leaf", ""},
        {0x4000, "clear", ""},
        {0x0000, "blue", "nonsense"}});
  rwd_colors_init();
  // Entry 6 changed for every attribute word that selects it.
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0006)), (std::vector<int>{255, 255, 0, 1}));
  // The same entry 6, this time as a background.
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0600)), (std::vector<int>{255, 255, 0, 1}));
  EXPECT_EQ(rgb(rwd_color_named("yellow")), (std::vector<int>{255, 255, 0, 1}));
  EXPECT_EQ(rgb(rwd_color_named("orange")), (std::vector<int>{255, 128, 0, 1}));
  EXPECT_EQ(rgb(rwd_color_named("leaf")), (std::vector<int>{0, 168, 0, 1}));
  EXPECT_EQ(rgb(rwd_color_named("blue")), (std::vector<int>{0, 0, 168, 1})) << "a bad definition keeps the entry";
  EXPECT_EQ(rwd_color_named("mud"), nullptr);
  EXPECT_EQ(rwd_color_named("clear"), nullptr);
  EXPECT_EQ(rwd_color_named("absent"), nullptr);
  // Brings back the built-in table, in which entry 6 is 168, 84, 0.
  fw::report::colors_reset();
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0006)), (std::vector<int>{168, 84, 0, 1}));
}

// Each rwd_colors_init has to start from the built-in table and not from the last result;
// otherwise entry 6 would keep the yellow of the first rows.
TEST_F(ColorsTest, ASecondResolutionForgetsRedefinitionsNoLongerMade) {
  rows({{0x0000, "yellow", "255/255/0"}});
  rwd_colors_init();
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0006)), (std::vector<int>{255, 255, 0, 1}));
  rows({{0x0000, "blue", "#000010"}});
  rwd_colors_init();
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0006)), (std::vector<int>{168, 84, 0, 1}));
  // The new row does take effect, so the old colour of entry 6 is not merely the sign of a call
  // that did nothing.
  EXPECT_EQ(rgb(rwd_color_of_attr(0x0001)), (std::vector<int>{0, 0, 16, 1}));
  EXPECT_EQ(rwd_color_named("yellow"), nullptr) << "the row is gone";
}

class WebDataTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    // Both sets of properties are registered before any screen or format opens, as the tests set
    // them on the format's objects.
    ASSERT_EQ(web_register_props(), 0);
    ASSERT_EQ(register_pi_props(), 0);
    // A fatal failure inside a helper only leaves the helper; this wrapper makes it end the set-up
    // as well.
    ASSERT_NO_FATAL_FAILURE(open_screens());
    // Set before the open, which is given a name without an extension.
    sm_soption(SO_FEXTENSION, "scr");
    format_ = rw_format_open("values_web", 0, 0);
    ASSERT_NE(format_, 0);
    screen_ = rw_format_screen(format_);
  }
  // The format goes before the base class takes down what it was opened on.
  void TearDown() override {
    rw_format_close(format_);
    FormatScreensTest::TearDown();
  }
  // Looks the object up by the kind in its own header, so the object must begin with an
  // obj_header.
  int id(void *object) { return obj_id_get(0, static_cast<int>(static_cast<obj_header *>(object)->kind), object); }
  // The web data of a widget record standing for the object (and element).
  static rwd_webdata *web(void *object, void *element = nullptr) {
    // A zeroed record with only object and element filled in is enough here. An object without
    // elements stands as its own element. The result may be null; otherwise the caller frees it.
    rw_widget w{};
    w.object = object;
    w.element = element ? element : object;
    return rwd_webdata_from_widget(&w);
  }
  // The record of the collection standing for an element or object.
  int record_of(void *element) {
    const rw_widget_set *set = rw_format_widgets(format_);
    for (int i = 0; i < rw_widgets_count(set); ++i)
      if (set->widgets[i].element == element) return i;
    return -1;
  }
  fld_record *field() { return screen_->elem_table[0]->field; }
  rw_handle format_ = 0;
  scr_record *screen_ = nullptr;
};

// Five properties are set but only two pairs come out. The script goes into the separate list of
// texts, and neither anchor value is written.
TEST_F(WebDataTest, WidgetPairsFollowTheirConditionsAndDefaults) {
  fld_record *f = field();
  ASSERT_EQ(sm_prop_set_str(id(f), PR_DEFAULT_LINK, "next.html"), 0);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_ON_CLICK, "go()"), 0);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_JAVASCRIPT, "var a;"), 0);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_PI_HORIZ_ANCHOR, "0"), 0);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_PI_VERTICAL_ANCHOR, "1"), 0);
  rwd_webdata *d = web(f, f->elems);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->pairs.size(), 2u);
  EXPECT_STREQ(rwd_webdata_link(d), "next.html");
  EXPECT_STREQ(rwd_webdata_text(d, PR_ON_CLICK), "go()");
  EXPECT_EQ(rwd_webdata_text(d, PR_PI_HORIZ_ANCHOR), nullptr);
  EXPECT_EQ(*rwd_webdata_texts(d), std::vector<std::string>{"var a;"});
  // The element's attribute 0x0006: yellow on black.
  const unsigned char *c = rwd_webdata_colors(d);
  // Eight bytes in one run: the foreground with its flag, then the background with its flag.
  EXPECT_EQ(std::vector<int>(c, c + 8), (std::vector<int>{168, 84, 0, 1, 0, 0, 0, 1}));
  rwd_webdata_free(d);
  // Null is allowed, so callers may free a result without testing it.
  rwd_webdata_free(nullptr);
  // An image map counts only with an active picture.
  ASSERT_EQ(sm_prop_set_str(id(f), PR_IMAGE_MAP, "map1"), 0);
  // The record is built anew from the properties on each call; one fetched earlier does not follow
  // a later change.
  d = web(f, f->elems);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rwd_webdata_text(d, PR_IMAGE_MAP), nullptr);
  rwd_webdata_free(d);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_PI_ACTIVE_PIXMAP, "pic.bmp"), 0);
  d = web(f, f->elems);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(rwd_webdata_text(d, PR_IMAGE_MAP), "map1");
  rwd_webdata_free(d);
}

// A colour alone is enough for a record to be made, so a non-null record does not mean that it has
// pairs.
TEST_F(WebDataTest, ForegroundOnlyGivesARecordWithoutPairs) {
  obj_display_text *t = screen_->texts;
  ASSERT_NE(t, nullptr);
  rwd_webdata *d = web(t);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rwd_webdata_has_pairs(d), 0);
  EXPECT_EQ(rgb(d->foreground), (std::vector<int>{168, 168, 168, 1}));
  rwd_webdata_free(d);
}

// Colours by name come from the colour file's named colours, resolved at
// start-up; a name the file lacks gives no colour.
TEST_F(WebDataTest, ColoursByNameComeFromTheNamedColours) {
  // A failed ASSERT returns from the test at once. The destructor still runs then, clearing the
  // rows and bringing back the built-in colours.
  struct Restore {
    ~Restore() {
      fw::screen::tables().names.clear();
      fw::report::colors_reset();
    }
  } restore;
  // Kept in a local vector because the second half of the test needs the "sea" row again.
  std::vector<color_name_entry> named = {{0x0000, "orange", "#ff8000"}, {0x0000, "sea", "0 / 128 / 255"}};
  fw::screen::tables().names = named;
  rwd_colors_init();
  obj_display_text *t = screen_->texts;
  ASSERT_NE(t, nullptr);
  // Type 1 makes the object take its colour by name; the names themselves are set just below.
  ASSERT_EQ(sm_prop_set_int(id(t), PR_FG_COLOR_TYPE, 1), 0);
  ASSERT_EQ(sm_prop_set_int(id(t), PR_BG_COLOR_TYPE, 1), 0);
  ASSERT_EQ(sm_prop_set_str(id(t), PR_FG_COLOR_NAME, "orange"), 0);
  ASSERT_EQ(sm_prop_set_str(id(t), PR_BG_COLOR_NAME, "sea"), 0);
  rwd_webdata *d = web(t);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(rgb(d->foreground), (std::vector<int>{255, 128, 0, 1}));
  EXPECT_EQ(rgb(d->background), (std::vector<int>{0, 128, 255, 1}));
  rwd_webdata_free(d);
  // The row gone: the name no longer resolves, and the colour is stored as
  // four zero bytes.
  fw::screen::tables().names = {named[1]};
  // Names are resolved here and not at each use, so removing the row has no effect until this
  // call.
  rwd_colors_init();
  d = web(t);
  ASSERT_NE(d, nullptr) << "the background still makes a record";
  // The object still asks for "orange". The flag byte of 0 is what marks the foreground as not
  // set.
  EXPECT_EQ(rgb(d->foreground), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(rgb(d->background), (std::vector<int>{0, 128, 255, 1}));
  rwd_webdata_free(d);
}

TEST_F(WebDataTest, ChartBoxesGetTheirSizesAndOtherBoxesNothing) {
  obj_box *chart = nullptr, *plain = nullptr;
  // Sorts the boxes by their graph flag. Where a kind occurs more than once, its last box is the
  // one kept.
  for (obj_box *b = screen_->boxes; b; b = b->next) (b->bflags & BF_GRAPH ? chart : plain) = b;
  ASSERT_TRUE(chart && plain);
  rwd_webdata *d = web(chart);
  ASSERT_NE(d, nullptr);
  // Both edges belong to the box, hence the + 1, and a column counts 10 units: columns 3 to 12 are
  // 10 columns and give "100". Rows count 15 units each.
  EXPECT_STREQ(rwd_webdata_text(d, PR_WIDTH), std::to_string((chart->right - chart->left + 1) * 10).c_str());
  EXPECT_STREQ(rwd_webdata_text(d, PR_HEIGHT), std::to_string((chart->bottom - chart->top + 1) * 15).c_str());
  // Neither flag is set, so it is the sizes alone that make the record.
  EXPECT_EQ(d->foreground[3] | d->background[3], 0);
  rwd_webdata_free(d);
  EXPECT_EQ(web(plain), nullptr);
}

TEST_F(WebDataTest, PagesTakeTheScreensMarkupAndScripts) {
  // Nothing has been set on the screen yet, so there is no record at all, not an empty one.
  EXPECT_EQ(rwd_webdata_from_format(format_), nullptr);
  const int sid = obj_id_get(0, OBJ_SCREEN, screen_);
  ASSERT_EQ(sm_prop_set_str(sid, PR_HEAD_MARKUP, "<meta>"), 0);
  ASSERT_EQ(sm_prop_set_str(sid, PR_ON_LOAD, "start()"), 0);
  rwd_webdata *d = rwd_webdata_from_format(format_);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(rwd_webdata_text(d, PR_HEAD_MARKUP), "<meta>");
  EXPECT_STREQ(rwd_webdata_text(d, PR_ON_LOAD), "start()");
  EXPECT_EQ(d->foreground[3] | d->background[3], 0);
  rwd_webdata_free(d);
}

TEST_F(WebDataTest, OutputObjectsCarryTheirWidgetsWebDataAndColours) {
  fld_record *f = field();
  obj_display_text *t = screen_->texts;
  fld_record *lnk = screen_->elem_table[1]->field;
  // The cases below use the second element, so the field must have two.
  ASSERT_EQ(lnk->n_elems, 2);
  ASSERT_EQ(sm_prop_set_str(id(f), PR_DEFAULT_LINK, "next.html"), 0);
  ASSERT_EQ(sm_prop_set_str(id(lnk), PR_DEFAULT_LINK, "all.html"), 0);
  // Occurrences count from 1, so number 2 is elems[1]. Its own link wins there, while elems[0]
  // falls back on the field's default link.
  ASSERT_EQ(sm_prop_set_x_str(id(lnk), 2, PR_ITEM_LINK, "two.html"), 0);
  const rw_widget_set *set = rw_format_widgets(format_);
  struct Case {
    // Points into the open format's screen; record_of finds the widget by this address.
    void *element;
    const char *link;             // null: none
    std::vector<int> fg_bg;       // the text record's colours
  } cases[] = {
      {&f->elems[0], "next.html", {168, 84, 0, 1, 0, 0, 0, 1}},
      {&lnk->elems[0], "all.html", {168, 168, 168, 1, 0, 0, 0, 1}},
      {&lnk->elems[1], "two.html", {168, 168, 168, 1, 0, 0, 0, 1}},  // the occurrence's own link
      {t, nullptr, {168, 168, 168, 1, 0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    const int index = record_of(c.element);
    ASSERT_GE(index, 0);
    rwd_output_object *o = rw_widget_output(set, index, 255);
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->webdata, nullptr);
    const char *link = rwd_webdata_link(o->webdata);
    // Turned into strings on both sides, so a missing link can be compared and printed like the
    // others.
    EXPECT_EQ(link ? std::string(link) : "(none)", c.link ? c.link : "(none)");
    auto *text = static_cast<rwd_text_data *>(o->class_data);
    // The text record has its own copy of the colours, beside the one in the web data; this checks
    // that copy, foreground first.
    std::vector<int> colours(text->foreground, text->foreground + 4);
    colours.insert(colours.end(), text->background, text->background + 4);
    EXPECT_EQ(colours, c.fg_bg);
    // Two steps, in this order: the first releases what the object holds, the second the object
    // itself.
    rwd_object_free(o);
    rw_free(o);
  }
  // The plain box's pieces carry no web data.
  obj_box *plain = nullptr;
  for (obj_box *b = screen_->boxes; b; b = b->next)
    if (!(b->bflags & BF_GRAPH)) plain = b;
  ASSERT_NE(plain, nullptr);
  int pieces = 0;
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    if (set->widgets[i].object != plain) continue;
    rwd_output_object *o = rw_widget_output(set, i, 255);
    // A record may give no output; it is passed over and not counted as a piece.
    if (!o) continue;
    ++pieces;
    EXPECT_EQ(o->webdata, nullptr);
    rwd_object_free(o);
    rw_free(o);
  }
  // Without this the loop could pass by never looking at a piece.
  EXPECT_GT(pieces, 0);
}

TEST(WebDataRecord, WrittenItemsComeBackInOrder) {
  rwd_webdata d;
  // The empty text is deliberate: a pair with length 0 is still written, as a header only, and
  // must come back as a pair.
  d.pairs = {{PR_DEFAULT_LINK, "a.html"}, {PR_ON_CLICK, ""}};
  d.texts = {"one", "two"};
  const unsigned char fg[4] = {255, 128, 0, 1};
  std::memcpy(d.foreground, fg, 4);
  FILE *f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const long n = rwd_webdata_write(f, &d);
  // Every item has a 4-byte header. The sizes are 12 for the colours, 10 for "a.html", 4 for the
  // empty text and 7 for each of the two scripts: 40 bytes.
  ASSERT_EQ(n, 4 + 8 + 4 + 6 + 4 + 4 + 3 + 4 + 3);
  std::vector<uint8_t> bytes(static_cast<size_t>(n));
  std::rewind(f);
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  // Little-endian {id, length}: the colours first.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{10, 0, 8, 0}));
  // The first pair starts at byte 12, after the colours' 4 + 8. Its id 9217 is 0x2401, stored as
  // 1, 36, and its length 6 as 6, 0.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16),
            (std::vector<uint8_t>{PR_DEFAULT_LINK & 0xFF, PR_DEFAULT_LINK >> 8, 6, 0}));
  rwd_webdata *back = rwd_webdata_read(bytes.data(), bytes.size());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->pairs, d.pairs);
  EXPECT_EQ(back->texts, d.texts);
  EXPECT_EQ(rgb(back->foreground), (std::vector<int>{255, 128, 0, 1}));
  // The colours item holds both colours, but only the foreground was set, so the background's flag
  // comes back as 0.
  EXPECT_EQ(back->background[3], 0);
  rwd_webdata_free(back);
  // A damaged item ends the record; what came before it stays.
  bytes[12 + 2] = 200;
  // The first pair now claims 200 bytes where 24 are left, so reading stops there. The colours
  // before it are kept, while the intact items after it are lost.
  back = rwd_webdata_read(bytes.data(), bytes.size());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->pairs.empty());
  EXPECT_EQ(back->foreground[3], 1);
  rwd_webdata_free(back);
}

// Texts at the 16-bit length of an item: 65535 bytes go whole; a longer
// one is cut to that and the items after it still read right.
TEST(WebDataRecord, ItemsAtTheLengthBound) {
  // Two lengths that fit, the second being the largest possible, and two that must be cut. Left
  // uncut, 65536 would wrap to 0 in a 16-bit length and its text would be read as items.
  for (size_t n : {size_t{65534}, size_t{65535}, size_t{65536}, size_t{65537}}) {
    rwd_webdata d;
    d.pairs = {{PR_ON_CLICK, std::string(n, 'c')}, {PR_DEFAULT_LINK, "a.html"}};
    d.texts = {std::string(n, 's'), "tail"};
    const std::vector<uint8_t> bytes = fw::report::webdata_bytes(d);
    const size_t kept = n < 65535 ? n : 65535;
    // Four headers, the two long texts as kept, then "a.html" and "tail". There is no colours
    // item, as neither flag is set. For 65536 that is 16 + 131070 + 10 = 131096 bytes.
    EXPECT_EQ(bytes.size(), 4 * 4 + 2 * kept + 6 + 4) << n;
    rwd_webdata *back = rwd_webdata_read(bytes.data(), bytes.size());
    ASSERT_NE(back, nullptr) << n;
    ASSERT_EQ(back->pairs.size(), 2u) << n;
    EXPECT_EQ(back->pairs[0].second, std::string(kept, 'c')) << n;
    // The short item behind the cut one shows that the stored length matches the bytes really
    // written.
    EXPECT_EQ(back->pairs[1], (std::pair<int, std::string>{PR_DEFAULT_LINK, "a.html"})) << n;
    EXPECT_EQ(back->texts, (std::vector<std::string>{std::string(kept, 's'), "tail"})) << n;
    rwd_webdata_free(back);
  }
}

// Random records come back as they were written: the colours when either
// is set, the pairs and the texts in their order (seeded; a plain model).
TEST(WebDataRecord, RandomRecordsRoundTrip) {
  // The fixed seed repeats the same records on each run, so the round number in a failure can be
  // used to find it again.
  std::mt19937 random(117);
  // Random bytes, zeros included, of any length from 0 to most: a text is held by its length and
  // must not end at a zero byte.
  auto text = [&random](size_t most) {
    std::string t(std::uniform_int_distribution<size_t>(0, most)(random), '\0');
    for (char &ch : t) ch = static_cast<char>(random());
    return t;
  };
  for (int round = 0; round < 3000; ++round) {
    rwd_webdata d;
    for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
      int id = std::uniform_int_distribution<int>(0, 0xFFFF)(random);
      // These two ids are not read back as pairs, one being the colours and the other a script
      // text, so the model would not match. The swap can give a record the same id twice, which
      // must also survive in order.
      if (id == RWD_WEB_COLORS_ITEM || id == PR_JAVASCRIPT) id = PR_ON_CLICK;
      d.pairs.emplace_back(id, text(40));
    }
    for (int i = std::uniform_int_distribution<int>(0, 3)(random); i > 0; --i) d.texts.push_back(text(40));
    // Two independent bits: bit 0 sets the foreground and bit 1 the background, so 2 means
    // background only.
    const int colours = std::uniform_int_distribution<int>(0, 3)(random);
    for (int i = 0; i < 3; ++i) {
      d.foreground[i] = static_cast<unsigned char>(random());
      d.background[i] = static_cast<unsigned char>(random());
    }
    d.foreground[3] = colours & 1;
    d.background[3] = (colours >> 1) & 1;
    const std::vector<uint8_t> bytes = fw::report::webdata_bytes(d);
    rwd_webdata *back = rwd_webdata_read(bytes.data(), bytes.size());
    // A record with no pairs, texts or colours has nothing to write, and reading it back gives
    // null.
    const bool kept = !d.pairs.empty() || !d.texts.empty() || colours;
    ASSERT_EQ(back != nullptr, kept) << round;
    if (!back) continue;
    EXPECT_EQ(back->pairs, d.pairs) << round;
    EXPECT_EQ(back->texts, d.texts) << round;
    const std::vector<int> none{0, 0, 0, 0};
    // One set colour brings both along, so the unset one returns with its random bytes and a flag
    // of 0. With neither set, nothing is written and both come back as zeros.
    EXPECT_EQ(rgb(back->foreground), colours ? rgb(d.foreground) : none) << round;
    EXPECT_EQ(rgb(back->background), colours ? rgb(d.background) : none) << round;
    rwd_webdata_free(back);
  }
}

}  // namespace
