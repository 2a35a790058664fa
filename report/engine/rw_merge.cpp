// Merging included screens into a report format.
#include "report/engine/rw_merge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "executive/viewport_follow.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/presentation.h"
#include "report/engine/errors.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_widgets_internal.h"
#include "report/engine/screen_tree.h"
#include "report/report_state.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "script/vorl_call.h"

namespace {

using fw::report::has_pi;
using fw::report::pi_number;

// Presentation attributes of positions.
enum {
  PA_START_COLUMN = 15, PA_START_ROW = 16, PA_END_ROW = 37, PA_END_COLUMN = 38,
  PA_HPOS = 41, PA_VPOS = 42, PA_CELL_HEIGHT = 45, PA_VEND = 46, PA_HEND = 47
};
enum { ED_SCRIPT = 40, ED_COMPILED = 53 };

bool character_mode(const scr_record *s) { return s->wkind == 1; }

// Stores the value as text: a whole number is cut to int, while other values get two decimals, so
// 12.5 becomes "12.50".
void pi_put(void *object, int attribute, double value, bool integer) {
  char text[40];
  if (integer) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else std::snprintf(text, sizeof text, "%.2f", value);
  ext_pi_set(obj_ext_of(object), attribute, 1, text);
}

// Adds to a presentation attribute that is present.
void pi_add(void *object, int attribute, double delta, bool integer) {
  // An absent attribute stays absent, so an object without an explicit position does not gain one
  // by being shifted.
  if (has_pi(object, attribute)) pi_put(object, attribute, pi_number(object, attribute) + delta, integer);
}

// Switches the notification and debugger hooks off while a merge runs.
struct QuietHooks {
  // The member initialisers run before the constructor body, so the old hooks are saved before
  // they are cleared. The destructor puts them back on each return path of the merge.
  pi_notify_fn notify = pi_notify_hook;
  exe_event_fn events = exe_event_hook;
  QuietHooks() {
    pi_notify_hook = nullptr;
    exe_event_hook = nullptr;
  }
  ~QuietHooks() {
    pi_notify_hook = notify;
    exe_event_hook = events;
  }
};

obj_box *first_separator(scr_record *s) {
  for (obj_box *b = s->boxes; b; b = b->next)
    if (b->bflags & BF_LAYOUT) return b;
  return nullptr;
}

// The edit records of some types, packed without the end byte.
std::vector<uint8_t> records_of(scr_record *s, int type) {
  std::vector<uint8_t> out;
  // A record starts with its own length, followed by its type; a zero length ends the list.
  for (const uint8_t *p = ext_edits_of(&s->ext); p && *p; p += *p)
    if (p[1] == type) out.insert(out.end(), p, p + *p);
  return out;
}

// Appends packed records to a screen's edits.
int append_records(scr_record *s, const std::vector<uint8_t> &records) {
  if (records.empty()) return 0;
  std::vector<uint8_t> all;
  const uint8_t *p = ext_edits_of(&s->ext);
  // The old end byte is left out here and one new end byte is added after the joined records. An
  // end byte left in the middle would hide the appended records from later walks.
  if (p) all.assign(p, p + ext_edits_size(p) - 1);
  all.insert(all.end(), records.begin(), records.end());
  all.push_back(0);
  return ext_edits_replace(&s->ext, all.data(), static_cast<int>(all.size())) < 0 ? -1 : 0;
}

// Type-61 records made from the "#" lines of a script text.
std::vector<uint8_t> records_from_script(scr_record *s) {
  std::string text;
  // The payloads are joined before they are split into lines, so a line that runs over from one
  // record into the next is still read as one.
  for (const uint8_t *p = ext_edits_of(&s->ext); p && *p; p += *p)
    if (p[1] == ED_SCRIPT) text.append(reinterpret_cast<const char *>(p + 2), strnlen(reinterpret_cast<const char *>(p + 2), *p - 2u));
  std::vector<uint8_t> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t b = text.find_first_not_of(" \t", at);
    // On a blank line the search stops at the line break or beyond it, so b is not below end and
    // the line is passed over.
    if (b < end && text[b] == '#') {
      std::string data = text.substr(b + 1, end - b - 1);
      if (!data.empty() && data.back() == '\r') data.pop_back();
      // The length byte counts itself and the type byte, so 253 bytes of data are the most that
      // fit: 253 + 2 = 255.
      if (data.size() > 253) data.resize(253);
      out.push_back(static_cast<uint8_t>(data.size() + 2));
      out.push_back(ED_RW_STREAM);
      out.insert(out.end(), data.begin(), data.end());
    }
    at = end + 1;
  }
  return out;
}

