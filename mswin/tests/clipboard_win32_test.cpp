// The clipboard under Wine: the data object and its formats, the paste
// link's bytes, tables read and written by another process (clippeer.exe),
// the driver's copy and read ops, the flush that leaves the text behind,
// and the text drag of a selection driven by input the system queues.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/clipboard/mw_clip_object.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_mouse.h"
#include "pi/pi_records.h"
#include "screen/objects.h"

namespace {

constexpr int pf(int n) { return 0x6001 + n * 256; }

// clippeer.exe with its arguments: its status and what it printed (a few
// lines: the pipe holds them until the program has ended).
struct PeerRun {
  int status = -1;
  std::string out;
};
PeerRun peer(const std::string &args) {
  PeerRun r;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return r;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = write;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + std::string(FW_CLIPPEER) + "\" " + args;
  const BOOL started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(write);
  if (started) {
    // The clipboard's text is rendered by this thread on the other
    // process's request: messages are handled until it ends.
    while (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    char buffer[512];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) r.out.append(buffer, n);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    r.status = static_cast<int>(status);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
  }
  CloseHandle(read);
  return r;
}

// The formats the OLE clipboard's object offers, by EnumFormatEtc.
std::vector<UINT> offered() {
  std::vector<UINT> out;
  IDataObject *data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return out;
  IEnumFORMATETC *e = nullptr;
  if (SUCCEEDED(data->EnumFormatEtc(DATADIR_GET, &e)) && e) {
    FORMATETC f{};
    ULONG n = 0;
    while (e->Next(1, &f, &n) == S_OK && n == 1) out.push_back(f.cfFormat);
    e->Release();
  }
  data->Release();
  return out;
}

// The bytes of a format on the OLE clipboard, up to the memory's size.
std::string clip_bytes(UINT format) {
  std::string out;
  IDataObject *data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return out;
  FORMATETC f{static_cast<CLIPFORMAT>(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  if (SUCCEEDED(data->GetData(&f, &m))) {
    if (const char *p = static_cast<const char *>(GlobalLock(m.hGlobal))) {
      out.assign(p, GlobalSize(m.hGlobal));
      GlobalUnlock(m.hGlobal);
    }
    ReleaseStgMedium(&m);
  }
  data->Release();
  return out;
}

class MwClipboard : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::measuring_driver));
    ASSERT_NE(mw_globals_get()->flags & MW_F_OLE, 0u) << "OLE started with the driver";
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    ASSERT_TRUE(open_base(true));
    ASSERT_TRUE(open_screen("mwtexts"));
    ASSERT_EQ(pi_mouse_driver(3, nullptr), 0);
    SetForegroundWindow(frame());
  }
  void TearDown() override {
    OleSetClipboard(nullptr);
    ScreenTest::TearDown();
  }
  pi_field_rec *slot(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  HWND window(const char *name) const {
    mw_field_rec *f = mw_field_of(slot(name));
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  int number(const char *name) const {
    pi_field_rec *r = slot(name);
    return r && r->element ? r->element->number : 0;
  }
  std::string value(const char *name, int occurrence = 1) const {
    char buffer[512] = {};
    sm_i_getfield(buffer, name, occurrence);
    return buffer;
  }
  static int run_input() {
    int codes[3];
    const int n = mw_vk_codes(VK_F2, 0, codes);
    if (n <= 0 || pi_queue_push_keys(codes, n) != 0) return -1;
    return sm_input(IN_AUTO);
  }
};

TEST_F(MwClipboard, OneNamedFieldOffersTextAndItsLink) {
  ASSERT_EQ(sm_n_PiMwCopyToClipboard("single"), 0);
  const UINT link = clip_link_format();
  ASSERT_NE(link, 0u);
  EXPECT_EQ(offered(), (std::vector<UINT>{CF_TEXT, link}));
  const std::string text = clip_bytes(CF_TEXT);
  EXPECT_EQ(std::string(text.c_str()), "Hello\r\n");
  // Application, screen, field, two NULs.
  const std::string app = mw_globals_get()->app_name ? mw_globals_get()->app_name : "";
  const std::string want = app + std::string("\0mwtexts\0single\0\0", 17);
  EXPECT_EQ(clip_bytes(link).substr(0, want.size()), want);
  // Another process sees both.
  const PeerRun formats = peer("formats");
  EXPECT_EQ(formats.status, 0);
  EXPECT_NE(formats.out.find("CF_TEXT\n"), std::string::npos) << formats.out;
  EXPECT_NE(formats.out.find("Link\n"), std::string::npos) << formats.out;
}

TEST_F(MwClipboard, TwoFieldsOrAnUnnamedFieldOfferTextOnly) {
  ASSERT_EQ(sm_n_PiMwCopyToClipboard("single, right"), 0);
  EXPECT_EQ(offered(), (std::vector<UINT>{CF_TEXT}));
  EXPECT_EQ(std::string(clip_bytes(CF_TEXT).c_str()), "Hello\t42\r\n");
  EXPECT_EQ(peer("formats").out.find("Link"), std::string::npos);
  // An element of a field without a name.
  scr_record *s = fwtest::new_screen(4, 20);
  fld_record *f = fwtest::add_field(s, 1, 1, 5, 1);
  char *p = nullptr;
  void *memory = clip_global_alloc(3, reinterpret_cast<void **>(&p));
  ASSERT_NE(memory, nullptr);
  p[0] = 'o';
  p[1] = 'k';
  GlobalUnlock(static_cast<HGLOBAL>(memory));
  ASSERT_EQ(clip_publish(memory, &f->elems[0]), 0);
  EXPECT_EQ(offered(), (std::vector<UINT>{CF_TEXT}));
  EXPECT_EQ(peer("get").out, "ok");
  fwtest::free_screen(s);
}

TEST_F(MwClipboard, TheDataObjectAnswersEveryOperation) {
  char *p = nullptr;
  void *memory = clip_global_alloc(4, reinterpret_cast<void **>(&p));
  ASSERT_NE(memory, nullptr);
  GlobalUnlock(static_cast<HGLOBAL>(memory));
  const unsigned format = CF_TEXT;
  auto *data = static_cast<IDataObject *>(clip_data_object_new(&format, &memory, 1));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->AddRef(), 1u);  // the first reference is the taker's
  void *out = nullptr;
  EXPECT_EQ(data->QueryInterface(IID_IUnknown, &out), S_OK);
  data->Release();
  EXPECT_EQ(data->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  FORMATETC text{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM};
  FORMATETC other{CF_BITMAP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  FORMATETC aspect{CF_TEXT, nullptr, DVASPECT_ICON, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->QueryGetData(&text), S_OK);
  EXPECT_EQ(data->QueryGetData(&other), S_FALSE);
  EXPECT_EQ(data->QueryGetData(&aspect), S_FALSE);
  STGMEDIUM m{};
  EXPECT_EQ(data->GetData(&other, &m), DV_E_FORMATETC);
  ASSERT_EQ(data->GetData(&text, &m), S_OK);
  EXPECT_EQ(m.hGlobal, memory);
  EXPECT_EQ(m.pUnkForRelease, static_cast<IUnknown *>(data));
  ReleaseStgMedium(&m);  // gives back the object's reference, not the memory
  EXPECT_EQ(GlobalSize(static_cast<HGLOBAL>(memory)), 4u);
  FORMATETC storage{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTORAGE};
  EXPECT_EQ(data->GetDataHere(&storage, &m), DV_E_FORMATETC);
  FORMATETC canonical{};
  EXPECT_EQ(data->GetCanonicalFormatEtc(&text, &canonical), DATA_S_SAMEFORMATETC);
  EXPECT_EQ(data->SetData(&text, &m, FALSE), E_FAIL);
  DWORD cookie = 0;
  EXPECT_EQ(data->DAdvise(&text, 0, nullptr, &cookie), OLE_E_ADVISENOTSUPPORTED);
  EXPECT_EQ(data->DUnadvise(1), OLE_E_NOCONNECTION);
  IEnumSTATDATA *advises = nullptr;
  EXPECT_EQ(data->EnumDAdvise(&advises), OLE_E_ADVISENOTSUPPORTED);
  IEnumFORMATETC *e = nullptr;
  EXPECT_EQ(data->EnumFormatEtc(DATADIR_SET, &e), S_FALSE);
  ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &e), S_OK);
  FORMATETC got[2]{};
  EXPECT_EQ(e->Next(2, got, nullptr), E_UNEXPECTED);
  ULONG n = 0;
  EXPECT_EQ(e->Next(2, got, &n), S_OK);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(got[0].cfFormat, CF_TEXT);
  EXPECT_EQ(e->Next(1, got, &n), S_FALSE);
  IEnumFORMATETC *copy = nullptr;
  ASSERT_EQ(e->Clone(&copy), S_OK);
  EXPECT_EQ(copy->Next(1, got, &n), S_FALSE) << "the clone stands where the original stood";
  EXPECT_EQ(e->Reset(), S_OK);
  EXPECT_EQ(e->Skip(1), S_OK);
  EXPECT_EQ(e->Next(1, got, &n), S_OK) << "Skip moves nothing";
  copy->Release();
  e->Release();
  EXPECT_EQ(data->Release(), 0u);
}

