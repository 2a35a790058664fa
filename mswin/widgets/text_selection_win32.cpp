// Text selection ops (0x201-0x206, 0x209, 0x20A) on the native text
// controls, and the one OLE drop target that text widgets register.
#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "mswin/mswin.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "screen/objects.h"

namespace {

// Reads, sets and clears the selection of the native text controls, and takes in text dropped on
// them through OLE. A selection op resolves its record to a live window and a widget kind with
// target_of, then sends the messages that kind answers. A drop runs from DropTarget::Drop to
// take_text, which puts the memory handle in the shared globals, clicks at the drop point and
// pastes; mw_drop_get_text copies from that handle. The window under the mouse and the press point
// are shared through the same globals. One target object, made on first demand, serves the
// registered windows until ole_revoke_drop_target.
constexpr int kEntryProtect = 1;

// A stored handle can outlive its window, so a destroyed window is answered like a null one.
HWND live(void *w) { return w && IsWindow(static_cast<HWND>(w)) ? static_cast<HWND>(w) : nullptr; }

// The window a selection op works on, and its kind (a field without a
// window of its own counts as a grid column).
HWND target_of(pi_field_rec *r, int *kind) {
  mw_field_rec *f = r ? mw_field_of(r) : nullptr;
  // *kind stays as the caller set it when there is no field record, so callers start it at 0.
  if (!f) return nullptr;
  *kind = r->widget_kind == PI_WK_NONE ? PI_WK_GRID_CELL : r->widget_kind;
  // A live window of the field itself wins, even for a grid cell. The fallback below gets kind by
  // pointer as well, so read it only after this function has returned.
  if (HWND w = live(f->window)) return w;
  if (r->widget_kind != PI_WK_GRID_CELL) return nullptr;
  return live(static_cast<HWND>(wc_widget_text_window(r, kind)));
}

void repaint(HWND w) { InvalidateRect(w, nullptr, TRUE); }

int occurrence_line(pi_field_rec *r) {
  const int occurrence = r && r->element ? edit_elem_occurrence(r->element) : 1;
  return std::max(0, occurrence - 1);
}

// The pointer is cleared after the free, so a second call cannot free the same block again.
void free_text(pi_text_selection *s) {
  if (!s) return;
  sm_ffree(s->text);
  s->text = nullptr;
}

// ---- drop target ----

bool within_threshold(POINTL pt) {
  // Each axis is judged alone and the limit itself is still inside: with a press at x 100 and a
  // threshold of 4, x from 96 to 104 has not moved.
  const mw_globals *g = mw_globals_get();
  return std::abs(pt.x - g->drag_press_x) <= g->move_threshold && std::abs(pt.y - g->drag_press_y) <= g->move_threshold;
}

// A latch: once the drag has left the press point, coming back does not clear the flag here.
void moved_away_check(POINTL pt) {
  mw_globals *g = mw_globals_get();
  if (!g->drag_moved_away && !within_threshold(pt)) g->drag_moved_away = 1;
}

// A field window of this program under the drop point becomes the window
// last under the mouse: in a drag from another program this program's
// windows see no hit test.
void track_point(POINTL pt) {
  // OLE gives the point in screen coordinates, as WindowFromPoint wants it. Over anything but a
  // field window, window_under_mouse keeps its earlier value.
  HWND w = WindowFromPoint(POINT{pt.x, pt.y});
  if (w && mw_window_in_thread(w) && mw_window_element(w)) mw_globals_get()->window_under_mouse = w;
}

fld_element *element_under_mouse() {
  return static_cast<fld_element *>(mw_window_element(mw_globals_get()->window_under_mouse));
}

bool entry_protected(fld_element *e) {
  // No element or no field counts as protected, so a drop there is refused.
  if (!e || !e->field) return true;
  // Asked for the field's first element at occurrence 1, whichever occurrence lies under the
  // mouse.
  return edit_occ_protection(e->field->screen, e->field->elems[0].number, 1, kEntryProtect) != 0;
}

DWORD drop_effect(IDataObject *data, DWORD keys, DWORD allowed) {
  if (!data || !(allowed & (DROPEFFECT_COPY | DROPEFFECT_MOVE))) return DROPEFFECT_NONE;
  // Keys and effects go to the rule unconverted, so the MW_ constants it tests must keep the
  // values of the OLE ones.
  return mw_drop_effect_rule(1, entry_protected(element_under_mouse()), keys, allowed);
}

// Room the field has for typed text: a word-wrapped text its whole length
// (every occurrence) less the text it holds; another field its length less
// the data of the element's occurrence.
int field_room(fld_element *e) {
  fld_record *f = e ? e->field : nullptr;
  if (!f) return 0;
  if (pi_element_word_wrapped(e)) {
    // A length of 20 with 3 occurrences gives 60; with 45 characters held, 15 are left. A negative
    // held length counts as 0.
    const int capacity = pi_field_length(f) * std::max(1, pi_field_max_occurrences(f));
    return std::max(0, capacity - std::max(0, pi_field_value_length(e)));
  }
  // Only this occurrence counts: a length of 20 with 12 used leaves 8, and an overfull one leaves
  // 0.
  const int used = pi_occurrence_length(e, edit_elem_occurrence(e));
  return std::max(0, pi_field_length(f) - std::max(0, used));
}

// The dropped text pasted into the field under the mouse; the characters
// the field took come back (0: refused).
int take_text(IDataObject *data, POINTL pt, int *total) {
  mw_globals *g = mw_globals_get();
  *total = 0;
  // A drag of this program that ends where it started drops nothing.
  if (g->drag_source && within_threshold(pt)) return 0;
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return 0;
  // Once GetData has succeeded the medium must be released on every way out, also when it carries
  // no handle.
  if (!medium.hGlobal) {
    ReleaseStgMedium(&medium);
    return 0;
  }
  // mw_drop_get_text reads the handle from here, so it is set before the paste and cleared before
  // the medium is released.
  g->drop_text = medium.hGlobal;
  HWND target = live(g->window_under_mouse);
  int taken = 0;
  if (target) {
    // Mouse messages carry client coordinates, while the drop point is on the screen.
    POINT p{pt.x, pt.y};
    ScreenToClient(target, &p);
    // Caret and cursor go to the drop point first.
    SendMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    fld_element *e = static_cast<fld_element *>(mw_window_element(target));
    // What the field can take is judged before the paste queues the text.
    int fits = 0;
    if (e)
      if (const char *text = static_cast<const char *>(GlobalLock(medium.hGlobal))) {
        // GlobalSize can exceed the length of the text; counting stops at the first zero byte or
        // at this size, whichever comes first.
        fits = mw_drop_text_taken(text, GlobalSize(medium.hGlobal), pi_element_word_wrapped(e) ? 1 : 0,
                                  field_room(e), total);
        GlobalUnlock(medium.hGlobal);
      }
    // A failed paste leaves taken at 0, so Drop answers no effect and the source has no reason to
    // delete its text.
    if (e && pi_edit_paste(e->number, 0) == 0) taken = fits;
  }
  g->drop_text = nullptr;
  ReleaseStgMedium(&medium);
  return taken;
}

// Reference-counted COM object whose first reference belongs to g_target. DragEnter keeps the data
// object because DragOver is not given it; DragLeave, Drop or the next DragEnter lets it go.
class DropTarget final : public IDropTarget {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
      // The caller owns the pointer it gets, so the reference is counted before it is handed out.
      AddRef();
      *out = static_cast<IDropTarget *>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, as refs_ is gone after the delete below.
    const long n = --refs_;
    if (n == 0) {
      release_held();
      delete this;
    }
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override {
    track_point(pt);
    moved_away_check(pt);
    release_held();
    held_ = data;
    if (held_) held_->AddRef();
    // *effect comes in as what the source allows and goes out as the one effect chosen.
    if (effect) *effect = drop_effect(held_, keys, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD *effect) override {
    track_point(pt);
    moved_away_check(pt);
    if (effect) *effect = drop_effect(held_, keys, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    release_held();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD keys, POINTL pt, DWORD *effect) override {
    // OLE sends no DragLeave after a Drop, so the held object is released here; the drop brings
    // its own data pointer.
    release_held();
    track_point(pt);
    // Without an effect pointer nothing counts as allowed, and the drop ends in E_FAIL.
    const DWORD allowed = effect ? *effect : 0;
    DWORD e = drop_effect(data, keys, allowed);
    int total = 0;
    if (data && e != DROPEFFECT_NONE) {
      // The effect follows what the field took: a source told to move
      // deletes its text, so a move is answered only for all of it.
      const int taken = take_text(data, pt, &total);
      // A move of which 5 of 8 characters were taken becomes a copy; with none taken it becomes no
      // effect.
      e = mw_drop_effect_after_paste(e, taken, total);
    }
    if (effect) *effect = e;
    return data && e != DROPEFFECT_NONE ? S_OK : E_FAIL;
  }

 private:
  void release_held() {
    if (held_) held_->Release();
    held_ = nullptr;
  }
  long refs_ = 1;
  IDataObject *held_ = nullptr;
};

DropTarget *g_target = nullptr;  // one per program, kept locked once registered
bool g_locked = false;

}  // namespace

extern "C" {

// Returns 1 for a selection that is not empty. Positions are filled in for an empty one too, as
// the place of the caret.
int wc_get_selection(pi_text_selection *s) {
  int kind = 0;
  HWND w = s ? target_of(s->record, &kind) : nullptr;
  if (!w) return 0;
  switch (kind) {
    case PI_WK_MULTI_TEXT: {
      int al = 0, cl = 0;
      int ac = static_cast<int>(SendMessageA(w, MTM_GETANCHOR, 0, reinterpret_cast<LPARAM>(&al)));
      int cc = static_cast<int>(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&cl)));
      if (cl < al || (cl == al && cc < ac)) {
        std::swap(al, cl);
        std::swap(ac, cc);
      }
      fld_element *e = s->record->element;
      // In a wrapped text the control's columns are used as offsets into the whole text. Where an
      // offset cannot be turned into a line, the line and column fields keep their old values.
      if (e && pi_element_word_wrapped(e)) {
        s->start_offset = static_cast<uint32_t>(ac);
        s->end_offset = static_cast<uint32_t>(cc);
        int line = 0, column = 0;
        if (pi_wrap_position_to_line(e, ac, &line, &column) == 0) {
          s->start_line = line;
          s->start_column = column;
        }
        if (pi_wrap_position_to_line(e, cc, &line, &column) == 0) {
          s->end_line = line;
          s->end_column = column;
        }
      } else {
        s->start_line = al;
        s->start_column = ac;
        s->end_line = cl;
        s->end_column = cc;
      }
      return al != cl || ac != cc ? 1 : 0;
    }
    case PI_WK_TEXT:
    case PI_WK_GRID_CELL:
    case PI_WK_COMBO_BOX: {
      DWORD start = 0, end = 0;
      const UINT m = kind == PI_WK_COMBO_BOX ? CB_GETEDITSEL : EM_GETSEL;
      // Only the combo box reports failure this way. EM_GETSEL can return the same value for
      // positions too large for its packed result, while start and end are still right.
      if (SendMessageA(w, m, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)) == CB_ERR &&
          kind == PI_WK_COMBO_BOX)
        return 0;
      s->start_line = s->end_line = occurrence_line(s->record);
      s->start_column = static_cast<int32_t>(start);
      s->end_column = static_cast<int32_t>(end);
      return start != end ? 1 : 0;
    }
    default:
      return 0;
  }
}

