// Reading the records of a widget collection and turning them into output
// objects: texts with their placement, font and translation, line and box
// pieces, and the empty placeholders of continued widgets.
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_widgets.h"
#include "report/output/pictures.h"
#include "report/output/webdata.h"
#include "screen/fonts.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Turns one widget record at a time into a newly allocated output object, and answers queries
// about a record's attributes and properties. rw_widget_output first drops hidden records and some
// XML ones, then builds a continuation, text, graphic or line object by the record's marks and
// kind, clips it at the left edge and adds source and web data. Record geometry counts hundredths
// of a cell, so dividing by 100 gives columns and lines. String properties pass through one shared
// buffer, so a caller must use or copy a result before asking for the next.
enum { PR_LINK = 9217, PR_ITEM_LINK = 9258 };

const rw_widget *record(const rw_widget_set *set, int index) {
  return set && index >= 0 && index < set->count ? &set->widgets[index] : nullptr;
}

bool is_field(const rw_widget *w) { return static_cast<obj_header *>(w->object)->kind == OBJ_FIELD; }
bool is_text(const rw_widget *w) { return static_cast<obj_header *>(w->object)->kind == OBJ_TEXT; }

// Both edges of a box belong to it, so left 5 and right 9 make a length of 5. Anything that is
// neither field nor text is read as a box.
int length_of(const rw_widget *w) {
  if (is_field(w)) return static_cast<fld_record *>(w->object)->length;
  if (is_text(w)) return static_cast<obj_display_text *>(w->object)->length;
  auto *box = static_cast<obj_box *>(w->object);
  return box->right - box->left + 1;
}

// The text a record shows: a right-justified shifting field shows the
// right end of its value.
const char *text_of(const rw_widget *w) {
  if (is_text(w)) return static_cast<obj_display_text *>(w->object)->text;
  if (!is_field(w)) return nullptr;
  auto *e = static_cast<fld_element *>(w->element);
  auto *f = static_cast<fld_record *>(w->object);
  if (!e->text) return nullptr;
  auto *shift = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  // With a maximum length of 20 and a field length of 8, the first 12 characters are skipped. A
  // value of 12 characters or fewer gives the empty string at its own terminator, so the pointer
  // never runs past the end.
  if (shift && shift->max_length > f->length && sm_prop_get_int(obj_id_of(0, f), PR_JUSTIFICATION) == 2) {
    size_t skip = shift->max_length - f->length;
    return std::strlen(e->text) > skip ? e->text + skip : e->text + std::strlen(e->text);
  }
  return e->text;
}

bool hidden(const rw_widget *w) {
  if (is_field(w)) return (static_cast<fld_record *>(w->object)->tag_bits & FLD_HIDDEN_MASK) != 0;
  if (is_text(w)) return (static_cast<obj_display_text *>(w->object)->hidden & 0x08) != 0;
  return false;
}

// Right justification of a field or text wins over the placement stored in its binding.
int placement_of(const rw_widget *w) {
  if ((is_field(w) || is_text(w)) && sm_prop_get_int(obj_id_of(0, w->object), PR_JUSTIFICATION) == 2)
    return RWD_PLACE_RIGHT_JUSTIFIED;
  return fw::report::binding_of(w->object).placement;
}

std::string &prop_buffer() {
  static std::string text;
  return text;
}

// The index must already have been checked with record(). The class data is allocated here but its
// contents are left to the caller, who must release the object with drop() if filling it fails.
rwd_output_object *new_object(const rw_widget_set *set, int index, uint32_t klass, size_t data_size) {
  rwd_output_object *o = rwd_object_new();
  if (!o) return nullptr;
  if (!(o->class_data = rw_malloc(data_size))) {
    rw_free(o);
    return nullptr;
  }
  const rw_widget &w = set->widgets[index];
  o->flags = klass;
  o->x = w.x;
  o->y = w.y;
  o->width = w.width;
  o->height = w.height;
  o->column = w.x / 100;
  o->width_cells = w.width / 100;
  o->cell_width = set->cell_width;
  o->cell_height = set->cell_height;
  return o;
}

