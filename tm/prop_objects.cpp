// The objects that carry TM property records: table views, link widgets,
// member widgets and groups of a screen, found by name and in screen order.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "executive/field_ref.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "foundation/util/char_class.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "tm/tm_internal.h"

namespace {

// Finds objects on a screen and reaches their TM properties through the edit list each one
// carries. An object pointer leads to that list directly, a field number by way of a temporary
// item reference; both roads end in the same property functions. Table views, members and links
// are walked in first and next pairs that keep no cursor, since the next step is derived from the
// object passed in. Null objects are answered with null, 0 or an empty string, so calls can be
// nested without checks between them.
constexpr int ENTEXT_OPTION = 37;

// The first link widget of a screen whose first element comes at or after
// element index `from` (0-based), in field-number order.
fld_record *link_from(scr_record *screen, uint32_t from) {
  if (!screen) return nullptr;
  for (uint32_t i = from; i < screen->n_elems; ++i) {
    fld_element *e = screen->elem_table[i];
    // A widget can own several elements; matching only its first one makes a walk meet each link
    // once. Empty table slots are skipped.
    if (e && e->field && e == &e->field->elems[0] && e->field->widget_type == WT_LINK) return e->field;
  }
  return nullptr;
}

// The edit list of the widget or group with that field number on the
// current screen, and whether it is a link or a group (through an item
// reference, with ENTEXT_OPTION held at 1 as field references want it).
ext_node **field_object(int field, fld_record **widget, bool *is_group) {
  *widget = nullptr;
  *is_group = false;
  edit_item_ref ref;
  edit_ref_init(&ref);
  int old = sm_option(ENTEXT_OPTION, 1);
  edit_item_ref *r = edit_ref_resolve(&ref, nullptr, field, 0, 0, REF_STRUCTURE);
  sm_option(ENTEXT_OPTION, old);
  ext_node **list = r ? edit_ref_ext_head(r) : nullptr;
  if (list) {
    if ((r->kind & REF_KIND_MASK) == REF_GROUP) *is_group = true;
    else *widget = static_cast<fld_element *>(r->object)->field;
  }
  // The reference is released last because the kind and the object are read from it above.
  if (r) edit_ref_free(r, 0);
  return list;
}

}  // namespace

