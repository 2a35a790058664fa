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

int scrl_ring_alloc(fld_scroll_info *ring, int n) {
  if (!ring) return -1;
  int result = 0;
  fld_scroll_info *sc = ring;
  do {
    if (sc->store[SCRL_W_HELD] < n && scrl_store_hold(sc, n) != 0) result = -1;
    sc = sc->ring_next;
  } while (sc && sc != ring);
  return result;
}

}  // extern "C"
