// Field properties that are texts and screens: help and selection screens
// with their automatic twins, the popup menu script, the password
// character, null texts, mnemonics, borders and titles.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/menus.h"
#include "executive/window_stack.h"
#include "display/display.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "foundation/hooks/presentation.h"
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

// Reads and writes the texts and screen names a field keeps in its edit list. The table at the end
// is the way in: a row names the property, an edit type or 0, the widget types and the getter and
// setter. Several properties share one handler and one edit record, so the null and border setters
// start from the old record and write it back whole with their own part changed. Whatever depends
// on the old edit, such as finding the occurrences that show the null text, has to be done before
// that write.
constexpr int ED_SUBMENU_SCRIPT = 18;  // popup menu script file

// ---- help and selection screens with their automatic twins ----

struct ScreenPair {
  // Edit types of the same screen name: the plain one and its automatic twin. The setters keep the
  // name under one of the two, and which one it is answers the automatic property.
  int plain, automatic;
};
ScreenPair pair_of(int property) {
  // The two help properties map to the help pair; any other property that gets here means the item
  // selection pair.
  return property == PR_HELP_SCREEN || property == PR_AUTO_HELP ? ScreenPair{ED_HELPSCR, ED_HARDHLP}
                                                                  : ScreenPair{ED_ITEMSCR, ED_HARDITM};
}

int screen_name_get(prop_access *a) {
  // Only the selection screen is refused on a word-wrapped field; help screens stay readable.
  if (a->property == PR_SELECTION_SCREEN && field_word_wrapped(field_of(a))) return PR_E_PROP;
  ScreenPair p = pair_of(a->property);
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), p.plain, &len);
  // The plain record wins; the automatic one is read only when there is no plain one.
  if (!d) d = ext_edit_data(edits(a), p.automatic, &len);
  if (!d || len < 1) return prop_result_str(a, "");
  return result_copy(a, reinterpret_cast<const char *>(d), len);
}

int screen_name_set(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  const char *name = a->sval ? a->sval : "";
  // Looked up before anything is written, because a new name must keep the automatic state of the
  // old one.
  bool automatic = ext_edit_find(edits(a), p.automatic) != nullptr;
  // An empty name removes both twins, and with them the automatic state.
  if (!*name) {
    if (remove_edit(edits(a), p.plain) < 0 || remove_edit(edits(a), p.automatic) < 0) return PR_E_MALLOC;
    return 0;
  }
  if (std::strlen(name) > 252) return PR_E_ERROR;
  // Writes under the type already in use and drops the other. With an automatic record present the
  // name stays automatic; with neither present it becomes plain.
  int keep = automatic ? p.automatic : p.plain, other = automatic ? p.plain : p.automatic;
  if (ext_edit_set_str(edits(a), keep, name) < 0) return PR_E_MALLOC;
  return remove_edit(edits(a), other);
}

int auto_get(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  return prop_result_bool(a, ext_edit_find(edits(a), p.automatic) != nullptr);
}

// Retypes an existing record; nothing to do without one.
int auto_set(prop_access *a) {
  ScreenPair p = pair_of(a->property);
  // Turning automatic on moves the name from the plain type to the automatic one, turning it off
  // moves it back. If the record already has the wanted type, nothing is found under the source
  // type and the call succeeds without a change.
  int from = a->ival ? p.plain : p.automatic, to = a->ival ? p.automatic : p.plain;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), from, &len);
  if (!d) return 0;
  // The name is copied out first, so the write to the list does not depend on the pointer into it.
  // strnlen stops at a terminator inside the record or at its length.
  std::string name(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
  if (ext_edit_set_str(edits(a), to, name.c_str()) < 0) return PR_E_MALLOC;
  // The source record goes last, so a failed write leaves the name where it was.
  return remove_edit(edits(a), from);
}

// ---- popup script file and password character ----

int edit_get(prop_access *a) { return prop_get_edit(a); }

