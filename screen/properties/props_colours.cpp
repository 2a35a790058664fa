// Colour and attribute property handlers: colours by type, name and number,
// the display attribute bits, and the screen's border, for screens, fields,
// display texts and boxes.
#include <cstring>
#include <string>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/notify.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_field.h"
#include "screen/texts_boxes.h"

using fw::screen::have_pi;
using fw::screen::notify;

namespace {

// Reads and writes an object's colours by type, name or number, along with its attribute bits and
// a screen's border. A named or scheme colour is kept as an edit on the object's extension list, a
// numbered one as bits in an attribute word, and the kind of the edit decides which is in force.
// Without such an edit the name handlers translate through the colour table and pass on to the
// number property; with one, number reads are refused. Setters store the value and mark what must
// be redrawn, and most also refresh the screen's colours. Fields keep an attribute per element and
// can override it for single occurrences.
constexpr uint32_t kBorderOn = 0x80, kBorderStyleBits = 0x0F;
// The mask of the background rows, 0xC700, without 0x4000, the bit the Container entry uses.
constexpr uint32_t kScreenBgMask = 0x8700;
// Equal to the foreground of Container, so asking for Container as a foreground is refused just
// like an unknown name.
constexpr int kNoColourName = -1;

struct ColourName {
  const char *name;
  int fg;  // -1: not a foreground
  int bg;
};
// A background code is the foreground code moved up eight bits, and bright adds 0x80 before the
// move: Red is 0x04 and 0x0400, Brightred 0x84 and 0x8400. Container breaks the pattern, being a
// background only.
const ColourName kColours[] = {
    {"Black", 0x00, 0x0000},        {"Blue", 0x01, 0x0100},         {"Green", 0x02, 0x0200},
    {"Cyan", 0x03, 0x0300},         {"Red", 0x04, 0x0400},          {"Magenta", 0x05, 0x0500},
    {"Yellow", 0x06, 0x0600},       {"White", 0x07, 0x0700},        {"Brightblack", 0x80, 0x8000},
    {"Brightblue", 0x81, 0x8100},   {"Brightgreen", 0x82, 0x8200},  {"Brightcyan", 0x83, 0x8300},
    {"Brightred", 0x84, 0x8400},    {"Brightmagenta", 0x85, 0x8500}, {"Brightyellow", 0x86, 0x8600},
    {"Brightwhite", 0x87, 0x8700},  {"Container", -1, 0x4000}};

// The match is exact, including upper and lower case: "red" is not found.
int colour_code(const char *name, bool background) {
  for (const ColourName &c : kColours)
    if (std::strcmp(c.name, name) == 0) return background ? c.bg : c.fg;
  return kNoColourName;
}

// Takes a code of either ground without being told which. 0x84 is found as a foreground; 0x0400
// matches none and is found as a background in the second pass. 0 is Black in both.
const char *colour_name(int code) {
  for (const ColourName &c : kColours)
    if (c.fg == code) return c.name;
  for (const ColourName &c : kColours)
    if (c.bg == code) return c.name;
  return nullptr;
}

ext_node **list_of(prop_access *a) { return obj_ext_of(a->object); }

// The colour kind of the object's edit: 0 by attribute bits, 1 named, 2 scheme.
int edit_kind(prop_access *a, int type) { return obj_color_edit(list_of(a), type, nullptr); }

// What a change does before and after, by kind.
void before_change(prop_access *a) {
  switch (a->kind) {
    case OBJ_SCREEN: static_cast<scr_record *>(a->object)->sflags |= SF_CHANGED_WHOLE; break;
    case OBJ_FIELD: {
      auto *f = static_cast<fld_record *>(a->object);
      // The field and its screen are both flagged; the screen may be missing.
      f->state_flags |= FS_REDISPLAY;
      if (f->screen) f->screen->sflags |= SF_REDISPLAY;
      break;
    }
    default: obj_redraw(a->object); break;
  }
}

// Relies on the object beginning with an obj_header, whatever its kind.
scr_record *screen_of(prop_access *a) { return static_cast<obj_header *>(a->object)->screen; }

// After a colour name or number changed.
void after_colour_change(prop_access *a) {
  scr_record *s = screen_of(a);
  switch (a->kind) {
    case OBJ_SCREEN:
      s->sflags |= SF_CHANGED_WHOLE;
      scr_colors_refresh(s);
      break;
    case OBJ_FIELD: {
      auto *f = static_cast<fld_record *>(a->object);
      // Invalidated before the notifications go out, and done even when none are sent.
      fld_attr_invalidate(f);
      // Fields on a screen flagged SF_LDB are not announced.
      if (have_pi() && !(s && (s->sflags & SF_LDB)))
        for (int i = 0; i < f->n_elems; ++i) {
          // The receiver gets a pointer to this local record, good only during the call. Its
          // layout must stay the same as that of the record in occurrence_set, which goes out
          // under the same code.
          struct {
            fld_element *element;
            uint32_t attr;
            int override_flag;
          } note{&f->elems[i], f->elems[i].attr, 0};
          notify(PI_N_FIELD_ATTR, 0, &note);
        }
      break;
    }
    case OBJ_TEXT: {
      if (have_pi())
        notify(PI_N_LABEL_TEXT, 0, a->object);
      else
        obj_redraw(a->object);
      break;
    }
    default:
      obj_redraw(a->object);
      if (s) scr_colors_refresh(s);
      break;
  }
}

// ---- colour types ----

int type_get(prop_access *a) {
  // The colour type belongs to the whole field, so an access to a single item is refused.
  if (a->kind == OBJ_FIELD && a->item) return PR_E_ITEM;
  return prop_result_int(a, edit_kind(a, prop_row_parameter(a)));
}

int type_set(prop_access *a) {
  int type = prop_row_parameter(a);
  if (a->ival < 0 || a->ival > 2) return PR_E_PROP_VAL;
  // Comes after the value check, so a refused value marks nothing for redrawing.
  before_change(a);
  // The record starts with the kind. Kind 1 is stored with two bytes, the second ending a still
  // empty name; kind 2 needs only the first, and kind 0 passes no record at all.
  uint8_t rec[2] = {static_cast<uint8_t>(a->ival), 0};
  int rc = a->ival == 0 ? ext_edit_set(list_of(a), type, nullptr, 0)
                        : ext_edit_set(list_of(a), type, rec, a->ival == 1 ? 2 : 1);
  if (rc < 0) return PR_E_MALLOC;
  if (scr_record *s = screen_of(a)) scr_colors_refresh(s);
  if (a->ival == 0) obj_font_update_pi(obj_ref{a->kind, a->object});
  return 0;
}

// ---- colour names ----

int name_get(prop_access *a) {
  if (a->kind == OBJ_FIELD && a->item) return PR_E_ITEM;
  const char *stored = nullptr;
  int kind = obj_color_edit(list_of(a), prop_row_parameter(a), &stored);
  // A scheme colour has no name to give.
  if (kind == 2) return PR_E_PROP;
  if (kind == 1) {
    char *out = rt_scratch_buffer();
    if (!out) return PR_E_MALLOC;
    // The name is copied out of the edit; one too long for the scratch buffer is cut off.
    std::snprintf(out, fw::mem::kScratchSize, "%s", stored ? stored : "");
    return prop_result_str(a, out);
  }
  // An interactive editor is refused here instead of being given a name derived from the number.
  if (a->flags & PROP_F_INTERACTIVE) return PR_E_PROP;
  prop_access number{};
  // The number property's id must directly follow the name's, here and in name_set. The set flag
  // is cleared so that this is a plain read.
  int rc = prop_dispatch_object(a->flags & ~PROP_F_SET, a->kind, a->object, a->obj_id, 0, a->property + 1, 0,
                                &number);
  if (rc < 0) return rc;
  const char *name = colour_name(number.ival);
  // A number that matches no table entry has no name and ends in an error.
  return name ? prop_result_str(a, name) : PR_E_ERROR;
}

int name_set(prop_access *a) {
  int type = prop_row_parameter(a);
  const char *value = a->sval ? a->sval : "";
  // While the colour is of the named kind, any text is stored without a look at the table.
  // Otherwise the name must be in the table and becomes a number.
  if (edit_kind(a, type) == 1) {
    std::string rec(1, '\1');
    rec += value;
    // The length counts the kind byte, the name and the closing zero: "Red" makes 1 + 3 + 1 = 5
    // bytes.
    if (ext_edit_set(list_of(a), type, rec.c_str(), static_cast<int>(rec.size()) + 1) < 0) return PR_E_MALLOC;
  } else {
    // The edit type tells which column of the table applies: Red is 0x0400 for a background and
    // 0x04 for a foreground.
    int code = colour_code(value, type == ED_BG_COLOR || type == ED_BORDER_BG);
    if (code == kNoColourName) return PR_E_PROP_VAL;
    prop_access number{};
    // The first call finds the number row and fills the access; prop_apply_set then writes the
    // code through it, so the number setter does the actual change.
    int rc = prop_dispatch_object(a->flags | PROP_F_SET, a->kind, a->object, a->obj_id, 0, a->property + 1, 0,
                                  &number);
    if (rc < 0) return rc;
    prop_access value_access{};
    value_access.type = PROP_T_INT;
    value_access.ival = code;
    value_access.sval = "";
    rc = prop_apply_set(1, &number, &value_access);
    if (rc < 0) return rc;
  }
  after_colour_change(a);
  return 0;
}

// ---- numbers and attribute bits ----

// The mask of the running row; a screen's background number works on `attr`.
uint32_t mask_of(prop_access *a) {
  if (a->kind == OBJ_SCREEN && a->property == PR_BG_COLOR_NUM) return kScreenBgMask;
  // Unlike the 0xD7F7 of the other kinds this includes 0x08, the bit of the password row.
  if (a->kind == OBJ_FIELD && a->property == PR_ATTRIB) return 0xD7FF;
  return static_cast<uint32_t>(prop_row_parameter(a));
}

// The colour edit whose naming hides the number: background or foreground.
int covering_edit(prop_access *a, uint32_t mask) {
  // Any background bit in the mask makes it count as background, even if it holds foreground bits
  // too.
  bool background = (mask & B_BACKATT) != 0;
  if (a->kind == OBJ_SCREEN) return a->property == PR_BG_COLOR_NUM ? ED_BG_COLOR : background ? ED_BORDER_BG : ED_BORDER_FG;
  return background ? ED_BG_COLOR : ED_FG_COLOR;
}

// The attribute word a number or bit row reads and writes; null for a field.
uint32_t *word_of(prop_access *a) {
  switch (a->kind) {
    case OBJ_SCREEN: {
      auto *s = static_cast<scr_record *>(a->object);
      // Only the background number uses the screen's own word. Its other number and bit rows,
      // underline and blink among them, act on the border.
      return a->property == PR_BG_COLOR_NUM ? &s->attr : &s->border_attr;
    }
    case OBJ_TEXT: return &static_cast<obj_display_text *>(a->object)->attr;
    case OBJ_BOX: return &static_cast<obj_box *>(a->object)->attr;
    default: return nullptr;
  }
}

int masked_value(uint32_t word, uint32_t mask) {
  uint32_t v = word & mask;
  // The inherited bit stands alone: colour bits beside it are dropped from the answer.
  return static_cast<int>((v & B_INHERITED) ? B_INHERITED : v);
}

int number_result(prop_access *a, uint32_t mask, int value) {
  // Masks that touch the colour bits give a number, the others a yes or no: 0x87 & 0x707 is 7,
  // while 0x20 & 0x707 is 0.
  return (mask & 0x707) ? prop_result_int(a, value) : prop_result_bool(a, value);
}

// The field element an access addresses (item 0: the first); -5 outside.
int field_element(prop_access *a, fld_element **out) {
  auto *f = static_cast<fld_record *>(a->object);
  int e = 0;
  // Item 0 skips the lookup and keeps element 0.
  if (a->item) {
    int rc = fw::props::field_item_element(a, &e);
    if (rc < 0) return rc;
  }
  *out = &f->elems[e];
  return 0;
}

// An access to one occurrence of a field (not to an element).
bool occurrence_access(const prop_access *a) {
  // Item 0 means the whole field and does not count as an occurrence.
  return a->kind == OBJ_FIELD && a->item && !(a->flags & PROP_F_ELEMENT);
}

// An occurrence's own attribute, read through a field reference: its
// override, else the attribute of the element that holds it.
int occurrence_get(prop_access *a, uint32_t mask) {
  auto *f = static_cast<fld_record *>(a->object);
  // Single occurrences of a word-wrapped field cannot be read this way.
  if (fw::props::field_word_wrapped(f)) return PR_E_ITEM;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_field_occ(&ref, f, a->item, REF_READ)) return PR_E_ITEM;
  auto *e = static_cast<fld_element *>(ref.object);
  uint32_t attr = ref.override_attr ? ref.override_attr : (e ? fld_elem_attr(e) : 0);
  // The attribute has been copied out by now, so the reference can go.
  edit_ref_free(&ref, 0);
  return number_result(a, mask, masked_value(attr, mask));
}