TEST_F(MwClipboard, ATableGoesThroughAnotherProcessAndPastesBackUnchanged) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_i_putfield("multi", i, i == 2 ? "" : ("row" + std::to_string(i)).c_str()), 0);
  ASSERT_EQ(sm_n_PiMwCopyToClipboard("multi"), 0);
  const PeerRun got = peer("get");
  ASSERT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "row1\r\n\r\nrow3\r\n");
  // The other process puts the same text back; the fields are cleared and
  // pasted from it.
  ASSERT_EQ(peer("put \"" + std::string("row1\r\n\r\nrow3\r\n") + "\"").status, 0);
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_i_putfield("multi", i, "x"), 0);
  ASSERT_EQ(sm_n_PiMwPasteFromClipboard("multi"), 0);
  EXPECT_EQ(value("multi", 1), "row1");
  EXPECT_EQ(value("multi", 2), "");
  EXPECT_EQ(value("multi", 3), "row3");
  // A table of two columns from the other process, from occurrence 2.
  ASSERT_EQ(peer("put \"a\tb\r\nc\"").status, 0);
  ASSERT_EQ(sm_ii_PiMwPasteFromClipboard("multi single", 2, 3), 0);
  EXPECT_EQ(value("multi", 2), "a");
  EXPECT_EQ(value("multi", 3), "c");
  EXPECT_EQ(value("single"), "Hello") << "the single field has no occurrence 2";
}

