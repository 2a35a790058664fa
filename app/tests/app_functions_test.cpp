// The application's function lists and functions: what gets installed and
// how script calls reach them, temporary-file housekeeping, directory lists,
// the search and replace over a multi-line text, and the keystroke hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/app_functions.h"
#include "app/app_platform.h"
#include "app/app_state.h"
#include "app/tests/file_times.h"
#include "dbms/odbc_driver.h"
#include "dbms/trn_driver.h"
// The Windows headers (through the ODBC ones) define a registry right of
// the name of a key route.
#ifdef KEY_EXECUTE
#undef KEY_EXECUTE
#endif
#include "foundation/os/os.h"
#include "executive/ctrl_strings.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/tests/exe_fixture.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "foundation/library/file_search.h"
#include "script/vorl_call.h"

namespace fs = std::filesystem;
using namespace fwtest;

namespace {

int list_count(int kind) {
  int count = -1;
  sm_install(kind, nullptr, &count);
  return count;
}

bool list_has(int kind, const char *name) {
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(kind, nullptr, &count));
  for (int i = 0; rows && i < count; ++i)
    if (rows[i].name && std::string(rows[i].name) == name) return true;
  return false;
}

// A fresh directory of the test's own below `parent`.
fs::path fresh_dir(const fs::path &parent, const char *tag) {
  std::random_device rd;
  for (;;) {
    fs::path p = parent / (std::string("fwapp-") + tag + "-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) return p;
  }
}

void touch(const fs::path &p) { std::ofstream(p.string()) << "x"; }

void set_time(const fs::path &p, std::time_t t) { ASSERT_EQ(fwapp::set_file_time(p.string(), t), 0) << p; }

// Local noon of a date.
std::time_t local_noon(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

class AppFunctionsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    fw::app::reset();
    reg_install_builtins();
    calc_init();
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    fw::script::vorl_reset();
    for (const fs::path &d : dirs_) {
      std::error_code ec;
      fs::remove_all(d, ec);
    }
    fw::app::reset();
    fw::props::registry_reset();
    fw::props::app_reset();
    ExecTest::TearDown();
  }
  fs::path temp_dir(const char *tag) {
    dirs_.push_back(fresh_dir(fw::app::temp_base_dir(), tag));
    return dirs_.back();
  }
  // A screen with an array "files" (4 shown, 10 kept), a word-wrapped array
  // "memo" and two plain fields "dir" and "other"; the cursor on "dir".
  void open_screen() {
    scr_record *s = new_screen(20, 80);
    fld_record *files = add_field(s, 1, 1, 78, 4, "files");
    memo_ = add_field(s, 6, 1, 20, 3, "memo");
    for (int i = 0; i < 3; ++i) memo_->elems[i].eflags[1] |= EF1_WORD_WRAP;
    add_field(s, 10, 1, 78, 1, "dir");
    add_field(s, 11, 1, 40, 1, "other");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    ASSERT_NE(fld_make_scrolling(files, 10, 0, 0), nullptr);
    ASSERT_NE(fld_make_scrolling(memo_, 40, 0, 0), nullptr);
    exe_screen_start(1);
    ASSERT_EQ(sm_n_gofield("dir"), 0);
  }
  // The value of an expression: its kind and its text.
  std::pair<int, std::string> eval(const std::string &expression) {
    vorl_value v{};
    const char *cursor = expression.c_str();
    const char *error_at = nullptr;
    int rc = calc_eval(&v, 0, 0, &cursor, 0, &error_at);
    std::string text;
    if (v.kind & (VV_TEXT | VV_STRING)) {
      text = v.payload.s ? v.payload.s : "";
    } else {
      char buf[340];
      text = calc_number_text(&v, buf);
    }
    int kind = rc == 0 || rc == 1 ? v.kind : -rc;
    calc_value_free(&v);
    return {kind, text};
  }
  std::vector<std::string> occurrences(const char *array, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
      const char *t = sm_i_fptr(array, i);
      out.push_back(t ? t : "");
    }
    return out;
  }
  std::string memo_text() {
    char buf[4096] = {};
    sm_n_ww_read("memo", buf, sizeof buf, 0);
    return buf;
  }
  fld_record *memo_ = nullptr;
  std::vector<fs::path> dirs_;
};

