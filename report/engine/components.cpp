// Report components: allocation, property store, release, walks and the
// derived fields.
#include "report/engine/components.h"

#include <cstring>
#include <vector>

#include "foundation/memory.h"
#include "screen/edits.h"

namespace {

// How many string and int slots a component of one kind has.
struct kind_shape {
  int16_t size;  // block size class
  int16_t nstrings;
  int16_t nints;
};

const kind_shape *shape_of(int kind) {
  static const kind_shape shapes[] = {
      {0, 0, 0},
      {static_cast<int16_t>(sizeof(rw_component)), 0, 0},  // Report
      {static_cast<int16_t>(sizeof(rw_component)), 5, 3},  // Format
      {static_cast<int16_t>(sizeof(rw_component)), 3, 2},  // Detail
      {static_cast<int16_t>(sizeof(rw_component)), 2, 1},  // Group
      {static_cast<int16_t>(sizeof(rw_component)), 3, 3},  // Action
      {static_cast<int16_t>(sizeof(rw_component)), 0, 0},  // name item
  };
  // The first row only makes the kind usable as an index; it is not handed out.
  return kind >= RWC_REPORT && kind <= RWC_NAME ? &shapes[kind] : nullptr;
}

// The slot an id names in this component: 0 when it does not fit.
bool slot_fits(const rw_component *c, uint32_t id, int value_kind) {
  if (!c || static_cast<int>(id & 0xFF) != c->kind) return false;
  if (static_cast<int>((id >> 8) & 0xFF) != value_kind) return false;
  // The index is the upper 16 bits. A Format has 5 strings, so index 4 fits and 5 does not.
  unsigned index = id >> 16;
  switch (value_kind) {
    case RWV_STRING: return index < static_cast<unsigned>(c->nstrings);
    case RWV_INT: return index < static_cast<unsigned>(c->nints);
    // Bits live in the 32-bit flags word; the limit also keeps the callers' shifts in range.
    case RWV_BIT: return index < 32;
  }
  return false;
}

// Frees one component and what it owns, but not its children or siblings. The walk has dealt with
// those before it leaves the component.
void release_one(rw_component *c) {
  obj_teardown(c);
  ext_free_chain(c->ext);
  c->ext = nullptr;
  for (int i = 0; i < c->nstrings; ++i) sm_ffree(c->strings[i]);
  sm_ffree(c->strings);
  sm_ffree(c->ints);
  sm_ffree(c->name);
  if (c->kind == RWC_GROUP) {
    sm_ffree(c->brk.saved_value);
    sm_ffree(c->brk.value_text);
  }
  sm_ffree(c);
}

int free_visitor(rw_component **link, int event, void *) {
  // Freeing waits for the leave event, because the walk still needs the component to reach its
  // children and next sibling. The link being cleared lies in the parent or the previous sibling,
  // which is released later.
  if (event == RWW_LEAVE && *link) {
    release_one(*link);
    *link = nullptr;
  }
  return 0;
}

// The order of the lists is also the order in the stream: a Detail's Actions must come before its
// Groups, since the builder puts Actions into the Detail until a select follows.
int walk_children(rw_component *c, rw_walk_fn visitor, void *data, rw_component **self) {
  int r = 0;
  auto list = [&](int i) {
    if (!r) r = rw_tree_walk(&c->lists[i], visitor, data);
  };
  // Sends the event with the parent's link before the list is walked, and not at all for an empty
  // list. The writer turns it into a select record.
  auto announced = [&](int i, int event) {
    if (!r && c->lists[i]) {
      r = visitor(self, event, data);
      list(i);
    }
  };
  switch (c->kind) {
    case RWC_REPORT: list(RWL_PARAMS); list(RWL_FORMATS); break;
    case RWC_FORMAT:
      announced(RWL_HEADER, RWW_PAGE_HEADER);
      announced(RWL_FOOTER, RWW_PAGE_FOOTER);
      // RWL_FIRST_DETAIL is left out: it points at a Detail already in this list, and walking it
      // would visit and free that one twice.
      list(RWL_DETAILS);
      break;
    case RWC_DETAIL: list(RWL_ACTIONS); list(RWL_GROUPS); break;
    case RWC_GROUP:
      announced(RWL_HEAD, RWW_GROUP_HEAD);
      announced(RWL_FOOT, RWW_GROUP_FOOT);
      break;
  }
  return r;
}

// Positions are 0 for a Detail's Actions, 1 page header, 2 page footer, 3 Group head and 4 Group
// foot.
void set_positions(rw_component *a, int position) {
  for (; a; a = a->next)
    if (a->kind == RWC_ACTION && a->nints > 2) a->ints[2] = position;
}

// link_one and link_chain call each other. Siblings are taken in a loop, so the recursion is only
// as deep as the nesting.
void link_chain(rw_component *c);

void link_one(rw_component *c) {
  switch (c->kind) {
    case RWC_REPORT:
      link_chain(c->lists[RWL_FORMATS]);
      break;
    case RWC_FORMAT:
      set_positions(c->lists[RWL_HEADER], 1);
      set_positions(c->lists[RWL_FOOTER], 2);
      // Cleared first, so that a Format whose last Detail of that subtype is gone keeps no old
      // pointer.
      c->lists[RWL_FIRST_DETAIL] = nullptr;
      for (rw_component *d = c->lists[RWL_DETAILS]; d; d = d->next)
        if (d->kind == RWC_DETAIL && d->ints[0] == RWD_SUBTYPE_DETAIL) {
          c->lists[RWL_FIRST_DETAIL] = d;
          break;
        }
      link_chain(c->lists[RWL_DETAILS]);
      break;
    case RWC_DETAIL: {
      set_positions(c->lists[RWL_ACTIONS], 0);
      rw_component *prev = nullptr;
      for (rw_component *g = c->lists[RWL_GROUPS]; g; g = g->next) {
        if (g->kind != RWC_GROUP) continue;
        // Back links are rebuilt from the list order: for Groups A, B, C they become null, A, B.
        g->prev_group = prev;
        // Groups under another subtype, such as Instance, get no owning Detail.
        g->owning_detail = c->ints[0] == RWD_SUBTYPE_DETAIL ? c : nullptr;
        prev = g;
      }
      link_chain(c->lists[RWL_GROUPS]);
      break;
    }
    case RWC_GROUP:
      set_positions(c->lists[RWL_HEAD], 3);
      set_positions(c->lists[RWL_FOOT], 4);
      break;
  }
}

void link_chain(rw_component *c) {
  for (; c; c = c->next) link_one(c);
}

}  // namespace

