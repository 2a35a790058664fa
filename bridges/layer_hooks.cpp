// Filling the slots through which the screen objects and the property layer
// reach the object API and the ActiveX properties, and the report writer
// asks which widgets carry XML data and writes its XML output.
#include "bridges/layer_hooks.h"

#include "bridges/com/ax_props.h"
#include "bridges/com/com_init.h"
#include "bridges/com/object_api.h"
#include "bridges/objects/obj_listing.h"
#include "bridges/xml/html_helpers.h"
#include "bridges/xml/xml_writer.h"
#include "mswin/activex/mw_com_services.h"
#include "mswin/mswin.h"
#include "report/engine/rw_widgets.h"
#include "screen/component_hooks.h"
#include "screen/properties/property_registry.h"

extern "C" void bridges_fill_layer_hooks(void) {
  scr_components.destroy = obj_system_destroy;
  scr_components.current_system = obj_current_system_number;
  scr_components.set_current_system = obj_set_current_system;
  scr_components.activex_field = com_ax_register_field_props;
  scr_components.free_listing = obj_listing_free;
  prop_ax_desc_hook = com_ax_prop_hook;
  prop_ax_name_hook = com_ax_prop_id_of;
  prop_ax_valid_hook = com_ax_prop_id_valid;
  mw_com_init = com_init;
  mw_com.parse_assignment = com_ax_parse_assignment;
#ifdef _WIN32
  com_fill_driver_services();
#endif
  rw_xml_value_hook = xml_obj_has_value;
  xml_fill_report_writer_hooks();
  html_fill_report_helper_hooks();
}
