// Building the area list of a report format: from layout-area separators
// where the screen has them, else from "<<" markers in its lines.
#include <cstring>
#include <string>

#include "report/engine/helpers.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_widgets_internal.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Derives a sorted list of named areas from a format screen and its widgets, and offers lookup and
// release of that list. One layout box on the screen selects the separator pass; otherwise the
// marker pass reads names out of widget texts. Both passes share a builder that finds or inserts
// an area by name and adds lines to it in line order. Trimming comes last, when each area has its
// full set of lines, and turns blank edge lines into spaces. If memory runs out, the partial list
// is freed and none is handed out.
enum { PA_Y = 42, PA_CELL_H = 45, kMaxName = 255 };

// The first blank-delimited word of a text, at most 255 characters.
std::string first_word(const char *text, size_t n) {
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  // A NUL ends the word too, and text holding nothing but blanks gives an empty word, which is a
  // valid area name.
  size_t j = i;
  while (j < n && text[j] && text[j] != ' ' && j - i < kMaxName) ++j;
  return std::string(text + i, j - i);
}

// Holds the list until it is handed to the caller or freed; failed records an allocation that did
// not succeed, so the passes can stop early.
struct Builder {
  rw_area *list = nullptr;
  bool failed = false;
};

rw_area *find_or_insert(Builder &b, const std::string &name) {
  // Walking the links rather than the nodes lets an insertion at the head work like one in the
  // middle. The walk stops at the first name not below the wanted one, which is either the match
  // or the insertion point.
  rw_area **link = &b.list;
  while (*link && std::strcmp((*link)->name, name.c_str()) < 0) link = &(*link)->next;
  if (*link && name == (*link)->name) return *link;
  auto *a = static_cast<rw_area *>(rw_malloc(sizeof(rw_area)));
  if (!a || !(a->name = rw_strndup(name.c_str(), -1))) {
    rw_free(a);
    b.failed = true;
    return nullptr;
  }
  a->next = *link;
  *link = a;
  return a;
}

void add_line(Builder &b, rw_area *a, int line, int width) {
  auto *l = static_cast<rw_area_line *>(rw_malloc(sizeof(rw_area_line)));
  if (!l) {
    b.failed = true;
    return;
  }
  l->line = line;
  l->width = width;
  // Lines may arrive for an area that already has some, so the place is searched; an equal line
  // number goes after the existing one.
  rw_area_line **link = &a->lines;
  while (*link && (*link)->line <= line) link = &(*link)->next;
  l->next = *link;
  *link = l;
}

bool has_widgets(const rw_widget_set *set, int line) { return rw_widgets_line_first(set, line) >= 0; }

// A separator names the lines above it, back to the previous separator; lines below the last
// separator join no area. Separators with the same or no name feed one area.
void from_separators(Builder &b, scr_record *s, const rw_widget_set *set) {
  bool presentation = s->wkind != 1;
  long cell = 100;
  if (presentation) {
    cell = ext_pi_get(obj_ext_of(s), PA_CELL_H, nullptr) ? static_cast<long>(fw::report::pi_number(s, PA_CELL_H)) * 100
                                                        : 10000;
    if (cell <= 0) cell = 10000;
  }
  bool compat = s->sflags & SF_RW_OLD_COMPATIBLE;
  int next_line = 0, base = 0;
  for (obj_box *box = s->boxes; box && !b.failed; box = box->next) {
    if (!(box->bflags & BF_LAYOUT)) continue;
    int len = 0;
    const uint8_t *name = ext_edit_data(obj_ext_of(box), ED_NAMED, &len);
    rw_area *a = find_or_insert(b, name ? first_word(reinterpret_cast<const char *>(name), len) : "");
    if (!a) return;
    long pos = box->top * cell;
    if (presentation && ext_pi_get(obj_ext_of(box), PA_Y, nullptr))
      pos = static_cast<long>(fw::report::pi_number(box, PA_Y) * 100);
    int line = static_cast<int>(pos / cell), hundredths = static_cast<int>(pos * 100 / cell);
    // Width 255 marks a line with widgets, 0 an empty one that trim may remove.
    for (int l = next_line; l < line; ++l) add_line(b, a, l, has_widgets(set, l) ? 255 : 0);
    bool on_line = has_widgets(set, line);
    if (on_line) add_line(b, a, line, 255);
    next_line = line + 1;
    a->height = hundredths - base + (compat && on_line ? 100 : 0);
    // The separator takes up one line itself. On a screen with cell 100, separators at 3 and 7
    // give heights of 300 and 700 - 400 = 300.
    base = hundredths + 100;
  }
}

