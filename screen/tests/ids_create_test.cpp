/*
 * Exercises, on the fixture's screen `s`, how objects get ids, how they are found again, and what
 * copying and deleting them does to the rest of a screen. An id stays with its object, while
 * element numbers are positions that close up when the screen is rebuilt, so the tests watch
 * everything that stores such a number. Copies usually go to a second screen, where names and
 * groups may clash with ones already there. The binding tests steer copying through
 * `binding_hook`, whose answers live in file-level variables that outlast a test and so are set
 * back before it ends.
 */
#include "screen/occurrence_props.h"
#include "screen_fixture.h"
#include "foundation/registers.h"

using namespace fwtest;

namespace {

class IdsTest : public ScreenTest {};

TEST_F(IdsTest, StablePerSpaceAndFreedWithTheObject) {
  fld_record *a = add_field(s, 1, 1, 5, 1, "a");
  fld_record *b = add_field(s, 2, 1, 5, 1, "b");
  int ida = obj_id_of(PROP_SPACE_API, a);
  EXPECT_GT(ida, 0);
  EXPECT_EQ(obj_id_of(PROP_SPACE_API, a), ida);
  int script = obj_id_of(PROP_SPACE_SCRIPT, a);
  EXPECT_GT(script, 0);
  // The target space comes first and the source space second: a script id goes in and the API id
  // of the same field comes out.
  EXPECT_EQ(obj_id_translate(PROP_SPACE_API, PROP_SPACE_SCRIPT, script), ida);
  int idb = obj_id_of(PROP_SPACE_API, b);
  fld_delete(b);
  scr_rebuild(s);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, idb), nullptr);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, ida), a);  // untouched by the other deletion
  EXPECT_EQ(obj_id_of(PROP_SPACE_API, a), ida);
}

TEST_F(IdsTest, SpecialIdsAndLookups) {
  fld_record *f = add_field(s, 1, 1, 5, 1, "name");
  grp_record *g = add_group(s, "grp");
  EXPECT_EQ(sm_prop_id_app(), PR_APPLICATION);
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, PR_APPLICATION)->kind, OBJ_APPLICATION);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, PR_CURSCREEN), s);
  EXPECT_EQ(sm_prop_id_widget(0, "name"), obj_id_of(PROP_SPACE_API, f));
  EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "grp"), obj_id_of(PROP_SPACE_API, g));
  // A group has a widget id but no element, so the name that was found just above is refused here.
  EXPECT_EQ(sm_prop_id_element(0, "grp"), PR_E_OBJECT);
  int el = sm_prop_id_element(0, "name");
  // An element has an id of its own, different from its field's, yet looking it up as an object
  // leads back to the field record.
  EXPECT_GT(el, 0);
  EXPECT_NE(el, obj_id_of(PROP_SPACE_API, f));
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, el), f);
  EXPECT_EQ(sm_prop_id_widget_num(0, 1), obj_id_of(PROP_SPACE_API, f));
  // The only field has one occurrence, so element 1 exists and 2 is already past the end.
  EXPECT_EQ(sm_prop_id_widget_num(0, 2), PR_E_OBJECT);
  EXPECT_EQ(sm_prop_id_widget(0, "missing"), PR_E_OBJECT);
}

TEST_F(IdsTest, WindowStackNumbers) {
  scr_record *base = new_screen("base");
  // Screen numbers count down from the top of the `next` chain: `s` is 0 and `base` is 1.
  s->next = base;  // s is the top window
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, sm_prop_id_screen_num(1)), base);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, sm_prop_id_screen_num(0)), s);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, sm_prop_id_screen("base", 0)), base);
  int base_id = sm_prop_id_screen_num(1);
  // The id is taken while `base` is still linked, as number 1 needs the chain. Unlinking comes
  // before freeing so that `s->next` never points at a released screen.
  s->next = nullptr;
  free_screen(base);
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, base_id), nullptr);  // closed screen
}

