// Font records, font edits, inheritance and device-font matching.
#include "screen/fonts.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "display/grids.h"
#include "display/menus.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/screen_state.h"

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

using fw::screen::notify;

namespace {

// The device class that the application default font and named effective fonts are matched
// against, whatever mode the caller passes.
enum { SLOT_WINDOWS = 1 };

// Replaces an owned string. The copy is made before the old string is freed, so text may point
// into the old one; a null text just frees and clears the slot.
void set_text(char *&slot, const char *text) {
  if (slot == text) return;
  char *copy = text ? sm_strdup(text) : nullptr;
  sm_ffree(slot);
  slot = copy;
}

// Unlinks the record before freeing it and both its strings, so the list never holds a dead entry.
// Record pointers and handles to it are invalid afterwards.
void free_record(obj_font_record *r) {
  for (obj_font_record **at = &scr_st().fonts.first; *at; at = &(*at)->next)
    if (*at == r) {
      *at = r->next;
      break;
    }
  sm_ffree(r->font_name);
  sm_ffree(r->device_text);
  sm_ffree(r);
}

// Extracts a two-bit style part: 0 leaves it open for a parent to fill, 1 asks for it on, 2 for it
// off.
int part(uint32_t style, int shift) { return (style >> shift) & 3; }

// Takes every part the font leaves open from the parent, with its match flag.
void merge(obj_font_record *f, const obj_font_record *p) {
  // The device text belongs to the font as it was before merging, so it goes even if the parent
  // adds nothing. Running obj_font_map afterwards derives a new one.
  set_text(f->device_text, nullptr);
  if (!f->font_name && p->font_name) {
    set_text(f->font_name, p->font_name);
    f->match_flags |= p->match_flags & 1;
  }
  if (!f->size && p->size) {
    f->size = p->size;
    f->match_flags |= p->match_flags & 2;
  }
  const int shifts[] = {FONT_BOLD_SHIFT, FONT_ITALIC_SHIFT, FONT_UNDERLINE_SHIFT};
  // The match_flags bits that obj_font_map sets for bold, italic and underline; bit 1 stands for
  // the name and bit 2 for the size.
  const uint32_t flags[] = {4, 8, 16};
  for (int i = 0; i < 3; ++i)
    if (!part(f->style, shifts[i]) && part(p->style, shifts[i])) {
      // OR is enough here because both bits of an open part are zero.
      f->style |= static_cast<uint32_t>(part(p->style, shifts[i])) << shifts[i];
      f->match_flags |= p->match_flags & flags[i];
    }
}

// Whether a device font fails a requested style part.
bool style_fails(int want, uint16_t flags, uint16_t no_on, uint16_t no_off) {
  // An open part (0) fails no device font. For bold the caller passes masks 2 and 1: a font with
  // flag 2 is refused when bold is wanted on, one with flag 1 when it is wanted off.
  return (want == 1 && (flags & no_on)) || (want == 2 && (flags & no_off));
}

}  // namespace

