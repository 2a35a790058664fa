// The report writer's installed functions, and the helpers that the report
// wizard's screens call: the names of the widgets the wizard generates, and
// label arrays rearranged and paged through.
#include "report/engine/wizard_functions.h"

#include <cstring>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/util/char_class.h"
#include "report/engine/errors.h"
#include "report/engine/rw_runner.h"
#include "report/report.h"
#include "report/report_state.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "script/registry.h"

using fw::script::reg_fn;

namespace {

// The registry's flags: an integer or a text result, arguments evaluated.
constexpr uint8_t kInt = REG_F_EXPR, kText = REG_F_EXPR | REG_F_STRING;

reg_func_entry g_rows[] = {
    {"wz_sort_labels(s)", reg_fn(&wz_sort_labels), REG_IMPL_NATIVE, kInt, 0, 0},
    {"wz_fetch_labels(s)", reg_fn(&wz_fetch_labels), REG_IMPL_NATIVE, kInt, 0, 0},
    {"wz_widget_field(s)", reg_fn(&wz_widget_field), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_label(s)", reg_fn(&wz_widget_label), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_history(s,s)", reg_fn(&wz_widget_history), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_graph(s)", reg_fn(&wz_widget_graph), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_index(s)", reg_fn(&wz_widget_index), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_tv(s)", reg_fn(&wz_widget_tv), REG_IMPL_NATIVE, kText, 0, 0},
    {"wz_widget_total(s,s)", reg_fn(&wz_widget_total), REG_IMPL_NATIVE, kText, 0, 0},
    {"sm_rw_runreport(s)", reg_fn(&sm_rw_runreport), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_play_metafile(s)", reg_fn(&sm_rw_play_metafile), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_rw_error_message()", reg_fn(&sm_rw_error_message), REG_IMPL_NATIVE, kText, 0, 0},
};

// Appends a name part: at most `limit` characters; with `tail` set a longer
// one keeps its first limit - 3 and its last 3.
void append_part(std::string &out, const char *part, size_t limit, bool tail) {
  const size_t n = std::strlen(part);
  if (n <= limit) {
    out.append(part, n);
  } else if (tail) {
    out.append(part, limit - 3);
    out.append(part + n - 3, 3);
  } else {
    out.append(part, limit);
  }
}

bool empty(const char *s) { return !s || !*s; }

// The name in the one buffer when the current screen has an object of that
// name, else none.
const char *answer(const std::string &name) {
  scr_record *screen = exe_current_screen();
  uint32_t kind = 0;
  if (!screen || name.empty() || !obj_find_by_name(name.c_str(), screen, &kind)) return nullptr;
  char *buf = fw::report::state().wizard.name;
  std::strncpy(buf, name.c_str(), sizeof fw::report::state().wizard.name - 1);
  buf[sizeof fw::report::state().wizard.name - 1] = '\0';
  return buf;
}

// prefix, the field name, and "_" and the group when a group is given.
std::string built(const char *prefix, const char *name, const char *group) {
  std::string out = prefix;
  if (!name) name = "";
  if (empty(group)) {
    append_part(out, name, 29, false);
  } else {
    append_part(out, name, 14, true);
    out += '_';
    append_part(out, group, 14, true);
  }
  return out;
}

// The named field of the current screen and its synchronised group.
struct LabelArray {
  fld_record *field = nullptr;
  grp_sync *group = nullptr;
  std::vector<fld_record *> members;
};

bool find_labels(const char *name, LabelArray &a) {
  scr_record *screen = exe_current_screen();
  if (!screen || empty(name)) return false;
  a.field = edit_field_by_name(name, screen);
  if (!a.field || !a.field->scroll || !a.field->scroll->sync) return false;
  a.group = a.field->scroll->sync;
  int n = grp_sync_members(a.group, nullptr, 0);
  if (n <= 0) return false;
  a.members.resize(static_cast<size_t>(n));
  n = grp_sync_members(a.group, a.members.data(), n);
  a.members.resize(static_cast<size_t>(n));
  return true;
}

int number_of(fld_record *f) { return f->elems[0].number; }

std::string occurrence_text(fld_record *f, int occurrence) {
  const char *t = sm_o_fptr(number_of(f), occurrence);
  return t ? t : "";
}

}  // namespace

extern "C" {

int rw_install_functions(void) {
  int count = static_cast<int>(sizeof g_rows / sizeof g_rows[0]);
  return sm_install(PROTO_FUNC, g_rows, &count) ? 0 : -1;
}

const char *wz_widget_field(const char *name) { return answer(built("", name, nullptr)); }

const char *wz_widget_label(const char *name) {
  std::string n = name ? name : "";
  if (!n.empty()) n[0] = static_cast<char>(sm_toupper(static_cast<unsigned char>(n[0])));
  return answer(built("L", n.c_str(), nullptr));
}

const char *wz_widget_history(const char *name, const char *group) {
  const bool total = !empty(name) && !empty(group);
  return answer(built(total ? "T" : "H", name, total ? group : nullptr));
}

const char *wz_widget_total(const char *name, const char *group) { return answer(built("T", name, group)); }
const char *wz_widget_index(const char *name) { return answer(built("I", name, nullptr)); }
const char *wz_widget_tv(const char *name) { return answer(built("V", name, nullptr)); }
const char *wz_widget_graph(const char *) { return answer("proto_chart"); }

int wz_sort_labels(const char *array) {
  LabelArray a;
  if (!find_labels(array, a)) return 0;
  // A member's array size and maximum are its group's.
  const int s = a.group->rows, m = a.group->max_occurs;
  if (s <= 0 || m <= 0) return 0;
  const int r = m / s, n = r * s;
  auto f = [s, r](int k) { return k / s + r * (k % s); };
  for (fld_record *member : a.members) {
    for (int k = 0; k < n; ++k) {
      int j = f(k);
      while (j < k) j = f(j);
      if (j == k) continue;
      const std::string first = occurrence_text(member, k + 1), second = occurrence_text(member, j + 1);
      sm_o_putfield(number_of(member), k + 1, second.c_str());
      sm_o_putfield(number_of(member), j + 1, first.c_str());
    }
  }
  return 0;
}

int wz_fetch_labels(const char *array) {
  int &offset = fw::report::state().wizard.fetch_offset;
  LabelArray a;
  if (!find_labels(array, a)) {
    offset = 0;
    return -1;
  }
  const int shown = a.group->rows, max = a.group->max_occurs;
  // The end is reported on the call after the one that shifted in the last
  // part-page, so that page is shown (and, as a data source, printed).
  if (offset >= max || shown <= 0) {
    offset = 0;
    return 3;
  }
  if (offset > 0) {
    for (fld_record *member : a.members) {
      for (int i = 1; i <= shown; ++i) {
        const int from = i + offset;
        const std::string text = from <= max ? occurrence_text(member, from) : std::string();
        sm_o_putfield(number_of(member), i, text.c_str());
      }
    }
  }
  offset += shown;
  return 0;
}

}  // extern "C"
