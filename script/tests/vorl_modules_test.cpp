// Script modules: files by name, includes and their depth, the search order
// of calls, the loaded and public lists with unloading, screen and field
// modules, and the compiled form kept in a screen's edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/library/file_search.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_support.h"
#include "script/vorl_call.h"
#include "script/calc_programs.h"
#include "script/vorl_compile.h"
#include "script/vorl_module_file.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

using namespace fwtest;

namespace {

// An edit list of records {type, text}.
std::vector<uint8_t> edit_list(const std::vector<std::pair<int, std::string>> &records) {
  std::vector<uint8_t> out;
  for (const auto &r : records) {
    out.push_back(static_cast<uint8_t>(r.second.size() + 3));
    out.push_back(static_cast<uint8_t>(r.first));
    out.insert(out.end(), r.second.begin(), r.second.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

// Source lines as edit-40 records.
std::vector<std::pair<int, std::string>> lines_of(const std::string &text) {
  std::vector<std::pair<int, std::string>> out;
  size_t at = 0;
  while (at <= text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back({40, text.substr(at, nl - at)});
    at = nl + 1;
  }
  return out;
}

class ModulesTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::script::vorl_reset();
    reg_install_builtins();
    ASSERT_FALSE(tmp_.path().empty());
    // Modules are found along the search list by their names alone (a path
    // in a call text would be colon-expanded where it has a drive letter).
    cf_set_start_path(tmp_.path().c_str());
    sm_msg_set(32880, "%s at line %d of %s: %s");
    sm_msg_set(32850, "File not found");
    sm_msg_set(32882, "%s at line %d of %s: %s <<here>> %s");
  }
  void TearDown() override {
    fw::script::vorl_reset();
    sm_msg_set(32880, nullptr);
    sm_msg_set(32850, nullptr);
    sm_msg_set(32882, nullptr);
    cf_set_start_path("");
    ExecTest::TearDown();
  }
  // Writes a source module into the test's directory; its name for loading.
  std::string source(const std::string &leaf, const std::string &text) {
    std::string path = tmp_.path() + "/" + leaf;
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return leaf;
  }
  std::string compiled(const std::string &leaf, const std::string &text) {
    vorl_proc *m = nullptr;
    EXPECT_EQ(vorl_compile_text(&m, nullptr, text.c_str(), -1, nullptr), 0);
    std::string path = tmp_.path() + "/" + leaf + ".vorl";
    cfile *s = cf_open_disk(path.c_str(), CF_MODE_CREATE);
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(vorl_module_write(s, m), 0);
    cf_close(s, 0);
    vorl_proc_free_chain(m);
    return leaf;
  }
  static std::string global(const char *name) {
    edit_item_ref ref;
    if (!vorl_var_find(&ref, name, 1, VORL_SCOPE_GLOBAL)) return "<none>";
    size_t n = 0;
    while (n < ref.length && ref.data[n]) ++n;
    return std::string(ref.data, n);
  }
  fw::test::TempDir tmp_{"fwvorl-test"};
};

TEST_F(ModulesTest, IncludesSpliceStatementsAndProcedures) {
  std::string inc = source("inc", "z = 3\nproc b\n  return 7\n");
  std::string main = source("main",
                            "string proc a\n"
                            "  vars x, y, z\n"
                            "  x = 1\n"
                            "  include " + inc + "\n"
                            "  y = 2\n"
                            "  return x ## y ## z\n"
                            "proc c\n"
                            "  return 9\n");
  ASSERT_EQ(sm_vorlpublic(main.c_str()), 0) << fwtest::messages().size();
  EXPECT_STREQ(sm_svorlcall("a"), "123");
  EXPECT_EQ(sm_vorlcall("b"), 7);
  EXPECT_EQ(sm_vorlcall("c"), 9);
}

TEST_F(ModulesTest, IncludesNineDeep) {
  std::vector<std::string> names(10);
  // m9 includes nothing: the chain of nine loads.
  names[9] = source("m9", "proc deep\n  return 9\n");
  for (int i = 8; i >= 1; --i)
    names[i] = source("m" + std::to_string(i), "include " + names[i + 1] + "\n");
  EXPECT_EQ(sm_vorlpublic(names[1].c_str()), 0);
  EXPECT_EQ(sm_vorlcall("deep"), 9);
  fw::script::vorl_reset();
  // An include in the ninth module is one too many.
  std::string tenth = source("m10", "proc deeper\n  return 10\n");
  source("m9", "include " + tenth + "\n");
  fwtest::messages().clear();
  EXPECT_EQ(sm_vorlpublic(names[1].c_str()), -1);
  ASSERT_FALSE(fwtest::messages().empty());
  EXPECT_NE(fwtest::messages().front().find("Exceeds allowable stack depth."), std::string::npos);
}

TEST_F(ModulesTest, CompiledFilesAndTheLoadedList) {
  std::string top = compiled("top", "global ran\nran = \"yes\"\n");
  std::string named = compiled("named", "proc first\n  global ran2\n  ran2 = \"no\"\n");
  // A module called by name is loaded for the call; only top-level code runs.
  EXPECT_EQ(sm_vorlcall(top.c_str()), 0);
  EXPECT_EQ(global("ran"), "yes");
  EXPECT_EQ(sm_vorlcall(named.c_str()), 0);
  EXPECT_EQ(global("ran2"), "<none>");
  ASSERT_EQ(sm_vorlload(top.c_str()), 0);
  EXPECT_EQ(sm_vorlunload(top.c_str()), 0);
  EXPECT_EQ(sm_vorlload("/no/such/module"), -1);
}

TEST_F(ModulesTest, PublicOnceUnloadAfterTheLastFrame) {
  vorl_var *loads = nullptr;
  ASSERT_EQ(vorl_var_create(1, "loads", 5, 1, &loads), 0);
  vorl_var_store(loads, 1, "0", 1);
  std::string p = source("pub", "loads = loads + 1\nproc unload_me\n  unload pub\n  return 5\n");
  ASSERT_EQ(sm_vorlpublic(p.c_str()), 0);
  ASSERT_EQ(sm_vorlpublic(p.c_str()), 0);
  EXPECT_EQ(global("loads"), "1") << "public again does not load again";
  // The procedure unloads its own module and still ends normally.
  EXPECT_EQ(sm_vorlcall("unload_me"), 5);
  EXPECT_EQ(sm_vorlcall("unload_me"), -1) << "freed when its frame ended";
}

TEST_F(ModulesTest, ScreenModuleComesBeforePublicModules) {
  ASSERT_EQ(sm_d_vorlpublic("proc who\n  return 1\nproc only_public\n  return 3\n", 0, "pub"), 0);
  const std::vector<uint8_t> edits =
      edit_list(lines_of("global started\nparms name, flag\nstarted = name ## \"/\" ## flag\n"
                         "proc who\n  return 2\n"));
  library()["withmod"] = [edits] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "f");
    ext_edits_replace(&s->ext, edits.data(), static_cast<int>(edits.size()));
    return s;
  };
  ASSERT_EQ(sm_jform("withmod"), 0);
  EXPECT_EQ(global("started"), "withmod/128") << "the top-level code gets the screen's name and K_ENTRY";
  EXPECT_EQ(sm_vorlcall("who"), 2);
  EXPECT_EQ(sm_vorlcall("only_public"), 3);
  sm_close_screen();
  EXPECT_EQ(sm_vorlcall("who"), 1) << "the screen's module went with it";
}

