// The mail property module (id base PR_MAIL): the values of messages and of
// the mail system object, and the owner rules between them. The transport's
// settings are served by mail_transport.cpp.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>

#include "bridges/mail/mail_message.h"
#include "bridges/mail/mail_transport.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"

namespace {

// Which objects have a property: mail_get answers PR_E_OBJ_TYPE when a message is asked for a
// SYSTEM property or the mail system for a MESSAGES one. SYSTEM properties are handed on to the
// transport.
enum Owner { BOTH = 1, MESSAGES = 2, SYSTEM = 3 };
enum Kind { K_INT, K_STR, K_BOOL };

struct MailProp {
  int id;
  Kind kind;
  // Whether item numbers above 1 are allowed. For a text field it also makes set_text split the
  // value at commas, unless the value is raw.
  bool many;
  Owner owner;
  // Attachment properties have 0 here because their values are members of one attachment node, not
  // nodes of their own; set_text refuses such properties.
  int tag;   // the node tag of a text field, 0 none
  // For the receipt this is MAIL_F_RECEIPT_SET, not the value bit, so an explicit "no" differs
  // from a receipt that was not set.
  int flag;  // the field flag a set marks
};

// Two properties with ids outside the PR_MAIL range: mail_get answers the first from the message's
// id and mail_set refuses it, while the second is the message name.
constexpr int kIdProp = 330, kNameProp = 47;

// Drives the get, set and flag lookups by property id or node tag. A new property needs a row here
// and one in kRows, and a name in kNames if it is to have one.
const MailProp kProps[] = {
    {kIdProp, K_INT, false, BOTH, 0, 0},
    {kNameProp, K_STR, false, MESSAGES, MAIL_TAG_NAME, MAIL_F_NAME},
    {PR_MAIL_ATTACHMENT_DELETE, K_INT, true, MESSAGES, 0, MAIL_F_ATTACHMENT},
    {PR_MAIL_ATTACHMENT_ENCODING, K_STR, true, MESSAGES, 0, MAIL_F_ATTACHMENT},
    {PR_MAIL_ATTACHMENT_FILENAME, K_STR, true, MESSAGES, 0, MAIL_F_ATTACHMENT},
    {PR_MAIL_ATTACHMENT_PATHNAME, K_STR, true, MESSAGES, 0, MAIL_F_ATTACHMENT},
    {PR_MAIL_ATTACHMENT_TAG, K_STR, true, MESSAGES, 0, MAIL_F_ATTACHMENT},
    {PR_MAIL_BCC, K_STR, true, BOTH, MAIL_TAG_BCC, MAIL_F_BCC},
    {PR_MAIL_CC, K_STR, true, BOTH, MAIL_TAG_CC, MAIL_F_CC},
    {PR_MAIL_FROM, K_STR, false, BOTH, MAIL_TAG_FROM, MAIL_F_FROM},
    {PR_MAIL_RECEIPT, K_BOOL, false, BOTH, 0, MAIL_F_RECEIPT_SET},
    {PR_MAIL_SUBJECT, K_STR, false, BOTH, MAIL_TAG_SUBJECT, MAIL_F_SUBJECT},
    {PR_MAIL_TEXT, K_STR, false, MESSAGES, MAIL_TAG_TEXT, MAIL_F_TEXT},
    {PR_MAIL_TO, K_STR, true, BOTH, MAIL_TAG_TO, MAIL_F_TO},
    {PR_MAIL_CONNECTED, K_BOOL, false, SYSTEM, 0, 0},
    {PR_MAIL_PROFILE, K_STR, false, SYSTEM, 0, 0},
    {PR_MAIL_PASSWORD, K_STR, false, SYSTEM, 0, 0},
    {PR_MAIL_FLAGS, K_INT, false, SYSTEM, 0, 0},
    {PR_MAIL_MAPI_RC, K_INT, false, SYSTEM, 0, 0},
    {PR_MAIL_MAPI_WHERE_FAILED, K_STR, false, SYSTEM, 0, 0},
    {PR_MAIL_PORT, K_INT, false, SYSTEM, 0, 0},
    {PR_MAIL_SERVER, K_STR, false, SYSTEM, 0, 0},
    {PR_MAIL_USERNAME, K_STR, false, SYSTEM, 0, 0},
    {PR_MAIL_REPLY_TO, K_STR, false, BOTH, MAIL_TAG_REPLY_TO, MAIL_F_REPLY_TO},
};

// Two spellings lead to PR_MAIL_REPLY_TO, and the null name ends the list.
constexpr prop_name_entry kNames[] = {
    {"mail_attachment_delete", PR_MAIL_ATTACHMENT_DELETE},
    {"mail_attachment_encoding", PR_MAIL_ATTACHMENT_ENCODING},
    {"mail_attachment_filename", PR_MAIL_ATTACHMENT_FILENAME},
    {"mail_attachment_pathname", PR_MAIL_ATTACHMENT_PATHNAME},
    {"mail_attachment_tag", PR_MAIL_ATTACHMENT_TAG},
    {"mail_bcc", PR_MAIL_BCC},
    {"mail_cc", PR_MAIL_CC},
    {"mail_connected", PR_MAIL_CONNECTED},
    {"mail_flags", PR_MAIL_FLAGS},
    {"mail_from", PR_MAIL_FROM},
    {"mail_mapi_rc", PR_MAIL_MAPI_RC},
    {"mail_mapi_where_failed", PR_MAIL_MAPI_WHERE_FAILED},
    {"mail_password", PR_MAIL_PASSWORD},
    {"mail_port", PR_MAIL_PORT},
    {"mail_profile", PR_MAIL_PROFILE},
    {"mail_receipt", PR_MAIL_RECEIPT},
    {"mail_reply_to", PR_MAIL_REPLY_TO},
    {"mail_replyto", PR_MAIL_REPLY_TO},
    {"mail_server", PR_MAIL_SERVER},
    {"mail_subject", PR_MAIL_SUBJECT},
    {"mail_text", PR_MAIL_TEXT},
    {"mail_to", PR_MAIL_TO},
    {"mail_username", PR_MAIL_USERNAME},
    {nullptr, 0}};

// Compares neighbours at compile time and wants strictly rising names, so a duplicate fails too:
// both strings then stop at their terminators and 0 >= 0 holds. "mail_reply_to" precedes
// "mail_replyto" because the underscore (0x5F) sorts below t (0x74).
constexpr bool names_sorted() {
  for (size_t i = 1; kNames[i].name; ++i) {
    const char *a = kNames[i - 1].name, *b = kNames[i].name;
    while (*a && *a == *b) ++a, ++b;
    if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(names_sorted(), "the mail property names are kept sorted");

const MailProp *prop_of(int id) {
  for (const MailProp &p : kProps)
    if (p.id == id) return &p;
  return nullptr;
}

bool has_line_break(const char *s) { return s && (std::strchr(s, '\r') || std::strchr(s, '\n')); }

std::string trim(const std::string &s) {
  // For a text of blanks only, b runs up to e and the result is empty, which split_addresses uses
  // to drop empty items.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Splits an address list at commas outside quotes; a backslash inside
// quotes protects the next character.
std::vector<std::string> split_addresses(const char *text) {
  std::vector<std::string> out;
  while (*text == ' ') ++text;
  // Quotes and backslashes stay in the pieces; they only decide which commas separate. The input
  // "Doe, J" x, y with its quotes gives two pieces, "Doe, J" x and y, as the first comma falls
  // while quote is set. A quote left open makes the rest one piece.
  std::string cur;
  char quote = 0;
  for (const char *p = text; *p; ++p) {
    if (quote) {
      if (*p == '\\' && p[1]) {
        // Adds the backslash and steps on, so the protected character is added at the foot of the
        // loop without being tested as a closing quote.
        cur += *p++;
      } else if (*p == quote) {
        quote = 0;
      }
    } else if (*p == '"' || *p == '\'' || *p == '`') {
      quote = *p;
    } else if (*p == ',') {
      // Empty items vanish: "a,,b" gives a and b.
      if (std::string t = trim(cur); !t.empty()) out.push_back(t);
      cur.clear();
      continue;
    }
    cur += *p;
  }
  if (std::string t = trim(cur); !t.empty()) out.push_back(t);
  return out;
}

// The escaped form of a text, at most 255 characters; an escape that would
// not fit whole ends it.
std::string escape_text(const std::string &t) {
  // Used for reading only; the node keeps the full text. Tab, line feed, colon and backslash get
  // short escapes, other control bytes a hex form such as \x0d for a carriage return, all of which
  // unescape_text turns back. The loop variable is unsigned so that bytes from 0x80 up do not
  // count as below 0x20.
  std::string out;
  for (unsigned char c : t) {
    char esc[8];
    if (c == '\t') std::strcpy(esc, "\\t");
    else if (c == '\n') std::strcpy(esc, "\\n");
    else if (c == ':') std::strcpy(esc, "\\:");
    else if (c == '\\') std::strcpy(esc, "\\\\");
    else if (c < 0x20 || c == 0x7F || c == 0xFF) std::snprintf(esc, sizeof esc, "\\x%02x", c);
    else esc[0] = static_cast<char>(c), esc[1] = 0;
    // With 254 characters done, a plain character still fits, but a two-character escape would
    // make 256 and ends the text.
    if (out.size() + std::strlen(esc) > 255) break;
    out += esc;
  }
  return out;
}

// Counts from 1, and n goes down only on attachment nodes, so other nodes in between do not
// matter. Zero, a negative number or one past the last gives null.
mail_field_node *attachment(mail_message *m, int n) {
  for (mail_field_node &node : *m->nodes)
    if (node.tag == MAIL_TAG_ATTACHMENT && --n == 0) return &node;
  return nullptr;
}

// The text given may be a temporary, as with escape_text, so a pointer into it would not outlive
// the call. There is one buffer: the next call overwrites the previous result.
const char *scratch_copy(const std::string &s) {
  // The property layer copies a result before the next access.
  static std::string keep;
  keep = s;
  return keep.c_str();
}

// Returns a negative code on failure. It is also run for a set (PROP_F_SET), where its index and
// owner checks apply and a result of 1 lets the set go on; mail_set does not repeat those checks.
int mail_get(prop_access *a) {
  const MailProp *p = prop_of(a->property);
  if (!p) return PR_E_PROP;
  auto *m = static_cast<mail_message *>(a->object);
  const bool is_system = m == fw::mail::mail_system();
  if (a->index < 0 || (!p->many && a->index > 1)) return PR_E_PROP_ITEM;
  // Index 0 means the first item when reading, whereas set_text takes 0 as the whole list.
  const int n = a->index ? a->index : 1;
  if ((p->owner == SYSTEM && !is_system) || (p->owner == MESSAGES && is_system)) return PR_E_OBJ_TYPE;
  if (p->owner == SYSTEM) return mail_transport_get_prop(a);
  const bool setting = (a->flags & PROP_F_SET) != 0;
  const int force = setting ? 1 : 0;  // a set always reaches the setter
  switch (p->id) {
    case kIdProp: return prop_result_int(a, m->id);
    case PR_MAIL_RECEIPT: prop_result_bool(a, m->flags & MAIL_F_RECEIPT); return force;
    case PR_MAIL_TEXT: {
      auto t = fw::mail::nodes_of(m, MAIL_TAG_TEXT);
      // During a set the old text is not needed, so it is neither escaped nor copied.
      prop_result_str(a, setting || t.empty() ? "" : scratch_copy(escape_text(t.front()->text)));
      return force;
    }
    case PR_MAIL_ATTACHMENT_DELETE:
    case PR_MAIL_ATTACHMENT_ENCODING:
    case PR_MAIL_ATTACHMENT_FILENAME:
    case PR_MAIL_ATTACHMENT_PATHNAME:
    case PR_MAIL_ATTACHMENT_TAG: {
      mail_field_node *at = attachment(m, n);
      // A set on a missing attachment ends here as well: properties change attachments, but only
      // sm_mail_attach adds them.
      if (!at) return PR_E_ITEM;
      switch (p->id) {
        case PR_MAIL_ATTACHMENT_DELETE: prop_result_int(a, at->delete_flag); break;
        case PR_MAIL_ATTACHMENT_ENCODING: prop_result_str(a, scratch_copy(at->encoding)); break;
        case PR_MAIL_ATTACHMENT_FILENAME: prop_result_str(a, scratch_copy(at->file_name)); break;
        case PR_MAIL_ATTACHMENT_PATHNAME: prop_result_str(a, scratch_copy(at->path_name)); break;
        default: prop_result_str(a, scratch_copy(at->tag_text)); break;
      }
      return force;
    }
    default: {
      auto values = fw::mail::nodes_of(m, p->tag);
      // An item past the last value reads as empty and is not an error, unlike a missing
      // attachment.
      prop_result_str(a, n <= int(values.size()) ? scratch_copy(values[size_t(n - 1)]->text) : "");
      return force;
    }
  }
}

int set_attachment(mail_message *m, int property, int n, prop_access *a) {
  mail_field_node *at = attachment(m, n);
  if (!at) return PR_E_ITEM;
  const char *v = a->sval ? a->sval : "";
  try {
    switch (property) {
      case PR_MAIL_ATTACHMENT_DELETE: at->delete_flag = a->ival ? 1 : 0; return 0;
      case PR_MAIL_ATTACHMENT_PATHNAME: {
        std::ifstream in(v, std::ios::binary);
        char c;
        // The same test as for a new attachment: the file must open and hold at least one byte.
        // The old path stays if the new one is refused.
        if (!*v || !in || !in.seekg(-1, std::ios::end) || !in.get(c)) return PR_E_PROP_VAL;
        at->path_name = v;
        return 0;
      }
      default: break;
    }
    // Encoding, file name and tag follow the rule that set_text has for header values.
    if (has_line_break(v)) return PR_E_PROP_VAL;
    if (property == PR_MAIL_ATTACHMENT_ENCODING) at->encoding = v;
    else if (property == PR_MAIL_ATTACHMENT_FILENAME) at->file_name = v;
    else at->tag_text = v;
  } catch (...) {
    return PR_E_MALLOC;
  }
  return 0;
}

int mail_set(prop_access *a) {
  const MailProp *p = prop_of(a->property);
  if (!p) return PR_E_PROP;
  auto *m = static_cast<mail_message *>(a->object);
  if (p->owner == SYSTEM) return mail_transport_set_prop(a);
  int rc = 0;
  switch (p->id) {
    case kIdProp: return PR_E_NO_SET;
    case PR_MAIL_RECEIPT:
      // Only the value bit changes here; the end of the function adds MAIL_F_RECEIPT_SET even when
      // the value is 0. A message with receipts switched off thus does not take over the mail
      // system's choice.
      m->flags = a->ival ? m->flags | MAIL_F_RECEIPT : m->flags & ~MAIL_F_RECEIPT;
      break;
    case PR_MAIL_ATTACHMENT_DELETE:
    case PR_MAIL_ATTACHMENT_ENCODING:
    case PR_MAIL_ATTACHMENT_FILENAME:
    case PR_MAIL_ATTACHMENT_PATHNAME:
    case PR_MAIL_ATTACHMENT_TAG:
      rc = set_attachment(m, p->id, a->index ? a->index : 1, a);
      break;
    default: rc = fw::mail::set_text(m, p->id, a->index, a->sval, false); break;
  }
  // A refused value must not mark the field as set, or the mail system's value would no longer be
  // taken over on sending.
  if (rc < 0) return rc;
  m->flags |= p->flag;
  return 0;
}

const prop_row_param kRows[] = {
    {kIdProp, 0}, {kNameProp, 0},
    {PR_MAIL_ATTACHMENT_DELETE, 0}, {PR_MAIL_ATTACHMENT_ENCODING, 0}, {PR_MAIL_ATTACHMENT_FILENAME, 0},
    {PR_MAIL_ATTACHMENT_PATHNAME, 0}, {PR_MAIL_ATTACHMENT_TAG, 0}, {PR_MAIL_BCC, 0}, {PR_MAIL_CC, 0},
    {PR_MAIL_FROM, 0}, {PR_MAIL_RECEIPT, 0}, {PR_MAIL_SUBJECT, 0}, {PR_MAIL_TEXT, 0}, {PR_MAIL_TO, 0},
    {PR_MAIL_CONNECTED, 0}, {PR_MAIL_PROFILE, 0}, {PR_MAIL_PASSWORD, 0}, {PR_MAIL_FLAGS, 0},
    {PR_MAIL_MAPI_RC, 0}, {PR_MAIL_MAPI_WHERE_FAILED, 0}, {PR_MAIL_PORT, 0}, {PR_MAIL_SERVER, 0},
    {PR_MAIL_USERNAME, 0}, {PR_MAIL_REPLY_TO, 0}, {0, 0}};

// Messages and the mail system object both have kind OBJ_MAIL and share this one entry, which is
// why mail_get has to tell them apart itself.
const prop_kind_desc kDescs[] = {{OBJ_MAIL, kRows, PROP_ROW_PARAM, mail_get, mail_set},
                                 {0, nullptr, 0, nullptr, nullptr}};

}  // namespace

namespace fw::mail {

int register_props() {
  // Shutdown leaves the module registered, so a later mail_init must find that out and not
  // register it twice.
  return fw::props::module_registered(kNames) ? 0 : prop_register_module(PR_MAIL, kNames, kDescs);
}

int flag_of_tag(int tag) {
  for (const MailProp &p : kProps)
    if (p.tag && p.tag == tag) return p.flag;
  // The attachment rows in kProps have tag 0, so the loop cannot find their flag and it is given
  // here.
  return tag == MAIL_TAG_ATTACHMENT ? MAIL_F_ATTACHMENT : 0;
}

void remove_values(mail_message *m, int tag) {
  auto &v = *m->nodes;
  // The remaining nodes keep their order. The field flag is not cleared, so callers that need it
  // changed must do that themselves.
  v.erase(std::remove_if(v.begin(), v.end(), [tag](const mail_field_node &n) { return n.tag == tag; }), v.end());
}

// Only appends: the callers remove the old text first, since a message is meant to have one text
// node and mail_get reads the first.
int put_text(mail_message *m, const std::string &text) {
  try {
    m->nodes->push_back(mail_text_node(MAIL_TAG_TEXT, text));
  } catch (...) {
    return PR_E_MALLOC;
  }
  m->flags |= MAIL_F_TEXT;
  return 0;
}

int set_text(mail_message *m, int property, int index, const char *value, bool raw) {
  const MailProp *p = prop_of(property);
  if (!p || !p->tag) return PR_E_PROP;
  const char *v = value ? value : "";
  try {
    if (property == PR_MAIL_TEXT) {
      // The text is replaced whole, whatever the index. It goes before the new one is unescaped,
      // so after a bad escape the message has no text.
      remove_values(m, MAIL_TAG_TEXT);
      if (!*v) return 0;
      std::string text;
      if (raw) text = v;
      else if (!unescape_text(v, text)) return PR_E_PROP_VAL;
      return put_text(m, text);
    }
    // Header values and addresses: a line break would start a new header
    // or command.
    if (has_line_break(v)) return PR_E_PROP_VAL;
    if (property == kNameProp) {
      if (*v) {
        const bool ident = (std::isalpha(static_cast<unsigned char>(*v)) || *v == '_') && std::strlen(v) <= 31 &&
                           std::all_of(v, v + std::strlen(v), [](char c) {
                             return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                           });
        mail_message *other = nullptr;
        // Applies the naming rule of sm_mail_new. A match with m itself is allowed, so setting a
        // message's own name again succeeds.
        if (!ident || (mail_find_message(v, 0, &other) == 0 && other != m)) return PR_E_PROP_VAL;
      }
    }
    std::vector<std::string> pieces;
    if (*v) {
      // A name or subject is kept whole, commas included. From and reply-to hold one value but are
      // split all the same, so that a list of several addresses can be recognised and refused
      // below.
      if (!p->many && p->tag != MAIL_TAG_FROM && p->tag != MAIL_TAG_REPLY_TO) pieces.push_back(v);
      else if (raw) pieces.push_back(v);
      else pieces = split_addresses(v);
    }
    // Remove the values replaced: the one item given, else all of them; the
    // new ones take the place of the first removed.
    auto &nodes = *m->nodes;
    // Starting at the end means that an index with no match appends. For nodes TO a, SUBJECT, TO
    // b, TO c and index 2, seen reaches 2 at position 2, b goes and place is 2; setting "x, y"
    // then gives a, SUBJECT, x, y, c.
    size_t place = nodes.size();
    int seen = 0;
    for (size_t i = 0; i < nodes.size();) {
      if (nodes[i].tag == p->tag && (index <= 0 || ++seen == index)) {
        place = std::min(place, i);
        // The next node moves into position i, so i must not advance after an erase.
        nodes.erase(nodes.begin() + long(i));
        if (index > 0) break;
      } else {
        ++i;
      }
    }
    // An empty value removes the old ones but still counts as set, which lets a message blank a
    // field that it would otherwise take over from the mail system.
    if (!*v) {
      m->flags |= p->flag;
      return 0;
    }
    // A value of commas alone leaves no pieces, and two addresses are too many for from or
    // reply-to.
    if (pieces.empty() || pieces.size() > 256 ||
        (pieces.size() > 1 && (p->tag == MAIL_TAG_FROM || p->tag == MAIL_TAG_REPLY_TO)))
      return PR_E_PROP;
    if (place > nodes.size()) place = nodes.size();
    for (const std::string &piece : pieces)
      nodes.insert(nodes.begin() + long(place++), mail_text_node(p->tag, piece));
  } catch (...) {
    return PR_E_MALLOC;
  }
  m->flags |= p->flag;
  return 0;
}

}  // namespace fw::mail
