// Mail messages: the message list, creation, attachments, texts and sending.
#include "bridges/mail/mail_message.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "bridges/mail/mail_transport.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "screen/component_hooks.h"
#include "screen/object_ids.h"
#include "script/registry.h"

namespace {

// The mail state: the live messages and the mail system object.
struct MailState {
  mail_message *messages = nullptr;  // live messages, newest first
  mail_message *system = nullptr;    // the mail system object (PR_MAIL_SYSTEM)
};

// The function-local static is built on first use, so callers share one message list and one
// system object whatever the order in which modules start.
MailState &mail_state() {
  static MailState s;
  return s;
}

// Both allocations use nothrow new, so a lack of memory gives null and not an exception. A message
// that is returned has its nodes vector, which the other functions dereference without a check. It
// is not in the list yet and has no id: sm_mail_new and mail_init see to that.
mail_message *message_new() {
  auto *m = new (std::nothrow) mail_message{};
  if (!m) return nullptr;
  m->nodes = new (std::nothrow) std::vector<mail_field_node>;
  if (!m->nodes) {
    delete m;
    return nullptr;
  }
  m->hdr.kind = OBJ_MAIL;
  return m;
}

// Overwrites a text before its storage goes, so no secret stays in memory.
void message_destroy(mail_message *m) {
  obj_teardown(m);
  ext_free_chain(m->hdr.ext);
  m->hdr.ext = nullptr;
  for (mail_field_node &n : *m->nodes) {
    // A file marked for deletion goes when its message is freed, whichever way that comes about:
    // after a send, through free_hook or in reset.
    if (n.tag == MAIL_TAG_ATTACHMENT && n.delete_flag && !n.path_name.empty()) std::remove(n.path_name.c_str());
    fw::mail::wipe_secret(n.text);
  }
  delete m->nodes;
  delete m;
}

// A message made without a name has no MAIL_TAG_NAME node, so null is the normal answer for an
// unnamed one.
const mail_field_node *name_node(const mail_message *m) {
  for (const mail_field_node &n : *m->nodes)
    if (n.tag == MAIL_TAG_NAME) return &n;
  return nullptr;
}

// Takes a letter or underscore, then letters, digits or underscores, 31 characters at most: "_a1"
// passes, "1a" fails on its first character, and 32 letters pass the loop but fail the length
// test. The casts are needed because isalpha and isalnum are undefined for negative char values.
bool is_identifier(const char *name) {
  if (!name || !(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_')) return false;
  size_t len = 0;
  for (const char *p = name; *p; ++p, ++len)
    if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) return false;
  return len <= 31;
}

// A readable file of at least one byte.
bool readable_file(const char *path) {
  if (!path || !*path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Seeking to one byte before the end fails on an empty file, and reading that last byte then
  // proves that the content can be read.
  in.seekg(-1, std::ios::end);
  char c;
  return in && in.get(c);
}

mail_message *find_by_name(const char *name) {
  // sm_mail_new and set_text refuse a name that another message has, so the first match is the
  // only one. Unnamed messages are passed over.
  for (mail_message *m = mail_state().messages; m; m = m->next)
    if (const mail_field_node *n = name_node(m); n && n->text == name) return m;
  return nullptr;
}

void *find_hook(const char *name) { return name && *name ? find_by_name(name) : nullptr; }
int free_hook(void *object) {
  // Goes through mail_message_free and not message_destroy, which would leave the list pointing at
  // freed memory.
  mail_message_free(static_cast<mail_message *>(object));
  return 0;
}

int text_of_field(mail_message *m, const char *field);

}  // namespace

namespace fw::mail {

void wipe_secret(std::string &s) {
  // Writing through a volatile pointer keeps the compiler from dropping the stores as dead; clear
  // alone need not overwrite the characters.
  volatile char *p = s.data();
  for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
  s.clear();
}

mail_message *mail_system() { return mail_state().system; }

std::vector<const mail_field_node *> nodes_of(const mail_message *m, int tag) {
  // The pointers lead into the message's own vector, so they must be used before a node is added
  // or removed. They keep the message's order, from which mail_get takes its item numbers.
  std::vector<const mail_field_node *> out;
  for (const mail_field_node &n : *m->nodes)
    if (n.tag == tag) out.push_back(&n);
  return out;
}

// On false, out holds just the part converted before the bad escape, so callers must not use it.
bool unescape_text(const std::string &in, std::string &out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\') {
      out += in[i];
      continue;
    }
    if (++i >= in.size()) return false;
    switch (in[i]) {
      case ':': out += ':'; break;
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'x':
      case 'X': {
        // Here i stands on the x, so the digits are at i + 1 and i + 2. For a backslash, x, 4 and
        // 1 the size is 4 and i is 1: 3 is below 4, and 0x41 adds an A. With one digit less the
        // size is 3 and the text is refused.
        if (i + 2 >= in.size()) return false;
        const char h[3] = {in[i + 1], in[i + 2], 0};
        if (!std::isxdigit(static_cast<unsigned char>(h[0])) || !std::isxdigit(static_cast<unsigned char>(h[1])))
          return false;
        out += static_cast<char>(std::strtol(h, nullptr, 16));
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

void reset() {
  MailState &s = mail_state();
  mail_transport_term();  // the session ends first
  while (s.messages) mail_message_free(s.messages);
  // The system object is not in the list, so the loop above does not reach it. Its id is withdrawn
  // before the memory goes.
  if (s.system) {
    obj_id_mail_system(nullptr);
    message_destroy(s.system);
    s.system = nullptr;
  }
  // The hooks are cleared only while they are this module's own, so others installed in scr_mail
  // meanwhile stay.
  if (scr_mail.find == find_hook) scr_mail = {};
}

}  // namespace fw::mail

extern "C" {

int mail_find_message(const char *name, int id, mail_message **out) {
  *out = nullptr;
  // A non-null name decides alone and id is ignored; an empty name gives PR_E_OBJID and does not
  // fall back to the id. The sm_n_ functions count on this when they turn a null name into an
  // empty one.
  if (name) {
    mail_message *m = *name ? find_by_name(name) : nullptr;
    if (!m) return PR_E_OBJID;
    *out = m;
    return 0;
  }
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
  if (!r || !r->object) return PR_E_OBJID;
  // The system object has kind OBJ_MAIL as well, so without the second test its id would let a
  // script send it, and thereby free it, like a message.
  if (r->kind != OBJ_MAIL || r->object == mail_state().system) return PR_E_OBJECT;
  *out = static_cast<mail_message *>(r->object);
  return 0;
}

void mail_message_free(mail_message *m) {
  if (!m) return;
  // The variable at points to the link that leads to the current message, so the head and a later
  // entry are unlinked in the same way.
  for (mail_message **at = &mail_state().messages; *at; at = &(*at)->next)
    if (*at == m) {
      *at = m->next;
      break;
    }
  message_destroy(m);
}

int mail_send_message(mail_message *m) {
  int rc = 0;
  // Take over the mail system's fields that the message lacks.
  if (mail_message *sys = mail_state().system) {
    try {
      // The flags are tested here but set only in the next loop. If the system object has two TO
      // nodes and the message none, both are copied; setting the flag after the first would leave
      // out the second.
      for (const mail_field_node &n : *sys->nodes) {
        const int flag = fw::mail::flag_of_tag(n.tag);
        if (flag && !(m->flags & flag)) m->nodes->push_back(n);
      }
      for (const mail_field_node &n : *sys->nodes) m->flags |= fw::mail::flag_of_tag(n.tag);
      // MAIL_F_RECEIPT_SET tells that a choice was made and MAIL_F_RECEIPT what it is, so a
      // message that turned receipts off keeps that setting.
      if (!(m->flags & MAIL_F_RECEIPT_SET)) m->flags |= sys->flags & (MAIL_F_RECEIPT_SET | MAIL_F_RECEIPT);
    } catch (...) {
      rc = PR_E_MALLOC;
    }
  }
  if (rc == 0) {
    // Looked up after the takeover, so a recipient set only in the mail system is enough. Without
    // one the transport is not called.
    bool addressed = false;
    for (const mail_field_node &n : *m->nodes)
      addressed |= n.tag == MAIL_TAG_TO || n.tag == MAIL_TAG_CC || n.tag == MAIL_TAG_BCC;
    rc = addressed ? mail_transport_send(m) : PR_E_PROP_VAL;
  }
  mail_message_free(m);
  return rc;
}

int sm_mail_new(const char *name) {
  if (name && *name && (!is_identifier(name) || find_by_name(name))) return PR_E_PROP_VAL;
  mail_message *m = message_new();
  if (!m) return PR_E_MALLOC;
  MailState &s = mail_state();
  // The message joins the list before it gets a name and an id, so the failure paths below can
  // undo the work with mail_message_free alone.
  m->next = s.messages;
  s.messages = m;
  if (name && *name) {
    try {
      m->nodes->push_back(mail_text_node(MAIL_TAG_NAME, name));
    } catch (...) {
      mail_message_free(m);
      return PR_E_MALLOC;
    }
    m->flags |= MAIL_F_NAME;
  }
  const int id = obj_id_get(PROP_SPACE_API, OBJ_MAIL, m);
  if (id < 0) {
    mail_message_free(m);
    return id;
  }
  m->id = id;
  return id;
}

int sm_mail_message(const char *to, const char *subject, const char *text) {
  const int id = sm_mail_new("");
  if (id < 0) return id;
  mail_message *m = nullptr;
  mail_find_message(nullptr, id, &m);
  int rc = 0;
  // The recipient is stored raw: "a, b" stays one TO node, where the property would make two.
  // Escapes in the text are resolved. An empty argument is skipped and leaves its flag clear, so
  // the mail system's recipient or subject can still be taken over on sending.
  if (to && *to) rc = fw::mail::set_text(m, PR_MAIL_TO, 0, to, true);
  if (rc == 0 && text && *text) rc = fw::mail::set_text(m, PR_MAIL_TEXT, 0, text, false);
  if (rc == 0 && subject && *subject) rc = fw::mail::set_text(m, PR_MAIL_SUBJECT, 0, subject, false);
  // The caller never learns the id, so a refused value must free the message here; otherwise
  // mail_send_message frees it.
  if (rc < 0) {
    mail_message_free(m);
    return rc;
  }
  return mail_send_message(m);
}

int sm_mail_attach(int message, const char *path, const char *file_name, int delete_flag) {
  mail_message *m = nullptr;
  int rc = mail_find_message(nullptr, message, &m);
  if (rc < 0) return rc;
  if (!readable_file(path)) return PR_E_PROP_VAL;
  mail_field_node node;
  node.tag = MAIL_TAG_ATTACHMENT;
  node.delete_flag = delete_flag ? 1 : 0;
  int count = 0;
  auto at = m->nodes->begin();
  try {
    node.path_name = path;
    if (file_name && *file_name) node.file_name = file_name;
    // Leaves at just behind the last attachment, or at the front if there is none. With one
    // attachment at index 0, the new one goes to index 1 and the call returns 2, the item number
    // by which the attachment properties find it.
    for (auto it = m->nodes->begin(); it != m->nodes->end(); ++it)
      if (it->tag == MAIL_TAG_ATTACHMENT) {
        ++count;
        at = it + 1;
      }
    m->nodes->insert(at, std::move(node));
  } catch (...) {
    return PR_E_MALLOC;
  }
  m->flags |= MAIL_F_ATTACHMENT;
  return count + 1;
}

int sm_n_mail_attach(const char *message, const char *path, const char *file_name, int delete_flag) {
  mail_message *m = nullptr;
  int rc = mail_find_message(message ? message : "", 0, &m);
  return rc < 0 ? rc : sm_mail_attach(m->id, path, file_name, delete_flag);
}

int sm_mail_text(int message, const char *field) {
  mail_message *m = nullptr;
  int rc = mail_find_message(nullptr, message, &m);
  return rc < 0 ? rc : text_of_field(m, field);
}

int sm_n_mail_text(const char *message, const char *field) {
  mail_message *m = nullptr;
  int rc = mail_find_message(message ? message : "", 0, &m);
  return rc < 0 ? rc : text_of_field(m, field);
}

int sm_mail_file_text(int message, const char *file) {
  mail_message *m = nullptr;
  int rc = mail_find_message(nullptr, message, &m);
  if (rc < 0) return rc;
  if (!file || !*file) return PR_E_PROP_VAL;
  std::ifstream in(file, std::ios::binary);
  if (!in) return PR_E_PROP_VAL;
  // The old text goes only once the file is open, so a path that cannot be opened leaves the
  // message as it was. The bytes are stored without unescaping, and an empty file just removes the
  // old text.
  fw::mail::remove_values(m, MAIL_TAG_TEXT);
  std::string text;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (...) {
    return PR_E_MALLOC;
  }
  if (in.bad()) return PR_E_ERROR;
  return text.empty() ? 0 : fw::mail::put_text(m, text);
}

int sm_n_mail_file_text(const char *message, const char *file) {
  mail_message *m = nullptr;
  int rc = mail_find_message(message ? message : "", 0, &m);
  return rc < 0 ? rc : sm_mail_file_text(m->id, file);
}

int sm_mail_send(int message) {
  mail_message *m = nullptr;
  int rc = mail_find_message(nullptr, message, &m);
  return rc < 0 ? rc : mail_send_message(m);
}

int sm_n_mail_send(const char *message) {
  mail_message *m = nullptr;
  int rc = mail_find_message(message ? message : "", 0, &m);
  return rc < 0 ? rc : mail_send_message(m);
}

}  // extern "C"

namespace {

constexpr uint8_t kInt = REG_F_EXPR;

// The letters in each prototype match the C parameters, i for an int and s for a string, so a
// changed signature must be changed here too.
reg_func_entry g_mail_rows[] = {
    {"sm_mail_new(s)", fw::script::reg_fn(&sm_mail_new), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mail_message(s,s,s)", fw::script::reg_fn(&sm_mail_message), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mail_attach(i,s,s,i)", fw::script::reg_fn(&sm_mail_attach), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_mail_attach(s,s,s,i)", fw::script::reg_fn(&sm_n_mail_attach), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mail_text(i,s)", fw::script::reg_fn(&sm_mail_text), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_mail_text(s,s)", fw::script::reg_fn(&sm_n_mail_text), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mail_file_text(i,s)", fw::script::reg_fn(&sm_mail_file_text), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_mail_file_text(s,s)", fw::script::reg_fn(&sm_n_mail_file_text), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_mail_send(i)", fw::script::reg_fn(&sm_mail_send), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_mail_send(s)", fw::script::reg_fn(&sm_n_mail_send), REG_IMPL_NATIVE, kInt, 0, 0},
};

// The message's text from a field: a word-wrapped field's whole text, else
// each occurrence in use (or the one the reference names) and a line feed.
int text_of_field(mail_message *m, const char *field) {
  if (!field || !*field) return PR_E_PROP_VAL;
  edit_item_ref ref;
  edit_ref_init(&ref);
  if (!edit_ref_resolve(&ref, field, 0, 0, 0, REF_READ)) return PR_E_PROP_VAL;
  // Comes after the reference is resolved, so an unknown field leaves the old text in place.
  fw::mail::remove_values(m, MAIL_TAG_TEXT);
  std::string text;
  const int ww = edit_ww_ref_length(&ref);
  if (ww >= 0) {
    std::string buf(size_t(ww) + 1, '\0');
    const int n = edit_ww_ref_read(&ref, buf.data(), ww + 1, 0);
    text.assign(buf.data(), size_t(n > 0 ? n : 0));
  } else if (std::strchr(field, '[')) {
    std::string buf(size_t(ref.length) + 1, '\0');
    const int n = edit_ref_read(buf.data(), &ref);
    text.assign(buf.data(), size_t(n > 0 ? n : 0));
    text += '\n';
  } else {
    const int count = sm_n_num_occurs(field);
    // Occurrences count from 1. Trailing spaces are cut, so "ab  " and "c" give "ab", a line feed,
    // "c" and a line feed. An empty occurrence still adds its line feed and so keeps the blank
    // line.
    for (int occ = 1; occ <= count; ++occ) {
      const char *t = sm_i_fptr(field, occ);
      std::string v = t ? t : "";
      while (!v.empty() && v.back() == ' ') v.pop_back();
      text += v;
      text += '\n';
    }
  }
  edit_ref_free(&ref, 0);
  return text.empty() ? 0 : fw::mail::put_text(m, text);
}

}  // namespace

extern "C" {

int mail_init(void) {
  MailState &s = mail_state();
  // A repeated call keeps the existing system object together with the values set on it.
  if (!s.system) {
    s.system = message_new();
    if (!s.system) return -1;
    obj_id_mail_system(s.system);
    s.system->id = PR_MAIL_SYSTEM;
  }
  scr_mail.find = find_hook;
  scr_mail.free = free_hook;
  if (fw::mail::register_props() < 0) return -1;
  int count = static_cast<int>(std::size(g_mail_rows));
  return sm_install(PROTO_FUNC, g_mail_rows, &count) ? 0 : -1;
}

int mail_term(void) {
  fw::mail::reset();
  return 0;
}

}  // extern "C"
