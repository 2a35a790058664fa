// The record layouts of compiled screens and menus.
#include "tools/textcodec/layouts.h"

#include <cstring>

namespace fw::textcodec {

namespace {

// The table is built on the first call and lives until the program ends, so pointers from
// find_layout stay valid. The fields must add up to the stored bytes: those of "screen" come to
// 26, and content of another length does not fit. The number in a list16 field is a position in
// the item counted from 0, with len16 included, so 1 in "groups" means "members".
const std::vector<layout> &form_layouts() {
  static const std::vector<layout> table = {
      {1, "screen", shape::whole, 0,
       {{op::u8, "rows"}, {op::u8, "cols"}, {op::x16, "attr"}, {op::x8, "sflags2"},
        {op::x16, "border-attr"}, {op::zero, "", 3}, {op::x32, "sflags"}, {op::u8, "wkind"},
        {op::zero, "", 11}}},
      {10, "field-table", shape::whole, 5,
       {{op::u16, "first-record-fields"}, {op::u16, "elements"}, {op::zero, "", 2},
        {op::u16, "edited-fields"}, {op::u16, "edit-bytes"}}},
      {11, "fields", shape::items, 0,
       {{op::len16, ""}, {op::u8, "elements"}, {op::u8, "row-step"}, {op::u8, "col-step"},
        {op::u8, "row"}, {op::u8, "col"}, {op::x16, "attr"}, {op::u8, "length"},
        {op::x8, "flags0"}, {op::x8, "flags1"}, {op::x8, "flags2"}, {op::list16, "numbers", 1},
        {op::edits, ""}}},
      {13, "scrolling", shape::items, 0,
       {{op::u16, "field"}, {op::u16, "max"}, {op::u8, "incr"}, {op::x8, "flags"},
        {op::u8, "data-length"}, {op::u8, "shift-incr"}}},
      {16, "groups", shape::items, 0,
       {{op::len16, ""}, {op::u16, "members"}, {op::x8, "gflags"},
        {op::list16, "numbers", 1}, {op::edits, ""}}},
      {19, "table-views", shape::items, 0,
       {{op::len16, ""}, {op::u16, "members"}, {op::list16, "numbers", 1}, {op::edits, ""}}},
      {35, "sync-groups", shape::items, 0,
       {{op::len16, ""}, {op::u16, "members"}, {op::list16, "numbers", 1}, {op::sedits, ""}}},
      {20, "texts", shape::items, 0,
       {{op::len16, ""}, {op::u8, "row"}, {op::u8, "col"}, {op::x16, "attr"},
        {op::pstr8, "text"}}},
      {27, "text-edits", shape::items, 0,
       {{op::len16, ""}, {op::u16, "text"}, {op::sedits, ""}}},
      {25, "boxes", shape::items, 0,
       {{op::len16, ""}, {op::u8, "style"}, {op::u8, "top"}, {op::u8, "left"},
        {op::u8, "bottom"}, {op::u8, "right"}, {op::x16, "attr"}, {op::x16, "attr2"},
        {op::x16, "attr3"}, {op::optedits, ""}, {op::x16, "bflags"}, {op::rest, "tail"}}},
      {22, "values", shape::items, 0,
       {{op::len16, ""}, {op::u16, "field"}, {op::u16, "occurrence"}, {op::cstr, "value"}}},
      {28, "occurrence-properties", shape::prefixed, 0,
       {{op::len16, ""}, {op::u16, "field"}, {op::u16, "occurrence"}, {op::cstr, "value"}}},
      {26, "occurrence-controls", shape::items, 0,
       {{op::len16, ""}, {op::u16, "field"}, {op::u16, "occurrence"}, {op::cstr, "value"}}},
      {23, "selections", shape::whole, 0, {{op::rest, "bits"}}},
      {30, "screen-edits", shape::edit_area, 0, {{op::edits, ""}}},
      {32, "controls", shape::controls, 0, {}},
      {37, "card-members", shape::items, 0, {{op::u16, "card"}, {op::u16, "member"}}},
      {41, "splitter", shape::whole, 0, {{op::u8, "row"}, {op::u8, "col"}, {op::edits, ""}}},
  };
  return table;
}

// The last number of each entry selects the key names for its tags: 1 for menu_keys, 2 for
// item_keys.
const std::vector<layout> &menu_layouts() {
  static const std::vector<layout> table = {
      {1, "menu", shape::whole, 0, {{op::x16, "flags"}, {op::tags, ""}}, 1},
      {2, "items", shape::items, 0,
       {{op::u16, "type"}, {op::u16, "mnemonic"}, {op::u16, "accel"}, {op::x16, "flags"},
        {op::tags, ""}},
       2},
  };
  return table;
}

// Links a stored key number to the word used in the text. Both must be unique within one table,
// since tag_name searches by number, tag_key searches by word, and each takes the first match.
struct key_name {
  int key;
  const char *name;
};
const key_name menu_keys[] = {{1, "name"}, {2, "title"}, {3, "help-screen"},
                              {4, "entry"}, {5, "exit"},  {17, "help-tag"}};
// Key 15 has no entry because decode_tags writes it as a number under the word "order".
const key_name item_keys[] = {
    {1, "name"},           {3, "help-screen"},     {6, "label"},     {7, "control"},
    {8, "submenu"},        {9, "status-text"},     {10, "memo"},     {11, "tm-class"},
    {12, "active-pixmap"}, {13, "inactive-pixmap"}, {14, "armed-pixmap"}, {16, "tooltip"},
    {17, "help-tag"},      {18, "hot-pixmap"},     {19, "button-label"}, {20, "toolbar"}};

}  // namespace

// Form type 14 shares the layout of type 11. The layout returned still says type 11 and "fields",
// so a caller that needs the real type must take it from the record header, as record_line does
// for "more-fields". A null result sends the record to the hex form.
const layout *find_layout(family fam, int type) {
  for (const layout &l : fam == family::form ? form_layouts() : menu_layouts())
    if (l.type == type || (fam == family::form && type == 14 && l.type == 11)) return &l;
  return nullptr;
}

// A value of names other than 1 searches the item keys. Null for an unknown key makes decode_tags
// write a "raw" entry that keeps the key as a number.
const char *tag_name(int names, int key) {
  if (names == 1) {
    for (const key_name &k : menu_keys)
      if (k.key == key) return k.name;
  } else {
    for (const key_name &k : item_keys)
      if (k.key == key) return k.name;
  }
  return nullptr;
}

// The inverse of tag_name, returning -1 for a word outside the chosen table. That includes "order"
// and "raw", which decode_tags writes without a table entry, so a reader of the text has to handle
// those two itself. name must not be null.
int tag_key(int names, const char *name) {
  if (names == 1) {
    for (const key_name &k : menu_keys)
      if (!std::strcmp(k.name, name)) return k.key;
  } else {
    for (const key_name &k : item_keys)
      if (!std::strcmp(k.name, name)) return k.key;
  }
  return -1;
}

}  // namespace fw::textcodec
