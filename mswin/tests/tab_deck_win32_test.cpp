// Tab decks under Wine's null display driver: the test screen's deck of three
// cards opens through the presentation layer; the deck window, its tabs and
// the z-order that shows the top card's members are checked on the native
// windows, with the cards switched by the core (as the card keys do) and by
// a mouse press on a tab.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <algorithm>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/tab_decks.h"
#include "executive/screen_open.h"
#include "foundation/runtime_options.h"
#include "foundation/library.h"
#include "mswin/images/mw_images.h"
#include "mswin/mswin.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_mouse.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

class MwTabDeck : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_measuring_driver));
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("mwdeck"));
    deck_box_ = screen_->boxes;
    ASSERT_NE(deck_box_, nullptr);
    deck_ = tab_deck_node(deck_box_);
    ASSERT_NE(deck_, nullptr);
    pi_queue_clear();
  }
  void TearDown() override {
    stop_driver();
    EXPECT_EQ(img_cache_first(), nullptr);
    ScreenTest::TearDown();
  }
  HWND form_window() const { return static_cast<HWND>(mw_form_hwnd(pi_form_of(screen_))); }
  mw_draw_node *deck_node() const {
    return static_cast<mw_draw_node *>(pi_graphic_driver_data(pi_graphic_record(deck_box_)));
  }
  HWND deck() const {
    mw_draw_node *n = deck_node();
    return n ? static_cast<HWND>(n->window) : nullptr;
  }
  fld_record *field(const char *name) const { return fld_by_name(name, screen_); }
  pi_field_rec *slot(const char *name) const {
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field(name)));
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  HWND window(const char *name) const {
    mw_field_rec *f = mw_field_of(slot(name));
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  HWND label_window() const {
    pi_label_rec *l = pi_label_record(screen_->texts);
    auto *r = l ? static_cast<mw_label_rec *>(l->head.driver_data) : nullptr;
    return r ? static_cast<HWND>(r->window) : nullptr;
  }
  // Which window of the form shows at the centre of a window.
  HWND shown_at(HWND w) const {
    RECT r{};
    GetWindowRect(w, &r);
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The first visible child from the top of the z-order that holds the point
    // (the form itself need not be shown under the null driver).
    for (HWND c : z_order()) {
      RECT cr{};
      GetWindowRect(c, &cr);
      if (IsWindowVisible(c) && PtInRect(&cr, p)) return c;
    }
    return nullptr;
  }
  // The form's child windows from the top of the z-order down.
  std::vector<HWND> z_order() const {
    std::vector<HWND> out;
    for (HWND w = GetWindow(form_window(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) out.push_back(w);
    return out;
  }
  bool above(HWND a, HWND b) const {
    for (HWND w : z_order()) {
      if (w == a) return true;
      if (w == b) return false;
    }
    return false;
  }
  // The card's members stand in front of the deck, every other card's behind it.
  void expect_shown(const char *name) const {
    for (const char *m : {"one", "two", "three"}) {
      SCOPED_TRACE(m);
      const bool front = std::string(m) == name;
      EXPECT_EQ(above(window(m), deck()), front);
      EXPECT_EQ(shown_at(window(m)), front ? window(m) : deck());
    }
  }
  std::string tab_text(int i) const {
    char text[64] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(deck(), TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    return text;
  }
  TCITEMA tab_item(int i) const {
    TCITEMA item{};
    item.mask = TCIF_IMAGE | TCIF_PARAM;
    EXPECT_TRUE(SendMessageA(deck(), TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item)));
    return item;
  }
  // The form window large enough for the deck to paint, and its paints done.
  void paintable() const {
    SetWindowPos(form_window(), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  int selection() const { return static_cast<int>(SendMessageA(deck(), TCM_GETCURSEL, 0, 0)); }
  POINT tab_centre(int i) const {
    RECT r{};
    SendMessageA(deck(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  obj_box *deck_box_ = nullptr;
  tab_deck *deck_ = nullptr;
};

TEST_F(MwTabDeck, TheDeckWindowHoldsATabPerCard) {
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  char name[32] = {};
  GetClassNameA(w, name, sizeof name);
  EXPECT_STREQ(name, "SysTabControl32");
  EXPECT_EQ(GetDlgCtrlID(w), -4);
  EXPECT_EQ(GetParent(w), form_window());
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(mw_get_window_prop(w, 0), deck_node());
  EXPECT_NE(SendMessageA(w, TCM_GETIMAGELIST, 0, 0), 0);
  ASSERT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 3);
  const char *cards[] = {"first", "second", "third"};
  const char *texts[] = {"First", "Second", "Third"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tab_text(i).substr(0, std::string(texts[i]).size()), texts[i]);
    const TCITEMA item = tab_item(i);
    EXPECT_EQ(reinterpret_cast<fld_record *>(item.lParam), field(cards[i]));
    EXPECT_EQ(item.iImage, -1);  // no tab picture
  }
  EXPECT_EQ(deck_->top, 0);
  EXPECT_EQ(selection(), 0);
  // The deck reports its display area as its insets.
  pi_box_rect_request q{};
  q.box = pi_graphic_record(deck_box_);
  ASSERT_EQ(mw_driver_entry(PI_OP_BOX_GET_RECT, 0, &q), 0);
  RECT outer{};
  GetWindowRect(w, &outer);
  RECT inner = outer;
  SendMessageA(w, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inner));
  EXPECT_EQ(q.top, inner.top - outer.top);
  EXPECT_EQ(q.left, inner.left - outer.left);
  EXPECT_GT(q.top, q.bottom);  // the tab row
}

TEST_F(MwTabDeck, OnlyTheTopCardsMembersShow) {
  ASSERT_NE(deck(), nullptr);
  for (const char *m : {"one", "two", "three", "outside"}) ASSERT_NE(window(m), nullptr) << m;
  expect_shown("one");
  // The display text on the first card stands in front too; the field off
  // the deck is its own.
  ASSERT_NE(label_window(), nullptr);
  EXPECT_TRUE(above(label_window(), deck()));
  EXPECT_EQ(shown_at(window("outside")), window("outside"));
}

TEST_F(MwTabDeck, LayingOutStacksTheWindowsOffTheCardsInObjectOrderWhereTheFirstStood) {
  auto *spare = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field("spare")));
  ASSERT_NE(spare, nullptr);
  auto spare_window = [&](int i) {
    mw_field_rec *f = mw_field_of(&spare->slots[i]);
    return f ? static_cast<HWND>(f->window) : nullptr;
  };
  HWND outside = window("outside"), low = spare_window(0), high = spare_window(1);
  ASSERT_TRUE(outside && low && high);
  // Out of order, and the deck over all but the spare's first row.
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(low, HWND_TOP, 0, 0, 0, 0, keep);
  SetWindowPos(deck(), low, 0, 0, 0, 0, keep);
  SetWindowPos(high, deck(), 0, 0, 0, 0, keep);
  SetWindowPos(outside, high, 0, 0, 0, 0, keep);
  ASSERT_EQ(mw_driver_entry(PI_OP_FORM_LAYOUT_TABS, 0, screen_), 0);
  // In object order, the first lowest, one right above the other.
  const std::vector<HWND> z = z_order();
  const auto at = [&](HWND w) { return std::find(z.begin(), z.end(), w) - z.begin(); };
  EXPECT_EQ(at(high) + 1, at(low));
  EXPECT_EQ(at(low) + 1, at(outside));
  // They take the place of the first, behind the deck; the top card still shows.
  EXPECT_TRUE(above(deck(), high));
  expect_shown("one");
}

TEST_F(MwTabDeck, TheCoreRaisingACardSwitchesTheDeck) {
  ASSERT_NE(deck(), nullptr);
  // What the card keys do: the core raises the card and tells the driver.
  ASSERT_EQ(tab_raise_card(field("second")), 0);
  pi_sync_flush();
  EXPECT_EQ(selection(), 1);
  EXPECT_EQ(deck_->top, 1);
  expect_shown("two");
  EXPECT_TRUE(IsWindowVisible(window("two")));
  EXPECT_FALSE(above(label_window(), deck()));
  ASSERT_EQ(tab_raise_card(field("third")), 0);
  pi_sync_flush();
  EXPECT_EQ(selection(), 2);
  expect_shown("three");
}

TEST_F(MwTabDeck, SelectingTheSelectedCardChangesNothing) {
  ASSERT_NE(deck(), nullptr);
  const std::vector<HWND> before = z_order();
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 2, deck_box_), 0);
  EXPECT_EQ(z_order(), before);
  EXPECT_EQ(selection(), 0);
  EXPECT_EQ(deck_->top, 0);
}

