// Field value API: the get and put families and the one store path.
#include "executive/field_values.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <cstring>

#include "display/display.h"
#include "executive/edit_masks.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/datetime.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/property_registry.h"
#include "screen/xml_utf8_data.h"

edit_change_fn edit_change_hook = nullptr;

namespace {

// Both marks are in the first flag byte of a reference. commit_value changes them in the
// reference's copy, and write_shown carries that copy to the element.
constexpr uint8_t kMdt = 0x40, kValided = 0x20;
// With this screen flag set, commit_value leaves both the modified and the validated mark as they
// were, even when the value changes.
constexpr uint32_t kNoMdt = 0x2000000;

bool right_justified(const edit_item_ref *ref) { return ref->elem_flags[2] & 0x40; }

fld_record *field_of(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  return kind <= REF_STORED_OCC && ref->object ? static_cast<fld_element *>(ref->object)->field : nullptr;
}

bool ldb_read_only(const edit_item_ref *ref) {
  // A block screen carries its read-only mark in its screen flags.
  return (ref->kind & REF_ON_LDB) && ref->screen && (ref->screen->sflags & SF_LDB_READ_ONLY);
}

void tell_field_data(const edit_item_ref *ref) {
  if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_DATA, ref->occurrence, ref->object);
}

// The block field a linked reference reads from and writes to, or null.
fld_record *linked_block_field(const edit_item_ref *ref) {
  // Only a link to a field counts. A link to another kind of object gives null, and write_back
  // then writes to the screen's own element.
  fld_record *f = (ref->flags & REF_LINKED) ? field_of(ref) : nullptr;
  auto *namesake = f ? static_cast<obj_header *>(ldb_link_of(f)) : nullptr;
  return namesake && namesake->kind == OBJ_FIELD ? reinterpret_cast<fld_record *>(namesake) : nullptr;
}

// A linked reference writes its value into the block's field at the same
// occurrence; false when that field does not resolve. `stored` turns false
// when the block's field refused the value.
bool write_to_block(edit_item_ref *ref, bool notify, bool &stored) {
  fld_record *target = linked_block_field(ref);
  if (!target) return false;
  edit_item_ref block;
  edit_ref_init(&block);
  bool done = edit_ref_of_field_occ(&block, target, ref->occurrence, REF_WRITE) != nullptr;
  // The block's reference may come without a data buffer. One is allocated with room for a
  // terminator and marked REF_OWNS_DATA, so that the edit_ref_free below deals with it.
  if (done && !block.data) {
    block.data = static_cast<char *>(sm_fmalloc(size_t(block.length) + 1));
    if (block.data) block.flags |= REF_OWNS_DATA;
    done = block.data != nullptr;
  }
  if (done) {
    ldb_transfer_to_block_ref(ref, &block);
    // This goes back into write_back with the block's reference, so the block's field gets its own
    // mask handling and its own store write.
    stored = edit_ref_commit(&block, notify ? 1 : 0) == 0;
  }
  edit_ref_free(&block, 0);
  return done;
}

// Writes the value and flag bytes back into the element, and an occurrence
// of a scrolling array into its scroll store; a linked reference writes to
// its block instead. False when the store refused the occurrence (one beyond
// what the array's ring can hold), so the value went nowhere.
bool write_shown(edit_item_ref *ref, bool notify) {
  // A shown element gets flags and text, and a shown or stored occurrence also goes to the scroll
  // store. A stored occurrence has no element of its own on screen, so its text is not copied into
  // one.
  int kind = ref->kind & REF_KIND_MASK;
  auto *elem = static_cast<fld_element *>(ref->object);
  if (elem && kind <= REF_STORED_OCC && (elem->field->elems[0].eflags[1] & 0x40))
    // The lines of a word-wrapped text keep their flags in the first element.
    std::memcpy(elem->field->elems[0].eflags, ref->elem_flags, 4);
  else if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC)
    std::memcpy(elem->eflags, ref->elem_flags, 4);
  // The reference may point straight at the element's text; copying is needed only when it has a
  // buffer of its own.
  if ((kind == REF_ELEMENT || kind == REF_SHOWN_OCC) && ref->data != elem->text)
    std::memcpy(elem->text, ref->data, ref->length);
  if (kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) {
    auto *e = static_cast<fld_element *>(ref->object);
    const bool wrapped = e->field->elems[0].eflags[1] & 0x40;
    // For word-wrapped text a write without notice ends here, after the flags and any shown text
    // are written; neither the change hook nor the store is called.
    if (wrapped && !notify) return true;
    if (notify && edit_change_hook)
      edit_change_hook(EDIT_CHANGE_VALUE, ref->length, e->field->elems[0].number, ref->occurrence, e);
    if (edit_scroll_write_back(ref) < 0) {
      // The lines of a word-wrapped text live in its text, not in a store;
      // a shown occurrence of an array without a store keeps its element.
      if (wrapped) return true;
      return kind == REF_SHOWN_OCC && !edit_scroll_method_of(e->field->scroll);
    }
  }
  return true;
}

