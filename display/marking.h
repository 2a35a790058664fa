// Character display: marking screen cells for redisplay (see display.h).
#pragma once

#include "display/display.h"
#include "screen/objects.h"

// Steps of the marking pass, shared with the refresh.
int fd_field_step(fld_record *field, bool full);
void fd_uncover_element(fld_element *element);
