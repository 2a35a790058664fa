// The test-automation agent under Wine's null display driver, with our
// stand-in assist.dll: loaded only when the ini option asks for it and only
// from the program's directory, registered with every class function, and
// the class functions called through the stand-in on a widget, a form and a
// grid window as the agent calls them.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "executive/field_values.h"
#include "executive/navigation.h"
#include "foundation/keys_video.h"
#include "foundation/setup.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/agent/mw_agent.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_statusbar.h"
#include "mswin/mw_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_grid.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_updates.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"
#include "screen/texts_boxes.h"

namespace {

namespace fs = std::filesystem;


// Gives the folder without a trailing separator, the form in which qap_start_from is handed a
// folder in these tests.
std::string folder_of(const char *file) { return fs::path(file).parent_path().string(); }

// Completes a name that lacks a folder or a drive from the current directory and drive at the
// moment of the call, so it has to run before a test moves the working directory.
std::string full_path(const char *file) {
  char out[MAX_PATH] = {};
  GetFullPathNameA(file, sizeof out, out, nullptr);
  return out;
}

// The stand-in's test exports, from the library the program loaded.
struct Stand {
  // Borrowed: Stand neither loads nor frees the library. The handle must stay valid as long as the
  // exports are called, which includes the reads that tests make after mw_cleanup or qap_stop.
  HMODULE m = nullptr;
  template <typename Fn>
  Fn get(const char *name) const {
    // Nothing checks Fn against the export, so the signature written at each call must match the
    // library's exactly. The step through void * keeps compilers from warning about a cast between
    // unrelated function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(m, name)));
  }
  int registered() const { return get<int (*)()>("assist_test_registered")(); }
  int version() const { return get<int (*)()>("assist_test_version")(); }
  int terminated() const { return get<int (*)()>("assist_test_terminated")(); }
  std::string routed() const {
    char b[256] = {};
    get<int (*)(char *, int)>("assist_test_routed")(b, sizeof b);
    return b;
  }
  // "class.function result:type,type..." of registration i.
  std::string registration(int i) const {
    char cls[64] = {}, fn[64] = {};
    int result = 0, count = 0, types[8] = {};
    if (get<int (*)(int, char *, int, char *, int, int *, int *, int *)>("assist_test_registration")(
            i, cls, sizeof cls, fn, sizeof fn, &result, &count, types) != 0)
      return "<none>";
    std::string s = std::string(cls) + "." + fn + " " + std::to_string(result) + ":";
    for (int k = 0; k < count; ++k) s += (k ? "," : "") + std::to_string(types[k]);
    return s;
  }
  // The arguments come by value because the export is given a pointer to this call's own array. A
  // result of 0 means the function was called and its answer can be read through kind() and the
  // readers below; anything else means no call was made, as when the count differs from the
  // registered one.
  int call(const char *cls, const char *fn, void *window, std::vector<qap_value> args) const {
    return get<assist_test_call_fn>("assist_test_call")(cls, fn, window, args.data(), static_cast<int>(args.size()));
  }
  // A call whose record has no argument slots.
  int call_without_slots(const char *cls, const char *fn, void *window, int count) const {
    // Passes a null array together with a nonzero count, a state that call() cannot produce from a
    // vector holding that many values.
    return get<assist_test_call_fn>("assist_test_call")(cls, fn, window, nullptr, count);
  }
  int kind() const { return get<int (*)()>("assist_test_answer_kind")(); }
  int integer() const { return get<int (*)()>("assist_test_answer_integer")(); }
  double real() const { return get<double (*)()>("assist_test_answer_real")(); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    const int n = get<int (*)()>("assist_test_answer_count")();
    for (int i = 0; i < n; ++i) {
      char b[300] = {};
      get<int (*)(int, char *, int)>("assist_test_answer_text")(i, b, sizeof b);
      out.push_back(b);
    }
    return out;
  }
  // The call's answer as text: "int N", "real X", "str 'T'", "list 'A','B'".
  std::string answer() const {
    switch (kind()) {
      case ASSIST_INTEGER: return "int " + std::to_string(integer());
      // std::to_string writes six decimals, so 12 reads "real 12.000000" and expected texts have
      // to be written or built the same way.
      case ASSIST_REAL: return "real " + std::to_string(real());
      // at(0) throws when a string answer carries no text, which fails the test instead of reading
      // past an empty vector.
      case ASSIST_STRING: return "str '" + texts().at(0) + "'";
      case ASSIST_LIST: {
        std::string s = "list";
        // A space goes before each text and there are no commas: two texts give "list 'A' 'B'",
        // and an empty list is the bare word "list".
        for (const std::string &t : texts()) s += " '" + t + "'";
        return s;
      }
      default: return "kind " + std::to_string(kind());
    }
  }
};

// Each of these three helpers zeroes the whole value and then fills one member. The value carries
// no type of its own; the callee picks the member by its registered argument type, so the helper
// chosen must agree with the registration.
qap_value integer(int v) {
  qap_value a{};
  a.integer = v;
  return a;
}
qap_value text(const char *v) {
  qap_value a{};
  a.text = v;
  return a;
}
qap_value real(double v) {
  qap_value a{};
  a.real = v;
  return a;
}

// The working directory moved for one test, with a library named assist.dll
// in it.
struct WorkingDirectory {
  // The copy comes before the move, while a relative library path still resolves from the old
  // directory. The old directory is saved for the destructor to restore.
  explicit WorkingDirectory(const fw::test::TempDir &dir, const char *library) {
    fs::copy_file(library, dir / "assist.dll");
    char before[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof before, before);
    saved = before;
    SetCurrentDirectoryA(dir.path().c_str());
  }
  // Runs at the end of the test body, before the fixture's TempDir is destroyed. Windows does not
  // remove a directory that is still a process's current one, so this order matters.
  ~WorkingDirectory() { SetCurrentDirectoryA(saved.c_str()); }
  std::string saved;
};

// Tests of starting and stopping: each one starts the driver itself with its own ini lines, or
// calls qap_start_from directly. started_ is handed to the start helper and tells TearDown whether
// a cleanup is still due, so a test that calls mw_cleanup itself must set it back to false.
class MwAgentStart : public ::testing::Test {
 protected:
  void TearDown() override {
    if (started_) mw_cleanup();
    mw_globals_reset();
    qap_reset();
  }
  ::testing::AssertionResult start(const std::string &options) {
    // The options are whole ini lines, each ending in a newline. An empty string leaves the
    // section with its heading alone, which covers the option being absent.
    return mwtest::start_driver(dir_, "agent.ini", "[Stelmaran Options]\n" + options, &started_);
  }
  fw::test::TempDir dir_{"mwagent"};
  fw::test::TempDir cwd_{"mwagentcwd"};
  bool started_ = false;
};

TEST_F(MwAgentStart, TheOptionOffLoadsNoLibrary) {
  // The driver is started four times in one process, so each pass has to clean up completely
  // before the next.
  for (const char *options : {"", "QAP=No\n", "QAP=0\n", "QAP=off\n"}) {
    SCOPED_TRACE(options);
    ASSERT_TRUE(start(options));
    EXPECT_FALSE(fw::mswin::state().qap);
    // GetModuleHandleA finds modules that are already loaded and never loads one itself, so null
    // shows that the start left no such library in the process.
    EXPECT_EQ(GetModuleHandleA("assist.dll"), nullptr);
    mw_cleanup();
    started_ = false;
  }
}

TEST_F(MwAgentStart, TheOptionOnLoadsTheProgramsOwnLibraryAndRegistersEveryClassFunction) {
  // The build's paths resolve only from the build's drive: taken first.
  const std::string own = full_path(FW_ASSIST_DLL);
  // A library of that name in the working directory is never taken.
  WorkingDirectory wd(cwd_, FW_ASSIST_NOLISTCLOSE_DLL);
  ASSERT_TRUE(start("QAP=Yes\n"));
  EXPECT_TRUE(fw::mswin::state().qap);
  HMODULE loaded = GetModuleHandleA("assist.dll");
  ASSERT_NE(loaded, nullptr);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(loaded, path, sizeof path);
  // Compared without regard to case, as Windows file names are; the loader may report the path in
  // another case than the build wrote it.
  EXPECT_EQ(lstrcmpiA(path, own.c_str()), 0) << path << " is not " << own;
  Stand s{loaded};
  EXPECT_EQ(s.version(), 2);
  EXPECT_EQ(s.routed(), "Control,ChildWin,MainWin");
  // 27 functions for each of the three object classes, 24 for grids.
  ASSERT_EQ(s.registered(), 3 * 27 + 24);
  EXPECT_EQ(s.registration(0), "Control.get_sm_base 19:");
  EXPECT_EQ(s.registration(11), "Control.prop_get_m_dbl 18:273,273");
  EXPECT_EQ(s.registration(25), "Control.pr_set_x_m_str 17:273,273,273,273,275");
  EXPECT_EQ(s.registration(27 + 14), "ChildWin.prop_set_dbl 17:273,274");
  EXPECT_EQ(s.registration(54 + 22), "MainWin.pr_get_x_m_str 19:273,273,273,273");
  EXPECT_EQ(s.registration(81), "CustomWin.get_cell_text 19:273,273");
  EXPECT_EQ(s.registration(82), "CustomWin.get_row_text 147:273");
  EXPECT_EQ(s.registration(83), "CustomWin.set_cell_text 17:273,273,275");
  EXPECT_EQ(s.registration(104), "CustomWin.prop_col_set_dbl 17:273,273,274");
  EXPECT_EQ(s.terminated(), 0);
  mw_cleanup();
  started_ = false;
  // The export is still called after the cleanup, so the library has to remain mapped at this
  // point. The count of one shows that the end was told once.
  EXPECT_EQ(s.terminated(), 1);
}

TEST_F(MwAgentStart, AFolderWithoutTheLibraryLoadsNothingEvenWithOneInTheWorkingDirectory) {
  WorkingDirectory wd(cwd_, FW_ASSIST_DLL);
  // The folder passed in is empty while the working directory holds a complete library. A load by
  // bare name could find that one; the start has to fail instead.
  EXPECT_EQ(qap_start_from(dir_.path().c_str()), -1);
  EXPECT_EQ(GetModuleHandleA("assist.dll"), nullptr);
  EXPECT_EQ(qap_running(), 0);
}

TEST_F(MwAgentStart, ALibraryLackingAnEntryGetsNoRegistration) {
  // The test holds its own reference, so the library stays loaded and its counters stay readable
  // whatever the failed start does with its handle.
  HMODULE lacking = LoadLibraryA(FW_ASSIST_NOLISTCLOSE_DLL);
  ASSERT_NE(lacking, nullptr);
  ASSERT_EQ(GetProcAddress(lacking, "QAP_ReturnListClose"), nullptr);
  EXPECT_EQ(qap_start_from(folder_of(FW_ASSIST_NOLISTCLOSE_DLL).c_str()), -1);
  EXPECT_EQ(qap_running(), 0);
  Stand s{lacking};
  // A complete start leaves version 2 and 105 registrations. Zero for both shows that the missing
  // entry stops the start before either is passed on, not halfway through the registrations.
  EXPECT_EQ(s.version(), 0);
  EXPECT_EQ(s.registered(), 0);
  FreeLibrary(lacking);
}

// ---- the class functions on a screen ----

obj_box *grid_box(scr_record *s, int top, int left, int bottom, int right) {
  obj_box *b = scr_box_new(s, top, left, bottom, right, 7);
  // The kind is a group of bits inside bflags. Clearing the group first keeps the box's other
  // flags and stops the old kind from mixing with BF_GRID.
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and this
  // one returns a pointer.
  EXPECT_EQ(grid_descriptor_create(b), 0);
  return b;
}

// A text field "plain" of its own and a grid of "name" (length 10) and
// "amount" (8) over 100 occurrences, numbered column titles.
scr_record *agent_screen() {
  scr_record *s = fwtest::new_screen(24, 70);
  fwtest::add_field(s, 18, 2, 12, 1, "plain", WT_TEXT);
  obj_box *b = grid_box(s, 1, 1, 9, 50);
  grid_descriptor *g = grid_descriptor_get(b);
  g->column_titles = 1;
  g->vert_scroll_bar = 1;
  // The order here is the column order: "name" becomes the first column and "amount" the second.
  // The lengths 10 and 8 are also the widths to which the cell texts expected below are padded.
  for (auto [name, column, length] : {std::tuple{"name", 2, 10}, std::tuple{"amount", 13, 8}}) {
    fld_record *f = fwtest::add_field(s, 3, column, length, 5, name, WT_TEXT);
    fld_make_scrolling(f, 100, 0, 1);
    EXPECT_EQ(grid_add_member(b, f, -1), 0);
  }
  // Laid out after the loop, once both members and their lengths are known.
  grid_layout_columns(b);
  return s;
}

// Tests on an open screen: SetUp starts the driver with the agent on, opens the "agent" screen and
// fills 40 of the grid's 100 occurrences. The helpers look windows up afresh on each call, because
// a changed field length replaces the widget's window and leaves an older handle stale.
class MwAgent : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The engine's properties, as start-up registers them; once a run.
    static const int registered = register_core_props();
    ASSERT_EQ(registered, 0);
    ASSERT_TRUE(start(mwtest::measuring_driver, std::string(mwtest::kIni) + "QAP=Yes\n"));
    ASSERT_TRUE(fw::mswin::state().qap);
    stand_.m = GetModuleHandleA("assist.dll");
    ASSERT_NE(stand_.m, nullptr);
    // open_screen finds the screen by this name, so the builder has to be entered first.
    fwtest::library()["agent"] = agent_screen;
    ASSERT_TRUE(open_base(true));
    ASSERT_TRUE(open_screen("agent"));
    // Row i holds "n<i>" and i * 10: row 3 is "n3" and "30". Rows 41 to 100 exist but are not in
    // use, which the tests of empty cells and of the total row count rely on.
    for (int i = 1; i <= 40; ++i) {
      ASSERT_EQ(sm_i_putfield("name", i, ("n" + std::to_string(i)).c_str()), 0);
      ASSERT_EQ(sm_i_putfield("amount", i, std::to_string(i * 10).c_str()), 0);
    }
    ASSERT_EQ(sm_n_putfield("plain", "12.5"), 0);
    // Carries out the display work still pending from the fills, then drops queued events, so a
    // test starts with up-to-date windows and an empty queue.
    pi_sync_flush();
    pi_queue_clear();
  }
  void TearDown() override {
    stop_driver();
    qap_reset();
    ScreenTest::TearDown();
  }
  fld_record *field(const char *name) const { return fld_by_name(name, screen_); }
  // Follows the field to its node, the node's first slot, that slot's driver record and then the
  // window. A missing link gives null, which the tests check before using the handle.
  HWND widget(const char *name) const {
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field(name)));
    mw_field_rec *f = n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  HWND form_window() const {
    auto *r = static_cast<mw_form_rec *>(pi_form_driver_data_of_screen(screen_));
    return r ? static_cast<HWND>(r->window) : nullptr;
  }
  // Hides the five-argument grid_box above within this class. It answers the screen's first grid,
  // and agent_screen makes just one.
  obj_box *grid_box() const {
    for (obj_box *b = pi_screen_first_box(screen_); b; b = pi_box_next(b))
      if (pi_object_is_grid(b)) return b;
    return nullptr;
  }
  HWND grid_window() const {
    obj_box *b = grid_box();
    auto *d = b ? static_cast<mw_draw_node *>(pi_graphic_driver_data(pi_graphic_record(b))) : nullptr;
    return d ? static_cast<HWND>(d->grid_window) : nullptr;
  }
  // Calls a class function and answers its result as text.
  std::string ask(const char *cls, const char *fn, HWND w, std::vector<qap_value> args = {}) const {
    // A refused call leaves no fresh answer to read, so it gets a text of its own instead of the
    // previous call's result.
    if (stand_.call(cls, fn, w, std::move(args)) != 0) return "<not registered>";
    return stand_.answer();
  }
  std::string value(const char *name, int occurrence) const {
    char b[64] = {};
    sm_i_getfield(b, name, occurrence);
    return b;
  }

  Stand stand_;
};

