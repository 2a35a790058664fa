// The trace's shared state and the pieces its three parts (the option
// language, the event recorder and the state dump) share.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/hooks/events.h"
#include "foundation/trace.h"

namespace fw::trace {

constexpr unsigned kInitialFlags = 0x801FFF;
constexpr unsigned kCategories = 0x71FFF;    // what "none" clears and what makes the trace record
constexpr unsigned kCategoryBits = 0xFFFFF;  // the category part of an option's flags
constexpr unsigned kAppend = 0x400000, kToFile = 0x800000;
constexpr unsigned kNoAllowed = 0x100000, kNeedsValue = 0x200000;
constexpr unsigned kEditor = 0x20000, kDebugger = 0x10000, kParms = 0x80000;

struct NameEntry {
  int type;
  int value;
  std::string text;
};

// The trace's process-wide state.
struct State {
  unsigned flags = kInitialFlags;
  FILE *file = nullptr;              // the trace file
  std::string dump_name;             // empty: none
  std::vector<trc_event> ring;       // empty: no ring
  int used = 0, next = 0;            // entries in the ring; where the next goes
  std::vector<NameEntry> names;      // the name stack
  bool names_disabled = false;       // set when the name stack ran out of memory
  bool installed = false;            // the trace is the event hook
  trc_next_fn pass_on = nullptr;     // the hook the trace replaced
  int call_kind = 0;                 // kind of the call being made (function event 0)
  int hook_field = 0;                // field of the field module's hook call (script event 21)
  exe_ev_result result{};            // what the last call gave (function event 5)
  std::string result_text;           // its text, copied
};
State &st();
Services &svc();

extern const char *const kTypeNames[57];
// The name of a call kind (statement names up to 30, the default functions
// 31-37), "" when it has none.
const char *call_kind_name(int kind);
// The name of a key as trace lines show it; `buf` holds names made up.
const char *key_name(int key, char *buf, size_t size);
extern const char *kDateFormat;

void pad_to(std::string &line, size_t column);
void write_line(FILE *f, const trc_event &e);
// Takes the trace onto the event hook, or off it, as the options ask.
void update_install();
int write_dump();

}  // namespace fw::trace
