// Without a window system there are no resources, timers or windows: the
// cache reads files alone until a host (tests) is put in.
#include "mswin/images/mw_images.h"
#include "platform/images/img_readers.h"

extern "C" {

const img_cache_host *img_cache_host_default(void) { return nullptr; }

void mw_image_readers_start(void) {
  img_readers_builtin();
}

void mw_image_readers_free(void) { img_readers_clear(); }

}  // extern "C"
