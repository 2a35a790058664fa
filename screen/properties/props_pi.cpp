// Presentation property module (id base 3072): how screens and their objects
// look and behave under a graphical display driver. Values are kept as the
// objects' presentation attributes (texts below 128, flag bits from 128) or
// asked of and given to the driver through the notification hook.
#include "screen/properties/props_pi.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/object_rect.h"
#include "display/screen_menus.h"
#include "executive/viewport_follow.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/screen_state.h"
#include "screen/texts_boxes.h"

using fw::screen::PiProps;

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

namespace {

// Engine-wide state of the module.
PiProps &state() {
  return scr_st().pi;
}

// A null hook means no graphical driver. Handlers test this before they call the hook, and several
// answer a default or PR_E_PROP without it.
bool have_driver() { return pi_notify_hook != nullptr; }
ext_node **list_of(prop_access *a) { return obj_ext_of(a->object); }
int attr_of(prop_access *a) { return prop_row_parameter(a); }

int result_copy(prop_access *a, const char *text) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  std::strncpy(out, text, fw::mem::kScratchSize - 1);
  out[fw::mem::kScratchSize - 1] = '\0';
  return prop_result_str(a, out);
}

bool grid_member(prop_access *a) {
  return a->kind == OBJ_FIELD && (static_cast<fld_record *>(a->object)->tag_bits & 0x0080);
}

// Flags that the attribute keeps inverted.
bool inverted_flag(int attr) {
  // plain_get() turns these on reading and attr_set() on storing, so both depend on this one list.
  // For close_item (130), an unset flag reads as 1 and setting 0 raises it. Attribute 143 is
  // inverted too but handled by number in both directions.
  return attr == 129 || attr == 130 || attr == 140 || attr == 145 || attr == 146 || attr == 153;
}

int flag(prop_access *a, int attr) { return obj_pi_flag(a->object, attr); }

// Geometry texts are kept with '.' as their decimal point.
bool geometry_property(int id) {
  // The ranges rely on the ids of each group being consecutive. plain_get() and attr_set() use the
  // answer to change the decimal point.
  return (id >= PR_START_ROW && id <= PR_END_COLUMN) || id == PR_PI_GRID_WIDTH || id == PR_PI_GRID_HEIGHT ||
         (id >= PR_PI_GUI_HEIGHT && id <= PR_PI_GUI_SPACING) || id == PR_PI_GUI_END_ROW ||
         id == PR_PI_GUI_END_COLUMN || (id >= PR_PI_MIN_HORIZ_SPACE && id <= PR_PI_REGION_MARGIN) ||
         (id >= PR_PI_HORIZ_MIN_SIZE && id <= PR_PI_VERT_MAX_SIZE);
}

// Replaces the first character of `from_a` or `from_b` in text by `to`;
// nothing when both engine and C library use '.'.
void swap_decimal(char *text, char from_a, char from_b, char to) {
  if (!text || !*text) return;
  if (msg_decimal_point() == '.' && txt_clib_decimal_point() == '.') return;
  // Stops after the first match because a text holds one number. With a comma as the engine's
  // point, a stored "12.5" is read as "12,5" and goes back as "12.5".
  for (char *p = text; *p; ++p)
    if (*p == from_a || *p == from_b) {
      *p = to;
      return;
    }
}

// Plain read of an attribute: its text, or its flag bit as an integer.
int plain_get(prop_access *a, int attr) {
  if (attr >= PI_first_flag) {
    int v = flag(a, attr);
    return prop_result_int(a, inverted_flag(attr) ? !v : v);
  }
  int on = 0;
  const uint8_t *d = ext_pi_get(list_of(a), attr, &on);
  int rc = result_copy(a, d ? reinterpret_cast<const char *>(d) : "");
  // The swap works on the copy made by result_copy(), so the stored text keeps its '.'.
  if (rc == 0 && geometry_property(a->property))
    swap_decimal(const_cast<char *>(a->sval), '.', static_cast<char>(txt_clib_decimal_point()),
                 static_cast<char>(msg_decimal_point()));
  return rc;
}

// An unset height or width reads the object's current size in pixels when
// the driver knows it.
bool pixel_size(prop_access *a, int attr) {
  // A set must see the stored value and not a measured one, so its read half is left out here.
  if ((attr != 13 && attr != 14) || (a->flags & PROP_F_SET)) return false;
  int on = 0;
  const uint8_t *d = ext_pi_get(list_of(a), attr, &on);
  if (d && *d) return false;
  disp_rect_request r{};
  if (!disp_object_rect(a->object, &r) || !r.gui_valid) return false;
  const int width = r.gui_right - r.gui_left, height = r.gui_bottom - r.gui_top;
  if (width <= 0 || height <= 0) return false;
  char *out = rt_scratch_buffer();
  if (!out) return false;
  // A height of 120 pixels reads as "120p".
  std::snprintf(out, fw::mem::kScratchSize, "%ip", attr == 13 ? height : width);
  prop_result_str(a, out);
  return true;
}