TEST_F(AppFunctionsTest, InstallingTwiceInstallsOnce) {
  const int kinds[] = {SCREEN_FUNC, GROUP_FUNC, FIELD_FUNC, CARD_FUNC, GRID_FUNC, CONTROL_FUNC, PROTO_FUNC};
  std::vector<int> before;
  for (int k : kinds) before.push_back(std::max(list_count(k), 0));
  ASSERT_EQ(app_install_functions(), 0);
  std::vector<int> once;
  for (int k : kinds) once.push_back(list_count(k));
  ASSERT_EQ(app_install_functions(), 0);
  for (size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(list_count(kinds[i]), once[i]) << "kind " << kinds[i] << " grew on the second call";
    EXPECT_EQ(once[i] - before[i], kinds[i] == PROTO_FUNC ? 14 : 1) << "kind " << kinds[i];
  }
  struct Row {
    int kind;
    const char *name;
  } rows[] = {{SCREEN_FUNC, "sdummy"},           {GROUP_FUNC, "gdummy"},
              {FIELD_FUNC, "fdummy"},            {CARD_FUNC, "cddummy"},
              {GRID_FUNC, "grdummy"},            {CONTROL_FUNC, "cdummy"},
              {PROTO_FUNC, "int_to_ascii(i)"},   {PROTO_FUNC, "cleanTempDirectory(s,s,i)"},
              {PROTO_FUNC, "xlate_memofield(s,s,s)"}, {PROTO_FUNC, "pdummy(i)"}};
  for (const Row &r : rows) EXPECT_TRUE(list_has(r.kind, r.name)) << r.name;
  reg_func_entry *hook = reg_hook(KEYCHG_FUNC);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(hook->function, fw::script::reg_fn(&app_key_hook));
}

// The engine table start-up registers: ODBC, then the built-in engine, each
// with its support entry; the two transaction models go in as prototyped
// functions that evaluate their argument.
TEST_F(AppFunctionsTest, TheEngineTableAndTheTransactionModels) {
  const app_engine_row *rows = app_db_engines();
  ASSERT_NE(rows, nullptr);
  struct Expected {
    const char *name;
    void *support;
  } expected[] = {{"odbc", reinterpret_cast<void *>(&odbc_support)}, {"trn", reinterpret_cast<void *>(&trn_support)}};
  for (const Expected &e : expected) {
    ASSERT_NE(rows->name, nullptr);
    EXPECT_STREQ(rows->name, e.name);
    EXPECT_EQ(rows->support, e.support) << e.name;
    EXPECT_EQ(rows->integer, 0) << e.name;
    EXPECT_EQ(rows->text, nullptr) << e.name;
    ++rows;
  }
  EXPECT_EQ(rows->name, nullptr);
  struct Model {
    const char *name;
    reg_func function;
  } models[] = {{"dm_odb1", fw::script::reg_fn(&dm_odb1)}, {"dm_trn1", fw::script::reg_fn(&dm_trn1)}};
  for (const Model &m : models) {
    reg_func_entry *row = reg_lookup(PROTO_FUNC, m.name);
    ASSERT_NE(row, nullptr) << m.name;
    EXPECT_EQ(row->function, m.function) << m.name;
    EXPECT_EQ(row->flags, REG_F_EXPR) << m.name;
  }
}

