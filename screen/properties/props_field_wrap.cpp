// Field properties of text layout: justification and word wrap.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "executive/scroll_arrays.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_field_parts.h"
#include "screen/properties/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

using namespace fw::props::field_parts;
using fw::props::field_word_wrapped;

// Whether the field may wrap: the report writer's object hook decides when
// it is installed, else only multiline text can.
bool can_wrap(fld_record *f) {
  // A negative answer from the hook leaves the decision to the widget type.
  if (rw_hook) {
    int rc = rw_hook(RW_OP_CAN_WRAP, 0, f);
    if (rc >= 0) return rc != 0;
  }
  return f->widget_type == WT_MULTILINE;
}

int word_wrap_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A field that cannot wrap reports an error instead of false, so a caller can tell "off" from
  // "not applicable".
  if (!can_wrap(f)) return PR_E_PROP;
  return prop_result_bool(a, field_word_wrapped(f));
}

// Turning wrap on strips the settings that conflict with it, sets the wrap bit and makes the field
// scroll; turning it off clears the bit and drops scrolling that is no longer needed. Either way
// the field's contents are cleared at the end.
int word_wrap_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *prev = scr_make_current(f->screen);
  // Holds the first failure and makes the later steps skip themselves, so that every path reaches
  // the line that restores the previous screen.
  int rc = 0;
  if (a->ival) {
    // This is the bit field_justify_set uses for right justification. It is kept both in the
    // elements and in the scroll record, and both copies have to agree.
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[2] &= static_cast<uint8_t>(~0x40);
    if (f->scroll) f->scroll->elem_flags[2] &= static_cast<uint8_t>(~0x40);
    // A shifting field is brought back to its visible length, so that the data length equals the
    // length on the screen.
    if (fw::props::field_data_length(f) != f->length) rc = fw::props::field_fset(f, fw::props::kFdShLeng, f->length);
    // Edits removed from a wrapped field. Types 2 and 3 are the minimum and maximum, which
    // min_max_get likewise refuses for such a field.
    for (int type : {51, 43, 15, 57, 47, 12, 24, 20, 97, 3, 2, 45, 46})
      if (rc == 0 && remove_edit(&f->ext, type) < 0) rc = PR_E_MALLOC;
    for (int i = 0; i < f->n_elems && rc == 0; ++i) {
      fld_element &e = f->elems[i];
      // The wrap bit, which the other branch clears when wrap is turned off.
      e.eflags[1] |= 0x40;
      e.eflags[0] &= 0xF0;
      e.eflags[2] &= static_cast<uint8_t>(~0x80);
      e.eflags[3] &= 0xF0;
      e.attr &= ~0x08u;
    }
  } else {
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[1] &= static_cast<uint8_t>(~0x40);
  }
  if (rc == 0) {
    if (f->scroll) {
      bool alone = !f->scroll->sync;
      // Scrolling is dropped only if the array is not synchronized with others and has nothing
      // beyond the screen: with 5 elements a maximum of 5 goes, a maximum of 20 stays.
      if (!a->ival && alone && f->scroll->max_occurs == f->n_elems) {
        fld_drop_scrolling(f);
      } else {
        // Scrolling that stays loses its circular flag, whether wrap is turned on or off, and its
        // copy of the wrap bit is brought in line with the elements.
        f->scroll->scflags &= static_cast<uint8_t>(~SC_CIRCULAR);
        if (a->ival) f->scroll->elem_flags[1] |= 0x40;
        else f->scroll->elem_flags[1] &= static_cast<uint8_t>(~0x40);
      }
    } else if (a->ival && !fld_make_scrolling(f, f->n_elems, 0x01, 0)) {
      rc = PR_E_MALLOC;
    }
  }
  if (rc == 0) {
    if (f->n_elems) sm_1clear_array(f->elems[0].number);  // every occurrence, also those not shown
    notify_field(PI_N_FIELD_REMOVED, 1, f);
  }
  scr_make_current(prev);
  // A plain -1 from one of the steps is reported as PR_E_MALLOC; other negative codes pass through
  // unchanged.
  return rc < 0 ? (rc == -1 ? PR_E_MALLOC : rc) : 0;
}

const prop_row_mask_fn kRows[] = {
    {PR_WORD_WRAP, 0, wt_range(0, 1) | wt_bit(3), word_wrap_get, word_wrap_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// The table holds word wrap alone; field_justify_set and field_data_length below are called
// directly by name.
const prop_row_mask_fn *field_wrap_rows() { return kRows; }

// Accepts 0 for left and 2 for right. The texts are saved, emptied, and stored again once the
// justification bit has changed, so the contents survive, apart from their leading blanks.
int field_justify_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 2) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  scr_record *prev = scr_make_current(f->screen);
  int n = f->n_elems;
  // Takes in the occurrences scrolled out of view, whose texts need the same treatment.
  if (f->scroll && f->scroll->max_occurs > n) n = f->scroll->max_occurs;
  std::vector<std::string> saved;
  char buf[256];
  for (int occ = 1; occ <= n; ++occ) {
    int len = sm_o_getfield(buf, f->elems[0].number, occ);
    // Reading ends at the first occurrence that fails, and only the texts saved up to there are
    // emptied and stored back.
    if (len < 0) break;
    saved.emplace_back(buf, len);
  }
  for (size_t occ = 1; occ <= saved.size(); ++occ) sm_o_putfield(f->elems[0].number, static_cast<int>(occ), "");
  // One rule for the elements and the scroll record, so that both copies of the bit end up equal.
  auto apply = [&](uint8_t &b) { b = static_cast<uint8_t>(a->ival == 2 ? b | 0x40 : b & ~0x40); };
  for (int i = 0; i < f->n_elems; ++i) apply(f->elems[i].eflags[2]);
  if (f->scroll) apply(f->scroll->elem_flags[2]);
  notify_field(PI_N_FIELD_KEY_FILTER, a->ival, f);
  // Stored back, the texts are justified anew.
  for (size_t occ = 1; occ <= saved.size(); ++occ) {
    std::string text = saved[occ - 1];
    // Leading blanks go first, then the text is padded on the left to the field length: "  ab" in
    // a field of 6 becomes four blanks and "ab". A text at least as long as the field is not
    // padded. Trailing blanks stay in both directions.
    if (a->ival == 2) {
      size_t first = text.find_first_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first);
      if (text.size() < f->length) text.insert(0, f->length - text.size(), ' ');
    } else {
      size_t first = text.find_first_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first);
    }
    sm_o_putfield(f->elems[0].number, static_cast<int>(occ), text.c_str());
  }
  // A shifting field shifts fully right or left with its justification.
  sm_oshift(f->elems[0].number, a->ival == 2 ? 255 : -255);
  scr_make_current(prev);
  redraw(f);
  return 0;
}

int field_data_length(fld_record *f) {
  // Only a field with this bit can hold more than it shows: with length 10 and a shift maximum of
  // 40 the result is 40. If the bit is set but the shift record is absent, the visible length is
  // used.
  if (!(f->tag_bits & 0x0001)) return f->length;
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return sh ? sh->max_length : f->length;
}
}  // namespace fw::props
