// The file box: the driver's native dialog, or the "kmfilebx" window driven
// by its own functions on the character display.
#include "display/file_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/message_line.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/form_stack.h"
#include "executive/patterns.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/modal_state.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/registry.h"
#include "script/vorl_vars.h"

namespace fd = fw::display;

namespace fw::display {
void filebox_history_replace_first(const char *directory);
}

namespace {

constexpr int kEntry = 0x80, kExit = 0x10;  // field-function reasons
constexpr int kOptFcase = 26, kOptIndOptions = 29;
constexpr int kListKinds[4] = {SCREEN_FUNC, GROUP_FUNC, FIELD_FUNC, PROTO_FUNC};
constexpr int kListMax = 1000;  // entries a list field holds

// The box that is open (one at a time).
struct OpenBox {
  std::string start_dir;                 // process directory when the box opened
  std::string pattern;                   // "*" when empty
  std::string pattern_key;               // the caller's pattern: key of the remembered directory
  int mode = 0;                          // the flags word
  reg_func_entry *saved_rows[4] = {};    // the engine's lists, put back by fbx_reset
  int saved_count[4] = {};
  bool lists_swapped = false;
  int saved_ind_options = 0;
  int saved_nl_routing = 0, saved_nl_group = 0;
  int saved_input_state = 0;             // the executive's input state word, cleared for the box
  bool active = false;
};

OpenBox g_box;

void show_formatted(int number, const char *arg, bool quiet) {
  const char *f = fd::catalog(number);
  std::string text = f ? f : "";
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, arg ? arg : "");
  else if (arg && *arg) text += std::string(text.empty() ? "" : " ") + arg;
  if (quiet) sm_qui_msg(text.c_str());
  else sm_emsg(text.c_str());
}

