// The SMTP message objects against a sink on 127.0.0.1 (aiosmtpd), messages
// read back with Python's email parser.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "fw_test_paths.h"
#include "gtest/gtest.h"
#include "platform/cdo_smtp/cdo_smtp.h"
#include "platform/cdo_smtp/tests/smtp_sink_client.h"

namespace fs = std::filesystem;
using namespace cdo_smtp;
using namespace smtp_sink;

namespace {

// Looks the field up by its full schema name and stores a value that takes effect only with the
// caller's Update(). ASSERT_EQ needs a void function and returns from this one alone, so after a
// failure the caller goes on and the test is merely marked failed.
void set_field(Fields &f, const std::string &name, const Variant &v) {
  std::shared_ptr<Field> field;
  ASSERT_EQ(f.get_Item(kSchema + name, &field), S_OK) << name;
  ASSERT_EQ(field->put_Value(v), S_OK) << name;
}

// Tests fill this by position, as in {port, true, "ann", password}, so a new member belongs at the
// end. Port 0 leaves smtpserverport unset, and an empty user means no authentication.
struct Settings {
  int port = 0;
  bool ssl = false;
  std::string user{}, password{};
  bool with_server = true;
};

// Turns Settings into a configuration that has been through Update(). It returns a value, so it
// can only use EXPECT_ checks, not ASSERT_ ones.
std::shared_ptr<Configuration> configuration(const Settings &s) {
  auto conf = create_configuration();
  std::shared_ptr<Fields> f;
  EXPECT_EQ(conf->get_Fields(&f), S_OK);
  set_field(*f, "sendusing", 2);
  // The literal picks Variant's const char * constructor, an exact match, and not the bool one, so
  // the field holds a string.
  if (s.with_server) set_field(*f, "smtpserver", "127.0.0.1");
  if (s.port) set_field(*f, "smtpserverport", s.port);
  if (s.ssl) set_field(*f, "smtpusessl", true);
  // A user name alone switches basic authentication on. Whether that is allowed depends on
  // smtpusessl, which is set separately so that a test can combine a user with a connection in
  // clear.
  set_field(*f, "smtpauthenticate", s.user.empty() ? 0 : 1);
  if (!s.user.empty()) {
    set_field(*f, "sendusername", s.user);
    set_field(*f, "sendpassword", s.password);
  }
  set_field(*f, "smtpconnectiontimeout", 60);
  // Must follow the last set_field, because values written after it would stay pending.
  EXPECT_EQ(f->Update(), S_OK);
  return conf;
}

// Builds a message that is complete enough to send. Tests then call a put_ method again to replace
// one property and leave the rest valid.
std::shared_ptr<Message> simple_message(const Settings &s) {
  auto msg = create_message();
  EXPECT_EQ(msg->putref_Configuration(configuration(s)), S_OK);
  EXPECT_EQ(msg->put_From("ann@sender.test"), S_OK);
  EXPECT_EQ(msg->put_To("bob@rcpt.test"), S_OK);
  EXPECT_EQ(msg->put_Subject("hello"), S_OK);
  EXPECT_EQ(msg->put_TextBody("hi\r\n"), S_OK);
  return msg;
}

}  // namespace

