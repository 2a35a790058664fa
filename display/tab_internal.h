// What the tab-deck files share among themselves.
#pragma once

#include "display/tab_decks.h"

namespace fw::tabs {

inline bool field_hidden(const fld_record *f) { return (f->tag_bits & FLD_HIDDEN) != 0; }
inline bool box_hidden(const obj_box *b) { return (b->bflags & 0x8000) != 0; }
inline tab_card *card_at(const tab_deck *d, int i) { return static_cast<tab_card *>(rt_list_get(&d->cards, i)); }
inline int card_count(const tab_deck *d) { return d->cards.count; }
inline int index_of(const tab_card *c) { return c && c->deck ? rt_list_index_of(&c->deck->cards, c) : -1; }
// The card holding a card's deck, when the deck lies on one.
tab_card *outer_card(const tab_card *c);
void notify(int arg, void *data);

// The four card events of a deck (tab_events.cpp): 0, or nonzero when a
// function changed the current field (1) or the screen or window (2).
int deck_expose(tab_deck *d, int reason);
int deck_hide(tab_deck *d, int reason);
int deck_entry(tab_deck *d, int reason);
int deck_exit(tab_deck *d, int reason);

}  // namespace fw::tabs
