// Mail messages: names, properties, texts, attachments and the transport's
// settings (sending through MAPI is tested against a stand-in library).
#include <gtest/gtest.h>

#include <filesystem>

#include "bridges/com/com_status.h"
#include "bridges/tests/mail_fixture.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/os/os.h"
#include "screen/create.h"
#include "screen/objects.h"

namespace fwbridges {
namespace {

namespace fs = std::filesystem;

TEST_F(MailTest, NamesLookupAndDelete) {
  const int memo = sm_mail_new("memo");
  ASSERT_GT(memo, 0);
  EXPECT_EQ(sm_mail_new("memo"), PR_E_PROP_VAL);  // taken
  const int unnamed = sm_mail_new("");
  ASSERT_GT(unnamed, 0);
  EXPECT_NE(unnamed, memo);
  for (const char *bad : {"1st", "two words", "a-b", "abcdefghijklmnopqrstuvwxyz_123456"})
    EXPECT_EQ(sm_mail_new(bad), PR_E_PROP_VAL) << bad;
  EXPECT_EQ(str(memo, 47), "memo");
  EXPECT_EQ(str(unnamed, 47), "");
  EXPECT_EQ(sm_prop_get_int(memo, 330), memo);
  EXPECT_EQ(sm_prop_get_int(sys, 330), PR_MAIL_SYSTEM);
  // Renaming follows the same rule.
  EXPECT_EQ(sm_prop_set_str(unnamed, 47, "memo"), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_set_str(unnamed, 47, "note"), 0);
  mail_message *note = nullptr, *memo_msg = nullptr;
  ASSERT_EQ(mail_find_message("note", 0, &note), 0);
  EXPECT_EQ(note->id, unnamed);
  ASSERT_EQ(mail_find_message("memo", 0, &memo_msg), 0);
  // Not a message: unknown, the mail system, another kind.
  EXPECT_EQ(sm_n_mail_send("nosuch"), PR_E_OBJID);
  EXPECT_EQ(sm_mail_send(sys), PR_E_OBJECT);
  open("sortcols");
  EXPECT_EQ(sm_mail_send(sm_prop_id_widget(PR_CURSCREEN, "name")), PR_E_OBJECT);
  // The core finds messages by name after its own objects, and deletes them
  // (never the mail system).
  uint32_t kind = 0;
  EXPECT_EQ(obj_find_by_name("memo", exe_current_screen(), &kind), static_cast<void *>(memo_msg));
  EXPECT_EQ(kind, uint32_t(OBJ_MAIL));
  EXPECT_EQ(sm_obj_delete_id(sys), OBJ_E_NOT_ALLOWED);
  EXPECT_EQ(sm_obj_delete_id(memo), 0);
  EXPECT_EQ(sm_mail_send(memo), PR_E_OBJID);
  EXPECT_EQ(obj_find_by_name("memo", exe_current_screen(), nullptr), nullptr);
}

TEST_F(MailTest, AddressListsSplitAtCommasOutsideQuotes) {
  const int m = sm_mail_new("");
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TO, "  ann@x.org, \"Lee, Bob\" <bob@x.org> ,'c,d' <cd@x.org>"), 0);
  EXPECT_EQ(str(m, PR_MAIL_TO, 1), "ann@x.org");
  EXPECT_EQ(str(m, PR_MAIL_TO, 2), "\"Lee, Bob\" <bob@x.org>");
  EXPECT_EQ(str(m, PR_MAIL_TO, 3), "'c,d' <cd@x.org>");
  EXPECT_EQ(str(m, PR_MAIL_TO, 4), "");
  // One item replaced in its place; the whole list replaced.
  ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_TO, 2, "x@x.org, y@x.org"), 0);
  EXPECT_EQ(str(m, PR_MAIL_TO, 2), "x@x.org");
  EXPECT_EQ(str(m, PR_MAIL_TO, 3), "y@x.org");
  EXPECT_EQ(str(m, PR_MAIL_TO, 4), "'c,d' <cd@x.org>");
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TO, "z@x.org"), 0);
  EXPECT_EQ(str(m, PR_MAIL_TO, 1), "z@x.org");
  EXPECT_EQ(str(m, PR_MAIL_TO, 2), "");
  // A backslash inside quotes protects the quote.
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_CC, "\"a\\\",b\" <ab@x.org>, c@x.org"), 0);
  EXPECT_EQ(str(m, PR_MAIL_CC, 1), "\"a\\\",b\" <ab@x.org>");
  // A single sender only, and no more than 256 values.
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, "a@x.org, b@x.org"), PR_E_PROP);
  EXPECT_EQ(str(m, PR_MAIL_FROM), "");
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_REPLY_TO, "a@x.org, b@x.org"), PR_E_PROP);
  std::string many;
  for (int i = 0; i < 257; ++i) many += "a" + std::to_string(i) + "@x.org,";
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_BCC, many.c_str()), PR_E_PROP);
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_BCC, " , "), PR_E_PROP);
  // A line break would add a header: refused.
  for (int p : {PR_MAIL_TO, PR_MAIL_FROM, PR_MAIL_SUBJECT, PR_MAIL_REPLY_TO})
    EXPECT_EQ(sm_prop_set_str(m, p, "a@x.org\r\nBcc: evil@x.org"), PR_E_PROP_VAL) << p;
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, "Hello"), 0);
  EXPECT_EQ(str(m, PR_MAIL_SUBJECT), "Hello");
  EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, ""), 0);
  EXPECT_EQ(str(m, PR_MAIL_SUBJECT), "");
}

