// Menus, popup menus and toolbars (pi_menus.h).
//
// Bar and menu nodes hang in the core's display_block words of the
// installation and the shown copy; the core frees those words with
// sm_ffree after 0x505, 0x508 and 0x50B, so the handlers here release their
// node and clear the word first. Items have no word of their own: their
// nodes are kept in a map keyed by the item and dropped when the item is
// deleted (0x506 with flag 4).
#include "pi/pi_menus.h"

#include <cstring>
#include <map>

#include "display/display.h"
#include "display/menus.h"
#include "display/menu_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_mouse.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "pi/pi_tables.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// Mirrors the core's menus, popup menus and toolbars in the driver through nodes that tie core
// objects to driver handles. Bar requests wait in a list, per form or for the application, until
// pi_menu_bars_apply makes the bars; the driver then calls back into the fill functions, which
// create the nodes and send the items one by one. Property changes collect as bits per item, and
// pi_menus_flush sends them, after first installing the application's bar if it changed. Removal
// handlers tell the driver first and then release the nodes. Positions sent to the driver count
// shown items only.
constexpr int kTag = 4;
constexpr int kMenuBlock = 25;
constexpr int kHelpKey = 261;
constexpr int kMenuExtTag = 9;
constexpr int kStatusKind = 7;
constexpr uint32_t kRedrawBit = PI_MENU_REDRAW;

// One waiting entry per item: pi_menu_item_prop_changed adds bits to it, and pi_menus_flush turns
// each bit into driver ops. The menu is the one last reported with the item.
struct ItemChange {
  pi_menu_item_node *item;
  mn_menu *menu;
  uint32_t bits;
  ItemChange *next;
};

// The app state serves the application's bar and any form without a menus record of its own. The
// popup and the nodes in the map live in the index tables, so these pointers must be cleared when
// a node is released.
struct MenuGlobals {
  pi_menu_state_rec app{};
  std::map<mn_item *, pi_menu_item_node *> items;
  ItemChange *changes = nullptr;
  pi_menu_bar_node *popup = nullptr;
  mn_item *help_item = nullptr;
};
MenuGlobals &g() {
  static MenuGlobals m;
  return m;
}

pi_menu_tables &tables() {
  pi_menu_tables &t = *fw::pi::state().menu_tables;
  // Start-up makes them; a layer used without start-up makes them here.
  if (!t.menus) t.menus = pi_index_new(kMenuBlock, sizeof(pi_menu_node));
  if (!t.items) t.items = pi_index_new(kMenuBlock, sizeof(pi_menu_item_node));
  if (!t.tool_items) t.tool_items = pi_index_new(kMenuBlock, sizeof(pi_menu_bar_node));
  return t;
}

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }
// True when the driver wants menu bars per form; otherwise bar requests go to the application's
// list.
bool per_form() { return (fw::pi::state().driver_options->flags & PI_DRV_FORM_MENUS) != 0; }

// ---- nodes ----

pi_menu_node *menu_node(menu_ref *r) { return r ? static_cast<pi_menu_node *>(r->display_block) : nullptr; }
pi_menu_bar_node *bar_node(menu_instance *i) { return i ? static_cast<pi_menu_bar_node *>(i->display_block) : nullptr; }
// Looks up without creating: null means the item has never been given a node.
pi_menu_item_node *item_node(mn_item *i) {
  auto it = g().items.find(i);
  return it == g().items.end() ? nullptr : it->second;
}

pi_menu_node *make_menu_node(menu_ref *r) {
  if (!r) return nullptr;
  // Calling again for the same copy returns its existing node, so callers need not check first.
  if (pi_menu_node *n = menu_node(r)) return n;
  pi_index_table *t = tables().menus;
  int index = -1;
  auto *n = static_cast<pi_menu_node *>(t ? pi_index_alloc(t, nullptr, &index) : nullptr);
  if (!n) return nullptr;
  *n = pi_menu_node{};
  n->tag = kTag;
  n->menu = r;
  // The index is needed to give the node back to its table, and it is written after the reset
  // above, which would wipe it.
  n->index = index;
  r->display_block = n;
  return n;
}

pi_menu_bar_node *make_bar_node(menu_instance *inst, pi_form_rec *form) {
  if (!inst) return nullptr;
  // An existing node keeps the form it was made with; the form argument counts only at creation.
  if (pi_menu_bar_node *b = bar_node(inst)) return b;
  pi_index_table *t = tables().tool_items;
  int index = -1;
  auto *b = static_cast<pi_menu_bar_node *>(t ? pi_index_alloc(t, nullptr, &index) : nullptr);
  if (!b) return nullptr;
  *b = pi_menu_bar_node{};
  b->tag = kTag;
  b->installation = inst;
  b->form = form;
  b->index = index;
  inst->display_block = b;
  return b;
}

pi_menu_item_node *make_item_node(mn_item *i) {
  if (!i) return nullptr;
  if (pi_menu_item_node *n = item_node(i)) return n;
  pi_index_table *t = tables().items;
  int index = -1;
  auto *n = static_cast<pi_menu_item_node *>(t ? pi_index_alloc(t, nullptr, &index) : nullptr);
  if (!n) return nullptr;
  *n = pi_menu_item_node{};
  n->tag = kTag;
  n->item = i;
  n->index = index;
  // The map is the only way from an item to its node, so the entry must be erased when the node is
  // released.
  g().items[i] = n;
  return n;
}

// Clears the core's word and the application's current pointer before the node goes back to the
// table, so neither still points at a released slot.
void release_menu_node(menu_ref *r) {
  pi_menu_node *n = menu_node(r);
  if (!n) return;
  r->display_block = nullptr;
  if (g().app.current == n) g().app.current = nullptr;
  pi_index_release(tables().menus, n->index);
}

void release_bar_node(menu_instance *inst) {
  pi_menu_bar_node *b = bar_node(inst);
  if (!b) return;
  inst->display_block = nullptr;
  if (g().popup == b) {
    g().popup = nullptr;
    // With the id at -1 and no popup node, the next pi_menu_popup rebuilds the driver's popup.
    tables().popup_id = -1;
  }
  pi_index_release(tables().tool_items, b->index);
}

// The instance under an item that belongs to this shown copy (only one
// whose submenu exists: an instance without one gets no node).
menu_instance *submenu_of(mn_item *item, menu_ref *parent) {
  if (!item || item->type != MI_SUBMENU) return nullptr;
  // An item has one instance for each place its menu is shown; the parent tells which belongs to
  // this copy.
  for (menu_instance *c = item->instances; c; c = c->next)
    if (c->parent == parent) return c;
  return nullptr;
}

