// ActiveX widgets under Wine with the test controls of the bridges' COM
// components (FwTest.ActiveX with a property bag, FwTest.ActiveXBare
// without persistence): creation in place, initialisation from the stored
// assignments, the site's ambient properties, status texts and coordinate
// transforms, resizing, clicks from a lower screen, pictures.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"
#include "mswin/tests/dib_canvas.h"

#include <windows.h>
#include <ole2.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "executive/executive.h"
#include "executive/field_props.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/screen_open.h"
#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_components_win32.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/activex/ax_container.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/activex/ax_site.h"
#include "mswin/activex/mw_com_services.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"

namespace {

const char *kControl = "6f1c2a10-4b7d-4c1e-8a90-000000000015";
const char *kBare = "6f1c2a10-4b7d-4c1e-8a90-000000000016";
constexpr int kClsidKey = 72, kOtherPropsKey = 73;

// Registered during static initialisation, so the test components are set up before the first test
// runs. The test framework owns the object and deletes it; nothing here may.
const auto *g_env = ::testing::AddGlobalTestEnvironment(new fwtest::TestComponents);

std::vector<std::pair<int, intptr_t>> g_announced;  // op 0x800E: arg, data

// Stands between the core and the real driver entry. Measuring ops that the test support answers
// itself stop here; op 0x800E is noted and still passed on, so the driver behaves as usual.
int driver(int op, int arg, void *data) {
  if (mwtest::measure_in_cells(op, data)) return 0;
  if (op == 0x800E) g_announced.push_back({arg, reinterpret_cast<intptr_t>(data)});
  return mw_driver_entry(op, arg, data);
}

// What a test puts on the widget "ctl" of the screen "axes".
struct WidgetSetup {
  std::string clsid = kControl;
  // Each entry is one stored assignment. A type in parentheses decides what the control reads:
  // "(int)Value=5" arrives as an integer 5, while "Caption=Hello" has no type and arrives as text.
  std::vector<std::string> props = {"(int)Value=5", "Caption=Hello"};
  // Makes the control start empty and take every property by a put, instead of loading from the
  // property bag.
  bool old_initialise = false;
  bool status_texts = false;
  bool second = false;  // a second control "ctl2"
};
// axes_screen reads this while it builds the screen, so a test must change it before open().
// TearDown puts the defaults back for the next test.
WidgetSetup g_setup;

// The stored size counts the terminating null: "Caption=Hello" is stored with 14 bytes. A failed
// assertion leaves only this helper, not the test that called it.
void put_pi(fld_record *f, int key, int n, const std::string &text) {
  ASSERT_EQ(ext_edit_put(&f->ext, ED_PI, key, n, text.c_str(), static_cast<int>(text.size()) + 1), 0);
}

// Builds the screen afresh from g_setup each time the library is asked for "axes". The plain field
// "before" gives the tests a widget that has no control.
scr_record *axes_screen() {
  scr_record *s = fwtest::new_screen(12, 60);
  fwtest::add_field(s, 1, 1, 10, 1, "before");
  fld_record *f = fwtest::add_field(s, 3, 2, 30, 1, "ctl", WT_ACTIVEX);
  if (!g_setup.clsid.empty()) put_pi(f, kClsidKey, 1, g_setup.clsid);
  // Entries are numbered from 1, so with the defaults Value is entry 1 and Caption entry 2.
  for (size_t i = 0; i < g_setup.props.size(); ++i) put_pi(f, kOtherPropsKey, static_cast<int>(i) + 1, g_setup.props[i]);
  if (g_setup.old_initialise) ext_pi_set(&f->ext, 135, 1, nullptr);
  if (g_setup.status_texts) ext_pi_set(&f->ext, 131, 1, nullptr);
  if (g_setup.second) {
    fld_record *g = fwtest::add_field(s, 6, 2, 30, 1, "ctl2", WT_ACTIVEX);
    // The second control gets a class id but no properties of its own.
    put_pi(g, kClsidKey, 1, g_setup.clsid);
  }
  return s;
}

// Anything but a non-null BSTR gives an empty text. The converted text must fit the buffer with
// its terminator, which limits it to 2047 bytes; this matters for the control's log, which grows
// during a test.
std::string text_of(const VARIANT &v) {
  if (V_VT(&v) != VT_BSTR || !V_BSTR(&v)) return {};
  char out[2048] = {};
  WideCharToMultiByte(CP_ACP, 0, V_BSTR(&v), -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// A property of an automation object by name.
std::string get(IDispatch *d, const wchar_t *name) {
  DISPID id = 0;
  LPOLESTR n = const_cast<LPOLESTR>(name);
  // Failures come back as marker texts, so a missing property shows up in the failed comparison by
  // its kind and not as an empty value.
  if (FAILED(d->GetIDsOfNames(IID_NULL, &n, 1, 0, &id))) return "<no member>";
  VARIANT v;
  VariantInit(&v);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (FAILED(d->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr))) return "<failed>";
  VARIANT t;
  VariantInit(&t);
  // Converting to a BSTR lets numbers be compared as text: an integer 5 comes back as "5". The
  // converted value is a variant of its own, so both have to be cleared.
  VariantChangeType(&t, &v, 0, VT_BSTR);
  std::string out = text_of(t);
  VariantClear(&t);
  VariantClear(&v);
  return out;
}

// Cuts the control's log at its semicolons. "a;b" gives two entries and "a;" gives "a" and an
// empty one; an empty log gives no entries at all, which the loop's second condition sees to.
std::vector<std::string> split(const std::string &log) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= log.size() && !log.empty()) {
    const size_t end = log.find(';', at);
    out.push_back(log.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Finds the first equal entry, or -1. Because of the -1, a check that an index is greater than
// some position also fails when the entry is missing.
long index_of(const std::vector<std::string> &log, const std::string &entry) {
  auto it = std::find(log.begin(), log.end(), entry);
  return it == log.end() ? -1 : static_cast<long>(it - log.begin());
}

class MwActiveX : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The list is global; the creation test counts on finding only its own two entries in it.
    g_announced.clear();
    ASSERT_TRUE(start(driver));
    ASSERT_EQ(mw_ole_init(), 0);
    fwtest::define_screen("above", {}, 6, 30);
    // The library keeps the builder function, not a screen, so what g_setup says is looked up only
    // when the screen is opened.
    fwtest::library()["axes"] = axes_screen;
    ASSERT_TRUE(open_base(true));
  }
  // Kept apart from SetUp so that a test can fill g_setup first. Pumping at the end delivers what
  // the creation left in the message queue before the test looks at the control.
  void open() {
    ASSERT_TRUE(open_screen("axes"));
    widget_ = fld_by_name("ctl", screen_);
    ASSERT_NE(widget_, nullptr);
    pump();
  }
  // Closes the screens a test left above the control's screen until that one is current again,
  // then hands over to the base class. The loop also ends if the control's screen has left the
  // stack, since it could then never become current, and if a close fails, since it would
  // otherwise repeat without end.
  void TearDown() override {
    while (started_ && pi_current_screen() && pi_current_screen() != screen_ && screen_ &&
           pi_screen_on_stack(screen_)) {
      if (sm_close_window() != 0) break;
      pi_sync_flush();
    }
    g_setup = WidgetSetup{};
    ScreenTest::TearDown();
  }
  // Dispatches what is waiting for this thread's windows and returns at once when nothing is left.
  // Messages go straight to the windows here, without a look at the driver's dialog callback.
  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // Follows the widget to its node and takes the driver's record of the first slot. Any missing
  // link gives null, which container() passes on as a null window.
  mw_field_rec *field() const {
    auto *n = widget_ ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, widget_)) : nullptr;
    return n && n->slots ? mw_field_of(&n->slots[0]) : nullptr;
  }
  HWND container() const {
    mw_field_rec *f = field();
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  ax_site *site() const { return ax_site_of_field(widget_); }
  // The control's automation interface through the exported lookup.
  IDispatch *control() const {
    // The interface comes with a reference that the caller must release. Null means that the
    // widget has no control or that the control refused the interface.
    void *p = nullptr;
    const int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, widget_);
    if (sm_ax_QueryInterface(id, &IID_IDispatch, &p) != S_OK) return nullptr;
    return static_cast<IDispatch *>(p);
  }
  // A fresh copy of the log on each call. Reading it adds no entry, which the tests that compare a
  // log before and after an action rely on.
  std::vector<std::string> log() const {
    IDispatch *d = control();
    if (!d) return {};
    std::string text = get(d, L"Log");
    d->Release();
    return split(text);
  }
  static std::string window_class(HWND w) {
    char name[64] = {};
    GetClassNameA(w, name, sizeof name);
    return name;
  }
  fld_record *widget_ = nullptr;
};

