// Window selection: bringing a lower window to the top and back.
#pragma once

struct scr_record;

extern "C" {
// Brings window n (counted from the base form, 0) with its siblings to the
// top; n, the top's number when n is at or beyond it, -1 for a negative n or
// no screen.
int sm_wselect(int n);
int sm_n_wselect(const char *name);
int exe_wselect_screen(scr_record *screen);
int exe_wselect_rotating(int n);
// Restores the order saved by the matching select; 0, or -1.
int sm_wdeselect(void);
// Rotates the top sibling group by n places; the group's size less one.
int sm_wrotate(int n);
int exe_wselect_ring_step(int direction);
}
