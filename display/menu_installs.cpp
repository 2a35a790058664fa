// Menu installs: the six install slots, the instance trees and toolbar
// lists of installed menus, the active bar with its mnemonic table, and the
// popup choice.
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "display/menu_internal.h"
#include "display/tab_decks.h"
#include "executive/key_names.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/edits.h"

namespace fw::menus {

namespace {

// Keeps a stack of install records per slot and, for an installed menu, a tree that alternates
// instances (one per submenu item) and refs (one per menu reached). An install finds the menu by
// scope, builds the tree from the root ref down, pushes the record and calls choose_bar, which
// decides the slot that is shown, refills the mnemonic table and tells the display driver. The
// tree, its refs and the root carry one sequence number, so the same menu item can take part in
// several installs at once. Records point at menus they do not own, so teardown frees records
// before the scripts holding those menus. The marks MNST_VISITED (recursion guard) and
// MNIS_CHANGED (rebuild needed) are shared by most of these steps.
constexpr const char *kNullMenu = "_null_menu";

bool valid_slot(int slot) { return slot >= 0 && slot < MNS_SCOPES; }

// Climbs instance to parent ref to that ref's instance until there is no parent. It reads the live
// links, so it must run before any ref on the way up is freed.
menu_instance *root_of(menu_instance *inst) {
  while (inst && inst->parent && inst->parent->instance) inst = inst->parent->instance;
  return inst;
}

// The refs from a menu's ref up to the root, nearest first.
int path_of(menu_ref *ref, menu_ref **out, int max) {
  // The result includes ref itself at out[0], and the walk stops at max, so callers can use fixed
  // arrays of 64.
  int n = 0;
  while (ref && n < max) {
    out[n++] = ref;
    ref = ref->instance ? ref->instance->parent : nullptr;
  }
  return n;
}

int index_in(menu_record *menu, menu_entry *item) {
  int k = 0;
  for (menu_entry *i = menu ? menu->items : nullptr; i; i = i->next, ++k)
    if (i == item) return k;
  // A null item or one from another menu also gives -1, which goes_before then compares like a
  // position.
  return -1;
}

// The item that stands for `item` (held by the menu of path[0]) in the menu
// of `meet`: the item itself, or the submenu item its path runs under.
menu_entry *representative(menu_entry *item, menu_ref **path, int n, menu_ref *meet) {
  if (path[0] == meet) return item;
  // When path[k] is the meeting ref, path[k - 1] is the menu one level below it, and the item that
  // opened that menu is the one sitting in the meeting menu.
  for (int k = 1; k < n; ++k)
    if (path[k] == meet) return path[k - 1]->instance ? path[k - 1]->instance->item : nullptr;
  return nullptr;
}

// True when the new item belongs before the entry of equal order.
bool goes_before(menu_entry *item, menu_ref *ref, const menu_toolbar_entry *e) {
  menu_ref *a[64], *b[64];
  const int na = path_of(ref, a, 64), nb = path_of(e->ref, b, 64);
  // Both paths run nearest first, so the first match is the deepest ref the two share. If the new
  // item lies under the bar's item 0 and the entry under item 1, ia is 0 and ib is 1, and the new
  // item goes first.
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      if (a[i] == b[j]) {
        menu_record *meet = a[i]->menu;
        const int ia = index_in(meet, representative(item, a, na, a[i]));
        const int ib = index_in(meet, representative(e->item, b, nb, b[j]));
        return ib > ia;
      }
  return false;
}

// Keeps the root's toolbar sorted by ascending order, with ties settled by menu position. An item
// already listed under the same ref returns 0 without a second entry, so repeated builds do no
// harm.
int toolbar_insert(menu_instance *root, menu_entry *item, menu_ref *ref) {
  if (!root || root->slot == MNS_FIELD) return MNERR_NOT_SUPPORTED;
  for (menu_toolbar_entry *e = root->toolbar; e; e = e->next)
    if (e->item == item && e->ref == ref) return 0;
  auto *n = static_cast<menu_toolbar_entry *>(mem_zalloc(sizeof(menu_toolbar_entry)));
  if (!n) return MNERR_MALLOC;
  n->item = item;
  n->ref = ref;
  menu_toolbar_entry **link = &root->toolbar;
  while (*link) {
    const menu_toolbar_entry *e = *link;
    if (e->item->order > item->order) break;
    if (e->item->order == item->order && goes_before(item, ref, e)) break;
    // Walking by link address lets the new entry go in at the head, middle or end with the same
    // two assignments. With orders 10 and 30 listed, an item of order 20 stops at 30 and lands
    // between them.
    link = &(*link)->next;
  }
  n->next = *link;
  *link = n;
  return 0;
}

// A null ref matches the item under any ref; otherwise only the entry for that ref goes. A null
// root is accepted and does nothing.
void toolbar_remove(menu_instance *root, menu_entry *item, menu_ref *ref) {
  for (menu_toolbar_entry **l = root ? &root->toolbar : nullptr; l && *l;) {
    if ((*l)->item == item && (!ref || (*l)->ref == ref)) {
      menu_toolbar_entry *gone = *l;
      *l = gone->next;
      sm_ffree(gone);
    } else {
      l = &(*l)->next;
    }
  }
}

// The scopes an install searches for submenus: screen and application for
// the screen bar and field popup, application alone otherwise.
menu_record *find_anywhere(const char *name, int slot) {
  MenuState &st = state();
  auto search = [&](menu_script *list) -> menu_record * {
    // A menu still marked visited is an ancestor of the place being built, so it is passed over
    // and the next script may supply a menu of the same name.
    for (menu_script *s = list; s; s = s->next)
      if (menu_record *m = find_menu_in(s, name, true); m && !(m->state & MNST_VISITED)) return m;
    return nullptr;
  };
  if (slot == MNS_SCREEN || slot == MNS_FIELD) {
    int err = 0;
    if (menu_script **l = scope_list(MNL_SCREEN, false, &err))
      if (menu_record *m = search(*l)) return m;
  }
  return search(st.app_scripts);
}

void build_item(menu_instance *root, menu_ref *ref, menu_entry *item);

// Builds the tree under a ref whose menu is not being visited.
void build_tree(menu_instance *root, menu_ref *ref) {
  menu_record *m = ref->menu;
  // The mark stays on while the items below are built, so a submenu that leads back here finds
  // this menu visited and the recursion ends. It comes off afterwards, so the same menu can still
  // appear in a sibling branch.
  m->state |= MNST_VISITED;
  for (menu_entry *i = m->items; i; i = i->next) build_item(root, ref, i);
  m->state &= ~MNST_VISITED;
}

// Adds one item to the tree under ref: its toolbar entry if flagged, and for a submenu item an
// instance, a ref to the submenu and the tree below that.
void build_item(menu_instance *root, menu_ref *ref, menu_entry *item) {
  MenuState &st = state();
  if (item->flags & MNF_TOOLBAR) {
    if (toolbar_insert(root, item, ref) == 0 && ref->slot == st.active)
      notify_pair(PI_N_MENU_ITEM_INSERT, 2, ref->menu, item);
  }
  if (item->type != MI_SUBMENU) return;
  // An instance with this sequence and parent means the item was already built here, so a second
  // call adds nothing.
  for (menu_instance *c = item->instances; c; c = c->next)
    if (c->sequence == ref->sequence && c->parent == ref) return;
  // A linked submenu is used unless it is being visited, in which case there is none; the lookup
  // by name runs only when no link exists.
  menu_record *sub = item->submenu && !(item->submenu->state & MNST_VISITED)
                         ? item->submenu
                         : (item->submenu ? nullptr : submenu_lookup(item, ref->slot));
  auto *child = static_cast<menu_instance *>(mem_zalloc(sizeof(menu_instance)));
  if (!child) return;
  child->item = item;
  child->sequence = ref->sequence;
  child->slot = ref->slot;
  child->parent = ref;
  child->next = item->instances;
  item->instances = child;
  // The instance stays linked without a ref when no submenu was found; menu_under checks for that
  // before following it.
  if (!sub) return;
  auto *r = static_cast<menu_ref *>(mem_zalloc(sizeof(menu_ref)));
  if (!r) return;
  r->menu = sub;
  r->instance = child;
  r->sequence = ref->sequence;
  r->slot = ref->slot;
  r->next = sub->refs;
  sub->refs = r;
  child->ref = r;
  build_tree(root, r);
}

void free_instance(menu_instance *inst, bool whole);

// Frees the instances under an item that hang below `parent` (all when null).
void free_children(menu_entry *item, menu_ref *parent, bool whole) {
  // The link is not advanced after a free, because free_instance has already made *l point at the
  // next instance.
  for (menu_instance **l = &item->instances; *l;) {
    menu_instance *c = *l;
    if (!parent || c->parent == parent) {
      free_instance(c, whole);  // unlinks itself
    } else {
      l = &c->next;
    }
  }
}

// Frees an instance with the ref and subtree below it, children first, since they reach the root
// through this ref. With whole set, the entire install is going and the notices for single toolbar
// items are left out.
void free_instance(menu_instance *inst, bool whole) {
  // Found before any link is cut, because the toolbar entries of nested menus hang on the root.
  menu_instance *root = root_of(inst);
  if (menu_ref *ref = inst->ref) {
    menu_record *m = ref->menu;
    // Remembers whether an outer call already set the mark, so that only the call that set it
    // walks the items and clears it.
    const bool visiting = m->state & MNST_VISITED;
    m->state |= MNST_VISITED;
    if (!visiting)
      for (menu_entry *i = m->items; i; i = i->next) {
        if (i->state & MNST_VISITED) continue;
        free_children(i, ref, whole);
        // The root's own entries are skipped here, because its toolbar list is freed as a whole
        // further down.
        if ((i->flags & MNF_TOOLBAR) && root != inst) {
          toolbar_remove(root, i, ref);
          if (!whole) notify_pair(PI_N_MENU_ITEM_REMOVED, 2, m, i);
        }
      }
    if (!visiting) m->state &= ~MNST_VISITED;
    // Sent while the ref is still linked and readable; the unlinking and freeing follow.
    notify(PI_N_MENU_BAR_REMOVED, 0, ref);
    for (menu_ref **l = &m->refs; *l; l = &(*l)->next)
      if (*l == ref) {
        *l = ref->next;
        break;
      }
    sm_ffree(ref->display_block);
    sm_ffree(ref);
    inst->ref = nullptr;
  }
  // Only a root has no item, so this test tells a submenu instance, which must leave its item's
  // list, from a root, which holds the toolbar.
  if (inst->item) {
    for (menu_instance **l = &inst->item->instances; *l; l = &(*l)->next)
      if (*l == inst) {
        *l = inst->next;
        break;
      }
  } else {
    while (menu_toolbar_entry *e = inst->toolbar) {
      inst->toolbar = e->next;
      sm_ffree(e);
    }
    notify(PI_N_MENU_BAR_FORGET, 0, inst);
  }
  sm_ffree(inst->display_block);
  sm_ffree(inst);
}

// Frees the tree and the copied names but not the script or menu, which the record only points at.
// It does not unlink the record, so the caller must take it off its slot first.
void free_record(menu_install_slot *rec) {
  if (!rec) return;
  if (rec->root) free_instance(rec->root, true);
  sm_ffree(rec->script_name);
  sm_ffree(rec->menu_name);
  sm_ffree(rec);
}

// The extension a slot's record belongs to, for the slots owned by objects.
menu_install_slot **owner_link(int slot) {
  scr_record *form = current_form();
  if (!form) return nullptr;
  if (slot == MNS_SCREEN) {
    menu_object_ext *x = object_menu_ext(&form->ext, false);
    return x ? &x->install : nullptr;
  }
  if (slot == MNS_FIELD) {
    fld_record *f = current_field();
    menu_object_ext *x = f ? object_menu_ext(&f->ext, false) : nullptr;
    return x ? &x->install : nullptr;
  }
  if (slot == MNS_SCRN_POPUP) {
    ext_node *n = ext_find(&form->ext, EXT_SCREEN_POPUP);
    return n ? &reinterpret_cast<menu_object_ext *>(n)->install : nullptr;
  }
  return nullptr;
}

// Takes the top record off a slot; the next one down gets flagged changed.
void pop_slot(int slot) {
  // Only unlinks: the popped record is not freed and stays the caller's concern. When the slot
  // runs empty while active, active becomes -1, so the next choose_bar sees a change.
  MenuState &st = state();
  menu_install_slot *rec = st.slots[slot];
  if (!rec) return;
  st.slots[slot] = rec->previous;
  if (st.slots[slot]) st.slots[slot]->flags |= MNIS_CHANGED;
  else if (st.active == slot) st.active = -1;
}

int op_remove(int slot) {
  MenuState &st = state();
  if (!valid_slot(slot)) return MNERR_NOT_SUPPORTED;
  menu_install_slot *rec = st.slots[slot];
  if (!rec) return MNERR_EMPTY_SCOPE;
  bool free_it = true;
  // For slots owned by a form or field, the record is freed only if the current object's extension
  // points at it, and that pointer is cleared first. Otherwise another object may still hold it,
  // and it just leaves the slot.
  if (slot == MNS_SCREEN || slot == MNS_FIELD || slot == MNS_SCRN_POPUP) {
    menu_install_slot **owner = owner_link(slot);
    free_it = owner && *owner == rec;
    if (free_it) *owner = nullptr;
  }
  pop_slot(slot);
  if (free_it) free_record(rec);
  choose_bar();
  return 0;
}

// A record still names what it was installed from.
bool record_valid(const menu_install_slot *rec) {
  if (rec->flags & MNIS_INVALID) return false;
  int err = 0;
  menu_script **list = scope_list(rec->scope, false, &err);
  if (!list) return false;
  // Installed without a script name: any script of the scope may hold it.
  if (!rec->script_name) return find_menu(*list, nullptr, rec->menu_name, nullptr, &err) == rec->menu;
  menu_script *s = find_script(*list, rec->script_name);
  if (!s) return false;
  menu_record *m = find_menu_in(s, rec->menu_name, false);
  return m && m == rec->menu;
}

int op_install(int slot, menu_request *r) {
  MenuState &st = state();
  if (!valid_slot(slot)) return MNERR_NOT_SUPPORTED;
  if (!r || (!r->script && !r->menu)) return MNERR_SCRIPT;
  scr_record *form = current_form();
  fld_record *field = current_field();
  // Masks the requested scopes by what the slot may use: the screen slots need a current form and
  // drop the field scope, the field slot needs a current field, and the rest take only application
  // scope.
  int allowed = 0;
  switch (slot) {
    case MNS_SCREEN: case MNS_SCRN_POPUP: allowed = form ? (r->scope & (MNL_SCREEN | MNL_APPLIC)) : 0; break;
    case MNS_FIELD: allowed = field ? (r->scope & MNL_ANY) : 0; break;
    default: allowed = r->scope & MNL_APPLIC; break;
  }
  // Override installs stack up; other slots give up their top record first. This comes before the
  // location and lookup checks, so that record is gone even when the install then fails.
  if (slot != MNS_OVERRIDE && st.slots[slot]) op_remove(slot);
  if (!allowed) return MNERR_LOCATION;
  int err = MNERR_SCRIPT;
  menu_script *script = nullptr;
  menu_record *menu = nullptr;
  int found_scope = 0;
  // The narrowest scope is tried first, so a menu in a field's scripts wins over one of the same
  // name at application level.
  for (int scope : {MNL_FIELD, MNL_SCREEN, MNL_APPLIC}) {
    if (!(allowed & scope)) continue;
    menu_script **list = scope_list(scope, false, &err);
    if (!list) continue;
    menu = find_menu(*list, r->script, r->menu, &script, &err);
    // A script without menus gives no install; the next scope is tried.
    if (menu) {
      found_scope = scope;
      break;
    }
  }
  // The search can end with err at 0 when scripts were found but no menu, and that case is
  // reported as MNERR_MENU.
  if (!menu) return err ? err : MNERR_MENU;
  auto *rec = static_cast<menu_install_slot *>(mem_zalloc(sizeof(menu_install_slot)));
  auto *root = static_cast<menu_instance *>(mem_zalloc(sizeof(menu_instance)));
  auto *ref = static_cast<menu_ref *>(mem_zalloc(sizeof(menu_ref)));
  if (!rec || !root || !ref) {
    sm_ffree(rec);
    sm_ffree(root);
    sm_ffree(ref);
    return MNERR_MALLOC;
  }
  rec->scope = found_scope;
  // A name that cannot be copied does not stop the install; the record is marked invalid, and
  // record_valid rejects it at the next install_check.
  if (r->script && !(rec->script_name = sm_strdup(r->script))) rec->flags |= MNIS_INVALID;
  if (r->menu && !(rec->menu_name = sm_strdup(r->menu))) rec->flags |= MNIS_INVALID;
  rec->flags |= MNIS_CHANGED;
  rec->script = script;
  rec->menu = menu;
  rec->root = root;
  // The number ties this root to the instances built below it; build_item copies it downwards, and
  // it is raised only once the install has succeeded.
  root->sequence = ref->sequence = st.sequence;
  root->slot = ref->slot = slot;
  root->ref = ref;
  ref->menu = menu;
  ref->instance = root;
  ref->next = menu->refs;
  menu->refs = ref;
  build_tree(root, ref);
  if (slot != MNS_FIELD && slot != MNS_SCRN_POPUP) {
    void *pair[2] = {slot == MNS_OVERRIDE || slot == MNS_SCREEN ? form : nullptr, root};
    notify(PI_N_MENU_BAR_SET, slot, pair);
  }
  rec->previous = st.slots[slot];
  st.slots[slot] = rec;
  // Storing the record in the object's extension makes that object its owner, which op_remove
  // later checks before freeing.
  if (slot == MNS_SCREEN || slot == MNS_FIELD) {
    menu_object_ext *x = object_menu_ext(slot == MNS_FIELD ? &field->ext : &form->ext, true);
    if (x) x->install = rec;
  } else if (slot == MNS_SCRN_POPUP) {
    ext_node *n = ext_find(&form->ext, EXT_SCREEN_POPUP);
    if (!n && (n = ext_new(EXT_SCREEN_POPUP, sizeof(menu_object_ext))) && !ext_add(&form->ext, n)) {
      sm_ffree(n);
      n = nullptr;
    }
    if (n) reinterpret_cast<menu_object_ext *>(n)->install = rec;
  }
  choose_bar();
  ++st.sequence;
  return 0;
}

// The screen and field slots are left out, so their records cannot be fetched, pushed or popped
// through the slot operations.
bool saveable(int slot) { return slot == MNS_APPLIC || slot == MNS_SYSTEM || slot == MNS_OVERRIDE || slot == MNS_SCRN_POPUP; }

int op_slot_get(int slot, menu_request *r) {
  if (!valid_slot(slot) || !saveable(slot) || !r) return MNERR_NOT_SUPPORTED;
  if (!state().slots[slot]) return MNERR_EMPTY_SCOPE;
  // The record stays on the slot. A caller that wants to keep it must fetch it before popping, as
  // the pop returns only a status.
  r->record = state().slots[slot];
  return 0;
}

int op_slot_push(int slot, menu_request *r) {
  if (!valid_slot(slot) || !saveable(slot)) return MNERR_NOT_SUPPORTED;
  if (!r || !r->record) return MNERR_NULL;
  // Overwrites whatever the record was linked to before, so a record must not be pushed while it
  // still sits on a slot.
  r->record->previous = state().slots[slot];
  r->record->flags |= MNIS_CHANGED;
  state().slots[slot] = r->record;
  choose_bar();
  return 0;
}

int op_slot_pop(int slot) {
  if (!valid_slot(slot) || !saveable(slot)) return MNERR_NOT_SUPPORTED;
  if (!state().slots[slot]) return MNERR_EMPTY_SCOPE;
  pop_slot(slot);
  choose_bar();
  return 0;
}

int op_form_closed(scr_record *form) {
  if (!form) return MNERR_NULL;
  ext_node *n = ext_find(&form->ext, EXT_SCREEN_POPUP);
  if (!n) return 0;
  auto *x = reinterpret_cast<menu_object_ext *>(n);
  menu_install_slot *rec = x->install;
  x->install = nullptr;
  if (!rec) return 0;
  MenuState &st = state();
  // The closing form's popup may lie below another form's record, so the whole stack is searched,
  // not just the top.
  for (menu_install_slot **l = &st.slots[MNS_SCRN_POPUP]; *l; l = &(*l)->previous)
    if (*l == rec) {
      *l = rec->previous;
      // The record that comes back on top is announced at the next choice.
      if (l == &st.slots[MNS_SCRN_POPUP] && *l) (*l)->flags |= MNIS_CHANGED;
      break;
    }
  if (!st.slots[MNS_SCRN_POPUP] && st.active == MNS_SCRN_POPUP) st.active = -1;
  free_record(rec);
  choose_bar();
  return 0;
}

void op_ext_release(menu_object_ext *x) {
  if (!x) return;
  MenuState &st = state();
  // The install goes before the scripts because freeing its tree walks their menus. The
  // install_check that follows drops other records whose menus went with the scripts.
  if (menu_install_slot *rec = x->install) {
    for (int s = 0; s < MNS_SCOPES; ++s)
      for (menu_install_slot **l = &st.slots[s]; *l; l = &(*l)->previous)
        if (*l == rec) {
          *l = rec->previous;
          if (!st.slots[s] && st.active == s) st.active = -1;
          break;
        }
    x->install = nullptr;
    free_record(rec);
  }
  while (menu_script *s = x->scripts) {
    x->scripts = s->next;
    free_script(s);
  }
  install_check();
  choose_bar();
}

std::string_view edit_text(ext_node *const *list, int type, std::string &keep) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  if (!d || len <= 0) return {};
  // Copies the bytes and cuts them at the first NUL, so "ab\0cd" of length 5 becomes "ab". The
  // returned view points into keep, which must outlive it.
  keep.assign(reinterpret_cast<const char *>(d), size_t(len));
  keep.resize(std::strlen(keep.c_str()));
  return keep;
}

// Tries the current field's popup, then the form's, then the active bar, installing a popup on
// first use from the names stored with the object. The result is null when no slot is active.
void op_popup_choose(menu_install_slot **result) {
  MenuState &st = state();
  *result = nullptr;
  if (st.active < 0 || st.active > 4) return;
  scr_record *form = current_form();
  // A form in design mode shows no popup of its own: the active bar's.
  if (form && !tab_design_mode(form)) {
    fld_record *field = current_field();
    if (field && st.popup.field == field) {
      menu_object_ext *x = object_menu_ext(&field->ext, false);
      std::string script_keep, menu_keep;
      std::string_view script = edit_text(&field->ext, 18, script_keep);
      std::string_view menu = edit_text(&field->ext, 25, menu_keep);
      if (x && x->install) {
        // The field already has its record, but the slot may show another field's, so the record
        // is put back without a new install.
        if (st.slots[MNS_FIELD] != x->install) {
          x->install->previous = nullptr;
          st.slots[MNS_FIELD] = x->install;
        }
      } else if (!script.empty() || !menu.empty()) {
        st.slots[MNS_FIELD] = nullptr;
        if (object_menu_ext(&form->ext, true)) {
          const char *sname = script.empty() ? nullptr : script_keep.c_str();
          const char *mname = menu.empty() ? nullptr : menu_keep.c_str();
          // A script that will not load is dropped from the request, and a failed install by
          // script name is retried by menu name alone over any scope.
          if (sname && sm_mnscript_load(MNL_FIELD, sname) != 0) sname = nullptr;
          if (sm_menu_install(MNS_FIELD, MNL_ANY, sname, mname) != 0 && sname)
            sm_menu_install(MNS_FIELD, MNL_ANY, nullptr, mname);
        }
      }
      if ((*result = st.slots[MNS_FIELD])) return;
    }
    ext_node *n = ext_find(&form->ext, EXT_SCREEN_POPUP);
    auto *px = reinterpret_cast<menu_object_ext *>(n);
    if (px && px->install) {
      if (st.slots[MNS_SCRN_POPUP] != px->install) {
        px->install->previous = st.slots[MNS_SCRN_POPUP] == px->install ? px->install->previous : nullptr;
        st.slots[MNS_SCRN_POPUP] = px->install;
      }
    } else {
      int flag = 0;
      const uint8_t *name = ext_pi_get(&form->ext, 12, &flag);
      if (name && *name) sm_menu_install(MNS_SCRN_POPUP, MNL_ANY, nullptr, reinterpret_cast<const char *>(name));
    }
    if ((*result = st.slots[MNS_SCRN_POPUP])) return;
  }
  *result = active_record();
}

}  // namespace

