// Type-ahead matching: one matcher walks candidates through a pair of
// callbacks; fields and list items each give theirs.
#include "display/menus.h"
#include "executive/key_typeahead.h"

#include <cctype>

#include "display/display.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Search flags of the field walk: those of the tab-order search
// (navigation.h).
enum {
  SRCH_MENU = NAV_MENU,         // a menu screen: menu items and buttons only
  SRCH_ALT = VF_CARD,           // the key carried Alt
  SRCH_GROUP = VF_GROUP,        // group scope
  SRCH_SEARCH = VF_OFFSCREEN,   // option IN_SEARCH: arrays walked occurrence by occurrence
  SRCH_LABELS = VF_LABEL,       // labels are candidates (the field after one takes the cursor)
  SRCH_NO_EDITS = NAV_NO_EDITS, // next-field and previous-field edits ignored
  SRCH_GROUP_ALL = VF_CHANGE,
};

int to_upper(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
int to_lower(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
bool is_lower(int c) { return c >= 'a' && c <= 'z'; }
bool is_upper(int c) { return c >= 'A' && c <= 'Z'; }

int fold(int c, int mode) {
  switch (mode) {
    case 2: return is_lower(c) ? to_upper(c) : c;
    case 4: return is_upper(c) ? to_lower(c) : c;
    case 6: return is_lower(c) ? to_upper(c) : is_upper(c) ? to_lower(c) : c;
    default: return c;
  }
}

// The first significant character of a text for the typed character.
int first_significant(const char *text, int typed, int mode) {
  const bool digit = std::isdigit(typed) != 0, letter = std::isalpha(typed) != 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    const int c = *p;
    if (c == ' ') continue;
    if (mode == 2 && is_lower(c)) continue;
    if (mode == 4 && is_upper(c)) continue;
    if (digit && std::ispunct(c)) continue;
    if (letter && !std::isalpha(c)) continue;
    return c;
  }
  return 0;
}

// The next field in tab order after a position (element number from 1) and
// occurrence: an element number, 0 when none; the occurrence is that of a
// scrolled-out row when the search walks occurrences, else 0.
int next_field(int from, int *occ, int flags) {
  int o = *occ;
  const int idx = nav_next_field(from - 1, &o, flags, 1);
  if (idx < 0) return 0;
  int number = idx + 1;
  if (o) {
    // The element that shows the occurrence, when one does.
    int shown = o;
    if (const int n = edit_elem_for_occ(number, &shown)) {
      number = n;
      o = shown;
    }
  }
  *occ = o;
  return number;
}

struct FieldWalk {
  scr_record *screen;
  int flags;
};

fld_element *element_of(scr_record *s, int no) {
  return no >= 1 && no <= static_cast<int>(s->n_elems) ? s->elem_table[no - 1] : nullptr;
}

const char *field_candidate(int position, int occurrence, int *index, void *data) {
  auto *w = static_cast<FieldWalk *>(data);
  fld_element *e = element_of(w->screen, position);
  if (!e) return nullptr;
  switch (e->field->widget_type) {
    case WT_TEXT: case WT_MULTILINE: case WT_HSCALE: case WT_VSCALE: case WT_COMBO: case WT_BLOB:
    case WT_ACTIVEX:
      return nullptr;
    default: break;
  }
  const char *text = sm_o_fptr(position, occurrence);
  if (!text) return nullptr;
  const int pos = fld_mnemonic_pos(e, text);
  if (pos == -1) return nullptr;
  if (pos == -2) {
    const int wt = e->field->widget_type;
    const bool group_only = (w->flags & SRCH_GROUP) && !(w->flags & SRCH_GROUP_ALL);
    if (wt != WT_DATA && !(wt == WT_LIST && group_only)) return nullptr;
  }
  *index = pos;
  return text;
}

void field_next(int *position, int *occurrence, void *data) {
  auto *w = static_cast<FieldWalk *>(data);
  *position = next_field(*position, occurrence, w->flags);
}

struct ListWalk {
  const key_item_list *list;
};

const char *list_candidate(int position, int, int *index, void *data) {
  auto *w = static_cast<ListWalk *>(data);
  *index = -1;
  return position >= 1 && position <= w->list->n_items ? w->list->texts[position - 1] : nullptr;
}

void list_next(int *position, int *, void *data) {
  auto *w = static_cast<ListWalk *>(data);
  *position = *position >= w->list->n_items ? 1 : *position + 1;
}

}  // namespace