// A form without a menus record shares the application's state.
pi_menu_state_rec &state_of(pi_form_rec *form) {
  if (form && form->menus) return form->menus->state;
  return g().app;
}

// Makes the form's record at first use. Null means there is no form or the memory ran out;
// pi_menu_form_free releases the record.
pi_form_menus *form_menus(pi_form_rec *form) {
  if (!form) return nullptr;
  if (!form->menus) {
    form->menus = static_cast<pi_form_menus *>(sm_fmalloc(sizeof(pi_form_menus)));
    if (form->menus) *form->menus = pi_form_menus{};
  }
  return form->menus;
}

// Drops the pending requests for an installation; true when one was there.
bool drop_requests(pi_menu_bar_pending **list, menu_instance *inst) {
  bool dropped = false;
  // Walks by the address of the link, so the head and a middle entry unlink the same way. The loop
  // goes on after a hit, since an installation may be queued more than once.
  while (*list) {
    if ((*list)->installation == inst) {
      pi_menu_bar_pending *gone = *list;
      *list = gone->next;
      sm_ffree(gone);
      dropped = true;
    } else {
      list = &(*list)->next;
    }
  }
  return dropped;
}

bool drop_requests_everywhere(menu_instance *inst) {
  bool dropped = drop_requests(&g().app.pending, inst);
  // Each form's list is searched before the earlier result is considered, so a hit in one list
  // does not cut the others short.
  for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s))
    if (pi_form_rec *f = pi_form_of(s); f && f->menus) dropped = drop_requests(&f->menus->state.pending, inst) || dropped;
  return dropped;
}

// Where an item stands on the toolbar of a root installation.
bool toolbar_position(menu_instance *root, mn_item *item, pi_menu_request &q) {
  // Fills q only when the item is found. For the entries A, separator, separator, B, item B gets
  // position 3, one item before it, last separator at 2 and two separators directly before it.
  if (!root || !item || item->type == MI_SUBMENU) return false;
  int position = 0, before = 0, last_separator = -2, separators = 0;
  for (menu_toolbar_entry *e = root->toolbar; e; e = e->next, ++position) {
    if (e->item == item) {
      q.position = position;
      q.items_before = before;
      q.last_separator = last_separator;
      q.separators_before = separators;
      return true;
    }
    if (e->item && e->item->type == MI_SEPARATOR) {
      last_separator = position;
      ++separators;
    } else {
      // An ordinary item ends a run of separators, so their count starts again, while
      // last_separator keeps its value.
      ++before;
      separators = 0;
    }
  }
  return false;
}

// Sends an op for a menu node's driver menu and popup menu, each when set;
// the first non-zero answer.
int to_menus(int op, pi_menu_node *n, pi_menu_request q) {
  // The request is taken by value, so setting the handle here does not alter the caller's copy.
  if (!n) return 0;
  for (void *h : {n->handle, n->popup_handle}) {
    if (!h) continue;
    q.handle = h;
    if (int r = drv(op, 0, &q)) return r;
  }
  return 0;
}

// The bar shown for a form: its first override bar, else its screen bar.
pi_menu_node *form_bar(pi_form_rec *form) {
  if (!form || !form->menus) return nullptr;
  if (form->menus->overrides) return static_cast<pi_menu_node *>(form->menus->overrides->object);
  return form->menus->screen_bar;
}

// Pairs each change bit with the property sent for it. pi_menus_flush walks this table, so its
// order is the order in which one item's changes reach the driver.
constexpr struct {
  uint32_t bit;
  int property;
} kChangeBits[] = {
    {PI_MC_LABEL, MNI_LABEL},           {PI_MC_ACCEL, MNI_ACCEL},
    {PI_MC_SHOW_ACCEL, MNI_SHOW_ACCEL}, {PI_MC_SEP_STYLE, MNI_SEP_STYLE},
    {PI_MC_SUBMENU, MNI_SUBMENU},       {PI_MC_INDICATOR, MNI_INDICATOR},
    {PI_MC_ACTIVE, MNI_ACTIVE},         {PI_MC_IS_HELP, MNI_IS_HELP},
    {PI_MC_MNEMONIC, MNI_MNEMONIC},     {PI_MC_ACT_PIXMAP, MNI_ACT_PIXMAP},
    {PI_MC_INACT_PIXMAP, MNI_INACT_PIXMAP}, {PI_MC_ARM_PIXMAP, MNI_ARM_PIXMAP},
    {PI_MC_HOT_PIXMAP, MNI_HOT_PIXMAP}, {PI_MC_BUTTON_LABEL, MNI_BUTTON_LABEL},
    {PI_MC_RIGHT_2_LEFT, MNI_RIGHT_2_LEFT}, {PI_MC_TOOL_TIP, MNI_TOOL_TIP},
};

uint32_t bit_of(int property) {
  for (const auto &c : kChangeBits)
    if (c.property == property) return c.bit;
  // A property missing from the table adds no bit, so its queue entry causes no driver op by
  // itself.
  return 0;
}

void apply_change(pi_menu_item_node *n, mn_menu *m, int p) {
  mn_item *i = n->item;
  // Three cases follow: pixmaps of the toolbar states and tool tips go to toolbars only, indicator
  // and active go to both, and the rest go to menus only.
  const bool toolbars_only = p == MNI_ACT_PIXMAP || p == MNI_INACT_PIXMAP || p == MNI_ARM_PIXMAP || p == MNI_TOOL_TIP;
  const bool both = p == MNI_INDICATOR || p == MNI_ACTIVE;
  pi_menu_request q{};
  q.item = n;
  q.property = p;
  // The result is -1 for a hidden item, which has no place in the driver's menus; its toolbar
  // button can still be updated.
  const int position = pi_menu_item_position(m, i, 0);
  for (menu_ref *copy = m ? m->refs : nullptr; copy; copy = copy->next) {
    // Each shown copy has its own instance of the submenu, so the node is looked up anew for each
    // one.
    if (p == MNI_SUBMENU) q.menu = make_bar_node(submenu_of(i, copy), nullptr);
    if (toolbars_only || both) {
      menu_instance *root = pi_menu_root_installation(copy);
      pi_menu_bar_node *b = bar_node(root);
      // Works on a copy, so the toolbar's counts do not leak into the menu request built below.
      pi_menu_request t = q;
      if (b && b->toolbar && toolbar_position(root, i, t)) {
        t.handle = b->toolbar;
        drv(PI_OP_TOOLBAR_CHANGE, 0, &t);
      }
    }
    if (!toolbars_only && position >= 0) {
      pi_menu_request r = q;
      r.position = position;
      to_menus(PI_OP_MENU_CHANGE_ITEM, menu_node(copy), r);
    }
  }
}