int popup_script_set(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_SUBMENU_SCRIPT, &len);
  // A copy, since the old name is still needed after the edit is rewritten: to restore it when the
  // new script fails to load, or to unload the old script when it succeeds.
  std::string old = d ? std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len)) : "";
  const char *name = a->sval ? a->sval : "";
  // A popup installed on the field from the old script is taken off it.
  if (!old.empty() && old != name) {
    // The installed menu is touched only if the cursor's element on the current screen belongs to
    // this field.
    scr_record *cs = exe_current_screen();
    if (cs && cs->cur_elem && cs->cur_elem->field == field_of(a)) sm_menu_remove(MNS_FIELD);
  }
  if (ext_edit_set_str(edits(a), ED_SUBMENU_SCRIPT, *name ? name : nullptr) < 0) return PR_E_MALLOC;
  // While prop_modal_input_state is nonzero, or for an empty name, no script is loaded here and
  // the edit alone carries the value.
  if (prop_modal_input_state() || !*name) return 0;
  if (sm_mnscript_load(2, name) != 0) {
    // A script that does not load puts the old name back, so the edit does not keep a name that
    // was rejected.
    ext_edit_set_str(edits(a), ED_SUBMENU_SCRIPT, old.empty() ? nullptr : old.c_str());
    return PR_E_PROP_VAL;
  }
  // The old script is unloaded only after the new one has loaded; until then a failure can still
  // fall back on it.
  if (!old.empty()) sm_mnscript_unload(2, old.c_str());
  return 0;
}

int password_char_set(prop_access *a) {
  fld_record *f = field_of(a);
  // Just the first character of the value counts. A missing value, an empty one and a blank all
  // mean no password character and pass null to the edit.
  char c = a->sval ? a->sval[0] : '\0';
  if (pi_notify_hook)
    for (int i = 0; i < f->n_elems; ++i) pi_notify_hook(PI_N_FIELD_DATA, i + 1, &f->elems[i]);
  char text[2] = {c, 0};
  if (ext_edit_set_str(edits(a), ED_MASK_CHAR, c && c != ' ' ? text : nullptr) < 0) return PR_E_MALLOC;
  redraw(f);
  return 0;
}

// ---- null field, null text, repeating (edit 52: flag, then the text) ----

std::string trimmed(const std::string &t) {
  // Trims blanks only, not tabs or other white space; a text of nothing but blanks becomes empty.
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
}

// The text a field shows for an empty value under its null edit, trimmed
// of blanks (empty without the edit).
std::string null_display(fld_record *f) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_NULLFLD, &len);
  std::string out;
  if (d && len > 1) {
    std::string text(reinterpret_cast<const char *>(d + 1), strnlen(reinterpret_cast<const char *>(d + 1), len - 1));
    // With flag 'y' the text repeats over the field length, otherwise it appears once, cut at that
    // length. For length 5 and text "ab" that gives "ababa" or "ab". The check for an empty text
    // also keeps the modulo from dividing by zero.
    if (!text.empty())
      for (int i = 0; i < f->length && (d[0] == 'y' || i < static_cast<int>(text.size())); ++i)
        out += text[i % text.size()];
  }
  return trimmed(out);
}

// Occurrences (1-based) whose value is empty or the field's null display.
std::vector<int> occurrences_showing_null(fld_record *f) {
  std::vector<int> out;
  if (!f->screen || !f->n_elems) return out;
  // Worked out from the edit as it is now, so null_set calls this before it changes the edit.
  const std::string shown = null_display(f);
  // The sm_ calls below take a field number, which is looked up on the current screen, so the
  // field's own screen is made current and the previous one put back at the end.
  scr_record *prev = scr_make_current(f->screen);
  const int n = f->elems[0].number;
  int count = sm_num_occurs(n);
  // Covers at least the elements on the screen, even if fewer occurrences are reported.
  if (count < f->n_elems) count = f->n_elems;
  for (int occ = 1; occ <= count; ++occ) {
    const char *v = sm_o_fptr(n, occ);
    const std::string value = trimmed(v ? v : "");
    // Both sides are trimmed, so blanks used as padding do not affect the match.
    if (value.empty() || value == shown) out.push_back(occ);
  }
  scr_make_current(prev);
  return out;
}

// Writes an empty value to the given occurrences, after the edit has its new contents. The list
// comes from occurrences_showing_null and holds 1-based numbers.
void restore_empty(fld_record *f, const std::vector<int> &occurrences) {
  if (!f->screen || !f->n_elems) return;
  scr_record *prev = scr_make_current(f->screen);
  for (int occ : occurrences) sm_o_putfield(f->elems[0].number, occ, "");
  scr_make_current(prev);
}