// Recipients, headers, a text with a "." line and three attachments of all
// byte values arrive whole.
TEST(CdoSmtpSink, MessageArrivesWhole) {
  Sink sink({});
  ASSERT_GT(sink.port(), 0);
  TempDir src;
  std::string bytes;
  // Counts through an int, since an 8-bit counter could never reach 256 and the loop would not
  // end.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  bytes += bytes;  // CR LF pairs, lone CRs and LFs, a leading dot after a line end
  // The order here fixes the numbers of the parts read back below: the first entry is part-1, the
  // third part-3, and notes.txt, added last, part-4.
  const std::pair<const char *, const char *> attachments[] = {
      {"bytes-base64.bin", "base64"}, {"bytes-qp.bin", "quoted-printable"}, {"bytes-uu.bin", "uuencode"}};
  for (const auto &a : attachments) write_file(src / a.first, bytes);
  write_file(src / "notes.txt", "one\r\n.\r\ntwo\r\n");

  auto msg = create_message();
  ASSERT_EQ(msg->putref_Configuration(configuration({sink.port()})), S_OK);
  ASSERT_EQ(msg->put_From("Ann Sender <ann@sender.test>"), S_OK);
  // Three To values as the mail transport joins them.
  ASSERT_EQ(msg->put_To("bob@rcpt.test, \"Cy, the third\" <cy@rcpt.test>, dee@rcpt.test (Dee)"), S_OK);
  ASSERT_EQ(msg->put_CC("eve@rcpt.test"), S_OK);
  ASSERT_EQ(msg->put_BCC("hidden@rcpt.test"), S_OK);
  ASSERT_EQ(msg->put_ReplyTo("replies@sender.test"), S_OK);
  ASSERT_EQ(msg->put_Subject("Quarterly figures"), S_OK);
  // A line holding only "." ends the data in SMTP, and a receiver strips one leading dot from a
  // line. Both dotted lines arrive unchanged only if the sender doubles their first dot.
  ASSERT_EQ(msg->put_TextBody("First line\r\n.\r\n..two dots\r\nlast line\r\n"), S_OK);
  ASSERT_EQ(msg->put_MDNRequested(true), S_OK);
  // The type and encoding are set on the part after it was attached. They still show up in the
  // received mail, because the message shares the part with the caller.
  for (const auto &a : attachments) {
    std::shared_ptr<BodyPart> part;
    ASSERT_EQ(msg->AddAttachment(src / a.first, "", "", &part), S_OK);
    ASSERT_EQ(part->put_ContentMediaType("application/octet-stream"), S_OK);
    ASSERT_EQ(part->put_ContentTransferEncoding(a.second), S_OK) << last_description();
  }
  // Gets neither a media type nor an encoding, so part-4 below shows the defaults chosen for a
  // short text file: text/plain and 7bit.
  std::shared_ptr<BodyPart> notes;
  ASSERT_EQ(msg->AddAttachment(src / "notes.txt", "", "", &notes), S_OK);
  ASSERT_EQ(msg->Send(), S_OK) << last_description();

  ASSERT_TRUE(sink.has("msg-1.eml"));
  std::string eml = sink.file("msg-1.eml");
  // With FW_TEST_OUTPUT set, the received mail and the source files are kept in that directory for
  // a look by hand. An empty value counts as unset, and files from an earlier run are overwritten.
  if (const char *keep = std::getenv("FW_TEST_OUTPUT"); keep && *keep) {
    fs::create_directories(keep);
    fs::copy_file(eml, fs::path(keep) / "received.eml", fs::copy_options::overwrite_existing);
    for (const auto &a : attachments)
      fs::copy_file(src / a.first, fs::path(keep) / a.first, fs::copy_options::overwrite_existing);
    fs::copy_file(src / "notes.txt", fs::path(keep) / "notes.txt", fs::copy_options::overwrite_existing);
  }
  // The envelope: the sender and every recipient, the blind copy only here.
  EXPECT_EQ(slurp(sink.file("msg-1.env")),
            "from ann@sender.test\nrcpt bob@rcpt.test\nrcpt cy@rcpt.test\nrcpt dee@rcpt.test\n"
            "rcpt eve@rcpt.test\nrcpt hidden@rcpt.test\nuser \ntls no\n");
  EXPECT_EQ(slurp(eml).find("hidden@"), std::string::npos);

  TempDir out;
  auto m = read_mail(eml, out.path());
  // The values come back quoted and escaped, so the expected strings carry their own outer quotes,
  // and a quote inside a header appears as a backslash and a quote.
  EXPECT_EQ(m["From"], "\"Ann Sender <ann@sender.test>\"");
  // The parser leaves the comment "(Dee)" out of its view of the header.
  EXPECT_EQ(m["To"], "\"bob@rcpt.test, \\\"Cy, the third\\\" <cy@rcpt.test>, dee@rcpt.test\"");
  EXPECT_EQ(m["Cc"], "\"eve@rcpt.test\"");
  EXPECT_EQ(m.count("Bcc"), 0u);
  EXPECT_EQ(m["Reply-To"], "\"replies@sender.test\"");
  EXPECT_EQ(m["Subject"], "\"Quarterly figures\"");
  // put_MDNRequested(true) was given no address: the receipt goes to the From value, display name
  // included.
  EXPECT_EQ(m["Disposition-Notification-To"], "\"Ann Sender <ann@sender.test>\"");
  // The parser gives lines with LF; the message holds them with CR LF.
  EXPECT_EQ(m["text"], "\"First line\\n.\\n..two dots\\nlast line\\n\"");
  const std::string raw = slurp(eml);
  // Checked in the raw mail because only there is the comment "(Dee)" still visible. The line ends
  // on both sides also show that the header was not folded.
  EXPECT_NE(raw.find("\r\nTo: bob@rcpt.test, \"Cy, the third\" <cy@rcpt.test>, dee@rcpt.test (Dee)\r\n"),
            std::string::npos);
  // The empty line before the text is the end of the part's headers, so this also proves that
  // nothing was put in front of the first line.
  EXPECT_NE(raw.find("\r\n\r\nFirst line\r\n.\r\n..two dots\r\nlast line\r\n"), std::string::npos);
  EXPECT_NE(raw.find("\r\n\r\none\r\n.\r\ntwo\r\n"), std::string::npos);
  EXPECT_EQ(m["defects"], "0");
  EXPECT_EQ(m["part-1"], "\"bytes-base64.bin\" application/octet-stream base64 0");
  EXPECT_EQ(m["part-2"], "\"bytes-qp.bin\" application/octet-stream quoted-printable 0");
  EXPECT_EQ(m["part-3"], "\"bytes-uu.bin\" application/octet-stream uuencode 0");
  EXPECT_EQ(m["part-4"], "\"notes.txt\" text/plain 7bit 0");
  // The three encodings must give back the same 512 bytes, NUL and bare control characters
  // included.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(slurp(out / ("part-" + std::to_string(i))), bytes) << "part " << i;
  EXPECT_EQ(slurp(out / "part-4"), "one\n.\ntwo\n");
  // Quoted-printable lines stay within 76 characters.
  std::istringstream lines(slurp(eml));
  // getline removes the LF but leaves the CR, so a line of 76 characters counts as 77. The loop
  // reads the whole mail, so headers, base64 and uuencode lines are held to the same limit.
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 77u) << line;
}

