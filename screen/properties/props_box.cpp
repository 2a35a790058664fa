// Box property handlers (object kind 4): plain boxes, lines, layout areas,
// grid frames, graphs and tab decks share one table whose rows name the box
// classes they serve; a row that does not serve the box's class hands the
// property to the next row of the same id.
#include <cstring>

#include "display/grid_descriptor.h"
#include "display/screen_menus.h"
#include "display/tab_decks.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

extern "C" {
// Answers and changes the properties of box objects through a table whose rows pair a property id
// with a class mask, a getter and a setter. Reads enter at box_get, which filters by class before
// running the row's getter; writes enter at box_set. Handlers pass values in the prop_access and
// report failure as a negative code. The setters check the new value first, then change the box,
// and finally ask for the redraw, layout or notification that makes the change visible. Grid rows
// work through the grid's member fields, tab deck rows through the deck record fetched from the
// box.
prop_web_change_fn prop_web_change_hook = nullptr;
}

using fw::screen::have_pi;
using fw::screen::notify;

namespace {

// Class bits matched against a row's mask.
enum : uint32_t {
  // One bit per class lets a single row serve several: C_BOX | C_GRID | C_DECK is 0x49. C_ALL is
  // the union of the bits before it, so a new class must be added there too or the common rows
  // would pass it over.
  C_BOX = 0x01, C_HLINE = 0x02, C_VLINE = 0x04, C_GRID = 0x08, C_GRAPH = 0x10,
  C_LAYOUT = 0x20, C_DECK = 0x40, C_ALL = 0x7F
};

constexpr int kEdStatusText = 6, kEdLabel = 70;

obj_box *box_of(prop_access *a) { return static_cast<obj_box *>(a->object); }

// The flags are tested in this order and the first hit wins, so one bit comes back even if several
// flags are set. A horizontal line has no test of its own: it is what remains.
uint32_t class_bit(const obj_box *b) {
  uint32_t f = b->bflags;
  if (f & BF_BOX) return C_BOX;
  if (f & BF_GRAPH) return C_GRAPH;
  if (f & BF_GRID) return C_GRID;
  if (f & BF_LAYOUT) return C_LAYOUT;
  if (f & BF_DECK) return C_DECK;
  return f & BF_VLINE ? C_VLINE : C_HLINE;
}

// The cast holds because the descriptors in box_descs register their tables as PROP_ROW_MASK_FN.
const prop_row_mask_fn *row_of(prop_access *a) { return static_cast<const prop_row_mask_fn *>(a->row); }

// The descriptor's getter: a row whose mask leaves the box's class out
// answers -6, so that dispatch goes on to the next row of the same id.
int box_get(prop_access *a) {
  const prop_row_mask_fn *r = row_of(a);
  if (!(r->mask & class_bit(box_of(a)))) return PR_E_PROP;
  return r->get ? r->get(a) : PR_E_PROP;
}

// A null setter marks a read-only row: PR_MEMBER and PR_NUMBER_OF_CARDS answer PR_E_NO_SET here.
int box_set(prop_access *a) {
  const prop_row_mask_fn *r = row_of(a);
  return r->set ? r->set(a) : PR_E_NO_SET;
}

// ---- edits ----

int status_text_set(prop_access *a) {
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  // Runs only after the text is stored, so a failed store leaves the status line alone.
  mline_force_status();
  return 0;
}

int label_set(prop_access *a) {
  // The edit is stored before the redraw and the notification, so both work with the new label.
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  obj_box *b = box_of(a);
  scr_box_redraw(b);
  notify(PI_N_BOX_BIT4, 0, b);
  return 0;
}

// ---- position ----

bool moves_whole(const obj_box *b) { return !(b->bflags & (BF_BOX | BF_VLINE | BF_GRAPH)); }
// These classes keep their width: setting one side carries the other along. For the rest a new
// column stretches or shrinks the box.
bool slides_sideways(const obj_box *b) { return (b->bflags & (BF_VLINE | BF_GRID)) != 0; }

// The box stores zero-based coordinates while the properties count from 1, so a top of 4 reads as
// start row 5.
int position_get(prop_access *a) {
  obj_box *b = box_of(a);
  switch (a->property) {
    case PR_START_ROW: return prop_result_int(a, b->top + 1);
    case PR_START_COLUMN: return prop_result_int(a, b->left + 1);
    case PR_END_ROW:
    case PR_END_COLUMN:
      // An interactive editor reads a grid's far corner through another row.
      if ((b->bflags & BF_GRID) && (a->flags & PROP_F_INTERACTIVE)) return PR_E_PROP;
      return prop_result_int(a, (a->property == PR_END_ROW ? b->bottom : b->right) + 1);
    default: return PR_E_PROP;
  }
}

// Limits are in the property's 1-based counting and come from the box as it stands before the
// change.
int position_range(prop_access *a, obj_box *b) {
  // Interactive changes skip these limits when a PI is present; the final check in position_set
  // still applies to them.
  if (have_pi() && (a->flags & PROP_F_INTERACTIVE)) return 0;
  // A box without a screen is held to 255, the highest coordinate position_set accepts.
  int rows = b->screen ? b->screen->rows : 255, cols = b->screen ? b->screen->cols : 255;
  bool tall = !moves_whole(b);  // boxes, vertical lines and graphs stretch
  switch (a->property) {
    case PR_START_ROW:
      // A stretching box may start no later than its end row. One that moves whole must still fit:
      // with top 2 and bottom 4 on 24 rows the limit is 24 + 2 - 4 = 22, which puts its last row
      // on 24.
      return tall ? prop_check_range(a, 1, b->bottom + 1) : prop_check_range(a, 1, rows + b->top - b->bottom);
    case PR_START_COLUMN:
      return slides_sideways(b) ? prop_check_range(a, 1, cols + b->left - b->right)
                                : prop_check_range(a, 1, b->right + 1);
    case PR_END_ROW:
      // The lowest end row of a box that moves whole is its height: top 2 and bottom 4 give 3,
      // which puts the top at 0.
      return tall ? prop_check_range(a, b->top + 1, rows) : prop_check_range(a, b->bottom - b->top + 1, rows);
    default:
      return slides_sideways(b) ? prop_check_range(a, b->right - b->left + 1, cols)
                                : prop_check_range(a, b->left + 1, cols);
  }
}

// The new edges are worked out in local copies, and the box itself is touched only once they have
// passed the last check.
int position_set(prop_access *a) {
  obj_box *b = box_of(a);
  int rc = position_range(a, b);
  if (rc < 0) return rc;
  // Called after the range check and before the move, while the box still has its old position.
  fw::props::web_tell_change(a);
  int top = b->top, left = b->left, bottom = b->bottom, right = b->right;
  int v = a->ival - 1;
  switch (a->property) {
    case PR_START_ROW:
      // The far edge must be shifted before top is overwritten, as the distance needs the old top.
      // With top 2 and bottom 4, start row 6 gives v = 5 and bottom 4 + 3 = 7.
      if (moves_whole(b)) bottom += v - top;
      top = v;
      break;
    case PR_START_COLUMN:
      if (slides_sideways(b)) right += v - left;
      left = v;
      break;
    case PR_END_ROW:
      // Mirror image of the start row: top follows by the same distance, taken before bottom
      // changes.
      if (moves_whole(b)) top += v - bottom;
      bottom = v;
      break;
    default:
      if (slides_sideways(b)) left += v - right;
      right = v;
      break;
  }
  // Still needed after position_range, which lets interactive values through unchecked. It refuses
  // negative edges and boxes turned inside out.
  if (top < 0 || left < 0 || bottom < top || right < left || bottom > 255 || right > 255) return PR_E_RANGE;
  if (top != b->top || left != b->left) scr_box_move(b, top, left);
  // Sizes are compared, not edges, and against the box as the move left it.
  if (bottom - top != b->bottom - b->top || right - left != b->right - b->left)
    if (scr_box_resize(b, bottom - top + 1, right - left + 1) < 0) return PR_E_ERROR;
  return 0;
}

// ---- hidden, name, justification ----

int hidden_get(prop_access *a) { return prop_result_int(a, edit_box_hidden(box_of(a), -1)); }

int hidden_set(prop_access *a) {
  int rc = prop_check_range(a, 0, 2);
  if (rc < 0) return rc;
  obj_box *b = box_of(a);
  // A box in state 2 refuses any new value while its screen is shown, even 2 again. The argument
  // -1 only asks for the state.
  if (edit_box_hidden(b, -1) == 2 && b->screen && !(b->screen->sflags & SF_NOT_SHOWN)) return PR_E_PROP_VAL;
  return edit_box_hidden(b, a->ival) < 0 ? PR_E_ERROR : 0;
}

// A box without a name reads as an empty string, not as an error.
int name_get(prop_access *a) {
  const char *n = obj_name(a->object);
  return prop_result_str(a, n ? n : "");
}
int name_set(prop_access *a) { return prop_set_obj_name(a, box_of(a)->screen, &box_of(a)->ext); }

// bflags 0x02 left, 0x04 right, neither centred.
constexpr uint32_t kJustLeft = 0x02, kJustRight = 0x04;
// The values the property exchanges with its caller; they differ from the bits kept in bflags.
enum { PV_LEFT = 0, PV_CENTER = 1, PV_RIGHT = 2 };

// Left is tested first, so it wins if both bits are set; with neither bit the answer is centred.
int justify_get(prop_access *a) {
  uint32_t f = box_of(a)->bflags;
  return prop_result_int(a, f & kJustLeft ? PV_LEFT : f & kJustRight ? PV_RIGHT : PV_CENTER);
}

int justify_set(prop_access *a) {
  obj_box *b = box_of(a);
  // Both bits are cleared first, so the box never ends up left and right at once; centred then
  // needs nothing added.
  uint32_t f = b->bflags & ~(kJustLeft | kJustRight);
  switch (a->ival) {
    case PV_LEFT: f |= kJustLeft; break;
    case PV_CENTER: break;
    case PV_RIGHT: f |= kJustRight; break;
    default: return PR_E_PROP_VAL;
  }
  // Reached only for a known value; an unknown one has returned with the box unchanged.
  b->bflags = f;
  scr_box_redraw(b);
  notify(PI_N_BOX_BIT32, 0, b);
  return 0;
}

// ---- grid membership and synchronised group ----

int sync_group_get(prop_access *a) {
  // Ahead of a set this supplies the expected type. A grid without a group answers id 0 and still
  // returns 1, so that it can be given one.
  if (a->flags & PROP_F_SET) {
    a->type = PROP_T_OBJID;
    a->ival = 0;
    grp_sync *y = grid_sync_group(box_of(a));
    if (y) prop_result_obj(a, OBJ_SYNC, y);
    return 1;
  }
  // Outside a set the grid answers what its first column answers.
  fld_record *first = grid_member_at(box_of(a), 1);
  if (!first) return PR_E_PROP;
  // The column is asked through an access of its own, and only type and value are copied back, so
  // the caller's object and row stay as they were.
  prop_access column{};
  int rc = prop_dispatch_object(a->flags, OBJ_FIELD, first, 0, 0, PR_SYNC_GROUP, 0, &column);
  if (rc < 0) return rc;
  a->type = column.type;
  a->ival = column.ival;
  return 0;
}

int sync_group_set(prop_access *a) {
  obj_box *b = box_of(a);
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_SYNC) return PR_E_OBJID;
  auto *y = static_cast<grp_sync *>(r->object);
  // A group can only take in grids of its own screen.
  if (y->screen != b->screen) return PR_E_BEYOND_SCREEN;
  // Tested for the whole grid before the first attach, so a group that does not agree changes no
  // column.
  if (!grid_sync_agrees(b, y)) return PR_E_PROP_VAL;
  for (int n = grid_member_count(b); n >= 1; --n)
    if (grp_sync_attach(y, grid_member_at(b, n)) < 0) return PR_E_PROP_VAL;
  return 0;
}