menu_record *submenu_lookup(menu_entry *item, int slot) {
  // An item without a submenu name falls back to the menu called "_null_menu".
  return find_anywhere(item->submenu_name ? item->submenu_name : kNullMenu, slot);
}

menu_install_slot *active_record() {
  MenuState &st = state();
  return valid_slot(st.active) ? st.slots[st.active] : nullptr;
}

menu_record *menu_under(menu_entry *item, const menu_install_slot *record) {
  // Matches the sequence of the record's root, because an item used by several installs has an
  // instance for each and they may lead to different menus. Without a match, the item's fixed link
  // is used.
  if (record && record->root)
    for (menu_instance *c = item->instances; c; c = c->next)
      if (c->sequence == record->root->sequence && c->ref) return c->ref->menu;
  return item->submenu;
}

// Fills the table by lower-case character: 1 for an active item, 2 for an inactive one, 0 for
// none. When two items share a letter, the later one wins.
void rebuild_mnemonics(menu_record *menu) {
  MenuState &st = state();
  std::memset(st.mnemonics, 0, sizeof st.mnemonics);
  for (menu_entry *i = menu ? menu->items : nullptr; i; i = i->next) {
    if (i->mnemonic < 0 || !i->label || i->mnemonic >= static_cast<int>(std::strlen(i->label))) continue;
    // The index may fall on a space, which is skipped: in "Save As" an index of 4 moves on to the
    // A at 5.
    const char *c = i->label + i->mnemonic;
    while (*c && std::isspace(static_cast<unsigned char>(*c))) ++c;
    if (!*c) continue;
    const int base = key_split_modifiers(static_cast<unsigned char>(*c)) & ~(JK_SHFT_1 | JK_CTRL_1 | JK_ALT_1);
    const int lower = std::tolower(base);
    if (lower >= 0 && lower < 256) st.mnemonics[lower] = (i->flags & MNF_ACTIVE) ? 1 : 2;
  }
}

