// The default services table: the real functions of each subsystem.
#include "foundation/startup/services.h"

#include "app/app.h"
#include "bridges/bridges.h"
#include "bridges/xml/xml_export.h"
#include "dbms/dbms.h"
#include "display/splitters.h"
#include "display/display.h"
#include "display/work_buffers.h"
#include "executive/executive.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/library.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "foundation/startup/startup.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "foundation/trace.h"
#include "mswin/mswin.h"
#include "report/output/gui_services.h"
#ifdef _WIN32
#include "bridges/mail/mail_snapshot.h"
#include "mswin/report/gdi_driver.h"
#endif
#include "pi/pi.h"
#include "pi/pi_form_window.h"
#include "report/report.h"
#include "report/viewer/viewer.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_pi.h"
#include "script/calc.h"
#include "script/registry.h"
#include "tm/tm.h"

namespace fw::startup {

namespace {

// Start-up calls this once the terminal has been started and before disp_reset_buffers. The return
// value only fits the slot's signature.
int display_idle() {
  disp_busy[0] = 0;
  mline_status_attr = 7;
  return 0;
}

// Functions whose signature fits are assigned directly; lambdas adapt the rest by fixing
// arguments, returning 0 for calls whose result is dropped, or testing a hook pointer. A slot not
// assigned here keeps its initial value from Services{}, and most start-up code calls slots
// without a null test, so a new slot needs its line here.
Services make_defaults() {
  Services s{};
  s.fill_hooks = [] {
    rt_fill_hooks();
#ifdef _WIN32
    mail_snapshot_register();
#endif
    return 0;
  };
  s.web_register_props = web_register_props;
  s.sm_pi_mw_setup = sm_pi_mw_setup;
  s.sm_pi_setup = sm_pi_setup;
  s.app_install_functions = app_install_functions;
  s.sm_ldb_init = sm_ldb_init;
  s.dm_dbi_init_2 = dm_dbi_init_2;
  s.dm_dbi6_init = dm_dbi6_init;
  s.web_hook_prop_callback = web_hook_prop_callback;
  s.sm_soption = sm_soption;
  s.sm_create_bundle = sm_create_bundle;
  s.sm_append_bundle_item = sm_append_bundle_item;
  s.sm_append_bundle_data = sm_append_bundle_data;
  s.sm_load_init_vorl = sm_load_init_vorl;
  s.sm_jtop = sm_jtop;
  s.sm_l_close_all = sm_l_close_all;

  s.dm_dbi_init = dm_dbi_init;
  // The cast is sound only while the rows app_db_engines returns have the same layout as
  // DbEngineRow; change both together.
  s.app_db_engines = [] { return reinterpret_cast<const DbEngineRow *>(app_db_engines()); };
  s.sm_mncrinit6 = sm_mncrinit6;
  s.sm_l_open_syslib = sm_l_open_syslib;
  s.sm_qui_msg = [](const char *t) {
    sm_qui_msg(t);
    return 0;
  };
  s.sm_msg_get = sm_msg_get;
  s.sm_mnscript_load = sm_mnscript_load;
  s.sm_mouse_init = sm_mouse_init;
  s.dm_init = dm_init;
  // The report writer's GUI start, the viewer's cell size read through the
  // presentation layer.
  s.sm_rw_gui_init = [] {
    // Assigned ahead of sm_rw_gui_init, so the translation is in place for whatever that call
    // does.
    rwv_set_translate_coords(sm_translatecoords);
#ifdef _WIN32
    rwv_gui_services_install_hook = rwv_gui_services_install;
#endif
    return sm_rw_gui_init();
  };
  s.rw_init = rw_init;

  // The caller chooses only the slot; the hook function is fixed. sm_jinitcrt does this before it
  // starts the screen manager.
  s.exe_set_open_hook = [](int slot) {
    exe_set_open_hook(exe_executive_hook, slot);
    return 0;
  };
  s.exe_init_ctrls = exe_init_ctrls;
  s.cfg_drop_second_table = cfg_drop_second_table;
  s.install_ctrl_funcs = exe_install_ctrl_funcs;
  s.lib6_register = lib6_register;
  s.lib8_register = lib8_register;
  // Hook pointers are tested when the slot is called, not when the table is built, so a driver
  // installed after static initialisation is still seen. A 0 here makes rt_start_screen_manager
  // stop with code -8 before its first io call.
  s.io_installed = [] { return term_driver_hook ? 1 : 0; };
  s.io = [](int code, int arg, void *data) { return pi_io_call(code, arg, data); };
  s.notify_installed = [] { return pi_notify_hook ? 1 : 0; };
  // A missing hook and a hook that returns 0 look the same to the caller. Where the difference
  // matters, ask notify_installed first, as rt_load_video and rt_load_keys do.
  s.notify = [](int code, int arg, void *data) { return pi_notify_hook ? pi_notify_hook(code, arg, data) : 0; };
  s.register_chart_atexit = [] {
    chart_atexit_register();
    return 0;
  };
  s.hook_filled = [](int kind) { return reg_hook(kind) ? 1 : 0; };
  // The hook is looked up again by kind and passed on without a test, so callers check hook_filled
  // first.
  s.hook_invoke = [](int kind, int arg, void *data) { return reg_invoke(kind, reg_hook(kind), arg, data); };
  s.cfg_load_setup = [] { return cfg_load_setup(nullptr, 0); };
  s.cfg_failed_setup_file = cfg_failed_setup_file;
  // A start-up setting is the second table's value for the terminal type.
  s.setup_value = [](const char *name, int allow_prompt) {
    // The name becomes a slot, the slot a multi-string, and cfg_term_value picks the alternative
    // for the terminal type. With the strings "(A)x" and "(B)y" and terminal B the result is "y";
    // with terminal C and allow_prompt 0 it is null. The flag is inverted because cfg_term_value
    // takes no_prompt. Settings must be read before cfg_drop_second_table runs, which sm_jinitcrt
    // calls after the screen manager's start.
    return cfg_term_value(cfg_second_value(cfg_second_slot(name)), allow_prompt ? 0 : 1);
  };
  s.open_stream = [](const char *name) { return cf_open_object(name, CF_TYPE_MESSAGES, CF_MODE_READ); };
  s.close_stream = [](cfile *stream) { cf_close(stream, 0); };
  // The letters are ignored: the set number alone decides whether rt_load_message_set skips a
  // load.
  s.sm_msg_hastype = [](const char *letters, int set) { return sm_msg_hastype(set); };
  // The stream comes first in the slot but last in msg_load_set, and the third argument is fixed
  // at 0.
  s.msg_load_set = [](cfile *stream, const char *letters, int set) {
    return msg_load_set(letters, set, 0, stream);
  };
  s.video_loaded = video_loaded;
  s.keys_loaded = key_table_loaded;
  s.rt_gui_video_defaults = rt_gui_video_defaults;
  s.sm_n_vinit = sm_n_vinit;
  s.sm_n_keyinit = sm_n_keyinit;
  s.disp_alloc_buffers = [] {
    disp_alloc_buffers();
    return 0;
  };
  s.nodisp = [] { return sm_inquire(I_NODISP); };
  s.set_nodisp = [](int on) { return sm_iset(I_NODISP, on); };
  s.display_idle = display_idle;
  s.disp_reset_buffers = disp_reset_buffers;
  s.sbar_init = sbar_init;
  s.split_install_hook = split_install_hook;
  s.mline_show_status = mline_show_status;
  s.key_toggle_insert = key_toggle_insert;
  s.key_toggle_add_mode = key_toggle_add_mode;
  s.sm_delay_cursor = sm_delay_cursor;
  s.mouse_hook_installed = [] { return exe_mouse_hook ? 1 : 0; };
  s.mouse_hook = [](int op, void *data) { return exe_mouse_hook ? exe_mouse_hook(op, data) : 0; };
  s.reg_install_builtins = [] {
    reg_install_builtins();
    return 0;
  };
  s.xml_install_functions = xml_install_functions;
  s.menu_driver_installed = mn_display_driver_installed;
  // The slot wraps a plain variable so that start-up can set it by a call, which it does only with
  // a menu driver installed and no notify hook.
  s.set_first_row = [](int row) {
    disp_first_row = row;
    return 0;
  };
  s.rt_slib_load_defaults = [] {
    rt_slib_load_defaults();
    return 0;
  };
  s.calc_char_table_init = calc_init;
  s.chart_desc_check = chart_desc_check;
  s.register_core_props = register_core_props;
  s.register_pi_props = register_pi_props;
  s.obj_api_init = obj_api_init;
  s.mail_init = mail_init;
  s.sm_trace = sm_trace;
  s.java_start = jvm_start_configured;

  s.rw_hook_installed = [] { return rw_hook ? 1 : 0; };
  s.rw_hook = [](int op, int arg, void *data) { return rw_hook ? rw_hook(op, arg, data) : 0; };
  s.mail_term = mail_term;
  s.java_stop = jvm_stop;
  s.trc_close = trc_close;
  s.screens_open = exe_screen_count;
  s.exe_close_top = exe_close_top;
  s.sm_mnscript_unload = sm_mnscript_unload;
  s.db_hook_installed = [] { return rt_db_interface_hook() ? 1 : 0; };
  s.db_hook = [](int op, int arg, void *data) {
    // The hook is fetched once, so the pointer tested is the one called. It stays null until
    // cfg_set_db_shutdown_hook receives a non-null hook, and the result is then 0.
    rt_db_hook h = rt_db_interface_hook();
    return h ? h(op, arg, data) : 0;
  };
  s.com_backend_installed = [] { return com_backend ? 1 : 0; };
  s.com_backend = [](int op, com_request *request) { return com_backend ? com_backend(op, request) : 0; };
  s.rt_slib_unload_all = [] {
    rt_slib_unload_all();
    return 0;
  };
  s.disp_clear_screen = disp_clear_screen;
  s.disp_set_attribute = disp_set_attribute;
  s.chart_hook_installed = [] { return chart_hook ? 1 : 0; };
  s.chart_hook = [](int op, int arg, void *data) { return chart_hook ? chart_hook(op, arg, data) : 0; };
  s.free_display_buffers = disp_free_work_buffers;
  s.terminate_scroll_drivers = disp_terminate_scroll_drivers;
  return s;
}

// Built during dynamic initialisation, so a static initialiser in another source file must not
// count on the table being filled yet.
Services g_services = make_defaults();

}  // namespace

// The reference is mutable: replacing a slot through it changes the table for every later caller.
Services &services() { return g_services; }
// Assigns into the same object, so references already held stay valid and see the defaults again.
// Hooks and data owned by the subsystems are not reset.
void reset_services() { g_services = make_defaults(); }

}  // namespace fw::startup
