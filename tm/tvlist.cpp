// Traversal lists: the table views of a tree in the orders the command
// walks and the SQL generator use them. Links are followed in the current
// screen's field-number order; a tree deeper than 80 levels below its start
// is refused with DM_MAX_DEPTH.
#include <cstring>

#include "dbms/dbms.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"
#include "tm/tm_internal.h"

namespace {

using fw::tm::kMaxDepth;

// Fills linked lists by recursing depth first over the screen's links, with one walk for each kind
// of order. The opening functions allocate a list, run a walk that appends through tm_tvlist_add,
// and end in finish, so a caller gets either a whole list or null with a code. The reader then
// steps with tm_tvlist_next, may ask for the level of the entry just returned, and frees the list.
// Entries copy the view names but only borrow the links, which can vanish with their screen.
scr_record *screen() { return exe_current_screen(); }

bool link_type_is(fld_record *link, const char *type) {
  const char *t = tm_obj_prop(link, DM_LTYPE, 0);
  return t && rt_strnicmp(t, type, -1) == 0;
}

// Calls fn(child, link) for each link of the screen whose parent is `name`;
// stops at the first nonzero answer.
template <typename Fn>
int for_each_child(const char *name, Fn fn) {
  for (fld_record *l = tm_first_link(screen()); l; l = tm_next_link(l))
    if (const char *child = tm_link_child_of(name, l))
      if (int rc = fn(child, l)) return rc;
  return 0;
}

// Lists the start and the views reached through "seq" links. Other views are left out but still
// searched, and level counts listed ancestors only: if A leads by "srv" to B and B by "seq" to C,
// A gets level 0, B no entry and C level 1.
struct OpenWalk {
  tm_tvlist *list;
  int level = 0;
  bool first = true;

  int visit(const char *name, fld_record *link, int depth) {
    // The limit also ends the recursion when links form a circle.
    if (depth > kMaxDepth) return DM_MAX_DEPTH;
    // A name without an object drops its whole subtree and is no error, so an unknown start gives
    // an empty list and 0.
    if (!tm_find_object(name)) return 0;
    bool added = !link || first || link_type_is(link, "seq");
    if (added) {
      if (int rc = tm_tvlist_add(list, name, link, level)) return rc;
      first = false;
      ++level;
    }
    int rc = for_each_child(name, [&](const char *child, fld_record *l) { return visit(child, l, depth + 1); });
    if (added) --level;
    return rc;
  }
};

// Follows unbroken chains of "srv" links from the start; any other link cuts off everything below
// it. Here the level equals the depth.
int build_visit(tm_tvlist *list, const char *name, fld_record *link, int depth) {
  if (depth > kMaxDepth) return DM_MAX_DEPTH;
  if (!tm_find_object(name)) return 0;
  if (int rc = tm_tvlist_add(list, name, link, depth)) return rc;
  return for_each_child(name, [&](const char *child, fld_record *l) {
    return link_type_is(l, "srv") ? build_visit(list, child, l, depth + 1) : 0;
  });
}

// Puts each view between the children that must precede it and those that follow. If A has child B
// with the property set to no and child C without it, the order is B, A, C.
struct SaveOrderWalk {
  tm_tvlist *list;
  int property;

  // Parent first unless the link through which the table view is reached says otherwise.
  bool parent_first(fld_record *link) {
    const char *p = link ? tm_obj_prop(link, property, 0) : nullptr;
    return !p || tm_is_yes(p);
  }

