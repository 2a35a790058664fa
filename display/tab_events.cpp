// Tab-card events: entry, exit, expose and hide, each told to the event
// hook and the bridges and running the card's own function, and the passes
// that keep them in step with what is shown and entered.
#include <string>

#include "display/process_state.h"
#include "display/tab_decks.h"
#include "display/tab_internal.h"
#include "executive/event_hooks.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "script/registry.h"

using namespace fw::tabs;

namespace {

// Reasons added to the events' own reason.
constexpr int kEntry = 0x80, kExit = 0x10, kExpose = 0x100;
// Edits naming the card functions.
enum { kEntryFunc = 105, kExitFunc = 106, kHideFunc = 107, kExposeFunc = 108 };
// Subtypes of the debugger hook's field class.
enum { kEvEntry = 4, kEvExit = 5, kEvExpose = 6, kEvHide = 7 };

// One card event as data: the edit naming the card's function, the code for the debugger hook, and
// the bridge notices. A zero bridge code sends none, so the bridges hear of entry and expose
// before the card's function runs, and of exit and hide after it.
struct EventKind {
  int edit, code, bridge_before, bridge_after;
};
constexpr EventKind kEntryEvent{kEntryFunc, kEvEntry, BRIDGE_EV_CARD_ENTRY, 0};
constexpr EventKind kExitEvent{kExitFunc, kEvExit, 0, BRIDGE_EV_CARD_EXIT};
constexpr EventKind kExposeEvent{kExposeFunc, kEvExpose, BRIDGE_EV_CARD_EXPOSE, 0};
constexpr EventKind kHideEvent{kHideFunc, kEvHide, 0, BRIDGE_EV_CARD_HIDE};

// Trailing zero bytes and blanks are cut, so "ABC  " looks up as "ABC"; a missing or blank edit
// gives an empty string, which the caller takes as no function.
std::string function_of(fld_record *f, int edit) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, edit, &len);
  std::string t = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), static_cast<size_t>(len)) : "";
  while (!t.empty() && (t.back() == '\0' || t.back() == ' ')) t.pop_back();
  return t;
}

void call_function(fld_record *f, const std::string &name, int reason) {
  reg_func_entry *row = reg_lookup(CARD_FUNC, name.c_str());
  if (!row) return;
  auto &st = fw::display::process_state().tabs;
  // Kept by value because the function may itself set off card events, which run through here
  // again; the outer function then finds its own event back.
  const tab_card_event saved = st.event;
  const bool was_in = st.in_event;
  st.event = tab_card_event{f->elems[0].number, nullptr, 1, reason, obj_id_get(PROP_SPACE_SCRIPT, OBJ_FIELD, f)};
  st.in_event = true;
  intptr_t words[5] = {st.event.field, 0, 1, reason, st.event.object_id};
  reg_invoke(CARD_FUNC, row, reason, words);
  st.event = saved;
  st.in_event = was_in;
}

// 0; 1 when the function moved the cursor to another field, 2 when it
// changed the current screen or window.
int run_event(tab_deck *d, int index, int reason, const EventKind &k) {
  // An index of -1 (nothing exposed or entered) ends here, so callers need not test for it.
  tab_card *c = index >= 0 ? card_at(d, index) : nullptr;
  if (!c || !c->card || !c->card->n_elems) return 0;
  fld_record *f = c->card;
  scr_record *s = exe_current_screen();
  // The serial is compared along with the pointer, since a new screen could take the address of a
  // closed one.
  const int32_t serial = s ? s->serial : 0;
  fld_element *cur = s ? s->cur_elem : nullptr;
  if (exe_event_hook) exe_event_hook(EXE_EV_FIELD, k.code, &f->elems[0], 0);
  if (bridge_event_hook && k.bridge_before) bridge_event_hook(k.bridge_before, f, reinterpret_cast<void *>(static_cast<intptr_t>(reason)));
  const std::string fn = function_of(f, k.edit);
  if (!fn.empty()) call_function(f, fn, reason);
  if (bridge_event_hook && k.bridge_after) bridge_event_hook(k.bridge_after, f, reinterpret_cast<void *>(static_cast<intptr_t>(reason)));
  scr_record *now = exe_current_screen();
  if (now != s || (now && now->serial != serial)) return 2;
  return now && now->cur_elem != cur ? 1 : 0;
}

void set_entered(scr_record *s, tab_card *c) {
  if (s) s->grid_state[1] = c;
}

bool still_on(scr_record *s, int32_t serial) {
  scr_record *now = exe_current_screen();
  return now == s && now && now->serial == serial;
}

struct Pass {
  bool expose;      // the expose pass, else the hide pass
  bool final_pass;  // the window closes: every exposed card is hidden
  int reason;
  bool nested;
};

int visit(obj_box *b, const Pass &p, int depth);

// Goes through covered cards as well as the top one: a deck on a card just covered may still have
// a hide due, while deck_expose itself turns down hidden decks.
int visit_nested(tab_deck *d, const Pass &p, int depth) {
  for (int i = 0; i < card_count(d); ++i) {
    tab_card *c = card_at(d, i);
    for (int m = 0; m < c->members.count; ++m) {
      auto *h = static_cast<obj_header *>(c->members.items[m]);
      if (h->kind == OBJ_BOX && tab_deck_node(h) && visit(reinterpret_cast<obj_box *>(h), p, depth + 1)) return -1;
    }
  }
  return 0;
}

