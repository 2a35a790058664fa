// Object ids in three id spaces.
#include "screen/object_ids.h"

#include <cstring>

#include "display/display.h"
#include "executive/local_data_blocks.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/component_hooks.h"
#include "screen/screen_state.h"
#include "script/calc.h"

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

namespace {

// An object has six slots, two per space: space 2 gives 5 for an element id and 4 otherwise. Space
// 3 would fall outside, so obj_id_get refuses it first.
int slot_index(int flags) { return (flags & 3) * 2 + ((flags & PROP_F_ELEMENT) ? 1 : 0); }

void unlink(obj_id_record *r) {
  int space = r->flags & 3;
  if (r->prev) r->prev->next = r->next;
  else if (scr_st().ids.lists[space] == r) scr_st().ids.lists[space] = r->next;
  if (r->next) r->next->prev = r->prev;
  r->next = r->prev = nullptr;
}

void push_front(obj_id_record *r) {
  int space = r->flags & 3;
  r->prev = nullptr;
  r->next = scr_st().ids.lists[space];
  if (r->next) r->next->prev = r;
  scr_st().ids.lists[space] = r;
}

bool id_in_use(int space, int id) {
  for (obj_id_record *r = scr_st().ids.lists[space]; r; r = r->next)
    if (r->id == id) return true;
  return false;
}

// Each id record registers its own watcher with itself as the data, so only that one id is
// released here.
void on_destroy(obj_destroy_event *event, void *data) {
  if (event->code != 2) return;
  auto *r = static_cast<obj_id_record *>(data);
  obj_id_free(r->flags & 3, r);
}

// The next free id of a space, or -1 when every id is taken.
int choose_id(int space) {
  // The search starts after the last id given out, so a freed id is not reused at once: after 7
  // comes 8 if it is free, even when 3 is free too.
  int start = scr_st().ids.counters[space];
  int cand = start;
  for (;;) {
    if (cand >= PR_MAX_OBJID || cand < 0) cand = 0;
    ++cand;
    if (cand == start) return -1;
    if (!id_in_use(space, cand)) return cand;
    // From a start of 0 the candidate cannot equal start again, because it wraps to 1, so the
    // largest id ends the search instead.
    if (start <= 0 && cand == PR_MAX_OBJID) return -1;
  }
}

// The screen n places below the top of the window stack.
scr_record *screen_below_top(int n) {
  scr_record *s = exe_current_screen();
  while (s && n-- > 0) s = s->next;
  return s;
}

}  // namespace

namespace fw::screen {
void ids_reset() {
  for (int s = 0; s < 3; ++s) {
    // Each pass takes the head again, because freeing a record unlinks it. The loop can end only
    // because listed records have a watcher; obj_id_free ignores a record without one.
    while (obj_id_record *r = scr_st().ids.lists[s]) {
      // A listing a script never ended goes with its id (its free releases
      // every id it has, this record too).
      if (r->kind == OBJ_LISTING && r->object && r->watcher && scr_components.free_listing) {
        scr_components.free_listing(r->object);
        // A changed head means the listing's free has already released this record, and freeing it
        // again would touch memory that is gone.
        if (scr_st().ids.lists[s] != r) continue;
      }
      obj_id_free(s, r);
    }
    // With the counter at 0 the next id given is 1.
    scr_st().ids.counters[s] = 0;
  }
  obj_id_mail_system(nullptr);
}
void ids_set_counter(int space, int value) { scr_st().ids.counters[space & 3] = value; }
}  // namespace fw::screen