// The marker of a line: walking its widgets from the right, the first
// "<<" in a widget's text ends the used width there and names the area.
void from_markers(Builder &b, const rw_widget_set *set) {
  for (int line = 0; line < rw_widgets_line_count(set) && !b.failed; ++line) {
    int width = 0;
    std::string name;
    for (int i = rw_widgets_line_last(set, line); i >= 0; i = rw_widgets_prev(set, i)) {
      int column = rw_widget_attr(set, i, RW_WA_COLUMN, nullptr);
      width = column;
      const char *text = nullptr;
      rw_widget_attr(set, i, RW_WA_TEXT, &text);
      if (!text) continue;
      int length = rw_widget_attr(set, i, RW_WA_LENGTH, nullptr);
      // The copy is bounded by the widget's length as well as by a NUL; a length of 0 or less
      // gives an empty text without a marker.
      std::string shown(text, strnlen(text, static_cast<size_t>(length > 0 ? length : 0)));
      size_t at = shown.find("<<");
      if (at != std::string::npos) {
        // With "Total<<sum" at column 10, the used width is 15 and the area is "sum".
        width = column + static_cast<int>(at);
        name = first_word(shown.c_str() + at + 2, shown.size() - at - 2);
        break;
      }
      width = column + length;
    }
    if (width == 0) continue;
    rw_area *a = find_or_insert(b, name);
    if (!a) return;
    add_line(b, a, line, width);
    a->height += 100;
  }
}

// Blank lines before the first and after the last line with content
// become the area's spaces.
void trim(rw_area *a) {
  while (a->lines && a->lines->width == 0) {
    rw_area_line *l = a->lines;
    a->lines = l->next;
    rw_free(l);
    a->space_before += 100;
  }
  rw_area_line *last = nullptr;
  for (rw_area_line *l = a->lines; l; l = l->next)
    if (l->width) last = l;
  // With blank lines only, the loop above has already turned them all into space before.
  if (!last) return;
  // Everything after the last line with content is blank. Blank lines between content lines stay,
  // and the height is untouched because it includes both spaces.
  for (rw_area_line *l = last->next; l;) {
    rw_area_line *next = l->next;
    rw_free(l);
    a->space_after += 100;
    l = next;
  }
  last->next = nullptr;
}

}  // namespace

extern "C" {

int rw_areas_build(scr_record *screen, const rw_widget_set *widgets, rw_area **list) {
  // Cleared first, so every failure leaves the caller with a null list.
  if (list) *list = nullptr;
  if (!screen || !list) return -1;
  Builder b;
  bool separators = false;
  for (obj_box *box = screen->boxes; box && !separators; box = box->next) separators = box->bflags & BF_LAYOUT;
  if (separators) from_separators(b, screen, widgets);
  else from_markers(b, widgets);
  if (b.failed) {
    rw_areas_free(b.list);
    return -1;
  }
  for (rw_area *a = b.list; a; a = a->next) trim(a);
  *list = b.list;
  return 0;
}

void rw_areas_free(rw_area *list) {
  while (list) {
    rw_area *next = list->next;
    for (rw_area_line *l = list->lines; l;) {
      rw_area_line *n = l->next;
      rw_free(l);
      l = n;
    }
    rw_free(list->name);
    rw_free(list);
    list = next;
  }
}

rw_area *rw_area_find(rw_area *list, const char *name) {
  if (!name) return nullptr;
  for (rw_area *a = list; a; a = a->next) {
    int c = std::strcmp(a->name, name);
    if (c == 0) return a;
    // The list is in ascending order, so a greater name proves the wanted one absent.
    if (c > 0) break;
  }
  return nullptr;
}

}  // extern "C"
