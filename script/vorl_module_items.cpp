// Script modules held by screens and items: the current screen's module and
// public modules made of a field's or variable's text.
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "script/vorl_messages.h"
#include "script/vorl_modules.h"
#include "script/vorl_modules_internal.h"
#include "script/vorl_state.h"

using namespace fw::script;

namespace {

// The text of an item: a word-wrapped field's whole text, else occurrences
// 1 to the last one used, each with a line end. False for other items.
bool item_text(const char *item, std::string &text) {
  edit_item_ref ref;
  if (!edit_ref_resolve(&ref, item, 0, 0, 0, REF_READ)) return false;
  const int kind = ref.kind & REF_KIND_MASK;
  bool ok = true;
  if (kind <= REF_STORED_OCC && (ref.elem_flags[1] & EF1_WORD_WRAP)) {
    const int len = sm_n_ww_length(item);
    std::vector<char> buf(size_t(len > 0 ? len : 0) + 1);
    ok = len >= 0 && sm_n_ww_read(item, buf.data(), len + 1, 0) == len;
    if (ok) text.assign(buf.data(), size_t(len));
  } else if (kind <= REF_STORED_OCC || kind == REF_VARIABLE) {
    const int last = edit_num_occurrences(&ref);
    std::vector<char> buf(size_t(ref.length) + 1);
    for (int o = 1; o <= last && ok; ++o) {
      ok = edit_ref_occur(&ref, o, REF_READ) != nullptr;
      if (!ok) break;
      int n = edit_ref_read(buf.data(), &ref);
      text.append(buf.data(), size_t(n > 0 ? n : 0));
      text += '\n';
    }
  } else {
    ok = false;
  }
  edit_ref_free(&ref, 0);
  return ok;
}

}  // namespace

extern "C" {

int sm_n_vorlpublic(const char *item, const char *name) {
  if (!item || !name) return -1;
  std::string text;
  if (!item_text(item, text)) return -1;
  return sm_d_vorlpublic(text.c_str(), static_cast<int>(text.size()), name) ? -1 : 0;
}

void vorl_screen_module(const uint8_t *edits) {
  VorlState &st = vorl_state();
  scr_record *s = exe_current_screen();
  if (!s) return;
  vorl_names_changed();
  if (auto *old = static_cast<vorl_module *>(s->module)) {
    // Dropping the module: no longer held; freed once no frame uses it.
    s->module = nullptr;
    old->use &= static_cast<uint16_t>(~VORL_USE_HELD);
    old->use = static_cast<uint16_t>(old->use + 1);
    module_release(old);
  }
  if (!edits) return;
  vorl_proc *procs = nullptr;
  if (vorl_edits_module(edits, message_text(SM_VORLFORM).c_str(), &procs)) return;
  auto *m = static_cast<vorl_module *>(mem_zalloc(sizeof(vorl_module)));
  if (!m) {
    vorl_proc_free_chain(procs);
    return;
  }
  m->procs = procs;
  m->kind = VORL_KIND_SOURCE;
  m->use = VORL_USE_HELD;
  m->next = st.screens;
  st.screens = m;
  s->module = m;
  if (start_instance(m, true, s->name) != 0) {
    s->module = nullptr;
    m->use = 1;
    module_release(m);
  }
}

}  // extern "C"
