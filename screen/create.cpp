// Building, copying and deleting fields and groups; renumbering a screen.
#include "display/menus.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "screen/create.h"

#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/marking.h"
#include "display/object_rect.h"
#include "display/option_menus.h"
#include "display/tab_cards.h"
#include "display/tab_decks.h"
#include "executive/field_values.h"
#include "executive/keys.h"
#include "executive/local_data_blocks.h"
#include "executive/mouse.h"
#include "executive/screen_upkeep.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "screen/colours.h"
#include "screen/component_hooks.h"
#include "screen/screen_state.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/notify.h"
#include "screen/object_ids.h"
#include "screen/occurrence_props.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"
#include "screen/xml_utf8_data.h"

using fw::screen::notify;

namespace {

// A node's data follow its header in the same block.
uint8_t *edit_payload(ext_node *n) { return reinterpret_cast<uint8_t *>(n) + sizeof(ext_node); }

// Copies one extension node of a field-path tag from a template field.
bool copy_node(fld_record *to, const fld_record *from, int tag, size_t size) {
  // A template without this node counts as success, since there is nothing to copy. The size is
  // that of the whole node, header included, so this suits only nodes of a fixed size.
  ext_node *src = ext_find(&from->ext, tag);
  if (!src) return true;
  ext_node *n = ext_new(tag, size);
  if (!n) return false;
  // Only the data behind the header are copied. The header stays as ext_new made it, so the new
  // node does not take over the links of the source's chain.
  std::memcpy(reinterpret_cast<char *>(n) + sizeof(ext_node),
              reinterpret_cast<const char *>(src) + sizeof(ext_node), size - sizeof(ext_node));
  if (!fld_ext_add(to, n)) {
    sm_ffree(n);
    return false;
  }
  return true;
}

void store_button_edit(scr_record *s, int type, int32_t no, int32_t occ) {
  if (no == 0) return;
  // Number and occurrence are stored as two 16-bit values, high byte first: element 300,
  // occurrence 2 gives 01 2C 00 02.
  uint8_t four[4] = {static_cast<uint8_t>(no >> 8), static_cast<uint8_t>(no),
                     static_cast<uint8_t>(occ >> 8), static_cast<uint8_t>(occ)};
  int len = 0;
  const uint8_t *d = ext_edit_data(&s->ext, type, &len);
  if (d && len >= 4) {
    std::memcpy(const_cast<uint8_t *>(d), four, 4);  // updated in place
    return;
  }
  ext_edit_set(&s->ext, type, four, 4);
}

// object_rect fills this with cell positions, the last row and column included.
struct Rect {
  int top, left, bottom, right;
};

// The rectangle an object occupies; false for kinds without a position.
bool object_rect(int kind, void *obj, Rect &r) {
  if (kind == OBJ_FIELD || kind == OBJ_FIELD_BY_ID) {
    auto *f = static_cast<fld_record *>(obj);
    const fld_element &a = f->elems[0], &z = f->elems[f->n_elems - 1];
    // Runs from the first element to the last, so it covers a whole array. A field at column 5
    // with length 10 ends at column 14.
    r = {a.row, a.col, z.row, z.col + f->length - 1};
    return true;
  }
  if (kind == OBJ_TEXT) {
    auto *t = static_cast<obj_display_text *>(obj);
    r = {t->row, t->col, t->row, t->col + t->length - 1};
    return true;
  }
  if (kind == OBJ_BOX) {
    auto *b = static_cast<obj_box *>(obj);
    r = {b->top, b->left, b->bottom, b->right};
    return true;
  }
  return false;
}

// Moves `r` inside `t` without resizing; false when it does not fit.
bool fit_inside(Rect &r, const Rect &t) {
  if (r.bottom - r.top + 1 > t.bottom - t.top + 1) return false;
  if (r.right - r.left + 1 > t.right - t.left + 1) return false;
  // Height and width are held as differences and reapplied at the end, so the size survives any
  // shift. On a screen area of 0 to 24, an object on rows 23 to 25 has h = 2 and moves to 24 - 1 -
  // 2 = 21, ending on row 23.
  int h = r.bottom - r.top, w = r.right - r.left;
  if (r.top < t.top) r.top = t.top;
  else if (r.bottom >= t.bottom) r.top = t.bottom - 1 - h;
  if (r.left < t.left) r.left = t.left;
  else if (r.right >= t.right) r.left = t.right - 1 - w;
  // An object as tall as the whole span is pushed one too far up by the step above: 24 - 1 - 24 =
  // -1. It is brought back to the top edge here, and likewise for the left edge.
  if (r.top < t.top) r.top = t.top;
  if (r.left < t.left) r.left = t.left;
  r.bottom = r.top + h;
  r.right = r.left + w;
  return true;
}

// What obj_copy_in_space does with a copy. OntoScreen, IntoBox and OntoCard fit it into an area,
// the others only link it to the target, and None means that the target refuses the object.
enum class Mode { None, OntoScreen, IntoBox, OntoCard, GroupIntoWidget, IntoGrid, IntoDeck };

bool is_card(int kind, void *obj) {
  // The kind is tested first because the cast is valid only for a field.
  return (kind == OBJ_FIELD || kind == OBJ_FIELD_BY_ID) &&
         static_cast<fld_record *>(obj)->widget_type == WT_TAB_CARD;
}

}  // namespace

