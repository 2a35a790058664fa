// Key and video files.
#include "foundation/keys_video.h"

#include "foundation/library/file_search.h"

#include <cerrno>
#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

// Loads key files and video files, from a named file or a memory image, into the foundation state.
// A key file becomes a linked list of translation tables, each owning its rows, name and label
// pool. A video file becomes one heap block of text plus an array of pointers into it, from which
// derive_settings works out the screen size, the attribute masks and the built-in replacements for
// empty strings. The GUI defaults fill the same array and settings without a file. Loading either
// kind replaces what was loaded before, so pointers into the old tables or the old text block go
// stale.
struct kv_layer_hooks kv_hooks = {};

namespace fw::keys_video {

namespace {

// The size found for an image is cast to int when it is opened, so this limit keeps it in range.
constexpr long kImageMax = 0x7FFFFFFF;
// Input bytes in each row when the record's subtype is 0.
constexpr int kDefaultRowBytes = 6;
// Record types: 11 to 13 occur in key files, 1 and 2 in video files.
enum { kKeyRows = 11, kKeyLabels = 12, kKeyName = 13, kVideoArea = 1, kVideoIndex = 2 };

const char kEmpty[] = "";
// Built-in values of strings the file left empty.
const char kCursorShapes74[] = {32, 104, 0};
const char kCursorShapes75[] = {16, static_cast<char>(128), 0};
const char kString78[] = {static_cast<char>(239), static_cast<char>(238), 0};
// Starts with a NUL, so vempty takes it for empty; vbyte knows it by its address and can still
// read the second byte.
const char kString79[] = {0, static_cast<char>(132), 0};
const char kGuiLines[] = {static_cast<char>(254), 0};
const char kGuiMode26[] = {2, 0};
const char kGuiAttr40[] = {static_cast<char>(0x87), static_cast<char>(0x87), 0};

int build_key_tables() { return kv_hooks.key_tables_init ? kv_hooks.key_tables_init() : 0; }

// Each table is unlinked before it is freed. Row labels need no call of their own because they
// point into the label pool.
void free_tables() {
  while (key_xlate_table *t = fdn().keys_video.tables) {
    fdn().keys_video.tables = t->next;
    sm_ffree(t->name);
    sm_ffree(t->label_pool);
    sm_ffree(t->rows);
    sm_ffree(t);
  }
}

// The block is zeroed, so name, label pool and rows start out null and a half-filled table can go
// through free_tables.
key_xlate_table *push_table() {
  auto *t = static_cast<key_xlate_table *>(mem_zalloc(sizeof(key_xlate_table)));
  if (!t) return nullptr;
  t->flags = KEY_TABLE_ACTIVE | KEY_TABLE_OWNS;
  t->next = fdn().keys_video.tables;
  fdn().keys_video.tables = t;
  return t;
}

// Negative when the record claims to be shorter than its own header, so callers have to check
// before using it as a size.
long body_size(const cf_record_header &h) { return h.length - fw::records::header_size(h); }

// Failures are kBadFormat for a file that is not what it should be and
// kNoMemory; both end start-up with the file's name (see rt_fatal).
constexpr int kCannotOpen = -3, kBadFormat = -5, kNoMemory = -6;

int read_rows(cfile *s, const cf_record_header &h, key_xlate_table *t) {
  int width = h.subtype ? h.subtype : kDefaultRowBytes;
  if (width > KEY_ROW_BYTES) return kBadFormat;
  // Each row is a two-byte key followed by its input bytes: 10 rows of the default width 6 need 10
  // * (2 + 6) = 80 bytes.
  long need = static_cast<long>(h.count) * (2 + width);
  if (body_size(h) < need) return kBadFormat;
  // Zeroed memory supplies the padding for inputs shorter than KEY_ROW_BYTES. An empty record
  // still asks for one row, so that null can only mean out of memory.
  auto *rows = static_cast<key_xlate_row *>(mem_zalloc(sizeof(key_xlate_row) * (h.count ? h.count : 1)));
  if (!rows) return kNoMemory;
  for (int i = 0; i < h.count; ++i) {
    unsigned char b[2 + KEY_ROW_BYTES];
    if (cf_read(s, b, 2 + width) != 2 + width) {
      sm_ffree(rows);
      return kBadFormat;
    }
    rows[i].key = fw::be::get_u16(b);
    std::memcpy(rows[i].input, b + 2, static_cast<size_t>(width));
  }
  // The old rows go only after the new ones have been read in full; a second row record for the
  // same table replaces the first.
  sm_ffree(t->rows);
  t->rows = rows;
  t->n_rows = h.count;
  return 0;
}

int read_name(cfile *s, const cf_record_header &h, key_xlate_table *t) {
  long n = body_size(h);
  if (n < 0 || n > 0xFFFF) return kBadFormat;
  auto *name = static_cast<char *>(sm_fmalloc(static_cast<size_t>(n) + 1));
  if (!name) return kNoMemory;
  if (n > 0 && cf_read(s, name, static_cast<int>(n)) != n) {
    sm_ffree(name);
    return kBadFormat;
  }
  name[n] = '\0';
  sm_ffree(t->name);
  t->name = name;
  return 0;
}

// The whole file or nothing: a file cut short before its end record would
// leave keys (the one that ends the program among them) without their rows.
int load_keys(cfile *s) {
  // The old tables go before the new header is even checked, so a failed load does not bring them
  // back.
  free_tables();
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_KEYS) return kBadFormat;
  key_xlate_table *t = push_table();
  if (!t) return kNoMemory;
  for (;;) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0) {
      free_tables();
      return kBadFormat;
    }
    if (h.type == CF_END_RECORD) break;
    if (h.length < fw::records::header_size(h)) return kBadFormat;
    switch (h.type) {
      case kKeyRows:
        if (int r = read_rows(s, h, t)) return r;
        break;
      case kKeyLabels:
        key_labels_read(s, &h, t);  // a label record that cannot be read is passed over
        break;
      case kKeyName:
        // A name belongs to the records after it, so it opens a new table once the current one has
        // rows or labels. Rows, labels, name, rows gives two tables, with the named one at the
        // head of the list; a name that comes first just names the first table.
        if (t->n_rows || t->label_pool) {
          t = push_table();
          if (!t) return kNoMemory;
        }
        if (int r = read_name(s, h, t)) return r;
        break;
      default: break;
    }
    // A label record that failed to read may have left an error on the stream; it must not count
    // against the file in the final check.
    cf_clear_error(s);
    // Seeking to the record's computed end skips unknown types and bytes a reader left over, so
    // each header read starts at a record boundary.
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return kBadFormat;
  }
  return cf_error(s) ? kBadFormat : 0;
}

