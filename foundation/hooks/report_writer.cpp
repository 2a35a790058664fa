// The report writer's hook pointer.
#include "foundation/hooks/report_writer.h"

rw_hook_fn rw_hook = nullptr;
int rw_report_running = 0;
