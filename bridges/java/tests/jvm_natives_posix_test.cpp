// The engine's native Java methods: the jar declares what the list names,
// the modules' tables match it, and Java code reads and writes fields.
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <vector>
#include <sstream>

#include "bridges/java/jvm_natives.h"
#include "bridges/java/tests/java_fixture.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/tests/screen_fixture.h"
#include "screen/object_ids.h"

namespace fwjava {
namespace {

// The native methods javap shows in the jar's classes: class -> "name descriptor".
std::map<std::string, std::set<std::string>> javap_natives(const std::vector<std::string> &classes) {
  // javap's -s prints a descriptor line under each member and -p keeps private members in; the
  // loop below depends on that order, name first and descriptor after.
  std::string cmd = std::string(FW_JAVAP) + " -s -p -cp " FW_ZUV5_JAR;
  for (const std::string &c : classes) cmd += " " + c;
  std::map<std::string, std::set<std::string>> out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  // A failed popen gives an empty map, which the caller catches by comparing the map's size with
  // the number of classes asked for.
  if (!p) return out;
  std::array<char, 512> line{};
  std::string cls, pending;
  while (std::fgets(line.data(), int(line.size()), p)) {
    std::string l = line.data();
    const size_t at = l.find("class com.stelmaran.jni.");
    // A method line can also mention one of these classes as a parameter type; refusing lines with
    // '(' leaves only the class headers.
    if (at != std::string::npos && l.find('(') == std::string::npos) {
      // The 6 skips "class ", so "public class com.stelmaran.jni.Field extends ..." gives
      // "com.stelmaran.jni.Field", the name ending at the first space or brace.
      cls = l.substr(at + 6, l.find_first_of(" {", at + 6) - at - 6);
      // Indexing alone makes an entry, so a class without native methods still counts among those
      // shown.
      out[cls];
    } else if (l.find(" native ") != std::string::npos) {
      const size_t open = l.find('(');
      // The name lies between the last space before '(' and the '(' itself: "public native int
      // sm_getkey();" gives "sm_getkey".
      const size_t start = l.rfind(' ', open) + 1;
      pending = l.substr(start, open - start);
    } else if (!pending.empty() && l.find("descriptor: ") != std::string::npos) {
      std::string d = l.substr(l.find("descriptor: ") + 12);
      // The line still ends in the newline fgets kept; left on, it would make every row differ
      // from the generated ones.
      d.erase(d.find_last_not_of(" \n\r") + 1);
      out[cls].insert(pending + " " + d);
      // Emptying the name stops the descriptor of a following non-native member from being stored
      // under it.
      pending.clear();
    }
  }
  pclose(p);
  return out;
}

TEST(JavaNativesList, TheJarDeclaresEveryListedNative) {
  std::map<std::string, std::set<std::string>> generated;
  for (int k = 0; k < jvm_generated_count; ++k) {
    std::string cls = jvm_generated_natives[k].cls;
    // Only the class name changes from JNI's slashes to javap's dots; the signatures keep their
    // slashes, as javap -s prints descriptors that way too.
    for (char &c : cls)
      if (c == '/') c = '.';
    generated[cls].insert(std::string(jvm_generated_natives[k].name) + " " + jvm_generated_natives[k].signature);
  }
  // Lines of the list per class.
  std::map<std::string, int> listed;
  std::ifstream in(FW_JAVA_NATIVES);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line[0] == '=') continue;
    // The class is the first word of the line, ended by a space, ':' or '|'. Each remaining line
    // adds one to its class.
    listed["com.stelmaran.jni." + line.substr(0, line.find_first_of(" :|"))]++;
  }
  // A list that cannot be opened reads as no lines at all, and stops the test here.
  ASSERT_FALSE(listed.empty());
  std::vector<std::string> names;
  for (const char *cls : {"Application", "Screen", "Widget", "Field", "Grid", "Group", "CFunctions", "TMFunctions",
                          "DMFunctions"})
    names.push_back(std::string("com.stelmaran.jni.") + cls);
  auto shown = javap_natives(names);
  ASSERT_EQ(shown.size(), names.size());
  for (const std::string &name : names) {
    EXPECT_EQ(shown[name], generated[name]) << name;
    // The generated rows are a set, so a name and descriptor listed twice would collapse into one
    // row and fall short of the count of lines.
    EXPECT_EQ(int(generated[name].size()), listed[name]) << name;
  }
  EXPECT_EQ(listed["com.stelmaran.jni.Field"], 16);
  EXPECT_EQ(listed["com.stelmaran.jni.CFunctions"], 312);
  // Telling CFunctions rows: the one double parameter, double, string and
  // void results.
  const std::set<std::string> &cf = shown["com.stelmaran.jni.CFunctions"];
  for (const char *row : {"sm_n_dtofield (Ljava/lang/String;DLjava/lang/String;)I",
                          "sm_n_mnitem_get_str (ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;I)Ljava/lang/String;",
                          "sm_menu_create (ILjava/lang/String;Ljava/lang/String;)I", "sm_dvorlcall (Ljava/lang/String;)D",
                          "sm_cancel (I)V", "sm_getkey ()I", "sm_filetypes (Ljava/lang/String;Ljava/lang/String;)I"})
    EXPECT_EQ(cf.count(row), 1u) << row;
  int doubles = 0, voids = 0, strings = 0;
  for (const std::string &row : cf) {
    // What follows ')' in a descriptor is the result type: "sm_cancel (I)V" gives "V".
    const std::string result = row.substr(row.find(')') + 1);
    doubles += result == "D";
    voids += result == "V";
    strings += result == "Ljava/lang/String;";
  }
  EXPECT_EQ(doubles, 6);
  EXPECT_EQ(voids, 24);
  EXPECT_EQ(strings, 35);
  // The bridge's rows: six peer classes, then CFunctions in four parts
  // (menus, the library, properties and objects, sm_n_dtofield).
  ASSERT_EQ(jvm_native_rows, 10);
  // The last four counts add up to the CFunctions total checked above: 19 + 263 + 29 + 1 = 312.
  // The 16 in fourth place is Field's. Adding a native means changing both its class total and its
  // part here.
  const int counts[10] = {3, 2, 10, 16, 2, 5, 19, 263, 29, 1};
  for (int r = 0; r < jvm_native_rows; ++r) {
    EXPECT_EQ(jvm_native_table[r].count, counts[r]) << r;
    // Rows 0 to 6 carry a class name, row 6 being the first CFunctions part; rows 7 to 9, its
    // other three parts, hold null.
    EXPECT_EQ(jvm_native_table[r].cls == nullptr, r > 6) << r;
  }
  EXPECT_EQ(listed["com.stelmaran.jni.TMFunctions"], 49);
  EXPECT_EQ(listed["com.stelmaran.jni.DMFunctions"], 18);
  // The modules' own tables name exactly the listed natives of their class.
  struct Module {
    const char *cls;
    const jvm_native_method *(*table)(int *);
  };
  // Each table function returns its rows and sets their number through the pointer. Comparing
  // whole sets finds a row missing on either side.
  for (const Module &m : {Module{"com.stelmaran.jni.TMFunctions", tm_java_natives},
                          Module{"com.stelmaran.jni.DMFunctions", dm_java_natives}}) {
    int count = 0;
    const jvm_native_method *t = m.table(&count);
    std::set<std::string> rows;
    for (int i = 0; i < count; ++i) rows.insert(std::string(t[i].name) + " " + t[i].signature);
    EXPECT_EQ(rows, generated[m.cls]) << m.cls;
  }
}

