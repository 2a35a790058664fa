// The model driver's menus and toolbars: menus are lists of item nodes with
// their submenus, made as the layer asks (a new bar on MENU_ADD_ITEM with no
// handle, filled back through pi_menu_fill), popups and toolbars alike; the
// labels and states are read through the layer's accessors when dumped.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "display/menus.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_menus.h"
#include "pi/pi_queue.h"

namespace fw::pi::model {

namespace {

// The node belongs to the layer and only its pointer is kept. label_of and active read through it
// at each dump or lookup, so an entry must leave its list before the node goes away.
struct MenuItem {
  pi_menu_item_node *node = nullptr;
  intptr_t submenu = 0;  // handle of its submenu, 0 none
};

// Menus and toolbars draw their handles from the same counter, so one number cannot name both. The
// counter is raised before use, which keeps 0 free to mean "none" in bar, popup, toolbar and
// MenuItem::submenu.
struct Menus {
  std::map<intptr_t, std::vector<MenuItem>> menus;     // by handle
  std::map<intptr_t, std::vector<pi_menu_item_node *>> toolbars;
  intptr_t next = 0;
  intptr_t bar = 0;      // installed for the frame
  // Kept when popup_shown goes false, so the same popup can be shown again without a new fill.
  intptr_t popup = 0;    // the popup shown last
  bool popup_shown = false;
  intptr_t toolbar = 0;  // shown for the frame
  long redraws = 0;
};
Menus &menus() {
  static Menus m;
  return m;
}

intptr_t id(void *handle) { return reinterpret_cast<intptr_t>(handle); }
void *handle(intptr_t id) { return reinterpret_cast<void *>(id); }

// The '&' marks are dropped, so "&File" reads "File" both in the dump and in the paths that
// find_item matches. A failed read or a null text gives an empty label.
std::string label_of(pi_menu_item_node *n) {
  const char *text = nullptr;
  if (pi_menu_item_prop(n, MNI_LABEL, &text) != 0 || !text) return "";
  std::string out;
  for (const char *c = text; *c; ++c)
    if (*c != '&') out += *c;
  return out;
}

bool active(pi_menu_item_node *n) {
  int on = 0;
  return pi_menu_item_prop(n, MNI_ACTIVE, &on) == 0 && on != 0;
}

// Frees a menu with the submenus below it. The items are copied and the entry erased before going
// down, because the erase destroys the list being walked; an entry already gone also ends the
// recursion if a handle turns up twice.
void forget(intptr_t h) {
  auto it = menus().menus.find(h);
  if (it == menus().menus.end()) return;
  std::vector<MenuItem> items = it->second;
  menus().menus.erase(it);
  for (const MenuItem &i : items)
    if (i.submenu) forget(i.submenu);
}

// Without a handle this makes a new top-level menu; with one it puts an item into that menu.
// Returns -1 for no request, -2 for an unknown handle, or the result of the fill.
int add_item(pi_menu_request *q) {
  if (!q) return -1;
  Menus &m = menus();
  if (!q->handle) {
    // A new menu bar: made, then filled through the layer.
    const intptr_t h = ++m.next;
    // The empty list must be in the map before the fill starts, since an add that names an unknown
    // handle is refused with -2.
    m.menus[h];
    return pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), handle(h));
  }
  auto it = m.menus.find(id(q->handle));
  if (it == m.menus.end()) return -2;
  MenuItem item{static_cast<pi_menu_item_node *>(q->item), 0};
  if (q->menu) {
    item.submenu = ++m.next;
    m.menus[item.submenu];
    // The submenu is filled before its item joins the parent, so a failed fill returns its code
    // with the parent's list unchanged.
    if (int r = pi_menu_fill(static_cast<pi_menu_bar_node *>(q->menu), handle(item.submenu))) return r;
  }
  // Looked up anew, as the fill may have come back into this driver and changed the map in the
  // meantime.
  std::vector<MenuItem> &items = m.menus[id(q->handle)];
  // A negative position or one past the end appends. With three items, 1 inserts before the
  // second, while -1 and 7 both give 3, the end.
  const size_t at = q->position < 0 || size_t(q->position) > items.size() ? items.size() : size_t(q->position);
  items.insert(items.begin() + static_cast<long>(at), item);
  return 0;
}

