// Edit records: finding, splicing, replacing and reading packed edit lists.
#include "screen/edits.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/colon_expansion.h"
#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Keeps an object's settings as one packed run of records in a single EXT_EDITS node: a length
// byte that counts itself, a type byte, sometimes a key byte, then data, with a zero byte closing
// the run. Readers walk the run in place and may hand back a colon-expanded copy in the shared
// scratch buffer. Writers build a complete new run and swap the node, so a pointer obtained from a
// reader must not be kept across a write. This one-byte run stands in for an object that has no
// node, so walks need no null check.
const uint8_t kEmptyList[1] = {0};

uint8_t *payload(ext_node *n) { return reinterpret_cast<uint8_t *>(n) + sizeof(ext_node); }

// Records end at a zero length byte; a length below 2 cannot be a record,
// so it ends the list too.
const uint8_t *next_rec(const uint8_t *p) { return p + p[0]; }
bool at_end(const uint8_t *p) { return p[0] < 2; }

// A negative key accepts every record; otherwise the record must be at least 3 bytes long, or byte
// 2 would already belong to the next record.
bool key_matches(const uint8_t *rec, int key) { return key < 0 || (rec[0] >= 3 && rec[2] == key); }

// Start of the colon-expanded part of a record's data, or -1 for types that
// are stored as they are.
int expansion_start(int type) {
  // The values are offsets into the data, after the header. For type 14 the first 10 data bytes
  // are copied untouched and expansion begins at the eleventh.
  switch (type) {
    case 2: case 3: case 18: case 25: case 36: case 88: return 0;
    case 14: return 10;
    case 83: case 84: case 85: case 86: return 1;
    case 87: return 2;
    default: return -1;
  }
}

// A record with its expandable part colon-expanded into a scratch buffer, or
// the stored record when nothing changes.
const uint8_t *expanded(const uint8_t *rec, int header) {
  int from = expansion_start(rec[1]);
  if (from < 0) return rec;
  int start = header + from;
  // A record that ends before its expandable part has no text, and going on would make the string
  // length below negative.
  if (start >= rec[0]) return rec;
  std::string text(reinterpret_cast<const char *>(rec + start), rec[0] - start);
  text = text.c_str();  // up to its NUL
  char *out = nullptr;
  edit_colon_expand(&out, text.c_str(), 0, 0, -1, 0);
  if (!out) return rec;
  size_t n = std::strlen(out);
  // The length byte must also count the header, the fixed part and the closing NUL, so the text is
  // cut to fit 255. With a 2-byte header and type 14, start is 12, the text gets at most 242 bytes
  // and the record length is 12 + 242 + 1 = 255.
  if (n > static_cast<size_t>(254 - start)) n = 254 - start;
  // The result lives in the shared scratch buffer, so a caller has to use or copy it before
  // anything else writes there.
  auto *buf = reinterpret_cast<uint8_t *>(rt_scratch_buffer());
  std::memcpy(buf, rec, start);
  std::memcpy(buf + start, out, n);
  buf[start + n] = 0;
  buf[0] = static_cast<uint8_t>(start + n + 1);
  sm_ffree(out);
  return buf;
}

// Puts `records` (no terminator) in place of the object's edit list: the new
// node is built first, so a memory shortage leaves the old list as it was.
int install(ext_node **list, const Bytes &records) {
  // An object without records carries no node at all, rather than a node holding only the
  // terminator.
  if (records.empty()) {
    ext_edits_free(list);
    return 0;
  }
  ext_node *n = ext_new(EXT_EDITS, sizeof(ext_node) + records.size() + 1);
  if (!n) return -1;
  std::memcpy(payload(n), records.data(), records.size());
  payload(n)[records.size()] = 0;
  ext_remove(list, EXT_EDITS, 1);
  // The node belongs to this function until the list accepts it, so a refused node is freed here.
  if (!ext_add(list, n)) {
    sm_ffree(n);
    return -1;
  }
  return 0;
}

int install_or_report(ext_node **list, const Bytes &records) {
  int r = install(list, records);
  if (r < 0) sm_fqui_msg(SM_MALLOC, nullptr);
  return r;
}

