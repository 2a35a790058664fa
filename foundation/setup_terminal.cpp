// Terminal selection: setup values that hold alternatives for terminal types,
// the terminal-type prompt, and list splitting.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation_state.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/setup.h"
#include "foundation/setup_internal.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace fw::setup {

namespace {

constexpr size_t kTermMax = 29;
constexpr size_t kReplyMax = 1800;
constexpr int kPageNames = 20;

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::FILE *prompt_in() { return fdn().setup.prompt_in ? fdn().setup.prompt_in : stdin; }
std::FILE *prompt_out() { return fdn().setup.prompt_out ? fdn().setup.prompt_out : stdout; }

bool can_prompt() {
  if (fdn().setup.prompt_is_terminal >= 0) return fdn().setup.prompt_is_terminal != 0;
  return rt_stdin_is_terminal() != 0;
}

// A message text, or the built-in text when no message set gives one.
const char *message_or(int number, const char *fallback) {
  const char *t = sm_msgfind(number);
  return (t && *t) ? t : fallback;
}

// The terminal names the prompt offers, from SMREM.
std::vector<std::string> offered_names() {
  std::vector<std::string> names;
  const char *v = fdn().setup.second[SI_REM];
  for (const char *s = v; s && *s; s += std::strlen(s) + 1) {
    std::string item;
    for (const char *p = s;; ++p) {
      if (*p == '\0' || *p == '|' || *p == ';' || *p == ' ' || *p == '\t') {
        if (!item.empty()) names.push_back(item);
        item.clear();
        if (*p == '\0') break;
      } else {
        item += *p;
      }
    }
  }
  return names;
}

// Reads one reply line; false at end of input.
bool read_reply(std::string &reply) {
  reply.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(prompt_in())) != EOF) {
    any = true;
    if (c == '\n') break;
    if (reply.size() < kReplyMax) reply += static_cast<char>(c);
  }
  if (!any) return false;
  if (!reply.empty() && reply.back() == '\r') reply.pop_back();
  size_t start = reply.find_first_not_of(" \t");
  reply.erase(0, start == std::string::npos ? reply.size() : start);
  return true;
}

// Asks for the terminal type and stores the reply. False when there is no
// terminal to ask; a start-up that cannot go on ends the process.
bool prompt_for_terminal() {
  if (!can_prompt()) return false;
  std::vector<std::string> names = offered_names();
  const char *text = names.empty() ? message_or(SM_ENTERTERM1, nullptr) : message_or(SM_ENTERTERM, nullptr);
  if (!text) text = "Please enter terminal type, <RETURN> for more or 'q' to exit.";
  std::string reply;
  for (;;) {
    std::fprintf(prompt_out(), "\n%s ", text);
    std::fflush(prompt_out());
    // Without an answer start-up cannot go on: that is a failed start.
    if (!read_reply(reply)) std::exit(2);
    if (names.empty()) {
      if (reply.empty()) std::exit(2);
      break;
    }
    // Giving up at the question is a start that did not begin.
    if (reply == "q" || reply == "Q") std::exit(2);
    if (!reply.empty()) break;
    for (int i = 0; i < 23; ++i) std::fputc('\n', prompt_out());
    // The next page of names; after the last page the list starts again.
    int &next = fdn().setup.rem_next;
    if (next >= static_cast<int>(names.size())) next = 0;
    for (int i = 0; i < kPageNames && next < static_cast<int>(names.size()); ++i)
      std::fprintf(prompt_out(), "%s\n", names[next++].c_str());
  }
  char *term = rt_term_type();
  std::strncpy(term, reply.c_str(), kTermMax);
  term[kTermMax] = '\0';
  fdn().setup.term_from_env = false;
  return true;
}

// Whether an alternative's terminal list names the terminal type; `close` is
// set to the closing parenthesis (null when there is none).
bool list_matches(const char *open, const char *term, const char **close) {
  *close = std::strchr(open, ')');
  if (!*close) return false;
  const char *p = open + 1;
  if (p == *close) return true;  // "()" matches any terminal
  size_t tlen = std::strlen(term);
  while (p < *close) {
    const char *end = p;
    while (end < *close && *end != '|' && *end != ';') ++end;
    const char *a = skip_blanks(p);
    const char *b = end;
    while (b > a && (b[-1] == ' ' || b[-1] == '\t')) --b;
    if (static_cast<size_t>(b - a) == tlen && std::strncmp(a, term, tlen) == 0) return true;
    p = end + 1;
  }
  return false;
}

// The first alternative from `value` on that applies to `term`, or null.
const char *first_match(const char *value, const char *term) {
  for (const char *s = value; *s; s += std::strlen(s) + 1) {
    const char *t = skip_blanks(s);
    if (*t != '(') return t;
    const char *close = nullptr;
    if (list_matches(t, term, &close)) return skip_blanks(close + 1);
  }
  return nullptr;
}

}  // namespace

const char *term_select(const char *value, bool no_prompt) {
  if (!value) return nullptr;
  const char *v = skip_blanks(value);
  if (*v == '\0') return nullptr;
  if (*v != '(') return v;
  char *term = rt_term_type();
  bool prompted = false;
  if (term[0] == '\0') {
    if (fdn().setup.term_prompted || no_prompt) return nullptr;
    if (!prompt_for_terminal()) return nullptr;
    prompted = true;
  }
  for (;;) {
    if (const char *answer = first_match(v, term)) {
      fdn().setup.term_prompted = prompted;
      return answer;
    }
    if (no_prompt || !can_prompt()) return nullptr;
    // The type that matched nothing is named, also when it came from the
    // environment, so the question that follows is understood.
    if (prompted) std::fputs(message_or(SM_BADTERM, "Unknown terminal type.\n"), prompt_out());
    else std::fprintf(prompt_out(), "Unknown terminal type %s (TERM).\n", term);
    term[0] = '\0';
    if (!prompt_for_terminal()) return nullptr;
    prompted = true;
  }
}

void walk_list_value(const char *value, const std::function<void(const char *)> &fn) {
  const char *cur = value;
  while (cur && *cur) {
    const char *text = term_select(cur, false);
    if (!text) break;
    std::string copy = text;
    cfg_split_list(copy.data(), [](const char *item, void *data) {
      (*static_cast<const std::function<void(const char *)> *>(data))(item);
      return 0;
    }, const_cast<std::function<void(const char *)> *>(&fn));
    cur = text + std::strlen(text) + 1;
  }
}

}  // namespace fw::setup

extern "C" {

const char *cfg_term_value(const char *value, int no_prompt) {
  return fw::setup::term_select(value, no_prompt != 0);
}

int cfg_split_list(char *text, int (*fn)(const char *item, void *data), void *data) {
  int result = 0;
  char *p = text;
  while (p && *p) {
    while (*p == ' ' || *p == '\t' || *p == '|' || *p == ';') ++p;
    if (!*p) break;
    char *end = p;
    while (*end && *end != '|' && *end != ';') ++end;
    char *last = end;
    while (last > p && (last[-1] == ' ' || last[-1] == '\t')) --last;
    char saved = *last;
    *last = '\0';
    int r = fn(p, data);
    *last = saved;
    if (r != 0) result = r;
    p = end;
  }
  return result;
}

}
