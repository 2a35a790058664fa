// Chart output: drawing a chart box on a device or saving it as a chart
// file, attaching a chart file to a box, drawing a chart file, and turning a
// chart file into a GIF image.
#include <cstring>

#include "display/chart_render.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"

using fw::display::ca;
using fw::display::ca_out;
using fw::display::ca_text;
using fw::display::chart_call;

namespace {

// Accepts null, so the entry points can pass their argument on untested.
bool is_chart_box(obj_box *b) { return b && b->kind == OBJ_BOX && (b->bflags & BF_GRAPH); }
bool file_device(const char *device) { return device && std::strcmp(device, CHART_FILE_DEVICE) == 0; }

// Starts the engine when it does not run; false when it cannot.
bool engine_up() { return chart_engine_running() || chart_engine_control(1) == 1; }

}  // namespace

extern "C" {

// Renders the box into the engine first, then saves it or draws it. A box that is no chart gives
// -2, a failed render its own negative code, and a failed save, device or draw step -3.
int chart_draw_widget(obj_box *box, const char *device_args, const char *device) {
  if (!is_chart_box(box)) return -2;
  engine_up();
  int rc = chart_render(box);
  if (rc < 0) return rc;
  // For the chart file device, device_args goes to the save step and no output device is opened.
  if (file_device(device)) return chart_call(CHO_SAVE, "Save/Dump", {ca_text(device_args)}) < 0 ? -3 : 0;
  if (chart_call(CHO_DEVICE, "Device", {ca_text(device), ca_text(device_args)}) < 0) return -3;
  return chart_call(CHO_DRAW, "Draw", {ca(1)}) < 0 ? -3 : 0;
}

// A null file detaches the present one, whatever the device. A file is accepted only with the
// chart file device; otherwise the result is -14.
int chart_attach_file(obj_box *box, const char *file, const char *device) {
  if (!is_chart_box(box)) return -2;
  if (file && !file_device(device)) return -14;
  chart_props *r = chart_props_of(box);
  if (!r && chart_props_create(box, nullptr, 0, 0) == 0) r = chart_props_of(box);
  if (r) {
    // Copied before the old name is freed, so the caller may pass the name that is already stored.
    char *copy = file ? sm_strdup(file) : nullptr;
    sm_ffree(r->file);
    r->file = copy;
  }
  if (pi_notify_hook) pi_notify_hook(PI_N_CHART_REDRAW, 0, box);
  return 0;
}

int chart_draw_file(const char *file, const char *device, const char *device_args, const char *output) {
  if (!file_device(device)) return -14;
  if (!engine_up()) return -4;
  int rc = chart_call(CHO_OPEN, "Open", {ca_text(file), ca(0)});
  if (rc < 0) return rc;
  // A null output takes this path too; only "wmf" goes through the hook below.
  if (!output || std::strcmp(output, "wmf") != 0) {
    rc = chart_call(CHO_DEVICE, "Device/Dump", {ca_text(output), ca_text(device_args)});
    if (rc < 0) return rc;
    rc = chart_call(CHO_DRAW, "Draw/Dump", {ca(1)});
    return rc < 0 ? rc : 0;
  }
  if (!pi_notify_hook) return -14;
  int r = pi_notify_hook(PI_N_DRV_CHART_METAFILE, 0, const_cast<char *>(device_args));
  // Turns the hook's answer into this function's codes: 0 becomes 14, -18 becomes 0, and anything
  // else changes sign, so -3 comes back as 3.
  if (r == 0) return 14;
  if (r == -18) return 0;
  return -r;
}

int chart_file_to_gif(const char *file, const char *output, int width, int height, int transparent) {
  if (!engine_up()) return -4;
  int rc = chart_call(CHO_OPEN, "Open", {ca_text(file), ca(0)});
  if (rc < 0) return rc;
  // The size and transparency steps come before the device is opened. Their results are not
  // tested: a failure prints a warning and the image is still attempted.
  chart_call(CHO_IMAGE_SIZE, "ImageConfigureSize", {ca(width), ca(height)});
  if (transparent) {
    // All three values must be fetched in one call, though only the background is used, as the
    // transparent colour.
    long bg = 0, fg = 0, spare = 0;
    chart_call(CHO_R_CHART_APPEAR, "rChartAppear", {ca_out(&bg), ca_out(&fg), ca_out(&spare)});
    chart_call(CHO_IMAGE_TRANSPARENCY, "ImageConfigureTransparency", {ca(bg)});
  }
  rc = chart_call(CHO_DEVICE, "Device", {ca_text("gif87a"), ca_text(output)});
  if (rc < 0) return rc;
  rc = chart_call(CHO_DRAW, "Draw", {ca(1)});
  return rc < 0 ? rc : 0;
}

}  // extern "C"