// The settings that never coexist; a type outside them is its own group.
bool in_group(int group_type, int t) {
  // Rows are padded with -1 to equal width. Group type 9 accepts 9 and 23 but not 24, because the
  // search ends at the first row that contains the group type.
  static const int kGroups[][3] = {{2, 3, -1}, {9, 23, -1}, {20, 24, -1}, {40, 53, 54}, {45, 46, -1}};
  for (const auto &g : kGroups) {
    bool has = false;
    for (int x : g) has |= x == group_type;
    if (!has) continue;
    for (int x : g)
      if (x == t) return true;
    return false;
  }
  return t == group_type;
}

// Leading records of `packed` that belong to the group of `type`; of the
// group {40, 53, 54} the first list gives only type 40.
void append_leading(Bytes &out, const uint8_t *packed, int type, bool first_list) {
  if (!packed) return;
  // With type 53 and a first list of 40, 40, 53, the two leading 40s are taken and the walk stops
  // at 53; a 53 has to arrive through the second list.
  bool only40 = first_list && in_group(type, 53);
  for (const uint8_t *p = packed; !at_end(p); p = next_rec(p)) {
    if (only40 ? p[1] != 40 : !in_group(type, p[1])) break;
    out.insert(out.end(), p, p + p[0]);
  }
}

// Attributes whose text is a number: ext_pi_set stores these with '.' as the decimal mark,
// whatever the locale uses.
bool numeric_pi_attribute(int a) {
  static const int kNumeric[] = {9, 10, 13, 14, 25, 24, 15, 16, 38, 37, 48,
                                 49, 50, 51, 18, 19, 62, 63, 64, 65, 17, 76};
  for (int x : kNumeric)
    if (x == a) return true;
  return false;
}

// The engine's decimal character as the global settings report it.
char locale_decimal_mark() {
  const char *d = sm_pinquire(P_DECIMAL);
  return d && *d ? *d : '.';
}

}  // namespace

