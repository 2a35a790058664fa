// Tab decks: the deck window, its tabs kept in step with the cards, card
// switching by z-order, the z-order of a form's windows, the box graphics
// painted over the deck, and the display area of a card.
#include <windows.h>
#include <windowsx.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/grids.h"
#include "display/tab_decks.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/mw_widgets.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Passed to CreateWindowExA in the menu argument, which for a child window holds its control
// identifier. All decks share it, so a deck is told apart by its window property and not by this
// number.
constexpr int kDeckId = -4;
constexpr int kImageSide = 22;
constexpr int kTabPicture = 28;            // a card's presentation attribute: its tab picture
// A private message in the WM_USER range. It is posted, not sent, so the repaint runs after the
// erasure that asked for it has finished.
constexpr UINT kRepaintTabs = 0x43C;       // repaints the tab row after the control erased it
constexpr int kOneTab = 0x1;               // deck settings: only the top card carries a tab
// The modes of wc_tab_switch. kModeAll puts the members of all cards behind the deck,
// kModeSelected those of the card whose tab is selected now, and kModeRaise makes the selected
// card the top one and brings its members in front.
enum { kModeAll = 0, kModeSelected = 1, kModeRaise = 2 };
constexpr int kSubAdd = 0, kSubDelete = 1, kSubSelectTop = 2, kSubMove = 3, kSubHit = 4, kSubShow = 5,
              kSubRedraw = 6, kSubBringUp = 7;

// The control's own procedure, the same for every deck.
WNDPROC g_control_proc = nullptr;
// Background erasures since the last WM_PAINT (one count for all decks).
int g_erasures = 0;

// The node stored in the window's property counts only while it still names this window. A window
// without the property, or one whose node has moved on to another window, yields null, and the
// lookups built on this then yield null too.
mw_draw_node *node_of_window(HWND w) {
  auto *n = w ? static_cast<mw_draw_node *>(mw_get_window_prop(w, 0)) : nullptr;
  return n && n->window == w ? n : nullptr;
}
pi_box_rec *box_record_of(const mw_draw_node *n) { return n ? static_cast<pi_box_rec *>(n->object) : nullptr; }
obj_box *box_of_window(HWND w) {
  pi_box_rec *b = box_record_of(node_of_window(w));
  return b ? b->box : nullptr;
}
tab_deck *deck_of_window(HWND w) { return tab_deck_node(box_of_window(w)); }
mw_draw_node *node_of_box(obj_box *box) {
  pi_box_rec *b = box ? pi_graphic_record(box) : nullptr;
  return b ? static_cast<mw_draw_node *>(pi_graphic_driver_data(b)) : nullptr;
}
// Guards against handles kept in records after their window was destroyed: such a handle comes
// back as null.
HWND live(void *w) { return w && IsWindow(static_cast<HWND>(w)) ? static_cast<HWND>(w) : nullptr; }
HWND deck_window(obj_box *box) {
  mw_draw_node *n = node_of_box(box);
  return n ? live(n->window) : nullptr;
}

tab_card *card_at(tab_deck *d, int i) { return d ? static_cast<tab_card *>(rt_list_get(&d->cards, i)) : nullptr; }
// A negative top index means that the deck has no top card.
tab_card *top_card(tab_deck *d) { return d && d->top >= 0 ? card_at(d, d->top) : nullptr; }
bool design_mode(obj_box *box) { return box && tab_design_mode(box->screen); }
// The setting is ignored in design mode, where the deck keeps a tab for each card that has a tab
// index.
bool one_tab(tab_deck *d) { return d && (d->settings & kOneTab) && !design_mode(d->deck); }

uint32_t kind_of(void *object) { return object ? static_cast<obj_header *>(object)->kind : 0; }
bool is_field(void *o) { return kind_of(o) == OBJ_FIELD || kind_of(o) == OBJ_FIELD_BY_ID; }
bool is_box(void *o) { return kind_of(o) == OBJ_BOX; }
bool is_text(void *o) { return kind_of(o) == OBJ_TEXT; }
// Objects with windows of their own that the layout does not stack.
bool is_window_box(void *o) { return is_box(o) && (static_cast<obj_box *>(o)->bflags & (BF_DECK | BF_GRAPH | BF_GRID)); }

pi_field_node *field_node(fld_record *f) { return f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr; }
// The window of a field's onscreen occurrence i (from 0), or null.
HWND occurrence_window(fld_record *f, int i) {
  pi_field_node *n = field_node(f);
  // The slots and the onscreen elements run in parallel, so the index must stay below n_elems
  // before a slot is touched.
  if (!n || !n->slots || i < 0 || i >= static_cast<int>(f->n_elems)) return nullptr;
  mw_field_rec *r = mw_field_of(&n->slots[i]);
  return r ? live(r->window) : nullptr;
}
HWND label_window(obj_display_text *t) {
  pi_label_rec *l = t ? pi_label_record(t) : nullptr;
  auto *r = l ? static_cast<mw_label_rec *>(l->head.driver_data) : nullptr;
  return r ? live(r->window) : nullptr;
}
HWND box_window(obj_box *b) {
  mw_draw_node *n = node_of_box(b);
  if (!n) return nullptr;
  // A box with a live grid window is represented by that window; otherwise its own node window is
  // used.
  if (HWND w = live(n->grid_window)) return w;
  return live(n->window);
}
// The first window of an object (a field's first occurrence).
HWND first_window(void *o) {
  if (is_field(o)) return occurrence_window(static_cast<fld_record *>(o), 0);
  if (is_text(o)) return label_window(static_cast<obj_display_text *>(o));
  if (is_box(o)) return box_window(static_cast<obj_box *>(o));
  return nullptr;
}

