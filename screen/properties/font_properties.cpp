// Font properties: name, point size, bold, italic and underline of screens,
// fields, display texts and boxes, and of the application's default font.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/notify.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_family.h"

using fw::screen::font_lookup;
using fw::screen::notify;

namespace {

// Reads and writes font attributes as text for screens, fields, display texts, boxes and the
// application. For an object, a read builds a temporary font handle from its edits and formats one
// attribute; a write parses the value first, changes such a handle and stores it back into the
// edits. The application branch works on the default font itself. After a change the presentation
// interface is notified, and container objects pass the font on. The registry reaches these calls
// through the row table at the end, which the listed object kinds share.
int attr_of(int prop) {
  switch (prop) {
    case PR_FONT_NAME: return FONT_A_NAME;
    case PR_POINT_SIZE: return FONT_A_SIZE;
    case PR_BOLD: return FONT_A_BOLD;
    case PR_ITALIC: return FONT_A_ITALIC;
    case PR_UNDERLINED: return FONT_A_UNDERLINE;
    default: return 0;
  }
}

// The comparison with "Default" is case-sensitive. These words clear the attribute, so neither can
// be stored as a font name.
bool means_default(const char *v) {
  return !v || !*v || std::strcmp(v, "Default") == 0 || std::strcmp(v, "9999") == 0;
}

// Parses a value for a font attribute into `number` / `text`; false when the
// value cannot be stored.
bool parse_value(int attr, const char *v, int &number, const char *&text) {
  // Zero and a null text together mean "not set", which is what a default value leaves behind when
  // it returns true.
  number = 0;
  text = nullptr;
  if (means_default(v)) return true;
  if (attr == FONT_A_NAME) {
    text = v;
    return true;
  }
  char *end = nullptr;
  double d = std::strtod(v, &end);
  while (end && *end == ' ') ++end;
  // Blanks after the number are accepted and other trailing text is not: "12 " passes, "12pt" is
  // refused.
  if (end == v || *end) return false;
  if (attr == FONT_A_SIZE) {
    // Stored in tenths of a point in 16 bits: a size must be positive and fit.
    if (!(d > 0) || d * 10 >= 32767.5) return false;
    // Rounds to the nearest tenth: 10.5 is stored as 105 and 10.26 as 103.
    number = static_cast<int>(std::lround(d * 10));
    // A tiny size such as 0.04 passes the check above but rounds to 0, which would read as "not
    // set", so it is refused here.
    return number > 0;
  }
  // Off needs its own code because 0 already stands for "not set".
  if (d == 0) number = 2;  // off
  else if (d == 1) number = 1;  // on
  else return false;
  return true;
}

// A null record formats as not set. The buffer must hold FONT_PROP_TEXT_MAX characters for a name
// and 32 for the other attributes.
void format_value(const obj_font_record *f, int attr, int number_form, char *out) {
  const char *dflt = number_form ? "9999" : "Default";
  switch (attr) {
    case FONT_A_NAME:
      // A name edit holds at most 252 characters, so the whole name fits.
      std::snprintf(out, FONT_PROP_TEXT_MAX, "%s", f && f->font_name ? f->font_name : dflt);
      return;
    case FONT_A_SIZE:
      // Tenths are shown only when present: 105 gives "10.5" and 120 gives "12".
      if (!f || !f->size) std::snprintf(out, 32, "%s", dflt);
      else if (f->size % 10) std::snprintf(out, 32, "%d.%d", f->size / 10, f->size % 10);
      else std::snprintf(out, 32, "%d", f->size / 10);
      return;
    default: {
      int shift = attr == FONT_A_BOLD ? FONT_BOLD_SHIFT
                  : attr == FONT_A_ITALIC ? FONT_ITALIC_SHIFT : FONT_UNDERLINE_SHIFT;
      // Each style part takes two bits: 1 is on, 2 is off, and the other values print as
      // PV_DEFAULT whatever number_form says.
      int part = f ? (f->style >> shift) & 3 : 0;
      std::snprintf(out, 32, "%d", part == 1 ? 1 : part == 2 ? 0 : PV_DEFAULT);
    }
  }
}

bool has_fonts(int kind) {
  return kind == OBJ_SCREEN || kind == OBJ_FIELD || kind == OBJ_TEXT || kind == OBJ_BOX ||
         kind == OBJ_APPLICATION;
}

// Sets the application's default font part, matches it again and tells the
// presentation interface.
int set_app_font(int attr, int number, const char *text) {
  int h = fw::screen::font_app_default();
  if (!h) return PR_E_PROP_VAL;
  obj_font_set_attr(h, attr, number, text);
  // Matching follows the attribute change and precedes the notifications, so the device_text sent
  // below belongs to the changed font.
  obj_font_map(h, 1);
  notify(PI_N_DRV_FONT_SPEC, h, nullptr);
  // Both structures live on this stack frame, so a receiver can use them only during the notify
  // call.
  pi_frame_prop_value value{0, 0, font_lookup(h)->device_text};
  pi_frame_prop_request change{PR_APPLICATION_FONT, &value};
  notify(PI_N_FRAME_PROP, 1, &change);
  return 0;
}

}  // namespace