TEST_F(MwAgent, AControlAnswersItsFieldsPropertiesAsThePropertyApiDoes) {
  HWND w = widget("plain");
  ASSERT_NE(w, nullptr);
  const int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, field("plain"));
  for (int property : {PR_LENGTH, PR_MAX_OCCURRENCES, PR_NAME}) {
    // The pairs include some that may not suit the field, such as a name asked for as a number.
    // The expected value is whatever the property API itself returns, so refusals have to agree as
    // well.
    for (int index : {0, 1, 7}) {
      SCOPED_TRACE(std::to_string(property) + "/" + std::to_string(index));
      ASSERT_EQ(stand_.call("Control", "prop_get_m_dbl", w, {integer(property), integer(index)}), 0);
      ASSERT_EQ(stand_.kind(), ASSIST_REAL);
      EXPECT_EQ(stand_.real(), sm_prop_get_m_dbl(id, property, index));
    }
  }
  EXPECT_EQ(ask("Control", "prop_get_m_dbl", w, {integer(PR_LENGTH), integer(0)}), "real 12.000000");
  EXPECT_EQ(ask("Control", "prop_get_str", w, {integer(PR_NAME)}), "str 'plain'");
  // The error state of a refused read reads back.
  EXPECT_EQ(ask("Control", "prop_get_int", w, {integer(99999)}), "int " + std::to_string(sm_prop_get_int(id, 99999)));
  EXPECT_EQ(ask("Control", "prop_error", w), "int " + std::to_string(sm_prop_error()));
  // Still the answer of the prop_error call above. Being negative, it shows that a real error was
  // compared and not two zeros.
  EXPECT_LT(stand_.integer(), 0);
  // A write goes through the same API (a new length makes a new window).
  EXPECT_EQ(ask("Control", "prop_set_int", w, {integer(PR_LENGTH), integer(9)}), "int 0");
  EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 9);
  // The window is remade by the flush, so the handle is fetched after it. The object id stays
  // usable throughout.
  pi_sync_flush();
  w = widget("plain");
  EXPECT_EQ(ask("Control", "prop_set_dbl", w, {integer(PR_LENGTH), real(11)}), "int 0");
  EXPECT_EQ(sm_prop_get_int(id, PR_LENGTH), 11);
}

