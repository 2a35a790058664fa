// Screen menus and the status line: what the screen properties ask of the
// menu manager and the message line.
#pragma once

#include "display/menus.h"

extern "C" {
// Forgets the cached status-line state and redisplays the status line.
void mline_force_status(void);
}
