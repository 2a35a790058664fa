// Where a column's value comes from when no widget of the table view shows
// it: the join relations of the link to the parent, the parent's widgets or
// captured values, constants; and the small services around the lists.
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "foundation/memory.h"
#include "foundation/util/char_class.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"
#include "tm/sql_gen.h"

// Callers read the words as parent source, child column and operator, and accept a relation only
// when the result is 3.
int tm_relation_split(const char *text, std::string words[3]);

namespace {

using fw::tm::state;

// Looks at the first character only; null is not a constant.
bool is_constant(const char *text) {
  return text && (text[0] == '\'' || text[0] == '"' || text[0] == '`' ||
                  std::isdigit(static_cast<unsigned char>(text[0])));
}

// A join relation of the link: its words, when the text parses and its
// operator word is "join".
bool join_relation(void *link, int n, std::string words[3]) {
  const char *text = tm_obj_prop(link, DM_RELATIONS, n);
  return text && tm_relation_split(text, words) == 3 && rt_strnicmp(words[2].c_str(), "join", -1) == 0;
}

// There is one slot for all source lookups, so each call invalidates the pointer returned by the
// one before. Callers that go on working copy the text first.
const char *keep(const std::string &text) {
  std::string copy = text;  // the text may point into the slot itself
  state().source_text = std::move(copy);
  return state().source_text.c_str();
}

}  // namespace

extern "C" {

void tm_col_list_free(tm_col_entry *list) {
  while (tm_col_entry *e = list) {
    // The next pointer is read before the entry holding it is freed.
    list = e->next;
    for (char *p : {e->column, e->text, e->value, e->widget}) sm_ffree(p);
    sm_ffree(e);
  }
}

void tm_tv_lists_free(tm_tv_info *r) {
  if (!r) return;
  sm_ffree(r->table);
  r->table = nullptr;
  // Resetting each head to null lets the record be freed again or rebuilt without touching
  // released entries.
  for (tm_col_entry **list : {&r->select_cols, &r->insert_cols, &r->update_cols, &r->cond_cols, &r->key_cols}) {
    tm_col_list_free(*list);
    *list = nullptr;
  }
  r->special_cols = 0;
}

void tm_tv_info_clear(tm_tv_info *r) {
  if (!r) return;
  // Only the contents go; the record itself stays allocated.
  tm_tv_lists_free(r);
  tm_bi_free_ranges(r);
  tm_bi_free_images(r);
  r->deleted_images = 0;
  tm_select_info_free(r->select_info);
  r->select_info = nullptr;
}

tm_col_entry *tm_col_find(int by, const char *name, tm_col_entry *list) {
  if (!name) return nullptr;
  for (tm_col_entry *e = list; e; e = e->next) {
    const char *s = by == TM_FIND_COLUMN ? e->column : e->text;
    // The comparison is case-sensitive, and entries without the text are passed over, as condition
    // entries have none.
    if (s && std::strcmp(s, name) == 0) return e;
  }
  return nullptr;
}

tm_tv_info *tm_field_tv_info(const char *field_name) {
  // Goes from field to table view to record; a gap at either step gives null.
  fld_record *f = fw::tm::field_named(field_name);
  obj_table_view *tv = f ? tm_member_tv(f) : nullptr;
  return tv ? tm_tv_info_find(tv) : nullptr;
}

const char *tm_tv_column_source(void *tv_object, const char *column, const char **value) {
  if (value) *value = nullptr;
  tm_tv_info *r = tm_tv_info_find(tv_object);
  if (!r || !column) return nullptr;
  fld_record *chosen = nullptr;
  // The first selected widget of the column ends the search; failing that, the last matching one
  // remains. With a, b and c on the column and only b selected the answer is b, and with none
  // selected it is c.
  for (fld_record *w = tm_tv_first_member(static_cast<obj_table_view *>(tv_object)); w; w = tm_next_member(w)) {
    const char *c = tm_obj_prop(w, DM_COLUMN, 0);
    if (!c || std::strcmp(c, column) != 0) continue;
    const char *sel = tm_obj_prop(w, DM_INSELECT, 0);
    if (sel && (sel[0] == 'y' || sel[0] == 'Y')) {
      chosen = w;
      break;
    }
    chosen = w;
  }
  if (chosen) return keep(fw::tm::field_label(chosen));
  // No widget shows the column, so the foreign entries are tried, key list before insert list.
  // This lets a value pass down through several levels of links.
  for (tm_col_entry *list : {r->key_cols, r->insert_cols})
    for (tm_col_entry *e = list; e; e = e->next)
      if ((e->flags & TMC_FOREIGN) && e->column && e->text && std::strcmp(e->column, column) == 0) {
        // Points into the record's entry, so it lasts only as long as the record's lists.
        if (value) *value = e->value;
        return keep(e->text);
      }
  return nullptr;
}

const char *tm_relation_source(void *link, const char *column, const char **value) {
  if (value) *value = nullptr;
  if (!link || !column) return nullptr;
  for (int i = 0, n = tm_prop_count(obj_ext_of(link), DM_RELATIONS); i < n; ++i) {
    std::string words[3];
    if (!join_relation(link, i, words) || words[1] != column) continue;
    const std::string &first = words[0];
    if (first.compare(0, 2, "::") == 0) {
      // Cuts the prefix and a subscript: "::qty[2]" becomes "qty".
      std::string name = first.substr(2, first.find('[') == std::string::npos ? std::string::npos : first.find('[') - 2);
      // An unknown field ends the search with null; later relations for the column are not tried.
      return fw::tm::field_named(name.c_str()) ? keep(name) : nullptr;
    }
    if (is_constant(first.c_str())) return keep(first);
    // The word is a column of the parent table view. If the parent cannot supply it, the loop goes
    // on to the next relation.
    void *parent = tm_find_object(tm_obj_prop(link, DM_PTABLE, 0));
    if (const char *s = tm_tv_column_source(parent, first.c_str(), value)) return s;
  }
  return nullptr;
}

const char *tm_key_source(const char *column, void *link, tm_tv_info **source_tv, const char **value) {
  if (source_tv) *source_tv = nullptr;
  const char *text = tm_relation_source(link, column, value);
  // A constant has no owner, so *source_tv stays null for it.
  if (text && !is_constant(text) && source_tv) *source_tv = tm_field_tv_info(text);
  return text;
}

tm_col_entry *get_relation_cols(tm_tv_info *record, tm_col_entry *select_list, tm_col_entry *key_list,
                                int *result) {
  *result = 0;
  void *link = record ? record->link : nullptr;
  if (!link) return nullptr;
  tm_col_entry *out = nullptr;
  for (int i = 0, n = tm_prop_count(obj_ext_of(link), DM_RELATIONS); i < n; ++i) {
    std::string words[3];
    if (!join_relation(link, i, words)) continue;
    const char *child = words[1].c_str();
    // These columns already have a supplier, so the caller must pass finished select and key
    // lists.
    if (tm_col_find(TM_FIND_COLUMN, child, select_list) || tm_col_find(TM_FIND_COLUMN, child, key_list)) continue;
    tm_tv_info *source = nullptr;
    const char *value = nullptr;
    const char *found = tm_key_source(child, link, &source, &value);
    if (!found) {
      // The same rule as for key columns: view tracking skips the column, otherwise the entries
      // made so far are freed and the call fails.
      if (record->tracking == TM_TRACK_VIEW) continue;
      std::string text = std::string("Column ") + child + " not found in tableview " + record->name +
                         " specified in link " + tm_obj_name_or_empty(link);
      sm_tm_command_msgset("mkitso: get_relation_cols", DM_TM_ERR_COL_NOT_FOUND, TM_EMSG, text.c_str());
      tm_col_list_free(out);
      *result = DM_TM_ERR_COL_NOT_FOUND;
      return nullptr;
    }
    // Copied because found points into the shared slot.
    const std::string text = found;
    std::string v;
    int kind = TM_SRC_CAPTURED;
    if (is_constant(text.c_str())) {
      kind = TM_SRC_CONSTANT;
      v = text;
      source = nullptr;
    } else if (value) {
      // A value captured by the parent's record takes precedence over the field's present text.
      v = value;
    } else if (fld_record *f = fw::tm::field_named(text.c_str())) {
      fw::tm::occ_text(f, source ? source->current_occ : 1, &v);
    }
    auto *e = static_cast<tm_col_entry *>(mem_zalloc(sizeof(tm_col_entry)));
    if (!e || !fw::tm::dup_text(&e->column, child) || !fw::tm::dup_text(&e->text, text.c_str()) ||
        !fw::tm::dup_text(&e->value, v.c_str())) {
      // The new entry is not linked yet, so it is freed apart from the list; it may be null here.
      tm_col_list_free(e);
      tm_col_list_free(out);
      *result = DM_TM_ERR_MALLOC;
      return nullptr;
    }
    // Constants get the same flags here; source_kind is what tells them apart.
    e->flags = TMC_FOREIGN | TMC_BOUND;
    e->source_tv = source;
    e->source_kind = kind;
    e->next = out;
    out = e;
  }
  return out;
}

}  // extern "C"

