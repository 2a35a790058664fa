// The engine's events reaching Java handlers through the bridge's hooks.
#include <fstream>
#include <sstream>

#include "bridges/java/jvm_state.h"
#include "bridges/java/tests/java_fixture.h"
#include "executive/event_hooks.h"
#include "executive/entry_exit.h"
#include "executive/input_loop.h"
#include "executive/screen_hooks.h"
#include "foundation/hooks/events.h"
#include "foundation/trace.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/texts_boxes.h"

namespace fwjava {
namespace {

// JNI's FindClass takes the class name with slashes; the handler tags in this file name the same
// class with dots.
constexpr const char *kRecorder = "fwtest/Recorder";

// A test builds tagged objects, raises events by calling the bridge's hooks directly, sets through
// answer() what the Java handler is to return, and compares the hook's result and the Recorder's
// log, read by calls(), with what it expects.
class JavaEventTest : public JavaTest {
 protected:
  // The order matters: the base SetUp clears SMJAVAFACTORY, so the factory is named after it and
  // before jvm_start(). The screen gets its handler tag last, and its peer and handler are made
  // only when something needs them.
  void SetUp() override {
    JavaTest::SetUp();
    fw::test::set_env("SMJAVAFACTORY", "fwtest.CountingFactory");
    ASSERT_EQ(jvm_start(), 0);
    s_ = fwtest::new_screen("main");
    exe_set_current_screen(s_);
    tag(&s_->ext, "fwtest.Recorder");
  }
  void TearDown() override {
    exe_set_current_screen(nullptr);
    JavaTest::TearDown();
  }
  // Property 109 holds the tag text that the factory turns into a handler. A failed ASSERT_EQ
  // returns from this helper only; the calling test goes on.
  static void tag(ext_node **ext, const char *text) { ASSERT_EQ(ext_edit_set_str(ext, 109, text), 0); }
  // Puts a two-element field on the next free row, the first on row 1. A null handler leaves the
  // field untagged, which the bridge must accept quietly.
  fld_record *field(int widget_type, const char *handler = "fwtest.Recorder") {
    fld_record *f = fwtest::add_field(s_, ++row_, 1, 10, 2, nullptr, widget_type);
    if (handler) tag(&f->ext, handler);
    return f;
  }
  // Reading also empties the log, so a test compares only the calls made since the last read; a
  // bare calls() throws away what the setup caused.
  std::string calls() { return call_static_text(kRecorder, "take", ""); }
  // The number travels as text because call_static_text passes a single String argument.
  void answer(int a) { call_static_text(kRecorder, "setAnswer", std::to_string(a).c_str()); }
  int id(void *object) { return obj_id_of(0, object); }
  // Fills at most two %d. With one %d the spare argument is ignored, so longer expected logs are
  // joined from several calls.
  std::string ids(const char *format, int a, int b = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
  }
  scr_record *s_ = nullptr;
  int row_ = 0;
};

// The hook's last argument is a pointer, but many events carry a plain number in it; going through
// intptr_t keeps the cast valid where pointers are wider than int.
void *as_data(int v) { return reinterpret_cast<void *>(intptr_t(v)); }

TEST_F(JavaEventTest, TextFieldEntryExitAndRefusedValidation) {
  fld_record *f = field(2);
  const int fid = id(f);
  // Elements count from 0 and Java occurrences from 1: elems[1] is logged as occurrence 2,
  // elems[0] below as 1.
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &f->elems[1], nullptr), 0);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_EXIT, &f->elems[0], as_data(16)), 0);
  answer(1);
  // Validation takes an edit_item_ref instead of a bare element, with the occurrence already
  // counted from 1.
  edit_item_ref ref{};
  ref.object = &f->elems[1];
  ref.occurrence = 2;
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_VALID, &ref, as_data(5)), 1);
  EXPECT_EQ(calls(), ids("textEntry %d 2 0;textExit %d 1 16;", fid, fid) + ids("textValidate %d 2 5;", fid));
  // The factory was asked once for the field (and never for the screen).
  EXPECT_EQ(call_static_text("fwtest/CountingFactory", "asked", ""), "1");
}

