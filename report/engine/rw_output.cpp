// Report output: opening and sharing outputs, the instances printing on
// them, page geometry, and the page accounting of lines, headers, footers
// and keep-together sections.
#include "report/engine/rw_output.h"

#include <algorithm>

#include "report/engine/component_props.h"
#include "report/engine/current_screen.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_linebuf.h"
#include "report/engine/rw_values.h"
#include "report/engine/rw_widgets.h"
#include "report/output/device.h"
#include "report/report_state.h"
#include "report/viewer/print.h"
#include "foundation/memory.h"

namespace {

rw_output *out_of(rw_handle h) { return static_cast<rw_output *>(rw_handle_get(RW_H_OUTPUT, h)); }

// Saved on the instance stack.
struct saved_instance {
  rw_handle instance;
  rw_handle hf_instance;
};

// A page setup without a cell size counts as 240 twips high and 144 wide, which also keeps
// blank_lines() from stepping by zero.
int cell_height(const rw_output *o) { return o->page.cell_height > 0 ? o->page.cell_height : 240; }
int cell_width(const rw_output *o) { return o->page.cell_width > 0 ? o->page.cell_width : 144; }

int vpos(const rw_output *o) {
  int v = 0;
  rwd_device_attr(o->device, RWD_A_VPOS, &v);
  return v;
}

// Landscape measures the page along its width. A page 12240 wide and 15840 high with margins of
// 720 leaves 14400 twips in portrait and 10800 in landscape. Zero or less stands for output
// without pages, and the fit checks then skip their page breaks.
int usable(const rw_output *o) {
  const int extent = o->page.orientation == SM_RW_LANDSCAPE ? o->page.width : o->page.height;
  return extent - o->page.top - o->page.bottom;
}

// A keep-on-page section is being collected in the keep buffer.
bool buffering(const rw_output *o) {
  return o->keep_depth > o->keep_threshold && o->keep_buffer && o->state == RW_OUT_BODY;
}

int action_code(const rw_component *a) { return a && a->nints > 0 ? a->ints[0] : 0; }

// The Format whose header and footer print: the one in force for the
// printing instance, else the one remembered.
void find_hf(rw_output *o) {
  // Without a printing instance or a layout the format remembered earlier stays in force, so a
  // footer can still print after the last instance was popped.
  if (!o->instance) return;
  rw_handle owner = 0;
  rw_component *format = rw_report_layout(o->instance, &owner);
  if (!format) return;
  o->hf_format = format;
  o->hf_instance = owner ? owner : o->instance;
}

// An action's target, colon-expanded when it holds ":": 0 with the text in
// *expanded (sm_ffree) or null for the plain string; -1 after an error.
int action_target(rw_component *a, char **expanded, const char **target) {
  *expanded = nullptr;
  *target = rw_prop_get_str(a, RWP_ACTION_STRING);
  if (!(a->flags & RWC_ACTION_COLON)) return 0;
  if (rw_colon_expand(expanded, *target) != 0) return -1;
  if (*expanded) *target = *expanded;
  return 0;
}

// Sends every completed line of a buffer to the device: 0 or 1.
// The device answers the error level recorded so far with every line. A
// status that skips the rest of a row or ends the Detail stops only what
// comes after it: the lines laid out before it still go out.
int write_lines(rw_output *o, rw_handle buffer) {
  // Only completed lines are sent; an open line behind them is not counted and stays unsent.
  const int n = rw_linebuf_line_count(buffer);
  rw_buffer_line *l = rw_linebuf_first_line(buffer);
  int result = 0;
  for (int i = 0; i < n && l; ++i, l = l->next) {
    rwd_line line{l->indent, l->justification, l->height, l->objects};
    if (rwd_device_end_line(o->device, &line, &o->page) == 0) continue;
    result = 1;
    const int level = rw_error_level();
    if (level != RW_SEV_END_DETAIL && level != RW_SEV_SKIP_CALL && level != RW_SEV_SKIP) break;
  }
  return result;
}

void warn_fit(rw_output *o) {
  if (o->warned) return;
  o->warned = 1;
  rw_raise(RW_CODE(RW_SEV_WARNING, RW_CTX_COMPONENT, RW_M_HEADER_FIT));
}

// Prints the page header or footer with the pending body line set aside.
int aside(rw_handle h, rw_output *o, int (*print)(rw_handle)) {
  // Header and footer lines are built in o->line too, and rw_output_step() frees it after writing.
  // Without the swap the header's objects would join the pending body line and the body line would
  // be gone afterwards.
  const rw_handle line = o->line;
  o->line = 0;
  const int r = print(h);
  o->line = line;
  return r;
}

// Whether the page is full at position P for `need` more twips: the body
// fit check. 0, or 1 when a header or footer failed.
int body_fit(rw_handle h, rw_output *o, int need) {
  // Output without pages never breaks here, but its header still prints once, before the first
  // body output.
  if (usable(o) <= 0) {
    if (o->state == RW_OUT_BODY && !o->page_open) return aside(h, o, rw_output_header);
    return 0;
  }
  int footer_space = 0;
  const int available = rw_output_body(h, &footer_space);
  const int p = vpos(o);
  // Blank space at the end of the body may run into the space before the footer. With 14000
  // available, a footer space of 240 and a blank run of 480, b is 240 and the page counts as full
  // from 14240 on.
  const int b = std::min(footer_space, o->blank_run);
  // The page is full once the position has reached the body's end; room
  // asked for ahead is missing only when it would pass that end (a line
  // ending exactly there still fits).
  if (need > 0 ? p + need > available + b : p >= available + b) {
    if (o->state == RW_OUT_BODY) {
      // A page nothing was printed on yet is not ended: a body without
      // room (header and footer fill the page) would only make empty pages.
      if (o->page_open && aside(h, o, rw_output_footer) != 0) return 1;
    } else if (o->state == RW_OUT_HEADER || p >= available) {
      // A header or footer is itself too long for the page. It cannot be broken by printing
      // another footer, so there is one warning per output, and a header moves straight to a new
      // device page.
      warn_fit(o);
      if (o->state == RW_OUT_HEADER) rwd_device_new_page(o->device);
    }
  }
  // A line is waiting and no page is open, either at the start or because the footer above just
  // closed the page: the header has to go out before the line does.
  if (o->state == RW_OUT_BODY && !o->page_open && o->line) return aside(h, o, rw_output_header);
  return 0;
}

// Whether the keep section still fits for `need` more twips: the keep fit
// check; a section that does not fit goes to the next page (or, taller than
// a page, fills this empty one and breaks it).
int keep_fit(rw_handle h, rw_output *o, int need) {
  if (usable(o) <= 0) return 0;
  // A keep_start of -1 means that nothing has been collected yet, so there is no reason to open a
  // page.
  if (o->state == RW_OUT_BODY && !o->page_open && o->keep_start != -1)
    if (aside(h, o, rw_output_header) != 0) return 1;
  int footer_space = 0;
  const int available = rw_output_body(h, &footer_space) - need;
  const int p = vpos(o);
  const int s = o->keep_start > 0 ? o->keep_start : 0;
  const int r = o->blank_run;
  const int k = rw_linebuf_total_height(o->keep_buffer);
  const int e = o->keep_blank;
  // Blank space already on the page counts towards the section's space before. With s = 480, r =
  // 240 and k = 2400 the section needs 2640 twips; with r at 480 or more it needs just its 2400.
  const int wanted = s - r <= 0 ? k : k + s - r;
  // The section's trailing blank may overlap the footer's space. With 14000 available, 240 of
  // overlap and 2640 wanted, the section fits as long as the position is at most 11600.
  if (available + std::min(footer_space, e) - wanted >= p) return 0;
  if (p == o->body_top && o->page_open) {
    // Nothing else is on this page: the section fills it and breaks.
    if (rw_output_flush_keep(h) != 0) return 1;
    return aside(h, o, rw_output_footer);
  }
  // The order matters: the footer closes the old page and the header opens the new one while the
  // section is still held back, and only then are its lines written.
  if (o->page_open && aside(h, o, rw_output_footer) != 0) return 1;
  if (aside(h, o, rw_output_header) != 0) return 1;
  if (rw_output_flush_keep(h) != 0) return 1;
  // The section so far opens the new page: the rest of it counts as on an
  // empty page and breaks it when it is taller.
  o->body_top = vpos(o);
  return 0;
}

// Blank height in steps of at most one line, adding to the blank run of
// the body or of the keep section.
int blank_lines(rw_handle h, rw_output *o, int height) {
  // Goes in steps of a line at most, so that the page can break between them: 600 twips with lines
  // of 240 become 240, 240 and 120. Zero or a negative height does nothing, which callers rely on
  // when they subtract a blank run already present.
  const int line = cell_height(o);
  while (height > 0) {
    const int step = std::min(height, line);
    // Read before the step, because the step may write out the section and change the state this
    // depends on.
    const bool kept = buffering(o);
    if (rw_output_step(h, step, nullptr) != 0) return 1;
    (kept ? o->keep_blank : o->blank_run) += step;
    height -= step;
  }
  return 0;
}

// rwd_object_free() releases what the object holds; the object itself is freed separately.
void free_object(rwd_output_object *object) {
  rwd_object_free(object);
  rw_free(object);
}

}  // namespace

