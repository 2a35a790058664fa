// Field access for the presentation layer and the driver: references,
// inquiries, the structure of fields and elements, and the texts of
// occurrences as they are to be shown (masked, translated for output).
#include <cstring>

#include "display/display.h"
#include "pi/access/screens.h"
#include "display/option_menus.h"
#include "display/tab_decks.h"
#include "executive/edit_masks.h"
#include "executive/field_arrays.h"
#include "executive/field_editing.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/inquire_screen.h"
#include "executive/input_loop.h"
#include "executive/local_data_blocks.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include <cstdlib>
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_field.h"
#include "screen/texts_boxes.h"

namespace {

// Gives the presentation side read access to screens, fields, elements and occurrences, along with
// a few checked cursor moves. Field, element and occurrence numbers count from 1, and most lookups
// answer a missing object with 0 or null. Inquiries resolve a short-lived reference, ask their
// question and release it. Texts come either from the element on display or from the store through
// a temporary reference, then pass through masking and the output table. Copied texts live in
// scratch storage or in one shared buffer, so the caller does not own them.
constexpr int kMouseMoveReason = 5;  // the exit reason of a move by the pointer

// Elements of a field lie in one array, so the pointer difference is the position; 1 is added
// because 0 means no element.
int index_of(const fld_element *e) { return e && e->field ? static_cast<int>(e - e->field->elems) + 1 : 0; }

// Walks the field's extension list to the first node tagged EXT_SHIFT. The cast relies on the list
// node being the leading part of fld_shift_info.
fld_shift_info *shift_of(const fld_record *f) {
  if (!f) return nullptr;
  for (ext_node *n = f->ext; n; n = n->next)
    if (n->tag == EXT_SHIFT) return reinterpret_cast<fld_shift_info *>(n);
  return nullptr;
}

// A reference on the stack to field n (element or occurrence) of a screen.
struct StackRef {
  edit_item_ref ref;
  bool ok = false;
  StackRef(scr_record *s, int field, int element, int occurrence) {
    // Initialise before the null screen check: the destructor releases the reference on every
    // path, including the early return.
    edit_ref_init(&ref);
    if (!s) return;
    // The setting is held at 0 only while the reference is resolved, and the earlier value is put
    // back whether or not that worked.
    const int was = sm_dd_able(0);
    ok = edit_ref_resolve_on(&ref, s, nullptr, field, element, occurrence, REF_READ) != nullptr;
    sm_dd_able(was);
  }
  ~StackRef() { edit_ref_free(&ref, 0); }
};

// Same walk as shift_of, for the link to the field's group; null means the field belongs to none.
fld_group_link *group_link(fld_record *f) {
  if (!f) return nullptr;
  for (ext_node *n = f->ext; n; n = n->next)
    if (n->tag == EXT_GROUP_LINK) return reinterpret_cast<fld_group_link *>(n);
  return nullptr;
}

// May yield null, which shown() takes as "no translation".
const unsigned char *output_table() { return rt_xlate_current(0); }

// The output table's image of a byte.
char shown(const unsigned char *table, char c) { return table ? static_cast<char>(table[static_cast<unsigned char>(c)]) : c; }

}  // namespace

