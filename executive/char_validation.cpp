// Checking a typed character against the current field's character edit or
// the class of its edit-mask position.
#include <cctype>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/amounts.h"
#include "executive/edit_masks.h"
#include "executive/field_editing.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/patterns.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/util/char_class.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// CLASS_FIXED is negative so that it cannot collide with a mask class letter, which class_at reads
// as an unsigned char and which shares this int with the filter codes.
enum { CLASS_FIXED = -1, CLASS_ANY = 0 };

bool right(const fld_element *e) { return e->eflags[2] & EF2_RIGHT; }
int filter(const fld_element *e) { return e->eflags[0] & EF0_FILTER; }

// The class that decides a character at display position pos: the character
// edit, a mask class letter, or CLASS_FIXED.
int class_at(const fld_element *e, int pos) {
  // A position outside the data, or an element without text, counts as a blank. That is no
  // punctuation, so the filter itself becomes the class.
  const int f = filter(e);
  if (edit_elem_punct_fixed(e)) {
    const char c = pos >= 0 && pos < edit_fld_data_length(e->field) && e->text ? e->text[pos] : ' ';
    return txt_is_punct(static_cast<unsigned char>(c)) ? CLASS_FIXED : f;
  }
  if (f != PV_EDIT_MASK) return f;
  int n = 0;
  const char *mask = edit_mask_of(e->field, &n);
  if (!mask) return CLASS_ANY;
  if (edit_pos_is_fixed(e, pos)) return CLASS_FIXED;
  const int len = edit_fld_data_length(e->field);
  // The mask holds two bytes per position, the class letter second, and n counts the pairs. A
  // right-justified field lines the mask up with its last position: with 10 data positions and 4
  // pairs, position 6 uses pair 0 and position 9 uses pair 3, while position 5 gives -1 and counts
  // as fixed.
  const int pair = right(e) ? n - (len - pos) : pos;
  return pair >= 0 && pair < n ? static_cast<int>(static_cast<unsigned char>(mask[2 * pair + 1])) : int{CLASS_FIXED};
}

// The candidate as clearing it from position 0 leaves it: blanks, with the
// punctuation of a punctuation-fixed field and the literals of a mask kept.
std::string cleared(const fld_element *e, const std::string &shown) {
  std::string out(shown.size(), ' ');
  for (size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if (edit_elem_punct_fixed(e) ? txt_is_punct(c) : (filter(e) == PV_EDIT_MASK && edit_pos_is_fixed(e, int(i))))
      out[i] = shown[i];
  }
  return out;
}

// The part of a currency text that stands at t: how far it matches (a full
// stop in the symbol also matches a blank).
size_t skip_symbol(const std::string &t, size_t i, const char *symbol) {
  // The result is the number of characters matched, so a symbol that matches only in part still
  // moves the caller on by that part, and 0 means that not even the first character fits.
  size_t k = 0;
  for (; symbol[k] && i + k < t.size(); ++k)
    if (t[i + k] != symbol[k] && !(symbol[k] == '.' && t[i + k] == ' ')) break;
  return k;
}

// The number syntax over the whole candidate.
bool number_syntax(const fld_element *e, const std::string &t, char point) {
  edit_item_ref ref;
  const edit_amount_format *fmt = nullptr;
  if (edit_ref_of_element(&ref, const_cast<fld_element *>(e), 0, REF_STRUCTURE)) fmt = edit_amount_of(&ref);
  const char fill = fmt && fmt->fill ? static_cast<char>(fmt->fill) : ' ';
  const char sep = fmt ? static_cast<char>(fmt->separator) : 0;
  const char placement = fmt ? static_cast<char>(fmt->placement) : 0;
  const char *symbol = fmt ? fmt->currency_text : "";
  // Padding is dropped only on the side away from the justified edge. Blanks at the other end stay
  // in and make the syntax fail.
  size_t i = 0, end = t.size();
  if (right(e))
    while (i < end && (t[i] == ' ' || t[i] == fill)) ++i;
  else
    while (end > i && (t[end - 1] == ' ' || t[end - 1] == fill)) --end;
  const std::string s = t.substr(i, end - i);
  edit_ref_free(&ref, 0);
  // k walks over optional parts in a set order, and the text is accepted only if k reaches its
  // end. With ',' as separator and '.' as point, "-1,234.5" moves k to 1, 6, 7 and 8, its full
  // length, while "1.2.3" stops at 3 of 5. No digit is required, so a lone sign passes and a
  // number can be typed from its start.
  size_t k = 0;
  if (placement == 'l') k += skip_symbol(s, k, symbol);
  if (k < s.size() && (s[k] == '-' || s[k] == '+')) ++k;
  while (k < s.size() && (std::isdigit(static_cast<unsigned char>(s[k])) || (sep && s[k] == sep))) ++k;
  // With placement 'm' the currency text stands where the decimal point would. The point is tried
  // only when nothing of the symbol matched.
  size_t taken = placement == 'm' ? skip_symbol(s, k, symbol) : 0;
  if (!taken && k < s.size() && s[k] == point) taken = 1;
  if (taken) {
    k += taken;
    while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
  }
  if (placement == 'r') k += skip_symbol(s, k, symbol);
  return k == s.size();
}


