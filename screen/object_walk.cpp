// Walking a screen's objects in position order, and finding objects by name.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "screen/component_hooks.h"
#include "screen/default_names.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/screen_state.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

// Rows and columns are bytes, so a real key is at most 255 * 256 + 255 = 65535. A list that has
// run out therefore sorts behind any that still has objects.
constexpr int kExhausted = INT_MAX;

// Columns stay below 256, so keys order by row first and column second: row 2, column 5 gives 517,
// ahead of row 3, column 0 at 768.
int pos_key(int row, int col) { return row * 256 + col; }

// The field cursor: element-table entries that are the first element of
// their field.
struct FieldCursor {
  scr_record *s;
  uint32_t i = 0;
  explicit FieldCursor(scr_record *screen) : s(screen) { settle(); }
  // Stops at the next entry that is its field's first element, or at n_elems. The constructor and
  // advance() both end here, so current() can use the entry without further checks, and a field
  // with several occurrences is visited once.
  void settle() {
    while (i < s->n_elems) {
      fld_element *e = s->elem_table[i];
      if (e && e->field && e == e->field->elems) return;
      ++i;
    }
  }
  fld_record *current() const { return i < s->n_elems ? s->elem_table[i]->field : nullptr; }
  int key() const {
    fld_record *f = current();
    return f ? pos_key(f->elems[0].row, f->elems[0].col) : kExhausted;
  }
  void advance() {
    ++i;
    settle();
  }
};

// Applied to the list head and after each step, so the merge below sees either a visible text or
// null.
obj_display_text *shown_text(obj_display_text *t) {
  while (t && t->hidden) t = t->next;
  return t;
}

// Steps (a) to (c) of the walk for one field.
int walk_field(fld_record *f, obj_walk_fn cb, void *data) {
  // A group is reported just before the field that holds its first member element. first_elem
  // counts from 0 and number from 1, so a first_elem of 6 matches element number 7.
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  if (link && link->group && link->group->first_elem == f->elems[0].number - 1)
    if (int r = cb(OBJ_GROUP, link->group, data)) return r;
  // The members of a synchronised group share one sync record; only the member its ring points at
  // reports it, so it comes up once.
  if (f->scroll && f->scroll->sync && f->scroll->sync->ring == f->scroll)
    if (int r = cb(OBJ_SYNC, f->scroll->sync, data)) return r;
  return cb(OBJ_FIELD, f, data);
}

// A three-way merge of fields, texts and boxes that compares only the current head of each list.
// The result is in position order only as far as each list is itself sorted.
int walk_positioned(scr_record *s, obj_walk_fn cb, void *data) {
  FieldCursor fc(s);
  obj_display_text *t = shown_text(s->texts);
  obj_box *b = s->boxes;
  for (;;) {
    int fk = fc.key();
    int tk = t ? pos_key(t->row, t->col) : kExhausted;
    int bk = b ? pos_key(b->top, b->left) : kExhausted;
    if (!fc.current() && !t && !b) return 0;
    // On equal positions the field goes first, then the text, then the box.
    if (fc.current() && fk <= tk && fk <= bk) {
      if (int r = walk_field(fc.current(), cb, data)) return r;
      fc.advance();
    } else if (t && tk <= bk) {
      if (int r = cb(OBJ_TEXT, t, data)) return r;
      // The link is read after the callback has run, so a callback must not free the text it is
      // given. The same holds for boxes below.
      t = shown_text(t->next);
    } else {
      // A box with this flag still takes its turn in the merge but is not reported.
      if (!(b->bflags & BF_NO_WALK))
        if (int r = cb(OBJ_BOX, b, data)) return r;
      b = b->next;
    }
  }
}

// Compares in place: a name edit need not end in a NUL, and a copy in a
// scratch buffer could overwrite the caller's name.
bool name_is(void *object, const char *name) {
  if (!object || !name) return false;
  ++fw::screen::state().name_reads;
  int len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(object), 1, &len);
  if (!d || len <= 0) return false;
  // The name ends at the first NUL or at the end of the edit: the stored bytes "qty" have length 3
  // with or without a NUL after them. Comparing lengths first keeps "qty" from matching "qty2".
  const void *end = std::memchr(d, 0, static_cast<size_t>(len));
  const size_t n = end ? static_cast<size_t>(static_cast<const uint8_t *>(end) - d) : static_cast<size_t>(len);
  return std::strlen(name) == n && std::memcmp(d, name, n) == 0;
}

