// Showing messages: the entry points every layer calls, and the slots
// through which they reach the character display (or the presentation
// layer), which fills them in at start-up. With the slots empty (the file
// tools, a test of the foundation alone) a message goes to the error output.
#pragma once

extern "C" {

void sm_emsg(const char *text);
void sm_femsg(int number, const char *text);
void sm_qui_msg(const char *text);
void sm_fqui_msg(int number, const char *text);

struct msg_show_hooks {
  // Shows text, or message `number` when text is null; error nonzero for a
  // quiet error (mline_show_message).
  int (*show)(const char *text, int error, int number);
  // A message box; its button's code (sm_message_box).
  int (*message_box)(const char *text, const char *title, int style, const char *extra);
  // Nonzero while messages are dropped (msg_suppressed).
  int (*suppressed)(void);
};
extern struct msg_show_hooks msg_hooks;

// Set by start-up while the initial screen opens: keeps the message of an
// open that failed before any window was there (1 when kept), to be said on
// standard error once the terminal is given back, rather than shown on a
// screen that has nothing else and waited on.
extern int (*msg_start_failure_hook)(const char *text);

// The foundation's own calls: a message box (-1 when there is no display to
// show it) and whether messages are dropped.
int msg_box(const char *text, const char *title, int style, const char *extra);
int msg_dropped(void);

}
