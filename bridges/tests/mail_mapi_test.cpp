// Sending through Simple MAPI, against a stand-in library that records each
// call and answers as told.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "bridges/tests/mail_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"

namespace fwbridges {
namespace {

namespace fs = std::filesystem;

class MapiTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    fw::mail::set_mapi_library(FW_MAPI_DOUBLE);
    int error = 0;
    // Opening a library that is already loaded gives the same instance, so answers set through
    // these pointers reach the mail code's calls and its calls show up in this log.
    lib_ = rt_library_open(FW_MAPI_DOUBLE, &error);
    ASSERT_NE(lib_, nullptr);
    reset_ = reinterpret_cast<void (*)()>(rt_library_symbol(lib_, "mapi_double_reset", &error));
    answer_ = reinterpret_cast<void (*)(const char *, unsigned)>(rt_library_symbol(lib_, "mapi_double_answer", &error));
    name_ = reinterpret_cast<void (*)(const char *, const char *, const char *)>(
        rt_library_symbol(lib_, "mapi_double_name", &error));
    log_ = reinterpret_cast<const char *(*)()>(rt_library_symbol(lib_, "mapi_double_log", &error));
    // A function missing from the library would leave a null pointer, so SetUp fails here instead
    // of the test crashing at its first use.
    ASSERT_TRUE(reset_ && answer_ && name_ && log_);
    // Starts each test with an empty log and no answers left over from an earlier one.
    reset_();
  }
  void TearDown() override {
    MailTest::TearDown();  // logs off while the library is still loaded
    if (lib_) rt_library_close(lib_);
  }
  // The calls recorded, one per line.
  std::vector<std::string> calls() {
    // The log is copied line by line on each call, so a list taken earlier does not change when
    // more calls are recorded.
    std::vector<std::string> out;
    std::istringstream in(log_());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // The last MAPISendMail line.
  std::string sent() {
    // Stays empty when nothing has been sent, so a check on the text then fails instead of finding
    // an older line.
    std::string last;
    for (const std::string &l : calls())
      if (l.rfind("MAPISendMail", 0) == 0) last = l;
    return last;
  }
  // Makes a message with only a recipient. A null leaves the recipient unset, which is how the
  // tests get a message that has to fall back on the mail system's.
  int message(const char *to) {
    const int m = sm_mail_new("");
    if (to) {
      EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_TO, to), 0);
    }
    return m;
  }
  std::string where() { return str(sys, PR_MAIL_MAPI_WHERE_FAILED); }

  void *lib_ = nullptr;
  void (*reset_)() = nullptr;
  void (*answer_)(const char *, unsigned) = nullptr;
  void (*name_)(const char *, const char *, const char *) = nullptr;
  const char *(*log_)() = nullptr;
};

