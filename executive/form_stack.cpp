// Form stack and executive loop.
#include "executive/screen_hooks.h"
#include "executive/start_hook.h"
#include "executive/executive_state.h"
#include "executive/form_stack.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "display/help_screens.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/reference_scan.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "display/screen_menus.h"
#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/util/text_scan.h"
#include "script/vorl_call.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

// Option set to 1 for the length of each sm_input() call in exe_loop(). The value it had before is
// put back afterwards and also passed to exe_key_ctrl(), which closes the submenu when that value
// was 0.
constexpr int kOptionInLoop = 13;

// Indexed by slot. The three thin calls at the end of the file use slot EXE_HOOK_EXECUTIVE; while
// it is null the two control string calls answer -1 and exe_open_spec_hooked() opens the screen
// directly.
exe_open_hook_fn g_open_hooks[2] = {nullptr, nullptr};

// Form-stack names are compared with the screen-file extension (option
// string 0) added to a name without one, so that "main" and "main.ext" name
// one entry. Entries keep the name as noted, which reopens the same screen.
bool expand_name(char *out, const char *name) {
  // `out` must hold FN_MAX + 1 bytes, as the callers' buffers do, so a longer name is refused
  // before it is expanded.
  if (!name || std::strlen(name) > FN_MAX) return false;
  const char *ext = cfg_term_value(cfg_option_value(SO_FEXTENSION), 1);
  const bool add = ext && *ext;
  return rt_make_file_name_into(out, name, nullptr, add ? ext : nullptr, add ? FN_ADD_IF_NONE : 0) != nullptr;
}

// A null name, or one that cannot be expanded, matches nothing, not even itself.
bool same_form(const char *a, const char *b) {
  char ea[FN_MAX + 1], eb[FN_MAX + 1];
  return a && b && expand_name(ea, a) && expand_name(eb, b) && rt_name_compare(ea, eb) == 0;
}

// Searches from the current top towards older entries. Entries above a top lowered by
// exe_form_stack_select() are not seen.
exe_form_stack_entry *find_entry(const char *name) {
  for (exe_form_stack_entry *e = exe_st().form_stack.top; e; e = e->older)
    if (same_form(e->name, name)) return e;
  return nullptr;
}

// exe_form_stack_note() puts -1 in both words of a new entry, so a change in either means that a
// PI_N_VIEW_SAVE call has filled the record.
bool view_saved(const exe_form_stack_entry *e) {
  return e->view[1] != reinterpret_cast<void *>(-1) || e->view[2] != reinterpret_cast<void *>(-1);
}

// Assigns the form group of the current screen and runs a control string
// with that group being opened.
void run_in_group(scr_record *s, const char *text) {
  // A negative group_serial means that the screen has no group yet. It then founds one under its
  // own serial: a screen with serial 12 and group -1 gets group 12, and opening_group is 12 while
  // the string runs. For a form the top entry is updated too, because exe_form_stack_note() copied
  // the group before it was assigned.
  fw::exe::ExitState &st = fw::exe::exit_state();
  int saved = st.opening_group;
  if (s->group_serial >= 0) {
    st.opening_group = s->group_serial;
  } else {
    st.opening_group = s->serial;
    s->group_serial = s->serial;
    if ((s->sflags & SF_FORM) && exe_st().form_stack.top) exe_st().form_stack.top->group_serial = s->serial;
  }
  exe_run_ctrl_string(text);
  st.opening_group = saved;
}

// Whether a script asked the application to exit (positive) or not.
int vorl_exit_state_query() { return vorl_exit_state(0); }

}  // namespace

namespace fw::exe {

ExitState &exit_state() {
  return fw::exe::state().exit;
}

// Shows the message itself; sm_jform() and sm_jclose() then just return 1 and change nothing.
bool busy_refused() {
  if (!inq(EXE_I_INXFORM)) return false;
  sm_fqui_msg(KM_NOJWIN, nullptr);
  return true;
}

// Both hooks are dropped with the entries, so a hook must be set again with exe_set_open_hook()
// before the hooked calls reach the executive.
void reset_form_stack() {
  exe_form_stack_clear();
  exit_state() = ExitState{};
  g_open_hooks[0] = g_open_hooks[1] = nullptr;
}

}  // namespace fw::exe

using namespace fw::exe;

