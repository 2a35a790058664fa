// Inquiry codes that read the form stack and the mouse: field, group and
// screen inquiry, and the field and group whose functions are running.
#pragma once

extern "C" {

struct edit_item_ref;
// Field geometry and attributes: sm_finquire in its addressing variants,
// and the worker on a field reference (-1 for codes it does not answer).
int sm_finquire(int n, int code);
int sm_o_finquire(int n, int occurrence, int code);
int sm_n_finquire(const char *name, int code);
int sm_e_finquire(const char *name, int element, int code);
int sm_i_finquire(const char *name, int occurrence, int code);
int cfg_finquire_by_id(int space, int id, int occurrence, int code);
int cfg_field_inquire(struct edit_item_ref *ref, int code);
// Group flag word or occurrence count of a group by name or reference.
int sm_gp_inquire(const char *name, int code);
int cfg_gp_inquire_ref(struct edit_item_ref *ref, int code);
// Name of element n of the current screen, in a scratch buffer ("" none).
char *sm_name(int n);
// The mouse: state of the last mouse event, the screen under it, its time.
int sm_ms_inquire(int code);
char *sm_mus_form(void);
double sm_mus_time(void);

// The field and group whose functions are running, as their callers record
// them (field 0 and group -1: none).
void inq_active_field_set(int field, int occurrence, int mdt);
void inq_active_group_set(int mdt);
// The codes that read the current screen (screen codes, its elements and
// current field, the running functions), its strings and their setters.
int inq_screen_code(int code);
// The screen codes (SC_VFLINE .. SC_ECOLM) of any screen; -1 for another
// code or no screen.
struct scr_record;
int cfg_screen_inquire(struct scr_record *screen, int code);
const char *inq_screen_string(int code);
void inq_screen_set(int code, const char *value);
}

namespace fw::inquire {
void reset_active();  // forgets the running field and group functions
}
