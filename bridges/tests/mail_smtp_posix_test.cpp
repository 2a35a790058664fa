// Sending mail through SMTP (PV_USE_CDO) to a sink on 127.0.0.1, the
// messages read back with Python's email parser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bridges/com/com_status.h"
#include "bridges/tests/mail_fixture.h"
#include "platform/cdo_smtp/tests/smtp_sink_client.h"

namespace fwbridges {
namespace {

namespace fs = std::filesystem;
using smtp_sink::Sink;
using smtp_sink::slurp;

class SmtpTest : public MailTest {
 protected:
  void SetUp() override {
    MailTest::SetUp();
    quiet_ = com_set_error_quiet(1);
  }
  void TearDown() override {
    com_set_error_quiet(quiet_);
    unsetenv("SMMAILCAFILE");
    MailTest::TearDown();
  }
  // The mail system set for SMTP to the sink's port.
  void use(const Sink &sink, int flags = PV_USE_CDO) {
    ASSERT_GT(sink.port(), 0);
    ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_FLAGS, flags), 0);
    ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_SERVER, "127.0.0.1"), 0);
    ASSERT_EQ(sm_prop_set_int(sys, PR_MAIL_PORT, sink.port()), 0);
  }
  int simple(const char *from = "ann@sender.test") {
    const int m = sm_mail_new("");
    EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_TO, "bob@rcpt.test"), 0);
    EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, from), 0);
    EXPECT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, "hello"), 0);
    return m;
  }
  std::string where() { return str(sys, PR_MAIL_MAPI_WHERE_FAILED); }
  int quiet_ = 0;
};

// Every field of a message, three attachments of all byte values in three
// encodings and a text attachment arrive whole; the blind copy only in the
// envelope.
TEST_F(SmtpTest, MessageIsReadBackWhole) {
  Sink sink({});
  use(sink);
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;
  const std::pair<const char *, const char *> binaries[] = {
      {"bytes-base64.bin", "base64"}, {"bytes-qp.bin", "quoted-printable"}, {"bytes-uu.bin", "uuencode"}};
  const int m = sm_mail_new("report");
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_FROM, "Ann Sender <ann@sender.test>"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TO, "bob@rcpt.test, \"Cy, the third\" <cy@rcpt.test>"), 0);
  ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_TO, 3, "dee@rcpt.test"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_CC, "eve@rcpt.test"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_BCC, "hidden@rcpt.test"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_REPLY_TO, "replies@sender.test"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_SUBJECT, "Quarterly figures"), 0);
  ASSERT_EQ(sm_prop_set_str(m, PR_MAIL_TEXT, "First line\\n.\\n..two dots\\nlast line\\n"), 0);
  ASSERT_EQ(sm_prop_set_int(m, PR_MAIL_RECEIPT, 1), 0);
  int n = 0;
  for (const auto &[name, encoding] : binaries) {
    ASSERT_EQ(sm_mail_attach(m, file(name, bytes).c_str(), "", 0), ++n);
    ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_TAG, n, "application/octet-stream"), 0);
    ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_ENCODING, n, encoding), 0);
  }
  const std::string notes = file("notes.txt", "one\r\n.\r\ntwo\r\n");
  ASSERT_EQ(sm_mail_attach(m, notes.c_str(), "", 1), ++n);
  if (const char *keep = std::getenv("FW_TEST_OUTPUT"); keep && *keep) {
    fs::create_directories(keep);
    for (const auto &b : binaries)
      fs::copy_file(dir_ / b.first, fs::path(keep) / b.first, fs::copy_options::overwrite_existing);
    fs::copy_file(notes, fs::path(keep) / "notes.txt", fs::copy_options::overwrite_existing);
  }

  ASSERT_EQ(sm_mail_send(m), 0) << where();
  EXPECT_EQ(sm_n_mail_send("report"), PR_E_OBJID);  // sent messages go
  EXPECT_FALSE(fs::exists(notes));                  // deleted on send
  ASSERT_TRUE(sink.has("msg-1.eml"));
  const std::string eml = sink.file("msg-1.eml");
  if (const char *keep = std::getenv("FW_TEST_OUTPUT"); keep && *keep)
    fs::copy_file(eml, fs::path(keep) / "received.eml", fs::copy_options::overwrite_existing);
  EXPECT_EQ(slurp(sink.file("msg-1.env")),
            "from ann@sender.test\nrcpt bob@rcpt.test\nrcpt cy@rcpt.test\nrcpt dee@rcpt.test\n"
            "rcpt eve@rcpt.test\nrcpt hidden@rcpt.test\nuser \ntls no\n");
  const std::string raw = slurp(eml);
  EXPECT_EQ(raw.find("hidden@"), std::string::npos);
  // The three values joined into one To header; the text's lines end in CR LF.
  EXPECT_NE(raw.find("\r\nTo: bob@rcpt.test, \"Cy, the third\" <cy@rcpt.test>, dee@rcpt.test\r\n"), std::string::npos);
  EXPECT_NE(raw.find("\r\n\r\nFirst line\r\n.\r\n..two dots\r\nlast line\r\n"), std::string::npos);

  smtp_sink::TempDir out;
  auto r = smtp_sink::read_mail(eml, out.path());
  EXPECT_EQ(r["From"], "\"Ann Sender <ann@sender.test>\"");
  EXPECT_EQ(r["Cc"], "\"eve@rcpt.test\"");
  EXPECT_EQ(r.count("Bcc"), 0u);
  EXPECT_EQ(r["Reply-To"], "\"replies@sender.test\"");
  EXPECT_EQ(r["Subject"], "\"Quarterly figures\"");
  EXPECT_EQ(r["Disposition-Notification-To"], "\"Ann Sender <ann@sender.test>\"");
  EXPECT_EQ(r["text"], "\"First line\\n.\\n..two dots\\nlast line\\n\"");
  EXPECT_EQ(r["defects"], "0");
  EXPECT_EQ(r["part-1"], "\"bytes-base64.bin\" application/octet-stream base64 0");
  EXPECT_EQ(r["part-2"], "\"bytes-qp.bin\" application/octet-stream quoted-printable 0");
  EXPECT_EQ(r["part-3"], "\"bytes-uu.bin\" application/octet-stream uuencode 0");
  EXPECT_EQ(r["part-4"], "\"notes.txt\" text/plain 7bit 0");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(slurp(out / ("part-" + std::to_string(i))), bytes) << "part " << i;
  EXPECT_EQ(slurp(out / "part-4"), "one\n.\ntwo\n");
}

