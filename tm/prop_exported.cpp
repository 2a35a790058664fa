// The exported TM property functions and the rule that says which
// properties may change while transactions run.
#include <cstring>

#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "tm/tm_internal.h"

namespace {

// Backs the get and set calls for TM properties, addressed by field number or by name. Getters
// locate the object's edit list, read the text and hand out a copy; setters first ask
// tm_prop_changeable without a request and only then look up the object and write. Given a
// request, that same function judges one particular object against running transactions, reading
// other properties of the object where the answer depends on them. Name lookups work on the
// current screen, so their result changes with it.
constexpr int ENTEXT_OPTION = 37;

// Copies at most 255 characters into a scratch buffer; "" for none.
char *hand_out(const char *text) {
  // A missing property and an empty one both come back as "", so callers cannot tell them apart.
  char *buf = rt_scratch_buffer();
  size_t n = text ? std::strlen(text) : 0;
  // A text of 300 characters is cut to 255 and the terminator lands at index 255, so the scratch
  // buffer must hold at least 256 bytes.
  if (n > 255) n = 255;
  if (n) std::memcpy(buf, text, n);
  buf[n] = '\0';
  return buf;
}

// The edit list a name addresses: the current screen's own for none, then a
// table view, a link widget, any widget or group in item-reference syntax.
ext_node **named_object(const char *name, bool *is_tv, fld_record **widget) {
  *is_tv = false;
  *widget = nullptr;
  scr_record *screen = exe_current_screen();
  if (!screen) return nullptr;
  if (!name || !*name) return &screen->ext;
  // The order settles name clashes: a table view wins over a link, and a link over the general
  // item reference.
  if (obj_table_view *tv = tm_find_object(name)) {
    *is_tv = true;
    return &tv->ext;
  }
  if (fld_record *link = tm_find_link(name)) {
    *widget = link;
    return &link->ext;
  }
  edit_item_ref ref;
  edit_ref_init(&ref);
  // The option is global, so the old value goes back right after the lookup, before its result is
  // examined, and a failed lookup restores it too.
  int old = sm_option(ENTEXT_OPTION, 1);
  edit_item_ref *r = edit_ref_resolve(&ref, name, 0, 0, 0, REF_STRUCTURE);
  sm_option(ENTEXT_OPTION, old);
  ext_node **list = r ? edit_ref_ext_head(r) : nullptr;
  // A group has no single widget, so widget stays null for it and named_prop reports its kind as
  // "field".
  if (list && (r->kind & REF_KIND_MASK) != REF_GROUP) *widget = static_cast<fld_element *>(r->object)->field;
  if (r) edit_ref_free(r, 0);
  return list;
}

const char *named_prop(const char *name, int property, int occurrence) {
  bool is_tv;
  fld_record *widget;
  ext_node **list = named_object(name, &is_tv, &widget);
  if (!list) return nullptr;
  if (is_tv && property == DM_NO_RECORD) return nullptr;
  // The kind is worked out from the widget type, not read from a record. Table views and an empty
  // name skip this and use the normal property lookup.
  if (property == DM_OBJ_KIND && name && *name && !is_tv)
    return widget && widget->widget_type == WT_LINK ? "link" : "field";
  return tm_prop_text(list, property, occurrence);
}

int set_named(const char *name, int property, int occurrence, const char *text) {
  // Asking without a request refuses each property that falls under a rule, whatever the object's
  // state. Property 10 therefore gives -1 before the name is looked up.
  if (!tm_prop_changeable(property, nullptr)) return -1;
  bool is_tv;
  fld_record *widget;
  ext_node **list = named_object(name, &is_tv, &widget);
  return list ? tm_prop_put(list, property, text, occurrence) : -1;
}

int set_field(int field, int property, int occurrence, const char *text) {
  if (!tm_prop_changeable(property, nullptr)) return -1;
  return tm_field_prop_put(field, property, occurrence, text);
}

// Properties that describe the structure a running transaction stands on.
bool structural(int number) {
  static const int kRows[] = {10,  15,  20,  25,  30,  35,  37,  70,  75,  80,  82,  85,  95,  105, 110,
                              125, 126, 127, 128, 135, 155, 165, 170, 172, 175, 200, 205, 210, 215};
  for (int n : kRows)
    if (n == number) return true;
  return false;
}

// A transaction record for the table view is taken as the sign that a running transaction stands
// on it.
bool has_record(void *tv_object) { return tm_tv_info_of_object(tv_object) != nullptr; }

bool is_link(const tm_prop_request *r) {
  return r->kind == OBJ_FIELD && r->object && static_cast<fld_record *>(r->object)->widget_type == WT_LINK;
}

bool structure_may_change(const tm_prop_request *r) {
  switch (r->kind) {
    case OBJ_SCREEN: return !tm_screen_has_transaction(r->object);
    case OBJ_FIELD: {
      auto *f = static_cast<fld_record *>(r->object);
      if (is_link(r)) {
        // A link ties two table views together, so a record on either its child or its parent
        // blocks the change.
        for (int number : {DM_CHTABLE, DM_PTABLE}) {
          const char *name = tm_obj_prop(f, number, 0);
          if (has_record(name ? tm_find_tv_on(name, f->screen) : nullptr)) return false;
        }
        return true;
      }
      // Other widgets are judged by the table view they are a member of.
      return !has_record(tm_member_tv(f));
    }
    case OBJ_TVIEW: return !has_record(r->object);
    default: return false;
  }
}

// Only the exact text "Y" counts; "y" or "Yes" does not, unlike in tm_is_yes.
bool stored_yes(void *object, int number) {
  const char *t = tm_obj_prop(object, number, 0);
  return t && std::strcmp(t, "Y") == 0;
}

}  // namespace