TEST_F(MwTabDeck, APressOnATabShowsItsCardAndTellsTheEngine) {
  ASSERT_NE(deck(), nullptr);
  ASSERT_EQ(pi_mouse_driver(3, nullptr), 0);  // the mouse driver is active
  pi_queue_clear();
  mw_globals_get()->flags &= ~MW_F_MOUSE_PENDING;
  const POINT at = tab_centre(2);
  SendMessageA(deck(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(deck(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(selection(), 2);
  EXPECT_EQ(deck_->top, 2);
  expect_shown("three");
  // The press went to the engine as a click on the new top card's tab.
  ASSERT_GE(pi_queue_count(), 9);
  EXPECT_EQ(pi_queue_pop(), PI_MOUSE_KEY);
  int words[8];
  for (int &v : words) v = pi_queue_pop();
  EXPECT_EQ(words[2], field("third")->elems[0].number);
  EXPECT_EQ(words[6] & 0x3, 0x2);  // button 1 down
  pi_mouse_driver(2, nullptr);  // suspended again
}

TEST_F(MwTabDeck, TheOneTabSettingShowsOneTabForTheTopCard) {
  ASSERT_NE(deck(), nullptr);
  deck_->settings |= 0x1;
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 2, deck_box_), 0);
  ASSERT_EQ(SendMessageA(deck(), TCM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(reinterpret_cast<fld_record *>(tab_item(0).lParam), field("first"));
  EXPECT_EQ(selection(), 0);
  for (int i = 0; i < deck_->cards.count; ++i)
    EXPECT_EQ(static_cast<tab_card *>(rt_list_get(&deck_->cards, i))->tab_index, -1);
  expect_shown("one");
  // Another card on top takes the one tab.
  deck_->top = 2;
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 2, deck_box_), 0);
  ASSERT_EQ(SendMessageA(deck(), TCM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_EQ(reinterpret_cast<fld_record *>(tab_item(0).lParam), field("third"));
  EXPECT_EQ(tab_text(0).substr(0, 5), "Third");
  expect_shown("three");
  deck_->settings &= ~0x1;
}

TEST_F(MwTabDeck, TheTabUnderTheCursorBelowTheTabRowIsThatColumns) {
  ASSERT_NE(deck(), nullptr);
  RECT tab{};
  SendMessageA(deck(), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab));
  RECT client{};
  GetClientRect(deck(), &client);
  POINT below{(tab.left + tab.right) / 2, (tab.bottom + client.bottom) / 2};
  ClientToScreen(deck(), &below);
  ASSERT_TRUE(SetCursorPos(below.x, below.y));
  POINT now{};
  GetCursorPos(&now);
  if (now.x != below.x || now.y != below.y) GTEST_SKIP() << "the display keeps no cursor position";
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 4, deck_box_), 1);
  POINT on = tab_centre(2);
  ClientToScreen(deck(), &on);
  ASSERT_TRUE(SetCursorPos(on.x, on.y));
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 4, deck_box_), 2);
}