TEST_F(MailTest, ItemsAndOwnerRules) {
  const int m = sm_mail_new("");
  struct Case {
    int id, property, index, result;
  } cases[] = {
      {m, PR_MAIL_SUBJECT, 2, PR_E_PROP_ITEM},        {m, PR_MAIL_TO, -1, PR_E_PROP_ITEM},
      {sys, PR_MAIL_TEXT, 0, PR_E_OBJ_TYPE},          {sys, 47, 0, PR_E_OBJ_TYPE},
      {sys, PR_MAIL_ATTACHMENT_TAG, 1, PR_E_OBJ_TYPE}, {m, PR_MAIL_PORT, 0, PR_E_OBJ_TYPE},
      {m, PR_MAIL_CONNECTED, 0, PR_E_OBJ_TYPE},       {m, PR_MAIL_ATTACHMENT_PATHNAME, 1, PR_E_ITEM},
      {sys, PR_MAIL_PASSWORD, 0, PR_E_PROP},  // write-only
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sm_prop_get_m_str(c.id, c.property, c.index), nullptr) << c.property;
    EXPECT_EQ(sm_prop_error(), c.result) << c.property;
  }
  EXPECT_EQ(sm_prop_set_int(m, 330, m + 1), PR_E_NO_SET);  // not its own id, which a set would leave as it is
  EXPECT_EQ(sm_prop_set_int(sys, PR_MAIL_MAPI_RC, 5), PR_E_NO_SET);
  // The receipt: set mark and value.
  EXPECT_EQ(sm_prop_get_int(m, PR_MAIL_RECEIPT), 0);
  EXPECT_EQ(sm_prop_set_int(m, PR_MAIL_RECEIPT, 1), 0);
  EXPECT_EQ(sm_prop_get_int(m, PR_MAIL_RECEIPT), 1);
  // The password is taken, never given back.
  EXPECT_EQ(sm_prop_set_str(sys, PR_MAIL_PASSWORD, "s3cret"), 0);
  EXPECT_EQ(sm_prop_get_str(sys, PR_MAIL_PASSWORD), nullptr);
  EXPECT_EQ(sm_prop_name_to_id("mail_replyto"), PR_MAIL_REPLY_TO);
  EXPECT_EQ(sm_prop_name_to_id("mail_attachment_encoding"), PR_MAIL_ATTACHMENT_ENCODING);
}

// Names take at most 31 characters and address lists at most 256 values,
// each bound tried one below, at and one above.
TEST_F(MailTest, NameAndValueCountBounds) {
  struct Name {
    size_t length;
    bool taken;
  } names[] = {{30, true}, {31, true}, {32, false}};
  for (const Name &n : names) {
    const std::string name = "n" + std::string(n.length - 1, 'a' + char(n.length % 26));
    const int id = sm_mail_new(name.c_str());
    if (n.taken) {
      EXPECT_GT(id, 0) << n.length;
      EXPECT_EQ(str(id, 47), name);
    } else {
      EXPECT_EQ(id, PR_E_PROP_VAL) << n.length;
    }
  }
  const int m = sm_mail_new("");
  struct Count {
    int values, result;
  } counts[] = {{255, 0}, {256, 0}, {257, PR_E_PROP}};
  for (const Count &c : counts) {
    std::string list;
    for (int i = 1; i <= c.values; ++i) list += "a" + std::to_string(i) + "@x.org, ";
    EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_BCC, list.c_str()), c.result) << c.values;
    if (c.result == 0) {
      EXPECT_EQ(str(m, PR_MAIL_BCC, c.values), "a" + std::to_string(c.values) + "@x.org") << c.values;
      EXPECT_EQ(str(m, PR_MAIL_BCC, c.values + 1), "") << c.values;
    }
  }
}

