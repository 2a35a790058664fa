// Tab decks and tab cards: the services the object model calls.
#pragma once

extern "C" {
// Takes an object out of the tab card it belongs to (extension tag 266);
// 0 when it belongs to none.
int tab_detach_from_card(void *object);
}

struct fld_record;
struct obj_box;
extern "C" {
// The tab card an object lies on, or null.
fld_record *tab_card_of_widget(void *object);
// The card record of a tab-card field (extension tag 22), null when the
// field is no card.
void *tab_card_node(fld_record *field);
// Makes an object a member of a tab card (the card of the card node, else of
// the card field, else the deck's current card); 0, or -1.
int tab_attach_to_card(obj_box *deck, fld_record *card, void *card_node, void *object);
// After an object moved: puts it on the tab card under its new position
// (flags bit 1), or only takes it off the card it lay on (bit 1 clear).
int tab_rehome_widget(void *object, int flags);
// The deck box a card field belongs to, or null.
obj_box *tab_deck_of_card(fld_record *card);
}
