// Report instances: creating one on an output with its format screen,
// starting a copy per Report run, the Group chain, space and keep state the
// executing components share, and ending and freeing.
#include "report/engine/rw_instance.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "executive/field_values.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_widgets.h"
#include "report/output/drivers.h"
#include "report/output/webdata.h"
#include "report/report_state.h"
#include "script/calc.h"
#include "script/value.h"

namespace {

// Gives null for a handle that is not a live report. The address holds only until the handle table
// moves, which is why the functions below look it up again after calls into the output or the
// formats.
rw_report_instance *block(rw_handle h) { return static_cast<rw_report_instance *>(rw_handle_get(RW_H_REPORT, h)); }

// Output queries by driver message (the output answers 1002-1005).
int query(rw_handle output, int message) { return rw_output_query(output, 1000 + message - 10); }

// The origin whose list keeps the format screens of a run: the top-level
// report's.
rw_report_instance *formats_owner(rw_handle started) {
  // Climbs to the top-level report and then to the instance it was started from. A started copy
  // has its own list pointer, fixed when it was duplicated, so formats opened later are found
  // through the origin.
  rw_report_instance *r = block(started);
  while (r && r->parent && block(r->parent)) r = block(r->parent);
  if (!r) return nullptr;
  rw_report_instance *origin = block(r->origin);
  return origin ? origin : r;
}

// Each node holds a format handle. Names must match exactly, and 0 means that the run has not
// opened this format yet.
rw_handle find_format(rw_stack_node *list, const char *name) {
  for (rw_stack_node *n = list; n; n = n->next) {
    rw_handle h = *static_cast<rw_handle *>(n->copy);
    const char *open = rw_format_name(h);
    if (open && name && std::strcmp(open, name) == 0) return h;
  }
  return 0;
}

// A value as text: numbers by the engine's number-to-text rule.
std::string value_text(const vorl_value &v) {
  // A text value with a null pointer becomes an empty string.
  if (v.kind & (VV_TEXT | VV_STRING)) return v.payload.s ? v.payload.s : "";
  char text[340];
  return calc_number_text(&v, text);
}

// RWOPTIONS is read and written on the screen the run started from, not on
// the format screens opened above it.
class RunScreen {
 public:
  // Switches only if a run screen is known, is not current already and still has a window. The
  // destructor returns to the earlier screen, so the switch lasts for the enclosing scope.
  RunScreen() : previous_(exe_current_screen()) {
    scr_record *run = fw::report::state().host.run_screen;
    if (run && run != previous_ && exe_window_number(run) >= 0) exe_wselect_screen(run);
  }
  ~RunScreen() {
    if (previous_ && exe_current_screen() != previous_) exe_wselect_screen(previous_);
  }
  RunScreen(const RunScreen &) = delete;
  RunScreen &operator=(const RunScreen &) = delete;

 private:
  scr_record *previous_;
};

std::string current_rwoptions() {
  RunScreen screen;
  // The text is copied into the result before the guard's destructor changes screens again.
  const char *t = rw_rwoptions_text();
  return t ? t : "";
}

void restore_rwoptions(const char *text) {
  RunScreen screen;
  sm_n_putfield("RWOPTIONS", text);
}

// Whether the started instance or one of its callers runs the format.
bool run_by_callers(rw_handle started, rw_handle format) {
  // Begins with the given instance itself and then follows the parents.
  for (rw_report_instance *r = block(started); r; r = block(r->parent))
    if (r->format_handle == format) return true;
  return false;
}

// The last Group of a chain before `stop`.
rw_component *chain_end(rw_component *head, rw_component *stop) {
  // Null if the chain is empty or begins with the stop Group, so there is nothing to link to.
  rw_component *last = nullptr;
  for (rw_component *g = head; g && g != stop; g = g->next) last = g;
  return last;
}

}  // namespace