// rwd_object_free releases only what the object holds, so the object itself needs a second call.
void drop(rwd_output_object *o) {
  rwd_object_free(o);
  rw_free(o);
}

// Font name, size (tenths of a point, kept as twips) and style bits.
void take_font(rwd_text_data *t, const rw_widget *w) {
  int kind = static_cast<int>(static_cast<obj_header *>(w->object)->kind);
  int font = obj_font_of(-1, obj_ref{static_cast<int16_t>(kind), w->object});
  if (!font) return;
  const char *name = nullptr;
  int size = 0, bold = 0, italic = 0, underline = 0;
  if (obj_font_get(font, 1, &name, 3, &size, 4, &bold, 5, &italic, 6, &underline, 0) == 0) {
    if (name && *name) t->font_name = rw_strndup(name, -1);
    // A twip is a twentieth of a point, so tenths are doubled: 10 points arrive as 100 and are
    // kept as 200.
    t->font_size = size * 2;
    // Three two-bit values share the word: bold in bits 0-1, italic in 2-3, underline in 4-5. With
    // each of them 1, the result is 1 + 4 + 16 = 21.
    t->attributes |= (bold & 3) | (italic & 3) << 2 | (underline & 3) << 4;
  }
  // A font the screen keeps for the report writer stays; any other is ours.
  if (!ext_find(obj_ext_of(w->object), EXT_RW_FONT)) obj_font_free(font);
}

// A picture's image or a chart's stored file; none when it cannot be made.
rwd_output_object *graphic_output(const rw_widget_set *set, int index) {
  const rw_widget &w = set->widgets[index];
  rwd_graphic_request request{&w, nullptr};
  if (rwd_graphic_load(w.kind, &request) != 0 || !request.class_data) return nullptr;
  rwd_output_object *o = rwd_object_new();
  const uint32_t klass = w.kind == RW_WK_PICTURE ? RWD_CLASS_IMAGE : RWD_CLASS_FILE;
  // The loaded data already belongs to this function. A temporary holder with the right class flag
  // lets rwd_object_free release it in the way its class needs.
  if (!o) {
    rwd_output_object holder{};
    holder.flags = klass;
    holder.class_data = request.class_data;
    rwd_object_free(&holder);
    return nullptr;
  }
  o->flags = klass;
  o->class_data = request.class_data;
  o->x = w.x;
  o->y = w.y;
  o->width = w.width;
  o->height = w.height;
  o->column = w.x / 100;
  o->width_cells = w.width / 100;
  o->count = o->width_cells > 0 ? o->width_cells : 1;
  o->cell_width = set->cell_width;
  o->cell_height = set->cell_height;
  return o;
}

