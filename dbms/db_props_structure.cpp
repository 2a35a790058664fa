// Database properties: the read-only structure of widgets, link widgets
// and table views, the cache of the indexed structure walks, the module's
// item counts and the clearing of select widgets.
#include <cctype>
#include <cstring>
#include <functional>
#include <vector>

#include "dbms/db_props_internal.h"
#include "dbms/dbm_state.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/util/char_class.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"

using namespace fw::dbms;
using namespace fw::dbms::props;

namespace {

// Answered by db_props_count as the possible item count of properties that have no fixed limit.
constexpr int kUnlimited = 2147483647;
// Stored records are keyed by property id minus 1024, so PR_CHILD (1029) is read as record 5 and
// PR_PARENT (1144) as record 120.
constexpr int kNumChild = PR_CHILD - PR_DB_BASE, kNumParent = PR_PARENT - PR_DB_BASE;
constexpr int kNumType = PR_TYPE - PR_DB_BASE, kNumRelations = PR_RELATIONS - PR_DB_BASE;

using Objects = std::vector<void *>;

// Keeps the table view's screen current while a walk reads it.
class ScreenOf {
 public:
  // Needed around tv_list, which walks the current screen while the table view asked about may sit
  // on another. The destructor puts the old screen back on every return path.
  explicit ScreenOf(void *object) : old_(exe_current_screen()) {
    exe_set_current_screen(static_cast<obj_header *>(object)->screen);
  }
  ~ScreenOf() { exe_set_current_screen(old_); }

 private:
  scr_record *old_;
};

const char *name_of(void *object) {
  const char *n = object ? obj_name(object) : nullptr;
  return n ? n : "";
}

scr_record *screen_of(void *object) { return static_cast<obj_header *>(object)->screen; }

// An empty name gives null without a lookup, so a link with no stored parent or child simply has
// none.
void *tv_named(const std::string &name, scr_record *screen) {
  return name.empty() ? nullptr : obj_find_tableview(name.c_str(), screen);
}

// The link widgets of a screen in field-number order.
std::vector<fld_record *> links_of(scr_record *s) {
  std::vector<fld_record *> out;
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // The table lists elements, not fields. Passing only a field's first element makes an array
    // widget count once; empty entries are skipped.
    if (e && e->field && e == &e->field->elems[0] && e->field->widget_type == WT_LINK) out.push_back(e->field);
  }
  return out;
}

// Children are found through the links: each link whose stored parent equals this name gives its
// stored child. A child name that finds no table view on the screen is left out, so there can be
// fewer children than links.
Objects children(void *tv) {
  Objects out;
  std::string name = name_of(tv);
  for (fld_record *l : links_of(screen_of(tv)))
    if (stored_text(l, kNumParent, 0) == name)
      if (void *c = tv_named(stored_text(l, kNumChild, 0), screen_of(tv))) out.push_back(c);
  return out;
}

// The first link, in element-table order, that names this table view as its child; null for a
// root.
fld_record *parent_link(void *tv) {
  std::string name = name_of(tv);
  for (fld_record *l : links_of(screen_of(tv)))
    if (stored_text(l, kNumChild, 0) == name) return l;
  return nullptr;
}

void *parent_of(void *tv) {
  fld_record *l = parent_link(tv);
  return l ? tv_named(stored_text(l, kNumParent, 0), screen_of(tv)) : nullptr;
}

// The table view whose select serves this one: up its server links.
void *server_view(void *tv) {
  // Climbs while the link above is of type "srv" and its parent exists. If C hangs from B by a srv
  // link and B from A by another type, C answers B and B answers itself. The depth limit ends the
  // climb should the links form a ring.
  for (int depth = 0; tv && depth <= 80; ++depth) {
    fld_record *l = parent_link(tv);
    void *p = l && rt_strnicmp(stored_text(l, kNumType, 0).c_str(), "srv", -1) == 0 ? parent_of(tv) : nullptr;
    if (!p) return tv;
    tv = p;
  }
  return tv;
}

Objects members(void *tv) {
  Objects out;
  // The chain starts in the table view and runs on through each field's EXT_TVIEW extension. A
  // field without that extension is still listed but ends the walk.
  for (fld_record *f = static_cast<obj_table_view *>(tv)->members; f;) {
    out.push_back(f);
    auto *l = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
    f = l ? l->next_member : nullptr;
  }
  return out;
}

