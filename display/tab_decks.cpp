// Tab decks: deck and card records, the cards of a deck, the top card and
// the layout of the tabs along the deck's first row.
#include "display/tab_decks.h"

#include <vector>

#include "display/display.h"
#include "display/process_state.h"
#include "display/tab_internal.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

using namespace fw::tabs;

namespace {

constexpr int kExitReasonOther = 5;  // K_OTHER

// Reads two bytes, high byte first: 01 02 gives 258. A missing or shorter edit gives 0. The value
// is taken before the edit is cleared, because e comes from that edit.
int settings_from_edit(ext_node **list, int type) {
  int len = 0;
  const uint8_t *e = ext_edit_data(list, type, &len);
  int v = e && len >= 2 ? (e[0] << 8) | e[1] : 0;
  if (e) ext_edit_set(list, type, nullptr, 0);
  return v;
}

// Keeps the deck's indexes on the same cards after the list changes. Removing card 1 calls this
// with from 2 and by -1, so a top of 3 becomes 2.
void shift_indexes(tab_deck *d, int from, int by) {
  for (int32_t *i : {&d->top, &d->exposed, &d->entered})
    if (*i >= from) *i += by;
}

void mark_card(tab_deck *d, int index) {
  if (tab_card *c = card_at(d, index))
    if (c->card && c->card->n_elems) scr_mark_element(&c->card->elems[0]);
}

// Leaves top on a card that may be shown, or at -1 when there is none.
void choose_top(tab_deck *d, bool design) {
  const int n = card_count(d);
  if (n == 0) {
    d->top = -1;
    return;
  }
  // From -1 the search goes forward to the first card that qualifies; from beyond the end it goes
  // backward to the last.
  if (d->top < 0) d->top = tab_next_valid_card(d, +1, 0);
  else if (d->top >= n) d->top = tab_next_valid_card(d, -1, 0);
  if (d->top < 0 || d->top >= n) {
    d->top = -1;
    return;
  }
  if (!design && field_hidden(card_at(d, d->top)->card)) {
    const int next = tab_next_valid_card(d, +1, 1);
    // The search returns its starting point when no other card qualifies, and that card is the
    // hidden one.
    d->top = next == d->top ? -1 : next;
  }
}

// Step 2: the tabs along the first row; those that no longer fit stack at
// the column the last one stepped back to.
void place_tabs(tab_deck *d, bool design) {
  obj_box *b = d->deck;
  // With left 0, right 20 and tabs of length 8, the first three start at 1, 10 and 19. The step
  // after the third reaches 28, beyond the edge, so col returns to 19 and later tabs are placed
  // there too. A concealed tab gets the current column but uses no space.
  int col = b->left + 1;
  bool fits = true;
  for (int i = 0; i < card_count(d); ++i) {
    fld_record *f = card_at(d, i)->card;
    if (!f || !f->n_elems) continue;
    const bool shown = design || (!(d->settings & TAB_DECK_CONCEAL) && !field_hidden(f));
    scr_mark_element(&f->elems[0]);
    f->elems[0].row = b->top;
    f->elems[0].col = static_cast<uint8_t>(col);
    if (shown && fits) {
      col += f->length + 1;
      if (col > b->right) {
        fits = false;
        col -= f->length + 1;
      }
    }
    disp_dirty_widget(f);
  }
}

// Step 3: shown tabs are numbered in card order; the driver hears of tabs
// that appear, go, or ask to be refreshed.
void number_tabs(tab_deck *d, bool design) {
  // shift turns a card's old number into its number in the driver's list as changed so far. If
  // cards 0 and 2 of three disappear, the first notice says 0 and the second 2 - 1 = 1.
  int next = 0, shift = 0;
  for (int i = 0; i < card_count(d); ++i) {
    tab_card *c = card_at(d, i);
    const bool shown = design || (!(d->settings & TAB_DECK_CONCEAL) && !field_hidden(c->card));
    const int now = shown ? next++ : -1;
    if (pi_notify_hook) {
      if (c->tab_index < 0 && now >= 0) {
        tab_card_notice n{now, c};
        notify(TAB_N_INSERT, &n);
        ++shift;
      } else if (c->tab_index >= 0 && now < 0) {
        tab_card_notice n{c->tab_index + shift, c};
        notify(TAB_N_DELETE, &n);
        --shift;
      } else if (now >= 0 && (c->settings & TAB_CARD_REFRESH)) {
        tab_card_notice n{now, c};
        notify(TAB_N_REFRESH, &n);
      }
    }
    // Stored even without a driver; -1 marks a tab that is not shown.
    c->tab_index = now;
  }
}

}  // namespace

