// Field and widget properties (object kind 2): number formats, field flags,
// data formatting, dates and times, edit masks and regular expressions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/date_words.h"
#include "executive/edit_masks.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/keys.h"
#include "executive/patterns.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/props_field.h"
#include "screen/properties/props_tables.h"
#include "screen/texts_boxes.h"

namespace {

using fw::props::field_word_wrapped;

fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }
ext_node **edits(prop_access *a) { return &field_of(a)->ext; }
bool interactive(const prop_access *a) { return a->flags & PROP_F_INTERACTIVE; }

// Returns text through the shared scratch buffer, cut to kScratchSize - 1 bytes so that the ending
// zero fits. The result lasts only until the buffer is used again.
int result_copy(prop_access *a, const std::string &text) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  size_t n = text.size() < fw::mem::kScratchSize - 1 ? text.size() : fw::mem::kScratchSize - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

// Reads an edit as text from offset skip, ending at the first zero byte or at the end of the data,
// so the data need not be terminated. A missing edit and one no longer than skip both give an
// empty string.
std::string edit_text(ext_node **list, int type, int skip = 0) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  if (!d || len <= skip) return {};
  const char *t = reinterpret_cast<const char *>(d + skip);
  return std::string(t, strnlen(t, len - skip));
}

// ---- number formats: edit 47, a record of 17 bytes ----
//
// 0 numeric type + 1 (type 10 stored as 0), 1 fill character, 2 spare,
// 3 zero format (inverted), 4 empty format, 5 rounding, 6 decimal symbol,
// 7 minimum and 8 maximum decimals, 9 thousands separator (0 none),
// 10 placement letter, 11-16 currency symbol.
enum { kAmountLen = 17, kCurrency = 11 };

struct Amount {
  uint8_t b[kAmountLen] = {};
};

// Copies at most 17 bytes. A shorter record leaves the remaining bytes as the caller had them,
// which is zero for a fresh Amount. The last byte is forced to zero so the currency symbol at 11
// to 15 can be read as a string.
bool amount_of(ext_node **list, Amount *out) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, ED_AMOUNT, &len);
  if (!d) return false;
  std::memcpy(out->b, d, len < kAmountLen ? len : kAmountLen);
  out->b[kAmountLen - 1] = 0;
  return true;
}

// The settings a currency code brings: the code's currency entry.
void currency_defaults(Amount *r) {
  edit_amount_format f{};
  // The record is passed through the first 17 bytes of edit_amount_format, so that structure's
  // layout must match the byte offsets listed above.
  std::memcpy(&f, r->b, kAmountLen);
  edit_amt_currency_load(&f);
  std::memcpy(r->b, &f, kAmountLen);
}

// Undoes the shifted storage: byte 0 is type 10, byte 1 is type 0 and byte 4 is type 3.
int amount_type(const Amount &r) { return r.b[0] == 0 ? 10 : r.b[0] - 1; }

int amount_get(prop_access *a) {
  Amount r;
  if (!amount_of(edits(a), &r)) return PR_E_PROP;
  // The row parameter is the setting's byte offset in the record, so one case can serve several
  // properties.
  int at = prop_row_parameter(a);
  switch (a->property) {
    case PR_NUMERIC_TYPE: return prop_result_int(a, amount_type(r));
    case PR_FILL_CHARACTER:
    case PR_DECIMAL_SYMBOL: {
      char t[2] = {static_cast<char>(r.b[at]), 0};
      return result_copy(a, t);
    }
    case PR_ZERO_FORMAT: return prop_result_bool(a, !r.b[at]);
    case PR_EMPTY_FORMAT: return prop_result_bool(a, r.b[at]);
    case PR_PLACEMENT:
      // Placement means nothing without a currency symbol. A plain read still answers, but a read
      // made for a set or an interactive one gets PR_E_NO_SET.
      if (!r.b[kCurrency] && (a->flags & (PROP_F_SET | PROP_F_INTERACTIVE))) return PR_E_NO_SET;
      return prop_result_int(a, r.b[at] == 'm' ? 1 : r.b[at] == 'r' ? 2 : 0);
    case PR_CURRENCY_SYMBOL: return result_copy(a, reinterpret_cast<const char *>(r.b + kCurrency));
    default: return prop_result_int(a, r.b[at]);
  }
}