extern "C" {

// Returns the screen that was current, so that a caller can put it back. Code that switches has to
// restore it on its failure paths too.
scr_record *scr_make_current(scr_record *s) {
  scr_record *prev = exe_current_screen();
  exe_set_current_screen(s);
  return prev;
}

// Builds a field with blank contents, its elements spaced by the two steps, and returns its first
// element. The field is in no element table yet: the caller either adds it with
// scr_append_elements or frees it with fld_free_record.
fld_element *scr_field_from_template(const fld_element *tmpl, int row_step, int col_step,
                                     size_t edit_bytes) {
  if (!tmpl || !tmpl->field) return nullptr;
  const fld_record *src = tmpl->field;
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, nullptr));
  if (!f) return nullptr;
  f->length = src->length;
  f->n_elems = src->n_elems;
  f->widget_type = src->widget_type;
  f->tag_bits = src->tag_bits & FLD_HIDDEN_MASK;
  f->state_flags = FS_FROM_TEMPLATE;
  bool ok = true;
  if (edit_bytes) {
    // Only reserves room for edits; the template's own edits are not copied here.
    ext_node *n = ext_new(EXT_EDITS, sizeof(ext_node) + edit_bytes);
    ok = n && ext_add(&f->ext, n);
    if (!ok) sm_ffree(n);
  }
  ok = ok && copy_node(f, src, EXT_SHIFT, sizeof(fld_shift_info)) &&
       copy_node(f, src, EXT_LISTBOX, sizeof(ext_node) + 1);
  auto *shift = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  // Each text buffer has to hold the longest shifted contents, not just the visible part.
  int buf_len = shift && shift->max_length > f->length ? shift->max_length : f->length;
  // With length 10, a maximum of 30 and the 0x40 flag set, the view starts at offset 20, at the
  // end of the buffer; otherwise it starts at 0.
  if (shift) shift->offset = (tmpl->eflags[2] & 0x40) ? static_cast<uint8_t>(buf_len - f->length) : 0;
  // At least one element is allocated, so a count of 0 does not ask for an empty block.
  if (ok) f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * (f->n_elems ? f->n_elems : 1)));
  ok = ok && f->elems;
  // A grid member's copy starts where the member's cell is shown.
  fld_record *tmpl_field = const_cast<fld_record *>(src);
  const int first_col = grid_of_member(tmpl_field) ? grid_element_column(tmpl, -1) : tmpl->col;
  for (int i = 0; ok && i < f->n_elems; ++i) {
    fld_element &e = f->elems[i];
    e.row = static_cast<uint8_t>(tmpl->row + i * row_step);
    e.col = static_cast<uint8_t>(first_col + i * col_step);
    e.text = static_cast<char *>(sm_fmalloc(buf_len + 1));
    if (!e.text) {
      ok = false;
      break;
    }
    std::memset(e.text, ' ', buf_len);
    e.text[buf_len] = '\0';
    std::memcpy(e.eflags, tmpl->eflags, 4);
    e.shown_attr = e.attr = tmpl->attr;
    e.field = f;
  }
  if (!ok) {
    // The element count is set before the element table exists, which is why fld_free_record tests
    // elems before it walks the texts.
    fld_free_record(f);
    return nullptr;
  }
  return f->elems;
}

int scr_append_elements(scr_record *s, fld_record *f) {
  // The larger table is built beside the old one and swapped in only when complete, so running out
  // of memory leaves the screen unchanged.
  size_t n = s->n_elems + f->n_elems;
  auto **table = static_cast<fld_element **>(sm_fmalloc(sizeof(fld_element *) * (n ? n : 1)));
  if (!table) return -1;
  if (s->n_elems) std::memcpy(table, s->elem_table, sizeof(fld_element *) * s->n_elems);
  for (int i = 0; i < f->n_elems; ++i) {
    table[s->n_elems + i] = &f->elems[i];
    // Element numbers are the table position plus one: on a screen with five elements the first
    // new one gets number 6.
    f->elems[i].number = static_cast<int32_t>(s->n_elems + i + 1);
  }
  sm_ffree(s->elem_table);
  s->elem_table = table;
  s->n_elems = static_cast<uint32_t>(n);
  f->screen = s;
  return 0;
}

int scr_append_group(scr_record *s, grp_record *g) {
  // The group count includes the empty slot. The first group on a screen gets index 1 and leaves
  // n_groups at 2.
  uint32_t slots = s->n_groups ? s->n_groups : 1;  // slot 0 stays empty
  auto **table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * (slots + 1)));
  if (!table) return -1;
  if (s->n_groups) std::memcpy(table, s->group_table, sizeof(grp_record *) * s->n_groups);
  table[slots] = g;
  g->index = static_cast<int32_t>(slots);
  g->screen = s;
  sm_ffree(s->group_table);
  s->group_table = table;
  s->n_groups = slots + 1;
  return 0;
}

int fld_group_attach(fld_record *f, grp_record *g) {
  // The new link is allocated before the old one is removed, so a failed allocation leaves the
  // field in its present group.
  auto *link = reinterpret_cast<fld_group_link *>(ext_new(EXT_GROUP_LINK, sizeof(fld_group_link)));
  if (!link) return -1;
  link->group = g;
  link->occurrences = f->scroll ? f->scroll->max_occurs : f->n_elems;
  // A field belongs to one group at most, so an earlier link has to go before the new one is
  // added.
  fld_ext_remove(f, EXT_GROUP_LINK, 1);
  if (!fld_ext_add(f, &link->node)) {
    sm_ffree(link);
    return -1;
  }
  return 0;
}

