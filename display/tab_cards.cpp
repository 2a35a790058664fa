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
