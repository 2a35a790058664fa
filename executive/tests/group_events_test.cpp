// Group entry, exit and validation, and the exit cascade, through the
// application's default group function and a group's own functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/entry_exit.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/tests/exe_fixture.h"
#include "executive/screen_open.h"
#include "executive/screen_upkeep.h"
#include "script/registry.h"

using namespace fwtest;

namespace {

// Checks which group and field functions run, and in what order, as the cursor enters, leaves and
// validates groups on a form of six elements. Stub functions append to one shared log, which the
// tests clear just before the step they examine and then compare with the expected calls. Two
// globals steer the groups' own function: what it answers and where it moves the cursor. SetUp
// resets the log and the globals before it opens the form and installs the stubs. Besides the log,
// the tests watch the screen's current group number, where 0 means no group.
std::vector<std::string> &events() {
  static std::vector<std::string> v;
  return v;
}
int g_answer = 0;       // what the group's own functions answer
int g_move_to = 0;      // element the entry function moves the cursor to (0: none)
int g_seen_flags = 0;

// Flags with neither the entry nor the exit bit count as a validation.
std::string kind_of(int flags) {
  if (flags & K_ENTRY) return "enter";
  if (flags & K_EXIT) return "exit";
  return "validate";
}

int default_group(const char *name, int flags) {
  events().push_back("default " + kind_of(flags) + " " + name);
  g_seen_flags = flags;
  // While a group function runs, the current event must describe that same call, with equal flags
  // and name.
  const grp_func_event *ev = grp_current_event();
  EXPECT_TRUE(ev && ev->flags == flags && std::string(ev->name) == name);
  return 0;
}
int own_group(const char *name, int flags) {
  events().push_back("own " + kind_of(flags) + " " + name);
  // The move happens inside the entry call, so grp_enter finds the cursor elsewhere when the
  // function returns.
  if (g_move_to) sm_gofield(g_move_to);
  return g_answer;
}
int field_func(int field, char *, int, int flags) {
  // Validation calls are left out of the log, so the expected lists hold only field entries and
  // exits.
  if (flags & (K_ENTRY | K_EXIT)) events().push_back("field " + kind_of(flags) + " " + std::to_string(field));
  return 0;
}

void install_group_func(const char *name) {
  reg_func_entry row{name, fw::script::reg_fn(&own_group), REG_IMPL_NATIVE, 0, 0, 0};
  // The number of rows is passed by address, here a single row.
  int count = 1;
  sm_install(GROUP_FUNC, &row, &count);
}

// Elements: a (1), group "g" over a radio field of three elements (2-4),
// group "h" over one check box (5), z (6).
grp_record *group_over(scr_record *s, const char *name, fld_record *f, uint8_t flags) {
  auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
  ext_edit_set_str(&g->ext, ED_NAMED, name);
  // Entry, exit and validation all name the same function, which tells them apart by its flags.
  ext_edit_set_str(&g->ext, ED_FE_CPROG, "own");
  ext_edit_set_str(&g->ext, ED_FX_CPROG, "own");
  ext_edit_set_str(&g->ext, ED_CPROG, "own");
  g->gflags = flags;
  EXPECT_EQ(scr_append_group(s, g), 0);
  EXPECT_EQ(fld_group_attach(f, g), 0);
  return g;
}

class GroupEventsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    events().clear();
    g_answer = g_move_to = g_seen_flags = 0;
    library()["form"] = [] {
      scr_record *s = new_screen(12, 40);
      add_field(s, 1, 1, 5, 1, "a");
      group_over(s, "g", add_field(s, 3, 1, 1, 3, nullptr, WT_RADIO), GF_SINGLE | GF_EMPTYABLE);
      group_over(s, "h", add_field(s, 7, 1, 1, 1, nullptr, WT_CHECK), 0);
      add_field(s, 9, 1, 5, 1, "z");
      // Derives the groups' member ranges and counts, which group_over leaves unset. Afterwards g
      // is group 1 and h is group 2.
      edit_groups_rebuild(s);
      return s;
    };
    ASSERT_EQ(sm_r_window("form", 0, 0), 0);
    // The stubs go in after the window is open, so nothing that runs during the opening reaches
    // the log.
    reg_install_single(DFLT_GROUP_FUNC, fw::script::reg_fn(&default_group));
    reg_install_single(DFLT_FIELD_FUNC, fw::script::reg_fn(&field_func));
    install_group_func("own");
  }
  // sm_gofield only moves the cursor; inp_sync_position then runs the exit and entry events that
  // the move calls for. Tests that want the entry still pending call sm_gofield alone.
  void go(int element) {
    ASSERT_EQ(sm_gofield(element), 0);
    inp_sync_position(0, 0);
  }
  scr_record *screen() { return exe_current_screen(); }
};

