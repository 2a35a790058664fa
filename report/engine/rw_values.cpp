// Report widget values: copies, page numbers, histories and totals.
#include "report/engine/rw_values.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/number_fields.h"
#include "executive/window_stack.h"
#include "report/engine/format.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_props.h"
#include "report/engine/screen_tree.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// The field of every element once: the first element of each field.
template <typename Fn>
void each_field(scr_record *s, Fn fn) {
  if (!s || !s->elem_table) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // An array field fills one table slot per element; only the slot holding its first element
    // passes this test, so a field of five elements is visited once.
    if (e && e->field && e->field->elems == e) fn(e->field);
  }
}

int field_number(fld_record *f) { return f && f->elems ? f->elems[0].number : 0; }

// The text of the object a "!" reference resolved to (its id); null when
// it has none.
const char *object_text(int id) {
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, id);
  if (!r || !r->object) return nullptr;
  switch (r->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID:
      // The flag tells whether the id stands for a single element or a whole field; the cast
      // depends on it, and a whole field answers with its first element's text.
      if (r->flags & PROP_F_ELEMENT) return static_cast<fld_element *>(r->object)->text;
      return static_cast<fld_record *>(r->object)->elems ? static_cast<fld_record *>(r->object)->elems[0].text
                                                         : nullptr;
    case OBJ_TEXT: return static_cast<obj_display_text *>(r->object)->text;
    default: return nullptr;
  }
}

// A value source's current text: a field of the screen by name, or an
// object reference; empty when it does not resolve.
std::string source_text(const std::string &source) {
  if (source.empty()) return "";
  // An exclamation mark selects the object-reference path; a source without one is taken as a
  // field name on the current screen.
  if (source.find('!') != std::string::npos) {
    const int id = sm_prop_id(source.c_str());
    const char *t = id > 0 ? object_text(id) : nullptr;
    return t ? t : "";
  }
  const int n = sm_n_fldno(source.c_str());
  const char *t = n > 0 ? sm_fptr(n) : nullptr;
  return t ? t : "";
}

rw_component *find_named(rw_component *tree, const std::string &name) {
  struct Find {
    const std::string *name;
    rw_component *found = nullptr;
  } find{&name};
  rw_tree_walk(&tree, [](rw_component **link, int event, void *data) {
    auto *f = static_cast<Find *>(data);
    // When several components share a name, the first one entered wins, because later matches find
    // the result already set.
    if (event == RWW_ENTER && !f->found && (*link)->name && *f->name == (*link)->name) f->found = *link;
    return 0;
  }, &find);
  return find.found;
}

// The component an empty update-in name stands for, from the component the
// initialize-in name resolved to.
rw_component *derived_update(rw_component *init, int value_kind) {
  // The usual case is a subtotal: initialized in a Group, it is updated by the Detail owning that
  // Group. A history initialized in a Group is updated by the component after it in the list, and
  // falls back to the owning Detail when there is none.
  if (!init) return nullptr;
  switch (init->kind) {
    case RWC_FORMAT: return init->lists[RWL_FIRST_DETAIL];
    case RWC_DETAIL: return init;
    case RWC_GROUP:
      if (value_kind == PV_RW_HISTORY && init->next) return init->next;
      return init->owning_detail;
    default: return nullptr;
  }
}

// The actions of a component that may print a field's area: a Format's
// after-actions, the actions of a Detail with data, a Group's foot.
rw_component *printing_actions(rw_component *c) {
  switch (c->kind) {
    case RWC_FORMAT: return c->lists[RWL_FOOTER];
    case RWC_DETAIL: return c->ints[0] == RWD_SUBTYPE_DETAIL ? c->lists[RWL_ACTIONS] : nullptr;
    case RWC_GROUP: return c->lists[RWL_FOOT];
    default: return nullptr;
  }
}

// The first component, in tree order, one of whose actions prints an area
// holding the field: what an empty name stands for.
rw_component *printing_component(rw_handle format, rw_component *tree, fld_record *field) {
  struct Find {
    rw_handle format;
    fld_record *field;
    rw_component *found = nullptr;
  } find{format, field};
  rw_tree_walk(&tree, [](rw_component **link, int event, void *data) {
    auto *f = static_cast<Find *>(data);
    if (event != RWW_ENTER) return 0;
    for (rw_component *a = printing_actions(*link); a; a = a->next) {
      if (a->kind != RWC_ACTION || a->ints[0] != RWA_PRINT) continue;
      // Fields are matched by record pointer, not by name, so the widget set must come from the
      // same screen instance as the field.
      auto holds = [](const rw_widget_set *set, int index, void *field) {
        return set->widgets[index].object == field ? 1 : 0;
      };
      if (rw_area_each_widget(f->format, a, holds, f->field)) {
        f->found = *link;
        return 1;
      }
    }
    return 0;
  }, &find);
  return find.found;
}