namespace fw::exe {
// Built on the first call, so code that runs during static initialization can use it too.
State &state() {
  static State s;
  return s;
}
}  // namespace fw::exe

extern "C" {

// The previous hook is returned so that the caller can put it back. A null answer can mean an
// empty slot as well as a slot number out of range, in which case nothing is changed.
exe_open_hook_fn exe_set_open_hook(exe_open_hook_fn fn, int slot) {
  if (slot != 0 && slot != 1) return nullptr;
  exe_open_hook_fn old = g_open_hooks[slot];
  g_open_hooks[slot] = fn;
  return old;
}

exe_open_hook_fn exe_open_hook(int slot) { return slot == 0 || slot == 1 ? g_open_hooks[slot] : nullptr; }

int exe_executive_hook(int op, void *argument) { return exe_ctrl_hook(op, argument); }

exe_form_stack_entry *exe_form_stack_top(void) { return exe_st().form_stack.top; }
exe_form_stack_entry *exe_form_stack_bottom(void) { return exe_st().form_stack.bottom; }

// Unlinks the top before freeing it, and clears the new top's `newer` link so that it counts as
// the newest entry. exe_form_stack_clear() selects depth 0 beforehand so that no entry is left
// above the one popped.
void exe_form_stack_pop(void) {
  exe_form_stack_entry *e = exe_st().form_stack.top;
  if (!e) return;
  exe_st().form_stack.top = e->older;
  if (exe_st().form_stack.top) exe_st().form_stack.top->newer = nullptr;
  else exe_st().form_stack.bottom = nullptr;
  sm_ffree(e->name);
  sm_ffree(e);
}

// Starts from the bottom because the current top may have been lowered by an earlier call. Nothing
// is freed and the links stay, so depth 0 gets the newest entry back. With A, B, C from oldest to
// newest, depth 1 gives B and depth 9 stops at A; an empty stack gives null.
exe_form_stack_entry *exe_form_stack_select(int depth) {
  exe_form_stack_entry *t = exe_st().form_stack.bottom;
  while (t && t->newer) t = t->newer;
  for (; t && depth > 0 && t->older; --depth) t = t->older;
  exe_st().form_stack.top = t;
  return t;
}

void exe_form_stack_clear(void) {
  exe_form_stack_select(0);
  while (exe_st().form_stack.top) exe_form_stack_pop();
}

// A name already on the stack unwinds to its entry: with main, list and detail noted, noting main
// again pops the other two. An unknown name becomes the new top. In both cases the top takes over
// the current screen's group.
void exe_form_stack_note(const char *name) {
  if (!name || !*name) return;
  scr_record *s = exe_current_screen();
  if (exe_form_stack_entry *e = find_entry(name)) {
    while (exe_st().form_stack.top != e) exe_form_stack_pop();
    // Gives the reopened form the menu mode that exe_form_stack_sync() stored in its entry.
    if (s) s->sflags |= (e->mode & SF_MENU);
  } else {
    auto *n = static_cast<exe_form_stack_entry *>(mem_zalloc(sizeof(exe_form_stack_entry)));
    char *copy = n ? sm_strdup(name) : nullptr;
    // Covers the failure of either allocation; the stack is still untouched here.
    if (!copy) {
      sm_ffree(n);
      sm_fqui_msg(SM_MALLOC, nullptr);
      return;
    }
    n->name = copy;
    // These values mark an entry that has not been synced yet: sm_jform() moves to no field for it
    // and restores no view.
    n->cur_field = -1;
    n->view[1] = n->view[2] = reinterpret_cast<void *>(-1);
    n->older = exe_st().form_stack.top;
    if (exe_st().form_stack.top) exe_st().form_stack.top->newer = n;
    else exe_st().form_stack.bottom = n;
    exe_st().form_stack.top = n;
  }
  if (s && exe_st().form_stack.top) exe_st().form_stack.top->group_serial = s->group_serial;
}

// Copies the state of the open form into the top entry, so that sm_jform() can bring it back
// later. Screens are searched from the topmost down, passing over those that are not forms or have
// another name. If none matches, the entry keeps its old values.
void exe_form_stack_sync(void) {
  exe_form_stack_entry *top = exe_st().form_stack.top;
  if (!top) return;
  scr_record *s = exe_top_screen();
  for (; s; s = s->next)
    if ((s->sflags & SF_FORM) && s->name && same_form(top->name, s->name)) break;
  if (!s) return;
  if (pi_notify_hook) {
    // The hook gets the whole record, so the screen has to be in word 0 before the call.
    top->view[0] = s;
    pi_notify_hook(PI_N_VIEW_SAVE, 0, top->view);
  }
  top->mode = static_cast<uint8_t>(s->sflags & SF_MENU);
  top->cur_field = s->cur_elem ? s->cur_elem->number : 0;
  const int first_line = vp_first_line(s) == 255 ? 0 : vp_first_line(s);
  const int first_col = vp_first_col(s) == 255 ? 0 : vp_first_col(s);
  top->row = static_cast<uint8_t>(first_line + (s->win_row == 255 ? 0 : s->win_row));
  top->col = static_cast<uint8_t>(first_col + (s->win_col == 255 ? 0 : s->win_col));
  int rows = vp_last_line(s) == 255 ? s->rows : vp_last_line(s) - first_line + 1;
  int cols = vp_last_col(s) == 255 ? s->cols : vp_last_col(s) - first_col + 1;
  top->view_rows = static_cast<uint8_t>(rows >= s->rows ? 0 : rows);
  top->view_cols = static_cast<uint8_t>(cols >= s->cols ? 0 : cols);
  top->first_line = static_cast<uint8_t>(first_line);
  top->first_col = static_cast<uint8_t>(first_col);
  top->group_serial = s->group_serial;
}

// Returns 0 when the form is open, 1 when refused as busy, -1 when there is no usable name or no
// current screen afterwards, and otherwise the result of the open. The sync comes first because
// the form being left must be recorded while it is still the top entry.
int sm_jform(const char *text) {
  if (busy_refused()) return 1;
  exe_form_stack_sync();
  const char *p = txt_skip_space(text ? text : "");
  // The position list is scanned here just to find the name behind it. The values are not used,
  // since exe_open_at_spec() gets the whole text, list included.
  if (*p == '(') {
    int values[6], relative[6];
    const char *q = p;
    if (txt_scan_position_list(&q, values, relative, 0, 0, 6) >= 0) p = txt_skip_space(q);
  }
  if (!*p) return -1;
  char name[FN_MAX + 1];
  if (!expand_name(name, p)) return -1;
  exe_form_stack_entry *e = find_entry(name);
  // A form still on the stack is opened with the position and viewport it was last synced with.
  if (e)
    exe_open_opts_viewport(e->row, e->col, e->view_rows, e->view_cols, e->first_line, e->first_col);
  std::string spec(text);
  const char *cursor = spec.c_str();
  int r = exe_open_at_spec(&cursor, 2);
  if (r != 0) return r;
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  e = find_entry(name);
  // Done before the note below. The test for a positive number leaves out both the -1 of a new
  // entry and the 0 of a form without a current field.
  if (e && (e->mode & SF_MENU) && e->cur_field > 0) sm_gofield(e->cur_field);
  scr_record *base = exe_base_screen();
  exe_form_stack_note(base && base->name ? base->name : name);
  // Inside a nested loop the limit is raised past the new form. With serial 8 the level becomes 9,
  // so exe_loop() finds 8 < 9 and returns, leaving the new form to the loop outside. A negative
  // level is left alone.
  if (exit_state().exit_level >= 0) exit_state().exit_level = s->serial + 1;
  // Looked up again because the note may have freed entries or added this one.
  e = find_entry(name);
  if (pi_notify_hook && e && view_saved(e)) {
    // The record still names the screen of the earlier opening, so the newly opened one replaces
    // it before the restore.
    e->view[0] = base;
    pi_notify_hook(PI_N_VIEW_RESTORE, 0, e->view);
  }
  return 0;
}

// Returns 1 when a control string was run, which sends exe_loop() back to its start, and 0 when
// the loop should handle the key itself.
int exe_key_ctrl(int key, int previous_option) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  if (bridge_screen_hook) {
    // The serial is compared as well as the pointer, because a new screen may occupy the memory of
    // one that the hook closed. If the screen changed, the key is not looked up here.
    const int32_t serial = s->serial;
    bridge_screen_hook(BRIDGE_SCREEN_KEY, s, key);
    if (exe_current_screen() != s || s->serial != serial) return 0;
  }
  char buffer[256];
  buffer[0] = '\0';
  bool have = false;
  // Keys from 256 up have control strings of their own. A lower key in menu mode takes its string
  // from the field after the current one: on field 4, the text of field 5 is run. Either text is
  // copied, cut at 255 characters, so that running it does not depend on where it was stored.
  if (key >= 256) {
    if (const char *c = exe_find_ctrl(key)) {
      std::strncpy(buffer, c, 255);
      buffer[255] = '\0';
      have = true;
    }
  } else if (s->cur_elem && s->cur_elem->field->widget_type == WT_DATA && (s->sflags & SF_MENU)) {
    if (const char *c = sm_fptr(s->cur_elem->number + 1)) {
      std::strncpy(buffer, c, 255);
      buffer[255] = '\0';
      have = true;
    }
  }
  if (previous_option == 0) sm_submenu_close();
  if (!have) return 0;
  exe_run_ctrl_string(buffer);
  return 1;
}