// Gives each test a running Java machine, freshly registered core properties and a current screen
// "main" with one field, "amount", of three occurrences. Tests take the Java peer of an engine
// object by its id, hand it to a static Java method, and compare the text that comes back with the
// engine's own state.
class JavaNativesTest : public JavaTest {
 protected:
  void SetUp() override {
    JavaTest::SetUp();
    ASSERT_EQ(jvm_start(), 0);
    // The property tables the engine registers at start-up.
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
    s_ = fwtest::new_screen("main");
    exe_set_current_screen(s_);
    f_ = fwtest::add_field(s_, 1, 1, 20, 3, "amount");
  }
  void TearDown() override {
    exe_set_current_screen(nullptr);
    fw::props::registry_reset();
    JavaTest::TearDown();
  }
  // Runs a static Java method that returns a String and gives its text. For a method with one
  // parameter, b is still passed, as null; JNI reads only as many arguments as the signature
  // names.
  std::string call(const char *method, const char *sig, jobject a, jobject b = nullptr,
                   const char *cls = "fwtest/FieldUser") {
    jclass c = env()->FindClass(cls);
    jmethodID m = env()->GetStaticMethodID(c, method, sig);
    jobject r = env()->CallStaticObjectMethod(c, m, a, b);
    if (env()->ExceptionCheck()) {
      env()->ExceptionDescribe();
      // Most JNI calls are not allowed while an exception is pending, so it is cleared before
      // returning; the fixed text then fails the caller's comparison.
      env()->ExceptionClear();
      return "<exception>";
    }
    std::string t = text_of(r);
    env()->DeleteLocalRef(c);
    return t;
  }
  scr_record *s_ = nullptr;
  fld_record *f_ = nullptr;
};