void place_behind(HWND w, HWND after) {
  SetWindowPos(w, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// ---- tabs ----

int tab_count(HWND w) { return static_cast<int>(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0)); }

// The tab whose item data is the card field, -1 when none.
int find_tab(HWND w, fld_record *card) {
  // Tabs are matched by the field pointer in their item data, so the search still works when a
  // card's tab_index and the control's order differ.
  const int n = tab_count(w);
  for (int i = 0; i < n; ++i) {
    TCITEMA item{};
    item.mask = TCIF_PARAM;
    if (SendMessageA(w, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)) && reinterpret_cast<fld_record *>(item.lParam) == card)
      return i;
  }
  return -1;
}

// The picture index of a card's tab: its picture drawn into the image list,
// -1 without a picture or an image list.
int wc_tab_card_image(HWND w, fld_record *card) {
  auto *list = reinterpret_cast<HIMAGELIST>(SendMessageA(w, TCM_GETIMAGELIST, 0, 0));
  const auto *name = card ? reinterpret_cast<const char *>(ext_pi_get(obj_ext_of(card), kTabPicture, nullptr)) : nullptr;
  if (!list || !name || !*name) return -1;
  int cx = kImageSide, cy = kImageSide;
  // The list decides the size: kImageSide is only the starting value in case the query leaves cx
  // and cy unchanged.
  ImageList_GetIconSize(list, &cx, &cy);
  auto *bitmap = static_cast<HBITMAP>(img_to_bitmap(cx, cy, name));
  if (!bitmap) return -1;
  const int at = ImageList_Add(list, bitmap, nullptr);
  // ImageList_Add copies the picture into the list, so the bitmap is still owned here and must be
  // freed whether or not the add succeeded.
  DeleteObject(bitmap);
  return at;
}

const char *card_label(fld_record *card) {
  return card && card->n_elems ? mw_field_label_text(&card->elems[0], nullptr, -2) : "";
}

void wc_tab_insert_item(HWND w, fld_record *card, int index) {
  if (!w || !card) return;
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
  item.pszText = const_cast<char *>(card_label(card));
  item.iImage = wc_tab_card_image(w, card);
  // The field pointer is the tab's identity; find_tab depends on it.
  item.lParam = reinterpret_cast<LPARAM>(card);
  SendMessageA(w, TCM_INSERTITEMA, index < 0 ? 0 : index, reinterpret_cast<LPARAM>(&item));
}

// Takes a tab out and puts it back elsewhere with its text, picture, state and item data. The
// index counts the tabs left after the removal: moving B to 3 in A B C D first gives A C D, then A
// C D B.
void move_tab(HWND w, fld_record *card, int index) {
  const int from = find_tab(w, card);
  if (from < 0) return;
  char text[256] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_RTLREADING | TCIF_PARAM | TCIF_STATE;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  item.dwStateMask = ~0u;
  if (!SendMessageA(w, TCM_GETITEMA, from, reinterpret_cast<LPARAM>(&item))) return;
  SendMessageA(w, TCM_DELETEITEM, from, 0);
  item.pszText = text;
  SendMessageA(w, TCM_INSERTITEMA, index < 0 ? 0 : index, reinterpret_cast<LPARAM>(&item));
}

// Callback for tab_for_each_card, with the deck window as its data. A card with a negative
// tab_index has no tab and is passed over.
int insert_card_tab(tab_card *c, int, void *data) {
  if (c && c->card && c->tab_index >= 0) wc_tab_insert_item(static_cast<HWND>(data), c->card, c->tab_index);
  return 0;
}

// The one-tab setting: the control holds one tab, the top card's.
void keep_single_tab(HWND w, tab_deck *d) {
  // Surplus tabs are deleted from the end until one is left, or none when the deck has no top
  // card.
  tab_card *top = top_card(d);
  while (tab_count(w) > (top ? 1 : 0)) SendMessageA(w, TCM_DELETEITEM, tab_count(w) - 1, 0);
  if (!top || !top->card) return;
  // If the one remaining tab already belongs to the top card it is left alone; otherwise it is
  // replaced and selected.
  if (tab_count(w) == 1 && find_tab(w, top->card) == 0) return;
  SendMessageA(w, TCM_DELETEALLITEMS, 0, 0);
  wc_tab_insert_item(w, top->card, 0);
  SendMessageA(w, TCM_SETCURSEL, 0, 0);
}

// ---- members ----

