// Array operations of the field value API.
#include "executive/field_arrays.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/local_data_blocks.h"
#include "executive/scroll_store.h"
#include "executive/word_wrap.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"
#include "screen/xml_utf8_data.h"

namespace {

// An item reference released when it goes out of scope.
struct Ref {
  edit_item_ref r{};
  // Holds the result of the last lookup, null when it failed or none was made. Helpers such as
  // insdel, gwrap and pwrap take the whole Ref and test this, so their callers may ignore what
  // by_number or by_name returned.
  edit_item_ref *ok = nullptr;
  Ref() { edit_ref_init(&r); }
  ~Ref() { edit_ref_free(&r, 0); }
  // A copy would release the same reference contents a second time in its destructor.
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  edit_item_ref *by_number(int n, int occ, int mode) {
    return ok = edit_ref_resolve(&r, nullptr, n, 0, occ, mode);
  }
  edit_item_ref *by_name(const char *name, int occ, int mode) {
    // A null or empty name fails here and never reaches edit_ref_resolve, where a null name is how
    // by_number asks for a lookup by number.
    return ok = (name && *name ? edit_ref_resolve(&r, name, 0, 0, occ, mode) : nullptr);
  }
};

int kind_of(const edit_item_ref *ref) { return ref->kind & REF_KIND_MASK; }
// Relies on the three field kinds being numbered at or below REF_STORED_OCC and the other kinds
// above it.
bool is_field(const edit_item_ref *ref) { return kind_of(ref) <= REF_STORED_OCC; }
// Null for groups, variables, constants and properties, so callers also use it as the test for a
// field item.
fld_record *field_of(const edit_item_ref *ref) {
  return is_field(ref) && ref->object ? static_cast<fld_element *>(ref->object)->field : nullptr;
}

bool read_only_block(const edit_item_ref *ref) {
  return (ref->kind & REF_ON_LDB) && ref->screen && (ref->screen->sflags & 0x80000);
}

// True when an element's text is blanks or the field's null-field text.
bool text_empty(const fld_record *f, const char *text, int len) {
  // Zero bytes count as blanks, and a length of 0 counts as empty.
  bool blank = true;
  for (int i = 0; i < len && blank; ++i) blank = text[i] == ' ' || text[i] == '\0';
  if (blank) return true;
  int dl = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node *const *>(&f->ext), ED_NULLFLD, &dl);
  // The first byte of the edit data is skipped and the text follows it, so fewer than two bytes
  // hold no null-field text to compare with.
  if (!d || dl < 2) return false;
  std::string t(reinterpret_cast<const char *>(d + 1), size_t(dl - 1));
  t.resize(std::strlen(t.c_str()));
  // Element text is padded to the field length, so its trailing blanks go before the comparison:
  // with the null-field text "N/A", an element holding "N/A   " counts as empty.
  std::string v(text, size_t(len));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v == t;
}

// Number of the property and the object's address of a property item.
int prop_flags(const edit_item_ref *ref) { return (ref->flags & REF_ELEMENT_SUB) ? 0x40 : 0; }
// For a property item the object pointer carries the property number itself, so it is converted
// back and must not be dereferenced.
int prop_id(const edit_item_ref *ref) { return static_cast<int>(reinterpret_cast<intptr_t>(ref->object)); }

// The sign of count picks the operation: positive inserts, negative deletes. A failed lookup gives
// -1.
int insdel(Ref &ref, int count) { return ref.ok ? edit_occ_insert_delete(ref.ok, count) : -1; }

// The local-data-block item a linked field's reference stands for: the
// operations reach it first.
template <typename Op>
int on_block(const edit_item_ref *ref, Op op) {
  // The -1 returned here means there is no block item to ask. The two counting functions then go
  // on to the item itself, so an operation's own -1 has the same effect.
  if (!(ref->flags & REF_LINKED) || !is_field(ref)) return -1;
  void *namesake = ldb_link_of(field_of(ref));
  if (!namesake || static_cast<obj_header *>(namesake)->kind != OBJ_FIELD) return -1;
  Ref block;
  if (!edit_ref_of_object(&block.r, namesake, 0, REF_STRUCTURE, 0)) return -1;
  // The block reference is released on return, so op must not keep the pointer it is given.
  return op(&block.r);
}

