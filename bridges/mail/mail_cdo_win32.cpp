// SMTP through CDO's own configuration and message objects.
#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <ocidl.h>
// The system's CDO header needs -fpermissive (see CMakeLists.txt).
#include <cdosys.h>

#include <string>

#include "bridges/mail/mail_transport.h"

namespace fw::mail {

namespace {

// Delivers a prepared CdoMail through the COM objects of the system's CDO library. cdo_deliver
// starts COM for the thread, fills and commits a configuration, attaches it to a message, sets
// headers, text and attachments, and sends. Small holder types own the strings, the interface
// pointers and the COM start, so each early return cleans up in reverse order of declaration. The
// first failing call ends the work, except among the configuration fields, which are all tried
// before the first failure is reported.
const CLSID kClsidConfiguration = {0xCD000002, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
const IID kIidConfiguration = {0xCD000022, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
const CLSID kClsidMessage = {0xCD000001, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
const IID kIidMessage = {0xCD000020, 0x8B95, 0x11D1, {0x82, 0xDB, 0x00, 0xC0, 0x4F, 0xB1, 0x62, 0x5D}};
// Put before each short field name in cdo_deliver, since CDO looks its configuration fields up by
// the full name.
const char *const kSchema = "http://schemas.microsoft.com/cdo/configuration/";

// The system's message text of a code.
std::string system_text(HRESULT hr) {
  char buf[512];
  // Inserts are ignored because no arguments are passed for placeholders in the message. The call
  // returns 0 for a code the system does not know. System messages usually end in a line break,
  // which the loop below cuts off together with other trailing blanks and control characters.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(hr), 0, buf, sizeof buf, nullptr);
  while (n > 0 && static_cast<unsigned char>(buf[n - 1]) <= ' ') --n;
  return n ? std::string(buf, n) : "Unknown error";
}

// A BSTR of an engine text (the ANSI code page), freed with the holder.
class Bstr {
 public:
  explicit Bstr(const std::string &text) {
    // The first call only measures. For an empty text it gives 0, and the holder then owns an
    // empty BSTR.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Allocates n characters plus the terminating zero. The contents are not set yet, so the
    // second conversion has to fill them.
    b_ = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (b_ && n) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), b_, n);
  }
  ~Bstr() {
    if (b_) {
      // Overwrites the characters before the memory is given back, since a holder may contain the
      // password. SecureZeroMemory is used because an ordinary clearing just before a free may be
      // optimised away.
      SecureZeroMemory(b_, SysStringByteLen(b_));
      SysFreeString(b_);
    }
  }
  // Two holders of the same BSTR would free it twice, so copying is ruled out.
  Bstr(const Bstr &) = delete;
  Bstr &operator=(const Bstr &) = delete;
  // Lends the string without giving up ownership: the receiver must not free it or use it after
  // the holder has gone.
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

// Releases a COM pointer when it goes.
template <class T>
struct Held {
  // Open to the callers because COM calls write the new pointer through its address. Whatever it
  // held before is not released by that, so it must be null at that point.
  T *p = nullptr;
  ~Held() { reset(); }
  void reset() {
    if (p) p->Release();
    // Cleared after the release, so that the destructor or a second reset does not release the
    // object again.
    p = nullptr;
  }
  T *operator->() const { return p; }
};

// COM for this thread, for the duration of one send.
struct ComScope {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ~ComScope() {
    // Each successful start needs its own stop, including S_FALSE, which means that COM was
    // already running on this thread. A failed start, as when the thread already uses the other
    // threading model, must not be balanced.
    if (SUCCEEDED(hr)) CoUninitialize();
  }
};

}  // namespace

int cdo_deliver(const CdoMail &mail, std::string &where_failed) {
  using namespace CDO;
  auto fail = [&](const char *call, HRESULT hr) { return cdo_com_failure(call, hr, system_text(hr), where_failed); };
  // Declared before all the interface holders and therefore destroyed after them: the objects have
  // to be released while COM is still running.
  ComScope com;
  Held<IConfiguration> conf;
  HRESULT hr = CoCreateInstance(kClsidConfiguration, nullptr, CLSCTX_INPROC_SERVER, kIidConfiguration,
                                reinterpret_cast<void **>(&conf.p));
  if (FAILED(hr)) return fail("CoCreateInstance IConfiguration", hr);
  Held<Fields> fields;
  if (FAILED(hr = conf->get_Fields(&fields.p))) return fail("IConfiguration get_Fields", hr);
  // Every field is tried; the first failing call describes the failure.
  const char *field_call = nullptr;
  HRESULT field_hr = S_OK;
  // The value is borrowed: put neither clears nor frees it, so any string inside must live until
  // the call returns.
  auto put = [&](const char *name, VARIANT value) {
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_BSTR;
    // SysAllocString makes a copy that the key owns and VariantClear frees below. The temporary
    // Bstr lasts to the end of this statement, long enough for the copying.
    key.bstrVal = SysAllocString(Bstr(std::string(kSchema) + name));
    Held<Field> field;
    const char *call = "IFields get_Item";
    HRESULT r = fields->get_Item(key, &field.p);
    if (SUCCEEDED(r)) {
      call = "IField put_Value";
      r = field->put_Value(value);
    }
    VariantClear(&key);
    if (FAILED(r) && !field_call) {
      field_call = call;
      field_hr = r;
    }
  };
  auto integer = [](long v) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
  };
  // The result shares the BSTR of its argument and must not be passed to VariantClear, or the
  // string would be freed twice.
  auto text = [](const Bstr &b) {
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_BSTR;
    x.bstrVal = b;  // owned by b
    return x;
  };
  put("sendusing", integer(2));
  const Bstr server(mail.server);
  put("smtpserver", text(server));
  if (mail.flags & PV_USE_CDO_SSH) {
    VARIANT yes;
    VariantInit(&yes);
    yes.vt = VT_BOOL;
    // VARIANT_TRUE is -1, the COM form of true, and not the 1 of a C++ bool.
    yes.boolVal = VARIANT_TRUE;
    put("smtpusessl", yes);
  }
  if (mail.port_field) put("smtpserverport", integer(mail.port_field));
  const bool auth = !mail.username.empty();
  put("smtpauthenticate", integer(auth ? 1 : 0));
  if (auth) {
    const Bstr user(mail.username);
    put("sendusername", text(user));
    if (!mail.password.empty()) {
      const Bstr password(mail.password);  // overwritten when freed
      put("sendpassword", text(password));
    }
  }
  // Here the text can be looked up late, because FormatMessageA depends on the code alone and not
  // on the last failure.
  if (field_call) return fail(field_call, field_hr);
  if (FAILED(hr = fields->Update())) return fail("IFields Update", hr);
  fields.reset();

  Held<IMessage> msg;
  hr = CoCreateInstance(kClsidMessage, nullptr, CLSCTX_INPROC_SERVER, kIidMessage, reinterpret_cast<void **>(&msg.p));
  if (FAILED(hr)) return fail("CoCreateInstance IMessage", hr);
  if (FAILED(hr = msg->putref_Configuration(conf.p))) return fail("IMessage putref_Configuration", hr);
  // The message holds its own reference to the configuration from here on, so this one can go.
  conf.reset();
  // The temporary Bstr lives until the whole condition has been evaluated, and so throughout the
  // call. The setters below rely on the same rule.
  if (FAILED(hr = msg->put_From(Bstr(mail.from)))) return fail("IMessage put_From", hr);
  const struct {
    const std::string &value;
    HRESULT (STDMETHODCALLTYPE IMessage::*put)(BSTR);
    const char *call;
  } headers[] = {{mail.to, &IMessage::put_To, "IMessage put_To"},
                 {mail.cc, &IMessage::put_CC, "IMessage put_CC"},
                 {mail.bcc, &IMessage::put_BCC, "IMessage put_BCC"},
                 {mail.reply_to, &IMessage::put_ReplyTo, "IMessage put_ReplyTo"},
                 {mail.subject, &IMessage::put_Subject, "IMessage put_Subject"}};
  // The member pointer is applied to msg.p directly, as Held provides only the plain arrow
  // operator.
  for (const auto &h : headers)
    if (!h.value.empty() && FAILED(hr = (msg.p->*h.put)(Bstr(h.value)))) return fail(h.call, hr);
  if (!mail.text.empty() && FAILED(hr = msg->put_TextBody(Bstr(cdo_text_body(mail.text)))))
    return fail("IMessage put_TextBody", hr);
  if (mail.receipt && FAILED(hr = msg->put_MDNRequested(VARIANT_TRUE))) return fail("IMessage put_MDNRequested", hr);
  const Bstr none("");
  // A fresh holder in each round starts with a null pointer and releases its part before the next
  // attachment is added.
  for (const mail_field_node *a : mail.attachments) {
    Held<IBodyPart> part;
    if (FAILED(hr = msg->AddAttachment(Bstr(a->path_name), none, none, &part.p)))
      return fail("IMessage AddAttachment", hr);
    if (!a->tag_text.empty() && FAILED(hr = part->put_ContentMediaType(Bstr(a->tag_text))))
      return fail("IBodyPart put_ContentMediaType", hr);
    if (!a->encoding.empty() && FAILED(hr = part->put_ContentTransferEncoding(Bstr(a->encoding))))
      return fail("IBodyPart put_ContentTransferEncoding", hr);
  }
  // Everything before this only prepares objects in memory; a failure here is the first that can
  // come from the exchange with the server.
  if (FAILED(hr = msg->Send())) return fail("IMessage Send", hr);
  return 0;
}

}  // namespace fw::mail