extern "C" {

// Returns the existing output with one more reference, or a new one when there is none or the
// device asks for an output of its own. The caller must therefore use the returned handle and not
// the one passed in.
rw_handle rw_output_open(rw_handle existing, rw_invocation *inv) {
  if (!inv) return 0;
  rw_output *up = out_of(existing);
  // A print to a file, a print, then a view each go to the printer
  // settings' device; other outputs to the device the invocation names.
  const int mode = inv->print_to_file == 1 ? RWV_PRINT_FILE
                   : inv->print == 1      ? RWV_PRINT_PRINT
                   : inv->view == 1       ? RWV_PRINT_VIEW
                                          : -1;
  const rw_handle device = mode >= 0 ? rwv_open_print_device(mode, inv) : rwd_device_open(up ? up->device : 0, inv);
  if (!device) return 0;
  rw_handle h = existing;
  if (!up || rwd_device_attr(device, RWD_A_OWN_OUTPUT, nullptr) == 1) {
    h = rw_handle_new(RW_H_OUTPUT, sizeof(rw_output));
    rw_output *o = out_of(h);
    auto *options = static_cast<rw_run_options *>(rw_malloc(sizeof(rw_run_options)));
    if (!o || !options) {
      // Whatever was obtained so far is given back, the newly opened device included.
      rw_free(options);
      rw_handle_free(h);
      rwd_device_close(device);
      return 0;
    }
    *options = rw_run_options{inv->overwrite, inv->append, inv->closepage, inv->warnings,
                              inv->print, inv->print_to_file, inv->view};
    o->device = device;
    o->run_options = options;
    o->references = 1;
    // -1 marks a section without content; 0 would already mean a section that starts with no space
    // before it.
    o->keep_start = -1;
    o->print_after = inv->print == 1 && inv->print_to_file != 1;
    // Takes up the format that an earlier rw_output_handover() left, so that a footer can be found
    // before an instance has been pushed.
    o->hf_format = static_cast<rw_component *>(rwd_handover_get(RWD_HANDOVER_TREE));
    o->page = rwd_page_setup{};
  } else {
    ++up->references;
    up->device = device;
  }
  // A shared output may still have an unfinished page from its previous user; closepage ends it
  // before the new run prints.
  if (inv->closepage == 1 && out_of(h)->page_open) rw_output_end_page(h, 1);
  return h;
}

void rw_output_close(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return;
  // The device is closed once for every reference, matching the open in rw_output_open(). The rest
  // is released with the last reference.
  o->device = rwd_device_close(o->device);
  if (--o->references > 0) return;
  // Spooling waits until the last user has closed the device.
  if (o->print_after) rwv_spool_output();
  while (o->instance_stack) o->instance_stack = rw_stack_pop(o->instance_stack, nullptr, 0);
  while (o->threshold_stack) o->threshold_stack = rw_stack_pop(o->threshold_stack, nullptr, 0);
  rw_linebuf_free(o->line);
  rw_linebuf_free(o->keep_buffer);
  rw_context_free(o->keep_context);
  rw_free(o->run_options);
  rw_handle_free(h);
}

void rw_output_handover(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return;
  const bool append = o->run_options && o->run_options->append == 1;
  // Only an appending run leaves its position and format for the next output; otherwise 0 and null
  // replace what was left there before.
  int position = append ? vpos(o) : 0;
  rwd_handover_set(RWD_HANDOVER_VPOS, &position);
  rwd_handover_set(RWD_HANDOVER_TREE, append ? o->hf_format : nullptr);
}

int rw_output_push_instance(rw_handle h, rw_handle instance) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  // Instance 0 means pop: the caller's instance and header format owner come back, or 0 for both
  // when the stack is empty. The geometry is worked out again because the page setup depends on
  // the instance.
  if (!instance) {
    saved_instance saved{0, 0};
    if (o->instance_stack) o->instance_stack = rw_stack_pop(o->instance_stack, &saved, sizeof saved);
    o->instance = saved.instance;
    o->hf_instance = saved.hf_instance;
    rw_output_geometry(h);
    return 0;
  }
  const rw_handle format = rw_report_format_handle(instance);
  if (rwd_device_attr(o->device, RWD_A_ALT_LAYOUT, nullptr) == 1) rw_format_relayout(format, 1);
  // Only the outermost report names the output; a subreport finds an instance already in place.
  if (!o->instance && !o->instance_stack) {
    const char *title = rw_format_screen_prop(format, 30);
    if (!title || !*title) title = rw_format_screen_prop(format, 47);
    rwd_device_set_title(o->device, title);
  }
  const saved_instance saved{o->instance, o->hf_instance};
  rw_stack_node *top = rw_stack_push(o->instance_stack, &saved, sizeof saved);
  // An unchanged top means that the push failed, and the current instance is then left as it was.
  if (top == o->instance_stack) return 1;
  o->instance_stack = top;
  o->instance = o->hf_instance = instance;
  rw_output_geometry(h);
  return 0;
}

