// SMTP through CDO: the message gathered into what CDO is told, and what
// both builds' hand-over to CDO's objects share (mail_cdo_posix.cpp,
// mail_cdo_win32.cpp): the codes' texts and the description of a failure.
#include <cstdio>
#include <cstring>

#include "bridges/com/com_status.h"
#include "bridges/mail/mail_transport.h"
#include "foundation/setup.h"

namespace fw::mail {

namespace {

// Turns a gathered mail message into one SMTP delivery through CDO. send_cdo checks the settings,
// sorts the message's tagged nodes into a CdoMail and hands it to cdo_deliver, which each platform
// implements. That function reports a failed call back through cdo_com_failure, which looks the
// code up with cdo_error_text and falls back on the text the platform supplies. Results travel as
// a return code, 0 for success and negative for failure, with the reason in where_failed. The
// CdoMail keeps pointers to the message's attachment nodes, so the message must stay unchanged
// until delivery returns.
const char *const kEncodings[] = {"7bit", "8bit", "base64", "binary", "quoted-printable", "uuencode"};

// The comparison is exact and case-sensitive: "base64" passes, "Base64" does not. An empty
// encoding never gets here, because send_cdo takes it to mean that none was given.
bool accepted_encoding(const std::string &e) {
  for (const char *k : kEncodings)
    if (e == k) return true;
  return false;
}

// Builds one address list from repeated nodes: "a" followed by "b" gives "a, b". The separator is
// left out while the list is still empty, so a single address goes through unchanged.
void join(std::string &into, const std::string &value) { into = into.empty() ? value : into + ", " + value; }

}  // namespace

int send_cdo(int flags, int port, const std::string &server, const std::string &username,
             const std::string &password, const mail_message *m, std::string &where_failed) {
  // Checked before anything is copied, so a missing server is reported ahead of every fault in the
  // message itself.
  if (server.empty()) {
    where_failed = "PR_MAIL_SERVER not set";
    return -1;
  }
  CdoMail mail;
  // Copying the strings and growing the lists can run out of memory. The exception is turned into
  // a return code here, as the other failures are.
  try {
    mail.flags = flags;
    // 9999 is the "not set" value the port starts with: like 25, no field.
    mail.port_field = port == 25 || port == 9999 ? 0 : port;
    mail.server = server;
    mail.username = username;
    mail.password = password;
    for (const mail_field_node &n : *m->nodes) {
      switch (n.tag) {
        case MAIL_TAG_ATTACHMENT:
          // An unknown encoding stops the whole send while nothing has been handed to CDO. As this
          // happens inside the loop, it is reported before a missing sender, which is tested only
          // after all nodes have been read.
          if (!n.encoding.empty() && !accepted_encoding(n.encoding)) {
            where_failed = "illegal attachment encoding \"" + n.encoding + "\"";
            return -1;
          }
          // Only the node's address is stored; path, media type and encoding are read from it
          // later by cdo_deliver.
          mail.attachments.push_back(&n);
          break;
        // The three recipient kinds accumulate over their nodes, whereas From, Reply-To, Subject
        // and the text are plain assignments, so the last node of such a kind wins.
        case MAIL_TAG_BCC: join(mail.bcc, n.text); break;
        case MAIL_TAG_CC: join(mail.cc, n.text); break;
        case MAIL_TAG_TO: join(mail.to, n.text); break;
        case MAIL_TAG_FROM: mail.from = n.text; break;
        case MAIL_TAG_REPLY_TO: mail.reply_to = n.text; break;
        case MAIL_TAG_SUBJECT: mail.subject = n.text; break;
        case MAIL_TAG_TEXT: mail.text = n.text; break;
        // Nodes with other tags are passed over without an error.
        default: break;
      }
    }
  } catch (const std::bad_alloc &) {
    where_failed = "malloc failed";
    return -1;
  }
  // The receipt wish comes from the message's own flags, not from the flags parameter, which
  // carries the transport options such as PV_USE_CDO_SSH.
  mail.receipt = (m->flags & MAIL_F_RECEIPT) != 0;
  // Can be tested only after the loop, since the From node may stand anywhere in the list.
  if (mail.from.empty()) {
    where_failed = "PR_MAIL_FROM not set";
    return -1;
  }
  // The password would cross the network in clear without TLS.
  if (!mail.username.empty() && !(flags & PV_USE_CDO_SSH)) {
    where_failed = "SMTP authentication refused without PV_USE_CDO_SSH: the password would be sent in clear";
    // A code of its own, so that the caller can tell this refusal from the -1 of the other
    // failures. It is returned before cdo_deliver runs, so no connection has been opened. Without
    // a username there is no logon and the test does not apply.
    return -8;
  }
  // Nothing thrown during delivery leaves this function: any exception becomes -1 with a general
  // text. The objects cdo_deliver holds are released while the stack unwinds.
  try {
    return cdo_deliver(mail, where_failed);
  } catch (...) {
    where_failed = "Unexpected exception";
    return -1;
  }
}

namespace {

// CDO's published descriptions of its codes (without the server's response,
// which the objects' own descriptions carry).
const struct {
  // Unsigned, because these codes have the top bit set and would be negative as a 32-bit int;
  // cdo_com_failure converts its code to the same type before the lookup.
  unsigned code;
  const char *text;
} kCdoTexts[] = {
    {0x80040201u, "An exception was generated in the mail objects."},
    {0x80040202u, "No data source has been opened for the object."},
    {0x80040203u, "The object does not support this type of data source."},
    {0x80040204u, "The object does not support the requested property name or namespace."},
    {0x80040205u, "The object does not support the requested property."},
    {0x80040206u, "The object is not active. It may have been deleted or it may not have been opened."},
    {0x80040207u, "The object does not support storing persistent state information for objects."},
    {0x80040208u, "The requested property or feature, while supported, is not available at this time or in this context."},
    {0x80040209u, "No default drop directory has been configured for this server."},
    {0x8004020Au, "The SMTP server name is required, and was not found in the configuration source."},
    {0x8004020Bu, "The NNTP server name is required, and was not found in the configuration source."},
    {0x8004020Cu, "At least one recipient is required, but none were found."},
    {0x8004020Du, "At least one of the From or Sender fields is required, and neither was found."},
    {0x8004020Eu, "The server rejected the sender address."},
    {0x8004020Fu, "The server rejected one or more recipient addresses."},
    {0x80040210u, "The message could not be posted to the NNTP server."},
    {0x80040211u, "The message could not be sent to the SMTP server."},
    {0x80040212u, "The transport lost its connection to the server."},
    {0x80040213u, "The transport failed to connect to the server."},
    {0x80040214u, "The Subject, From, and Newsgroup fields are all required, and one or more was not found."},
    {0x80040215u, "The server rejected the logon attempt due to authentication failure."},
    {0x80040216u, "The content type was not valid in this context."},
    {0x80040217u, "The transport was unable to log on to the server."},
    {0x80040218u, "The requested resource could not be found."},
    {0x80040219u, "Access to the requested resource is denied."},
    {0x8004021Au, "The HTTP request failed."},
    {0x8004021Bu, "This is a multipart body part. It has no content other than the body parts contained within it."},
    {0x8004021Cu, "Multipart body parts must be encoded as 7bit, 8bit, binary, or uuencode."},
    {0x8004021Eu, "The requested property was not found."},
    {0x80040220u, "The \"SendUsing\" configuration value is invalid."},
    {0x80040221u, "The \"PostUsing\" configuration value is invalid."},
    {0x80040222u, "The pickup directory path is required and was not specified."},
    {0x80040223u, "One or more messages could not be deleted."},
    {0x80040227u, "The property is read-only."},
    {0x80040228u, "The property cannot be deleted."},
    {0x80040229u, "Data written to the object are inconsistent or invalid."},
    {0x8004022Au, "The requested property is not in the mail header namespace."},
    {0x8004022Bu, "The requested character set is not installed on the computer."},
    {0x8004022Cu, "The ADO stream has not been opened."},
    {0x8004022Du, "The content properties are missing."},
    {0x8004022Eu, "Content properties XML must be encoded using UTF-8."},
    {0x8004022Fu, "Failed to parse content properties XML."},
    {0x80040230u, "Failed to convert a property from XML to a requested type."},
    {0x80040231u, "No directories were specified for resolution."},
    {0x80040232u, "Failed to resolve against one or more of the specified directories."},
    {0x80040233u, "Could not find the Sender's mailbox."},
    {0x80040234u, "Binding to self is not allowed."},
    {0x80044000u, "The first argument is invalid."},
    {0x80044001u, "The second argument is invalid."},
    {0x80044002u, "The third argument is invalid."},
    {0x80044003u, "The fourth argument is invalid."},
    {0x80044004u, "The fifth argument is invalid."},
    {0x800CCE05u, "The requested body part was not found in this message."},
    {0x800CCE1Du, "The content encoding type is invalid."},
};

}  // namespace

// Searches the table from the start, so the order of its entries does not matter. A code it lacks,
// such as 0x8004021D, gives null, and the caller must have another text ready. The pointer
// returned is to a constant string and must not be freed.
const char *cdo_error_text(unsigned code) {
  for (const auto &t : kCdoTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

// Describes a failed COM call in where_failed and passes the same code and text to com_set_result.
// For "IMessage Send" and 0x80040211 the description reads "COM function IMessage Send failed
// 0x80040211", two spaces, then "The message could not be sent to the SMTP server." It returns -1
// in every case, so a caller can report and leave in one statement.
int cdo_com_failure(const char *call, long hr, const std::string &system_text, std::string &where_failed) {
  // Keeps the low 32 bits, so a negative value from a wider long still matches the table:
  // -2147220975 becomes 0x80040211.
  const unsigned code = static_cast<unsigned>(hr);
  const char *known = cdo_error_text(code);
  // The table comes first, which gives both builds the same wording for the codes it holds;
  // system_text counts only for the rest.
  const std::string text = known ? known : system_text;
  char head[160];
  // Only the call name and the code go through the fixed buffer. The text, whose length is not
  // bounded, is appended to the string afterwards.
  std::snprintf(head, sizeof head, "COM function %s failed 0x%X  ", call, code);
  where_failed = head + text;
  com_set_result(static_cast<int>(code), text.c_str());
  return -1;
}

// Gives every line feed a carriage return before it, the line ending mail uses: "a\nb\r\nc"
// becomes "a\r\nb\r\nc". Pairs that are already complete stay as they are, so a second pass
// changes nothing.
std::string cdo_text_body(const std::string &text) {
  std::string out;
  // Room for one added byte in sixteen, which is 1700 for a text of 1600. It only saves
  // reallocation; a text with shorter lines still grows as needed.
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // Looks back in the input, not the output, so of two line feeds in a row each gets its own
    // carriage return. The test for i == 0 keeps the look back inside the string.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// An unset variable gives an empty string instead of null, so the result can be turned into a
// std::string without a test.
const char *cdo_ca_file() {
  const char *path = sm_getenv("SMMAILCAFILE");
  return path ? path : "";
}

}  // namespace fw::mail
