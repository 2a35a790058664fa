// Script modules: loading compiled modules as public modules.
#pragma once
extern "C" {
// Loads a script module (file or library member) as a public module; negative on failure.
int sm_vorlpublic(const char *name);
}
