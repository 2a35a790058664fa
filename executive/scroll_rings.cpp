// Rings of synchronised arrays: their occurrence stores kept the same size.
#include "executive/scroll_store.h"
#include "screen/objects.h"

extern "C" {

int edit_sync_num_occurrences(fld_scroll_info *ring) {
  if (!ring) return 0;
  int most = 0;
  fld_scroll_info *sc = ring;
  do {
    int used = scrl_count_used_of(sc);
    if (used > most) most = used;
    sc = sc->ring_next;
  } while (sc && sc != ring);
  return most;
}

}  // extern "C"
