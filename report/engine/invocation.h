// Report invocations: the text that starts a report, split into words, its
// first word naming the report, and the options that choose the output.
#pragma once

#include "report/output/page_setup.h"

extern "C" {

// Flags of rw_invocation_split.
enum {
  RW_SPLIT_PLAIN = 0x01,    // every word split at the separator (no special first word)
  RW_SPLIT_OPTIONS = 0x10,  // RWOPTIONS merged in after the first word
  RW_SPLIT_RWRUN = 0x20,    // the rwrun statement's form: report [output]
  RW_SPLIT_RAW = 0x40,      // words separated by commas and copied as written
};

// Results of rw_invocation_parse.
enum { RW_PARSE_OK = 0, RW_PARSE_BAD_WORD = 1, RW_PARSE_CONFLICT = 2 };

// One parsed invocation; every string is owned and released with the record.
struct rw_invocation {
  int view;             // 1 when `view` was given
  char *file_name;
  char *report_name;
  char *argument_text;  // the parenthesised argument list of the first word
  char *device;
  char *output;
  char *service;
  char *paper_source;
  int copies;           // -1 not given
  int remote;           // `remote` given or a service named
  int async;            // `async` given without `_url`
  char *driver;
  char *spool;
  char *printer;
  rwd_page_setup page_setup;
  int overwrite;        // 1 given, -1 not
  int append;
  int closepage;
  int warnings;         // 0 showwarnings, 1 nowarnings, -1 neither
  int print;
  int print_to_file;
  int from_page;        // -1 not given
  int to_page;
  int no_cancel;
  char *first_word;
  char *forward_a;      // the options passed on to a device, as text
  char *forward_b;      // the page-layout options passed on, as text
  int no_color;         // 1 given, -1 not
};

// Splits an invocation text into words (the array and the words are the
// caller's: rw_words_free). 0, or -1 when memory ran out.
int rw_invocation_split(const char *text, int flags, int *count, char ***words);
void rw_words_free(int count, char **words);
// Fills a zeroed record from the words: RW_PARSE_OK, RW_PARSE_BAD_WORD (an
// unrecognised word, a missing or non-numeric value) or RW_PARSE_CONFLICT
// (options that exclude each other, or no words). With report_only a first
// word without "!" or "@" names a report, not a file.
int rw_invocation_parse(int count, char **words, rw_invocation *record, int report_only);
// Shows "Unrecognized argument." at once, the text as its extra line (the
// error state is reset before and finished after).
void rw_invocation_unrecognized(const char *text);
// Releases what the record owns and zeroes it.
void rw_invocation_free(rw_invocation *record);
// The field or variable RWOPTIONS of the current screen, else the
// environment's RWOPTIONS; null when neither is there.
const char *rw_rwoptions_text(void);

}  // extern "C"
