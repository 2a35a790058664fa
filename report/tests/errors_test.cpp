// The report writer's error channel: the error level, the warning
// threshold, the context lines, the message table and the last message.
#include <string>

#include "report/engine/components.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

using ErrorTest = ReportTest;

TEST_F(ErrorTest, WarningsShowOnlyAtTheirThresholdAndLeaveTheLevel) {
  // The top byte is the severity (0x10 = 16), the next the context (2), the low 16 bits the
  // message number (0x16 = 22).
  const rw_error_code warning = 0x10020016;  // 16/2/22
  EXPECT_EQ(rw_raise(warning), 0);
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(rw_error_level(), 0);
  // Setting the threshold returns the previous one, here the initial 1. A warning of severity 16
  // shows once the threshold reaches 16, and only then does raising it return 1.
  EXPECT_EQ(rw_set_warning_threshold(16), 1);
  EXPECT_EQ(rw_raise(warning), 1);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prefix, "RW WARNING:");
  EXPECT_EQ(shown()[0].text, "Report Execution%NMessage: Page header or footer cannot fit on page.%N");
  EXPECT_EQ(rw_error_level(), 0);
  // The engine's own prefix is back once the message was shown.
  EXPECT_EQ(mline_error_prefix_override(), nullptr);
  EXPECT_EQ(rw_set_warning_threshold(0), 16);
  // Returns what the call before stored: the 0 was kept as 1.
  EXPECT_EQ(rw_set_warning_threshold(1), 1) << "values below 1 set 1";
}

TEST_F(ErrorTest, TheLevelKeepsTheLowestSeverityInEitherOrder) {
  // Severity 5 without a message number, and severity 1 with message 1. The lower number is the
  // graver error.
  const rw_error_code cancel = 0x05010000, no_memory = 0x01010001;
  // The reset between the rounds matters: a level of 1 left from the first would hide a wrong
  // result in the second. Level 0 means no error yet, so it must not count as the lowest severity.
  for (auto order : {std::pair{cancel, no_memory}, std::pair{no_memory, cancel}}) {
    rw_error_reset();
    rw_raise(order.first);
    rw_raise(order.second);
    EXPECT_EQ(rw_error_level(), 1);
  }
  // Status codes only set the level: nothing is shown for them.
  rw_error_reset();
  shown().clear();
  // The low 16 bits are 0, so there is no message to show and the call returns 0, yet the level
  // still becomes 5.
  EXPECT_EQ(rw_raise(cancel), 0);
  EXPECT_EQ(rw_error_level(), 5);
  EXPECT_TRUE(shown().empty());
  rw_reset_error_level();
  EXPECT_EQ(rw_error_level(), 0);
}

TEST_F(ErrorTest, EachContextAddsItsLine) {
  // Raising an error puts its own prefix in place while the message shows. This one is set first
  // to prove that it is restored afterwards and not just cleared.
  mline_set_error_prefix("Attention:");
  struct Case {
    int context;
    int slot;
    const char *value;
    const char *line;  // the line between the heading and the message; "" none
  } cases[] = {
      {RW_CTX_DETAIL, RW_SLOT_STATEMENT, "SELECT * FROM t", "Detail statement: SELECT * FROM t%N"},
      {RW_CTX_DETAIL, RW_SLOT_STATEMENT, nullptr, ""},
      {RW_CTX_FILE, RW_SLOT_FILE, "out.txt", "File IO error: 'out.txt' %N"},
      {RW_CTX_FILE, RW_SLOT_FILE, nullptr, ""},
      {RW_CTX_PAGE, RW_SLOT_STATEMENT, "SELECT 1", ""},
      {RW_CTX_GENERAL, RW_SLOT_FILE, "out.txt", ""},
  };
  // The reset empties the context slots, so a statement or file name from the case before cannot
  // add a line to this one. The report file is therefore set again in each round; its line appears
  // in every context tried here, while the slot's own line depends on the context.
  for (const Case &c : cases) {
    rw_error_reset();
    shown().clear();
    rw_set_error_context(RW_SLOT_REPORT_FILE, "sales.rw");
    rw_set_error_context(c.slot, c.value);
    ASSERT_EQ(rw_raise(RW_CODE(1, c.context, RW_M_BAD_QUERY)), 1);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].prefix, "RW ERROR:");
    EXPECT_EQ(shown()[0].text, std::string("Report Execution%NReport File: 'sales.rw' %N") + c.line +
                                   "Message: Bad query.%N")
        << "context " << c.context;
  }
  EXPECT_STREQ(mline_error_prefix_override(), "Attention:") << "the application's prefix comes back";
  // The prefix was set by this test, so it is taken away again here.
  mline_set_error_prefix(nullptr);
}