int mw_sel_get(void *data, int) { return wc_get_selection(static_cast<pi_text_selection *>(data)); }

int mw_sel_set(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  int kind = 0;
  HWND w = s ? target_of(s->record, &kind) : nullptr;
  if (!w) return 0;
  switch (kind) {
    case PI_WK_MULTI_TEXT:
      // The flag says which pair of fields the caller filled: offsets into the text, or column and
      // line.
      if (s->flags & PI_SEL_OFFSETS) {
        SendMessageA(w, MTM_SETANCHOR, s->start_offset, 0);
        SendMessageA(w, MTM_SETCARET, s->end_offset, 0);
      } else {
        SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(s->start_column), s->start_line);
        SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(s->end_column), s->end_line);
      }
      SendMessageA(w, MTM_SHOWCARET, 0, 0);
      break;
    case PI_WK_TEXT:
    case PI_WK_GRID_CELL:
      SendMessageA(w, EM_SETSEL, static_cast<WPARAM>(s->start_column), s->end_column);
      SendMessageA(w, EM_SCROLLCARET, 0, 0);
      break;
    case PI_WK_COMBO_BOX:
      // Both positions share one LPARAM, start in the low and end in the high 16 bits.
      SendMessageA(w, CB_SETEDITSEL, 0, MAKELPARAM(s->start_column, s->end_column));
      repaint(w);
      break;
    default:
      break;
  }
  return 0;
}

