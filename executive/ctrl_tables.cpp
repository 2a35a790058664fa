// Control-string tables: per screen and application-wide.
#include <cstring>

#include "display/display.h"
#include "executive/ctrl_strings.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/form_stack.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/streams/streams.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

constexpr int kMaxBinding = 254;  // string and label, each with its NUL

// The built-in default table, used only while no menu manager is installed.
exe_ctrl_entry g_default[] = {
    {16641, const_cast<char *>("&Top Form"), const_cast<char *>("^km_gotop")},
    {16897, const_cast<char *>("System &Command"), const_cast<char *>("^km_system")},
    {17153, const_cast<char *>("&Goto Form"), const_cast<char *>("^km_goform")},
    {18689, const_cast<char *>("&Resize window"), const_cast<char *>("^km_winsize")},
    {0, nullptr, nullptr}};

bool menu_manager() { return mn_display_driver_installed() != 0; }

// Counts the rows before the terminator; a null table counts as 0, so callers need no test of
// their own.
int count_of(const exe_ctrl_entry *e) {
  int n = 0;
  while (e && e[n].key) ++n;
  return n;
}

// Allocates one row more than n. The zeroed spare row has key 0 and ends the table, so callers
// fill only the first n rows.
exe_ctrl_entry *new_entries(int n) {
  return static_cast<exe_ctrl_entry *>(mem_zalloc(sizeof(exe_ctrl_entry) * size_t(n + 1)));
}

// The default table is static and its strings are literals, so only the pointer to it is dropped.
// A heap table frees one block per row, because the label lies in the same block as the string.
void free_app() {
  if (exe_st().app_ctrls && exe_st().app_ctrls != g_default) {
    for (exe_ctrl_entry *e = exe_st().app_ctrls; e->key; ++e) sm_ffree(e->string);
    sm_ffree(exe_st().app_ctrls);
  }
  exe_st().app_ctrls = nullptr;
}

// The struct already holds one row, so adding n more leaves room for the terminator after n
// entries.
exe_ctrl_table *new_table(int n, void *owner) {
  auto *t = static_cast<exe_ctrl_table *>(
      mem_zalloc(sizeof(exe_ctrl_table) + sizeof(exe_ctrl_entry) * size_t(n)));
  if (t) t->owner = owner;
  return t;
}

// Builds the block "string\0label\0".
char *make_block(const char *string, const char *label) {
  size_t sl = std::strlen(string) + 1;
  size_t ll = label ? std::strlen(label) + 1 : 0;
  // Null stands for a binding that is too long as well as for no memory, which is why callers
  // report both as -5. The string "ab" with label "c" takes 3 + 2 = 5 bytes.
  if (sl + ll > kMaxBinding) return nullptr;
  char *b = static_cast<char *>(sm_fmalloc(sl + ll));
  if (!b) return nullptr;
  std::memcpy(b, string, sl);
  if (label) std::memcpy(b + sl, label, ll);
  return b;
}

}  // namespace

namespace fw::exe {
void reset_ctrls() {
  free_app();
  exe_st().app_ctrls = menu_manager() ? nullptr : g_default;
}
}  // namespace fw::exe

