// Amount formatting: the currency entries, the formatting algorithm, taking
// the formatting off again, and the sm_amt_format family.
#include "executive/amounts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/messages.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Kinds up to REF_STORED_OCC carry a screen element in object, so the cast holds for them alone;
// for other kinds, or without an object, the result is null and callers treat the item as having
// no field.
fld_record *field_of(const edit_item_ref *ref) {
  int kind = ref->kind & REF_KIND_MASK;
  return kind <= REF_STORED_OCC && ref->object ? static_cast<fld_element *>(ref->object)->field : nullptr;
}

// Padding goes after the amount for a plain data field whose format asks for
// it, or for a widget whose item is not right-justified.
bool pad_after(const edit_amount_format *f, const edit_item_ref *ref) {
  const fld_record *fld = ref ? field_of(ref) : nullptr;
  if (!fld || fld->widget_type == WT_DATA) return f->left_justify != 0;
  return !(ref->elem_flags[2] & 0x40);
}

// Whether the dropped digits make the kept ones round up under the rule.
bool rounds_up(char rule, bool negative, const std::string &kept_int, const std::string &kept_frac,
               const std::string &dropped) {
  // The digits hold the magnitude without its sign, so the directed rules swap for a negative
  // amount: -1.25 to one decimal under '+' is cut to -1.2, under '-' it becomes -1.3. The '-' rule
  // has no case below because rounding a magnitude down is plain truncation.
  if (negative && (rule == '+' || rule == '-')) rule = rule == '+' ? '-' : '+';
  if (dropped.empty()) return false;
  switch (rule) {
    case '+': return dropped.find_first_not_of('0') != std::string::npos;
    case '.': return dropped[0] >= '5';
    // Half even: above or below half is settled by the first dropped digit and by a nonzero digit
    // after a 5. An exact half goes up only when the last kept digit is odd, so 2.5 stays 2 and
    // 3.5 becomes 4.
    case 'E': {
      if (dropped[0] > '5') return true;
      if (dropped[0] < '5') return false;
      if (dropped.find_first_not_of('0', 1) != std::string::npos) return true;
      // With no decimals kept, the last kept digit is the last integer digit.
      const std::string &last = kept_frac.empty() ? kept_int : kept_frac;
      return !last.empty() && ((last.back() - '0') & 1);
    }
    default: return false;
  }
}

// Adds one to the last place of integer and fraction digits together.
void carry_up(std::string &int_digits, std::string &frac) {
  // Nines turn to zeros and pass the carry left; the first other digit takes it and ends the work.
  // The integer digits are reached only when the whole fraction was nines or empty.
  for (size_t i = frac.size(); i-- > 0;) {
    if (frac[i] != '9') {
      ++frac[i];
      return;
    }
    frac[i] = '0';
  }
  for (size_t i = int_digits.size(); i-- > 0;) {
    if (int_digits[i] != '9') {
      ++int_digits[i];
      return;
    }
    int_digits[i] = '0';
  }
  // Each digit was a nine, so the number grows by a place: 9.99 becomes 10.00.
  int_digits.insert(0, "1");
}

bool zor4_decimal_handling() {
  return sm_prop_get_int(PR_APPLICATION, PR_ZOR4_DECIMAL_HANDLING) == 1;
}

}  // namespace

