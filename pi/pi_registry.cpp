// The deferred-work registry and its flush.
#include "pi/layout/pi_layout.h"
#include "pi/pi_registry.h"

#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_pending.h"
#include "pi/pi_state.h"
#include "pi/pi_status.h"
#include "pi/pi_menus.h"
#include "foundation/hooks/splitter.h"
#include "screen/fonts.h"
#include "screen/objects.h"

namespace {

// Collects work per form and kind in linked lists and carries it out kind by kind in
// pi_sync_flush, which takes an entry off its list, works on it, then frees it or puts it aside.
// Nested flushes share the same lists, so a state bit on the form keeps an inner flush away from a
// form an outer one is working on. Entries put aside return to the front of their lists at the end
// of the flush. Property changes take a separate route and go straight to the handler for the
// object's kind; small stack-like lists of object pointers are kept here too.
constexpr int kTooltipProperty = 3138;
constexpr uint32_t kOptionStatusSync = 0x1;  // driver option bit 0

pi_pres_state &pres() { return *fw::pi::state().pres_state; }

pi_registry_list &list_of(int kind) { return pres().lists[kind]; }

void append(pi_registry_list &l, pi_registry_entry *e) {
  e->next = nullptr;
  e->previous = l.tail;
  if (l.tail) l.tail->next = e;
  else l.head = e;
  l.tail = e;
}

// The entry must be in this very list: without neighbours it overwrites head and tail, which would
// empty a list it does not belong to. Nothing is freed.
void unlink_from(pi_registry_list &l, pi_registry_entry *e) {
  if (e->previous) e->previous->next = e->next;
  else l.head = e->next;
  if (e->next) e->next->previous = e->previous;
  else l.tail = e->previous;
  e->previous = e->next = nullptr;
}

bool live_window(const pi_form_rec *f) { return f && (f->state & PI_FS_WINDOW) && !(f->state & PI_FS_CLOSED); }

// One kind's work on one entry. Answers whether the form was freed, and sets
// `postpone` when the entry is to wait for the next flush.
bool do_work(int kind, pi_registry_entry *e, bool &postpone) {
  pi_form_rec *f = e->form;
  switch (kind) {
    case PI_REG_HIDE: pi_form_hide(f); return false;
    case PI_REG_REFRESH:
      // A refresh during rescaling is kept for the next flush instead of being dropped.
      if (f && (f->state & PI_FS_RESCALING)) {
        postpone = true;
        return false;
      }
      if (live_window(f)) pi_form_refresh_all(f);
      return false;
    // A nonzero answer means the form is gone, and the flush must not touch it again.
    case PI_REG_CREATE: return pi_form_create_step(f) != 0;
    case PI_REG_MENUS: pi_menu_bars_apply(f); return false;
    case PI_REG_STATUS:
      if (live_window(f)) pi_status_send(f);
      return false;
    case PI_REG_GEOMETRY:
      if (live_window(f) && splitter_hook) splitter_hook(SPLIT_OP_RECALC, 0, f);
      // Tested anew because the hook has run in between; a form it closed gets no layout.
      if (live_window(f)) {
        pi_window_geometry(f, static_cast<pi_geometry_entry *>(e->data));
        pi_stretch_layout_areas(f);
      }
      return false;
    case PI_REG_SHRINK:
      if (live_window(f) && e->data) {
        // The data points to a variable holding the function, so the function called is the one
        // stored there at flush time.
        auto fn = *static_cast<void (**)(pi_form_rec *)>(e->data);
        if (fn) fn(f);
      }
      return false;
    case PI_REG_SHOW: pi_form_show(f); return false;
    // The id saved at registration is passed along, so the call does not depend on the form still
    // having its screen.
    case PI_REG_DESTROY: pi_form_destroy(f, e->window_id); return true;
    default: return false;
  }
}

void once_per_flush() {
  pi_menus_flush();
  pi_driver_call(PI_OP_TOOLBAR_SYNC, 0, nullptr);
  pi_status_send(nullptr);
  pi_msgbox_show_held();
  pi_active_form_update();
  pi_follow_cursor();
  pi_caret_flush();
}

// Postponed entries go in front of what is left, so they run first next time.
void requeue_postponed() {
  pi_pres_state &p = pres();
  for (int k = 0; k < PI_REG_KINDS; ++k) {
    pi_registry_list &later = p.postponed[k];
    if (!later.head) continue;
    pi_registry_list &l = p.lists[k];
    // With A and B put aside and C still waiting, the list becomes A, B, C.
    later.tail->next = l.head;
    if (l.head) l.head->previous = later.tail;
    else l.tail = later.tail;
    l.head = later.head;
    // The entries now belong to the waiting list; leaving them here too would link them in twice.
    later = {};
  }
}

}  // namespace

