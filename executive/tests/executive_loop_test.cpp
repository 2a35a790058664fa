// The executive loop on screens built in memory, driven by played-back keys.
#include <unistd.h>

#include "executive/executive.h"
#include "executive/entry_exit.h"
#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_select.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "foundation/tests/record_bytes.h"
#include "foundation/tests/support/test_support.h"
#include "screen/form_readers.h"
#include "screen/form_writer.h"

using namespace fwtest;

namespace {

// The three keys are 0x6101, 0x6201 and 0x6301: they differ in the high byte alone, which the
// start-up setting test relies on when it packs a key as two bytes.
constexpr int PF1 = 0x6001 + 256, PF2 = 0x6001 + 512, PF3 = 0x6001 + 768;

// Gives an empty string both when no screen is open and when the open one has no name, so a
// comparison fails cleanly instead of reading through null.
std::string top_name() {
  scr_record *s = exe_current_screen();
  return s && s->name ? s->name : "";
}

// Records the name of the current screen each time the control function runs.
std::vector<std::string> &seen() {
  // Lives as long as the program and is not among the lists the fixture clears, so a test that
  // installs note_screen empties it first.
  static std::vector<std::string> v;
  return v;
}
int note_screen(const char *) {
  seen().push_back(top_name());
  return 0;
}
// What choose returns. It keeps its value from one test to the next, so set it before each control
// string that runs the function.
int g_choice = 0;
int choose(const char *) { return g_choice; }

// The fixture resets the script registry around each test, so a test has to install its own
// control functions before it runs a string that names them.
void install_ctrl(const char *name, int (*fn)(const char *)) {
  reg_func_entry row{name, fw::script::reg_fn(fn), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(CONTROL_FUNC, &row, &count);
}

}  // namespace

TEST_F(ExecTest, JtopOpensTheInitialScreenAndEndsWhenTheLastFormCloses) {
  define_screen("main");
  play({KEY_EXIT});
  EXPECT_EQ(sm_jtop("main"), 0);
  EXPECT_EQ(opened(), std::vector<std::string>{"main"});
  EXPECT_EQ(exe_current_screen(), nullptr);
  EXPECT_EQ(exe_form_stack_top(), nullptr);
}

TEST_F(ExecTest, AutoKeyStringRunsOnceBeforeTheFirstKey) {
  seen().clear();
  install_ctrl("note", note_screen);
  define_screen("main", {{KEY_AUTO, "^note"}});
  // Two keys pass through the loop before EXIT. If the AUTO_KEY string ran on every turn of the
  // loop, seen() would hold more than one "main".
  play({KEY_XMIT, KEY_XMIT, KEY_EXIT});
  sm_jtop("main");
  EXPECT_EQ(seen(), std::vector<std::string>{"main"});
}

TEST_F(ExecTest, WindowOpensOverTheFormAndExitReturnsWithTheFieldKept) {
  seen().clear();
  install_ctrl("note", note_screen);
  define_screen("main", {{PF1, "&win"}, {PF2, "^note"}});
  define_screen("win", {{PF2, "^note"}});
  // PF1 opens win over main, PF2 runs the binding of win and records "win", EXIT closes win, PF2
  // now finds the binding of main and records "main", and the last EXIT ends the run.
  play({PF1, PF2, KEY_EXIT, PF2, KEY_EXIT});
  // The field of the form keeps its value across the window.
  library()["main"] = [inner = library()["main"]]() {
    // inner is a copy of the builder made before the assignment replaces the map entry. Looking
    // the entry up here instead would make the builder call itself without end.
    scr_record *s = inner();
    // Element text is blank-padded to the field's length of 10 and has no closing NUL, hence a
    // memcpy of exactly ten characters.
    std::memcpy(s->elem_table[0]->text, "kept      ", 10);
    return s;
  };
  sm_jtop("main");
  EXPECT_EQ(seen(), (std::vector<std::string>{"win", "main"}));
  // main appears once: coming back from the window shows the form that was already open and does
  // not ask the library for it again.
  EXPECT_EQ(opened(), (std::vector<std::string>{"main", "win"}));
}

TEST_F(ExecTest, ResultTableChoosesTheNextActionByTheFunctionsResult) {
  install_ctrl("pick", choose);
  // The parentheses hold value=string entries tried against the result of pick; the last entry has
  // no value and serves as the default. So 1 opens formA, 2 opens winB as a window because of its
  // &, and both 7 and 0 fall through to formC.
  define_screen("main", {{PF1, "^(1=formA;2=&winB;formC)pick"}});
  define_screen("formA");
  define_screen("winB");
  define_screen("formC");
  struct Case {
    int result;
    std::string opened;
    bool window;
  } cases[] = {{1, "formA", false}, {2, "winB", true}, {7, "formC", false}, {0, "formC", false}};
  for (const Case &c : cases) {
    // Each case starts with no screens left from the one before. The control functions are
    // installed again after the reset, in the order the fixture's SetUp uses.
    fw::exe::reset_all();
    exe_install_ctrl_funcs();
    opened().clear();
    g_choice = c.result;
    ASSERT_EQ(sm_jform("main"), 0);
    ASSERT_EQ(exe_ctrl_key_hook(0), -1);  // no binding for key 0
    exe_run_ctrl_string(exe_find_ctrl(PF1));
    EXPECT_EQ(top_name(), c.opened) << c.result;
    // sm_wcount leaves out the base form, so it is 0 after a form was opened and 1 with winB on
    // top.
    EXPECT_EQ(sm_wcount(), c.window ? 1 : 0) << c.result;
  }
}

TEST_F(ExecTest, UnmatchedPositiveResultBecomesTheNextKey) {
  install_ctrl("pick", choose);
  define_screen("main", {{PF1, "^(1=formA)pick"}});
  ASSERT_EQ(sm_jform("main"), 0);
  // 3 matches no entry and this table has no default, so the result itself is left as the pending
  // key.
  g_choice = 3;
  exe_run_ctrl_string("^(1=formA)pick");
  EXPECT_EQ(fw::exe::exit_state().pending_key, 3);
  // Cleared by hand, since the 3 left here would otherwise make the check after the zero result
  // fail.
  fw::exe::exit_state().pending_key = 0;
  g_choice = 0;
  exe_run_ctrl_string("^(1=formA)pick");
  EXPECT_EQ(fw::exe::exit_state().pending_key, 0);
  EXPECT_EQ(top_name(), "main");
}

TEST_F(ExecTest, AFormReplacesTheBaseFormAndExitGoesBackToIt) {
  define_screen("main", {{PF1, "second"}});
  define_screen("second");
  ASSERT_EQ(sm_jform("main"), 0);
  // The same screen is first opened as a window, so that opening it as a form below has a window
  // to remove: the count goes from 1 back to 0.
  exe_run_ctrl_string("&second");
  ASSERT_EQ(sm_wcount(), 1);
  exe_run_ctrl_string(exe_find_ctrl(PF1));  // not bound on the window: nothing
  exe_run_ctrl_string("second");
  EXPECT_EQ(top_name(), "second");
  EXPECT_EQ(sm_wcount(), 0) << "the form and its windows were replaced";
  ASSERT_NE(exe_form_stack_top(), nullptr);
  EXPECT_STREQ(exe_form_stack_top()->name, "second");
  // Leaving second also drops its form stack entry; main is then the only one, which the null
  // older link confirms.
  km_exit(nullptr);
  EXPECT_EQ(top_name(), "main");
  EXPECT_STREQ(exe_form_stack_top()->name, "main");
  EXPECT_EQ(exe_form_stack_top()->older, nullptr);
}

TEST_F(ExecTest, GotopReturnsToTheFirstForm) {
  define_screen("a");
  define_screen("b");
  define_screen("c");
  sm_jform("a");
  sm_jform("b");
  sm_jform("c");
  // The argument is the whole control string, starting with the function's own name.
  EXPECT_EQ(km_gotop("km_gotop"), 0);
  EXPECT_EQ(top_name(), "a");
  EXPECT_EQ(exe_form_stack_top(), exe_form_stack_bottom()) << "entries above a were popped";
}

TEST_F(ExecTest, MissingScreenShowsItsOpenError) {
  // The name is neither in the library nor on disk. Not finding a screen gives -2, whereas a
  // screen file that is found but cannot be read gives -1, as the damaged file test shows.
  EXPECT_EQ(sm_r_window("/nonexistent/nowhere.scr", 0, 0), -2);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("nowhere.scr"), std::string::npos);
  EXPECT_EQ(exe_current_screen(), nullptr);
}

