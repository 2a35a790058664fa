// The DDE server: other programs read, write and follow the fields of the
// open screens (topic: a screen's file name; item: a field's name), and
// may ask for an allowed procedure to run. Every handler is called from
// the one DDEML callback, on the engine's thread.
#include <windows.h>
#include <ddeml.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/field_editing.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/inquire_screen.h"
#include "executive/ctrl_strings.h"
#include "executive/local_data_blocks.h"
#include "executive/screen_open.h"
#include "foundation/inquire.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "mswin/dde/dde_internal.h"
#include "mswin/dde/dde_rules.h"
#include "mswin/dde/mw_dde.h"
#include "mswin/mw_globals.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fw::dde {
namespace {

struct advise_item {
  std::string item;
  advise_item *next;
};

// One accepted conversation, newest first in the state's list.
struct dde_server_conv {
  HCONV conversation;
  std::string topic_text;  // as the client gave it, ampersands included
  std::string topic_name;  // after the ampersands
  advise_item *advises;
  dde_server_conv *next;
};

dde_server_conv *&conversations() {
  static dde_server_conv *none = nullptr;
  dde_state *d = dde_state_get();
  return d ? reinterpret_cast<dde_server_conv *&>(d->server_convs) : none;
}

bool same_nocase(const std::string &a, const std::string &b) { return _stricmp(a.c_str(), b.c_str()) == 0; }

std::string screen_file(scr_record *s) {
  const char *name = s ? pi_screen_name(s) : nullptr;
  return std::string(file_part(name ? name : ""));
}

// Makes a screen current for the moment; the previous one comes back when
// the guard goes, so a peer never moves the user to another screen.
struct ScreenVisit {
  bool pushed = false;
  explicit ScreenVisit(scr_record *s) {
    if (s && s != pi_current_screen()) pushed = pi_fake_wselect(0, s) >= 0;
  }
  ~ScreenVisit() {
    if (pushed) pi_fake_wselect(0, nullptr);
  }
  ScreenVisit(const ScreenVisit &) = delete;
  ScreenVisit &operator=(const ScreenVisit &) = delete;
};

// The element of a field of the current screen, or null.
fld_element *element_named(scr_record *s, const std::string &field) {
  const int n = sm_n_fldno(field.c_str());
  return n > 0 ? pi_screen_element(s, n) : nullptr;
}

// A field shown masked (BLANK, or a password character) is never served.
bool masked(fld_element *e) {
  const uint32_t attr = e->attr ? e->attr : pi_field_default_attribute(e);
  if (attr & DA_BLANK) return true;
  int len = 0;
  return ext_edit_data(&e->field->ext, ED_MASK_CHAR, &len) != nullptr;
}

// Whether other programs may reach the field of the screen (current now):
// named in "DdeItems", present, not masked.
bool field_served(scr_record *s, const std::string &field, const char *what) {
  const std::string screen = screen_file(s);
  if (!item_allowed(ini("DdeItems", ""), screen, field)) {
    trace_refusal(std::string(what) + " of " + screen + "!" + field + ": not in DdeItems");
    return false;
  }
  fld_element *e = element_named(s, field);
  if (!e) {
    trace_refusal(std::string(what) + " of " + screen + "!" + field + ": no such field");
    return false;
  }
  if (masked(e)) {
    trace_refusal(std::string(what) + " of " + screen + "!" + field + ": the field is masked");
    return false;
  }
  return true;
}

int field_length(const std::string &field) {
  const int shift = sm_n_finquire(field.c_str(), FD_SHLENG);
  return shift > 0 ? shift : sm_n_finquire(field.c_str(), FD_LENG);
}

// Occurrence i of a field of the current screen; false when it cannot be
// read.
bool read_occurrence(const std::string &field, int i, int length, std::string *value) {
  std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
  if (sm_i_getfield(buffer.data(), field.c_str(), i) < 0) return false;
  value->assign(buffer.data());
  return true;
}

UINT poke_text(HDDEDATA data, std::string *text) {
  DWORD size = 0;
  const BYTE *bytes = DdeAccessData(data, &size);
  if (!bytes) return 0;
  text->assign(reinterpret_cast<const char *>(bytes), size);
  DdeUnaccessData(data);
  return 1;
}

}  // namespace

