// Setup files (record file type 9) and the order in which the sources of
// setup values override each other; applying the values after loading.
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/foundation_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library.h"
#include "foundation/os/os.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "foundation/setup_internal.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace fw::setup {

namespace {

enum { kRunOptions = 10, kOptionStrings = 11, kSecondTable = 12 };
constexpr size_t kTermMax = 29;

bool version_ok(int product_version) {
  int major = (product_version >> 8) & 0xFF;
  return major >= 5 && major <= 7;
}

int read_run_options(cfile *s, const cf_record_header &h) {
  long body = h.length - fw::records::header_size(h);
  if (body < 4L * h.count) return -1;
  for (int i = 0; i < h.count; ++i) {
    unsigned char b[4];
    if (cf_read(s, b, 4) != 4) return -1;
    int option = fw::be::get_s16(b), value = fw::be::get_s16(b + 2);
    if (option < 0 || option >= CFG_RUN_OPTIONS) continue;
    if (!fdn().setup.override_mode && sm_option(option, 0xFFFF) != 0) continue;
    sm_option(option, value);
  }
  return 0;
}

// Size of the multi-string at `p`, or 0 when it runs past `end`.
size_t bounded_multi_size(const char *p, const char *end, bool with_keys) {
  const char *q = p;
  for (;;) {
    if (q >= end) return 0;
    if (*q == '\0') {
      q += with_keys ? 2 : 1;  // the list's terminator (two bytes for keyed lists)
      return q > end ? 0 : static_cast<size_t>(q - p);
    }
    const void *nul = std::memchr(q, '\0', static_cast<size_t>(end - q));
    if (!nul) return 0;
    q = static_cast<const char *>(nul) + 1 + (with_keys ? 2 : 0);
  }
}

int read_strings(cfile *s, const cf_record_header &h, int table) {
  long body = h.length - fw::records::header_size(h);
  long pairs = 4L * h.count;
  if (body < pairs || !fw::records::fits_stream(s, h)) return -1;
  long area_size = body - pairs;
  auto *raw = static_cast<unsigned char *>(sm_fmalloc(static_cast<size_t>(pairs) + 1));
  auto *area = static_cast<char *>(sm_fmalloc(static_cast<size_t>(area_size) + 1));
  bool ok = raw && area && (pairs == 0 || cf_read(s, raw, static_cast<int>(pairs)) == pairs) &&
            (area_size == 0 || cf_read(s, area, static_cast<int>(area_size)) == area_size);
  int result = ok ? 0 : -1;
  int slots = table == kOptions ? CFG_OPTION_SLOTS : CFG_SECOND_SLOTS;
  for (int i = 0; ok && i < h.count; ++i) {
    int slot = fw::be::get_u16(raw + 4 * i);
    long off = fw::be::get_u16(raw + 4 * i + 2);
    if (slot >= slots) continue;
    if (!fdn().setup.override_mode && *slot_ref(table, slot)) continue;
    bool keyed = table == kSecond && slot == SI_INICTRL;
    size_t n = off < area_size ? bounded_multi_size(area + off, area + area_size, keyed) : 0;
    if (n == 0) {  // a value that runs past its record: the file is damaged
      result = -1;
      break;
    }
    char *copy = static_cast<char *>(mem_dup(area + off, n));
    if (!copy) {
      result = -1;
      break;
    }
    set_slot(table, slot, copy);
  }
  sm_ffree(raw);
  sm_ffree(area);
  return result;
}

// The environment's value, or the staged one, that a slot takes.
void take_environment(int &result) {
  auto take = [&](int table, int slot, const char *var) {
    if (!var) return;
    char **ref = slot_ref(table, slot);
    const char *v = sm_getenv(var);
    if (!v || !(fdn().setup.override_mode || !*ref)) return;
    // The control-string list keeps two key bytes after each string: a value
    // from the environment is one string with no key, then the list's end.
    char *copy = table == kSecond && slot == SI_INICTRL ? copy_as_keyed_list(v) : copy_with_extra_nul(v);
    if (!copy) {
      result = -6;
      return;
    }
    set_slot(table, slot, copy);
  };
  for (int i = 0; i < CFG_OPTION_SLOTS; ++i) take(kOptions, i, option_var(i));
  for (int i = 0; i < CFG_SECOND_SLOTS; ++i) take(kSecond, i, second_var(i));
}

void take_staged() {
  for (int row = 0; row < CFG_STAGED_ROWS; ++row) {
    const StagedRow &r = staged_row(row);
    if (r.table == kNoTable || !fdn().setup.staged[row]) continue;
    char **ref = slot_ref(r.table, r.slot);
    if (!(fdn().setup.override_mode || !*ref)) continue;
    set_slot(r.table, r.slot, fdn().setup.staged[row]);
    fdn().setup.staged[row] = nullptr;
  }
}

void set_term(const char *value, bool from_env) {
  char *term = rt_term_type();
  std::strncpy(term, value, kTermMax);
  term[kTermMax] = '\0';
  fdn().setup.term_from_env = from_env;
}

void choose_terminal() {
  if (rt_term_type()[0] != '\0') return;
  const char *v = fdn().setup.second[SI_TERM];
  if (v && *v) return set_term(v, false);
  const char *term = fdn().setup.term_variable ? sm_getenv("TERM") : nullptr;
  for (const char *c : {cfg_staged_value(CFG_ROW_SMTERM), sm_getenv("SMTERM"), term})
    if (c && *c) return set_term(c, true);
}

void terminal_from_table() {
  const char *v = fdn().setup.second[SI_TERM];
  if ((rt_term_type()[0] == '\0' || fdn().setup.term_from_env) && v && *v) set_term(v, false);
}

// The directory part of a file name ("" when it has none), kept so that the
// files the setup file names are found beside it wherever it is installed.
std::string directory_of(const char *name) {
  std::string n = name ? name : "";
  size_t cut = n.find_last_of("/\\");
  if (cut == std::string::npos) return "";
  return cut == 0 ? n.substr(0, 1) : n.substr(0, cut);
}

// The setup-variable file: SMVARS, else smvars.bin under the base directory.
int read_variables_file(bool &read_one) {
  const char *named = cfg_staged_value(CFG_ROW_SMVARS);
  if (!named || !*named) named = sm_getenv("SMVARS");
  int r;
  if (named && *named) {
    r = cfg_read_setup_file(named);
    if (r == 0) fdn().setup.setup_dir = directory_of(named);
  } else {
    char dir[FN_MAX + 1], path[FN_MAX + 1];
    const char *base = cfg_daroza();
    r = -1;
    if (rt_make_file_name_into(dir, "config", base, "", 0) &&
        rt_make_file_name_into(path, "smvars", dir, "bin", FN_ADD_IF_NONE))
      r = cfg_read_setup_file(path);
    if (r != 0 && rt_make_file_name_into(path, "smvars", base, "bin", FN_ADD_IF_NONE))
      r = cfg_read_setup_file(path);
    if (r == 0) fdn().setup.setup_dir = directory_of(path);
  }
  read_one = r == 0;
  return r;
}

}  // namespace

}  // namespace fw::setup

