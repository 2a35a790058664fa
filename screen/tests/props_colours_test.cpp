// Colour and attribute properties of screens, fields, display texts and boxes.
#include "executive/field_values.h"
#include "screen/create.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class ColourPropsTest : public fwtest::FamilyPropsTest {};

// Runs one table over five kinds of object, then checks the bits the accepted rows left in the
// attribute words. The masks pick out the bits under test, so unrelated attributes don't matter.
TEST_F(ColourPropsTest, ByKindTypeNameNumberAndBits) {
  fld_record *f = fwtest::add_field(s, 2, 2, 8, 2, "f");
  obj_display_text *t = scr_display_text_new(s, 5, 1, 5, 0, "Label");
  obj_box *box = scr_box_new(s, 8, 1, 12, 30, 0);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(box, nullptr);
  box->bflags |= BF_BOX;
  obj_box *deck = scr_box_new(s, 14, 1, 20, 30, 0);
  ASSERT_NE(deck, nullptr);
  deck->bflags |= BF_DECK;
  int sid = id_of(OBJ_SCREEN, s), fid = id_of(OBJ_FIELD, f), tid = id_of(OBJ_TEXT, t),
      bid = id_of(OBJ_BOX, box), did = id_of(OBJ_BOX, deck);
  // The object id travels with the case because rows for different objects share the table. Rows
  // for one object still depend on their order: the border style is refused until the border has
  // been switched on.
  const struct {
    int id;
    PropCase c;
  } cases[] = {
      {fid, {PR_FG_COLOR_NUM, "132", 0, "132"}},  // 0x84
      {fid, {PR_FG_COLOR_NAME, nullptr, 0, "Brightred"}},
      {fid, {PR_FG_COLOR_TYPE, nullptr, 0, "0"}},
      {fid, {PR_BG_COLOR_NAME, "Container", 0, "Container"}},
      {fid, {PR_BG_COLOR_NUM, nullptr, 0, "16384"}},
      {fid, {PR_BG_COLOR_NAME, "Purple", PR_E_PROP_VAL, "Container"}},
      {fid, {PR_PASSWORD_FIELD, "1", 0, "1"}},
      {tid, {PR_UNDERLINE, "5", 0, "1"}},
      {tid, {PR_BG_COLOR_TYPE, "1", 0, "1"}},
      {tid, {PR_BG_COLOR_NUM, nullptr, PR_E_PROP, nullptr}},  // named background
      {tid, {PR_BG_COLOR_NAME, "Corporate", 0, "Corporate"}},
      {tid, {PR_BG_COLOR_TYPE, "2", 0, "2"}},
      {tid, {PR_BG_COLOR_NAME, nullptr, PR_E_PROP, nullptr}},  // a scheme colour has no name
      {tid, {PR_BG_COLOR_TYPE, "3", PR_E_PROP_VAL, "2"}},
      {bid, {PR_BG_COLOR_NUM, "256", 0, "256"}},
      {bid, {PR_REVERSE, "1", 0, "1"}},
      {did, {PR_FG_COLOR_NUM, nullptr, PR_E_PROP, nullptr}},
      {did, {PR_BG_COLOR_NAME, "Blue", 0, "Blue"}},
      {sid, {PR_BG_COLOR_NUM, "1792", 0, "1792"}},  // 0x700 on attr
      {sid, {PR_BORDER_FG_COLOR_NAME, "Yellow", 0, "Yellow"}},
      {sid, {PR_BLINK, "1", 0, "1"}},
      {sid, {PR_FG_COLOR_NUM, nullptr, PR_E_PROP, nullptr}},
      {sid, {PR_BORDER_STYLE, "3", PR_E_PROP, "0"}},  // the border is off
      {sid, {PR_BORDER, "1", 0, "1"}},
      {sid, {PR_BORDER_STYLE, "16", PR_E_RANGE, "0"}},
      {sid, {PR_BORDER_STYLE, "3", 0, "3"}},
  };
  for (const auto &c : cases) fwtest::run_prop_case(c.id, c.c);
  // 132 is 0x84, and the mask 0x87 covers the foreground: three low bits and the bright bit 0x80.
  EXPECT_EQ(f->elems[0].attr & 0x87u, 0x84u);
  // Settings made on the field as a whole must reach the second element too, not just the first.
  EXPECT_EQ(f->elems[1].attr & B_INHERITED, B_INHERITED);
  EXPECT_EQ(f->elems[1].attr & 0x08u, 0x08u);
  // Setting underline to 5 counts as on: it reads back as 1 and is stored as the single bit 0x20.
  EXPECT_EQ(t->attr & 0x20u, 0x20u);
  // Number 256 is 0x100 in the background bits. The deck, set by the name Blue, ends up with the
  // same 0x100 below.
  EXPECT_EQ(box->attr & 0xC700u, 0x100u);
  EXPECT_EQ(box->attr & 0x10u, 0x10u);
  EXPECT_EQ(deck->attr & 0xC700u, 0x100u);
  // 1792 is 0x700, stored unchanged in the screen's own attribute.
  EXPECT_EQ(s->attr & 0x8700u, 0x700u);
  EXPECT_EQ(s->border_attr & 0x87u, 0x06u);
  // The screen's blink setting is kept with the border attribute, next to the border's foreground
  // colour.
  EXPECT_EQ(s->border_attr & 0x40u, 0x40u);
  // Border and style share this byte: 0x80 for the border being on plus style 3 in the low four
  // bits. Four bits end at 15, which is why 16 was refused.
  EXPECT_EQ(s->sflags2 & 0x8F, 0x83);
  const char *stored = nullptr;
  // The text still has kind 2, the last one accepted; the refused 3 changed nothing.
  EXPECT_EQ(obj_color_edit(&t->ext, ED_BG_COLOR, &stored), 2);
}