void rw_output_geometry(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return;
  rwd_page_setup mine{};
  // -1 stands for "not given", since 0 is a valid margin. Each value comes from the instance's
  // page setup, then from the device, then from a fixed default.
  mine.orientation = mine.duplex = -1;
  mine.width = mine.height = mine.left = mine.right = mine.top = mine.bottom = -1;
  mine.cell_width = mine.cell_height = -1;
  if (const rwd_page_setup *given = o->instance ? rw_report_page_setup(o->instance) : nullptr) mine = *given;
  rwd_page_setup dev{};
  dev.orientation = dev.duplex = -1;
  dev.cell_width = dev.cell_height = -1;
  rwd_page_setup *device_setup = nullptr;
  rwd_device_attr(o->device, RWD_A_PAGE_SETUP, &device_setup);
  if (device_setup) dev = *device_setup;
  // For a device without a page size only the width is marked as missing and can fall back to
  // 12240. A height of 0 still counts as given, so unless the format sets one the result is output
  // without pages.
  if (dev.width <= 0 || dev.height <= 0) {
    dev.width = -1;
    mine.orientation = 0;
  }
  auto pick = [](int a, int b, int fallback) { return a >= 0 ? a : b >= 0 ? b : fallback; };
  auto pick_positive = [](int a, int b, int fallback) { return a > 0 ? a : b > 0 ? b : fallback; };
  rwd_page_setup &p = o->page;
  p = rwd_page_setup{};
  p.orientation = pick(mine.orientation, dev.orientation, 0);
  p.duplex = pick_positive(mine.duplex, dev.duplex, -1);
  // The cell size has to be settled first, because the conversion to twips below uses it.
  p.cell_width = pick_positive(mine.cell_width, dev.cell_width, 144);
  p.cell_height = pick_positive(mine.cell_height, dev.cell_height, 240);
  rwd_page_setup_to_twips(&mine, p.cell_width, p.cell_height);
  rwd_page_setup_to_twips(&dev, p.cell_width, p.cell_height);
  p.width = pick(mine.width, dev.width, 12240);
  p.height = pick(mine.height, dev.height, 15840);
  p.left = pick(mine.left, dev.left, 0);
  p.right = pick(mine.right, dev.right, 0);
  p.top = pick(mine.top, dev.top, 0);
  p.bottom = pick(mine.bottom, dev.bottom, 0);
  p.webdata = mine.webdata ? mine.webdata : dev.webdata;
  p.settings = dev.settings;
  if (p.height <= 0) {
    p.height = 0;
    p.orientation = 0;
  }
  if (!o->hf_format && o->instance) {
    rw_handle owner = 0;
    o->hf_format = rw_report_layout(o->instance, &owner);
    if (o->hf_format) o->hf_instance = owner ? owner : o->instance;
  }
}

