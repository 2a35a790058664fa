// What the DDE files share among themselves (Windows only).
#pragma once

#include <windows.h>
#include <ddeml.h>

#include <string>

struct scr_record;

namespace fw::dde {

extern const char *const kSection;  // "Stelmaran Dde"
// A key of the section, as a copy; the ini file's path.
std::string ini(const char *key, const char *def);
const char *ini_path();
bool executive_busy();

HSZ dde_make_hsz(const char *text);
void dde_free_hsz(HSZ h);  // null is ignored
std::string dde_hsz_text(HSZ h);
// Records in the engine's trace what a peer was refused ("DDE refused:
// ..."), or what was done otherwise than it asked ("DDE: ...").
void trace_refusal(const std::string &what);
void trace_note(const std::string &what);

// The screen on the window stack, top down, whose file name is the name
// (without regard to case); null when none.
scr_record *open_screen(const std::string &name);

// Server handlers of the callback.
BOOL dde_srv_connect(bool same_instance, HSZ service, HSZ topic);
void dde_srv_connect_confirm(HSZ topic, HCONV conv);
void dde_srv_disconnect(HCONV conv);
HDDEDATA dde_srv_request(HSZ topic, HSZ item, UINT format);
UINT dde_srv_poke(HDDEDATA data, HSZ topic, HSZ item, UINT format);
UINT dde_srv_execute(HDDEDATA data);
BOOL dde_srv_advise(UINT type, UINT format, HCONV conv, HSZ topic, HSZ item);
void srv_free_all();

}  // namespace fw::dde