extern "C" {

// ---- references and inquiries ----

edit_item_ref *pi_field_ref_new(scr_record *screen, const char *name, int field, int element, int occurrence,
                                int mode) {
  // The reference lives on the heap and belongs to the caller, who hands it back through
  // pi_field_ref_free. On failure it is released here, contents first and then the structure.
  auto *ref = static_cast<edit_item_ref *>(sm_fmalloc(sizeof(edit_item_ref)));
  if (!ref) return nullptr;
  edit_ref_init(ref);
  const int was = sm_dd_able(0);
  edit_item_ref *r = edit_ref_resolve_on(ref, screen, name, field, element, occurrence, mode);
  sm_dd_able(was);
  if (!r) {
    edit_ref_free(ref, 0);
    sm_ffree(ref);
    return nullptr;
  }
  return ref;
}

void pi_field_ref_free(edit_item_ref *ref) {
  // The second argument is 1 here, unlike the 0 used where the structure is on the stack or is
  // freed separately.
  if (ref) edit_ref_free(ref, 1);
}

fld_element *pi_field_ref_element(edit_item_ref *ref) {
  // The object is treated as an element only for kinds below 3; any other kind gives null instead
  // of a wrongly typed pointer.
  if (!ref || (ref->kind & REF_KIND_MASK) >= 3) return nullptr;
  return static_cast<fld_element *>(ref->object);
}
fld_record *pi_field_ref_field(edit_item_ref *ref) {
  fld_element *e = pi_field_ref_element(ref);
  return e ? e->field : nullptr;
}
int pi_field_ref_length(edit_item_ref *ref) { return ref ? ref->length : 0; }
char *pi_field_ref_data(edit_item_ref *ref) { return ref ? ref->data : nullptr; }
uint32_t pi_field_ref_attribute(edit_item_ref *ref) { return ref ? ref->override_attr : 0; }

// Passing 0 for element and occurrence addresses the field as a whole. A result of -1 covers a
// reference that could not be resolved.
int pi_field_inquire(scr_record *screen, int field, int code) {
  StackRef r(screen, field, 0, 0);
  return r.ok ? cfg_field_inquire(&r.ref, code) : -1;
}
int pi_field_inquire_occ(scr_record *screen, int field, int occurrence, int code) {
  StackRef r(screen, field, 0, occurrence);
  return r.ok ? cfg_field_inquire(&r.ref, code) : -1;
}
int pi_element_inquire(scr_record *screen, int field, int element, int code) {
  StackRef r(screen, field, element, 0);
  return r.ok ? cfg_field_inquire(&r.ref, code) : -1;
}
int pi_field_bitop(scr_record *screen, int field, int op, int bit) {
  StackRef r(screen, field, 0, 0);
  return r.ok ? edit_ref_bitop(&r.ref, op, bit) : -1;
}
// The value is read out just to learn its length; a failed read counts as 0.
int pi_ref_value_length(edit_item_ref *ref) {
  if (!ref) return 0;
  char buffer[256];
  const int n = edit_ref_read(buffer, ref);
  return n < 0 ? 0 : n;
}

// ---- structure ----

fld_element *pi_screen_field_element(scr_record *s, int n, int m) {
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return nullptr;
  fld_element *e = s->elem_table[n - 1];
  if (!e || m <= 0) return e;
  return pi_field_element(e->field, m);
}
fld_element *pi_current_element(void) {
  scr_record *s = pi_current_screen();
  return s ? s->cur_elem : nullptr;
}
int pi_element_field_number(fld_element *e) { return e ? e->number : 0; }
int pi_element_index(fld_element *e) { return index_of(e); }
fld_record *pi_element_field(fld_element *e) { return e ? e->field : nullptr; }
fld_element *pi_field_element(fld_record *f, int n) {
  if (!f || n < 1 || n > f->n_elems) return nullptr;
  return &f->elems[n - 1];
}
int pi_element_row(fld_element *e) { return e ? e->row : 0; }
int pi_element_column(fld_element *e) { return e ? e->col : 0; }
int pi_element_length(fld_element *e) { return e && e->field ? e->field->length : 0; }
int pi_field_length(fld_record *f) { return f ? f->length : 0; }
// A shifting field answers with its full shiftable length, not the part on screen. Radio buttons
// and check boxes lose 4 positions, so length 7 gives 3 and length 3 gives 0.
int pi_field_display_length(fld_record *f) {
  if (!f) return 0;
  if (fld_shift_info *sh = shift_of(f)) return sh->max_length;
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) return f->length > 4 ? f->length - 4 : 0;
  return f->length;
}
int pi_element_display_length(fld_element *e) { return e ? pi_field_display_length(e->field) : 0; }
int pi_field_onscreen_count(fld_record *f) { return f ? f->n_elems : 0; }
int pi_field_max_occurrences(fld_record *f) {
  if (!f) return 0;
  return f->scroll ? f->scroll->max_occurs : f->n_elems;
}
// For a scrolling field this is the number of occurrences from edit_fld_num_occurrences, not the
// number of elements on the screen.
int pi_element_onscreen_count(fld_element *e) {
  if (!e || !e->field) return 0;
  return e->field->scroll ? edit_fld_num_occurrences(e->field) : e->field->n_elems;
}
int pi_field_widget_type(fld_record *f) { return f ? f->widget_type : 0; }
// The stored name is counted, not terminated, so it is copied to scratch storage, cut at 255 bytes
// and closed with a null byte.
const char *pi_field_name(fld_record *f) {
  if (!f) return nullptr;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_NAMED, &len);
  if (!d || len <= 0) return nullptr;
  char *out = rt_scratch_buffer();
  if (len > 255) len = 255;
  std::memcpy(out, d, static_cast<size_t>(len));
  out[len] = 0;
  return out;
}
int pi_element_occurrence(fld_element *e) { return e ? edit_elem_occurrence(e) : 0; }
int pi_field_occurrences_in_use(fld_element *e) { return e && e->field ? edit_fld_num_occurrences(e->field) : 0; }
// Compares only the first two elements: different columns mean the field runs across. A single
// element counts as not horizontal.
int pi_field_horizontal(fld_record *f) {
  return f && f->n_elems >= 2 && f->elems[0].col != f->elems[1].col ? 1 : 0;
}
int pi_field_shiftable(fld_element *e) { return e && shift_of(e->field) ? 1 : 0; }
int pi_field_shift_offset(fld_element *e) {
  fld_shift_info *sh = e ? shift_of(e->field) : nullptr;
  return sh ? sh->offset : 0;
}
int pi_element_right_justified(fld_element *e) { return e && (e->eflags[2] & EF2_RIGHT) ? 1 : 0; }
int pi_element_word_wrapped(fld_element *e) { return e && (e->eflags[1] & EF1_WORD_WRAP) ? 1 : 0; }
int pi_field_occurrence_field_number(scr_record *s, int field_index, int occurrence) {
  fld_element *e = pi_screen_field_element(s, field_index, 0);
  if (!e) return 0;
  // An occurrence scrolled out of view has no element, so the range check turns it into 0.
  const int i = edit_occ_to_elem(occurrence, &e->field->elems[0]);
  return i > 0 && i <= e->field->n_elems ? e->field->elems[i - 1].number : 0;
}
int pi_field_hidden_state(fld_record *f) {
  if (!f) return 0;
  // States 0 to 2 pass through; everything else, including a negative answer, becomes 3.
  const int r = edit_fld_hidden(f, -1);
  return r >= 0 && r <= 2 ? r : 3;
}
// A field can be hidden by its own bits or through the tab deck; the bits are tested first.
int pi_field_hidden(fld_record *f) {
  if (!f) return 0;
  if (f->tag_bits & FLD_HIDDEN_MASK) return 1;
  return tab_widget_hidden(f) ? 1 : 0;
}

