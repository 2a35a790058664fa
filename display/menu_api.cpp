// The menu API: every call fills a request, hands it to the menu manager
// and keeps its result as the last menu result.
#include <cstring>
#include <initializer_list>

#include "executive/event_hooks.h"
#include "display/display.h"
#include "display/menu_internal.h"
#include "display/menu_state.h"
#include "executive/keys.h"
#include "executive/window_stack.h"

using namespace fw::menus;

namespace {

// A request naming a menu and, by name or else by number, an item in it.
menu_request request(int scope = 0, const char *script = nullptr, const char *menu = nullptr, int number = -1,
                     const char *item = nullptr, int prop = 0) {
  // Zero-initialised, so ival, sval and record reach the manager as 0 or null unless the caller
  // sets them afterwards.
  menu_request r{};
  r.scope = scope;
  r.script = script;
  r.menu = menu;
  r.item = item;
  // A name takes precedence: with item given, any number passed along becomes -1, so a request
  // never carries both. With neither given, item stays null and number is -1, as in the whole-menu
  // calls.
  r.number = item ? -1 : number;
  r.prop = prop;
  return r;
}

// With no manager the code is returned but not stored, so sm_menu_bar_error still reports the
// result of the previous call. Otherwise the manager's answer is both stored and returned.
int call(int op, int arg, void *data) {
  if (!menu_manager_slot) return MNERR_NOT_SUPPORTED;
  const int rc = menu_manager_slot(op, arg, data);
  state().last_result = rc;
  return rc;
}

// The internal calls: handed on as they are, -3 with no manager, last result untouched.
int forward(int op, int arg, void *data) { return menu_manager_slot ? menu_manager_slot(op, arg, data) : -3; }

// The value kind of a property: 'i', 's', or 0 for an unknown id.
char prop_kind(int prop) {
  // A property has to be listed here before the getters will read it: an id that is missing yields
  // 0, which matches neither 'i' nor 's'. The change calls do not consult this table.
  static const struct {
    int id;
    char kind;
  } kinds[] = {{101, 's'}, {102, 's'}, {103, 'i'}, {104, 'i'}, {105, 'i'}, {111, 's'}, {112, 's'},
               {201, 's'}, {202, 's'}, {203, 's'}, {204, 'i'}, {205, 'i'}, {206, 'i'}, {207, 's'},
               {208, 'i'}, {209, 'i'}, {210, 's'}, {211, 's'}, {212, 'i'}, {213, 's'}, {214, 's'},
               {215, 'i'}, {216, 'i'}, {217, 'i'}, {218, 'i'}, {219, 'i'}, {220, 'i'}, {221, 's'},
               {222, 's'}, {223, 's'}, {224, 's'}, {225, 's'}, {226, 's'}, {227, 's'}, {228, 's'}};
  for (const auto &k : kinds)
    if (k.id == prop) return k.kind;
  return 0;
}

// Tests a property against the getter's type before the manager is asked. Reading property 101, a
// string, through an integer getter stores MNERR_DATA as the last result and returns false.
bool kind_ok(int prop, char want) {
  if (prop_kind(prop) == want) return true;
  state().last_result = MNERR_DATA;
  return false;
}

// The request is taken by value, so the manager writes its answer into this copy's ival. The kind
// is checked before the manager, so a wrong property records MNERR_DATA even when no manager is
// installed, while a missing manager alone leaves the last result as it was. A return of -1 may be
// a failure or a stored value; sm_menu_bar_error tells them apart only when a manager is
// installed.
int get_int(int op, menu_request r) {
  if (!kind_ok(r.prop, 'i')) return -1;
  if (!menu_manager_slot) return -1;
  return call(op, 0, &r) == 0 ? r.ival : -1;
}

// The text is delivered in the one buffer held in the menu state, so the next successful string
// getter overwrites what an earlier one returned; callers that need two values must copy the
// first. The buffer is emptied beforehand so that a value from an earlier call cannot show
// through.
char *get_str(int op, menu_request r) {
  if (!kind_ok(r.prop, 's')) return nullptr;
  if (!menu_manager_slot) return nullptr;
  char *buffer = state().buffer;
  buffer[0] = '\0';
  r.sval = buffer;
  return call(op, 0, &r) == 0 ? buffer : nullptr;
}

// Passes ival and sval on together without checking the property's kind, so choosing the right one
// is left to the manager. The cast is needed because sval also serves the getters as an output
// buffer and is therefore not const.
int change(int scope, const char *script, const char *menu, int number, const char *item, int prop, int ival,
           const char *sval) {
  menu_request r = request(scope, script, menu, number, item, prop);
  r.ival = ival;
  r.sval = const_cast<char *>(sval);
  return call(MNOP_ITEM_CHANGE, 0, &r);
}

// The _any forms: the item is changed in the first scope that has it,
// searched field, screen, application.
int change_any(const char *script, const char *menu, int number, const char *item, int prop, int ival,
               const char *sval) {
  // Checked here because resolve_item is called directly, without passing through the manager slot
  // that call() tests.
  if (!menu_manager_slot) return MNERR_NOT_SUPPORTED;
  for (int scope : {MNL_FIELD, MNL_SCREEN}) {
    // This request is only a probe and carries no property; the menu and link it finds are
    // discarded. Once a scope has the item, change() sends a fresh request there, and its result
    // is final even if it fails: the search does not move on to the next scope.
    menu_request r = request(scope, script, menu, number, item);
    menu_record *m = nullptr;
    menu_entry **link = nullptr;
    if (resolve_item(&r, &m, &link) == 0) return change(scope, script, menu, number, item, prop, ival, sval);
  }
  // Not in field or screen scope: the application's answer stands.
  return change(MNL_APPLIC, script, menu, number, item, prop, ival, sval);
}

}  // namespace