// Copies the occurrences in use that fit the target, then blanks what the target still has in use
// beyond them. With 3 in use in the source and 5 in a target of at most 10, occurrences 1 to 3 are
// copied and 4 and 5 are emptied. A failed store is remembered as -1 while the copying goes on; a
// failure to reach an occurrence while copying ends it at once.
int copy_refs(edit_item_ref *target, edit_item_ref *source) {
  const int n = std::min(edit_max_occurrences(target), edit_num_occurrences(source));
  int result = 0;
  char buf[256];
  for (int i = 1; i <= n; ++i) {
    if (!edit_ref_occur(source, i, REF_READ) || !edit_ref_occur(target, i, REF_WRITE)) return -1;
    edit_ref_read(buf, source);
    if (edit_ref_store(target, buf) < 0) result = -1;
  }
  const int used = edit_num_occurrences(target);
  // A count of -1 from either side makes n negative; the max keeps this loop from starting below
  // occurrence 1.
  for (int i = std::max(n, 0) + 1; i <= used; ++i) {
    if (!edit_ref_occur(target, i, REF_WRITE)) break;
    if (edit_ref_store(target, "") < 0) result = -1;
  }
  return result;
}

}  // namespace

extern "C" {

int edit_max_occurrences(edit_item_ref *ref) {
  if (!ref) return 0;
  // For a linked field the block item's answer wins whenever it is not negative, 0 included.
  if (int n = on_block(ref, [](edit_item_ref *b) { return edit_max_occurrences(b); }); n >= 0) return n;
  switch (kind_of(ref)) {
    case REF_ELEMENT:
    case REF_SHOWN_OCC:
    case REF_STORED_OCC: {
      fld_record *f = field_of(ref);
      // A scrolling field is limited by its store, not by the number of elements on the screen.
      return f->scroll ? f->scroll->max_occurs : f->n_elems;
    }
    case REF_GROUP: {
      auto *g = static_cast<grp_record *>(ref->object);
      // A group flagged GF_SINGLE has room for one selection however many occurrences it shows.
      if (g->gflags & GF_SINGLE) return 1;
      return g->n_occurs > 0 ? g->n_occurs : 1;
    }
    case REF_VARIABLE: return static_cast<edit_var_slot *>(ref->object)->max_occurs;
    case REF_CONSTANT: return 1;
    case REF_PROPERTY: return prop_max_items(prop_flags(ref), ref->obj_id, prop_id(ref));
    default: return -1;
  }
}

int edit_num_occurrences(edit_item_ref *ref) {
  if (!ref) return -1;
  if (int n = on_block(ref, [](edit_item_ref *b) { return edit_num_occurrences(b); }); n >= 0) return n;
  switch (kind_of(ref)) {
    case REF_ELEMENT:
    case REF_SHOWN_OCC:
    case REF_STORED_OCC: {
      fld_record *f = field_of(ref);
      // An occurrence reference takes the store's count as it stands, while an element reference
      // goes on to skip empty occurrences at the end. If the store reports 5 and the last two are
      // blank, the first gives 5 and the second 3.
      if (f->scroll && kind_of(ref) != REF_ELEMENT) return scrl_count_used_of(f->scroll);
      return edit_fld_num_occurrences(f);
    }
    case REF_GROUP: return edit_group_selected_count(static_cast<grp_record *>(ref->object));
    case REF_VARIABLE: {
      // Slots lie back to back, slot i starting at width * (i - 1): with a width of 10, slot 3
      // starts at byte 20. A width of 0 gives a count of 0.
      auto *slot = static_cast<edit_var_slot *>(ref->object);
      // As the script language counts: up to the last slot not starting
      // with a zero byte (a slot of blanks is in use).
      for (int i = slot->max_occurs; i >= 1; --i)
        if (slot->width > 0 && slot->data[size_t(slot->width) * size_t(i - 1)] != '\0') return i;
      return 0;
    }
    case REF_CONSTANT: return ref->data && ref->data[0] ? 1 : 0;
    case REF_PROPERTY: return prop_num_items(prop_flags(ref), ref->obj_id, ref->obj_sub, prop_id(ref));
    default: return -1;
  }
}

// Scans from the end for the last occurrence that is not empty, so gaps before it are counted:
// "a", "", "c", "" gives 3.
int edit_fld_num_occurrences(fld_record *f) {
  if (!f) return -1;
  if (!f->scroll) {
    for (int i = f->n_elems; i >= 1; --i)
      if (!text_empty(f, f->elems[i - 1].text, f->length)) return i;
    return 0;
  }
  // The store's count is only the upper bound here. An occurrence that cannot be reached or has no
  // data is passed over like an empty one.
  for (int i = scrl_count_used_of(f->scroll); i >= 1; --i) {
    Ref r;
    if (!edit_ref_of_field_occ(&r.r, f, i, REF_READ) || !r.r.data) continue;
    if (!text_empty(f, r.r.data, r.r.length)) return i;
  }
  return 0;
}

// For a field this is the number of onscreen elements: an array showing 5 of at most 100
// occurrences gives 5 here and 100 from edit_max_occurrences. Other items give their maximum, with
// -1 turned into 0.
int edit_ref_size_of_array(edit_item_ref *ref) {
  if (!ref) return 0;
  if (fld_record *f = field_of(ref)) return f->n_elems;
  int m = edit_max_occurrences(ref);
  return m < 0 ? 0 : m;
}

int edit_clear_array(edit_item_ref *ref, int flag) {
  if (!ref || read_only_block(ref)) return -1;
  // The linked block item is cleared first and its result is ignored, so a block that refuses does
  // not stop the field itself from being cleared.
  on_block(ref, [flag](edit_item_ref *b) { return edit_clear_array(b, flag); });
  switch (kind_of(ref)) {
    case REF_ELEMENT:
    case REF_SHOWN_OCC:
    case REF_STORED_OCC: {
      // The -2 for a store that could not be cleared is folded into -1 here.
      return edit_clear_field_array(field_of(ref), flag) < 0 ? -1 : 0;
    }
    case REF_GROUP: return edit_group_clear_all(static_cast<grp_record *>(ref->object)) < 0 ? -1 : 0;
    case REF_VARIABLE: {
      auto *slot = static_cast<edit_var_slot *>(ref->object);
      // Zeroing the first byte of each slot is what makes edit_num_occurrences report 0
      // afterwards.
      std::memset(slot->data, 0, size_t(slot->width) * size_t(slot->max_occurs));
      return 0;
    }
    case REF_PROPERTY: {
      // From the last item in use down, so that the count shrinks as it goes.
      for (int i = edit_num_occurrences(ref); i >= 1; --i)
        prop_store_str(prop_flags(ref), ref->obj_id, ref->obj_sub, prop_id(ref), i, "");
      return 0;
    }
    // Constants and unknown kinds report success with nothing changed.
    default: return 0;
  }
}

int sm_size_of_array(int n) { Ref r; return r.by_number(n, 0, REF_STRUCTURE) ? edit_ref_size_of_array(r.ok) : 0; }
int sm_n_size_of_array(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? edit_ref_size_of_array(r.ok) : 0;
}
int sm_max_occur(int n) {
  Ref r;
  // An unsupported kind's -1 becomes 0, the same answer as for a failed lookup.
  return r.by_number(n, 0, REF_STRUCTURE) ? std::max(edit_max_occurrences(r.ok), 0) : 0;
}
int sm_n_max_occur(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? std::max(edit_max_occurrences(r.ok), 0) : 0;
}
// Here -1 is passed on, so a caller can tell a failed lookup from an array with nothing in use,
// which gives 0.
int sm_num_occurs(int n) { Ref r; return r.by_number(n, 0, REF_STRUCTURE) ? edit_num_occurrences(r.ok) : -1; }
int sm_n_num_occurs(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? edit_num_occurrences(r.ok) : -1;
}
int sm_clear_array(int n) { Ref r; return r.by_number(n, 0, REF_STRUCTURE) ? edit_clear_array(r.ok, 0) : -1; }
int sm_n_clear_array(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? edit_clear_array(r.ok, 0) : -1;
}
int sm_1clear_array(int n) { Ref r; return r.by_number(n, 0, REF_STRUCTURE) ? edit_clear_array(r.ok, 1) : -1; }
int sm_n_1clear_array(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? edit_clear_array(r.ok, 1) : -1;
}
int sm_o_ioccur(int n, int occ, int count) {
  Ref r;
  // Negative counts are refused because the worker reads the sign as the direction: an insertion
  // would turn into a deletion. The number done may be smaller than count, since the worker limits
  // it to the room left.
  if (occ < 1 || count < 0) return -1;
  r.by_number(n, occ, REF_STRUCTURE);
  return insdel(r, count);
}
int sm_i_ioccur(const char *name, int occ, int count) {
  Ref r;
  if (occ < 1 || count < 0) return -1;
  r.by_name(name, occ, REF_STRUCTURE);
  return insdel(r, count);
}
int sm_o_doccur(int n, int occ, int count) {
  Ref r;
  if (occ < 1 || count < 0) return -1;
  r.by_number(n, occ, REF_STRUCTURE);
  // Callers give a positive count, negated here for the worker: count 2 at occurrence 3 removes
  // occurrences 3 and 4 if the array reaches that far.
  return insdel(r, -count);
}
int sm_i_doccur(const char *name, int occ, int count) {
  Ref r;
  if (occ < 1 || count < 0) return -1;
  r.by_name(name, occ, REF_STRUCTURE);
  return insdel(r, -count);
}
int sm_copyarray(int target, int source) {
  Ref t, s;
  // Both items must resolve before anything is written, so a bad source leaves the target as it
  // was.
  if (!t.by_number(target, 0, REF_WRITE) || !s.by_number(source, 0, REF_READ)) return -1;
  return copy_refs(t.ok, s.ok);
}
int sm_n_copyarray(const char *target, const char *source) {
  Ref t, s;
  if (!t.by_name(target, 0, REF_WRITE) || !s.by_name(source, 0, REF_READ)) return -1;
  return copy_refs(t.ok, s.ok);
}

// ---- word-wrapped arrays ----

static bool wrapped(const edit_item_ref *ref) { return field_of(ref) && (ref->elem_flags[1] & 0x40); }

// The word-wrap context behind a reference, null for other items.
static wrap_context *wrap_of(const edit_item_ref *ref) { return wrapped(ref) ? wrap_context_of(field_of(ref)) : nullptr; }

// Offset -1 stands for the start of the reference's occurrence's line.
static int line_start(wrap_context *ctx, const edit_item_ref *ref, int offset, bool create) {
  // Zero and positive offsets are positions in the whole text and pass through unchanged.
  if (offset >= 0) return offset;
  const int line = ref->occurrence > 0 ? ref->occurrence : 1;
  int start = 0;
  // Only the write path sets create and asks wrap_line_node for the line; when that yields no
  // node, the plain offset lookup serves as for reading.
  if (create && fw::exe::wrap_line_node(ctx, line, true, &start)) return start;
  return wrap_line_offset(ctx, line);
}

int edit_ww_ref_read(edit_item_ref *ref, char *buffer, int size, int offset) {
  if (!ref || size <= 0) return -1;
  // Terminated before the other checks, so each later return leaves a valid string in the buffer.
  if (buffer) buffer[0] = '\0';
  wrap_context *ctx = wrap_of(ref);
  if (!ctx || !buffer || size == 1) return 0;
  // One byte stays free for the terminator: a size of 10 reads at most 9 characters.
  const int got = wrap_text_read(ctx, buffer, size - 1, line_start(ctx, ref, offset, false));
  if (got < 0) return -1;
  buffer[got] = '\0';
  return got;
}

// An item that is not word-wrapped gives -1 here, whereas reading it gives 0 and an empty string.
int edit_ww_ref_length(edit_item_ref *ref) {
  wrap_context *ctx = ref ? wrap_of(ref) : nullptr;
  return ctx ? wrap_text_length(ctx) : -1;
}

int edit_ww_ref_write(edit_item_ref *ref, const char *text, int count, int offset) {
  wrap_context *ctx = ref && text ? wrap_of(ref) : nullptr;
  if (!ctx || count <= 0) return 0;
  fld_record *f = field_of(ref);
  fld_element *e0 = &f->elems[0];
  if (edit_change_hook) {
    // The hook runs before the text changes and with the field's own screen current; the previous
    // screen is put back afterwards.
    scr_record *prev = scr_make_current(f->screen);
    edit_change_hook(EDIT_CHANGE_VALUE, f->length, e0->number, ref->occurrence > 0 ? ref->occurrence : 1, e0);
    scr_make_current(prev);
  }
  xml_drop_utf8_data(f);
  offset = line_start(ctx, ref, offset, true);
  int kept = wrap_text_insert(ctx, text, count, offset);
  if (kept < 0) return 0;
  // The line list must be rebuilt before its size is compared with the maximum below.
  fw::exe::wrap_rebuild(ctx);
  // What lies beyond the lines the array may have does not stay.
  const int max = f->scroll->max_occurs;
  if (static_cast<int>(ctx->lines.size()) > max) {
    const int cap = wrap_line_offset(ctx, max + 1);
    if (offset + kept > cap) {
      // Only newly inserted text is cut. If the limit lies at offset 60 and 30 characters went in
      // at 50, they end at 80: 20 are deleted from 60 on and kept drops to 10. An insertion
      // starting beyond the limit is removed whole, leaving kept at 0.
      const int over = offset + kept - std::max(cap, offset);
      wrap_text_delete(ctx, over, std::max(cap, offset));
      kept -= over;
      fw::exe::wrap_rebuild(ctx);
    }
  }
  // Comes after the cut, so the range reported covers only the characters that stayed.
  fw::exe::wrap_notify_text(e0, offset, offset + kept, kept);
  return kept;
}

// Writes a text (trailing blanks dropped) at the reference's occurrence, the
// array alone cleared first when asked; the characters written.
int edit_ww_ref_put(edit_item_ref *ref, const char *text, int clear) {
  if (!ref) return -1;
  // Clearing comes before the test for an empty text, so putting an empty text with clear set
  // still empties the array and returns 0.
  if (clear) edit_clear_array(ref, 1);
  std::string t(text ? text : "");
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (t.empty() || !wrapped(ref)) return 0;
  return edit_ww_ref_write(ref, t.c_str(), static_cast<int>(t.size()), -1);
}

static int gwrap(Ref &r, char *buffer, int size) {
  if (size <= 0 || !r.ok) return -1;
  // An array that is not word-wrapped reads as an empty string with length 0, not as an error.
  if (!wrapped(r.ok)) {
    if (buffer) buffer[0] = '\0';
    return 0;
  }
  return edit_ww_ref_read(r.ok, buffer, size, -1);
}
int sm_gwrap(char *buffer, int n, int size) { Ref r; r.by_number(n, 0, REF_READ); return gwrap(r, buffer, size); }
int sm_n_gwrap(char *buffer, const char *name, int size) {
  Ref r;
  r.by_name(name, 0, REF_READ);
  return gwrap(r, buffer, size);
}
int sm_o_gwrap(char *buffer, int n, int occ, int size) {
  Ref r;
  r.by_number(n, occ, REF_READ);
  return gwrap(r, buffer, size);
}
int sm_i_gwrap(char *buffer, const char *name, int occ, int size) {
  Ref r;
  r.by_name(name, occ, REF_READ);
  return gwrap(r, buffer, size);
}

static int pwrap(Ref &r, const char *text, bool clear) {
  return r.ok ? edit_ww_ref_put(r.ok, text, clear ? 1 : 0) : -1;
}
int sm_pwrap(int n, const char *text) {
  Ref r;
  r.by_number(n, 0, REF_WRITE);
  int got = pwrap(r, text, true);
  // Gives 0 when characters were stored and -1 otherwise, also for an empty text that merely
  // cleared the array. The other pwrap calls return the number of characters written.
  return got > 0 ? 0 : -1;
}
int sm_n_pwrap(const char *name, const char *text) {
  Ref r;
  r.by_name(name, 0, REF_WRITE);
  return pwrap(r, text, true);
}
int sm_o_pwrap(int n, int occ, const char *text) {
  Ref r;
  r.by_number(n, occ, REF_WRITE);
  // Nothing is cleared for a given occurrence: the text is inserted at the start of that line and
  // the existing text stays.
  return pwrap(r, text, false);
}
int sm_i_pwrap(const char *name, int occ, const char *text) {
  Ref r;
  r.by_name(name, occ, REF_WRITE);
  return pwrap(r, text, false);
}
int sm_ww_read(int n, char *buffer, int size, int offset) {
  Ref r;
  return r.by_number(n, 0, REF_READ) ? edit_ww_ref_read(r.ok, buffer, size, offset) : -1;
}
int sm_n_ww_read(const char *name, char *buffer, int size, int offset) {
  Ref r;
  return r.by_name(name, 0, REF_READ) ? edit_ww_ref_read(r.ok, buffer, size, offset) : -1;
}
int sm_ww_length(int n) { Ref r; return r.by_number(n, 0, REF_STRUCTURE) ? edit_ww_ref_length(r.ok) : -1; }
int sm_n_ww_length(const char *name) {
  Ref r;
  return r.by_name(name, 0, REF_STRUCTURE) ? edit_ww_ref_length(r.ok) : -1;
}
int sm_ww_write(int n, const char *text, int offset) {
  Ref r;
  if (!r.by_number(n, 0, REF_WRITE) || !text) return -1;
  // The length is taken as it stands, so trailing blanks are written too, unlike with the pwrap
  // calls. An offset of -1 means the start of the occurrence's line.
  return edit_ww_ref_write(r.ok, text, static_cast<int>(std::strlen(text)), offset);
}
int sm_n_ww_write(const char *name, const char *text, int offset) {
  Ref r;
  if (!r.by_name(name, 0, REF_WRITE) || !text) return -1;
  return edit_ww_ref_write(r.ok, text, static_cast<int>(std::strlen(text)), offset);
}

}  // extern "C"