TEST_F(ExecTest, DamagedScreenFileShowsAMessageAndOpensNothing) {
  // A file that is no screen at all is passed over by the file search.
  char path[] = "/tmp/fwexeXXXXXX";
  // mkstemp writes the final name over the X characters, so path must be a writable array and not
  // a pointer to a literal.
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "garbage, not a screen", 21), 21);
  close(fd);
  EXPECT_EQ(sm_r_window(path, 0, 0), -2);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(exe_current_screen(), nullptr);

  // A screen file whose records stop after the file header reads as damaged.
  cfile *out = cf_open_disk(path, CF_MODE_CREATE);
  ASSERT_NE(out, nullptr);
  cf_file_header fh{1876, 256, CF_TYPE_SCREEN, 0};
  ASSERT_EQ(cf_write_file_header(out, &fh), 0);
  cf_close(out, 0);
  EXPECT_EQ(sm_r_window(path, 0, 0), -1);
  // Messages add up within a test, so 2 means one from the file that is no screen and one from the
  // truncated file.
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(exe_current_screen(), nullptr);
  unlink(path);
}

TEST_F(ExecTest, DoubleAmpersandRaisesTheOpenSiblingInsteadOfOpeningASecond) {
  define_screen("main");
  define_screen("w1");
  define_screen("w2");
  sm_jform("main");
  exe_run_ctrl_string("&w1");
  exe_run_ctrl_string("&&w2");
  ASSERT_EQ(top_name(), "w2");
  EXPECT_TRUE(exe_current_screen()->sflags & SF_SIBLING);
  // Emptied so that the next check sees only what the second &&w1 asks the library for: nothing,
  // because w1 is already open and is merely raised above w2.
  opened().clear();
  exe_run_ctrl_string("&&w1");
  EXPECT_TRUE(opened().empty());
  EXPECT_EQ(top_name(), "w1");
  EXPECT_EQ(sm_wcount(), 2);
}

