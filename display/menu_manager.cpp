// Menu manager: scripts loaded or created per scope, their menus and items,
// reached through one hook. The install slots and the active bar are in
// menu_installs.cpp; properties in menu_properties.cpp.
#include <cstring>
#include <initializer_list>

#include "display/menu_internal.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"

namespace fw::menus {

// Carries out menu operations behind one entry, menu_manager, which sends script, menu and item
// work to the functions here, property work to prop_op and everything else to install_op. Scripts
// hang in linked lists, the application's in MenuState and the others in an extension of the
// current form or field; scope_list picks the list, and find_menu and resolve_item search it.
// Loading, unloading, creating and deleting call choose_bar once the lists are in order again.
// Before a menu or item is freed, its instances, toolbar entries, references and driver handles
// are dropped, so the teardown order matters.
MenuState &state() {
  static MenuState s;
  return s;
}

void notify(int code, int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(code, arg, data);
}

// The pair lives in this stack frame, so a hook may use the data pointer only during the call and
// must copy the two pointers to keep them.
void notify_pair(int code, int arg, menu_record *menu, menu_entry *item) {
  MenuItemPair pair{menu, item};
  notify(code, arg, &pair);
}

scr_record *current_form() { return exe_current_screen(); }

// Null without a current form, without a current element, or when that element has no field;
// scope_list turns each case into an error code.
fld_record *current_field() {
  scr_record *s = current_form();
  return s && s->cur_elem ? s->cur_elem->field : nullptr;
}

// The casts rely on menu_object_ext starting with its ext_node. A new node belongs to the chain
// only once ext_add succeeds; until then it must be freed here.
menu_object_ext *object_menu_ext(ext_node **chain, bool create) {
  if (!chain) return nullptr;
  if (ext_node *n = ext_find(chain, EXT_MENU)) return reinterpret_cast<menu_object_ext *>(n);
  if (!create) return nullptr;
  ext_node *n = ext_new(EXT_MENU, sizeof(menu_object_ext));
  if (!n) return nullptr;
  if (!ext_add(chain, n)) {
    sm_ffree(n);
    return nullptr;
  }
  return reinterpret_cast<menu_object_ext *>(n);
}

// Returns the address of the list head, so callers can link and unlink at the front. The same
// failure has two codes: with `create`, a missing form or field is MNERR_LOCATION and a missing
// extension MNERR_MALLOC; without it both are MNERR_DATA, since there is simply nothing to find.
menu_script **scope_list(int scope, bool create, int *err) {
  *err = 0;
  if (scope == MNL_APPLIC) return &state().app_scripts;
  if (scope != MNL_SCREEN && scope != MNL_FIELD) {
    *err = MNERR_LOCATION;
    return nullptr;
  }
  scr_record *form = current_form();
  fld_record *field = scope == MNL_FIELD ? current_field() : nullptr;
  if (!form || (scope == MNL_FIELD && !field)) {
    *err = create ? MNERR_LOCATION : MNERR_DATA;
    return nullptr;
  }
  ext_node **chain = scope == MNL_FIELD ? &field->ext : &form->ext;
  menu_object_ext *x = object_menu_ext(chain, create);
  if (!x) {
    *err = create ? MNERR_MALLOC : MNERR_DATA;
    return nullptr;
  }
  return &x->scripts;
}

menu_script *find_script(menu_script *list, const char *name) {
  // A null name means the first script; op_menu_create uses this when the request names none.
  if (!name) return list;
  for (menu_script *s = list; s; s = s->next)
    if (s->name && std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

menu_record *find_menu_in(menu_script *script, const char *name, bool skip_external) {
  for (menu_record *m = script ? script->data.menus : nullptr; m; m = m->next) {
    if (skip_external && (m->flags & MN_EXTERNAL)) continue;
    // A null name takes the first menu that was not skipped.
    if (!name || (m->name && std::strcmp(m->name, name) == 0)) return m;
  }
  return nullptr;
}

// With a script name only that script is searched, and its external menus count. Without one, the
// scripts are tried from the newest on and external menus are passed over, so a reference to a
// menu cannot hide the real one further down.
menu_record *find_menu(menu_script *list, const char *script, const char *menu, menu_script **owner, int *err) {
  *err = 0;
  if (script && *script) {
    menu_script *s = find_script(list, script);
    if (!s) {
      *err = MNERR_SCRIPT;
      return nullptr;
    }
    menu_record *m = find_menu_in(s, menu, false);
    if (!m) *err = MNERR_MENU;
    if (owner) *owner = s;
    return m;
  }
  for (menu_script *s = list; s; s = s->next)
    if (menu_record *m = find_menu_in(s, menu, true)) {
      if (owner) *owner = s;
      return m;
    }
  *err = MNERR_MENU;
  return nullptr;
}

namespace {

void free_item_record(menu_entry *i) {
  char **strings[] = {&i->name,        &i->help_screen,     &i->label,        &i->control,     &i->submenu_name,
                      &i->status_text, &i->memo,            &i->tm_class,     &i->active_pixmap, &i->inactive_pixmap,
                      &i->armed_pixmap, &i->tooltip,        &i->help_tag,     &i->hot_pixmap,  &i->button_label,
                      &i->toolbar};
  for (char **s : strings) sm_ffree(*s);
  sm_ffree(i);
}

// Takes an item out of its menu and frees it (op 34's work without the search).
void delete_item(menu_record *m, menu_entry **link) {
  menu_entry *i = *link;
  // The item is still linked and its strings still alive while the hook runs, so a listener can
  // read it. Instances and toolbar entries must go before free_item_record, as they refer to the
  // item.
  instances_free_under(i);
  notify_pair(PI_N_MENU_ITEM_REMOVED, 4, m, i);
  if (i->flags & MNF_TOOLBAR) toolbar_remove_all(m, i, false);
  *link = i->next;
  free_item_record(i);
  m->state |= MNST_CHANGED;
  --m->n_items;
}

// Unlinks and frees one menu of a script.
void free_menu(menu_script *script, menu_record *menu) {
  // Items of this script that open the menu would be left with a dangling pointer. This runs
  // before the unlinking, so the menu's own items are covered too.
  for (menu_record *m = script->data.menus; m; m = m->next)
    for (menu_entry *i = m->items; i; i = i->next)
      if (i->submenu == menu) i->submenu = nullptr;
  for (menu_record **l = &script->data.menus; *l; l = &(*l)->next)
    if (*l == menu) {
      *l = menu->next;
      break;
    }
  while (menu->items) delete_item(menu, &menu->items);
  refs_detach(menu);
  driver::forget(menu);
  for (char **s : {&menu->name, &menu->title, &menu->help_screen, &menu->entry_fnc, &menu->exit_fnc, &menu->help_tag,
                   &menu->spare})
    sm_ffree(*s);
  sm_ffree(menu);
  --script->data.n_menus;
}

bool unlink_script(menu_script **list, menu_script *s) {
  for (menu_script **l = list; *l; l = &(*l)->next)
    if (*l == s) {
      *l = s->next;
      return true;
    }
  return false;
}

// The new script is read completely before the list is touched, so a failed load leaves a script
// of the same name in place and working. The new one goes to the front, where searches without a
// script name meet it first.
int op_load(int scope, const char *name) {
  if (!name) return MNERR_SCRIPT;
  int err = 0;
  menu_script **list = scope_list(scope, true, &err);
  if (!list) return err;
  auto *s = static_cast<menu_script *>(mem_zalloc(sizeof(menu_script)));
  if (!s) return MNERR_MALLOC;
  s->name = sm_strdup(name);
  if (!s->name) {
    sm_ffree(s);
    return MNERR_MALLOC;
  }
  cfile *f = cf_open_object(name, CF_TYPE_MENU, 0);
  if (!f) {
    free_script(s);
    return MNERR_SCRIPT;
  }
  const int rc = menu_file_read(f, &s->data);
  cf_close(f, 0);
  if (rc != 0) {
    free_script(s);
    return MNERR_DATA;
  }
  // A damaged file has been refused; one read whole replaces its namesake.
  if (menu_script *old = find_script(*list, name)) {
    unlink_script(list, old);
    free_script(old);
    install_check();
  }
  s->next = *list;
  *list = s;
  choose_bar();
  return 0;
}

int op_unload(int scope, const char *name) {
  int err = 0;
  if (scope != MNL_APPLIC && scope != MNL_SCREEN && scope != MNL_FIELD) return MNERR_LOCATION;
  menu_script **list = scope_list(scope, false, &err);
  if (!list) return err;
  int result = 0;
  if (name) {
    // A script is taken off the list before it is freed, so a search of the scope made from a
    // notification cannot reach a half-freed script.
    menu_script *s = find_script(*list, name);
    if (s) {
      unlink_script(list, s);
      free_script(s);
    } else {
      result = MNERR_SCRIPT;
    }
  } else {
    // Every script of the scope goes; emptying it is a success.
    while (menu_script *s = *list) {
      *list = s->next;
      free_script(s);
    }
  }
  install_check();
  choose_bar();
  return result;
}

// Adds a menu to a named script, creating the script if the scope lacks it. Such a script stays
// off the list until its menu is complete, so each failure can free it without unlinking. Menus
// are appended, unlike scripts, and so keep their creation order.
int op_menu_create(menu_request *r) {
  int err = 0;
  menu_script **list = scope_list(r->scope, true, &err);
  if (!list) return err;
  // Without a script name the scope's first script takes the menu.
  const bool named = r->script && *r->script;
  menu_script *s = find_script(*list, named ? r->script : nullptr);
  bool made = false;
  if (!s) {
    if (!named) return MNERR_DATA;
    s = static_cast<menu_script *>(mem_zalloc(sizeof(menu_script)));
    if (!s || !(s->name = sm_strdup(r->script))) {
      sm_ffree(s);
      return MNERR_MALLOC;
    }
    made = true;
  }
  // External menus count as duplicates here, because a search with a script name would find them
  // as well.
  if (!r->menu || find_menu_in(s, r->menu, false)) {
    if (made) free_script(s);
    return MNERR_DATA;
  }
  auto *m = static_cast<menu_record *>(mem_zalloc(sizeof(menu_record)));
  if (!m || !(m->name = sm_strdup(r->menu))) {
    sm_ffree(m);
    if (made) free_script(s);
    return MNERR_MALLOC;
  }
  // In terms of kMenuProps this is active (0x100), accelerators shown (0x800) and accelerators
  // active (0x1000).
  m->flags = 0x1900;
  menu_record **tail = &s->data.menus;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
  ++s->data.n_menus;
  if (made) {
    s->next = *list;
    *list = s;
  }
  menu_link_submenu(&s->data, m);
  choose_bar();
  return 0;
}

int op_menu_delete(menu_request *r) {
  int err = 0;
  menu_script **list = scope_list(r->scope, false, &err);
  if (!list) return err;
  menu_script *owner = nullptr;
  menu_record *m = find_menu(*list, r->script, r->menu, &owner, &err);
  if (!m) return err;
  free_menu(owner, m);
  install_check();
  choose_bar();
  return 0;
}

bool valid_type(int t) { return (t >= 1 && t <= 4) || t == 11 || t == 12 || (t >= 21 && t <= 27); }

}  // namespace

// Ends because free_menu unlinks the head each time. The script itself must already be off its
// list, or never have been on it.
void free_script(menu_script *script) {
  if (!script) return;
  while (script->data.menus) free_menu(script, script->data.menus);
  sm_ffree(script->name);
  sm_ffree(script);
}

// The menu and item a request addresses; `link` is where the item hangs.
int resolve_item(menu_request *r, menu_record **menu, menu_entry ***link) {
  // A failure here leaves *menu untouched, so callers must start it at null to tell "no menu" from
  // "no item".
  int err = 0;
  menu_script **list = scope_list(r->scope, false, &err);
  if (!list) return err;
  *menu = find_menu(*list, r->script, r->menu, nullptr, &err);
  if (!*menu) return err;
  // Walking the links rather than the items lets callers insert or remove at the spot without a
  // search for the predecessor. When nothing matches, the link is the null at the end of the list,
  // which is where item_create appends.
  menu_entry **l = &(*menu)->items;
  if (r->item) {
    while (*l && !((*l)->name && std::strcmp((*l)->name, r->item) == 0)) l = &(*l)->next;
  } else {
    // Numbers count from 0: with three items, 1 gives the second, while 5 and -1 both stop at the
    // end and return MNERR_ITEM.
    for (int n = r->number; n > 0 && *l; --n) l = &(*l)->next;
    if (r->number < 0) while (*l) l = &(*l)->next;
  }
  *link = l;
  return *l ? 0 : MNERR_ITEM;
}

// Inserts before the addressed item. MNERR_ITEM is no failure here, since the link then points at
// the end of the list and the item is appended.
int item_create(menu_request *r) {
  if (!valid_type(r->ival)) return MNERR_DATA;
  menu_record *m = nullptr;
  menu_entry **link = nullptr;
  int rc = resolve_item(r, &m, &link);
  if (!m) return rc;
  if (rc != 0 && rc != MNERR_ITEM) return rc;
  const char *name = r->sval ? r->sval : "";
  // Only non-empty names must be unique within the menu; any number of items may be unnamed.
  for (menu_entry *i = m->items; i; i = i->next)
    if (*name && i->name && std::strcmp(i->name, name) == 0) return MNERR_DATA;
  auto *it = static_cast<menu_entry *>(mem_zalloc(sizeof(menu_entry)));
  if (!it || !(it->name = sm_strdup(name))) {
    sm_ffree(it);
    return MNERR_MALLOC;
  }
  it->type = r->ival;
  it->mnemonic = -1;
  it->order = 100;
  // The item inherits the menu's flags except bits 0x20, 0x40 and 0x80, of which 0x40 (external)
  // and 0x80 (tear-off) describe a menu only. A menu still at 0x1900 passes on 0x1900.
  it->flags = m->flags & 0xFF1F;
  if (it->type != MI_TOGGLE_BTTN) it->flags &= ~MNF_INDICATOR;
  it->next = *link;
  *link = it;
  m->state |= MNST_CHANGED;
  ++m->n_items;
  choose_bar();
  notify_pair(PI_N_MENU_ITEM_INSERT, 7, m, it);
  return 0;
}

int item_delete(menu_request *r) {
  menu_record *m = nullptr;
  menu_entry **link = nullptr;
  int rc = resolve_item(r, &m, &link);
  if (rc != 0) return rc;
  delete_item(m, link);
  choose_bar();
  return 0;
}

int prop_op(int op, menu_request *r);

}  // namespace fw::menus

using namespace fw::menus;

extern "C" {

// What `data` points to depends on the operation: a script name for load and unload, with the
// scope in `arg`, but a menu_request carrying its own scope for menus, items and properties.
int menu_manager(int op, int arg, void *data) {
  auto *r = static_cast<menu_request *>(data);
  switch (op) {
    case MNOP_LOAD: return op_load(arg, static_cast<const char *>(data));
    case MNOP_UNLOAD: return op_unload(arg, static_cast<const char *>(data));
    case MNOP_MENU_CREATE: return r ? op_menu_create(r) : MNERR_NULL;
    case MNOP_MENU_DELETE: return r ? op_menu_delete(r) : MNERR_NULL;
    case MNOP_MENU_CHANGE: case MNOP_MENU_GET: case MNOP_ITEM_CHANGE: case MNOP_ITEM_GET:
      return r ? prop_op(op, r) : MNERR_NULL;
    case MNOP_ITEM_CREATE: case MNOP_ITEM_DELETE: {
      if (!r) return MNERR_NULL;
      // Checked ahead of item_create, so a bad scope is reported before a bad item type.
      if (r->scope != MNL_APPLIC && r->scope != MNL_SCREEN && r->scope != MNL_FIELD) return MNERR_LOCATION;
      return op == MNOP_ITEM_CREATE ? item_create(r) : item_delete(r);
    }
    default: return install_op(op, arg, data);
  }
}

}  // extern "C"