// Not the opposite of pi_field_single_selection: a field without a group gets 0 from both.
int pi_field_multiple_selection(fld_record *f) {
  fld_group_link *l = group_link(f);
  return l && l->group && !(l->group->gflags & GF_SINGLE) ? 1 : 0;
}
int pi_field_single_selection(fld_record *f) {
  fld_group_link *l = group_link(f);
  return l && l->group && (l->group->gflags & GF_SINGLE) ? 1 : 0;
}
int pi_field_size_to_contents(fld_record *f) {
  return f && edit_is_size_to_contents(obj_ref{OBJ_FIELD, f}) ? 1 : 0;
}
int pi_field_customer_drawn(fld_record *f) {
  enum { kCustomerDrawn = 152 };  // presentation flag PR_CUSTOMER_DRAWN
  return f ? obj_pi_flag(f, kCustomerDrawn) : 0;
}
uint32_t pi_field_default_attribute(fld_element *e) { return e ? fld_elem_attr(e) : 0; }
const char *pi_field_help_text(fld_element *e) {
  enum { kHelpTag = 71 };  // a word-wrapped field keeps its tabs there
  // Word-wrapped fields are turned away because the same tag holds their tabs, which would
  // otherwise come back as help text.
  if (!e || !e->field || pi_element_word_wrapped(e)) return nullptr;
  int len = 0;
  const uint8_t *d = ext_edit_data(&e->field->ext, kHelpTag, &len);
  return pi_edit_text(d, len);
}
const char *pi_field_wwtab_text(fld_element *e) {
  enum { kWwtab = 71 };
  int len = 0;
  const uint8_t *d = e ? ext_edit_data(&e->field->ext, kWwtab, &len) : nullptr;
  if (!d) return nullptr;
  char *out = rt_scratch_buffer();
  if (len > 255) len = 255;
  std::memcpy(out, d, static_cast<size_t>(len));
  out[len] = 0;
  return out;
}
void pi_field_set_last_selected(fld_element *e, int value) {
  // A value of 0 is ignored, so the last real selection stays recorded.
  if (e && e->field && value) e->field->editor_word = value;
}

