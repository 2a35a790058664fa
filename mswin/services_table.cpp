// The services table of the window driver's support library.
#include "mswin/services_table.h"

#include <cstdint>

#include "display/menus.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/screen_open.h"
#include "executive/window_shrink.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/streams/streams.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"

namespace {

template <typename F>
void *entry(F *function) {
  return reinterpret_cast<void *>(function);
}

}  // namespace

extern "C" {

// Slots left null are services the engine does not have yet:
// PENDING: screen objects (the core's screen-object service, slot 6), the
// character display's core_editor_flag and the core's other state words
// (slots 30-34), the presentation layer's splitter install
// (pi_splitter_install, slot 40), the window driver's form windows (their
// destroy step, mw_screen_of_window, mw_is_mdi_child) and its image cache
// (img_release, img_get_size, img_load, img_draw).
void *mw_services_table[MW_SVC_COUNT] = {
    entry(sm_close_screen),
    entry(mem_free),
    entry(mem_alloc_or_report),
    entry(sm_ffree),
    entry(sm_fmalloc),
    entry(ext_find),
    nullptr,
    entry(ext_edit_data_keyed),
    entry(sm_i_putfield),
    entry(sm_input),
    entry(cf_error),
    entry(cf_read_u8),
    entry(cf_read_u16),
    entry(cf_read_s16),
    entry(cf_write_u8),
    entry(cf_write_u16),
    entry(cf_read),
    entry(cf_write),
    entry(sm_n_mnitem_change),
    entry(sm_n_mnitem_create),
    entry(sm_n_mnitem_delete),
    entry(sm_prop_get_int),
    entry(sm_prop_get_x_int),
    entry(sm_prop_get_x_str),
    entry(sm_prop_id),
    entry(sm_prop_set_x_int),
    entry(sm_r_at_cur),
    entry(ext_edit_set_keyed),
    entry(sm_shrink_to_fit),
    exe_current_screen_slot(),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    entry(pi_window_is_below),
    entry(pi_current_screen),
    entry(pi_screen_design_mode),
    entry(pi_translate_text),
    entry(pi_units_to_driver),
    nullptr,
    entry(pi_record_of),
    entry(pi_form_cell_size),
    entry(pi_active_form_note),
    entry(pi_unit_parse),
    entry(pi_queue_goto_form),
    entry(pi_queue_push_key),
    entry(pi_update_registry),
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    reinterpret_cast<void *>(static_cast<intptr_t>(1)),
    nullptr,
    nullptr,
};

}
