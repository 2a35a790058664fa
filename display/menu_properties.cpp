// Menu and item properties: reading and changing them with their value
// checks, and telling the bar, the installed trees and the GUI.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "display/menu_internal.h"
#include "foundation/memory.h"

namespace fw::menus {

// Reads and changes menu and item properties through two tables that give each property its kind,
// flag bit and permitted item types. prop_op checks the scope and passes the request to menu_prop
// or item_prop, which find the target and its storage and leave the value work to read_prop or
// write_prop. Only a write that really changed something goes on to mark the menu, choose the bar
// again and notify; for items, item_changed also repairs submenu links, instances and toolbars.
int resolve_item(menu_request *r, menu_record **menu, menu_entry ***link);

namespace {

// One less than the 260 bytes of MenuState::buffer, which leaves room for the terminator.
constexpr size_t kResultMax = 259;  // characters a string read hands back

// The kind decides where the value lives: FLAG, SEP and DISPLAY are parts of the flags word, INT
// and STR have fields of their own, and the RO_ kinds can only be read.
enum Kind { FLAG, SEP, DISPLAY, INT, STR, RO_INT, RO_STR };

struct Prop {
  int id;
  Kind kind;
  uint32_t bit;    // flag bit
  uint8_t types;   // item types it applies to: bits of type_column()
};

// Columns of the item-type table: 1, 2, 3, 4, 11, 12, 21-26.
int type_column(int type) {
  // The result is a bit position in Prop::types. Types 21 to 26 share column 6, so a mask with
  // 0x40 admits all of them; -1 means no property applies.
  switch (type) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 11: return 4;
    case 12: return 5;
    default: return type >= 21 && type <= 26 ? 6 : -1;
  }
}

// The last column stays 0, as menu_prop does not look at item types.
constexpr Prop kMenuProps[] = {
    {MN_NAME, RO_STR, 0, 0},       {MN_TITLE, STR, 0, 0},          {MN_TEAR_PROP, FLAG, 0x80, 0},
    {MN_EXTERNAL_PROP, FLAG, 0x40, 0}, {MN_NUM_ITEMS, RO_INT, 0, 0}, {MN_ENTRY_FNC, STR, 0, 0},
    {MN_EXIT_FNC, STR, 0, 0},      {MNI_SHOW_ACCEL, FLAG, 0x800, 0}, {MNI_SEP_STYLE, SEP, 0, 0},
    {MNI_INDICATOR, FLAG, 0x200, 0}, {MNI_ACTIVE, FLAG, 0x100, 0},  {MNI_HELP_SCREEN, STR, 0, 0},
    {MNI_ACCEL_ACTIVE, FLAG, 0x1000, 0}, {MNI_RIGHT_2_LEFT, FLAG, 0x2000, 0}, {MNI_EXT_HELP_TAG, STR, 0, 0},
};

// The last column is the type mask: 0x4C is bits 2, 3 and 6, so types 3, 4 and 21-26; 0x0E is
// types 2, 3 and 4; 0x7F is every column. A new property also needs its case in item_string or
// item_int.
constexpr Prop kItemProps[] = {
    {MNI_NAME, STR, 0, 0x7F},          {MNI_LABEL, STR, 0, 0x0E},         {MNI_CONTROL, STR, 0, 0x0C},
    {MNI_ACCEL, INT, 0, 0x4C},         {MNI_SHOW_ACCEL, FLAG, 0x800, 0x4C}, {MNI_SEP_STYLE, SEP, 0, 0x01},
    {MNI_SUBMENU, STR, 0, 0x02},       {MNI_INDICATOR, FLAG, 0x200, 0x08}, {MNI_ACTIVE, FLAG, 0x100, 0x0E},
    {MNI_STAT_TEXT, STR, 0, 0x4E},     {MNI_HELP_SCREEN, STR, 0, 0x4E},   {MNI_IS_HELP, FLAG, 0x400, 0x0E},
    {MNI_MEMO, STR, 0, 0x0E},          {MNI_TM_CLASS, STR, 0, 0x0E},      {MNI_MNEMONIC, INT, 0, 0x0E},
    {MNI_TYPE, RO_INT, 0, 0x7F},       {MNI_ACCEL_ACTIVE, FLAG, 0x1000, 0x4C}, {MNI_RIGHT_2_LEFT, FLAG, 0x2000, 0x7E},
    {MNI_DISPLAY_ON, DISPLAY, 0, 0x4F}, {MNI_ORDER, INT, 0, 0x4D},        {MNI_ACT_PIXMAP, STR, 0, 0x4C},
    {MNI_INACT_PIXMAP, STR, 0, 0x4C},  {MNI_ARM_PIXMAP, STR, 0, 0x4C},    {MNI_TOOL_TIP, STR, 0, 0x4C},
    {MNI_EXT_HELP_TAG, STR, 0, 0x4E},  {MNI_HOT_PIXMAP, STR, 0, 0x4C},    {MNI_BUTTON_LABEL, STR, 0, 0x4C},
    {MNI_TOOLBAR_NAME, STR, 0, 0x4D},
};

template <size_t N>
const Prop *find_prop(const Prop (&table)[N], int id) {
  for (const Prop &p : table)
    if (p.id == id) return &p;
  return nullptr;
}

char **menu_string(menu_record *m, int id) {
  switch (id) {
    case MN_NAME: return &m->name;
    case MN_TITLE: return &m->title;
    case MN_ENTRY_FNC: return &m->entry_fnc;
    case MN_EXIT_FNC: return &m->exit_fnc;
    case MNI_HELP_SCREEN: return &m->help_screen;
    case MNI_EXT_HELP_TAG: return &m->help_tag;
    default: return nullptr;
  }
}

// Returns the address of the field, so that write_prop can replace the string in place; null for
// properties that are not strings.
char **item_string(menu_entry *i, int id) {
  switch (id) {
    case MNI_NAME: return &i->name;
    case MNI_LABEL: return &i->label;
    case MNI_CONTROL: return &i->control;
    case MNI_SUBMENU: return &i->submenu_name;
    case MNI_STAT_TEXT: return &i->status_text;
    case MNI_HELP_SCREEN: return &i->help_screen;
    case MNI_MEMO: return &i->memo;
    case MNI_TM_CLASS: return &i->tm_class;
    case MNI_ACT_PIXMAP: return &i->active_pixmap;
    case MNI_INACT_PIXMAP: return &i->inactive_pixmap;
    case MNI_ARM_PIXMAP: return &i->armed_pixmap;
    case MNI_TOOL_TIP: return &i->tooltip;
    case MNI_EXT_HELP_TAG: return &i->help_tag;
    case MNI_HOT_PIXMAP: return &i->hot_pixmap;
    case MNI_BUTTON_LABEL: return &i->button_label;
    case MNI_TOOLBAR_NAME: return &i->toolbar;
    default: return nullptr;
  }
}

int32_t *item_int(menu_entry *i, int id) {
  switch (id) {
    case MNI_ACCEL: return &i->accel;
    case MNI_MNEMONIC: return &i->mnemonic;
    case MNI_TYPE: return &i->type;
    case MNI_ORDER: return &i->order;
    default: return nullptr;
  }
}

// Reads a property into the request.
int read_prop(const Prop *p, menu_request *r, char **str, int32_t value, int32_t flags) {
  if (p->kind == STR || p->kind == RO_STR) {
    // The caller supplies the buffer, which must hold 260 bytes, because its size is not passed
    // and up to 259 characters and a terminator are written. An unset string gives MNERR_NULL and
    // leaves the buffer alone.
    if (!r->sval) return MNERR_DATA;
    if (!str || !*str) return MNERR_NULL;
    // The API's shared buffer holds 259 characters: longer values are cut.
    const size_t n = std::min<size_t>(std::strlen(*str), kResultMax);
    std::memcpy(r->sval, *str, n);
    r->sval[n] = '\0';
    return 0;
  }
  switch (p->kind) {
    case FLAG: r->ival = (flags & p->bit) ? 1 : 0; break;
    case SEP: r->ival = flags & MNF_SEP_STYLE; break;
    case DISPLAY: r->ival = flags & MNF_DISPLAY; break;
    default: r->ival = value; break;
  }
  return 0;
}

// Changes a property; 1 changed, 0 unchanged, or an MNERR code.
int write_prop(const Prop *p, menu_request *r, char **str, int32_t *value, int32_t *flags) {
  // Each case compares before it stores, so that setting a value again returns 0 and causes no
  // notification or rebuilding.
  switch (p->kind) {
    case RO_INT: case RO_STR: return MNERR_READ_ONLY;
    case FLAG: {
      if (r->ival != 0 && r->ival != 1) return MNERR_DATA;
      const int32_t now = r->ival ? (*flags | p->bit) : (*flags & ~p->bit);
      if (now == *flags) return 0;
      *flags = now;
      return 1;
    }
    case SEP: {
      // Accepts 0-8 and 16-24: the low four bits choose a style up to 8 and bit 16 may be added.
      // So 24 passes, as 24 & 15 is 8, while 25 gives 9 and is refused.
      if (r->ival < 0 || r->ival > 31 || (r->ival & 15) > 8) return MNERR_DATA;
      const int32_t now = (*flags & ~MNF_SEP_STYLE) | r->ival;
      if (now == *flags) return 0;
      *flags = now;
      return 1;
    }
    case DISPLAY: {
      // Only the two display bits may be set; another bit would be or-ed into unrelated flags
      // below.
      if (r->ival != 0 && r->ival != 0x4000 && r->ival != 0x8000 && r->ival != 0xC000) return MNERR_DATA;
      const int32_t now = (*flags & ~MNF_DISPLAY) | r->ival;
      if (now == *flags) return 0;
      *flags = now;
      return 1;
    }
    case INT:
      if (*value == r->ival) return 0;
      *value = r->ival;
      return 1;
    case STR: {
      const char *v = r->sval;
      if ((!v && !*str) || (v && *str && std::strcmp(v, *str) == 0)) return 0;
      char *copy = nullptr;
      // Copying before freeing keeps the old string when memory runs out, and allows `sval` to
      // point into the very string being replaced. A null `sval` clears the property.
      if (v && !(copy = sm_strdup(v))) return MNERR_MALLOC;
      sm_ffree(*str);
      *str = copy;
      return 1;
    }
  }
  return MNERR_DATA;
}

int menu_prop(int op, menu_request *r) {
  int err = 0;
  menu_script **list = scope_list(r->scope, false, &err);
  if (!list) return err;
  menu_record *m = find_menu(*list, r->script, r->menu, nullptr, &err);
  if (!m) return err;
  const Prop *p = find_prop(kMenuProps, r->prop);
  if (!p) return MNERR_DATA;
  char **str = menu_string(m, r->prop);
  // A local copy is enough, since the only number in kMenuProps is the read-only item count and
  // write_prop never stores to it.
  int32_t count = m->n_items;
  if (op == MNOP_MENU_GET) return read_prop(p, r, str, count, m->flags);
  const int rc = write_prop(p, r, str, &count, &m->flags);
  // Unchanged and failed both leave here; this relies on the MNERR codes being negative, as 1
  // means changed.
  if (rc <= 0) return rc;
  m->state |= MNST_CHANGED;
  choose_bar();
  // A null item tells listeners that the change concerns the menu itself.
  MenuItemPair pair{m, nullptr};
  notify(PI_N_MENU_PROP_CHANGED, r->prop, &pair);
  return 0;
}

// What follows a changed item property.
void item_changed(menu_record *m, menu_entry *i, int prop, int32_t old_flags) {
  m->state |= MNST_CHANGED;
  if (prop == MNI_SUBMENU) {
    // The script that holds the menu links the item to its new submenu.
    i->submenu = nullptr;
    MenuState &st = state();
    // Finds the script by looking for the menu's own address, as names may repeat across scripts.
    // It returns true once the menu is found, even if no submenu matched, which ends the search
    // with the link left null.
    auto relink = [&](menu_script *list) {
      for (menu_script *s = list; s; s = s->next)
        for (menu_record *x = s->data.menus; x; x = x->next)
          if (x == m) {
            if (i->submenu_name) i->submenu = find_menu_in(s, i->submenu_name, false);
            return true;
          }
      return false;
    };
    if (!relink(st.app_scripts)) {
      int err = 0;
      for (int scope : {MNL_SCREEN, MNL_FIELD})
        if (menu_script **l = scope_list(scope, false, &err); l && relink(*l)) break;
    }
    // The old instances were built for the previous submenu, so they go before new ones are built
    // from the fresh link.
    instances_free_under(i);
    instances_build_under(m, i);
    notify_pair(PI_N_MENU_ITEM_PROP, prop, m, i);
  } else if (prop == MNI_DISPLAY_ON) {
    // Bit 1 stands for the menu itself and bit 2 for the toolbar. An item that stops being hidden
    // and joins the toolbar in one change is announced once, with 3.
    int added = 0, removed = 0;
    if ((old_flags & MNF_HIDDEN) && !(i->flags & MNF_HIDDEN)) added |= 1;
    if (!(old_flags & MNF_HIDDEN) && (i->flags & MNF_HIDDEN)) removed |= 1;
    if (!(old_flags & MNF_TOOLBAR) && (i->flags & MNF_TOOLBAR)) {
      added |= 2;
      toolbar_insert_all(m, i);
    }
    if ((old_flags & MNF_TOOLBAR) && !(i->flags & MNF_TOOLBAR)) removed |= 2;
    if (added) notify_pair(PI_N_MENU_ITEM_INSERT, added, m, i);
    if (removed) notify_pair(PI_N_MENU_ITEM_REMOVED, removed, m, i);
    // Comes after the notification, so listeners hear of the removal while the toolbar entries
    // still exist.
    if (removed & 2) toolbar_remove_all(m, i, false);
  } else if (prop == MNI_ORDER && (i->flags & MNF_TOOLBAR)) {
    // A new order can move the item within a toolbar, so it is taken out and inserted again,
    // announced as a removal and an insertion for the toolbar only.
    notify_pair(PI_N_MENU_ITEM_REMOVED, 2, m, i);
    toolbar_remove_all(m, i, false);
    toolbar_insert_all(m, i);
    notify_pair(PI_N_MENU_ITEM_INSERT, 2, m, i);
  } else {
    notify_pair(PI_N_MENU_ITEM_PROP, prop, m, i);
  }
  choose_bar();
}

int item_prop(int op, menu_request *r) {
  menu_record *m = nullptr;
  menu_entry **link = nullptr;
  int rc = resolve_item(r, &m, &link);
  if (rc != 0) return rc;
  menu_entry *i = *link;
  const Prop *p = find_prop(kItemProps, r->prop);
  if (!p) return MNERR_DATA;
  // Tested before the type mask, so writing a read-only property gives MNERR_READ_ONLY whatever
  // the item's type.
  if (op == MNOP_ITEM_CHANGE && (p->kind == RO_INT || p->kind == RO_STR)) return MNERR_READ_ONLY;
  const int col = type_column(i->type);
  if (col < 0 || !(p->types & (1u << col))) return MNERR_DATA;
  char **str = item_string(i, r->prop);
  // Stands in for a number when the property is a flag or string, so write_prop always gets a
  // valid pointer.
  int32_t scratch = 0;
  int32_t *value = item_int(i, r->prop);
  if (op == MNOP_ITEM_GET) return read_prop(p, r, str, value ? *value : 0, i->flags);
  // write_prop overwrites the flags, and item_changed needs the earlier ones to see which display
  // bits came or went.
  const int32_t old_flags = i->flags;
  rc = write_prop(p, r, str, value ? value : &scratch, &i->flags);
  if (rc <= 0) return rc;
  item_changed(m, i, r->prop, old_flags);
  return 0;
}

}  // namespace

// Both property tables are reached through here, so the scope is known to be valid in menu_prop
// and item_prop.
int prop_op(int op, menu_request *r) {
  if (r->scope != MNL_APPLIC && r->scope != MNL_SCREEN && r->scope != MNL_FIELD) return MNERR_LOCATION;
  if (op == MNOP_MENU_CHANGE || op == MNOP_MENU_GET) {
    const Prop *p = find_prop(kMenuProps, r->prop);
    // The menu is looked up first, so a wrong script or menu name is reported as such and not as a
    // read-only property.
    if (op == MNOP_MENU_CHANGE && p && (p->kind == RO_INT || p->kind == RO_STR)) {
      int err = 0;
      menu_script **list = scope_list(r->scope, false, &err);
      if (!list) return err;
      if (!find_menu(*list, r->script, r->menu, nullptr, &err)) return err;
      return MNERR_READ_ONLY;
    }
    return menu_prop(op, r);
  }
  return item_prop(op, r);
}

}  // namespace fw::menus