TEST_F(AppFunctionsTest, ScriptCallsGetTheResultKindTheFlagsGive) {
  ASSERT_EQ(app_install_functions(), 0);
  struct Case {
    const char *expression;
    int kind;
    const char *text;
  } cases[] = {
      {"int_to_ascii(65)", VV_STRING, "A"},
      {"int_to_ascii(321)", VV_STRING, "A"},  // the low 8 bits
      {"int_to_ascii(0)", VV_STRING, ""},
      {"char_to_int(\"a\")", VV_INT, "97"},
      {"char_to_int(\"\")", VV_INT, "0"},
      {"char_to_int(\"\xe9\")", VV_INT, "-23"},  // above 127: negative
      {"get_current_key()", VV_INT, "0"},
      {"pdummy(5)", VV_INT, "0"},
      {"getScreenHeight(0)", VV_DOUBLE, "0"},  // no window: an empty client area
      {"getScreenWidth(0)", VV_DOUBLE, "0"},
  };
  for (const Case &c : cases) {
    auto [kind, text] = eval(c.expression);
    EXPECT_EQ(kind & ~VV_TEXT, c.kind) << c.expression;
    EXPECT_EQ(text, c.text) << c.expression;
  }
}

// Functions of flags 0 get their arguments as written: in a control string
// a bare name is its own text, a colon reference its value.
TEST_F(AppFunctionsTest, WrittenArgumentsTakeNamesAsTextAndColonsAsValues) {
  ASSERT_EQ(app_install_functions(), 0);
  open_screen();
  fs::path d = temp_dir("written");
  touch(d / "one.txt");
  ASSERT_EQ(sm_n_putfield("dir", d.string().c_str()), 0);
  struct Case {
    const char *control;
    const char *first;
  } cases[] = {
      {"^listDirectory dir files", ""},  // no directory named "dir"
      {"^listDirectory :dir files", "one.txt"},
  };
  for (const Case &c : cases) {
    sm_n_clear_array("files");
    exe_run_ctrl_string(c.control);
    std::string first = sm_i_fptr("files", 1) ? sm_i_fptr("files", 1) : "";
    if (*c.first) {
      EXPECT_EQ(first, d.string() + "/" + c.first) << c.control;
    } else {
      EXPECT_EQ(first, "") << c.control;
    }
  }
}

TEST_F(AppFunctionsTest, ListDirectoryWritesFilesWithOneSlash) {
  open_screen();
  fs::path d = temp_dir("list");
  touch(d / "b.txt");
  touch(d / "a.txt");
  fs::create_directory(d / "sub");
  touch(d / "sub" / "inner.txt");
  for (const std::string &written : {d.string(), d.string() + "/"}) {
    sm_n_clear_array("files");
    ASSERT_EQ(sm_i_putfield("files", 3, "kept"), 0);
    EXPECT_EQ(listDirectory(written.c_str(), "files"), 1) << written;
    std::vector<std::string> got = occurrences("files", 2);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{d.string() + "/a.txt", d.string() + "/b.txt"})) << written;
    EXPECT_STREQ(sm_i_fptr("files", 3), "kept") << "occurrences beyond the last stay";
  }
  EXPECT_EQ(listDirectory((d / "missing").string().c_str(), "files"), 0);
}

TEST_F(AppFunctionsTest, CleaningCountsWholeLocalDays) {
  struct Case {
    const char *what;
    std::time_t file, now;
    int age;
    bool deleted;
  } cases[] = {
      {"yesterday, age 0", local_noon(2026, 3, 9), local_noon(2026, 3, 10), 0, true},
      {"today, age 0", local_noon(2026, 3, 10) - 3600, local_noon(2026, 3, 10), 0, false},
      {"January 31 on February 2 is 2 days old: age 2 keeps it", local_noon(2026, 1, 31), local_noon(2026, 2, 2), 2,
       false},
      {"... and age 1 deletes it", local_noon(2026, 1, 31), local_noon(2026, 2, 2), 1, true},
      {"December 31 on January 1 is 1 day old", local_noon(2025, 12, 31), local_noon(2026, 1, 1), 1, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fw::app::days_between(local_noon(2026, 1, 31), local_noon(2026, 2, 2)), 2);
    fs::path d = temp_dir("clean");
    touch(d / "fwtmp1");
    touch(d / "other1");
    fs::create_directory(d / "fwdir");
    touch(d / "fwdir" / "inside");
    set_time(d / "fwdir" / "inside", c.file);
    set_time(d / "fwtmp1", c.file);
    set_time(d / "other1", c.file);
    set_time(d / "fwdir", c.file);
    if (fw::app::entry_info((d / "fwtmp1").string()).created != c.file)
      GTEST_SKIP() << "this file system keeps no creation time that can be set";
    EXPECT_EQ(fw::app::clean_temp_directory(d.string().c_str(), "fw", c.age, c.now), 1) << c.what;
    EXPECT_EQ(!fs::exists(d / "fwtmp1"), c.deleted) << c.what;
    EXPECT_EQ(!fs::exists(d / "fwdir"), c.deleted) << c.what << " (subdirectory)";
    EXPECT_TRUE(fs::exists(d / "other1")) << c.what << ": another prefix stays";
  }
}

