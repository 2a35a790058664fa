// The slots of lower layers that the transaction manager fills at start-up.
#pragma once

extern "C" void tm_fill_layer_hooks(void);
