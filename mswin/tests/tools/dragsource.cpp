// dragsource TITLE TEXT: a small drag source for the desktop-session tests.
// A top-level window TITLE (client area filled with olive, 128,128,0) at
// 960,100; a left press in it drags TEXT as CF_TEXT through OLE, offering
// copy and move. It reports on its output: "dragging" when the drag starts,
// "feedback EFFECT" for each new effect a target answers, and when the drag
// ends "drop RESULT EFFECT" (DoDragDrop's result and the effect, in hex);
// each line ends in a bare LF and is written out at once, so that a script
// reading the output while the drag goes on matches whole lines. Then it
// ends with status 0; closing the window ends it with 3, bad arguments or a
// failed start with 2.
#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The dragged text as one CF_TEXT object.
class TextObject final : public IDataObject {
 public:
  explicit TextObject(std::string text) : text_(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IDataObject *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *f, STGMEDIUM *m) override {
    if (!f || !m) return E_INVALIDARG;
    if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text_.size() + 1);
    if (!g) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(g), text_.c_str(), text_.size() + 1);
    GlobalUnlock(g);
    m->tymed = TYMED_HGLOBAL;
    m->hGlobal = g;
    m->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *f) override {
    if (!f) return E_INVALIDARG;
    if (f->cfFormat != CF_TEXT || !(f->tymed & TYMED_HGLOBAL) || f->dwAspect != DVASPECT_CONTENT)
      return DV_E_FORMATETC;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *out) override {
    if (out) out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC **out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return SHCreateStdEnumFmtEtc(1, &text, out);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  LONG refs_ = 1;
  std::string text_;
};

// Drops when the left button comes up, gives up on Escape.
class Source final : public IDropSource {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IDropSource) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IDropSource *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
    return S_OK;
  }
  // Each new effect the target answers is reported.
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (effect != last_) {
      last_ = effect;
      std::printf("feedback 0x%lx\n", static_cast<unsigned long>(effect));
      std::fflush(stdout);
    }
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  LONG refs_ = 1;
  DWORD last_ = ~0ul;
};

std::string g_text;

void drag(HWND window) {
  auto *data = new TextObject(g_text);
  auto *source = new Source;
  DWORD effect = DROPEFFECT_NONE;
  std::puts("dragging");
  std::fflush(stdout);
  const HRESULT hr = DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  source->Release();
  data->Release();
  std::printf("drop 0x%08lx 0x%lx\n", static_cast<unsigned long>(hr), static_cast<unsigned long>(effect));
  std::fflush(stdout);
  DestroyWindow(window);
  PostQuitMessage(0);
}

LRESULT CALLBACK source_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      drag(window);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      PostQuitMessage(3);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  if (__argc == 2 && std::strcmp(__argv[1], "--help") == 0) {
    std::fputs("usage: dragsource TITLE TEXT\n  shows a window TITLE; a left press in it drags TEXT (CF_TEXT);\n"
               "  prints \"drop RESULT EFFECT\" when the drag ends.\n", stdout);
    std::fflush(stdout);
    return 0;
  }
  if (__argc != 3) return 2;
  // Binary output: the text mode would end each line in CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  g_text = __argv[2];
  if (FAILED(OleInitialize(nullptr))) return 2;
  WNDCLASSA wc{};
  wc.lpfnWndProc = source_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(RGB(128, 128, 0));
  wc.lpszClassName = "fwdragsource";
  if (!RegisterClassA(&wc)) return 2;
  HWND top = CreateWindowA("fwdragsource", __argv[1], WS_OVERLAPPEDWINDOW, 960, 100, 300, 200, nullptr, nullptr,
                           instance, nullptr);
  if (!top) return 2;
  ShowWindow(top, show == SW_HIDE ? SW_SHOWNORMAL : show);
  UpdateWindow(top);
  MSG msg;
  int status = 0;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  status = static_cast<int>(msg.wParam);
  OleUninitialize();
  return status;
}
