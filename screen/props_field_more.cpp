// Field and widget properties (object kind 2): memberships (grid, group,
// table view, synchronised group, tab card), screens for help and selection,
// popup scripts, password characters, grid column settings, null texts,
// mnemonics, borders, justification, word wrap, selection, per-occurrence
// control strings and XML attributes.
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
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "report/report.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/props_app.h"
#include "screen/props_field.h"
#include "screen/props_tables.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

using fw::props::field_word_wrapped;

// Grid members are told apart by this bit of tag_bits. Their mnemonics and borders cannot be read,
// and their sync group is refused on the way to a set.
constexpr uint16_t kGridMember = 0x0080;
constexpr int ED_SUBMENU_SCRIPT = 18;  // popup menu script file

// The cast is unchecked, so these handlers may only be reached for an access whose object is a
// fld_record.
fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }
// Yields the address of the list head rather than the first node, the form in which the edit calls
// take the list they read or change.
ext_node **edits(prop_access *a) { return &field_of(a)->ext; }
bool grid_member(const fld_record *f) { return f->tag_bits & kGridMember; }
bool interactive(const prop_access *a) { return a->flags & PROP_F_INTERACTIVE; }
bool setting(const prop_access *a) { return a->flags & PROP_F_SET; }

// Copies into the scratch buffer so that edit data, which carries a length and may lack a
// terminator, leaves as a C string. A negative len means text is already terminated. Longer input
// is cut to kScratchSize - 1 bytes to leave room for the final zero.
int result_copy(prop_access *a, const char *text, int len = -1) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  if (len >= static_cast<int>(fw::mem::kScratchSize)) len = fw::mem::kScratchSize - 1;
  std::memcpy(out, text, len);
  out[len] = '\0';
  return prop_result_str(a, out);
}

// The first data byte of an edit, or -1 without it.
int edit_byte(ext_node **list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  return d && len >= 1 ? d[0] : -1;
}

// Only the low 8 bits of value survive, so callers pass small codes or a position that fits one
// byte.
int store_byte(ext_node **list, int type, int value) {
  uint8_t b = static_cast<uint8_t>(value);
  return ext_edit_set(list, type, &b, 1) < 0 ? PR_E_MALLOC : 0;
}

// Null data with length 0 is how an edit is deleted. Several setters express a default by the
// absence of the edit, so this is as much a way of storing a value as a cleanup.
int remove_edit(ext_node **list, int type) { return ext_edit_set(list, type, nullptr, 0) < 0 ? PR_E_MALLOC : 0; }

// Nothing is painted here: the field and each of its on-screen elements are only flagged, and a
// later display pass does the work.
void redraw(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
}

void notify_field(int code, int arg, fld_record *f) {
  if (pi_notify_hook) pi_notify_hook(code, arg, f);
}

// The reference lives on this stack frame, so a hook may use it only for the length of the call.
void notify_changed(fld_record *f, int what) {
  if (!pi_notify_hook) return;
  obj_ref ref{OBJ_FIELD, f};
  pi_notify_hook(PI_N_PROP_CHANGED, what, &ref);
}

// ---- help and selection screens with their automatic twins ----

struct ScreenPair {
  // Both edits hold the same thing, a screen name. Which of the two types is present tells whether
  // the screen is automatic, so the setters below take care to leave just one of them.
  int plain, automatic;
};
ScreenPair pair_of(int property) {
  // Anything but the two help properties falls to the selection pair, so a new property routed
  // here would silently act on the selection screen.
  return property == PR_HELP_SCREEN || property == PR_AUTO_HELP ? ScreenPair{ED_HELPSCR, ED_HARDHLP}
                                                                  : ScreenPair{ED_ITEMSCR, ED_HARDITM};
}

// Reads the name from whichever twin exists, the plain one first. A field with neither gives an
// empty string, not an error; only the selection screen of a word-wrapped field is refused.
int screen_name_get(prop_access *a) {
  if (a->property == PR_SELECTION_SCREEN && field_word_wrapped(field_of(a))) return PR_E_PROP;
  ScreenPair p = pair_of(a->property);
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), p.plain, &len);
  if (!d) d = ext_edit_data(edits(a), p.automatic, &len);
  if (!d || len < 1) return prop_result_str(a, "");
  return result_copy(a, reinterpret_cast<const char *>(d), len);
}

// Changing the name keeps the automatic setting as it was, and an empty or null name removes both
// twins, which also drops that setting.
int screen_name_set(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  const char *name = a->sval ? a->sval : "";
  bool automatic = ext_edit_find(edits(a), p.automatic) != nullptr;
  if (!*name) {
    if (remove_edit(edits(a), p.plain) < 0 || remove_edit(edits(a), p.automatic) < 0) return PR_E_MALLOC;
    return 0;
  }
  if (std::strlen(name) > 252) return PR_E_ERROR;
  // For a help screen that is automatic now, keep is ED_HARDHLP and other is ED_HELPSCR; without
  // an automatic record the two are swapped, so a first name is stored as plain.
  int keep = automatic ? p.automatic : p.plain, other = automatic ? p.plain : p.automatic;
  // The name is stored before the other twin goes, so a failed store returns while that twin is
  // still in place.
  if (ext_edit_set_str(edits(a), keep, name) < 0) return PR_E_MALLOC;
  return remove_edit(edits(a), other);
}

int auto_get(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  // The mere presence of the automatic record is the answer; its contents are not looked at.
  return prop_result_bool(a, ext_edit_find(edits(a), p.automatic) != nullptr);
}

// Retypes an existing record; nothing to do without one.
int auto_set(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  int from = a->ival ? p.plain : p.automatic, to = a->ival ? p.automatic : p.plain;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), from, &len);
  // No record of the type to convert from means that the setting is already as asked or that no
  // screen is named. Both count as success, so turning a setting on before naming a screen leaves
  // no trace.
  if (!d) return 0;
  // The name is copied out first because d points into the edit list, which the next calls change.
  // strnlen stops at a terminator inside the data or at len, whichever comes first.
  std::string name(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
  if (ext_edit_set_str(edits(a), to, name.c_str()) < 0) return PR_E_MALLOC;
  return remove_edit(edits(a), from);
}

// ---- popup script file and password character ----

int edit_get(prop_access *a) { return prop_get_edit(a); }