int amount_set(prop_access *a) {
  Amount r;
  if (!amount_of(edits(a), &r)) return PR_E_PROP;
  int at = prop_row_parameter(a);
  bool free_form = a->property == PR_NUMERIC_TYPE || a->property == PR_ROUNDING ||
                   a->property == PR_FILL_CHARACTER || a->property == PR_ZERO_FORMAT ||
                   a->property == PR_EMPTY_FORMAT;
  // Types 0 to 9 take their separators, decimals and currency from the currency entry. Those
  // settings can be changed one by one only under type 10; type, rounding, fill character, zero
  // format and empty format are open to every type.
  if (!free_form && amount_type(r) != 10) return PR_E_PROP_VAL;
  const char *s = a->sval ? a->sval : "";
  switch (a->property) {
    case PR_NUMERIC_TYPE:
      if (a->ival < 0 || a->ival > 10) return PR_E_PROP_VAL;
      // Type 10 is stored as 0 and the others as value plus one, so type 3 becomes byte 4. The
      // currency entry is loaded after this because the record it receives must already carry the
      // new type.
      r.b[0] = static_cast<uint8_t>(a->ival == 10 ? 0 : a->ival + 1);
      currency_defaults(&r);
      break;
    case PR_FILL_CHARACTER: r.b[at] = static_cast<uint8_t>(*s ? *s : ' '); break;
    case PR_ZERO_FORMAT: r.b[at] = a->ival ? 0 : 1; break;
    case PR_EMPTY_FORMAT: r.b[at] = a->ival ? 1 : 0; break;
    case PR_ROUNDING:
      // strchr also finds the string's ending zero, so a value of 0 has to be refused separately.
      if (!std::strchr("+-.E", a->ival) || !a->ival) return PR_E_PROP_VAL;
      r.b[at] = static_cast<uint8_t>(a->ival);
      break;
    case PR_DECIMAL_SYMBOL:
      if (std::strcmp(s, ",") != 0 && std::strcmp(s, ".") != 0) return PR_E_PROP_VAL;
      r.b[at] = static_cast<uint8_t>(*s);
      break;
    case PR_MIN_DECIMALS:
    case PR_MAX_DECIMALS: {
      // Decimals are limited by the room left in the field: data length minus the symbol's length
      // minus 2, held within 0 to 9. A length of 8 with the symbol "$" allows 8 - 1 - 2 = 5
      // decimals.
      int high = fw::props::field_data_length(field_of(a)) -
                 static_cast<int>(strnlen(reinterpret_cast<char *>(r.b + kCurrency), 5)) - 2;
      high = high < 0 ? 0 : high > 9 ? 9 : high;
      int rc = prop_check_range(a, 0, high);
      if (rc < 0) return rc;
      r.b[at] = static_cast<uint8_t>(a->ival);
      break;
    }
    case PR_THOUSAND_SEP:
      if (a->ival != 0 && !std::strchr(" ',.", a->ival)) return PR_E_PROP_VAL;
      r.b[at] = static_cast<uint8_t>(a->ival);
      break;
    case PR_PLACEMENT:
      if (a->ival < 0 || a->ival > 2) return PR_E_PROP_VAL;
      r.b[at] = static_cast<uint8_t>("lmr"[a->ival]);
      break;
    case PR_CURRENCY_SYMBOL:
      if (std::strlen(s) > 5) return PR_E_PROP_VAL;
      // The whole symbol area is cleared first so that no tail of a longer old symbol survives.
      // The limit of five characters leaves byte 16 as the ending zero.
      std::memset(r.b + kCurrency, 0, kAmountLen - kCurrency);
      std::memcpy(r.b + kCurrency, s, std::strlen(s));
      // Without a symbol there is nothing to place, so placement falls back to 'l', which reads as
      // 0.
      if (!*s) r.b[10] = 'l';
      break;
    default:
      return PR_E_NO_SET;
  }
  return ext_edit_set(edits(a), ED_AMOUNT, r.b, kAmountLen) < 0 ? PR_E_MALLOC : 0;
}

// ---- field flags: edit bits through the field value API ----
//
// Item 0 reads the first element and sets every element and occurrence; an
// element item reaches that element, an occurrence item that occurrence
// (held in the array's store when it is not shown).

bool inverted(int property) { return property == PR_AUTOTAB || property == PR_ACTIVE; }