TEST_F(JavaEventTest, ButtonsTabCardsAndWidgetsWithoutHandlers) {
  fld_record *button = field(4);
  fld_record *card = field(15);
  fld_record *untagged = field(2, nullptr);
  fld_record *box = field(13);  // a widget type without handler methods
  answer(7);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_ACTIVATE, &button->elems[0], as_data(6000)), 7);
  // Activation logs its data, the key 6000, while a double click logs the occurrence: 2 for
  // elems[1].
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_DOUBLE_CLICK, &button->elems[1], as_data(0)), 7);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &card->elems[0], nullptr), 7);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_EXIT, &card->elems[0], nullptr), 7);
  edit_item_ref ref{};
  ref.object = &card->elems[0];
  ref.occurrence = 1;
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_VALID, &ref, as_data(0)), 7);
  // These events pass the card field itself, not an element, and the hook answers 0 although the
  // handler's answer is set to 7. The event number doubles as the data, so the log below must show
  // 15 to 18 in this order.
  for (int op : {BRIDGE_EV_CARD_ENTRY, BRIDGE_EV_CARD_EXPOSE, BRIDGE_EV_CARD_EXIT, BRIDGE_EV_CARD_HIDE})
    EXPECT_EQ(bridge_event_hook(op, card, as_data(op)), 0);
  // Neither field reaches the Recorder: the first has no tag, the second has one but no handler
  // methods for its type. Both give 0, not the 7 that is set, and leave no message.
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &untagged->elems[0], nullptr), 0);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &box->elems[0], nullptr), 0);
  const int b = id(button), c = id(card);
  EXPECT_EQ(calls(), ids("buttonActivate %d 6000;buttonDoubleClick %d 2;", b, b) +
                         ids("cardTabEntry %d 1 0;cardTabExit %d 1 0;", c, c) + ids("cardValidate %d 1 0;", c) +
                         ids("cardCardEntry %d 15;cardExpose %d 16;", c, c) +
                         ids("cardCardExit %d 17;cardHide %d 18;", c, c));
  EXPECT_TRUE(fwtest::messages().empty());
}

TEST_F(JavaEventTest, ScreenEntryExitAndKey) {
  bridge_screen_hook(BRIDGE_SCREEN_BEFORE, s_, 384);
  bridge_screen_hook(BRIDGE_SCREEN_AFTER, s_, 16);
  bridge_screen_hook(BRIDGE_SCREEN_KEY, s_, 32767);
  const int sid = id(s_);
  EXPECT_EQ(calls(), ids("screenEntry %d 384;screenExit %d 16;", sid, sid) + ids("screenKey %d 32767;", sid));
}

// Serves for both the service hook and the middleware hook; the tests need one of them set for
// screen methods to run.
int outside_layer(int, ...) { return 0; }