TEST_F(ModulesTest, FieldModuleValidates) {
  const std::vector<uint8_t> edits = edit_list(
      lines_of("parms field, text, occurrence, flags\nif text == \"bad\"\n  return 1\nreturn 0\n"));
  library()["vs"] = [edits] {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 10, 1, "f");
    // The module's lines join the field's own edits (its name among them).
    const uint8_t *own = ext_edits_of(&f->ext);
    std::vector<uint8_t> all(own, own + ext_edits_size(own) - 1);  // without its end byte
    all.insert(all.end(), edits.begin(), edits.end());
    ext_edits_replace(&f->ext, all.data(), static_cast<int>(all.size()));
    return s;
  };
  ASSERT_EQ(sm_jform("vs"), 0);
  sm_n_putfield("f", "good");
  EXPECT_EQ(sm_n_fval("f"), 0);
  sm_n_putfield("f", "bad");
  EXPECT_EQ(sm_n_fval("f"), -1);
}

TEST_F(ModulesTest, PublicModuleOfAFieldsText) {
  library()["src"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 30, 4, "lines");
    return s;
  };
  ASSERT_EQ(sm_jform("src"), 0);
  sm_i_putfield("lines", 1, "proc from_field");
  sm_i_putfield("lines", 2, "  return 11");
  EXPECT_EQ(sm_n_vorlpublic("lines", "fieldmod"), 0);
  EXPECT_EQ(sm_vorlcall("from_field"), 11);
  EXPECT_EQ(sm_n_vorlpublic("nosuch", "other"), -1);
  // A field function's arguments beyond the argument buffer end the call.
  std::string long_text(3000, 'x');
  reg_func_entry row{"from_field", nullptr, REG_IMPL_SCRIPT, 0, 0, 0};
  intptr_t block[4] = {1, reinterpret_cast<intptr_t>(long_text.c_str()), 1, 0};
  EXPECT_EQ(vorl_call_kind(FIELD_FUNC, &row, 0, block), -1);
}

TEST_F(ModulesTest, CompiledFormInEdits) {
  // Source lines, then the compiled form: top-level code whose statement (a
  // math statement, 16) runs over lines 1 and 2; procedure p declared on
  // line 3 (4 characters at 5) with its deref (45) and return (17).
  const std::vector<std::pair<int, std::string>> source = {
      {40, "y =\\"}, {40, " 1"}, {40, "proc p(x)"}, {40, "  return x ## y"}};
  auto build = [&](std::vector<uint8_t> last_statements) {
    std::vector<uint8_t> list = edit_list(source);
    list.pop_back();
    auto add = [&](int type, std::vector<uint8_t> data) {
      list.push_back(static_cast<uint8_t>(data.size() + 3));
      list.push_back(static_cast<uint8_t>(type));
      list.insert(list.end(), data.begin(), data.end());
      list.push_back(0);
    };
    add(53, {});
    add(54, {16, 1, 0, 0, 5, 0});
    add(53, {3, 4, 5});
    add(54, last_statements);
    list.push_back(0);
    return list;
  };
  std::vector<uint8_t> good = build({45, 3, 0, 0, 1, 7, 17, 4, 0, 0, 6, 9});
  vorl_proc *m = nullptr;
  ASSERT_EQ(vorl_edits_module(good.data(), "screen", &m), 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->header, nullptr);
  ASSERT_NE(m->statements, nullptr);
  EXPECT_STREQ(m->statements->text, "y = 1");
  ASSERT_NE(m->next, nullptr);
  EXPECT_STREQ(m->next->header, "p(x)");
  EXPECT_EQ(m->next->flags, static_cast<uint32_t>(VORL_RET_INT | VORL_PROC_DEREF));
  ASSERT_NE(m->next->statements, nullptr);
  EXPECT_STREQ(m->next->statements->text, "x");
  ASSERT_NE(m->next->statements->next, nullptr);
  EXPECT_STREQ(m->next->statements->next->text, "x ## y");
  vorl_proc_free_chain(m);
  // A statement that points back to an earlier line is damage.
  std::vector<uint8_t> back = build({17, 1, 0, 0, 1, 0});
  EXPECT_NE(vorl_edits_module(back.data(), "screen", &m), 0);
  EXPECT_EQ(m, nullptr);
}

}  // namespace

