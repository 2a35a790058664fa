// COM automation under Wine with our test components (bridges/tests/com):
// creation by ProgID, CLSID, display name, licence and TreatAs; member paths,
// argument types, write-back, faults, events and ActiveX properties through a
// container double. The program registers the components in its Wine prefix
// and removes them when it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "bridges/com/ax_container.h"
#include "bridges/com/ax_props.h"
#include "bridges/com/com_functions.h"
#include "bridges/com/com_init.h"
#include "bridges/com/com_status.h"
#include "bridges/com/com_win32.h"
#include "bridges/tests/com_fixture.h"
#include "executive/field_values.h"
#include "mswin/mswin.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "foundation/tests/support/test_components_win32.h"
#include "screen/tests/screen_fixture.h"

namespace {

const auto *g_env = ::testing::AddGlobalTestEnvironment(new fwtest::TestComponents);

const char *kServerClsid = "6f1c2a10-4b7d-4c1e-8a90-000000000010";

class ComWine : public fwtest::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    com_backend = saved_backend_;
    if (!com_backend) {
      ASSERT_EQ(com_init(), 0);
    }
    obj_system_register(PV_SERVER_COM, com_system_table());
    s = fwtest::new_screen("main");
    exe_set_current_screen(s);
  }
  void TearDown() override {
    com_request r{};
    if (com_backend) com_backend(COM_OP_RELEASE_ALL, &r);
    exe_set_current_screen(nullptr);
    fwtest::free_screen(s);
    ax_container_hook = nullptr;
    saved_backend_ = com_backend;
    ComTest::TearDown();
  }
  static std::string get(int id, const char *path) {
    const char *v = sm_com_get_property(id, path);
    return v ? v : "<null>";
  }
  static std::string call(const std::string &text) {
    const char *v = sm_com_call(text.c_str());
    return v ? v : "<null>";
  }
  int server() {
    int id = sm_com_obj_create("sm_com_obj_create('FwTest.Server')");
    EXPECT_GT(id, 0) << shown();
    return id;
  }
  std::string field(const char *name) {
    char buf[256] = {};
    sm_n_getfield(buf, name);
    return buf;
  }
  scr_record *s = nullptr;
};

TEST_F(ComWine, OldOleIsRefusedAndACurrentOneStarts) {
  DWORD (*real)(void) = com_ole_version;
  com_request r{};
  com_backend(COM_OP_SHUTDOWN, &r);
  ASSERT_EQ(com_backend, nullptr);
  com_ole_version = [] { return static_cast<DWORD>(MAKELONG(638, 23)); };
  EXPECT_EQ(com_init(), 2);
  EXPECT_EQ(com_backend, nullptr);
  com_ole_version = [] { return static_cast<DWORD>(MAKELONG(639, 23)); };
  EXPECT_EQ(com_init(), 0);
  EXPECT_NE(com_backend, nullptr);
  com_ole_version = real;
  // The driver's set-up marks OLE as available through the same start.
  EXPECT_EQ(ole_setup(), 0);
  EXPECT_EQ(mw_ole_available(), 1);
}

TEST_F(ComWine, ClassesAreFoundByProgIdClsidAndDisplayName) {
  struct Case {
    std::string text;
    bool clsid;
    const char *class_name;
  } cases[] = {
      {"FwTest.Server", false, "Server"},
      {kServerClsid, true, "Server"},
      {std::string("{") + kServerClsid + "}", true, "Server"},
      {"Formwork Display Only Class", false, "DisplayOnly"},
      {"FwTest.Old", false, "Server"},  // treated as the server
  };
  for (const Case &c : cases) {
    int id = c.clsid ? sm_c_com_obj_create(c.text.c_str()) : com_create_with(COM_OP_CREATE, c.text.c_str(), nullptr);
    ASSERT_GT(id, 0) << c.text << " " << shown();
    EXPECT_EQ(get(id, "ClassName"), c.class_name) << c.text;
  }
  EXPECT_EQ(com_create_with(COM_OP_CREATE, "FwTest.Nothing", nullptr), -4);
  EXPECT_EQ(sm_com_result(), static_cast<int>(REGDB_E_CLASSNOTREG));
  EXPECT_EQ(sm_c_com_obj_create("not-a-clsid"), -4);
  EXPECT_EQ(sm_com_result(), static_cast<int>(E_NOINTERFACE));
}

