// Font change marks, report-writer fonts, older font settings and the font
// names of a device class.
#include <cstring>
#include <string>

#include "display/grids.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/runtime_options.h"
#include "foundation/streams/bigendian.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/notify.h"
#include "screen/properties/props_app.h"

using fw::screen::font_lookup;
using fw::screen::notify;

namespace {


enum { FONT_CHANGED = 1 };  // extra bit 0: not yet handed to the presentation interface

// The style and extra words of an object's edit 100.
void read_style(ext_node *const *list, uint32_t &style, uint32_t &extra) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, ED_FONT_STYLE, &len);
  style = d && len >= 4 ? fw::be::get_u32(d) : 0;
  extra = d && len >= 6 ? fw::be::get_u16(d + 4) : 0;
}

void write_style(ext_node **list, uint32_t style, uint32_t extra) {
  uint8_t b[6];
  fw::be::put_u32(b, style);
  fw::be::put_u16(b + 4, static_cast<uint16_t>(extra));
  ext_edit_set(list, ED_FONT_STYLE, (style || extra) ? b : nullptr, 6);
}

bool is_marked(ext_node *const *list) {
  uint32_t style, extra;
  read_style(list, style, extra);
  return extra & FONT_CHANGED;
}

// Sets or clears the change mark; the previous state.
bool set_mark(ext_node **list, bool on) {
  uint32_t style, extra;
  read_style(list, style, extra);
  bool was = extra & FONT_CHANGED;
  if (was != on) write_style(list, style, on ? extra | FONT_CHANGED : extra & ~FONT_CHANGED);
  return was;
}

bool font_kind(int kind) {
  return kind == OBJ_SCREEN || kind == OBJ_FIELD || kind == OBJ_TEXT || kind == OBJ_BOX;
}

// Marks one object and its screen; the screen's first mark tells the
// presentation interface that fonts of the screen wait to be flushed.
int mark_object(int kind, void *object, void *) {
  if (!font_kind(kind)) return 0;
  auto *hdr = static_cast<obj_header *>(object);
  if (kind != OBJ_SCREEN && ext_find(&hdr->ext, EXT_EDITS)) set_mark(&hdr->ext, true);
  scr_record *s = hdr->screen;
  if (s && !set_mark(&s->ext, true)) {
    obj_ref screen{OBJ_SCREEN, s};
    notify(PI_N_PROP_CHANGED, 140, &screen);
  }
  return 0;
}

int mark_member(fld_record *member, int, void *data) { return mark_object(OBJ_FIELD, member, data); }

int flush_object(int kind, void *object, void *) {
  if (!font_kind(kind)) return 0;
  ext_node **list = obj_ext_of(object);
  if (!is_marked(list)) return 0;
  set_mark(list, false);
  const uint8_t *d = ext_pi_get(list, 4, nullptr);
  std::string before = d ? reinterpret_cast<const char *>(d) : "";
  bool had = d != nullptr;
  obj_ref ref{static_cast<int16_t>(kind), object};
  obj_font_update_pi(ref);
  d = ext_pi_get(list, 4, nullptr);
  if ((d != nullptr) != had || (d && before != reinterpret_cast<const char *>(d)))
    notify(PI_N_PROP_CHANGED, 4, &ref);
  return 0;
}

// A font description "face[-size][-bold][-italic][-underline]", its parts
// read from the end; a part that is neither a number nor a marker belongs to
// the face.
struct FontSpec {
  std::string face;
  int size = 0;  // tenths of a point
  bool bold = false, italic = false, underline = false;
};

FontSpec parse_spec(const char *text) {
  FontSpec f;
  std::string t = text;
  for (;;) {
    size_t dash = t.rfind('-');
    if (dash == std::string::npos) break;
    std::string part = t.substr(dash + 1);
    if (part.empty()) {
      t.resize(dash);
      break;
    }
    if (part[0] >= '0' && part[0] <= '9') {
      char *end = nullptr;
      double v = std::strtod(part.c_str(), &end);
      while (*end == ' ') ++end;
      if (*end || v > 3276.0) break;
      f.size = static_cast<int>(v * 10 + 0.5);
    } else if (part == "bold") {
      f.bold = true;
    } else if (part == "italic") {
      f.italic = true;
    } else if (part == "underline") {
      f.underline = true;
    } else {
      break;
    }
    t.resize(dash);
  }
  f.face = t;
  return f;
}

}  // namespace

