// Option-menu and combo-box property handlers: the item source (edit 87:
// kind, drop-down size, item screen name), the constant items (edits 26
// keyed by item number) and the selection.
#include <cstring>
#include <string>

#include "display/option_menus.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_field.h"

namespace {

constexpr int kEdSource = 87, kEdItem = 26;
// An edit record holds 253 data bytes: kind, size, the name and its NUL.
constexpr int kMaxName = 250, kMaxItem = 254, kMaxKey = 255;
enum { KIND_SCREEN_AT_INIT = 0, KIND_SCREEN_AT_POPUP = 1, KIND_CONSTANT = 2 };
enum { PV_CONSTANT_DATA = 0, PV_EXTERNAL_SCREEN = 1 };
// These run opposite to the stored kinds: fill at init is 1 here and kind 0 in the record, so
// init_get() and init_set() translate.
enum { PV_FILL_AT_POPUP = 0, PV_FILL_AT_INIT = 1 };

fld_record *field_of(prop_access *a) { return static_cast<fld_record *>(a->object); }

// The present flag separates a missing record from one whose kind is 0, which would otherwise look
// alike.
struct Source {
  bool present = false;
  int kind = 0, size = 0;
  std::string name;
};

// Bytes 1, 5 and "items" read as kind 1, size 5 and that name. A record of one byte has size 0 and
// no name.
Source read_source(fld_record *f) {
  Source s;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, kEdSource, &len);
  if (!d || len < 1) return s;
  s.present = true;
  s.kind = d[0];
  s.size = len >= 2 ? d[1] : 0;
  if (len > 2) s.name.assign(reinterpret_cast<const char *>(d + 2), strnlen(reinterpret_cast<const char *>(d + 2), len - 2));
  return s;
}

int write_source(fld_record *f, int kind, int size, std::string name) {
  // A longer name is cut without an error: 2 + 250 + 1 = 253.
  if (name.size() > static_cast<size_t>(kMaxName)) name.resize(kMaxName);
  std::string bytes;
  bytes += static_cast<char>(kind);
  bytes += static_cast<char>(size);
  bytes += name;
  bytes += '\0';
  if (ext_edit_set(&f->ext, kEdSource, bytes.data(), static_cast<int>(bytes.size())) < 0) return PR_E_MALLOC;
  // The built list came from the old source and must go, or later reads would still see it.
  menu_optmnu_drop_items(f, 1);
  return 0;
}

bool has_constant_items(fld_record *f) { return ext_edit_count(&f->ext, kEdItem, -1) > 0; }

int result_copy(prop_access *a, const char *text) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  std::strncpy(out, text ? text : "", fw::mem::kScratchSize - 1);
  out[fw::mem::kScratchSize - 1] = '\0';
  return prop_result_str(a, out);
}

// Writes an occurrence of the widget on its own screen.
int put_occurrence(fld_record *f, int occ, const char *text) {
  // The element number belongs to the field's own screen, so that screen is made current for the
  // write and the former one put back even when it fails.
  if (!f->n_elems) return -1;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(f->screen);
  int rc = sm_o_putfield(f->elems[0].number, occ, text);
  exe_set_current_screen(was);
  return rc;
}

int data_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->index < 1) return PR_E_PROP_ITEM;
  // The read half of a set returns before any list is built, so an item that does not exist yet
  // can still be set.
  if (a->flags & PROP_F_SET) {
    prop_result_str(a, "");
    return 1;
  }
  // Stored texts without any item have none to give (the built list then
  // holds one empty item for the drop-down).
  if (Source src = read_source(f); src.present && src.kind == KIND_CONSTANT && !has_constant_items(f))
    return PR_E_PROP_ITEM;
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  if (!l) {
    Source s = read_source(f);
    bool from_screen = s.present && s.kind != KIND_CONSTANT;
    return !s.present || from_screen || has_constant_items(f) ? PR_E_ERROR : PR_E_PROP_ITEM;
  }
  const char *item = menu_optmnu_item(l, a->index);
  return item ? result_copy(a, item) : PR_E_PROP_ITEM;
}

// With a source record the text becomes a constant item, refused for items from a screen. Without
// one it goes into the field's own occurrence of that number.
int data_set(prop_access *a) {
  fld_record *f = field_of(a);
  if (a->index < 1) return PR_E_PROP_ITEM;
  Source s = read_source(f);
  std::string v = a->sval ? a->sval : "";
  if (s.present) {
    if (s.kind != KIND_CONSTANT) return PR_E_ERROR;
    if (a->index > kMaxKey) return PR_E_PROP_ITEM;  // item numbers are kept in one byte
    while (!v.empty() && v.back() == ' ') v.pop_back();
    if (v.size() > static_cast<size_t>(kMaxItem)) return PR_E_PROP_VAL;
    // Trailing blanks are gone by now, so "Red  " is kept as "Red" and a text of blanks is passed
    // as null.
    int rc = ext_edit_set_keyed(&f->ext, kEdItem, a->index, v.empty() ? nullptr : v.c_str(), 0);
    if (rc < 0) return PR_E_MALLOC;
  } else if (put_occurrence(f, a->index, v.c_str()) < 0) {
    return PR_E_ERROR;
  }
  menu_optmnu_drop_items(f, 1);
  return 0;
}

