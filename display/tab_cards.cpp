// Tab decks and tab cards.
#include "display/tab_cards.h"

extern "C" {
// PENDING: tab-deck code (tab_detach_from_card unlinks the object from its
// card's member list); until tab decks exist no object lies on a card.
int tab_detach_from_card(void *object) { return 0; }
}
