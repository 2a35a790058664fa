// The engine the program starts with on Windows: the entries of
// libsti32.dll, loaded by full path from the program's folder (never the
// search order's first library of that name) and taken by ordinal. The
// library stays loaded to the end of the process.
#include <windows.h>

#include <string>

#include "platform/chart_engine/chart_engine.h"

namespace {

chart_engine g_library{"libsti32", {}};
bool g_tried = false, g_loaded = false;

}  // namespace

extern "C" const chart_engine *chart_default_engine(void) {
  if (g_tried) return g_loaded ? &g_library : nullptr;
  g_tried = true;
  char self[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return nullptr;
  std::string path(self, n);
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) return nullptr;
  path.resize(cut);
  path += "\\libsti32.dll";
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) return nullptr;
  for (int ordinal = 1; ordinal < CHART_ORDINALS; ++ordinal)
    g_library.entries[ordinal] = reinterpret_cast<chart_entry_fn>(
        reinterpret_cast<void *>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
  g_loaded = true;
  return &g_library;
}