// Releases the driver popup menus under a shown copy, deepest first.
void release_popups(menu_ref *r, bool root) {
  if (!r) return;
  // Goes down into the submenus before this copy's own popup is removed.
  for (mn_item *i = r->menu ? r->menu->items : nullptr; i; i = i->next)
    if (menu_instance *c = submenu_of(i, r); c && c->ref) release_popups(c->ref, false);
  if (pi_menu_node *n = menu_node(r); n && n->popup_handle) {
    drv(PI_OP_MENU_REMOVE, root ? 0 : 1, n->popup_handle);
    // Cleared so that a second pass, or a handler run later for the same menu, does not remove it
    // twice.
    n->popup_handle = nullptr;
  }
}

const char *item_text(mn_item *i, int property) {
  switch (property) {
    case MNI_LABEL: return i->label;
    case MNI_CONTROL: return i->control;
    case MNI_STAT_TEXT: return i->status_text;
    case MNI_HELP_SCREEN: return i->help_screen;
    case MNI_ACT_PIXMAP: return i->active_pixmap;
    case MNI_INACT_PIXMAP: return i->inactive_pixmap;
    case MNI_ARM_PIXMAP: return i->armed_pixmap;
    case MNI_TOOL_TIP: return i->tooltip;
    case MNI_EXT_HELP_TAG: return i->help_tag;
    case MNI_HOT_PIXMAP: return i->hot_pixmap;
    case MNI_BUTTON_LABEL: return i->button_label;
    case MNI_TOOLBAR_NAME: return i->toolbar;
    default: return nullptr;
  }
}

int queue_text(const char *text) {
  // Answers -2 for a missing or empty text, unlike pi_menu_item_queue_ctrl, where an empty control
  // string is no error.
  if (!text || !*text) return -2;
  return pi_queue_ctrl_string(text);
}

// The menu a driver handle shows, or the one an item node opens.
mn_menu *menu_of(int mode, void *object) {
  // Mode 1 takes a driver handle and any other mode an item node, so the mode must match the kind
  // of pointer passed.
  if (mode == 1) {
    pi_menu_node *n = pi_menu_by_handle(object);
    return n && n->menu ? n->menu->menu : nullptr;
  }
  auto *n = static_cast<pi_menu_item_node *>(object);
  return n && n->item ? n->item->submenu : nullptr;
}

// The item that opens the menu a driver handle shows.
mn_item *opening_item_of(void *handle) {
  // Null when the handle is unknown, and also for a menu that no item opens.
  pi_menu_node *n = pi_menu_by_handle(handle);
  return n && n->menu && n->menu->instance ? n->menu->instance->item : nullptr;
}

}  // namespace