// A masked field shows (and stores) its display form; the reference goes on
// holding the data form. False when the value could not be written.
bool write_back(edit_item_ref *ref, bool notify = true) {
  bool stored = true;
  // `stored` says something only when write_to_block returns true. When it returns false the value
  // has not reached a block, and the screen path below takes over.
  if ((ref->flags & REF_LINKED) && write_to_block(ref, notify, stored)) return stored;
  // The mask goes on before the write and comes off after it whatever the outcome, so later
  // comparisons against ref->data still see the data form.
  edit_mask_apply(ref);
  stored = write_shown(ref, notify);
  edit_mask_strip(ref);
  return stored;
}

// `value` must hold ref->length characters, padded with blanks; no terminator is looked for. Apart
// from groups, which return the result of edit_group_store, it gives 1 when the value was written
// as new, 0 when there was nothing to change or the reference is detached, and -1 when the write
// was refused.
int commit_value(edit_item_ref *ref, const char *value, bool validated) {
  // A detached reference is only memory: no marks, hook, store or display are involved.
  if (ref->kind & REF_DETACHED) {
    std::memcpy(ref->data, value, ref->length);
    return 0;
  }
  if (ref->flags & REF_LINKED) {
    // A block that is read-only leaves the screen to keep the value itself.
    fld_record *target = linked_block_field(ref);
    // Dropping the flag from the reference makes every later write_back on it take the screen
    // path.
    if (target && target->screen && (target->screen->sflags & SF_LDB_READ_ONLY)) ref->flags &= ~REF_LINKED;
  }
  int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) return edit_group_store(ref, value);
  // The whole length is compared, blanks included, and this must come before the copy below, since
  // the marks and the hook depend on the difference.
  const bool changed = std::memcmp(ref->data, value, ref->length) != 0;
  auto *e = static_cast<fld_element *>(ref->object);
  if (changed) {
    // The hook runs while ref->data still holds the old value.
    if (edit_change_hook) edit_change_hook(EDIT_CHANGE_VALUE, ref->length, e ? e->number : 0, ref->occurrence, e);
    if (!ref->screen || !(ref->screen->sflags & kNoMdt)) {
      ref->elem_flags[0] |= kMdt;
      // A value set by a program or by clearing loses the validated mark; only a value passed in
      // as validated, such as the current date from edit_ref_clear_from, sets it.
      if (validated) ref->elem_flags[0] |= kValided;
      else ref->elem_flags[0] &= static_cast<uint8_t>(~kValided);
    }
  } else if (ref->kind & REF_ON_LDB) {
    write_back(ref, false);
    return 0;
  }
  // An unchanged value is written and shown again only where the element's
  // display attribute asks for it.
  const bool onscreen = kind == REF_ELEMENT || kind == REF_SHOWN_OCC;
  if (!changed && !(onscreen && e && (disp_element_attribute(e) & DA_BLANK))) {
    // The value is the same, but the write still carries the reference's flag bytes back to the
    // element, without notice to the hook.
    write_back(ref, false);
    return 0;
  }
  if (!(ref->kind & REF_ON_LDB) && (kind == REF_ELEMENT || kind == REF_SHOWN_OCC)) tell_field_data(ref);
  // write_back takes its text from the reference, so the new value has to be in ref->data first.
  std::memcpy(ref->data, value, ref->length);
  if (!write_back(ref)) return -1;
  // Only elements on screen are marked for drawing; a stored occurrence or a block's field has
  // nothing to draw here.
  if (onscreen && !(ref->kind & REF_ON_LDB)) {
    disp_mark_element(e);
    e->field->state_flags |= 0x0100;
    if (ref->screen) ref->screen->sflags |= SF_REDISPLAY;
  }
  return 1;
}

