// Fuzz target: an image file read from memory by the BMP reader (or, built
// with FW_FUZZ_GIF, the GIF reader), and the picture text converted.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "report/fuzz/picture_check.h"
#include "report/output/image_readers.h"
#include "report/report_state.h"

namespace {
void quiet(const char *) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fw::report::state().ui.show_error = quiet;
  // A header of a few bytes may declare 8192 x 8192 pixels, which the reader
  // fills and the conversion copies (hundreds of MB a run, a few runs a
  // second): a million pixels reach every path as well.
  rw_image_limit_pixels(1 << 20);
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "rb");
  if (!in) return 0;
#ifdef FW_FUZZ_GIF
  rw_pixmap_text text = fw::report::gif_read_stream(in);
#else
  rw_pixmap_text text = fw::report::bmp_read_stream(in);
#endif
  std::fclose(in);
  fuzz_convert_picture(text);
  return 0;
}