extern "C" {

const uint8_t *ext_edits_of(ext_node *const *list) {
  // The pointer leads into the node itself, so it holds only until the list is next replaced.
  ext_node *n = ext_find(list, EXT_EDITS);
  return n ? payload(n) : kEmptyList;
}

// The terminator is counted, so records of 4 and 3 bytes give 8, and a null list counts as the
// lone terminator, 1.
size_t ext_edits_size(const uint8_t *packed) {
  if (!packed) return 1;
  const uint8_t *p = packed;
  while (!at_end(p)) p = next_rec(p);
  return static_cast<size_t>(p - packed) + 1;
}

const ext_edit_record *ext_edit_scan(const uint8_t *packed, int type) {
  if (!packed) return nullptr;
  for (const uint8_t *p = packed; !at_end(p); p = next_rec(p))
    if (p[1] == type) return reinterpret_cast<const ext_edit_record *>(expanded(p, 2));
  return nullptr;
}

const ext_edit_record *ext_edit_find(ext_node *const *list, int type) {
  return ext_edit_scan(ext_edits_of(list), type);
}

const uint8_t *ext_edit_find_nth(ext_node *const *list, int type, int key, int n, int *data_len) {
  // A keyed search treats the key byte as part of the header, so the returned pointer and length
  // start after it; without a key that byte stays part of the data.
  int header = key >= 0 ? 3 : 2;
  int seen = 0;
  for (const uint8_t *p = ext_edits_of(list); !at_end(p); p = next_rec(p)) {
    if (p[1] != type || !key_matches(p, key)) continue;
    // Positions count from 1 among the matching records only, and any n below 1 means the first.
    if (++seen < (n < 1 ? 1 : n)) continue;
    if (p[0] < header) return nullptr;
    if (data_len) *data_len = p[0] - header;
    return expanded(p, header) + header;
  }
  return nullptr;
}

const uint8_t *ext_edit_data(ext_node *const *list, int type, int *data_len) {
  return ext_edit_find_nth(list, type, -1, 1, data_len);
}

const uint8_t *ext_edit_data_keyed(ext_node *const *list, int type, int key, int *data_len) {
  return ext_edit_find_nth(list, type, key, 1, data_len);
}

int ext_edit_count(ext_node *const *list, int type, int key) {
  int c = 0;
  for (const uint8_t *p = ext_edits_of(list); !at_end(p); p = next_rec(p))
    if (p[1] == type && key_matches(p, key)) ++c;
  return c;
}

// Gives the position of the last matching record holding a byte other than NUL or space, or 0 if
// there is none. Blank records in between still count: "A", " ", "B", " " gives 3.
int ext_edit_last_nonblank(ext_node *const *list, int type, int key) {
  int header = key >= 0 ? 3 : 2, n = 0, last = 0;
  for (const uint8_t *p = ext_edits_of(list); !at_end(p); p = next_rec(p)) {
    if (p[1] != type || !key_matches(p, key)) continue;
    ++n;
    for (int i = header; i < p[0]; ++i)
      if (p[i] != 0 && p[i] != ' ') {
        last = n;
        break;
      }
  }
  return last;
}

int ext_edit_keyed_count(ext_node *const *list, int type, int key) {
  return ext_edit_last_nonblank(list, type, key);
}

const ext_edit_record *scr_edit(int type) {
  scr_record *s = exe_current_screen();
  return s ? ext_edit_find(&s->ext, type) : nullptr;
}

const ext_edit_record *fld_edit_num(int field_no, int type) {
  fld_record *f = scr_field_of_elem(exe_current_screen(), field_no);
  return f ? ext_edit_find(&f->ext, type) : nullptr;
}

const ext_edit_record *scr_fld_edit(scr_record *screen, const char *name, int type) {
  fld_record *f = fld_by_name(name, screen);
  if (!f) return nullptr;
  // Colon expansion in the record reads the fields of the screen it is on.
  scr_record *before = exe_current_screen();
  // The previous screen is put back right after the lookup, because the expansion happens inside
  // ext_edit_find and nothing later needs the switch.
  exe_set_current_screen(screen);
  const ext_edit_record *r = ext_edit_find(&f->ext, type);
  exe_set_current_screen(before);
  return r;
}

// Returns an index into the label, -1 for a null argument or a position beyond the field's data,
// and -2 when the field has no mnemonic record. The stored offset counts from the first non-blank
// character on push and toggle widgets, and from the label's start elsewhere. For a push button
// labelled "  Save As" with offset 4, two blanks are skipped, 2 + 4 = 6 lands on the space, and
// the result is 7, the "A".
int fld_mnemonic_pos(const fld_element *element, const char *label) {
  if (!element || !label) return -1;
  fld_record *f = element->field;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_MNEMONIC, &len);
  if (!d || len < 1) return -2;
  int i = 0, n = static_cast<int>(std::strlen(label));
  if (f->widget_type == WT_PUSH || f->widget_type == WT_TOGGLE)
    while (i < n && label[i] == ' ') ++i;
  i += d[0];
  while (i < n && label[i] == ' ') ++i;
  auto *shift = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  // A shifting field can hold more than it shows, so the larger of the two lengths is the limit.
  int data_len = shift && shift->max_length > f->length ? shift->max_length : f->length;
  return i < data_len ? i : -1;
}

int fld_mask_char(const fld_element *element) {
  int len = 0;
  const uint8_t *d = element ? ext_edit_data(&element->field->ext, ED_MASK_CHAR, &len) : nullptr;
  return d && len > 0 ? d[0] : ' ';
}

const uint8_t *ext_pi_get(ext_node *const *list, int attribute, int *flag) {
  int len = 0;
  // Attributes in the flag range share one record under key 1, one bit each; any other attribute
  // has its own record keyed by its number, and for those *flag is left untouched.
  if (attribute < PI_first_flag || attribute > PI_last_flag)
    return ext_edit_data_keyed(list, ED_PI, attribute, &len);
  const uint8_t *d = ext_edit_data_keyed(list, ED_PI, 1, &len);
  int bit = attribute - PI_first_flag;
  // Bit 10, for example, is bit 2 of byte 1. A missing or too short record reads as off.
  if (flag) *flag = d && len > bit / 8 ? (d[bit / 8] >> (bit % 8)) & 1 : 0;
  return d;
}

int obj_pi_flag(void *object, int attribute) {
  // Starting from 0 makes an attribute outside the flag range report off, since ext_pi_get does
  // not write the flag for it.
  int flag = 0;
  ext_pi_get(obj_ext_of(object), attribute, &flag);
  return flag;
}