// Builds the `length`-character value of a text and commits it.
int format_and_commit(edit_item_ref *ref, const char *text, bool validated) {
  int kind = ref->kind & REF_KIND_MASK;
  if (kind == REF_CONSTANT) return -1;
  if (kind == REF_PROPERTY) {
    const int space = 1 | ((ref->flags & REF_ELEMENT_SUB) ? 0x40 : 0);
    const int index = (ref->flags & REF_PROP_INDEX) ? ref->occurrence : 0;
    // For a property reference the object pointer is not an address but the property number
    // itself, so it must not be followed.
    const int prop = static_cast<int>(reinterpret_cast<intptr_t>(ref->object));
    return prop_store_str(space, ref->obj_id, ref->obj_sub, prop, index, text) < 0 ? -1 : 0;
  }
  const int len = ref->length;
  // n stops at the item's length, so a longer text is cut off at the right.
  int n = 0;
  while (n < len && text[n]) ++n;
  // Variables are not padded. "AB" in a variable of length 5 is stored with a terminator after it,
  // while a text of exactly 5 characters gets none, so readers must stop at the length too.
  if (kind == REF_VARIABLE) {
    std::memcpy(ref->data, text, size_t(n));
    if (n < len) ref->data[n] = '\0';
    return 1;
  }
  char value[256];
  std::memset(value, ' ', sizeof value);
  fld_record *f = field_of(ref);
  // Button labels are trimmed and centred: " OK " in a length of 10 has m = 2 and left = 4. With
  // an odd remainder the extra blank falls on the right, as with length 9, where left = 3.
  if (f && (f->widget_type == WT_PUSH || f->widget_type == WT_TOGGLE)) {
    const char *b = text;
    const char *end = text + std::strlen(text);
    while (*b == ' ') ++b;
    while (end > b && end[-1] == ' ') --end;
    int m = static_cast<int>(end - b);
    if (m > len) m = len;
    int left = (len - m) / 2;
    std::memcpy(value + left, b, size_t(m));
  } else if (right_justified(ref) && n < len) {
    std::memcpy(value + (len - n), text, size_t(n));
  } else {
    std::memcpy(value, text, size_t(n));
  }
  // commit_value's 1 for a changed value is folded into 0, so callers see only success or failure.
  return commit_value(ref, value, validated) < 0 ? -1 : 0;
}

// The cast matters because std::ispunct is undefined for negative values, which a plain char above
// 127 can have.
bool is_punct(char c) { return c != ' ' && std::ispunct(static_cast<unsigned char>(c)); }

// The null-field text of edit 52 laid over the field's length.
bool null_value(const fld_record *f, int len, char *out) {
  int data_len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node *const *>(&f->ext), ED_NULLFLD, &data_len);
  if (!d || data_len < 1) return false;
  // The edit's first byte is the repeat flag and the text follows it; zero bytes at the end are
  // not part of the text. Over a length of 5, "*-" gives "*-*-*" when repeated and "*-" with three
  // blanks when not.
  const bool repeat = d[0] == 'y';
  const char *t = reinterpret_cast<const char *>(d + 1);
  int tl = data_len - 1;
  while (tl > 0 && t[tl - 1] == '\0') --tl;
  std::memset(out, ' ', size_t(len));
  // An empty null text means all blanks. Returning here also keeps the modulo below from dividing
  // by zero.
  if (tl <= 0) return true;
  for (int i = 0; i < len; ++i) {
    if (!repeat && i >= tl) break;
    out[i] = t[i % tl];
  }
  return true;
}