TEST_F(ComWine, ALicensedCreationReceivesTheDecodedKey) {
  ASSERT_EQ(obj_set_current_system(PV_SERVER_COM), 0);
  int id = sm_obj_create_licensed("FwTest.Licensed", "K\\x41\\x1234\\q");
  ASSERT_GT(id, 0) << shown();
  EXPECT_EQ(get(id, "Licence"), "4b4134" "5c71");  // K A 0x34 \ q
  // Without a key the class refuses; a key of more than 255 bytes is refused.
  EXPECT_EQ(com_create_with(COM_OP_CREATE, "FwTest.Licensed", nullptr), -4);
  std::string long_key(256, 'k');
  EXPECT_EQ(sm_obj_create_licensed("FwTest.Licensed", long_key.c_str()), -4);
  EXPECT_EQ(sm_com_result(), static_cast<int>(E_INVALIDARG));
}

TEST_F(ComWine, AttachingWithNothingRunningFailsQuietly) {
  messages().clear();
  EXPECT_EQ(sm_com_attach("FwTest.Server"), -4);
  EXPECT_LT(sm_com_result(), 0);
  EXPECT_TRUE(messages().empty()) << shown();
}

TEST_F(ComWine, SubObjectsKeepOneIdAndKeepTheirServer) {
  int id = server();
  std::string item = get(id, "Item");
  EXPECT_GT(std::atoi(item.c_str()), 0);
  EXPECT_EQ(get(id, "Item"), item);
  // A path of three members gives the last one's value and leaves no
  // intermediate object behind.
  EXPECT_EQ(get(id, "Item.Child.Name"), "item.child");
  EXPECT_EQ(get(id, "Item.Child.Value"), "2");
  // The path went through the script's own Item object, which stays.
  EXPECT_EQ(get(std::atoi(item.c_str()), "Name"), "item");
  // The server object stays while a sub-object lives: its id goes at once,
  // the object (and the component's) when the last sub-object goes.
  auto unload = reinterpret_cast<HRESULT(WINAPI *)()>(reinterpret_cast<void (*)()>(
      GetProcAddress(fwtest::TestComponents::module(), "DllCanUnloadNow")));
  int made = std::atoi(call("sm_com_call(" + std::to_string(id) + ", 'MakeItem')").c_str());
  ASSERT_GT(made, 0);
  EXPECT_EQ(sm_obj_delete_id(id), 0);
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, id), nullptr);
  EXPECT_EQ(get(made, "Name"), "made");
  EXPECT_EQ(sm_obj_delete_id(made), 0);
  EXPECT_EQ(unload(), S_FALSE);
  EXPECT_EQ(sm_obj_delete_id(std::atoi(item.c_str())), 0);
  EXPECT_EQ(unload(), S_OK);
}

TEST_F(ComWine, InterfacesQueriedByIdTextKeepTheirObjectsId) {
  int id = server();
  auto *main = static_cast<com_object_wrapper *>(com_main_wrapper(obj_by_id(PROP_SPACE_API, id)));
  ASSERT_NE(main, nullptr);
  // The server's own interface is its main automation object.
  EXPECT_EQ(sm_com_get_dispatch(id, "{6f1c2a10-4b7d-4c1e-8a90-000000000003}"), main->id);
  EXPECT_EQ(sm_com_get_dispatch(id, "6f1c2a10-4b7d-4c1e-8a90-000000000003"), main->id);
  EXPECT_EQ(sm_com_get_dispatch(id, "6f1c2a10-4b7d-4c1e-8a90-000000000099"), 0);  // not offered
  EXPECT_EQ(sm_com_get_dispatch(id, "nonsense"), 0);
  EXPECT_EQ(sm_com_get_dispatch(987654, "6f1c2a10-4b7d-4c1e-8a90-000000000003"), 0);
}