// ---- tab decks ----

int member_get(prop_access *a) {
  obj_box *b = box_of(a);
  // The index counts from 1 for both classes: grid_member_at takes it as it is, the card list
  // needs one less. The row's mask admits grids and decks only, so what is no grid is a deck.
  if (b->bflags & BF_GRID) {
    fld_record *m = grid_member_at(b, a->index);
    return m ? prop_result_obj(a, OBJ_FIELD, m) : PR_E_PROP_ITEM;
  }
  tab_deck *d = tab_deck_get(b);
  if (!d) return PR_E_MALLOC;
  auto *c = static_cast<tab_card *>(rt_list_get(&d->cards, a->index - 1));
  return c ? prop_result_obj(a, OBJ_FIELD, c->card) : PR_E_OBJECT;
}

// The settings bit comes from the row's parameter column, so the handler pair is not tied to one
// setting.
int conceal_get(prop_access *a) {
  tab_deck *d = tab_deck_get(box_of(a));
  if (!d) return PR_E_MALLOC;
  return prop_result_bool(a, d->settings & prop_row_parameter(a));
}

int conceal_set(prop_access *a) {
  obj_box *b = box_of(a);
  tab_deck *d = tab_deck_get(b);
  if (!d) return PR_E_MALLOC;
  int old = d->settings;
  int bits = prop_row_parameter(a);
  d->settings = a->ival ? (old | bits) : (old & ~bits);
  // A new layout is made only when the settings really changed; setting the same value twice costs
  // nothing the second time.
  if (d->settings != old) tab_layout_deck(b);
  return 0;
}

