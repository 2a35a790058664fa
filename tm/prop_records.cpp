// TM property records: entries of edit type '<' in an object's packed edit
// list, {length = text + 4, '<', number, text, 0}. A property may occur
// several times; its occurrences are numbered from 0 in list order. Records
// of other types stay as they are under every operation here.
#include <cstring>
#include <vector>

#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "tm/tm_internal.h"

namespace {

constexpr uint8_t kPropType = 0x3C;
constexpr size_t kMaxText = 251;  // the length byte holds text + 4

bool at_end(const uint8_t *p) { return p[0] < 2; }
bool matches(const uint8_t *p, int number) { return p[1] == kPropType && p[0] >= 4 && p[2] == number; }

// The record's text; a record without its terminating zero (a damaged
// form) is read through a scratch copy.
const char *text_of(const uint8_t *p) {
  const char *t = reinterpret_cast<const char *>(p + 3);
  size_t n = p[0] - 3;
  if (n > 0 && t[n - 1] == '\0') return t;
  char *copy = rt_scratch_buffer();
  std::memcpy(copy, t, n);
  copy[n] = '\0';
  return copy;
}

std::vector<uint8_t> record(int number, const char *text) {
  size_t n = std::strlen(text);
  std::vector<uint8_t> r;
  r.push_back(static_cast<uint8_t>(n + 4));
  r.push_back(kPropType);
  r.push_back(static_cast<uint8_t>(number));
  r.insert(r.end(), text, text + n);
  r.push_back(0);
  return r;
}

int install(ext_node **object, const std::vector<uint8_t> &records) {
  std::vector<uint8_t> list = records;
  list.push_back(0);
  if (ext_edits_replace(object, list.data(), static_cast<int>(list.size())) == 0) return 0;
  sm_fqui_msg(SM_MALLOC, nullptr);
  return -1;
}

}  // namespace

extern "C" {

const char *tm_prop_text(ext_node **object, int number, int n) {
  if (!object || n < 0) return nullptr;
  int seen = 0;
  for (const uint8_t *p = ext_edits_of(object); !at_end(p); p += p[0])
    if (matches(p, number) && seen++ == n) return text_of(p);
  return nullptr;
}

int tm_prop_count(ext_node **object, int number) {
  if (!object) return 0;
  int count = 0;
  for (const uint8_t *p = ext_edits_of(object); !at_end(p); p += p[0])
    if (matches(p, number)) ++count;
  return count;
}

int tm_prop_append(ext_node **object, int number, const char *text) {
  if (!object || !text || !*text || std::strlen(text) > kMaxText) return -1;
  const uint8_t *list = ext_edits_of(object);
  // After the last record of the number, else after the last TM property
  // record, else at the end.
  const uint8_t *after_same = nullptr, *after_any = nullptr, *end = list;
  int existing = 0;
  for (const uint8_t *p = list; !at_end(p); p += p[0]) {
    if (matches(p, number)) {
      after_same = p + p[0];
      ++existing;
    }
    if (p[1] == kPropType) after_any = p + p[0];
    end = p + p[0];
  }
  const uint8_t *at = after_same ? after_same : after_any ? after_any : end;
  std::vector<uint8_t> out(list, at);
  std::vector<uint8_t> r = record(number, text);
  out.insert(out.end(), r.begin(), r.end());
  out.insert(out.end(), at, end);
  return install(object, out) == 0 ? existing : -1;
}

int tm_prop_put(ext_node **object, int number, const char *text, int n) {
  if (!object || n < 0) return -1;
  if (!text) text = "";
  const uint8_t *list = ext_edits_of(object);
  const uint8_t *found = nullptr, *end = list;
  int seen = 0;
  for (const uint8_t *p = list; !at_end(p); p += p[0]) {
    if (matches(p, number) && seen++ == n) {
      if (std::strcmp(text_of(p), text) == 0) return 0;
      found = p;
    }
    end = p + p[0];
  }
  if (found) {
    if (std::strlen(text) > kMaxText) return -1;
    std::vector<uint8_t> out(list, found);
    if (*text) {
      std::vector<uint8_t> r = record(number, text);
      out.insert(out.end(), r.begin(), r.end());
    }
    out.insert(out.end(), found + found[0], end);
    return install(object, out);
  }
  if (n != seen) return -1;
  if (!*text) return 0;
  return tm_prop_append(object, number, text) < 0 ? -1 : 0;
}

}  // extern "C"