// Attributes whose value depends on other flags or on the window are settled in the switch; the
// rest go through the grid and pixel checks to plain_get().
int attr_get(prop_access *a) {
  int attr = attr_of(a);
  bool set_half = (a->flags & PROP_F_SET) != 0;
  bool dialog = a->kind == OBJ_SCREEN && (static_cast<scr_record *>(a->object)->sflags & SF_DIALOG);
  switch (attr) {
    case 132:
      // Two flags carry three values, and 132 wins if both are set; with neither the answer is 0.
      return prop_result_int(a, flag(a, 132) ? 1 : flag(a, 133) ? 2 : 0);
    case 136: {
      // Both flags off reads 1, 134 alone 2, 136 alone 3 and both 0; attr_set() writes the same
      // pairs.
      bool no_min = flag(a, 136), no_max = flag(a, 134);
      return prop_result_int(a, !no_min && !no_max ? 1 : no_max && !no_min ? 2 : no_min && !no_max ? 3 : 0);
    }
    case 142:
      // Applies to dialogs and to windows with flag 143 raised, which is keep_in_frame off.
      if (!dialog && !flag(a, 143)) return PR_E_PROP;
      // With PROP_F_SET but without PROP_F_INTERACTIVE the property cannot be changed.
      if (set_half && !(a->flags & PROP_F_INTERACTIVE)) return PR_E_NO_SET;
      return prop_result_int(a, flag(a, 142));
    case 143:
      if (dialog) return PR_E_PROP;
      if (set_half && !(a->flags & PROP_F_INTERACTIVE)) return PR_E_NO_SET;
      return prop_result_int(a, !flag(a, 143));
    case 148:
      // Needs a window that is no dialog, is not kept in the frame (143 raised) and is not kept on
      // top (142 clear).
      if (dialog || !flag(a, 143) || flag(a, 142)) return PR_E_PROP;
      if (set_half && !(a->flags & PROP_F_INTERACTIVE)) return PR_E_NO_SET;
      return prop_result_int(a, flag(a, 148));
    case 156:
      // The flag reads as 10 or 1, and attr_set() raises it for any value but 1.
      return prop_result_int(a, flag(a, 156) ? 10 : 1);
    case 159: {
      int on = 0;
      // Without an active pixmap, attribute 28, there is no image size to keep.
      if (!ext_pi_get(list_of(a), 28, &on)) return PR_E_PROP;
      return prop_result_int(a, flag(a, 159));
    }
    default:
      break;
  }
  // The grid rules the size of its members, so sizes, size limits and vertical resize are refused
  // for them; horizontal resize remains, with its sense reversed below.
  if (grid_member(a) && (attr == 13 || attr == 14 || (attr >= 62 && attr <= 65) || attr == 158))
    return PR_E_ERROR;
  if (pixel_size(a, attr)) return 0;
  int rc = plain_get(a, attr);
  // attr_set() reverses it in the same case, so the value read is the value set.
  if (rc == 0 && grid_member(a) && attr == 157) a->ival = !a->ival;
  return rc;
}

// After a change the driver hears of it; for objects other than screens it
// may answer notification 3087 with array sizes for a field.
void tell_driver(prop_access *a, int attr) {
  if (!have_driver()) return;
  obj_ref ref{a->kind, a->object};
  pi_notify_hook(PI_N_PROP_CHANGED, attr, &ref);
  if (a->kind == OBJ_SCREEN) return;
  // The answer is a number of onscreen elements: it is stored as the field's
  // array size (never through the inquiry code that names it), and dropped
  // for other objects. The driver may answer again for the size it got; a
  // few rounds are allowed, not an endless exchange.
  for (int round = 0; round < 8; ++round) {
    // If the driver answers 5 for a field, 5 is stored as its array size and the next round asks
    // about PR_ARRAY_SIZE. Zero, a negative answer or a failed store ends the exchange.
    int answer = pi_notify_hook(PI_N_SIZE_TO_CONTENTS, attr, &ref);
    if (answer <= 0 || a->kind != OBJ_FIELD) return;
    int id = obj_id_get(PROP_SPACE_ENGINE, OBJ_FIELD, a->object);
    if (id < 0 || prop_store_int(PROP_SPACE_ENGINE, id, 0, PR_ARRAY_SIZE, 0, answer) < 0) return;
    attr = PR_ARRAY_SIZE;
  }
}

// A result of -2 from ext_pi_set() becomes a range error and other failures a memory error. This
// stores without telling the driver, which is left to the callers.
int attr_store(prop_access *a, int attr, int on, const char *value) {
  int rc = ext_pi_set(list_of(a), attr, on, value);
  if (rc == -2) return PR_E_RANGE;
  if (rc < 0) return PR_E_MALLOC;
  return 0;
}

// Two flags that one property sets together; each that changes is told.
int flag_pair_set(prop_access *a, int first, bool first_on, int second, bool second_on) {
  // The old states are read before the first store, as they could not be compared afterwards. Both
  // flags are stored before either is told, so the driver does not meet half a change.
  bool first_was = flag(a, first) != 0, second_was = flag(a, second) != 0;
  int rc = attr_store(a, first, first_on, nullptr);
  if (rc == 0) rc = attr_store(a, second, second_on, nullptr);
  if (rc < 0) return rc;
  if (first_was != first_on) tell_driver(a, first);
  if (second_was != second_on) tell_driver(a, second);
  return 0;
}