// ---- buttons and scales ----

int pi_field_is_default_button(fld_element *e) {
  if (!e || !e->field) return 0;
  scr_record *s = e->field->screen;
  if (!s || s->default_button_no == 0) return 0;
  // While the cursor is on a push button, that button is the default and the screen's own default
  // gives way. A screen with no default button number never gets this far.
  if (s->cur_elem && s->cur_elem->field && s->cur_elem->field->widget_type == WT_PUSH) return s->cur_elem == e ? 1 : 0;
  return scr_is_default_button(s, e) ? 1 : 0;
}
// In help mode the listed widget types are active whatever their protection; other types still go
// through the normal test.
int pi_field_widget_active(fld_element *e) {
  if (!e || !e->field) return 0;
  fld_record *f = e->field;
  scr_record *s = f->screen;
  if (inp_help_mode()) {
    const int t = f->widget_type;
    if ((t >= 4 && t <= 8) || t == 12) return 1;
  }
  // 1 and 0 are final answers. Any other result leaves the widget active, except an option menu or
  // combo box whose first occurrence is protected from tabbing.
  const int r = edit_is_inactive(s, e->number, 0);
  if (r == 1) return 0;
  if (r == 0) return 1;
  if ((f->widget_type == WT_OPTION || f->widget_type == WT_COMBO) && edit_occ_protection(s, e->number, 1, PROT_TAB))
    return 0;
  return 1;
}
// The stored number is counted text, so it is copied and terminated for strtod. A missing edit
// gives 0.0, the same as a stored zero.
double pi_scale_range_value(fld_record *f, int edit_type) {
  int len = 0;
  const uint8_t *d = f ? ext_edit_data(&f->ext, edit_type, &len) : nullptr;
  if (!d || len <= 0) return 0.0;
  char text[64];
  if (len > 63) len = 63;
  std::memcpy(text, d, static_cast<size_t>(len));
  text[len] = 0;
  return std::strtod(text, nullptr);
}
int pi_scale_extent(fld_record *f, int *horizontal, int *rows, int *columns) {
  if (!f || (f->widget_type != WT_HSCALE && f->widget_type != WT_VSCALE)) return 0;
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  disp_widget_extent(f, &r0, &r1, &c0, &c1);
  if (horizontal) *horizontal = f->widget_type == WT_HSCALE ? 1 : 0;
  // Both ends are inclusive: rows 3 to 5 make 3. The outputs are optional and stay unwritten when
  // the field is not a scale.
  if (rows) *rows = r1 - r0 + 1;
  if (columns) *columns = c1 - c0 + 1;
  return 1;
}
int pi_field_vscroll_bar(fld_record *f) { return f && f->scroll && (f->scroll->scflags & SC_SCALE) ? 1 : 0; }
int pi_field_hscroll_bar(fld_record *f) {
  fld_shift_info *sh = shift_of(f);
  return sh && (sh->flags & 0x01) ? 1 : 0;
}

