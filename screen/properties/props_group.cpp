// Group, table-view and synchronised-group property handlers (object kinds
// 1, 6 and 8): tab stops, selection rules and counts, members, and the
// scrolling settings a synchronised group hands to its arrays.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_family.h"
#include "screen/sync_tview.h"

namespace {

constexpr int kMaxTabStops = 252;      // primary, '|' and alternate together
// Stored when the maximum of a synchronised group is set to 0.
constexpr int kUnlimited = 2147483647;
constexpr int kPvOne = 1, kPvZeroOrOne = 0, kPvAny = 2;

grp_record *group_of(prop_access *a) { return static_cast<grp_record *>(a->object); }
grp_sync *sync_of(prop_access *a) { return static_cast<grp_sync *>(a->object); }

// The result must outlive the caller's local strings, so it goes into the shared scratch buffer.
// strncpy leaves no terminator when the source fills the space, hence the last byte. Null means no
// buffer.
char *scratch_copy(const std::string &s) {
  char *out = rt_scratch_buffer();
  if (!out) return nullptr;
  std::strncpy(out, s.c_str(), fw::mem::kScratchSize - 1);
  out[fw::mem::kScratchSize - 1] = '\0';
  return out;
}

int name_get(prop_access *a) {
  const char *n = obj_name(a->object);
  return prop_result_str(a, n ? n : "");
}
// Serves all three kinds, so their records must begin with an obj_header.
int name_set(prop_access *a) {
  auto *h = static_cast<obj_header *>(a->object);
  return prop_set_obj_name(a, h->screen, &h->ext);
}

// The distinct fields of a group in element order.
std::vector<fld_record *> group_fields(grp_record *g) {
  std::vector<fld_record *> out;
  scr_record *s = g->screen;
  // A group without a screen has no fields. The order found here is what PR_MEMBER indexes and
  // what selections_set() takes the first field from.
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i] ? s->elem_table[i]->field : nullptr;
    if (!f || f->elems != s->elem_table[i]) continue;  // first element of each field only
    auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
    if (link && link->group == g) out.push_back(f);
  }
  return out;
}

// ---- groups ----

// Tab stops: "primary" or "primary|alternate".
void split_stops(grp_record *g, int type, std::string &primary, std::string &alternate) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&g->ext, type, &len);
  // strnlen stops at the stored length, so a text without a terminator is not read past its end.
  std::string text = d && len > 0 ? std::string(reinterpret_cast<const char *>(d),
                                                strnlen(reinterpret_cast<const char *>(d), len))
                                  : std::string();
  size_t bar = text.find('|');
  // "A|B" gives A and B; "A" gives A and an empty alternate, as substr takes the whole text when
  // no bar is found. Further bars stay in the alternate.
  primary = text.substr(0, bar);
  alternate = bar == std::string::npos ? std::string() : text.substr(bar + 1);
}

bool alternate_row(int property) {
  return property == PR_ALT_NEXT_TAB_STOP || property == PR_ALT_PREV_TAB_STOP;
}

int tab_stop_get(prop_access *a) {
  std::string primary, alternate;
  split_stops(group_of(a), prop_row_parameter(a), primary, alternate);
  char *out = scratch_copy(alternate_row(a->property) ? alternate : primary);
  return out ? prop_result_str(a, out) : PR_E_MALLOC;
}

// Both halves share one edit, so a change to either reads both, replaces its own and writes the
// pair back.
int tab_stop_set(prop_access *a) {
  grp_record *g = group_of(a);
  int type = prop_row_parameter(a);
  std::string primary, alternate;
  split_stops(g, type, primary, alternate);
  (alternate_row(a->property) ? alternate : primary) = a->sval ? a->sval : "";
  // An alternate cannot stand alone: clearing the primary of "A|B" leaves "B" as primary, and an
  // alternate set where no primary exists becomes the primary.
  if (primary.empty()) std::swap(primary, alternate);
  std::string text = alternate.empty() ? primary : primary + "|" + alternate;
  if (text.size() > kMaxTabStops) return PR_E_ERROR;
  int rc = ext_edit_set_str(&g->ext, type, text.empty() ? nullptr : text.c_str());
  return rc < 0 ? PR_E_ERROR : 0;
}