// Stores the name first, then tries to load the script, and puts the old name back if the load
// fails. An empty or null name just removes the edit.
int popup_script_set(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_SUBMENU_SCRIPT, &len);
  // A copy is needed for the rollback and the unload below, since d refers to data that the next
  // store replaces.
  std::string old = d ? std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len)) : "";
  const char *name = a->sval ? a->sval : "";
  if (ext_edit_set_str(edits(a), ED_SUBMENU_SCRIPT, *name ? name : nullptr) < 0) return PR_E_MALLOC;
  // While prop_modal_input_state() is nonzero only the name is recorded, so a script that cannot
  // be loaded is not noticed at this point.
  if (prop_modal_input_state() || !*name) return 0;
  if (sm_mnscript_load(2, name) != 0) {
    ext_edit_set_str(edits(a), ED_SUBMENU_SCRIPT, old.empty() ? nullptr : old.c_str());
    return PR_E_PROP_VAL;
  }
  // The old script is released only once the new one has loaded, so a refused name leaves the
  // field with the script it had.
  if (!old.empty()) sm_mnscript_unload(2, old.c_str());
  return 0;
}

// Only the first character of the value counts. A blank, an empty string or null removes the edit,
// which turns the masking character off.
int password_char_set(prop_access *a) {
  fld_record *f = field_of(a);
  char c = a->sval ? a->sval[0] : '\0';
  // The hook hears of each element, numbered from 1, before the edit changes; the redraw comes
  // after.
  if (pi_notify_hook)
    for (int i = 0; i < f->n_elems; ++i) pi_notify_hook(1792, i + 1, &f->elems[i]);
  char text[2] = {c, 0};
  if (ext_edit_set_str(edits(a), ED_MASK_CHAR, c && c != ' ' ? text : nullptr) < 0) return PR_E_MALLOC;
  redraw(f);
  return 0;
}

// ---- grid column settings ----

int grid_column_edit_get(prop_access *a) {
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  return prop_get_edit(a);
}

// PENDING: grids (the grid frame of a member is redrawn); until the grid
// code lands only the presentation interface hears of the change.
int grid_column_changed(fld_record *f) {
  notify_field(3340, 0, f);
  redraw(f);
  return 0;
}

// The field is redrawn and the change announced only when the title was really stored; an error
// from prop_set_edit passes through untouched.
int column_title_set(prop_access *a) {
  int rc = prop_set_edit(a);
  return rc < 0 ? rc : grid_column_changed(field_of(a));
}

// sort_order: stored bytes 1..4 stand for lexicographic, numeric, date-time
// and custom.
constexpr int kSortValues[] = {2, 4, 1, 10};

// A missing edit reads as 2, lexicographic. Otherwise the stored byte indexes the table from 1:
// byte 3 picks kSortValues[2], which is 1, date-time. A byte outside 1 to 4 is reported as a range
// error.
int sort_order_get(prop_access *a) {
  if (field_word_wrapped(field_of(a))) return PR_E_PROP;
  int b = edit_byte(edits(a), 114);
  if (b < 0) return prop_result_int(a, 2);
  if (b < 1 || b > 4) return PR_E_RANGE;
  return prop_result_int(a, kSortValues[b - 1]);
}

int sort_order_set(prop_access *a) {
  // Zero doubles as "not found", which works because stored codes start at 1. A value of 10
  // matches at index 3 and becomes byte 4.
  int stored = 0;
  for (int i = 0; i < 4; ++i)
    if (kSortValues[i] == a->ival) stored = i + 1;
  if (!stored) return PR_E_RANGE;
  // Lexicographic order is the default, so it is kept as the absence of edit 114 and not as byte
  // 1. The getter accepts both forms.
  int rc = a->ival == 2 ? remove_edit(edits(a), 114) : store_byte(edits(a), 114, stored);
  // Edit 115 names the function of a custom order. It is dropped as soon as the order is anything
  // else, so that going back to custom later does not revive an old function.
  if (rc == 0 && a->ival != 10) rc = remove_edit(edits(a), 115);
  return rc;
}

// Byte 1 gives 1 and byte 2 gives 10, the custom action. No edit (edit_byte returns -1) and
// unknown bytes both read as 0, no action.
int click_action_value(prop_access *a) {
  int b = edit_byte(edits(a), 113);
  return b == 1 ? 1 : b == 2 ? 10 : 0;
}

int click_action_get(prop_access *a) {
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  return prop_result_int(a, click_action_value(a));
}

int click_action_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 1 && a->ival != 10) return PR_E_RANGE;
  // Action 0 is stored by removing the edit, 1 as byte 1 and 10 as byte 2, the exact reverse of
  // click_action_value.
  int rc = a->ival == 0 ? remove_edit(edits(a), 113) : store_byte(edits(a), 113, a->ival == 1 ? 1 : 2);
  // As with sorting, the function in edit 110 belongs to the custom action alone and goes when
  // another action is chosen.
  if (rc == 0 && a->ival != 10) rc = remove_edit(edits(a), 110);
  return rc;
}

// The function edits of custom sorting and clicking are read only while the
// setting they serve is custom.
int custom_func_get(prop_access *a) {
  if (a->property == PR_SORT_ORDER_FUNC) {
    if (field_word_wrapped(field_of(a))) return PR_E_PROP;
    // Byte 4 is what sort_order_set stores for the custom value 10; with another order the
    // function is refused even if edit 115 is present.
    if (edit_byte(edits(a), 114) != 4) return PR_E_PROP;
  } else if (!fw::props::grid_capable(field_of(a)->widget_type) || click_action_value(a) != 10) {
    return PR_E_PROP;
  }
  return prop_get_edit(a);
}

int arrow_get(prop_access *a) {
  if (!fw::props::grid_capable(field_of(a)->widget_type)) return PR_E_PROP;
  bool hidden = a->property == PR_COLUMN_ARROW_HIDDEN;
  int b = edit_byte(edits(a), hidden ? 111 : 112);
  // The two properties have opposite defaults: without an edit the arrow counts as hidden (1), and
  // its direction as 0.
  if (b < 0) return prop_result_int(a, hidden ? 1 : 0);
  if (b != 1 && b != 2) return PR_E_RANGE;
  // Byte 1 means the non-default value and byte 2 the default. For the hidden property byte 1
  // reads as 0 and byte 2 as 1; for the direction byte 1 reads as 1 and byte 2 as 0.
  return prop_result_int(a, hidden ? (b == 1 ? 0 : 1) : (b == 1 ? 1 : 0));
}