// Height (13) and width (14): an empty width fits a display text sized to
// its contents to its text; on a screen the number, plus one, gives the
// screen's rows or columns. 1 when the change is complete, 0 to go on and
// store the value, or an error.
int size_follow_up(prop_access *a, int attr, const std::string &text) {
  if (a->kind == OBJ_TEXT && attr == 14 && text.empty() &&
      edit_is_size_to_contents(obj_ref{OBJ_TEXT, a->object}) > 0) {
    auto *t = static_cast<obj_display_text *>(a->object);
    int length = t->length;
    while (length > 1 && (t->text[length - 1] == ' ' || t->text[length - 1] == '\0')) --length;
    // Trailing blanks and NULs no longer count, but one character stays: "Name  " goes from 6 to
    // 4.
    if (length != t->length && scr_display_text_resize(t, length) < 0) return PR_E_MALLOC;
    scr_display_text_redraw(t);
    return 0;
  }
  if (a->kind == OBJ_SCREEN && !text.empty()) {
    auto *s = static_cast<scr_record *>(a->object);
    // The text "79" gives 80 columns. atoi() yields 0 for text without a leading number, so that
    // gives 1; the result is kept within 1 to 254.
    int n = std::atoi(text.c_str()) + 1;
    if (n < 1) n = 1;
    if (n > 254) n = 254;
    if ((attr == 13 ? s->rows : s->cols) != n &&
        exe_screen_resize(s, attr == 13 ? n : s->rows, attr == 14 ? n : s->cols) < 0)
      return PR_E_PROP_VAL;
  }
  return 0;
}

// Follow-ups that can refuse come before the store, the store before dependent attributes, and the
// driver is told last, when the object holds its new value. Flag pairs return early, as
// flag_pair_set() does its own telling.
int attr_set(prop_access *a) {
  int attr = attr_of(a);
  if ((attr == 4 && a->kind != OBJ_SCREEN) || attr == 28 || attr == 29 || attr == 36) {
    // For these attributes the driver hears of width and height first, while the old value is
    // still stored.
    if (have_driver()) {
      obj_ref ref{a->kind, a->object};
      pi_notify_hook(PI_N_PROP_CHANGED, 14, &ref);
      pi_notify_hook(PI_N_PROP_CHANGED, 13, &ref);
    }
  }
  int rc = 0;
  switch (attr) {
    case 132:
      return flag_pair_set(a, 132, a->ival == 1, 133, a->ival == 2);
    case 136:
      // 1 clears both flags, 2 raises 134, 3 raises 136 and other values raise both.
      return flag_pair_set(a, 136, a->ival != 1 && a->ival != 2, 134, a->ival != 1 && a->ival != 3);
    case 156:
      rc = attr_store(a, 156, a->ival != 1, nullptr);
      break;
    default:
      if (attr >= PI_first_flag) {
        bool on = a->ival != 0;
        // The same cases as on reading must be turned here, or a value would read back as its
        // opposite.
        if (inverted_flag(attr) || attr == 143 || (grid_member(a) && attr == 157)) on = !on;
        rc = attr_store(a, attr, on, nullptr);
        // Giving up keep_image_size also clears attributes 68 and 69.
        if (rc == 0 && attr == 159 && !on) {
          attr_store(a, 68, 0, nullptr);
          attr_store(a, 69, 0, nullptr);
        }
        // Tests ival and not the local flag, which has been inverted by now. Turning
        // position_region on clears the spacing, margin and shrinking attributes 48 to 53.
        if (rc == 0 && attr == 153 && a->ival)
          for (int k = 48; k <= 53; ++k) attr_store(a, k, 0, nullptr);
      } else {
        // An access that carries no string counts as an empty text, which is passed on as null.
        std::string text = a->type == PROP_T_STR && a->sval ? a->sval : "";
        if (geometry_property(a->property) && !text.empty())
          swap_decimal(text.data(), static_cast<char>(msg_decimal_point()),
                       static_cast<char>(txt_clib_decimal_point()), '.');
        // A refused screen size returns here and the attribute is not stored.
        if ((attr == 13 || attr == 14) && (rc = size_follow_up(a, attr, text)) != 0) return rc < 0 ? rc : 0;
        const char *v = text.empty() ? nullptr : text.c_str();
        rc = attr_store(a, attr, 0, v);
        if (rc == 0 && attr == 50) rc = attr_store(a, 51, 0, v);
        // A new start column, start row or spacing clears its companion: 15 clears 41, 16 clears
        // 42 and 17 clears 43.
        if (rc == 0 && (attr == 15 || attr == 16 || attr == 17)) attr_store(a, attr + 26, 0, nullptr);
        if (rc == 0 && attr == 12 && a->kind == OBJ_SCREEN) menu_popup_update(a->object);
      }
      break;
  }
  if (rc < 0) return rc;
  tell_driver(a, attr);
  return 0;
}