TEST_F(MwTabDeck, ACardsDisplayAreaIsTheDecksOrNoneWithoutAWindow) {
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  // What ops 0x409 and 0x408 answer for a card without a window of its own.
  mw_field_rec card{};
  card.record = slot("second");
  ASSERT_NE(card.record, nullptr);
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(wc_tab_card_origin(&card, &x, &y), 0);
  ASSERT_EQ(wc_tab_card_size(&card, &width, &height), 0);
  RECT r{};
  GetClientRect(w, &r);
  SendMessageA(w, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  MapWindowPoints(w, form_window(), reinterpret_cast<POINT *>(&r), 2);
  EXPECT_EQ(x, r.left);
  EXPECT_EQ(y, r.top);
  EXPECT_EQ(width, r.right - r.left);
  EXPECT_EQ(height, r.bottom - r.top);
  EXPECT_GT(height, 0);
  // Without the deck window: -1, -1.
  mw_draw_node *n = deck_node();
  n->window = nullptr;
  width = height = 5;
  EXPECT_EQ(wc_tab_card_origin(&card, &x, &y), -1);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(y, -1);
  EXPECT_EQ(wc_tab_card_size(&card, &width, &height), -1);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 4, deck_box_), -2);
  n->window = w;
}

TEST_F(MwTabDeck, ACardsLabelRenamesItsTab) {
  ASSERT_NE(deck(), nullptr);
  mw_field_set_window_text(slot("second"), "Other");
  EXPECT_EQ(tab_text(1), "Other");
  EXPECT_EQ(tab_text(0).substr(0, 5), "First");
  // Without a text the tab takes its picture again: none.
  wc_tab_set_item(slot("second"), nullptr);
  EXPECT_EQ(tab_item(1).iImage, -1);
}


