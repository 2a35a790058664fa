// The slots of the lower layers that the bridges answer.
#pragma once

extern "C" void bridges_fill_layer_hooks(void);