int rw_output_usable_height(rw_handle h) {
  rw_output *o = out_of(h);
  return o ? usable(o) : 0;
}

int rw_output_body(rw_handle h, int *footer_space) {
  if (footer_space) *footer_space = 0;
  rw_output *o = out_of(h);
  if (!o) return 0;
  // Without pages the end of the body stays 100 twips ahead of the position, so it is never
  // reached.
  if (usable(o) <= 0) return vpos(o) + 100;
  // While the footer prints it may use the space that is otherwise kept free for it.
  if (o->state == RW_OUT_FOOTER) return usable(o);
  return usable(o) - rw_output_footer_height(h, footer_space);
}

// Measures the footer without printing it. The first area's space before is reported apart from
// the total, because blank lines of the body may overlap it: height 200, after 50, before 100 and
// a line of 240 give a total of 600 and a space of 240.
int rw_output_footer_height(rw_handle h, int *space_before) {
  if (space_before) *space_before = 0;
  rw_output *o = out_of(h);
  if (!o) return 0;
  find_hf(o);
  if (!o->hf_format) return 0;
  const int line = cell_height(o);
  int total = 0;
  bool first = true;
  for (rw_component *a = o->hf_format->lists[RWL_FOOTER]; a; a = a->next) {
    const int code = action_code(a);
    if (code == RWA_PRINT) {
      char *expanded = nullptr;
      const char *target = nullptr;
      if (action_target(a, &expanded, &target) != 0) break;
      int before = 0, after = 0;
      const int height = rw_area_measure(o->hf_instance, a, target, &before, &after);
      sm_ffree(expanded);
      total += (height + after) * line / 100;
      if (first && space_before) *space_before = before * line / 100;
      first = false;
    } else if (code == RWA_SUBREPORT) {
      // A subreport is not measured; it counts with the lines its action reserves.
      total += rw_output_measure(h, rw_prop_get_str(a, RWP_ACTION_RESERVE_LINES), 1);
    }
  }
  return total;
}