// Texts that 7bit cannot carry: a UTF-8 subject and display name, a text
// with 8-bit characters and a line longer than SMTP allows.
TEST(CdoSmtpSink, EightBitTextsReadBack) {
  Sink sink({});
  ASSERT_GT(sink.port(), 0);
  auto msg = simple_message({sink.port()});
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows: "\x9fe" would be read as one value too large for a char.
  const std::string subject = "Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln";
  // 1200 characters are more than the 998 that SMTP allows in a line, so the text has to be
  // encoded in a way that breaks the line and joins it again.
  const std::string long_line(1200, 'x');
  ASSERT_EQ(msg->put_Subject(subject), S_OK);
  ASSERT_EQ(msg->put_To("J\xc3\xb6rg <joerg@rcpt.test>"), S_OK);
  // The blank before the line end is deliberate: trailing white space is easily lost in transfer,
  // and the expected text below still has it.
  ASSERT_EQ(msg->put_TextBody("Gr\xc3\xbc\xc3\x9f" "e\r\n" + long_line + " \r\n.\r\n"), S_OK);
  ASSERT_EQ(msg->Send(), S_OK) << last_description();
  TempDir out;
  auto m = read_mail(sink.file("msg-1.eml"), out.path());
  EXPECT_EQ(m["Subject"], "\"Gr\\u00fc\\u00dfe aus K\\u00f6ln\"");
  EXPECT_EQ(m["To"], "\"J\\u00f6rg <joerg@rcpt.test>\"");
  EXPECT_EQ(m["text"], "\"Gr\\u00fc\\u00dfe\\n" + long_line + " \\n.\\n\"");
  EXPECT_EQ(m["defects"], "0");
}

