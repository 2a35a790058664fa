// Field and widget properties (object kind 2): edit-backed rows, identity,
// text handling and check digits. Geometry, scrolling and shifting rows live
// in props_field_geometry.cpp.
#include "screen/properties/props_field.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/props_tables.h"
#include "screen/texts_boxes.h"

namespace {

// Answers property requests for fields, using tables whose rows carry a mask of the widget codes
// they apply to. Reads pass through masked_edit_get or masked_row_get, which test that mask before
// calling the shared edit getter or the row's own getter. Writes use the row already in the access
// and do not test the mask again, so that row must be the right one when a setter runs. Values
// come from the field's edits, from flag bits in its elements, or from its occurrences, with item
// 0 usually standing for the whole field or its first element.
fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }

// A negative len means the text is NUL-terminated and gets measured here; otherwise the text needs
// no terminator, which element texts rely on. Longer text is cut to fit the scratch buffer.
int result_scratch(prop_access *a, const char *text, int len) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  if (len >= static_cast<int>(fw::mem::kScratchSize)) len = fw::mem::kScratchSize - 1;
  std::memcpy(out, text, len);
  out[len] = '\0';
  return prop_result_str(a, out);
}

// 12-byte edit rows: the mask decides, and word-wrapped fields have no
// minimum, maximum or password character.
int masked_edit_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A widget type outside the mask gets the same answer as an unknown property.
  if (!fw::props::field_mask_applies(f, prop_row_mask_of(a))) return PR_E_PROP;
  int type = prop_row_parameter(a);
  if ((type == 2 || type == 3 || type == 97) && fw::props::field_word_wrapped(f)) return PR_E_PROP;
  return prop_get_edit(a);
}

// 20-byte rows: the first row of this property from the matched one on whose
// mask applies and that has a getter becomes the access's row.
int masked_row_get(prop_access *a) {
  fld_record *f = field_of(a);
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  // Rows for the same property must stand next to each other in the table, because the search ends
  // at the first different id.
  for (; row->id == a->property; ++row) {
    if (!row->get || !fw::props::field_mask_applies(f, row->mask)) continue;
    // The row is stored before the call so that prop_row_parameter in the getter reads this row
    // and not the one first matched.
    a->row = row;
    return row->get(a);
  }
  return PR_E_PROP;
}

int masked_row_set(prop_access *a) {
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  // A null setter is how a table marks a property as read-only.
  return row->set ? row->set(a) : PR_E_NO_SET;
}

int edit_get(prop_access *a) { return prop_get_edit(a); }

// The status line may be showing the field's text: it follows the change.
int status_text_set(prop_access *a) {
  int rc = prop_set_edit(a);
  if (rc < 0) return rc;
  // The refresh follows a successful store, so the line picks up the new text.
  mline_force_status();
  return rc;
}

int name_get(prop_access *a) {
  const char *n = obj_name(a->object);
  return prop_result_str(a, n ? n : "");
}
// Charts that name the field follow its new name.
int name_set(prop_access *a) {
  int rc = prop_set_obj_name(a, field_of(a)->screen, &field_of(a)->ext);
  if (rc < 0) return rc;
  // Charts are told after the rename has succeeded, so they find the new name on the field.
  if (chart_hook) chart_hook(CHART_OP_FIELD_CHANGED, 1, field_of(a));
  return rc;
}

// Passing -1 to edit_fld_hidden reads the state without changing it.
int hidden_get(prop_access *a) { return prop_result_int(a, edit_fld_hidden(field_of(a), -1)); }
int hidden_set(prop_access *a) {
  int rc = prop_check_range(a, 0, 2);
  if (rc < 0) return rc;
  fld_record *f = field_of(a);
  // A field in state 2 cannot be changed while its screen is shown, not even to 2 again. With no
  // screen, or with SF_NOT_SHOWN set, the change goes ahead.
  if (edit_fld_hidden(f, -1) == 2 && f->screen && !(f->screen->sflags & SF_NOT_SHOWN))
    return PR_E_PROP_VAL;
  return edit_fld_hidden(f, a->ival) < 0 ? PR_E_ERROR : 0;
}

