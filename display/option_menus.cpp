// Option menus and combo boxes: building, caching and dropping item lists.
#include "display/option_menus.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/video.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"

namespace {

constexpr int kEdItemSource = 87, kEdItem = 26;
constexpr int kWalkFlags = 3089;

struct OptmnuState {
  int building_id = 0;   // object id of the widget whose list a source screen builds
  int building = 0;      // nesting of source-screen reads
  menu_optmnu_popup popup{};  // the open drop-down
};
OptmnuState &state() {
  static OptmnuState st;
  return st;
}

// The length limit lets data without a closing zero byte be read. Only trailing blanks go, so " AB
// " becomes " AB" and an all-blank text becomes empty.
std::string trimmed(const char *s, size_t n) {
  std::string t(s, strnlen(s, n));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool is_option_widget(const fld_record *f) { return f && (f->widget_type == WT_OPTION || f->widget_type == WT_COMBO); }

struct Source {
  int kind = OPTMNU_SRC_OWN;
  int rows = 0;
  std::string screen;
};

// The edit's first byte is the kind, the second the row count, and the rest the screen name, which
// need not be zero-ended. Bytes 1, 6, 'A', 'B' give kind 1, 6 rows and screen "AB". Without the
// edit the defaults stand: the widget's own occurrences and 0 rows.
Source source_of(fld_record *f) {
  Source s;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, kEdItemSource, &len);
  if (!d || len < 1) return s;
  s.kind = d[0];
  s.rows = len > 1 ? d[1] : 0;
  if (len > 2) s.screen = std::string(reinterpret_cast<const char *>(d + 2), strnlen(reinterpret_cast<const char *>(d + 2), len - 2));
  return s;
}

// Frees the nodes but keeps the list header, so the header can be refilled or marked for
// rebuilding while the field still holds it.
void free_items(menu_optmnu_items *l) {
  for (menu_optmnu_item_node *n = l->first; n;) {
    menu_optmnu_item_node *next = n->next;
    sm_ffree(n->text);
    sm_ffree(n);
    n = next;
  }
  l->first = nullptr;
  l->count = 0;
}

// Appends, so the list must be empty on entry. On a failed allocation it returns -1 with the
// earlier nodes still linked and counted, and the caller releases them with free_items.
int fill(menu_optmnu_items *l, const std::vector<std::string> &texts) {
  menu_optmnu_item_node **tail = &l->first;
  // A GUI driver's list shows the texts as the terminal's output map has them.
  const unsigned char *map = fw::display::gui() ? disp_out_charmap : nullptr;
  for (std::string t : texts) {
    if (map)
      for (char &c : t) c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    auto *n = static_cast<menu_optmnu_item_node *>(sm_fmalloc(sizeof(menu_optmnu_item_node)));
    char *text = static_cast<char *>(sm_fmalloc(t.size() + 1));
    if (!n || !text) {
      sm_ffree(n);
      sm_ffree(text);
      return -1;
    }
    std::memcpy(text, t.c_str(), t.size() + 1);
    n->next = nullptr;
    n->text = text;
    *tail = n;
    tail = &n->next;
    ++l->count;
  }
  return 0;
}

void stored_texts(fld_record *f, std::vector<std::string> &out) {
  for (int n = 1;; ++n) {
    int len = 0;
    const uint8_t *d = ext_edit_find_nth(&f->ext, kEdItem, -1, n, &len);
    if (!d) break;
    // Each record carries its item number as its key byte.
    if (len < 1) continue;
    // The text starts after the key byte, so a record holding only that byte gives an empty item.
    out.push_back(trimmed(reinterpret_cast<const char *>(d + 1), static_cast<size_t>(len - 1)));
  }
}

// A field without elements adds nothing and still counts as success; the builder then supplies one
// empty item.
int own_texts(fld_record *f, std::vector<std::string> &out) {
  if (!f->n_elems) return 0;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(f->screen);
  const int field = f->elems[0].number;
  const int used = sm_num_occurs(field);
  for (int occ = 1; occ <= used; ++occ) {
    const char *t = sm_o_fptr(field, occ);
    // A missing text still takes a place, because item n must stay occurrence n: choosing it
    // scrolls the widget to that occurrence.
    out.push_back(t ? trimmed(t, std::strlen(t)) : std::string());
  }
  exe_set_current_screen(was);
  return 0;
}

// Walks the source screen's fields in tab order, one item per field and
// occurrence visited.
int screen_texts(fld_record *f, const std::string &name, std::vector<std::string> &out) {
  // Reads can nest, so the outer widget's id is kept and put back at the end. While the count is
  // above 0, menu_optmnu_drop_items leaves lists alone.
  OptmnuState &st = state();
  const int saved_id = st.building_id;
  st.building_id = obj_id_of(0, f);
  ++st.building;
  // Opening the source screen says nothing while messages are off already or
  // a screen tool drives the run; otherwise the open reports its own error
  // with the screen's name.
  const bool quiet = msg_suppressed() || (sm_inquire(I_INXFORM) & 0xC);
  const int was_quiet = msg_suppress(quiet ? 1 : msg_suppressed());
  const int opened = name.empty() ? -1 : sm_r_window(name.c_str(), 0, 0);
  msg_suppress(was_quiet);
  int rc = 0;
  if (opened != 0) {
    rc = -1;
  } else {
    int occ = 0;
    const int first = nav_next_field(-1, &occ, kWalkFlags, 1);
    int at = first, at_occ = occ;
    while (at >= 0) {
      // An occurrence shown on screen is the element itself.
      const char *t = at_occ ? sm_o_fptr(at + 1, at_occ) : sm_fptr(at + 1);
      out.push_back(t ? trimmed(t, std::strlen(t)) : std::string());
      int next_occ = at_occ;
      const int next = nav_next_field(at, &next_occ, kWalkFlags, 1);
      // The walk ends when there is no next field, or when it comes round to the first field and
      // occurrence; a screen with one such stop gives one item. The size limit ends a walk that
      // never returns to its start.
      if (next < 0 || (next == first && next_occ == occ) || out.size() > 100000) break;
      at = next;
      at_occ = next_occ;
    }
    // The texts were copied into strings during the walk, so nothing in the result points into the
    // window being closed.
    sm_close_window();
  }
  --st.building;
  st.building_id = saved_id;
  return rc;
}

}  // namespace

