// The object API over fake component systems: routing by the current system
// and by the object's kind, the application property, the server-side calls
// and the object error handler.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridges/com/com_functions.h"
#include "bridges/com/com_status.h"
#include "bridges/tests/com_fixture.h"
#include "screen/create.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_core.h"
#include "screen/properties/property_registry.h"
#include "screen/tests/screen_fixture.h"

namespace {

// What the fake systems were asked, as "system:operation:argument".
std::vector<std::string> &asked() {
  // One list serves all the fake systems, so the order of calls across systems can be compared
  // too. It outlives a case and is cleared in SetUp.
  static std::vector<std::string> v;
  return v;
}

// Each value of N is a class of its own with its own static functions, because the table holds
// plain function pointers that carry no object. N is the only sign of which system was reached.
// The fixed answers, such as 77 and 5, let a case check that a result comes back unchanged.
template <int N>
struct Fake {
  static const char *call(const char *text) {
    asked().push_back(std::to_string(N) + ":call:" + text);
    return "called";
  }
  static int create(const char *text) {
    asked().push_back(std::to_string(N) + ":create:" + text);
    return 77;
  }
  static int destroy(void *object) {
    // Reads the kind from the common header, so an object handed to destroy must begin with
    // obj_header.
    asked().push_back(std::to_string(N) + ":destroy:" + std::to_string(static_cast<obj_header *>(object)->kind));
    return 0;
  }
  static const char *get(int id, const char *name) {
    asked().push_back(std::to_string(N) + ":get:" + name);
    return "value";
  }
  static int set(int id, const char *name, const char *value) {
    asked().push_back(std::to_string(N) + ":set:" + name + "=" + value);
    return 5;
  }
  // The entries go by position and must follow the order of com_component_system. The null entries
  // are operations that these cases do not call on a fake.
  static constexpr com_component_system table = {call, create, destroy, nullptr, nullptr,
                                                  nullptr, get, set, nullptr, nullptr};
};

// A stand-in COM or Java object: the common header and a mode.
struct FakeObject {
  obj_java_head head{};
  explicit FakeObject(uint32_t kind, int mode = 0) {
    head.kind = kind;
    head.mode = mode;
  }
  // Asking again gives the same id, which the cases rely on when they build an expected text from
  // a second call.
  int id() { return obj_id_get(PROP_SPACE_API, static_cast<int>(head.kind), &head); }
  // The object lives on the test's stack, so its ids are released before it goes; otherwise a
  // later lookup could reach a dead object.
  ~FakeObject() {
    obj_ids_release(&head);
    ext_free_chain(static_cast<ext_node *>(head.ext));
  }
};

// Registers three systems under the numbers 2, 8 and 9 before each case. Leaving gaps is
// deliberate use of the registry: several cases ask for a number in between.
class ObjectApiTest : public fwtest::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    asked().clear();
    obj_system_register(PV_SERVER_COM, &Fake<2>::table);
    obj_system_register(PV_SERVER_JAVA, &Fake<8>::table);
    obj_system_register(PV_SERVER_EJB, &Fake<9>::table);
  }
  static int current() {
    // The static initialiser registers the core properties once in the whole run, at the first
    // call, however many cases use it.
    static bool registered = (register_core_props(), true);
    (void)registered;
    return prop_fetch_int(PROP_SPACE_API, PR_APPLICATION, 0, PR_CURRENT_COMPONENT_SYSTEM, 0);
  }
  static int set_current(int n) {
    // Called only for the registration it performs, since a store before it would find no
    // property; the value is dropped.
    current();
    return prop_store_int(PROP_SPACE_API, PR_APPLICATION, 0, PR_CURRENT_COMPONENT_SYSTEM, 0, n);
  }
};

TEST_F(ObjectApiTest, CurrentSystemTakesOnlyRegisteredNumbers) {
  EXPECT_EQ(current(), 0);
  EXPECT_EQ(set_current(8), 0);
  EXPECT_EQ(current(), 8);
  // 3 was never registered (the registry grew past it), 0 is no system.
  for (int bad : {3, 0, 10, -1}) {
    EXPECT_EQ(set_current(bad), PR_E_RANGE) << bad;
    // A refused number must not disturb the choice already made. 10 lies above the highest
    // registered number and -1 below the range.
    EXPECT_EQ(current(), 8) << bad;
  }
}

