// Tab decks and tab cards.
#include "display/tab_cards.h"

#include "screen/objects.h"

extern "C" {
// PENDING: tab-deck code (tab_detach_from_card unlinks the object from its
// card's member list); until tab decks exist no object lies on a card.
int tab_detach_from_card(void *object) { return 0; }
}

extern "C" {
// PENDING: tab-deck code (tab_card_of_widget reads the object's tag-266
// membership); until tab decks exist no object lies on a card.
fld_record *tab_card_of_widget(void *) { return nullptr; }

// PENDING: tab-deck code (tab_card_node gives the card record, tag 22);
// until it lands a card field's tag-22 node stands for its record.
void *tab_card_node(fld_record *field) {
  return field && field->widget_type == WT_TAB_CARD ? ext_find(&field->ext, 22) : nullptr;
}

// PENDING: tab-deck code (tab_attach_to_card links the object into the
// card's member list); until it lands membership is not recorded.
int tab_attach_to_card(obj_box *, fld_record *, void *, void *) { return 0; }
}

extern "C" {
int tab_rehome_widget(void *object, int flags) {
  fld_record *card = tab_card_of_widget(object);
  obj_box *from = card ? tab_deck_of_card(card) : nullptr;
  // PENDING: display containers (disp_container_of with the deck kind finds
  // the deck under the object's new position); until it lands none is found
  // there, so with flags bit 1 a moved object only leaves its card as well.
  obj_box *to = nullptr;
  if (!from && !(flags & 2)) return 0;
  if (from == to) return 0;
  return to ? tab_attach_to_card(to, nullptr, nullptr, object) : tab_detach_from_card(object);
}
}
