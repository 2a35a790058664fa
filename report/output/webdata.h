// Web data that travels with an output object or a page: script texts,
// web properties and the colours of the widget it came from.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct rwd_webdata {
  std::vector<std::string> texts;                 // script texts, in the object's order
  std::vector<std::pair<int, std::string>> pairs;  // {property id, text}
  unsigned char foreground[4] = {};               // red, green, blue, set flag
  unsigned char background[4] = {};
};

extern "C" {
// Frees the record and its texts; null is ignored.
void rwd_webdata_free(rwd_webdata *data);
}