namespace fw::tabs {

// Gives the card that the card's deck lies on. Null at the outermost level ends the climbing
// loops.
tab_card *outer_card(const tab_card *c) { return c && c->deck ? tab_card_of_widget(c->deck->deck) : nullptr; }

void notify(int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(PI_N_TABDECK, arg, data);
}

}  // namespace fw::tabs

extern "C" {

// A screen marked as not shown counts as design mode whatever the inquiry says. Otherwise bit 0x08
// must be set and 0x20 clear: 0x08 gives 1, 0x28 gives 0.
int tab_design_mode(const scr_record *s) {
  if (s && (s->sflags & SF_NOT_SHOWN)) return 1;
  const int mode = sm_inquire(I_INXFORM);
  return (mode & 0x08) && !(mode & 0x20);
}

// Returns the box's deck record, making it on first use. tab_deck_node is the lookup that never
// creates one.
tab_deck *tab_deck_get(obj_box *b) {
  if (!b || !(b->bflags & BF_DECK)) return nullptr;
  if (ext_node *n = ext_find(&b->ext, TAB_DECK_TAG)) return reinterpret_cast<tab_deck *>(n);
  auto *d = reinterpret_cast<tab_deck *>(ext_get_or_add(b, TAB_DECK_TAG, sizeof(tab_deck)));
  if (!d) return nullptr;
  d->deck = b;
  // -1 means no card for each of these indexes; the first layout chooses a top.
  d->top = d->previous_top = d->exposed = d->entered = -1;
  d->cards = rt_ptr_list{};
  d->settings = settings_from_edit(&b->ext, TAB_EDIT_DECK);
  if (b->screen) b->screen->sflags |= SF_HAS_DECKS;
  return d;
}

// Makes the card record on first use, belonging to no deck until tab_insert_card links it.
tab_card *tab_card_get(fld_record *f) {
  if (!f || f->widget_type != WT_TAB_CARD) return nullptr;
  if (ext_node *n = ext_find(&f->ext, TAB_CARD_TAG)) return reinterpret_cast<tab_card *>(n);
  auto *c = reinterpret_cast<tab_card *>(ext_get_or_add(f, TAB_CARD_TAG, sizeof(tab_card)));
  if (!c) return nullptr;
  c->card = f;
  c->deck = nullptr;
  c->tab_index = -1;
  c->members = rt_ptr_list{};
  c->settings = settings_from_edit(&f->ext, TAB_EDIT_CARD);
  return c;
}

// Takes an object of any kind, so the kind is tested before the cast to a box.
tab_deck *tab_deck_node(void *widget) {
  auto *h = static_cast<obj_header *>(widget);
  if (!h || h->kind != OBJ_BOX || !(static_cast<obj_box *>(widget)->bflags & BF_DECK)) return nullptr;
  return reinterpret_cast<tab_deck *>(ext_find(&h->ext, TAB_DECK_TAG));
}

tab_card *tab_card_node(fld_record *f) {
  if (!f || (f->kind != OBJ_FIELD && f->kind != OBJ_FIELD_BY_ID) || f->widget_type != WT_TAB_CARD) return nullptr;
  return reinterpret_cast<tab_card *>(ext_find(&f->ext, TAB_CARD_TAG));
}

obj_box *tab_deck_of_card(fld_record *f) {
  tab_card *c = tab_card_node(f);
  return c && c->deck ? c->deck->deck : nullptr;
}

// Returns the card's index. -1 means the box gives no deck record, -2 that the field gives no card
// record; a failed list insert passes its own negative result on.
int tab_insert_card(obj_box *b, fld_record *f, int position) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  if (!f || f->widget_type != WT_TAB_CARD) return -2;
  tab_card *c = tab_card_get(f);
  if (!c) return -2;
  // A card belongs to one deck at a time. When it moves within the same deck, position therefore
  // counts in the list without it.
  if (c->deck) tab_card_leave_deck(c);
  const int at = rt_list_insert(&d->cards, c, position);
  if (at < 0) return at;
  c->tab_index = -1;
  c->deck = d;
  // Cards from the insertion point on moved up by one: with top 1, an insert at 0 makes it 2,
  // still the same card.
  for (int32_t *i : {&d->top, &d->exposed, &d->entered})
    if (*i >= at) ++*i;
  // A deck lying on a card has its card fields as members of that card, as join does for a whole
  // deck, so a new card field must join as well.
  if (tab_card *holder = tab_card_of_widget(b)) tab_attach_to_card(nullptr, nullptr, holder, f);
  // Under SF_DECK_HOLD the layout is left to the caller, for example after several inserts.
  if (!b->screen || !(b->screen->sflags & SF_DECK_HOLD)) tab_layout_deck(b);
  return at;
}

