// Mail transports: the state record, the transport properties, MAPI logon
// and logoff, and sending through Simple MAPI.
#include "bridges/mail/mail_transport.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "bridges/mail/mapi_records.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "screen/properties/property_errors.h"

namespace {

#ifdef _WIN32
constexpr const char *kMapiLibrary = "mapi32.dll";
#else
constexpr const char *kMapiLibrary = "libmapi32.so";
#endif

// Simple MAPI's results, by number, with their names.
const struct {
  ULONG code;
  const char *name;
} kMapiNames[] = {{1, "MAPI_E_USER_ABORT"},           {2, "MAPI_E_FAILURE"},
                  {3, "MAPI_E_LOGIN_FAILURE"},        {4, "MAPI_E_DISK_FULL"},
                  {5, "MAPI_E_INSUFFICIENT_MEMORY"},  {9, "MAPI_E_TOO_MANY_FILES"},
                  {10, "MAPI_E_TOO_MANY_RECIPIENTS"}, {11, "MAPI_E_ATTACHMENT_NOT_FOUND"},
                  {12, "MAPI_E_ATTACHMENT_OPEN_FAILURE"}, {14, "MAPI_E_UNKNOWN_RECIPIENT"},
                  {15, "MAPI_E_BAD_RECIPTYPE"},       {18, "MAPI_E_TEXT_TOO_LARGE"},
                  {19, "MAPI_E_INVALID_SESSION"},     {20, "MAPI_E_TYPE_NOT_SUPPORTED"},
                  {21, "MAPI_E_AMBIGUOUS_RECIPIENT"}, {23, "MAPI_E_NETWORK_FAILURE"},
                  {25, "MAPI_E_INVALID_RECIPS"},      {26, "MAPI_E_NOT_SUPPORTED"}};

// The two results that recipient_of reports as a bad recipient text (-8) instead of a failed MAPI
// call (-9).
constexpr ULONG kUnknownRecipient = 14, kAmbiguousRecipient = 21;

// The process's one transport state (created on first use).
struct mail_transport_state {
  int flags = 0;                // mail_flags
  int port = 9999;              // mail_port; 9999 and 25 mean "no port field"
  std::string server;           // mail_server, empty: none
  std::string username;         // mail_username
  std::string password;         // mail_password, never read back or traced
  std::string profile;          // mail_profile
  std::string where_failed;     // mail_mapi_where_failed
  int where_failed_owned = 0;   // 1 when where_failed holds a description
  LHANDLE session = 0;          // the MAPI session, 0 logged off
  int return_code = 0;          // mail_mapi_rc
  ULONG_PTR ui_parent = 0;      // parent of MAPI's dialogs
  void *library = nullptr;      // MAPI's library, null when not loaded
  LPMAPIFREEBUFFER free_buffer = nullptr;
  LPMAPILOGON logon = nullptr;
  LPMAPILOGOFF logoff = nullptr;
  LPMAPIRESOLVENAME resolve_name = nullptr;
  LPMAPISENDMAIL send_mail = nullptr;
};

std::unique_ptr<mail_transport_state> g_state;
// Read only by load_mapi, so a change takes effect when the state is next created, not while one
// exists.
std::string g_library_override;

void set_where(mail_transport_state &st, std::string text) {
  st.where_failed = std::move(text);
  st.where_failed_owned = 1;
}

void clear_where(mail_transport_state &st) {
  st.where_failed.clear();
  st.where_failed_owned = 0;
}

bool mapi_loaded(const mail_transport_state &st) { return st.library != nullptr; }

// Loads all five entry points or none: library is set only once each symbol is found. A non-null
// library therefore guarantees that every function pointer can be called, which is what
// mapi_loaded stands for in the rest of the code.
void load_mapi(mail_transport_state &st) {
  const char *name = g_library_override.empty() ? kMapiLibrary : g_library_override.c_str();
  int error = 0;
  void *h = rt_library_open(name, &error);
  if (h) {
    st.free_buffer = reinterpret_cast<LPMAPIFREEBUFFER>(rt_library_symbol(h, "MAPIFreeBuffer", &error));
    st.logon = reinterpret_cast<LPMAPILOGON>(rt_library_symbol(h, "MAPILogon", &error));
    st.logoff = reinterpret_cast<LPMAPILOGOFF>(rt_library_symbol(h, "MAPILogoff", &error));
    st.resolve_name = reinterpret_cast<LPMAPIRESOLVENAME>(rt_library_symbol(h, "MAPIResolveName", &error));
    st.send_mail = reinterpret_cast<LPMAPISENDMAIL>(rt_library_symbol(h, "MAPISendMail", &error));
    if (st.free_buffer && st.logon && st.logoff && st.resolve_name && st.send_mail) {
      st.library = h;
      return;
    }
    rt_library_close(h);
  }
  st.return_code = error;
  set_where(st, std::string("LoadLibrary (\"") + kMapiLibrary + "\")");
}

// The state, made and MAPI loaded on first use; null when out of memory.
mail_transport_state *state() {
  if (!g_state) {
    g_state.reset(new (std::nothrow) mail_transport_state);
    // Loading is tried once per state. If it fails, the state still exists and serves its
    // properties, but MAPI calls give -2 until mail_transport_term drops the state and a later
    // call makes a new one.
    if (g_state) load_mapi(*g_state);
  }
  return g_state.get();
}

// Builds the text for mail_mapi_where_failed. Code 11 from MAPISendMail gives "MAPISendMail failed
// returning value MAPI_E_ATTACHMENT_NOT_FOUND"; code 7, which is not in the table, gives
// "MAPISendMail failed returning unexpected value 7".
std::string mapi_failure(const char *call, ULONG rc) {
  std::string text = std::string(call) + " failed returning ";
  for (const auto &n : kMapiNames)
    if (n.code == rc) return text + "value " + n.name;
  return text + "unexpected value " + std::to_string(rc);
}

void logoff(mail_transport_state &st) {
  if (!st.session) return;
  if (mapi_loaded(st)) {
    ULONG rc = st.logoff(st.session, 0, 0, 0);
    if (rc != SUCCESS_SUCCESS) {
      st.return_code = int(rc);
      set_where(st, mapi_failure("MAPILogoff", rc));
    }
  }
  // The session is forgotten even when MAPILogoff fails, so the handle is never used again and the
  // next send logs on afresh.
  st.session = 0;
}

// 0 with a session open, -2 without MAPI, -9 when logon fails.
int logon(mail_transport_state &st) {
  // An open session is reused. With CDO selected and no session, logging on is refused with -8,
  // since MAPI plays no part in that transport.
  if ((st.flags & PV_USE_CDO) || st.session) return st.session ? 0 : PR_E_PROP_VAL;
  if (!mapi_loaded(st)) return PR_E_MALLOC;
  void *parent = nullptr;  // no answer: no parent
  if (pi_notify_hook) pi_notify_hook(PI_N_DRV_FRAME_WINDOW, 0, &parent);
  // Kept in the state because resolve and send_mapi pass the same parent window to their own MAPI
  // calls.
  st.ui_parent = reinterpret_cast<ULONG_PTR>(parent);
  FLAGS flags = 0;
  if (st.flags & PV_MAPI_NEW_SESSION) flags |= MAPI_NEW_SESSION;
  // The full logon dialog takes precedence over the password-only one: with flags 7, MAPI gets
  // MAPI_NEW_SESSION and MAPI_LOGON_UI but not MAPI_PASSWORD_UI.
  if (st.flags & PV_MAPI_LOGON_UI) flags |= MAPI_LOGON_UI;
  else if (st.flags & PV_MAPI_PASSWORD_UI) flags |= MAPI_PASSWORD_UI;
  LHANDLE session = 0;
  // Empty settings go as null rather than as empty strings, and data() is used because MAPI's
  // parameters are non-const char pointers.
  ULONG rc = st.logon(st.ui_parent, st.profile.empty() ? nullptr : st.profile.data(),
                      st.password.empty() ? nullptr : st.password.data(), flags, 0, &session);
  st.return_code = int(rc);
  // Success also needs a non-zero handle, because a session of 0 means logged off everywhere else
  // in the state.
  if (rc == SUCCESS_SUCCESS && session) {
    st.session = session;
    return 0;
  }
  set_where(st, st.profile.empty() ? std::string("MAPILogon") : "MAPILogon, profile=" + st.profile);
  return -9;
}

// Accepts the five option bits, 0 to 31, but the CDO bits exclude the MAPI ones. So 7 (all MAPI
// options), 8 (CDO) and 24 (CDO with PV_USE_CDO_SSH) pass, while 9 (CDO with a MAPI option) and 16
// (PV_USE_CDO_SSH alone) are refused.
bool valid_flags(int v) {
  if (v < 0 || v > 31) return false;
  return !(v & (PV_USE_CDO | PV_USE_CDO_SSH)) || v == 8 || v == 24;
}

// ---- recipients ---------------------------------------------------------------

struct Recipient {
  std::string name, address;
};

std::string rtrim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string ltrim(const std::string &s) {
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

// Records the reason together with the recipient text as given, and returns -8 so that callers can
// report and leave in one statement.
int parse_failure(mail_transport_state &st, const char *reason, const std::string &text) {
  set_where(st, std::string("Error: ") + reason + " processing e-mail eddress: " + text);
  return PR_E_PROP_VAL;
}

// Asks MAPI for a name: 0 resolved (into r), else MAPI's result (an
// address-less answer counts as unknown). Too long a name or address: -8.
long resolve(mail_transport_state &st, const std::string &text, Recipient &r) {
  lpMapiRecipDesc got = nullptr;
  // MAPIResolveName takes a non-const string, so it gets a copy and the message's own text stays
  // out of its reach.
  std::string copy = text;
  ULONG rc = st.resolve_name(st.session, st.ui_parent, copy.data(), 0, 0, &got);
  st.return_code = int(rc);
  // From here rc can differ from return_code: an answer without an address leaves 0 in return_code
  // but counts as 14 for the caller, which then tries to parse the text itself.
  if (rc == SUCCESS_SUCCESS && got && !(got->lpszAddress && *got->lpszAddress)) rc = kUnknownRecipient;
  if (rc == SUCCESS_SUCCESS && got) {
    r.name = got->lpszName ? got->lpszName : "";
    r.address = got->lpszAddress;
  }
  // MAPI allocated the record, so it must go back through MAPIFreeBuffer, and only after the name
  // and address have been copied into r.
  if (got) st.free_buffer(got);
  if (rc != SUCCESS_SUCCESS) return long(rc);
  if (r.name.size() > 255 || r.address.size() > 255)
    return parse_failure(st, "resolved name or address longer than 255", text);
  return 0;
}

// Text up to a closing quote, backslashes protecting the next character;
// false when the quote does not close.
bool unquote(const std::string &s, size_t start, char q, std::string &out, size_t &end) {
  out.clear();
  for (size_t i = start; i < s.size(); ++i) {
    // A backslash as the very last character protects nothing and is taken literally. A protected
    // quote is added to the text without ending it.
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[++i];
    } else if (s[i] == q) {
      end = i + 1;
      return true;
    } else {
      out += s[i];
    }
  }
  return false;
}

// Turns a recipient text into a display name and an address.
int recipient_of(mail_transport_state &st, const std::string &given, Recipient &r) {
  long rc = resolve(st, given, r);
  // MAPI has the first say on the whole text. Zero (resolved) and negative codes (already
  // reported) end here; only a positive MAPI result leads on to parsing the forms "address
  // (name)", "name <address>", a quoted name followed by an address, and a bare address.
  if (rc <= 0) return int(rc);
  const std::string text = rtrim(given);
  std::string name, address, quoted_name;
  if (!text.empty() && text.back() == ')') {
    size_t open = std::string::npos;
    // Searches backwards from the character before the closing parenthesis for the nearest opening
    // one without a backslash in front. For "ab (Cd)", 7 characters long, open is 3, the name is
    // the 2 characters from index 4, "Cd", and the address is "ab".
    for (size_t i = text.size() - 1; i-- > 0;)
      if (text[i] == '(' && !(i > 0 && text[i - 1] == '\\')) {
        open = i;
        break;
      }
    if (open == std::string::npos) return parse_failure(st, "missing '('", given);
    name = rtrim(ltrim(text.substr(open + 1, text.size() - open - 2)));
    address = rtrim(text.substr(0, open));
  } else if (!text.empty() && text.back() == '>') {
    const size_t open = text.rfind('<');
    if (open == std::string::npos) return parse_failure(st, "missing '<'", given);
    address = rtrim(ltrim(text.substr(open + 1, text.size() - open - 2)));
    name = rtrim(ltrim(text.substr(0, open)));
    if (!name.empty() && (name[0] == '"' || name[0] == '\'')) {
      if (name.size() < 2 || name.back() != name[0]) return parse_failure(st, "no closing quote", given);
      // The quoted form is kept beside the bare name because a recipient without an address is
      // looked up by name below, first with its quotes and then without.
      quoted_name = name;
      name = name.substr(1, name.size() - 2);
    }
  } else if (!text.empty() && (text[0] == '"' || text[0] == '\'')) {
    size_t end = 0;
    // For a text of "Cd" in quotes followed by a space and ab, end is 4, just past the closing
    // quote; the name becomes Cd and the address ab.
    if (!unquote(text, 1, text[0], name, end)) return parse_failure(st, "no closing quote", given);
    quoted_name = text.substr(0, end);
    address = ltrim(text.substr(end));
  } else {
    address = text;
  }
  // Several words that MAPI could not resolve and that fit no other form end here: "ab cd" is
  // taken whole as an address and fails on the space at index 2.
  for (size_t i = 1; i < address.size(); ++i)
    if (std::isspace(static_cast<unsigned char>(address[i]))) return parse_failure(st, "unexpected space", given);
  // A name alone, as in "(Cd)" or a quoted text with nothing after it, is usable only if MAPI can
  // supply the address, so here a failed lookup is final.
  if (address.empty() && !name.empty()) {
    Recipient got;
    rc = resolve(st, quoted_name.empty() ? name : quoted_name, got);
    // Only a positive MAPI result is retried without quotes; a negative code has already been
    // reported by resolve.
    if (rc > 0 && !quoted_name.empty()) rc = resolve(st, name, got);
    if (rc == long(kUnknownRecipient) || rc == long(kAmbiguousRecipient))
      return parse_failure(st, "could not resolve name", given);
    if (rc > 0) {
      set_where(st, mapi_failure("MAPIResolveName", ULONG(rc)));
      return -9;
    }
    if (rc < 0) return int(rc);
    r = got;
    return 0;
  }
  if (name.empty() && address.empty()) return parse_failure(st, "missing address", given);
  r.name = name;
  r.address = address;
  return 0;
}

// Turns MAPI's result into the transport's own codes: 5 (memory) gives -2; limits and bad
// recipients such as 10 or 25 give -8; a missing or unreadable attachment, 11 or 12, gives -9;
// anything else, such as 2, gives -1. The raw number stays available in return_code.
int map_send_result(ULONG rc) {
  switch (rc) {
    case SUCCESS_SUCCESS: return 0;
    case 5: return PR_E_MALLOC;
    case 9:
    case 10:
    case 18:
    case 21:
    case 25: return PR_E_PROP_VAL;
    case 11:
    case 12: return -9;
    default: return -1;
  }
}

// ---- sending --------------------------------------------------------------------

int send_mapi(mail_transport_state &st, mail_message *m) {
  if (!st.session) logon(st);
  if (!st.session) return mapi_loaded(st) ? -9 : PR_E_MALLOC;
  // Cleared only after the logon check, so that the description logon left behind survives when no
  // session could be opened.
  clear_where(st);
  int destinations = 0, senders = 0;
  std::vector<const mail_field_node *> files;
  for (const mail_field_node &n : *m->nodes) {
    if (n.tag == MAIL_TAG_TO || n.tag == MAIL_TAG_CC || n.tag == MAIL_TAG_BCC) ++destinations;
    else if (n.tag == MAIL_TAG_FROM) ++senders;
    else if (n.tag == MAIL_TAG_ATTACHMENT) files.push_back(&n);
  }
  if (!destinations) {
    set_where(st, "message has no destinations");
    return PR_E_PROP_VAL;
  }
  try {
    // Names and addresses live in these until MAPISendMail returns.
    std::vector<Recipient> texts;
    std::vector<ULONG> classes;
    texts.reserve(size_t(destinations + senders));
    std::optional<size_t> originator;
    for (const mail_field_node &n : *m->nodes) {
      ULONG cls;
      switch (n.tag) {
        case MAIL_TAG_FROM: cls = MAPI_ORIG; break;
        case MAIL_TAG_TO: cls = MAPI_TO; break;
        case MAIL_TAG_CC: cls = MAPI_CC; break;
        case MAIL_TAG_BCC: cls = MAPI_BCC; break;
        default: continue;
      }
      Recipient r;
      int rc = recipient_of(st, n.text, r);
      // One bad recipient stops the whole send before MAPI sees the message; recipient_of has
      // already recorded why.
      if (rc < 0) return rc;
      if (cls == MAPI_ORIG) originator = texts.size();
      texts.push_back(std::move(r));
      classes.push_back(cls);
    }
    // Points into texts, so it may be called only once texts is complete: adding another recipient
    // could move the strings and leave earlier pointers dangling.
    auto desc = [&](size_t i) {
      MapiRecipDesc d{};
      d.ulRecipClass = classes[i];
      d.lpszName = texts[i].name.empty() ? nullptr : texts[i].name.data();
      d.lpszAddress = texts[i].address.empty() ? nullptr : texts[i].address.data();
      return d;
    };
    std::vector<MapiRecipDesc> recips;
    MapiRecipDesc orig{};
    for (size_t i = 0; i < texts.size(); ++i) {
      // The sender goes into its own record and not into the recipient list. With several From
      // nodes the last one wins.
      if (classes[i] == MAPI_ORIG) orig = desc(i);
      else recips.push_back(desc(i));
    }
    // Both vectors get their full size up front because each file record may point at its tag
    // record, and a growing vector would move it.
    std::vector<MapiFileTagExt> tags(files.size());
    std::vector<MapiFileDesc> fds(files.size());
    std::vector<std::string> file_texts;
    // Each file stores at most four strings: path, file name, tag and encoding. The reserve keeps
    // file_texts from reallocating, which would break the pointers that keep has handed out. A
    // fifth string per file needs a larger factor.
    file_texts.reserve(files.size() * 4);
    auto keep = [&](const std::string &s) -> char * {
      file_texts.push_back(s);
      return file_texts.back().data();
    };
    for (size_t i = 0; i < files.size(); ++i) {
      const mail_field_node &f = *files[i];
      MapiFileDesc &d = fds[i];
      // All bits set is MAPI's way of saying that the attachment has no particular place in the
      // message text.
      d.nPosition = ULONG(-1);
      d.lpszPathName = keep(f.path_name);
      d.lpszFileName = f.file_name.empty() ? nullptr : keep(f.file_name);
      // Without a tag or encoding, lpFileType stays null from the vector's zero initialisation.
      if (!f.tag_text.empty() || !f.encoding.empty()) {
        MapiFileTagExt &t = tags[i];
        t.cbTag = ULONG(f.tag_text.size());
        t.lpTag = f.tag_text.empty() ? nullptr : reinterpret_cast<LPBYTE>(keep(f.tag_text));
        t.cbEncoding = ULONG(f.encoding.size());
        t.lpEncoding = f.encoding.empty() ? nullptr : reinterpret_cast<LPBYTE>(keep(f.encoding));
        d.lpFileType = &t;
      }
    }
    std::string subject, note;
    for (const mail_field_node &n : *m->nodes) {
      if (n.tag == MAIL_TAG_SUBJECT) subject = n.text;
      if (n.tag == MAIL_TAG_TEXT) note = n.text;
    }
    MapiMessage msg{};
    // Presence is tracked apart from content, so a subject or text node that is empty is sent as
    // an empty string, while a missing one is sent as null. Of several nodes the last one's text
    // is used.
    bool have_subject = false, have_note = false;
    for (const mail_field_node &n : *m->nodes) {
      have_subject |= n.tag == MAIL_TAG_SUBJECT;
      have_note |= n.tag == MAIL_TAG_TEXT;
    }
    msg.lpszSubject = have_subject ? subject.data() : nullptr;
    msg.lpszNoteText = have_note ? note.data() : nullptr;
    if (m->flags & MAIL_F_RECEIPT) msg.flFlags |= MAPI_RECEIPT_REQUESTED;
    msg.lpOriginator = originator ? &orig : nullptr;
    msg.nRecipCount = ULONG(recips.size());
    msg.lpRecips = recips.empty() ? nullptr : recips.data();
    msg.nFileCount = ULONG(fds.size());
    msg.lpFiles = fds.empty() ? nullptr : fds.data();
    // No dialog flag is passed, so the message goes out without MAPI's compose window.
    ULONG rc = st.send_mail(st.session, st.ui_parent, &msg, 0, 0);
    if (rc != SUCCESS_SUCCESS) {
      st.return_code = int(rc);
      set_where(st, mapi_failure("MAPISendMail", rc));
    }
    return map_send_result(rc);
  } catch (const std::bad_alloc &) {
    set_where(st, "malloc failed");
    return PR_E_MALLOC;
  }
}

bool has_line_break(const char *s) { return s && (std::strchr(s, '\r') || std::strchr(s, '\n')); }

}  // namespace

