// Stand-ins for the widget routines of later driver topics.
#include "mswin/widgets/kinds_pending.h"

extern "C" {

// PENDING: Windows DDE client (the hot link of a named field made again).
void *dde_client_relink(mw_field_rec *, const char *, scr_record *) { return nullptr; }
// PENDING: Windows DDE client (the field's links and advise registrations
// ended when its record goes).
void dde_client_field_gone(mw_field_rec *) {}
// PENDING: Windows DDE server (DdePostAdvise for the field's item).
void dde_server_field_changed(mw_field_rec *) {}

}  // extern "C"
