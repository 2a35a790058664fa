// Fuzz target: a picture file read by the report writer's PNG reader (or,
// built with FW_FUZZ_JPEG, its JPEG reader), and the picture text
// converted. Both readers take a path: each input is written to a file of
// this process's own folder first.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "report/fuzz/picture_check.h"
#include "report/output/image_readers.h"
#include "report/report_state.h"

namespace {
void quiet(const char *) {}

// The file each input goes to, in a folder made once for the run and
// removed at its end.
struct InputFile {
  std::string dir, path;
  InputFile() {
    const char *tmp = std::getenv("TMPDIR");
    dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/fw-fuzz-picture-XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    path = dir + "/input";
  }
  ~InputFile() {
    std::remove(path.c_str());
    rmdir(dir.c_str());
  }
};
const std::string &input_path() {
  static const InputFile file;
  return file.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fw::report::state().ui.show_error = quiet;
  // A header of a few bytes may declare the largest picture: a million
  // pixels reach every path as well.
  rw_image_limit_pixels(1 << 20);
  FILE *out = std::fopen(input_path().c_str(), "wb");
  if (!out) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
  if (std::fclose(out) != 0 || !written) return 0;
#ifdef FW_FUZZ_JPEG
  rw_pixmap_text text = rw_jpeg_read(input_path().c_str());
#else
  rw_pixmap_text text = rw_png_read(input_path().c_str());
#endif
  fuzz_convert_picture(text);
  return 0;
}