// Byte i of a video string, staying inside the string area; 0 past its end.
int vbyte(int n, int i) {
  const char *p = fdn().keys_video.strings[n];
  if (!p) return 0;
  if (p >= fdn().keys_video.area && p < fdn().keys_video.area + fdn().keys_video.area_size) {
    // Inside the area a NUL does not end the read, because binary values such as the high byte of
    // a mask may be zero.
    if (p + i >= fdn().keys_video.area + fdn().keys_video.area_size) return 0;
    return static_cast<unsigned char>(p[i]);
  }
  // A built-in string: its bytes up to the terminating NUL, or the two-byte
  // values that begin with a NUL.
  if (p == kString79) return i < 2 ? static_cast<unsigned char>(p[i]) : 0;
  // A NUL anywhere before byte i means the string ended earlier. In kCursorShapes74, byte 1 is
  // 104, byte 2 is the NUL itself, and byte 3 is never touched.
  for (int k = 0; k < i; ++k)
    if (!p[k]) return 0;
  return static_cast<unsigned char>(p[i]);
}

bool vempty(int n) { return !fdn().keys_video.strings[n] || fdn().keys_video.strings[n][0] == '\0'; }

void clear_strings() {
  for (auto &s : fdn().keys_video.strings) s = kEmpty;
}

