// Object listings and the sorting of arrays with their synchronised arrays,
// on the test screens sortcols (three synchronised arrays, a date and an
// amount array, a group in a box) and xmlorder (a grid, a tab deck).
#include <cstring>
#include <string>
#include <vector>

#include "bridges/bridges.h"
#include "bridges/objects/obj_listing.h"
#include "bridges/tests/bridges_fixture.h"
#include "display/grid_cells.h"
#include "executive/event_hooks.h"
#include "executive/input_loop.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "tm/screen_hook.h"

namespace {

using fwbridges::ExchangeTest;

// Runs the object API's listing and sort calls against real screens and reads the results back
// through field values and properties. A case opens a screen by name, fills arrays with put,
// chooses a sort order with set_order, sorts, and compares whole columns through column. For
// listings, listed walks a container to its end, and box reaches boxes by their position on the
// screen. Ids are looked up on the current screen, so a screen must be open before any helper is
// used. The transaction manager hook and the script state outlive a case, so TearDown clears both.
class ListSortTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    // The script state is emptied before obj_api_init, not after it, so the reset cannot wipe what
    // the init sets up. One case below calls the listing functions from a script procedure and
    // depends on this.
    fw::script::vorl_reset();
    ASSERT_EQ(obj_api_init(), 0);
  }
  void TearDown() override {
    // The hook is a global pointer. It is cleared first, so that tm_double is not called while the
    // script state and the screens are taken down, nor by a later case.
    tm_object_hook = nullptr;
    fw::script::vorl_reset();
    ExchangeTest::TearDown();
  }
  // Looks the name up on the current screen at each call, so an id is not carried over when a case
  // closes one screen and opens another.
  static int id(const char *name) { return sm_prop_id_widget(PR_CURSCREEN, name); }
  // Occurrences count from 1 and the vector from 0, so texts[0] lands in occurrence 1. Occurrences
  // beyond the list keep what they had. A failed ASSERT here leaves only this helper; the calling
  // test goes on.
  static void put(const char *field, const std::vector<std::string> &texts) {
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(sm_i_putfield(field, int(i) + 1, texts[i].c_str()), 0);
  }
  // Asking for more occurrences than were filled is useful: the custom comparison case fills four,
  // reads five and expects the last to be empty.
  static std::vector<std::string> column(const char *field, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(value(field, i));
    return out;
  }
  // The members a listing returns, as "kind:name" (a text by its words).
  static std::vector<std::string> listed(int container) {
    // No call to sm_list_objects_end is needed here: a listing read to its end goes away by
    // itself, which the last expectation checks.
    const int listing = sm_list_objects_start(container);
    EXPECT_GT(listing, 0);
    std::vector<std::string> out;
    // The bound of 100 keeps a listing that never answers -1 from hanging the test run.
    for (int i = 0; i < 100; ++i) {
      const int member = sm_list_objects_next(listing);
      if (member == -1) break;
      obj_id_record *r = obj_id_lookup(PROP_SPACE_API, member);
      if (!r) return {"unknown id"};
      std::string name;
      // A text is shown by its words because they identify it in the expected lists. An object
      // with no name leaves the part after the colon empty, as in the expected "4:".
      if (r->kind == OBJ_TEXT) name = static_cast<obj_display_text *>(r->object)->text;
      else if (const char *n = obj_name(r->object)) name = n;
      out.push_back(std::to_string(r->kind) + ":" + name);
    }
    // The first call past the last member answers -1 and ends the listing. From then on its id is
    // unknown, so one more call gives PR_E_OBJID instead of a second -1.
    EXPECT_EQ(sm_list_objects_next(listing), PR_E_OBJID);
    return out;
  }
  // The id of the current screen's box n (0 first).
  static int box(int n) {
    // Follows the screen's box chain n steps. With no screen, or fewer than n + 1 boxes, the
    // answer is -1 instead of a null dereference.
    scr_record *s = exe_current_screen();
    obj_box *b = s ? s->boxes : nullptr;
    for (int i = 0; b && i < n; ++i) b = b->next;
    return b ? obj_id_of(PROP_SPACE_API, b) : -1;
  }
  // The field's name is added to the failure message because the assertion's line is the same for
  // every caller.
  static void set_order(const char *field, int order) {
    ASSERT_EQ(sm_prop_set_int(id(field), PR_SORT_ORDER, order), 0) << field;
  }
};