scr_record *open_screen(const std::string &name) {
  for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s))
    if (same_nocase(screen_file(s), name)) return s;
  return nullptr;
}

BOOL dde_srv_connect(bool same_instance, HSZ service, HSZ topic) {
  dde_state *d = dde_state_get();
  if (!d || same_instance || d->server_off || !topic || executive_busy()) return FALSE;
  if (DdeCmpStringHandles(service, static_cast<HSZ>(d->service)) != 0) return FALSE;
  const std::string text = dde_hsz_text(topic);
  const int prefix = topic_prefix(text);
  const std::string name = text.substr(static_cast<size_t>(prefix));
  if (name.empty()) return FALSE;
  // A screen already open is the topic; nothing is opened for it.
  if (open_screen(name)) return TRUE;
  // Opening a screen may replace the user's base form: only those the ini
  // file names, and never while the client is linking.
  if (!list_has(ini("DdeOpenScreens", ""), name)) {
    trace_refusal("connection to " + text + ": not open and not in DdeOpenScreens");
    return FALSE;
  }
  if (d->client_linking) return FALSE;
  if (prefix > 0) return sm_jwindow(text.c_str()) == 0 ? TRUE : FALSE;
  return sm_r_form(name.c_str()) == 0 ? TRUE : FALSE;
}

void dde_srv_connect_confirm(HSZ topic, HCONV conv) {
  auto *c = new (std::nothrow) dde_server_conv{};
  if (!c) return;
  c->conversation = conv;
  c->topic_text = dde_hsz_text(topic);
  c->topic_name = c->topic_text.substr(static_cast<size_t>(topic_prefix(c->topic_text)));
  c->next = conversations();
  conversations() = c;
}

void free_advises(dde_server_conv *c) {
  while (advise_item *a = c->advises) {
    c->advises = a->next;
    delete a;
  }
}

void dde_srv_disconnect(HCONV conv) {
  for (dde_server_conv **p = &conversations(); *p; p = &(*p)->next) {
    if ((*p)->conversation != conv) continue;
    dde_server_conv *c = *p;
    *p = c->next;
    free_advises(c);
    delete c;
    return;
  }
}

void srv_free_all() {
  while (dde_server_conv *c = conversations()) {
    conversations() = c->next;
    free_advises(c);
    delete c;
  }
}

namespace {

// The answer to a request of a field of screen s; *message is the message
// to show for a failure of the engine's own (not of the peer's names).
HDDEDATA request_field(dde_state *d, scr_record *s, const std::string &what, const std::string &field, HSZ item,
                       UINT format, int *message) {
  ScreenVisit visit(s);
  if (!field_served(s, field, "request")) return nullptr;
  const int count = sm_n_max_occur(field.c_str());
  const int length = count > 0 ? field_length(field) : 0;
  if (count <= 0 || length <= 0) {
    trace_refusal(what + ": invalid field information");
    return nullptr;
  }
  const bool xltable = format != CF_TEXT;
  const request_answer answer = answer_request(xltable, count, [&](int i, std::string *value) {
    return read_occurrence(field, i, length, value);
  });
  if (answer.message) {
    trace_refusal(what + (answer.message == MSG_OUT_OF_MEMORY ? ": out of memory" : ": an occurrence cannot be read"));
    *message = answer.message;
    return nullptr;
  }
  if (answer.block.empty()) {
    trace_refusal(what + ": too large for the XLTABLE format");
    return nullptr;
  }
  HDDEDATA h = DdeCreateDataHandle(d->instance, const_cast<BYTE *>(answer.block.data()),
                                   static_cast<DWORD>(answer.block.size()), 0, item,
                                   xltable ? d->xltable_format : CF_TEXT, 0);
  if (!h && DdeGetLastError(d->instance) == DMLERR_MEMORY_ERROR) {
    trace_refusal(what + ": out of memory");
    *message = MSG_OUT_OF_MEMORY;
  }
  return h;
}

}  // namespace

