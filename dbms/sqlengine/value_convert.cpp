// Value conversion between the engine's types, and the exchange of values
// with the driver's host items.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbms/sqlengine/trn_internal.h"

namespace {

// Converts values between integers, reals, floats, dates and text, and moves them in and out of
// the driver's host items. The target's type picks the conversion. A date or text target that
// already has a length and a pointer is filled in place; otherwise the result can share the
// source's pointer or sit in one of a few rotating buffers in the engine state. Such a result must
// be used or copied before later conversions come round to its slot again. Binding a host item
// makes heap copies of dates and text, while filling one runs the same conversion towards the
// host's type.
std::tm to_tm(const trn_calendar &c) {
  std::tm t{};
  t.tm_sec = c.sec; t.tm_min = c.min; t.tm_hour = c.hour;
  t.tm_mday = c.mday; t.tm_mon = c.mon; t.tm_year = c.year;
  t.tm_wday = c.wday; t.tm_yday = c.yday; t.tm_isdst = c.isdst;
  return t;
}

// The values are given by position, so trn_calendar must keep its members in this order.
trn_calendar from_tm(const std::tm &t) {
  return trn_calendar{t.tm_sec, t.tm_min, t.tm_hour, t.tm_mday, t.tm_mon,
                      t.tm_year, t.tm_wday, t.tm_yday, t.tm_isdst};
}

// Seconds since 1970 in local time; -1 when the time cannot be represented.
int32_t calendar_seconds(const trn_calendar *c) {
  if (!c) return -1;
  // mktime normalises the structure it is given, so it works on a copy and the caller's calendar
  // stays as it was.
  std::tm t = to_tm(*c);
  std::time_t s = std::mktime(&t);
  // The range is tested before narrowing to 32 bits, so a date in 2040 gives -1 instead of a
  // wrapped number.
  if (s == std::time_t(-1) || s < INT32_MIN || s > INT32_MAX) return -1;
  return int32_t(s);
}

void seconds_calendar(int64_t seconds, trn_calendar *out) {
  std::time_t s = std::time_t(seconds);
  std::tm t{};
  // A time that localtime_r rejects becomes a calendar with every member zero.
  if (!localtime_r(&s, &t)) t = std::tm{};
  *out = from_tm(t);
}

// Truncation toward zero that saturates instead of overflowing.
int32_t trunc_int(double d) {
  // NaN fails both comparisons below and would reach the cast, so it is caught first.
  if (std::isnan(d)) return 0;
  // The limits are tested before the cast, because casting an out-of-range double to int is
  // undefined. 3e9 gives 2147483647, and -7.9 gives -7.
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return int32_t(d);
}

// Reads a text as a number. A text that does not start with a digit or "-"
// ("." too when allowed), or does not read as a number, gives 0 and the
// pending warning 16.
double text_number(const char *text, bool allow_dot) {
  const char *s = text ? text : "";
  bool starts = (*s >= '0' && *s <= '9') || *s == '-' || (allow_dot && *s == '.');
  char *end = nullptr;
  // strtod stops at the first character it cannot use, so "12abc" reads as 12 without a warning.
  double d = starts ? std::strtod(s, &end) : 0.0;
  // A lone "-" passes the first-character test but leaves end at s, so it is caught here.
  if (!starts || end == s) {
    trn_state().warning = TRN_E_TYPES;
    return 0.0;
  }
  return d;
}

// Reads a source as a double; a date counts as its local seconds since 1970, and types not listed
// give 0. allow_dot matters for text alone: ".5" is 0.5 when it is true, but 0 with the warning
// when it is false.
double numeric_of(const trn_value *s, bool allow_dot) {
  switch (s->type) {
    case TRN_SMALLINT: case TRN_INTEGER: return s->u.i;
    case TRN_REAL: return s->u.f;
    case TRN_FLOAT: return s->u.d;
    case TRN_DATE: return calendar_seconds(static_cast<trn_calendar *>(s->u.p));
    case TRN_CHAR: return text_number(static_cast<const char *>(s->u.p), allow_dot);
    default: return 0.0;
  }
}

char *next_text_buffer() {
  trn_engine &e = trn_state();
  // Five buffers are used in turn, so a returned text survives the next four calls and is
  // overwritten by the fifth.
  e.text_turn = (e.text_turn + 1) % 5;
  return e.text_bufs[e.text_turn];
}

void format_date(char *buf, size_t size, const trn_calendar *c) {
  char text[80];
  // Calendar years count from 1900 and months from 0, so year 124, month 0, day 31 prints as
  // 2024/01/31.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", c->year + 1900, c->mon + 1,
                c->mday, c->hour, c->min, c->sec);
  trn_strncpy(buf, text, int(size));
}

// A number as text; values whose fixed form does not fit the 80-byte buffer
// are written in exponent form.
void format_double(char *buf, double d) {
  // 1e80 has 81 digits before the point, so snprintf reports more than 79 characters and the
  // exponent form replaces the cut text.
  int n = std::snprintf(buf, 80, "%-f", d);
  if (n < 0 || n >= 80) std::snprintf(buf, 80, "%.17g", d);
}

