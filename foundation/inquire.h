// Global settings and inquiry: integer settings and state codes, string
// settings, and their setters.
#pragma once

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
enum { SC_VFLINE = 16640, SC_AFLDNO = 16655, SC_AGRPMDT = 16658, SC_ECOLM = 16660 };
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
}

namespace fw::inquire {
void reset();
}
