// Setup variables: the option strings, the second table, staged values and
// the environment.
#include "foundation/setup.h"

#include <cstdlib>
#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/setup_internal.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

// Each member starts null and is tested before it is called, so setup also works with no upper
// layer installed; without load_module every listed module counts as loaded.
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

// Position is the slot number, so the order must match the SI_ values. Unlike the option names, no
// entry may be null, because cfg_second_slot passes each one to strcmp.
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

const char *option_var(int slot) { return slot >= 0 && slot < CFG_OPTION_SLOTS ? kOptionVars[slot] : nullptr; }
const char *second_var(int slot) { return slot >= 0 && slot < CFG_SECOND_SLOTS ? kSecondVars[slot] : nullptr; }
// There is no range check here, so row must lie within 0 to CFG_STAGED_ROWS - 1.
const StagedRow &staged_row(int row) { return kStagedRows[row]; }

// Counts strings laid end to end until an empty one. Without keys, "ab" and "c" take 3 + 2 bytes
// plus 1 for the end, 6 in all. With keys, two bytes follow each string and the end mark is two
// bytes, so "ab" alone takes 3 + 2 + 2 = 7. A value lacking the end mark would be read past its
// end.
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

// The second NUL turns a plain string into a multi-string of one item, which is how slots are
// read. Copying stops at the first NUL, so only the first item of a longer list is kept.
char *copy_with_extra_nul(const char *value) {
  size_t n = std::strlen(value);
  auto *p = static_cast<char *>(sm_fmalloc(n + 2));
  if (!p) return nullptr;
  std::memcpy(p, value, n);
  p[n] = p[n + 1] = '\0';
  return p;
}

// Only the text is copied, so the key bytes and end mark rely on the block being zeroed. "ab" gets
// 7 bytes, the size multi_string_size gives with keys.
char *copy_as_keyed_list(const char *value) {
  size_t n = std::strlen(value);
  auto *p = static_cast<char *>(mem_zalloc(n + 5));  // NUL, two key bytes, two NULs
  if (p) std::memcpy(p, value, n);
  return p;
}

// Gives the address of the slot's pointer, so callers can both test and replace it; kNoTable or a
// slot out of range gives null.
char **slot_ref(int table, int slot) {
  if (table == kOptions && slot >= 0 && slot < CFG_OPTION_SLOTS) return &fdn().setup.options[slot];
  if (table == kSecond && slot >= 0 && slot < CFG_SECOND_SLOTS) return &fdn().setup.second[slot];
  return nullptr;
}

// Takes ownership of value in every case, freeing it when the slot does not exist. The old string
// is freed first, so value must not be the pointer the slot already holds.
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
  for (auto &o : fdn().setup.options) sm_ffree(o);
  for (auto &s : fdn().setup.second) sm_ffree(s);
  for (auto &s : fdn().setup.staged) sm_ffree(s);
  // The strings must be freed before this, as it overwrites the only pointers to them. It also
  // drops the getenv hook and prompt streams.
  fdn().setup = {};
}

bool use_term_variable(bool on) {
  const bool before = fdn().setup.term_variable;
  fdn().setup.term_variable = on;
  return before;
}

void set_prompt_streams(std::FILE *in, std::FILE *out, int is_terminal) {
  fdn().setup.prompt_in = in;
  fdn().setup.prompt_out = out;
  fdn().setup.prompt_is_terminal = is_terminal;
}

}  // namespace fw::setup

