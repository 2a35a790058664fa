// Fuzz target: a report-output metafile read from memory, every page played
// to a callback that looks at each record.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report/engine/helpers.h"
#include "report/output/metafile.h"
#include "report/output/pixmap.h"
#include "report/report_state.h"

namespace {

void quiet(const char *) {}

int look(int, rwd_metafile_record *r, void *) {
  if (r->object && (r->object->flags & RWD_CLASS_MASK) == RWD_CLASS_IMAGE) {
    const auto *image = static_cast<const rwd_image_data *>(r->object->class_data);
    unsigned char rgb[3];
    if (image->image) rwd_pixmap_pixel(image->image, image->image->width - 1, image->image->height - 1, rgb);
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fw::report::state().ui.show_error = quiet;
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
  rwd_metafile *m = fw::report::metafile_open_stream(in, "fuzz.rwm");
  if (!m) return 0;
  for (int page = 1; page <= rwd_metafile_info(m, 0); ++page) {
    rwd_metafile_goto(m, 0, page);
    rwd_metafile_play_page(m, look, nullptr);
  }
  rwd_metafile_close(m);
  return 0;
}
