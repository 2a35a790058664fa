// The current library format: opening, writing a new empty library, reading
// the info record and loading the map and the directory.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "foundation/library/library_format.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace fw::library8 {

// Builds the bytes of a new empty library and turns a stored info record, map and directory into
// the tables the other operations work on. lib8_open prepares the stream and the object but reads
// no tables; load does that, reached through kLib8Ops. In load, lib8_read_info supplies the
// offsets and entry sizes, load_map makes the units, and load_directory hangs an entry on each
// member unit it finds a record for. check_members and check_pairs then settle what an unfinished
// update left behind. An unchanged serial ends the load early with the tables already held.
// Corrections are committed to the file only under the write lock and with standard entry sizes.
extern const klib_ops kLib8Ops;

namespace {

constexpr long kNewInfoEnd = 48;
// A 14-byte head and kNewDirSlots records of 82 bytes make 2474, rounded up to a multiple of 16.
constexpr long kNewDirLength = 2480;
// A 16-byte head and 64 slots of 4 bytes.
constexpr long kNewMapLength = 272;

// The 2806 bytes of a new, empty library.
std::vector<unsigned char> empty_library(int lock_mode) {
  // The map lands at 48 + 2480 = 2528 and the trailer at 2528 + 272 = 2800, which with its 6 bytes
  // gives 2806. The buffer starts zeroed, so the record count, the empty records and the unused
  // map slots need no writes.
  const long map_at = kNewInfoEnd + kNewDirLength, trailer = map_at + kNewMapLength;
  std::vector<unsigned char> b(static_cast<size_t>(trailer + 6), 0);
  unsigned char *p = b.data();
  p[0] = 'Q';
  p[1] = 'V';
  be::put_u16(p + 2, 12);
  be::put_u16(p + 6, CF_PRODUCT_VERSION);
  p[8] = CF_TYPE_LIBRARY;
  p[9] = static_cast<unsigned char>(lock_mode);
  be::put_u16(p + 10, kFormatVersion);
  p[12] = 100;  // info record, long form
  // The 16-bit length at offset 14 stays zero, which sends lib8_read_info to this 32-bit one. The
  // record starts at 12, so 12 + 36 is kNewInfoEnd.
  be::put_u32(p + 18, 36);
  be::put_u32(p + 24, 1);
  be::put_u32(p + 28, static_cast<uint32_t>(map_at));
  be::put_u16(p + 32, kSlotSize);
  be::put_u16(p + 34, kFileInfoSize);
  be::put_u32(p + 36, 1);
  p[kNewInfoEnd] = AU_DIR;
  be::put_u32(p + kNewInfoEnd + 6, kNewDirLength);
  p[map_at] = AU_MAP;
  be::put_u32(p + map_at + 6, kNewMapLength);
  be::put_u32(p + map_at + 12, static_cast<uint32_t>(trailer));
  // A map slot packs a unit's start and type into one word. Starts are multiples of 16, so the low
  // four bits are free for the type: 48 | 2 = 50 for the directory and 2528 | 1 = 2529 for the
  // map.
  be::put_u32(p + map_at + 16, static_cast<uint32_t>(kNewInfoEnd | AU_DIR));
  be::put_u32(p + map_at + 20, static_cast<uint32_t>(map_at | AU_MAP));
  p[trailer] = 0xFF;
  p[trailer + 3] = 6;
  return b;
}

// -1 failed, 0 unchanged, 1 read anew.
int lib8_read_info(lib8 *L) {
  unsigned char h[12], f[kInfoFields];
  if (!read_at(L, 0, h, 6)) return -1;
  if (h[0] != 'Q' || be::get_u16(h + 2) < 6) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  const long at = be::get_u16(h + 2);
  if (!read_at(L, at, h, 6)) return -1;
  // In the short form the payload follows a 6-byte head. A zero length means the long form, with
  // the real length in the next 4 bytes and the payload 12 bytes in.
  long length = be::get_u16(h + 2), payload = at + 6;
  if (length == 0) {
    if (!read_at(L, at + 6, h + 6, 6)) return -1;
    length = static_cast<long>(be::get_u32(h + 6));
    payload = at + 12;
  }
  // The stored length includes the head, so the head is taken off first: in a new library 36 - 12
  // leaves 24 bytes, enough for the 16 read here.
  if (h[0] != 100 || length - (payload - at) < kInfoFields) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  if (!read_at(L, payload, f, kInfoFields)) return -1;
  const uint32_t serial = be::get_u32(f);
  // Serial 0 in L means no tables to trust, so it never counts as unchanged, even against a stored
  // 0.
  if (serial == L->serial && L->serial != 0) return 0;
  L->serial = serial;
  L->map_offset = be::get_u32(f + 4);
  L->au_size = be::get_u16(f + 8);
  L->file_info_size = be::get_u16(f + 10);
  L->features = be::get_u32(f + 12);
  L->info_payload = payload;
  // The first unit must start exactly here; load_map checks it.
  L->info_end = at + length;
  // Other entry sizes are read as strides; a map slot holds at least its
  // 4-byte word, a file-info record at least the fields up to its serial.
  const int least_info = (L->features & 1) ? kFileInfoSize : kFileInfoSize - 4;
  if (L->info_end % 16 != 0 || L->au_size < kSlotSize || L->file_info_size < least_info) {
    LIB_ERROR(L, LIB_ERR_FORMAT, 0);
    return -1;
  }
  return 1;
}

// Returns false so that a loader can record the error and leave with one return statement.
bool damaged(lib8 *L) {
  LIB_ERROR(L, LIB_ERR_FORMAT, 0);
  return false;
}

// Makes one alloc_unit for each used map slot. It expects map_unit, dir_unit and cm_unit to be
// LIB_NO_SLOT and the unit list to be empty, so load calls drop_tables first.
bool load_map(lib8 *L) {
  const long file_size = cf_size(L->stream);
  unsigned char h[16];
  if (!read_at(L, L->map_offset, h, 16)) return false;
  const long length = static_cast<long>(be::get_u32(h + 6));
  if (h[0] != AU_MAP || be::get_u16(h + 2) != 0 || length < 16 || static_cast<long long>(L->map_offset) + length > file_size)
    return damaged(L);
  L->trailer_offset = static_cast<long>(be::get_u32(h + 12));
  // The trailer bounds every unit, so it must be aligned, lie no earlier than the end of the info
  // record, and fit in the file with its 6 bytes.
  if (L->trailer_offset % 16 || L->trailer_offset < L->info_end || L->trailer_offset + 6 > file_size)
    return damaged(L);
  // Slots are stepped by the file's own au_size; bytes after the last whole slot are ignored.
  const long slots = (length - 16) / L->au_size;
  std::vector<unsigned char> body(static_cast<size_t>(slots * L->au_size));
  if (slots && !read_at(L, L->map_offset + 16, body.data(), static_cast<int>(body.size()))) return false;
  L->map.assign(static_cast<size_t>(slots), nullptr);
  std::set<long> starts;
  for (long i = 0; i < slots; ++i) {
    const uint32_t v = be::get_u32(body.data() + i * L->au_size);
    if (!v) continue;
    const int type = static_cast<int>(v & 15);
    const long start = static_cast<long>(v & ~15u);
    // Two slots with the same start would give a unit of length zero and two owners for one piece
    // of storage, so a repeated start counts as damage.
    if (type < AU_MAP || type > AU_FREE || start < L->info_end || start >= L->trailer_offset ||
        !starts.insert(start).second)
      return damaged(L);
    // Map, directory and AU_CM units may occur once each, and the map's own slot must agree with
    // the offset in the info record that led here.
    int *special = type == AU_MAP ? &L->map_unit : type == AU_DIR ? &L->dir_unit : type == AU_CM ? &L->cm_unit : nullptr;
    if (special) {
      if (*special != LIB_NO_SLOT || (type == AU_MAP && start != static_cast<long>(L->map_offset))) return damaged(L);
      *special = static_cast<int>(i);
    }
    // The length is filled in below from the next unit's start, the slack of a member later by
    // check_members.
    auto au = std::make_unique<alloc_unit>(alloc_unit{type, static_cast<int>(i), 0, 0, nullptr, start, 0});
    L->map[static_cast<size_t>(i)] = au.get();
    L->units.push_back(std::move(au));
  }
  if (L->map_unit == LIB_NO_SLOT || L->dir_unit == LIB_NO_SLOT) return damaged(L);
  if (L->cm_unit != LIB_NO_SLOT && (L->format_version & 0xff) != 0 && !(L->user_flags & LIB_UF_READONLY))
    L->flags |= KLIB_VERSIONED;
  // The map holds starts but no lengths. Once sorted, each unit ends where the next begins and the
  // last at the trailer: starts 48 and 2528 with a trailer at 2800 give lengths 2480 and 272.
  std::sort(L->units.begin(), L->units.end(), [](const auto &a, const auto &b) { return a->start < b->start; });
  if (L->units.front()->start != L->info_end) return damaged(L);
  for (size_t i = 0; i < L->units.size(); ++i) {
    const long end = i + 1 < L->units.size() ? L->units[i + 1]->start : L->trailer_offset;
    L->units[i]->length = end - L->units[i]->start;
  }
  return true;
}

// A stored stamp takes 12 bytes: the user first, then the time 8 bytes in.
void read_stamp(const unsigned char *p, lib_stamp *s) {
  std::memset(s, 0, sizeof *s);
  std::memcpy(s->user, p, LIB_USER_MAX);
  s->time = be::get_s32(p + 8);
}

// Makes an entry for each record in use and links it both ways, through au->entry and through
// dir_slots. Sets *names_cut when a name is longer than the 32 bytes a record holds; load then
// checks whether the sort order needs full names.
bool load_directory(lib8 *L, bool may_repair, bool *names_cut) {
  alloc_unit *dir = L->map[L->dir_unit];
  unsigned char h[14];
  if (!read_at(L, dir->start, h, 14)) return false;
  if (h[0] != AU_DIR || dir->length < 14) return damaged(L);
  const long stride = L->file_info_size;
  const long capacity = (dir->length - 14) / stride;
  const long used = be::get_u16(h + 12);
  if (used > capacity) return damaged(L);
  L->dir_slots.assign(static_cast<size_t>(capacity), nullptr);
  std::vector<unsigned char> recs(static_cast<size_t>(used * stride));
  if (used && !read_at(L, dir->start + 14, recs.data(), static_cast<int>(recs.size()))) return false;
  for (long slot = 0; slot < used; ++slot) {
    const unsigned char *r = recs.data() + slot * stride;
    const int name_length = be::get_u16(r);
    // A zero name length marks an empty record; its dir_slots element stays null and can be
    // reused.
    if (!name_length) continue;
    const int map_slot = be::get_u16(r + 36);
    const uint32_t size = be::get_u32(r + 38);
    if (map_slot >= static_cast<int>(L->map.size()) || size > 0x7fffffffu) return damaged(L);
    alloc_unit *au = L->map[static_cast<size_t>(map_slot)];
    // The record names storage the map does not have or counts as free, so the member is gone. The
    // record is skipped, and blanked in the file when repairs are allowed.
    if (!au || au->type == AU_FREE) {
      if (may_repair) {
        static const unsigned char zero[kFileInfoSize] = {};
        // may_repair implies the standard layout, so kFileInfoSize equals the stride here.
        if (!write_at(L, dir->start + 14 + slot * kFileInfoSize, zero, kFileInfoSize) || cf_flush(L->stream) != 0)
          return false;
      }
      continue;
    }
    // An entry already on the unit means two records claim the same storage. The 15 is the member
    // head before the name: 12 bytes of unit header, 2 of name length and 1 of slack.
    if (au->type != AU_MEMBER || au->entry || name_length + 15 > au->length) return damaged(L);
    auto *e = new lib_member_entry{};
    const size_t kept = std::min(name_length, kShortName);
    // Short names are padded in the record, so the copy stops at the first zero byte or after the
    // kept length.
    e->name.assign(reinterpret_cast<const char *>(r + 2), strnlen(reinterpret_cast<const char *>(r + 2), kept));
    if (name_length > kShortName) *names_cut = true;
    e->name_length = name_length;
    e->type = r[34];
    e->flags = r[35] & ~LME_NEW;
    if (name_length <= kShortName) e->flags |= LME_NAME_LOADED;
    e->map_slot = map_slot;
    e->size = static_cast<int>(size);
    read_stamp(r + 42, &e->created);
    read_stamp(r + 54, &e->modified);
    read_stamp(r + 66, &e->reserved);
    // Without this feature bit a record may be only 78 bytes long, and reading at offset 78 would
    // run into the next one.
    if (L->features & 1) e->serial = be::get_u32(r + 78);
    e->dir_slot = static_cast<int>(slot);
    e->pending_map_slot = LIB_NO_SLOT;
    au->entry = e;
    L->dir_slots[static_cast<size_t>(slot)] = e;
    L->entries.push_back(e);
  }
  return true;
}

// The entry must still be in L->entries and own its directory slot. It is deleted here, so callers
// save whatever they need from it first.
void remove_entry(lib8 *L, lib_member_entry *e) {
  L->entries.erase(std::find(L->entries.begin(), L->entries.end(), e));
  L->dir_slots[static_cast<size_t>(e->dir_slot)] = nullptr;
  if (e->reserved.user[0]) --L->reserved_count;
  delete e;
}

// Compares each member unit with its entry and sets the unit's slack, which seeking and the space
// counters depend on. Runs after load_directory, since a unit without an entry is taken as
// unfinished storage.
bool check_members(lib8 *L, bool may_repair) {
  L->reserved_count = 0;
  // The loop below frees units, so it walks a list of its own and not L->units.
  std::vector<alloc_unit *> members;
  for (auto &u : L->units)
    if (u->type == AU_MEMBER) members.push_back(u.get());
  for (alloc_unit *au : members) {
    lib_member_entry *e = au->entry;
    if (!e) {
      // Storage no directory record names (a write that never finished):
      // made free space so the unit lengths stay right.
      au->type = AU_FREE;
      if (may_repair) L->dirty |= DIRTY_MAP;
      continue;
    }
    // lib8_create_entry gives a new entry type 255 and lib8_write_end replaces it, so a record
    // still holding it belongs to a member whose content was never finished.
    if (e->type == 255) {
      if (may_repair) lib8_free_unit(L, au);
      else au->type = AU_FREE, au->entry = nullptr, au->flags |= AU_DIRTY;
      const int slot = e->dir_slot;
      remove_entry(L, e);
      if (may_repair && (!lib8_write_file_info(L, slot) || cf_flush(L->stream) != 0)) return false;
      continue;
    }
    // lib8_write_end stores this flag before it commits the new map. After a stop in between, the
    // record's size may not fit the unit the map names, so the size is worked out from the unit
    // itself.
    if (e->flags & LME_SIZE_UNVERIFIED) {
      unsigned char h[15 + kShortName];
      const int n = std::min(e->name_length, kShortName);
      if (!read_at(L, au->start, h, 15 + n)) return false;
      if (h[0] != AU_MEMBER || be::get_u16(h + 12) != e->name_length) return damaged(L);
      const int slack = h[14];
      if (std::memcmp(h + 15, e->name.data(), std::min<size_t>(n, e->name.size())) != 0) return damaged(L);
      const long size = au->length - e->name_length - slack - 15;
      if (size < 0) return damaged(L);
      e->size = static_cast<int>(size);
      au->slack = slack;
      e->flags &= ~LME_SIZE_UNVERIFIED;
      if (may_repair && !lib8_write_file_info(L, e->dir_slot)) return false;
    } else {
      // A 5-byte name with 100 bytes of content needs 120, so the unit must be 128 long and the
      // slack is 8.
      const long need = e->name_length + static_cast<long>(e->size) + 15;
      if (round16(need) != au->length) return damaged(L);
      au->slack = static_cast<int>(au->length - need);
    }
    if (e->reserved.user[0]) ++L->reserved_count;
  }
  return true;
}

// Gives an entry's storage back and forgets the entry.
void drop_entry(lib8 *L, lib_member_entry *e) {
  alloc_unit *au = e->map_slot < static_cast<int>(L->map.size()) ? L->map[static_cast<size_t>(e->map_slot)] : nullptr;
  if (au) lib8_free_unit(L, au);
  remove_entry(L, e);
}

// Pairs are matched by full name: an entry whose stored full name is
// damaged is dropped (its record still names the storage, which the next
// load drops). A failed read is no damage: the sync fails and nothing goes.
bool drop_unnamed(lib8 *L) {
  for (size_t i = 0; i < L->entries.size();) {
    lib_member_entry *e = L->entries[i];
    // A damaged name is dealt with by dropping the entry, so the error it recorded is taken back
    // afterwards.
    const lib_error_info before = L->error;
    if (L->ops->load_long_name(L, e) == 0) {
      ++i;
      continue;
    }
    if (L->error.code != LIB_ERR_FORMAT) return false;
    L->error = before;
    drop_entry(L, e);
  }
  return true;
}

// Pairs of a base entry and a working copy must come in that order.
bool check_pairs(lib8 *L, bool may_repair) {
  for (size_t i = 0; i < L->entries.size();) {
    lib_member_entry *e = L->entries[i];
    lib_member_entry *next = i + 1 < L->entries.size() ? L->entries[i + 1] : nullptr;
    const bool next_same = next && next->name == e->name;
    lib_member_entry *gone = nullptr;
    // Complete pairs are stepped over two at a time, so a working copy met here has no base right
    // before it. Without a reservation it becomes an ordinary entry; with one it is dropped if the
    // next entry has the same name.
    if (e->flags & LME_WORKING) {
      if (!e->reserved.user[0]) {
        e->flags &= ~LME_WORKING;
        if (may_repair) L->dirty |= DIRTY_MAP;
      } else if (next_same) {
        gone = e;
      }
    } else if (e->flags & LME_BASE) {
      if (next_same && (next->flags & LME_WORKING)) {
        i += 2;
        continue;
      }
      // A base whose next entry has its name but is no working copy is dropped in favour of that
      // entry. A base standing alone stays as an ordinary entry and loses its reservation.
      if (next_same) {
        gone = e;
      } else {
        e->flags &= ~LME_BASE;
        if (e->reserved.user[0]) --L->reserved_count;
        std::memset(&e->reserved, 0, sizeof e->reserved);
        if (may_repair) L->dirty |= DIRTY_MAP;
      }
    }
    if (gone) {
      drop_entry(L, gone);
      continue;
    }
    ++i;
  }
  return true;
}

}  // namespace

