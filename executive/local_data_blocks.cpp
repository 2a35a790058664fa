// Local data blocks: the block list, loading and unloading, states, the
// saved lists, and start-up from the setup.
#include "executive/local_data_blocks.h"

#include "display/display.h"

#include <cstring>
#include <string>
#include <vector>

#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/library.h"
#include "foundation/library/file_search.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/streams/record_file.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

using fw::exe::SavedList;
using fw::exe::LdbState;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

using namespace fw::exe;

namespace {

// A saved block list (sm_ldb_push).

LdbState &st() {
  return exe_st().ldb;
}

// Edits a block keeps, in the order its fields keep them; 45 and 46 share
// the first place.
constexpr int kKeptEdits[] = {ED_AMOUNT, ED_NULLFLD, ED_EDITMASK, 16, ED_ALTSC_CPROG,
                              27, 28, 29, 30, 31, 32, 33, 34, 35, 122, 123, 124, 125, ED_NAMED};

// Each packed entry starts with its own length, counting the two header bytes, then its type. A
// length below 2 ends the walk, so a zero byte closes the list. An entry of length 5 is copied as
// 5 bytes and the walk moves on by 5.
void append_type(std::vector<uint8_t> &out, const uint8_t *packed, int type) {
  for (const uint8_t *p = packed; p && p[0] >= 2; p += p[0])
    if (p[1] == type) out.insert(out.end(), p, p + p[0]);
}

// Rebuilds a field's edit list with only the edits a block needs.
int reduce_field_edits(fld_record *f) {
  const uint8_t *packed = ext_edits_of(&f->ext);
  if (!packed) return 0;
  std::vector<uint8_t> out;
  // One kind of date edit is kept: ED_UDATETIME is looked for only when the field has no
  // ED_SDATETIME. It goes ahead of the others, which follow in the order of kKeptEdits whatever
  // their order in the old list.
  append_type(out, packed, ext_edit_scan(packed, ED_SDATETIME) ? ED_SDATETIME : ED_UDATETIME);
  for (int type : kKeptEdits) append_type(out, packed, type);
  // With nothing to keep the list is dropped altogether instead of being replaced by an empty one.
  if (out.empty()) {
    ext_edits_free(&f->ext);
    return 0;
  }
  return ext_edits_replace(&f->ext, out.data(), static_cast<int>(out.size())) == 0 ? 0 : -1;
}

// The table holds elements, and several can belong to one field, so a field is reduced only at its
// own first element. The first failure ends the walk and leaves the fields before it already
// reduced.
int reduce_edits(scr_record *s) {
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e == &e->field->elems[0] && reduce_field_edits(e->field) != 0) return -1;
  }
  return 0;
}

// Closes a screen that is off the window stack: it goes back on top as the
// current screen and is closed there, quietly (no exit processing, and the
// window below is not entered again).
void close_off_stack(scr_record *s) {
  scr_record *was = exe_current_screen();
  const int nodisp = sm_iset(I_NODISP, 1);
  // These links served the block list until now. They are cleared before link_above puts the
  // screen into the window stack.
  s->next = s->above = nullptr;
  s->sflags |= SF_QUIET;
  link_above(s, exe_top_screen());
  // sm_close_screen takes no argument and works on the current screen, so s has to be current
  // first.
  exe_set_current_screen(s);
  sm_close_screen();
  if (exe_top_screen() == s) {  // the close was refused: take it off by force
    edit_name_index_free(s);
    unlink_window(s);
    windows().current = windows().top;
  }
  sm_iset(I_NODISP, nodisp);
  // The former current screen is only compared by address, never read, and becomes current again
  // only if it is still on the stack.
  for (scr_record *w = exe_top_screen(); w; w = w->next)
    if (w == was) exe_set_current_screen(was);
}

// Takes b out of the current list; the head moves only when b is the head. The change count is
// left to the caller, who must raise it so that cached links to b's fields are not used again.
void unlink_block(scr_record *b) {
  LdbState &l = st();
  if (b->above) b->above->next = b->next;
  else if (l.head == b) l.head = b->next;
  if (b->next) b->next->above = b->above;
  b->next = b->above = nullptr;
}