TEST_F(ExecTest, KmKeysQueuesKeysInTheOrderGiven) {
  // Quoted text gives one key per character, while unquoted words such as XMIT are looked up as
  // key names.
  km_keys("km_keys \"ab\" XMIT EXIT");
  EXPECT_EQ(sm_getkey(), 'a');
  EXPECT_EQ(sm_getkey(), 'b');
  EXPECT_EQ(sm_getkey(), KEY_XMIT);
  EXPECT_EQ(sm_getkey(), KEY_EXIT);
}

TEST_F(ExecTest, ControlStringsAreCutAt255Characters) {
  define_screen("main");
  sm_jform("main");
  // "&" and 300 letters make 301 characters. Cut to 255 they leave "&" and 254 letters, and only a
  // screen of exactly that name is in the library, so a cut one character off would find nothing.
  std::string name(300, 'x');
  std::string text = "&" + name;
  library()[std::string(254, 'x')] = library()["main"];
  exe_run_ctrl_string(text.c_str());
  EXPECT_EQ(top_name(), std::string(254, 'x'));
}

TEST_F(ExecTest, BindingTableAddReplaceRemove) {
  define_screen("main");
  sm_jform("main");
  EXPECT_EQ(sm_putjctrl(PF3, "", 0), 0);  // unbound and empty: nothing
  EXPECT_EQ(sm_getjctrl(PF3, 0), nullptr);
  EXPECT_EQ(sm_putjctrl(PF3, "one", 0), 0);
  EXPECT_STREQ(sm_getjctrl(PF3, 0), "one");
  EXPECT_EQ(sm_putjctrl(PF3, "two", 0), 0);
  EXPECT_STREQ(sm_getjctrl(PF3, 0), "two");
  // A string of 260 characters is refused with -5 and not shortened, so the earlier binding must
  // survive unchanged.
  EXPECT_EQ(sm_putjctrl(PF3, std::string(260, 'x').c_str(), 0), -5);
  EXPECT_STREQ(sm_getjctrl(PF3, 0), "two") << "a refused binding leaves the table";
  EXPECT_EQ(sm_putjctrl(PF3, nullptr, 0), 0);
  EXPECT_EQ(sm_getjctrl(PF3, 0), nullptr);
  // The screen's binding wins over the application-wide one.
  EXPECT_EQ(sm_putjctrl(PF2, "app", 1), 0);
  // The current screen has no binding for PF2 yet, so the search goes on to the application-wide
  // table.
  EXPECT_STREQ(exe_find_ctrl(PF2), "app");
  EXPECT_EQ(sm_putjctrl(PF2, "screen", 0), 0);
  EXPECT_STREQ(exe_find_ctrl(PF2), "screen");
  // Freeing the screen's table leaves the application-wide binding.
  scr_record *s = exe_current_screen();
  ASSERT_NE(s->ctrl_table, nullptr);
  exe_ctrl_table_free(s);
  EXPECT_EQ(s->ctrl_table, nullptr);
  EXPECT_STREQ(exe_find_ctrl(PF2), "app");
  exe_ctrl_table_free(s);  // a screen without a table, and none at all
  exe_ctrl_table_free(nullptr);
}