// After a whole field was cleared, the cursor standing in it at the cleared
// occurrence goes back to its start (the end for right-justified data).
void home_cursor(const edit_item_ref *ref, int position) {
  const int kind = ref->kind & REF_KIND_MASK;
  if (position != 0 || (kind != REF_ELEMENT && kind != REF_SHOWN_OCC) || !ref->screen) return;
  auto *e = static_cast<fld_element *>(ref->object);
  scr_record *s = ref->screen;
  // The cursor is moved only when it stands in this very element on the current screen; clearing
  // any other field must not disturb it.
  if (s != exe_current_screen() || s->cur_elem != e) return;
  // In a right-justified field of length 8 the offset is 7, the last position. The screen column
  // and the field's own cursor offset are both set from it and have to agree.
  const int offset = right_justified(ref) ? e->field->length - 1 : 0;
  // A shifting field shows its start again (its end when right-justified).
  sm_oshift(e->number, right_justified(ref) ? 255 : -255);
  s->cursor_row = e->row;
  s->cursor_col = static_cast<uint8_t>(e->col + (offset > 0 ? offset : 0));
  e->field->cursor_offset = static_cast<int16_t>(offset > 0 ? offset : 0);
}

int store_once(edit_item_ref *ref, const char *text) {
  // The read-only test comes first, so a refused store leaves the kept texts, the flags and the
  // data untouched.
  if (ldb_read_only(ref)) return -1;
  int kind = ref->kind & REF_KIND_MASK;
  // The UTF-8 texts an XML import kept no longer match the new value.
  if (kind <= REF_STORED_OCC) xml_drop_utf8_data(field_of(ref));
  // Storing an empty text is a clear with defaults: mode 0 can put in the current date or the null
  // text instead of blanks. A reference marked REF_NO_DATA has nothing to clear and counts as
  // done.
  if (kind <= REF_STORED_OCC && (!text || !*text)) {
    if (ref->flags & REF_NO_DATA) return 0;
    return edit_ref_clear_from(ref, 0, nullptr, 0) < 0 ? -1 : 0;
  }
  // A reference without data gets a blank buffer of its own, so that commit_value has an old value
  // to compare with and a place for the new one.
  if (!ref->data) {
    ref->data = static_cast<char *>(sm_fmalloc(size_t(ref->length) + 1));
    if (!ref->data) return -1;
    std::memset(ref->data, ' ', ref->length);
    ref->data[ref->length] = '\0';
    ref->flags |= REF_OWNS_DATA;
  }
  return format_and_commit(ref, text ? text : "", false);
}

template <typename Fill>
int put_with(Fill fill, const char *text) {
  // `fill` resolves the reference in one addressing form and returns null on failure. Every put
  // form shares this resolve, store and free sequence, so they differ only in the arguments they
  // give the resolver.
  edit_item_ref ref;
  if (!fill(&ref)) return -1;
  int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r;
}

template <typename Fill>
int get_with(Fill fill, char *buf) {
  edit_item_ref ref;
  if (!fill(&ref)) return -1;
  int r = edit_ref_read(buf, &ref);
  edit_ref_free(&ref, 0);
  return r;
}

template <typename Fill>
char *fptr_with(Fill fill) {
  // The text outlives the reference because it is read into the scratch buffer before the free.
  // Null means that resolving failed or there was no buffer.
  edit_item_ref ref;
  if (!fill(&ref)) return nullptr;
  char *buf = rt_scratch_buffer();
  if (buf) edit_ref_read(buf, &ref);
  edit_ref_free(&ref, 0);
  return buf;
}

}  // namespace