TEST_F(AppFunctionsTest, CleaningRefusesEmptyPrefixesAndPlacesOutsideTheTemporaryDirectory) {
  // The temporary directory is one of the test's own for this test (TMP), so
  // that a sibling of it is outside, wherever the checkout and the build sit.
  const fs::path base = temp_dir("tmp");
  dirs_.push_back(fresh_dir(base.parent_path(), "outside"));
  const fs::path outside = dirs_.back();
  struct TmpSetting {
    std::string old;
    bool had = false;
    explicit TmpSetting(const fs::path &dir) {
      if (const char *v = std::getenv("TMP")) {
        old = v;
        had = true;
      }
      rt_putenv(("TMP=" + dir.string()).c_str());
    }
    // An empty TMP left behind would be the next test's temporary directory.
    ~TmpSetting() {
      if (had) {
        rt_putenv(("TMP=" + old).c_str());
      } else {
#ifdef _WIN32
        _putenv("TMP=");
#else
        unsetenv("TMP");
#endif
      }
    }
  } tmp_setting(base);
  fs::path inside = fresh_dir(base, "refuse");
  touch(inside / "fwold");
  set_time(inside / "fwold", local_noon(2020, 1, 1));
  touch(outside / "fwold");
  set_time(outside / "fwold", local_noon(2020, 1, 1));
  const std::time_t now = local_noon(2026, 3, 10);
  struct Case {
    const char *what;
    fs::path dir;
    const char *prefix;
  } cases[] = {
      {"empty prefix", inside, ""},
      {"outside", outside, "fw"},
      {"outside, climbing out with ..", inside / fs::relative(outside, inside), "fw"},
  };
  for (const Case &c : cases) {
    // Another drive cannot be reached by climbing.
    if (c.dir == inside / fs::path()) continue;
    EXPECT_EQ(fw::app::clean_temp_directory(c.dir.string().c_str(), c.prefix, 0, now), 0) << c.what;
  }
  EXPECT_TRUE(fs::exists(inside / "fwold"));
  EXPECT_TRUE(fs::exists(outside / "fwold"));
#ifndef _WIN32
  // A link inside that names the outside directory is neither searched nor
  // followed.
  fs::create_directory_symlink(outside, inside / "fwlink");
  EXPECT_EQ(fw::app::clean_temp_directory((inside / "fwlink").string().c_str(), "fw", 0, now), 0);
  EXPECT_EQ(fw::app::clean_temp_directory(inside.string().c_str(), "fw", 0, now), 1);
  EXPECT_TRUE(fs::exists(outside / "fwold")) << "the link was followed";
  EXPECT_FALSE(fs::exists(inside / "fwold"));
#endif
}