// The stand-in lays the call record out as the agent does: the window, and
// each value 8 bytes into its slot, with filler in the record's second and
// third words and the rest of each slot. Each function reads its arguments
// by its registration: none, one, and several, of each type.
TEST_F(MwAgent, ArgumentsAreReadByEachFunctionsRegistration) {
  const int plain = obj_id_get(PROP_SPACE_API, OBJ_FIELD, field("plain"));
  const int amount = obj_id_get(PROP_SPACE_API, OBJ_FIELD, field("amount"));
  // The setting may be null, and a std::string cannot be built from null; the agent is expected to
  // answer an empty text then.
  const std::string base = cfg_daroza() ? cfg_daroza() : "";
  struct Case {
    const char *target;  // "plain", "grid" or "form"
    const char *cls, *fn;
    std::vector<qap_value> args;
    std::string answer;
  };
  // The order counts, since the cases share their fields. The length of "plain" is read as 12
  // before it is set to 10 and then 9, and the "amount" cells are read 8 wide before the last case
  // narrows the column to 7. The expected texts are built before the loop, so sm_prop_error() is
  // read ahead of the first call.
  const Case cases[] = {
      {"plain", "Control", "get_sm_base", {}, "str '" + base + "'"},
      {"form", "MainWin", "prop_error", {}, "int " + std::to_string(sm_prop_error())},
      {"grid", "CustomWin", "get_column_count", {}, "int 2"},
      {"plain", "Control", "prop_get_int", {integer(PR_LENGTH)}, "int 12"},
      {"grid", "CustomWin", "get_row_text", {integer(3)}, "list 'n3        ' '30      '"},
      {"plain", "Control", "pr_get_x_m_int", {integer(0), integer(0), integer(PR_LENGTH), integer(0)}, "int 12"},
      {"grid", "CustomWin", "get_cell_text", {integer(4), integer(2)}, "str '40      '"},
      {"plain", "Control", "prop_set_str", {integer(PR_MEMO1), text("one")}, "int 0"},
      {"plain", "Control", "pr_set_x_m_str",
       {integer(0), integer(0), integer(PR_MEMO2), integer(0), text("two")}, "int 0"},
      {"grid", "CustomWin", "set_cell_text", {integer(5), integer(2), text("55")}, "int 0"},
      {"plain", "Control", "prop_set_m_dbl", {integer(PR_LENGTH), integer(0), real(10)}, "int 0"},
      {"plain", "Control", "pr_set_x_m_dbl",
       {integer(0), integer(0), integer(PR_LENGTH), integer(0), real(9)}, "int 0"},
      {"grid", "CustomWin", "prop_col_set_dbl", {integer(1), integer(PR_LENGTH), real(7)}, "int 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "." + c.fn);
    pi_sync_flush();  // a new length makes a new window
    const std::string t = c.target;
    HWND w = t == "plain" ? widget("plain") : t == "grid" ? grid_window() : form_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ask(c.cls, c.fn, w, c.args), c.answer);
  }
  // The answer "int 0" tells only that a write was accepted; these reads show that each value
  // reached the right object. The length is 9 because the later of the two writes stands.
  EXPECT_STREQ(sm_prop_get_str(plain, PR_MEMO1), "one");
  EXPECT_STREQ(sm_prop_get_str(plain, PR_MEMO2), "two");
  EXPECT_EQ(value("amount", 5), "55");
  EXPECT_EQ(sm_prop_get_int(plain, PR_LENGTH), 9);
  EXPECT_EQ(sm_prop_get_int(amount, PR_LENGTH), 7);
}