TEST_F(GroupEventsTest, CursorEnteringAndLeavingAGroupRunsItsEvents) {
  go(1);
  events().clear();
  go(2);
  // On entry the default function runs before the group's own, and on exit the own one runs first,
  // so the two calls nest. Field functions get the base field number, 2 for elements 2 to 4.
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 1", "default enter g", "own enter g", "field enter 2"}));
  EXPECT_EQ(screen()->cur_group_no, 1);
  EXPECT_TRUE(g_seen_flags & K_ENTRY);
  events().clear();
  go(3);  // another item of the same group (field 2's second element): field events only
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "field enter 2"}));
  events().clear();
  go(6);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "own exit g", "default exit g", "field enter 6"}));
  EXPECT_EQ(screen()->cur_group_no, 0);
}

TEST_F(GroupEventsTest, EntryResults) {
  struct Case {
    int answer, move_to;
    int want_result, want_entered, want_element;
  } cases[] = {
      {0, 0, 0, 1, 3},    // nothing to say
      {1, 0, -2, 1, 3},   // refused, the cursor stays and the group is entered
      {7, 0, -2, 1, 2},   // any other answer sends the cursor to the first member
      {0, 5, -1, 0, 5},   // the function moved into another group: not entered
  };
  for (const Case &c : cases) {
    go(1);
    // Moves without the sync, so the group's entry is still to come and grp_enter below is what
    // runs it.
    ASSERT_EQ(sm_gofield(3), 0);
    g_answer = c.answer;
    g_move_to = c.move_to;
    EXPECT_EQ(grp_enter(K_OTHER), c.want_result) << c.answer << " " << c.move_to;
    EXPECT_EQ(screen()->cur_group_no, c.want_entered) << c.answer << " " << c.move_to;
    EXPECT_EQ(screen()->cur_elem->number, c.want_element) << c.answer << " " << c.move_to;
    // Neutral answers and no current group let the go(1) of the next row move without a refusal or
    // a leftover group exit.
    g_answer = g_move_to = 0;
    screen()->cur_group_no = 0;
  }
}

TEST_F(GroupEventsTest, ValidationAndExitRefusals) {
  // An unknown group name gives -2, which keeps it apart from the -1 of a group that refuses.
  EXPECT_EQ(sm_n_gval("nope"), -2);
  g_answer = -1;
  EXPECT_EQ(sm_n_gval("h"), -1);
  g_answer = 0;
  events().clear();
  EXPECT_EQ(sm_n_gval("h"), 0);
  // The default function follows only because the group's own function answered 0.
  EXPECT_EQ(events(), (std::vector<std::string>{"own validate h", "default validate h"}));
  EXPECT_TRUE(screen()->group_table[2]->gflags & 0x20) << "the group is marked validated";
  // A refused exit leaves the group anyway, with -1.
  go(5);
  ASSERT_EQ(screen()->cur_group_no, 2);
  // The particular value is not passed on: -3 comes back as -1.
  g_answer = -3;
  EXPECT_EQ(grp_exit_pending(K_OTHER, 0), -1);
  EXPECT_EQ(screen()->cur_group_no, 0);
}

TEST_F(GroupEventsTest, ExitCascadeLeavesTheGroupOnlyForATargetOutsideIt) {
  go(2);
  events().clear();
  // Index 3 is element 4, still inside g (2 to 4), so only the field is left.
  EXPECT_EQ(grp_exit_toward(K_OTHER, 0, screen()->elem_table[3]), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2"}));
  EXPECT_EQ(screen()->cur_group_no, 1);
  events().clear();
  // Index 5 is element 6, outside g. The field's exit has already run and is not repeated.
  EXPECT_EQ(grp_exit_toward(K_OTHER, 0, screen()->elem_table[5]), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"own exit g", "default exit g"}));
  EXPECT_EQ(screen()->cur_group_no, 0);
  // With validation a refusing group refuses the move; its exit does not run.
  go(5);
  events().clear();
  g_answer = -1;
  // A null target lies outside the group. The group's own function refuses, so neither the default
  // validation nor the group's exit follows.
  EXPECT_EQ(grp_exit_toward(K_OTHER, 1, nullptr), -1);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 5", "own validate h"}));
}