TEST_F(JavaEventTest, ScreenMethodsByResultKind) {
  jvm_method_result r{};
  r.kind = JVM_RESULT_INT;
  // The handler is made by a screen event first; without an outside layer's
  // hook nothing runs.
  bridge_screen_hook(BRIDGE_SCREEN_BEFORE, s_, 0);
  // Drops the screenEntry call just logged, so the later comparison holds the screen methods
  // alone.
  calls();
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "count", &r), 0);
  jvm_tp_service_hook = &outside_layer;
  const int sid = id(s_);
  ASSERT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "count", &r), 1);
  EXPECT_EQ(r.value.i, 7);
  EXPECT_EQ(calls(), ids("count %d tp;", sid));
  // The record is cleared before the next call so that a value left from the last one cannot pass
  // as a new result.
  r = {};
  r.kind = JVM_RESULT_STRING;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "title", &r), 1);
  ASSERT_NE(r.value.s, nullptr);
  // The last letter is one byte of the code set in use, not a two-byte UTF-8 sequence. The length
  // counts the closing NUL: 4 + 1 = 5, and 1 for the empty text below. The caller frees the
  // string.
  EXPECT_STREQ(r.value.s, "caf\xe9");
  EXPECT_EQ(r.length, 5);
  std::free(r.value.s);
  r = {};
  r.kind = JVM_RESULT_STRING;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "nothing", &r), 1);
  EXPECT_STREQ(r.value.s, "");
  EXPECT_EQ(r.length, 1);
  std::free(r.value.s);
  r = {};
  r.kind = JVM_RESULT_DOUBLE;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "price", &r), 1);
  EXPECT_DOUBLE_EQ(r.value.d, 2.5);
  r = {};
  r.kind = JVM_RESULT_BOOL;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "ready", &r), 1);
  EXPECT_EQ(r.value.i, 1);
  r = {};
  r.kind = JVM_RESULT_OBJECT;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "made", &r), 1);
  // An object result comes back as an engine object id, which must resolve to a live object.
  EXPECT_GT(r.value.i, 0);
  EXPECT_NE(obj_by_id(0, r.value.i), nullptr);
  r = {};
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "touch", &r), 1);
  // The methods nothing and made ran too but log no call of their own, so they are absent here.
  EXPECT_EQ(calls(), ids("title %d;price %d;", sid, sid) + ids("ready %d;touch %d;", sid, sid));
  // A missing method, a wrong result kind for it, a missing record.
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "absent", &r), 0);
  // The method must match the result kind as well as the name: title ran as a string method above
  // but is not found as an int one.
  r.kind = JVM_RESULT_INT;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "title", &r), 0);
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "count", nullptr), 0);
  // With the middleware hook the int method takes WSFunctions: count has no such form.
  jvm_middleware_hook = &outside_layer;
  // The service hook is still set here, so this also shows that the middleware hook takes
  // precedence when both are present.
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "count", &r), 0);
  jvm_middleware_hook = nullptr;
  jvm_tp_service_hook = nullptr;
  EXPECT_EQ(calls(), "");
}

// The functions object the Recorder's last screen method received.
jobject last_functions(JNIEnv *env) {
  jclass c = env->FindClass(kRecorder);
  jfieldID f = env->GetStaticFieldID(c, "lastFunctions", "Ljava/lang/Object;");
  // This is a local reference, which the caller must delete.
  jobject o = env->GetStaticObjectField(c, f);
  env->DeleteLocalRef(c);
  return o;
}

TEST_F(JavaEventTest, ScreenMethodsUnderAMiddlewareLayerGetTheWSFunctionsObject) {
  bridge_screen_hook(BRIDGE_SCREEN_BEFORE, s_, 0);  // makes the screen's handler
  calls();
  jvm_middleware_hook = &outside_layer;
  const int sid = id(s_);
  jvm_method_result r{};
  r.kind = JVM_RESULT_INT;
  ASSERT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "tally", &r), 1);
  EXPECT_EQ(r.value.i, 12);
  // Fetched before the next method runs, because that call overwrites lastFunctions.
  jobject first = last_functions(env());
  r = {};
  r.kind = JVM_RESULT_STRING;
  ASSERT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "title", &r), 1);
  ASSERT_NE(r.value.s, nullptr);
  EXPECT_STREQ(r.value.s, "caf\xe9");
  std::free(r.value.s);
  jobject second = last_functions(env());
  jvm_middleware_hook = nullptr;
  EXPECT_EQ(calls(), ids("tally %d com.stelmaran.jni.WSFunctions;title %d;", sid, sid));
  // Both calls had the bridge's one WSFunctions object; no TPFunctions was made.
  ASSERT_NE(first, nullptr);
  // Two JNI references to one object may differ as pointers, so identity is asked of the machine.
  EXPECT_TRUE(env()->IsSameObject(first, second));
  EXPECT_TRUE(env()->IsSameObject(first, fw::java::st().ws_functions));
  EXPECT_EQ(fw::java::st().tp_functions, nullptr);
  env()->DeleteLocalRef(first);
  env()->DeleteLocalRef(second);
  // Without either outside hook the method does not run.
  r = {};
  r.kind = JVM_RESULT_INT;
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_SCREEN_METHOD, s_, "tally", &r), 0);
  EXPECT_EQ(calls(), "");
}

