// Script modules: loading, the loaded, public and screen lists, and finding
// the procedure a call names.
//
// A module comes from a compiled module file (type 11, a loose file or a
// library member), from a source text file, from text in memory or in a
// field, or from a screen's or field's own edits (source lines 40 with an
// optional compiled form of edits 53 and 54). "include" statements pull
// other modules in, at most nine deep.
#pragma once

#include <cstdint>

#include "script/vorl_records.h"

#define SM_NOFILE 32850
#define SM_FILEIO 32874
#define SM_1VORL_ERR 32880
#define SM_VORLATCH 32883
#define SM_VORLFORM 32900
#define SM_NOCOMPILE 32909

extern "C" {

// Loads each blank-separated name (quoted names allowed) into the loaded
// list; a name already there is only held again. 0, or -1 at the first name
// that cannot be loaded.
int sm_vorlload(const char *names);
// The same for the public list; each newly loaded module is started (its
// top-level code runs).
int sm_vorlpublic(const char *names);
// A public module of source text in memory (length <= 0: up to the zero
// byte), named by a single name. 0 or -1.
int sm_d_vorlpublic(const char *text, int length, const char *name);
// A public module of the text of a field or script variable: a word-wrapped
// field's text, else occurrences 1 to the last used one. 0 or -1.
int sm_n_vorlpublic(const char *item, const char *name);
// Releases each named module (loaded list first, then public); a module no
// frame uses any more is freed. 0, SM_NOARGS reading a name, or SM_MALLOC.
int sm_vorlunload(const char *names);

// Reads the procedure name at the start of the call text and finds it (the
// calling frame's module, the screen's module, the public modules, the
// loaded list, else a module of that name loaded for the call). 0 with the
// result in the run time's lookup record, or a message number (shown unless
// quiet).
int vorl_find_proc(const char *call, int quiet);
// Loads a module by name without putting it in a list: compiled object
// first, then source text. 0 with the procedures and the kind, or a message
// number (shown unless quiet).
int vorl_load(const char *name, int quiet, vorl_proc **module, int *kind);
// Compiles the module held in an edit list (a screen's or field's): its
// compiled form (edits 53, 54) when it has one, else its source lines (edits
// 40). The name is the module's name in messages. 0 or a message number (a
// compile error is shown and gives SM_NOCOMPILE).
int vorl_edits_module(const uint8_t *edits, const char *name, vorl_proc **module);
// Shows a module error unless quiet: the message text followed by
// " (" name ") " when no script runs or plain is asked, else with the
// running statement's context. Silent unless a module is being read or a
// procedure runs. Returns code.
int vorl_module_error(int code, const char *text, int quiet, int plain);

}  // extern "C"

namespace fw::script {
// Frees an entry of any list with its procedures and instance.
void module_entry_free(vorl_module *m);
// Releases one use of a list entry; frees it when no frame uses it and it is
// not held. `screen` marks a screen-module entry.
void module_release(vorl_module *m);
// Unloads every list (tests and shutdown).
void modules_clear();
}  // namespace fw::script