TEST_F(IdsTest, CounterWrapsAndSkipsIdsInUse) {
  fld_record *a = add_field(s, 1, 1, 5, 1);
  fld_record *b = add_field(s, 2, 1, 5, 1);
  int first = obj_id_of(PROP_SPACE_ENGINE, a);
  EXPECT_EQ(first, 1);
  // With the counter at its maximum the next request starts over at the low end: 1 is tried, found
  // in use, and 2 is given out.
  fw::screen::ids_set_counter(PROP_SPACE_ENGINE, PR_MAX_OBJID);
  EXPECT_EQ(obj_id_of(PROP_SPACE_ENGINE, b), 2);  // 1 is still held by a
}

class CreateTest : public ScreenTest {};

TEST_F(CreateTest, CopyFieldNamesGroupsAndData) {
  fld_record *src = add_field(s, 1, 1, 5, 2, "amount");
  grp_record *g = add_group(s, "choice");
  join_group(src, g);
  std::memcpy(src->elems[0].text, "12   ", 5);
  std::memcpy(src->elems[1].text, "34   ", 5);
  scr_record *other = new_screen("other");
  add_field(other, 5, 5, 3, 1, "amount");  // the name is taken there
  // `other` already holds one element, so the first of the two copied occurrences becomes number
  // 2. The taken name is dropped rather than making the copy fail.
  fld_record *copy = fld_copy_into(other, src);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(obj_name(copy), nullptr);
  EXPECT_EQ(copy->elems[0].number, 2);
  EXPECT_EQ(std::string(copy->elems[1].text), "34   ");
  EXPECT_EQ(exe_current_screen(), s);  // restored
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&copy->ext, EXT_GROUP_LINK));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(obj_name(link->group), std::string("choice"));
  // `other` had no "choice" group, so the copy's link must lead to a new one there, not back to
  // the source screen's group.
  EXPECT_EQ(link->group->screen, other);
  free_screen(other);
  // Two copies on the source's own screen share the source's group.
  fld_record *c1 = fld_copy_into(s, src);
  fld_record *c2 = fld_copy_into(s, src);
  auto group_of = [](fld_record *f) {
    return reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK))->group;
  };
  EXPECT_EQ(group_of(c1), g);
  EXPECT_EQ(group_of(c2), g);
  // The count is already 2 with "choice" as the one group added by the test; neither copy raises
  // it.
  EXPECT_EQ(s->n_groups, 2u);
}

TEST_F(CreateTest, CopyTakesThePerOccurrencePropertyValues) {
  fld_record *src = add_field(s, 1, 1, 5, 3, "buttons", WT_PUSH);
  // Values are kept in one node for each property of a field, with occurrences counted from 1.
  prop_occ_node *ctrl = prop_occ_new(src, PROP_CONTROL_STRING);
  prop_occ_node *tips = prop_occ_new(src, 7);
  ASSERT_NE(ctrl, nullptr);
  ASSERT_NE(tips, nullptr);
  ASSERT_EQ(prop_occ_set(ctrl, 1, "^first"), 0);
  ASSERT_EQ(prop_occ_set(ctrl, 3, "^third"), 0);
  ASSERT_EQ(prop_occ_set(tips, 2, "a tip"), 0);
  scr_record *other = new_screen("other");
  fld_record *copy = fld_copy_into(other, src);
  ASSERT_NE(copy, nullptr);
  char buf[PROP_OCC_VALUE_MAX + 1];
  struct Case {
    int prop, occ;
    const char *value;
  } cases[] = {{PROP_CONTROL_STRING, 1, "^first"}, {PROP_CONTROL_STRING, 2, ""},
               {PROP_CONTROL_STRING, 3, "^third"}, {7, 1, ""}, {7, 2, "a tip"}};
  // Occurrences that were never set, such as 2 of the control string, still read successfully and
  // give an empty string.
  for (const Case &c : cases) {
    ASSERT_EQ(prop_occ_get(prop_occ_find(copy, c.prop), c.occ, buf), 0) << c.prop << "/" << c.occ;
    EXPECT_STREQ(buf, c.value) << c.prop << "/" << c.occ;
  }
  // The copy's values are its own.
  ASSERT_EQ(prop_occ_set(prop_occ_find(copy, PROP_CONTROL_STRING), 1, "^changed"), 0);
  ASSERT_EQ(prop_occ_get(ctrl, 1, buf), 0);
  EXPECT_STREQ(buf, "^first");
  free_screen(other);
}

