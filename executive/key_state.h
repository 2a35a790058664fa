// Key acquisition: the state shared by the key reader's files.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "script/registry.h"

struct key_xlate_table;
struct reg_func_entry;

namespace fw::exe {

enum SeqResult { SEQ_READY, SEQ_READY_LONGER, SEQ_NEED_MORE };

// Matching window of one translation table.
struct TableMatch {
  int low = 0, high = -1, depth = 0;
};

// One timer of the TIMEOUT_FUNC (idle) or TIMER_FUNC (periodic) list.
struct TimerNode {
  reg_func_entry *entry;
  reg_func_entry copy;   // the row as installed, to recognise it on re-installation
  int interval;          // tenths of a second
  int remaining;
  bool fired;
  int state;             // 0 idle, 1 running, -1 disabled
  int kind;
};

struct FieldTimer {
  int serial, field, period, remaining;
};

struct KeyState {
  std::vector<int> unget;
  int abort_flag = -1;            // ABT_DISABLE at start
  bool filter_on = true;
  bool insert_mode = false;
  bool add_mode = false;
  int async_key = 0;
  int menu_suppression = 0;      // nonzero: the menu bar and menu accelerators are not taken
  bool waiting_forever = false;
  // Byte sequences.
  key_xlate_table *tables = nullptr;  // a test's own tables in place of the key file's
  key_xlate_table *appended = nullptr;  // matched after the list: the mouse driver's announcing sequence
  std::map<const key_xlate_table *, TableMatch> match;
  int depth = 0;
  int best = -1;  // the complete key matched so far in the sequence, -1 none; 0 (a NUL byte) is
                  // delivered but, at a dead end, counts as none: its bytes are dropped, not replayed
  bool skip_modifiers = false;  // a driver key of an unknown virtual key: its modifier byte comes next
  unsigned char pending[8] = {};
  int pending_count = 0;
  int replay = -1;
  int seq_timeout = -1;  // a test's own time-out; negative: video string 73
  int (*mouse_wait)(int tenths) = nullptr;
  // Routing and translation.
  uint8_t routing[325] = {}, routing_pristine[325] = {};
  uint16_t xlate[69] = {}, xlate_pristine[69] = {};
  bool routing_cloned = false;
  uint8_t routing_saved[325] = {};
  // Timers.
  std::vector<TimerNode> timers;
  int async_countdown = -1;
  bool async_running = false;
  bool async_off = false;
  uint32_t last_tick = 0;
  bool tick_read = false;
  std::vector<FieldTimer> field_timers;
};

KeyState &keys();

SeqResult seq_feed(int byte);
void seq_end();
bool timed_keyboard_wait(int tenths);
bool wait_for_key(int time, bool loop_reader);

void timers_free();
void timers_arm();
int timers_slice(int remaining);
// After a slice: true when a timer pushed a key.
bool timers_after_slice(int slice, bool key_arrived);
void periodic_run();

}  // namespace fw::exe
