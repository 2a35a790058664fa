// PENDING: the report component tree (components.cpp: allocation, the
// property store, walks, streams, copies and deletes) replaces this file.
// Until it lands these are the least the report-writer properties and the
// control callback need: components with their property arrays and child
// lists, the property store, names, finding, freeing and deleting.
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "report/engine/components.h"
#include "report/engine/format_screen.h"
#include "screen/edits.h"

namespace {

// Builds, searches, edits and frees trees of report components. Siblings are chained through next
// and children hang in three lists, so the walks loop along siblings and recurse into children. A
// component's kind fixes how many string and integer properties it has, and the setters and
// getters check an id against those counts before they touch an array. Deleting starts from the
// owner screen's root link, so it works only once the tree's owner has been set.
struct KindShape {
  int16_t strings, ints;
};
KindShape shape(int kind) {
  switch (kind) {
    case RWC_FORMAT: return {5, 3};
    case RWC_DETAIL: return {3, 2};
    case RWC_GROUP: return {2, 1};
    case RWC_ACTION: return {3, 3};
    default: return {0, 0};
  }
}

char *dup(const char *s) {
  if (!s) return nullptr;
  size_t n = std::strlen(s) + 1;
  auto *p = static_cast<char *>(sm_fmalloc(n));
  if (p) std::memcpy(p, s, n);
  return p;
}

// Where an id's index lies in the component's arrays; false for another kind
// or an index out of range.
bool slot_ok(const rw_component *c, uint32_t id, int value_kind) {
  // An id holds the component kind in bits 0-7, the value kind in bits 8-15 and the index above
  // them. For example, (3 << 16) | (RWV_STRING << 8) | RWC_DETAIL gives index 3 and is refused,
  // because a detail has strings 0 to 2.
  if (!c || static_cast<int>(id & 0xFF) != c->kind) return false;
  int vk = static_cast<int>((id >> 8) & 0xFF);
  int index = static_cast<int>(id >> 16);
  if (vk != value_kind) return false;
  switch (vk) {
    case RWV_STRING: return index < c->nstrings;
    case RWV_INT: return index < c->nints;
    // Bits live in the flags word rather than in an array, so the limit does not depend on the
    // component kind.
    case RWV_BIT: return index < 32;
    default: return false;
  }
}

int visit_all(rw_component *c, int (*visitor)(int, void *, void *), void *data) {
  for (; c; c = c->next) {
    // Name components are not shown to the visitor, but their child lists are still walked.
    if (c->kind != RWC_NAME) {
      int r = visitor(OBJ_REPORT, c, data);
      if (r) return r;
    }
    for (rw_component *list : c->lists) {
      if (c->kind == RWC_FORMAT && list == c->lists[RWL_FIRST_DETAIL]) continue;
      if (int r = visit_all(list, visitor, data)) return r;
    }
  }
  return 0;
}

// Works on the address of the pointer that leads to a component, so a chain's head and a later
// sibling are unlinked the same way.
bool unlink_from(rw_component **link, rw_component *target) {
  for (; *link; link = &(*link)->next) {
    if (*link == target) {
      *link = target->next;
      // Without this, freeing the target would run on into siblings that stay in the tree.
      target->next = nullptr;
      return true;
    }
    for (int i = 0; i < 3; ++i)
      if (unlink_from(&(*link)->lists[i], target)) return true;
  }
  return false;
}

}  // namespace

