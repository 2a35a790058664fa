// Property registry: modules, names, dispatch order, conversions, range
// checks and the get/set paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "executive/keys.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/tests/screen_fixture.h"

namespace {

// A small extension module: it serves property 9001 on fields and takes
// `name` (47) over on fields whose widget type is 4, handing the rest back.
int g_ext_calls = 0;
// Raised only by core_name_get, so a zero here shows that the extension answered without the core
// row being asked.
int g_core_calls = 0;
int g_sets = 0;
// Backing store shared by properties 9001, 9002, 9004 and 9005. A set through one of the writable
// rows is seen by a read through the others.
int g_value = 5;
std::string g_text = "hello";

// Serves 9001 and 47 through the kExtIds descriptor and 9005 through its own row. The counter goes
// up before the widget type check, so a declined call counts too. The cast holds because 47 is
// bound to this getter for OBJ_FIELD only.
int ext_get(prop_access *a) {
  ++g_ext_calls;
  if (a->property == 47) {
    auto *f = static_cast<fld_record *>(a->object);
    if (f->widget_type != 4) return PR_E_PROP;
    return prop_result_str(a, "from-extension");
  }
  return prop_result_int(a, g_value);
}
// Stores the integer whatever the property is, so it depends on the value having been converted
// before the call: "12" set on 9001 arrives as 12.
int ext_set(prop_access *a) {
  ++g_sets;
  g_value = a->ival;
  return 0;
}
int forced_get(prop_access *a) {
  prop_result_int(a, g_value);
  return 1;  // run the setter even for an equal value
}
// The result points into g_text, and that pointer is good only until the next assignment to the
// string.
int text_get(prop_access *a) { return prop_result_str(a, g_text.c_str()); }
int text_set(prop_access *a) {
  ++g_sets;
  g_text = a->sval;
  return 0;
}
// The boolean result type matters on a set as well: the new value is converted to it first, so
// ext_set receives 0 or 1 when 9004 is written.
int bool_get(prop_access *a) { return prop_result_bool(a, g_value); }
int core_name_get(prop_access *a) {
  ++g_core_calls;
  return prop_result_str(a, "from-core");
}

const prop_row_fn kExtRows[] = {{9001, 0, nullptr, nullptr}, {47, 0, nullptr, nullptr}, {0, 0, nullptr, nullptr}};
// Holds ids only; the handlers for them come from the descriptor that names this table. An id of
// zero ends the list.
const prop_table_entry kExtIds[] = {{9001}, {47}, {0}};
// Each row carries its own getter and setter. 9005 has no setter, which is how the tests reach
// PR_E_NO_SET, and 9004 pairs a boolean getter with the integer setter.
const prop_row_fn kExtOwn[] = {{9002, 0, forced_get, ext_set},
                               {9003, 0, text_get, text_set},
                               {9004, 0, bool_get, ext_set},
                               {9005, 0, ext_get, nullptr},
                               {0, 0, nullptr, nullptr}};
// Fields get two descriptors, one per table form, while screens get only the kExtOwn rows. That is
// why 9001 works on a field but fails with PR_E_PROP on a screen. A kind of zero ends the list.
const prop_kind_desc kExtDescs[] = {{OBJ_FIELD, kExtIds, PROP_ROW_ID, ext_get, ext_set},
                                    {OBJ_FIELD, kExtOwn, PROP_ROW_FN, prop_row_get, prop_row_set},
                                    {OBJ_SCREEN, kExtOwn, PROP_ROW_FN, prop_row_get, prop_row_set},
                                    {0, nullptr, 0, nullptr, nullptr}};
// The entry for "name" maps to 9999, an id that no row serves, so a lookup giving 9999 can only
// have come from this table.
const prop_name_entry kExtNames[] = {{"ext_only", 9001}, {"name", 9999}, {nullptr, 0}};
const prop_name_entry kWebNames[] = {{"ext_only", 7777}, {"web_thing", 9300}, {nullptr, 0}};
// Has no handlers, since the module registered with it is used for its slot and its names alone.
const prop_kind_desc kEmptyDescs[] = {{OBJ_BOX, kExtIds, PROP_ROW_ID, nullptr, nullptr},
                                      {0, nullptr, 0, nullptr, nullptr}};
// One row for 47 that counts its calls, registered under id base 0 to stand in the core's place.
const prop_row_fn kCoreName[] = {{47, 0, core_name_get, nullptr}, {0, 0, nullptr, nullptr}};
const prop_kind_desc kCoreNameDescs[] = {{OBJ_FIELD, kCoreName, PROP_ROW_FN, prop_row_get, prop_row_set},
                                         {0, nullptr, 0, nullptr, nullptr}};

// Starts and ends each test with an empty registry. Without that, a second test calling
// register_core_props would find the slot taken and get -1.
class RegistryTest : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    g_ext_calls = g_core_calls = g_sets = 0;
    g_value = 5;
    g_text = "hello";
    int keys[8];
    // Drains up to eight pushed-back keys, because RangeChecks counts exactly how many keys a
    // failed check leaves behind.
    key_unget_take(keys, 8);
  }
  void TearDown() override {
    // Drops the registered modules before the base fixture goes down, so they do not reach the
    // next test.
    fw::props::registry_reset();
    ScreenTest::TearDown();
  }
  int field_id(fld_record *f) { return obj_id_get(PROP_SPACE_API, OBJ_FIELD, f); }
};