extern "C" {

// A file that is there but not a whole setup file is damaged (-5), not
// missing (-1): start-up must say which file is wrong, not ask for a variable.
int cfg_read_setup_stream(cfile *s) {
  constexpr int kDamaged = -5;
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_SETUP) return kDamaged;
  if (!fw::setup::version_ok(fh.product_version)) return -7;
  for (;;) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0) return kDamaged;
    if (h.type == CF_END_RECORD) return 0;
    if (h.length < fw::records::header_size(h)) return kDamaged;
    int r = 0;
    if (h.type == fw::setup::kRunOptions)
      r = fw::setup::read_run_options(s, h);
    else if (h.type == fw::setup::kOptionStrings)
      r = fw::setup::read_strings(s, h, fw::setup::kOptions);
    else if (h.type == fw::setup::kSecondTable)
      r = fw::setup::read_strings(s, h, fw::setup::kSecond);
    if (r != 0) return kDamaged;
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return kDamaged;
  }
}

int cfg_read_setup_file(const char *name) {
  cfile *s = name && *name ? cf_open_object(name, CF_TYPE_SETUP, CF_MODE_READ) : nullptr;
  // One that is there but does not open as a setup file has the wrong header.
  int r = s ? cfg_read_setup_stream(s) : (name && *name && sm_file_exists(name)) ? -5 : -1;
  if (s) cf_close(s, 0);
  if (r < -1) fdn().setup.failed_file = name;
  return r;
}