void fld_drop_scrolling(fld_record *f) {
  if (!f || !f->scroll) return;
  edit_scroll_rec_free(f->scroll);  // the group, the store and the node
  prop_occ_set_max_all(f, f->n_elems);  // per-occurrence values: the elements bound them now
}

fld_scroll_info *fld_make_scrolling(fld_record *f, int max_occurs, int flags, int incr) {
  if (!f) return nullptr;
  // Any earlier scrolling is dropped first, together with its stored occurrences, so a caller that
  // wants to keep the data has to save it beforehand.
  fld_drop_scrolling(f);
  auto *sc = reinterpret_cast<fld_scroll_info *>(ext_new(EXT_SCROLL, sizeof(fld_scroll_info) + f->length));
  if (!sc) return nullptr;
  // The field starts as a ring of its own, linked to no other array.
  sc->ring_next = sc;
  sc->top_occ = 1;
  sc->field = f;
  sc->max_occurs = max_occurs;
  if (f->elems) std::memcpy(sc->elem_flags, f->elems[0].eflags, 4);
  // Bit 0x04 is not taken over from the caller, which matters when the flags come from another
  // field, as in fld_copy_into.
  sc->scflags = static_cast<uint8_t>(flags & ~0x04);
  // Without a step given, an array of five elements scrolls by four and a single element by one.
  sc->incr = static_cast<uint8_t>(incr ? incr : (f->n_elems > 1 ? f->n_elems - 1 : f->n_elems));
  if (!fld_ext_add(f, &sc->node)) {
    sm_ffree(sc);
    return nullptr;
  }
  f->scroll = sc;
  prop_occ_set_max_all(f, max_occurs);
  // The store is attached with the field's own screen current, so f->screen has to be set before
  // this function is called.
  scr_record *prev = scr_make_current(f->screen);
  edit_scroll_store_attach(sc);
  scr_make_current(prev);
  edit_scroll_ind_init(f);
  return sc;
}

// Takes a field out of everything it hangs on: its table view, its
// per-occurrence values, its scrolling (store and synchronised group) and
// its group.
static void fld_release_links(fld_record *f) {
  // fld_delete calls this and then fld_free_record, which calls it again, so each step has to cope
  // with a field that is already released.
  tv_remove_member(f);
  ext_occ_nodes_free(f);
  if (grid_of_member(f)) grid_add_member(nullptr, f, 0);
  if (f->scroll) edit_scroll_rec_free(f->scroll);  // the occurrences kept off screen go too
  fld_ext_remove(f, EXT_GROUP_LINK, 1);
}

void fld_free_record(fld_record *f) {
  if (!f) return;
  // A field freed with its screen was never deleted on its own: its ids and
  // destroy watchers go here, or the id lists would keep a freed object.
  obj_ids_release(f);
  // The watchers are told while the field's links, edits and elements are still in place.
  obj_watch_fire(f);
  fld_release_links(f);
  // The menus installed on or made for the field go with it.
  if (ext_node *menus = ext_find(&f->ext, EXT_MENU)) menu_release_for_object(menus);
  menu_optmnu_free_list(f);  // its items are heap texts of their own
  f->state_flags &= static_cast<uint16_t>(~FS_XML_IMPORTING);  // freed, so dropped whatever stores
  xml_drop_utf8_data(f);
  tab_card_free_members(f);
  // The chain goes only after the steps that look up nodes on it, such as the menu release above.
  ext_free_chain(f->ext);
  if (f->elems)
    for (int i = 0; i < f->n_elems; ++i) sm_ffree(f->elems[i].text);
  sm_ffree(f->elems);
  sm_ffree(f->fill_text);
  sm_ffree(f);
}

// Marks the cells of every element of a field for redraw.
static void mark_field_area(fld_record *f) {
  if (!f->screen || !f->elems) return;
  for (int i = 0; i < f->n_elems; ++i)
    disp_dirty_form_span(f->screen, f->elems[i].row, f->elems[i].col, f->length);
}

// Copies every per-occurrence property value of the source, item by item
// until one cannot be read or stored.
static void copy_occurrence_props(fld_record *src, fld_record *f) {
  char value[PROP_OCC_VALUE_MAX + 1];
  for (ext_node *n = ext_find(&src->ext, EXT_OCC_PROP); n; n = n->next) {
    if (n->tag != EXT_OCC_PROP) continue;
    auto *from = reinterpret_cast<prop_occ_node *>(n);
    // A property the copy already has is filled in rather than given a second node.
    prop_occ_node *to = prop_occ_find(f, from->prop_id);
    if (!to) to = prop_occ_new(f, from->prop_id);
    // Without a node the remaining properties are given up, but the field copy itself still
    // stands.
    if (!to) return;
    for (int occ = 1; prop_occ_get(from, occ, value) == 0; ++occ)
      if (prop_occ_set(to, occ, value) != 0) break;
  }
}

