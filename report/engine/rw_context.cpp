// Data contexts: snapshots of the fields a group or page footer shows,
// swapped into the fields while the footer prints.
#include <cstring>

#include "executive/field_values.h"
#include "report/engine/component_props.h"
#include "report/engine/current_screen.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_values.h"
#include "report/engine/rw_widgets.h"

namespace {

// One saved field: its number and its text (owned).
struct saved_field {
  // Two records may name the same field, since nothing here filters out duplicates.
  int field;
  char *text;
};

// One saved group state word.
struct saved_group {
  rw_component *group;
  uint32_t state;
};

// The block of a type-8 handle.
struct rw_data_context {
  int kind;                  // PV_RW_GROUP_CONTEXT or PV_RW_PAGE_CONTEXT while taken; then 9999
  rw_stack_node *fields;     // saved_field records
  rw_stack_node *groups;     // saved_group records (page contexts)
  rw_handle format;          // the format whose screen holds the fields
};

rw_data_context *context_of(rw_handle h) {
  return static_cast<rw_data_context *>(rw_handle_get(RW_H_CONTEXT, h));
}

struct taking {
  rw_data_context *context;
  bool failed;
};

// Saves the present text of one widget's field when the widget's context attribute equals the
// context's current kind. The field supplying the value is preferred over the widget's own field
// number; a widget with neither is passed over.
int keep_widget(const rw_widget_set *set, int index, void *data) {
  auto *t = static_cast<taking *>(data);
  if (rw_widget_attr(set, index, PR_RW_CONTEXT, nullptr) != t->context->kind) return 0;
  if (rw_widget_attr(set, index, PR_RW_VALUE, nullptr) == PV_RW_PAGE_NUMBER) return 0;
  int field = rw_value_source(set, index);
  if (field <= 0) field = rw_widget_attr(set, index, RW_WA_FIELD_NUMBER, nullptr);
  if (field <= 0) return 0;
  const char *now = sm_fptr(field);
  saved_field saved{field, rw_strndup(now ? now : "", -1)};
  rw_stack_node *top = saved.text ? rw_stack_push(t->context->fields, &saved, sizeof saved) : t->context->fields;
  // An unchanged head means the push failed, and a failed text copy is steered into the same
  // branch. No record owns the text then, so it is freed here.
  if (top == t->context->fields) {
    rw_free(saved.text);
    t->failed = true;
    return 1;
  }
  t->context->fields = top;
  return 0;
}

}  // namespace

extern "C" {

// Runs with the format's screen current, because the fields are read from it by number. Returns 0
// for a component that is neither group nor format, and when a record could not be kept.
rw_handle rw_context_take(rw_handle instance, rw_component *component) {
  if (!component || (component->kind != RWC_GROUP && component->kind != RWC_FORMAT)) return 0;
  const rw_handle h = rw_handle_new(RW_H_CONTEXT, sizeof(rw_data_context));
  rw_data_context *c = context_of(h);
  if (!c) return 0;
  const bool group = component->kind == RWC_GROUP;
  c->kind = group ? PV_RW_GROUP_CONTEXT : PV_RW_PAGE_CONTEXT;
  c->format = rw_report_format_handle(instance);
  rw_component *actions = component->lists[group ? RWL_FOOT : RWL_FOOTER];
  fw::report::CurrentScreen current(rw_format_screen(c->format));
  taking t{c, false};
  rw_area_each_widget(c->format, nullptr, keep_widget, &t);
  // The first pass, tied to no action, matched widgets that name this context kind. From here
  // keep_widget matches the default kind, and only in areas the component's own footer Print
  // actions show.
  c->kind = PV_RW_DEFAULT_CONTEXT;
  for (rw_component *a = actions; a && !t.failed; a = a->next)
    if (a->nints > 0 && a->ints[0] == RWA_PRINT) rw_area_each_widget(c->format, a, keep_widget, &t);
  if (!group) {
    for (rw_component *g = rw_report_groups(instance); g && !t.failed && g->kind == RWC_GROUP; g = g->next) {
      saved_group saved{g, g->brk.flags};
      rw_stack_node *top = rw_stack_push(c->groups, &saved, sizeof saved);
      if (top == c->groups) t.failed = true;
      c->groups = top;
    }
  }
  if (t.failed) {
    rw_context_free(h);
    return 0;
  }
  return h;
}

// Exchanges rather than restores: each record takes what the field or group held before, so a
// second call undoes the first.
void rw_context_swap(rw_handle h) {
  rw_data_context *c = context_of(h);
  if (!c) return;
  fw::report::CurrentScreen current(rw_format_screen(c->format));
  // Each swap walks the list from its top and builds it again by pushing,
  // so the next swap runs in the opposite order: a field saved twice
  // comes back to its own text.
  rw_stack_node *rebuilt = nullptr;
  // With field 7 saved twice as "old" and now showing "new", the first record takes "new" and the
  // second "old". The second is then on top, so the next swap puts "old" first and "new" last.
  while (c->fields) {
    saved_field saved{};
    c->fields = rw_stack_pop(c->fields, &saved, sizeof saved);
    const char *now = sm_fptr(saved.field);
    char *previous = rw_strndup(now ? now : "", -1);
    sm_putfield(saved.field, saved.text ? saved.text : "");
    if (previous) {
      rw_free(saved.text);
      saved.text = previous;
    }
    rw_stack_node *top = rw_stack_push(rebuilt, &saved, sizeof saved);
    if (top == rebuilt) rw_free(saved.text);
    rebuilt = top;
  }
  c->fields = rebuilt;
  rw_stack_node *groups = nullptr;
  while (c->groups) {
    saved_group saved{};
    c->groups = rw_stack_pop(c->groups, &saved, sizeof saved);
    const uint32_t now = saved.group->brk.flags;
    saved.group->brk.flags = saved.state;
    saved.state = now;
    groups = rw_stack_push(groups, &saved, sizeof saved);
  }
  c->groups = groups;
}

// Uses the screen of the given instance's format, not the one stored in the context. Peeking
// leaves the records in place, so the context can still be swapped or freed.
void rw_context_take_back(rw_handle h, rw_handle instance, rw_component *component) {
  rw_data_context *c = context_of(h);
  if (!c || !component) return;
  const rw_handle format = rw_report_format_handle(instance);
  fw::report::CurrentScreen current(rw_format_screen(format));
  for (const rw_stack_node *n = c->fields; n;) {
    saved_field saved{};
    n = rw_stack_peek(n, &saved, sizeof saved);
    rw_total_take_back(format, component, saved.field, saved.text);
  }
}

// Field texts are freed with their records; group records own nothing and are popped without being
// read.
void rw_context_free(rw_handle h) {
  rw_data_context *c = context_of(h);
  if (!c) return;
  while (c->fields) {
    saved_field saved{};
    c->fields = rw_stack_pop(c->fields, &saved, sizeof saved);
    rw_free(saved.text);
  }
  while (c->groups) c->groups = rw_stack_pop(c->groups, nullptr, 0);
  rw_handle_free(h);
}

}  // extern "C"