// A traversal list of the transaction manager, as table-view objects.
Objects tv_list(int kind, void *tv) {
  // A missing service or a non-zero result gives an empty list, so callers can't tell a failed
  // walk from one that found nothing.
  Objects out;
  std::vector<std::string> names;
  if (!tm_services().tv_list) return out;
  ScreenOf current(tv);
  if (tm_services().tv_list(kind, name_of(tv), &names) != 0) return out;
  for (const std::string &n : names)
    if (void *t = tv_named(n, screen_of(tv))) out.push_back(t);
  return out;
}

// Keeps the order of the outer list and does not remove duplicates.
Objects concat(const Objects &from, const std::function<Objects(void *)> &each) {
  Objects out;
  for (void *o : from) {
    Objects part = each(o);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Two levels: first the select views in the tree of tv, then for each of them the table views its
// select serves.
Objects tvs_below(void *tv) { return concat(tv_list(1, tv), [](void *s) { return tv_list(3, s); }); }

// The walk of each cached property.
Objects walk(int property, void *tv) {
  // Counts only walks made to fill a cache slot; the count properties call the list helpers
  // directly and leave both counter and cache alone.
  state().props.walks++;
  switch (property) {
    case PR_FIELD: return members(tv);
    case PR_CHILD: return children(tv);
    case PR_SV_BELOW: return tv_list(1, tv);
    case PR_TV_BELOW: return tvs_below(tv);
    case PR_FIELD_BELOW: return concat(tvs_below(tv), members);
    case PR_TV: return tv_list(3, tv);
    case PR_SV_FIELD: return concat(tv_list(3, tv), members);
    default: return {};
  }
}

// The slot numbers index PropCache cache[7]. cached_answer uses the result unchecked, so a
// property sent there must have a slot here and a case in walk.
int cache_slot(int property) {
  switch (property) {
    case PR_FIELD: return 0;
    case PR_CHILD: return 1;
    case PR_SV_BELOW: return 2;
    case PR_TV_BELOW: return 3;
    case PR_FIELD_BELOW: return 4;
    case PR_TV: return 5;
    case PR_SV_FIELD: return 6;
    default: return -1;
  }
}

// A null object is a valid answer of 0, not an error. Otherwise the answer is an object id from
// the id space given in the request's flags.
int answer_object(prop_access *a, void *object, int kind) {
  if (!object) return prop_result_int(a, 0);
  a->type = PROP_T_OBJID;
  a->ival = obj_id_get(a->flags & PROP_F_SPACE_BITS, kind, object);
  return a->ival < 0 ? PR_E_ERROR : 0;
}

int object_kind(void *object) { return static_cast<int>(static_cast<obj_header *>(object)->kind); }

// The n-th object of a cached walk: a later index of the same table view
// goes on from the list already walked; anything else walks afresh.
int cached_answer(prop_access *a, void *tv) {
  PropCache &c = state().props.cache[cache_slot(a->property)];
  // Reading upwards shares one walk: with three fields, indexes 1, 2, 3 and 4 walk once. Going
  // back to a lower index walks again and so picks up changes in the structure.
  if (c.tv != tv || a->index < c.index || !c.tv) {
    c = PropCache{};
    c.answers = walk(a->property, tv);
    c.tv = tv;
  }
  if (a->index < 1 || a->index > static_cast<int>(c.answers.size())) {
    // Running past the end is how a loop over the items finishes, so the slot is emptied and the
    // next loop starts from a fresh walk.
    c = PropCache{};
    return PR_E_PROP_ITEM;
  }
  c.index = a->index;
  void *o = c.answers[static_cast<size_t>(a->index - 1)];
  return answer_object(a, o, object_kind(o));
}

// For single-valued answers: index 0 and 1 both mean the value, anything higher is past the end.
int answer_count(prop_access *a, int n) {
  if (a->index > 1) return PR_E_PROP_ITEM;
  return prop_result_int(a, n);
}

int key_answer(prop_access *a, void *tv) {
  if (!tm_services().key_source) return PR_E_NO_KEYSTRUCT;
  std::string source;
  // An index below 1 asks for the first key column. Negative results, such as -7 past the last
  // column, go back to the caller unchanged.
  int rc = tm_services().key_source(tv, a->index < 1 ? 1 : a->index, &source);
  if (rc < 0) return rc;
  if (source.empty()) return PR_E_ERROR;
  unsigned char c = static_cast<unsigned char>(source[0]);
  // The first character decides: 'A' in quotes or 42 is a constant, while custid is taken as a
  // widget name.
  bool constant = c == '\'' || c == '"' || c == '`' || std::isdigit(c);
  if (a->property == PR_KEY_CONSTANT) return prop_result_str(a, constant ? source.c_str() : "");
  // PR_KEY_FIELD has three outcomes: 0 when the column is a constant, -1 when no widget of that
  // name is on the screen, else the widget's id.
  if (constant) return prop_result_int(a, 0);
  fld_record *f = fld_by_name(source.c_str(), screen_of(tv));
  if (!f) return prop_result_int(a, -1);
  return answer_object(a, f, OBJ_FIELD);
}

}  // namespace

namespace fw::dbms::props {

// The table view is passed apart from the request, so the object in the request need not be the
// one described. Counts build their list anew on each call instead of using the cache.
int tv_structure_answer(prop_access *a, void *tv) {
  switch (a->property) {
    case PR_FIELD: case PR_CHILD: case PR_SV_BELOW: case PR_TV_BELOW: case PR_FIELD_BELOW: case PR_TV:
    case PR_SV_FIELD:
      return cached_answer(a, tv);
    case PR_NUM_CHILDREN: return answer_count(a, static_cast<int>(children(tv).size()));
    case PR_NUM_COLUMNS: return answer_count(a, stored_count(tv, PR_COLUMNS - PR_DB_BASE));
    case PR_NUM_SORTS: return answer_count(a, stored_count(tv, PR_SORT_WIDGETS - PR_DB_BASE));
    case PR_NUM_FIELDS: return answer_count(a, static_cast<int>(members(tv).size()));
    case PR_NUM_TVS: return answer_count(a, static_cast<int>(tv_list(3, tv).size()));
    case PR_NUM_SVS_BELOW: return answer_count(a, static_cast<int>(tv_list(1, tv).size()));
    case PR_NUM_TVS_BELOW: return answer_count(a, static_cast<int>(tvs_below(tv).size()));
    case PR_NUM_FIELDS_BELOW:
      return answer_count(a, static_cast<int>(concat(tvs_below(tv), members).size()));
    case PR_NUM_SV_FIELDS: return answer_count(a, static_cast<int>(concat(tv_list(3, tv), members).size()));
    case PR_PARENT: return a->index > 1 ? PR_E_PROP_ITEM : answer_object(a, parent_of(tv), OBJ_TVIEW);
    case PR_PARENT_LINK: return a->index > 1 ? PR_E_PROP_ITEM : answer_object(a, parent_link(tv), OBJ_FIELD);
    case PR_SV: return a->index > 1 ? PR_E_PROP_ITEM : answer_object(a, server_view(tv), OBJ_TVIEW);
    case PR_NUM_KEY_COLUMNS: {
      if (a->index > 1) return PR_E_PROP_ITEM;
      if (!tm_services().key_source) return PR_E_NO_KEYSTRUCT;
      // Column number 0 asks for the number of key columns, which needs no source text; a negative
      // result is passed on as the error.
      int n = tm_services().key_source(tv, 0, nullptr);
      return n < 0 ? n : prop_result_int(a, n);
    }
    case PR_KEY_FIELD: case PR_KEY_CONSTANT: return key_answer(a, tv);
    case PR_BI_STATUS:
      // The index is the occurrence number here, counted from 1, so 0 is refused rather than read
      // as the first.
      if (a->index < 1) return PR_E_PROP_ITEM;
      return prop_result_int(a, tm_services().occ_status ? tm_services().occ_status(tv, a->index) : 0);
    case PR_SOURCE_OCC: {
      int occ = 0;
      if (a->index > 1) return PR_E_PROP_ITEM;
      // Having no parenting occurrence is an error, since a plain 0 could be mistaken for an
      // occurrence number.
      if (!tm_services().parenting_occ || tm_services().parenting_occ(tv, &occ) != 0) return PR_E_ERROR;
      return prop_result_int(a, occ);
    }
    default: return PR_E_PROP;
  }
}

int tv_structure_get(prop_access *a) { return tv_structure_answer(a, a->object); }

int widget_structure_get(prop_access *a) {
  auto *w = static_cast<fld_record *>(a->object);
  // Link widgets are turned away here; relation_words_get accepts nothing else.
  if (w->widget_type == WT_LINK) return PR_E_PROP;
  auto *l = reinterpret_cast<fld_tview_link *>(ext_find(&w->ext, EXT_TVIEW));
  // Stays null for a widget outside any table view; PR_TV, PR_SV and PR_NUM_DEL_IMAGES then answer
  // 0.
  void *tv = l ? l->tview : nullptr;
  std::string text;
  switch (a->property) {
    case PR_BI_STRING:
      if (a->index > 1) return PR_E_PROP_ITEM;
      // The item is the occurrence and image 0 the before-image; PR_DI_STRING passes its index as
      // the image number, from 1. Without the service the text stays empty.
      if (tm_services().bi_text) tm_services().bi_text(w, a->item, 0, &text);
      return prop_result_str(a, text.c_str());
    case PR_DI_STRING:
      if (a->index < 1) return PR_E_PROP_ITEM;
      if (tm_services().bi_text) tm_services().bi_text(w, a->item, a->index, &text);
      return prop_result_str(a, text.c_str());
    case PR_NUM_DEL_IMAGES: return prop_result_int(a, tv && tm_services().deleted_images ? tm_services().deleted_images(tv) : 0);
    case PR_TV: return answer_object(a, tv, OBJ_TVIEW);
    case PR_SV: return answer_object(a, tv ? server_view(tv) : nullptr, OBJ_TVIEW);
    default: return PR_E_PROP;
  }
}

int relation_words_get(prop_access *a) {
  auto *w = static_cast<fld_record *>(a->object);
  if (w->widget_type != WT_LINK) return PR_E_PROP;
  if (a->property == PR_NUM_RELATIONS) return answer_count(a, stored_count(w, kNumRelations));
  if (a->index < 1 || a->index > stored_count(w, kNumRelations)) return PR_E_PROP_ITEM;
  std::string words[3];
  // Relations are indexed from 1 but their records from 0, so index 1 reads record 0.
  std::string text = stored_text(w, kNumRelations, a->index - 1);
  if (!tm_services().relation_words) return PR_E_ERROR;
  tm_services().relation_words(text.c_str(), words);
  if (a->property == PR_REL_PARENT) return prop_result_str(a, words[0].c_str());
  if (a->property == PR_REL_CHILD) return prop_result_str(a, words[1].c_str());
  // The words come as parent, child, operator. Only the operator's first letter counts, in either
  // case: "Join" gives 1, "LOOKUP" gives 2, and a missing or other word gives -1.
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(words[2].empty() ? ' ' : words[2][0])));
  return prop_result_int(a, c == 'j' ? 1 : c == 'l' ? 2 : -1);
}

}  // namespace fw::dbms::props

