// Script modules: loading by name, source files and includes.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "display/display.h"
#include "executive/screen_open.h"
#include "foundation/filenames.h"
#include "foundation/hooks/events.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"
#include "script/vorl_compile.h"
#include "script/vorl_error.h"
#include "script/vorl_keywords.h"
#include "script/vorl_messages.h"
#include "script/vorl_module_file.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

// The module names being read stay on the run time's list for the errors
// shown meanwhile and for the include depth.
struct Loading {
  // A null name goes in as an empty string, so the destructor's pop always has an entry of its own
  // to remove. Copying is ruled out because a copy would pop a second one.
  explicit Loading(const char *name) { vorl_state().loading.emplace_back(name ? name : ""); }
  ~Loading() { vorl_state().loading.pop_back(); }
  Loading(const Loading &) = delete;
  Loading &operator=(const Loading &) = delete;
};

// A source module is found as any file along the search path.
bool find_source(const char *name, std::string &path) {
  const char *found = sm_fi_path(name);
  if (!found) return false;
  path = found;
  return true;
}

// Appends to the text in blocks of up to 4096 bytes. A count of zero ends the loop both at the end
// of the file and on a read error, so ferror has to be asked before the file is closed.
bool read_whole(const std::string &path, std::string &text) {
  FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RB);
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool ok = !std::ferror(f);
  rt_fclose(f);
  return ok;
}

// An include statement's module name: its text without blanks and quotes.
std::string include_name(const vorl_stmt *s) {
  std::string t(s->text, size_t(s->length));
  size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  t = b == std::string::npos ? "" : t.substr(b, e - b + 1);
  // Only a matching pair at both ends is stripped: abc in double quotes gives abc, while a lone
  // quote character fails the size test and stays.
  if (t.size() >= 2 && (t[0] == '"' || t[0] == '\'' || t[0] == '`') && t.back() == t[0])
    t = t.substr(1, t.size() - 2);
  return t;
}

// Puts an included module into the including one at its include statement.
void splice(vorl_proc *into, vorl_stmt *at, vorl_proc *sub, const std::string &name, int kind) {
  for (vorl_proc *q = sub; q; q = q->next) {
    // Nested includes were resolved when the submodule was loaded, and their procedures already
    // carry a name. Keeping it leaves each procedure marked with the module that directly holds
    // it.
    if (!q->source_module) q->source_module = sm_strdup(name.c_str());
    if (kind == VORL_KIND_COMPILED) q->flags |= VORL_PROC_COMPILED;
  }
  vorl_stmt *tail = at->next;
  vorl_stmt *last = at;
  at->next = nullptr;
  if (sub && !sub->header) {
    // Top-level code runs in place of the include, under its line number.
    at->next = sub->statements;
    for (vorl_stmt *s = sub->statements; s; s = s->next) {
      s->line = at->line;
      if (s->code == VC_DEREF) into->flags |= VORL_PROC_DEREF;
      last = s;
    }
    vorl_proc *named = sub->next;
    // Statements and followers are detached first, since freeing the chain would otherwise release
    // the statements just moved and the named procedures still to be linked.
    sub->statements = nullptr;
    sub->next = nullptr;
    vorl_proc_free_chain(sub);
    sub = named;
  }
  if (sub) {
    vorl_proc *end = sub;
    while (end->next) end = end->next;
    // The named procedures go directly behind the including one: including X and Y into a chain A,
    // B gives A, X, Y, B.
    end->next = into->next;
    into->next = sub;
  }
  last->next = tail;
}

void show(const std::string &text) { sm_qui_msg(text.c_str()); }

}  // namespace