extern "C" {

// The block is zeroed, so links, name, edits and flags start empty. Kinds without slots keep null
// arrays with a count of 0.
rw_component *rw_component_alloc(int kind) {
  const kind_shape *s = shape_of(kind);
  if (!s) return nullptr;
  auto *c = static_cast<rw_component *>(mem_zalloc(sizeof(rw_component)));
  if (!c) return nullptr;
  c->obj_kind = OBJ_REPORT;
  c->kind = static_cast<int16_t>(kind);
  c->record_size = s->size;
  c->nstrings = s->nstrings;
  c->nints = s->nints;
  bool ok = true;
  if (s->nstrings) {
    c->strings = static_cast<char **>(mem_zalloc(sizeof(char *) * s->nstrings));
    ok = c->strings != nullptr;
  }
  if (ok && s->nints) {
    c->ints = static_cast<int *>(mem_zalloc(sizeof(int) * s->nints));
    ok = c->ints != nullptr;
  }
  // The ints are allocated last, so on failure there are none to free.
  if (!ok) {
    sm_ffree(c->strings);
    sm_ffree(c);
    return nullptr;
  }
  return c;
}

// Answers 1 both for a slot that does not fit and for lack of memory; a caller that must tell them
// apart checks the index, as the builder does.
int rw_prop_set_str(rw_component *c, uint32_t id, const char *text) {
  if (!slot_fits(c, id, RWV_STRING)) return 1;
  char *copy = nullptr;
  // The copy is made before the old string is freed, so a failure leaves the slot unchanged and
  // the text may be the slot's own string.
  if (text && !(copy = sm_strdup(text))) return 1;
  char *&slot = c->strings[id >> 16];
  sm_ffree(slot);
  slot = copy;
  return 0;
}

// The stream keeps 16 bits of an int: values it could not give back are
// refused rather than cut.
int rw_prop_set_int(rw_component *c, uint32_t id, int value) {
  if (slot_fits(c, id, RWV_BIT)) {
    // Index 17 gives 0x20000, which on an Action is RWC_ACTION_COLON.
    uint32_t bit = 1u << (id >> 16);
    c->flags = value ? c->flags | bit : c->flags & ~bit;
    return 0;
  }
  if (!slot_fits(c, id, RWV_INT) || value < -32768 || value > 32767) return 1;
  c->ints[id >> 16] = value;
  return 0;
}

// The string still belongs to the component and is gone once the slot is set again.
const char *rw_prop_get_str(rw_component *c, uint32_t id) {
  return slot_fits(c, id, RWV_STRING) ? c->strings[id >> 16] : nullptr;
}

// An id that does not fit gives 0, the same as a stored 0.
int rw_prop_get_int(rw_component *c, uint32_t id) {
  if (slot_fits(c, id, RWV_BIT)) return (c->flags >> (id >> 16)) & 1;
  if (slot_fits(c, id, RWV_INT)) return c->ints[id >> 16];
  return 0;
}

// Id 0 copies all ints and strings between components of one kind, but not flags, name, edits or
// children. Another id copies that one slot, which must fit both components.
int rw_prop_copy(rw_component *from, rw_component *to, uint32_t id) {
  if (!from || !to) return 1;
  if (id) {
    switch ((id >> 8) & 0xFF) {
      case RWV_STRING:
        if (!slot_fits(from, id, RWV_STRING)) return 1;
        return rw_prop_set_str(to, id, from->strings[id >> 16]);
      case RWV_INT:
      case RWV_BIT:
        if (!slot_fits(from, id, static_cast<int>((id >> 8) & 0xFF))) return 1;
        return rw_prop_set_int(to, id, rw_prop_get_int(from, id));
    }
    return 1;
  }
  if (from->kind != to->kind) return 1;
  // Equal kinds have equal slot counts, so the source's count holds for both.
  for (int i = 0; i < from->nints; ++i) to->ints[i] = from->ints[i];
  // A failure part way leaves the earlier slots already copied.
  for (int i = 0; i < from->nstrings; ++i)
    if (rw_prop_set_str(to, rw_prop_id(i, RWV_STRING, to->kind), from->strings[i])) return 1;
  return 0;
}

// The name is kept twice, in `name` and as an edit. The new string is made first and the edit set
// next; the old name is replaced last, so on failure `name` is unchanged.
int rw_component_set_name(rw_component *c, const char *name) {
  if (!c) return -1;
  if (name && !*name) name = nullptr;
  char *copy = nullptr;
  if (name && !(copy = sm_strdup(name))) return -1;
  int r = name ? ext_edit_set_str(&c->ext, ED_NAMED, name) : ext_edit_set(&c->ext, ED_NAMED, nullptr, 0);
  if (r) {
    sm_ffree(copy);
    return -1;
  }
  sm_ffree(c->name);
  c->name = copy;
  return 0;
}

// Every following sibling is entered and walked before this component is
// left, and the leaves come last-first; done with a list of links rather
// than recursion, so that a long sibling chain does not use the stack.
int rw_tree_walk(rw_component **link, rw_walk_fn visitor, void *data) {
  if (!link || !*link) return 0;
  std::vector<rw_component **> entered;
  int r = 0;
  for (rw_component **at = link; *at && !r; at = &(*at)->next) {
    entered.push_back(at);
    r = visitor(at, RWW_ENTER, data);
    // The visitor may clear the link on entering, and then there are neither children nor a next
    // sibling to go on to.
    if (!r && *at) r = walk_children(*at, visitor, data, at);
    if (!*at) break;
  }
  // Leave events are sent for all that was entered, even after a visitor stopped the walk, and
  // their results are ignored. For siblings A, B, C the order is C, B, A. B's link to C must still
  // exist when C is left.
  for (auto it = entered.rbegin(); it != entered.rend(); ++it)
    if (**it) visitor(*it, RWW_LEAVE, data);
  return r;
}

// Takes the following siblings along as well; to free a single component, unlink it and clear its
// next pointer first.
void rw_tree_free(rw_component **link) {
  if (!link) return;
  rw_tree_walk(link, free_visitor, nullptr);
  *link = nullptr;
}

void rw_tree_set_owner(rw_component *tree, scr_record *owner) {
  rw_tree_walk(
      &tree,
      [](rw_component **l, int event, void *d) {
        if (event == RWW_ENTER) (*l)->owner = static_cast<scr_record *>(d);
        return 0;
      },
      owner);
}

// Groups at the top of the chain keep their back links, which are rebuilt only under a Detail.
void rw_tree_link_pass(rw_component **link) {
  if (link) link_chain(*link);
}

// The tree takes over the chain. Positions and owning Details are not updated here; they come from
// the link pass.
void rw_tree_insert_after(rw_component *c, rw_component *chain) {
  if (!c || !chain) return;
  // Every node of the chain, children too, so that each can be deleted.
  rw_tree_set_owner(chain, c->owner);
  rw_component *last = chain;
  while (last->next) last = last->next;
  rw_component *after = c->next;
  last->next = after;
  c->next = chain;
  // Only the two seams change. With X, Y inserted between A and B, X's back link becomes A and B's
  // becomes Y.
  if (chain->kind == RWC_GROUP && c->kind == RWC_GROUP) chain->prev_group = c;
  if (after && after->kind == RWC_GROUP && last->kind == RWC_GROUP) after->prev_group = last;
}

}  // extern "C"
