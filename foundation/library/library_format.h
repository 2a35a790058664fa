// The current library format: allocation units found through a map, with a
// directory of fixed-size member records.
//
// Invariants: units run without gaps from the end of the info record to the
// trailer; every unit starts on a 16-byte boundary. New content always goes
// to fresh space, and the map and the info record that points to it are
// written last, so a process that stops mid-update leaves a file that loads.
#pragma once

#include <memory>
#include <vector>

#include "foundation/library/library.h"

namespace fw::library8 {

enum { AU_MAP = 1, AU_DIR = 2, AU_CM = 3, AU_MEMBER = 4, AU_FREE = 5 };
enum { AU_DIRTY = 1 };  // header not yet written
// lib8.dirty bits
enum { DIRTY_MAP = 1, DIRTY_TRAILER = 2, DIRTY_TRUNCATE = 4 };

constexpr int kInfoFields = 16;
constexpr int kSlotSize = 4;
constexpr int kFileInfoSize = 82;
constexpr int kShortName = 32;
constexpr int kNewDirSlots = 30;
constexpr int kFormatVersion = 513;
constexpr uint32_t kSerialWrap = 0x7fffff00u;

struct alloc_unit {
  int type;
  int map_slot;
  int flags;
  int slack;  // member units
  lib_member_entry *entry;
  long start;
  long length;
};

struct lib8 : klib {
  uint32_t serial = 0;
  uint32_t map_offset = 0;
  int au_size = kSlotSize;
  int file_info_size = kFileInfoSize;
  uint32_t features = 0;
  long info_payload = 0;
  long info_end = 0;
  long trailer_offset = 0;
  int format_version = kFormatVersion;
  int dirty = 0;
  int map_unit = LIB_NO_SLOT, dir_unit = LIB_NO_SLOT, cm_unit = LIB_NO_SLOT;
  std::vector<alloc_unit *> map;                    // by map slot, null when empty
  std::vector<std::unique_ptr<alloc_unit>> units;   // owned, sorted by start
  std::vector<lib_member_entry *> dir_slots;        // by directory slot
};

inline lib8 *L8(klib *lib) { return static_cast<lib8 *>(lib); }
// Whether the file's map slots and file-info records have the sizes this
// engine writes; a library with other sizes is read, never written.
inline bool standard_layout(const lib8 *L) {
  return L->au_size == kSlotSize && L->file_info_size == kFileInfoSize;
}
inline long round16(long n) { return (n + 15) & ~15L; }

// Positioned transfers; a failure records error 1 (or 4 for a short read
// that is not a stream error) and returns false.
bool write_at(lib8 *L, long pos, const void *data, int n);
bool read_at(lib8 *L, long pos, void *data, int n);
bool write_zeros(lib8 *L, long pos, long n);

bool write_unit_header(lib8 *L, const alloc_unit *au);
bool lib8_write_file_info(lib8 *L, int slot);
alloc_unit *lib8_alloc_unit(lib8 *L, long n);
void lib8_free_unit(lib8 *L, alloc_unit *au);
bool lib8_commit(lib8 *L);
void drop_tables(lib8 *L);
int load(klib *lib);
// Stamps a change now for the library's user (the account it acts for).
void stamp_now(const lib8 *L, lib_stamp *stamp);

}  // namespace fw::library8