// Turns the raw strings into settings. The order matters: the line count is final before the
// status row is taken from it, and the built-in strings are in place before the key tables are
// built.
int derive_settings() {
  struct inq_state *st = inq_display_state();
  st->mxlines = st->nlines = vbyte(2, 0);
  // With 25 lines, a byte 2 of 3 in string 50 leaves 24 usable lines and a byte 2 of 2 leaves 23.
  if (vbyte(50, 0) != 0 && (vbyte(50, 2) & 2)) st->nlines -= (vbyte(50, 2) & 1) ? 1 : 2;
  // Without string 29 and without a presentation interface, one more line is held back.
  if (vempty(29) && !pi_notify_hook) st->nlines -= 1;
  // The row just below the usable lines, so 24 of them give row 25. A row already set is kept
  // while string 29 is empty.
  if (st->status_row == 0 || !vempty(29)) st->status_row = st->nlines + 1;
  st->mxcolms = st->ncolms = vbyte(3, 0);
  // High byte first: bytes 0x87 and 0x87 make 0x8787, which is 34695.
  int lmask = (vbyte(17, 0) << 8) | vbyte(17, 1);
  int amask = (vbyte(23, 0) << 8) | vbyte(23, 1);
  st->extra_attr = 4112;
  int mode = vbyte(26, 0);
  // Bit 0 adds 7 and bit 1 adds 0x700; bit 2 chooses the mask that receives them. Mode 2 adds
  // 0x700 to lmask, mode 6 adds it to amask.
  int extra = ((mode & 1) ? 7 : 0) | ((mode & 2) ? 0x700 : 0);
  if (mode & 4)
    amask |= extra;
  else
    lmask |= extra;
  sm_iset(I_LMASK, lmask);
  sm_iset(I_AMASK, amask);
  sm_iset(I_AFLAGS, vbyte(23, 8));
  sm_iset(I_LFLAGS, vbyte(17, 8));
  if (vempty(74) && vempty(75)) {
    fdn().keys_video.strings[74] = kCursorShapes74;
    fdn().keys_video.strings[75] = kCursorShapes75;
  }
  // Both have to be empty, since a string 79 that begins with a zero byte looks empty even when
  // the file supplied it.
  if (vempty(78) && vempty(79)) {
    fdn().keys_video.strings[78] = kString78;
    fdn().keys_video.strings[79] = kString79;
  }
  if (vempty(80)) fdn().keys_video.strings[80] = "v";
  if (vempty(81)) fdn().keys_video.strings[81] = "<>-#^v|#";
  if (build_key_tables() != 0) return -6;
  // A string 54 that only repeats string 11 is emptied, but not before the key tables have been
  // built. The cut is written into the area, so the range test is needed to keep it off the
  // read-only built-in strings.
  const char *s54 = fdn().keys_video.strings[54], *s11 = fdn().keys_video.strings[11];
  if (s54 && s11 && std::strcmp(s54, s11) == 0 && s54 >= fdn().keys_video.area && s54 < fdn().keys_video.area + fdn().keys_video.area_size)
    fdn().keys_video.area[s54 - fdn().keys_video.area] = '\0';
  if (vempty(67)) fdn().keys_video.strings[67] = "X";
  if (vempty(68)) fdn().keys_video.strings[68] = " ";
  if (kv_hooks.video_settings) kv_hooks.video_settings();
  return 0;
}

