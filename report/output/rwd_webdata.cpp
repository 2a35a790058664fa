// Web data records: gathered from widgets and format screens, written as
// little-endian items and read back, freed with their owner.
#include "report/output/webdata.h"

#include <cstring>
#include <new>

#include "report/engine/format.h"
#include "report/engine/rw_widgets.h"
#include "report/output/rwd_colors.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_pi.h"

namespace {

// The web-deployment property ids (the bridges' web properties answer them).
enum {
  PR_DEFAULT_LINK = 9217, PR_ON_CLICK = 9221, PR_ON_LOAD = 9223, PR_ON_MOUSE_OVER = 9224, PR_ON_UNLOAD = 9227,
  PR_PREFIX_MARKUP = 9228, PR_ATTRIBUTES = 9229, PR_SUFFIX_MARKUP = 9230, PR_HEAD_MARKUP = 9231,
  PR_BODY_ATTRIBUTES = 9232, PR_IMAGE_MAP = 9234, PR_JAVASCRIPT = 9236, PR_LINK_ATTRIBUTES = 9237
};

// Sub-key of the script texts among an object's web edits.
constexpr int kScriptKey = 32;

// A property goes into the record only when its value is not empty, the condition property (if one
// is given) is not empty either, and the value differs from the unless text.
struct PairRow {
  int property;
  int condition;          // 0: none
  const char *unless;     // null: none
};

// The row order is the order of the pairs in the record and in the written bytes. The two anchor
// rows drop one value each: a horizontal anchor of "0" or a vertical one of "1" leaves no pair, so
// a reader that finds none has to take that value.
constexpr PairRow kWidgetPairs[] = {
    {PR_DEFAULT_LINK, 0, nullptr},     {PR_IMAGE_MAP, PR_PI_ACTIVE_PIXMAP, nullptr},
    {PR_LABEL, PR_PI_ACTIVE_PIXMAP, nullptr}, {PR_PREFIX_MARKUP, 0, nullptr},
    {PR_SUFFIX_MARKUP, 0, nullptr},    {PR_ON_CLICK, 0, nullptr},
    {PR_ON_MOUSE_OVER, 0, nullptr},    {PR_ATTRIBUTES, 0, nullptr},
    {PR_LINK_ATTRIBUTES, 0, nullptr},  {PR_PI_HORIZ_ANCHOR, 0, "0"},
    {PR_PI_VERTICAL_ANCHOR, 0, "1"}};

constexpr int kPagePairs[] = {PR_HEAD_MARKUP, PR_BODY_ATTRIBUTES, PR_ON_LOAD, PR_ON_UNLOAD};

// An id of 0 or less is not looked up, and a null answer becomes "", so callers only test for an
// empty string.
std::string prop_text(int id, int property) {
  const char *v = id > 0 ? sm_prop_get_str(id, property) : nullptr;
  return v ? v : "";
}

// The script texts: the object's consecutive web edits of the script key.
void add_scripts(void *object, rwd_webdata &d) {
  ext_node **list = obj_ext_of(object);
  if (!list) return;
  for (int n = 1;; ++n) {
    int len = 0;
    // Occurrences count from 1 and the first missing one ends the list. The length given back is
    // only an upper bound: strnlen stops at a zero byte inside it, so a stored terminator does not
    // become part of the text.
    const uint8_t *text = ext_edit_find_nth(list, ED_WEB, kScriptKey, n, &len);
    if (!text || len < 0) break;
    const char *t = reinterpret_cast<const char *>(text);
    d.texts.emplace_back(t, strnlen(t, static_cast<size_t>(len)));
  }
}

// Without a colour all four bytes become 0, and the zero in the fourth, the set flag, is what
// later code tests. Black is therefore {0, 0, 0, 1}, distinct from no colour.
void set_color(unsigned char out[4], const unsigned char *rgb) {
  if (rgb) std::memcpy(out, rgb, 4);
  else std::memset(out, 0, 4);
}

// One colour of a widget: from its attribute word or by name.
void widget_color(int id, fld_element *element, bool background, unsigned char out[4]) {
  const int type = sm_prop_get_int(id, background ? PR_BG_COLOR_TYPE : PR_FG_COLOR_TYPE);
  if (type == 1) {
    set_color(out, rwd_color_named(prop_text(id, background ? PR_BG_COLOR_NAME : PR_FG_COLOR_NAME).c_str()));
    return;
  }
  // Type 1 was a colour name and type 0 is an attribute number; with another type the widget has
  // no colour of its own here.
  if (type != 0) {
    set_color(out, nullptr);
    return;
  }
  uint32_t attr = 0;
  if (element) {
    // rwd_color_of_attr prefers the background whenever one of its bits is set, so the word is cut
    // to the half wanted. From 0x0107 the background mask leaves 0x0100, entry 1, and the
    // foreground mask leaves 0x07, entry 7. Both masks keep bit 14, for which the table answers
    // null, that is, no colour.
    attr = fld_elem_attr(element) & (background ? 0xC700u : 0x4087u);
  } else {
    int v = sm_prop_get_int(id, background ? PR_BG_COLOR_NUM : PR_FG_COLOR_NUM);
    if (v < 0) {
      set_color(out, nullptr);
      return;
    }
    attr = static_cast<uint32_t>(v);
  }
  set_color(out, rwd_color_of_attr(attr));
}

bool worth_keeping(const rwd_webdata &d) {
  return !d.pairs.empty() || !d.texts.empty() || d.foreground[3] || d.background[3];
}

// Takes over the record: it is either handed back or deleted here, so the caller must use only the
// result. Null stands for a record with no pairs, no texts and no set colour.
rwd_webdata *keep(rwd_webdata *d) {
  if (d && worth_keeping(*d)) return d;
  delete d;
  return nullptr;
}

// An item is a 4-byte header, id and size with the low byte first, then the bytes without a
// terminator. "abc" under id 9217 (0x2401) becomes 01 24 03 00 and the three letters. The size
// field has 16 bits, so longer data is cut to 65535 bytes to keep the header true.
void put_item(std::vector<uint8_t> &out, int id, const void *bytes, size_t size) {
  if (size > 0xFFFF) size = 0xFFFF;
  out.push_back(static_cast<uint8_t>(id & 0xFF));
  out.push_back(static_cast<uint8_t>((id >> 8) & 0xFF));
  out.push_back(static_cast<uint8_t>(size & 0xFF));
  out.push_back(static_cast<uint8_t>((size >> 8) & 0xFF));
  const auto *b = static_cast<const uint8_t *>(bytes);
  out.insert(out.end(), b, b + size);
}

}  // namespace