int arrow_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 1) return PR_E_RANGE;
  bool hidden = a->property == PR_COLUMN_ARROW_HIDDEN;
  int type = hidden ? 111 : 112;
  // Only the value that differs from the default is stored, always as byte 1. Byte 2 is understood
  // when read but never written here.
  bool store = hidden ? a->ival == 0 : a->ival == 1;
  int rc = store ? store_byte(edits(a), type, 1) : remove_edit(edits(a), type);
  return rc < 0 ? rc : grid_column_changed(field_of(a));
}

// ---- null field, null text, repeating (edit 52: flag, then the text) ----

std::string trimmed(const std::string &t) {
  // Only blanks are cut, not tabs or other white space. For "  ab " b is 2 and e is 3, which gives
  // "ab"; a text of blanks alone becomes empty.
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// The text a field shows for an empty value under its null edit, trimmed
// of blanks (empty without the edit).
std::string null_display(fld_record *f) {
  // Builds what the field would show for a null value. With length 5 and the text "ab", flag 'y'
  // repeats it to "ababa", while another flag shows it once as "ab", cut at the field length.
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_NULLFLD, &len);
  std::string out;
  if (d && len > 1) {
    std::string text(reinterpret_cast<const char *>(d + 1), strnlen(reinterpret_cast<const char *>(d + 1), len - 1));
    // An empty text must be skipped, since the loop takes its index modulo the text size.
    if (!text.empty())
      for (int i = 0; i < f->length && (d[0] == 'y' || i < static_cast<int>(text.size())); ++i)
        out += text[i % text.size()];
  }
  // The result is trimmed because occurrences_showing_null compares it with trimmed values.
  return trimmed(out);
}

// Occurrences (1-based) whose value is empty or the field's null display.
std::vector<int> occurrences_showing_null(fld_record *f) {
  // Must run before the null edit is changed, since it recognises empty occurrences by the old
  // null text. An unattached field or one without elements yields an empty list.
  std::vector<int> out;
  if (!f->screen || !f->n_elems) return out;
  const std::string shown = null_display(f);
  // Field numbers are resolved against the current screen, so the field's own screen is made
  // current for the loop and the previous one is put back before returning.
  scr_record *prev = scr_make_current(f->screen);
  const int n = f->elems[0].number;
  int count = sm_num_occurs(n);
  // The count is raised to at least the number of on-screen elements, so that elements beyond the
  // reported occurrences are examined too.
  if (count < f->n_elems) count = f->n_elems;
  for (int occ = 1; occ <= count; ++occ) {
    const char *v = sm_o_fptr(n, occ);
    const std::string value = trimmed(v ? v : "");
    // A value equal to the null display counts as null, so text that a user typed in exactly that
    // form is also emptied by null_set.
    if (value.empty() || value == shown) out.push_back(occ);
  }
  scr_make_current(prev);
  return out;
}

// Takes the list that occurrences_showing_null made earlier. Putting an empty string lets the
// field show the null text in force now.
void restore_empty(fld_record *f, const std::vector<int> &occurrences) {
  if (!f->screen || !f->n_elems) return;
  scr_record *prev = scr_make_current(f->screen);
  for (int occ : occurrences) sm_o_putfield(f->elems[0].number, occ, "");
  scr_make_current(prev);
}

int null_get(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_NULLFLD, &len);
  switch (a->property) {
    case PR_NULL_FIELD:
      return prop_result_bool(a, d != nullptr);
    case PR_NULL_TEXT:
      // Without the null edit there is no text to speak of, so the property is refused; an edit
      // with only its flag byte gives an empty text instead.
      if (!d) return PR_E_PROP;
      return len > 1 ? result_copy(a, reinterpret_cast<const char *>(d + 1),
                                   strnlen(reinterpret_cast<const char *>(d + 1), len - 1))
                     : prop_result_str(a, "");
    default:  // repeating
      if (!d || field_word_wrapped(field_of(a))) return PR_E_PROP;
      return prop_result_bool(a, len >= 1 && d[0] == 'y');
  }
}

// Works on a copy of the whole record, flag first and text after it, and changes only the part
// that belongs to the property. A missing or empty record starts as "n", so setting the text or
// the repeating flag also makes the field a null field.
int null_set(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_NULLFLD, &len);
  std::string rec;
  if (d && len >= 1) rec.assign(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
  if (rec.empty()) rec = "n";
  switch (a->property) {
    case PR_NULL_FIELD:
      if (!a->ival) return remove_edit(edits(a), ED_NULLFLD);
      // Switching the null field on resets the record to a lone flag, which discards an earlier
      // text and repeat setting.
      rec = "n";
      break;
    case PR_NULL_TEXT:
      // With the flag byte in front, 251 characters of text make a record of 252, the limit the
      // other string setters here use.
      if (a->sval && std::strlen(a->sval) > 251) return PR_E_ERROR;
      // Only the first character, the flag, is kept: a record "yold" given the text "none" becomes
      // "ynone".
      rec = rec.substr(0, 1) + (a->sval ? a->sval : "");
      break;
    default:
      rec[0] = a->ival ? 'y' : 'n';
      break;
  }
  // Occurrences empty by the old null text are stored empty again so that
  // they show the new one.
  std::vector<int> empty = occurrences_showing_null(field_of(a));
  if (ext_edit_set_str(edits(a), ED_NULLFLD, rec.c_str()) < 0) return PR_E_MALLOC;
  restore_empty(field_of(a), empty);
  return 0;
}

// ---- mnemonics (edit 56 holds the position minus 1) ----

int mnemonic_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (grid_member(f)) return PR_E_OBJ_TYPE;
  int b = edit_byte(edits(a), ED_MNEMONIC);
  // Callers see positions from 1, with 0 for no mnemonic, so a stored byte 0 is reported as 1.
  if (a->property == PR_MNEMONIC_POSITION) return prop_result_int(a, b < 0 ? 0 : b + 1);
  // A position may lie in the hidden part of a shifting field. The displayed text has only
  // f->length characters, so beyond that the character is reported as empty.
  if (b < 0 || b >= f->length) return prop_result_str(a, "");
  return result_copy(a, f->elems[0].text + b, 1);
}

// The hook gets one call per element with a small record of element and position, where position
// counts from 1 and 0 means that the mnemonic was removed. The record is valid only during the
// call.
void notify_mnemonic(fld_record *f, int position) {
  if (!pi_notify_hook) return;
  for (int i = 0; i < f->n_elems; ++i) {
    struct {
      fld_element *element;
      int position;
    } req{&f->elems[i], position};
    pi_notify_hook(1804, 0, &req);
  }
}

