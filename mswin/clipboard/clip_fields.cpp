// The field work of the clipboard functions: the field list with its
// range, the table or word-wrapped text copied, the clipboard text pasted
// back, and the text of a widget's selection.
#include <algorithm>
#include <cstring>

#include "display/grid_descriptor.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/memory.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/mw_globals.h"
#include "pi/pi_field.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// Widget types that hold text a table can carry: a plain data field (shown
// as text or a label), a dynamic label, single- and multi-line texts,
// option menus, list boxes and combo boxes.
bool takes_part(const fld_record *f) {
  switch (f->widget_type) {
    case WT_DATA: case WT_LABEL: case WT_TEXT: case WT_MULTILINE: case WT_OPTION: case WT_LIST: case WT_COMBO:
      return true;
    default:
      return false;
  }
}

// Stores the code in the list and hands it back, so a parse step can record its error and leave in
// one statement. References added before the failure stay in the list until clip_field_list_free
// releases them.
int fail(clip_field_list *list, int code) {
  list->error = code;
  return code;
}

// Adds a field: PR_E_MALLOC past the limit, PR_E_ARGS when no reference
// can be made for it.
int add_field(clip_field_list *list, fld_record *f) {
  // The limit is tested before anything is pushed, so the items never outgrow the room
  // clip_field_list_parse reserves for them.
  if (list->count >= CLIP_MAX_FIELDS) return PR_E_MALLOC;
  if (!f || f->n_elems < 1 || !f->elems) return PR_E_ARGS;
  edit_item_ref ref;
  // This reference, made for occurrence 0, stands for the field as a whole. read_cell and
  // store_cell take the element from it and make a short-lived reference of their own for the
  // occurrence they need.
  if (!edit_ref_of_element(&ref, &f->elems[0], 0, REF_READ)) return PR_E_ARGS;
  list->items.push_back(ref);
  // items, in_use and count grow together and share one index. A negative occurrence count is kept
  // as 0, so the field then offers no rows to a copy.
  list->in_use.push_back(std::max(0, edit_num_occurrences(&list->items.back())));
  ++list->count;
  return 0;
}

// The fields one name stands for, added in order.
int add_named(clip_field_list *list, const std::string &name) {
  const int id = sm_prop_id(name.c_str());
  void *object = id > 0 ? obj_by_id(PROP_SPACE_API, id) : nullptr;
  if (!object) return PR_E_ARGS;
  // The first 32 bits of the object are its type tag, and the tag decides which cast below is
  // valid.
  switch (*static_cast<const uint32_t *>(object)) {
    case OBJ_FIELD: {
      auto *f = static_cast<fld_record *>(object);
      // A field named on its own must have a widget type that takes_part accepts, otherwise the
      // name is refused with PR_E_ARGS.
      return takes_part(f) ? add_field(list, f) : PR_E_ARGS;
    }
    case OBJ_BOX: {
      auto *box = static_cast<obj_box *>(object);
      // Only a box flagged as a grid stands for its members. A grid without members is an error,
      // not an empty contribution.
      if (!(box->bflags & BF_GRID)) return PR_E_ARGS;
      const int n = grid_member_count(box);
      if (n <= 0) return PR_E_ARGS;
      for (int i = 0; i < n; ++i)
        if (int r = add_field(list, grid_member_at(box, i))) return r;
      return 0;
    }
    case OBJ_SYNC: {
      fld_scroll_info *first = static_cast<grp_sync *>(object)->ring;
      if (!first) return PR_E_ARGS;
      fld_scroll_info *s = first;
      // The ring is circular, so the walk ends on coming back to the first entry; a null link ends
      // it as well. The test sits at the bottom because the first entry must be added before it is
      // compared with itself.
      do {
        if (int r = add_field(list, s->field)) return r;
        s = s->ring_next;
      } while (s && s != first);
      return 0;
    }
    default:
      return PR_E_ARGS;
  }
}

// Goes from a stored reference back to element 0 of its field, the element that per-occurrence
// references are made from. Null when the reference has no element or the element has no field.
fld_element *first_element(const edit_item_ref &ref) {
  auto *e = static_cast<fld_element *>(ref.object);
  return e && e->field ? &e->field->elems[0] : nullptr;
}