extern "C" {

// ---- the core's menus ----

menu_ref *pi_menu_app_installed(int per_form_flag) {
  menu_install_slot *rec = nullptr;
  if (per_form_flag) {
    menu_install_slot *app = menu_slot_get(MNS_APPLIC);
    // The system menu is used when the toggle is on or the application slot is empty; otherwise
    // the application's own menu.
    rec = (menu_toggle_state() > 0 || !app) ? menu_slot_get(MNS_SYSTEM) : app;
  } else {
    const int slot = menu_active_slot();
    // A negative slot means no menu is active, so the result is null.
    rec = slot >= 0 ? menu_slot_get(slot) : nullptr;
  }
  return rec && rec->root ? rec->root->ref : nullptr;
}

menu_instance *pi_menu_screen_installed(scr_record *screen) {
  ext_node *n = screen ? ext_find(&screen->ext, kMenuExtTag) : nullptr;
  auto *x = reinterpret_cast<menu_object_ext *>(n);
  return x && x->install ? x->install->root : nullptr;
}

menu_instance *pi_menu_current_popup(void) {
  menu_install_slot *rec = nullptr;
  menu_popup_choose(&rec);
  return rec ? rec->root : nullptr;
}

// Start with a null item and pass back each result until null comes. The submenu is written on
// every call, and is null for an item that opens none in this copy.
mn_item *pi_menu_next_item(menu_ref *menu, mn_item *item, menu_instance **submenu) {
  mn_item *next = item ? item->next : (menu && menu->menu ? menu->menu->items : nullptr);
  if (submenu) *submenu = submenu_of(next, menu);
  return next;
}

menu_toolbar_entry *pi_toolbar_next_entry(menu_instance *inst, menu_toolbar_entry *entry, mn_item **item) {
  menu_toolbar_entry *next = entry ? entry->next : (inst ? inst->toolbar : nullptr);
  if (item) *item = next ? next->item : nullptr;
  return next;
}

mn_item *pi_menu_opening_item(menu_instance *inst) { return inst ? inst->item : nullptr; }

void *pi_menu_installation_of(int kind, void *object) {
  if (!object) return nullptr;
  if (kind == 16) return static_cast<menu_ref *>(object)->instance;
  if (kind == 17) return static_cast<mn_item *>(object)->instances;
  return nullptr;
}

// Climbs from submenu to parent until there is no parent left. Toolbars hang on this topmost
// installation, so toolbar changes in a submenu need it.
menu_instance *pi_menu_root_installation(menu_ref *menu) {
  menu_instance *inst = menu ? menu->instance : nullptr;
  while (inst && inst->parent && inst->parent->instance) inst = inst->parent->instance;
  return inst;
}

int pi_menu_installation_id(menu_instance *inst) { return inst ? inst->sequence : -1; }

menu_ref *pi_menu_installed_menu(menu_instance *inst) { return inst ? inst->ref : nullptr; }

menu_ref *pi_menu_next_copy(mn_menu *menu, menu_ref *copy) { return copy ? copy->next : (menu ? menu->refs : nullptr); }

// Counts shown items only. For A, a hidden H and B, item B is at 1; H gives -1, or 1 with
// find_hidden, the place where it would stand.
int pi_menu_item_position(mn_menu *menu, mn_item *item, int find_hidden) {
  if (!menu || !item) return -1;
  int n = 0;
  for (mn_item *i = menu->items; i; i = i->next) {
    if (i == item) return (find_hidden || pi_menu_item_shown(i)) ? n : -1;
    if (pi_menu_item_shown(i)) ++n;
  }
  return -1;
}

// The type behind value depends on the property: a string pointer for the title and the two
// functions, an int for the flags. Flags come back as the masked bit, not as 0 or 1.
int pi_menu_record_prop(menu_ref *menu, int property, void *value) {
  mn_menu *m = menu ? menu->menu : nullptr;
  if (!m || !value) return -2;
  switch (property) {
    case MN_TITLE: *static_cast<const char **>(value) = m->title; return 0;
    case MN_ENTRY_FNC: *static_cast<const char **>(value) = m->entry_fnc; return 0;
    case MN_EXIT_FNC: *static_cast<const char **>(value) = m->exit_fnc; return 0;
    case MN_TEAR_PROP: *static_cast<int *>(value) = m->flags & MN_TEAR; return 0;
    case MNI_RIGHT_2_LEFT: *static_cast<int *>(value) = m->flags & 8192; return 0;
    default: return -2;
  }
}

// Null and the empty string differ: null lets the status line update itself, while an empty string
// is shown as a status text.
int pi_menu_status_show(const char *text) {
  if (text) return mline_show_status(text, kStatusKind);
  return mline_update_status();
}

// Only the pointers are copied, so the item's help strings must outlive the mark. A null item
// clears all three fields.
int pi_menu_set_help_item(mn_item *item) {
  pi_help_item.marked = item ? 1 : 0;
  pi_help_item.help_screen = item ? item->help_screen : nullptr;
  pi_help_item.external_help = item ? item->help_tag : nullptr;
  return 0;
}

int pi_menu_has_toolbar(menu_instance *inst) { return inst && inst->toolbar ? 1 : 0; }

int pi_menu_item_shown(mn_item *item) {
  if (!item) return 0;
  // The two window-list types count as shown even with the hidden flag, so they keep a position in
  // the menu.
  if ((item->flags & MNF_HIDDEN) && item->type != MT_WINDOWS_OPT && item->type != MT_WINDOWS_LIST) return 0;
  return 1;
}

// ---- item properties ----

int pi_menu_item_prop(pi_menu_item_node *node, int property, void *value) {
  // Checks the node, its item and the target once for all cases; an unknown property also answers
  // -2 and leaves the target untouched.
  mn_item *i = node ? node->item : nullptr;
  if (!i || !value) return -2;
  auto number = [&](int v) {
    *static_cast<int *>(value) = v;
    return 0;
  };
  switch (property) {
    // The index lets the driver refer to an item by number and get its node back through
    // pi_menu_by_index.
    case -11: return number(node->index);
    case MNI_LABEL: *static_cast<const char **>(value) = i->label ? pi_translate_text(1, i->label) : nullptr; return 0;
    case MNI_CONTROL: case MNI_ACCEL: case MNI_STAT_TEXT: case MNI_HELP_SCREEN: case MNI_ACT_PIXMAP:
    case MNI_INACT_PIXMAP: case MNI_ARM_PIXMAP: case MNI_TOOL_TIP: case MNI_EXT_HELP_TAG: case MNI_HOT_PIXMAP:
    case MNI_BUTTON_LABEL: case MNI_TOOLBAR_NAME:
      if (property == MNI_ACCEL) return number(i->accel);
      *static_cast<const char **>(value) = item_text(i, property);
      return 0;
    case MNI_TYPE: return number(i->type);
    case MNI_MNEMONIC:
      // The mnemonic must fall inside the label: for a label of four characters 0 to 3 are passed
      // on, while 4, a negative value or a missing label gives -1.
      return number(i->label && i->mnemonic >= 0 && i->mnemonic < static_cast<int>(std::strlen(i->label)) ? i->mnemonic : -1);
    case MNI_SHOW_ACCEL: return number(i->flags & MNF_SHOW_ACCEL);
    case MNI_SEP_STYLE: return number(i->flags & MNF_SEP_STYLE);
    case MNI_INDICATOR: return number(i->flags & MNF_INDICATOR);
    case MNI_ACTIVE: return number(i->flags & MNF_ACTIVE);
    case MNI_IS_HELP: return number(i->flags & MNF_IS_HELP);
    case MNI_ACCEL_ACTIVE: return number(i->flags & MNF_ACCEL_ACTIVE);
    case MNI_RIGHT_2_LEFT: return number(i->flags & MNF_RIGHT_2_LEFT);
    case MNI_DISPLAY_ON: return number(i->flags & MNF_DISPLAY);
    default: return -2;
  }
}

// Stops at the first property that fails; the values before it have already been written.
int pi_menu_item_props(pi_menu_item_node *node, const int *properties, int count, void **values) {
  for (int k = 0; k < count; ++k)
    if (int r = pi_menu_item_prop(node, properties[k], values[k]); r != 0) return r;
  return 0;
}

pi_menu_item_node *pi_menu_by_index(int index) {
  return static_cast<pi_menu_item_node *>(pi_index_get(tables().items, index));
}

pi_menu_node *pi_menu_by_handle(void *handle) {
  if (!handle) return nullptr;
  int index = -1;
  // Searches the whole table for either handle, so the same lookup serves bar menus and popups.
  while (auto *n = static_cast<pi_menu_node *>(pi_index_next(tables().menus, &index)))
    if (n->handle == handle || n->popup_handle == handle) return n;
  return nullptr;
}

int pi_menu_item_queue_ctrl(pi_menu_item_node *node) {
  if (!node || !node->item) return -2;
  const char *text = node->item->control;
  // An item without a control string is a normal case and answers 0.
  return text && *text ? pi_queue_ctrl_string(text) : 0;
}

int pi_menu_status_text(int kind, void *object) {
  const char *text = nullptr;
  // Kind 3 is the text itself, kind 2 an item node, and any other kind a driver handle whose
  // opening item supplies the text.
  if (kind == 3) text = static_cast<const char *>(object);
  else if (kind == 2) text = object && static_cast<pi_menu_item_node *>(object)->item
                                 ? static_cast<pi_menu_item_node *>(object)->item->status_text
                                 : nullptr;
  else if (mn_item *i = opening_item_of(object)) text = i->status_text;
  // An empty string stands in for a missing text, because null would go to the update branch of
  // pi_menu_status_show.
  return pi_menu_status_show(text ? text : "");
}

int pi_menu_status_clear(void) { return pi_menu_status_show(nullptr); }

int pi_menu_entry_func(int mode, void *object) {
  mn_menu *m = menu_of(mode, object);
  return m ? queue_text(m->entry_fnc) : -2;
}

int pi_menu_exit_func(int mode, void *object) {
  mn_menu *m = menu_of(mode, object);
  return m ? queue_text(m->exit_fnc) : -2;
}

int pi_menu_help(int kind, void *object) {
  mn_item *item = kind == 2 ? (object ? static_cast<pi_menu_item_node *>(object)->item : nullptr)
                            : opening_item_of(object);
  // The help key travels between two marker keys, so the item is marked just before the help key
  // is handled and unmarked just after.
  const int keys[] = {PI_KEY_MENU_HELP_START, kHelpKey, PI_KEY_MENU_HELP_END};
  if (pi_queue_push_keys(keys, 3) != 0) return -1;
  // Stored only once the keys are queued; a failed push leaves the earlier item alone.
  g().help_item = item;
  return 0;
}

int pi_menu_help_begin(void) {
  pi_menu_set_help_item(g().help_item);
  // Used up by the start key, so a later start without a new help request marks nothing.
  g().help_item = nullptr;
  return 0;
}

int pi_menu_help_end(void) { return pi_menu_set_help_item(nullptr); }

// Keys other than the two markers change nothing and answer 0.
int pi_menu_help_key(int key) {
  if (key == PI_KEY_MENU_HELP_START) return pi_menu_help_begin();
  if (key == PI_KEY_MENU_HELP_END) return pi_menu_help_end();
  return 0;
}

// ---- filling the driver's menus ----

int pi_menu_fill(pi_menu_bar_node *bar, void *handle) {
  if (!bar || !bar->installation) return -2;
  menu_ref *r = bar->installation->ref;
  pi_menu_node *n = make_menu_node(r);
  if (!n) return -1;
  // The same menu can exist as a bar menu and as a popup, each with its own handle; the filling
  // bit decides which one is recorded.
  if (tables().option_bits & PI_MENU_FILLING_POPUP) n->popup_handle = handle;
  else n->handle = handle;
  int sent = 0;
  menu_instance *sub = nullptr;
  for (mn_item *i = pi_menu_next_item(r, nullptr, &sub); i; i = pi_menu_next_item(r, i, &sub)) {
    // Nodes are made for hidden items and their submenus as well, so a later property change finds
    // one. Only shown items are sent and counted: with the second of three hidden, the positions
    // are 0 and 1.
    pi_menu_item_node *in = make_item_node(i);
    if (!in) return -1;
    pi_menu_bar_node *sb = nullptr;
    // A submenu inherits the form of the bar that holds it.
    if (sub && sub->ref && !(sb = make_bar_node(sub, bar->form))) return -1;
    if (!pi_menu_item_shown(i)) continue;
    pi_menu_request q{};
    q.item = in;
    q.menu = sb;
    q.position = sent++;
    q.handle = handle;
    if (int answer = drv(PI_OP_MENU_ADD_ITEM, 0, &q)) return answer;
  }
  return 0;
}

int pi_menu_popup_fill(void *handle) {
  pi_menu_bar_node *p = g().popup;
  if (!p) return -2;
  pi_menu_tables &t = tables();
  // The bit is set only around the fill and removed whatever the result, so the next ordinary fill
  // records a bar handle again.
  t.option_bits |= PI_MENU_FILLING_POPUP;
  const int r = pi_menu_fill(p, handle);
  t.option_bits &= ~static_cast<uint32_t>(PI_MENU_FILLING_POPUP);
  return r;
}

int pi_toolbar_fill(pi_menu_bar_node *bar, void *toolbar) {
  if (!bar || !bar->installation) return -2;
  // Recorded before the items are sent; the later change, insert and delete handlers need this
  // handle to reach the toolbar.
  bar->toolbar = toolbar;
  int position = 0, before = 0, last_separator = -2, separators = 0;
  mn_item *item = nullptr;
  for (menu_toolbar_entry *e = pi_toolbar_next_entry(bar->installation, nullptr, &item); e;
       e = pi_toolbar_next_entry(bar->installation, e, &item), ++position) {
    pi_menu_item_node *n = make_item_node(item);
    if (!n) return -1;
    pi_menu_request q{};
    q.item = n;
    q.menu = bar;
    q.position = position;
    q.items_before = before;
    q.last_separator = last_separator;
    q.separators_before = separators;
    q.handle = toolbar;
    if (int r = drv(PI_OP_TOOLBAR_ADD, 0, &q)) return r;
    // Counted after the send, so a separator's own request describes only what stands before it.
    // These counts have to follow the same rules as toolbar_position, which later finds the entry
    // again.
    if (item && item->type == MI_SEPARATOR) {
      last_separator = position;
      ++separators;
    } else {
      ++before;
      separators = 0;
    }
  }
  return 0;
}

// ---- bars ----

int pi_menu_bar_make(pi_form_rec *form, menu_instance *inst) {
  pi_menu_bar_node *b = make_bar_node(inst, form);
  if (!b) return -1;
  pi_menu_item_node *opener = nullptr;
  // A root installation may have no opening item; the request then carries a null item.
  if (inst->item && !(opener = make_item_node(inst->item))) return -1;
  // The menu node has to exist here, because pi_menu_bars_apply and pi_menu_install_screen_bar
  // read it afterwards.
  if (!make_menu_node(inst->ref)) return -1;
  pi_menu_request q{};
  q.item = opener;
  q.menu = b;
  q.form = form;
  int r = drv(PI_OP_MENU_ADD_ITEM, 0, &q);
  // A toolbar is asked for only after the bar has succeeded, and its answer does not change the
  // result.
  if (r == 0 && pi_menu_has_toolbar(inst)) drv(PI_OP_TOOLBAR_CREATE, 0, &q);
  return r;
}

int pi_menu_bar_select(pi_form_rec *form, menu_ref *menu, int install) {
  pi_menu_state_rec &st = state_of(form);
  pi_menu_node *n = menu_node(menu);
  // With install at 0 the current bar stays and only the toolbar is brought in line with the
  // wanted bit.
  if (install) {
    st.current = n;
    // A null menu sends a null handle, which is how pi_menu_bar_removed leaves the form or
    // application without a bar.
    pi_menu_install_request q{form, n ? n->handle : nullptr};
    drv(PI_OP_MENU_INSTALL, 0, &q);
  }
  menu_instance *inst = menu ? menu->instance : nullptr;
  pi_menu_bar_node *b = bar_node(inst);
  if (inst && pi_menu_has_toolbar(inst) && b && (tables().option_bits & PI_MENU_TOOLBAR_WANTED)) {
    pi_menu_install_request q{form, b->toolbar};
    drv(PI_OP_TOOLBAR_SHOW, 0, &q);
    st.flags |= PI_MS_TOOLBAR_SHOWN;
  } else if (st.flags & PI_MS_TOOLBAR_SHOWN) {
    // The hide op goes out only when this state had shown a toolbar before.
    pi_menu_install_request q{form, nullptr};
    drv(PI_OP_TOOLBAR_SHOW, 0, &q);
    st.flags &= ~static_cast<uint32_t>(PI_MS_TOOLBAR_SHOWN);
  }
  return 0;
}

int pi_menu_bars_apply(pi_form_rec *form) {
  pi_form_menus *fm = form ? form_menus(form) : nullptr;
  if (form && !fm) return -1;
  pi_menu_bar_pending **list = fm ? &fm->state.pending : &g().app.pending;
  // The list is detached before any bar is made, so a request arriving meanwhile starts a new list
  // and is not mixed into this walk.
  pi_menu_bar_pending *all = *list;
  *list = nullptr;
  int result = 0;
  while (pi_menu_bar_pending *q = all) {
    all = q->next;
    // Once recording an override has failed, the remaining requests are only freed.
    if (result == 0) {
      pi_menu_bar_make(form, q->installation);
      pi_menu_node *n = menu_node(q->installation ? q->installation->ref : nullptr);
      if (fm && q->scope == MNS_SCREEN) fm->screen_bar = n;
      else if (fm && q->scope == MNS_OVERRIDE && n && pi_list_push(&fm->overrides, n) != 0) result = -1;
    }
    sm_ffree(q);
  }
  if (fm) {
    pi_menu_node *show = form_bar(form);
    // Installs a form's bar only when it differs from the current one. With a null form nothing is
    // selected here; pi_menus_flush does that for the application's bar.
    if (show && show != fm->state.current) pi_menu_bar_select(form, show->menu, 1);
  }
  return result;
}

int pi_menu_install_screen_bar(pi_form_rec *form) {
  if (!form || !per_form()) return 0;
  menu_instance *inst = pi_menu_screen_installed(form->screen);
  pi_form_menus *fm = form_menus(form);
  if (!inst || !fm) return 0;
  if (int r = pi_menu_bar_make(form, inst)) return r;
  pi_menu_bar_select(form, inst->ref, 1);
  // A request still waiting for this bar is dropped, or pi_menu_bars_apply would make it a second
  // time.
  drop_requests(&fm->state.pending, inst);
  fm->screen_bar = menu_node(inst->ref);
  return 0;
}

int pi_menus_flush(void) {
  pi_menu_tables &t = tables();
  const bool forms = per_form();
  menu_ref *b = pi_menu_app_installed(forms ? 1 : 0);
  bool selected = false;
  // Compares nodes, not menus, so nothing is sent while neither side has a node.
  if (menu_node(b) != g().app.current) {
    pi_menu_bar_select(nullptr, b, 1);
    selected = true;
  }
  while (ItemChange *c = g().changes) {
    // The entry leaves the list before its changes are sent, and is freed afterwards.
    g().changes = c->next;
    for (const auto &bit : kChangeBits)
      if (c->bits & bit.bit) apply_change(c->item, c->menu, bit.property);
    sm_ffree(c);
  }
  const bool wanted = t.option_bits & PI_MENU_TOOLBAR_WANTED, shown = t.option_bits & PI_MENU_TOOLBAR_SHOWN;
  // The shown bit follows the wanted one here, so one change of the setting leads to a single
  // round of toolbar updates.
  if (wanted != shown) {
    if (wanted) t.option_bits |= PI_MENU_TOOLBAR_SHOWN;
    else t.option_bits &= ~static_cast<uint32_t>(PI_MENU_TOOLBAR_SHOWN);
    // If the bar was just selected, its toolbar already follows the wanted bit and needs no second
    // call.
    if (!selected) pi_menu_bar_select(nullptr, b, 0);
    if (forms)
      for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s))
        if (pi_form_rec *f = pi_form_of(s); f && f->menus && f->menus->state.current)
          pi_menu_bar_select(f, f->menus->state.current->menu, 0);
  }
  if (t.option_bits & kRedrawBit) {
    // Cleared before the op, so a redraw requested while it runs is kept for the next flush.
    t.option_bits &= ~kRedrawBit;
    drv(PI_OP_MENU_REDRAW, 0, nullptr);
  }
  return 0;
}

