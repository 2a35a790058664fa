// Snapshots of a screen's data: plain fields, scrolling arrays with every
// stored occurrence and its flag bytes, and the values of the groups the
// fields belong to; the executive keeps the last ten.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "executive/executive_state.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "executive/screen_data.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"

namespace {

fw::exe::Snapshots &snaps() { return fw::exe::state().snapshots; }

fld_element *element(scr_record *s, int n) { return s->elem_table[n - 1]; }
bool first_of_field(const fld_element *e) { return e->field && e == &e->field->elems[0]; }

grp_record *group_of(fld_record *f) {
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

// The groups fields first..last belong to, each once, in the order met.
std::vector<grp_record *> groups_in(scr_record *s, int first, int last) {
  std::vector<grp_record *> groups;
  if (s->n_groups <= 1) return groups;
  for (int n = first; n <= last; ++n) {
    fld_element *e = element(s, n);
    grp_record *g = e && e->field ? group_of(e->field) : nullptr;
    if (!g) continue;
    bool seen = false;
    for (grp_record *x : groups) seen = seen || x == g;
    if (!seen) groups.push_back(g);
  }
  return groups;
}

std::string group_value(grp_record *g) {
  const char *name = edit_obj_name(g);
  if (!name || !*name) return {};
  const int len = sm_n_dlength(name);
  std::vector<char> buf(size_t(len > 0 ? len : 0) + 256, '\0');
  if (sm_n_getfield(buf.data(), name) < 0) return {};
  return buf.data();
}

// A scrolling array: its stored occurrences, each with its flag bytes.
void put_array(std::string &out, fld_record *f) {
  int n = scrl_count_used_of(f->scroll);
  if (n < 0) n = 0;
  if (n > 0xFFFF) n = 0xFFFF;
  out.push_back(static_cast<char>((n >> 8) & 0xFF));
  out.push_back(static_cast<char>(n & 0xFF));
  std::vector<char> buf(size_t(f->length) + 1);
  for (int occ = 1; occ <= n; ++occ) {
    edit_item_ref r;
    edit_ref_init(&r);
    // An occurrence that cannot be read keeps the entry's shape: zero flag
    // bytes and an empty text.
    char flags[4] = {0, 0, 0, 0};
    buf[0] = '\0';
    if (edit_ref_of_field_occ(&r, f, occ, REF_READ) && !(r.flags & REF_NO_DATA) && r.data) {
      std::memcpy(flags, r.elem_flags, 4);
      edit_ref_read(buf.data(), &r);
    }
    edit_ref_free(&r, 0);
    out.append(flags, 4);
    out.append(buf.data());
    out.push_back('\0');
  }
  out.push_back('\0');
}

// The live snapshot slot holding a pointer handed out, or -1.
int slot_of(const char *snapshot) {
  if (!snapshot) return -1;
  for (int i = 0; i < fw::exe::kSnapshotSlots; ++i)
    if (snaps().slots[i] && snaps().slots[i] + 4 == snapshot) return i;
  return -1;
}

// True when every other array of the ring starts inside the range, after
// this one and before its last field: then the ring is cleared first.
bool ring_inside(fld_record *f, int last) {
  const int here = f->elems[0].number;
  for (fld_scroll_info *r = f->scroll->ring_next; r && r != f->scroll; r = r->ring_next) {
    if (!r->field) return false;
    const int n = r->field->elems[0].number;
    if (n <= here || n >= last) return false;
  }
  return true;
}

// Reads the next zero-terminated text; null past the end.
const char *next_text(const char *&p, const char *end) {
  const char *t = p;
  const void *z = std::memchr(p, '\0', size_t(end - p));
  if (!z) return nullptr;
  p = static_cast<const char *>(z) + 1;
  return t;
}

int restore_array(fld_record *f, const char *&p, const char *end, int last) {
  if (ring_inside(f, last) && sm_clear_array(f->elems[0].number) < 0) return -1;
  if (end - p < 2) return 0;
  const int n = (static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]);
  p += 2;
  for (int occ = 1; occ <= n; ++occ) {
    if (end - p < 4) return 0;
    uint8_t flags[4];
    std::memcpy(flags, p, 4);
    p += 4;
    const char *text = next_text(p, end);
    if (!text) return 0;
    edit_item_ref r;
    edit_ref_init(&r);
    if (edit_ref_of_field_occ(&r, f, occ, REF_WRITE)) {
      std::memcpy(r.elem_flags, flags, 4);
      edit_ref_store(&r, text);
    }
    edit_ref_free(&r, 0);
  }
  if (p < end) ++p;  // the array's closing zero
  return 0;
}

}  // namespace

