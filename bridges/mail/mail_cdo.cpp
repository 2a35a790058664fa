// SMTP through CDO: the message gathered into what CDO is told, and the
// hand-over to CDO's configuration and message objects.
#include <cstdio>
#include <cstring>

#include "bridges/com/com_status.h"
#include "bridges/mail/mail_transport.h"

namespace fw::mail {

namespace {

const char *const kEncodings[] = {"7bit", "8bit", "base64", "binary", "quoted-printable", "uuencode"};

bool accepted_encoding(const std::string &e) {
  for (const char *k : kEncodings)
    if (e == k) return true;
  return false;
}

void join(std::string &into, const std::string &value) { into = into.empty() ? value : into + ", " + value; }

}  // namespace

int send_cdo(int flags, int port, const std::string &server, const std::string &username,
             const std::string &password, const mail_message *m, std::string &where_failed) {
  if (server.empty()) {
    where_failed = "PR_MAIL_SERVER not set";
    return -1;
  }
  CdoMail mail;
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
          if (!n.encoding.empty() && !accepted_encoding(n.encoding)) {
            where_failed = "illegal attachment encoding \"" + n.encoding + "\"";
            return -1;
          }
          mail.attachments.push_back(&n);
          break;
        case MAIL_TAG_BCC: join(mail.bcc, n.text); break;
        case MAIL_TAG_CC: join(mail.cc, n.text); break;
        case MAIL_TAG_TO: join(mail.to, n.text); break;
        case MAIL_TAG_FROM: mail.from = n.text; break;
        case MAIL_TAG_REPLY_TO: mail.reply_to = n.text; break;
        case MAIL_TAG_SUBJECT: mail.subject = n.text; break;
        case MAIL_TAG_TEXT: mail.text = n.text; break;
        default: break;
      }
    }
  } catch (const std::bad_alloc &) {
    where_failed = "malloc failed";
    return -1;
  }
  mail.receipt = (m->flags & MAIL_F_RECEIPT) != 0;
  if (mail.from.empty()) {
    where_failed = "PR_MAIL_FROM not set";
    return -1;
  }
  // The password would cross the network in clear without TLS.
  if (!mail.username.empty() && !(flags & PV_USE_CDO_SSH)) {
    where_failed = "SMTP authentication refused without PV_USE_CDO_SSH: the password would be sent in clear";
    return -8;
  }
  return cdo_deliver(mail, where_failed);
}

int cdo_deliver(const CdoMail &, std::string &where_failed) {
  // PENDING: the CDO stand-in (platform/cdo_smtp) and, on Windows, CDO's own
  // configuration and message objects (write the configuration fields, set
  // the message's fields, add the attachments and send, each failing COM
  // call described and recorded as the COM status); until they are wired the
  // configuration object cannot be created, as where CDO is not registered.
  const unsigned code = 0x80040154u;
  char text[160];
  std::snprintf(text, sizeof text, "COM function %s failed 0x%X  %s", "CoCreateInstance IConfiguration", code,
                "Class not registered");
  where_failed = text;
  com_set_result(static_cast<int>(code), "Class not registered");
  return -1;
}

}  // namespace fw::mail