// Applies a bit operation to the item of an access with the field's screen
// current; the bit's previous state, or a negative result of the operation.
int item_bitop(prop_access *a, int op, int bit) {
  fld_record *f = field_of(a);
  // A field without elements or a screen is refused before the current screen is switched; past
  // this point every path must reach the call that restores it.
  if (!f->n_elems || !f->screen) return -1;
  scr_record *prev = scr_make_current(f->screen);
  int rc;
  if (!a->item) {
    // For item 0, an operation with either of its two low bits set goes to the whole array through
    // sm_t_bitop; otherwise only the first element is addressed.
    rc = (op & 3) ? sm_t_bitop(f->elems[0].number, op, bit) : sm_bitop(f->elems[0].number, op, bit);
  } else if (a->flags & PROP_F_ELEMENT) {
    // Items count from 1 while elems counts from 0, so item 3 is elems[2]. An item past the last
    // element gives -1.
    rc = a->item <= f->n_elems ? sm_bitop(f->elems[a->item - 1].number, op, bit) : -1;
  } else {
    rc = edit_bitop_in_screen(f, a->item, op, bit);
  }
  scr_make_current(prev);
  return rc;
}

int flag_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (!fw::props::field_mask_applies(f, prop_row_mask_of(a))) return PR_E_PROP;
  // A word wrapped field has no separately addressable occurrences here, so a nonzero item is
  // accepted for it only with PROP_F_ELEMENT.
  if (a->item < 0 || (a->item && !(a->flags & PROP_F_ELEMENT) && field_word_wrapped(f))) return PR_E_ITEM;
  int on = item_bitop(a, BIT_TST, prop_row_parameter(a));
  if (on < 0) return PR_E_ITEM;
  prop_result_bool(a, inverted(a->property) ? !on : on != 0);
  // The value is already stored in the access at this point. Reading all-protect on behalf of a
  // set answers 1 instead of 0; the other flags answer 0.
  return a->property == PR_ALL_PROTECT && (a->flags & PROP_F_SET) ? 1 : 0;
}

int flag_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->item < 0) return PR_E_ITEM;
  // For active, setting 0 turns bit 21 on and any other value turns it off.
  bool on = inverted(a->property) ? !a->ival : a->ival != 0;
  if (item_bitop(a, on ? BIT_SET : BIT_CLR, prop_row_parameter(a)) < 0) return PR_E_ITEM;
  if (a->property == PR_ACTIVE) {
    // Every element the change reaches is reported and repainted.
    int from = 0, to = f->n_elems - 1;
    // With item 0 the range stays on all elements. A nonzero item narrows it to the one element
    // that shows it, since field_item_element writes that index into from.
    if (a->item && fw::props::field_item_element(a, &from) == 0) to = from;
    else if (a->item) return 0;  // an occurrence not shown
    for (int i = from; i <= to; ++i) {
      if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_STATE, 0, &f->elems[i]);
      scr_mark_element(&f->elems[i]);
    }
  }
  return 0;
}

// ---- data formatting, dates and times ----

const char *const kNamedFormats[] = {"Default 0", "Default 1", "Default 2", "Default 3",
                                     "Default 4", "Default 5", "Default 6", "Default 7",
                                     "Default 8", "Default 9", "Custom"};

// Tells which date edit the field carries, or 0 for none. The rest of the date code relies on this
// result both to refuse fields that are not dates and to know which edit to read. ED_UDATETIME
// wins if both are present.
int date_type(ext_node **list) {
  if (ext_edit_find(list, ED_UDATETIME)) return ED_UDATETIME;
  if (ext_edit_find(list, ED_SDATETIME)) return ED_SDATETIME;
  return 0;
}

// A numbered format is a percent sign, a digit and the letter f.
int numbered_digit(const std::string &format) {
  if (format.size() == 3 && format[0] == '%' && format[1] >= '0' && format[1] <= '9' && format[2] == 'f')
    return format[1] - '0';
  return -1;
}
// Gives the position in kNamedFormats, so "Default 3" yields 3 and "Custom" 10; -1 when the text
// is not one of these names.
int named_number(const std::string &format) {
  for (int i = 0; i <= 10; ++i)
    if (format == kNamedFormats[i]) return i;
  return -1;
}