// Precedence is override, then system while the toggle is positive, then screen, then application;
// an empty choice falls back to system, which may itself be empty.
void choose_bar() {
  MenuState &st = state();
  int candidate;
  if (st.slots[MNS_OVERRIDE]) candidate = MNS_OVERRIDE;
  else if (st.toggle > 0) candidate = MNS_SYSTEM;
  else if (st.slots[MNS_SCREEN]) candidate = MNS_SCREEN;
  else candidate = MNS_APPLIC;
  if (!st.slots[candidate]) candidate = MNS_SYSTEM;
  menu_install_slot *rec = st.slots[candidate];
  // Nothing is redrawn when the same slot wins again and neither its record nor its menu is marked
  // changed, so callers can run this after any operation.
  if (candidate == st.active &&
      (!rec || (!(rec->flags & MNIS_CHANGED) && !(rec->menu && (rec->menu->state & MNST_CHANGED)))))
    return;
  // Set before the driver is called, so active_record already gives the new bar during the redraw.
  st.active = candidate;
  if (rec) rebuild_mnemonics(rec->menu);
  if (menu_display_slot) menu_display_slot(MDOP_SHOW, 0, nullptr);
  // The driver clears the changed marks as it builds; without one they go here.
  if (rec && !menu_display_slot) {
    rec->flags &= ~MNIS_CHANGED;
    if (rec->menu) rec->menu->state &= ~MNST_CHANGED;
  }
  notify(PI_N_MENU_QUERY, 0, rec ? rec->root : nullptr);
}

