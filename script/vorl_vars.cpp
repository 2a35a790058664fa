// Script variables: hashing, filters, lists, lookup and creation.
//
// Within a list, variables with the same hash stand next to each other, so
// a search compares names only along one run. In the global table a run
// found down a bucket moves to its front: names used often are found first.
#include "script/vorl_vars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/memory.h"
#include "script/calc_internal.h"
#include "script/value.h"
#include "script/vorl_constants.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

constexpr uint8_t kBit[8] = {128, 64, 32, 16, 8, 4, 2, 1};
constexpr size_t kMaxTotal = size_t(1) << 28;

// Names are kept and compared with at most 31 characters.
size_t name_length(const char *name) {
  size_t n = 0;
  while (n < VORL_NAME_MAX && name[n]) ++n;
  return n;
}

bool same_name_in(const char *kept, const char *name, size_t n) {
  return std::memcmp(kept, name, n) == 0 && kept[n] == '\0';
}

bool same_name(const vorl_var *v, const char *name, size_t n) {
  if (v->name[n] != '\0') return false;
  for (size_t i = 0; i < n; ++i)
    if (v->name[i] != name[i]) return false;
  return true;
}

// Variables of the default size (one slot of 255) go back to a pool.
constexpr size_t kDefaultData = VORL_VAR_SIZE_MAX;
constexpr size_t kShortText = 32;

void var_release(vorl_var *v) {
  VorlState &st = vorl_state();
  if (size_t(v->slot.width) * size_t(v->slot.max_occurs) == kDefaultData && st.var_pool_count < kPoolVars) {
    v->next = st.var_pool;
    st.var_pool = v;
    ++st.var_pool_count;
  } else {
    sm_ffree(v);
  }
}

// Takes the pool's first variable (of the default data size), cleared.
vorl_var *var_from_pool(VorlState &st) {
  vorl_var *v = st.var_pool;
  st.var_pool = v->next;
  --st.var_pool_count;
  // Only what its last use wrote needs clearing (a short text: a fixed
  // stretch, cleared inline).
  const bool short_text = v->dirty <= kShortText;
  std::memset(v, 0, sizeof(vorl_var));
  if (short_text) std::memset(v + 1, 0, kShortText);
  else std::memset(v + 1, 0, kDefaultData);
  return v;
}

vorl_var *var_new(size_t data) {
  VorlState &st = vorl_state();
  if (data == kDefaultData && st.var_pool) return var_from_pool(st);
  return static_cast<vorl_var *>(mem_zalloc(sizeof(vorl_var) + data));
}

bool filter_has(const uint8_t *filter, int hash, int bytes) {
  return filter[(hash >> 3) & (bytes - 1)] & kBit[hash & 7];
}
void filter_set(uint8_t *filter, int hash, int bytes) { filter[(hash >> 3) & (bytes - 1)] |= kBit[hash & 7]; }

int bucket_of(int hash) { return hash & (kGlobalBuckets - 1); }

// Finds a name along a list; with `move_front` a run found down the list
// moves to the head (the global buckets).
vorl_var *search(vorl_var **head, const char *name, size_t n, int hash, bool move_front) {
  vorl_var *before_run = nullptr;  // node ahead of the run of equal hashes
  vorl_var *prev = nullptr;
  for (vorl_var *v = *head; v; prev = v, v = v->next) {
    if (v->hash != hash) continue;
    before_run = prev;
    vorl_var *found = nullptr;
    vorl_var *last = v;
    for (vorl_var *r = v; r && r->hash == hash; r = r->next) {
      if (!found && same_name(r, name, n)) found = r;
      last = r;
    }
    if (found && move_front && before_run) {
      // Cut the run out and put it at the head of the bucket.
      before_run->next = last->next;
      last->next = *head;
      *head = v;
    }
    return found;
  }
  return nullptr;
}

edit_item_ref *fill_variable(edit_item_ref *ref, vorl_var *v, int occurrence) {
  if (occurrence == 0) occurrence = 1;
  if (occurrence < 0 || occurrence > v->slot.max_occurs) return nullptr;
  // Whoever holds the reference reads and writes the slots themselves.
  var_forget_number(v);
  var_dirty_to(v, size_t(v->slot.width) * size_t(v->slot.max_occurs));
  edit_ref_init(ref);
  ref->kind = REF_VARIABLE;
  ref->length = static_cast<unsigned char>(v->slot.width);
  ref->occurrence = occurrence;
  ref->object = &v->slot;
  ref->data = v->slot.data + size_t(v->slot.width) * size_t(occurrence - 1);
  return ref;
}