extern "C" {

// Both slots stay null until sm_mncrinit6 runs, and menu_reset clears them again. A null manager
// slot is how the calls below recognise that menus are not available.
menu_hook_fn menu_manager_slot = nullptr;
menu_display_fn menu_display_slot = nullptr;

// Loading and unloading differ from the other calls: the scope travels as the operation's argument
// and the name itself is the data, with no menu_request around it.
int sm_mnscript_load(int scope, const char *name) { return call(MNOP_LOAD, scope, const_cast<char *>(name)); }
int sm_mnscript_unload(int scope, const char *name) { return call(MNOP_UNLOAD, scope, const_cast<char *>(name)); }

int sm_menu_create(int scope, const char *script, const char *menu) {
  menu_request r = request(scope, script, menu);
  return call(MNOP_MENU_CREATE, 0, &r);
}

int sm_menu_change(int scope, const char *script, const char *menu, int prop, int ival, const char *sval) {
  menu_request r = request(scope, script, menu, -1, nullptr, prop);
  r.ival = ival;
  r.sval = const_cast<char *>(sval);
  return call(MNOP_MENU_CHANGE, 0, &r);
}

int sm_menu_delete(int scope, const char *script, const char *menu) {
  menu_request r = request(scope, script, menu);
  return call(MNOP_MENU_DELETE, 0, &r);
}

// The position goes in the request's number, while type and name of the new item share ival and
// sval with the property values of the change calls.
int sm_mnitem_create(int scope, const char *script, const char *menu, int position, int type, const char *name) {
  menu_request r = request(scope, script, menu, position);
  r.ival = type;
  r.sval = const_cast<char *>(name);
  return call(MNOP_ITEM_CREATE, 0, &r);
}

// The existing item that the new one is placed before travels in the request's item field; the new
// item's own name is in sval.
int sm_n_mnitem_create(int scope, const char *script, const char *menu, const char *before, int type,
                       const char *name) {
  menu_request r = request(scope, script, menu, -1, before);
  r.ival = type;
  r.sval = const_cast<char *>(name);
  return call(MNOP_ITEM_CREATE, 0, &r);
}

int sm_mnitem_change(int scope, const char *script, const char *menu, int number, int prop, int ival,
                     const char *sval) {
  return change(scope, script, menu, number, nullptr, prop, ival, sval);
}

int sm_n_mnitem_change(int scope, const char *script, const char *menu, const char *item, int prop, int ival,
                       const char *sval) {
  return change(scope, script, menu, -1, item, prop, ival, sval);
}

int sm_mnitem_delete(int scope, const char *script, const char *menu, int number) {
  menu_request r = request(scope, script, menu, number);
  return call(MNOP_ITEM_DELETE, 0, &r);
}

int sm_n_mnitem_delete(int scope, const char *script, const char *menu, const char *item) {
  menu_request r = request(scope, script, menu, -1, item);
  return call(MNOP_ITEM_DELETE, 0, &r);
}

// The request's scope field carries the mask here, not a scope; the slot is the operation's
// argument.
int sm_menu_install(int slot, int mask, const char *script, const char *menu) {
  menu_request r = request(mask, script, menu);
  return call(MNOP_INSTALL, slot, &r);
}

int sm_menu_remove(int slot) { return call(MNOP_REMOVE, slot, nullptr); }

int sm_menu_get_int(int scope, const char *script, const char *menu, int prop) {
  return get_int(MNOP_MENU_GET, request(scope, script, menu, -1, nullptr, prop));
}

char *sm_menu_get_str(int scope, const char *script, const char *menu, int prop) {
  return get_str(MNOP_MENU_GET, request(scope, script, menu, -1, nullptr, prop));
}

int sm_mnitem_get_int(int scope, const char *script, const char *menu, int number, int prop) {
  return get_int(MNOP_ITEM_GET, request(scope, script, menu, number, nullptr, prop));
}

int sm_n_mnitem_get_int(int scope, const char *script, const char *menu, const char *item, int prop) {
  return get_int(MNOP_ITEM_GET, request(scope, script, menu, -1, item, prop));
}

char *sm_mnitem_get_str(int scope, const char *script, const char *menu, int number, int prop) {
  return get_str(MNOP_ITEM_GET, request(scope, script, menu, number, nullptr, prop));
}

char *sm_n_mnitem_get_str(int scope, const char *script, const char *menu, const char *item, int prop) {
  return get_str(MNOP_ITEM_GET, request(scope, script, menu, -1, item, prop));
}

// Each use defines four functions: by number or by name, with an integer or a string value.
// SCOPED_CHANGE(app, MNL_APPLIC), for example, yields sm_mnitem_change_i_app,
// sm_mnitem_change_s_app and their sm_n_ counterparts. The value not in use is passed as 0 or
// null. MNL_ANY is diverted to change_any, which tries real scopes in turn.
#define SCOPED_CHANGE(suffix, scope)                                                                            \
  int sm_mnitem_change_i_##suffix(const char *s, const char *m, int n, int p, int v) {                        \
    return scope == MNL_ANY ? change_any(s, m, n, nullptr, p, v, nullptr) : change(scope, s, m, n, nullptr, p, v, nullptr); \
  }                                                                                                           \
  int sm_mnitem_change_s_##suffix(const char *s, const char *m, int n, int p, const char *v) {                \
    return scope == MNL_ANY ? change_any(s, m, n, nullptr, p, 0, v) : change(scope, s, m, n, nullptr, p, 0, v); \
  }                                                                                                           \
  int sm_n_mnitem_change_i_##suffix(const char *s, const char *m, const char *i, int p, int v) {              \
    return scope == MNL_ANY ? change_any(s, m, -1, i, p, v, nullptr) : change(scope, s, m, -1, i, p, v, nullptr); \
  }                                                                                                           \
  int sm_n_mnitem_change_s_##suffix(const char *s, const char *m, const char *i, int p, const char *v) {      \
    return scope == MNL_ANY ? change_any(s, m, -1, i, p, 0, v) : change(scope, s, m, -1, i, p, 0, v);         \
  }