// The record is the clock letter followed by the format, for example "n%0f". The other date edit
// is removed first, so a field does not end up with both and date_type stays unambiguous.
int store_date(ext_node **list, int type, char clock, const std::string &format) {
  std::string rec(1, clock);
  rec += format;
  int other = type == ED_SDATETIME ? ED_UDATETIME : ED_SDATETIME;
  if (ext_edit_set(list, other, nullptr, 0) < 0) return PR_E_MALLOC;
  return ext_edit_set_str(list, type, rec.c_str()) < 0 ? PR_E_MALLOC : 0;
}

// A field that no longer updates itself loses its continuous-update timer.
// One update timer per element.
void stop_timers(fld_record *f) {
  if (!f->screen) return;
  for (int i = 0; i < f->n_elems; ++i) key_field_timer_clear(f->screen->serial, f->elems[i].number);
}

void start_timers(fld_record *f, int seconds) {
  // Elements of a screen that is not shown get no timer.
  if (!f->screen || (f->screen->sflags & SF_NOT_SHOWN)) return;
  for (int i = 0; i < f->n_elems; ++i) key_field_timer_set(f->screen->serial, f->elems[i].number, seconds);
}

// Blanks occurrences 1 to n_elems, addressing them through the first element's number with the
// field's screen current. Interactive changes leave the contents alone.
void clear_for_system(prop_access *a) {
  fld_record *f = field_of(a);
  if (interactive(a)) return;
  scr_record *prev = scr_make_current(f->screen);
  for (int occ = 1; occ <= f->n_elems; ++occ) sm_o_putfield(f->elems[0].number, occ, "");
  scr_make_current(prev);
}

int date_get(prop_access *a) {
  int type = date_type(edits(a));
  if (!type) return PR_E_PROP;
  std::string rec = edit_text(edits(a), type);
  // An empty record reads as clock 'n' with an empty format, which the clock type reports as 1 and
  // the date format as 10.
  char clock = rec.empty() ? 'n' : rec[0];
  std::string format = rec.empty() ? "" : rec.substr(1);
  switch (a->property) {
    case PR_DATE_FORMAT: {
      int d = numbered_digit(format);
      if (d < 0) d = named_number(format);
      // The numbered and named spellings give the same number, "%3f" and "Default 3" both 3. A
      // format that is neither is a custom one, 10.
      return prop_result_int(a, d < 0 ? 10 : d);
    }
    case PR_SYSTEM_UPDATE: return prop_result_bool(a, type == ED_SDATETIME);
    case PR_CLOCK_TYPE: return prop_result_int(a, clock == 'y' ? 0 : 1);
    case PR_FREQUENCY:
      // The update frequency belongs to system-updated dates only. If no frequency is stored, atoi
      // of the empty text gives 0.
      if (type == ED_UDATETIME) return PR_E_PROP;
      return prop_result_int(a, std::atoi(edit_text(edits(a), ED_CONT_UPDATE).c_str()));
    default: {  // custom_format
      int named = named_number(format);
      // A format chosen by number or by a "Default" name has no custom text to show. The bare name
      // "Custom" passes, as that is what date_set stores for format 10.
      if (numbered_digit(format) >= 0 || (named >= 0 && named != 10)) return PR_E_PROP_VAL;
      char words[256];
      if (date_fmt_to_words(format.c_str(), words) < 0) return PR_E_MALLOC;
      return result_copy(a, words);
    }
  }
}