// What a statement keeps between runs never hides a change: each case runs
// the same statement again after the change and compares it with a twin
// statement that runs for the first time.
TEST_F(ModulesTest, KeptStatementsDecideAgain) {
  ASSERT_EQ(sm_d_vorlpublic("string proc x(a, b)\n  return \"call\" ## a ## b\n"
                            "proc target\n  return 1\n", 0, "lib"), 0);
  ASSERT_EQ(sm_d_vorlpublic("string proc probe\n  return x(2, 3)\n"
                            "string proc twin\n  return x(2, 3)\n"
                            "proc caller\n  return target() * 10\n"
                            "string proc expand\n  return :f + 1\n"
                            "string proc expand_twin\n  return :f + 1\n", 0, "use"), 0);
  // A string procedure's value, or the error it showed.
  auto call = [](const char *name) {
    const char *v = sm_svorlcall(name);
    return v ? std::string(v) : "error: " + (messages().empty() ? std::string() : messages().back());
  };
  // A name that becomes a field turns the call into a substring.
  EXPECT_EQ(call("probe"), "call23");
  EXPECT_EQ(call("probe"), "call23");
  library()["fields"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "x");
    add_field(s, 2, 1, 10, 1, "f");
    return s;
  };
  ASSERT_EQ(sm_jform("fields"), 0);
  sm_n_putfield("x", "abcdef");
  const std::string fresh = call("twin");
  EXPECT_NE(fresh, "call23");
  EXPECT_EQ(call("probe"), fresh);
  // A colon-expanded statement is read anew whenever the field changes.
  for (const char *value : {"2", "41", "-3.5"}) {
    sm_n_putfield("f", value);
    const std::string want = call("expand_twin");
    EXPECT_EQ(call("expand"), want) << value;
  }
  sm_close_screen();
  EXPECT_EQ(call("probe"), "call23") << "the field went with its screen";
  // A procedure found once is found afresh when the modules change.
  EXPECT_EQ(sm_vorlcall("caller"), 10);
  ASSERT_EQ(sm_d_vorlpublic("proc target\n  return 2\n", 0, "lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller"), 20) << "the newest public module comes first";
  ASSERT_EQ(sm_vorlunload("lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller"), 10);
  ASSERT_EQ(sm_vorlunload("lib"), 0);
  EXPECT_EQ(sm_vorlcall("caller"), -1) << "no procedure left to call";
}

TEST_F(ModulesTest, ErrorsOfKeptStatementsAsOnTheFirstRun) {
  // tab[3] stays empty: arithmetic on it is a type mismatch.
  const char *text = "vars tab[3]\ntab[1] = 1\ntab[2] = 2\nproc at(k)\n  return 5 + tab[k] * 2\n";
  ASSERT_EQ(sm_d_vorlpublic(text, 0, "m"), 0);
  messages().clear();
  const int fresh = sm_vorlcall("at(3)");
  const std::vector<std::string> first = messages();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0].find("<<here>>"), std::string::npos) << first[0];
  // Loaded again, the statement runs well twice (and keeps its parse), then
  // fails as it did on its first run.
  ASSERT_EQ(sm_vorlunload("m"), 0);
  ASSERT_EQ(sm_d_vorlpublic(text, 0, "m"), 0);
  EXPECT_EQ(sm_vorlcall("at(2)"), 9);
  EXPECT_EQ(sm_vorlcall("at(1)"), 7);
  for (int run = 0; run < 2; ++run) {
    messages().clear();
    EXPECT_EQ(sm_vorlcall("at(3)"), fresh);
    EXPECT_EQ(messages(), first);
  }
}

TEST_F(ModulesTest, UnloadingFreesWhatStatementsKept) {
  const long before = fw::script::kept_data_live();
  ASSERT_EQ(sm_d_vorlpublic("proc sum(n)\n  vars i, t\n  t = 0\n  for i = 1 while i <= n\n    t = t + i * 2\n"
                            "  return t\n", 0, "kept"), 0);
  EXPECT_EQ(sm_vorlcall("sum(10)"), 110) << (messages().empty() ? "" : messages().back());
  EXPECT_EQ(sm_vorlcall("sum(20)"), 420);
  EXPECT_GT(fw::script::kept_data_live(), before);
  ASSERT_EQ(sm_vorlunload("kept"), 0);
  EXPECT_EQ(fw::script::kept_data_live(), before);
  // A screen's module keeps what its statements learnt until the screen
  // closes.
  const std::vector<uint8_t> edits = edit_list(
      lines_of("proc twice(n)\n  vars i, t\n  t = 0\n  for i = 1 while i <= n\n    t = t + i * 2\n  return t\n"));
  library()["keeping"] = [edits] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "f");
    ext_edits_replace(&s->ext, edits.data(), static_cast<int>(edits.size()));
    return s;
  };
  ASSERT_EQ(sm_jform("keeping"), 0);
  EXPECT_EQ(sm_vorlcall("twice(10)"), 110) << (messages().empty() ? "" : messages().back());
  EXPECT_EQ(sm_vorlcall("twice(20)"), 420);
  EXPECT_GT(fw::script::kept_data_live(), before);
  sm_close_screen();
  EXPECT_EQ(fw::script::kept_data_live(), before);
}

