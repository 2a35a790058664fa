// Colour settings, their resolution into attribute bits, and element, box,
// text and screen attributes.
#include "screen/colours.h"
#include "screen/screen_state.h"

#include <algorithm>
#include <cstring>

#include "display/marking.h"
#include "foundation/hooks/report_writer.h"
#include "screen/colour_tables.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/texts_boxes.h"

using fw::screen::notify;

namespace fw::screen {

// The tables live in the screen state. A load or release assigns over this same object, so a row
// pointer taken from it must not be kept across either.
ColourTables &tables() { return fw::screen::state().colours; }

// Works by binary search, so the table must be sorted by name, as parse_names and colmap_name_add
// leave it. The match is exact in case, unlike colmap_style_code. Among rows of equal name the
// first one in the file wins, because the sort is stable.
const color_name_entry *obj_color_name_find(const char *name, const std::vector<color_name_entry> &table) {
  if (!name) return nullptr;
  auto it = std::lower_bound(table.begin(), table.end(), name,
                             [](const color_name_entry &e, const char *n) { return e.name < n; });
  return it != table.end() && it->name == name ? &*it : nullptr;
}

const std::vector<color_name_entry> &colmap_names() { return tables().names; }
// The definition lands in the row's alias field. When it is not empty, color_resolve follows it to
// another row and ignores the value given here. Adding may move the rows, so earlier row pointers
// become invalid.
bool colmap_name_add(const std::string &name, uint32_t value, const std::string &definition) {
  auto &names = tables().names;
  if (obj_color_name_find(name.c_str(), names)) return false;
  names.push_back(color_name_entry{value, name, definition});
  std::stable_sort(names.begin(), names.end(),
                   [](const color_name_entry &a, const color_name_entry &b) { return a.name < b.name; });
  return true;
}
const std::vector<color_name_entry> &colmap_report_names() { return tables().report_names; }
const std::vector<color_class_entry> &colmap_classes() { return tables().classes; }
// A slot out of range yields a shared empty class whose used flag is false, so callers can read
// the result without a null test.
const device_class &colmap_device_class(int slot) {
  static const device_class none;
  return slot >= 0 && slot < DEVICE_CLASS_SLOTS ? tables().classes_dev[slot] : none;
}

}  // namespace fw::screen

namespace {

using fw::screen::tables;

// The low byte 2 marks a class code and the bits above it carry the class number: class 3 gives
// 0x0302. color_resolve takes it apart again.
constexpr uint32_t class_code(int n) { return static_cast<uint32_t>(n) * 256 + 2; }

// Asks the report writer for another default class where it may name one.
uint32_t rw_default(uint32_t code, void *object) {
  return rw_hook ? static_cast<uint32_t>(rw_hook(RW_OP_COLOUR, static_cast<int>(code), object)) : code;
}

uint32_t widget_default(fld_record *f) {
  switch (f->widget_type) {
    case WT_DATA: case WT_TEXT: return class_code(3);
    case WT_LABEL: return rw_default(class_code(2), f);
    case WT_LINK: return class_code(2);
    case WT_MULTILINE: return class_code(4);
    case WT_PUSH: return rw_default(class_code(5), f);
    case WT_TOGGLE: return class_code(6);
    case WT_RADIO: return class_code(7);
    case WT_CHECK: return class_code(14);
    case WT_OPTION: return class_code(8);
    case WT_LIST: return class_code(9);
    case WT_HSCALE: case WT_VSCALE: return class_code(10);
    case WT_COMBO: return class_code(16);
    case WT_BLOB: return class_code(30);
    case WT_TAB_CARD: return class_code(31);
    case WT_ACTIVEX: return class_code(29);
    default: return class_code(0);  // no class: unresolved
  }
}

// A box may carry several kind bits; the first test that matches decides, so the order of these
// lines matters. Class 13 is left for a box with none of them.
uint32_t box_default(obj_box *b) {
  if (b->bflags & BF_BOX) return class_code(12);
  if (b->bflags & BF_LAYOUT) return rw_default(class_code(19), b);
  if (b->bflags & BF_GRID) return class_code(18);
  if (b->bflags & BF_GRAPH) return class_code(17);
  if (b->bflags & BF_DECK) return class_code(32);
  return class_code(13);
}

// The code of a setting: kind 1 named, kind 2 the default class.
uint32_t code_of(ext_node *const *list, int type, bool background, uint32_t def, const char **name) {
  int kind = obj_color_edit(list, type, name);
  // A missing setting or an unknown kind gives 0, and the background flag is kept off it so that 0
  // goes on meaning "leave the attribute alone". Class 3 as a background becomes 0x8302.
  uint32_t code = kind == 1 ? 1 : kind == 2 ? def : 0;
  if (code && background) code |= COLOR_BACKGROUND_CODE;
  return code;
}

void apply_to(uint32_t code, const char *name, uint32_t &mask, uint32_t &bits) {
  color_resolve(code, &mask, &bits, name);
}

// Background bits a transparent object takes over: its enclosing box's, else
// the screen's.
uint32_t inherited_background(void *object, scr_record *s) {
  obj_box *b = fld_container_box(object);
  // The enclosing box's attribute is read as stored, so it must be up to date before anything
  // inside it is computed.
  return (b ? b->attr : s->attr) & 0xC700;
}

// Recomputes a box or text attribute; returns the new one.
uint32_t recompute(void *object, scr_record *s, uint32_t attr, uint32_t fg, const char *fg_name,
                   uint32_t bg, const char *bg_name) {
  // All ones and zero stand for "keep everything, add nothing". Each setting then narrows the mask
  // and fills in its own bits.
  uint32_t mask = ~0u, bits = 0;
  apply_to(fg, fg_name, mask, bits);
  apply_to(bg, bg_name, mask, bits);
  uint32_t v = (attr & mask) | bits;
  // B_INHERITED itself is not cleared, so the next computation knows to inherit again. With 0x4007
  // inside a box of attribute 0x0107 the result is 0x4107.
  if (v & B_INHERITED) v = (v & ~0x8700u) | inherited_background(object, s);
  return v;
}

}  // namespace