TEST_F(MailTest, TextEscapes) {
  const int m = sm_mail_new("");
  struct Case {
    const char *set;
    int result;
    const char *read;
  } cases[] = {
      {"\\x41\\X4a", 0, "AJ"},
      {"a\\:b\\tc\\nd\\\\", 0, "a\\:b\\tc\\nd\\\\"},
      {"bell\\x07 \\xff", 0, "bell\\x07 \\xff"},
      {"\\q", PR_E_PROP_VAL, ""},
      {"\\x4", PR_E_PROP_VAL, ""},
      {"\\x4g", PR_E_PROP_VAL, ""},
      {"trailing\\", PR_E_PROP_VAL, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_TEXT, c.set), c.result) << c.set;
    EXPECT_EQ(str(m, PR_MAIL_TEXT), c.read) << c.set;
  }
  // Read back at most 255 characters, never half an escape.
  std::string text(253, 'a');
  text += "\\n";
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TEXT, (text + "b").c_str()), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), std::string(253, 'a') + "\\n");
  text = std::string(254, 'a') + "\\n";
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TEXT, text.c_str()), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), std::string(254, 'a'));
}

TEST_F(MailTest, TextFromFieldsAndFiles) {
  open("sortcols");
  ASSERT_EQ(sm_i_putfield("name", 1, "first"), 0);
  ASSERT_EQ(sm_i_putfield("name", 2, "second"), 0);
  const int m = sm_mail_new("memo");
  EXPECT_EQ(sm_n_mail_text("memo", "name"), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), "first\\nsecond\\n");
  EXPECT_EQ(sm_mail_text(m, "name[2]"), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), "second\\n");
  EXPECT_EQ(sm_mail_text(m, "nosuchfield"), PR_E_PROP_VAL);
  EXPECT_EQ(sm_mail_file_text(m, file("body.txt", "line 1\nline: 2\n").c_str()), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), "line 1\\nline\\: 2\\n");
  EXPECT_EQ(sm_n_mail_file_text("memo", (dir_ / "missing.txt").string().c_str()), PR_E_PROP_VAL);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), "line 1\\nline\\: 2\\n");  // an unopened file changes nothing
  EXPECT_EQ(sm_mail_file_text(m, file("empty.txt", "").c_str()), 0);
  EXPECT_EQ(str(m, PR_MAIL_TEXT), "");
}

TEST_F(MailTest, AttachmentsAreNumberedAndTheirFilesDeletedWhenFreed) {
  const int m = sm_mail_new("memo");
  const std::string keep = file("keep.txt", "k"), drop = file("drop.bin", "d");
  EXPECT_EQ(sm_mail_attach(m, file("empty.txt", "").c_str(), "", 0), PR_E_PROP_VAL);
  EXPECT_EQ(sm_mail_attach(m, (dir_ / "missing").string().c_str(), "", 0), PR_E_PROP_VAL);
  EXPECT_EQ(sm_mail_attach(m, keep.c_str(), "", 0), 1);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, "between"), 0);
  EXPECT_EQ(sm_n_mail_attach("memo", drop.c_str(), "report.bin", 7), 2);
  EXPECT_EQ(str(m, PR_MAIL_ATTACHMENT_PATHNAME, 1), keep);
  EXPECT_EQ(str(m, PR_MAIL_ATTACHMENT_FILENAME, 1), "");
  EXPECT_EQ(str(m, PR_MAIL_ATTACHMENT_FILENAME, 2), "report.bin");
  EXPECT_EQ(sm_prop_get_m_int(m, PR_MAIL_ATTACHMENT_DELETE, 2), 1);
  EXPECT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_TAG, 2, "application/octet-stream"), 0);
  EXPECT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_ENCODING, 2, "base64"), 0);
  EXPECT_EQ(str(m, PR_MAIL_ATTACHMENT_TAG, 2), "application/octet-stream");
  EXPECT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_TAG, 3, "x"), PR_E_ITEM);
  EXPECT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_PATHNAME, 1, file("e2", "").c_str()), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_FILENAME, 1, "a\nb"), PR_E_PROP_VAL);
  EXPECT_EQ(sm_obj_delete_id(m), 0);
  EXPECT_TRUE(fs::exists(keep));
  EXPECT_FALSE(fs::exists(drop));
}

