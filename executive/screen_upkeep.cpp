// Executive upkeep of a screen.
#include "executive/screen_upkeep.h"

extern "C" {
// PENDING: field navigation (nav_sort_fields puts the element table in row
// and column order); until it lands the table keeps the order it was built in.
void nav_sort_fields(scr_record *screen) {}
}
