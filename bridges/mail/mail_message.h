// Mail messages: kind-5 objects that scripts fill through properties and
// send, and the mail system object whose values every message takes over
// when it is sent. Sending goes through the transport (mail_transport.h).
#pragma once

#include <string>
#include <vector>

#include "screen/objects.h"

extern "C" {

// Property ids of the mail module (id base PR_MAIL).
enum {
  PR_MAIL = 5120,
  PR_MAIL_ATTACHMENT_DELETE = 5120,
  PR_MAIL_ATTACHMENT_ENCODING = 5121,
  PR_MAIL_ATTACHMENT_FILENAME = 5122,
  PR_MAIL_ATTACHMENT_PATHNAME = 5123,
  PR_MAIL_ATTACHMENT_TAG = 5124,
  PR_MAIL_BCC = 5125,
  PR_MAIL_CC = 5126,
  PR_MAIL_FROM = 5127,
  PR_MAIL_RECEIPT = 5128,
  PR_MAIL_SUBJECT = 5129,
  PR_MAIL_TEXT = 5130,
  PR_MAIL_TO = 5131,
  PR_MAIL_CONNECTED = 5132,
  PR_MAIL_PROFILE = 5133,
  PR_MAIL_PASSWORD = 5134,
  PR_MAIL_FLAGS = 5135,
  PR_MAIL_MAPI_RC = 5136,
  PR_MAIL_MAPI_WHERE_FAILED = 5137,
  PR_MAIL_PORT = 5138,
  PR_MAIL_SERVER = 5139,
  PR_MAIL_USERNAME = 5140,
  PR_MAIL_REPLY_TO = 5141
};

// Field flags of a message: the field is present or was set.
enum {
  MAIL_F_ATTACHMENT = 0x80,
  MAIL_F_BCC = 0x100,
  MAIL_F_CC = 0x200,
  MAIL_F_FROM = 0x400,
  MAIL_F_NAME = 0x800,
  MAIL_F_RECEIPT_SET = 0x1000,
  MAIL_F_RECEIPT = 0x2000,
  MAIL_F_SUBJECT = 0x4000,
  MAIL_F_TEXT = 0x8000,
  MAIL_F_TO = 0x10000,
  MAIL_F_REPLY_TO = 0x20000
};

// Node tags of a message's contents.
enum {
  MAIL_TAG_ATTACHMENT = 384,
  MAIL_TAG_BCC = 385,
  MAIL_TAG_CC = 386,
  MAIL_TAG_FROM = 387,
  MAIL_TAG_NAME = 388,
  MAIL_TAG_SUBJECT = 390,
  MAIL_TAG_TEXT = 391,
  MAIL_TAG_TO = 392,
  MAIL_TAG_REPLY_TO = 393
};

}  // extern "C"

// One node of a message's contents, in the message's order: a text value
// (tag 385-393) or an attachment (tag 384).
struct mail_field_node {
  int tag = 0;
  std::string text;  // a text node's value
  // Attachments only.
  int delete_flag = 0;
  std::string path_name, file_name, tag_text, encoding;
};

inline mail_field_node mail_text_node(int tag, std::string text) {
  mail_field_node n;
  n.tag = tag;
  n.text = std::move(text);
  return n;
}

// A mail message, or the mail system object (same layout, not in the list).
struct mail_message {
  obj_header hdr;                       // kind 5, extension list, no screen
  mail_message *next;                   // next live message
  int flags;                            // MAIL_F_ bits
  int id;                               // object id in space 0
  std::vector<mail_field_node> *nodes;  // the contents, in order
};

extern "C" {
// Start-up: makes the mail system object, registers the property module and
// installs the ten mail functions. Shutdown: ends the transport's session,
// frees every message, then the mail system object.
int mail_init(void);
int mail_term(void);

// The live message of that name (a non-empty name) or id; -3 none, -4 the id
// is not a message.
int mail_find_message(const char *name, int id, mail_message **out);
// Sends a message and destroys it, whatever the result.
int mail_send_message(mail_message *message);
// Removes a message from the list, releases its id, deletes the attachment
// files marked for it and frees it.
void mail_message_free(mail_message *message);

// Exported and installed functions.
int sm_mail_new(const char *name);
int sm_mail_message(const char *to, const char *subject, const char *text);
int sm_mail_attach(int message, const char *path, const char *file_name, int delete_flag);
int sm_n_mail_attach(const char *message, const char *path, const char *file_name, int delete_flag);
int sm_mail_text(int message, const char *field);
int sm_n_mail_text(const char *message, const char *field);
int sm_mail_file_text(int message, const char *file);
int sm_n_mail_file_text(const char *message, const char *file);
int sm_mail_send(int message);
int sm_n_mail_send(const char *message);
}  // extern "C"

namespace fw::mail {

// Overwrites a secret before its memory goes back, then empties it.
void wipe_secret(std::string &s);
// The mail system object; null before mail_init.
mail_message *mail_system();
// Message contents by tag, for the transport.
std::vector<const mail_field_node *> nodes_of(const mail_message *m, int tag);
// Registers the property module (mail_props.cpp).
int register_props();
// Unescapes a mail_text value; false on a bad escape.
bool unescape_text(const std::string &in, std::string &out);
// The field flag of a node tag (0 for none).
int flag_of_tag(int tag);
// Sets a text property as the property layer does (index 0: every value);
// `raw` stores the value as one value as it stands (no split, no escapes).
int set_text(mail_message *m, int property, int index, const char *value, bool raw);
// Removes every node of a tag.
void remove_values(mail_message *m, int tag);
// Stores the message's text (already unescaped).
int put_text(mail_message *m, const std::string &text);
// Frees everything (tests): messages, the mail system object, the transport.
void reset();
}  // namespace fw::mail
