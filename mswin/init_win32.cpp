// Start-up and shutdown of the Windows driver: window classes, the MDI frame
// and its client, the intro picture, the application font, the script
// functions, and the clean-up at process exit that writes the frame's
// placement back to the ini file.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/screen_open.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "foundation/hooks/messages.h"
#include "mswin/activex/ax_container.h"
#include "mswin/agent/mw_agent.h"
#include "mswin/mswin.h"
#include "mswin/dde/mw_dde.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_frame.h"
#include "mswin/mw_menus.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/dialogs/mw_help.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/mw_user_api.h"
#include "mswin/services_table.h"
#include "pi/pi.h"
#include "pi/pi_ops.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/pi_tables.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "script/registry.h"

using fw::mswin::state;

namespace {

// The ini section shared by the start-up reads and the write-back at exit, so a placement saved by
// write_placement is what startup_placement reads next time.
const char kOptions[] = "Stelmaran Options";

HWND frame() { return static_cast<HWND>(mw_globals_get()->frame); }
// Falls back to the process's own module when sm_mw_save_main_args has stored no instance, and
// keeps the answer in the globals.
HINSTANCE instance() {
  mw_globals *g = mw_globals_get();
  if (!g->instance) g->instance = GetModuleHandleA(nullptr);
  return static_cast<HINSTANCE>(g->instance);
}

// Tests the first character alone, so "Yes" and "y" both match "yY". The check for an empty value
// is needed because strchr also finds the terminating zero and would report a match.
bool first_in(const char *value, const char *chars) { return *value && std::strchr(chars, *value); }

// Window procedure of the intro picture. Destroying the window is what gives the picture back, so
// whoever closes it needs no release of its own.
LRESULT CALLBACK intro_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DESTROY) {
    mw_globals *g = mw_globals_get();
    // The global is cleared only if it still names this window; a handle to another window stays
    // untouched.
    if (g->intro_window == w) g->intro_window = nullptr;
    img_release(static_cast<img_cache_entry *>(g->intro_image), w);
    g->intro_image = nullptr;
  } else if (m == WM_PAINT) {
    mw_intro_paint(w);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// Registers one window class. A class that already exists counts as success, so registering the
// same name again, as show_intro may do, is harmless.
bool register_class(const char *name, WNDPROC proc, UINT style, int extra, HICON icon, HCURSOR cursor,
                    HBRUSH background) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hInstance = instance();
  wc.hIcon = icon;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Registers the driver's classes before create_frame needs them; answers -1 when one of the three
// main classes fails. With a previous instance set, the whole step is skipped, including the
// colours and the services table.
int register_classes() {
  mw_globals *g = mw_globals_get();
  if (g->previous_instance) return 0;
  // Windows takes a system colour plus one as a class background, since plain 0 would mean no
  // brush. The form and dialog classes have none, so their procedures must paint the background
  // themselves. Their extra bytes hold one pointer-sized value per window.
  if (!register_class("zuvframe", mw_frame_proc, 0, 0, static_cast<HICON>(g->app_icon),
                      static_cast<HCURSOR>(g->arrow_cursor), reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1)) ||
      !register_class("zuvform", mw_mdi_form_proc, CS_DBLCLKS, sizeof(LONG_PTR), nullptr, nullptr, nullptr) ||
      !register_class("zuvdlg", mw_dialog_form_proc, CS_DBLCLKS, sizeof(LONG_PTR), nullptr,
                      static_cast<HCURSOR>(g->arrow_cursor), nullptr))
    return -1;
  mw_3d_colors_init();
  // The support library reaches the driver's state through the services
  // table; its splitter classes come with the driver's.
  mt_register_class(g->instance);
  mw_register_other_classes(g->instance);
  // The table must be filled before the splitter registration on the next line receives it.
  mw_services_fill_driver();
  sm_PiMwRegisterSplitter(instance(), mw_services_table);
  return 0;
}

