// Tab decks and tab cards. A deck is a box (flag 0x100) holding an ordered
// set of cards; a card is a field of widget type 15 whose element is its
// tab. Widgets, boxes and display texts drawn inside a card are its members
// (extension tag 266), and decks may lie on cards of other decks. Only the
// top card of a deck shows its members.
#pragma once

#include <cstdint>

#include "foundation/util/lists.h"
#include "screen/objects.h"

enum {
  TAB_DECK_TAG = 20,
  TAB_CARD_TAG = 22,
  TAB_MEMBER_TAG = 266,
  TAB_DECK_CONCEAL = 0x01,      // deck settings: the deck shows no tabs
  TAB_CARD_REFRESH = 0x01,      // card settings: the driver refreshes the tab on every layout
  TAB_EDIT_DECK = 103,          // the deck's settings edit
  TAB_EDIT_CARD = 104,          // a card's settings edit
  SF_HAS_DECKS = 0x20000000,    // the screen has tab decks
  SF_NESTED_DECKS = 0x40000000  // a deck of the screen lies on a card
};

// Arguments of PI_N_TABDECK.
enum { TAB_N_INSERT = 0, TAB_N_DELETE = 1, TAB_N_LAYOUT = 2, TAB_N_REFRESH = 3 };

extern "C" {

struct tab_card;

// The deck record (tag 20 of the deck box).
struct tab_deck {
  ext_node node;
  int32_t settings;      // edit 103; TAB_DECK_CONCEAL
  obj_box *deck;
  int32_t top;           // index of the topmost card, -1 none
  int32_t previous_top;  // the top before the last raise, -1 none
  rt_ptr_list cards;     // tab_card records in tab order
  int32_t exposed;       // card whose expose event ran and whose hide is due, -1 none
  int32_t entered;       // card whose entry event ran and whose exit is due, -1 none
};

// The card record (tag 22 of the card field).
struct tab_card {
  ext_node node;
  int32_t settings;   // edit 104; TAB_CARD_REFRESH
  fld_record *card;
  tab_deck *deck;     // null while the card belongs to no deck
  int32_t unused;
  int32_t tab_index;  // among the tabs shown, -1 when its tab is not shown
  rt_ptr_list members;
};

// An object's membership (tag 266).
struct tab_membership {
  ext_node node;
  int32_t unused;
  void *object;
  tab_card *card;  // null while it lies on none
};

// What PI_N_TABDECK carries for one card.
struct tab_card_notice {
  int32_t tab_index;
  tab_card *card;
};

// The event a card function runs for (the field-function record).
struct tab_card_event {
  int field;  // the card's field number
  const char *text;
  int occurrence;
  int reason;
  int object_id;
};

// Records.
tab_deck *tab_deck_get(obj_box *box);
tab_card *tab_card_get(fld_record *card);
tab_deck *tab_deck_node(void *widget);
tab_card *tab_card_node(fld_record *field);
tab_membership *tab_membership_node(void *object);
tab_card *tab_card_of_widget(void *object);
// The deck box a card field belongs to, or null.
obj_box *tab_deck_of_card(fld_record *card);

// Cards of a deck.
int tab_insert_card(obj_box *deck, fld_record *card, int position);
void tab_card_leave_deck(tab_card *card);
void tab_card_delete(fld_record *card);
void tab_deck_free_cards(obj_box *deck);
void tab_card_free_members(fld_record *card);
int tab_deck_copy_settings(obj_box *from, obj_box *to);
int tab_deck_move_by(obj_box *deck, int rows, int cols);

// Membership.
int tab_attach_to_card(obj_box *deck, fld_record *card_field, tab_card *card, void *object);
int tab_detach_from_card(void *object);
int tab_rehome_widget(void *object, int flags);

// The top card.
int tab_layout_deck(obj_box *deck);
int tab_raise_card(fld_record *card);
void tab_raise_cards_of(void *object);
void tab_raise_chain(tab_card *card, int flag);
int tab_card_is_top(fld_record *widget);
int tab_next_valid_card(tab_deck *deck, int direction, int wrap);
int tab_key_target_deck(int want_deck, scr_record *screen, tab_deck **out);
obj_box *tab_only_visible_deck(scr_record *screen);

// Questions.
int tab_design_mode(const scr_record *screen);
int tab_widget_hidden(void *object);
int tab_widget_hidden_ex(void *object, int only_hidden);
int tab_widget_on_hidden_card(void *object);
int tab_card_tab_concealed(fld_record *card);
int tab_widget_on_card(tab_card *card, fld_element *element);
int tab_deck_encloses(void *object, obj_box *deck);
int tab_card_compare(const fld_element *a, const fld_element *b);
typedef int (*tab_card_fn)(tab_card *card, int index, void *data);
typedef int (*tab_member_fn)(void *member, int index, void *data);
int tab_for_each_card(obj_box *deck, tab_card_fn fn, void *data);
int tab_for_each_card_member(fld_record *card, tab_member_fn fn, void *data);

// Events.
int tab_enter_cards(tab_card *card, int reason);
int tab_exit_cards(tab_card *card, tab_card *new_card, int reason);
int tab_fire_visibility_events(int reason);
int tab_hide_all(int reason, int final_pass);
// The screen's entered card (null none).
tab_card *tab_entered_card(scr_record *screen);
// The card event a card function runs for, or null outside one.
const tab_card_event *tab_current_event(void);
// The card the input loop's position stands on: a card field's own card,
// else the card holding the field (or its grid); null outside cards.
tab_card *tab_card_of_position(fld_element *element);

}  // extern "C"
