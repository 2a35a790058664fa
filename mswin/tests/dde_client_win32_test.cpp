// The DDE client against a peer in a thread of its own (its own DDEML
// instance and message loop, as another program has): a hot link brings
// the value the peer posts next, link after link. The peer's DDEML posts an
// acknowledgement after each request's data besides, as some servers do.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <dde.h>
#include <ddeml.h>

#include <gtest/gtest.h>

#include <string>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "mswin/dde/mw_dde.h"
#include "pi/pi_field.h"
#include "screen/objects.h"

namespace {

enum { MSG_POST_VALUE = WM_APP + 1, MSG_QUIT = WM_APP + 2 };

// The peer serves the item "cell" of the topic "book" as the service
// "peer".
struct Peer {
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE posted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = nullptr;
  DWORD thread_id = 0;
  DWORD instance = 0;
  HSZ topic = nullptr, item = nullptr;
  std::string value = "v1";
};
Peer *g_peer = nullptr;  // the one peer of the running test

std::string text_of(HSZ h) {
  char buffer[64] = "";
  DdeQueryStringA(g_peer->instance, h, buffer, sizeof buffer, CP_WINANSI);
  return buffer;
}

HDDEDATA CALLBACK peer_callback(UINT type, UINT format, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(text_of(hsz1) == "book"));
    case XTYP_REQUEST:
    case XTYP_ADVREQ:
      if (format != CF_TEXT || text_of(hsz2) != "cell") return nullptr;
      return DdeCreateDataHandle(g_peer->instance, reinterpret_cast<BYTE *>(g_peer->value.data()),
                                 static_cast<DWORD>(g_peer->value.size() + 1), 0, hsz2, CF_TEXT, 0);
    case XTYP_ADVSTART:
      return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(format == CF_TEXT && text_of(hsz2) == "cell"));
    default: return nullptr;
  }
}

DWORD WINAPI peer_main(void *) {
  Peer &p = *g_peer;
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the test posts to it
  if (DdeInitializeA(&p.instance, peer_callback, CBF_FAIL_SELFCONNECTIONS, 0) != DMLERR_NO_ERROR) {
    SetEvent(p.started);
    return 1;
  }
  HSZ service = DdeCreateStringHandleA(p.instance, "peer", CP_WINANSI);
  p.topic = DdeCreateStringHandleA(p.instance, "book", CP_WINANSI);
  p.item = DdeCreateStringHandleA(p.instance, "cell", CP_WINANSI);
  DdeNameService(p.instance, service, nullptr, DNS_REGISTER);
  SetEvent(p.started);
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    if (m.hwnd == nullptr && m.message == MSG_QUIT) break;
    if (m.hwnd == nullptr && m.message == MSG_POST_VALUE) {
      p.value = "v2";
      DdePostAdvise(p.instance, p.topic, p.item);
      SetEvent(p.posted);
      continue;
    }
    DispatchMessageA(&m);
  }
  DdeNameService(p.instance, service, nullptr, DNS_UNREGISTER);
  for (HSZ h : {service, p.topic, p.item}) DdeFreeStringHandle(p.instance, h);
  DdeUninitialize(p.instance);
  return 0;
}

class DdeClient : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::measuring_driver));
    ASSERT_NE(dde_state_get(), nullptr);
    ASSERT_NE(dde_state_get()->instance, 0u) << "DDE did not start";
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("mwtexts"));
    g_peer = &peer_;
    peer_.thread = CreateThread(nullptr, 0, peer_main, nullptr, 0, &peer_.thread_id);
    ASSERT_NE(peer_.thread, nullptr);
    WaitForSingleObject(peer_.started, INFINITE);
    ASSERT_NE(peer_.instance, 0u) << "the peer's DDE did not start";
  }
  // The engine's conversations end first: the peer answers their ends.
  void TearDown() override {
    ScreenTest::TearDown();
    if (peer_.thread) {
      PostThreadMessageA(peer_.thread_id, MSG_QUIT, 0, 0);
      WaitForSingleObject(peer_.thread, INFINITE);
      CloseHandle(peer_.thread);
    }
    for (HANDLE h : {peer_.started, peer_.posted}) CloseHandle(h);
    g_peer = nullptr;
  }
  static std::string value(const char *name) {
    char buffer[64] = {};
    sm_getfield(buffer, sm_n_fldno(name));
    return buffer;
  }
  // Runs the DDE messages that reached the engine, in their order.
  static void run_dde_messages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) DispatchMessageA(&m);
  }

  Peer peer_;
};

// Whether the stray acknowledgement is still waiting when the client's next
// transaction starts depends on the two threads' timing: link after link
// meets both orders.
TEST_F(DdeClient, AHotLinkBringsThePeersNextValueLinkAfterLink) {
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE(round);
    ResetEvent(peer_.posted);
    peer_.value = "v1";
    ASSERT_EQ(sm_dde_client_connect_hot("peer", "book", "cell", "single"), 1);
    EXPECT_EQ(value("single"), "v1");
    PostThreadMessageA(peer_.thread_id, MSG_POST_VALUE, 0, 0);
    WaitForSingleObject(peer_.posted, INFINITE);
    run_dde_messages();
    EXPECT_EQ(value("single"), "v2");
    EXPECT_EQ(sm_dde_client_disconnect("peer", "book", "cell", "single"), 1);
    run_dde_messages();
  }
}

}  // namespace
