// Setup variables: the option strings, the second table, staged values and
// the environment.
#include "foundation/setup.h"

#include <cstdlib>
#include <cstring>

#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/setup_internal.h"

struct cfg_layer_hooks cfg_hooks = {};

namespace fw::setup {

namespace {

// Environment variables of the option strings; null where a slot has none.
constexpr const char *kOptionVars[CFG_OPTION_SLOTS] = {
    "SMFEXTENSION", "SMLPRINT",     "SMPATH",        "SMEDITOR",          "SMLDBLIBNAME",
    "SMLDBNAME",    "SMVIEWER",     nullptr,         "SMTPMONLIST",       "SMTPCLIPFILE",
    "SMREXTENSION", "SMRBHOST",     "SMRBPORT",      "SMRBCONFIG",        nullptr,
    "SMJAVAFACTORY", "SMJAVAEDITOR", "SMJAVALIBRARY", "SMJAVACOMPILE",    "SMCOMPONENTPREFIX",
    "SMIBMVJAVA",   "SMTPINIT",     "SMIBMWSADMIN",  nullptr};

constexpr const char *kSecondVars[CFG_SECOND_SLOTS] = {
    "SMSETUP",  "SMTERM",   "SMMSGS",   "SMKEY",    "SMVIDEO",   "SMFLIBS",   "SMDICNAME",  "SMINICTRL",
    "SMININAMES", "SMUNITS", "SMSMMSGS", "SMFMMSGS", "SMKMMSGS", "SMKXMSGS", "SMUTMSGS",   "SMDMMSGS",
    "SMTPMSGS", "SMTPKIF",  "SMCOLMAP", "SMxxxxxx", "SMREM",     "SMINITVORL"};

// Staged rows: the variable and the slot it fills (table, slot).
constexpr StagedRow kStagedRows[CFG_STAGED_ROWS] = {
    {"DAROZA", kNoTable, 0},        {"SMTERM", kSecond, SI_TERM},     {"SMPATH", kOptions, SO_PATH},
    {"SMVARS", kNoTable, 0},        {"SMUSER", kNoTable, 0},          {"SMFLIBS", kSecond, SI_FLIBS},
    {"SMDICNAME", kSecond, SI_DICNAME}, {"SMRBHOST", kOptions, SO_RBHOST}, {"SMRBPORT", kOptions, SO_RBPORT},
    {nullptr, kNoTable, 0},         {"SMRBCONFIG", kOptions, SO_RBCONFIG}, {"SMTPKIF", kSecond, SI_TPKIF},
    {"SMINITVORL", kSecond, SI_VORLMODS}, {"SMMSGS", kSecond, SI_MSGS}, {"SMSMMSGS", kSecond, SI_SMMSGS},
    {"SMFMMSGS", kSecond, SI_FMMSGS}, {"SMKMMSGS", kSecond, SI_KMMSGS}, {"SMKXMSGS", kSecond, SI_KXMSGS},
    {"SMUTMSGS", kSecond, SI_UTMSGS}, {"SMDMMSGS", kSecond, SI_DMMSGS}, {"SMTPMSGS", kSecond, SI_TPMSGS},
    {"SMTPINIT", kOptions, SO_TPINIT}};

}  // namespace

SetupState g_state;

const char *option_var(int slot) { return slot >= 0 && slot < CFG_OPTION_SLOTS ? kOptionVars[slot] : nullptr; }
const char *second_var(int slot) { return slot >= 0 && slot < CFG_SECOND_SLOTS ? kSecondVars[slot] : nullptr; }
const StagedRow &staged_row(int row) { return kStagedRows[row]; }

size_t multi_string_size(const char *value, bool with_keys) {
  size_t n = 0;
  while (value[n] != '\0') {
    n += std::strlen(value + n) + 1;
    if (with_keys) n += 2;
  }
  return n + (with_keys ? 2 : 1);
}

char *copy_multi_string(const char *value, bool with_keys) {
  size_t n = multi_string_size(value, with_keys);
  return static_cast<char *>(mem_dup(value, n));
}

char *copy_with_extra_nul(const char *value) {
  size_t n = std::strlen(value);
  auto *p = static_cast<char *>(sm_fmalloc(n + 2));
  if (!p) return nullptr;
  std::memcpy(p, value, n);
  p[n] = p[n + 1] = '\0';
  return p;
}

char *copy_as_keyed_list(const char *value) {
  size_t n = std::strlen(value);
  auto *p = static_cast<char *>(mem_zalloc(n + 5));  // NUL, two key bytes, two NULs
  if (p) std::memcpy(p, value, n);
  return p;
}

char **slot_ref(int table, int slot) {
  if (table == kOptions && slot >= 0 && slot < CFG_OPTION_SLOTS) return &g_state.options[slot];
  if (table == kSecond && slot >= 0 && slot < CFG_SECOND_SLOTS) return &g_state.second[slot];
  return nullptr;
}

void set_slot(int table, int slot, char *value) {
  char **ref = slot_ref(table, slot);
  if (!ref) {
    sm_ffree(value);
    return;
  }
  sm_ffree(*ref);
  *ref = value;
}

void reset() {
  for (auto &o : g_state.options) sm_ffree(o);
  for (auto &s : g_state.second) sm_ffree(s);
  for (auto &s : g_state.staged) sm_ffree(s);
  g_state = SetupState{};
}

void set_prompt_streams(std::FILE *in, std::FILE *out, int is_terminal) {
  g_state.prompt_in = in;
  g_state.prompt_out = out;
  g_state.prompt_is_terminal = is_terminal;
}

}  // namespace fw::setup