TEST_F(RegistryTest, SlotsFollowRegistrationOrderWithTheCoreLast) {
  ASSERT_EQ(prop_register_module(9216, kWebNames, kEmptyDescs), 0);
  ASSERT_EQ(register_core_props(), 0);
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  // Slots go by order of registration and not by id base: 9216 came first and has slot 0, 3072 has
  // slot 1. The core, registered between them, takes the last slot, 19, and leaves no gap.
  EXPECT_EQ(fw::props::module_slot(0)->id_base, 9216);
  EXPECT_EQ(fw::props::module_slot(1)->id_base, 3072);
  EXPECT_EQ(fw::props::module_slot(19)->id_base, 0);
  EXPECT_EQ(fw::props::module_slot(19)->name_count, 472);
  // A second core registration finds its slot taken.
  EXPECT_EQ(register_core_props(), -1);

  // Extension modules are searched in slot order, the core last.
  EXPECT_EQ(sm_prop_name_to_id("ext_only"), 7777);
  // Slot 1 answers before the core is searched, so the extension's 9999 hides the core's own id
  // for the name.
  EXPECT_EQ(sm_prop_name_to_id("name"), 9999);
  EXPECT_EQ(sm_prop_name_to_id("web_thing"), 9300);
  EXPECT_EQ(sm_prop_name_to_id("widget_type"), 357);
  // Two names may share one id, so going from name to id cannot be reversed without choosing one
  // of them.
  EXPECT_EQ(sm_prop_name_to_id("edit_mask"), 318);
  EXPECT_EQ(sm_prop_name_to_id("data_mask"), 318);
  EXPECT_EQ(sm_prop_name_to_id("kov70_disable_new_menu_Style"), 522);
  EXPECT_EQ(sm_prop_name_to_id("no_such_property"), -1);
  EXPECT_EQ(sm_prop_name_to_id("ax_anything"), -1);
}

TEST_F(RegistryTest, CoreNameTableIsSortedForBinarySearch) {
  const prop_name_entry *n = prop_core_names();
  int rows = 0;
  // Compares neighbours and stops on the last row, so rows ends as its index and the count is rows
  // + 1. Strictly less also rules out duplicate names. An entry added out of order could be missed
  // by the binary search.
  for (; n[rows + 1].name; ++rows) EXPECT_LT(std::strcmp(n[rows].name, n[rows + 1].name), 0);
  EXPECT_EQ(rows + 1, 472);
  ASSERT_EQ(register_core_props(), 0);
  // Looks up every entry in turn, which also covers the first and last rows, where a search is
  // easily off by one.
  for (int i = 0; n[i].name; ++i) EXPECT_EQ(prop_lookup_name(n[i].name), n[i].id) << n[i].name;
}

