// Validation called directly: the answer rules of field functions, the
// validation script, continue mode, validating by object id and name, and
// the item selection and group walks the validation module keeps.
#include <string>
#include <vector>

#include "display/tab_decks.h"
#include "executive/event_hooks.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/events.h"
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "screen/texts_boxes.h"
#include "executive/screen_upkeep.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_ids.h"
#include "script/vorl_call.h"

using namespace fwtest;

namespace {

// What a field function answers and whether it moves the cursor first.
struct Answer {
  int value = 0;
  bool move = false;
  int calls = 0;
  std::string text{};
  int flags = 0;
};
Answer &answer() {
  static Answer a;
  return a;
}
int scripted(int, char *text, int, int flags) {
  Answer &a = answer();
  ++a.calls;
  a.text = text ? text : "";
  a.flags = flags;
  if (a.move) sm_gofield(1);
  return a.value;
}

void install_field_func(const char *name, int (*fn)(int, char *, int, int)) {
  reg_func_entry row{name, fw::script::reg_fn(fn), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(FIELD_FUNC, &row, &count);
}

int current_element() {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->number : 0;
}

// The validation script of a field: its own source lines as edits of type 40,
// run with the field-function arguments.
void set_validation_script(fld_record *f, std::vector<std::string> lines) {
  std::vector<uint8_t> packed;
  for (const std::string &line : lines) {
    packed.push_back(static_cast<uint8_t>(line.size() + 3));
    packed.push_back(40);
    packed.insert(packed.end(), line.begin(), line.end());
    packed.push_back(0);
  }
  packed.push_back(0);
  ASSERT_EQ(ext_edit_replace_type(&f->ext, 40, packed.data()), 0);
}

// Fails every validation call; entry and exit pass.
int refuse(int, char *, int, int flags) { return (flags & (K_ENTRY | K_EXIT)) ? 0 : 5; }

int bridge_answer = 0;
int bridge(int op, void *, void *) { return op == BRIDGE_EV_FIELD_VALID ? bridge_answer : 0; }

std::vector<int> &events() {
  static std::vector<int> e;
  return e;
}
int record_event(int cls, int sub, void *, int) {
  if (cls == EXE_EV_FIELD) events().push_back(sub);
  return 0;
}

}  // namespace

class ValidationTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    answer() = Answer{};
    events().clear();
    bridge_answer = 0;
    install_field_func("check", &scripted);
    install_field_func("refuse", &refuse);
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    // Elements: 1 "a" (required), 2 "b" (field function "check"), 3-5 "arr"
    // of three elements, 6 the push button "ok", 7 "c" (validation script).
    library()["v"] = [] {
      scr_record *s = new_screen();
      fld_record *a = add_field(s, 1, 1, 5, 1, "a");
      a->elems[0].eflags[0] |= EF0_REQUIRED;
      fld_record *b = add_field(s, 2, 1, 5, 1, "b");
      ext_edit_set_str(&b->ext, ED_CPROG, "check");
      add_field(s, 3, 1, 4, 3, "arr");
      fld_record *ok = add_field(s, 6, 1, 4, 1, "ok", WT_PUSH);
      ext_edit_set_str(&ok->ext, ED_CPROG, "refuse");
      fld_record *c = add_field(s, 7, 1, 5, 1, "c");
      set_validation_script(c, {"parms f, t, o, fl", "return 0"});
      return s;
    };
    ASSERT_EQ(sm_jform("v"), 0);
  }
  void TearDown() override {
    bridge_event_hook = nullptr;
    exe_set_event_hook(nullptr);
    fw::props::registry_reset();
    fw::props::app_reset();
    ExecTest::TearDown();
  }
};

