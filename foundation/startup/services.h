// The services of the other subsystems that start-up and shutdown call.
//
// Start-up calls every subsystem's initialisation in one fixed order; it does
// so through this table so that the order can be checked with test doubles.
// The defaults call the real functions of each subsystem.
#pragma once

struct cfile;
struct com_request;

namespace fw::startup {

struct DbEngineRow {
  const char *name;
  void *support;
  int integer;
  const char *text;
};

struct Services {
  // Main routine.
  int (*fill_hooks)();  // the slots through which lower layers call up
  int (*web_register_props)();
  void (*sm_pi_mw_setup)(const char *name);
  int (*sm_pi_setup)(int *argc, char ***argv);
  int (*app_install_functions)();
  int (*sm_ldb_init)();
  int (*dm_dbi_init_2)();
  int (*dm_dbi6_init)();
  int (*web_hook_prop_callback)();
  const char *(*sm_soption)(int slot, const char *value);
  int (*sm_create_bundle)(const char *name);
  int (*sm_append_bundle_item)(const char *name);
  int (*sm_append_bundle_data)(const char *name, int item, const char *data);
  int (*sm_load_init_vorl)();
  int (*sm_jtop)(const char *screen);
  int (*sm_l_close_all)();

  // Initialisation.
  int (*dm_dbi_init)();
  const DbEngineRow *(*app_db_engines)();
  int (*sm_mncrinit6)();
  int (*sm_l_open_syslib)(const char *name);
  int (*sm_qui_msg)(const char *text);
  const char *(*sm_msg_get)(int number);
  int (*sm_mnscript_load)(int scope, const char *name);
  int (*sm_mouse_init)();
  int (*dm_init)(const char *name, void *support, int integer, const char *text);
  int (*sm_rw_gui_init)();
  int (*rw_init)();

  // Screen-manager start.
  int (*exe_set_open_hook)(int slot);  // installs the executive hook
  int (*exe_init_ctrls)();
  int (*cfg_drop_second_table)();
  int (*install_ctrl_funcs)();  // the ten built-in control functions, kind 20
  int (*lib6_register)();
  int (*lib8_register)();
  int (*io_installed)();
  int (*io)(int code, int arg, void *data);
  int (*notify_installed)();
  int (*notify)(int code, int arg, void *data);
  int (*register_chart_atexit)();
  int (*hook_filled)(int kind);  // single-hook slot of sm_install
  int (*hook_invoke)(int kind, int arg, void *data);
  int (*cfg_load_setup)();
  const char *(*cfg_failed_setup_file)();  // the setup file found damaged, or null
  const char *(*setup_value)(const char *name, int allow_prompt);
  cfile *(*open_stream)(const char *name);
  void (*close_stream)(cfile *stream);
  int (*sm_msg_hastype)(const char *letters, int set);
  int (*msg_load_set)(cfile *stream, const char *letters, int set);
  int (*video_loaded)();
  int (*keys_loaded)();
  int (*rt_gui_video_defaults)();
  int (*sm_n_vinit)(const char *name);
  int (*sm_n_keyinit)(const char *name);
  int (*disp_alloc_buffers)();
  int (*nodisp)();
  int (*set_nodisp)(int on);
  int (*display_idle)();  // busy byte cleared, status attribute 7
  int (*disp_reset_buffers)();
  int (*sbar_init)();
  void (*split_install_hook)();  // the core splitter hook, unless a driver chained one
  int (*mline_show_status)(const char *text, int attribute);
  int (*key_toggle_insert)();
  int (*key_toggle_add_mode)();
  int (*sm_delay_cursor)(int mode);
  int (*mouse_hook_installed)();
  int (*mouse_hook)(int op, void *data);
  int (*reg_install_builtins)();
  int (*xml_install_functions)();  // the XML exchange's functions, with the built-in list's prototypes
  int (*menu_driver_installed)();
  int (*set_first_row)(int row);
  int (*rt_slib_load_defaults)();  // "KERNEL32" and "USER32" through sm_slib_load
  int (*calc_char_table_init)();
  int (*chart_desc_check)();
  int (*register_core_props)();
  int (*register_pi_props)();
  int (*obj_api_init)();
  int (*mail_init)();
  int (*sm_trace)(const char *setting);
  int (*java_start)();  // the Java bridge, when SMJAVALIBRARY is set

  // Shutdown.
  int (*rw_hook_installed)();
  int (*rw_hook)(int op, int arg, void *data);
  int (*mail_term)();
  int (*java_stop)();
  int (*trc_close)();
  int (*screens_open)();
  int (*exe_close_top)(int base_allowed);
  int (*sm_mnscript_unload)(int scope, const char *name);
  int (*db_hook_installed)();
  int (*db_hook)(int op, int arg, void *data);
  int (*com_backend_installed)();
  int (*com_backend)(int op, com_request *request);
  int (*rt_slib_unload_all)();
  int (*disp_clear_screen)();
  int (*disp_set_attribute)(int attribute);
  int (*chart_hook_installed)();
  int (*chart_hook)(int op, int arg, void *data);
  int (*free_display_buffers)();
  int (*terminate_scroll_drivers)();
};

// The table in force; tests replace entries with doubles.
Services &services();
// Puts the real subsystem functions back.
void reset_services();

}  // namespace fw::startup