int merge_script(scr_record *into, scr_record *from) {
  std::vector<uint8_t> script = records_of(from, ED_SCRIPT);
  if (script.empty()) return 0;
  std::vector<uint8_t> add = script;
  // The compiled records go along only when the including screen has no script records yet. The
  // test has to come before the append, after which script records would be found in any case.
  if (records_of(into, ED_SCRIPT).empty()) {
    std::vector<uint8_t> compiled = records_of(from, ED_COMPILED);
    add.insert(add.end(), compiled.begin(), compiled.end());
  }
  if (append_records(into, add) != 0) return RW_MERGE_NO_MEMORY;
  // The including screen is current while the module is loaded from its joined edits; the previous
  // screen is put back afterwards.
  scr_record *prev = scr_make_current(into);
  vorl_screen_module(ext_edits_of(&into->ext));
  scr_make_current(prev);
  return 0;
}

bool rename_copy(scr_record *into, fld_record *copy, const char *name) {
  // Tries name.1, name.2 and so on up to name.100 and takes the first that is free on the
  // including screen. When all are taken the copy stays unnamed and the merge ends with
  // RW_MERGE_NO_NAME.
  for (int i = 1; i <= 100; ++i) {
    char candidate[300];
    std::snprintf(candidate, sizeof candidate, "%s.%d", name, i);
    if (obj_name_exists(candidate, into)) continue;
    if (ext_edit_set_str(&copy->ext, ED_NAMED, candidate) < 0) return false;
    // The new name has to be in the index before the next field is checked, so the index is marked
    // invalid and built again.
    into->name_index_count = -1;
    edit_name_index_build(into);
    return true;
  }
  return false;
}

// A page-number field copied under recursion shows the ancestor's page.
void page_number_copy(fld_record *copy, scr_record *from, fld_record *original) {
  // Turns the copy's binding from a page number into a copy of the original field, addressed as
  // "screen!field", or as "screen!@field_num(7)" when the original is field 7 and has no name.
  // Other bindings stay as they are.
  rw_binding b = fw::report::binding_of(copy);
  if (b.value != PV_RW_PAGE_NUMBER) return;
  char source[600];
  const char *name = obj_name(original);
  const char *screen = from->name ? from->name : "";
  if (name) std::snprintf(source, sizeof source, "%s!%s", screen, name);
  else std::snprintf(source, sizeof source, "%s!@field_num(%d)", screen, original->elems[0].number);
  b.value = PV_RW_COPY;
  b.source = source;
  fw::report::binding_store(copy, b);
}

}  // namespace