int null_get(prop_access *a) {
  // The first byte is the repeat flag and the text starts at the second. A field without the edit
  // answers false for PR_NULL_FIELD, but the text and the repeat flag are then errors.
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_NULLFLD, &len);
  switch (a->property) {
    case PR_NULL_FIELD:
      return prop_result_bool(a, d != nullptr);
    case PR_NULL_TEXT:
      if (!d) return PR_E_PROP;
      return len > 1 ? result_copy(a, reinterpret_cast<const char *>(d + 1),
                                   strnlen(reinterpret_cast<const char *>(d + 1), len - 1))
                     : prop_result_str(a, "");
    default:  // repeating
      if (!d || field_word_wrapped(field_of(a))) return PR_E_PROP;
      return prop_result_bool(a, len >= 1 && d[0] == 'y');
  }
}

int null_set(prop_access *a) {
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_NULLFLD, &len);
  std::string rec;
  if (d && len >= 1) rec.assign(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
  // Without a record the work starts from a bare flag "n", so setting the text or the repeat flag
  // on a field that has no null edit creates one.
  if (rec.empty()) rec = "n";
  // Occurrences empty by the old null text are stored empty again so that
  // they show the new one (or none once the edit is gone).
  std::vector<int> empty = occurrences_showing_null(field_of(a));
  switch (a->property) {
    case PR_NULL_FIELD:
      if (!a->ival) {
        if (remove_edit(edits(a), ED_NULLFLD) < 0) return PR_E_MALLOC;
        restore_empty(field_of(a), empty);
        return 0;
      }
      // Turning the property on stores just the flag, so an earlier text and repeat setting are
      // dropped.
      rec = "n";
      break;
    case PR_NULL_TEXT:
      // 251 characters plus the flag byte make 252, the same limit the screen names have.
      if (a->sval && std::strlen(a->sval) > 251) return PR_E_ERROR;
      // Keeps the flag and replaces the text: "yold" with the new text "new" becomes "ynew".
      rec = rec.substr(0, 1) + (a->sval ? a->sval : "");
      break;
    default:
      rec[0] = a->ival ? 'y' : 'n';
      break;
  }
  if (ext_edit_set_str(edits(a), ED_NULLFLD, rec.c_str()) < 0) return PR_E_MALLOC;
  restore_empty(field_of(a), empty);
  return 0;
}

// ---- mnemonics (edit 56 holds the position minus 1) ----

int mnemonic_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (grid_member(f)) return PR_E_OBJ_TYPE;
  int b = edit_byte(edits(a), ED_MNEMONIC);
  // Without the edit the position is 0; a stored byte of 2 reads as position 3.
  if (a->property == PR_MNEMONIC_POSITION) return prop_result_int(a, b < 0 ? 0 : b + 1);
  // The position may lie beyond the element's visible text, and then there is no character to
  // return.
  if (b < 0 || b >= f->length) return prop_result_str(a, "");
  return result_copy(a, f->elems[0].text + b, 1);
}

// The presentation layer reads the new mnemonic position from each element.
void notify_mnemonic(fld_record *f) {
  if (!pi_notify_hook) return;
  for (int i = 0; i < f->n_elems; ++i) pi_notify_hook(PI_N_FIELD_LABEL, 0, &f->elems[i]);
}

// Both properties come down to one 1-based position, where 0 means no mnemonic and removes the
// edit. For a label "Save" the character "v" is found at offset 2, gives position 3 and is stored
// as 2.
int mnemonic_set(prop_access *a) {
  fld_record *f = field_of(a);
  int position = 0;
  if (a->property == PR_MNEMONIC_POSITION) {
    // The upper bound is the data length, which for a shifting field can exceed the visible
    // length.
    if (a->ival < 0 || a->ival > fw::props::field_data_length(f)) return PR_E_PROP_VAL;
    position = a->ival;
  } else if (a->sval && *a->sval) {
    const char *text = f->elems[0].text;
    // Takes the first exact match in the first element's text, with case respected; a character
    // that does not occur is refused and the edit stays as it was.
    const void *at = std::memchr(text, a->sval[0], f->length);
    if (!at) return PR_E_PROP_VAL;
    position = static_cast<int>(static_cast<const char *>(at) - text) + 1;
  }
  int rc = position ? store_byte(edits(a), ED_MNEMONIC, position - 1) : remove_edit(edits(a), ED_MNEMONIC);
  if (rc < 0) return rc;
  notify_mnemonic(f);
  return 0;
}

// ---- borders: edit 17 {style, spare byte, title} ----

constexpr int kBorderEdit = 17;

