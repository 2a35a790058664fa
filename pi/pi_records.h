// What every presentation record shares: it hangs on its core object as the
// extension record of tag 4, and keeps one word for the driver's own record
// of that object (made by the driver's create or attach op, freed by the
// matching detach or destroy op).
#pragma once

#include "screen/objects.h"

enum { PI_RECORD_TAG = 4 };

struct pi_record_head {
  ext_node ext;       // tag PI_RECORD_TAG on the object's chain
  void *driver_data;  // the driver's record, null while it has none
};

extern "C" {
// The driver's record of a presentation record; null for null.
void *pi_get_driver_data(const void *record);
void pi_set_driver_data(void *record, void *driver_record);
}