// 0 stands for a field without elements or without a list.
int index_get(prop_access *a) {
  fld_record *f = field_of(a);
  if (!f->n_elems || !menu_optmnu_build_items(f, 0)) return prop_result_int(a, 0);
  return prop_result_int(a, menu_optmnu_item_index(&f->elems[0]));
}

int index_set(prop_access *a) {
  fld_record *f = field_of(a);
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  if (!l) return PR_E_NO_SET;
  int rc = prop_check_range(a, 1, l->count);
  if (rc < 0) return rc;
  // Choosing an item means writing its text into the first occurrence. The copy keeps the text
  // independent of the list during the write.
  std::string item = menu_optmnu_item(l, a->ival);
  return put_occurrence(f, 1, item.c_str()) < 0 ? PR_E_ERROR : 0;
}

int size_get(prop_access *a) {
  Source s = read_source(field_of(a));
  return s.present ? prop_result_int(a, s.size) : PR_E_ERROR;
}

// The size is kept in one byte, hence 255. Kind and name are read first because write_source()
// replaces the whole record.
int size_set(prop_access *a) {
  int rc = prop_check_range(a, 0, 255);
  if (rc < 0) return rc;
  Source s = read_source(field_of(a));
  return write_source(field_of(a), s.kind, a->ival, s.name);
}

int source_get(prop_access *a) {
  Source s = read_source(field_of(a));
  if (!s.present) return PR_E_ERROR;
  // A kind above 2 answers 2, which is neither of the settable values.
  int v = s.kind == KIND_CONSTANT ? PV_CONSTANT_DATA : s.kind <= KIND_SCREEN_AT_POPUP ? PV_EXTERNAL_SCREEN : 2;
  return prop_result_int(a, v);
}

int source_set(prop_access *a) {
  fld_record *f = field_of(a);
  Source s = read_source(f);
  int kind;
  if (a->ival == PV_CONSTANT_DATA) {
    kind = KIND_CONSTANT;
  } else if (a->ival == PV_EXTERNAL_SCREEN) {
    // The constant items, keyed 1 to 255, are removed; the count keeps the call to keys that
    // exist.
    for (int key = 1; key <= kMaxKey; ++key)
      if (ext_edit_count(&f->ext, kEdItem, key)) ext_edit_set_keyed(&f->ext, kEdItem, key, nullptr, 0);
    kind = KIND_SCREEN_AT_POPUP;
  } else {
    return PR_E_PROP_VAL;
  }
  // The name is emptied and the size kept; init_set() can later change the fill time and
  // screen_set() gives the name.
  return write_source(f, kind, s.size, "");
}

int init_get(prop_access *a) {
  Source s = read_source(field_of(a));
  if (!s.present) return PR_E_ERROR;
  if (s.kind == KIND_SCREEN_AT_INIT) return prop_result_int(a, PV_FILL_AT_INIT);
  if (s.kind == KIND_SCREEN_AT_POPUP) return prop_result_int(a, PV_FILL_AT_POPUP);
  // A constant source has no fill time.
  return PR_E_PROP;
}

int init_set(prop_access *a) {
  if (a->ival != PV_FILL_AT_POPUP && a->ival != PV_FILL_AT_INIT) return PR_E_PROP_VAL;
  Source s = read_source(field_of(a));
  int kind = a->ival == PV_FILL_AT_INIT ? KIND_SCREEN_AT_INIT : KIND_SCREEN_AT_POPUP;
  return write_source(field_of(a), kind, s.size, s.name);
}

int screen_get(prop_access *a) {
  Source s = read_source(field_of(a));
  if (!s.present || s.kind > KIND_SCREEN_AT_POPUP) return PR_E_PROP;
  return result_copy(a, s.name.c_str());
}

int screen_set(prop_access *a) {
  Source s = read_source(field_of(a));
  return write_source(field_of(a), s.kind, s.size, a->sval ? a->sval : "");
}

// The widget-type rows of this family: the first row whose mask admits
// the widget serves it.
int optmenu_get(prop_access *a) {
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  if (!fw::props::field_mask_applies(field_of(a), row->mask)) return PR_E_PROP;
  return row->get(a);
}

int optmenu_set(prop_access *a) {
  auto *row = static_cast<const prop_row_mask_fn *>(a->row);
  return row->set ? row->set(a) : PR_E_NO_SET;
}

constexpr uint32_t kMenus = wt_bit(WT_OPTION) | wt_bit(WT_COMBO);
// Data widgets share the items and the source; index, size, fill time and screen name are refused
// to them on read.
constexpr uint32_t kMenusAndData = kMenus | wt_bit(WT_DATA);

const prop_row_mask_fn kRows[] = {
    {PR_DROP_DOWN_DATA, 0, kMenusAndData, data_get, data_set},
    {PR_DROP_DOWN_DATA_INDEX, 0, kMenus, index_get, index_set},
    {PR_DROP_DOWN_SIZE, 0, kMenus, size_get, size_set},
    {PR_DROP_DOWN_SOURCE, 0, kMenusAndData, source_get, source_set},
    {PR_DROP_DOWN_INIT, 0, kMenus, init_get, init_set},
    {PR_DROP_DOWN_SCREEN, 0, kMenus, screen_get, screen_set},
    {0, 0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// optmenu_get() and optmenu_set() cast the row to prop_row_mask_fn, so the table and the row code
// must agree with that.
const prop_kind_desc *option_menu_descs() {
  static const prop_kind_desc kDescs[] = {{OBJ_FIELD, kRows, PROP_ROW_MASK_FN, optmenu_get, optmenu_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
