// Fuzz target: a device capability file, served from memory through the file
// search and loaded into a device on a driver that does nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/library/file_search.h"
#include "report/output/device.h"
#include "report/output/fontset.h"
#include "report/report_state.h"

namespace {

const uint8_t *g_data;
int g_size;

const void *serve(const char *name, int *length) {
  if (std::strcmp(name, "fuzz.bin") != 0) return nullptr;
  *length = g_size;
  return g_data;
}

int quiet_driver(int, int, void *) { return 0; }
void quiet(const char *) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  g_data = data;
  g_size = static_cast<int>(size);
  cf_memory_lookup_fn saved = cf_set_memory_lookup(serve);
  fw::report::state().ui.show_error = quiet;
  rwd_driver_register("quiet", quiet_driver);
  const rw_handle d = rwd_device_create("quiet", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  if (d && rwd_devfile_load("fuzz.bin", d)) {
    rwd_text_data bold{};
    bold.attributes = 1;
    bold.font_name = const_cast<char *>("Courier");
    int n = 0;
    const rw_handle fs = fw::report::device_of(d)->fontset;
    rw_fontset_sequence(fs, &bold, &n);
    rw_fontset_sequence(fs, nullptr, &n);
  }
  rwd_device_close(d);
  cf_set_memory_lookup(saved);
  fw::report::reset();
  return 0;
}