TEST_F(MwClipboard, TheReadOpTakesCarriageReturnLineFeedAsLineFeed) {
  ASSERT_EQ(peer("put \"a\r\nb\rc\"").status, 0);
  pi_text_selection s{};
  s.record = slot("single");
  ASSERT_EQ(mw_driver_entry(PI_OP_CLIP_GET_TEXT, 0, &s), 0);
  ASSERT_NE(s.text, nullptr);
  EXPECT_STREQ(s.text, "a\nb\rc");
  EXPECT_STREQ(s.separators, "\n");
  EXPECT_EQ(mw_driver_entry(PI_OP_CLIP_FREE_TEXT, 0, &s), 0);
  EXPECT_EQ(s.text, nullptr);
  // An empty clipboard has no text.
  ASSERT_TRUE(OpenClipboard(frame()));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(mw_driver_entry(PI_OP_CLIP_GET_TEXT, 0, &s), -10);
}

TEST_F(MwClipboard, TheCopyOpTakesTheWidgetsSelectionWithItsLink) {
  HWND w = window("single");
  ASSERT_NE(w, nullptr);
  SendMessageA(w, EM_SETSEL, 1, 4);
  ASSERT_EQ(pi_edit_copy(number("single")), 0);
  EXPECT_EQ(peer("get").out, "ell");
  EXPECT_EQ(offered(), (std::vector<UINT>{CF_TEXT, clip_link_format()}));
}

