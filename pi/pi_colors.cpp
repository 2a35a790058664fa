// Colour records of forms, fields, labels and boxes.
#include "pi/pi_colors.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "foundation/memory.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_state.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// The attribute a field element's widget is painted with: the element's own,
// or, for a widget that shows all occurrences (not a grid column, whose cells
// keep their own), the field's common attribute.
uint32_t element_attribute(fld_element *e) {
  fld_record *f = e ? e->field : nullptr;
  auto *r = static_cast<pi_field_rec *>(pi_field_record(e));
  // Without a record, or for a grid column, the element's own attribute is used.
  if (f && f->n_elems > 0 && r && pi_widget_shows_all_occurrences(r) &&
      !(r->node && (r->node->flags & PI_NF_GRID_COLUMN)))
    return fld_elem_attr(&f->elems[0]);
  return fld_elem_attr(e);
}

constexpr uint32_t kReverse = 0x10;
constexpr uint32_t kForegroundInBackground = 0x8;
// Bits 0x8700 of this mask are the ones palette_index reads from the attribute's high byte.
constexpr uint32_t kAttrBits = 0xC700;

// The refresh functions at the end swap this hook for the length of one pass; an unset hook means
// the default.
pi_color_update_fn update_fn() {
  auto fn = fw::pi::state().color_update;
  return fn ? fn : pi_color_update_default;
}

// Bit 7 adds 8 to the low three bits and the other bits are ignored: 0x83 gives 8 + 3 = 11.
int palette_index(uint32_t byte) { return static_cast<int>(((byte >> 7) & 1) * 8 + (byte & 7)); }

const char *palette_text(int index) {
  const char *t = fw::pi::state().palette[index & 15];
  return t ? t : "";
}

// One colour property classified.
int classify(uint32_t code, const char *name, bool background, uint32_t attribute, const char **value) {
  *value = nullptr;
  // Code 0 means no colour property. Only a background can inherit; a foreground falls back to the
  // palette whatever the attribute says.
  if (code == 0) return background && (attribute & B_INHERITED) ? PI_CK_INHERIT : PI_CK_PALETTE;
  // Code 1, with or without the background mark, stands for a colour given as text. An empty text
  // counts as no property and falls back to the palette.
  if ((code & ~static_cast<uint32_t>(COLOR_BACKGROUND_CODE)) == 1) {
    if (name && *name) {
      *value = name;
      return PI_CK_TEXT;
    }
    return PI_CK_PALETTE;
  }
  *value = name ? name : "";
  return PI_CK_SYSTEM;
}

