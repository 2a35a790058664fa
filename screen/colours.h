// Colours and the colour file.
#pragma once
extern "C" {
// Reads the colour file into the colour tables, replacing the previous ones; 0 or -1.
int colmap_load(const char *name);
}
