// Date fields: a field's text checked against its date format and written
// back in that format.
#include "display/display.h"
#include "executive/executive.h"
#include "executive/input_loop.h"
#include "foundation/datetime.h"
#include "screen/edits.h"

extern "C" {

int rt_date_field_check(const char *text, int field, int occurrence, const char *format) {
  bool system_default = fld_edit_num(field, ED_SDATETIME) != nullptr;
  if (rt_date_parse(format, text) != 0) {
    sm_o_gofield(field, occurrence);
    sm_fquiet_err(system_default ? SM_SYSDATE : SM_DATFRM, nullptr);
    return -1;
  }
  if (rt_date_validate() != 0 || rt_time_validate() != 0) {
    sm_o_gofield(field, occurrence);
    sm_fquiet_err(system_default ? SM_DATCLR : SM_DATINV, nullptr);
    return -2;
  }
  sm_o_putfield(field, occurrence, rt_date_format(format));
  return 0;
}

}  // extern "C"
