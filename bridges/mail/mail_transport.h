// Mail transports: Simple MAPI (the default) and SMTP through CDO
// (PV_USE_CDO), the transport's settings served as properties of the mail
// system object, and the outcome of the last failing call.
#pragma once

#include <string>
#include <vector>

#include "bridges/mail/mail_message.h"
#include "foundation/hooks/presentation.h"
#include "screen/properties/property_registry.h"

extern "C" {

// Option bits of mail_flags.
enum {
  PV_MAPI_NEW_SESSION = 1,
  PV_MAPI_LOGON_UI = 2,
  PV_MAPI_PASSWORD_UI = 4,
  PV_USE_CDO = 8,
  PV_USE_CDO_SSH = 16
};

// Sends one message: 0, or -1, -2, -8, -9 (mail_mapi_rc and
// mail_mapi_where_failed describe a failure).
int mail_transport_send(mail_message *message);
// The transport properties of the mail system object.
int mail_transport_get_prop(prop_access *access);
int mail_transport_set_prop(prop_access *access);
// Logs off, frees the state (the password overwritten) and unloads MAPI.
void mail_transport_term(void);

}  // extern "C"

namespace fw::mail {
// What an SMTP send through CDO is given, gathered from the message.
struct CdoMail {
  int flags = 0;
  int port_field = 0;  // the smtpserverport value; 0 writes no port field
  std::string server, username, password;
  std::string from, to, cc, bcc, reply_to, subject, text;
  bool receipt = false;
  std::vector<const mail_field_node *> attachments;
  CdoMail() = default;
  CdoMail(const CdoMail &) = delete;
  CdoMail &operator=(const CdoMail &) = delete;
  ~CdoMail() { wipe_secret(password); }
};
// Sends a message through CDO with the transport's settings: 0, or -1 (or
// -8 for authentication without TLS) with where_failed set.
int send_cdo(int flags, int port, const std::string &server, const std::string &username,
             const std::string &password, const mail_message *message, std::string &where_failed);
// Hands a gathered message to CDO's objects; 0 or -1 with where_failed set
// (the stand-in objects of platform/cdo_smtp here, CDO's own on Windows).
int cdo_deliver(const CdoMail &mail, std::string &where_failed);
// CDO's published text of one of its codes, or null.
const char *cdo_error_text(unsigned code);
// A failing COM call: where_failed becomes "COM function <call> failed
// 0x<code>  <text>" (CDO's text of the code, else `system_text`), recorded
// as the COM status too; gives -1.
int cdo_com_failure(const char *call, long hr, const std::string &system_text, std::string &where_failed);
// The message text with every line feed preceded by a carriage return.
std::string cdo_text_body(const std::string &text);
// The file of certificate authorities that SMTP over TLS trusts (setup
// variable SMMAILCAFILE), "" for the system's store.
const char *cdo_ca_file();
// The library the transport loads (tests name another); null: the system's.
void set_mapi_library(const char *path);
}  // namespace fw::mail