HDDEDATA dde_srv_request(HSZ topic, HSZ item, UINT format) {
  dde_state *d = dde_state_get();
  if (!d || !topic || !item) return nullptr;
  const std::string field = dde_hsz_text(item), text = dde_hsz_text(topic);
  const std::string name = text.substr(static_cast<size_t>(topic_prefix(text)));
  if (format != CF_TEXT && format != d->xltable_format) return nullptr;
  const std::string what = "request of " + text + "!" + field;
  scr_record *s = open_screen(name);
  // No message box for what the peer names: it would hold the user until
  // it is answered.
  if (!s) {
    trace_refusal(what + ": the topic is not open");
    return nullptr;
  }
  int message = 0;
  HDDEDATA h = request_field(d, s, what, field, item, format, &message);
  // The engine's own failures are shown, once the user's screen is back.
  if (message) sm_fqui_msg(message, nullptr);
  return h;
}

UINT dde_srv_poke(HDDEDATA data, HSZ topic, HSZ item, UINT format) {
  std::string bytes;
  // Only text is written into fields.
  if (!data || format != CF_TEXT || !poke_text(data, &bytes)) return DDE_FNOTPROCESSED;
  const std::string field = dde_hsz_text(item), text = dde_hsz_text(topic);
  const std::string name = text.substr(static_cast<size_t>(topic_prefix(text)));
  scr_record *s = open_screen(name);
  if (!s) {
    trace_refusal("poke of " + text + "!" + field + ": the topic is not open");
    return DDE_FNOTPROCESSED;
  }
  {
    ScreenVisit visit(s);
    if (!field_served(s, field, "poke")) return DDE_FNOTPROCESSED;
  }
  const std::string what = "poke of " + text + "!" + field;
  switch (dde_write_field_data(bytes.data(), bytes.size(), field.c_str(), s, 1)) {
    case DDE_WRITE_STORED: return DDE_FACK;
    case DDE_WRITE_CLIENT_OFF:
      // Switched off by the application: the data is taken and dropped.
      trace_note(what + ": acknowledged, nothing stored while received data is switched off");
      return DDE_FACK;
    case DDE_WRITE_BUSY: trace_refusal(what + ": the engine is busy"); return DDE_FNOTPROCESSED;
    case DDE_WRITE_NO_SCREEN: trace_refusal(what + ": the screen is no longer open"); return DDE_FNOTPROCESSED;
    case DDE_WRITE_NOT_FIT:
      trace_refusal(what + ": a piece is longer than the field or breaks its character edit; nothing stored");
      return DDE_FNOTPROCESSED;
    default: trace_refusal(what + ": no such field"); return DDE_FNOTPROCESSED;
  }
}

UINT dde_srv_execute(HDDEDATA data) {
  if (!data) return DDE_FNOTPROCESSED;
  std::string command;
  if (!poke_text(data, &command)) return DDE_FNOTPROCESSED;
  command = command.substr(0, command.find('\0'));
  while (!command.empty() && (command.back() == '\r' || command.back() == '\n')) command.pop_back();
  // Another program's text is never run as it stands: execute is off
  // unless the ini file turns it on, and then only listed procedures run.
  if (ini("DdeExecute", "Off") != "On") {
    trace_refusal("execute of \"" + command + "\": execute is off (DdeExecute)");
    return DDE_FNOTPROCESSED;
  }
  if (!execute_allowed(command, ini("DdeExecuteProcedures", ""))) {
    trace_refusal("execute of \"" + command + "\": not a procedure DdeExecuteProcedures lists");
    return DDE_FNOTPROCESSED;
  }
  // The peer's texts reach the procedure as sent, not colon-expanded.
  const std::string text = execute_text(command);
  if (text.empty()) {
    trace_refusal("execute of \"" + command + "\": too long for a control string");
    return DDE_FNOTPROCESSED;
  }
  return pi_queue_ctrl_string(text.c_str()) >= 0 ? DDE_FACK : DDE_FNOTPROCESSED;
}

