// Stand-ins for the driver routines not built yet.
#include "mswin/mw_forms.h"
#include "mswin/mw_pending.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_slider.h"
#include "mswin/mswin.h"


extern "C" {

// PENDING: Windows driver help hook test of the presentation layer (pi_help_hook_installed).
int mw_help_hook_installed(void) { return 0; }
// PENDING: Windows DDE server (dde_srv_topic_advised): no conversation is
// served yet, so no topic has advise items.
int dde_srv_topic_advised(const char *) { return 0; }
// PENDING: Windows driver DDE (dde_start).
int dde_start(void) { return 0; }
// PENDING: Windows driver DDE (dde_stop).
void dde_stop(void) {}
// PENDING: Windows driver test agent (qap_start).
int qap_start(void) { return -1; }
// PENDING: Windows driver test agent (qap_stop).
void qap_stop(void) {}
// The slider and chart classes; PENDING: Windows driver ActiveX container
// (ax_register_class).
int mw_register_other_classes(void *instance) {
  mw_statusbar_register_class(instance);
  mw_slider_register_class(nullptr, instance);
  wc_chart_register_class(instance);
  return 0;
}
// PENDING: Windows driver ActiveX container (the control that takes a message).
int mw_ax_offer(void *) { return 0; }

// The driver's entries in its support library's services table.

// The driver's script functions of later topics.
// PENDING: Windows driver script functions (sm_com_load_picture).
int sm_com_load_picture(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_connect_cold).
int sm_dde_client_connect_cold(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_connect_hot).
int sm_dde_client_connect_hot(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_connect_warm).
int sm_dde_client_connect_warm(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_disconnect).
int sm_dde_client_disconnect(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_off).
int sm_dde_client_off(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_on).
int sm_dde_client_on(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_paste_link_cold).
int sm_dde_client_paste_link_cold(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_paste_link_hot).
int sm_dde_client_paste_link_hot(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_paste_link_warm).
int sm_dde_client_paste_link_warm(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_client_request).
int sm_dde_client_request(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_execute).
int sm_dde_execute(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_poke).
int sm_dde_poke(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_server_off).
int sm_dde_server_off(void) { return 0; }
// PENDING: Windows driver script functions (sm_dde_server_on).
int sm_dde_server_on(void) { return 0; }
}  // extern "C"

