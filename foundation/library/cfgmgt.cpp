// Configuration-management handles and the calls of the tool function: the
// op codes, the request record, the tool's messages and its status answers.
#include "foundation/library/cfgmgt.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "foundation/datetime.h"
#include "foundation/filenames.h"
#include "foundation/hooks/messages.h"
#include "foundation/library/library.h"
#include "foundation/library/library_state.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/util/check.h"

namespace {
// The part's state (library_state.h).
fw::library::State &lib_state() { return fw::library::state(); }
}  // namespace

// Runs a configuration-management tool on behalf of a library: checkout, checkin, cancel, refresh
// and status of its members. A cm_handle keeps its own copies of the library name, tool entry and
// arguments, and every operation packs these with a CallArgs into one cm_request for the
// registry's invoke hook. Member contents travel through temporary files that the lib_cm functions
// name, export and import. The message, title, style and work texts live in the library state and
// are shared by all handles, so a later call overwrites what an earlier one left there.
struct cm_registry_hooks cm_registry = {};

namespace {

// The texts a tool writes into; shared by every handle.

void check(const cm_handle *cm) {
  RT_CHECK_TEXT(cm != nullptr && cm->magic == CM_MAGIC, "cm != NULL && CM->magic == CM_MAGIC", "cfgmgt");
}

// What one call hands the tool beyond the op.
struct CallArgs {
  // An empty string rather than null, for calls that concern no member.
  const char *member = "";
  char *path = nullptr;
  char *text1 = nullptr;
  char *text2 = nullptr;
  void *spare = nullptr;
  // A replacement buffer must also have CM_TEXT_SIZE bytes, because call_tool writes a NUL into
  // the last one.
  char *message = lib_state().cm.message;
};

int call_tool(const reg_func_entry &tool, const char *library, const char *arguments, const char *comment,
              int position, int op, int number, const CallArgs &a) {
  cm_request q{};
  q.comment = comment;
  q.batch_position = position;
  q.arguments = arguments;
  q.library = library;
  q.member = a.member;
  q.path = a.path;
  q.text1 = a.text1;
  q.text2 = a.text2;
  q.spare = a.spare;
  q.message = a.message;
  q.title = lib_state().cm.title;
  q.flags_out = &lib_state().cm.style;
  q.report = (op == CM_OP_PREPARE_CHECKIN || op == CM_OP_PREPARE_CHECKOUT) ? 1 : 0;
  q.number = number;
  // The outputs are cleared first, so a tool that says nothing cannot cause an earlier call's text
  // to be shown again.
  a.message[0] = '\0';
  lib_state().cm.title[0] = '\0';
  lib_state().cm.style = 0;
  // The hook takes a non-const entry; a copy keeps whatever it changes out of the handle. Without
  // a hook the answer is 0.
  reg_func_entry row = tool;
  const int r = cm_registry.invoke ? cm_registry.invoke(&row, op, &q) : 0;
  a.message[CM_TEXT_SIZE - 1] = '\0';  // the tool may have filled them to the brim
  lib_state().cm.title[CM_TEXT_SIZE - 1] = '\0';
  return r;
}

int cm_call(cm_handle *cm, int op, int number, const CallArgs &a) {
  return call_tool(cm->tool, cm->library, cm->arguments, cm->comment, cm->batch_position, op, number, a);
}

int cm_call_report(cm_handle *cm, int op, int number, const CallArgs &a) {
  return cm_show_message(cm_call(cm, op, number, a), lib_state().cm.style, a.message);
}

// Null and empty text both give null and are no failure. The flag is only ever set, never cleared,
// so one flag can cover several copies.
char *copy_or_null(const char *text, bool *failed) {
  if (!text || !*text) return nullptr;
  char *c = sm_strdup(text);
  if (!c) *failed = true;
  return c;
}

// "anything TAB user TAB yyyymmdd hhmmss": the user and the calendar time.
// False when the answer is malformed.
bool parse_answer(const char *answer, char *user_out, int32_t *time_out) {
  const char *tab = std::strchr(answer, '\t');
  // An answer without a tab carries no details: it is accepted, and the outputs stay as they were.
  if (!tab) return true;
  const char *user = tab + 1;
  const char *tab2 = std::strchr(user, '\t');
  if (!tab2) return false;  // a user without a time
  if (user_out) {
    // Longer names are cut, so user_out needs LIB_USER_MAX + 1 bytes. It is filled before the time
    // is checked and may hold a name even when the result is false.
    const size_t n = std::min<size_t>(static_cast<size_t>(tab2 - user), LIB_USER_MAX);
    std::memcpy(user_out, user, n);
    user_out[n] = '\0';
  }
  if (rt_date_parse("n%4y%0m%0d %0h%0M%0s", tab2 + 1) != 0) return false;
  const date_work *d = rt_date_work();
  std::tm t{};
  // mktime counts years from 1900 and months from 0, so the date work record has to hold them that
  // way.
  t.tm_year = d->year;
  t.tm_mon = d->mon;
  t.tm_mday = d->mday;
  t.tm_hour = d->hour;
  t.tm_min = d->min;
  t.tm_sec = d->sec;
  // Lets mktime decide whether daylight saving applies to that local time.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  if (when == static_cast<std::time_t>(-1)) return false;
  if (time_out) *time_out = static_cast<int32_t>(when);
  return true;
}

}  // namespace

