// The application's one tooltip control: tools for the windows of fields
// and labels that have a tip, the tip text asked for on demand (per
// occurrence where the field keeps per-occurrence tips, tracked to the
// occurrence's band), the mouse messages relayed by lists and multi-line
// texts, and the tooltip ops.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/tab_decks.h"
#include "foundation/runtime_options.h"
#include "foundation/hooks/presentation.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_widgets.h"
#include "mswin/services_table.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_grid.h"
#include "pi/pi_labels.h"
#include "pi/pi_records.h"
#include "executive/field_ref.h"
#include "platform/cktbl32/cktbl32.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_registry.h"

namespace {

// Runs one tooltip control for the fields, labels and boxes that have a tip. Their windows are
// registered as tools without a text, so the control asks wc_tooltip_need_text when it wants to
// show one; that finds the window's owner and looks up the tip. For lists, multi-line texts and
// grids the answer depends on the last mouse point, which wc_tooltip_relay_mouse must have stored
// before. Both share the tracking state, whose rectangle tells when the mouse has left the area of
// a tip. A flag on each owner records that its tools exist, and adding and removing must keep it
// in step.
constexpr int kTooltipEdit = 119;      // the tip text of an object
constexpr int kTooltipProperty = 66;   // per-occurrence tips of a field
constexpr int kTooltipDelay = 3330;    // else the tip's duration
constexpr int kTooltipOption = 85;     // tips shown at all

// The tip being shown (valid for it only).
struct Tracking {
  // Last relayed mouse point in client coordinates; the row or cell of a tip is worked out from
  // it.
  POINT last{};
  // Set with the column and row below when the tip was looked up for a grid cell.
  bool cell_tip = false;
  int cell_col = 0, cell_row = 0;
  // Set with the band below, the top and bottom of the row under the mouse in a list or multi-line
  // text.
  bool occurrence_tip = false;
  int band_top = 0, band_bottom = 0;
  // The text found is the occurrence's own and not the field's general one, so it holds for that
  // row only.
  bool per_occurrence = false;
  // Client area in which the tip stays right; meaningful only while rect_valid is set.
  RECT rect{};
  bool rect_valid = false;
  std::string text;    // what the notification points to
  // The control reads this through a pointer after the notification has returned, so the text
  // cannot be a local.
  std::wstring wide;
};

Tracking &tt() {
  // Never destroyed: the driver's end (atexit) resets it.
  static Tracking *t = new Tracking;
  return *t;
}

HWND tip() { return static_cast<HWND>(mw_globals_get()->tooltip); }

// What a window shows: a field's occurrence, a label, or a box (a chart
// window, a grid's table control, a tab deck).
struct Owner {
  mw_field_rec *field = nullptr;
  mw_label_rec *label = nullptr;
  obj_box *box = nullptr;
};

Owner owner_of(HWND w) {
  Owner o;
  // A chart window keeps its drawing node in its first window word.
  if ((o.box = wc_chart_box_of(w))) return o;
  void *p = mw_get_window_prop(w, 0);
  if (!p) return o;
  // The sign of the control id tells what the window's pointer is: above zero a field record,
  // below zero a drawing node, zero a label record. It must be tested before the cast. Each branch
  // then checks that the record names this same window, and leaves the owner empty if not.
  const int id = GetDlgCtrlID(w);
  if (id > 0) {
    auto *f = static_cast<mw_field_rec *>(p);
    if (f->window == w && f->record && f->record->element) o.field = f;
  } else if (id < 0) {
    // Box windows keep their drawing node.
    auto *n = static_cast<mw_draw_node *>(p);
    auto *b = static_cast<pi_box_rec *>(n->object);
    if ((n->grid_window == w || n->window == w) && b && b->box) o.box = b->box;
  } else {
    auto *l = static_cast<mw_label_rec *>(p);
    if (l->window == w && l->label) o.label = l;
  }
  return o;
}

fld_record *core_of(mw_field_rec *f) {
  return f && f->record && f->record->element ? f->record->element->field : nullptr;
}

std::string edit_text(ext_node *const *list) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, kTooltipEdit, &len);
  if (!d || len <= 0) return {};
  const char *t = reinterpret_cast<const char *>(d);
  // Stops at the first zero or at the stored length, so data without a closing zero is read no
  // further than its end.
  return std::string(t, strnlen(t, static_cast<size_t>(len)));
}

