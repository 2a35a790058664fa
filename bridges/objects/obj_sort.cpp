// Sorting an array (a grid column) by its sort order: the occurrences of
// its synchronised arrays and their per-occurrence properties move with it.
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bridges/objects/obj_listing.h"
#include "display/display.h"
#include "executive/amounts.h"
#include "executive/event_hooks.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/modal_state.h"
#include "executive/window_stack.h"
#include "foundation/datetime.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/sync_tview.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "tm/screen_hook.h"

namespace {

constexpr int kLeaveOther = 5;       // validation reason of a field left for another cause
constexpr uint8_t kDataFlags = 0x60;  // validated and modified marks of an occurrence

// Per-occurrence properties a sort carries along, in this order.
constexpr int kCarried[] = {PR_CONTROL_STRING, PR_ACTIVE,           PR_SELECTED,        PR_REQUIRED,
                            PR_SELECT_ON_ENTRY, PR_MUST_FILL,       PR_INPUT_PROTECTION, PR_FOCUS_PROTECTION,
                            PR_CLEARING_PROTECT, PR_NO_VALIDATION, PR_AUTOTAB,          PR_ATTRIB};

struct Comparison {
  int order = 0;
  bool all_equal = false;      // an empty format
  std::string date_format;     // PV_DATE_TIME
  edit_amount_format amount{};  // PV_NUMERIC
  std::string function;        // PV_CUSTOM: a script procedure
  reg_func native = nullptr;   // PV_CUSTOM: an installed C function
  bool failed = false;         // a custom comparison failed: the rest answer 0

