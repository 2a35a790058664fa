// DDE start and end, the one DDEML callback, string handles, the advise of
// changed fields and the switch functions.
#include <windows.h>
#include <ddeml.h>

#include <string>
#include <vector>

#include "foundation/hooks/events.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "mswin/dde/dde_internal.h"
#include "mswin/dde/dde_rules.h"
#include "mswin/dde/mw_dde.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "pi/pi_field.h"
#include "screen/objects.h"

namespace fw::dde {

// Holds the state that both the server and client sides of DDE lean on, and routes DDEML's
// transactions to them. dde_start puts the instance into the shared dde_state; the string handle
// helpers and the advise posting read it from there and do nothing while it is unset. Inbound
// traffic enters through dde_callback, which hands it to a server handler or to dde_client_data.
// Outbound field changes go through dde_post_advise and come back to the same callback as requests
// for the data. dde_stop undoes dde_start and detaches the state.
const char *const kSection = "Stelmaran Dde";

const char *ini_path() {
  const char *path = mw_globals_get()->ini_path;
  return path ? path : cfg_ini_name();
}

// Read into a buffer of its own: the driver's reader hands out one shared
// buffer, which a callback must not overwrite under its caller.
std::string ini(const char *key, const char *def) {
  std::vector<char> buffer(4096);
  const int n = rt_profile_string(kSection, key, def ? def : "", buffer.data(), static_cast<int>(buffer.size()),
                                  ini_path());
  // A zero or negative count gives an empty string, so a failed read never becomes a huge length.
  return std::string(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
}

bool executive_busy() { return sm_inquire(I_INXFORM) != 0; }

// Gives null without an instance or text, so callers must test the result. The caller owns the
// handle and returns it through dde_free_hsz.
HSZ dde_make_hsz(const char *text) {
  dde_state *d = dde_state_get();
  if (!d || !d->instance || !text) return nullptr;
  return DdeCreateStringHandleA(d->instance, text, d->code_page);
}

// Needs the instance that made the handle, so every handle has to be freed before DdeUninitialize
// runs.
void dde_free_hsz(HSZ h) {
  dde_state *d = dde_state_get();
  if (d && d->instance && h) DdeFreeStringHandle(d->instance, h);
}

std::string dde_hsz_text(HSZ h) {
  dde_state *d = dde_state_get();
  if (!d || !d->instance || !h) return {};
  // The first query only measures, without the NUL. For "ABC" n is 3, the buffer gets 4 characters
  // so the terminator fits, and the resize cuts it back to 3.
  const DWORD n = DdeQueryStringA(d->instance, h, nullptr, 0, d->code_page);
  std::string s(n + 1, '\0');
  DdeQueryStringA(d->instance, h, s.data(), n + 1, d->code_page);
  s.resize(n);
  return s;
}

// A refusal goes to the engine's trace (a control-string record of its
// own), never to a message the user must answer while the peer waits.
namespace {
// Takes the text by value because the hook is given a writable pointer to it.
void trace(std::string text) {
  if (!exe_event_hook) return;
  exe_event_hook(EXE_EV_CTRL, 0, text.data(), 0);
  exe_event_hook(EXE_EV_CTRL, 1, nullptr, 0);
}
}  // namespace

void trace_refusal(const std::string &what) { trace("DDE refused: " + what); }
void trace_note(const std::string &what) { trace("DDE: " + what); }

namespace {

HDDEDATA CALLBACK dde_callback(UINT type, UINT format, HCONV conv, HSZ hsz1, HSZ hsz2, HDDEDATA data, ULONG_PTR word1,
                           ULONG_PTR word2) {
  switch (type) {
    // Here hsz1 is the topic and hsz2 the service, so they are swapped to fit the handler's order.
    // A nonzero word2 means the peer is this same instance.
    case XTYP_CONNECT: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(dde_srv_connect(word2 != 0, hsz2, hsz1)));
    case XTYP_CONNECT_CONFIRM: dde_srv_connect_confirm(hsz1, conv); return nullptr;
    case XTYP_DISCONNECT:
      // The conversation may belong to either side, so both are told. The client side only clears
      // its handle and keeps the links, which lets a later connect reuse the record.
      dde_srv_disconnect(conv);
      dde_client_disconnected(conv);
      return nullptr;
    case XTYP_REQUEST:
    // An advise loop's call for fresh data is answered just like a plain request.
    case XTYP_ADVREQ: return dde_srv_request(hsz1, hsz2, format);
    case XTYP_POKE: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(dde_srv_poke(data, hsz1, hsz2, format)));
    case XTYP_EXECUTE: return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(dde_srv_execute(data)));
    case XTYP_ADVSTART:
    case XTYP_ADVSTOP:
      return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(dde_srv_advise(type, format, conv, hsz1, hsz2)));
    case XTYP_ADVDATA:
    case XTYP_XACT_COMPLETE: return static_cast<HDDEDATA>(dde_client_data(type, hsz1, hsz2, conv, data, word1));
    default: return nullptr;
  }
}

}  // namespace
}  // namespace fw::dde

