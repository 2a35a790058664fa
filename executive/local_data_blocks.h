// Local data blocks: screens loaded invisibly and kept in a list of their
// own, whose fields and groups serve as named stores. Ordinary screens read
// from and write through to them while their entry or exit processing runs.
#pragma once

#include <cstdint>

struct scr_record;
struct fld_record;
struct grp_record;
struct edit_item_ref;
struct edit_null_text;
// A local data block is an ordinary screen taken off the window stack.
typedef scr_record ldb_block;

// Block states of sm_ldb_state_get and sm_ldb_state_set.
enum { LDB_ACTIVE = 2, LDB_READ_ONLY = 3 };
// Screen flags a block carries beyond SF_LDB.
enum : uint32_t { SF_LDB_ACTIVE = 0x4000, SF_LDB_READ_ONLY = 0x80000 };

extern "C" {

// Loading and listing; names are screen names, handles the blocks' object
// ids (id space 0).
int sm_ldb_init(void);
int sm_ldb_load(const char *name);
int sm_ldb_unload(const char *name);
int sm_ldb_h_unload(int handle);
int sm_ldb_is_loaded(const char *name);
int sm_ldb_handle(const char *name);
const char *sm_ldb_name(int handle);
int sm_ldb_next_handle(int handle);
int sm_ldb_get_active(void);
int sm_ldb_get_inactive(void);
int sm_ldb_get_next_active(int handle);
int sm_ldb_get_next_inactive(int handle);
int sm_ldb_state_get(const char *name, int state);
int sm_ldb_h_state_get(int handle, int state);
int sm_ldb_state_set(const char *name, int state, int on);
int sm_ldb_h_state_set(int handle, int state, int on);
int sm_ldb_push(void);
int sm_ldb_pop(void);
int sm_dd_able(int flag);

// Values: a null block name with no handle looks in every block in list
// order, active or not. Gets return the length copied, -1 no such item, -2
// no such block; puts 0, -1 no such item or store refused, -2 no such block.
int sm_ldb_getfield(char *buf, int n, const char *block);
int sm_n_ldb_getfield(char *buf, const char *name, const char *block);
int sm_o_ldb_getfield(char *buf, int n, int occ, const char *block);
int sm_i_ldb_getfield(char *buf, const char *name, int occ, const char *block);
int sm_ldb_h_getfield(char *buf, int n, int handle);
int sm_n_ldb_h_getfield(char *buf, const char *name, int handle);
int sm_o_ldb_h_getfield(char *buf, int n, int occ, int handle);
int sm_i_ldb_h_getfield(char *buf, const char *name, int occ, int handle);
int sm_ldb_putfield(int n, const char *block, const char *text);
int sm_n_ldb_putfield(const char *name, const char *block, const char *text);
int sm_o_ldb_putfield(int n, int occ, const char *block, const char *text);
int sm_i_ldb_putfield(const char *name, int occ, const char *block, const char *text);
int sm_ldb_h_putfield(int n, int handle, const char *text);
int sm_n_ldb_h_putfield(const char *name, int handle, const char *text);
int sm_o_ldb_h_putfield(int n, int occ, int handle, const char *text);
int sm_i_ldb_h_putfield(const char *name, int occ, int handle, const char *text);
int sm_n_ldb_fldno(const char *name, const char *block);
int sm_n_ldb_h_fldno(const char *name, int handle);

// Used by the rest of the engine.
scr_record *ldb_head(void);  // newest block, null when none
scr_record *ldb_find(const char *name);
scr_record *ldb_find_by_handle(int handle);
// The first active block (or only *block, when given and active) holding a
// field (group) of that name; 1 and the block and field number (group
// index), 0 when none or block lookup is disabled.
int ldb_find_field(const char *name, scr_record **block, int *field);
int ldb_find_group(const char *name, scr_record **block, int *index);
// Fills ref from the first active block holding the name: a field by its
// number on the block, else a group (flag REF_LDB_GROUP); null when none.
edit_item_ref *ldb_resolve_field(edit_item_ref *ref, const char *name, int occurrence, int mode);
// The block namesake (field or group record) of a field or group, or null;
// cached in field records until the set of blocks or their names change.
void *ldb_link_of(void *object);
int ldb_is_active(void);
void ldb_note_change(fld_record *field);
// The names of a screen's fields changed (fields made, deleted or renamed):
// for a block the links made to its names are looked up again.
void ldb_note_screen_names(scr_record *screen);
// 1 while references must not link to blocks (a block loads or a
// screen-block transfer runs).
int ldb_links_suspended(void);

// One value converted from the source item for the destination item: its
// null value when the source holds the null value, dates reformatted or
// made from day numbers, amounts formatted, group selections as item
// numbers. A rotating scratch buffer.
char *ldb_convert_value(edit_item_ref *source, edit_item_ref *dest, const edit_null_text *dest_null);
// One field of the current screen to or from one block: 0, -4 no such
// block, -2 no blocks in use or no such entry, -1 no such field, -3 a value
// could not be stored.
int sm_h_ldb_fld_get(int only_unchanged, int handle, int field);
int sm_n_ldb_fld_get(int only_unchanged, const char *block, int field);
int sm_h_ldb_n_fld_get(int only_unchanged, int handle, const char *name);
int sm_n_ldb_n_fld_get(int only_unchanged, const char *block, const char *name);
int sm_h_ldb_fld_store(int handle, int field);
int sm_n_ldb_fld_store(const char *block, int field);
int sm_h_ldb_n_fld_store(int handle, const char *name);
int sm_n_ldb_n_fld_store(const char *block, const char *name);

// Block transfers between a screen field's reference and its block
// namesake's reference.
int ldb_transfer_to_block_ref(const edit_item_ref *screen_ref, edit_item_ref *block_ref);
edit_item_ref *ldb_transfer_to_screen_ref(const edit_item_ref *block_ref, edit_item_ref *screen_ref);
}

namespace fw::ldb {
// Hands every block, loaded or saved, back to the window stack so that the
// executive's reset closes them, and forgets the lists (tests).
void reset();
}  // namespace fw::ldb