TEST_F(ObjectApiTest, CreationWithoutCurrentSystemShowsTheMessage) {
  EXPECT_EQ(sm_obj_create("('Thing')"), -1);
  EXPECT_NE(shown().find("No current component system"), std::string::npos) << shown();
  // The message alone is not proof enough: no fake may have been asked either.
  EXPECT_TRUE(asked().empty());
}

TEST_F(ObjectApiTest, CreationTextsReachTheCurrentSystemFromTheParenthesis) {
  ASSERT_EQ(set_current(9), 0);
  // Leading blanks and the function's own name are cut off, so a full call text and a bare
  // argument list reach the system as the same string.
  EXPECT_EQ(sm_obj_create("  sm_obj_create ('A.B')"), 77);
  EXPECT_EQ(sm_obj_create("('A.B')"), 77);
  EXPECT_EQ(asked(), (std::vector<std::string>{"9:create:('A.B')", "9:create:('A.B')"}));
}

TEST_F(ObjectApiTest, LaterOperationsGoToTheSystemOfTheObjectsKind) {
  ASSERT_EQ(set_current(8), 0);
  // The current system is 8, yet only one of the three objects belongs there. The COM kind goes to
  // 2, and for the Java kind the mode decides: 1 goes to 9 and 0 to 8.
  FakeObject com(OBJ_COM_SERVER), ejb(OBJ_JAVA, 1), java(OBJ_JAVA, 0);
  std::string call = "sm_obj_call(" + std::to_string(com.id()) + ", 'Go', 1)";
  EXPECT_STREQ(sm_obj_call(call.c_str()), "called");
  EXPECT_STREQ(sm_obj_get_property(ejb.id(), "Name"), "value");
  EXPECT_EQ(sm_obj_set_property(java.id(), "Name", "x"), 5);
  // The call loses its function name but keeps the object's id as the first argument.
  EXPECT_EQ(asked(), (std::vector<std::string>{"2:call:(" + std::to_string(com.id()) + ", 'Go', 1)",
                                               "9:get:Name", "8:set:Name=x"}));
}

TEST_F(ObjectApiTest, FieldsOtherThanActiveXHaveNoSystem) {
  scr_record *s = fwtest::new_screen("main");
  fld_record *plain = fwtest::add_field(s, 1, 1, 10, 1, "plain");
  // Only the widget type sets this field apart from the plain one, so it alone decides whether a
  // system is found.
  fld_record *control = fwtest::add_field(s, 3, 1, 10, 1, "control", WT_ACTIVEX);
  int plain_id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, plain);
  int control_id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, control);
  EXPECT_EQ(sm_obj_get_property(plain_id, "Caption"), nullptr);
  // Reading reports a missing system with null, and setting with -10.
  EXPECT_EQ(sm_obj_set_property(plain_id, "Caption", "x"), -10);
  EXPECT_STREQ(sm_obj_get_property(control_id, "Caption"), "value");
  EXPECT_EQ(sm_obj_get_property(987654, "Caption"), nullptr);
  fwtest::free_screen(s);
}

TEST_F(ObjectApiTest, DeletingAnIdReachesTheOwningSystemsDestroy) {
  FakeObject com(OBJ_COM_AUTOMATION), jco(OBJ_JAVA, 2);
  EXPECT_EQ(sm_obj_delete_id(com.id()), 0);
  EXPECT_EQ(sm_obj_delete_id(jco.id()), -10);  // JCo (7) is not registered
  // The kind alone sends the first object to system 2, although no current system was chosen. 13
  // is the number of its kind. The second call failed before it reached any system, so there is
  // one entry.
  EXPECT_EQ(asked(), (std::vector<std::string>{"2:destroy:13"}));
}

TEST_F(ObjectApiTest, ServerCallsWithoutAServerGiveMinusOne) {
  EXPECT_EQ(sm_log("text"), -1);
  EXPECT_EQ(sm_raise_exception(3, "text"), -1);
  EXPECT_EQ(sm_receive_args("(a)"), -1);
  EXPECT_EQ(sm_return_args("(a)"), -1);
}

TEST_F(ObjectApiTest, OnlyComCreatesLicensedAndRunningObjects) {
  ASSERT_EQ(set_current(8), 0);
  // Gives the message number a text of its own, so the case can look for it in what was shown; it
  // is taken out again before the second half.
  sm_msg_set(32892, "Unknown function");
  EXPECT_EQ(sm_obj_create_licensed("A.B", "key"), -1);
  EXPECT_EQ(sm_obj_create_server("A.B"), -1);
  EXPECT_NE(shown().find("Unknown function"), std::string::npos) << shown();
  sm_msg_set(32892, nullptr);
  // With the real COM table current the request reaches COM, which is not
  // available on this system.
  obj_system_register(PV_SERVER_COM, com_system_table());
  // The real table has replaced the fake under the same number, so the failure now comes from COM
  // itself: -10 and a result message, not the -1 of a system that lacks the operation.
  ASSERT_EQ(set_current(2), 0);
  EXPECT_EQ(sm_obj_create_licensed("A.B", "key"), -10);
  EXPECT_STREQ(sm_com_result_msg(), "COM not available");
}