TEST_F(ComWine, AMisspeltMemberFailsAtOnceTheSecondTime) {
  int id = server();
  EXPECT_EQ(get(id, "Txet"), "<null>");
  EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_MEMBERNOTFOUND));
  auto *w = static_cast<com_object_wrapper *>(com_main_wrapper(obj_by_id(PROP_SPACE_API, id)));
  ASSERT_NE(w, nullptr);
  IDispatch *real = w->dispatch;
  w->dispatch = nullptr;  // a second lookup that asked the object would fail differently
  EXPECT_EQ(get(id, "Txet"), "<null>");
  EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_MEMBERNOTFOUND));
  w->dispatch = real;
  // A successful call resets the status to 0 and the system's text for it.
  EXPECT_EQ(sm_com_set_property(id, "Text", "hello"), 0);
  EXPECT_EQ(sm_com_result(), 0);
  EXPECT_NE(sm_com_result_msg(), nullptr);
  EXPECT_EQ(get(id, "Text"), "hello");
}

TEST_F(ComWine, ArgumentsArriveWithTheirTypes) {
  int id = server();
  std::string sid = std::to_string(id);
  struct Case {
    const char *args;
    const char *answer;
  } cases[] = {
      {"40", "2"},        {"40000", "3"},    {"3", "2"},    {"3.0", "5"},
      {"3.5", "5"},       {"'text'", "8"},   {"'@i4(5)'", "3"}, {"'@bool(1)'", "11"},
      {"'@i8(5)'", "20"}, {"'@r4(1.5)'", "4"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(call("sm_com_call(" + sid + ", 'TypeOf', " + c.args + ")"), c.answer) << c.args;
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'Add', 40, 2)"), "42");
  // An omitted argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND.
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'TypeOfOptional', , 1)"), "10,2:80020004");
  // Where no type information declares the parameter, a cast stays text.
  int plain = std::atoi(get(id, "Plain").c_str());
  ASSERT_GT(plain, 0);
  EXPECT_EQ(call("sm_com_call(" + std::to_string(plain) + ", 'Echo', '@i4(5)')"), "8:@i4(5)");
  EXPECT_EQ(call("sm_com_call(" + std::to_string(plain) + ", 'Echo', 40000)"), "3:40000");
}

TEST_F(ComWine, FieldsPassedByReferenceTakeWhatTheMethodLeft) {
  fwtest::add_field(s, 1, 1, 20, 1, "word");
  fwtest::add_field(s, 2, 1, 20, 1, "number");
  fwtest::add_field(s, 3, 1, 20, 1, "name");
  make_current(s);
  int id = server();
  sm_n_putfield("word", "ab");
  EXPECT_EQ(call("sm_com_call(" + std::to_string(id) + ", 'Twice', word)"), "");
  EXPECT_EQ(field("word"), "abab");
  EXPECT_EQ(call("sm_com_call(" + std::to_string(id) + ", 'GetPair', number, name)"), "");
  EXPECT_EQ(field("number"), "7");
  EXPECT_EQ(field("name"), "seven");
}

