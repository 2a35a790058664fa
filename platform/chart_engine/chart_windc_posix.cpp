// Windows device contexts do not exist here: "WinDevice" fails.
#include "platform/chart_engine/chart_model.h"

namespace fw::chart {

bool windc_size(int32_t, int *, int *) { return false; }
bool windc_draw(int32_t, const Image &) { return false; }

}  // namespace fw::chart
