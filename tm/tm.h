// Transaction manager: the services start-up calls.
#pragma once
extern "C" {
int dm_dbi6_init(void);
}