TEST_F(CreateTest, GroupCopyWithoutReuseTakesADefaultName) {
  grp_record *g = add_group(s, "group1");
  grp_record *copy = grp_copy_into(s, g, 0);
  ASSERT_NE(copy, nullptr);
  // "group1" is taken on the same screen, so the default name moves on to the next number.
  EXPECT_STREQ(obj_name(copy), "group2");
  EXPECT_EQ(copy->index, 2);
}

TEST_F(CreateTest, DeleteRenumbersAndKeepsCurrentAndButtons) {
  fld_record *a = add_field(s, 1, 1, 5, 1, "a");
  fld_record *mid = add_field(s, 2, 1, 5, 2, "mid", WT_PUSH);
  fld_record *c = add_field(s, 5, 1, 5, 1, "c", WT_PUSH);
  // `a` is element 1, `mid` holds 2 and 3, and `c` is 4. The default button is therefore put on
  // `mid`, and the current element and cancel button on `c`.
  s->cur_elem = &c->elems[0];
  s->cur_elem_no = 4;
  ASSERT_EQ(scr_default_button_set(s, 2, 1), 0);
  int len = 0;
  ASSERT_NE(ext_edit_data(&s->ext, ED_DEFAULT_BUTTON, &len), nullptr);
  EXPECT_EQ(len, 5);  // a record of length 7
  ASSERT_EQ(scr_cancel_button_set(s, 4, 1), 0);
  fld_delete(mid);
  // Deleting the field clears the default role and its stored record at once, before any rebuild.
  EXPECT_EQ(s->default_button_no, 0);
  EXPECT_EQ(ext_edit_find(&s->ext, ED_DEFAULT_BUTTON), nullptr);
  // The rebuild closes the gap left by `mid`: `c` goes from 4 to 2, and the current element and
  // cancel button must follow it.
  scr_rebuild(s);
  ASSERT_EQ(s->n_elems, 2u);
  EXPECT_EQ(a->elems[0].number, 1);
  EXPECT_EQ(c->elems[0].number, 2);
  EXPECT_EQ(s->cur_elem_no, 2);
  EXPECT_EQ(s->cancel_button_no, 2);
  const uint8_t *d = ext_edit_data(&s->ext, ED_CANCEL_BUTTON, &len);
  ASSERT_NE(d, nullptr);
  // The stored record is rewritten too: element number 2, high byte first, then the 1 passed when
  // the button was set.
  EXPECT_EQ(std::vector<uint8_t>(d, d + 4), (std::vector<uint8_t>{0, 2, 0, 1}));
}

TEST_F(CreateTest, DefaultOnANonButtonLosesItsRoleAtRenumbering) {
  add_field(s, 1, 1, 5, 1, "plain");
  // Setting the role checks only that the element exists: 1 is accepted although it is no push
  // button, 9 is refused. The widget type counts only when the screen is renumbered.
  ASSERT_EQ(scr_default_button_set(s, 1, 1), 0);
  EXPECT_EQ(scr_default_button_set(s, 9, 1), 1);
  scr_renumber(s);
  EXPECT_EQ(s->default_button_no, 0);
}

TEST_F(CreateTest, ObjectApiFitsAndRefuses) {
  fld_record *tall = add_field(s, 10, 2, 4, 3, "tall");
  obj_box *box = scr_box_new(s, 4, 20, 5, 40, 0);  // two rows
  ext_edit_set_str(&box->ext, ED_NAMED, "frame");
  int box_id = obj_id_of(PROP_SPACE_API, box);
  int tall_id = obj_id_of(PROP_SPACE_API, tall);
  // Three occurrences starting at row 10 need three rows, one more than this box has.
  EXPECT_EQ(sm_obj_copy_id(box_id, tall_id), OBJ_E_NO_FIT);
  obj_box *big = scr_box_new(s, 4, 20, 12, 40, 0);
  int copy_id = sm_obj_copy_id(obj_id_of(PROP_SPACE_API, big), tall_id);
  ASSERT_GT(copy_id, 0);
  auto *copy = static_cast<fld_record *>(obj_by_id(PROP_SPACE_API, copy_id));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->elems[0].col, 20);  // left of the box: moved to its left column
  // At rows 10 to 12 the copy would touch the box's bottom row 12, so it moves up to rows 9 to 11.
  EXPECT_EQ(copy->elems[0].row, 9);  // its bottom reached the box's: one above it
  EXPECT_EQ(s->n_elems, 6u);
  int sid = obj_id_of(PROP_SPACE_API, s);
  EXPECT_EQ(sm_obj_delete_id(sid), OBJ_E_NOT_ALLOWED);
  EXPECT_EQ(sm_obj_delete_id(copy_id), 0);
  // Deleting by id brings the element count up to date by itself, with no separate rebuild as
  // after `fld_delete`.
  EXPECT_EQ(s->n_elems, 3u);
  EXPECT_EQ(sm_obj_delete_id(copy_id), OBJ_E_NOT_ALLOWED);  // the id died with it
  EXPECT_EQ(sm_obj_copy_id(999, tall_id), OBJ_E_NO_OBJECT);
}

