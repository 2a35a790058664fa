// Tab cards: the card records, membership and card events live with the
// decks (tab_decks.h).
#pragma once

#include "display/tab_decks.h"