// Authentication goes only over TLS, with the server's certificate checked
// against the system's store or the file SMMAILCAFILE names.
TEST_F(SmtpTest, AuthenticationOverStartTlsWithTheCaFileSetting) {
  smtp_sink::TempDir certs;
  ASSERT_NO_FATAL_FAILURE(smtp_sink::make_certificate(certs));
  Sink sink({"--tls", certs / "cert.pem", certs / "key.pem", "--auth", "ann:secret-pw"});
  use(sink, PV_USE_CDO | PV_USE_CDO_SSH);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_USERNAME, "ann"), 0);
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_PASSWORD, "secret-pw"), 0);
  // The system's store does not know the test's certificate.
  EXPECT_EQ(sm_mail_send(simple()), -1);
  EXPECT_EQ(where(), "COM function IMessage Send failed 0x80040213  The transport failed to connect to the server.");
  EXPECT_EQ(sm_com_result(), static_cast<int>(0x80040213u));
  EXPECT_EQ(sm_com_result_msg(), std::string("The transport failed to connect to the server."));
  EXPECT_FALSE(sink.has("auth.log"));
  setenv("SMMAILCAFILE", (certs / "cert.pem").c_str(), 1);
  ASSERT_EQ(sm_mail_send(simple()), 0) << where();
  EXPECT_EQ(slurp(sink.file("msg-1.env")), "from ann@sender.test\nrcpt bob@rcpt.test\nuser ann\ntls yes\n");
  EXPECT_EQ(slurp(sink.file("auth.log")), "PLAIN tls accepted\n");
  // A wrong password: the server's refusal, the password in no description.
  ASSERT_EQ(sm_prop_set_str(sys, PR_MAIL_PASSWORD, "wrong-pw"), 0);
  EXPECT_EQ(sm_mail_send(simple()), -1);
  EXPECT_EQ(where(), "COM function IMessage Send failed 0x80040215  "
                     "The server rejected the logon attempt due to authentication failure.");
  EXPECT_EQ(where().find("-pw"), std::string::npos);
}

// Failures of the objects, each named by its call, with the code's text.
TEST_F(SmtpTest, FailingCallsAreDescribed) {
  {
    // A server that has gone: its port no longer listens.
    Sink gone({});
    use(gone);
  }
  EXPECT_EQ(sm_mail_send(simple()), -1);
  EXPECT_EQ(where(), "COM function IMessage Send failed 0x80040213  The transport failed to connect to the server.");
  Sink sink({});
  use(sink);
  struct Case {
    const char *encoding;
    std::string data;  // the attachment's bytes (a NUL among them)
    const char *where;
  } cases[] = {
      {"7bit", std::string("a\0b", 3),
       "COM function IBodyPart put_ContentTransferEncoding failed 0x80070057  The parameter is incorrect."},
      {"base64", "x", ""},
  };
  for (const Case &c : cases) {
    const int m = simple();
    ASSERT_EQ(sm_mail_attach(m, file("data.bin", c.data).c_str(), "", 0), 1);
    ASSERT_EQ(sm_prop_set_m_str(m, PR_MAIL_ATTACHMENT_ENCODING, 1, c.encoding), 0);
    EXPECT_EQ(sm_mail_send(m), *c.where ? -1 : 0) << c.encoding;
    EXPECT_EQ(where().substr(0, std::strlen(c.where)), c.where);
  }
  // An attachment whose file has gone.
  const int m = simple();
  const std::string gone = file("gone.txt", "x");
  ASSERT_EQ(sm_mail_attach(m, gone.c_str(), "", 0), 1);
  fs::remove(gone);
  EXPECT_EQ(sm_mail_send(m), -1);
  EXPECT_EQ(where().rfind("COM function IMessage AddAttachment failed 0x80070002  ", 0), 0u) << where();
  EXPECT_TRUE(sink.has("msg-1.eml"));
  EXPECT_FALSE(sink.has("msg-2.eml"));
}

}  // namespace
}  // namespace fwbridges