// Replaces, adds or removes records in one pass. Null data removes; n of 0 or less addresses every
// match, so the first match is replaced and the others vanish, while a positive n addresses only
// that match. When nothing matches, the new record is inserted. Returns 0, -1 when memory runs
// out, or -2 when the record would exceed 255 bytes, in which case the list is unchanged.
int ext_edit_put(ext_node **list, int type, int key, int n, const void *data, int data_len) {
  Bytes rec;
  if (data) {
    // Without a positive length the data is taken as a C string and its NUL is stored too.
    size_t dlen = data_len > 0 ? static_cast<size_t>(data_len)
                               : std::strlen(static_cast<const char *>(data)) + 1;
    size_t header = key >= 0 ? 3 : 2;
    if (header + dlen > 255) return -2;
    rec.push_back(static_cast<uint8_t>(header + dlen));
    rec.push_back(static_cast<uint8_t>(type));
    if (key >= 0) rec.push_back(static_cast<uint8_t>(key));
    const auto *b = static_cast<const uint8_t *>(data);
    // The data is copied before the old list is touched, so it may point into that same list.
    rec.insert(rec.end(), b, b + dlen);
  }
  const uint8_t *old = ext_edits_of(list);
  Bytes out;
  bool dropped = false;
  int seen = 0;
  for (const uint8_t *p = old; !at_end(p); p = next_rec(p)) {
    bool match = p[1] == type && key_matches(p, key) && (n <= 0 || ++seen == n);
    if (!match) {
      out.insert(out.end(), p, p + p[0]);
    } else if (!dropped) {
      dropped = true;
      out.insert(out.end(), rec.begin(), rec.end());
    }
  }
  if (!dropped && !rec.empty()) {
    // Behind the first run of records of this type and key, else behind the
    // first run of this type, else at the end: a type's records stay together.
    auto run_end = [&](bool with_key) -> long {
      const uint8_t *p = old;
      while (!at_end(p) && !(p[1] == type && (!with_key || key_matches(p, key)))) p = next_rec(p);
      if (at_end(p)) return -1;
      while (!at_end(p) && p[1] == type && (!with_key || key_matches(p, key))) p = next_rec(p);
      return p - old;
    };
    // Offsets found in the old list are valid in the new one here, because with no match every old
    // record was copied over unchanged.
    long at = run_end(true);
    if (at < 0) at = run_end(false);
    if (at < 0) at = static_cast<long>(out.size());
    out.insert(out.begin() + at, rec.begin(), rec.end());
  }
  return install_or_report(list, out);
}

int ext_edit_set(ext_node **list, int type, const void *data, int data_len) {
  return ext_edit_put(list, type, -1, 0, data, data_len);
}

int ext_edit_set_keyed(ext_node **list, int type, int key, const void *data, int data_len) {
  return ext_edit_put(list, type, key, 0, data, data_len);
}

int ext_edit_put_nokey(ext_node **list, int type, int n, const void *data, int data_len) {
  return ext_edit_put(list, type, -1, n, data, data_len);
}

int ext_edit_set_str(ext_node **list, int type, const char *text) {
  return ext_edit_put(list, type, -1, 0, text, 0);
}

int ext_edits_merge(ext_node **list, int type, const uint8_t *packed, int type2,
                    const uint8_t *packed2) {
  Bytes out;
  // Only the group of `type` is taken out; the other records keep their order and the new ones go
  // behind them. With both packed lists null this simply deletes the group.
  for (const uint8_t *p = ext_edits_of(list); !at_end(p); p = next_rec(p))
    if (!in_group(type, p[1])) out.insert(out.end(), p, p + p[0]);
  append_leading(out, packed, type, true);
  append_leading(out, packed2, type2, false);
  return install_or_report(list, out);
}

int ext_edit_replace_type(ext_node **list, int type, const uint8_t *packed) {
  return ext_edits_merge(list, type, packed, type, nullptr);
}

int ext_edits_replace(ext_node **list, const uint8_t *packed, int length) {
  Bytes out;
  if (packed) {
    size_t limit = length > 0 ? static_cast<size_t>(length) : ext_edits_size(packed);
    size_t at = 0;
    while (at < limit && packed[at] >= 2 && packed[at] <= limit - at) at += packed[at];
    out.assign(packed, packed + at);
  }
  // The old list goes only once its replacement exists.
  return install(list, out);
}