TEST_F(MapiTest, RecipientsOriginatorReceiptAndFiles) {
  name_("boss", "The Boss", "boss@x.org");
  const std::string a1 = file("a1.txt", "one"), a2 = file("a2.bin", "two");
  const int m = message("boss, Ann Lee <ann@x.org>");
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_BCC, "hidden@x.org"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_CC, "bob@x.org (Bob Smith)"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, "\"Me, Myself\" <me@x.org>"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_REPLY_TO, "other@x.org"), 0);  // not MAPI's
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, "Figures"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TEXT, "Hello\\nthere"), 0);
  ASSERT_EQ(sm_prop_set_int(m, PR_MAIL_RECEIPT, 1), 0);
  ASSERT_EQ(sm_mail_attach(m, a1.c_str(), "", 0), 1);
  // The attach call returns the attachment's number, which is the index the tag and encoding below
  // are set under. The last argument asks for the file to be deleted once it is sent.
  ASSERT_EQ(sm_mail_attach(m, a2.c_str(), "figures.bin", 1), 2);
  ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_TAG, 2, "application/octet-stream"), 0);
  ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_ENCODING, 2, "base64"), 0);
  ASSERT_EQ(sm_mail_send(m), 0) << where();
  // The number in front of each recipient is MAPI's class: 1 for To, 2 for Cc, 3 for Bcc. They go
  // out as To, Bcc, Cc whatever the order they were set in. A dash stands for a field left empty,
  // and mflags=2 is the receipt asked for.
  EXPECT_EQ(sent(), "MAPISendMail session=7 parent=0 flags=0 subject=Figures note=Hello\\nthere mflags=2 "
                    "orig=[0|Me, Myself|me@x.org] "
                    "recips=[1|The Boss|boss@x.org][1|Ann Lee|ann@x.org][3|-|hidden@x.org][2|Bob Smith|bob@x.org] "
                    "files=[-1|" + a1 + "|-][-1|" + a2 + "|figures.bin|application/octet-stream|base64]");
  // Each recipient was first offered to MAPI; the resolved one's buffer freed.
  const auto c = calls();
  EXPECT_EQ(c.front(), "MAPILogon parent=0 profile=- password=- flags=0x0");
  // Only "boss" was resolved, so one buffer came back from MAPI and one has to be freed.
  EXPECT_EQ(std::count(c.begin(), c.end(), "MAPIFreeBuffer"), 1);
  EXPECT_NE(std::find(c.begin(), c.end(), "MAPIResolveName session=7 name=Ann Lee <ann@x.org>"), c.end());
  EXPECT_TRUE(fs::exists(a1));
  EXPECT_FALSE(fs::exists(a2));  // deleted on send
}

TEST_F(MapiTest, LogonFlagsProfileAndParentWindow) {
  struct Case {
    int flags;
    const char *mapi;
  } cases[] = {{0, "0x0"}, {1, "0x2"}, {2, "0x1"}, {4, "0x20000"}, {6, "0x1"}, {5, "0x20002"}, {7, "0x3"}};
  // The product's bits are not MAPI's: 1 becomes 0x2, 2 becomes 0x1 and 4 becomes 0x20000. Bit 4
  // counts only without bit 2, so 6 gives 0x1 and 7 gives 0x3, while 5 gives 0x20002.
  for (const Case &c : cases) {
    reset_();
    ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_FLAGS, c.flags), 0);
    // Setting this property is what logs on, and setting it to 0 below logs off, so each turn of
    // the loop gets a logon with its own flags.
    ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_CONNECTED, 1), 0);
    EXPECT_EQ(calls().at(0), std::string("MAPILogon parent=0 profile=- password=- flags=") + c.mapi) << c.flags;
    EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_CONNECTED), 1);
    ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_CONNECTED, 0), 0);
    EXPECT_EQ(calls().back(), "MAPILogoff session=7");
  }
  // The parent window comes from the presentation layer.
  pi_notify_fn before = pi_notify_hook;
  // The hook hands the window back through data. The log prints it in decimal, so 0x1234 shows as
  // 4660.
  pi_notify_hook = [](int code, int, void *data) {
    if (code == PI_N_DRV_FRAME_WINDOW) *static_cast<void **>(data) = reinterpret_cast<void *>(0x1234);
    return 0;
  };
  reset_();
  // The loop above left the flags at 7, which would show up in the logon line checked below.
  ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_FLAGS, 0), 0);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_PROFILE, "work"), 0);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_PASSWORD, "pw"), 0);
  ASSERT_EQ(sm_mail_send(message("a@x.org")), 0);
  ASSERT_EQ(sm_mail_send(message("b@x.org")), 0);  // the session stays
  // The hook is global to the process, so it is put back before the checks that could end the test
  // early.
  pi_notify_hook = before;
  auto c = calls();
  EXPECT_EQ(c.at(0), "MAPILogon parent=4660 profile=work password=pw flags=0x0");
  // Two messages were sent but one logon is recorded: the second send used the open session.
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string &l) { return l.rfind("MAPILogon ", 0) == 0; }), 1);
  EXPECT_NE(sent().find("parent=4660"), std::string::npos);
  // The port changes nothing; another setting ends the session.
  ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_PORT, 25), 0);
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_CONNECTED), 1);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_PROFILE, "home"), 0);
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_CONNECTED), 0);
  EXPECT_EQ(calls().back(), "MAPILogoff session=7");
  // A refused logon.
  answer_("MAPILogon", 3);
  EXPECT_EQ(sm_prop_set_int(sys, PR_MAIL_CONNECTED, 1), -9);
  EXPECT_EQ(where(), "MAPILogon, profile=home");
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_MAPI_RC), 3);
  // An answer serves one call only, so the refusal has to be set again for the logon that the send
  // makes by itself.
  answer_("MAPILogon", 3);
  EXPECT_EQ(sm_mail_send(message("a@x.org")), -9);
}