TEST_F(ValidationTest, FieldFunctionAnswerRules) {
  struct Case {
    int start;  // element the cursor is on before the call
    int flags, value;
    bool move;
    int result;
    int cursor_after;
  } cases[] = {
      {3, K_USER, 0, false, 0, 3},           // valid
      {3, K_USER, 1, false, -2, 3},          // 1 is no pass outside an exit
      {2, K_USER, 5, false, -2, 2},          // any other answer: invalid
      {3, K_USER, 5, false, -1, 2},          // ... with the cursor taken to the field (a move: +1)
      {3, K_USER, 0, true, 1, 1},            // moved the cursor: counts as a change
      {2, K_ENTRY, 5, false, 0, 2},          // entry and exit calls fail nothing
      {3, K_EXIT, 1, false, 1, 3},           // 1 in an exit call comes back at once
      {2, K_EXIT, 5, false, 0, 2},
  };
  for (const Case &c : cases) {
    sm_gofield(c.start);
    answer() = Answer{c.value, c.move};
    EXPECT_EQ(val_run_field_func("check", 2, "x", 1, c.flags), c.result) << c.flags << "/" << c.value;
    EXPECT_EQ(current_element(), c.cursor_after) << c.flags << "/" << c.value;
    EXPECT_EQ(answer().calls, 1);
  }
  // No default field function installed: nothing runs. (A name that no
  // function has goes to the script language, which reports it.)
  EXPECT_EQ(val_run_field_func(nullptr, 2, "x", 1, K_USER), 0);
}

TEST_F(ValidationTest, RequiredFieldAndTheValidatedMark) {
  sm_gofield(3);
  EXPECT_EQ(sm_fval(1), -1);
  EXPECT_EQ(current_element(), 1);  // the cursor goes to the invalid field
  ASSERT_FALSE(messages().empty());
  EXPECT_NE(messages().back().find(sm_msg_get(SM_RENTRY)), std::string::npos);
  // Without a label on the screen the message names the field.
  EXPECT_NE(messages().back().find(": a"), std::string::npos) << messages().back();

  sm_putfield(2, "ab");
  EXPECT_EQ(sm_fval(2), 0);
  EXPECT_EQ(answer().calls, 1);
  EXPECT_EQ(answer().text, "ab");
  // Validated and unchanged: the content checks do not run again, the
  // field function does.
  scr_record *s = exe_current_screen();
  s->elem_table[1]->eflags[1] |= EF1_MUST_FILL;
  EXPECT_EQ(sm_fval(2), 0);
  EXPECT_EQ(answer().calls, 2);
  EXPECT_TRUE(answer().flags & K_VALIDED);
  // A change clears the mark and the checks run again.
  sm_putfield(2, "abc");
  EXPECT_EQ(sm_fval(2), -1);
  EXPECT_EQ(answer().calls, 2);
}

TEST_F(ValidationTest, ValidationScriptAnswers) {
  struct {
    const char *answer;  // added to what the arguments give: 0 for field 7, occurrence 1
    int result;
    bool cursor_moves;
  } cases[] = {{"+ 0", 0, false}, {"+ 1", -1, false}, {"- 3", -1, true}};
  for (auto &c : cases) {
    fld_record *f = exe_current_screen()->elem_table[6]->field;
    set_validation_script(f, {"parms f, t, o, fl", std::string("return f + o - 8 ") + c.answer});
    sm_gofield(3);
    sm_putfield(7, "hello");  // clears the validated mark
    EXPECT_EQ(sm_fval(7), c.result) << c.answer;
    EXPECT_EQ(current_element(), c.cursor_moves ? 7 : 3) << c.answer;
  }
}

TEST_F(ValidationTest, ContinueModeLetsAHookAnswerOnePass) {
  bridge_event_hook = &bridge;
  bridge_answer = 1;
  sm_putfield(1, "ab");
  EXPECT_EQ(val_fld_occ(1, 0, K_USER), -1);
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_GOFIELD_CONTINUE_VAL, 1), 0);
  EXPECT_EQ(val_fld_occ(1, 0, K_USER), 1);
  // The field's own function clears an accepted 1: it does not carry on.
  sm_putfield(2, "ab");
  EXPECT_EQ(val_fld_occ(2, 0, K_USER), 0);
  bridge_answer = 2;
  EXPECT_EQ(val_fld_occ(1, 0, K_USER), -1);
  sm_prop_set_int(PR_APPLICATION, PR_GOFIELD_CONTINUE_VAL, 0);
}