  int visit(const char *name, fld_record *link, int pass, int depth) {
    if (depth > kMaxDepth) return DM_MAX_DEPTH;
    if (!tm_find_object(name)) return 0;
    // Pass 0 takes only views that go before their parent and pass 1 only the rest, so a link met
    // in both passes is listed in one of them.
    if ((pass == 0) == parent_first(link)) return 0;
    if (int rc = for_each_child(name, [&](const char *c, fld_record *l) { return visit(c, l, 0, depth + 1); }))
      return rc;
    if (int rc = tm_tvlist_add(list, name, link, -1)) return rc;
    return for_each_child(name, [&](const char *c, fld_record *l) { return visit(c, l, 1, depth + 1); });
  }
};

tm_tvlist *new_list() {
  auto *list = static_cast<tm_tvlist *>(mem_zalloc(sizeof(tm_tvlist)));
  if (!list) sm_fqui_msg(SM_MALLOC, nullptr);
  return list;
}

// On failure the partly filled list is freed and the caller's pointer set to null.
int finish(tm_tvlist **out, tm_tvlist *list, int rc) {
  if (rc) {
    tm_tvlist_free(list);
    list = nullptr;
  }
  *out = list;
  return rc;
}

}  // namespace

extern "C" {

int tm_tvlist_add(tm_tvlist *list, const char *name, void *link, int level) {
  if (!list) {
    sm_fqui_msg(DM_BAD_ARGS, nullptr);
    return DM_BAD_ARGS;
  }
  auto *e = static_cast<tm_tvlist_entry *>(mem_zalloc(sizeof(tm_tvlist_entry)));
  if (!e) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return SM_MALLOC;
  }
  fw::tm::copy_name(e->name, name);
  e->link = link;
  e->level = level;
  if (list->tail) list->tail->next = e;
  else list->head = list->cursor = e;
  list->tail = e;
  // The cursor is null here once a reader has passed the end; the new entry then becomes the next
  // one read.
  if (!list->cursor) list->cursor = e;
  ++list->count;
  return 0;
}

int tm_tvlist_open(tm_tvlist **out, const char *start, void *link) {
  tm_tvlist *list = new_list();
  if (!list) return finish(out, list, SM_MALLOC);
  OpenWalk walk{list};
  return finish(out, list, walk.visit(start, static_cast<fld_record *>(link), 0));
}

int tm_tvlist_build(tm_tvlist **out, const char *start, void *link) {
  tm_tvlist *list = new_list();
  if (!list) return finish(out, list, SM_MALLOC);
  return finish(out, list, build_visit(list, start, static_cast<fld_record *>(link), 0));
}

// Kinds 1, 2 and 3 choose the delete, insert and update property; another value falls back to the
// delete one.
int tm_tvlist_save_order(tm_tvlist **out, const char *start, void *link, int kind) {
  static const int kProps[] = {DM_DELPFIRST, DM_INSPFIRST, DM_UPDPFIRST};
  tm_tvlist *list = new_list();
  if (!list) return finish(out, list, SM_MALLOC);
  SaveOrderWalk walk{list, kProps[kind >= 1 && kind <= 3 ? kind - 1 : 0]};
  auto *l = static_cast<fld_record *>(link);
  // The start is subject to the pass test too, so both passes are tried and one of them does the
  // work.
  int rc = walk.visit(start, l, 0, 0);
  if (rc == 0) rc = walk.visit(start, l, 1, 0);
  return finish(out, list, rc);
}

// Moves the cursor on and remembers the returned entry as current. The name points into that
// entry, so it must be copied if needed after the list is freed.
void tm_tvlist_next(tm_tvlist *list, const char **name, void **link) {
  tm_tvlist_entry *e = list ? list->cursor : nullptr;
  if (list) {
    list->current = e;
    if (e) list->cursor = e->next;
  }
  if (name) *name = e ? e->name : nullptr;
  if (link) *link = e ? e->link : nullptr;
}

int tm_tvlist_level(tm_tvlist *list) { return list && list->current ? list->current->level : -1; }

void tm_tvlist_free(tm_tvlist *list) {
  if (!list) return;
  while (tm_tvlist_entry *e = list->head) {
    list->head = e->next;
    sm_ffree(e);
  }
  sm_ffree(list);
}

}  // extern "C"