TEST_F(ListSortTest, ListsEachKindOfContainerInWalkOrder) {
  open("sortcols");
  // The synchronised group is reached through the scroll of one of its members, since the case
  // needs the group's own id to list it as a container.
  const int sync = obj_id_of(PROP_SPACE_API, static_cast<fld_record *>(obj_by_id(0, id("name")))->scroll->sync);
  // The screen's list is flat: a container comes first and its members follow it directly, so
  // sync_f1 is followed by name, qty and price, and choice by opt1 and opt2.
  EXPECT_EQ(listed(obj_id_screen_id(id("name"))),
            (std::vector<std::string>{"3:Name", "8:sync_f1", "2:name", "2:qty", "2:price", "2:due", "2:amt", "4:",
                                      "1:choice", "2:opt1", "2:opt2", "3:Outside"}));
  EXPECT_EQ(listed(sm_prop_id("choice")), (std::vector<std::string>{"2:opt1", "2:opt2"}));
  EXPECT_EQ(listed(sync), (std::vector<std::string>{"2:name", "2:qty", "2:price"}));
  EXPECT_EQ(listed(box(0)), (std::vector<std::string>{"2:opt1", "2:opt2"}));
  // A plain field holds nothing.
  EXPECT_EQ(listed(id("qty")), std::vector<std::string>{});

  // The helpers work on the current screen, so sortcols is closed before the boxes of xmlorder are
  // asked for.
  exe_close_top(1);
  open("xmlorder");
  EXPECT_EQ(listed(box(0)), (std::vector<std::string>{"2:a", "2:b"}));
  // The deck's box lists both cards first and then the fields on them, while each card lists only
  // its own field. A walk that went into general before extra would give another order.
  EXPECT_EQ(listed(box(1)), (std::vector<std::string>{"2:general", "2:extra", "2:phone", "2:level"}));
  EXPECT_EQ(listed(id("general")), (std::vector<std::string>{"2:phone"}));
  EXPECT_EQ(listed(id("extra")), (std::vector<std::string>{"2:level"}));
}

TEST_F(ListSortTest, CountsWhatIsLeftAndForgetsAnEndedListing) {
  open("xmlorder");
  const int listing = sm_list_objects_start(box(1));
  ASSERT_GT(listing, 0);
  // Counting does not move the listing: four members before any is read, and two after two reads.
  EXPECT_EQ(sm_list_objects_count(listing), 4);
  EXPECT_GT(sm_list_objects_next(listing), 0);
  EXPECT_GT(sm_list_objects_next(listing), 0);
  EXPECT_EQ(sm_list_objects_count(listing), 2);
  EXPECT_EQ(sm_list_objects_end(listing), 0);
  EXPECT_EQ(sm_list_objects_count(listing), PR_E_OBJID);
  // Ending is not repeatable. The first call answers 0 and forgets the id, so the second call sees
  // an unknown one.
  EXPECT_EQ(sm_list_objects_end(listing), PR_E_OBJID);
  // Only listings are listings; unknown containers are refused.
  EXPECT_EQ(sm_list_objects_next(id("phone")), PR_E_OBJID);
  // This number is an id that no object has.
  EXPECT_EQ(sm_list_objects_start(987654), PR_E_OBJID);
  // Scripts reach the installed functions.
  ASSERT_EQ(sm_d_vorlpublic("proc left\n  parms c\n  vars l, n, e\n  l = sm_list_objects_start(c)\n"
                            "  n = sm_list_objects_count(l)\n  e = sm_list_objects_end(l)\n  return n\n",
                            0, "lists"),
            0);
  // The container's id travels as text in the call. general holds phone alone, so the script
  // counts 1. The procedure ends its listing before it returns and so leaves none open.
  EXPECT_EQ(sm_vorlcall(("left " + std::to_string(id("general"))).c_str()), 1);
}