// Authentication: refused before connecting without TLS; over STARTTLS
// with the server's certificate checked, accepted with the right password.
TEST(CdoSmtpSink, AuthenticationOnlyOverVerifiedTls) {
  {
    Sink clear({"--auth", "ann:secret-pw", "--auth-in-clear"});
    ASSERT_GT(clear.port(), 0);
    auto msg = simple_message({clear.port(), false, "ann", "secret-pw"});
    EXPECT_EQ(msg->Send(), CDO_SMTP_E_CLEAR_AUTH);
    EXPECT_NE(last_description().find("password would be sent in clear"), std::string::npos) << last_description();
    // Neither a login record nor a message exists, so the refusal came before the sink was given
    // anything.
    EXPECT_FALSE(clear.has("auth.log"));
    EXPECT_FALSE(clear.has("msg-1.eml"));
  }
  TempDir certs;
  make_certificate(certs);
  // One sink serves all three cases, so auth.log grows from case to case and each row expects
  // everything logged so far. The first row expects no log, as the certificate check fails before
  // any login.
  Sink tls({"--tls", certs / "cert.pem", certs / "key.pem", "--auth", "ann:secret-pw"});
  ASSERT_GT(tls.port(), 0);
  struct Case {
    const char *ca, *password;
    HRESULT result;
    const char *log;  // auth.log after the case
  } cases[] = {
      // The system's store does not know the test's certificate.
      {"", "secret-pw", CDO_E_FAILED_TO_CONNECT, ""},
      {"cert.pem", "wrong-pw", CDO_E_AUTHENTICATION_FAILURE, "PLAIN tls refused\n"},
      {"cert.pem", "secret-pw", S_OK, "PLAIN tls refused\nPLAIN tls accepted\n"},
  };
  for (const auto &c : cases) {
    set_ca_file(*c.ca ? certs / c.ca : "");
    auto msg = simple_message({tls.port(), true, "ann", c.password});
    EXPECT_EQ(msg->Send(), c.result) << c.ca << " " << c.password << ": " << last_description();
    // The description must not give the password away, whichever way the case ends.
    EXPECT_EQ(last_description().find(c.password), std::string::npos);
    EXPECT_EQ(tls.has("auth.log") ? slurp(tls.file("auth.log")) : "", c.log) << c.password;
  }
  // The setting outlives this test, so it is put back for those that run after it in the same
  // process.
  set_ca_file("");
  ASSERT_TRUE(tls.has("msg-1.env"));
  EXPECT_EQ(slurp(tls.file("msg-1.env")), "from ann@sender.test\nrcpt bob@rcpt.test\nuser ann\ntls yes\n");
  // Only the last of the three cases may deliver, so a second message would mean that a failed
  // case got through.
  EXPECT_FALSE(tls.has("msg-2.eml"));
}