SCOPED_CHANGE(app, MNL_APPLIC)
SCOPED_CHANGE(screen, MNL_SCREEN)
SCOPED_CHANGE(field, MNL_FIELD)
SCOPED_CHANGE(any, MNL_ANY)
#undef SCOPED_CHANGE

int sm_menu_bar_error(void) { return state().last_result; }

// Reads the slot table directly, so it works without asking the manager, yet it still sets the
// last result like the other calls. An out-of-range slot and an empty one both give null with
// MNERR_DATA. The name belongs to the installed record and is not a copy in the shared buffer.
char *sm_inst_script(int slot) {
  MenuState &st = state();
  if (slot < 0 || slot >= MNS_SCOPES || !st.slots[slot]) {
    st.last_result = MNERR_DATA;
    return nullptr;
  }
  st.last_result = 0;
  return st.slots[slot]->script_name;
}

// Hands the key back unchanged after toggling, whatever the manager answered, and leaves the last
// menu result alone.
int menu_sfts_key(int key) {
  if (!menu_manager_slot) return MNERR_NOT_SUPPORTED;
  menu_manager_slot(MNOP_TOGGLE, 0, nullptr);
  // The transaction manager restyles the bar now in effect.
  if (tm_object_hook) tm_object_hook(TM_OBJ_MENUBAR, 0, 0, 0, nullptr);
  return key;
}