// The copy is built and linked while outside the element table and joins it as the last step that
// can fail. Until then a failure is undone by freeing the field and whatever was made for it. Both
// the normal and the failing exit put the previous current screen back.
fld_record *fld_copy_into(scr_record *s, fld_record *src) {
  if (!s || !src || !src->elems) return nullptr;
  scr_record *prev = scr_make_current(s);
  // The spacing comes from the first two elements: rows 4 and 6 give a step of 2. A single element
  // needs none.
  int rs = src->n_elems > 1 ? src->elems[1].row - src->elems[0].row : 0;
  int cs = src->n_elems > 1 ? src->elems[1].col - src->elems[0].col : 0;
  fld_element *first = scr_field_from_template(&src->elems[0], rs, cs, 0);
  fld_record *f = first ? first->field : nullptr;
  bool ok = f != nullptr;
  if (ok) {
    f->widget_type = src->widget_type;
    // Set ahead of scr_append_elements because fld_make_scrolling makes this screen current.
    f->screen = s;
    ok = ext_edits_replace(&f->ext, ext_edits_of(&src->ext), 0) == 0;
  }
  if (ok) {
    if (const char *name = obj_name(src)) {
      // A name already in use on the target is removed from the copy, so a copy made on the
      // source's own screen loses its name. A name new to the target changes the set of names, and
      // the index count is set to -1.
      if (obj_name_exists(name, s)) ext_edit_set(&f->ext, ED_NAMED, nullptr, 0);
      else s->name_index_count = -1;
    }
  }
  // What this copy makes on the target (a group, table view or synchronised
  // group it needs) goes again when the copy fails; what existed stays.
  grp_record *new_group = nullptr;
  obj_table_view *new_tview = nullptr;
  grp_sync *new_sync = nullptr;
  if (ok) {
    if (auto *gl = reinterpret_cast<fld_group_link *>(ext_find(&src->ext, EXT_GROUP_LINK))) {
      const uint32_t groups = s->n_groups;
      grp_record *g = grp_copy_into(s, gl->group, 1);
      // grp_copy_into may return a group that was already there. Only a changed group count shows
      // that this one was made for the copy and may be deleted on failure.
      if (g && s->n_groups != groups) new_group = g;
      ok = g && fld_group_attach(f, g) == 0;
    }
  }
  if (ok) {
    if (auto *tl = reinterpret_cast<fld_tview_link *>(ext_find(&src->ext, EXT_TVIEW))) {
      const char *name = obj_name(tl->tview);
      // Looked up before the copy, because afterwards a table view made just now could not be told
      // from an older one.
      const bool existed = name && obj_find_tableview(name, s);
      obj_table_view *tv = tv_copy_into(s, tl->tview);
      if (tv && !existed) new_tview = tv;
      ok = tv && tv_add_member(tv, f) == 0;
    }
  }
  if (ok && src->scroll) {
    ok = fld_make_scrolling(f, src->scroll->max_occurs, src->scroll->scflags, src->scroll->incr) != nullptr;
    if (ok && src->scroll->sync) {
      grp_sync *first = scr_sync_first(s);
      grp_sync *g = grp_sync_copy(s, src->scroll->sync);
      // The synchronised group counts as new only if it now heads the screen's list, did not
      // before, and has no member yet.
      if (g && g != first && !g->ring && scr_sync_first(s) == g) new_sync = g;
      ok = g && grp_sync_attach(g, f) == 0;
    }
  }
  // A source the database interface binds has its binding taken over by
  // the copy; the interface may refuse, and the copy fails with it.
  if (ok) {
    rt_db_hook db = rt_db_interface_hook();
    if (db && db(RT_DB_OP_FIELD_BOUND, 0, src) == 1) {
      // The order is fixed: source first, then copy.
      fld_record *pair[2] = {src, f};
      ok = db(RT_DB_OP_COPY_BINDING, 0, pair) == 0;
    }
  }
  // This also gives the elements their numbers, which the data transfer below needs.
  if (ok) ok = scr_append_elements(s, f) == 0;
  if (!ok) {
    fld_free_record(f);  // leaves its group, table view and synchronised group
    // These come after the field has been freed, so that it no longer belongs to them when they
    // go.
    if (new_sync) grp_sync_free(new_sync);
    if (new_tview) tv_free(new_tview);
    if (new_group) grp_delete(new_group);
    scr_make_current(prev);
    return nullptr;
  }
  // The data, occurrence by occurrence, until one holds nothing.
  // A shifting field holds more than its onscreen length: room for the
  // longest data a field can have.
  std::vector<char> buf(256);
  for (int occ = 1; src->screen; ++occ) {
    // The field calls work on the current screen by element number, so each occurrence switches to
    // the source to read and to the target to write. A source without a screen has no data to
    // fetch, and the loop does not start.
    scr_make_current(src->screen);
    int n = sm_o_getfield(buf.data(), src->elems[0].number, occ);
    if (n <= 0) break;
    scr_make_current(s);
    if (sm_o_putfield(f->elems[0].number, occ, buf.data()) != 0) break;
  }
  scr_make_current(s);
  copy_occurrence_props(src, f);
  // On the source's screen the copy joins the source's grid; otherwise the
  // call with no grid only fits it into the screen's width.
  grid_add_member(src->screen == s ? grid_of_member(src) : nullptr, f, 0);
  // Sent once the field has its data, properties and grid, so that a listener sees the finished
  // copy.
  notify(PI_N_FIELD_ADDED, 0, f);
  scr_make_current(prev);
  obj_font_update_pi(obj_ref{OBJ_FIELD, f});
  return f;
}

