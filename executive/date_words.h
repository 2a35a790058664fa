// Date and time formats in words: the stored %-tokens and the words of the
// message file that people read and write.
#pragma once

extern "C" {
// The words are messages FM_YR4 .. FM_DAY, one per token row.
enum {
  FM_YR4 = 33182, FM_YR2, FM_MON, FM_MON2, FM_DATE, FM_DATE2, FM_HOUR, FM_HOUR2, FM_MIN, FM_MIN2,
  FM_SEC, FM_SEC2, FM_YRDAY, FM_AMPM, FM_DAYA, FM_DAYL, FM_MONA, FM_MONL,
  FM_0MN_DEF_DT, FM_9MN_DEF_DT = FM_0MN_DEF_DT + 9, FM_DAY,
  FM_BEGIN_DATE = FM_YR4, FM_END_DATE = FM_DAY
};

// Longest text date_words_to_fmt writes, without the terminator.
enum { DATE_WORDS_MAX = 251 };

// Reads the words from the messages; 0, or -1 (the next call tries again).
int date_words_load(void);
// The stored format in words; 0, or -1 when the words cannot be loaded.
// `out` holds at least 256 bytes.
int date_fmt_to_words(const char *format, char *out);
// Words back to %-tokens; 0, -1 when the words cannot be loaded, -2 when
// the result did not fit in DATE_WORDS_MAX characters. `out` holds at
// least DATE_WORDS_MAX + 1 bytes.
int date_words_to_fmt(const char *words, char *out);
}
