// Global variables of the script language.
#pragma once
extern "C" {
void vorl_global_table_init(void);  // makes sure the bucket table exists
}
