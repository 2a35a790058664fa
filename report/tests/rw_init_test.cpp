// Report-writer start-up and the control callback.
#include <string>
#include <vector>

#include "foundation/library.h"
#include "foundation/messages.h"
#include "foundation/library/library_state.h"
#include "fw_test_paths.h"
#include "report/engine/components.h"
#include "report/engine/screen_tree.h"
#include "report/engine/rw_props.h"
#include "report/report.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "report/tests/report_fixture.h"
#include "screen/tests/screen_fixture.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace {

// Running rw_init changes process-wide state: the hook, the library search path and the open
// library handle. This fixture saves the first two before each test and puts them back afterwards,
// so a test may point the path anywhere without affecting the next one.
class RwInitTest : public fwreport::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    saved_hook = rw_hook;
    // Starting from null means a hook seen later in a test can only have come from rw_init.
    rw_hook = nullptr;
    saved_path = fw::library::state().search.start_path;
    lib6_register();  // the library formats, as the screen manager's start registers them
    lib8_register();
  }
  void TearDown() override {
    // A negative handle means no library was opened, as after the failed start in the first test,
    // so there is nothing to close.
    if (fw::report::state().host.syslib >= 0) sm_l_close(fw::report::state().host.syslib);
    fw::library::state().search.start_path = saved_path;
    rw_hook = saved_hook;
    ReportTest::TearDown();
  }
  rw_hook_fn saved_hook = nullptr;
  std::string saved_path;
};

TEST_F(RwInitTest, WithoutItsLibraryNothingIsInstalled) {
  fw::library::state().search.start_path = FW_SOURCE_DIR "/report/tests";  // no zuvrw5.lib there
  // The text is set here so the full line can be compared below: rw_init shows this message
  // followed by the library's name in brackets.
  sm_msg_set(32874, "Error reading file");
  EXPECT_EQ(rw_init(), 2);
  ASSERT_FALSE(fwreport::shown().empty());
  EXPECT_EQ(fwreport::shown().back().text, "Error reading file (zuvrw5.lib)");
  EXPECT_EQ(rw_hook, nullptr);
  EXPECT_EQ(fw::report::state().host.syslib, -1);
  EXPECT_EQ(prop_lookup_name("action_type"), -1) << "properties are not registered";
  // The script statements then find no report writer.
  fw::script::vorl_reset();
  sm_msg_set(32880, "%s at line %d of %s: %s");
  sm_msg_set(32928, "Report writer not installed");
  // Emptied so that front() below is the first message raised by the script, not one left from the
  // start-up.
  fwtest::messages().clear();
  ASSERT_EQ(sm_d_vorlpublic("proc t\nrunreport \"sales\"\nreturn 0\n", 0, "m"), 0);
  sm_vorlcall("t");
  ASSERT_FALSE(fwtest::messages().empty());
  // Only a part is matched, because the message may arrive wrapped in the template above with its
  // line, module and statement.
  EXPECT_NE(fwtest::messages().front().find("Report writer not installed"), std::string::npos)
      << fwtest::messages().front();
}

// What was in place when the output drivers registered (their set-up asks
// the Windows services to add theirs last).
struct AtDrivers {
  // The asked flag tells a request that never came from one that came too early; in both cases the
  // other two flags would be false.
  bool asked = false, hook = false, props = false;
};
// The service stub in the next test captures nothing, so it leaves its findings in this shared
// record. The test clears the record first.
AtDrivers &at_drivers() {
  static AtDrivers a;
  return a;
}