// Frees the waiting requests, the override list and the record. The menu nodes stay, since they
// belong to the core's menu copies and go when those are removed.
void pi_menu_form_free(pi_form_rec *form) {
  if (!form || !form->menus) return;
  while (pi_menu_bar_pending *q = form->menus->state.pending) {
    form->menus->state.pending = q->next;
    sm_ffree(q);
  }
  while (form->menus->overrides) pi_list_pop(&form->menus->overrides, nullptr);
  sm_ffree(form->menus);
  form->menus = nullptr;
}

// ---- notifications ----

int pi_menu_prop_changed(int property, void *data) {
  auto **pair = static_cast<void **>(data);
  auto *m = pair ? static_cast<mn_menu *>(pair[0]) : nullptr;
  // The title is the only menu property passed on; other changes answer 0.
  if (property != MN_TITLE || !m) return 0;
  for (menu_ref *copy = m->refs; copy; copy = copy->next) {
    pi_menu_node *n = menu_node(copy);
    if (!n) continue;
    pi_menu_request q{};
    q.menu = bar_node(copy->instance);
    q.property = MN_TITLE;
    // Each shown copy may have a bar menu and a popup, and both carry the title.
    for (void *h : {n->handle, n->popup_handle}) {
      if (!h) continue;
      q.handle = h;
      drv(PI_OP_MENU_RESET, 0, &q);
    }
  }
  return 0;
}