using namespace fw::dde;

extern "C" {

dde_state *dde_state_get(void) { return static_cast<dde_state *>(mw_globals_get()->dde_data); }

int dde_start(void) {
  dde_state *d = dde_state_get();
  if (!d) return 0;
  DWORD instance = 0;
  if (DdeInitializeA(&instance, dde_callback, APPCMD_FILTERINITS, 0) != DMLERR_NO_ERROR) return 0;
  // Must be stored before the service name is made: dde_make_hsz returns null without it.
  d->instance = instance;
  d->code_page = CP_WINANSI;
  // The service is the application's name, without the ini file's folder.
  const char *app = mw_globals_get()->app_name;
  const std::string service(file_part(app && *app ? app : "formwork"));
  d->service = dde_make_hsz(service.c_str());
  DdeNameService(d->instance, static_cast<HSZ>(d->service), nullptr, DNS_REGISTER);
  d->xltable_format = RegisterClipboardFormatA("XLTABLE");
  d->link_format = RegisterClipboardFormatA("Link");
  // The comparison is exact, so "off" in lower case leaves the side switched on.
  if (ini("DdeServer", "On") == "Off") d->server_off = 1;
  if (ini("DdeClient", "On") == "Off") d->client_off = 1;
  return 1;
}

void dde_stop(void) {
  dde_state *d = dde_state_get();
  if (!d) return;
  if (d->instance) {
    // Conversations and string handles go first, while the instance they belong to still exists.
    dde_client_free_all();
    srv_free_all();
    DdeNameService(d->instance, static_cast<HSZ>(d->service), nullptr, DNS_UNREGISTER);
    dde_free_hsz(static_cast<HSZ>(d->service));
    DdeUninitialize(d->instance);
  }
  // Cleared before the memory is freed, so that later callers of dde_state_get see null and not a
  // dangling pointer.
  mw_globals_get()->dde_data = nullptr;
  sm_ffree(d);
}

// Sends no value itself: DDEML answers the post with an XTYP_ADVREQ to dde_callback for the advise
// loops on this topic and item. The topic is the screen's name without its folder.
void dde_post_advise(const char *screen, const char *field) {
  dde_state *d = dde_state_get();
  if (!d || !d->instance || !screen || !field || !*screen || !*field) return;
  HSZ topic = dde_make_hsz(std::string(file_part(screen)).c_str());
  HSZ item = dde_make_hsz(field);
  if (topic && item) DdePostAdvise(d->instance, topic, item);
  dde_free_hsz(topic);
  dde_free_hsz(item);
}

// A widget's text changed: the advise loops on its field hear of it.
void dde_server_field_changed(mw_field_rec *f) {
  if (!f || !f->record || executive_busy()) return;
  fld_element *e = f->record->element;
  if (!e || !e->field || !e->field->screen) return;
  const char *name = pi_field_name(e->field);
  if (!name || !*name) return;
  dde_post_advise(e->field->screen->name, name);
}

int sm_dde_server_on(void) {
  if (dde_state *d = dde_state_get()) d->server_off = 0;
  return 0;
}
int sm_dde_server_off(void) {
  if (dde_state *d = dde_state_get()) d->server_off = 1;
  return 0;
}
int sm_dde_client_on(void) {
  if (dde_state *d = dde_state_get()) d->client_off = 0;
  return 0;
}
int sm_dde_client_off(void) {
  if (dde_state *d = dde_state_get()) d->client_off = 1;
  return 0;
}

}  // extern "C"
