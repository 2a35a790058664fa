// Group breaks: every Group of the running Detail watches its break field.
// When a row arrives the outermost Group whose value changed breaks, with
// every Group inside it: their footers print innermost first with the
// previous row's values swapped in, then their headers outermost first
// with the new row's values.
#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/inquire_screen.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "report/engine/component_props.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_execute.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_values.h"
#include "report/output/drivers.h"
#include "report/report_state.h"
#include "screen/objects.h"

namespace {

// Bits of a Group's state word.
enum : uint32_t {
  // Set once the head actions have run, even if one failed or printed nothing, so it means that a
  // footer is still owed. print_headers passes over a group that has it, and print_footer clears
  // it.
  G_OPEN = 0x1,      // header printed
  G_PRINTED = 0x2,   // the header printed something
  // While this is set, breaks() answers false for the group, so a row check made during break
  // processing cannot start the same break again.
  G_BREAKING = 0x4,  // this group or an outer one is in break processing
  // rw_groups_running_headers prints a group's header only with this bit set.
  G_ACTIVE = 0x8,    // its header processing is done
  G_RUNNING = 0x10,  // one of its actions is running
};

// A Group's one_per_page.
constexpr uint32_t kGroupOnePerPage = rw_prop_id(0, RWV_BIT, RWC_GROUP);

// Keep-together bits of the report instance.
enum : uint32_t { KEEP_HEADERS = 1, KEEP_ROW = 2 };

using Chain = std::vector<rw_component *>;

// Follows the links to the end, outermost Group first. Starting from rw_report_groups this can
// include the caller's Groups; starting from rw_report_own_groups it holds just the report's own.
Chain chain_of(rw_component *first) {
  Chain out;
  for (rw_component *g = first; g; g = g->next)
    if (g->kind == RWC_GROUP) out.push_back(g);
  return out;
}

// Break fields are kept in the report state under the component's address. Null means that
// rw_groups_start has not stored one for this Group.
rw_break_field *field_of(rw_component *g) {
  auto &fields = fw::report::state().retrieval.break_fields;
  auto it = fields.find(g);
  return it == fields.end() ? nullptr : &it->second;
}

// Only the outermost Group may do without a break field name; an inner Group without one gets
// neither header nor footer during a break.
bool has_field_name(size_t index, rw_component *g) {
  const rw_break_field *f = field_of(g);
  return index == 0 || (f && f->name[0]);
}

// A break field that is an array of two or more elements: its value is
// the array's whole text when it is word-wrapped, else there is none.
bool is_array(const rw_break_field *f) { return sm_finquire(f->field, FD_ASIZE) >= 2; }

// The break field's value now: its text at the referenced occurrence, or
// the whole text of a word-wrapped array.
bool current_value(rw_component *g, std::string &out) {
  // False means that there is no value to compare, which differs from an empty text: a null
  // pointer from the field becomes "" and still returns true.
  const rw_break_field *f = field_of(g);
  if (!f || f->field <= 0) return false;
  if (is_array(f)) {
    // A negative length marks an array that is not word-wrapped, so it has no value. The buffer
    // below has one byte more than the text for the terminating null.
    const int length = sm_ww_length(f->field);
    if (length < 0) return false;
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    const int got = sm_ww_read(f->field, buffer.data(), length + 1, 0);
    if (got < 0) return false;
    out.assign(buffer.data(), static_cast<size_t>(got));
    return true;
  }
  const char *text = sm_o_fptr(f->field, f->occurrence);
  out = text ? text : "";
  return true;
}

// Counterpart of current_value with the same tests, so that a field from which no value could be
// read is not written either.
void put_value(rw_component *g, const char *text) {
  const rw_break_field *f = field_of(g);
  if (!f || f->field <= 0) return;
  if (is_array(f)) {
    if (sm_ww_length(f->field) >= 0) sm_pwrap(f->field, text ? text : "");
    return;
  }
  sm_o_putfield(f->field, f->occurrence, text ? text : "");
}

// The Group owns its saved text, so the earlier copy is released before the new one takes its
// place.
void set_saved(rw_component *g, const std::string &value) {
  rw_free(g->brk.saved_value);
  g->brk.saved_value = rw_strndup(value.c_str(), -1);
}

// Compares the field with the value saved at the last break. A Group with nothing saved breaks as
// soon as it has a value; without one it saves an empty text, and later rows are compared with
// that.
bool breaks(size_t index, rw_component *g) {
  const rw_break_field *f = field_of(g);
  if (!f) return false;
  if (index > 0 && !f->name[0]) return false;
  if (g->brk.flags & G_BREAKING) return false;
  std::string now;
  const bool has_now = current_value(g, now);
  if (!g->brk.saved_value) {
    if (has_now) return true;
    set_saved(g, "");
    return false;
  }
  if (!has_now) return false;
  const std::string saved = g->brk.saved_value;
  const size_t start = static_cast<size_t>(f->start);
  // With start 3, "AB" and "X" both end too early and count as equal, while "AB" against "ABCD" is
  // a break because only one reaches the start. These tests also keep substr from throwing on a
  // start past the end.
  const bool saved_reaches = saved.size() >= start, now_reaches = now.size() >= start;
  if (!saved_reaches && !now_reaches) return false;
  if (saved_reaches != now_reaches) return true;
  // A word-wrapped array compares to the end of the texts.
  const size_t length = is_array(f) ? std::string::npos : static_cast<size_t>(f->length > 0 ? f->length : 0);
  // Only the chosen part counts: with start 0 and length 2, going from "NY01" to "NY02" compares
  // "NY" with "NY" and does not break.
  return saved.substr(start, length) != now.substr(start, length);
}

// Picks out the actions that still run when a header or footer is reduced to its calls; an action
// without integers counts as code 0.
bool is_call(rw_component *a) {
  const int code = a->ints ? a->ints[0] : 0;
  return code == RWA_CALL_VAR || code == RWA_CALL_FUNC;
}

enum ActionList { kHead, kFoot };

// Runs a list of actions with the group's running mark; after a head
// action a status 7 becomes 6. Returns non-zero at the first failure.
int run_actions(rw_handle report, rw_component *g, ActionList which, bool calls_only) {
  rw_component *list = g->lists[which == kHead ? RWL_HEAD : RWL_FOOT];
  for (rw_component *a = list; a; a = a->next) {
    if (a->kind != RWC_ACTION || (calls_only && !is_call(a))) continue;
    // The mark covers just the action itself. rw_group_repeat_bits reads it, so the break field is
    // not suppressed inside the Group's own header or footer.
    g->brk.flags |= G_RUNNING;
    const int rc = rw_action_execute(report, a);
    g->brk.flags &= ~G_RUNNING;
    // The level is cleared before the end-of-detail status is raised. That status is non-zero, so
    // the test below then stops the remaining actions.
    if (which == kHead && rw_error_level() == RW_SEV_SKIP_CALL) {
      rw_reset_error_level();
      rw_raise(RW_CODE(RW_SEV_END_DETAIL, RW_CTX_GENERAL, 0));
    }
    if (rc != 0 || rw_error_level() != 0) return 1;
  }
  return 0;
}

// True for a Group that breaks merely because the one outside it does. If Group 1 of 0 to 2
// changed, Group 1 runs its whole header, while Group 2, with this property, runs just its calls.
bool local_only(const Chain &groups, size_t i) {
  return i > 0 && (groups[i - 1]->brk.flags & G_BREAKING) && rw_prop_get_int(groups[i], RWP_GROUP_LOCAL_HEADER_ONLY);
}

bool outer_running_header(const Chain &groups, size_t i) {
  for (size_t k = 0; k < i; ++k)
    if (rw_prop_get_int(groups[k], RWP_GROUP_RUNNING_HEADER)) return true;
  return false;
}

// Headers from groups[from] inwards: 0, or 1 when an action failed.
int print_headers(rw_handle report, const Chain &groups, size_t from, bool &printed) {
  const rw_handle detail = rw_report_detail(report);
  const rw_handle output = rw_report_output(report);
  const rw_handle format = rw_report_format_handle(report);
  const int rows = rw_detail_rows(detail);
  // A page is ended only when rows have been counted, so the first header does not leave an empty
  // page behind. One page end serves all the breaking Groups, hence the break.
  if (rows > 0) {
    for (size_t i = from; i < groups.size(); ++i)
      if (rw_prop_get_int(groups[i], kGroupOnePerPage)) {
        rw_output_end_page(output, 0);
        break;
      }
  }
  for (size_t i = from; i < groups.size(); ++i) {
    rw_component *g = groups[i];
    if (!has_field_name(i, g) || (g->brk.flags & G_OPEN)) continue;
    rw_values_reset(format, g);
    // Remembers the row count at the header. print_footer subtracts it to get the rows inside the
    // Group: a header at 4 and a footer at 9 give 5.
    g->brk.level = rows;
    const bool local = local_only(groups, i);
    if (rw_prop_get_int(g, RWP_GROUP_KEEP_ON_PAGE)) rw_output_keep_on_page(output, 1);
    const bool running = local && outer_running_header(groups, i);
    if (running) rw_output_running_headers(output, 1);
    // Reading with 0 also clears the mark, so the second read below reports output of this header
    // alone.
    rw_report_did_output(report, 0);
    const int failed = run_actions(report, g, kHead, local);
    if (running) rw_output_running_headers(output, 0);
    if (rw_report_did_output(report, 0)) {
      g->brk.flags |= G_PRINTED;
      printed = true;
    }
    // Set before the failure is returned, so that rw_groups_finish still knows about this header.
    g->brk.flags |= G_OPEN;
    std::string now;
    // Needed at the first break: the search stops at the outermost changed Group, so the Groups
    // inside it have not saved a value yet. Later, print_footer has already stored the new one.
    if (!g->brk.saved_value) set_saved(g, current_value(g, now) ? now : "");
    if (failed) return 1;
  }
  return 0;
}

// The footer of groups[i]: 0, or 1 when an action failed.
int print_footer(rw_handle report, const Chain &groups, size_t i, bool &printed) {
  rw_component *g = groups[i];
  const rw_handle detail = rw_report_detail(report);
  const rw_handle output = rw_report_output(report);
  const rw_handle format = rw_report_format_handle(report);
  std::string now;
  // The new row's value has to be read before the swap and put_value overwrite the field.
  const bool has_now = current_value(g, now);
  rw_context_swap(g->brk.context);
  put_value(g, g->brk.saved_value);
  const int since = rw_detail_rows(detail) - g->brk.level;
  rw_report_did_output(report, 0);
  int failed = 0;
  // A footer for at most one row is reduced to its calls when the property asks for it. A header
  // at 7 and a count of 8 give exactly one row, and blank space stands in for the footer; with no
  // rows even the space is left out.
  if (since <= 1 && rw_prop_get_int(g, RWP_GROUP_ONE_DETAIL_FOOTER)) {
    if (since == 1) {
      const char *space = rw_prop_get_str(g, RWP_GROUP_CUSTOM_SPACE);
      rw_output_blank(output, rw_output_measure(output, space && *space ? space : "1c", 1), 0);
    }
    failed = run_actions(report, g, kFoot, true);
  } else {
    failed = run_actions(report, g, kFoot, false);
  }
  const bool did = rw_report_did_output(report, 0) != 0;
  if (did) printed = true;
  // The second swap undoes the first and brings the new row's values back, also after a failed
  // action. The break field is then restored on its own and becomes the value to compare later
  // rows with.
  rw_context_swap(g->brk.context);
  if (has_now) {
    put_value(g, now.c_str());
    set_saved(g, now);
  }
  g->brk.flags &= ~(G_OPEN | G_PRINTED);
  if (rw_prop_get_int(g, RWP_GROUP_KEEP_ON_PAGE)) rw_output_keep_on_page(output, 0);
  // A footer that printed although the Group had no rows is itself counted as a row.
  if (since == 0 && did) rw_detail_count_row(detail);
  if (!failed) {
    rw_values_update(format, g);
    // The outer Group's context dates from before this update, so it is taken again; otherwise the
    // outer footer would swap in values that lack it.
    if (i > 0) {
      rw_component *outer = groups[i - 1];
      rw_context_free(outer->brk.context);
      outer->brk.context = rw_context_take(report, outer);
    }
  }
  return failed;
}

}  // namespace