// ---- texts ----

int pi_mask_text(int substitute, int right_justified, const char *data, int length, char *out) {
  const unsigned char *table = output_table();
  const char c = static_cast<char>(substitute ? substitute : ' ');
  const char mask = shown(table, c);
  const char blank = c != ' ' && table ? shown(table, ' ') : ' ';
  // Only padding on the open side stays blank. With '*', "AB  " becomes "**  ", and " AB" becomes
  // "***", or " **" when right justified, so inner blanks do not reveal word breaks.
  int first = 0, last = length - 1;
  if (right_justified) {
    while (first < length && data[first] == ' ') ++first;
  } else {
    while (last >= 0 && (data[last] == ' ' || data[last] == 0)) --last;
  }
  for (int i = 0; i < length; ++i) out[i] = i >= first && i <= last ? mask : blank;
  out[length] = 0;
  return c != ' ' ? 1 : 0;
}

// Picks the source of the text first, then settles the attribute, then masks or translates.
// Occurrence 0 means the element's own text. The result may be the field's own storage, so it must
// not be written to or freed.
const char *pi_occurrence_data(uint32_t *attribute, int mode, void *object, int occurrence) {
  fld_element *e = nullptr;
  edit_item_ref *given = nullptr;
  int occ = 0;
  switch (mode) {
    case PI_OD_ELEMENT: e = static_cast<fld_element *>(object); break;
    case PI_OD_ELEMENT_OCC: e = static_cast<fld_element *>(object); occ = occurrence; break;
    case PI_OD_REF: given = static_cast<edit_item_ref *>(object); break;
    case PI_OD_REF_OCC: given = static_cast<edit_item_ref *>(object); occ = occurrence; break;
    default: return nullptr;
  }
  if (given) {
    e = pi_field_ref_element(given);
    // An explicit occurrence wins; without one the occurrence held in the reference is used.
    if (occ == 0) occ = given->occurrence;
  }
  if (attribute) *attribute = 0;
  if (!e || !e->field) return nullptr;
  fld_record *f = e->field;
  const char *data = nullptr;
  int length = 0;
  uint32_t attr = 0;
  // Marks text that must be copied even without an output table, because the reference behind it
  // is released before the return.
  bool temporary = false;
  edit_item_ref temp;
  edit_ref_init(&temp);
  bool temp_used = false;
  if (occ == 0) {
    data = e->text;
    length = pi_element_display_length(e);
    attr = e->attr;
  } else if (pi_element_word_wrapped(e)) {
    const int dl = pi_element_display_length(e);
    char *buffer = rt_scratch_buffer();
    std::memset(buffer, ' ', static_cast<size_t>(dl));
    buffer[dl] = 0;
    // Line o as the store lays the text out (lines differ in length).
    wrap_context *ctx = wrap_context_of(f);
    const int start = ctx ? wrap_line_offset(ctx, occ) : dl * (occ - 1);
    int count = ctx ? wrap_line_offset(ctx, occ + 1) - start : dl;
    if (count > dl) count = dl;
    if (count > 0 && edit_ref_of_element(&temp, e, occ, REF_READ)) {
      temp_used = true;
      edit_ww_ref_read(&temp, buffer, count + 1, start);  // the size counts the terminator
    }
    // Blanks out control characters such as line ends, and also the terminator the read leaves
    // inside the buffer when the line is short.
    for (int i = 0; i < dl; ++i)
      if (static_cast<unsigned char>(buffer[i]) < ' ') buffer[i] = ' ';
    buffer[dl] = 0;
    data = buffer;
    length = dl;
    temporary = true;
  } else {
    // An occurrence on display is taken from its element, with that element's attribute. One out
    // of view is read from the store and needs the edit mask applied here.
    const int shown_by = edit_occ_to_elem(occ, &f->elems[0]);
    if (shown_by > 0 && shown_by <= f->n_elems) {
      fld_element *s = &f->elems[shown_by - 1];
      data = s->text;
      length = pi_element_display_length(s);
      attr = s->attr;
    } else if (edit_ref_of_element(&temp, e, occ, REF_READ)) {
      temp_used = true;
      edit_mask_apply(&temp);
      data = temp.data;
      length = temp.length;
      attr = temp.override_attr;
      temporary = true;
    }
  }
  // 0 means no attribute of its own. Word-wrapped lines get here with 0 as well, so they take the
  // field's default.
  if (attr == 0) attr = pi_field_default_attribute(e);
  const unsigned char *table = output_table();
  const char *result = data;
  if (data && (attr & DA_BLANK)) {
    char *out = rt_scratch_buffer();
    if (length > 255) length = 255;
    // With a visible substitute the blank bit is dropped, or the display would hide the
    // substitutes too. When the mask is a space the bit stays set.
    if (pi_mask_text(fld_mask_char(e), pi_element_right_justified(e), data, length, out)) attr &= ~static_cast<uint32_t>(DA_BLANK);
    // The copy replaces null bytes with blanks before translation, so the text keeps its full
    // length.
    result = out;
  } else if (data && (table || temporary)) {
    char *out = rt_scratch_buffer();
    if (length > 255) length = 255;
    for (int i = 0; i < length; ++i) out[i] = shown(table, data[i] ? data[i] : ' ');
    out[length] = 0;
    result = out;
  }
  if (temp_used) edit_ref_free(&temp, 0);
  if (attribute) *attribute = attr;
  return result;
}