namespace {

// The version column's expression: its class decides the form.
int version_expression(const char **expression, const char *widget, const char *integer, const char *real) {
  // Cleared first, so a failure leaves the caller with null.
  if (expression) *expression = nullptr;
  fld_record *f = fw::tm::field_named(widget);
  if (!f) return DM_TM_ERR_VC_FIELD;
  const char *form = nullptr;
  switch (fw::tm::type_class(f)) {
    case TM_CLASS_INT: form = integer; break;
    case TM_CLASS_REAL: form = real; break;
    default: return DM_TM_ERR_VC_TYPE;
  }
  const char *column = tm_obj_prop(f, DM_COLUMN, 0);
  std::string out = form;
  // Only the "%s + 1" forms have a placeholder: a real column REV gives "REV + 1.0", while the
  // initial "1.0" passes unchanged.
  if (size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, column ? column : "");
  // Both version calls share this slot, so the second replaces the text of the first.
  state().vcv_expression = out;
  if (expression) *expression = state().vcv_expression.c_str();
  return 0;
}

}  // namespace

extern "C" {

int dm_vcv_initial(const char **expression, const char *widget) {
  return version_expression(expression, widget, "1", "1.0");
}

int dm_vcv_incremental(const char **expression, const char *widget) {
  return version_expression(expression, widget, "%s + 1", "%s + 1.0");
}

int tm_named_int_set(int value, const char *name) {
  if (!name) return -1;
  for (fw::tm::NamedInt &n : state().named_ints)
    if (n.name == name || std::strcmp(n.name, name) == 0) {
      n.value = value;
      return 0;
    }
  try {
    // The name pointer is stored as given, so the string must outlive the entry.
    state().named_ints.push_back({name, value});
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return 0;
}

// An unknown name and a stored zero both return 0.
int tm_named_int_get(const char *name) {
  if (!name) return 0;
  for (const fw::tm::NamedInt &n : state().named_ints)
    if (n.name == name || std::strcmp(n.name, name) == 0) return n.value;
  return 0;
}

}  // extern "C"
