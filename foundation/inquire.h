// Global settings and inquiry: integer settings and state codes, string
// settings, and their setters.
#pragma once

#include <cstdint>

// Integer settings 0-11 (sm_inquire, sm_iset).
enum {
  I_NODISP = 0,
  I_NOMSG = 1,
  I_INSMODE = 2,
  I_LMASK = 3,
  I_AMASK = 4,
  I_LFLAGS = 5,
  I_AFLAGS = 6,
  I_TOUCH = 7,
  I_INXFORM = 8,
  I_NOWSEL = 9,
  I_UCRSR = 10,
  I_ADDMODE = 11
};
// State codes (sm_inquire only).
enum {
  I_NLINES = 16384,
  I_NCOLMS = 16385,
  I_NUMFLDS = 16386,
  I_INHELP = 16387,
  I_FLDNO = 16388,
  I_MXLINES = 16389,
  I_MXCOLMS = 16390,
  I_BSNESS = 16391,
  I_INERROR = 16393,
  I_INZOOM = 16394
};
// Geometry of the current screen.
enum {
  SC_VFLINE = 16640, SC_VFCOLM, SC_VNLINE, SC_VNCOLM, SC_VOLINE, SC_VOCOLM, SC_NLINE, SC_NCOLM,
  SC_CLINE, SC_CCOLM, SC_NFLDS, SC_NGRPS, SC_BKATTR, SC_BDCHAR, SC_BDATTR, SC_AFLDNO,
  SC_AFLDOCC, SC_AFLDMDT, SC_AGRPMDT, SC_ELINE, SC_ECOLM  // 16640 .. 16660, in this order
};
// Field codes of sm_finquire (16384 .. 16405, in this order).
enum {
  FD_LINE = 16384, FD_COLM, FD_ATTR, FD_LENG, FD_ASIZE, FD_ELT, FD_SHLENG, FD_SHINCR, FD_SHOFS,
  FD_SCINCR, FD_SCFLAG, FD_SCATTR, FD_FELT, FD_LUID, FD_HOFF, FD_VOFF, FD_ELINE, FD_ECOLM,
  FD_SCOCC, FD_WIDGET, FD_TLENG, FD_TASIZE
};
// Group codes of sm_gp_inquire.
enum { GP_FLAGS = 16384, GP_NOCCS = 16385 };
// Mouse codes of sm_ms_inquire.
enum {
  MOUSE_INFO = 100, MOUSE_LINE = 101, MOUSE_COLM = 102, MOUSE_SHIFT = 103, MOUSE_BUTTONS = 104,
  MOUSE_FIELD = 105, MOUSE_FIELD_POS = 106, MOUSE_FORM_LINE = 107, MOUSE_FORM_COLM = 108
};
// String settings (sm_pinquire, sm_pset).
enum { P_YES = 256, P_NO = 257, P_DECIMAL = 258, P_TERM = 16384, P_DICNAME = 16387, P_VERNO = 16391 };

extern "C" {
int sm_inquire(int code);
int sm_iset(int code, int value);  // returns the previous value, -1 for another code
const char *sm_pinquire(int code);
const char *sm_pset(int code, const char *value);

// The state behind the codes that the video file, help, errors and zoom set.
struct inq_state {
  int nlines;      // usable display lines
  int ncolms;      // display columns
  int mxlines;     // display lines of the video file
  int mxcolms;     // display columns of the video file
  int inhelp;
  int inerror;
  int inzoom;
  unsigned extra_attr;  // further attribute word from the video file
  int status_row;       // row of the status line
};
struct inq_state *inq_display_state(void);

// Codes that read a higher layer's state are answered by what that layer
// fills in at start-up: the executive the codes of the current screen, its
// fields and the running functions, and the key reader's insert and add
// modes; the display the status line's cells. Empty, those codes answer -1
// or null and setting them does nothing; the two modes are then kept here.
struct inq_layer_hooks {
  int (*key_mode)(int code);                         // I_INSMODE or I_ADDMODE: the key reader's mode
  int (*key_mode_toggle)(int code);                  // key_toggle_insert, key_toggle_add_mode
  int (*screen_code)(int code);                      // inq_screen_code
  const char *(*screen_string)(int code);            // inq_screen_string
  void (*screen_set)(int code, const char *value);   // inq_screen_set
  const char *(*status_text)(void);                  // disp_status_text
  const uint32_t *(*status_attrs)(void);             // disp_status_attrs
  void (*status_set_text)(const char *text);         // disp_status_set_text
  void (*status_set_attrs)(const void *attrs);       // disp_status_set_attrs
};
extern struct inq_layer_hooks inq_hooks;
}

namespace fw::inquire {
void reset();  // the settings and display state; not the hooks
}