int gflag_get(prop_access *a) { return prop_result_bool(a, group_of(a)->gflags & prop_row_parameter(a)); }
// The row parameter is the bit mask, such as 32 for PR_VALIDED; the other bits of gflags stay.
int gflag_set(prop_access *a) {
  grp_record *g = group_of(a);
  auto bits = static_cast<uint8_t>(prop_row_parameter(a));
  g->gflags = a->ival ? (g->gflags | bits) : (g->gflags & ~bits);
  return 0;
}

// Single without emptyable reads 1, both read 0, and without GF_SINGLE the answer is 2 whatever
// GF_EMPTYABLE holds.
int selections_get(prop_access *a) {
  int bits = group_of(a)->gflags & (GF_SINGLE | GF_EMPTYABLE);
  return prop_result_int(a, bits == GF_SINGLE ? kPvOne : bits == (GF_SINGLE | GF_EMPTYABLE) ? kPvZeroOrOne : kPvAny);
}
int selections_set(prop_access *a) {
  grp_record *g = group_of(a);
  switch (a->ival) {
    case kPvZeroOrOne: g->gflags |= GF_SINGLE | GF_EMPTYABLE; break;
    case kPvOne: g->gflags = (g->gflags | GF_SINGLE) & ~GF_EMPTYABLE; break;
    case kPvAny: {
      // The first field stands for the group: if it is a radio button, more than one selection is
      // refused. A group without fields passes.
      std::vector<fld_record *> fields = group_fields(g);
      if (!fields.empty() && (fields.front()->widget_type & 31) == WT_RADIO) return PR_E_PROP_VAL;
      g->gflags &= ~(GF_SINGLE | GF_EMPTYABLE);
      break;
    }
    default:
      return PR_E_PROP_VAL;
  }
  // Reached after an accepted value; the refusals return with the flags untouched.
  scr_rebuild(g->screen);
  return 0;
}

// The number of selected items, counted with the group's screen current.
int group_occurrences_get(prop_access *a) {
  grp_record *g = group_of(a);
  scr_record *before = scr_make_current(g->screen);
  int count = edit_group_selected_count(g);
  scr_make_current(before);
  return prop_result_int(a, count);
}

// Members count from 1, so index 1 is fields[0]. The list is gathered anew on each call.
int group_member_get(prop_access *a) {
  std::vector<fld_record *> fields = group_fields(group_of(a));
  if (a->index < 1 || a->index > static_cast<int>(fields.size())) return PR_E_PROP_ITEM;
  return prop_result_obj(a, OBJ_FIELD, fields[a->index - 1]);
}

// ---- table views ----

int tview_member_get(prop_access *a) {
  fld_record *f = static_cast<obj_table_view *>(a->object)->members;
  // Index 3 takes two steps along the links. An index below 1 takes none and would leave the first
  // member, so it is tested separately afterwards.
  for (int i = 1; f && i < a->index; ++i) {
    auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
    f = link ? link->next_member : nullptr;
  }
  if (a->index < 1 || !f) return PR_E_PROP_ITEM;
  return prop_result_obj(a, OBJ_FIELD, f);
}

// ---- synchronised groups ----

std::vector<fld_record *> sync_members(grp_sync *y) {
  std::vector<fld_record *> out(64);
  int n = grp_sync_members(y, out.data(), static_cast<int>(out.size()));
  // A count above the room offered means that the list did not fit: with 70 members the vector
  // grows from 64 to 70 and the call is repeated.
  if (n > static_cast<int>(out.size())) {
    out.resize(n);
    n = grp_sync_members(y, out.data(), n);
  }
  // A negative count ends as an empty list.
  out.resize(std::max(n, 0));
  return out;
}

int sync_get(prop_access *a) {
  grp_sync *y = sync_of(a);
  switch (a->property) {
    case PR_ARRAY_SIZE: return prop_result_int(a, y->rows);
    case PR_MAX_OCCURRENCES: return prop_result_int(a, y->max_occurs);
    case PR_SCROLL_INCREMENT: return prop_result_int(a, y->scroll_incr);
    // The row of kSyncRows that comes here is PR_CIRCULAR.
    default: return prop_result_bool(a, y->syflags & SC_CIRCULAR);
  }
}