int rw_output_step(rw_handle h, int height, rw_component *action) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  // Once the instance's allowance is used up nothing more is laid out, and this is not an error.
  if (o->instance && rw_report_remaining(o->instance) == 0) return 0;
  // Headers and footers are indented as the report that owns the format, not as the subreport that
  // happens to be printing.
  const rw_handle indenting = o->state != RW_OUT_BODY && o->hf_instance ? o->hf_instance : o->instance;
  int indent = indenting ? rw_report_indent(indenting) : 0;
  int justification = 0, shrink = 0;
  if (action) {
    indent += rw_output_measure(h, rw_prop_get_str(action, RWP_ACTION_INDENT), 0);
    justification = rw_prop_get_int(action, RWP_ACTION_JUSTIFICATION);
    shrink = rw_prop_get_int(action, RWP_ACTION_SHRINK);
  }
  int result = 0;
  if (buffering(o)) {
    // Ending the line may shrink it and lower height, so the fit check and the allowance below see
    // the reduced value.
    rw_linebuf_end_line(o->keep_buffer, justification, indent, &height, o->running_header_mode, shrink);
    result = keep_fit(h, o, 0);
  } else {
    if (!o->line && !(o->line = rw_linebuf_new())) return 1;
    const int skip = o->state == RW_OUT_BODY && o->running_header_mode;
    rw_linebuf_end_line(o->line, justification, indent, &height, skip, shrink);
    // The check comes before the write, so a footer and a new header can go out ahead of this
    // line. The line is still in o->line at that time, which tells body_fit() that a header is
    // needed.
    result = body_fit(h, o, 0);
    if (result == 0) result = write_lines(o, o->line);
    rw_linebuf_free(o->line);
    o->line = 0;
  }
  if (o->instance) rw_report_consume(o->instance, height, o->state != RW_OUT_BODY);
  return result;
}

int rw_output_header(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  find_hf(o);
  const rw_handle owner = o->hf_instance ? o->hf_instance : o->instance;
  const rw_handle format = rw_report_format_handle(owner);
  {
    // The page numbers step before any header action runs, so the header already shows the new
    // page; the format's screen is current while they change.
    fw::report::CurrentScreen current(rw_format_screen(format));
    rw_page_numbers_step(rw_format_widgets(format));
  }
  // A held section has saved the values from its start, and the header prints with those.
  // Otherwise the values are reset and a temporary context is taken, which is freed again below.
  rw_handle context = o->keep_context;
  if (!context && o->hf_format) {
    rw_values_reset(format, o->hf_format);
    context = rw_context_take(owner, o->hf_format);
  }
  rw_context_swap(context);
  // Outside the body state the fit check does not print headers, so a header action that advances
  // lines cannot start another header.
  o->state = RW_OUT_HEADER;
  int failed = 0;
  for (rw_component *a = o->hf_format ? o->hf_format->lists[RWL_HEADER] : nullptr; a && !failed; a = a->next)
    failed = rw_action_execute(owner, a);
  rwd_device_arm_countdown(o->device);
  // Group headers are repeated only while a Detail is being run.
  if (!failed && rw_report_detail(o->instance)) rw_groups_running_headers(o->instance);
  rw_context_swap(context);
  if (context != o->keep_context) rw_context_free(context);
  o->state = RW_OUT_BODY;
  o->page_open = 1;
  o->body_top = vpos(o);
  // Any nonzero result stops the remaining header actions, but only a negative one is reported as
  // a failure. The page counts as open in both cases.
  return failed < 0 ? 1 : 0;
}

