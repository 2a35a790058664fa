// Wildcard matching of file names: "*" any run, "?" any one character.
#include <cstring>

#include "executive/patterns.h"

namespace {

// Compares a segment (up to the next "*" or the end of the pattern) at t;
// the text after it, or null when it does not match there.
const char *segment_at(const char *t, const char *seg, const char *seg_end) {
  for (; seg < seg_end; ++seg, ++t) {
    if (!*t) return nullptr;
    if (*seg != '?' && *seg != *t) return nullptr;
  }
  return t;
}

}  // namespace

extern "C" {

int wild_match(const char *text, const char *pattern) {
  if (!text || !pattern) return -1;
  const char *star = std::strchr(pattern, '*');
  const char *head_end = star ? star : pattern + std::strlen(pattern);
  const char *t = segment_at(text, pattern, head_end);
  if (!t) return -1;
  if (!star) return *t ? -1 : 0;
  const char *p = star;
  for (;;) {
    // "*" and "?" before the segment's first literal: each "?" takes one.
    while (*p == '*' || *p == '?') {
      if (*p == '?') {
        if (!*t) return -1;
        ++t;
      }
      ++p;
    }
    if (!*p) return 0;  // ends in "*": any rest
    const char *seg_end = std::strchr(p, '*');
    const bool last = !seg_end;
    if (last) seg_end = p + std::strlen(p);
    // Try each occurrence of the segment's first character.
    for (const char *at = std::strchr(t, *p);; at = std::strchr(at + 1, *p)) {
      if (!at) return -1;
      const char *after = segment_at(at, p, seg_end);
      if (!after) continue;
      if (last && *after) continue;  // the last segment ends the text
      t = after;
      break;
    }
    if (last) return 0;
    p = seg_end;
  }
}

}  // extern "C"