extern "C" {

// The edit's first byte is the kind, and for kind 1 the colour name follows it. The name returned
// points into the edit's data, so a caller that looks up a second setting copies it first.
int obj_color_edit(ext_node *const *list, int type, const char **name) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  if (name) *name = nullptr;
  if (!d || len < 1) return 0;
  if (d[0] == 1 && name) *name = len > 1 ? reinterpret_cast<const char *>(d + 1) : "";
  return d[0];
}

uint32_t fld_widget_color(fld_record *f, int type, const char **name) {
  // The default class is worked out before the kind of the setting is known, so for labels and
  // push buttons the report writer is asked even when a named colour is set.
  return f ? code_of(&f->ext, type, type == ED_BG_COLOR, widget_default(f), name) : 0;
}

uint32_t text_color_code(obj_display_text *t, int type, const char **name) {
  return t ? code_of(&t->ext, type, type == ED_BG_COLOR, rw_default(class_code(11), t), name) : 0;
}

uint32_t box_color_code(obj_box *b, int type, const char **name) {
  return b ? code_of(&b->ext, type, type == ED_BG_COLOR, box_default(b), name) : 0;
}

uint32_t scr_color_code(scr_record *s, int type, const char **name) {
  if (!s) return 0;
  uint32_t def = type == ED_BG_COLOR ? class_code(1) : class_code(15);
  // Every type except ED_BORDER_FG counts as a background here. The screen's own background gives
  // 0x8102 and the border's background 0x8F02.
  return code_of(&s->ext, type, type != ED_BORDER_FG, def, name);
}