int card_count_get(prop_access *a) {
  tab_deck *d = tab_deck_get(box_of(a));
  return d ? prop_result_int(a, d->cards.count) : PR_E_MALLOC;
}

int topmost_get(prop_access *a) {
  tab_deck *d = tab_deck_get(box_of(a));
  if (!d) return PR_E_MALLOC;
  // The top is kept as a list position, so nothing is subtracted here as it is for PR_MEMBER.
  auto *top = static_cast<tab_card *>(rt_list_get(&d->cards, d->top));
  if (!top) {
    if (a->flags & PROP_F_SET) {  // a deck without a top card may still get one
      a->type = PROP_T_OBJID;
      a->ival = 0;
      return 1;
    }
    return PR_E_OBJECT;
  }
  return prop_result_obj(a, OBJ_FIELD, top->card);
}

int topmost_set(prop_access *a) {
  obj_box *b = box_of(a);
  tab_deck *d = tab_deck_get(b);
  if (!d) return PR_E_MALLOC;
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_FIELD) return PR_E_OBJ_TYPE;
  auto *card = static_cast<fld_record *>(r->object);
  tab_card *node = tab_card_node(card);
  // A card of another deck has a node too, so the node's deck must be compared as well.
  const bool in_deck = node && node->deck == d;
  if (!in_deck || (card->tag_bits & FLD_HIDDEN)) return PR_E_OBJ_TYPE;
  tab_raise_card(card);
  scr_record *s = b->screen;
  fld_element *cur = s ? s->cur_elem : nullptr;
  // Asked after the raise, because which fields are covered depends on the card now on top.
  if (cur && cur->field && tab_widget_hidden(cur->field)) {
    // The cursor may not stay on a field the raised card now covers.
    scr_record *was = exe_current_screen();
    // The deck's screen is made current for the cursor move, and the former one is put back
    // afterwards.
    exe_set_current_screen(s);
    if (d->settings & TAB_DECK_CONCEAL)
      s->cur_elem = nullptr;
    else if (card->n_elems)
      sm_gofield(card->elems[0].number);
    exe_set_current_screen(was);
  }
  return 0;
}