// Ends in two ways. When the current screen's serial is below exit_level it returns at once and
// the form stack stays, as a nested call needs. On an abort or leave key, or when no screen is
// left, it clears the stack.
int exe_loop(void) {
  ExitState &st = exit_state();
  for (;;) {
    scr_record *s = exe_current_screen();
    if (s && s->serial < st.exit_level) return 0;
    if (s && (s->sflags & SF_JUST_OPENED)) {
      // Cleared before the KEY_AUTO string runs, so that the string runs once per opening. The
      // string may open or close screens, hence the `continue` to read the current screen afresh.
      s->sflags &= ~SF_JUST_OPENED;
      if ((s->sflags & SF_FORM) && s->serial != st.last_noted_serial) {
        exe_form_stack_note(s->name);
        st.last_noted_serial = s->serial;
      }
      if (const char *c = exe_find_ctrl(KEY_AUTO)) {
        std::string text(c);
        run_in_group(s, text.c_str());
        continue;
      }
    }
    int key;
    // An abort goes before a pending key, and a pending key before input. The first two skip
    // exe_key_ctrl() and go straight to the tests below; a pending key is used up by being read.
    if (sm_isabort(ABT_NOCHANGE) == ABT_ON) {
      key = KEY_ABORT;
    } else if (st.pending_key) {
      key = st.pending_key;
      st.pending_key = 0;
    } else {
      int previous = sm_option(kOptionInLoop, 1);
      key = sm_input(0);
      sm_option(kOptionInLoop, previous);
      if (exe_key_ctrl(key, previous)) continue;
    }
    if (key == KEY_ABORT || key == KEY_LEAVE) break;
    if (!exe_current_screen()) break;  // the last form closed
    switch (key) {
      case KEY_CLAPP:
        // The application's control string runs only while vorl_exit_state_query() is negative; in
        // other states the application is closed directly.
        if (const char *c = exe_find_ctrl(key); c && vorl_exit_state_query() < 0) {
          std::string text(c);
          exe_run_ctrl_string(text.c_str());
        } else {
          km_appclose();
        }
        break;
      case KEY_EXIT:
        if (const char *c = exe_find_ctrl(key)) {
          std::string text(c);
          exe_run_ctrl_string(text.c_str());
          break;
        }
        [[fallthrough]];
      case KEY_CLWIN: km_exit(nullptr); break;
      default:
        if (const char *c = exe_find_ctrl(key)) {
          std::string text(c);
          exe_run_ctrl_string(text.c_str());
        }
    }
    if (!exe_current_screen()) break;
  }
  exe_form_stack_clear();
  return 0;
}