// The text and the index are read into local storage and checked first, so a malformed file leaves
// the loaded one untouched.
int load_video(cfile *s) {
  cf_file_header fh{};
  cf_record_header h{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_VIDEO) return kBadFormat;
  if (cf_read_header(s, &h) != 0 || h.type != kVideoArea || h.length < fw::records::header_size(h) ||
      !fw::records::fits_stream(s, h))
    return kBadFormat;
  long n = body_size(h);
  auto *area = static_cast<char *>(sm_fmalloc(static_cast<size_t>(n) + 1));
  if (!area) return kNoMemory;
  if (n > 0 && cf_read(s, area, static_cast<int>(n)) != n) {
    sm_ffree(area);
    return kBadFormat;
  }
  area[n] = '\0';  // a last string without its NUL still ends here
  cf_record_header ih{};
  // The index holds one two-byte offset for each string.
  if (cf_read_header(s, &ih) != 0 || ih.type != kVideoIndex || body_size(ih) < 2L * ih.count) {
    sm_ffree(area);
    return kBadFormat;
  }
  const char *strings[VIDEO_STRINGS];
  for (auto &p : strings) p = kEmpty;
  // Entries beyond VIDEO_STRINGS are ignored, and strings a shorter index does not mention stay
  // empty.
  int used = ih.count < VIDEO_STRINGS ? ih.count : VIDEO_STRINGS;
  for (int i = 0; i < used; ++i) {
    int off = cf_read_u16(s);
    // An offset equal to n is allowed: it points at the NUL added after the area.
    if (off < 0 || off > n) {
      sm_ffree(area);
      return kBadFormat;
    }
    // Offset 0 stands for a string that is not given, so no string can start at the area's first
    // byte.
    strings[i] = off == 0 ? kEmpty : area + off;
  }
  // From here on the new file is in place. derive_settings can still answer -6, but the strings
  // then stay loaded.
  sm_ffree(fdn().keys_video.area);
  fdn().keys_video.area = area;
  fdn().keys_video.area_size = n;
  std::memcpy(fdn().keys_video.strings, strings, sizeof strings);
  fdn().keys_video.video = true;
  return derive_settings();
}

// A key or video file as a file or a library member, through the file search.
cfile *open_named(const char *name, int type) {
  return name && *name ? cf_open_object(name, type, CF_MODE_READ) : nullptr;
}

// Why a named file did not open: one that is there has the wrong header.
int open_failure(const char *name) {
  // The existence test may change errno, and the caller needs the value left by the failed open.
  int e = errno;
  if (name && *name && sm_file_exists(name)) return kBadFormat;
  errno = e;
  return kCannotOpen;
}

cfile *open_image(const void *image) {
  long n = fw::messages::image_size(image, kImageMax);
  return n ? cf_open_memory_data(image, static_cast<int>(n)) : nullptr;
}

}  // namespace

void reset() {
  free_tables();
  sm_ffree(fdn().keys_video.area);
  fdn().keys_video = {};
}

}  // namespace fw::keys_video


extern "C" {

// The record holds count pairs of key and pool offset, four bytes each, then the label text; with
// 3 pairs the text starts at byte 12 of the body. The rows must have been read already, since a
// label without a matching row is dropped.
int key_labels_read(cfile *s, const cf_record_header *h, key_xlate_table *t) {
  long pairs = 4L * h->count;
  long pool_size = h->length - fw::records::header_size(*h) - pairs;
  // A table has a single pool that its row labels point into, so a second label record is refused
  // rather than replacing it.
  if (pool_size < 0 || t->label_pool || !fw::records::fits_stream(s, *h)) return -1;
  auto *raw = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(pairs) + 1));
  auto *pool = static_cast<char *>(sm_fmalloc(static_cast<size_t>(pool_size) + 1));
  bool ok = raw && pool && (pairs == 0 || cf_read(s, raw, static_cast<int>(pairs)) == pairs) &&
            (pool_size == 0 || cf_read(s, pool, static_cast<int>(pool_size)) == pool_size);
  if (!ok) {
    sm_ffree(raw);
    sm_ffree(pool);
    return -1;
  }
  pool[pool_size] = '\0';
  for (int i = 0; i < h->count; ++i) {
    int key = fw::be::get_s16(raw + 4 * i);
    int off = fw::be::get_s16(raw + 4 * i + 2);
    // An offset equal to the pool size is valid and gives an empty label.
    if (off < 0 || off > pool_size) continue;
    for (int r = 0; r < t->n_rows; ++r) {
      // Only a row without a label is taken, so when a key has two rows its first pair labels the
      // first row and its second pair the second.
      if (t->rows[r].key == key && !t->rows[r].label) {
        t->rows[r].label = pool + off;
        break;
      }
    }
  }
  sm_ffree(raw);
  // The table owns the pool from here, and free_tables releases it.
  t->label_pool = pool;
  return 0;
}

