// Installed-function registry: the function lists and the hook slots.
#include "script/registry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/executive.h"
#include "executive/mouse.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "script/registry_internal.h"
#include "script/registry_services.h"
#include "script/vorl_state.h"

namespace fw::script {

namespace {

// Lists, hook slots, the previous-hook copy and the leading-word buffer all live in this one
// object, so pointers handed out from it stay good only until the call that next changes that
// part.
RegistryState g_reg;

// A prototype counts as the end of a name, so a row named "open(s,i)" is found under plain "open".
bool is_name_end(char c) {
  return c == '\0' || c == '(' || std::isspace(static_cast<unsigned char>(c));
}

std::string message_text(int msgno) {
  if (const char *t = sm_msg_get(msgno)) return t;
  char fallback[32];
  // With no catalog text the number itself is shown, split into bits 12 to 15 and the low 12 bits:
  // 32906 gives "<8-138>".
  std::snprintf(fallback, sizeof fallback, "<%d-%d>", (msgno >> 12) & 0xF, msgno & 0xFFF);
  return fallback;
}

// Hook kind to slot 1..21; 0 when the kind has no slot.
int hook_slot(int kind) {
  if (kind >= 1 && kind <= 14 && kind != 10 && kind != 11) return kind;
  // Kinds 100 to 106 follow straight after slot 14: 100 becomes 15 and 106 becomes 21.
  if (kind >= 100 && kind <= 106) return kind - 85;
  return 0;
}

// A store driver is test-called with (no request, op 0) when it is installed;
// one that answers 0 keeps its row but loses its function.
void test_store_driver(reg_func_entry *row, int msgno) {
  if (!row->function || row->implementation != REG_IMPL_NATIVE) return;
  NativeArg args[2] = {{ArgType::Ptr, 0}, {ArgType::Int, 0}};
  NativeResult r;
  // Only a call that went through and answered 0 disables the row; when the call itself cannot be
  // made, the function stays.
  if (reg_call_native(row->function, 0, args, 2, &r) && r.i == 0) {
    reg_show_with_name(msgno, row->name ? row->name : "");
    row->function = nullptr;
  }
}

void *install_hook(int kind, reg_func_entry *row, int *count) {
  int slot = hook_slot(kind);
  if (slot == 0) return nullptr;
  reg_func_entry *&current = g_reg.inp_hooks[slot - 1];
  const bool had = current != nullptr;
  // A query also goes through previous_hook, so it overwrites the copy an earlier call returned.
  if (count && *count == -1) {
    *count = had ? 1 : 0;
    if (!had) return nullptr;
    g_reg.previous_hook = *current;
    return &g_reg.previous_hook;
  }
  const bool remove = !row || (!row->name && !row->function) || (count && *count == 0);
  reg_func_entry *copy = current;
  // Memory is needed only for an empty slot, since a replacement reuses the block already there.
  // Allocating before anything is changed leaves the slot as it was on failure.
  if (!remove && !copy) {
    copy = static_cast<reg_func_entry *>(sm_fmalloc(sizeof(reg_func_entry)));
    if (!copy) {
      if (count) *count = -1;
      return nullptr;
    }
  }
  if (had) g_reg.previous_hook = *current;
  if (remove) {
    sm_ffree(current);
    current = nullptr;
  } else {
    *copy = *row;
    current = copy;
  }
  if (count) *count = had ? 1 : 0;
  if (slot == PLAY_FUNC || slot == RECORD_FUNC || slot == AVAIL_FUNC) svc::keyfilter_reread();
  if (!remove && (kind == DFLT_SCROLL_FUNC || kind == DFLT_LDBSCRL_FUNC))
    test_store_driver(current, SM_INSTDEFSCRL);
  return had ? &g_reg.previous_hook : nullptr;
}

// Follow-up of every list installation that is not a query.
void after_list_change(int kind, FuncList &list) {
  // The whole list is tested again after each change, older rows included; rows that lost their
  // function earlier are skipped.
  if (kind == SCROLL_FUNC) {
    for (int k = 0; k < list.count; ++k) test_store_driver(&list.rows[k], SM_INSTSCROLL);
  } else if (kind == TIMEOUT_FUNC || kind == TIMER_FUNC) {
    svc::key_timer_setup(list.rows, list.count, kind);
  } else if (kind == MUSDRVR_FUNC) {
    if (exe_mouse_hook) exe_mouse_hook(MS_START, nullptr);
  }
}

// Appends n rows, or with n == 0 drops the rows whose flag byte is 0. The
// new array is built aside, so running out of memory leaves the list intact.
void *install_rows(int kind, reg_func_entry *rows, int *count) {
  // The dereference relies on sm_install, which comes here only for kinds that reg_list knows.
  FuncList &list = *reg_list(kind);
  if (count && *count == -1) {
    *count = list.count;
    return list.rows;
  }
  // A null count acts like 0 and therefore prunes the list.
  const int n = count ? *count : 0;
  if (n < 0 || (n > 0 && !rows)) {
    if (count) *count = -1;
    return nullptr;
  }
  int kept = 0;
  for (int k = 0; k < list.count; ++k)
    if (n > 0 || list.rows[k].flags != 0) ++kept;
  const int total = kept + n;
  reg_func_entry *fresh = nullptr;
  if (total > 0) {
    // One row more than the total is allocated for the end marker: 5 kept rows and 2 new ones take
    // 8 rows, with the marker at index 7.
    fresh = static_cast<reg_func_entry *>(
        sm_fmalloc(sizeof(reg_func_entry) * (static_cast<size_t>(total) + 1)));
    if (!fresh) {
      if (count) *count = -1;
      return nullptr;
    }
    int at = 0;
    for (int k = 0; k < list.count; ++k)
      if (n > 0 || list.rows[k].flags != 0) fresh[at++] = list.rows[k];
    for (int k = 0; k < n; ++k) {
      fresh[at] = rows[k];
      // The mask is worked out from the prototype, replacing whatever the caller put there;
      // timeout and timer rows keep the caller's value.
      if (kind != TIMEOUT_FUNC && kind != TIMER_FUNC) fresh[at].mask = reg_arg_mask(rows[k].name);
      ++at;
    }
    fresh[total] = reg_func_entry{};
    fresh[total].flags = 1;  // unsorted until the next lookup
  }
  // The old array is freed only after both copy loops, so the caller's rows may lie inside it. Row
  // pointers into the old array are dead from here on.
  sm_ffree(list.rows);
  list.rows = fresh;
  list.count = total;
  vorl_names_changed();
  after_list_change(kind, list);
  if (count) *count = list.count;
  return list.rows;
}

}  // namespace

RegistryState &reg_state() { return g_reg; }

}  // namespace fw::script