extern "C" {

// Returns the id the object already has for this space and element bit, and makes a record only on
// first use, so the id stays the same until that record is freed.
int obj_id_get(int flags, int kind, void *object) {
  flags &= 3 | PROP_F_ELEMENT;
  int space = flags & 3;
  if (space > 2) return PR_E_OBJECT;
  // The application has one fixed id and no record behind it.
  if (kind == OBJ_APPLICATION) return PR_APPLICATION;
  if (!object) return PR_E_OBJECT;
  if (kind == OBJ_MAIL && object == scr_st().ids.mail_object) return PR_MAIL_SYSTEM;
  ext_node **chain = obj_ext_of(object);
  auto *ext = reinterpret_cast<obj_id_ext *>(ext_find(chain, EXT_IDS));
  int slot = slot_index(flags);
  if (ext && ext->rec[slot]) return ext->rec[slot]->id;
  if (!ext) ext = reinterpret_cast<obj_id_ext *>(ext_get_or_add(object, EXT_IDS, sizeof(obj_id_ext)));
  if (!ext) return PR_E_OBJECT;
  int id = choose_id(space);
  if (id < 0) return PR_E_OBJECT;
  auto *r = static_cast<obj_id_record *>(mem_alloc_or_report(sizeof(obj_id_record)));
  if (!r) return PR_E_OBJECT;
  *r = {nullptr, nullptr, flags, id, static_cast<int16_t>(kind), object, nullptr};
  r->watcher = obj_watch_destroy(object, on_destroy, r);
  // Without a watcher nothing would free the record when the object is destroyed, so no id is
  // given.
  if (!r->watcher) {
    sm_ffree(r);
    return PR_E_OBJECT;
  }
  ext->rec[slot] = r;
  scr_st().ids.counters[space] = id;
  push_front(r);
  return id;
}

// A null object gives 0 rather than an error; any other must begin with an obj_header, from which
// the kind is read.
int obj_id_of(int flags, void *object) {
  if (!object) return 0;
  return obj_id_get(flags, static_cast<int>(static_cast<obj_header *>(object)->kind), object);
}

obj_id_record *obj_id_lookup(int space, int id) {
  space &= 3;
  if (space > 2) return nullptr;
  if (id == PR_APPLICATION) return &scr_st().ids.app[space];
  if (id == PR_MAIL_SYSTEM) return scr_st().ids.mail_object ? &scr_st().ids.mail[space] : nullptr;
  if (id == PR_SCREEN_OR_LDB) return nullptr;
  if (id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
    scr_record *s = exe_current_screen();
    if (!s) return nullptr;
    // Looking up the current screen gives it an id if it has none yet, so a lookup can add a
    // record.
    id = obj_id_get(space, OBJ_SCREEN, s);
    if (id < 0) return nullptr;
  }
  for (obj_id_record *r = scr_st().ids.lists[space]; r; r = r->next) {
    if (r->id != id) continue;
    // Moved to the front so that repeated lookups of the same id are short; a lookup therefore
    // changes the list order.
    unlink(r);
    push_front(r);
    return r;
  }
  return nullptr;
}

// Zero, negative and current-screen ids all mean the top screen. A screen answers with its own id,
// another object with that of the screen in its header.
int obj_screen_id_of(int id) {
  scr_record *s = nullptr;
  if (id <= 0 || id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
    s = exe_current_screen();
  } else if (void *o = obj_by_id(0, id)) {
    s = static_cast<obj_header *>(o)->kind == OBJ_SCREEN ? static_cast<scr_record *>(o)
                                                         : static_cast<obj_header *>(o)->screen;
  }
  return s ? obj_id_of(0, s) : PR_E_OBJECT;
}

void *obj_by_id(int flags, int id) {
  obj_id_record *r = obj_id_lookup(flags & 3, id);
  return r ? r->object : nullptr;
}

int obj_id_translate(int target_flags, int source_flags, int id) {
  obj_id_record *r = obj_id_lookup(source_flags & 3, id);
  if (!r) return PR_E_OBJECT;
  // An element id stays one when neither side mentions elements. If only the source flags carry
  // the bit, the target is left without it and the result is the whole object's id.
  if (r->flags & PROP_F_ELEMENT) {
    if (!((target_flags | source_flags) & PROP_F_ELEMENT)) target_flags |= PROP_F_ELEMENT;
    source_flags |= PROP_F_ELEMENT;
  }
  int mask = 3 | PROP_F_ELEMENT;
  if ((target_flags & mask) == ((r->flags & 3) | (source_flags & PROP_F_ELEMENT))) return r->id;
  return obj_id_get(target_flags, r->kind, r->object);
}

int obj_id_screen_id(int id) {
  scr_record *s = nullptr;
  if (id <= 0 || id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
    s = exe_current_screen();
  } else {
    obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
    if (r && r->object && r->kind != OBJ_APPLICATION)
      s = static_cast<obj_header *>(r->object)->screen;
  }
  return s ? obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s) : PR_E_OBJECT;
}

void obj_id_free(int space, obj_id_record *r) {
  if (!r || r->watcher == nullptr) return;  // the static records stay
  unlink(r);
  // Cancelled before the record is freed, because the watcher holds the record as its callback
  // data.
  obj_watch_cancel(r->watcher);
  r->watcher = nullptr;
  // The slot must be cleared as well, or obj_id_get would read the id from freed memory.
  auto *ext = reinterpret_cast<obj_id_ext *>(ext_find(obj_ext_of(r->object), EXT_IDS));
  if (ext)
    for (auto &slot : ext->rec)
      if (slot == r) slot = nullptr;
  sm_ffree(r);
}

