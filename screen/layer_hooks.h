// What the screen objects lend the layers below them.
#pragma once

extern "C" {
// Fills the foundation's slots that the screen objects answer (the colour
// file a setup names, the memory form table the object open looks at).
// Start-up calls it first.
void scr_fill_layer_hooks(void);
}