TEST_F(ValidationTest, EventHookHearsOfEntryExitAndValidation) {
  exe_set_event_hook(&record_event);
  sm_gofield(2);
  val_field_enter(K_OTHER);
  EXPECT_EQ(val_field_exit(K_NORMAL, 1), 0);
  EXPECT_EQ(events(), (std::vector<int>{0, 2, 1}));
}

TEST_F(ValidationTest, ScreenValidationSkipsPushButtonsUnlessAsked) {
  sm_putfield(1, "x");
  EXPECT_EQ(sm_s_val(), 0);  // the push button, whose function refuses, is not validated
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_VALIDATE_PUSHBUTTONS, 1), 0);
  EXPECT_EQ(sm_s_val(), -1);
  EXPECT_EQ(current_element(), 6);
  sm_prop_set_int(PR_APPLICATION, PR_VALIDATE_PUSHBUTTONS, 0);
}

TEST_F(ValidationTest, ValidateByIdAndByName) {
  const int screen = sm_prop_id_screen("v", 0);
  const int a = sm_prop_id_widget(PR_CURSCREEN, "a");
  ASSERT_GT(screen, 0);
  ASSERT_GT(a, 0);
  EXPECT_EQ(sm_validate(a), -1);       // required and empty
  EXPECT_EQ(sm_validate(screen), -1);  // the screen fails on it too
  EXPECT_EQ(sm_validate(123456), -2);
  EXPECT_EQ(sm_validate(PR_APPLICATION), -2);
  sm_putfield(1, "x");
  EXPECT_EQ(sm_validate(a), 0);
  EXPECT_EQ(sm_validate(screen), 0);
  EXPECT_EQ(sm_n_validate("v"), 0);

  // Occurrence and element subscripts of a name.
  sm_i_putfield("arr", 2, "bb");
  struct {
    const char *name;
    int result;
  } cases[] = {{"arr", 0}, {"arr[2]", 0}, {"arr[[3]]", 0}, {"arr[[4]]", -2}, {"arr[[0]]", -2},
               {"arr[2", -2}, {"nosuch", -2}, {"a[1]", 0}};
  for (auto &c : cases) EXPECT_EQ(sm_n_validate(c.name), c.result) << c.name;
  scr_record *s = exe_current_screen();
  s->elem_table[3]->eflags[0] |= EF0_REQUIRED;  // arr's second element
  EXPECT_EQ(sm_n_validate("arr[[2]]"), 0);      // it holds "bb"
  EXPECT_EQ(sm_n_validate("arr[3]"), 0);         // occurrence 3 is its own element, not required
  s->elem_table[4]->eflags[0] |= EF0_REQUIRED;
  EXPECT_EQ(sm_n_validate("arr[[3]]"), 0);  // validated above and unchanged
  sm_i_putfield("arr", 3, "q");
  sm_i_putfield("arr", 3, "");  // a change clears the validated mark
  EXPECT_EQ(sm_n_validate("arr[[3]]"), -1);

  // A box that is neither a grid nor a tab deck cannot be validated.
  obj_box *box = scr_box_new(s, 8, 0, 9, 10, 7);
  ASSERT_NE(box, nullptr);
  const int box_id = obj_id_get(PROP_SPACE_API, OBJ_BOX, box);
  EXPECT_EQ(sm_validate(box_id), -2);
}

TEST_F(ValidationTest, ValidateAnOccurrenceById) {
  scr_record *s = exe_current_screen();
  const int arr = obj_id_get(PROP_SPACE_API, OBJ_FIELD, s->elem_table[2]->field);
  const int screen = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  s->elem_table[3]->eflags[0] |= EF0_REQUIRED;
  EXPECT_EQ(val_obj_occ(arr, PROP_SPACE_API, 1), 0);
  EXPECT_EQ(val_obj_occ(arr, PROP_SPACE_API, 2), -1);
  EXPECT_EQ(val_obj_occ(screen, PROP_SPACE_API, 1), -2);
  EXPECT_EQ(val_obj_occ(999999, PROP_SPACE_API, 1), -1);
}