// Removes one field and frees it, but leaves gaps in the element numbers. The caller follows with
// scr_rebuild, as obj_delete_in_space does.
void fld_delete(fld_record *f) {
  if (!f) return;
  scr_record *s = f->screen;
  // 1. Out of its grid (see fld_release_links); its cells are redrawn.
  mark_field_area(f);
  if (s) {
    // 2. Button roles the field held.
    if (scr_is_default_button(s, &f->elems[0])) scr_default_button_clear(s);
    if (scr_is_cancel_button(s, &f->elems[0])) scr_cancel_button_clear(s);
    // 3. Its elements leave the table (numbers stay until scr_rebuild).
    uint32_t kept = 0;
    // The table is closed up in place without a new allocation, so this step cannot fail. Removing
    // a field of two elements from five leaves the remaining three in their old order.
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (s->elem_table[i]->field != f) s->elem_table[kept++] = s->elem_table[i];
    s->n_elems = kept;
    // Timers are known by screen serial and element number, so they are cleared while those
    // numbers still belong to this field.
    for (int i = 0; i < f->n_elems; ++i) key_field_timer_clear(s->serial, f->elems[i].number);
  }
  // 4. The field goes; a card first takes what lies on it along.
  if (f->widget_type == WT_TAB_CARD) tab_card_delete(f);
  notify(PI_N_FIELD_REMOVED, 0, f);
  if (s && s->last_field == f) s->last_field = nullptr;
  if (s && obj_name(f) && s->name_index_count != 0) {
    s->name_index_count = -1;
    ldb_note_change(f);
  }
  // A field that goes while current leaves no current field behind.
  if (s)
    for (int i = 0; i < f->n_elems; ++i)
      if (s->cur_elem == &f->elems[i]) {
        nav_set_current(s, nullptr);
        s->cur_elem_no = 0;
        s->cur_group_no = 0;
      }
  // Done while the record is still whole; the pointer is not valid after fld_free_record below.
  obj_teardown(f);
  ms_forget_field(f);  // the element last under the mouse
  fld_release_links(f);
  // The report writer hears of the field before its memory is released, so it can still look at
  // it.
  if (rw_hook) rw_hook(RW_OP_FREEING, 0, f);
  fld_free_record(f);
}

grp_record *grp_copy_into(scr_record *s, grp_record *src, int reuse) {
  if (!s || !src) return nullptr;
  const char *name = obj_name(src);
  const char *new_name = nullptr;
  // A group of the same name is returned as it is when the caller allows reuse or the source is on
  // another screen, so the result need not be a new group. Within one screen and without reuse,
  // the copy is made under a default name.
  if (grp_record *same = name ? rt_group_by_name(name, s) : nullptr) {
    if (reuse || s != src->screen) return same;
    new_name = obj_default_name(s, "group");
  } else if (name && obj_name_exists(name, s)) {
    // The name belongs to an object that is not a group, so no group can be made under it.
    return nullptr;
  }
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  bool ok = g && ext_edits_replace(&g->ext, ext_edits_of(&src->ext), 0) == 0;
  if (ok) {
    g->gflags = src->gflags;
    if (new_name) ok = ext_edit_set_str(&g->ext, ED_NAMED, new_name) == 0;
  }
  if (ok) ok = scr_append_group(s, g) == 0;
  if (!ok) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    // The group never entered the screen's table, so its chain and record are released directly
    // instead of through grp_delete.
    if (g) ext_free_chain(g->ext);
    sm_ffree(g);
    return nullptr;
  }
  return g;
}

void grp_delete(grp_record *g) {
  if (!g) return;
  scr_record *s = g->screen;
  // The table lists elements, so an array field turns up once for each of them. The first visit
  // removes its link, and the later ones find nothing to do.
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    auto *gl = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
    if (gl && gl->group == g) {
      // The selection marks of a member go with the link.
      mark_field_area(f);
      fld_ext_remove(f, EXT_GROUP_LINK, 1);
      mark_field_area(f);
    }
  }
  obj_teardown(g);
  ext_free_chain(g->ext);
  if (s) {
    if (s->cur_group == g) {
      s->cur_group = nullptr;
      s->cur_group_no = 0;
    }
    uint32_t at = static_cast<uint32_t>(g->index);
    // The index is checked against the table before the gap is closed, so a group that is not in
    // its slot moves no other.
    if (at > 0 && at < s->n_groups && s->group_table[at] == g) {
      // Later groups move down one slot and take the new index: deleting group 2 of 4 turns groups
      // 3 and 4 into 2 and 3, and n_groups falls from 5 to 4.
      for (uint32_t k = at; k + 1 < s->n_groups; ++k) {
        s->group_table[k] = s->group_table[k + 1];
        s->group_table[k]->index = static_cast<int32_t>(k);
      }
      --s->n_groups;
    }
  }
  sm_ffree(g);
}