// Expose runs from the outer deck inwards, hide from the inner deck outwards. The depth limit ends
// the descent should decks ever lie on each other in a circle.
int visit(obj_box *b, const Pass &p, int depth) {
  tab_deck *d = tab_deck_node(b);
  if (!d || depth > 64) return 0;
  if (p.expose && deck_expose(d, p.reason)) return -1;
  if (p.nested && visit_nested(d, p, depth)) return -1;
  if (!p.expose && (p.final_pass || d->exposed != d->top)) {
    scr_record *s = exe_current_screen();
    const int32_t serial = s ? s->serial : 0;
    // A function that moved the cursor stops an ordinary pass; the final pass goes on to the
    // remaining decks as long as the screen is still the same one.
    if (deck_hide(d, p.reason) && !(p.final_pass && still_on(s, serial))) return -1;
  }
  return 0;
}

// The caller's nested value is ignored and set from the screen's flags. Returns -1 when an event
// stopped the pass.
int run_pass(const Pass &given) {
  scr_record *s = exe_current_screen();
  if (!s || !(s->sflags & SF_HAS_DECKS)) return 0;
  Pass p = given;
  p.nested = (s->sflags & SF_NESTED_DECKS) != 0;
  for (obj_box *b = s->boxes; b; b = b->next) {
    if (!(b->bflags & BF_DECK)) continue;
    if (p.nested && tab_card_of_widget(b)) continue;  // reached through its card
    if (visit(b, p, 0)) return -1;
  }
  return 0;
}

}  // namespace

namespace fw::tabs {

// The new state is stored before the event runs, so a pass started by the card's function doesn't
// expose the card again.
int deck_expose(tab_deck *d, int reason) {
  if (d->top == d->exposed || box_hidden(d->deck) || tab_widget_hidden(d->deck)) return 0;
  d->exposed = d->top;
  return run_event(d, d->top, reason + kExpose, kExposeEvent);
}

int deck_hide(tab_deck *d, int reason) {
  const int was = d->exposed;
  d->exposed = -1;
  return run_event(d, was, reason, kHideEvent);
}

int deck_entry(tab_deck *d, int reason) {
  if (d->top == d->entered) return 0;
  d->entered = d->top;
  return run_event(d, d->top, reason + kEntry, kEntryEvent);
}

// The exit goes to the card whose entry ran, even if another card has become the top since.
int deck_exit(tab_deck *d, int reason) {
  const int was = d->entered;
  d->entered = -1;
  return run_event(d, was, reason + kExit, kExitEvent);
}

}  // namespace fw::tabs

extern "C" {

tab_card *tab_entered_card(scr_record *s) { return s ? static_cast<tab_card *>(s->grid_state[1]) : nullptr; }

// Points at the one shared record, so it holds only while the function runs.
const tab_card_event *tab_current_event(void) {
  auto &st = fw::display::process_state().tabs;
  return st.in_event ? &st.event : nullptr;
}

// Hides come first: with card 0 exposed and card 2 on top, card 0 is hidden and exposed becomes
// -1, then card 2 is exposed. If a hide stops the pass, the exposes stay due for a later call.
int tab_fire_visibility_events(int reason) {
  if (run_pass(Pass{false, false, reason, false})) return -1;
  return run_pass(Pass{true, false, reason, false}) ? -1 : 0;
}

int tab_hide_all(int reason, int final_pass) { return run_pass(Pass{false, final_pass != 0, reason, false}); }

// Outer cards are entered first, and the innermost ends as the screen's entered card. The event
// itself goes to the deck's top card, so the card should be raised before this call.
int tab_enter_cards(tab_card *card, int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !card || !card->deck) return 0;
  if (s->sflags & SF_NESTED_DECKS) {
    tab_card *outer = outer_card(card);
    if (outer && outer != tab_entered_card(s) && tab_enter_cards(outer, reason)) return -1;
  }
  set_entered(s, card);
  return deck_entry(card->deck, reason) ? -1 : 0;
}

// Leaves cards from the inside out up to the first one that also holds new_card. From C on B on A
// to D on A, C and B exit and A stays entered. Only a changed screen or window stops it, with -2;
// a moved cursor does not.
int tab_exit_cards(tab_card *card, tab_card *new_card, int reason) {
  scr_record *s = exe_current_screen();
  const bool nested = s && (s->sflags & SF_NESTED_DECKS);
  for (int guard = 0; card && guard < 64; ++guard) {
    for (tab_card *n = new_card; n; n = nested ? outer_card(n) : nullptr)
      if (n == card) return 0;
    tab_card *outer = nested ? outer_card(card) : nullptr;
    // Set before the exit event, so the screen no longer names the card being left, even on the
    // early return.
    set_entered(s, outer);
    if (card->deck && deck_exit(card->deck, reason) == 2) return -2;
    card = outer;
  }
  return 0;
}

}  // extern "C"
