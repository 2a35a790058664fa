// Script records: allocation and release.
#include "script/vorl_records.h"

#include <cstring>

#include "foundation/memory.h"
#include "script/calc_programs.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_vars.h"

extern "C" {

vorl_stmt *vorl_stmt_new(int code, int line, const char *text, int length) {
  if (length < 0) length = 0;
  // The text lives right after the record, so one free releases both.
  auto *s = static_cast<vorl_stmt *>(sm_fmalloc(sizeof(vorl_stmt) + size_t(length) + 1));
  if (!s) return nullptr;
  s->next = nullptr;
  s->code = code;
  s->line = line;
  s->length = length;
  s->text = reinterpret_cast<char *>(s + 1);
  if (length) std::memcpy(s->text, text, size_t(length));
  s->text[length] = '\0';
  s->colons = 0;
  s->last_colon = 0;
  s->parses = nullptr;
  s->plan = nullptr;
  s->handler = nullptr;
  s->traits = 0;
  s->lead = 0;
  // For a:b:c this leaves colons 2 and last_colon 3. A single colon at offset 0 also gives
  // last_colon 0, so only the count tells it from text without colons.
  for (int i = 0; i < length; ++i)
    if (s->text[i] == ':') {
      ++s->colons;
      s->last_colon = i;
    }
  return s;
}

vorl_proc *vorl_proc_new(const char *header, uint32_t flags) {
  auto *p = static_cast<vorl_proc *>(sm_fmalloc(sizeof(vorl_proc)));
  if (!p) return nullptr;
  // Clearing the record makes its pointers null, which vorl_proc_free_chain relies on when it
  // frees a procedure still without statements or a source module.
  std::memset(p, 0, sizeof *p);
  p->flags = flags;
  if (header) {
    p->header = sm_strdup(header);
    if (!p->header) {
      sm_ffree(p);
      return nullptr;
    }
  }
  return p;
}

// Releases the whole chain from this procedure on; null does nothing. A caller that wants to keep
// followers or statements must unlink them first. Each next pointer is read before its record is
// freed.
void vorl_proc_free_chain(vorl_proc *procs) {
  while (procs) {
    vorl_proc *next = procs->next;
    for (vorl_stmt *s = procs->statements; s;) {
      vorl_stmt *n = s->next;
      fw::script::calc_program_cache_free(s->parses);
      fw::script::stmt_plan_free(s->plan);
      sm_ffree(s);
      s = n;
    }
    fw::script::local_names_free(procs->local_names);
    sm_ffree(procs->header);
    sm_ffree(procs->source_module);
    sm_ffree(procs);
    procs = next;
  }
}

int vorl_proc_name_length(const vorl_proc *proc) {
  if (!proc || !proc->header) return 0;
  const char *h = proc->header;
  // For sum (a, b) the parenthesis is at 4 and cutting the blank leaves 3.
  const char *paren = std::strchr(h, '(');
  size_t n = paren ? size_t(paren - h) : std::strlen(h);
  while (n > 0 && (h[n - 1] == ' ' || h[n - 1] == '\t')) --n;
  return static_cast<int>(n);
}

}  // extern "C"