TEST_F(MwAgent, AWindowThatIsNoSuchObjectIsAMissingObjectNeverTheCurrentScreen) {
  // A form window is no Control; a grid window no form; the frame nothing.
  struct Case {
    const char *cls;
    HWND window;
  } cases[] = {{"Control", form_window()}, {"ChildWin", grid_window()}, {"MainWin", frame()},
               {"Control", nullptr}, {"ChildWin", reinterpret_cast<HWND>(0x12345)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    // -4 is also what a column index without a member gives in the grid property test. A function
    // that returns text has no place for a code and answers an empty string.
    EXPECT_EQ(ask(c.cls, "prop_get_int", c.window, {integer(PR_LENGTH)}), "int -4");
    EXPECT_EQ(ask(c.cls, "prop_get_str", c.window, {integer(PR_NAME)}), "str ''");
    EXPECT_EQ(ask(c.cls, "prop_set_str", c.window, {integer(PR_NAME), text("x")}), "int -4");
  }
  EXPECT_EQ(ask("CustomWin", "get_cell_text", form_window(), {integer(1), integer(1)}), "str ''");
  // The cell functions report failure as 1, not with the property functions' negative codes.
  EXPECT_EQ(ask("CustomWin", "set_cell_text", frame(), {integer(1), integer(1), text("x")}), "int 1");
  // A record without its argument slots reads nothing.
  ASSERT_EQ(stand_.call_without_slots("Control", "prop_get_m_int", widget("plain"), 2), 0);
  // The window is a real widget here, so the answer differs from the missing object's -4: it is
  // the argument slots that are absent.
  EXPECT_EQ(stand_.answer(), "int -109");
  ASSERT_EQ(stand_.call_without_slots("CustomWin", "get_row_text", grid_window(), 1), 0);
  EXPECT_EQ(stand_.answer(), "list");
  // The stand-in, as the agent, calls with the registered number only.
  EXPECT_EQ(stand_.call("Control", "prop_get_m_int", widget("plain"), {integer(PR_LENGTH)}), -2);
}

TEST_F(MwAgent, AFormWindowAnswersItsScreen) {
  HWND w = form_window();
  ASSERT_NE(w, nullptr);
  const int id = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, screen_);
  // One form window serves both classes, and each has to answer for the screen it shows.
  for (const char *cls : {"ChildWin", "MainWin"}) {
    SCOPED_TRACE(cls);
    EXPECT_EQ(ask(cls, "prop_get_int", w, {integer(PR_NUM_OCCURRENCES)}),
              "int " + std::to_string(sm_prop_get_int(id, PR_NUM_OCCURRENCES)));
    EXPECT_EQ(ask(cls, "pr_get_x_m_str", w, {integer(0), integer(0), integer(PR_NAME), integer(0)}),
              "str '" + std::string(sm_prop_get_str(id, PR_NAME) ? sm_prop_get_str(id, PR_NAME) : "") + "'");
  }
}