TEST_F(MwClipboard, AFlushLeavesTheTextWithTheSystem) {
  ASSERT_EQ(sm_n_PiMwCopyToClipboard("prot"), 0);
  IDataObject *ours = nullptr;
  ASSERT_EQ(OleGetClipboard(&ours), S_OK);
  ours->Release();
  mw_ole_flush_clipboard();
  // Our object is no longer the clipboard's; its text stays.
  IDataObject *now = nullptr;
  ASSERT_EQ(OleGetClipboard(&now), S_OK);
  now->Release();
  const PeerRun got = peer("get");
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, "keep\r\n");
  EXPECT_NE(peer("formats").out.find("Link\n"), std::string::npos);
}

// ---- the text drag ----

// A drop target standing in for a field's: it records what the drag
// offers and answers the effect asked for (within what is allowed).
class SpyTarget final : public IDropTarget {
 public:
  explicit SpyTarget(DWORD answer) : answer_(answer) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IDropTarget) || IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IDropTarget *>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject *, DWORD, POINTL, DWORD *effect) override {
    allowed = *effect;
    *effect &= answer_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD *effect) override {
    *effect &= answer_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject *data, DWORD, POINTL, DWORD *effect) override {
    FORMATETC f{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m{};
    if (SUCCEEDED(data->GetData(&f, &m))) {
      text = static_cast<const char *>(GlobalLock(m.hGlobal));
      GlobalUnlock(m.hGlobal);
      ReleaseStgMedium(&m);
    }
    *effect &= answer_;
    return S_OK;
  }
  DWORD allowed = 0;
  std::string text;

 private:
  DWORD answer_;
  ULONG refs_ = 1;
};

