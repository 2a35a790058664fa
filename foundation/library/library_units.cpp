// The current library format: allocating, freeing and committing units, and
// writing directory records.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/library/library_format.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace fw::library8 {

namespace {

size_t index_of(lib8 *L, const alloc_unit *au) {
  for (size_t i = 0; i < L->units.size(); ++i)
    if (L->units[i].get() == au) return i;
  return L->units.size();
}

void forget_unit(lib8 *L, size_t i) {
  alloc_unit *au = L->units[i].get();
  if (au->map_slot >= 0 && au->map_slot < static_cast<int>(L->map.size()) && L->map[au->map_slot] == au)
    L->map[au->map_slot] = nullptr;
  L->units.erase(L->units.begin() + static_cast<long>(i));
}

// The first unit in start order that is free, has its free header on disk
// and holds n bytes; null when none does.
alloc_unit *first_fit(lib8 *L, long n) {
  for (auto &u : L->units)
    if (u->type == AU_FREE && !(u->flags & AU_DIRTY) && u->length >= n) return u.get();
  return nullptr;
}

int first_empty_slot(lib8 *L) {
  for (size_t i = 0; i < L->map.size(); ++i)
    if (!L->map[i]) return static_cast<int>(i);
  return -1;
}

bool write_map(lib8 *L) {
  const long slots = static_cast<long>(L->map.size());
  long bytes = round16(slots * kSlotSize + 16);
  if (static_cast<long>(L->units.size()) + 10 >= slots) {
    bytes = round16((static_cast<long>(L->units.size()) * 4 / 3 + 10) * 4 + 16);
    long new_slots = (bytes - 16) / 4;
    if (new_slots > slots) L->map.resize(static_cast<size_t>(new_slots), nullptr);
  }
  // The new map goes to fresh space before the old one is given up, so the
  // map the file points to stays whole until the info record moves.
  alloc_unit *old = L->map_unit != LIB_NO_SLOT ? L->map[L->map_unit] : nullptr;
  alloc_unit *au = lib8_alloc_unit(L, bytes);
  if (!au) return false;
  au->type = AU_MAP;
  L->map_unit = au->map_slot;
  if (old) lib8_free_unit(L, old);
  L->dirty |= DIRTY_MAP;
  // Freeing may have moved the trailer; the map records where it ends up.
  std::vector<unsigned char> body(static_cast<size_t>(au->length - 12), 0);
  fw::be::put_u32(body.data(), static_cast<uint32_t>(L->trailer_offset));
  const size_t fit = (body.size() - 4) / 4;
  for (size_t i = 0; i < L->map.size() && i < fit; ++i) {
    const alloc_unit *u = L->map[i];
    if (u) fw::be::put_u32(body.data() + 4 + i * 4, static_cast<uint32_t>(u->start | u->type));
  }
  if (!write_at(L, au->start + 12, body.data(), static_cast<int>(body.size()))) return false;
  L->dirty &= ~DIRTY_MAP;
  return true;
}

}  // namespace

// Every write of the format goes through write_at or write_zeros: a library
// laid out with other entry sizes is refused there (damaged format, error 4).
bool refuse_foreign(lib8 *L) {
  if (standard_layout(L)) return false;
  if (!L->error.code) LIB_ERROR(L, LIB_ERR_FORMAT, 0);
  return true;
}

bool write_at(lib8 *L, long pos, const void *data, int n) {
  if (refuse_foreign(L)) return false;
  if (cf_seek(L->stream, pos, SEEK_SET) != pos || (n > 0 && cf_write(L->stream, data, n) != n)) {
    if (!L->error.code) LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return false;
  }
  return true;
}

bool read_at(lib8 *L, long pos, void *data, int n) {
  if (cf_seek(L->stream, pos, SEEK_SET) == pos && cf_read(L->stream, data, n) == n) return true;
  if (!L->error.code) {
    if (cf_error(L->stream))
      LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    else
      LIB_ERROR(L, LIB_ERR_FORMAT, 0);
  }
  return false;
}

bool write_zeros(lib8 *L, long pos, long n) {
  if (refuse_foreign(L)) return false;
  if (cf_seek(L->stream, pos, SEEK_SET) != pos || cf_fill(L->stream, static_cast<int>(n), 1, 0) != 0) {
    if (!L->error.code) LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return false;
  }
  return true;
}