extern "C" {

void obj_font_propagate(obj_ref ref) {
  if (!ref.object) return;
  auto *hdr = static_cast<obj_header *>(ref.object);
  if (ref.kind == OBJ_SCREEN) {
    scr_walk(static_cast<scr_record *>(ref.object), mark_object, nullptr);
  } else if (ref.kind == OBJ_BOX && (static_cast<obj_box *>(ref.object)->bflags & BF_LAYOUT)) {
    scr_walk(hdr->screen, mark_object, nullptr);
  } else if (ref.kind == OBJ_BOX && (static_cast<obj_box *>(ref.object)->bflags & BF_GRID)) {
    grid_for_each_member(static_cast<obj_box *>(ref.object), mark_member, nullptr);
  } else {
    mark_object(ref.kind, ref.object, nullptr);
  }
}

void scr_font_flush(scr_record *screen) {
  if (!screen || !is_marked(&screen->ext)) return;
  scr_walk(screen, flush_object, nullptr);
}

int obj_font_from_pi(int kind, void *object, void *) {
  if (!font_kind(kind) || !object) return 0;
  ext_node **list = obj_ext_of(object);
  const uint8_t *d = ext_pi_get(list, 4, nullptr);
  if (!d || !*d) return 0;
  FontSpec spec = parse_spec(reinterpret_cast<const char *>(d));
  int h = obj_font_from_edits(list);
  if (!h) return 0;
  if (!spec.face.empty()) obj_font_set_attr(h, FONT_A_NAME, 0, spec.face.c_str());
  if (spec.size) obj_font_set_attr(h, FONT_A_SIZE, spec.size, nullptr);
  if (spec.bold) obj_font_set_attr(h, FONT_A_BOLD, 1, nullptr);
  if (spec.italic) obj_font_set_attr(h, FONT_A_ITALIC, 1, nullptr);
  // The object's underline property underlines the font as the
  // description's marker does.
  double underline = 0;
  obj_ref ref{static_cast<int16_t>(kind), object};
  if (!spec.underline) fw::screen::font_object_number(ref, PR_UNDERLINE, &underline);
  if (spec.underline || underline != 0) obj_font_set_attr(h, FONT_A_UNDERLINE, 1, nullptr);
  obj_font_to_edits(h, list);
  obj_font_free_any(h);
  return 0;
}

int obj_font_enum_names(int slot, obj_font_enum_fn callback) {
  const device_class &dc = fw::screen::colmap_device_class(slot);
  int count = 0;
  bool calling = callback != nullptr;
  const std::string *last = nullptr;
  for (const device_font &f : dc.fonts) {
    if (last && *last == f.name) continue;  // the list is sorted by name
    last = &f.name;
    if (calling) {
      int h = obj_font_new();
      if (h) {
        obj_font_set_attr(h, FONT_A_NAME, 0, f.name.c_str());
        calling = callback(h, count) == 0;
      }
    }
    ++count;
  }
  return count;
}

int obj_font_of(int mode, obj_ref ref) {
  auto *hdr = static_cast<obj_header *>(ref.object);
  if (!hdr) return 0;
  scr_record *s = ref.kind == OBJ_SCREEN ? static_cast<scr_record *>(ref.object) : hdr->screen;
  // The compatibility flag kov70_disable_rw_font_cache turns the cache off;
  // otherwise the report writer's answer to op 23 (a report screen) decides.
  bool cache = !(prop_compat_flags() & APP_NO_REPORT_FONT_CACHE) && rw_hook && s && rw_hook(RW_OP_IS_REPORT, 0, s) != 0;
  if (cache) {
    auto *node = reinterpret_cast<obj_rw_font_node *>(ext_find(&hdr->ext, EXT_RW_FONT));
    if (node && font_lookup(node->font)) return node->font;
  }
  int h = fw::screen::font_effective(ref, 0, mode, mode >= 0);
  if (!h || !cache) return h;
  auto *node = reinterpret_cast<obj_rw_font_node *>(
      ext_get_or_add(ref.object, EXT_RW_FONT, sizeof(obj_rw_font_node)));
  if (node) {
    node->font = h;
    font_lookup(h)->owner = s->serial;
  }
  return h;
}

}  // extern "C"