TEST_F(MwTabDeck, ErasingTheDeckRepaintsItsTabRowOnce) {
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  paintable();
  MSG msg;
  auto posted = [&] {
    int n = 0;
    while (PeekMessageA(&msg, w, 0x43C, 0x43C, PM_REMOVE)) ++n;
    return n;
  };
  SendMessageA(w, WM_PAINT, 0, 0);  // the erase counter starts again
  posted();
  HDC dc = GetDC(w);
  // The first erasure since the last paint asks for the tab row, a second not.
  SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(posted(), 1);
  // Nor a third; a paint starts the count again.
  SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(posted(), 0);
  SendMessageA(w, WM_PAINT, 0, 0);
  SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(posted(), 1);
  ReleaseDC(w, dc);
  // A whole frame painted asks at once.
  SendMessageA(w, WM_NCPAINT, 1, 0);
  EXPECT_EQ(posted(), 1);
  // The request invalidates the strip of the tab row across the window.
  ValidateRect(w, nullptr);
  SendMessageA(w, 0x43C, 0, 0);
  RECT strip{}, tab{}, client{};
  ASSERT_TRUE(GetUpdateRect(w, &strip, FALSE));
  SendMessageA(w, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
  GetClientRect(w, &client);
  EXPECT_EQ(strip.left, 0);
  EXPECT_EQ(strip.right, client.right);
  EXPECT_EQ(strip.top, tab.top);
  EXPECT_EQ(strip.bottom, tab.bottom);
  ValidateRect(w, nullptr);
}

TEST_F(MwTabDeck, TransparentMembersOfTheTopCardPaintAgainAfterTheDeck) {
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  HWND clear = window("one"), plain = label_window();
  ASSERT_NE(clear, nullptr);
  ASSERT_NE(plain, nullptr);
  const LONG_PTR style = GetWindowLongPtrA(clear, GWL_EXSTYLE);
  SetWindowLongPtrA(clear, GWL_EXSTYLE, style | WS_EX_TRANSPARENT);
  SetWindowLongPtrA(plain, GWL_EXSTYLE, GetWindowLongPtrA(plain, GWL_EXSTYLE) & ~WS_EX_TRANSPARENT);
  paintable();
  for (HWND m : {clear, plain}) ValidateRect(m, nullptr);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  EXPECT_TRUE(GetUpdateRect(clear, nullptr, FALSE));
  EXPECT_FALSE(GetUpdateRect(plain, nullptr, FALSE));
  // A card below paints nothing over the deck: its member is left alone.
  ASSERT_EQ(tab_raise_card(field("second")), 0);
  pi_sync_flush();
  UpdateWindow(form_window());
  ValidateRect(clear, nullptr);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(clear, nullptr, FALSE));
  SetWindowLongPtrA(clear, GWL_EXSTYLE, style);
}