// Failures and their descriptions: no server, no sender, no recipient, a
// server that does not answer, bad encodings, header injection.
TEST(CdoSmtpSink, FailuresWithDescriptions) {
  // A port that is bound but not listening: a refused connection.
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the kernel choose a free one, which getsockname then reads back. The
  // socket stays open until the connection attempt is over, so that no other process can take the
  // port and answer.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(sock, reinterpret_cast<sockaddr *>(&addr), &len);
  int closed_port = ntohs(addr.sin_port);

  struct Case {
    const char *name;
    HRESULT result;
    const char *text;
  };
  {
    // The last initialiser is with_server, so smtpserver is never set and Send fails before it
    // needs a connection.
    auto msg = simple_message({closed_port, false, "", "", false});
    EXPECT_EQ(msg->Send(), CDO_E_SMTP_SERVER_REQUIRED);
    EXPECT_EQ(last_description(), "The SMTP server name is required, and was not found in the configuration source.");
  }
  {
    // One message goes through all three failures. Each step repairs the previous fault, which
    // shows that a failed Send leaves the message usable.
    auto msg = simple_message({closed_port});
    ASSERT_EQ(msg->put_From(""), S_OK);
    EXPECT_EQ(msg->Send(), CDO_E_FROM_MISSING);
    EXPECT_EQ(last_description(), "At least one of the From or Sender fields is required, and neither was found.");
    ASSERT_EQ(msg->put_From("ann@sender.test"), S_OK);
    ASSERT_EQ(msg->put_To(""), S_OK);
    EXPECT_EQ(msg->Send(), CDO_E_RECIPIENT_MISSING);
    ASSERT_EQ(msg->put_To("bob@rcpt.test"), S_OK);
    EXPECT_EQ(msg->Send(), CDO_E_FAILED_TO_CONNECT);
    // Only the start is compared, as the detail in the parentheses can differ between systems.
    EXPECT_EQ(last_description().rfind("The transport failed to connect to the server. (", 0), 0u)
        << last_description();
  }
  close(sock);

  TempDir src;
  // The length is given because the data starts with a NUL, at which a plain C string would end
  // and leave the file empty.
  write_file(src / "data.bin", std::string("\x00\xff\r\nx", 5));
  auto msg = simple_message({closed_port});
  std::shared_ptr<BodyPart> part;
  EXPECT_EQ(msg->AddAttachment(src / "missing.bin", "", "", &part), E_FILE_NOT_FOUND);
  ASSERT_EQ(msg->AddAttachment(src / "data.bin", "", "", &part), S_OK);
  const Case encodings[] = {
      {"x-bogus", E_INVALIDARG, "unknown transfer encoding \"x-bogus\""},
      {"7bit", E_INVALIDARG, "7bit cannot carry the file data.bin: a NUL byte"},
      {"BASE64", S_OK, ""},
  };
  // The rows act on the same part in turn. Both refusals come from the put_ call itself, and the
  // accepted "BASE64" is what the stream below shows, in lower case.
  for (const auto &c : encodings) {
    EXPECT_EQ(part->put_ContentTransferEncoding(c.name), c.result) << c.name;
    EXPECT_NE(last_description().find(c.text), std::string::npos) << last_description();
  }
  // CR or LF would add a header or an SMTP command.
  EXPECT_EQ(msg->put_To("bob@rcpt.test\r\nBcc: more@rcpt.test"), E_INVALIDARG);
  EXPECT_EQ(msg->put_Subject("hi\nX-Injected: 1"), E_INVALIDARG);
  EXPECT_EQ(msg->put_From("ann@sender.test\r\nRCPT TO:<x@y>"), E_INVALIDARG);
  // Has to be read directly after the failing put_From, since the next successful call would clear
  // it.
  EXPECT_EQ(last_description(), "The parameter is incorrect. (CR or LF in From)");
  std::shared_ptr<Fields> fields;
  ASSERT_EQ(msg->get_Fields(&fields), S_OK);
  std::shared_ptr<Field> dnt;
  ASSERT_EQ(fields->get_Item(kDispositionNotificationTo, &dnt), S_OK);
  EXPECT_EQ(dnt->put_Value("a@b.test\r\nX: y"), E_INVALIDARG);
  EXPECT_EQ(fields->get_Item("urn:schemas:mailheader:content-type", &dnt), CDO_E_INVALID_PROPERTYNAME);
  std::string text;
  // Builds the message without connecting, so the closed port does not matter. It succeeds because
  // the refused values did not replace the valid ones set before.
  ASSERT_EQ(msg->GetStream(&text), S_OK);
  EXPECT_EQ(text.find("X-Injected"), std::string::npos);
  EXPECT_NE(text.find("Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"data.bin\""),
            std::string::npos);
}
