// Groups and selection: a group's items, their selection state and the value
// a group shows through an item reference (the n-th selected item).
#pragma once

struct grp_record;
struct edit_item_ref;
struct fld_record;
struct fld_element;

// Bit operations on an item's selection state.
enum { GRP_TEST = 0, GRP_CLEAR = 1, GRP_SET = 2, GRP_TOGGLE = 3 };

extern "C" {
// Selects, deselects or tests an item (1-based) of a group named on the
// current screen; the previous state (0 or 1), -1 not a group or bad item.
int sm_select(const char *group, int item);
int sm_deselect(const char *group, int item);
int sm_isselected(const char *group, int item);

// Applies a bit operation to the selection state of an item; its previous
// state, -1 no such item, -3 an occurrence that is not shown.
int edit_group_item_op(grp_record *group, int item, int op);
// Sets the reference's value to the n-th selected item, right-aligned in its
// length (blanks when fewer are selected); 0, -1 bad occurrence or memory.
int edit_group_value(edit_item_ref *ref, int n);
// Stores a new value (an item number) into a group: selects it and
// deselects the old one; 0 when nothing changed, 1 otherwise.
int edit_group_store(edit_item_ref *ref, const char *text);
int edit_group_nth_selected(grp_record *group, int n);
int edit_group_selected_count(grp_record *group);
int edit_group_max_occurs(grp_record *group);
// 1 or 0 for an occurrence of a field of the current screen (occurrence 0:
// the element's own); -1 when the field is not selectable.
int edit_is_item_selected(int field, int occurrence);
int edit_group_clear_all(grp_record *group);
// Keeps a member field's range of selected occurrences in step with a
// selection change of one occurrence, and with `delta` occurrences
// inserted (> 0) or deleted (< 0) at an occurrence.
void edit_group_sel_range_note(fld_record *field, int occurrence, int selected);
void edit_group_sel_range_shift(fld_record *field, int occurrence, int delta);
// The integer an id's object holds: its digits in order, negative when a
// "-" occurs; 0 when the id names no field or group.
long edit_id_int_value(int space, int id, int occurrence);
// Recounts the occurrences of a group's members (each capped so that the
// total fits an int) and the group's total.
void edit_group_count_occurrences(grp_record *group);
// Deselects every selection of the current screen not protected against
// clearing, then reselects the first item of must-keep-one groups left empty.
int edit_clear_unprot_selections(void);

// Selection markers on a character display.
void edit_group_marks_down(void);
void edit_group_marks_up(void);
void edit_group_mark_redraw(fld_element *element);
void edit_group_members_repaint(void);
}