TEST_F(GroupEventsTest, ScreenValidationValidatesEachGroupOnce) {
  events().clear();
  EXPECT_EQ(sm_s_val(), 0);
  // g has three elements but is validated once, and the groups are taken in table order.
  EXPECT_EQ(events(), (std::vector<std::string>{"own validate g", "default validate g", "own validate h",
                                                "default validate h"}));
  g_answer = -1;
  EXPECT_EQ(sm_s_val(), -1);
}

TEST_F(GroupEventsTest, ASilentScreenRunsNoGroupEvents) {
  go(1);
  // With this flag set, entry and exit still keep cur_group_no up to date but call no functions.
  screen()->sflags |= SF_NOT_SHOWN;
  events().clear();
  ASSERT_EQ(sm_gofield(2), 0);
  EXPECT_EQ(grp_enter(K_OTHER), 0);
  EXPECT_EQ(screen()->cur_group_no, 1) << "the group is recorded as entered";
  EXPECT_EQ(grp_exit_toward(K_OTHER, 1, nullptr), 0);
  EXPECT_EQ(screen()->cur_group_no, 0);
  EXPECT_TRUE(events().empty());
}

TEST_F(GroupEventsTest, ClearingAGroupKeepsClearProtectedSelections) {
  sm_o_bitop(2, 2, BIT_SET, N_SELECTED);
  sm_o_bitop(2, 2, BIT_SET, N_CPROTECT);
  sm_o_bitop(5, 1, BIT_SET, N_SELECTED);
  // Clearing reports success although the protected occurrence 2 stays selected. It goes only
  // after the protection is taken off below.
  EXPECT_EQ(edit_group_clear(1), 0);
  EXPECT_EQ(edit_is_item_selected(2, 2), 1);
  sm_o_bitop(2, 2, BIT_CLR, N_CPROTECT);
  EXPECT_EQ(edit_group_clear(1), 0);
  EXPECT_EQ(edit_is_item_selected(2, 2), 0);
  EXPECT_EQ(edit_group_clear(2), 0);
  EXPECT_EQ(edit_is_item_selected(5, 1), 0);
}


TEST_F(GroupEventsTest, LeavingByAKeyWhoseGroupAsksLeavesTheGroupToo) {
  constexpr int kKey = 'q';
  go(2);
  events().clear();
  ASSERT_EQ(inp_leave_field(kKey, K_NORMAL, 0), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2"}));
  EXPECT_EQ(screen()->cur_group_no, 1) << "an ordinary key leaves only the field";
  // The field exit has already run, so the cursor is put back to make a second exit possible.
  go(2);
  events().clear();
  // The key option is the only difference from the first call, so the added group events come from
  // it.
  sm_keyoption(kKey, KEY_GROUP, 0x0C);
  ASSERT_EQ(inp_leave_field(kKey, K_NORMAL, 0), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "own exit g", "default exit g"}));
  EXPECT_EQ(screen()->cur_group_no, 0);
}


TEST_F(GroupEventsTest, AdvancingByAKeyWhoseGroupAsksValidatesTheGroup) {
  constexpr int kKey = 'q';
  sm_keyoption(kKey, KEY_GROUP, 0x0C);
  go(2);
  events().clear();
  g_answer = -1;
  int key = kKey;
  // The group's own refusal drops the key before the default validation is reached.
  EXPECT_EQ(inp_key_advance(&key, 0), INP_DROP);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "own validate g"}));
  go(2);
  events().clear();
  g_answer = 0;
  // The key is passed by address, so it is set again rather than relied on after the first call.
  key = kKey;
  EXPECT_NE(inp_key_advance(&key, 0), INP_DROP);
  EXPECT_EQ(events(), (std::vector<std::string>{"field exit 2", "own validate g", "default validate g"}));
}

}  // namespace
