// The report writer's installed functions and the report wizard's helpers:
// widget names, label arrays transposed and paged through.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/ctrl_strings.h"
#include "foundation/registers.h"
#include "report/engine/rw_runner.h"
#include "report/output/drivers.h"
#include "report/engine/wizard_functions.h"
#include "report/tests/instance_double.h"
#include "report/tests/report_fixture.h"
#include "script/calc.h"
#include "script/registry.h"
// After the engine's headers: it brings windows.h, whose macros clash with
// the key names.
#include "foundation/tests/support/test_support.h"

using namespace fwreport;

namespace {

class WizardTest : public FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    open_screens();
    ASSERT_EQ(sm_r_window("wizard", 0, 0), 0);
  }
  std::vector<std::string> column(const char *array, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) {
      const char *t = sm_i_fptr(array, i);
      out.push_back(t ? t : "");
    }
    return out;
  }
  void fill(const char *array, int n, const char *tag) {
    for (int i = 1; i <= n; ++i) ASSERT_EQ(sm_i_putfield(array, i, (tag + std::to_string(i)).c_str()), 0);
  }
};

std::string text(const char *s) { return s ? s : "(none)"; }

TEST_F(WizardTest, WidgetNamesFollowTheWizardsRules) {
  // Each call overwrites the one buffer: compare right after it.
  auto check = [](const char *what, const char *got, const char *want) {
    EXPECT_EQ(text(got), want) << what;
  };
  check("field", wz_widget_field("qty"), "qty");
  check("label: first letter upper-cased", wz_widget_label("qty"), "LQty");
  check("history without a group", wz_widget_history("qty", ""), "Hqty");
  check("history with a group is the total", wz_widget_history("qty", "region"), "Tqty_region");
  check("total with a group", wz_widget_total("qty", "region"), "Tqty_region");
  check("total without a group", wz_widget_total("qty", ""), "Tqty");
  check("index", wz_widget_index("qty"), "Iqty");
  check("table view", wz_widget_tv("qty"), "Vqty");
  check("graph", wz_widget_graph("anything"), "proto_chart");
  check("20 characters keep 1-11 and 18-20", wz_widget_total("abcdefghijklmnopqrst", "grp"), "Tabcdefghijkrst_grp");
  check("no such label widget", wz_widget_label("price"), "(none)");
  check("no such total", wz_widget_total("qty", "city"), "(none)");
  check("no field name", wz_widget_field(""), "(none)");
}

TEST_F(WizardTest, ScriptsCallTheInstalledList) {
  reg_install_builtins();
  calc_init();
  ASSERT_EQ(rw_install_functions(), 0);
  struct Case {
    const char *expression;
    int kind;
    const char *value;
  } cases[] = {
      {"wz_widget_total(\"qty\", \"region\")", VV_STRING, "Tqty_region"},
      {"wz_widget_label(\"price\")", VV_STRING, ""},
      {"wz_fetch_labels(\"nothing\")", VV_INT, "-1"},
      {"sm_rw_error_message()", VV_STRING, ""},
  };
  for (const Case &c : cases) {
    vorl_value v{};
    const char *cursor = c.expression;
    const int rc = calc_eval(&v, 0, 0, &cursor, 0, nullptr);
    ASSERT_TRUE(rc == 0 || rc == 1) << c.expression << ": " << rc;
    EXPECT_EQ(v.kind & ~VV_TEXT, c.kind) << c.expression;
    std::string got;
    if (v.kind & (VV_TEXT | VV_STRING)) {
      got = v.payload.s ? v.payload.s : "";
    } else {
      char buf[64];
      got = calc_number_text(&v, buf);
    }
    EXPECT_EQ(got, c.value) << c.expression;
    calc_value_free(&v);
  }
}