TEST_F(RegistryTest, ExtensionRowsAreTriedBeforeCoreRows) {
  // Id base 0 selects the core's slot. Registering this module first shows that it is still asked
  // after the extension, whatever the order of registration.
  ASSERT_EQ(prop_register_module(0, nullptr, kCoreNameDescs), 0);
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  fld_record *plain = fwtest::add_field(s, 2, 2, 10, 1, "plain");
  fld_record *button = fwtest::add_field(s, 4, 2, 10, 1, "button", WT_PUSH);

  EXPECT_STREQ(sm_prop_get_str(field_id(button), 47), "from-extension");
  EXPECT_EQ(g_core_calls, 0);
  // The extension hands the plain field back with -6; the core row answers.
  EXPECT_STREQ(sm_prop_get_str(field_id(plain), 47), "from-core");
  EXPECT_EQ(g_core_calls, 1);
  // One call answered for the button and one declined for the plain field.
  EXPECT_EQ(g_ext_calls, 2);
}

TEST_F(RegistryTest, DispatchErrors) {
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  // Three elements, so that item 3 used below exists.
  fld_record *f = fwtest::add_field(s, 2, 2, 10, 3, "f");
  int fid = field_id(f);
  int sid = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);

  EXPECT_EQ(sm_prop_get_x_int(fid, 3, 9001), 5);  // items are fine on fields
  // 9002 does have a screen row, so the refusal is due to the item number and not to the property.
  EXPECT_EQ(sm_prop_get_x_int(sid, 3, 9002), PR_E_ITEM);
  EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
  EXPECT_EQ(sm_prop_get_int(sid, 9001), PR_E_PROP);  // no screen row serves it
  EXPECT_EQ(sm_prop_error(), PR_E_PROP);
  // For an id that names no object, the integer form returns the error code itself. The string
  // form can only return null, so its reason has to be read from sm_prop_error.
  EXPECT_EQ(sm_prop_get_int(123456, 9001), PR_E_OBJID);
  EXPECT_EQ(sm_prop_get_str(123456, 9001), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
  EXPECT_EQ(sm_prop_get_int(fid, 9001), 5);
  EXPECT_EQ(sm_prop_error(), 0);  // a success clears the last error
  EXPECT_EQ(sm_prop_set_int(fid, 9005, 1), PR_E_NO_SET);
  EXPECT_EQ(sm_prop_error(), PR_E_NO_SET);
}

TEST_F(RegistryTest, SetSkipsEqualValuesUnlessForced) {
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  int fid = field_id(fwtest::add_field(s, 2, 2, 10, 1, "f"));
  // g_value is already 5, so the call succeeds without running the setter.
  EXPECT_EQ(sm_prop_set_int(fid, 9001, 5), 0);
  EXPECT_EQ(g_sets, 0);
  EXPECT_EQ(sm_prop_set_int(fid, 9001, 6), 0);
  EXPECT_EQ(g_sets, 1);
  EXPECT_EQ(g_value, 6);
  EXPECT_EQ(sm_prop_set_int(fid, 9002, 6), 0);  // the getter forces the set
  EXPECT_EQ(g_sets, 2);
  // A string value is converted to the getter's type before the compare.
  EXPECT_EQ(sm_prop_set_str(fid, 9001, "6"), 0);
  EXPECT_EQ(g_sets, 2);
  EXPECT_EQ(sm_prop_set_str(fid, 9001, "12"), 0);
  EXPECT_EQ(g_value, 12);
  // The whole string must be a number. The conversion fails before the setter is reached, so
  // g_value keeps 12.
  EXPECT_EQ(sm_prop_set_str(fid, 9001, "12x"), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_VAL);
  EXPECT_EQ(g_value, 12);
}