void obj_ids_release(void *object) {
  ext_node **chain = obj_ext_of(object);
  // The block is detached first, so obj_id_free no longer finds it; the slots are cleared here
  // instead and the block is freed last.
  auto *ext = reinterpret_cast<obj_id_ext *>(ext_remove(chain, EXT_IDS, 0));
  if (!ext) return;
  for (int i = 0; i < 6; ++i)
    if (obj_id_record *r = ext->rec[i]) {
      ext->rec[i] = nullptr;
      obj_id_free(r->flags & 3, r);
    }
  sm_ffree(ext);
}

// Stops at the first nonzero result. The next record is saved so that the callback may free its
// own; it must not free the following one or look up ids, since a lookup reorders the list.
int obj_id_space_walk(int space, obj_id_walk_fn fn, void *data) {
  if (!fn || (space & 3) > 2) return 0;
  for (obj_id_record *r = scr_st().ids.lists[space & 3], *next; r; r = next) {
    next = r->next;
    if (int v = fn(r->kind, r, data)) return v;
  }
  return 0;
}

// Null withdraws the mail system. The spaces share one object, so PR_MAIL_SYSTEM resolves alike in
// each.
void obj_id_mail_system(void *object) {
  scr_st().ids.mail_object = object;
  for (auto &r : scr_st().ids.mail) r.object = object;
}

int prop_id_of_app(void) { return PR_APPLICATION; }

int prop_id_ldb(int flags, const char *name) {
  scr_record *b = ldb_find(name);
  return b ? obj_id_get(flags & 3, OBJ_SCREEN, b) : PR_E_OBJECT;
}

int prop_parse_obj_id(int flags, const char *text) {
  if (!text) return PR_E_OBJECT;
  calc_ref ref{};
  const char *cursor = text;
  const char *error_pos = nullptr;
  if (calc_parse_ref(&ref, &cursor, 0, 0, 0, &error_pos) != 0) return PR_E_OBJECT;
  while (*cursor == ' ' || *cursor == '\t') ++cursor;
  // The text must name an object: nothing left over, no property, no
  // substring, no occurrence (an element number is the element's object).
  const bool element = ref.sub_flags & CALC_SUB_ELEMENT;
  if (*cursor || ref.prop_id || ref.sub_start || ref.range_end || (ref.sub_flags & CALC_SUB_EMPTY) ||
      ((ref.sub_flags & CALC_SUB_GIVEN) && !element))
    return PR_E_OBJECT;
  // "screen!name", "@widget(...)", "@id(n)" and the other "@" forms come
  // back resolved; an element subscript on them gave the element's id.
  if (ref.obj_id) return obj_id_translate(flags, PROP_SPACE_SCRIPT | (element ? PROP_F_ELEMENT : 0), ref.obj_id);
  int space = flags & 3;
  int screen_id = 0;
  switch (ref.qual_kind) {
    // No qualifier leaves 0, which prop_screen_of_id takes as the current screen.
    case CALC_QUAL_NONE: break;
    case CALC_QUAL_SCREEN: screen_id = prop_id_screen_name(space, ref.qual_name, 0); break;
    case CALC_QUAL_LDB: screen_id = prop_id_ldb(space, ref.qual_name); break;
    case CALC_QUAL_SCREEN_NO: screen_id = prop_id_screen_num(space, ref.screen_number); break;
    default: return PR_E_OBJECT;  // every window or every block
  }
  // An error has to stop here: prop_screen_of_id would read a negative value as a count of screens
  // below the top.
  if (screen_id < 0) return screen_id;
  if (element) flags |= PROP_F_ELEMENT;
  if (ref.naming & CALC_BY_NUMBER) return prop_id_widget_num(flags, screen_id, ref.field_number);
  if (ref.name[0]) return prop_id_widget_name(flags, screen_id, ref.name);
  return PR_E_OBJECT;
}

int sm_prop_id(const char *text) { return prop_parse_obj_id(PROP_SPACE_API, text); }

scr_record *prop_screen_of_id(int flags, int screen_id) {
  if (screen_id == 0 || screen_id == PR_CURSCREEN || screen_id == PR_CURSCREEN_OR_LDB)
    return exe_current_screen();
  if (screen_id < 0) return screen_below_top(-screen_id);
  obj_id_record *r = obj_id_lookup(flags & 3, screen_id);
  return r && r->kind == OBJ_SCREEN ? static_cast<scr_record *>(r->object) : nullptr;
}