void tab_card_leave_deck(tab_card *c) {
  if (!c || !c->deck) return;
  tab_deck *d = c->deck;
  int at = index_of(c);
  // The exit and hide events run while the card is still in the deck, so handlers find it in
  // place.
  if (d->entered == at) deck_exit(d, kExitReasonOther);
  if (d->exposed == at) deck_hide(d, kExitReasonOther);
  at = index_of(c);  // the events may have moved it
  if (at < 0) return;
  rt_list_remove_at(&d->cards, at);
  // The notice needs the old tab number, so it is sent before tab_index is reset.
  tab_card_notice n{c->tab_index, c};
  notify(TAB_N_DELETE, &n);
  c->deck = nullptr;
  c->tab_index = -1;
  // If the top card left, its index now names the card after it. If it was the last card, the
  // index lies beyond the end and the layout steps back.
  shift_indexes(d, at + 1, -1);
  tab_layout_deck(d->deck);
}

// Deletes the objects on the card and then takes the card out of its deck with the usual events.
// The field itself is not deleted here.
void tab_card_delete(fld_record *f) {
  tab_card *c = tab_card_node(f);
  if (!c) return;
  while (c->members.count > 0) {
    void *m = c->members.items[c->members.count - 1];
    // Detaching first shortens the list, which ends the loop, and leaves the card no pointer to an
    // object about to be deleted.
    tab_detach_from_card(m);
    switch (static_cast<obj_header *>(m)->kind) {
      case OBJ_FIELD:
      case OBJ_FIELD_BY_ID: fld_delete(static_cast<fld_record *>(m)); break;
      case OBJ_TEXT: scr_display_text_free(static_cast<obj_display_text *>(m)); break;
      case OBJ_BOX: scr_box_free(static_cast<obj_box *>(m)); break;
      default: break;
    }
  }
  rt_list_free(&c->members);
  tab_card_leave_deck(c);
}

void tab_deck_free_cards(obj_box *b) {
  tab_deck *d = tab_deck_node(b);
  if (!d) return;
  while (card_count(d) > 0) {
    tab_card *c = card_at(d, card_count(d) - 1);
    // Fetched before the deletion, which may free the card record.
    fld_record *f = c->card;
    if (c->deck) {  // no events for a deck that goes
      rt_list_remove_at(&d->cards, card_count(d) - 1);
      // With the deck cleared, tab_card_leave_deck returns at once if the deletion gets there.
      c->deck = nullptr;
    }
    if (f) fld_delete(f);
  }
  rt_list_free(&d->cards);
  d->top = d->previous_top = d->exposed = d->entered = -1;
}