// Selection and group walks.
namespace {

std::vector<std::pair<int, int>> &walked() {
  static std::vector<std::pair<int, int>> w;
  return w;
}
int note(int field, int occ, void *data) {
  walked().emplace_back(field, occ);
  return data && *static_cast<int *>(data) == static_cast<int>(walked().size());
}

}  // namespace

class SelectionTest : public ExecTest {
 protected:
  // Group "radio" (single) over r1 (3 radio buttons); group "checks"
  // (multiple) over c1 (2 check boxes) and c2 (2 check boxes); one radio
  // button outside any group.
  void SetUp() override {
    ExecTest::SetUp();
    walked().clear();
    library()["g"] = [] {
      scr_record *s = new_screen();
      fld_record *r1 = add_field(s, 1, 1, 1, 3, "r1", WT_RADIO);
      fld_record *c1 = add_field(s, 5, 1, 1, 2, "c1", WT_CHECK);
      fld_record *c2 = add_field(s, 7, 1, 1, 2, "c2", WT_CHECK);
      add_field(s, 9, 1, 1, 1, "lone", WT_RADIO);
      grp_record *radio = add_group(s, "radio", GF_SINGLE);
      grp_record *checks = add_group(s, "checks", 0);
      join_group(r1, radio);
      join_group(c1, checks);
      join_group(c2, checks);
      return s;
    };
    ASSERT_EQ(sm_jform("g"), 0);
    edit_groups_rebuild(exe_current_screen());
  }
};

TEST_F(SelectionTest, TogglingFollowsTheSelectionModes) {
  EXPECT_EQ(edit_select_toggle(1, 2), 0);
  EXPECT_EQ(sm_isselected("radio", 2), 1);
  // The selected radio button stays selected: a single choice is not removed by toggling.
  EXPECT_EQ(edit_select_toggle(1, 2), 1);
  EXPECT_EQ(sm_isselected("radio", 2), 1);
  EXPECT_EQ(edit_select_toggle(1, 3), 0);
  EXPECT_EQ(sm_isselected("radio", 2), 0);
  EXPECT_EQ(sm_isselected("radio", 3), 1);
  // Check boxes of a multiple group leave the others alone.
  EXPECT_EQ(edit_select_toggle(4, 1), 0);
  EXPECT_EQ(edit_select_toggle(6, 2), 0);
  EXPECT_EQ(sm_isselected("checks", 1), 1);
  EXPECT_EQ(sm_isselected("checks", 4), 1);
  EXPECT_EQ(edit_select_toggle(4, 1), 1);
  EXPECT_EQ(sm_isselected("checks", 1), 0);
  EXPECT_EQ(sm_isselected("checks", 4), 1);
  EXPECT_EQ(edit_select_toggle(99, 1), -1);
}

TEST_F(SelectionTest, GroupWalks) {
  const int checks = 2;
  // Nothing selected: the selected-only walk calls nobody.
  EXPECT_EQ(edit_group_walk(checks, note, nullptr, 1), 0);
  EXPECT_TRUE(walked().empty());
  // Every item in order: c1's two occurrences, then c2's; item numbers run on.
  int stop_at = 3;
  EXPECT_EQ(edit_group_walk(checks, note, &stop_at, 0), 3);
  EXPECT_EQ(walked(), (std::vector<std::pair<int, int>>{{4, 1}, {5, 2}, {6, 1}}));
  walked().clear();
  EXPECT_EQ(edit_group_walk(checks, note, nullptr, 2), 0);  // first occurrences only
  EXPECT_EQ(walked(), (std::vector<std::pair<int, int>>{{4, 1}, {6, 1}}));
  walked().clear();
  sm_select("checks", 4);
  int first = 1;
  EXPECT_EQ(edit_group_walk(checks, note, &first, 1), 4);
  EXPECT_EQ(walked(), (std::vector<std::pair<int, int>>{{7, 2}}));
  // Group 0: the radio buttons outside groups.
  walked().clear();
  EXPECT_EQ(edit_group_walk(0, note, nullptr, 0), 0);
  EXPECT_EQ(walked(), (std::vector<std::pair<int, int>>{{8, 1}}));
  EXPECT_EQ(edit_group_walk(-1, note, nullptr, 0), -1);
  EXPECT_EQ(edit_group_walk(9, note, nullptr, 0), -1);
  // On another screen made current for the call.
  scr_record *s = exe_current_screen();
  define_screen("w");
  ASSERT_EQ(sm_r_window("w", 12, 0), 0);
  walked().clear();
  EXPECT_EQ(edit_group_walk_on(s, checks, note, &first, 1), 4);
  EXPECT_NE(exe_current_screen(), s);
}