// Brings the tables up to date with the file, and costs nothing while KLIB_DIR_CURRENT is set. The
// flag is set only at a successful end.
int load(klib *lib) {
  lib8 *L = L8(lib);
  if (L->flags & KLIB_DIR_CURRENT) return 0;
  if (L->flags & KLIB_FILE_NEW) {
    L->serial = 0;  // another file: its serial says nothing about the tables held
    L->flags &= ~KLIB_FILE_NEW;
  }
  const int r = lib8_read_info(L);
  if (r < 0) return -1;
  if (r == 0) {
    L->flags |= KLIB_DIR_CURRENT;
    return 0;
  }
  const bool may_repair = cf_lock(L->stream, LOCK_QUERY) == FLO_WRITE && standard_layout(L);
  // Dropped only now, after the info record was read, so that an unchanged library keeps its
  // tables.
  drop_tables(L);
  bool cut = false;
  try {
    if (!load_map(L) || !load_directory(L, may_repair, &cut)) return -1;
    fw::library::sort_entries(L);
    // Records carry 32 bytes of a name, which cannot order two longer names with the same
    // beginning. Only such neighbours have their full names read, and the list is sorted again.
    if (cut) {
      for (size_t i = 0; i + 1 < L->entries.size(); ++i) {
        lib_member_entry *a = L->entries[i], *b = L->entries[i + 1];
        if (a->name_length > kShortName && b->name_length > kShortName &&
            a->name.compare(0, kShortName, b->name, 0, kShortName) == 0) {
          if (lib->ops->load_long_name(lib, a) != 0 || lib->ops->load_long_name(lib, b) != 0) return -1;
        }
      }
      fw::library::sort_entries(L);
    }
    if (!check_members(L, may_repair)) return -1;
    bool pairs = false;
    for (auto *e : L->entries) pairs |= (e->flags & (LME_BASE | LME_WORKING)) != 0;
    // Pair checks compare full names, which costs a read for each long one, so libraries without
    // pairs skip them.
    if (pairs) {
      if (!drop_unnamed(L) || !check_pairs(L, may_repair)) return -1;
    }
    if (may_repair && L->dirty && !lib8_commit(L)) return -1;
  } catch (const std::bad_alloc &) {
    LIB_ERROR(L, LIB_ERR_MEMORY, 0);
    return -1;
  }
  L->flags |= KLIB_DIR_CURRENT;
  return 0;
}

}  // namespace fw::library8