extern "C" {

const char *sm_soption(int slot, const char *value) {
  if (slot < 0 || slot >= CFG_OPTION_SLOTS) return nullptr;
  char *prev = rt_scratch_buffer();
  const char *old = fdn().setup.options[slot] ? fdn().setup.options[slot] : "";
  // The old text is saved before its block is freed, cut to 255 characters; for a multi-string
  // only the first item is returned.
  std::strncpy(prev, old, 255);
  prev[255] = '\0';
  // From here value must not point into this slot's old string. If the copy below fails, the slot
  // stays empty.
  sm_ffree(fdn().setup.options[slot]);
  fdn().setup.options[slot] = nullptr;
  if (value && *value) {
    fdn().setup.options[slot] = fw::setup::copy_with_extra_nul(value);
    if (!fdn().setup.options[slot]) return nullptr;
  }
  return prev;
}

const char *sm_getenv(const char *name) {
  if (!name) return nullptr;
  // An installed hook replaces the environment entirely: its null is final.
  if (fdn().setup.getenv_hook) return fdn().setup.getenv_hook(name);
  return std::getenv(name);
}

cfg_getenv_hook cfg_set_getenv_hook(cfg_getenv_hook hook) {
  cfg_getenv_hook old = fdn().setup.getenv_hook;
  fdn().setup.getenv_hook = hook;
  return old;
}

const char *cfg_daroza(void) {
  if (!fdn().setup.daroza_resolved) {
    const char *d = cfg_staged_value(CFG_ROW_DAROZA);
    if (!d || !*d) d = sm_getenv("DAROZA");
    // The text is kept in the state's own string, so it outlives the staged row; later changes to
    // either source go unnoticed until reset.
    fdn().setup.daroza = (d && *d) ? d : "\\bovrand";
    fdn().setup.daroza_resolved = true;
  }
  return fdn().setup.daroza.c_str();
}

const char *cfg_staged_value(int row) {
  if (row < 0 || row >= CFG_STAGED_ROWS) return nullptr;
  return fdn().setup.staged[row];
}

int cfg_set_string_slot(int row, const char *value) {
  if (row < 0 || row >= CFG_STAGED_ROWS) return -1;
  sm_ffree(fdn().setup.staged[row]);
  fdn().setup.staged[row] = nullptr;
  if (!value) return 0;
  // The extra NUL matters because take_staged moves this very block into a slot.
  fdn().setup.staged[row] = fw::setup::copy_with_extra_nul(value);
  return fdn().setup.staged[row] ? 0 : -1;
}

const char *cfg_option_value(int slot) {
  if (slot < 0 || slot >= CFG_OPTION_SLOTS) return nullptr;
  return fdn().setup.options[slot];
}

const char *cfg_second_value(int slot) {
  if (slot < 0 || slot >= CFG_SECOND_SLOTS) return nullptr;
  return fdn().setup.second[slot];
}

int cfg_second_slot(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < CFG_SECOND_SLOTS; ++i)
    if (std::strcmp(fw::setup::second_var(i), name) == 0) return i;
  return -1;
}

int cfg_drop_second_table(void) {
  for (int i = 0; i < CFG_SECOND_SLOTS; ++i) {
    // SI_VORLMODS must survive because sm_load_init_vorl reads it and frees it itself.
    if (i == SI_TPKIF || i == SI_VORLMODS) continue;
    sm_ffree(fdn().setup.second[i]);
    fdn().setup.second[i] = nullptr;
  }
  fdn().setup.term_prompted = false;
  return 0;
}

int cfg_setup_loaded(void) { return fdn().setup.setup_loaded ? 1 : 0; }
const char *cfg_setup_directory(void) { return fdn().setup.setup_dir.empty() ? nullptr : fdn().setup.setup_dir.c_str(); }
int cfg_term_prompted(void) { return fdn().setup.term_prompted ? 1 : 0; }

const char *cfg_release(void) {
  if (fdn().setup.release[0] == '\0')
    std::snprintf(fdn().setup.release, sizeof fdn().setup.release, "%d.%d%s", 5, 4, "");
  return fdn().setup.release;
}

int sm_load_init_vorl(void) {
  int result = 0;
  fw::setup::walk_list_value(fdn().setup.second[SI_VORLMODS], [&](const char *name) {
    int r = cfg_hooks.load_module ? cfg_hooks.load_module(name) : 0;
    // Shifting by 2 keeps failures clear of -1: a module's -1 becomes -3. The walk is not told of
    // a failure, and the last one wins.
    if (r < 0) result = r - 2;
  });
  sm_ffree(fdn().setup.second[SI_VORLMODS]);
  fdn().setup.second[SI_VORLMODS] = nullptr;
  return result;
}

int rt_gui_close_query(void) {
  if (!pi_notify_hook) return 1;
  // Any non-zero answer, negative ones included, keeps the window open.
  return pi_notify_hook(PI_N_DRV_CLOSE_QUERY, 0, nullptr) == 0 ? 1 : 0;
}

}
