// Form executive: the services the rest of the engine calls.
#pragma once

extern "C" {
// Run-time options 0-91: returns the old value and stores `value`, or only
// queries when value is 0xFFFF; -1 for an option outside 0-91.
int sm_option(int option, int value);
// Number of windows above the base form; -1 without a screen.
int sm_wcount(void);
// Moves the cursor to an occurrence of a field on the current screen
// (occurrence 0: the field itself); -1 for a bad field or occurrence.
int sm_o_gofield(int field, int occurrence);
// Stores text into an occurrence of a field; 0, or -1 no such item or refused.
int sm_o_putfield(int field, int occurrence, const char *text);
}

// Run-time option numbers read outside the executive.
#define DA_CENTBREAK 45   // century break of two-digit years
#define OCTAL_SUPPORT 88  // 1: a leading 0 means octal