// Both properties are reduced to one position counted from 1, where 0 removes the edit. An empty
// or null character also ends up as 0.
int mnemonic_set(prop_access *a) {
  fld_record *f = field_of(a);
  int position = 0;
  if (a->property == PR_MNEMONIC_POSITION) {
    // A position may reach to the end of the data, past the shown part, whereas the search for a
    // character below covers only the displayed text.
    if (a->ival < 0 || a->ival > fw::props::field_data_length(f)) return PR_E_PROP_VAL;
    position = a->ival;
  } else if (a->sval && *a->sval) {
    const char *text = f->elems[0].text;
    // The search is case-sensitive and takes the first match, bounded by the field length and not
    // by a terminator. In "Save" the character 'v' lies at offset 2, giving position 3 and stored
    // byte 2.
    const void *at = std::memchr(text, a->sval[0], f->length);
    if (!at) return PR_E_PROP_VAL;
    position = static_cast<int>(static_cast<const char *>(at) - text) + 1;
  }
  int rc = position ? store_byte(edits(a), ED_MNEMONIC, position - 1) : remove_edit(edits(a), ED_MNEMONIC);
  if (rc < 0) return rc;
  notify_mnemonic(f, position);
  return 0;
}

// ---- borders: edit 17 {style, spare byte, title} ----

constexpr int kBorderEdit = 17;

int border_get(prop_access *a) {
  if (grid_member(field_of(a))) return PR_E_PROP;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), kBorderEdit, &len);
  switch (a->property) {
    case PR_BORDER:
      return prop_result_bool(a, d != nullptr);
    case PR_TITLE:
      if (!d) return PR_E_PROP;
      // The title starts at the third byte, after the style and the spare byte; a record too short
      // to hold one reads as an empty title.
      return len > 2 ? result_copy(a, reinterpret_cast<const char *>(d + 2),
                                   strnlen(reinterpret_cast<const char *>(d + 2), len - 2))
                     : prop_result_str(a, "");
    default:  // style, border_style
      // The two style properties differ only without a border: PR_STYLE is refused, while
      // PR_BORDER_STYLE answers 0.
      if (!d) return a->property == PR_STYLE ? PR_E_PROP : prop_result_int(a, 0);
      return prop_result_int(a, d[0]);
  }
}

// Edits a copy of the record, padded with zeros to three bytes, and stores it whole. Presence of
// the edit is what makes a border, so the border property adds or deletes it and the others
// rewrite its contents.
int border_set(prop_access *a) {
  fld_record *f = field_of(a);
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), kBorderEdit, &len);
  std::vector<uint8_t> rec;
  if (d) rec.assign(d, d + len);
  while (rec.size() < 3) rec.push_back(0);
  switch (a->property) {
    case PR_BORDER:
      if (!a->ival) {
        if (remove_edit(edits(a), kBorderEdit) < 0) return PR_E_MALLOC;
        break;
      }
      // A border that is already there keeps its style and title, and nothing is redrawn or
      // announced.
      if (d) return 0;
      // A new border starts with style 1 and an empty title, whose terminator is the last zero.
      rec = {1, 0, 0};
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), 3) < 0) return PR_E_MALLOC;
      break;
    case PR_TITLE: {
      const char *t = a->sval ? a->sval : "";
      size_t n = std::strlen(t);
      // Besides the text the sum counts style, spare byte and terminator, plus 2 more, so the
      // longest title accepted has 250 characters.
      if (n + 3 + 2 >= 256) return PR_E_PROP_VAL;
      // Cutting to two bytes drops the old title but keeps the style; the insert then appends the
      // new text together with its terminator.
      rec.resize(2);
      rec.insert(rec.end(), t, t + n + 1);
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), static_cast<int>(rec.size())) < 0) return PR_E_MALLOC;
      break;
    }
    default:
      // Styles run from 0 to 9 and need an existing border. This path returns on its own after the
      // redraw and so skips the change notice that the other two properties send.
      if (a->ival < 0 || a->ival > 9) return PR_E_PROP_VAL;
      if (!d) return PR_E_PROP;
      rec[0] = static_cast<uint8_t>(a->ival);
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), static_cast<int>(rec.size())) < 0) return PR_E_MALLOC;
      redraw(f);
      return 0;
  }
  redraw(f);
  notify_changed(f, 0);
  return 0;
}

// ---- justification and word wrap ----

}  // namespace

namespace fw::props {
// Accepts 0 for left and 2 for right. The contents of the occurrences are saved, emptied, and put
// back after the flags change, because the alignment lies in the stored text itself as leading
// blanks.
int field_justify_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 2) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  scr_record *prev = scr_make_current(f->screen);
  int n = f->n_elems;
  // Off-screen occurrences of a scrolling field must be realigned too, so the larger of the
  // element count and the scrolling maximum is used.
  if (f->scroll && f->scroll->max_occurs > n) n = f->scroll->max_occurs;
  std::vector<std::string> saved;
  char buf[256];
  for (int occ = 1; occ <= n; ++occ) {
    int len = sm_o_getfield(buf, f->elems[0].number, occ);
    // Reading stops at the first occurrence that cannot be fetched; only those saved up to then
    // are emptied and rewritten.
    if (len < 0) break;
    saved.emplace_back(buf, len);
  }
  for (size_t occ = 1; occ <= saved.size(); ++occ) sm_o_putfield(f->elems[0].number, static_cast<int>(occ), "");
  // Bit 0x40 of flag byte 2 stands for right justification. It is changed in each element and in
  // the scrolling record alike so that the two agree.
  auto apply = [&](uint8_t &b) { b = static_cast<uint8_t>(a->ival == 2 ? b | 0x40 : b & ~0x40); };
  for (int i = 0; i < f->n_elems; ++i) apply(f->elems[i].eflags[2]);
  if (f->scroll) apply(f->scroll->elem_flags[2]);
  notify_field(3339, a->ival, f);
  // Stored back, the texts are justified anew.
  for (size_t occ = 1; occ <= saved.size(); ++occ) {
    std::string text = saved[occ - 1];
    if (a->ival == 2) {
      size_t first = text.find_first_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first);
      // With length 6, "  ab" is first stripped to "ab" and then gets four blanks in front. A text
      // as long as the field or longer is left unpadded, which also keeps the subtraction from
      // wrapping around.
      if (text.size() < f->length) text.insert(0, f->length - text.size(), ' ');
    } else {
      size_t first = text.find_first_not_of(' ');
      text = first == std::string::npos ? "" : text.substr(first);
    }
    sm_o_putfield(f->elems[0].number, static_cast<int>(occ), text.c_str());
  }
  // PENDING: field shifting (sm_oshift with 255 or -255 shifts the field
  // fully right or left); until it lands the shift offset is set directly.
  if (auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT)))
    sh->offset = static_cast<uint8_t>(a->ival == 2 ? sh->max_length - f->length : 0);
  scr_make_current(prev);
  redraw(f);
  return 0;
}
}  // namespace fw::props