int sm_jtop(const char *name) {
  // Undoes any lowered top, so that forms noted from here on are linked above the newest entry.
  exe_form_stack_select(0);
  sm_mnscript_load(1, "smoptmen");
  // A presentation driver has no character-mode system command.
  if (pi_notify_hook) sm_n_mnitem_delete(MNL_APPLIC, "smoptmen", "sm_options_menu", "sm_opt_sys");
  if (rw_hook) rw_hook(RW_OP_TOP, 0, nullptr);
  sm_menu_install(2, 1, "smsysmen", "sm_main_menu");
  if (exe_event_hook) exe_event_hook(-1, 0, const_cast<char *>(name ? name : ""), 0);
  exe_playback_from_environment();
  // A first screen that cannot be opened, with no other screen up, ends the
  // run at once (its message has been shown): there is nothing to run.
  if (name && *name && sm_jform(name) != 0 && !exe_current_screen()) return -1;
  return exe_loop();
}

// Returns 0 when another screen lay under the closed one and -1 when there was none. This is read
// before km_exit(), since the screen record may be gone afterwards.
int sm_jclose(void) {
  if (busy_refused()) return 1;
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  bool below = s->next != nullptr;
  km_exit(nullptr);
  return below ? 0 : -1;
}

exe_start_hook_fn exe_start_hook = nullptr;

