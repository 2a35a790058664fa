// Presentation interface: starting the presentation layer. The hook slots it
// fills are declared with the foundation (foundation/hooks/presentation.h).
#pragma once

#include "foundation/hooks/presentation.h"

extern "C" {

// Takes "-ini name" (or "/ini name") out of the arguments and sets the
// initialisation file name from it.
void pi_take_ini_option(int *argc, char **argv);

// Starts the presentation layer: driver, terminal hook, notification hook.
int sm_pi_setup(int *argc, char ***argv);

}