namespace {

// Whether the field may wrap: the report writer's object hook decides when
// it is installed, else only multiline text can.
bool can_wrap(fld_record *f) {
  // A negative answer from the hook means that it does not decide, and the widget type settles the
  // matter.
  if (rw_hook) {
    int rc = rw_hook(31, 0, f);
    if (rc >= 0) return rc != 0;
  }
  return f->widget_type == WT_MULTILINE;
}

int word_wrap_get(prop_access *a) {
  fld_record *f = field_of(a);
  // A field that cannot wrap has no such property, which is different from a false answer for one
  // that can but does not.
  if (!can_wrap(f)) return PR_E_PROP;
  return prop_result_bool(a, field_word_wrapped(f));
}

// Rebuilds the field for the new mode in steps: flags, data length, conflicting edits, scrolling,
// contents. The first failure is kept in rc and later steps are skipped, but what was already
// changed is not rolled back.
int word_wrap_set(prop_access *a) {
  fld_record *f = field_of(a);
  scr_record *prev = scr_make_current(f->screen);
  int rc = 0;
  if (a->ival) {
    // Wrapped text is not right-justified, so the bit that field_justify_set keeps in flag byte 2
    // is cleared in elements and scrolling record.
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[2] &= static_cast<uint8_t>(~0x40);
    if (f->scroll) f->scroll->elem_flags[2] &= static_cast<uint8_t>(~0x40);
    // A wrapped field may not hold more per line than it shows, so a longer shifting length is
    // brought down to the displayed one.
    if (fw::props::field_data_length(f) != f->length) rc = fw::props::field_fset(f, fw::props::kFdShLeng, f->length);
    // These edits are removed when wrapping starts; types 2 and 3 among them are the minimum and
    // maximum value, which min_max_get refuses for a wrapped field.
    for (int type : {51, 43, 15, 57, 47, 12, 24, 20, 97, 3, 2, 45, 46})
      if (rc == 0 && remove_edit(&f->ext, type) < 0) rc = PR_E_MALLOC;
    for (int i = 0; i < f->n_elems && rc == 0; ++i) {
      fld_element &e = f->elems[i];
      // Bit 0x40 of flag byte 1 marks wrapping. The scrolling record gets the same bit further
      // down.
      e.eflags[1] |= 0x40;
      e.eflags[0] &= 0xF0;
      e.eflags[2] &= static_cast<uint8_t>(~0x80);
      e.eflags[3] &= 0xF0;
      e.attr &= ~0x08u;
    }
  } else {
    // Switching off clears just the wrap bit; the edits and justification removed when wrapping
    // was switched on do not come back.
    for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[1] &= static_cast<uint8_t>(~0x40);
  }
  if (rc == 0) {
    if (f->scroll) {
      bool alone = !f->scroll->sync;
      // Scrolling that has no more occurrences than elements serves no purpose without wrapping
      // and is dropped, unless a synchronised group still holds the field. With 5 elements and a
      // maximum of 20 it stays.
      if (!a->ival && alone && f->scroll->max_occurs == f->n_elems) {
        fld_drop_scrolling(f);
      } else {
        // Scrolling that stays loses its circular mode, whichever way the wrap setting goes.
        f->scroll->scflags &= static_cast<uint8_t>(~SC_CIRCULAR);
        if (a->ival) f->scroll->elem_flags[1] |= 0x40;
        else f->scroll->elem_flags[1] &= static_cast<uint8_t>(~0x40);
      }
    } else if (a->ival && !fld_make_scrolling(f, f->n_elems, 0x01, 0)) {
      rc = PR_E_MALLOC;
    }
  }
  if (rc == 0) {
    // The first n_elems occurrences are emptied whenever the property is set successfully, even to
    // the value it already had. A caller who needs the text must save it beforehand.
    for (int occ = 1; occ <= f->n_elems; ++occ) sm_o_putfield(f->elems[0].number, occ, "");
    notify_field(PI_N_FIELD_REMOVED, 1, f);
  }
  scr_make_current(prev);
  // The helper calls report lack of memory as -1, which is translated here; other negative codes
  // are passed on as they are.
  return rc < 0 ? (rc == -1 ? PR_E_MALLOC : rc) : 0;
}

// ---- memberships ----

int grid_get(prop_access *a) {
  fld_record *f = field_of(a);
  // The widget type matters only for an access that sets or is interactive; a plain read goes on
  // and answers 0.
  if (!fw::props::grid_capable(f->widget_type) && (setting(a) || interactive(a))) return PR_E_NO_SET;
  // PENDING: grids (grid_of_member gives the grid frame of a member); until
  // the grid code lands no field belongs to a grid.
  a->type = PROP_T_OBJID;
  a->ival = 0;
  return setting(a) ? 1 : 0;
}

int grid_set(prop_access *a) {
  fld_record *f = field_of(a);
  // Leaving a grid succeeds without doing anything, since no field is in one.
  if (a->ival == 0) return 0;
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_BOX || !(static_cast<obj_box *>(r->object)->bflags & BF_GRID)) return PR_E_OBJ_TYPE;
  // The target must lie on the field's own screen, which is checked only after the id has proved
  // to be a grid box.
  if (static_cast<obj_box *>(r->object)->screen != f->screen) return PR_E_BEYOND_SCREEN;
  // PENDING: grids (grid_add_member makes the field a column of the grid);
  // until the grid code lands a field cannot join a grid.
  return PR_E_MALLOC;
}