void scr_renumber(scr_record *s) {
  if (!s) return;
  // The roles name elements by their old numbers, which deletions have left
  // apart from the table positions.
  auto elem_at = [&](int32_t no) -> fld_element * {
    for (uint32_t i = 0; no > 0 && i < s->n_elems; ++i)
      if (s->elem_table[i]->number == no) return s->elem_table[i];
    return nullptr;
  };
  // Both buttons are found by their old numbers before the loop below overwrites them. With
  // elements numbered 1, 2 and 5 and the default button at 5, the role ends at number 3.
  fld_element *def = elem_at(s->default_button_no), *can = elem_at(s->cancel_button_no);
  s->default_button_no = s->cancel_button_no = 0;
  for (uint32_t i = 0; i < s->n_elems; ++i) s->elem_table[i]->number = static_cast<int32_t>(i + 1);
  s->cur_elem_no = s->cur_elem ? s->cur_elem->number : 0;
  // The role survives only if its element still exists and is still a push button; otherwise
  // number and occurrence both end at 0.
  if (def && def->field->widget_type == WT_PUSH) s->default_button_no = def->number;
  else s->default_button_occ = 0;
  if (can && can->field->widget_type == WT_PUSH) s->cancel_button_no = can->number;
  else s->cancel_button_occ = 0;
}

void scr_store_buttons(scr_record *s) {
  if (!s) return;
  // Writes the roles into the screen's edits. The numbers have to be current, so scr_rebuild calls
  // this after scr_renumber.
  store_button_edit(s, ED_DEFAULT_BUTTON, s->default_button_no, s->default_button_occ);
  store_button_edit(s, ED_CANCEL_BUTTON, s->cancel_button_no, s->cancel_button_occ);
}

void scr_rebuild(scr_record *s) {
  if (!s) return;
  // The order matters: sorting settles the table positions, renumbering derives the element
  // numbers from them, and the button edits store those numbers. Element numbers noted before this
  // call may afterwards mean another element.
  nav_sort_fields(s);
  scr_renumber(s);
  scr_store_buttons(s);
  edit_groups_rebuild(s);
  edit_name_index_build(s);
  scr_colors_refresh(s);
  scr_sync_reattach_all(s);
  disp_dirty_window(s);
}

int fld_move_to(fld_record *f, int row, int col) {
  if (!f || !f->elems) return -1;
  if (f->widget_type == WT_TAB_CARD) return 0;  // a card stays with its deck
  // The flag covers both property calls, as row and column are set one after the other, and it
  // comes off again when either fails. A row that is refused leaves the column untouched.
  f->state_flags |= FS_MOVING;
  int r = edit_fld_fset(f, FD_LINE, row);
  if (r == 0) r = edit_fld_fset(f, FD_COLM, col);
  f->state_flags &= ~FS_MOVING;
  return r;
}

// Takes distances, not a position; negative values move up or left. Kinds without a place of their
// own return -1.
int obj_move_by(void *obj, int rows, int cols) {
  if (!obj) return -1;
  switch (static_cast<obj_header *>(obj)->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: {
      auto *f = static_cast<fld_record *>(obj);
      return fld_move_to(f, f->elems[0].row + rows, f->elems[0].col + cols);
    }
    case OBJ_TEXT: {
      auto *t = static_cast<obj_display_text *>(obj);
      scr_display_text_move(t, t->row + rows, t->col + cols);
      return 0;
    }
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(obj);
      if (b->bflags & BF_DECK) return tab_deck_move_by(b, rows, cols);  // with its cards
      scr_box_move(b, b->top + rows, b->left + cols);
      return 0;
    }
    default: return -1;
  }
}

}  // extern "C"

