// Character-mode menu driver: the bar on the top row, pull-downs and
// popups as generated menu screens run by the input loop, and the keys that
// reach them.
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/menu_images.h"
#include "display/menu_internal.h"
#include "display/process_state.h"
#include "executive/executive.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "executive/navigation.h"
#include "executive/key_names.h"
#include "executive/keys.h"
#include "executive/local_data_blocks.h"
#include "executive/modal_state.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "script/registry.h"

namespace fw::menus::driver {

namespace {

namespace img = fw::menus::images;

constexpr int kMdbl = 305, kClapp = 258, kExit = 259;
enum { OPT_IN_VARROW = 8, OPT_IN_HARROW = 9, OPT_IN_MNUFOLD = 11, OPT_IN_SUBMENU = 13, OPT_EXPHIDE = 38,
       OPT_MB_LINES_PROT = 62, OPT_MB_SYSTEM = 63 };

struct CacheEntry {
  std::string name;
  menu_record *menu;
  int style;
  std::vector<uint8_t> image;
};

// What a running menu changes, put back when it ends.
struct InputSave {
  bool saved = false;
  uint8_t routing[69] = {};
  int exit_xlate = 0;
  int options[5] = {};
  int quiet = 0, filter = 0, ldb = 0, status = 0, inxform = 0;
  int modal = 0;  // the executive's modal-input word before the run
  // Hooks suspended while the menu runs (their names stay their installer's).
  struct Hook {
    int kind;
    reg_func_entry row;
  };
  std::vector<Hook> hooks;
  int submenus = 0, submenu_flag = 0;  // the executive's open-submenu count and flag
  int subdialog = 0;                   // disp_subdialog_flag before the menu
  // The form under the menu: its entered field, occurrence, group, grid,
  // grid row and tab card, cleared while the menu runs, and its flag word.
  scr_record *form = nullptr;
  int32_t form_serial = 0;
  int32_t entered[3] = {};
  obj_box *grid = nullptr;
  void *grid_state[2] = {};
  uint32_t sflags = 0;
};

// The driver's state.
struct Driver {
  int mode = -1;                         // -1 none, 0 the bar, 1 a popup
  int style[2] = {img::BAR, img::LIST};  // layout style per mode
  scr_record *bar = nullptr;             // the bar window, kept aside from the stack
  std::vector<scr_record *> above;       // windows kept aside above the bar (op 9)
  bool bar_on_stack = false;
  menu_install_slot *shown[2] = {};      // the install shown in each mode
  std::vector<CacheEntry> cache[2];
  InputSave input;
  int saved_submenus = 0;
  int result = 0;                        // the word ops hand back
  bool show_pending = false;             // a new active bar waits to be built
} d;

const int kMenuRouting[][2] = {
    {256, 2},  {258, 2},  {259, 1},  {260, 3},  {261, 1},  {262, 1},  {264, 21}, {265, 13}, {266, 17},
    {267, 13}, {268, 1},  {272, 1},  {275, 17}, {276, 17}, {278, 1},  {279, 1},  {280, 1},  {281, 1},
    {282, 17}, {283, 17}, {286, 1},  {287, 1},  {290, 2},  {291, 2},  {292, 2},  {293, 2},  {294, 17},
    {295, 2},  {296, 2},  {297, 1},  {305, 2}};

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

int mode_index() { return d.mode == 1 ? 1 : 0; }

void cache_clear(int mode) { d.cache[mode].clear(); }

const std::vector<uint8_t> *cache_find(const std::string &name, menu_record *menu, int style) {
  auto &c = d.cache[mode_index()];
  if (menu && (menu->state & MNST_CHANGED)) {
    std::erase_if(c, [&](const CacheEntry &e) { return e.name == name; });
    return nullptr;
  }
  for (const CacheEntry &e : c)
    if (e.name == name && e.menu == menu && e.style == style) return &e.image;
  return nullptr;
}

const std::vector<uint8_t> *cache_store(const std::string &name, menu_record *menu, int style,
                                        std::vector<uint8_t> image) {
  auto &c = d.cache[mode_index()];
  std::erase_if(c, [&](const CacheEntry &e) { return e.name == name && e.menu == menu && e.style == style; });
  if (menu) menu->state &= ~MNST_CHANGED;
  c.push_back({name, menu, style, std::move(image)});
  return &c.back().image;
}

// The window list is made anew; images that show it are built again.
void regenerate_window_items() {
  for (const CacheEntry &e : d.cache[mode_index()])
    if (e.menu && (e.menu->state & MNST_WINDOW_LIST)) e.menu->state |= MNST_CHANGED;
  img::generate_window_items();
}

// Input state while a menu runs.
void input_enter() {
  InputSave &s = d.input;
  if (s.saved) return;
  s.saved = true;
  for (int k = 0; k < 69; ++k) {
    const int key = 256 + k + (k >= 48 ? 1 : 0);
    s.routing[k] = static_cast<uint8_t>(key_routing(key));
    sm_keyoption(key, KEY_ROUTING, 0);
    sm_keyoption(key, KEY_GROUP, 0);
  }
  for (const auto &r : kMenuRouting) {
    sm_keyoption(r[0], KEY_ROUTING, r[1] & 3);
    sm_keyoption(r[0], KEY_GROUP, r[1] & 0xFC);
  }
  s.exit_xlate = sm_keyoption(kExit, KEY_XLATE, KEY_MNBR_CODE);
  const int ids[5] = {OPT_IN_VARROW, OPT_IN_HARROW, OPT_IN_MNUFOLD, OPT_IN_SUBMENU, OPT_EXPHIDE};
  const int values[5] = {4, 6, 6, 1, 0};
  for (int k = 0; k < 5; ++k) s.options[k] = sm_option(ids[k], values[k]);
  s.quiet = exe_system_window(1);
  // The menu's own loop: timers rest and the menu screens install no menus.
  s.modal = exe_modal_input_set(exe_modal_input_word() | EXE_MODAL_MENU | EXE_MODAL_NO_MENUS);
  s.status = mline_status_enable(1);
  s.filter = sm_keyfilter(0);
  s.ldb = sm_dd_able(0);
  // The key-change, default field, screen and group functions (and the
  // asynchronous one while I_INXFORM is set) sleep while the menu runs.
  s.inxform = sm_inquire(I_INXFORM);
  std::vector<int> kinds = {5, 100, 101, 103};
  if (s.inxform) kinds.push_back(13);
  s.hooks.clear();
  for (int kind : kinds)
    if (reg_func_entry *row = reg_hook(kind)) {
      InputSave::Hook h{kind, *row};
      int none = 0;
      sm_install(kind, nullptr, &none);
      s.hooks.push_back(std::move(h));
    }
  sm_iset(I_INXFORM, 0);
  exe_submenu_state_get(&s.submenus, &s.submenu_flag);
  exe_submenu_state_set(0, 1);
  s.subdialog = disp_subdialog_flag;
  disp_subdialog_flag = 1;
  s.form = exe_current_screen();
  if (scr_record *f = s.form) {
    s.form_serial = f->serial;
    s.entered[0] = f->cur_elem_no;
    s.entered[1] = f->cur_occ;
    s.entered[2] = f->cur_group_no;
    s.grid = f->cur_grid;
    s.grid_state[0] = f->grid_state[0];
    s.grid_state[1] = f->grid_state[1];
    s.sflags = f->sflags;
    f->cur_elem_no = f->cur_occ = f->cur_group_no = 0;
    f->cur_grid = nullptr;
    f->grid_state[0] = f->grid_state[1] = nullptr;
  }
  d.mode = 0;
}

// The form's entered values come back to it while it is still open; its
// pending repaint marks stay as the menu run left them.
void restore_form(InputSave &s) {
  scr_record *f = s.form;
  s.form = nullptr;
  if (!f || !exe_window_alive(s.form_serial)) return;
  scr_record *w = exe_current_screen();
  while (w && w != f) w = w->next;
  if (!w) return;
  constexpr uint32_t kLive = SF_REDISPLAY | SF_CHANGED_WHOLE | SF_KEY_CONSUMED | SF_GEOMETRY_CHANGED;
  f->cur_elem_no = s.entered[0];
  f->cur_occ = s.entered[1];
  f->cur_group_no = s.entered[2];
  f->cur_grid = s.grid;
  f->grid_state[0] = s.grid_state[0];
  f->grid_state[1] = s.grid_state[1];
  f->sflags = (s.sflags & ~kLive) | (f->sflags & kLive);
}

void input_leave() {
  InputSave &s = d.input;
  if (!s.saved) return;
  for (int k = 0; k < 69; ++k) {
    const int key = 256 + k + (k >= 48 ? 1 : 0);
    sm_keyoption(key, KEY_ROUTING, s.routing[k] & 3);
    sm_keyoption(key, KEY_GROUP, s.routing[k] & 0xFC);
  }
  sm_keyoption(kExit, KEY_XLATE, s.exit_xlate);
  const int ids[5] = {OPT_IN_VARROW, OPT_IN_HARROW, OPT_IN_MNUFOLD, OPT_IN_SUBMENU, OPT_EXPHIDE};
  for (int k = 0; k < 5; ++k) sm_option(ids[k], s.options[k]);
  exe_system_window(s.quiet);
  exe_modal_input_set(s.modal);
  mline_status_enable(s.status);
  sm_keyfilter(s.filter);
  sm_dd_able(s.ldb);
  for (InputSave::Hook &h : s.hooks) {
    int one = 1;
    sm_install(h.kind, &h.row, &one);
  }
  s.hooks.clear();
  sm_iset(I_INXFORM, s.inxform);
  exe_submenu_state_set(s.submenus, s.submenu_flag);
  disp_subdialog_flag = s.subdialog;
  restore_form(s);
  s.saved = false;
  disp_first_row = opt(OPT_MB_LINES_PROT);
  d.mode = -1;
}

void dirty_all() {
  for (scr_record *w = exe_base_screen(); w; w = w->above) disp_dirty_window(w);
  if (d.bar) disp_dirty_window(d.bar);
}

// Takes the bar (and every window above it) off the stack.
void put_aside(bool end_of_run) {
  if (!d.bar || !d.bar_on_stack) return;
  if (end_of_run) {
    while (exe_top_screen() && exe_top_screen() != d.bar) exe_close_top(0);
    if (d.bar->n_elems) {
      exe_set_current_screen(d.bar);
      const uint32_t menu_bit = d.bar->sflags & SF_MENU;
      d.bar->sflags &= ~SF_MENU;
      sm_gofield(1);
      d.bar->sflags |= menu_bit;
    }
    d.above.clear();
  } else {
    d.above.clear();
    while (exe_top_screen() && exe_top_screen() != d.bar) d.above.insert(d.above.begin(), exe_window_pop());
  }
  if (exe_top_screen() == d.bar) exe_window_pop();
  d.bar_on_stack = false;
  input_leave();
  if (end_of_run) mline_update_status();
  dirty_all();
}

void bring_back(bool restore_above) {
  if (!d.bar || d.mode != -1 || d.bar_on_stack) return;
  input_enter();
  regenerate_window_items();
  exe_window_relink(d.bar);
  d.bar_on_stack = true;
  if (restore_above)
    for (scr_record *w : d.above) exe_window_relink(w);
  d.above.clear();
  dirty_all();
}

void close_bar() {
  if (!d.bar) return;
  if (!d.bar_on_stack) {
    d.mode = -1;
    bring_back(false);
  }
  while (exe_top_screen() && exe_top_screen() != d.bar) exe_close_top(0);
  exe_close_top(1);
  d.bar = nullptr;
  d.bar_on_stack = false;
  input_leave();
}

void set_mode(int mode) {
  if (mode == 0) d.show_pending = false;
  if (mode == 0 && d.bar) close_bar();
  d.mode = mode;
  cache_clear(mode == 1 ? 1 : 0);
}

bool screen_in_use() { return rt_started != 0; }

void show_bar() {
  set_mode(0);
  d.mode = -1;
  if (!screen_in_use()) return;
  menu_install_slot *rec = active_record();
  d.shown[0] = rec;
  menu_record *menu = rec ? rec->menu : img::null_menu();
  if (rec) rec->flags &= ~MNIS_CHANGED;
  d.mode = 0;
  d.style[0] = img::BAR;
  std::vector<uint8_t> more;
  std::vector<uint8_t> image = img::build_bar(menu, rec, img::current_settings(), &more);
  const std::string name = menu && menu->name ? menu->name : "_null_menu";
  if (image.empty()) image = img::build_bar(img::null_menu(), rec, img::current_settings(), nullptr);
  cache_store(name, menu, img::BAR, std::move(image));
  if (!more.empty()) cache_store("More_Menu", nullptr, img::LIST, std::move(more));
  // The bar window opens on the top row, quietly.
  const int saved_rows = disp_first_row;
  disp_first_row = 0;
  const int quiet = exe_system_window(1);
  void *opts = exe_opts_save();
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
  scr_record *before = exe_current_screen();
  const int rc = sm_r_window(name.c_str(), 0, 0);
  exe_opts_restore(opts);
  exe_system_window(quiet);
  disp_first_row = saved_rows;
  scr_record *opened = exe_current_screen();
  if (rc == 0 && opened && opened != before) {
    opened->sflags |= SF_MENU;
    d.bar = opened;
    d.bar_on_stack = true;
    d.mode = -1;
    put_aside(false);
  } else {
    d.bar = nullptr;
  }
  d.mode = -1;
  d.style[0] = img::LIST;
  disp_first_row = opt(OPT_MB_LINES_PROT);
}

// The system items of the viewport menu follow the current form.
void update_system_items() {
  scr_record *s = exe_current_screen();
  const bool form = s != nullptr;
  const bool resize = form && (s->sflags & 0x18000) != 0x10000;
  const bool next = form && s->next != nullptr;
  const char *script = "smsysmen", *menu = "sm_viewport_menu";
  sm_n_mnitem_change(MNL_APPLIC, script, menu, "sm_vp_move", MNI_ACTIVE, form, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, script, menu, "sm_vp_offset", MNI_ACTIVE, form, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, script, menu, "sm_vp_resize", MNI_ACTIVE, resize, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, script, menu, "sm_vp_next", MNI_ACTIVE, next, nullptr);
}

bool system_item_shown() { return opt(OPT_MB_SYSTEM) == 0; }

int run_bar() {
  if (!d.bar) return 0;
  update_system_items();
  bring_back(false);
  int result = 0;
  for (;;) {
    const int key = sm_input(IN_MENU);
    const bool pending = menu_popup_pending();
    if ((key >= 1 && key <= 255) || key == KEY_MNBR_CODE) {
      if (pending) continue;
      result = 0;
      break;
    }
    if (key == kMdbl) {
      ms_inquiry m{};
      sm_ms_state(&m);
      const int row = m.row, col = m.col;
      if (row == 0 && (col == 0 || col == 1) && system_item_shown()) {
        result = kClapp;
        break;
      }
      if (pending) continue;
    }
    result = key;
    break;
  }
  put_aside(true);
  return result;
}

int run_popup() {
  menu_install_slot *rec = nullptr;
  menu_popup_choose(&rec);
  if (!rec || !rec->menu) return 0;
  const bool bar_was_up = d.bar && d.bar_on_stack;
  (void)bar_was_up;
  input_enter();
  d.mode = 1;
  d.shown[1] = rec;
  cache_clear(1);
  regenerate_window_items();
  const menu_popup_request *p = menu_popup_request_get();
  scr_record *base_top = exe_top_screen();
  const int quiet = exe_system_window(1);
  const int rc = sm_r_window(rec->menu->name ? rec->menu->name : "_null_menu", p->row + 1, p->col);
  exe_system_window(quiet);
  int result = 0;
  if (rc == 0 && exe_top_screen() != base_top) {
    exe_top_screen()->sflags |= SF_MENU | SF_SUBMENU;
    const int key = sm_input(IN_MENU);
    if (!((key >= 1 && key <= 255) || key == kExit || key == KEY_MNBR_CODE || key == KEY_LEAVE)) result = key;
    while (exe_top_screen() && exe_top_screen() != base_top) exe_close_top(0);
  }
  input_leave();
  cache_clear(1);
  dirty_all();
  return result;
}

// The install shown now: the popup's while one runs, else the active bar's
// (looked up each time, so a record freed meanwhile is never used).
menu_install_slot *shown_record() { return d.mode == 1 ? d.shown[1] : active_record(); }

// The menu a window being opened shows: the one stored with the chosen
// item of the current menu window, else the shown install's menu.
menu_record *menu_for_open() {
  scr_record *s = exe_current_screen();
  if (d.bar && s && (s->sflags & SF_MENU) && s->cur_elem) {
    int len = 0;
    const uint8_t *h = ext_edit_data(&s->cur_elem->field->ext, 35, &len);
    if (h && len >= 4) return img::menu_of_handle((uint32_t(h[0]) << 24) | (uint32_t(h[1]) << 16) | (h[2] << 8) | h[3]);
  }
  menu_install_slot *rec = shown_record();
  return rec ? rec->menu : nullptr;
}

const std::vector<uint8_t> *image(const char *name) {
  if (!name) return nullptr;
  const std::string n(name);
  const int style = d.style[mode_index()];
  menu_record *menu = menu_for_open();
  if (menu && (!menu->name || n != menu->name)) menu = nullptr;
  if (const auto *i = cache_find(n, menu, style)) return i;
  if (const auto *i = cache_find(n, nullptr, style)) return i;
  // A submenu that cannot be found shows the null menu under its name.
  if (!menu) menu = img::null_menu();
  menu_install_slot *rec = shown_record();
  std::vector<uint8_t> built = img::build(menu, style, rec, img::current_settings());
  if (built.empty()) {
    built = img::build(img::null_menu(), style, rec, img::current_settings());
    menu = img::null_menu();
  }
  return cache_store(n, menu, style, std::move(built));
}

int mnemonic_check(int key) {
  if (d.mode != -1) return key;
  const int split = key_split_modifiers(key);
  const int base = split & ~(JK_SHFT_1 | JK_ALT_1);
  const int lower = base >= 'A' && base <= 'Z' ? base + 32 : base;
  if (lower < 0 || lower > 255 || state().mnemonics[lower] != 1) return key;
  sm_ungetkey(lower);
  return KEY_MNBR_CODE;
}

}  // namespace

void forget(menu_record *menu) {
  for (auto &c : d.cache) std::erase_if(c, [&](const CacheEntry &e) { return e.menu == menu; });
  images::forget(menu);
}

void reset() {
  // A bar kept aside (and what was above it) is on no window stack: it is
  // closed here or lost.
  if (d.bar && !d.bar_on_stack) {
    d.mode = -1;
    bring_back(true);
  }
  if (d.bar) close_bar();
  d.cache[0].clear();
  d.cache[1].clear();
  d = Driver{};
  images::reset();
}

}  // namespace fw::menus::driver

