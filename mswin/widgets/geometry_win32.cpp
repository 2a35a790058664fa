// Widget geometry ops: sizes of field widgets in pixels and the cells that
// fit a size, with the metrics of the field's font on the form window.
#include "pi/pi_field.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_geometry.h"
#include "mswin/widgets/mw_grid.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_labels.h"
#include "pi/pi_boxes.h"
#include "screen/objects.h"

namespace {

// Answers sizing requests for fields, labels and grids by measuring text and fonts on live device
// contexts. The field handlers gather font metrics, system metrics, margins and scroll-bar state
// into a plain input record, let a rule function do the arithmetic, and write the answer back into
// the request they were given. Text widths needed by those rules come back through a callback that
// ends in mw_text_extent, so the rules need no device context of their own. A null form window is
// accepted throughout: GetDC then supplies the screen's context.
HWND form_window(const mw_form_rec *form) { return form ? static_cast<HWND>(form->window) : nullptr; }

// A record with a driver field yields that field's form, even when it is null; only a record
// without one falls back to the form reached through its node. Callers must accept null.
mw_form_rec *form_of_record(pi_field_rec *r) {
  if (mw_field_rec *f = mw_field_of(r)) return f->form;
  pi_field_node *n = r ? r->node : nullptr;
  return n && n->form ? static_cast<mw_form_rec *>(n->form->head.driver_data) : nullptr;
}

// Any one of the three flags is enough. mw_text_extent also needs a non-null info_dc before it
// measures on the shared context.
bool sizing_dc_is_screen() { return (mw_compat_flags() & (MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426 | MW_COMPAT_ZOR450)) != 0; }

// Travels as the untyped ctx argument through the rule functions to extent_width. It lives on the
// caller's stack, so a rule must not keep the pointer.
struct MeasureCtx {
  mw_form_rec *form;
  void *font;
};
// The status of mw_text_extent can be ignored here because it zeroes the size first: a failed
// measurement counts as width 0.
int extent_width(void *ctx, const char *text, int count) {
  auto *c = static_cast<MeasureCtx *>(ctx);
  int size[2] = {0, 0};
  mw_text_extent(c->form, c->font, text, count, size);
  return size[0];
}

struct FieldMetrics {
  void *font = nullptr;
  int cw = 0, ch = 0, mw = 0;
  TEXTMETRICA tm{};
};
// The font is looked up first because both metric calls depend on it. Neither result is checked;
// without a device context tm is all zeros.
FieldMetrics field_metrics(pi_field_rec *r) {
  FieldMetrics m;
  m.font = mw_font_of_object(2, r);
  mw_font_metrics(102, m.font, &m.cw, &m.ch, &m.mw);
  mw_text_metrics(mw_field_of(r), m.font, &m.tm);
  return m;
}

// The initialisers are positional, so their order must match the member order of mw_sys_metrics.
mw_sys_metrics sys_metrics() {
  return {GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CYBORDER), GetSystemMetrics(SM_CXVSCROLL),
          GetSystemMetrics(SM_CYHSCROLL)};
}

int form_3d(const mw_form_rec *form) { return form && (form->flags & MW_FORM_3D) ? 1 : 0; }

// Returns 0 when the property request fails, so a caller that divides by the result must raise it
// to at least 1 first.
uint32_t lines_setting(pi_field_rec *r) {
  uint32_t lines = 0;
  pi_display_prop_request q{15, &lines, 2, r};
  if (pi_widget_display_prop(&q) != 0) return 0;
  return lines;
}

// Returns 1 only when a picture is present and its size could be read; a null field or missing
// picture gives 0 with both sizes zero.
int picture_size(mw_field_rec *f, int *w, int *h) {
  *w = *h = 0;
  return f && f->picture ? img_get_size(f->picture, w, h) == 0 : 0;
}

// The widget's window text (at most 254 characters).
std::string window_text(mw_field_rec *f) {
  char buffer[255] = {};
  if (f && f->window) GetWindowTextA(static_cast<HWND>(f->window), buffer, sizeof buffer);
  return buffer;
}