// The colours an object asks for: the kinds and values of its foreground and
// background, read from its properties and attribute.
pi_color_spec build_spec(int kind, void *object) {
  pi_color_spec spec{};
  uint32_t fg = 0, bg = 0;
  const char *fg_name = nullptr, *bg_name = nullptr;
  std::string fg_keep;
  bool has_fg = true;
  scr_record *screen = nullptr;
  switch (kind) {
    case OBJ_SCREEN: {
      auto *s = static_cast<scr_record *>(object);
      // A screen has no foreground of its own, so its kind becomes PI_CK_NONE and its foreground
      // text stays null.
      has_fg = false;
      bg = scr_color_code(s, ED_BG_COLOR, &bg_name);
      spec.attribute = s->attr;
      screen = s;
      break;
    }
    case OBJ_FIELD: {
      auto *e = static_cast<fld_element *>(object);
      fld_record *f = e->field;
      fg = fld_widget_color(f, ED_FG_COLOR, &fg_name);
      bg = fld_widget_color(f, ED_BG_COLOR, &bg_name);
      spec.attribute = element_attribute(e);
      screen = f ? f->screen : nullptr;
      break;
    }
    case OBJ_TEXT: {
      auto *t = static_cast<obj_display_text *>(object);
      fg = text_color_code(t, ED_FG_COLOR, &fg_name);
      bg = text_color_code(t, ED_BG_COLOR, &bg_name);
      spec.attribute = t->attr;
      screen = t->screen;
      break;
    }
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(object);
      fg = box_color_code(b, ED_FG_COLOR, &fg_name);
      bg = box_color_code(b, ED_BG_COLOR, &bg_name);
      spec.attribute = b->attr;
      screen = b->screen;
      break;
    }
    default: break;
  }
  spec.fg_kind = has_fg ? classify(fg, fg_name, false, spec.attribute, &spec.fg_value) : PI_CK_NONE;
  spec.bg_kind = classify(bg, bg_name, true, spec.attribute, &spec.bg_value);
  const bool both_palette = spec.fg_kind == PI_CK_PALETTE && spec.bg_kind == PI_CK_PALETTE;
  // The display mapping is applied only when both colours come from the palette. If one is given
  // by a property or inherited, the other is read from the unmapped attribute.
  const uint32_t mapped = both_palette ? attr_map_display(spec.attribute) : spec.attribute;
  // The low byte gives the foreground and the high byte the background. A mapped attribute of
  // 0x0107 yields palette entries 7 and 1.
  if (spec.fg_kind == PI_CK_PALETTE) spec.fg_value = palette_text(palette_index(mapped & 0xFF));
  if (spec.bg_kind == PI_CK_PALETTE) spec.bg_value = palette_text(palette_index((mapped >> 8) & 0xFF));
  if (spec.bg_kind == PI_CK_INHERIT) {
    // An inherited background comes from the containing box if there is one, otherwise from the
    // form. The owner is recorded in place of a text, so the value is null.
    obj_box *box = kind == OBJ_SCREEN ? nullptr : fld_container_box(kind == OBJ_FIELD ? static_cast<fld_element *>(object)->field : object);
    if (box) {
      spec.bg_kind = PI_CK_BOX;
      spec.owner = box;
    } else {
      spec.bg_kind = PI_CK_FORM;
      spec.owner = screen;
    }
    spec.bg_value = nullptr;
  }
  return spec;
}

pi_color_values values_of(const pi_color_spec &spec) {
  pi_color_values v{};
  const bool both_palette = spec.fg_kind == PI_CK_PALETTE && spec.bg_kind == PI_CK_PALETTE;
  // Two palette colours are not swapped here; their attribute has already been through the display
  // mapping.
  const bool reversed = (spec.attribute & kReverse) && !both_palette;
  const char *fg = spec.fg_value, *bg = spec.bg_value;
  v.background = reversed ? fg : bg;
  v.foreground = reversed ? bg : fg;
  // This comes after the swap, so the text takes whichever colour ended up as the background and
  // does not stand out from it.
  if (spec.attribute & kForegroundInBackground) v.foreground = v.background;
  // These flags describe the properties as given, before any swap; PI_CF_REVERSE tells a reader
  // that the texts changed places.
  if (spec.fg_kind == PI_CK_SYSTEM) v.flags |= PI_CF_FG_SYSTEM;
  if (spec.bg_kind == PI_CK_SYSTEM) v.flags |= PI_CF_BG_SYSTEM;
  if (spec.bg_kind == PI_CK_FORM) v.flags |= PI_CF_BG_FORM;
  if (spec.bg_kind == PI_CK_BOX) v.flags |= PI_CF_BG_BOX;
  if (reversed) v.flags |= PI_CF_REVERSE;
  v.attribute_bits = spec.attribute & kAttrBits;
  v.owner = spec.owner;
  if (spec.bg_kind == PI_CK_FORM) {
    pi_form_rec *owner = pi_form_of(static_cast<scr_record *>(spec.owner));
    v.owner_record = owner;
    // The owner's change count is the link between a background and those who show it. When it
    // differs from the count stored in a dependent record, that record is out of date even though
    // its own texts are unchanged. An owner without colours counts as 0.
    v.owner_count = owner && owner->colors ? owner->colors->change_count : 0;
  } else if (spec.bg_kind == PI_CK_BOX) {
    auto *box = static_cast<pi_box_rec *>(pi_record_of(OBJ_BOX, spec.owner));
    v.owner_record = box;
    v.owner_count = box && box->colors ? box->colors->change_count : 0;
  }
  return v;
}

bool same_text(const char *a, const char *b) {
  // Null and empty texts count as equal, since copy_text stores a null text as an empty one.
  const bool ea = !a || !*a, eb = !b || !*b;
  if (ea || eb) return ea == eb;
  return std::strcmp(a, b) == 0;
}

