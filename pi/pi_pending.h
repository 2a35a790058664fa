// Handlers of the presentation layer that later work fills in. Each is a
// stand-in with the least behaviour (answers 0, does nothing; the record
// lookups answer null), marked PENDING with the function that replaces it;
// the dispatcher and the input code call them where the finished layer will.
#pragma once

#include <string>
#include <vector>

namespace fw::pi {
// While recording is on (tests turn it on), the names of the stand-ins
// called, in order.
std::vector<std::string> &pending_calls();
bool &pending_recording();
void pending_note(const char *name);
}  // namespace fw::pi

#include "pi/pi_colors.h"
#include "pi/pi_edit.h"
#include "pi/pi_menus.h"
#include "pi/pi_status.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/pi_mouse.h"
#include "pi/pi_updates.h"

extern "C" {

// mouse driver: pi_mouse.h

// layout, measuring, sorting by position: pi/layout/pi_layout.h

// window geometry: pi/layout/pi_layout.h

// object bounds: pi/layout/pi_layout.h

// message dialog and status line: pi_status.h

// menus: pi_menus.h

// field widgets, field access, option menus and selection groups: pi_field.h
// The drawing area (frame) record of a field node, null without one.

// field updates, scrolling arrays, the caret: pi_updates.h

// text editing: pi_edit.h

// form sizing: pi/layout/pi_layout.h

}