TEST_F(MwAgent, GridCellsAnswerTheirTextsTitlesAndEmptiness) {
  HWND g = grid_window();
  ASSERT_NE(g, nullptr);
  struct Case {
    // Rows and columns count from 1 for cell texts, and row 0 is the title row. A title is centred
    // with the odd space on its right: one digit in 10 places has (10 - 1) / 2 = 4 before it and 5
    // after, and in 8 places 3 before and 4 after.
    int row, column;
    const char *text;
  } cases[] = {
      {0, 1, "    1     "},  // the title row: numbered titles centred in the column
      {0, 2, "   2    "},
      {1, 1, "n1        "},
      {3, 2, "30      "},
      {40, 1, "n40       "},
      {41, 1, ""},  // an occurrence not in use
      {0, 3, ""},            // no third column
      {1, 9, ""},
      {-1, 1, ""},
  };
  // The first row past the field's maximum, as opposed to row 41, which exists but is not in use.
  // The assertion keeps the two cases apart.
  const int beyond = pi_field_max_occurrences(field("name")) + 1;
  ASSERT_GT(beyond, 41);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({beyond, 1, ""});
  for (const Case &c : all) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    EXPECT_EQ(ask("CustomWin", "get_cell_text", g, {integer(c.row), integer(c.column)}),
              "str '" + std::string(c.text) + "'");
    // A cell counts as empty when its text is all blanks or has no characters, so cells outside
    // the grid are empty too.
    const bool empty = std::string(c.text).find_first_not_of(' ') == std::string::npos;
    EXPECT_EQ(ask("CustomWin", "is_cell_empty", g, {integer(c.row), integer(c.column)}),
              empty ? "int 1" : "int 0");
  }
  EXPECT_EQ(ask("CustomWin", "get_row_text", g, {integer(2)}), "list 'n2        ' '20      '");
  EXPECT_EQ(ask("CustomWin", "get_column_count", g), "int 2");
  // A column's name is its title as displayed, padding included: the same text as cell 0,2.
  EXPECT_EQ(ask("CustomWin", "get_column_name", g, {integer(2)}), "str '   2    '");
  EXPECT_EQ(ask("CustomWin", "get_onscreen_row_count", g), "int " + std::to_string(pi_grid_rows_setting(grid_box())));
  // Counts the occurrences in use, not the 100 that the grid can hold.
  EXPECT_EQ(ask("CustomWin", "get_total_row_count", g), "int 40");
}

