// Tab decks of the Windows driver: one "SysTabControl32" window per deck box
// whose tabs are the deck's cards. The members of the cards stay child
// windows of the form; the top card's members stand in front of the deck
// window, every other card's directly behind it, where the deck covers them.
#pragma once

#include <cstdint>

struct obj_box;
struct obj_ref;
struct scr_record;
struct pi_field_rec;
struct mw_field_rec;
struct tab_card;

extern "C" {

// ---- plain rules ----
// The tab that counts as selected when the deck switches: with the one-tab
// setting (outside design mode) only the top card has a tab, index 0 (-1 when
// there is no top card); otherwise the control's own selection.
int wc_tab_selected_rule(int one_tab, int has_top, int control_selection);
// Where the hit test of the tab under the cursor looks again when the point
// hit no tab: right to at least tab 0's left edge, down or up to its middle.
void wc_tab_retry_point(int x, int y, const int tab0[4], int *out_x, int *out_y);

// ---- the deck window ----
// Op 0x601 for a tab deck (data: the presentation box record): 0, -2
// without a drawing node or window.
int wc_tab_create(void *box_record);
// Op 0x1000 (sub-operation, request).
int mw_tabdeck(int sub_op, void *data);
// Sub-operations 0, 1 and 3: a card's tab inserted at, deleted at, or moved
// to the index. Nothing without a deck window; 0.
int wc_tab_add_card(tab_card *card, int index);
int wc_tab_delete_item(tab_card *card, int index);
int wc_tab_move_item(tab_card *card, int index);
// Op 0x31F (data: the screen), and the box layout's 0x4000.
int mw_form_layout_tabs(void *data, int arg);
int wc_tab_layout_form(scr_record *screen);
// Switches the cards of a deck window: mode 0 all members behind the deck and
// the control's selection set from the top card, 1 the selected card's
// members behind, 2 the selected card comes to the top.
void wc_tab_switch(void *deck_window, int mode);
// Selects the tab of the deck's top card (sub-operation 2).
int wc_tab_select_top(obj_box *deck);
// The tab under the mouse cursor: -2 without a deck window, 0 without tabs.
int wc_tab_hit_cursor(obj_box *deck);
// Shows or hides the members of a card as the card is shown or hidden.
void wc_tab_show_card_members(void *card);  // a tab_card
void wc_tab_show_deck_cards(obj_box *deck);
// Shows a card member and puts it on top (sub-operation 7).
void wc_tab_bring_up(obj_ref *object);
// The label (text given) or the picture again (null) of a card's tab.
void wc_tab_set_item(pi_field_rec *record, const char *text);
// The display area of a card in form coordinates (left, top, right, bottom):
// 0, or -1 when its deck has no window.
int wc_tab_card_rect(void *card_field, int rect[4]);
// Ops 0x409 and 0x408 for a card without window: -1 (x = y = -1, or
// 0 x 0) when its deck has none.
int wc_tab_card_origin(mw_field_rec *field, int *x, int *y);
int wc_tab_card_size(mw_field_rec *field, int *width, int *height);
// The four insets of a deck window's display area (its TCM_ADJUSTRECT); 0,
// or -2 without window.
int wc_tab_insets(void *deck_window, int *top, int *bottom, int *left, int *right);
// The tab card node of a deck window's top card, or null.
void *wc_tab_top_card(void *deck_window);
// The deck window a card field's occurrence shows on, or null.
void *wc_tab_card_window(void *card_field);
// A tab control's selection notices to its form (WM_NOTIFY): 1 when taken.
int wc_tab_form_notify(void *nmhdr);

}  // extern "C"
