// ActiveX dynamic properties without a live control: the name table, the
// stored records through the property API, colour texts and the limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bridges/com/ax_props.h"
#include "bridges/com/com_args.h"
#include "bridges/com/com_status.h"
#include "bridges/tests/com_fixture.h"
#include "screen/edits.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"
#include "screen/tests/screen_fixture.h"

namespace {

// Runs the property API against one ActiveX field whose edits hold records such as
// "(bool)Visible=-1". SetUp stores three records and then registers the field, which puts their
// names in the table. Each field test turns an "ax_" name into an id with sm_prop_name_to_id,
// reads or writes through that id, and often checks the raw record that results. Stores have to
// come before the registration, and the registration before any lookup. The AxAssignments and
// AxColours tests need no field and call the parser and the colour functions directly.
class AxProps : public fwtest::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    s = fwtest::new_screen("main");
    control = fwtest::add_field(s, 1, 1, 20, 1, "ctl", WT_ACTIVEX);
    // 16711680 is 0xFF0000. The low byte of a colour number is red, so this is pure blue and reads
    // back as 0/0/255.
    store("(color)BackColor=16711680");
    store("(bool)Visible=-1");
    store("Caption=hello");
    // The names come from the stored records, so this call follows the stores. A test that stores
    // a new name later, such as Due, registers the field again.
    com_ax_register_field_props(control);
    id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, control);
  }
  void TearDown() override {
    fwtest::free_screen(s);
    ComTest::TearDown();
  }
  // Successive calls leave the records in the order they were stored, which is why the tests find
  // BackColor, Visible and Caption as records 1, 2 and 3. The length leaves out the closing NUL.
  void store(const char *rec) {
    ext_edit_put(&control->ext, AX_EDIT_TYPE, AX_EDIT_KEY, 99, rec, static_cast<int>(std::strlen(rec)));
  }
  std::string record(int n) {
    int len = 0;
    const uint8_t *d = ext_edit_find_nth(&control->ext, AX_EDIT_TYPE, AX_EDIT_KEY, n, &len);
    return d ? std::string(reinterpret_cast<const char *>(d), static_cast<size_t>(len)) : "<none>";
  }
  // The "<null>" text keeps a refused read apart from a property whose value is empty.
  std::string read(const char *name) {
    const char *v = prop_fetch_str(PROP_SPACE_API, id, 0, sm_prop_name_to_id(name), 0);
    return v ? v : "<null>";
  }
  scr_record *s = nullptr;
  fld_record *control = nullptr;
  int id = 0;
};

TEST_F(AxProps, StoredValuesReadByTheirTypes) {
  EXPECT_EQ(read("ax_BackColor"), "0/0/255");
  EXPECT_EQ(read("AX_caption"), "hello");  // names ignore case
  // The stored -1 is the COM form of true; an integer read turns it into 1.
  EXPECT_EQ(prop_fetch_int(PROP_SPACE_API, id, 0, sm_prop_name_to_id("ax_visible"), 0), 1);
  EXPECT_EQ(sm_prop_name_to_id("ax_Nothing"), -1);
  // Without the "ax_" prefix the name is not found, although BackColor is in the table.
  EXPECT_EQ(sm_prop_name_to_id("BackColor"), -1);
}

TEST_F(AxProps, WritesKeepTheRecordsOrderAndType) {
  int colour = sm_prop_name_to_id("ax_BackColor");
  // The text gives red first, while the stored number has red in its low byte, so #FF0000 becomes
  // 255 in the record.
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, colour, 0, "#FF0000"), 0);
  EXPECT_EQ(read("ax_BackColor"), "255/0/0");
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, sm_prop_name_to_id("ax_Visible"), 0, "0"), 0);
  EXPECT_EQ(record(1), "(color)BackColor=255");
  EXPECT_EQ(record(2), "(bool)Visible=0");
  EXPECT_EQ(record(3), "Caption=hello");
  // A name another widget stored, new to this one: a non-zero number is
  // stored as an int, anything else as text.
  fld_record *other = fwtest::add_field(s, 3, 1, 20, 1, "other", WT_ACTIVEX);
  const char *recs[] = {"Width=1", "Title=x"};
  for (const char *r : recs) ext_edit_put(&other->ext, AX_EDIT_TYPE, AX_EDIT_KEY, 99, r, static_cast<int>(std::strlen(r)));
  com_ax_register_field_props(other);
  // This field has no Width record yet, so the value decides the type. The other widget's untyped
  // "Width=1" has no say in it.
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, sm_prop_name_to_id("ax_Width"), 0, "120"), 0);
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, sm_prop_name_to_id("ax_Title"), 0, "Report"), 0);
  EXPECT_EQ(record(4), "(int)Width=120");
  EXPECT_EQ(record(5), "Title=Report");
}

