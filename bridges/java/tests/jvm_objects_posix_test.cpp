// Scripts' Java, EJB and JCo objects through the object API's systems.
#include "bridges/com/object_api.h"
#include "bridges/java/tests/java_fixture.h"
#include "script/registry.h"
#include "executive/field_values.h"
#include "screen/object_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_registry.h"

extern "C" {
// Declared by hand with C linkage, so a changed parameter in a definition would still link; keep
// these in step with it.
int sm_java_obj_create(const char *text);
int sm_ejb_obj_create(const char *text);
int sm_jco_obj_create(const char *text);
const char *sm_java_call(const char *text);
const char *sm_ejb_call(const char *text);
int jvm_object_error(int *message);
const com_component_system *jvm_component_system(int mode);
}

namespace fwjava {
namespace {

// Sets up a current screen whose fields serve as script arguments: "txt" and "flag" with one
// occurrence, "arr" with three. The Java machine is left to each test, because some must set the
// environment before jvm_start() and one needs no machine at all.
class JavaObjectTest : public JavaTest {
 protected:
  void SetUp() override {
    JavaTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    s_ = fwtest::new_screen(10, 40);
    exe_set_current_screen(s_);
    fwtest::add_field(s_, 1, 1, 20, 1, "txt");
    fwtest::add_field(s_, 2, 1, 5, 1, "flag");
    fwtest::add_field(s_, 3, 1, 10, 3, "arr");
  }
  void TearDown() override {
    exe_set_current_screen(nullptr);
    jvm_stop();  // no Java peer left on the screen's widgets
    // TearDown also runs when an assertion ended SetUp early, in which case there may be no screen
    // yet.
    if (s_) fwtest::free_screen(s_);
    s_ = nullptr;
    JavaTest::TearDown();
  }
  // Turns a null result into "<null>", so that a failed call can be told from one that succeeded
  // with an empty text.
  std::string call(const std::string &text) {
    const char *r = sm_java_call(text.c_str());
    return r ? r : "<null>";
  }
  // Occurrences count from 1. The buffer starts zeroed, so a read that stores nothing gives an
  // empty string.
  std::string field(const char *name, int occ = 1) {
    char buf[64] = {};
    sm_i_getfield(buf, name, occ);
    return buf;
  }
  scr_record *s_ = nullptr;
};

TEST_F(JavaObjectTest, StringBuilderFromAFieldsText) {
  ASSERT_EQ(jvm_start(), 0);
  ASSERT_EQ(sm_n_putfield("txt", "caf\xe9"), 0);
  // The text may be the whole call, as here, or just the list in parentheses, as in most other
  // tests. The unquoted txt is a field name, and the field's contents become the constructor's
  // argument.
  const int id = sm_java_obj_create("sm_java_obj_create(\"java.lang.StringBuilder\", txt)");
  ASSERT_GT(id, 0) << ::testing::PrintToString(fwtest::messages());
  const std::string ids = std::to_string(id);
  // append gives the builder itself: a new id each time.
  const std::string first = call("(" + ids + ", \"append\", \" \xa4\")");
  const std::string second = call("(" + ids + ", \"append\", \"!\")");
  EXPECT_GT(std::atoi(first.c_str()), 0);
  EXPECT_NE(first, ids);
  EXPECT_NE(first, second);
  EXPECT_EQ(call("(" + ids + ", \"toString\")"), "caf\xe9 \xa4!");
  // The characters are c, a, f, \xe9, a space, \xa4 and '!', seven in all: each 8-bit character
  // became one Java character, where UTF-8 bytes taken singly would have given nine.
  EXPECT_EQ(call("(" + ids + ", \"length\")"), "7");
  EXPECT_EQ(obj_current_system_number(), 0);
  EXPECT_TRUE(fwtest::messages().empty());
}

TEST_F(JavaObjectTest, BooleanFromTheYesCharacter) {
  ASSERT_EQ(jvm_start(), 0);
  const std::string ids = std::to_string(sm_java_obj_create("(\"java.lang.StringBuilder\")"));
  for (const char *flag : {"y", "0", "TRUE", "2.5"}) {
    ASSERT_EQ(sm_n_putfield("flag", flag), 0);
    // The descriptor part "(Z)" after the name picks the boolean overload of append; the field's
    // text is then converted to true or false.
    call("(" + ids + ", \"append(Z)\", flag)");
  }
  EXPECT_EQ(call("(" + ids + ", \"toString\")"), "truefalsetruetrue");
}

// "@obj(n)" passes the Java object of that id; an id of another kind is
// refused.
TEST_F(JavaObjectTest, ObjectsPassedByTheirIds) {
  ASSERT_EQ(jvm_start(), 0);
  const std::string text = std::to_string(sm_java_obj_create("(\"java.lang.StringBuilder\", \"xy\")"));
  const std::string ids = std::to_string(sm_java_obj_create("(\"java.lang.StringBuilder\")"));
  const std::string shelf = std::to_string(sm_java_obj_create("(\"fwtest.Shelf\")"));
  ASSERT_GT(std::atoi(text.c_str()), 0);
  ASSERT_GT(std::atoi(ids.c_str()), 0);
  // StringBuilder is itself a CharSequence, so this overload adds the other builder's characters,
  // "xy".
  EXPECT_NE(call("(" + ids + ", \"append(Ljava/lang/CharSequence;)\", @obj(" + text + "))"), "<null>")
      << ::testing::PrintToString(fwtest::messages());
  EXPECT_NE(call("(" + ids + ", \"append(Ljava/lang/Object;)\", @obj(" + shelf + "))"), "<null>");
  const std::string joined = call("(" + ids + ", \"toString\")");
  // Object's default text is the class name, '@' and a hash that varies between runs, so only the
  // start is compared; rfind at position 0 is a test for a prefix.
  EXPECT_EQ(joined.rfind("xyfwtest.Shelf@", 0), 0u) << joined;
  // A field has no Java object: the id is refused before the call.
  const int field_id = sm_prop_id("txt");
  ASSERT_GT(field_id, 0);
  EXPECT_EQ(call("(" + ids + ", \"append(Ljava/lang/Object;)\", @obj(" + std::to_string(field_id) + "))"), "<null>");
  // The builder's text is unchanged, which shows that append never ran.
  EXPECT_EQ(call("(" + ids + ", \"toString\")"), joined);
}

TEST_F(JavaObjectTest, ArraysAreWrittenBackIntoOccurrences) {
  ASSERT_EQ(jvm_start(), 0);
  const std::string ids = std::to_string(sm_java_obj_create("(\"fwtest.Shelf\")"));
  const char *items[] = {"pear", "apple", "fig"};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sm_i_putfield("arr", i + 1, items[i]), 0);
  // An unquoted array field goes in with all its occurrences. The result is empty rather than
  // "<null>", so the call succeeded, and the sorted order is then read from the field itself.
  EXPECT_EQ(call("(" + ids + ", \"sort\", arr)"), "");
  EXPECT_EQ(field("arr", 1), "apple");
  EXPECT_EQ(field("arr", 2), "fig");
  EXPECT_EQ(field("arr", 3), "pear");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(sm_i_putfield("arr", i + 1, std::to_string(i + 1).c_str()), 0);
  call("(" + ids + ", \"twice\", arr)");
  // The occurrences held 1, 2 and 3; doubled and joined they read "2" + "4" + "6".
  EXPECT_EQ(field("arr", 1) + field("arr", 2) + field("arr", 3), "246");
}

TEST_F(JavaObjectTest, PropertiesAndObjectResults) {
  ASSERT_EQ(jvm_start(), 0);
  const int id = sm_java_obj_create("(\"fwtest.Shelf\")");
  // The mode picks the component system: 0 is used here for Java objects, 1 for beans and 2 for
  // JCo objects in the tests below.
  const com_component_system *java = jvm_component_system(0);
  EXPECT_EQ(java->set_property(id, "name", "tea"), 0);
  EXPECT_STREQ(java->get_property(id, "name"), "tea");
  EXPECT_EQ(java->set_property(id, "count", "12"), 0);
  EXPECT_STREQ(java->get_property(id, "count"), "12");
  // A method that returns an object gives a new id as text; atoi turns "<null>" into 0, which the
  // next check refuses.
  const int copy = std::atoi(call("(" + std::to_string(id) + ", \"copy\")").c_str());
  ASSERT_GT(copy, 0);
  EXPECT_STREQ(java->get_property(copy, "name"), "tea");
  // Failures are recorded and shown.
  EXPECT_EQ(java->set_property(id, "missing", "x"), -1);
  int message = 0;
  EXPECT_EQ(jvm_object_error(&message), -1);
  EXPECT_EQ(message, JV_NOMETHOD);
  EXPECT_EQ(call("(" + std::to_string(id) + ", \"nothing\")"), "<null>");
  EXPECT_EQ(call("(999999, \"toString\")"), "<null>");
  // An id that no object has is reported as -3, apart from the -1 recorded for the missing
  // property above.
  EXPECT_EQ(jvm_object_error(&message), -3);
  EXPECT_EQ(sm_java_obj_create("(\"no.such.Class\")"), -1);
  EXPECT_TRUE(shown(JV_NOCLASS, "no.such.Class"));
  // destroy takes the object's record and not its id, hence the lookup; afterwards the id must
  // find nothing.
  java->destroy(obj_by_id(0, copy));
  EXPECT_EQ(obj_by_id(0, copy), nullptr);
}

// The handler is a plain function that gets only a text, so it passes what it received to the test
// through this shared list.
std::vector<std::string> &handled_errors() {
  static std::vector<std::string> texts;
  return texts;
}
int java_errors(const char *text) {
  handled_errors().push_back(text ? text : "");
  return 0;
}

// A failure goes to the object error handler as system 8 with its message
// number and the message, its details added, cut to 254 characters; the
// message line shows nothing then.
TEST_F(JavaObjectTest, FailuresReachTheObjectErrorHandlerCut) {
  static reg_func_entry rows[] = {{"java_errors", fw::script::reg_fn(&java_errors), REG_IMPL_NATIVE, 0, 0, 0}};
  int count = 1;
  // Installing the function under its name comes first, since sm_obj_onerror is given only that
  // name.
  ASSERT_NE(sm_install(CONTROL_FUNC, rows, &count), nullptr);
  sm_obj_onerror("java_errors");
  ASSERT_EQ(jvm_start(), 0);
  const std::string ids = std::to_string(sm_java_obj_create("(\"fwtest.Shelf\")"));
  // Emptied so that the check for no messages at the end speaks of this one failure alone.
  fwtest::messages().clear();
  // With a method name of 240 characters, the message and its details together run past the limit
  // of 254, so the cut must take place.
  const std::string method(240, 'm');
  EXPECT_EQ(call("(" + ids + ", \"" + method + "\")"), "<null>");
  ASSERT_EQ(handled_errors().size(), 1u);
  // The handler's text is its own name, the system number, the message number and the message
  // between backquotes.
  const std::string prefix = "java_errors 8 " + std::to_string(JV_NOMETHOD) + " `";
  const std::string &got = handled_errors()[0];
  ASSERT_EQ(got.rfind(prefix, 0), 0u) << got;
  ASSERT_EQ(got.back(), '`');
  std::string text;  // the argument with its escapes taken out
  // The loop stops before the closing backquote. A backslash is dropped and the character after it
  // kept, so a\`b counts as three characters; the limit of 254 applies to this plain text, not the
  // escaped one.
  for (size_t i = prefix.size(); i + 1 < got.size(); ++i) {
    if (got[i] == '\\' && i + 2 < got.size()) ++i;
    text += got[i];
  }
  EXPECT_EQ(text.size(), 254u) << text;
  EXPECT_NE(text.find("\nDetails: mmm"), std::string::npos) << text;
  EXPECT_TRUE(fwtest::messages().empty());
  // Takes the handler away again, so that failures in later tests reach the message line.
  sm_obj_onerror(nullptr);
}

TEST_F(JavaObjectTest, EnterpriseBeanThroughJndi) {
  // Both variables must be set before jvm_start(): system properties such as the JNDI context
  // factory are given to the machine when it is created.
  fw::test::EnvGuard naming("SMJVMOPT", "-Djava.naming.factory.initial=fwtest.TestContextFactory");
  fw::test::EnvGuard url("SMPROVIDERURL", "iiop://beans:2809");
  ASSERT_EQ(jvm_start(), 0);
  const int id = sm_ejb_obj_create("sm_ejb_obj_create(\"fwtest.Greeter\")");
  ASSERT_GT(id, 0) << ::testing::PrintToString(fwtest::messages());
  const char *r = sm_ejb_call(("sm_ejb_call(" + std::to_string(id) + ", \"greet\", \"you\")").c_str());
  // The provider URL in the greeting shows that SMPROVIDERURL reached the naming context.
  EXPECT_STREQ(r, "hello you from iiop://beans:2809");
  EXPECT_EQ(jvm_component_system(1)->destroy(obj_by_id(0, id)), 0);
  // The class counts removals, so "1" shows that destroying the object also removed the bean on
  // the Java side.
  EXPECT_EQ(call_static_text("fwtest/Greeter", "removed", ""), "1");
  EXPECT_EQ(sm_ejb_obj_create("(\"fwtest.Nobody\")"), -1);
  EXPECT_TRUE(shown(JV_EXCEPTION, "fwtest.Nobody"));
}

TEST_F(JavaObjectTest, IndexListsInPropertyNames) {
  ASSERT_EQ(jvm_start(), 0);
  const int id = sm_jco_obj_create("(\"fwtest.Cells\")");
  ASSERT_GT(id, 0) << ::testing::PrintToString(fwtest::messages());
  const com_component_system *jco = jvm_component_system(2);
  EXPECT_EQ(jco->set_property(id, "Cell[\"r2\", \"b\"]", "x"), 0);
  // Written with a space before the bracket and none after the comma, yet read back below in the
  // usual form: spacing around the index list does not matter.
  EXPECT_EQ(jco->set_property(id, "Cell [\"r1\",\"a\"]", "y"), 0);
  EXPECT_STREQ(jco->get_property(id, "Cell[\"r2\", \"b\"]"), "x");
  EXPECT_STREQ(jco->get_property(id, "Cell[\"r1\", \"a\"]"), "y");
  // An index pair that was never set gives an empty text, not the null that marks a failure.
  EXPECT_STREQ(jco->get_property(id, "Cell[\"r1\", \"b\"]"), "");
  EXPECT_STREQ(jco->get_property(id, "Url"), "");
  // A list without its "]".
  int message = 0;
  EXPECT_EQ(jco->get_property(id, "Cell[\"r1\", \"a\""), nullptr);
  EXPECT_EQ(jvm_object_error(&message), -7);
  EXPECT_EQ(message, SM_PR_PROP_ITEM);
  // Reading reports the bad list as null with -7 recorded, while writing returns -7 itself. The
  // value stored earlier for "r1", "a" stays "y".
  EXPECT_EQ(jco->set_property(id, "Cell[\"r1\"", "z"), -7);
  EXPECT_STREQ(jco->get_property(id, "Cell[\"r1\", \"a\"]"), "y");
}

TEST_F(JavaObjectTest, NoMachineNoJava) {
  // Nothing has called jvm_start(), and creating an object does not start a machine by itself.
  EXPECT_EQ(sm_java_obj_create("(\"java.lang.Object\")"), -1);
  EXPECT_EQ(sm_java_call("(1, \"toString\")"), nullptr);
  EXPECT_TRUE(shown(JV_NOJAVA));
}

}  // namespace
}  // namespace fwjava