// A target's parse (cat, retvar, length, a for loop's variable) is kept with
// its statement; what the name reaches, an expanded text and the faults are
// decided at every run, as a twin statement's first run shows.
TEST_F(ModulesTest, KeptTargetsDecideAgain) {
  library()["fields"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "f");
    add_field(s, 2, 1, 10, 1, "k");
    return s;
  };
  // The display's first start clears the globals: it comes first.
  ASSERT_EQ(sm_jform("fields"), 0);
  sm_close_screen();
  ASSERT_EQ(sm_d_vorlpublic("global w, n, out[3]\n", 0, "globals"), 0);
  ASSERT_EQ(sm_d_vorlpublic("string proc put(flag)\n  if flag\n    vars w\n  w = \"ab\"\n  cat w(4) \"-x-\"\n"
                            "  return w\n"
                            "string proc put_twin(flag)\n  if flag\n    vars w\n  w = \"ab\"\n  cat w(4) \"-x-\"\n"
                            "  return w\n"
                            "proc field\n  cat f(2) \"zz\"\n"
                            "proc field_twin\n  cat f(2) \"zz\"\n"
                            "proc setw\n  w = \"12345\"\n"
                            "proc at\n  cat w(:k) \"q\"\n"
                            "proc at_twin\n  cat w(:k) \"q\"\n"
                            "proc bad\n  cat w(0) \"x\"\n"
                            "proc bad_twin\n  cat w(0) \"x\"\n"
                            "proc seven\n  return 7\n"
                            "proc inner\n  retvar out[2]\n  call seven\n  return 1\n"
                            "proc counted\n  vars t[3], i\n  i = 0\n  for t[2] = 1 while t[2] <= 4\n    i = i + t[2]\n"
                            "  length n words of four\n  return i * 10 + t[2]\n",
                            0, "targets"), 0);
  // A procedure's value and the error it showed, without the line and the
  // procedure's name.
  auto run = [](const char *name) {
    messages().clear();
    std::string out = std::to_string(sm_vorlcall(name));
    if (!messages().empty()) {
      const std::string &m = messages().back();
      const size_t at = m.find(") : ");
      out += " " + (at == std::string::npos ? m : m.substr(at));
    }
    return out;
  };
  // The global w, then a local of the same name (the global keeps its
  // text), then the global again.
  EXPECT_EQ(sm_svorlcall("put(0)"), std::string("ab -x-"));
  ASSERT_EQ(sm_n_putfield("w", "kept"), 0);
  EXPECT_EQ(sm_svorlcall("put(1)"), std::string(sm_svorlcall("put_twin(1)")));
  EXPECT_EQ(global("w"), "kept");
  EXPECT_EQ(sm_svorlcall("put(0)"), std::string("ab -x-"));
  EXPECT_EQ(global("w"), "ab -x-");
  // No item f: the kept target fails as a first run does; a field of that
  // name takes the text once its screen is up, and the fault comes back
  // when it is gone.
  const std::string none = run("field");
  EXPECT_NE(none.find("<<here>>"), std::string::npos) << none;
  EXPECT_EQ(run("field"), none);
  ASSERT_EQ(sm_jform("fields"), 0);
  sm_n_putfield("f", "abc");
  EXPECT_EQ(run("field"), "0");
  char value[64] = "";
  sm_n_getfield(value, "f");
  EXPECT_EQ(std::string(value), "azz");
  // An expanded text is read anew at every run.
  for (const char *k : {"2", "5", "2"}) {
    ASSERT_EQ(sm_n_putfield("k", k), 0);
    ASSERT_EQ(sm_vorlcall("setw"), 0);
    const std::string first = run("at_twin");
    const std::string after_twin = global("w");
    ASSERT_EQ(sm_vorlcall("setw"), 0);
    EXPECT_EQ(run("at"), first) << k;
    EXPECT_EQ(global("w"), after_twin) << k;
  }
  EXPECT_EQ(global("w"), "1q");
  sm_close_screen();
  EXPECT_EQ(run("field"), none);
  EXPECT_EQ(run("field_twin"), none);
  // A substring that does not read: the same message and mark every run.
  const std::string fault = run("bad_twin");
  EXPECT_NE(fault.find("<<here>>"), std::string::npos) << fault;
  for (int i = 0; i < 2; ++i) EXPECT_EQ(run("bad"), fault);
  // retvar's target takes the value of a call, found when it is written.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sm_i_putfield("out", 2, ""), 0);
    EXPECT_EQ(sm_vorlcall("inner"), 1);
    char got[64] = "";
    sm_i_getfield(got, "out", 2);
    EXPECT_EQ(std::string(got), "7") << i;
  }
  // A for loop's subscripted variable and length's target.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(sm_vorlcall("counted"), 105) << i;
    EXPECT_EQ(global("n"), "11") << i;
  }
  // Unloaded, the module frees what its statements kept.
  const long kept = fw::script::kept_data_live();
  ASSERT_EQ(sm_vorlunload("targets"), 0);
  EXPECT_LT(fw::script::kept_data_live(), kept);
}

// A module loaded again under the same name runs its new statements: what
// the old ones kept went with them.
TEST_F(ModulesTest, ReloadedModuleRunsItsNewStatements) {
  const char *first = "string proc p(k)\n  vars w\n  w = \"ab\" ## k\n  cat w(2) \"b\"\n  return w ## (k * 2)\n";
  const char *second = "string proc p(k)\n  vars w\n     w = \"xyz\" ## k\n  cat w(3, 1) \"qq\"\n  return w ## (k + 1)\n";
  auto call = [](const char *name) {
    const char *v = sm_svorlcall(name);
    return v ? std::string(v) : "error: " + (messages().empty() ? std::string() : messages().back());
  };
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(sm_d_vorlpublic(first, 0, "m"), 0);
    EXPECT_EQ(call("p(1)"), "ab2");
    EXPECT_EQ(call("p(4)"), "ab8");
    ASSERT_EQ(sm_vorlunload("m"), 0);
    ASSERT_EQ(sm_d_vorlpublic(second, 0, "m"), 0);
    EXPECT_EQ(call("p(1)"), "xyq12");
    EXPECT_EQ(call("p(4)"), "xyq45");
    ASSERT_EQ(sm_vorlunload("m"), 0);
  }
}

namespace {

// A procedure's value and the error it showed, without the line and the
// procedure's name.
std::string value_and_error(const char *call) {
  messages().clear();
  std::string out = std::to_string(sm_vorlcall(call));
  if (!messages().empty()) {
    const std::string &m = messages().back();
    const size_t at = m.find(") : ");
    out += " " + (at == std::string::npos ? m : m.substr(at));
  }
  return out;
}

}  // namespace

// A math statement and a condition run by what their first run kept: the
// text a number leaves is the one the first run writes, byte for byte.
TEST_F(ModulesTest, DecodedAssignmentsWriteTheFirstRunsText) {
  const char *exprs[] = {"k * 2", "k / 4", "k - 1000000000", "k * 1000000000000000", "k * 0.1", "-k",
                         "k + 1 == 5", "k < 3", "k ## 7", "\"007\"", "k", "k * k * k * k", "0 - k * 0",
                         "k - 2147483647", "(k + 1) * 2 - 1", "x ## \"\"", "\"abcdefgh\" ## k"};
  std::string text = "global x, narrow(4)\n";
  const int n = static_cast<int>(std::size(exprs));
  for (int i = 0; i < n; ++i)
    for (const char *kind : {"p", "t", "np", "nt"}) {
      const bool narrow = kind[0] == 'n';
      text += std::string("proc ") + kind + std::to_string(i) + "(k)\n  " + (narrow ? "narrow" : "x") + " = " +
              exprs[i] + "\n";
    }
  for (int i = 0; i < n; ++i)
    for (const char *kind : {"r", "rt"})
      text += std::string("string proc ") + kind + std::to_string(i) + "(k)\n  return " + exprs[i] + "\n";
  ASSERT_EQ(sm_d_vorlpublic(text.c_str(), 0, "texts"), 0);
  const int ks[] = {3, -7, 0, 123456, 2147483647};
  // A string procedure's value as the twin's first run hands it back.
  for (int i = 0; i < n; ++i)
    for (const int k : ks) {
      const std::string arg = "(" + std::to_string(k) + ")";
      const char *twin = sm_svorlcall(("rt" + std::to_string(i) + arg).c_str());
      const std::string want = twin ? twin : "(failed)";
      for (int run = 0; run < 3; ++run) {
        const char *got = sm_svorlcall(("r" + std::to_string(i) + arg).c_str());
        EXPECT_EQ(got ? std::string(got) : "(failed)", want) << exprs[i] << " k=" << k;
      }
      ASSERT_EQ(sm_vorlunload("texts"), 0);
      ASSERT_EQ(sm_d_vorlpublic(text.c_str(), 0, "texts"), 0);
    }
  for (int i = 0; i < n; ++i)
    for (const bool narrow : {false, true}) {
      const char *var = narrow ? "narrow" : "x";
      const std::string p = std::string(narrow ? "np" : "p") + std::to_string(i);
      const std::string t = std::string(narrow ? "nt" : "t") + std::to_string(i);
      // Every value through the decoded statement, each beside the first run
      // of a twin statement loaded afresh.
      for (const int k : ks) {
        ASSERT_EQ(sm_vorlunload("texts"), 0);
        ASSERT_EQ(sm_d_vorlpublic(text.c_str(), 0, "texts"), 0);
        const std::string twin_call = t + "(" + std::to_string(k) + ")";
        const std::string twin = value_and_error(twin_call.c_str());
        const std::string want = global(var);
        for (const int warm : {1, 2, 5})
          ASSERT_EQ(sm_vorlcall((p + "(" + std::to_string(warm) + ")").c_str()), 0) << exprs[i];
        const std::string call = p + "(" + std::to_string(k) + ")";
        EXPECT_EQ(value_and_error(call.c_str()), twin) << exprs[i] << " k=" << k;
        EXPECT_EQ(global(var), want) << exprs[i] << " k=" << k << (narrow ? " narrow" : "");
      }
    }
}