bool write_unit_header(lib8 *L, const alloc_unit *au) {
  unsigned char h[12] = {};
  h[0] = static_cast<unsigned char>(au->type);
  fw::be::put_u32(h + 6, static_cast<uint32_t>(au->length));
  return write_at(L, au->start, h, 12);
}

void stamp_now(const lib8 *L, lib_stamp *stamp) {
  lib_stamp_set(stamp, L->user[0] ? L->user : nullptr, fw::library::now());
}

bool lib8_write_file_info(lib8 *L, int slot) {
  alloc_unit *dir = L->map[L->dir_unit];
  unsigned char rec[kFileInfoSize] = {};
  const lib_member_entry *e = L->dir_slots[static_cast<size_t>(slot)];
  if (e) {
    fw::be::put_u16(rec, static_cast<uint16_t>(e->name_length));
    std::memcpy(rec + 2, e->name.data(), std::min<size_t>(e->name.size(), kShortName));
    rec[34] = static_cast<unsigned char>(e->type);
    rec[35] = static_cast<unsigned char>(e->flags & 0xff);
    fw::be::put_u16(rec + 36, static_cast<uint16_t>(e->map_slot));
    fw::be::put_u32(rec + 38, static_cast<uint32_t>(e->size));
    const lib_stamp *stamps[3] = {&e->created, &e->modified, &e->reserved};
    for (int i = 0; i < 3; ++i) {
      unsigned char *p = rec + 42 + i * 12;
      std::memcpy(p, stamps[i]->user, std::min<size_t>(std::strlen(stamps[i]->user), LIB_USER_MAX));
      fw::be::put_u32(p + 8, static_cast<uint32_t>(stamps[i]->time));
    }
    fw::be::put_u32(rec + 78, e->serial);
  }
  if (!write_at(L, dir->start + 14 + static_cast<long>(slot) * kFileInfoSize, rec, kFileInfoSize)) return false;
  size_t used = L->dir_slots.size();
  while (used > 0 && !L->dir_slots[used - 1]) --used;
  unsigned char count[2];
  fw::be::put_u16(count, static_cast<uint16_t>(used));
  return write_at(L, dir->start + 12, count, 2);
}

alloc_unit *lib8_alloc_unit(lib8 *L, long n) {
  n = round16(n);
  L->dirty |= DIRTY_MAP;
  alloc_unit *fit = first_fit(L, n);
  if (fit && fit->length == n) {
    fit->flags |= AU_DIRTY;
    return fit;
  }
  int slot = first_empty_slot(L);
  if (slot < 0) {
    // Growing the map allocates the new map itself, which may take, split
    // or merge away the unit picked above: the fit is looked for again.
    if (!lib8_commit(L)) return nullptr;
    slot = first_empty_slot(L);
    if (slot < 0) {
      LIB_ERROR(L, LIB_ERR_FORMAT, 0);
      return nullptr;
    }
    L->dirty |= DIRTY_MAP;
    fit = first_fit(L, n);
    if (fit && fit->length == n) {
      fit->flags |= AU_DIRTY;
      return fit;
    }
  }
  std::unique_ptr<alloc_unit> fresh;
  try {
    fresh = std::make_unique<alloc_unit>();
  } catch (...) {
    LIB_ERROR(L, LIB_ERR_MEMORY, 0);
    return nullptr;
  }
  alloc_unit *nu = fresh.get();
  *nu = alloc_unit{AU_FREE, slot, AU_DIRTY, 0, nullptr, 0, 0};
  if (fit) {
    // The tail was free space in the committed file too, and its header is
    // written here: it can be taken again before the commit. Left dirty,
    // every commit's new map would go past the end and the file only grow.
    nu->flags = 0;
    nu->start = fit->start + n;
    nu->length = fit->length - n;
    size_t at = index_of(L, fit) + 1;
    L->units.insert(L->units.begin() + static_cast<long>(at), std::move(fresh));
    L->map[slot] = nu;
    if (!write_unit_header(L, nu)) return nullptr;
    fit->length = n;
    fit->flags |= AU_DIRTY;
    return fit;
  }
  nu->start = L->trailer_offset;
  nu->length = n;
  L->units.push_back(std::move(fresh));
  L->map[slot] = nu;
  L->trailer_offset += n;
  if (L->dirty & DIRTY_TRAILER) {
    if (!write_unit_header(L, nu)) return nullptr;
  } else {
    // The old end record at the unit's start stays readable until the commit.
    if (!write_zeros(L, nu->start + 6, 6)) return nullptr;
    L->dirty |= DIRTY_TRAILER;
  }
  return nu;
}