extern "C" {

int pi_update_registry(pi_form_rec *form, int kind) {
  if (kind < 0 || kind >= PI_REG_KINDS) return -1;
  // A request already waiting counts as success, so repeated notifications cost one piece of work.
  // An entry being worked on is off the list, so a request made meanwhile gets a new entry.
  if (pi_registry_find(form, kind)) return 0;
  auto *e = static_cast<pi_registry_entry *>(sm_fmalloc(sizeof(pi_registry_entry)));
  if (!e) return -1;
  *e = pi_registry_entry{};
  e->form = form;
  if (form) e->window_id = pi_window_id(form->screen);
  append(list_of(kind), e);
  return 0;
}

pi_registry_entry *pi_registry_find(pi_form_rec *form, int kind) {
  if (kind < 0 || kind >= PI_REG_KINDS) return nullptr;
  for (pi_registry_entry *e = list_of(kind).head; e; e = e->next)
    if (e->form == form) return e;
  return nullptr;
}

// Only detaches the entry from the waiting list; the caller then owns it and releases it with
// pi_registry_free.
void pi_registry_unlink(pi_registry_entry *entry, int kind) {
  if (entry && kind >= 0 && kind < PI_REG_KINDS) unlink_from(list_of(kind), entry);
}

void pi_registry_free(pi_registry_entry *entry, int kind) {
  if (!entry) return;
  // Geometry entries own their data; for other kinds it is left alone, so the kind must be the one
  // the entry was filed under.
  if (kind == PI_REG_GEOMETRY) sm_ffree(entry->data);
  sm_ffree(entry);
}

void pi_registry_drop_form(pi_form_rec *form) {
  pi_pres_state &p = pres();
  for (int k = 0; k < PI_REG_KINDS; ++k) {
    for (pi_registry_list *l : {&p.lists[k], &p.postponed[k]}) {
      for (pi_registry_entry *e = l->head; e;) {
        // Read before the entry may be freed. The entry a flush is working on is in neither list,
        // so it is not freed here a second time.
        pi_registry_entry *next = e->next;
        if (e->form == form) {
          unlink_from(*l, e);
          pi_registry_free(e, k);
        }
        e = next;
      }
    }
  }
}

int pi_sync_flush(void) {
  pi_pres_state &p = pres();
  ++p.flushing;
  for (int k = 0; k < PI_REG_KINDS; ++k) {
    pi_registry_list &l = p.lists[k];
    // The head is read afresh each time, so work of this kind added during the loop is done in the
    // same flush, while work for an earlier kind waits for the next.
    while (pi_registry_entry *e = l.head) {
      unlink_from(l, e);
      pi_form_rec *f = e->form;
      if (f && (f->state & PI_FS_WORKING)) {
        // An outer flush works on this form: its work waits for the next
        // flush rather than being lost (a lost destroy would leak the form).
        append(p.postponed[k], e);
        // Ends this kind's pass; the entries behind stay listed and later follow the postponed
        // one, keeping their order.
        break;
      }
      // Set before the work starts, since the work itself may lead to another flush.
      if (f) f->state |= PI_FS_WORKING;
      bool postpone = false;
      const bool freed = do_work(k, e, postpone);
      // After a create or destroy that freed the form, f dangles, so neither its screen nor its
      // state may be read.
      if (!freed && f) {
        // Font changes marked on the screen's objects (a container's font
        // passed down) reach their widgets now, one pass for all of them.
        if (f->screen) scr_font_flush(f->screen);
        f->state &= ~PI_FS_WORKING;
      }
      // Goes to the separate list because the loop above would otherwise pick it up again without
      // end.
      if (postpone) append(p.postponed[k], e);
      else pi_registry_free(e, k);
    }
  }
  once_per_flush();
  requeue_postponed();
  --p.flushing;
  return 0;
}

int pi_status_flush(void) {
  pi_registry_list &l = list_of(PI_REG_STATUS);
  while (pi_registry_entry *e = l.head) {
    unlink_from(l, e);
    // The window may have closed since the request was made; its entry is then freed without
    // sending.
    if (live_window(e->form)) pi_status_send(e->form);
    pi_registry_free(e, PI_REG_STATUS);
  }
  pi_status_send(nullptr);
  // With this option each live window on the stack is synced from the top down, before the call
  // without a form whose answer is returned.
  if (fw::pi::state().driver_options->flags & kOptionStatusSync) {
    for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s)) {
      pi_form_rec *f = pi_form_of(s);
      if (live_window(f)) pi_driver_call(PI_OP_STATUS_SYNC, 0, f);
    }
  }
  return pi_driver_call(PI_OP_STATUS_SYNC, 0, nullptr);
}

