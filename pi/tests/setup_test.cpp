// Starting the presentation layer: the driver's start-up ops in their order,
// what a failed init leaves, the command line, the key tables, and the
// layer's small services (insert mode, text translation, help mode).
#include <cstring>
#include <string>

#include "display/terminal/term_driver.h"
#include "executive/keys.h"
#include "foundation/keys_video.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "pi/model/model_driver.h"
#include "pi/pi_tables.h"
#include "pi/pi_menus.h"
#include "pi/pi_status.h"
#include "pi/tests/pi_fixture.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_ids.h"
#include "script/registry.h"

using namespace pitest;

namespace {

// An argument vector the test owns.
struct Args {
  std::vector<std::string> words;
  std::vector<char *> pointers;
  int argc = 0;
  char **argv = nullptr;
  explicit Args(std::vector<std::string> w) : words(std::move(w)) {
    for (std::string &s : words) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = pointers.data();
  }
};

pi_key_row main_rows[] = {{{0x0D}, 266, 0}, {{0x09}, 265, 0}, {{0x1B, '[', 'A'}, 283, 0}};
pi_key_row wrap_rows[] = {{{0x0D}, 300, 0}};

int give_rows(void *data, pi_key_row *rows, int n) {
  static_cast<pi_key_table_data *>(data)->rows = rows;
  return n;
}

const reg_func_entry *installed_row(int kind, const char *name) {
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(kind, nullptr, &count));
  for (int i = 0; rows && i < count; ++i)
    if (rows[i].name && std::strcmp(rows[i].name, name) == 0) return &rows[i];
  return nullptr;
}

// The help hook the spy driver hands out: the quit tags it was called with.
std::vector<std::string> &help_tags() {
  static std::vector<std::string> tags;
  return tags;
}
int record_tag(const char *tag) {
  help_tags().push_back(tag);
  return 0;
}

}  // namespace

class SetupTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    // The application's properties, to read its argc back; once a run.
    static const int registered = register_core_props();
    ASSERT_EQ(registered, 0);
  }
};

TEST_F(SetupTest, StartsTheDriverInItsOrderAndTakesItsKeyTablesWhenTheCoreAsks) {
  spy().actions[PI_OP_KEY_TABLE] = [](int, void *d) { return give_rows(d, main_rows, 3); };
  spy().actions[PI_OP_KEY_TABLE2] = [](int, void *d) { return give_rows(d, wrap_rows, 1); };
  Args args({"prog", "main"});
  ASSERT_EQ(sm_pi_setup(&args.argc, &args.argv), 0);
  // (The core's status line shows it is busy: the wait cursor.)
  EXPECT_EQ(ops(), (std::vector<int>{PI_OP_INIT, PI_OP_WAIT_CURSOR, PI_OP_ALIAS_OPEN, PI_OP_COLOR_TABLE, PI_OP_FONTS_INIT, PI_OP_OPTIONS}));
  pi_globals &g = fw::pi::state();
  EXPECT_EQ(calls_of(PI_OP_ALIAS_OPEN)[0].arg, 1) << "the font aliases";
  EXPECT_EQ(calls_of(PI_OP_COLOR_TABLE)[0].arg, 16);
  EXPECT_EQ(calls_of(PI_OP_COLOR_TABLE)[0].data, static_cast<void *>(g.palette));
  EXPECT_EQ(calls_of(PI_OP_OPTIONS)[0].data, static_cast<void *>(g.driver_options));
  EXPECT_EQ(pi_notify_hook, &pi_notify_dispatch);
  EXPECT_EQ(term_driver_hook, &pi_io_hook);
  EXPECT_NE(installed_row(MUSDRVR_FUNC, "PI"), nullptr);
  for (const char *f : {"sm_adjust_area()", "sm_upd_select(i)", "sm_n_upd_select(s)", "sm_win_shrink()"})
    EXPECT_NE(installed_row(PROTO_FUNC, f), nullptr) << f;
  ASSERT_NE(g.menu_tables->menus, nullptr);
  // Table 0 holds menu nodes, 1 item nodes, 2 bar nodes.
  EXPECT_EQ(g.menu_tables->menus->entry_size, static_cast<int>(sizeof(pi_menu_node)));
  EXPECT_EQ(g.menu_tables->items->entry_size, static_cast<int>(sizeof(pi_menu_item_node)));
  EXPECT_EQ(g.menu_tables->tool_items->entry_size, static_cast<int>(sizeof(pi_menu_bar_node)));
  EXPECT_EQ(g.menu_tables->popup_id, -1);

  // The core loads its key tables: three asked, the two the driver has made.
  spy().calls.clear();
  key_xlate_table *before = key_tables();
  pi_notify_hook(PI_N_KEY_TABLES, 0, nullptr);
  EXPECT_EQ(ops(), (std::vector<int>{PI_OP_KEY_TABLE, PI_OP_KEY_TABLE2, PI_OP_KEY_TABLE3}));
  key_xlate_table *wrap = key_tables();
  ASSERT_NE(wrap, nullptr);
  ASSERT_STREQ(wrap->name, "wordwrap");
  key_xlate_table *main_table = wrap->next;
  ASSERT_NE(main_table, nullptr);
  EXPECT_EQ(main_table->name, nullptr);
  EXPECT_EQ(main_table->next, before);
  ASSERT_EQ(main_table->n_rows, 3);
  // Sorted by their bytes, as the key reader searches them.
  EXPECT_EQ(main_table->rows[0].key, 265);
  EXPECT_EQ(main_table->rows[1].key, 266);
  EXPECT_EQ(main_table->rows[2].key, 283);
  EXPECT_EQ(main_table->flags & KEY_TABLE_ACTIVE, KEY_TABLE_ACTIVE);
}