void install_check() {
  MenuState &st = state();
  // Removing an invalid top record exposes the one below, which is tested in turn until a valid
  // record or an empty slot is reached.
  for (int slot = 0; slot < MNS_SCOPES; ++slot)
    while (st.slots[slot] && !record_valid(st.slots[slot])) {
      // A record that belongs to no current object is dropped from the slot only.
      if (op_remove(slot) != 0) break;
    }
}

// Adds an item to the installs that already show its menu. The menu itself is marked during the
// build, so it gains no new ref and its list stays stable while it is walked.
void instances_build_under(menu_record *menu, menu_entry *item) {
  for (menu_ref *r = menu->refs; r; r = r->next) {
    menu_instance *root = root_of(r->instance);
    // Menus on the way up count as visited, so a cycle ends at once.
    menu_ref *path[64];
    const int n = path_of(r, path, 64);
    for (int k = 0; k < n; ++k) path[k]->menu->state |= MNST_VISITED;
    build_item(root, r, item);
    for (int k = 0; k < n; ++k) path[k]->menu->state &= ~MNST_VISITED;
  }
}

// The null parent covers the item's instances in any install, and whole is false, so removed
// toolbar items are announced one by one.
void instances_free_under(menu_entry *item) { free_children(item, nullptr, false); }

