// The current library format's methods: members, content writes, texts,
// space counters and the compacted copy.
#include <algorithm>
#include <cstring>

#include "foundation/library/library_format.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace fw::library8 {

namespace {

// Implements the operations in kLib8Ops on the tables that load builds. A change first puts new
// content in fresh units, then writes the directory record, and then calls lib8_commit to store
// the map. A content write runs from lib8_write_begin through lib8_seek_data to lib8_write_end or
// lib8_write_cancel, with pending_map_slot naming the new unit while map_slot still names the old
// one. Throughout, a member unit is a 12-byte header, 2 bytes of name length, 1 byte of slack
// size, the name, the content and the slack.
alloc_unit *unit_of(lib8 *L, int slot) {
  return slot >= 0 && slot < static_cast<int>(L->map.size()) ? L->map[static_cast<size_t>(slot)] : nullptr;
}

// Writes a member unit's name length, slack and name.
bool write_member_head(lib8 *L, alloc_unit *au, const lib_member_entry *e) {
  // The full name must be loaded, since name_length bytes are copied from it.
  std::vector<unsigned char> b(static_cast<size_t>(3 + e->name_length));
  be::put_u16(b.data(), static_cast<uint16_t>(e->name_length));
  b[2] = static_cast<unsigned char>(au->slack);
  std::memcpy(b.data() + 3, e->name.data(), static_cast<size_t>(e->name_length));
  return write_at(L, au->start + 12, b.data(), static_cast<int>(b.size()));
}

// Moves the directory to a larger unit. Slot numbers do not change, so the dir_slot of each entry
// stays valid.
bool grow_directory(lib8 *L) {
  const long entries = static_cast<long>(L->entries.size());
  long capacity = static_cast<long>(L->dir_slots.size());
  // 30 entries in 30 slots grow to 64, and 100 entries in 100 slots to 125.
  if (entries >= capacity) capacity = entries < 64 ? 64 : entries * 5 / 4;
  const long bytes = round16(capacity * kFileInfoSize + 14);
  // Rounding the unit up to 16 bytes can make room for another record, so the capacity is taken
  // again from the final size.
  capacity = (bytes - 14) / kFileInfoSize;
  alloc_unit *old = L->map[L->dir_unit];
  alloc_unit *au = lib8_alloc_unit(L, bytes);
  if (!au) return false;
  au->type = AU_DIR;
  // Switched before the records are written, because lib8_write_file_info is given a slot number
  // and no unit. The old unit is released only after the new one was obtained.
  L->dir_unit = au->map_slot;
  lib8_free_unit(L, old);
  L->dir_slots.resize(static_cast<size_t>(capacity), nullptr);
  if (!write_zeros(L, au->start + 12, au->length - 12)) return false;
  for (size_t i = 0; i < L->dir_slots.size(); ++i)
    if (L->dir_slots[i] && !lib8_write_file_info(L, static_cast<int>(i))) return false;
  return lib8_write_file_info(L, 0);
}

int lib8_status(klib *lib) {
  // Other entry sizes can be read but not written, so such a library is not reported as updatable.
  int st = standard_layout(L8(lib)) ? LIB_ST_UPDATABLE : 0;
  if (lib->stream && (cf_mode(lib->stream) & CF_MODE_WRITABLE)) st |= LIB_ST_WRITABLE;
  if (L8(lib)->cm_unit != LIB_NO_SLOT) st |= LIB_ST_CM;
  return st;
}

void lib8_destroy(klib *lib) {
  lib8 *L = L8(lib);
  fw::library::klib_unlist(L);
  drop_tables(L);
  // Cleared before the delete so that a magic check on a stale pointer has a chance to fail.
  L->magic = 0;
  delete L;
}

// Creates a member with a name and no content. The caller must hold the write lock and have
// synced, as lib_create_entry does.
lib_member_entry *lib8_create_entry(klib *lib, const char *name) {
  lib8 *L = L8(lib);
  const size_t n = std::strlen(name);
  // The name length is stored in 16 bits.
  if (n > 0xffff) {
    LIB_ERROR(L, LIB_ERR_NOENTRY, 0);
    return nullptr;
  }
  try {
    auto empty = std::find(L->dir_slots.begin(), L->dir_slots.end(), nullptr);
    if (empty == L->dir_slots.end()) {
      if (!grow_directory(L)) return nullptr;
      // Growing resizes dir_slots, which invalidates the earlier iterator.
      empty = std::find(L->dir_slots.begin(), L->dir_slots.end(), nullptr);
    }
    auto *e = new lib_member_entry{};
    // Marks the entry as unfinished until lib8_write_end sets the real type; check_members removes
    // entries still carrying it.
    e->type = 255;
    e->name = name;
    stamp_now(L, &e->created);
    e->modified = e->created;
    e->flags = LME_NEW | LME_NAME_LOADED;
    e->name_length = static_cast<int>(n);
    e->pending_map_slot = LIB_NO_SLOT;
    e->dir_slot = static_cast<int>(empty - L->dir_slots.begin());
    alloc_unit *au = lib8_alloc_unit(L, static_cast<long>(n) + 15);
    if (!au) {
      delete e;
      return nullptr;
    }
    au->type = AU_MEMBER;
    au->entry = e;
    // What the unit has beyond head and name is slack: a 5-byte name in a 32-byte unit leaves 32 -
    // 5 - 15 = 12.
    au->slack = static_cast<int>(au->length - static_cast<long>(n) - 15);
    e->map_slot = au->map_slot;
    *empty = e;
    fw::library::insert_sorted(L, e);
    if (!write_member_head(L, au, e) || !write_zeros(L, au->start + 15 + static_cast<long>(n), au->slack) ||
        !lib8_write_file_info(L, e->dir_slot) || !lib8_commit(L))
      return nullptr;
    return e;
  } catch (const std::bad_alloc &) {
    LIB_ERROR(L, LIB_ERR_MEMORY, 0);
    return nullptr;
  }
}

int lib8_delete_entry(klib *lib, lib_member_entry *e) {
  lib8 *L = L8(lib);
  if (e->reserved.user[0]) --L->reserved_count;
  // The slot is emptied before its record is written, so the record goes out without the entry.
  // The entry itself is deleted last because its slot numbers are needed until then.
  L->dir_slots[static_cast<size_t>(e->dir_slot)] = nullptr;
  L->entries.erase(std::find(L->entries.begin(), L->entries.end(), e));
  const bool ok = lib8_write_file_info(L, e->dir_slot);
  if (alloc_unit *au = unit_of(L, e->map_slot)) lib8_free_unit(L, au);
  // A content write that was begun but not ended owns a second unit, which is released too.
  if (e->pending_map_slot != LIB_NO_SLOT)
    if (alloc_unit *au = unit_of(L, e->pending_map_slot)) lib8_free_unit(L, au);
  delete e;
  return ok && lib8_commit(L) ? 0 : -1;
}

// For reading, only sets the stream's length. For writing, ms->length must already hold the size
// of the new content, since the unit is allocated from it and the slack is fixed here.
int lib8_write_begin(lib_member_stream *ms) {
  lib8 *L = L8(ms->lib);
  lib_member_entry *e = ms->entry;
  if (!(ms->mode & CF_MODE_WRITABLE)) {
    ms->length = e->size;
    return 0;
  }
  alloc_unit *au = lib8_alloc_unit(L, e->name_length + ms->length + 15);
  if (!au) return -1;
  au->type = AU_MEMBER;
  au->entry = e;
  au->slack = static_cast<int>(au->length - (e->name_length + ms->length + 15));
  // map_slot still names the old content, which stays in place until lib8_write_end; a cancel then
  // only has to release this unit.
  e->pending_map_slot = au->map_slot;
  ms->direct_write = 1;
  return write_member_head(L, au, e) ? 0 : -1;
}

// Positions the stream inside a member's content and trims *length to what is left there. While a
// write is pending this reaches the new unit, otherwise the stored one.
int lib8_seek_data(klib *lib, lib_member_entry *e, long offset, long *length) {
  lib8 *L = L8(lib);
  const bool pending = e->pending_map_slot != LIB_NO_SLOT;
  alloc_unit *au = unit_of(L, pending ? e->pending_map_slot : e->map_slot);
  if (!au) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  // In a unit of 128 with a 5-byte name and slack 8 the content is 100 bytes. Offset 90 with a
  // length of 50 gives 10; offset 100 is allowed and gives 0.
  const long capacity = au->length - e->name_length - au->slack - 15;
  if ((!pending && capacity != e->size) || offset < 0 || offset > capacity) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  const long at = au->start + e->name_length + 15 + offset;
  if (cf_seek(lib->stream, at, SEEK_SET) != at) {
    LIB_ERROR(L, LIB_ERR_FILE, cf_error(lib->stream));
    return -1;
  }
  if (*length > capacity - offset) *length = capacity - offset;
  return 0;
}

// The content's file type: the one in its own file header, else raw.
int content_type(lib8 *L, alloc_unit *au, const lib_member_entry *e, long length) {
  // Content too short for the 10 bytes read below counts as raw without a read. A failed read
  // gives -1, which the caller keeps apart from a type.
  if (length < 10) return 254;
  unsigned char h[10];
  if (!read_at(L, au->start + 15 + e->name_length, h, 10)) return -1;
  if (h[0] == 'Q' && (h[1] == 'V' || h[1] == 'D') && be::get_u16(h + 2) >= 10) return h[8];
  return 254;
}

// Makes the pending content the member's content. The order is zero the slack, swap the units,
// write the record with the size marked unverified, commit the map, then write the record again as
// final.
int lib8_write_end(lib_member_stream *ms) {
  lib8 *L = L8(ms->lib);
  lib_member_entry *e = ms->entry;
  if (!(ms->mode & CF_MODE_WRITABLE) || e->pending_map_slot == LIB_NO_SLOT) return 0;
  ms->direct_write = 0;
  alloc_unit *nu = unit_of(L, e->pending_map_slot);
  const long content_end = nu->start + e->name_length + ms->length + 15;
  // The last unit may reach past the present end of the file if less was written than announced.
  // The gap is filled with zeros so that the slack and the type bytes can be handled at their
  // places.
  if (nu == L->units.back().get() && (L->dirty & DIRTY_TRAILER)) {
    long size = cf_size(L->stream);
    if (size >= 0 && size < content_end && !write_zeros(L, size, content_end - size)) return -1;
  }
  if (!write_zeros(L, content_end, nu->slack)) return -1;
  const int type = content_type(L, nu, e, ms->length);
  if (type < 0) return -1;
  alloc_unit *old = unit_of(L, e->map_slot);
  // The new unit takes over the member's map slot and the old unit gets the pending one. The
  // directory record can keep its slot number, and the switch takes effect with the map.
  std::swap(nu->map_slot, old->map_slot);
  L->map[static_cast<size_t>(nu->map_slot)] = nu;
  L->map[static_cast<size_t>(old->map_slot)] = old;
  e->pending_map_slot = LIB_NO_SLOT;
  nu->entry = e;
  lib8_free_unit(L, old);
  e->type = type;
  e->size = static_cast<int>(ms->length);
  stamp_now(L, &e->modified);
  // Until the commit the map in the file still leads to the old unit while the record already has
  // the new size. With this flag a load after a stop here computes the size from whichever unit
  // the map names.
  e->flags |= LME_SIZE_UNVERIFIED;
  e->serial = 0;
  if (!lib8_write_file_info(L, e->dir_slot) || !lib8_commit(L)) return -1;
  e->flags &= ~LME_SIZE_UNVERIFIED;
  // Only after the commit is the library's serial for this change known; the record carried 0
  // until now.
  e->serial = L->serial;
  if (!lib8_write_file_info(L, e->dir_slot) || cf_flush(L->stream) != 0) {
    if (!L->error.code) LIB_ERROR(L, LIB_ERR_FILE, cf_error(L->stream));
    return -1;
  }
  return 0;
}

// Releases the new unit and leaves the old content as it was. Nothing is committed once the
// library has an error.
void lib8_write_cancel(lib_member_stream *ms) {
  lib8 *L = L8(ms->lib);
  lib_member_entry *e = ms->entry;
  ms->direct_write = 0;
  if (e->pending_map_slot == LIB_NO_SLOT) return;
  if (alloc_unit *au = unit_of(L, e->pending_map_slot)) lib8_free_unit(L, au);
  e->pending_map_slot = LIB_NO_SLOT;
  if (!L->error.code) lib8_commit(L);
}

// With set zero, copies at most 308 bytes to text and ends them with a zero, so the buffer needs
// 309; returns 1, or 0 if there is no AU_CM unit. With set nonzero, stores text, or removes the
// unit when text is null.
int lib8_cm_info(klib *lib, int set, char *text) {
  lib8 *L = L8(lib);
  if (!set) {
    alloc_unit *au = unit_of(L, L->cm_unit);
    if (!au) return 0;
    const int n = static_cast<int>(std::min<long>(au->length - 12, 308));
    if (n > 0 && !read_at(L, au->start + 12, text, n)) return -1;
    text[std::max(n, 0)] = '\0';
    return 1;
  }
  // No change is allowed while any member is reserved.
  if (L->reserved_count > 0) {
    LIB_ERROR(L, LIB_ERR_RESERVED, 0);
    return -1;
  }
  alloc_unit *old = unit_of(L, L->cm_unit);
  if (text) {
    const long n = static_cast<long>(std::strlen(text));
    alloc_unit *au = lib8_alloc_unit(L, n + 12);
    if (!au) return -1;
    au->type = AU_CM;
    if (!write_at(L, au->start + 12, text, static_cast<int>(n)) || !write_zeros(L, au->start + 12 + n, au->length - 12 - n))
      return -1;
    // Switched after the new text is written, and the old unit is released after that, so a failed
    // write leaves cm_unit on the old text.
    L->cm_unit = au->map_slot;
    if ((L->format_version & 0xff) != 0 && !(L->user_flags & LIB_UF_READONLY)) L->flags |= KLIB_VERSIONED;
  } else {
    L->cm_unit = LIB_NO_SLOT;
    L->flags &= ~KLIB_VERSIONED;
  }
  if (old) lib8_free_unit(L, old);
  return lib8_commit(L) ? 0 : -1;
}

int lib8_set_reserved(klib *lib, lib_member_entry *e, const char *user, int32_t time) {
  lib8 *L = L8(lib);
  const bool was = e->reserved.user[0] != 0;
  if (lib_stamp_set(&e->reserved, user, time) != 0) return -1;
  // Adds 1 for a new reservation, subtracts 1 for a cleared one, and changes nothing when one user
  // replaces another.
  L->reserved_count += (e->reserved.user[0] != 0) - was;
  return lib8_write_file_info(L, e->dir_slot) && lib8_commit(L) ? 0 : -1;
}

// Fetches the full name from the member unit when the directory record could hold only its first
// 32 bytes. Cheap to call repeatedly: short and loaded names return at once.
int lib8_load_long_name(klib *lib, lib_member_entry *e) {
  if (e->name_length <= kShortName || (e->flags & LME_NAME_LOADED)) return 0;
  lib8 *L = L8(lib);
  alloc_unit *au = unit_of(L, e->map_slot);
  if (!au) return -1;
  std::string name(static_cast<size_t>(e->name_length), '\0');
  if (!read_at(L, au->start + 15, name.data(), e->name_length)) return -1;
  // A zero byte inside the stored length means a damaged name. The entry keeps its short name
  // then, as it is replaced only below.
  if (std::strlen(name.c_str()) != name.size()) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  e->name = name;
  e->flags |= LME_NAME_LOADED;
  return 0;
}

// Splits the whole file into content c[0], free units c[1], overhead c[2], table bytes in use c[3]
// and empty table space c[4]. The five add up to the file length. A new library gives c[2] = 84,
// c[3] = 14 and c[4] = 2708, together 2806.
int lib8_space_info(klib *lib, long c[5]) {
  lib8 *L = L8(lib);
  c[0] = c[1] = c[3] = c[4] = 0;
  // The info record and everything before it, plus the 6-byte trailer.
  c[2] = L->info_end + 6;
  for (alloc_unit *au : L->map) {
    if (!au) {
      c[3] -= L->au_size;  // counted with the map unit's table bytes
      c[4] += L->au_size;
      continue;
    }
    switch (au->type) {
      case AU_MAP: {
        c[2] += 16;
        c[3] += au->length - 16;
        // Slots the unit has room for beyond the table held are empty too.
        const long spare = (au->length - 16) / L->au_size - static_cast<long>(L->map.size());
        if (spare > 0) {
          c[3] -= spare * L->au_size;
          c[4] += spare * L->au_size;
        }
        break;
      }
      case AU_DIR: c[2] += 14; c[3] += au->length - 14; break;
      case AU_CM: {
        // The text's length is not stored, so its end is found as the first zero in the last bytes
        // of the unit. Ten characters in a 32-byte unit end at offset 22, 6 bytes into the 16-byte
        // tail; the overhead is 12 + 10 and the content 10.
        const long tail = au->length >= 28 ? 16 : 4;
        std::vector<unsigned char> b(static_cast<size_t>(tail));
        if (!read_at(L, au->start + au->length - tail, b.data(), static_cast<int>(tail))) return -1;
        long zero_at = tail;
        for (long i = 0; i < tail; ++i)
          if (!b[static_cast<size_t>(i)]) {
            zero_at = i;
            break;
          }
        const long over = 12 + (tail - zero_at);
        c[2] += over;
        c[0] += au->length - over;
        break;
      }
      case AU_MEMBER: {
        const long over = (au->entry ? au->entry->name_length : 0) + au->slack + 15;
        c[2] += over;
        c[0] += au->length - over;
        break;
      }
      case AU_FREE: c[1] += au->length; break;
      default: c[2] += au->length; break;
    }
  }
  for (auto *e : L->dir_slots)
    if (!e) {
      // The directory unit was counted as fully in use above, so each empty record is moved to the
      // empty space.
      c[3] -= L->file_info_size;
      c[4] += L->file_info_size;
    }
  return 0;
}

bool copy_bytes(lib8 *from, long at, lib8 *to, long dest, long n) {
  std::vector<unsigned char> b(4096);
  while (n > 0) {
    const int k = static_cast<int>(std::min<long>(n, 4096));
    if (!read_at(from, at, b.data(), k)) return false;
    if (!write_at(to, dest, b.data(), k)) return false;
    at += k;
    dest += k;
    n -= k;
  }
  return true;
}

// Writes the source's members into the target without free space, in the order directory, map,
// members, AU_CM unit, trailer. All positions are worked out before anything is written, because
// the map and the records need them.
int lib8_copy_compacted(klib *lib, klib *target) {
  lib8 *S = L8(lib), *T = L8(target);
  if (target->format_code != LIB_FORMAT_CURRENT || lib->ops->sync(lib) != 0 || target->ops->sync(target) != 0)
    return -1;
  std::vector<alloc_unit *> members;
  alloc_unit *cm = nullptr;
  for (auto &u : S->units) {
    if (u->type == AU_MEMBER && u->entry) members.push_back(u.get());
    if (u->type == AU_CM) cm = u.get();
  }
  const long unit_count = 2 + static_cast<long>(members.size()) + (cm ? 1 : 0);
  // Room for at least one record, even with no members. With three members the directory takes 260
  // rounded to 272 and the map 5 * 4 + 16 = 36 rounded to 48, so from 48 on the map starts at 320
  // and the first member at 368.
  const long dir_len = round16(std::max<long>(static_cast<long>(members.size()), 1) * kFileInfoSize + 14);
  const long map_len = round16(unit_count * 4 + 16);
  long pos = T->info_end;
  const long dir_at = pos, map_at = dir_at + dir_len;
  pos = map_at + map_len;
  std::vector<uint32_t> slots;
  slots.push_back(static_cast<uint32_t>(dir_at | AU_DIR));
  slots.push_back(static_cast<uint32_t>(map_at | AU_MAP));
  std::vector<long> member_at;
  for (alloc_unit *au : members) {
    member_at.push_back(pos);
    slots.push_back(static_cast<uint32_t>(pos | AU_MEMBER));
    pos += au->length;
  }
  const long cm_at = pos;
  if (cm) {
    slots.push_back(static_cast<uint32_t>(cm_at | AU_CM));
    pos += cm->length;
  }
  const long trailer = pos;
  unsigned char info[8];
  // Wraps to 1 and not 0, since lib8_read_info treats a held serial of 0 as no tables at all.
  be::put_u32(info, T->serial >= kSerialWrap ? 1 : T->serial + 1);
  be::put_u32(info + 4, static_cast<uint32_t>(map_at));
  if (!write_at(T, T->info_payload, info, 8)) return -1;
  // Directory: the members take slots 0, 1, ... in start order.
  std::vector<unsigned char> dir(static_cast<size_t>(dir_len), 0);
  dir[0] = AU_DIR;
  be::put_u32(dir.data() + 6, static_cast<uint32_t>(dir_len));
  be::put_u16(dir.data() + 12, static_cast<uint16_t>(members.size()));
  for (size_t i = 0; i < members.size(); ++i) {
    const lib_member_entry *e = members[i]->entry;
    unsigned char *r = dir.data() + 14 + i * kFileInfoSize;
    be::put_u16(r, static_cast<uint16_t>(e->name_length));
    std::memcpy(r + 2, e->name.data(), std::min<size_t>(e->name.size(), kShortName));
    r[34] = static_cast<unsigned char>(e->type);
    r[35] = static_cast<unsigned char>(e->flags & 0xfe);
    // Map slots 0 and 1 belong to the directory and the map, so member i is found in slot i + 2.
    // This must match the order in which slots was filled.
    be::put_u16(r + 36, static_cast<uint16_t>(i + 2));
    be::put_u32(r + 38, static_cast<uint32_t>(e->size));
    const lib_stamp *st[3] = {&e->created, &e->modified, &e->reserved};
    for (int k = 0; k < 3; ++k) {
      // The three stamps lie 12 bytes apart from offset 42, each with its time 8 bytes in, as
      // read_stamp expects.
      std::memcpy(r + 42 + k * 12, st[k]->user, std::min<size_t>(std::strlen(st[k]->user), LIB_USER_MAX));
      be::put_u32(r + 50 + k * 12, static_cast<uint32_t>(st[k]->time));
    }
    be::put_u32(r + 78, e->serial);
  }
  if (!write_at(T, dir_at, dir.data(), static_cast<int>(dir.size()))) return -1;
  std::vector<unsigned char> map(static_cast<size_t>(map_len), 0);
  map[0] = AU_MAP;
  be::put_u32(map.data() + 6, static_cast<uint32_t>(map_len));
  be::put_u32(map.data() + 12, static_cast<uint32_t>(trailer));
  for (size_t i = 0; i < slots.size(); ++i) be::put_u32(map.data() + 16 + i * 4, slots[i]);
  if (!write_at(T, map_at, map.data(), static_cast<int>(map.size()))) return -1;
  // Units are copied whole, with head, name and slack, so their lengths still fit the sizes in the
  // new records.
  for (size_t i = 0; i < members.size(); ++i)
    if (!copy_bytes(S, members[i]->start, T, member_at[i], members[i]->length)) return -1;
  if (cm && !copy_bytes(S, cm->start, T, cm_at, cm->length)) return -1;
  // A target that was longer before is cut off right after the 6-byte end mark.
  if (cf_write_end_mark(T->stream, trailer) != 0 || cf_truncate(T->stream, trailer + 6) != 0 ||
      cf_flush(T->stream) != 0) {
    LIB_ERROR(T, LIB_ERR_FILE, cf_error(T->stream));
    return -1;
  }
  // The target's tables are read afresh at its next lock.
  T->flags &= ~KLIB_DIR_CURRENT;
  // Without this, an equal serial in the info record would make the next load keep the old tables.
  T->serial = 0;
  return 0;
}

// A null entry asks for the serial of the library; lib_serial passes null when it is given no
// name.
uint32_t lib8_serial(klib *lib, lib_member_entry *e) { return e ? e->serial : L8(lib)->serial; }

int lib8_rewrite_entry(klib *lib, lib_member_entry *e) {
  lib8 *L = L8(lib);
  return lib8_write_file_info(L, e->dir_slot) && lib8_commit(L) ? 0 : -1;
}

}  // namespace

// The initializers are matched by position, so their order must follow the members of klib_ops.
// The extern is needed because a const at namespace scope is otherwise private to its source file,
// and lib8_open refers to this one from another.
extern const klib_ops kLib8Ops = {lib8_status,       lib8_destroy,        load,
                                  lib8_create_entry, lib8_delete_entry,   lib8_write_begin,
                                  lib8_write_end,    lib8_seek_data,      lib8_cm_info,
                                  lib8_set_reserved, lib8_load_long_name, lib8_space_info,
                                  lib8_copy_compacted, lib8_serial,       lib8_rewrite_entry,
                                  lib8_write_cancel};

}  // namespace fw::library8