void tab_card_free_members(fld_record *f) {
  tab_card *c = tab_card_node(f);
  if (!c) return;
  // A card freed while still in a deck leaves it quietly: the deck must not
  // keep a pointer to a freed record.
  if (tab_deck *d = c->deck) {
    // Unlike tab_card_leave_deck, this sends no notice and lays nothing out. The members are only
    // detached, not deleted.
    const int at = index_of(c);
    rt_list_remove_at(&d->cards, at);
    shift_indexes(d, at + 1, -1);
    c->deck = nullptr;
  }
  if (f->screen && f->screen->grid_state[1] == c) f->screen->grid_state[1] = nullptr;  // no longer the entered card
  while (c->members.count > 0) tab_detach_from_card(c->members.items[c->members.count - 1]);
  rt_list_free(&c->members);
}

// Copies the settings alone, not the cards. The target's indexes are cleared, so its next layout
// chooses a top.
int tab_deck_copy_settings(obj_box *from, obj_box *to) {
  tab_deck *src = tab_deck_get(from);
  tab_deck *d = tab_deck_get(to);
  if (!src || !d) return -1;
  d->settings = src->settings;
  d->top = d->previous_top = d->exposed = d->entered = -1;
  return 0;
}

// Moves the box and the members of all its cards, not just those of the top one; the layout then
// puts the tabs on the new first row. One member that fails makes the result -1, but the others
// still move.
int tab_deck_move_by(obj_box *b, int rows, int cols) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  scr_box_move(b, b->top + rows, b->left + cols);
  int result = 0;
  for (int i = 0; i < card_count(d); ++i) {
    tab_card *c = card_at(d, i);
    // A copy: a member that moves may change the list.
    std::vector<void *> members(c->members.items, c->members.items + c->members.count);
    for (void *m : members)
      if (obj_move_by(m, rows, cols) != 0) result = -1;
  }
  tab_layout_deck(b);
  return result;
}

// Looks from the top card in the given direction for one that is not hidden; in design mode hidden
// ones qualify too. It returns top itself when nothing is found. With four cards, top 3, direction
// +1, wrap on and card 0 hidden, it goes round to 0, skips it and returns 1.
int tab_next_valid_card(tab_deck *d, int direction, int wrap) {
  if (!d) return -1;
  const int n = card_count(d);
  const bool design = tab_design_mode(d->deck ? d->deck->screen : nullptr);
  bool wrapped = false;
  int i = d->top;
  if (direction < 0 && i > n) i = n;  // from beyond the last card: the last one first
  for (int guard = 0; guard <= 2 * n + 2; ++guard) {
    i += direction;
    if (i < 0 || i >= n) {
      // One trip round is allowed, and none when there is no top card at which a full round could
      // end.
      if (!wrap || wrapped || d->top < 0) return d->top;
      wrapped = true;
      i = direction > 0 ? 0 : n - 1;
    }
    if (i == d->top) return d->top;
    tab_card *c = card_at(d, i);
    if (c && c->card && (design || !field_hidden(c->card))) return i;
  }
  return d->top;
}

int tab_layout_deck(obj_box *b) {
  tab_deck *d = tab_deck_get(b);
  if (!d) return -1;
  auto &st = fw::display::process_state().tabs;
  // The flag is shared by the whole process: a layout requested while another runs, even for a
  // different deck, returns 0 without doing anything.
  if (st.laying_out) return 0;
  st.laying_out = true;
  const bool design = tab_design_mode(b->screen);
  choose_top(d, design);
  place_tabs(d, design);
  number_tabs(d, design);
  notify(TAB_N_LAYOUT, b);
  scr_rebuild(b->screen);
  st.laying_out = false;
  return 0;
}

