// The built-in control functions every application can bind.
#include <initializer_list>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/window_size.h"
#include "display/menus.h"
#include "display/display.h"
#include "display/message_box.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_values.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "foundation/setup.h"
#include "foundation/util/text_scan.h"
#include "script/registry.h"
#include "script/vorl_call.h"

using namespace fw::exe;

namespace {

// Bounds the key array in km_keys; text beyond this many keys is ignored.
constexpr int kMaxQueuedKeys = 20;
constexpr int kYesNoQuestion = 36;
constexpr int kSystemStatus = 32992;  // SM_1STATS: the status text while a system dialog is up
constexpr int kNormalAttr = 7;

void background_status(bool on) {
  if (!on) {
    sm_setbkstat("", kNormalAttr);
    return;
  }
  const char *text = sm_msg_get(kSystemStatus);
  sm_setbkstat(text ? text : "", kNormalAttr);
}

// Control functions get the whole call text, their own name included, and this steps over the
// name. An opening parenthesis is left in place: "sm_sleep(5)" gives "(5)" and "sm_sleep 5" gives
// "5". Null counts as empty text.
const char *skip_name(const char *text) {
  const char *p = txt_skip_space(text ? text : "");
  while (*p && *p != ' ' && *p != '\t' && *p != '(') ++p;
  return txt_skip_space(p);
}

int vorl_exit_state_reset() { return vorl_exit_state(-1); }

// Reads keys of a system dialog until one of the ending keys. The leave key
// ends it too: it comes when the terminal can give no more keys.
int dialog_keys() {
  for (;;) {
    int key = sm_input(0);
    if (key == KEY_CLWIN || key == KEY_EXIT || key == KEY_ABORT || key == KEY_LEAVE || key == KEY_XMIT)
      return key;
  }
}

// Takes the count with or without parentheses. A zero or negative count is returned as it is,
// without sleeping.
int sm_sleep_fn(const char *text) {
  const char *p = skip_name(text);
  if (*p == '(') ++p;
  int n = static_cast<int>(rt_strtol(&p, 0));
  if (n <= 0) return n;
  return pi_io_call(PI_IO_SLEEP, 0, &n);
}

int km_winsize_fn(const char *) { return sm_winsize(); }

int km_appclose_fn(const char *) { return km_appclose(); }
int wselect_fn(int n) { return sm_wselect(n); }

// A plain name binds a function that receives the call text and scans it itself. The "(i)" in the
// wselect row is a prototype, so wselect_fn gets a ready integer instead.
reg_func_entry g_rows[] = {
    {"km_gotop", fw::script::reg_fn(km_gotop), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_system", fw::script::reg_fn(km_system), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_goform", fw::script::reg_fn(km_goform), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_exit", fw::script::reg_fn(km_exit), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_keys", fw::script::reg_fn(km_keys), REG_IMPL_NATIVE, 0, 0, 0},
    {"wselect(i)", fw::script::reg_fn(wselect_fn), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_mnutogl", fw::script::reg_fn(km_mnutogl), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_winsize", fw::script::reg_fn(km_winsize_fn), REG_IMPL_NATIVE, 0, 0, 0},
    {"sm_sleep", fw::script::reg_fn(sm_sleep_fn), REG_IMPL_NATIVE, 0, 0, 0},
    {"km_appclose", fw::script::reg_fn(km_appclose_fn), REG_IMPL_NATIVE, 0, 0, 0},
};

}  // namespace