extern "C" {

const edit_amount_format *edit_amount_of(const edit_item_ref *ref) {
  if (!ref) return nullptr;
  const ext_edit_record *rec = fld_ref_edit(ref, ED_AMOUNT);
  // A record too short for the format is damage: the item is taken as plain.
  if (!rec || rec->len < 2 + EDIT_AMOUNT_SIZE) return nullptr;
  // The struct consists of 17 single bytes, so it has no padding or alignment need and can be laid
  // straight over the stored data.
  return reinterpret_cast<const edit_amount_format *>(rec->data);
}

// The entry is read by position: decimal mark, minimum and maximum decimals, separator, placement,
// currency text. It may end after any of them, and the rest keep the defaults set first. For
// example ".22,l$" gives mark '.', two decimals, separator ',' and "$" before the digits.
int edit_amt_currency_load(edit_amount_format *f) {
  if (!f) return -1;
  // This comes before the test for a currency code, so formats without one get their blank fill
  // too.
  if (f->fill == 0) f->fill = ' ';
  if (f->currency == 0) return 0;
  f->decimal_mark = static_cast<uint8_t>(msg_decimal_point());
  f->min_decimals = 0;
  f->max_decimals = 9;
  f->separator = 0;
  f->placement = 'l';
  std::memset(f->currency_text, 0, sizeof f->currency_text);
  const char *entry = sm_msgfind(SM_DECIMAL + f->currency);
  if (!entry || !*entry) return -1;
  const char *p = entry;
  // A blank here keeps the system mark, so a mark that really is a blank is written as 'b'.
  if (*p != ' ') f->decimal_mark = static_cast<uint8_t>(*p == 'b' ? ' ' : *p);
  if (!*++p) return 0;
  if (!is_digit(*p)) return -1;
  f->min_decimals = static_cast<uint8_t>(*p - '0');
  if (!*++p) return 0;
  if (!is_digit(*p)) return -1;
  f->max_decimals = static_cast<uint8_t>(*p - '0');
  if (!*++p) return 0;
  // 'n' means no separator and is stored as 0; 'b' stands for a blank.
  f->separator = static_cast<uint8_t>(*p == 'b' ? ' ' : *p == 'n' ? 0 : *p);
  if (!*++p) return 0;
  if (*p != 'l' && *p != 'm' && *p != 'r') return -1;
  f->placement = static_cast<uint8_t>(*p);
  ++p;
  std::strncpy(f->currency_text, p, 5);
  f->currency_text[5] = '\0';
  return 0;
}

int edit_amt_format_load(ext_node **edits) {
  int len = 0;
  const uint8_t *data = ext_edit_data(edits, ED_AMOUNT, &len);
  if (!data) return 0;
  edit_amount_format f{};
  // A shorter stored record fills only the front of the zeroed struct; a longer one is cut to the
  // struct's size.
  std::memcpy(&f, data, std::min<size_t>(static_cast<size_t>(len), EDIT_AMOUNT_SIZE));
  f.currency_text[5] = '\0';
  const int rc = edit_amt_currency_load(&f);
  // The store runs even after a refused entry, and its failure replaces the load's result.
  if (ext_edit_set(edits, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE) < 0) return -2;
  return rc;
}

// The text is split into integer and fraction digits, rounded, measured against the item's length
// and only then rebuilt, so a null result leaves the text as it was. With mark '.', separator ',',
// two decimals, "$" placed 'l' and length 10, "-1234.5" becomes "$-1,234.50".
char *edit_amt_format_text(char *text, const edit_amount_format *f, const edit_item_ref *ref) {
  if (!text || !f || !ref) return nullptr;
  const int length = ref->length;
  std::string in(text);
  if (in.empty()) {
    if (!f->format_empty) return text;
    in = "0";
  }
  // This looks at the digits before rounding: "0.00" is blanked, but 0.001 shown with two decimals
  // appears as 0.00. An empty text that was just turned into "0" is blanked as well.
  if (f->blank_zero && in.find_first_of("123456789") == std::string::npos) {
    text[0] = '\0';
    return text;
  }
  const bool negative = in[0] == '-';
  const char point = static_cast<char>(txt_clib_decimal_point());
  const char system_mark = static_cast<char>(msg_decimal_point());
  // The C library's point is looked for first, then the format's own mark or the system one. Other
  // characters that are not digits are skipped in the split, and a sign counts only as the first
  // character.
  size_t frac_at = in.find(point);
  if (frac_at == std::string::npos) frac_at = in.find(f->decimal_mark ? static_cast<char>(f->decimal_mark) : system_mark);
  std::string int_digits, frac;
  for (size_t i = 0; i < in.size(); ++i) {
    if (!is_digit(in[i])) continue;
    (frac_at != std::string::npos && i > frac_at ? frac : int_digits) += in[i];
  }
  // Surplus trailing zeros go before the length is compared with the maximum, and again after
  // rounding, since a carry can leave new ones: 1.999 with at most two decimals rounds to 2.00 and
  // shrinks to the minimum.
  const size_t min_dec = f->min_decimals, max_dec = f->max_decimals;
  while (frac.size() > min_dec && frac.back() == '0') frac.pop_back();
  if (frac.size() > max_dec) {
    std::string dropped = frac.substr(max_dec);
    frac.erase(max_dec);
    if (rounds_up(static_cast<char>(f->rounding), negative, int_digits, frac, dropped)) {
      if (int_digits.empty()) int_digits = "0";
      carry_up(int_digits, frac);
    }
    while (frac.size() > min_dec && frac.back() == '0') frac.pop_back();
  }
  if (frac.size() < min_dec) frac.append(min_dec - frac.size(), '0');
  if (int_digits.empty()) int_digits = "0";

  const std::string currency(f->currency_text, strnlen(f->currency_text, 5));
  const char placement = static_cast<char>(f->placement);
  // At least one integer digit is present by now, so the subtraction cannot wrap below zero. Six
  // digits give one separator, seven give two.
  const size_t groups = (int_digits.size() - 1) / 3;
  const size_t separators = f->separator ? groups : 0;
  // Under 'm' the currency text takes the mark's place and is already counted by its own length,
  // whether or not a fraction follows.
  const bool mark_shown = !frac.empty() && placement != 'm';
  const size_t need = (negative ? 1 : 0) + int_digits.size() + separators + currency.size() +
                      frac.size() + (mark_shown ? 1 : 0);
  if (static_cast<int>(need) > length) return nullptr;

  // Built from the left here; the order is the one the right-to-left build gives.
  std::string out;
  if (placement == 'l') out += currency;
  if (negative) out += '-';
  for (size_t i = 0; i < int_digits.size(); ++i) {
    // A separator goes in where the digits still to come are a multiple of three: in 1234 that is
    // before the 2.
    if (f->separator && i > 0 && (int_digits.size() - i) % 3 == 0) out += static_cast<char>(f->separator);
    out += int_digits[i];
  }
  if (placement == 'm')
    out += currency;
  else if (!frac.empty())
    out += f->decimal_mark ? static_cast<char>(f->decimal_mark) : system_mark;
  out += frac;
  if (placement == 'r') out += currency;
  const char fill = f->fill ? static_cast<char>(f->fill) : ' ';
  // The size of out equals need, which was checked against length, so this cannot go negative.
  const size_t pad = static_cast<size_t>(length) - out.size();
  if (pad_after(f, ref))
    out.append(pad, fill);
  else
    out.insert(0, pad, fill);
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

// Reads and writes the same buffer, the writer not overtaking the reader. Leading zeros, which may
// be fill, are held back until it is known whether one is needed: "0001.5" gives "1.5", "000.5"
// gives "0.5" and "000" gives "0".
char *edit_strip_amount(char *text, const edit_amount_format *f) {
  if (!text) return text;
  const char app_mark = static_cast<char>(msg_decimal_point());
  const char point = static_cast<char>(txt_clib_decimal_point());
  std::string mark;
  char separator = 0;
  if (f) {
    separator = static_cast<char>(f->separator);
    // A currency text in the middle is the decimal mark itself: with "DM" and the point '.',
    // "5DM20" becomes "5.20".
    if (f->placement == 'm' && f->currency_text[0])
      mark.assign(f->currency_text, strnlen(f->currency_text, 5));
    else
      mark = std::string(1, f->decimal_mark ? static_cast<char>(f->decimal_mark) : app_mark);
  } else {
    mark = std::string(1, app_mark);
  }
  const char *found = std::strstr(text, mark.c_str());
  // The text may already be a plain number with the C library's point. That point is accepted as
  // the mark unless it is the format's separator or the application property turns this off.
  if (!found && std::strchr(text, point) && point != separator && mark != std::string(1, point) &&
      !zor4_decimal_handling()) {
    mark = std::string(1, point);
    found = std::strchr(text, point);
  }
  enum { LEADING, ZEROS_DROPPED, WRITING } state = LEADING;
  char *w = text;
  for (const char *r = text; *r;) {
    if (found && r == found) {
      if (state == ZEROS_DROPPED) *w++ = '0';
      *w++ = point;
      state = WRITING;
      r += mark.size();
      continue;
    }
    const char c = *r++;
    if (state != WRITING && c == '0') {
      state = ZEROS_DROPPED;
      continue;
    }
    // A minus counts only while nothing has been written, so the one in "$-5" stays and later ones
    // are dropped.
    if (is_digit(c) || (c == '-' && w == text)) {
      *w++ = c;
      state = WRITING;
    }
  }
  if (state == ZEROS_DROPPED) *w++ = '0';
  *w = '\0';
  return text;
}

// Formatted or plain input is first reduced to a plain number, then formatted and stored. With a
// format the work is done in a copy and the caller's text stays unchanged; without one, the
// decimal point is replaced in the caller's text itself.
int edit_ref_amt_format(edit_item_ref *ref, char *text) {
  if (!ref) return -1;
  const char point = static_cast<char>(txt_clib_decimal_point());
  const char mark = static_cast<char>(msg_decimal_point());
  const edit_amount_format *f = edit_amount_of(ref);
  if (!f) {
    if (text && point != mark)
      if (char *at = std::strchr(text, point)) *at = mark;
    return edit_ref_store(ref, text);
  }
  const std::string given = text ? std::string(text).substr(0, 255) : std::string();
  // The buffer must hold both the given text and the formatted result, which fills the item's
  // whole length.
  std::vector<char> buf(std::max<size_t>(given.size(), ref->length) + 1, '\0');
  std::memcpy(buf.data(), given.c_str(), given.size());
  edit_strip_amount(buf.data(), f);
  // No decimal point survived, so the first point or system mark in the given text is now read as
  // the decimal mark. If '.' is both point and system mark but the format uses it as separator,
  // "1.5" was stripped to "15" and this second pass restores "1.5".
  if (!std::strchr(buf.data(), point)) {
    size_t at = given.find_first_of(std::string{point, mark});
    if (at != std::string::npos) {
      std::string again = given;
      again[at] = mark;
      std::fill(buf.begin(), buf.end(), '\0');
      std::memcpy(buf.data(), again.c_str(), again.size());
      edit_strip_amount(buf.data(), nullptr);
    }
  }
  // Kept so that an amount too wide for the item can still be stored unformatted.
  const std::string plain(buf.data());
  if (edit_amt_format_text(buf.data(), f, ref)) return edit_ref_store(ref, buf.data());
  edit_ref_store(ref, plain.c_str());
  return -2;
}

int sm_o_amt_format(int field, int occurrence, char *text) {
  edit_item_ref ref;
  int rc = edit_ref_amt_format(edit_ref_resolve(&ref, nullptr, field, 0, occurrence, REF_READ), text);
  edit_ref_free(&ref, 0);
  return rc;
}
int sm_amt_format(int field, char *text) { return sm_o_amt_format(field, 0, text); }
int sm_e_amt_format(const char *name, int element, char *text) {
  edit_item_ref ref;
  int rc = edit_ref_amt_format(edit_ref_resolve(&ref, name, 0, element, 0, REF_READ), text);
  edit_ref_free(&ref, 0);
  return rc;
}
int sm_i_amt_format(const char *name, int occurrence, char *text) {
  edit_item_ref ref;
  int rc = edit_ref_amt_format(edit_ref_resolve(&ref, name, 0, 0, occurrence, REF_READ), text);
  edit_ref_free(&ref, 0);
  return rc;
}
int sm_n_amt_format(const char *name, char *text) { return sm_i_amt_format(name, 0, text); }

int edit_obj_amt_format(int space, int object_id, int occurrence, char *text) {
  void *object = obj_by_id(space, object_id);
  edit_item_ref ref;
  // The reference is freed below even when no object was found and nothing else has filled it, so
  // it must be initialised first.
  edit_ref_init(&ref);
  int rc = edit_ref_amt_format(object ? edit_ref_of_object(&ref, object, occurrence, REF_READ, 1) : nullptr,
                               text);
  edit_ref_free(&ref, 0);
  return rc;
}

}  // extern "C"