extern "C" {

// Turns an argument text into a list of owned strings for rw_arguments_assign, to be released with
// rw_arguments_free. In parentheses each word is an expression and its result is passed; without
// them the word itself is the argument, so 1+2 stays as written.
rw_stack_node *rw_arguments_parse(const char *text) {
  if (!text) return nullptr;
  std::string copy = text;
  const size_t first = copy.find_first_not_of(" \t\r\n");
  const size_t last = copy.find_last_not_of(" \t\r\n");
  const bool parenthesised = first != std::string::npos && copy[first] == '(' && copy[last] == ')';
  if (parenthesised) {
    // Cuts the text at the closing parenthesis and blanks the opening one: "(a)" becomes " a".
    copy.erase(last);
    copy[first] = ' ';
  }
  int count = 0;
  char **words = nullptr;
  if (rw_invocation_split(copy.c_str(), parenthesised ? RW_SPLIT_PLAIN | RW_SPLIT_RAW : RW_SPLIT_PLAIN, &count,
                          &words) != 0)
    return nullptr;
  rw_stack_node *list = nullptr;
  for (int i = 0; i < count; ++i) {
    std::string value = words[i];
    if (parenthesised) {
      vorl_value v{};
      v.kind = VV_STRING;
      // The evaluator receives a separate cursor, so words[i] keeps its start for the error text
      // and for freeing.
      const char *cursor = words[i];
      const int rc = calc_eval(&v, 0, 0, &cursor, 0, nullptr);
      // Results 0 and 1 are both accepted. Any other raises an error and ends the loop; the
      // arguments before it are still returned, so the list may be shorter than the input.
      if (rc != 0 && rc != 1) {
        calc_value_free(&v);
        rw_set_error_context(RW_SLOT_EXTRA, words[i]);
        rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_PARAM_ERROR));
        break;
      }
      value = value_text(v);
      calc_value_free(&v);
      // Only evaluated arguments are limited: a result of 300 characters is cut to 256, while a
      // plain word keeps its length.
      if (value.size() > 256) value.resize(256);
    }
    char *owned = rw_strndup(value.c_str(), -1);
    if (!owned) break;
    rw_stack_node *top = rw_stack_push(list, &owned, sizeof owned);
    // An unchanged top means that the push failed, and the string, which no node holds, has to be
    // freed here.
    if (top == list) {
      rw_free(owned);
      break;
    }
    list = top;
  }
  rw_words_free(count, words);
  // Each push puts its node in front, so a, b, c is stored as c, b, a until it is reversed. The
  // words can be freed first because the nodes hold their own copies.
  return rw_stack_reverse(list);
}

void rw_arguments_free(rw_stack_node *list) {
  while (list) {
    char *text = nullptr;
    // The node stores a pointer; popping copies it out, and the string is then freed separately.
    list = rw_stack_pop(list, &text, sizeof text);
    rw_free(text);
  }
}

// Matches arguments and parameters by position and stops at the shorter list: with two arguments
// for three parameters the third field is left alone. An unnamed parameter also ends the matching.
int rw_arguments_assign(rw_stack_node *list, rw_component *parameters) {
  for (rw_component *p = parameters; p && list; p = p->next, list = list->next) {
    if (!p->name || !*p->name) break;
    const char *value = *static_cast<char **>(list->copy);
    // On failure the fields already filled keep their new values.
    if (sm_n_putfield(p->name, value ? value : "") != 0) {
      rw_set_error_context(RW_SLOT_EXTRA, p->name);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_PARAM_FIELD));
      return 1;
    }
  }
  return 0;
}