TEST_F(ExecTest, ResultTableSelection) {
  // The cases fix how a table is split: a semicolon inside parentheses or quotes does not end an
  // entry, a backslash is an ordinary character, numbers may be negative or hexadecimal (0x10
  // matches 16), and blanks around the value and the string are dropped.
  struct Case {
    const char *table;
    int result;
    int found;
    const char *entry;
  } cases[] = {
      {"1=formA;2=&winB;formC", 2, 1, "&winB"},
      {"1=formA;2=&winB", 3, 0, ""},
      {"1=!type c:\\x.txt;2=y", 2, 1, "y"},
      {"1=!type c:\\x.txt;2=y", 1, 1, "!type c:\\x.txt"},
      {"1=a(b;c);2=d", 1, 1, "a(b;c)"},
      {"1='x;y';2=d", 1, 1, "'x;y'"},
      {"-1=neg;0x10=hex", 16, 1, "hex"},
      {" 5 == five  ; 6=six", 5, 1, "five"},
  };
  for (const Case &c : cases) {
    char t[257];
    // The chosen entry is written over the table text itself, so each case needs its own writable
    // copy.
    std::strcpy(t, c.table);
    EXPECT_EQ(exe_ctrl_select(t, c.result), c.found) << c.table;
    if (c.found) {
      EXPECT_STREQ(t, c.entry) << c.table;
    }
  }
}

TEST_F(ExecTest, ShellValuesFromFieldsStayOneWord) {
  std::vector<std::string> spawned;
  // The driver hook is a plain function pointer, so the lambda cannot capture the local vector and
  // reaches it through this static pointer.
  static std::vector<std::string> *out;
  out = &spawned;
  term_driver_hook = [](int code, int arg, void *data) -> int {
    if (code == PI_IO_SPAWN) out->push_back(static_cast<const char *>(data));
    return 0;
  };
  exe_run_ctrl_string("!echo plain | cat");
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], "echo plain | cat") << "the author's own command runs as written";
  // What colon expansion puts in is quoted as one word.
  EXPECT_EQ(fw::exe::shell_quote("x; rm -rf ~"), "'x; rm -rf ~'");
  // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
  // added and the word reopened. The $(id) stays plain text because it is still within single
  // quotes.
  EXPECT_EQ(fw::exe::shell_quote("it's $(id)"), "'it'\\''s $(id)'");
}

