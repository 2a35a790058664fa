// Tab decks and tab cards: the services the object model calls.
#pragma once

extern "C" {
// Takes an object out of the tab card it belongs to (extension tag 266);
// 0 when it belongs to none.
int tab_detach_from_card(void *object);
}