int rw_output_footer(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  find_hf(o);
  const rw_handle owner = o->hf_instance ? o->hf_instance : o->instance;
  o->state = RW_OUT_FOOTER;
  const rw_handle context = o->keep_context;
  if (context) rw_context_take_back(context, owner, o->hf_format);
  // The footer belongs to the page before the held section, so it prints with the values saved
  // when the section began; the second swap below restores the current ones.
  rw_context_swap(context);
  const bool floating = o->hf_format && rw_prop_get_int(o->hf_format, RWP_FORMAT_FLOATING_FOOTER);
  // A floating footer prints right below the body. Otherwise the first action that prints moves to
  // the bottom: with 14400 usable, a footer of 600 and the position at 9000, printing goes on at
  // 13800.
  bool moved = floating;
  int failed = 0;
  for (rw_component *a = o->hf_format ? o->hf_format->lists[RWL_FOOTER] : nullptr; a && !failed; a = a->next) {
    const int code = action_code(a);
    if (!moved && (code == RWA_PRINT || code == RWA_SUBREPORT)) {
      moved = true;
      const int at = vpos(o);
      const int bottom = usable(o) - rw_output_footer_height(h, nullptr);
      if (bottom > at) {
        rwd_device_set_position(o->device, 0, bottom, &o->page);
        o->blank_run = 0;
      }
    }
    failed = rw_action_execute(owner, a);
  }
  // The device page is ended even when a footer action failed, and the state is reset to a closed
  // page, so the next body line opens a new one.
  const int request = rwd_device_new_page(o->device);
  rw_context_swap(context);
  o->blank_run = 0;
  o->state = RW_OUT_BODY;
  o->page_open = 0;
  o->body_top = 0;
  return request != 0 || failed != 0 ? 1 : 0;
}

int rw_output_flush_keep(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o || !o->keep_buffer) return 0;
  // The header has to print while keep_context is still set, so this comes before the context is
  // taken out below.
  if (rw_linebuf_line_count(o->keep_buffer) > 0 && !o->page_open && o->state == RW_OUT_BODY)
    if (aside(h, o, rw_output_header) != 0) return 1;
  // Adds what the blank run on the page lacks of the section's space before: with keep_start 480
  // and a run of 240 the position moves by 240.
  if (o->blank_run < o->keep_start) {
    int line_height = 0;
    rwd_device_attr(o->device, RWD_A_LINE_HEIGHT, &line_height);
    rwd_device_set_position(o->device, line_height, vpos(o) + o->keep_start - o->blank_run, &o->page);
  }
  const rw_handle context = o->keep_context;
  o->keep_context = 0;
  // The lines are written with the values saved at the start of the section in place, and the
  // second swap brings back the current ones.
  rw_context_swap(context);
  const int result = write_lines(o, o->keep_buffer);
  rw_context_swap(context);
  rw_context_free(context);
  rw_linebuf_free(o->keep_buffer);
  o->keep_buffer = 0;
  // The section may still be open, as when keep_fit() moved it to a new page; collecting then goes
  // on in a fresh buffer.
  if (o->keep_depth > o->keep_threshold && !(o->keep_buffer = rw_linebuf_new())) return 1;
  // The blank lines at the section's end now lie on the page and become the body's blank run.
  o->blank_run = o->keep_blank;
  o->keep_blank = 0;
  o->keep_start = -1;
  return result;
}

int rw_output_end_page(rw_handle h, int only_if_open) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  if (only_if_open && !o->page_open) return 0;
  if (rw_output_flush_keep(h) != 0) return 1;
  if (o->state == RW_OUT_BODY) return aside(h, o, rw_output_footer);
  return 0;
}

int rw_output_finish_page(rw_handle h) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  // The page is tested after the flush, because writing held lines may open one. A page that is
  // still closed then gets no footer, unlike in rw_output_end_page() without only_if_open.
  if (rw_output_flush_keep(h) != 0) return 1;
  if (o->state == RW_OUT_BODY && o->page_open) return aside(h, o, rw_output_footer);
  return 0;
}

