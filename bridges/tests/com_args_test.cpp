// What COM calls read from script texts: member names, arguments and the
// types they go as, casts, licence keys and CLSID texts.
#include <gtest/gtest.h>

#include <string>

#include "bridges/com/com_args.h"
#include "bridges/tests/com_fixture.h"
#include "executive/field_values.h"
#include "screen/tests/screen_fixture.h"

namespace {

using fw::com::ArgShape;
using fw::com::Param;

// The fixture adds nothing to ComTest; it only gives these tests their own suite name. The licence
// and CLSID tests further down call plain text functions and use TEST without it.
class ComArgs : public fwtest::ComTest {};

TEST_F(ComArgs, MemberNamesEndAtPathCharacters) {
  struct Case {
    const char *text;
    const char *name;
    char next;
  } cases[] = {
      {"Text", "Text", '\0'},        {"  Item.Child", "Item", '.'}, {"Add(1, 2)", "Add", '('},
      {"Cells[1]", "Cells", '['},    {"Name  .Next", "Name", '.'},  {"Odd x", "Odd", 'x'},
  };
  for (const Case &c : cases) {
    const char *p = c.text;
    std::string name;
    // The reader moves p itself, so p must be set afresh for each case. It skips blanks before the
    // name and also after it: "Name  .Next" leaves p on the dot, and "Odd x" leaves it on the x.
    ASSERT_TRUE(fw::com::read_member_name(&p, name)) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(*p, c.next) << c.text;
  }
  // A name of 257 characters is refused outright rather than shortened.
  std::string long_name(257, 'm');
  const char *p = long_name.c_str();
  std::string name;
  EXPECT_FALSE(fw::com::read_member_name(&p, name));
}

// The type each argument of a list goes as, with no declarations.
std::vector<int> undeclared_types(const char *list) {
  // Walks the list by relying on com_eval_arg to leave p just behind the argument it read. After
  // blanks, a comma means another argument follows and anything else ends the list. An empty place
  // between two commas therefore still yields an entry.
  std::vector<int> out;
  const char *p = list;
  for (;;) {
    vorl_value v{};
    // ASSERT_EQ cannot be used here, because it returns without a value and this function returns
    // a vector.
    EXPECT_EQ(com_eval_arg(&p, &v), 0) << list;
    out.push_back(fw::com::choose_vartype(&v, nullptr, ArgShape{}));
    // The value is freed only after choose_vartype has looked at it.
    calc_value_free(&v);
    while (*p == ' ') ++p;
    if (*p != ',') break;
    ++p;
  }
  return out;
}

TEST_F(ComArgs, UndeclaredArgumentsGoByTheirValues) {
  // The edges matter here: -32767 still goes as a 16-bit integer, but -32768 already goes as a
  // 32-bit one. 3.0 goes as a double although its value is whole, and the empty place becomes
  // COM_VT_ERROR, the COM form of an omitted argument.
  EXPECT_EQ(undeclared_types("40, 40000, -32767, -32768, 3, 3.0, 3.5, 'x', 2 = 2, , 7"),
            (std::vector<int>{COM_VT_I2, COM_VT_I4, COM_VT_I2, COM_VT_I4, COM_VT_I2, COM_VT_R8, COM_VT_R8,
                              COM_VT_BSTR, COM_VT_BOOL, COM_VT_ERROR, COM_VT_I2}));
}

TEST_F(ComArgs, FieldsGoByReferenceAndWholeArraysAsArrays) {
  scr_record *s = fwtest::new_screen("main");
  fwtest::add_field(s, 1, 1, 10, 1, "one");
  fwtest::add_field(s, 2, 1, 10, 3, "many");
  make_current(s);
  const char *p = "one, nothere";
  vorl_value v{};
  ASSERT_EQ(com_eval_arg(&p, &v), 0);
  EXPECT_EQ(v.kind, VV_REF);
  EXPECT_EQ(fw::com::choose_vartype(&v, nullptr, ArgShape{}), COM_VT_BSTR | COM_VT_BYREF);
  // The array flag comes from the shape alone: the same value gave a plain reference on the line
  // before.
  EXPECT_EQ(fw::com::choose_vartype(&v, nullptr, ArgShape{true}), COM_VT_BSTR | COM_VT_BYREF | COM_VT_ARRAY);
  calc_value_free(&v);
  // p stands on the comma after "one" and must step over it before the second argument is read.
  // That one names no field, hence SM_FNUM.
  ++p;
  EXPECT_EQ(com_eval_arg(&p, &v), SM_FNUM);
  // The screen stops being the current one before its memory goes.
  exe_set_current_screen(nullptr);
  fwtest::free_screen(s);
}

// "@obj(n)" among the arguments stays the object it names: an automation
// object goes as an interface by reference, a Java object as a Java object;
// the fields beside it stay references.
TEST_F(ComArgs, ObjectArgumentsStayObjects) {
  scr_record *s = fwtest::new_screen("main");
  fwtest::add_field(s, 1, 1, 10, 1, "one");
  make_current(s);
  obj_header automation{OBJ_COM_AUTOMATION, nullptr, nullptr}, java{OBJ_JAVA, nullptr, nullptr};
  const int automation_id = obj_id_get(0, OBJ_COM_AUTOMATION, &automation);
  const int java_id = obj_id_get(0, OBJ_JAVA, &java);
  ASSERT_GT(automation_id, 0);
  ASSERT_GT(java_id, 0);
  const std::string list = "@obj(" + std::to_string(automation_id) + "), one, @obj(" + std::to_string(java_id) + ")";
  const char *p = list.c_str();
  struct Expected {
    uint32_t kind;
    // Zero marks an argument that is not an object. Real ids were asserted to be above zero, so
    // the two cannot be confused.
    int id;
  } expected[] = {{VV_AUTOMATION, automation_id}, {VV_REF, 0}, {VV_JAVA, java_id}};
  for (const Expected &e : expected) {
    vorl_value v{};
    ASSERT_EQ(com_eval_arg(&p, &v), 0) << list;
    EXPECT_EQ(v.kind, e.kind) << list;
    if (e.id) {
      ASSERT_NE(v.payload.r, nullptr);
      EXPECT_EQ(v.payload.r->obj_id, e.id);
    }
    if (e.kind == VV_AUTOMATION) {
      EXPECT_EQ(fw::com::choose_vartype(&v, nullptr, ArgShape{}), COM_VT_DISPATCH | COM_VT_BYREF);
    }
    calc_value_free(&v);
    while (*p == ' ' || *p == ',') ++p;
  }
  // An id that names no object is an error, not a field.
  const std::string unknown = "@obj(" + std::to_string(java_id + 1000) + ")";
  p = unknown.c_str();
  vorl_value v{};
  EXPECT_NE(com_eval_arg(&p, &v), 0);
  calc_value_free(&v);
  // The ids refer to headers on this function's stack, so they are released before it returns.
  obj_ids_release(&automation);
  obj_ids_release(&java);
  exe_set_current_screen(nullptr);
  fwtest::free_screen(s);
}

TEST_F(ComArgs, DeclaredParametersAndCasts) {
  vorl_value text{};
  text.kind = VV_STRING;
  // The payload points at a literal, so this value must never be handed to calc_value_free.
  text.payload.s = const_cast<char *>("@i4(5)");
  Param variant{COM_VT_VARIANT, COM_PARAM_IN}, out_long{COM_VT_I4 | COM_VT_BYREF, COM_PARAM_OUT},
      in_short{COM_VT_I2, COM_PARAM_IN};
  // A VARIANT that is not out counts as undeclared; out parameters go by
  // reference.
  EXPECT_EQ(fw::com::choose_vartype(&text, &variant, ArgShape{}), COM_VT_BSTR);
  EXPECT_EQ(fw::com::choose_vartype(&text, &out_long, ArgShape{}), COM_VT_I4 | COM_VT_BYREF);
  EXPECT_EQ(fw::com::choose_vartype(&text, &in_short, ArgShape{}), COM_VT_I2);
  struct Case {
    const char *text;
    // The type picked before the cast is looked at. Its by-reference flag survives the cast: a
    // BSTR by reference with "@bool(1)" becomes a BOOL by reference.
    int chosen;
    bool cast;
    int vt;
    const char *inner;
  } cases[] = {
      {"@i4(5)", COM_VT_BSTR, true, COM_VT_I4, "5"},
      {"@bool(1)", COM_VT_BSTR | COM_VT_BYREF, true, COM_VT_BOOL | COM_VT_BYREF, "1"},
      {"@double(2.5)", COM_VT_BSTR, true, COM_VT_R8, "2.5"},
      {"@i44(5)", COM_VT_BSTR, false, 0, ""},   // the name must match whole
      {"@i4(5", COM_VT_BSTR, false, 0, ""},     // no closing parenthesis
      {"i4(5)", COM_VT_BSTR, false, 0, ""},     // no at-sign
      {"@i4(5)", COM_VT_I2, false, 0, ""},      // only a text may be cast
  };
  for (const Case &c : cases) {
    int vt = 0;
    std::string inner;
    EXPECT_EQ(fw::com::apply_cast(c.chosen, c.text, vt, inner), c.cast) << c.text;
    // When no cast applies, nothing is promised here about vt and inner.
    if (c.cast) {
      EXPECT_EQ(vt, c.vt) << c.text;
      EXPECT_EQ(inner, c.inner) << c.text;
    }
  }
}

TEST_F(ComArgs, DeclaredTypesAreNormalised) {
  struct Case {
    // A used type of -1 means the declared type is not supported. Small integers widen to 16 bits,
    // while the 64-bit COM_VT_UI8 goes as a 32-bit integer.
    int declared, used;
  } cases[] = {{COM_VT_UI1, COM_VT_I2},  {COM_VT_I1, COM_VT_I2},      {COM_VT_HRESULT, COM_VT_I4},
               {COM_VT_UI8, COM_VT_I4},  {COM_VT_R4, COM_VT_R8},      {COM_VT_BSTR, COM_VT_BSTR},
               {COM_VT_VOID, COM_VT_VOID}, {COM_VT_DATE, -1},         {COM_VT_USERDEFINED, -1}};
  for (const Case &c : cases) EXPECT_EQ(fw::com::declared_base_type(c.declared), c.used) << c.declared;
}

TEST(ComLicence, EscapesGiveBytes) {
  struct Case {
    const char *key;
    // An escape takes at most four hex digits, so "\x12345" gives the byte 0x34 and then a literal
    // 5. That expected text is joined from two pieces because C++ would read "\x345" as a single
    // escape.
    std::string bytes;
  } cases[] = {
      {"\\x41", "A"},
      {"\\X41\\x4a", "AJ"},
      {"\\x1234", "\x34"},         // four digits: the low 8 bits
      {"\\x12345", std::string("\x34") + "5"},
      {"a\\qb", "a\\qb"},          // not an escape
      {"\\x", "\\x"},              // no digit
      {"\\xg1", "\\xg1"},
      {"\\x0a", std::string("\n")},
  };
  for (const Case &c : cases) {
    std::string out;
    // A malformed escape is no failure: its characters are copied unchanged and the call still
    // succeeds.
    ASSERT_TRUE(fw::com::decode_licence(c.key, out)) << c.key;
    EXPECT_EQ(out, c.bytes) << c.key;
  }
  std::string out;
  // 255 bytes is the longest key accepted.
  EXPECT_TRUE(fw::com::decode_licence(std::string(255, 'k').c_str(), out));
  EXPECT_FALSE(fw::com::decode_licence(std::string(256, 'k').c_str(), out));
  // 256 escapes decode to 256 bytes: refused, not cut.
  std::string escapes;
  for (int i = 0; i < 256; ++i) escapes += "\\x41";
  EXPECT_FALSE(fw::com::decode_licence(escapes.c_str(), out));
}

TEST(ComClsid, BareAndBracedTexts) {
  std::string out;
  EXPECT_TRUE(fw::com::braced_clsid("6f1c2a10-4b7d-4c1e-8a90-000000000010", out));
  EXPECT_EQ(out, "{6f1c2a10-4b7d-4c1e-8a90-000000000010}");
  EXPECT_TRUE(fw::com::braced_clsid("{6f1c2a10-4b7d-4c1e-8a90-000000000010}", out));
  EXPECT_EQ(out, "{6f1c2a10-4b7d-4c1e-8a90-000000000010}");
  // The last group has eleven digits instead of twelve, so the text is refused.
  EXPECT_FALSE(fw::com::braced_clsid("6f1c2a10-4b7d-4c1e-8a90-00000000001", out));
  EXPECT_FALSE(fw::com::braced_clsid("", out));
}

}  // namespace
