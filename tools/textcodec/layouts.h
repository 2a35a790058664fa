// Record layouts of the text form: how each known record type is laid out
// item by item, field by field.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/textcodec/record_text.h"

namespace fw::textcodec {

// One field of an item, in byte order.
enum class op : uint8_t {
  u8, x8, u16, s16, x16, x32,  // numbers (x: written in hex)
  zero,      // n bytes that must be zero; not written
  len16,     // the item's length in bytes, this word included; not written
  list16,    // 16-bit numbers, as many as the value of field `ref`
  edits,     // an edit area to the end of the item: records and a zero byte
  sedits,    // a 16-bit size, then an edit area of that size (0: none)
  optedits,  // an edit area when one is there (boxes), else nothing
  pstr8,     // a length byte, that many bytes, a zero byte
  cstr,      // bytes to the end of the item, the last one zero
  rest,      // bytes to the end of the item
  tags       // tagged entries {length, key, data} ended by a zero length byte
};

struct field {
  op kind;
  const char *name;
  int n = 0;  // zero: byte count; list16: index of the field holding the count
};

enum class shape {
  whole,      // the content is one item
  items,      // the content is a run of items, one per count
  prefixed,   // a 16-bit property id, then items
  edit_area,  // the content is an edit area; the count is its number of edits
  controls    // the control-string table
};

struct layout {
  int type;
  const char *label;
  shape form;
  int whole_count;  // count of a whole record
  std::vector<field> item;
  int tag_names = 0;  // tags: 1 menu keys, 2 item keys
};

// The layouts of a family, or null for a type without one.
const layout *find_layout(family fam, int type);
// Name of a tagged entry's key, or null.
const char *tag_name(int names, int key);
int tag_key(int names, const char *name);

}  // namespace fw::textcodec