TEST_F(MwTabDeck, TabsFollowTheCardsTheCoreShowsAndMoves) {
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  auto card_of_tab = [&](int i) { return reinterpret_cast<fld_record *>(tab_item(i).lParam); };
  tab_card *second = tab_card_node(field("second"));
  ASSERT_NE(second, nullptr);
  // A hidden card loses its tab (sub-operation 1), and gets it back (0).
  field("second")->tag_bits |= FLD_HIDDEN;
  ASSERT_EQ(tab_layout_deck(deck_box_), 0);
  pi_sync_flush();
  ASSERT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(card_of_tab(1), field("third"));
  EXPECT_EQ(second->tab_index, -1);
  field("second")->tag_bits &= ~FLD_HIDDEN;
  ASSERT_EQ(tab_layout_deck(deck_box_), 0);
  pi_sync_flush();
  ASSERT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(card_of_tab(1), field("second"));
  EXPECT_EQ(tab_text(1).substr(0, 6), "Second");
  // Sub-operation 3 moves a tab with its text and card.
  tab_card_notice move{0, tab_card_node(field("third"))};
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 3, &move), 0);
  ASSERT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(card_of_tab(0), field("third"));
  EXPECT_EQ(tab_text(0).substr(0, 5), "Third");
  EXPECT_EQ(card_of_tab(1), field("first"));
  EXPECT_EQ(card_of_tab(2), field("second"));
  // Deleting past the end and unknown sub-operations do nothing.
  tab_card_notice past{7, second};
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 1, &past), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TABDECK, 9, &past), 0);
  EXPECT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 3);
}

// The tooltip control's text request for a tab, as it comes to the deck.
std::string ask_tab_tip(HWND deck, int tab, LRESULT *answer) {
  NMTTDISPINFOA d{};
  d.hdr.hwndFrom = static_cast<HWND>(mw_globals_get()->tooltip);
  d.hdr.idFrom = static_cast<UINT_PTR>(tab);
  d.hdr.code = TTN_NEEDTEXTA;
  *answer = SendMessageA(deck, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&d));
  return d.lpszText && d.lpszText != LPSTR_TEXTCALLBACKA ? d.lpszText : "";
}

TEST_F(MwTabDeck, ATabShowsItsCardsTipOnceACardHasOne) {
  const int saved = sm_option(85, 1);
  HWND tip = static_cast<HWND>(mw_globals_get()->tooltip);
  ASSERT_NE(tip, nullptr);
  // No card has a tip: the deck is not registered.
  EXPECT_EQ(deck_box_->bflags & MW_BOX_TOOLTIPS, 0u);
  EXPECT_NE(SendMessageA(deck(), TCM_GETTOOLTIPS, 0, 0), reinterpret_cast<LRESULT>(tip));
  // The second card gets one; registering the card makes the deck again,
  // which takes the tooltip control.
  ASSERT_EQ(ext_edit_set_str(&field("second")->ext, 119, "The second card"), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, field("second")), 0);
  pi_sync_flush();
  HWND w = deck();
  ASSERT_NE(w, nullptr);
  EXPECT_NE(deck_box_->bflags & MW_BOX_TOOLTIPS, 0u);
  EXPECT_EQ(SendMessageA(w, TCM_GETTOOLTIPS, 0, 0), reinterpret_cast<LRESULT>(tip));
  ASSERT_EQ(SendMessageA(w, TCM_GETITEMCOUNT, 0, 0), 3);
  // A tab's tool asks for its card's tip; the others have none.
  LRESULT answer = 0;
  EXPECT_EQ(ask_tab_tip(w, 1, &answer), "The second card");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(ask_tab_tip(w, 0, &answer), "");
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(ask_tab_tip(w, 7, &answer), "");  // no such tab
  // The deck's box registered once; removed, it is unmarked.
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, deck_box_), 0);
  EXPECT_NE(deck_box_->bflags & MW_BOX_TOOLTIPS, 0u);
  wc_tooltip_remove_tools(w);
  EXPECT_EQ(deck_box_->bflags & MW_BOX_TOOLTIPS, 0u);
  sm_option(85, saved);
}

}  // namespace
