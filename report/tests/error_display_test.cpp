// A report error as the user sees it on the character display: the message
// window of the system library with the report writer's prefix and lines.
#include <string>
#include <vector>

#include "display/tests/display_fixture.h"
#include "executive/field_ref.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "fw_test_paths.h"
#include "report/engine/errors.h"
#include "report/report_state.h"

namespace fwreport {
namespace {

// The lines of the message window when it first waits for a key.
std::vector<std::string> g_lines;

int snapshot_terminal(int op, int arg, void *data) {
  scr_record *s = exe_current_screen();
  if ((op == PI_IO_GETKEY || op == PI_IO_GETKEY_RAW) && g_lines.empty() && s) {
    if (fld_record *m = edit_field_by_name("message", s)) {
      for (int i = 0; i < m->n_elems; ++i) {
        std::string t = m->elems[i].text ? m->elems[i].text : "";
        while (!t.empty() && t.back() == ' ') t.pop_back();
        g_lines.push_back(t);
      }
    }
  }
  return fwdisp::recording_hook(op, arg, data);
}

class ErrorDisplayTest : public fwdisp::DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    lib6_register();
    lib8_register();
    ASSERT_GE(sm_l_open_syslib(FW_SHARE_DIR "/zuvrun5.lib"), 0);
    fw::report::reset();
    g_lines.clear();
    term_driver_hook = snapshot_terminal;
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_window();
    sm_l_close_all();
    fw::report::reset();
    DisplayTest::TearDown();
  }
};

TEST_F(ErrorDisplayTest, ABadQueryShowsItsStatementUnderTheReportPrefix) {
  rw_set_error_context(RW_SLOT_REPORT_FILE, "sales.rw");
  rw_set_error_context(RW_SLOT_STATEMENT, "SELECT name FROM nowhere");
  fwdisp::rec().keys = {KEY_XMIT};
  EXPECT_EQ(rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_M_BAD_QUERY)), 1);
  EXPECT_EQ(g_lines, (std::vector<std::string>{"RW ERROR: Report Execution", "Report File: 'sales.rw'",
                                               "Detail statement: SELECT name FROM nowhere",
                                               "Message: Bad query."}));
  EXPECT_EQ(exe_current_screen(), nullptr) << "acknowledged and closed";
}

}  // namespace
}  // namespace fwreport