TEST_F(SetupTest, AFailedInitInstallsNothingAndLeavesTheCharacterTerminal) {
  spy().answers[PI_OP_INIT] = -1;
  term_driver_hook = nullptr;
  Args args({"prog", "-ini", "x.ini", "main"});
  EXPECT_EQ(sm_pi_setup(&args.argc, &args.argv), -1);
  EXPECT_EQ(ops(), std::vector<int>{PI_OP_INIT});
  EXPECT_EQ(pi_notify_hook, nullptr);
  EXPECT_EQ(term_driver_hook, &term_driver);
  EXPECT_EQ(installed_row(MUSDRVR_FUNC, "PI"), nullptr);
  // The character path still takes the ini option out.
  EXPECT_EQ(args.argc, 2);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_ARGC), 4) << "the application sees the arguments as they came";
}

TEST_F(SetupTest, TheModelDriverTakesTheIniOptionOutOfTheArguments) {
  pi_set_driver_entry(pi_model_driver);
  Args args({"prog", "-ini", "other.ini", "main"});
  ASSERT_EQ(sm_pi_setup(&args.argc, &args.argv), 0);
  EXPECT_EQ(args.argc, 2);
  EXPECT_STREQ(args.argv[1], "main");
  EXPECT_STREQ(cfg_ini_name(), "other.ini");
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_ARGC), 2) << "the application receives the stripped count";
  EXPECT_EQ(pi_get_driver_context(), &fw::pi::model::state());
}

// Without a driver the set-up still hands the arguments over as they came,
// before it takes the -ini pair out.
TEST_F(SetupTest, WithoutADriverTheApplicationKeepsTheArgumentsAsTheyCame) {
  pi_set_driver_entry(nullptr);
  Args args({"prog", "-ini", "x.ini", "word"});
  sm_pi_setup(&args.argc, &args.argv);
  EXPECT_EQ(args.argc, 2);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_ARGC), 4);
  EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, PR_ARGV, 2), "-ini");
  EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, PR_ARGV, 4), "word");
  EXPECT_EQ(sm_prop_get_m_str(PR_APPLICATION, PR_ARGV, 5), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
}