// Returns 0 even without a driver field, leaving the request as it was.
int field_cells(pi_object_cells_request *q) {
  auto *r = static_cast<pi_field_rec *>(q->object);  // the node's first record
  mw_field_rec *f = mw_field_of(r);
  if (!f) return 0;
  const FieldMetrics m = field_metrics(r);
  const mw_metrics *gm = mw_globals_get()->metrics;
  mw_cells_input in{};
  in.kind = pi_field_widget_kind(r);
  in.width = q->width;
  in.height = q->height;
  in.cw = m.cw;
  in.mw = m.mw;
  in.tm_height = m.tm.tmHeight;
  in.three_d = form_3d(f->form);
  in.compat = mw_compat_flags();
  in.vscroll = pi_field_has_scrollbar(r, 2);
  in.hscroll = pi_field_has_scrollbar(r, 1);
  // Without a metrics table the margins and check box size stay at the zeros set by the
  // initialiser.
  if (gm) {
    in.margin_x = gm->widget_margin_x;
    in.margin_y = gm->widget_margin_y;
    in.check_box_size = gm->check_box_size;
  }
  in.sys = sys_metrics();
  MeasureCtx ctx{f->form, m.font};
  // The rule gets the request's own counts as starting values, so a count it does not set goes
  // back unchanged.
  int columns = q->columns, lines = q->lines;
  mw_cells_rule(&in, window_text(f).c_str(), extent_width, &ctx, &columns, &lines);
  q->columns = columns;
  q->lines = lines;
  return 0;
}

// Sets only the column count; the request's line count is left alone. The label text is read from
// its window and cut at 254 characters.
int label_cells(pi_object_cells_request *q) {
  auto *label = static_cast<pi_label_rec *>(q->object);
  auto *record = label ? static_cast<mw_label_rec *>(label->head.driver_data) : nullptr;
  // The label's own window: on a splitter form it is a child of the drawing window.
  HWND window = record ? static_cast<HWND>(record->window) : nullptr;
  if (!window) return 0;
  mw_form_rec *form = record->form;
  char buffer[255] = {};
  GetWindowTextA(window, buffer, sizeof buffer);
  MeasureCtx ctx{form, mw_font_of_object(103, record)};
  int cw = 0;
  mw_font_metrics(102, ctx.font, &cw, nullptr, nullptr);
  q->columns = mw_chars_that_fit(buffer, q->width, cw, extent_width, &ctx);
  return 0;
}

}  // namespace