TEST_F(RegistryTest, BooleansFromYesAndNoLetters) {
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  int fid = field_id(fwtest::add_field(s, 2, 2, 10, 1, "f"));
  // Starts from 0 so that "Y" is a real change; with an equal value the setter would be skipped
  // and the test would show nothing.
  g_value = 0;
  EXPECT_EQ(sm_prop_set_str(fid, 9004, "Y"), 0);
  EXPECT_EQ(g_value, 1);
  EXPECT_EQ(sm_prop_set_str(fid, 9004, "no"), 0);
  EXPECT_EQ(g_value, 0);
  // Any doubt about the stored form is settled here: "7" is stored as 1, not as 7.
  EXPECT_EQ(sm_prop_set_str(fid, 9004, "7"), 0);
  EXPECT_EQ(g_value, 1);
  EXPECT_EQ(sm_prop_set_str(fid, 9004, "x"), PR_E_PROP_VAL);
  EXPECT_STREQ(sm_prop_get_str(fid, 9004), "1");
}

TEST_F(RegistryTest, ReadsConvertAndReportFailedConversions) {
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  int fid = field_id(fwtest::add_field(s, 2, 2, 10, 1, "f"));
  g_value = -42;
  EXPECT_STREQ(sm_prop_get_str(fid, 9001), "-42");
  EXPECT_DOUBLE_EQ(sm_prop_get_dbl(fid, 9001), -42.0);

  g_text = "abc";
  // The failed read returns 0, which is also a valid value, so a caller must check sm_prop_error
  // to tell them apart. A failed conversion on a read gives PR_E_CONVERT, while on a set it gives
  // PR_E_PROP_VAL.
  EXPECT_EQ(sm_prop_get_int(fid, 9003), 0);
  EXPECT_EQ(sm_prop_error(), PR_E_CONVERT);
  EXPECT_DOUBLE_EQ(sm_prop_get_dbl(fid, 9003), 0.0);
  EXPECT_EQ(sm_prop_error(), PR_E_CONVERT);
  // Blanks on either side of the number are accepted.
  g_text = "  17 ";
  EXPECT_EQ(sm_prop_get_int(fid, 9003), 17);
  EXPECT_EQ(sm_prop_error(), 0);
  g_text = "2.5";
  EXPECT_DOUBLE_EQ(sm_prop_get_dbl(fid, 9003), 2.5);
  EXPECT_EQ(sm_prop_get_int(fid, 9003), 0);  // a real number is no integer
  EXPECT_EQ(sm_prop_error(), PR_E_CONVERT);

  // A string result is cut to 255 characters, so 300 come back as 255 with no null result.
  g_text = std::string(300, 'q');
  const char *s300 = sm_prop_get_str(fid, 9003);
  ASSERT_NE(s300, nullptr);
  EXPECT_EQ(std::strlen(s300), 255u);
}