TEST_F(SetupTest, ToolbarOptionAtStartSetsBothMenuBits) {
  for (int on : {1, 0}) {
    fw::pi::reset();
    pi_set_driver_entry(spy_driver);
    const int before = sm_option(84, on);
    Args args({"prog"});
    ASSERT_EQ(sm_pi_setup(&args.argc, &args.argv), 0);
    const uint32_t bits = fw::pi::state().menu_tables->option_bits & (PI_MENU_TOOLBAR_SHOWN | PI_MENU_TOOLBAR_WANTED);
    EXPECT_EQ(bits, on ? (PI_MENU_TOOLBAR_SHOWN | PI_MENU_TOOLBAR_WANTED) : 0u) << on;
    sm_option(84, before);
  }
}

// A toolbar option set before set-up, while the hooks of an earlier set-up
// are in place, makes the menu tables on demand; set-up keeps those tables
// (and the bit the option set) instead of making new ones over them.
TEST_F(SetupTest, MenuTablesMadeBeforeSetUpAreTheOnesSetUpKeeps) {
  const int before = sm_option(84, 0);
  Args first({"prog"});
  ASSERT_EQ(sm_pi_setup(&first.argc, &first.argv), 0);
  fw::pi::reset();
  pi_set_driver_entry(spy_driver);
  pi_install_notify_hook(pi_notify_dispatch);
  sm_option(84, 1);
  pi_menu_tables &t = *fw::pi::state().menu_tables;
  ASSERT_NE(t.menus, nullptr) << "the option's notification makes the tables";
  const pi_index_table *menus = t.menus, *items = t.items, *tool_items = t.tool_items;
  Args args({"prog"});
  ASSERT_EQ(sm_pi_setup(&args.argc, &args.argv), 0);
  EXPECT_EQ(t.menus, menus);
  EXPECT_EQ(t.items, items);
  EXPECT_EQ(t.tool_items, tool_items);
  EXPECT_NE(t.option_bits & PI_MENU_TOOLBAR_WANTED, 0u);
  sm_option(84, before);
}

TEST_F(SetupTest, NoDriverIsMinusOneAndAnUnmadeIndexTableStopsAfterTheHooks) {
  pi_set_driver_entry(nullptr);
  Args args({"prog"});
  EXPECT_EQ(sm_pi_setup(&args.argc, &args.argv), -1);
  EXPECT_EQ(pi_notify_hook, nullptr);

  pi_set_driver_entry(spy_driver);
  fw::mem::fail_next_allocations(0);
  // The allocations of the first index table fail: the hooks stay.
  spy().actions[PI_OP_OPTIONS] = [](int, void *) {
    fw::mem::fail_next_allocations(1);
    return 0;
  };
  EXPECT_EQ(sm_pi_setup(&args.argc, &args.argv), -1);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(pi_notify_hook, &pi_notify_dispatch);
  EXPECT_EQ(fw::pi::state().menu_tables->popup_id, -1);
  // An index operation on the missing table answers as out of memory.
  int index = 0;
  EXPECT_EQ(pi_index_alloc(fw::pi::state().menu_tables->menus, nullptr, &index), nullptr);
}

TEST_F(SetupTest, InsertModeIsSetAndAsked) {
  key_set_insert_mode(0);
  EXPECT_EQ(pi_set_insert_mode(1), 2);
  EXPECT_EQ(key_insert_mode(), 1);
  EXPECT_EQ(pi_set_insert_mode(0), 1) << "another value only asks";
  EXPECT_EQ(pi_set_insert_mode(2), 1);
  EXPECT_EQ(key_insert_mode(), 0);
}

TEST_F(SetupTest, TextTranslationUsesScratchBuffersForShortTextsAndItsOwnForLongOnes) {
  const char *ten = "abcdefghij";
  EXPECT_EQ(pi_translate_text(1, ten), ten) << "no table: the text itself";
  static unsigned char upper[256];
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  unsigned char *before = sm_xlate_table(0, upper);
  const char *short_out = pi_translate_text(1, ten);
  EXPECT_STREQ(short_out, "ABCDEFGHIJ");
  EXPECT_NE(short_out, fw::pi::state().translate_buffer);
  const std::string long_text(300, 'x');
  const char *long_out = pi_translate_text(1, long_text.c_str());
  EXPECT_EQ(long_out, fw::pi::state().translate_buffer);
  EXPECT_EQ(std::string(long_out), std::string(300, 'X'));
  EXPECT_EQ(pi_translate_text(0, ten), ten) << "no input table";
  EXPECT_EQ(pi_translate_text(2, ten), ten);
  EXPECT_EQ(pi_translate_text(1, nullptr), nullptr);
  sm_xlate_table(0, before);
}