extern "C" {

int key_typeahead_fold_mode(void) {
  // A character-mode menu in use folds by 6.
  if (menu_driver_mode() != -1) return 6;
  return sm_option(OPT_IN_MNUFOLD, RT_OPTION_QUERY);
}

int key_typeahead_match(int character, int *position, int *occurrence, key_ta_candidate_fn candidate,
                        key_ta_next_fn next, void *data) {
  const int mode = key_typeahead_fold_mode();
  const int typed = character & 0xff;
  const int folded = fold(typed, mode);
  const int start_pos = *position, start_occ = *occurrence;
  int pos = start_pos, occ = start_occ;
  int found = 0, found_pos = start_pos, found_occ = start_occ;
  do {
    int index = -1;
    const char *text = candidate(pos, occ, &index, data);
    if (text) {
      int c;
      if (index >= 0) {
        // An index past the end compares as the terminator.
        int len = 0;
        while (len <= index && text[len]) ++len;
        c = len > index ? static_cast<unsigned char>(text[index]) : 0;
      } else {
        c = first_significant(text, typed, mode);
      }
      if (c && (c == typed || c == folded)) {
        if (++found == 1) {
          found_pos = pos;
          found_occ = occ;
        } else {
          break;
        }
      }
    }
    const int before_pos = pos, before_occ = occ;
    next(&pos, &occ, data);
    if (pos == before_pos && occ == before_occ) break;  // a walk that cannot move
  } while (pos != start_pos || occ != start_occ);
  *position = found_pos;
  *occurrence = found_occ;
  return found == 0 ? TA_NONE : found > 1 ? TA_MANY : TA_UNIQUE;
}

int key_typeahead_field(int key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->n_elems) return 0;
  int flags;
  const int alt_bit = (key & JK_FKEY) ? JK_ALT_2 : JK_ALT_1;
  if (s->sflags & SF_MENU) {
    flags = 0x401;
    key &= ~alt_bit;
  } else if (key & alt_bit) {
    flags = 0x442;
    key &= ~alt_bit;
  } else {
    flags = s->cur_elem && s->cur_elem->field->widget_type == WT_LIST ? 0x404 : 0x440;
  }
  if (sm_option(OPT_IN_SEARCH, RT_OPTION_QUERY) == 1) flags |= SRCH_SEARCH;

  int start;
  if (s->cur_elem) {
    start = s->cur_elem->number;
  } else {
    disp_place_cursor(s);
    start = disp_element_at(s, s->cursor_row, s->cursor_col);
    if (start <= 0) return 0;
  }
  FieldWalk walk{s, flags};
  int occ = 0;
  int pos = next_field(start, &occ, flags);
  if (!pos) return 0;
  const int r = key_typeahead_match(key & 0xff, &pos, &occ, field_candidate, field_next, &walk);
  if (r & TA_NONE) return 0;
  bool unique = r == TA_UNIQUE;
  // A match that cannot take the cursor itself (a label) hands it on to the
  // field after it.
  if (nav_can_enter(pos - 1, occ, flags & ~SRCH_LABELS) != 1) {
    unique = false;
    pos = next_field(pos, &occ, flags & ~SRCH_NO_EDITS);
    if (!pos) return 0;
  }
  sm_o_gofield(pos, occ);
  return unique && occ == 0 ? 1 : -1;
}

int key_typeahead_list(int character, int *item, const key_item_list *list) {
  if (!list || list->n_items <= 0) return -1;
  ListWalk walk{list};
  int pos = *item >= list->n_items || *item < 0 ? 1 : *item + 1;
  int occ = 0;
  const int r = key_typeahead_match(character, &pos, &occ, list_candidate, list_next, &walk);
  if (r & TA_NONE) {
    *item = pos;
    return -1;
  }
  *item = pos;
  return 0;
}

}  // extern "C"