extern "C" {

// Makes room first and then copies boxes, fields, texts and edits, each shifted down by O rows. A
// failure returns at once and leaves in place what was copied until then; the caller passes the
// code on.
int rw_merge_screen(scr_record *into, scr_record *from, int recursion) {
  if (!into || !from) return RW_MERGE_NO_MEMORY;
  QuietHooks quiet;
  const bool character = character_mode(into);
  const bool broken = fw::report::state().props.merge_is_broken != 0;
  int cell = character ? 1 : -1;
  if (!character && has_pi(into, PA_CELL_HEIGHT)) cell = static_cast<int>(pi_number(into, PA_CELL_HEIGHT));
  // 1. Room below the own content.
  const int R = into->rows;
  obj_box *separator = first_separator(into);
  // With 20 own rows, 5 included rows and a separator the screen grows to 26 rows. The separator's
  // copy takes row 20, O becomes 21, and the included row 0 lands on row 21.
  const int rows = R + from->rows + (separator ? 1 : 0);
  const int cols = into->cols > from->cols ? into->cols : from->cols;
  if (rows <= 255) exe_screen_resize(into, rows, cols);
  // The row count is read back after the resize, so a resize that did not happen ends the merge
  // before anything is copied.
  if (rows > 255 || into->rows < rows) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_TOO_LONG));
    return RW_MERGE_TOO_LONG;
  }
  // 2. A copy of the first separator heads the merged content.
  int O = R;
  if (separator) {
    obj_box *copy = scr_box_copy(into, separator);
    if (!copy) return RW_MERGE_NO_BOX;
    scr_box_move(copy, R, 0);
    // The copy gives up its name and layout name, which still belong to the original separator on
    // the same screen.
    ext_edit_set(&copy->ext, ED_NAMED, nullptr, 0);
    ext_edit_set(&copy->ext, ED_LAYOUT_NAME, nullptr, 0);
    if (!character) {
      pi_put(copy, PA_START_ROW, R, false);
      pi_put(copy, PA_START_COLUMN, 0, false);
      pi_put(copy, PA_END_COLUMN, 0, false);
      // With merge_is_broken set the end row and the matching pixel end lie one row lower; the
      // boxes below follow the same rule, so the two must change together.
      pi_put(copy, PA_END_ROW, broken ? R + 1 : R, false);
      pi_put(copy, PA_VPOS, R * cell, true);
      pi_put(copy, PA_VEND, cell * (broken ? R + 1 : R), true);
      pi_put(copy, PA_HPOS, 0, true);
      pi_put(copy, PA_HEND, 0, true);
    }
    O = R + 1;
  }
  // 3. Boxes.
  std::vector<obj_box *> boxes;
  // The list is gathered before the first copy is made, so the walk does not depend on how copying
  // changes the box chain. Fields and texts are handled the same way.
  for (obj_box *b = from->boxes; b; b = b->next) boxes.push_back(b);
  for (obj_box *b : boxes) {
    obj_box *copy = scr_box_copy(into, b);
    if (!copy) return RW_MERGE_NO_BOX;
    scr_box_move(copy, b->top + O, b->left);
    if (!character) {
      const int end = broken ? O + 1 : O;
      pi_add(copy, PA_START_ROW, O, false);
      pi_add(copy, PA_END_ROW, end, false);
      pi_add(copy, PA_VPOS, O * cell, true);
      pi_add(copy, PA_VEND, end * cell, true);
    }
  }
  // 4. Fields, once per field.
  std::vector<fld_record *> fields;
  for (uint32_t i = 0; i < from->n_elems; ++i) {
    fld_element *e = from->elem_table[i];
    // The elements of an array share one field; taking it only at its first element keeps it from
    // being copied once per element.
    if (e && e->field && e->field->elems == e) fields.push_back(e->field);
  }
  for (fld_record *f : fields) {
    fld_record *copy = fld_copy_into(into, f);
    if (!copy) return RW_MERGE_NO_FIELD;
    fld_move_to(copy, f->elems[0].row + O, f->elems[0].col);
    if (!character) {
      pi_add(copy, PA_START_ROW, O, false);
      pi_add(copy, PA_VPOS, O * cell, true);
    }
    const char *name = obj_name(f);
    // Reached when the copy came out without the name its original has; it then gets a numbered
    // one.
    if (name && !obj_name(copy) && !rename_copy(into, copy, name)) return RW_MERGE_NO_NAME;
    if (recursion) page_number_copy(copy, from, f);
  }
  // 5. Display texts.
  std::vector<obj_display_text *> texts;
  for (obj_display_text *t = from->texts; t; t = t->next) texts.push_back(t);
  for (obj_display_text *t : texts) {
    obj_display_text *copy = scr_display_text_copy(into, t);
    if (!copy) return RW_MERGE_NO_MEMORY;
    scr_display_text_move(copy, t->row + O, t->col);
    if (!character) {
      pi_add(copy, PA_START_ROW, O, false);
      pi_add(copy, PA_VPOS, O * cell, true);
    }
  }
  // 6. The script text, and the module reloaded from it.
  if (int rc = merge_script(into, from)) return rc;
  // 7. The component records.
  std::vector<uint8_t> stream = records_of(from, ED_RW_STREAM);
  // The "#" lines of the script serve as component records only when the included screen has no
  // such records of its own.
  if (stream.empty()) stream = records_from_script(from);
  if (append_records(into, stream) != 0) return RW_MERGE_NO_MEMORY;
  // 8. Numbering, button edits, colours, synchronised arrays, display.
  scr_rebuild(into);
  return 0;
}

// Each included screen is opened in a window, its tree is copied, its content is merged, and the
// window is closed again. A screen without a component tree ends the run with -1.
int rw_merge_includes(rw_format *f, rw_handle parent) {
  if (!f || !f->screen) return -1;
  scr_record *into = f->screen;
  rw_component *tree = rw_screen_tree(into);
  if (!tree) return -1;
  for (rw_component *item = rw_screen_includes(into); item; item = item->next) {
    const char *name = item->name;
    if (!name || !*name) continue;
    if (rw_window_open(name, RW_FMT_MUTE) != 0) return -1;
    scr_record *from = exe_current_screen();
    int rc = 0;
    rw_component *included = rw_screen_tree(from);
    // The tree is copied, not linked, because the included screen's window is closed at the end of
    // this round.
    rw_component *copy = included ? rw_tree_copy(included) : nullptr;
    if (!copy) {
      rc = -1;
    } else {
      rw_tree_set_owner(copy, into);
      rw_component *last = tree;
      while (last->next) last = last->next;
      last->next = copy;
      // Remembers the link where the first appended tree hangs. It is set once, so it marks the
      // border between the format's own components and those of all its includes.
      if (!f->appended) f->appended = &last->next;
    }
    // In design mode just the component tree is taken over; the screen's own content stays
    // unchanged.
    if (rc == 0 && !(into->sflags & SF_RW_DESIGN)) {
      // A screen one of the calling reports runs is included recursively.
      rc = rw_merge_screen(into, from, rw_report_format_in_chain(parent, name));
    }
    // The included screen has to be current when the window is closed, and the including one
    // afterwards. A failure code is returned only after this, so the window is closed on failure
    // too.
    if (exe_current_screen() != from) exe_wselect_screen(from);
    rw_window_close(RW_FMT_MUTE);
    if (exe_current_screen() != into) exe_wselect_screen(into);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // extern "C"