namespace {

// Shared by every call of pi_field_read_text: a returned text is good only until the next call,
// which may overwrite or free it.
char *g_wrap_buffer = nullptr;
int g_wrap_size = 0;
}  // namespace

// *length carries the wanted byte count in and the count read out; it is 0 after a failure.
char *pi_field_read_text(fld_element *e, int offset, int *length) {
  const int want = length ? *length : 0;
  if (length) *length = 0;
  if (!e || want < 0) return nullptr;
  if (g_wrap_size < want + 1) {
    char *grown = static_cast<char *>(sm_fmalloc(static_cast<size_t>(want) + 1));
    sm_ffree(g_wrap_buffer);
    g_wrap_buffer = grown;
    // The old contents are not carried over, since each call reads afresh. After a failed
    // allocation the size is 0, so the next call tries again.
    g_wrap_size = grown ? want + 1 : 0;
    if (!grown) return nullptr;
  }
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_element(&ref, e, 0, REF_READ)) return nullptr;
  const int n = edit_ww_ref_read(&ref, g_wrap_buffer, want + 1, offset);  // the size counts the terminator
  edit_ref_free(&ref, 0);
  const int got = n < 0 ? 0 : n;
  g_wrap_buffer[got] = 0;
  // A hidden text leaves the store masked, like every occurrence text.
  uint32_t attr = e->attr ? e->attr : pi_field_default_attribute(e);
  if (attr & DA_BLANK) pi_mask_text(fld_mask_char(e), pi_element_right_justified(e), g_wrap_buffer, got, g_wrap_buffer);
  if (length) *length = got;
  return g_wrap_buffer;
}
// -1 stands for a field that is not word wrapped or cannot be read, which keeps it apart from an
// empty text of length 0.
int pi_field_value_length(fld_element *e) {
  if (!pi_element_word_wrapped(e)) return -1;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_element(&ref, e, 0, REF_READ)) return -1;
  const int n = edit_ww_ref_length(&ref);
  edit_ref_free(&ref, 0);
  return n;
}
int pi_occurrence_length(fld_element *e, int occurrence) {
  return e ? sm_o_dlength(e->number, occurrence) : 0;
}
int pi_element_fixed_chars(fld_element *e, int start, int count) {
  if (!e || count <= 0) return 0;
  int mlen = 0;
  // With an edit mask both ways lead to the same sum: the literals before the end of the range
  // minus those before its start, for example 5 - 2 = 3. Without one, punctuation counts only
  // under the PV_EDIT_MASK filter.
  if ((e->eflags[0] & EF0_FILTER) == PV_EDIT_MASK || !edit_mask_of(e->field, &mlen)) {
    int n = 0;
    const int len = pi_element_length(e);
    if (edit_mask_of(e->field, &mlen)) {
      return edit_mask_literal_count(e, start + count) - edit_mask_literal_count(e, start);
    }
    for (int i = start; i < start + count && i < len; ++i)
      if (e->text && txt_is_punct(static_cast<unsigned char>(e->text[i]))) ++n;
    return (e->eflags[0] & EF0_FILTER) == PV_EDIT_MASK ? n : 0;
  }
  return edit_mask_literal_count(e, start + count) - edit_mask_literal_count(e, start);
}