int fldnum_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A word-wrapped field is addressed as a single item, so items above 1 do not exist.
  if (fw::props::field_word_wrapped(f) && a->item > 1) return PR_E_ITEM;
  int e = 0;
  int rc = fw::props::field_item_element(a, &e);
  if (rc < 0) return rc;
  return prop_result_int(a, f->elems[e].number);
}

int filter_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (fw::props::field_word_wrapped(f)) return PR_E_PROP;
  // The filter is the low four bits of the first flag byte, and the first element speaks for the
  // whole field.
  return prop_result_int(a, f->elems[0].eflags[0] & 0x0F);
}
int filter_set(prop_access *a) {
  if (a->ival < 0 || a->ival > 7) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  // Both edits are removed before the filter is written, whatever the new value. If a removal
  // fails, the flags keep their old filter.
  if (ext_edit_set(&f->ext, ED_EDITMASK, nullptr, 0) < 0 || ext_edit_set(&f->ext, 43, nullptr, 0) < 0)
    return PR_E_MALLOC;
  // The high four bits hold other flags and must survive: 0x35 with filter 2 becomes 0x32.
  for (int i = 0; i < f->n_elems; ++i)
    f->elems[i].eflags[0] = static_cast<uint8_t>((f->elems[i].eflags[0] & 0xF0) | a->ival);
  // The scroll record has its own copy of the element flags, which must agree with the elements.
  if (f->scroll)
    f->scroll->elem_flags[0] = static_cast<uint8_t>((f->scroll->elem_flags[0] & 0xF0) | a->ival);
  return 0;
}

int case_get(prop_access *a) {
  fld_record *f = field_of(a);
  int e = 0;
  // An item that no element shows falls back to the first element here, whereas case_set returns
  // an error for it.
  if (a->item && fw::props::field_item_element(a, &e) < 0) e = 0;
  uint8_t b = f->elems[e].eflags[1];
  return prop_result_int(a, b & 0x02 ? 1 : b & 0x04 ? 2 : 0);
}
int case_set(prop_access *a) {
  fld_record *f = field_of(a);
  // Bits 0x02 and 0x04 exclude each other. A value other than 1 or 2 clears both; with value 2 a
  // byte of 0x47 becomes 0x45.
  uint8_t bit = a->ival == 1 ? 0x02 : a->ival == 2 ? 0x04 : 0;
  // Item 0 changes the whole field; another item narrows the range to the one element it
  // addresses.
  int from = 0, to = f->n_elems - 1;
  if (a->item) {
    int e = 0;
    int rc = fw::props::field_item_element(a, &e);
    if (rc < 0) return rc;
    from = to = e;
  }
  for (int i = from; i <= to; ++i)
    f->elems[i].eflags[1] = static_cast<uint8_t>((f->elems[i].eflags[1] & ~0x06) | bit);
  return 0;
}

int justify_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (fw::props::field_word_wrapped(f)) return PR_E_PROP;
  // This is bit 0x40 of the third flag byte; the same bit in the second one means word wrap.
  return prop_result_int(a, f->elems[0].eflags[2] & 0x40 ? 2 : 0);
}

// The type is not stored as a number: the presence of an EXT_LISTBOX node means 3 and its absence
// means 2.
int listbox_type_get(prop_access *a) {
  return prop_result_int(a, ext_find(&field_of(a)->ext, EXT_LISTBOX) ? 3 : 2);
}
int listbox_type_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival == 3) {
    // A second node must not be added, so setting 3 again does nothing.
    if (ext_find(&f->ext, EXT_LISTBOX)) return 0;
    ext_node *n = ext_new(EXT_LISTBOX, sizeof(ext_node) + 2 * sizeof(void *));
    if (!n) return PR_E_MALLOC;
    fld_ext_add(f, n);
    return 0;
  }
  // Values other than 3 all remove the node.
  fld_ext_remove(f, EXT_LISTBOX, 1);
  return 0;
}

