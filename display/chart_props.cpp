// The chart record: descriptor table, defaults, vectors, and the record's
// life (made from a blob, written back to one, copied, cloned, freed).
#include "display/chart_props.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/bigendian.h"
#include "foundation/memory.h"
#include "foundation/util/check.h"
#include "screen/object_ids.h"

extern "C" {

// Numbers receive F_REQ and texts without default the empty text when
// chart_desc_check examines the table.
chprop chprop_table[CHART_ROWS] = {
    {10, "title", 0x1, 0, nullptr},
    {11, "subtitle", 0x1, 0, nullptr},
    {55, "text_size", 0x1, 0, "2"},
    {56, "title_text_size", 0x1, 0, "5"},
    {57, "subtitle_text_size", 0x1, 0, "4"},
    {58, "legend_text_size", 0x1, 0, "2"},
    {6, "chart_type", 0x2, 1, nullptr},
    {7, "PR_BAR_CHART_TYPE", 0x202, 11, nullptr},
    {9, "orientation", 0xE02, 18, nullptr},
    {8, "chart_3d", 0x2, 19, nullptr},
    {19, "seg_label_source", 0x101, 0, nullptr},
    {20, "seg_style_source", 0x101, 0, nullptr},
    {21, "pie_start_angle", 0x141, 0, "0"},
    {22, "pie_direction", 0x102, 33, nullptr},
    {23, "pie_x_position", 0x101, 0, "50"},
    {24, "pie_y_position", 0x101, 0, "50"},
    {25, "pie_diameter", 0x121, 0, "30"},
    {26, "seg_label_location", 0x102, 23, nullptr},
    {27, "seg_percent_location", 0x102, 25, nullptr},
    {28, "seg_value_location", 0x102, 31, nullptr},
    {1, "x_value_source", 0x419, 0, nullptr},
    {2, "value_source", 0x19, 0, nullptr},
    {14, "PR_BAR_STYLE", 0x21A, 38, nullptr},
    {13, "xy_style", 0x41A, 39, nullptr},
    {15, "line_style", 0x71A, 45, nullptr},
    {17, "line_width", 0x719, 0, "1"},
    {16, "point_marker", 0x71A, 50, nullptr},
    {18, "y_axis", 0x1A, 64, nullptr},
    {54, "data_value_location", 0x21A, 66, nullptr},
    {12, "legend", 0x19, 0, nullptr},
    {59, "data_basic_color", 0x1A, -1, nullptr},
    {29, "x_axis_minimum", 0xE09, 0, nullptr},
    {30, "x_axis_maximum", 0xE09, 0, nullptr},
    {31, "x_axis_scale", 0xE0A, 72, nullptr},
    {32, "x_axis_location", 0xE0A, 75, nullptr},
    {33, "x_axis_label", 0xE09, 0, nullptr},
    {34, "x_axis_label_location", 0xE0A, 69, nullptr},
    {35, "x_tick_major_increment", 0xE09, 0, nullptr},
    {36, "x_tick_minor_increment", 0xE09, 0, nullptr},
    {37, "x_tick_style", 0xE0A, 81, nullptr},
    {38, "x_tick_grid_style", 0xE0A, 83, nullptr},
    {39, "x_tick_width", 0xE49, 0, "1"},
    {40, "x_tick_label_source", 0xE09, 0, nullptr},
    {41, "legend_title", 0x1, 0, nullptr},
    {42, "legend_border_width", 0x41, 0, "0"},
    {43, "legend_placement", 0x2, 89, nullptr},
    {44, "legend_in_data_space", 0x2, 92, nullptr},
    {45, "legend_x_location", 0x2, 95, nullptr},
    {46, "legend_y_location", 0x2, 97, nullptr},
    {49, "legend_x_anchor", 0x2, 100, nullptr},
    {50, "legend_y_anchor", 0x2, 103, nullptr},
    {47, "legend_x_position", 0x1, 0, nullptr},
    {48, "legend_y_position", 0x1, 0, nullptr},
    {51, "horiz_rotation", 0xE41, 0, nullptr},
    {52, "vert_rotation", 0x41, 0, "20"},
    {53, "depth", 0x1, 0, "10"},
};

}  // extern "C"

