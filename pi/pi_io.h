// The presentation layer's terminal hook: every wait of the core becomes a
// loop over the driver's event step; keys come from the input queue with
// their packets; the presentation keys are carried out when the core hands
// them back (PI_N_KEY).
#pragma once

#include <cstdint>

extern "C" {

// The hook installed in the core's terminal slot (codes PI_IO_*; above 11
// nothing). Code 5 takes its tick count (100 ms, -1 for ever, 0 poll) in arg.
int pi_io_hook(int code, int arg, void *data);
// Flushes the deferred work and steps the driver while it has work.
int pi_pump_events(void);
// As pi_pump_events, telling the driver about the top form first and
// flushing after every step (PI_N_FLUSH).
int pi_event_drain(void);
// The next key (waiting for ever), its packet in the current slot; with raw
// 0 a next-occurrence key inside a packet run reads as NL.
int pi_get_key(int raw);
// Waits up to `ticks` (as code 5) for a key; 1 when one is ready.
int pi_wait_input(int ticks);
// 1 when a key other than packet framing waits; framing keys at the head
// are taken and carried out.
int pi_input_ready(void);
// The four data words of the current slot when it holds that key, else null.
intptr_t *pi_packet_data(int key);
// PI_N_KEY: carries out a presentation key; the key the core is to process
// further, 0 when nothing is left to do.
int pi_key_execute(int key);
// PI_N_KEY_PENDING: 1 when the current packet run continues.
int pi_key_pending(void);
// 1 inside a packet run.
int pi_in_packet(void);
// Ends a run: the insert mode it changed goes back, the state is zeroed.
void pi_packet_reset(void);

}