TEST_F(ErrorTest, ComponentsInTheSlotsAreDescribed) {
  rw_component *report = rw_component_alloc(RWC_REPORT);
  rw_component_set_name(report, "sales");
  rw_component *action = rw_component_alloc(RWC_ACTION);
  // The first integer holds the kind of action. It goes with the action string to make the line
  // "Call: f()".
  action->ints[0] = RWA_CALL_FUNC;
  rw_prop_set_str(action, RWP_ACTION_STRING, "f()");
  rw_set_error_context(RW_SLOT_REPORT, report);
  rw_set_error_context(RW_SLOT_COMPONENT, action);
  rw_raise(RW_CODE(1, RW_CTX_CALL, RW_M_BAD_QUERY));
  rw_raise(RW_CODE(1, RW_CTX_DETAIL, RW_M_BAD_QUERY));  // no component line in this context
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].text, "Report Execution%NReport: sales%NCall: f()%NMessage: Bad query.%N");
  EXPECT_EQ(shown()[1].text, "Report Execution%NReport: sales%NMessage: Bad query.%N");
  // The component slot holds the caller's pointer and no copy, so the slots are emptied before the
  // trees they point to are freed.
  rw_error_reset();
  rw_tree_free(&report);
  rw_tree_free(&action);
}

TEST_F(ErrorTest, TheExtraLineShowsOnce) {
  // Showing a message uses the extra text up. The second raise has the same code and no reset
  // before it, yet its line is gone.
  rw_set_error_context(RW_SLOT_EXTRA, "xyz");
  rw_raise(RW_CODE(1, RW_CTX_COMPONENT, RW_M_UNRECOGNIZED));
  rw_raise(RW_CODE(1, RW_CTX_COMPONENT, RW_M_UNRECOGNIZED));
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].text, "Report Execution%Nxyz%NMessage: Unrecognized argument.%N");
  EXPECT_EQ(shown()[1].text, "Report Execution%NMessage: Unrecognized argument.%N");
}

TEST_F(ErrorTest, MessagesFromTheTable) {
  struct Case {
    int number;
    const char *text;
  } cases[] = {
      {11, "Message: DBi not installed."},
      {86, "Message: No default printer\nUse Control Panel to select one"},
      {92, "Message: Parent report does not have XML Tag."},
      {500, "Message: Internal error!"},
      {0, "Message: Internal error!"},
  };
  // Numbers without a text of their own, here 500 and 0, give the internal error text and never
  // null.
  for (const Case &c : cases) EXPECT_STREQ(rw_message_text(c.number), c.text);
  rw_raise(RW_CODE(1, RW_CTX_GENERAL, 500));
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%NMessage: Internal error!%N");
}

TEST_F(ErrorTest, AMessageIsCutAt1024Characters) {
  // The heading and "Detail statement: " take 18 characters each, so 988 of the 1500 fit in the
  // 1024. The message line after them is lost altogether.
  const std::string statement(1500, 's');
  rw_set_error_context(RW_SLOT_STATEMENT, statement.c_str());
  rw_raise(RW_CODE(1, RW_CTX_DETAIL, RW_M_BAD_QUERY));
  ASSERT_EQ(shown().size(), 1u);
  const std::string &text = shown()[0].text;
  EXPECT_EQ(text.size(), 1024u);
  EXPECT_EQ(text.substr(0, 37), "Report Execution%NDetail statement: s");
  EXPECT_EQ(text.find("Message:"), std::string::npos);
  // The last message is kept as it was shown, cut included.
  EXPECT_STREQ(sm_rw_error_message(), text.c_str());
}

// At the buffer's bound: a message of 1023 or 1024 characters shows
// whole, one of 1025 loses its last character.
TEST_F(ErrorTest, AMessageAtTheBufferBoundShowsWholeUpTo1024) {
  // The head has 36 characters and the tail 23, so a total of 1024 needs a statement of 965. With
  // 966 the text loses the N of its closing %N.
  const std::string head = "Report Execution%NDetail statement: ", tail = "%NMessage: Bad query.%N";
  for (size_t total : {1023u, 1024u, 1025u}) {
    shown().clear();
    const std::string statement(total - head.size() - tail.size(), 's');
    // Setting a slot replaces its earlier text, so the rounds need no reset between them.
    rw_set_error_context(RW_SLOT_STATEMENT, statement.c_str());
    rw_raise(RW_CODE(1, RW_CTX_DETAIL, RW_M_BAD_QUERY));
    ASSERT_EQ(shown().size(), 1u) << total;
    const std::string whole = head + statement + tail;
    EXPECT_EQ(shown()[0].text, whole.substr(0, 1024)) << total;
  }
}

