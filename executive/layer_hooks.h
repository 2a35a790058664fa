// What the executive lends the layers below it.
#pragma once

extern "C" {
// Fills the foundation's slots that the executive answers: inquiry codes of
// the current screen, the key option tables, what the trace reads of the
// form stack. Start-up calls it first.
void exe_fill_layer_hooks(void);
}