int rw_output_keep_on_page(rw_handle h, int begin) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  if (o->state != RW_OUT_BODY) return 0;
  if (begin) {
    ++o->keep_depth;
    // Sections nest by depth, and only the one that first exceeds the threshold starts a buffer;
    // inner ones add to it.
    if (!o->keep_buffer && o->keep_depth > o->keep_threshold) {
      if (!(o->keep_buffer = rw_linebuf_new())) return 1;
      o->keep_start = -1;
      o->keep_blank = 0;
      // The values are saved before the section prints anything, so that a page break in front of
      // it can print a footer and header without the section's effects.
      rw_context_free(o->keep_context);
      o->keep_context = rw_context_take(o->instance, o->hf_format);
      if (!o->keep_context && o->hf_format) return 1;  // no memory
    }
    return 0;
  }
  if (o->keep_depth > 0) --o->keep_depth;
  // Leaving an inner section changes just the depth. The outermost one checks the page and then
  // writes out what was held.
  if (o->keep_buffer && o->keep_depth <= o->keep_threshold) {
    if (body_fit(h, o, 0) != 0) return 1;
    return rw_output_flush_keep(h);
  }
  return 0;
}

int rw_output_keep_block(rw_handle h, int begin) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  if (o->state != RW_OUT_BODY) return 0;
  if (begin) {
    // What a section collected so far goes out first; the block itself is
    // written directly, and only sections opened inside it are kept.
    if (rw_output_flush_keep(h) != 0) return 1;
    rw_stack_node *top = rw_stack_push(o->threshold_stack, &o->keep_threshold, sizeof o->keep_threshold);
    if (top == o->threshold_stack) return 1;
    o->threshold_stack = top;
    // Raising the threshold to the current depth turns buffering off. At depth 1 the threshold
    // becomes 1 and lines go straight out; a section opened inside reaches depth 2 and is held
    // again. Ending the block restores the old threshold from the stack.
    o->keep_threshold = o->keep_depth;
    return 0;
  }
  if (o->threshold_stack) o->threshold_stack = rw_stack_pop(o->threshold_stack, &o->keep_threshold, sizeof(int));
  return 0;
}

// Pairs with rw_output_area_end(), which has to get the same action: its keep-on-page property
// decides whether a section or a block is opened here and closed there.
int rw_output_area_begin(rw_handle instance, rw_component *action, int space_before) {
  const rw_handle h = rw_report_output(instance);
  rw_output *o = out_of(h);
  if (!o) return 1;
  const bool keep = action && rw_prop_get_int(action, RWP_ACTION_KEEP_ON_PAGE);
  if ((keep ? rw_output_keep_on_page(h, 1) : rw_output_keep_block(h, 1)) != 0) return 1;
  const int space = space_before * cell_height(o) / 100;
  if (buffering(o)) {
    // Where the section will land is not known yet, so its space before is noted and not printed;
    // rw_output_flush_keep() applies it.
    if (o->keep_start == -1 && !o->running_header_mode) {
      o->keep_start = space;
      return 0;
    }
    // Adjoining spaces merge instead of adding up: a space of 240 after a blank run of 100 adds
    // 140, and after a run of 300 it adds nothing.
    const int run = o->keep_start == -1 ? o->blank_run : o->keep_blank;
    return blank_lines(h, o, space - run);
  }
  // The header goes first because it changes the blank run that is subtracted below.
  if (o->state == RW_OUT_BODY && space > 0 && !o->page_open)
    if (aside(h, o, rw_output_header) != 0) return 1;
  return blank_lines(h, o, space - o->blank_run);
}

int rw_output_area_end(rw_handle instance, rw_component *action, int space_after) {
  const rw_handle h = rw_report_output(instance);
  rw_output *o = out_of(h);
  if (!o) return 1;
  // The space after is added before the section closes, so it counts as the section's trailing
  // blank, which may overlap the footer's space.
  if (rw_output_blank(h, space_after * cell_height(o) / 100, 1) != 0) return 1;
  const bool keep = action && rw_prop_get_int(action, RWP_ACTION_KEEP_ON_PAGE);
  return keep ? rw_output_keep_on_page(h, 0) : rw_output_keep_block(h, 0);
}