// Rows are checked here against the members' limit; for the other attributes a refusal comes from
// grp_sync_set().
int sync_set(prop_access *a) {
  grp_sync *y = sync_of(a);
  int attribute = SYNC_CIRCULAR, value = a->ival;
  switch (a->property) {
    case PR_ARRAY_SIZE: {
      int rc = prop_check_range(a, 1, grp_sync_min_rows(y));
      if (rc < 0) return rc;
      attribute = SYNC_ROWS;
      break;
    }
    case PR_MAX_OCCURRENCES:
      attribute = SYNC_MAX;
      if (value == 0) value = kUnlimited;
      break;
    case PR_SCROLL_INCREMENT: attribute = SYNC_INCR; break;
    default: value = value ? 1 : 0; break;
  }
  return grp_sync_set(y, attribute, value) < 0 ? PR_E_PROP_VAL : 0;
}

// The most occurrences in use among the members, each read with its screen current.
int sync_occurrences_get(prop_access *a) {
  int most = 0;
  for (fld_record *f : sync_members(sync_of(a))) {
    scr_record *before = scr_make_current(f->screen);
    // Element numbers are looked up on the current screen, and members may lie on different
    // screens. A field without elements counts as 0.
    int n = f->n_elems ? sm_num_occurs(f->elems[0].number) : 0;
    scr_make_current(before);
    most = std::max(most, n);
  }
  return prop_result_int(a, most);
}

int sync_member_get(prop_access *a) {
  std::vector<fld_record *> members = sync_members(sync_of(a));
  if (a->index < 1 || a->index > static_cast<int>(members.size())) return PR_E_PROP_ITEM;
  return prop_result_obj(a, OBJ_FIELD, members[a->index - 1]);
}

// The second column is what prop_row_parameter() returns: the edit type for tab stops, the gflags
// mask for the flag rows. Primary and alternate rows share an edit type and differ by property. A
// null setter marks a row that can be read but not set.
const prop_row_fn kGroupRows[] = {{PR_NUM_OCCURRENCES, 0, group_occurrences_get, nullptr},
                                  {PR_NAME, 0, name_get, name_set},
                                  {PR_NEXT_TAB_STOP, ED_NEXTFLD, tab_stop_get, tab_stop_set},
                                  {PR_PREV_TAB_STOP, ED_PREVFLD, tab_stop_get, tab_stop_set},
                                  {PR_ALT_NEXT_TAB_STOP, ED_NEXTFLD, tab_stop_get, tab_stop_set},
                                  {PR_ALT_PREV_TAB_STOP, ED_PREVFLD, tab_stop_get, tab_stop_set},
                                  {PR_AUTOTAB, 8, gflag_get, gflag_set},
                                  {PR_VALIDED, 32, gflag_get, gflag_set},
                                  {PR_MDT, 64, gflag_get, gflag_set},
                                  {PR_NUM_OF_SELECTIONS, 0, selections_get, selections_set},
                                  {PR_MEMBER, 0, group_member_get, nullptr},
                                  {0, 0, nullptr, nullptr}};

const prop_row_fn kTviewRows[] = {{PR_NAME, 0, name_get, name_set},
                                  {PR_MEMBER, 0, tview_member_get, nullptr},
                                  {0, 0, nullptr, nullptr}};

const prop_row_fn kSyncRows[] = {{PR_NAME, 0, name_get, name_set},
                                 {PR_ARRAY_SIZE, 0, sync_get, sync_set},
                                 {PR_MAX_OCCURRENCES, 0, sync_get, sync_set},
                                 {PR_SCROLL_INCREMENT, 0, sync_get, sync_set},
                                 {PR_CIRCULAR, 0, sync_get, sync_set},
                                 {PR_NUM_OCCURRENCES, 0, sync_occurrences_get, nullptr},
                                 {PR_MEMBER, 0, sync_member_get, nullptr},
                                 {0, 0, nullptr, nullptr}};

}  // namespace

namespace fw::props {
// PROP_ROW_FN names the row layout, so it must match the type of the table beside it. The entry
// with kind 0 ends the list.
const prop_kind_desc *group_descs() {
  static const prop_kind_desc kDescs[] = {{OBJ_GROUP, kGroupRows, PROP_ROW_FN, prop_row_get, prop_row_set},
                                          {OBJ_TVIEW, kTviewRows, PROP_ROW_FN, prop_row_get, prop_row_set},
                                          {OBJ_SYNC, kSyncRows, PROP_ROW_FN, prop_row_get, prop_row_set},
                                          {0, nullptr, 0, nullptr, nullptr}};
  return kDescs;
}
}  // namespace fw::props