namespace {

// Marks a code without a row in by_code. It has to be larger than any row index, and it must fit
// in a byte because memset fills the index with it.
constexpr uint8_t kNoRow = 205;

// Colour numbers of data sets 0-15 before they repeat.
constexpr int16_t kSetColours[16] = {0, 1, 2, 3, 4, 5, 6, 7, 128, 129, 130, 131, 132, 133, 134, 135};

// checked says that the table has been examined, indexed that by_code is filled. by_code has no
// usable content before that.
struct ChartTables {
  bool checked = false;
  bool indexed = false;
  uint8_t by_code[256];
};
ChartTables &tables() {
  static ChartTables t;
  return t;
}

// The low four flag bits decide which member of a chart_value a row uses. line_width (0x719) and
// x_axis_label (0xE09) both give 9 and are stored alike, though their higher bits differ.
int kind_of(int row) { return chprop_table[row].flags & 0xF; }

// Null is copied as an empty text, so a null result means that memory ran out.
char *dup_text(const char *s) { return sm_strdup(s ? s : ""); }

// Text vectors carry no count; a null pointer ends them. Both the texts and the array belong to
// the vector.
void free_texts(char **v) {
  if (!v) return;
  for (char **p = v; *p; ++p) sm_ffree(*p);
  sm_ffree(v);
}

// One zeroed place is just the end mark, so this is a vector with no entries, which is different
// from having no vector.
char **empty_texts() { return static_cast<char **>(mem_zalloc(sizeof(char *))); }
int16_t *empty_numbers() {
  auto *v = static_cast<int16_t *>(sm_fmalloc(sizeof(int16_t)));
  // The end mark is itself a number, so that number cannot be stored as an entry.
  if (v) v[0] = CHART_VEC_END;
  return v;
}

char **dup_texts(char *const *v) {
  int n = chart_text_vector_count(v);
  // Zeroed and one place longer than the count, so the copy has its end mark at every moment. That
  // is what lets free_texts clean up a half-filled copy.
  auto *out = static_cast<char **>(mem_zalloc((n + 1) * sizeof(char *)));
  if (!out) return nullptr;
  for (int i = 0; i < n; ++i)
    if (!(out[i] = dup_text(v[i]))) {
      free_texts(out);
      return nullptr;
    }
  return out;
}

int16_t *dup_numbers(const int16_t *v) {
  int n = chart_number_vector_count(v);
  // The extra place takes the end mark along.
  return static_cast<int16_t *>(mem_dup(v ? v : nullptr, (n + 1) * sizeof(int16_t)));
}

// Every vector place still null gets an empty vector.
bool give_empty_vectors(chart_props *r) {
  for (int i = 0; i < CHART_ROWS; ++i) {
    chart_value &v = r->v[i];
    if (kind_of(i) == (F_TEXT | F_VEC) && !v.texts && !(v.texts = empty_texts())) return false;
    if (kind_of(i) == (F_NUM | F_VEC) && !v.numbers && !(v.numbers = empty_numbers())) return false;
  }
  return true;
}

// The new record is not yet on the box's list; the caller adds it. Numbers start as CHART_UNSET so
// that filling in defaults can tell a missing number from 0. The node must stay at the start of
// chart_props, because chart_props_of casts the list entry straight to the record.
chart_props *new_record(obj_box *box) {
  auto *r = reinterpret_cast<chart_props *>(ext_new(CHART_PROPS_TAG, sizeof(chart_props)));
  if (!r) return nullptr;
  r->box = box;
  r->obj_id = obj_id_get(0, OBJ_BOX, box);
  for (chart_value &v : r->v) v.number = CHART_UNSET;
  r->fg_index = CHART_UNSET;
  r->text_size = CHART_UNSET;
  return r;
}

void drop_record(obj_box *box, chart_props *r) {
  chart_props_release(r);
  // A record on its box's list has to leave through ext_remove, or the list would keep a pointer
  // to freed memory. One that is on no list is freed directly.
  if (box && ext_find(&box->ext, CHART_PROPS_TAG) == &r->node)
    ext_remove(&box->ext, CHART_PROPS_TAG, 1);
  else
    sm_ffree(r);
}

// One blob record's value into its row.
bool take_record(chart_props *r, int row, const uint8_t *p, long n) {
  chart_value &v = r->v[row];
  switch (kind_of(row)) {
    case F_TEXT: {
      sm_ffree(v.text);
      v.text = mem_strndup(reinterpret_cast<const char *>(p), static_cast<size_t>(n) + 1);
      return v.text != nullptr;
    }
    case F_NUM:
      // A value shorter than two bytes leaves the number as it was. The cast brings negative
      // numbers back: 0xFFFF is read as -1.
      if (n >= 2) v.number = static_cast<int16_t>(fw::be::get_u16(p));
      return true;
    case F_TEXT | F_VEC: {
      free_texts(v.texts);
      v.texts = empty_texts();
      if (!v.texts) return false;
      int entry = 0;
      long start = 0;
      // The texts lie one after another, each closed by a zero byte: the bytes a, 0, 0, b, 0 give
      // the entries "a", "" and "b". Bytes behind the last zero are ignored.
      for (long i = 0; i < n; ++i) {
        if (p[i]) continue;
        std::string s(reinterpret_cast<const char *>(p + start), static_cast<size_t>(i - start));
        if (chart_text_vector_set(&v.texts, entry++, s.c_str()) < 0) return false;
        start = i + 1;
      }
      return true;
    }
    case F_NUM | F_VEC: {
      // An odd last byte is dropped, so five bytes give two numbers. The old vector is replaced,
      // so the last record of a row wins.
      long count = n / 2;
      sm_ffree(v.numbers);
      v.numbers = static_cast<int16_t *>(sm_fmalloc((count + 1) * sizeof(int16_t)));
      if (!v.numbers) return false;
      for (long i = 0; i < count; ++i) v.numbers[i] = static_cast<int16_t>(fw::be::get_u16(p + 2 * i));
      v.numbers[count] = CHART_VEC_END;
      return true;
    }
  }
  return true;
}

// High byte first, as get_u16 reads it: 300 becomes 1 and 44. Negative numbers keep their low 16
// bits.
void put16(std::vector<uint8_t> &out, int v) {
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(v & 0xFF));
}

}  // namespace