int group_get(prop_access *a) {
  fld_record *f = field_of(a);
  int w = f->widget_type;
  bool choosable = w == WT_DATA || w == WT_TOGGLE || w == WT_RADIO || w == WT_CHECK || w == WT_LIST;
  // Widgets that cannot belong to a group are refused for sets and interactive use only; a plain
  // read still reports a link that exists.
  if (!choosable && (setting(a) || interactive(a))) return PR_E_NO_SET;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  int rc = 0;
  if (link && link->group) {
    const char *name = obj_name(link->group);
    // The link's group is turned into a group record through its name on the field's screen. A
    // name that no longer resolves there is an error and not "no group".
    grp_record *g = name ? rt_group_by_name(name, f->screen) : nullptr;
    if (!g) return PR_E_OBJECT;
    rc = prop_result_obj(a, OBJ_GROUP, g);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int group_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival == 0) {
    fld_ext_remove(f, EXT_GROUP_LINK, 1);
    redraw(f);
  } else {
    obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
    if (!r || r->kind != OBJ_GROUP) return PR_E_OBJID;
    auto *g = static_cast<grp_record *>(r->object);
    if (g->screen != f->screen) return PR_E_BEYOND_SCREEN;
    // A group holds one kind of widget, judged by its first member. The index is checked for being
    // non-negative before the unsigned comparison, and the field itself is exempt in case it is
    // that first member.
    if (g->n_members > 0 && f->screen && g->first_elem >= 0 &&
        static_cast<uint32_t>(g->first_elem) < f->screen->n_elems) {
      fld_record *first = f->screen->elem_table[g->first_elem]->field;
      if (first != f && first->widget_type != f->widget_type) return PR_E_OBJ_TYPE;
    }
    // The old link goes only after the new group has passed the checks, so a refused id leaves the
    // membership alone. If attaching then fails, the field is left in no group.
    fld_ext_remove(f, EXT_GROUP_LINK, 1);
    if (fld_group_attach(f, g) != 0) return PR_E_MALLOC;
  }
  // The screen's group data is rebuilt after leaving as well as joining.
  if (f->screen) edit_groups_rebuild(f->screen);
  return 0;
}

int tableview_get(prop_access *a) {
  fld_record *f = field_of(a);
  auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
  int rc = 0;
  if (link && link->tview) {
    const char *name = obj_name(link->tview);
    // As with groups, the link leads to its object by name, so a table view missing from the
    // screen gives an error.
    obj_table_view *t = name ? obj_find_tableview(name, f->screen) : nullptr;
    if (!t) return PR_E_OBJECT;
    rc = prop_result_obj(a, OBJ_TVIEW, t);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int tableview_set(prop_access *a) {
  fld_record *f = field_of(a);
  obj_table_view *t = nullptr;
  if (a->ival) {
    obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
    if (!r || r->kind != OBJ_TVIEW) return PR_E_OBJID;
    t = static_cast<obj_table_view *>(r->object);
    if (t->screen != f->screen) return PR_E_BEYOND_SCREEN;
  }
  // The field leaves its old table view first, after the id has been checked. If joining the new
  // one fails, it belongs to none.
  if (ext_find(&f->ext, EXT_TVIEW)) tv_remove_member(f);
  if (t && tv_add_member(t, f) != 0) return PR_E_MALLOC;
  return 0;
}

int sync_group_get(prop_access *a) {
  fld_record *f = field_of(a);
  // This relies on the numeric order of the widget types: types above WT_CHECK are refused, with
  // WT_LIST as the one exception.
  bool refused = f->widget_type > WT_CHECK && f->widget_type != WT_LIST;
  if (refused && (setting(a) || interactive(a))) return PR_E_NO_SET;
  // A grid member can still be asked for its group, even interactively, but the set path is
  // refused.
  if (grid_member(f) && setting(a)) return PR_E_NO_SET;
  int rc = 0;
  if (f->scroll && f->scroll->sync) {
    rc = prop_result_obj(a, OBJ_SYNC, f->scroll->sync);
  } else {
    a->type = PROP_T_OBJID;
    a->ival = 0;
  }
  return rc < 0 ? rc : 1;
}

int sync_group_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->ival == 0) {
    grp_sync_detach(f);
    return 0;
  }
  obj_id_record *r = obj_id_lookup(a->flags & PROP_F_SPACE_BITS, a->ival);
  if (!r || r->kind != OBJ_SYNC) return PR_E_OBJID;
  auto *g = static_cast<grp_sync *>(r->object);
  if (g->screen != f->screen) return PR_E_BEYOND_SCREEN;
  int rc = grp_sync_attach(g, f);
  // Lack of memory comes back as -2; other negative results mean that the field does not suit the
  // group.
  if (rc == -2) return PR_E_MALLOC;
  return rc < 0 ? PR_E_PROP : 0;
}

// PENDING: tab decks (the deck of a card, its cards and members, and the
// layout of a deck); until the tab-deck code lands no card lies in a deck.
int deck_get(prop_access *) { return PR_E_OBJECT; }
int card_member_get(prop_access *) { return PR_E_PROP_ITEM; }
int card_number_get(prop_access *) { return PR_E_OBJ_TYPE; }

// ---- default and cancel buttons ----

int default_cancel_get(prop_access *a) {
  fld_record *f = field_of(a);
  bool def = scr_is_default_button(f->screen, &f->elems[0]);
  bool can = scr_is_cancel_button(f->screen, &f->elems[0]);
  // The two roles are packed into one number: 0 for neither, 1 for both, 2 for default only, 3 for
  // cancel only.
  return prop_result_int(a, def && can ? 1 : def ? 2 : can ? 3 : 0);
}

int default_cancel_set(prop_access *a) {
  if (a->ival < 0 || a->ival > 3) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  scr_record *s = f->screen;
  if (!s) return PR_E_PROP_VAL;
  // Unpacks the same coding. Setting 3 on the present default button gives def false and can true,
  // so its default role is cleared and the cancel role is set. Each role is touched only where it
  // differs from the current state.
  bool def = a->ival == 1 || a->ival == 2, can = a->ival == 1 || a->ival == 3;
  bool is_def = scr_is_default_button(s, &f->elems[0]), is_can = scr_is_cancel_button(s, &f->elems[0]);
  if (def && !is_def && scr_default_button_set(s, f->elems[0].number, 1) != 0) return PR_E_MALLOC;
  if (!def && is_def) scr_default_button_clear(s);
  if (can && !is_can && scr_cancel_button_set(s, f->elems[0].number, 1) != 0) return PR_E_MALLOC;
  if (!can && is_can) scr_cancel_button_clear(s);
  // The roles belong to the screen, so a change here can affect another button. The hook is
  // therefore called for each push button element, not just for this field.
  if (pi_notify_hook)
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (s->elem_table[i]->field->widget_type == WT_PUSH) pi_notify_hook(PI_N_FIELD_STATE, 0, s->elem_table[i]);
  return 0;
}

// ---- selection (edit bit 25) ----

