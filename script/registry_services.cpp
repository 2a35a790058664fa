// Neighbour services of the registry, each with its least behaviour until the
// owning subsystem provides it.
#include "script/registry_services.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "executive/keys.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"

namespace fw::script::svc {

namespace {
// PENDING: the form executive's I_INXFORM word replaces this copy.
int g_in_xform = 0;
}  // namespace

int in_xform() { return g_in_xform; }
void set_in_xform(int value) { g_in_xform = value; }

// PENDING: the foundation trace facility's trace_hook replaces this pointer.
trace_fn trace_hook = nullptr;

// PENDING: the form executive's edit_colon_expand; until it lands no call
// text has colon references expanded.
int colon_expand(char **out, const char *text, int field, int occurrence) {
  *out = nullptr;
  return 0;
}

void keyfilter_reread() { sm_keyfilter(-1); }

void key_timer_setup(reg_func_entry *list, int count, int kind) { ::key_timer_setup(list, count, kind); }

// PENDING: the input layer's inp_mouse_hook called with (0, 0).
void mouse_driver_changed() {}

// PENDING: the character-mode menu driver's ops 9 and 10 while a menu runs.
void menu_driver_call(int op) {}

// PENDING: the foundation's rt_make_file_name(path, "", null, 0).
char *file_name_only(const char *path) {
  if (!path) return nullptr;
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  return sm_strdup(base);
}

// PENDING: the foundation's quoted-string scanner txt_scan_word.
int scan_quoted_word(const char **cursor, char *buf, size_t size) {
  const char *p = *cursor;
  char quote = *p++;
  size_t n = 0;
  while (*p && *p != quote) {
    if (*p == '\\' && p[1]) ++p;
    if (n + 1 < size) buf[n++] = *p;
    ++p;
  }
  if (size) buf[n < size ? n : size - 1] = '\0';
  if (*p != quote) return -1;
  *cursor = p + 1;
  return static_cast<int>(n);
}

// PENDING: the foundation's rt_strtol with base 0 (octal by run-time option).
long strtol_prefixed(const char **cursor) {
  const char *p = *cursor;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char *start = p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1')) {
    base = 2;
    p += 2;
  }
  char *end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(p, &end, base);
  if (end == p || *p == '-' || *p == '+') {
    *cursor = start;
    return 0;
  }
  *cursor = end;
  long value = static_cast<long>(v);
  return negative ? -value : value;
}

// Loaded shared libraries are kept by the OS layer.
int slib_load(const char *path) { return sm_slib_load(path); }
reg_func slib_proc(const char *name) { return reinterpret_cast<reg_func>(sm_slib_proc(name)); }
void slib_unload_all() { rt_slib_unload_all(); }

}  // namespace fw::script::svc