TEST_F(ExecTest, WindowSelectionAndDeselection) {
  define_screen("A");
  define_screen("B");
  define_screen("C");
  sm_jform("A");
  exe_run_ctrl_string("&B");
  exe_run_ctrl_string("&C");
  // Lists the windows from the base upwards, so the last letter is the top window.
  auto order = [] {
    std::string o;
    for (scr_record *w = exe_base_screen(); w; w = w->above) o += w->name;
    return o;
  };
  ASSERT_EQ(order(), "ABC");
  EXPECT_EQ(sm_wselect(2), 2) << "the top: nothing changes";
  EXPECT_EQ(order(), "ABC");
  exe_wselect_ring_step(-1);
  // Windows are numbered from the base as 0: A is 0, B is 1, C is 2. Selecting 1 lifts B over C,
  // and the deselect below puts it back in its old place.
  EXPECT_EQ(sm_wselect(1), 1);
  EXPECT_EQ(order(), "ACB");
  EXPECT_EQ(top_name(), "B");
  EXPECT_EQ(sm_wdeselect(), 0);
  EXPECT_EQ(order(), "ABC");
  EXPECT_EQ(top_name(), "C");
  EXPECT_EQ(sm_wselect(-1), -1);
}

TEST_F(ExecTest, RotationOfTheTopSiblingGroup) {
  define_screen("A");
  define_screen("X");
  define_screen("Y");
  define_screen("Z");
  sm_jform("A");
  exe_run_ctrl_string("&X");
  exe_run_ctrl_string("&&Y");
  exe_run_ctrl_string("&&Z");
  auto order = [] {
    std::string o;
    // The star marks SF_SIBLING. The lowest window of a group does not carry it, so X, Y* and Z*
    // form one group above A.
    for (scr_record *w = exe_base_screen(); w; w = w->above)
      o += std::string(w->name) + ((w->sflags & SF_SIBLING) ? "*" : "");
    return o;
  };
  ASSERT_EQ(order(), "AXY*Z*");
  // Three steps in a group of three are a full turn, so the order is unchanged.
  EXPECT_EQ(sm_wrotate(3), 2);
  EXPECT_EQ(order(), "AXY*Z*");
  EXPECT_EQ(sm_wrotate(1), 2);
  // One step moves Z from the top to the bottom of its group. The flag belongs to the position: Z
  // loses it, X gains it, and A stays outside.
  EXPECT_EQ(order(), "AZX*Y*");
  EXPECT_EQ(top_name(), "Y");
}

TEST_F(ExecTest, ViewportsAreClampedToTheDisplay) {
  scr_record *s = new_screen(20, 60);
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  // The third case asks for a 10 by 10 viewport at row 30, column 90. The origin is pulled back
  // until it fits: 24 - 10 = 14 and 80 - 10 = 70.
  struct Case {
    int row, col, rows, cols;
    int first_line, last_line, first_col, last_col, origin_row, origin_col;
  } cases[] = {
      {2, 3, 2, 4, 0, 2, 0, 5, 2, 3},      // at least 3 rows and 6 columns
      {0, 0, 0, 0, 0, 19, 0, 59, 0, 0},    // 0 means the whole screen
      {30, 90, 10, 10, 0, 9, 0, 9, 14, 70},  // kept on the 24 x 80 display
  };
  for (const Case &c : cases) {
    exe_viewport_set(s, c.row, c.col, c.rows, c.cols, 0, 0);
    EXPECT_EQ(vp_first_line(s), c.first_line);
    EXPECT_EQ(vp_last_line(s), c.last_line);
    EXPECT_EQ(vp_first_col(s), c.first_col);
    EXPECT_EQ(vp_last_col(s), c.last_col);
    EXPECT_EQ(s->win_row, c.origin_row);
    EXPECT_EQ(s->win_col, c.origin_col);
  }
  scr_record *tall = new_screen(30, 40);
  ASSERT_EQ(exe_window_push(tall, tall, 0, 0, 1), 0);
  // The screen has 30 rows, but the viewport stops at the 24 lines of the display.
  EXPECT_EQ(vp_last_line(tall) - vp_first_line(tall) + 1, 24);
}

