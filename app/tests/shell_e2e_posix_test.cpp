// A command run from a procedure with "shell": its output stays on the
// screen, with the message to hit space under it, until the user answers;
// then the form comes back, and at the end the shell's screen keeps none
// of it. Runs formwork in a pseudo-terminal on a screen
// and module of the tests' own library.
#include "app/tests/demo_run.h"

namespace {

TEST(ShellEndToEnd, TheCommandsOutputStaysShownUntilTheUserAnswers) {
  fw::e2e::DemoPtyRun run({std::string("SMFLIBS=") + FW_APP_TEST_LIBRARY, "SMINITVORL=shellcmd"}, "shelltest");
  ASSERT_TRUE(run.start());
  ASSERT_TRUE(run.wait_for("F1 runs a command")) << run.screen().text();
  run.send("\033OP");  // F1
  ASSERT_TRUE(run.wait_for("Hit space to continue")) << run.screen().text();
  // The message stands under the command's output, on the terminal's own
  // screen (the form's screen is left), and the form is gone meanwhile.
  const std::string shown = run.screen().text();
  EXPECT_FALSE(run.screen().alternate());
  const size_t output = shown.find("SOMETHING"), message = shown.find("Hit space to continue");
  ASSERT_NE(output, std::string::npos) << shown;
  EXPECT_LT(output, message) << shown;
  EXPECT_EQ(shown.find("F1 runs a command"), std::string::npos) << shown;
  // A space brings the form back.
  run.send(" ");
  ASSERT_TRUE(run.wait_for("F1 runs a command")) << run.screen().text();
  EXPECT_TRUE(run.screen().alternate());
  EXPECT_EQ(run.screen().text().find("SOMETHING"), std::string::npos) << run.screen().text();
  run.send("\033");  // ESC ends the run
  EXPECT_EQ(run.wait_exit(), 0);
  run.expect_terminal_restored();
  // The shell's screen is as the run found it: the command's output and
  // the message are gone from it.
  EXPECT_FALSE(run.screen().alternate());
  EXPECT_EQ(run.screen().text().find("SOMETHING"), std::string::npos) << run.screen().text();
  EXPECT_EQ(run.screen().text().find("Hit space"), std::string::npos) << run.screen().text();
}

}  // namespace
