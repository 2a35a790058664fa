// A segmented in-memory byte stream that carries a field's occurrence
// values across a reallocation of its buffers, and the saved form of those
// values (attribute, state bits and text of every occurrence).
#pragma once

#include <cstddef>

struct fld_record;

extern "C" {

struct edit_value_chunk;
struct edit_value_buffer {
  long capacity;           // bytes that may still be written in all; negative: unlimited
  size_t position;         // read or write position
  size_t high_water;       // bytes written
  edit_value_chunk *head;  // chunks in order
};

edit_value_buffer *edit_value_buffer_create(long capacity);
// 0, or -1 when the capacity is exceeded or memory runs out (nothing of
// the write is kept then).
int edit_value_buffer_write(edit_value_buffer *buffer, const void *bytes, size_t n);
void edit_value_buffer_rewind(edit_value_buffer *buffer);
// Reads up to n bytes, never beyond what was written; the number read.
size_t edit_value_buffer_read(edit_value_buffer *buffer, void *bytes, size_t n);
void edit_value_buffer_free(edit_value_buffer *buffer);

// Writes the saved form of the field's values; 0 or -1. A word-wrapped
// field is saved as its whole text after a zero header, any other as a
// header {1, occurrences} and each occurrence's attribute, state bits and
// text.
int edit_fld_values_save(fld_record *field, edit_value_buffer *buffer);
// Clears the field and stores the saved values back (cut or padded by the
// normal store); 0 or -1.
int edit_fld_values_restore(fld_record *field, edit_value_buffer *buffer);
}