int date_set(prop_access *a) {
  int type = date_type(edits(a));
  if (!type) return PR_E_PROP;
  std::string rec = edit_text(edits(a), type);
  char clock = rec.empty() ? 'n' : rec[0];
  std::string format = rec.empty() ? "" : rec.substr(1);
  fld_record *f = field_of(a);
  switch (a->property) {
    case PR_DATE_FORMAT: {
      int rc = prop_check_range(a, 0, 10);
      if (rc < 0) return rc;
      // Values 0 to 9 become a numbered format, so 3 is stored as "%3f"; 10 stores the word
      // "Custom" until a custom format replaces it.
      format = a->ival == 10 ? "Custom" : std::string("%") + static_cast<char>('0' + a->ival) + "f";
      break;
    }
    case PR_SYSTEM_UPDATE:
      if (!a->ival) {
        type = ED_UDATETIME;
        // Turning system update off removes the stored frequency together with the running timers,
        // so neither outlives the setting. The clock and format read above are kept and written
        // into the other edit below.
        if (ext_edit_set(edits(a), ED_CONT_UPDATE, nullptr, 0) < 0) return PR_E_MALLOC;
        stop_timers(f);
      } else {
        type = ED_SDATETIME;
      }
      break;
    case PR_CLOCK_TYPE: clock = a->ival ? 'n' : 'y'; break;
    case PR_CUSTOM_FORMAT:
    {
      char stored[DATE_WORDS_MAX + 1];
      int rc = date_words_to_fmt(a->sval ? a->sval : "", stored);
      // A result of -2 from the conversion is reported as a range error, other negative results as
      // an allocation error.
      if (rc == -2) return PR_E_RANGE;
      if (rc < 0) return PR_E_MALLOC;
      format = stored;
      break;
    }
    case PR_FREQUENCY: {
      if (a->ival < 0) return PR_E_PROP_VAL;
      // Frequency lives in its own edit, so both branches return without rewriting the date
      // record. Zero stops the timers and removes the edit; a positive value is stored as decimal
      // text before the timers start.
      if (a->ival == 0) {
        stop_timers(f);
        return ext_edit_set(edits(a), ED_CONT_UPDATE, nullptr, 0) < 0 ? PR_E_MALLOC : 0;
      }
      char text[16];
      std::snprintf(text, sizeof text, "%d", a->ival);
      if (ext_edit_set_str(edits(a), ED_CONT_UPDATE, text) < 0) return PR_E_MALLOC;
      start_timers(f, a->ival);
      return 0;
    }
    default:
      return PR_E_NO_SET;
  }
  // Clock, format and system update changes all end here with one rewrite of the record. If it is
  // now a system date, the field contents are blanked, even when only the clock or format changed.
  int rc = store_date(edits(a), type, clock, format);
  if (rc == 0 && type == ED_SDATETIME) clear_for_system(a);
  return rc;
}

// The answer is derived from what the field carries, in this order: a date edit gives 1, an amount
// edit 4, a label whose filter is 7 gives 2, and anything else 0.
int formatting_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (field_word_wrapped(f)) return PR_E_PROP;
  if (date_type(edits(a))) return prop_result_int(a, 1);
  if (ext_edit_find(edits(a), ED_AMOUNT)) return prop_result_int(a, 4);
  if (f->widget_type == WT_LABEL && (f->elems[0].eflags[0] & 0x0F) == 7) return prop_result_int(a, 2);
  return prop_result_int(a, 0);
}

// The filter is the low four bits of the first flag byte; the high four are kept. The scroll's
// element flags are changed too, so they agree with the elements shown.
void set_filter(fld_record *f, int filter) {
  for (int i = 0; i < f->n_elems; ++i)
    f->elems[i].eflags[0] = static_cast<uint8_t>((f->elems[i].eflags[0] & 0xF0) | filter);
  if (f->scroll) f->scroll->elem_flags[0] = static_cast<uint8_t>((f->scroll->elem_flags[0] & 0xF0) | filter);
}

int formatting_set(prop_access *a) {
  if (a->ival != 0 && a->ival != 1 && a->ival != 2 && a->ival != 4) return PR_E_PROP_VAL;
  fld_record *f = field_of(a);
  // All formatting edits are dropped before the new kind is set up, which is why value 0 needs no
  // more work and why choosing the current kind again resets it to its defaults.
  for (int type : {ED_SDATETIME, ED_UDATETIME, ED_AMOUNT, ED_CONT_UPDATE})
    if (ext_edit_set(edits(a), type, nullptr, 0) < 0) return PR_E_MALLOC;
  if (f->widget_type == WT_LABEL) set_filter(f, a->ival == 2 ? 7 : 0);
  if (a->ival == 1) return store_date(edits(a), ED_UDATETIME, 'n', interactive(a) ? "%3f" : "%0f");
  if (a->ival == 4) {
    Amount r;
    // The starting amount is then passed through currency_defaults, so the currency entry may
    // replace these values. Bytes 3 and 4 stay 0, which reads as zero format on, because it is
    // inverted, and empty format off.
    r.b[0] = 1;  // numeric type 0
    r.b[1] = ' ';
    r.b[5] = '.';
    r.b[6] = '.';
    r.b[7] = r.b[8] = 2;
    r.b[9] = ',';
    r.b[10] = 'l';
    r.b[kCurrency] = '$';
    currency_defaults(&r);
    return ext_edit_set(edits(a), ED_AMOUNT, r.b, kAmountLen) < 0 ? PR_E_MALLOC : 0;
  }
  return 0;
}