// var_insert for a name of n characters; the namesake it replaced (freed,
// only to compare), or null.
const vorl_var *insert_named(vorl_var **list, uint8_t *filter, int filter_bytes, vorl_var *v, size_t n);

edit_item_ref *fill_constant(edit_item_ref *ref, const char *value) {
  edit_ref_init(ref);
  ref->kind = REF_CONSTANT;
  size_t n = std::strlen(value);
  ref->length = static_cast<unsigned char>(n > 255 ? 255 : n);
  ref->occurrence = 1;
  ref->data = const_cast<char *>(value);
  return ref;
}

}  // namespace

vorl_var *var_in_list(vorl_var *list, const uint8_t *filter, const char *name, int hash) {
  if (!filter || !filter_has(filter, hash, 32)) return nullptr;
  return search(&list, name, name_length(name), hash, false);
}

void var_insert(vorl_var **list, uint8_t *filter, int filter_bytes, vorl_var *v) {
  ++vorl_state().var_generation;
  insert_named(list, filter, filter_bytes, v, std::strlen(v->name));
}

namespace {

const vorl_var *insert_named(vorl_var **list, uint8_t *filter, int filter_bytes, vorl_var *v, size_t n) {
  const vorl_var *replaced = nullptr;
  if (!filter_has(filter, v->hash, filter_bytes)) {
    // No name of this hash in the list yet: no run to join.
    filter_set(filter, v->hash, filter_bytes);
    v->next = *list;
    *list = v;
    return nullptr;
  }
  for (vorl_var **at = list; *at; at = &(*at)->next)
    if ((*at)->hash == v->hash && same_name(*at, v->name, n)) {
      vorl_var *old = *at;
      *at = old->next;
      replaced = old;
      var_release(old);
      break;
    }
  vorl_var **at = list;
  while (*at && (*at)->hash != v->hash) at = &(*at)->next;
  if (!*at) at = list;  // no run of this hash: the head of the list
  v->next = *at;
  *at = v;
  return replaced;
}

// The serial of a frame whose locals are searched by name.
constexpr uint64_t kUnnumbered = ~uint64_t(0);

// A new local goes into the slot of its name's number (a namesake it
// replaced had the same one), numbering the name when it is new to the
// frame's procedure.
void note_local(vorl_frame *f, vorl_var *v, size_t n, LocalHint *hint) {
  vorl_proc *proc = f->proc;
  if (!proc || f->local_serial == kUnnumbered) return;
  vorl_local_names *names = proc->local_names;
  if (!names) {
    names = static_cast<vorl_local_names *>(sm_fmalloc(sizeof(vorl_local_names)));
    if (!names) {
      // This frame's locals are searched by name from now on.
      f->local_serial = kUnnumbered;
      return;
    }
    names->serial = ++vorl_state().local_names_counter;
    names->count = 0;
    proc->local_names = names;
    kept_data_count(1);
  }
  int k = hint && hint->serial == names->serial ? hint->number : local_number(names, v->name, n, v->hash);
  if (k < 0) {
    if (names->count >= VORL_LOCAL_SLOTS) return;
    k = names->count++;
    names->hash[k] = v->hash;
    std::memcpy(names->name[k], v->name, n + 1);
  }
  f->local_serial = names->serial;
  f->local_slots[k] = v;
  if (hint) {
    hint->serial = names->serial;
    hint->number = static_cast<int8_t>(k);
  }
}

}  // namespace

void var_write_pending(vorl_var *v) {
  v->text_pending = false;
  char digits[32];
  const size_t n = integral_digits(v->num, digits);
  char *slot = var_slot(v, v->num_occurrence);
  std::memcpy(slot, digits, n);
  if (n < size_t(v->slot.width)) slot[n] = '\0';
  var_dirty_to(v, size_t(slot - v->slot.data) + n + 1);
}

static_assert(int(VAR_NUM_INT) == int(VV_INT) && int(VAR_NUM_DOUBLE) == int(VV_DOUBLE));