// A card member shown again when the card comes to the top: windows that the
// presentation layer left hidden while their card was below.
void show_if_due(void *o) {
  // This only ever shows windows, it never hides them. The hidden tests must already see the card
  // as the top one, which is why wc_tab_switch sets d->top before it raises the members.
  if (is_field(o)) {
    auto *f = static_cast<fld_record *>(o);
    pi_field_node *n = field_node(f);
    // Members of a grid are left out here, as they are in the stacking below.
    if (!n || !n->slots || grid_of_member(f) || !pi_node_shown(n)) return;
    for (int i = 0; i < static_cast<int>(f->n_elems); ++i)
      if (HWND w = occurrence_window(f, i); w && !IsWindowVisible(w) && !pi_field_widget_hidden(&n->slots[i]))
        ShowWindow(w, SW_SHOWNA);
  } else if (is_text(o)) {
    if (HWND w = label_window(static_cast<obj_display_text *>(o)); w && !IsWindowVisible(w) && !tab_widget_on_hidden_card(o))
      ShowWindow(w, SW_SHOWNA);
  } else if (is_box(o)) {
    pi_box_rec *b = pi_graphic_record(static_cast<obj_box *>(o));
    if (HWND w = box_window(static_cast<obj_box *>(o)); w && b && !IsWindowVisible(w) && !pi_graphic_hidden(b))
      ShowWindow(w, SW_SHOWNA);
  }
}

// The further onscreen occurrences of a field follow its first window.
void wc_tab_raise_occurrences(fld_record *f, HWND first) {
  // Each window goes behind the one before it, so three occurrences end up as 0, 1, 2 from front
  // to back. The comparison with prev keeps a window from being placed behind itself.
  HWND prev = first;
  for (int k = 1; k < static_cast<int>(f->n_elems); ++k)
    if (HWND more = occurrence_window(f, k); more && more != prev) {
      place_behind(more, prev);
      prev = more;
    }
}

// Every member of the card with a window goes directly behind the deck
// window; the first member window comes back.
HWND wc_tab_raise_card_members(tab_card *c, HWND deck, bool show) {
  // Each member is placed directly behind the deck and so pushes the earlier ones down:
  // single-window members A, B, C end as deck, C, B, A. The result is A, the lowest of them, which
  // wc_tab_switch needs in order to move the deck below all three.
  HWND first = nullptr;
  if (!c) return nullptr;
  for (int i = 0; i < c->members.count; ++i) {
    void *o = rt_list_get(&c->members, i);
    if (!o || (is_field(o) && grid_of_member(static_cast<fld_record *>(o)))) continue;
    if (show) show_if_due(o);
    HWND w = first_window(o);
    if (!w) continue;
    place_behind(w, deck);
    if (!first) first = w;
    if (is_field(o)) {
      wc_tab_raise_occurrences(static_cast<fld_record *>(o), w);
    } else if (is_box(o) && (static_cast<obj_box *>(o)->bflags & BF_DECK)) {
      // A nested deck has just moved in the z-order, so its own cards are stacked again around its
      // new place: first all of them behind it, then its top card's members in front.
      wc_tab_switch(w, kModeAll);
      wc_tab_switch(w, kModeRaise);
    }
  }
  return first;
}

// ---- painting over the deck ----

struct PaintArgs {
  HWND deck, form;
  mw_form_rec *record;
  tab_card *card;
};