TEST_F(MwActiveX, TheControlIsCreatedInPlaceAndReadsItsValueFromTheBag) {
  open();
  HWND w = container();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(window_class(w), "QuorvexActiveX");
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(ax_site_ole_object(s), nullptr);
  auto control_window = static_cast<HWND>(ax_site_control_window(s));
  ASSERT_NE(control_window, nullptr);
  // The control's window is a direct child of the container, not a sibling laid over it.
  EXPECT_EQ(GetParent(control_window), w);
  EXPECT_EQ(window_class(control_window), "FwTestActiveXWindow");
  // The driver entry heard of the creation before and after.
  ASSERT_EQ(g_announced.size(), 2u);
  // Argument 0 announces the creation with the field as its data, and argument 1 follows when it
  // is done.
  EXPECT_EQ(g_announced[0].first, 0);
  EXPECT_EQ(g_announced[0].second, reinterpret_cast<intptr_t>(widget_));
  EXPECT_EQ(g_announced[1].first, 1);

  const std::vector<std::string> l = log();
  // The site comes first (the control asks for it), in user mode; Value
  // comes from the bag as VT_INT 5, Caption through IDispatch afterwards.
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "site");
  EXPECT_EQ(l[1], "ambient:usermode=1,uidead=0");
  EXPECT_EQ(l[2], "load");
  EXPECT_EQ(l[3], "read:Value=22:5");
  EXPECT_EQ(l[4], "put:Caption=Hello");
  // A value taken from the bag must not be put a second time, and a control that was loaded must
  // not be initialised as new as well.
  EXPECT_EQ(index_of(l, "put:Value=5"), -1);
  EXPECT_EQ(index_of(l, "initnew"), -1);
  RECT r;
  GetClientRect(w, &r);
  // The expected entry is made from the container's client area, so a client area of 200 by 20
  // would be looked for as "rects:200,20".
  const std::string rects = "rects:" + std::to_string(r.right) + "," + std::to_string(r.bottom);
  EXPECT_GT(index_of(l, rects), 4) << rects;
  // The control must know its rectangles before verb -5 is sent. The check above has already made
  // sure that the rectangles entry exists.
  EXPECT_GT(index_of(l, "verb:-5"), index_of(l, rects));
  IDispatch *d = control();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(get(d, L"Value"), "5");
  EXPECT_EQ(get(d, L"Caption"), "Hello");
  d->Release();
  char caption[64] = {};
  // The control shows its caption as its window text, so this proves that the value reached the
  // window and not only the property.
  GetWindowTextA(control_window, caption, sizeof caption);
  EXPECT_STREQ(caption, "Hello");
}