int mw_sel_clear(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  int kind = 0;
  // Acts only if the caller marked a selection as present, so the caret is not moved to the start
  // for nothing.
  HWND w = s && (s->flags & PI_SEL_PRESENT) ? target_of(s->record, &kind) : nullptr;
  if (!w) return 0;
  if (kind == PI_WK_MULTI_TEXT || kind == PI_WK_TEXT || kind == PI_WK_GRID_CELL) SendMessageA(w, EM_SETSEL, 0, 0);
  else if (kind == PI_WK_COMBO_BOX) SendMessageA(w, CB_SETEDITSEL, 0, 0);
  else return 0;
  repaint(w);
  return 0;
}

int mw_sel_all(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  int kind = 0;
  HWND w = s ? target_of(s->record, &kind) : nullptr;
  if (!w) return 0;
  if (kind == PI_WK_MULTI_TEXT || kind == PI_WK_TEXT) {
    SendMessageA(w, EM_SETSEL, 0, -1);
    SendMessageA(w, EM_SCROLLCARET, 0, 0);
  } else if (kind == PI_WK_COMBO_BOX) {
    // Low word 0 is the start and high word 0xFFFF is -1, the end of the text.
    SendMessageA(w, CB_SETEDITSEL, 0, static_cast<LPARAM>(0xFFFF0000u));
    repaint(w);
  }
  return 0;
}

