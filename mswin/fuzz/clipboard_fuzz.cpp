// Fuzz target: clipboard text as the engine reads it (line ends, a table of
// cells) and a list of field names given with the paste.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mswin/clipboard/mw_clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  const std::string read = clip_text_from_clipboard(text, size);
  if (read.size() > size) __builtin_trap();
  clip_table_text(clip_table_lines(read));
  clip_text_to_clipboard(read.data(), read.size());
  const std::string list(text, size);  // up to its first NUL, as a C text
  std::vector<std::string> names;
  clip_split_names(list.c_str(), &names);
  return 0;
}