// A text read as a number by a quick run reads as the evaluator's first run
// of a twin statement reads it, under the octal option of the moment.
TEST_F(ModulesTest, QuickRunsReadTextsAsTheFirstRunDoes) {
  const char *texts[] = {"12", "0", "00", "007", "010", "7 ", " 7", "+5", "-5", "123456789", "1234567890",
                         "0x1F", "1.50", "9a", "", "2147483648", "999999999", "0123456789", "08"};
  const int n = static_cast<int>(std::size(texts));
  const char *text =
      "global x\nvars tab[20](12)\nproc fill(k, v)\n  tab[k] = v\n  return 0\n"
      "proc p(k)\n  x = tab[k] + 1\n  return 0\nproc t(k)\n  x = tab[k] + 1\n  return 0\n"
      "proc cp(k)\n  if tab[k] == 10\n    return 1\n  return 2\nproc ct(k)\n  if tab[k] == 10\n    return 1\n  return 2\n";
  for (const int octal : {0, 1}) {
    sm_option(OCTAL_SUPPORT, octal);
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(sm_d_vorlpublic(text, 0, "texts"), 0);
      for (int k = 0; k < n; ++k) {
        const std::string fill = "fill(" + std::to_string(k + 1) + ", \"" + texts[k] + "\")";
        ASSERT_EQ(sm_vorlcall(fill.c_str()), 0) << fill;
      }
      const std::string arg = "(" + std::to_string(i + 1) + ")";
      ASSERT_EQ(sm_i_putfield("x", 1, "none"), 0);
      const std::string twin = value_and_error(("t" + arg).c_str());
      const std::string want = global("x");
      const std::string twin_condition = value_and_error(("ct" + arg).c_str());
      for (const char *warm : {"(1)", "(2)"}) {
        value_and_error((std::string("p") + warm).c_str());
        value_and_error((std::string("cp") + warm).c_str());
      }
      ASSERT_EQ(sm_i_putfield("x", 1, "none"), 0);
      EXPECT_EQ(value_and_error(("p" + arg).c_str()), twin) << texts[i] << " octal " << octal;
      EXPECT_EQ(global("x"), want) << texts[i] << " octal " << octal;
      EXPECT_EQ(value_and_error(("cp" + arg).c_str()), twin_condition) << texts[i] << " octal " << octal;
      ASSERT_EQ(sm_vorlunload("texts"), 0);
    }
  }
  sm_option(OCTAL_SUPPORT, 0);
}

