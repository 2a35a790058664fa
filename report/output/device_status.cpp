// What devices do for their drivers: the status screen that shows a running
// output and lets the user cancel it, and font resolution for a device class.
#include <cstring>

#include "executive/executive.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/output/device.h"
#include "report/report_state.h"
#include "screen/fonts.h"
#include "screen/properties/property_api.h"

namespace {

using fw::report::device_of;

constexpr int kCurrentScreen = 0x7ffffffe;
constexpr int kStatusFlags = 0x4700;  // centred, entry callback muted, no notices, visible

// Opens the status screen, fills in what it shows and takes it off the
// window stack; false when it cannot be opened.
bool open_status(rwd_device *d, const char *driver_name) {
  if (rw_window_open("rwviewst", kStatusFlags) != 0) return false;
  sm_n_putfield("driver", driver_name ? driver_name : "");
  const char *output = d->output_file && *d->output_file ? d->output_file : d->spool;
  sm_n_putfield("output", output ? output : "");
  d->status_window = rw_window_detach();
  return d->status_window != nullptr;
}

}  // namespace

extern "C" {

int rwd_device_status(rw_handle h, const char *driver_name) {
  rwd_device *d = device_of(h);
  if (!d || d->no_status) return 0;
  if (!d->status_window && !open_status(d, driver_name)) {
    d->no_status = 1;  // no status screen to be had: the output runs without
    return 0;
  }
  if (d->status_countdown-- != 0) return 0;
  d->status_countdown = fw::report::state().drivers.status_interval;
  rw_window_attach(d->status_window);
  const int windows = sm_wcount();
  if (d->page_count >= sm_n_intval("page")) sm_n_itofield("page", d->page_count + 1);
  if (d->title && *d->title) sm_prop_set_str(kCurrentScreen, PR_TITLE, d->title);
  rw_poll_status_input(5);
  if (sm_wcount() >= windows) {
    d->status_window = rw_window_detach();
    return 0;
  }
  d->status_window = nullptr;
  rw_raise(RW_CODE(RW_SEV_CANCEL, 1, 0));
  return 1;
}

int rwd_device_resolve_font(rw_handle h, rwd_text_data *text, int device_class) {
  if (!text) return 0;
  rwd_device *d = device_of(h);
  const int font = obj_font_new();
  if (font <= 0) return 0;
  obj_font_map(font, device_class);
  const char *name = text->font_name ? text->font_name : "";
  obj_font_set_attr(font, FONT_A_NAME, 0, name);
  obj_font_set_attr(font, FONT_A_DEVICE, 0, name);
  if (text->font_size > 0) obj_font_set_attr(font, FONT_A_SIZE, text->font_size / 2, nullptr);
  const int bold = text->attributes & 3, italic = (text->attributes >> 2) & 3, underline = (text->attributes >> 4) & 3;
  if (bold) obj_font_set_attr(font, FONT_A_BOLD, bold, nullptr);
  if (italic) obj_font_set_attr(font, FONT_A_ITALIC, italic, nullptr);
  if (underline) obj_font_set_attr(font, FONT_A_UNDERLINE, underline, nullptr);
  obj_font_map(font, device_class);
  int match = 0, size = 0, b = 0, i = 0, u = 0;
  const char *device_text = nullptr;
  obj_font_get_attr(font, FONT_A_MATCH, &match, nullptr);
  obj_font_get_attr(font, FONT_A_SIZE, &size, nullptr);
  obj_font_get_attr(font, FONT_A_BOLD, &b, nullptr);
  obj_font_get_attr(font, FONT_A_ITALIC, &i, nullptr);
  obj_font_get_attr(font, FONT_A_UNDERLINE, &u, nullptr);
  obj_font_get_attr(font, FONT_A_DEVICE, nullptr, &device_text);
  text->font_size = size * 2;
  if (text->font_size == 0 && d) text->font_size = d->font_size * 20;
  text->attributes = (text->attributes & ~0x3Fu) | static_cast<uint32_t>((b & 3) | (i & 3) << 2 | (u & 3) << 4);
  const char *chosen = device_text && *device_text ? device_text : d ? d->font_name : nullptr;
  char *copy = chosen ? rw_strndup(chosen, -1) : nullptr;
  rw_free(text->font_name);
  text->font_name = copy;
  obj_font_free(font);
  return match;
}

}  // extern "C"