std::string current_dir() {
  char buf[FN_MAX + 1];
  return sm_getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool fcase() { return sm_option(kOptFcase, RT_OPTION_QUERY) != 0; }

std::string lowered(std::string s) {
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string field_text(const char *name, int occ = 1) {
  const char *p = sm_i_fptr(name, occ);
  std::string s = p ? p : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void put_clean(const char *name, const char *text) {
  sm_n_putfield(name, text);
  sm_n_bitop(name, BIT_CLR, N_MDT);
}

bool is_separator(char c) { return c == '/' || c == rt_path_separator(); }

// Changes into `dir` and shows the directory now current in "directory".
int fbx_change_dir(const char *dir) {
  if (sm_chdir(dir) != 0) {
    show_formatted(SM_CHDIR, dir, false);
    return -1;
  }
  std::string now = current_dir();
  if (now.empty()) {
    sm_ferr_reset(SM_GETCWD, nullptr);
    return -1;
  }
  put_clean("directory", now.c_str());
  return 0;
}

// Names sort as the engine compares file names (its case setting).
bool name_less(const std::string &a, const std::string &b) { return rt_name_compare(a.c_str(), b.c_str()) < 0; }

int fbx_read_dir() {
  const std::string dir = field_text("directory");
  rt_dir_record *d = rt_dir_open(dir.c_str());
  if (!d) {
    show_formatted(SM_OPENDIR, dir.c_str(), true);
    return -1;
  }
  const char *reading = fd::catalog(SM_GETFILES);
  sm_d_msg_line(reading ? reading : "", 7);
  std::vector<std::string> dirs, files;
  const std::string pat = fcase() ? g_box.pattern : lowered(g_box.pattern);
  while (rt_dir_next(d)) {
    std::string name = d->name ? d->name : "";
    if (d->is_dir) {
      dirs.push_back(name);
    } else {
      std::string cmp = fcase() ? name : lowered(name);
      if (pat.empty() || wild_match(cmp.c_str(), pat.c_str()) == 0) files.push_back(name);
    }
  }
  rt_dir_close(d);
  std::sort(dirs.begin(), dirs.end(), name_less);
  std::sort(files.begin(), files.end(), name_less);
  dirs.insert(dirs.begin(), "..");
  char **drives = nullptr;
  int n = rt_list_drives(&drives);
  for (int i = 0; i < n; ++i) {
    dirs.push_back(drives[i]);
    sm_ffree(drives[i]);
  }
  sm_ffree(drives);
  sm_n_clear_array("dirlist");
  for (size_t i = 0; i < dirs.size() && i < static_cast<size_t>(kListMax); ++i)
    sm_i_putfield("dirlist", static_cast<int>(i) + 1, dirs[i].c_str());
  if (sm_n_fldno("filelist") > 0) {
    for (int i = 1; i <= kListMax && sm_isselected("filelistgrp", i) >= 0; ++i)
      if (sm_isselected("filelistgrp", i) == 1) sm_deselect("filelistgrp", i);
    sm_n_clear_array("filelist");
    for (size_t i = 0; i < files.size() && i < static_cast<size_t>(kListMax); ++i)
      sm_i_putfield("filelist", static_cast<int>(i) + 1, files[i].c_str());
  }
  sm_select("dirlistgrp", 1);
  put_clean("wild", g_box.pattern.c_str());
  sm_d_msg_line("", 7);
  return 0;
}

// The box's functions of the four kinds, installed while it is open.
reg_func_entry g_screen_rows[] = {{"fbx_reset", fw::script::reg_fn(fbx_reset), 0, 0, 0, 0}};
reg_func_entry g_group_rows[] = {{"fbx_file_grp", fw::script::reg_fn(fbx_file_grp), 0, 0, 0, 0}};
reg_func_entry g_field_rows[] = {{"fbx_wild", fw::script::reg_fn(fbx_wild), 0, 0, 0, 0},
                                 {"fbx_directory", fw::script::reg_fn(fbx_directory), 0, 0, 0, 0},
                                 {"fbx_filelist", fw::script::reg_fn(fbx_filelist), 0, 0, 0, 0}};
reg_func_entry g_proto_rows[] = {{"fbx_mdbl()", fw::script::reg_fn(fbx_mdbl), 0, 0, 0, 0}};

void install_box_lists() {
  struct {
    reg_func_entry *rows;
    int n;
  } mine[4] = {{g_screen_rows, 1}, {g_group_rows, 1}, {g_field_rows, 3}, {g_proto_rows, 1}};
  for (int i = 0; i < 4; ++i) {
    reg_list_take(kListKinds[i], &g_box.saved_rows[i], &g_box.saved_count[i]);
    int n = mine[i].n;
    sm_install(kListKinds[i], mine[i].rows, &n);
  }
  g_box.lists_swapped = true;
}

void history_choices(fld_record *f) {
  if (!f) return;
  std::vector<uint8_t> packed;
  for (int i = 0; i < fbx_history_count(); ++i) {
    std::string e = fbx_history_entry(i);
    if (e.size() > 250) continue;
    packed.push_back(static_cast<uint8_t>(e.size() + 3));
    packed.push_back(26);
    packed.insert(packed.end(), e.begin(), e.end());
    packed.push_back(0);
  }
  packed.push_back(0);
  ext_edit_replace_type(&f->ext, 26, packed.data());
}

int fbx_setup(const char *directory, const char *pattern, const char *title) {
  g_box.start_dir = current_dir();
  if (g_box.start_dir.empty()) {
    sm_ferr_reset(SM_GETCWD, nullptr);
    return -1;
  }
  if (fbx_history_count() == 0) fbx_history_add(g_box.start_dir.c_str());
  key_options_clone();
  install_box_lists();
  g_box.saved_input_state = exe_input_state_set(0);
  g_box.saved_ind_options = sm_option(kOptIndOptions, 3);
  // NL comes back unexecuted, so the loop sees the entry it was pressed on.
  g_box.saved_nl_routing = sm_keyoption(KEY_NL, KEY_ROUTING, KEY_RETURN);
  g_box.saved_nl_group = sm_keyoption(KEY_NL, KEY_GROUP, 19);
  g_box.active = true;
  scr_record *s = exe_current_screen();
  s->sflags |= 0x200;
  if (title && *title) ext_edit_set(&s->ext, 36, title, static_cast<int>(std::strlen(title)));
  // No labels are offered for the optional check boxes: they stay hidden.
  sm_n_bitop("status1", BIT_SET, N_ALLPROTECT);
  sm_n_bitop("status2", BIT_SET, N_ALLPROTECT);
  for (const char *list : {"dirlist", "filelist"})
    if (fld_record *f = edit_field_by_name(list, s))
      if (!f->scroll) fld_make_scrolling(f, kListMax, 0, 1);
  history_choices(edit_field_by_name("directory", s));
  std::string start = directory && *directory ? directory : "";
  if (start.empty()) {
    const char *r = fbx_remembered_dir(pattern);
    start = r ? r : g_box.start_dir;
  }
  fbx_change_dir(start.c_str());
  std::string p = pattern ? pattern : "";
  sm_n_putfield("wild", p.c_str());
  fbx_wild(sm_n_fldno("wild"), p.data(), 1, K_MDT);
  return 0;
}

// The path the box would return: "wild" in "directory" (left out when empty
// or where the box started); empty when "wild" is.
std::string fbx_build_path() {
  std::string wild = field_text("wild"), dir = field_text("directory");
  if (wild.empty()) return {};
  if (dir.empty() || dir == g_box.start_dir) return wild;
  char *p = rt_make_file_name(wild.c_str(), dir.c_str(), nullptr, 0);
  std::string out = p ? p : wild;
  sm_ffree(p);
  return out;
}

bool on_field(const char *name) {
  int n = sm_n_fldno(name);
  return n > 0 && sm_base_fldno(sm_getcurno()) == sm_base_fldno(n);
}

// Drives the open box; the chosen path, or empty with *chosen false.
std::string fbx_loop(bool *chosen) {
  *chosen = false;
  for (;;) {
    int k = sm_input(IN_AUTO);
    if (k == KEY_JCTL) {
      exe_ctrl_key_hook(k);
      continue;
    }
    if (k == KEY_LEAVE || k == KEY_CLWIN || k == KEY_CLAPP || k == KEY_EXIT || k == KEY_ABORT) return {};
    if (k != KEY_NL && k != KEY_XMIT) continue;
    if (on_field("dirlist")) {
      std::string entry = field_text("dirlist", sm_occur_no());
      if (!entry.empty() && fbx_change_dir(entry.c_str()) == 0) fbx_read_dir();
      sm_n_gofield("dirlist");
      continue;
    }
    if (on_field("filelist")) {
      int occ = sm_occur_no();
      if (sm_isselected("filelistgrp", occ) == 0) sm_select("filelistgrp", occ);
      if ((g_box.mode & FB_MODE) != FB_NEW) put_clean("wild", field_text("filelist", occ).c_str());
    }
    // A field changed by typing is taken in before the name is built.
    if (sm_n_bitop("directory", BIT_TST, N_MDT) > 0) {
      std::string d = field_text("directory");
      fbx_directory(sm_n_fldno("directory"), d.data(), 1, K_MDT);
    }
    if (sm_n_bitop("wild", BIT_TST, N_MDT) > 0) {
      std::string w = field_text("wild");
      fbx_wild(sm_n_fldno("wild"), w.data(), 1, K_MDT);
    }
    std::string path = fbx_build_path();
    if (path.empty()) continue;
    if (path.find_first_of("*?") != std::string::npos) {
      std::string w = field_text("wild");
      fbx_wild(sm_n_fldno("wild"), w.data(), 1, K_MDT);
      sm_n_gofield("wild");
      continue;
    }
    if ((g_box.mode & FB_MODE) == FB_OPEN) {
      FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RB);
      if (!f) {
        sm_ferr_reset(SM_NOFILE, path.c_str());
        continue;
      }
      std::fclose(f);
    }
    std::string shown = field_text("directory");
    fbx_remember_dir(shown.c_str(), g_box.pattern_key.c_str());
    fbx_history_add(shown.c_str());
    *chosen = true;
    return path;
  }
}

}  // namespace

extern "C" {

int fbx_wild(int field, char *text, int occurrence, int flags) {
  (void)field;
  (void)occurrence;
  if (!(flags & K_MDT) || (flags & K_VALIDED) || !g_box.active) return 0;
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t cut = t.size();
  while (cut > 0 && !is_separator(t[cut - 1])) --cut;
  std::string dir = t.substr(0, cut), name = t.substr(cut);
  if (dir.size() > 1 && is_separator(dir.back())) dir.pop_back();
  g_box.pattern = name.empty() ? "*" : name;
  if (!fcase()) g_box.pattern = lowered(g_box.pattern);
  put_clean("wild", g_box.pattern.c_str());
  if (!dir.empty()) fbx_change_dir(dir.c_str());
  fbx_read_dir();
  sm_n_bitop("wild", BIT_CLR, N_MDT);
  return 0;
}

int fbx_directory(int field, char *text, int occurrence, int flags) {
  (void)field;
  (void)occurrence;
  if (!(flags & K_MDT) || (flags & K_VALIDED) || !g_box.active) return 0;
  sm_n_bitop("directory", BIT_CLR, N_MDT);
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  if (fbx_change_dir(t.c_str()) != 0) return -1;
  fbx_read_dir();
  return 0;
}

int fbx_filelist(int field, char *text, int occurrence, int flags) {
  (void)field;
  if ((flags & (kEntry | kExit)) && inp_last_key() == KEY_MOUS) return 0;
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  bool any = false;
  for (int i = 1; i <= kListMax && sm_isselected("filelistgrp", i) >= 0 && !any; ++i)
    any = sm_isselected("filelistgrp", i) == 1;
  if (!any) t = g_box.pattern;
  else if (sm_isselected("filelistgrp", occurrence) == 0) sm_select("filelistgrp", occurrence);
  if ((g_box.mode & FB_MODE) != FB_NEW) put_clean("wild", t.c_str());
  return 0;
}

int fbx_file_grp(char *group, int flags) {
  (void)flags;
  if (inp_last_key() == KEY_MOUS || !group) return 0;
  for (int i = 1; i <= kListMax; ++i) {
    int sel = sm_isselected(group, i);
    if (sel < 0) break;
    if (sel == 1) {
      int occ = 0;
      int n = sm_i_gtof(group, i, &occ);
      if (n > 0) sm_o_gofield(n, occ);
      return 1;
    }
  }
  return 0;
}

int fbx_mdbl(void) {
  sm_ungetkey(KEY_NL);
  return 0;
}

int fbx_reset(char *screen, int flags) {
  (void)screen;
  (void)flags;
  if (!g_box.active) return 0;
  if (!g_box.start_dir.empty() && sm_chdir(g_box.start_dir.c_str()) != 0)
    show_formatted(SM_CHDIR, g_box.start_dir.c_str(), false);
  if (g_box.lists_swapped)
    for (int i = 0; i < 4; ++i) reg_list_put(kListKinds[i], g_box.saved_rows[i], g_box.saved_count[i]);
  key_options_restore();
  exe_input_state_set(g_box.saved_input_state);
  sm_option(kOptIndOptions, g_box.saved_ind_options);
  sm_keyoption(KEY_NL, KEY_ROUTING, g_box.saved_nl_routing);
  sm_keyoption(KEY_NL, KEY_GROUP, g_box.saved_nl_group);
  const int mode = g_box.mode;
  g_box = OpenBox{};
  g_box.mode = mode;
  return 0;
}

}  // extern "C"

namespace {

// The driver's native dialog; the path (heap) or null.
char *filebox_gui(const char *directory, const char *pattern, const char *title, int *flags) {
  std::string initial = directory && *directory ? directory : "";
  const bool wildcard = pattern && std::strpbrk(pattern, "*?");
  if (initial.empty()) {
    const char *r = fbx_remembered_dir(wildcard ? pattern : "");
    if (r) initial = r;
    else if (wildcard) {
      initial = current_dir();
      if (initial.empty()) {
        sm_ferr_reset(SM_GETCWD, nullptr);
        return nullptr;
      }
    }
  }
  char *path = nullptr, *ended = nullptr;
  fbx_gui_request req{&path, &ended, initial.empty() ? "." : initial.c_str(), pattern ? pattern : "",
                      title ? title : "", 0};
  if (pi_notify_hook) pi_notify_hook(PI_N_FILE_DIALOG, *flags, &req);
  if (ended) {
    if (*ended) {
      fbx_remember_dir(ended, pattern);
      if (fbx_history_count() == 0 || std::strcmp(fbx_history_entry(0), ended) != 0)
        fd::filebox_history_replace_first(ended);
    }
    sm_ffree(ended);
  }
  *flags = (*flags & ~(FB_BUTTON1 | FB_BUTTON2)) | (req.buttons & (FB_BUTTON1 | FB_BUTTON2));
  return path;
}

// The character-mode box; the path (heap, "" when none was chosen) or null.
char *filebox_window(const char *directory, const char *pattern, const char *title, int *flags) {
  const int system = exe_system_window(1);
  int r = sm_r_at_cur("kmfilebx");
  exe_system_window(system);
  if (r != 0) return nullptr;
  g_box = OpenBox{};
  g_box.mode = *flags;
  g_box.pattern_key = pattern ? pattern : "";
  if (fbx_setup(directory, pattern, title) != 0) {
    fbx_reset(nullptr, 0);
    const int sys = exe_system_window(1);
    sm_close_window();
    exe_system_window(sys);
    return nullptr;
  }
  bool chosen = false;
  const int subdialog = disp_subdialog_flag;
  disp_subdialog_flag = 1;
  std::string path = fbx_loop(&chosen);
  disp_subdialog_flag = subdialog;
  fbx_reset(nullptr, 0);
  int ticks = 0;
  if (chosen) {
    if (sm_n_bitop("status1", BIT_TST, N_SELECTED) > 0) ticks |= FB_BUTTON1;
    if (sm_n_bitop("status2", BIT_TST, N_SELECTED) > 0) ticks |= FB_BUTTON2;
  }
  *flags = (*flags & ~(FB_BUTTON1 | FB_BUTTON2)) | (ticks & *flags);
  const int sys = exe_system_window(1);
  sm_close_window();
  exe_system_window(sys);
  std::vector<char> buf(std::max<size_t>(path.size(), FN_MAX) + 1, 0);
  std::memcpy(buf.data(), path.data(), path.size());
  if (chosen && exe_fi_strip_cwd(buf.data()) < 0) return nullptr;
  size_t n = std::strlen(buf.data());
  char *out = static_cast<char *>(sm_fmalloc(n + 1));
  if (!out) return nullptr;
  std::memcpy(out, buf.data(), n + 1);
  return out;
}

}  // namespace

extern "C" {

int sm_filebox(char *buffer, int length, const char *directory, const char *pattern,
               const char *title, int flags) {
  int f = flags;
  // The box runs its own loop: the debugger and trace hook is off for it and
  // the executive knows the input is the box's.
  char *path = nullptr;
  {
    const exe_event_fn debugger = exe_event_hook;
    exe_event_hook = nullptr;
    fw::exe::ModalInput modal(EXE_MODAL_FILE_BOX);
    path = fd::gui() ? filebox_gui(directory, pattern, title, &f) : filebox_window(directory, pattern, title, &f);
    exe_event_hook = debugger;
  }
  if (!path) return -1;
  const size_t n = std::strlen(path);
  int result;
  // A buffer of `length` bytes keeps room for the terminator.
  if (!buffer || length <= 0 || n >= static_cast<size_t>(length)) {
    result = -1;
  } else {
    std::memcpy(buffer, path, n + 1);
    result = n == 0 ? 0 : 1;
  }
  sm_ffree(path);
  if (result >= 0) result |= f & (FB_BUTTON1 | FB_BUTTON2);
  return result;
}

int sm_jfilebox(const char *target, const char *directory, const char *pattern, const char *title,
                int flags) {
  if (!target || !*target) return -1;
  edit_item_ref ref;
  edit_ref_init(&ref);
  edit_item_ref *r = vorl_var_find(&ref, target, 0, 0);
  if (!r) r = vorl_var_find(&ref, target, 0, 2);
  if (!r) r = edit_ref_resolve(&ref, target, 0, 0, 0, 0);
  if (!r) return -1;
  char buf[FN_MAX];
  buf[0] = 0;
  int result = sm_filebox(buf, sizeof buf, directory, pattern, title, flags);
  if (result > 0 && (result & 0x0F) == 1 && edit_ref_store(r, buf) < 0) result = -1;
  return result;
}

}  // extern "C"