// A listing a script never ends is freed when its ids are forgotten, once,
// though it has ids in two spaces.
TEST_F(ListSortTest, AListingNeverEndedIsFreedAtTheIdReset) {
  open("xmlorder");
  const int listing = sm_list_objects_start(box(1));
  ASSERT_GT(listing, 0);
  // The object's address is taken while the id still resolves. After the reset there would be no
  // way back from the id to the object.
  void *l = obj_by_id(PROP_SPACE_API, listing);
  ASSERT_NE(l, nullptr);
  // Asks for the id in the second space, so that the reset meets the same object twice and a
  // double free would show in the count.
  ASSERT_GT(obj_id_get(PROP_SPACE_SCRIPT, OBJ_LISTING, l), 0);
  int freed = 0;
  // Only events with code 2 are counted, so other notices about the object cannot disturb the
  // expected total of one.
  ASSERT_NE(obj_watch_destroy(
                l, [](obj_destroy_event *e, void *data) { *static_cast<int *>(data) += e->code == 2; }, &freed),
            nullptr);
  fw::screen::ids_reset();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(sm_list_objects_count(listing), PR_E_OBJID);
}

TEST_F(ListSortTest, SortsSynchronisedColumnsWithTheirOccurrenceProperties) {
  open("sortcols");
  put("name", {"pear", "apple", "fig", "kiwi", "date"});
  put("qty", {"1", "2", "3", "4", "5"});
  put("price", {"p1", "p2", "p3", "p4", "p5"});
  // One property on a companion array and one on the sorted array are set before the sort, so the
  // case can follow both kinds to their new places.
  ASSERT_EQ(sm_prop_set_x_int(id("qty"), 2, PR_INPUT_PROTECTION, 1), 0);  // apple's quantity
  ASSERT_EQ(sm_prop_set_x_int(id("name"), 1, PR_REQUIRED, 1), 0);  // pear
  set_order("name", PV_LEXICOGRAPHIC);

  ASSERT_EQ(sm_obj_sort(id("name"), SORT_ASCENDING), 0);
  EXPECT_EQ(column("name", 5), (std::vector<std::string>{"apple", "date", "fig", "kiwi", "pear"}));
  // qty was filled with the old occurrence numbers, so it now spells out the permutation: apple
  // came from 2, date from 5, fig from 3, kiwi from 4 and pear from 1.
  EXPECT_EQ(column("qty", 5), (std::vector<std::string>{"2", "5", "3", "4", "1"}));
  EXPECT_EQ(column("price", 5), (std::vector<std::string>{"p2", "p5", "p3", "p4", "p1"}));
  EXPECT_EQ(sm_prop_get_x_int(id("qty"), 1, PR_INPUT_PROTECTION), 1);
  // Occurrence 2 must have lost the protection. A sort that copied properties without clearing the
  // old place would leave it set in both.
  EXPECT_EQ(sm_prop_get_x_int(id("qty"), 2, PR_INPUT_PROTECTION), 0);
  EXPECT_EQ(sm_prop_get_x_int(id("name"), 5, PR_REQUIRED), 1);
  EXPECT_EQ(sm_prop_get_x_int(id("name"), 1, PR_REQUIRED), 0);

  // This sort starts from the ascending result, not from the original filling, so the properties
  // move a second time: apple's protection goes from 1 to 5 and pear's from 5 back to 1.
  ASSERT_EQ(sm_obj_sort(id("name"), SORT_DESCENDING), 0);
  EXPECT_EQ(column("name", 5), (std::vector<std::string>{"pear", "kiwi", "fig", "date", "apple"}));
  EXPECT_EQ(column("price", 5), (std::vector<std::string>{"p1", "p4", "p3", "p5", "p2"}));
  EXPECT_EQ(sm_prop_get_x_int(id("qty"), 5, PR_INPUT_PROTECTION), 1);
  EXPECT_EQ(sm_prop_get_x_int(id("name"), 1, PR_REQUIRED), 1);
}

