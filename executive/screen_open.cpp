// Opening screens: by name, from memory, at positions; the screen-file
// reader; starting a screen and its entry and exit processing.
#include "executive/screen_open.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/message_box.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/reference_scan.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"
#include "screen/resident_forms.h"
#include "script/registry.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

using namespace fw::exe;

namespace {

constexpr int kMaxMemoryImage = 65520;

// Keeps the open-name register for the duration of an open.
struct OpenNameScope {
  const char *saved;
  std::string name;
  explicit OpenNameScope(const char *n) : saved(windows().open_name), name(n ? n : "") {
    windows().open_name = name.c_str();
  }
  void set(const char *n) {
    name = n ? n : "";
    windows().open_name = name.c_str();
  }
  ~OpenNameScope() { windows().open_name = saved; }
};

void clear_requests() {
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
}

// Pushes a screen supplied in memory as a window at (row, col), or as the new
// base form when row is negative, and starts it.
int open_supplied(scr_record *s, int row, int col) {
  if (row < 0 || !exe_current_screen()) {
    while (exe_current_screen())
      if (exe_close_top(1) != 0) break;
    if (exe_current_screen()) return -1;
    s->sflags |= SF_FORM;
    if (row >= 0) exe_open_opts_viewport(row, col, 0, 0, 0, 0);
  }
  const char *keep_name = windows().open_name;
  std::string name = keep_name ? keep_name : "";
  if (exe_window_push(s, s, row < 0 ? 0 : row, col < 0 ? 0 : col, 1) != 0) return -5;
  if (!s->name && !name.empty()) s->name = sm_strdup(name.c_str());
  edit_name_index_build(s);
  if (edit_fldno_on("kov_menu", s)) s->sflags |= SF_MENU;
  if (!exe_opts_defer_get()) exe_screen_start(1);
  exe_opts_defer_clear();
  if (exe_current_screen() == s) s->sflags |= SF_JUST_OPENED;
  return 0;
}

// The name without the default screen-file extension when it carries that
// one; any other extension stays.
std::string without_screen_extension(const std::string &name) {
  const char *ext = cf_type_extension(CF_TYPE_SCREEN);
  char bare[FN_MAX + 1], again[FN_MAX + 1];
  if (!rt_make_file_name_into(bare, name.c_str(), nullptr, nullptr, FN_REMOVE_EXT) || name == bare) return name;
  if (!rt_make_file_name_into(again, bare, nullptr, ext, FN_ADD_EXT) || rt_name_compare(again, name.c_str()) != 0)
    return name;
  return bare;
}

}  // namespace

fw::exe::screen_source_fn fw::exe::set_screen_source(screen_source_fn fn) {
  screen_source_fn old = exe_st().screen_source;
  exe_st().screen_source = fn;
  return old;
}

extern "C" {

void exe_fill_kov_name(void) {
  scr_record *s = exe_current_screen();
  const char *open = windows().open_name;
  if (!s || !open) return;
  int n = edit_fldno_on("kov_name", s);
  if (n <= 0) return;
  std::string name = open;
  size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  name = without_screen_extension(name);
  const uint8_t b = s->elem_table[n - 1]->eflags[1];
  for (char &c : name)
    c = static_cast<char>((b & 0x2) ? std::toupper(static_cast<unsigned char>(c))
                          : (b & 0x4) ? std::tolower(static_cast<unsigned char>(c)) : c);
  sm_putfield(n, name.c_str());
}

int exe_screen_read_with(cfile *stream, int row, int col, const char *name) {
  OpenNameScope scope(name);
  return exe_screen_read(row, col, stream);
}

int sm_r_window(const char *name, int row, int col) {
  if (!name || !*name) return -1;
  OpenNameScope scope(name);
  int result;
  if (ffile_resident_check(name, row) == 1) {
    // A resident screen reopens from the record kept when it closed.
    result = ffile_resident_open(name, row, col);
    if (result != 0) result = exe_open_error(result);
  } else if (scr_record *s = exe_st().screen_source ? exe_st().screen_source(name) : nullptr) {
    result = open_supplied(s, row, col);
    if (result != 0) exe_open_error(result);
  } else {
    // The file search: the memory form table, the open libraries, then the
    // directories of the start path and SMPATH.
    cfile *stream = cf_open_object(name, CF_TYPE_SCREEN, CF_MODE_READ);
    if (!stream) {
      result = exe_open_error(-2);
    } else {
      char stored[CF_NAME_MAX + 1];
      if (cf_name(stream, 0, stored)) scope.set(stored);
      result = exe_screen_read(row, col, stream);
    }
  }
  clear_requests();
  return result;
}

int sm_d_window(const void *image, int row, int col) {
  if (!image) return -1;
  cfile *stream = cf_open_memory_data(image, kMaxMemoryImage);
  if (!stream) return -1;
  return exe_screen_read(row, col, stream);
}

}  // extern "C"
