// Report windows: opening them (hidden, unless asked otherwise), closing,
// taking them off the window stack and putting them back; the report
// writer's library and file names.
#include <string>

#include "display/display.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/presentation.h"
#include "report/engine/errors.h"
#include "report/engine/host_internal.h"
#include "report/engine/host_services.h"
#include "report/report_state.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/resident_forms.h"
#include "screen/texts_boxes.h"

namespace fw::report {

// Report windows are opened and closed on the engine's window stack, with the screen-entry
// callback optionally silenced for the duration. The mute copies the installed callback, removes
// it, and reinstalls the copy when it goes out of scope, so early returns restore it too. An open
// runs in a fixed order: mute, notice, open, notice, then hiding and box styling of the screen
// that has become current. Detach and attach move a window off the stack and back without closing
// it.
EntryCallbackMute::EntryCallbackMute(bool mute) {
  if (!mute) return;
  reg_func_entry *row = reg_hook(DFLT_SCREEN_FUNC);
  if (!row) return;
  saved_ = *row;
  muted_ = true;
  int none = 0;
  sm_install(DFLT_SCREEN_FUNC, nullptr, &none);
}

EntryCallbackMute::~EntryCallbackMute() {
  if (!muted_) return;
  int one = 1;
  sm_install(DFLT_SCREEN_FUNC, &saved_, &one);
}

void raise_not_installed(const char *name) {
  rw_set_error_context(RW_SLOT_EXTRA, name);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_CALL, RW_M_NO_FUNCTION));
}

}  // namespace fw::report

namespace {

constexpr int kCurrentScreen = 0x7ffffffe;

// The three ways of opening are brought to one rule, 0 for success. Selecting yields a window
// number from 0 up, which is why it is folded to 0 here. The value 3 fits the mask but names no
// way, so it fails.
int open_by(const char *name, int how) {
  switch (how) {
    case RW_WIN_FILE: return sm_r_window(name, 0, 0);
    case RW_WIN_RESIDENT: {
      const void *image = name ? ffile_memforms_image(name) : nullptr;
      return image ? sm_d_window(image, 0, 0) : -1;
    }
    case RW_WIN_SELECT: return name && sm_n_wselect(name) >= 0 ? 0 : -1;
    default: return -1;
  }
}

// A report window is hidden; its boxes take the style their style name
// gives (a name without a code leaves the box as it is), layout areas aside.
void hide_and_style(scr_record *s) {
  sm_prop_set_int(kCurrentScreen, PR_HIDDEN, 1);
  for (obj_box *b = s->boxes; b; b = b->next) {
    if (b->bflags & BF_LAYOUT) continue;
    int len = 0;
    const uint8_t *name = ext_edit_data(&b->ext, ED_BORDER_STYLE, &len);
    if (name && colmap_style_code(reinterpret_cast<const char *>(name)) >= 0) scr_box_style_from_edit(b);
  }
}

}  // namespace

extern "C" {

int rw_window_open(const char *name, int flags) {
  fw::report::EntryCallbackMute mute(flags & RW_WIN_MUTE);
  const bool notices = pi_notify_hook && !(flags & RW_WIN_NO_NOTICES);
  if (notices) pi_notify_hook(PI_N_NEXT_FORM_FLAG, 0, nullptr);
  const int result = open_by(name, flags & RW_WIN_HOW);
  // This notice is sent after a failed open too, so the one sent before it is always paired.
  // RW_WIN_SELECT shares a bit with RW_WIN_NO_NOTICES, so selecting a window sends neither.
  if (notices) pi_notify_hook(PI_N_NEXT_FORM_FLAG, 0, exe_current_screen());
  if (result == 0 && pi_notify_hook && (flags & RW_WIN_CENTER))
    pi_notify_hook(PI_N_SCREEN_GEOMETRY_DIRTY, 0, exe_current_screen());
  scr_record *s = exe_current_screen();
  // Hiding acts on the current screen, so it must wait until the open has succeeded.
  if (result == 0 && s && !disp_subdialog_flag && !(flags & RW_WIN_VISIBLE)) hide_and_style(s);
  return result;
}

int rw_window_close(int flags) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  // The fonts are found by the screen's serial, so they are released while its record is still at
  // hand, before the close.
  obj_font_free_owned(s->serial);
  fw::report::EntryCallbackMute mute(flags & RW_WIN_MUTE);
  return sm_close_screen();
}

scr_record *rw_window_detach(void) { return exe_window_pop(); }

int rw_window_attach(scr_record *window) { return exe_window_relink(window); }

int rw_syslib_handle(void) { return fw::report::state().host.syslib; }

char *rw_add_extension(const char *name, const char *extension) {
  return rt_make_file_name(name, nullptr, extension, FN_ADD_EXT);
}

}  // extern "C"
