// Starting and stopping the chart engine, its hook, result checks, and the
// redraw requests for charts fed by a changed field.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/chart_render.h"
#include "display/display.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/os/os.h"
#include "screen/object_ids.h"

// Null until chart_engine_control first tries to start the engine; chart_reset makes it null
// again.
chart_hook_fn chart_hook = nullptr;

namespace fw::display {

// Built on first use, so it is ready however early it is called. The functions below share this
// one state.
ChartState &chart_state() {
  static ChartState s;
  return s;
}

int chart_run_mode() { return sm_inquire(I_INXFORM); }

// Gives the state the values of a fresh ChartState and unhooks the charts. The engine itself is
// not called.
void chart_reset() {
  chart_state() = ChartState{};
  chart_hook = nullptr;
}

// Returns the engine's own result. chart_check_result only prints a warning for a negative one, so
// callers have to test the value where it matters.
int chart_call(int ordinal, const char *step, std::initializer_list<chart_arg> args) {
  int rc = chart_engine_invoke(ordinal, args.begin(), static_cast<int>(args.size()));
  chart_check_result(rc, step ? step : "");
  return rc;
}

}  // namespace fw::display

using fw::display::chart_state;

namespace {

// An IPT that is set but empty counts as not set.
bool ipt_set() {
  const char *v = std::getenv("IPT");
  return v && *v;
}

// Finds "grafcap" through the search path and points IPT at its folder.
void locate_graph_files() {
  // A value already in the environment wins over the search.
  if (ipt_set()) return;
  const char *path = sm_fi_path("grafcap");
  if (!path) return;
  std::string dir(path);
  size_t slash = dir.find_last_of("/\\");
  // "/usr/lib/grafcap" gives "/usr/lib" and a bare "grafcap" gives ".". For "/grafcap" one
  // character is kept, because cutting at the slash would leave an empty folder name.
  dir = slash == std::string::npos ? "." : dir.substr(0, slash == 0 ? 1 : slash);
  rt_putenv(("IPT=" + dir).c_str());
}

// The screen is in design mode.
bool design_mode(const scr_record *s) { return s && (s->sflags & 0x8000); }

// A source names the field (or cannot be parsed and the flag asks for it).
bool names_field(const char *source, fld_record *field, int flag) {
  // A missing source and one that starts with "=" name no field, whatever the flag says.
  if (!source || !*source || *source == '=') return false;
  int id = prop_parse_obj_id(0, source);
  if (id < 0) return flag != 0;
  obj_id_record *r = obj_id_lookup(0, id);
  if (!r) return flag != 0;
  // An element reference names its field.
  if (r->flags & PROP_F_ELEMENT) return r->object && static_cast<fld_element *>(r->object)->field == field;
  return r->object == field;
}

struct ChangedField {
  fld_record *field;
  int flag;
};

// Looks only at sources that the chart type uses: value sources for each data set, x values for XY
// charts, labels and styles for pies, tick labels for the rest. A field named in another row
// causes no redraw.
bool box_fed_by(obj_box *b, const ChangedField &c) {
  chart_props *r = chart_props_of(b);
  if (!r) return false;
  int type = r->v[CR_CHART_TYPE].number;
  int sets = chart_dataset_count(r);
  for (int i = 0; i < sets; ++i) {
    if (names_field(chart_text_at(r, CR_VALUE_SOURCE, i), c.field, c.flag)) return true;
    if (type == CC_XY && names_field(chart_text_at(r, CR_X_VALUE_SOURCE, i), c.field, c.flag)) return true;
  }
  // Pies return here and never reach the axis sources.
  if (type == CC_PIE)
    return names_field(chart_text_at(r, CR_SEG_LABEL_SOURCE, 0), c.field, c.flag) ||
           names_field(chart_text_at(r, CR_SEG_STYLE_SOURCE, 0), c.field, c.flag);
  for (int axis = 0; axis < CHART_AXES; ++axis)
    if (names_field(chart_text_at(r, CR_TICK_LABEL_SOURCE, axis), c.field, c.flag)) return true;
  return false;
}

}  // namespace

