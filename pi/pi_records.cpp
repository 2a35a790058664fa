// The driver word of presentation records.
#include "pi/pi_records.h"

extern "C" {

// Reaches the driver word by casting to the common head, so a record must begin with its
// pi_record_head.
void *pi_get_driver_data(const void *record) {
  return record ? static_cast<const pi_record_head *>(record)->driver_data : nullptr;
}

void pi_set_driver_data(void *record, void *driver_record) {
  if (record) static_cast<pi_record_head *>(record)->driver_data = driver_record;
}

}