// ---- edit masks and regular expressions ----

int filter_of(fld_record *f) { return f->elems[0].eflags[0] & 0x0F; }

int mask_get(prop_access *a) {
  if (filter_of(field_of(a)) != 7) return PR_E_PROP;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), ED_EDITMASK, &len);
  std::string compiled = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : "";
  // The edit is stored with its ending zero, so the text is cut there before its size is used for
  // the output buffer.
  compiled.resize(std::strlen(compiled.c_str()));
  std::string text(compiled.size() + 1, '\0');
  edit_mask_decompile(text.data(), compiled.c_str());
  text.resize(std::strlen(text.c_str()));
  return result_copy(a, text);
}

int mask_set(prop_access *a) {
  fld_record *f = field_of(a);
  std::string text = a->sval ? a->sval : "";
  char compiled[2 * 256 + 1];
  int n = 0;
  if (!text.empty()) {
    if (text.size() > 253) return PR_E_BAD_MASK;
    n = edit_mask_compile(compiled, text.c_str());
    // Half the compiled length must fit the field's data length: a compiled mask of 20 characters
    // needs a field of at least 10. All refusals come before the stored mask is touched.
    if (n < 0 || n > 253 || n / 2 > fw::props::field_data_length(f)) return PR_E_BAD_MASK;
  }
  // The compiled mask is kept with its ending zero.
  if ((n ? ext_edit_set(edits(a), ED_EDITMASK, compiled, n + 1) : ext_edit_set_str(edits(a), ED_EDITMASK, nullptr)) < 0)
    return PR_E_MALLOC;
  // Every occurrence is committed again, now through the new mask; a GUI
  // driver hears of every element.
  if (f->screen && f->n_elems) {
    scr_record *prev = scr_make_current(f->screen);
    const int number = f->elems[0].number;
    int count = sm_num_occurs(number);
    // The loop covers at least every element, even when fewer occurrences are reported, so blank
    // elements are committed through the mask as well.
    if (count < f->n_elems) count = f->n_elems;
    char buf[256];
    for (int occ = 1; occ <= count; ++occ) {
      int len = sm_o_getfield(buf, number, occ);
      if (len < 0) break;
      buf[len] = '\0';
      sm_o_putfield(number, occ, buf);
    }
    scr_make_current(prev);
  }
  if (pi_notify_hook)
    for (int i = 0; i < f->n_elems; ++i) pi_notify_hook(PI_N_FIELD_DATA, i + 1, &f->elems[i]);
  return 0;
}

int regexp_get(prop_access *a) {
  // The filter expression counts only while the field's filter is 6; the regular expression has no
  // such condition. Both share this code and find their edit, 43 or 42, through the row parameter.
  if (a->property == PR_REG_EXP_FILTER && filter_of(field_of(a)) != 6) return PR_E_PROP;
  int len = 0;
  const uint8_t *d = ext_edit_data(edits(a), prop_row_parameter(a), &len);
  if (!d || len <= 0) return result_copy(a, "");
  // A stored form is checked before it is read: a damaged one is refused.
  char text[1024];
  if (rx_form_length(d, len) < 0 || rx_print(d, text) < 0) return PR_E_BAD_MASK;
  return result_copy(a, text);
}

int regexp_set(prop_access *a) {
  const char *text = a->sval ? a->sval : "";
  // An empty expression removes the edit, and regexp_get then reads it back as an empty string.
  if (!*text) return ext_edit_set_str(edits(a), prop_row_parameter(a), nullptr) < 0 ? PR_E_MALLOC : 0;
  uint8_t form[RX_MAX_FORM + 1];
  int length = 0, where = 0;
  // Compilation happens into a local buffer, so an expression that does not compile leaves the
  // stored one in place.
  if (rx_compile(text, form, &length, &where) != 0) return PR_E_BAD_MASK;
  return ext_edit_set(edits(a), prop_row_parameter(a), form, length) < 0 ? PR_E_MALLOC : 0;
}

// The masks carry one bit per widget code: this one admits 0, 2, 3 and 12. field_mask_applies
// tests them against the field.
constexpr uint32_t kTextish = wt_bit(0) | wt_range(2, 3) | wt_bit(12);
constexpr uint32_t kFormatted = wt_range(0, 9) | wt_bit(12);
constexpr uint32_t kAll = wt_range(0, 13) | wt_bit(15) | wt_bit(20);