extern "C" {

int obj_font_prop_get(obj_ref ref, int prop, int number_form, char *out) {
  int attr = attr_of(prop);
  if (!attr || !has_fonts(ref.kind) || !out) return PR_E_PROP;
  if (ref.kind == OBJ_APPLICATION) {
    format_value(font_lookup(fw::screen::font_app_default()), attr, number_form, out);
    return 0;
  }
  // Checked after the application branch, because an application reference needs no object
  // pointer.
  if (!ref.object) return PR_E_OBJECT;
  // The object's own settings, not the effective font.
  int h = obj_font_from_edits(obj_ext_of(ref.object));
  format_value(font_lookup(h), attr, number_form, out);
  obj_font_free_any(h);
  return 0;
}

int obj_font_prop_set(obj_ref ref, int prop, const char *value) {
  int attr = attr_of(prop);
  if (!attr || !has_fonts(ref.kind)) return PR_E_PROP;
  int number = 0;
  const char *text = nullptr;
  // Parsing comes before any font is touched, so a refused value changes nothing.
  if (!parse_value(attr, value, number, text)) return PR_E_PROP_VAL;
  if (ref.kind == OBJ_APPLICATION) return set_app_font(attr, number, text);
  if (!ref.object) return PR_E_OBJECT;
  ext_node **list = obj_ext_of(ref.object);
  int h = obj_font_from_edits(list);
  if (!h) return PR_E_PROP_VAL;
  obj_font_set_attr(h, attr, number, text);
  int r = obj_font_to_edits(h, list);
  // Freed before the result is tested, so the failure path releases the handle too.
  obj_font_free_any(h);
  if (r != 0) return PR_E_PROP_VAL;
  // The effective font is asked for once the edits hold the new value; its device text is then
  // stored in the same list.
  int eff = obj_font_effective(ref, 0, 1);
  if (obj_font_record *f = font_lookup(eff)) ext_pi_set(list, 4, 0, f->device_text);
  obj_font_free_any(eff);
  notify(PI_N_PROP_CHANGED, 4, &ref);
  // Only screens and boxes with the layout or grid flag pass the font on; a plain box does not.
  bool container = ref.kind == OBJ_SCREEN ||
                   (ref.kind == OBJ_BOX &&
                    (static_cast<obj_box *>(ref.object)->bflags & (BF_LAYOUT | BF_GRID)));
  if (container) obj_font_propagate(ref);
  return 0;
}

}  // extern "C"

namespace {

// Property handlers over the two calls above: names and sizes are texts,
// the style parts numbers (1 on, 0 off, 9999 not set).
bool text_valued(int property) { return property == PR_FONT_NAME || property == PR_POINT_SIZE; }

int font_get(prop_access *a) {
  char buf[FONT_PROP_TEXT_MAX];
  int rc = obj_font_prop_get(obj_ref{a->kind, a->object}, a->property, 0, buf);
  if (rc < 0) return rc;
  if (!text_valued(a->property)) return prop_result_int(a, std::atoi(buf));
  // The local buffer ends with this function, so the text moves to the scratch buffer before its
  // pointer is returned.
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  std::snprintf(out, fw::mem::kScratchSize, "%s", buf);
  return prop_result_str(a, out);
}

int font_set(prop_access *a) {
  char buf[24];
  const char *value = a->sval;
  if (!text_valued(a->property)) {
    // Style values arrive as integers and are turned into text, so that they go through the same
    // parser as names and sizes.
    std::snprintf(buf, sizeof buf, "%d", a->ival);
    value = buf;
  }
  return obj_font_prop_set(obj_ref{a->kind, a->object}, a->property, value);
}

// The row with id 0 ends the table; the registry counts rows up to it.
const prop_row_fn kFontRows[] = {{PR_FONT_NAME, 0, font_get, font_set},
                                 {PR_POINT_SIZE, 0, font_get, font_set},
                                 {PR_BOLD, 0, font_get, font_set},
                                 {PR_ITALIC, 0, font_get, font_set},
                                 {PR_UNDERLINED, 0, font_get, font_set},
                                 {0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// The array is static because the registry keeps pointers to the descriptors and their rows after
// registration. The entry with a null table ends it.
const prop_kind_desc *font_descs() {
  static const prop_kind_desc kDescs[] = {
      {OBJ_SCREEN, kFontRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_FIELD, kFontRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_TEXT, kFontRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_BOX, kFontRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_APPLICATION, kFontRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
