// Key and video files.
#include "foundation/keys_video.h"

#include <cstdio>

extern "C" {
// PENDING: key and video file readers (translation tables, labels, video
// strings); until they land a file that cannot be read is an error.
static int file_readable(const char *name) {
  std::FILE *f = name ? std::fopen(name, "rb") : nullptr;
  if (!f) return 0;
  std::fclose(f);
  return 1;
}
int sm_n_vinit(const char *name) { return file_readable(name) ? 0 : -1; }
int sm_n_keyinit(const char *name) { return file_readable(name) ? 0 : -1; }
int rt_gui_video_defaults(void) { return 0; }
int key_table_loaded(void) { return 0; }
int video_loaded(void) { return 0; }
}