void toolbar_insert_all(menu_record *menu, menu_entry *item) {
  for (menu_ref *r = menu->refs; r; r = r->next) toolbar_insert(root_of(r->instance), item, r);
}

void toolbar_remove_all(menu_record *menu, menu_entry *item, bool) {
  for (menu_ref *r = menu->refs; r; r = r->next) toolbar_remove(root_of(r->instance), item, r);
}

void refs_detach(menu_record *menu) {
  MenuState &st = state();
  // The instances outlive their refs, so their ref pointer is cleared and free_instance later
  // skips that part. The slot's top record is marked changed so that the next choose_bar rebuilds.
  while (menu_ref *r = menu->refs) {
    notify(PI_N_MENU_DELETE, 0, r);
    menu->refs = r->next;
    if (r->instance) r->instance->ref = nullptr;
    if (valid_slot(r->slot) && st.slots[r->slot]) st.slots[r->slot]->flags |= MNIS_CHANGED;
    sm_ffree(r->display_block);
    sm_ffree(r);
  }
}

int install_op(int op, int arg, void *data) {
  MenuState &st = state();
  // Only the request operations read data through r; the others cast the same pointer to the type
  // they expect.
  auto *r = static_cast<menu_request *>(data);
  switch (op) {
    case MNOP_CHOOSE_BAR: choose_bar(); return 0;
    case MNOP_TOGGLE:
      // A negative toggle locks the switch, as does an active slot numbered above the system one.
      if (st.toggle >= 0 && menu_driver_mode() == -1 && st.active <= MNS_SYSTEM) {
        st.toggle = st.toggle == 0 ? 1 : 0;
        choose_bar();
      }
      return 0;
    case MNOP_TOGGLE_SET:
      // A nonzero value saves the present toggle and zero restores it: from 0, setting -1 saves 0,
      // and a later zero brings 0 back. Only one value is kept, so a second nonzero call
      // overwrites the first save.
      if (arg) {
        st.saved_toggle = st.toggle;
        st.toggle = arg;
      } else {
        st.toggle = st.saved_toggle;
      }
      choose_bar();
      return 0;
    case MNOP_INSTALL: return op_install(arg, r);
    case MNOP_REMOVE: return op_remove(arg);
    case MNOP_SLOT_GET: return op_slot_get(arg, r);
    case MNOP_SLOT_PUSH: return op_slot_push(arg, r);
    case MNOP_SLOT_POP: return op_slot_pop(arg);
    case MNOP_RECORD_FREE:
      if (!r || !r->record) return MNERR_EMPTY_SCOPE;
      // The record must already be off its slot, since free_record leaves the slot's links alone.
      free_record(r->record);
      r->record = nullptr;
      return 0;
    case MNOP_FORM_CLOSED: return op_form_closed(static_cast<scr_record *>(data));
    case MNOP_EXT_ENSURE:
      object_menu_ext(static_cast<ext_node **>(data), true);
      return 0;
    case MNOP_EXT_RELEASE: op_ext_release(static_cast<menu_object_ext *>(data)); return 0;
    case MNOP_POPUP_CHOOSE:
      if (data) op_popup_choose(static_cast<menu_install_slot **>(data));
      return 0;
    default: return 0;
  }
}

// The records of the slots go first, because freeing their trees still reads menus held by the
// application scripts.
void installs_reset() {
  MenuState &st = state();
  for (int s = 0; s < MNS_SCOPES; ++s)
    while (menu_install_slot *rec = st.slots[s]) {
      st.slots[s] = rec->previous;
      free_record(rec);
    }
  while (menu_script *s = st.app_scripts) {
    st.app_scripts = s->next;
    free_script(s);
  }
}

}  // namespace fw::menus

// The table is keyed by lower case, so an upper-case letter finds no entry; values outside 0 to
// 255 give 0.
extern "C" int menu_mnemonic_entry(int c) { return c >= 0 && c < 256 ? fw::menus::state().mnemonics[c] : 0; }