// Takes over the object in every case: it ends up in a buffer or is freed, also on failure, so the
// caller must not use it afterwards.
int rw_output_place(rw_handle h, rwd_output_object *object) {
  rw_output *o = out_of(h);
  if (!object) return 0;
  if (!o || (o->instance && rw_report_remaining(o->instance) == 0)) {
    free_object(object);
    return o ? 0 : 1;
  }
  if (object->cell_width <= 0) object->cell_width = cell_width(o);
  if (object->cell_height <= 0) object->cell_height = cell_height(o);
  rwd_device_prepare_text(o->device, object);
  if (object->flags & RWD_OBJ_SUPPRESSED) {
    free_object(object);
    return 0;
  }
  if (buffering(o)) {
    // The section starts with an object and no space before it, so the start is set to 0 to show
    // that it has content.
    if (o->keep_start == -1) o->keep_start = 0;
    o->keep_blank = 0;
    if (rw_linebuf_add(o->keep_buffer, object) == 0) return 0;
    free_object(object);
    return 1;
  }
  if (!o->line && !(o->line = rw_linebuf_new())) {
    free_object(object);
    return 1;
  }
  // The marker goes in front of the first object written directly to the body. While a section is
  // being held the request stays pending.
  if (o->countdown_due && o->state == RW_OUT_BODY) {
    if (rw_linebuf_add_marker(o->line, RWD_OBJ_COUNT_MARKER) != 0) {
      free_object(object);
      return 1;
    }
    o->countdown_due = 0;
  }
  // Something visible to the accounting now follows the blank lines, so they no longer count as
  // trailing space.
  o->blank_run = 0;
  if (rw_linebuf_add(o->line, object) == 0) return 0;
  free_object(object);
  return 1;
}

int rw_output_advance(rw_handle instance, rw_component *action, int share) {
  const rw_handle h = rw_report_output(instance);
  rw_output *o = out_of(h);
  if (!o) return 1;
  // The share is in hundredths of a line: 150 with a cell height of 240 advances 360 twips.
  return rw_output_step(h, share * cell_height(o) / 100, action);
}

int rw_output_make_room(rw_handle instance, int height) {
  const rw_handle h = rw_report_output(instance);
  rw_output *o = out_of(h);
  if (!o) return 1;
  if (o->state != RW_OUT_BODY) return 0;
  const int need = height * cell_height(o) / 100;
  // Breaks the page ahead of time when the coming height does not fit; a held section is moved as
  // a whole instead.
  return buffering(o) ? keep_fit(h, o, need) : body_fit(h, o, need);
}

int rw_output_blank(rw_handle h, int height, int as_space_after) {
  rw_output *o = out_of(h);
  if (!o) return 1;
  // Blank space already present counts towards the space after, so only the rest is added.
  if (as_space_after) height -= buffering(o) ? o->keep_blank : o->blank_run;
  return blank_lines(h, o, height);
}

int rw_output_measure(rw_handle h, const char *text, int vertical) {
  rw_output *o = out_of(h);
  if (!text || !*text) return 0;
  // Without an output the default cell size applies, so lengths given in cells can still be
  // converted.
  const int cell = o ? (vertical ? cell_height(o) : cell_width(o)) : (vertical ? 240 : 144);
  return rwd_length_to_twips(text, cell);
}

void rw_output_request_countdown(rw_handle h) {
  // Only notes the request; rw_output_place() puts the marker into the line.
  if (rw_output *o = out_of(h)) o->countdown_due = 1;
}

void rw_output_running_headers(rw_handle h, int on) {
  if (rw_output *o = out_of(h)) o->running_header_mode = on ? 1 : 0;
}

int rw_output_query(rw_handle h, int code) {
  rw_output *o = out_of(h);
  return o ? rwd_device_attr(o->device, code, nullptr) : 0;
}

int rw_output_send(rw_handle h, rw_component *component, int message) {
  rw_output *o = out_of(h);
  if (!o) return 0;
  // A structured document nests its elements around what prints inside
  // them: the lines a keep-together section still holds go out before an
  // element opens or closes, else they would land after it. Such a device
  // has no pages for the section to be kept on.
  if ((message == RWD_MSG_ELEMENT_START || message == RWD_MSG_ELEMENT_END) && o->keep_buffer &&
      rw_linebuf_line_count(o->keep_buffer) > 0 && rw_output_query(h, 1000 + RWD_MSG_Q_STRUCTURE - 10) == 1 &&
      rw_output_flush_keep(h) != 0)
    return 1;
  return rwd_device_send(o->device, component, message);
}

rw_handle rw_output_device(rw_handle h) {
  rw_output *o = out_of(h);
  return o ? o->device : 0;
}

}  // extern "C"
