// Trace files of events, calls and keys, an in-memory ring of recent events,
// and the state dump.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ctime>

// Messages of the option language.
enum {
  TRC_SM_MISSARGS = 33141,
  TRC_SM_VERB_UNKNOWN = 32899,
  TRC_SM_FORMAT = 32884,
  TRC_SM_EQUALS = 32893,
  TRC_SM_NUMBER = 32867,
  TRC_SM_QUOTE = 32896,
  TRC_SM_SYNTAX = 32897,
  TRC_SM_NOFILE = 32850,
  TRC_SM_NOT_LOADED = 32901,
  TRC_SM_FILEIO = 32874,
};

extern "C" {

// One recorded event.
struct trc_event {
  char field[64];   // name (or "#n") of the field, grid or group concerned
  int position;     // the element's place in its field, from 1 (0: no element)
  int elements;     // the elements of that field (0: no element)
  time_t time;
  int serial;       // window serial, 0 when none
  int type;         // 1-56
  int a, b;
  int text_length;  // -1 when there is no text
  char text[257];
};

int sm_trace(const char *setting);  // applies trace options; 0 or a message number
int trc_close(void);                // shutdown: closes the file, frees the ring and stacks
// The trace's event hook, and the hook it passes events on to.
int trc_hook(int cls, int subtype, void *object, int value);
typedef int (*trc_next_fn)(int cls, int subtype, void *object, int value);
trc_next_fn trc_chain(trc_next_fn next);
}

namespace fw::trace {
// What the trace reads of the form stack and the objects events name. The
// executive fills these in at start-up; empty, the trace sees no screens and
// records no field or group events.
struct Services {
  // The i-th screen of the window stack, top first: 0 past the last, else 1
  // with its serial and name (null when it has none).
  int (*stack_screen)(int index, int *serial, const char **name);
  // The i-th local data block, newest first, as stack_screen; *state 0
  // inactive, 1 active, 2 active and read-only.
  int (*data_block)(int index, int *serial, const char **name, int *state);
  // A field event's element: its number, its field's name (null or empty:
  // none), the serial of its screen (0 none), its place in its field from 1
  // and the field's element count.
  void (*element_info)(void *element, int *number, const char **name, int *serial, int *position,
                       int *elements);
  // A group event's group: its index, name and screen serial, as above.
  void (*group_info)(void *group, int *index, const char **name, int *serial);
  int (*busy)();                     // the executive's busy word (I_INXFORM)
  const char *(*key_name)(int key);  // null: built-in names
  // The element a key event concerns: the one under the mouse for MOUS and
  // MDBL, with the mouse's shift bits plus its button bits times 8 in *bits;
  // the current one for ACTIVATE; null for other keys or when there is none.
  void *(*key_element)(int key, int *bits);
  // The name of a call kind 1-30 (the script language's statement names),
  // or null.
  const char *(*call_kind_name)(int kind);
};
Services &services();
// Closes everything and forgets the options (tests); the services stay.
void reset();
unsigned flags();
// Replaces the values of passwords and other secrets in a text by "****".
void mask_secrets(char *text, size_t capacity);
}  // namespace fw::trace
