// Script modules: the loaded, public and screen lists, starting instances,
// unloading, and finding the procedure a call names.
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_compile.h"
#include "script/vorl_modules.h"
#include "script/vorl_modules_internal.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

// Keeps the loaded, public and screen modules in linked lists and resolves a call's name to a
// procedure. An entry lives while its held flag is set or a use of it is counted; the release that
// clears the last of these unlinks and frees it. Starting a public or screen entry moves its
// procedures into an instance and runs any top-level code, whereas loaded entries keep their
// procedures directly. A call is looked up from the nearest scope outwards and, failing that,
// loads a module just for itself. The lists and the latest lookup result sit in the shared state.
constexpr size_t kNameMax = 260;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_quote(char c) { return c == '\'' || c == '"' || c == '`'; }

// Reads the next name of a list (quoted or up to white space, or for calls
// also up to "("), cut to 260 characters; false when none is left or a quote
// does not close.
bool read_name(const char *&p, std::string &name, bool call, bool *bad = nullptr) {
  while (is_blank(*p)) ++p;
  name.clear();
  if (!*p) return false;
  if (is_quote(*p)) {
    const char q = *p++;
    const char *close = std::strchr(p, q);
    if (!close) {
      if (bad) *bad = true;
      return false;
    }
    name.assign(p, size_t(close - p));
    p = close + 1;
  } else {
    // In a call, "foo(1)" yields "foo" and leaves p at the parenthesis; in a list, the whole
    // "foo(1)" is the name.
    const char *b = p;
    while (*p && !is_blank(*p) && !(call && *p == '(')) ++p;
    name.assign(b, size_t(p - b));
  }
  if (name.size() > kNameMax) name.resize(kNameMax);
  return !name.empty();
}

// Names must match exactly, case included; entries without a name, such as screen modules, are
// passed over.
vorl_module *find_entry(vorl_module *list, const std::string &name) {
  for (vorl_module *m = list; m; m = m->next)
    if (m->name && name == m->name) return m;
  return nullptr;
}

// Takes over procs only on success; after a null return the caller still has to free them.
vorl_module *new_entry(const char *name, vorl_proc *procs, int kind) {
  auto *m = static_cast<vorl_module *>(mem_zalloc(sizeof(vorl_module)));
  if (!m) return nullptr;
  vorl_names_changed();
  if (name && !(m->name = sm_strdup(name))) {
    sm_ffree(m);
    return nullptr;
  }
  m->procs = procs;
  m->kind = kind;
  return m;
}

bool unlink(vorl_module **list, vorl_module *m) {
  for (vorl_module **at = list; *at; at = &(*at)->next)
    if (*at == m) {
      *at = m->next;
      return true;
    }
  return false;
}

// A procedure of a module whose header names `name`.
vorl_proc *find_in(vorl_proc *module, const std::string &name) {
  for (vorl_proc *p = module; p; p = p->next) {
    const int n = vorl_proc_name_length(p);
    // Comparing the lengths keeps "foo" from matching a header that names "foobar"; a name length
    // of 0 passes the procedure over.
    if (n && size_t(n) == name.size() && std::strncmp(p->header, name.c_str(), size_t(n)) == 0) return p;
  }
  return nullptr;
}

// start_instance leaves entry->procs null, so lookups in started modules have to go through the
// instance.
vorl_proc *entry_procs(const vorl_module *m) { return m->instance ? m->instance->procs : m->procs; }

// Makes a public entry of loaded procedures and starts it.
int make_public(const char *name, vorl_proc *procs, int kind) {
  VorlState &st = vorl_state();
  vorl_module *m = new_entry(name, procs, kind);
  if (!m) {
    vorl_proc_free_chain(procs);
    return -1;
  }
  // Linking comes before starting, because start_instance takes the entry off this list when it
  // has to discard it.
  m->use = VORL_USE_HELD;
  m->next = st.publics;
  st.publics = m;
  return start_instance(m, false, nullptr);
}

}  // namespace

void module_entry_free(vorl_module *m) {
  if (!m) return;
  vorl_names_changed();
  if (m->instance) {
    vorl_var_free_list(m->instance->vars);
    vorl_proc_free_chain(m->instance->procs);
    sm_ffree(m->instance);
  }
  vorl_proc_free_chain(m->procs);
  sm_ffree(m->name);
  sm_ffree(m);
}