namespace fw::screen {

// Moves the found record to the head of the list, so repeated lookups are short. Record pointers
// stay valid, but the order changes: don't call this while walking the list. Handle 0 means no
// font and gives null.
obj_font_record *font_lookup(int handle) {
  for (obj_font_record **at = &scr_st().fonts.first; *at; at = &(*at)->next)
    if ((*at)->handle == handle) {
      obj_font_record *r = *at;
      *at = r->next;
      r->next = scr_st().fonts.first;
      scr_st().fonts.first = r;
      return r;
    }
  return nullptr;
}

// Restarting the counter lets new fonts reuse old numbers, so no handle may be kept across this
// call.
void fonts_reset() {
  while (scr_st().fonts.first) free_record(scr_st().fonts.first);
  scr_st().fonts.counter = 0;
  scr_st().fonts.app_default = 0;
}

// The second lookup only relinks records, so f is still good. A missing font on either side, or
// merging a font with itself, changes nothing.
void font_merge(int handle, int parent) {
  obj_font_record *f = font_lookup(handle);
  obj_font_record *p = font_lookup(parent);
  if (f && p && f != p) merge(f, p);
}

// The cached handle is looked up again because the font may have been freed since; in that case a
// new one is built. Being nameless, the new font takes the class's default name, size and style
// from obj_font_map. The handle stays shared, so callers must not free it.
int font_app_default() {
  if (scr_st().fonts.app_default && font_lookup(scr_st().fonts.app_default)) return scr_st().fonts.app_default;
  scr_st().fonts.app_default = obj_font_new();
  if (scr_st().fonts.app_default) obj_font_map(scr_st().fonts.app_default, SLOT_WINDOWS);
  return scr_st().fonts.app_default;
}

// On failure *value is left untouched, so callers set their fallback beforehand.
bool font_object_number(obj_ref ref, int property, double *value) {
  prop_access a;
  if (!ref.object || prop_dispatch_object(0, ref.kind, ref.object, 0, 0, property, 0, &a) < 0) return false;
  if (prop_convert(PROP_T_DBL, &a) < 0) return false;
  *value = a.dval;
  return true;
}

// The start row as the property reads it (on a report format screen under a
// driver that is the presentation position); the top row plus 1 when the
// property cannot be read.
double font_start_row(obj_ref ref) {
  double row = 0;
  if (font_object_number(ref, PR_START_ROW, &row)) return row;
  switch (ref.kind) {
    case OBJ_FIELD: return static_cast<fld_record *>(ref.object)->elems[0].row + 1;
    case OBJ_TEXT: return static_cast<obj_display_text *>(ref.object)->row + 1;
    case OBJ_BOX: return static_cast<obj_box *>(ref.object)->top + 1;
    default: return 0;
  }
}

// One step up the inheritance chain: a grid member goes to its grid, other objects to a layout
// area or the screen, and a layout area to the screen. A null object, given for a screen or an
// unattached object, ends the walk in font_effective.
obj_ref font_container(obj_ref ref) {
  auto *hdr = static_cast<obj_header *>(ref.object);
  if (!hdr || ref.kind == OBJ_SCREEN || !hdr->screen) return {OBJ_SCREEN, nullptr};
  scr_record *s = hdr->screen;
  if (ref.kind == OBJ_BOX && (static_cast<obj_box *>(ref.object)->bflags & BF_LAYOUT))
    return {OBJ_SCREEN, s};
  if (ref.kind == OBJ_FIELD)
    if (obj_box *grid = grid_of_member(static_cast<fld_record *>(ref.object)))
      return {OBJ_BOX, grid};
  // On a report format screen an object belongs to the first layout area
  // that starts below it.
  bool areas = false;
  // Screens without layout areas stop here and are spared the row property reads below.
  for (obj_box *b = s->boxes; b && !areas; b = b->next) areas = b->bflags & BF_LAYOUT;
  if (!areas) return {OBJ_SCREEN, s};
  double row = font_start_row(ref);
  // Takes the first match in list order, and the comparison is strict. With areas listed at rows
  // 3, 8 and 12, an object at row 5 belongs to the one at 8, and an object at row 8 to the one at
  // 12.
  for (obj_box *b = s->boxes; b; b = b->next)
    if ((b->bflags & BF_LAYOUT) && font_start_row(obj_ref{OBJ_BOX, b}) > row) return {OBJ_BOX, b};
  return {OBJ_SCREEN, s};
}

// Builds a new font for the object and returns its handle, which the caller must free or give an
// owner; a passed handle is copied, not consumed. Merging fills only open parts, so the nearest
// setting wins: if a field leaves bold open, its grid says off and the screen says on, the result
// is off.
int font_effective(obj_ref ref, int handle, int mode, bool match_named) {
  auto *hdr = static_cast<obj_header *>(ref.object);
  if (!hdr) return 0;
  bool layout = ref.kind == OBJ_BOX && (static_cast<obj_box *>(ref.object)->bflags & BF_LAYOUT);
  int h = 0;
  // With a report writer, a layout area starts from the screen's font, which the hook receives
  // before the area's own edits are merged in. A passed handle is not used on this path.
  if (rw_hook && layout && hdr->screen) {
    h = obj_font_from_edits(&hdr->screen->ext);
    if (h) rw_hook(RW_OP_LAYOUT_FONT, h, hdr->screen);
  } else {
    h = handle ? obj_font_dup(handle) : obj_font_from_edits(&hdr->ext);
  }
  if (!font_lookup(h)) return 0;
  // The object's own edits (when the font did not come from them), then
  // each container's up to the screen.
  obj_ref at = ref;
  for (int depth = 0; at.object && depth < 16; ++depth) {
    // At depth 0 the merge is skipped when h was just read from this same object's edits. A grid
    // field on a screen with layout areas may pass field, grid, area and screen; the limit of 16
    // bounds the walk.
    if (depth > 0 || handle || (rw_hook && layout)) {
      int p = obj_font_from_edits(obj_ext_of(at.object));
      font_merge(h, p);
      obj_font_free_any(p);
    }
    at = font_container(at);
  }
  // Above the screen: the application's default font in mode 1, else an
  // empty font matched against the class of the mode.
  if (mode == 1) {
    font_merge(h, font_app_default());
  } else {
    // With a negative mode this font stays empty and adds no parts, but merging it still drops the
    // device text read from the edits. Unlike the application default it is temporary and is freed
    // here.
    int top = obj_font_new();
    if (top && mode >= 0) obj_font_map(top, mode);
    font_merge(h, top);
    obj_font_free_any(top);
  }
  obj_font_record *f = font_lookup(h);
  if (!f) return 0;
  // Still nameless after all merging: it counts as the default only if size and style are open
  // too.
  if (!f->font_name) {
    f->is_default = (f->style == 0 && f->size == 0) ? 1 : 0;
  } else {
    f->is_default = 0;
    if (match_named) obj_font_map(h, SLOT_WINDOWS);
  }
  // An object's underline attribute follows its font, unless a character
  // menu is being run.
  if (ref.kind != OBJ_SCREEN && menu_driver_mode() == -1) {
    // Only an explicit "on" sets the property; off and open both store 0.
    const int id = obj_id_of(PROP_SPACE_API, ref.object);
    if (id > 0) sm_prop_set_int(id, PR_UNDERLINE, part(f->style, FONT_UNDERLINE_SHIFT) == 1 ? 1 : 0);
  }
  notify(PI_N_DRV_FONT_SPEC, h, &ref);
  return h;
}

}  // namespace fw::screen