// The element that shows an occurrence, null when it is not on screen.
fld_element *shown_element(fld_record *f, int occ) {
  // Without scrolling, or with no top recorded, occurrence 1 sits on the first element. With top
  // occurrence 5 and 3 elements, occurrence 6 gives index 1, while 8 gives 3 and is off screen.
  int first = f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
  int idx = occ - first;
  return idx >= 0 && idx < f->n_elems ? &f->elems[idx] : nullptr;
}

// One occurrence: the element showing it gets an override attribute; a
// scrolling array (or an occurrence off screen) also keeps it in its store.
int occurrence_set(prop_access *a, uint32_t mask, uint32_t bits) {
  auto *f = static_cast<fld_record *>(a->object);
  // A single occurrence cannot be set to inherit; this is refused before anything changes.
  if (bits & B_INHERITED) return PR_E_PROP;
  const int occ = a->item;
  fld_element *shown = shown_element(f, occ);
  if (shown) {
    // An override already there is the base, so bits outside the mask survive. From 0x0107, mask
    // 0x87 and bits 0x04 make 0x0104: new foreground, same background.
    uint32_t from = shown->override_attr ? shown->override_attr : shown->attr;
    fld_elem_set_override_attr(shown, bits | (from & ~mask));  // tells the display {element, old, 1}
    scr_mark_element(shown);
  }
  // Without scrolling, the element's override is the only place needed.
  if (!f->scroll && shown) return 0;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_of_field_occ(&ref, f, occ, REF_STORE_SIDE)) return PR_E_ERROR;
  auto *e = static_cast<fld_element *>(ref.object);
  uint32_t old = ref.override_attr ? ref.override_attr : (e ? e->attr : 0);
  uint32_t now = bits | (old & ~mask);
  // The display hears of it only if the value differs, and then receives the old attribute, not
  // the new one.
  if (now != ref.override_attr) {
    ref.override_attr = now;
    if (have_pi() && e) {
      struct {
        fld_element *element;
        uint32_t attr;
        int override_flag;
      } note{e, old, 1};
      notify(PI_N_FIELD_ATTR, occ, &note);
    }
  }
  // The new override sits only in the reference until this commit, so it must come before the
  // free.
  edit_ref_commit(&ref, 0);
  edit_ref_free(&ref, 0);
  return 0;
}