namespace fw::cfgmgt {
void reset() { lib_state().cm = {}; }
}  // namespace fw::cfgmgt

extern "C" {

// Shows the tool's message and returns the result. A success is shown only when flags has bit
// 0x40. Once something has been shown the result shrinks to 0 or 1: -1 with a text returns 1,
// without one it stays -1, so callers should test for nonzero and not for the sign.
int cm_show_message(int result, int flags, const char *message) {
  if (!message || !*message || (result == 0 && !(flags & 0x40))) return result;
  // Message boxes are used only once the runtime has started; before that the text goes out
  // through sm_err_print.
  if (rt_started) {
    msg_box(message, lib_state().cm.title, flags, nullptr);
  } else {
    if (lib_state().cm.title[0]) {
      sm_err_print(lib_state().cm.title, 0);
      sm_err_print(": ", 0);
    }
    sm_err_print(message, 1);
  }
  return result != 0 ? 1 : 0;
}

int cm_tool_available(const char *tool, int number) {
  reg_func_entry *row = tool && *tool && cm_registry.lookup ? cm_registry.lookup(tool) : nullptr;
  if (!row || !row->function) return 0;
  const reg_func_entry entry = *row;
  CallArgs a;
  // Only an answer of 1 makes the tool unavailable; other values count as available.
  if (call_tool(entry, "", nullptr, nullptr, 0, CM_OP_AVAILABLE, number, a) == 1) {
    cm_show_message(1, lib_state().cm.style, a.message);
    return 0;
  }
  return 1;
}

cm_handle *cm_new(const char *library, const char *tool, const char *arguments) {
  if (!library || !tool) return nullptr;
  reg_func_entry *row = cm_registry.lookup ? cm_registry.lookup(tool) : nullptr;
  if (!row || !row->function) return nullptr;
  auto *cm = static_cast<cm_handle *>(sm_fmalloc(sizeof(cm_handle)));
  if (!cm) return nullptr;
  *cm = cm_handle{};
  cm->tool = *row;
  bool failed = false;
  cm->library = sm_strdup(library);
  // The copied entry still points at the registry's name, so the handle gets its own, which
  // cm_free can release.
  cm->tool.name = sm_strdup(tool);
  cm->arguments = copy_or_null(arguments, &failed);
  if (!cm->library || !cm->tool.name || failed) {
    sm_ffree(cm->library);
    sm_ffree(const_cast<char *>(cm->tool.name));
    sm_ffree(cm->arguments);
    sm_ffree(cm);
    return nullptr;
  }
  // Set last, so that only a complete handle passes check.
  cm->magic = CM_MAGIC;
  return cm;
}

// The comment is copied and goes with the position into every later call on this handle; a null or
// empty comment removes the old one.
void cm_set_batch(cm_handle *cm, const char *comment, int position) {
  check(cm);
  sm_ffree(cm->comment);
  bool failed = false;
  cm->comment = copy_or_null(comment, &failed);
  cm->batch_position = position;
}

void cm_free(cm_handle *cm) {
  if (!cm) return;
  check(cm);
  cm->magic = 0;
  sm_ffree(cm->library);
  sm_ffree(const_cast<char *>(cm->tool.name));
  sm_ffree(cm->arguments);
  sm_ffree(cm->comment);
  sm_ffree(cm);
}

// Two calls to the tool: the prepare call may write into the work text, and the checkout call gets
// that text back as text1 together with a temporary file to fill. A nonzero answer to the first
// ends the operation before a temporary name is made.
int cm_checkout(cm_handle *cm, int number, const char *member) {
  check(cm);
  CallArgs prep;
  prep.member = member;
  prep.path = lib_state().cm.work;
  lib_state().cm.work[0] = '\0';
  int r = cm_call_report(cm, CM_OP_PREPARE_CHECKOUT, number, prep);
  if (r != 0) return r;
  char temp[FN_MAX + 1];
  if (lib_cm_temp_name(temp, number, member) != 0) return -1;
  CallArgs a;
  a.member = member;
  a.path = temp;
  a.text1 = lib_state().cm.work;
  r = cm_call(cm, CM_OP_CHECKOUT, number, a);
  if (r == 0) {
    // The checkout counts as done only if this step succeeds too, so its result replaces the
    // tool's.
    r = lib_cm_after_checkout(temp, number, member);
  } else if (sm_file_exists(temp)) {
    // A tool that failed may have left a partial file behind.
    sm_file_remove(temp);
  }
  return cm_show_message(r, lib_state().cm.style, a.message);
}

int cm_checkin(cm_handle *cm, int number, const char *member) {
  check(cm);
  CallArgs prep;
  prep.member = member;
  prep.path = lib_state().cm.work;
  prep.text1 = lib_state().cm.text1;
  prep.text2 = lib_state().cm.text2;
  lib_state().cm.work[0] = lib_state().cm.text1[0] = lib_state().cm.text2[0] = '\0';
  int r = cm_call_report(cm, CM_OP_PREPARE_CHECKIN, number, prep);
  if (r != 0) return r;
  char temp[FN_MAX + 1];
  r = lib_cm_export(temp, number, member);
  if (r != 0) return r;
  CallArgs a;
  a.member = member;
  a.path = temp;
  // The prepared texts move up one place, since path now carries the exported file: work becomes
  // text1, text1 becomes text2, and text2 goes into spare.
  a.text1 = lib_state().cm.work;
  a.text2 = lib_state().cm.text1;
  a.spare = lib_state().cm.text2;
  // Called on failure as well, with the tool's answer as its last argument; what it returns
  // becomes the result.
  r = lib_cm_after_checkin(temp, number, member, cm_call(cm, CM_OP_CHECKIN, number, a));
  return cm_show_message(r, lib_state().cm.style, a.message);
}

int cm_cancel(cm_handle *cm, int number, const char *member) {
  check(cm);
  CallArgs a;
  a.member = member;
  int r = cm_call(cm, CM_OP_CANCEL, number, a);
  if (r != 0) return cm_show_message(r, lib_state().cm.style, a.message);
  // A member that is not versioned has its contents fetched from the tool again.
  if (lib_is_versioned(number, member) == 1) return lib_cm_after_cancel(number, member);
  return cm_import(cm, number, member, CM_OP_CANCEL);
}

// The tool is always asked with CM_OP_GET; op only tells lib_cm_import which operation the file is
// for.
int cm_import(cm_handle *cm, int number, const char *member, int op) {
  check(cm);
  char temp[FN_MAX + 1];
  if (lib_cm_temp_name(temp, number, member) != 0) return -1;
  CallArgs a;
  a.member = member;
  a.path = temp;
  const int r = cm_call(cm, CM_OP_GET, number, a);
  if (r == 0) return lib_cm_import(op, temp, number, member);
  if (sm_file_exists(temp)) sm_file_remove(temp);
  cm_show_message(1, lib_state().cm.style, a.message);
  // The tool's own answer is returned here, not the 0 or 1 of cm_show_message.
  return r;
}

int cm_refresh(cm_handle *cm, int number, const char *member) { return cm_import(cm, number, member, CM_OP_GET); }

int cm_status(cm_handle *cm, int number, const char *member, char *user_out, int32_t *time_out) {
  check(cm);
  char answer[CM_ANSWER_SIZE] = {};
  char message[CM_TEXT_SIZE] = {};
  CallArgs a;
  a.member = member;
  a.text2 = answer;
  // A private buffer keeps a status query from overwriting the shared message; title and style are
  // still reset by the call.
  a.message = message;
  if (user_out) user_out[0] = '\0';
  const int r = cm_call(cm, CM_OP_STATUS, number, a);
  answer[CM_ANSWER_SIZE - 1] = '\0';
  int status;
  switch (r) {
    // Neither this answer nor -2 has its details parsed: user_out stays empty and time_out is not
    // written.
    case 0: return CM_ST_AVAILABLE;
    case -2: return CM_ST_UNKNOWN;
    case 1: status = CM_ST_MINE; break;
    case -1: status = CM_ST_OTHER; break;
    default:
      message[CM_TEXT_SIZE - 1] = '\0';
      cm_show_message(1, lib_state().cm.style, message);
      return CM_ST_FAILED;
  }
  // A malformed answer turns even a known state into a failure.
  if (!parse_answer(answer, user_out, time_out)) return CM_ST_FAILED;
  return status;
}

}