// Moves the drawing origin so that form coordinates land correctly on the deck's device context.
// With the deck's client area at (20, 50) in the form, the form's origin maps to (-20, -50). The
// old origin is put back afterwards.
void paint_part(HDC dc, const RECT *, void *data) {
  auto *a = static_cast<PaintArgs *>(data);
  POINT origin{0, 0};
  MapWindowPoints(a->form, a->deck, &origin, 1);
  POINT old{};
  SetViewportOrgEx(dc, origin.x, origin.y, &old);
  void *palette = mw_palette_realize(dc);
  wc_draw_nodes(a->record, a->card, dc);
  if (palette) SelectPalette(dc, static_cast<HPALETTE>(palette), TRUE);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void wc_tab_paint_graphics(HWND w, mw_form_rec *record) {
  tab_deck *d = deck_of_window(w);
  tab_card *top = top_card(d);
  if (!top || !record || tab_widget_hidden(d->deck)) return;
  // The control's own painting has already validated the window, so without this BeginPaint would
  // return an empty clip region and nothing would show. FALSE avoids an erasure that would wipe
  // out the tabs just drawn.
  InvalidateRect(w, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  PaintArgs args{w, GetParent(w), record, top};
  if (dc) mw_paint_per_monitor(dc, &ps.rcPaint, paint_part, &args);
  // EndPaint validates the window again, so the invalidation above does not lead to another
  // WM_PAINT.
  EndPaint(w, &ps);
  // Transparent members paint over the graphics again.
  for (int i = 0; i < top->members.count; ++i) {
    HWND m = first_window(rt_list_get(&top->members, i));
    if (m && (GetWindowLongPtrA(m, GWL_EXSTYLE) & WS_EX_TRANSPARENT)) InvalidateRect(m, nullptr, FALSE);
  }
}

mw_form_rec *form_record_of(HWND deck) {
  HWND form = GetParent(deck);
  // The form's window keeps the pointer to its record at offset 0 of its extra bytes.
  return form ? reinterpret_cast<mw_form_rec *>(GetWindowLongPtrA(form, 0)) : nullptr;
}

void repaint_tab_row(HWND w) {
  RECT r{};
  // Fails when the deck has no tabs, and then there is no row to repaint.
  if (!SendMessageA(w, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return;
  RECT client{};
  GetClientRect(w, &client);
  // The first tab gives the height of the row and the client area its width: a tab at (2, 2)-(60,
  // 22) in a deck 400 wide gives (0, 2)-(400, 22).
  r.left = 0;
  r.right = client.right;
  InvalidateRect(w, &r, FALSE);
}

// Works in three stages: notes taken before the control sees a message, mouse messages passed on
// and finished early, then the control's own procedure followed by the steps that must come after
// it.
LRESULT CALLBACK wc_tab_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_NCPAINT:
      // A WM_NCPAINT with wParam 1 means that the whole frame is to be drawn. Setting the count to
      // 2 makes the next erasure the third, so WM_ERASEBKGND does not post a second repaint.
      if (wp == 1) {
        g_erasures = 2;
        PostMessageA(w, kRepaintTabs, 0, 0);
      }
      break;
    case WM_ERASEBKGND:
      // Only the first erasure after a WM_PAINT posts the repaint; further ones before the next
      // paint just count up.
      if (++g_erasures == 1) PostMessageA(w, kRepaintTabs, 0, 0);
      break;
    case WM_PAINT:
      g_erasures = 0;
      break;
    case kRepaintTabs:
      if (!g_control_proc) return 0;
      repaint_tab_row(w);
      return 0;
    case WM_INITMENU:
      mw_edit_items_enable(reinterpret_cast<void *>(wp));
      return 0;
    case WM_NOTIFY:
      if (wc_tooltip_need_text(w, reinterpret_cast<void *>(lp))) return 1;
      break;
    case WM_DESTROY: {
      // A tab control does not destroy its image list. Setting a null list returns the one made in
      // wc_tab_create, which is then freed here.
      auto *list = reinterpret_cast<HIMAGELIST>(SendMessageA(w, TCM_SETIMAGELIST, 0, 0));
      if (list) ImageList_Destroy(list);
      SendMessageA(w, TCM_SETTOOLTIPS, 0, 0);
      break;
    }
    default:
      break;
  }
  // The range covers mouse moves, left button down, up and double click, and right button down.
  // The control handles the message first, then the widget layer gets it, and the second switch
  // below is skipped.
  if (m == WM_CONTEXTMENU || (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDOWN)) {
    if (g_control_proc) CallWindowProcA(g_control_proc, w, m, wp, lp);
    POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    UINT message = m;
    unsigned keys = static_cast<unsigned>(wp);
    if (m == WM_CONTEXTMENU) {
      // WM_CONTEXTMENU carries screen coordinates, whereas the other mouse messages already use
      // client ones. It is passed on as a press of the right button.
      ScreenToClient(w, &at);
      message = WM_RBUTTONDOWN;
      keys = MK_RBUTTON;
    }
    mw_widget_mouse_event(nullptr, nullptr, w, message, keys, at.x, at.y);
    return 0;
  }
  // g_control_proc is still null while wc_tab_create is subclassing the very first deck; the
  // default procedure covers that moment.
  const LRESULT result = g_control_proc ? CallWindowProcA(g_control_proc, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
  switch (m) {
    case WM_PAINT:
      // Must follow the control's painting, which would otherwise cover the box graphics.
      wc_tab_paint_graphics(w, form_record_of(w));
      break;
    case WM_SETCURSOR:
      return mw_widget_set_cursor(result, m, form_record_of(w));
    case WM_NCDESTROY: {
      const mw_widget_kind *row = mw_widget_kind_find(PI_WK_TAB_DECK);
      if (row && row->destroy_fn) row->destroy_fn(nullptr);
      // Done after the control has finished with WM_NCDESTROY, the last message of a window. From
      // here on node_of_window finds nothing for this handle.
      mw_remove_window_prop(w, 0);
      break;
    }
    default:
      break;
  }
  return result;
}

// ---- the layout of a form ----

struct LayoutWalk {
  std::vector<HWND> windows;  // in object order
};

int reset_counters(int kind, void *o, void *) {
  // The card field named unused serves as a counter during a layout: how many of the card's
  // members the screen walk has met so far.
  if (kind == OBJ_BOX)
    if (tab_deck *d = (static_cast<obj_box *>(o)->bflags & BF_DECK) ? tab_deck_node(o) : nullptr)
      for (int i = 0; i < d->cards.count; ++i)
        if (tab_card *c = card_at(d, i)) c->unused = 0;
  return 0;
}

// Step 1: the members with windows take their card's order of the screen.
int order_member(int kind, void *o, void *) {
  if ((kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) || is_window_box(o)) return 0;
  tab_card *c = tab_card_of_widget(o);
  if (!c) return 0;
  // Members without a window are counted as well, although they are not moved, so the positions of
  // the later ones stay in step with the screen.
  const int at = c->unused++;
  if (!first_window(o)) return 0;
  if (rt_list_remove(&c->members, o) < 0) return 0;
  // With members C, A, B and screen order A, B, C, the list becomes A, C, B, then A, B, C. When C
  // is taken out for position 2 only two members are left, so -1 is passed instead of 2.
  rt_list_insert(&c->members, o, at < c->members.count ? at : -1);
  return 0;
}

void wc_tab_order_card_members(scr_record *s) {
  // The counters must be zero before the second walk, or the positions of an earlier layout would
  // carry over.
  scr_walk_boxes(s, reset_counters, nullptr);
  scr_walk(s, order_member, nullptr);
}

// Step 2: the windows on no card, stacked in object order, the first lowest.
int stack_free_window(int kind, void *o, void *data) {
  // Decks, graphs and grids are left out, as are members of cards, which are stacked together with
  // their deck.
  if ((kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) || is_window_box(o) || tab_card_of_widget(o)) return 0;
  if (is_field(o) && grid_of_member(static_cast<fld_record *>(o))) return 0;
  auto *walk = static_cast<LayoutWalk *>(data);
  const int n = is_field(o) ? static_cast<int>(static_cast<fld_record *>(o)->n_elems) : 1;
  for (int i = 0; i < n; ++i) {
    HWND w = is_field(o) ? occurrence_window(static_cast<fld_record *>(o), i) : first_window(o);
    // A window is listed once even if several occurrences share it, because stack_in_order places
    // each entry behind the one before it.
    if (w && std::find(walk->windows.begin(), walk->windows.end(), w) == walk->windows.end())
      walk->windows.push_back(w);
  }
  return 0;
}

// The windows stand where the first stood among the other windows, the
// first at the bottom and each later one above the earlier ones.
void stack_in_order(const std::vector<HWND> &windows) {
  if (windows.size() < 2) return;
  auto listed = [&](HWND w) { return std::find(windows.begin(), windows.end(), w) != windows.end(); };
  // Looks upwards for the nearest window that is not itself about to move, since a listed one
  // could not serve as a fixed anchor. With X, B, A from the top and the list A, B, C, the anchor
  // is X and the result X, C, B, A.
  HWND above = GetWindow(windows.front(), GW_HWNDPREV);
  while (above && listed(above)) above = GetWindow(above, GW_HWNDPREV);
  HWND after = above ? above : HWND_TOP;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    SetWindowPos(*it, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = *it;
  }
}

// Step 3: decks on no card put their top card's members in front.
int switch_free_deck(int kind, void *o, void *) {
  // A deck lying on a card is skipped, because wc_tab_raise_card_members restacks it along with
  // that card.
  if (kind != OBJ_BOX || !(static_cast<obj_box *>(o)->bflags & BF_DECK) || tab_card_of_widget(o)) return 0;
  if (HWND w = deck_window(static_cast<obj_box *>(o))) {
    wc_tab_switch(w, kModeAll);
    wc_tab_switch(w, kModeRaise);
  }
  return 0;
}

int show_card(tab_card *c, int, void *) {
  wc_tab_show_card_members(c);
  return 0;
}

void schedule_deck_redraw(obj_box *deck) {
  if (deck) pi_graphic_schedule_update(deck, PI_BU_DECK);
}

}  // namespace

extern "C" {

int wc_tab_create(void *data) {
  auto *b = static_cast<pi_box_rec *>(data);
  auto *n = b ? static_cast<mw_draw_node *>(pi_graphic_driver_data(b)) : nullptr;
  HWND form = n && n->form ? live(n->form->window) : nullptr;
  // The form's window must exist first, as it becomes the parent. Failure is reported as -2.
  if (!n || !form) return -2;
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  if (!pi_graphic_hidden(b)) style |= WS_VISIBLE;
  HWND w = CreateWindowExA(0, WC_TABCONTROLA, nullptr, style, 0, 0, 100, 100, form,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(kDeckId)), GetModuleHandleA(nullptr), nullptr);
  if (!w) return -2;
  n->window = w;
  // Property and node point at each other before the window is subclassed, so wc_tab_proc can find
  // the deck from its first message on.
  mw_set_window_prop(w, 0, n);
  WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_tab_proc)));
  // Every deck is of the same window class, so the procedure taken from the first one serves all
  // later ones.
  if (!g_control_proc) g_control_proc = previous;
  pi_driver_call(PI_OP_NOTE_WIDGET_WINDOW, 0, b->box);
  wc_tooltip_add_tools(w);
  if (void *font = mw_font_of_object(100, n->form)) SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HIMAGELIST list = ImageList_Create(kImageSide, kImageSide, ILC_COLOR, 2, 2);
  if (list) SendMessageA(w, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
  // The tabs come after the image list, because wc_tab_card_image returns -1 as long as the
  // control has no list.
  tab_for_each_card(b->box, insert_card_tab, w);
  return 0;
}

