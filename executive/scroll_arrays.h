// Scrolling arrays and shifting fields: moving the window of an array and of
// the arrays synchronised with it, the exported scrolling and shifting calls,
// scrolling and shifting by key, and the shift and scroll indicators.
#pragma once

#include <cstdint>

struct cfile;
struct cf_record_header;
struct fld_element;
struct fld_record;
struct fld_scroll_info;
struct fld_shift_info;
struct scr_record;

// The scroll record of a scrolling array and the shift record of a shifting
// field, under the names this code gives them.
typedef fld_scroll_info edit_scroll_rec;
typedef fld_shift_info edit_shift_info;

// Flags of scrl_ring_clear.
enum { SCRL_CLEAR_SELF = 1, SCRL_CLEAR_RESET = 4 };
// The message shown when a scroll key finds no more data.
enum { SM_MOREDATA = 32785 };

extern "C" {

// Moving the window (tops of a ring).
int scrl_form_set_top(scr_record *screen, int field, int top, int shift);
int scrl_set_top(int field, int top, int shift);
void scrl_ring_update_visible(fld_scroll_info *scroll);
void scrl_ring_load_visible(fld_scroll_info *scroll);
void scrl_store_elem_at(fld_element *element, int occurrence);
void scrl_load_elem_at(fld_element *element, int occurrence);
int scrl_ring_validate(fld_scroll_info *scroll, int from, int to);

// Screen-file readers: scroll and shift settings, the older synchronised
// groups, initial occurrence texts. 0, or -1 (read error) / -5 (memory).
int scrl_read_scroll_records(cfile *stream, const cf_record_header *header);
int grp_sync_read_old(cfile *stream, int count);
int scrl_read_initial_texts(cfile *stream, const cf_record_header *header, int data_length);

// Mapping between occurrences and elements.
fld_scroll_info *edit_field_scroll_rec(int field);
fld_scroll_info *edit_elem_scroll_rec(const fld_element *element);
fld_element *edit_scroll_first_elem(const fld_scroll_info *scroll);
fld_record *edit_scroll_field(const fld_scroll_info *scroll);
int edit_occ_to_elem(int occurrence, const fld_element *element);
int edit_occ_view_pos(int occurrence, const fld_element *element);
int edit_last_shown_occ(const fld_element *element, const fld_scroll_info *scroll);
int scrl_elem_occ_cached(const fld_element *element);

// Exported scrolling calls.
int sm_t_scroll(int field);
int sm_sc_max(int field, int max);
int sm_n_sc_max(const char *name, int max);
int sm_rscroll(int field, int delta);
int sm_n_rscroll(const char *name, int delta);
int sm_ascroll(int field, int occurrence);
int sm_n_ascroll(const char *name, int occurrence);
int sm_next_sync(int field);

int scrl_show_occ(fld_element *element, int occurrence);
int scrl_show_occ_first(fld_record *field, int occurrence);
int scrl_set_top_wrapped(fld_scroll_info *scroll, int occurrence);
int scrl_gofield_occ(fld_scroll_info *scroll, int occurrence);

// Scrolling by key.
int scrl_key_scroll(int key);
int scrl_key_scroll_refit(int key);
int scrl_nl_next_row(fld_scroll_info *scroll);
int nav_scroll_refit(int down);

// Clearing, inserting and deleting across a ring.
int scrl_ring_clear(fld_scroll_info *scroll, int flags);
int scrl_ring_insdel(fld_scroll_info *scroll, int occurrence, int count);

// Shifting.
int sm_oshift(int field, int amount);
int sm_n_oshift(const char *name, int amount);
int sm_t_shift(int field);
int sm_disp_off(void);
int sm_sh_off(void);
int edit_shift_step(int key);
int edit_shift_step_elem(fld_element *element, int key);
fld_shift_info *edit_shift_rec(const fld_record *field);

// Indicators.
void edit_ind_init_screen(void);
void edit_shift_ind_init(fld_record *field);
void edit_scroll_ind_init(fld_record *field);
void edit_shift_ind_update(fld_record *field);
void edit_shift_ind_elem(fld_element *element);
void edit_scroll_ind_mark(fld_element *element);
void edit_scroll_ind_update(fld_record *field);
}