TEST_F(RwInitTest, InstallsTheCallbackPropertiesAndDrivers) {
  fw::library::state().search.start_path = FW_SHARE_DIR;
  at_drivers() = {};
  // The stub samples the hook and the property table at the moment the drivers are requested.
  // Checking them after rw_init returned would show that both exist, but not that they came before
  // the drivers. Other requests are just answered with 0.
  fw::report::state().drivers.windows_services = [](int request, int, void *) {
    if (request == RW_WS_REGISTER_DRIVERS)
      at_drivers() = {true, rw_hook == &rw_control_callback, prop_lookup_name("action_type") == PR_RW_ACTION_TYPE};
    return 0;
  };
  ASSERT_EQ(rw_init(), 0);
  EXPECT_GE(fw::report::state().host.syslib, 0);
  EXPECT_EQ(rw_hook, &rw_control_callback);
  // The callback is installed first, then the properties, then the drivers.
  EXPECT_TRUE(at_drivers().asked);
  EXPECT_TRUE(at_drivers().hook);
  EXPECT_TRUE(at_drivers().props);
  // The core reaches report components through what rw_init installed.
  scr_record *s = fwtest::new_screen("fmt");
  rw_component *root = rw_component_alloc(RWC_REPORT);
  ASSERT_EQ(rw_screen_store_tree(s, root), 0);
  rw_component *detail = rw_component_alloc(RWC_DETAIL);
  rw_component_set_name(detail, "rows");
  rw_tree_insert_after(root, detail);
  uint32_t kind = 0;
  // The name is set only on the detail, which hangs behind the root, so a match shows that the
  // lookup walks the chain. It also reports the object's kind through the last argument.
  EXPECT_EQ(obj_find_by_name("rows", s, &kind), detail);
  EXPECT_EQ(kind, static_cast<uint32_t>(OBJ_REPORT));
  rw_screen_free_report(s);
  fwtest::free_screen(s);
  EXPECT_EQ(prop_lookup_name("action_type"), PR_RW_ACTION_TYPE);
  EXPECT_NE(fw::report::state().drivers.head, nullptr);
  EXPECT_EQ(sm_rw_gui_init(), 0);
  // runreport reaches the callback (code 42), which answers the run.
  fw::script::vorl_reset();
  fwtest::messages().clear();
  ASSERT_EQ(sm_d_vorlpublic("proc t\nrunreport \"sales\"\nreturn 0\n", 0, "m"), 0);
  sm_vorlcall("t");
  // Other messages are accepted here; only the one that means no callback answered is ruled out.
  for (const std::string &m : fwtest::messages()) EXPECT_EQ(m.find("Report writer not installed"), std::string::npos);
}

// These tests call rw_control_callback directly, without rw_init. Each has two screens that differ
// in one respect: "report" has a component tree and "plain" has none, so the same request can be
// compared on both.
class ControlCallbackTest : public fwreport::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    plain = fwtest::new_screen("plain");
    report = fwtest::new_screen("fmt");
    root = rw_component_alloc(RWC_REPORT);
    ASSERT_EQ(rw_screen_store_tree(report, root), 0);
  }
  // Trees go before the screens that hold them. Only the report screen's tree is freed here, so a
  // test that gives "plain" a tree must free that one itself.
  void TearDown() override {
    rw_screen_free_report(report);
    fwtest::free_screen(report);
    fwtest::free_screen(plain);
    ReportTest::TearDown();
  }
  // A component appended to the root's chain.
  rw_component *add(int kind, const char *name = nullptr) {
    rw_component *c = rw_component_alloc(kind);
    EXPECT_NE(c, nullptr);
    c->owner = report;
    if (name) rw_component_set_name(c, name);
    // Following the address of the link, not the component, lets an empty chain work without a
    // special case: the loop ends at once and root->next is filled.
    rw_component **link = &root->next;
    while (*link) link = &(*link)->next;
    *link = c;
    return c;
  }
  scr_record *plain = nullptr, *report = nullptr;
  rw_component *root = nullptr;
};

TEST_F(ControlCallbackTest, ReportScreensAndColours) {
  EXPECT_EQ(rw_control_callback(RW_OP_IS_REPORT, 0, plain), 0);
  EXPECT_EQ(rw_control_callback(RW_OP_IS_REPORT, 0, report), 1);
  fld_record *on_plain = fwtest::add_field(plain, 1, 1, 5, 1);
  fld_record *on_report = fwtest::add_field(report, 1, 1, 5, 1);
  // The low byte stays as it is and only the part above it is mapped: 0x0202 becomes 0x1702 on the
  // report screen. The last case, 0x1302, comes back unchanged even there.
  struct Case {
    int given, on_report;
  } cases[] = {{0x0202, 0x1702}, {0x0502, 0x1902}, {0x0B02, 0x1502}, {0x1302, 0x1302}};
  for (const Case &c : cases) {
    EXPECT_EQ(rw_control_callback(RW_OP_COLOUR, c.given, on_plain), c.given);
    EXPECT_EQ(rw_control_callback(RW_OP_COLOUR, c.given, on_report), c.on_report);
  }
  // In design mode a report screen keeps its colours.
  report->sflags |= 0x8000;
  EXPECT_EQ(rw_control_callback(RW_OP_COLOUR, 0x0202, on_report), 0x0202);
}

