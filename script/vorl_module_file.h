// Compiled script module files (binary object type 11).
//
// After the container's file header: per procedure a record 10 (second
// header byte the return kind; count 1 and the declaration text with a zero
// byte, or count 0 for top-level code) followed by records 20 of statements
// (each: code, line, last colon, colons and text length as packed numbers,
// the text and a zero byte); a record 30 marks the module compiled; the
// container's end record closes the file. Packed numbers: one byte below
// 128, else two bytes 0x80 | (v >> 8), v & 0xFF (at most 32767).
#pragma once

#include "foundation/streams/streams.h"
#include "script/vorl_records.h"

#define SM_FILEIO 32874

extern "C" {

enum { VORL_REC_PROC = 10, VORL_REC_STATEMENTS = 20, VORL_REC_END_MODULE = 30 };

// Writes the module into a stream positioned at its start: 0, or -1 when a
// write fails or a number (line, text length) does not fit a packed number.
int vorl_module_write(cfile *s, const vorl_proc *module);

// Reads a compiled module from a stream positioned at its file header: 0
// with the procedures in *module and the kind (VORL_KIND_COMPILED when the
// end-of-module record was met, else VORL_KIND_SOURCE), or SM_MALLOC or
// SM_FILEIO (nothing is kept then).
int vorl_module_read(cfile *s, vorl_proc **module, int *kind);

// Packed numbers in a byte buffer: the bytes written (0 when the value does
// not fit), and the value read at *p (-1 when the buffer ends first).
int vorl_pack_number(unsigned char *out, int value);
int vorl_unpack_number(const unsigned char **p, const unsigned char *end);

}  // extern "C"