extern "C" {

int exe_install_ctrl_funcs(void) {
  int count = static_cast<int>(sizeof g_rows / sizeof g_rows[0]);
  return sm_install(PROTO_FUNC, g_rows, &count) ? 0 : -1;
}

int km_gotop(const char *) {
  if (exe_form_stack_entry *b = exe_form_stack_bottom()) {
    // The name is copied so that it does not depend on the stack entry while sm_jform changes
    // forms.
    std::string name = b->name;
    sm_jform(name.c_str());
  }
  return 0;
}

// Closes nothing itself: the outcome is only the pending key, KEY_LEAVE to go or 0 to stay. With a
// missing or empty message text no question is put and KEY_LEAVE is set at once.
int km_appclose(void) {
  const char *text = sm_msg_get(KM_QTERMINATE);
  vorl_exit_state_reset();
  if (text && *text && sm_message_box(text, "", kYesNoQuestion, nullptr) != SM_IDYES)
    exit_state().pending_key = 0;
  else
    exit_state().pending_key = KEY_LEAVE;
  return 0;
}

// Leaves the current form or window together with its group, the screens sharing a serial of 0 or
// more. In order, it tries ending the application, going back to the previous form on the form
// stack, and closing windows. A later stage runs only when the earlier ones did not return.
int km_exit(const char *) {
  scr_record *p = exe_current_screen();
  if (!p) return 0;
  // A submenu is not left on its own account; the screen under it decides what is closed.
  if ((p->sflags & SF_SUBMENU) && p->next) p = p->next;
  const bool form_level_p = (p->sflags & SF_FORM) || !p->next;
  const int g = p->group_serial;
  bool group_ok = true;
  if (!form_level_p) {
    // Walks down from p. A form with p's serial settles the answer as true, even after a mismatch
    // higher up; otherwise one neighbouring pair with different serials, or a negative serial with
    // a screen under it, makes it false. A window of serial 5 over a form of serial 4 gives false,
    // so only group 5 is closed further down.
    for (scr_record *w = p; w; w = w->next) {
      if (w->sflags & SF_SUBMENU) continue;
      if ((w->sflags & SF_FORM) && g >= 0 && w->group_serial == g) {
        group_ok = true;
        break;
      }
      if (w->next && (w->group_serial != w->next->group_serial || w->group_serial < 0)) group_ok = false;
    }
  }
  const bool form_level = form_level_p || group_ok;
  bool one_group = group_ok;
  // Compares neighbours on the form stack, so a stack with a single entry passes without its
  // serial being looked at.
  for (exe_form_stack_entry *e = exe_form_stack_top(); one_group && e && e->older; e = e->older)
    if (e->group_serial < 0 || e->group_serial != e->older->group_serial) one_group = false;
  // Everything left belongs to one group, so leaving it means leaving the application. When the
  // close query returns 0 the screens stay open, and the pending key, which km_appclose may just
  // have set, becomes the result.
  if (one_group && !rt_gui_close_query()) {
    if (exit_state().exit_level == -1) km_appclose();
    return exit_state().pending_key;
  }
  if (form_level && exe_form_stack_top()) {
    // The top entry goes first, then the entries under it from the same group, so that the form
    // reopened below is one from before the group. If the stack runs empty, control falls through
    // to closing the window.
    exe_form_stack_pop();
    while (g >= 0 && exe_form_stack_top() && exe_form_stack_top()->group_serial == g) exe_form_stack_pop();
    if (exe_form_stack_entry *e = exe_form_stack_top()) {
      std::string name = e->name;
      sm_jform(name.c_str());
      return 0;
    }
  }
  sm_close_window();
  if (g >= 0) {
    // Closes what remains of the group. sm_close_window works on the current screen, so another
    // member is selected first.
    for (scr_record *w = exe_top_screen(); w;) {
      if (w->group_serial != g) {
        w = w->next;
        continue;
      }
      if (w != exe_current_screen()) {
        sm_wselect(exe_window_number(w));
        exe_wselect_ring_step(-1);
      }
      // A refused close must end the loop: the search restarts at the top each time and would find
      // the same window again.
      if (sm_close_window() != 0) break;
      // The list has changed after a close, so the walk starts over instead of following an old
      // link.
      w = exe_top_screen();
    }
  }
  return 0;
}

// Queues keys given as quoted strings, one key per character, or as words that sm_key_integer
// turns into one key each. Thus 'ab' followed by a key name queues three keys.
int km_keys(const char *text) {
  const char *p = skip_name(text);
  int keys[kMaxQueuedKeys];
  int n = 0;
  while (*p && n < kMaxQueuedKeys) {
    if (*p == '"' || *p == '\'' || *p == '`') {
      char q = *p++;
      while (*p && *p != q && n < kMaxQueuedKeys) {
        // The backslash is dropped and the next character taken as it is, so an escaped quote does
        // not end the string.
        if (*p == '\\' && p[1] && txt_is_escapable(static_cast<unsigned char>(p[1]))) ++p;
        keys[n++] = static_cast<unsigned char>(*p++);
      }
      // The string may also have stopped at the end of the text or at the key limit, where there
      // is no closing quote to skip.
      if (*p == q) ++p;
    } else {
      char word[64];
      int len = 0;
      while (*p && *p != ' ' && *p != '\t' && len < 63) word[len++] = *p++;
      while (*p && *p != ' ' && *p != '\t') ++p;
      // Only the first 63 characters of a word are looked up; the rest has been skipped so that it
      // is not read as another word.
      word[len] = '\0';
      int key = sm_key_integer(word);
      // A word that yields no positive key number is left out and the others are still queued.
      if (key > 0) keys[n++] = key;
    }
    p = txt_skip_space(p);
  }
  // Pushed back last to first, so that the first key in the text is the next one read.
  for (int i = n - 1; i >= 0; --i) sm_ungetkey(keys[i]);
  return 0;
}

int km_mnutogl(const char *text) {
  const char *p = skip_name(text);
  // Only the first letter of the argument counts, in either case: M gives 1, O gives 2, and
  // anything else, or no argument, gives 3.
  int mode = (*p == 'M' || *p == 'm') ? 1 : (*p == 'O' || *p == 'o') ? 2 : 3;
  sm_mnutogl(mode);
  scr_record *s = exe_current_screen();
  // Records the menu flag as it stands after the toggle, so that the form's stack entry agrees
  // with its screen.
  if (exe_form_stack_top() && s && (s->sflags & SF_FORM))
    exe_form_stack_top()->mode = static_cast<uint8_t>(s->sflags & SF_MENU);
  return 0;
}

int km_goform(const char *) {
  if (!pi_notify_hook) background_status(true);
  const int saved_quiet = windows().quiet_open;
  windows().quiet_open = 1;
  int r = sm_r_at_cur("kmgfrmwi");
  windows().quiet_open = saved_quiet;
  if (r != 0) {
    if (!pi_notify_hook) background_status(false);
    return -1;
  }
  char buffer[2 + 256 + 1];
  char *name = buffer + 2;
  // Stays -1 unless the dialog ends with KEY_XMIT, which is how a cancelled dialog is told from a
  // submitted one.
  int kind = -1;
  int key = dialog_keys();
  if (key == KEY_XMIT) {
    // The fields must be read here, before sm_close_screen takes the dialog away.
    if (sm_n_getfield(name, "sm_open_name") < 0) name[0] = '\0';
    const int g = sm_n_intval("sm_open_group");
    kind = g == 1 ? 1 : g == 2 ? 16 : 0;
  }
  sm_close_screen();
  if (!pi_notify_hook) background_status(false);
  if (kind < 0) return -1;
  const char *n = txt_skip_space(name);
  // Rebuilds the choice as a control string: group 2 with the name cust gives "&&cust", which
  // raises an open sibling or opens a new one. Without a prefix the name is run as a form.
  std::string text = kind == 1 ? "&" : kind == 16 ? "&&" : "";
  text += n;
  exe_run_ctrl_string(text.c_str());
  return 0;
}

int km_system(const char *) {
  const int saved_quiet = windows().quiet_open;
  windows().quiet_open = 1;
  int r = sm_r_at_cur("kmsyswi");
  windows().quiet_open = saved_quiet;
  if (r != 0) return 0;
  // The system bar's items stay out of reach while the prompt is open.
  const char *script = "smsysmen", *bar = "sm_main_menu";
  // Both states are read before the items are disabled below. A negative result means there is no
  // state to put back, and the item is then skipped at the end.
  const int transaction = sm_n_mnitem_get_int(MNL_APPLIC, script, bar, "sm_transaction", MNI_ACTIVE);
  const int database = sm_n_mnitem_get_int(MNL_APPLIC, script, bar, "sm_database", MNI_ACTIVE);
  for (const char *item : {"sm_options", "sm_transaction", "sm_database"})
    sm_n_mnitem_change(MNL_APPLIC, script, bar, item, MNI_ACTIVE, 0, nullptr);
  background_status(true);
  // The "!" stays in front of the field's text, so the buffer is already a control string for a
  // shell command.
  char buffer[1 + 256 + 1] = "!";
  int key = dialog_keys();
  if (key == KEY_XMIT && sm_getfield(buffer + 1, 1) < 0) buffer[1] = '\0';
  sm_close_screen();
  // The prompt is the user's own command line: it runs as typed.
  if (key == KEY_XMIT && buffer[1]) {
    // The option is 0 only while the command runs; the returned value is put back afterwards.
    int saved = sm_option(77, 0);
    exe_run_ctrl_string(buffer);
    sm_option(77, saved);
  }
  // This item is switched on whatever it was before, while the other two get back the states read
  // above.
  sm_n_mnitem_change(MNL_APPLIC, script, bar, "sm_options", MNI_ACTIVE, 1, nullptr);
  if (transaction >= 0) sm_n_mnitem_change(MNL_APPLIC, script, bar, "sm_transaction", MNI_ACTIVE, transaction, nullptr);
  if (database >= 0) sm_n_mnitem_change(MNL_APPLIC, script, bar, "sm_database", MNI_ACTIVE, database, nullptr);
  background_status(false);
  return 0;
}

}  // extern "C"
