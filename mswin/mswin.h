// Windows display driver: the services start-up calls.
#pragma once
extern "C" {
int sm_pi_mw_setup(void);
void sm_mw_save_main_args(void *instance, void *previous, char *command_line, int show);
}