TEST_F(ErrorTest, ALineWithoutMemoryIsDroppedAfterSayingSo) {
  // Only one allocation fails. The heading is the line that needed it and is dropped; the buffer
  // is made at the next try, so the message line still shows, without its heading.
  fw::mem::fail_next_allocations(1);  // the message buffer, made for the first line
  rw_raise(RW_CODE(1, RW_CTX_GENERAL, RW_M_ABNORMAL));
  ASSERT_EQ(shown().size(), 2u);
  EXPECT_EQ(shown()[0].text, "Not enough memory for report.");
  EXPECT_EQ(shown()[1].text, "Message: Abnormal termination.%N");
}

TEST_F(ErrorTest, TheLastMessageOutlivesResets) {
  // Null, not an empty string, stands for no message so far.
  EXPECT_EQ(sm_rw_error_message(), nullptr);
  rw_set_error_context(RW_SLOT_FILE, "report.out");
  rw_raise(RW_CODE(1, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
  const std::string expected = "Report Execution%NFile IO error: 'report.out' %NMessage: Cannot create file for output.%N";
  ASSERT_NE(sm_rw_error_message(), nullptr);
  EXPECT_EQ(std::string(sm_rw_error_message()), expected);
  // The reset empties the context slots but leaves the last message, so a caller can still ask for
  // it after the run has been cleaned up. Only the explicit clear below removes it.
  rw_error_reset();
  EXPECT_EQ(rw_error_context(RW_SLOT_FILE), nullptr);
  EXPECT_EQ(std::string(sm_rw_error_message()), expected);
  rw_last_message_clear();
  EXPECT_EQ(sm_rw_error_message(), nullptr);
}

TEST_F(ErrorTest, AFailedRunWithoutAMessageEndsAbnormally) {
  // Severity 2 with message number 0, so the level is set but nothing is shown.
  rw_raise(0x02010000);  // a failed call: silent
  rw_error_if_silent();
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%NMessage: Abnormal termination.%N");
  rw_error_if_silent();  // something was shown: nothing more
  EXPECT_EQ(shown().size(), 1u);
  // Finishing clears the level and the record that something was shown. The next call therefore
  // shows the message again although the level is 0: it goes by what was shown, not by the level.
  rw_error_finish();
  EXPECT_EQ(rw_error_level(), 0);
  rw_error_if_silent();
  EXPECT_EQ(shown().size(), 2u) << "finishing resets the shown flag";
}

TEST_F(ErrorTest, ContextSlotsKeepCopiesOfTexts) {
  char text[] = "SELECT a";
  rw_set_error_context(RW_SLOT_STATEMENT, text);
  // Changing the caller's buffer must not reach the slot, so callers may pass texts that do not
  // last.
  text[0] = 'X';
  EXPECT_STREQ(static_cast<const char *>(rw_error_context(RW_SLOT_STATEMENT)), "SELECT a");
  int component = 0;
  // Component slots keep the pointer itself, so what it points to must live as long as the slot is
  // set.
  rw_set_error_context(RW_SLOT_COMPONENT, &component);
  EXPECT_EQ(rw_error_context(RW_SLOT_COMPONENT), &component);
  // Slot 7 is not one that is kept: setting it does nothing and reading it gives null.
  rw_set_error_context(7, "ignored");
  EXPECT_EQ(rw_error_context(7), nullptr);
}

TEST_F(ErrorTest, HelpersCopyAndScan) {
  char *copy = rw_strndup("report", 3);
  EXPECT_STREQ(copy, "rep");
  rw_free(copy);
  // A negative length copies the whole text.
  copy = rw_strndup("report", -1);
  EXPECT_STREQ(copy, "report");
  rw_free(copy);
  // The scan passes over quoted parts and characters after a backslash. In 'a(b'( the bracket at 2
  // is quoted, so 5 is found. A single quote inside double quotes opens nothing, and a quote left
  // open hides the rest, so the scan ends at the terminator.
  struct Case {
    const char *text;
    int ch;
    int at;  // offset found; the text's length when none
  } cases[] = {
      {"a(b)", '(', 1},       {"'a(b'(", '(', 5},   {"\"x'(\"(", '(', 5},
      {"a\\(b(", '(', 4},     {"none", '(', 4},     {"'open(", '(', 6},
  };
  for (const Case &c : cases) EXPECT_EQ(rw_scan_unquoted(c.text, c.ch) - c.text, c.at) << c.text;
}

}  // namespace
}  // namespace fwreport