TEST_F(MwActiveX, TheControlPaintsItsCaptionOnBlueInTheWidget) {
  open();
  auto control_window = static_cast<HWND>(ax_site_control_window(site()));
  ASSERT_NE(control_window, nullptr);
  RECT r;
  GetClientRect(container(), &r);
  // Too small an area would leave no room for the caption, and the colour counts below would mean
  // nothing.
  ASSERT_GT(r.right, 20);
  ASSERT_GT(r.bottom, 4);
  // The canvas starts in a colour that is neither of the control's two, so a pixel left unpainted
  // cannot pass for a painted one.
  fw::test::DibCanvas canvas(r.right, r.bottom, 0x123456);
  // Asks the window to draw into the canvas directly, so the result does not depend on what is
  // visible on the screen.
  SendMessageA(control_window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc), PRF_CLIENT);
  int blue = 0, yellow = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      const uint32_t p = canvas.pixel(x, y);
      // A comparison counts as 1 or 0, so the sums are numbers of pixels.
      blue += p == 0x0040FF;
      yellow += p == 0xFFFF00;
    }
  // The whole client area is the control's; its caption is drawn on it.
  EXPECT_EQ(canvas.pixel(0, 0), 0x0040FFu);
  EXPECT_EQ(canvas.pixel(r.right - 1, r.bottom - 1), 0x0040FFu);
  EXPECT_GT(blue, r.right * r.bottom / 2);
  EXPECT_GT(yellow, 0);
}

TEST_F(MwActiveX, FocusInstallsTheKeyFilterAndTheComEntryFindsTheSite) {
  open();
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  auto control_window = static_cast<HWND>(ax_site_control_window(s));
  // The focus is given to the container, which has to hand it on to the control's window and
  // install the key filter on the way.
  SetFocus(container());
  pump();
  EXPECT_EQ(GetFocus(), control_window);
  EXPECT_EQ(fw::mswin::state().dialog_cb, mw_activex_key_filter);
  std::vector<std::string> l = log();
  EXPECT_NE(index_of(l, "frame:1"), -1);
  // What is typed now reaches the control's own window, through the filter.
  PostMessageA(GetFocus(), WM_KEYDOWN, 'X', 1);
  // The high bits say that the key was down before and is now being released, as a real key-up
  // message does.
  PostMessageA(GetFocus(), WM_KEYUP, 'X', static_cast<LPARAM>(0xC0000001u));
  // The driver's own event step is used instead of pump(), because pump() would bypass the
  // installed filter. It is repeated until it reports nothing more to do.
  while (mw_event_step(0)) {
  }
  // The key code 'X' without Shift becomes the character x, so the entry also shows that the key
  // message was translated.
  EXPECT_NE(index_of(log(), "char:x"), -1);
  // The caret moving to a widget of another kind takes the filter away.
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, fld_by_name("before", screen_)));
  ASSERT_NE(n, nullptr);
  // Given the slot of a plain field, this call drops the filter and tells the control that its
  // frame is no longer active, logged as "frame:0".
  mw_clear_dialog_msg_callback(&n->slots[0]);
  EXPECT_EQ(fw::mswin::state().dialog_cb, nullptr);
  l = log();
  EXPECT_NE(index_of(l, "frame:0"), -1);

  // The COM module's requests: the first wrapper, the event sink (user
  // mode), the event interface answered by the sink, an unknown widget.
  ax_request q{};
  q.target = widget_;
  EXPECT_EQ(ax_callback(AX_CB_GET_WRAPPERS, &q), 0);
  EXPECT_NE(q.out_wrapper, nullptr);
  ax_request sink{};
  sink.target = widget_;
  EXPECT_EQ(ax_callback(AX_CB_EVENT_SINK, &sink), 0);
  EXPECT_NE(sink.variant, nullptr);
  // This is the id of the control's event interface; it differs from kControl in the last byte
  // only.
  const IID events = {0x6f1c2a10, 0x4b7d, 0x4c1e, {0x8a, 0x90, 0, 0, 0, 0, 0, 0x06}};
  void *out = nullptr;
  ax_request look{};
  look.target = widget_;
  look.iid = &events;
  look.out = &out;
  EXPECT_EQ(ax_callback(AX_CB_SITE_INTERFACE, &look), S_OK);
  ASSERT_NE(out, nullptr);
  // Each successful lookup hands out a reference, which has to be given back before the pointer is
  // used for the next one.
  static_cast<IUnknown *>(out)->Release();
  look.iid = &IID_IOleClientSite;
  EXPECT_EQ(ax_callback(AX_CB_SITE_INTERFACE, &look), S_OK);
  static_cast<IUnknown *>(out)->Release();
  fld_record *other = fld_by_name("before", screen_);
  ax_request none{};
  none.target = other;
  none.iid = &IID_IOleClientSite;
  none.out = &out;
  // A field without a site answers -4, a plain number and not one of COM's own error codes.
  EXPECT_EQ(ax_callback(AX_CB_SITE_INTERFACE, &none), -4);
  // The widget's id asks the control; another field's finds no interface.
  void *p = nullptr;
  EXPECT_EQ(sm_ax_QueryInterface(obj_id_get(PROP_SPACE_API, OBJ_FIELD, widget_), &IID_IOleObject, &p), S_OK);
  // The lookup must lead to the very object the site holds, not to a second one of the same class.
  EXPECT_EQ(p, ax_site_ole_object(s));
  if (p) static_cast<IUnknown *>(p)->Release();
  EXPECT_EQ(sm_ax_QueryInterface(obj_id_get(PROP_SPACE_API, OBJ_FIELD, other), &IID_IOleObject, &p), E_NOINTERFACE);
  EXPECT_EQ(sm_ax_QueryInterface(0x7FFFFF00, &IID_IOleObject, &p), E_NOINTERFACE);
}