// Counts the task-memory blocks made and not yet freed while it is
// registered (SAFEARRAYs live in task memory).
struct LiveBlocks : IMallocSpy {
  long live = 0;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T n) override { return n; }
  void *STDMETHODCALLTYPE PostAlloc(void *p) override {
    if (p) ++live;
    return p;
  }
  void *STDMETHODCALLTYPE PreFree(void *p, BOOL spied) override {
    if (p && spied) --live;
    return p;
  }
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void *p, SIZE_T n, void **out, BOOL) override {
    *out = p;
    return n;
  }
  void *STDMETHODCALLTYPE PostRealloc(void *p, BOOL) override { return p; }
  void *STDMETHODCALLTYPE PreGetSize(void *p, BOOL) override { return p; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T n, BOOL) override { return n; }
  void *STDMETHODCALLTYPE PreDidAlloc(void *p, BOOL) override { return p; }
  int STDMETHODCALLTYPE PostDidAlloc(void *, BOOL, int actual) override { return actual; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}
};

// A byte string is an array of bytes: it reaches a declared array, by value
// or by reference, and nothing is left behind; a reference of another type
// cannot hold it and is refused before the component is called.
TEST_F(ComWine, ByteStringsGoAsArraysOfBytes) {
  int id = server();
  const std::string sid = std::to_string(id);
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'ByteSum', @bytearray('ab'))"), "195") << shown();
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'ByteSumRef', @bytearray('abc'))"), "294") << shown();
  EXPECT_EQ(sm_com_result(), 0);
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'Twice', @bytearray('ab'))"), "<null>");
  EXPECT_EQ(sm_com_result(), static_cast<int>(E_INVALIDARG));
  // Undeclared, the array goes as it is.
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'TypeOf', @bytearray('ab'))"), std::to_string(VT_ARRAY | VT_UI1));

  LiveBlocks spy;
  ASSERT_EQ(CoRegisterMallocSpy(&spy), S_OK);
  SAFEARRAY *probe = SafeArrayCreateVector(VT_UI1, 0, 1);
  const bool seen = spy.live > 0;
  SafeArrayDestroy(probe);
  const long before = spy.live;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call("sm_com_call(" + sid + ", 'ByteSum', @bytearray('ab'))"), "195");
    EXPECT_EQ(call("sm_com_call(" + sid + ", 'ByteSumRef', @bytearray('ab'))"), "195");
  }
  const long after = spy.live;
  CoRevokeMallocSpy();
  if (!seen) GTEST_SKIP() << "arrays are not made in task memory here";
  EXPECT_EQ(after, before) << "blocks left behind";
}

// "@obj(n)" put to a property: an interface where one is declared or none
// is known, refused before any call where the property is text.
TEST_F(ComWine, AnObjectPutToATextPropertyIsRefusedBeforeTheCall) {
  int id = server();
  int item = std::atoi(get(id, "Item").c_str());
  ASSERT_GT(item, 0);
  ASSERT_EQ(sm_com_set_property(id, "Text", "before"), 0);
  const std::string value = "@obj(" + std::to_string(item) + ")";
  EXPECT_NE(sm_com_set_property(id, "Text", value.c_str()), 0);
  EXPECT_EQ(sm_com_result(), static_cast<int>(E_INVALIDARG));
  EXPECT_EQ(get(id, "Text"), "before");
  // A text that only begins like the form stays text.
  EXPECT_EQ(sm_com_set_property(id, "Text", "@obj"), 0);
  EXPECT_EQ(get(id, "Text"), "@obj");
}

// "@obj(n)" as a method argument: the object's interface reaches the
// component, by value where an interface is declared and by reference in a
// VARIANT; an id that names no object fails before the call.
TEST_F(ComWine, ObjectsPassAsMethodArguments) {
  const std::string sid = std::to_string(server());
  const int item = std::atoi(get(std::atoi(sid.c_str()), "Item").c_str());
  ASSERT_GT(item, 0);
  ASSERT_EQ(sm_com_set_property(item, "Name", "boxed"), 0);
  const std::string obj = "@obj(" + std::to_string(item) + ")";
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'NameOf', " + obj + ")"), "boxed") << shown();
  EXPECT_EQ(sm_com_result(), 0);
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'TypeOf', " + obj + ")"), std::to_string(VT_DISPATCH | VT_BYREF));
  EXPECT_EQ(call("sm_com_call(" + sid + ", 'NameOf', @obj(" + std::to_string(item + 1000) + "))"), "<null>");
  // The object is still the same one afterwards.
  EXPECT_EQ(get(item, "Name"), "boxed");
}