// Cuts the value to the columns that can be seen, trims it, translates it and only then allocates.
// Null means that nothing is visible or that memory ran out.
rwd_output_object *text_output(const rw_widget_set *set, int index, int width_used) {
  const rw_widget &w = set->widgets[index];
  int column = w.x / 100, length = length_of(&w);
  const char *text = text_of(&w);
  std::string value = text ? std::string(text, strnlen(text, static_cast<size_t>(std::max(length, 0)))) : "";
  // The right side is cut before the left, while the column may still be negative. For length 10,
  // column -3 and width 5 this gives 8, and the left cut below then leaves 5 characters at column
  // 0.
  length = std::min(length, width_used - column);
  if (column < 0) {
    value.erase(0, std::min(value.size(), static_cast<size_t>(-column)));
    length += column;
    column = 0;
  }
  if (length <= 0) return nullptr;
  if (value.size() > static_cast<size_t>(length)) value.resize(length);
  int placement = placement_of(&w);
  // Trailing blanks go first, so an all-blank value is empty before its leading spaces are counted
  // and gets shift 0.
  size_t end = value.find_last_not_of(" \t");
  value.resize(end == std::string::npos ? 0 : end + 1);
  int shift = 0;
  // Leading spaces are taken out of the text but remembered: "  42" becomes "42" with shift 2.
  // Fixed placement keeps them in the text.
  if (placement != RWD_PLACE_FIXED) {
    size_t start = value.find_first_not_of(' ');
    shift = static_cast<int>(start == std::string::npos ? value.size() : start);
    value.erase(0, shift);
  }
  // Translation comes after trimming, which looks for blanks in the untranslated text. The
  // unsigned cast keeps bytes above 127 from becoming negative indexes.
  if (const unsigned char *table = rt_xlate_current(0))
    for (char &c : value) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  rwd_output_object *o = new_object(set, index, RWD_CLASS_TEXT, sizeof(rwd_text_data));
  if (!o) return nullptr;
  auto *t = static_cast<rwd_text_data *>(o->class_data);
  if (!(t->text = rw_strndup(value.c_str(), -1))) {
    drop(o);
    return nullptr;
  }
  take_font(t, &w);
  if (is_field(&w)) t->source_field = w.element;
  // Replaces the column set by new_object, which does not know about the cut at the left edge.
  o->column = column;
  o->count = static_cast<int>(value.size());
  o->shift = shift;
  o->placement = placement;
  return o;
}

rwd_output_object *line_output(const rw_widget_set *set, int index) {
  const rw_widget &w = set->widgets[index];
  if (w.x + w.width < 0) return nullptr;
  rwd_output_object *o = new_object(set, index, RWD_CLASS_LINE, sizeof(rwd_line_data));
  if (!o) return nullptr;
  auto *d = static_cast<rwd_line_data *>(o->class_data);
  d->kind = w.kind;
  d->extra = static_cast<obj_box *>(w.object)->style;
  // A piece narrower than one cell, such as a vertical line, still counts as one.
  o->count = std::max(1, w.width / 100);
  return o;
}

// The place a continued widget holds on a further line: nothing drawn.
rwd_output_object *continuation_output(const rw_widget_set *set, int index) {
  rwd_output_object *o = new_object(set, index, RWD_CLASS_TEXT | RWD_OBJ_HIDDEN, sizeof(rwd_text_data));
  if (!o) return nullptr;
  auto *t = static_cast<rwd_text_data *>(o->class_data);
  t->attributes = RWD_ATTR_HIDDEN | RWD_ATTR_PLACED;
  if (!(t->text = rw_strndup("", -1))) {
    drop(o);
    return nullptr;
  }
  o->count = 1;
  return o;
}

}  // namespace

