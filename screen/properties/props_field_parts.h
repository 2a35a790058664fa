// What the field property files share: small helpers on the field an
// access addresses, the widget-type masks of their rows, and the row table
// each of them contributes to the field's properties.
#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_tables.h"
#include "screen/texts_boxes.h"

namespace fw::props::field_parts {

// Turns an access into its field and that field's edit list, and reads, stores and removes edits
// there with a failed write reported as PR_E_MALLOC. Getters hand their text back through
// result_copy, and setters use redraw and the notify helpers to make a change visible. The masks
// at the end go into the row tables, which pair a property with its getter and setter.
inline constexpr uint16_t kGridMember = 0x0080;

// The cast checks nothing, so the access must already address a field.
inline fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }
inline ext_node **edits(prop_access *a) { return &field_of(a)->ext; }
inline bool grid_member(const fld_record *f) { return f->tag_bits & kGridMember; }
inline bool interactive(const prop_access *a) { return a->flags & PROP_F_INTERACTIVE; }
inline bool setting(const prop_access *a) { return a->flags & PROP_F_SET; }

inline int result_copy(prop_access *a, const char *text, int len = -1) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  // A text too long for the scratch buffer is cut to kScratchSize - 1 bytes, which leaves room for
  // the terminator.
  if (len >= static_cast<int>(fw::mem::kScratchSize)) len = fw::mem::kScratchSize - 1;
  std::memcpy(out, text, len);
  out[len] = '\0';
  return prop_result_str(a, out);
}

// The first data byte of an edit, or -1 without it.
inline int edit_byte(ext_node **list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  return d && len >= 1 ? d[0] : -1;
}

inline int store_byte(ext_node **list, int type, int value) {
  // Just the low eight bits are kept, so callers check the range first.
  uint8_t b = static_cast<uint8_t>(value);
  return ext_edit_set(list, type, &b, 1) < 0 ? PR_E_MALLOC : 0;
}

inline int remove_edit(ext_node **list, int type) { return ext_edit_set(list, type, nullptr, 0) < 0 ? PR_E_MALLOC : 0; }

inline void redraw(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
}

inline void notify_field(int code, int arg, fld_record *f) {
  if (pi_notify_hook) pi_notify_hook(code, arg, f);
}

inline void notify_changed(fld_record *f, int what) {
  if (!pi_notify_hook) return;
  // The reference lives on the stack, so it is valid for the hook just until this call returns.
  obj_ref ref{OBJ_FIELD, f};
  pi_notify_hook(PI_N_PROP_CHANGED, what, &ref);
}

// Edit-backed texts that a word-wrapped field does not have.
inline int min_max_get(prop_access *a) {
  if (fw::props::field_word_wrapped(field_of(a))) return PR_E_PROP;
  return prop_get_edit(a);
}

// Sets of widget types, one bit per type; a row may widen one with further bits, as kTexts |
// wt_bit(12) does.
inline constexpr uint32_t kAllButLink = wt_range(0, 13) | wt_bit(15) | wt_bit(20);
inline constexpr uint32_t kFuncs = wt_bit(0) | wt_range(2, 13) | wt_bit(20);
inline constexpr uint32_t kTexts = wt_bit(0) | wt_range(2, 3);
inline constexpr uint32_t kGridCols = wt_range(1, 2) | wt_bit(9);
inline constexpr uint32_t kSortable = wt_range(1, 3) | wt_bit(9);
inline constexpr uint32_t kNullable = wt_range(0, 9) | wt_range(12, 13);
inline constexpr uint32_t kButtons = wt_bit(1) | wt_range(4, 7);
inline constexpr uint32_t kXml = wt_range(1, 3) | wt_bit(8) | wt_bit(9) | wt_bit(12) | wt_bit(15);
// Differs from kAllButLink in bit 20 alone.
inline constexpr uint32_t kNotLinks = wt_range(0, 13) | wt_bit(15);

}  // namespace fw::props::field_parts