TEST_F(ControlCallbackTest, WrappingXmlDataAndNames) {
  fld_record *multi_plain = fwtest::add_field(plain, 1, 1, 5, 1, nullptr, 3);
  fld_record *label_plain = fwtest::add_field(plain, 3, 1, 5, 1, nullptr, 1);
  fld_record *label_report = fwtest::add_field(report, 3, 1, 5, 1, nullptr, 1);
  fld_record *text_report = fwtest::add_field(report, 5, 1, 5, 1, nullptr, 2);
  // The answer depends on both the field and its screen. A field made with 1 as its last argument
  // wraps on the report screen but not on the plain one.
  EXPECT_EQ(rw_control_callback(RW_OP_CAN_WRAP, 0, multi_plain), 1);
  EXPECT_EQ(rw_control_callback(RW_OP_CAN_WRAP, 0, label_plain), 0);
  EXPECT_EQ(rw_control_callback(RW_OP_CAN_WRAP, 0, label_report), 1);
  EXPECT_EQ(rw_control_callback(RW_OP_CAN_WRAP, 0, text_report), 0);

  rw_component *format = add(RWC_FORMAT);
  rw_component *detail = add(RWC_DETAIL, "rows");
  // The two actions are of the same kind and differ only in their action type, which alone decides
  // the answers 1 and 0 below.
  rw_component *print = add(RWC_ACTION);
  rw_component *call = add(RWC_ACTION);
  rw_prop_set_int(print, RWP_ACTION_TYPE, RWA_PRINT);
  rw_prop_set_int(call, RWP_ACTION_TYPE, RWA_CALL_FUNC);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, root), 1);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, format), 1);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, detail), 0);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, print), 1);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, call), 0);
  EXPECT_EQ(rw_control_callback(RW_OP_XML_VALUE, 0, text_report), 0);

  // Name lookups and walks reach the tree through the core's own calls.
  rw_hook_fn saved = rw_hook;
  // The fixture does not install the hook, so it is set for the core's calls below and put back
  // after the walk.
  rw_hook = rw_control_callback;
  uint32_t kind = 0;
  EXPECT_EQ(obj_find_by_name("rows", report, &kind), detail);
  EXPECT_EQ(kind, static_cast<uint32_t>(OBJ_REPORT));
  EXPECT_EQ(obj_find_by_name("rows", plain, &kind), nullptr);
  int components = 0;
  scr_walk(report, [](int k, void *, void *data) {
    if (k == OBJ_REPORT) ++*static_cast<int *>(data);
    return 0;
  }, &components);
  // The root counts as well: root, format, detail and two actions make 5. The walk goes on because
  // its callback returns 0.
  EXPECT_EQ(components, 5);
  rw_hook = saved;
  // Other codes are answered with 0.
  for (int code : {1, 12, 36, 41, 44, 99}) EXPECT_EQ(rw_control_callback(code, 0, report), 0) << code;
}

// The start request comes twice for a screen, first with 1 and then with 0. The first loads the
// tree from the stored stream; the second adds the colour edits, which is why they are still
// absent in between.
TEST_F(ControlCallbackTest, ScreenStartLoadsTheTreeAndFinishesTheStart) {
  // A screen without a stream gets nothing.
  ASSERT_EQ(rw_control_callback(RW_OP_SCREEN_START, 1, plain), 0);
  ASSERT_EQ(rw_control_callback(RW_OP_SCREEN_START, 0, plain), 0);
  EXPECT_EQ(rw_screen_tree_link(plain), nullptr);
  EXPECT_EQ(ext_edit_data(&plain->ext, ED_BG_COLOR, nullptr), nullptr);
  // The report screen's stored stream, given to the ordinary screen.
  std::vector<uint8_t> stream = fw::report::screen_stream(report);
  std::vector<uint8_t> edits = fw::report::stream_edits(stream.data(), stream.size());
  ASSERT_EQ(ext_edit_replace_type(&plain->ext, ED_RW_STREAM, edits.data()), 0);
  ASSERT_EQ(rw_control_callback(RW_OP_SCREEN_START, 1, plain), 0);
  ASSERT_NE(rw_screen_tree(plain), nullptr);
  EXPECT_EQ(rw_screen_tree(plain)->kind, RWC_REPORT);
  EXPECT_EQ(rw_screen_tree(plain)->owner, plain);
  EXPECT_EQ(ext_edit_data(&plain->ext, ED_BG_COLOR, nullptr), nullptr);
  ASSERT_EQ(rw_control_callback(RW_OP_SCREEN_START, 0, plain), 0);
  for (int type : {ED_BG_COLOR, ED_BORDER_FG}) {
    const uint8_t *d = ext_edit_data(&plain->ext, type, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 2);
  }
  // This screen gained a tree during the test, and TearDown frees only the other one's.
  rw_screen_free_report(plain);
}

