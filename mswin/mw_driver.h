// The Windows display driver's core: entry, start-up, ini file, event loop,
// keys, timer and the small text helpers. What needs no Win32 is declared
// here too and built on every system.
#pragma once

#include <cstdint>
#include <string>

#include "mswin/mw_globals.h"

extern "C" {

// ---- entry and set-up ----
void sm_pi_mw_setup(const char *name);
int mw_driver_entry(int op, int arg, void *data);
int mw_print_hook(const char *text, int line_end);

// ---- ini file ----
// One value of the driver's ini file (mw_globals' ini path), read whole; in
// a shared buffer valid until the next read. Default null: "".
const char *mw_ini_read(const char *section, const char *key, const char *def);
// Takes the ini option out of the arguments and sets the ini names.
void mw_choose_ini(int *argc, char **argv);
// Application name and ini path from a file name, given to the engine too.
void mw_set_ini_names(const char *name);
int mw_read_options(void *options);
int mw_palette_colors(int slots, char **out);
int mw_alias_open(int list, void *out_cursor);
int mw_alias_next(int list, void *pair);
int mw_alias_free(void *pair);
int mw_alias_close(void *cursor);
void mw_setup_from_ini(void);
// "FrameTitle", "3D", "PaletteUse", "KeepInMDI" into mw_globals; 1 when the
// application palette is wanted.
int mw_read_general_options(void);
int mw_help_install(void);
// Whether the ini file asks for the application palette (palette colour
// sections).
int mw_palette_wanted(void);
// The configured text of basic colour `index` (0-15), from the section that
// matches the palette state.
const char *mw_palette_color_text(int index);

// ---- keys and timer ----
struct pi_key_row;
int mw_key_tables(int op, void *data);
// The codes a key-down queues: 0 when none, else 3 (0, key, modifiers|1).
// Modifiers: 2 Shift, 4 Ctrl, 8 Alt.
int mw_vk_codes(int vk, int modifiers, int codes[3]);
// The Alt-letter rule: the ALT key to queue, or 0 when the key is left to
// Windows. `mnemonic` answers 1 for a character that is a menu-bar mnemonic.
int mw_alt_letter(int c, int (*mnemonic)(int c));
// What a system key-down (WM_SYSKEYDOWN) becomes. vk: the virtual key;
// alt_held: the message's Alt context bit; c: the character of vk.
enum {
  MW_SYS_QUEUE_ALT = 1,    // queue *alt_key; the message goes on untranslated
  MW_SYS_TO_WINDOWS,       // left to Windows: translated (WM_SYSCHAR follows)
  MW_SYS_KEY_MENU,         // Alt+Space: the frame's system menu
  MW_SYS_CLOSE_FRAME,      // Alt+F4: translated for the frame, which closes
  MW_SYS_AS_KEYDOWN,       // F10: like a key-down, not dispatched
  MW_SYS_TRANSLATE         // queue the virtual key's codes; dispatched
};
int mw_syskey_action(int vk, int alt_held, int c, int (*mnemonic)(int c), int *alt_key);
// Whether the accelerator table is skipped for a key: in design mode, or,
// with the executive hook installed, on a screen without a name, "rwedit",
// or "mbe" when the hook answers its op 18 with non-zero.
int mw_accelerators_skipped(int design_mode, const char *name, int (*executive)(int op, void *screen));
// The same for the current screen and the installed executive hook.
int mw_accelerators_skipped_now(void);
// The MDI key filter for a Ctrl+Tab key-down (shift: with Shift held): 1
// keeps the key from the MDI client (the engine gets NCARD or PCARD), 0 lets
// the client switch windows.
int mw_mdi_ctrl_tab_filter(int shift);
// A timer of `total_ms`: the first Windows period; the rest in *remainder.
int mw_timer_first_period(long long total_ms, long long *remainder);
// At expiry: the next period (0: the timer ends); *remainder updated.
int mw_timer_next_period(long long *remainder);

// ---- text helpers ----
// Measures count characters of text (with one tab stop of tab_width when
// that is not 0): width and height. The driver sets it to its GDI measure.
typedef int (*mw_text_measure_fn)(void *dc, const char *text, int count, int tab_width, int *cx,
                                  int *cy);
extern mw_text_measure_fn mw_text_measure;
int mw_text_extent_tabs(void *dc, const char *text, int count, int *size, int tab_width);
int mw_chars_fitting_width(void *dc, int target, const char *text, int count, int tab_width);
void mw_escape_label_text(const char *text, char *out, int mnemonic);
char *mw_trim_blanks(char *text, int skip_leading);
void mw_help_for_field(void *widget, int field, const char *text);
void mw_bitmap_size(void *bitmap, int *width, int *height);
void *mw_system_bitmap(int id);
void mw_rect_grow_bottom(void *rect, int amount);
void mw_rect_grow_right(void *rect, int amount);

// ---- start-up, event loop (Windows) ----
int mw_init(void *startup);
int mw_term(void);
int mw_fonts_init(void);
int mw_font_property(int set, void *request);
int mw_intro_pixmap_name(void *out);
int mw_driver_kind(void);
int mw_event_step(int wait);
void sm_mw_install_msg_callback(int (*fn)(void *msg, void *arg), void *arg);
void mw_set_dialog_msg_callback(int (*fn)(void *msg, void *arg), void *arg);
void mw_clear_dialog_msg_callback(void *widget);
int mw_timer_start(int ticks);
int mw_spawn(const char *command, int hidden);
int mw_msg_filter_install(int on);
// The clean-up at process exit (once).
void mw_cleanup(void);
int mw_activex_key_filter(void *msg, void *dialog);
// Ends a mouse press whose button is no longer held.
void mw_end_mouse_press(void);
// The application-modal state around a dialog: 1 enters it (the frame
// disabled, focus and wait cursor kept) and answers the dialog's owner
// (the window active when called, else the frame); 0 leaves it and answers
// the frame. The application's host hook hears of both (RT_HOST_MODAL).
// The calls nest in pairs: each leave puts back its own enter's focus and
// wait cursor, and the frame is enabled by the leave of the enter that
// disabled it.
void *mw_app_modal(int on);
// The saved states forgotten (the driver's end).
void mw_app_modal_reset(void);
}

namespace fw::mswin {

// The driver's globals beyond mw_globals' own record.
struct DriverState {
  long long timer_remainder = 0;  // ms still to run after the current period
  int (*user_cb)(void *, void *) = nullptr;
  void *user_arg = nullptr;
  int (*dialog_cb)(void *, void *) = nullptr;
  void *dialog_arg = nullptr;
  std::string ini_value;      // the reader's shared buffer
  std::string app_font_spec;  // the application font, as its font text names it
  bool app_font_read = false;
  bool save_state = false;    // "SaveStateOnExit"
  bool palette = false;       // the application palette is in use
  bool qap = false;           // the test agent runs
  bool cleanup_registered = false;
  bool cleaned = false;
  int timer_period_ms = 60000;  // longest Windows period (tests lower it)
  std::string windows_dir;      // in place of the system's (tests)
  std::string program_dir;      // in place of the program's own folder (tests)
  bool ini_optional = false;    // the ini file is the engine's default, chosen for want of
                                // another: when it is absent, the defaults serve silently
};
DriverState &state();

// Heap copy with the engine's allocator (freed with sm_ffree).
char *heap_copy(const char *text);
// Sets one of mw_globals' heap strings.
void set_text(char *&field, const char *value);

}  // namespace fw::mswin
