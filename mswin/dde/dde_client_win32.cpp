// The DDE client: fields linked to items of other programs' topics, hot
// (every change written into the field), warm (the user is told) or cold
// (filled when asked), and pokes and executes sent to them. One client
// conversation per service and topic is shared by every field linked there.
#include <windows.h>
#include <ddeml.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "foundation/memory.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/dde/dde_internal.h"
#include "mswin/dde/dde_rules.h"
#include "mswin/dde/mw_dde.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "screen/objects.h"

namespace fw::dde {
namespace {

constexpr DWORD kTimeout = 5000;  // every synchronous client transaction
enum { OP_CONNECT = 1, OP_DISCONNECT = 2, OP_REQUEST = 3 };

// One linked field of a client conversation.
struct dde_link {
  HSZ item;             // owned
  const char *field;    // the field's name (not copied)
  scr_record *screen;
  mw_field_rec *desc;   // the field's driver record, which holds the link
  dde_link *next;
};

// One per service and topic, newest first in the state's list. It holds
// one conversation (DdeConnect): Wine's DdeConnectList makes none.
struct dde_client_conv {
  HCONV conv;      // null after a failed attempt
  HSZ service;     // owned
  HSZ topic;       // owned
  dde_link *links;
  dde_client_conv *next;
};

// The program-wide link state: the last connect or paste link decides how
// data without a link of its own mode is treated.
struct ClientState {
  int mode = MW_DDE_HOT;     // current link mode
  bool cold_pending = false; // a cold link waits for its data
};
ClientState &client() {
  static ClientState *s = new ClientState;  // never destroyed: the driver's exit clean-up runs late
  return *s;
}

dde_client_conv *&convs() {
  static dde_client_conv *none = nullptr;
  dde_state *d = dde_state_get();
  return d ? reinterpret_cast<dde_client_conv *&>(d->client_convs) : none;
}


dde_client_conv *conv_find(HSZ service, HSZ topic) {
  for (dde_client_conv *c = convs(); c; c = c->next)
    if (DdeCmpStringHandles(c->service, service) == 0 && DdeCmpStringHandles(c->topic, topic) == 0) return c;
  return nullptr;
}

dde_client_conv *conv_find(const char *service, const char *topic) {
  HSZ s = dde_make_hsz(service), t = dde_make_hsz(topic);
  dde_client_conv *c = s && t ? conv_find(s, t) : nullptr;
  dde_free_hsz(s);
  dde_free_hsz(t);
  return c;
}

void dde_client_conv_free(dde_client_conv *c) {
  for (dde_client_conv **p = &convs(); *p; p = &(*p)->next) {
    if (*p != c) continue;
    *p = c->next;
    break;
  }
  if (c->conv) DdeDisconnect(c->conv);
  while (dde_link *l = c->links) {
    c->links = l->next;
    dde_free_hsz(l->item);
    delete l;
  }
  dde_free_hsz(c->service);
  dde_free_hsz(c->topic);
  delete c;
}

void clear_texts(mw_field_rec *f) {
  sm_ffree(f->dde_service);
  sm_ffree(f->dde_topic);
  sm_ffree(f->dde_item);
  f->dde_service = f->dde_topic = f->dde_item = nullptr;
}

void set_texts(mw_field_rec *f, const char *service, const char *topic, const char *item) {
  char *s = sm_strdup(service), *t = sm_strdup(topic), *i = sm_strdup(item);
  clear_texts(f);
  f->dde_service = s;
  f->dde_topic = t;
  f->dde_item = i;
}

// A synchronous request of the item in CF_TEXT, written into the field.
void request_into(HCONV conv, HSZ item, const char *field, scr_record *screen) {
  HDDEDATA data = DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, XTYP_REQUEST, kTimeout, nullptr);
  if (!data) return;
  DWORD size = 0;
  if (const BYTE *bytes = DdeAccessData(data, &size)) {
    dde_write_field_data(reinterpret_cast<const char *>(bytes), size, field, screen, 0);
    DdeUnaccessData(data);
  }
  DdeFreeDataHandle(data);
}

// Sends text (with its NUL) to every conversation of the service and
// topic's client conversation; 1 only when every one acknowledged it.
int send_text(const char *service, const char *topic, const char *item, const char *text, UINT type) {
  if (!service || !*service || !topic || !text || executive_busy()) return 0;
  dde_client_conv *c = conv_find(service, topic);
  if (!c || !c->conv) return 0;
  HSZ hitem = item ? dde_make_hsz(item) : nullptr;
  DWORD result = 0;
  HDDEDATA r = DdeClientTransaction(reinterpret_cast<BYTE *>(const_cast<char *>(text)),
                                    static_cast<DWORD>(std::strlen(text) + 1), c->conv, hitem,
                                    type == XTYP_POKE ? CF_TEXT : 0, type, kTimeout, &result);
  dde_free_hsz(hitem);
  // Only an acknowledged transaction counts as done.
  return r && (result & DDE_FACK) ? 1 : 0;
}

// The field of that name on screen s (current for the moment), its
// driver record; null when none.
mw_field_rec *field_record(scr_record *s, const char *name) {
  const int n = sm_n_fldno(name);
  fld_element *e = n > 0 ? pi_screen_element(s, n) : nullptr;
  if (!e) return nullptr;
  return mw_field_of(static_cast<pi_field_rec *>(pi_field_record(e)));
}

const char *field_name_of(mw_field_rec *f) {
  fld_element *e = f && f->record ? f->record->element : nullptr;
  return e && e->field ? pi_field_name(e->field) : nullptr;
}

int field_op(mw_field_rec *f, const char *service, const char *topic, const char *item, int mode, const char *name,
             scr_record *s, int op) {
  if (!f) return 0;
  switch (op) {
    case OP_CONNECT:
      set_texts(f, service, topic, item);
      f->dde_kind = mode;
      if (mode == MW_DDE_COLD) client().cold_pending = true;
      client().mode = mode;
      f->dde_link = dde_link_connect(f, name, s);
      return f->dde_link ? 1 : 0;
    case OP_DISCONNECT: dde_link_disconnect(f, name, s); return 1;
    case OP_REQUEST: {
      if (!f->dde_link) {
        sm_emsg("Unknown transaction type!");
        return 0;
      }
      dde_client_conv *c = conv_find(f->dde_service, f->dde_topic);
      if (!c || !c->conv) return 0;
      HSZ hitem = dde_make_hsz(f->dde_item);
      request_into(c->conv, hitem, name, s);
      dde_free_hsz(hitem);
      return 1;
    }
    default: return 0;
  }
}

// The operation on the named field of every window showing the current
// screen; the result of the last one run.
int dde_client_field_call(const char *service, const char *topic, const char *item, int mode, const char *field, int op) {
  if (executive_busy() || !field || !*field) return 0;
  scr_record *current = pi_current_screen();
  const char *current_name = current ? pi_screen_name(current) : nullptr;
  if (!current_name) return 0;
  int result = 0;
  for (scr_record *s = pi_base_window(); s; s = pi_window_above(s)) {
    const char *name = pi_screen_name(s);
    if (!name || _stricmp(name, current_name) != 0) continue;
    const bool pushed = s != pi_current_screen() && pi_fake_wselect(0, s) >= 0;
    mw_field_rec *f = field_record(s, field);
    const char *kept = field_name_of(f);  // the field's own text outlives this call
    if (f && kept && std::strcmp(kept, field) == 0) result = field_op(f, service, topic, item, mode, kept, s, op);
    if (pushed) pi_fake_wselect(0, nullptr);
  }
  return result;
}

int dde_new_data_message(const char *screen, const char *field) {
  char text[256];
  std::snprintf(text, sizeof text, "New data available for %s on %s",
                std::string(file_part(screen ? screen : "")).c_str(), field ? field : "");
  sm_d_msg_line(text, 10);
  const int n = field ? sm_e_fldno(field, 0) : 0;
  int item = 0;
  if (n <= 0) return 0;
  const char *group = sm_ftog(n + 1, &item);
  return group ? sm_select(group, item) : 0;
}

dde_client_conv *conv_of_data(HCONV conv, HSZ topic) {
  CONVINFO ci{};
  ci.cb = sizeof ci;
  if (!DdeQueryConvInfo(conv, QID_SYNC, &ci)) return nullptr;
  for (dde_client_conv *c = convs(); c; c = c->next)
    if (DdeCmpStringHandles(c->service, ci.hszServiceReq) == 0 &&
        (c->conv == conv || DdeCmpStringHandles(c->topic, topic) == 0))
      return c;
  return nullptr;
}

HDDEDATA deliver(HCONV conv, HSZ topic, HSZ item, HDDEDATA data) {
  dde_client_conv *c = conv_of_data(conv, topic);
  if (!c) return nullptr;
  DWORD size = 0;
  const BYTE *bytes = DdeAccessData(data, &size);
  if (!bytes) return nullptr;
  for (dde_link *l = c->links; l; l = l->next) {
    if (DdeCmpStringHandles(l->item, item) != 0) continue;
    const int mode = l->desc->dde_kind;
    if (mode == MW_DDE_HOT || mode == MW_DDE_WARM || (mode == MW_DDE_COLD && client().cold_pending))
      dde_write_field_data(reinterpret_cast<const char *>(bytes), size, l->field, l->screen, 0);
    if (mode == MW_DDE_COLD) client().cold_pending = false;
  }
  DdeUnaccessData(data);
  return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

HDDEDATA notify(HCONV conv, HSZ topic, HSZ item) {
  dde_client_conv *c = conv_of_data(conv, topic);
  if (!c) return nullptr;
  for (dde_link *l = c->links; l; l = l->next) {
    if (DdeCmpStringHandles(l->item, item) != 0) continue;
    dde_state *d = dde_state_get();
    if (d && d->notify) d->notify(l->screen ? pi_screen_name(l->screen) : "", l->field);
    return reinterpret_cast<HDDEDATA>(DDE_FACK);
  }
  return nullptr;
}

// Asks the user before a link that another program put on the clipboard
// is made and kept for every later start.
bool user_allows_link(const std::string &service, const std::string &topic, const std::string &item) {
  std::string text = "Link this field to \"" + item + "\" of \"" + topic + "\" in \"" + service + "\"?";
  // Yes/No, a question, No by default.
  return sm_message_box(text.c_str(), "Paste Link", 0x4 | 0x20 | 0x100, nullptr) == 6;
}

int dde_paste_link(const char *field, int mode) {
  dde_state *d = dde_state_get();
  if (!d || !field || !*field || executive_busy()) return 0;
  scr_record *current = pi_current_screen();
  const char *current_name = current ? pi_screen_name(current) : nullptr;
  if (!current_name) return 0;
  scr_record *s = pi_base_window();
  while (s && !(pi_screen_name(s) && _stricmp(pi_screen_name(s), current_name) == 0)) s = pi_window_above(s);
  if (!s) return 0;
  const bool pushed = s != pi_current_screen() && pi_fake_wselect(0, s) >= 0;
  int result = 0;
  mw_field_rec *f = field_record(s, field);
  const char *name = field_name_of(f);
  char service[SERVICE_MAX + 2] = "", topic[TOPIC_MAX + 2] = "", item[ITEM_MAX + 2] = "";
  if (f && name && std::strcmp(name, field) == 0 &&
      dde_paste_link_clipboard(f->window, service, sizeof service, topic, sizeof topic, item, sizeof item) &&
      link_names_valid(service, topic, item) && user_allows_link(service, topic, item)) {
    client().mode = mode;
    client().cold_pending = true;
    set_texts(f, service, topic, item);
    f->dde_kind = mode;
    f->dde_link = dde_link_connect(f, name, s);
    if (f->dde_link) {
      const std::string key = link_key(pi_screen_name(s), name), value = link_value(service, topic, item);
      WritePrivateProfileStringA(kSection, key.c_str(), value.c_str(), ini_path());
      result = 1;
    }
  }
  if (pushed) pi_fake_wselect(0, nullptr);
  return result;
}

}  // namespace
}  // namespace fw::dde

