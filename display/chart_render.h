// Chart rendering: the program's side of the chart engine. It starts and
// stops the engine, turns a chart box's properties and the data of the fields
// they name into engine calls, hands the chart to an output device or a chart
// file, and asks the presentation layer to redraw charts whose data changed.
#pragma once

#include <initializer_list>
#include <string>

#include "display/chart_props.h"
#include "display/display.h"  // the chart hook and its ops
#include "foundation/hooks/presentation.h"
#include "platform/chart_engine/chart_engine.h"

// The device under which a chart is saved as a chart file.
#define CHART_FILE_DEVICE "davavaraV"

extern "C" {

// What the driver fills for PI_N_DRV_BOX_COLORS.
struct chart_box_colours {
  obj_box *box;
  unsigned char fg[3], bg[3];
};

int chart_engine_control(int request);
int chart_engine_running(void);
int chart_render(obj_box *box);
int chart_draw_widget(obj_box *box, const char *device_args, const char *device);
int chart_attach_file(obj_box *box, const char *file, const char *device);
int chart_draw_file(const char *file, const char *device, const char *device_args, const char *output);
int chart_file_to_gif(const char *file, const char *output, int width, int height, int transparent);
void chart_field_changed(fld_record *field, int flag);
int chart_check_result(int result, const char *step);
int chart_engine_code(int code);
int chart_hook_entry(int op, int arg, void *data);
void chart_atexit_register(void);
void chart_at_exit(void);

}  // extern "C"

namespace fw::display {

// Chart state of the run.
struct ChartState {
  int running = 0;             // the engine runs
  int disabled = 0;            // a failed start or a stop for good: never again this run
  int palette_loaded = 0;      // the palette was asked once
  unsigned char palette[16][3]{};  // colour index -> RGB (high bytes)
};
ChartState &chart_state();
// The run-mode word (nonzero while a screen editing tool drives the screens).
int chart_run_mode();
void chart_reset();

// Argument makers for engine calls.
inline chart_arg ca(long i) { return chart_arg{CA_INT, i, 0.0, nullptr, nullptr}; }
inline chart_arg ca_real(double d) { return chart_arg{CA_REAL, 0, d, nullptr, nullptr}; }
inline chart_arg ca_text(const char *s) { return chart_arg{CA_TEXT, 0, 0.0, s ? s : "", nullptr}; }
inline chart_arg ca_out(long *p) { return chart_arg{CA_OUT, 0, 0.0, nullptr, p}; }
// Calls one entry and reports a failure under the step's name.
int chart_call(int ordinal, const char *step, std::initializer_list<chart_arg> args);

// Steps of the rendering, in the order chart_render makes them.
void chart_step_colours(chart_props *r, bool print);
void chart_step_text(chart_props *r);
void chart_step_data(chart_props *r);
void chart_step_type(chart_props *r);
void chart_step_titles(chart_props *r);
void chart_step_legend(chart_props *r);
void chart_step_pie(chart_props *r);
void chart_step_data_appearance(chart_props *r, bool print);
void chart_step_axes(chart_props *r);

// A data source's text: a literal list or the occurrences of a field of the
// chart's screen, blank-separated; `limit` > 0 reads at most that many.
std::string chart_source_text(obj_box *box, const char *source, int limit);
// The texts of a source split at blanks (literal) or its occurrences (field).
int chart_count_values(const std::string &list);
// A text read as an integer, 0 when it is none.
int chart_text_int(const char *text);
double chart_text_real(const char *text);
bool chart_legend_sizes(chart_props *r, double *out_size, double floor_limit);

}  // namespace fw::display