// Anchors: 0, 1 or 2 from a fraction of the object's container.
int anchor_get(prop_access *a) {
  if (grid_member(a)) return PR_E_ERROR;
  if (a->kind == OBJ_FIELD && static_cast<fld_record *>(a->object)->widget_type == WT_TAB_CARD) return PR_E_ERROR;
  if (a->kind == OBJ_BOX) {
    auto *b = static_cast<obj_box *>(a->object);
    if (b->bflags & BF_LAYOUT) return PR_E_ERROR;
    if ((b->bflags & BF_BOX) && flag(a, 153)) return PR_E_ERROR;  // position_region is 0
  }
  int on = 0;
  const uint8_t *d = ext_pi_get(list_of(a), attr_of(a), &on);
  // An unset anchor reads 1 for vertical and 0 for horizontal.
  if (!d || !*d) return prop_result_int(a, a->property == PR_PI_VERTICAL_ANCHOR ? 1 : 0);
  double v = std::atof(reinterpret_cast<const char *>(d));
  // The texts written by anchor_set() fall in separate bands: "0" reads 0, ".5" reads 1 and "1"
  // reads 2. Exactly 0.25 still reads 0 and exactly 0.75 reads 1.
  return prop_result_int(a, v > 0.75 ? 2 : v > 0.25 ? 1 : 0);
}

int anchor_set(prop_access *a) {
  static const char *const kTexts[] = {"0", ".5", "1"};
  if (a->ival < 0 || a->ival > 2) return PR_E_PROP_VAL;
  int rc = attr_store(a, attr_of(a), 0, kTexts[a->ival]);
  if (rc == 0) tell_driver(a, attr_of(a));
  return rc;
}

// Shrinking rules: 'D', 'K' or 'P'.
int shrink_get(prop_access *a) {
  int on = 0;
  const uint8_t *d = ext_pi_get(list_of(a), attr_of(a), &on);
  // The first character decides; a missing or other text reads as 0, like 'D'.
  int c = d ? d[0] : 0;
  return prop_result_int(a, c == 'K' ? 1 : c == 'P' ? 2 : 0);
}

// The position in kTexts is the property value, so its order must match shrink_get().
int shrink_set(prop_access *a) {
  static const char *const kTexts[] = {"D", "K", "P"};
  if (a->ival < 0 || a->ival > 2) return PR_E_PROP_VAL;
  int rc = attr_store(a, attr_of(a), 0, kTexts[a->ival]);
  if (rc == 0) tell_driver(a, attr_of(a));
  return rc;
}

// Screen size rows: height and width answer only for window kind 3.
int screen_size_get(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  // Without a driver the window kind counts as 1, so PR_HEIGHT and PR_WIDTH are refused while the
  // PR_PI_GUI forms still answer.
  int wkind = have_driver() ? s->wkind : 1;
  if ((a->property == PR_HEIGHT || a->property == PR_WIDTH) && wkind != 3) return PR_E_PROP;
  return attr_get(a);
}

int driver_position_get(prop_access *a) {
  if (!have_driver()) return PR_E_PROP;
  char *buf = rt_scratch_buffer();
  if (!buf) return PR_E_MALLOC;
  // Emptied first, so a driver that writes nothing leaves an empty text and not an earlier user's.
  buf[0] = '\0';
  // The driver receives this through a bare pointer, so the order and types of the fields are part
  // of the agreement with it.
  struct {
    void *screen;
    char *buffer;
    int32_t size;  // the layer writes at most this many bytes
  } req{a->object, buf, static_cast<int32_t>(fw::mem::kScratchSize)};
  pi_notify_hook(PI_N_FORM_ORIGIN_TEXT, a->property, &req);
  prop_result_str(a, buf);
  return 1;
}

int window_state_get(prop_access *a) {
  return prop_result_int(a, have_driver() ? pi_notify_hook(PI_N_SCREEN_STATE, 0, a->object) : 0);
}

// The bit must lie in 0 to 31; widget types are cut to five bits by the caller and box classes end
// at 6.
bool in_mask(uint32_t mask, int bit) { return (mask >> bit) & 1; }

// The number is the bit tested against the masks in kBoxRows. A box with none of the tested flags
// is a horizontal line, 1.
int box_class_bit(const obj_box *b) {
  uint32_t f = b->bflags;
  if (f & BF_BOX) return 0;
  if (f & BF_VLINE) return 2;
  if (f & BF_GRID) return 3;
  if (f & BF_GRAPH) return 4;
  if (f & BF_LAYOUT) return 5;
  if (f & BF_DECK) return 6;
  return 1;
}

// Rows with masks: the widget type of a field, the class of a box.
int masked_get(prop_access *a) {
  auto *row = static_cast<const prop_row_mask *>(a->row);
  if (a->kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(a->object);
    if (!in_mask(row->mask, f->widget_type & 31)) return PR_E_PROP;
    // A label outside a grid is refused even when the mask admits its type.
    if (a->property == PR_PI_AUTO_HORIZ_RESIZE && f->widget_type == WT_LABEL && !grid_member(a)) return PR_E_PROP;
  } else if (a->kind == OBJ_BOX) {
    auto *b = static_cast<obj_box *>(a->object);
    if (!in_mask(row->mask, box_class_bit(b))) return PR_E_PROP;
    if (a->property == PR_PI_TRIM_ENDS) {
      int on = 0;
      const uint8_t *d = ext_pi_get(list_of(a), 67, &on);
      // Unset reads as 'N', so 133. '1', '2' and 'B' read as 130, 131 and 132, and masked_set()
      // writes the same pairs.
      int c = d ? d[0] : 'N';
      return prop_result_int(a, c == '1' ? 130 : c == '2' ? 131 : c == 'B' ? 132 : 133);
    }
  }
  return attr_get(a);
}

