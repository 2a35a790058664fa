// The web-deployment property module (web_props.h): its table, the getters
// and setters of its value kinds, and its hook in the property layer.
#include "bridges/objects/web_props.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "bridges/bridges.h"
#include "bridges/exchange_state.h"
#include "foundation/hooks/web.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_family.h"
#include "screen/properties/props_pi.h"

// Serves the web properties of eight object kinds from the one table kRows. At compile time the
// table is split into a handler table per kind, whose parameter leads web_get and web_set back to
// the row. They check that the row applies to the object and then work by its value kind: ED_WEB
// edits in the object's extension list, per-occurrence nodes for item links, integers in the
// shared exchange state, or a derived name. web_register_props registers the module, while
// web_hook_prop_callback installs the count and change hooks, which both lead to web_prop_hook.
int web_html_name(prop_access *a);  // web_html_name.cpp

namespace {

using fw::bridges::exchange_state;

// How a value is kept and read.
enum Kind {
  K_TEXT,        // a text of at most 251 characters
  K_BOOL,        // "1" or nothing
  K_INV_BOOL,    // "1" for false, nothing for true
  K_SCROLLING,   // "0", "1" or nothing (2)
  K_APP_INT,     // an integer of the application
  K_READ_ONLY,   // a text nothing here stores: reads as empty
  K_HTML_NAME,   // derived (web_html_name.cpp)
  K_ITEM_LINK    // a text per occurrence
};

// Where a row applies: object kinds, box classes, and widget types (by bit).
enum : uint32_t {
  // Fields have no scope bit of their own, since the widgets mask selects them. S_LABEL comes from
  // object_scope alone and is used in need_on; it opens no row.
  S_APP = 0x1, S_SCREEN = 0x2, S_TEXT = 0x4, S_GROUP = 0x8, S_SPLITTER = 0x10, S_PANE = 0x20,
  S_BOX = 0x40, S_LINE = 0x80, S_GRID = 0x100, S_CHART = 0x200, S_LAYOUT = 0x400, S_DECK = 0x800,
  S_LABEL = 0x1000,  // dynamic labels, for the link and image requirements
  S_BOXES = S_BOX | S_LINE | S_GRID | S_CHART | S_LAYOUT  // boxes except tab decks
};
// The type is a bit position in 32 bits, so it must stay below 32.
constexpr uint32_t wt(int t) { return 1u << t; }
// Both ends are included: wts(4, 7) sets bits 4 to 7, which is 0xF0.
constexpr uint32_t wts(int from, int to) {
  uint32_t m = 0;
  for (int t = from; t <= to; ++t) m |= wt(t);
  return m;
}
constexpr uint32_t kWidgets = wts(1, 12) | wt(20);

// What an object must already have before the property can be read; requirement checks it, and
// only for the objects in need_on.
enum Need { N_NONE, N_LINK, N_IMAGE };

// A row's position in kRows is the parameter that the handler tables carry. A row with key 0 needs
// a kind that web_get and web_set answer before they reach the stored edits.
struct WebRow {
  int id;
  int key;         // edit key; 0 none
  Kind kind;
  bool many;       // several values, one edit each
  uint32_t scope;  // S_ bits
  uint32_t widgets;
  Need need;
  uint32_t need_on;  // the objects the requirement is for (S_TEXT, S_LABEL, S_CHART)
};

// The order of rows is free because the handler tables are rebuilt from it, but a key must stay as
// it is, or values stored under it are no longer found. As an example, PR_ON_CLICK covers static
// texts and widget types 1, 4 to 7 and 9, yet asks for a link just on texts and dynamic labels, so
// a widget of type 4 can be read without one. A new row also needs its name in kNames.
constexpr WebRow kRows[] = {
    {PR_DEFAULT_LINK, 31, K_TEXT, false, S_TEXT | S_CHART, wt(1), N_NONE, 0},
    {PR_HTML_TEMPLATE, 33, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_ON_BLUR, 34, K_TEXT, false, 0, wt(2) | wt(3) | wts(8, 12), N_NONE, 0},
    {PR_ON_CHANGE, 35, K_TEXT, false, 0, wt(2) | wt(3) | wts(8, 12), N_NONE, 0},
    {PR_ON_CLICK, 36, K_TEXT, false, S_TEXT, wts(4, 7) | wt(9) | wt(1), N_LINK, S_TEXT | S_LABEL},
    {PR_ON_FOCUS, 37, K_TEXT, false, 0, wt(2) | wt(3) | wts(8, 12), N_NONE, 0},
    {PR_ON_LOAD, 38, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_ON_MOUSE_OVER, 39, K_TEXT, false, S_TEXT, wt(1), N_LINK, S_TEXT | S_LABEL},
    {PR_ON_SELECT, 40, K_TEXT, false, 0, wt(2) | wt(3) | wts(10, 12), N_NONE, 0},
    {PR_ON_SUBMIT, 41, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_ON_UNLOAD, 42, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_PREFIX_MARKUP, 43, K_TEXT, true, S_TEXT | S_BOXES, kWidgets, N_NONE, 0},
    {PR_ATTRIBUTES, 44, K_TEXT, false, S_TEXT | S_BOXES | S_SPLITTER | S_PANE, wts(1, 12) | wt(20), N_IMAGE,
     S_TEXT | S_LABEL},
    {PR_SUFFIX_MARKUP, 45, K_TEXT, true, S_TEXT | S_BOXES, kWidgets, N_NONE, 0},
    {PR_HEAD_MARKUP, 46, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_BODY_ATTRIBUTES, 47, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_FORM_ATTRIBUTES, 48, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_IMAGE_MAP, 49, K_TEXT, false, S_TEXT, wt(1), N_IMAGE, S_TEXT | S_LABEL},
    {PR_SECURE_POST, 50, K_BOOL, false, S_SCREEN, 0, N_NONE, 0},
    {PR_JAVASCRIPT, 32, K_TEXT, true, S_SCREEN | S_TEXT | S_BOXES, kWidgets, N_NONE, 0},
    {PR_LINK_ATTRIBUTES, 51, K_TEXT, false, S_TEXT | S_CHART, wt(1), N_LINK, S_TEXT | S_LABEL | S_CHART},
    {PR_AUTO_EXPAND, 52, K_BOOL, false, S_GRID, 0, N_NONE, 0},
    {PR_TARGET, 53, K_TEXT, false, S_TEXT, wt(1), N_LINK, S_TEXT | S_LABEL},
    {PR_DISPLAY_WINDOW, 54, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_EXPORT_TO_HTML, 55, K_BOOL, false, 0, kWidgets, N_NONE, 0},
    {PR_TARGET_DEFAULT, 56, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_ON_MOUSE_OUT, 57, K_TEXT, false, S_TEXT, wt(1), N_LINK, S_TEXT | S_LABEL},
    {PR_SCROLL_BUTTONS, 58, K_INV_BOOL, false, S_GRID, 0, N_NONE, 0},
    {PR_INS_DEL_BUTTONS, 59, K_INV_BOOL, false, S_GRID, 0, N_NONE, 0},
    {PR_JAVA_CLASS, 60, K_TEXT, false, S_SCREEN | S_TEXT | S_BOXES, kWidgets, N_NONE, 0},
    {PR_CODEBASE, 61, K_TEXT, false, 0, wt(20), N_NONE, 0},
    {PR_VBSCRIPT, 62, K_TEXT, true, S_SCREEN | S_TEXT | S_BOXES, kWidgets, N_NONE, 0},
    {PR_HTML_NAME, 0, K_HTML_NAME, false, S_GROUP, kWidgets, N_NONE, 0},
    {PR_WEBID, 0, K_READ_ONLY, false, S_APP, 0, N_NONE, 0},
    {PR_SUBMIT, 63, K_INV_BOOL, false, 0, wt(4), N_NONE, 0},
    {PR_STYLESHEET_SOURCE, 64, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_STYLESHEET_TYPE, 65, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_STYLESHEET_DATA, 66, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_STYLESHEET_LINK, 67, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_RADIO_BUTTONS, 68, K_INV_BOOL, false, S_GRID, 0, N_NONE, 0},
    {PR_PREVIOUS_FORM, 0, K_READ_ONLY, false, S_APP, 0, N_NONE, 0},
    {PR_ITEM_LINK, 69, K_ITEM_LINK, false, 0, wt(1), N_NONE, 0},
    {PR_HTML_MAX_LOOP, 0, K_APP_INT, false, S_APP, 0, N_NONE, 0},
    {PR_HTML_MAX_NEST, 0, K_APP_INT, false, S_APP, 0, N_NONE, 0},
    {PR_FRAME_NOFRAMES, 70, K_TEXT, false, S_SCREEN, 0, N_NONE, 0},
    {PR_FRAME_NOBORDER, 71, K_BOOL, false, S_SPLITTER | S_PANE, 0, N_NONE, 0},
    {PR_FRAME_ROW_HEIGHT, 120, K_TEXT, true, S_SPLITTER, 0, N_NONE, 0},
    {PR_FRAME_COL_WIDTH, 121, K_TEXT, true, S_SPLITTER, 0, N_NONE, 0},
    {PR_FRAME_SCROLLING, 72, K_SCROLLING, false, S_PANE, 0, N_NONE, 0},
    {PR_FRAME_NORESIZE, 73, K_BOOL, false, S_PANE, 0, N_NONE, 0},
    {PR_FRAME_MARGIN_HEIGHT, 74, K_TEXT, false, S_PANE, 0, N_NONE, 0},
    {PR_FRAME_MARGIN_WIDTH, 75, K_TEXT, false, S_PANE, 0, N_NONE, 0},
    {PR_FRAME_SPACING, 76, K_TEXT, false, S_SPLITTER, 0, N_NONE, 0},
};
constexpr int kRowCount = static_cast<int>(sizeof kRows / sizeof kRows[0]);

// The names, sorted as the registry's lookup wants them.
constexpr prop_name_entry kNames[] = {
    {"attributes", PR_ATTRIBUTES},
    {"auto_expand", PR_AUTO_EXPAND},
    {"body_attributes", PR_BODY_ATTRIBUTES},
    {"codebase", PR_CODEBASE},
    {"default_link", PR_DEFAULT_LINK},
    {"display_window", PR_DISPLAY_WINDOW},
    {"export_to_html", PR_EXPORT_TO_HTML},
    {"form_attributes", PR_FORM_ATTRIBUTES},
    {"frame_col_width", PR_FRAME_COL_WIDTH},
    {"frame_margin_height", PR_FRAME_MARGIN_HEIGHT},
    {"frame_margin_width", PR_FRAME_MARGIN_WIDTH},
    {"frame_noborder", PR_FRAME_NOBORDER},
    {"frame_noframes", PR_FRAME_NOFRAMES},
    {"frame_noresize", PR_FRAME_NORESIZE},
    {"frame_row_height", PR_FRAME_ROW_HEIGHT},
    {"frame_scrolling", PR_FRAME_SCROLLING},
    {"frame_spacing", PR_FRAME_SPACING},
    {"head_markup", PR_HEAD_MARKUP},
    {"html_max_loop", PR_HTML_MAX_LOOP},
    {"html_max_nest", PR_HTML_MAX_NEST},
    {"html_name", PR_HTML_NAME},
    {"html_template", PR_HTML_TEMPLATE},
    {"image_map", PR_IMAGE_MAP},
    {"ins_del_buttons", PR_INS_DEL_BUTTONS},
    {"item_link", PR_ITEM_LINK},
    {"java_class", PR_JAVA_CLASS},
    {"javascript", PR_JAVASCRIPT},
    {"link", PR_DEFAULT_LINK},
    {"link_attributes", PR_LINK_ATTRIBUTES},
    {"on_blur", PR_ON_BLUR},
    {"on_change", PR_ON_CHANGE},
    {"on_click", PR_ON_CLICK},
    {"on_focus", PR_ON_FOCUS},
    {"on_load", PR_ON_LOAD},
    {"on_mouse_out", PR_ON_MOUSE_OUT},
    {"on_mouse_over", PR_ON_MOUSE_OVER},
    {"on_select", PR_ON_SELECT},
    {"on_submit", PR_ON_SUBMIT},
    {"on_unload", PR_ON_UNLOAD},
    {"prefix_markup", PR_PREFIX_MARKUP},
    {"previous_form", PR_PREVIOUS_FORM},
    {"radio_buttons", PR_RADIO_BUTTONS},
    {"scroll_buttons", PR_SCROLL_BUTTONS},
    {"secure_post", PR_SECURE_POST},
    {"stylesheet_data", PR_STYLESHEET_DATA},
    {"stylesheet_link", PR_STYLESHEET_LINK},
    {"stylesheet_source", PR_STYLESHEET_SOURCE},
    {"stylesheet_type", PR_STYLESHEET_TYPE},
    {"submit", PR_SUBMIT},
    {"suffix_markup", PR_SUFFIX_MARKUP},
    {"target", PR_TARGET},
    {"target_default", PR_TARGET_DEFAULT},
    {"vbscript", PR_VBSCRIPT},
    {"webid", PR_WEBID},
    {nullptr, 0}};

// Strict order also rules out duplicates, and the null name ends the loop. Comparison is by
// character code, so java_class comes before javascript because the underscore is below the letter
// s. The static_assert further down turns a misplaced name into a build error.
constexpr bool names_sorted() {
  for (size_t i = 1; kNames[i].name; ++i)
    if (!(std::string_view(kNames[i - 1].name) < std::string_view(kNames[i].name))) return false;
  return true;
}

// The scope bits an object kind can have.
constexpr uint32_t kind_scopes(int kind) {
  switch (kind) {
    case OBJ_APPLICATION: return S_APP;
    case OBJ_SCREEN: return S_SCREEN;
    case OBJ_TEXT: return S_TEXT;
    case OBJ_GROUP: return S_GROUP;
    case OBJ_FRAMESET: return S_SPLITTER;
    case OBJ_PANE: return S_PANE;
    // The class of a box is not known at compile time, so the box table takes the rows of all
    // classes and applies() narrows them at each access. No row names S_DECK, so a tab deck is
    // refused every property here.
    case OBJ_BOX: return S_BOXES | S_DECK;
    default: return 0;
  }
}

// A row with both widgets and scope bits lands in the field table and in the tables of the other
// kinds.
constexpr bool row_for(const WebRow &r, int kind) {
  return kind == OBJ_FIELD ? r.widgets != 0 : (r.scope & kind_scopes(kind)) != 0;
}

// One object kind's handler table: {id, index in kRows}.
template <int Kind>
constexpr auto kind_table() {
  // The rows are counted first because the array's size must be a constant; one more entry is
  // added for the end mark.
  constexpr int n = [] {
    int c = 0;
    for (const WebRow &r : kRows) c += row_for(r, Kind) ? 1 : 0;
    return c;
  }();
  std::array<prop_row_param, n + 1> t{};
  int k = 0;
  for (int i = 0; i < kRowCount; ++i)
    if (row_for(kRows[i], Kind)) t[k++] = {kRows[i].id, i};
  // The entry with id 0 closes the table, just as kind 0 closes kDescs.
  t[k] = {0, 0};
  return t;
}

// These tables need static storage, since kDescs keeps pointers to their data.
constexpr auto kAppRows = kind_table<OBJ_APPLICATION>();
constexpr auto kScreenRows = kind_table<OBJ_SCREEN>();
constexpr auto kTextRows = kind_table<OBJ_TEXT>();
constexpr auto kBoxRows = kind_table<OBJ_BOX>();
constexpr auto kFieldRows = kind_table<OBJ_FIELD>();
constexpr auto kGroupRows = kind_table<OBJ_GROUP>();
constexpr auto kSplitterRows = kind_table<OBJ_FRAMESET>();
constexpr auto kPaneRows = kind_table<OBJ_PANE>();

const WebRow &row_of(const prop_access *a) { return kRows[prop_row_parameter(a)]; }
ext_node **list_of(prop_access *a) { return obj_ext_of(a->object); }

// The first matching flag wins, so a box with both the grid and the box flag counts as a grid; one
// with none of the tested flags is a line.
uint32_t box_class(const obj_box *b) {
  if (b->bflags & BF_DECK) return S_DECK;
  if (b->bflags & BF_GRID) return S_GRID;
  if (b->bflags & BF_GRAPH) return S_CHART;
  if (b->bflags & BF_LAYOUT) return S_LAYOUT;
  if (b->bflags & BF_BOX) return S_BOX;
  return S_LINE;
}

// The scope bits of the access's object (S_LABEL for a dynamic label).
uint32_t object_scope(const prop_access *a) {
  switch (a->kind) {
    case OBJ_BOX: return box_class(static_cast<const obj_box *>(a->object));
    // Zero for the other widgets means that requirement() never holds them to a link or an image.
    case OBJ_FIELD: return static_cast<const fld_record *>(a->object)->widget_type == WT_LABEL ? uint32_t(S_LABEL) : 0u;
    default: return kind_scopes(a->kind);
  }
}

bool applies(const WebRow &r, const prop_access *a) {
  // The mask keeps the shift inside 32 bits.
  if (a->kind == OBJ_FIELD) return (r.widgets & wt(static_cast<const fld_record *>(a->object)->widget_type & 31)) != 0;
  return (r.scope & object_scope(a)) != 0;
}

// The n-th stored value of a key (1 the first), or null; its length.
const char *stored(ext_node **list, int key, int n, int *length) {
  int len = 0;
  // Numbers below 1 mean the first value. The result need not end in a NUL within its length, so
  // callers copy it by length. A stored empty value gives a pointer with length 0, unlike a
  // missing one, which gives null and leaves *length untouched.
  const uint8_t *d = ext_edit_find_nth(list, ED_WEB, key, n < 1 ? 1 : n, &len);
  if (!d) return nullptr;
  while (len > 0 && d[len - 1] == '\0') --len;
  *length = len;
  return reinterpret_cast<const char *>(d);
}

bool has_text(void *object, int key) {
  int len = 0;
  return stored(obj_ext_of(object), key, 1, &len) && len > 0;
}

// A link: a link or an image map, or for a dynamic label an item link of
// one of its occurrences.
bool has_link(prop_access *a) {
  // 31 and 49 are the keys of PR_DEFAULT_LINK and PR_IMAGE_MAP in kRows and must change together
  // with them.
  if (has_text(a->object, 31) || has_text(a->object, 49)) return true;
  if (a->kind != OBJ_FIELD) return false;
  auto *f = static_cast<fld_record *>(a->object);
  prop_occ_node *node = f->widget_type == WT_LABEL ? prop_occ_find(f, PR_ITEM_LINK) : nullptr;
  if (!node) return false;
  // A scrolling array can hold more occurrences than it has elements, so its maximum is used;
  // links scrolled out of view count too.
  const int occurrences = f->scroll ? f->scroll->max_occurs : f->n_elems;
  char buf[PROP_OCC_VALUE_MAX + 1];
  for (int occ = 1; occ <= occurrences; ++occ)
    if (prop_occ_get(node, occ, buf) >= 0 && *buf) return true;
  return false;
}

bool has_image(prop_access *a) {
  // The image is looked up through the property layer, which needs an id; an object without one
  // counts as having no image.
  const int id = obj_id_get(0, a->kind, a->object);
  const char *t = id > 0 ? prop_fetch_str(0, id, 0, PR_PI_ACTIVE_PIXMAP, 0) : nullptr;
  return t && *t;
}

// Reads check the link and image requirements; a set may give them first.
int requirement(const WebRow &r, prop_access *a) {
  // Reading PR_TARGET of a static text with neither link nor image map gives PR_E_PROP, though the
  // value may well be stored and becomes readable once the link is there.
  if (r.need == N_NONE || (a->flags & PROP_F_SET) || !(object_scope(a) & r.need_on)) return 0;
  const bool met = r.need == N_LINK ? has_link(a) : has_image(a);
  return met ? 0 : PR_E_PROP;
}

// The value's position: the row or column of a splitter (1 to its count,
// which must be more than 1), else the value index of a multi-valued row.
int value_number(const WebRow &r, prop_access *a, int *n) {
  // For the other rows, an index of 0 or less means the first value, and a single-valued row
  // ignores the index altogether.
  if (r.id == PR_FRAME_ROW_HEIGHT || r.id == PR_FRAME_COL_WIDTH) {
    const int id = obj_id_get(0, a->kind, a->object);
    const int count = id > 0 ? prop_fetch_int(0, id, 0, r.id == PR_FRAME_ROW_HEIGHT ? 450 : 451, 0) : 0;
    *n = a->item ? a->item : a->index;
    // A splitter with 3 rows accepts 1 to 3 and refuses 4. With a count of 1 or 0 no number is
    // accepted, and that includes an object whose id could not be had.
    return count > 1 && *n >= 1 && *n <= count ? 0 : PR_E_PROP_ITEM;
  }
  *n = r.many && a->index > 0 ? a->index : 1;
  return 0;
}

// Stores (text null: removes) the n-th value. Values of several keep their
// places: empty ones stand in for those not given, and one removed before
// the last becomes empty.
int store(prop_access *a, const WebRow &r, int n, const char *text) {
  ext_node **list = list_of(a);
  // A single value has the one position 0, and a null text removes it.
  if (!r.many) return ext_edit_put(list, ED_WEB, r.key, 0, text, 0) < 0 ? PR_E_MALLOC : 0;
  const int count = ext_edit_count(list, ED_WEB, r.key);
  // Storing value 5 when 2 exist first puts empty values at 3 and 4, so the new one really gets
  // number 5.
  for (int k = count + 1; k < n && text; ++k)
    if (ext_edit_put(list, ED_WEB, r.key, k, "", 0) < 0) return PR_E_MALLOC;
  // Removing value 2 of 4 writes an empty text instead, since taking it out would renumber 3 and
  // 4.
  if (!text && n < count) text = "";
  // There is nothing to remove beyond the last value, so this counts as success.
  if (!text && n > count) return 0;
  // A null text arrives here just for the last value, which is then really removed; empty values
  // before it stay.
  return ext_edit_put(list, ED_WEB, r.key, n, text, 0) < 0 ? PR_E_MALLOC : 0;
}

int text_result(prop_access *a, const char *d, int len) {
  // The stored bytes may lack a terminator, so the text is copied to the scratch buffer and closed
  // there, cut to the buffer's size less one.
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  const int n = std::min<int>(len, fw::mem::kScratchSize - 1);
  std::memcpy(out, d, size_t(n));
  out[n] = '\0';
  return prop_result_str(a, out);
}

// The occurrence of an item-link access (element forms count elements).
int occurrence_of(prop_access *a, int *occ) {
  auto *f = static_cast<fld_record *>(a->object);
  *occ = a->item ? a->item : 1;
  // Elements count from the top of the visible part: with top_occ at 4, element 2 is occurrence 5.
  // The element is checked before the shift and the resulting occurrence after it.
  if (a->flags & PROP_F_ELEMENT) {
    if (*occ < 1 || *occ > f->n_elems) return PR_E_ITEM;
    *occ += f->scroll ? f->scroll->top_occ - 1 : 0;
  }
  const int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  return *occ >= 1 && *occ <= max ? 0 : PR_E_ITEM;
}

int web_get(prop_access *a) {
  const WebRow &r = row_of(a);
  // The handler table admits a row by object kind alone, so the widget type or box class is
  // checked here: PR_AUTO_EXPAND of a box that is no grid gives PR_E_PROP.
  if (!applies(r, a)) return PR_E_PROP;
  int rc = requirement(r, a);
  if (rc < 0) return rc;
  auto &web = exchange_state().web;
  // Kinds that are not kept as edits return from this switch; the rest go on to look up a stored
  // value by number.
  switch (r.kind) {
    case K_APP_INT: return prop_result_int(a, r.id == PR_HTML_MAX_LOOP ? web.html_max_loop : web.html_max_nest);
    case K_READ_ONLY: return prop_result_str(a, "");
    case K_HTML_NAME: return web_html_name(a);
    case K_ITEM_LINK: {
      int occ = 0;
      if ((rc = occurrence_of(a, &occ)) < 0) return rc;
      char buf[PROP_OCC_VALUE_MAX + 1];
      prop_occ_node *node = prop_occ_find(static_cast<fld_record *>(a->object), PR_ITEM_LINK);
      // An occurrence without a link reads as empty and is no error; a read does not create the
      // node.
      if (!node || prop_occ_get(node, occ, buf) < 0) return prop_result_str(a, "");
      return text_result(a, buf, static_cast<int>(std::strlen(buf)));
    }
    default: break;
  }
  int n = 0;
  if ((rc = value_number(r, a, &n)) < 0) return rc;
  int len = 0;
  const char *d = stored(list_of(a), r.key, n, &len);
  switch (r.kind) {
    // The value is copied by its length because atoi needs a terminated text. A missing value
    // reads as false.
    case K_BOOL: return prop_result_bool(a, d && std::atoi(std::string(d, size_t(len)).c_str()) != 0);
    // A missing value reads as true here, which makes true the default of these properties.
    case K_INV_BOOL: return prop_result_bool(a, !(d && std::atoi(std::string(d, size_t(len)).c_str()) != 0));
    // With no edit the answer is 2, so a stored "0" and a missing value stay distinct.
    case K_SCROLLING: return prop_result_int(a, d ? std::atoi(std::string(d, size_t(len)).c_str()) : 2);
    default: return d ? text_result(a, d, len) : prop_result_str(a, "");
  }
}

int web_set(prop_access *a) {
  const WebRow &r = row_of(a);
  if (!applies(r, a)) return PR_E_PROP;
  auto &web = exchange_state().web;
  int rc = 0;
  switch (r.kind) {
    case K_APP_INT:
      (r.id == PR_HTML_MAX_LOOP ? web.html_max_loop : web.html_max_nest) = a->ival;
      return 0;
    case K_READ_ONLY:
    case K_HTML_NAME:
      // The HTML name is derived and the read-only texts have no storage, so a set is refused
      // rather than ignored.
      return PR_E_NO_SET;
    case K_ITEM_LINK: {
      int occ = 0;
      if ((rc = occurrence_of(a, &occ)) < 0) return rc;
      const char *text = a->sval ? a->sval : "";
      // The length is checked before a node is made, so a refused text leaves nothing behind.
      if (std::strlen(text) > 251) return PR_E_RANGE;
      auto *f = static_cast<fld_record *>(a->object);
      prop_occ_node *node = prop_occ_find(f, PR_ITEM_LINK);
      // The node is made at the first set, even for an empty text. Clearing a link stores an empty
      // text, which has_link passes over.
      if (!node) node = prop_occ_new(f, PR_ITEM_LINK);
      return node && prop_occ_set(node, occ, text) >= 0 ? 0 : PR_E_MALLOC;
    }
    default: break;
  }
  int n = 0;
  if ((rc = value_number(r, a, &n)) < 0) return rc;
  switch (r.kind) {
    case K_BOOL: return store(a, r, n, a->ival ? "1" : nullptr);
    // The mark stands for false, so setting true removes the edit and returns the object to its
    // default.
    case K_INV_BOOL: return store(a, r, n, a->ival ? nullptr : "1");
    case K_SCROLLING:
      if (a->ival < 0 || a->ival > 2) return PR_E_PROP_VAL;
      // 2 removes the edit, while 0 has to be stored as "0", because a missing edit would read
      // back as 2.
      return store(a, r, n, a->ival == 2 ? nullptr : a->ival ? "1" : "0");
    default: {
      const char *text = a->sval ? a->sval : "";
      if (std::strlen(text) > 251) return PR_E_RANGE;
      // An empty text asks for removal; in a multi-valued property with later values, store()
      // turns that back into an empty value.
      return store(a, r, n, *text ? text : nullptr);
    }
  }
}

// All kinds share one getter and one setter. PROP_ROW_PARAM goes with the table form {id,
// parameter}, from which row_of gets its index.
const prop_kind_desc kDescs[] = {
    {OBJ_APPLICATION, kAppRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_SCREEN, kScreenRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_TEXT, kTextRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_BOX, kBoxRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_FIELD, kFieldRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_GROUP, kGroupRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_FRAMESET, kSplitterRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {OBJ_PANE, kPaneRows.data(), PROP_ROW_PARAM, web_get, web_set},
    {0, nullptr, 0, nullptr, nullptr}};

// ---- the hook ---------------------------------------------------------------

const WebRow *multi_valued(int property) {
  // The row heights and column widths of a splitter are multi-valued too, but their number follows
  // from the splitter itself. They are left out, so both count requests answer -1 for them.
  for (const WebRow &r : kRows)
    if (r.id == property && r.many && r.kind == K_TEXT && r.id != PR_FRAME_ROW_HEIGHT && r.id != PR_FRAME_COL_WIDTH)
      return &r;
  return nullptr;
}

int values_in_use(const prop_count_request *q) {
  const WebRow *r = multi_valued(q->property);
  if (!r) return -1;
  // The flags of the request tell in which id space to look. -1 stands for a property or object
  // that cannot be counted here.
  obj_id_record *rec = obj_id_lookup(q->flags & PROP_F_SPACE_BITS, q->obj_id);
  if (!rec || !rec->object) return -1;
  return ext_edit_keyed_count(obj_ext_of(rec->object), ED_WEB, r->key);
}

// The widget's web pixel attributes follow a geometry property just set.
void geometry_changed(prop_access *a) {
  if (!a || !a->object) return;
  const long v = a->ival;
  enum { kWidth = 39, kHeight = 40, kX = 41, kY = 42, kCellWidth = 44, kCellHeight = 45, kBottom = 46, kRight = 47 };
  auto *h = static_cast<obj_header *>(a->object);
  // Pixel attributes are only adjusted where the widget already has them; a geometry change never
  // adds one.
  auto has = [&](int attribute) { return ext_pi_get(obj_ext_of(a->object), attribute, nullptr) != nullptr; };
  auto cell = [&](int attribute) -> long {
    const uint8_t *c = h->screen ? ext_pi_get(&h->screen->ext, attribute, nullptr) : nullptr;
    // -1 marks an unknown cell size, which makes put() leave the attribute alone.
    return c ? std::atol(reinterpret_cast<const char *>(c)) : -1;
  };
  auto put = [&](int attribute, int cell_attribute, long cells, long minus) {
    const long size = cell(cell_attribute);
    if (!has(attribute) || size < 0) return;
    // With cells 8 wide, start column 5 gives (5 - 1) * 8 = 32 and end column 10 gives 10 * 8 - 1
    // = 79, the last pixel of that column.
    ext_pi_set(obj_ext_of(a->object), attribute, 0, std::to_string(cells * size - minus).c_str());
  };
  switch (a->property) {
    case 100: put(kY, kCellHeight, v - 1, 0); break;   // start_row
    case 101: put(kX, kCellWidth, v - 1, 0); break;    // start_column
    case 102: put(kBottom, kCellHeight, v, 1); break;  // end_row
    case 103: put(kRight, kCellWidth, v, 1); break;    // end_column
    case 104:                                          // length
      // Attribute 75 is dropped exactly when the width is about to be rewritten. The condition
      // repeats the one in put(), which does not report whether it wrote.
      if (has(kWidth) && cell(kCellWidth) >= 0) ext_pi_set(obj_ext_of(a->object), 75, 0, nullptr);
      put(kWidth, kCellWidth, v, 0);
      break;
    case 109: {  // array_size: multiline texts and list boxes
      const int t = h->kind == OBJ_FIELD ? static_cast<fld_record *>(a->object)->widget_type : -1;
      // For other widgets a new array size leaves the pixel height as it was.
      if (t == WT_MULTILINE || t == WT_LIST) put(kHeight, kCellHeight, v, 0);
      break;
    }
    case 112: put(kHeight, kCellHeight, v, 0); break;  // onscreen_rows
    default: break;
  }
}

// The hook pointers differ in their request types, hence one wrapper each. The address of this one
// also tells web_hook_prop_callback that the hooks are already installed.
int count_hook(int op, prop_count_request *q) { return web_prop_hook(op, 0, q); }
int change_hook(int op, prop_access *a) { return web_prop_hook(op, 0, a); }
int hook_entry(int op, void *data) { return web_prop_hook(op, 0, data); }

}  // namespace

static_assert(names_sorted(), "the web property names are kept sorted");

extern "C" {

int web_register_props(void) {
  // Set before the check below, so a repeated call puts the hook in place again but does not
  // register the names twice.
  web_hook = hook_entry;  // the module runs
  if (fw::props::module_registered(kNames)) return 0;
  return prop_register_module(PR_WEB, kNames, kDescs);
}

int web_hook_prop_callback(void) {
  auto &web = exchange_state().web;
  // Without this check a second call would save count_hook as its own predecessor, and the default
  // case of web_prop_hook would call itself without end. The old pointers must be saved before
  // they are replaced.
  if (prop_web_count_hook == count_hook) return 0;
  web.previous_count = prop_web_count_hook;
  web.previous_change = prop_web_change_hook;
  prop_web_count_hook = count_hook;
  prop_web_change_hook = change_hook;
  return 0;
}

int web_prop_hook(int code, int arg, void *request) {
  auto &web = exchange_state().web;
  switch (code) {
    case PROP_COUNT_POSSIBLE:
      // INT_MAX says that a multi-valued property has no fixed limit; other properties, or a null
      // request, give -1.
      return request && multi_valued(static_cast<prop_count_request *>(request)->property) ? INT_MAX : -1;
    case PROP_COUNT_WEB_IN_USE:
      return request ? values_in_use(static_cast<prop_count_request *>(request)) : -1;
    case PROP_WEB_CHANGING:
      geometry_changed(static_cast<prop_access *>(request));
      return 0;
    default:
      // Codes not handled above are passed on to the count hook that was installed before this
      // one; if there was none, the answer is -1.
      if (web.previous_count) return web.previous_count(code, static_cast<prop_count_request *>(request));
      return -1;
  }
}

}  // extern "C"