// Edit types 27 to 35 run in step with memos 1 to 9. The list ends without a comma, so the place
// of use supplies it.
#define MEMO_ROWS(mask)                                                                          \
  {PR_MEMO1, 27, mask, prop_get_edit, prop_set_edit}, {PR_MEMO2, 28, mask, prop_get_edit, prop_set_edit}, \
      {PR_MEMO3, 29, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO4, 30, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO5, 31, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO6, 32, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO7, 33, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO8, 34, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_MEMO9, 35, mask, prop_get_edit, prop_set_edit},                                        \
      {PR_COMMENTS, ED_COMMENT, mask, prop_get_edit, prop_set_edit}

// For edits that need nothing beyond storing; a row whose setter does more is written out in full.
#define EDIT_ROW(id, type, mask) {id, type, mask, prop_get_edit, prop_set_edit}

// The second column is the edit type or settings bit its handler reads, 0 where none is needed.
// Masks drop positions a class lacks: a horizontal line has no end row, a vertical line no end
// column. The row with id 0 ends the table.
const prop_row_mask_fn kBoxRows[] = {
    MEMO_ROWS(C_ALL),
    EDIT_ROW(PR_ENTRY_FUNCTION, 37, C_GRID),
    EDIT_ROW(PR_EXIT_FUNCTION, 50, C_GRID),
    EDIT_ROW(PR_HELP_SCREEN, 9, C_GRID),
    EDIT_ROW(PR_EXTERNAL_HELP_TAG, 71, C_GRID),
    EDIT_ROW(PR_ROW_ENTRY_FUNC, 94, C_GRID),
    EDIT_ROW(PR_ROW_EXIT_FUNC, 95, C_GRID),
    EDIT_ROW(PR_VALIDATION_FUNC, 7, C_GRID),
    EDIT_ROW(PR_CALCULATION, 10, C_GRID),
    EDIT_ROW(PR_JAVA_TAG, 109, C_GRID),
    EDIT_ROW(PR_TOOLTIP, ED_TOOLTIP, C_GRAPH),
    EDIT_ROW(PR_XML_ATTRIBUTES, ED_XML_ATTRIBUTES, C_BOX | C_GRID | C_DECK),
    EDIT_ROW(PR_XML_PREFIX, ED_XML_PREFIX, C_BOX | C_GRID | C_DECK),
    EDIT_ROW(PR_XML_POSTFIX, ED_XML_POSTFIX, C_BOX | C_GRID | C_DECK),
    {PR_XML_TAG, ED_XML_TAG, C_BOX | C_GRID | C_DECK, prop_get_edit, prop_set_xml_tag},
    {PR_STATUS_LINE_TEXT, kEdStatusText, C_GRID, prop_get_edit, status_text_set},
    {PR_START_ROW, 0, C_ALL, position_get, position_set},
    {PR_START_COLUMN, 0, C_ALL & ~C_LAYOUT, position_get, position_set},
    {PR_END_ROW, 0, C_ALL & ~(C_LAYOUT | C_HLINE), position_get, position_set},
    {PR_END_COLUMN, 0, C_ALL & ~(C_LAYOUT | C_VLINE), position_get, position_set},
    {PR_HIDDEN, 0, C_ALL & ~C_LAYOUT, hidden_get, hidden_set},
    {PR_NAME, 0, C_ALL, name_get, name_set},
    {PR_LABEL, kEdLabel, C_BOX | C_GRID | C_GRAPH | C_LAYOUT, prop_get_edit, label_set},
    {PR_JUSTIFICATION, 0, C_BOX | C_GRAPH, justify_get, justify_set},
    {PR_SYNC_GROUP, 0, C_GRID, sync_group_get, sync_group_set},
    {PR_MEMBER, 0, C_GRID | C_DECK, member_get, nullptr},
    {PR_CONCEAL_TABS, TAB_DECK_CONCEAL, C_DECK, conceal_get, conceal_set},
    {PR_NUMBER_OF_CARDS, 0, C_DECK, card_count_get, nullptr},
    {PR_TOPMOST_CARD, 0, C_DECK, topmost_get, topmost_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// The list is built on the first call, since grid_rows has to run for it. Both tables go through
// the same class filter, and the entry of kind 0 closes the list.
const prop_kind_desc *box_descs() {
  static const prop_kind_desc kDescs[] = {{OBJ_BOX, kBoxRows, PROP_ROW_MASK_FN, box_get, box_set},
                                          {OBJ_BOX, grid_rows(), PROP_ROW_MASK_FN, box_get, box_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