class TextsBoxesTest : public ScreenTest {};

TEST_F(TextsBoxesTest, SortedBoxesAndLineKinds) {
  obj_box *small = scr_box_new(s, 2, 2, 4, 4, 0);
  obj_box *large = scr_box_new(s, 2, 2, 9, 9, 0);
  // The larger box heads the list although it was made later. Both cover row 3, column 3, and the
  // hit test picks the smaller one.
  EXPECT_EQ(s->boxes, large);
  EXPECT_EQ(scr_box_at(s, 3, 3), small);
  obj_box *line = scr_box_new(s, 12, 1, 12, 30, 0);
  EXPECT_EQ(line->bflags & BF_KIND_BITS, 0u);
  // The kind follows the shape: three rows by one column turns the horizontal line into a vertical
  // one.
  ASSERT_EQ(scr_box_resize(line, 3, 1), 0);
  EXPECT_EQ(line->bflags & BF_KIND_BITS, static_cast<uint32_t>(BF_VLINE));
}

TEST_F(TextsBoxesTest, LayoutAreaCopyBecomesABandAndLosesAClashingName) {
  scr_record *narrow = new_screen("narrow", 20, 60);
  obj_box *area = scr_box_new(s, 3, 5, 3, 10, 0);
  area->bflags |= BF_LAYOUT;
  ext_edit_set_str(&area->ext, ED_NAMED, "detail");
  add_field(narrow, 0, 0, 3, 1, "detail");
  // A layout area spans its whole screen, so columns 5 to 10 become 0 to 59 on a screen 60 wide,
  // while the row is kept. The field "detail" already owns the name, so a placeholder is stored as
  // the layout name.
  obj_box *copy = scr_box_copy(narrow, area);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->left, 0);
  EXPECT_EQ(copy->right, 59);
  EXPECT_EQ(copy->top, 3);
  EXPECT_EQ(obj_name(copy), nullptr);
  int len = 0;
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_data(&copy->ext, ED_LAYOUT_NAME, &len)),
               "^ Unnamed Layout Area ^");
  free_screen(narrow);
}

TEST_F(TextsBoxesTest, HiddenStatesAndTextOrder) {
  fld_record *f = add_field(s, 1, 1, 3, 1);
  EXPECT_EQ(edit_fld_hidden(f, 2), 0);
  // The call returns the state from before it, here the 2 set by the previous line.
  EXPECT_EQ(edit_fld_hidden(f, 9), 2);
  EXPECT_EQ(edit_fld_hidden_by_number(7, 0), -1);
  obj_display_text *t1 = scr_display_text_new(s, 1, 5, 2, 0, "ab");
  obj_display_text *t2 = scr_display_text_new(s, 1, 5, 2, 0, "cd");
  EXPECT_EQ(s->texts, t1);
  EXPECT_EQ(t1->next, t2);
  // Both texts cover columns 5 and 6; the list keeps them in order of creation, and the later one
  // wins the hit test.
  EXPECT_EQ(scr_text_at(s, 1, 6), t2);
  EXPECT_EQ(scr_display_text_resize(t1, 4), 0);
  EXPECT_STREQ(t1->text, "ab  ");
}

