// The tip text rule: "%N" is a line break.
#include "mswin/widgets/mw_tooltips.h"

namespace fw::mswin {

// Copies a tip text with each "%N" turned into CR LF, and collects the pieces between breaks for
// measuring. Any other percent sign is copied as it stands, and an empty text still gives one
// empty line.
std::string tooltip_text_lines(std::string_view text, bool *has_breaks, std::vector<std::string> *lines) {
  std::string out;
  out.reserve(text.size() + 8);
  std::string line;
  bool breaks = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'N') {
      out += "\r\n";
      if (lines) lines->push_back(line);
      line.clear();
      breaks = true;
      ++i;
      continue;
    }
    out += text[i];
    line += text[i];
  }
  if (lines) lines->push_back(line);
  if (has_breaks) *has_breaks = breaks;
  return out;
}

}  // namespace fw::mswin
