// The help hook's choices that need no Win32: which engine a file name
// asks for and what a topic requests.
#include "mswin/dialogs/mw_help.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace fw::mswin {

namespace {
// Windows Help and HTML Help commands.
constexpr unsigned kHelpContext = 0x0001, kHelpContents = 0x0003, kHelpPartialKey = 0x0105;
constexpr unsigned kHhDisplayTopic = 0x0000, kHhHelpContext = 0x000F;
}  // namespace

bool help_is_html_file(const char *name) {
  if (!name) return false;
  for (const char *p = std::strchr(name, '.'); p; p = std::strchr(p + 1, '.')) {
    if (std::tolower(static_cast<unsigned char>(p[1])) != 'c' || std::tolower(static_cast<unsigned char>(p[2])) != 'h' ||
        std::tolower(static_cast<unsigned char>(p[3])) != 'm')
      continue;
    const char after = p[4];
    if (after == '\0' || after == '>' || after == ':') return true;
  }
  return false;
}

HelpRequest help_request(const char *topic) {
  if (!topic || std::strcmp(topic, "  ") == 0) return {HelpRequest::kContents, 0, nullptr};
  if (const long n = std::atol(topic); n != 0) return {HelpRequest::kContext, n, nullptr};
  return {HelpRequest::kKeyword, 0, topic};
}

unsigned help_winhelp_command(const HelpRequest &r) {
  switch (r.kind) {
    case HelpRequest::kContents:
      return kHelpContents;
    case HelpRequest::kContext:
      return kHelpContext;
    default:
      return kHelpPartialKey;
  }
}

unsigned help_html_command(const HelpRequest &r) { return r.kind == HelpRequest::kContext ? kHhHelpContext : kHhDisplayTopic; }

}  // namespace fw::mswin
