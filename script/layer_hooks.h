// What the script layer lends the layers below it.
#pragma once

extern "C" {
// Fills the foundation's slots that the script layer answers: finding and
// calling a library's configuration-management tool, loading the script
// modules a setup lists. Start-up calls it first.
void reg_fill_layer_hooks(void);
}
