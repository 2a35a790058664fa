// Dates and times: the work record, the calendar and day numbers.
#include "foundation/datetime.h"

#include <ctime>

#include "foundation/date_state.h"
#include "foundation/foundation_state.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace fw::date {

// The year needs a marker of its own: -2 would mean 1898, which rt_date_validate accepts, while
// -2000 lies far below its first year.
void unset(date_work *w) {
  w->sec = w->min = w->hour = w->mday = w->mon = DATE_UNSET;
  w->wday = w->yday = w->isdst = DATE_UNSET;
  w->year = DATE_UNSET_YEAR;
}

void reset() {
  // This leaves every field of the record at 0, which counts as set (year 0 is 1900), so unset
  // must follow.
  fdn().date = {};
  unset(&fdn().date.work);
  fdn().date.initialised = true;
}

namespace {

constexpr int kFirstYear = 1753;

bool set(int32_t v) { return v != DATE_UNSET; }
bool year_set(const date_work *w) { return w->year != DATE_UNSET_YEAR; }

// Day count of a date (month 0-11) in the proleptic Gregorian calendar, from
// 1 March of year 0, by the usual shifted-March count.
long long civil_days(long long y, int m, int d) {
  int mm = m + 1;
  // January and February count as the last months of the year before, which puts the leap day at
  // the end of the shifted year.
  y -= mm <= 2;
  // Subtracting 399 first makes the division round down for negative years, so year -1 falls in
  // era -1 and yoe stays within 0 to 399.
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

// 1 January 1753 counts as 1752 with doy 306: era 4, yoe 152, doe 55823, so the epoch is 640211.
const long long kEpoch = civil_days(kFirstYear, 0, 1);

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace
}  // namespace fw::date

using namespace fw::date;


extern "C" {

// The first call unsets the record, whose zero start would otherwise read as a date in 1900.
// Callers write through the returned pointer into the one shared record.
date_work *rt_date_work(void) {
  if (!fdn().date.initialised) {
    unset(&fdn().date.work);
    fdn().date.initialised = true;
  }
  return &fdn().date.work;
}

int rt_is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int rt_date_to_days(const date_work *w) {
  if (!w || !year_set(w)) return -1;
  long long year = (long long)w->year + 1900;
  long long days;
  // A set day of the year wins over month and day, so code that changes only those two must unset
  // yday first.
  if (set(w->yday)) {
    days = civil_days(year, 0, 1) + w->yday;
  } else {
    if (!set(w->mon) || !set(w->mday)) return -1;
    days = civil_days(year, w->mon, w->mday);
  }
  days -= kEpoch;
  if (days < -2147483647LL || days > 2147483647LL) return -1;
  return int(days);
}

void rt_days_to_date(int n) {
  date_work *w = rt_date_work();
  // civil_days counts from 1 March of year 0; invert it.
  long long z = (long long)n + kEpoch;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  // Taking out the leap days gathered so far leaves whole 365-day years; the last term keeps day
  // 146096, the era's final leap day, in year 399.
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months run from March as 0. For n = 0, doy 306 gives mp 10, hence d 1 and m 1, and the year
  // steps up to 1753.
  long long mp = (5 * doy + 2) / 153;
  int d = int(doy - (153 * mp + 2) / 5 + 1);
  int m = int(mp < 10 ? mp + 3 : mp - 9);  // 1-12
  long long y = yoe + era * 400 + (m <= 2);
  w->year = int32_t(y - 1900);
  w->mon = m - 1;
  w->mday = d;
  w->yday = int32_t((long long)n + kEpoch - civil_days(y, 0, 1));
  // Day 0 is a Monday, so 0 gives 1. Adding 7 before the second remainder keeps earlier days in
  // range: -2 gives 6, Saturday.
  w->wday = int32_t((((long long)n + 1) % 7 + 7) % 7);
  w->hour = w->min = w->sec = 0;
}

void rt_date_shift(int n) {
  date_work *w = rt_date_work();
  // The fields are tested here because a result of -1 from rt_date_to_days is also the number of
  // 31 December 1752.
  if (!year_set(w) || !(set(w->yday) || (set(w->mon) && set(w->mday)))) return;
  long long target = (long long)rt_date_to_days(w) + n;
  if (target < -2147483647LL || target > 2147483647LL) return;
  // rt_days_to_date zeroes the time of day, so it is saved here and put back afterwards, unset
  // fields included.
  int32_t h = w->hour, m = w->min, s = w->sec;
  rt_days_to_date(int(target));
  w->hour = h;
  w->min = m;
  w->sec = s;
}

int rt_time_is_midnight(void) {
  const date_work *w = rt_date_work();
  return (w->min == 0 || !set(w->min)) && (w->sec == 0 || !set(w->sec));
}

int rt_date_validate(void) {
  const date_work *w = rt_date_work();
  if (!year_set(w)) return 0;
  int year = w->year + 1900;
  if (year < kFirstYear) return -1;
  bool leap = rt_is_leap_year(year);
  if (set(w->mon) && (w->mon < 0 || w->mon > 11)) return -1;
  if (set(w->mday)) {
    // The month was range-checked above, so it can index the table; without a month, any day up to
    // 31 passes.
    int last = set(w->mon) ? kMonthDays[w->mon] : 31;
    bool feb29 = set(w->mon) && w->mon == 1 && w->mday == 29 && leap;
    if (w->mday < 1 || (w->mday > last && !feb29)) return -1;
  }
  if (set(w->wday) && (w->wday < 0 || w->wday > 6)) return -1;
  if (set(w->yday) && (w->yday < 0 || w->yday > 365 || (w->yday == 365 && !leap))) return -1;
  if (set(w->mon) && set(w->mday)) {
    date_work by_month = *w;
    // With yday still set, rt_date_to_days would use it, and the checks below would compare it
    // with itself.
    by_month.yday = DATE_UNSET;
    int days = rt_date_to_days(&by_month);
    // Years before 1753 were refused above, so days is not negative and the plain remainder is
    // enough.
    if (set(w->wday) && w->wday != (days + 1) % 7) return -1;
    if (set(w->yday)) {
      date_work jan1 = by_month;
      jan1.mon = 0;
      jan1.mday = 1;
      if (w->yday != days - rt_date_to_days(&jan1)) return -1;
    }
  }
  return 0;
}

int rt_time_validate(void) {
  const date_work *w = rt_date_work();
  if (set(w->hour) && w->hour > 23) return -12;
  if (set(w->min) && w->min >= 60) return -13;
  if (set(w->sec) && w->sec >= 60) return -14;
  return 0;
}

void rt_date_now(void) {
  std::time_t now = std::time(nullptr);
  // localtime_r fills this local structure, not the C library's shared one.
  std::tm local{};
  localtime_r(&now, &local);
  date_work *w = rt_date_work();
  w->sec = local.tm_sec;
  w->min = local.tm_min;
  w->hour = local.tm_hour;
  w->mday = local.tm_mday;
  w->mon = local.tm_mon;
  w->year = local.tm_year;
  w->wday = local.tm_wday;
  w->yday = local.tm_yday;
  w->isdst = local.tm_isdst;
}

}  // extern "C"