TEST_F(MwActiveX, AContainerTakesOnlyTheWindowsOfItsOwnControl) {
  g_setup.second = true;
  open();
  ax_site *mine = site();
  ax_site *other = ax_site_of_field(fld_by_name("ctl2", screen_));
  ASSERT_TRUE(mine && other);
  ASSERT_NE(mine, other);
  auto control_window = static_cast<HWND>(ax_site_control_window(mine));
  ASSERT_NE(control_window, nullptr);
  // The control's window stands for one the control made after it was
  // activated: not subclassed yet. It has the focus.
  void *proc = mw_get_window_prop(control_window, 1);
  ASSERT_NE(proc, nullptr) << "subclassed when the control was made";
  SetWindowLongPtrA(control_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  mw_remove_window_prop(control_window, 0);
  mw_remove_window_prop(control_window, 1);
  SetFocus(control_window);
  ASSERT_EQ(GetFocus(), control_window);
  // The low word is the hit area and the high word the mouse message, as the system packs them for
  // WM_SETCURSOR.
  const LPARAM hit = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
  // The pointer passes over the second container while the focus is in the first one's control.
  // The window with the focus is not this container's, so it must be left alone.
  SendMessageA(other->window, WM_SETCURSOR, reinterpret_cast<WPARAM>(other->window), hit);
  EXPECT_EQ(mw_get_window_prop(control_window, 1), nullptr) << "another container took the control's window";
  EXPECT_EQ(GetWindowLongPtrA(control_window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(proc));
  // Its own container takes it when the pointer passes over it.
  SendMessageA(mine->window, WM_SETCURSOR, reinterpret_cast<WPARAM>(mine->window), hit);
  // The old procedure is stored again and the window is tied to the first widget's field, just as
  // it was after creation.
  EXPECT_EQ(mw_get_window_prop(control_window, 1), proc);
  EXPECT_EQ(mw_get_window_prop(control_window, 0), field());
}

TEST_F(MwActiveX, TheOldWayInitialisesEmptyAndSetsEverythingThroughIDispatch) {
  g_setup.old_initialise = true;
  open();
  const std::vector<std::string> l = log();
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "site");
  EXPECT_EQ(l[2], "initnew");
  EXPECT_EQ(index_of(l, "load"), -1);
  // Value comes through a put this time, since there is no bag to read it from. Being greater than
  // 2 places both puts after "initnew" and also rules out a missing entry.
  EXPECT_GT(index_of(l, "put:Value=5"), 2);
  EXPECT_GT(index_of(l, "put:Caption=Hello"), 2);
}

TEST_F(MwActiveX, AControlWithoutPersistenceIsCreatedAndGetsItsSiteAfterItsProperties) {
  // The class id is accepted in braces as well; the other tests give it without them.
  g_setup.clsid = std::string("{") + kBare + "}";
  open();
  ASSERT_NE(site(), nullptr);
  ASSERT_NE(ax_site_ole_object(site()), nullptr);
  const std::vector<std::string> l = log();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], "put:Caption=Hello");  // names in order, without regard to case
  EXPECT_EQ(l[1], "put:Value=5");
  // The site comes last here, whereas the control with a property bag has it as its first entry.
  EXPECT_EQ(l[2], "site");
}

