// Report widget values: copies, page numbers, histories, totals and the
// number format sums are stored with.
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/setup.h"
#include "report/engine/format.h"
#include "report/engine/host_services.h"
#include "report/engine/screen_tree.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_values.h"
#include "report/report.h"
#include "report/tests/report_fixture.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Opens one format per test and keeps its handle, screen and component tree. A test that closes
// the format itself must set format_ to 0, or TearDown would close it a second time.
class ValuesTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_EQ(rw_register_props(), 0);
    ASSERT_NO_FATAL_FAILURE(open_screens());
    sm_soption(SO_FEXTENSION, "scr");
    // The name comes from a virtual method, so a derived fixture runs the same set-up on another
    // screen.
    format_ = rw_format_open(screen_name(), 0, 0);
    ASSERT_NE(format_, 0);
    screen_ = rw_format_screen(format_);
    tree_ = rw_format_tree(format_);
    ASSERT_NE(tree_, nullptr);
    // Occurrences are numbered from 1, so qty holds 1, 2 and 3. The sums and copies expected below
    // are worked out from these values.
    for (int i = 1; i <= 3; ++i) sm_o_putfield(sm_n_fldno("qty"), i, std::to_string(i).c_str());
  }
  void TearDown() override {
    if (format_) rw_format_close(format_);
    FormatScreensTest::TearDown();
  }
  virtual const char *screen_name() const { return "values_sum"; }
  // Finds a component by walking the whole tree. The callback has no captures, so the name and the
  // result travel through the data pointer. It answers 0 to keep the walk going, which means that
  // of two components with one name the later one is returned. The result is null when none
  // matches.
  rw_component *component(const char *name) {
    rw_component *found = nullptr;
    struct F {
      const char *name;
      rw_component **found;
    } f{name, &found};
    rw_tree_walk(&tree_, [](rw_component **l, int e, void *d) {
      auto *f = static_cast<F *>(d);
      if (e == RWW_ENTER && (*l)->name && std::string((*l)->name) == f->name) *f->found = *l;
      return 0;
    }, &f);
    return found;
  }
  // Copies the texts of the occurrences the field has at the moment. An array that has been
  // emptied therefore gives an empty vector, not one of blank strings.
  static std::vector<std::string> occurrences(const char *field) {
    std::vector<std::string> out;
    const int n = sm_n_fldno(field);
    for (int i = 1; i <= sm_num_occurs(n); ++i) out.push_back(sm_o_fptr(n, i));
    return out;
  }
  // The names of the objects of a bound list, which is freed.
  static std::vector<std::string> names_of(rw_stack_node *list) {
    std::vector<std::string> out;
    while (list) {
      void *object = nullptr;
      // Each pop stores the object and answers the remaining list, so the loop both reads and uses
      // up the list. An object without a name becomes "?" and makes the comparison fail visibly.
      list = rw_stack_pop(list, &object, sizeof object);
      const char *n = object ? obj_name(object) : nullptr;
      out.push_back(n ? n : "?");
    }
    return out;
  }
  static fld_record *field_of(const char *name) {
    const int n = sm_n_fldno(name);
    // Field numbers start at 1 and the element table at 0. A name that isn't found gives null,
    // which the callers check.
    return n > 0 ? exe_current_screen()->elem_table[n - 1]->field : nullptr;
  }
  rw_handle format_ = 0;
  scr_record *screen_ = nullptr;
  rw_component *tree_ = nullptr;
};

TEST_F(ValuesTest, TotalsSumUpToTheirMaximumAndTakeAmountsBack) {
  rw_component *rows = component("rows");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(names_of(rw_widgets_bound_to(format_, rows, PR_RW_INITIALIZE_IN)), std::vector<std::string>{"tot"});
  rw_values_reset(format_, rows);
  EXPECT_EQ(occurrences("tot"), (std::vector<std::string>{"0", "0"}));
  // The update-in name is empty: a Detail updates what it initializes.
  rw_values_update(format_, rows);
  rw_values_update(format_, rows);
  // Two updates add qty twice: 1 + 1 = 2 and 2 + 2 = 4.
  EXPECT_EQ(occurrences("tot"), (std::vector<std::string>{"2", "4"})) << "occurrence 3 of qty is beyond tot's two";
  // Only the component that initializes the total may take an amount back: 2 - 1 = 1 with "rows",
  // and no change with "rpt" below.
  rw_total_take_back(format_, rows, sm_n_fldno("tot"), "1.0");
  EXPECT_EQ(occurrences("tot")[0], "1");
  rw_total_take_back(format_, component("rpt"), sm_n_fldno("tot"), "1.0");
  EXPECT_EQ(occurrences("tot")[0], "1") << "another component leaves it";
}

