// Database manager: the services start-up calls.
#pragma once

extern "C" {
int dm_dbi_init(void);    // sets start-up bit 3 and installs the database-interface hook
int dm_dbi_init_2(void);  // second initialisation step
int dm_init(const char *engine, void *support, int integer, const char *text);
}