using namespace fw::menus;
using namespace fw::menus::driver;

extern "C" {

void *menu_display_driver(int op, int arg, void *data) {
  switch (op) {
    case MDOP_RUN_BAR:
      menu_display_flush();
      d.result = run_bar();
      return &d.result;
    case MDOP_IMAGE: {
      const auto *i = image(static_cast<const char *>(data));
      return i ? const_cast<uint8_t *>(i->data()) : nullptr;
    }
    case MDOP_SHOW:
      // The bar is built at the next flush: the manager may be called in
      // the middle of reading or closing a screen.
      if (arg == 0) d.show_pending = true;
      else d.result = run_popup();
      return nullptr;
    case MDOP_MODE: set_mode(arg); return nullptr;
    case MDOP_MNEMONIC: d.result = mnemonic_check(arg); return &d.result;
    case MDOP_SEPARATOR:
      d.result = images::separator_char(arg, data ? *static_cast<int *>(data) : 0);
      return &d.result;
    case MDOP_RUN_POPUP: d.result = run_popup(); return &d.result;
    case MDOP_ASIDE:
      if (d.bar_on_stack) {
        exe_submenu_state_get(&d.saved_submenus, nullptr);
        put_aside(false);
      }
      return nullptr;
    case MDOP_BACK:
      if (d.bar && d.mode == -1 && !d.bar_on_stack) {
        bring_back(true);
        int flag = 0;
        exe_submenu_state_get(nullptr, &flag);
        exe_submenu_state_set(d.saved_submenus, flag);
      }
      return nullptr;
    default: return nullptr;
  }
}

int menu_driver_mode(void) { return d.bar_on_stack ? 0 : d.mode; }

int menu_driver_mode_swap(int mode) {
  const int old = d.mode;
  d.mode = mode;
  return old;
}

scr_record *menu_bar_window(void) { return d.bar && !d.bar_on_stack ? d.bar : nullptr; }

const void *menu_driver_image(const char *name, int *length) {
  if (!menu_display_slot || d.mode == -1) return nullptr;
  const auto *i = image(name);
  if (!i) return nullptr;
  if (length) *length = static_cast<int>(i->size());
  return i->data();
}

int menu_key_hook(int key) {
  int mods = 0;
  const int split = key_split_modifiers(key);
  mods = split & (JK_SHFT_1 | JK_CTRL_1 | JK_ALT_1);
  const int base = split & ~(JK_SHFT_1 | JK_CTRL_1 | JK_ALT_1);
  if ((mods & JK_ALT_1) && !(mods & JK_CTRL_1) && base < 256 && menu_display_slot) {
    void *r = menu_display_slot(MDOP_MNEMONIC, key, nullptr);
    return r ? *static_cast<int *>(r) : key;
  }
  if (key == 0 || !menu_manager_slot) return key;
  menu_install_slot *rec = active_record();
  if (!rec || !rec->menu || !rec->root) return key;
  // Depth first through the bar and the menus shown under it.
  struct Walk {
    menu_install_slot *rec;
    int key;
    menu_entry *find(menu_record *m) {
      if (!m || (m->state & MNST_VISITED)) return nullptr;
      m->state |= MNST_VISITED;
      menu_entry *hit = nullptr;
      for (menu_entry *i = m->items; i && !hit; i = i->next) {
        if (!(i->flags & MNF_ACTIVE)) continue;
        if (i->type == MI_SUBMENU) hit = find(menu_under(i, rec));
        else if (i->accel == key && (i->flags & MNF_ACCEL_ACTIVE)) hit = i;
      }
      m->state &= ~MNST_VISITED;
      return hit;
    }
  } walk{rec, key};
  menu_entry *item = walk.find(rec->menu);
  if (!item || !item->control) return key;
  if (exe_open_hook_fn h = exe_open_hook(EXE_HOOK_EXECUTIVE)) {
    h(EXE_OP_JCTL, item->control);
    return KEY_JCTL;
  }
  return key;
}

void menu_display_flush(void) {
  if (!d.show_pending || d.mode != -1 || d.bar_on_stack) return;
  d.show_pending = false;
  show_bar();
}

void menu_bar_rows_init(void) {
  if (!pi_notify_hook && menu_display_slot) disp_first_row = 1;
}

}  // extern "C"