int masked_set(prop_access *a) {
  if (a->kind == OBJ_BOX && a->property == PR_PI_TRIM_ENDS) {
    const char *t = a->ival == 130 ? "1" : a->ival == 131 ? "2" : a->ival == 132 ? "B" : a->ival == 133 ? "N" : nullptr;
    if (!t) return PR_E_PROP_VAL;
    int rc = attr_store(a, 67, 0, t);
    if (rc == 0) tell_driver(a, 67);
    return rc;
  }
  return attr_set(a);
}

int position_get(prop_access *a) {
  int id = a->property;
  if (id >= PR_START_ROW && id <= PR_END_COLUMN) {
    // These rows and columns answer only under window kind 3; without a driver or a screen, or for
    // an application, the kind counts as 1 and they are refused.
    int wkind = 1;
    if (have_driver() && a->kind != OBJ_APPLICATION) {
      scr_record *s = static_cast<obj_header *>(a->object)->screen;
      wkind = s ? s->wkind : 1;
    }
    if (wkind != 3) return PR_E_PROP;
  }
  if (grid_member(a)) return PR_E_ERROR;
  const int attr = attr_of(a);
  if (a->kind == OBJ_BOX) {
    uint32_t f = static_cast<obj_box *>(a->object)->bflags;
    bool solid = f & (BF_BOX | BF_GRAPH | BF_DECK);  // boxes, graphs and tab decks have every corner
    // A horizontal line passes the end column but not the end row, a vertical line the end row but
    // not the end column; a layout area and a grid frame have neither.
    if (attr == 15 && (f & BF_LAYOUT)) return PR_E_ERROR;
    if (attr == 37 && !solid && !(f & BF_VLINE)) return PR_E_ERROR;
    if (attr == 38 && !solid && (f & (BF_VLINE | BF_LAYOUT | BF_GRID))) return PR_E_ERROR;
  } else if (a->kind == OBJ_FIELD && (attr == 15 || attr == 16) &&
             (static_cast<fld_record *>(a->object)->widget_type & 31) == WT_TAB_CARD) {
    return PR_E_ERROR;  // a card sits where its deck puts it
  }
  return attr_get(a);
}

// ActiveX rows: widget type 20 only. `other_props` is a list of texts, one
// presentation record keyed 'I' per value.
constexpr int kOtherProps = 'I';

int ax_get(prop_access *a) {
  auto *f = static_cast<fld_record *>(a->object);
  if ((f->widget_type & 31) != WT_ACTIVEX) return PR_E_PROP;
  // These two cannot be set; the read half of a set refuses them.
  if ((a->property == PR_PI_CONTROL_NAME || a->property == PR_PI_CLSID) && (a->flags & PROP_F_SET))
    return PR_E_NO_SET;
  if (a->property == PR_PI_OTHER_PROPS) {
    int len = 0;
    // Values count from 1, and an index below 1 means the first; other_props_set() uses the same
    // rule.
    const uint8_t *d = ext_edit_find_nth(list_of(a), ED_PI, kOtherProps, a->index < 1 ? 1 : a->index, &len);
    std::string text = d && len > 0 ? std::string(reinterpret_cast<const char *>(d),
                                                   strnlen(reinterpret_cast<const char *>(d), len))
                                    : std::string();
    return result_copy(a, text.c_str());
  }
  return attr_get(a);
}

int other_props_set(prop_access *a) {
  const char *v = a->sval ? a->sval : "";
  if (std::strlen(v) > 251) return PR_E_RANGE;
  int n = a->index < 1 ? 1 : a->index;
  int rc = ext_edit_put(list_of(a), ED_PI, kOtherProps, n, *v ? v : nullptr, 0);
  if (rc < 0) return PR_E_MALLOC;
  if (have_driver()) {
    obj_ref ref{a->kind, a->object};
    pi_notify_hook(PI_N_PROP_CHANGED, kOtherProps, &ref);
  }
  return 0;
}

int ax_set(prop_access *a) {
  if (a->property == PR_PI_OTHER_PROPS) return other_props_set(a);
  if (a->property == PR_PI_RUNTIME_LICENSE) {
    const char *v = a->sval ? a->sval : "";
    if (std::strlen(v) > 253) return PR_E_RANGE;
    // Checks the form and changes nothing: a backslash must be followed by x or X and at least one
    // letter or digit, of which up to four are taken. A backslash at the end fails, as the
    // terminator is no x.
    for (const char *p = v; *p; ++p) {
      if (*p != '\\') continue;
      if (p[1] != 'x' && p[1] != 'X') return PR_E_PROP_VAL;
      int n = 0;
      while (n < 4 && std::isalnum(static_cast<unsigned char>(p[2 + n]))) ++n;
      if (n == 0) return PR_E_PROP_VAL;
      // For an escape with two digits n is 2, so p moves by 3 to the last digit and the loop steps
      // past it.
      p += 1 + n;
    }
  }
  return attr_set(a);
}

// Application rows.
int toolbar_get(prop_access *a) {
  if (!have_driver()) return PR_E_PROP;
  int value = 0;
  // The property id selects the setting and the driver fills value through the pointer; left
  // alone, it answers 0.
  pi_notify_hook(PI_N_TOOLBAR_GET_INFO, a->property, &value);
  return prop_result_int(a, value);
}
int toolbar_set(prop_access *a) {
  if (!have_driver()) return PR_E_PROP;
  int value = a->ival;
  pi_notify_hook(PI_N_TOOLBAR_SET_INFO, a->property, &value);
  return 0;
}