// Turns a code into a mask of attribute bits to keep and the bits to add; callers combine them as
// (attr & mask) | bits. Returns 0 when the colour was found or none was set, otherwise the code
// itself.
uint32_t color_resolve(uint32_t code, uint32_t *mask, uint32_t *bits, const char *name) {
  bool background = code & COLOR_BACKGROUND_CODE;
  uint32_t rest = code & ~static_cast<uint32_t>(COLOR_BACKGROUND_CODE);
  // No setting: mask and bits stay as they are, so the old attribute shows through.
  if (rest == 0) return 0;
  bool resolved = false;
  uint32_t value = 0;
  std::string named;
  bool is_named = rest == 1;
  if (is_named && name) named = name;
  if ((rest & 0xFF) == 2) {
    const auto &cls = tables().classes;
    int number = static_cast<int>(rest >> 8);
    auto it = std::lower_bound(cls.begin(), cls.end(), number,
                               [](const color_class_entry &e, int n) { return e.number < n; });
    // A class of kind 2 is treated like a missing one and ends as unresolved.
    if (it != cls.end() && it->number == number && it->kind != 2) {
      // A class with a name defers to the colour-name table, and its own value is then not used.
      if (!it->name.empty()) {
        is_named = true;
        named = it->name;
      } else {
        value = it->value;
        resolved = true;
      }
    }
  }
  if (is_named && !resolved) {
    const auto &names = tables().names;
    const color_name_entry *row = fw::screen::obj_color_name_find(named.c_str(), names);
    // Aliases are followed for at most ten steps, which also ends a chain that loops. Two rows
    // naming each other still have an alias after the last step, so the test below leaves them
    // unresolved.
    for (int step = 0; row && !row->alias.empty() && step < 10; ++step)
      row = fw::screen::obj_color_name_find(row->alias.c_str(), names);
    if (row && row->alias.empty()) {
      value = row->value;
      resolved = true;
    }
  }
  // Table values hold the colour in its foreground place, so it moves up eight bits for a
  // background: HILIGHT with RED, 0x84, becomes 0x8400. B_INHERITED is already in its final place
  // and is taken unshifted.
  if (resolved && background) value = ((value * 256) & 0x8700) | (value & 0x4000);
  // This value already holds both halves, hence no shift: a foreground takes 0x0087 from it and a
  // background 0x0700.
  if (!resolved) value = COLOR_UNRESOLVED;
  // The two branches write separate bits, 0xC700 and 0x38FF, so a foreground and a background can
  // be gathered into one pair in either order. The foreground mask still lets the old 0x0008 and
  // 0x2000 bits through.
  if (background) {
    *mask &= ~0xC700u;
    *bits = (*bits & ~0xC700u) | (value & 0xC700);
  } else {
    *mask &= 0xE708;
    *bits = (*bits & ~0x38FFu) | (value & 0x38FF);
  }
  return resolved ? 0 : code;
}

uint32_t color_apply(uint32_t code, uint32_t *attr, const char *name) {
  uint32_t mask = ~0u, bits = 0;
  uint32_t left = color_resolve(code, &mask, &bits, name);
  *attr = (*attr & mask) | bits;
  return left;
}

obj_box *fld_container_box(void *object) {
  auto *hdr = static_cast<obj_header *>(object);
  scr_record *s = hdr ? hdr->screen : nullptr;
  // Without SF_BOX_BACKGROUNDS no visible box has a background of its own, so the search is
  // skipped and the screen's background applies.
  if (!s || !(s->sflags & SF_BOX_BACKGROUNDS) || hdr->kind == OBJ_SCREEN) return nullptr;
  int row = 0, col = 0;
  switch (hdr->kind) {
    case OBJ_FIELD: row = static_cast<fld_record *>(object)->elems[0].row;
                    col = static_cast<fld_record *>(object)->elems[0].col; break;
    case OBJ_TEXT: row = static_cast<obj_display_text *>(object)->row;
                   col = static_cast<obj_display_text *>(object)->col; break;
    case OBJ_BOX: row = static_cast<obj_box *>(object)->top;
                  col = static_cast<obj_box *>(object)->left; break;
    default: return nullptr;
  }
  // The innermost plain box, grid frame or tab deck that encloses the
  // position; boxes are listed enclosing ones first.
  obj_box *hit = nullptr;
  // The walk goes on after a hit: with enclosing boxes listed first, the last match is the
  // innermost. Only the object's starting position is tested, not its full extent.
  for (obj_box *b = s->boxes; b; b = b->next) {
    if (b == object || !(b->bflags & (BF_BOX | BF_GRID | BF_DECK))) continue;
    if (row >= b->top && row <= b->bottom && col >= b->left && col <= b->right) hit = b;
  }
  return hit;
}

