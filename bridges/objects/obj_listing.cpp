// Object listings: the members of a screen, group, grid, box, tab deck or
// card, table view or synchronised group, by id in the screen's walk order.
#include "bridges/objects/obj_listing.h"

#include <new>
#include <vector>

#include "display/grids.h"
#include "display/object_rect.h"
#include "display/tab_decks.h"
#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

// The card field an object lies on directly, or null.
fld_record *card_under(void *object) {
  tab_card *c = tab_card_of_widget(object);
  return c ? c->card : nullptr;
}

// 1 when the object lies on the card, directly or on a card of a deck
// nested on it.
bool on_card(void *object, fld_record *card) {
  // Climbs from card to enclosing deck to the card beneath that deck. For a field on card B, whose
  // deck lies on card A, the first pass finds B and the second finds A. The limit of 64 ends the
  // climb even if the links form a loop.
  for (int depth = 0; object && depth < 64; ++depth) {
    fld_record *c = card_under(object);
    if (!c) return false;
    if (c == card) return true;
    object = tab_deck_of_card(c);
  }
  return false;
}

// 1 when the object is a card of the deck or lies on one of its cards,
// nested decks included.
bool in_deck(void *object, obj_box *deck) {
  auto *h = static_cast<obj_header *>(object);
  for (int depth = 0; object && depth < 64; ++depth) {
    fld_record *card = nullptr;
    // Only the starting object may itself be a card, in which case its own deck is tested first;
    // later passes hold decks, which are looked up by the card they lie on.
    if (h->kind == OBJ_FIELD && static_cast<fld_record *>(object)->widget_type == WT_TAB_CARD && depth == 0)
      card = static_cast<fld_record *>(object);
    else
      card = card_under(object);
    if (!card) return false;
    obj_box *d = tab_deck_of_card(card);
    if (!d) return false;
    if (d == deck) return true;
    object = d;
    h = static_cast<obj_header *>(object);
  }
  return false;
}

struct Walk {
  void *container;
  uint32_t kind;
  std::vector<void *> members;
};

bool is_member(const Walk &w, int kind, void *object) {
  if (object == w.container) return false;
  switch (w.kind) {
    case OBJ_SCREEN: return kind != OBJ_SCREEN;
    case OBJ_GROUP: {
      // The kind must be tested before the cast, since only a field has the record layout read
      // below.
      if (kind != OBJ_FIELD) return false;
      auto *link = reinterpret_cast<fld_group_link *>(
          ext_find(&static_cast<fld_record *>(object)->ext, EXT_GROUP_LINK));
      return link && link->group == w.container;
    }
    case OBJ_TVIEW: {
      if (kind != OBJ_FIELD) return false;
      auto *link =
          reinterpret_cast<fld_tview_link *>(ext_find(&static_cast<fld_record *>(object)->ext, EXT_TVIEW));
      return link && link->tview == w.container;
    }
    case OBJ_SYNC: {
      if (kind != OBJ_FIELD) return false;
      auto *f = static_cast<fld_record *>(object);
      return f->scroll && f->scroll->sync == w.container;
    }
    // The container is a tab card here, because container_kind lets no other field through.
    case OBJ_FIELD: return on_card(object, static_cast<fld_record *>(w.container));
    case OBJ_BOX: {
      auto *box = static_cast<obj_box *>(w.container);
      if (box->bflags & BF_GRID) return kind == OBJ_FIELD && grid_of_member(static_cast<fld_record *>(object)) == box;
      if (box->bflags & BF_DECK) return in_deck(object, box);
      if (box->bflags & BF_BOX) {
        if (kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) return false;
        // An object whose container is reported as a grid or deck is not counted as the box's own
        // member.
        return disp_container_of(object, BF_BOX | BF_GRID | BF_DECK) == box;
      }
      return false;
    }
    default: return false;
  }
}

int collect(int kind, void *object, void *data) {
  auto *w = static_cast<Walk *>(data);
  // Growing the vector may throw; the exception passes through scr_walk to the handler in
  // sm_list_objects_start.
  if (is_member(*w, kind, object)) w->members.push_back(object);
  return 0;
}

// The kind a container is listed as: a field only when it is a tab card.
uint32_t container_kind(void *object) {
  auto *h = static_cast<obj_header *>(object);
  uint32_t kind = h->kind == OBJ_FIELD_BY_ID ? OBJ_FIELD : h->kind;
  // This value matches no case in is_member, so listing an ordinary field succeeds with an empty
  // listing.
  if (kind == OBJ_FIELD && static_cast<fld_record *>(object)->widget_type != WT_TAB_CARD) return UINT32_MAX;
  return kind;
}

obj_listing *listing_of(int id) {
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
  // The kind is checked before the cast, so the id of some other object counts as unknown.
  if (!r || r->kind != OBJ_LISTING || !r->object) return nullptr;
  return static_cast<obj_listing *>(r->object);
}

void listing_free(obj_listing *l) {
  // The id is released and the watchers told while the listing is still intact; its memory goes
  // last.
  obj_ids_release(l);
  obj_watch_fire(l);
  ext_free_chain(l->ext);
  delete[] l->ids;
  delete l;
}

}  // namespace

extern "C" {

int sm_list_objects_start(int container_id) {
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, container_id);
  if (!r || !r->object) return PR_E_OBJID;
  void *container = r->object;
  auto *h = static_cast<obj_header *>(container);
  scr_record *screen = h->kind == OBJ_SCREEN ? static_cast<scr_record *>(container) : h->screen;
  if (!screen) return PR_E_OBJID;
  Walk w{container, container_kind(container), {}};
  try {
    scr_walk(screen, collect, &w);
  } catch (const std::bad_alloc &) {
    return PR_E_MALLOC;
  }
  auto *l = new (std::nothrow) obj_listing{};
  if (!l) return PR_E_MALLOC;
  l->kind = OBJ_LISTING;
  l->screen = screen;
  l->container = container;
  l->count = static_cast<int>(w.members.size());
  // At least one element is allocated, even for an empty container.
  l->ids = new (std::nothrow) int[w.members.empty() ? 1 : w.members.size()];
  if (!l->ids) {
    delete l;
    return PR_E_MALLOC;
  }
  for (int i = 0; i < l->count; ++i) {
    // Ids are fixed now, so the listing is a snapshot: objects added to the container later do not
    // appear in it.
    const int id = obj_id_of(PROP_SPACE_API, w.members[size_t(i)]);
    if (id < 0) {
      listing_free(l);
      return id;
    }
    l->ids[i] = id;
  }
  const int id = obj_id_get(PROP_SPACE_API, OBJ_LISTING, l);
  if (id < 0) listing_free(l);
  return id;
}

int sm_list_objects_next(int listing_id) {
  obj_listing *l = listing_of(listing_id);
  if (!l) return PR_E_OBJID;
  // The listing ends on the call after the last member. With two members, the third call returns
  // -1 and frees it, and a fourth gets -3. A caller that stops earlier must call
  // sm_list_objects_end.
  if (l->next >= l->count) {
    listing_free(l);
    return -1;
  }
  return l->ids[l->next++];
}

int sm_list_objects_count(int listing_id) {
  obj_listing *l = listing_of(listing_id);
  return l ? l->count - l->next : PR_E_OBJID;
}

void obj_listing_free(void *listing) {
  if (listing) listing_free(static_cast<obj_listing *>(listing));
}

int sm_list_objects_end(int listing_id) {
  obj_listing *l = listing_of(listing_id);
  if (!l) return PR_E_OBJID;
  listing_free(l);
  return 0;
}

}  // extern "C"