void close_list(scr_record *head) {
  while (head) {
    scr_record *b = head;
    // The successor is read first, because close_off_stack uses the same link fields for the
    // window stack.
    head = b->next;
    b->next = b->above = nullptr;
    close_off_stack(b);
  }
}

// Opens a screen as a window at (0, 0): through the file search (resident
// forms, open libraries, the search path), else through the window layer.
int open_window(const char *name) {
  cfile *stream = cf_open_object(name, CF_TYPE_SCREEN, CF_MODE_READ);
  if (stream) return exe_screen_read_with(stream, 0, 0, name);
  return sm_r_window(name, 0, 0);
}

// Takes the screen just opened off the window stack and registers it as a
// block; its handle, or -1.
int register_block(scr_record *s) {
  // What the window covered is shown again once it is off the stack.
  const uint32_t kept = s->sflags;
  disp_dirty_window(s);
  s->sflags = kept;
  unlink_window(s);
  windows().current = windows().top;
  s->sflags &= ~(SF_ENTRY_PENDING | SF_OPENING | SF_JUST_OPENED);
  // A screen that already carries SF_LDB has had its edits reduced and is not gone through again.
  if (!(s->sflags & SF_LDB) && reduce_edits(s) != 0) {
    close_off_stack(s);
    return -1;
  }
  s->sflags |= SF_LDB;
  // Every link cached under the old count is now stale, since ldb_link_of compares a field's stamp
  // with this number.
  ++st().changes;
  LdbState &l = st();
  // New blocks go to the front, so of two active blocks with the same field name the one loaded
  // last is found first.
  s->next = l.head;
  s->above = nullptr;
  if (l.head) l.head->above = s;
  l.head = s;
  const int handle = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  if (handle < 0) {
    unlink_block(s);
    close_off_stack(s);
    return -1;
  }
  // The object id doubles as the handle; ldb_find_by_handle compares against this member.
  s->serial = handle;
  return handle;
}

// Reads a screen through `open` invisibly, with references kept from
// linking, and makes it a block; its handle or -1.
template <typename Open>
int load_with(Open open) {
  scr_record *old_top = exe_top_screen();
  const int nodisp = sm_iset(I_NODISP, 1);
  // A counter and not a flag, so a load started inside another does not end the outer one's
  // suspension of links early.
  ++st().loading;
  const int r = open();
  --st().loading;
  sm_iset(I_NODISP, nodisp);
  scr_record *s = exe_top_screen();
  // A successful result is not enough: if the top screen is the same as before, no new window came
  // up and there is nothing to register.
  if (r != 0 || !s || s == old_top) return -1;
  return register_block(s);
}

// The text of an option string that applies to this terminal type.
const char *option_text(int slot) {
  const char *value = cfg_option_value(slot);
  return value ? cfg_term_value(value, 1) : nullptr;
}

// Splits at '|' and ';', trims blanks and tabs at both ends of a name and drops empty names.
// Blanks inside a name stay: " a ;; b c|" gives "a" and "b c". A null list gives no names.
std::vector<std::string> split_names(const char *list) {
  std::vector<std::string> names;
  std::string cur;
  auto flush = [&] {
    size_t b = cur.find_first_not_of(" \t"), e = cur.find_last_not_of(" \t");
    if (b != std::string::npos) names.push_back(cur.substr(b, e - b + 1));
    cur.clear();
  };
  for (const char *p = list ? list : ""; *p; ++p) {
    if (*p == '|' || *p == ';') flush();
    else cur += *p;
  }
  // The last name has no separator after it and is added here.
  flush();
  return names;
}

// Loads every screen member of a library as an active block, in the
// library's order; the first member that cannot be opened ends the walk.
void load_library(const char *lib_name) {
  // The member names are collected and the iterator freed before the first member is opened. As
  // each block goes to the front of the list, the last member loaded is the first one searched.
  const int number = sm_l_open(lib_name);
  if (number < 0) return;
  klib *lib = lib_by_number(number);
  std::vector<std::string> members;
  if (keiter *it = lib ? lib_keiter_new(lib, CF_TYPE_SCREEN) : nullptr) {
    while (lib_member_entry *e = lib_keiter_next(it)) members.push_back(e->name);
    lib_keiter_free(it);
  }
  for (const std::string &m : members) {
    const int h = load_with([&] {
      lib_member_stream *ms = lib_open_member(lib, m.c_str(), 0, -1);
      return ms ? exe_screen_read_with(&ms->hdr, 0, 0, m.c_str()) : -2;
    });
    if (h < 0) break;
    sm_ldb_h_state_set(h, LDB_ACTIVE, 1);
  }
  sm_l_close(number);
}