using namespace fw::library8;

extern "C" {

// Creates or checks the library on an open stream and returns its object, or null with *error_out
// filled. The failure paths here do not close the stream themselves.
klib *lib8_open(cfile *stream, lib_error_info *error_out) {
  auto fail = [&](int code, int err_no) -> klib * {
    if (error_out) *error_out = lib_error_info{code, "qvlib8", __LINE__, err_no};
    return nullptr;
  };
  int mode = cf_mode(stream);
  bool marked_ro = false;
  int format_version = kFormatVersion;
  if ((mode & 3) == CF_MODE_CREATE && cf_size(stream) == 0) {
    // The 4 stored as lock mode is what makes a later open add CF_MODE_LOCKFILE below.
    auto bytes = empty_library((mode & CF_MODE_LOCKFILE) ? 4 : 0);
    if (cf_seek(stream, 0, SEEK_SET) != 0 || cf_write(stream, bytes.data(), static_cast<int>(bytes.size())) !=
                                                 static_cast<int>(bytes.size()) ||
        cf_flush(stream) != 0)
      return fail(LIB_ERR_FILE, cf_error(stream));
  } else {
    cf_file_header fh{};
    if (cf_seek(stream, 0, SEEK_SET) != 0 || cf_read_file_header(stream, &fh) != 0)
      return fail(LIB_ERR_FILE, cf_error(stream) ? cf_error(stream) : EIO);
    int lock_bits = mode & (CF_MODE_LOCKABLE | CF_MODE_LOCKFILE);
    int want = lock_bits;
    // Lock mode 3 marks the library read-only. A writable stream is reopened for reading; one
    // already read-only is reopened without its lock bits, because want is then 0.
    if (fh.lock_mode == 3) {
      marked_ro = true;
      want = 0;
    } else if (fh.lock_mode == 4 && lock_bits == CF_MODE_LOCKABLE) {
      want |= CF_MODE_LOCKFILE;
    }
    // The high byte must be 2: kFormatVersion 513 is 2 * 256 + 1. The low byte may differ. On
    // refusal the version found is passed in the error number field.
    if ((fh.format_version >> 8) != 2) return fail(LIB_ERR_BADVERS, fh.format_version);
    format_version = fh.format_version;
    if (marked_ro && (mode & CF_MODE_WRITABLE)) {
      if (cf_reopen(stream, 0) != 0) return fail(LIB_ERR_FILE, cf_error(stream));
      // The open still succeeds, so callers must judge by the returned pointer and not by this
      // code.
      if (error_out) *error_out = lib_error_info{LIB_ERR_READONLY, "qvlib8", __LINE__, 0};
    } else if (want != lock_bits) {
      if (cf_reopen(stream, (mode & 3) | want) != 0) return fail(LIB_ERR_FILE, cf_error(stream));
    }
  }
  lib8 *L = new (std::nothrow) lib8();
  if (!L) return fail(LIB_ERR_MEMORY, 0);
  if (!fw::library::klib_init(L, &kLib8Ops, LIB_FORMAT_CURRENT, stream)) {
    fw::library::klib_unlist(L);
    delete L;
    return fail(LIB_ERR_MEMORY, 0);
  }
  L->format_version = format_version;
  if (marked_ro) L->user_flags |= LIB_UF_MARKED_RO;
  return L;
}

int lib8_register(void) {
  lib_register_opener(LIB_FORMAT_CURRENT, lib8_open);
  return 0;
}

}
