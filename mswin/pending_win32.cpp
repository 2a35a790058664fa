// Stand-ins for the driver routines not built yet.
#include "mswin/mw_forms.h"
#include "mswin/mw_pending.h"
#include "mswin/widgets/mw_slider.h"
#include "mswin/mswin.h"

#include <cstdio>

extern "C" {

// PENDING: Windows driver tooltips (mw_tooltip_get).
int mw_tooltip_get(void *, int) { return 0; }
// PENDING: Windows driver tooltips (mw_tooltip_set).
int mw_tooltip_set(void *, int) { return 0; }
// PENDING: Windows driver clipboard (clip_get_text).
int clip_get_text(void *, int) { return 0; }
// PENDING: Windows driver clipboard (clip_copy_selection).
int clip_copy_selection(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_popup).
int mw_menu_popup(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_remove_items).
int mw_menu_remove_items(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_redraw).
int mw_menu_redraw(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_remove).
int mw_menu_remove(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_add_item).
int mw_menu_add_item(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_install).
int mw_menu_install(void *, int) { return 0; }
// PENDING: Windows driver menus and toolbars (mw_menu_change_item).
int mw_menu_change_item(void *, int) { return 0; }
// PENDING: Windows driver tooltips (mw_tooltip_delay).
int mw_tooltip_delay(void *, int) { return 0; }
// PENDING: Windows driver status bar (mw_status_set).
int mw_status_set(void *, int) { return 0; }
// PENDING: Windows driver status bar (mw_status_sync).
int mw_status_sync(void *, int) { return 0; }
// PENDING: Windows driver status bar (mw_status_layout).
int mw_status_layout(void *, int) { return 0; }
// PENDING: Windows driver tooltips (mw_tooltips_add).
int mw_tooltips_add(void *, int) { return 0; }
// PENDING: Windows driver help (mw_help_index).
int mw_help_index(void *, int) { return 0; }
// PENDING: Windows driver charts (mw_chart_metafile).
int mw_chart_metafile(void *, int) { return 0; }
// PENDING: Windows driver charts (mw_chart_draw).
int mw_chart_draw(void *, int) { return 0; }
// PENDING: Windows driver charts (mw_charts_mark_redraw).
int mw_charts_mark_redraw(void *) { return 0; }
// PENDING: Windows driver status bar (mw_status_sync).
int mw_status_sync_now(void *) { return 0; }
// PENDING: Windows driver help hook test of the presentation layer (pi_help_hook_installed).
int mw_help_hook_installed(void) { return 0; }
// PENDING: Windows driver message output window (mw_output_collect): until
// the window exists the text goes to the standard error stream, as before.
void mw_output_collect(const char *text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}
// PENDING: Windows driver message output window (mw_output_flush).
void mw_output_flush(void) {}
// PENDING: Windows driver message output window (mw_output_close).
void mw_output_close(void) {}
// PENDING: Windows driver status bar (mw_status_bar_create).
void mw_status_bar_create(void) {}
// PENDING: Windows DDE server (dde_srv_topic_advised): no conversation is
// served yet, so no topic has advise items.
int dde_srv_topic_advised(const char *) { return 0; }
// PENDING: Windows driver DDE (dde_start).
int dde_start(void) { return 0; }
// PENDING: Windows driver DDE (dde_stop).
void dde_stop(void) {}
// PENDING: Windows driver clipboard (mw_ole_init).
int mw_ole_init(void) { return mw_ole_available() ? 0 : -1; }
// PENDING: Windows driver test agent (qap_start).
int qap_start(void) { return -1; }
// PENDING: Windows driver test agent (qap_stop).
void qap_stop(void) {}
// PENDING: Windows driver menus and toolbars (mw_menus_destroy).
void mw_menus_destroy(void) {}
// PENDING: Windows driver tooltips (wc_tooltip_destroy).
void wc_tooltip_destroy(void) {}
// PENDING: Windows driver tooltips (wc_tooltip_create).
void mw_tooltip_create(void) {}
// The slider class; PENDING: Windows driver chart window and ActiveX
// container (wc_chart_register_class, ax_register_class).
int mw_register_other_classes(void *instance) {
  mw_slider_register_class(nullptr, instance);
  return 0;
}
// PENDING: Windows driver menus and toolbars (the first menu bar).
void mw_menu_bar_first(void) {}
// PENDING: Windows driver status bar (the lock indicators).
void mw_status_lock_keys(void) {}
// PENDING: Windows driver status line of the presentation layer (its layout record).
void mw_status_layout_free(void) {}
// PENDING: Windows driver status bar (its font).
int mw_status_font_set(const char *) { return 0; }
// PENDING: Windows driver text selection (the selection test of Delete).
int mw_selection_delete_applies(void) { return 0; }
// PENDING: Windows driver menus and toolbars (the menu mnemonic table).
int mw_mnemonic_entry(int) { return 0; }
// PENDING: Windows driver menus (help on the menu item the frame remembered).
int mw_menu_help(void) { return 0; }
// PENDING: Windows driver help (sm_mw_winhelp_hook).
int sm_mw_winhelp_hook(const char *) { return -1; }
// PENDING: Windows driver ActiveX container (the control that takes a message).
int mw_ax_offer(void *) { return 0; }

// The driver's entries in its support library's services table.

// The driver's script functions of later topics.
// PENDING: Windows driver script functions (sm_com_load_picture).
int sm_com_load_picture(void) { return 0; }
// PENDING: Windows driver script functions (sm_mail_widget).
int sm_mail_widget(void) { return 0; }
// PENDING: Windows driver script functions (sm_n_mail_widget).
int sm_n_mail_widget(void) { return 0; }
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
// PENDING: Windows driver script functions (sm_mw_get_client_wnd).
int sm_mw_get_client_wnd(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_get_cmd_show).
int sm_mw_get_cmd_show(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_get_frame_wnd).
int sm_mw_get_frame_wnd(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_get_instance).
int sm_mw_get_instance(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_get_prev_instance).
int sm_mw_get_prev_instance(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_widget).
int sm_mw_widget(void) { return 0; }
// PENDING: Windows driver script functions (sm_mwn_widget).
int sm_mwn_widget(void) { return 0; }
// PENDING: Windows driver script functions (sm_mwe_widget).
int sm_mwe_widget(void) { return 0; }
// PENDING: Windows driver script functions (sm_mw_PrintScreen).
int sm_mw_PrintScreen(void) { return 0; }
// PENDING: Windows driver script functions (sm_n_PiMwCopyToClipboard).
int sm_n_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_i_PiMwCopyToClipboard).
int sm_i_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_ii_PiMwCopyToClipboard).
int sm_ii_PiMwCopyToClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_n_PiMwPasteFromClipboard).
int sm_n_PiMwPasteFromClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_i_PiMwPasteFromClipboard).
int sm_i_PiMwPasteFromClipboard(void) { return 0; }
// PENDING: Windows driver script functions (sm_ii_PiMwPasteFromClipboard).
int sm_ii_PiMwPasteFromClipboard(void) { return 0; }
}  // extern "C"

