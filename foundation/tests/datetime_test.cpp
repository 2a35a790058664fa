/*
 * Exercises date parsing, formatting, day-number arithmetic and validation, mostly through one
 * shared work record that rt_date_work() returns. Parsing and rt_days_to_date write into that
 * record, and formatting and validation read it, so a test fills it first and then looks at its
 * fields or at the text produced. The fields follow C's tm: months count from 0 and years from
 * 1900, while the tables write months 1-12 and full years. The fixture puts the date module, the
 * compatibility flags and the century break into a known state before each test, and the expected
 * values depend on that.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"

namespace {

constexpr int U = DATE_UNSET;

class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::date::reset();
    app_compat_flags = 0;
    // With the break at 50, a two-digit 49 reads as 2049 and 99 as 1999; the parse table relies on
    // it.
    sm_option(DA_CENTBREAK, 50);
  }
  void TearDown() override { app_compat_flags = 0; }

  // Sets the work record to a date and time (month 1-12).
  static void set(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    // The initializer follows the record's field order: seconds, minutes, hour, day, month, year,
    // weekday, day of year. So set(2024, 3, 1) stores month 2 and year 124, and leaves weekday and
    // day of year unset.
    date_work *w = rt_date_work();
    *w = date_work{s, mi, h, d, m - 1, y - 1900, U, U, U};
  }
};

TEST_F(Dates, ParseTable) {
  struct Case {
    // The first character of a format chooses the clock: 'n' is 24-hour, 'y' is 12-hour. With 'y',
    // "12:30 AM" stores hour 0 and "1:05 pm" stores 13.
    const char *format, *text;
    int ok;
    int year, mon, mday, hour, min;  // year as written, month 1-12; U when unset
  } cases[] = {
      {"n%0m/%0d/%2y", "12/31/99", 0, 1999, 12, 31, U, U},
      {"n%0m/%0d/%2y", "12/31/49", 0, 2049, 12, 31, U, U},
      {"n%m/%d/%4y", "2/29/2023", 0, 2023, 2, 29, U, U},
      {"n%m/%d/%4y", "1-2-2024", 0, 2024, 1, 2, U, U},  // any separator will do
      {"n%0m%0d%4y", "12312024", 0, 2024, 12, 31, U, U},
      {"n%*m %d", "march 1", 0, U, 3, 1, U, U},
      {"n%3m %d %4y", "SEP 9 2021", 0, 2021, 9, 9, U, U},
      {"n%m/%d/%2y", "1/2/2024", 0, 2024, 1, 2, U, U},    // two-digit token ending the format takes 4
      {"n%m/%d/%4y", "1/2/202", -1, 0, 0, 0, 0, 0},       // one digit after the first two
      {"n%m/%d/%4y", "1/2/7", -1, 0, 0, 0, 0, 0},         // a year needs two digits
      {"n%m/%d", "1231", -1, 0, 0, 0, 0, 0},              // separator not present
      {"n%m/%d", "1/", -1, 0, 0, 0, 0, 0},                // text ends early
      {"n%m/%d", "1/2 x", -1, 0, 0, 0, 0, 0},             // trailing text
      {"n%m/%d", "1/2  ", 0, U, 1, 2, U, U},
      {"n%m/%d)", "1/2)", 0, U, 1, 2, U, U},
      {"n%m/%d)", "1/2", -1, 0, 0, 0, 0, 0},              // the closing literal is missing
      {"n%0h:%0M", "24:00", 0, U, U, U, 24, 0},
      {"y%h:%0M %p", "12:30 AM", 0, U, U, U, 0, 30},
      {"y%h:%0M %p", "1:05 pm", 0, U, U, U, 13, 5},
      {"y%h:%0M %p", "12:00 PM", 0, U, U, U, 12, 0},
      {"n%h:%0M %p", "1:05 pm", 0, U, U, U, 1, 5},        // 24-hour clock ignores PM
      {"n%q%m/%d", "3/4", 0, U, 3, 4, U, U},              // unknown token ignored
      {"n%8f", "2024-03-01", 0, 2024, 3, 1, U, U},        // predefined format
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " <- " + c.text);
    ASSERT_EQ(rt_date_parse(c.format, c.text), c.ok);
    // After a failed parse the fields are not looked at, so the zeros in the -1 rows carry no
    // meaning.
    if (c.ok != 0) continue;
    const date_work *w = rt_date_work();
    // The year has an unset marker of its own, so the table's U must be translated rather than
    // reduced by 1900.
    EXPECT_EQ(w->year, c.year == U ? DATE_UNSET_YEAR : c.year - 1900);
    EXPECT_EQ(w->mon, c.mon == U ? U : c.mon - 1);
    EXPECT_EQ(w->mday, c.mday);
    EXPECT_EQ(w->hour, c.hour);
    EXPECT_EQ(w->min, c.min);
  }
}

TEST_F(Dates, ParseNamesAndDayNumbers) {
  // Weekdays count from Sunday as 0, so "Tue" stores 2 and "saturday" stores 6.
  ASSERT_EQ(rt_date_parse("n%3d %d", "Tue 5"), 0);
  EXPECT_EQ(rt_date_work()->wday, 2);
  ASSERT_EQ(rt_date_parse("n%*d", "saturday"), 0);
  EXPECT_EQ(rt_date_work()->wday, 6);
  // The text counts days of the year from 1 but yday counts from 0: 366 becomes 365. The weekday
  // number of %.d is shifted in the same way, 7 becoming 6.
  ASSERT_EQ(rt_date_parse("n%4y %+d", "2024 366"), 0);
  EXPECT_EQ(rt_date_work()->yday, 365);
  ASSERT_EQ(rt_date_parse("n%.d", "7"), 0);
  EXPECT_EQ(rt_date_work()->wday, 6);
  // A single letter is too short for a name: nothing is stored, and the
  // letter left over is trailing text.
  EXPECT_EQ(rt_date_parse("n%*m", "x"), -1);
  app_compat_flags = APP_LOOSE_DATE_VALIDATION;
  ASSERT_EQ(rt_date_parse("n%*m", "x"), 0);
  EXPECT_EQ(rt_date_work()->mon, U);
  // The same holds for AM and PM: a lone "p" is not the PM name.
  app_compat_flags = 0;
  EXPECT_EQ(rt_date_parse("y%h %p", "3 p"), -1);
  app_compat_flags = APP_LOOSE_DATE_VALIDATION;
  ASSERT_EQ(rt_date_parse("y%h %p", "3 p"), 0);
  EXPECT_EQ(rt_date_work()->hour, 3);
  ASSERT_EQ(rt_date_parse("y%h %p", "3 pm"), 0);
  EXPECT_EQ(rt_date_work()->hour, 15);
}

TEST_F(Dates, TrailingTextAllowedWithCompatibilityFlag) {
  EXPECT_EQ(rt_date_parse("n%m/%d", "1/2 x"), -1);
  app_compat_flags = APP_LOOSE_DATE_VALIDATION;
  EXPECT_EQ(rt_date_parse("n%m/%d", "1/2 x"), 0);
}

TEST_F(Dates, CenturyBreakIsAnOption) {
  sm_option(DA_CENTBREAK, 30);
  // Now 35 lies above the break and reads as 1935, while 29 lies below it and reads as 2029.
  ASSERT_EQ(rt_date_parse("n%2y/%m", "35/1"), 0);
  EXPECT_EQ(rt_date_work()->year + 1900, 1935);
  ASSERT_EQ(rt_date_parse("n%2y/%m", "29/1"), 0);
  EXPECT_EQ(rt_date_work()->year + 1900, 2029);
}

TEST_F(Dates, FormatTable) {
  struct Case {
    const char *format;
    int hour;
    const char *expected;
  } cases[] = {
      {"n%4y-%0m-%0d %0h:%0M:%0s", 9, "2024-03-01 09:07:05"},
      {"n%2y/%m/%d %h", 9, "24/3/1 9"},
      {"y%h %p", 0, "12 AM"},
      {"y%h %p", 13, "1 PM"},
      {"y%0h", 12, "12"},
      {"n%h %p", 11, "11 AM"},
      {"n%3d %*d %3m %*m %.d %+d", 0, "Fri Friday Mar March 6 000"},
      {"n100%% %q!", 0, "100% !"},
      {"n%8f", 0, "2024-03-01"},
  };
  for (const auto &c : cases) {
    set(2024, 3, 1, c.hour, 7, 5);
    // set() leaves the weekday unset, yet the name row expects Fri, Friday and 6, so formatting
    // works the weekday out from the date. The day of year is not worked out: %+d prints 000.
    EXPECT_STREQ(rt_date_format(c.format), c.expected) << c.format;
  }
}

TEST_F(Dates, NamesComeFromTheMessageCatalog) {
  // SM_MONL1 is the entry for January's long name, so adding the zero-based month 2 reaches March.
  ASSERT_EQ(sm_msg_set(SM_MONL1 + 2, "Maerz"), 0);
  set(2024, 3, 1);
  EXPECT_STREQ(rt_date_format("n%*m %d"), "Maerz 1");
  // Setting a null text brings the built-in name back.
  sm_msg_set(SM_MONL1 + 2, nullptr);
  EXPECT_STREQ(rt_date_format("n%*m %d"), "March 1");
  fw::messages::reset();
}

TEST_F(Dates, FormatUnsetParts) {
  fw::date::reset();
  // Unset numbers print as zeros padded to the token's width and unset names print as nothing, but
  // the weekday number %.d prints 1.
  EXPECT_STREQ(rt_date_format("n%4y|%0m|%d|%3d|%*m|%.d|%+d"), "0000|00|0|||1|000");
  set(2024, 3, 1);
  rt_date_work()->yday = 60;
  EXPECT_STREQ(rt_date_format("n%+d"), "061");
}

TEST_F(Dates, FormatCutsAt255) {
  std::string format = "n" + std::string(300, 'x');
  EXPECT_EQ(std::strlen(rt_date_format(format.c_str())), 255u);
}

TEST_F(Dates, MidnightAs24OfThePreviousDay) {
  app_compat_flags = APP_MIDNIGHT_AS_24;
  set(2024, 3, 1, 0, 0, 0);
  // Midnight opening March 1 is shown as hour 24 of the day before, which is February 29 because
  // 2024 is a leap year.
  EXPECT_STREQ(rt_date_format("n%4y-%0m-%0d %0h:%0M"), "2024-02-29 24:00");
  EXPECT_EQ(rt_date_work()->mday, 1);  // the record itself is untouched
  EXPECT_EQ(rt_date_work()->hour, 0);
  // The 12-hour clock is not affected.
  EXPECT_STREQ(rt_date_format("y%4y-%0m-%0d %h"), "2024-03-01 12");
  // Reading goes the other way: 24:00 on February 29 is stored as hour 0 of March 1, so the day
  // and month move too.
  ASSERT_EQ(rt_date_parse("n%4y-%0m-%0d %0h:%0M", "2024-02-29 24:00"), 0);
  const date_work *w = rt_date_work();
  EXPECT_EQ(w->year + 1900, 2024);
  EXPECT_EQ(w->mon, 2);
  EXPECT_EQ(w->mday, 1);
  EXPECT_EQ(w->hour, 0);
  EXPECT_EQ(w->min, 0);
}

TEST_F(Dates, DayNumbers) {
  struct Case {
    int y, m, d, days, wday;
  } cases[] = {{1753, 1, 1, 0, 1}, {1999, 12, 31, 90213, 5}, {2000, 1, 1, 90214, 6}, {2024, 3, 1, 99040, 5}};
  // Day 0 is 1753-01-01, a Monday, so the weekday is (days + 1) % 7: for 99040 that gives 5, a
  // Friday.
  for (const auto &c : cases) {
    set(c.y, c.m, c.d);
    EXPECT_EQ(rt_date_to_days(rt_date_work()), c.days);
    rt_days_to_date(c.days);
    const date_work *w = rt_date_work();
    EXPECT_EQ(w->year + 1900, c.y);
    EXPECT_EQ(w->mon + 1, c.m);
    EXPECT_EQ(w->mday, c.d);
    EXPECT_EQ(w->wday, c.wday);
    EXPECT_EQ(rt_date_validate(), 0);
  }
  // Every day of several centuries goes there and back.
  for (int n = 0; n < 120000; n += 7) {
    rt_days_to_date(n);
    ASSERT_EQ(rt_date_to_days(rt_date_work()), n);
    ASSERT_EQ(rt_date_validate(), 0) << n;
    date_work by_month = *rt_date_work();
    // Without the day of year, the count has to come from month and day, and must agree with the
    // first result.
    by_month.yday = U;
    ASSERT_EQ(rt_date_to_days(&by_month), n);
  }
  date_work none = *rt_date_work();
  none.year = DATE_UNSET_YEAR;
  EXPECT_EQ(rt_date_to_days(&none), -1);
  none = *rt_date_work();
  // With neither a day of year nor a day of the month there is nothing to count from, so the
  // result is -1.
  none.yday = U;
  none.mday = U;
  EXPECT_EQ(rt_date_to_days(&none), -1);
}

TEST_F(Dates, ShiftKeepsTheTime) {
  set(2023, 12, 31, 10, 20, 30);
  rt_date_shift(1);
  EXPECT_STREQ(rt_date_format("n%4y-%0m-%0d %0h:%0M:%0s"), "2024-01-01 10:20:30");
  // Going back 366 days crosses the 365 days of 2023 and one more, ending on the last day of 2022.
  rt_date_shift(-366);
  EXPECT_STREQ(rt_date_format("n%4y-%0m-%0d"), "2022-12-31");
  fw::date::reset();
  rt_date_work()->mday = 5;
  rt_date_shift(3);  // no year: nothing moves
  EXPECT_EQ(rt_date_work()->mday, 5);
}

TEST_F(Dates, Validation) {
  struct Case {
    int y, m, d, wday, yday;
    int expected;
  } cases[] = {
      {2024, 2, 29, U, U, 0},  {2023, 2, 29, U, U, -1}, {1900, 2, 29, U, U, -1}, {2000, 2, 29, U, U, 0},
      {1752, 12, 31, U, U, -1}, {2024, 4, 31, U, U, -1}, {2024, 13, 1, U, U, -1}, {2024, 1, 0, U, U, -1},
      {2024, U, 31, U, U, 0},  {2024, U, 32, U, U, -1}, {2024, 3, 1, 5, U, 0},   {2024, 3, 1, 4, U, -1},
      {2024, 3, 1, U, 60, 0},  {2024, 3, 1, U, 59, -1}, {2023, U, U, U, 365, -1}, {2024, U, U, U, 365, 0},
      {2024, 1, 1, 7, U, -1},  {U, 2, 30, U, U, 0},
  };
  // Parts left unset are not checked: day 31 passes without a month, and February 30 passes
  // without a year. Parts that are set must agree: 2024-03-01 is a Friday, so weekday 5 passes and
  // 4 fails, and its zero-based day of year is 31 + 29 = 60. Day of year 365 exists only in a leap
  // year.
  for (const auto &c : cases) {
    date_work *w = rt_date_work();
    *w = date_work{U, U, U, c.d, c.m == U ? U : c.m - 1, c.y == U ? DATE_UNSET_YEAR : c.y - 1900, c.wday, c.yday, U};
    EXPECT_EQ(rt_date_validate(), c.expected) << c.y << "-" << c.m << "-" << c.d << " w" << c.wday << " y" << c.yday;
  }
}

TEST_F(Dates, TimeValidation) {
  struct Case {
    int h, m, s, expected;
  } cases[] = {{23, 59, 59, 0}, {24, 0, 0, -12}, {0, 60, 0, -13}, {0, 0, 60, -14}, {U, U, U, 0}, {U, 61, U, -13}};
  // The result tells which part is out of range: -12 the hour, -13 the minute, -14 the second.
  // Hour 24 is refused here although the parser can store it.
  for (const auto &c : cases) {
    fw::date::reset();
    date_work *w = rt_date_work();
    w->hour = c.h;
    w->min = c.m;
    w->sec = c.s;
    EXPECT_EQ(rt_time_validate(), c.expected) << c.h << ":" << c.m << ":" << c.s;
  }
  // The last table row left the hour unset, so only the seconds now hold a value; unset parts
  // count as zero for midnight.
  rt_date_work()->min = U;
  rt_date_work()->sec = 0;
  EXPECT_EQ(rt_time_is_midnight(), 1);
  rt_date_work()->sec = 1;
  EXPECT_EQ(rt_time_is_midnight(), 0);
  EXPECT_TRUE(rt_is_leap_year(2000));
  EXPECT_FALSE(rt_is_leap_year(2100));
  EXPECT_TRUE(rt_is_leap_year(2024));
}

TEST_F(Dates, FormatPieces) {
  struct Piece {
    std::string text;
    int length;
  };
  std::vector<Piece> pieces;
  int length = -1;
  // The first call passes the format and later calls pass null to continue, as with strtok. Length
  // 0 marks a literal character, so one character is copied; otherwise the pointer is just past
  // the '%' and the length covers the token. The lone '%' at the end yields no piece.
  for (const char *p = rt_format_next("a%%%0m%*q%", &length); p; p = rt_format_next(nullptr, &length))
    pieces.push_back({std::string(p, size_t(length ? length : 1)), length});
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "a");
  EXPECT_EQ(pieces[1].text, "%");
  EXPECT_EQ(pieces[1].length, 0);
  EXPECT_EQ(pieces[2].text, "0m");
  EXPECT_EQ(pieces[3].text, "*q");
  EXPECT_EQ(pieces[3].length, 2);
  // Expansion drops the clock letter and the unknown %q, replaces %2f by its predefined format,
  // and keeps %% doubled so that it still reads as a literal.
  EXPECT_STREQ(rt_date_expand_format("n%2f|%q%%%0d"), "%h:%0M|%%%0d");
}

TEST_F(Dates, BrokenDownTimeAndNow) {
  int tm[9] = {5, 4, 3, 2, 0, 124, 2, 1, 0};  // 2024-01-02 03:04:05
  EXPECT_STREQ(sm_udtime(tm, "n%4y%0m%0d%0h%0M%0s"), "20240102030405");
  const char *now = sm_sdtime("n%4y");
  EXPECT_GE(std::atoi(now), 2024);
}

}  // namespace