int mw_clip_free_text(void *data, int) {
  free_text(static_cast<pi_text_selection *>(data));
  return 0;
}

int mw_drop_free_text(void *data, int) {
  free_text(static_cast<pi_text_selection *>(data));
  return 0;
}

int mw_drop_get_text(void *data, int) {
  auto *s = static_cast<pi_text_selection *>(data);
  if (!s || !s->record) return -1;
  std::memset(s->separators, 0, sizeof s->separators);
  s->separators[0] = '\n';
  HGLOBAL memory = static_cast<HGLOBAL>(mw_globals_get()->drop_text);
  const char *text = memory ? static_cast<const char *>(GlobalLock(memory)) : nullptr;
  const size_t size = text ? GlobalSize(memory) : 0;
  // The copy writes no more bytes than it reads, plus the closing zero, so this always fits;
  // without dropped text it is the one byte for the zero.
  auto *out = static_cast<char *>(sm_fmalloc(2 * size + 1));
  if (!out) {
    if (text) GlobalUnlock(memory);
    return -1;
  }
  if (text) {
    mw_drop_text_copy(text, size, out);
    GlobalUnlock(memory);
  } else {
    out[0] = 0;
  }
  // The old text goes only after the new one exists, so a failed allocation leaves it in place.
  free_text(s);
  s->text = out;
  return 0;
}

void *mw_drop_target(void) {
  if (!g_target) g_target = new (std::nothrow) DropTarget;
  return g_target ? static_cast<IDropTarget *>(g_target) : nullptr;
}

long ole_register_drop_target(void *window) {
  if (!window) return E_INVALIDARG;
  if (!mw_ole_available()) return E_FAIL;
  auto *target = static_cast<IDropTarget *>(mw_drop_target());
  if (!target) return E_FAIL;
  // Taken once for the shared object, not per window. A failed lock does not stop the registration
  // and is tried again at the next one.
  if (!g_locked && SUCCEEDED(CoLockObjectExternal(target, TRUE, FALSE))) g_locked = true;
  return RegisterDragDrop(static_cast<HWND>(window), target);
}

int mw_revoke_drop_window(void *window) {
  if (!window || !mw_ole_available()) return -1;
  return SUCCEEDED(RevokeDragDrop(static_cast<HWND>(window))) ? 0 : -1;
}

void ole_revoke_drop_target(void) {
  if (!g_target) return;
  DropTarget *target = g_target;
  // Cleared first, so a later registration makes a new object instead of reviving this one.
  g_target = nullptr;
  if (g_locked) CoLockObjectExternal(static_cast<IDropTarget *>(target), FALSE, TRUE);
  g_locked = false;
  // The program's own reference: the object goes with the last one.
  target->Release();
}

}  // extern "C"