int pi_menu_bar_request(int scope, void *data) {
  auto **pair = static_cast<void **>(data);
  if (!pair) return 0;
  auto *screen = static_cast<scr_record *>(pair[0]);
  auto *inst = static_cast<menu_instance *>(pair[1]);
  pi_form_rec *form = nullptr;
  pi_menu_bar_pending **list = &g().app.pending;
  // The pair holds the screen and the installation. The form's list is used only when the driver
  // keeps bars per form and a screen is given; a screen without a form then answers 0 and queues
  // nothing.
  if (per_form() && screen) {
    form = pi_form_of(screen);
    pi_form_menus *fm = form_menus(form);
    if (!fm) return 0;
    list = &fm->state.pending;
  }
  auto *q = static_cast<pi_menu_bar_pending *>(sm_fmalloc(sizeof(pi_menu_bar_pending)));
  if (!q) return -1;
  *q = pi_menu_bar_pending{form, inst, scope, nullptr};
  while (*list) list = &(*list)->next;
  *list = q;
  // The request was added at the tail, so bars are made in the order they were asked for. The bars
  // themselves appear when pi_menu_bars_apply runs.
  return pi_update_registry(form, PI_REG_MENUS);
}

int pi_menu_bar_removed(void *data) {
  auto *ref = static_cast<menu_ref *>(data);
  if (!ref || !ref->instance) return 0;
  menu_instance *inst = ref->instance;
  // When a waiting request is found, the nodes are released at once and no driver op is sent.
  if (drop_requests_everywhere(inst)) {
    release_bar_node(inst);
    release_menu_node(ref);
    return 0;
  }
  pi_menu_node *n = menu_node(ref);
  if (pi_menu_bar_node *b = bar_node(inst)) {
    if (pi_form_rec *f = b->form; f && f->menus) {
      // Read before the lists change, because it decides whether another bar must take over.
      const bool current = f->menus->state.current == n;
      pi_list_remove(&f->menus->overrides, n);
      if (f->menus->screen_bar == n) f->menus->screen_bar = nullptr;
      if (current) {
        // Asked after this bar has left the overrides and the screen slot, so the answer is the
        // bar that should now show, or null.
        pi_menu_node *next = form_bar(f);
        f->menus->state.current = nullptr;
        pi_menu_bar_select(f, next ? next->menu : nullptr, 1);
      }
    }
    // The toolbar op needs the bar node, so it comes before the release.
    if (b->toolbar) {
      pi_menu_request q{};
      q.menu = b;
      q.handle = b->toolbar;
      drv(PI_OP_TOOLBAR_DESTROY, 0, &q);
    }
    release_bar_node(inst);
  }
  if (n) {
    if (n->handle) drv(PI_OP_MENU_REMOVE, 1, n->handle);
    if (n->popup_handle) drv(PI_OP_MENU_REMOVE, 1, n->popup_handle);
    // Saved first, because release_menu_node clears the current pointer itself.
    const bool was_current = g().app.current == n;
    release_menu_node(ref);
    if (was_current) pi_menu_bar_select(nullptr, nullptr, 1);
  }
  return 0;
}