TEST_F(MwAgent, GridCellsTakeTextsAndTheCursorMovesToRowsThatExist) {
  HWND g = grid_window();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(ask("CustomWin", "set_cell_text", g, {integer(4), integer(1), text("four")}), "int 0");
  EXPECT_EQ(value("name", 4), "four");
  EXPECT_EQ(ask("CustomWin", "set_cell_text", g, {integer(0), integer(1), text("title")}), "int 1");
  EXPECT_EQ(ask("CustomWin", "set_cell_text", g, {integer(4), integer(5), text("x")}), "int 1");
  const int beyond = pi_field_max_occurrences(field("name")) + 1;
  EXPECT_EQ(ask("CustomWin", "set_cell_text", g, {integer(beyond), integer(1), text("x")}), "int 1");

  // A cell by row and column (from 0), then rows of that column.
  EXPECT_EQ(ask("CustomWin", "set_current_cell", g, {integer(7), integer(1)}), "int 0");
  // "amount" is column 2 for the cell texts but column 1 here, where columns count from 0.
  EXPECT_EQ(pi_current_element()->field, field("amount"));
  EXPECT_EQ(ask("CustomWin", "get_current_row", g), "int 7");
  EXPECT_EQ(ask("CustomWin", "get_current_column", g), "int 1");
  EXPECT_EQ(ask("CustomWin", "set_current_row", g, {integer(12)}), "int 0");
  EXPECT_EQ(pi_current_element()->field, field("amount"));
  EXPECT_EQ(ask("CustomWin", "get_current_row", g), "int 12");
  for (int missing : {0, -3, beyond}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(ask("CustomWin", "set_current_row", g, {integer(missing)}), "int 1");
    // A refused move leaves the cursor on the row where it was.
    EXPECT_EQ(ask("CustomWin", "get_current_row", g), "int 12");
  }
  // Away from the grid the current column is 0.
  ASSERT_EQ(sm_n_gofield("plain"), 0);
  EXPECT_EQ(ask("CustomWin", "get_current_column", g), "int 0");
}

