// Tab decks: the rules of the deck window that need no window system.
#include "mswin/widgets/mw_tab_deck.h"

extern "C" {

int wc_tab_selected_rule(int one_tab, int has_top, int control_selection) {
  if (!one_tab) return control_selection;
  return has_top ? 0 : -1;
}

void wc_tab_retry_point(int x, int y, const int tab0[4], int *out_x, int *out_y) {
  if (out_x) *out_x = x < tab0[0] ? tab0[0] : x;
  if (out_y) *out_y = (tab0[1] + tab0[3]) / 2;
  (void)y;
}

}  // extern "C"
