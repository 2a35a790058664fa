// Menu file reader.
#include "screen/menu_file.h"

#include <cstring>
#include <vector>

#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"
#include "screen/form_format.h"

namespace {

int s16(const uint8_t *p) { return fw::be::get_s16(p); }

// Walks tagged entries {length, key, data} from p; calls take(key, data,
// size) for each. The position after the zero length byte, or null when an
// entry runs past `end` or a copy fails.
template <class F>
const uint8_t *walk_tags(const uint8_t *p, const uint8_t *end, F take) {
  // The length byte counts itself and the key, so an entry of length 5 holds 3 data bytes, and a
  // length of 1 cannot be valid.
  while (p < end) {
    int len = *p;
    if (len == 0) return p + 1;
    if (len < 2 || end - p < len) return nullptr;
    if (!take(p[1], p + 2, len - 2)) return nullptr;
    p += len;
  }
  // Reaching the end without a zero length byte is a failure, even when the last entry fits
  // exactly.
  return nullptr;
}

// A heap copy of a zero-terminated string entry (cut at its size).
bool copy_string(char *&to, const uint8_t *data, int size) {
  sm_ffree(to);
  to = mem_strndup(reinterpret_cast<const char *>(data), static_cast<size_t>(size) + 1);
  return to != nullptr;
}

// Gives the string field for a tag key, or null for an unknown key, which the reader skips.
// menu_file_free lists these same keys and uses the result unchecked, so both must change
// together.
char **menu_slot(mn_menu *m, int key) {
  switch (key) {
    case 1: return &m->name;
    case 2: return &m->title;
    case 3: return &m->help_screen;
    case 4: return &m->entry_fnc;
    case 5: return &m->exit_fnc;
    case 17: return &m->help_tag;
  }
  return nullptr;
}

// Keys 2, 4, 5 and 15 have no string slot; the reader takes 15 itself as a number. free_item tries
// keys 1 to 20, so a higher key needs a higher bound there.
char **item_slot(mn_item *i, int key) {
  switch (key) {
    case 1: return &i->name;
    case 3: return &i->help_screen;
    case 6: return &i->label;
    case 7: return &i->control;
    case 8: return &i->submenu_name;
    case 9: return &i->status_text;
    case 10: return &i->memo;
    case 11: return &i->tm_class;
    case 12: return &i->active_pixmap;
    case 13: return &i->inactive_pixmap;
    case 14: return &i->armed_pixmap;
    case 16: return &i->tooltip;
    case 17: return &i->help_tag;
    case 18: return &i->hot_pixmap;
    case 19: return &i->button_label;
    case 20: return &i->toolbar;
  }
  return nullptr;
}

void free_item(mn_item *i) {
  for (int key = 1; key <= 20; ++key)
    if (char **slot = item_slot(i, key)) sm_ffree(*slot);
  sm_ffree(i);
}

}  // namespace

extern "C" {

// Empties the script but leaves the struct to the caller, so a second call finds no menus. The
// submenu pointers of items are borrowed and not followed.
void menu_file_free(mn_script *script) {
  if (!script) return;
  for (mn_menu *m = script->menus; m;) {
    mn_menu *next = m->next;
    for (mn_item *i = m->items; i;) {
      mn_item *n = i->next;
      free_item(i);
      i = n;
    }
    for (int key : {1, 2, 3, 4, 5, 17}) sm_ffree(*menu_slot(m, key));
    sm_ffree(m->spare);
    sm_ffree(m);
    m = next;
  }
  script->menus = nullptr;
  script->n_menus = 0;
}

// An existing link is overwritten, so of two menus with the same name the last one passed wins.
void menu_link_submenu(mn_script *script, mn_menu *menu) {
  if (!script || !menu || !menu->name) return;
  for (mn_menu *m = script->menus; m; m = m->next)
    for (mn_item *i = m->items; i; i = i->next)
      if (i->submenu_name && std::strcmp(i->submenu_name, menu->name) == 0) i->submenu = menu;
}

// Type 1 records start a menu, type 2 records add items to the latest one, and other types are
// skipped. The list is reset without freeing, so the script must not own menus on entry. After -6
// it may hold those read so far, for the caller to release with menu_file_free.
int menu_file_read(cfile *s, mn_script *script) {
  if (!s || !script) return -1;
  script->menus = nullptr;
  script->n_menus = 0;
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_MENU) return -1;
  if (fh.product_version < 1537) return SM_FILVER;
  mn_menu *current = nullptr;
  mn_menu **menu_tail = &script->menus;
  mn_item **item_tail = nullptr;
  std::vector<uint8_t> buf;
  cf_record_header h{};
  while (cf_read_header(s, &h) == 0 && h.type != CF_END_RECORD) {
    long n = h.length - fw::records::header_size(h);
    if (h.type == 1 || h.type == 2) {
      if (n < 0 || n > (1L << 24)) return -6;
      buf.assign(static_cast<size_t>(n), 0);
      if (n && cf_read(s, buf.data(), static_cast<int>(n)) != n) return -6;
      const uint8_t *p = buf.data(), *end = p + n;
      if (h.type == 1) {
        if (n < 2) return -6;
        auto *m = static_cast<mn_menu *>(mem_zalloc(sizeof(mn_menu)));
        if (!m) return -6;
        *menu_tail = m;
        // Linked before its tags are parsed, so a menu that fails halfway can still be reached by
        // menu_file_free.
        menu_tail = &m->next;
        ++script->n_menus;
        current = m;
        item_tail = &m->items;
        m->flags = fw::be::get_u16(p);
        if (!walk_tags(p + 2, end, [&](int key, const uint8_t *d, int size) {
              char **slot = menu_slot(m, key);
              return !slot || copy_string(*slot, d, size);
            }))
          return -6;
      } else {
        // Items need a menu to belong to.
        if (!current) return -6;
        for (int k = 0; k < h.count; ++k) {
          if (end - p < 8) return -6;
          auto *it = static_cast<mn_item *>(mem_zalloc(sizeof(mn_item)));
          if (!it) {
            menu_file_free(script);
            return -6;
          }
          *item_tail = it;
          item_tail = &it->next;
          ++current->n_items;
          it->order = 100;
          it->type = s16(p);
          it->mnemonic = s16(p + 2);
          it->accel = s16(p + 4);
          it->flags = fw::be::get_u16(p + 6);
          // The position returned is where the next item of the record begins.
          p = walk_tags(p + 8, end, [&](int key, const uint8_t *d, int size) {
            if (key == 15) {
              // A shorter entry is ignored and the order stays 100.
              if (size >= 2) it->order = s16(d);
              return true;
            }
            char **slot = item_slot(it, key);
            return !slot || copy_string(*slot, d, size);
          });
          if (!p) return -6;
        }
      }
    }
    // Seeks by the record's own length, which passes over types not handled here and bytes left
    // unread.
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return -6;
  }
  if (cf_error(s)) return -6;  // a damaged record header
  // Linking waits until the whole file is read, because an item may name a menu that comes later.
  for (mn_menu *m = script->menus; m; m = m->next)
    if (m->name && !(m->flags & MN_EXTERNAL)) menu_link_submenu(script, m);
  return 0;
}

}  // extern "C"