// The placement the ini file asks for; false when the frame's cannot be read.
bool startup_placement(WINDOWPLACEMENT *wp) {
  mw_globals *g = mw_globals_get();
  // Read before anything can fail, because write_placement looks at this flag at exit.
  state().save_state = first_in(mw_ini_read(kOptions, "SaveStateOnExit", "No"), "yY");
  wp->length = sizeof *wp;
  if (!GetWindowPlacement(frame(), wp)) return false;
  // StartupState wins over StartupSize; if both come back empty, the show command from the
  // program's start is used. An M word other than "Maximized", such as the "Minimized" that
  // write_placement stores, starts the frame minimized without activating it.
  std::string how = mw_ini_read(kOptions, "StartupState", "");
  if (how.empty()) how = mw_ini_read(kOptions, "StartupSize", "Normal");
  if (how.empty()) wp->showCmd = g->show_command;
  else if (how[0] == 'm' || how[0] == 'M')
    wp->showCmd = _stricmp(how.c_str(), "Maximized") == 0 ? SW_SHOWMAXIMIZED : SW_SHOWMINNOACTIVE;
  else wp->showCmd = SW_SHOWNORMAL;
  int a, b;
  RECT &r = wp->rcNormalPosition;
  // The size is applied relative to the current top left corner. With the corner at 100,50, "800
  // 600" gives right 900 and bottom 650. Text without two numbers leaves the system's rectangle
  // alone.
  if (std::sscanf(mw_ini_read(kOptions, "NormalSize", ""), "%d %d", &a, &b) == 2) {
    r.right = r.left + a;
    r.bottom = r.top + b;
  }
  if (std::sscanf(mw_ini_read(kOptions, "NormalPosition", ""), "%d %d", &a, &b) == 2) {
    // Moves the rectangle without changing its size: from 100,50,900,650 the position "10 20"
    // gives 10,20,810,620.
    OffsetRect(&r, a - r.left, b - r.top);
  }
  if (std::sscanf(mw_ini_read(kOptions, "IconPosition", ""), "%d %d", &a, &b) == 2) {
    wp->ptMinPosition = POINT{a, b};
    // Without this flag SetWindowPlacement ignores the minimized position.
    wp->flags |= WPF_SETMINPOSITION;
  }
  return true;
}

// Creates the frame, then the MDI client inside it, and answers -1 if either fails. The frame is
// placed first so that the client can be made to fit its final client area.
int create_frame() {
  mw_globals *g = mw_globals_get();
  g->window_menu = CreatePopupMenu();
  HWND f = CreateWindowExA(0, "zuvframe", g->frame_title ? g->frame_title : "",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance(), nullptr);
  if (!f) return -1;
  // Must be stored before startup_placement runs, which finds the window through frame().
  g->frame = f;
  sm_PiMfcInitToolBar(mw_services_table);
  // A show command of 0 (SW_HIDE) leaves the frame hidden and skips the ini placement, including
  // the reading of SaveStateOnExit.
  if (g->show_command != 0) {
    WINDOWPLACEMENT wp;
    if (startup_placement(&wp)) SetWindowPlacement(f, &wp);
    else ShowWindow(f, g->show_command);
  }
  RECT rc;
  GetClientRect(f, &rc);
  // MDI child windows get command ids from 0xF800 upwards, so the frame's own commands must stay
  // clear of that range.
  CLIENTCREATESTRUCT ccs{static_cast<HMENU>(nullptr), 0xF800};
  HWND c = CreateWindowExA(WS_EX_CLIENTEDGE, "mdiclient", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL | MDIS_ALLCHILDSTYLES, 0,
                           0, rc.right, rc.bottom, f, reinterpret_cast<HMENU>(1), instance(), &ccs);
  if (!c) return -1;
  g->mdi_client = c;
  rt_set_mdi_client(c);
  mw_mdi_client_subclass(c);
  mw_menu_bar_first();
  wc_tooltip_create();
  return 0;
}

BOOL CALLBACK count_monitor(HMONITOR, HDC, LPRECT, LPARAM data) {
  // The enumeration's data argument is the address of the caller's counter; TRUE asks for the next
  // monitor.
  ++*reinterpret_cast<int *>(data);
  return TRUE;
}

// Shows the intro picture if one is named and can be loaded; otherwise start-up goes on without
// it. The use taken by img_load is not dropped here once the window takes the picture: intro_proc
// releases it at WM_DESTROY.
void show_intro() {
  mw_globals *g = mw_globals_get();
  const char *name = nullptr;
  pi_driver_call(PI_OP_INTRO_PIXMAP, 0, &name);
  if (!name || !*name) return;
  img_cache_entry *image = img_load(name, 0);
  if (!image) return;
  register_class("Logo", intro_proc, CS_HREDRAW | CS_VREDRAW, 0, nullptr, nullptr, nullptr);
  mw_intro_create(image, g->frame);
}