TEST_F(JavaEventTest, GroupAnswersReachTheGroupSites) {
  // The field carries a Recorder tag of its own, yet the log below must show the group's calls
  // alone.
  fld_record *f = field(2);
  grp_record *g = fwtest::add_group(s_, "grp");
  fwtest::join_group(f, g);
  tag(&g->ext, "fwtest.Recorder");
  answer(-1);
  // Goes through the engine's own validation rather than the hook, to show that a negative answer
  // survives the whole way back.
  EXPECT_EQ(grp_validate(g->index, 0), -1);
  answer(0);
  EXPECT_EQ(grp_validate(g->index, 0), 0);
  EXPECT_EQ(calls(), ids("groupValidate %d 0;groupValidate %d 0;", id(g), id(g)));
}

TEST_F(JavaEventTest, GridEventsCarryTheMembersPeer) {
  // The member has no handler tag: its peer is passed as an argument, and a peer does not depend
  // on a handler.
  fld_record *member = field(2, nullptr);
  obj_box *grid = scr_box_new(s_, 2, 2, 10, 40, 7);
  ASSERT_NE(grid, nullptr);
  tag(obj_ext_of(grid), "fwtest.Recorder");
  answer(3);
  bridge_grid_event ev{&member->elems[1], 2, 128};
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_GRID_VALID, grid, &ev), 3);
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_GRID_ROW_ENTRY, grid, &ev), 3);
  // The Recorder writes the member's peer as # and its id. A log entry thus reads: grid id,
  // #member id, occurrence 2, flags 128.
  const std::string m = "#" + std::to_string(id(member));
  EXPECT_EQ(calls(), ids("gridValidate %d ", id(grid)) + m + " 2 128;" + ids("gridRowEntry %d ", id(grid)) + m +
                         " 2 128;");
}

TEST_F(JavaEventTest, AThrowingHandlerIsDescribedAndTheHookAnswers) {
  fld_record *f = field(2, "fwtest.Thrower");
  EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &f->elems[0], nullptr), 0);
  bool described = false;
  for (const std::string &m : fwtest::messages())
    described |= m.find("IllegalStateException: handler failed on purpose") != std::string::npos;
  EXPECT_TRUE(described);
  // An exception left pending would make most later JNI calls invalid, so the bridge must clear it
  // once described.
  EXPECT_FALSE(env()->ExceptionCheck());
}

TEST_F(JavaEventTest, AFactoryGivingNoHandlerIsNamed) {
  struct Case {
    const char *tag;
    bool thrown;  // the getter threw: the describer's text is shown too
  } cases[] = {{"fwtest.NoSuchHandler", false}, {"!throw", true}};
  for (const Case &c : cases) {
    // Without this the second case could pass on the messages of the first.
    fwtest::messages().clear();
    // A handler is kept in its object's peer record, so a new field makes the factory be asked
    // again.
    fld_record *f = field(2, c.tag);
    EXPECT_EQ(bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, &f->elems[0], nullptr), 0) << c.tag;
    EXPECT_TRUE(shown(JV_NO_TAG, c.tag)) << c.tag;
    EXPECT_TRUE(shown(JV_NO_TAG, "getTextHandler")) << c.tag;
    bool described = false;
    for (const std::string &m : fwtest::messages()) described |= m.find("factory failed on purpose") != std::string::npos;
    EXPECT_EQ(described, c.thrown) << c.tag;
    EXPECT_FALSE(env()->ExceptionCheck());
  }
  EXPECT_EQ(calls(), "");
}