// Stricter than add_item: a position outside the list is refused with -2, not moved to the end.
int remove_item(pi_menu_request *q) {
  auto it = q ? menus().menus.find(id(q->handle)) : menus().menus.end();
  if (it == menus().menus.end()) return -2;
  if (q->position < 0 || size_t(q->position) >= it->second.size()) return -2;
  // Read before the erase, which destroys the item holding the handle.
  const intptr_t sub = it->second[size_t(q->position)].submenu;
  it->second.erase(it->second.begin() + q->position);
  if (sub) forget(sub);
  return 0;
}

// Builds a popup when asked to or when there is none yet; otherwise the last one is shown again as
// it stands.
int popup(int rebuild, pi_menu_bar_node *) {
  Menus &m = menus();
  if (rebuild || !m.popup) {
    const intptr_t h = ++m.next;
    m.menus[h];
    // The new handle is stored after a successful fill, so a failure leaves the earlier popup and
    // its shown state in place.
    if (int r = pi_menu_popup_fill(handle(h))) return r;
    m.popup = h;
  }
  m.popup_shown = true;
  return 0;
}

// Makes and fills a toolbar but does not show it: the dump takes it up once PI_OP_TOOLBAR_SHOW
// names its handle.
int toolbar_create(pi_menu_request *q) {
  if (!q || !q->menu) return -1;
  const intptr_t t = ++menus().next;
  menus().toolbars[t];
  return pi_toolbar_fill(static_cast<pi_menu_bar_node *>(q->menu), handle(t));
}

int toolbar_add(pi_menu_request *q) {
  auto it = q ? menus().toolbars.find(id(q->handle)) : menus().toolbars.end();
  if (it == menus().toolbars.end()) return -2;
  auto &items = it->second;
  const size_t at = q->position < 0 || size_t(q->position) > items.size() ? items.size() : size_t(q->position);
  items.insert(items.begin() + static_cast<long>(at), static_cast<pi_menu_item_node *>(q->item));
  return 0;
}

int toolbar_delete(pi_menu_request *q) {
  auto it = q ? menus().toolbars.find(id(q->handle)) : menus().toolbars.end();
  if (it == menus().toolbars.end() || q->position < 0 || size_t(q->position) >= it->second.size()) return -2;
  it->second.erase(it->second.begin() + q->position);
  return 0;
}

std::string tree_json(intptr_t h, int depth) {
  auto it = menus().menus.find(h);
  // The root is depth 0, so levels 0 to 16 are written and anything deeper becomes an empty list.
  // This also ends the walk if submenu handles form a loop.
  if (it == menus().menus.end() || depth > 16) return "[]";
  std::string out = "[";
  bool first = true;
  for (const MenuItem &i : it->second) {
    out += first ? "" : ",";
    first = false;
    out += "{\"label\":" + json_string(label_of(i.node)) + ",\"active\":" + (active(i.node) ? "true" : "false") +
           ",\"items\":" + (i.submenu ? tree_json(i.submenu, depth + 1) : "[]") + "}";
  }
  return out + "]";
}

// The item found by labels down the installed bar (or the popup).
pi_menu_item_node *find_item(const std::string &path, intptr_t root) {
  intptr_t h = root;
  pi_menu_item_node *found = nullptr;
  size_t from = 0;
  // For "File/Open" the first pass takes "File" and moves h to its submenu, with from at 5; the
  // second finds no slash, matches "Open" and stops. An item without a submenu leaves h at 0,
  // which is no key in the map, so a longer path gives nullptr.
  while (from <= path.size()) {
    const size_t slash = path.find('/', from);
    const std::string label = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    auto it = menus().menus.find(h);
    if (it == menus().menus.end()) return nullptr;
    const MenuItem *match = nullptr;
    // With equal labels in one menu the first one wins.
    for (const MenuItem &i : it->second)
      if (label_of(i.node) == label) {
        match = &i;
        break;
      }
    if (!match) return nullptr;
    found = match->node;
    if (slash == std::string::npos) break;
    h = match->submenu;
    from = slash + 1;
  }
  return found;
}

}  // namespace