TEST_F(ControlCallbackTest, CopyAndDeleteComponents) {
  rw_component *detail = add(RWC_DETAIL, "rows");
  // The request travels as an untyped pointer, so the order and types of these members must match
  // what the callback reads. The new component comes back in the last one.
  struct {
    scr_record *screen;
    void *object;
    void *result;
  } req{plain, detail, nullptr};
  ASSERT_EQ(rw_control_callback(RW_OP_COPY, 0, &req), 0);
  auto *copy = static_cast<rw_component *>(req.result);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, detail);
  // The target screen had no tree, so the copy becomes its root.
  EXPECT_EQ(rw_screen_tree(plain), copy);
  EXPECT_EQ(copy->owner, plain);
  EXPECT_STREQ(copy->name, "rows");
  EXPECT_EQ(copy->next, nullptr) << "the component is copied without its siblings";
  EXPECT_FALSE(fw::report::screen_stream(plain).empty());

  ASSERT_EQ(rw_control_callback(RW_OP_DELETE, 0, detail), 0);
  EXPECT_EQ(root->next, nullptr);
  EXPECT_EQ(rw_screen_tree(plain), copy) << "the copy stays";
  rw_screen_free_report(plain);
}

TEST_F(ControlCallbackTest, CellSizeAndLayoutFont) {
  ext_pi_set(&report->ext, 9, 1, "0.1 in");
  ext_pi_set(&report->ext, 10, 1, "0.2 in");
  ASSERT_EQ(rw_control_callback(RW_OP_TAKE_PI_ATTRS, 0, report), 0);
  // The starting values differ from the expected ones, so the checks pass only if the call writes
  // all three.
  int units = -5, w = 0, h = 0;
  ASSERT_EQ(rw_screen_cell_info(report, &units, &w, &h), 0);
  EXPECT_EQ(units, 0);
  // Sizes come out at 1440 to the inch: 0.1 in gives 144 and 0.2 in gives 288. The two inputs
  // differ so that a swap of width and height would show.
  EXPECT_EQ(w, 144);
  EXPECT_EQ(h, 288);
  // A layout area's font is half a cell high.
  int font = obj_font_new();
  ASSERT_GT(font, 0);
  // A size of 100 is neither the cell height nor half of it, so the 144 below must come from the
  // callback: 288 / 2.
  ASSERT_EQ(obj_font_set_attr(font, 3, 100, nullptr), 0);
  ASSERT_EQ(rw_control_callback(RW_OP_LAYOUT_FONT, font, report), 0);
  int size = 0;
  obj_font_get_attr(font, 3, &size, nullptr);
  EXPECT_EQ(size, 144);
  ASSERT_EQ(rw_control_callback(RW_OP_LAYOUT_FONT, font, plain), 0);
  obj_font_get_attr(font, 3, &size, nullptr);
  EXPECT_EQ(size, 144) << "an ordinary screen leaves the font alone";
}

// The screen itself lives on after this request, and TearDown still calls rw_screen_free_report on
// it, so that call has to accept a screen whose tree is already gone.
TEST_F(ControlCallbackTest, FreeingAScreenDropsItsTree) {
  rw_control_callback(RW_OP_FREEING, 0, report);
  EXPECT_EQ(rw_screen_tree_link(report), nullptr);
  EXPECT_EQ(rw_control_callback(RW_OP_IS_REPORT, 0, report), 0);
}

}  // namespace
