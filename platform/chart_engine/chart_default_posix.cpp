// The engine the program starts with here: the real one, linked in.
#include "platform/chart_engine/chart_engine.h"

extern "C" const chart_engine *chart_default_engine(void) { return chart_real_engine(); }
