// Shared fixture of the executive tests: screens built in memory by name,
// keys played back through the PLAY_FUNC hook, a silent terminal and
// captured messages.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "executive/ctrl_strings.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/tests/screen_fixture.h"  // add_field: fields built as the object model's tests build them
#include "script/registry.h"

namespace fwtest {

inline std::vector<std::string> &messages() {
  static std::vector<std::string> m;
  return m;
}

inline int capture_print(const char *text, int) {
  if (text && *text) messages().push_back(text);
  return 0;
}

// Logical keys the play-back function hands out, in order.
inline std::deque<int> &playback() {
  static std::deque<int> keys;
  return keys;
}

inline int play_next() {
  if (playback().empty()) return 0;
  int k = playback().front();
  playback().pop_front();
  return k;
}

// Raw bytes the fake terminal delivers; the wait answers whether any is left,
// and a read past the last one finds the end of input.
inline std::deque<int> &terminal_bytes() {
  static std::deque<int> bytes;
  return bytes;
}

inline int fake_terminal(int code, int arg, void *data) {
  switch (code) {
    case PI_IO_WAIT_INPUT: return terminal_bytes().empty() ? 0 : 1;
    case PI_IO_GETKEY:
    case PI_IO_GETKEY_RAW: {
      if (terminal_bytes().empty()) return -1;
      int b = terminal_bytes().front();
      terminal_bytes().pop_front();
      return b;
    }
    default: return 0;
  }
}

inline scr_record *new_screen(int rows = 10, int cols = 40) {
  auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
  s->rows = static_cast<uint8_t>(rows);
  s->cols = static_cast<uint8_t>(cols);
  s->n_groups = 1;
  s->group_table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * 2));
  s->name_index_count = -1;
  return s;
}

// Screens by name: each builder makes a fresh screen record.
inline std::map<std::string, std::function<scr_record *()>> &library() {
  static std::map<std::string, std::function<scr_record *()>> lib;
  return lib;
}

inline std::vector<std::string> &opened() {
  static std::vector<std::string> names;
  return names;
}

inline scr_record *from_library(const char *name) {
  auto it = library().find(name);
  if (it == library().end()) return nullptr;
  opened().push_back(name);
  return it->second();
}

// A screen with one field "f" (length 10) and optional bindings.
inline void define_screen(const std::string &name, std::vector<std::pair<int, std::string>> ctrls = {},
                          int rows = 10, int cols = 40) {
  library()[name] = [ctrls, rows, cols]() {
    scr_record *s = new_screen(rows, cols);
    add_field(s, 1, 1, 10, 1, "f");
    for (auto &c : ctrls) exe_set_screen_ctrl(s, c.first, c.second.c_str());
    return s;
  };
}

class ExecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::script::registry_reset();
    fw::exe::reset_all();
    messages().clear();
    playback().clear();
    terminal_bytes().clear();
    library().clear();
    opened().clear();
    old_print_ = rt_set_err_print_hook(&capture_print);
    old_io_ = term_driver_hook;
    term_driver_hook = &fake_terminal;
    pi_notify_hook = nullptr;
    fw::exe::set_screen_source(&from_library);
    exe_set_open_hook(exe_ctrl_hook, 1);
    exe_install_ctrl_funcs();
  }
  void TearDown() override {
    fw::exe::reset_all();
    fw::script::registry_reset();
    fw::exe::set_screen_source(nullptr);
    fw::exe::set_key_tables(nullptr);
    fw::exe::set_key_timeout(-1);
    fw::keys_video::reset();
    edit_change_hook = nullptr;
    term_driver_hook = old_io_;
    pi_notify_hook = nullptr;
    rt_set_err_print_hook(old_print_);
    fw::mem::fail_next_allocations(0);
  }
  // Installs the play-back hook that hands out `keys`.
  void play(std::vector<int> keys) {
    playback().assign(keys.begin(), keys.end());
    reg_func_entry row{"play", fw::script::reg_fn(&play_next), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(PLAY_FUNC, &row, &count);
  }
  rt_err_print_hook old_print_ = nullptr;
  term_driver_fn old_io_ = nullptr;
};

}  // namespace fwtest