TEST_F(ObjectApiTest, ErrorHandlerGetsEscapedTextsWithinTheCallText) {
  EXPECT_EQ(obj_report_error(2, -5, "x"), 0);  // no handler named
  // Naming a handler answers the one named before, and there was none.
  EXPECT_EQ(sm_obj_onerror("record_handler"), nullptr);
  EXPECT_EQ(obj_report_error(8, -2147352567, "it's `odd`: a\\b"), 1);
  ASSERT_EQ(fwtest::handler_calls().size(), 1u);
  // The escaped colon reaches the function as a plain colon: it is not
  // expanded.
  EXPECT_EQ(fwtest::handler_calls()[0], "record_handler 8 -2147352567 `it\\'s \\`odd\\`: a\\\\b`");
  // A long text is cut so that the call text stays within 511 characters,
  // and no escape is split.
  std::string ticks(600, '`');
  obj_report_error(2, -1, ticks.c_str());
  const std::string &cut = fwtest::handler_calls().back();
  EXPECT_LE(cut.size(), 511u);
  // The lower bound keeps the cut from taking away much more than it has to.
  EXPECT_GT(cut.size(), 500u);
  // The call must end in an escaped back-quote followed by the closing one. A cut in the middle of
  // a pair would leave a backslash that swallows the closing quote.
  EXPECT_EQ(cut.back(), '`');
  EXPECT_EQ(cut[cut.size() - 2], '`');
  EXPECT_EQ(cut[cut.size() - 3], '\\');
}

TEST_F(ObjectApiTest, ErrorHandlerNamesReplaceEachOtherAndLongOnesAreRefused) {
  EXPECT_EQ(sm_obj_onerror("first"), nullptr);
  EXPECT_STREQ(sm_obj_onerror("second"), "first");
  std::string long_name(256, 'h');
  EXPECT_EQ(sm_obj_onerror(long_name.c_str()), nullptr);
  // The empty name removes the handler, and its answer shows that second was still in place after
  // the 256 characters were refused.
  EXPECT_STREQ(sm_obj_onerror(""), "second");  // the long name did not take
  EXPECT_EQ(sm_obj_onerror(nullptr), nullptr);
}

TEST_F(ObjectApiTest, AScriptHandlerThatCannotBeCalledIsCleared) {
  sm_obj_onerror("no_such_procedure");
  // 1 only says that a handler was named and tried, not that it worked.
  EXPECT_EQ(obj_report_error(2, -1, "x"), 1);
  EXPECT_EQ(obj_report_error(2, -1, "x"), 0);  // cleared after the failed call
}

TEST_F(ObjectApiTest, AScriptHandlerRunsWithoutColonExpansion) {
  // The procedure's global has the same name as the word after the colon below, so an expansion
  // would replace that word by the variable's value and show at once.
  module("proc onerr\n  parms sys, code, text\n  global seen\n  seen = text\n  return 0\n", "h");
  sm_obj_onerror("onerr");
  // A colon in the outside text stays a colon: nothing is expanded.
  obj_report_error(2, -1, "see :seen");
  EXPECT_EQ(global("seen"), "see :seen") << shown();
}

TEST_F(ObjectApiTest, ArgumentStatementsCallTheInstalledFunctions) {
  // Static because Stand::in is passed as a plain function pointer and a local class cannot use
  // the test's automatic variables.
  static std::string received;
  received.clear();
  struct Stand {
    static int in(const char *names) {
      received = names;
      return 0;
    }
  };
  install(PROTO_FUNC, {fw::script::testing::row("sm_receive_args(s)", fw::script::reg_fn(&Stand::in),
                                                REG_F_EXPR)});
  // The statement is written with a blank before its list and reaches the function installed as
  // sm_receive_args, parentheses included.
  module("proc p\nreceive_args (a, b)\nreturn 0\n", "r");
  EXPECT_EQ(sm_vorlcall("p"), 0) << shown();
  EXPECT_EQ(received, "(a, b)");
}

}  // namespace