// Finds and resolves the includes of a module just read, at the current
// load depth; frees nothing (the caller discards the module on failure).
int resolve_includes(vorl_proc *module, const char *name, int quiet) {
  VorlState &st = vorl_state();
  // The includes are gathered before the first splice, because splicing changes the very chains
  // walked here. Spliced text needs no second scan: vorl_load has already resolved its includes.
  std::vector<PendingInclude> pending;
  for (vorl_proc *p = module; p; p = p->next)
    for (vorl_stmt *s = p->statements; s; s = s->next)
      if (s->code == VC_INCLUDE) pending.push_back({p, s, include_name(s)});
  if (pending.empty()) return 0;
  // The loading list holds this module and those including it, so a module that includes itself,
  // directly or through others, stops here instead of recursing without end.
  if (static_cast<int>(st.loading.size()) >= kMaxIncludeDepth) {
    if (!quiet)
      show(format_text("%s File: %s line: %d include %s",
                       {"Exceeds allowable stack depth.", name, pending.front().stmt->line,
                        std::string(pending.front().stmt->text)}));
    return SM_NOFILE;
  }
  // Last include first: each splice inserts procedures right behind the including one, so for
  // includes of A then B, B's go in first and A's land before them, in source order.
  for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
    vorl_proc *sub = nullptr;
    int kind = 0;
    if (int rc = vorl_load(it->name.c_str(), quiet, &sub, &kind)) return rc;
    splice(it->proc, it->stmt, sub, it->name, kind);
  }
  return 0;
}

void show_compile_error(int rc, int line, const char *name, const char *text) {
  show(format_message(SM_1VORL_ERR, {message_text(rc), line, name, text}));
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int vorl_module_error(int code, const char *text, int quiet, int plain) {
  if (quiet || code == -1) return code;
  VorlState &st = vorl_state();
  const bool running = st.frame && !(st.frame->mode & VORL_MODE_OUTSIDE);
  if (st.loading.empty() && !running) return code;
  if (!running || plain) {
    show(message_text(code) + " (" + (text ? text : "") + ") ");
    return code;
  }
  vorl_error(code, text);
  return code;
}

int vorl_load(const char *name, int quiet, vorl_proc **module, int *kind) {
  if (module) *module = nullptr;
  if (kind) *kind = 0;
  if (!name || !*name) return SM_NOARGS;
  Loading loading(name);
  vorl_proc *m = nullptr;
  int k = VORL_KIND_SOURCE;
  int rc = 0;
  try {
    if (cfile *s = cf_open_object(name, CF_TYPE_SCRIPT, CF_MODE_READ)) {
      rc = vorl_module_read(s, &m, &k);
      cf_close(s, 0);
      if (rc) return vorl_module_error(rc, name, quiet, 1);
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_MODULE, name, k);
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_COMPILED, name, 0);
    } else {
      std::string path, text;
      if (!find_source(name, path)) return vorl_module_error(SM_NOFILE, name, quiet, 1);
      if (!read_whole(path, text)) return vorl_module_error(SM_FILEIO, name, quiet, 1);
      int line = 0;
      char err[VORL_ERROR_TEXT];
      rc = vorl_compile_text(&m, &line, text.data(), static_cast<long>(text.size()), err);
      if (rc) {
        // Running out of memory keeps its own code. Any other compile failure is shown here with
        // its line and text unless quiet, then reported to the caller as SM_NOCOMPILE.
        if (rc == SM_MALLOC) return vorl_module_error(rc, name, quiet, 1);
        if (!quiet) show_compile_error(rc, line, name, err);
        return SM_NOCOMPILE;
      }
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_MODULE, name, VORL_KIND_SOURCE);
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_SOURCE, path.c_str(), 0);
    }
    rc = resolve_includes(m, name, quiet);
  } catch (const std::bad_alloc &) {
    rc = SM_MALLOC;
  }
  if (rc) {
    // Whatever was spliced in before an include failed is linked into m, so this one call releases
    // it too.
    vorl_proc_free_chain(m);
    return rc;
  }
  if (module) *module = m;
  else vorl_proc_free_chain(m);
  if (kind) *kind = k;
  return 0;
}

}  // extern "C"