// The component a history's or total's binding names for the code.
rw_component *resolve(rw_handle format, rw_component *tree, fld_record *field, const rw_binding &b, int code) {
  // Both names empty is the common case. A total printed in a Group's foot then initializes in
  // that Group and updates in the Group's owning Detail; one printed by a Detail initializes and
  // updates in that same Detail. A name that is given but matches no component yields null, with
  // no fallback to the derived one.
  auto by_name = [&](const std::string &name) -> rw_component * {
    return name.empty() ? printing_component(format, tree, field) : find_named(tree, name);
  };
  rw_component *init = by_name(b.initialize_in);
  if (code == PR_RW_INITIALIZE_IN) return init;
  return b.update_in.empty() ? derived_update(init, b.value) : by_name(b.update_in);
}

std::string object_name(void *object) {
  const auto kind = static_cast<obj_header *>(object)->kind;
  const int id = obj_id_get(0, static_cast<int>(kind), object);
  const char *n = id > 0 ? sm_prop_get_str(id, PR_NAME) : nullptr;
  return n ? n : "";
}

std::string object_prop(void *object, int code) {
  // These three codes live in the binding record and are read from there; other codes go through
  // the property interface by object id.
  if (code == PR_RW_VALUE_SOURCE || code == PR_RW_INITIALIZE_IN || code == PR_RW_UPDATE_IN) {
    rw_binding b = fw::report::binding_of(object);
    return code == PR_RW_VALUE_SOURCE ? b.source : code == PR_RW_INITIALIZE_IN ? b.initialize_in : b.update_in;
  }
  const auto kind = static_cast<obj_header *>(object)->kind;
  const int id = obj_id_get(0, static_cast<int>(kind), object);
  const char *v = id > 0 ? sm_prop_get_str(id, code) : nullptr;
  return v ? v : "";
}

// Initializing empties the array, and each update appends one occurrence: with three values held,
// the next goes into occurrence 4.
void history(fld_record *f, const rw_binding &b, bool initialize) {
  const int n = field_number(f);
  if (initialize) {
    sm_1clear_array(n);
    return;
  }
  if (b.source.empty()) return;
  std::string value = source_text(b.source);
  // An empty source text adds nothing, so the history keeps no blank entries.
  if (value.empty()) return;
  sm_o_putfield(n, sm_num_occurs(n) + 1, value.c_str());
}

// Works occurrence by occurrence: a source of 5 and 7 added to totals of 10 and 1 leaves 15 and 8.
// Initializing clears the array and then stores 0 in as many occurrences as the source has now.
void total(fld_record *f, const rw_binding &b, bool initialize) {
  const int n = field_number(f);
  if (initialize) sm_1clear_array(n);
  // Only a source given as a field name is summed; an empty one or an object reference gives 0
  // here, and the method ends after the clearing above.
  const int src = b.source.empty() || b.source.find('!') != std::string::npos ? 0 : sm_n_fldno(b.source.c_str());
  if (src <= 0) return;
  // The smaller count keeps the store inside the total's array: ten source occurrences against
  // room for four touch only 1 to 4.
  const int last = std::min(sm_num_occurs(src), sm_max_occur(n));
  for (int i = 1; i <= last; ++i)
    rw_store_amount(n, i, initialize ? 0.0 : sm_o_dblval(src, i) + sm_o_dblval(n, i));
}

// Pushes an object pointer onto a list of bound objects.
rw_stack_node *push_object(rw_stack_node *top, void *object) { return rw_stack_push(top, &object, sizeof object); }

// Finds the histories and totals of a component by resolving every such field and comparing the
// result with the component. Comparing bare names would miss the fields whose empty names stand
// for a default component.
rw_stack_node *bound_to_component(rw_handle format, rw_component *component, int code) {
  scr_record *screen = format ? rw_format_screen(format) : component->owner;
  if (!screen) return nullptr;
  rw_handle opened = 0;
  if (!format) {
    // The screen is opened as a format for the lookup: the open window is
    // selected and stays visible.
    if (!screen->name || !(opened = rw_format_open(screen->name, RW_FMT_VISIBLE | RW_FMT_SELECT, 0))) return nullptr;
    format = opened;
  }
  // The comparison below is by pointer, so the component has to be a node of this very tree.
  rw_component *tree = rw_screen_tree(screen);
  rw_stack_node *out = nullptr;
  each_field(screen, [&](fld_record *f) {
    rw_binding b = fw::report::binding_of(f);
    if ((b.value == PV_RW_HISTORY || b.value == PV_RW_TOTAL) && resolve(format, tree, f, b, code) == component)
      out = push_object(out, f);
  });
  // Only a format opened here is closed; one passed in stays with the caller.
  if (opened) rw_format_close(opened);
  // Pushing puts the last field on top, so reversing restores the screen's field order.
  return rw_stack_reverse(out);
}

}  // namespace