void fld_elem_set_attr(fld_element *e, uint32_t attr) {
  if (!e || e->attr == attr) return;
  scr_record *s = e->field ? e->field->screen : nullptr;
  // An override with a background of its own hides this attribute, so a change beneath it needs no
  // notice.
  if (e->override_attr == 0 || (e->override_attr & B_INHERITED)) {
    if (!(s && (s->sflags & SF_LDB))) {
      struct { fld_element *element; uint32_t attr; int override_flag; } rec{e, e->attr, 0};
      notify(PI_N_FIELD_ATTR, 0, &rec);
    }
    e->eflags[3] &= ~EF3_SHOWN_COMPUTED;
  }
  // Storing an attribute drops the cached mark. fld_elem_attr therefore sets the mark after this
  // call, not before.
  e->eflags[3] &= ~EF3_ATTR_CACHED;
  e->attr = attr;
}

void fld_elem_set_override_attr(fld_element *e, uint32_t attr) {
  if (!e || e->override_attr == attr) return;
  scr_record *s = e->field ? e->field->screen : nullptr;
  if (fw::screen::have_pi() && !(s && (s->sflags & SF_LDB))) {
    struct { fld_element *element; uint32_t attr; int override_flag; } rec{e, e->override_attr, 1};
    notify(PI_N_FIELD_ATTR, 0, &rec);
    e->eflags[3] &= ~EF3_SHOWN_COMPUTED;
  }
  e->override_attr = attr;
}

uint32_t fld_elem_attr(fld_element *e) {
  if (!e) return 0;
  if (e->eflags[3] & EF3_ATTR_CACHED) return e->attr;
  fld_record *f = e->field;
  const char *fg_name = nullptr, *bg_name = nullptr;
  uint32_t fg = fld_widget_color(f, ED_FG_COLOR, &fg_name);
  std::string fg_keep = fg_name ? fg_name : "";  // the names may live in scratch buffers
  uint32_t bg = fld_widget_color(f, ED_BG_COLOR, &bg_name);
  uint32_t mask = ~0u, bits = 0;
  apply_to(fg, fg_name ? fg_keep.c_str() : nullptr, mask, bits);
  apply_to(bg, bg_name, mask, bits);
  uint32_t v = (e->attr & mask) | bits;
  // With a background of its own, only the element asked for is computed; the others follow when
  // they are asked.
  if (!(v & B_INHERITED)) {
    fld_elem_set_attr(e, v);
    e->eflags[3] |= EF3_ATTR_CACHED;
    return e->attr;
  }
  uint32_t inherited = inherited_background(f, f->screen);
  // The inherited background is looked up once for the field's first element, so all elements not
  // yet cached are finished in the same pass, the requested one among them.
  for (int i = 0; i < f->n_elems; ++i) {
    fld_element &x = f->elems[i];
    if (x.eflags[3] & EF3_ATTR_CACHED) continue;
    uint32_t w = (x.attr & mask) | bits;
    if (w & B_INHERITED) w = (w & ~0x8700u) | inherited;
    fld_elem_set_attr(&x, w);
    x.eflags[3] |= EF3_ATTR_CACHED;
  }
  return e->attr;
}

void fld_attr_invalidate(fld_record *f) {
  if (!f) return;
  for (int i = 0; i < f->n_elems; ++i) {
    // Nothing is computed here; without the mark, fld_elem_attr works the attribute out afresh at
    // the next request.
    f->elems[i].eflags[3] &= ~EF3_ATTR_CACHED;
    scr_mark_element(&f->elems[i]);
  }
  if (f->screen) f->screen->sflags |= SF_REDISPLAY;
}