int prop_id_screen_name(int flags, const char *name, int instance) {
  if (!name) return PR_E_OBJECT;
  scr_record *top = exe_current_screen();
  if (std::strcmp(name, "@current") == 0)
    return top ? obj_id_get(flags & 3, OBJ_SCREEN, top) : PR_E_OBJECT;
  // Matches are counted from the top of the stack, and 0 or less means the first. With windows a,
  // b, a open, instance 2 of a is the bottom one.
  int want = instance > 0 ? instance : 1;
  for (scr_record *s = top; s; s = s->next)
    if (s->name && std::strcmp(s->name, name) == 0 && --want == 0)
      return obj_id_get(flags & 3, OBJ_SCREEN, s);
  return PR_E_OBJECT;
}

int prop_id_screen_num(int flags, int n) {
  scr_record *s = nullptr;
  if (n == PR_CURSCREEN || n == PR_CURSCREEN_OR_LDB) {
    s = exe_current_screen();
  } else if (n > 0) {
    int depth = 0;
    for (scr_record *t = exe_current_screen(); t; t = t->next) ++depth;
    // Positive numbers count from the bottom: with three screens open, 1 goes two below the top, 3
    // is the top itself and 4 gives an error.
    s = depth >= n ? screen_below_top(depth - n) : nullptr;
  } else {
    s = screen_below_top(-n);
  }
  return s ? obj_id_get(flags & 3, OBJ_SCREEN, s) : PR_E_OBJECT;
}

int prop_id_widget_name(int flags, int screen_id, const char *name) {
  scr_record *s = prop_screen_of_id(flags, screen_id);
  if (!s || !name) return PR_E_OBJECT;
  void *obj = nullptr;
  uint32_t kind = 0;
  if (std::strcmp(name, "@current") == 0) {
    obj = s->cur_elem ? s->cur_elem->field : nullptr;
    kind = OBJ_FIELD;
  } else {
    obj = obj_find_by_name(name, s, &kind);
    // For PR_CURSCREEN_OR_LDB the screens of the loaded blocks come next.
    if (!obj && screen_id == PR_CURSCREEN_OR_LDB && ldb_is_active())
      for (scr_record *b = ldb_head(); b && !obj; b = b->next) obj = obj_find_by_name(name, b, &kind);
    // Qualified names go to the parser only after the plain search fails. The parser comes back
    // with 0 or a screen's own id, so this branch is not entered again.
    if (!obj && screen_id == PR_CURSCREEN_OR_LDB && (std::strchr(name, '!') || std::strchr(name, '#')))
      return prop_parse_obj_id(flags, name);
  }
  if (!obj) return PR_E_OBJECT;
  // An element id is given only for a field, whatever other object has the name.
  if ((flags & PROP_F_ELEMENT) && kind != OBJ_FIELD) return PR_E_OBJECT;
  return obj_id_get(flags, static_cast<int>(kind), obj);
}

int prop_id_widget_num(int flags, int screen_id, int n) {
  fld_record *f = scr_field_of_elem(prop_screen_of_id(flags, screen_id), n);
  return f ? obj_id_get(flags, OBJ_FIELD, f) : PR_E_OBJECT;
}

int sm_prop_id_app(void) { return PR_APPLICATION; }
int sm_prop_id_screen(const char *name, int instance) {
  return prop_id_screen_name(PROP_SPACE_API, name, instance);
}
int sm_prop_id_screen_num(int n) { return prop_id_screen_num(PROP_SPACE_API, n); }
int sm_prop_id_widget(int screen_id, const char *name) {
  return prop_id_widget_name(PROP_SPACE_API, screen_id, name);
}
int sm_prop_id_widget_num(int screen_id, int n) {
  return prop_id_widget_num(PROP_SPACE_API, screen_id, n);
}
// The element bit selects another slot, so this id differs from the one sm_prop_id_widget gives
// for the same field.
int sm_prop_id_element(int screen_id, const char *name) {
  return prop_id_widget_name(PROP_SPACE_API | PROP_F_ELEMENT, screen_id, name);
}
int sm_prop_id_element_num(int screen_id, int n) {
  return prop_id_widget_num(PROP_SPACE_API | PROP_F_ELEMENT, screen_id, n);
}

}  // extern "C"
