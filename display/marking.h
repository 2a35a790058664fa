// Character display: marking screen cells for redisplay (see display.h).
#pragma once

#include "display/display.h"
#include "screen/objects.h"

// Steps of the marking pass, shared with the refresh.
int fd_field_step(fld_record *field, bool full);
void fd_uncover_element(fld_element *element);

extern "C" {
// Clears an element's redisplay mark; with a mode other than -1 frees the
// display texts laid over it; then clears its covered mark.
void disp_element_uncover(fld_element *element, int mode);
}