TEST_F(ListSortTest, DatesAndAmountsCompareByValue) {
  open("sortcols");
  auto *due = static_cast<fld_record *>(obj_by_id(0, id("due")));
  set_order("due", PV_DATE_TIME);
  set_order("amt", PV_NUMERIC);
  // Without a date/time format there is nothing to compare by.
  put("due", {"03/04/2024", "soon", "01/02/2023", "12/31/2023"});
  // The date order alone is not enough. The sort is refused with its own error code until the
  // field's edit carries a format.
  EXPECT_EQ(sm_obj_sort(id("due"), SORT_ASCENDING), PR_E_DATA_FORMAT);
  ASSERT_EQ(ext_edit_set_str(&due->ext, ED_UDATETIME, "n%0m/%0d/%4y"), 0);
  ASSERT_EQ(sm_obj_sort(id("due"), SORT_ASCENDING), 0);
  // "soon" does not fit the format and goes in front of the real dates. The dates run by year
  // first: byte order would put 03/04/2024 before 12/31/2023.
  EXPECT_EQ(column("due", 4), (std::vector<std::string>{"soon", "01/02/2023", "12/31/2023", "03/04/2024"}));

  // Byte order would put "-5.00" first and "7.25" last.
  put("amt", {"1,200.50", "30.00", "-5.00", "7.25"});
  ASSERT_EQ(sm_obj_sort(id("amt"), SORT_ASCENDING), 0);
  // The thousands comma does not cut the number short: "1,200.50" counts as 1200.5 and goes last,
  // where a reading that stopped at the comma would give 1 and place it second.
  EXPECT_EQ(column("amt", 4), (std::vector<std::string>{"-5.00", "7.25", "30.00", "1,200.50"}));
}

// The result is a plain difference, not just -1, 0 or 1: "a" against "dddd" gives 1 - 4 = -3.
// Equal lengths give 0.
int by_length(const char *a, const char *b) { return int(std::strlen(a)) - int(std::strlen(b)); }