int pi_object_prop_changed(int property, int kind, void *object) {
  // The driver gets the first chance at a tooltip; only the answer -14 passes the change on to the
  // handlers below.
  if (property == kTooltipProperty && pi_driver_call(PI_OP_TOOLTIPS_ADD, 0, object) != -14) return 0;
  if (!object) return 0;
  switch (kind) {
    case OBJ_SCREEN: pi_form_prop_changed(pi_form_of(static_cast<scr_record *>(object)), property - 3072); break;
    case OBJ_FIELD: {
      auto *field = static_cast<fld_record *>(object);
      // Attributes count from 3072, so property 3087 is attribute 15, one of those that make the
      // geometry stale.
      const int attribute = property - 3072;
      pi_field_node_prop_changed(static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field)), attribute);
      // A field's position or spacing changed: its screen's geometry is stale.
      if ((attribute == 15 || attribute == 16 || attribute == 17) && field->screen)
        field->screen->sflags |= SF_GEOMETRY_CHANGED;
      break;
    }
    case OBJ_TEXT:
      pi_label_prop_changed(pi_label_record(static_cast<obj_display_text *>(object)), property - 3072);
      break;
    case OBJ_BOX:
      pi_box_prop_changed(pi_graphic_record(static_cast<obj_box *>(object)), property - 3072);
      break;
    default: break;
  }
  return 0;
}

int pi_list_push(pi_list_cell **list, void *object) {
  if (!list) return -1;
  auto *c = static_cast<pi_list_cell *>(sm_fmalloc(sizeof(pi_list_cell)));
  if (!c) return -1;
  // Goes in front without a search for duplicates, so pi_list_pop returns the newest object first.
  c->object = object;
  c->next = *list;
  *list = c;
  return 0;
}

pi_list_cell *pi_list_find(pi_list_cell *list, void *object) {
  for (; list; list = list->next)
    if (list->object == object) return list;
  return nullptr;
}

int pi_list_pop(pi_list_cell **list, void **object) {
  if (!list || !*list) return -2;
  pi_list_cell *c = *list;
  *list = c->next;
  // A caller that passes null just discards the object pointer.
  if (object) *object = c->object;
  sm_ffree(c);
  return 0;
}

void pi_list_remove(pi_list_cell **list, void *object) {
  if (!list) return;
  // Walking the links rather than the cells lets the head be removed like any other cell. Every
  // match goes, and the objects themselves are not freed.
  for (pi_list_cell **at = list; *at;) {
    if ((*at)->object == object) {
      pi_list_cell *c = *at;
      *at = c->next;
      sm_ffree(c);
    } else {
      at = &(*at)->next;
    }
  }
}

}

namespace fw::pi {
void registry_reset() {
  pi_globals &g = state();
  if (!g.pres_state) return;
  for (int k = 0; k < PI_REG_KINDS; ++k) {
    for (pi_registry_list *l : {&g.pres_state->lists[k], &g.pres_state->postponed[k]}) {
      while (pi_registry_entry *e = l->head) {
        unlink_from(*l, e);
        // A closed form waiting for its destruction is held here alone.
        pi_form_rec *closed = k == PI_REG_DESTROY ? e->form : nullptr;
        // The form pointer was saved above because the entry holding it is freed here; the waiting
        // work itself is not carried out.
        pi_registry_free(e, k);
        if (closed) pi_form_free(closed);
      }
    }
  }
  *g.pres_state = pi_pres_state{};
}
}  // namespace fw::pi