int xml_error_get(prop_access *a) {
  return prop_result_bool(a, field_of(a)->state_flags & FS_XML_IMPORT_ERROR);
}
int xml_error_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival)
    f->state_flags |= FS_XML_IMPORT_ERROR;
  else
    f->state_flags &= static_cast<uint16_t>(~FS_XML_IMPORT_ERROR);
  return 0;
}

// The widget's text of one occurrence, or of one element with element
// addressing.
int label_get(prop_access *a) {
  fld_record *f = field_of(a);
  int item = a->item ? a->item : 1;
  if (a->flags & PROP_F_ELEMENT) {
    if (item > f->n_elems) return PR_E_ITEM;
    const char *t = f->elems[item - 1].text;
    // Element text fills the field's length with blanks, so trailing ones are dropped: "AB" in a
    // field of 5 returns length 2, and an all-blank element returns an empty string.
    int len = f->length;
    while (len > 0 && t[len - 1] == ' ') --len;
    return result_scratch(a, t, len);
  }
  char buf[256];
  // sm_o_getfield looks the field number up on the current screen, so the field's screen is made
  // current for the call. The former screen is restored before the result is tested, so an error
  // cannot leave the wrong one current.
  scr_record *prev = scr_make_current(f->screen);
  int len = sm_o_getfield(buf, f->elems[0].number, item);
  scr_make_current(prev);
  if (len < 0) return PR_E_ITEM;
  return result_scratch(a, buf, len);
}
int label_set(prop_access *a) {
  fld_record *f = field_of(a);
  int item = a->item ? a->item : 1;
  // Without element addressing the first element's number plus the occurrence names the target.
  int n = f->elems[0].number, occ = item;
  if (a->flags & PROP_F_ELEMENT) {
    if (item > f->n_elems) return PR_E_ITEM;
    n = f->elems[item - 1].number;
    // Turns a visible element into its occurrence: with top_occ 4, item 2 writes occurrence 5.
    occ = 1 + (f->scroll ? f->scroll->top_occ - 1 : 0) + (item - 1);
  }
  scr_record *prev = scr_make_current(f->screen);
  int rc = sm_o_putfield(n, occ, a->sval);
  scr_make_current(prev);
  return rc < 0 ? PR_E_ITEM : 0;
}

// Check digits: edit 15, an 8-byte record holding two decimal texts.
int check_digit_allowed(fld_record *f) {
  int w = f->widget_type;
  return w == WT_DATA || w == WT_TEXT || w == WT_COMBO || (w == WT_MULTILINE && !fw::props::field_word_wrapped(f));
}
int check_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (!check_digit_allowed(f)) return PR_E_OBJ_TYPE;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, 15, &len);
  // With no usable record the check digit reads as 0, but the minimum number of digits does not
  // exist.
  if (!d || len < 8) return a->property == PR_CHECK_DIGIT ? prop_result_int(a, 0) : PR_E_PROP;
  // The row parameter is a byte offset into the record: 2 for the check digit, 5 for the minimum
  // digits.
  int at = prop_row_parameter(a);
  // Two characters are copied and the zeros after them end the text; atoi skips the leading blank
  // of " 7".
  char text[4] = {static_cast<char>(d[at]), static_cast<char>(d[at + 1]), 0, 0};
  return prop_result_int(a, std::atoi(text));
}
int check_set(prop_access *a) {
  fld_record *f = field_of(a);
  // The upper limit of 99 keeps the number within the two characters each value has.
  int rc = prop_check_range(a, 0, 99);
  if (rc < 0) return rc;
  // A check digit of 0 removes the whole record, and the minimum digits go with it.
  if (a->property == PR_CHECK_DIGIT && a->ival == 0)
    return ext_edit_set(&f->ext, 15, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
  uint8_t rec[8];
  // A new record starts as blanks with a final NUL. An existing one is copied over it so that the
  // value not being set is kept.
  std::memset(rec, ' ', sizeof rec);
  rec[7] = 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, 15, &len);
  if (d && len >= 8) std::memcpy(rec, d, 8);
  char text[4];
  // Values below 10 are padded with a blank on the left: 7 is stored as " 7" and 42 as "42".
  std::snprintf(text, sizeof text, "%2d", a->ival);
  int at = prop_row_parameter(a);
  rec[at] = static_cast<uint8_t>(text[0]);
  rec[at + 1] = static_cast<uint8_t>(text[1]);
  return ext_edit_set(&f->ext, 15, rec, 8) < 0 ? PR_E_MALLOC : 0;
}