TEST_F(SetupTest, HelpModePutsTheDriversHookInTheSlotAndTakesItOutAgain) {
  help_tags().clear();
  spy().actions[PI_OP_HELP_HOOK_REC] = [](int, void *d) {
    auto *row = static_cast<reg_func_entry *>(d);
    *row = reg_func_entry{};
    row->function = reinterpret_cast<reg_func>(&record_tag);
    return 1;
  };
  fw::pi::state().driver_options->help_path = const_cast<char *>("/help");
  install_hooks();
  pi_notify_hook(PI_N_HELP, 1, nullptr);
  ASSERT_NE(reg_hook(EXTERNAL_HELP_FUNC), nullptr);
  EXPECT_EQ(reg_hook(EXTERNAL_HELP_FUNC)->function, reinterpret_cast<reg_func>(&record_tag));
  EXPECT_STREQ(fw::pi::state().help_state->book, "zuvl5");
  EXPECT_STREQ(fw::pi::state().help_state->directory, "/help");
  EXPECT_EQ(calls_of(PI_OP_HELP_QUIT).back().arg, 1);
  pi_notify_hook(PI_N_HELP, 0, nullptr);
  EXPECT_EQ(reg_hook(EXTERNAL_HELP_FUNC), nullptr);
  EXPECT_EQ(fw::pi::state().help_state->book, nullptr) << "the book before help mode";
  EXPECT_EQ(calls_of(PI_OP_HELP_QUIT).back().arg, 0);
  EXPECT_EQ(help_tags(), (std::vector<std::string>{"SM_RESERVED_QUIT_TAG", "SM_RESERVED_QUIT_TAG"}));
  fw::pi::state().driver_options->help_path = nullptr;
}

// Texts of up to 254 characters take a scratch buffer; longer ones the
// layer's own, grown only when a longer text comes.
TEST_F(SetupTest, TextTranslationBuffersAtTheirBounds) {
  static unsigned char upper[256];
  for (int i = 0; i < 256; ++i) upper[i] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
  unsigned char *before = sm_xlate_table(0, upper);
  pi_globals &g = fw::pi::state();
  struct Case {
    size_t length;
    bool own;
    int32_t size_after;  // of the layer's buffer
  } cases[] = {{253, false, 0}, {254, false, 0}, {255, true, 256}, {300, true, 301}, {260, true, 301}, {254, false, 301}};
  for (const Case &c : cases) {
    const std::string text(c.length, 'q');
    const char *out = pi_translate_text(1, text.c_str());
    EXPECT_EQ(out == g.translate_buffer, c.own) << c.length;
    EXPECT_EQ(std::string(out), std::string(c.length, 'Q')) << c.length;
    EXPECT_EQ(g.translate_size, c.size_after) << c.length;
  }
  // The layer's buffer stays where it was for a shorter text.
  const char *kept = pi_translate_text(1, std::string(256, 'a').c_str());
  EXPECT_EQ(kept, g.translate_buffer);
  EXPECT_EQ(pi_translate_text(1, std::string(280, 'a').c_str()), kept);
  sm_xlate_table(0, before);
}

