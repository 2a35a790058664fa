// The layout of the services table that the window driver hands
// zuvmfc32.dll (mw_services_table): 60 words whose order is the library's
// interface.
#pragma once

extern "C" {

enum {
  MW_SVC_CLOSE_SCREEN = 0,        // sm_close_screen
  MW_SVC_FREE = 1,                // mem_free
  MW_SVC_ALLOC_OR_REPORT = 2,     // mem_alloc_or_report
  MW_SVC_FFREE = 3,               // sm_ffree
  MW_SVC_FMALLOC = 4,             // sm_fmalloc
  MW_SVC_EXT_FIND = 5,            // ext_find
  MW_SVC_SCREEN_OBJECT = 6,       // a screen-object service of the core
  MW_SVC_EXT_EDIT_DATA = 7,       // ext_edit_data_keyed
  MW_SVC_PUTFIELD = 8,            // sm_i_putfield
  MW_SVC_INPUT = 9,               // sm_input
  MW_SVC_STREAM_ERROR = 10,       // cf_error
  MW_SVC_READ_U8 = 11,            // cf_read_u8
  MW_SVC_READ_U16 = 12,           // cf_read_u16
  MW_SVC_READ_S16 = 13,           // cf_read_s16
  MW_SVC_WRITE_U8 = 14,           // cf_write_u8
  MW_SVC_WRITE_U16 = 15,          // cf_write_u16
  MW_SVC_READ = 16,               // cf_read
  MW_SVC_WRITE = 17,              // cf_write
  MW_SVC_MNITEM_CHANGE = 18,      // sm_n_mnitem_change
  MW_SVC_MNITEM_CREATE = 19,      // sm_n_mnitem_create
  MW_SVC_MNITEM_DELETE = 20,      // sm_n_mnitem_delete
  MW_SVC_PROP_GET_INT = 21,       // sm_prop_get_int
  MW_SVC_PROP_GET_X_INT = 22,     // sm_prop_get_x_int
  MW_SVC_PROP_GET_X_STR = 23,     // sm_prop_get_x_str
  MW_SVC_PROP_ID = 24,            // sm_prop_id
  MW_SVC_PROP_SET_X_INT = 25,     // sm_prop_set_x_int
  MW_SVC_R_AT_CUR = 26,           // sm_r_at_cur
  MW_SVC_EXT_EDIT_SET = 27,       // ext_edit_set_keyed
  MW_SVC_SHRINK_TO_FIT = 28,      // sm_shrink_to_fit
  MW_SVC_CURRENT_WINDOW = 29,     // address of the current screen word
  MW_SVC_STATE_30 = 30,           // address of a core state word
  MW_SVC_EDITOR_FLAG = 31,        // address of core_editor_flag
  MW_SVC_STATE_32 = 32,           // addresses of core state words
  MW_SVC_STATE_33 = 33,
  MW_SVC_STATE_34 = 34,
  MW_SVC_WINDOW_IS_BELOW = 35,    // pi_window_is_below
  MW_SVC_CURRENT_SCREEN = 36,     // pi_current_screen
  MW_SVC_DESIGN_MODE = 37,        // pi_screen_design_mode
  MW_SVC_TRANSLATE_TEXT = 38,     // pi_translate_text
  MW_SVC_UNITS_TO_DRIVER = 39,    // pi_units_to_driver
  MW_SVC_SPLITTER_INSTALL = 40,   // pi_splitter_install
  MW_SVC_RECORD_OF = 41,          // pi_record_of
  MW_SVC_FORM_CELL_SIZE = 42,     // pi_form_cell_size
  MW_SVC_ACTIVE_FORM_NOTE = 43,   // pi_active_form_note
  MW_SVC_UNIT_PARSE = 44,         // pi_unit_parse
  MW_SVC_QUEUE_GOTO_FORM = 45,    // pi_queue_goto_form
  MW_SVC_QUEUE_PUSH_KEY = 46,     // pi_queue_push_key
  MW_SVC_UPDATE_REGISTRY = 47,    // pi_update_registry
  MW_SVC_FORM_DESTROY = 48,       // the form window's destroy step
  MW_SVC_IMG_RELEASE = 49,        // img_release
  MW_SVC_IMG_GET_SIZE = 50,       // img_get_size
  MW_SVC_SCREEN_OF_WINDOW = 51,   // mw_screen_of_window
  MW_SVC_IS_MDI_CHILD = 52,       // mw_is_mdi_child
  MW_SVC_IMG_LOAD = 53,           // img_load
  MW_SVC_IMG_DRAW = 54,           // img_draw
  MW_SVC_GLOBALS = 55,            // the driver's globals, stored when its classes are registered
  MW_SVC_RESERVED_56 = 56,
  MW_SVC_TOOLBAR_FLAG = 57,       // the toolbar flag word: 1 at first, set by the toolbar-flag op
  MW_SVC_RESERVED_58 = 58,
  MW_SVC_RESERVED_59 = 59,
  MW_SVC_COUNT = 60
};

}