// Gives the column just past the text, or for right-justified text the column where it begins. For
// L 10 and two characters that is 2 or 8; an empty text gives 0 or L.
int pi_field_text_end(fld_element *e, int L) {
  if (!e || !e->field) return 0;
  const bool right = pi_element_right_justified(e) != 0;
  char text[256];
  const int raw_len = e->field->length;
  // The element's text with its blanks trimmed.
  int b = 0, t_end = raw_len;
  const char *raw = e->text ? e->text : "";
  const int have = static_cast<int>(std::strlen(raw));
  t_end = have < raw_len ? have : raw_len;
  while (t_end > 0 && raw[t_end - 1] == ' ') --t_end;
  if (right)
    while (b < t_end && raw[b] == ' ') ++b;
  const int t = t_end - b;
  std::memcpy(text, raw + b, static_cast<size_t>(t > 0 ? t : 0));
  if (t <= 0) return right ? L : 0;
  int mlen = 0;
  if (!ext_edit_data(&e->field->ext, ED_EDITMASK, &mlen)) return right ? L - t : t;
  // With an edit mask the column is looked up in the raw text, by its first visible character or,
  // from the right, by its last.
  if (right) {
    const char first = text[0];
    for (int c = 0; c < L && c < have; ++c)
      if (raw[c] == first) return c;
    return 0;
  }
  const char last = text[t - 1];
  for (int c = (L < have ? L : have) - 1, steps = 0; c >= 0 && steps < L; --c, ++steps)
    if (raw[c] == last) return c + 1;
  return t;
}

// *occurrence_index counts from 0, while lines and occurrences count from 1, hence the shifts by
// one. A negative index means the element passed in. Only a null argument gives -1.
int pi_adjust_caret_position(fld_element *e, int *occurrence_index, int *column) {
  if (!e || !occurrence_index || !column) return -1;
  int &i = *occurrence_index, &c = *column;
  if (pi_element_word_wrapped(e)) {
    int line = i + 1;
    while (line > 1 && wrap_line_exists(e, line, 0) <= 0) --line;
    i = line - 1;
    const int fitted = wrap_fit_column(e, c);
    if (fitted >= 0) c = fitted;
    return 0;
  }
  fld_element *target = e;
  if (i >= 0) {
    const int shown_by = edit_occ_to_elem(i + 1, &e->field->elems[0]);
    if (shown_by <= 0 || shown_by > e->field->n_elems) return 0;  // not on screen: left as it is
    target = &e->field->elems[shown_by - 1];
  }
  const int dl = pi_element_display_length(target);
  // In insert mode the caret in right-justified text skips leading blanks: in "  AB", column 0
  // becomes 2. If a character already stands before the caret, it stays put.
  if (pi_element_right_justified(target) && sm_inquire(I_INSMODE)) {
    const char *t = target->text ? target->text : "";
    for (int k = 0; k < c && t[k]; ++k)
      if (t[k] != ' ') return 0;
    while (c < dl && t[c] == ' ') ++c;
    return 0;
  }
  // The column right after the last position is allowed, so dl itself is kept.
  if (c > dl) c = dl;
  if (c < 0) c = 0;
  return 0;
}

