// Window and field calls other subsystems make.
#include "executive/executive.h"

extern "C" {

// PENDING: executive field navigation (sm_o_gofield); no screen is open yet.
int sm_o_gofield(int field, int occurrence) { return -1; }

}