// Creates an instance that serves as the pattern for runs: rw_report_start duplicates it,
// rw_report_end frees the duplicate, and rw_report_free releases the instance itself. Returns 0 if
// the format cannot be opened.
rw_handle rw_report_new(const char *file_name, int mode, int select_open_format, rw_handle parent,
                        rw_handle output) {
  rw_handle h = rw_handle_new(RW_H_REPORT, sizeof(rw_report_instance));
  rw_report_instance *r = block(h);
  if (!r) return 0;
  r->structure = query(output, RWD_MSG_Q_STRUCTURE) == 1 ? 1 : 0;
  // Duplicates carry this handle along, which lets formats_owner get from a running copy back to
  // the list of formats.
  r->origin = h;
  rw_report_instance *owner = parent ? formats_owner(parent) : r;
  if (!owner) owner = r;
  // Read before the format screen opens, but stored in the report state only once the instance is
  // complete, so a failed creation leaves the earlier text in place.
  const std::string rwoptions = mode == RW_MODE_RWRUN ? current_rwoptions() : std::string();
  rw_handle format = find_format(owner->formats, file_name);
  if (format) {
    // A format the run already has open is put to use again instead of being opened a second time.
    rw_format_attach(format);
  } else {
    uint32_t flags = RW_FMT_BY_INSTANCE;
    if (r->structure) flags |= RW_FMT_XML;
    if (select_open_format) flags |= RW_FMT_SELECT;
    // For a character device only the low eight bits gathered so far survive, and the instance bit
    // is then set again. The image flags come afterwards and are therefore not lost.
    if (query(output, RWD_MSG_Q_CHARACTER) == 1) flags = (flags & 0xFF) | RW_FMT_BY_INSTANCE | RW_FMT_CHAR_DEVICE;
    if (query(output, RWD_MSG_Q_IMAGE_FILES) == 1) flags |= RW_FMT_IMAGE_FILES;
    if (query(output, RWD_MSG_Q_IMAGE_DATA) == 1) flags |= RW_FMT_IMAGE_DATA;
    format = rw_format_open(file_name, flags, parent);
    r = block(h);  // the handle table may have moved while the format opened
    if (format) {
      rw_stack_node *top = rw_stack_push(owner->formats, &format, sizeof format);
      if (top == owner->formats) {
        // rw_report_free closes just the formats on the list, so one that could not be added is
        // closed at once and the creation fails.
        rw_format_close(format);
        format = 0;
      } else {
        owner->formats = top;
      }
    }
  }
  if (!format) {
    rw_handle_free(h);
    return 0;
  }
  r->root = rw_format_tree(format);
  r->mode = mode;
  // Minus one means no limit on the height, whereas 0 means that the reserved space is used up.
  r->remaining = -1;
  // The creating caller: subreports find their callers' formats through it.
  r->parent = parent;
  r->output = output;
  r->format_handle = format;
  rwd_page_setup &ps = r->page_setup;
  ps.orientation = ps.duplex = ps.width = ps.height = -1;
  ps.left = ps.right = ps.top = ps.bottom = -1;
  rw_format_cell_size(format, &ps.cell_width, &ps.cell_height);
  ps.webdata = rwd_webdata_from_format(format);
  if (mode == RW_MODE_RWRUN) fw::report::state().host.rwoptions_taken = rwoptions;
  return h;
}

rw_handle rw_report_start(rw_handle instance, const char *report_name) {
  return rw_report_start_on(instance, report_name, 0);
}

// Duplicates the instance for one run, so that the pattern can be started again. An output of 0
// keeps the one given at creation; every failure frees the duplicate and returns 0.
rw_handle rw_report_start_on(rw_handle instance, const char *report_name, rw_handle output) {
  rw_handle h = rw_handle_dup(RW_H_REPORT, instance);
  rw_report_instance *r = block(h);
  if (!r) return 0;
  // An instance that already has a report is itself running, so it becomes the caller of this run.
  // Otherwise the parent given at creation stays.
  if (r->report) r->parent = instance;
  if (output) r->output = output;
  // The duplicate begins with the values of its source. Its Groups, its Detail and above all the
  // saved options text belong to that run; without the reset both would free the same text.
  r->keep_flags = r->flags = 0;
  r->groups = r->own_groups = nullptr;
  r->saved_rwoptions = nullptr;
  r->detail = 0;
  r->report = rw_find_report(report_name, r->root);
  if (!r->report) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_REPORT));
    rw_handle_free(h);
    return 0;
  }
  if (rw_output_push_instance(r->output, h) != 0) {
    rw_handle_free(h);
    return 0;
  }
  r = block(h);
  r->did_output = 0;
  if (r->mode == RW_MODE_RWRUN) {
    std::string &taken = fw::report::state().host.rwoptions_taken;
    // If the options were "A" at creation and are "B" now, this run saves "A" and the state takes
    // "B". rw_report_end writes "A" back to both the state and the field.
    r->saved_rwoptions = rw_strndup(taken.c_str(), -1);
    taken = current_rwoptions();
  }
  // Only a top-level report on a structured output announces itself, and it needs a tag for that.
  // Without one the push onto the output is undone before the copy is freed.
  if (r->structure && !r->parent) {
    rw_xml_node *node = rw_xml_node_of(r->report);
    if (node && node->tag && *node->tag) {
      rw_output_send(r->output, r->report, RWD_MSG_REPORT_START);
    } else {
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_XML_TAG));
      rw_output_push_instance(r->output, 0);
      rw_free(block(h)->saved_rwoptions);
      rw_handle_free(h);
      return 0;
    }
  }
  return h;
}