namespace fw::report {
std::vector<uint8_t> webdata_bytes(const rwd_webdata &d) {
  std::vector<uint8_t> out;
  // One set colour is enough for the item; the other then goes out as four zero bytes, and its
  // flag tells the reader that it is not set.
  if (d.foreground[3] || d.background[3]) {
    uint8_t colors[8];
    std::memcpy(colors, d.foreground, 4);
    std::memcpy(colors + 4, d.background, 4);
    put_item(out, RWD_WEB_COLORS_ITEM, colors, 8);
  }
  for (const auto &[id, text] : d.pairs) put_item(out, id, text.data(), text.size());
  // All scripts share one id and become separate items, which rwd_webdata_read puts back into
  // texts in the same order.
  for (const std::string &text : d.texts) put_item(out, PR_JAVASCRIPT, text.data(), text.size());
  return out;
}
}  // namespace fw::report

extern "C" {

// The caller owns the result and releases it with rwd_webdata_free. Null is a normal answer, for a
// widget without an object or id as well as for one with nothing worth recording.
rwd_webdata *rwd_webdata_from_widget(const rw_widget *widget) {
  if (!widget || !widget->object) return nullptr;
  void *object = widget->object;
  const uint32_t kind = static_cast<obj_header *>(object)->kind;
  const int id = obj_id_get(0, static_cast<int>(kind), object);
  if (id <= 0) return nullptr;
  auto *element = kind == OBJ_FIELD ? static_cast<fld_element *>(widget->element) : nullptr;
  auto *d = new (std::nothrow) rwd_webdata;
  if (!d) return nullptr;
  try {
    // The record's own reading: an array occurrence answers its item link.
    auto text_of = [widget](int property) {
      const char *v = rw_widget_prop(widget, property);
      return std::string(v ? v : "");
    };
    for (const PairRow &row : kWidgetPairs) {
      std::string value = text_of(row.property);
      if (value.empty()) continue;
      if (row.condition && text_of(row.condition).empty()) continue;
      if (row.unless && value == row.unless) continue;
      d->pairs.emplace_back(row.property, std::move(value));
    }
    if (kind == OBJ_BOX) {
      auto *box = static_cast<obj_box *>(object);
      if (box->bflags & BF_GRAPH) {
        d->pairs.emplace_back(PR_WIDTH, std::to_string((box->right - box->left + 1) * 10));
        d->pairs.emplace_back(PR_HEIGHT, std::to_string((box->bottom - box->top + 1) * 15));
        std::string bg = prop_text(id, PR_BG_COLOR_NUM);
        if (!bg.empty()) d->pairs.emplace_back(PR_BG_COLOR_NUM, std::move(bg));
      }
    } else {
      widget_color(id, element, false, d->foreground);
      widget_color(id, element, true, d->background);
    }
    add_scripts(object, *d);
  } catch (const std::bad_alloc &) {
    // Out of memory: what was gathered so far stands.
  }
  return keep(d);
}

rwd_webdata *rwd_webdata_from_format(rw_handle format) {
  scr_record *screen = rw_format_screen(format);
  if (!screen) return nullptr;
  auto *d = new (std::nothrow) rwd_webdata;
  if (!d) return nullptr;
  try {
    for (int property : kPagePairs) {
      const char *v = rw_format_screen_prop(format, property);
      if (v && *v) d->pairs.emplace_back(property, v);
    }
    add_scripts(screen, *d);
  } catch (const std::bad_alloc &) {
  }
  return keep(d);
}

// The text belongs to the record, so the pointer is good only until the record is freed. If a
// property occurs twice, the first pair answers.
const char *rwd_webdata_text(const rwd_webdata *d, int property) {
  if (!d) return nullptr;
  for (const auto &[id, text] : d->pairs)
    if (id == property) return text.c_str();
  return nullptr;
}

const char *rwd_webdata_link(const rwd_webdata *d) { return rwd_webdata_text(d, PR_DEFAULT_LINK); }

int rwd_webdata_has_pairs(const rwd_webdata *d) { return d && !d->pairs.empty() ? 1 : 0; }

const std::vector<std::string> *rwd_webdata_texts(const rwd_webdata *d) { return d ? &d->texts : nullptr; }

const unsigned char *rwd_webdata_colors(const rwd_webdata *d) {
  // One buffer per thread: the next call on the same thread overwrites the colours of the previous
  // one, so a caller that needs two records at once must copy them.
  static thread_local unsigned char both[8];
  if (!d) return nullptr;
  std::memcpy(both, d->foreground, 4);
  std::memcpy(both + 4, d->background, 4);
  return both;
}

// Answers the bytes written, 0 when there is nothing to write, and -1 on a short write, after
// which part of the record may already be in the stream.
long rwd_webdata_write(FILE *stream, const rwd_webdata *d) {
  if (!stream || !d) return 0;
  std::vector<uint8_t> bytes = fw::report::webdata_bytes(*d);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size()) return -1;
  return static_cast<long>(bytes.size());
}