// The script functions of the driver, kind 20. Rows hold every function in
// one type; the registry calls each with the arguments of its prototype.
template <typename F>
int (*script_fn(F *f))(void) {
  // Through void (*)(void), the type that holds any function unchecked.
  return reinterpret_cast<int (*)(void)>(reinterpret_cast<void (*)(void)>(f));
}
// One script function: its prototype text, its address with the parameter types cast away, and
// whether its result is thrown away. The compiler cannot check the prototype against the function,
// so both must be changed together.
struct ScriptRow {
  const char *name;
  int (*fn)(void);
  bool discard;
};
const ScriptRow kScriptRows[] = {
    {"sm_com_load_picture(s,i,i)", script_fn(sm_com_load_picture), false},
    {"sm_mail_widget(i,s,s,i)", script_fn(sm_mail_widget), false},
    {"sm_n_mail_widget(s,s,s,i)", script_fn(sm_n_mail_widget), false},
    {"sm_dde_client_connect_cold(s,s,s,s)", script_fn(sm_dde_client_connect_cold), false},
    {"sm_dde_client_connect_hot(s,s,s,s)", script_fn(sm_dde_client_connect_hot), false},
    {"sm_dde_client_connect_warm(s,s,s,s)", script_fn(sm_dde_client_connect_warm), false},
    {"sm_dde_client_disconnect(s,s,s,s)", script_fn(sm_dde_client_disconnect), false},
    {"sm_dde_client_off()", sm_dde_client_off, true},
    {"sm_dde_client_on()", sm_dde_client_on, true},
    {"sm_dde_client_paste_link_cold(s)", script_fn(sm_dde_client_paste_link_cold), false},
    {"sm_dde_client_paste_link_hot(s)", script_fn(sm_dde_client_paste_link_hot), false},
    {"sm_dde_client_paste_link_warm(s)", script_fn(sm_dde_client_paste_link_warm), false},
    {"sm_dde_client_request(s,s,s,s)", script_fn(sm_dde_client_request), false},
    {"sm_dde_execute(s,s,s)", script_fn(sm_dde_execute), false},
    {"sm_dde_poke(s,s,s,s)", script_fn(sm_dde_poke), false},
    {"sm_dde_server_off()", sm_dde_server_off, true},
    {"sm_dde_server_on()", sm_dde_server_on, true},
    {"sm_mw_get_client_wnd()", mw_script_get_client_wnd, false},
    {"sm_mw_get_cmd_show()", sm_mw_get_cmd_show, false},
    {"sm_mw_get_frame_wnd()", mw_script_get_frame_wnd, false},
    {"sm_mw_get_instance()", mw_script_get_instance, false},
    {"sm_mw_get_prev_instance()", mw_script_get_prev_instance, false},
    {"sm_mw_widget(i)", script_fn(mw_script_widget), false},
    {"sm_mwn_widget(s)", script_fn(mw_script_n_widget), false},
    {"sm_mwe_widget(s,i)", script_fn(mw_script_e_widget), false},
    {"sm_mw_PrintScreen(i,i,i,i)", sm_mw_PrintScreen, true},
    {"sm_n_PiMwCopyToClipboard(s)", script_fn(sm_n_PiMwCopyToClipboard), false},
    {"sm_i_PiMwCopyToClipboard(s,i)", script_fn(sm_i_PiMwCopyToClipboard), false},
    {"sm_ii_PiMwCopyToClipboard(s,i,i)", script_fn(sm_ii_PiMwCopyToClipboard), false},
    {"sm_n_PiMwPasteFromClipboard(s)", script_fn(sm_n_PiMwPasteFromClipboard), false},
    {"sm_i_PiMwPasteFromClipboard(s,i)", script_fn(sm_i_PiMwPasteFromClipboard), false},
    {"sm_ii_PiMwPasteFromClipboard(s,i,i)", script_fn(sm_ii_PiMwPasteFromClipboard), false},
    {"sm_mw_DismissIntroPixmap()", sm_mw_DismissIntroPixmap, true},
};