int pi_menu_item_removed(int flags, void *data) {
  auto **pair = static_cast<void **>(data);
  auto *m = pair ? static_cast<mn_menu *>(pair[0]) : nullptr;
  auto *i = pair ? static_cast<mn_item *>(pair[1]) : nullptr;
  pi_menu_item_node *n = item_node(i);
  // An item that never got a node was never sent to the driver.
  if (!n) return 0;
  // Flag 1 takes the item off the menus and flag 2 off the toolbars; flag 4 means deletion, which
  // covers the menus and, for an item marked for toolbars, those too.
  const bool deleted = flags & 4;
  const bool menus = (flags & 1) || deleted;
  const bool toolbars = (flags & 2) || (deleted && (i->flags & MNF_TOOLBAR));
  // When an item is merely hidden it may already carry the hidden flag, so hidden items are
  // searched and its former place is found. On deletion a hidden item gives -1, as the driver's
  // menus no longer hold it.
  const int position = menus ? pi_menu_item_position(m, i, deleted ? 0 : (flags & 1)) : -1;
  pi_menu_request q{};
  q.item = n;
  for (menu_ref *copy = m ? m->refs : nullptr; copy; copy = copy->next) {
    if (position >= 0) {
      pi_menu_request r = q;
      r.position = position;
      to_menus(PI_OP_MENU_REMOVE_ITEMS, menu_node(copy), r);
    }
    if (toolbars) {
      menu_instance *root = pi_menu_root_installation(copy);
      pi_menu_bar_node *b = bar_node(root);
      pi_menu_request t = q;
      if (b && b->toolbar && toolbar_position(root, i, t)) {
        t.handle = b->toolbar;
        t.menu = b;
        drv(PI_OP_TOOLBAR_DELETE, 0, &t);
      }
    }
  }
  if (deleted) {
    // Waiting changes for this item must go before its node does, or the next flush would use a
    // released node.
    for (ItemChange **c = &g().changes; *c;) {
      if ((*c)->item == n) {
        ItemChange *gone = *c;
        *c = gone->next;
        sm_ffree(gone);
      } else {
        c = &(*c)->next;
      }
    }
    g().items.erase(i);
    pi_index_release(tables().items, n->index);
  }
  return 0;
}

int pi_menu_item_prop_changed(int property, void *data) {
  // These properties are not passed to the driver; it reads texts such as the control string
  // through the node when needed.
  switch (property) {
    case MNI_CONTROL: case MNI_STAT_TEXT: case MNI_HELP_SCREEN: case MNI_MEMO: case MNI_TM_CLASS:
    case MNI_DISPLAY_ON: case MNI_ORDER: case MNI_EXT_HELP_TAG: return 0;
    default: break;
  }
  auto **pair = static_cast<void **>(data);
  auto *m = pair ? static_cast<mn_menu *>(pair[0]) : nullptr;
  auto *i = pair ? static_cast<mn_item *>(pair[1]) : nullptr;
  pi_menu_item_node *n = item_node(i);
  if (!n) return -2;
  bool shown = false;
  for (menu_ref *copy = m ? m->refs : nullptr; copy && !shown; copy = copy->next) shown = menu_node(copy) != nullptr;
  // With no copy of the menu known to the driver, only the properties that toolbars also show are
  // worth queueing.
  if (!shown && property != MNI_INDICATOR && property != MNI_ACTIVE && property != MNI_ACT_PIXMAP &&
      property != MNI_INACT_PIXMAP && property != MNI_ARM_PIXMAP && property != MNI_TOOL_TIP)
    return 0;
  // Looks for the item's existing entry, so several changes before a flush share one entry;
  // changing the label twice still sends it once per place.
  ItemChange *c = g().changes;
  while (c && c->item != n) c = c->next;
  if (!c) {
    c = static_cast<ItemChange *>(sm_fmalloc(sizeof(ItemChange)));
    if (!c) return -1;
    *c = ItemChange{n, m, 0, g().changes};
    g().changes = c;
  }
  c->menu = m;
  c->bits |= bit_of(property);
  return 0;
}

