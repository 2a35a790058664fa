// Web data that travels with an output object or a page: script texts,
// web properties and the colours of the widget it came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "report/engine/handles.h"

struct rw_widget;

struct rwd_webdata {
  std::vector<std::string> texts;                 // script texts, in the object's order
  std::vector<std::pair<int, std::string>> pairs;  // {property id, text}
  unsigned char foreground[4] = {};               // red, green, blue, set flag
  unsigned char background[4] = {};
};

// Item id of the colours in the written form.
enum { RWD_WEB_COLORS_ITEM = 10 };

extern "C" {
// The web data of a record of the widget collection (its field element,
// display text or box); null when it has no web property, script text or
// colour.
rwd_webdata *rwd_webdata_from_widget(const rw_widget *widget);
// The web data of a page from the format screen's properties; null when none.
rwd_webdata *rwd_webdata_from_format(rw_handle format);
// The text of the first pair with that property id, or null.
const char *rwd_webdata_text(const rwd_webdata *data, int property);
const char *rwd_webdata_link(const rwd_webdata *data);
int rwd_webdata_has_pairs(const rwd_webdata *data);
const std::vector<std::string> *rwd_webdata_texts(const rwd_webdata *data);
// The 8 colour bytes (foreground, background), or null.
const unsigned char *rwd_webdata_colors(const rwd_webdata *data);
// Writes the items {u16 id, u16 length, bytes} (little-endian); the bytes
// written, or -1 when the stream fails.
long rwd_webdata_write(FILE *stream, const rwd_webdata *data);
// Reads the items back from a record's payload; null when it holds none or
// is damaged.
rwd_webdata *rwd_webdata_read(const uint8_t *payload, size_t size);
// Frees the record and its texts; null is ignored.
void rwd_webdata_free(rwd_webdata *data);
}

namespace fw::report {
// The items of a record as bytes (what rwd_webdata_write writes).
std::vector<uint8_t> webdata_bytes(const rwd_webdata &data);
}  // namespace fw::report