// The frame's properties are strings the driver keeps.
int frame_get_str(prop_access *a) {
  if (!have_driver()) return PR_E_PROP;
  pi_frame_prop_value value{0, 0, nullptr};
  pi_frame_prop_request req{a->property, &value};
  // The second argument is 0 to read, and 1 in frame_set() to write. A value not marked as filled
  // answers "".
  pi_notify_hook(PI_N_FRAME_PROP, 0, &req);
  return prop_result_str(a, value.filled && value.text ? value.text : "");
}
int frame_set(prop_access *a) {
  if (!have_driver()) return PR_E_PROP;
  pi_frame_prop_value value{0, a->ival, a->sval};
  pi_frame_prop_request req{a->property, &value};
  pi_notify_hook(PI_N_FRAME_PROP, 1, &req);
  return 0;
}

int row_margin_get(prop_access *a) {
  // -1 asks for the margin and other numbers set it, which is why row_margin_set() refuses
  // negatives. 9999 is the answer without a driver.
  return prop_result_int(a, have_driver() ? pi_notify_hook(PI_N_BOX_SETTING, -1, nullptr) : 9999);
}
int row_margin_set(prop_access *a) {
  if (a->ival < 0) return PR_E_PROP_VAL;
  if (have_driver()) pi_notify_hook(PI_N_BOX_SETTING, a->ival, nullptr);
  return 0;
}

int msgbox_width_get(prop_access *a) { return prop_result_int(a, state().message_box_width); }
int msgbox_width_set(prop_access *a) {
  int rc = prop_check_range(a, 70, 4096);
  if (rc < 0) return rc;
  // Kept in the module state until pi_reset() replaces it.
  state().message_box_width = a->ival;
  return 0;
}

int tooltip_display_get(prop_access *a) { return prop_result_bool(a, sm_option(85, RT_OPTION_QUERY) != 0); }
int tooltip_display_set(prop_access *a) { return sm_option(85, a->ival ? 1 : 0) < 0 ? PR_E_PROP_VAL : 0; }

// The driver gets the access record itself, as delay and duration share this handler and the
// property in it tells them apart. The type and 0 are filled in first for the case that no driver
// answers.
int tooltip_time_get(prop_access *a) {
  a->type = PROP_T_INT;
  a->ival = 0;
  if (have_driver()) pi_notify_hook(PI_N_TOOLTIP_DELAY, 0, a);
  return 0;
}
int tooltip_time_set(prop_access *a) {
  if (have_driver()) pi_notify_hook(PI_N_TOOLTIP_DELAY, 1, a);
  return 0;
}

// Names stand in alphabetical order with a null name at the end. Some ids, such as 304 and 68, lie
// below the module's base of 3072.
const prop_name_entry kNames[] = {
    {"active_pixmap", 3100},       {"application_font", 3336},   {"armed_pixmap", 3101},
    {"auto_horiz_resize", 3132},   {"auto_vert_resize", 3133},   {"close_item", 3202},
    {"clsid", 3144},               {"control_name", 3142},       {"customer_drawn", 3224},
    {"default_row_margin", 367},   {"grid_height", 3082},        {"grid_width", 3081},
    {"gui_end_column", 3110},      {"gui_end_row", 3109},        {"gui_height", 3085},
    {"gui_spacing", 3089},         {"gui_start_column", 3087},   {"gui_start_row", 3088},
    {"gui_width", 3086},           {"helpfile", 3335},           {"horiz_anchor", 3090},
    {"horiz_max_size", 3136},      {"horiz_min_size", 3134},     {"horiz_shrinking", 3124},
    {"icon", 3075},                {"inactive_pixmap", 3108},    {"keep_image_size", 3231},
    {"keep_in_frame", 3206},       {"keep_on_top", 3205},        {"max_min", 3208},
    {"message_box_width", 3328},   {"min_horiz_space", 3120},    {"min_vert_space", 3121},
    {"other_props", 3145},         {"parent_window", 3207},      {"pointer", 3079},
    {"popup_menu", 304},           {"position_region", 3225},    {"region_margin", 3122},
    {"row_margin", 3148},          {"runtime_license", 3143},    {"show_status_text", 3210},
    {"startup", 3204},             {"status_line_font", 3337},   {"toolbar_allowed_sites", 3232},
    {"toolbar_current_site", 3233}, {"toolbar_hidden", 3234},    {"toolbar_show_labels", 3235},
    {"toolbar_x_position", 3236},  {"toolbar_y_position", 3237}, {"tooltip_delay", 3330},
    {"tooltip_display", 68},       {"tooltip_duration", 3331},   {"trim_ends", 3139},
    {"vert_max_size", 3137},       {"vert_min_size", 3135},      {"vert_shrinking", 3125},
    {"vertical_anchor", 3091},     {"wallpaper_pixmap", 3131},   {"wallpaper_style", 3228},
    {"window_state", 3329},        {nullptr, 0}};