TEST_F(ValuesTest, HistoriesAppendNonEmptyValues) {
  rw_component *rpt = component("rpt"), *rows = component("rows");
  // An old entry is put in first to prove that the reset clears the history rather than finding it
  // empty.
  sm_o_putfield(sm_n_fldno("hist"), 1, "old");
  rw_values_reset(format_, rpt);
  EXPECT_TRUE(occurrences("hist").empty());
  rw_values_update(format_, rows);
  EXPECT_TRUE(occurrences("hist").empty()) << "an empty source adds nothing";
  for (const char *name : {"ann", "bob"}) {
    sm_putfield(sm_n_fldno("name"), name);
    rw_values_update(format_, rows);
  }
  EXPECT_EQ(occurrences("hist"), (std::vector<std::string>{"ann", "bob"}));
  // Three updates of rows have run, the first of them with an empty name: 3 x 1 = 3 and 3 x 2 = 6.
  // The total was not reset in this test, so an empty total counts as 0.
  EXPECT_EQ(occurrences("tot"), (std::vector<std::string>{"3", "6"})) << "each update of rows adds to the total too";
}

TEST_F(ValuesTest, CopiesTakeTheSameOccurrenceOrAnObjectsText) {
  fld_record *cp = field_of("cp");
  ASSERT_NE(cp, nullptr);
  // The answer has three cases, all seen in this test: a positive element number for a plain field
  // source, a negative one for an object named with "!", and 0 when the source does not resolve.
  // The elems index starts at 0, so elems[2] is occurrence 3.
  EXPECT_EQ(rw_value_source_element(&cp->elems[2]), sm_e_fldno("qty", 3));
  rw_value_bind_element(&cp->elems[2]);
  EXPECT_STREQ(sm_fptr(cp->elems[2].number), "3");
  EXPECT_STREQ(sm_fptr(cp->elems[0].number), "") << "only the bound occurrence is copied";
  // A reference to an object of the screen by "!".
  const int id = obj_id_get(0, OBJ_FIELD, cp);
  const std::string ref = "@current!name";
  sm_putfield(sm_n_fldno("name"), "zed");
  ASSERT_EQ(sm_prop_set_str(id, PR_RW_VALUE_SOURCE, ref.c_str()), 0);
  EXPECT_LT(rw_value_source_element(&cp->elems[0]), 0);
  rw_value_bind_element(&cp->elems[0]);
  EXPECT_STREQ(sm_fptr(cp->elems[0].number), "zed");
  // One that does not resolve leaves the field as it was.
  ASSERT_EQ(sm_prop_set_str(id, PR_RW_VALUE_SOURCE, "nowhere!nothing"), 0);
  EXPECT_EQ(rw_value_source_element(&cp->elems[1]), 0);
  // Gives the field a known text, so that an unresolved bind which blanked it would be noticed.
  sm_putfield(cp->elems[1].number, "keep");
  rw_value_bind_element(&cp->elems[1]);
  EXPECT_STREQ(sm_fptr(cp->elems[1].number), "keep");
}

TEST_F(ValuesTest, PageNumbersCountFromZero) {
  rw_page_numbers_step_screen(screen_);
  EXPECT_EQ(sm_intval(sm_n_fldno("pg")), 1);
  rw_page_numbers_step_screen(screen_);
  EXPECT_EQ(sm_intval(sm_n_fldno("pg")), 2);
  EXPECT_STREQ(sm_fptr(sm_n_fldno("name")), "") << "other fields are left alone";
}