TEST_F(AppFunctionsTest, ReplacingInAMultiLineText) {
  open_screen();
  struct Case {
    const char *text, *search, *replacement, *result;
  } cases[] = {
      {"banana", "a", "b", "bbnbnb"},
      {"banana", "", "b", "banana"},  // refused: it would never end
      {"banana", "a", "aa", "baanaanaa"},  // the replacement holds the search
      {"abc", "b", "0123456789012345678901234567890123456789", "a0123456789012345678901234567890123456789c"},
      {"banana", "x", "y", "banana"},
      // Each search starts again at the start of the text, so a replacement
      // joins what stands before it into a new occurrence.
      {"aab", "ab", "b", "b"},
      {"aabcbc", "abc", "", ""},
      {"aab", "ab", "bba", "bbbbaa"},
      {"aabb", "ab", "ba", "bbaa"},
      // Growing stops at four times the text's length (with its NUL) plus
      // what one replacement of each occurrence adds.
      {"abbbbb", "ab", "baa", "bbbbaaaaaaaaabaaaaaaaaaaaaaa"},
  };
  for (const Case &c : cases) {
    sm_n_clear_array("memo");
    ASSERT_GE(sm_n_ww_write("memo", c.text, 0), 0);
    ASSERT_EQ(memo_text(), c.text);
    EXPECT_EQ(xlate_memofield("memo", c.search, c.replacement), 0) << c.text << " " << c.search;
    EXPECT_EQ(memo_text(), c.result) << c.search << " -> " << c.replacement;
  }
  EXPECT_EQ(xlate_memofield("dir", "a", "b"), -1) << "not a multi-line text";
}

// Against the plain reading: replace the first occurrence from the start
// until none is left, a replacement holding the search text replacing each
// occurrence once, and no text longer than four times the original's size
// (with its NUL) plus what one replacement of each occurrence adds.
TEST(ReplaceAll, AgreesWithRescanningFromTheStart) {
  std::mt19937 rng(118);
  auto word = [&](size_t most) {
    std::string w(rng() % (most + 1), 'a');
    for (char &c : w) c = "abc"[rng() % 3];
    return w;
  };
  for (int round = 0; round < 5000; ++round) {
    const std::string text = word(12), search = word(3), replacement = word(4);
    std::string expected = text;
    bool found = false;
    if (search.empty()) {
      // nothing changes
    } else if (replacement.find(search) != std::string::npos) {
      expected.clear();
      size_t from = 0;
      for (size_t at; (at = text.find(search, from)) != std::string::npos; from = at + search.size())
        expected += text.substr(from, at - from) + replacement, found = true;
      expected += text.substr(from);
    } else {
      size_t once = text.size();
      for (size_t at = text.find(search); at != std::string::npos; at = text.find(search, at + search.size()))
        once += replacement.size() - search.size();
      const size_t limit = 4 * (text.size() + 1) - 1 + (once > text.size() ? once - text.size() : 0);
      for (size_t at; (at = expected.find(search)) != std::string::npos;) {
        if (expected.size() - search.size() + replacement.size() > limit) break;
        expected = expected.substr(0, at) + replacement + expected.substr(at + search.size());
        found = true;
      }
    }
    bool changed = !found;
    EXPECT_EQ(fw::app::replace_all(text, search, replacement, &changed), expected)
        << text << " " << search << " -> " << replacement;
    EXPECT_EQ(changed, found) << text << " " << search;
  }
}

TEST_F(AppFunctionsTest, KeyHookFiltersQuotesAndHandsKeysToTheScriptIntact) {
  open_screen();
  // The script's key_intercept writes what it received into the field "other".
  fs::path d = temp_dir("script");
  std::ofstream((d / "keys.src").string()) << "proc key_intercept(kind, c, lower, upper)\n"
                                               "  other = kind ## \"|\" ## c ## \"|\" ## lower ## \"|\" ## upper ## \"|\"\n"
                                               "  return 0\n";
  cf_set_start_path(d.string().c_str());
  ASSERT_EQ(sm_vorlpublic("keys.src"), 0);
  cf_set_start_path("");
  const int widget = sm_prop_id("@screen('@current')!@widget('@current')");
  ASSERT_GT(widget, 0);
  struct Case {
    int key;
    const char *memo9, *memo1;
    int result;
    const char *call;  // what key_intercept received; "" none
  } cases[] = {
      {'\'', "", "", 0, ""},
      {'%', "", "", 0, ""},
      {'"', "", "", 0, ""},
      {'\'', "Y", "", '\'', ""},
      {'a', "", "QELVA", 'a', "1|a|2|A|"},
      {'Q', "", "QELVA", 'Q', "1|Q|0|Q|"},
      {'\'', "Y", "QELVA", '\'', "1|'|0|'|"},
      {'"', "Y", "QELVA", '"', "1|\"|0|\"|"},
      {'\\', "", "QELVA", '\\', "1|\\|0|\\|"},
      {':', "", "QELVA", ':', "1|:|0|:|"},
      {'\'', "", "QELVA", 0, ""},  // discarded before the script sees it
      // The blank fourth argument reads as empty in the script.
      {KEY_BKSP, "", "QELVA", KEY_BKSP, "0|264|0||"},
      {KEY_UARR, "", "QELVA", KEY_UARR, "0|283|0||"},
      {KEY_TAB, "", "QELVA", KEY_TAB, ""},  // other keys from 128 up pass untouched
  };
  for (const Case &c : cases) {
    ASSERT_EQ(sm_prop_set_str(widget, PR_MEMO9, c.memo9), 0);
    ASSERT_EQ(sm_prop_set_str(widget, PR_MEMO1, c.memo1), 0);
    ASSERT_EQ(sm_n_putfield("other", ""), 0);
    EXPECT_EQ(app_key_hook(c.key), c.result) << c.key;
    EXPECT_EQ(get_current_key(), c.key);
    EXPECT_STREQ(sm_n_fptr("other"), c.call) << c.key;
  }
  EXPECT_EQ(fw::app::key_intercept_call(KEY_LARR), "key_intercept(0, '280', 0, ' ')");
  EXPECT_EQ(fw::app::key_intercept_call('\''), "key_intercept(1, '\\'', 0, '\\'')");
}