// Returns 0 when the card was raised and 1 when nothing changed: not a card in a deck, already on
// top, or hidden outside design mode.
int tab_raise_card(fld_record *f) {
  if (!f || f->widget_type != WT_TAB_CARD) return 1;
  tab_card *c = tab_card_node(f);
  if (!c || !c->deck) return 1;
  tab_deck *d = c->deck;
  const int at = index_of(c);
  if (at == d->top) return 1;
  if (field_hidden(f) && !tab_design_mode(f->screen)) return 1;
  mark_card(d, d->top);
  mark_card(d, at);
  // Remembered for tab_raise_chain and tab_rehome_widget, which go back to it.
  d->previous_top = d->top;
  d->top = at;
  scr_box_redraw(d->deck);
  notify(TAB_N_LAYOUT, d->deck);
  return 0;
}

void tab_raise_cards_of(void *object) {
  auto *h = static_cast<obj_header *>(object);
  if (!h) return;
  if (h->kind == OBJ_FIELD && static_cast<fld_record *>(object)->widget_type == WT_TAB_CARD)
    tab_raise_card(static_cast<fld_record *>(object));
  // Goes outward, so that the decks around the object show the cards leading to it. A card that
  // cannot be raised does not stop the climb.
  for (tab_card *c = tab_card_of_widget(object); c; c = outer_card(c)) tab_raise_card(c->card);
}

// Switches top cards along the whole chain without redrawing or notifying. A nonzero flag raises
// the cards and zero swaps back, so calls come in pairs: top 2 becomes 1 and then 2 again.
void tab_raise_chain(tab_card *card, int flag) {
  for (tab_card *c = card; c && c->deck; c = outer_card(c)) {
    tab_deck *d = c->deck;
    if (flag) {
      d->previous_top = d->top;
      d->top = index_of(c);
    } else {
      const int t = d->top;
      d->top = d->previous_top;
      d->previous_top = t;
    }
  }
}

int tab_card_is_top(fld_record *f) {
  tab_card *c = tab_card_node(f);
  return c && c->deck && index_of(c) == c->deck->top ? 1 : 0;
}

// Null means either no such deck or more than one; the caller cannot tell which.
obj_box *tab_only_visible_deck(scr_record *s) {
  obj_box *found = nullptr;
  for (obj_box *b = s ? s->boxes : nullptr; b; b = b->next) {
    tab_deck *d = (b->bflags & BF_DECK) ? tab_deck_get(b) : nullptr;
    if (!d || box_hidden(b) || tab_widget_hidden(b) || (d->settings & TAB_DECK_CONCEAL)) continue;
    if (found) return nullptr;
    found = b;
  }
  return found;
}

// Returns 0 when the cursor is on a card field, 1 when the deck was found another way, and -1 when
// there is none.
int tab_key_target_deck(int want_deck, scr_record *s, tab_deck **out) {
  *out = nullptr;
  if (!s || !s->cur_elem) return -1;
  fld_record *f = s->cur_elem->field;
  tab_card *c = nullptr;
  int result;
  const bool is_card = f->widget_type == WT_TAB_CARD && (c = tab_card_node(f)) != nullptr;
  if (is_card) {
    result = 0;
  } else {
    c = tab_card_of_widget(f);
    result = 1;
  }
  // The caller only asks whether the field lies on a card, so out stays null.
  if (!is_card && !want_deck) return c ? result : -1;
  if (c && c->deck && (!(c->deck->settings & TAB_DECK_CONCEAL) || (s->sflags & SF_NOT_SHOWN))) {
    *out = c->deck;
    return result;
  }
  if (want_deck)
    if (obj_box *b = tab_only_visible_deck(s)) {
      *out = tab_deck_get(b);
      return 1;
    }
  // Reached with a card when its deck conceals its tabs: the result is not negative, yet out is
  // null, so callers must test both.
  return c ? result : -1;
}

}  // extern "C"
