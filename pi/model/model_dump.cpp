// The model driver's dump: one JSON object a line, appended to FW_PI_DUMP,
// saying what the driver holds at that point of the input.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/model/model_driver.h"

namespace fw::pi::model {

// Writes the driver's state as JSON built by hand. write_dump opens the file on the first dump,
// joins the counters with the pieces the forms, caret, messages and menus code returns, and writes
// and flushes the line at once. json_string quotes the texts here and in the forms code.
std::string json_string(const std::string &text) {
  std::string out = "\"";
  // Unsigned, so bytes from 128 up pass through unchanged; as negative chars they would fall under
  // the c < 32 test and be escaped.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 32 || c == 127) {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\u%04x", c);
          out += hex;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

void open_dump() {
  State &s = state();
  const char *path = sm_getenv("FW_PI_DUMP");
  if (!path || !*path) fail("model input line " + std::to_string(s.line) + ": dump without FW_PI_DUMP");
  s.dump = rt_fopen_private(path, 1);
  if (!s.dump) fail(std::string("model dump: cannot open ") + path + ": " + std::strerror(errno));
}

}  // namespace

void write_dump(const std::string &label) {
  State &s = state();
  if (!s.dump) open_dump();
  // messages_json and menus_json are joined on with no comma or key, so each has to bring its own.
  std::string line = "{\"label\":" + json_string(label) + ",\"step\":" + std::to_string(s.steps) +
                     ",\"beeps\":" + std::to_string(s.beeps) + ",\"forms\":" + forms_json() + ",\"caret\":" + caret_json() +
                     ",\"clipboard\":" + json_string(s.clipboard) + messages_json() + menus_json() + "}\n";
  if (std::fwrite(line.data(), 1, line.size(), s.dump) != line.size() || std::fflush(s.dump) != 0)
    fail("model dump: the dump file cannot be written");
}

}  // namespace fw::pi::model