extern "C" {

const char *tm_tv_prop(void *tv, int number, int n) {
  // DM_NO_RECORD is never answered for a table view; named_prop applies the same rule to lookups
  // by name.
  if (!tv || number == DM_NO_RECORD) return nullptr;
  return tm_prop_text(obj_ext_of(tv), number, n);
}

int tm_tv_prop_count(void *tv, int number) { return tv ? tm_prop_count(obj_ext_of(tv), number) : 0; }

const char *tm_obj_prop(void *object, int number, int n) {
  return object ? tm_prop_text(obj_ext_of(object), number, n) : nullptr;
}

const char *tm_field_prop(int field, int number, int n) {
  fld_record *widget;
  bool is_group;
  ext_node **list = field_object(field, &widget, &is_group);
  if (!list) return nullptr;
  // A group leaves widget null and so counts as "field".
  if (number == DM_OBJ_KIND) return widget && widget->widget_type == WT_LINK ? "link" : "field";
  return tm_prop_text(list, number, n);
}

// Writes without asking whether the property may change; set_field asks tm_prop_changeable before
// it calls here. The answer is -1 when the field number finds nothing.
int tm_field_prop_put(int field, int number, int n, const char *text) {
  fld_record *widget;
  bool is_group;
  ext_node **list = field_object(field, &widget, &is_group);
  return list ? tm_prop_put(list, number, text, n) : -1;
}

const char *tm_obj_name(void *object) { return object ? obj_name(object) : nullptr; }

const char *tm_obj_name_or_empty(void *object) {
  const char *n = tm_obj_name(object);
  return n ? n : "";
}

// A widget without a name is labelled by the number of its first element, such as "#12", a form
// tm_fldno_of_name can read back. Other unnamed objects give null.
const char *tm_obj_label(void *object) {
  const char *n = tm_obj_name(object);
  if (n || !object || static_cast<obj_header *>(object)->kind != OBJ_FIELD) return n;
  // One static buffer serves all unnamed widgets, so a later call overwrites an earlier label;
  // copy it before asking for a second one.
  static char label[16];
  auto *f = static_cast<fld_record *>(object);
  std::snprintf(label, sizeof label, "#%d", f->elems ? f->elems[0].number : 0);
  return label;
}

obj_table_view *tm_find_tv_on(const char *name, scr_record *screen) {
  return name && *name && screen ? obj_find_tableview(name, screen) : nullptr;
}

obj_table_view *tm_find_object(const char *name) { return tm_find_tv_on(name, exe_current_screen()); }

fld_record *tm_find_link(const char *name) {
  scr_record *s = exe_current_screen();
  // A name that belongs to another sort of widget gives null here, which lets named_object go on
  // to its general lookup.
  fld_record *f = name && *name && s ? fld_by_name(name, s) : nullptr;
  return f && f->widget_type == WT_LINK ? f : nullptr;
}

obj_table_view *tm_first_tv(scr_record *screen) { return screen ? scr_tview_first(screen) : nullptr; }

obj_table_view *tm_next_tv(obj_table_view *tv) { return tv ? tv->next : nullptr; }

fld_record *tm_tv_first_member(obj_table_view *tv) { return tv ? tv->members : nullptr; }

fld_record *tm_next_member(fld_record *widget) {
  // Members are chained through the EXT_TVIEW entry in each widget's own edit list. That entry
  // holds both the table view and the next member, so a widget without it ends the walk.
  auto *l = widget ? reinterpret_cast<fld_tview_link *>(ext_find(&widget->ext, EXT_TVIEW)) : nullptr;
  return l ? l->next_member : nullptr;
}

obj_table_view *tm_member_tv(fld_record *widget) {
  auto *l = widget ? reinterpret_cast<fld_tview_link *>(ext_find(&widget->ext, EXT_TVIEW)) : nullptr;
  return l ? l->tview : nullptr;
}

fld_record *tm_first_link(scr_record *screen) { return link_from(screen, 0); }

fld_record *tm_next_link(fld_record *link) {
  if (!link || !link->elems) return nullptr;
  // Element numbers start at 1 and table indexes at 0, so a link's own number is already the index
  // after it. A link numbered 5 sits at index 4 and the search resumes at index 5.
  return link_from(link->screen, static_cast<uint32_t>(link->elems[0].number));
}

// Meant for use while walking a screen's links: it gives the child's name only if the link's
// parent matches exactly, case included. For a link from "orders" to "items", asking with "orders"
// returns "items" and asking with "items" returns null.
const char *tm_link_child_of(const char *tv_name, fld_record *link) {
  const char *parent = tm_obj_prop(link, DM_PTABLE, 0);
  if (!parent || !tv_name || std::strcmp(parent, tv_name) != 0) return nullptr;
  return tm_obj_prop(link, DM_CHTABLE, 0);
}

int tm_fldno_of_name(const char *name) {
  if (!name) return 0;
  // A lone "#" does not count as a number and goes to the ordinary name lookup.
  if (name[0] == '#' && name[1]) {
    int n = 0;
    for (const char *p = name + 1; *p; ++p) {
      // One character that is not a digit makes the whole text a name again: "#12" gives 1 * 10 +
      // 2 = 12, but "#12a" is looked up as it stands.
      if (!std::isdigit(static_cast<unsigned char>(*p))) return sm_n_fldno(name);
      n = n * 10 + (*p - '0');
    }
    return n;
  }
  return sm_n_fldno(name);
}

// Only the first character is compared, ignoring case, so "Y", "y" and "yes" all count, while null
// and empty text do not.
int tm_is_yes(const char *text) { return text && rt_strnicmp(text, "y", 1) == 0; }

}  // extern "C"