const prop_table_entry kToolbar[] = {{3232}, {3233}, {3234}, {3235}, {3236}, {3237}, {0}};
const prop_row_fn kAppRows[] = {
    {PR_PI_APPLICATION_FONT, 0, frame_get_str, frame_set},
    {PR_PI_HELPFILE, 0, frame_get_str, frame_set},
    {PR_PI_STATUS_LINE_FONT, 0, frame_get_str, frame_set},
    {PR_TITLE, 0, frame_get_str, frame_set},
    {PR_PI_DEFAULT_ROW_MARGIN, 0, row_margin_get, row_margin_set},
    {PR_PI_MESSAGE_BOX_WIDTH, 0, msgbox_width_get, msgbox_width_set},
    {PR_PI_TOOLTIP_DELAY, 0, tooltip_time_get, tooltip_time_set},
    {PR_TOOLTIP_DISPLAY, 0, tooltip_display_get, tooltip_display_set},
    {PR_PI_TOOLTIP_DURATION, 0, tooltip_time_get, tooltip_time_set},
    {0, 0, nullptr, nullptr}};
const prop_table_entry kWindowState[] = {{PR_PI_WINDOW_STATE}, {0}};
// The number is the attribute, a flag from 128 on. 132 and 136 stand for the pairs that include
// 133 and 134.
const prop_row_param kScreenAttrs[] = {
    {PR_PI_STARTUP, 132},     {PR_PI_MAX_MIN, 136},       {PR_PI_GRID_HEIGHT, 10},
    {PR_PI_GRID_WIDTH, 9},    {PR_PI_MIN_HORIZ_SPACE, 48}, {PR_PI_MIN_VERT_SPACE, 49},
    {PR_PI_REGION_MARGIN, 50}, {PR_POPUP_MENU, 12},       {PR_PI_CLOSE_ITEM, 130},
    {PR_PI_KEEP_IN_FRAME, 143}, {PR_PI_KEEP_ON_TOP, 142}, {PR_PI_PARENT_WINDOW, 148},
    {PR_PI_POINTER, 7},       {PR_PI_ICON, 3},            {PR_PI_WALLPAPER_PIXMAP, 59},
    {PR_PI_WALLPAPER_STYLE, 156}, {0, 0}};
// Both forms of a size share an attribute, so a value set by one is read by the other.
const prop_row_param kScreenSize[] = {
    {PR_PI_GUI_HEIGHT, 13}, {PR_PI_GUI_WIDTH, 14}, {PR_HEIGHT, 13}, {PR_WIDTH, 14}, {0, 0}};
// Read from the driver, yet written as attributes 15 and 16.
const prop_row_param kDriverPosition[] = {{PR_PI_GUI_START_COLUMN, 15}, {PR_PI_GUI_START_ROW, 16}, {0, 0}};
const prop_row_param kShrink[] = {{PR_PI_HORIZ_SHRINKING, 52}, {PR_PI_VERT_SHRINKING, 53}, {0, 0}};

constexpr uint32_t b(int n) { return 1u << n; }
constexpr uint32_t kNotCards = 0xFFFFFFFFu & ~b(15);

// Bits are widget types: auto_vert_resize admits 3, 9 and 20, so type 2 gets PR_E_PROP from
// masked_get().
const prop_row_mask kFieldSizes[] = {
    {PR_PI_GUI_HEIGHT, 13, kNotCards},  {PR_PI_GUI_WIDTH, 14, kNotCards},
    {PR_HEIGHT, 13, kNotCards},         {PR_WIDTH, 14, kNotCards},
    {PR_PI_AUTO_HORIZ_RESIZE, 157, b(1) | b(2) | b(3) | b(9) | b(20)},
    {PR_PI_AUTO_VERT_RESIZE, 158, b(3) | b(9) | b(20)},
    {PR_PI_HORIZ_MIN_SIZE, 62, b(2) | b(3) | b(9)}, {PR_PI_HORIZ_MAX_SIZE, 64, b(2) | b(3) | b(9)},
    {PR_PI_VERT_MIN_SIZE, 63, b(3) | b(9)},         {PR_PI_VERT_MAX_SIZE, 65, b(3) | b(9)},
    {PR_PI_ACTIVE_PIXMAP, 28, b(1) | b(4) | b(5) | b(6) | b(7) | b(15)},
    {PR_PI_ARMED_PIXMAP, 29, b(4) | b(5) | b(6) | b(7)},
    {PR_PI_INACTIVE_PIXMAP, 36, b(1) | b(4) | b(5) | b(6) | b(7)},
    {PR_PI_CUSTOMER_DRAWN, 152, b(1) | b(4) | b(5)},
    {PR_PI_KEEP_IMAGE_SIZE, 159, 0xFFFFFFFFu},
    {PR_OLD_AX_INITIALIZE, 135, b(20)},
    {0, 0, 0}};
const prop_row_param kPositions[] = {
    {PR_PI_GUI_START_ROW, 16}, {PR_PI_GUI_START_COLUMN, 15}, {PR_PI_GUI_END_ROW, 37},
    {PR_PI_GUI_END_COLUMN, 38}, {PR_PI_GUI_SPACING, 17},     {PR_START_ROW, 16},
    {PR_START_COLUMN, 15},     {PR_END_ROW, 37},             {PR_END_COLUMN, 38}, {0, 0}};