// An object's name edit as stored: up to its NUL or the edit's end.
const char *stored_name(void *object, size_t *length) {
  ++fw::screen::state().name_reads;
  int len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(object), 1, &len);
  // With no name, *length is left unset, so callers must test the pointer first. The bytes
  // returned need not end in a NUL.
  if (!d || len <= 0) return nullptr;
  const void *end = std::memchr(d, 0, static_cast<size_t>(len));
  *length = end ? static_cast<size_t>(static_cast<const uint8_t *>(end) - d) : static_cast<size_t>(len);
  return reinterpret_cast<const char *>(d);
}

// The objects outside the screen's own lists that a name can reach.
void *find_in_hooks(const char *name, scr_record *s) {
  // Both hooks answer by writing through the request's result pointer, which is the address of
  // this variable. Each later source is asked only while it is still null.
  void *found = nullptr;
  if (rw_hook) {
    obj_name_request req{s, name, &found};
    rw_hook(RW_OP_FIND, 0, &req);
  }
  if (!found && splitter_hook) {
    obj_name_request req{s, name, &found};
    splitter_hook(SPLIT_OP_FIND, 0, &req);
  }
  if (!found && scr_mail.find) found = scr_mail.find(name);
  return found;
}

}  // namespace

extern "C" {

// Reports the screen, then memberless groups and ringless sync records, then the positioned
// objects, the table views and whatever the hooks add. The first non-zero callback result ends the
// walk and is returned; 0 means it ran to the end or had no screen or callback.
int scr_walk(scr_record *s, obj_walk_fn cb, void *data) {
  if (!s || !cb) return 0;
  if (int r = cb(OBJ_SCREEN, s, data)) return r;
  // Slot 0 is never used. A group without members has no field to be reported with in walk_field,
  // so it is reported here.
  for (uint32_t g = 1; g < s->n_groups; ++g) {
    grp_record *grp = s->group_table[g];
    if (grp && grp->n_members == 0)
      if (int r = cb(OBJ_GROUP, grp, data)) return r;
  }
  for (grp_sync *y = scr_sync_first(s); y; y = y->next)
    if (!y->ring)
      if (int r = cb(OBJ_SYNC, y, data)) return r;
  if (int r = walk_positioned(s, cb, data)) return r;
  for (obj_table_view *tv = scr_tview_first(s); tv; tv = tv->next)
    if (int r = cb(OBJ_TVIEW, tv, data)) return r;
  // The two hooks answer differently: the report writer's result is read from the request, the
  // splitter's is its return value. The splitter is skipped once the report writer has stopped the
  // walk.
  int result = 0;
  if (rw_hook) {
    obj_walk_request req{s, cb, data, 0};
    rw_hook(RW_OP_WALK, 0, &req);
    result = req.result;
  }
  if (result == 0 && splitter_hook) {
    obj_walk_request req{s, cb, data, 0};
    result = splitter_hook(SPLIT_OP_WALK, 0, &req);
  }
  return result;
}

// Goes through the boxes in list order and, unlike scr_walk, includes those flagged BF_NO_WALK.
int scr_walk_boxes(scr_record *s, obj_walk_fn cb, void *data) {
  if (!s || !cb) return 0;
  for (obj_box *b = s->boxes; b; b = b->next)
    if (int r = cb(OBJ_BOX, b, data)) return r;
  return 0;
}

// The result points either into the object's own edit or into the scratch buffer, which
// obj_default_name also writes. Copy the name if it must outlast later calls.
const char *obj_name(void *object) {
  if (!object) return nullptr;
  ++fw::screen::state().name_reads;
  int len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(object), 1, &len);
  if (!d || len <= 0) return nullptr;
  if (std::memchr(d, 0, static_cast<size_t>(len))) return reinterpret_cast<const char *>(d);
  // A name edit read from a file need not end in a NUL: never read past the
  // record, hand out a terminated copy instead.
  char *copy = rt_scratch_buffer();
  // Keeps one byte for the NUL; a longer name is cut to fit.
  const size_t n = std::min<size_t>(static_cast<size_t>(len), fw::mem::kScratchSize - 1);
  std::memcpy(copy, d, n);
  copy[n] = '\0';
  return copy;
}

fld_record *scr_field_of_elem(scr_record *s, int n) {
  // Element numbers start at 1; without the lower bound, 0 would read the entry before the table.
  if (!s || n < 1 || static_cast<uint32_t>(n) > s->n_elems) return nullptr;
  fld_element *e = s->elem_table[n - 1];
  return e ? e->field : nullptr;
}

// The field-name index belongs to the field references; a search of the
// fields in table order answers the same question.
fld_record *fld_by_name(const char *name, scr_record *s) {
  // An empty name is refused here because name_is would match it against a stored edit that begins
  // with a NUL.
  if (!name || !*name || !s) return nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e->field && e == e->field->elems && name_is(e->field, name)) return e->field;
  }
  return nullptr;
}

