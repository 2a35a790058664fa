// The COM status and its reporting, and the COM functions on a system
// without COM.
#include <gtest/gtest.h>

#include <string>

#include "bridges/com/com_args.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_status.h"
#include "bridges/tests/com_fixture.h"

namespace {

// The fixture leaves com_backend null, so these tests feed codes straight into com_set_result and
// need no component.
class ComStatus : public fwtest::ComTest {};

TEST_F(ComStatus, TheHandlerGetsTheCodeInDecimalAndHexWithTheTextEscaped) {
  sm_com_onerror("record_handler");
  com_set_result(COM_E_INVALIDARG, "bad `one`: here");
  ASSERT_EQ(fwtest::handler_calls().size(), 1u);
  // The code is one 32-bit value shown twice: 0x80070057 read as signed is -2147024809. Backquotes
  // delimit the arguments, so those inside the text gain a backslash, while the stored message
  // stays unescaped.
  EXPECT_EQ(fwtest::handler_calls()[0], "record_handler -2147024809 `0x80070057` `bad \\`one\\`: here`");
  EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
  EXPECT_STREQ(sm_com_result_msg(), "bad `one`: here");
  // Successes and quiet times call nobody.
  com_set_result(0, "fine");
  // Quiet mode and the engine state bit suppress only the handler call. The status is still
  // recorded, as the last message, "state bit", shows.
  com_set_error_quiet(1);
  com_set_result(-1, "quiet");
  com_set_error_quiet(0);
  rt_set_engine_state(RT_STATE_NO_COM_ERRORS);
  com_set_result(-1, "state bit");
  rt_set_engine_state(0);
  EXPECT_EQ(fwtest::handler_calls().size(), 1u);
  EXPECT_STREQ(sm_com_result_msg(), "state bit");
  EXPECT_TRUE(messages().empty()) << shown();
}

TEST_F(ComStatus, ALongTextIsCutToTheCallTextsRoom) {
  sm_com_onerror("record_handler");
  com_set_result(-1, std::string(700, 'x').c_str());
  const std::string &call = fwtest::handler_calls().at(0);
  // The text before the x's takes 32 characters and the closing backquote one, so 478 of the 700
  // x's remain. The cut falls on the text, so the call still ends with its delimiter.
  EXPECT_EQ(call.size(), 511u);
  EXPECT_EQ(call.substr(0, 37), "record_handler -1 `0xffffffff` `xxxxx");
  EXPECT_EQ(call.back(), '`');
}

TEST_F(ComStatus, AScriptHandlerRunsWithoutColonExpansion) {
  module("proc comerr\n  parms code, hex, text\n  global seen\n  seen = hex ## \" \" ## text\n  return 0\n", "h");
  sm_com_onerror("comerr");
  // Colon expansion would replace ":seen" with the value of that variable; the result shows it
  // arriving literally.
  com_set_result(-2, "look :seen");
  EXPECT_EQ(global("seen"), "0xfffffffe look :seen") << shown();
}

TEST_F(ComStatus, WithoutHandlersTheMessageShowsCodeAndText) {
  com_set_result(COM_DISP_E_EXCEPTION, "it failed");
  EXPECT_NE(shown().find("Automation error 0x80020009"), std::string::npos) << shown();
  EXPECT_NE(shown().find("it failed"), std::string::npos) << shown();
  // The object error handler comes before the message line.
  messages().clear();
  // This handler's call has a different shape: a leading 2, the decimal code and the text, without
  // the hex form.
  sm_obj_onerror("record_handler");
  com_set_result(COM_DISP_E_EXCEPTION, "to the object handler");
  EXPECT_TRUE(messages().empty()) << shown();
  EXPECT_EQ(fwtest::handler_calls().at(0), "record_handler 2 -2147352567 `to the object handler`");
  // An empty COM handler name silences the errors altogether.
  sm_obj_onerror(nullptr);
  // An empty name is not the same as no handler: with none set, the error would reach the message
  // line.
  sm_com_onerror("");
  com_set_result(-1, "silent");
  EXPECT_TRUE(messages().empty()) << shown();
  // A name of 256 characters is refused with -1.
  EXPECT_EQ(sm_com_onerror(std::string(256, 'h').c_str()), -1);
}

TEST_F(ComStatus, WithoutComTheFunctionsAnswerNotAvailable) {
  sm_com_onerror("");  // no message boxes
  struct Case {
    const char *what;
    int result;
    int expected;
    int status;
  } cases[] = {
      {"sm_com_obj_create", sm_com_obj_create("sm_com_obj_create('A.B')"), -10, -1},
      {"sm_c_com_obj_create", sm_c_com_obj_create("6f1c2a10-4b7d-4c1e-8a90-000000000010"), -10, -1},
      {"sm_com_attach", sm_com_attach("A.B"), 0, -1},
      {"sm_com_set_handler", sm_com_set_handler(1, "Click", "h"), -1, -1},
      {"sm_com_receive_args", sm_com_receive_args("(a)"), 0, -1},
      {"sm_com_get_dispatch", sm_com_get_dispatch(1, "x"), 0, -1},
  };
  // The calls already ran, in order, while the array was initialised. The loop only compares their
  // results, and the status checked after it is what they left behind.
  for (const Case &c : cases) {
    EXPECT_EQ(c.result, c.expected) << c.what;
  }
  EXPECT_EQ(sm_com_result(), -1);
  EXPECT_STREQ(sm_com_result_msg(), "COM not available");
  // A call fails with a null pointer and an invalid-argument status instead of -1, though the text
  // is the same.
  EXPECT_EQ(sm_com_call("sm_com_call(1, 'Go')"), nullptr);
  EXPECT_EQ(sm_com_result(), COM_E_INVALIDARG);
  EXPECT_STREQ(sm_com_result_msg(), "COM not available");
}

TEST_F(ComStatus, ScriptsReachTheFunctionsByName) {
  sm_com_onerror("");
  module("proc make\n  return sm_com_obj_create(\"A.B\")\nproc res\n  return sm_com_result()\n", "m");
  // The order matters: "res" reads the status that "make" left.
  EXPECT_EQ(sm_vorlcall("make"), -10) << shown();
  EXPECT_EQ(sm_vorlcall("res"), -1) << shown();
}

}  // namespace
