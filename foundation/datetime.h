// Dates and times: the work record, the %-token format language, and day
// numbers.
//
// A format is a flag character ('y' for a 12-hour clock, anything else, by
// convention 'n', for 24 hours) followed by the format proper: literal
// characters, "%%", and tokens ('%', any non-letters, then one letter):
// %4y %2y %m %0m %d %0d %h %0h %M %0M %s %0s %+d %p %3d %*d %3m %*m %.d and
// the predefined formats %0f to %9f.
#pragma once

#include <cstdint>

// Work-record value of an unset field, and of an unset year.
#define DATE_UNSET (-2)
#define DATE_UNSET_YEAR (-2000)

// Message numbers of the date texts.
#define SM_SYSDATE 32807  // bad system date-time field text
#define SM_DATFRM 32808   // text does not fit the date format
#define SM_DATCLR 32809   // impossible system date-time field value
#define SM_DATINV 32810   // impossible date
#define SM_DAYA1 32815    // abbreviated weekday names, Sunday first (7)
#define SM_DAYL1 32822    // full weekday names (7)
#define SM_MONA1 32939    // abbreviated month names (12)
#define SM_MONL1 32951    // full month names (12)
#define SM_AM 32963
#define SM_PM 32964
#define SM_0DEF_DTIME 32965  // predefined formats %0f .. %9f (10)

extern "C" {

// Laid out as the C library's broken-down time; every field may be unset.
struct date_work {
  int32_t sec;    // 0-59
  int32_t min;    // 0-59
  int32_t hour;   // 0-23 (24 while parsing)
  int32_t mday;   // 1-31
  int32_t mon;    // 0-11
  int32_t year;   // year - 1900
  int32_t wday;   // 0 Sunday .. 6 Saturday
  int32_t yday;   // 0-365
  int32_t isdst;  // summer-time flag
};

// The process-wide work record that formatting and parsing share.
date_work *rt_date_work(void);

// Next piece of a format (null text: continue after the previous piece): a
// literal character or "%%" (pointer at it, *length 0) or a token (pointer
// just after '%', *length its characters up to and including the letter);
// null at the end or for a '%' with no letter after it.
const char *rt_format_next(const char *text, int *length);
// The format proper of `format` (flag character first) with the predefined
// formats replaced by their texts and unknown tokens dropped; a scratch
// buffer of at most 255 characters.
char *rt_date_expand_format(const char *format);
char *rt_date_format(const char *format);             // the work record, in a scratch buffer
int rt_date_parse(const char *format, const char *text);  // 0 or -1
int rt_date_validate(void);  // 0 or -1
int rt_time_validate(void);  // 0, -12 hour, -13 minute, -14 second
// Days since 1 January 1753 (day 0, a Monday); -1 when the date is not set.
int rt_date_to_days(const date_work *record);
void rt_days_to_date(int days);
void rt_date_shift(int days);
int rt_is_leap_year(int year);
int rt_time_is_midnight(void);
void rt_date_now(void);
char *sm_sdtime(const char *format);
// `time` holds nine 32-bit integers in the order of date_work.
char *sm_udtime(const void *time, const char *format);

}  // extern "C"

namespace fw::date {
void reset();  // unsets the work record and forgets the format cursor
}
