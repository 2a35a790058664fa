// The driver's ini file: which file it is, one reader for every value, the
// options the presentation layer asks for, the palette colours and the alias
// sections read pair by pair.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/setup.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_driver.h"
#include "pi/pi_ops.h"

using fw::mswin::state;

namespace {

// Chooses the ini file and turns its entries into driver settings. mw_choose_ini settles the name
// through mw_set_ini_names; after that each read goes through ini_file(), which falls back to the
// engine's name while the record holds none. mw_read_general_options stores the palette choice in
// state(), and the palette functions depend on it, so it has to run before them. Alias sections
// are walked with mw_alias_open, mw_alias_next until it returns -1, and mw_alias_close, with
// mw_alias_free for each pair received.
const char kOptions[] = "Stelmaran Options";
const char kHelp[] = "Stelmaran Help";

const char *ini_file() {
  const char *path = mw_globals_get()->ini_path;
  return path ? path : cfg_ini_name();
}

// The value read into a buffer of `size`, growing by `step` while the answer
// fills it to within `margin` characters.
std::string read_growing(const char *section, const char *key, const char *def, int size, int step,
                         int margin) {
  // An answer that comes near the buffer's size may have been cut, so it is read again with more
  // room. With size 255 and margin 1, a length of 254 leads to a second read with 511.
  std::vector<char> buffer(size);
  for (;;) {
    int n = rt_profile_string(section, key, def ? def : "", buffer.data(), size, ini_file());
    if (n < size - margin) {
      // A key list keeps its NULs: up to the empty name that ends it.
      if (!key || !section) {
        // Steps from name to name: for "a", "b" and the closing empty name, end goes 0, 2, 4. The
        // NUL added below means that an empty list comes back as one NUL and not as an empty
        // string.
        size_t end = 0;
        while (end < static_cast<size_t>(n) && buffer[end]) end += std::strlen(&buffer[end]) + 1;
        return std::string(buffer.data(), end) + '\0';
      }
      return std::string(buffer.data(), n);
    }
    size += step;
    try {
      buffer.assign(size, 0);
    } catch (...) {
      return std::string(buffer.data(), n);
    }
  }
}

// strchr also finds the terminating NUL, so without the first test an empty value would match any
// set.
bool first_in(const char *value, const char *chars) { return *value && std::strchr(chars, *value); }

bool is_absolute(const char *name) {
  if (name[0] == '\\' || name[0] == '/') return true;
  // "C:app.ini" does not count as absolute, since no separator follows the colon. Each test guards
  // the next read, so short names are not overrun.
  return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
         (name[2] == '\\' || name[2] == '/');
}

bool has_extension(const std::string &name) {
  size_t slash = name.find_last_of("\\/");
  size_t dot = name.find_last_of('.');
  // The dot must come after the last separator: "my.dir/app" has no extension.
  return dot != std::string::npos && (slash == std::string::npos || dot > slash);
}

std::string windows_directory() {
  // A directory set in the driver state takes the place of the system's answer.
  if (!state().windows_dir.empty()) return state().windows_dir;
#ifdef _WIN32
  char dir[MAX_PATH + 1];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  // For a buffer too small the call returns the size it needs, which this test rejects.
  if (n > 0 && n < sizeof dir) return dir;
#endif
  return {};
}

// The folder the program was started from: where its own ini file is
// shipped.
std::string program_directory(const char *argv0) {
  if (!state().program_dir.empty()) return state().program_dir;
  std::string path;
#ifdef _WIN32
  char module[MAX_PATH + 1];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  // A truncated path is reported with the full buffer size and is dropped in favour of argv[0].
  if (n > 0 && n < sizeof module) path = module;
#endif
  if (path.empty() && argv0) path = argv0;
  size_t cut = path.find_last_of("\\/");
  // A bare program name has no folder; in_folder then answers false for the empty string.
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

bool file_exists(const std::string &path) {
  if (FILE *f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

bool in_folder(const std::string &dir, const std::string &file) {
  // Both separators are tried, so the test works on Windows and on POSIX builds.
  return !dir.empty() && (file_exists(dir + "\\" + file) || file_exists(dir + "/" + file));
}

// Whether the ini file in use exists: a relative name is the profile
// functions' file in the Windows directory.
bool ini_exists() {
  const std::string path = ini_file();
  return is_absolute(path.c_str()) ? file_exists(path) : in_folder(windows_directory(), path);
}

// The alias cursor: the next key name and the start of the key list.
struct AliasCursor {
  // Points into the block that `list` owns, so it is not freed by itself; standing on an empty
  // name means the end.
  char *next;
  char *list;
};

const char *alias_section(int list) {
  switch (list) {
    case 0: return "Stelmaran ColorTable";
    case 1: return "Stelmaran FontTable";
    case 2: return "Stelmaran DDE";
    default: return nullptr;
  }
}

// The row's position is the colour index used by the palette functions; the two texts are the
// defaults for an ini file without that key.
struct ColorRow {
  const char *key, *with_palette, *without;
};
constexpr ColorRow kColors[16] = {
    {"black", "128/128/128", "128/128/128"},   {"blue", "0/0/191", "0/0/128"},
    {"green", "0/191/0", "0/128/0"},           {"cyan", "0/191/191", "0/128/128"},
    {"red", "191/0/0", "128/0/0"},             {"magenta", "191/0/191", "128/0/128"},
    {"yellow", "191/191/0", "128/128/0"},      {"white", "191/191/191", "192/192/192"},
    {"hi_black", "0/0/0", "0/0/0"},            {"hi_blue", "0/0/255", "0/0/255"},
    {"hi_green", "0/255/0", "0/255/0"},        {"hi_cyan", "000/255/255", "000/255/255"},
    {"hi_red", "255/0/0", "255/0/0"},          {"hi_magenta", "255/0/255", "255/0/255"},
    {"hi_yellow", "255/255/0", "255/255/0"},   {"hi_white", "255/255/255", "255/255/255"},
};

// The setup-variable keys and the string slots they set.
struct SetupKey {
  const char *key;
  int slot;
};
// The key serves twice: as the entry's name in the ini file and, when the slot is refused, as the
// environment variable's name.
constexpr SetupKey kSetupKeys[] = {
    {"DAROZA", 0},     {"SMTERM", 1},    {"SMPATH", 2},   {"SMVARS", 3},
    {"SMUSER", 4},     {"SMFLIBS", 5},   {"SMDICNAME", 6}, {"SMRBCONFIG", 10},
    {"SMRBHOST", 7},   {"SMRBPORT", 8},  {"SMTPKIF", 11},
};

}  // namespace

extern "C" {

// The text lives in state().ini_value and the next call replaces it, so a caller must use it or
// copy it before reading another value.
const char *mw_ini_read(const char *section, const char *key, const char *def) {
  state().ini_value = read_growing(section, key, def, 255, 256, 1);
  return state().ini_value.c_str();
}

void mw_set_ini_names(const char *name) {
  mw_globals *g = mw_globals_get();
  // Cleared for every new name; mw_choose_ini therefore sets its own answer after calling here.
  state().ini_optional = false;
  char *app = rt_make_file_name(name, nullptr, ".ini", FN_REMOVE_EXT);
  char *path = rt_make_file_name(name, nullptr, ".ini", FN_ADD_IF_NONE);
  if (app) {
    sm_ffree(g->app_name);
    g->app_name = app;
  }
  // The record takes over the new string. Each name is replaced only if it could be built, so a
  // failure keeps the old one.
  if (path) {
    sm_ffree(g->ini_path);
    g->ini_path = path;
    cfg_set_ini_name(g->ini_path);
  }
}

void mw_choose_ini(int *argc, char **argv) {
  if (!argc || !argv || *argc < 1) return;
  std::string program = argv[0] ? argv[0] : "";
  size_t cut = program.find_last_of("\\/");
  if (cut != std::string::npos) program.erase(0, cut + 1);
  // Cut at the first dot, so "app.v2.exe" gives "app".
  program = program.substr(0, program.find('.'));

  std::string name = program;
  bool named = false;
  const int n = *argc;
  // Arguments that stay are moved down over those removed: "app -ini my.ini form" ends as "app
  // form" with *argc going from 4 to 2.
  int kept = 1;
  for (int i = 1; i < n; ++i) {
    const char *a = argv[i];
    if (a && (a[0] == '-' || a[0] == '/') && std::strncmp(a + 1, "ini", 3) == 0) {
      --*argc;
      const char *next = i + 1 < n ? argv[i + 1] : nullptr;
      // A next word that looks like an option is left in place; the -ini is then dropped and the
      // name stays the program's.
      if (next && next[0] != '-' && next[0] != '/') {
        name = next;
        named = true;
        ++i;
        --*argc;
      }
      continue;
    }
    argv[kept++] = argv[i];
  }
  // Keeps the list closed by a null pointer at its new length; when nothing was removed the old
  // end still holds.
  if (kept < n) argv[kept] = nullptr;

  bool optional = false;
  if (!is_absolute(name.c_str())) {
    std::string file = name;
    if (!has_extension(file)) file += ".ini";
    // When the file is found there, the name stays relative, which the profile functions resolve
    // to the Windows directory.
    if (!in_folder(windows_directory(), file)) {
      // Not in the Windows directory: the file shipped beside the program,
      // else the engine's own, which the program can do without unless
      // the command line named a file.
      std::string dir = program_directory(argv[0]);
      if (in_folder(dir, file)) {
        // The separator follows the one the folder already uses.
        name = dir + (dir.find('\\') != std::string::npos ? "\\" : "/") + file;
      } else {
        optional = !named;
        name = cfg_ini_name();
      }
    }
  }
  mw_set_ini_names(name.c_str());
  state().ini_optional = optional;
}

int mw_read_options(void *data) {
  auto *options = static_cast<pi_driver_options *>(data);
  mw_globals *g = mw_globals_get();
  // Asking for the key list instead of one value shows whether the section has any entries.
  std::string keys = read_growing(kOptions, nullptr, "", 128, 128, 2);
  // The message is held back only if the file is optional and also absent; a file that exists
  // without this section is still reported.
  if ((keys.empty() || keys[0] == '\0') && !(state().ini_optional && !ini_exists())) {
    std::string text = std::string("Problem opening or reading initialization file \"") + ini_file() + "\"";
    sm_err_print(text.c_str(), 1);
  }
  // The check above runs even for a caller that passes no options record.
  if (!options) return 0;
  const char *stacked = mw_ini_read(kOptions, "StackedWindowType", "Dialog");
  // Only a value starting with m or M clears the flag; an empty or unknown word sets it, like the
  // default.
  if (!first_in(stacked, "mM")) options->flags |= 0x4;
  else options->flags &= ~0x4u;
  if (first_in(mw_ini_read(kOptions, "HideHiddenWindows", "Yes"), "yYtT")) options->flags |= 0x8;
  else options->flags &= ~0x8u;
  g->move_threshold = std::atoi(mw_ini_read(kOptions, "MoveThreshold", "10"));
  options->move_threshold = g->move_threshold;
  std::string help = mw_ini_read(kHelp, "EditorHelpPath", "");
  for (char &c : help)
    if (c == '\\') c = '/';
  fw::mswin::set_text(g->editor_help_path, help.c_str());
  // Shared, not copied: the record owns the string, and a later call or mw_globals_reset frees it.
  options->help_path = g->editor_help_path;
  return 0;
}

void mw_setup_from_ini(void) {
  for (const SetupKey &k : kSetupKeys) {
    std::string value = mw_ini_read(kOptions, k.key, "");
    // An empty or absent entry leaves the present setting alone.
    if (value.empty()) continue;
    if (cfg_set_string_slot(k.slot, value.c_str()) < 0) {
      // The environment keeps the text it is given.
      std::string pair = std::string(k.key) + "=" + value;
      putenv(sm_strdup(pair.c_str()));
    }
  }
}

int mw_read_general_options(void) {
  mw_globals *g = mw_globals_get();
  std::string title = mw_ini_read(kOptions, "FrameTitle", "");
  if (!title.empty()) {
    fw::mswin::set_text(g->app_name, title.c_str());
    fw::mswin::set_text(g->frame_title, title.c_str());
  } else if (!g->frame_title) {
    // Without a FrameTitle entry a title already set is kept, and the application name fills in
    // only when there is none.
    fw::mswin::set_text(g->frame_title, g->app_name ? g->app_name : "");
  }
  // The default decides which letters count: 3D stays on unless the value starts with n or N,
  // while KeepInMDI below stays off unless it starts with y or t in either case.
  if (first_in(mw_ini_read(kOptions, "3D", "Yes"), "nN")) g->flags &= ~(MW_F_3D_FORMS | MW_F_3D_CONTROLS);
  else g->flags |= MW_F_3D_FORMS | MW_F_3D_CONTROLS;
  std::string palette = mw_ini_read(kOptions, "PaletteUse", "Enable");
  bool use = false;
  for (const char *word : {"Enable", "Friendly", "Full"})
    if (rt_name_compare(palette.c_str(), word) == 0 || strcasecmp(palette.c_str(), word) == 0) use = true;
  state().palette = use;
  if (first_in(mw_ini_read(kOptions, "KeepInMDI", "No"), "yYtT")) g->flags |= MW_F_KEEP_IN_MDI;
  else g->flags &= ~MW_F_KEEP_IN_MDI;
  return use ? 1 : 0;
}

int mw_palette_wanted(void) { return state().palette ? 1 : 0; }

// The result is mw_ini_read's buffer, good until the next read; an index outside 0 to 15 gives
// null.
const char *mw_palette_color_text(int index) {
  if (index < 0 || index >= 16) return nullptr;
  const bool palette = state().palette;
  const ColorRow &row = kColors[index];
  return mw_ini_read(palette ? "Stelmaran PaletteColors" : "Stelmaran NoPaletteColors", row.key,
                     palette ? row.with_palette : row.without);
}

int mw_palette_colors(int slots, char **out) {
  if (!out) return 0;
  const bool palette = state().palette;
  const char *section = palette ? "Stelmaran PaletteColors" : "Stelmaran NoPaletteColors";
  // Slots past the sixteenth are left untouched, and a count of zero or less writes nothing.
  const int n = slots < 16 ? slots : 16;
  for (int i = 0; i < n; ++i) {
    const ColorRow &row = kColors[i];
    std::string value = mw_ini_read(section, row.key, palette ? row.with_palette : row.without);
    // Read as a colour with the contrast entry and without: with the
    // application palette both entries are taken now.
    uint32_t colour = 0;
    mw_color_from_rgb_text(value.c_str(), 1, &colour);
    mw_color_from_rgb_text(value.c_str(), 0, &colour);
    // A heap copy for each slot, left to the caller, as nothing here keeps or frees it.
    out[i] = fw::mswin::heap_copy(value.c_str());
  }
  return 0;
}

int mw_alias_open(int list, void *out_cursor) {
  const char *section = alias_section(list);
  if (!section || !out_cursor) return -1;
  std::string keys = read_growing(section, nullptr, "", 128, 128, 2);
  auto *cursor = static_cast<AliasCursor *>(mem_zalloc(sizeof(AliasCursor)));
  // Two spare zero bytes make sure the copied list ends in an empty name, which is what
  // mw_alias_next stops at.
  char *copy = static_cast<char *>(mem_zalloc(keys.size() + 2));
  if (!cursor || !copy) {
    sm_ffree(cursor);
    sm_ffree(copy);
    return -1;
  }
  std::memcpy(copy, keys.data(), keys.size());
  cursor->list = cursor->next = copy;
  *static_cast<AliasCursor **>(out_cursor) = cursor;
  return 0;
}

int mw_alias_next(int list, void *data) {
  auto *pair = static_cast<pi_alias_pair *>(data);
  if (!pair || !pair->cursor) return -1;
  auto *cursor = static_cast<AliasCursor *>(pair->cursor);
  const char *section = alias_section(list);
  if (!section || !*cursor->next) return -1;
  std::vector<char> value(64);
  // A colour alias without a value reads as white. The buffer holds 63 characters and a NUL, so
  // longer values are cut.
  rt_profile_string(section, cursor->next, list == 0 ? "255/255/255" : "", value.data(), 64, ini_file());
  if (!value[0]) return -1;
  // The name is a copy too: the caller keeps the pair after the list closes.
  char *copy = sm_strdup(value.data());
  char *name = sm_strdup(cursor->next);
  if (!copy || !name) {
    sm_ffree(copy);
    sm_ffree(name);
    return -1;
  }
  pair->name = name;
  pair->value = copy;
  // Moved on only once both copies exist, so a call that fails for memory leaves the cursor on the
  // same name.
  cursor->next += std::strlen(cursor->next) + 1;
  return 0;
}

int mw_alias_free(void *data) {
  if (auto *pair = static_cast<pi_alias_pair *>(data)) {
    sm_ffree(pair->name);
    sm_ffree(pair->value);
    // Cleared so that the pair does not keep pointers to freed text.
    pair->name = pair->value = nullptr;
  }
  return 0;
}

int mw_alias_close(void *data) {
  // Takes the cursor itself, whereas mw_alias_open takes the address where it is to be stored.
  if (auto *cursor = static_cast<AliasCursor *>(data)) {
    sm_ffree(cursor->list);
    sm_ffree(cursor);
  }
  return 0;
}

}  // extern "C"
