// Global variables of the script language.
#include "script/vorl_globals.h"
extern "C" {
// PENDING: script global variables (the bucket table of vorl_var_find).
void vorl_global_table_init(void) {}
}