extern "C" {

char *edit_save_data_range(int first, int last) {
  scr_record *s = exe_current_screen();
  if (!s || first < 1 || last < first || last > static_cast<int>(s->n_elems)) return nullptr;
  std::string data;
  try {
    std::vector<char> buf(256);
    for (int n = first; n <= last; ++n) {
      fld_element *e = element(s, n);
      if (!e || !e->field) {
        data.push_back('\0');
        continue;
      }
      if (e->field->scroll) {
        if (first_of_field(e)) put_array(data, e->field);
        continue;
      }
      buf[0] = '\0';
      sm_getfield(buf.data(), n);
      data.append(buf.data());
      data.push_back('\0');
    }
    for (grp_record *g : groups_in(s, first, last)) {
      data.append(group_value(g));
      data.push_back('\0');
    }
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  // The block is allocated before the slot's old snapshot goes, so that a
  // failed save changes nothing.
  char *block = static_cast<char *>(sm_fmalloc(data.size() + 4));
  if (!block) return nullptr;
  const int32_t size = static_cast<int32_t>(data.size());
  std::memcpy(block, &size, 4);
  std::memcpy(block + 4, data.data(), data.size());
  const int slot = snaps().counter % fw::exe::kSnapshotSlots;
  sm_ffree(snaps().slots[slot]);
  snaps().slots[slot] = block;
  ++snaps().counter;
  return block + 4;
}

char *sm_save_data(void) {
  scr_record *s = exe_current_screen();
  return s ? edit_save_data_range(1, static_cast<int>(s->n_elems)) : nullptr;
}

void edit_save_data_free(char *snapshot) {
  const int slot = slot_of(snapshot);
  if (slot < 0) return;
  sm_ffree(snaps().slots[slot]);
  snaps().slots[slot] = nullptr;
  // The newest snapshot's slot is taken again by the next one.
  if (slot == (snaps().counter + fw::exe::kSnapshotSlots - 1) % fw::exe::kSnapshotSlots && snaps().counter > 0)
    --snaps().counter;
}

int sm_rs_data(int first, int last, char *snapshot) {
  scr_record *s = exe_current_screen();
  if (!s || first < 1 || last > static_cast<int>(s->n_elems) || last < first) return -1;
  if (!snapshot) return 0;
  // A pointer the ring no longer holds (freed by a later save) is refused
  // rather than read.
  if (slot_of(snapshot) < 0) return -1;
  int32_t size = 0;
  std::memcpy(&size, snapshot - 4, 4);
  const char *p = snapshot;
  const char *end = snapshot + size;
  for (int n = first; n <= last && p < end; ++n) {
    fld_element *e = element(s, n);
    if (!e || !e->field) {
      next_text(p, end);
      continue;
    }
    if (e->field->scroll) {
      if (first_of_field(e) && restore_array(e->field, p, end, last) < 0) return -1;
      continue;
    }
    const char *text = next_text(p, end);
    if (!text) return 0;
    sm_putfield(n, text);
  }
  if (p >= end) return 0;
  for (grp_record *g : groups_in(s, first, last)) {
    const char *text = next_text(p, end);
    if (!text) break;
    if (const char *name = edit_obj_name(g); name && *name) sm_n_putfield(name, text);
  }
  return 0;
}

int sm_restore_data(char *snapshot) {
  scr_record *s = exe_current_screen();
  return sm_rs_data(1, s ? static_cast<int>(s->n_elems) : 0, snapshot);
}

}  // extern "C"

namespace fw::exe {
void reset_snapshots() {
  for (char *&slot : snaps().slots) {
    sm_ffree(slot);
    slot = nullptr;
  }
  snaps().counter = 0;
  snaps().honour_cprotect = true;
}
}  // namespace fw::exe