int pi_wrap_position_to_line(fld_element *e, int position, int *line, int *column) {
  if (!pi_element_word_wrapped(e)) return -2;
  wrap_context *ctx = wrap_context_of(e->field);
  if (!ctx || position < 0) return -2;
  int l = 0;
  const int c = wrap_offset_to_line(ctx, position, &l);
  if (c < 0) return -2;
  // The line goes out counted from 0, to match the index used by pi_adjust_caret_position.
  if (line) *line = l - 1;
  if (column) *column = c;
  return 0;
}
int pi_wrap_cursor_offset(fld_element *e) { return e ? wrap_cursor_offset(e) : 0; }
int pi_cursor_column(fld_element *e) {
  if (!e || !e->field) return 0;
  // The column is counted in the whole contents: shifted by 10 with the cursor at 3 gives 13.
  return pi_field_shift_offset(e) + e->field->cursor_offset;
}
// Finds the first position that takes input. The test holds only while every position so far is a
// literal, so a mask opening with one bracket gives 1.
int pi_field_text_begin(fld_element *e) {
  if (!e) return 0;
  int mlen = 0;
  if (!edit_mask_of(e->field, &mlen)) return 0;
  int c = 0;
  const int len = pi_element_length(e);
  while (c < len && edit_mask_literal_count(e, c + 1) > c) ++c;
  return c;
}
// Steps back over trailing literals: the count rises across a position exactly when that position
// is a literal. It stops at 0 even if all are literals.
int pi_field_text_last(fld_element *e) {
  if (!e) return 0;
  const int len = pi_element_length(e);
  int c = len > 0 ? len - 1 : 0;
  int mlen = 0;
  if (edit_mask_of(e->field, &mlen))
    while (c > 0 && edit_mask_literal_count(e, c + 1) > edit_mask_literal_count(e, c)) --c;
  return pi_field_shift_offset(e) + c;
}

// ---- navigation ----

int pi_field_can_enter(scr_record *s, int field, int menu) {
  if (!s || field < 1) return 0;
  const bool other = s != pi_current_screen();
  // The entry test runs with the field's screen selected, so another screen is selected for the
  // moment and must be deselected again before returning.
  if (other && pi_fake_wselect(0, s) < 0) return 0;
  const int flags = (s->sflags2 & VF_ROUTE) | (menu ? NAV_MENU : 0);
  const int r = nav_can_enter(field - 1, 0, flags);
  if (other) pi_fake_wselect(0, nullptr);
  return r == 1 ? 1 : 0;
}

int pi_goto_field(int window_id, int n, int o, int f) {
  scr_record *s = pi_current_screen();
  // A request for a window that is no longer the current one is dropped without side effects.
  if (!s || s->serial != window_id) return 0;
  fld_element *target = pi_screen_field_element(s, n, 0);
  if (!target) return 0;
  bool current = false;
  if (o == 0) {
    // Without an occurrence the field number decides; with one, the cursor must be on the very
    // element showing it. An occurrence out of view is never current.
    current = s->cur_elem && s->cur_elem->number == n;
  } else {
    const int shown_by = edit_occ_to_elem(o, &target->field->elems[0]);
    current = shown_by > 0 && shown_by <= target->field->n_elems &&
              &target->field->elems[shown_by - 1] == s->cur_elem;
  }
  // The field being left must pass its exit check first, and a refusal keeps the cursor there.
  // Moving within the current element skips the check.
  if (!current && s->cur_elem && val_field_exit(kMouseMoveReason, 1) != 0) return 0;
  const bool menu = sm_mnutogl(0) == 1;
  const int base = menu ? NAV_MENU : 0;
  bool ok = nav_can_enter(n - 1, o, base | 16) == 1;
  // If the field refuses entry in the present menu mode, the opposite mode is tried, and the mode
  // is switched only once that test succeeds.
  if (!ok && nav_can_enter(n - 1, o, (menu ? 0 : NAV_MENU) | 16) == 1) {
    ok = true;
    sm_mnutogl(IN_TOGL);
  }
  if (!ok) return 0;
  sm_o_off_gofield(n, o, f);
  return 1;
}
}