// The field number and occurrence an access's item names: an element item
// the element's own occurrence (0), else the occurrence (item 0: the first).
int selected_item(prop_access *a, int *number, int *occ) {
  fld_record *f = field_of(a);
  if (!f->n_elems) return PR_E_ITEM;
  // Item 0 stands for the first one in both ways of addressing.
  int item = a->item ? a->item : 1;
  if (a->flags & PROP_F_ELEMENT) {
    if (item < 1 || item > f->n_elems) return PR_E_ITEM;
    *number = f->elems[item - 1].number;
    *occ = 0;
    return 0;
  }
  // A scrolling field accepts occurrences that are not on screen; without scrolling the elements
  // are the limit.
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (item < 1 || item > max) return PR_E_ITEM;
  *number = f->elems[0].number;
  *occ = item;
  return 0;
}

int selected_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (edit_select_mode(f) < 0 || !f->screen) return PR_E_PROP;
  int number = 0, occ = 0;
  int rc = selected_item(a, &number, &occ);
  if (rc < 0) return rc;
  scr_record *prev = scr_make_current(f->screen);
  // An occurrence of 0, set by selected_item, tells this call that number is an element's own
  // number.
  int on = edit_is_item_selected(number, occ);
  scr_make_current(prev);
  if (on < 0) return PR_E_PROP;
  return prop_result_bool(a, on);
}

// Clears the selection of every item of a single-selection group (or of
// the field alone when it is in none), before one item is selected.
void clear_single_selection(fld_record *f) {
  // A link with no group is treated like no link at all, so only the field itself is cleared.
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  grp_record *g = link ? link->group : nullptr;
  scr_record *s = f->screen;
  fld_record *last = nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *m = s->elem_table[i]->field;
    // The table lists elements, so a field with several appears repeatedly; skipping neighbours of
    // the same field saves clearing it again.
    if (m == last) continue;
    last = m;
    auto *ml = reinterpret_cast<fld_group_link *>(ext_find(&m->ext, EXT_GROUP_LINK));
    if (g ? !(ml && ml->group == g) : m != f) continue;
    // A link that records its own occurrence count takes precedence over the number of elements,
    // so off-screen members are cleared too.
    const int count = ml && ml->occurrences > 0 ? ml->occurrences : m->n_elems;
    // The bit is tested first and cleared only where set, so unselected items are left untouched.
    for (int occ = 1; occ <= count; ++occ)
      if (sm_o_bitop(m->elems[0].number, occ, BIT_TST, N_SELECTED) == 1)
        sm_o_bitop(m->elems[0].number, occ, BIT_CLR, N_SELECTED);
  }
}

// Selects or deselects one item. In a single-selection group the others are cleared first, so
// selecting an item replaces the old choice. An item that is out of range is reported as
// PR_E_ERROR, not with the code that selected_get gives.
int selected_set(prop_access *a) {
  fld_record *f = field_of(a);
  const int mode = edit_select_mode(f);
  if (mode < 0 || !f->screen) return PR_E_PROP;
  int number = 0, occ = 0;
  if (selected_item(a, &number, &occ) < 0) return PR_E_ERROR;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  // For a grouped field the group's own flag decides about single selection; the mode is consulted
  // only without a link.
  const bool single = link ? (link->group->gflags & GF_SINGLE) != 0 : mode == 1;
  if (!a->ival && mode == 1) return PR_E_PROP_VAL;  // one item must stay selected
  scr_record *prev = scr_make_current(f->screen);
  if (a->ival && single) clear_single_selection(f);
  const int op = a->ival ? BIT_SET : BIT_CLR;
  // An occurrence number goes to the occurrence call; 0 means that number already names one
  // element.
  int rc = occ ? sm_o_bitop(number, occ, op, N_SELECTED) : sm_bitop(number, op, N_SELECTED);
  scr_make_current(prev);
  if (rc < 0) return a->ival ? PR_E_PROP_VAL : PR_E_ERROR;
  int e = 0;
  // Only an item that is on screen has an element to mark, and field_item_element returns 0 when
  // it finds one.
  if (fw::props::field_item_element(a, &e) == 0) scr_mark_element(&f->elems[e]);
  return 0;
}

// ---- per-occurrence values: control strings, XML attributes, UTF-8 data ----

int occurrence_item(prop_access *a, int *occ) {
  // The item is read as an occurrence whatever the element flag says, which is why utf8_item
  // converts element numbers beforehand.
  fld_record *f = field_of(a);
  *occ = a->item ? a->item : 1;
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (*occ < 1 || *occ > max) return PR_E_ITEM;
  return 0;
}

int occ_get(prop_access *a) {
  fld_record *f = field_of(a);
  prop_occ_node *node = prop_occ_find(f, a->property);
  // Reading creates the node too when the field has none for this property, so a get can add to
  // the field. An occurrence without a value then reads as an empty string.
  if (!node) node = prop_occ_new(f, a->property);
  if (!node) return PR_E_ERROR;
  int occ = 0;
  int rc = occurrence_item(a, &occ);
  if (rc < 0) return rc;
  char buf[PROP_OCC_VALUE_MAX + 1];
  if (prop_occ_get(node, occ, buf) < 0) return prop_result_str(a, "");
  return result_copy(a, buf);
}

int occ_set(prop_access *a) {
  fld_record *f = field_of(a);
  int occ = 0;
  int rc = occurrence_item(a, &occ);
  // The item is checked before a node is made, so an occurrence out of range adds nothing to the
  // field.
  if (rc < 0) return rc;
  prop_occ_node *node = prop_occ_find(f, a->property);
  if (!node) node = prop_occ_new(f, a->property);
  if (!node || prop_occ_set(node, occ, a->sval ? a->sval : "") < 0) return PR_E_ERROR;
  return 0;
}

// UTF-8 copies: under element addressing the element is mapped to the
// occurrence it shows.
int utf8_item(prop_access *a) {
  fld_record *f = field_of(a);
  if (!(a->flags & PROP_F_ELEMENT) || !a->item) return 0;
  if (a->item < 1 || a->item > f->n_elems) return PR_E_ITEM;
  // With top_occ 4 the second element shows occurrence 2 + 3 = 5. The access itself is changed,
  // and the element flag is cleared so that the number is not converted twice.
  a->item += f->scroll ? f->scroll->top_occ - 1 : 0;
  a->flags &= ~PROP_F_ELEMENT;
  return 0;
}