using fw::setup::g_state;

extern "C" {

const char *sm_soption(int slot, const char *value) {
  if (slot < 0 || slot >= CFG_OPTION_SLOTS) return nullptr;
  char *prev = rt_scratch_buffer();
  const char *old = g_state.options[slot] ? g_state.options[slot] : "";
  std::strncpy(prev, old, 255);
  prev[255] = '\0';
  sm_ffree(g_state.options[slot]);
  g_state.options[slot] = nullptr;
  if (value && *value) {
    g_state.options[slot] = fw::setup::copy_with_extra_nul(value);
    if (!g_state.options[slot]) return nullptr;
  }
  return prev;
}

const char *sm_getenv(const char *name) {
  if (!name) return nullptr;
  if (g_state.getenv_hook) return g_state.getenv_hook(name);
  return std::getenv(name);
}

cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook) {
  cfg_getenv_hook old = g_state.getenv_hook;
  g_state.getenv_hook = hook;
  return old;
}

const char *cfg_daroza(void) {
  if (!g_state.daroza_resolved) {
    const char *d = cfg_staged_value(CFG_ROW_DAROZA);
    if (!d || !*d) d = sm_getenv("DAROZA");
    g_state.daroza = (d && *d) ? d : "\\bovrand";
    g_state.daroza_resolved = true;
  }
  return g_state.daroza.c_str();
}

const char *cfg_staged_value(int row) {
  if (row < 0 || row >= CFG_STAGED_ROWS) return nullptr;
  return g_state.staged[row];
}

int cfg_set_string_slot(int row, const char *value) {
  if (row < 0 || row >= CFG_STAGED_ROWS) return -1;
  sm_ffree(g_state.staged[row]);
  g_state.staged[row] = nullptr;
  if (!value) return 0;
  g_state.staged[row] = fw::setup::copy_with_extra_nul(value);
  return g_state.staged[row] ? 0 : -1;
}

const char *cfg_option_value(int slot) {
  if (slot < 0 || slot >= CFG_OPTION_SLOTS) return nullptr;
  return g_state.options[slot];
}

const char *cfg_second_value(int slot) {
  if (slot < 0 || slot >= CFG_SECOND_SLOTS) return nullptr;
  return g_state.second[slot];
}

int cfg_second_slot(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < CFG_SECOND_SLOTS; ++i)
    if (std::strcmp(fw::setup::second_var(i), name) == 0) return i;
  return -1;
}

int cfg_drop_second_table(void) {
  for (int i = 0; i < CFG_SECOND_SLOTS; ++i) {
    if (i == SI_TPKIF || i == SI_VORLMODS) continue;
    sm_ffree(g_state.second[i]);
    g_state.second[i] = nullptr;
  }
  g_state.term_prompted = false;
  return 0;
}

int cfg_setup_loaded(void) { return g_state.setup_loaded ? 1 : 0; }
const char *cfg_setup_directory(void) { return g_state.setup_dir.empty() ? nullptr : g_state.setup_dir.c_str(); }
int cfg_term_prompted(void) { return g_state.term_prompted ? 1 : 0; }

const char *cfg_release(void) {
  if (g_state.release[0] == '\0')
    std::snprintf(g_state.release, sizeof g_state.release, "%d.%d%s", 5, 4, "");
  return g_state.release;
}

int sm_load_init_vorl(void) {
  int result = 0;
  fw::setup::walk_list_value(g_state.second[SI_VORLMODS], [&](const char *name) {
    int r = cfg_hooks.load_module ? cfg_hooks.load_module(name) : 0;
    if (r < 0) result = r - 2;
  });
  sm_ffree(g_state.second[SI_VORLMODS]);
  g_state.second[SI_VORLMODS] = nullptr;
  return result;
}

int rt_gui_close_query(void) {
  if (!pi_notify_hook) return 1;
  return pi_notify_hook(PI_N_DRV_CLOSE_QUERY, 0, nullptr) == 0 ? 1 : 0;
}

}