int number_get(prop_access *a) {
  uint32_t mask = mask_of(a);
  bool password = a->property == PR_PASSWORD_FIELD;
  if (a->kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(a->object);
    if (password && fw::props::field_word_wrapped(f)) return PR_E_PROP;
    // The password bit can be read only on these widget types.
    if (password && f->widget_type != WT_DATA && f->widget_type != WT_TEXT && f->widget_type != WT_MULTILINE)
      return PR_E_PROP;
  }
  // Answered before the edit is looked at, so an occurrence's attribute can be read even under a
  // named colour.
  if (occurrence_access(a)) return occurrence_get(a, mask);
  if (!password) {
    // With a named or scheme colour in force the number says nothing, so the property is refused.
    // The password bit is no colour and skips this test.
    int kind = edit_kind(a, covering_edit(a, mask));
    if (kind == 1 || kind == 2) return PR_E_PROP;
  }
  if (a->kind == OBJ_FIELD) {
    fld_element *e = nullptr;
    int rc = field_element(a, &e);
    if (rc < 0) return rc;
    // The element's own attribute is read; an override shows only through an occurrence access.
    return number_result(a, mask, masked_value(e->attr, mask));
  }
  uint32_t *word = word_of(a);
  return word ? number_result(a, mask, masked_value(*word, mask)) : PR_E_PROP;
}