TEST_F(MwAgent, GridAndColumnPropertiesAreTheBoxsAndTheMembers) {
  HWND g = grid_window();
  ASSERT_NE(g, nullptr);
  const int amount = obj_id_get(PROP_SPACE_API, OBJ_FIELD, field("amount"));
  // The prop_col functions count columns from 0, unlike get_cell_text: 1 is "amount" and 0 is
  // "name". Index 5 has no member and gives the missing object's -4.
  EXPECT_EQ(ask("CustomWin", "prop_col_get_str", g, {integer(1), integer(PR_NAME)}), "str 'amount'");
  EXPECT_EQ(ask("CustomWin", "prop_col_get_int", g, {integer(0), integer(PR_LENGTH)}), "int 10");
  EXPECT_EQ(ask("CustomWin", "prop_col_get_int", g, {integer(5), integer(PR_LENGTH)}), "int -4");
  EXPECT_EQ(ask("CustomWin", "prop_col_set_int", g, {integer(1), integer(PR_LENGTH), integer(6)}), "int 0");
  EXPECT_EQ(sm_prop_get_int(amount, PR_LENGTH), 6);
  const int id = obj_id_get(PROP_SPACE_API, OBJ_BOX, grid_box());
  EXPECT_EQ(ask("CustomWin", "prop_get_int", g, {integer(PR_NUM_OCCURRENCES)}),
            "int " + std::to_string(sm_prop_get_int(id, PR_NUM_OCCURRENCES)));
  EXPECT_EQ(ask("CustomWin", "prop_get_dbl", g, {integer(PR_LENGTH)}),
            "real " + std::to_string(sm_prop_get_dbl(id, PR_LENGTH)));
}