void scr_colors_refresh(scr_record *s) {
  if (!s) return;
  // 1. The screen and its border.
  const char *name = nullptr;
  // Only the background is carried over. The foreground is chosen below for contrast: on CYAN,
  // 0x0300, the result is 0x0380, while on BLUE, 0x0100, it is 0x0107.
  uint32_t attr = s->attr & 0xC700;
  uint32_t code = scr_color_code(s, ED_BG_COLOR, &name);
  color_apply(code, &attr, name);
  int bgc = (attr >> 8) & 7;
  attr |= (bgc == CYAN || bgc == YELLOW || bgc == WHITE) ? (HILIGHT | BLACK) : WHITE;
  attr |= s->attr & 0x0008;
  uint32_t border = s->border_attr;
  code = scr_color_code(s, ED_BORDER_FG, &name);
  color_apply(code, &border, name);
  code = scr_color_code(s, ED_BORDER_BG, &name);
  color_apply(code, &border, name);
  // A border that inherits takes the background just computed for the screen, not the one still
  // stored in it.
  if (border & B_INHERITED) border = (border & ~0xC700u) | (attr & 0xC700);
  // Like the notices for boxes and texts below, this one goes out whether or not anything changed,
  // and before the new attribute is stored.
  notify(PI_N_SCREEN_COLORS, 0, s);
  if (attr != s->attr || border != s->border_attr) {
    s->attr = attr;
    s->border_attr = border;
    s->sflags |= SF_CHANGED_WHOLE;
  }
  // 2. Boxes, enclosing ones first.
  s->sflags &= ~SF_BOX_BACKGROUNDS;
  // The flag cleared above is raised again during this walk by visible boxes that set a
  // background, so a box can inherit from those listed before it.
  for (obj_box *b = s->boxes; b; b = b->next) {
    const char *fn = nullptr, *bn = nullptr;
    uint32_t fg = box_color_code(b, ED_FG_COLOR, &fn);
    std::string fkeep = fn ? fn : "";
    uint32_t bg = box_color_code(b, ED_BG_COLOR, &bn);
    uint32_t v = recompute(b, s, b->attr, fg, fn ? fkeep.c_str() : nullptr, bg, bn);
    if ((b->bflags & FLD_HIDDEN_MASK) == 0 && bg && !(v & B_INHERITED))
      s->sflags |= SF_BOX_BACKGROUNDS;
    notify(PI_N_BOX_UPDATE, 0, b);
    if (v != b->attr) {
      b->attr = v;
      scr_box_redraw(b);
    }
  }
  // 3. Elements compute their attributes again when next shown.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    e->eflags[3] &= ~EF3_ATTR_CACHED;
    scr_mark_element(e);
    if (fw::screen::have_pi() && !(s->sflags & SF_LDB)) {
      fld_record *f = e->field;
      // Occurrences count from 1. The third element of an array scrolled to occurrence 5 is 2 + 5
      // = 7; without scrolling it is 2 + 1 = 3.
      int occ = static_cast<int>(e - f->elems) + (f->scroll ? f->scroll->top_occ : 1);
      struct { fld_element *element; uint32_t attr; int override_flag; } rec{
          e, e->override_attr ? e->override_attr : e->attr, 0};
      notify(PI_N_FIELD_ATTR, occ, &rec);
    }
  }
  // 4. Display texts, like boxes.
  for (obj_display_text *t = s->texts; t; t = t->next) {
    const char *fn = nullptr, *bn = nullptr;
    uint32_t fg = text_color_code(t, ED_FG_COLOR, &fn);
    std::string fkeep = fn ? fn : "";
    uint32_t bg = text_color_code(t, ED_BG_COLOR, &bn);
    uint32_t v = recompute(t, s, t->attr, fg, fn ? fkeep.c_str() : nullptr, bg, bn);
    notify(PI_N_LABEL_TEXT, 0, t);
    if (v != t->attr) {
      t->attr = v;
      scr_display_text_redraw(t);
    }
  }
}

int scr_display_rgb(int index, unsigned char *rgb) {
  // The colours a character terminal shows: BLACK, BLUE, GREEN, CYAN, RED,
  // MAGENTA, YELLOW (a dark one, brown), WHITE, then the same highlighted.
  static constexpr unsigned char kColours[16][3] = {
      {0x00, 0x00, 0x00}, {0x00, 0x00, 0xA8}, {0x00, 0xA8, 0x00}, {0x00, 0xA8, 0xA8},
      {0xA8, 0x00, 0x00}, {0xA8, 0x00, 0xA8}, {0xA8, 0x54, 0x00}, {0xA8, 0xA8, 0xA8},
      {0x54, 0x54, 0x54}, {0x54, 0x54, 0xFF}, {0x54, 0xFF, 0x54}, {0x54, 0xFF, 0xFF},
      {0xFF, 0x54, 0x54}, {0xFF, 0x54, 0xFF}, {0xFF, 0xFF, 0x54}, {0xFF, 0xFF, 0xFF}};
  // The index is the colour number, plus 8 when highlighted: RED highlighted is 12, giving FF 54
  // 54. A null rgb also returns -1.
  if (index < 0 || index > 15 || !rgb) return -1;
  for (int c = 0; c < 3; ++c) rgb[c] = kColours[index][c];
  return 0;
}

}  // extern "C"