int exe_ctrl_hook(int op, void *argument) {
  ExitState &st = exit_state();
  switch (op) {
    case EXE_OP_SCREEN_CTRLS:
      if (argument) {
        auto *ctx = static_cast<exe_ctrl_record_context *>(argument);
        return exe_load_screen_ctrls(ctx->stream, ctx->count);
      }
      // A null argument asks for the current screen's control strings to be freed instead of
      // loaded.
      exe_ctrl_table_free(exe_current_screen());
      return 0;
    case EXE_OP_OPENED: exe_fill_kov_name(); return 0;
    case EXE_OP_CTRL_KEY: {
      const char *c = exe_find_ctrl(argument ? *static_cast<int *>(argument) : 0);
      if (!c) return -1;
      // Copied because the string may close the screen whose table holds it.
      std::string text(c);
      return exe_ctrl_hook(EXE_OP_CTRL_STRING, const_cast<char *>(text.c_str()));
    }
    case EXE_OP_CTRL_STRING: {
      scr_record *s = exe_current_screen();
      int saved_level = st.exit_level;
      // Makes the nested loop last as long as the windows that the string opens. Started from
      // serial 5, the level is 6: a window with serial 6 keeps the loop going, and once it closes
      // 5 < 6 ends it. The old level is put back for the loop outside.
      st.exit_level = s ? s->serial + 1 : 0;
      help_menu_state_save();
      exe_run_ctrl_string(static_cast<const char *>(argument));
      exe_loop();
      help_menu_state_restore();
      st.exit_level = saved_level;
      return 0;
    }
    case EXE_OP_OPEN_SPEC: {
      const char *cursor = static_cast<const char *>(argument);
      int r = exe_open_at_spec(&cursor, 0);
      if (r == 0) {
        if (scr_record *s = exe_current_screen()) {
          int saved = st.opening_group;
          // Assigns the group as run_in_group() does, but leaves the form stack entry alone.
          if (s->group_serial >= 0) {
            st.opening_group = s->group_serial;
          } else {
            st.opening_group = s->serial;
            s->group_serial = s->serial;
          }
          int key = KEY_AUTO;
          if (exe_find_ctrl(KEY_AUTO)) {
            // Cleared because the string is run right here; exe_loop() would otherwise run it a
            // second time.
            s->sflags &= ~SF_JUST_OPENED;
            exe_ctrl_hook(EXE_OP_CTRL_KEY, &key);
          }
          st.opening_group = saved;
        }
      }
      return r;
    }
    case EXE_OP_FREE_CTRLS:
      exe_ctrl_table_free(static_cast<scr_record *>(argument));
      return 0;
    case EXE_OP_JCTL: sm_putjctrl(KEY_JCTL, static_cast<const char *>(argument), 1); return 0;
    default: return 0;
  }
}

int exe_ctrl_key_hook(int key) {
  exe_open_hook_fn h = g_open_hooks[EXE_HOOK_EXECUTIVE];
  return h ? h(EXE_OP_CTRL_KEY, &key) : -1;
}

int exe_ctrl_string_hook(const char *text) {
  exe_open_hook_fn h = g_open_hooks[EXE_HOOK_EXECUTIVE];
  return h ? h(EXE_OP_CTRL_STRING, const_cast<char *>(text)) : -1;
}

int exe_open_spec_hooked(const char *text) {
  exe_open_hook_fn h = g_open_hooks[EXE_HOOK_EXECUTIVE];
  if (h) return h(EXE_OP_OPEN_SPEC, const_cast<char *>(text));
  const char *cursor = text;
  return exe_open_at_spec(&cursor, 0);
}

}  // extern "C"
