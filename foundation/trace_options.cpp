// The trace's option language (sm_trace), its files and ring, and taking
// the trace on and off the event hook.
//
// Trace files and dumps are created readable by the user only, and every
// recorded text has its password and secret values masked first.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/datetime.h"
#include "foundation/foundation_state.h"
#include "foundation/hooks/events.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/trace_internal.h"

namespace fw::trace {

const char *kDateFormat = "n%4y/%0m/%0d %0h:%0M:%0s";

State &st() { return fw::foundation::state().trace; }

namespace {
int default_busy() { return sm_inquire(I_INXFORM); }
}  // namespace

// Until others fill them in, the services are null apart from busy, so callers test each pointer
// before calling through it.
Services &svc() {
  static Services s{nullptr, nullptr, nullptr, nullptr, default_busy, nullptr, nullptr, nullptr};
  return s;
}

namespace {

enum Action { CATEGORY, APPEND, OVERWRITE, DUMP, DUMPFILE, FRAMES, TRACE, TRACEFILE, NONE };
// flags mixes the category bits an option switches with the markers kNoAllowed and kNeedsValue,
// which parse tests before apply sees the option.
struct Option {
  const char *name;
  Action action;
  unsigned flags;
};
// Sorted by name for the bisection.
const Option kOptions[] = {
    {"all", CATEGORY, 0x101FFF},   {"append", APPEND, 0},          {"core", CATEGORY, 0x1015FD},
    {"cstr", CATEGORY, 0x100001},  {"dbi", CATEGORY, 0x100002},    {"debugger", CATEGORY, 0x110000},
    {"dump", DUMP, 0},             {"dumpfile", DUMPFILE, 0x200000}, {"editor", CATEGORY, 0x120000},
    {"field", CATEGORY, 0x100004}, {"frames", FRAMES, 0x200000},   {"function", CATEGORY, 0x100008},
    {"grid", CATEGORY, 0x100010},  {"group", CATEGORY, 0x100020},  {"importer", CATEGORY, 0x140000},
    {"java", CATEGORY, 0x101000},  {"key", CATEGORY, 0x100080},    {"ldb", CATEGORY, 0x100100},
    {"none", NONE, 0x71FFF},       {"overwrite", OVERWRITE, 0},    {"parms", CATEGORY, 0x180000},
    {"rw", CATEGORY, 0x100200},    {"screen", CATEGORY, 0x100400}, {"tm", CATEGORY, 0x100800},
    {"trace", TRACE, 0x100000},    {"tracefile", TRACEFILE, 0x200000}, {"vorl", CATEGORY, 0x100040},
};

}  // namespace

// Puts trc_hook on the event hook only while an event could end up somewhere: at least one
// category is on, and there is either an open file with kToFile set or a ring. Whatever changes
// one of these must call this afterwards.
void update_install() {
  State &s = st();
  bool want = (s.flags & kCategories) && ((s.file && (s.flags & kToFile)) || !s.ring.empty());
  // Also keeps a second install from saving trc_hook as its own pass_on, which would make the hook
  // call itself without end.
  if (want == s.installed) return;
  if (want) {
    s.pass_on = exe_event_hook;
    exe_event_hook = trc_hook;
  } else {
    exe_event_hook = s.pass_on;
    s.pass_on = nullptr;
  }
  s.installed = want;
}

// Gives the ring n slots and keeps the newest events that fit; zero or less frees it. Returns 0 or
// SM_MALLOC.
int resize_ring(int n) {
  State &s = st();
  int size = static_cast<int>(s.ring.size());
  if (n == size) return 0;
  if (n <= 0) {
    s.ring.clear();
    s.ring.shrink_to_fit();
    s.used = s.next = 0;
    return 0;
  }
  // The new ring is built aside and swapped in at the end, so a failed allocation leaves the old
  // one and its events as they were.
  std::vector<trc_event> fresh;
  try {
    fresh.assign(size_t(n), trc_event{});
  } catch (...) {
    return SM_MALLOC;
  }
  int keep = s.used < n ? s.used : n;
  int oldest = size ? (s.next - s.used + size) % size : 0;
  // Copies oldest first. With 5 full slots, next 2 and n 3, keep is 3 and oldest is 2, so slots 4,
  // 0 and 1 are taken; slot 1, just before next, is the newest.
  for (int k = 0; k < keep; ++k) fresh[size_t(k)] = s.ring[size_t((oldest + s.used - keep + k) % size)];
  s.ring.swap(fresh);
  s.used = keep;
  // A full ring wraps to 0, where the oldest event now lies and is overwritten first.
  s.next = keep % n;
  return 0;
}

namespace {

// Reads an option's value: a quoted text or a run up to the next blank.
int read_value(const char *&p, std::string &out) {
  out.clear();
  if (*p == '"' || *p == '\'' || *p == '`') {
    // There is no escape: the value ends at the next quote of the kind that opened it, so a text
    // holding one kind must be enclosed in another.
    const char *close = std::strchr(p + 1, *p);
    if (!close) return TRC_SM_QUOTE;
    out.assign(p + 1, close);
    p = close + 1;
    if (*p && *p != ' ') return TRC_SM_SYNTAX;
  } else {
    while (*p && *p != ' ') out += *p++;
  }
  if (out.size() > 260) return TRC_SM_SYNTAX;
  return 0;
}

// Closes the current file before opening the next, so a failed open leaves no trace file at all.
// An empty name just closes. kAppend is read here, so "append" or "overwrite" acts only on files
// opened after it.
int open_trace_file(const std::string &name) {
  State &s = st();
  if (s.file) rt_fclose(s.file);
  s.file = nullptr;
  if (name.empty()) return 0;
  s.file = rt_fopen_private(name.c_str(), (s.flags & kAppend) ? 1 : 0);
  if (!s.file) return TRC_SM_NOFILE;
  const char *when = sm_sdtime(kDateFormat);
  std::fprintf(s.file, "sm_trace(TRACE) to file %s called %s\n\n", name.c_str(), when ? when : "");
  std::fflush(s.file);
  return 0;
}

// Carries out one option. The value is empty for options that take none, and negated matters only
// for categories and "trace".
int apply(const Option &o, bool negated, const std::string &value) {
  State &s = st();
  switch (o.action) {
    case CATEGORY:
      // The mask keeps the marker bits of the table out of the state's flags.
      if (negated) s.flags &= ~(o.flags & kCategoryBits);
      else s.flags |= o.flags & kCategoryBits;
      return 0;
    case NONE: s.flags &= ~kCategories; return 0;
    case APPEND: s.flags |= kAppend; return 0;
    case OVERWRITE: s.flags &= ~kAppend; return 0;
    case TRACE:
      if (negated) s.flags &= ~kToFile;
      else s.flags |= kToFile;
      return 0;
    case FRAMES: {
      if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return TRC_SM_NUMBER;
      long n = 0;
      for (char ch : value) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return TRC_SM_NUMBER;
        // Digits past this limit are checked but no longer added, so n stays at or below 9999999
        // and fits an int.
        if (n < 1000000) n = n * 10 + (ch - '0');
      }
      return resize_ring(static_cast<int>(n));
    }
    case DUMPFILE:
      s.dump_name = value;
      // A dump needs events to write, so naming a dump file creates a ring of 500 unless "frames"
      // has already made one.
      if (!value.empty() && s.ring.empty()) return resize_ring(500);
      return 0;
    case TRACEFILE: return open_trace_file(value);
    case DUMP:
      if (s.ring.empty()) return TRC_SM_NUMBER;
      if (s.dump_name.empty()) return TRC_SM_NOT_LOADED;
      return write_dump();
  }
  return 0;
}

const Option *lookup(const std::string &word) {
  int lo = 0, hi = static_cast<int>(sizeof kOptions / sizeof kOptions[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = std::strcmp(word.c_str(), kOptions[mid].name);
    if (c == 0) return &kOptions[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

// Applies each option as soon as it is read. An error stops the parse, but the options before it
// stay in effect.
int parse(const char *text) {
  const char *p = text ? text : "";
  while (*p == ' ') ++p;
  if (!*p) return TRC_SM_MISSARGS;
  while (*p) {
    std::string word;
    for (;;) {
      while (std::isalpha(static_cast<unsigned char>(*p))) {
        // Eleven letters are enough for the longest words, "nooverwrite" and "notracefile".
        if (word.size() == 11) return TRC_SM_VERB_UNKNOWN;
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
      }
      if (word == "no" && *p == ' ') {  // "no field" is "nofield"
        while (*p == ' ') ++p;
        continue;
      }
      break;
    }
    if (*p && *p != '=' && *p != ' ') return TRC_SM_FORMAT;
    if (word.empty()) return TRC_SM_VERB_UNKNOWN;
    // The test for 'n' keeps "none" from being read as "no" before "ne".
    bool negated = word.size() > 2 && word.compare(0, 2, "no") == 0 && word[2] != 'n';
    const Option *o = lookup(negated ? word.substr(2) : word);
    if (!o || (negated && !(o->flags & kNoAllowed))) return TRC_SM_VERB_UNKNOWN;
    std::string value;
    if (o->flags & kNeedsValue) {
      while (*p == ' ') ++p;
      if (*p != '=') return TRC_SM_EQUALS;
      ++p;
      while (*p == ' ') ++p;
      if (int rc = read_value(p, value)) return rc;
    }
    int rc = apply(*o, negated, value);
    // Runs even when apply failed: a "tracefile" that could not be opened has already closed the
    // old file, and the hook may have to come off. The three options left out change nothing that
    // update_install looks at.
    if (o->action != APPEND && o->action != OVERWRITE && o->action != DUMP) update_install();
    if (rc) return rc;
    while (*p == ' ') ++p;
  }
  return 0;
}

}  // namespace

Services &services() { return svc(); }
unsigned flags() { return st().flags; }

// The hook and the file are given back first, since the fresh State forgets both pass_on and the
// file handle.
void reset() {
  State &s = st();
  if (s.installed) exe_event_hook = s.pass_on;
  if (s.file) rt_fclose(s.file);
  s = State{};
}

}  // namespace fw::trace

using namespace fw::trace;

extern "C" {

int sm_trace(const char *setting) {
  try {
    return parse(setting);
  } catch (...) {
    // No exception may leave through the C interface; a failed allocation comes back as a code.
    return SM_MALLOC;
  }
}

// Drops the file, ring, names and dump name but keeps the flags, so naming a new trace file later
// resumes with the same categories.
int trc_close(void) {
  State &s = st();
  if (s.file) rt_fclose(s.file);
  s.file = nullptr;
  s.dump_name.clear();
  s.names.clear();
  s.names.shrink_to_fit();
  s.ring.clear();
  s.ring.shrink_to_fit();
  s.used = s.next = 0;
  // Must come last: with file and ring gone, this takes the trace off the hook.
  update_install();
  return 0;
}

}  // extern "C"