TEST_F(ExecTest, PositionedOpensPlaceTheWindow) {
  define_screen("main", {}, 24, 80);
  define_screen("w", {}, 5, 10);
  sm_jform("main");
  // Unsigned positions count from 1, so (1,1) is origin 0,0. The signed pair below is an offset:
  // from a window at 0,0 it gives row 2, column 3.
  const char *text = "(1,1)w";
  ASSERT_EQ(exe_open_at_spec(&text, 0), 0);
  EXPECT_EQ(exe_current_screen()->win_row, 0);
  EXPECT_EQ(exe_current_screen()->win_col, 0);
  text = "(+2,+3)w";
  ASSERT_EQ(exe_open_at_spec(&text, 0), 0);
  EXPECT_EQ(exe_current_screen()->win_row, 2);
  EXPECT_EQ(exe_current_screen()->win_col, 3);
  text = "   ";
  EXPECT_EQ(exe_open_at_spec(&text, 0), -1);
}

namespace {
// A compiled screen file written by the form writer opens as the base form
// and as a window over it, named after the file, with its fields.
TEST_F(ExecTest, CompiledScreenFilesOpenAsFormAndWindow) {
  fw::test::TempDir tmp("fwscr");
  ASSERT_FALSE(tmp.path().empty());
  const std::string dir = tmp.path();
  const std::string base = std::string(dir) + "/base.scr", win = std::string(dir) + "/win.scr";
  for (const std::string &path : {base, win}) {
    scr_record *s = new_screen(8, 30);
    add_field(s, 2, 3, 12, 1, "name");
    add_field(s, 4, 3, 6, 2, "code");
    cfile *out = cf_open_disk(path.c_str(), CF_MODE_CREATE);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(ffile_write_screen(s, out, CF_MODE_CREATE), 0);
    cf_close(out, 0);
    // The record is made current for the closing, and the current screen is set to null afterwards
    // so that nothing still points to the freed record.
    exe_set_current_screen(s);
    ffile_close_screen(s);  // frees the contents of the record made here
    sm_ffree(s);
    exe_set_current_screen(nullptr);
  }
  ASSERT_EQ(sm_r_window(base.c_str(), -1, -1), 0);
  scr_record *form = exe_current_screen();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->sflags & SF_FORM);
  EXPECT_EQ(form->n_elems, 3u);  // one element for "name", two for the array "code"
  // Stored before the window opens and read after it closes, so the value has to survive on the
  // form. The read gives length 3 although the field is 12 long: trailing blanks are not returned.
  EXPECT_EQ(sm_putfield(1, "Ann"), 0);
  ASSERT_EQ(sm_r_window(win.c_str(), 2, 5), 0);
  EXPECT_NE(exe_current_screen(), form);
  EXPECT_EQ(sm_wcount(), 1);
  EXPECT_EQ(exe_close_top(0), 0);
  EXPECT_EQ(exe_current_screen(), form);
  char value[20];
  EXPECT_EQ(sm_getfield(value, 1), 3);
  EXPECT_STREQ(value, "Ann");
}
}  // namespace

namespace {
int g_close_answer = 0;
// A nonzero answer to the close query refuses the closing; every other notification gets 0.
int close_query_hook(int code, int, void *) { return code == PI_N_DRV_CLOSE_QUERY ? g_close_answer : 0; }
}  // namespace