uint32_t new_bits(uint32_t mask, int value) {
  // For a single-bit mask any nonzero value means on: 1 under mask 0x20 gives 0x20, where plain
  // masking would give 0.
  switch (mask) {
    case 0x08: case 0x10: case 0x20: case 0x40: case 0x1000:
      return value ? mask : 0;
    default:
      // Inherit excludes a colour, so the other bits of the value are dropped.
      return (static_cast<uint32_t>(value) & B_INHERITED) ? B_INHERITED : static_cast<uint32_t>(value) & mask;
  }
}

int number_set(prop_access *a) {
  uint32_t mask = mask_of(a);
  uint32_t bits = new_bits(mask, a->ival);
  scr_record *s = screen_of(a);
  if (a->kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(a->object);
    if (occurrence_access(a)) return occurrence_set(a, mask, bits);
    // Without an item the whole field is changed; an item narrows the range to one element. With
    // no elements the range runs from 0 to -1 and the loop does nothing.
    int from = 0, to = f->n_elems - 1;
    if (a->item) {
      fld_element *e = nullptr;
      int rc = field_element(a, &e);
      if (rc < 0) return rc;
      from = to = static_cast<int>(e - f->elems);
    }
    bool inherited_changed = false;
    for (int i = from; i <= to; ++i) {
      fld_element &e = f->elems[i];
      uint32_t old = e.attr;
      fld_elem_set_attr(&e, bits | (old & ~mask));  // tells the display {element, old, 0}
      // Compared with what the element holds after the call, not with what was asked for.
      if ((old ^ e.attr) & B_INHERITED) inherited_changed = true;
      // An element with an override shows that instead, so a change beneath it needs no redraw.
      if (!e.override_attr) scr_mark_element(&e);
    }
    // Once after the loop is enough, however many elements switched to or from inheriting.
    if (inherited_changed && s) scr_colors_refresh(s);
    return 0;
  }
  uint32_t *word = word_of(a);
  if (!word) return PR_E_PROP;
  if (a->kind == OBJ_SCREEN) s->sflags |= SF_CHANGED_WHOLE;
  *word = (*word & ~mask) | bits;
  // Follows the write to the word, so that texts and boxes are redrawn with the new value; a
  // screen has only been flagged.
  if (a->kind != OBJ_SCREEN) obj_redraw(a->object);
  if (s) scr_colors_refresh(s);
  return 0;
}

