// Loading engine and model libraries named in the ini file: the ini keys,
// the library paths, the entry points and the messages of each failure.
#include "dbms/engine_libraries.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <forward_list>
#include <string>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/setup.h"
#include "foundation/util/char_class.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

constexpr int kPathMax = 261;

void show(const std::string &text) { state().ui.show_error(text.c_str()); }

// A message with up to two text arguments.
std::string message(int number, const char *a = "", const char *b = "") {
  const char *format = sm_msg_get(number);
  char text[1200];
  std::snprintf(text, sizeof text, format ? format : "%s %s", a, b);
  return text;
}

std::string ini(const char *section, const char *key, int size) {
  std::string buffer(size_t(size) + 1, '\0');
  const char *file = cfg_ini_name();
  int n = rt_profile_string(section, key, "", buffer.data(), size, file ? file : "");
  buffer.resize(n > 0 ? size_t(n) : 0);
  return buffer;
}

std::string section_of(const char *name) { return std::string("dbms ") + name; }

// The case value of an engine's section as a dm_init case mode, -1 unknown.
int case_mode(const std::string &value) {
  static const struct {
    const char *word;
    int mode;
  } kCases[] = {
      {"default", 0}, {"DM_DEFAULT_CASE", 0}, {"preserve", 1}, {"DM_PRESERVE_CASE", 1},
      {"lower", 2},   {"DM_FORCE_TO_LOWER_CASE", 2}, {"upper", 3}, {"DM_FORCE_TO_UPPER_CASE", 3},
  };
  for (const auto &c : kCases)
    if (value.size() == std::strlen(c.word) && rt_strnicmp(value.c_str(), c.word, int(value.size())) == 0)
      return c.mode;
  return -1;
}

// "$DAROZA" not followed by a letter or digit becomes the installation base
// directory; a result longer than the path limit becomes empty.
std::string library_path(const std::string &path) {
  std::string out = path;
  static constexpr char kKey[] = "$DAROZA";
  const size_t n = sizeof kKey - 1;
  for (size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at + 1)) {
    unsigned char next = at + n < out.size() ? static_cast<unsigned char>(out[at + n]) : 0;
    if (std::isalnum(next)) continue;
    const char *base = cfg_daroza();
    out.replace(at, n, base ? base : "");
    break;
  }
  return out.size() + 1 > size_t(kPathMax) ? std::string() : out;
}

