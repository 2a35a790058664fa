// Screens opened straight from a library member, as windows and forms.
#include "executive/screen_open.h"
#include "foundation/library/library.h"

extern "C" {

int sm_l_window(int number, const char *member, int line, int column) {
  klib *lib = lib_by_number(number);
  if (!lib || !member || !lib->stream || !lib_find(lib, member)) return -2;
  lib_member_stream *ms = lib_open_member(lib, member, 0, -1);
  if (!ms) return -6;
  // The screen reader reads the screen and closes the stream.
  return exe_screen_read_with(&ms->hdr, line, column, member);
}

int sm_l_at_cur(int number, const char *member) {
  int row, col;
  exe_cursor_rowcol(&row, &col);
  return sm_l_window(number, member, row, col);
}

int sm_l_form(int number, const char *member) { return sm_l_window(number, member, -1, -1); }

}