extern "C" {

// The output is cleared before the context is requested, so a return of -1 still leaves defined
// zeros. A null font measures with whatever font the context already has.
int mw_text_metrics(mw_field_rec *field, void *font, void *tm) {
  auto *out = static_cast<TEXTMETRICA *>(tm);
  std::memset(out, 0, sizeof *out);
  HWND w = field ? form_window(field->form) : nullptr;
  HDC dc = GetDC(w);
  if (!dc) return -1;
  HGDIOBJ old = font ? SelectObject(dc, static_cast<HFONT>(font)) : nullptr;
  GetTextMetricsA(dc, out);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  return 0;
}

// Null or empty text is a success with size 0 by 0, so its height is 0 too, not the height of the
// font.
int mw_text_extent(mw_form_rec *form, void *font, const char *text, int count, int *size) {
  size[0] = size[1] = 0;
  if (!text || count <= 0) return 0;
  HDC screen = static_cast<HDC>(mw_globals_get()->info_dc);
  // Records whether the context is obtained here. The shared info_dc is only borrowed and must not
  // be released below.
  const bool own = !(sizing_dc_is_screen() && screen);
  HWND w = own ? form_window(form) : nullptr;
  HDC dc = own ? GetDC(w) : screen;
  if (!dc) return -1;
  HGDIOBJ old = font ? SelectObject(dc, static_cast<HFONT>(font)) : nullptr;
  SIZE s{};
  GetTextExtentPoint32A(dc, text, count, &s);
  // The previous font goes back before the release. On the shared context, which outlives this
  // call, the caller's font would otherwise stay selected.
  if (old) SelectObject(dc, old);
  if (own) ReleaseDC(w, dc);
  size[0] = s.cx;
  size[1] = s.cy;
  return 0;
}

// Null text means the element's current data. For a field with lines the text argument is not
// used: the data is split into lines and the widest one gives the width.
int mw_field_text_extent(pi_field_rec *record, const char *text, int *width, int *height) {
  *width = *height = 0;
  fld_element *e = record ? record->element : nullptr;
  if (!e) return -2;
  MeasureCtx ctx{form_of_record(record), mw_font_of_object(2, record)};
  const int length = pi_element_display_length(e);
  if (pi_field_has_lines(record)) {
    const int lines = std::max<int>(1, static_cast<int>(lines_setting(record)));
    const char *data = pi_occurrence_data(nullptr, PI_OD_ELEMENT, e, 0);
    // The display length bounds the scan, so the data needs no terminator within it.
    const int n = data ? static_cast<int>(strnlen(data, static_cast<size_t>(length))) : 0;
    // Columns per line are rounded up: length 25 over 3 lines gives (25 + 2) / 3 = 9. The clamp
    // above keeps the divisor at 1 or more.
    const auto split = fw::mswin::split_display_lines(data, n, (length + lines - 1) / lines, lines,
                                                      pi_element_right_justified(e) != 0);
    *width = fw::mswin::widest_line(split, extent_width, &ctx);
    int size[2] = {0, 0};
    // The height reported is that of a single line, however many lines the field has.
    mw_text_extent(ctx.form, ctx.font, "X", 1, size);
    *height = size[1];
    return 0;
  }
  const char *data = text ? text : pi_occurrence_data(nullptr, PI_OD_ELEMENT, e, 0);
  if (!data) return 0;
  // Text from the caller is measured up to its terminator and is not cut at the display length.
  const int n = text ? static_cast<int>(std::strlen(text)) : static_cast<int>(strnlen(data, static_cast<size_t>(length)));
  int size[2] = {0, 0};
  mw_text_extent(ctx.form, ctx.font, data, n, size);
  *width = size[0];
  *height = size[1];
  return 0;
}

// Here arg is the widget kind. The request's two numbers change meaning: on entry they hold lines
// and characters, on return height and width in pixels. A missing driver field does not end the
// call.
int mw_widget_measure(void *data, int arg) {
  auto *q = static_cast<pi_size_request *>(data);
  if (!q || !q->record) return 0;
  auto *r = static_cast<pi_field_rec *>(q->record);
  mw_field_rec *f = mw_field_of(r);
  const FieldMetrics m = field_metrics(r);
  const mw_metrics *gm = mw_globals_get()->metrics;
  mw_measure_input in{};
  in.kind = arg;
  in.lines = q->width_or_rows;
  in.chars = q->height_or_cols;
  in.cw = m.cw;
  in.ch = m.ch;
  in.mw = m.mw;
  in.tm_height = m.tm.tmHeight;
  // The form is looked up through the record because f may be null here, unlike in field_cells.
  in.three_d = form_3d(form_of_record(r));
  in.compat = mw_compat_flags();
  in.has_picture = picture_size(f, &in.picture_width, &in.picture_height);
  in.vscroll = pi_field_has_scrollbar(r, 2);
  in.hscroll = pi_field_has_scrollbar(r, 1);
  if (gm) {
    in.margin_x = gm->widget_margin_x;
    in.margin_y = gm->widget_margin_y;
    in.check_box_size = gm->check_box_size;
  }
  in.sys = sys_metrics();
  if (mw_measure_uses_button_rule(arg, in.has_picture)) {
    // The width passed to the button measurement starts as the requested character count; the
    // height starts at 0.
    int w = in.chars, h = 0;
    wc_button_measure(r, m.cw, m.ch, &w, &h);
    in.button_width = w;
    in.button_height = h;
  } else if (arg == PI_WK_CHECK_BOX || arg == PI_WK_LABEL || arg == PI_WK_RADIO_BUTTON) {
    int h = 0;
    mw_field_text_extent(r, nullptr, &in.text_width, &h);
  } else if (arg == PI_WK_SCALE) {
    const fld_record *field = r->element ? r->element->field : nullptr;
    // The scale test on the record comes first, so the vertical widget type counts only when that
    // test fails.
    in.scale = pi_field_is_scale(r)                             ? MW_SCALE_HORIZONTAL
               : field && field->widget_type == WT_VSCALE ? MW_SCALE_VERTICAL
                                                               : MW_SCALE_NONE;
    if (r->element) in.display_length = pi_element_display_length(r->element);
    // A scale's bars are its orientation, not scroll bars.
    in.vscroll = in.hscroll = 0;
  }
  int w = 0, h = 0;
  mw_measure_rule(&in, &w, &h);
  // Height goes into the first member and width into the second, the reverse of the order in the
  // name width_or_rows. Both are narrowed to 16 bits.
  q->width_or_rows = static_cast<int16_t>(h);
  q->height_or_cols = static_cast<int16_t>(w);
  return 0;
}

// Dispatches on the kind of object. An unknown kind also returns 0, so the return value does not
// tell whether the counts were set.
int mw_object_cells(void *data, int) {
  auto *q = static_cast<pi_object_cells_request *>(data);
  if (!q || !q->object) return 0;
  switch (q->kind) {
    case 2: return field_cells(q);
    case 3: return label_cells(q);
    case 4: {
      auto *b = static_cast<pi_box_rec *>(q->object);
      int lines = 0, columns = 0;
      // The grid's counts arrive in locals, so a failure leaves the request untouched.
      if (b->kind != PI_GK_GRID || wc_grid_cells(b, q->width, q->height, &lines, &columns) != 0) return 0;
      q->lines = lines;
      q->columns = columns;
      return 0;
    }
    default: return 0;
  }
}

// Only arg 2 is handled here; other values go to the label routine. A field without a driver
// record, or one showing a picture, gets -2.
int mw_text_size(void *data, int arg) {
  if (arg != 2) return mw_label_text_size(data, arg);
  auto *q = static_cast<pi_size_request *>(data);
  if (!q || !q->record) return -2;
  auto *r = static_cast<pi_field_rec *>(q->record);
  mw_field_rec *f = mw_field_of(r);
  if (!f || f->picture) return -2;
  int w = 0, h = 0;
  mw_field_text_extent(r, nullptr, &w, &h);
  // Without trailing blanks: the extent of the text cut at its last letter.
  if (r->element && !pi_field_has_lines(r)) {
    const char *t = pi_occurrence_data(nullptr, PI_OD_ELEMENT, r->element, 0);
    std::string s = t ? std::string(t, strnlen(t, static_cast<size_t>(pi_element_display_length(r->element)))) : "";
    // Text "AB" followed by two blanks is cut to "AB". All blanks become an empty string, which
    // then measures 0 by 0 before the rule below is applied.
    s.erase(s.find_last_not_of(' ') == std::string::npos ? 0 : s.find_last_not_of(' ') + 1);
    mw_field_text_extent(r, s.c_str(), &w, &h);
  }
  const FieldMetrics m = field_metrics(r);
  const mw_metrics *gm = mw_globals_get()->metrics;
  mw_text_size_rule(pi_field_widget_kind(r), m.cw, m.ch, gm ? gm->check_box_size : 0, mw_compat_flags(),
                    gm ? gm->widget_margin_x : 0, GetSystemMetrics(SM_CXVSCROLL), &w, &h);
  // Only a dimension that is still zero is filled in; a size the caller already set is kept.
  if (q->width_or_rows == 0) q->width_or_rows = static_cast<int16_t>(w);
  if (q->height_or_cols == 0) q->height_or_cols = static_cast<int16_t>(h);
  return 0;
}

// A non-zero arg selects the vertical direction. On -2 the request's result is not written.
int mw_units_to_pixels(void *data, int arg) {
  auto *q = static_cast<pi_unit_request *>(data);
  if (!q) return -2;
  int char_size = 0, dpi = 0;
  const int unit = q->item.unit;
  if (unit == PI_UNIT_C) {
    int cw = 0, ch = 0;
    // Starts as a failure, so a character unit with neither a label nor a field node ends in -2. A
    // label takes precedence when both are present.
    int found = -2;
    if (q->label) {
      found = mw_font_metrics(103, static_cast<pi_label_rec *>(q->label)->head.driver_data, &cw, &ch, nullptr);
    } else if (q->field_node) {
      // A field node's own font, else the application font.
      const auto *a = static_cast<const mw_array_rec *>(static_cast<pi_field_node *>(q->field_node)->head.driver_data);
      found = mw_font_metrics(102, a && a->font ? a->font : mw_globals_get()->app_font, &cw, &ch, nullptr);
    }
    if (found != 0) return -2;
    char_size = arg ? ch : cw;
  } else if (unit == PI_UNIT_IN || unit == PI_UNIT_MM) {
    // Inches and millimetres use the screen's resolution and need no object; char_size stays 0 for
    // them, just as dpi stays 0 for character units.
    HDC dc = GetDC(nullptr);
    dpi = GetDeviceCaps(dc, arg ? LOGPIXELSY : LOGPIXELSX);
    ReleaseDC(nullptr, dc);
  } else {
    return -2;
  }
  q->result = mw_units_round(q->item.value, mw_unit_factor(unit, char_size, dpi));
  return 0;
}

}  // extern "C"