namespace {

// Copies an object into a target, both named by ids of one space; the new
// object's id in that space, or a negative code.
int obj_copy_in_space(int space, int target_id, int object_id) {
  // Works in stages: decide whether the target takes this kind, fit the rectangle, make the copy,
  // move it into place, link it to the target, then rebuild the screen. The checks of the first
  // two stages come before anything is created, so a refusal there leaves the screen unchanged.
  obj_id_record *tr = obj_id_lookup(space, target_id);
  obj_id_record *orr = obj_id_lookup(space, object_id);
  if (!tr || !orr || !tr->object || !orr->object) return OBJ_E_NO_OBJECT;
  int tk = tr->kind, ok_kind = orr->kind;
  void *target = tr->object, *obj = orr->object;
  Mode mode = Mode::None;
  Rect area{};
  const bool widget = ok_kind == OBJ_FIELD || ok_kind == OBJ_FIELD_BY_ID;
  tab_card *card_node = nullptr;
  if (tk == OBJ_SCREEN) {
    if (ok_kind != OBJ_SCREEN && ok_kind != OBJ_GROUP && ok_kind != OBJ_MAIL &&
        !(ok_kind >= 10 && ok_kind <= 14) && !is_card(ok_kind, obj)) {
      mode = Mode::OntoScreen;
      auto *s = static_cast<scr_record *>(target);
      // These far edges lie one past the last row and column. fit_inside stops one short of them,
      // so on a screen of 24 rows a shifted object ends on row 23.
      area = {0, 0, s->rows, s->cols};
    }
  } else if (tk == OBJ_BOX) {
    auto *b = static_cast<obj_box *>(target);
    // A grid frame or tab deck takes only its own members, whatever other
    // kind bits its box carries.
    if (b->bflags & BF_GRID) {
      if (widget && !is_card(ok_kind, obj) &&
          grid_member_type_ok(static_cast<fld_record *>(obj)->widget_type))
        mode = Mode::IntoGrid;
    } else if (b->bflags & BF_DECK) {
      if (is_card(ok_kind, obj)) mode = Mode::IntoDeck;
    } else if (b->bflags & BF_BOX) {
      mode = Mode::IntoBox;
      area = {b->top, b->left, b->bottom, b->right};
    }
  } else if (tk == OBJ_FIELD || tk == OBJ_FIELD_BY_ID) {
    int wt = static_cast<fld_record *>(target)->widget_type;
    if (wt == WT_TAB_CARD) {
      if ((widget && !is_card(ok_kind, obj)) || ok_kind == OBJ_TEXT || ok_kind == OBJ_BOX) {
        card_node = tab_card_node(static_cast<fld_record *>(target));
        // The card node is fetched now because the attach step needs it once the copy exists.
        if (!card_node) return OBJ_E_NO_OBJECT;
        mode = Mode::OntoCard;
        disp_rect_request inner{};  // the card's area inside its deck's frame
        if (disp_object_rect(target, &inner)) area = {inner.top, inner.left, inner.bottom, inner.right};
        else mode = Mode::None;
      }
    } else if (ok_kind == OBJ_GROUP &&
               (wt == WT_DATA || wt == WT_TOGGLE || wt == WT_RADIO || wt == WT_CHECK || wt == WT_LIST)) {
      // A radio widget takes only a group that has GF_SINGLE set.
      if (wt == WT_RADIO && !(static_cast<grp_record *>(obj)->gflags & GF_SINGLE)) return OBJ_E_NO_OBJECT;
      mode = Mode::GroupIntoWidget;
    }
  }
  if (mode == Mode::None) return OBJ_E_NOT_ALLOWED;
  Rect r{};
  const bool placing = mode == Mode::OntoScreen || mode == Mode::IntoBox || mode == Mode::OntoCard;
  // Kinds without a rectangle, such as table views, are copied without any placing.
  bool placed = placing && object_rect(ok_kind, obj, r);
  if (placed && !fit_inside(r, area)) return OBJ_E_NO_FIT;
  // Under a presentation interface the rectangles in driver units are fitted
  // the same way (into a box or onto a card): the copy's place there.
  bool gui_place = false;
  Rect gui{};
  if (placed && pi_notify_hook && mode != Mode::OntoScreen) {
    disp_rect_request from{}, into{};
    const bool have_from = disp_object_rect(obj, &from) && from.gui_valid;
    const bool have_into = disp_object_rect(target, &into) && into.gui_valid;
    if (have_into) {
      const Rect inner{into.gui_top, into.gui_left, into.gui_bottom, into.gui_right};
      if (have_from) {
        gui = {from.gui_top, from.gui_left, from.gui_bottom, from.gui_right};
        const Rect before = gui;
        if (!fit_inside(gui, inner)) return OBJ_E_NO_FIT;
        // The interface is asked to move the copy only if fitting changed the position; otherwise
        // the place it already has will do.
        gui_place = gui.top != before.top || gui.left != before.left;
      } else {
        // Without a source rectangle there is no size to fit, so the copy is sent to the top left
        // corner of the target's area.
        gui = {inner.top, inner.left, inner.top, inner.left};
        gui_place = true;
      }
    }
  }
  scr_record *s = static_cast<obj_header *>(target)->screen;
  void *copy = nullptr;
  // The copy is a plain field even when the source was named as OBJ_FIELD_BY_ID, and the later
  // placing and id calls use this kind.
  int copy_kind = ok_kind == OBJ_FIELD_BY_ID ? static_cast<int>(OBJ_FIELD) : ok_kind;
  switch (ok_kind) {
    case OBJ_GROUP: copy = grp_copy_into(s, static_cast<grp_record *>(obj), 0); break;
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: copy = fld_copy_into(s, static_cast<fld_record *>(obj)); break;
    case OBJ_TEXT: copy = scr_display_text_copy(s, static_cast<obj_display_text *>(obj)); break;
    case OBJ_BOX: copy = scr_box_copy(s, static_cast<obj_box *>(obj)); break;
    case OBJ_TVIEW: copy = tv_copy_into(s, static_cast<obj_table_view *>(obj)); break;
    case OBJ_SYNC: copy = grp_sync_copy(s, static_cast<grp_sync *>(obj)); break;
    case OBJ_REPORT:
      if (rw_hook) {
        struct { scr_record *screen; void *object; void *result; } req{s, obj, nullptr};
        rw_hook(RW_OP_COPY, 0, &req);
        copy = req.result;
      }
      break;
    default: break;
  }
  // Also reached for a report object when no report writer is installed.
  if (!copy) return OBJ_E_COPY;
  // The four words are carried over when the source has them. If no node can be made, the copy
  // stands without them.
  if (ext_node *w = ext_find(obj_ext_of(obj), EXT_COPY_WORDS)) {
    ext_node *n = ext_get_or_add(copy, EXT_COPY_WORDS, sizeof(ext_node) + 4 * sizeof(int32_t));
    if (n) std::memcpy(edit_payload(n), edit_payload(w), 4 * sizeof(int32_t));
  }
  if (placed) {
    // The copy's place is read back rather than assumed, and it moves by the difference: made at
    // row 3 and fitted to row 1, it moves by -2.
    Rect now{};
    object_rect(copy_kind, copy, now);
    obj_move_by(copy, r.top - now.top, r.left - now.left);
  }
  if (gui_place && pi_notify_hook) {
    disp_rect_request to{};
    to.kind = static_cast<int16_t>(copy_kind);
    to.object = copy;
    to.gui_left = static_cast<int16_t>(gui.left);
    to.gui_top = static_cast<int16_t>(gui.top);
    to.gui_right = static_cast<int16_t>(gui.right);
    to.gui_bottom = static_cast<int16_t>(gui.bottom);
    to.gui_valid = 1;
    pi_notify_hook(PI_N_OBJECT_MOVE, 0, &to);
  }
  switch (mode) {
    case Mode::OntoCard:
      tab_attach_to_card(nullptr, nullptr, card_node, copy);
      break;
    case Mode::IntoDeck:
      tab_insert_card(static_cast<obj_box *>(target), static_cast<fld_record *>(copy), -1);
      // The copy keeps the card settings of its source (its edit went when read).
      if (tab_card *from = tab_card_node(static_cast<fld_record *>(obj)))
        if (tab_card *to = tab_card_node(static_cast<fld_record *>(copy))) to->settings = from->settings;
      // The deck is laid out last, after the copied settings are in place.
      tab_layout_deck(static_cast<obj_box *>(target));
      break;
    case Mode::IntoGrid:
      grid_add_member(static_cast<obj_box *>(target), static_cast<fld_record *>(copy), 0);
      break;
    case Mode::GroupIntoWidget:
      if (fld_group_attach(static_cast<fld_record *>(target), static_cast<grp_record *>(copy)) != 0) {
        edit_groups_rebuild(s);
        return OBJ_E_COPY;
      }
      break;
    default: break;
  }
  // Sorts and renumbers the screen with the copy in it. The id is requested afterwards, for the
  // finished object.
  scr_rebuild(s);
  return obj_id_get(space, copy_kind, copy);
}

int obj_delete_in_space(int space, int object_id) {
  obj_id_record *r = obj_id_lookup(space, object_id);
  if (!r || !r->object) return OBJ_E_NOT_ALLOWED;
  void *obj = r->object;
  switch (r->kind) {
    case OBJ_SCREEN:
    case OBJ_FRAMESET:
    case OBJ_PANE:
    case OBJ_APPLICATION: return OBJ_E_NOT_ALLOWED;
    case OBJ_GROUP: {
      // The screen is noted first because the group is freed before the rebuild needs it. The
      // field case below does the same.
      scr_record *s = static_cast<grp_record *>(obj)->screen;
      grp_delete(static_cast<grp_record *>(obj));
      scr_rebuild(s);
      return 0;
    }
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: {
      scr_record *s = static_cast<fld_record *>(obj)->screen;
      fld_delete(static_cast<fld_record *>(obj));
      scr_rebuild(s);
      return 0;
    }
    // These kinds are in neither the element table nor the group table, so their removal needs no
    // renumbering.
    case OBJ_TEXT: scr_display_text_free(static_cast<obj_display_text *>(obj)); return 0;
    case OBJ_BOX: scr_box_free(static_cast<obj_box *>(obj)); return 0;
    case OBJ_TVIEW: tv_free(static_cast<obj_table_view *>(obj)); return 0;
    case OBJ_SYNC: grp_sync_free(static_cast<grp_sync *>(obj)); return 0;
    case OBJ_REPORT:
      if (rw_hook) rw_hook(RW_OP_DELETE, 0, obj);
      return 0;
    case OBJ_COM_AUTOMATION:
    case OBJ_COM_SERVER:
    case OBJ_JAVA:
      // Their component system destroys them.
      return scr_components.destroy ? scr_components.destroy(obj) : OBJ_E_NOT_ALLOWED;
    case OBJ_MAIL:
      // The mail system object stays; a message is freed by mail.
      if (obj == fw::screen::state().ids.mail_object || !scr_mail.free) return OBJ_E_NOT_ALLOWED;
      return scr_mail.free(obj);
    default:
      return OBJ_E_NOT_ALLOWED;
  }
}

}  // namespace

