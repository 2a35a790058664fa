// Tab cards: membership of the objects lying on a card, and the questions
// drawing, navigation and hit testing ask of it.
#include "display/tab_cards.h"

#include "display/containers.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/tab_internal.h"

using namespace fw::tabs;

namespace {

constexpr int kWalkGuard = 64;  // decks nest far less deep; guards against a damaged chain

bool is_field(const void *o) {
  const uint32_t k = static_cast<const obj_header *>(o)->kind;
  return k == OBJ_FIELD || k == OBJ_FIELD_BY_ID;
}

bool is_card_field(const void *o) {
  return o && is_field(o) && static_cast<const fld_record *>(o)->widget_type == WT_TAB_CARD;
}

bool is_grid_box(const void *o) {
  return o && static_cast<const obj_header *>(o)->kind == OBJ_BOX && (static_cast<const obj_box *>(o)->bflags & BF_GRID);
}

// A grid member answers for its grid.
void *standing_for(void *object) {
  // A field outside any grid, or an object of another kind, stands for itself.
  if (object && is_field(object))
    if (obj_box *g = grid_of_member(static_cast<fld_record *>(object))) return g;
  return object;
}

// Undoes both sides of the link, the card's list entry and the object's pointer to the card. The
// emptied membership record stays on the object for join to reuse; tab_detach_from_card removes it
// as well.
void take_off(void *object) {
  auto *m = reinterpret_cast<tab_membership *>(ext_find(obj_ext_of(object), TAB_MEMBER_TAG));
  if (!m || !m->card) return;
  rt_list_remove(&m->card->members, object);
  m->card = nullptr;
}

int join(tab_card *card, void *object);

int join_member(fld_record *member, int, void *data) { return join(static_cast<tab_card *>(data), member); }

// Moves an object onto a card, taking it off its previous one first so that it is in one list at a
// time. What belongs to the object comes along: the card fields of a nested deck, or the members
// of a grid. The members of the nested cards stay with those cards.
int join(tab_card *card, void *object) {
  auto *h = static_cast<obj_header *>(object);
  auto *m = reinterpret_cast<tab_membership *>(ext_get_or_add(object, TAB_MEMBER_TAG, sizeof(tab_membership)));
  if (!m) return -1;
  take_off(object);
  if (tab_deck *nested = tab_deck_node(object))
    for (int i = 0; i < card_count(nested); ++i) take_off(card_at(nested, i)->card);
  if (rt_list_insert(&card->members, object, -1) < 0) return -1;
  m->object = object;
  m->card = card;
  // tab_membership_node finds nothing on a screen without this flag, so it must be set for the new
  // membership to be seen.
  if (h->screen) h->screen->sflags |= SF_HAS_DECKS;
  if (tab_deck *nested = tab_deck_node(object)) {
    for (int i = 0; i < card_count(nested); ++i)
      if (join(card, card_at(nested, i)->card) != 0) return -1;
    // Tells the visibility checks that they have to climb beyond the first deck.
    if (h->screen) h->screen->sflags |= SF_NESTED_DECKS;
  } else if (is_grid_box(object)) {
    return grid_for_each_member(static_cast<obj_box *>(object), join_member, card);
  }
  return 0;
}

int leave_member(fld_record *member, int, void *) { return tab_detach_from_card(member); }

}  // namespace

