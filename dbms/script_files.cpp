// File helpers for scripts: ten slots of open files, a line at a time.
#include <cstdio>
#include <cstring>

#include "foundation/hooks/messages.h"
#include "foundation/os/os.h"
#include "script/file_io.h"

namespace {

constexpr int kSlots = 10;
// A slot number handed to scripts is an index here; null marks the slot free for the next open.
FILE *g_files[kSlots] = {};

int mode_code(const char *mode) {
  struct Row {
    const char *text;
    int code;
  } rows[] = {{"r", RT_FOPEN_R},   {"rb", RT_FOPEN_RB},    {"w", RT_FOPEN_W},     {"wb", RT_FOPEN_WB},
              {"a", RT_FOPEN_A},   {"ab", RT_FOPEN_AB},    {"r+b", RT_FOPEN_RPB}, {"rb+", RT_FOPEN_RPB},
              {"w+b", RT_FOPEN_WPB}, {"wb+", RT_FOPEN_WPB}, {"a+b", RT_FOPEN_APB}, {"ab+", RT_FOPEN_APB}};
  for (const Row &r : rows)
    if (mode && std::strcmp(mode, r.text) == 0) return r.code;
  // Modes match by exact spelling, so "r+" or "rt" ends here, and the -1 makes dm_vorl_fopen fail
  // without opening anything.
  return -1;
}

// -1 a slot outside 0-9, -2 an empty slot, else 0.
int check(int slot) {
  if (slot < 0 || slot >= kSlots) return -1;
  return g_files[slot] ? 0 : -2;
}

}  // namespace

extern "C" {

int dm_vorl_fopen(const char *name, const char *mode) {
  int slot = 0;
  while (slot < kSlots && g_files[slot]) ++slot;
  // Tested before the open, so a full table (-2) never leaves a stream without a slot.
  if (slot == kSlots) return -2;
  const int code = mode_code(mode);
  FILE *f = name && *name && code >= 0 ? rt_fopen(name, code) : nullptr;
  if (!f) return -1;
  g_files[slot] = f;
  return slot;
}

int dm_vorl_fclose(int slot) {
  if (int rc = check(slot)) return rc;
  if (rt_fclose(g_files[slot]) != 0) return -3;
  g_files[slot] = nullptr;
  return 0;
}

int dm_vorl_fputs(int slot, const char *text) {
  if (int rc = check(slot)) return rc;
  FILE *f = g_files[slot];
  if (std::fputs(text ? text : "", f) < 0 || std::fputc('\n', f) == EOF) return -3;
  return 0;
}

char *dm_vorl_fgetline(int slot) {
  // Shared by all slots: the next call overwrites the returned text. It holds 253 characters, so a
  // 300-character line arrives in two calls.
  static char line[254];
  line[0] = '\0';
  // A bad slot, end of file and a read error all give "", while a blank line gives "\n" because
  // fgets keeps the newline.
  if (check(slot) == 0 && !std::fgets(line, sizeof line, g_files[slot])) line[0] = '\0';
  return line;
}

int dm_editor(const char *field) {
  if (sm_fio_editor(field) != 0) {
    sm_emsg("no SMEDITOR env var defined.");
  }
  return 0;
}

}  // extern "C"

namespace fw::dbms {
// Closes every slot (tests).
void script_files_reset() {
  // The reference lets the null reach the table itself, freeing the slot.
  for (FILE *&f : g_files)
    if (f) rt_fclose(f), f = nullptr;
}
}  // namespace fw::dbms