int convert_to_date(trn_value *t, const trn_value *s) {
  trn_engine &e = trn_state();
  trn_calendar *dest;
  // A length together with a pointer means the caller supplies the calendar. Without them a date
  // source is shared by pointer, and other sources take the next of five engine calendars.
  if (t->length > 0 && t->u.p) {
    dest = static_cast<trn_calendar *>(t->u.p);
  } else if (s->type == TRN_DATE) {
    *t = *s;
    return 0;
  } else {
    e.cal_turn = (e.cal_turn + 1) % 5;
    dest = &e.cals[e.cal_turn];
  }
  switch (s->type) {
    case TRN_SMALLINT: case TRN_INTEGER: seconds_calendar(s->u.i, dest); break;
    // Going through trunc_int holds large values at the 32-bit limits, so 3e9 becomes the date of
    // second 2147483647.
    case TRN_REAL: seconds_calendar(trunc_int(s->u.f), dest); break;
    case TRN_FLOAT: seconds_calendar(trunc_int(s->u.d), dest); break;
    case TRN_DATE:
      if (s->u.p && s->u.p != dest) *dest = *static_cast<trn_calendar *>(s->u.p);
      break;
    case TRN_CHAR:
      // On a bad text the target's type and pointer stay unchanged, but the destination calendar
      // has already been cleared by the parser.
      if (int rc = trn_date_parse(static_cast<const char *>(s->u.p), dest)) return trn_set_error(rc);
      break;
    default: break;
  }
  t->type = TRN_DATE;
  t->length = 36;
  t->u.p = dest;
  return 0;
}

int convert_to_text(trn_value *t, const trn_value *s) {
  // The length excludes the terminator: the buffer must have room for length + 1 bytes, since the
  // zero may land at dst[length].
  bool has_buffer = t->length > 0 && t->u.p;
  if (!has_buffer && s->type == TRN_CHAR) {
    *t = *s;
    return 0;
  }
  const char *text = "";
  char *buf = nullptr;
  switch (s->type) {
    case TRN_SMALLINT: case TRN_INTEGER:
      buf = next_text_buffer();
      std::snprintf(buf, 80, "%-d", int(s->u.i));
      break;
    case TRN_REAL:
      buf = next_text_buffer();
      format_double(buf, double(s->u.f));
      break;
    case TRN_FLOAT:
      buf = next_text_buffer();
      format_double(buf, s->u.d);
      break;
    case TRN_DATE: {
      trn_engine &e = trn_state();
      e.date_text_turn = (e.date_text_turn + 1) % 5;
      buf = e.date_texts[e.date_text_turn];
      // The 20 bytes are the 19 characters of "2024/01/31 12:00:00" and the terminator.
      if (s->u.p) format_date(buf, 20, static_cast<trn_calendar *>(s->u.p));
      else buf[0] = '\0';
      break;
    }
    case TRN_CHAR: text = s->u.p ? static_cast<const char *>(s->u.p) : ""; break;
    default: break;
  }
  if (buf) text = buf;
  t->type = TRN_CHAR;
  if (has_buffer) {
    char *dst = static_cast<char *>(t->u.p);
    size_t n = std::strlen(text);
    if (n > size_t(t->length)) n = size_t(t->length);
    // memmove is used because the source text may lie in the target buffer itself.
    std::memmove(dst, text, n);
    dst[n] = '\0';
  } else {
    t->u.p = const_cast<char *>(text);
    t->length = int32_t(std::strlen(text));
  }
  return 0;
}

// 2000 and 2024 are leap years, 1900 is not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace


int trn_date_parse(const char *text, trn_calendar *out) {
  static const char *const kForms[] = {"%04d/%02d/%02d %02d.%02d.%02d",
                                       "%04d/%02d/%02d %02d:%02d:%02d",
                                       "%04d%02d%02d%02d%02d%02d"};
  *out = trn_calendar{};
  if (!text) return TRN_E_DATE;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  bool read = false;
  // A form counts only when all six numbers are read. Numbers left by a failed form do no harm,
  // because a matching form overwrites all six.
  for (const char *form : kForms)
    if (std::sscanf(text, form, &y, &mo, &d, &h, &mi, &s) == 6) {
      read = true;
      break;
    }
  if (!read) return TRN_E_DATE;
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = mo - 1;
  // The month is checked before it indexes kDays.
  if (month < 0 || month > 11) return TRN_E_DATE;
  // February 29 exists only in leap years.
  int limit = (month == 1 && !leap_year(y)) ? 28 : kDays[month];
  if (d < 1 || d > limit) return TRN_E_DATE;
  out->year = y - 1900;
  out->mon = month;
  out->mday = d;
  out->hour = h;
  out->min = mi;
  out->sec = s;
  out->wday = 0;
  out->yday = 0;
  // -1 lets mktime decide whether daylight saving applies when the date is later turned into
  // seconds.
  out->isdst = -1;
  return 0;
}