extern "C" {

// The cast relies on the extension node being the first member of menu_optmnu_items. A list marked
// for rebuilding is returned too.
menu_optmnu_items *menu_optmnu_list(fld_record *f) {
  return f ? reinterpret_cast<menu_optmnu_items *>(ext_find(&f->ext, OPTMNU_ITEMS_TAG)) : nullptr;
}

int menu_optmnu_own_occurrences(fld_record *f) {
  return is_option_widget(f) && !ext_edit_data(&f->ext, kEdItemSource, nullptr) ? 1 : 0;
}

int sm_optmnu_id(void) { return state().building_id; }

// This is the live object, not a copy: menu_optmnu_select sets owner and list for fentry and puts
// the former values back when it ends.
menu_optmnu_popup *menu_optmnu_popup_state(void) { return &state().popup; }

// Returns the cached list unless it is marked for rebuilding. A rebuild reuses the header, so the
// list's address stays the same while its nodes and texts are replaced.
menu_optmnu_items *menu_optmnu_build_items(fld_record *f, int start) {
  if (!is_option_widget(f)) return nullptr;
  menu_optmnu_items *l = menu_optmnu_list(f);
  if (l && !l->rebuild) return l;
  const Source src = source_of(f);
  // At screen start only lists of the read-once kind are built; the others wait for their first
  // use.
  if (start && src.kind != OPTMNU_SRC_SCREEN_ONCE) return nullptr;
  if (start && !ext_edit_data(&f->ext, kEdItemSource, nullptr)) return nullptr;
  if (l) {
    free_items(l);
  } else {
    l = reinterpret_cast<menu_optmnu_items *>(ext_new(OPTMNU_ITEMS_TAG, sizeof(menu_optmnu_items)));
    if (!l) return nullptr;
    // Once added, the list belongs to the field and goes through fld_ext_remove; until then it has
    // to be freed here.
    if (!fld_ext_add(f, &l->node)) {  // sets the list's tag bit (0x40)
      sm_ffree(l);
      return nullptr;
    }
  }
  l->kind = src.kind;
  l->rows = src.rows;
  l->count = 0;
  l->first = nullptr;
  // Cleared before the texts are read: if opening the source screen asks for this same widget's
  // list, the call gets the still empty list instead of opening the screen again.
  l->rebuild = 0;
  std::vector<std::string> texts;
  int rc = 0;
  if (src.kind == OPTMNU_SRC_STORED)
    stored_texts(f, texts);
  else if (src.kind == OPTMNU_SRC_OWN)
    rc = own_texts(f, texts);
  else
    rc = screen_texts(f, src.screen, texts);
  // A successful build has at least one item, since the key handler does not take keys for an
  // empty list.
  if (rc == 0 && texts.empty()) texts.emplace_back();
  if (rc == 0) rc = fill(l, texts);
  // The empty header stays on the field, marked so that the next call tries again.
  if (rc != 0) {
    free_items(l);
    l->rebuild = 1;
    return nullptr;
  }
  return l;
}

void menu_optmnu_prebuild(scr_record *s) {
  if (!s) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table ? s->elem_table[i] : nullptr;
    // One call per field: its first element.
    if (e && e->field && e == &e->field->elems[0]) menu_optmnu_build_items(e->field, 1);
  }
}

