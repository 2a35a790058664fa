// Script compiler: source lines into procedure and statement records.
//
// A line-oriented translator: each logical line (comments dropped,
// continuations joined) becomes one statement holding its code and the rest
// of the line as text; a "for" line becomes three. Expressions stay text.
#pragma once

#include "script/vorl_records.h"

// Messages of the compiler.
#define SM_ILLELSE 32866
#define SM_NUMBER 32867
#define SM_EOT 32868
#define SM_NOARGS 32870
#define SM_EXCESS 32872
#define SM_FOR 32875
#define SM_RCURLY 32877
#define SM_MISSPARENS 32890
#define SM_ILLCLOSE_COMM 32891
#define SM_EQUALS 32893
#define SM_VERB_UNKNOWN 32899
#define SM_UNCLOSED_COMM 33034

extern "C" {

// Hands the compiler its next physical line (without the line end) in
// buffer: the line's length, VORL_READ_END at the end, VORL_READ_ERROR when
// the source cannot be read. A line longer than room - 1 is not copied: the
// reader returns its length and hands the same line over again on the next
// call, when the compiler has grown its buffer.
typedef int (*vorl_line_reader)(void *source, char *buffer, int room);
enum { VORL_READ_END = -1, VORL_READ_ERROR = -2 };

enum { VORL_ERROR_TEXT = 1024 };  // bytes of the error text buffer

// Compiles the lines of a reader into a module (chain of procedures, null
// for a module without any). 0 on success; else a message number with the
// line number in *error_line and the logical line (at most 1023 characters)
// in error_text; the partial module is freed. A reader failure gives
// SM_FILEIO (32874).
int vorl_compile(vorl_proc **module, int *error_line, vorl_line_reader reader, void *source,
                 char *error_text);

// Compiles text in memory: a line ends at a line feed, at a carriage return
// (a line feed right after it belongs to it) or at a zero byte within length
// (length < 0: up to the terminating zero byte).
int vorl_compile_text(vorl_proc **module, int *error_line, const char *text, long length,
                      char *error_text);

}  // extern "C"
