// SMTP through the Linux build's mail objects (platform/cdo_smtp), called in
// the order and with the call names of CDO on Windows.
#include <cstring>
#include <memory>

#include "bridges/mail/mail_transport.h"
#include "platform/cdo_smtp/cdo_smtp.h"

namespace fw::mail {

namespace {

// The system's text of a code the CDO table lacks: the objects' own
// description of the failure.
std::string system_text(cdo_smtp::HRESULT hr) {
  // The description belongs to the objects' latest failure, so it has to be read before another
  // call can replace it. The text for the bare code is used only when there is none.
  std::string text = cdo_smtp::last_description();
  if (text.empty()) text = cdo_smtp::hresult_text(hr);
  return text.empty() ? "Unknown error" : text;
}

}  // namespace

// Sets up the configuration, then the message, then sends, leaving at the first failure with -1
// and the failed call named in where_failed. The shared pointers release whatever has been created
// on each way out.
int cdo_deliver(const CdoMail &mail, std::string &where_failed) {
  using namespace cdo_smtp;
  auto fail = [&](const char *call, HRESULT hr) { return cdo_com_failure(call, hr, system_text(hr), where_failed); };
  // Set for the mail objects as a whole, not as a field of this configuration, and done before the
  // first object is made.
  cdo_smtp::set_ca_file(cdo_ca_file());

  std::shared_ptr<Configuration> conf = create_configuration();
  // A null pointer carries no code of its own, so the out-of-memory code is reported in its place.
  if (!conf) return fail("CoCreateInstance IConfiguration", E_OUTOFMEMORY);
  std::shared_ptr<Fields> fields;
  HRESULT hr = conf->get_Fields(&fields);
  if (failed(hr)) return fail("IConfiguration get_Fields", hr);
  // Every field is tried; the first failing call describes the failure.
  const char *field_call = nullptr;
  HRESULT field_hr = S_OK;
  std::string field_text;
  // Looks a field up by its full name and sets it. It returns nothing: a failure is kept in the
  // three variables above, and later calls still run.
  auto put = [&](const char *name, const Variant &value) {
    std::shared_ptr<Field> field;
    const char *call = "IFields get_Item";
    HRESULT r = fields->get_Item(std::string(kSchema) + name, &field);
    if (!failed(r)) {
      call = "IField put_Value";
      r = field->put_Value(value);
    }
    if (failed(r) && !field_call) {
      field_call = call;
      field_hr = r;
      // The text is fetched at once, because the fields tried after this one may change the last
      // description.
      field_text = system_text(r);
    }
  };
  put("sendusing", 2);
  put("smtpserver", mail.server);
  if (mail.flags & PV_USE_CDO_SSH) put("smtpusessl", true);
  if (mail.port_field) put("smtpserverport", mail.port_field);
  const bool auth = !mail.username.empty();
  // Written in both cases, so that a send without a username states explicitly that there is no
  // logon.
  put("smtpauthenticate", auth ? 1 : 0);
  if (auth) {
    put("sendusername", mail.username);
    if (!mail.password.empty()) {
      // A named copy, so that its string can be overwritten after the field has been set.
      Variant password(mail.password);
      put("sendpassword", password);
      wipe_secret(password.s);
    }
  }
  // Goes round the fail helper, which would read the description as it is now and not as it was
  // when the field failed.
  if (field_call) return cdo_com_failure(field_call, field_hr, field_text, where_failed);
  // Values put into the fields take effect in the configuration only with this call, so it must
  // come before the message is given the configuration.
  hr = fields->Update();
  if (failed(hr)) return fail("IFields Update", hr);
  fields.reset();

  std::shared_ptr<Message> msg = create_message();
  if (!msg) return fail("CoCreateInstance IMessage", E_OUTOFMEMORY);
  hr = msg->putref_Configuration(conf);
  if (failed(hr)) return fail("IMessage putref_Configuration", hr);
  conf.reset();
  if (failed(hr = msg->put_From(mail.from))) return fail("IMessage put_From", hr);
  // Pairs each optional header with its setter and the name reported on failure. The values are
  // references into mail, so nothing is copied.
  const struct {
    const std::string &value;
    HRESULT (Message::*put)(const std::string &);
    const char *call;
  } headers[] = {{mail.to, &Message::put_To, "IMessage put_To"},
                 {mail.cc, &Message::put_CC, "IMessage put_CC"},
                 {mail.bcc, &Message::put_BCC, "IMessage put_BCC"},
                 {mail.reply_to, &Message::put_ReplyTo, "IMessage put_ReplyTo"},
                 {mail.subject, &Message::put_Subject, "IMessage put_Subject"}};
  // An empty header is skipped entirely; its setter is not called with an empty string.
  for (const auto &h : headers)
    if (!h.value.empty() && failed(hr = ((*msg).*h.put)(h.value))) return fail(h.call, hr);
  if (!mail.text.empty() && failed(hr = msg->put_TextBody(cdo_text_body(mail.text))))
    return fail("IMessage put_TextBody", hr);
  if (mail.receipt && failed(hr = msg->put_MDNRequested(true))) return fail("IMessage put_MDNRequested", hr);
  for (const mail_field_node *a : mail.attachments) {
    std::shared_ptr<BodyPart> part;
    if (failed(hr = msg->AddAttachment(a->path_name, "", "", &part))) return fail("IMessage AddAttachment", hr);
    // Media type and encoding are set on the part that AddAttachment returned, and only when the
    // node names them. The encoding has already passed the check in send_cdo.
    if (!a->tag_text.empty() && failed(hr = part->put_ContentMediaType(a->tag_text)))
      return fail("IBodyPart put_ContentMediaType", hr);
    if (!a->encoding.empty() && failed(hr = part->put_ContentTransferEncoding(a->encoding)))
      return fail("IBodyPart put_ContentTransferEncoding", hr);
  }
  // The message goes out only here, so a failure in any step above means that nothing was sent.
  if (failed(hr = msg->Send())) return fail("IMessage Send", hr);
  return 0;
}

}  // namespace fw::mail