extern "C" {

// The result is 0 even after a warning, so it says nothing about success.
int chart_check_result(int result, const char *step) {
  if (result < 0) {
    char text[160];
    std::snprintf(text, sizeof text, "sm_ChartWarning: chart <%s> failed: %d", step ? step : "", result);
    sm_err_print(text, 1);
  }
  return 0;
}

// Request 0 stops the engine, 1 starts it, and 2 stops and disables it. Once disabled, requests
// return 0 straight away until the state is reset. The result is the new running value.
int chart_engine_control(int request) {
  auto &s = chart_state();
  if (s.disabled) return 0;
  bool failed = false;
  locate_graph_files();
  if (!ipt_set()) {
    sm_err_print("sm_ChartWarning: missing graph files in $SMPATH", 1);
    failed = true;
  }
  if (!failed && request == 1 && !s.running) {
    // An engine installed earlier is kept; the default one only fills the gap.
    if (!chart_engine_current()) chart_engine_install(chart_default_engine());
    int rc = fw::display::chart_call(CHO_BEGIN, "Begin", {});
    if (rc == -1) sm_err_print("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)", 1);
    if (rc < 0) failed = true;
    chart_hook = chart_hook_entry;
  } else if (!failed && request != 1 && s.running) {
    fw::display::chart_call(CHO_END, "End", {});
  }
  // A failure disables charts as request 2 does, so the warning is not printed again at the next
  // attempt.
  if (request == 2 || failed) {
    s.disabled = 1;
    s.running = 0;
  } else {
    // Starting a running engine or stopping a stopped one ends here without an engine call.
    s.running = request;
  }
  return s.running;
}

int chart_engine_running(void) { return chart_state().running; }

// The meaning of data depends on op: a field for a change, an int to fill in for the running
// query. An unknown op gives -1.
int chart_hook_entry(int op, int arg, void *data) {
  switch (op) {
    case CHART_OP_STOP:
      return chart_engine_control(0);
    case CHART_OP_START:
      return chart_engine_control(1);
    case CHART_OP_FIELD_CHANGED:
      chart_field_changed(static_cast<fld_record *>(data), arg);
      return 0;
    case CHART_OP_RUNNING:
      if (data) *static_cast<int *>(data) = chart_state().running ? 1 : 0;
      return 0;
  }
  return -1;
}

void chart_at_exit(void) {
  if (chart_state().running) {
    fw::display::chart_call(CHO_END, "End/Exit", {});
    // Cleared so that a second call does not send CHO_END again.
    chart_state().running = 0;
  }
  // The engine is linked in, or its library stays loaded to the process's end.
}

void chart_atexit_register(void) {
  static bool registered = false;
  // The flag is set only when std::atexit accepts the function, so a refused registration is tried
  // again on the next call and an accepted one is not repeated.
  if (!registered) registered = std::atexit(chart_at_exit) == 0;
}

void chart_field_changed(fld_record *field, int flag) {
  if (!chart_state().running || !pi_notify_hook || !field) return;
  // With a nonzero run mode, only screens in design mode take part, both the field's own and those
  // that hold the charts.
  bool restricted = fw::display::chart_run_mode() != 0;
  if (restricted && !design_mode(field->screen)) return;
  ChangedField c{field, flag};
  int last = sm_wcount();
  // The count itself is included, so numbers run from 0 to last; numbers that give no screen are
  // skipped.
  for (int n = 0; n <= last; ++n) {
    scr_record *s = nullptr;
    if (exe_window_by_number(n, &s) < 0 || !s) continue;
    if (restricted && !design_mode(s)) continue;
    // Nothing is drawn here; each box fed by the field is handed to the hook as a request.
    for (obj_box *b = s->boxes; b; b = b->next)
      if ((b->bflags & BF_GRAPH) && box_fed_by(b, c)) pi_notify_hook(PI_N_CHART_REDRAW, 0, b);
  }
}

}  // extern "C"