TEST_F(MwAgent, TheStatusBarIsToldToTheAgentsWindowCallback) {
  EXPECT_EQ(stand_.get<int (*)()>("assist_test_window_calls")(), 0);
  ASSERT_EQ(stand_.get<int (*)()>("assist_test_register_window_callback")(), 1);
  HWND bar = static_cast<HWND>(mw_statusbar_create(frame(), nullptr));
  ASSERT_NE(bar, nullptr);
  // Creating the bar makes exactly one call, and the code and window read next belong to call 0.
  ASSERT_EQ(stand_.get<int (*)()>("assist_test_window_calls")(), 1);
  int code = 0;
  void *window = nullptr;
  ASSERT_EQ(stand_.get<int (*)(int, int *, void **)>("assist_test_window_call")(0, &code, &window), 0);
  EXPECT_EQ(code, 1004);
  EXPECT_EQ(window, bar);
  DestroyWindow(bar);
  // After the agent ended it is told nothing more.
  qap_stop();
  // The bar may or may not be created once the agent has ended, so a null handle is allowed for.
  // What counts is that the number of calls stays at one.
  HWND again = static_cast<HWND>(mw_statusbar_create(frame(), nullptr));
  EXPECT_EQ(stand_.get<int (*)()>("assist_test_window_calls")(), 1);
  if (again) DestroyWindow(again);
}

}  // namespace