void install_script_functions() {
  constexpr int n = sizeof kScriptRows / sizeof kScriptRows[0];
  // Adding or removing a row stops the build until this count is changed too.
  static_assert(n == 33);
  reg_func_entry rows[n];
  for (int i = 0; i < n; ++i) {
    rows[i] = reg_func_entry{};
    rows[i].name = kScriptRows[i].name;
    rows[i].function = reinterpret_cast<reg_func>(kScriptRows[i].fn);
    rows[i].implementation = REG_IMPL_NATIVE;
    // The flag words 0x800 and 0x2800: arguments are expressions; a
    // discarded result for the functions that answer nothing.
    rows[i].flags = kScriptRows[i].discard ? (REG_F_EXPR | REG_F_DISCARD) : REG_F_EXPR;
  }
  int count = n;
  sm_install(PROTO_FUNC, rows, &count);
}

// Writes one placement key back, only when the section already has it.
void write_back(const char *key, const char *value) {
  // Falls back to the configured ini name when no path was chosen, since the Windows call needs
  // the file named.
  const char *ini = mw_globals_get()->ini_path ? mw_globals_get()->ini_path : cfg_ini_name();
  // "Dummy" is the default handed to the read, so getting it back means the key is absent. A key
  // that really holds that word, in any case, is left alone as well.
  if (_stricmp(mw_ini_read(kOptions, key, "Dummy"), "Dummy") == 0) return;
  WritePrivateProfileStringA(kOptions, key, value, ini);
}

// Needs a living frame window, so it has to run before the frame is destroyed. For a normal
// rectangle of 10,20,810,620 it offers "800 600" as the size and "10 20" as the position, the
// forms startup_placement parses.
void write_placement() {
  if (!state().save_state) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(frame(), &wp)) return;
  // The normal rectangle is kept by Windows even while the frame is maximized or minimized, so
  // state and size are saved independently.
  write_back("StartupState", IsZoomed(frame()) ? "Maximized" : IsIconic(frame()) ? "Minimized" : "Normal");
  char text[64];
  const RECT &r = wp.rcNormalPosition;
  std::snprintf(text, sizeof text, "%d %d", static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
  write_back("NormalSize", text);
  std::snprintf(text, sizeof text, "%d %d", static_cast<int>(r.left), static_cast<int>(r.top));
  write_back("NormalPosition", text);
  std::snprintf(text, sizeof text, "%d %d", static_cast<int>(wp.ptMinPosition.x), static_cast<int>(wp.ptMinPosition.y));
  write_back("IconPosition", text);
}

void cleanup_at_exit() { mw_cleanup(); }

}  // namespace

