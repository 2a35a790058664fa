// Splitting an invocation text into words. Quotes (double, single or back
// quote) group words; a backslash makes the next character ordinary. The
// first word runs to the ")" of an argument list when it has one.
#include <cctype>
#include <string>
#include <vector>

#include "foundation/setup.h"
#include "executive/field_values.h"
#include "report/engine/helpers.h"
#include "report/engine/invocation.h"
#include "report/report_state.h"

namespace {

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A separator: the blank stands for any white space.
struct Separator {
  char ch;
  bool is(char c) const { return ch == ' ' ? is_space(c) : c == ch; }
};
constexpr Separator kBlank{' '};

// The next token: separators skipped (its start in *start); the token ends
// at a separator outside quotes or at the end. An empty token means there is
// no further word.
const char *token(const char *p, Separator sep, const char **start) {
  while (*p && sep.is(*p)) ++p;
  *start = p;
  char quote = 0;
  while (*p) {
    const char c = *p;
    if (c == '\\') {
      // Outside quotes a backslash before white space is an ordinary one.
      p += (!quote && is_space(p[1])) || !p[1] ? 1 : 2;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
    } else if (is_quote(c)) {
      quote = c;
    } else if (sep.is(c)) {
      break;
    }
    ++p;
  }
  return p;
}

// A word as the caller gets it: leading white space skipped; unless raw, the
// quotes that open and close runs dropped and a backslash before a quote, a
// colon or a backslash dropped.
std::string copy_word(const char *s, const char *e, bool raw) {
  while (s < e && is_space(*s)) ++s;
  if (raw) return std::string(s, e);
  std::string out;
  char quote = 0;
  for (const char *p = s; p < e; ++p) {
    const char c = *p;
    if (c == '\\' && p + 1 < e) {
      const char n = p[1];
      if (!quote && is_space(n)) {
        out += c;
        continue;
      }
      if (n != '"' && n != '\'' && n != ':' && n != '\\') out += c;
      out += n;
      ++p;
      continue;
    }
    if (quote ? c == quote : is_quote(c)) {
      quote = quote ? 0 : c;
      continue;
    }
    out += c;
  }
  return out;
}

const char *skip_space(const char *p) {
  while (*p && is_space(*p)) ++p;
  return p;
}

// The end of the first word: just after the ")" that closes its argument
// list, else the end of the first blank-separated token. Only a "(" in that
// token or right after it (blanks between) opens the list, so an option
// value with parentheses further on stays an option.
const char *first_word_end(const char *text) {
  const char *start;
  const char *end = token(text, kBlank, &start);
  const char *open = rw_scan_unquoted(text, '(');
  if (*open && (open < end || skip_space(end) == open)) {
    const char *close = rw_scan_unquoted(open + 1, ')');
    if (*close) return close + 1;
  }
  return end;
}

// The text with RWOPTIONS after the first word and, in the rwrun form, its
// second word made the output file.
std::string rebuild(const char *text, int flags) {
  const char *first = skip_space(text);
  const char *rest = first_word_end(first);
  std::string out(first, rest);
  if (flags & RW_SPLIT_OPTIONS) {
    const char *options = rw_rwoptions_text();
    if (options && *options && fw::report::state().host.rwoptions_taken != options) {
      out += ' ';
      out += options;
    }
  }
  if (flags & RW_SPLIT_RWRUN) {
    const char *start;
    const char *end = token(rest, kBlank, &start);
    if (end > start) {
      out += " output=";
      out.append(start, end);
      const char *third;
      if (token(end, kBlank, &third) > third) rw_invocation_unrecognized(third);
      return out;
    }
  }
  return out + rest;
}

}  // namespace

extern "C" {

int rw_invocation_split(const char *text, int flags, int *count, char ***words) {
  *count = 0;
  *words = nullptr;
  std::string rebuilt = text ? text : "";
  if (!(flags & RW_SPLIT_PLAIN) && (flags & (RW_SPLIT_OPTIONS | RW_SPLIT_RWRUN)))
    rebuilt = rebuild(rebuilt.c_str(), flags);
  const bool raw = flags & RW_SPLIT_RAW;
  const Separator sep{raw ? ',' : ' '};
  std::vector<std::string> list;
  const char *p = rebuilt.c_str();
  if (!(flags & RW_SPLIT_PLAIN)) {
    p = skip_space(p);
    const char *end = first_word_end(p);
    if (end > p) {
      list.push_back(copy_word(p, end, raw || end[-1] == ')'));
      p = end;
      if (*p && sep.is(*p)) ++p;
    }
  }
  for (;;) {
    const char *start;
    const char *end = token(p, sep, &start);
    if (end == start) break;
    list.push_back(copy_word(start, end, raw));
    p = *end ? end + 1 : end;
  }
  if (list.empty()) return 0;
  auto **array = static_cast<char **>(rw_malloc(sizeof(char *) * list.size()));
  if (!array) return -1;
  for (size_t k = 0; k < list.size(); ++k) {
    array[k] = rw_strndup(list[k].c_str(), -1);
    if (!array[k]) {
      rw_words_free(static_cast<int>(k), array);
      return -1;
    }
  }
  *count = static_cast<int>(list.size());
  *words = array;
  return 0;
}

void rw_words_free(int count, char **words) {
  if (!words) return;
  for (int k = 0; k < count; ++k) rw_free(words[k]);
  rw_free(words);
}

const char *rw_rwoptions_text(void) {
  std::string &kept = fw::report::state().host.rwoptions;
  if (const char *field = sm_n_fptr("RWOPTIONS")) {
    kept = field;
    return kept.c_str();
  }
  const char *env = sm_getenv("RWOPTIONS");
  if (!env) return nullptr;
  kept = env;
  return kept.c_str();
}

}  // extern "C"
