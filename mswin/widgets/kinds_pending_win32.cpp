// Stand-ins for the widget routines of later driver topics.
#include "mswin/widgets/kinds_pending.h"

extern "C" {


}  // extern "C"
