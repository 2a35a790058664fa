// Display texts and boxes in their sorted lists.
#include "executive/entry_exit.h"
#include "screen/create.h"
#include "executive/exe_internal.h"
#include "screen/texts_boxes.h"

#include <cstring>
#include <vector>

#include "display/chart_props.h"
#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/marking.h"
#include "display/tab_cards.h"
#include "display/tab_decks.h"
#include "executive/window_stack.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/notify.h"

using fw::screen::notify;

namespace {

// Keeps the list in row and column order. The walk also steps past texts that start at the same
// place, so the newer text ends up behind them and is the one scr_text_at finds.
void link_text(scr_record *s, obj_display_text *t) {
  obj_display_text **at = &s->texts;
  while (*at && ((*at)->row < t->row || ((*at)->row == t->row && (*at)->col <= t->col)))
    at = &(*at)->next;
  t->next = *at;
  *at = t;
}

// Walks pointers to links rather than nodes, so the head of the list needs no case of its own. A
// text that is not in its screen's list is left as it is.
void unlink_text(obj_display_text *t) {
  for (obj_display_text **at = &t->screen->texts; *at; at = &(*at)->next)
    if (*at == t) {
      *at = t->next;
      t->next = nullptr;
      return;
    }
}

// True when box a goes before box b: by top, left, then the larger first.
bool box_before(const obj_box *a, const obj_box *b) {
  if (a->top != b->top) return a->top < b->top;
  if (a->left != b->left) return a->left < b->left;
  // Boxes with equal corners count as before, so a new box goes behind an identical one. If each
  // is larger in one direction, neither is before the other and the newly linked box goes in
  // front.
  return a->bottom >= b->bottom && a->right >= b->right;
}

void link_box(scr_record *s, obj_box *b) {
  obj_box **at = &s->boxes;
  while (*at && box_before(*at, b)) at = &(*at)->next;
  b->next = *at;
  *at = b;
}

// Uses the box's own screen pointer to find the list. The neighbours stay in order, so callers may
// change the corners afterwards and link the box again.
void unlink_box(obj_box *b) {
  for (obj_box **at = &b->screen->boxes; *at; at = &(*at)->next)
    if (*at == b) {
      *at = b->next;
      b->next = nullptr;
      return;
    }
}

// Corners are inclusive. Rows 2 to 8 in column 5 alone give BF_VLINE, the same rows over columns 5
// to 30 give BF_BOX, and a single row gives no bits.
uint32_t box_kind_bits(int top, int left, int bottom, int right) {
  if (bottom > top && right > left) return BF_BOX;
  if (bottom > top) return BF_VLINE;
  return 0;
}

// Turns the hidden bits into a mode: 0 for none, 1 for FLD_HIDDEN alone, 2 for whatever else the
// mask holds. hidden_bits goes the other way and sets the whole mask for mode 2.
int hidden_of(uint32_t bits) {
  bits &= FLD_HIDDEN_MASK;
  if (bits == FLD_HIDDEN) return 1;
  return bits ? 2 : 0;
}

uint32_t hidden_bits(int mode) { return mode == 1 ? FLD_HIDDEN : mode == 2 ? FLD_HIDDEN_MASK : 0; }

// The element showing occurrence `occ` of the field whose first element is
// number `no` (occurrence 0: that element); null when it is not on screen.
fld_element *role_element(scr_record *s, int32_t no, int32_t occ) {
  if (no < 1 || static_cast<uint32_t>(no) > s->n_elems) return nullptr;
  fld_element *e = s->elem_table[no - 1];
  if (occ <= 0) return e;
  fld_record *f = e->field;
  // An unscrolled field starts at occurrence 1. With top_occ 4, occurrence 6 gives index 2, while
  // occurrence 3 gives -1 and so no element.
  int index = occ - (f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1);
  return index >= 0 && index < f->n_elems ? &f->elems[index] : nullptr;
}

// Marks a role's element for redisplay; the default button's state changes
// are also told to the presentation interface.
void mark_role(scr_record *s, int type, int32_t no, int32_t occ) {
  fld_element *e = role_element(s, no, occ);
  if (!e) return;
  scr_mark_element(e);
  if (type == ED_DEFAULT_BUTTON) notify(PI_N_FIELD_STATE, 0, e);
}

// Sets a button role and its edit record (13 default, 21 cancel).
int set_role(scr_record *s, int type, int32_t *no, int32_t *occ, int elem_no, int elem_occ) {
  if (elem_no < 1 || static_cast<uint32_t>(elem_no) > s->n_elems) return 1;
  fld_record *f = s->elem_table[elem_no - 1]->field;
  // The role is kept under the number of the field's first element, whichever element was named;
  // is_role relies on this when it tests a range.
  int first = f->elems[0].number;
  // The old button is marked while its number and occurrence are still known, so that it is drawn
  // again without the role.
  if (*no > 0) mark_role(s, type, *no, *occ);
  // Both numbers are stored high byte first: element 300 becomes the bytes 1 and 44. The fifth
  // byte stays zero.
  uint8_t rec[5] = {static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                    static_cast<uint8_t>(elem_occ >> 8), static_cast<uint8_t>(elem_occ), 0};
  int r = ext_edit_set(&s->ext, type, rec, 5);
  // When the record cannot be stored the role is given up altogether, the earlier button included,
  // so the two fields and the edit do not disagree.
  if (r != 0) {
    *no = 0;
    *occ = 0;
    ext_edit_set(&s->ext, type, nullptr, 0);
    return r;
  }
  mark_role(s, type, first, elem_occ);
  *no = first;
  *occ = elem_occ;
  return 0;
}

void clear_role(scr_record *s, int type, int32_t *no, int32_t *occ) {
  // Marked first, since the element can no longer be found once the number is zeroed.
  if (*no > 0) mark_role(s, type, *no, *occ);
  ext_edit_set(&s->ext, type, nullptr, 0);
  *no = 0;
  *occ = 0;
}

bool is_role(const fld_element *e, int32_t no) {
  if (!e || no <= 0) return false;
  const fld_record *f = e->field;
  // Every element of the field counts, whatever its occurrence: with first number 7 and three
  // elements, 7, 8 and 9 match.
  return no >= f->elems[0].number && no < f->elems[0].number + f->n_elems;
}

// Objects whose fonts come from a layout area, gathered by a walk.
struct AreaTenants {
  obj_box *area;
  std::vector<obj_ref> objects;
};

// Keeps the fields, texts and boxes whose font container is this very area. The area must still be
// linked into its screen when the walk runs.
int gather_tenant(int kind, void *object, void *data) {
  auto *t = static_cast<AreaTenants *>(data);
  if (kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) return 0;
  obj_ref ref{static_cast<int16_t>(kind), object};
  if (fw::screen::font_container(ref).object == t->area) t->objects.push_back(ref);
  return 0;
}

// Copies the member pointers out, so that the caller can move members between cards without
// changing a list that is being walked.
int collect_card_members(tab_card *card, int, void *data) {
  auto *out = static_cast<std::vector<void *> *>(data);
  out->insert(out->end(), card->members.items, card->members.items + card->members.count);
  return 0;
}

int collect_member(fld_record *member, int, void *data) {
  static_cast<std::vector<fld_record *> *>(data)->push_back(member);
  return 0;
}

}  // namespace