extern "C" {

// The screen flag saves the search through the extensions where no decks exist. An object without
// a screen counts as lying on no card.
tab_membership *tab_membership_node(void *object) {
  if (!object) return nullptr;
  const scr_record *s = static_cast<obj_header *>(object)->screen;
  if (!s || !(s->sflags & SF_HAS_DECKS)) return nullptr;
  return reinterpret_cast<tab_membership *>(ext_find(obj_ext_of(object), TAB_MEMBER_TAG));
}

tab_card *tab_card_of_widget(void *object) {
  tab_membership *m = tab_membership_node(standing_for(object));
  return m ? m->card : nullptr;
}

// A card field answers with its own card, not with the card its deck may lie on.
tab_card *tab_card_of_position(fld_element *e) {
  if (!e || !e->field) return nullptr;
  if (tab_card *own = tab_card_node(e->field)) return own;
  return tab_card_of_widget(e->field);
}

// The card comes from the first source that yields one: the card given, the card of card_field,
// then the top card of deck. With none of them the object leaves its present card, and a grid's
// members leave with it.
int tab_attach_to_card(obj_box *deck, fld_record *card_field, tab_card *card, void *object) {
  if (!object) return -1;
  if (!card && card_field && card_field->widget_type == WT_TAB_CARD) card = tab_card_get(card_field);
  if (!card && deck && (deck->bflags & BF_DECK))
    if (tab_deck *d = tab_deck_get(deck)) card = card_at(d, d->top);
  if (!card) {
    tab_detach_from_card(object);
    if (is_grid_box(object)) grid_for_each_member(static_cast<obj_box *>(object), leave_member, nullptr);
    return 0;
  }
  return join(card, object);
}

int tab_detach_from_card(void *object) {
  if (!object) return 0;
  ext_node **chain = obj_ext_of(object);
  if (!ext_find(chain, TAB_MEMBER_TAG)) return 0;
  // The card's list holds a pointer to the object, so the entry goes before the record that leads
  // to the card.
  take_off(object);
  if (is_field(object)) fld_ext_remove(static_cast<fld_record *>(object), TAB_MEMBER_TAG, 1);
  else ext_remove(chain, TAB_MEMBER_TAG, 1);
  return 0;
}

// Brings membership into line with the deck the object now lies in. Without bit 2 in flags it can
// only leave a card; with it, the object also joins the new deck's card. A move within one deck
// changes nothing.
int tab_rehome_widget(void *object, int flags) {
  tab_card *c = tab_card_of_widget(object);
  obj_box *from = c && c->deck ? c->deck->deck : nullptr;
  obj_box *to = disp_container_of(object, BF_DECK);
  if (from == to || (!from && !(flags & 2))) return 0;
  if (!(flags & 2)) to = nullptr;
  tab_deck *q = to ? tab_deck_get(to) : nullptr;
  // Leaving a card for a deck that holds its own deck: the deck's card the
  // object comes from is not the one it goes to.
  const bool swap = q && from && tab_deck_encloses(from, to);
  const int saved = q ? q->top : -1;
  // tab_attach_to_card picks the deck's top card, so the previous one stands in for the call. With
  // top 2 and previous_top 0 the object joins card 0, and top is 2 again afterwards.
  if (swap) q->top = q->previous_top;
  const int r = tab_attach_to_card(to, nullptr, nullptr, object);
  if (swap) q->top = saved;
  return r;
}

int tab_widget_hidden(void *object) { return tab_widget_hidden_ex(object, 0); }

// Climbs from card to enclosing card; one level that hides the object is enough. A nonzero
// only_hidden skips the test for the top card and leaves the hidden flags.
int tab_widget_hidden_ex(void *object, int only_hidden) {
  if (!object) return 0;
  const scr_record *s = static_cast<obj_header *>(object)->screen;
  if (!s || !(s->sflags & SF_HAS_DECKS)) return 0;
  const bool design = tab_design_mode(s);
  void *o = standing_for(object);
  for (int guard = 0; guard < kWalkGuard; ++guard) {
    tab_card *c = tab_card_of_widget(o);
    if (!c || !c->deck) return 0;
    tab_deck *d = c->deck;
    if (!only_hidden && d->top != index_of(c)) return 1;
    // Design mode overrides the hidden flags, but a card that is not on top still hides its
    // objects.
    if ((box_hidden(d->deck) || field_hidden(c->card)) && !design) return 1;
    if (!(s->sflags & SF_NESTED_DECKS)) return 0;
    // The deck box is itself an object that may lie on an outer card, so the next round asks about
    // it.
    o = d->deck;
  }
  return 0;
}

// Looks at hidden cards and decks only, not at which card is on top. A card field is judged by its
// own card, and in design mode nothing counts as hidden.
int tab_widget_on_hidden_card(void *object) {
  if (!object) return 0;
  const scr_record *s = static_cast<obj_header *>(object)->screen;
  if (!s || !(s->sflags & SF_HAS_DECKS) || tab_design_mode(s)) return 0;
  tab_card *c = is_card_field(object) ? tab_card_node(static_cast<fld_record *>(object)) : tab_card_of_widget(object);
  for (int guard = 0; c && guard < kWalkGuard; ++guard) {
    if (field_hidden(c->card) || (c->deck && box_hidden(c->deck->deck))) return 1;
    if (!(s->sflags & SF_NESTED_DECKS)) return 0;
    c = outer_card(c);
  }
  return 0;
}

int tab_card_tab_concealed(fld_record *f) {
  tab_card *c = tab_card_node(f);
  if (!c || !c->deck || tab_design_mode(f->screen)) return 0;
  return (c->deck->settings & TAB_DECK_CONCEAL) || box_hidden(c->deck->deck) ? 1 : 0;
}

// Also true when the element lies on a card nested somewhere inside this one, as the walk goes
// outward from the innermost card.
int tab_widget_on_card(tab_card *card, fld_element *e) {
  if (!card || !e || !e->field) return 0;
  tab_card *c = tab_card_of_widget(e->field);
  for (int guard = 0; c && guard < kWalkGuard; ++guard, c = outer_card(c))
    if (c == card) return 1;
  return 0;
}

int tab_deck_encloses(void *object, obj_box *deck) {
  if (!object || !deck) return 0;
  tab_card *c = tab_card_of_widget(object);
  for (int guard = 0; c && guard < kWalkGuard; ++guard, c = outer_card(c))
    if (c->deck && c->deck->deck == deck) return 1;
  return 0;
}

// Orders two card fields of the same deck by their place in it. Zero means they have no such
// order: the same field, not both cards, or different decks.
int tab_card_compare(const fld_element *a, const fld_element *b) {
  if (!a || !b || a->field == b->field) return 0;
  tab_card *ca = tab_card_node(a->field), *cb = tab_card_node(b->field);
  if (!ca || !cb || !ca->deck || ca->deck != cb->deck) return 0;
  return index_of(ca) < index_of(cb) ? -1 : 1;
}

int tab_for_each_card(obj_box *deck, tab_card_fn fn, void *data) {
  tab_deck *d = tab_deck_node(deck);
  if (!d) return 1;
  // The callback's first nonzero result ends the walk and is returned. The count is read afresh
  // each round, so a callback that removes the current card makes the walk skip the one after it.
  for (int i = 0; i < card_count(d); ++i)
    if (int r = fn(card_at(d, i), i, data)) return r;
  return 0;
}

// Returns 1 when the field has no card record, otherwise 0 or the callback's first nonzero result.
// The list is walked live, so callbacks should not detach members.
int tab_for_each_card_member(fld_record *card, tab_member_fn fn, void *data) {
  tab_card *c = tab_card_node(card);
  if (!c) return 1;
  for (int i = 0; i < c->members.count; ++i)
    if (int r = fn(c->members.items[i], i, data)) return r;
  return 0;
}

}  // extern "C"