TEST_F(ColourPropsTest, OneElementOrOccurrence) {
  fld_record *f = fwtest::add_field(s, 2, 2, 8, 3, "arr");
  int fid = id_of(OBJ_FIELD, f);
  // A single occurrence takes a foreground but no background of its own.
  EXPECT_EQ(sm_prop_set_x_int(fid, 2, PR_BG_COLOR_NUM, 0x4000), PR_E_PROP);
  // An occurrence gets an override; the element's own attribute stays.
  ASSERT_EQ(sm_prop_set_x_int(fid, 2, PR_FG_COLOR_NUM, 0x02), 0);
  EXPECT_EQ(f->elems[1].override_attr & 0x87u, 0x02u);
  EXPECT_EQ(f->elems[1].attr & 0x87u, 0x00u);
  // The read goes through the override, so occurrence 2 shows 0x02 while its neighbour still shows
  // the element's 0x00.
  EXPECT_EQ(sm_prop_get_x_int(fid, 2, PR_FG_COLOR_NUM), 0x02);
  EXPECT_EQ(sm_prop_get_x_int(fid, 1, PR_FG_COLOR_NUM), 0x00);
  // An element changes its own attribute.
  EXPECT_EQ(prop_store_int(PROP_F_ELEMENT, fid, 3, PR_FG_COLOR_NUM, 0, 0x04), 0);
  EXPECT_EQ(f->elems[2].attr & 0x87u, 0x04u);
  // The change made through the element leaves no override behind, the reverse of the occurrence
  // case above.
  EXPECT_EQ(f->elems[2].override_attr, 0u);
  EXPECT_EQ(f->elems[0].attr & 0x87u, 0x00u);
  EXPECT_EQ(sm_prop_get_x_int(fid, 4, PR_FG_COLOR_NUM), PR_E_ITEM);
  // Item 2 exists, but the colour type can't be asked for by occurrence, so the answer is the same
  // as for an item out of range.
  EXPECT_EQ(sm_prop_get_x_int(fid, 2, PR_FG_COLOR_TYPE), PR_E_ITEM);
}

TEST_F(ColourPropsTest, AnOccurrenceOffScreenKeepsItsAttributeInTheStore) {
  fld_record *f = fwtest::add_field(s, 2, 2, 8, 3, "arr");
  // Ten occurrences over three elements, so occurrence 7 has no element on screen to hold its
  // attribute.
  ASSERT_NE(fld_make_scrolling(f, 10, 0, 1), nullptr);
  exe_set_current_screen(s);
  int fid = id_of(OBJ_FIELD, f);
  ASSERT_EQ(sm_o_putfield(f->elems[0].number, 7, "seven"), 0);
  ASSERT_EQ(sm_prop_set_x_int(fid, 7, PR_REVERSE, 1), 0);
  EXPECT_EQ(sm_prop_get_x_int(fid, 7, PR_REVERSE), 1);
  EXPECT_EQ(sm_prop_get_x_int(fid, 6, PR_REVERSE), 0);
  // If the setting had been put on an element, it would colour whichever occurrence is shown
  // there. None of the three may carry the reverse bit 0x10.
  for (int i = 0; i < f->n_elems; ++i) {
    EXPECT_EQ(f->elems[i].override_attr & 0x10u, 0u);
    EXPECT_EQ(f->elems[i].attr & 0x10u, 0u);
  }
  // One past the maximum of 10.
  EXPECT_EQ(sm_prop_get_x_int(fid, 11, PR_REVERSE), PR_E_ITEM);
}

}  // namespace
