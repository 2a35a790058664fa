// Screen objects: extension chains, constructors, teardown and destroy
// watchers. Walks and names are in object_walk.cpp.
#include "screen/objects.h"
#include "screen/fonts.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_pi.h"
#include "screen/resident_forms.h"
#include "screen/screen_state.h"

#include "display/tab_cards.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"

namespace fw::screen {
// One instance for the whole program, built on the first call, so code that runs during static
// initialisation can use it too.
State &state() {
  static State s;
  return s;
}

void reset_state() {
  fw::props::registry_reset();
  fw::props::app_reset();
  fw::props::pi_reset();
  resident_reset();
  ids_reset();
  fonts_reset();
  state().colours = {};
  state().collect = {};
  state().name_reads = 0;
}
}  // namespace fw::screen

namespace {

// Index of a tag's direct slot in the head, or -1 for tags found by walking.
int slot_of(int tag) {
  // Tags 4 to 31 take slots 0 to 27 and tags 256 to 266 take slots 28 to 38, which fills the
  // head's 39 slots.
  if (tag >= 4 && tag <= 31) return tag - 4;
  if (tag >= 256 && tag <= 266) return EXT_SLOTS_LOW + (tag - 256);
  return -1;
}

// The tag_bits bit of a field-path tag; tags past 269 have none, as bits 14
// and 15 hold the hidden state.
uint16_t tag_bit(int tag) {
  // Tag 259, for example, gives 259 & 31 = 3 and so the bit 0x0008; tag 269 gives bit 13, the last
  // one below the hidden state.
  return tag >= 256 && tag <= 269 ? static_cast<uint16_t>(1u << (tag & 31)) : 0;
}

ext_head *head_of(ext_node *const *chain) {
  if (!chain || !*chain || (*chain)->tag != EXT_HEAD) return nullptr;
  return reinterpret_cast<ext_head *>(*chain);
}

// Payload of the tag-21 node: the watched object and the first watcher.
struct watch_node {
  // Must stay first: the chain holds ext_node pointers that are cast to this type and back.
  ext_node node;
  void *object;
  obj_watcher *first;
};

}  // namespace

struct obj_watcher {
  // Points at either the node's first field or the previous watcher's next, so unlinking needs no
  // search and no special case for the front.
  obj_watcher **back;  // the pointer that points at this watcher
  obj_watcher *next;
  obj_watch_fn callback;
  void *data;
  bool firing;  // its callback runs now; the firing loop frees it
};