const char *cfg_failed_setup_file(void) {
  return fdn().setup.failed_file.empty() ? nullptr : fdn().setup.failed_file.c_str();
}

int cfg_read_setup(const void *image, long size) {
  cfg_release();
  fdn().setup.setup_loaded = true;
  fdn().setup.override_mode = true;
  fw::setup::choose_terminal();
  sm_soption(SO_LDBLIBNAME, "ldb.lib");
  sm_soption(SO_LDBNAME, "ldb");
  if (image && size > 0) {
    cfile *s = cf_open_memory_data(image, static_cast<int>(size));
    if (!s || cfg_read_setup_stream(s) != 0) fdn().setup.override_mode = false;
    if (s) cf_close(s, 0);
  }
  cfg_daroza();
  bool read_one = false;
  int result = fw::setup::read_variables_file(read_one);
  fw::setup::terminal_from_table();

  const char *second_file = fdn().setup.override_mode ? sm_getenv("SMSETUP") : nullptr;
  if (!second_file || !*second_file) second_file = cfg_term_value(fdn().setup.second[SI_SETUP], 1);
  if (second_file && *second_file) {
    std::string name = second_file;  // reading may replace the value it points into
    int r = cfg_read_setup_file(name.c_str());
    if (r < 0) result = -r;
  }
  fw::setup::take_environment(result);
  fw::setup::take_staged();
  fw::setup::terminal_from_table();
  if (result == 0 && !read_one) result = -1;
  return result;
}

int cfg_apply_setup(void) {
  if (const char *path = cfg_option_value(SO_PATH)) {
    const char *chosen = cfg_term_value(path, 1);
    std::string copy = chosen ? chosen : "";
    sm_soption(SO_PATH, copy.c_str());
  }
  int result = 0;
  fw::setup::walk_list_value(fdn().setup.second[SI_FLIBS], [&](const char *name) {
    int r = sm_l_open(name);
    if (r < 0) result = r - 2;
  });
  const char *colours = cfg_term_value(fdn().setup.second[SI_COLMAP], 1);
  if (colours && *colours && cfg_hooks.load_colours) cfg_hooks.load_colours(colours);
  if (pi_notify_hook) {
    if (cfg_hooks.display_options_off) cfg_hooks.display_options_off();
    const char *units = cfg_term_value(fdn().setup.second[SI_UNITS], 1);
    if (units && *units) pi_notify_hook(PI_N_OPTION, 0, const_cast<char *>(units));
  }
  return result;
}

int cfg_load_setup(const void *image, long size) {
  if (fdn().setup.load_done) return 0;
  fdn().setup.load_done = true;
  int result = cfg_read_setup(image, size);
  if (result < -1) return result;
  int applied = cfg_apply_setup();
  if (applied != 0) {
    // The result now tells of the libraries, not of a setup file.
    fdn().setup.failed_file.clear();
    return applied;
  }
  for (int slot = 0; slot < CFG_OPTION_SLOTS; ++slot) {
    const char *v = cfg_option_value(slot);
    if (!v) continue;
    const char *chosen = cfg_term_value(v, 1);
    if (!chosen || chosen == v) continue;
    char *copy = fw::setup::copy_with_extra_nul(chosen);
    if (copy) fw::setup::set_slot(fw::setup::kOptions, slot, copy);
  }
  return result;
}

}
