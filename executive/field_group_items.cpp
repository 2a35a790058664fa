// Group items and fields: a group's items count through its member fields
// in order, each field for as many occurrences as it lends the group.
#include <cstring>

#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Converts between a group's item numbers and the fields and occurrences behind them, in both
// directions, on the current screen. Each direction hands edit_group_walk a callback and a small
// struct in which the running count is kept, and items_of gives both the same measure of a field,
// so one conversion undoes the other. The sm_ entry points turn names into numbers and pass on to
// those two conversions. A separate test at the end decides whether an occurrence counts as empty.
constexpr uint32_t kNoEmptySkip = 0x1000;  // screen flag: empty occurrences are not skipped

const grp_record *group_of(const fld_record *f) {
  auto *link = reinterpret_cast<const fld_group_link *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

// How many items the field counts for in its group: what its group link
// records, else its maximum occurrences or its elements.
int items_of(const fld_record *f) {
  // The link's count goes first because a field may lend its group a different number of
  // occurrences than it holds. A count of 0 or less means none was recorded.
  auto *link = reinterpret_cast<const fld_group_link *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK));
  if (link && link->occurrences > 0) return link->occurrences;
  return f->scroll ? f->scroll->max_occurs : f->n_elems;
}

// Field numbers are 1-based while elem_table is 0-based. The walk callbacks use the result
// unchecked, so they must be given element numbers valid on the current screen.
fld_record *field_no(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return nullptr;
  return s->elem_table[field - 1]->field;
}

struct ItemWalk {
  int item;    // items still to pass
  int field;   // found field, 0 none
  int occurrence;
};

// Uses up the item number field by field. With fields that count 3 and 4 items, item 5 passes the
// first (5 > 3, leaving 2) and stops in the second at occurrence 2.
int find_item(int element, int, void *data) {
  auto *w = static_cast<ItemWalk *>(data);
  const int count = items_of(field_no(element));
  if (w->item > count) {
    w->item -= count;
    return 0;
  }
  w->field = element;
  w->occurrence = w->item;
  return 1;
}

struct CountWalk {
  const fld_record *target;
  int before;
};

int count_before(int element, int, void *data) {
  auto *w = static_cast<CountWalk *>(data);
  const fld_record *f = field_no(element);
  // Tested before adding, so the target's own items stay out of the sum.
  if (f == w->target) return 1;
  w->before += items_of(f);
  return 0;
}

}  // namespace

extern "C" {

const char *edit_obj_name(const void *object) {
  if (!object) return nullptr;
  // The object must begin with an obj_header, since its edit list is read through that type.
  auto *hdr = static_cast<const obj_header *>(object);
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&hdr->ext), ED_NAMED, &len);
  return d && len > 0 ? reinterpret_cast<const char *>(d) : nullptr;
}

int edit_group_by_name(const char *name) {
  scr_record *s = exe_current_screen();
  if (!s || !name) return 0;
  // Starts at 1 because 0 is the answer for no match. Table slots may be null, the comparison is
  // case-sensitive, and the first of several equal names wins.
  for (uint32_t g = 1; g < s->n_groups; ++g) {
    const char *n = s->group_table[g] ? edit_obj_name(s->group_table[g]) : nullptr;
    if (n && std::strcmp(n, name) == 0) return static_cast<int>(g);
  }
  return 0;
}

int edit_group_item_to_fld(int group, int item, int *occurrence) {
  if (occurrence) *occurrence = 0;
  // An item below 1 is taken as item 1. One past the group's last item leaves w.field at 0, and
  // the call then returns 0 with the occurrence cleared.
  ItemWalk w{item < 1 ? 1 : item, 0, 0};
  if (edit_group_walk(group, find_item, &w, 2) <= 0 || !w.field) return 0;
  if (occurrence) *occurrence = w.occurrence;
  return w.field;
}

// A name the current screen has no group for gives no item: group 0 stands
// for the ungrouped radio buttons and must not be reached by a wrong name.
int sm_i_gtof(const char *group, int item, int *occurrence) {
  if (occurrence) *occurrence = 0;
  const int g = edit_group_by_name(group);
  if (!g) return 0;
  return edit_group_item_to_fld(g, item, occurrence);
}

// The reverse of edit_group_item_to_fld: the items of the fields ahead plus the occurrence. With 3
// items ahead, occurrence 2 is item 5. Occurrence 0 means the one the given element shows now.
int edit_fld_to_group_item(int field, int occurrence, int *item) {
  if (item) *item = 0;
  fld_record *f = field_no(field);
  if (!f || occurrence < 0 || occurrence > sm_max_occur(field)) return 0;
  const grp_record *g = group_of(f);
  if (!g || !(f->tag_bits & 0x0004)) return 0;
  if (occurrence == 0) occurrence = edit_elem_occurrence(exe_current_screen()->elem_table[field - 1]);
  CountWalk w{f, 0};
  edit_group_walk(g->index, count_before, &w, 2);
  if (item) *item = occurrence + w.before;
  return g->index;
}

// The result points at the group's own name data, so the caller must not free or change it. An
// unnamed group also gives null, although the item has been set by then.
char *sm_o_ftog(int field, int occurrence, int *item) {
  const int g = edit_fld_to_group_item(field, occurrence, item);
  if (!g) return nullptr;
  return const_cast<char *>(edit_obj_name(exe_current_screen()->group_table[g]));
}
char *sm_ftog(int field, int *item) { return sm_o_ftog(field, 0, item); }
char *sm_i_ftog(const char *name, int occurrence, int *item) {
  const int n = sm_n_fldno(name);
  if (n <= 0) {
    // The conversion that would clear the item is not reached on this path, so it is cleared here.
    if (item) *item = 0;
    return nullptr;
  }
  return sm_o_ftog(n, occurrence, item);
}
char *sm_n_ftog(const char *name, int *item) { return sm_i_ftog(name, 0, item); }
char *sm_e_ftog(const char *name, int element, int *item) {
  const int n = sm_e_fldno(name, element);
  if (n <= 0) {
    if (item) *item = 0;
    return nullptr;
  }
  return sm_ftog(n, item);
}

int nav_occ_is_empty(int field, int occurrence, int widget_type) {
  if (widget_type != WT_DATA && widget_type != WT_LIST) return 0;
  const bool kov5 = sm_option(KOV5_COMPATIBLE, RT_OPTION_QUERY) == 1 ||
                    sm_prop_get_int(PR_APPLICATION, PR_KOV5_PROT_EMPTY_LB) == 1;
  scr_record *s = exe_current_screen();
  if (!kov5 || !s || (s->sflags & kNoEmptySkip)) return 0;
  edit_item_ref ref;
  // An occurrence that cannot be resolved counts as empty. There is no reference to free on this
  // path.
  if (!edit_ref_resolve(&ref, nullptr, field, 0, occurrence, REF_READ)) return 1;
  int r = 1;
  if (ref.data) {
    // Data that is missing, ends at once or holds only blanks leaves r at 1. The first other
    // character settles it: the occurrence is then empty only if its content is the field's null
    // value.
    for (int i = 0; i < ref.length && ref.data[i]; ++i)
      if (ref.data[i] != ' ') {
        r = edit_ref_is_null(&ref) > 0 ? 1 : 0;
        break;
      }
  }
  edit_ref_free(&ref, 0);
  return r;
}

}  // extern "C"
