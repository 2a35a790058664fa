// A stand-in for the Simple MAPI library that the mail tests load in its
// place: it records every call as one line and answers as the test tells it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>

#include "bridges/mail/mapi_records.h"

#ifdef _WIN32
#define DOUBLE_EXPORT extern "C" __declspec(dllexport)
#else
#define DOUBLE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Double {
  std::string log;
  std::map<std::string, std::deque<ULONG>> answers;            // per call, in order
  std::map<std::string, std::pair<std::string, std::string>> names;  // resolvable texts
} g;

// Texts as one line: line feeds and tabs shown as escapes.
std::string s(const char *p) {
  if (!p) return "-";
  std::string out;
  for (; *p; ++p) out += *p == '\n' ? "\\n" : *p == '\t' ? "\\t" : std::string(1, *p);
  return out;
}
std::string n(const void *p, ULONG len) { return p ? std::string(static_cast<const char *>(p), len) : "-"; }

ULONG answer(const char *call, ULONG otherwise) {
  auto &q = g.answers[call];
  if (q.empty()) return otherwise;
  ULONG rc = q.front();
  q.pop_front();
  return rc;
}

void line(const std::string &text) { g.log += text + "\n"; }

std::string recip(const MapiRecipDesc &r) {
  return "[" + std::to_string(r.ulRecipClass) + "|" + s(r.lpszName) + "|" + s(r.lpszAddress) + "]";
}

}  // namespace

DOUBLE_EXPORT void mapi_double_reset(void) { g = Double{}; }
// The next result of a call ("MAPILogon", "MAPISendMail" ...); unanswered calls succeed.
DOUBLE_EXPORT void mapi_double_answer(const char *call, ULONG result) { g.answers[call].push_back(result); }
// A text MAPIResolveName resolves; others give MAPI_E_UNKNOWN_RECIPIENT.
DOUBLE_EXPORT void mapi_double_name(const char *text, const char *name, const char *address) {
  g.names[text] = {name ? name : "", address ? address : ""};
}
DOUBLE_EXPORT const char *mapi_double_log(void) { return g.log.c_str(); }

DOUBLE_EXPORT ULONG MAPILogon(ULONG_PTR parent, LPSTR profile, LPSTR password, FLAGS flags, ULONG, LPLHANDLE session) {
  char f[32];
  std::snprintf(f, sizeof f, "0x%x", unsigned(flags));
  line("MAPILogon parent=" + std::to_string(parent) + " profile=" + s(profile) + " password=" + s(password) +
       " flags=" + f);
  ULONG rc = answer("MAPILogon", 0);
  *session = rc ? 0 : 7;
  return rc;
}

DOUBLE_EXPORT ULONG MAPILogoff(LHANDLE session, ULONG_PTR, FLAGS, ULONG) {
  line("MAPILogoff session=" + std::to_string(session));
  return answer("MAPILogoff", 0);
}

DOUBLE_EXPORT ULONG MAPIResolveName(LHANDLE session, ULONG_PTR, LPSTR name, FLAGS, ULONG, lpMapiRecipDesc *out) {
  line("MAPIResolveName session=" + std::to_string(session) + " name=" + s(name));
  *out = nullptr;
  auto it = g.names.find(s(name));
  ULONG rc = answer("MAPIResolveName", it == g.names.end() ? 14 : 0);
  if (rc) return rc;
  // One block, as MAPI gives it, freed with MAPIFreeBuffer.
  const auto &[dn, addr] = it->second;
  auto *r = static_cast<MapiRecipDesc *>(std::calloc(1, sizeof(MapiRecipDesc) + dn.size() + addr.size() + 2));
  char *text = reinterpret_cast<char *>(r + 1);
  std::memcpy(text, dn.c_str(), dn.size() + 1);
  std::memcpy(text + dn.size() + 1, addr.c_str(), addr.size() + 1);
  r->ulRecipClass = 1;
  r->lpszName = text;
  r->lpszAddress = addr.empty() ? nullptr : text + dn.size() + 1;
  *out = r;
  return 0;
}

DOUBLE_EXPORT ULONG MAPIFreeBuffer(LPVOID buffer) {
  line("MAPIFreeBuffer");
  std::free(buffer);
  return 0;
}

DOUBLE_EXPORT ULONG MAPISendMail(LHANDLE session, ULONG_PTR parent, lpMapiMessage m, FLAGS flags, ULONG) {
  std::string t = "MAPISendMail session=" + std::to_string(session) + " parent=" + std::to_string(parent) +
                  " flags=" + std::to_string(flags) + " subject=" + s(m->lpszSubject) + " note=" + s(m->lpszNoteText) +
                  " mflags=" + std::to_string(m->flFlags) + " orig=" + (m->lpOriginator ? recip(*m->lpOriginator) : "-") +
                  " recips=";
  for (ULONG i = 0; i < m->nRecipCount; ++i) t += recip(m->lpRecips[i]);
  t += " files=";
  for (ULONG i = 0; i < m->nFileCount; ++i) {
    const MapiFileDesc &f = m->lpFiles[i];
    t += "[" + std::to_string(long(int32_t(f.nPosition))) + "|" + s(f.lpszPathName) + "|" + s(f.lpszFileName);
    if (const auto *x = static_cast<const MapiFileTagExt *>(f.lpFileType))
      t += "|" + n(x->lpTag, x->cbTag) + "|" + n(x->lpEncoding, x->cbEncoding);
    t += "]";
  }
  line(t);
  return answer("MAPISendMail", 0);
}