// The edit's presence is the border itself. Without it PR_BORDER is false and PR_BORDER_STYLE is
// 0, while PR_TITLE and PR_STYLE are errors.
int border_get(prop_access *a) {
  if (grid_member(field_of(a))) return PR_E_PROP;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), kBorderEdit, &len);
  switch (a->property) {
    case PR_BORDER:
      return prop_result_bool(a, d != nullptr);
    case PR_TITLE:
      if (!d) return PR_E_PROP;
      // The title starts after the style and spare bytes, so a record of two bytes or fewer has
      // none.
      return len > 2 ? result_copy(a, reinterpret_cast<const char *>(d + 2),
                                   strnlen(reinterpret_cast<const char *>(d + 2), len - 2))
                     : prop_result_str(a, "");
    default:  // style, border_style
      if (!d) return a->property == PR_STYLE ? PR_E_PROP : prop_result_int(a, 0);
      return prop_result_int(a, d[0]);
  }
}

int border_set(prop_access *a) {
  fld_record *f = field_of(a);
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), kBorderEdit, &len);
  std::vector<uint8_t> rec;
  // Padded to three bytes, so the style byte, the spare byte and an empty title's terminator are
  // there to build on even without an edit.
  if (d) rec.assign(d, d + len);
  while (rec.size() < 3) rec.push_back(0);
  switch (a->property) {
    case PR_BORDER:
      if (!a->ival) {
        if (remove_edit(edits(a), kBorderEdit) < 0) return PR_E_MALLOC;
        break;
      }
      // A border that is already there keeps its style and title; only a new one starts with style
      // 1 and no title.
      if (d) return 0;
      rec = {1, 0, 0};
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), 3) < 0) return PR_E_MALLOC;
      break;
    case PR_TITLE: {
      const char *t = a->sval ? a->sval : "";
      size_t n = std::strlen(t);
      // Lets through titles of up to 250 characters, since 250 + 5 is still below 256.
      if (n + 3 + 2 >= 256) return PR_E_PROP_VAL;
      rec.resize(2);
      // Replaces everything after the first two bytes by the title and its terminator. For "Hi"
      // the record is five bytes: style, spare, 'H', 'i' and 0.
      rec.insert(rec.end(), t, t + n + 1);
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), static_cast<int>(rec.size())) < 0) return PR_E_MALLOC;
      break;
    }
    default:
      if (a->ival < 0 || a->ival > 9) return PR_E_PROP_VAL;
      // A style needs an existing border; it does not create one, unlike a title.
      if (!d) return PR_E_PROP;
      rec[0] = static_cast<uint8_t>(a->ival);
      if (ext_edit_set(edits(a), kBorderEdit, rec.data(), static_cast<int>(rec.size())) < 0) return PR_E_MALLOC;
      // A new style only redraws; switching the border or changing the title also reports the
      // property change below.
      redraw(f);
      return 0;
  }
  redraw(f);
  notify_changed(f, 0);
  return 0;
}

// Ends with a zero row. The second column is an edit type or 0; the handlers of rows with 0 pick
// their edit themselves. PR_PASSWORD_CHAR uses min_max_get, so reading it is refused on a
// word-wrapped field.
const prop_row_mask_fn kRows[] = {
    {PR_PASSWORD_CHAR, ED_MASK_CHAR, kTexts, min_max_get, password_char_set},
    {PR_POPUP_SCRIPT_FILE, ED_SUBMENU_SCRIPT, kFuncs, edit_get, popup_script_set},
    {PR_HELP_SCREEN, ED_HELPSCR, kAllButLink, screen_name_get, screen_name_set},
    {PR_SELECTION_SCREEN, ED_ITEMSCR, kTexts, screen_name_get, screen_name_set},
    {PR_AUTO_HELP, ED_HARDHLP, kAllButLink, auto_get, auto_set},
    {PR_AUTO_ITEM, ED_HARDITM, kTexts, auto_get, auto_set},
    {PR_NULL_FIELD, 0, kNullable, null_get, null_set},
    {PR_NULL_TEXT, 0, kNullable, null_get, null_set},
    {PR_REPEATING, 0, kNullable, null_get, null_set},
    {PR_MNEMONIC_POSITION, 0, kButtons | wt_bit(15), mnemonic_get, mnemonic_set},
    {PR_MNEMONIC_CHARACTER, 0, kButtons, mnemonic_get, mnemonic_set},
    {PR_BORDER, 0, wt_bit(3) | wt_bit(9) | wt_bit(13) | wt_bit(20), border_get, border_set},
    {PR_STYLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {PR_BORDER_STYLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {PR_TITLE, 0, wt_bit(3) | wt_bit(9) | wt_bit(13), border_get, border_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
const prop_row_mask_fn *field_text_rows() { return kRows; }
}  // namespace fw::props
