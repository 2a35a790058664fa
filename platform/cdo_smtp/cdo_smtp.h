// The SMTP message objects of the Linux build: configuration and message
// objects with the field and call names of the Windows mail objects (CDO),
// so the mail transport drives both alike and its descriptions and COM
// status read the same. The message is built here as MIME and sent with
// libcurl.
//
// Use:
//   auto conf = cdo_smtp::create_configuration();          // CoCreateInstance IConfiguration
//   std::shared_ptr<cdo_smtp::Fields> fields;
//   conf->get_Fields(&fields);
//   std::shared_ptr<cdo_smtp::Field> f;
//   fields->get_Item(cdo_smtp::kSchema + std::string("smtpserver"), &f);
//   f->put_Value(cdo_smtp::Variant("mail.example.org"));
//   ... sendusing, smtpserverport, smtpusessl, smtpauthenticate,
//       sendusername, sendpassword, smtpconnectiontimeout ...
//   fields->Update();
//   auto msg = cdo_smtp::create_message();                  // CoCreateInstance IMessage
//   msg->putref_Configuration(conf);
//   msg->put_From("Ann <ann@example.org>"); msg->put_To("bob@example.org, cy@example.org");
//   msg->put_CC(...); msg->put_BCC(...); msg->put_ReplyTo(...); msg->put_Subject(...);
//   msg->put_TextBody("line\r\n"); msg->put_MDNRequested(true);
//   std::shared_ptr<cdo_smtp::BodyPart> part;
//   msg->AddAttachment("/path/file.bin", "", "", &part);
//   part->put_ContentMediaType("application/octet-stream");
//   part->put_ContentTransferEncoding("base64");
//   HRESULT hr = msg->Send();
//
// Every call returns an HRESULT (S_OK or a failure code below). A failing
// call also leaves a description, read with last_description() (the thread's
// last failure, as COM's error info; a successful call clears it), and
// hresult_text() gives the published text of a code.
//
// Sending:
// - smtpusessl true: port 465 speaks TLS from the start (SMTPS), any other
//   port must offer STARTTLS (required, never skipped). The server's
//   certificate and host name are always verified, against the system's
//   store or the file that set_ca_file() names.
// - smtpauthenticate 1 (basic) without smtpusessl is refused with
//   CDO_SMTP_E_CLEAR_AUTH before anything is sent: the password would cross
//   the network in clear. 2 (NTLM) is not supported (CDO_E_LOGON_FAILURE).
// - CR or LF in a header value or an address is refused by the put_ call
//   (E_INVALIDARG); a text line "." reaches the reader whole (libcurl
//   doubles a leading dot on the wire).
// - The password is never written anywhere but to the server, and is
//   overwritten when the configuration is freed.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cdo_smtp {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
// The file of an attachment cannot be read (HRESULT of ERROR_FILE_NOT_FOUND).
constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
// Authentication refused because the connection would not be encrypted
// (HRESULT of ERROR_ACCESS_DENIED); the mail transport answers it with -8.
constexpr HRESULT CDO_SMTP_E_CLEAR_AUTH = static_cast<HRESULT>(0x80070005u);

// Codes of the mail objects that this one returns.
constexpr HRESULT CDO_E_INVALID_PROPERTYNAME = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT CDO_E_SMTP_SERVER_REQUIRED = static_cast<HRESULT>(0x8004020Au);
constexpr HRESULT CDO_E_RECIPIENT_MISSING = static_cast<HRESULT>(0x8004020Cu);
constexpr HRESULT CDO_E_FROM_MISSING = static_cast<HRESULT>(0x8004020Du);
constexpr HRESULT CDO_E_SENDER_REJECTED = static_cast<HRESULT>(0x8004020Eu);
constexpr HRESULT CDO_E_RECIPIENTS_REJECTED = static_cast<HRESULT>(0x8004020Fu);
constexpr HRESULT CDO_E_SMTP_SEND_FAILED = static_cast<HRESULT>(0x80040211u);
constexpr HRESULT CDO_E_CONNECTION_DROPPED = static_cast<HRESULT>(0x80040212u);
constexpr HRESULT CDO_E_FAILED_TO_CONNECT = static_cast<HRESULT>(0x80040213u);
constexpr HRESULT CDO_E_AUTHENTICATION_FAILURE = static_cast<HRESULT>(0x80040215u);
constexpr HRESULT CDO_E_LOGON_FAILURE = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT CDO_E_INVALID_SEND_OPTION = static_cast<HRESULT>(0x80040220u);