// Converts s to the type already set in t, so the caller must set t->type first. A null argument
// or a target type not listed returns 0 and changes nothing.
int trn_value_convert(trn_value *t, const trn_value *s) {
  if (!t || !s) return 0;
  switch (t->type) {
    case TRN_SMALLINT: case TRN_INTEGER: {
      int32_t v;
      if (s->type == TRN_SMALLINT || s->type == TRN_INTEGER) v = s->u.i;
      else if (s->type == TRN_DATE) v = calendar_seconds(static_cast<trn_calendar *>(s->u.p));
      else {
        // A number the integer cannot hold is error 29, not a wrapped value.
        double d = numeric_of(s, false);
        // The open bounds admit fractions that truncate into range: 2147483647.9 becomes
        // 2147483647. NaN fails the comparison and is an error too.
        if (!(d > -2147483649.0 && d < 2147483648.0)) return trn_set_error(TRN_E_RANGE);
        v = trunc_int(d);
      }
      t->u.i = v;
      t->length = 4;
      return 0;
    }
    case TRN_REAL: {
      double d = numeric_of(s, true);
      // The size is tested as a double, before the cast to float could overflow.
      if (!std::isfinite(d) || std::fabs(d) > double(FLT_MAX)) return trn_set_error(TRN_E_RANGE);
      t->u.f = float(d);
      t->length = 4;
      return 0;
    }
    case TRN_FLOAT:
      t->u.d = numeric_of(s, true);
      if (!std::isfinite(t->u.d)) return trn_set_error(TRN_E_RANGE);
      t->length = 8;
      return 0;
    case TRN_DATE: return convert_to_date(t, s);
    case TRN_CHAR: return convert_to_text(t, s);
    default: return 0;
  }
}

// Starts from TRN_UNSET, so a missing item or a failed allocation leaves the variable without a
// value, which is distinct from TRN_NULL.
void trn_bind_host_value(trn_value *out, const trn_host_item *item) {
  *out = trn_value{};
  out->type = TRN_UNSET;
  if (!item) return;
  // Zero length means null except for text, where it may be an empty string.
  bool is_null = (item->indicator && *item->indicator == -1) || !item->value ||
                 (item->length == 0 && item->type != TRN_CHAR);
  if (is_null) {
    out->type = TRN_NULL;
    return;
  }
  switch (item->type) {
    case TRN_SMALLINT: case TRN_INTEGER:
      out->type = item->type;
      // memcpy makes no demand on the alignment of the host's buffer.
      std::memcpy(&out->u.i, item->value, 4);
      out->length = 4;
      break;
    case TRN_REAL:
      out->type = item->type;
      std::memcpy(&out->u.f, item->value, 4);
      out->length = 4;
      break;
    case TRN_FLOAT:
      out->type = item->type;
      std::memcpy(&out->u.d, item->value, 8);
      out->length = 8;
      break;
    case TRN_DATE: {
      // The variable gets its own copy, so the host may change or release its buffer afterwards.
      void *copy = trn_mem_alloc(sizeof(trn_calendar));
      if (!copy) return;
      std::memcpy(copy, item->value, sizeof(trn_calendar));
      out->type = TRN_DATE;
      out->length = 36;
      out->u.p = copy;
      break;
    }
    case TRN_CHAR: {
      char *copy = trn_strdup(static_cast<const char *>(item->value));
      if (!copy) return;
      out->type = TRN_CHAR;
      // This length counts the terminator.
      out->length = int32_t(std::strlen(copy) + 1);
      out->u.p = copy;
      break;
    }
    default: break;  // unknown types leave the variable without a value
  }
}

void trn_fill_host_item(trn_host_item *item, const trn_value *v) {
  // Clearing first means a null value leaves zeros behind, not the previous row's data. Text items
  // have one byte beyond their length for the terminator.
  if (!item) return;
  if (item->value && item->length > 0)
    std::memset(item->value, 0, size_t(item->length) + (item->type == TRN_CHAR ? 1 : 0));
  bool is_null = trn_value_null_like(v);
  if (item->indicator) *item->indicator = is_null ? -1 : 0;
  if (is_null || !item->value || item->length <= 0) return;
  trn_value t{};
  t.type = item->type;
  switch (item->type) {
    case TRN_SMALLINT: case TRN_INTEGER: case TRN_REAL:
      trn_value_convert(&t, v);
      std::memcpy(item->value, &t.u, 4);
      break;
    case TRN_FLOAT:
      trn_value_convert(&t, v);
      std::memcpy(item->value, &t.u.d, 8);
      break;
    case TRN_DATE: {
      trn_calendar cal{};
      // Length and pointer together make the conversion write into cal instead of sharing the
      // source's calendar.
      t.length = 36;
      t.u.p = &cal;
      if (trn_value_convert(&t, v) == 0) {
        // A host item shorter than a calendar receives only its first bytes.
        size_t n = size_t(item->length) < sizeof cal ? size_t(item->length) : sizeof cal;
        std::memcpy(item->value, &cal, n);
      }
      break;
    }
    case TRN_CHAR:
      // The text is converted straight into the host's buffer and cut to the item's length.
      t.length = item->length;
      t.u.p = item->value;
      trn_value_convert(&t, v);
      break;
    default: break;
  }
}
