// Field properties that are memberships: grid, group, table view,
// synchronised group, tab card, and the screen's default and cancel buttons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/display.h"
#include "display/grids.h"
#include "display/tab_decks.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_field_parts.h"
#include "screen/properties/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

using namespace fw::props::field_parts;
using fw::props::field_word_wrapped;

// ---- memberships ----

int grid_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A widget type that cannot be in a grid is refused for sets and interactive requests; a plain
  // read goes on and answers with no grid.
  if (!fw::props::grid_capable(f->widget_type) && (setting(a) || interactive(a))) return PR_E_NO_SET;
  obj_box *grid = grid_of_member(f);
  if (grid) {
    int rc = prop_result_obj(a, OBJ_BOX, grid);
    if (rc < 0) return rc;
  } else {
    // No membership is reported as object id 0, not as an error. The other membership getters
    // below do the same.
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return setting(a) ? 1 : 0;
}

int grid_set(prop_access *a) {
  fld_record *f = field_of(a);
  // Id 0 is accepted without taking the field out of its grid.
  if (a->ival == 0) return 0;
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  // The kind is tested before the cast, so the box flags are read only from an object that really
  // is a box.
  if (!r || r->kind != OBJ_BOX || !(static_cast<obj_box *>(r->object)->bflags & BF_GRID)) return PR_E_OBJ_TYPE;
  if (static_cast<obj_box *>(r->object)->screen != f->screen) return PR_E_BEYOND_SCREEN;
  auto *grid = static_cast<obj_box *>(r->object);
  // Returning here keeps a field from being added a second time to the grid it is already in.
  if (grid_of_member(f) == grid) return 0;
  return grid_add_member(grid, f, 0) < 0 ? PR_E_MALLOC : 0;
}

int group_get(prop_access *a) {
  fld_record *f = field_of(a);
  int w = f->widget_type;
  bool choosable = w == WT_DATA || w == WT_TOGGLE || w == WT_RADIO || w == WT_CHECK || w == WT_LIST;
  if (!choosable && (setting(a) || interactive(a))) return PR_E_NO_SET;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  int rc = 0;
  if (link && link->group) {
    const char *name = obj_name(link->group);
    // The link is resolved by name on the field's own screen. A link whose name finds no group
    // gives PR_E_OBJECT, which differs from the id 0 of a field without a group.
    grp_record *g = name ? rt_group_by_name(name, f->screen) : nullptr;
    if (!g) return PR_E_OBJECT;
    rc = prop_result_obj(a, OBJ_GROUP, g);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int group_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival == 0) {
    fld_ext_remove(f, EXT_GROUP_LINK, 1);
    redraw(f);
  } else {
    obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
    if (!r || r->kind != OBJ_GROUP) return PR_E_OBJID;
    auto *g = static_cast<grp_record *>(r->object);
    if (g->screen != f->screen) return PR_E_BEYOND_SCREEN;
    // A group takes one widget type, judged by its first member. The index is held against the
    // screen's element table before use, and the field itself as first member is no obstacle.
    if (g->n_members > 0 && f->screen && g->first_elem >= 0 &&
        static_cast<uint32_t>(g->first_elem) < f->screen->n_elems) {
      fld_record *first = f->screen->elem_table[g->first_elem]->field;
      if (first != f && first->widget_type != f->widget_type) return PR_E_OBJ_TYPE;
    }
    // The old link goes only after the tests have passed, so a refused group leaves the earlier
    // membership in place.
    fld_ext_remove(f, EXT_GROUP_LINK, 1);
    if (fld_group_attach(f, g) != 0) return PR_E_MALLOC;
  }
  // Reached after leaving a group as well as after joining one, since both change the screen's
  // groups.
  if (f->screen) edit_groups_rebuild(f->screen);
  return 0;
}