extern "C" {

// Resets the report's own Groups and leaves those of a caller as they are. It stops with 1 at the
// first break field that cannot be resolved.
int rw_groups_start(rw_handle report) {
  auto &fields = fw::report::state().retrieval.break_fields;
  for (rw_component *g : chain_of(rw_report_own_groups(report))) {
    g->brk.flags = 0;
    g->brk.level = -1;
    rw_free(g->brk.saved_value);
    g->brk.saved_value = nullptr;
    rw_context_free(g->brk.context);
    g->brk.context = 0;
    // Dropped before the reference is resolved, so that a failure does not leave an entry from an
    // earlier run.
    fields.erase(g);
    rw_break_field f{};
    if (rw_break_field_ref(rw_prop_get_str(g, RWP_GROUP_BREAK_ON), &f) != 0) return 1;
    fields[g] = f;
    g->brk.context = rw_context_take(report, g);
  }
  rw_report_keep(report, KEEP_HEADERS | KEEP_ROW, 0);
  return 0;
}

// Works on the whole chain, callers' Groups included, since a subreport's row can also change an
// outer break field. The result says whether something printed; a failed action does not show in
// it.
int rw_groups_break(rw_handle report) {
  const Chain groups = chain_of(rw_report_groups(report));
  rw_report_keep(report, KEEP_HEADERS, 0);
  size_t at = groups.size();
  for (size_t i = 0; i < groups.size(); ++i)
    if (breaks(i, groups[i])) {
      at = i;
      break;
    }
  if (at == groups.size()) {
    // Without a break the old row's keep is ended and a new one begun for this row, unless ending
    // it gave a non-zero result.
    if (rw_report_keep(report, KEEP_ROW, 0) == 0) rw_report_keep(report, KEEP_ROW, 1);
    return 0;
  }
  rw_component *g = groups[at];
  const bool element = rw_xml_node_of(g) != nullptr;
  if (element) rw_report_notify(report, g, RWD_MSG_ELEMENT_START);
  for (size_t i = 0; i < groups.size(); ++i) {
    // Groups outside the change are not marked as breaking, but every Group loses its active mark,
    // so no running header prints while the footers are being produced.
    if (i >= at) groups[i]->brk.flags |= G_BREAKING;
    groups[i]->brk.flags &= ~G_ACTIVE;
  }
  bool printed = false;
  int failed = 0;
  // Counts down without going below zero: with four Groups and a change at 1 it visits 3, 2 and 1.
  // The first failure ends it.
  for (size_t i = groups.size(); i-- > at && !failed;)
    if (has_field_name(i, groups[i]) && (groups[i]->brk.flags & G_OPEN)) failed = print_footer(report, groups, i, printed);
  // All Groups are active while the row keep is released; then the breaking ones are made inactive
  // again, because their new headers are still to come and must not also appear as running
  // headers.
  for (rw_component *c : groups) c->brk.flags |= G_ACTIVE;
  rw_report_keep(report, KEEP_ROW, 0);
  for (size_t i = at; i < groups.size(); ++i) groups[i]->brk.flags &= ~G_ACTIVE;
  // Stays on after this function returns and is cleared at the start of the next call, which keeps
  // the headers together with the first row below them.
  rw_report_keep(report, KEEP_HEADERS, 1);
  if (!failed) failed = print_headers(report, groups, at, printed);
  // The marks are put back even after a failure, otherwise these Groups would never break again.
  for (size_t i = at; i < groups.size(); ++i) {
    groups[i]->brk.flags |= G_ACTIVE;
    groups[i]->brk.flags &= ~G_BREAKING;
  }
  rw_output_request_countdown(rw_report_output(report));
  if (!failed) rw_report_keep(report, KEEP_ROW, 1);
  if (element) rw_report_notify(report, g, RWD_MSG_ELEMENT_END);
  return printed ? 1 : 0;
}

int rw_groups_finish(rw_handle report) {
  const Chain groups = chain_of(rw_report_own_groups(report));
  rw_report_keep(report, KEEP_HEADERS, 0);
  for (rw_component *g : groups) {
    g->brk.flags |= G_BREAKING;
    g->brk.flags &= ~G_ACTIVE;
  }
  int failed = 0;
  bool printed = false;
  // Goes from the innermost outwards. After a failure no more footers print, but the saved values
  // and contexts are still freed. The direction matters: a footer renews the context of the Group
  // outside it, which a later pass then releases.
  for (size_t i = groups.size(); i-- > 0;) {
    rw_component *g = groups[i];
    if (!failed && (g->brk.flags & G_OPEN)) failed = print_footer(report, groups, i, printed);
    rw_free(g->brk.saved_value);
    g->brk.saved_value = nullptr;
    rw_context_free(g->brk.context);
    g->brk.context = 0;
  }
  rw_report_keep(report, KEEP_ROW, 0);
  for (rw_component *g : groups) g->brk.flags &= ~(G_ACTIVE | G_BREAKING);
  return failed;
}

void rw_groups_running_headers(rw_handle report) {
  const Chain groups = chain_of(rw_report_groups(report));
  // Marking every Group makes local_only hold for each inner Group with that property, so these
  // repeat just their calls, while the outermost one runs its full header.
  for (rw_component *g : groups) g->brk.flags |= G_BREAKING;
  for (size_t i = 0; i < groups.size(); ++i) {
    rw_component *g = groups[i];
    if (!(g->brk.flags & G_ACTIVE) || !rw_prop_get_int(g, RWP_GROUP_RUNNING_HEADER)) continue;
    if (run_actions(report, g, kHead, local_only(groups, i)) != 0) break;
  }
  for (rw_component *g : groups) g->brk.flags &= ~G_BREAKING;
}

// Tells how a repeated break value is shown in the current row: 0 leaves it as it is. The first
// Group that watches the field and meets the conditions decides.
int rw_group_repeat_bits(rw_handle report, int field) {
  const rw_handle detail = rw_report_detail(report);
  scr_record *s = exe_current_screen();
  if (!detail || !s || field < 1 || static_cast<uint32_t>(field) > s->n_elems || !s->elem_table[field - 1]) return 0;
  // Field numbers start at 1, the table at 0. The number of the first element is used, so any
  // occurrence of an array matches the Group that watches it.
  const int base = s->elem_table[field - 1]->field->elems[0].number;
  const int rows = rw_detail_rows(detail);
  for (rw_component *g : chain_of(rw_report_groups(report))) {
    const rw_break_field *f = field_of(g);
    if (!f || f->field != base || (g->brk.flags & G_RUNNING)) continue;
    const int repeat = rw_prop_get_int(g, RWP_GROUP_REPEAT);
    // A value shows in full until a row has been counted after the header: with the header at 3 it
    // prints at count 3 and is suppressed or counted down from 4 on.
    if (repeat == 0 || g->brk.level >= rows) continue;
    return repeat == 1 ? RWD_OBJ_SUPPRESSED : RWD_OBJ_COUNTDOWN;
  }
  return 0;
}

// print_footer swaps in what is stored here, so the values current at this call are the ones the
// next footers show.
void rw_group_contexts_refresh(rw_handle report) {
  for (rw_component *g : chain_of(rw_report_groups(report))) {
    rw_context_free(g->brk.context);
    g->brk.context = rw_context_take(report, g);
  }
}

}  // extern "C"
