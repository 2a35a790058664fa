// The user name, the character translation tables and the orderly cancel;
// the system's own answers come through the per-system helpers of
// os_internal.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/os/os_internal.h"
#include "foundation/os/os_state.h"
#include "foundation/registers.h"
#include "foundation/setup.h"

using fw::os::kUserMax;

namespace {
// The OS layer's state (os_state.h).
fw::os::State &os_state() { return fw::os::state(); }
}  // namespace

namespace {

// Refuses a null or empty value so that the caller can try its next source.
bool take_user(const char *value) {
  if (!value || !*value) return false;
  std::strncpy(os_state().misc.user, value, kUserMax);
  // strncpy leaves no terminator when the value fills kUserMax characters; a longer name is cut
  // there.
  os_state().misc.user[kUserMax] = '\0';
  return true;
}

}  // namespace

namespace fw::os::detail {
void reset_misc() { os_state().misc = {}; }
}  // namespace fw::os::detail

namespace fw::os {
void reset() {
  // This frees the expansion buffer, so paths obtained from rt_expand_daroza must not be used
  // afterwards.
  detail::reset_files();
  detail::reset_temp();
  detail::reset_slib();
  detail::reset_misc();
  detail::reset_process();
}
}  // namespace fw::os

extern "C" {

// The first non-empty source wins, in the order setup, SMUSER, the three variables below, then the
// system. The answer is cached, so later changes to the environment go unseen until a reset.
const char *rt_user_name(void) {
  if (os_state().misc.user[0]) return os_state().misc.user;
  const char *setup = cfg_staged_value(CFG_ROW_SMUSER);
  if (!setup || !*setup) setup = sm_getenv("SMUSER");
  if (take_user(setup)) return os_state().misc.user;
  for (const char *var : {"LOGNAME", "USER", "USERNAME"}) {
    if (take_user(sm_getenv(var))) return os_state().misc.user;
  }
  // The system's name goes into the cache only when it fits.
  if (!fw::os::detail::system_user_name(os_state().misc.user, sizeof os_state().misc.user)) {
    // Text left by a failed call would pass for a cached name next time.
    os_state().misc.user[0] = '\0';
    return nullptr;
  }
  return os_state().misc.user;
}

const char *rt_account_name(void) {
  std::string name = fw::os::detail::system_account_name();
  if (name.empty()) return nullptr;
  // Asked afresh on each call, unlike rt_user_name; the pointer returned is good only until the
  // next one.
  os_state().misc.account = name;
  return os_state().misc.account.c_str();
}

// Keeps the caller's pointer, not a copy, so the table must outlive its use. The old pointer is
// returned so that it can be put back.
unsigned char *sm_xlate_table(int which, unsigned char *table) {
  if (which != 0 && which != 1) return nullptr;
  unsigned char *old = os_state().misc.xlate[which];
  os_state().misc.xlate[which] = table;
  return old;
}

const unsigned char *rt_xlate_current(int which) {
  return which == 0 || which == 1 ? os_state().misc.xlate[which] : nullptr;
}

void sm_cancel(void) {
  if (rt_startup.reset_terminal) rt_startup.reset_terminal();
  // Empty text with a line end prints just the newline, so the message starts on a fresh line.
  sm_err_print("", 1);
  const char *text = sm_msg_get(SM_CANCEL);
  char fallback[32];
  if (!text) {
    // Bits 12 to 15 come first, then the low 12 bits: 0x3005 would print as "<3-5>".
    std::snprintf(fallback, sizeof fallback, "<%d-%d>", (SM_CANCEL >> 12) & 0xF, SM_CANCEL & 0xFFF);
    text = fallback;
  }
  sm_err_print(text, 1);
  std::exit(0);
}

}