extern "C" {

rw_component *rw_component_alloc(int kind) {
  if (kind < RWC_REPORT || kind > RWC_NAME) return nullptr;
  auto *c = static_cast<rw_component *>(sm_fmalloc(sizeof(rw_component)));
  if (!c) return nullptr;
  // Zeroing leaves the pointers null, which the failure path below and rw_tree_free rely on.
  std::memset(c, 0, sizeof *c);
  c->obj_kind = OBJ_REPORT;
  c->kind = static_cast<int16_t>(kind);
  c->record_size = static_cast<int16_t>(sizeof(rw_component));
  KindShape s = shape(kind);
  c->nstrings = s.strings;
  c->nints = s.ints;
  if (s.strings) c->strings = static_cast<char **>(std::calloc(s.strings, sizeof(char *)));
  if (s.ints) c->ints = static_cast<int *>(std::calloc(s.ints, sizeof(int)));
  // One array may fail while the other succeeds; freeing both is fine because std::free accepts
  // null.
  if ((s.strings && !c->strings) || (s.ints && !c->ints)) {
    std::free(c->strings);
    std::free(c->ints);
    sm_ffree(c);
    return nullptr;
  }
  return c;
}

void rw_tree_free(rw_component **link) {
  if (!link) return;
  // The link moves to the next sibling before the component is freed, so it never points at freed
  // memory and ends up null.
  while (rw_component *c = *link) {
    *link = c->next;
    for (int i = 0; i < 3; ++i) rw_tree_free(&c->lists[i]);
    obj_teardown(c);
    ext_free_chain(c->ext);
    for (int i = 0; i < c->nstrings; ++i) sm_ffree(c->strings[i]);
    std::free(c->strings);
    std::free(c->ints);
    sm_ffree(c->name);
    sm_ffree(c->brk.saved_value);
    sm_ffree(c->brk.value_text);
    sm_ffree(c);
  }
}

void rw_tree_set_owner(rw_component *tree, scr_record *owner) {
  for (rw_component *c = tree; c; c = c->next) {
    c->owner = owner;
    for (int i = 0; i < 3; ++i) rw_tree_set_owner(c->lists[i], owner);
  }
}

int rw_tree_find(void *object, int (*visitor)(int kind, void *component, void *data), void *data) {
  if (!object || !visitor) return 0;
  auto *h = static_cast<obj_header *>(object);
  // A component as start covers itself and its descendants but not its siblings; another object is
  // taken as a screen and its whole tree is walked.
  if (h->kind == OBJ_REPORT) {
    auto *c = static_cast<rw_component *>(object);
    if (c->kind != RWC_NAME)
      if (int r = visitor(OBJ_REPORT, c, data)) return r;
    for (int i = 0; i < 3; ++i)
      if (int r = visit_all(c->lists[i], visitor, data)) return r;
    return 0;
  }
  return visit_all(rw_screen_tree(static_cast<scr_record *>(object)), visitor, data);
}

void rw_component_delete(rw_component *component) {
  if (!component || !component->owner) return;
  rw_component **root = rw_screen_tree_link(component->owner);
  // A component not found under its owner's root is left alone, not freed.
  if (!root || !unlink_from(root, component)) return;
  rw_tree_free(&component);
}

rw_component *rw_component_copy_to_screen(scr_record *, rw_component *) { return nullptr; }

int rw_prop_set_str(rw_component *c, uint32_t id, const char *text) {
  if (!slot_ok(c, id, RWV_STRING)) return 1;
  // Copying before freeing keeps the old text when memory runs out, and lets a caller pass the
  // property's own current text.
  char *copy = text ? dup(text) : nullptr;
  if (text && !copy) return 1;
  int index = static_cast<int>(id >> 16);
  sm_ffree(c->strings[index]);
  c->strings[index] = copy;
  return 0;
}

int rw_prop_set_int(rw_component *c, uint32_t id, int value) {
  int vk = static_cast<int>((id >> 8) & 0xFF);
  // Any value kind but a bit is checked as an integer, so a string id is refused here.
  if (!slot_ok(c, id, vk == RWV_BIT ? RWV_BIT : RWV_INT)) return 1;
  int index = static_cast<int>(id >> 16);
  if (vk == RWV_BIT) {
    if (value)
      c->flags |= 1u << index;
    else
      c->flags &= ~(1u << index);
    return 0;
  }
  // The stream keeps 16 bits: a value it cannot keep is refused.
  if (value < -32768 || value > 32767) return 1;
  c->ints[index] = value;
  return 0;
}

const char *rw_prop_get_str(rw_component *c, uint32_t id) {
  if (!slot_ok(c, id, RWV_STRING)) return nullptr;
  return c->strings[id >> 16];
}

int rw_prop_get_int(rw_component *c, uint32_t id) {
  int vk = static_cast<int>((id >> 8) & 0xFF);
  // A refused id gives 0, which a caller cannot tell from a stored 0.
  if (!slot_ok(c, id, vk == RWV_BIT ? RWV_BIT : RWV_INT)) return 0;
  int index = static_cast<int>(id >> 16);
  return vk == RWV_BIT ? static_cast<int>((c->flags >> index) & 1u) : c->ints[index];
}

int rw_component_set_name(rw_component *c, const char *name) {
  if (!c) return -1;
  const char *n = name && *name ? name : nullptr;
  char *copy = n ? dup(n) : nullptr;
  if (n && !copy) return -1;
  // The edit is set before the name field changes, so a failure here leaves the old name in place.
  if (ext_edit_set_str(&c->ext, ED_NAMED, n) != 0) {
    sm_ffree(copy);
    return -1;
  }
  sm_ffree(c->name);
  c->name = copy;
  return 0;
}

}  // extern "C"
