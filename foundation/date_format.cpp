// Dates and times: the %-token format language, formatting and parsing.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/date_state.h"
#include "foundation/datetime.h"
#include "foundation/foundation_state.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/util/char_class.h"
#include "foundation/util/lookup.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace {

// Longest result in bytes; `to_scratch` writes a terminator after it, so the scratch buffer must
// hold 256.
constexpr size_t kMaxText = 255;

// Token indexes; the order is the table's and matters to rt_token_lookup.
enum Token {
  // Neighbouring tokens are also tested as ranges: T_4Y to T_YDAY are read as numbers, T_AMPM to
  // T_STARM as names, and T_0F to T_9F stand for predefined formats. A new token must go into the
  // enum and the table at the same place without breaking these runs.
  T_4Y, T_2Y, T_M, T_0M, T_D, T_0D, T_H, T_0H, T_MIN, T_0MIN, T_S, T_0S, T_YDAY,
  T_AMPM, T_3D, T_STARD, T_3M, T_STARM, T_0F, T_9F = T_0F + 9, T_WDAY
};

const rt_token kTokens[] = {
    {2, "4y"}, {2, "2y"}, {1, "m"}, {2, "0m"}, {1, "d"}, {2, "0d"}, {1, "h"}, {2, "0h"},
    {1, "M"},  {2, "0M"}, {1, "s"}, {2, "0s"}, {2, "+d"}, {1, "p"}, {2, "3d"}, {2, "*d"},
    {2, "3m"}, {2, "*m"}, {2, "0f"}, {2, "1f"}, {2, "2f"}, {2, "3f"}, {2, "4f"}, {2, "5f"},
    {2, "6f"}, {2, "7f"}, {2, "8f"}, {2, "9f"}, {2, ".d"}, {0, nullptr}};