// What a decoded statement reaches is decided at every run: a local made
// or skipped, a field of the current screen, the number settings, and the
// faults with their positions.
TEST_F(ModulesTest, DecodedStatementsDecideAgain) {
  library()["decoded"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "f");
    add_field(s, 2, 1, 10, 1, "k");
    return s;
  };
  // The display's first start clears the globals: it comes first.
  ASSERT_EQ(sm_jform("decoded"), 0);
  sm_close_screen();
  ASSERT_EQ(sm_d_vorlpublic("global x, tab[3]\n", 0, "globals"), 0);
  const char *procs =
      "proc put(flag, k)\n  if flag\n    vars x\n  x = k * 2\n  return x\n"
      "proc field(flag, k)\n  if flag\n    vars f\n  f = k + 1\n  if f > 5\n    return 1\n  return 0\n"
      "proc octal(k)\n  x = 010 + k\n  if k == 010\n    return 1\n  return 0\n"
      "proc at(k)\n  x = tab[k] * 2\n  return x\n"
      "proc at_twin(k)\n  x = tab[k] * 2\n  return x\n"
      "proc cond(k)\n  if tab[k] > 2\n    return 1\n  return 0\n"
      "proc cond_twin(k)\n  if tab[k] > 2\n    return 1\n  return 0\n"
      "proc dest(flag, k)\n  if flag\n    vars q\n  q = k + 1\n  return 0\n"
      "proc dest_twin(flag, k)\n  if flag\n    vars q\n  q = k + 1\n  return 0\n"
      "proc expand\n  x = :k * 2\n  if :k > 3\n    return 1\n  return 0\n";
  ASSERT_EQ(sm_d_vorlpublic(procs, 0, "decoded"), 0);
  // The global, a local of the same name (the global keeps its text), the
  // global again.
  EXPECT_EQ(sm_vorlcall("put(0, 3)"), 6);
  EXPECT_EQ(global("x"), "6");
  EXPECT_EQ(sm_vorlcall("put(1, 4)"), 8);
  EXPECT_EQ(global("x"), "6");
  EXPECT_EQ(sm_vorlcall("put(0, 5)"), 10);
  EXPECT_EQ(global("x"), "10");
  // A name that is no variable reaches the screen's field; a local of the
  // name takes the value in its place; without the screen it is an error.
  ASSERT_EQ(sm_jform("decoded"), 0);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(sm_vorlcall("field(0, 6)"), 1) << round;
    char value[64] = "";
    sm_n_getfield(value, "f");
    EXPECT_EQ(std::string(value), "7");
    EXPECT_EQ(sm_vorlcall("field(1, 2)"), 0);
    sm_n_getfield(value, "f");
    EXPECT_EQ(std::string(value), "7") << "the local took the value";
    EXPECT_EQ(sm_vorlcall("field(0, 1)"), 0);
    sm_n_getfield(value, "f");
    EXPECT_EQ(std::string(value), "2");
  }
  // An expanded statement is read anew at every run.
  for (const char *k : {"2", "5", "2", "7"}) {
    ASSERT_EQ(sm_n_putfield("k", k), 0);
    EXPECT_EQ(sm_vorlcall("expand"), std::atoi(k) > 3 ? 1 : 0) << k;
    EXPECT_EQ(global("x"), std::to_string(std::atoi(k) * 2)) << k;
  }
  sm_close_screen();
  const std::string no_field = value_and_error("field(0, 1)");
  EXPECT_NE(no_field.find("<<here>>"), std::string::npos) << no_field;
  // Number literals read under the octal option of each run.
  for (const int octal : {0, 1, 0}) {
    sm_option(OCTAL_SUPPORT, octal);
    EXPECT_EQ(sm_vorlcall("octal(8)"), octal ? 1 : 0) << octal;
    EXPECT_EQ(global("x"), octal ? "16" : "18") << octal;
  }
  sm_option(OCTAL_SUPPORT, 0);
  // tab[3] stays empty: arithmetic on it fails as on a twin's first run,
  // after the statement ran well (and was decoded).
  ASSERT_EQ(sm_i_putfield("tab", 1, "1"), 0);
  ASSERT_EQ(sm_i_putfield("tab", 2, "5"), 0);
  const std::string fault = value_and_error("at_twin(3)");
  EXPECT_NE(fault.find("<<here>>"), std::string::npos) << fault;
  const std::string cond_fault = value_and_error("cond_twin(3)");
  EXPECT_NE(cond_fault.find("<<here>>"), std::string::npos) << cond_fault;
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(sm_vorlcall("at(1)"), 2);
    EXPECT_EQ(sm_vorlcall("at(2)"), 10);
    EXPECT_EQ(value_and_error("at(3)"), fault) << run;
    EXPECT_EQ(sm_vorlcall("cond(1)"), 0);
    EXPECT_EQ(sm_vorlcall("cond(2)"), 1);
    EXPECT_EQ(value_and_error("cond(3)"), cond_fault) << run;
  }
  // A target that is no variable and no item: the same fault as a first run.
  const std::string no_target = value_and_error("dest_twin(0, 1)");
  EXPECT_NE(no_target.find("<<here>>"), std::string::npos) << no_target;
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(value_and_error("dest(1, 1)"), "0");
    EXPECT_EQ(value_and_error("dest(1, 2)"), "0");
    EXPECT_EQ(value_and_error("dest(0, 1)"), no_target) << run;
  }
  // Loaded again with other statements at the same places, the module runs
  // its new ones.
  ASSERT_EQ(sm_vorlunload("decoded"), 0);
  ASSERT_EQ(sm_d_vorlpublic("proc put(flag, k)\n  if flag\n    vars x\n  x = k + 100\n  return x\n", 0, "decoded"), 0);
  EXPECT_EQ(sm_vorlcall("put(0, 3)"), 103);
  EXPECT_EQ(global("x"), "103");
}

// A call whose arguments the statement computes at once is made at once,
// and decides at every run what the evaluator's call decides: a local or a
// global of the name (a substring then), the procedure the modules give,
// the values its arguments go as, and its faults. The evaluator's own way is
// taken with a screen open.
TEST_F(ModulesTest, QuickCallsDecideAgain) {
  library()["plain"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "unused");
    return s;
  };
  // The display's first start clears the globals: it comes first.
  ASSERT_EQ(sm_jform("plain"), 0);
  sm_close_screen();
  ASSERT_EQ(sm_d_vorlpublic("string proc x(a, b)\n  return \"call\" ## a ## \"/\" ## b\n"
                            "proc target(k)\n  return k + 1\n"
                            "proc deep(n)\n  return deep(n + 1)\n"
                            "proc halves(k)\n  return 10 / k\n", 0, "lib"), 0);
  const char *procs =
      "string proc probe(flag)\n  if flag\n  {\n    vars x(10)\n    x = \"abcdefgh\"\n  }\n  return x(2, 3)\n"
      "proc caller(k)\n  return target(k) * 10\n"
      "string proc kinds(k)\n  vars t[2](6), d\n  t[1] = 7\n  t[2] = \"  ab\"\n  d = 2.5\n"
      "  return x(k, t[2]) ## x(k == 1, d * 2) ## x(\"q\" ## k, -k) ## x(t[1], t[k])\n"
      "proc faults(k)\n  return halves(k) + deep(k)\n";
  ASSERT_EQ(sm_d_vorlpublic(procs, 0, "use"), 0);
  auto text = [](const char *call) {
    messages().clear();
    const char *v = sm_svorlcall(call);
    return (v ? std::string(v) : "error") + (messages().empty() ? std::string() : " " + messages().back());
  };
  auto evaluators_way = [&](const char *call) {
    EXPECT_EQ(sm_jform("plain"), 0);
    const std::string out = text(call);
    sm_close_screen();
    return out;
  };
  // A local of the name, made on some runs only.
  const std::string as_call = evaluators_way("probe(0)");
  const std::string as_substring = evaluators_way("probe(1)");
  EXPECT_NE(as_call, as_substring);
  for (const char *call : {"probe(0)", "probe(0)", "probe(1)", "probe(0)", "probe(1)", "probe(1)", "probe(0)"})
    EXPECT_EQ(text(call), call[6] == '1' ? as_substring : as_call) << call;
  // The values of every kind of argument.
  for (const char *call : {"kinds(1)", "kinds(2)", "kinds(1)", "kinds(2)"}) {
    const std::string want = evaluators_way(call);
    EXPECT_EQ(want.find("error"), std::string::npos) << want;
    EXPECT_EQ(text(call), want) << call;
  }
  // A global of the name made between two runs.
  ASSERT_EQ(sm_d_vorlpublic("global x(10)\n", 0, "globals"), 0);
  ASSERT_EQ(sm_i_putfield("x", 1, "globalxyz"), 0);
  const std::string global_substring = evaluators_way("probe(0)");
  EXPECT_NE(global_substring, as_call);
  EXPECT_EQ(text("probe(0)"), global_substring);
  EXPECT_EQ(text("probe(1)"), as_substring);
  // A procedure found once is found afresh when the modules change.
  for (int run = 0; run < 2; ++run) EXPECT_EQ(sm_vorlcall("caller(1)"), 20);
  ASSERT_EQ(sm_d_vorlpublic("proc target(k)\n  return k + 2\n", 0, "lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller(1)"), 30) << "the newest public module comes first";
  ASSERT_EQ(sm_vorlunload("lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller(1)"), 20);
  // Faults inside the called procedure and of the call itself (too deep a
  // recursion): the same messages, marked where they were.
  for (const char *call : {"faults(0)", "faults(2)"}) {
    messages().clear();
    EXPECT_EQ(sm_jform("plain"), 0);
    const int want = sm_vorlcall(call);
    const std::vector<std::string> shown = messages();
    sm_close_screen();
    ASSERT_FALSE(shown.empty()) << call;
    if (call[7] == '0') {
      EXPECT_NE(shown.front().find("<<here>>"), std::string::npos) << shown.front();
    }
    for (int run = 0; run < 2; ++run) {
      messages().clear();
      EXPECT_EQ(sm_vorlcall(call), want) << call;
      EXPECT_EQ(messages(), shown) << call;
    }
  }
}

