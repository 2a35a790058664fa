// Option menus and combo boxes: the interim item-list builder.
//
// PENDING: option-menu code (menu_optmnu_build_items loading the item screen
// named by the widget's item source, filled at initialisation or when the
// list drops down); until it lands a list is built only from constant items
// (edits 26) or from the texts the widget's own elements show.
#include "display/option_menus.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "screen/edits.h"

namespace {

constexpr int kEdItemSource = 87, kEdItem = 26;

std::string trimmed(const char *s, size_t n) {
  std::string t(s, strnlen(s, n));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool collect(fld_record *f, std::vector<std::string> &out) {
  int len = 0;
  const uint8_t *src = ext_edit_data(&f->ext, kEdItemSource, &len);
  if (src && len >= 1 && src[0] != 2) return false;  // items from a screen
  if (src) {
    for (int key = 1; key <= 255; ++key) {
      int n = 0;
      const uint8_t *d = ext_edit_data_keyed(&f->ext, kEdItem, key, &n);
      if (d) out.push_back(trimmed(reinterpret_cast<const char *>(d), n));
    }
    return true;
  }
  for (int i = 0; i < f->n_elems; ++i)
    if (f->elems[i].text) out.push_back(trimmed(f->elems[i].text, f->length));
  return true;
}

}  // namespace

extern "C" {

menu_optmnu_items *menu_optmnu_list(fld_record *f) {
  return f ? reinterpret_cast<menu_optmnu_items *>(ext_find(&f->ext, OPTMNU_ITEMS_TAG)) : nullptr;
}

menu_optmnu_items *menu_optmnu_build_items(fld_record *f, int) {
  if (!f) return nullptr;
  if (menu_optmnu_items *l = menu_optmnu_list(f)) return l;
  std::vector<std::string> items;
  if (!collect(f, items)) return nullptr;
  size_t bytes = 0;
  for (const std::string &s : items) bytes += s.size() + 1;
  auto *l = reinterpret_cast<menu_optmnu_items *>(ext_new(OPTMNU_ITEMS_TAG, sizeof(menu_optmnu_items) + bytes));
  if (!l) return nullptr;
  l->count = static_cast<int32_t>(items.size());
  l->bytes = static_cast<int32_t>(bytes);
  char *p = l->texts;
  for (const std::string &s : items) {
    std::memcpy(p, s.c_str(), s.size() + 1);
    p += s.size() + 1;
  }
  fld_ext_add(f, &l->node);  // sets the list's tag bit (0x40)
  return l;
}

void menu_optmnu_drop_items(fld_record *f, int flag) {
  if (f && flag == 1) fld_ext_remove(f, OPTMNU_ITEMS_TAG, 1);
}

const char *menu_optmnu_item(const menu_optmnu_items *l, int n) {
  if (!l || n < 1 || n > l->count) return nullptr;
  const char *p = l->texts;
  while (--n > 0) p += std::strlen(p) + 1;
  return p;
}

int menu_optmnu_item_index(fld_element *e) {
  if (!e || !e->field || !e->text) return 0;
  menu_optmnu_items *l = menu_optmnu_list(e->field);
  std::string text = trimmed(e->text, e->field->length);
  for (int n = 1; l && n <= l->count; ++n)
    if (text == menu_optmnu_item(l, n)) return n;
  return 0;
}

}  // extern "C"