TEST_F(MailTest, WithoutRecipientsNothingIsSentButTheMessageGoes) {
  const std::string drop = file("drop.txt", "d");
  const int m = sm_mail_new("memo");
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, "me@x.org"), 0);
  ASSERT_EQ(sm_mail_attach(m, drop.c_str(), "", 1), 1);
  EXPECT_EQ(sm_mail_send(m), PR_E_PROP_VAL);
  EXPECT_FALSE(fs::exists(drop));
  EXPECT_EQ(sm_mail_send(m), PR_E_OBJID);
}

TEST_F(MailTest, TransportSettings) {
  struct Case {
    int property, value, result;
  } cases[] = {
      {PR_MAIL_FLAGS, 16, PR_E_PROP_VAL}, {PR_MAIL_FLAGS, 9, PR_E_PROP_VAL}, {PR_MAIL_FLAGS, 32, PR_E_PROP_VAL},
      {PR_MAIL_FLAGS, -1, PR_E_PROP_VAL}, {PR_MAIL_FLAGS, 7, 0},            {PR_MAIL_FLAGS, 24, 0},
      {PR_MAIL_PORT, 70000, PR_E_PROP_VAL}, {PR_MAIL_PORT, -1, PR_E_PROP_VAL}, {PR_MAIL_PORT, 587, 0},
      {PR_MAIL_CONNECTED, 1, PR_E_PROP_VAL},  // flags 24: SMTP has no session
  };
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_PORT), 9999);
  for (const Case &c : cases) EXPECT_EQ(sm_prop_set_int(sys, c.property, c.value), c.result) << c.property << " " << c.value;
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_FLAGS), 24);
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_PORT), 587);
  EXPECT_EQ(sm_prop_get_int(sys, PR_MAIL_CONNECTED), 0);
  EXPECT_EQ(sm_prop_set_str(sys, PR_MAIL_SERVER, "smtp.x.org\r\nQUIT"), PR_E_PROP_VAL);
  EXPECT_EQ(sm_prop_set_str(sys, PR_MAIL_SERVER, "smtp.x.org"), 0);
  EXPECT_EQ(str(sys, PR_MAIL_SERVER), "smtp.x.org");
  EXPECT_EQ(sm_prop_set_str(sys, PR_MAIL_PROFILE, "work"), 0);
  EXPECT_EQ(str(sys, PR_MAIL_PROFILE), "work");
}

// SMTP through CDO: what is checked before CDO is asked, and CDO's absence
// on Windows.
TEST_F(MailTest, SmtpFailuresAreDescribed) {
  ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_FLAGS, 8), 0);
  auto send = [&](const char *from, const char *encoding) {
    const int m = sm_mail_new("");
    sm_prop_set_str(m, PR_MAIL_TO, "a@x.org, b@x.org, c@x.org");
    if (from) sm_prop_set_str(m, PR_MAIL_FROM, from);
    if (encoding) {
      sm_mail_attach(m, file("att.txt", "x").c_str(), "", 0);
      sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_ENCODING, 1, encoding);
    }
    return sm_mail_send(m);
  };
  EXPECT_EQ(send("me@x.org", nullptr), -1);
  EXPECT_EQ(str(sys, PR_MAIL_MAPI_WHERE_FAILED), "PR_MAIL_SERVER not set");
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_SERVER, "127.0.0.1"), 0);
  EXPECT_EQ(send(nullptr, nullptr), -1);
  EXPECT_EQ(str(sys, PR_MAIL_MAPI_WHERE_FAILED), "PR_MAIL_FROM not set");
  EXPECT_EQ(send("me@x.org", "rot13"), -1);
  EXPECT_EQ(str(sys, PR_MAIL_MAPI_WHERE_FAILED), "illegal attachment encoding \"rot13\"");
  // Authentication without TLS would send the password in clear.
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_USERNAME, "me"), 0);
  EXPECT_EQ(send("me@x.org", nullptr), PR_E_PROP_VAL);
  EXPECT_NE(str(sys, PR_MAIL_MAPI_WHERE_FAILED).find("PV_USE_CDO_SSH"), std::string::npos);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_USERNAME, ""), 0);
#ifdef _WIN32
  // Wine registers no CDO class (the Linux build sends: mail_smtp_posix_test).
  com_set_error_quiet(1);
  EXPECT_EQ(send("me@x.org", "base64"), -1);
  com_set_error_quiet(0);
  EXPECT_EQ(str(sys, PR_MAIL_MAPI_WHERE_FAILED).rfind("COM function CoCreateInstance IConfiguration failed 0x80040154", 0),
            0u);
  EXPECT_EQ(sm_com_result(), static_cast<int>(0x80040154u));
  EXPECT_STRNE(sm_com_result_msg(), "");
#endif
}

}  // namespace
}  // namespace fwbridges