TEST_F(ValuesTest, TheWidgetCollectionBindsCopiesAndCountsPages) {
  const rw_widget_set *set = rw_format_widgets(format_);
  ASSERT_NE(set, nullptr);
  fld_record *cp = field_of("cp");
  ASSERT_NE(cp, nullptr);
  int copy3 = -1;
  // The collection has a record per element, so occurrence 3 is looked up by its element's
  // address. An index of -1 means that it has none.
  for (int i = 0; i < set->count; ++i)
    if (set->widgets[i].element == &cp->elems[2]) copy3 = i;
  ASSERT_GE(copy3, 0) << "occurrence 3 of the copy has a record";
  EXPECT_EQ(rw_value_source(set, copy3), sm_e_fldno("qty", 3));
  EXPECT_EQ(rw_value_bind(set, copy3), 0);
  EXPECT_STREQ(sm_fptr(cp->elems[2].number), "3");
  // An index just past the last widget is refused with -1 instead of being read.
  EXPECT_EQ(rw_value_bind(set, set->count), -1);
  rw_page_numbers_step(set);
  rw_page_numbers_step(set);
  EXPECT_EQ(sm_intval(sm_n_fldno("pg")), 2) << "each page-number field steps once per call";
}

TEST_F(ValuesTest, AmountsUseTheFieldsPrecision) {
  const int n = sm_n_fldno("name");
  const int id = obj_id_get(0, OBJ_FIELD, field_of("name"));
  ASSERT_EQ(sm_prop_set_int(id, PR_C_TYPE, 7), 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_PRECISION, 2), 0);
  struct Case {
    int c_type;
    const char *want;
  } cases[] = {{7, "2.75"}, {6, "3"}};
  // The precision stays at 2 for both cases. Type 7 keeps the two decimals, while type 6 stores
  // the amount rounded to a whole number, 2.75 becoming 3.
  for (const Case &c : cases) {
    ASSERT_EQ(sm_prop_set_int(id, PR_C_TYPE, c.c_type), 0);
    rw_store_amount(n, 1, 2.75);
    EXPECT_STREQ(sm_fptr(n), c.want) << c.c_type;
  }
  // A text field stores "%.0f"; with data formatting set (an amount of two
  // decimals) the field formats the amount itself.
  ASSERT_EQ(sm_prop_set_int(id, PR_C_TYPE, PV_CHAR_STRING), 0);
  rw_store_amount(n, 1, 2.75);
  EXPECT_STREQ(sm_fptr(n), "3");
  ASSERT_EQ(sm_prop_set_int(id, PR_DATA_FORMATTING, 4), 0);
  rw_store_amount(n, 1, 2.75);
  // Searched rather than compared, because the field's format may put other characters around the
  // amount.
  EXPECT_NE(std::string(sm_fptr(n)).find("2.75"), std::string::npos) << sm_fptr(n);
}

TEST_F(ValuesTest, ACopySourceOnAnotherScreenCopiesThatObjectsText) {
  // The other screen lies below the format.
  rw_format_close(format_);
  format_ = 0;
  // This screen must be open before the format, so that it lies under it and can still be reached
  // by its id while the format is current.
  ASSERT_EQ(rw_window_open("values_web", RW_FMT_MUTE), 0);
  scr_record *other = exe_current_screen();
  sm_putfield(sm_n_fldno("f1"), "there");
  format_ = rw_format_open("values_sum", 0, 0);
  ASSERT_NE(format_, 0);
  ASSERT_NE(exe_current_screen(), other);
  fld_record *cp = field_of("cp");
  // The other screen by its id (its name is the library member's path).
  const int screen_id = sm_prop_id_screen(other->name, 0);
  ASSERT_GT(screen_id, 0);
  const std::string source = "@id(" + std::to_string(screen_id) + ")!f1";
  ASSERT_EQ(sm_prop_set_str(obj_id_get(0, OBJ_FIELD, cp), PR_RW_VALUE_SOURCE, source.c_str()), 0);
  // A negative answer again: the source is an object on another screen, so there is no element
  // number to give, and the bind fetches the object's text instead.
  EXPECT_LT(rw_value_source_element(&cp->elems[1]), 0);
  rw_value_bind_element(&cp->elems[1]);
  EXPECT_STREQ(sm_fptr(cp->elems[1].number), "there");
  EXPECT_STREQ(sm_fptr(cp->elems[0].number), "") << "only the bound occurrence is copied";
}

// The same values on a format whose histories and totals leave their
// component names empty (values_areas).
class AreaValuesTest : public ValuesTest {
 protected:
  const char *screen_name() const override { return "values_areas"; }
};