extern "C" {

ext_node *ext_new(int tag, size_t size) {
  // The node is zeroed and at least large enough for the tag and link, so a new payload starts as
  // zeros.
  if (size < sizeof(ext_node)) size = sizeof(ext_node);
  auto *n = static_cast<ext_node *>(mem_zalloc(size));
  if (n) n->tag = static_cast<int16_t>(tag);
  return n;
}

ext_node *ext_find(ext_node *const *chain, int tag) {
  if (!chain || !*chain) return nullptr;
  ext_head *h = head_of(chain);
  int slot = slot_of(tag);
  // With a head, a slotted tag is answered from its slot alone, even when that is null. Code that
  // links or unlinks nodes must therefore keep the slots in step with the chain.
  if (h && slot >= 0) return h->slots[slot];
  for (ext_node *n = h ? h->node.next : *chain; n; n = n->next)
    if (n->tag == tag) return n;
  return nullptr;
}

// Creates the head when the chain has none. On a null return the node was not linked and still
// belongs to the caller.
ext_node *ext_add(ext_node **chain, ext_node *node) {
  if (!chain || !node) return nullptr;
  ext_head *h = head_of(chain);
  if (!h) {
    h = static_cast<ext_head *>(mem_zalloc(sizeof(ext_head)));
    if (!h) return nullptr;
    h->node.tag = EXT_HEAD;
    h->node.next = *chain;
    *chain = &h->node;
  }
  // New nodes go directly behind the head, which must stay first; the slot then refers to the
  // newest node of its tag.
  node->next = h->node.next;
  h->node.next = node;
  int slot = slot_of(node->tag);
  if (slot >= 0) h->slots[slot] = node;
  return node;
}

// Unlinks the first node with the tag. With free_it set the result is null whether or not a node
// was found; otherwise the caller owns the returned node.
ext_node *ext_remove(ext_node **chain, int tag, int free_it) {
  if (!chain || !*chain) return nullptr;
  ext_head *h = head_of(chain);
  ext_node **link = h ? &h->node.next : chain;
  while (*link && (*link)->tag != tag) link = &(*link)->next;
  ext_node *n = *link;
  if (!n) return nullptr;
  *link = n->next;
  n->next = nullptr;
  int slot = slot_of(tag);
  if (h && slot >= 0) h->slots[slot] = nullptr;
  if (free_it) {
    sm_ffree(n);
    return nullptr;
  }
  return n;
}

ext_node *fld_ext_add(fld_record *field, ext_node *node) {
  if (!field) return nullptr;
  ext_node *n = ext_add(&field->ext, node);
  if (n) field->tag_bits |= tag_bit(n->tag);
  return n;
}

ext_node *fld_ext_remove(fld_record *field, int tag, int free_it) {
  if (!field) return nullptr;
  // Tags outside 256 to 269 give a zero bit, so the mask then changes nothing and the hidden state
  // is kept.
  field->tag_bits &= static_cast<uint16_t>(~tag_bit(tag));
  return ext_remove(&field->ext, tag, free_it);
}

ext_node **obj_ext_of(void *object) {
  return object ? &static_cast<obj_header *>(object)->ext : nullptr;
}

ext_node **obj_ext_list(obj_ref ref) { return obj_ext_of(ref.object); }

ext_node *ext_get_or_add(void *object, int tag, size_t size) {
  ext_node **chain = obj_ext_of(object);
  if (!chain) return nullptr;
  if (ext_node *n = ext_find(chain, tag)) return n;
  ext_node *n = ext_new(tag, size);
  if (!n) return nullptr;
  auto *hdr = static_cast<obj_header *>(object);
  // Fields need fld_ext_add so that tag_bits follows the chain; other kinds have no such bits.
  ext_node *added = hdr->kind == OBJ_FIELD ? fld_ext_add(static_cast<fld_record *>(object), n)
                                           : ext_add(chain, n);
  if (!added) sm_ffree(n);
  return added;
}

// Frees the nodes alone: anything a payload points at must be released beforehand, and the
// caller's chain pointer is not cleared.
void ext_free_chain(ext_node *node) {
  while (node) {
    ext_node *next = node->next;
    sm_ffree(node);
    node = next;
  }
}

// Tag-25 nodes carry their key (a property id) as the first payload word.
struct ext_occ_node {
  ext_node node;
  int32_t key;
};

// Several tag-25 nodes can share a chain, one per key, so ext_remove, which goes by tag, cannot
// pick the right one. The unlinked node passes to the caller.
ext_node *ext_occ_node_unlink(void *object, int32_t key) {
  ext_node **chain = obj_ext_of(object);
  ext_head *h = head_of(chain);
  if (!h) return nullptr;
  ext_node **link = &h->node.next;
  while (*link && !((*link)->tag == EXT_OCC_PROP &&
                    reinterpret_cast<ext_occ_node *>(*link)->key == key))
    link = &(*link)->next;
  ext_node *n = *link;
  if (!n) return nullptr;
  *link = n->next;
  int slot = slot_of(EXT_OCC_PROP);
  // If the slot referred to this node, it moves on to the next tag-25 node, or to null, so that
  // ext_find still reaches the remaining ones.
  if (h->slots[slot] == n) {
    ext_node *m = n->next;
    while (m && m->tag != EXT_OCC_PROP) m = m->next;
    h->slots[slot] = m;
  }
  n->next = nullptr;
  return n;
}

void ext_occ_nodes_free(void *object) {
  ext_node **chain = obj_ext_of(object);
  ext_head *h = head_of(chain);
  if (!h) return;
  ext_node **link = &h->node.next;
  while (*link) {
    if ((*link)->tag == EXT_OCC_PROP) {
      // After the unlink, link already refers to the following node, so it advances only past
      // nodes that are kept.
      ext_node *n = *link;
      *link = n->next;
      prop_occ_close(reinterpret_cast<prop_occ_node *>(n));  // its values' store
      sm_ffree(n);
    } else {
      link = &(*link)->next;
    }
  }
  h->slots[slot_of(EXT_OCC_PROP)] = nullptr;
}

// Returns a zeroed record with its header filled in, or null for a kind not listed or when memory
// runs out. Linking it into the screen's lists is left to the caller.
void *obj_new(uint32_t kind, scr_record *screen) {
  size_t size = 0;
  switch (kind) {
    case OBJ_SCREEN: size = sizeof(scr_record); break;
    case OBJ_GROUP: size = sizeof(grp_record); break;
    case OBJ_FIELD: size = sizeof(fld_record); break;
    case OBJ_TEXT: size = sizeof(obj_display_text); break;
    case OBJ_BOX: size = sizeof(obj_box); break;
    case OBJ_MAIL: size = sizeof(obj_header); break;
    case OBJ_TVIEW: size = sizeof(obj_table_view); break;
    case OBJ_SYNC: size = sizeof(grp_sync); break;
    default: return nullptr;
  }
  auto *hdr = static_cast<obj_header *>(mem_zalloc(size));
  if (!hdr) return nullptr;
  hdr->kind = kind;
  // A screen is its own screen, so the argument is ignored for that kind.
  hdr->screen = kind == OBJ_SCREEN ? reinterpret_cast<scr_record *>(hdr) : screen;
  return hdr;
}

// Does not free the record. Call it while the object and its chain are still intact, since the
// watchers hang on the chain and receive the object.
void obj_teardown(void *object) {
  if (!object) return;
  obj_ids_release(object);
  obj_watch_fire(object);
  tab_detach_from_card(object);
}

obj_watcher *obj_watch_destroy(void *object, obj_watch_fn callback, void *data) {
  ext_node **chain = obj_ext_of(object);
  if (!chain || !callback) return nullptr;
  auto *wn = reinterpret_cast<watch_node *>(ext_find(chain, EXT_WATCHERS));
  bool fresh = false;
  if (!wn) {
    wn = reinterpret_cast<watch_node *>(ext_new(EXT_WATCHERS, sizeof(watch_node)));
    if (!wn) return nullptr;
    wn->object = object;
    fresh = true;
  }
  auto *w = static_cast<obj_watcher *>(mem_zalloc(sizeof(obj_watcher)));
  if (!w) {
    if (fresh) sm_ffree(wn);
    return nullptr;
  }
  // The node joins the chain only after both allocations have succeeded, so a failure leaves the
  // object without an empty watcher node.
  if (fresh && !ext_add(chain, &wn->node)) {
    sm_ffree(wn);
    sm_ffree(w);
    return nullptr;
  }
  w->callback = callback;
  w->data = data;
  // New watchers go to the front, so they fire newest first.
  w->next = wn->first;
  if (w->next) w->next->back = &w->next;
  w->back = &wn->first;
  wn->first = w;
  return w;
}

// Only for a watcher that has not finished firing: obj_watch_fire frees each one after its
// callback, and the handle is dead from then on.
void obj_watch_cancel(obj_watcher *watcher) {
  if (!watcher) return;
  if (watcher->firing) return;  // cancelled from its own callback
  if (watcher->back) *watcher->back = watcher->next;
  if (watcher->next) watcher->next->back = watcher->back;
  sm_ffree(watcher);
}

void obj_watch_fire(void *object) {
  ext_node **chain = obj_ext_of(object);
  auto *wn = reinterpret_cast<watch_node *>(ext_find(chain, EXT_WATCHERS));
  if (!wn) return;
  obj_destroy_event event{2, object};
  // The head is read afresh each time round, so a callback may cancel other watchers or add one;
  // an added watcher goes to the front and fires next.
  while (wn->first) {
    obj_watcher *w = wn->first;
    wn->first = w->next;
    if (w->next) w->next->back = &wn->first;
    w->next = nullptr;
    // The watcher is off the list now; a cancel from inside its callback
    // must neither touch the list nor free it a second time.
    obj_watcher *detached = nullptr;
    w->back = &detached;
    w->firing = true;
    w->callback(&event, w->data);
    sm_ffree(w);
  }
  // The node goes last because callbacks that add or cancel watchers still use its list.
  ext_remove(chain, EXT_WATCHERS, 1);
}

}  // extern "C"