// Ends one run and frees only the started copy. The formats and the web data stay, because they
// belong to the instance that was duplicated.
void rw_report_end(rw_handle started) {
  rw_report_instance *r = block(started);
  if (!r) return;
  const int level = rw_error_level();
  // These two statuses have done their work once the report ends. Any other level stays for the
  // caller and prevents the filling and page end below.
  if (level == RW_SEV_END_REPORT || level == RW_SEV_CANCEL) rw_reset_error_level();
  // Reserved height that was not used is output as blank, so that whatever follows begins below
  // the reserved area.
  if (!rw_error_level() && r->remaining > 0) rw_output_blank(r->output, r->remaining, 0);
  r = block(started);
  rw_report_instance *parent = block(r->parent);
  if (parent) {
    // The Groups must leave the caller's chain before this run goes away, or the caller would go
    // on to handle them as its own.
    rw_report_detach_groups(started);
    rw_output_push_instance(r->output, 0);
  }
  r = block(started);
  parent = block(r->parent);
  if (!rw_error_level()) {
    // A subreport finishes the page only if it has its own layout and another format than its
    // caller; otherwise the caller continues on the same page.
    const bool own_layout = !(r->flags & RW_RPT_CALLER_LAYOUT) && (!parent || parent->format_handle != r->format_handle);
    if (!parent || own_layout) rw_output_finish_page(r->output);
  }
  r = block(started);
  if (r->mode == RW_MODE_RWRUN) {
    const char *saved = r->saved_rwoptions ? r->saved_rwoptions : "";
    fw::report::state().host.rwoptions_taken = saved;
    restore_rwoptions(saved);
  }
  rw_free(r->saved_rwoptions);
  rw_handle_free(started);
}

// For the instance from rw_report_new, after its runs have ended. A subreport's format stays open
// on the top-level list for reuse and is closed when that top-level instance is freed.
void rw_report_free(rw_handle instance) {
  rw_report_instance *r = block(instance);
  if (!r) return;
  rw_output_handover(r->output);
  r = block(instance);
  // A subreport's format screen goes off the window stack until it is used
  // again, so that the caller's screen is the current one once more; a
  // format one of its callers runs stays where it is.
  if (r->parent && !run_by_callers(r->parent, r->format_handle)) {
    rw_format_detach(r->format_handle);
    r = block(instance);
  }
  while (r->formats) {
    rw_handle format = 0;
    r->formats = rw_stack_pop(r->formats, &format, sizeof format);
    rw_format_close(format);
    // Closing a format can move the handle table, so the list is reached through a fresh address
    // on each pass.
    r = block(instance);
  }
  rwd_webdata_free(r->page_setup.webdata);
  r->page_setup.webdata = nullptr;
  // A subreport leaves the options text alone because its caller is still using it.
  if (r->mode == RW_MODE_RWRUN && !r->parent) fw::report::state().host.rwoptions_taken.clear();
  rw_handle_free(instance);
}

int rw_report_apply_format(rw_handle started, rw_component *format) {
  rw_report_instance *r = block(started);
  if (!r || !format) return 0;
  rwd_page_setup_parse(&r->page_setup, rw_prop_get_int(format, RWP_FORMAT_ORIENTATION),
                       rw_prop_get_int(format, RWP_FORMAT_DUPLEX), rw_prop_get_str(format, RWP_FORMAT_PAGE_SIZE),
                       nullptr, nullptr, nullptr, nullptr);
  // With a page height counted in character cells, no bottom margin is kept.
  if (rwd_page_setup_unit(&r->page_setup, RWD_LEN_HEIGHT) == RWD_UNIT_CELLS) r->page_setup.bottom = 0;
  // Stored before the geometry call, since rw_report_layout returns this component for the page.
  r->format = format;
  rw_output_geometry(r->output);
  return 0;
}