extern "C" {

// Works once per process and changes the table in place. The flag is set first, so later calls
// return at once even if a row was reported.
int chart_desc_check(void) {
  ChartTables &t = tables();
  if (t.checked) return 0;
  t.checked = true;
  for (chprop &row : chprop_table) {
    if (row.flags & F_NUM) row.flags |= F_REQ;
    if ((row.flags & F_TEXT) && !row.text) row.text = "";
    // Reported as the chart module's descriptor check always was: its own line number.
    if ((row.flags & F_DS) && !(row.flags & F_VEC))
      rt_check_failed("!((chprop->flags & F_DS) && !(chprop->flags & F_VEC))", "smchart", 112);
  }
  // The chart-property hook has nothing to add.
  return 0;
}

int chart_max_items(void) { return CHART_MAX_SETS; }

chart_props *chart_props_of(obj_box *box) {
  if (!box) return nullptr;
  return reinterpret_cast<chart_props *>(ext_find(&box->ext, CHART_PROPS_TAG));
}

// Fills the code index on the first call. Codes outside 0 to 255 are turned away before the array
// is touched, and a code without a row gives null.
const chprop *chart_row_by_code(int code) {
  ChartTables &t = tables();
  if (!t.indexed) {
    std::memset(t.by_code, kNoRow, sizeof t.by_code);
    for (int i = 0; i < CHART_ROWS; ++i) t.by_code[chprop_table[i].code] = static_cast<uint8_t>(i);
    t.indexed = true;
  }
  if (code < 0 || code > 255 || t.by_code[code] == kNoRow) return nullptr;
  return &chprop_table[t.by_code[code]];
}

// The row must point into chprop_table, since its index is its distance from the start.
int chart_row_index(const chprop *row) { return row ? static_cast<int>(row - chprop_table) : -1; }

// Splits a property number into a row code and an entry. Items count from 1 and entries from 0.
// The axis rows have one number range per axis, which fixes the entry and ignores the item: 201,
// 272 and 284 all mean code 31 (x_axis_scale), with entries 0, 1 and 2.
const chprop *chart_row_by_property(int property, int item, int *out_entry) {
  int code, entry = item - 1;
  if (property == 30) {
    code = 10;
  } else if (property >= 199 && property <= 210) {
    code = property - 170;
    entry = 0;
  } else if (property >= 270 && property <= 281) {
    code = property - 241;
    entry = 1;
  } else if (property >= 282 && property <= 293) {
    code = property - 253;
    entry = 2;
  } else {
    code = property - 170;
    // Other rows have the number 170 plus their code, so 176 is chart_type. Code 10, the title, is
    // refused here because it is reached through property 30 alone.
    if (code < 1 || code > 59 || code == 10) return nullptr;
  }
  if (out_entry) *out_entry = entry;
  return chart_row_by_code(code);
}

// A chart has as many data sets as it has value sources; no other row decides this.
int chart_dataset_count(const chart_props *r) {
  return r ? chart_text_vector_count(r->v[CR_VALUE_SOURCE].texts) : 0;
}

const char *chart_default_text(const chart_props *r, int row) {
  // Pies start from a steeper view than the value in the table. The chart type must therefore be
  // set before this default is asked for.
  if (row == CR_VERT_ROTATION && r && r->v[CR_CHART_TYPE].number == CC_PIE) return "30";
  const char *t = chprop_table[row].text;
  return t ? t : "";
}

int chart_default_number(int row, int entry) {
  if (row == CR_AXIS_LOCATION && entry == 0) return CC_AXIS_ZERO;
  // The 16 colours repeat: data set 9 gets 129, and data set 17 gets 1 again. A negative entry
  // counts as 0.
  if (row == CR_DATA_BASIC_COLOR) return kSetColours[(entry < 0 ? 0 : entry) % 16];
  return chprop_table[row].number;
}

int chart_text_vector_count(char *const *v) {
  int n = 0;
  while (v && v[n]) ++n;
  return n;
}

int chart_number_vector_count(const int16_t *v) {
  int n = 0;
  while (v && v[n] != CHART_VEC_END) ++n;
  return n;
}

// Sets, adds or removes one entry. A null text removes it and closes the gap; an entry past the
// end makes the vector longer. When it returns -1 the vector is unchanged.
int chart_text_vector_set(char ***vector, int entry, const char *text) {
  if (entry < 0) return -1;
  int n = chart_text_vector_count(*vector);
  if (!text) {
    if (entry >= n) return 0;
    sm_ffree((*vector)[entry]);
    // Moves the later entries and the end mark. With three entries, removing entry 1 moves two
    // pointers: entry 2 and the closing null.
    std::memmove(*vector + entry, *vector + entry + 1, (n - entry) * sizeof(char *));
    return 0;
  }
  // Copied before anything is freed, so the text may be the very entry being replaced, and running
  // out of memory loses nothing.
  char *copy = dup_text(text);
  if (!copy) return -1;
  if (entry < n) {
    sm_ffree((*vector)[entry]);
    (*vector)[entry] = copy;
    return 0;
  }
  // Room for entries 0 to entry and the end mark. Setting entry 3 in a vector of one takes five
  // places: the old text, two empty fillers, the new text and the null.
  auto *grown = static_cast<char **>(mem_zalloc((entry + 2) * sizeof(char *)));
  if (!grown) {
    sm_ffree(copy);
    return -1;
  }
  // Only the pointers move over; the texts still belong to the old vector until it is replaced.
  // The failure path therefore frees just the fillers from n on.
  if (*vector) std::memcpy(grown, *vector, n * sizeof(char *));
  for (int i = n; i < entry; ++i)
    if (!(grown[i] = dup_text(""))) {
      for (int k = n; k < i; ++k) sm_ffree(grown[k]);
      sm_ffree(grown);
      sm_ffree(copy);
      return -1;
    }
  grown[entry] = copy;
  sm_ffree(*vector);
  *vector = grown;
  return 0;
}

// Works like chart_text_vector_set, with CHART_VEC_END as the request to remove an entry.
int chart_number_vector_set(int16_t **vector, int entry, int number) {
  if (entry < 0) return -1;
  int n = chart_number_vector_count(*vector);
  if (number == CHART_VEC_END) {
    if (entry >= n) return 0;
    std::memmove(*vector + entry, *vector + entry + 1, (n - entry) * sizeof(int16_t));
    return 0;
  }
  if (entry < n) {
    (*vector)[entry] = static_cast<int16_t>(number);
    return 0;
  }
  auto *grown = static_cast<int16_t *>(sm_fmalloc((entry + 2) * sizeof(int16_t)));
  if (!grown) return -1;
  if (*vector) std::memcpy(grown, *vector, n * sizeof(int16_t));
  // The gap is marked as unset, so that filling in defaults later supplies real values there.
  for (int i = n; i < entry; ++i) grown[i] = CHART_UNSET;
  grown[entry] = static_cast<int16_t>(number);
  grown[entry + 1] = CHART_VEC_END;
  sm_ffree(*vector);
  *vector = grown;
  return 0;
}

// Never gives null for an entry outside the vector, but an empty text. Rows that hold a single
// text ignore the entry. The text belongs to the record and is lost when that entry is replaced.
const char *chart_text_at(const chart_props *r, int row, int entry) {
  const chart_value &v = r->v[row];
  if (!(chprop_table[row].flags & F_VEC)) return v.text ? v.text : "";
  if (entry < 0 || entry >= chart_text_vector_count(v.texts)) return "";
  return v.texts[entry];
}

int chart_number_at(const chart_props *r, int row, int entry) {
  const chart_value &v = r->v[row];
  if (!(chprop_table[row].flags & F_VEC)) return v.number;
  // The same answer as for an entry that exists but was never set, so callers need only one test.
  if (entry < 0 || entry >= chart_number_vector_count(v.numbers)) return CHART_UNSET;
  return v.numbers[entry];
}

// Reads a blob made of a two-byte total, which counts itself, and records of a two-byte length, a
// code byte and a value. The bytes 0 7 0 5 6 0 3 hold one record: length 5, code 6 (chart_type),
// number 3. On failure the record is taken off the box again and the result is -1.
int chart_props_create(obj_box *box, const uint8_t *data, long length, int fill) {
  chart_props *r = new_record(box);
  if (!r) return -1;
  ext_add(&box->ext, &r->node);
  bool ok = true;
  // Without data, or with a total larger than the data given, the record only gets empty vectors,
  // and fill has no effect.
  if (data && length >= 2 && fw::be::get_u16(data) <= length) {
    long total = fw::be::get_u16(data);
    long at = 2;
    while (ok && at + 3 <= total) {
      long len = fw::be::get_u16(data + at);
      // A length below 3 cannot cover its own header, and one of 0 would keep the loop on the same
      // spot. Reading stops here and keeps the values taken so far.
      if (len < 3 || at + len > total) break;
      // A record with an unknown code is skipped by its length, so the ones behind it are still
      // read.
      const chprop *row = data[at + 2] < 128 ? chart_row_by_code(data[at + 2]) : nullptr;
      if (row) ok = take_record(r, chart_row_index(row), data + at + 3, len - 3);
      at += len;
    }
    if (ok) ok = give_empty_vectors(r);
    // Every default, the texts that are not required included: a chart
    // read from a screen file is complete.
    if (ok && fill) return chart_props_fill_defaults(r, 1);  // frees the record when it fails
  } else {
    ok = give_empty_vectors(r);
  }
  if (!ok) {
    drop_record(box, r);
    return -1;
  }
  return 0;
}

// The reverse of the reading in chart_props_create. Rows are written in table order, and the
// caller owns the result. Null means no record, too much data or no memory, and out_length is then
// left alone.
uint8_t *chart_props_build_blob(obj_box *box, long *out_length) {
  chart_props *r = chart_props_of(box);
  if (!r) return nullptr;
  // Keeps two bytes free for the total, which is known only at the end.
  std::vector<uint8_t> out(2, 0);
  for (int i = 0; i < CHART_ROWS; ++i) {
    const chart_value &v = r->v[i];
    std::vector<uint8_t> value;
    switch (kind_of(i)) {
      case F_TEXT:
        // Here continue goes on to the next row, so empty and unset values leave no record and are
        // still missing when the blob is read back.
        if (!v.text || !*v.text) continue;
        value.assign(v.text, v.text + std::strlen(v.text) + 1);
        break;
      case F_NUM:
        if (v.number == CHART_UNSET) continue;
        put16(value, v.number);
        break;
      case F_TEXT | F_VEC:
        if (!chart_text_vector_count(v.texts)) continue;
        for (char **p = v.texts; *p; ++p) value.insert(value.end(), *p, *p + std::strlen(*p) + 1);
        break;
      case F_NUM | F_VEC:
        if (!chart_number_vector_count(v.numbers)) continue;
        for (const int16_t *p = v.numbers; *p != CHART_VEC_END; ++p) put16(value, *p);
        break;
    }
    // The length counts its own two bytes and the code byte as well as the value.
    put16(out, static_cast<int>(value.size() + 3));
    out.push_back(static_cast<uint8_t>(chprop_table[i].code));
    out.insert(out.end(), value.begin(), value.end());
  }
  if (out.size() > 0xFFFF) return nullptr;  // the length word cannot say more
  fw::be::put_u16(out.data(), static_cast<uint16_t>(out.size()));
  auto *blob = static_cast<uint8_t *>(mem_dup(out.data(), out.size()));
  if (blob && out_length) *out_length = static_cast<long>(out.size());
  return blob;
}

// With share set, both records point to the same memory and only one of them may be released.
// Otherwise the target gets its own copies. The target's old pointers are overwritten, not freed,
// so it must own nothing beforehand. After -1 it is partly filled and the caller has to release
// it.
int chart_props_clone(const chart_props *from, chart_props *to, int share) {
  to->file = share ? from->file : (from->file ? sm_strdup(from->file) : nullptr);
  to->fg_index = from->fg_index;
  to->text_size = from->text_size;
  to->sets_drawn = from->sets_drawn;
  for (int i = 0; i < CHART_ROWS; ++i) {
    const chart_value &s = from->v[i];
    chart_value &d = to->v[i];
    d.number = s.number;
    if (share) {
      d.text = s.text;
      d.texts = s.texts;
      d.numbers = s.numbers;
      continue;
    }
    if (s.text && !(d.text = sm_strdup(s.text))) return -1;
    if (s.texts && !(d.texts = dup_texts(s.texts))) return -1;
    if (s.numbers && !(d.numbers = dup_numbers(s.numbers))) return -1;
  }
  return 0;
}

int chart_props_copy(obj_box *from, obj_box *to) {
  chart_props *src = chart_props_of(from);
  if (!src || !to) return -1;
  chart_props_free(to);
  if (chart_props_create(to, nullptr, 0, 0) < 0) return -1;
  chart_props *dst = chart_props_of(to);
  // chart_props_create has just given the record empty vectors, and chart_props_clone would
  // overwrite their pointers and leak them.
  chart_props_release(dst);
  if (chart_props_clone(src, dst, 0) < 0) {
    drop_record(to, dst);
    return -1;
  }
  return 0;
}

// Frees what the record holds but not the record. Pointers go back to null and numbers to unset,
// so it can be filled or released again.
void chart_props_release(chart_props *r) {
  if (!r) return;
  sm_ffree(r->file);
  r->file = nullptr;
  for (chart_value &v : r->v) {
    sm_ffree(v.text);
    free_texts(v.texts);
    sm_ffree(v.numbers);
    v = chart_value{nullptr, CHART_UNSET, nullptr, nullptr};
  }
}

void chart_props_free(obj_box *box) {
  chart_props *r = chart_props_of(box);
  if (r) drop_record(box, r);
}

// Values already present are kept. Rows with F_REQ get their default text in any case, the others
// only when fill is set. On failure the record itself is freed, so the caller must not touch it
// after -1.
int chart_props_fill_defaults(chart_props *r, int fill) {
  int sets = chart_dataset_count(r);
  for (int i = 0; i < CHART_ROWS; ++i) {
    const chprop &row = chprop_table[i];
    chart_value &v = r->v[i];
    bool wanted = (row.flags & F_REQ) || fill;
    // Vector rows have one entry for each data set if marked F_DS, and otherwise one for each
    // axis.
    int count = (row.flags & F_DS) ? sets : CHART_AXES;
    bool ok = true;
    switch (kind_of(i)) {
      case F_TEXT:
        if ((!v.text || !*v.text) && wanted) {
          sm_ffree(v.text);
          ok = (v.text = dup_text(chart_default_text(r, i))) != nullptr;
        }
        break;
      case F_NUM:
        // Numbers get their default even when fill is 0.
        if (v.number == CHART_UNSET) v.number = static_cast<int16_t>(chart_default_number(i, 0));
        break;
      case F_TEXT | F_VEC:
        if (!v.texts) ok = (v.texts = empty_texts()) != nullptr;
        for (int e = 0; ok && e < count; ++e) {
          if (i == CR_VALUE_SOURCE) break;  // the sources say how many sets there are
          if (*chart_text_at(r, i, e) && e < chart_text_vector_count(v.texts)) continue;
          // An entry that gets no default is still stored as an empty text, so the vector reaches
          // its full length.
          ok = chart_text_vector_set(&v.texts, e, wanted ? chart_default_text(r, i) : "") == 0;
        }
        break;
      case F_NUM | F_VEC:
        if (!v.numbers) ok = (v.numbers = empty_numbers()) != nullptr;
        // Three data sets with only the first colour set to 5 end up with 5, 1 and 2.
        for (int e = 0; ok && e < count; ++e)
          if (chart_number_at(r, i, e) == CHART_UNSET)
            ok = chart_number_vector_set(&v.numbers, e, chart_default_number(i, e)) == 0;
        break;
    }
    if (!ok) {
      drop_record(r->box, r);
      return -1;
    }
  }
  return 0;
}

}  // extern "C"