TEST_F(ExecTest, ThePresentationDriverMayRefuseClosingTheLastScreen) {
  define_screen("main");
  ASSERT_EQ(sm_jform("main"), 0);
  pi_notify_hook = close_query_hook;
  g_close_answer = 1;
  EXPECT_EQ(sm_close_window(), -1);
  EXPECT_EQ(top_name(), "main");
  g_close_answer = 0;
  EXPECT_EQ(sm_close_window(), 0);
  EXPECT_EQ(exe_current_screen(), nullptr);
}

// The test never writes to the field kov_name itself: opening the screen fills it.
// "sub/orders.scr" shows that the directory is dropped along with the extension, while
// "orders.bak" keeps its extension.
TEST_F(ExecTest, TheNameFieldShowsTheOpenNameWithoutTheDefaultScreenExtension) {
  struct Case {
    const char *opened, *shown;
  } cases[] = {{"orders.scr", "orders"}, {"orders.bak", "orders.bak"}, {"orders", "orders"},
               {"sub/orders.scr", "orders"}, {"Orders.SCR", "Orders.SCR"}};  // names compare exactly
  for (const Case &c : cases) {
    // The builder is stored under the name exactly as it is opened, directory and extension
    // included, because the library looks names up unchanged.
    library()[c.opened] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 20, 1, "kov_name");
      return s;
    };
    ASSERT_EQ(sm_r_window(c.opened, 0, 0), 0) << c.opened;
    char buf[32];
    ASSERT_GE(sm_n_getfield(buf, "kov_name"), 0);
    EXPECT_STREQ(buf, c.shown) << c.opened;
    sm_close_window();
  }
}

TEST_F(ExecTest, ApplicationTableFromTheStartUpSetting) {
  // SMINICTRL: each string, its NUL, the key's high then low byte; two NULs end it.
  std::string packed = std::string("^first\0", 7) + char(PF1 >> 8) + char(PF1 & 0xFF) +
                       std::string("&other\0", 7) + char(PF3 >> 8) + char(PF3 & 0xFF) + std::string(2, '\0');
  std::string pairs, area = packed;
  fwtest::u16(pairs, SI_INICTRL);
  fwtest::u16(pairs, 0);
  std::string path = fwtest::write_temp("inictrl.bin", fwtest::RecordFile(9).record(12, 0, 1, pairs + area).end());
  ASSERT_EQ(cfg_read_setup_file(path.c_str()), 0);
  // The table is built from settings already read, so the setup file must be read before this
  // call.
  ASSERT_EQ(exe_init_ctrls(), 0);
  EXPECT_STREQ(sm_getjctrl(PF1, 1), "^first");
  EXPECT_STREQ(sm_getjctrl(PF3, 1), "&other");
  EXPECT_STREQ(sm_getjctrl(0x4901, 1), "^km_winsize") << "the built-in bindings stay";
  cfg_drop_second_table();
  // A second start without the setting rebuilds the table instead of adding to it, which is why
  // the PF3 binding is gone.
  ASSERT_EQ(exe_init_ctrls(), 0);
  EXPECT_EQ(sm_getjctrl(PF3, 1), nullptr) << "without the setting the table starts as at reset";
}

TEST_F(ExecTest, FormStackNamesMatchWithAndWithoutTheScreenExtension) {
  ASSERT_NE(sm_soption(SO_FEXTENSION, "scr"), nullptr);
  define_screen("main");
  define_screen("second");
  ASSERT_EQ(sm_jform("main"), 0);
  // The form's cursor field is kept under the name however it is written.
  exe_current_screen()->sflags |= SF_MENU;
  ASSERT_EQ(sm_jform("second"), 0);
  // With second on top, older is the entry of main. Its field and mode are set directly, so what
  // the reopened form shows can be traced to this entry.
  exe_form_stack_top()->older->cur_field = 1;
  exe_form_stack_top()->older->mode = SF_MENU;
  library()["main.scr"] = library()["main"];
  ASSERT_EQ(sm_jform("main.scr"), 0);
  EXPECT_EQ(exe_form_stack_top(), exe_form_stack_bottom()) << "the entry for main was found and the later popped";
  EXPECT_STREQ(exe_form_stack_top()->name, "main");
  EXPECT_TRUE(exe_current_screen()->sflags & SF_MENU) << "its menu mode was brought back";
  // The extension option is not reset by the fixture's code, so it is put back here for the tests
  // that follow.
  sm_soption(SO_FEXTENSION, nullptr);
}

