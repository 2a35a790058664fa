// The core's notifications as the presentation layer answers them.
#pragma once

extern "C" {

// The notification hook (codes PI_N_*): each code goes to its handler or
// straight to the driver as one op; a code in no row answers 0.
int pi_notify_dispatch(int code, int arg, void *data);

}