  int compare(const char *a, const char *b);
};

// The comparison in force during one sort (the C library's sort has no
// context argument).
Comparison *g_comparison = nullptr;

// A date text parsed into its fields in comparison order; false when the
// text does not parse.
bool parse_date(const std::string &format, const char *text, int32_t out[8]) {
  if (rt_date_parse(format.c_str(), text) != 0) return false;
  const date_work *w = rt_date_work();
  const int32_t fields[8] = {w->year, w->yday, w->mon, w->mday, w->wday, w->hour, w->min, w->sec};
  std::memcpy(out, fields, sizeof fields);
  return true;
}

double amount_value(const char *text, const edit_amount_format &format) {
  std::string copy(text);
  copy.push_back('\0');
  edit_strip_amount(copy.data(), &format);
  return std::strtod(copy.c_str(), nullptr);
}

// A text as a script argument: in double quotes, with a backslash before
// every colon, backslash and double quote.
void quote_into(std::string &out, const char *text) {
  out.push_back('"');
  for (const char *p = text; *p; ++p) {
    if (*p == ':' || *p == '\\' || *p == '"') out.push_back('\\');
    out.push_back(*p);
  }
  out.push_back('"');
}

int Comparison::compare(const char *a, const char *b) {
  if (all_equal || failed) return 0;
  switch (order) {
    case PV_DATE_TIME: {
      int32_t x[8], y[8];
      const bool px = parse_date(date_format, a, x);
      const bool py = parse_date(date_format, b, y);
      if (!px || !py) return px == py ? 0 : px ? 1 : -1;
      for (int i = 0; i < 8; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
      return 0;
    }
    case PV_LEXICOGRAPHIC: return std::strcoll(a, b);
    case PV_NUMERIC: {
      const double x = amount_value(a, amount), y = amount_value(b, amount);
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case PV_CUSTOM: {
      if (native) return reinterpret_cast<int (*)(const char *, const char *)>(native)(a, b);
      std::string call = function;
      call.push_back('(');
      quote_into(call, a);
      call += ", ";
      quote_into(call, b);
      call.push_back(')');
      vorl_value result{};
      result.kind = VV_INT;
      const int rc = vorl_call_text(call.c_str(), &result, 0, 0, 0, 0, 0);
      const bool integer = rc == 0 && (result.kind == VV_INT || result.kind == VV_BOOL);
      const int value = integer ? result.payload.i : 0;
      calc_value_free(&result);
      if (!integer) failed = true;
      return value;
    }
    default: return 0;
  }
}

int compare_rows(const void *a, const void *b) {
  return g_comparison->compare(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}

// The comparison of an array's sort order; 0 or the sort's error.
int choose(fld_record *array, int array_id, int order, Comparison &c) {
  c.order = order;
  switch (order) {
    case PV_DATE_TIME: {
      const int type = ext_edit_find(&array->ext, ED_UDATETIME)   ? ED_UDATETIME
                       : ext_edit_find(&array->ext, ED_SDATETIME) ? ED_SDATETIME
                                                                  : 0;
      if (!type) return PR_E_DATA_FORMAT;
      int len = 0;
      const uint8_t *d = ext_edit_data(&array->ext, type, &len);
      c.date_format.assign(reinterpret_cast<const char *>(d), d && len > 0 ? size_t(len) : 0);
      c.date_format = c.date_format.c_str();  // stops at a terminating NUL
      c.all_equal = c.date_format.empty();
      return 0;
    }
    case PV_LEXICOGRAPHIC: return 0;
    case PV_NUMERIC: {
      int len = 0;
      const uint8_t *d = ext_edit_data(&array->ext, ED_AMOUNT, &len);
      if (!d) return PR_E_DATA_FORMAT;
      c.all_equal = len <= 0;
      std::memcpy(&c.amount, d, size_t(len > 0 ? std::min<int>(len, sizeof c.amount) : 0));
      return 0;
    }
    case PV_CUSTOM: {
      const char *name = sm_prop_get_str(array_id, PR_SORT_ORDER_FUNC);
      if (sm_prop_error() < 0 || !name || !*name) return PR_E_NO_SORT_FUNC;
      c.function = name;
      reg_func_entry *row = reg_lookup(CONTROL_FUNC, name);
      if (row && row->implementation == REG_IMPL_NATIVE && row->function) c.native = row->function;
      return 0;
    }
    default: return PR_E_ERROR;
  }
}

// The rows of a sort: n rows of `size` bytes, each a text ended by a NUL
// with the occurrence's data flags in its last byte.
struct Rows {
  int n = 0;
  size_t size = 0;
  std::vector<char> bytes;
  std::vector<char *> order;  // row pointers, sorted

  char *row(int i) { return bytes.data() + size * size_t(i); }
  int index_of(const char *row) const { return static_cast<int>(size_t(row - bytes.data()) / size); }
  // The row occurrence i (1-based) receives.
  const char *for_occurrence(int i, int direction) const {
    return order[size_t(direction ? i - 1 : n - i)];
  }
};

int read_column(fld_record *f, Rows &rows) {
  char text[512];
  for (int i = 0; i < rows.n; ++i) {
    edit_item_ref ref;
    if (!edit_ref_of_field_occ(&ref, f, i + 1, REF_READ)) return PR_E_ERROR;
    const int len = edit_ref_read(text, &ref);
    const uint8_t flags = ref.elem_flags[0] & kDataFlags;
    edit_ref_free(&ref, 0);
    if (len < 0) return PR_E_ERROR;
    char *row = rows.row(i);
    const size_t n = std::min(size_t(len), rows.size - 2);
    std::memcpy(row, text, n);
    std::memset(row + n, 0, rows.size - n);
    row[rows.size - 1] = static_cast<char>(flags);
  }
  return 0;
}

int write_column(fld_record *f, const Rows &rows, int direction) {
  int result = 0;
  for (int i = 1; i <= rows.n; ++i) {
    const char *row = rows.for_occurrence(i, direction);
    edit_item_ref ref;
    if (!edit_ref_of_field_occ(&ref, f, i, REF_WRITE)) return PR_E_ERROR;
    // The row holds the data form: a masked field gets its input positions.
    if (edit_ref_store(&ref, row) < 0) result = PR_E_ERROR;
    const uint8_t want = static_cast<uint8_t>(row[rows.size - 1]) & kDataFlags;
    if ((ref.elem_flags[0] & kDataFlags) != want) {
      ref.elem_flags[0] = static_cast<uint8_t>((ref.elem_flags[0] & ~kDataFlags) | want);
      edit_ref_commit(&ref, 0);
    }
    edit_ref_free(&ref, 0);
  }
  return result;
}

// Moves each carried property of a column's occurrences by the sort.
void carry_properties(fld_record *f, const Rows &rows, int direction) {
  const int id = obj_id_of(PROP_SPACE_API, f);
  if (id < 0) return;
  for (int property : kCarried) {
    const bool text = property == PR_CONTROL_STRING;
    // Without per-occurrence control strings every occurrence has the same.
    if (text && !prop_occ_find(f, PR_CONTROL_STRING)) continue;
    std::vector<std::string> texts(text ? size_t(rows.n) : 0);
    std::vector<int> ints(text ? 0 : size_t(rows.n));
    bool readable = true;
    for (int i = 0; i < rows.n && readable; ++i) {
      if (text) {
        const char *v = sm_prop_get_x_str(id, i + 1, property);
        if (sm_prop_error() < 0) readable = false;
        else texts[size_t(i)] = v ? v : "";
      } else {
        ints[size_t(i)] = sm_prop_get_x_int(id, i + 1, property);
        if (sm_prop_error() < 0) readable = false;
      }
    }
    if (!readable) continue;  // the property does not apply to this widget
    for (int i = 1; i <= rows.n; ++i) {
      const size_t from = size_t(rows.index_of(rows.for_occurrence(i, direction)));
      if (from == size_t(i - 1)) continue;
      if (text) {
        if (texts[from] != texts[size_t(i - 1)]) sm_prop_set_x_str(id, i, property, texts[from].c_str());
      } else if (ints[from] != ints[size_t(i - 1)]) {
        sm_prop_set_x_int(id, i, property, ints[from]);
      }
    }
  }
}

// The members of the array's synchronised group in order (the array alone
// when it has none).
std::vector<fld_record *> members_of(fld_record *array) {
  grp_sync *sync = array->scroll ? array->scroll->sync : nullptr;
  std::vector<fld_record *> out;
  if (sync) {
    out.resize(64);
    int n = grp_sync_members(sync, out.data(), static_cast<int>(out.size()));
    if (n > static_cast<int>(out.size())) {
      out.resize(size_t(n));
      n = grp_sync_members(sync, out.data(), n);
    }
    out.resize(size_t(std::max(n, 0)));
  }
  if (out.empty()) out.push_back(array);
  return out;
}

int reorder(int array_id, fld_record *array, Comparison &c, int direction) {
  grp_sync *sync = array->scroll ? array->scroll->sync : nullptr;
  const int n_id = sync ? obj_id_of(PROP_SPACE_API, sync) : array_id;
  const int n = sm_prop_get_int(n_id, PR_NUM_OCCURRENCES);
  if (const int e = sm_prop_error(); e < 0) return e;
  if (n <= 0) return 0;
  const std::vector<fld_record *> members = members_of(array);
  long longest = 0;
  for (fld_record *m : members) {
    const int length = sm_prop_get_int(obj_id_of(PROP_SPACE_API, m), PR_MAX_DATA_LENGTH);
    if (sm_prop_error() == 0 && length > longest) longest = length;
  }
  long size = longest + 2;
  if (size < 2 || size > 0x7FFFFFFD) size = 4;
  size = std::max(size, 4L);
  size = (size + 3) / 4 * 4;

  Rows rows;
  rows.n = n;
  rows.size = size_t(size);
  try {
    rows.bytes.assign(rows.size * size_t(n), 0);
    rows.order.resize(size_t(n));
  } catch (const std::bad_alloc &) {
    return PR_E_MALLOC;
  }
  if (int r = read_column(array, rows)) return r;
  for (int i = 0; i < n; ++i) rows.order[size_t(i)] = rows.row(i);
  Comparison *outer = g_comparison;
  g_comparison = &c;
  std::qsort(rows.order.data(), size_t(n), sizeof(char *), compare_rows);
  g_comparison = outer;
  if (c.failed) return PR_E_SORT_FUNC;  // nothing is written back

  // The transaction manager renumbers its before images by the move and
  // keeps the writes of the sort out of its change tracking.
  tm_sort_report report{array, reinterpret_cast<void *const *>(rows.order.data()), rows.bytes.data(), rows.size,
                        direction ? 1 : 0, n};
  const int tracking =
      tm_object_hook ? tm_object_hook(TM_HOOK_SORT_BEGIN, static_cast<int>(size), direction, n, &report) : 0;
  int result = write_column(array, rows, direction);
  carry_properties(array, rows, direction);
  for (fld_record *m : members) {
    if (m == array) continue;
    if (int r = read_column(m, rows)) {
      result = r;
      continue;
    }
    if (int r = write_column(m, rows, direction)) result = r;
    carry_properties(m, rows, direction);
  }
  if (tm_object_hook) tm_object_hook(TM_HOOK_SORT_END, tracking, 0, 0, nullptr);
  return result;
}

// Validates the current field first when it is the array or one of its
// synchronised arrays and validation on leaving a field is in force.
bool current_field_refused(fld_record *array) {
  scr_record *s = array->screen;
  if (!s || s != exe_current_screen() || !s->cur_elem) return false;
  if (exe_modal_input_word() & EXE_MODAL_NO_VALIDATION) return false;
  fld_record *current = s->cur_elem->field;
  grp_sync *sync = array->scroll ? array->scroll->sync : nullptr;
  const bool ours = current == array || (sync && current->scroll && current->scroll->sync == sync);
  return ours && val_validate_current(kLeaveOther) != 0;
}

int sort(int array_id, int direction) {
  const int order = sm_prop_get_int(array_id, PR_SORT_ORDER);
  if (const int e = sm_prop_error(); e < 0) return e;
  obj_id_record *r = obj_id_lookup(PROP_SPACE_API, array_id);
  if (!r || !r->object) return PR_E_OBJID;
  auto *array = static_cast<fld_record *>(r->object);
  if (array->kind != OBJ_FIELD && array->kind != OBJ_FIELD_BY_ID) return PR_E_OBJECT;
  if (current_field_refused(array)) return PR_E_ITEM;
  Comparison c;
  if (int e = choose(array, array_id, order, c)) return e;
  return reorder(array_id, array, c, direction);
}

}  // namespace

extern "C" {

int sm_obj_sort(int array_id, int direction) {
  const int r = sort(array_id, direction);
  if (r < 0 && r != PR_E_SORT_FUNC) sm_fquiet_err(prop_error_msgno(r), nullptr);
  return r;
}

int sm_obj_sort_auto(int array_id) {
  const int hidden = sm_prop_get_int(array_id, PR_COLUMN_ARROW_HIDDEN);
  const bool hidden_ok = sm_prop_error() == 0;
  const int arrow = sm_prop_get_int(array_id, PR_COLUMN_ARROW_DIRECTION);
  const bool arrow_ok = sm_prop_error() == 0;
  const int direction = hidden_ok && arrow_ok && hidden == 0 && arrow == 1 ? SORT_DESCENDING : SORT_ASCENDING;
  const int r = sm_obj_sort(array_id, direction);
  if (r != 0) return r;
  sm_prop_set_int(array_id, PR_COLUMN_ARROW_DIRECTION, direction == SORT_ASCENDING ? 1 : 0);
  sm_prop_set_int(array_id, PR_COLUMN_ARROW_HIDDEN, 0);
  auto *array = static_cast<fld_record *>(obj_by_id(PROP_SPACE_API, array_id));
  if (array)
    for (fld_record *m : members_of(array))
      if (m != array) sm_prop_set_int(obj_id_of(PROP_SPACE_API, m), PR_COLUMN_ARROW_HIDDEN, 1);
  return 0;
}

}  // extern "C"
