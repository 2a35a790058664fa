// Widget kinds: which native widget shows a field and each of its elements,
// the widget's size and display settings, the option-menu protocol between
// core, input queue and driver, and list selections of selection groups.
#include <cstdio>
#include <cstring>

#include "display/object_rect.h"
#include "display/option_menus.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/inquire_screen.h"
#include "executive/input_loop.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

// Decides which native widget stands for a field or an element, measures it, and carries
// option-menu and selection-group traffic between the core and the driver. A field's kind is
// decided first; where it is PI_WK_PER_ELEMENT, each element is judged by its own edits. Driver
// work goes through this wrapper, while moves and keys meant for the core are queued. Opening,
// closing and choosing in an option menu meet in two node flags, PI_NF_OPTMENU_OPEN and
// PI_NF_OPTMENU_CLOSED, and a third flag remembers that the items were handed out. Group calls
// switch to the object's screen and back when it is not the current one.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

constexpr int kKeyOptdn = 306;
constexpr int kKeyActivate = 4106;
constexpr int kKeyExit = 259;

// Walks the field's extension list for its group node; null means the field belongs to no group.
// The cast relies on fld_group_link beginning with its ext_node.
fld_group_link *group_link(fld_record *f) {
  if (!f) return nullptr;
  for (ext_node *n = f->ext; n; n = n->next)
    if (n->tag == EXT_GROUP_LINK) return reinterpret_cast<fld_group_link *>(n);
  return nullptr;
}

// Presentation attributes a move writes, and the property numbers they
// are reported as.
constexpr int kPropertyBase = 3072;
// The attribute number is added to the base when a change is reported: start column 15 goes out as
// 3087, end column 38 as 3110.
constexpr int kStartColumn = 15, kStartRow = 16, kEndRow = 37, kEndColumn = 38;

pi_field_node *node_of(fld_record *f) { return static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)); }

// A record may carry no node of its own; the node is then found through its element's field. Null
// when there is neither, so callers test the result.
pi_field_node *node_of_record(pi_field_rec *r) {
  if (!r) return nullptr;
  if (r->node) return r->node;
  return r->element ? node_of(r->element->field) : nullptr;
}

// These kinds show a whole array in one widget. Sizing therefore asks for the array's size, and
// only the first element gets a widget.
bool shows_all(int kind) { return kind == PI_WK_LIST_BOX || kind == PI_WK_MULTI_TEXT || kind == PI_WK_GRID_CELL; }

bool is_grid_column(fld_record *f) { return f && ext_find(&f->ext, EXT_GRID) != nullptr; }

// The edit's data comes with a length, so the terminator is added here. The name is cut at 255
// bytes, which with the terminator needs 256: a 300-byte name yields its first 255. The result
// sits in the scratch buffer, so it is not the caller's to free.
const char *group_name_of(grp_record *g) {
  if (!g) return nullptr;
  int len = 0;
  const uint8_t *d = ext_edit_data(&g->ext, ED_NAMED, &len);
  if (!d || len <= 0) return nullptr;
  char *out = rt_scratch_buffer();
  if (len > 255) len = 255;
  std::memcpy(out, d, static_cast<size_t>(len));
  out[len] = 0;
  return out;
}

}  // namespace

struct pi_optmenu_iterator {
  menu_optmnu_item_node *first;
  menu_optmnu_item_node *current;
  int32_t value;
  // Tells "before the first item" from "past the last": current is null in both cases.
  bool started;
  int32_t rows;  // drop-down rows the list asks for, 0 one per item
};