// ---- the screen's border ----

int border_get(prop_access *a) { return prop_result_bool(a, static_cast<scr_record *>(a->object)->sflags2 & kBorderOn); }
int border_set(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  // Only the on bit changes. The style bits stay, so a border switched off and on again comes back
  // in its old style.
  s->sflags2 = a->ival ? (s->sflags2 | kBorderOn) : (s->sflags2 & ~kBorderOn);
  s->sflags |= SF_CHANGED_WHOLE;
  notify(PI_N_SCREEN_REDRAW, 0, s);
  return 0;
}

int border_style_get(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  // While the border is off the style reads 0, although the stored bits may differ.
  return prop_result_int(a, (s->sflags2 & kBorderOn) ? s->sflags2 & kBorderStyleBits : 0);
}
int border_style_set(prop_access *a) {
  auto *s = static_cast<scr_record *>(a->object);
  // The style can be set only while the border is on.
  if (!(s->sflags2 & kBorderOn)) return PR_E_PROP;
  // The limit of 15 matches the style bits 0x0F, so the value cannot spill into the other flags
  // when it is merged in.
  int rc = prop_check_range(a, 0, 15);
  if (rc < 0) return rc;
  s->sflags2 = static_cast<uint8_t>((s->sflags2 & ~kBorderStyleBits) | a->ival);
  s->sflags |= SF_CHANGED_WHOLE;
  return 0;
}

