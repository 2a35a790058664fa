// Menu images: which items a menu shows, their widths, and the compiled
// screen that shows them.
#include "display/menu_images.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display/menu_internal.h"
#include "executive/key_names.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "foundation/streams/bigendian.h"
#include "screen/edits.h"

namespace fw::menus::images {

namespace {

// An edit's length byte also counts itself, the type byte and the closing null, so 252 characters
// give 252 + 3 = 255, the most one byte can hold.
constexpr int kEditMax = 252;  // characters an edit string holds
constexpr uint32_t kNoBorder = 0xFFFE;
enum { OPT_MB_HBUTDIST = 61, OPT_MB_BORDSTYLE = 64, OPT_MB_BORDATT = 65, OPT_MB_DISPATT = 66, OPT_MB_FLDATT = 67,
       OPT_FE_KEEPATTRS = 54, OPT_FE_SETATTRS = 55, OPT_FE_SWATTRS = 56 };

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

// The driver's static records.
struct Statics {
  // These records live as long as the program and are shared by the menus, so a link set in one of
  // them for a layout has to be undone afterwards.
  menu_record null_menu{};
  menu_entry null_item{};
  menu_entry system_item{};
  menu_entry more_item{};
  // Owns the characters that more_item.label points to, so the label must be set again whenever
  // this string changes.
  std::string more_label;
  std::vector<menu_record *> handles;  // edit 35 holds index + 1
  menu_entry *windows = nullptr;       // generated window items
} g;

// The null menu's name doubles as the "already done" mark. Names and labels point at string
// literals, so they must not be written to or freed.
void init_statics() {
  if (g.null_menu.name) return;
  g.null_item.type = MI_ACTION_BTTN;
  g.null_item.mnemonic = -1;
  // Without MNF_ACTIVE the item gets the inactive attributes and no control string, so the null
  // menu only shows its blank label and status text.
  g.null_item.flags = 0;
  g.null_item.name = const_cast<char *>("_null_item");
  g.null_item.label = const_cast<char *>("     ");
  g.null_item.status_text = const_cast<char *>("Desired submenu is not available or empty");
  g.null_menu.name = const_cast<char *>("_null_menu");
  g.null_menu.items = &g.null_item;
  g.null_menu.n_items = 1;
  g.null_menu.flags = 0x1900;
  g.system_item.type = MI_SUBMENU;
  g.system_item.mnemonic = -1;
  g.system_item.flags = MNF_ACTIVE;
  g.system_item.name = const_cast<char *>("==");
  g.system_item.label = const_cast<char *>("==");
  g.system_item.submenu_name = const_cast<char *>("sm_viewport_menu");
  g.system_item.status_text = const_cast<char *>("System menu");
  g.more_item.type = MI_SUBMENU;
  g.more_item.mnemonic = -1;
  g.more_item.flags = MNF_ACTIVE;
  // Makes submenu_empty answer at once, so the item is shown although its menu exists only while
  // build_bar lays it out.
  g.more_item.state = MNST_NOT_EMPTY;
  g.more_item.name = const_cast<char *>("_more_item");
  g.more_item.submenu_name = const_cast<char *>("More_Menu");
  g.more_item.status_text = const_cast<char *>("Additional items for the Menu Bar");
}

// Fetches the message anew on each call and sets more_item's label as a side effect. The label is
// pointed at the string again because assigning to it may move its buffer.
const char *more_text() {
  const char *t = sm_msg_get(32814);  // SM_KSMORE
  t = t ? t : "More";
  while (*t && std::isspace(static_cast<unsigned char>(*t))) ++t;
  g.more_label = t;
  g.more_item.label = const_cast<char *>(g.more_label.c_str());
  return g.more_item.label;
}

// Only a submenu that was found and whose items are all of other types, such as separators, counts
// as empty. Inactive items, submenus not found and menus with no items at all return false, so
// their entries stay on show.
bool submenu_empty(menu_entry *i, const menu_install_slot *record) {
  if (!(i->flags & MNF_ACTIVE) || (i->state & MNST_NOT_EMPTY)) return false;
  menu_record *sub = menu_under(i, record);
  if (!sub || !sub->items) return false;
  for (menu_entry *x = sub->items; x; x = x->next)
    if (x->type == MI_SUBMENU || x->type == MI_ACTION_BTTN || x->type == MI_TOGGLE_BTTN || x->type == MT_WINDOWS_LIST)
      return false;
  return true;
}

// In a list the submenu indicator wins over an accelerator. On the bar a submenu has no indicator
// and is treated like the other items.
std::string key_label(const menu_entry *i, int style, const Settings &set) {
  if (i->type == MI_SUBMENU && style == LIST) return set.indicator.empty() ? "-->" : set.indicator;
  if ((i->flags & MNF_SHOW_ACCEL) && i->accel) {
    const char *l = sm_keylabel(i->accel);
    return l ? l : "";
  }
  return "";
}

// Label plus key text, with the gap only when both are there: a label of 4, a key of 2 and a gap
// of 3 give 9. The cap at four columns under the screen width comes first, then the minimum, which
// for a list with that gap is 7.
int item_width(const menu_entry *i, int style, const Settings &set) {
  const int label = i->label ? static_cast<int>(std::strlen(i->label)) : 0;
  const std::string key = key_label(i, style, set);
  int w = label;
  if (!key.empty()) w += static_cast<int>(key.size()) + (label ? set.gap : 0);
  w = std::min(w, set.screen_width - 4);
  return std::max(w, style == LIST ? 2 * set.gap + 1 : 1);
}

// Image bytes.
struct Out {
  std::vector<uint8_t> b;
  void u8(int v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(int v) {
    u8((v >> 8) & 0xFF);
    u8(v & 0xFF);
  }
  // Fills in a length that was written as 0 and is known only once the record's body is complete.
  // The two bytes at pos must already exist.
  void at16(size_t pos, int v) {
    b[pos] = static_cast<uint8_t>((v >> 8) & 0xFF);
    b[pos + 1] = static_cast<uint8_t>(v & 0xFF);
  }
  void str(const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    u8(0);
  }
};

// Writes length, type, text and null, the length covering all of them: "abc" gives a length of 6.
// A null text writes nothing, while an empty one still makes a 3-byte edit.
void edit_str(Out &o, int type, const char *text) {
  if (!text) return;
  std::string s(text);
  if (s.size() > kEditMax) s.resize(kEditMax);
  o.u8(static_cast<int>(s.size()) + 3);
  o.u8(type);
  o.str(s);
}

// A status text edit: two attribute bytes (0: the default) before the text.
void edit_status(Out &o, const char *text) {
  if (!text) return;
  std::string s(text);
  // The two attribute bytes come out of the same one-byte length, so the text stops at 250: 250 +
  // 5 = 255.
  if (s.size() > kEditMax - 2) s.resize(kEditMax - 2);
  o.u8(static_cast<int>(s.size()) + 5);
  o.u8(6);
  o.u8(0);
  o.u8(0);
  o.str(s);
}

// One line of the image before it is turned into bytes. make_field leaves row and col at 0, and
// build sets them once the layout is known.
struct Field {
  int row, col, length;
  uint32_t attr;
  bool separator;
  std::string text, control;
  std::vector<uint8_t> edits;  // without the terminator
};

Field make_field(menu_entry *i, int width, int style, bool prefix, const menu_install_slot *record,
                 const Settings &set) {
  Field f{};
  f.length = width;
  f.attr = set.field_attr;
  const bool active = i->flags & MNF_ACTIVE;
  // Inactive items flip the switch bits, mask with the keep bits, then add the set bits. With
  // attribute 0x07, switch 0x08, keep 0x0F and set 0x40 the result is 0x4F.
  if (!active)
    f.attr = ((f.attr ^ set.sw_attrs) & set.keep_attrs) | set.set_attrs;
  // Returns before any edits are made; assemble relies on the separator flag to leave out this
  // field's edit list and its terminator.
  if (i->type == MI_SEPARATOR) {
    f.separator = true;
    f.text.assign(static_cast<size_t>(width), separator_char(style, i->flags & MNF_SEP_STYLE));
    return f;
  }
  std::string head;
  if (prefix) head = std::string((i->flags & MNF_INDICATOR) ? set.check_mark.substr(0, 1) : " ") + " ";
  const std::string key = key_label(i, style, set);
  std::string label = head + (i->label ? i->label : "");
  const int room = width - static_cast<int>(key.size());
  // The label gives way to the key text: it is cut to the room left of the key, so the accelerator
  // or indicator stays visible at the right edge.
  if (static_cast<int>(label.size()) > room) label.resize(static_cast<size_t>(std::max(room, 0)));
  f.text = label;
  // Blanks push the key to the right edge: width 12, label 4 and key 2 leave 6 blanks.
  if (!key.empty()) f.text += std::string(static_cast<size_t>(width - static_cast<int>(label.size()) -
                                                          static_cast<int>(key.size())), ' ') + key;
  if (static_cast<int>(f.text.size()) > width) f.text.resize(static_cast<size_t>(width));
  Out e;
  // The prefix moves the label two columns, so mnemonic position 1 becomes 3. A negative mnemonic
  // is stored as 254 (-2 in one byte), an inactive item's as 255.
  int mnemonic = i->mnemonic < 0 ? -2 : i->mnemonic + (prefix ? 2 : 0);
  if (!active) mnemonic = 255;
  e.u8(3);
  e.u8(56);
  e.u8(mnemonic & 0xFF);
  // Edit 41 carries the submenu's name and edit 35 its four-byte handle, high byte first. The
  // driver's menu_for_open reads edit 35 back in that order and turns it into the menu, so both
  // sides must change together. Handle 0 means no menu was found.
  if (active && (i->submenu_name || i->type == MI_SUBMENU)) {
    const char *sub = i->submenu_name ? i->submenu_name : "_null_menu";
    edit_str(e, 41, sub);
    menu_record *m = menu_under(i, record);
    e.u8(6);
    e.u8(35);
    const uint32_t h = m ? handle_of(m) : 0;
    e.u16(static_cast<int>(h >> 16));
    e.u16(static_cast<int>(h & 0xFFFF));
  }
  edit_status(e, i->status_text);
  edit_str(e, 9, i->help_screen);
  edit_str(e, 71, i->help_tag);
  f.edits = std::move(e.b);
  if (active && i->control) f.control = i->control;
  return f;
}

// Writes the records in a fixed order: header, screen, fields, contents, controls, screen edits,
// end. Rows, columns, positions and field lengths take one byte each, so they must stay within
// 255.
std::vector<uint8_t> assemble(int rows, int cols, uint32_t background, int border, uint32_t border_attr,
                              const std::vector<Field> &fields, const menu_record *menu) {
  Out o;
  // File header: a screen of this product version.
  for (int v : {int('Q'), int('V'), 0x00, 0x0A, 0x00, 0x00, 0x07, 0x54, 0x00, 0x00}) o.u8(v);
  // Screen record.
  for (int v : {0x01, 0x00, 0x00, 16, 0x00, 0x00}) o.u8(v);
  o.u8(rows);
  o.u8(cols);
  o.u16(static_cast<int>(background & 0xFFFF));
  o.u8(border);
  o.u16(static_cast<int>(border_attr & 0xFFFF));
  o.u8(rows);
  o.u8(cols);
  o.u8(0x01);
  // These totals go into the record before the fields themselves, so they are worked out ahead.
  // The extra 1 is each edit list's closing zero and must match what the field loop writes.
  int with_edits = 0, edit_bytes = 0;
  for (const Field &f : fields)
    if (!f.separator) {
      ++with_edits;
      edit_bytes += static_cast<int>(f.edits.size()) + 1;
    }
  const int n = static_cast<int>(fields.size());
  for (int v : {0x0A, 0x00, 0x00, 16, 0x00, 0x05, 0x00, 0x00}) o.u8(v);
  o.u16(n);
  o.u16(0);
  o.u16(with_edits);
  o.u16(edit_bytes);
  // Fields.
  size_t start = o.b.size();
  o.u8(0x0B);
  o.u8(0);
  o.u16(0);
  o.u16(n);
  for (int k = 0; k < n; ++k) {
    const Field &f = fields[static_cast<size_t>(k)];
    // The fixed part is 15 bytes, counting the length word itself. An item with only the 3-byte
    // mnemonic edit gives 15 + 3 + 1 = 19; adding a byte below means changing this sum.
    const int entry = 15 + (f.separator ? 0 : static_cast<int>(f.edits.size()) + 1);
    o.u16(entry);
    for (int v : {0x01, 0x00, 0x00}) o.u8(v);
    o.u8(f.row);
    o.u8(f.col);
    o.u16(static_cast<int>(f.attr & 0xFFFF));
    o.u8(f.length);
    o.u8(0x00);
    o.u8(f.separator ? 0x00 : 0x01);
    o.u8(0x07);
    // Field numbers start at 1 and follow the order of the fields vector; the string records below
    // use the same numbers to refer back.
    o.u16(k + 1);
    if (!f.separator) {
      o.b.insert(o.b.end(), f.edits.begin(), f.edits.end());
      o.u8(0);
    }
  }
  // The length sits after the type and zero bytes and covers the whole record from its type byte
  // on.
  o.at16(start + 2, static_cast<int>(o.b.size() - start));
  // Field contents, then control strings: {entry length, field, occurrence 1, text}.
  auto strings = [&](int type, bool controls) {
    int count = 0;
    // Each field has a contents entry, separators included, but only fields with a control string
    // count for the second record, which is left out when there are none.
    for (const Field &f : fields) count += controls ? !f.control.empty() : 1;
    if (controls && !count) return;
    size_t at = o.b.size();
    o.u8(type);
    o.u8(0);
    o.u16(0);
    o.u16(count);
    for (int k = 0; k < n; ++k) {
      const Field &f = fields[static_cast<size_t>(k)];
      const std::string &t = controls ? f.control : f.text;
      if (controls && t.empty()) continue;
      // Seven bytes surround the text: length 2, field 2, occurrence 2 and the null. "Open" gives
      // 11.
      o.u16(static_cast<int>(t.size()) + 7);
      o.u16(k + 1);
      o.u8(0x00);
      o.u8(0x01);
      o.str(t);
    }
    o.at16(at + 2, static_cast<int>(o.b.size() - at));
  };
  strings(0x16, false);
  strings(0x1A, true);
  // Screen edits from the menu.
  if (menu) {
    Out e;
    edit_str(e, 36, menu->title);
    edit_str(e, 9, menu->help_screen);
    edit_str(e, 71, menu->help_tag);
    edit_str(e, 19, menu->entry_fnc);
    edit_str(e, 22, menu->exit_fnc);
    if (!e.b.empty()) {
      size_t at = o.b.size();
      int count = 0;
      // Steps from edit to edit by the length byte that starts each one. edit_str never writes a
      // length below 3, so the walk always moves on.
      for (size_t p = 0; p < e.b.size(); p += e.b[p]) ++count;
      o.u8(0x1E);
      o.u8(0);
      o.u16(0);
      o.u16(count);
      o.b.insert(o.b.end(), e.b.begin(), e.b.end());
      o.u8(0);
      o.at16(at + 2, static_cast<int>(o.b.size() - at));
    }
  }
  // End record: type 255, length 6, no items.
  for (int v : {0xFF, 0x00, 0x00, 0x06, 0x00, 0x00}) o.u8(v);
  return o.b;
}

}  // namespace

// Reads the options on every call, so a changed option takes effect in the next image built;
// images already cached keep the old values.
Settings current_settings() {
  Settings s;
  s.gap = opt(OPT_MB_HBUTDIST);
  if (s.gap < 0) s.gap = 0;
  s.border_style = opt(OPT_MB_BORDSTYLE);
  s.border_attr = static_cast<uint32_t>(opt(OPT_MB_BORDATT));
  s.background = static_cast<uint32_t>(opt(OPT_MB_DISPATT));
  s.field_attr = static_cast<uint32_t>(opt(OPT_MB_FLDATT));
  s.sw_attrs = static_cast<uint32_t>(opt(OPT_FE_SWATTRS));
  s.keep_attrs = static_cast<uint32_t>(opt(OPT_FE_KEEPATTRS));
  s.set_attrs = static_cast<uint32_t>(opt(OPT_FE_SETATTRS));
  const int cols = sm_inquire(I_MXCOLMS);
  s.screen_width = cols > 0 ? cols : 80;
  return s;
}

// Only the low four bits choose the character. In a list, style 1 gives '=', 5 gives '.', and 9 to
// 15 give a blank; on the bar, style 2 is blank and the others are '|'.
char separator_char(int style, int sep_style) {
  if (style == BAR) return (sep_style & 15) == 2 ? ' ' : '|';
  static const char list[] = "-= -=._-=";
  const int k = sep_style & 15;
  return k <= 8 ? list[k] : ' ';
}

// Returns pointers to the menu's own items and the generated window items, so the result must not
// outlive either list.
std::vector<Shown> shown_items(menu_record *menu, int style, const menu_install_slot *record, const Settings &set) {
  std::vector<Shown> out;
  for (menu_entry *i = menu ? menu->items : nullptr; i; i = i->next) {
    if (i->flags & MNF_HIDDEN) continue;
    if (i->type == MT_WINDOWS_OPT || (i->type >= MT_EDIT_CUT && i->type <= MT_EDIT_SPECIAL)) continue;
    if (i->type == MI_SUBMENU && submenu_empty(i, record)) continue;
    if (i->type == MT_WINDOWS_LIST) {
      // The driver's regenerate_window_items looks for this mark to know which cached images go
      // stale when the window list is made anew.
      menu->state |= MNST_WINDOW_LIST;
      for (menu_entry *w = g.windows; w; w = w->next) out.push_back({w, item_width(w, style, set)});
      continue;
    }
    // Checked against what was really shown, so separators around hidden items do not lead the
    // menu or double up.
    if (i->type == MI_SEPARATOR && (out.empty() || out.back().item->type == MI_SEPARATOR)) continue;
    out.push_back({i, item_width(i, style, set)});
  }
  // One pop is enough, since two separators never stand next to each other in the result.
  if (!out.empty() && out.back().item->type == MI_SEPARATOR) out.pop_back();
  return out;
}

// A single toggle in a list gives every item the two-column prefix, so the labels stay aligned.
bool has_toggle(const std::vector<Shown> &items) {
  for (const Shown &s : items)
    if (s.item->type == MI_TOGGLE_BTTN) return true;
  return false;
}

// Returns an empty vector when no item can be shown; the driver then builds the null menu instead.
std::vector<uint8_t> build(menu_record *menu, int style, const menu_install_slot *record, const Settings &set) {
  std::vector<Shown> items = shown_items(menu, style, record, set);
  if (items.empty()) return {};
  std::vector<Field> fields;
  if (style == LIST) {
    const bool prefix = has_toggle(items);
    int width = 0;
    for (const Shown &s : items) width = std::max(width, s.width);
    if (prefix) width += 2;
    const bool bordered = static_cast<uint32_t>(set.border_style) != kNoBorder;
    // The gap is split between both sides, rounded up: a gap of 3 pads 2. With a border and width
    // 10, fields start at column 3 and the window is 10 + 2 * (1 + 2) = 16 wide.
    const int border = bordered ? 1 : 0, pad = (set.gap + 1) / 2;
    for (size_t k = 0; k < items.size(); ++k) {
      Field f = make_field(items[k].item, width, style, prefix, record, set);
      f.row = static_cast<int>(k) + border;
      f.col = pad + border;
      fields.push_back(std::move(f));
    }
    const int rows = static_cast<int>(items.size()) + 2 * border;
    const int cols = width + 2 * (border + pad);
    return assemble(rows, cols, set.background, bordered ? ((set.border_style & 0x7F) | 0x80) : 0,
                    set.border_attr, fields, menu);
  }
  int col = 0;
  for (const Shown &s : items) {
    const bool toggle = s.item->type == MI_TOGGLE_BTTN;
    const int width = s.width + (toggle ? 2 : 0);
    // Stops at the first item that does not fit. build_bar avoids this loss by splitting a bar
    // that is too wide before it calls here.
    if (col + width > set.screen_width) break;
    Field f = make_field(s.item, width, style, toggle, record, set);
    f.row = 0;
    // The help item sits at the right edge whatever column was reached; build_bar puts it last so
    // that no item is laid out after it.
    f.col = (s.item->flags & MNF_IS_HELP) ? set.screen_width - width : col;
    fields.push_back(std::move(f));
    col += width + set.gap;
  }
  return assemble(1, set.screen_width, set.background, 0, 0, fields, menu);
}

// Relinks the menu's items while it works and must put the links back before returning. Moving the
// help item is the exception: that change stays in the menu.
std::vector<uint8_t> build_bar(menu_record *menu, const menu_install_slot *record, const Settings &set,
                               std::vector<uint8_t> *more) {
  init_statics();
  if (!menu) menu = &g.null_menu;
  // The first help item goes to the end; any other loses the flag.
  menu_entry **help_link = nullptr;
  for (menu_entry **l = &menu->items; *l; l = &(*l)->next)
    if ((*l)->flags & MNF_IS_HELP) {
      if (help_link) (*l)->flags &= ~MNF_IS_HELP;
      else help_link = l;
    }
  if (help_link && (*help_link)->next) {
    menu_entry *h = *help_link;
    *help_link = h->next;
    // The help item is already unlinked here, so the walk ends at the last of the other items.
    menu_entry **tail = &menu->items;
    while (*tail) tail = &(*tail)->next;
    *tail = h;
    h->next = nullptr;
  }
  // The system item in front of the bar menu's own items.
  const bool system = opt(63) == 0;  // MB_SYSTEM
  menu_entry *first = menu->items;
  if (system) {
    // Looked up for each bar, because the submenu depends on where the install's root is and
    // forget may have cleared the pointer.
    g.system_item.submenu = submenu_lookup(&g.system_item, record && record->root ? record->root->slot : MNS_SYSTEM);
    g.system_item.next = first;
    menu->items = &g.system_item;
  }
  std::vector<Shown> items = shown_items(menu, BAR, record, set);
  // Must add up the same widths as build: two columns more for a toggle, and a gap only between
  // items. Widths 4, 4 and 4 with a gap of 3 give 18.
  int total = 0;
  for (size_t k = 0; k < items.size(); ++k)
    total += items[k].width + (items[k].item->type == MI_TOGGLE_BTTN ? 2 : 0) + (k ? set.gap : 0);
  std::vector<uint8_t> image;
  if (total <= set.screen_width) {
    image = build(menu, BAR, record, set);
  } else {
    // Split: the items that fit, the more item, the help item; the rest in "More_Menu".
    menu_entry *help = nullptr;
    for (const Shown &s : items)
      if (s.item->flags & MNF_IS_HELP) help = s.item;
    // Room for the more item and the help item is set aside first. On 80 columns with both 4 wide
    // and a gap of 3, the sum starts at 11; items 9 wide take 12 each, so five are kept (71) and
    // the sixth would reach 83. The call also sets the more item's label, which build needs.
    int sum = static_cast<int>(std::strlen(more_text()));
    if (help) sum += item_width(help, BAR, set) + set.gap;
    std::vector<menu_entry *> kept, rest;
    for (const Shown &s : items) {
      if (s.item == help) continue;
      const int w = s.width + set.gap + (s.item->type == MI_TOGGLE_BTTN ? 2 : 0);
      // Once one item has gone to the rest, all later ones follow, even narrow ones that would
      // fit, so the order is kept.
      if (rest.empty() && sum + w < set.screen_width) {
        sum += w;
        kept.push_back(s.item);
      } else {
        rest.push_back(s.item);
      }
    }
    // Chains made for the layout only; the items' own links are put back.
    std::vector<menu_entry *> saved_next;
    std::vector<menu_entry *> chain = kept;
    chain.push_back(&g.more_item);
    if (help) chain.push_back(help);
    std::vector<menu_entry *> all = chain;
    all.insert(all.end(), rest.begin(), rest.end());
    // All links are saved before any is changed, in the same order in which they are restored
    // below.
    for (menu_entry *i : all) saved_next.push_back(i->next);
    menu_entry *saved_items = menu->items;
    for (size_t k = 0; k < chain.size(); ++k) chain[k]->next = k + 1 < chain.size() ? chain[k + 1] : nullptr;
    menu->items = chain.front();
    image = build(menu, BAR, record, set);
    // Can live on the stack because the finished image holds copies of the texts and no pointer to
    // this record.
    menu_record more_menu{};
    more_menu.name = const_cast<char *>("More_Menu");
    for (size_t k = 0; k < rest.size(); ++k) rest[k]->next = k + 1 < rest.size() ? rest[k + 1] : nullptr;
    more_menu.items = rest.empty() ? nullptr : rest.front();
    if (more) *more = build(&more_menu, LIST, record, set);
    // Without this the items moved to "More_Menu" would be cut off from the menu for later walks,
    // such as the accelerator search.
    for (size_t k = 0; k < all.size(); ++k) all[k]->next = saved_next[k];
    menu->items = saved_items;
  }
  // The system item is one shared record, so it is taken out of this menu before another bar links
  // it in.
  if (system) {
    menu->items = first;
    g.system_item.next = nullptr;
  }
  return image;
}

menu_record *null_menu() {
  init_statics();
  return &g.null_menu;
}
menu_entry *system_item() {
  init_statics();
  return &g.system_item;
}
menu_entry *more_item() {
  init_statics();
  more_text();
  return &g.more_item;
}

// The same menu keeps its handle, and numbers start at 1 so that 0 can stand for none.
uint32_t handle_of(menu_record *menu) {
  for (size_t k = 0; k < g.handles.size(); ++k)
    if (g.handles[k] == menu) return static_cast<uint32_t>(k + 1);
  g.handles.push_back(menu);
  return static_cast<uint32_t>(g.handles.size());
}

menu_record *menu_of_handle(uint32_t handle) {
  return handle >= 1 && handle <= g.handles.size() ? g.handles[handle - 1] : nullptr;
}

// The slot is blanked, not erased: erasing would shift later handles, and an old image would then
// open the wrong menu.
void forget(menu_record *menu) {
  for (menu_record *&m : g.handles)
    if (m == menu) m = nullptr;
  if (g.system_item.submenu == menu) g.system_item.submenu = nullptr;
}

void free_window_items() {
  while (menu_entry *w = g.windows) {
    g.windows = w->next;
    sm_ffree(w->label);
    sm_ffree(w->control);
    sm_ffree(w);
  }
}

menu_entry *window_items() { return g.windows; }

// Frees the previous items first, so pointers from window_items or shown_items are invalid after
// this call.
void generate_window_items() {
  free_window_items();
  menu_entry **tail = &g.windows;
  const int count = sm_wcount();
  int index = 0;
  for (scr_record *w = exe_top_screen(); w; w = w->next, ++index) {
    // A window below the top one is listed only if the one directly above it is flagged as a
    // sibling; the first that fails ends the list.
    if (index > 0 && !(w->above && (w->above->sflags & SF_SIBLING))) break;
    auto *it = static_cast<menu_entry *>(mem_zalloc(sizeof(menu_entry)));
    if (!it) break;
    int len = 0;
    const uint8_t *t = ext_edit_data(&w->ext, 36, &len);
    // The title's data may or may not include a null, so the copy stops at whichever comes first,
    // the null or the edit's length.
    std::string label = t && len > 0 ? std::string(reinterpret_cast<const char *>(t), strnlen(reinterpret_cast<const char *>(t), size_t(len)))
                                     : (w->name ? w->name : "");
    if (label.empty()) label = " <?> ";
    const uint8_t *m = ext_edit_data(&w->ext, 56, &len);
    it->type = MI_ACTION_BTTN;
    it->flags = MNF_ACTIVE;
    it->mnemonic = m && len > 0 ? m[0] : 127;
    it->order = 100;
    it->label = sm_strdup(label.c_str());
    char control[32];
    // Numbers count down from the top window: with a count of 3, the items select 3, 2 and 1.
    std::snprintf(control, sizeof control, "^wselect %d", count - index);
    it->control = sm_strdup(control);
    *tail = it;
    tail = &it->next;
  }
}

// Handle numbers start over after this, so images holding old ones must be gone; the driver clears
// both caches before calling it.
void reset() {
  free_window_items();
  g.handles.clear();
}

}  // namespace fw::menus::images