// Results: 0; -3 the file cannot be opened (errno tells why), -5 it is
// damaged or not a key file, -6 out of memory.
int sm_n_keyinit(const char *name) {
  cfile *s = fw::keys_video::open_named(name, CF_TYPE_KEYS);
  if (!s) return fw::keys_video::open_failure(name);
  int r = fw::keys_video::load_keys(s);
  cf_close(s, 0);
  return r;
}

int key_init_image(const void *image) {
  cfile *s = fw::keys_video::open_image(image);
  if (!s) return fw::keys_video::kBadFormat;
  int r = fw::keys_video::load_keys(s);
  cf_close(s, 0);
  return r;
}

// Results as sm_n_keyinit's.
int sm_n_vinit(const char *name) {
  cfile *s = fw::keys_video::open_named(name, CF_TYPE_VIDEO);
  if (!s) return fw::keys_video::open_failure(name);
  int r = fw::keys_video::load_video(s);
  cf_close(s, 0);
  return r;
}

int sm_vinit(const void *image) {
  cfile *s = fw::keys_video::open_image(image);
  if (!s) return fw::keys_video::kBadFormat;
  int r = fw::keys_video::load_video(s);
  cf_close(s, 0);
  return r;
}

// Sets the display state and masks directly, since derive_settings does not run on this path; the
// values here have to agree with the strings, such as 254 for both lines and columns.
int rt_gui_video_defaults(void) {
  using namespace fw::keys_video;
  clear_strings();
  fdn().keys_video.strings[2] = fdn().keys_video.strings[3] = kGuiLines;
  // Null rather than empty: with the video flag set below, video_string passes this null on to its
  // caller.
  fdn().keys_video.strings[20] = nullptr;
  fdn().keys_video.strings[26] = kGuiMode26;
  fdn().keys_video.strings[61] = "7";
  fdn().keys_video.strings[72] = "PI";
  fdn().keys_video.strings[40] = kGuiAttr40;
  struct inq_state *st = inq_display_state();
  st->mxlines = st->nlines = st->mxcolms = st->ncolms = 254;
  st->extra_attr = 0;
  sm_iset(I_LMASK, 34695);
  sm_iset(I_AMASK, 0);
  sm_iset(I_AFLAGS, 0);
  sm_iset(I_LFLAGS, 0);
  fdn().keys_video.video = true;
  return build_key_tables();
}

int key_table_loaded(void) { return fdn().keys_video.tables ? 1 : 0; }
int video_loaded(void) { return fdn().keys_video.video ? 1 : 0; }
key_xlate_table *key_tables(void) { return fdn().keys_video.tables; }

void key_table_push(key_xlate_table *table) {
  if (!table) return;
  table->next = fdn().keys_video.tables;
  fdn().keys_video.tables = table;
}

const char *video_string(int n) {
  if (n < 0 || n >= VIDEO_STRINGS) return nullptr;
  // A null entry reads as an empty string until video data is loaded, and as null afterwards.
  return fdn().keys_video.strings[n] ? fdn().keys_video.strings[n] : (fdn().keys_video.video ? nullptr : fw::keys_video::kEmpty);
}

void video_set_string(int n, const char *value) {
  // Only the pointer is stored, so the caller must keep the text alive; it is not freed with the
  // area.
  if (n >= 0 && n < VIDEO_STRINGS) fdn().keys_video.strings[n] = value;
}

}