// The occurrence's text as the item reference reads it; false when the
// occurrence cannot be reached.
bool read_cell(const edit_item_ref &item, int occurrence, std::string *out) {
  fld_element *e = first_element(item);
  edit_item_ref ref;
  if (!e || !edit_ref_of_element(&ref, e, occurrence, REF_READ)) return false;
  // Room for the longer of the reference's length and the field's length, plus one byte for the
  // terminating NUL.
  std::vector<char> buffer(static_cast<size_t>(std::max<int>(ref.length, e->field->length)) + 1, 0);
  const int n = edit_ref_read(buffer.data(), &ref);
  // Freed before the result is tested, so a failed read releases the reference too.
  edit_ref_free(&ref, 0);
  if (n < 0) return false;
  out->assign(buffer.data(), static_cast<size_t>(n));
  return true;
}

// Stores one cell; an occurrence the field does not have is left alone.
void store_cell(const edit_item_ref &item, int occurrence, const char *text) {
  fld_element *e = first_element(item);
  edit_item_ref ref;
  // Returning quietly lets the other fields of the same row still take their cells when this one
  // has fewer occurrences. The cast is there because the occurrence query takes a non-const
  // pointer.
  if (!e || occurrence > edit_max_occurrences(const_cast<edit_item_ref *>(&item))) return;
  if (!edit_ref_of_element(&ref, e, occurrence, REF_WRITE)) return;
  edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
}

// Copies the characters from start up to but not including end, with line ends turned into CR LF.
// An empty or reversed range gives empty text and counts as success.
int wrapped_text(fld_element *e, int start, int end, std::string *out) {
  int length = end - start;
  if (length <= 0) {
    out->clear();
    return 0;
  }
  // The length goes in by address and is read again after the call, so the conversion uses
  // whatever length the read left there.
  const char *text = pi_field_read_text(e, start, &length);
  if (!text) return PR_E_ERROR;
  *out = clip_text_to_clipboard(text, static_cast<size_t>(length));
  return 0;
}

// Rebuilds the whole text in memory as head, pasted text and tail, then writes it back in one go.
// With "abcdef", first 3 and last 4, the offsets are 2 and 4, so pasting "XY" gives "abXYef".
int paste_wrapped(clip_field_list *list, const std::string &pasted, int last_given) {
  fld_element *e = first_element(list->items[0]);
  if (!e) return PR_E_ERROR;
  fld_record *f = e->field;
  const int start = static_cast<int>(list->range.start_offset);
  // Without a last position nothing is replaced: the end equals the start and the text is inserted
  // there.
  const int end = last_given ? static_cast<int>(list->range.end_offset) : start;
  int length = std::max(0, pi_field_value_length(e));
  const char *old = pi_field_read_text(e, 0, &length);
  std::string whole = old ? std::string(old, static_cast<size_t>(length)) : std::string();
  // Both cut points are held to the size of the text really read, since substr throws when its
  // start lies past the end.
  const size_t s = std::min(whole.size(), static_cast<size_t>(start));
  const size_t t = std::min(whole.size(), static_cast<size_t>(std::max(start, end)));
  std::string text = whole.substr(0, s) + pasted + whole.substr(t);
  // The caret before the change, when the text is the current field's.
  scr_record *screen = f->screen;
  const bool current = screen && screen == exe_current_screen() && screen->cur_elem &&
                       screen->cur_elem->field == f;
  // Caret offset and top occurrence are both taken before the reset and the write below, because
  // the steps after the write work from the old positions.
  const int caret = current ? wrap_cursor_offset(screen->cur_elem) : 0;
  const int top = f->scroll ? f->scroll->top_occ : 0;
  if (f->scroll) wrap_reset_text(f->scroll);
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, e, 0, REF_WRITE)) return PR_E_ERROR;
  const int written = edit_ww_ref_write(&ref, text.c_str(), static_cast<int>(text.size()), 0);
  edit_ref_free(&ref, 0);
  if (written < 0) return PR_E_MALLOC;
  if (current) {
    // With the range 2 to 4 replaced by five characters, a caret at 10 moves to 10 + 5 - 2 = 13,
    // one at 3 goes to 2, and one at 2 or before stays.
    const int to = clip_wrap_caret(caret, start, std::max(start, end), static_cast<int>(pasted.size()));
    wrap_goto_offset(wrap_context_of(f), to, 0);
  } else if (f->scroll) {
    // A field that does not hold the caret gets back the top occurrence it showed before the
    // paste.
    scrl_form_set_top(screen, e->number, top, 0);
  }
  return 0;
}