extern "C" {

int edit_int_text(long value, char *buffer) {
  // The caller's buffer must have 16 bytes, the bound given to snprintf.
  return std::snprintf(buffer, 16, "%ld", value);
}

int edit_ref_read(char *buffer, const edit_item_ref *ref) {
  if (!ref) return -1;
  // An item without data reads as an empty text of length 0, not as an error; -1 is kept for a
  // null reference.
  if (!ref->data) {
    if (buffer) buffer[0] = '\0';
    return 0;
  }
  int n = 0;
  while (n < ref->length && ref->data[n]) ++n;
  const char *p = ref->data;
  fld_record *f = field_of(ref);
  const bool field = (ref->kind & REF_KIND_MASK) <= REF_STORED_OCC;
  const bool both = f && (f->widget_type == WT_PUSH || f->widget_type == WT_TOGGLE);
  const bool right = field && right_justified(ref);
  // Only the padding side is trimmed: left-justified data loses trailing blanks, right-justified
  // data leading ones, so "  42" reads as "42". Push and toggle labels are stored centred and lose
  // both.
  if (!right || both)
    while (n > 0 && p[n - 1] == ' ') --n;
  if (right || both)
    while (n > 0 && *p == ' ') { ++p; --n; }
  if (buffer) {
    std::memcpy(buffer, p, size_t(n));
    buffer[n] = '\0';
  }
  return n;
}

// Mode 0 clears with defaults (current date, then null text), 1 clears to blanks, and -1 only
// writes the cleared text into `buffer`, changing and announcing nothing. The result is 2 when a
// date was filled in, otherwise 0, or -1 on failure.
int edit_ref_clear_from(edit_item_ref *ref, int position, char *buffer, int mode) {
  if (!ref) return -1;
  int len = ref->length;
  fld_record *f = field_of(ref);
  if (mode != -1) tell_field_data(ref);
  // Right-justified data is cleared as a whole, wherever the cursor stands.
  if (right_justified(ref)) position = 0;
  char value[256];
  const char *cur = ref->data ? ref->data : "";
  const int edit = ref->elem_flags[0] & 0x0F;
  // Under these character edits punctuation stays in place as part of the layout: "12-34" cleared
  // from position 3 becomes "12-" and two blanks, and from position 0 only the "-" is left.
  const bool keeps_punct = edit == 1 || edit == 3 || edit == 5;
  if (mode == 0 && f) {
    // Defaults apply only when nothing but blanks, or punctuation that is kept anyway, stands
    // before the position; otherwise they would overwrite text the clear is meant to leave.
    bool blank_before = true;
    for (int i = 0; i < position && i < len; ++i)
      if (cur[i] != ' ' && !(keeps_punct && is_punct(cur[i]))) blank_before = false;
    int dl = 0;
    const uint8_t *dt = ext_edit_data(&f->ext, ED_SDATETIME, &dl);
    if (blank_before && dt && dl > 0) {
      // The edit's bytes are copied into a string because sm_sdtime needs a terminated format. If
      // it returns null, the null text is tried next.
      std::string fmt(reinterpret_cast<const char *>(dt), size_t(dl));
      const char *now = sm_sdtime(fmt.c_str());
      if (now) {
        int r = format_and_commit(ref, now, true);
        return r < 0 ? -1 : 2;
      }
    }
    // Lines after the first of a word-wrapped text are cleared normally.
    const bool later_line = (f->elems[0].eflags[1] & 0x40) && ref->occurrence > 1;
    if (blank_before && !later_line && null_value(f, len, value))
      return commit_value(ref, value, false) < 0 ? -1 : 0;
  }
  for (int i = 0; i < len; ++i) {
    char c = i < position && ref->data ? cur[i] : ' ';
    if (i >= position && keeps_punct && ref->data && is_punct(cur[i])) c = cur[i];
    value[i] = c;
  }
  if (mode == -1) {
    if (buffer) {
      std::memcpy(buffer, value, size_t(len));
      buffer[len] = '\0';
    }
    return 0;
  }
  if (!ref->data) return -1;
  if (commit_value(ref, value, false) < 0) return -1;
  // position is 0 for a full clear and was also set to 0 for right-justified data; home_cursor
  // does nothing for any other value.
  home_cursor(ref, position);
  return 0;
}

int edit_ref_commit(edit_item_ref *ref, int notify) {
  if (!ref) return -1;
  // This writes what the reference already holds, with no comparison and no change to the marks;
  // edit_ref_store is the way in for a new text.
  return write_back(ref, notify != 0) ? 0 : -1;
}

int edit_ref_store(edit_item_ref *ref, const char *text) {
  if (!ref) return -1;
  int result = store_once(ref, text) < 0 ? -1 : 0;
  if (ref->flags & REF_ALL_SCREENS) {
    // The same reference is moved on from screen to screen. A failure on one does not stop the
    // others, but it makes the overall result -1.
    while (edit_ref_next_screen(ref, REF_WRITE))
      if (store_once(ref, text) < 0) result = -1;
  }
  return result;
}

int edit_ref_put_int(edit_item_ref *ref, long value) {
  char text[16];
  edit_int_text(value, text);
  return edit_ref_store(ref, text);
}

// ---- the families ----

int sm_o_putfield(int n, int occ, const char *text) {
  // The resolver takes name, number, element and occurrence in that order. Each form fills in the
  // parts it addresses by and passes null or 0 for the rest.
  return put_with([&](edit_item_ref *r) { return edit_ref_resolve(r, nullptr, n, 0, occ, REF_WRITE); }, text);
}
int sm_putfield(int n, const char *text) { return sm_o_putfield(n, 0, text); }
int sm_n_putfield(const char *name, const char *text) {
  return put_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, 0, REF_WRITE); }, text);
}
int sm_e_putfield(const char *name, int element, const char *text) {
  return put_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, element, 0, REF_WRITE); }, text);
}
int sm_i_putfield(const char *name, int occ, const char *text) {
  return put_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, occ, REF_WRITE); }, text);
}