int pi_menu_deleted(void *data) {
  auto *r = static_cast<menu_ref *>(data);
  pi_menu_node *n = menu_node(r);
  // A menu without a node has nothing in the driver, but its installation may still have a bar
  // node to release.
  if (!n) {
    if (r) release_bar_node(r->instance);
    return 0;
  }
  // Worked out before any pointer is cleared. It counts as current if either the application or
  // the bar's own form shows it, and the remove op is told so.
  bool current = g().app.current == n;
  if (pi_menu_bar_node *b = bar_node(r->instance)) {
    pi_menu_state_rec &st = state_of(b->form);
    current = current || st.current == n;
    if (st.current == n) st.current = nullptr;
    if (b->toolbar) {
      pi_menu_request q{};
      q.menu = b;
      q.handle = b->toolbar;
      drv(PI_OP_TOOLBAR_DESTROY, 0, &q);
      // Cleared after the destroy op, so no later step uses the old toolbar handle.
      b->toolbar = nullptr;
    }
  }
  if (n->handle) drv(PI_OP_MENU_REMOVE, current ? 1 : 0, n->handle);
  if (n->popup_handle) drv(PI_OP_MENU_REMOVE, 0, n->popup_handle);
  release_menu_node(r);
  // The installation loses its menu, and a submenu's installation is later
  // freed without a word: its bar node goes now.
  release_bar_node(r->instance);
  return 0;
}

int pi_menu_item_inserted(int flags, void *data) {
  auto **pair = static_cast<void **>(data);
  auto *m = pair ? static_cast<mn_menu *>(pair[0]) : nullptr;
  auto *i = pair ? static_cast<mn_item *>(pair[1]) : nullptr;
  if (!m || !i) return 0;
  // A hidden item gets position -1 and is not added to the menus, yet its node is made, so later
  // changes can be queued.
  const int position = (flags & 1) ? pi_menu_item_position(m, i, 0) : -1;
  const bool toolbars = (flags & 2) && (i->flags & MNF_TOOLBAR);
  pi_menu_item_node *n = make_item_node(i);
  if (!n) return -1;
  for (menu_ref *copy = m->refs; copy; copy = copy->next) {
    pi_menu_request q{};
    q.item = n;
    menu_instance *sub = submenu_of(i, copy);
    // Only a submenu that already has a bar node is passed on; otherwise the request carries a
    // null menu.
    q.menu = sub && sub->ref ? bar_node(sub) : nullptr;
    if (position >= 0) {
      q.position = position;
      // The first failed menu add ends the work, so later copies are not updated; the toolbar's
      // answer below is ignored.
      if (int r = to_menus(PI_OP_MENU_ADD_ITEM, menu_node(copy), q)) return r;
    }
    if (toolbars) {
      menu_instance *root = pi_menu_root_installation(copy);
      pi_menu_bar_node *b = bar_node(root);
      pi_menu_request t = q;
      if (b && b->toolbar && toolbar_position(root, i, t)) {
        t.menu = b;
        t.handle = b->toolbar;
        drv(PI_OP_TOOLBAR_ADD, 0, &t);
      }
    }
  }
  return 0;
}

int pi_menu_popup(void) {
  menu_instance *p = pi_menu_current_popup();
  if (!p) return 0;
  scr_record *s = pi_current_screen();
  pi_form_rec *f = pi_form_of(s);
  // An open form window outside design mode accepts popups only from the four slots listed below;
  // for any other it shows nothing and answers 0.
  if (f && (f->state & PI_FS_WINDOW) && !pi_screen_design_mode(s)) {
    const int slot = p->slot;
    if (slot != MNS_SCREEN && slot != MNS_FIELD && slot != MNS_OVERRIDE && slot != MNS_SCRN_POPUP) return 0;
  }
  pi_menu_bar_node *b = make_bar_node(p, nullptr);
  if (!b) return -1;
  pi_menu_tables &t = tables();
  int rebuild = 0;
  // The driver's popup is reused while the same installation is asked for again. A different id,
  // or a popup node released since, forces a rebuild.
  if (pi_menu_installation_id(p) != t.popup_id || !g().popup) {
    // The old popup's driver menus, submenus included, are removed before the new node takes its
    // place.
    if (pi_menu_bar_node *old = g().popup; old && old->installation) release_popups(old->installation->ref, true);
    g().popup = b;
    t.popup_id = pi_menu_installation_id(p);
    rebuild = 1;
  }
  // The popup node must already be stored, because pi_menu_popup_fill takes the menu to fill from
  // there.
  drv(PI_OP_MENU_POPUP, rebuild, b);
  return 0;
}

// Answers 1 when a waiting request was dropped, and releases the bar node in either case.
int pi_menu_bar_forget(void *data) {
  auto *inst = static_cast<menu_instance *>(data);
  if (!inst) return 0;
  const bool dropped = drop_requests_everywhere(inst);
  release_bar_node(inst);
  return dropped ? 1 : 0;
}

int pi_popup_menu_request(pi_mouse_event_rec *event) {
  // One popup at a time: the key reader clears the mark when the key arrives.
  if (menu_popup_pending_set()) return 0;
  if (event) {
    // A press and a release of the right button where the pointer is.
    pi_mouse_event_rec press = *event;
    // Works on a copy of the event: the first two buttons are cleared, and the third is sent once
    // as pressed and once as released, leaving the caller's event unchanged.
    press.button[0] = press.button[1] = 0;
    press.button[2] = 1;
    pi_mouse_event(&press);
    press.button[2] = 0;
    pi_mouse_event(&press);
  }
  return pi_queue_push_key(KEY_POPUP_MENU_CODE);
}

// Only records the wish; toolbars appear or vanish at the next pi_menus_flush, which compares the
// wanted and shown bits.
int pi_menu_set_toolbar_display(int value) {
  pi_menu_tables &t = tables();
  if (value) t.option_bits |= PI_MENU_TOOLBAR_WANTED;
  else t.option_bits &= ~static_cast<uint32_t>(PI_MENU_TOOLBAR_WANTED);
  return 0;
}

}

namespace fw::pi {
void menus_reset() {
  MenuGlobals &m = g();
  // The core's words give the nodes back before the tables go.
  pi_menu_tables &t = *state().menu_tables;
  // Reads the tables directly, since tables() would create missing ones. A core word is cleared
  // only if it still points at this node, so the core does not later free memory that belongs to a
  // table.
  int index = -1;
  while (auto *n = static_cast<pi_menu_node *>(t.menus ? pi_index_next(t.menus, &index) : nullptr))
    if (n->menu && n->menu->display_block == n) n->menu->display_block = nullptr;
  index = -1;
  while (auto *b = static_cast<pi_menu_bar_node *>(t.tool_items ? pi_index_next(t.tool_items, &index) : nullptr))
    if (b->installation && b->installation->display_block == b) b->installation->display_block = nullptr;
  while (ItemChange *c = m.changes) {
    m.changes = c->next;
    sm_ffree(c);
  }
  while (pi_menu_bar_pending *q = m.app.pending) {
    m.app.pending = q->next;
    sm_ffree(q);
  }
  // Empties the item map and the popup, help and current pointers together, so none of them
  // outlasts the tables.
  m = MenuGlobals{};
}
}  // namespace fw::pi