// These masks name widget codes by bit number; this one admits 0 to 13, 15 and 20, and kEvery adds
// 21.
constexpr uint32_t kAllButLink = wt_range(0, 13) | wt_bit(15) | wt_bit(20);
constexpr uint32_t kEvery = kAllButLink | wt_bit(21);
constexpr uint32_t kFuncs = wt_bit(0) | wt_range(2, 13) | wt_bit(20);
constexpr uint32_t kCards = wt_bit(15);
constexpr uint32_t kXml = wt_range(1, 3) | wt_bit(8) | wt_bit(9) | wt_bit(12) | wt_bit(15);

// Edits 37 and 50 appear under two property names each, but kFuncs leaves out code 15 and kCards
// holds nothing else, so one field answers to one of the names.
const prop_row_mask kEditRows[] = {
    {PR_MEMO1, 27, kEvery},        {PR_MEMO2, 28, kEvery},
    {PR_MEMO3, 29, kEvery},        {PR_MEMO4, 30, kEvery},
    {PR_MEMO5, 31, kEvery},        {PR_MEMO6, 32, kEvery},
    {PR_MEMO7, 33, kEvery},        {PR_MEMO8, 34, kEvery},
    {PR_MEMO9, 35, kEvery},        {PR_ENTRY_FUNCTION, 37, kFuncs},
    {PR_EXIT_FUNCTION, 50, kFuncs}, {PR_CARD_ENTRY_FUNC, 105, kCards},
    {PR_CARD_EXIT_FUNC, 106, kCards}, {PR_EXPOSE_FUNCTION, 108, kCards},
    {PR_HIDE_FUNCTION, 107, kCards}, {PR_TAB_ENTRY_FUNC, 37, kCards},
    {PR_TAB_EXIT_FUNC, 50, kCards}, {PR_EXTERNAL_HELP_TAG, 71, wt_bit(0) | wt_range(2, 13) | kCards | wt_bit(20)},
    {PR_VALIDATION_FUNC, 7, kAllButLink},
    {PR_DOUBLE_CLICK, 101, wt_range(1, 3) | wt_bit(9) | wt_bit(12) | wt_bit(13)},
    {PR_CALCULATION, 10, wt_range(0, 13) | wt_bit(20)},
    {PR_POPUP_MENU, 25, kFuncs},
    {PR_TABLE_LOOKUP, 44, wt_bit(0) | wt_bit(2) | wt_bit(3) | wt_bit(12)},
    {PR_WORD_WRAP_FUNC, 89, wt_range(0, 1) | wt_bit(3)},
    {PR_JAVA_TAG, 109, kAllButLink},
    {PR_COMMENTS, 58, kEvery},
    {PR_TOOLTIP, ED_TOOLTIP, kAllButLink},
    {PR_XML_POSTFIX, ED_XML_POSTFIX, kXml},
    {PR_XML_PREFIX, ED_XML_PREFIX, kXml},
    {0, 0, 0}};

constexpr uint32_t kTextish = wt_bit(0) | wt_range(2, 3) | wt_bit(12);