void var_store_number_other(vorl_var *v, int occurrence, double value) {
  // The digits of an integral value below 1e15 (what integral_digits writes).
  const double magnitude = std::fabs(value);
  size_t n = 0;
  if (magnitude < 1e15 && std::trunc(value) == value) {
    if (v->slot.width > 15) {
      n = 1;  // any such number's digits fit (at most 15 and a sign)
    } else {
      n = 1;
      for (double ten = 10; n < 15 && magnitude >= ten; ten *= 10) ++n;
      if (value < 0 && magnitude >= 1) ++n;  // "-" (a negative zero is written 0)
    }
  }
  if (!n || n > size_t(v->slot.width) || occurrence < 1 || occurrence > v->slot.max_occurs) {
    char digits[64];
    n = integral_digits(value, digits);
    if (!n) n = static_cast<size_t>(std::snprintf(digits, sizeof digits, "%.15g", value));
    vorl_var_store(v, occurrence, digits, static_cast<int>(n));
    return;
  }
  // A text still to be written for another occurrence is written now; one
  // for this occurrence is replaced.
  if (v->text_pending && v->num_occurrence != occurrence) var_write_pending(v);
  v->num_occurrence = occurrence;
  v->num = value;
  v->num_kind = magnitude < 1e9 ? VV_INT : VV_DOUBLE;  // up to nine digits
  v->text_pending = true;
}

void var_list_release(vorl_var *list) {
  while (list) {
    vorl_var *next = list->next;
    var_release(list);
    list = next;
  }
}

vorl_var *global_var(const char *name) {
  const size_t n = name_length(name);
  return global_var_hashed(name, n, vorl_name_hash(name, static_cast<int>(n)));
}

vorl_var *global_var_hashed(const char *name, size_t n, int hash) {
  VorlState &st = vorl_state();
  if (!filter_has(st.global_filter, hash, kGlobalBuckets)) return nullptr;
  return search(&st.globals[bucket_of(hash)], name, n, hash, true);
}

vorl_var *var_of_frame(const char *name) {
  const size_t n = name_length(name);
  return var_of_frame_hashed(name, n, vorl_name_hash(name, static_cast<int>(n)));
}

void local_names_free(vorl_local_names *names) {
  if (!names) return;
  kept_data_count(-1);
  sm_ffree(names);
}

int local_number(const vorl_local_names *names, const char *name, size_t n, int hash) {
  if (!names) return -1;
  for (int k = 0; k < names->count; ++k)
    if (names->hash[k] == hash && same_name_in(names->name[k], name, n)) return k;
  return -1;
}

vorl_var *var_of_frame_at(const char *name, size_t n, int hash, int8_t *number, uint64_t *serial) {
  vorl_frame *frame = vorl_state().frame;
  if (serial) *serial = 0;
  if (!frame || (frame->mode & VORL_MODE_OUTSIDE) || !n) return nullptr;
  // A local of the name comes first: in the slot of the name's number when
  // it has one, else searched.
  const vorl_local_names *names = frame->proc ? frame->proc->local_names : nullptr;
  int k = *number;
  if (k < 0 || !names || k >= names->count || names->hash[k] != hash || !same_name_in(names->name[k], name, n))
    k = local_number(names, name, n, hash);
  *number = static_cast<int8_t>(k);
  if (k >= 0 && serial) *serial = names->serial;
  if (k >= 0 && frame->local_serial == names->serial) {
    if (vorl_var *v = frame->local_slots[k]) return v;
  } else if (filter_has(frame->local_filter, hash, 32)) {
    // Unnumbered, or the frame's locals are not in slots.
    if (vorl_var *v = search(&frame->locals, name, n, hash, false)) return v;
  }
  if (frame->module_vars && frame->module_filter && filter_has(frame->module_filter, hash, 32))
    return search(frame->module_vars, name, n, hash, false);
  return nullptr;
}

vorl_var *frame_name_found(FrameName &c, const char *name, size_t n, int hash) {
  const VorlState &st = vorl_state();
  vorl_var *var = var_of_frame_at(name, n, hash, &c.local, &c.serial);
  c.stamp = st.scope;
  c.var = var;
  c.generation = st.var_generation;
  c.count = -1;
  const vorl_frame *f = st.frame;
  const bool numbered = f && !(f->mode & VORL_MODE_OUTSIDE) && f->proc && f->proc->local_names &&
                        f->local_serial == f->proc->local_names->serial;
  if (numbered && c.local < 0 && f->proc->local_names->count < VORL_LOCAL_SLOTS) {
    // No number: every local made in a frame of the procedure gets one
    // while numbers are left, so no frame holds a local of the name until
    // the count moves.
    c.serial = f->local_serial;
    c.count = static_cast<int8_t>(f->proc->local_names->count);
  }
  // Not a local now: what the name reaches in every frame of the procedure
  // that holds no local of it, while the module variables stay.
  c.outer_known = numbered && c.serial == f->local_serial && (c.local < 0 ? c.count >= 0 : !f->local_slots[c.local]);
  c.outer_var = var;
  c.outer_generation = st.var_generation;
  c.outer_vars = f ? f->module_vars : nullptr;
  return var;
}

