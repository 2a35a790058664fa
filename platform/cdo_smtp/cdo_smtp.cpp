// The SMTP message objects: configuration fields, the message, its MIME form
// and sending through libcurl.
#include "platform/cdo_smtp/cdo_smtp.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/cdo_smtp/cdo_mime.h"

namespace cdo_smtp {

namespace {

// Holds mail settings and a message, builds the message's MIME text and hands it to libcurl over
// SMTP. Calls return an HRESULT and leave its description in a string of the calling thread: ok
// empties it and fail fills it. A value put through a Field waits in its Fields until Update, and
// Send and build see updated values only. Send checks the configuration first, then has build
// check the addresses and write the text, and only then opens a connection. GetStream uses the
// same build without needing a configuration. The CA file is shared by all threads under a mutex.
thread_local std::string t_description;
std::mutex g_ca_mutex;
std::string g_ca_file;

HRESULT ok() {
  t_description.clear();
  return S_OK;
}

// Records a failure: the code's text with the server's answer in place of
// its "%1", then the detail.
HRESULT fail(HRESULT hr, const std::string &detail = "", const std::string &response = "") {
  // The code's text is the template and an empty response just leaves its place blank. A code that
  // hresult_text doesn't know gives an empty text, so only the detail in brackets remains.
  std::string text = hresult_text(hr);
  size_t p = text.find("%1");
  if (p != std::string::npos) text.replace(p, 2, response);
  p = text.find("%2");
  if (p != std::string::npos) text.replace(p, 2, "0x" + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "%X", static_cast<unsigned>(hr));
    return std::string(b);
  }());
  t_description = detail.empty() ? text : text + " (" + detail + ")";
  return hr;
}

bool has_line_break(const std::string &v) { return v.find_first_of("\r\n") != std::string::npos; }

std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// clear alone would leave the characters in the string's memory, and a plain memset before it
// might be optimised away. explicit_bzero is not, so the overwriting has to come first.
void wipe(std::string &s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

const char *const kConfigNames[] = {"sendusing",    "smtpserver",   "smtpserverport",        "smtpusessl",
                                    "smtpauthenticate", "sendusername", "sendpassword", "smtpconnectiontimeout"};
const char *const kHeaderPrefix = "urn:schemas:mailheader:";
// Header fields the message object writes itself.
const char *const kReservedHeaders[] = {"from",    "to",         "cc",   "bcc",        "reply-to",
                                        "subject", "mime-version", "date", "message-id", "content-type",
                                        "content-transfer-encoding", "content-disposition"};

// Accepts printable ASCII without blanks or a colon, and refuses an empty string. Besides field
// names it checks the halves of a media type and the host name in the Message-ID.
bool header_token(const std::string &s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 || c == ':') return false;
  return true;
}

// Gives false and leaves out alone for an empty value or text that isn't wholly a number, so a
// caller's default survives a failed conversion.
bool int_of(const Variant &v, long *out) {
  switch (v.kind) {
    case Variant::Kind::Int: *out = v.i; return true;
    case Variant::Kind::Bool: *out = v.b ? 1 : 0; return true;
    case Variant::Kind::String: {
      char *end = nullptr;
      long n = std::strtol(v.s.c_str(), &end, 10);
      // strtol stops at the first character it can't use, so "25x" leaves end on the x and is
      // refused. Empty text needs its own test because it would otherwise pass as 0.
      if (v.s.empty() || *end) return false;
      *out = n;
      return true;
    }
    default: return false;
  }
}

// The words true and false are tried first, in any case; other text must be a number. Any number
// but 0 is true, so -1 is too, while "yes" fails the conversion.
bool bool_of(const Variant &v, bool *out) {
  if (v.kind == Variant::Kind::String) {
    std::string s = lower(v.s);
    if (s == "true") return *out = true, true;
    if (s == "false") return *out = false, true;
  }
  long n = 0;
  if (!int_of(v, &n)) return false;
  *out = n != 0;
  return true;
}

std::string string_of(const Variant &v) {
  if (v.kind == Variant::Kind::String) return v.s;
  if (v.kind == Variant::Kind::Int) return std::to_string(v.i);
  if (v.kind == Variant::Kind::Bool) return v.b ? "true" : "false";
  return "";
}