BOOL dde_srv_advise(UINT type, UINT format, HCONV conv, HSZ topic, HSZ item) {
  dde_server_conv *c = conversations();
  while (c && c->conversation != conv) c = c->next;
  const std::string field = dde_hsz_text(item);
  if (type == XTYP_ADVSTOP) {
    if (!c) return TRUE;
    for (advise_item **p = &c->advises; *p; p = &(*p)->next) {
      if ((*p)->item != field) continue;
      advise_item *a = *p;
      *p = a->next;
      delete a;
      break;
    }
    return TRUE;
  }
  dde_state *d = dde_state_get();
  if (!d || (format != CF_TEXT && format != d->xltable_format)) return FALSE;
  // An advise loop reads the field at every change: the same rules as a request.
  const std::string text = dde_hsz_text(topic);
  scr_record *s = open_screen(text.substr(static_cast<size_t>(topic_prefix(text))));
  if (!s) return FALSE;
  {
    ScreenVisit visit(s);
    if (!field_served(s, field, "advise")) return FALSE;
  }
  if (c) c->advises = new (std::nothrow) advise_item{field, c->advises};
  return TRUE;
}

}  // namespace fw::dde

using namespace fw::dde;

extern "C" {

int dde_write_field_data(const char *data, size_t size, const char *field, scr_record *screen, int all_or_nothing) {
  dde_state *d = dde_state_get();
  if (!d || !data || !field) return DDE_WRITE_NO_FIELD;
  if (executive_busy()) return DDE_WRITE_BUSY;
  if (d->client_off) return DDE_WRITE_CLIENT_OFF;
  if (!screen || !pi_screen_on_stack(screen)) return DDE_WRITE_NO_SCREEN;
  scr_record *ldb_block = nullptr;
  int ldb_field = 0;
  const bool in_ldb = ldb_find_field(field, &ldb_block, &ldb_field) > 0;
  const bool top = screen == pi_window_stack_top();
  ScreenVisit visit(screen);
  const int count = sm_n_max_occur(field);
  if (count < 1) return DDE_WRITE_NO_FIELD;
  const std::vector<std::string> pieces = split_received(data, size, count);
  if (all_or_nothing) {
    fld_element *e = element_named(screen, field);
    if (!e) return DDE_WRITE_NO_FIELD;
    const int length = field_length(field);
    const int filter = e->eflags[0] & EF0_FILTER;
    for (const std::string &p : pieces)
      if (!piece_fits(p, length, filter, edit_decimal_symbol(e))) return DDE_WRITE_NOT_FIT;
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int occurrence = static_cast<int>(i) + 1;
    sm_i_putfield(field, occurrence, pieces[i].c_str());
    // A local data block's field of a screen below the top is stored again
    // through the current context, so the block receives it.
    if (in_ldb && !top && visit.pushed) {
      pi_fake_wselect(0, nullptr);
      sm_i_putfield(field, occurrence, pieces[i].c_str());
      pi_fake_wselect(0, screen);
    }
  }
  return DDE_WRITE_STORED;
}

int dde_srv_topic_advised(const char *screen) {
  if (!screen) return 0;
  const std::string name(file_part(screen));
  for (dde_server_conv *c = conversations(); c; c = c->next) {
    if (!c->advises || _stricmp(c->topic_name.c_str(), name.c_str()) != 0) continue;
    if (executive_busy()) return 1;
    HWND frame = static_cast<HWND>(mw_globals_get()->frame);
    HWND active = GetActiveWindow();
    if (frame && (!active || GetWindowThreadProcessId(active, nullptr) != GetWindowThreadProcessId(frame, nullptr))) {
      SetActiveWindow(frame);
      SetCapture(frame);
      ReleaseCapture();
    }
    return 1;
  }
  return 0;
}

}  // extern "C"