extern "C" {

int tm_prop_changeable(int number, const tm_prop_request *request) {
  // These are refused first, so no request can open them up.
  bool never = number == DM_NO_RECORD || number == DM_OBJ_KIND || number == 90;
  if (never) return 0;
  bool ruled = number == DM_CHTABLE || number == DM_PTABLE || structural(number) ||
               number == DM_COUNT_THRESHOLD || number == DM_COUNT_WARNING;
  if (!request) return ruled ? 0 : 1;
  // The two ends of a relation may change only on a link widget, and only while its whole screen
  // has no transaction. This is stricter than the structural rule, which looks at single table
  // views.
  if (number == DM_CHTABLE || number == DM_PTABLE) {
    if (!is_link(request)) return 0;
    return tm_screen_has_transaction(static_cast<fld_record *>(request->object)->screen) ? 0 : 1;
  }
  if (structural(number)) return structure_may_change(request) ? 1 : 0;
  // The count settings form a chain: the threshold needs both select and warning on, the warning
  // needs only select. With select "Y" and warning "N", the warning may change but the threshold
  // may not.
  if (number == DM_COUNT_THRESHOLD)
    return stored_yes(request->object, DM_COUNT_SELECT) && stored_yes(request->object, DM_COUNT_WARNING);
  if (number == DM_COUNT_WARNING) return stored_yes(request->object, DM_COUNT_SELECT);
  return 1;
}

char *sm_tm_prop_get(int field, int property) { return hand_out(tm_field_prop(field, property, 0)); }

char *sm_tm_prop_get_m(int field, int property, int occurrence) {
  return hand_out(tm_field_prop(field, property, occurrence));
}

char *sm_n_tm_prop_get(const char *name, int property) { return hand_out(named_prop(name, property, 0)); }

char *sm_n_tm_prop_get_m(const char *name, int property, int occurrence) {
  return hand_out(named_prop(name, property, occurrence));
}

int sm_tm_prop_set(int field, int property, const char *text) { return set_field(field, property, 0, text); }

int sm_tm_prop_set_m(int field, int property, int occurrence, const char *text) {
  return set_field(field, property, occurrence, text);
}

int sm_n_tm_prop_set(const char *name, int property, const char *text) {
  return set_named(name, property, 0, text);
}

int sm_n_tm_prop_set_m(const char *name, int property, int occurrence, const char *text) {
  return set_named(name, property, occurrence, text);
}

}  // extern "C"