// The file name part of a path.
std::string file_part(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the library its vector: false (and the library freed after the
// message) when it refuses.
bool set_globals(void **handle, const std::string &path, void *vector) {
  auto set = reinterpret_cast<dbm_set_globals_fn>(dbm_get_proc(handle, "_dm_dll_set_globals", path.c_str()));
  if (!set) {
    dbm_free_library(handle);
    return false;
  }
  if (set(vector) != 0) {
    dbm_free_library(handle);
    show(message(SM_DLL_VERSION_ERR, file_part(path).c_str()));
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

void **dbm_load_library(const char *path, void **handle) {
  if (!handle) return nullptr;
  *handle = nullptr;
  int error = 0;
  void *lib = rt_library_open(path, &error);
  if (lib) {
    *handle = lib;
    return handle;
  }
  char description[512];
  rt_library_error_text(error, description, sizeof description);
  char kept[600];
  std::snprintf(kept, sizeof kept, "LoadLibrary = %d.  %s", error, description);
  kept[511] = '\0';
  std::string text = message(SM_DLL_LOAD_ERR, path ? path : "");
  if (description[0]) text += std::string("%N") + kept;
  show(text);
  return nullptr;
}

void *dbm_get_proc(void **handle, const char *name, const char *path) {
  if (!handle || !*handle || !name || !*name) return nullptr;
  int error = 0;
  void *entry = rt_library_symbol(*handle, name + 1, &error);
  if (entry) return entry;
  char description[300];
  rt_library_error_text(error, description, sizeof description);
  char kept[400];
  std::snprintf(kept, sizeof kept, "GetProcAddress = %d.  %s", error, description);
  kept[256] = '\0';
  show(message(SM_DLL_UNRESOLVED, name, path ? path : "") + "%N" + kept);
  return nullptr;
}

void dbm_free_library(void **handle) {
  if (!handle || !*handle) return;
  rt_library_close(*handle);
  *handle = nullptr;
}

void dbm_copy_tm_services(const void *table) {
  // The built-in models read the same table, loaded libraries or not.
  state().tm_services = table;
  auto *v = static_cast<dbm_model_vector *>(state().model_vector);
  if (!v || !table) return;
  std::memcpy(v->slots, table, sizeof v->slots);
}

void *dbm_tm_service(int n) {
  auto *t = static_cast<void *const *>(state().tm_services);
  return t && n >= 0 && n < DBM_MODEL_SLOTS ? t[n] : nullptr;
}

dbm_model_vector *dbm_model_vector_of(void) { return static_cast<dbm_model_vector *>(state().model_vector); }

int dbm_load_engine(const char *name) {
  if (!name || !*name || dbm_find_engine(name)) return -1;
  const std::string section = section_of(name);
  const int mode = case_mode(ini(section.c_str(), "case", 80).empty() ? "default" : ini(section.c_str(), "case", 80));
  if (mode < 0) {
    show(message(SM_DLL_OPTION_ERR, section.c_str(), "case"));
    return -1;
  }
  const std::string path = library_path(ini(section.c_str(), "driver", kPathMax));
  if (path.empty()) return -1;
  const std::string args = ini(section.c_str(), "args", 80);
  void *handle = nullptr;
  if (!dbm_load_library(path.c_str(), &handle)) return -1;
  if (!set_globals(&handle, path, const_cast<dbm_service_vector *>(dbm_engine_vector()))) return -1;
  void *support = dbm_get_proc(&handle, "_dm_dllsup", path.c_str());
  if (!support) {
    dbm_free_library(&handle);
    return -1;
  }
  State &s = state();
  dbm_engine *before = s.current;
  int rc = dm_init(name, support, mode, args.empty() ? nullptr : args.c_str());
  if (before) s.current = before;
  if (rc != 0) {
    dbm_free_library(&handle);
    show(std::string(sm_msg_get(DM_INIT_ERROR)) + " " + sm_msg_get(rc));
    return -1;
  }
  dbm_engine *e = dbm_find_engine(name);
  *e->lib_handle = handle;
  e->support = reinterpret_cast<dbm_support_fn>(support);
  return 0;
}

int dbm_load_model(const char *name) {
  dbm_engine *e = name && *name ? dbm_find_engine(name) : nullptr;
  std::string function = e ? dbm_model_func_name(name) : "";
  reg_func_entry *row = function.empty() ? nullptr : reg_lookup(PROTO_FUNC, function.c_str());
  if (row && row->implementation != REG_IMPL_SCRIPT) return 0;
  const std::string section = section_of(name ? name : "");
  const std::string path = library_path(ini(section.c_str(), "model", kPathMax));
  if (path.empty()) return -1;
  void *handle = nullptr;
  if (!dbm_load_library(path.c_str(), &handle)) return -1;
  if (!set_globals(&handle, path, state().model_vector)) return -1;
  void *entry = dbm_get_proc(&handle, "_dm_dll1", path.c_str());
  if (!entry) {
    dbm_free_library(&handle);
    return -1;
  }
  if (!e) {
    dbm_free_library(&handle);
    show(sm_msg_get(DM_NODATABASE));
    return -1;
  }
  // The row's name must outlive the list: it is kept for good (a list the
  // program still reaches), as the library itself stays loaded until the
  // program ends.
  static std::forward_list<std::string> row_names;
  row_names.push_front(function + "(i)");
  const char *row_name = row_names.front().c_str();
  reg_func_entry entry_row{row_name, reinterpret_cast<reg_func>(entry), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
  int count = 1;
  if (!sm_install(PROTO_FUNC, &entry_row, &count)) {
    row_names.pop_front();
    dbm_free_library(&handle);
    show(sm_msg_get(SM_MALLOC));
    return -1;
  }
  *e->model_lib_handle = handle;
  return 0;
}

dbm_engine *dbm_load_engines(void) {
  State &s = state();
  const std::string default_name = ini("databases", "default", 33);
  if (!s.model_vector) {
    auto *v = static_cast<dbm_model_vector *>(mem_zalloc(sizeof(dbm_model_vector)));
    if (!v) {
      show(sm_msg_get(SM_MALLOC));
      return nullptr;
    }
    v->size = int32_t(sizeof(dbm_model_vector));
    v->version1 = DBM_VECTOR_V1;
    v->version2 = DBM_VECTOR_V2;
    s.model_vector = v;
  }
  const std::string installed = ini("databases", "installed", 512);
  size_t at = 0;
  while (at < installed.size()) {
    size_t start = installed.find_first_not_of(" \t", at);
    if (start == std::string::npos) break;
    size_t end = installed.find_first_of(" \t", start);
    if (end == std::string::npos) end = installed.size();
    std::string name = installed.substr(start, end - start);
    if (dbm_load_engine(name.c_str()) == 0) dbm_load_model(name.c_str());
    at = end;
  }
  if (default_name.empty()) return nullptr;
  dbm_engine *e = dbm_find_engine(default_name.c_str());
  if (!e) {
    char text[300];
    std::snprintf(text, sizeof text, "%s: %s", sm_msg_get(DM_NODATABASE), default_name.c_str());
    show(text);
    return nullptr;
  }
  s.current = e;
  return e;
}

}  // extern "C"