// Line by line, the text fills occurrences from the first one on, and cell k goes to field k. With
// two fields and first 2, "a\tb\nc" puts a and b into occurrence 2, then c and an empty cell into
// occurrence 3. Cells beyond the number of fields are dropped.
int paste_table(clip_field_list *list, const std::string &text, int last_given) {
  const int first = list->range.start_line;
  const int last = list->range.end_line;
  int occurrence = first;
  for (const std::vector<std::string> &cells : clip_table_lines(text)) {
    // Only a given last row limits the paste; otherwise the number of lines decides where it ends.
    if (last_given && occurrence > last) break;
    for (int k = 0; k < list->count; ++k)
      store_cell(list->items[static_cast<size_t>(k)], occurrence,
                 k < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(k)].c_str() : "");
    ++occurrence;
  }
  return 0;
}

}  // namespace

// Positions count from 1, and a last of 0 means up to the end. They are occurrences for a table
// and characters for a word-wrapped field. The vectors are cleared here without releasing
// references, so the list passed in must be new or already freed. The caller frees it after a
// failure as well.
int clip_field_list_parse(clip_field_list *list, const char *names, int first, int last, int for_paste) {
  list->count = 0;
  list->items.clear();
  list->in_use.clear();
  list->error = 0;
  list->word_wrap = 0;
  list->range = pi_text_selection{};
  if (first < 1 || last < 0 || (last != 0 && last < first) || !names) return fail(list, PR_E_ARGS);
  std::vector<std::string> split;
  if (!clip_split_names(names, &split) || split.empty()) return fail(list, PR_E_ARGS);
  list->items.reserve(CLIP_MAX_FIELDS);
  for (const std::string &name : split)
    if (int r = add_named(list, name)) return fail(list, r);
  if (list->count == 0) return fail(list, PR_E_ARGS);
  // A word-wrapped field goes alone: its text is copied by characters.
  for (int k = 0; k < list->count; ++k) {
    fld_element *e = first_element(list->items[static_cast<size_t>(k)]);
    if (e && pi_element_word_wrapped(e)) {
      if (list->count != 1) return fail(list, PR_E_ARGS);
      list->word_wrap = 1;
    }
  }
  if (list->word_wrap) {
    const int total = std::max(0, pi_field_value_length(first_element(list->items[0])));
    // A start past the text becomes the position just after it. With 6 characters and first 9,
    // first becomes 7 and start_offset 6, so a copy is empty and a paste appends.
    if (first > total) first = total + 1;
    if (last == 0 || last > total) last = total;
    list->range.flags = PI_SEL_OFFSETS;
    list->range.start_offset = static_cast<uint32_t>(first - 1);
    // The end offset is exclusive, so the 1-based last position serves as it is. The maximum keeps
    // the end from falling before the start once last has been cut to the text.
    list->range.end_offset = static_cast<uint32_t>(std::max(first - 1, last));
    return 0;
  }
  // A copy stops at the last occurrence in use; a paste may go past it
  // (into empty occurrences), so its first row stays where it was asked.
  const int most = *std::max_element(list->in_use.begin(), list->in_use.end());
  // With fields using 3 and 5 occurrences, first 2 and last 0, the copy covers rows 2 to 5. When
  // nothing is in use both ends become 0, which clip_field_list_text takes as an empty table.
  if (!for_paste) {
    if (first > most) first = most;
    if (last > most || last == 0) last = most;
  }
  list->range.start_line = first;
  list->range.end_line = last;
  return 0;
}

void clip_field_list_free(clip_field_list *list) {
  for (edit_item_ref &ref : list->items) edit_ref_free(&ref, 0);
  list->items.clear();
  list->in_use.clear();
  list->count = 0;
}

int clip_field_list_text(clip_field_list *list, std::string *out) {
  out->clear();
  if (list->word_wrap)
    return wrapped_text(first_element(list->items[0]), static_cast<int>(list->range.start_offset),
                        static_cast<int>(list->range.end_offset), out);
  std::vector<std::vector<std::string>> rows;
  // Nothing in use: an empty table.
  if (list->range.start_line < 1) return 0;
  for (int row = list->range.start_line; row <= list->range.end_line; ++row) {
    std::vector<std::string> cells(static_cast<size_t>(list->count));
    for (int k = 0; k < list->count; ++k) {
      // A field shorter than the longest one leaves an empty cell here, which keeps the later
      // columns in place.
      if (row > list->in_use[static_cast<size_t>(k)]) continue;
      if (!read_cell(list->items[static_cast<size_t>(k)], row, &cells[static_cast<size_t>(k)])) return PR_E_ERROR;
    }
    rows.push_back(std::move(cells));
  }
  *out = clip_table_text(rows);
  return 0;
}

