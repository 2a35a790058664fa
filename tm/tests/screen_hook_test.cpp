// The screen-manager hook: default transaction names, screen entry, exit
// and expose, and which screen an op runs on.
#include <string>

#include "executive/event_hooks.h"
#include "screen/object_ids.h"
#include "script/registry.h"
#include "tm/command.h"
#include "tm/screen_hook.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {
namespace {

// Drives the hook that ties transactions to a screen's life: entry starts the screen's default
// transaction, exit finishes those started on it, and expose on entry makes the default current
// again. The three values are bits that callers combine, so entry with expose is 0x180. Tests call
// the hook directly or through the executive's event, then read the transaction list and the
// current transaction. Entry needs a screen with table views, which the fixture provides.
constexpr int kEntry = 0x80, kExit = 0x10, kExpose = 0x100;

class ScreenHook : public BiTest {
 protected:
  void SetUp() override {
    BiTest::SetUp();
    // The fixture's own transaction is not the screen's.
    fw::tm::reset();
    // Entry starts a transaction only on a screen that has table views, so every test needs this
    // one in place.
    orders_ = updatable("orders");
    member(orders_, "id", "id");
  }
  // The default name contains the screen's object id, so tests ask for it rather than spell it
  // out.
  std::string dflt() { return tm_screen_tran_name(s_); }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    // Inserting at the front reverses the linked list: third, second, first comes back as first,
    // second, third.
    for (tm_transaction *t = state().transactions; t; t = t->next) out.insert(out.begin(), t->name);
    return out;
  }
  obj_table_view *orders_ = nullptr;
};