TEST_F(AxProps, ARecordLongerThanItsRoomIsRefused) {
  int caption = sm_prop_name_to_id("ax_Caption");
  int colour = sm_prop_name_to_id("ax_BackColor");
  // "Caption=" and the value fill the record's 252 bytes of data exactly.
  std::string fits(252 - 8, 'v');
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, caption, 0, fits.c_str()), 0);
  EXPECT_EQ(record(3), "Caption=" + fits);
  std::string over = fits + "v";
  // 8 bytes of "Caption=" and 245 of value make 253, one too many. The write is refused as a whole
  // and the earlier record stays.
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, caption, 0, over.c_str()), PR_E_PROP_VAL);
  EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
  EXPECT_EQ(record(3), "Caption=" + fits);
  // The type prefix counts too: "(date)Due=" leaves 242 bytes for the value.
  store("(date)Due=1");
  com_ax_register_field_props(control);
  int due = sm_prop_name_to_id("ax_Due");
  // The prefix and name take 10 bytes, so 242 more reach the limit of 252 and 243 go past it.
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, due, 0, std::string(242, 'd').c_str()), 0);
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, due, 0, std::string(243, 'd').c_str()), PR_E_PROP_VAL);
  EXPECT_EQ(record(4), "(date)Due=" + std::string(242, 'd'));
  EXPECT_EQ(prop_store_str(PROP_SPACE_API, id, 0, colour, 0, "&H80000005"), 0);
}

TEST_F(AxProps, OnlyActiveXWidgetsHaveThem) {
  // The name is in the table, so the lookup succeeds; it is the type of the widget that makes the
  // read fail.
  fld_record *plain = fwtest::add_field(s, 5, 1, 10, 1, "plain");
  int pid = obj_id_get(PROP_SPACE_API, OBJ_FIELD, plain);
  EXPECT_EQ(prop_fetch_str(PROP_SPACE_API, pid, 0, sm_prop_name_to_id("ax_Caption"), 0), nullptr);
  EXPECT_EQ(sm_com_result(), COM_TYPE_E_WRONGTYPEKIND);
}

TEST_F(AxProps, TheNameTableHoldsAtMost1024Names) {
  EXPECT_EQ(prop_max_items(PROP_SPACE_API, id, sm_prop_name_to_id("ax_Caption")), 1);
  // This id lies in the table's range, but no name has taken it yet.
  EXPECT_EQ(prop_max_items(PROP_SPACE_API, id, AX_PROP_FIRST + 1023), PR_E_PROP);
  // The three names from SetUp already hold places, so n3 to n1023 add 1021 and fill the table at
  // 1024. The count relies on no other names being there when the test starts.
  int before = 3;
  for (int i = before; i < 1024; ++i) EXPECT_GE(com_ax_register_name(("n" + std::to_string(i)).c_str()), AX_PROP_FIRST);
  EXPECT_EQ(com_ax_prop_id_valid(AX_PROP_FIRST + 1023), 1);
  EXPECT_EQ(com_ax_register_name("n1024"), -1);
  EXPECT_EQ(com_ax_prop_id_of("ax_n1024"), -1);
  EXPECT_EQ(com_ax_prop_id_valid(AX_PROP_FIRST + 1024), -1);
  // A name already there keeps its id.
  EXPECT_EQ(com_ax_register_name("CAPTION"), sm_prop_name_to_id("ax_caption"));
}

