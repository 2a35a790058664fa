// Tab decks: the interim deck record and card table.
//
// PENDING: tab-deck code (the card records of tag 22 with their member
// lists, the tab layout along the deck's first row, the card entry, exit,
// expose and hide events, and the hidden-by-cards test); until it lands a
// deck keeps a fixed table of card fields, raising a card only changes the
// top index, and no object counts as hidden by cards.
#include "display/tab_decks.h"

#include "display/tab_cards.h"

#include "executive/field_values.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

namespace {

constexpr int kEditDeckSettings = 103;

bool card_hidden(const fld_record *f) { return (f->tag_bits & FLD_HIDDEN) != 0; }

tab_deck *deck_of_card(fld_record *card) {
  if (!card || !card->screen) return nullptr;
  for (obj_box *b = card->screen->boxes; b; b = b->next) {
    if (!(b->bflags & BF_DECK)) continue;
    auto *d = reinterpret_cast<tab_deck *>(ext_find(&b->ext, TAB_DECK_TAG));
    for (int i = 0; d && i < d->card_count; ++i)
      if (d->cards[i] == card) return d;
  }
  return nullptr;
}

}  // namespace

extern "C" {

tab_deck *tab_deck_get(obj_box *b) {
  if (!b || !(b->bflags & BF_DECK)) return nullptr;
  if (ext_node *n = ext_find(&b->ext, TAB_DECK_TAG)) return reinterpret_cast<tab_deck *>(n);
  auto *d = reinterpret_cast<tab_deck *>(ext_get_or_add(b, TAB_DECK_TAG, sizeof(tab_deck)));
  if (!d) return nullptr;
  d->deck = b;
  d->top = d->previous_top = -1;
  int len = 0;
  const uint8_t *e = ext_edit_data(&b->ext, kEditDeckSettings, &len);
  if (e && len >= 2) d->settings = (e[0] << 8) | e[1];
  if (e) ext_edit_set(&b->ext, kEditDeckSettings, nullptr, 0);
  return d;
}

int tab_insert_card(obj_box *b, fld_record *card, int position) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  if (!card || card->widget_type != WT_TAB_CARD || d->card_count >= TAB_CARDS_MAX) return -2;
  if (position < 0 || position > d->card_count) position = d->card_count;
  for (int i = d->card_count; i > position; --i) d->cards[i] = d->cards[i - 1];
  d->cards[position] = card;
  ++d->card_count;
  if (d->top >= position) ++d->top;
  tab_layout_deck(b);
  return position;
}

int tab_raise_card(fld_record *card) {
  tab_deck *d = deck_of_card(card);
  if (!d || card_hidden(card)) return 1;
  for (int i = 0; i < d->card_count; ++i) {
    if (d->cards[i] != card) continue;
    if (d->top == i) return 1;
    d->previous_top = d->top;
    d->top = i;
    scr_box_redraw(d->deck);
    return 0;
  }
  return 1;
}

int tab_layout_deck(obj_box *b) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  bool valid = d->top >= 0 && d->top < d->card_count && !card_hidden(d->cards[d->top]);
  if (!valid) {
    d->top = -1;
    for (int i = 0; i < d->card_count; ++i)
      if (!card_hidden(d->cards[i])) {
        d->top = i;
        break;
      }
  }
  scr_box_redraw(b);
  return 0;
}

// PENDING: tab-deck code (the objects lying on the card are deleted, each
// by its kind's delete); until cards keep member lists the card only leaves
// its deck's card table, which stands for its card record.
int tab_card_delete_members(fld_record *card) {
  tab_deck *d = deck_of_card(card);
  if (!d) return 0;
  int kept = 0;
  for (int i = 0; i < d->card_count; ++i) {
    if (d->cards[i] == card) {
      if (d->top == i) d->top = -1;
      else if (d->top > i) --d->top;
      if (d->previous_top == i) d->previous_top = -1;
      else if (d->previous_top > i) --d->previous_top;
      continue;
    }
    d->cards[kept++] = d->cards[i];
  }
  d->card_count = kept;
  return 0;
}

int tab_deck_copy(obj_box *from, obj_box *to) {
  tab_deck *src = tab_deck_get(from);
  tab_deck *d = tab_deck_get(to);
  if (!src || !d) return -1;
  d->settings = src->settings;  // its cards are its own: none yet, none on top
  d->card_count = 0;
  d->top = d->previous_top = -1;
  return 0;
}

int tab_deck_move_by(obj_box *b, int rows, int cols) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  scr_box_move(b, b->top + rows, b->left + cols);
  // The cards move with their deck; the field calls leave a card's tab to
  // its deck, so the tabs are placed here directly.
  int result = 0;
  for (int i = 0; i < d->card_count; ++i) {
    fld_record *card = d->cards[i];
    if (!card || !card->elems) continue;
    for (int e = 0; e < card->n_elems; ++e) {
      const int row = card->elems[e].row + rows, col = card->elems[e].col + cols;
      if (row < 0 || col < 0 || row > 255 || col > 255) {
        result = -1;
        continue;
      }
      scr_mark_element(&card->elems[e]);
      card->elems[e].row = static_cast<uint8_t>(row);
      card->elems[e].col = static_cast<uint8_t>(col);
      scr_mark_element(&card->elems[e]);
    }
  }
  tab_layout_deck(b);
  return result;
}

int tab_widget_hidden(void *) { return 0; }

obj_box *tab_deck_of_card(fld_record *card) {
  tab_deck *d = deck_of_card(card);
  return d ? d->deck : nullptr;
}

}  // extern "C"