void ext_edits_free(ext_node **list) { ext_remove(list, EXT_EDITS, 1); }

int ext_pi_set(ext_node **list, int attribute, int on, const char *value) {
  if (attribute >= PI_first_flag && attribute <= PI_last_flag) {
    int len = 0;
    const uint8_t *d = ext_edit_data_keyed(list, ED_PI, 1, &len);
    uint8_t bytes[PI_flag_bytes] = {0, 0, 0, 0};
    if (d) std::memcpy(bytes, d, len < PI_flag_bytes ? len : PI_flag_bytes);
    int bit = attribute - PI_first_flag;
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    bool is_on = bytes[bit / 8] & mask;
    if (is_on == (on != 0)) return 0;
    bytes[bit / 8] ^= mask;
    bool any = bytes[0] | bytes[1] | bytes[2] | bytes[3];
    return ext_edit_set_keyed(list, ED_PI, 1, any ? bytes : nullptr, PI_flag_bytes);
  }
  int len = 0;
  const uint8_t *stored = ext_edit_data_keyed(list, ED_PI, attribute, &len);
  if (!value && !stored) return 0;
  if (value && stored && static_cast<size_t>(len) == std::strlen(value) + 1 &&
      std::memcmp(stored, value, len) == 0)
    return 0;
  if (!value || !*value) return ext_edit_set_keyed(list, ED_PI, attribute, nullptr, 0);
  std::string v(value);
  char mark = locale_decimal_mark();
  if (mark != '.' && numeric_pi_attribute(attribute)) {
    size_t at = v.find(mark);
    if (at != std::string::npos) v[at] = '.';
  }
  return ext_edit_set_keyed(list, ED_PI, attribute, v.c_str(), 0);
}

int obj_pi_geometry_clear(int kind, void *object, void *data) {
  static const int kScreen[] = {13, 14, 25, 24, 45, 44};
  static const int kOther[] = {16, 15, 37, 38, 40, 39, 42, 41, 46, 47, 75};
  ext_node **list = obj_ext_of(object);
  if (kind == OBJ_SCREEN) {
    for (int a : kScreen) ext_pi_set(list, a, 0, nullptr);
  } else {
    for (int a : kOther) ext_pi_set(list, a, 0, nullptr);
  }
  return 0;
}

long ext_edits_read(ext_node **list, ext_read_fn read, void *source, long length) {
  if (length <= 0) return 0;
  Bytes buf;
  uint64_t want = static_cast<uint64_t>(length);
  auto well_formed = [&]() {
    size_t at = 0;
    while (at < buf.size()) {
      uint8_t len = buf[at];
      if (len == 0) return true;
      if (len < 2 || len >= buf.size() - at) return false;
      at += len;
    }
    return false;
  };
  for (;;) {
    size_t have = buf.size();
    size_t more = static_cast<size_t>(want - have);
    try {
      buf.resize(want);
    } catch (const std::bad_alloc &) {
      return -1;
    }
    if (read(source, buf.data() + have, static_cast<long>(more)) != static_cast<long>(more))
      return -1;
    if (well_formed()) break;
    want += 65536;
    if (want > 0x7FFFFFFFu) return -4;
  }
  ext_node *n = ext_new(EXT_EDITS, sizeof(ext_node) + buf.size());
  if (!n) return -1;
  std::memcpy(payload(n), buf.data(), buf.size());
  ext_remove(list, EXT_EDITS, 1);
  if (!ext_add(list, n)) {
    sm_ffree(n);
    return -1;
  }
  return static_cast<long>(want);
}

ext_node **edit_ref_ext_head(const edit_item_ref *ref) {
  if (!ref || !ref->object) return nullptr;
  switch (ref->kind & 0x6F) {
    case 0:
    case 1:
    case 2: {  // element, shown or stored occurrence: the field's list
      fld_record *f = static_cast<fld_element *>(ref->object)->field;
      return f ? &f->ext : nullptr;
    }
    case 4: return &static_cast<grp_record *>(ref->object)->ext;
    default: return nullptr;
  }
}

const ext_edit_record *fld_ref_edit(const edit_item_ref *ref, int type) {
  ext_node **list = edit_ref_ext_head(ref);
  return list ? ext_edit_find(list, type) : nullptr;
}

}  // extern "C"