extern "C" {

// Numbers are the return value; strings go to *text with a return of 0. *text is cleared first, so
// an unknown index or a numeric code leaves it null.
int rw_widget_attr(const rw_widget_set *set, int index, int code, const char **text) {
  const rw_widget *w = record(set, index);
  if (text) *text = nullptr;
  if (!w) return 0;
  bool continuation = w->marks & RW_WM_CONTINUATION;
  switch (code) {
    case RW_WA_COLUMN: return w->x / 100;
    case RW_WA_LINE: return w->y / 100;
    case RW_WA_LENGTH: return length_of(w);
    case RW_WA_TEXT:
      if (text) *text = text_of(w);
      return 0;
    case RW_WA_HIDDEN: return hidden(w) ? 1 : 0;
    case RW_WA_FIELD_NUMBER:
      return is_field(w) && !continuation ? static_cast<fld_element *>(w->element)->number : 0;
    // Measured from the top of the line the widget starts on: y 250 and height 100 give 50 + 100 =
    // 150.
    case RW_WA_EXTENT: return continuation ? 0 : w->y % 100 + w->height;
    case PR_RW_PLACEMENT: return placement_of(w);
    case PR_RW_VALUE: return fw::report::binding_of(w->object).value;
    case PR_RW_CONTEXT: return fw::report::binding_of(w->object).context;
    case PR_RW_VALUE_SOURCE: case PR_RW_INITIALIZE_IN: case PR_RW_UPDATE_IN:
      if (text) *text = rw_widget_prop(w, code);
      return 0;
    default: return sm_prop_get_int(obj_id_of(0, w->object), code);
  }
}

const char *rw_widget_prop(const rw_widget *w, int property) {
  if (!w || !w->object) return nullptr;
  std::string &out = prop_buffer();
  // Relies on the three binding properties having adjacent numbers, with PR_RW_VALUE_SOURCE lowest
  // and PR_RW_UPDATE_IN highest.
  if (property >= PR_RW_VALUE_SOURCE && property <= PR_RW_UPDATE_IN) {
    rw_binding b = fw::report::binding_of(w->object);
    out = property == PR_RW_VALUE_SOURCE ? b.source : property == PR_RW_INITIALIZE_IN ? b.initialize_in : b.update_in;
    return out.c_str();
  }
  int id = obj_id_of(0, w->object);
  if (property == PR_LINK && is_field(w)) {
    auto *f = static_cast<fld_record *>(w->object);
    auto *e = static_cast<fld_element *>(w->element);
    if (f->n_elems > 1 || sm_prop_get_int(id, PR_MAX_OCCURRENCES) > 1) {
      // Occurrences count from 1, so the third element of the field asks for item 3. An empty item
      // link falls through to the link of the whole field.
      const char *link = sm_prop_get_x_str(id, static_cast<int>(e - f->elems) + 1, PR_ITEM_LINK);
      if (link && *link) return (out = link).c_str();
    }
  }
  const char *value = sm_prop_get_str(id, property);
  return value ? (out = value).c_str() : nullptr;
}

// The caller owns the returned object. Null covers a bad index, a record that prints nothing and a
// failed allocation alike.
rwd_output_object *rw_widget_output(const rw_widget_set *set, int index, int width_used) {
  const rw_widget *w = record(set, index);
  if (!w) return nullptr;
  if ((w->marks & RW_WM_XML) && !(w->marks & RW_WM_XML_NODE)) return nullptr;
  if (hidden(w)) return nullptr;
  // Hiding has two sources, the flag bits in the object and this property, and either is enough.
  int hidden_prop = sm_prop_get_int(obj_id_of(0, w->object), PR_HIDDEN);
  if (hidden_prop == 1 || hidden_prop == 2) return nullptr;
  rwd_output_object *o = nullptr;
  if (w->marks & RW_WM_CONTINUATION) {
    o = continuation_output(set, index);
  } else if (w->kind == RW_WK_FIELD || w->kind == RW_WK_TEXT) {
    o = text_output(set, index, width_used);
  } else if (w->kind == RW_WK_PICTURE || w->kind == RW_WK_CHART) {
    o = graphic_output(set, index);
  } else {
    o = line_output(set, index);
  }
  if (!o) return nullptr;
  // Moves the left edge to 0 and keeps the right edge in place: x -150 with width 500 becomes x 0,
  // width 350 and 3 whole cells.
  if (o->x < 0) {
    o->width = std::max(0, o->width + o->x);
    o->x = 0;
    o->column = 0;
    o->width_cells = o->width / 100;
  }
  o->source = w->xml;
  if (w->marks & RW_WM_CONTINUATION) return o;
  o->webdata = rwd_webdata_from_widget(w);
  // The class must be checked before the cast, because class_data has another layout for images,
  // files and lines. If the fourth byte of either colour is set, both colours are copied.
  if (o->webdata && (o->flags & RWD_CLASS_MASK) == RWD_CLASS_TEXT) {
    const rwd_webdata &d = *o->webdata;
    if (d.foreground[3] || d.background[3]) {
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      std::memcpy(t->foreground, d.foreground, 4);
      std::memcpy(t->background, d.background, 4);
    }
  }
  return o;
}

}  // extern "C"
