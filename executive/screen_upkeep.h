// Executive upkeep of a screen after its fields changed.
#pragma once

struct scr_record;
struct grp_record;
struct fld_element;
struct cfile;
struct cf_record_header;

extern "C" {
// Sorts the screen's element table by row, then column (grid and card order
// deciding ties), keeping equal elements in order; 0. Callers renumber.
int nav_sort_fields(scr_record *screen);
// Reads a compiled screen's group record into the current screen's group
// table; 0, -1 a bad element number or entry, -5 out of memory, or the
// stream's error when the record cannot be read.
int edit_groups_read(cfile *stream, const cf_record_header *header);
// Keeps the first selected occurrence of a single-selection group (over
// calls, marked on the group) and clears every later one of this member.
void edit_group_single_fix(grp_record *group, fld_element *first);
// Recomputes member ranges and counts of the screen's groups.
void edit_groups_rebuild(scr_record *screen);
// Rebuilds the screen's field-name index.
void edit_name_index_build(scr_record *screen);
}
