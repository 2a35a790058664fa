// Component edits the core asks for: deleting, copying onto a screen,
// finding, and the one-line description used in error messages.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "report/engine/components.h"
#include "report/engine/screen_tree.h"

namespace {

// The link that points at `target` inside the chain at `link`, or null.
rw_component **find_link(rw_component **link, rw_component *target) {
  // Searches depth first and returns the address of the pointer that holds the target, either a
  // list head or a sibling's next, so the caller can unlink with one assignment and no special
  // case for the first element.
  for (; *link; link = &(*link)->next) {
    if (*link == target) return link;
    rw_component *c = *link;
    int lists = c->kind == RWC_FORMAT ? 3 : 2;  // the Format's first Detail is derived
    for (int i = 0; i < lists; ++i)
      if (rw_component **found = find_link(&c->lists[i], target)) return found;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// Does nothing for a component without an owner, or one found in neither the owner's tree nor its
// includes; such a component is not freed.
void rw_component_delete(rw_component *c) {
  if (!c || !c->owner) return;
  rw_component **tree = rw_screen_tree_link(c->owner);
  rw_component **link = tree ? find_link(tree, c) : nullptr;
  if (!link) {
    rw_component **includes = rw_screen_includes_link(c->owner);
    link = includes ? find_link(includes, c) : nullptr;
  }
  if (!link) return;
  *link = c->next;
  // With groups A, B, C in a row, deleting B makes C's prev_group point to A. This reads c->next,
  // so it must run before that field is cleared.
  if (c->kind == RWC_GROUP && c->next && c->next->kind == RWC_GROUP) c->next->prev_group = c->prev_group;
  // Cut off from its siblings, the component is freed as a chain of one; they now hang on the link
  // above.
  c->next = nullptr;
  rw_tree_free(&c);
  // A Format's first Detail may have been the one that went.
  if (tree) rw_tree_link_pass(tree);
}

rw_component *rw_component_copy_to_screen(scr_record *screen, rw_component *c) {
  if (!screen || !c) return nullptr;
  rw_component *rest = c->next;
  // The source is briefly detached so that the siblings after it stay out of the copy. Its next is
  // restored before the null check, so a failed copy leaves the source chain whole.
  c->next = nullptr;
  rw_component *copy = rw_tree_copy(c);
  c->next = rest;
  if (!copy) return nullptr;
  // Non-zero means the screen did not take the copy, which is then still ours to free.
  if (rw_screen_store_tree(screen, copy)) {
    rw_tree_free(&copy);
    return nullptr;
  }
  return copy;
}

// Carries the visitor and its data through the walk's single data pointer, since the callback
// captures nothing.
struct find_request {
  int (*visitor)(int, void *, void *);
  void *data;
};

int rw_tree_find(void *object, int (*visitor)(int kind, void *component, void *data), void *data) {
  if (!object || !visitor) return 0;
  rw_component *tree = nullptr;
  if (static_cast<obj_header *>(object)->kind == OBJ_SCREEN) {
    tree = rw_screen_tree(static_cast<scr_record *>(object));
  } else if (static_cast<obj_header *>(object)->kind == OBJ_REPORT) {
    tree = static_cast<rw_component *>(object);
  }
  if (!tree) return 0;
  find_request req{visitor, data};
  // The walk gets the address of a local root pointer, not the screen's own link.
  return rw_tree_walk(
      &tree,
      [](rw_component **l, int event, void *d) {
        auto *q = static_cast<find_request *>(d);
        if (event != RWW_ENTER || (*l)->kind == RWC_NAME) return 0;
        return q->visitor(OBJ_REPORT, *l, q->data);
      },
      &req);
}

char *rw_component_describe(rw_component *c) {
  if (!c) return nullptr;
  const char *word = nullptr;
  std::string detail;
  // A missing property becomes an empty string, because std::string must not be built from null.
  auto str = [&](uint32_t id) {
    const char *s = rw_prop_get_str(c, id);
    return std::string(s ? s : "");
  };
  switch (c->kind) {
    case RWC_REPORT: word = "Report"; break;
    case RWC_FORMAT: word = "Format"; break;
    case RWC_DETAIL: {
      word = c->ints[0] == RWD_SUBTYPE_DETAIL ? "Detail" : "Instance";
      switch (c->ints[1]) {
        case RWD_SQL: detail = "SQL "; break;
        case RWD_CURSOR: detail = "Cursor "; break;
        case RWD_RECEIVE: detail = "Receive "; break;
        case RWD_TM: detail = "TM "; break;
        case RWD_FUNCTION: detail = "Function "; break;
      }
      detail += str(RWP_DETAIL_STATEMENT);
      break;
    }
    case RWC_GROUP: word = "Group"; detail = str(RWP_GROUP_BREAK_ON); break;
    case RWC_ACTION:
      switch (c->ints[0]) {
        case RWA_PRINT: word = "Print"; break;
        case RWA_SUBREPORT: word = "Subreport"; break;
        case RWA_CALL_VAR:
        case RWA_CALL_FUNC: word = "Call"; break;
        case RWA_END_PAGE: word = "End Page"; break;
      }
      detail = str(RWP_ACTION_STRING);
      break;
  }
  std::string text;
  // No word was chosen: the kind, or an action's code, is not among the cases above.
  if (!word) {
    text = "Unknown";
  } else if (c->name && *c->name) {
    // A name wins over the detail: a Group named "g1" gives "Group: g1", an unnamed one breaking
    // on "city" gives "Group: city".
    text = std::string(word) + ": " + c->name;
  } else {
    text = std::string(word) + ": " + (detail.empty() ? "<Unnamed>" : detail);
  }
  return sm_strdup(text.c_str());
}

}  // extern "C"