extern "C" {

// ---- kind decisions ----

int pi_widget_kind_of_field(fld_record *f) {
  if (!f) return PI_WK_NONE;
  scr_record *s = f->screen;
  const bool design = s && pi_screen_design_mode(s);
  // In design mode even a hidden field keeps a widget, so this test has to come before the widget
  // type is looked at.
  if (pi_field_hidden_state(f) == 2 && !design) return PI_WK_NONE;
  // Being a grid column outweighs the widget type: a WT_CHECK field in a grid is still a grid
  // cell.
  if (is_grid_column(f)) return PI_WK_GRID_CELL;
  const bool drawn = pi_field_customer_drawn(f) != 0;
  switch (f->widget_type) {
    // Data fields get no kind here; pi_widget_kind_of_element decides for each element.
    case WT_DATA: return PI_WK_PER_ELEMENT;
    case WT_LABEL: return drawn ? PI_WK_DRAWN_LABEL : PI_WK_LABEL;
    case WT_TEXT: return PI_WK_TEXT;
    case WT_MULTILINE: return PI_WK_MULTI_TEXT;
    case WT_PUSH: return drawn ? PI_WK_DRAWN_BUTTON : PI_WK_PUSH_BUTTON;
    case WT_TOGGLE: return drawn ? PI_WK_DRAWN_BUTTON : PI_WK_TOGGLE_BUTTON;
    case WT_RADIO: return PI_WK_RADIO_BUTTON;
    case WT_CHECK: return PI_WK_CHECK_BOX;
    case WT_OPTION: return PI_WK_OPTION_MENU;
    case WT_LIST: return PI_WK_LIST_BOX;
    case WT_HSCALE: case WT_VSCALE: return PI_WK_SCALE;
    case WT_COMBO: return PI_WK_COMBO_BOX;
    case WT_TAB_CARD: return PI_WK_NONE;
    case WT_ACTIVEX: return PI_WK_ACTIVEX;
    // A link has nothing to show at run time, but needs a label in design mode to be seen there.
    case WT_LINK: return design ? PI_WK_LABEL : PI_WK_NONE;
    default: return PI_WK_PER_ELEMENT;
  }
}

// The tests run from strongest to weakest: word wrap, menu choice, group membership, then
// protection. An element that is both a menu choice and in a group is therefore treated as a menu
// choice. Where nothing would be shown, design mode still gets a label.
int pi_widget_kind_of_element(edit_item_ref *ref) {
  fld_element *e = pi_field_ref_element(ref);
  if (!e) return PI_WK_NONE;
  fld_record *f = e->field;
  scr_record *s = f->screen;
  const bool design = s && pi_screen_design_mode(s);
  int a = cfg_field_inquire(ref, FD_SCATTR);
  // The element's FD_SCATTR value wins; -1 there means it has none, and FD_ATTR is asked instead.
  if (a == -1) a = cfg_field_inquire(ref, FD_ATTR);
  const bool menu = edit_ref_bitop(ref, BIT_TST, N_MENU) == 1;
  const bool can = pi_field_can_enter(s, e->number, menu ? 1 : 0) != 0;
  const char *group = pi_field_group_name(ref);
  if (pi_element_word_wrapped(e)) return PI_WK_MULTI_TEXT;
  if (menu) return can ? PI_WK_PUSH_BUTTON : (design ? PI_WK_LABEL : PI_WK_NONE);
  if (group) {
    // An empty group item offers nothing to pick, so it gets no widget outside design mode.
    if (pi_ref_value_length(ref) == 0) return design ? PI_WK_LABEL : PI_WK_NONE;
    fld_group_link *l = group_link(f);
    // Without a mark character in the group the item shows its state as a toggle button; with one,
    // the group's single-selection flag chooses between radio button and check box.
    if (!l || !l->group || !ext_edit_data(&l->group->ext, ED_MARK_CHAR, nullptr)) return PI_WK_TOGGLE_BUTTON;
    if (pi_group_inquire(s, group, GP_FLAGS) & GF_SINGLE) return PI_WK_RADIO_BUTTON;
    return PI_WK_CHECK_BOX;
  }
  // The test for -1 is needed because -1 has every bit set: -1 & 0x8 is 8, and a field without
  // attributes would pass for a blank one.
  if (!can && a != -1 && (a & 0x8 /* BLANK */)) return design ? PI_WK_LABEL : PI_WK_NONE;
  if (!can && edit_ref_bitop(ref, BIT_TST, N_CPROTECT) == 1) return PI_WK_LABEL;
  return PI_WK_TEXT;
}

// The kind stored in the node holds for all the field's elements unless it is PI_WK_PER_ELEMENT. A
// record without node is also judged by its element; -1 means no record or element.
int pi_element_widget_kind(pi_field_rec *r, edit_item_ref *ref) {
  if (!r || !r->element) return -1;
  pi_field_node *n = node_of_record(r);
  if (n && n->widget_kind != PI_WK_PER_ELEMENT) return static_cast<int>(n->widget_kind);
  return pi_widget_kind_of_element(ref);
}

int pi_element_needs_widget(pi_field_rec *r, edit_item_ref *ref) {
  if (!r || r->widget_kind == PI_WK_NONE) return 0;
  // A list box of five elements gets one widget, at element 1; elements 2 to 5 answer 0.
  if (shows_all(r->widget_kind) && cfg_field_inquire(ref, FD_ELT) != 1) return 0;
  return 1;
}

// Mode 1 passes the node itself, mode 2 an element record. The value pointer must match the code:
// a const char * for texts, a float for codes 11 and 12, a uint32_t for 15. Texts are pointers
// into the node or its display data, not copies, and may be null although the answer is 0. Unknown
// codes and missing nodes answer -2 and leave the value alone.
int pi_widget_display_prop(pi_display_prop_request *q) {
  if (!q) return -2;
  pi_field_node *n = nullptr;
  if (q->mode == 1) n = static_cast<pi_field_node *>(q->object);
  else if (q->mode == 2) n = node_of_record(static_cast<pi_field_rec *>(q->object));
  if (!n) return -2;
  auto text = [&](const char *t) {
    *static_cast<const char **>(q->value) = t;
    return 0;
  };
  switch (q->code) {
    case 0:
      if (!n->display) return -2;
      return text(pi_display_string(n->display, PI_DISP_FONT));
    // The field's own picture comes before the icon of its display settings; code 10 treats the
    // title the same way.
    case 6: return text(n->active_picture ? n->active_picture : (n->display ? n->display->icon : nullptr));
    case 7: return text(n->armed_picture);
    case 10: return text(n->attr12_text ? n->attr12_text : (n->display ? n->display->title : nullptr));
    case 11: *static_cast<float *>(q->value) = n->horiz_anchor; return 0;
    case 12: *static_cast<float *>(q->value) = n->vert_anchor; return 0;
    case 15: *static_cast<uint32_t *>(q->value) = n->lines; return 0;
    case 16: return text(n->inactive_picture);
    default: return -2;
  }
}

// Tries three sources in turn: the size set in the node, the size of the contents if the field
// asks for it, and the driver's measure for the widget kind. A driver error in the last step is
// returned with both outputs untouched. Either output pointer may be null.
int pi_field_widget_size(pi_field_rec *r, int *width, int *height) {
  pi_field_node *n = node_of_record(r);
  if (!n || !r->element) return -2;
  fld_record *f = r->element->field;
  int w = n->width, h = n->height;
  // 1.
  if ((w == 0 || h == 0) && pi_field_size_to_contents(f)) {
    pi_size_request q{r, static_cast<int16_t>(w), static_cast<int16_t>(h)};
    if (drv(PI_OP_TEXT_SIZE, 2, &q) == 0) {
      w = q.width_or_rows;
      h = q.height_or_cols;
    }
  }
  // 2., 3.
  if (w == 0 || h == 0) {
    int rows = shows_all(r->widget_kind) ? pi_field_inquire(f->screen, r->element->number, FD_ASIZE) : 1;
    int cols = f->length;
    int horizontal = 0, srows = 0, scols = 0;
    if (pi_scale_extent(f, &horizontal, &srows, &scols)) {
      // A scale has an extent in one direction only; the other goes to the driver as 0.
      rows = horizontal ? 0 : srows;
      cols = horizontal ? scols : 0;
    }
    // Here the first slot carries rows in and the height out, the second columns in and the width
    // out. The text-size request above uses them the other way round, width first.
    pi_size_request q{r, static_cast<int16_t>(rows), static_cast<int16_t>(cols)};
    if (int e = drv(PI_OP_WIDGET_MEASURE, r->widget_kind, &q); e != 0) return e;
    // Only the missing dimension is taken over: with a set width of 100 and no height, the width
    // stays 100.
    if (w == 0) w = q.height_or_cols;
    if (h == 0) h = q.width_or_rows;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

int pi_field_has_scrollbar(pi_field_rec *r, int which) {
  if (!r || !r->element) return 0;
  fld_record *f = r->element->field;
  // Word-wrapped text breaks at the widget's edge, so it gets no horizontal bar whatever the field
  // says.
  if (which == 1) return pi_element_word_wrapped(r->element) ? 0 : pi_field_hscroll_bar(f);
  if (which == 2) return pi_field_vscroll_bar(f);
  return 0;
}

int pi_optmenu_selects_occurrence(pi_field_rec *r) {
  if (!r || !r->element) return 0;
  fld_record *f = r->element->field;
  if (f->widget_type != WT_OPTION && f->widget_type != WT_COMBO) return 0;
  return menu_optmnu_own_occurrences(f) ? 1 : 0;
}

int pi_field_has_lines(pi_field_rec *r) {
  pi_field_node *n = node_of_record(r);
  return n && n->lines ? 1 : 0;
}

// ---- option menus ----

int pi_optmenu_drop(int open, void *element) {
  auto *r = static_cast<pi_field_rec *>(pi_field_record(element));
  pi_field_node *n = node_of_record(r);
  if (!r || !n) return 0;
  n->flags = open ? (n->flags | PI_NF_OPTMENU_OPEN) : (n->flags & ~PI_NF_OPTMENU_OPEN);
  const int answer = drv(PI_OP_OPTMENU_DROP, open, r);
  if (open) {
    if (answer == 0) n->flags &= ~PI_NF_OPTMENU_OPEN;
    n->flags &= ~PI_NF_OPTMENU_CLOSED;
  }
  return answer;
}

int pi_optmenu_select(int item, void *element) {
  auto *r = static_cast<pi_field_rec *>(pi_field_record(element));
  if (!r) return -2;
  // The core counts items from 1, the driver from 0: item 3 is sent as 2.
  return drv(PI_OP_OPTMENU_SET, item - 1, r);
}

int pi_optmenu_selected(void *element) {
  pi_field_node *n = node_of_record(static_cast<pi_field_rec *>(pi_field_record(element)));
  if (n) n->flags |= PI_NF_OPTMENU_CLOSED;
  return 0;
}

// Opening does not call the driver; it queues a move to the field and then the key. The move must
// come first, so that the key meets the right field, and if it fails no key is pushed. An open
// menu needs nothing and answers 0.
int pi_optmenu_request(pi_field_rec *r, int open) {
  pi_field_node *n = node_of_record(r);
  if (!n) return -2;
  if (!open) return pi_queue_close_optmenu(r);
  if (n->flags & PI_NF_OPTMENU_OPEN) return 0;
  if (pi_queue_goto_field(0, 2, r) != 0) return -1;
  return pi_queue_push_key(kKeyOptdn);
}

// The closed flag lets one activation through per opening: a second call finds it set and pushes
// nothing until pi_optmenu_drop opens the menu again.
int pi_post_activate(pi_field_rec *r) {
  pi_field_node *n = node_of_record(r);
  if (!n || (n->flags & PI_NF_OPTMENU_CLOSED)) return 0;
  n->flags |= PI_NF_OPTMENU_CLOSED;
  return pi_queue_push_key(kKeyActivate);
}

// Answers the exit key only while the menu is open and no choice has closed it yet; otherwise 0.
// The key is returned, not queued.
int pi_optmenu_exit_key(pi_field_rec *r) {
  pi_field_node *n = node_of_record(r);
  if (!n) return 0;
  return (n->flags & PI_NF_OPTMENU_OPEN) && !(n->flags & PI_NF_OPTMENU_CLOSED) ? kKeyExit : 0;
}

// Returns the flag's own bit, so test it against zero, not against 1.
int pi_optmenu_closing(pi_field_rec *r) {
  pi_field_node *n = node_of_record(r);
  return n ? (n->flags & PI_NF_OPTMENU_CLOSED) : 0;
}

// Builds the list when there is none or it is marked for rebuilding. The iterator belongs to the
// caller until pi_optmenu_items_next reaches the end and frees it, so value and rows must be read
// before that. Null covers an empty list as well as failure.
pi_optmenu_iterator *pi_optmenu_items_begin(pi_field_node *n, int all) {
  if (!n || !n->field) return nullptr;
  fld_record *f = n->field;
  menu_optmnu_items *l = menu_optmnu_list(f);
  if (!l || l->rebuild) l = menu_optmnu_build_items(f, all ? 0 : 1);
  if (!l || !l->first || l->count == 0) return nullptr;
  // A list of this kind is handed out in full once. sm_upd_select clears the flag after rebuilding
  // it, so the new items can go out.
  if ((n->flags & PI_NF_ITEMS_GIVEN) && all && l->kind == OPTMNU_SRC_SCREEN_ONCE) return nullptr;
  auto *it = static_cast<pi_optmenu_iterator *>(sm_fmalloc(sizeof(pi_optmenu_iterator)));
  if (!it) return nullptr;
  *it = pi_optmenu_iterator{l->first, nullptr, l->kind, false, l->rows};
  n->flags |= PI_NF_ITEMS_GIVEN;
  return it;
}

const char *pi_optmenu_items_next(pi_optmenu_iterator *it) {
  if (!it) return nullptr;
  it->current = it->started ? (it->current ? it->current->next : nullptr) : it->first;
  it->started = true;
  if (!it->current) {
    sm_ffree(it);
    return nullptr;
  }
  // An item without text becomes an empty string, because null would tell the caller that the list
  // has ended.
  return it->current->text ? pi_translate_text(1, it->current->text) : "";
}

int pi_optmenu_items_value(pi_optmenu_iterator *it) { return it ? it->value : 0; }

int pi_optmenu_items_rows(pi_optmenu_iterator *it) { return it ? it->rows : 0; }

// A list whose single item has no text counts as a placeholder; pi_optmenu_item_count then reports
// 0 instead of 1.
int pi_optmenu_placeholder(fld_element *e) {
  menu_optmnu_items *l = e ? menu_optmnu_list(e->field) : nullptr;
  return l && l->count == 1 && l->first && (!l->first->text || !*l->first->text) ? 1 : 0;
}

int pi_optmenu_item_count(fld_element *e) {
  menu_optmnu_items *l = e ? menu_optmnu_list(e->field) : nullptr;
  if (!l || l->rebuild || !l->first || pi_optmenu_placeholder(e)) return 0;
  return l->count;
}

// Rebuilds the items of an option menu or combo box on the current screen. The answer is -1 for no
// such field or a failed build, and -2 when the list is not of the kind loaded once per screen.
int sm_upd_select(int field) {
  scr_record *s = pi_current_screen();
  if (!s) return -1;
  const int base = sm_base_fldno(field);
  if (base <= 0) return -1;
  fld_element *e = pi_screen_field_element(s, base, 0);
  auto *r = static_cast<pi_field_rec *>(pi_field_record(e));
  if (!e || !r) return -1;
  fld_record *f = e->field;
  if (f->widget_type != WT_OPTION && f->widget_type != WT_COMBO) return -1;
  menu_optmnu_items *l = menu_optmnu_list(f);
  if (!l || l->kind != OPTMNU_SRC_SCREEN_ONCE) return -2;
  menu_optmnu_drop_items(f, 1);
  if (!menu_optmnu_build_items(f, 1)) return -1;
  if (pi_field_node *n = node_of(f)) n->flags &= ~PI_NF_ITEMS_GIVEN;
  return 0;
}

int sm_e_upd_select(char *name, int element) { return sm_upd_select(sm_e_fldno(name, element)); }
int sm_n_upd_select(char *name) { return sm_e_upd_select(name, 1); }

// ---- selection groups ----

const char *pi_field_group_name(edit_item_ref *ref) {
  fld_group_link *l = group_link(pi_field_ref_field(ref));
  return l ? group_name_of(l->group) : nullptr;
}

// The inquiry works on the current screen, so another screen is selected for the call and the
// selection undone after it. Every path past a successful select must reach the undo.
int pi_group_inquire(scr_record *s, const char *group, int code) {
  if (!s || !group) return -1;
  const bool other = s != pi_current_screen();
  if (other && pi_fake_wselect(0, s) < 0) return -1;
  const int r = sm_gp_inquire(group, code);
  if (other) pi_fake_wselect(0, nullptr);
  return r;
}

// Returns the field number counted from 1, leaving 0 for "none": a core answer of 4 becomes 5. The
// occurrence is written only when something is selected.
int pi_group_first_selected(fld_record *f, int *occurrence) {
  fld_group_link *l = group_link(f);
  if (!l || !l->group) return 0;
  int occ = 0;
  scr_record *s = f->screen;
  const bool other = s != pi_current_screen();
  if (other && pi_fake_wselect(0, s) < 0) return 0;
  const int first = edit_group_first_selected(l->group, &occ);
  if (other) pi_fake_wselect(0, nullptr);
  if (first < 0) return 0;
  if (occurrence) *occurrence = occ;
  return first + 1;
}

int pi_group_select_items(scr_record *s, fld_element *e, int count, int32_t *occurrences) {
  if (!s || !e) return 0;
  const bool other = s != pi_current_screen();
  if (other && pi_fake_wselect(0, s) < 0) return 0;
  const int r = inp_apply_list_selection(e, 2, 1, count, occurrences);
  if (other) pi_fake_wselect(0, nullptr);
  return r;
}

// Hands the user's list choice to the core and, if the core refuses it, puts the widgets back to
// the core's state. It answers 0 in every case, so callers learn nothing about a refusal.
int pi_group_apply_list_selection(scr_record *s, pi_field_rec *target, pi_list_selection *sel) {
  if (!target || !sel || !target->element) return 0;
  fld_element *e = target->element;
  const int n = e->number;
  // 1.
  const int ok = pi_group_select_items(s, e, sel->count, sel->occurrences);
  // 2.
  if (!sel->occurrences) return 0;
  // 3.
  scr_record *same = s ? pi_find_screen(PI_FIND_BY_WINDOW, pi_window_id(s)) : nullptr;
  // Element and record are looked up again by number after the selection ran; the ones passed in
  // are not used from here on.
  fld_element *en = pi_screen_field_element(same, n, 0);
  auto *r = static_cast<pi_field_rec *>(pi_field_record(en));
  if (!r) return 0;
  fld_record *f = en->field;
  // 4. The list shows what the core took: the state changes this queued are
  // no news to it (a merged update would otherwise hold the state from
  // before the click, and a later change back would never reach the list).
  if (ok) {
    pi_field_set_last_selected(en, sel->value);
    pi_state_updates_shown(r);
    return 0;
  }
  // 5.
  auto selected = [&](int occ) { return edit_bitop_in_screen(f, occ, BIT_TST, N_SELECTED) == 1; };
  if (pi_field_single_selection(f)) {
    const int o0 = sel->occurrences[0];
    // Undoes the click only if the core does not hold that occurrence as selected.
    if (!selected(o0)) {
      pi_state_request q{r, o0, 0};
      drv(PI_OP_WIDGET_SET_STATE, 0, &q);
    }
    int occ = 0;
    // The selected item may belong to another field of the group, so its widget is found through
    // the group and switched on again.
    const int fi = pi_group_first_selected(f, &occ);
    fld_element *fe = fi ? pi_screen_field_element(same, fi, 0) : nullptr;
    pi_field_node *fn = fe ? node_of(fe->field) : nullptr;
    if (fn) {
      if (occ == 0) occ = pi_element_occurrence(fe);
      pi_state_request q{&fn->slots[0], occ, 1};
      drv(PI_OP_WIDGET_SET_STATE, 1, &q);
    }
  } else {
    for (int i = 0; i < sel->count; ++i) {
      const int o = sel->occurrences[i];
      if (selected(o)) continue;
      pi_state_request q{r, o, 0};
      drv(PI_OP_WIDGET_SET_STATE, 0, &q);
    }
  }
  return 0;
}

// ---- placing objects ----

int pi_object_place(void *data) {
  auto *request = static_cast<disp_rect_request *>(data);
  if (!request || !request->object) return 0;
  int x = request->gui_left, y = request->gui_top;
  scr_record *screen = nullptr;
  int width = 0, height = 0;
  fld_record *field = nullptr;
  obj_display_text *text = nullptr;
  obj_box *box = nullptr;
  // 1.
  switch (request->kind) {
    case OBJ_FIELD: {
      field = static_cast<fld_record *>(request->object);
      if (is_grid_column(field) || !field->n_elems) return 0;
      if (pi_field_node *n = node_of(field); n && n->area) {
        // Adds the offset of the area the field lies in before the position is converted to a
        // cell.
        x += n->area->offset_x;
        y += n->area->offset_y;
      }
      screen = field->screen;
      width = field->length;
      height = field->n_elems;
      break;
    }
    case OBJ_TEXT:
      text = static_cast<obj_display_text *>(request->object);
      screen = text->screen;
      width = text->length;
      height = 1;
      break;
    case OBJ_BOX:
      box = static_cast<obj_box *>(request->object);
      screen = box->screen;
      width = box->right - box->left + 1;
      height = box->bottom - box->top + 1;
      break;
    default: return 0;
  }
  pi_form_rec *form = pi_form_of(screen);
  if (!form) return 0;
  // 2. Positions are 16-bit: one left or above the form becomes 0.
  if (x & 0x8000) x = 0;
  if (y & 0x8000) y = 0;
  int px = x, py = y, line = 0, column = 0;
  pi_pixels_to_cell(form, &px, &py, &line, &column);
  const int lines = cfg_screen_inquire(screen, SC_NLINE), columns = cfg_screen_inquire(screen, SC_NCOLM);
  if (line > lines - height) line = lines - height;
  if (column > columns - width) column = columns - width;
  if (line < 0) line = 0;
  if (column < 0) column = 0;
  // A cell size of 0 would divide by zero below; 1 takes its place.
  const double cw = form->cell_width > 0 ? form->cell_width : 1, ch = form->cell_height > 0 ? form->cell_height : 1;
  char value[32];
  ext_node **attributes = nullptr;
  const int kind = request->kind;
  // 3.
  if (field) {
    edit_fld_fset(field, FD_LINE, line);
    edit_fld_fset(field, FD_COLM, column);
    attributes = &field->ext;
  } else if (text) {
    scr_display_text_move(text, line, column);
    attributes = &text->ext;
  } else {
    scr_box_move(box, line, column);
    attributes = &box->ext;
    if (pi_graphic_kind(box) != PI_GK_GRID) {
      int bounds_width = 0, bounds_height = 0;
      // An area takes its width from the form and is one cell high; other boxes are measured from
      // their bounds, whose ends are inclusive, hence the + 1.
      if (pi_graphic_kind(box) == PI_GK_AREA) {
        pi_geometry_request stored{form, 0, 0};
        drv(PI_OP_FORM_GET_SIZE, 0, &stored);
        bounds_width = stored.x;
        bounds_height = form->cell_height;
      } else {
        pi_box_bounds_rec b{};
        pi_box_bounds(box, 0, &b);
        bounds_width = b.end_x - b.x + 1;
        bounds_height = b.end_y - b.y + 1;
      }
      // With x 80, a width of 40 and cells 8 wide, the end column is "15.00".
      std::snprintf(value, sizeof value, "%.2f", (x + bounds_width) / cw);
      ext_pi_set(attributes, kEndColumn, 1, value);
      pi_object_prop_changed(kPropertyBase + kEndColumn, OBJ_BOX, box);
      std::snprintf(value, sizeof value, "%.2f", (y + bounds_height) / ch);
      ext_pi_set(attributes, kEndRow, 1, value);
      pi_object_prop_changed(kPropertyBase + kEndRow, OBJ_BOX, box);
    }
  }
  // 4.
  std::snprintf(value, sizeof value, "%.2f", x / cw);
  ext_pi_set(attributes, kStartColumn, 1, value);
  pi_object_prop_changed(kPropertyBase + kStartColumn, kind, request->object);
  std::snprintf(value, sizeof value, "%.2f", y / ch);
  ext_pi_set(attributes, kStartRow, 1, value);
  pi_object_prop_changed(kPropertyBase + kStartRow, kind, request->object);
  return 0;
}
}