int menu_toggle_set(int value) { return forward(MNOP_TOGGLE_SET, value, nullptr); }
int menu_flush_notice(void) { return forward(MNOP_FLUSH, 0, nullptr); }

// The manager returns the record through the request. Null covers a missing manager, a refused
// slot and a record left unset.
menu_install_slot *menu_slot_get(int slot) {
  menu_request r = request();
  if (!menu_manager_slot || menu_manager_slot(MNOP_SLOT_GET, slot, &r) != 0) return nullptr;
  return r.record;
}

int menu_slot_push(int slot, menu_install_slot *record) {
  menu_request r = request();
  r.record = record;
  return forward(MNOP_SLOT_PUSH, slot, &r);
}

int menu_slot_pop(int slot) { return forward(MNOP_SLOT_POP, slot, nullptr); }

int menu_record_free(menu_install_slot *record) {
  menu_request r = request();
  r.record = record;
  return forward(MNOP_RECORD_FREE, 0, &r);
}

int menu_form_closed(scr_record *form) {
  return forward(MNOP_FORM_CLOSED, 0, form);
}

int menu_popup_update(void *screen) { return menu_form_closed(static_cast<scr_record *>(screen)); }

// Takes the address of the list so that the manager can change its head. The manager's own answer
// is dropped: 0 means only that it was asked.
int menu_ext_ensure(ext_node **list) {
  if (!menu_manager_slot) return -3;
  menu_manager_slot(MNOP_EXT_ENSURE, 0, list);
  return 0;
}

void menu_release_for_object(ext_node *menu_ext) {
  if (menu_manager_slot && menu_ext) menu_manager_slot(MNOP_EXT_RELEASE, 0, menu_ext);
}

int menu_active_slot(void) { return state().active; }
int menu_toggle_state(void) { return state().toggle; }

// Cleared first, so the caller reads null rather than a stale pointer when there is no manager.
int menu_popup_choose(menu_install_slot **result) {
  if (result) *result = nullptr;
  return forward(MNOP_POPUP_CHOOSE, 0, result);
}

// Rebuilds the screen slot from the window stack: the first window, from the top down, whose menu
// extension has an install supplies the bar.
int menu_sync_screen_bar(void) {
  if (!menu_manager_slot) return -3;
  MenuState &st = state();
  // Must be read before the slot is emptied on the next line, or the loss of a shown bar could not
  // be noticed at the end.
  const bool was_shown = st.active == MNS_SCREEN && st.slots[MNS_SCREEN];
  st.slots[MNS_SCREEN] = nullptr;
  for (scr_record *w = exe_top_screen() ? exe_top_screen() : exe_current_screen(); w; w = w->next) {
    ext_node *n = ext_find(&w->ext, EXT_MENU);
    auto *x = reinterpret_cast<menu_object_ext *>(n);
    if (x && x->install) {
      // The record is put straight into the slot instead of being pushed, so it starts without a
      // predecessor. It is marked changed and stored before the manager chooses a bar, which then
      // works from the new state.
      x->install->previous = nullptr;
      x->install->flags |= MNIS_CHANGED;
      st.slots[MNS_SCREEN] = x->install;
      menu_manager_slot(MNOP_CHOOSE_BAR, 0, nullptr);
      return 0;
    }
  }
  // The bar shown was a screen's that is gone: another bar takes its place.
  if (was_shown) menu_manager_slot(MNOP_CHOOSE_BAR, 0, nullptr);
  return 0;
}