int tableview_get(prop_access *a) {
  fld_record *f = field_of(a);
  auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
  int rc = 0;
  if (link && link->tview) {
    const char *name = obj_name(link->tview);
    obj_table_view *t = name ? obj_find_tableview(name, f->screen) : nullptr;
    if (!t) return PR_E_OBJECT;
    rc = prop_result_obj(a, OBJ_TVIEW, t);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int tableview_set(prop_access *a) {
  fld_record *f = field_of(a);
  obj_table_view *t = nullptr;
  if (a->ival) {
    obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
    if (!r || r->kind != OBJ_TVIEW) return PR_E_OBJID;
    t = static_cast<obj_table_view *>(r->object);
    if (t->screen != f->screen) return PR_E_BEYOND_SCREEN;
  }
  // The new table view has been looked up and tested by now, so a wrong id does not cost the field
  // its old membership. With id 0 the method ends after this removal.
  if (ext_find(&f->ext, EXT_TVIEW)) tv_remove_member(f);
  if (t && tv_add_member(t, f) != 0) return PR_E_MALLOC;
  return 0;
}

int sync_group_get(prop_access *a) {
  fld_record *f = field_of(a);
  bool refused = f->widget_type > WT_CHECK && f->widget_type != WT_LIST;
  if (refused && (setting(a) || interactive(a))) return PR_E_NO_SET;
  // A grid member can still be asked for its synchronised group, but not given another through
  // this property.
  if (grid_member(f) && setting(a)) return PR_E_NO_SET;
  int rc = 0;
  if (f->scroll && f->scroll->sync) {
    rc = prop_result_obj(a, OBJ_SYNC, f->scroll->sync);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int sync_group_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival == 0) {
    grp_sync_detach(f);
    return 0;
  }
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_SYNC) return PR_E_OBJID;
  auto *g = static_cast<grp_sync *>(r->object);
  if (g->screen != f->screen) return PR_E_BEYOND_SCREEN;
  int rc = grp_sync_attach(g, f);
  // A result of -2 is passed on as a memory failure; other negative results mean the field cannot
  // join this group.
  if (rc == -2) return PR_E_MALLOC;
  return rc < 0 ? PR_E_PROP : 0;
}

// ---- tab cards in their decks ----

// The deck record holding a card and the card's index in it.
tab_deck *deck_of(fld_record *card, int *index) {
  tab_card *c = tab_card_node(card);
  // A card without a node or a deck gives null and leaves *index unwritten, so callers test the
  // result before using the index.
  if (!c || !c->deck) return nullptr;
  *index = rt_list_index_of(&c->deck->cards, c);
  return c->deck;
}

int deck_get(prop_access *a) {
  int index = 0;
  tab_deck *d = deck_of(field_of(a), &index);
  if (!d) return PR_E_OBJECT;
  return prop_result_obj(a, OBJ_BOX, d->deck);
}

int card_member_get(prop_access *a) {
  tab_card *c = tab_card_node(field_of(a));
  // Members are numbered from 1 in the property and from 0 in the list. The result takes its
  // object kind from the member's own header, so one card can hold members of different kinds.
  void *m = c ? rt_list_get(&c->members, a->index - 1) : nullptr;
  if (!m) return PR_E_PROP_ITEM;
  return prop_result_obj(a, static_cast<int>(static_cast<obj_header *>(m)->kind), m);
}

int card_number_get(prop_access *a) {
  int index = 0;
  if (!deck_of(field_of(a), &index)) return PR_E_OBJ_TYPE;
  return prop_result_int(a, index + 1);
}

// Moves the card in its deck's list; the deck's top card stays the same card.
int card_number_set(prop_access *a) {
  fld_record *card = field_of(a);
  int from = 0;
  tab_deck *d = deck_of(card, &from);
  if (!d) return PR_E_OBJ_TYPE;
  int rc = prop_check_range(a, 1, d->cards.count);
  if (rc < 0) return rc;
  // The top card is remembered by pointer, because moving a card shifts the indexes. With cards A,
  // B, C, D and C on top at index 2, moving A to place 4 gives B, C, D, A, and the top index
  // becomes 1.
  void *top = rt_list_get(&d->cards, d->top);
  void *moved = rt_list_get(&d->cards, from);
  rt_list_remove_at(&d->cards, from);
  // The index applies to the list without the moved card: place 4 of 4 inserts at index 3, the end
  // of the three cards left.
  rt_list_insert(&d->cards, moved, a->ival - 1);
  if (top) d->top = rt_list_index_of(&d->cards, top);
  tab_layout_deck(d->deck);
  return 0;
}

// ---- default and cancel buttons ----

int default_cancel_get(prop_access *a) {
  fld_record *f = field_of(a);
  bool def = scr_is_default_button(f->screen, &f->elems[0]);
  bool can = scr_is_cancel_button(f->screen, &f->elems[0]);
  // The answer is 1 for default and cancel together, 2 for default alone, 3 for cancel alone and 0
  // for neither; default_cancel_set splits the same codes.
  return prop_result_int(a, def && can ? 1 : def ? 2 : can ? 3 : 0);
}

int default_cancel_set(prop_access *a) {
  if (a->ival < 0 || a->ival > 3) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  if (!s) return PR_E_PROP_VAL;
  bool def = a->ival == 1 || a->ival == 2, can = a->ival == 1 || a->ival == 3;
  // The present roles are compared with the wanted ones, so a role is set only when this button
  // lacks it and cleared only when this button holds it. Another button's role is therefore not
  // cleared by a 0 given here.
  bool is_def = scr_is_default_button(s, &f->elems[0]), is_can = scr_is_cancel_button(s, &f->elems[0]);
  if (def && !is_def && scr_default_button_set(s, f->elems[0].number, 1) != 0) return PR_E_MALLOC;
  if (!def && is_def) scr_default_button_clear(s);
  if (can && !is_can && scr_cancel_button_set(s, f->elems[0].number, 1) != 0) return PR_E_MALLOC;
  if (!can && is_can) scr_cancel_button_clear(s);
  // Goes through the elements of the whole screen and tells the hook about the push buttons among
  // them, not just about this one.
  if (pi_notify_hook)
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (s->elem_table[i]->field->widget_type == WT_PUSH) pi_notify_hook(PI_N_FIELD_STATE, 0, s->elem_table[i]);
  return 0;
}

// The widget mask decides which fields offer a property: the three card rows share bit 15, and the
// default and cancel row has bit 4. Deck and member have no setter. The row of zeros ends the
// table.
const prop_row_mask_fn kRows[] = {
    {PR_GRID, 0, kAllButLink, grid_get, grid_set},
    {PR_GROUP, 0, kAllButLink, group_get, group_set},
    {PR_TABLEVIEW, 0, kNotLinks, tableview_get, tableview_set},
    {PR_SYNC_GROUP, 0, kNotLinks, sync_group_get, sync_group_set},
    {PR_DECK, 0, wt_bit(15), deck_get, nullptr},
    {PR_MEMBER, 0, wt_bit(15), card_member_get, nullptr},
    {PR_CARD_NUMBER, 0, wt_bit(15), card_number_get, card_number_set},
    {PR_DEFAULT_CANCEL, 0, wt_bit(4), default_cancel_get, default_cancel_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_membership_rows() { return kRows; }
}  // namespace fw::props