// Sets handled to false for ops that are not a menu's or toolbar's, so the caller can tell them
// from ops answered with 0.
int menus_op(int op, int arg, void *data, bool *handled) {
  *handled = true;
  // Cast before the op is known: use q just in the cases whose data is a menu request.
  // PI_OP_MENU_REMOVE passes the handle itself as data, and the install and show ops pass another
  // type.
  auto *q = static_cast<pi_menu_request *>(data);
  Menus &m = menus();
  switch (op) {
    case PI_OP_MENU_ADD_ITEM: return add_item(q);
    case PI_OP_MENU_REMOVE_ITEMS: return remove_item(q);
    case PI_OP_MENU_CHANGE_ITEM:
    case PI_OP_MENU_RESET: return 0;  // labels and states are read when dumped
    case PI_OP_MENU_REMOVE:
      forget(id(data));
      // Clearing the popup's handle makes the next popup op build a new one.
      if (m.popup == id(data)) m.popup = 0;
      if (m.bar == id(data)) m.bar = 0;
      return 0;
    case PI_OP_MENU_INSTALL: {
      auto *r = static_cast<pi_menu_install_request *>(data);
      // An install for a single form is accepted but not recorded; the model keeps just the bar of
      // the frame.
      if (r && !r->form) m.bar = id(r->handle);
      return 0;
    }
    case PI_OP_MENU_REDRAW: ++m.redraws; return 0;
    case PI_OP_MENU_POPUP: return popup(arg, static_cast<pi_menu_bar_node *>(data));
    case PI_OP_TOOLBAR_CREATE: return toolbar_create(q);
    case PI_OP_TOOLBAR_DESTROY:
      if (q) {
        m.toolbars.erase(id(q->handle));
        if (m.toolbar == id(q->handle)) m.toolbar = 0;
      }
      return 0;
    case PI_OP_TOOLBAR_SHOW: {
      auto *r = static_cast<pi_menu_install_request *>(data);
      if (r && !r->form) m.toolbar = id(r->handle);
      return 0;
    }
    case PI_OP_TOOLBAR_ADD: return toolbar_add(q);
    case PI_OP_TOOLBAR_DELETE: return toolbar_delete(q);
    case PI_OP_TOOLBAR_CHANGE: return 0;
    default: *handled = false; return 0;
  }
}

// The handle counter starts over too, so the first handle after a reset is 1 again.
void menus_reset() { menus() = Menus{}; }

// Returns members that start with a comma, to be appended inside an object that already has one.
// Without a bar the value is an empty list, without a shown popup it is null.
std::string menus_json() {
  Menus &m = menus();
  std::string out = ",\"menubar\":" + (m.bar ? tree_json(m.bar, 0) : std::string("[]"));
  out += ",\"popup\":" + (m.popup_shown && m.popup ? tree_json(m.popup, 0) : std::string("null"));
  out += ",\"toolbar\":[";
  auto it = m.toolbars.find(m.toolbar);
  if (m.toolbar && it != m.toolbars.end())
    for (size_t i = 0; i < it->second.size(); ++i) out += (i ? "," : "") + json_string(label_of(it->second[i]));
  return out + "]";
}

// Returns false for a command that is not its own, so the caller can try elsewhere.
bool menu_line(const std::string &command, const std::string &rest, bool *queued) {
  *queued = false;
  if (command == "popup") {
    // A right button's click: the layer asks for the popup (nothing more
    // while one is asked for already).
    if (pi_popup_menu_request(nullptr) != 0) bad_line("the input queue is full");
    // A popup left from an earlier click is put away, so menu_line does not search its items.
    menus().popup_shown = false;
    *queued = pi_queue_count() > 0;
    return true;
  }
  if (command != "menu") return false;
  if (rest.empty()) bad_line("menu needs a path of labels");
  Menus &m = menus();
  pi_menu_item_node *n = nullptr;
  // The shown popup is searched before the bar, so a path present in both picks the popup's item.
  if (m.popup_shown && m.popup) n = find_item(rest, m.popup);
  if (!n && m.bar) n = find_item(rest, m.bar);
  // The code below uses n, so it counts on bad_line not returning.
  if (!n) bad_line("no menu item \"" + rest + "\"");
  // Any choice closes the popup, even one found in the bar.
  m.popup_shown = false;
  pi_menu_item_queue_ctrl(n);
  *queued = pi_queue_count() > 0;
  return true;
}

}  // namespace fw::pi::model