const prop_row_param kAnchors[] = {{PR_PI_HORIZ_ANCHOR, 18}, {PR_PI_VERTICAL_ANCHOR, 19}, {0, 0}};
// ax_get() and ax_set() handle other_props by its key before attribute 73 would be used.
const prop_row_param kActiveX[] = {{PR_PI_CONTROL_NAME, 70}, {PR_PI_CLSID, 72}, {PR_PI_OTHER_PROPS, 73},
                                   {PR_PI_RUNTIME_LICENSE, 71}, {PR_PI_SHOW_STATUS_TEXT, 131}, {0, 0}};
const prop_row_param kTextSizes[] = {{PR_PI_GUI_HEIGHT, 13}, {PR_PI_GUI_WIDTH, 14}, {PR_HEIGHT, 13},
                                     {PR_WIDTH, 14}, {PR_PI_ACTIVE_PIXMAP, 28}, {0, 0}};
// Box class bits: 0 box, 1 horizontal line, 2 vertical line, 3 grid frame,
// 4 graph, 5 layout area, 6 tab deck.
const prop_row_mask kBoxRows[] = {
    {PR_PI_GUI_HEIGHT, 13, 0x7F}, {PR_PI_GUI_WIDTH, 14, 0x7F}, {PR_HEIGHT, 13, 0x7F}, {PR_WIDTH, 14, 0x7F},
    {PR_PI_ROW_MARGIN, 76, b(3)},
    {PR_PI_AUTO_HORIZ_RESIZE, 157, b(1) | b(3) | b(4)}, {PR_PI_HORIZ_MIN_SIZE, 62, b(1) | b(3) | b(4)},
    {PR_PI_HORIZ_MAX_SIZE, 64, b(1) | b(3) | b(4)},
    {PR_PI_AUTO_VERT_RESIZE, 158, b(2) | b(3) | b(4)}, {PR_PI_VERT_MIN_SIZE, 63, b(2) | b(3) | b(4)},
    {PR_PI_VERT_MAX_SIZE, 65, b(2) | b(3) | b(4)},
    {PR_PI_POSITION_REGION, 153, b(0)}, {PR_PI_MIN_HORIZ_SPACE, 48, b(0)},
    {PR_PI_MIN_VERT_SPACE, 49, b(0)},   {PR_PI_REGION_MARGIN, 50, b(0)},
    {PR_PI_TRIM_ENDS, 67, b(1) | b(2)},
    {0, 0, 0}};
// Attribute 129 is inverted, so a splitter reads as resizeable until the flag is raised.
const prop_row_param kSplitterRows[] = {{PR_RESIZEABLE, 129}, {0, 0}};

// A kind may appear several times, once per table. The row code must match the table's type,
// because handlers cast the row they are given: masked_get() expects a prop_row_mask.
const prop_kind_desc kDescs[] = {
    {OBJ_APPLICATION, kToolbar, PROP_ROW_ID, toolbar_get, toolbar_set},
    {OBJ_APPLICATION, kAppRows, PROP_ROW_FN, prop_row_get, prop_row_set},
    {OBJ_SCREEN, kWindowState, PROP_ROW_ID, window_state_get, nullptr},
    {OBJ_SCREEN, kScreenAttrs, PROP_ROW_PARAM, attr_get, attr_set},
    {OBJ_SCREEN, kScreenSize, PROP_ROW_PARAM, screen_size_get, attr_set},
    {OBJ_SCREEN, kDriverPosition, PROP_ROW_PARAM, driver_position_get, attr_set},
    {OBJ_SCREEN, kShrink, PROP_ROW_PARAM, shrink_get, shrink_set},
    {OBJ_FIELD, kFieldSizes, PROP_ROW_MASK, masked_get, masked_set},
    {OBJ_FIELD, kPositions, PROP_ROW_PARAM, position_get, attr_set},
    {OBJ_FIELD, kAnchors, PROP_ROW_PARAM, anchor_get, anchor_set},
    {OBJ_FIELD, kActiveX, PROP_ROW_PARAM, ax_get, ax_set},
    {OBJ_TEXT, kTextSizes, PROP_ROW_PARAM, attr_get, attr_set},
    {OBJ_TEXT, kPositions, PROP_ROW_PARAM, position_get, attr_set},
    {OBJ_TEXT, kAnchors, PROP_ROW_PARAM, anchor_get, anchor_set},
    {OBJ_BOX, kBoxRows, PROP_ROW_MASK, masked_get, masked_set},
    {OBJ_BOX, kPositions, PROP_ROW_PARAM, position_get, attr_set},
    {OBJ_BOX, kAnchors, PROP_ROW_PARAM, anchor_get, anchor_set},
    {OBJ_BOX, kShrink, PROP_ROW_PARAM, shrink_get, shrink_set},
    {OBJ_FRAMESET, kSplitterRows, PROP_ROW_PARAM, attr_get, attr_set},
    {0, nullptr, 0, nullptr, nullptr}};

}  // namespace

extern "C" int register_pi_props(void) { return prop_register_module(3072, kNames, kDescs); }

namespace fw::props {
const prop_name_entry *pi_names() { return kNames; }
// Assigning a fresh PiProps puts the module's values back to their initial state, the message box
// width included.
void pi_reset() { state() = PiProps{}; }
}  // namespace fw::props