extern "C" {

// Lets code outside this file save the placement while the frame still exists; mw_cleanup skips
// the write when the window is already gone.
void mw_frame_placement_write(void) { write_placement(); }

// Belongs before mw_init, which uses the instance, previous instance and show command stored here
// to register classes and show the frame.
void sm_mw_save_main_args(void *inst, void *previous, char *command_line, int show) {
  mw_globals *g = mw_globals_get();
  g->instance = inst;
  g->previous_instance = previous;
  g->show_command = show;
  // The whole record for the runtime as well.
  const rt_main_args args{inst, previous, command_line, show};
  rt_main_args_set(&args);
}

// Brings the driver up in dependency order: ini file, image readers, cursors and icon, window
// classes, frame, then everything that needs the frame. Answers -1 when the classes or the frame
// cannot be made; other failures do not stop it.
int mw_init(void *data) {
  mw_globals *g = mw_globals_get();
  // Registered once and before any resource is taken, so that a start that fails halfway is still
  // cleaned up at process exit.
  if (!state().cleanup_registered) {
    std::atexit(cleanup_at_exit);
    state().cleanup_registered = true;
  }
  auto *start = static_cast<pi_startup_rec *>(data);
  // An ini path already set is kept; the command line is consulted only without one.
  if (!g->ini_path && start && start->argc && start->argv) mw_choose_ini(start->argc, *start->argv);
  // Has to come before show_intro and the wallpaper, which load pictures through these readers.
  mw_image_readers_start();
  g->info_dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  g->resource_instance = instance();
  g->arrow_cursor = LoadCursor(nullptr, IDC_ARROW);
  g->wait_cursor = g->help_cursor = nullptr;
  g->dde_data = mem_zalloc(sizeof(dde_state));
  if (!g->dde_data) sm_emsg("Can not allocate memory for Dde Data!");
  mw_setup_from_ini();
  // The application palette, where the display has one.
  if (mw_read_general_options()) mw_palette_create();
  // Loaded ahead of register_classes, which puts the icon and the arrow cursor into the frame's
  // class.
  g->app_icon = LoadIconA(instance(), "zuvicon");
  if (!g->app_icon) g->app_icon = LoadIcon(nullptr, IDI_APPLICATION);
  if (register_classes() != 0) return -1;
  g->accelerators = LoadAcceleratorsA(instance(), "zuvaccel");
  if (create_frame() != 0) return -1;
  int monitors = 0;
  EnumDisplayMonitors(nullptr, nullptr, count_monitor, reinterpret_cast<LPARAM>(&monitors));
  if (monitors > 1) g->flags |= MW_F_MULTI_MONITOR;
  if (g->show_command != 0) show_intro();
  char one[32];
  // Asks the C library for the locale's decimal sign: 1.0 prints as "1.000000" or "1,000000", and
  // the character at index 1 is the sign.
  std::snprintf(one, sizeof one, "%f", 1.0);
  msg_set_decimal_point(one[1]);
  mw_statusbar_start();
  mw_wallpaper_load();
  mw_msg_filter_install(1);
  // Widget margins: twice the multitext control's border; the check box a
  // quarter of the system's check-box bitmap.
  g->metrics->widget_margin_x = g->metrics->widget_margin_y = 2 * mt_border_width();
  int w = 0, h = 0;
  HBITMAP checks = static_cast<HBITMAP>(mw_system_bitmap(32759));
  mw_bitmap_size(checks, &w, &h);
  if (checks) DeleteObject(checks);
  // The bitmap holds four boxes side by side, so a width of 52 gives a box of 13 pixels.
  g->metrics->check_box_size = w / 4;
  const char *atoms[3] = {"extoff", "fncoff", "edioff"};
  // Global atoms are counted by the system and outlive the process, so mw_cleanup deletes each one
  // added here.
  for (int i = 0; i < 3; ++i) g->atoms[i] = GlobalAddAtomA(atoms[i]);
  dde_start();
  mw_ole_init();
  install_script_functions();
  // The flag records a successful start (answer 0), and mw_cleanup stops the service only when it
  // is set.
  if (first_in(mw_ini_read(kOptions, "QAP", "No"), "tTyY1")) state().qap = qap_start() == 0;
  return 0;
}

// Only marks the driver as ending; the resources are freed in mw_cleanup, which also clears the
// mark.
int mw_term(void) {
  mw_globals_get()->flags |= MW_F_ENDING;
  return 0;
}

int mw_intro_pixmap_name(void *out) {
  // Static so that the pointer handed out stays valid after the return; the next call replaces the
  // text.
  static std::string name;
  name = mw_ini_read(kOptions, "IntroPixmap", "");
  if (out) *static_cast<const char **>(out) = name.c_str();
  return 0;
}

int sm_mw_DismissIntroPixmap(void) {
  mw_globals *g = mw_globals_get();
  // DestroyWindow delivers WM_DESTROY before it returns, so intro_proc has already cleared the
  // global and a second call does nothing.
  if (g->intro_window) DestroyWindow(static_cast<HWND>(g->intro_window));
  return 0;
}

// Chooses the application font from its spec: first as a stock font name, then as an alias or a
// direct font description, and at last the default GUI font. It can be called again after the spec
// changes.
int mw_fonts_init(void) {
  mw_globals *g = mw_globals_get();
  // The ini file is read once. The flag also keeps a spec set through mw_font_property from being
  // overwritten.
  if (!state().app_font_read) {
    state().app_font_spec = mw_ini_read("Stelmaran Fonts", "ApplicationFont", "");
    if (state().app_font_spec.empty()) state().app_font_spec = mw_ini_read("Stelmaran Fonts", "SystemFont", "DEFAULT_GUI_FONT");
    state().app_font_read = true;
  }
  // The cached font of the last call goes back to the cache.
  static mw_logfont held{};
  // Tells whether the font in use came from mw_font_acquire and so owes a release. Stock fonts
  // leave it false.
  static bool holding = false;
  if (holding) mw_font_release(&held);
  holding = false;
  HGDIOBJ font = nullptr;
  int stock = 0;
  if (mw_stock_font_lookup(state().app_font_spec.c_str(), &stock, nullptr)) {
    font = GetStockObject(stock);
  } else if (!state().app_font_spec.empty()) {
    const char *spec = pi_alias_lookup(state().app_font_spec.c_str(), pi_get_alias_table());
    mw_logfont lf{};
    // A spec without an alias is used as it stands. If it cannot be parsed or no font is obtained,
    // font stays null and the fallback below applies.
    if (mw_font_spec_to_logfont(&lf, spec ? spec : state().app_font_spec.c_str())) {
      font = mw_font_acquire(&lf);
      if (font) {
        held = lf;
        holding = true;
      }
    }
  }
  if (!font) font = GetStockObject(DEFAULT_GUI_FONT);
  g->app_font = font;
  mw_app_font_changed();
  return 0;
}

// {property code, value}
struct FontPropertyRequest {
  int code;
  // On a read this points into the driver's own string, which the caller must not free and which
  // may become invalid when the property is next set. On a write the text is copied, and null is
  // stored as an empty spec.
  char *value;
};

// Reads or sets a font spec: code 3336 is the application font, and every other code is the status
// font. Setting takes effect at once.
int mw_font_property(int set, void *data) {
  auto *req = static_cast<FontPropertyRequest *>(data);
  if (!req) return 0;
  static std::string status_spec = "SYSTEM_FIXED_FONT";
  std::string &spec = req->code == 3336 ? state().app_font_spec : status_spec;
  if (!set) {
    req->value = const_cast<char *>(spec.c_str());
    return 0;
  }
  spec = req->value ? req->value : "";
  if (req->code == 3336) {
    mw_globals *g = mw_globals_get();
    // Stock objects need no deleting; the GDI cache keeps the others.
    g->app_font = nullptr;
    // Marks the spec as known before mw_fonts_init runs; otherwise a first call there would
    // replace it with the ini file's value.
    state().app_font_read = true;
    mw_fonts_init();
    mw_forms_refresh_fonts();
  } else {
    mw_status_font_set(spec.c_str());
  }
  return 0;
}

// Tears the driver down once, whether called directly or by the exit handler. Handles are set to
// null as they are freed, so later steps cannot use them again.
void mw_cleanup(void) {
  if (state().cleaned) return;
  // Set before the work starts, so that a call arriving during the teardown returns at once.
  state().cleaned = true;
  mw_globals *g = mw_globals_get();
  mw_output_flush();
  sm_PiMfcCleanUp(mw_services_table);
  if (g->info_dc) DeleteDC(static_cast<HDC>(g->info_dc));
  g->info_dc = nullptr;
  if (g->wallpaper) DeleteObject(static_cast<HBITMAP>(g->wallpaper));
  g->wallpaper = nullptr;
  mw_gdi_free_all();
  mw_menus_destroy();
  DestroyCaret();
  wc_tooltip_destroy();
  if (frame() && IsWindow(frame())) {
    // The window's placement can be read only while it exists, so this precedes DestroyWindow.
    write_placement();
    DestroyWindow(frame());
  }
  g->frame = g->mdi_client = nullptr;
  mw_app_modal_reset();
  mw_output_close();
  g->flags &= ~MW_F_ENDING;
  mw_event_step(0);
  mw_msg_filter_install(0);
  if (g->app_icon) DestroyIcon(static_cast<HICON>(g->app_icon));
  g->app_icon = nullptr;
  mw_palette_destroy();
  pi_driver_call(PI_OP_NOTE_SHUTDOWN, 0, nullptr);
  // The container's OLE shutdown lets the shared drop target go too; the
  // driver's end does in any case (a second revoke does nothing).
  ole_revoke_drop_target();
  dde_stop();
  mw_3d_colors_free();
  mw_image_readers_free();
  for (uint16_t &atom : g->atoms) {
    if (atom) GlobalDeleteAtom(atom);
    atom = 0;
  }
  if (state().qap) qap_stop();
  mw_status_layout_free();
}

// Installs the help hook even when no help file is configured; the file name is stored only if the
// ini file gives one.
int mw_help_install(void) {
  reg_install_single(EXTERNAL_HELP_FUNC, reinterpret_cast<reg_func>(sm_mw_winhelp_hook));
  std::string file = mw_ini_read("Stelmaran Help", "HelpFile", "");
  if (file.empty()) return 0;
  // PENDING: Windows driver help (the presentation layer's default help book
  // and help-collection directory).
  const char *found = sm_fi_path(file.c_str());
  // A name that the path search does not find is kept as written.
  fw::mswin::set_text(mw_globals_get()->help_file, found ? found : file.c_str());
  return 0;
}

}  // extern "C"