// Gives 0 when the flag changed, 1 when it already had the wanted value, and -1 for no block or an
// unknown state.
int set_flag(scr_record *b, int state, int on) {
  if (!b || (state != LDB_ACTIVE && state != LDB_READ_ONLY)) return -1;
  const uint32_t bit = state == LDB_ACTIVE ? SF_LDB_ACTIVE : SF_LDB_READ_ONLY;
  if (bool(b->sflags & bit) == (on != 0)) return 1;
  // The bit is known to differ from the wanted value here, so flipping it sets it right.
  b->sflags ^= bit;
  // Only the active state decides which blocks a name lookup visits; read-only does not affect
  // links, so the count stays.
  if (state == LDB_ACTIVE) ++st().changes;
  return 0;
}

int get_flag(scr_record *b, int state) {
  if (!b || (state != LDB_ACTIVE && state != LDB_READ_ONLY)) return -1;
  return (b->sflags & (state == LDB_ACTIVE ? SF_LDB_ACTIVE : SF_LDB_READ_ONLY)) ? 1 : 0;
}

// Searches from the block after the given one to the end of the list, without wrapping round. An
// unknown handle gives -2, no further match -1.
int next_with(int handle, bool active) {
  scr_record *b = ldb_find_by_handle(handle);
  if (!b) return -2;
  for (b = b->next; b; b = b->next)
    if (bool(b->sflags & SF_LDB_ACTIVE) == active) return b->serial;
  return -1;
}

int first_with(bool active) {
  for (scr_record *b = st().head; b; b = b->next)
    if (bool(b->sflags & SF_LDB_ACTIVE) == active) return b->serial;
  return -1;
}

// Compares in three steps: the names as they stand, then the sought name expanded, then both
// expanded. A sought name that cannot be expanded matches only as it stands.
bool same_name(const char *have, const char *sought) {
  if (!have) return false;
  if (rt_name_compare(have, sought) == 0) return true;
  char a[FN_MAX + 1], b[FN_MAX + 1];
  if (rt_expand_file_name(sought, b) != 0) return false;
  if (rt_name_compare(have, b) == 0) return true;
  return rt_expand_file_name(have, a) == 0 && rt_name_compare(a, b) == 0;
}

}  // namespace

void fw::ldb::reset() {
  LdbState &l = st();
  auto hand_back = [](scr_record *head) {
    while (head) {
      scr_record *b = head;
      head = b->next;
      // The links are cleared before the screen joins the window stack, after the next block has
      // been noted.
      b->next = b->above = nullptr;
      b->sflags |= SF_QUIET;
      link_above(b, exe_top_screen());
    }
  };
  hand_back(l.head);
  while (SavedList *e = l.saved) {
    hand_back(e->head);
    l.saved = e->prev;
    sm_ffree(e);
  }
  l = LdbState{};
}