// The second column is the mask of bits a row works on. Only PR_ATTRIB differs between kinds,
// hence the argument.
#define ATTRIBUTE_ROWS(attrib_mask)                                              \
  {PR_UNDERLINE, 0x20, number_get, number_set}, {PR_BLINK, 0x40, number_get, number_set}, \
      {PR_DIM, 0x1000, number_get, number_set}, {PR_REVERSE, 0x10, number_get, number_set}, \
      {PR_ATTRIB, attrib_mask, number_get, number_set}

// The second column holds an edit type in the type and name rows and a bit mask in the number
// rows. A name row and its number row must keep matching grounds, as the name handlers pass on to
// the number.
const prop_row_fn kScreenRows[] = {
    {PR_BG_COLOR_TYPE, ED_BG_COLOR, type_get, type_set},
    {PR_BG_COLOR_NAME, ED_BG_COLOR, name_get, name_set},
    {PR_BG_COLOR_NUM, 0xC700, number_get, number_set},
    {PR_BORDER_FG_COLOR_TYPE, ED_BORDER_FG, type_get, type_set},
    {PR_BORDER_FG_COLOR_NAME, ED_BORDER_FG, name_get, name_set},
    {PR_BORDER_FG_COLOR_NUM, 0x87, number_get, number_set},
    {PR_BORDER_BG_COLOR_TYPE, ED_BORDER_BG, type_get, type_set},
    {PR_BORDER_BG_COLOR_NAME, ED_BORDER_BG, name_get, name_set},
    {PR_BORDER_BG_COLOR_NUM, 0xC700, number_get, number_set},
    ATTRIBUTE_ROWS(0xD7F7),
    {PR_BORDER, 0, border_get, border_set},
    {PR_BORDER_STYLE, 0, border_style_get, border_style_set},
    {0, 0, nullptr, nullptr}};

// The rows common to texts, boxes and fields. They end without a comma, so a table can go on with
// rows of its own.
#define OBJECT_ROWS(attrib_mask)                                                       \
  {PR_FG_COLOR_TYPE, ED_FG_COLOR, type_get, type_set},                                   \
      {PR_FG_COLOR_NAME, ED_FG_COLOR, name_get, name_set},                               \
      {PR_FG_COLOR_NUM, 0x87, number_get, number_set},                                   \
      {PR_BG_COLOR_TYPE, ED_BG_COLOR, type_get, type_set},                               \
      {PR_BG_COLOR_NAME, ED_BG_COLOR, name_get, name_set},                               \
      {PR_BG_COLOR_NUM, 0xC700, number_get, number_set}, ATTRIBUTE_ROWS(attrib_mask)

// Boxes use this table as well, through a getter of their own.
const prop_row_fn kTextRows[] = {OBJECT_ROWS(0xD7F7), {0, 0, nullptr, nullptr}};
const prop_row_fn kFieldRows[] = {OBJECT_ROWS(0xD7FF),
                                  {PR_PASSWORD_FIELD, 0x08, number_get, number_set},
                                  {0, 0, nullptr, nullptr}};

// Tab decks have no foreground colour: their foreground rows answer -6.
int box_row_get(prop_access *a) {
  auto *b = static_cast<obj_box *>(a->object);
  bool foreground = a->property == PR_FG_COLOR_TYPE || a->property == PR_FG_COLOR_NAME ||
                    a->property == PR_FG_COLOR_NUM;
  // Only the foreground rows are held back; the background and attribute rows of a deck answer as
  // for other boxes.
  if (foreground && (b->bflags & BF_DECK)) return PR_E_PROP;
  return prop_row_get(a);
}

}  // namespace

namespace fw::props {
// One entry per object kind, closed by kind 0. Boxes differ from texts only in the getter, which
// holds back a deck's foreground.
const prop_kind_desc *colour_descs() {
  static const prop_kind_desc kDescs[] = {
      {OBJ_SCREEN, kScreenRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_FIELD, kFieldRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_TEXT, kTextRows, PROP_ROW_FN, prop_row_get, prop_row_set},
      {OBJ_BOX, kTextRows, PROP_ROW_FN, box_row_get, prop_row_set},
      {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