// PENDING: XML exchange (xml_occ_utf8_data / xml_occ_utf8_set keep the
// UTF-8 copies in the field's tag-13 node); until it lands the copies live
// in the per-occurrence property store.
int utf8_get(prop_access *a) {
  int rc = utf8_item(a);
  return rc < 0 ? rc : occ_get(a);
}
int utf8_set(prop_access *a) {
  int rc = utf8_item(a);
  return rc < 0 ? rc : occ_set(a);
}

int min_max_get(prop_access *a) {
  if (field_word_wrapped(field_of(a))) return PR_E_PROP;
  return prop_get_edit(a);
}
int min_max_set(prop_access *a) {
  const char *t = a->sval && *a->sval ? a->sval : nullptr;
  if (t && std::strlen(t) > 252) return PR_E_ERROR;
  // One setter serves both limits: the edit type comes from the table row, 2 for the minimum and 3
  // for the maximum. An empty value removes the edit.
  return ext_edit_set_str(edits(a), prop_row_parameter(a), t) < 0 ? PR_E_MALLOC : 0;
}

// These masks have one bit per widget type number and say which widgets a row applies to. They are
// shared between rows, so widening one changes several properties at once.
constexpr uint32_t kAllButLink = wt_range(0, 13) | wt_bit(15) | wt_bit(20);
constexpr uint32_t kFuncs = wt_bit(0) | wt_range(2, 13) | wt_bit(20);
constexpr uint32_t kTexts = wt_bit(0) | wt_range(2, 3);
constexpr uint32_t kGridCols = wt_range(1, 2) | wt_bit(9);
constexpr uint32_t kSortable = wt_range(1, 3) | wt_bit(9);
constexpr uint32_t kNullable = wt_range(0, 9) | wt_range(12, 13);
constexpr uint32_t kButtons = wt_bit(1) | wt_range(4, 7);
constexpr uint32_t kXml = wt_range(1, 3) | wt_bit(8) | wt_bit(9) | wt_bit(12) | wt_bit(15);
constexpr uint32_t kNotLinks = wt_range(0, 13) | wt_bit(15);

// Each row gives the property, an edit type, the widget mask, the getter and the setter. Handlers
// that choose their own edit have 0 as edit type in many rows, and a null setter makes a property
// read-only. The row of zeros must stay last.
const prop_row_mask_fn kRows[] = {
    {PR_PASSWORD_CHAR, ED_MASK_CHAR, kTexts, min_max_get, password_char_set},
    {PR_POPUP_SCRIPT_FILE, ED_SUBMENU_SCRIPT, kFuncs, edit_get, popup_script_set},
    {PR_SORT_ORDER_FUNC, 115, kSortable, custom_func_get, prop_set_edit},
    {PR_COLUMN_CLICK_FUNC, 110, kGridCols, custom_func_get, prop_set_edit},
    {PR_COLUMN_TITLE, 92, kGridCols, grid_column_edit_get, column_title_set},
    {PR_HELP_SCREEN, ED_HELPSCR, kAllButLink, screen_name_get, screen_name_set},
    {PR_SELECTION_SCREEN, ED_ITEMSCR, kTexts, screen_name_get, screen_name_set},
    {PR_AUTO_HELP, ED_HARDHLP, kAllButLink, auto_get, auto_set},
    {PR_AUTO_ITEM, ED_HARDITM, kTexts, auto_get, auto_set},
    {PR_MINIMUM_VALUE, 2, kTexts | wt_bit(12), min_max_get, min_max_set},
    {PR_MAXIMUM_VALUE, 3, kTexts | wt_bit(12), min_max_get, min_max_set},
    {PR_CONTROL_STRING, 0, wt_bit(4) | wt_bit(9) | wt_bit(13), occ_get, occ_set},
    {PR_XML_ATTRIBUTES, 0, kXml, occ_get, occ_set},
    {PR_UTF8_DATA, 0, kXml, utf8_get, utf8_set},
    {PR_GRID, 0, kAllButLink, grid_get, grid_set},
    {PR_SORT_ORDER, 114, kSortable, sort_order_get, sort_order_set},
    {PR_COLUMN_CLICK_ACTION, 113, kGridCols, click_action_get, click_action_set},
    {PR_COLUMN_ARROW_HIDDEN, 111, kGridCols, arrow_get, arrow_set},
    {PR_COLUMN_ARROW_DIRECTION, 112, kGridCols, arrow_get, arrow_set},
    {PR_GROUP, 0, kAllButLink, group_get, group_set},
    {PR_TABLEVIEW, 0, kNotLinks, tableview_get, tableview_set},
    {PR_SYNC_GROUP, 0, kNotLinks, sync_group_get, sync_group_set},
    {PR_DECK, 0, wt_bit(15), deck_get, nullptr},
    {PR_MEMBER, 0, wt_bit(15), card_member_get, nullptr},
    {PR_CARD_NUMBER, 0, wt_bit(15), card_number_get, nullptr},
    {PR_NULL_FIELD, 0, kNullable, null_get, null_set},
    {PR_NULL_TEXT, 0, kNullable, null_get, null_set},
    {PR_REPEATING, 0, kNullable, null_get, null_set},
    {PR_MNEMONIC_POSITION, 0, kButtons | wt_bit(15), mnemonic_get, mnemonic_set},
    {PR_MNEMONIC_CHARACTER, 0, kButtons, mnemonic_get, mnemonic_set},
    {PR_BORDER, 0, wt_bit(3) | wt_bit(9) | wt_bit(13) | wt_bit(20), border_get, border_set},
    {PR_STYLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {PR_BORDER_STYLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {PR_TITLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {PR_WORD_WRAP, 0, wt_range(0, 1) | wt_bit(3), word_wrap_get, word_wrap_set},
    {PR_DEFAULT_CANCEL, 0, wt_bit(4), default_cancel_get, default_cancel_set},
    {PR_SELECTED, 0, wt_bit(0) | wt_range(5, 7) | wt_bit(9), selected_get, selected_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// Only a pointer is handed out, without a count, so the closing row of zeros is what tells a
// caller where to stop.
const prop_row_mask_fn *field_more_rows() { return kRows; }

bool grid_capable(int widget_type) {
  return widget_type == WT_LABEL || widget_type == WT_TEXT || widget_type == WT_LIST;
}

int field_data_length(fld_record *f) {
  // Without this tag bit the shift record is not even looked for. With the bit set but no record
  // found, the displayed length serves as the data length.
  if (!(f->tag_bits & 0x0001)) return f->length;
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return sh ? sh->max_length : f->length;
}
}  // namespace fw::props