TEST_F(SelectionTest, ClearingAndTheGroupReference) {
  sm_select("radio", 1);
  EXPECT_EQ(edit_group_clear(1), 0);  // a single group whose first item is chosen stays
  EXPECT_EQ(sm_isselected("radio", 1), 1);
  sm_select("checks", 2);
  sm_select("checks", 3);
  EXPECT_EQ(edit_group_clear(2), 0);
  EXPECT_EQ(edit_group_selected_count(exe_current_screen()->group_table[2]), 0);

  sm_select("checks", 3);
  edit_item_ref ref;
  ASSERT_NE(edit_group_item_ref(&ref, "checks", 0, 0), nullptr);
  EXPECT_EQ(ref.kind & REF_KIND_MASK, REF_GROUP);
  EXPECT_EQ(ref.occurrence, 1);
  EXPECT_EQ(ref.length, 1);  // four items: one digit
  char buf[8];
  EXPECT_GT(edit_ref_read(buf, &ref), 0);
  EXPECT_STREQ(buf, "3");
  edit_ref_free(&ref, 0);
  ASSERT_NE(edit_group_item_ref(&ref, "checks", 2, 2), nullptr);
  EXPECT_EQ(ref.occurrence, 2);
  EXPECT_EQ(ref.data, nullptr);
  EXPECT_EQ(edit_group_item_ref(&ref, "nosuch", 1, 0), nullptr);
  EXPECT_EQ(edit_num_digits(100), 3);
  EXPECT_EQ(edit_num_digits(0), 1);
}

// The required property set at run time makes an empty field fail its check.
TEST_F(ValidationTest, RequiredSetAsAPropertyIsChecked) {
  scr_record *s = exe_current_screen();
  const int b = obj_id_get(PROP_SPACE_API, OBJ_FIELD, s->elem_table[6]->field);
  sm_n_putfield("c", "");
  EXPECT_EQ(sm_n_validate("c"), 0);
  ASSERT_EQ(sm_prop_set_int(b, PR_REQUIRED, 1), 0);
  EXPECT_EQ(sm_prop_get_int(b, PR_REQUIRED), 1);
  sm_n_putfield("c", "q");
  sm_n_putfield("c", "");  // a change clears the validated mark
  EXPECT_EQ(sm_n_validate("c"), -1);
}

// A required field names itself by the words the screen shows with it: the
// text left of it on its row, or the heading word over an array's column.
TEST_F(ValidationTest, ARequiredFieldIsNamedByItsLabel) {
  library()["labels"] = [] {
    scr_record *s = new_screen();
    scr_display_text_new(s, 1, 1, 5, 0, "Name:");
    fld_record *name = add_field(s, 1, 8, 10, 1, "nm");
    name->elems[0].eflags[0] |= EF0_REQUIRED;
    scr_display_text_new(s, 2, 1, 9, 0, "Line  Qty");
    fld_record *qty = add_field(s, 4, 7, 3, 2, "q");
    for (int i = 0; i < 2; ++i) qty->elems[i].eflags[0] |= EF0_REQUIRED;
    return s;
  };
  ASSERT_EQ(sm_jform("labels"), 0);
  const struct {
    int field;
    const char *label;
  } cases[] = {{1, ": Name"}, {2, ": Qty"}, {3, ": Qty"}};
  for (const auto &c : cases) {
    messages().clear();
    EXPECT_EQ(sm_fval(c.field), -1) << c.field;
    ASSERT_FALSE(messages().empty()) << c.field;
    EXPECT_NE(messages().back().find(std::string(sm_msg_get(SM_RENTRY)) + c.label), std::string::npos)
        << messages().back();
  }
}