// Compares the install records themselves, so a form whose menu is installed but is not the one in
// the screen slot answers 0.
int menu_bar_is_screens(scr_record *form) {
  MenuState &st = state();
  if (!form || st.active != MNS_SCREEN || !st.slots[MNS_SCREEN]) return 0;
  auto *x = reinterpret_cast<menu_object_ext *>(ext_find(&form->ext, EXT_MENU));
  return x && x->install == st.slots[MNS_SCREEN] ? 1 : 0;
}

const menu_popup_request *menu_popup_request_get(void) { return &state().popup; }

// Requests a popup menu at the cursor by recording the place and queueing a key, so the menu is
// opened later by whoever reads that key. While a request is pending, further calls return 0 and
// queue nothing, which keeps repeated calls from stacking up keys.
int sm_popup_at_cur(void) {
  MenuState &st = state();
  scr_record *form = exe_current_screen();
  if (!menu_manager_slot || !form) return MNERR_NOT_SUPPORTED;
  if (st.popup_pending) return 0;
  st.popup_pending = true;
  // Brings cursor_row and cursor_col up to date with the current element before they are read
  // below.
  disp_place_cursor(form);
  // Turns the window position into a display position, counting a window origin of 255 as 0:
  // win_row 5 with cursor_row 3 gives 8, win_row 255 with cursor_row 3 gives 3.
  st.popup.row = (form->win_row == 255 ? 0 : form->win_row) + form->cursor_row;
  st.popup.col = (form->win_col == 255 ? 0 : form->win_col) + form->cursor_col;
  st.popup.form = form;
  st.popup.field = form->cur_elem ? form->cur_elem->field : nullptr;
  disp_popup_note(form, static_cast<fld_record *>(st.popup.field), st.popup.col);
  // Comes last, when the request is complete for the reader of the key.
  sm_ungetkey(KEY_POPUP_MENU_CODE);
  return 0;
}

// Records a popup place chosen by the caller. Unlike sm_popup_at_cur it neither queues a key nor
// touches the pending mark.
void menu_popup_at(int row, int col, scr_record *form, fld_record *field) {
  MenuState &st = state();
  st.popup.row = row;
  st.popup.col = col;
  st.popup.form = form;
  st.popup.field = field;
  disp_popup_note(form, field, col);
}

void menu_popup_pending_clear(void) { state().popup_pending = false; }
int menu_popup_pending(void) { return state().popup_pending ? 1 : 0; }
// Returns the earlier state, so a caller can tell whether a popup was already pending.
int menu_popup_pending_set(void) {
  const int was = menu_popup_pending();
  state().popup_pending = true;
  return was;
}

// Switches the menus on. With pi_notify_hook set, the built-in display driver is not installed and
// menu_display_slot keeps whatever it held.
int sm_mncrinit6(void) {
  if (!pi_notify_hook) menu_display_slot = menu_display_driver;
  fw::menus::driver::reset();
  menu_manager_slot = menu_manager;
  return 0;
}

int mn_display_driver_installed(void) { return menu_display_slot ? 1 : 0; }

}  // extern "C"

namespace fw::display {

// The driver and the installs are reset while the state still holds its slots; assigning a fresh
// MenuState first would drop those pointers. Afterwards calls such as sm_menu_create answer
// MNERR_NOT_SUPPORTED until sm_mncrinit6 runs again.
void menu_reset() {
  fw::menus::driver::reset();
  fw::menus::installs_reset();
  fw::menus::MenuState &st = fw::menus::state();
  st = fw::menus::MenuState{};
  menu_manager_slot = nullptr;
  menu_display_slot = nullptr;
}

}  // namespace fw::display