// Restacks the cards around the deck window. A card behind the deck is covered by it, and the top
// card's members lie in front. Hiding is not done here; members that are due are only shown when
// their card is raised.
void wc_tab_switch(void *window, int mode) {
  HWND w = live(window);
  tab_deck *d = deck_of_window(w);
  if (!d) return;
  const bool single = one_tab(d);
  tab_card *top = top_card(d);
  // With one tab the control's selection says nothing about the cards, so the top card is marked
  // with index 0 and the rule returns 0 to match it. Without a top card the rule returns -1 and no
  // card is chosen.
  if (single && top) top->tab_index = 0;
  const int b = wc_tab_selected_rule(single ? 1 : 0, top ? 1 : 0,
                                     single ? -1 : static_cast<int>(SendMessageA(w, TCM_GETCURSEL, 0, 0)));
  int selected = -1;
  for (int i = 0; i < d->cards.count && selected < 0; ++i)
    if (tab_card *c = card_at(d, i); c && b >= 0 && b == c->tab_index) selected = i;
  // The new top first: the members it shows count as hidden no longer.
  if (mode == kModeRaise && selected >= 0) d->top = selected;
  HWND first = nullptr;
  for (int i = 0; i < d->cards.count; ++i) {
    tab_card *c = card_at(d, i);
    if (!c) continue;
    const bool chosen = i == selected;
    // In the other two modes only cards whose tab_index equals the selected tab are touched.
    if (mode == kModeAll || c->tab_index == b) {
      HWND f = wc_tab_raise_card_members(c, w, mode == kModeRaise && chosen);
      if (chosen) first = f;
      // Takes the mark away again. A pass with kModeAll leaves every card at -1, so in the
      // kModeRaise pass that follows only the top card, set to 0 anew, matches. Callers therefore
      // run the two in that order.
      if (single) c->tab_index = -1;
    }
  }
  if (mode == kModeAll) {
    if (single) keep_single_tab(w, d);
    else SendMessageA(w, TCM_SETCURSEL, top ? top->tab_index : -1, 0);
  } else if (mode == kModeRaise) {
    if (single) keep_single_tab(w, d);
    // The chosen members lie directly behind the deck, so moving the deck below the first of them
    // brings them to the front: deck, C, B, A becomes C, B, A, deck.
    if (first) place_behind(w, first);
  }
  InvalidateRect(w, nullptr, TRUE);
}