extern "C" {

// Replaces the current list by the blocks named in the setup; lists saved by sm_ldb_push stay as
// they are. The hook runs between the closing of the old blocks and the loading of the new ones.
int sm_ldb_init(void) {
  close_list(st().head);
  st().head = nullptr;
  ++st().changes;
  if (exe_event_hook) exe_event_hook(EXE_EV_LDB, EXE_EV_LDB_INIT, nullptr, 0);
  // Blocks that cannot be found are no error worth a message at start-up.
  const int quiet = msg_suppress(1);
  // Libraries load first, so the blocks named singly end up ahead of them in the list and win when
  // names are equal.
  for (const std::string &lib : split_names(option_text(SO_LDBLIBNAME))) load_library(lib.c_str());
  for (const std::string &name : split_names(option_text(SO_LDBNAME))) {
    const int h = sm_ldb_load(name.c_str());
    if (h >= 0) sm_ldb_h_state_set(h, LDB_ACTIVE, 1);
  }
  msg_suppress(quiet);
  return 0;
}

// A null or empty name loads "ldb". The active flag is not set here: callers do that with the
// returned handle, as sm_ldb_init does.
int sm_ldb_load(const char *name) {
  std::string n = name && *name ? name : "ldb";
  return load_with([&] { return open_window(n.c_str()); });
}

int sm_ldb_h_unload(int handle) {
  scr_record *b = ldb_find_by_handle(handle);
  if (!b) return -1;
  ++st().changes;
  // Must come before the close, which overwrites the links the list needs to stay whole.
  unlink_block(b);
  close_off_stack(b);
  return 0;
}

int sm_ldb_unload(const char *name) {
  scr_record *b = ldb_find(name);
  return b ? sm_ldb_h_unload(b->serial) : -1;
}

int sm_ldb_is_loaded(const char *name) { return ldb_find(name) ? 1 : 0; }

int sm_ldb_handle(const char *name) {
  scr_record *b = ldb_find(name);
  return b ? b->serial : -1;
}

const char *sm_ldb_name(int handle) {
  scr_record *b = ldb_find_by_handle(handle);
  return b ? b->name : nullptr;
}

// Finds the next block further down the list with the same screen name, for a screen loaded more
// than once. Gives -2 for an unknown handle and -1 when no other follows.
int sm_ldb_next_handle(int handle) {
  scr_record *b = ldb_find_by_handle(handle);
  if (!b) return -2;
  for (scr_record *o = b->next; o; o = o->next)
    if (o->name && b->name && rt_name_compare(o->name, b->name) == 0) return o->serial;
  return -1;
}

int sm_ldb_get_active(void) { return first_with(true); }
int sm_ldb_get_inactive(void) { return first_with(false); }
int sm_ldb_get_next_active(int handle) { return next_with(handle, true); }
int sm_ldb_get_next_inactive(int handle) { return next_with(handle, false); }

int sm_ldb_state_get(const char *name, int state) { return get_flag(ldb_find(name), state); }
int sm_ldb_h_state_get(int handle, int state) { return get_flag(ldb_find_by_handle(handle), state); }
int sm_ldb_state_set(const char *name, int state, int on) { return set_flag(ldb_find(name), state, on); }
int sm_ldb_h_state_set(int handle, int state, int on) {
  return set_flag(ldb_find_by_handle(handle), state, on);
}

// Sets the whole current list aside and starts an empty one. The blocks stay loaded, but lookups
// by name or handle do not see them until sm_ldb_pop. With no blocks (-1) or no memory (-2)
// nothing changes.
int sm_ldb_push(void) {
  LdbState &l = st();
  if (!l.head) return -1;
  auto *e = static_cast<SavedList *>(mem_alloc_or_report(sizeof(SavedList)));
  if (!e) return -2;
  *e = SavedList{l.head, l.saved};
  l.saved = e;
  l.head = nullptr;
  ++l.changes;
  return 0;
}

int sm_ldb_pop(void) {
  LdbState &l = st();
  // The current blocks are closed before a saved list is looked for, so with nothing saved the
  // call gives -1 and the list is empty. unlink_block moves the head on, which ends the loop.
  while (scr_record *b = l.head) {
    ++l.changes;
    unlink_block(b);
    close_off_stack(b);
  }
  SavedList *e = l.saved;
  if (!e) return -1;
  l.head = e->head;
  l.saved = e->prev;
  sm_ffree(e);
  ++l.changes;
  return 0;
}

// Switches block lookup on or off and returns the former setting as 1 or 0. The count is raised
// only on a real switch.
int sm_dd_able(int flag) {
  const int was = st().lookup ? 1 : 0;
  if (bool(flag) != st().lookup) ++st().changes;
  st().lookup = flag != 0;
  return was;
}

scr_record *ldb_head(void) { return st().head; }

scr_record *ldb_find(const char *name) {
  if (!name || !*name) return nullptr;
  for (scr_record *b = st().head; b; b = b->next)
    if (same_name(b->name, name)) return b;
  return nullptr;
}

scr_record *ldb_find_by_handle(int handle) {
  if (handle <= 0) return nullptr;
  for (scr_record *b = st().head; b; b = b->next)
    if (b->serial == handle) return b;
  return nullptr;
}

int ldb_is_active(void) { return st().lookup && st().head ? 1 : 0; }

int ldb_links_suspended(void) { return st().loading > 0 ? 1 : 0; }

void ldb_note_change(fld_record *f) {
  if (!f) return;
  // The field's own link is dropped in any case. If the field lies in a block, others may be
  // linked to it, so the count is raised for all of them.
  f->ldb_cache = nullptr;
  f->ldb_stamp = 0;
  if (f->screen && (f->screen->sflags & SF_LDB)) ++st().changes;
}

void ldb_note_screen_names(scr_record *s) {
  if (s && (s->sflags & SF_LDB)) ++st().changes;
}

int ldb_find_field(const char *name, scr_record **block, int *field) {
  if (!st().lookup || !name || !*name) return 0;
  // *block is read as well as written: a block left there by the caller limits the search to it.
  // Callers who want the whole list must pass it as null.
  scr_record *given = block ? *block : nullptr;
  for (scr_record *b = given ? given : st().head; b; b = given ? nullptr : b->next) {
    if (!(b->sflags & SF_LDB_ACTIVE)) continue;
    const int n = edit_fldno_on(name, b);
    if (n > 0 && n <= static_cast<int>(b->n_elems)) {
      if (block) *block = b;
      if (field) *field = n;
      return 1;
    }
  }
  return 0;
}

int ldb_find_group(const char *name, scr_record **block, int *index) {
  if (!st().lookup || !name || !*name) return 0;
  scr_record *given = block ? *block : nullptr;
  for (scr_record *b = given ? given : st().head; b; b = given ? nullptr : b->next) {
    if (!(b->sflags & SF_LDB_ACTIVE)) continue;
    // Group indexes start at 1 and are used as they are in group_table, unlike field numbers,
    // which are one above their place in elem_table.
    const int g = rt_group_index(name, b);
    if (g > 0) {
      if (block) *block = b;
      if (index) *index = g;
      return 1;
    }
  }
  return 0;
}

edit_item_ref *ldb_resolve_field(edit_item_ref *ref, const char *name, int occurrence, int mode) {
  if (!ref) return nullptr;
  // These two flags of the caller are noted before ref is filled in and added again afterwards, so
  // resolving cannot lose them.
  const uint16_t keep = ref->flags & (REF_ALL_SCREENS | REF_ALL_BY_NUMBER);
  scr_record *b = nullptr;
  int n = 0;
  edit_item_ref *r = nullptr;
  // A field in any active block is preferred to a group: groups are tried only after the whole
  // list held no such field.
  if (ldb_find_field(name, &b, &n)) {
    r = edit_ref_resolve_on(ref, b, nullptr, n, 0, occurrence, mode);
  } else if (b = nullptr; ldb_find_group(name, &b, &n)) {
    r = edit_ref_of_object(ref, b->group_table[n], occurrence, mode, 0);
    if (r) r->flags |= REF_LDB_GROUP;
  }
  if (r) r->flags |= keep;
  return r;
}

void *ldb_link_of(void *object) {
  if (!object || !ldb_is_active()) return nullptr;
  auto *hdr = static_cast<obj_header *>(object);
  fld_record *f = hdr->kind == OBJ_FIELD ? static_cast<fld_record *>(object) : nullptr;
  if (f) {
    // An equal stamp means nothing has changed since the last search. The cached answer may be
    // null, so a field without a namesake is not searched for again either.
    if (f->ldb_stamp == st().changes) return f->ldb_cache;
    f->ldb_cache = nullptr;
    f->ldb_stamp = st().changes;
  }
  const char *name = obj_name(object);
  if (!name || !*name) return nullptr;
  void *found = nullptr;
  for (scr_record *b = st().head; b && !found; b = b->next) {
    // The object's own screen is skipped; otherwise a block's field would find itself.
    if (!(b->sflags & SF_LDB_ACTIVE) || b == hdr->screen) continue;
    // The field is tried before the group within each block, so a group in an earlier block wins
    // over a field in a later one, unlike in ldb_resolve_field. Field number 3 is read from
    // elem_table[2].
    const int n = edit_fldno_on(name, b);
    if (n > 0 && n <= static_cast<int>(b->n_elems)) found = b->elem_table[n - 1]->field;
    else if (grp_record *g = rt_group_by_name(name, b)) found = g;
  }
  // Only field records have a cache; for a group the search runs on each call.
  if (f) f->ldb_cache = found;
  return found;
}

}  // extern "C"