extern "C" {

// Empty at the start, so obj_delete_in_space refuses component and mail objects until the slots
// are filled.
scr_component_hooks scr_components = {};
scr_mail_hooks scr_mail = {};

int sm_obj_copy_id(int target_id, int object_id) {
  return obj_copy_in_space(PROP_SPACE_API, target_id, object_id);
}

int sm_obj_delete_id(int object_id) { return obj_delete_in_space(PROP_SPACE_API, object_id); }

// Both objects are named by script texts. A negative result from parsing either is an error code
// and is handed back unchanged.
int sm_obj_copy(const char *target, const char *object) {
  int tid = prop_parse_obj_id(PROP_SPACE_SCRIPT, target);
  if (tid < 0) return tid;
  int oid = prop_parse_obj_id(PROP_SPACE_SCRIPT, object);
  if (oid < 0) return oid;
  int id = obj_copy_in_space(PROP_SPACE_SCRIPT, tid, oid);
  // The copy was made in the script id space, so its id is translated before it is returned. The
  // caller can then pass it to sm_obj_copy_id or sm_obj_delete_id.
  return id < 0 ? id : obj_id_translate(PROP_SPACE_API, PROP_SPACE_SCRIPT, id);
}

int sm_obj_delete(const char *object) {
  int id = prop_parse_obj_id(PROP_SPACE_SCRIPT, object);
  // A negative id is the parser's error code and goes straight back to the caller.
  if (id < 0) return id;
  return obj_delete_in_space(PROP_SPACE_SCRIPT, id);
}

}  // extern "C"