int copy_text(char *&buffer, int32_t &capacity, const char *text) {
  const char *t = text ? text : "";
  const size_t need = std::strlen(t) + 1;
  // The buffer only grows: "red" reuses the 6 bytes made for "white". The old buffer is freed
  // after the new one is obtained, so a failed allocation leaves text and capacity as they were.
  if (!buffer || static_cast<size_t>(capacity) < need) {
    char *grown = static_cast<char *>(sm_fmalloc(need));
    if (!grown) return -1;
    sm_ffree(buffer);
    buffer = grown;
    capacity = static_cast<int32_t>(need);
  }
  std::memcpy(buffer, t, need);
  return 0;
}

int compute(pi_color_rec *record, int kind, void *object, int *changed) {
  const pi_color_spec spec = build_spec(kind, object);
  const pi_color_values v = values_of(spec);
  int c = 0;
  const int r = update_fn()(record, &v, &c);
  if (changed) *changed = c;
  return r;
}

pi_color_rec *make_record() {
  auto *r = static_cast<pi_color_rec *>(sm_fmalloc(sizeof(pi_color_rec)));
  // Zeroing matters: null texts make the default update treat a new record as different and fill
  // it, and copy_text depends on null buffers with capacity 0.
  if (r) std::memset(r, 0, sizeof *r);
  return r;
}

}  // namespace

