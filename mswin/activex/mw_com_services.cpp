// The table of COM services the ActiveX container calls; empty until the
// COM module fills it.
#include "mswin/activex/mw_com_services.h"

extern "C" {
mw_com_services mw_com = {};
}