TEST_F(MapiTest, RecipientTextsThatDoNotParse) {
  name_("Boss", "The Boss", "boss@x.org");
  struct Case {
    const char *to;
    int result;
    const char *sent_or_where;
  } cases[] = {
      {"\"Boss\"", 0, "[1|The Boss|boss@x.org]"},  // resolved again without the quotes
      {"'Lee, Ann' <ann@x.org>", 0, "[1|Lee, Ann|ann@x.org]"},
      {"\"An\\\"n\" ann@x.org", 0, "[1|An\"n|ann@x.org]"},
      {"two words", PR_E_PROP_VAL, "Error: unexpected space processing e-mail eddress: two words"},
      {"Ann ann@x.org>", PR_E_PROP_VAL, "Error: missing '<' processing e-mail eddress: Ann ann@x.org>"},
      {"ann@x.org Ann)", PR_E_PROP_VAL, "Error: missing '(' processing e-mail eddress: ann@x.org Ann)"},
      {"'Ann <ann@x.org>", PR_E_PROP_VAL, "Error: no closing quote processing e-mail eddress: 'Ann <ann@x.org>"},
      {"\"Nobody\"", PR_E_PROP_VAL, "Error: could not resolve name processing e-mail eddress: \"Nobody\""},
      {"<>", PR_E_PROP_VAL, "Error: missing address processing e-mail eddress: <>"},
  };
  for (const Case &c : cases) {
    // Each case starts from an empty log, and Boss is named again after the reset.
    reset_();
    name_("Boss", "The Boss", "boss@x.org");
    EXPECT_EQ(sm_mail_send(message(c.to)), c.result) << c.to;
    if (c.result == 0) {
      // The last column has two meanings: the first recipient in the log for a message that is
      // sent, the whole error text for one that is refused.
      EXPECT_NE(sent().find(std::string("recips=") + c.sent_or_where), std::string::npos) << sent();
    } else {
      EXPECT_EQ(where(), c.sent_or_where) << c.to;
    }
  }
  // A name MAPI fails on otherwise than unknown or ambiguous.
  for (unsigned rc : {14u, 14u, 2u}) answer_("MAPIResolveName", rc);
  EXPECT_EQ(sm_mail_send(message("\"Boss\"")), -9);
  EXPECT_EQ(where(), "MAPIResolveName failed returning value MAPI_E_FAILURE");
  // The answers are used up, so a plain address goes through again.
  EXPECT_EQ(sm_mail_send(message("ann@x.org")), 0);
}