// A database-interface hook that binds every field while `g_bind_answer` is
// set (the hook cannot be removed again; idle, it binds nothing).
int g_copy_answer = 0;
bool g_binds = false;
std::vector<std::pair<int, void *>> g_db_calls;
// Records each call before answering. For the bound question 1 means yes and -2 no; for the copy
// request 0 accepts and any other `g_copy_answer` refuses.
int binding_hook(int op, int, void *data) {
  g_db_calls.emplace_back(op, data);
  if (op == RT_DB_OP_FIELD_BOUND) return g_binds ? 1 : -2;
  return op == RT_DB_OP_COPY_BINDING ? g_copy_answer : 0;
}

TEST_F(CreateTest, ABoundFieldHasItsBindingCopiedOrTheCopyFails) {
  fld_record *src = add_field(s, 1, 1, 5, 1, "amount");
  scr_record *other = new_screen("other");
  cfg_set_db_shutdown_hook(binding_hook);
  g_db_calls.clear();
  g_binds = true;
  fld_record *copy = fld_copy_into(other, src);
  ASSERT_NE(copy, nullptr);
  // Copying first asks whether the source is bound, and only then asks for the binding to be
  // copied.
  ASSERT_EQ(g_db_calls.size(), 2u);
  EXPECT_EQ(g_db_calls[0], std::make_pair(int(RT_DB_OP_FIELD_BOUND), static_cast<void *>(src)));
  EXPECT_EQ(g_db_calls[1].first, RT_DB_OP_COPY_BINDING);
  g_copy_answer = 1;  // the interface refuses
  EXPECT_EQ(fld_copy_into(other, src), nullptr);
  // The hook stays installed after this test, so it must go back to reporting fields as unbound.
  g_binds = false;
  g_copy_answer = 0;
  g_db_calls.clear();
  EXPECT_NE(fld_copy_into(other, src), nullptr);  // not bound: nothing to copy
  EXPECT_EQ(g_db_calls.size(), 1u);
  free_screen(other);
}

TEST_F(CreateTest, AFailedCopyTakesAwayTheGroupsItMadeAndKeepsThoseThatWere) {
  fld_record *src = add_field(s, 1, 1, 5, 2, "amount");
  // The source belongs to a group, a table view and a synchronised set, so a copy has to provide
  // all three on the target before it can be refused.
  join_group(src, add_group(s, "choice"));
  obj_table_view *tv = tv_new(s, nullptr);
  ext_edit_set_str(&tv->ext, ED_NAMED, "orders");
  ASSERT_EQ(tv_add_member(tv, src), 0);
  grp_sync *cols = grp_sync_new(s, "cols");
  ASSERT_EQ(grp_sync_attach(cols, src), 0);
  scr_record *other = new_screen("other");
  cfg_set_db_shutdown_hook(binding_hook);
  g_binds = true;
  g_copy_answer = 1;  // the interface refuses every copy
  EXPECT_EQ(fld_copy_into(other, src), nullptr);
  // One added group gives a count of 2 elsewhere in these tests, so at most 1 means "choice" is
  // gone again.
  EXPECT_LE(other->n_groups, 1u);
  EXPECT_EQ(scr_tview_first(other), nullptr);
  EXPECT_EQ(scr_sync_first(other), nullptr);
  EXPECT_EQ(other->n_elems, 0u);
  // Groups the target had before stay, and keep their members.
  fld_record *kept = add_field(other, 5, 5, 5, 2, "kept");
  grp_record *choice = add_group(other, "choice");
  join_group(kept, choice);
  obj_table_view *orders = tv_new(other, tv);
  ASSERT_EQ(tv_add_member(orders, kept), 0);
  EXPECT_EQ(fld_copy_into(other, src), nullptr);
  EXPECT_EQ(rt_group_by_name("choice", other), choice);
  EXPECT_EQ(obj_find_tableview("orders", other), orders);
  // `kept` still heads the member list, so the refused copy has not stayed behind in a view that
  // existed before.
  EXPECT_EQ(orders->members, kept);
  EXPECT_EQ(scr_sync_first(other), nullptr);  // "cols" was made for the copy
  g_binds = false;
  g_copy_answer = 0;
  cfg_set_db_shutdown_hook(nullptr);
  free_screen(other);
}

}  // namespace
