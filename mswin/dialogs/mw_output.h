// The message output service: the engine's free-text output collected and
// shown in message boxes or in the scrolling output window.
#pragma once

#include <cstddef>

extern "C" {

enum { MW_OUTPUT_PENDING_SIZE = 512 };

// The output window's record (one).
struct mw_output_rec {
  void *edit;        // the edit control (the output window is its parent)
  int insert_pos;    // characters
  int overflow;      // the edit control ran out of space
  int pending_count;
  char pending[MW_OUTPUT_PENDING_SIZE];  // at most 511 characters and a zero
  int flush_posted;
  char *collected;   // heap, capacity a multiple of 512 bytes
  size_t capacity;
  size_t length;
};

mw_output_rec *mw_output_record(void);
// Appends text to the collected text (the message-output callback, with
// "\n" after a message that ends a line).
void mw_output_collect(const char *text);
// Shows the collected text and empties it.
void mw_output_flush(void);
// Shows formatted text; its length, or -1 when no buffer could be made.
int mw_output_show(const char *format, ...);
// Destroys the output window if it exists.
void mw_output_close(void);

}

namespace fw::mswin {

// Adds text to the record's pending buffer, a lone carriage return or line
// feed as the pair CR LF; flush(rec) is called first whenever 510 or more
// characters are pending (it should empty the buffer, else the text stops
// there).
void output_pend(mw_output_rec *rec, const char *text, void (*flush)(mw_output_rec *));
// Appends text to the collected text, grown in steps of 512 bytes; false
// when memory runs out (nothing appended).
bool output_collect_text(mw_output_rec *rec, const char *text);
// Frees the collected text.
void output_collected_free(mw_output_rec *rec);

}  // namespace fw::mswin