void lib8_free_unit(lib8 *L, alloc_unit *au) {
  L->dirty |= DIRTY_MAP;
  au->type = AU_FREE;
  au->flags |= AU_DIRTY;
  au->entry = nullptr;
  size_t i = index_of(L, au);
  if (i > 0 && L->units[i - 1]->type == AU_FREE) {
    alloc_unit *prev = L->units[i - 1].get();
    prev->flags |= au->flags;
    prev->length += au->length;
    forget_unit(L, i);
    --i;
    au = prev;
  }
  if (i + 1 < L->units.size() && L->units[i + 1]->type == AU_FREE) {
    alloc_unit *next = L->units[i + 1].get();
    au->flags |= next->flags;
    au->length += next->length;
    forget_unit(L, i + 1);
  }
  if (i + 1 == L->units.size()) {
    RT_CHECK_TEXT(au->start + au->length == L->trailer_offset, "au->start + au->length == KLIB->trailer_offset",
                  "qvlib8");
    L->trailer_offset = au->start;
    forget_unit(L, i);
    L->dirty |= DIRTY_TRAILER | DIRTY_TRUNCATE;
  }
}

namespace {

// Commit step 2: the end record at the trailer, and the cut after it.
bool write_trailer(lib8 *L) {
  if (cf_write_end_mark(L->stream, L->trailer_offset) != 0 ||
      ((L->dirty & DIRTY_TRUNCATE) && cf_truncate(L->stream, L->trailer_offset + 6) != 0)) {
    LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return false;
  }
  L->dirty &= ~(DIRTY_TRAILER | DIRTY_TRUNCATE);
  return true;
}

}  // namespace

bool lib8_commit(lib8 *L) {
  if (refuse_foreign(L)) return false;
  if ((L->dirty & DIRTY_MAP) && !write_map(L)) return false;
  // A trailer that moved back lies inside units the info record still
  // names (the old map among them): its end record and the cut wait until
  // the info record points past them. One that moved on is written first,
  // so the new map's trailer is inside the file when the info record moves.
  const bool cut_later = (L->dirty & DIRTY_TRUNCATE) && L->trailer_offset + 6 <= cf_size(L->stream);
  if ((L->dirty & DIRTY_TRAILER) && !cut_later && !write_trailer(L)) return false;
  for (auto &u : L->units)
    if ((u->flags & AU_DIRTY) && u->type != AU_FREE) {
      if (!write_unit_header(L, u.get())) return false;
      u->flags &= ~AU_DIRTY;
    }
  uint32_t serial = L->serial >= kSerialWrap ? 1 : L->serial + 1;
  unsigned char info[8];
  fw::be::put_u32(info, serial);
  fw::be::put_u32(info + 4, static_cast<uint32_t>(L->map[L->map_unit]->start));
  if (!write_at(L, L->info_payload, info, 8) || cf_flush(L->stream) != 0) {
    if (!L->error.code) LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return false;
  }
  L->serial = serial;
  L->map_offset = static_cast<uint32_t>(L->map[L->map_unit]->start);
  for (auto &u : L->units)
    if ((u->flags & AU_DIRTY) && u->type == AU_FREE) {
      if (!write_unit_header(L, u.get())) return false;
      u->flags &= ~AU_DIRTY;
    }
  if (cut_later && !write_trailer(L)) return false;
  if (cf_flush(L->stream) != 0) {
    LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return false;
  }
  return true;
}

void drop_tables(lib8 *L) {
  for (auto *e : L->entries) delete e;
  L->entries.clear();
  L->map.clear();
  L->units.clear();
  L->dir_slots.clear();
  L->map_unit = L->dir_unit = L->cm_unit = LIB_NO_SLOT;
  L->dirty = 0;
}

}  // namespace fw::library8
