// Script messages.
#include "script/vorl_messages.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/messages.h"

namespace fw::script {

std::string format_text(const char *format, std::initializer_list<MsgArg> args) {
  std::string out;
  if (!format) return out;
  const MsgArg *next = args.begin();
  for (const char *p = format; *p; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    // Flags, width and precision, then the conversion letter.
    const char *q = p + 1;
    while (*q && std::strchr("-+ #0123456789.", *q)) ++q;
    if (*q != 's' && *q != 'd' && *q != 'i') {
      out += *p;
      continue;
    }
    std::string conversion(p, size_t(q - p));
    const bool have = next != args.end();
    char buf[64];
    // A width beyond four digits is a damaged text, not a layout.
    if (conversion.size() > 6) conversion = "%";
    if (*q == 's') {
      conversion += 's';
      std::string text = have ? (next->is_text ? next->text : std::to_string(next->number)) : "";
      // Width and precision only ever shorten or pad the text.
      int n = std::snprintf(nullptr, 0, conversion.c_str(), text.c_str());
      if (n > 0) {
        std::vector<char> b(size_t(n) + 1);
        std::snprintf(b.data(), b.size(), conversion.c_str(), text.c_str());
        out += b.data();
      }
    } else {
      conversion += 'd';
      std::snprintf(buf, sizeof buf, conversion.c_str(), have && !next->is_text ? next->number : 0);
      out += buf;
    }
    if (have) ++next;
    p = q;
  }
  return out;
}

std::string message_text(int number) {
  const char *t = sm_msg_get(number);
  return t ? t : "";
}

std::string format_message(int number, std::initializer_list<MsgArg> args) {
  return format_text(sm_msg_get(number), args);
}

}  // namespace fw::script
