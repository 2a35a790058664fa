// Fuzz target: what a DDE peer sends, as the server and the client read
// it: data split into occurrences, a stored link's value parsed and its
// names checked, a topic's prefix and file part.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mswin/dde/dde_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how many occurrences the field has (1 .. 256).
  const int pieces = data[0] + 1;
  const char *text = reinterpret_cast<const char *>(data + 1);
  const size_t n = size - 1;
  for (const std::string &piece : fw::dde::split_received(text, n, pieces))
    if (piece.size() > n) __builtin_trap();
  const std::string_view view(text, n);
  std::string service, topic, item;
  if (fw::dde::link_parse(view, &service, &topic, &item) &&
      !fw::dde::link_names_valid(service, topic, item))
    __builtin_trap();  // a parsed link is one whose names may be kept
  fw::dde::topic_prefix(view);
  fw::dde::file_part(view);
  return 0;
}