TEST_F(ComWine, ExceptionsAndFaultsBecomeTheStatus) {
  int id = server();
  sm_com_onerror("record_handler");
  EXPECT_EQ(call("sm_com_call(" + std::to_string(id) + ", 'Fail', 'it broke: `here`')"), "<null>");
  EXPECT_EQ(sm_com_result(), static_cast<int>(0x80040201));
  EXPECT_STREQ(sm_com_result_msg(), "it broke: `here`");
  ASSERT_FALSE(fwtest::handler_calls().empty());
  EXPECT_EQ(fwtest::handler_calls().back(), "record_handler -2147220991 `0x80040201` `it broke: \\`here\\``");
  // A component that faults: the call fails and the engine runs on.
  EXPECT_EQ(call("sm_com_call(" + std::to_string(id) + ", 'Crash')"), "<null>");
  EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_EXCEPTION));
  EXPECT_EQ(get(id, "ClassName"), "Server");
  // Without a handler the message line shows the code and the text.
  sm_com_onerror(nullptr);
  messages().clear();
  call("sm_com_call(" + std::to_string(id) + ", 'Fail', 'second')");
  EXPECT_NE(shown().find("0x80040201"), std::string::npos) << shown();
  EXPECT_NE(shown().find("second"), std::string::npos) << shown();
}

// Event handlers: installed control functions that record their call text
// and act on the event.
std::vector<std::string> &events() {
  static std::vector<std::string> v;
  return v;
}
std::string g_action;
int g_delete_id = 0;

int on_event(const char *text) {
  events().push_back(text);
  if (g_action == "receive") {
    events().push_back(std::to_string(sm_com_receive_args("(code, count)")));
    events().push_back(std::to_string(sm_com_receive_args("(code, count)")));
  } else if (g_action == "return") {
    events().push_back(std::to_string(sm_com_return_args("('yes', 1)")));
  } else if (g_action == "unclosed") {
    events().push_back(std::to_string(sm_com_receive_args("(code, count")));
  } else if (g_action == "destroy") {
    sm_obj_delete_id(g_delete_id);
    events().push_back("deleted");
  } else if (g_action == "frozen") {
    const char *v = sm_com_get_property(g_delete_id, "Frozen");
    events().push_back(v ? v : "<null>");
  }
  return 0;
}

class ComEvents : public ComWine {
 protected:
  void SetUp() override {
    ComWine::SetUp();
    events().clear();
    g_action.clear();
    install(CONTROL_FUNC, {fw::script::testing::row("on_event", fw::script::reg_fn(&on_event))});
  }
};

TEST_F(ComEvents, HandlersGetTheArgumentsAsEscapedTexts) {
  int id = server();
  EXPECT_EQ(sm_com_set_handler(id, "named", "on_event"), 0);  // names ignore case
  EXPECT_EQ(sm_com_set_handler(id, "Missing", "on_event"), -1);
  EXPECT_EQ(sm_com_result(), static_cast<int>(DISP_E_MEMBERNOTFOUND));
  call("sm_com_call(" + std::to_string(id) + ", 'FireNamed', 'a:b', 5)");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0], "on_event `a:b` `5`");  // the escaped colon is not expanded
}

// A script procedure as handler runs with colon expansion: a colon or a
// backquote in an argument reaches it as it stands.
TEST_F(ComEvents, AScriptHandlerGetsTheArgumentsAsTheyStand) {
  module("proc on_script_event\n  parms text, n\n  global seen\n  seen = text\n  return 0\n", "ev");
  int id = server();
  EXPECT_EQ(sm_com_set_handler(id, "Named", "on_script_event"), 0);
  for (const char *text : {"a:b", "p:q: r", "`e`"}) {
    call("sm_com_call(" + std::to_string(id) + ", 'FireNamed', '" + text + "', 5)");
    EXPECT_EQ(global("seen"), text) << shown();
  }
}

