// What the character display lends the layers below it.
#pragma once

extern "C" {
// Fills the foundation's slots that the display answers: showing messages
// and message boxes, the status line's inquiry codes, the settings derived
// from the video file, the option mask. Start-up calls it first.
void disp_fill_layer_hooks(void);
}