// Numbers are turned into text first and stored through the text forms, so justification, marks
// and hooks work as for any other text.
int sm_ltofield(int n, long v) { char t[16]; edit_int_text(v, t); return sm_putfield(n, t); }
int sm_o_ltofield(int n, int occ, long v) { char t[16]; edit_int_text(v, t); return sm_o_putfield(n, occ, t); }
int sm_n_ltofield(const char *name, long v) { char t[16]; edit_int_text(v, t); return sm_n_putfield(name, t); }
int sm_e_ltofield(const char *name, int e, long v) { char t[16]; edit_int_text(v, t); return sm_e_putfield(name, e, t); }
int sm_i_ltofield(const char *name, int occ, long v) { char t[16]; edit_int_text(v, t); return sm_i_putfield(name, occ, t); }
int sm_itofield(int n, int v) { return sm_ltofield(n, v); }
int sm_o_itofield(int n, int occ, int v) { return sm_o_ltofield(n, occ, v); }
int sm_n_itofield(const char *name, int v) { return sm_n_ltofield(name, v); }
int sm_e_itofield(const char *name, int e, int v) { return sm_e_ltofield(name, e, v); }
int sm_i_itofield(const char *name, int occ, int v) { return sm_i_ltofield(name, occ, v); }

int sm_o_getfield(char *buf, int n, int occ) {
  // Reads resolve with REF_READ and the puts with REF_WRITE; `buf` needs the item's length + 1
  // bytes.
  return get_with([&](edit_item_ref *r) { return edit_ref_resolve(r, nullptr, n, 0, occ, REF_READ); }, buf);
}
int sm_getfield(char *buf, int n) { return sm_o_getfield(buf, n, 0); }
int sm_n_getfield(char *buf, const char *name) {
  return get_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, 0, REF_READ); }, buf);
}
int sm_e_getfield(char *buf, const char *name, int element) {
  return get_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, element, 0, REF_READ); }, buf);
}
int sm_i_getfield(char *buf, const char *name, int occ) {
  return get_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, occ, REF_READ); }, buf);
}

char *sm_o_fptr(int n, int occ) {
  // Same addressing as sm_o_getfield, but the caller gets a pointer into the scratch buffer
  // instead of supplying one.
  return fptr_with([&](edit_item_ref *r) { return edit_ref_resolve(r, nullptr, n, 0, occ, REF_READ); });
}
char *sm_fptr(int n) { return sm_o_fptr(n, 0); }
char *sm_n_fptr(const char *name) {
  return fptr_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, 0, REF_READ); });
}
char *sm_e_fptr(const char *name, int element) {
  return fptr_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, element, 0, REF_READ); });
}
char *sm_i_fptr(const char *name, int occ) {
  return fptr_with([&](edit_item_ref *r) { return edit_ref_resolve(r, name, 0, 0, occ, REF_READ); });
}

}  // extern "C"