TEST_F(ComEvents, ReceivingShortAndLongIntoFieldsTwice) {
  fwtest::add_field(s, 1, 1, 10, 1, "code");
  fwtest::add_field(s, 2, 1, 10, 1, "count");
  make_current(s);
  int id = server();
  ASSERT_EQ(sm_com_set_handler(id, "Changed", "on_event"), 0);
  g_action = "receive";
  call("sm_com_call(" + std::to_string(id) + ", 'FireChanged', -3, 100000)");
  EXPECT_EQ(events(), (std::vector<std::string>{"on_event `-3` `100000`", "1", "1"}));
  EXPECT_EQ(field("code"), "-3");
  EXPECT_EQ(field("count"), "100000");
  // Outside a handler there is nothing to receive.
  EXPECT_EQ(sm_com_receive_args("(code)"), 0);
  g_action = "unclosed";
  events().clear();
  call("sm_com_call(" + std::to_string(id) + ", 'FireChanged', 1, 2)");
  EXPECT_EQ(events().back(), "32890");
}

TEST_F(ComEvents, ReturnedValuesReachByReferenceParameters) {
  int id = server();
  ASSERT_EQ(sm_com_set_handler(id, "Asking", "on_event"), 0);
  g_action = "return";
  EXPECT_EQ(call("sm_com_call(" + std::to_string(id) + ", 'FireAsking', 'maybe')"), "yes|-1");
  EXPECT_EQ(events()[0], "on_event `maybe` `0`");
  EXPECT_EQ(events()[1], "1");
}

TEST_F(ComEvents, DestroyingTheObjectInsideItsHandler) {
  int id = server();
  ASSERT_EQ(sm_com_set_handler(id, "Changed", "on_event"), 0);
  g_action = "destroy";
  g_delete_id = id;
  call("sm_com_call(" + std::to_string(id) + ", 'FireChanged', 1, 2)");
  EXPECT_EQ(events().back(), "deleted");
  EXPECT_EQ(obj_id_lookup(PROP_SPACE_API, id), nullptr);
  // The engine runs on with a new object.
  EXPECT_GT(server(), 0);
}

// The ActiveX container double: one control made from the test control
// class, its automation objects listed here.
struct Container {
  fld_record *field = nullptr;
  com_object_wrapper *head = nullptr;
  com_event_sink *sink = nullptr;
  IUnknown *control = nullptr;
  std::vector<int> ops;
} g_box;

int container_double(int op, ax_container_request *r) {
  g_box.ops.push_back(op);
  switch (op) {
    case AX_OP_QUERY_CONTROL:
      return g_box.control->QueryInterface(*static_cast<const IID *>(r->iid), r->out);
    case AX_OP_MAIN_OBJECT: r->result = g_box.head; return 0;
    case AX_OP_SET_HEAD: g_box.head = static_cast<com_object_wrapper *>(r->result); return 0;
    case AX_OP_OBJECT_ID: {
      r->id = com_wrapper_id_for(g_box.field, static_cast<VARIANT *>(r->variant), g_box.head);
      return 0;
    }
    case AX_OP_SET_HANDLER: r->result = g_box.sink; return 0;
    case AX_OP_QUERY_SITE: {
      // The site hands out the control's event sink for its events.
      IDispatch *so = g_box.sink ? reinterpret_cast<IDispatch *>(g_box.sink->sink) : nullptr;
      if (!so) return E_NOINTERFACE;
      so->AddRef();
      *r->out = so;
      return S_OK;
    }
    default: return 0;
  }
}