// English texts for a catalog without the date messages.
const char *const kDayAbbrev[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kDayFull[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char *const kMonAbbrev[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kMonFull[12] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Indexed by the digit of %0f to %9f. These texts have no leading flag character, unlike the
// formats callers pass, because they are inserted into a format whose first character is already
// gone.
const char *const kPredefined[10] = {
    "%m/%d/%2y %h:%0M", "%m/%d/%2y", "%h:%0M", "%0m/%0d/%4y", "%0h:%0M:%0s",
    "%*m %d, %4y", "%3d %3m %d %4y", "%*d, %*m %d, %4y", "%4y-%0m-%0d", "%4y-%0m-%0d %0h:%0M:%0s"};

// The text of a date message from the message catalog; without one the
// built-in English text is used.
const char *date_text(int number) {
  // The result is never null: a number outside the known ranges gives an empty text, which
  // `match_name` skips.
  const char *text = sm_msgfind(number);
  if (text) return text;
  if (number >= SM_DAYA1 && number < SM_DAYA1 + 7) return kDayAbbrev[number - SM_DAYA1];
  if (number >= SM_DAYL1 && number < SM_DAYL1 + 7) return kDayFull[number - SM_DAYL1];
  if (number >= SM_MONA1 && number < SM_MONA1 + 12) return kMonAbbrev[number - SM_MONA1];
  if (number >= SM_MONL1 && number < SM_MONL1 + 12) return kMonFull[number - SM_MONL1];
  if (number == SM_AM) return "AM";
  if (number == SM_PM) return "PM";
  if (number >= SM_0DEF_DTIME && number < SM_0DEF_DTIME + 10) return kPredefined[number - SM_0DEF_DTIME];
  return "";
}

struct Piece {
  const char *at;  // literal: the character; token: just after '%'; null at the end
  int length;      // 0 for a literal
};

// One step of the format walk; `cur` is the position to continue from.
Piece next_piece(const char *&cur) {
  if (!cur || !*cur) return {nullptr, 0};
  if (cur[0] != '%') return {cur++, 0};
  // A doubled percent sign is one literal: the piece points at the first sign and the cursor
  // passes both.
  if (cur[1] == '%') {
    const char *at = cur;
    cur += 2;
    return {at, 0};
  }
  // A token runs up to and including its first letter, so digits and signs before it belong to it.
  // For "%4y" the piece points at "4y" with length 2.
  const char *q = cur + 1;
  while (*q && !std::isalpha((unsigned char)*q)) q++;
  // No letter follows the percent sign, so the walk ends here and the rest of the format is
  // dropped.
  if (!*q) {
    cur = q;
    return {nullptr, 0};
  }
  Piece piece{cur + 1, int(q - cur)};
  cur = q + 1;
  return piece;
}

char *to_scratch(const std::string &text) {
  char *out = rt_scratch_buffer();
  size_t n = text.size() < kMaxText ? text.size() : kMaxText;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return out;
}

std::string expand(const char *format) {
  std::string out;
  // The first character of a format is a flag ('y' selects the 12-hour clock) and not part of the
  // text, so it is skipped. A null or empty format expands to nothing.
  const char *cur = format && *format ? format + 1 : "";
  for (Piece p = next_piece(cur); p.at && out.size() < kMaxText; p = next_piece(cur)) {
    if (p.length == 0) {
      // The percent sign stays doubled because the result is walked a second time; a single one
      // would join the next characters into a token.
      out += *p.at == '%' ? "%%" : std::string(1, *p.at);
      continue;
    }
    int index = rt_token_lookup(kTokens, p.at, p.length);
    if (index < 0) continue;  // unknown tokens are dropped
    // A predefined format is inserted as it stands and not expanded again, so an %f token inside a
    // catalog text would print nothing.
    if (index >= T_0F && index <= T_9F)
      out += date_text(SM_0DEF_DTIME + index - T_0F);
    else
      out.append(p.at - 1, size_t(p.length) + 1);
  }
  return out;
}

bool is_set(int32_t v) { return v != DATE_UNSET; }

// Negative values, such as a missing year, print as 0.
int shown(int v) { return v < 0 ? 0 : v; }

void put_number(std::string &out, const char *fmt, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, fmt, value);
  out += buf;
}

int weekday_of(const date_work *w) {
  // A stored weekday wins over the one worked out from the date. In the calculation day number 0
  // gives 1, Monday, and day 6 gives 0, Sunday; without a valid date the result is -1.
  if (is_set(w->wday)) return w->wday;
  int days = rt_date_to_days(w);
  return days < 0 ? -1 : (days + 1) % 7;
}

void format_token(std::string &out, int index, const date_work *w, bool twelve_hour) {
  int hour = w->hour;
  // On the 12-hour clock 13 becomes 1, and both 0 and 24 become 12.
  if (twelve_hour && hour > 12) hour -= 12;
  if (twelve_hour && hour == 0) hour = 12;
  // Years are stored from 1900: 124 is 2024, which %2y prints as 24.
  int year = w->year == DATE_UNSET_YEAR ? -1 : w->year + 1900;
  switch (index) {
    case T_4Y: put_number(out, "%04d", shown(year)); break;
    case T_2Y: put_number(out, "%02d", shown(year) % 100); break;
    // Months are stored from 0, so January prints as 1 and a negative month as 0.
    case T_M: put_number(out, "%d", shown(w->mon < 0 ? -1 : w->mon + 1)); break;
    case T_0M: put_number(out, "%02d", shown(w->mon < 0 ? -1 : w->mon + 1)); break;
    case T_D: put_number(out, "%d", shown(w->mday)); break;
    case T_0D: put_number(out, "%02d", shown(w->mday)); break;
    case T_H: put_number(out, "%d", shown(hour)); break;
    case T_0H: put_number(out, "%02d", shown(hour)); break;
    case T_MIN: put_number(out, "%d", shown(w->min)); break;
    case T_0MIN: put_number(out, "%02d", shown(w->min)); break;
    case T_S: put_number(out, "%d", shown(w->sec)); break;
    case T_0S: put_number(out, "%02d", shown(w->sec)); break;
    // The day of the year is stored from 0: the first day prints as 001, an unset one as 000.
    case T_YDAY: put_number(out, "%03d", is_set(w->yday) ? shown(w->yday + 1) : 0); break;
    // Uses the stored hour, not the converted one, which could no longer tell morning from
    // afternoon.
    case T_AMPM: out += date_text(w->hour >= 12 ? SM_PM : SM_AM); break;
    case T_3D:
    case T_STARD: {
      int wd = weekday_of(w);
      if (wd >= 0 && wd <= 6) out += date_text((index == T_3D ? SM_DAYA1 : SM_DAYL1) + wd);
      break;
    }
    case T_3M:
    case T_STARM:
      if (w->mon >= 0 && w->mon <= 11) out += date_text((index == T_3M ? SM_MONA1 : SM_MONL1) + w->mon);
      break;
    case T_WDAY: {
      int wd = weekday_of(w);
      // Sunday prints as 1 and Saturday as 7; an unknown weekday also prints as 1.
      put_number(out, "%d", wd >= 0 ? wd + 1 : 1);
      break;
    }
    default: break;
  }
}

// ---- Parsing ----

struct Parser {
  date_work *w;
  const char *p;
  bool twelve_hour;
  bool separator = false;  // a literal was seen: the next value must be preceded by text
  // Kept until the whole format is read, since the marker may come before the hour.
  bool pm = false;
  bool am_pm_read = false;
};

bool is_year(int index) { return index == T_4Y || index == T_2Y; }

bool parse_number(Parser &ps, int index, bool last) {
  const char *start = ps.p;
  while (*ps.p && !std::isdigit((unsigned char)*ps.p)) ps.p++;
  if (!*ps.p) return false;
  // After a literal in the format, at least one non-digit must have been skipped. With "%0m/%0d",
  // "12-25" is accepted but "1225" is not; without the slash "1225" reads as 12 and 25.
  if (ps.separator && ps.p == start) return false;
  ps.separator = false;
  int value = 0, digits = 0;
  int max_digits = index == T_YDAY ? 3 : 2;
  while (digits < max_digits && std::isdigit((unsigned char)*ps.p)) value = value * 10 + (*ps.p++ - '0'), digits++;
  if (is_year(index)) {
    if (digits < 2) return false;
    // Two more digits belong to the year for %4y, or for %2y when nothing follows it in the
    // format. "1998" gives 19 and then 19 * 100 + 90 + 8; "199" fails because the fourth digit is
    // absent.
    if ((index == T_4Y || last) && std::isdigit((unsigned char)*ps.p)) {
      if (!std::isdigit((unsigned char)ps.p[1])) return false;
      value = value * 100 + (ps.p[0] - '0') * 10 + (ps.p[1] - '0');
      ps.p += 2;
    } else {
      // A two-digit year below the DA_CENTBREAK option falls in the 2000s, others in the 1900s:
      // with a break of 50, 24 is 2024 and 75 is 1975.
      value += value < sm_option(DA_CENTBREAK, 0xFFFF) ? 2000 : 1900;
    }
    ps.w->year = value - 1900;
    return true;
  }
  switch (index) {
    // Months, days of the year and weekdays are written from 1 but stored from 0, the reverse of
    // `format_token`.
    case T_M: case T_0M: ps.w->mon = value - 1; break;
    case T_D: case T_0D: ps.w->mday = value; break;
    case T_H: case T_0H: ps.w->hour = value; break;
    case T_MIN: case T_0MIN: ps.w->min = value; break;
    case T_S: case T_0S: ps.w->sec = value; break;
    case T_YDAY: ps.w->yday = value - 1; break;
    case T_WDAY: ps.w->wday = value - 1; break;
    default: break;
  }
  return true;
}

// Tries the names in their order: PM, AM, the month names from the last full
// name down to the first abbreviation, then the weekday names the same way;
// each compared over its length or the rest of the text, whichever is shorter.
// A single character left is too short for any of them, AM and PM included.
bool match_name(Parser &ps) {
  // The token is not passed in, so any kind of name is accepted for any name token: a weekday
  // found where a month is wanted sets the weekday.
  size_t rest = std::strlen(ps.p);
  if (rest < 2) return false;
  auto try_name = [&](int number) -> bool {
    const char *name = date_text(number);
    size_t n = std::strlen(name);
    if (n == 0) return false;
    // Text that ends early matches as a prefix, so a final "Jan" fits "January".
    size_t len = n < rest ? n : rest;
    if (rt_strnicmp(name, ps.p, int(len)) != 0) return false;
    ps.p += len;
    return true;
  };
  if (try_name(SM_PM)) {
    // In a 24-hour format the marker is consumed without effect.
    if (ps.twelve_hour) ps.pm = ps.am_pm_read = true;
    return true;
  }
  if (try_name(SM_AM)) {
    if (ps.twelve_hour) ps.pm = false, ps.am_pm_read = true;
    return true;
  }
  // Indexes 23 to 12 are the full names and 11 to 0 the abbreviations. Full names go first so that
  // "March" is consumed whole instead of leaving "ch". Going from the last month down, a final
  // "Ma" reads as May, not March.
  for (int i = 23; i >= 0; i--)
    if (try_name(i < 12 ? SM_MONA1 + i : SM_MONL1 + i - 12)) {
      ps.w->mon = i % 12;
      return true;
    }
  for (int i = 13; i >= 0; i--)
    if (try_name(i < 7 ? SM_DAYA1 + i : SM_DAYL1 + i - 7)) {
      ps.w->wday = i % 7;
      return true;
    }
  return false;
}

bool parse_name(Parser &ps) {
  const char *start = ps.p;
  // Text that matches no name is passed one letter at a time, so "xxMar" still finds the month at
  // its third letter.
  for (;;) {
    while (*ps.p && !std::isalpha((unsigned char)*ps.p)) ps.p++;
    if (!*ps.p) return false;
    if (ps.separator && ps.p == start) return false;
    if (match_name(ps)) break;
    // The single letter stays unread, so the check of the tail still sees it.
    if (std::strlen(ps.p) < 2) break;  // too short for a name: nothing stored
    ps.p++;
  }
  ps.separator = false;
  return true;
}

bool parse_tail(Parser &ps) {
  if (app_compat_flags & APP_LOOSE_DATE_VALIDATION) return true;
  // The format ended in a literal, so the text needs something after the last value, and no
  // further digit: for a format ending in "%0M.", "10:30." passes and "10:30" does not.
  if (ps.separator) {
    const char *start = ps.p;
    while (*ps.p && !std::isdigit((unsigned char)*ps.p)) ps.p++;
    if (ps.p == start || std::isdigit((unsigned char)*ps.p)) return false;
  }
  while (std::isspace((unsigned char)*ps.p)) ps.p++;
  // Apart from white space, nothing may be left over.
  return *ps.p == '\0';
}

}  // namespace

extern "C" {

const char *rt_format_next(const char *text, int *length) {
  // A text starts a new walk and null continues the last one. The cursor is a pointer into the
  // caller's text, which must stay unchanged until the walk ends, and a second walk started in
  // between replaces the first.
  if (text) fdn().date.cursor = text;
  Piece p = next_piece(fdn().date.cursor);
  if (length) *length = p.length;
  return p.at;
}

char *rt_date_expand_format(const char *format) { return to_scratch(expand(format)); }

char *rt_date_format(const char *format) {
  date_work *w = rt_date_work();
  bool twelve_hour = format && format[0] == 'y';
  date_work saved = *w;
  bool restore = false;
  // With this option midnight is shown as hour 24 of the day before: 2 March 0:00 prints as 1
  // March 24:00. The shared record is changed for this and put back from `saved` after formatting.
  if (!twelve_hour && (app_compat_flags & APP_MIDNIGHT_AS_24) && w->hour == 0 && rt_time_is_midnight()) {
    rt_date_shift(-1);
    w->hour = 24;
    restore = true;
  }
  std::string expanded = expand(format);
  std::string out;
  const char *cur = expanded.c_str();
  for (Piece p = next_piece(cur); p.at && out.size() < kMaxText; p = next_piece(cur)) {
    if (p.length == 0)
      out += *p.at;
    else
      format_token(out, rt_token_lookup(kTokens, p.at, p.length), w, twelve_hour);
  }
  if (restore) *w = saved;
  return to_scratch(out);
}

int rt_date_parse(const char *format, const char *text) {
  date_work *w = rt_date_work();
  // Clearing first leaves fields the format does not mention unset, also when an argument is null.
  // A parse that fails later keeps the fields read so far in the record.
  fw::date::unset(w);
  if (!format || !text) return -1;
  Parser ps{w, text, format[0] == 'y'};
  std::string expanded = expand(format);
  const char *cur = expanded.c_str();
  Piece p = next_piece(cur);
  while (p.at) {
    // Reading one piece ahead tells `parse_number` whether a token is the last one, which decides
    // how many digits %2y may take.
    Piece following = next_piece(cur);
    if (p.length == 0) {
      // The literal itself is not compared with the text; it merely demands some separating text
      // before the next value.
      ps.separator = true;
    } else {
      int index = rt_token_lookup(kTokens, p.at, p.length);
      bool ok = true;
      if ((index >= T_4Y && index <= T_YDAY) || index == T_WDAY)
        ok = parse_number(ps, index, following.at == nullptr);
      else if (index >= T_AMPM && index <= T_STARM)
        ok = parse_name(ps);
      if (!ok) return -1;
    }
    p = following;
  }
  if (!parse_tail(ps)) return -1;
  // Done after the whole text is read, when hour and marker are both known: 12 without PM becomes
  // 0, 3 PM becomes 15 and 12 PM stays 12.
  if (ps.twelve_hour && w->hour != DATE_UNSET) {
    if (w->hour == 12 && !ps.pm) w->hour = 0;
    else if (ps.pm && w->hour != 12) w->hour += 12;
  }
  // The reverse of the formatting step: hour 24 becomes hour 0 of the next day. The midnight test
  // and the shift come before the hour is changed.
  if ((app_compat_flags & APP_MIDNIGHT_AS_24) && w->hour == 24 && rt_time_is_midnight()) {
    rt_date_shift(1);
    w->hour = 0;
  }
  return 0;
}

char *sm_sdtime(const char *format) {
  // Loads the current time into the shared work record, replacing what an earlier parse left
  // there.
  rt_date_now();
  return rt_date_format(format);
}

char *sm_udtime(const void *time, const char *format) {
  // `time` must point to a whole `date_work`. With null the shared record is formatted as it
  // stands, for instance after a parse.
  if (time) std::memcpy(rt_date_work(), time, sizeof(date_work));
  return rt_date_format(format);
}

}  // extern "C"