std::string random_hex(size_t n) {
  static std::mt19937_64 gen{std::random_device{}()};
  static const char hex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) s += hex[gen() & 15];
  return s;
}

std::string rfc_date() {
  // The names are spelled out here because mail dates need the English ones whatever the program's
  // locale is.
  static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // Taken in UTC, which is why the offset written below can be a fixed +0000.
  gmtime_r(&now, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string host_name() {
  char buf[256] = {0};
  // The name goes into the Message-ID, so one with blanks or other unfit characters is replaced.
  // The buffer starts as zeros and its last byte is never offered, so the name is always
  // terminated.
  if (gethostname(buf, sizeof buf - 1) != 0 || !header_token(buf)) return "localhost";
  return buf;
}

std::once_flag g_curl_once;

// The data is borrowed: the string must stay alive and unchanged until the transfer is over. pos
// counts the bytes already handed out.
struct Upload {
  const std::string *data;
  size_t pos = 0;
};

size_t read_upload(char *buf, size_t size, size_t n, void *user) {
  auto *u = static_cast<Upload *>(user);
  size_t room = size * n, left = u->data->size() - u->pos;
  // Copies no more than libcurl has room for. Once all is sent k is 0, which libcurl takes as the
  // end of the message.
  size_t k = left < room ? left : room;
  std::memcpy(buf, u->data->data() + u->pos, k);
  u->pos += k;
  return k;
}

// Keeps the server's last answer line for descriptions. Only what the
// server sends is looked at; the client's lines (AUTH) are not.
int keep_response(CURL *, curl_infotype type, char *data, size_t size, void *user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // Each line that isn't empty replaces the one before, so the last one received remains.
  if (!line.empty()) *static_cast<std::string *>(user) = line;
  return 0;
}

}  // namespace

// The reference is to the thread's own string, which the next call on this thread overwrites; copy
// the text to keep it.
const std::string &last_description() { return t_description; }

std::string hresult_text(HRESULT hr) {
  // The cast makes the code unsigned so that it compares with the constants below, whose top bit
  // is set. Placeholders such as %1 come back as they are; fail fills them in.
  switch (static_cast<std::uint32_t>(hr)) {
    case 0x80040204u: return "The object does not support the requested property name or namespace.";
    case 0x8004020Au: return "The SMTP server name is required, and was not found in the configuration source.";
    case 0x8004020Cu: return "At least one recipient is required, but none were found.";
    case 0x8004020Du: return "At least one of the From or Sender fields is required, and neither was found.";
    case 0x8004020Eu: return "The server rejected the sender address. The server response was: %1";
    case 0x8004020Fu: return "The server rejected one or more recipient addresses. The server response was: %1";
    case 0x80040211u:
      return "The message could not be sent to the SMTP server. The transport error code was %2. The server "
             "response was %1";
    case 0x80040212u: return "The transport lost its connection to the server.";
    case 0x80040213u: return "The transport failed to connect to the server.";
    case 0x80040215u:
      return "The server rejected the logon attempt due to authentication failure. The server response was: %1";
    case 0x80040217u: return "The transport was unable to log on to the server.";
    case 0x80040220u: return "The \"SendUsing\" configuration value is invalid.";
    case 0x80004005u: return "Unspecified error";
    case 0x80004003u: return "Invalid pointer";
    case 0x80070057u: return "The parameter is incorrect.";
    case 0x8007000Eu: return "Not enough memory resources are available to complete this operation.";
    case 0x80070002u: return "The system cannot find the file specified.";
    case 0x80070005u: return "Access is denied.";
    default: return "";
  }
}

// Applies to sends that copy the path after this call. An empty path leaves libcurl with its own
// default certificates.
void set_ca_file(const std::string &path) {
  std::lock_guard<std::mutex> lock(g_ca_mutex);
  g_ca_file = path;
}

// ---- Fields ----

Fields::~Fields() {
  // A password may lie in either map: waiting if Update never ran, or already taken over. Both
  // copies are overwritten before the memory is released.
  for (auto *m : {&pending_, &values_}) {
    auto it = m->find("sendpassword");
    if (it != m->end()) wipe(it->second.s);
  }
}

HRESULT Fields::get_Item(const std::string &name, std::shared_ptr<Field> *out) {
  if (!out) return fail(E_POINTER);
  std::string key;
  if (configuration_) {
    std::string prefix = kSchema;
    // Configuration names are compared exactly as written. Without the prefix key stays empty,
    // matches none of the known names and is refused below.
    if (name.compare(0, prefix.size(), prefix) == 0) key = name.substr(prefix.size());
    bool known = false;
    for (const char *n : kConfigNames) known = known || key == n;
    if (!known) return fail(CDO_E_INVALID_PROPERTYNAME, name);
  } else {
    std::string prefix = kHeaderPrefix;
    // Header names are lower-cased, so different spellings lead to the same stored field.
    std::string l = lower(name);
    if (l.compare(0, prefix.size(), prefix) == 0) key = l.substr(prefix.size());
    bool reserved = false;
    for (const char *n : kReservedHeaders) reserved = reserved || key == n;
    if (!header_token(key) || reserved) return fail(CDO_E_INVALID_PROPERTYNAME, name);
  }
  // The Field holds just its owner and the key. Two Fields got for one name therefore work on the
  // same stored value.
  out->reset(new Field(this, key));
  return ok();
}

HRESULT Fields::Update() {
  for (auto &kv : pending_) {
    auto &slot = values_[kv.first];
    // Assigning over the old password could leave its characters in memory, so it is wiped first.
    // The waiting copy is wiped after the assignment, before clear releases it.
    if (kv.first == "sendpassword") wipe(slot.s);
    slot = kv.second;
    if (kv.first == "sendpassword") wipe(kv.second.s);
  }
  pending_.clear();
  return ok();
}

// A field that was never set and one set to an empty Variant both give null, so putting an empty
// Variant and calling Update takes a setting back.
const Variant *Fields::value(const std::string &last_segment) const {
  auto it = values_.find(last_segment);
  return it == values_.end() || it->second.kind == Variant::Kind::Empty ? nullptr : &it->second;
}

HRESULT Field::put_Value(const Variant &v) {
  // A line break in a value could start another header line once the value is written into a
  // message.
  if (v.kind == Variant::Kind::String && has_line_break(v.s)) return fail(E_INVALIDARG, "CR or LF in " + name_);
  auto &slot = owner_->pending_[name_];
  if (name_ == "sendpassword") wipe(slot.s);
  slot = v;
  return ok();
}

HRESULT Field::get_Value(Variant *out) const {
  if (!out) return fail(E_POINTER);
  // The password is written, never read back.
  if (name_ == "sendpassword") return fail(E_INVALIDARG, "the password cannot be read");
  auto it = owner_->pending_.find(name_);
  // A waiting value hides the updated one, so a caller reads back what it just put, even before
  // Update. A field without a value gives an empty Variant and success.
  if (it != owner_->pending_.end()) {
    *out = it->second;
  } else if (const Variant *v = owner_->value(name_)) {
    *out = *v;
  } else {
    *out = Variant();
  }
  return ok();
}

HRESULT Configuration::get_Fields(std::shared_ptr<Fields> *out) {
  if (!out) return fail(E_POINTER);
  *out = fields_;
  return ok();
}

// ---- Body parts ----

HRESULT BodyPart::put_ContentMediaType(const std::string &type) {
  size_t slash = type.find('/');
  // An empty type is allowed and hands the choice back to build, which goes by the file name's
  // extension.
  if (type.empty()) {
    media_type_.clear();
    return ok();
  }
  // The test for a missing slash must come before the substr calls, which would otherwise work
  // from npos.
  if (has_line_break(type) || slash == std::string::npos || !header_token(type.substr(0, slash)) ||
      !header_token(type.substr(slash + 1)))
    return fail(E_INVALIDARG, "not a media type: " + type);
  media_type_ = lower(type);
  return ok();
}

HRESULT BodyPart::put_ContentTransferEncoding(const std::string &encoding) {
  std::string e = lower(encoding);
  if (e.empty()) {
    encoding_.clear();
    return ok();
  }
  if (!mime::known_encoding(e)) return fail(E_INVALIDARG, "unknown transfer encoding \"" + encoding + "\"");
  std::string body, why;
  // A trial run whose result is thrown away: an encoding that can't carry the data is refused
  // here, at the call that chose it, and the earlier encoding stays in force.
  if (!mime::encode_body(e, data_, file_name_, &body, &why))
    return fail(E_INVALIDARG, e + " cannot carry the file " + file_name_ + ": " + why);
  encoding_ = e;
  return ok();
}

HRESULT BodyPart::put_FileName(const std::string &name) {
  if (has_line_break(name)) return fail(E_INVALIDARG, "CR or LF in the file name");
  // An empty name is ignored without an error and the old one stays. A new name also changes the
  // media type when none was set, since build looks at its extension.
  if (!name.empty()) file_name_ = name;
  return ok();
}

// ---- Message ----

HRESULT Message::putref_Configuration(std::shared_ptr<Configuration> conf) {
  // The configuration is shared, not copied, so settings updated later still count at the next
  // Send. A null pointer is accepted here and makes Send fail.
  conf_ = std::move(conf);
  return ok();
}

// Common to the address and subject setters: a value with a line break is refused and the old one
// stays in the slot. Addresses are not parsed until build.
HRESULT Message::put_header(std::string &slot, const std::string &v, const char *what) {
  if (has_line_break(v)) return fail(E_INVALIDARG, std::string("CR or LF in ") + what);
  slot = v;
  return ok();
}

HRESULT Message::put_From(const std::string &v) { return put_header(from_, v, "From"); }
HRESULT Message::put_To(const std::string &v) { return put_header(to_, v, "To"); }
HRESULT Message::put_CC(const std::string &v) { return put_header(cc_, v, "CC"); }
HRESULT Message::put_BCC(const std::string &v) { return put_header(bcc_, v, "BCC"); }
HRESULT Message::put_ReplyTo(const std::string &v) { return put_header(reply_to_, v, "ReplyTo"); }
HRESULT Message::put_Subject(const std::string &v) { return put_header(subject_, v, "Subject"); }

HRESULT Message::put_TextBody(const std::string &v) {
  text_ = v;
  return ok();
}

HRESULT Message::put_MDNRequested(bool v) {
  mdn_ = v;
  return ok();
}

HRESULT Message::get_Fields(std::shared_ptr<Fields> *out) {
  if (!out) return fail(E_POINTER);
  *out = fields_;
  return ok();
}

HRESULT Message::AddAttachment(const std::string &url, const std::string &user, const std::string &password,
                               std::shared_ptr<BodyPart> *out) {
  if (!user.empty() || !password.empty()) return fail(E_INVALIDARG, "attachments come from local files only");
  std::string path = url;
  if (lower(path.substr(0, 7)) == "file://") path = path.substr(7);
  if (path.find("://") != std::string::npos) return fail(E_INVALIDARG, "attachments come from local files only");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(E_FILE_NOT_FOUND, path);
  auto part = std::make_shared<BodyPart>();
  // The whole file is read now, so later changes to it or its removal don't affect the message.
  part->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return fail(E_FILE_NOT_FOUND, path);
  part->path_ = path;
  size_t slash = path.find_last_of('/');
  part->file_name_ = slash == std::string::npos ? path : path.substr(slash + 1);
  // The name is later written into header lines, which a line break would split.
  for (auto &c : part->file_name_)
    if (c == '\r' || c == '\n') c = '_';
  // Added only after the file was read, so a failed call leaves the message's attachments as they
  // were.
  parts_.push_back(part);
  if (out) *out = part;
  return ok();
}

// Writes the full message to out, the first From address to sender and adds the recipients to
// rcpts. Addresses are all checked before any text is written.
HRESULT Message::build(std::string *out, std::string *sender, std::vector<std::string> *rcpts) {
  if (from_.empty()) return fail(CDO_E_FROM_MISSING);
  std::vector<std::string> specs;
  std::string why;
  if (!mime::address_specs(from_, &specs, &why) || specs.empty()) return fail(E_INVALIDARG, "From: " + why);
  *sender = specs.front();
  // The three lists are collected into one set of recipients for the SMTP commands. BCC counts
  // only here: no header is written for it below, so the other recipients don't see it.
  for (const std::string *list : {&to_, &cc_, &bcc_})
    if (!mime::address_specs(*list, rcpts, &why)) return fail(E_INVALIDARG, why);
  if (!reply_to_.empty()) {
    // Parsed only to refuse a bad address; the result isn't used, and the header is written from
    // the original text.
    std::vector<std::string> reply;
    if (!mime::address_specs(reply_to_, &reply, &why)) return fail(E_INVALIDARG, "ReplyTo: " + why);
  }
  if (rcpts->empty()) return fail(CDO_E_RECIPIENT_MISSING);

  std::string m;
  m += "Date: " + rfc_date() + "\r\n";
  m += "Message-ID: <" + random_hex(24) + "@" + host_name() + ">\r\n";
  m += mime::address_header("From", from_) + "\r\n";
  if (!to_.empty()) m += mime::address_header("To", to_) + "\r\n";
  if (!cc_.empty()) m += mime::address_header("Cc", cc_) + "\r\n";
  if (!reply_to_.empty()) m += mime::address_header("Reply-To", reply_to_) + "\r\n";
  // 9 is the length of "Subject: ", which takes up room on the first line.
  if (!subject_.empty()) m += "Subject: " + mime::header_text(subject_, 9) + "\r\n";
  // A notification address set as a field wins over the MDNRequested flag; otherwise the header
  // would appear twice.
  bool dnt_field = fields_->value("disposition-notification-to") != nullptr;
  if (mdn_ && !dnt_field) m += mime::address_header("Disposition-Notification-To", from_) + "\r\n";
  for (const char *name : {"disposition-notification-to", "return-receipt-to"}) {
    if (const Variant *v = fields_->value(name)) {
      std::string header = name == std::string("return-receipt-to") ? "Return-Receipt-To"
                                                                     : "Disposition-Notification-To";
      m += mime::address_header(header, string_of(*v)) + "\r\n";
    }
  }
  m += "MIME-Version: 1.0\r\n";

  // The text part: 7bit when it is plain short lines, else quoted-printable.
  std::string text = mime::crlf_lines(text_);
  std::string charset = mime::text_charset(text);
  std::string text_body, why7;
  std::string text_encoding = "7bit";
  // The test also does the work: when 7bit fits, text_body is already filled. ASCII text gets to
  // quoted-printable through a NUL or a line over 998 bytes.
  if (charset != "us-ascii" || !mime::encode_body("7bit", text, "", &text_body, &why7)) {
    text_encoding = "quoted-printable";
    text_body = mime::quoted_printable(text, true);
  }
  // The blank line that ends the headers isn't included; both places that use this string add it.
  std::string text_headers = "Content-Type: text/plain; charset=\"" + charset +
                             "\"\r\nContent-Transfer-Encoding: " + text_encoding + "\r\n";
  if (parts_.empty()) {
    *out = m + text_headers + "\r\n" + text_body;
    return ok();
  }

  std::vector<std::string> bodies;
  for (const auto &p : parts_) {
    std::string type = p->media_type_.empty() ? mime::media_type_for(p->file_name_) : p->media_type_;
    std::string enc = p->encoding_;
    std::string body, reason;
    bool is_text = type.compare(0, 5, "text/") == 0;
    // Without a chosen encoding, a text file goes as 7bit if it fits and everything else as
    // base64. A .csv file with bare LF line ends doesn't fit, so base64 carries it byte for byte.
    if (enc.empty()) enc = is_text && mime::encode_body("7bit", p->data_, "", &body, &reason) ? "7bit" : "base64";
    if (enc == "quoted-printable") {
      // Text keeps its line breaks; other data has CR and LF encoded.
      std::string unused;
      // The 8bit test stands in for a check that the breaks are proper CR LF pairs. If it fails,
      // CR and LF are written as =0D and =0A so that the file arrives unchanged.
      bool lines = is_text && mime::encode_body("8bit", p->data_, "", &unused, &reason);
      body = mime::quoted_printable(p->data_, lines);
    } else if (!mime::encode_body(enc, p->data_, p->file_name_, &body, &reason)) {
      return fail(E_INVALIDARG, enc + " cannot carry the file " + p->file_name_ + ": " + reason);
    }
    std::string h = "Content-Type: " + type + "; " + mime::parameter("name", p->file_name_) + "\r\n" +
                    "Content-Transfer-Encoding: " + enc + "\r\n" + "Content-Disposition: attachment; " +
                    mime::parameter("filename", p->file_name_) + "\r\n\r\n";
    bodies.push_back(h + body);
  }
  // A boundary that no part holds.
  std::string boundary;
  // A boundary found inside a part would end that part early, so a new one is drawn until neither
  // the text nor an attachment contains it.
  for (;;) {
    boundary = "----=_NextPart_" + random_hex(24);
    bool clash = text_body.find(boundary) != std::string::npos;
    for (const auto &b : bodies) clash = clash || b.find(boundary) != std::string::npos;
    if (!clash) break;
  }
  m += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
  m += "This is a multi-part message in MIME format.\r\n";
  m += "\r\n--" + boundary + "\r\n" + text_headers + "\r\n" + text_body;
  // The CR LF before the dashes belongs to the boundary, not to the part, so it adds no line to an
  // attachment.
  for (const auto &b : bodies) m += "\r\n--" + boundary + "\r\n" + b;
  m += "\r\n--" + boundary + "--\r\n";
  *out = std::move(m);
  return ok();
}

// Each call builds afresh, with its own date, Message-ID and boundary, so the text differs from
// what Send transmits. Like Send, it fails without a sender or a recipient.
HRESULT Message::GetStream(std::string *out) {
  if (!out) return fail(E_POINTER);
  std::string sender;
  std::vector<std::string> rcpts;
  return build(out, &sender, &rcpts);
}

HRESULT Message::Send() {
  if (!conf_) return fail(CDO_E_SMTP_SERVER_REQUIRED, "no configuration");
  const Fields &f = conf_->fields();
  // These defaults hold for settings that are absent: port 25, no logon, 30 seconds. A setting
  // that is present but unusable is an error and doesn't fall back to them.
  long send_using = 2, port = 25, auth = 0, timeout = 30;
  bool ssl = false;
  if (const Variant *v = f.value("sendusing"); v && !int_of(*v, &send_using))
    return fail(CDO_E_INVALID_SEND_OPTION);
  if (send_using != 2) return fail(CDO_E_INVALID_SEND_OPTION, "only sending through the SMTP port (2) is supported");
  const Variant *server_v = f.value("smtpserver");
  std::string server = server_v ? string_of(*server_v) : "";
  if (server.empty()) return fail(CDO_E_SMTP_SERVER_REQUIRED);
  // The name is pasted into a URL, where these characters would end the host part or change its
  // meaning. A colon is let through for IPv6 addresses.
  if (server.find_first_of("/@?#% \t\r\n\\") != std::string::npos)
    return fail(E_INVALIDARG, "not a server name: " + server);
  if (const Variant *v = f.value("smtpserverport"); v && (!int_of(*v, &port) || port < 1 || port > 65535))
    return fail(E_INVALIDARG, "smtpserverport out of range");
  if (const Variant *v = f.value("smtpusessl"); v && !bool_of(*v, &ssl))
    return fail(E_INVALIDARG, "smtpusessl is not a boolean");
  if (const Variant *v = f.value("smtpauthenticate"); v && (!int_of(*v, &auth) || auth < 0 || auth > 2))
    return fail(E_INVALIDARG, "smtpauthenticate out of range");
  if (const Variant *v = f.value("smtpconnectiontimeout"); v && (!int_of(*v, &timeout) || timeout < 1))
    return fail(E_INVALIDARG, "smtpconnectiontimeout out of range");
  const Variant *user_v = f.value("sendusername");
  const Variant *pass_v = f.value("sendpassword");
  std::string user = user_v ? string_of(*user_v) : "";
  if (auth == 2) return fail(CDO_E_LOGON_FAILURE, "NTLM authentication is not supported");
  if (auth == 1 && user.empty()) return fail(CDO_E_LOGON_FAILURE, "sendusername not set");
  // Refused before anything is built or connected, so the password never leaves the program
  // unencrypted.
  if (auth == 1 && !ssl)
    return fail(CDO_SMTP_E_CLEAR_AUTH,
                "SMTP authentication refused without TLS: the password would be sent in clear (set smtpusessl)");

  std::string data, sender;
  std::vector<std::string> rcpts;
  // build has already recorded the description, so the code is passed on without another fail,
  // which would overwrite it.
  if (HRESULT hr = build(&data, &sender, &rcpts); failed(hr)) return hr;

  // libcurl's global setup has to be done before the first handle is made, and call_once keeps two
  // threads sending at once from both running it.
  std::call_once(g_curl_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL *c = curl_easy_init();
  if (!c) return fail(E_OUTOFMEMORY, "curl_easy_init");
  // An IPv6 address needs brackets to keep its colons apart from the port's: "::1" becomes
  // "[::1]", and one already in brackets is left alone.
  std::string host = server.find(':') != std::string::npos && server.front() != '[' ? "[" + server + "]" : server;
  // SMTPS on its own port, else STARTTLS required when SSL is asked for.
  std::string url = std::string(ssl && port == 465 ? "smtps://" : "smtp://") + host + ":" + std::to_string(port);
  std::string from = "<" + sender + ">", response, ca;
  {
    // Copied so that the lock isn't held during the transfer and set_ca_file never waits for a
    // slow server.
    std::lock_guard<std::mutex> lock(g_ca_mutex);
    ca = g_ca_file;
  }
  curl_slist *list = nullptr;
  // libcurl copies the string into the list, so the temporary may go. The list itself must live
  // until the transfer is done and is freed after the handle.
  for (const auto &r : rcpts) list = curl_slist_append(list, ("<" + r + ">").c_str());
  // Starts empty so that its first byte shows later whether libcurl wrote a message. It has to
  // outlive the handle, as do up and response.
  char errbuf[CURL_ERROR_SIZE] = {0};
  Upload up{&data};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its timeouts, which would be trouble in a program with
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  // curl_easy_setopt is variadic and converts nothing, so numbers must be passed as long; timeout
  // is declared as one for this reason.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
  // A server that stops answering: under one byte a second for the timeout.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, list);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
  curl_easy_setopt(c, CURLOPT_READDATA, &up);
  // libcurl calls the debug function only in verbose mode. With keep_response in place, nothing is
  // printed to stderr.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, keep_response);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &response);
  // CURLUSESSL_ALL makes the transfer fail if the server offers no TLS, where a weaker setting
  // would carry on unencrypted.
  curl_easy_setopt(c, CURLOPT_USE_SSL, ssl ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_NONE));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, ca.c_str());
  std::string password;
  if (auth == 1) {
    // Copied only when a logon takes place and wiped once the handle is gone. A password that was
    // never set is sent as an empty one.
    password = pass_v ? string_of(*pass_v) : "";
    curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.c_str());
  }
  CURLcode rc = curl_easy_perform(c);
  curl_easy_cleanup(c);
  curl_slist_free_all(list);
  wipe(password);
  if (rc == CURLE_OK) return ok();

  // libcurl's message for this transfer is preferred, as it can hold the server's reply code; the
  // general text for the code is used when there is none.
  std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    // The low-speed limit ends in this code too, so a server that falls silent midway is reported
    // like one that couldn't be reached.
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return fail(CDO_E_FAILED_TO_CONNECT, detail);
    case CURLE_LOGIN_DENIED: return fail(CDO_E_AUTHENTICATION_FAILURE, detail, response);
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return fail(CDO_E_CONNECTION_DROPPED, detail);
    default: break;
  }
  // What the switch didn't settle is told apart by the start of libcurl's message, which names the
  // refused command. Anything else becomes the general send failure with the server's last answer.
  if (detail.compare(0, 11, "MAIL failed") == 0) return fail(CDO_E_SENDER_REJECTED, detail, response);
  if (detail.compare(0, 11, "RCPT failed") == 0) return fail(CDO_E_RECIPIENTS_REJECTED, detail, response);
  return fail(CDO_E_SMTP_SEND_FAILED, detail, response);
}

std::shared_ptr<Configuration> create_configuration() { return std::make_shared<Configuration>(); }
std::shared_ptr<Message> create_message() { return std::make_shared<Message>(); }

}  // namespace cdo_smtp
