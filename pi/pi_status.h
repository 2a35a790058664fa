// Messages, the status line and help: the message record shown by the
// driver's message dialog, the status-line records sent to its status bar
// where they changed, and the help state (pi_help.cpp).
#pragma once

#include <cstdint>

struct pi_form_rec;

extern "C" {

// Message kinds (the argument of MSGBOX_SHOW).
enum {
  PI_MSG_NONE = 0, PI_MSG_PLAIN = 1, PI_MSG_ERROR = 2, PI_MSG_INFO = 3, PI_MSG_WARNING = 4, PI_MSG_QUESTION = 5,
  PI_MSG_LINE_T = 6, PI_MSG_LINE_PAREN = 9, PI_MSG_SHOWN = 10
};

struct pi_msgbox_button {
  int32_t present;
  int32_t number;
  int32_t third;
  char *label;  // owned translated copy, or null
};

// The message waiting for the flush or shown (MSGBOX_SHOW's data).
struct pi_msgbox_rec {
  int32_t own_dialog;  // 1 a message box, 0 a message-line message
  int32_t kind;        // PI_MSG_
  char *text;          // owned translated copies
  char *title;
  int32_t style;
  int32_t default_button;
  int32_t further;
  char *icon;          // owned, or null
  pi_msgbox_button buttons[5];
};

struct pi_status_seg {
  int32_t start, length, attribute;
};

// One status line's characters (translated for output), their attributes
// and the runs of equal attributes.
struct pi_status_rec {
  int32_t capacity, length;
  char *text;
  uint32_t *attrs;
  int32_t segment_capacity, segment_count;
  pi_status_seg *segments;
};

// What changed since the last send: the range and the record.
struct pi_status_pending {
  int32_t first, count;
  pi_status_rec *record;
};

// STATUS_SET's data: the form (null for the frame) and its pending status.
struct pi_status_request {
  pi_form_rec *form;
  pi_status_pending *pending;
};

// PI_N_STATUS_POSITION: an object's place as the screen editor shows it.
struct pi_position_request {
  int16_t kind;   // 2 field, 3 display text, 4 box
  void *object;
  char text[256];
  int32_t start_column, end_column, start_row, end_row;  // defaults
};

int pi_msgbox_record(void *request);
int pi_msgbox_close(void);
void pi_msgbox_show_held(void);
int pi_msgbox_pending(void);
pi_msgbox_rec *pi_msgbox_current(void);

int pi_status_update(int arg);
int pi_status_send(pi_form_rec *form);
// Reads the core's status line into the record: the first changed position
// and the changed count; -1 out of memory.
int pi_status_read(pi_status_rec *record, int *first, int *count);
void pi_status_pending_clear(pi_status_pending *pending);
pi_status_pending *pi_status_frame(void);
int pi_status_length(const pi_status_rec *record);
int pi_status_text(const pi_status_rec *record, char *buffer, int n);
int pi_status_segment_count(const pi_status_rec *record);
int pi_status_segment(const pi_status_rec *record, pi_status_seg *buffer, int i);
int pi_status_position(void *request);

int sm_dynatext_help_hook(const char *topic, ...);
int pi_help_set_book(const char *text);
const char *pi_help_book(void);
int pi_help_set_collection_dir(const char *text);
const char *pi_help_collection_dir(void);
// HELP_INDEX's data.
struct pi_help_request {
  const char *directory;
  const char *book;
  const char *topic;
};
}

namespace fw::pi {
// Frees the message and the frame's status.
void status_reset();
}
