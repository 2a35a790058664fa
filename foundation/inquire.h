// Global settings and inquiry.
#pragma once

#define I_NODISP 0  // the no-display setting

extern "C" {
int sm_inquire(int code);
int sm_iset(int code, int value);  // returns the previous value
}