// Brings the control in line with d->top, which the caller has already changed. In one-tab mode
// the single tab is rebuilt; otherwise nothing happens when the right tab is selected already.
int wc_tab_select_top(obj_box *deck) {
  HWND w = deck_window(deck);
  tab_deck *d = tab_deck_node(deck);
  if (!w || !d) return 0;
  if (one_tab(d)) {
    wc_tab_switch(w, kModeAll);
    wc_tab_switch(w, kModeRaise);
    return 0;
  }
  tab_card *top = top_card(d);
  const int tab = top ? top->tab_index : -1;
  if (SendMessageA(w, TCM_GETCURSEL, 0, 0) == tab) return 0;
  // Must run while the control still has the old selection. Going from tab 0 to tab 2, this sinks
  // card 0, then the selection moves, then card 2 is raised; with the selection moved first, card
  // 0 would stay in front.
  wc_tab_switch(w, kModeSelected);
  // TCM_SETCURSEL sends no selection notifications, so wc_tab_form_notify does not run and the
  // switching has to be done here.
  SendMessageA(w, TCM_SETCURSEL, tab, 0);
  wc_tab_switch(w, kModeRaise);
  return 0;
}

// Returns the tab under the cursor, -1 for a miss, -2 when the deck has no window, and 0 when it
// has no tabs.
int wc_tab_hit_cursor(obj_box *deck) {
  HWND w = deck_window(deck);
  if (!w) return -2;
  if (tab_count(w) == 0) return 0;
  TCHITTESTINFO hit{};
  GetCursorPos(&hit.pt);
  ScreenToClient(w, &hit.pt);
  int at = static_cast<int>(SendMessageA(w, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (at >= 0) return at;
  RECT r{};
  if (!SendMessageA(w, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r))) return -1;
  const int tab0[4] = {r.left, r.top, r.right, r.bottom};
  int x = 0, y = 0;
  // The second try moves the point up or down into the tab row. With tab 0 at (2, 2)-(60, 22), a
  // cursor at (70, 90) is tested again at (70, 12), so a point on the card counts for the tab
  // above it. An x left of tab 0 is moved to its left edge.
  wc_tab_retry_point(hit.pt.x, hit.pt.y, tab0, &x, &y);
  hit.pt = POINT{x, y};
  hit.flags = 0;
  at = static_cast<int>(SendMessageA(w, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return at >= 0 ? at : -1;
}

// Brings the members in line with the hidden state of their card: fields and boxes through updates
// of the presentation layer, labels by showing or hiding the window directly.
void wc_tab_show_card_members(void *card) {
  auto *c = static_cast<tab_card *>(card);
  if (!c || !c->card) return;
  const bool hidden = pi_field_hidden(c->card) != 0;
  for (int i = 0; i < c->members.count; ++i) {
    void *o = rt_list_get(&c->members, i);
    if (is_field(o)) {
      auto *f = static_cast<fld_record *>(o);
      pi_field_node *n = field_node(f);
      if (grid_of_member(f) || !n || !n->slots) continue;
      // The update compares with the state it is given: the opposite of now.
      pi_n_field_hidden(pi_field_widget_hidden(&n->slots[0]) ? 0 : 1, f);
    } else if (is_box(o)) {
      // The cards of a nested deck are handled through this same function, so a change reaches
      // members at any depth.
      if (static_cast<obj_box *>(o)->bflags & BF_DECK) wc_tab_show_deck_cards(static_cast<obj_box *>(o));
      pi_graphic_schedule_update(o, PI_BU_HIDDEN);
    } else if (HWND w = first_window(o); w && (IsWindowVisible(w) != FALSE) == hidden) {
      // Reached only when window and card disagree: a visible label on a hidden card is hidden, an
      // invisible one on a shown card is shown.
      ShowWindow(w, hidden ? SW_HIDE : SW_SHOWNA);
    }
  }
}

void wc_tab_show_deck_cards(obj_box *deck) {
  if (deck) tab_for_each_card(deck, show_card, nullptr);
}

void wc_tab_bring_up(obj_ref *ref) {
  void *o = ref ? ref->object : nullptr;
  if (!o) return;
  if (is_field(o)) {
    auto *f = static_cast<fld_record *>(o);
    pi_field_node *n = field_node(f);
    if (!n || !n->slots) return;
    for (int i = 0; i < static_cast<int>(f->n_elems); ++i) {
      HWND w = occurrence_window(f, i);
      if (!w) continue;
      if (!IsWindowVisible(w) && !pi_field_widget_hidden(&n->slots[i])) ShowWindow(w, SW_SHOWNA);
      // Each occurrence goes to the very top in turn, so the last one ends up in front.
      SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
  } else if (is_box(o)) {
    auto *box = static_cast<obj_box *>(o);
    pi_box_rec *b = pi_graphic_record(box);
    if (!b) return;
    // A graph is not restacked; it is marked and its rebuilding is scheduled instead.
    if (box->bflags & BF_GRAPH) {
      pi_chart_mark(b);
      pi_graphic_schedule_update(box, PI_BU_CHART_REBUILD);
      return;
    }
    HWND w = box_window(box);
    if (!w || pi_graphic_hidden(b)) return;
    if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOWNA);
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  } else if (is_text(o)) {
    HWND w = label_window(static_cast<obj_display_text *>(o));
    if (!w || tab_widget_on_hidden_card(o)) return;
    if (!IsWindowVisible(w)) ShowWindow(w, SW_SHOWNA);
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

int wc_tab_layout_form(scr_record *s) {
  if (!s) return 0;
  // Must come before the decks are switched, because wc_tab_raise_card_members stacks the windows
  // in the order of the member list.
  wc_tab_order_card_members(s);
  LayoutWalk walk;
  scr_walk(s, stack_free_window, &walk);
  stack_in_order(walk.windows);
  scr_walk_boxes(s, switch_free_deck, nullptr);
  return 0;
}

int mw_form_layout_tabs(void *data, int) { return wc_tab_layout_form(static_cast<scr_record *>(data)); }

int wc_tab_add_card(tab_card *c, int index) {
  fld_record *card = c ? c->card : nullptr;
  obj_box *deck = card ? tab_deck_of_card(card) : nullptr;
  HWND w = deck ? deck_window(deck) : nullptr;
  // Nothing is lost when the deck has no window yet: wc_tab_create later inserts a tab for each
  // card that has a tab index.
  if (!w) return 0;
  if (!field_node(card))
    if (pi_form_rec *form = card->screen ? pi_form_of(card->screen) : nullptr) pi_form_refresh_all(form);
  wc_tab_insert_item(w, card, index);
  return 0;
}

int wc_tab_delete_item(tab_card *c, int index) {
  HWND w = deck_window(c && c->deck ? c->deck->deck : nullptr);
  if (w && index >= 0) SendMessageA(w, TCM_DELETEITEM, index, 0);
  return 0;
}

int wc_tab_move_item(tab_card *c, int index) {
  if (HWND w = deck_window(c && c->deck ? c->deck->deck : nullptr)) move_tab(w, c->card, index);
  return 0;
}

// The type behind data depends on the operation: a tab_card_notice for add, delete and move, the
// deck's box for select and hit, a tab_card for show and redraw, an obj_ref for bring-up. A new
// operation must cast accordingly.
int mw_tabdeck(int sub_op, void *data) {
  // A hit test without data answers -2, since 0 would name the first tab.
  if (!data) return sub_op == kSubHit ? -2 : 0;
  auto *q = static_cast<tab_card_notice *>(data);
  switch (sub_op) {
    case kSubAdd:
      return wc_tab_add_card(q->card, q->tab_index);
    case kSubDelete:
      return wc_tab_delete_item(q->card, q->tab_index);
    case kSubSelectTop:
      return wc_tab_select_top(static_cast<obj_box *>(data));
    case kSubMove:
      return wc_tab_move_item(q->card, q->tab_index);
    case kSubHit:
      return wc_tab_hit_cursor(static_cast<obj_box *>(data));
    case kSubShow:
    case kSubRedraw: {
      // The card record: its card field, then its deck.
      auto *c = static_cast<tab_card *>(data);
      if (sub_op == kSubShow) wc_tab_show_card_members(c);
      schedule_deck_redraw(c->deck ? c->deck->deck : nullptr);
      return 0;
    }
    case kSubBringUp:
      wc_tab_bring_up(static_cast<obj_ref *>(data));
      return 0;
    default:
      return 0;
  }
}

// Changes one aspect of a card's tab: its label when text is given, its picture when text is null.
// The mask leaves the other as it was.
void wc_tab_set_item(pi_field_rec *r, const char *text) {
  fld_record *card = r && r->element ? r->element->field : nullptr;
  obj_box *deck = card && tab_card_node(card) ? tab_deck_of_card(card) : nullptr;
  HWND w = deck_window(deck);
  const int at = w ? find_tab(w, card) : -1;
  if (at < 0) return;
  TCITEMA item{};
  if (text) {
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char *>(text);
  } else {
    item.mask = TCIF_IMAGE;
    item.iImage = wc_tab_card_image(w, card);
  }
  SendMessageA(w, TCM_SETITEMA, at, reinterpret_cast<LPARAM>(&item));
}

// Gives the display area of a card in the coordinates of the form's contents, as left, top, right,
// bottom. On -1 the array is left untouched.
int wc_tab_card_rect(void *card_field, int rect[4]) {
  auto *card = static_cast<fld_record *>(card_field);
  obj_box *deck = card && card->widget_type == WT_TAB_CARD ? tab_deck_of_card(card) : nullptr;
  mw_draw_node *n = node_of_box(deck);
  HWND w = n ? live(n->window) : nullptr;
  if (!w) return -1;
  RECT r{};
  GetClientRect(w, &r);
  // With FALSE the message turns the control's rectangle into the area left for the card, below
  // the tabs and inside the borders.
  SendMessageA(w, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  RECT outer{};
  GetWindowRect(w, &outer);
  POINT p{outer.left, outer.top};
  ScreenToClient(GetParent(w), &p);
  // Adding the scroll position makes the result independent of scrolling. A deck at (20, 50) in a
  // form scrolled down by 100 gives the offset (20, 150), so a display area of (4, 24)-(296, 196)
  // becomes (24, 174)-(316, 346).
  if (n->form) p.x += n->form->scroll_x, p.y += n->form->scroll_y;
  OffsetRect(&r, p.x, p.y);
  rect[0] = r.left, rect[1] = r.top, rect[2] = r.right, rect[3] = r.bottom;
  return 0;
}

int wc_tab_card_origin(mw_field_rec *f, int *x, int *y) {
  int r[4] = {};
  // A missing link in this chain gives a null card, which wc_tab_card_rect answers with -1; both
  // coordinates are then -1.
  fld_record *card = f && f->record && f->record->element ? f->record->element->field : nullptr;
  const int rc = wc_tab_card_rect(card, r);
  *x = rc == 0 ? static_cast<int16_t>(r[0]) : -1;
  *y = rc == 0 ? static_cast<int16_t>(r[1]) : -1;
  return rc;
}

int wc_tab_card_size(mw_field_rec *f, int *width, int *height) {
  int r[4] = {};
  fld_record *card = f && f->record && f->record->element ? f->record->element->field : nullptr;
  // On failure the size is 0 by 0, unlike the origin, which falls back to -1.
  const int rc = wc_tab_card_rect(card, r);
  *width = rc == 0 ? static_cast<int16_t>(r[2] - r[0]) : 0;
  *height = rc == 0 ? static_cast<int16_t>(r[3] - r[1]) : 0;
  return rc;
}

int wc_tab_insets(void *window, int *top, int *bottom, int *left, int *right) {
  HWND w = live(window);
  if (!w) return -2;
  RECT outer{};
  GetWindowRect(w, &outer);
  // The adjustment works on a copy, and the insets are the differences: an outer (100, 100)-(400,
  // 300) and an inner (104, 124)-(396, 296) give top 24 and 4 on the other sides.
  RECT inner = outer;
  SendMessageA(w, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inner));
  *top = inner.top - outer.top;
  *bottom = outer.bottom - inner.bottom;
  *left = inner.left - outer.left;
  *right = outer.right - inner.right;
  return 0;
}

// Returns the card record, not the card's field, or null when the window is no live deck or has no
// top card.
void *wc_tab_top_card(void *window) { return top_card(deck_of_window(live(window))); }

void *wc_tab_card_window(void *card_field) {
  auto *card = static_cast<fld_record *>(card_field);
  return card && card->widget_type == WT_TAB_CARD ? deck_window(tab_deck_of_card(card)) : nullptr;
}

int wc_tab_form_notify(void *data) {
  auto *h = static_cast<NMHDR *>(data);
  // Notifications from controls that are not known here are left to the caller.
  if (!h || !node_of_window(h->hwndFrom)) return 0;
  // TCN_SELCHANGING arrives while the old tab is still selected, so its card is sunk here;
  // TCN_SELCHANGE comes once the new tab is selected, and that card is raised. Together they do
  // for the user what wc_tab_select_top does for the program.
  if (h->code == static_cast<UINT>(TCN_SELCHANGING)) wc_tab_switch(h->hwndFrom, kModeSelected);
  else if (h->code == static_cast<UINT>(TCN_SELCHANGE)) wc_tab_switch(h->hwndFrom, kModeRaise);
  else return 0;
  return 1;
}

}  // extern "C"
