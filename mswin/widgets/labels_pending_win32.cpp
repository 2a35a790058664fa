// Stand-ins for the label routines and the widget subclass procedures not
// built yet.
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_field.h"

extern "C" {

// PENDING: Windows driver labels (mw_label_create).
int mw_label_create(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_destroy).
int mw_label_destroy(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_attach).
int mw_label_attach(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_detach).
int mw_label_detach(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_get_size).
int mw_label_get_size(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_get_pos).
int mw_label_get_pos(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_set_pos).
int mw_label_set_pos(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_set_text).
int mw_label_set_text(void *, int) { return 0; }
// PENDING: Windows driver labels (mw_label_text_size).
int mw_label_text_size(void *, int) { return 0; }

// PENDING: Windows driver control subclass procedures (mw_widget_proc):
// the previous procedure answers, and the kind's destroy function runs
// at WM_NCDESTROY.
LRESULT CALLBACK mw_widget_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_field_rec *f = mw_field_of_window(w);
  WNDPROC prev = f ? reinterpret_cast<WNDPROC>(f->prev_proc) : nullptr;
  if (m == WM_NCDESTROY && f) {
    if (const mw_widget_kind *k = mw_widget_kind_find(f->record ? f->record->widget_kind : 0))
      if (k->destroy_fn) k->destroy_fn(f);
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    mw_remove_window_prop(w, 0);
  }
  return prev ? CallWindowProcA(prev, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}
// PENDING: Windows driver control subclass procedures (mw_widget_child_proc).
LRESULT CALLBACK mw_widget_child_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

}  // extern "C"