TEST_F(RegistryTest, ConversionTable) {
  // Only the input field that matches `from` and the want field that matches `to` count in a row.
  // With a negative rc the want fields are not looked at.
  struct Case {
    int from;
    int ival;
    const char *sval;
    double dval;
    int to;
    int rc;
    int want_i;
    const char *want_s;
    double want_d;
  };
  // Reals are cut toward zero, so -3.9 gives -3, and 0.4 as a boolean gives 0. An integer gives
  // true for any nonzero value, so -7 becomes 1. "1234567890" is refused although it is below
  // 2147483647, so the limit is tighter than a 32-bit integer.
  const Case cases[] = {
      {PROP_T_STR, 0, "", 0, PROP_T_INT, 0, 0, nullptr, 0},
      {PROP_T_STR, 0, "123", 0, PROP_T_INT, 0, 123, nullptr, 0},
      {PROP_T_STR, 0, "1234567890", 0, PROP_T_INT, PR_E_PROP_VAL, 0, nullptr, 0},
      {PROP_T_STR, 0, "1e3", 0, PROP_T_DBL, 0, 0, nullptr, 1000.0},
      {PROP_T_STR, 0, "x1", 0, PROP_T_DBL, PR_E_PROP_VAL, 0, nullptr, 0},
      {PROP_T_STR, 0, "", 0, PROP_T_DBL, 0, 0, nullptr, 0.0},
      {PROP_T_STR, 0, "n", 0, PROP_T_BOOL, 0, 0, nullptr, 0},
      {PROP_T_DBL, 0, nullptr, -3.9, PROP_T_INT, 0, -3, nullptr, 0},
      {PROP_T_DBL, 0, nullptr, 0.4, PROP_T_BOOL, 0, 0, nullptr, 0},
      {PROP_T_DBL, 0, nullptr, 1.5, PROP_T_STR, 0, 0, "1.500000", 0},
      {PROP_T_INT, 7, nullptr, 0, PROP_T_DBL, 0, 0, nullptr, 7.0},
      {PROP_T_INT, -7, nullptr, 0, PROP_T_BOOL, 0, 1, nullptr, 0},
      {PROP_T_BOOL, 1, nullptr, 0, PROP_T_STR, 0, 0, "1", 0},
      {PROP_T_OBJID, 0, nullptr, 0, PROP_T_STR, 0, 0, "", 0},
      {PROP_T_OBJID, 9, nullptr, 0, PROP_T_DBL, 0, 0, nullptr, 9.0},
  };
  for (const Case &c : cases) {
    prop_access a{};
    a.type = c.from;
    a.ival = c.ival;
    // The trace below builds a std::string from sval, which must not be null.
    a.sval = c.sval ? c.sval : "";
    a.dval = c.dval;
    SCOPED_TRACE(std::string("from ") + std::to_string(c.from) + " '" + a.sval + "' to " +
                 std::to_string(c.to));
    EXPECT_EQ(prop_convert(c.to, &a), c.rc);
    if (c.rc < 0) continue;
    EXPECT_EQ(a.type, c.to);
    if (c.to == PROP_T_STR) EXPECT_STREQ(a.sval, c.want_s);
    else if (c.to == PROP_T_DBL) EXPECT_DOUBLE_EQ(a.dval, c.want_d);
    else EXPECT_EQ(a.ival, c.want_i);
  }
}

TEST_F(RegistryTest, ObjectIdsConvertToNames) {
  fld_record *unnamed = fwtest::add_field(s, 2, 2, 10, 1);
  fld_record *named = fwtest::add_field(s, 3, 2, 10, 1, "amount");
  obj_box *box = scr_box_new(s, 5, 5, 8, 20, 0);
  ASSERT_NE(box, nullptr);
  struct {
    void *object;
    int kind;
    std::string want;
  } cases[] = {
      {unnamed, OBJ_FIELD, "#" + std::to_string(unnamed->elems[0].number)},
      {named, OBJ_FIELD, "amount"},
  };
  for (auto &c : cases) {
    // Flags stay zero here and the ids are taken from the API space. The unnamed field is written
    // as "#" and the number of its first element.
    prop_access a{};
    a.type = PROP_T_OBJID;
    a.ival = obj_id_get(PROP_SPACE_API, c.kind, c.object);
    ASSERT_EQ(prop_convert(PROP_T_STR, &a), 0);
    EXPECT_EQ(std::string(a.sval), c.want);
  }
  prop_access a{};
  a.type = PROP_T_OBJID;
  // The flags say which id space ival belongs to. The id here is a script id, while the text
  // expected below holds the API id of the same box.
  a.flags = PROP_SPACE_SCRIPT;
  int script_id = obj_id_get(PROP_SPACE_SCRIPT, OBJ_BOX, box);
  a.ival = script_id;
  ASSERT_EQ(prop_convert(PROP_T_STR, &a), 0);
  // An unnamed box is written with its public id.
  EXPECT_EQ(std::string(a.sval), "@id(" + std::to_string(obj_id_get(PROP_SPACE_API, OBJ_BOX, box)) + ")");
  EXPECT_EQ(sm_prop_error(), 0);  // written by its id, not a failure
  EXPECT_STREQ(prop_obj_name(PROP_SPACE_API, PR_APPLICATION), "*");

  // And back: a name or a literal id names the object.
  prop_access b{};
  b.type = PROP_T_STR;
  b.sval = "amount";
  ASSERT_EQ(prop_convert(PROP_T_OBJID, &b), 0);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, b.ival), named);
  // The type must be set again, because the conversion that succeeded above changed it to
  // PROP_T_OBJID.
  b.type = PROP_T_STR;
  b.sval = "nothing_here";
  EXPECT_EQ(prop_convert(PROP_T_OBJID, &b), PR_E_OBJECT);
}

