// Date and time formats in words. Each %-token of a stored format has a
// word in the message file (so every language has its own), and formats
// convert both ways through the token table below.
#include "executive/date_words.h"

#include <cctype>
#include <cstring>
#include <string>

#include "executive/executive_state.h"
#include "foundation/messages.h"

namespace {

constexpr int kRows = 29;
// Token names in the order of their messages (FM_YR4 + row).
const char *const kTokens[kRows] = {"4y", "2y", "m",  "0m", "d",  "0d", "h",  "0h", "M",  "0M",
                                    "s",  "0s", "+d", "p",  "3d", "*d", "3m", "*m", "0f", "1f",
                                    "2f", "3f", "4f", "5f", "6f", "7f", "8f", "9f", ".d"};

fw::exe::DateWords &words() { return fw::exe::state().date_words; }

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

extern "C" {

int date_words_load(void) {
  fw::exe::DateWords &w = words();
  if (w.loaded) return 0;
  try {
    int longest = 0;
    for (int i = 0; i < kRows; ++i) {
      const char *text = sm_msg_get(FM_YR4 + i);
      w.word[i] = text ? text : "";
      longest = std::max(longest, static_cast<int>(w.word[i].size()));
    }
    w.longest = longest;
    w.loaded = true;
  } catch (const std::bad_alloc &) {
    w = fw::exe::DateWords{};
    return -1;
  }
  return 0;
}

int date_fmt_to_words(const char *format, char *out) {
  if (date_words_load() < 0) return -1;
  // The caller's buffer holds 256 bytes: a long text is cut there.
  constexpr size_t kCap = 255;
  std::string r;
  const char *p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      r += *p++;
      continue;
    }
    if (p[1] == '%') {
      r += '%';
      p += 2;
      continue;
    }
    const char *q = p + 1;
    while (*q && !is_letter(*q)) ++q;
    if (!*q) {  // no letter ends it: kept as it stands
      r += p;
      break;
    }
    std::string name(p + 1, q + 1);
    for (int i = 0; i < kRows; ++i)
      if (name == kTokens[i]) {
        r += words().word[i];
        break;
      }
    p = q + 1;  // a token without a row is dropped
  }
  if (r.size() > kCap) r.resize(kCap);
  std::memcpy(out, r.c_str(), r.size() + 1);
  return 0;
}

int date_words_to_fmt(const char *text, char *out) {
  if (date_words_load() < 0) return -1;
  const fw::exe::DateWords &w = words();
  size_t n = 0;
  int rc = 0;
  auto put = [&](const char *s, size_t len) {
    if (n + len > DATE_WORDS_MAX) return false;
    std::memcpy(out + n, s, len);
    n += len;
    return true;
  };
  const char *p = text ? text : "";
  while (*p) {
    size_t left = std::strlen(p);
    int row = -1;
    size_t len = 0;
    for (size_t l = std::min(left, static_cast<size_t>(w.longest)); l >= 1 && row < 0; --l)
      for (int i = 0; i < kRows; ++i) {
        const std::string &word = w.word[i];
        // The predefined formats are never turned back into their tokens.
        if (kTokens[i][std::strlen(kTokens[i]) - 1] == 'f') continue;
        if (word.size() == l && std::strncmp(p, word.c_str(), l) == 0) {
          row = i;
          len = l;
          break;
        }
      }
    bool ok;
    if (row >= 0) {
      std::string tok = std::string("%") + kTokens[row];
      ok = put(tok.c_str(), tok.size());
      p += len;
    } else {
      ok = *p == '%' ? put("%%", 2) : put(p, 1);
      ++p;
    }
    if (!ok) {
      rc = -2;
      break;
    }
  }
  out[n] = '\0';
  return rc;
}

}  // extern "C"
