// Tab decks: the deck record (extension tag 20 of a deck box) and the deck
// services the object model's property handlers call.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum {
  TAB_DECK_TAG = 20,
  TAB_DECK_CONCEAL = 0x01,  // settings: the deck shows no tabs
  TAB_CARDS_MAX = 32        // cards the interim card table holds
};

extern "C" {

struct tab_deck {
  ext_node node;  // tag 20
  int32_t settings;
  obj_box *deck;
  int32_t top;           // index of the topmost card, -1 for none
  int32_t previous_top;  // the top before the last raise, -1 for none
  int32_t card_count;
  fld_record *cards[TAB_CARDS_MAX];  // in tab order
};

// The deck record of a deck box, made on first use (settings from edit 103,
// which is then removed); null for another box or when memory runs out.
tab_deck *tab_deck_get(obj_box *box);
// Inserts a card field (widget type 15) at a 0-based position (-1: last);
// the position used, -1 when the box is no deck, -2 when the field is no card.
int tab_insert_card(obj_box *deck, fld_record *card, int position);
// Brings a card to the top of its deck: 0 when raised; 1 when the field is
// no card, belongs to no deck, is already on top or is hidden.
int tab_raise_card(fld_record *card);
// Picks a valid top card and lays the tabs out.
int tab_layout_deck(obj_box *deck);
// Deletes the objects lying on a tab card and frees its card record; the
// card leaves its deck.
int tab_card_delete_members(fld_record *card);
// Gives a copied deck the source's settings with no card; 0, or -1 when
// either box is no deck.
int tab_deck_copy(obj_box *from, obj_box *to);
// Moves a deck box and every card of it by an offset; 0, or -1 when the box
// is no deck or a card could not move.
int tab_deck_move_by(obj_box *deck, int rows, int cols);
// True when an object is hidden by tab cards.
int tab_widget_hidden(void *object);

}  // extern "C"
