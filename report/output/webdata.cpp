// Freeing web data records.
#include "report/output/webdata.h"

extern "C" void rwd_webdata_free(rwd_webdata *data) { delete data; }