TEST_F(ScreenHook, DefaultNameIsIdAndBaseNameWithBlanksAsUnderscores) {
  const std::string id = std::to_string(obj_id_of(0, s_));
  // The name is the object id, an underscore and the part after the last slash, with blanks and
  // tabs turned into underscores. "forms/sub dir/my form" thus ends in "_my_form". The whole is
  // cut to 31 characters.
  struct Case {
    const char *screen;
    std::string expect;
  } cases[] = {
      {"orders", id + "_orders"},
      {"forms/sub dir/my form", id + "_my_form"},
      {"a\tb c", id + "_a_b_c"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", (id + "_abcdefghijklmnopqrstuvwxyz0123456789").substr(0, 31)},
  };
  // The loop points the screen's name at constant texts, so the screen's own pointer is kept and
  // put back. The checks inside are EXPECT, which lets a failing case still reach that line.
  char *saved = s_->name;
  for (const Case &c : cases) {
    s_->name = const_cast<char *>(c.screen);
    EXPECT_EQ(std::string(tm_screen_tran_name(s_)), c.expect) << c.screen;
    char small[8];
    // Eight bytes hold seven characters and the terminating zero.
    tm_screen_tran_name_buf(s_, small, sizeof small);
    EXPECT_EQ(std::string(small), c.expect.substr(0, 7));
  }
  s_->name = saved;
}

TEST_F(ScreenHook, EntryStartsTheDefaultTransactionAndExitFinishesAll) {
  EXPECT_EQ(sm_tm_scr_func(kEntry), 0);
  ASSERT_EQ(names(), std::vector<std::string>({dflt()}));
  // A script starts a second one for the same screen.
  ASSERT_EQ(sm_tm_command("start second"), 0);
  tm_transaction *second = state().current;
  ASSERT_NE(second, nullptr) << names().size() << " " << (s().shown.empty() ? "" : s().shown.back());
  ASSERT_EQ(names().size(), 2u);
  char buf[32] = {};
  // tm_screen_tran_find may write to its argument: a name it finds stays, and one it does not find
  // is emptied. That is why a writable buffer is passed.
  std::snprintf(buf, sizeof buf, "%s", dflt().c_str());
  EXPECT_EQ(tm_screen_tran_find(buf), 1);
  EXPECT_EQ(sm_tm_scr_func(kExit), 0);
  EXPECT_TRUE(names().empty());
  buf[0] = 'x', buf[1] = '\0';
  EXPECT_EQ(tm_screen_tran_find(buf), 0);
  EXPECT_STREQ(buf, "");
}

// The model is registered as a plain function and cannot capture anything, so it records through a
// global.
std::vector<std::string> g_finished;
int finish_model(int event) {
  // The name is copied because the transaction is freed after it finishes.
  if (event == TM_FINISH && state().current) g_finished.push_back(state().current->name);
  return TM_PROCEED;
}

// The third transaction is current when the screen exits, so the default coming first shows that
// exit picks it by name, not by being current.
TEST_F(ScreenHook, ExitFinishesTheDefaultTransactionFirst) {
  reg_func_entry row{"finish_model(i)", fw::script::reg_fn(&finish_model), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
  int count = 1;
  sm_install(PROTO_FUNC, &row, &count);
  set(&s_->ext, {{DM_TRAN_MODEL, "finish_model"}});
  g_finished.clear();
  ASSERT_EQ(sm_tm_scr_func(kEntry), 0);
  ASSERT_EQ(sm_tm_command("start second"), 0);
  ASSERT_EQ(sm_tm_command("start third"), 0);
  ASSERT_EQ(names().size(), 3u);
  EXPECT_EQ(sm_tm_scr_func(kExit), 0);
  // The model must stay registered until exit is over, since exit is what sends it TM_FINISH.
  fw::script::registry_reset();
  EXPECT_TRUE(names().empty());
  ASSERT_EQ(g_finished.size(), 3u);
  EXPECT_EQ(g_finished[0], dflt());
}

TEST_F(ScreenHook, ExposeMakesTheDefaultCurrentAgainAndOtherCombinationsDoNothing) {
  ASSERT_EQ(sm_tm_scr_func(kEntry), 0);
  tm_transaction *mine = state().current;
  ASSERT_EQ(sm_tm_command("start other"), 0);
  ASSERT_NE(state().current, mine);
  // Exit with expose neither finishes transactions nor changes the current one; only entry with
  // expose selects the default.
  EXPECT_EQ(sm_tm_scr_func(kExit | kExpose), 0);
  EXPECT_NE(state().current, mine);
  EXPECT_EQ(sm_tm_scr_func(kEntry | kExpose), 0);
  EXPECT_EQ(state().current, mine);
  // Already current: nothing changes.
  EXPECT_EQ(sm_tm_scr_func(kEntry | kExpose), 0);
  EXPECT_EQ(state().current, mine);
}

TEST_F(ScreenHook, ScreensWithoutTableViewsOrWithRootNoneGetNoTransaction) {
  set(&s_->ext, {{DM_ROOT, "-none-"}});
  EXPECT_EQ(sm_tm_scr_func(kEntry), 0);
  EXPECT_TRUE(names().empty());
  scr_record *plain = fwtest::new_screen("plain", 10, 40);
  exe_set_current_screen(plain);
  EXPECT_EQ(tm_sm_hook(TM_HOOK_SCREEN, kEntry, 0, 0, nullptr), 0);
  EXPECT_TRUE(names().empty());
  // The current screen is switched back before the plain one is freed, so it does not point at
  // freed memory.
  exe_set_current_screen(s_);
  fwtest::free_screen(plain);
}

TEST_F(ScreenHook, BusyCommandIsReportedAndLeavesTransactions) {
  // Setting the flag by hand imitates a command in progress. The start is then refused, but the
  // hook still returns 0 and only the trace tells of it.
  state().command.busy = true;
  EXPECT_EQ(sm_tm_scr_func(kEntry), 0);
  state().command.busy = false;
  EXPECT_TRUE(names().empty());
  bool told = false;
  for (auto &[kind, text] : s().traced) told |= text.find("mkitso: sm_tm_scr_func") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(ScreenHook, OpsRunOnTheScreenOfTheirObjectAndRestoreTheCurrentOne) {
  ASSERT_EQ(sm_tm_scr_func(kEntry), 0);
  fld_record *id = tm_tv_first_member(orders_);
  scr_record *plain = fwtest::new_screen("plain", 10, 40);
  // Another screen is made current on purpose: the hook has to go to the screen of the field it is
  // given and afterwards return to this one.
  exe_set_current_screen(plain);
  state().current->mode = TM_UPDATE_MODE;
  EXPECT_EQ(tm_sm_hook(TM_HOOK_UPDATE_MODE, 0, 0, 0, id), 1);
  EXPECT_EQ(exe_current_screen(), plain);
  state().current->mode = TM_VIEW_MODE;
  EXPECT_EQ(tm_sm_hook(TM_HOOK_UPDATE_MODE, 0, 0, 0, id), 0);
  // A screen without table views answers 0 whatever the mode.
  fld_record *other = fwtest::add_field(plain, 1, 1, 5, 1, "x");
  state().current->mode = TM_UPDATE_MODE;
  EXPECT_EQ(tm_sm_hook(TM_HOOK_UPDATE_MODE, 0, 0, 0, other), 0);
  EXPECT_EQ(tm_sm_hook(TM_HOOK_SCREEN_FUNC, 0, 0, 0, nullptr), 0);
  exe_set_current_screen(s_);
  fwtest::free_screen(plain);
}

TEST_F(ScreenHook, InstalledHookHearsTheExecutive) {
  ASSERT_EQ(tm_install_hooks(1), 0);
  EXPECT_NE(tm_object_hook, nullptr);
  EXPECT_NE(tm_field_hook, nullptr);
  exe_tell_screen_event(kEntry, s_->name);
  EXPECT_EQ(names(), std::vector<std::string>({dflt()}));
  exe_tell_screen_event(kExit, s_->name);
  EXPECT_TRUE(names().empty());
  // The hooks are global pointers and would otherwise stay in force for later tests.
  tm_install_hooks(0);
  EXPECT_EQ(tm_object_hook, nullptr);
  EXPECT_EQ(edit_change_hook, nullptr);
}

}  // namespace
}  // namespace fw::tm::test