using namespace fw::dde;

extern "C" {

void *dde_link_connect(mw_field_rec *f, const char *name, scr_record *screen) {
  dde_state *d = dde_state_get();
  if (!d || !d->instance || !f || !name || !f->dde_service || !f->dde_topic || !f->dde_item) return nullptr;
  const int mode = f->dde_kind;
  if (mode < MW_DDE_COLD || mode > MW_DDE_HOT) {
    sm_emsg("Unknown type of DDE link");
    return nullptr;
  }
  HSZ service = dde_make_hsz(f->dde_service), topic = dde_make_hsz(f->dde_topic), item = dde_make_hsz(f->dde_item);
  dde_client_conv *c = service && topic ? conv_find(service, topic) : nullptr;
  const bool existed = c != nullptr;
  if (!c && service && topic && item) {
    c = new (std::nothrow) dde_client_conv{nullptr, service, topic, nullptr, convs()};
    if (c) convs() = c;
  }
  HCONV conv = nullptr;
  if (c) {
    d->client_linking = 1;
    // The conversation of an earlier link serves while its partner is there.
    CONVINFO ci{};
    ci.cb = sizeof ci;
    conv = c->conv && DdeQueryConvInfo(c->conv, QID_SYNC, &ci) && (ci.wStatus & ST_CONNECTED)
               ? c->conv
               : DdeConnect(d->instance, service, topic, nullptr);
    if (conv != c->conv && c->conv) DdeDisconnect(c->conv);
  }
  if (!c || !conv) {
    if (c) c->conv = nullptr;
    d->client_linking = 0;
    if (existed || !c) {
      dde_free_hsz(service);
      dde_free_hsz(topic);
    }
    dde_free_hsz(item);
    clear_texts(f);
    return nullptr;
  }
  c->conv = conv;
  bool linked = false;
  for (dde_link *l = c->links; l; l = l->next)
    if (l->desc == f && DdeCmpStringHandles(l->item, item) == 0) linked = true;
  if (!linked) {
    if (auto *l = new (std::nothrow) dde_link{item, name, screen, f, c->links}) {
      c->links = l;
    } else {
      linked = true;  // the item handle is freed below
    }
  }
  // The advise loop starts before the item is read. Some servers post an
  // acknowledgement after a request's data besides: it would answer an
  // advise start that followed at once in its place, and the advise's own
  // answer then came unasked, which left the client without the loop (and
  // every later value of a hot link lost). No change between the two goes
  // unseen either.
  if (mode == MW_DDE_WARM || mode == MW_DDE_HOT)
    DdeClientTransaction(nullptr, 0, conv, item, CF_TEXT, mode == MW_DDE_WARM ? XTYP_ADVSTART | XTYPF_NODATA
                                                                             : XTYP_ADVSTART,
                         kTimeout, nullptr);
  request_into(conv, item, name, screen);
  if (existed) {
    dde_free_hsz(service);
    dde_free_hsz(topic);
  }
  if (linked) dde_free_hsz(item);
  return conv;
}

void *dde_link_restore(mw_field_rec *f, const char *name, scr_record *screen) {
  if (!f || !name || !screen || !pi_screen_name(screen)) return nullptr;
  const std::string key = link_key(pi_screen_name(screen), name);
  if (key.size() > INI_TEXT_MAX) return nullptr;
  const std::string value = ini(key.c_str(), "");
  std::string service, topic, item;
  // The stored value passes the checks of a pasted link again.
  if (value.empty() || !link_parse(value, &service, &topic, &item)) return nullptr;
  set_texts(f, service.c_str(), topic.c_str(), item.c_str());
  return dde_link_connect(f, name, screen);
}

void dde_link_disconnect(mw_field_rec *f, const char *, scr_record *) {
  if (!f) return;
  bool any = f->dde_link != nullptr;
  f->dde_link = nullptr;
  // Every link that names this record goes, whatever its field's name is
  // by now: the record is about to be freed or unlinked. A failed new
  // connect cleared the handle but left the old link, so look even then.
  for (dde_client_conv *c = convs(), *next = nullptr; c; c = next) {
    next = c->next;
    bool had = false;
    for (dde_link **p = &c->links; *p;) {
      if ((*p)->desc != f) {
        p = &(*p)->next;
        continue;
      }
      dde_link *l = *p;
      *p = l->next;
      dde_free_hsz(l->item);
      delete l;
      had = true;
    }
    if (had && !c->links) dde_client_conv_free(c);
    any = any || had;
  }
  if (any) clear_texts(f);
}

void dde_client_disconnected(void *conversation) {
  for (dde_client_conv *c = convs(); c; c = c->next)
    if (c->conv == conversation) c->conv = nullptr;
}

void dde_client_free_all(void) {
  while (dde_client_conv *c = convs()) dde_client_conv_free(c);
}

void *dde_client_data(unsigned type, void *topic, void *item, void *conversation, void *data, uintptr_t) {
  (void)type;
  if (!conversation) return nullptr;
  HCONV conv = static_cast<HCONV>(conversation);
  if (data && client().mode != MW_DDE_WARM) return deliver(conv, static_cast<HSZ>(topic), static_cast<HSZ>(item),
                                                           static_cast<HDDEDATA>(data));
  if (client().mode == MW_DDE_WARM) {
    dde_state *d = dde_state_get();
    if (d && !d->notify) d->notify = dde_new_data_message;
    return notify(conv, static_cast<HSZ>(topic), static_cast<HSZ>(item));
  }
  return nullptr;
}

// The widget of a named field was made: its link is made again, else the
// one kept in the ini file for its screen and field.
void *dde_client_relink(mw_field_rec *f, const char *name, scr_record *screen) {
  if (!f || !name || executive_busy()) return nullptr;
  if (f->dde_service && f->dde_topic && f->dde_item) {
    if (void *list = dde_link_connect(f, name, screen)) return list;
  }
  return dde_link_restore(f, name, screen);
}

// The field's record goes (op 0x403): its links end with it.
void dde_client_field_gone(mw_field_rec *f) {
  if (!f) return;
  dde_link_disconnect(f, nullptr, nullptr);
}

int sm_dde_client_connect_hot(const char *service, const char *topic, const char *item, const char *field) {
  return dde_client_field_call(service, topic, item, MW_DDE_HOT, field, OP_CONNECT);
}
int sm_dde_client_connect_warm(const char *service, const char *topic, const char *item, const char *field) {
  return dde_client_field_call(service, topic, item, MW_DDE_WARM, field, OP_CONNECT);
}
int sm_dde_client_connect_cold(const char *service, const char *topic, const char *item, const char *field) {
  return dde_client_field_call(service, topic, item, MW_DDE_COLD, field, OP_CONNECT);
}
int sm_dde_client_disconnect(const char *service, const char *topic, const char *item, const char *field) {
  sm_d_msg_line("", 7);
  if (dde_state *d = dde_state_get()) d->notify = nullptr;
  return dde_client_field_call(service, topic, item, 0, field, OP_DISCONNECT);
}
int sm_dde_client_request(const char *service, const char *topic, const char *item, const char *field) {
  sm_d_msg_line("", 7);
  return dde_client_field_call(service, topic, item, 0, field, OP_REQUEST);
}
int sm_dde_poke(const char *service, const char *topic, const char *item, const char *text) {
  return send_text(service, topic, item, text, XTYP_POKE);
}
int sm_dde_execute(const char *service, const char *topic, const char *command) {
  return send_text(service, topic, nullptr, command, XTYP_EXECUTE);
}
int sm_dde_client_paste_link_hot(const char *field) { return dde_paste_link(field, MW_DDE_HOT); }
int sm_dde_client_paste_link_warm(const char *field) { return dde_paste_link(field, MW_DDE_WARM); }
int sm_dde_client_paste_link_cold(const char *field) { return dde_paste_link(field, MW_DDE_COLD); }

// The clipboard's "Link" block: application, NUL, topic, NUL, item, NUL.
// The service, topic and item of the clipboard's paste link (its "Link"
// format).
int dde_paste_link_clipboard(void *window, char *service, size_t service_size, char *topic, size_t topic_size, char *item,
                       size_t item_size) {
  const UINT format = clip_link_format();
  if (!format || !OpenClipboard(static_cast<HWND>(window))) return 0;
  int ok = 0;
  if (HANDLE h = GetClipboardData(format)) {
    const SIZE_T size = GlobalSize(h);
    if (const char *p = static_cast<const char *>(GlobalLock(h))) {
      // Three texts, each ended by a NUL inside the block and shorter than its buffer.
      char *outs[3] = {service, topic, item};
      const size_t sizes[3] = {service_size, topic_size, item_size};
      size_t at = 0;
      ok = 1;
      for (int i = 0; i < 3 && ok; ++i) {
        const void *nul = at < size ? std::memchr(p + at, '\0', size - at) : nullptr;
        const size_t n = nul ? static_cast<size_t>(static_cast<const char *>(nul) - (p + at)) : 0;
        if (!nul || n + 1 >= sizes[i]) {
          ok = 0;
          break;
        }
        std::memcpy(outs[i], p + at, n + 1);
        at += n + 1;
      }
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  return ok;
}

}  // extern "C"
