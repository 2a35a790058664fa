// The text drag: a left press inside a text widget's selection drags the
// selected text through OLE, as a one-format data object of the clipboard.
#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "executive/field_props.h"
#include "mswin/clipboard/mw_clip_object.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "screen/objects.h"

namespace {

bool g_dragging = false;  // only one text drag runs at a time

// The selected span [start, end) as offsets into the window's text.
void selected_span(const pi_text_selection &s, fld_element *e, int *start, int *end) {
  if (s.end_offset != 0) {
    *start = static_cast<int>(s.start_offset);
    *end = static_cast<int>(s.end_offset);
  } else if (s.end_line != 0) {
    const int width = pi_element_display_length(e);
    *start = s.start_line * width + s.start_column;
    *end = s.end_line * width + s.end_column;
  } else {
    *start = s.start_column;
    *end = s.end_column;
  }
}

// The text offset under the mouse; -1 when there is none.
int offset_at(HWND w, int kind, int x, int y) {
  if (kind != PI_WK_COMBO_BOX) return mt_offset_at_point(w, x, y);
  const int n = GetWindowTextLengthA(w);
  std::vector<char> text(static_cast<size_t>(n) + 1, 0);
  GetWindowTextA(w, text.data(), n + 1);
  HDC dc = GetDC(w);
  if (!dc) return -1;
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(w, WM_GETFONT, 0, 0)));
  const int fit = mw_chars_fitting_width(dc, x, text.data(), n, 0);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return fit + 1;
}

// The window text's span in new clipboard memory; null without memory.
HGLOBAL span_memory(HWND w, int start, int end) {
  const int n = static_cast<int>(SendMessageA(w, WM_GETTEXTLENGTH, 0, 0));
  std::vector<char> text(static_cast<size_t>(n < 0 ? 0 : n) + 1, 0);
  SendMessageA(w, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data()));
  if (end > n) end = n;
  if (start > end) start = end;
  char *p = nullptr;
  HGLOBAL memory = static_cast<HGLOBAL>(clip_global_alloc(static_cast<size_t>(end - start) + 2,
                                                          reinterpret_cast<void **>(&p)));
  if (!memory) return nullptr;
  for (int i = start; i < end; ++i) *p++ = text[static_cast<size_t>(i)];
  GlobalUnlock(memory);
  return memory;
}

bool clear_protected(fld_element *e) {
  fld_record *f = e ? e->field : nullptr;
  if (!f || !f->elems) return false;
  return edit_occ_protection(f->screen, f->elems[0].number, 1, EDIT_CPROTECT) != 0;
}

// The Windows field record of a widget window; a combo box's edit part has
// none of its own and goes by its combo box's.
mw_field_rec *field_of_window(HWND w) {
  if (mw_field_rec *f = mw_field_of_window(w)) return f;
  mw_field_rec *parent = mw_field_of_window(GetParent(w));
  return parent && parent->record && parent->record->widget_kind == PI_WK_COMBO_BOX ? parent : nullptr;
}

// A drag that went nowhere is a click: the selection goes and the press is
// handled again.
void replay_click(HWND w, mw_field_rec *f, int kind, int x, int y) {
  if (kind == PI_WK_COMBO_BOX) SendMessageA(static_cast<HWND>(f->window), CB_SETEDITSEL, 0, MAKELPARAM(-1, 0));
  else SendMessageA(w, EM_SETSEL, 0, 0);
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

}  // namespace

extern "C" {

int ole_text_drag(void *window, int x, int y) {
  HWND w = static_cast<HWND>(window);
  if (g_dragging || !w || !mw_ole_available()) return 1;
  mw_field_rec *f = field_of_window(w);
  pi_field_rec *record = f ? f->record : nullptr;
  fld_element *e = record ? record->element : nullptr;
  if (!e) return 1;
  pi_text_selection s{};
  s.record = record;
  if (!wc_get_selection(&s)) return 1;
  int start = 0, end = 0;
  selected_span(s, e, &start, &end);
  const int kind = record->widget_kind;
  const int at = offset_at(w, kind, x, y);
  if (at < start || at >= end) return 1;

  HGLOBAL memory = span_memory(w, start, end);
  if (!memory) return 1;
  const unsigned format = CF_TEXT;
  void *media[1] = {memory};
  auto *data = static_cast<IDataObject *>(clip_data_object_new(&format, media, 1));
  auto *source = static_cast<IDropSource *>(mw_list_drop_source_new());
  if (!data || !source) {
    if (data) {
      data->AddRef();
      data->Release();
    } else {
      GlobalFree(memory);
    }
    if (source) {
      source->AddRef();
      source->Release();
    }
    return 1;
  }
  data->AddRef();
  source->AddRef();
  const DWORD allowed = clear_protected(e) ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;

  mw_globals *g = mw_globals_get();
  POINT cursor{};
  GetCursorPos(&cursor);
  g->drag_press_x = cursor.x;
  g->drag_press_y = cursor.y;
  g->drag_moved_away = 0;
  g->drag_source = w;
  g_dragging = true;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(data, source, allowed, &effect);
  if (hr == DRAGDROP_S_DROP && effect == DROPEFFECT_MOVE) {
    pi_edit_delete_selection(e->number, 0);
  } else if (effect == DROPEFFECT_NONE && !g->drag_moved_away) {
    replay_click(w, f, kind, x, y);
  }
  data->Release();
  source->Release();
  g->drag_source = nullptr;
  g_dragging = false;
  return 0;
}

}  // extern "C"