rwd_webdata *rwd_webdata_read(const uint8_t *payload, size_t size) {
  if (!payload || size == 0) return nullptr;
  auto *d = new (std::nothrow) rwd_webdata;
  if (!d) return nullptr;
  try {
    size_t at = 0;
    while (at + 4 <= size) {
      const int id = payload[at] | payload[at + 1] << 8;
      const size_t len = static_cast<size_t>(payload[at + 2] | payload[at + 3] << 8);
      at += 4;
      // at never exceeds size here, so the subtraction cannot wrap. Items read before the damaged
      // one are kept.
      if (len > size - at) break;  // a damaged item ends the record
      const char *bytes = reinterpret_cast<const char *>(payload + at);
      if (id == RWD_WEB_COLORS_ITEM) {
        if (len >= 8) {
          std::memcpy(d->foreground, bytes, 4);
          std::memcpy(d->background, bytes + 4, 4);
        }
      } else if (id == PR_JAVASCRIPT) {
        d->texts.emplace_back(bytes, len);
      } else {
        d->pairs.emplace_back(id, std::string(bytes, len));
      }
      at += len;
    }
  } catch (const std::bad_alloc &) {
  }
  return keep(d);
}

void rwd_webdata_free(rwd_webdata *d) { delete d; }

}  // extern "C"