TEST_F(MapiTest, SendResultsAndDescriptions) {
  struct Case {
    unsigned mapi;
    int result;
    const char *where;
  } cases[] = {
      {5, PR_E_MALLOC, "MAPISendMail failed returning value MAPI_E_INSUFFICIENT_MEMORY"},
      {9, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_TOO_MANY_FILES"},
      {11, -9, "MAPISendMail failed returning value MAPI_E_ATTACHMENT_NOT_FOUND"},
      {2, -1, "MAPISendMail failed returning value MAPI_E_FAILURE"},
      {21, PR_E_PROP_VAL, "MAPISendMail failed returning value MAPI_E_AMBIGUOUS_RECIPIENT"},
      {99, -1, "MAPISendMail failed returning unexpected value 99"},
  };
  // Several MAPI codes share one result, as 2 and 99 both give -1. The code itself stays readable
  // in PR_MAIL_MAPI_RC, and one without a known name is described by its number.
  for (const Case &c : cases) {
    answer_("MAPISendMail", c.mapi);
    EXPECT_EQ(sm_mail_send(message("a@x.org")), c.result) << c.mapi;
    EXPECT_EQ(where(), c.where);
    EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_MAPI_RC), int(c.mapi));
  }
  EXPECT_EQ(sm_mail_send(message("a@x.org")), 0);
  // A send that succeeds clears the description left by the failure before it.
  EXPECT_EQ(where(), "");
  // Only a sender: no destination reaches MAPI.
  const int m = message(nullptr);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, "me@x.org"), 0);
  // A sender does not count as a recipient, and the mail system has none to lend here, so the send
  // is refused.
  EXPECT_EQ(sm_mail_send(m), PR_E_PROP_VAL);
}

TEST_F(MapiTest, TheMailSystemSuppliesWhatAMessageLacks) {
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_TO, "desk@x.org"), 0);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_FROM, "app@x.org"), 0);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_SUBJECT, "Default"), 0);
  ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_RECEIPT, 1), 0);
  // No recipient of its own: the mail system's is used.
  ASSERT_EQ(sm_mail_send(message(nullptr)), 0);
  EXPECT_NE(sent().find("subject=Default note=- mflags=2 orig=[0|-|app@x.org] recips=[1|-|desk@x.org]"),
            std::string::npos)
      << sent();
  // Its own fields (even an empty subject) and receipt win.
  const int m = message("me@x.org");
  // A field that was set counts even when its value is empty or 0: the subject shows as a dash,
  // not "Default", and the receipt flag is gone. The sender was not set and still comes from the
  // mail system.
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, ""), 0);
  ASSERT_EQ(sm_prop_set_int(m, PR_MAIL_RECEIPT, 0), 0);
  ASSERT_EQ(sm_mail_send(m), 0);
  EXPECT_NE(sent().find("subject=- note=- mflags=0 orig=[0|-|app@x.org] recips=[1|-|me@x.org] "), std::string::npos)
      << sent();
  // sm_mail_message: one recipient text as given, the text unescaped.
  EXPECT_EQ(sm_mail_message("ann@x.org", "Hi", "a\\tb"), 0);
  EXPECT_NE(sent().find("subject=Hi note=a\\tb"), std::string::npos) << sent();
  // A backslash before a letter that forms no escape makes the text invalid, and the call returns
  // an error.
  EXPECT_EQ(sm_mail_message("ann@x.org", "Hi", "\\q"), PR_E_PROP_VAL);
}

TEST_F(MapiTest, WithoutTheLibrary) {
#ifdef _WIN32
  const std::string library = "mapi32.dll";
#else
  const std::string library = "libmapi32.so";
#endif
  // Nothing was written under this name in the test's directory, so loading it has to fail.
  fw::mail::set_mapi_library((dir_ / library).string().c_str());
  EXPECT_EQ(sm_mail_send(message("a@x.org")), PR_E_MALLOC);
  // The description gives the library's file name without its directory, although the full path
  // was set.
  EXPECT_EQ(where(), "LoadLibrary (\"" + library + "\")");
  // The code of a failed load differs between systems, so only its being nonzero is checked.
  EXPECT_NE(sm_prop_get_int(sys, PR_MAIL_MAPI_RC), 0);
  EXPECT_EQ(sm_prop_set_int(sys, PR_MAIL_CONNECTED, 1), PR_E_MALLOC);
}

}  // namespace
}  // namespace fwbridges
