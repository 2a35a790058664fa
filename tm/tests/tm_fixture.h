// Shared fixture of the transaction manager's tests: a fresh manager, and
// what it shows and passes to the debugger hook recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/hooks/events.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "tm/tm_internal.h"

namespace fw::tm::test {

struct Seen {
  std::vector<std::string> shown;                    // messages shown: "E:" errors, "M:" others
  std::vector<std::pair<int, std::string>> traced;   // TM events of the debugger hook: sub-code, text
};

inline Seen &seen() {
  static Seen s;
  return s;
}

inline int record_show(const char *text, int error, int number) {
  std::string t = text ? text : ("#" + std::to_string(number));
  seen().shown.push_back((error ? "E:" : "M:") + t);
  return 0;
}
inline int record_event(int cls, int kind, void *object, int) {
  if (cls == EXE_EV_TM) seen().traced.emplace_back(kind, object ? static_cast<const char *>(object) : "");
  return 0;
}

class TmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::tm::reset();
    fw::messages::reset();
    seen() = Seen{};
    saved_ = msg_hooks;
    msg_hooks.show = record_show;
    exe_event_hook = record_event;
  }
  void TearDown() override {
    exe_event_hook = nullptr;
    msg_hooks = saved_;
    fw::tm::reset();
    fw::messages::reset();
  }
  Seen &s() { return seen(); }
  // A current transaction of no screen, in the state creation leaves it.
  tm_transaction *transaction(const char *name = "t1") {
    auto *t = static_cast<tm_transaction *>(mem_zalloc(sizeof(tm_transaction)));
    fw::tm::copy_name(t->name, name);
    t->mode = TM_MODE_UNSET;
    t->flags = TMF_FULL;
    t->next = state().transactions;
    state().transactions = t;
    state().current = t;
    return t;
  }
  // A table-view record of the current transaction, made current.
  tm_tv_info *table_view(const char *name) {
    tm_transaction *t = state().current;
    auto *r = static_cast<tm_tv_info *>(mem_zalloc(sizeof(tm_tv_info)));
    fw::tm::copy_name(r->name, name);
    r->current_occ = 1;
    r->tracking = TM_TRACK_NONE;
    r->saved_tracking = -1;
    r->transaction = t;
    tm_tv_info **pp = &t->tv_list;
    while (*pp) pp = &(*pp)->next;
    *pp = r;
    t->current_tv = r;
    return r;
  }

 private:
  msg_show_hooks saved_{};
};

}  // namespace fw::tm::test
