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
#include "foundation/registers.h"
#include "foundation/streams/streams.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_splitters.h"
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

// The core's screen-object service of slot 6 and the state words of slots
// 30 and 32-34 stay null: the support library reads none of them. The
// driver's own slots (48-55: the form window's
// destroy step, its image cache, its window tests and its globals) are
// filled when it registers its window classes.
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
    &core_editor_flag,
    nullptr,
    nullptr,
    nullptr,
    entry(pi_window_is_below),
    entry(pi_current_screen),
    entry(pi_screen_design_mode),
    entry(pi_translate_text),
    entry(pi_units_to_driver),
    entry(pi_splitter_install),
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