extern "C" {

int mail_transport_send(mail_message *m) {
  mail_transport_state *st = state();
  if (!st) return PR_E_MALLOC;
  if (st->flags & PV_USE_CDO) {
    clear_where(*st);
    // CDO writes its failure straight into where_failed, hence the clearing first; no MAPI session
    // is needed on this path.
    return fw::mail::send_cdo(st->flags, st->port, st->server, st->username, st->password, m, st->where_failed);
  }
  return send_mapi(*st, m);
}

int mail_transport_get_prop(prop_access *a) {
  mail_transport_state *st = state();
  if (!st) return PR_E_MALLOC;
  const bool setting = (a->flags & PROP_F_SET) != 0;
  // The settable properties return 1 when read on behalf of a set and 0 otherwise. The two outcome
  // properties, which cannot be set, return the helper's own result.
  const int force = setting ? 1 : 0;
  switch (a->property) {
    case PR_MAIL_CONNECTED: prop_result_bool(a, st->session != 0); return force;
    case PR_MAIL_FLAGS: prop_result_int(a, st->flags); return force;
    case PR_MAIL_PORT: prop_result_int(a, st->port); return force;
    case PR_MAIL_MAPI_RC: return prop_result_int(a, st->return_code);
    case PR_MAIL_MAPI_WHERE_FAILED: return prop_result_str(a, st->where_failed.c_str());
    case PR_MAIL_PASSWORD:
      // Write-only: its value never leaves the state.
      if (!setting) return PR_E_PROP;
      prop_result_str(a, "");
      return force;
    case PR_MAIL_PROFILE: prop_result_str(a, st->profile.c_str()); return force;
    case PR_MAIL_SERVER: prop_result_str(a, st->server.c_str()); return force;
    case PR_MAIL_USERNAME: prop_result_str(a, st->username.c_str()); return force;
    default: return PR_E_PROP;
  }
}

int mail_transport_set_prop(prop_access *a) {
  mail_transport_state *st = state();
  if (!st) return PR_E_MALLOC;
  // Done before the property is looked at, so even a refused set erases the description of the
  // last failure.
  clear_where(*st);
  switch (a->property) {
    case PR_MAIL_CONNECTED:
      if (!a->ival) {
        logoff(*st);
        return 0;
      }
      if (st->flags & PV_USE_CDO) return PR_E_PROP_VAL;
      if (!mapi_loaded(*st)) return PR_E_MALLOC;
      logon(*st);
      return st->session ? 0 : -9;
    case PR_MAIL_FLAGS:
      if (!valid_flags(a->ival)) return PR_E_PROP_VAL;
      st->flags = a->ival;
      // An open session was made under the old flags, so it is ended and the next send logs on
      // with the new ones.
      logoff(*st);
      return 0;
    case PR_MAIL_PORT:
      if (a->ival < 0 || a->ival > 65535) return PR_E_PROP_VAL;
      // No logoff here: only the CDO path reads the port, so a MAPI session is unaffected.
      st->port = a->ival;
      return 0;
    case PR_MAIL_PROFILE:
    case PR_MAIL_PASSWORD:
    case PR_MAIL_SERVER:
    case PR_MAIL_USERNAME: {
      const char *v = a->sval ? a->sval : "";
      // A line break would end an SMTP command early.
      if (a->property != PR_MAIL_PASSWORD && has_line_break(v)) return PR_E_PROP_VAL;
      std::string &field = a->property == PR_MAIL_PROFILE    ? st->profile
                           : a->property == PR_MAIL_PASSWORD ? st->password
                           : a->property == PR_MAIL_SERVER   ? st->server
                                                             : st->username;
      try {
        // The copy is made before the old value is wiped, so running out of memory leaves the
        // setting as it was.
        std::string copy(v);
        fw::mail::wipe_secret(field);
        field = std::move(copy);
      } catch (const std::bad_alloc &) {
        set_where(*st, "malloc failed");
        return PR_E_MALLOC;
      }
      logoff(*st);
      return 0;
    }
    default: return PR_E_NO_SET;
  }
}

void mail_transport_term(void) {
  if (!g_state) return;
  // The order matters: logging off calls into the library, so it must come before the library is
  // closed, and the password is wiped while the state still exists. A later call starts again with
  // a new state and default settings.
  logoff(*g_state);
  fw::mail::wipe_secret(g_state->password);
  if (g_state->library) rt_library_close(g_state->library);
  g_state.reset();
}

}  // extern "C"

namespace fw::mail {
void set_mapi_library(const char *path) { g_library_override = path ? path : ""; }
}  // namespace fw::mail
