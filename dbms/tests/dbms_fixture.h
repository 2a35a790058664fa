// Shared fixture of the database manager's tests: a fresh manager, what it
// shows, prints and traces recorded, and "@" variables as status fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbms/dbm_state.h"
#include "dbms/tests/test_engine.h"
#include "display/display.h"
#include "foundation/hooks/events.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/messages.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace fw::dbms::test {

// What the manager showed, printed and traced.
struct Seen {
  std::vector<std::string> errors;           // error boxes
  std::vector<std::string> error_prefixes;   // the error prefix while each showed
  std::vector<std::string> boxes;            // message boxes: title "|" text
  int box_answer = 1;                        // SM_IDOK
  std::vector<std::string> printed;
  std::vector<std::pair<int, std::string>> trace;  // class-10 events: kind, text
  std::vector<std::string> script_calls;     // handler procedures run: name "|" their arguments
  int script_answer = 0;                     // what they answer
};

inline Seen &seen() {
  static Seen s;
  return s;
}

inline void record_error(const char *text) {
  seen().errors.emplace_back(text);
  const char *prefix = mline_error_prefix_override();
  seen().error_prefixes.emplace_back(prefix ? prefix : "(catalog)");
}
inline int record_box(const char *text, const char *title, int) {
  seen().boxes.push_back(std::string(title) + "|" + text);
  return seen().box_answer;
}
inline int record_print(const char *file) {
  seen().printed.emplace_back(file);
  return 0;
}
inline int record_event(int cls, int kind, void *object, int) {
  if (cls == EXE_EV_DBI) seen().trace.emplace_back(kind, object ? static_cast<const char *>(object) : "");
  return 0;
}
// The handler procedures the tests name: each notes its name and the
// arguments it received, and answers script_answer.
inline int record_script_call(const char *text) {
  seen().script_calls.emplace_back(text ? text : "");
  return seen().script_answer;
}
inline const char *handler_module() {
  return "proc entry\n  parms s, e, c\n  return record_call(\"entry|\" ## s ## \"|\" ## e ## \"|\" ## c)\n"
         "proc on_err\n  parms s, e, c\n  return record_call(\"on_err|\" ## s ## \"|\" ## e ## \"|\" ## c)\n"
         "proc trace_it\n  parms s, e, c\n  return record_call(\"trace_it|\" ## s ## \"|\" ## e ## \"|\" ## c)\n"
         "proc sm_tm_trace\n  parms on\n  return record_call(\"sm_tm_trace|\" ## on)\n";
}

class DbmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::dbms::reset();
    fw::script::registry_reset();
    fw::messages::reset();
    seen() = Seen{};
    Ui &ui = state().ui;
    ui.show_error = record_error;
    ui.message_box = record_box;
    ui.print_file = record_print;
    exe_event_hook = record_event;
    fw::script::vorl_reset();
    reg_func_entry rows[] = {
        {"record_call(s)", fw::script::reg_fn(record_script_call), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
    int count = 1;
    ASSERT_NE(sm_install(PROTO_FUNC, rows, &count), nullptr);
    ASSERT_EQ(sm_d_vorlpublic(handler_module(), 0, "handlers"), 0);
    ASSERT_EQ(dm_dbi_init(), 0);
    ASSERT_EQ(dm_dbi_init_2(), 0);
  }
  void TearDown() override {
    exe_event_hook = nullptr;
    fw::script::vorl_reset();
    fw::dbms::reset();
    fw::script::registry_reset();
    fw::messages::reset();
  }
  // An "@" variable usable as a status field.
  static void variable(const char *name, int width = 40, int occurrences = 1) {
    ASSERT_EQ(edit_global_create_plain(name, width, occurrences), 0);
  }
  static std::string value(const char *name, int occurrence = 1) {
    char buf[300];
    int n = sm_i_getfield(buf, name, occurrence);
    return n < 0 ? "(none)" : std::string(buf, size_t(n));
  }
  static long retcode() { return dbm_var_int(DBM_VAR_RETCODE, 1); }
  Seen &shown() { return seen(); }
};

}  // namespace fw::dbms::test