// The configuration schema's prefix; fields are named by it and their last
// segment (sendusing, smtpserver, smtpserverport, smtpusessl,
// smtpauthenticate, sendusername, sendpassword, smtpconnectiontimeout).
inline constexpr const char *kSchema = "http://schemas.microsoft.com/cdo/configuration/";
// The message header field of a read-receipt request (message Fields).
inline constexpr const char *kDispositionNotificationTo = "urn:schemas:mailheader:disposition-notification-to";

inline bool failed(HRESULT hr) { return hr < 0; }

// A field value, as the VARIANT the Windows objects take.
struct Variant {
  enum class Kind { Empty, Int, Bool, String };
  Kind kind = Kind::Empty;
  long i = 0;
  bool b = false;
  std::string s;
  Variant() = default;
  Variant(int v) : kind(Kind::Int), i(v) {}
  Variant(long v) : kind(Kind::Int), i(v) {}
  Variant(bool v) : kind(Kind::Bool), b(v) {}
  Variant(const char *v) : kind(Kind::String), s(v ? v : "") {}
  Variant(std::string v) : kind(Kind::String), s(std::move(v)) {}
};

// The description that the thread's last failing call left ("" after a
// successful call).
const std::string &last_description();
// The published text of a mail-object code, or a short generic text.
std::string hresult_text(HRESULT hr);
// The file of trusted certificate authorities used instead of the system's
// store ("" : the store). The mail transport passes its setup variable.
void set_ca_file(const std::string &path);

class Fields;

// One named field of a Fields collection.
class Field {
 public:
  HRESULT put_Value(const Variant &v);
  HRESULT get_Value(Variant *out) const;
  const std::string &name() const { return name_; }

 private:
  friend class Fields;
  Field(Fields *owner, std::string name) : owner_(owner), name_(std::move(name)) {}
  Fields *owner_;
  std::string name_;
};

// A collection of fields by name: the configuration's (schema names) or a
// message's (header fields). Values written take effect with Update().
class Fields {
 public:
  explicit Fields(bool configuration) : configuration_(configuration) {}
  ~Fields();
  HRESULT get_Item(const std::string &name, std::shared_ptr<Field> *out);
  HRESULT Update();
  // The value of a field after Update(), or none.
  const Variant *value(const std::string &last_segment) const;

 private:
  friend class Field;
  bool configuration_;
  std::map<std::string, Variant> pending_, values_;  // by the name's last segment
};

class Configuration {
 public:
  Configuration() : fields_(std::make_shared<Fields>(true)) {}
  HRESULT get_Fields(std::shared_ptr<Fields> *out);
  const Fields &fields() const { return *fields_; }

 private:
  std::shared_ptr<Fields> fields_;
};

// An attachment's body part.
class BodyPart {
 public:
  HRESULT put_ContentMediaType(const std::string &type);
  HRESULT put_ContentTransferEncoding(const std::string &encoding);
  // The name the reader sees (by default the file's own name).
  HRESULT put_FileName(const std::string &name);

 private:
  friend class Message;
  std::string path_, file_name_, media_type_, encoding_, data_;
};

class Message {
 public:
  Message() : fields_(std::make_shared<Fields>(false)) {}
  HRESULT putref_Configuration(std::shared_ptr<Configuration> conf);
  HRESULT put_From(const std::string &v);
  HRESULT put_To(const std::string &v);
  HRESULT put_CC(const std::string &v);
  HRESULT put_BCC(const std::string &v);
  HRESULT put_ReplyTo(const std::string &v);
  HRESULT put_Subject(const std::string &v);
  HRESULT put_TextBody(const std::string &v);
  // Asks for a read receipt to the sender (Disposition-Notification-To).
  HRESULT put_MDNRequested(bool v);
  // Header fields of the message (kDispositionNotificationTo).
  HRESULT get_Fields(std::shared_ptr<Fields> *out);
  // Adds the file `url` (a path or a file: URL) as an attachment; user name
  // and password must be empty (no remote sources).
  HRESULT AddAttachment(const std::string &url, const std::string &user, const std::string &password,
                        std::shared_ptr<BodyPart> *out);
  HRESULT Send();
  // The message as it is sent, without sending it.
  HRESULT GetStream(std::string *out);

 private:
  HRESULT put_header(std::string &slot, const std::string &v, const char *what);
  HRESULT build(std::string *out, std::string *sender, std::vector<std::string> *rcpts);
  std::shared_ptr<Configuration> conf_;
  std::shared_ptr<Fields> fields_;
  std::string from_, to_, cc_, bcc_, reply_to_, subject_, text_;
  bool mdn_ = false;
  std::vector<std::shared_ptr<BodyPart>> parts_;
};

// CoCreateInstance of the two classes.
std::shared_ptr<Configuration> create_configuration();
std::shared_ptr<Message> create_message();

}  // namespace cdo_smtp