TEST_F(MwActiveX, ClassIdTextsThatNameNoControl) {
  open();
  mw_field_rec *f = field();
  ASSERT_NE(f, nullptr);
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  // Each asked afresh on a site without its control: a ProgID and a short
  // id give no control and 0, an id nobody registered -2.
  void *saved = f->extra;
  struct Case {
    const char *text;
    // A full id has 36 characters and the short one 35, so it is not taken for an id at all. The
    // last one is well formed but belongs to no registered class, and only that counts as an
    // error.
    int result;
  } cases[] = {{"FwTest.ActiveX", 0}, {"6f1c2a10-4b7d-4c1e-8a90-00000000001", 0}, {"", 0},
               {"6f1c2a10-4b7d-4c1e-8a90-0000000000ff", -2}};
  for (const Case &c : cases) {
    ext_edit_set_keyed(&widget_->ext, ED_PI, kClsidKey, c.text, static_cast<int>(std::strlen(c.text)) + 1);
    ax_site *fresh = static_cast<ax_site *>(sm_fmalloc(sizeof(ax_site)));
    // The site is built in memory from the library's allocator, so it has to be taken apart in the
    // same two steps: its destructor is called by hand and the memory is then freed.
    ASSERT_NE(fresh, nullptr);
    mw_field_binding b{f, screen_, f->record, 0, nullptr};
    new (fresh) ax_site(&b);
    // The container's window is only lent to the fresh site, so that the initialisation has a real
    // window to work with.
    fresh->window = container();
    f->extra = fresh;
    EXPECT_EQ(ax_widget_init(f, 1), c.result) << c.text;
    EXPECT_EQ(fresh->ole_object, nullptr) << c.text;
    // The real site goes back into the field before the fresh one is destroyed, and the lent
    // window is taken out so that the destructor finds none.
    f->extra = saved;
    fresh->window = nullptr;
    fresh->~ax_site();
    sm_ffree(fresh);
  }
  // The window's user data is pointed at the real site again, after several other sites have been
  // initialised on the same window.
  SetWindowLongPtrA(container(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
  // Not even the unregistered id puts up a message for the user.
  EXPECT_TRUE(fwtest::messages().empty());
}

TEST_F(MwActiveX, AWidgetWithAProgIdPaintsAnEmptyContainer) {
  g_setup.clsid = "FwTest.ActiveX";
  open();
  ASSERT_NE(container(), nullptr);
  ASSERT_NE(site(), nullptr);
  // The widget still gets its site and window; only the control is missing.
  EXPECT_EQ(ax_site_ole_object(site()), nullptr);
  EXPECT_EQ(ax_site_control_window(site()), nullptr);
  EXPECT_EQ(GetWindow(container(), GW_CHILD), nullptr);
  EXPECT_TRUE(fwtest::messages().empty());
  // It paints itself with the form's edit background.
  RECT r;
  GetClientRect(container(), &r);
  // Starts in an odd colour so that the pixel check below can tell a painted background from an
  // untouched one.
  fw::test::DibCanvas canvas(r.right, r.bottom, 0x123456);
  EXPECT_EQ(SendMessageA(container(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas.dc), 0), 1);
  EXPECT_NE(canvas.pixel(r.right / 2, r.bottom / 2), 0x123456u);
  // Opposite corners of the same colour show that the background reaches the far edge of the
  // client area.
  EXPECT_EQ(canvas.pixel(0, 0), canvas.pixel(r.right - 1, r.bottom - 1));
}

TEST_F(MwActiveX, ResizingTheWidgetReachesTheControl) {
  open();
  HWND w = container();
  ASSERT_NE(w, nullptr);
  RECT outer;
  GetWindowRect(w, &outer);
  // 200 by 60 is the size of the whole window. The client area may be smaller, so the expected
  // numbers below are read back from it and not taken from here.
  SetWindowPos(w, nullptr, 0, 0, 200, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r;
  GetClientRect(w, &r);
  const std::vector<std::string> l = log();
  const std::string rects = "rects:" + std::to_string(r.right) + "," + std::to_string(r.bottom);
  const long at = index_of(l, rects);
  // At least 1, so that there is an entry before it to compare with.
  ASSERT_GE(at, 1) << rects;
  // Extents are in hundredths of a millimetre, 2540 to the inch, at 96 pixels to the inch. A
  // client area of 200 by 60 gives "extent:5291,1587", as the division drops the remainder.
  const std::string extent = "extent:" + std::to_string(r.right * 2540 / 96) + "," + std::to_string(r.bottom * 2540 / 96);
  // The control is told its new extent directly before its new rectangles.
  EXPECT_EQ(l[at - 1], extent);
  RECT inner;
  GetWindowRect(static_cast<HWND>(ax_site_control_window(site())), &inner);
  EXPECT_EQ(inner.right - inner.left, r.right);
  EXPECT_EQ(inner.bottom - inner.top, r.bottom);
}

TEST_F(MwActiveX, TheSiteAnswersStatusTextsAndCoordinateTransforms) {
  g_setup.status_texts = true;
  open();
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  IOleInPlaceFrame *frame_object = nullptr;
  ASSERT_EQ(s->get_interface(IID_IOleInPlaceFrame, reinterpret_cast<void **>(&frame_object)), S_OK);
  std::wstring long_text(300, L'x');
  // A different first letter shows that the beginning of the text is what is kept.
  long_text[0] = L'A';
  // This code has its top bit clear, so it counts as success; a test with SUCCEEDED alone would
  // miss that the text was cut.
  EXPECT_EQ(frame_object->SetStatusText(long_text.c_str()), static_cast<HRESULT>(0x000401A0));
  int length = 0;
  const uint8_t *stored = ext_edit_data(&widget_->ext, 6, &length);
  ASSERT_NE(stored, nullptr);
  // The search for the end stays within the stored length, so a missing terminator cannot lead it
  // past the data.
  EXPECT_EQ(strnlen(reinterpret_cast<const char *>(stored), static_cast<size_t>(length)), 253u);
  EXPECT_EQ(stored[0], 'A');
  EXPECT_EQ(frame_object->SetStatusText(L"short"), S_OK);
  stored = ext_edit_data(&widget_->ext, 6, &length);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(stored), strnlen(reinterpret_cast<const char *>(stored), length)),
            "short");
  // An empty text takes the field's status text away.
  EXPECT_EQ(frame_object->SetStatusText(L""), S_OK);
  EXPECT_EQ(ext_edit_data(&widget_->ext, 6, &length), nullptr);
  frame_object->Release();

  IOleControlSite *control_site = nullptr;
  ASSERT_EQ(s->get_interface(IID_IOleControlSite, reinterpret_cast<void **>(&control_site)), S_OK);
  // One inch in each direction: 2540 units become 96 pixels. The vertical axis points the other
  // way in these units, hence the minus sign on y.
  POINTL himetric{2540, 2540};
  POINTF pixels{0, 0};
  ASSERT_EQ(control_site->TransformCoords(&himetric, &pixels, XFORMCOORDS_HIMETRICTOCONTAINER), S_OK);
  EXPECT_EQ(pixels.x, 96.0f);
  EXPECT_EQ(pixels.y, -96.0f);
  // Half an inch back again: 48 * 2540 / 96 is 1270, and the negative y turns positive.
  POINTF back{48.0f, -48.0f};
  ASSERT_EQ(control_site->TransformCoords(&himetric, &back, XFORMCOORDS_CONTAINERTOHIMETRIC), S_OK);
  EXPECT_EQ(himetric.x, 1270);
  EXPECT_EQ(himetric.y, 1270);
  EXPECT_EQ(control_site->TransformCoords(nullptr, &pixels, 0), E_POINTER);
  // Interface objects answer IUnknown themselves and ask the site for the rest.
  IOleClientSite *client = nullptr;
  ASSERT_EQ(control_site->QueryInterface(IID_IOleClientSite, reinterpret_cast<void **>(&client)), S_OK);
  IOleContainer *c = nullptr;
  EXPECT_EQ(client->GetContainer(&c), S_OK);
  if (c) c->Release();
  void *none = nullptr;
  EXPECT_EQ(client->QueryInterface(IID_IOleInPlaceSiteWindowless, &none), E_NOINTERFACE);
  // A refused interface must also clear the caller's pointer, as COM requires.
  EXPECT_EQ(none, nullptr);
  client->Release();
  control_site->Release();
}

TEST_F(MwActiveX, ADesignModeSiteAnswersUserModeFalseAndUiDeadTrue) {
  scr_record *s = fwtest::new_screen(5, 20);
  s->sflags |= SF_NOT_SHOWN;
  struct Case {
    bool design;
  } modes[] = {{true}, {false}};
  // The same screen is asked twice, first with SF_NOT_SHOWN and then without it. Each round makes
  // its own site, and both flags must turn round together.
  for (const Case &m : modes) {
    if (!m.design) s->sflags &= ~SF_NOT_SHOWN;
    // Only the screen is bound; there is no field and no record, and the ambient properties have
    // to be answered all the same.
    mw_field_binding b{nullptr, s, nullptr, 0, nullptr};
    auto *site_object = new ole_site(&b);
    IDispatch *ambient = nullptr;
    ASSERT_EQ(site_object->get_interface(IID_IDispatch, reinterpret_cast<void **>(&ambient)), S_OK);
    // Asks one ambient property the way a control would. The variant is started afresh on each
    // call, and the answers read here are plain values that need no clearing.
    auto ask = [&](DISPID id, WORD flags, VARIANT *out) {
      DISPPARAMS none{nullptr, nullptr, 0, 0};
      VariantInit(out);
      return ambient->Invoke(id, IID_NULL, 0, flags, &none, out, nullptr, nullptr);
    };
    VARIANT v;
    ASSERT_EQ(ask(DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, &v), S_OK);
    EXPECT_EQ(V_VT(&v), VT_BOOL);
    EXPECT_EQ(V_BOOL(&v), m.design ? VARIANT_FALSE : VARIANT_TRUE);
    ASSERT_EQ(ask(DISPID_AMBIENT_UIDEAD, DISPATCH_PROPERTYGET, &v), S_OK);
    EXPECT_EQ(V_BOOL(&v), m.design ? VARIANT_TRUE : VARIANT_FALSE);
    ASSERT_EQ(ask(DISPID_AMBIENT_LOCALEID, DISPATCH_PROPERTYGET, &v), S_OK);
    EXPECT_EQ(V_VT(&v), VT_I4);
    EXPECT_EQ(V_I4(&v), 1024);
    ASSERT_EQ(ask(DISPID_AMBIENT_BACKCOLOR, DISPATCH_PROPERTYGET, &v), S_OK);
    EXPECT_EQ(V_I4(&v), 0xC0C0C0);
    ASSERT_EQ(ask(DISPID_AMBIENT_AUTOCLIP, DISPATCH_PROPERTYGET, &v), S_OK);
    EXPECT_EQ(V_BOOL(&v), VARIANT_TRUE);
    // The ambient properties can only be read. An attempt to set one gets the same answer as an id
    // that is not known.
    EXPECT_EQ(ask(DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYPUT, &v), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(ask(-9999, DISPATCH_PROPERTYGET, &v), DISP_E_MEMBERNOTFOUND);
    // The ambient object outlives the control's references; the site's
    // end takes it whatever is still held.
    ambient->AddRef();
    ambient->Release();
    ambient->Release();
    delete site_object;
  }
  fwtest::free_screen(s);
}

TEST_F(MwActiveX, AClickOnTheControlOfALowerScreenQueuesGotoFormAndGotoField) {
  open();
  auto control_window = static_cast<HWND>(ax_site_control_window(site()));
  ASSERT_NE(control_window, nullptr);
  ASSERT_EQ(sm_r_window("above", 5, 5), 0);
  // Brings the windows in step with the screen stack, so that the new screen is really above the
  // control's when the click comes.
  pi_sync_flush();
  pump();
  // The screen with the control lies below the current one now.
  ASSERT_NE(pi_current_screen(), screen_);
  while (pi_queue_count() > 0) pi_queue_pop();
  // The message is sent and not posted, so whatever the press puts in the queue is there when the
  // call returns.
  SendMessageA(control_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  std::vector<int> keys;
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  // The lower screen is not reached from the current one through sibling
  // screens: the press is swallowed and nothing is queued.
  EXPECT_TRUE(keys.empty());
  // A sibling screen above it: the press asks for the form and the field.
  pi_current_screen()->sflags |= SF_SIBLING;
  SendMessageA(control_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  const auto form = std::find(keys.begin(), keys.end(), PI_KEY_GOTO_FORM);
  const auto goto_field = std::find(keys.begin(), keys.end(), PI_KEY_GOTO_FIELD);
  EXPECT_NE(form, keys.end());
  EXPECT_NE(goto_field, keys.end());
  // The form has to be asked for first, because the field lies on a screen that is not current
  // until then.
  EXPECT_LT(form - keys.begin(), goto_field - keys.begin());
}

// A tab-protected control takes no click from a lower screen: its form is
// asked for, the field is not, and the press goes no further.
TEST_F(MwActiveX, AClickOnATabProtectedControlAsksOnlyForItsForm) {
  open();
  auto control_window = static_cast<HWND>(ax_site_control_window(site()));
  ASSERT_NE(control_window, nullptr);
  // Protection goes by the number of the widget's first element and is set while its screen is
  // still the current one.
  ASSERT_EQ(sm_1protect(widget_->elems[0].number, PROT_TAB), 0);
  ASSERT_EQ(sm_r_window("above", 5, 5), 0);
  pi_sync_flush();
  pump();
  ASSERT_NE(pi_current_screen(), screen_);
  pi_current_screen()->sflags |= SF_SIBLING;
  while (pi_queue_count() > 0) pi_queue_pop();
  // Taken before the press, so that comparing the whole log afterwards catches any entry the press
  // might add.
  const std::vector<std::string> before = log();
  SendMessageA(control_window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  std::vector<int> keys;
  while (pi_queue_count() > 0) keys.push_back(pi_queue_pop());
  EXPECT_NE(std::find(keys.begin(), keys.end(), PI_KEY_GOTO_FORM), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), PI_KEY_GOTO_FIELD), keys.end());
  EXPECT_EQ(log(), before) << "the press reached the control";
}

// Codes 5 and 6 bracket a call into a control: a control on a screen below
// the current one has its screen made current for the call, the one before
// is current again after it, and the input loop is woken either way.
TEST_F(MwActiveX, ACallIntoTheControlOfALowerScreenSelectsItsScreenForTheCall) {
  open();
  ax_request q{};
  q.target = widget_;
  // On top already: nothing is selected, nothing undone.
  pi_queue_clear();
  EXPECT_EQ(ax_callback(AX_CB_CALL_BEGIN, &q), 0);
  EXPECT_EQ(pi_current_screen(), screen_);
  EXPECT_EQ(ax_callback(AX_CB_CALL_END, &q), 0);
  EXPECT_EQ(pi_current_screen(), screen_);
  // Only the end of the call queues a key, and it does so even though no screen had to be changed.
  ASSERT_EQ(pi_queue_count(), 1);
  EXPECT_EQ(pi_queue_pop(), PI_KEY_NULL);
  ASSERT_EQ(sm_r_window("above", 5, 5), 0);
  pi_sync_flush();
  scr_record *above = pi_current_screen();
  ASSERT_NE(above, screen_);
  pi_queue_clear();
  EXPECT_EQ(ax_callback(AX_CB_CALL_BEGIN, &q), 0);
  // The control's screen is current for as long as the call lasts, though "above" still lies over
  // it.
  EXPECT_EQ(pi_current_screen(), screen_);
  EXPECT_EQ(ax_callback(AX_CB_CALL_END, &q), 0);
  EXPECT_EQ(pi_current_screen(), above);
  ASSERT_EQ(pi_queue_count(), 1);
  EXPECT_EQ(pi_queue_pop(), PI_KEY_NULL);
  // A second end undoes nothing more.
  EXPECT_EQ(ax_callback(AX_CB_CALL_END, &q), 0);
  EXPECT_EQ(pi_current_screen(), above);
}

// New colours reach the control as a change of both ambient colours.
TEST_F(MwActiveX, NewColoursTellTheControlOfBothAmbientColours) {
  open();
  // The log already holds the entries of the creation, so the new ones are found by their place
  // after this count.
  const size_t before = log().size();
  ax_widget_colors_changed(field());
  const std::vector<std::string> l = log();
  // Exactly two more entries: one notice for each colour, in this order, and nothing else.
  ASSERT_EQ(l.size(), before + 2);
  EXPECT_EQ(l[before], "ambientchange:-701");
  EXPECT_EQ(l[before + 1], "ambientchange:-704");
}

// The window context a control asks for when it activates: the site's
// frame object, no document window, the container's client rectangle, and
// the frame's accelerators.
TEST_F(MwActiveX, TheWindowContextNamesTheFrameAndTheContainersRectangle) {
  open();
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  IOleInPlaceSite *in_place = nullptr;
  ASSERT_EQ(s->get_interface(IID_IOleInPlaceSite, reinterpret_cast<void **>(&in_place)), S_OK);
  IOleInPlaceFrame *frame_object = nullptr;
  // Neither this pointer nor the rectangles below start as zero, so null and the right numbers can
  // only come from the call.
  auto *document = reinterpret_cast<IOleInPlaceUIWindow *>(1);
  RECT position{-1, -1, -1, -1}, clip{-1, -1, -1, -1};
  OLEINPLACEFRAMEINFO info{};
  ASSERT_EQ(in_place->GetWindowContext(&frame_object, &document, &position, &clip, &info), S_OK);
  ASSERT_NE(frame_object, nullptr);
  EXPECT_EQ(document, nullptr);
  RECT client;
  GetClientRect(container(), &client);
  EXPECT_TRUE(EqualRect(&position, &client));
  EXPECT_TRUE(EqualRect(&clip, &client));
  EXPECT_TRUE(info.fMDIApp);
  // The accelerator information names the application's frame window, while the frame object
  // further down answers with the container's window. The two must not be mixed up.
  EXPECT_EQ(info.hwndFrame, frame());
  EXPECT_EQ(info.haccel, static_cast<HACCEL>(mw_globals_get()->accelerators));
  EXPECT_EQ(info.cAccelEntries, 6u);
  HWND w = nullptr;
  EXPECT_EQ(frame_object->GetWindow(&w), S_OK);
  EXPECT_EQ(w, container());
  // The frame keeps the active object it is given, one reference of its own.
  IOleInPlaceActiveObject *active = s->active_object;
  ASSERT_NE(active, nullptr);
  // Adding a reference and releasing it at once leaves the count as it was and returns it, which
  // is how the count is read here and below.
  active->AddRef();
  const ULONG held = active->Release();
  EXPECT_EQ(frame_object->SetActiveObject(nullptr, nullptr), S_OK);
  EXPECT_EQ(s->active_object, nullptr);
  active->AddRef();
  // Taking the object away gives up the site's reference and no other, so the count falls by
  // exactly one.
  EXPECT_EQ(active->Release(), held - 1);
  EXPECT_EQ(frame_object->SetActiveObject(active, nullptr), S_OK);
  EXPECT_EQ(s->active_object, active);
  active->AddRef();
  // Giving it back takes one reference again, which restores the first count.
  EXPECT_EQ(active->Release(), held);
  EXPECT_EQ(frame_object->EnableModeless(FALSE), S_OK);
  EXPECT_EQ(s->modeless_enabled, 0);
  frame_object->Release();
  in_place->Release();
}

// Status texts at the bound: 253 characters are kept whole, 254 are cut to
// 253 with the truncation answer.
TEST_F(MwActiveX, StatusTextsAreCutAtTwoHundredAndFiftyThreeCharacters) {
  g_setup.status_texts = true;
  open();
  ax_site *s = site();
  ASSERT_NE(s, nullptr);
  IOleInPlaceFrame *frame_object = nullptr;
  ASSERT_EQ(s->get_interface(IID_IOleInPlaceFrame, reinterpret_cast<void **>(&frame_object)), S_OK);
  const struct {
    size_t length;
    HRESULT answer;
    size_t kept;
  } cases[] = {{252, S_OK, 252}, {253, S_OK, 253}, {254, static_cast<HRESULT>(0x000401A0), 253},
               {255, static_cast<HRESULT>(0x000401A0), 253}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    // Each text differs from the last in its first letter: lengths 252 to 255 begin with S, T, U
    // and V. A text left over from the case before would therefore be noticed.
    std::wstring text(c.length, L'a');
    text[c.length - 1] = L'z';  // a text that differs from the one before
    text[0] = static_cast<wchar_t>(L'A' + c.length % 26);
    EXPECT_EQ(frame_object->SetStatusText(text.c_str()), c.answer);
    int length = 0;
    const uint8_t *stored = ext_edit_data(&widget_->ext, 6, &length);
    ASSERT_NE(stored, nullptr);
    const std::string kept(reinterpret_cast<const char *>(stored),
                           strnlen(reinterpret_cast<const char *>(stored), static_cast<size_t>(length)));
    // Checks what was stored apart from the answer, so a text reported as cut but kept whole would
    // fail.
    EXPECT_EQ(kept.size(), c.kept);
    EXPECT_EQ(kept[0], static_cast<char>('A' + c.length % 26));
  }
  frame_object->Release();
}

TEST_F(MwActiveX, AMissingPictureFileAnswersParamNotFound) {
  std::vector<long> results;
  // A lambda without captures is needed to fit the plain function pointer, so it reaches the local
  // list through this static pointer.
  static std::vector<long> *g_results;
  g_results = &results;
  // The module's own function is kept here and put back after the last load.
  void (*saved)(long) = mw_com.set_result;
  mw_com.set_result = [](long hr) { g_results->push_back(hr); };
  // The failure is reported twice: -4 to the caller and a COM result through set_result.
  EXPECT_EQ(sm_com_load_picture((dir_ / "missing.bmp").c_str(), 16, 16), -4);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], DISP_E_PARAMNOTFOUND);
  // A picture that loads becomes a COM object of its own.
  {
    fw::test::DibCanvas canvas(4, 4, 0x00FF00);
    BITMAPFILEHEADER fh{};
    // Writes a small bitmap file by hand: 4 by 4 pixels of 4 bytes make 64 bytes of picture. The
    // two headers take 54, so the pixels start there and the file has 118 bytes.
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = 4;
    ih.biHeight = 4;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + 64;
    std::string bytes(reinterpret_cast<const char *>(&fh), sizeof fh);
    bytes.append(reinterpret_cast<const char *>(&ih), sizeof ih);
    bytes.append(reinterpret_cast<const char *>(canvas.bits), 64);
    FILE *out = std::fopen((dir_ / "green.bmp").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  // The size asked for is 8 by 8, twice that of the file, so the load also has to cope with
  // another size.
  const int id = sm_com_load_picture((dir_ / "green.bmp").c_str(), 8, 8);
  EXPECT_GT(id, 0);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], S_OK);
  // A picture the COM module does not take: -2, and its bitmap goes with it.
  static HGDIOBJ g_bitmap;
  g_bitmap = nullptr;
  int (*registered)(void *, void *) = mw_com.register_dispatch;
  // Plays a module that refuses the picture. It releases the object it is given and notes the
  // bitmap's handle without deleting it, so the handle can be examined afterwards.
  mw_com.register_dispatch = [](void *dispatch, void *bitmap) {
    g_bitmap = static_cast<HGDIOBJ>(bitmap);
    static_cast<IUnknown *>(dispatch)->Release();
    return -1;
  };
  EXPECT_EQ(sm_com_load_picture((dir_ / "green.bmp").c_str(), 8, 8), -2);
  mw_com.register_dispatch = registered;
  mw_com.set_result = saved;
  ASSERT_NE(g_bitmap, nullptr);
  // A handle that no longer names an object has type 0, which shows that the bitmap was deleted.
  EXPECT_EQ(GetObjectType(g_bitmap), 0u) << "the bitmap outlived its picture";
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[2], E_FAIL);
  void *p = nullptr;
  // The picture registered earlier still answers after the refused one. Its id goes through the
  // same lookup as the ids of widgets.
  ASSERT_EQ(sm_ax_QueryInterface(id, &IID_IPicture, &p), S_OK);
  auto *picture = static_cast<IPicture *>(p);
  short type = 0;
  EXPECT_EQ(picture->get_Type(&type), S_OK);
  EXPECT_EQ(type, PICTYPE_BITMAP);
  picture->Release();
}

TEST(MwActiveXPlain, GuidsAreEqualByTheirSixteenBytes) {
  GUID a = IID_IDispatch, b = IID_IDispatch;
  EXPECT_EQ(ax_guid_equal(&a, &b), 1);
  // Changes one bit in the very last byte, which a comparison that stopped short of sixteen bytes
  // would miss. A null on one side then counts as unequal.
  b.Data4[7] ^= 1;
  EXPECT_EQ(ax_guid_equal(&a, &b), 0);
  EXPECT_EQ(ax_guid_equal(&a, nullptr), 0);
}

}  // namespace