// The second number is the byte offset in the 17-byte amount record, so it must follow the layout
// described above Amount.
const prop_row_param kAmountRows[] = {
    {PR_NUMERIC_TYPE, 0},   {PR_FILL_CHARACTER, 1}, {PR_ZERO_FORMAT, 3},  {PR_EMPTY_FORMAT, 4},
    {PR_ROUNDING, 5},       {PR_DECIMAL_SYMBOL, 6}, {PR_MIN_DECIMALS, 7}, {PR_MAX_DECIMALS, 8},
    {PR_THOUSAND_SEP, 9},   {PR_PLACEMENT, 10},     {PR_CURRENCY_SYMBOL, 11}, {0, 0}};

// The second number is the edit bit handed to item_bitop. Active and focus protection are both bit
// 21, seen from opposite sides: setting active to 0 turns focus protection on.
const prop_row_mask kFlagRows[] = {
    {PR_REQUIRED, 8, kTextish},
    {PR_VALIDED, 9, kAll},
    {PR_MDT, 10, kAll},
    {PR_SELECT_ON_ENTRY, 11, kTextish},
    {PR_KOV_5_MENU, 12, wt_bit(0)},
    {PR_KOV_5_RET_ENTRY, 15, wt_bit(0)},
    {PR_MUST_FILL, 16, kTextish},
    {PR_INPUT_PROTECTION, 20, kTextish | wt_bit(13) | wt_bit(20)},
    {PR_FOCUS_PROTECTION, 21, kTextish | wt_range(8, 13) | wt_bit(20)},
    {PR_CLEARING_PROTECT, 22, kTextish | wt_range(9, 13) | wt_bit(20)},
    {PR_NO_VALIDATION, 23, wt_range(0, 13) | wt_bit(20)},
    {PR_ALL_PROTECT, 24, kAll},
    {PR_ACTIVE, 21, wt_bit(1) | wt_range(4, 7) | wt_bit(13)},
    {0, 0, 0}};
const prop_row_mask kAutotabRows[] = {{PR_AUTOTAB, 17, kTextish | wt_bit(8)}, {0, 0, 0}};

// Starts at the row the access holds and walks the adjoining rows of the same property until one
// has a getter and admits the widget type. Rows of one property must therefore stay next to each
// other. The chosen row is written back to the access before its getter runs, since row_set and
// the row parameter depend on it.
int row_get(prop_access *a) {
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  for (; row->id == a->property; ++row) {
    if (!row->get || !fw::props::field_mask_applies(field_of(a), row->mask)) continue;
    a->row = row;
    return row->get(a);
  }
  return PR_E_PROP;
}
// Uses the row already in the access and does not test the widget mask itself.
int row_set(prop_access *a) {
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  return row->set ? row->set(a) : PR_E_NO_SET;
}

const prop_row_mask_fn kFormatRows[] = {
    {PR_DATA_FORMATTING, 0, kFormatted, formatting_get, formatting_set},
    {PR_DATE_FORMAT, 0, kFormatted, date_get, date_set},
    {PR_SYSTEM_UPDATE, 0, kFormatted, date_get, date_set},
    {PR_CLOCK_TYPE, 0, kFormatted, date_get, date_set},
    {PR_FREQUENCY, 0, kFormatted, date_get, date_set},
    {PR_CUSTOM_FORMAT, 0, kFormatted, date_get, date_set},
    {PR_DATA_MASK, ED_EDITMASK, wt_range(0, 3) | wt_bit(12), mask_get, mask_set},
    {PR_REG_EXP_FILTER, 43, kTextish, regexp_get, regexp_set},
    {PR_REGULAR_EXP, 42, kTextish, regexp_get, regexp_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// Ties each table to its row layout and handlers; the layout constant must match the table's row
// type. The list ends with the entry of kind 0.
const prop_kind_desc *field_format_descs() {
  static const prop_kind_desc kDescs[] = {
      {OBJ_FIELD, kAmountRows, PROP_ROW_PARAM, amount_get, amount_set},
      {OBJ_FIELD, kFlagRows, PROP_ROW_MASK, flag_get, flag_set},
      {OBJ_FIELD, kAutotabRows, PROP_ROW_MASK, flag_get, flag_set},
      {OBJ_FIELD, kFormatRows, PROP_ROW_MASK_FN, row_get, row_set},
      {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