extern "C" {

// Stores the new values only if something differs, and reports that through changed. The result is
// -1 when memory for a text runs out.
int pi_color_update_default(pi_color_rec *r, const pi_color_values *v, int *changed) {
  *changed = 0;
  const bool differ = r->flags != v->flags || ((r->attribute_bits ^ v->attribute_bits) & PI_CF_REVERSE) ||
                      r->owner_record != v->owner_record || r->owner_count != v->owner_count ||
                      !same_text(r->foreground, v->foreground) || !same_text(r->background, v->background) ||
                      !r->foreground || !r->background;
  if (!differ) return 0;
  r->flags = v->flags;
  r->attribute_bits = v->attribute_bits;
  r->owner_record = v->owner_record;
  r->owner_count = v->owner_count;
  r->owner = v->owner;
  // Raised once per change, so that objects inheriting this background find a different owner
  // count at their own update.
  ++r->change_count;
  *changed = 1;
  // After a failed copy the old text remains, so the next update finds the difference again and
  // retries.
  if (copy_text(r->foreground, r->foreground_capacity, v->foreground) != 0) return -1;
  if (copy_text(r->background, r->background_capacity, v->background) != 0) return -1;
  return 0;
}

int pi_color_update_system(pi_color_rec *r, const pi_color_values *v, int *changed) {
  *changed = 0;
  // A system colour can change while its name stays the same, so comparing texts would show
  // nothing. A nonempty system colour, or an owner whose count moved, is enough to mark the record
  // changed; its texts and stored owner count are left alone.
  if (r->owner_count != v->owner_count || ((r->flags & PI_CF_FG_SYSTEM) && r->foreground && *r->foreground) ||
      ((r->flags & PI_CF_BG_SYSTEM) && r->background && *r->background)) {
    ++r->change_count;
    *changed = 1;
    return 0;
  }
  // A colour text the driver does not know as red/green/blue may name a
  // system colour that just changed.
  for (const char *t : {r->foreground, r->background})
    if (t && *t && pi_driver_call(PI_OP_COLOR_CHECK, 0, const_cast<char *>(t)) == 0) ++r->change_count;
  return 0;
}

int pi_color_update_palette(pi_color_rec *r, const pi_color_values *v, int *changed) {
  *changed = 0;
  // Only a changed owner counts here. The stored owner count is not brought up to date, so the
  // next default update still sees the difference and stores it.
  if (r->owner_count != v->owner_count) {
    ++r->change_count;
    *changed = 1;
  }
  return 0;
}

// The texts belong to the record and go with it; the owner pointers are only references. Null is
// accepted.
void pi_color_free(pi_color_rec *r) {
  if (!r) return;
  sm_ffree(r->foreground);
  sm_ffree(r->background);
  sm_ffree(r);
}

int pi_object_colors_update(pi_color_rec **slot, int kind, void *object, int *changed) {
  if (changed) *changed = 0;
  // An object whose colours were never asked for has an empty slot. That is no error and no record
  // is made here; pi_object_colors_of creates it on first use.
  if (!slot || !*slot || !object) return 0;
  return compute(*slot, kind, object, changed);
}

// The returned texts point into the record's own buffers, so they must not be freed and may become
// invalid when a later update replaces a buffer. The result is the attribute bits, or -1 on
// failure.
int pi_object_colors_of(pi_color_rec **slot, int kind, void *object, const char **foreground,
                        const char **background, int *flags, void **owner_driver_record) {
  if (!slot || !object) return -1;
  if (!*slot) {
    pi_color_rec *r = make_record();
    if (!r) return -1;
    *slot = r;
    int changed = 0;
    if (compute(r, kind, object, &changed) < 0) return -1;
  }
  // An existing record is returned as it stands; bringing it up to date is the job of
  // pi_object_colors_update.
  pi_color_rec *r = *slot;
  if (foreground) *foreground = r->foreground;
  if (background) *background = r->background;
  if (flags) *flags = r->flags;
  if (owner_driver_record) *owner_driver_record = pi_get_driver_data(r->owner_record);
  return static_cast<int>(r->attribute_bits);
}

int pi_colors_of(pi_form_rec *form, const char **foreground, const char **background, int *flags,
                 void **owner_driver_record) {
  if (!form || !form->screen) return -1;
  return pi_object_colors_of(&form->colors, OBJ_SCREEN, form->screen, foreground, background, flags,
                             owner_driver_record);
}

int pi_form_colors_update(pi_form_rec *form, int *changed) {
  if (changed) *changed = 0;
  if (!form || !form->screen) return 0;
  return pi_object_colors_update(&form->colors, OBJ_SCREEN, form->screen, changed);
}

// No record is involved: the texts come straight from the palette and belong to it. With an
// inherited background and the reverse bit set, the foreground comes back null and the background
// holds the foreground's palette text.
int pi_attribute_colors(uint32_t attribute, const char **foreground, const char **background) {
  pi_color_spec spec{};
  spec.attribute = attribute;
  spec.fg_kind = PI_CK_PALETTE;
  // An inherited background has no text of its own (the caller's form shows
  // through); the attribute is then not mapped, as for an object.
  const bool inherited = attribute & B_INHERITED;
  spec.bg_kind = inherited ? PI_CK_FORM : PI_CK_PALETTE;
  const uint32_t mapped = inherited ? attribute : attr_map_display(attribute);
  spec.fg_value = palette_text(palette_index(mapped & 0xFF));
  spec.bg_value = inherited ? nullptr : palette_text(palette_index((mapped >> 8) & 0xFF));
  const pi_color_values v = values_of(spec);
  if (foreground) *foreground = v.foreground;
  if (background) *background = v.background;
  return static_cast<int>(attribute);
}

int pi_element_attribute_colors(fld_element *element, const char **foreground, const char **background) {
  if (!element) return 0;
  const uint32_t a = fld_elem_attr(element);
  // A zero attribute returns 0 and leaves both output texts untouched, so the caller must have its
  // own values ready.
  if (!a) return 0;
  pi_attribute_colors(a, foreground, background);
  return 1;
}

void pi_colors_refresh_system(pi_form_rec *form) {
  if (!form || !form->screen) return;
  pi_globals &g = fw::pi::state();
  // The hook is global and has to be put back after the pass. Left in place, it would stop later
  // updates from storing new texts.
  g.color_update = pi_color_update_system;
  scr_colors_refresh(form->screen);
  g.color_update = pi_color_update_default;
}

void pi_colors_refresh_palette(pi_form_rec *form) {
  if (!form || !form->screen) return;
  // This must come before the pass. If the count goes from 4 to 5, each record that shows the
  // form's background still holds 4, and the palette update marks it changed.
  if (form->colors) ++form->colors->change_count;
  pi_globals &g = fw::pi::state();
  g.color_update = pi_color_update_palette;
  scr_colors_refresh(form->screen);
  g.color_update = pi_color_update_default;
}

}