// The tip of a field at an occurrence (wc_tooltip_text): true with a text.
bool field_tip(fld_record *f, int occurrence, std::string *out, bool *per_occurrence) {
  if (!f) return false;
  // Occurrence 0 asks for the field's general tip only. -1 asks just whether per-occurrence tips
  // exist and gives back an empty text. Any other value tries that occurrence first.
  if (occurrence != 0) {
    prop_occ_node *node = prop_occ_find(f, kTooltipProperty);
    if (occurrence == -1) {
      if (node) out->clear();
      return node != nullptr;
    }
    char buf[PROP_OCC_VALUE_MAX + 1] = {};
    // An empty tip of the occurrence counts as none and falls through to the general one.
    // per_occurrence is only ever set to true here, so the caller must clear it before.
    if (node && prop_occ_get(node, occurrence, buf) >= 0 && buf[0]) {
      *out = buf;
      if (per_occurrence) *per_occurrence = true;
      return true;
    }
  }
  *out = edit_text(&f->ext);
  return !out->empty();
}

// The presence of per-occurrence tips is enough, without knowing which occurrences have one.
bool field_has_tip(fld_record *f) {
  std::string t;
  return !edit_text(&f->ext).empty() || field_tip(f, -1, &t, nullptr);
}

void add_tool(HWND owner, HWND id, unsigned flags) {
  TOOLINFOA ti{};
  // The shorter size is the one that older versions of the common controls accept too.
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.uFlags = flags;
  ti.hwnd = owner;
  ti.uId = reinterpret_cast<UINT_PTR>(id);
  // Makes the control ask the owner for the text each time, so a changed tip needs no new
  // registration.
  ti.lpszText = LPSTR_TEXTCALLBACKA;
  SendMessageA(tip(), TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// A tool is found by owner and id together, so both must be the pair given to add_tool.
void del_tool(HWND owner, UINT_PTR id) {
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = owner;
  ti.uId = id;
  SendMessageA(tip(), TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

// Passed through the enumeration by address. It can live on the caller's stack because
// EnumChildWindows returns only when it is done. The flags do not matter for a removal.
struct ChildTools {
  HWND owner;
  unsigned flags;
  bool remove;
};

BOOL CALLBACK each_child(HWND child, LPARAM p) {
  auto *c = reinterpret_cast<ChildTools *>(p);
  if (c->remove) del_tool(c->owner, reinterpret_cast<UINT_PTR>(child));
  else add_tool(c->owner, child, c->flags);
  return TRUE;
}

void add_with_children(HWND w, unsigned flags, unsigned child_flags) {
  // Mouse messages over a child do not reach the parent, so children become tools too, with the
  // parent as owner to be asked for the text.
  add_tool(w, w, flags);
  ChildTools c{w, child_flags, false};
  EnumChildWindows(w, each_child, reinterpret_cast<LPARAM>(&c));
}

bool visible_member(fld_record *f) { return f && (f->tag_bits & FLD_HIDDEN_MASK) == 0; }

// A grid with a member that has a tip, a tab deck with a card that has one.
bool box_has_tip(obj_box *box) {
  if (box->bflags & BF_GRID) {
    // Index -1 stands for the row title column, the others are the grid's columns from 0. Hidden
    // members do not count.
    for (int i = -1; i < pi_grid_column_count(box); ++i) {
      fld_record *f = i < 0 ? pi_grid_row_title_column(box) : pi_grid_column(box, i);
      if (visible_member(f) && field_has_tip(f)) return true;
    }
    return false;
  }
  if (box->bflags & BF_DECK) {
    return tab_for_each_card(
               box, [](tab_card *c, int, void *) { return c && c->card && field_has_tip(c->card) ? 1 : 0; },
               nullptr) != 0;
  }
  return false;
}

// The window of a box that takes its tools: the grid's table control, else
// its own.
HWND box_window(obj_box *box) {
  pi_box_rec *r = box ? pi_graphic_record(box) : nullptr;
  auto *n = r ? static_cast<mw_draw_node *>(pi_graphic_driver_data(r)) : nullptr;
  if (!n) return nullptr;
  return static_cast<HWND>(n->grid_window ? n->grid_window : n->window);
}

void add_box(obj_box *box) {
  // Only tests the mark; wc_tooltip_add_tools sets it once a tip was really found.
  if (!box || (box->bflags & MW_BOX_TOOLTIPS)) return;
  if (HWND w = box_window(box)) wc_tooltip_add_tools(w);
}

// The card whose tab has the index, or null.
fld_record *card_of_tab(obj_box *deck, int index) {
  struct Find {
    int index;
    fld_record *card;
  } find{index, nullptr};
  tab_for_each_card(
      deck,
      [](tab_card *c, int, void *d) {
        auto *f = static_cast<Find *>(d);
        if (!c || c->tab_index != f->index) return 0;
        f->card = c->card;
        return 1;
      },
      &find);
  return find.card;
}

HWND element_window(pi_field_node *node, int i) {
  mw_field_rec *f = node && node->slots ? mw_field_of(&node->slots[i]) : nullptr;
  return f ? static_cast<HWND>(f->window) : nullptr;
}

void add_field(fld_record *f) {
  if (!f || (f->state_flags & MW_FS_TOOLTIP_RELAY)) return;
  // A grid member has no tool of its own: the grid's window is registered, and the cell is found
  // when the tip is asked for.
  if (pi_field_in_grid(f)) {
    add_box(pi_grid_of_field(f));
    return;
  }
  if (f->widget_type == WT_TAB_CARD) {
    // The deck is made again, and registers its window as it is made.
    if (obj_box *deck = tab_deck_of_card(f); deck && pi_notify_hook) pi_notify_hook(PI_N_BOX_FREE, 1, deck);
    return;
  }
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!node || !node->slots) return;
  const int n = std::max<int>(1, f->n_elems);
  // Such a field has one window per occurrence, and each needs its own tools.
  if (n > 1 && !pi_widget_shows_all_occurrences(&node->slots[0])) {
    for (int i = n - 1; i >= 1; --i) {
      if (HWND w = element_window(node, i)) wc_tooltip_add_tools(w);
      // wc_tooltip_add_tools skips a field that is already marked, so the mark is taken off after
      // each window to let the next one in. The call for element 0 comes last and leaves it set.
      f->state_flags &= static_cast<uint16_t>(~MW_FS_TOOLTIP_RELAY);
    }
  }
  if (HWND w = element_window(node, 0)) wc_tooltip_add_tools(w);
}

// The occurrence under the last relayed point of a list or text widget.
int band_occurrence(mw_field_rec *f, HWND w) {
  int height = 0, visible = 1;
  if (f->record->widget_kind == PI_WK_LIST_BOX && f->extra) {
    auto *x = static_cast<mw_list_extra *>(f->extra);
    height = x->row_height;
    visible = x->visible;
  } else if (f->extra) {
    auto *x = static_cast<mw_text_extra *>(f->extra);
    height = x->line_height;
    visible = x->visible;
  }
  // No stored row height: the height of the font in the window's DC is used, at least 1 so the
  // division below holds.
  if (height <= 0) {
    TEXTMETRICA tm{};
    HDC dc = GetDC(w);
    GetTextMetricsA(dc, &tm);
    ReleaseDC(w, dc);
    height = std::max<int>(1, tm.tmHeight);
  }
  int line = tt().last.y / height;
  line = std::clamp(line, 0, std::max(0, visible - 1));
  tt().occurrence_tip = true;
  tt().band_top = line * height;
  tt().band_bottom = (line + 1) * height;
  return line + pi_element_occurrence(f->record->element);
}

// The tip of the grid cell under the last relayed point.
bool grid_cell_text(HWND grid, std::string *out) {
  int col = 0, row = 0;
  // Columns and rows count from 1 here; anything lower has no tip.
  if (!CKTBLGetCellUnderPoint(grid, tt().last.x, tt().last.y, &col, &row) || col < 1 || row < 1) return false;
  auto *member = static_cast<fld_record *>(CKTBLGetKovColumnPointer(grid, col));
  if (!member) return false;
  tt().cell_tip = true;
  tt().cell_col = col;
  tt().cell_row = row;
  // The row serves as the occurrence of the column's field.
  if (!field_tip(member, row, out, &tt().per_occurrence)) return false;
  return IsWindowVisible(grid) && !tab_widget_hidden(member);
}

// The text of a window's tip (the tool id names a deck's tab), or false.
bool text_for(HWND w, UINT_PTR tool, std::string *out) {
  Owner o = owner_of(w);
  if (o.label) {
    *out = edit_text(&o.label->label->text->ext);
    return !out->empty() && IsWindowVisible(w);
  }
  if (o.box) {
    if (o.box->bflags & BF_GRID) return grid_cell_text(w, out);
    if (o.box->bflags & BF_DECK) {
      // The tab control numbers its tools by tab index, so the tool id leads to the card.
      // Occurrence 0 limits the lookup to the card's general tip.
      fld_record *card = card_of_tab(o.box, static_cast<int>(tool));
      if (!card || !field_tip(card, 0, out, nullptr)) return false;
      return IsWindowVisible(w) && !tab_widget_hidden(o.box);
    }
    // A chart: the box's own tip.
    *out = edit_text(&o.box->ext);
    return !out->empty() && IsWindowVisible(w) && !tab_widget_hidden(o.box);
  }
  mw_field_rec *f = o.field;
  fld_record *core = core_of(f);
  if (!core) return false;
  int occurrence = 0;
  const int kind = f->record->widget_kind;
  // One window shows many occurrences here, so the mouse point decides; otherwise the element
  // mostly names its own.
  if (kind == PI_WK_LIST_BOX || kind == PI_WK_MULTI_TEXT) occurrence = band_occurrence(f, w);
  else if (kind == 5 || kind == 8 || kind == 11 || kind == 14) occurrence = 0;
  else occurrence = edit_elem_occurrence(f->record->element);
  if (!field_tip(core, occurrence, out, &tt().per_occurrence)) return false;
  if (!IsWindowVisible(w) || tab_widget_hidden(core)) return false;
  return true;
}

}  // namespace

extern "C" {

void wc_tooltip_create(void) {
  mw_globals *g = mw_globals_get();
  if (g->tooltip) return;
  // TTS_ALWAYSTIP lets tips appear while the owner's window is inactive as well.
  HWND t = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, static_cast<HINSTANCE>(g->instance),
                           nullptr);
  if (!t) return;
  // Kept above other windows, without being activated and so without taking the focus.
  SetWindowPos(t, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  g->tooltip = t;
}

void wc_tooltip_destroy(void) {
  mw_globals *g = mw_globals_get();
  if (g->tooltip && IsWindow(static_cast<HWND>(g->tooltip))) DestroyWindow(static_cast<HWND>(g->tooltip));
  g->tooltip = nullptr;
  // Drops the texts and the rectangle, so a control created later starts with no tip remembered.
  tt() = Tracking{};
}

void wc_tooltip_add_tools(void *window) {
  HWND w = static_cast<HWND>(window);
  if (!w || !tip()) return;
  Owner o = owner_of(w);
  if (o.field) {
    fld_record *core = core_of(o.field);
    // A field without a tip is left unmarked, so it can still be registered when it gets one.
    if (!core || pi_screen_design_mode(core->screen) || !field_has_tip(core)) return;
    if (core->state_flags & MW_FS_TOOLTIP_RELAY) return;
    // Marked before the tools are added; a second call for the same field then ends at the test
    // above.
    core->state_flags |= MW_FS_TOOLTIP_RELAY;
    unsigned flags = MW_TT_IDISHWND | MW_TT_SUBCLASS, child = flags;
    // These windows relay their mouse messages through wc_tooltip_relay_mouse, which also stores
    // the point that picks the row. Without the subclass flag the control does not watch them by
    // itself.
    if ((core->widget_type == WT_MULTILINE || core->widget_type == WT_LIST) && !pi_field_in_grid(core))
      flags = child = MW_TT_IDISHWND;
    else if (core->widget_type == WT_ACTIVEX)
      child = MW_TT_IDISHWND;
    add_with_children(w, flags, child);
    return;
  }
  if (o.label) {
    obj_display_text *t = o.label->label->text;
    if (!t || pi_screen_design_mode(t->screen) || edit_text(&t->ext).empty()) return;
    if (o.label->tooltip_registered) return;
    o.label->tooltip_registered = 1;
    add_with_children(w, MW_TT_IDISHWND | MW_TT_SUBCLASS, MW_TT_IDISHWND | MW_TT_SUBCLASS);
    return;
  }
  if (o.box) {
    obj_box *box = o.box;
    if (pi_screen_design_mode(box->screen) || (box->bflags & MW_BOX_TOOLTIPS)) return;
    const bool chart = wc_chart_box_of(w) != nullptr;
    // A chart is judged by its own text, a grid or deck by the tips of its members.
    if (chart ? edit_text(&box->ext).empty() : !box_has_tip(box)) return;
    box->bflags |= MW_BOX_TOOLTIPS;
    if (box->bflags & BF_DECK) {
      // The tab control keeps a tool per tab itself.
      SendMessageA(w, TCM_SETTOOLTIPS, reinterpret_cast<WPARAM>(tip()), 0);
      return;
    }
    // A grid relays the mouse over its cells itself; a chart's window is
    // subclassed.
    const unsigned flags = (box->bflags & BF_GRID) ? MW_TT_IDISHWND : MW_TT_IDISHWND | MW_TT_SUBCLASS;
    add_with_children(w, flags, flags);
  }
}

void wc_tooltip_remove_tools(void *window) {
  HWND w = static_cast<HWND>(window);
  // The owner's mark is cleared even if the control is already gone, so the window can be
  // registered again with a new one.
  if (!w) return;
  Owner o = owner_of(w);
  if (o.field) {
    fld_record *core = core_of(o.field);
    if (!core || !(core->state_flags & MW_FS_TOOLTIP_RELAY)) return;
    core->state_flags &= static_cast<uint16_t>(~MW_FS_TOOLTIP_RELAY);
  } else if (o.label) {
    if (!o.label->tooltip_registered) return;
    o.label->tooltip_registered = 0;
  } else if (o.box) {
    if (!(o.box->bflags & MW_BOX_TOOLTIPS)) return;
    o.box->bflags &= ~static_cast<uint32_t>(MW_BOX_TOOLTIPS);
    if (o.box->bflags & BF_DECK) {
      const int tabs = static_cast<int>(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0));
      // The tools of a deck are its tabs, with ids 0 to count - 1; no window tools were added for
      // it.
      for (int i = 0; tip() && i < tabs; ++i) del_tool(w, static_cast<UINT_PTR>(i));
      return;
    }
  } else {
    return;
  }
  if (!tip()) return;
  del_tool(w, reinterpret_cast<UINT_PTR>(w));
  ChildTools c{w, 0, true};
  EnumChildWindows(w, each_child, reinterpret_cast<LPARAM>(&c));
}

int wc_tooltip_need_text(void *window, void *notification) {
  auto *n = static_cast<NMHDR *>(notification);
  if (!n) return 0;
  const int code = static_cast<int>(n->code);
  if (code == static_cast<int>(TTN_POP)) {
    // The tip is gone, so its area must no longer hold back mouse moves.
    tt().rect_valid = false;
    return 0;
  }
  if (code != static_cast<int>(TTN_NEEDTEXTA) && code != static_cast<int>(TTN_NEEDTEXTW)) return 0;
  HWND w = static_cast<HWND>(window);
  Tracking &t = tt();
  // The lookup only ever sets these, so what the last tip left behind is cleared first.
  t.occurrence_tip = t.per_occurrence = t.cell_tip = false;
  std::string raw;
  // With the option off the text stays empty, and the control shows no tip for an empty text.
  const bool found = text_for(w, n->idFrom, &raw) && sm_option(kTooltipOption, RT_OPTION_QUERY) != 0;
  std::vector<std::string> lines;
  bool breaks = false;
  t.text = found ? fw::mswin::tooltip_text_lines(raw, &breaks, &lines) : std::string();
  // -1 means no width limit, and then the control does not break lines. A text with breaks gets
  // the width of its widest line, so no line is wrapped again: lines of 80, 120 and 60 pixels give
  // 120.
  int width = -1;
  if (breaks && tip()) {
    HDC dc = GetDC(tip());
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(tip(), WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    for (const std::string &l : lines) {
      SIZE s{};
      GetTextExtentPoint32A(dc, l.c_str(), static_cast<int>(l.size()), &s);
      width = std::max<int>(width, s.cx);
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(tip(), dc);
  }
  if (tip()) SendMessageA(tip(), TTM_SETMAXTIPWIDTH, 0, width);
  if (code == static_cast<int>(TTN_NEEDTEXTW)) {
    auto *d = reinterpret_cast<NMTTDISPINFOW *>(n);
    // The length -1 makes the count include the closing zero: "abc" gives 4. At least one zero
    // character is kept even if the conversion fails.
    const int count = MultiByteToWideChar(CP_ACP, 0, t.text.c_str(), -1, nullptr, 0);
    t.wide.assign(static_cast<size_t>(std::max(count, 1)), L'\0');
    if (count > 0) MultiByteToWideChar(CP_ACP, 0, t.text.c_str(), -1, t.wide.data(), count);
    d->lpszText = t.wide.data();
    d->hinst = nullptr;
  } else {
    auto *d = reinterpret_cast<NMTTDISPINFOA *>(n);
    d->lpszText = t.text.data();
    d->hinst = nullptr;
  }
  // A general tip is the same on every row and needs no rectangle. An occurrence's own one holds
  // for the full width of its band only.
  if (found && t.occurrence_tip && t.per_occurrence) {
    GetClientRect(w, &t.rect);
    t.rect.top = t.band_top;
    t.rect.bottom = t.band_bottom;
    t.rect_valid = true;
  } else if (found && t.cell_tip) {
    // The cell's columns of the page, and its rows with a tip of its own.
    RECT cell{};
    // A general tip of the column stays right over all rows of the page, so only the sides are
    // narrowed; a tip of the cell's own also takes the cell's top and bottom.
    CKTBLGetPageRect(w, &t.rect);
    CKTBLGetCellRect(w, t.cell_row, t.cell_col, &cell);
    t.rect.left = cell.left;
    t.rect.right = cell.right;
    if (t.per_occurrence) {
      t.rect.top = cell.top;
      t.rect.bottom = cell.bottom;
    }
    t.rect_valid = true;
  }
  return 1;
}

void wc_tooltip_relay_mouse(void *window, unsigned message, uintptr_t wparam, intptr_t lparam) {
  // Mouse moves and button messages pass, except the double clicks of the left and right button.
  if (!tip() || message < WM_MOUSEMOVE || message > WM_MBUTTONDBLCLK || message == WM_LBUTTONDBLCLK ||
      message == WM_RBUTTONDBLCLK)
    return;
  Tracking &t = tt();
  // The cast through short keeps the sign: a captured mouse left of the window can send 0xFFFE,
  // which is -2 and not 65534.
  const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
  if (message == WM_MOUSEMOVE && t.rect_valid && !PtInRect(&t.rect, p)) {
    // Cleared before the pop, so the next move is relayed again and the control can ask for the
    // text at the new place. This move itself goes no further.
    t.rect_valid = false;
    SendMessageA(tip(), TTM_POP, 0, 0);
    return;
  }
  // Must come before the relay below, which can make the control ask for a text worked out from
  // this point.
  t.last = p;
  MSG m{};
  m.hwnd = static_cast<HWND>(window);
  m.message = message;
  m.wParam = wparam;
  m.lParam = lparam;
  m.time = GetMessageTime();
  // The message record wants the position on the screen, while lparam holds client coordinates.
  const DWORD at = GetMessagePos();
  m.pt = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
  SendMessageA(tip(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

int mw_tooltip_get(void *data, int) {
  HWND t = tip();
  // Before the control exists, the toolbar's one answers in its place; with neither, the result is
  // 0 and data is left alone.
  if (!t) t = sm_PiMwGetToolBarToolTip(mw_services_table);
  if (!t) return 0;
  // Only the low 16 bits, where the control's own styles are; the general window styles lie above.
  if (data) *static_cast<int *>(data) = static_cast<int>(GetWindowLongPtrA(t, GWL_STYLE) & 0xFFFF);
  return 1;
}

int mw_tooltip_set(void *, int arg) {
  // Both controls get the new style, so tips of fields and of the toolbar behave alike.
  HWND windows[2] = {tip(), sm_PiMwGetToolBarToolTip(mw_services_table)};
  for (HWND t : windows) {
    if (!t) continue;
    const LONG_PTR style = GetWindowLongPtrA(t, GWL_STYLE);
    // The upper half is kept: 0x94000001 with an argument of 3 becomes 0x94000003.
    SetWindowLongPtrA(t, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0xFFFF)) | (arg & 0xFFFF));
  }
  return 1;
}

int mw_tooltip_delay(void *data, int arg) {
  auto *a = static_cast<prop_access *>(data);
  if (!a) return 0;
  const WPARAM kind = a->property == kTooltipDelay ? TTDT_INITIAL : TTDT_AUTOPOP;
  if (arg) {
    // 0 and anything below -1 are refused. -1 passes and makes the control go back to its default
    // time.
    if (a->ival == 0 || a->ival < -1) return -8;
    if (tip()) SendMessageA(tip(), TTM_SETDELAYTIME, kind, MAKELPARAM(a->ival & 0xFFFF, 0));
  } else {
    // Without a control the time reads as 0.
    a->ival = tip() ? static_cast<int>(SendMessageA(tip(), TTM_GETDELAYTIME, kind, 0)) : 0;
  }
  return 0;
}

int mw_tooltips_add(void *data, int) {
  if (!data) return 0;
  // Objects begin with a word that holds their type, which decides the cast. An unknown type is
  // ignored, and every path returns 0.
  switch (*static_cast<const uint32_t *>(data)) {
    case OBJ_FIELD: {
      auto *f = static_cast<fld_record *>(data);
      if (pi_screen_design_mode(f->screen)) return 0;
      add_field(f);
      return 0;
    }
    case OBJ_TEXT: {
      auto *text = static_cast<obj_display_text *>(data);
      pi_label_rec *l = pi_label_record(text);
      auto *r = l ? static_cast<mw_label_rec *>(pi_get_driver_data(l)) : nullptr;
      // Goes on only with a window and without earlier tools; whether the label has a tip is
      // checked in the call.
      if (r && r->window && !r->tooltip_registered) wc_tooltip_add_tools(r->window);
      return 0;
    }
    case OBJ_BOX: {
      auto *box = static_cast<obj_box *>(data);
      if (pi_screen_design_mode(box->screen) || (box->bflags & MW_BOX_TOOLTIPS)) return 0;
      // A chart's own window.
      pi_box_rec *b = pi_graphic_record(box);
      // Only a chart takes this way; a grid or deck goes on to add_box, which finds the window
      // that takes its tools.
      auto *n = b && b->kind == PI_GK_CHART ? static_cast<mw_draw_node *>(pi_graphic_driver_data(b)) : nullptr;
      if (n && n->window) {
        wc_tooltip_add_tools(n->window);
        return 0;
      }
      add_box(box);
      return 0;
    }
    default:
      return 0;
  }
}

}  // extern "C"