extern "C" int reg_list_take(int kind, reg_func_entry **rows, int *count) {
  fw::script::FuncList *list = fw::script::reg_list(kind);
  if (!list) return -1;
  *rows = list->rows;
  *count = list->count;
  list->rows = nullptr;
  list->count = 0;
  fw::script::vorl_names_changed();
  return 0;
}

// The array is adopted, not copied: it must come from sm_fmalloc, because later changes release it
// with sm_ffree. Unlike sm_install, this runs no driver tests or timer setup.
extern "C" int reg_list_put(int kind, reg_func_entry *rows, int count) {
  fw::script::FuncList *list = fw::script::reg_list(kind);
  if (!list) return -1;
  sm_ffree(list->rows);
  list->rows = rows;
  list->count = rows ? count : 0;
  fw::script::vorl_names_changed();
  return 0;
}

namespace fw::script {

FuncList *reg_list(int kind) {
  if (kind < kFirstListKind || kind > kLastListKind) return nullptr;
  return &g_reg.lists[kind - kFirstListKind];
}

// Both names stop at a space, "(" or the end, so "open(s,i)" equals "open". Bytes compare as
// unsigned and case matters; a name that is a prefix of another sorts first.
int reg_name_compare(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char ca = is_name_end(*a) ? 0 : static_cast<unsigned char>(*a);
    unsigned char cb = is_name_end(*b) ? 0 : static_cast<unsigned char>(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// For "go (1)" the buffer receives "go" and the result points at "(1)" inside the caller's text. A
// word too long for the buffer is cut there but still skipped whole; null acts as empty text.
const char *reg_split_leading_word(const char *name) {
  const char *p = name ? name : "";
  int n = 0;
  while (!is_name_end(*p)) {
    if (n < kLeadingWordSize - 1) g_reg.leading_word[n++] = *p;
    ++p;
  }
  g_reg.leading_word[n] = '\0';
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return p;
}

void reg_show_with_word(int msgno, const char *word) {
  std::string text = message_text(msgno) + " (" + (word ? word : "") + ")";
  sm_qui_msg(text.c_str());
}

// The catalog text is outside input: its "%s" is replaced by hand rather
// than used as a printf format.
void reg_show_with_name(int msgno, const char *name) {
  std::string text = message_text(msgno);
  size_t at = text.find("%s");
  if (at != std::string::npos)
    text.replace(at, 2, name ? name : "");
  else
    text += std::string(" (") + (name ? name : "") + ")";
  sm_qui_msg(text.c_str());
}

void registry_reset() {
  for (FuncList &list : g_reg.lists) sm_ffree(list.rows);
  for (reg_func_entry *&hook : g_reg.inp_hooks) sm_ffree(hook);
  // The prototype copies go before the state that lists them is cleared.
  reg_free_owned_names();
  g_reg = RegistryState{};
  // Libraries are unloaded only once the tables are empty, so no registered row is left pointing
  // into unloaded code.
  svc::slib_unload_all();
  vorl_names_changed();
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

void *sm_install(int kind, reg_func_entry *rows, int *count) {
  if (reg_list(kind)) return install_rows(kind, rows, count);
  return install_hook(kind, rows, count);
}

int reg_install_single(int kind, reg_func fn) {
  // A local row is enough, because the registry copies its contents into its own block.
  reg_func_entry row{};
  row.function = fn;
  return sm_install(kind, &row, nullptr) ? -1 : 0;
}

reg_func_entry *reg_hook(int kind) {
  int slot = hook_slot(kind);
  return slot ? g_reg.inp_hooks[slot - 1] : nullptr;
}

// Each argument takes one bit, set for s or c and clear for i, and one more bit above the last
// marks the count. "f(s,i,s)" gives 1 + 4 + 8 = 13, "f(i)" gives 2 and "f()" gives 1.
uint8_t reg_arg_mask(const char *name) {
  const char *p = name ? std::strchr(name, '(') : nullptr;
  if (!p) return 0;
  ++p;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  unsigned mask = 0;
  unsigned bit = 1;
  // At most six arguments fit, so a valid mask never exceeds 127 and cannot collide with the
  // special values 254 and 255. A seventh argument leaves the scan short of ")" and makes the
  // prototype invalid.
  while (bit < 64) {
    if (*p == 's' || *p == 'c')
      mask |= bit;
    else if (*p != 'i')
      break;
    while (*p && *p != ',' && *p != ')') ++p;
    if (*p == ',') {
      ++p;
      while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    }
    bit <<= 1;
  }
  if (*p != ')') return REG_MASK_INVALID;
  return static_cast<uint8_t>(mask | bit);
}

}  // extern "C"
