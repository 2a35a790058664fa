// The foundation's process-wide state, outside its two bounded parts (the
// OS layer: os/os_state.h; the libraries: library/library_state.h): one
// object, each module's part commented. fw::foundation::reset() puts it
// back (tests).
#pragma once

#include <array>
#include <string>

#include "foundation/date_state.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/setup_internal.h"
#include "foundation/streams/lock_file.h"
#include "foundation/trace_internal.h"

namespace fw::foundation {

// Memory (memory.cpp).
struct MemState {
  char *scratch = nullptr;  // ten 256-byte buffers in one block
  int scratch_next = 0;     // index of the next buffer, 0..9
  int fail_countdown = 0;   // tests: allocations left to fail
  int fail_after = -1;      // tests: allocations let through before one fails (-1: none)
};

// The message catalog (messages.cpp).
constexpr int kCacheSlots = 5;
struct CacheSlot {
  char *text = nullptr;
  int set = 0;
  int key = 0;  // index within the set + 1; 0 = empty
};
struct CatalogState {
  msg_set *sets = nullptr;          // ordered by base, highest first
  msg_override *overrides = nullptr;
  CacheSlot cache[kCacheSlots];
  int cache_next = kCacheSlots - 1; // slots are replaced from the last one down
  char unknown[32] = {};            // "<set-index>" of a number without text
  char *error_prefix = nullptr;     // SM_ERROR
  char yes[3] = {'y', 'Y', 0};
  char no[3] = {'n', 'N', 0};
  int decimal = 0;                  // 0: not yet derived
  char *null_edit = nullptr;
};

// Key and video files (keys_video.cpp).
struct KeysVideoState {
  key_xlate_table *tables = nullptr;  // newest first
  bool video = false;                 // video strings are set
  char *area = nullptr;               // the string area of the video file
  long area_size = 0;                 // bytes in `area`, without the guard NUL
  const char *strings[VIDEO_STRINGS] = {};
};

// Inquiry (inquire.cpp).
constexpr int kIntSettings = 12;
struct InquireState {
  int settings[kIntSettings] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // I_UCRSR starts at 1
  struct inq_state state{};
};

// Run-time options (runtime_options.cpp).
struct OptionState {
  std::array<int, RT_OPTION_COUNT> values = fw::options::start_values();  // current value of each option
};

// Registers (registers.cpp).
struct Registers {
  const char *ini_name = nullptr;  // set by -ini, else a heap copy of the default
  bool ini_owned = false;
  void *mdi_client = nullptr;
  rt_main_args main_args{};
  bool main_args_set = false;
  rt_db_hook db_hook = nullptr;
  char term_type[fw::registers::kTermTypeSize] = {};  // the terminal type in force
  int engine_state = 0;            // the engine state word (RT_STATE_*)
};

// Text scanning (util/text_scan.cpp).
struct TextState {
  int clib_decimal = 0;  // C library's decimal point, computed once
};

// Vectors (util/vectors.cpp).
struct VectorState {
  int (*compare)(const void *, const void *) = nullptr;  // of the sort or search in progress
};

// Lock files (streams/lock_file.cpp).
constexpr flock_timing kDefaultTiming = {20000, 250, 1000};
struct LockState {
  flock_timing timing = kDefaultTiming;
};

struct State {
  fw::setup::SetupState setup;  // the setup variables and their two tables
  fw::date::State date;        // the date work record and the format cursor
  fw::trace::State trace;      // the trace: options, file, ring and name stack
  MemState memory;            // the scratch ring; allocations tests make fail
  CatalogState messages;      // the message catalog and its cache
  KeysVideoState keys_video;  // key tables and video strings
  InquireState inquire;       // integer settings and the display geometry
  OptionState options;        // the run-time options
  Registers registers;        // registers kept for other subsystems
  TextState text;             // the C library's decimal point
  VectorState vectors;        // the comparison of smvector_sort and smvector_search
  LockState locks;            // how lock waits are timed
};

State &state();
// Puts every module's state back as the program starts: closes the trace,
// frees the key tables, setup, catalog and scratch ring. The hook slots and
// the trace's services stay filled.
void reset();

}  // namespace fw::foundation