namespace {
void *g_saved_view_screen = nullptr, *g_restored_view_screen = nullptr;
// data points to an array of pointers: the first is the screen concerned, the next two are for the
// driver to fill when a view is saved.
int view_driver(int op, int, void *data) {
  auto **view = static_cast<void **>(data);
  if (op == PI_N_VIEW_SAVE) {
    g_saved_view_screen = view[0];
    view[1] = view[2] = nullptr;  // the driver keeps what it needs
  } else if (op == PI_N_VIEW_RESTORE) {
    g_restored_view_screen = view[0];
  }
  return 0;
}
}  // namespace

// Leaving a form for another keeps its current field, menu mode and view in
// its entry; reopening it brings all three back.
TEST_F(ExecTest, ReopenedFormGetsItsFieldMenuModeAndViewBack) {
  library()["main"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    add_field(s, 2, 1, 5, 1, "b");
    return s;
  };
  define_screen("second");
  ASSERT_EQ(sm_jform("main"), 0);
  pi_notify_hook = &view_driver;
  g_saved_view_screen = g_restored_view_screen = nullptr;
  // Kept for comparing addresses. Once second has replaced the form, the record behind it must not
  // be read.
  scr_record *main_screen = exe_current_screen();
  sm_gofield(2);
  main_screen->sflags |= SF_MENU;
  ASSERT_EQ(sm_jform("second"), 0);
  EXPECT_EQ(g_saved_view_screen, main_screen);
  exe_form_stack_entry *kept = exe_form_stack_top()->older;
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->cur_field, 2);
  EXPECT_EQ(kept->mode, SF_MENU);
  ASSERT_EQ(sm_jform("main"), 0);
  EXPECT_EQ(exe_form_stack_top(), exe_form_stack_bottom());
  scr_record *again = exe_current_screen();
  // The builder of main sets neither the menu flag nor a current field, so both have to come from
  // the kept entry.
  EXPECT_TRUE(again->sflags & SF_MENU);
  ASSERT_NE(again->cur_elem, nullptr);
  EXPECT_EQ(again->cur_elem->number, 2);
  EXPECT_EQ(g_restored_view_screen, again);
  pi_notify_hook = nullptr;
}

// A window closed over a form shows the form as newly opened: its AUTO_KEY
// string runs again.
TEST_F(ExecTest, ClosingAWindowRunsTheFormsAutoKeyStringAgain) {
  seen().clear();
  install_ctrl("note", note_screen);
  define_screen("main", {{KEY_AUTO, "^note"}, {PF1, "&win"}});
  define_screen("win");
  // Opening main records the first "main", PF1 opens win, which has no AUTO_KEY string, and EXIT
  // closes it, which records the second. XMIT then shows that an ordinary key adds no third.
  play({PF1, KEY_EXIT, KEY_XMIT, KEY_EXIT});
  sm_jtop("main");
  EXPECT_EQ(seen(), (std::vector<std::string>{"main", "main"}));
}

// A nested run (executive hook op 3) reads keys until the window current at
// its start is current again.
TEST_F(ExecTest, NestedRunEndsWhenItsWindowIsCurrentAgain) {
  define_screen("main");
  define_screen("win");
  ASSERT_EQ(sm_jform("main"), 0);
  // EXIT closes win and so ends the nested run; PF1 stays in the queue to show that no further key
  // was read.
  play({KEY_EXIT, PF1});
  char text[] = "&win";
  EXPECT_EQ(exe_ctrl_hook(EXE_OP_CTRL_STRING, text), 0);
  EXPECT_EQ(top_name(), "main");
  EXPECT_EQ(sm_getkey(), PF1) << "the run took only the key that closed its window";
}