vorl_var *var_of_frame_hashed(const char *name, size_t n, int hash) {
  vorl_frame *frame = vorl_state().frame;
  if (!frame || (frame->mode & VORL_MODE_OUTSIDE) || !n) return nullptr;
  if (filter_has(frame->local_filter, hash, 32))
    if (vorl_var *v = search(&frame->locals, name, n, hash, false)) return v;
  if (frame->module_vars && frame->module_filter && filter_has(frame->module_filter, hash, 32))
    return search(frame->module_vars, name, n, hash, false);
  return nullptr;
}

void globals_clear() {
  VorlState &st = vorl_state();
  for (vorl_var *&b : st.globals) {
    vorl_var_free_list(b);
    b = nullptr;
  }
  std::memset(st.global_filter, 0, sizeof st.global_filter);
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int vorl_name_hash(const char *name, int length) {
  uint16_t h = 0;
  for (int i = 0; i < length && name[i]; ++i)
    h = static_cast<uint16_t>(h ^ (static_cast<unsigned char>(name[i]) + 8 * h));
  return h & 0xFFF;
}

edit_item_ref *vorl_var_find_in(vorl_frame *frame, edit_item_ref *ref, const char *name, int occurrence,
                                int scope, int locals_only) {
  if (!ref || !name || !*name) return nullptr;
  const size_t n = name_length(name);
  const int hash = vorl_name_hash(name, static_cast<int>(n));
  if (scope == VORL_SCOPE_GLOBAL) {
    VorlState &st = vorl_state();
    if (filter_has(st.global_filter, hash, kGlobalBuckets))
      if (vorl_var *v = search(&st.globals[bucket_of(hash)], name, n, hash, true))
        return fill_variable(ref, v, occurrence);
    if (occurrence == 0 || occurrence == 1)
      if (const char *value = vorl_const_lookup(name)) return fill_constant(ref, value);
    return nullptr;
  }
  if (!frame || (frame->mode & VORL_MODE_OUTSIDE)) return nullptr;
  if (filter_has(frame->local_filter, hash, 32))
    if (vorl_var *v = search(&frame->locals, name, n, hash, false)) return fill_variable(ref, v, occurrence);
  if (!locals_only && frame->module_vars && frame->module_filter &&
      filter_has(frame->module_filter, hash, 32))
    if (vorl_var *v = search(frame->module_vars, name, n, hash, false))
      return fill_variable(ref, v, occurrence);
  return nullptr;
}

edit_item_ref *vorl_var_find(edit_item_ref *ref, const char *name, int occurrence, int scope) {
  return vorl_var_find_in(vorl_state().frame, ref, name, occurrence, scope, 0);
}

int vorl_var_create(int is_global, const char *name, int size, int occurrences, vorl_var **made) {
  if (made) *made = nullptr;
  if (!name || !*name) return SM_NONAME;
  const size_t n = name_length(name);
  return var_create_hashed(is_global != 0, name, n, vorl_name_hash(name, static_cast<int>(n)), size, occurrences,
                           made);
}

}  // extern "C"

