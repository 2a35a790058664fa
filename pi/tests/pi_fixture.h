// Shared fixture of the presentation layer's tests: a spy driver that
// records every op and answers from a table, on top of the executive's
// fixture (screens built in memory, captured messages).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "executive/tests/exe_fixture.h"
#include "pi/pi.h"
#include "pi/pi_dispatch.h"
#include "pi/pi_io.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"

namespace pitest {

// Settings a test gives the engine through the setup reader's getenv hook.
inline std::map<std::string, std::string> &settings() {
  static std::map<std::string, std::string> s;
  return s;
}
inline const char *setting(const char *name) {
  auto it = settings().find(name);
  return it == settings().end() ? nullptr : it->second.c_str();
}

struct OpCall {
  int op;
  int arg;
  void *data;
};

// The spy: every op recorded; the answer from `actions` (which may also fill
// the data), else from `answers`, else 0. A blocking event step runs the next
// of `on_blocking_step` (as the driver would queue input while it waits).
struct Spy {
  std::vector<OpCall> calls;
  std::map<int, int> answers;
  std::map<int, std::function<int(int, void *)>> actions;
  std::deque<std::function<void()>> on_blocking_step;
};

inline Spy &spy() {
  static Spy s;
  return s;
}

inline int spy_driver(int op, int arg, void *data) {
  Spy &s = spy();
  s.calls.push_back({op, arg, data});
  if (op == PI_OP_EVENT_STEP && arg == 1) {
    if (s.on_blocking_step.empty()) {
      ADD_FAILURE() << "the layer blocked with nothing left to give it";
      pi_queue_push_key(259);  // EXIT: the wait ends
      return 1;
    }
    auto step = s.on_blocking_step.front();
    s.on_blocking_step.pop_front();
    step();
    return 1;
  }
  if (auto a = s.actions.find(op); a != s.actions.end()) return a->second(arg, data);
  if (auto a = s.answers.find(op); a != s.answers.end()) return a->second;
  return 0;
}

// The ops recorded, in order; with `except`, those ops left out.
inline std::vector<int> ops(std::vector<int> except = {}) {
  std::vector<int> out;
  for (const OpCall &c : spy().calls)
    if (std::find(except.begin(), except.end(), c.op) == except.end()) out.push_back(c.op);
  return out;
}

inline std::vector<OpCall> calls_of(int op) {
  std::vector<OpCall> out;
  for (const OpCall &c : spy().calls)
    if (c.op == op) out.push_back(c);
  return out;
}

class PiTest : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::pi::reset();
    spy() = Spy{};
    // No alias lists unless a test gives some.
    spy().answers[PI_OP_ALIAS_OPEN] = -1;
    pi_set_driver_entry(spy_driver);
    fw::pi::pending_calls().clear();
    fw::pi::pending_recording() = true;
  }
  void TearDown() override {
    fw::pi::pending_recording() = false;
    fw::pi::pending_calls().clear();
    fw::pi::reset();
    spy() = Spy{};
    ExecTest::TearDown();
  }
  // The two core hooks, as set-up installs them.
  void install_hooks() {
    pi_install_io_hook(pi_io_hook);
    pi_install_notify_hook(pi_notify_dispatch);
  }
};

}  // namespace pitest