extern "C" {

// Lists the objects tied to this one as a stack of object pointers, which the caller must pop to
// free. The initialize-in and update-in codes of a component need the defaults worked out first
// and take their own path; the rest is a match of names over the fields, then the display texts.
rw_stack_node *rw_widgets_bound_to(rw_handle format, void *object, int code) {
  if (!object) return nullptr;
  const bool component = static_cast<obj_header *>(object)->kind == OBJ_REPORT;
  if (component && (code == PR_RW_INITIALIZE_IN || code == PR_RW_UPDATE_IN))
    return bound_to_component(format, static_cast<rw_component *>(object), code);
  scr_record *screen = format ? rw_format_screen(format)
                       : component ? static_cast<rw_component *>(object)->owner
                                   : static_cast<obj_header *>(object)->screen;
  if (!screen) return nullptr;
  // The lookup runs in either direction. An object whose property holds "amount" gets the objects
  // named "amount"; an object named "amount" whose property is empty gets those whose property
  // holds "amount".
  const std::string own = object_prop(object, code);
  const std::string name = own.empty() ? object_name(object) : "";
  rw_stack_node *out = nullptr;
  auto consider = [&](void *candidate) {
    if (own.empty() ? object_prop(candidate, code) == name : object_name(candidate) == own)
      out = push_object(out, candidate);
  };
  each_field(screen, [&](fld_record *f) { consider(f); });
  for (obj_display_text *t = screen->texts; t; t = t->next) consider(t);
  return rw_stack_reverse(out);
}

// The sign carries the kind of source: a positive result is a field number, a negative one is an
// object id negated, and 0 means no copy source or one that does not resolve.
int rw_value_source_element(fld_element *e) {
  if (!e || !e->field) return 0;
  rw_binding b = fw::report::binding_of(e->field);
  if (b.value != PV_RW_COPY || b.source.empty()) return 0;
  if (b.source.find('!') != std::string::npos) {
    const int id = sm_prop_id(b.source.c_str());
    return id > 0 ? -id : 0;
  }
  // Arrays are copied element to element: the third element of the copying field looks for element
  // 3 of the source.
  const int element = static_cast<int>(e - e->field->elems) + 1;
  const int n = sm_e_fldno(b.source.c_str(), element);
  return n > 0 ? n : 0;
}

int rw_value_bind_element(fld_element *e) {
  if (!e) return 0;
  const int source = rw_value_source_element(e);
  const char *text = nullptr;
  if (source > 0) {
    // The source goes through sm_fval before its text is read, so whatever that call does to the
    // field is part of what gets copied.
    sm_fval(source);
    text = sm_fptr(source);
  } else if (source < 0) {
    text = object_text(-source);
  }
  if (text) {
    std::string copy = text;  // the source's buffer may move with the store
    sm_putfield(e->number, copy.c_str());
  }
  // Runs for elements without a copy source too, so every element bound here passes through
  // sm_fval once its text is in place.
  sm_fval(e->number);
  return 0;
}

// Steps every element of the page-number fields on the whole screen, whereas rw_page_numbers_step
// touches only the elements present in a widget set.
void rw_page_numbers_step_screen(scr_record *screen) {
  each_field(screen, [](fld_record *f) {
    if (fw::report::binding_of(f).value != PV_RW_PAGE_NUMBER) return;
    for (int i = 0; i < f->n_elems; ++i) {
      const int n = f->elems[i].number;
      sm_itofield(n, sm_intval(n) + 1);
    }
  });
}

namespace {
// The field element of a field record of the collection; null otherwise.
fld_element *field_element(const rw_widget_set *set, int index) {
  // A bad index and a widget that is not a field both give null, which the callers below treat as
  // having nothing to bind.
  if (!set || index < 0 || index >= set->count) return nullptr;
  const rw_widget &w = set->widgets[index];
  return w.kind == RW_WK_FIELD ? static_cast<fld_element *>(w.element) : nullptr;
}
}  // namespace

int rw_value_bind(const rw_widget_set *set, int index) {
  if (!set || index < 0 || index >= set->count) return -1;
  // A continuation shares the field of an earlier record, so binding it again would repeat the
  // store; it counts as success, while -1 is kept for a bad set or index.
  if (set->widgets[index].marks & RW_WM_CONTINUATION) return 0;
  return rw_value_bind_element(field_element(set, index));
}

int rw_value_source(const rw_widget_set *set, int index) {
  return rw_value_source_element(field_element(set, index));
}

void rw_page_numbers_step(const rw_widget_set *set) {
  if (!set) return;
  for (int i = 0; i < set->count; ++i) {
    // A continuation repeats its field's record: the field counts once.
    if (set->widgets[i].marks & RW_WM_CONTINUATION) continue;
    fld_element *e = field_element(set, i);
    if (!e || !e->field || fw::report::binding_of(e->field).value != PV_RW_PAGE_NUMBER) continue;
    sm_itofield(e->number, sm_intval(e->number) + 1);
  }
}

// Fetches the bound fields once, walks that list twice, then frees it. Both reset and update come
// through here, differing only in the code looked up and the action taken.
void rw_values_apply(rw_handle format, rw_component *component, int initialize) {
  if (!component) return;
  const int code = initialize ? PR_RW_INITIALIZE_IN : PR_RW_UPDATE_IN;
  rw_stack_node *bound = rw_widgets_bound_to(format, component, code);
  // Histories go before totals, so a total whose source is a history field already sees the value
  // appended, or the array cleared, in this same call.
  for (int kind : {PV_RW_HISTORY, PV_RW_TOTAL})
    for (const rw_stack_node *n = bound; n;) {
      void *object = nullptr;
      // Peeking moves on without freeing the node, which is what lets the second pass use the same
      // list.
      n = rw_stack_peek(n, &object, sizeof object);
      auto *f = static_cast<fld_record *>(object);
      rw_binding b = fw::report::binding_of(f);
      if (b.value != kind) continue;
      if (kind == PV_RW_HISTORY) history(f, b, initialize != 0);
      else total(f, b, initialize != 0);
    }
  while (bound) bound = rw_stack_pop(bound, nullptr, 0);
}

void rw_values_reset(rw_handle format, rw_component *component) { rw_values_apply(format, component, 1); }
void rw_values_update(rw_handle format, rw_component *component) { rw_values_apply(format, component, 0); }

// Undoes one contribution to a total: with 120 in the field and "20" saved, 100 is left. It
// applies only to the first occurrence, and only when the field is a total initialized in this
// component.
void rw_total_take_back(rw_handle format, rw_component *component, int field, const char *saved) {
  if (!component || !saved) return;
  scr_record *s = exe_current_screen();
  // Field numbers start at 1 while the element table starts at 0, hence the range test and the
  // index of field - 1.
  if (!s || field < 1 || static_cast<uint32_t>(field) > s->n_elems || !s->elem_table[field - 1]) return;
  fld_record *f = s->elem_table[field - 1]->field;
  if (fw::report::binding_of(f).value != PV_RW_TOTAL) return;
  bool bound = false;
  // The loop pops to the end even after a match, because popping is also what frees the list.
  for (rw_stack_node *n = rw_widgets_bound_to(format, component, PR_RW_INITIALIZE_IN); n;) {
    void *object = nullptr;
    n = rw_stack_pop(n, &object, sizeof object);
    bound = bound || object == f;
  }
  if (bound) rw_store_amount(field, 1, sm_o_dblval(field, 1) - std::strtod(saved, nullptr));
}

// Looks the field up on the current screen, so the report's screen must be selected before totals
// are stored. Returns -1 when the number names no element there, otherwise the result of the
// store.
int rw_store_amount(int field, int occurrence, double amount) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || static_cast<uint32_t>(field) > s->n_elems || !s->elem_table[field - 1]) return -1;
  fld_record *f = s->elem_table[field - 1]->field;
  const int id = obj_id_get(0, OBJ_FIELD, f);
  char format[32];
  const char *use = nullptr;
  if (id > 0 && sm_prop_get_int(id, PR_DATA_FORMATTING) == 0) {
    // Only C type 7 brings its own precision; other types get no decimals, and a negative
    // precision counts as 0. A precision of 2 builds "%.2f". When data formatting is set, the
    // format passed on stays null.
    const int precision = sm_prop_get_int(id, PR_C_TYPE) == 7 ? sm_prop_get_int(id, PR_PRECISION) : 0;
    std::snprintf(format, sizeof format, "%%.%d%s", precision < 0 ? 0 : precision, "f");
    use = format;
  }
  return sm_o_dtofield(field, occurrence, amount, use);
}

}  // extern "C"