void menu_optmnu_drop_items(fld_record *f, int free_it) {
  menu_optmnu_items *l = menu_optmnu_list(f);
  // Neither form of dropping happens during a source-screen read or while the drop-down is
  // opening, even with free_it set.
  if (!l || state().building || state().popup.opening) return;
  if (free_it) {
    menu_optmnu_free_list(f);
  } else if (l->kind != OPTMNU_SRC_SCREEN_ONCE) {
    // Only a mark: the item texts stay valid until the next build. Read-once lists are not marked
    // and so keep their items between uses.
    l->rebuild = 1;
  }
}

void menu_optmnu_free_list(fld_record *f) {
  menu_optmnu_items *l = menu_optmnu_list(f);
  if (!l) return;
  menu_optmnu_popup &pop = state().popup;
  // The selection loop takes its list from the popup state after stepping, and a null there makes
  // it skip the store instead of using freed memory.
  if (pop.list == l) pop.list = nullptr;
  free_items(l);
  fld_ext_remove(f, OPTMNU_ITEMS_TAG, 1);
}

void menu_optmnu_drop_all(scr_record *s) {
  if (!s) return;
  // The screen is going: its lists go whatever is being built or shown.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table ? s->elem_table[i] : nullptr;
    if (e && e->field && e == &e->field->elems[0]) menu_optmnu_free_list(e->field);
  }
}

const char *menu_optmnu_item(const menu_optmnu_items *l, int n) {
  if (!l || n < 1 || n > l->count) return nullptr;
  const menu_optmnu_item_node *p = l->first;
  while (p && --n > 0) p = p->next;
  return p ? p->text : nullptr;
}

// Returns the 1-based number of the first matching item, so of two equal items the later is never
// reported. 0 means no match, no text or no list.
int menu_optmnu_item_index(fld_element *e) {
  if (!e || !e->field || !e->text) return 0;
  menu_optmnu_items *l = menu_optmnu_list(e->field);
  if (!l) return 0;
  // Over the data length: a shifting field holds more than it shows.
  size_t len = e->field->length;
  if (const fld_shift_info *sh = edit_shift_rec(e->field); sh && sh->max_length > len) len = sh->max_length;
  int n = 1;
  for (const menu_optmnu_item_node *p = l->first; p; p = p->next, ++n) {
    // Compared over the field's length, blanks standing for the text's end.
    bool same = true;
    const size_t tl = std::strlen(p->text);
    for (size_t i = 0; i < len && same; ++i) {
      const char a = e->text[i] ? e->text[i] : ' ';
      const char b = i < tl ? p->text[i] : ' ';
      same = a == b;
      // The element's text ends here, so what remains of the item must be blank. With text "AB" in
      // a field of length 5, items "AB" and "AB " match, while "ABC" already differs at the third
      // character.
      if (!e->text[i]) {
        for (size_t j = i; j < tl && same; ++j) same = p->text[j] == ' ';
        break;
      }
    }
    if (same) return n;
  }
  return 0;
}

}  // extern "C"