// An expression of calls and quick parts runs wholly quickly; whatever
// after its first call the quick run does not do (a call's text in
// arithmetic, a name holding no number, a division by zero, a second call
// that became a substring) goes on in the evaluator with the calls' values,
// never making a call twice: the values and faults are the evaluator's.
TEST_F(ModulesTest, QuickRunsWithCallsHandOverAfterACall) {
  library()["plain"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "unused");
    return s;
  };
  ASSERT_EQ(sm_jform("plain"), 0);
  sm_close_screen();
  ASSERT_EQ(sm_d_vorlpublic("global calls\n"
                            "string proc x(a, b)\n  return \"call\" ## a ## \"/\" ## b\n"
                            "proc target(k)\n  calls = calls + 1\n  return k + 1\n"
                            "string proc digits(k)\n  vars d(5)\n  calls = calls + 1\n  d = \"00\" ## k\n  return d\n"
                            "string proc mk(k)\n  global y(10)\n  y = \"abcdefgh\"\n  return \"p\" ## k\n"
                            "proc y(k)\n  return k\n"
                            "string proc either(k)\n  if k > 1\n    return \"ab\"\n  return k\n"
                            "proc octal(k)\n  vars r\n  r = sm_option(88, k)\n  return 1\n", 0, "lib"), 0);
  const char *procs =
      "string proc sums(k)\n  vars t(6)\n  t = \"  ab\"\n  if k > 2\n    t = k\n"
      "  return target(k) + digits(k) * 2 - t\n"
      "string proc divide(k)\n  return target(k) / (k - 2)\n"
      "string proc joined(k)\n  return mk(k) ## y(2, 3)\n"
      "string proc negated(k)\n  return -target(k) * 2 + (target(k) > 2) + digits(k)\n"
      "string proc texts(k)\n  return x(k, 1) ## target(k) ## -digits(k)\n"
      "string proc wrong(k)\n  return target(k) + either(k)\n"
      "proc literal(k)\n  return octal(k) + 010 + target(k)\n";
  ASSERT_EQ(sm_d_vorlpublic(procs, 0, "use"), 0);
  auto text = [](const char *call) {
    messages().clear();
    sm_n_putfield("calls", "0");
    const char *v = sm_svorlcall(call);
    char calls[16] = "";
    sm_n_getfield(calls, "calls");
    return (v ? std::string(v) : "error") + " calls " + calls +
           (messages().empty() ? std::string() : " " + messages().back());
  };
  auto evaluators_way = [&](const char *call) {
    EXPECT_EQ(sm_jform("plain"), 0);
    const std::string out = text(call);
    sm_close_screen();
    return out;
  };
  for (const char *call : {"sums(1)", "sums(3)", "divide(2)", "divide(3)", "joined(4)", "negated(1)", "negated(3)",
                           "texts(2)", "wrong(1)", "wrong(2)"}) {
    const std::string want = evaluators_way(call);
    for (int run = 0; run < 3; ++run) EXPECT_EQ(text(call), want) << call << " run " << run;
  }
  EXPECT_EQ(evaluators_way("sums(3)"), "7 calls 2");
  EXPECT_EQ(evaluators_way("joined(4)"), "p4bcd calls 0");
  EXPECT_EQ(evaluators_way("negated(3)"), "-4 calls 3");
  EXPECT_EQ(evaluators_way("texts(2)"), "call2/13-2 calls 2");
  EXPECT_NE(evaluators_way("divide(2)").find("<<here>>"), std::string::npos);
  EXPECT_NE(evaluators_way("sums(1)").find("<<here>>"), std::string::npos);
  EXPECT_EQ(evaluators_way("wrong(1)"), "3 calls 1");
  EXPECT_NE(evaluators_way("wrong(2)").find("<<here>>"), std::string::npos);
  // A call that turns the octal option on: the literal after it reads by
  // the option as it is then.
  for (int run = 0; run < 3; ++run) {
    for (const int k : {0, 1}) {
      sm_option(OCTAL_SUPPORT, 0);
      EXPECT_EQ(sm_vorlcall(k ? "literal(1)" : "literal(0)"), k ? 1 + 8 + 2 : 1 + 10 + 1) << run;
    }
  }
  sm_option(OCTAL_SUPPORT, 0);
}