int rt_group_index(const char *name, scr_record *s) {
  if (!name || !s) return 0;
  for (uint32_t g = 1; g < s->n_groups; ++g)
    if (s->group_table[g] && name_is(s->group_table[g], name)) return static_cast<int>(g);
  return 0;
}

grp_record *rt_group_by_name(const char *name, scr_record *s) {
  int g = rt_group_index(name, s);
  return g ? s->group_table[g] : nullptr;
}

// The first match wins, so a field hides a group of the same name, and a group hides a table view.
// The hooks are asked last. *kind_out comes from the found record's header and is left untouched
// when nothing is found.
void *obj_find_by_name(const char *name, scr_record *s, uint32_t *kind_out) {
  if (!name || !*name || !s) return nullptr;
  void *found = fld_by_name(name, s);
  if (!found) found = rt_group_by_name(name, s);
  if (!found) found = obj_find_tableview(name, s);
  if (!found) found = scr_box_by_name(name, s);
  if (!found) found = scr_text_by_name(name, s);
  if (!found) found = grp_sync_by_name(name, s);
  if (!found) found = find_in_hooks(name, s);
  if (found && kind_out) *kind_out = static_cast<obj_header *>(found)->kind;
  return found;
}

int obj_name_exists(const char *name, scr_record *s) {
  return obj_find_by_name(name, s, nullptr) ? 1 : 0;
}

char *obj_default_name(scr_record *s, const char *prefix) {
  const std::string name = ObjDefaultNamer(s, prefix).next();
  // The name fits because next() builds it in an array of the scratch buffer's size.
  char *buf = rt_scratch_buffer();
  std::memcpy(buf, name.c_str(), name.size() + 1);
  return buf;
}

// Returns 0 only if the identifier is at most 31 characters long and takes up the whole text.
// *rest is set to the first character after it even when trailing text makes the answer 1, but not
// for null or overlong text.
int obj_name_check(const char *text, const char **rest) {
  if (!text) return 1;
  int n = txt_ident_length(text);
  if (n > 31) return 1;
  if (rest) *rest = text + n;
  return text[n] ? 1 : 0;
}

}  // extern "C"

// Collects the numbers already in use in one pass, so next() can test a candidate against a set
// instead of searching the screen again for each one.
ObjDefaultNamer::ObjDefaultNamer(scr_record *s, const char *prefix) : screen_(s), prefix_(prefix ? prefix : "") {
  if (!s) return;
  // The objects obj_find_by_name searches in the screen's own lists.
  auto take = [this](void *object) { taken(object); };
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (e && e->field && e == e->field->elems) take(e->field);
  }
  for (uint32_t g = 1; g < s->n_groups; ++g)
    if (s->group_table[g]) take(s->group_table[g]);
  for (obj_table_view *tv = scr_tview_first(s); tv; tv = tv->next) take(tv);
  for (obj_box *b = s->boxes; b; b = b->next) take(b);
  for (obj_display_text *t = s->texts; t; t = t->next)
    if (!t->hidden) take(t);
  for (grp_sync *y = scr_sync_first(s); y; y = y->next) take(y);
}

void ObjDefaultNamer::taken(void *object) {
  size_t length = 0;
  if (const char *name = object ? stored_name(object, &length) : nullptr) note(name, length);
}

// Only a name written as "%s%d" writes it (the prefix, then a number from 1
// without leading zeros) can be a candidate.
void ObjDefaultNamer::note(const char *name, size_t length) {
  const size_t p = prefix_.size();
  // Ten digits are enough for INT_MAX. With the prefix "fld", "fld12" records 12, while "fld",
  // "fld012" and "fld1a" record nothing.
  if (length <= p || length - p > 10 || std::memcmp(name, prefix_.data(), p) != 0) return;
  if (name[p] < '1' || name[p] > '9') return;
  // Ten digits can reach 9999999999, which an int cannot hold, so the range is tested after the
  // sum.
  long long n = 0;
  for (size_t i = p; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9') return;
    n = n * 10 + (name[i] - '0');
  }
  if (n <= INT_MAX) used_.insert(static_cast<int>(n));
}

std::string ObjDefaultNamer::next() {
  char candidate[fw::mem::kScratchSize];
  for (;; ++next_) {
    std::snprintf(candidate, sizeof candidate, "%s%d", prefix_.c_str(), next_);
    if (next_ == INT_MAX) break;  // every number is a name: the last one is given again
    if (used_.count(next_)) continue;
    // Names known only to the hooks are not in used_, so each candidate that passes the set is
    // also looked up there.
    if (!screen_ || !find_in_hooks(candidate, screen_)) break;
  }
  // The break leaves next_ on the number just given; recording it makes the next call on this
  // namer move on.
  used_.insert(next_);
  return candidate;
}