int clip_copy_fields(const char *names, int first, int last, const clip_port *port) {
  clip_field_list list{};
  int r = clip_field_list_parse(&list, names, first, last, 0);
  std::string text;
  if (r == 0) r = clip_field_list_text(&list, &text);
  if (r == 0) {
    // The paste link names the one field a table comes from.
    fld_element *link = list.count == 1 ? first_element(list.items[0]) : nullptr;
    if (!port || !port->publish || port->publish(text.c_str(), text.size(), link) != 0) r = PR_E_ERROR;
  }
  clip_field_list_free(&list);
  return r;
}

int clip_paste_fields(const char *names, int first, int last, const clip_port *port) {
  clip_field_list list{};
  int r = clip_field_list_parse(&list, names, first, last, 1);
  std::string text;
  // The clipboard is read only after the names and the range have been accepted, and no field is
  // changed before the read has succeeded.
  if (r == 0 && (!port || !port->read || port->read(&text) != 0)) r = PR_E_ERROR;
  if (r == 0) r = list.word_wrap ? paste_wrapped(&list, text, last != 0) : paste_table(&list, text, last != 0);
  clip_field_list_free(&list);
  return r;
}

int clip_selection_text(const pi_text_selection *s, std::string *out) {
  out->clear();
  fld_element *e = s && s->record ? s->record->element : nullptr;
  if (!e) return -1;
  // Offsets mark a selection in word-wrapped text; otherwise the selection is given by lines and
  // columns, both counted from 0.
  if (s->flags & PI_SEL_OFFSETS)
    return wrapped_text(e, static_cast<int>(s->start_offset), static_cast<int>(s->end_offset), out) == 0 ? 0 : -1;
  const int width = pi_element_display_length(e);
  const bool all = (s->flags & PI_SEL_ALL_OCCURRENCES) != 0;
  for (int line = s->start_line; line <= s->end_line; ++line) {
    const int from = line == s->start_line ? s->start_column : 0;
    const bool last_line = line == s->end_line;
    int count = 0;
    if (last_line) {
      // The end column is exclusive, so columns 3 to 7 on a single line give 4 characters.
      count = s->end_column - from;
      if (count <= 0) break;
    } else {
      int occurrence = line, end = width - 1;
      // The last column goes through the caret adjustment, which may change it, so the count is
      // worked out from the adjusted value. If it stays at width - 1, a width of 10 and a start
      // column of 3 give 7 characters.
      pi_adjust_caret_position(e, &occurrence, &end);
      count = end + 1 - from;
    }
    // Occurrence numbers start at 1 while lines start at 0; without the all-occurrences flag each
    // line asks for occurrence 0.
    const char *text = pi_field_text(e, all ? line + 1 : 0);
    const std::string row = text ? std::string(text) : std::string();
    std::string piece = from < static_cast<int>(row.size()) ? row.substr(static_cast<size_t>(from)) : std::string();
    if (count >= 0 && piece.size() > static_cast<size_t>(count)) piece.resize(static_cast<size_t>(count));
    // A line that goes on below keeps no blank at its end.
    if (!last_line && !piece.empty() && piece.back() == ' ') piece.pop_back();
    *out += piece;
    if (all && !last_line) *out += "\r\n";
  }
  return 0;
}

std::string clip_link_block(fld_element *e) {
  fld_record *f = e ? e->field : nullptr;
  const char *name = f ? pi_field_name(f) : nullptr;
  if (!name || !*name) return {};
  const std::string field = name;
  const mw_globals *g = mw_globals_get();
  std::string screen = f->screen && f->screen->name ? f->screen->name : "";
  // Drops any directory in front of the screen name, with either kind of slash: "forms/cust"
  // becomes "cust".
  const size_t slash = screen.find_last_of("\\/");
  if (slash != std::string::npos) screen.erase(0, slash + 1);
  // Application, screen and field each end in a NUL, and one more NUL closes the block. A missing
  // application or screen name leaves an empty part, so the field stays third.
  std::string block = g->app_name ? g->app_name : "";
  block += '\0';
  block += screen;
  block += '\0';
  block += field;
  block += '\0';
  block += '\0';
  return block;
}