// A 3-wide grid of 12: labels read down its columns come out across, in
// every member of the group.
TEST_F(WizardTest, SortingTransposesEveryMember) {
  fill("grid", 12, "g");
  fill("grid2", 12, "h");
  ASSERT_EQ(wz_sort_labels("grid"), 0);
  // Occurrence k + 1 holds what occurrence k / 3 + 4 (k mod 3) + 1 held.
  std::vector<std::string> want, want2;
  for (int k = 0; k < 12; ++k) {
    const int from = k / 3 + 4 * (k % 3) + 1;
    want.push_back("g" + std::to_string(from));
    want2.push_back("h" + std::to_string(from));
  }
  EXPECT_EQ(column("grid", 1, 12), want);
  EXPECT_EQ(column("grid2", 1, 12), want2);
  EXPECT_EQ(wz_sort_labels("qty"), 0) << "a field outside any group is left alone";
  EXPECT_EQ(wz_sort_labels("nothing"), 0);
}

// Shown 10 of 25: pages 1-10, 11-20, 21-25, then the end, as a Function
// data source is called (open, then next until it answers otherwise).
TEST_F(WizardTest, FetchingShowsEveryPageBeforeTheEnd) {
  fill("labels", 25, "l");
  fill("codes", 25, "c");
  std::vector<int> answers;
  std::vector<std::string> seen, partner;
  for (int rc = wz_fetch_labels("labels"); answers.push_back(rc), rc == 0; rc = wz_fetch_labels("labels")) {
    for (const std::string &t : column("labels", 1, 10))
      if (!t.empty()) seen.push_back(t);
    for (const std::string &t : column("codes", 1, 10))
      if (!t.empty()) partner.push_back(t);
    ASSERT_LT(answers.size(), 10u) << "never ends";
  }
  EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 3}));
  std::vector<std::string> all, all2;
  for (int i = 1; i <= 25; ++i) {
    all.push_back("l" + std::to_string(i));
    all2.push_back("c" + std::to_string(i));
  }
  EXPECT_EQ(seen, all);
  EXPECT_EQ(partner, all2);
  // The offset starts again after the end, and without the array.
  EXPECT_EQ(wz_fetch_labels("nothing"), -1);
  EXPECT_EQ(wz_fetch_labels("qty"), -1) << "no synchronised group";
}

// A Function Detail over wz_fetch_labels (report "all" of wizard_labels):
// the arrays are filled with 25 labels, 10 shown; each row of the data
// source prints the 10 shown, so every label prints once, the last
// part-page (21 to 25) included, each beside its partner.
int fill_labels(const char *) {
  for (int i = 1; i <= 25; ++i) {
    sm_i_putfield("labels", i, ("l" + std::to_string(i)).c_str());
    sm_i_putfield("codes", i, ("c" + std::to_string(i)).c_str());
  }
  return 0;
}

class WizardReportTest : public FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    reg_install_builtins();
    calc_init();
    ASSERT_EQ(rw_install_functions(), 0);
    reg_func_entry rows[] = {{"fill_labels", fw::script::reg_fn(&fill_labels), REG_IMPL_NATIVE, 0, 0, 0}};
    int count = 1;
    sm_install(CONTROL_FUNC, rows, &count);
    ASSERT_NO_FATAL_FAILURE(open_screens());
    rwd_drivers_init();
  }
  void TearDown() override {
    fw::registers::reset();
    FormatScreensTest::TearDown();
  }
  fw::test::TempDir dir_{"rwwizard"};
};

TEST_F(WizardReportTest, AFunctionDetailPrintsEveryLabel) {
  ASSERT_FALSE(dir_.path().empty());
  const std::string file = dir_.path() + "/labels.txt";
  ASSERT_EQ(sm_rw_runreport(("wizard_labels!all output=" + file + " overwrite").c_str()), 0);
  std::istringstream in(slurp(file));
  std::vector<std::string> printed, want;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string label, code;
    if (words >> label) {
      words >> code;
      printed.push_back(label + " " + code);
    }
  }
  for (int i = 1; i <= 25; ++i) want.push_back("l" + std::to_string(i) + " c" + std::to_string(i));
  EXPECT_EQ(printed, want);
}

}  // namespace