class MwTextDrag : public MwClipboard {
 protected:
  // Mouse input in screen pixels as the system queues it.
  static INPUT mouse(int x, int y, DWORD flags) {
    INPUT i{};
    i.type = INPUT_MOUSE;
    const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
    i.mi.dx = x * 65535 / (w > 0 ? w : 1);
    i.mi.dy = y * 65535 / (h > 0 ? h : 1);
    i.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return i;
  }
  // The x of a character of a text field's first line (its font's widths).
  static int x_of(HWND w, int offset) {
    for (int x = 0; x < 400; ++x)
      if (mt_offset_at_point(w, x, 4) == offset) return x;
    return -1;
  }
  static POINT on(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    return p;
  }
  // A press at `from`, a move to `to` in steps and a release, with Ctrl
  // held when asked; the messages are handled until the release is.
  // False when the display routes no pointer input to the window there.
  static bool pointer_reaches(HWND w, POINT at) {
    // The form and its frame shown, so that the pointer finds the field.
    // A form of the test's own library is made too small to hold its
    // fields: it is enlarged.
    for (HWND up = w; up; up = GetParent(up)) {
      if (!IsWindowVisible(up)) ShowWindow(up, SW_SHOWNA);
      HWND parent = GetParent(up);
      char name[64] = {};
      if (parent) GetClassNameA(parent, name, sizeof name);
      if (std::string(name) == "MDIClient") SetWindowPos(up, HWND_TOP, 0, 0, 700, 500, SWP_NOACTIVATE);
    }
    return WindowFromPoint(at) == w;
  }
  static void send(std::vector<INPUT> in) {
    if (!in.empty()) SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }
  static INPUT key(WORD vk, bool up) {
    INPUT k{};
    k.type = INPUT_KEYBOARD;
    k.ki.wVk = vk;
    k.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return k;
  }
  // A press at `from`, with Ctrl held when asked; once the drag runs (its
  // source window is recorded), another thread moves the pointer to `to`
  // in steps and lets go, so that the drag's own loop sees each step.
  static void drag(POINT from, POINT to, bool ctrl = false) {
    std::vector<INPUT> press;
    if (ctrl) press.push_back(key(VK_CONTROL, false));
    press.push_back(mouse(from.x, from.y, 0));
    press.push_back(mouse(from.x, from.y, MOUSEEVENTF_LEFTDOWN));
    send(press);
    struct Move {
      POINT from, to;
      bool ctrl;
    } move{from, to, ctrl};
    HANDLE mover = CreateThread(
        nullptr, 0,
        [](void *p) -> DWORD {
          const Move &m = *static_cast<Move *>(p);
          // Waits for the drag to start (a bounded count: a press that
          // starts none still gets its release).
          for (int i = 0; i < 5000 && !mw_globals_get()->drag_source; ++i) Sleep(1);
          for (int step = 1; step <= 4; ++step)
            send({mouse(m.from.x + (m.to.x - m.from.x) * step / 4, m.from.y + (m.to.y - m.from.y) * step / 4, 0)});
          std::vector<INPUT> release{mouse(m.to.x, m.to.y, MOUSEEVENTF_LEFTUP)};
          if (m.ctrl) release.push_back(key(VK_CONTROL, true));
          send(release);
          return 0;
        },
        &move, 0, nullptr);
    ASSERT_NE(mover, nullptr);
    // The press is handled here (the drag runs inside it) until the mover
    // is done and no input is left.
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (MsgWaitForMultipleObjects(1, &mover, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    }
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    CloseHandle(mover);
  }
};

TEST_F(MwTextDrag, ADraggedSelectionIsOfferedForMoveAndAMoveDeletesIt) {
  HWND source = window("long"), target = window("multi");
  ASSERT_TRUE(source && target);
  ASSERT_EQ(sm_putfield(number("long"), "one two three"), 0);
  pi_sync_flush();
  SendMessageA(source, EM_SETSEL, 4, 7);  // "two"
  const POINT from = on(source, x_of(source, 5), 4), to = on(target, 4, 4);
  if (!pointer_reaches(source, from) || !pointer_reaches(target, to))
    GTEST_SKIP() << "the display delivers no pointer input to the window";
  SpyTarget spy(DROPEFFECT_MOVE);
  RevokeDragDrop(target);
  ASSERT_EQ(RegisterDragDrop(target, &spy), S_OK);
  pi_queue_clear();
  drag(from, to);
  RevokeDragDrop(target);
  EXPECT_EQ(spy.allowed, static_cast<DWORD>(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  EXPECT_EQ(spy.text, "two");
  // The move takes the selection out of the source: keys for the core, and
  // the selection cleared.
  DWORD a = 0, b = 0;
  SendMessageA(source, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, b) << "the source's selection was not deleted";
  EXPECT_EQ(mw_globals_get()->drag_source, nullptr);
  pi_queue_clear();
}

TEST_F(MwTextDrag, AClearProtectedSourceOffersCopyOnly) {
  HWND source = window("prot"), target = window("multi");
  ASSERT_TRUE(source && target);
  ASSERT_EQ(sm_1protect(number("prot"), PROT_CLEAR), 0);
  SendMessageA(source, EM_SETSEL, 0, 4);  // "keep"
  const POINT from = on(source, x_of(source, 2), 4), to = on(target, 4, 4);
  if (!pointer_reaches(source, from) || !pointer_reaches(target, to))
    GTEST_SKIP() << "the display delivers no pointer input to the window";
  SpyTarget spy(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  RevokeDragDrop(target);
  ASSERT_EQ(RegisterDragDrop(target, &spy), S_OK);
  pi_queue_clear();
  drag(from, to);
  RevokeDragDrop(target);
  EXPECT_EQ(spy.allowed, static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(spy.text, "keep");
  // A copy deletes nothing: the selection stays.
  DWORD a = 0, b = 0;
  SendMessageA(source, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 0u);
  EXPECT_EQ(b, 4u);
  pi_queue_clear();
}

TEST_F(MwTextDrag, APressOutsideTheSelectionIsAPlainClick) {
  HWND source = window("long");
  ASSERT_EQ(sm_putfield(number("long"), "one two three"), 0);
  pi_sync_flush();
  SendMessageA(source, EM_SETSEL, 0, 3);  // "one"
  const int x = x_of(source, 9);
  ASSERT_GE(x, 0);
  EXPECT_EQ(ole_text_drag(source, x, 4), 1) << "no drag starts outside the selection";
  // The press goes on as a click: the caret where it was pressed, the
  // selection gone, the text unchanged.
  SendMessageA(source, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 4));
  SendMessageA(source, WM_LBUTTONUP, 0, MAKELPARAM(x, 4));
  DWORD a = 0, b = 0;
  SendMessageA(source, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(value("long"), "one two three");
  // Without a selection, or in a window that is no field's, none either.
  EXPECT_EQ(ole_text_drag(source, 4, 4), 1);
  EXPECT_EQ(ole_text_drag(frame(), 4, 4), 1);
  pi_queue_clear();
}

// A combo box's selected text is dragged from its edit part (the window
// its subclass procedure sees the press in). Without a button held, the
// system's drag loop drops at once on the window under the pointer, so this
// runs without pointer input: the pointer is put over a spy target first.
TEST_F(MwTextDrag, AComboBoxsSelectionIsDraggedFromItsEditPart) {
  ASSERT_EQ(sm_r_window("mwcombos", 0, 0), 0);
  pi_sync_flush();
  scr_record *combos = pi_current_screen();
  ASSERT_NE(combos, nullptr);
  auto window_of = [&](const char *name) -> mw_field_rec * {
    fld_record *f = fld_by_name(name, combos);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
  };
  mw_field_rec *combo = window_of("combo");
  mw_field_rec *colour = window_of("colour");
  ASSERT_TRUE(combo && colour);
  auto combo_window = static_cast<HWND>(combo->window), target = static_cast<HWND>(colour->window);
  auto edit = static_cast<HWND>(static_cast<wc_combo_extra *>(combo->extra)->edit);
  ASSERT_NE(edit, nullptr);
  char shown[32] = {};
  GetWindowTextA(edit, shown, sizeof shown);
  ASSERT_STREQ(shown, "Blue");
  // A press just right of the "B" of "Blue": the offset is the nearest
  // character boundary plus 1, inside the selection "lue".
  HDC dc = GetDC(edit);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(edit, WM_GETFONT, 0, 0)));
  SIZE one{};
  GetTextExtentPoint32A(dc, "B", 1, &one);
  SelectObject(dc, old);
  ReleaseDC(edit, dc);
  const int x = static_cast<int>(one.cx) + 1;
  RECT r;
  GetClientRect(target, &r);
  pointer_reaches(target, on(target, 0, 0));  // shows the form as it must be
  const POINT at = on(target, r.right / 2, r.bottom / 2);
  SetCursorPos(at.x, at.y);
  if (!pointer_reaches(target, at)) {
    sm_close_window();
    GTEST_SKIP() << "the pointer is not over the target";
  }
  RevokeDragDrop(target);
  // First clear-protected (copy only; the target copies, the selection
  // stays), then a move that takes the selection out.
  struct Case {
    bool clear_protected;
    DWORD allowed, taken;
    bool kept;
  } cases[] = {{true, DROPEFFECT_COPY, DROPEFFECT_COPY, true},
               {false, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE, false}};
  const int number = combo->record->element->number;
  for (const Case &c : cases) {
    if (c.clear_protected) ASSERT_EQ(sm_1protect(number, PROT_CLEAR), 0);
    else ASSERT_EQ(sm_1unprotect(number, PROT_CLEAR), 0);
    SendMessageA(combo_window, CB_SETEDITSEL, 0, MAKELPARAM(1, 4));  // "lue"
    SpyTarget spy(c.taken);
    ASSERT_EQ(RegisterDragDrop(target, &spy), S_OK);
    pi_queue_clear();
    EXPECT_EQ(ole_text_drag(edit, x, 4), 0) << "a press inside the selection drags";
    RevokeDragDrop(target);
    EXPECT_EQ(spy.allowed, c.allowed);
    EXPECT_EQ(spy.text, "lue");
    DWORD a = 0, b = 0;
    SendMessageA(combo_window, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    if (c.kept) {
      EXPECT_EQ(a, 1u);
      EXPECT_EQ(b, 4u);
    } else {
      EXPECT_EQ(a, b) << "the moved selection was not deleted";
    }
    EXPECT_EQ(mw_globals_get()->drag_source, nullptr);
  }
  // A press at the left edge, outside the selection "ue", is a click.
  SendMessageA(combo_window, CB_SETEDITSEL, 0, MAKELPARAM(2, 4));
  EXPECT_EQ(ole_text_drag(edit, 0, 4), 1);
  pi_queue_clear();
  EXPECT_EQ(sm_close_window(), 0);
  pi_sync_flush();
}

}  // namespace
