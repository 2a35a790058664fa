// Synchronised arrays and table views.
//
// Arrays that scroll together form a synchronised group: the members' scroll
// nodes form a ring in ascending order of their first element numbers, the
// group's `ring` points at the first, and each member's `sync` at the group.
// A scrolling field outside any group is a ring of its own.
#pragma once

#include "screen/objects.h"

struct cfile;

// grp_sync_set attributes.
enum { SYNC_ROWS = 1, SYNC_MAX = 2, SYNC_INCR = 3, SYNC_CIRCULAR = 4 };

extern "C" {

grp_sync *scr_sync_first(scr_record *screen);
grp_sync *grp_sync_new(scr_record *screen, const char *name);
grp_sync *grp_sync_new_default(scr_record *screen);
int grp_sync_attach(grp_sync *group, fld_record *field);
void grp_sync_detach(fld_record *field);
int grp_sync_set(grp_sync *group, int attribute, int value);
int grp_sync_collect(fld_record *field);
int grp_sync_finish(int discard);
grp_sync *grp_sync_copy(scr_record *screen, grp_sync *group);
void grp_sync_free(grp_sync *group);
grp_sync *grp_sync_by_name(const char *name, scr_record *screen);
void scr_sync_reattach_all(scr_record *screen);
// Reads `count` synchronised-group entries of a compiled form into the
// current screen; 0, or -1 on a read error or a member that cannot join.
int grp_sync_read(cfile *stream, int count);
// Members of a group in ring order (the first `max` of them); the count.
int grp_sync_members(grp_sync *group, fld_record **out, int max);
// The fewest rows any member can show (a grid member: its grid's capacity);
// -1 for a group without members.
int grp_sync_min_rows(grp_sync *group);

obj_table_view *scr_tview_first(scr_record *screen);
obj_table_view *tv_new(scr_record *screen, obj_table_view *tmpl);
obj_table_view *tv_copy_into(scr_record *screen, obj_table_view *tview);
obj_table_view *obj_find_tableview(const char *name, scr_record *screen);
void tv_free(obj_table_view *tview);
// Links a field into a table view at the front of its member list.
int tv_add_member(obj_table_view *tview, fld_record *field);
// Takes a field out of its table view's member list.
void tv_remove_member(fld_record *field);

}  // extern "C"