TEST(AxAssignments, SplitIntoTypeNameAndValue) {
  struct Case {
    std::string record;
    int type;
    const char *name;
    const char *value;  // null: none
  } cases[] = {
      {"(int)Value=5", 1, "Value", "5"},
      {"Caption=Hello = world", 0, "Caption", "Hello = world"},
      {"(bool)Enabled=-1", 2, "Enabled", "-1"},
      {"(color)Back=#FF0000", 3, "Back", "255"},  // a colour becomes its number
      {"(color)Fore=1/2/3", 3, "Fore", "197121"},
      {"(color)Odd=red", 3, "Odd", "red"},        // not a colour: kept as it is
      {"(date)When=2026-12-17", 4, "When", "2026-12-17"},
      {"Empty=", 0, "Empty", ""},
      {"no assignment", 0, "no assignment", nullptr},
      {"(int)", 1, "", nullptr},
      {"(INT)x=1", 0, "(INT)x", "1"},             // prefixes are lower case
      {std::string("Cut=ab\0cd", 9), 0, "Cut", "ab"},  // a NUL ends the record
  };
  // A colour's number is red + green * 256 + blue * 65536, so 1/2/3 gives 1 + 512 + 196608 =
  // 197121.
  for (const Case &c : cases) {
    char *name = nullptr, *value = nullptr;
    EXPECT_EQ(com_ax_parse_assignment(c.record.data(), c.record.size(), &name, &value), c.type) << c.record;
    ASSERT_NE(name, nullptr) << c.record;
    EXPECT_STREQ(name, c.name) << c.record;
    if (c.value) EXPECT_STREQ(value, c.value) << c.record;
    else EXPECT_EQ(value, nullptr) << c.record;
    // Both strings belong to the caller and come from the C heap. The value may be null, which
    // free accepts.
    std::free(name);
    std::free(value);
  }
  // Only `length` bytes count.
  char *name = nullptr, *value = nullptr;
  // "(int)Value=" takes 11 of the 13 bytes, which leaves "56" of the value.
  EXPECT_EQ(com_ax_parse_assignment("(int)Value=5678", 13, &name, &value), 1);
  EXPECT_STREQ(value, "56");
  std::free(name);
  std::free(value);
}

TEST(AxColours, TextsBothWays) {
  struct Case {
    const char *text;
    long colour;
    const char *display;
  } cases[] = {
      {"#FF0000", 255, "255/0/0"},
      {"#0000ff", 0xff0000, "0/0/255"},
      {"255", 255, "255/0/0"},
      {"255/0/0", 255, "255/0/0"},
      {"1/2/3", 1 + 2 * 256 + 3 * 65536, "1/2/3"},
      {"&H80000005", static_cast<long>(0x80000005), "&H80000005 Window"},
      {"&h8000001e", static_cast<long>(0x8000001e), "&H8000001e MenuBar"},
      {"&H80000019", static_cast<long>(0x80000019), "&H80000019"},  // index 25 has no name
      {"&H80000040", static_cast<long>(0x80000040), "&H80000040"},
      {"&H01000000", 0x01000000, "&H01000000"},
  };
  for (const Case &c : cases) {
    long colour = 0;
    ASSERT_TRUE(fw::com::colour_from_text(c.text, colour)) << c.text;
    // A long has 32 bits on Windows and 64 on other platforms, so a colour with its top bit set
    // may or may not be negative. Comparing the low 32 bits works for both.
    EXPECT_EQ(colour & 0xffffffffL, c.colour & 0xffffffffL) << c.text;
    EXPECT_EQ(fw::com::colour_text(colour), c.display) << c.text;
  }
  long colour = 0;
  // These are a word, a prefix without digits, a missing part, a part above 255 and again a prefix
  // without digits.
  for (const char *bad : {"red", "#", "1/2", "300/0/0", "&H"}) EXPECT_FALSE(fw::com::colour_from_text(bad, colour)) << bad;
}

}  // namespace