// With the caller-groups flag the report's Groups are appended to the caller's: A, B and own C
// give A, B, C, with groups at A and own_groups at C. A change in A then also breaks C. Without
// the flag or a caller both pointers name the first own Group.
void rw_report_set_groups(rw_handle started, rw_component *first_group) {
  rw_report_instance *r = block(started);
  if (!r) return;
  rw_report_instance *parent = block(r->parent);
  if (!(r->flags & RW_RPT_CALLER_GROUPS) || !parent) {
    r->groups = r->own_groups = first_group;
    return;
  }
  // Takes out the Groups of an earlier call first, so that the new ones follow the caller's last
  // Group.
  rw_report_detach_groups(started);
  rw_component *last = chain_end(parent->groups, r->own_groups);
  if (last && first_group) {
    last->next = first_group;
    first_group->prev_group = last;
  }
  r->groups = parent->groups ? parent->groups : first_group;
  r->own_groups = first_group;
}

// Cuts the one link that joins the caller's last Group to the first own one; the own Groups stay
// linked to each other. Calling it again finds no link and changes nothing.
void rw_report_detach_groups(rw_handle started) {
  rw_report_instance *r = block(started);
  rw_report_instance *parent = r ? block(r->parent) : nullptr;
  if (!parent || !(r->flags & RW_RPT_CALLER_GROUPS) || !r->own_groups) return;
  for (rw_component *g = parent->groups; g; g = g->next) {
    if (g->next != r->own_groups) continue;
    g->next = nullptr;
    r->own_groups->prev_group = nullptr;
    break;
  }
}

// Bits are only added here; the start of a run clears them. It has to come before
// rw_report_set_groups, which reads the caller-groups flag.
void rw_report_inherit_flags(rw_handle started, uint32_t action_flags) {
  rw_report_instance *r = block(started);
  if (!r) return;
  if (action_flags & (1u << 14)) r->flags |= RW_RPT_CALLER_GROUPS;
  if (action_flags & (1u << 13)) r->flags |= RW_RPT_CALLER_LAYOUT;
}

void rw_report_set_space(rw_handle started, const char *indent, const char *reserve) {
  rw_report_instance *r = block(started);
  if (!r) return;
  int height = reserve && *reserve ? rw_output_measure(r->output, reserve, 1) : 0;
  if (height <= 0) height = -1;
  r = block(started);
  rw_report_instance *parent = block(r->parent);
  // A run cannot have more height than its caller has left: with 40 left, a reserve of 60 or none
  // at all gives 40, and a reserve of 20 stays 20.
  if (parent && parent->remaining >= 0 && (height < 0 || height >= parent->remaining)) height = parent->remaining;
  r->remaining = height;
  int width = indent && *indent ? rw_output_measure(r->output, indent, 0) : 0;
  r = block(started);
  parent = block(r->parent);
  // Indents add up through the callers: a width of 10 under a caller indented by 5 gives 15.
  r->indent = width + (parent ? parent->indent : 0);
}

// Printed height uses up the reserve of the run and of every caller above it. Header and footer
// output takes space too but does not count as output of the report.
void rw_report_consume(rw_handle started, int height, int in_header_footer) {
  for (rw_report_instance *r = block(started); r; r = block(r->parent)) {
    if (height > 0 && !in_header_footer) r->did_output = 1;
    // Stops at 0, so 30 left minus 50 is 0 and cannot turn into the -1 that means no limit. A run
    // without a limit is skipped.
    if (r->remaining > 0) r->remaining = std::max(0, r->remaining - height);
  }
}