// The rows are sorted as the key reader searches them, so that sequences
// with bytes above 127 are found as well as the others.
TEST_F(SetupTest, TheDriversKeyRowsAreFoundByTheKeyReader) {
  static pi_key_row rows[] = {
      {{0x85, 'a'}, 400, 0}, {{0x1B, 'b'}, 401, 0}, {{0xFF}, 402, 0},     {{0x01, 0x90}, 403, 0},
      {{0x00, 0x26, 1}, 404, 0}, {{0x01, 0x20}, 405, 0}, {{0x9F}, 406, 0}};
  spy().actions[PI_OP_KEY_TABLE] = [](int, void *d) { return give_rows(d, rows, 7); };
  pi_notify_dispatch(PI_N_KEY_TABLES, 0, nullptr);
  fw::exe::set_key_timeout(0);
  struct Case {
    std::vector<int> bytes;
    int key;
  } cases[] = {{{0x85, 'a'}, 400}, {{0x1B, 'b'}, 401},       {{0xFF}, 402}, {{0x01, 0x90}, 403},
               {{0x00, 0x26, 1}, 404}, {{0x01, 0x20}, 405}, {{0x9F}, 406}};
  for (const Case &c : cases) {
    fwtest::terminal_bytes().assign(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(sm_getkey(), c.key) << std::hex << c.bytes[0];
  }
  fw::exe::set_key_timeout(-1);
}

TEST_F(SetupTest, TheLayersScriptFunctionsCarryTheirFlags) {
  Args args({"prog"});
  ASSERT_EQ(sm_pi_setup(&args.argc, &args.argv), 0);
  struct Case {
    const char *name;
    int flags;
  } cases[] = {{"sm_adjust_area()", REG_F_EXPR | REG_F_DISCARD},
               {"sm_upd_select(i)", REG_F_EXPR},
               {"sm_n_upd_select(s)", REG_F_EXPR},
               {"sm_win_shrink()", REG_F_EXPR}};
  for (const Case &c : cases) {
    const reg_func_entry *row = installed_row(PROTO_FUNC, c.name);
    ASSERT_NE(row, nullptr) << c.name;
    EXPECT_EQ(row->flags, c.flags) << c.name;
    EXPECT_NE(row->function, nullptr) << c.name;
  }
}

// Help mode keeps the book, the directory and the help hook that were there
// before, and gives all three back when it ends; a driver without a hook
// record leaves the slot as it was.
TEST_F(SetupTest, HelpModeGivesBackWhatWasThereBefore) {
  help_tags().clear();
  static reg_func_entry earlier{"earlier", reinterpret_cast<reg_func>(&record_tag), REG_IMPL_NATIVE, 0, 0, 0};
  sm_install(EXTERNAL_HELP_FUNC, &earlier, nullptr);
  pi_help_set_book("guide");
  pi_help_set_collection_dir("/before");
  fw::pi::state().driver_options->help_path = const_cast<char *>("/help");
  install_hooks();
  for (bool driver_has_hook : {true, false}) {
    spy().actions[PI_OP_HELP_HOOK_REC] = [driver_has_hook](int, void *d) {
      if (!driver_has_hook) return 0;
      auto *row = static_cast<reg_func_entry *>(d);
      *row = reg_func_entry{};
      row->function = reinterpret_cast<reg_func>(&record_tag);
      return 1;
    };
    pi_notify_hook(PI_N_HELP, 1, nullptr);
    EXPECT_STREQ(pi_help_book(), driver_has_hook ? "zuvl5" : "guide");
    EXPECT_STREQ(pi_help_collection_dir(), driver_has_hook ? "/help" : "/before");
    ASSERT_NE(reg_hook(EXTERNAL_HELP_FUNC), nullptr);
    if (driver_has_hook) {
      EXPECT_NE(reg_hook(EXTERNAL_HELP_FUNC)->name, earlier.name);
    }
    pi_notify_hook(PI_N_HELP, 0, nullptr);
    EXPECT_STREQ(pi_help_book(), "guide") << driver_has_hook;
    EXPECT_STREQ(pi_help_collection_dir(), "/before") << driver_has_hook;
    ASSERT_NE(reg_hook(EXTERNAL_HELP_FUNC), nullptr) << driver_has_hook;
    EXPECT_STREQ(reg_hook(EXTERNAL_HELP_FUNC)->name, "earlier") << driver_has_hook;
  }
  EXPECT_EQ(help_tags().size(), 2u) << "the quit tag at the start and the end of the driver's help mode";
  fw::pi::state().driver_options->help_path = nullptr;
  int none = 0;
  sm_install(EXTERNAL_HELP_FUNC, nullptr, &none);
}
