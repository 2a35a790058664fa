// Message catalog: message numbers to texts.
#pragma once

extern "C" {
// The text of a message number, or null when no loaded set has it.
const char *sm_msg_get(int number);
// The text of a message number, or null when it has none.
const char *sm_msgfind(int number);
}

struct cfile;
extern "C" {
// Whether the set with these class letters and number is loaded.
int sm_msg_hastype(const char *letters, int set);
// Loads one message set from an open message file.
int msg_load_set(struct cfile *stream, const char *letters, int set);
}