TEST_F(JavaEventTest, EventsAreTraced) {
  fw::trace::reset();
  const std::string file = tmp_ / "java.trc";
  ASSERT_EQ(sm_trace(("java tracefile=" + file).c_str()), 0);
  fld_record *card = field(15);
  obj_box *grid = scr_box_new(s_, 2, 2, 10, 40, 7);
  tag(obj_ext_of(grid), "fwtest.Recorder");
  bridge_grid_event ev{&card->elems[0], 1, 0};
  bridge_event_hook(BRIDGE_EV_GRID_VALID, grid, &ev);
  bridge_event_hook(BRIDGE_EV_CARD_EXPOSE, card, as_data(0));
  // Ends the tracing to the file before it is read back.
  ASSERT_EQ(sm_trace("tracefile="), 0);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("grid validation (fwtest.Recorder)"), std::string::npos) << text.str();
  // No answer was set in this test, so the traced result is the Recorder's initial 0.
  EXPECT_NE(text.str().find("grid validation = 0"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("card expose"), std::string::npos) << text.str();
  fw::trace::reset();
  exe_event_hook = nullptr;
}

// A push button on a screen opened through the executive, its handler the
// Recorder; keys are played back to the real input loop.
class JavaInputTest : public JavaTest {
 protected:
  // The screen is registered as a builder under its name and built when sm_r_window opens it, by
  // which time the machine is running.
  void SetUp() override {
    JavaTest::SetUp();
    fw::test::set_env("SMJAVAFACTORY", "fwtest.CountingFactory");
    ASSERT_EQ(jvm_start(), 0);
    fwtest::library()["buttons"] = []() {
      scr_record *s = fwtest::new_screen();
      // Comes first so that the button is field 2, the number the test moves to.
      fwtest::add_field(s, 1, 1, 5, 1, "a");
      fld_record *ok = fwtest::add_field(s, 3, 1, 4, 1, "ok", WT_PUSH);
      const uint8_t pf1[2] = {0x61, 0x01};
      ext_edit_set(&ok->ext, 39, pf1, 2);
      // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
      // returns a value.
      EXPECT_EQ(ext_edit_set_str(&ok->ext, 109, "fwtest.Recorder"), 0);
      return s;
    };
    ASSERT_EQ(sm_r_window("buttons", 0, 0), 0);
  }
};

TEST_F(JavaInputTest, AButtonActivatedByTheInputLoopPassesTheKeyToItsHandler) {
  // 0x6001 + 256 is 0x6101, the two bytes 0x61, 0x01 stored in the button's property 39, high byte
  // first.
  constexpr int kButtonKey = 0x6001 + 256;  // the button's return key (PF1)
  struct Case {
    int key, answer, returned;
  } cases[] = {
      {KEY_NL, 0, kButtonKey},        // the handler declines: the button gives its key
      {KEY_ACTIVATE, 0, kButtonKey},
      {KEY_NL, 1, 0},                 // the handler takes the key: the loop ends with none
  };
  for (const Case &c : cases) {
    // The cursor is put on the button anew for each case, so none depends on where the last input
    // left it.
    ASSERT_EQ(sm_gofield(2), 0);
    const int button = obj_id_of(0, exe_current_screen()->cur_elem->field);
    call_static_text(kRecorder, "setAnswer", std::to_string(c.answer).c_str());
    play({c.key});
    EXPECT_EQ(sm_input(IN_AUTO), c.returned) << c.key;
    // The handler gets the key that was played, not the button's return key; that one shows only
    // in what sm_input returns.
    EXPECT_EQ(call_static_text(kRecorder, "take", ""),
              "buttonActivate " + std::to_string(button) + " " + std::to_string(c.key) + ";")
        << c.key;
  }
}

}  // namespace
}  // namespace fwjava