// The output hears only of the change between no bits and some. If the header bit is set and the
// row bit joins it, no second request goes out, and the keep ends when the last bit is cleared.
// Otherwise the result is 0.
int rw_report_keep(rw_handle started, uint32_t bits, int on) {
  rw_report_instance *r = block(started);
  if (!r) return 0;
  const uint32_t before = r->keep_flags;
  r->keep_flags = on ? before | bits : before & ~bits;
  if (!before && r->keep_flags) return rw_output_keep_on_page(r->output, 1);
  if (before && !r->keep_flags) return rw_output_keep_on_page(r->output, 0);
  return 0;
}

// Climbs as long as a run uses its caller's layout, and also reports which instance the format
// component came from, or 0 for a dead handle.
rw_component *rw_report_layout(rw_handle instance, rw_handle *owner) {
  rw_report_instance *r = block(instance);
  while (r && (r->flags & RW_RPT_CALLER_LAYOUT) && block(r->parent)) {
    instance = r->parent;
    r = block(instance);
  }
  if (owner) *owner = r ? instance : 0;
  return r ? r->format : nullptr;
}

// The pointer leads into the instance's own block, so it must not be kept across calls that may
// create or free handles.
const rwd_page_setup *rw_report_page_setup(rw_handle instance) {
  rw_handle owner = 0;
  rw_report_layout(instance, &owner);
  rw_report_instance *r = block(owner);
  return r ? &r->page_setup : nullptr;
}

// This and the following readers accept a dead handle and answer with null or 0.
rw_component *rw_report_current(rw_handle h) { return block(h) ? block(h)->report : nullptr; }
rw_handle rw_report_output(rw_handle h) { return block(h) ? block(h)->output : 0; }
rw_handle rw_report_format_handle(rw_handle h) { return block(h) ? block(h)->format_handle : 0; }
rw_handle rw_report_parent(rw_handle h) { return block(h) ? block(h)->parent : 0; }
rw_handle rw_report_detail(rw_handle h) { return block(h) ? block(h)->detail : 0; }
rw_component *rw_report_groups(rw_handle h) { return block(h) ? block(h)->groups : nullptr; }
rw_component *rw_report_own_groups(rw_handle h) { return block(h) ? block(h)->own_groups : nullptr; }
int rw_report_mode(rw_handle h) { return block(h) ? block(h)->mode : 0; }
// A dead handle gives -1, the value for no limit, because 0 would mean that no space is left.
int rw_report_remaining(rw_handle h) { return block(h) ? block(h)->remaining : -1; }
int rw_report_indent(rw_handle h) { return block(h) ? block(h)->indent : 0; }
uint32_t rw_report_flags(rw_handle h) { return block(h) ? block(h)->flags : 0; }

void rw_report_set_parent(rw_handle h, rw_handle parent) {
  if (rw_report_instance *r = block(h)) r->parent = parent;
}

void rw_report_set_detail(rw_handle h, rw_handle detail) {
  if (rw_report_instance *r = block(h)) r->detail = detail;
}

// Unless keep is set, reading also clears the mark. Callers clear it before a step and read it
// after, which tells whether that step printed.
int rw_report_did_output(rw_handle h, int keep) {
  rw_report_instance *r = block(h);
  if (!r) return 0;
  const int did = r->did_output;
  if (!keep) r->did_output = 0;
  return did;
}

// Looks for the screen name among the formats of the instance and all its callers.
int rw_report_format_in_chain(rw_handle instance, const char *screen_name) {
  if (!screen_name || !*screen_name) return 0;
  for (rw_report_instance *r = block(instance); r; r = block(r->parent)) {
    const char *name = rw_format_name(r->format_handle);
    if (name && std::strcmp(name, screen_name) == 0) return 1;
  }
  return 0;
}

rw_component *rw_find_report(const char *name, rw_component *first) {
  // Without a name the first component is returned as it is, with no check of its kind.
  if (!name || !*name) return first;
  for (rw_component *c = first; c; c = c->next)
    if (c->kind == RWC_REPORT && c->name && std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

int rw_report_notify(rw_handle instance, rw_component *component, int message) {
  rw_report_instance *r = block(instance);
  return r ? rw_output_send(r->output, component, message) : 0;
}

}  // extern "C"