class ComActiveX : public ComEvents {
 protected:
  void SetUp() override {
    ComEvents::SetUp();
    g_box = Container{};
    g_box.field = fwtest::add_field(s, 5, 1, 20, 1, "ctl", WT_ACTIVEX);
    ax_container_hook = container_double;
    for (const char *rec : {"(color)Colour=0", "(bool)Enabled=0", "(int)Count=0", "Text=none"})
      ext_edit_put(&g_box.field->ext, AX_EDIT_TYPE, AX_EDIT_KEY, 99, rec, static_cast<int>(std::strlen(rec)));
    com_ax_register_field_props(g_box.field);
    CLSID clsid;
    ASSERT_EQ(com_clsid_from_text("6f1c2a10-4b7d-4c1e-8a90-000000000011", &clsid), 1);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void **>(&g_box.control)), S_OK);
    IDispatch *d = nullptr;
    ASSERT_EQ(g_box.control->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&d)), S_OK);
    g_box.head = com_wrapper_attach_new(g_box.field, d);
    IOleControl *oc = nullptr;
    g_box.control->QueryInterface(IID_IOleControl, reinterpret_cast<void **>(&oc));
    g_box.sink = com_sink_new(g_box.control, oc, g_box.field);
    ASSERT_EQ(com_sink_connect(g_box.sink), S_OK);
    if (oc) oc->Release();
    id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, g_box.field);
  }
  void TearDown() override {
    com_sink_release(g_box.sink);
    while (g_box.head) com_wrapper_delete(g_box.head);
    if (g_box.control) g_box.control->Release();
    ComEvents::TearDown();
  }
  int id = 0;
};

TEST_F(ComActiveX, PropertiesAreReadAndWrittenOnTheLiveControl) {
  EXPECT_EQ(sm_com_set_property(id, "Colour", "#FF0000"), 0);
  EXPECT_EQ(get(id, "Colour"), "255/0/0");
  EXPECT_EQ(sm_ax_get_prop(id, "Count"), std::string("0"));
  EXPECT_EQ(sm_ax_set_prop(id, "Count", "12"), 0);
  EXPECT_EQ(sm_ax_set_prop(id, "Enabled", "1"), 0);
  // The live control has them, and so has the stored record.
  int main_id = g_box.head->id;
  EXPECT_EQ(get(main_id, "Colour"), "255");
  EXPECT_EQ(get(main_id, "Count"), "12");
  EXPECT_EQ(get(main_id, "Enabled"), "-1");
  int len = 0;
  const uint8_t *rec = ext_edit_find_nth(&g_box.field->ext, AX_EDIT_TYPE, AX_EDIT_KEY, 1, &len);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec), static_cast<size_t>(len)), "(color)Colour=255");
  // A member the stored records do not name goes to the control directly.
  EXPECT_EQ(get(id, "ClassName"), "Control");
  void *p = nullptr;
  EXPECT_EQ(sm_com_QueryInterface(id, IID_IOleControl, &p), S_OK);
  if (p) static_cast<IUnknown *>(p)->Release();
}

TEST_F(ComActiveX, EventsAreFrozenAroundAHandler) {
  ASSERT_EQ(sm_ax_set_handler(id, "Changed", "on_event"), 0);
  g_action = "frozen";
  g_delete_id = g_box.head->id;
  call("sm_com_call(" + std::to_string(g_box.head->id) + ", 'FireChanged', 1, 2)");
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[1], "1");  // frozen once while the handler ran
  EXPECT_EQ(get(g_box.head->id, "Frozen"), "0");
  // The container heard the event begin and end.
  EXPECT_NE(std::find(g_box.ops.begin(), g_box.ops.end(), AX_OP_EVENT_BEGIN), g_box.ops.end());
  EXPECT_NE(std::find(g_box.ops.begin(), g_box.ops.end(), AX_OP_EVENT_END), g_box.ops.end());
}

}  // namespace