// Properties that need more than a plain edit read or write. The status text and XML tag are edits
// too, but their setters do extra work, so they stand here and not in kEditRows.
const prop_row_mask_fn kOwnRows[] = {
    {PR_STATUS_LINE_TEXT, 6, wt_bit(0) | wt_range(2, 13) | kCards | wt_bit(20), edit_get, status_text_set},
    {PR_XML_TAG, ED_XML_TAG, kXml, edit_get, prop_set_xml_tag},
    {PR_NAME, 0, kEvery, name_get, name_set},
    {PR_HIDDEN, 0, kAllButLink, hidden_get, hidden_set},
    {PR_FLDNUM, 0, kAllButLink, fldnum_get, nullptr},
    {PR_ID, 0, kEvery, prop_get_id, nullptr},
    {PR_WIDGET_TYPE, 0, kEvery, prop_get_widget_type, nullptr},
    {PR_C_TYPE, 0, wt_range(0, 12), prop_get_ctype, prop_set_ctype},
    {PR_PRECISION, 0, wt_range(0, 12), prop_get_ctype, prop_set_ctype},
    {PR_SIGN, 0, wt_range(0, 12), prop_get_ctype, prop_set_ctype},
    {PR_KEYSTROKE_FILTER, 0, kTextish, filter_get, filter_set},
    {PR_CONVERT_CASE, 0, kTextish, case_get, case_set},
    {PR_JUSTIFICATION, 0, wt_range(0, 3) | wt_range(6, 9) | wt_bit(12), justify_get, fw::props::field_justify_set},
    {PR_LISTBOX_TYPE, 0, wt_bit(9), listbox_type_get, listbox_type_set},
    {PR_XML_IMPORT_ERROR, 0, kXml, xml_error_get, xml_error_set},
    {PR_LABEL, 0, wt_bit(1) | wt_range(4, 7) | kCards, label_get, label_set},
    {PR_CARD, 0, kEvery, prop_get_card, prop_set_card},
    {0, 0, 0, nullptr, nullptr}};

// The second number is the offset within the record of edit 15, not an edit type as in other
// tables of this row format.
const prop_row_param kCheckRows[] = {{PR_CHECK_DIGIT, 2}, {PR_MINIMUM_DIGITS, 5}, {0, 0}};

}  // namespace

namespace fw::props {

bool field_mask_applies(const fld_record *f, uint32_t mask) {
  // Masking the code with 31 keeps the shift below the width of the mask; a shift by 32 or more
  // would be undefined.
  return (mask >> (f->widget_type & 31)) & 1;
}

// A field without elements counts as not wrapped, so elems[0] is not read.
bool field_word_wrapped(const fld_record *f) { return f->n_elems && (f->elems[0].eflags[1] & 0x40); }

// The element an item addresses: an occurrence mapped to the element that
// shows it, or an element number under element addressing.
int field_item_element(const prop_access *a, int *element) {
  auto *f = static_cast<const fld_record *>(a->object);
  if (!f->n_elems) return PR_E_ITEM;
  if (a->item == 0) {
    *element = 0;
    return 0;
  }
  int e = a->item;
  // An occurrence is turned into its place on the screen: with top_occ 5, occurrence 7 is the
  // third element, index 2. Occurrences scrolled out of view yield PR_E_ITEM, and *element is then
  // left unwritten.
  if (!(a->flags & PROP_F_ELEMENT) && f->scroll) e = a->item - (f->scroll->top_occ - 1);
  if (e < 1 || e > f->n_elems) return PR_E_ITEM;
  *element = e - 1;
  return 0;
}

// The list is filled on the first call because several row tables come from functions. The
// check-digit rows carry no mask, so check_get tests the widget type itself.
const prop_kind_desc *field_descs() {
  static const prop_kind_desc kField[] = {
      {OBJ_FIELD, kEditRows, PROP_ROW_MASK, masked_edit_get, prop_set_edit},
      {OBJ_FIELD, field_geometry_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, kOwnRows, PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, field_text_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, field_wrap_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, field_column_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, field_membership_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, field_value_rows(), PROP_ROW_MASK_FN, masked_row_get, masked_row_set},
      {OBJ_FIELD, kCheckRows, PROP_ROW_PARAM, check_get, check_set},
      {0, nullptr, 0, nullptr, nullptr}};
  return kField;
}

}  // namespace fw::props