// The pattern filter: the candidate up to the typed character must be a
// valid beginning of the field's keystroke pattern.
bool pattern_accepts(const fld_element *e, std::string cand, int pos, bool rarr) {
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&e->field->ext), ED_CCMASK, &len);
  if (!d || len <= 0) return true;
  std::string form(reinterpret_cast<const char *>(d), size_t(len));
  // Leading padding of a right-justified field is no part of the pattern. pos moves down with each
  // erased blank so that it still marks the same character.
  if (right(e))
    while (pos > 0 && !cand.empty() && cand[0] == ' ') {
      cand.erase(0, 1);
      --pos;
    }
  if (rarr && pos >= static_cast<int>(cand.size())) cand.append(size_t(pos) - cand.size() + 1, ' ');
  // Whatever follows pos is cut off, so text to the right of the cursor cannot cause a refusal.
  cand.resize(size_t(pos) + 1 <= cand.size() ? size_t(pos) + 1 : cand.size());
  if (rx_form_length(reinterpret_cast<const uint8_t *>(form.data()), len) < 0) return false;
  return rx_check_field(e->number, cand.c_str(), reinterpret_cast<const uint8_t *>(form.data()), 0, 0) == 0;
}

// The result is 0 whether or not the message is shown, so callers can return it directly as the
// rejected key.
int refuse(int message) {
  if (sm_option(OPT_CHAR_VAL_OPT, RT_OPTION_QUERY) == 1) sm_fquiet_err(message, nullptr);
  return 0;
}

// Applies the keystroke to the candidate at *pos.
void apply_key(const fld_element *e, std::string &cand, int *pos, int c, bool clear) {
  // The candidate must not be empty, because the position is clamped to 0..len-1 and then written.
  // The hook is handed pos itself, so the position is read only after that call.
  const int len = static_cast<int>(cand.size());
  int d = 0;
  if (!clear && pi_notify_hook) d = pi_notify_hook(PI_N_SEL_LENGTH, e->number, pos);
  int p = *pos < 0 ? 0 : *pos >= len ? len - 1 : *pos;
  // The typed character replaces d selected ones, so d-1 places close up toward the justified
  // edge. With "ABCDEF", position 1 and d = 3, typing x gives "AxEF  " left-justified and "  AxEF"
  // right-justified, where the position becomes 3.
  if (d > 1) {
    const int extra = d - 1;
    if (right(e)) {
      for (int i = p - 1; i >= 0; --i)
        if (i + extra < len) cand[size_t(i + extra)] = cand[size_t(i)];
      for (int i = 0; i < extra && i < len; ++i) cand[size_t(i)] = ' ';
      p = p + extra < len ? p + extra : len - 1;
    } else {
      for (int i = p + 1; i < len; ++i) cand[size_t(i)] = i + extra < len ? cand[size_t(i + extra)] : ' ';
    }
  } else if (key_insert_mode()) {
    // Insertion keeps the length: a right-justified field loses its first character and a
    // left-justified one its last.
    if (right(e)) {
      for (int i = 0; i < p; ++i) cand[size_t(i)] = cand[size_t(i + 1)];
    } else {
      for (int i = len - 1; i > p; --i) cand[size_t(i)] = cand[size_t(i - 1)];
    }
  }
  // The position goes back to the caller because clamping or a replaced selection may have moved
  // it, and the class must be looked up where the character landed.
  cand[size_t(p)] = static_cast<char>(c);
  *pos = p;
}

}  // namespace