extern "C" {

// The first row with the key wins. Key 0 is never found, since the walk ends there before
// comparing.
exe_ctrl_entry *exe_ctrl_lookup(exe_ctrl_entry *entries, int key) {
  for (exe_ctrl_entry *e = entries; e && e->key; ++e)
    if (e->key == key) return e;
  return nullptr;
}

char *exe_screen_ctrl(scr_record *screen, int key) {
  if (!screen || !screen->ctrl_table) return nullptr;
  exe_ctrl_entry *e = exe_ctrl_lookup(static_cast<exe_ctrl_table *>(screen->ctrl_table)->entries, key);
  return e ? e->string : nullptr;
}

// A screen binding hides the application-wide one for the same key, even when its string is empty,
// because only a null pointer falls through.
char *exe_find_ctrl(int key) {
  if (char *s = exe_screen_ctrl(exe_current_screen(), key)) return s;
  exe_ctrl_entry *e = exe_ctrl_lookup(exe_st().app_ctrls, key);
  return e ? e->string : nullptr;
}

const exe_ctrl_entry *exe_app_ctrls(void) { return exe_st().app_ctrls; }

char *sm_getjctrl(int key, int app_wide) {
  if (!app_wide) return exe_screen_ctrl(exe_current_screen(), key);
  exe_ctrl_entry *e = exe_ctrl_lookup(exe_st().app_ctrls, key);
  return e ? e->string : nullptr;
}

int exe_put_ctrl(scr_record *screen, int key, const char *label, const char *string, int app_wide) {
  // This has to come before the lookup below: replacing or removing a binding frees its string and
  // shifts rows, which must not happen to the static table. With a menu manager the copy starts
  // empty.
  if (app_wide && exe_st().app_ctrls == g_default) {
    // The default table is never changed: its rows move to a heap copy first.
    int n = menu_manager() ? 0 : count_of(g_default);
    exe_ctrl_entry *copy = new_entries(n);
    if (!copy) return -5;
    for (int i = 0; i < n; ++i) {
      copy[i] = g_default[i];
      copy[i].string = make_block(g_default[i].string, g_default[i].label);
      if (!copy[i].string) {
        // Row i has no block yet, so only the blocks of the rows before it are freed.
        for (int j = 0; j < i; ++j) sm_ffree(copy[j].string);
        sm_ffree(copy);
        return -5;
      }
      // The row copy left the label pointing at the literal; it is moved into the new block.
      // "^km_gotop" is 9 characters, so its label starts at offset 10.
      copy[i].label = copy[i].string + std::strlen(copy[i].string) + 1;
    }
    exe_st().app_ctrls = copy;
  }
  if (!app_wide && !screen) return -5;
  const bool has_string = string && *string;
  char *block = nullptr;
  if (has_string) {
    // The new block is complete before the old one is freed. A failure thus keeps the old binding,
    // and the caller may pass a string that lives in the old block.
    block = make_block(string, label);
    if (!block) {
      sm_fqui_msg(SM_MALLOC, nullptr);
      return -5;
    }
  }
  exe_ctrl_table *table = app_wide ? nullptr : static_cast<exe_ctrl_table *>(screen->ctrl_table);
  exe_ctrl_entry *entries = app_wide ? exe_st().app_ctrls : table ? table->entries : nullptr;
  if (exe_ctrl_entry *e = exe_ctrl_lookup(entries, key)) {
    sm_ffree(e->string);
    if (block) {
      e->string = block;
      e->label = label ? block + std::strlen(block) + 1 : nullptr;
    } else {
      // Closes the gap by moving each later row down, terminator included; the test reads the key
      // just copied. With keys 5, 7, 0, removing 5 leaves 7, 0. The allocation keeps its size.
      do { e[0] = e[1]; } while ((e++)->key);
    }
    return 0;
  }
  // Removing a key that is not bound succeeds and changes nothing.
  if (!has_string) return 0;
  const int n = count_of(entries);
  exe_ctrl_entry label_entry{key, label ? block + std::strlen(block) + 1 : nullptr, block};
  if (app_wide) {
    exe_ctrl_entry *grown = new_entries(n + 1);
    if (!grown) {
      sm_ffree(block);
      sm_fqui_msg(SM_MALLOC, nullptr);
      return -5;
    }
    // The rows are copied as they are, so the string blocks now belong to the new array. Only the
    // old array may be freed afterwards, not its strings.
    if (n) std::memcpy(grown, exe_st().app_ctrls, sizeof(exe_ctrl_entry) * size_t(n));
    grown[n] = label_entry;
    if (exe_st().app_ctrls != g_default) sm_ffree(exe_st().app_ctrls);
    exe_st().app_ctrls = grown;
    return 0;
  }
  exe_ctrl_table *grown = new_table(n + 1, table ? table->owner : nullptr);
  if (!grown) {
    sm_ffree(block);
    sm_fqui_msg(SM_MALLOC, nullptr);
    return -5;
  }
  if (n) std::memcpy(grown->entries, table->entries, sizeof(exe_ctrl_entry) * size_t(n));
  grown->entries[n] = label_entry;
  // Frees the bare table and not its contents: exe_free_ctrls here would also free the strings and
  // the owner block that the new table has taken over.
  sm_ffree(table);
  screen->ctrl_table = grown;
  return 0;
}

int sm_putjctrl(int key, const char *string, int app_wide) {
  return exe_put_ctrl(exe_current_screen(), key, nullptr, string, app_wide);
}

int exe_set_screen_ctrl(scr_record *screen, int key, const char *string) {
  return exe_put_ctrl(screen, key, nullptr, string, 0);
}

int exe_set_screen_ctrl_labelled(scr_record *screen, int key, const char *label, const char *string) {
  return exe_put_ctrl(screen, key, label, string, 0);
}

// A packed list is added to the bindings already there, since nothing is cleared first.
int exe_init_ctrls_from(const char *packed) {
  if (packed) {
    // Items: a NUL-terminated string, then the key's high and low bytes; two
    // NULs at the start of an item end the list.
    const char *p = packed;
    // An item with an empty string and a nonzero high key byte does not end the list; it removes
    // that key's binding.
    while (!(p[0] == '\0' && p[1] == '\0')) {
      size_t len = std::strlen(p);
      const auto *k = reinterpret_cast<const unsigned char *>(p + len + 1);
      // The key bytes 65 and 1 give 65 * 256 + 1 = 16641.
      sm_putjctrl((k[0] << 8) | k[1], p, 1);
      p += len + 3;
    }
  } else {
    free_app();
    exe_st().app_ctrls = menu_manager() ? nullptr : g_default;
  }
  exe_form_stack_clear();
  fw::exe::exit_state().exit_level = -1;
  return 0;
}

// The record holds all n keys first, then n strings, each after a length byte. The new table is
// built aside and replaces the screen's table only when complete, so a failed load leaves the old
// one in use.
int exe_load_screen_ctrls(cfile *stream, int n) {
  scr_record *s = exe_current_screen();
  if (!s || n < 0) return -5;
  exe_ctrl_table *t = new_table(n, nullptr);
  if (!t) return -5;
  int result = 0;
  for (int i = 0; i < n && result == 0; ++i) {
    int key = cf_read_u16(stream);
    if (key < 0) result = -1;
    t->entries[i].key = key;
  }
  for (int i = 0; i < n && result == 0; ++i) {
    int len = cf_read_u8(stream);
    // The stored length is one more than the bytes that follow, so a length of 2 is the least that
    // carries any.
    if (len < 2) {
      result = -1;
      break;
    }
    // The block keeps a NUL of its own so a damaged entry cannot run past it.
    char *b = static_cast<char *>(mem_zalloc(size_t(len)));
    if (!b) {
      result = -5;
      break;
    }
    if (cf_read(stream, b, len - 1) != len - 1) {
      sm_ffree(b);
      result = -1;
      break;
    }
    t->entries[i].string = b;
    size_t sl = std::strlen(b);
    // There is a label only if bytes remain after the string's NUL. With length 6, "ab", NUL, "c",
    // NUL has its label at offset 3, while "abcd", NUL has none.
    t->entries[i].label = static_cast<int>(sl) + 1 < len - 1 ? b + sl + 1 : nullptr;
  }
  if (result != 0) {
    exe_free_ctrls(t);
    return result;
  }
  // Keys of 0 would end the table early; such entries are dropped.
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (t->entries[i].key == 0) {
      sm_ffree(t->entries[i].string);
      continue;
    }
    // k never passes i, so rows move down in place: keys 5, 0, 7 become 5, 7.
    t->entries[k++] = t->entries[i];
  }
  // Needed after dropped rows, because the tail still holds copies of rows that were moved down
  // and would be freed twice.
  t->entries[k] = exe_ctrl_entry{0, nullptr, nullptr};
  exe_free_ctrls(s->ctrl_table);
  s->ctrl_table = t;
  return 0;
}

// Stops at the first row without a string as well as at key 0, because a partly loaded table has
// keys whose strings were not read.
void exe_free_ctrls(void *table) {
  auto *t = static_cast<exe_ctrl_table *>(table);
  if (!t) return;
  for (exe_ctrl_entry *e = t->entries; e->key && e->string; ++e) sm_ffree(e->string);
  sm_ffree(t->owner);
  sm_ffree(t);
}

void exe_ctrl_table_free(scr_record *screen) {
  if (!screen || !screen->ctrl_table) return;
  exe_free_ctrls(screen->ctrl_table);
  screen->ctrl_table = nullptr;
}

int exe_init_ctrls(void) {
  // SMINICTRL holds the packed list; without it the table starts as at reset.
  return exe_init_ctrls_from(cfg_second_value(SI_INICTRL));
}

}  // extern "C"