namespace fw::script {

// var_make_numbered_local writes every field: dirty is the last.
static_assert(offsetof(vorl_var, dirty) + sizeof(uint32_t) == sizeof(vorl_var));

vorl_var *var_make_numbered_local(const KeptName &kept) {
  VorlState &st = vorl_state();
  vorl_frame *f = st.frame;
  vorl_var *v = st.var_pool;
  const LocalHint &hint = kept.hint;
  const int hash = kept.hash;
  // A hint with a number has its numbering's serial, which only the frames
  // of that numbering's procedure hold (a frame holds its procedure's);
  // the name was numbered, so it is one of 1 to 31 characters.
  if (!f || !v || hint.number < 0 || f->local_serial != hint.serial) return nullptr;
  if ((f->mode & 0x01) && f->module_vars && f->module_filter) return nullptr;
  // An empty slot of the name's number and no name of its hash bits: the
  // frame holds no namesake, and the new local goes at the list's head.
  if (f->local_slots[hint.number] || filter_has(f->local_filter, hash, 32)) return nullptr;
  // The pool's first variable, made as var_from_pool and the fields set
  // here leave it (every field written once).
  st.var_pool = v->next;
  --st.var_pool_count;
  if (v->dirty <= kShortText) std::memset(v + 1, 0, kShortText);
  else std::memset(v + 1, 0, kDefaultData);
  static_assert(sizeof v->name == sizeof kept.name);
  std::memcpy(v->name, kept.name, sizeof v->name);
  v->slot.reserved = 0;
  v->slot.max_occurs = 1;
  v->slot.width = VORL_VAR_SIZE_MAX;
  v->slot.data = reinterpret_cast<char *>(v + 1);
  v->mark = 1;
  v->hash = hash;
  v->num_occurrence = 0;
  v->num_kind = 0;
  v->num = 0;
  v->text_pending = false;
  v->dirty = 0;
  f->scope_stamp = vorl_new_scope_stamp();
  st.scope = f->scope_stamp;
  filter_set(f->local_filter, hash, 32);
  v->next = f->locals;
  f->locals = v;
  f->local_slots[hint.number] = v;
  return v;
}

int var_create_hashed(bool is_global, const char *name, size_t n, int hash, int size, int occurrences,
                      vorl_var **made, LocalHint *hint) {
  if (made) *made = nullptr;
  if (!n) return SM_NONAME;
  if (size >= 256 || size < 0) return SM_BIGVAR;
  if (size == 0) size = VORL_VAR_SIZE_MAX;
  if (occurrences <= 0) occurrences = 1;
  const size_t total = size_t(size) * size_t(occurrences);
  if (total >= kMaxTotal) return SM_MALLOC;
  VorlState &st = vorl_state();
  vorl_frame *f = st.frame;
  vorl_var **list;
  uint8_t *filter;
  int filter_bytes = 32;
  if (is_global) {
    list = &st.globals[bucket_of(hash)];
    filter = st.global_filter;
    filter_bytes = kGlobalBuckets;
  } else if (!f) {
    return SM_NONAME;
  } else if ((f->mode & 0x01) && f->module_vars && f->module_filter) {
    // Top-level code of a module: its declarations make module variables.
    list = f->module_vars;
    filter = f->module_filter;
  } else {
    list = &f->locals;
    filter = f->local_filter;
  }
  vorl_var *v = var_new(total);
  if (!v) return SM_MALLOC;
  // A new local changes only its frame's scope: the names its callers
  // found stay found.
  if (!is_global && list == &f->locals) {
    f->scope_stamp = vorl_new_scope_stamp();
    if (f == st.frame) st.scope = f->scope_stamp;
  }
  else ++st.var_generation;
  std::memcpy(v->name, name, n);
  v->name[n] = '\0';
  v->hash = hash;
  v->mark = 1;
  v->slot.max_occurs = occurrences;
  v->slot.width = size;
  v->slot.data = reinterpret_cast<char *>(v + 1);
  insert_named(list, filter, filter_bytes, v, n);
  if (!is_global && list == &f->locals) note_local(f, v, n, hint);
  if (made) *made = v;
  return 0;
}

}  // namespace fw::script

extern "C" {

int vorl_var_used_count(const vorl_var *v) {
  if (!v) return 0;
  int used = 0;
  for (int i = 0; i < v->slot.max_occurs; ++i)
    if (v->slot.data[size_t(i) * size_t(v->slot.width)] != '\0' || (v->text_pending && v->num_occurrence == i + 1))
      used = i + 1;
  return used;
}

int vorl_var_zero(vorl_var *v) {
  if (!v) return 0;
  v->text_pending = false;
  v->num_occurrence = 0;
  std::memset(v->slot.data, 0, size_t(v->slot.width) * size_t(v->slot.max_occurs));
  v->dirty = 0;
  return 0;
}

int vorl_var_occurrences(const vorl_var *v) { return v ? v->slot.max_occurs : 0; }

void vorl_var_store(vorl_var *v, int occurrence, const char *text, int length) {
  if (!v || occurrence < 1 || occurrence > v->slot.max_occurs) return;
  var_forget_number(v);
  char *slot = v->slot.data + size_t(v->slot.width) * size_t(occurrence - 1);
  const int w = v->slot.width;
  var_dirty_to(v, size_t(slot - v->slot.data) + size_t(std::min(length + 1, w)));
  if (length >= w) {
    std::memcpy(slot, text, size_t(w));
    return;
  }
  std::memcpy(slot, text, size_t(length));
  slot[length] = '\0';
}

void vorl_var_free_list(vorl_var *list) {
  ++vorl_state().var_generation;
  var_list_release(list);
}

const char *vorl_const_lookup(const char *name) {
  if (!name) return nullptr;
  char key[100];
  size_t n = std::strlen(name);
  if (n > 99) return nullptr;
  std::memcpy(key, name, n + 1);
  int lo = 0, hi = kConstantCount;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    int c = std::strcmp(kConstants[mid].name, key);
    if (c == 0) return kConstants[mid].value;
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

const char *const_lookup(const char *name) { return vorl_const_lookup(name); }

}  // extern "C"

// The bucket table is part of the script state and exists from the start:
// nothing to make, and the globals already in it stay.
extern "C" void vorl_global_table_init(void) {}