extern "C" {

// Sets the flag on both levels: the element's own repaint bit and the redisplay bit of its screen.
void scr_mark_element(fld_element *e) {
  if (!e) return;
  e->eflags[3] |= EF3_REPAINT;
  if (e->field && e->field->screen) e->field->screen->sflags |= SF_REDISPLAY;
}

obj_display_text *scr_display_text_new(scr_record *s, int row, int col, int length, uint32_t attr,
                                       const char *chars) {
  // The length is kept in one byte, hence the limit of 255. Length 0 is allowed and gives an empty
  // text.
  if (!s || !chars || length < 0 || length > 255) return nullptr;
  auto *t = static_cast<obj_display_text *>(obj_new(OBJ_TEXT, s));
  if (!t) return nullptr;
  t->text = static_cast<char *>(mem_zalloc(length + 1));
  if (!t->text) {
    sm_ffree(t);
    return nullptr;
  }
  // Copies exactly `length` bytes without looking for a terminator, so the caller must supply that
  // many. The extra zeroed byte ends the string.
  std::memcpy(t->text, chars, length);
  t->row = static_cast<uint8_t>(row);
  t->col = static_cast<uint8_t>(col);
  t->length = static_cast<uint8_t>(length);
  t->attr = attr;
  // Linking comes after row and column are set, because they are the sort key, and before the
  // notification, so that listeners find the text in its list.
  link_text(s, t);
  notify(PI_N_LABEL_NEW, 0, t);
  scr_display_text_redraw(t);
  return t;
}

void scr_display_text_free(obj_display_text *t) {
  if (!t) return;
  obj_teardown(t);
  unlink_text(t);
  disp_dirty_form_span(t->screen, t->row, t->col, t->length);
  // The text is out of the list by now but its memory is still whole, so the listener and the
  // report writer hook can read it for the last time.
  notify(PI_N_LABEL_FREE, 0, t);
  if (rw_hook) rw_hook(RW_OP_FREEING, 0, t);
  ext_free_chain(t->ext);
  sm_ffree(t->text);
  sm_ffree(t);
}

obj_display_text *scr_display_text_copy(scr_record *s, obj_display_text *src) {
  if (!s || !src) return nullptr;
  // The clash is judged before the copy exists: once linked, the copy would
  // find its own name on the target.
  const char *name = obj_name(src);
  bool clash = name && obj_name_exists(name, s);
  obj_display_text *t = scr_display_text_new(s, src->row, src->col, src->length, src->attr, src->text);
  if (!t) return nullptr;
  t->hidden = src->hidden;
  // If the edits cannot be copied, the half-made copy is freed again and the target screen keeps
  // nothing of it.
  if (ext_edits_replace(&t->ext, ext_edits_of(&src->ext), 0) < 0) {
    scr_display_text_free(t);
    return nullptr;
  }
  // Only the name is taken off; the other copied edits stay.
  if (clash) ext_edit_set(&t->ext, ED_NAMED, nullptr, 0);
  obj_font_update_pi(obj_ref{OBJ_TEXT, t});
  return t;
}

void scr_display_text_move(obj_display_text *t, int row, int col) {
  if (!t) return;
  // Drawn once at the old place and once at the new one, so that both spans are refreshed. The
  // text is linked anew in between because its position decides its place in the list.
  scr_display_text_redraw(t);
  unlink_text(t);
  t->row = static_cast<uint8_t>(row);
  t->col = static_cast<uint8_t>(col);
  link_text(t->screen, t);
  notify(PI_N_LABEL_MOVE, 0, t);
  scr_display_text_redraw(t);
}

// Growing from 5 to 8 takes a new buffer and adds three blanks. Shrinking from 5 to 2 only writes
// a terminator at index 2, and the characters cut off do not come back when the text grows again.
int scr_display_text_resize(obj_display_text *t, int length) {
  if (!t || length < 0 || length > 255) return -1;
  if (length > t->length) {
    auto *bigger = static_cast<char *>(mem_zalloc(length + 1));
    if (!bigger) return -1;  // the length stays
    std::memcpy(bigger, t->text, t->length);
    std::memset(bigger + t->length, ' ', length - t->length);
    sm_ffree(t->text);
    t->text = bigger;
  } else {
    t->text[length] = '\0';
  }
  // This call covers the old length and the one after the change covers the new, so columns given
  // up by a shorter text are refreshed too.
  scr_display_text_redraw(t);
  t->length = static_cast<uint8_t>(length);
  notify(PI_N_LABEL_RESIZE, 0, t);
  scr_display_text_redraw(t);
  return 0;
}

void scr_display_text_redraw(obj_display_text *t) {
  // With a presentation interface the notifications do this work, and no span of the form is
  // marked.
  if (t && !fw::screen::have_pi()) disp_dirty_form_span(t->screen, t->row, t->col, t->length);
}

// Hidden texts (those laid over elements among them) and texts on a card
// that is not showing are no display texts to a lookup.
obj_display_text *scr_text_at(scr_record *s, int row, int col) {
  // The last match wins. With texts at columns 0 to 5 and 2 to 4 of a row, column 3 gives the
  // second one.
  obj_display_text *hit = nullptr;
  for (obj_display_text *t = s ? s->texts : nullptr; t; t = t->next)
    if (!t->hidden && t->row == row && col >= t->col && col < t->col + t->length &&
        !tab_widget_hidden(t))
      hit = t;
  return hit;
}

// Returns the first visible match in row and column order.
obj_display_text *scr_text_by_name(const char *name, scr_record *s) {
  if (!name || !s) return nullptr;
  for (obj_display_text *t = s->texts; t; t = t->next) {
    if (t->hidden) continue;
    const char *n = obj_name(t);
    if (n && std::strcmp(n, name) == 0) return t;
  }
  return nullptr;
}

obj_box *scr_box_new(scr_record *s, int top, int left, int bottom, int right, uint32_t attr) {
  if (!s) return nullptr;
  auto *b = static_cast<obj_box *>(obj_new(OBJ_BOX, s));
  if (!b) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  b->top = static_cast<uint8_t>(top);
  b->left = static_cast<uint8_t>(left);
  b->bottom = static_cast<uint8_t>(bottom);
  b->right = static_cast<uint8_t>(right);
  b->attr = attr;
  b->bflags = box_kind_bits(top, left, bottom, right);
  link_box(s, b);
  notify(PI_N_BOX_NEW, 0, b);
  scr_box_style_from_edit(b);
  return b;
}

void scr_box_style_from_edit(obj_box *b) {
  if (!b) return;
  int len = 0;
  const uint8_t *name = ext_edit_data(&b->ext, ED_BORDER_STYLE, &len);
  int code = name ? colmap_style_code(reinterpret_cast<const char *>(name)) : -1;
  // Codes 0 to 9 are accepted. A missing edit, an unknown name or a code beyond 9 gives style 1.
  b->style = static_cast<uint8_t>(code >= 0 && code <= 9 ? code : 1);
  scr_box_redraw(b);
  notify(PI_N_BOX_RESTYLE, 0, b);
}

obj_box *scr_box_copy(scr_record *s, obj_box *src) {
  if (!s || !src) return nullptr;
  const char *name = obj_name(src);
  bool clash = name && obj_name_exists(name, s);
  bool layout = src->bflags & BF_LAYOUT;
  // A layout area is fitted to the target: it spans all of that screen's columns and starts out
  // one row high. An area on rows 5 to 9 copied to an 80-column screen covers row 5, columns 0 to
  // 79.
  int left = layout ? 0 : src->left;
  int right = layout ? (s->cols > 0 ? s->cols - 1 : 0) : src->right;
  int bottom = layout ? src->top : src->bottom;
  obj_box *b = scr_box_new(s, src->top, left, bottom, right, src->attr);
  if (!b) return nullptr;
  unlink_box(b);  // re-linked once its kind bits are the source's
  b->bflags = src->bflags;
  link_box(s, b);
  if (ext_edits_replace(&b->ext, ext_edits_of(&src->ext), 0) < 0) {
    scr_box_free(b);
    return nullptr;
  }
  if (clash) {
    ext_edit_set(&b->ext, ED_NAMED, nullptr, 0);
    // A layout area also carries a layout name, which gets a placeholder when the name is already
    // taken on the target.
    if (layout) ext_edit_set_str(&b->ext, ED_LAYOUT_NAME, "^ Unnamed Layout Area ^");
  }
  // scr_box_new chose a style before the edits were there, so it is derived again from the copied
  // border edit.
  scr_box_style_from_edit(b);
  if (b->bflags & BF_GRID) grid_copy_descriptor(src, b);
  if ((b->bflags & BF_GRAPH) && chart_props_of(src)) chart_props_copy(src, b);
  if (b->bflags & BF_DECK) tab_deck_copy_settings(src, b);
  obj_font_update_pi(obj_ref{OBJ_BOX, b});
  return b;
}

void scr_box_move(obj_box *b, int top, int left) {
  if (!b) return;
  scr_box_redraw(b);
  unlink_box(b);
  // The distances must be taken before top and left are overwritten. Rows 10 to 20 moved to top 11
  // give a distance of 1 and a new bottom of 21.
  int dr = top - b->top, dc = left - b->left;
  b->top = static_cast<uint8_t>(top);
  b->bottom = static_cast<uint8_t>(b->bottom + dr);
  // A layout area moves up and down only; the given column is ignored and the full width is set
  // again.
  if (b->bflags & BF_LAYOUT) {
    b->left = 0;
    b->right = static_cast<uint8_t>(b->screen->cols > 0 ? b->screen->cols - 1 : 0);
  } else {
    b->left = static_cast<uint8_t>(left);
    b->right = static_cast<uint8_t>(b->right + dc);
  }
  link_box(b->screen, b);
  notify(PI_N_BOX_MOVE, 0, b);
  scr_box_redraw(b);
  // What lies inside follows last, when the frame has its final corners.
  if (b->bflags & BF_GRID) grid_align_members(b);
  if (b->bflags & BF_DECK) tab_layout_deck(b);
}

int scr_box_resize(obj_box *b, int height, int width) {
  // Corners are kept in one byte each, so the last row and column may not pass 255. At top 11,
  // height 8 gives bottom 18.
  if (!b || height < 1 || width < 1 || b->top + height - 1 > 255 || b->left + width - 1 > 255)
    return -1;
  if (b->bflags & BF_GRID) {
    // The grid takes the rows and width that fit the new rectangle and
    // sizes its frame to them.
    const uint8_t old_bottom = b->bottom, old_right = b->right;
    // Bottom and right take part in the sort order, so the box is out of the list while they
    // change. The failure path puts the old corners back before linking it again.
    unlink_box(b);
    b->bottom = static_cast<uint8_t>(b->top + height - 1);
    b->right = static_cast<uint8_t>(b->left + width - 1);
    int rows = 0, cols = 0;
    if (grid_fit_size(b, &rows, &cols) != 0 || grid_resize(b, rows, cols) != 0) {
      b->bottom = old_bottom;
      b->right = old_right;
      link_box(b->screen, b);
      return -1;
    }
    link_box(b->screen, b);
    return 0;
  }
  scr_box_redraw(b);
  // Only a frame with no kind bit besides BF_VLINE is judged anew: one column and several rows
  // make it a vertical line, any other shape clears the bit.
  if (!(b->bflags & (BF_KIND_BITS & ~BF_VLINE))) {
    b->bflags &= ~BF_VLINE;
    if (width <= 1 && height > 1) b->bflags |= BF_VLINE;
  }
  unlink_box(b);
  b->bottom = static_cast<uint8_t>(b->top + height - 1);
  b->right = static_cast<uint8_t>(b->left + width - 1);
  link_box(b->screen, b);
  notify(PI_N_BOX_RESIZE, 0, b);
  scr_box_redraw(b);
  // While SF_DECK_HOLD is set the frame changes but the cards and their members stay as they were
  // until a later layout.
  if ((b->bflags & BF_DECK) && !(b->screen->sflags & SF_DECK_HOLD)) {
    // Every member of every card goes onto the card found under it now.
    std::vector<void *> members;
    tab_for_each_card(b, collect_card_members, &members);
    for (void *m : members) tab_rehome_widget(m, 2);
    tab_layout_deck(b);
  }
  return 0;
}

void scr_box_redraw(obj_box *b) {
  if (!b) return;
  // Both corners belong to the box: left 2 and right 30 mark 29 columns in each row.
  for (int r = b->top; r <= b->bottom; ++r)
    disp_dirty_form_span(b->screen, r, b->left, b->right - b->left + 1);
}

void scr_box_free(obj_box *b) {
  if (!b) return;
  scr_record *s = b->screen;
  if ((b->bflags & BF_GRID) && s && s->cur_grid == b) {
    // The grid's row and the grid are left while the grid still stands,
    // with its screen current.
    scr_record *prev = scr_make_current(s);
    grid_row_exit(K_OTHER);
    grid_exit(K_OTHER);
    scr_make_current(prev);
    // Cleared so that the screen does not keep pointing at a box whose memory is about to go.
    s->cur_grid = nullptr;
    s->grid_state[0] = nullptr;
  }
  obj_teardown(b);
  if (b->bflags & BF_GRID) {
    // The members are listed first and detached afterwards, because detaching changes the
    // membership being walked.
    std::vector<fld_record *> members;
    grid_for_each_member(b, collect_member, &members);
    for (fld_record *m : members) grid_add_member(nullptr, m, 0);
  }
  if (b->bflags & BF_GRID) grid_drop_layout(b);
  if (b->bflags & BF_GRAPH) chart_props_free(b);
  if (b->bflags & BF_DECK) tab_deck_free_cards(b);
  AreaTenants tenants{b, {}};
  // Gathered before the area is unlinked, while font_container can still name it. The fonts are
  // updated only after the unlinking, so that the lookup then finds another container.
  if ((b->bflags & BF_LAYOUT) && s) scr_walk(s, gather_tenant, &tenants);
  unlink_box(b);
  notify(PI_N_BOX_FREE, 0, b);
  if (rw_hook) rw_hook(RW_OP_FREEING, 0, b);
  // What the area covered takes its font from elsewhere now.
  for (const obj_ref &ref : tenants.objects) obj_font_update_pi(ref);
  // Needs the corners and the screen pointer, so it comes before the box is released.
  scr_box_redraw(b);
  ext_free_chain(b->ext);
  sm_ffree(b);
}

obj_box *scr_box_at(scr_record *s, int row, int col) {
  // The last match wins. An enclosing box is sorted before the boxes inside it, so for nested
  // boxes the innermost one is returned.
  obj_box *hit = nullptr;
  for (obj_box *b = s ? s->boxes : nullptr; b; b = b->next)
    if (!(b->bflags & BF_NO_WALK) && row >= b->top && row <= b->bottom && col >= b->left &&
        col <= b->right && !tab_widget_hidden(b))
      hit = b;
  return hit;
}

obj_box *scr_box_by_name(const char *name, scr_record *s) {
  if (!name || !s) return nullptr;
  for (obj_box *b = s->boxes; b; b = b->next) {
    const char *n = obj_name(b);
    if (n && std::strcmp(n, name) == 0) return b;
  }
  return nullptr;
}

int scr_default_button_set(scr_record *s, int elem_no, int occ) {
  return s ? set_role(s, ED_DEFAULT_BUTTON, &s->default_button_no, &s->default_button_occ, elem_no, occ) : 1;
}
void scr_default_button_clear(scr_record *s) {
  if (s) clear_role(s, ED_DEFAULT_BUTTON, &s->default_button_no, &s->default_button_occ);
}
int scr_is_default_button(scr_record *s, const fld_element *e) {
  return s && is_role(e, s->default_button_no) ? 1 : 0;
}
int scr_cancel_button_set(scr_record *s, int elem_no, int occ) {
  return s ? set_role(s, ED_CANCEL_BUTTON, &s->cancel_button_no, &s->cancel_button_occ, elem_no, occ) : 1;
}
void scr_cancel_button_clear(scr_record *s) {
  if (s) clear_role(s, ED_CANCEL_BUTTON, &s->cancel_button_no, &s->cancel_button_occ);
}
int scr_is_cancel_button(scr_record *s, const fld_element *e) {
  return s && is_role(e, s->cancel_button_no) ? 1 : 0;
}

int edit_fld_hidden(fld_record *f, int mode) {
  if (!f) return -1;
  int old = hidden_of(f->tag_bits);
  // An invalid mode or the present one changes nothing and notifies nobody, which lets callers use
  // a mode such as -1 to ask for the state.
  if (mode < 0 || mode > 2 || mode == old) return old;
  scr_record *s = f->screen;
  if (f->widget_type == WT_TAB_CARD) {
    // A card without its record cannot change.
    tab_card *card = tab_card_node(f);
    if (!card) return 0;
    f->tag_bits = static_cast<uint16_t>((f->tag_bits & ~FLD_HIDDEN_MASK) | hidden_bits(mode));
    // The layout runs after the bits have changed, so it can bring up another card: hiding the top
    // card of two makes the second one the top.
    if (obj_box *deck = tab_deck_of_card(f)) tab_layout_deck(deck);
    if (s && !(s->sflags & SF_NOT_SHOWN)) notify(PI_N_TABDECK, 5, card);
    return old;
  }
  // Read before the bits are replaced, because the notification tells listeners whether the field
  // was hidden until now.
  int old_bit = (f->tag_bits & FLD_HIDDEN) ? 1 : 0;
  f->tag_bits = static_cast<uint16_t>((f->tag_bits & ~FLD_HIDDEN_MASK) | hidden_bits(mode));
  // On a screen marked SF_NOT_SHOWN only the bits change; repainting, notification and grid
  // alignment are left out.
  if (s && !(s->sflags & SF_NOT_SHOWN)) {
    f->state_flags |= FS_REDISPLAY;
    s->sflags |= SF_REDISPLAY;
    notify(PI_N_FIELD_HIDDEN, old_bit, f);
    if (obj_box *grid = grid_of_member(f)) grid_align_members(grid);
  }
  return old;
}

int edit_box_hidden(obj_box *b, int mode) {
  if (!b) return -1;
  int old = hidden_of(b->bflags);
  if (mode < 0 || mode > 2 || mode == old) return old;
  // Boxes use the same hidden bits as fields, but in a wider flag word, so the mask is widened
  // before it is inverted to keep the upper flags.
  b->bflags = (b->bflags & ~static_cast<uint32_t>(FLD_HIDDEN_MASK)) | hidden_bits(mode);
  if (b->screen && !(b->screen->sflags & SF_NOT_SHOWN)) {
    scr_box_redraw(b);
    notify(PI_N_BOX_HIDDEN, 0, b);
  }
  return old;
}

int edit_fld_hidden_by_number(int elem_no, int mode) {
  fld_record *f = scr_field_of_elem(exe_current_screen(), elem_no);
  return f ? edit_fld_hidden(f, mode) : -1;
}

int edit_is_size_to_contents(obj_ref ref) {
  bool eligible = false;
  if (ref.kind == OBJ_FIELD || ref.kind == OBJ_FIELD_BY_ID) {
    int wt = static_cast<fld_record *>(ref.object)->widget_type;
    // The test is a numeric range, so it depends on the order of the widget type values from
    // WT_PUSH to WT_CHECK.
    eligible = wt == WT_LABEL || (wt >= WT_PUSH && wt <= WT_CHECK);
  } else if (ref.kind == OBJ_TEXT) {
    eligible = true;
  } else if (ref.kind == OBJ_BOX) {
    eligible = static_cast<obj_box *>(ref.object)->bflags & BF_GRID;
  }
  if (!eligible || !ref.object) return 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(ref.object), ED_SIZE_TO_CONTENTS, &len);
  // Only a value starting with the character 1 counts; a missing or empty edit means no.
  return d && len > 0 && d[0] == '1' ? 1 : 0;
}

}  // extern "C"