// The use field combines a count with the held flag. Unloading a module that is in use clears only
// the flag; the last counted release then reaches zero and frees the entry.
void module_release(vorl_module *m) {
  if (!m) return;
  if (m->use & VORL_USE_COUNT) --m->use;
  if (m->use) return;
  VorlState &st = vorl_state();
  if (unlink(&st.loaded, m) || unlink(&st.publics, m) || unlink(&st.screens, m)) module_entry_free(m);
}

// Frees the entries whatever their use, so no frame may still refer to a module when this runs.
void modules_clear() {
  VorlState &st = vorl_state();
  for (vorl_module **list : {&st.loaded, &st.publics, &st.screens}) {
    while (vorl_module *m = *list) {
      *list = m->next;
      module_entry_free(m);
    }
  }
}

// Returns -1 only when the instance cannot be allocated. A public entry is then already freed
// together with its procedures, while a screen entry is left for the caller to release.
int start_instance(vorl_module *entry, bool screen, const char *screen_name) {
  VorlState &st = vorl_state();
  auto *inst = static_cast<vorl_instance *>(mem_zalloc(sizeof(vorl_instance)));
  if (!inst) {
    if (!screen && unlink(&st.publics, entry)) module_entry_free(entry);
    return -1;
  }
  inst->procs = entry->procs;
  entry->procs = nullptr;
  entry->instance = inst;
  vorl_proc *first = inst->procs;
  // A first procedure with a header means there is no top-level code to run.
  if (!first || first->header) return 0;
  FoundProc f;
  f.proc = first;
  f.module = first;
  f.entry = entry;
  f.mode = screen ? VORL_MODE_SCREEN_START : VORL_MODE_PUBLIC_START;
  f.module_name = entry->name ? entry->name : "";
  vorl_frame *fr = frame_push(f);
  if (!fr) return 0;  // reported; the module stays without its top-level run
  if (screen) {
    arg_append(screen_name ? screen_name : "", std::strlen(screen_name ? screen_name : ""));
    arg_append("128", 3);  // K_ENTRY
  }
  vorl_value result{};
  result.kind = VV_INT;
  frame_run(fr, &result);
  calc_value_free(&result);
  frame_pop(fr);
  return 0;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int sm_vorlload(const char *names) {
  VorlState &st = vorl_state();
  const char *p = names ? names : "";
  std::string name;
  while (read_name(p, name, false)) {
    // Holding it again matters for a module unloaded while still in use: without the flag, its
    // last release would free it.
    if (vorl_module *m = find_entry(st.loaded, name)) {
      m->use |= VORL_USE_HELD;
      continue;
    }
    vorl_proc *procs = nullptr;
    int kind = 0;
    // A failure ends the list here, but modules loaded for earlier names stay.
    if (vorl_load(name.c_str(), 0, &procs, &kind)) return -1;
    vorl_module *m = new_entry(name.c_str(), procs, kind);
    if (!m) {
      vorl_proc_free_chain(procs);
      return -1;
    }
    m->use = VORL_USE_HELD;
    m->next = st.loaded;
    st.loaded = m;
  }
  return 0;
}

int sm_vorlpublic(const char *names) {
  VorlState &st = vorl_state();
  const char *p = names ? names : "";
  std::string name;
  while (read_name(p, name, false)) {
    if (vorl_module *m = find_entry(st.publics, name)) {
      m->use |= VORL_USE_HELD;
      continue;
    }
    vorl_proc *procs = nullptr;
    int kind = 0;
    if (vorl_load(name.c_str(), 0, &procs, &kind)) return -1;
    if (make_public(name.c_str(), procs, kind)) return -1;
  }
  return 0;
}

int sm_d_vorlpublic(const char *text, int length, const char *name) {
  if (!text || !name) return -1;
  const char *p = name;
  std::string n, extra;
  // Exactly one name is accepted; a second one is refused.
  if (!read_name(p, n, false) || read_name(p, extra, false)) return -1;
  VorlState &st = vorl_state();
  // An existing public module of this name is kept, and the given text is not compiled.
  if (vorl_module *m = find_entry(st.publics, n)) {
    m->use |= VORL_USE_HELD;
    return 0;
  }
  st.loading.push_back(n);
  vorl_proc *procs = nullptr;
  int line = 0;
  char err[VORL_ERROR_TEXT];
  int rc = vorl_compile_text(&procs, &line, text, length > 0 ? length : -1, err);
  if (rc && rc != SM_MALLOC) {
    show_compile_error(rc, line, n.c_str(), err);
    rc = SM_NOCOMPILE;
  }
  if (!rc) rc = resolve_includes(procs, n.c_str(), 0);
  st.loading.pop_back();
  if (rc) {
    vorl_proc_free_chain(procs);
    return -1;
  }
  return make_public(n.c_str(), procs, VORL_KIND_SOURCE);
}

int sm_vorlunload(const char *names) {
  VorlState &st = vorl_state();
  const char *p = names ? names : "";
  std::string name;
  bool bad = false;
  while (read_name(p, name, false, &bad)) {
    vorl_module *m = find_entry(st.loaded, name);
    if (!m) m = find_entry(st.publics, name);
    if (!m) break;  // an unknown name ends the list
    m->use &= static_cast<uint16_t>(~VORL_USE_HELD);
    // With no counted use left, the count is put at 1 so that module_release can take it to zero
    // and free the entry.
    if (!(m->use & VORL_USE_COUNT)) {
      m->use = 1;
      module_release(m);
    }
  }
  return bad ? SM_NOARGS : 0;
}

int vorl_find_proc(const char *call, int quiet) {
  VorlState &st = vorl_state();
  // Each lookup overwrites the previous result in the shared state, so a result has to be used or
  // copied before the next call.
  FoundProc &f = st.found;
  f = FoundProc{};
  const char *p = call ? call : "";
  std::string name;
  if (!read_name(p, name, true)) return SM_NOARGS;
  f.args = p;
  vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_CALL, call, 0);
  vorl_frame *fr = st.frame;
  if (fr && !(fr->mode & VORL_MODE_OUTSIDE)) {
    if (vorl_proc *proc = find_in(fr->module, name)) {
      f.proc = proc;
      f.module = fr->module;
      f.entry = fr->module_record;
      f.mode = VORL_MODE_SAME;
      f.module_name = fr->module_name ? fr->module_name : "";
      return 0;
    }
  }
  scr_record *s = exe_current_screen();
  if (s && s->module) {
    auto *m = static_cast<vorl_module *>(s->module);
    if (vorl_proc *proc = find_in(entry_procs(m), name)) {
      f.proc = proc;
      f.module = entry_procs(m);
      f.entry = m;
      f.mode = VORL_MODE_SCREEN;
      f.module_name = proc->header;
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_SCREEN_CALL, s->name, 0);
      return 0;
    }
  }
  // New public modules are linked at the head, so the latest one wins when two define the same
  // procedure.
  for (vorl_module *m = st.publics; m; m = m->next)
    if (vorl_proc *proc = find_in(entry_procs(m), name)) {
      f.proc = proc;
      f.module = entry_procs(m);
      f.entry = m;
      f.mode = VORL_MODE_PUBLIC;
      f.module_name = m->name ? m->name : "";
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_MODULE, f.module_name.c_str(), m->kind);
      return 0;
    }
  // Here the name is that of the module, not of a procedure in it, and the result is the module's
  // first procedure.
  if (vorl_module *m = find_entry(st.loaded, name)) {
    f.proc = m->procs;
    f.module = m->procs;
    f.entry = m;
    f.mode = VORL_MODE_LOADED_LIST;
    f.module_name = name;
    vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_MODULE, name.c_str(), m->kind);
    return 0;
  }
  vorl_proc *procs = nullptr;
  int kind = 0;
  if (int rc = vorl_load(name.c_str(), quiet, &procs, &kind)) return rc;
  f.proc = procs;
  f.module = procs;
  // No list holds these procedures, so no entry is recorded; this mode marks them as belonging to
  // the one call.
  f.mode = VORL_MODE_LOADED_CALL;
  f.module_name = name;
  return 0;
}

}  // extern "C"