TEST_F(AreaValuesTest, EmptyNamesResolveToTheComponentPrintingTheField) {
  using Names = std::vector<std::string>;
  // The lists are compared in order as well as in content, so a change in the order in which the
  // lookup collects its fields fails here too.
  struct Case {
    const char *component;
    int code;
    Names want;
  } cases[] = {
      {"fmt", PR_RW_INITIALIZE_IN, {"fsum"}},    // printed by the Format's after-actions
      {"fmt", PR_RW_UPDATE_IN, {}},
      {"rows", PR_RW_INITIALIZE_IN, {"sum"}},    // by the Detail's actions
      // Updated where the Detail initializes, the Format's first Detail with
      // data, and for a Group's total the Detail that owns the Group.
      {"rows", PR_RW_UPDATE_IN, {"sum", "gtot", "fsum"}},
      {"plain", PR_RW_INITIALIZE_IN, {}},        // a Detail without data prints no field's area
      {"plain", PR_RW_UPDATE_IN, {}},
      {"g1", PR_RW_INITIALIZE_IN, {"hist", "gtot"}},  // by the Group's foot
      {"g1", PR_RW_UPDATE_IN, {}},
      {"g2", PR_RW_UPDATE_IN, {"hist"}},         // a Group's history: the next Group
  };
  for (const Case &c : cases) {
    rw_component *comp = component(c.component);
    ASSERT_NE(comp, nullptr) << c.component;
    EXPECT_EQ(names_of(rw_widgets_bound_to(format_, comp, c.code)), c.want) << c.component << " " << c.code;
  }
}

TEST_F(AreaValuesTest, DerivedComponentsInitializeAndUpdate) {
  sm_putfield(sm_n_fldno("amt"), "5");
  // A value other than 0 is needed here, so that the reset below can be seen to work on a total
  // whose component name is empty.
  sm_putfield(sm_n_fldno("gtot"), "9");
  rw_values_reset(format_, component("g1"));
  EXPECT_EQ(occurrences("gtot"), std::vector<std::string>{"0"});
  rw_values_update(format_, component("g2"));
  rw_values_update(format_, component("rows"));
  // Two updates of rows with amt at 5 give 5 + 5 = 10 in both totals. The history gets its single
  // 5 from g2, since rows doesn't update it.
  rw_values_update(format_, component("rows"));
  EXPECT_EQ(occurrences("hist"), std::vector<std::string>{"5"});
  EXPECT_EQ(occurrences("gtot"), std::vector<std::string>{"10"});
  EXPECT_EQ(occurrences("fsum"), std::vector<std::string>{"10"});
  // Taking back an amount follows the same resolution.
  rw_total_take_back(format_, component("g1"), sm_n_fldno("gtot"), "4");
  EXPECT_EQ(occurrences("gtot"), std::vector<std::string>{"6"});
  rw_total_take_back(format_, component("rows"), sm_n_fldno("gtot"), "4");
  EXPECT_EQ(occurrences("gtot"), std::vector<std::string>{"6"}) << "rows only updates gtot";
  EXPECT_TRUE(occurrences("orphan").empty()) << "printed by nothing: bound to nothing";
}

TEST_F(AreaValuesTest, WithoutAFormatTheScreenIsOpenedForTheLookup) {
  rw_format_close(format_);
  format_ = 0;
  ASSERT_EQ(rw_window_open("values_areas", 0), 0);
  scr_record *plain = exe_current_screen();
  // component() searches tree_, and the tree of the closed format can no longer be used, so it is
  // built anew from the plain screen.
  tree_ = rw_screen_tree(plain);
  ASSERT_NE(tree_, nullptr);
  // With 0 for the format, the lookup has to open one for itself. The answers match those of the
  // open format in the test of empty names.
  EXPECT_EQ(names_of(rw_widgets_bound_to(0, component("g1"), PR_RW_INITIALIZE_IN)),
            (std::vector<std::string>{"hist", "gtot"}));
  EXPECT_EQ(exe_current_screen(), plain) << "the lookup's format is closed again";
  // Other property codes name objects directly.
  fld_record *sum = field_of("sum");
  // The link is followed from both ends: amt gives the five fields tied to it, and sum gives amt
  // alone. A null object gives an empty list.
  EXPECT_EQ(names_of(rw_widgets_bound_to(0, field_of("amt"), PR_RW_VALUE_SOURCE)),
            (std::vector<std::string>{"sum", "hist", "gtot", "fsum", "orphan"}));
  EXPECT_EQ(names_of(rw_widgets_bound_to(0, sum, PR_RW_VALUE_SOURCE)), std::vector<std::string>{"amt"});
  EXPECT_EQ(rw_widgets_bound_to(0, nullptr, PR_RW_VALUE_SOURCE), nullptr);
}

}  // namespace