extern "C" {

char edit_decimal_symbol(const fld_element *e) {
  edit_item_ref ref;
  // The message file's decimal point is the default, and a decimal mark in the field's own amount
  // format overrides it.
  char point = static_cast<char>(msg_decimal_point());
  if (edit_ref_of_element(&ref, const_cast<fld_element *>(e), 0, REF_STRUCTURE)) {
    if (const edit_amount_format *fmt = edit_amount_of(&ref); fmt && fmt->decimal_mark) point = static_cast<char>(fmt->decimal_mark);
    edit_ref_free(&ref, 0);
  }
  return point;
}

int txt_is_punct(int c) { return c != ' ' && c > 0 && c < 256 && sm_ispunct(c) ? 1 : 0; }

int edit_elem_punct_fixed(const fld_element *e) {
  if (!e) return 0;
  const int f = filter(e);
  return f == PV_DIGITS_ONLY || f == PV_ALPHABETIC || f == PV_ALPHANUMERIC;
}

// Codes outside 1..255 come back unchanged, so this can be called with any key code before it is
// known to be a character.
int edit_char_case(int c, const uint8_t *bits) {
  if (c < 1 || c > 255 || !bits) return c;
  // Edit bits UPPER and LOWER live in the second flag byte; UPPER wins
  // when both are set.
  if (bits[1] & 0x02) return sm_islower(c) ? sm_toupper(c) : c;
  if ((bits[1] & 0x04) && sm_isupper(c)) return sm_tolower(c);
  return c;
}

int edit_cursor_pos(void) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  fld_element *e = s->cur_elem;
  // A yes/no field is always judged at its justified end, wherever the cursor stands.
  if (filter(e) == PV_YES_NO) return right(e) ? edit_fld_data_length(e->field) - 1 : 0;
  int off = e->field->cursor_offset;
  if (off < 0) off = 0;
  // For a shifted field the shift offset is added, turning the cursor offset into a position in
  // the whole data.
  if (e->field->tag_bits & 0x0001)
    if (auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&e->field->ext, EXT_SHIFT))) off += sh->offset;
  return off;
}

// Returns the character to store, which may differ from the key after case conversion, or 0 when
// it is refused. The field is not changed, as the key is tried on a copy of its text.
int edit_char_validate(int key, int clear) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  fld_element *e = s->cur_elem;
  const int len = edit_fld_data_length(e->field);
  int pos = edit_cursor_pos();
  std::string shown(e->text ? e->text : "", size_t(len));
  shown.resize(size_t(len), ' ');
  std::string cand = clear ? cleared(e, shown) : shown;
  const int c = edit_char_case(key, e->eflags);
  const bool rarr = key == KEY_RARR;
  if (!rarr && len > 0) apply_key(e, cand, &pos, c, clear != 0);
  // This comes before the KEY_RARR return because moving right must also leave a valid beginning
  // of the pattern. Under other filters that key passes unchecked.
  if (filter(e) == PV_REGULAR_EXP && ext_edit_find(&e->field->ext, ED_CCMASK))
    return pattern_accepts(e, cand, pos, rarr) ? c : refuse(SM_REXP_ERR);
  if (rarr) return c;
  const auto ch = static_cast<unsigned char>(c);
  const int cls = class_at(e, pos);
  switch (cls) {
    case CLASS_FIXED: return refuse(SM_POSN_ERR);
    case PV_DIGITS_ONLY: {
      if (!std::isdigit(ch)) return refuse(SM_DIG_ERR);
      // No blank may lie between the digit and the justified edge. In a left-justified "12   ", a
      // digit at position 2 passes, but at position 3 the blank at 2 refuses it.
      const size_t from = right(e) ? size_t(pos) : 0, to = right(e) ? cand.size() : size_t(pos);
      return cand.find(' ', from) < to ? refuse(SM_POSN_ERR) : c;
    }
    case PV_YES_NO: {
      const char *yes = msg_yes_letters(), *no = msg_no_letters();
      // A blank is answered with the first "no" letter, in the field's case.
      if (ch == ' ') return edit_char_case(static_cast<unsigned char>(no[0]), e->eflags);
      if (ch == static_cast<unsigned char>(yes[0]) || ch == static_cast<unsigned char>(yes[1]) ||
          ch == static_cast<unsigned char>(no[0]) || ch == static_cast<unsigned char>(no[1]))
        return c;
      return refuse(SM_YN_ERR);
    }
    case PV_ALPHABETIC: case 'X': return ch == ' ' || sm_isalpha(ch) ? c : refuse(SM_LET_ERR);
    case PV_ALPHANUMERIC: case 'A': return ch == ' ' || sm_isalnum(ch) ? c : refuse(SM_ANUM_ERR);
    case '9': return std::isdigit(ch) ? c : refuse(SM_DIG_ERR);
    case PV_NUMERIC: {
      // The character is checked alone first, then the whole candidate, so a wrong character and a
      // misplaced one give different messages.
      const char point = edit_decimal_symbol(e);
      if (ch != '+' && ch != '-' && !std::isdigit(ch) && ch != static_cast<unsigned char>(point))
        return refuse(SM_NUM_ERR);
      return number_syntax(e, cand, point) ? c : refuse(SM_POSN_ERR);
    }
    default: return c;
  }
}

}  // extern "C"
