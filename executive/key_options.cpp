// Key routing and translation tables (sm_keyoption).
#include <cstring>

#include "executive/key_state.h"
#include "executive/keys.h"

using namespace fw::exe;

namespace {

void default_routing(uint8_t *r) {
  std::memset(r, 0, 325);
  for (int c = 1; c < 256; ++c) r[c] = KEY_EXECUTE;
  for (int k = 256; k < 325; ++k) r[k] = KEY_EXECUTE;
  r[32] = 21;
  r[256] = r[258] = KEY_RETURN;                          // CLWIN, CLAPP
  r[259] = r[260] = r[295] = r[305] = 3;                 // EXIT, XMIT, MNBR, MDBL
  for (int k : {266, 274, 275, 276, 282, 283}) r[k] = 0x11;  // NL, CLR, SPGU, SPGD, DARR, UARR
  for (int k = 311; k <= 324; ++k) r[k] = 0x11;          // EXTD .. SLALL
  r[264] = 0x15;                                         // BKSP
  r[265] = r[267] = 0x81;                                // TAB, BACK
  r[304] = 0;
}

}  // namespace

extern "C" {

int key_tables_init(void) {
  KeyState &k = keys();
  default_routing(k.routing_pristine);
  // Video string 20 would carry a routing table of its own, but video files
  // carry none and the presentation layer's video settings leave the string
  // null, so the defaults stand.
  std::memcpy(k.routing, k.routing_pristine, sizeof k.routing);
  for (int i = 0; i < 69; ++i) k.xlate_pristine[i] = k.xlate[i] = static_cast<uint16_t>(256 + i);
  k.routing_cloned = false;
  return 0;
}

int key_options_clone(void) {
  KeyState &k = keys();
  std::memcpy(k.routing_saved, k.routing, sizeof k.routing);
  std::memcpy(k.routing, k.routing_pristine, sizeof k.routing);
  k.routing_cloned = true;
  return 0;
}

int key_options_restore(void) {
  KeyState &k = keys();
  if (k.routing_cloned) std::memcpy(k.routing, k.routing_saved, sizeof k.routing);
  k.routing_cloned = false;
  return 0;
}

int sm_keyoption(int key, int which, int value) {
  KeyState &k = keys();
  if (key < 0 || key > 324) return -1;
  switch (which) {
    case KEY_ROUTING: {
      int old = k.routing[key] & KEY_ROUTE_BITS;
      k.routing[key] = static_cast<uint8_t>((k.routing[key] & ~KEY_ROUTE_BITS) | (value & KEY_ROUTE_BITS));
      return old;
    }
    case KEY_GROUP: {
      int old = k.routing[key] & 0xFC;
      k.routing[key] = static_cast<uint8_t>((k.routing[key] & KEY_ROUTE_BITS) | (value & 0xFC));
      return old;
    }
    case KEY_XLATE: {
      if (key < 256) return -1;
      int old = k.xlate[key - 256];
      k.xlate[key - 256] = static_cast<uint16_t>(value);
      return old;
    }
    default: return -1;
  }
}

int key_routing(int key) { return key >= 0 && key <= 324 ? keys().routing[key] : 0; }

int key_translated(int key) {
  return key >= 256 && key <= 324 ? keys().xlate[key - 256] : key;
}

}  // extern "C"