namespace {

// Reads the count through the property interface; a negative result, which includes errors,
// becomes 0 items.
int count_of(prop_count_request *r, int property) {
  int n = prop_fetch_int(r->flags, r->obj_id, 0, property, 0);
  return n < 0 ? 0 : n;
}

// PR_CHILD and PR_TV are absent because their limit depends on the object's kind, which
// db_props_count checks first.
bool unbounded(int property) {
  switch (property) {
    case PR_DI_STRING: case PR_COLUMNS: case PR_GROUP_BY: case PR_PRIMARY_KEY: case PR_KEY_FIELD:
    case PR_KEY_CONSTANT: case PR_RELATIONS: case PR_REL_PARENT: case PR_REL_OP: case PR_REL_CHILD:
    case PR_SORT_WIDGETS: case PR_FIELD: case PR_SV_BELOW: case PR_TV_BELOW: case PR_SV_FIELD:
    case PR_FIELD_BELOW: return true;
    default: return false;
  }
}

// The count property whose value is the number of items in use.
int in_use_count(int property, int kind) {
  switch (property) {
    case PR_CHILD: return kind == OBJ_TVIEW ? PR_NUM_CHILDREN : 0;
    case PR_TV: return kind == OBJ_TVIEW ? PR_NUM_TVS : 0;
    case PR_DI_STRING: return PR_NUM_DEL_IMAGES;
    case PR_COLUMNS: return PR_NUM_COLUMNS;
    case PR_PRIMARY_KEY: case PR_KEY_FIELD: case PR_KEY_CONSTANT: return PR_NUM_KEY_COLUMNS;
    case PR_RELATIONS: case PR_REL_PARENT: case PR_REL_OP: case PR_REL_CHILD: return PR_NUM_RELATIONS;
    case PR_SORT_WIDGETS: return PR_NUM_SORTS;
    case PR_FIELD: return PR_NUM_FIELDS;
    case PR_SV_BELOW: return PR_NUM_SVS_BELOW;
    case PR_TV_BELOW: return PR_NUM_TVS_BELOW;
    case PR_SV_FIELD: return PR_NUM_SV_FIELDS;
    case PR_FIELD_BELOW: return PR_NUM_FIELDS_BELOW;
    default: return 0;
  }
}

int bi_status_in_use(prop_count_request *r, void *tv) {
  if (!tm_services().occ_count) return 0;
  // Takes the largest of count kinds 1 to 3, so counts of 4, 7 and 2 give 7. One negative count
  // makes the whole answer 0.
  int largest = 0;
  for (int kind = 1; kind <= 3; ++kind) {
    int n = tm_services().occ_count(tv, kind);
    if (n < 0) return 0;
    if (n > largest) largest = n;
  }
  // Reads the status of occurrence 1 as a probe; if that fails, no occurrences are reported.
  return prop_fetch_int(r->flags, r->obj_id, 0, PR_BI_STATUS, 1) < 0 ? 0 : largest;
}

}  // namespace