using fw::screen::font_lookup;

extern "C" {

// The zeroed record leaves every part open and has no owner. Handles count up from 1, which leaves
// 0 free to report a memory shortage.
int obj_font_new(void) {
  auto *r = static_cast<obj_font_record *>(mem_alloc_or_report(sizeof(obj_font_record)));
  if (!r) return 0;
  std::memset(r, 0, sizeof *r);
  r->handle = ++scr_st().fonts.counter;
  r->next = scr_st().fonts.first;
  scr_st().fonts.first = r;
  return r->handle;
}

// The owner is not copied, so obj_font_free can release the duplicate even when the source is
// owned. The src pointer survives the later calls because they only relink records.
int obj_font_dup(int handle) {
  obj_font_record *src = font_lookup(handle);
  if (!src) return 0;
  int h = obj_font_new();
  obj_font_record *r = font_lookup(h);
  if (!r) return 0;
  set_text(r->font_name, src->font_name);
  set_text(r->device_text, src->device_text);
  r->size = src->size;
  r->style = src->style;
  r->match_flags = src->match_flags;
  r->extra = src->extra;
  r->is_default = src->is_default;
  return h;
}

// An edit that is absent or too short leaves its part open, so an object without font edits yields
// an empty font marked as default.
int obj_font_from_edits(ext_node *const *list) {
  int h = obj_font_new();
  obj_font_record *r = font_lookup(h);
  if (!r) return 0;
  int len = 0;
  const uint8_t *name = ext_edit_data(list, ED_FONT_NAME, &len);
  // Going through std::string ends the name with a zero byte, so the copy cannot run past the
  // edit's data. A length of 1 or less counts as no name.
  if (name && len > 1) set_text(r->font_name, std::string(reinterpret_cast<const char *>(name), len).c_str());
  const uint8_t *size = ext_edit_data(list, ED_FONT_SIZE, &len);
  // High byte first, in tenths of a point: bytes 0 and 120 mean 12 points.
  if (size && len >= 2) r->size = size[0] << 8 | size[1];
  const uint8_t *style = ext_edit_data(list, ED_FONT_STYLE, &len);
  if (style && len >= 4) r->style = uint32_t(style[0]) << 24 | uint32_t(style[1]) << 16 | style[2] << 8 | style[3];
  // A four-byte edit has no extra word. Bit 0 of that word is the change mark kept by
  // font_marks.cpp.
  if (style && len >= 6) r->extra = style[4] << 8 | style[5];
  const uint8_t *device = ext_pi_get(list, 4, nullptr);
  if (device) set_text(r->device_text, reinterpret_cast<const char *>(device));
  r->is_default = r->font_name ? 0 : 1;
  return h;
}

// Writes name, size, style and extra in the layout obj_font_from_edits reads. Size and extra must
// fit 16 bits. Device text and match flags are not written; obj_font_update_pi stores the device
// text.
int obj_font_to_edits(int handle, ext_node **list) {
  obj_font_record *r = font_lookup(handle);
  if (!r) return 1;
  ext_edit_set_str(list, ED_FONT_NAME, r->font_name);
  uint8_t size[2] = {static_cast<uint8_t>(r->size >> 8), static_cast<uint8_t>(r->size)};
  ext_edit_set(list, ED_FONT_SIZE, r->size ? size : nullptr, 2);
  uint8_t style[6] = {static_cast<uint8_t>(r->style >> 24), static_cast<uint8_t>(r->style >> 16),
                      static_cast<uint8_t>(r->style >> 8), static_cast<uint8_t>(r->style),
                      static_cast<uint8_t>(r->extra >> 8), static_cast<uint8_t>(r->extra)};
  // The record is also written when only the extra word is set, so a change mark is kept on an
  // object whose style is open.
  ext_edit_set(list, ED_FONT_STYLE, (r->style || r->extra) ? style : nullptr, 6);
  return 0;
}

// A returned text is the font's own string, valid only until that attribute is set again or the
// font is freed. Null output pointers are allowed.
int obj_font_get_attr(int handle, int attribute, int *number, const char **text) {
  obj_font_record *r = font_lookup(handle);
  if (!r || attribute < 1 || attribute > 9) return 1;
  int n = 0;
  switch (attribute) {
    case FONT_A_NAME: if (text) *text = r->font_name; return 0;
    case FONT_A_DEVICE: if (text) *text = r->device_text; return 0;
    case FONT_A_SIZE: n = r->size; break;
    case FONT_A_BOLD: n = part(r->style, FONT_BOLD_SHIFT); break;
    case FONT_A_ITALIC: n = part(r->style, FONT_ITALIC_SHIFT); break;
    case FONT_A_UNDERLINE: n = part(r->style, FONT_UNDERLINE_SHIFT); break;
    case FONT_A_DEFAULT: n = static_cast<int>(r->is_default); break;
    case FONT_A_MATCH: n = static_cast<int>(r->match_flags); break;
    case FONT_A_EXTRA: n = static_cast<int>(r->extra); break;
  }
  if (number) *number = n;
  return 0;
}

// Changing a name, size or style part does not refresh the device text or match flags; that takes
// another obj_font_map.
int obj_font_set_attr(int handle, int attribute, int number, const char *text) {
  obj_font_record *r = font_lookup(handle);
  if (!r || attribute < 1 || attribute > 9) return 1;
  auto set_part = [&](int shift) {
    // Clears the old two bits first, then masks the number so that it cannot spill into the
    // neighbouring parts: 5 is stored as 1.
    r->style = (r->style & ~(3u << shift)) | (static_cast<uint32_t>(number & 3) << shift);
  };
  switch (attribute) {
    case FONT_A_NAME: set_text(r->font_name, text); break;
    case FONT_A_DEVICE: set_text(r->device_text, text); break;
    case FONT_A_SIZE: r->size = number; break;
    case FONT_A_BOLD: set_part(FONT_BOLD_SHIFT); break;
    case FONT_A_ITALIC: set_part(FONT_ITALIC_SHIFT); break;
    case FONT_A_UNDERLINE: set_part(FONT_UNDERLINE_SHIFT); break;
    case FONT_A_DEFAULT: r->is_default = static_cast<uint32_t>(number); break;
    case FONT_A_MATCH: r->match_flags = static_cast<uint32_t>(number); break;
    case FONT_A_EXTRA: r->extra = static_cast<uint32_t>(number); break;
  }
  return 0;
}

// Takes pairs of attribute and output pointer, ended by an attribute of 0. Name and device need a
// const char **, the others an int *; a wrong type misreads the rest of the list. Stops at the
// first failing attribute.
int obj_font_get(int handle, int attribute, ...) {
  if (!font_lookup(handle)) return 1;
  va_list ap;
  va_start(ap, attribute);
  int result = 0;
  for (int a = attribute; a != 0 && result == 0; a = va_arg(ap, int)) {
    if (a == FONT_A_NAME || a == FONT_A_DEVICE) {
      const char **text = va_arg(ap, const char **);
      result = obj_font_get_attr(handle, a, nullptr, text);
    } else {
      int *number = va_arg(ap, int *);
      result = obj_font_get_attr(handle, a, number, nullptr);
    }
  }
  va_end(ap);
  return result;
}

// Takes pairs like obj_font_get, but with values: a string for name and device, an int for the
// rest. Attributes set before a failing one stay set.
int obj_font_set(int handle, int attribute, ...) {
  if (!font_lookup(handle)) return 1;
  va_list ap;
  va_start(ap, attribute);
  int result = 0;
  for (int a = attribute; a != 0 && result == 0; a = va_arg(ap, int)) {
    if (a == FONT_A_NAME || a == FONT_A_DEVICE)
      result = obj_font_set_attr(handle, a, 0, va_arg(ap, const char *));
    else
      result = obj_font_set_attr(handle, a, va_arg(ap, int), nullptr);
  }
  va_end(ap);
  return result;
}

// Leaves owned fonts alone, such as those obj_font_of caches under a screen's serial; they go
// through obj_font_free_owned or obj_font_free_any.
void obj_font_free(int handle) {
  obj_font_record *r = font_lookup(handle);
  if (r && r->owner == 0) free_record(r);
}

void obj_font_free_any(int handle) {
  if (obj_font_record *r = font_lookup(handle)) free_record(r);
}

// The next pointer is saved before the record is freed. An owner of 0 would match every unowned
// font, the application default included.
void obj_font_free_owned(int owner) {
  for (obj_font_record *r = scr_st().fonts.first, *next; r; r = next) {
    next = r->next;
    if (r->owner == owner) free_record(r);
  }
}

// Returns 0 when a device font matched or a nameless font took the class defaults, 1 for an
// unknown handle or an unmatched name, and 2 when the class has no fonts, where the name itself
// serves as device text.
int obj_font_map(int handle, int slot) {
  obj_font_record *r = font_lookup(handle);
  if (!r) return 1;
  const device_class &dc = fw::screen::colmap_device_class(slot);
  if (!dc.used || dc.fonts.empty()) {
    set_text(r->device_text, r->font_name);
    return 2;
  }
  // An open size is tested as the class default, in tenths: a default of 12 becomes 120.
  int size = r->size ? r->size : dc.default_size * 10;
  int bold = part(r->style, FONT_BOLD_SHIFT), italic = part(r->style, FONT_ITALIC_SHIFT),
      under = part(r->style, FONT_UNDERLINE_SHIFT);
  const device_font *taken = nullptr;
  for (const device_font &f : dc.fonts) {
    if (!r->font_name || f.name != r->font_name) continue;
    // An empty size list accepts any size. With sizes 8, 10 and 12, a size of 100 passes, while
    // 110 moves on to the next entry, which may carry the same name.
    if (!f.sizes.empty()) {
      bool listed = false;
      for (uint8_t s : f.sizes) listed |= size == s * 10;
      if (size % 10 != 0 || !listed) continue;
    }
    if (style_fails(bold, f.flags, 2, 1) || style_fails(italic, f.flags, 8, 4) ||
        style_fails(under, f.flags, 32, 16))
      continue;
    taken = &f;
    break;
  }
  if (taken) {
    if (!r->size && !taken->sizes.empty()) r->size = taken->sizes[0] * 10;
    set_text(r->device_text, taken->device_text.c_str());
    // Records which parts the device font pins down. A font with listed sizes and flags 2 and 32
    // gives 1 + 2 + 4 + 16 = 23.
    r->match_flags = 1 | (taken->sizes.empty() ? 0 : 2) | ((taken->flags & 3) ? 4 : 0) |
                     ((taken->flags & 12) ? 8 : 0) | ((taken->flags & 48) ? 16 : 0);
    return 0;
  }
  if (r->font_name) {
    set_text(r->device_text, r->font_name);
    r->match_flags = 0;
    return 1;
  }
  if (!dc.default_font.empty()) set_text(r->font_name, dc.default_font.c_str());
  r->size = dc.default_size * 10;
  // Every part is set to off rather than open, so merging this font into another leaves no style
  // part undecided.
  r->style = (2u << FONT_BOLD_SHIFT) | (2u << FONT_ITALIC_SHIFT) | (2u << FONT_UNDERLINE_SHIFT);
  r->match_flags = 0;
  return 0;
}

int obj_font_effective(obj_ref ref, int handle, int mode) {
  return fw::screen::font_effective(ref, handle, mode, true);
}

// Stores the device text of the effective font as presentation attribute 4. The text belongs to
// the temporary font, so the font is freed only after the store.
void obj_font_update_pi(obj_ref ref) {
  if (!ref.object || !fw::screen::have_pi()) return;
  int h = obj_font_effective(ref, 0, 1);
  obj_font_record *f = font_lookup(h);
  if (f) ext_pi_set(obj_ext_of(ref.object), 4, 0, f->device_text);
  obj_font_free_any(h);
}

}  // extern "C"
