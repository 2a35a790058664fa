// Opening screens at positions: as the new base form, at the cursor, or at
// a position written before the name; the keyboard open.
#include <string>

#include "executive/exe_internal.h"
#include "executive/input_loop.h"
#include "executive/reference_scan.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/util/text_scan.h"
#include "display/display.h"

using namespace fw::exe;

namespace {

constexpr int kKeyboardOpen = 2;   // sm_input mode of the keyboard open
constexpr size_t kNameMax = 263;

void clear_requests() {
  exe_opts_sibling_clear();
  exe_opts_viewport_clear();
}

int origin(int16_t v) { return v == 255 ? 0 : v; }

bool menu_field(const fld_element *e) { return e && (e->eflags[1] & EF1_MENU_ITEM); }

}  // namespace

extern "C" {

int sm_r_form(const char *name) { return sm_r_window(name, -1, -1); }
int sm_d_form(const void *image) { return sm_d_window(image, -1, -1); }

void exe_cursor_rowcol(int *row, int *col) {
  if (pi_notify_hook) pi_notify_hook(PI_N_NEXT_FORM_FLAG2, 0, nullptr);
  int r = 0, c = 0;
  if (scr_record *s = exe_current_screen()) {
    disp_place_cursor(s);
    fld_element *e = s->cur_elem;
    if (menu_field(e)) {
      if (windows().submenu_count) {
        // Beside the item: a row above it, after its shown text.
        r = e->row - 1;
        c = e->col + e->field->length;
      } else {
        r = e->row + 1;
        c = e->col;
      }
    } else {
      r = s->cursor_row + 1;
      c = s->cursor_col;
    }
    r += origin(s->win_row);
    c += origin(s->win_col);
  }
  if (row) *row = r < 0 ? 0 : r;
  if (col) *col = c < 0 ? 0 : c;
}

int sm_r_at_cur(const char *name) {
  int r, c;
  exe_cursor_rowcol(&r, &c);
  return sm_r_window(name, r, c);
}

int sm_d_at_cur(const void *image) {
  int r, c;
  exe_cursor_rowcol(&r, &c);
  return sm_d_window(image, r, c);
}

int exe_open_keyboard(void) { return sm_input(kKeyboardOpen); }

int exe_open_at_spec(const char **text, int flags) {
  const char *p = txt_skip_space(text && *text ? *text : "");
  int v[6] = {-1, -1, -1, -1, -1, -1}, sign[6] = {0, 0, 0, 0, 0, 0};
  if (*p == '(') {
    // Without its closing parenthesis the list is part of the name; the
    // numbers read before the fault still count.
    const char *q = p;
    if (txt_scan_position_list(&q, v, sign, 0, 0, 6) >= 0) p = txt_skip_space(q);
  }
  if (text) *text = p;
  if (!*p) {
    clear_requests();
    return -1;
  }
  std::string name(p);
  if (name.size() > kNameMax) name.resize(kNameMax);
  scr_record *cur = exe_current_screen();
  // Signed positions count from the current screen's origin (1 being its
  // line 0 or column 0).
  if (sign[0] && cur && v[0] >= 0) {
    int r = v[0] * sign[0] + origin(cur->win_row) + 1;
    if (r < 1) r = 1;
    if (!pi_notify_hook && r > exe_display_lines()) r = exe_display_lines();
    v[0] = r;
  }
  if (sign[1] && cur && v[1] >= 0) {
    int c = v[1] * sign[1] + origin(cur->win_col) + 1;
    if (c < 1) c = 1;
    if (!pi_notify_hook && c > exe_display_cols()) c = exe_display_cols();
    v[1] = c;
  }
  for (int i = 2; i < 6; ++i)
    if (v[i] < 0 || sign[i] < 0) v[i] = 0;
  int result;
  if (v[0] >= 0 && v[1] >= 0) {
    int row = v[0] ? v[0] - 1 : 0, col = v[1] ? v[1] - 1 : 0;
    exe_open_opts_viewport(row, col, v[2], v[3], v[4], v[5]);
    result = (flags & 2) ? sm_r_window(name.c_str(), -1, -1) : sm_r_window(name.c_str(), row, col);
  } else {
    result = (flags & 2) ? sm_r_window(name.c_str(), -1, -1) : sm_r_at_cur(name.c_str());
  }
  if (result != 0) clear_requests();
  return result;
}

}  // extern "C"