TEST_F(ListSortTest, CustomComparisonsAndTheirFailure) {
  open("sortcols");
  set_order("name", PV_CUSTOM);
  // The third text holds a colon and a quote, which a script call could misread if the text were
  // pasted into it as it stands.
  put("name", {"ccc", "a", "bb:x\"q", "dddd"});
  put("qty", {"3", "1", "2", "4"});
  // The custom order is set but no function is named yet, which has an error code of its own,
  // apart from that of a function that fails.
  EXPECT_EQ(sm_obj_sort(id("name"), SORT_ASCENDING), PR_E_NO_SORT_FUNC);

  // An installed C function.
  reg_func_entry row{"by_length", reinterpret_cast<reg_func>(&by_length), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  ASSERT_NE(sm_install(CONTROL_FUNC, &row, &count), nullptr);
  ASSERT_EQ(sm_prop_set_str(id("name"), PR_SORT_ORDER_FUNC, "by_length"), 0);
  ASSERT_EQ(sm_obj_sort(id("name"), SORT_ASCENDING), 0);
  // The lengths are 1, 3, 4 and 6, so bb:x"q goes last. The fifth occurrence was never filled and
  // stays behind the others, although its length of 0 would put it first if it took part.
  EXPECT_EQ(column("name", 5), (std::vector<std::string>{"a", "ccc", "dddd", "bb:x\"q", ""}));

  // A script procedure: -1 is an ordinary "less", texts arrive whole.
  ASSERT_EQ(sm_d_vorlpublic("proc reverse\n  parms a, b\n  if a < b\n    return 1\n  if a > b\n    return -1\n"
                            "  return 0\n",
                            0, "cmp"),
            0);
  ASSERT_EQ(sm_prop_set_str(id("name"), PR_SORT_ORDER_FUNC, "reverse"), 0);
  ASSERT_EQ(sm_obj_sort(id("name"), SORT_ASCENDING), 0);
  // The procedure answers 1 when a is less than b, so an ascending sort comes out in falling
  // order.
  EXPECT_EQ(column("name", 5), (std::vector<std::string>{"dddd", "ccc", "bb:x\"q", "a", ""}));
  EXPECT_EQ(column("qty", 5), (std::vector<std::string>{"4", "3", "2", "1", ""}));

  // A call that fails moves nothing.
  ASSERT_EQ(sm_prop_set_str(id("name"), PR_SORT_ORDER_FUNC, "no_such_procedure"), 0);
  EXPECT_EQ(sm_obj_sort(id("name"), SORT_DESCENDING), PR_E_SORT_FUNC);
  // Compared with the result of the sort before: the failed comparison leaves the array exactly as
  // that sort left it.
  EXPECT_EQ(column("name", 5), (std::vector<std::string>{"dddd", "ccc", "bb:x\"q", "a", ""}));
}

TEST_F(ListSortTest, AnEmptyArrayARefusedCurrentFieldAndAnUnknownObject) {
  open("sortcols");
  // The rest of the case relies on the cursor standing in name when the screen opens, so that is
  // checked first.
  ASSERT_EQ(exe_current_screen()->cur_elem->field, obj_by_id(0, id("name")));
  // The cursor stands in a required, empty occurrence of the sorted group.
  ASSERT_EQ(sm_prop_set_x_int(id("name"), 1, PR_REQUIRED, 1), 0);
  set_order("price", PV_LEXICOGRAPHIC);
  put("price", {"2", "1"});
  // The array being sorted is price, but name is synchronised with it and would move too. The
  // invalid occurrence under the cursor therefore refuses the whole sort.
  EXPECT_EQ(sm_obj_sort(id("price"), SORT_ASCENDING), PR_E_ITEM);
  EXPECT_EQ(column("price", 2), (std::vector<std::string>{"2", "1"}));
  ASSERT_EQ(sm_i_putfield("name", 1, "x"), 0);
  EXPECT_EQ(sm_obj_sort(id("price"), SORT_ASCENDING), 0);
  EXPECT_EQ(column("price", 2), (std::vector<std::string>{"1", "2"}));

  // due lies outside the synchronised group and holds nothing, so the sort succeeds with nothing
  // to move.
  set_order("due", PV_LEXICOGRAPHIC);
  EXPECT_EQ(sm_obj_sort(id("due"), SORT_ASCENDING), 0);
  EXPECT_EQ(value("due", 1), "");
  EXPECT_LT(sm_obj_sort(987654, SORT_ASCENDING), 0);
}

// The transaction manager's view of a sort: op 14 with the permutation,
// then op 15 with what op 14 answered.
std::vector<std::string> &tm_calls() {
  // The list lives as long as the program and is shared by the hook and the case, so the case
  // clears it before it installs the hook.
  static std::vector<std::string> v;
  return v;
}
// Stands in for the transaction manager and writes each call as text, as in
// "14:a:ascending:n:order". Operations other than the two sort ones are answered with 0 and not
// recorded.
int tm_double(int op, int a, int field, int occurrence, void *data) {
  std::string call = std::to_string(op) + ":" + std::to_string(a);
  if (op == TM_HOOK_SORT_BEGIN) {
    auto *r = static_cast<tm_sort_report *>(data);
    call += ":" + std::to_string(r->ascending) + ":" + std::to_string(r->n) + ":";
    // Each entry of order points at an element of the array at base, so its distance divided by
    // the element size gives the old index. The indexes are joined without separators, which is
    // readable only up to ten elements.
    for (int i = 0; i < r->n; ++i)
      call += std::to_string((static_cast<const char *>(r->order[i]) - static_cast<const char *>(r->base)) /
                             long(r->size));
    tm_calls().push_back(call);
    // An arbitrary number that the end call must hand back, which shows that the answer to the
    // begin call is kept over the move.
    return 7;
  }
  if (op == TM_HOOK_SORT_END) tm_calls().push_back(call);
  return 0;
}

TEST_F(ListSortTest, TellsTheTransactionManagerTheMove) {
  open("sortcols");
  put("name", {"c", "a", "b"});
  set_order("name", PV_LEXICOGRAPHIC);
  tm_calls().clear();
  // The hook goes in after the filling and the order, so that only the sort itself is recorded.
  tm_object_hook = &tm_double;
  ASSERT_EQ(sm_obj_sort(id("name"), SORT_DESCENDING), 0);
  ASSERT_EQ(tm_calls().size(), 2u);
  // The order is the ascending one even for a descending sort: a, b, c stood at 1, 2, 0, and the
  // flag 0 says that it is to be read backwards. The search from index 3 skips "14:" and the
  // argument after it, which the case leaves open.
  EXPECT_EQ(tm_calls()[0].substr(tm_calls()[0].find(':', 3)), ":0:3:120");
  EXPECT_EQ(tm_calls()[1], "15:7");
}

TEST_F(ListSortTest, AutoSortTogglesTheColumnArrowsAndAnswersAHeaderClick) {
  open("xmlorder");
  put("a", {"A2", "A3", "A1"});
  put("b", {"B2", "B3", "B1"});
  set_order("a", PV_LEXICOGRAPHIC);
  // The first automatic sort of a column is ascending. Column b follows because the columns of the
  // grid move together.
  ASSERT_EQ(sm_obj_sort_auto(id("a")), 0);
  EXPECT_EQ(column("a", 3), (std::vector<std::string>{"A1", "A2", "A3"}));
  EXPECT_EQ(column("b", 3), (std::vector<std::string>{"B1", "B2", "B3"}));
  EXPECT_EQ(sm_prop_get_int(id("a"), PR_COLUMN_ARROW_DIRECTION), 1);
  EXPECT_EQ(sm_prop_get_int(id("a"), PR_COLUMN_ARROW_HIDDEN), 0);
  EXPECT_EQ(sm_prop_get_int(id("b"), PR_COLUMN_ARROW_HIDDEN), 1);
  // The same column again turns the direction round, so the arrow's direction drops from 1 to 0.
  ASSERT_EQ(sm_obj_sort_auto(id("a")), 0);
  EXPECT_EQ(column("a", 3), (std::vector<std::string>{"A3", "A2", "A1"}));
  EXPECT_EQ(sm_prop_get_int(id("a"), PR_COLUMN_ARROW_DIRECTION), 0);

  // A click on the header of column b sorts by b.
  set_order("b", PV_LEXICOGRAPHIC);
  // The column gets its click action before the click is imitated, and it has its own sort order,
  // separate from that of a.
  ASSERT_EQ(sm_prop_set_int(id("b"), PR_COLUMN_CLICK_ACTION, 1), 0);
  // The grid takes a field number here, not the object id that the other calls use.
  grid_auto_sort_column(sm_n_fldno("b"));
  EXPECT_EQ(column("b", 3), (std::vector<std::string>{"B1", "B2", "B3"}));
  EXPECT_EQ(column("a", 3), (std::vector<std::string>{"A1", "A2", "A3"}));
  // The arrow marks only the column sorted last, so sorting by b hides the one on a.
  EXPECT_EQ(sm_prop_get_int(id("a"), PR_COLUMN_ARROW_HIDDEN), 1);
}

}  // namespace