extern "C" {

int db_props_count(int op, prop_count_request *r) {
  if (!r || !module_property(r->property)) return -1;
  obj_id_record *rec = obj_id_lookup(r->flags & PROP_F_SPACE_BITS, r->obj_id);
  // An unknown id gets kind -1 and so falls into the answers for objects that are not table views.
  int kind = rec ? rec->kind : -1;
  void *object = rec ? rec->object : nullptr;
  if (op == PROP_COUNT_POSSIBLE) {
    if (r->property == PR_CHILD || r->property == PR_TV) return kind == OBJ_TVIEW ? kUnlimited : 1;
    if (r->property == PR_BI_STATUS)
      return kind == OBJ_TVIEW && tm_services().occ_count ? tm_services().occ_count(object, 4) : 0;
    return unbounded(r->property) ? kUnlimited : 1;
  }
  if (op != PROP_COUNT_DB_IN_USE) return -1;
  if (r->property == PR_BI_STATUS) return kind == OBJ_TVIEW ? bi_status_in_use(r, object) : 0;
  int count_property = in_use_count(r->property, kind);
  return count_property ? count_of(r, count_property) : -1;
}

// Slots recognise a table view by its address alone, so call this before that address can be
// reused, or a new table view there could be given the old list.
void dbm_tvlist_cache_drop(void *tv_object) {
  for (PropCache &c : state().props.cache)
    if (c.tv == tv_object) c = PropCache{};
}

int dbm_clear_select_widgets(int occurrence) {
  if (!tm_services().sv_name || !tm_services().tv_list) return 0;
  std::string sv = tm_services().sv_name();
  std::vector<std::string> names;
  // Uses the current screen for both the list and the name lookup. On a non-zero result nothing
  // has been cleared yet.
  int rc = tm_services().tv_list(3, sv.c_str(), &names);
  if (rc != 0) return rc;
  scr_record *screen = exe_current_screen();
  for (const std::string &n : names) {
    void *tv = tv_named(n, screen);
    if (!tv) continue;
    for (void *m : members(tv)) {
      // Only members whose stored use-in-select text matches "y" are cleared; a widget without
      // that record keeps its contents.
      if (rt_strnicmp(stored_text(m, PR_USE_IN_SELECT - PR_DB_BASE, 0).c_str(), "y", -1) != 0) continue;
      int field = static_cast<fld_record *>(m)->elems[0].number;
      // -1 clears the whole array through its first element's field number; any other value blanks
      // just that occurrence.
      if (occurrence == -1) sm_1clear_array(field);
      else sm_o_putfield(field, occurrence, "");
    }
  }
  return 0;
}

}  // extern "C"