// An assignment whose value makes a call runs decoded after its first run
// and still decides at every run: a local of the called name (a substring
// then), the procedure the modules give, the faults with their places, and
// a target that is no variable.
TEST_F(ModulesTest, DecodedAssignmentsOfCallsDecideAgain) {
  library()["plain"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "f");
    return s;
  };
  // The display's first start clears the globals: it comes first.
  ASSERT_EQ(sm_jform("plain"), 0);
  sm_close_screen();
  ASSERT_EQ(sm_d_vorlpublic("global g\n"
                            "string proc x(a, b)\n  return \"call\" ## a ## \"/\" ## b\n"
                            "proc target(k)\n  return k + 1\n"
                            "proc halves(k)\n  return 10 / k\n"
                            "proc deep(n)\n  return deep(n + 1)\n", 0, "lib"), 0);
  const char *procs =
      "string proc probe(flag)\n  vars r\n  if flag\n  {\n    vars x(10)\n    x = \"abcdefgh\"\n  }\n"
      "  r = x(2, 3)\n  return r\n"
      "proc caller(k)\n  vars r\n  r = target(k) * 10\n  return r\n"
      "proc into(k)\n  g = target(k) + target(k + 1)\n  return 0\n"
      "proc faults(k)\n  vars r\n  r = halves(k) + deep(k)\n  return r\n"
      "proc field(k)\n  f = target(k)\n  return 0\n";
  ASSERT_EQ(sm_d_vorlpublic(procs, 0, "use"), 0);
  auto text = [](const char *call) {
    messages().clear();
    const char *v = sm_svorlcall(call);
    return (v ? std::string(v) : "error") + (messages().empty() ? std::string() : " " + messages().back());
  };
  // The first run of each form, in a module loaded afresh.
  auto first_run = [&](const char *call) {
    EXPECT_EQ(sm_vorlunload("use"), 0);
    EXPECT_EQ(sm_d_vorlpublic(procs, 0, "use"), 0);
    return text(call);
  };
  const std::string as_call = first_run("probe(0)");
  const std::string as_substring = first_run("probe(1)");
  EXPECT_EQ(as_call, "call2/3");
  EXPECT_EQ(as_substring, "bcd");
  for (const char *call : {"probe(0)", "probe(0)", "probe(1)", "probe(0)", "probe(1)", "probe(1)", "probe(0)"})
    EXPECT_EQ(text(call), call[6] == '1' ? as_substring : as_call) << call;
  // A procedure found once is found afresh when the modules change.
  for (int run = 0; run < 3; ++run) EXPECT_EQ(sm_vorlcall("caller(1)"), 20);
  ASSERT_EQ(sm_d_vorlpublic("proc target(k)\n  return k + 2\n", 0, "lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller(1)"), 30) << "the newest public module comes first";
  EXPECT_EQ(sm_vorlcall("into(1)"), 0);
  EXPECT_EQ(global("g"), "7");
  ASSERT_EQ(sm_vorlunload("lib2"), 0);
  EXPECT_EQ(sm_vorlcall("caller(1)"), 20);
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(sm_vorlcall("into(3)"), 0);
    EXPECT_EQ(global("g"), "9");
  }
  // Faults inside the called procedures and of the call itself (too deep a
  // recursion): the same messages as the first run, marked where they were.
  for (const char *call : {"faults(0)", "faults(2)"}) {
    messages().clear();
    EXPECT_EQ(sm_vorlunload("use"), 0);
    EXPECT_EQ(sm_d_vorlpublic(procs, 0, "use"), 0);
    const int want = sm_vorlcall(call);
    const std::vector<std::string> shown = messages();
    ASSERT_FALSE(shown.empty()) << call;
    for (int run = 0; run < 3; ++run) {
      messages().clear();
      EXPECT_EQ(sm_vorlcall(call), want) << call;
      EXPECT_EQ(messages(), shown) << call;
    }
  }
  // A target that is no variable: the screen's field, then no item at all.
  const std::string no_target = first_run("field(1)");
  EXPECT_NE(no_target.find("<<here>>"), std::string::npos) << no_target;
  ASSERT_EQ(sm_jform("plain"), 0);
  for (const int k : {4, 6}) {
    EXPECT_EQ(sm_vorlcall(("field(" + std::to_string(k) + ")").c_str()), 0);
    char value[64] = "";
    sm_n_getfield(value, "f");
    EXPECT_EQ(std::string(value), std::to_string(k + 1));
  }
  sm_close_screen();
  for (int run = 0; run < 2; ++run) EXPECT_EQ(text("field(1)"), no_target) << run;
}

// cat into a procedure's own variable writes what it writes into a global
// of the same shape (reached as an item, after the screens): narrow ones,
// occurrences, substrings past the text, a kept number, texts cut to the
// slot.
TEST_F(ModulesTest, CatIntoOwnVariablesAsIntoItems) {
  struct Case {
    const char *shape, *before, *cat, *read;
  } cases[] = {
      {"(4)", "V = \"ab\"", "cat V(3) xyz", "V"},
      {"(4)", "V = 12", "cat V \"x\"", "V"},
      {"", "V = 12 * 3", "cat V(2) \"-\"", "V ## (V == \"3-\")"},
      {"[3](6)", "V[2] = \"q\"", "cat V[2](4) a b", "V[1] ## \"|\" ## V[2] ## \"|\" ## V[3]"},
      {"[3](6)", "V[3] = 7", "cat V[3] \"\"", "V[3] ## \"|\" ## V[1]"},
      {"(10)", "V = \"ab   \"", "cat V(8) z", "V ## \"|\""},
      {"(10)", "V = \"abcdef\"\n  cat V(3) \"  \"", "cat V z", "V ## \"|\""},
      {"(10)", "V = \"abcdefghij\"", "cat V(4, 2) \"  \"", "V ## \"|\""},
      {"(20)", "", "cat V(7)", "V ## \"|\""},
      {"", "V = \"a\"", "cat V(250) \"0123456789\"", "V"},
  };
  std::string globals, procs;
  const int n = static_cast<int>(std::size(cases));
  auto with = [](std::string text, const std::string &name) {
    for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V', at + name.size()))
      text.replace(at, 1, name);
    return text;
  };
  for (int i = 0; i < n; ++i) {
    const Case &c = cases[i];
    const std::string g = "g" + std::to_string(i);
    globals += "global " + g + c.shape + "\n";
    procs += "string proc own" + std::to_string(i) + "\n  vars v" + c.shape + "\n  " + with(c.before, "v") +
             "\n  " + with(c.cat, "v") + "\n  return " + with(c.read, "v") + "\n";
    procs += "string proc item" + std::to_string(i) + "\n  " + with(c.before, g) + "\n  " + with(c.cat, g) +
             "\n  return " + with(c.read, g) + "\n";
  }
  ASSERT_EQ(sm_d_vorlpublic(globals.c_str(), 0, "globals"), 0);
  ASSERT_EQ(sm_d_vorlpublic(procs.c_str(), 0, "cats"), 0);
  for (int i = 0; i < n; ++i) {
    const char *item = sm_svorlcall(("item" + std::to_string(i)).c_str());
    ASSERT_NE(item, nullptr) << cases[i].cat;
    const std::string want = item;
    EXPECT_TRUE(messages().empty()) << cases[i].cat;
    for (int run = 0; run < 3; ++run) {
      const char *own = sm_svorlcall(("own" + std::to_string(i)).c_str());
      EXPECT_EQ(own ? std::string(own) : "(failed)", want) << cases[i].cat;
    }
  }
}