TEST_F(RegistryTest, RangeChecks) {
  struct Case {
    int low, high, value, rc;
  };
  // A bound of -1 leaves its side open: {3, -1} accepts 1000 but not 2, and {-1, 9} accepts -500
  // but not 10. Both ends are included, as {0, 15} with 0 and {1, 1} with 1 show.
  const Case cases[] = {
      {1, 1, 2, PR_E_RANGE}, {1, 1, 1, 0},      {0, 15, 16, PR_E_RANGE}, {0, 15, 0, 0},
      {3, -1, 2, PR_E_RANGE}, {3, -1, 1000, 0}, {-1, 9, 10, PR_E_RANGE}, {-1, 9, -500, 0},
  };
  for (const Case &c : cases) {
    prop_access a{};
    a.ival = c.value;
    EXPECT_EQ(prop_check_range(&a, c.low, c.high), c.rc) << c.low << ".." << c.high << " " << c.value;
  }
  int keys[4];
  // The failures in the loop ran without the interactive flag and so pushed no key.
  EXPECT_EQ(key_unget_take(keys, 4), 0);

  // Interactive: the user is told, and after "must be" EXIT is pushed back.
  prop_access a{};
  a.flags = PROP_F_INTERACTIVE;
  a.ival = 2;
  // Equal bounds leave one legal value, which is the "must be" case. The interactive failure also
  // has its own code, PR_E_RANGE_ERR in place of PR_E_RANGE.
  EXPECT_EQ(prop_check_range(&a, 1, 1), PR_E_RANGE_ERR);
  ASSERT_EQ(key_unget_take(keys, 4), 1);
  EXPECT_EQ(keys[0], 259);
  a.ival = 20;
  // With two different bounds the error code is the same but no key is pushed back.
  EXPECT_EQ(prop_check_range(&a, 0, 15), PR_E_RANGE_ERR);
  EXPECT_EQ(key_unget_take(keys, 4), 0);
}

TEST_F(RegistryTest, ErrorMessages) {
  const int table[][2] = {{-1, 33082}, {-2, 32769}, {-3, 33083},  {-4, 33084},  {-6, 33086},
                          {-9, 33089}, {-12, 0},    {-13, 33092}, {-104, 33097}, {-105, 33100},
                          {-106, 0},   {-107, 33149}, {-109, 33082}, {-55, 33082}};
  // Several codes may share a message: -1, -109 and -55 all give 33082. For -12 and -106 the
  // result is 0.
  for (auto &row : table) EXPECT_EQ(prop_error_msgno(row[0]), row[1]) << row[0];
}

TEST_F(RegistryTest, ListFormsGetAndSetSeveralProperties) {
  ASSERT_EQ(prop_register_module(3072, kExtNames, kExtDescs), 0);
  int sid = obj_id_get(PROP_SPACE_API, OBJ_SCREEN, s);
  char text[64] = "";
  int value = 0;
  // The list is pairs of property and value, ended by a zero property. The values are variadic, so
  // the compiler does not check that each has the type its property needs.
  EXPECT_EQ(sm_prop_set_id(sid, 9001 + 1, 44, 9003, "world", 0), 0);
  // Integers are written through an int pointer and strings into the caller's buffer, which must
  // have room for the text.
  EXPECT_EQ(sm_prop_get_id(sid, 9002, &value, 9003, text, 0), 0);
  EXPECT_EQ(value, 44);
  EXPECT_STREQ(text, "world");
  // 9001 has no row for screens, so the list call as a whole reports PR_E_PROP.
  EXPECT_EQ(sm_prop_get_id(sid, 9002, nullptr, 9001, &value, 0), PR_E_PROP);
  // This form takes an object name, and a name that cannot be resolved gives PR_E_OBJECT although
  // the property itself is served on screens.
  EXPECT_EQ(sm_prop_get("nowhere!x", 9002, &value, 0), PR_E_OBJECT);
}

}  // namespace