// The hook as the key reader calls it: an apostrophe typed into an ordinary
// field never arrives.
TEST_F(AppFunctionsTest, KeyHookInstalledDropsTypedApostrophes) {
  ASSERT_EQ(app_install_functions(), 0);
  open_screen();
  play({'a', '\'', 'b', KEY_XMIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_XMIT);
  EXPECT_STREQ(sm_n_fptr("dir"), "ab");
}

TEST_F(AppFunctionsTest, ScreenWhoseEntryFunctionIsTheScreenPlaceholderOpensAsOneWithout) {
  for (bool installed : {false, true}) {
    if (installed) {
      ASSERT_EQ(app_install_functions(), 0);
    }
    messages().clear();
    scr_record *s = new_screen(6, 30);
    add_field(s, 1, 2, 8, 1, "f");
    ext_edit_set_str(&s->ext, ED_FE_CPROG, "sdummy");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    exe_screen_start(1);
    if (installed) {
      EXPECT_TRUE(messages().empty()) << messages().front();
    } else {
      EXPECT_FALSE(messages().empty()) << "without the placeholder the name is a missing procedure";
    }
    EXPECT_EQ(exe_current_screen(), s);
    exe_close_top(1);
  }
}

TEST_F(AppFunctionsTest, HelpWithoutAHelpFileSaysSo) {
  ASSERT_EQ(vyn_WinHelp("12"), 0);
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find("Couldn't get HelpFile from ini file"), std::string::npos) << messages().back();
}

#ifndef _WIN32
// Here the profile file is read from the current directory (on Windows from
// the system's place for them).
TEST_F(AppFunctionsTest, HelpReadsItsFileFromTheProfile) {
  const fs::path home = fs::current_path();
  fs::path d = temp_dir("help");
  fs::current_path(d);
  struct Case {
    const char *ini;  // null: no file
    bool complains;
  } cases[] = {
      {nullptr, true},
      {"[Stelmaran Help]\nHelpFile=\n", true},
      {"[Stelmaran Help]\nHelpFile=(ERROR)\n", true},
      {"[Other]\nHelpFile=app.hlp\n", true},
      {"[Stelmaran Help]\nHelpFile=app.hlp\n", false},
  };
  for (const Case &c : cases) {
    fs::remove(d / "VynTeravond.ini");
    if (c.ini) std::ofstream((d / "VynTeravond.ini").string()) << c.ini;
    messages().clear();
    EXPECT_EQ(vyn_WinHelp("0"), 0);
    EXPECT_EQ(!messages().empty(), c.complains) << (c.ini ? c.ini : "(no file)");
  }
  fs::current_path(home);
}
#endif

}  // namespace