TEST_F(JavaNativesTest, JavaReadsAndWritesFieldsThroughThePeer) {
  jobject peer = jvm_peer_of(obj_id_of(0, f_));
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(call("use", "(Lcom/stelmaran/jni/FieldInterface;)Ljava/lang/String;", peer),
            "0;42;0;-7;false;0;2.5;field true;true;true");
  // Read back through the engine rather than through Java: the "42" in the result above must also
  // be the text of occurrence 1.
  const char *text = edit_objid_text(0, obj_id_of(0, f_), 1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "42");
}

TEST_F(JavaNativesTest, JavaFindsScreensAndWidgetsAndReadsAMissingOccurrenceAsEmpty) {
  jobject peer = jvm_peer_of(obj_id_of(0, f_));
  ASSERT_NE(peer, nullptr);
  const int main_id = sm_prop_id_screen("main", 0);
  // This id may be negative; the Java side is then expected to give "null" in its place, which the
  // expected text below allows for.
  const int top_id = sm_prop_id_screen_num(0);
  ASSERT_GE(main_id, 0);
  // The ids are put in at run time since they are not fixed. The "null" near the end stands for
  // the unknown screen and "[]" for the missing occurrence's empty text.
  EXPECT_EQ(call("screens", "(Lcom/stelmaran/jni/FieldInterface;)Ljava/lang/String;", peer, nullptr,
                 "fwtest/PeerUser"),
            std::to_string(main_id) + ";true;" + (top_id < 0 ? "null" : std::to_string(top_id)) +
                ";" + std::to_string(obj_id_of(0, f_)) + ";null;[]");
  EXPECT_TRUE(shown(JV_NO_OBJECT)) << "no screen of that name";
}

TEST_F(JavaNativesTest, JavaReadsAndWritesPropertiesThroughAWidget) {
  const int fid = obj_id_of(0, f_);
  jobject peer = jvm_peer_of(fid);
  ASSERT_NE(peer, nullptr);
  jclass c = env()->FindClass("fwtest/PeerUser");
  ASSERT_NE(c, nullptr);
  // The property number goes in as a Java int, which call() cannot pass since it takes only
  // objects; hence the lookup by hand.
  jmethodID m = env()->GetStaticMethodID(c, "props", "(Lcom/stelmaran/jni/WidgetInterface;I)Ljava/lang/String;");
  ASSERT_NE(m, nullptr);
  const std::string result = text_of(env()->CallStaticObjectMethod(c, m, peer, jint(PR_FG_COLOR_NUM)));
  env()->DeleteLocalRef(c);
  EXPECT_EQ(result, "0;3;3.0;0;5;0;6;true;true");
  // The writes reached the engine's occurrence 2, not another.
  EXPECT_EQ(sm_prop_get_x_int(fid, 2, PR_FG_COLOR_NUM), 6);
  EXPECT_NE(sm_prop_get_x_int(fid, 1, PR_FG_COLOR_NUM), 6);
}

TEST_F(JavaNativesTest, JavaWalksAGroupAndSelectsItsOccurrences) {
  grp_record *g = fwtest::add_group(s_, "choice");
  fld_record *a = fwtest::add_field(s_, 5, 1, 1, 1, "opt_a");
  fld_record *b = fwtest::add_field(s_, 6, 1, 1, 1, "opt_b");
  // The order of joining sets the order of the occurrences: the result below must list opt_a's id
  // before opt_b's.
  fwtest::join_group(a, g);
  fwtest::join_group(b, g);
  jobject peer = jvm_peer_of(obj_id_of(0, g));
  ASSERT_NE(peer, nullptr);
  // The first occurrence's state is asked of the engine before Java changes it, so the test does
  // not assume how a new group starts.
  const std::string before = sm_isselected("choice", 1) == 1 ? "true" : "false";
  const std::string result =
      call("group", "(Lcom/stelmaran/jni/GroupInterface;)Ljava/lang/String;", peer, nullptr, "fwtest/PeerUser");
  // The text starts with the number of occurrences and then their ids, each followed by a comma,
  // so ids 7 and 8 would give "2;7,8,;".
  EXPECT_EQ(result, "2;" + std::to_string(obj_id_of(0, a)) + "," + std::to_string(obj_id_of(0, b)) + ",;" +
                        before + ";true;false;false");
  EXPECT_NE(sm_isselected("choice", 1), 1) << "deselect reached the engine";
}

}  // namespace
}  // namespace fwjava
