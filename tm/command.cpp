// The TM command engine: parses a command, checks its verb against the
// transaction's mode and runs the verb's sequence of events and walks.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbms.h"
#include "display/zoom.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "screen/form_readers.h"
#include "tm/command_internal.h"
#include "tm/styles.h"

using fw::tm::state;

namespace {

constexpr const char *kCaller = "tm: sm_tm_command";
// Limits the text of a refused command; see finish_command().
constexpr size_t kMaxShown = 250;

struct Word {
  const char *name;
  int code;
};

// Must stay in strcmp order because lookup() does a binary search. The underscore sorts after the
// capital letters, and a prefix such as CONTINUE comes before CONTINUE_BOTTOM.
const Word kVerbs[] = {
    {"CHANGE", TM_CHANGE}, {"CLEAR", TM_CLEAR}, {"CLOSE", TM_CLOSE}, {"CONTINUE", TM_CONTINUE},
    {"CONTINUE_BOTTOM", TM_CONTINUE_BOTTOM}, {"CONTINUE_DOWN", TM_CONTINUE_DOWN},
    {"CONTINUE_TOP", TM_CONTINUE_TOP}, {"CONTINUE_UP", TM_CONTINUE_UP}, {"COPY", TM_COPY},
    {"COPY_FOR_UPDATE", TM_COPY_FOR_UPDATE}, {"COPY_FOR_VIEW", TM_COPY_FOR_VIEW}, {"FETCH", TM_FETCH},
    {"FINISH", TM_FINISH}, {"FORCE_CLOSE", TM_FORCE_CLOSE}, {"NEW", TM_NEW}, {"REFRESH", TM_REFRESH},
    {"RELEASE", TM_RELEASE}, {"SAVE", TM_SAVE}, {"SELECT", TM_SELECT}, {"START", TM_START},
    {"VALIDATE_LINK", TM_VAL_LINK}, {"VIEW", TM_VIEW}, {"WALK_DELETE", TM_WALK_DELETE},
    {"WALK_INSERT", TM_WALK_INSERT}, {"WALK_SELECT", TM_WALK_SELECT}, {"WALK_UPDATE", TM_WALK_UPDATE}};

// Sorted for the same binary search.
const Word kScopes[] = {{"BELOW_TV", TM_BELOW_TV},     {"FETCH_SIMPLE", TM_FETCH_SIMPLE},
                        {"FETCH_SPECIAL", TM_FETCH_SPECIAL}, {"SV_ONLY", TM_SV_ONLY},
                        {"TV_AND_BELOW", TM_TV_AND_BELOW}, {"TV_ONLY", TM_TV_ONLY},
                        {"VALIDATE_TV", TM_VALIDATE_TV}};

// Indexed by mode number, 0 to 4.
const char *const kModeNames[] = {"INITIAL_MODE", "NEW_MODE", "VIEW_MODE", "UPDATE_OLD_OCC_MODE", "UPDATE_MODE"};

template <size_t N>
int lookup(const Word (&table)[N], const std::string &word) {
  auto it = std::lower_bound(std::begin(table), std::end(table), word,
                             [](const Word &w, const std::string &s) { return std::strcmp(w.name, s.c_str()) < 0; });
  // The search yields the first name not below the word, so equality still has to be tested. Zero
  // means unknown, which is why no table entry may use it as a code.
  return it != std::end(table) && word == it->name ? it->code : 0;
}

bool space(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// A token of letters, digits and underscores, upper-cased; the white space
// around it is skipped. A token longer than 31 characters matches nothing.
std::string read_token(const char *&p) {
  while (*p && space(*p)) ++p;
  std::string t;
  // Any other character ends the token and stays for the caller: "VIEW-X" gives VIEW and leaves
  // "-X".
  while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) {
    t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    ++p;
  }
  while (*p && space(*p)) ++p;
  return t.size() > 31 ? std::string(32, '?') : t;
}

fw::tm::CommandState &cmd() { return state().command; }

std::string message(int number) {
  const char *m = sm_msg_get(number);
  return m ? m : "";
}

std::string code_message(int code) {
  // The TM error texts come first, then the general message with the same number.
  const char *m = tm_error_message(code);
  return m ? m : message(code);
}

// START saves the own look of the current screen's widgets; -3 when memory
// runs out.
int init_screen_styles() {
  const int r = tm_styles_save_looks();
  return r == 0 ? 0 : r == 32769 ? -3 : -1;
}

// Clears the outcome of the previous command, so that finish_command() reports only what this one
// leaves behind.
void reset_status(tm_transaction *t, const char *text) {
  t->status = 0;
  t->msg = 0;
  fw::tm::set_heap_text(&t->msg_text, nullptr);
  t->flags &= ~TMF_EMSG_USED;
  fw::tm::set_heap_text(&t->command_parm, text);
}

// One run of sm_tm_command.
struct Run {
  std::string text;       // the whole command text
  // Points into text, so text must not change once parse() has run.
  const char *rest = "";  // what the parse did not consume
  // check_mode() may replace it, turning SELECT into VIEW.
  int verb = 0;
  int m = 0;              // mode before the verb
  int code = 0;           // failure code of the command
  // True when the command was refused before its verb started; finish_command() then builds a text
  // from the command itself.
  bool before_busy = false;
  bool bad_scope = false;
  bool named = false;     // a table view was named
  bool failed = false;    // something in the verb failed
  int main_walk = 0;      // result of the verb's main walk
  // Set when falling back to the initial mode fails too.
  int mode_error = 0;
  bool mode_changed = false;
  // Copies of the outcome, needed because FINISH frees the transaction that held it.
  int finished_status = 0, finished_msg = 0;
  std::string finished_text;
  bool finished = false;

  int fail_running(int c, int message_number);
  int fail_early(int c, int message_number) {
    // Zero skips the logged message; the code alone then selects the text shown.
    if (message_number) sm_tm_msg_error(kCaller, message_number);
    code = c;
    before_busy = true;
    return c;
  }

  // Only the mode a verb takes on its own (SELECT, VIEW, NEW, COPY and the
  // COPY_FOR_ verbs, or TM_VALUE after SAVE) is noted as changed, so that a
  // failure of that command falls back to the initial mode.
  int set_mode(int mode, bool note = false) {
    int r = sm_tm_set_mode(mode);
    if (r == 0 && note) mode_changed = true;
    else if (r != 0) failed = true;
    return r;
  }

  void make_root_current() {
    // A named table view was already made current by parse().
    if (!named) tm_root_current();
  }

  int request(int event) {
    // The result covers the request itself. Callers also look at TM_STATUS, where the events leave
    // their own failures.
    int r = do_request(event, TM_WALK_SELECT_VIEWS);
    if (r != 0) failed = true;
    return r;
  }

  int walk(int event, tm_walk_fn fn) {
    int r = do_general(event, TM_WALK_SELECT_VIEWS, fn);
    // Kept because it becomes the command's return value when no transaction is current at the
    // end.
    main_walk = r;
    if (r != 0) failed = true;
    return r;
  }

  int parse();
  int check_mode();
  void run_verb();
  void verb_images();
  void verb_save();
  void verb_close();
  void verb_clear_release();
  void verb_fetch();
  void verb_start();
  void verb_change();
  void verb_finish();
  void verb_continue();
  void verb_validate_link();
  int finish_command();
};

int Run::parse() {
  auto &c = cmd();
  const char *p = text.c_str();
  std::string verb_word = read_token(p);
  verb = lookup(kVerbs, verb_word);
  rest = p;
  // A command issued from within a running one is refused with -5. It must leave the shared state
  // to the outer command, so finish_command() does not clear busy for this code.
  if (c.busy) {
    sm_tm_msg_error(kCaller, DM_TM_IN_PROGRESS);
    code = -5;
    before_busy = true;
    return -5;
  }
  if (!verb) return fail_early(-4, DM_BAD_CMD);
  sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr);
  // START and CHANGE work without a current transaction and take the rest of the text as a
  // transaction name.
  if (verb != TM_START && verb != TM_CHANGE) {
    tm_transaction *t = tm_current_transaction();
    if (!t) return fail_early(-6, DM_TM_NO_TRANSACTION);
    if (t->screen != exe_current_screen()) return fail_early(-23, DM_TM_WRONG_FORM);
    reset_status(t, text.c_str());
    fw::tm::set_heap_text(&t->command_root, t->root_name);
    t->current_command = verb;
    t->scope = TM_FETCH_SIMPLE;
    const char *q = p;
    while (*q && !space(*q)) ++q;
    std::string word(p, q);
    // Unlike verb and scope, the name keeps its case; it is cut to 30 characters.
    if (word.size() > 30) word.resize(30);
    c.command_tv[0] = 0;
    if (!word.empty()) {
      sm_tm_curinfo_store(TM_TV_NAME, word.c_str(), 0);
      // Reading the current table view back shows whether the name was accepted; if not, the
      // command is refused.
      tm_tv_info *v = tm_current_tv();
      if (!v || word != v->name) return fail_early(-10, DM_BAD_ARGS);
      fw::tm::copy_name(c.command_tv, word.c_str());
      fw::tm::set_heap_text(&t->command_root, word.c_str());
      named = true;
      // In "SELECT orders TV_ONLY" the name is orders, the scope TM_TV_ONLY, and rest ends up
      // empty. Without a third word the default TM_FETCH_SIMPLE stays.
      if (*q) {
        const char *s = q;
        std::string scope_word = read_token(s);
        rest = s;
        int scope = lookup(kScopes, scope_word);
        if (!scope) {
          // Tells an unknown scope from an unknown table view, as both use -10.
          bad_scope = true;
          return fail_early(-10, DM_BAD_ARGS);
        }
        t->scope = scope;
      } else {
        rest = q;
      }
    }
    if (named) t->flags &= ~TMF_FULL;
    else t->flags |= TMF_FULL;
    if (t->scope == TM_VALIDATE_TV)
      c.validate_link = tm_current_link() != nullptr && tm_key_int(TM_LINK) == 0;
  }
  c.first_count_pending = c.at_start = c.row_count = 0;
  c.empty_level = -1;
  return 0;
}

int Run::check_mode() {
  // Kept from before the verb runs, because the verbs and the refusal text depend on the old mode.
  m = tm_current_mode();
  if (!tm_current_transaction()) return 0;
  auto allowed = [&](std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), m) != modes.end();
  };
  bool ok = true;
  switch (verb) {
    case TM_SELECT: case TM_VIEW: case TM_CLOSE: case TM_CLEAR: case TM_FORCE_CLOSE:
      // The numbers follow kModeNames, so this list leaves out only UPDATE_OLD_OCC_MODE.
      ok = allowed({0, 1, 2, 4});
      // A partial SELECT under view mode runs as VIEW, so the events sent match the mode of the
      // transaction.
      if (ok && verb == TM_SELECT && m == TM_VIEW_MODE && named) verb = TM_VIEW;
      break;
    case TM_SAVE: ok = allowed({1, 4}); break;
    // A whole NEW is accepted in any mode, a partial one only in new mode.
    case TM_NEW: ok = !named || m == TM_NEW_MODE; break;
    case TM_FETCH: ok = allowed({2, 4}); break;
    case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP: case TM_CONTINUE_UP:
      ok = allowed({2, 4}) || (named && m == TM_NEW_MODE);
      break;
    case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
      if (named) return fail_early(-4, DM_BAD_CMD);
      break;
    default: break;
  }
  // No message number is needed: finish_command() puts the mode in front, so a SAVE in mode 2 is
  // answered with a text starting with VIEW_MODE.
  if (!ok) return fail_early(-7, 0);
  return 0;
}

void Run::verb_images() {
  auto &c = cmd();
  tm_transaction *t = tm_current_transaction();
  // Leaving the initial mode, or view mode for a verb that does not view, first takes a walk from
  // the root. It moves the current table view, so a named one is stored again afterwards, and the
  // scope is put back.
  if (m == TM_INITIAL_MODE || (m == TM_VIEW_MODE && verb != TM_VIEW && verb != TM_COPY_FOR_VIEW)) {
    int scope = t->scope;
    tm_root_current();
    if (c.synchronization) c.sync_verb = verb;
    int r = do_general(0, TM_WALK_SELECT_VIEWS, do_event);
    // The verb is noted for this walk only.
    c.sync_verb = 0;
    if (named) sm_tm_curinfo_store(TM_TV_NAME, c.command_tv, 0);
    t->scope = scope;
    if (r != 0) {
      failed = true;
      main_walk = r;
      return;
    }
  } else if (!named) {
    tm_root_current();
  }
  // The other modes close first. A cancelled close stops the verb quietly, and a failed one stops
  // it after a mode requested in TM_VALUE has been taken.
  if (m == TM_NEW_MODE || m == TM_UPDATE_OLD_OCC_MODE || m == TM_UPDATE_MODE) {
    int scope = t->scope;
    // When the link is being validated, only what lies below the table view is closed.
    if (c.validate_link) t->scope = TM_BELOW_TV;
    int r = do_close(verb);
    t->scope = scope;
    if (c.cancelled) return;
    if (r != 0) {
      failed = true;
      sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
      if (tm_key_int(TM_VALUE) != -1 && !tm_key_int(TM_SUPPRESS_MODE_CHANGE))
        set_mode(tm_key_int(TM_VALUE));
      return;
    }
  }
  // A named table view in a running mode leaves the mode of the transaction alone.
  if (!named || m == TM_INITIAL_MODE) {
    int mode = verb == TM_SELECT || verb == TM_COPY_FOR_UPDATE ? TM_UPDATE_MODE
               : verb == TM_VIEW || verb == TM_COPY_FOR_VIEW   ? TM_VIEW_MODE
                                                               : TM_NEW_MODE;
    // Noted as changed, so that a later failure in this command falls back to the initial mode.
    if (int r = set_mode(mode, true)) {
      code = r;
      return;
    }
    if (verb == TM_SELECT || verb == TM_VIEW) {
      c.fetching = true;
      c.first_count_pending = 1;
      c.at_start = 1;
    }
  }
  // Events come in threes: verb + 1 before, the verb for the walk, verb + 2 after, so the TM_
  // codes must keep that spacing. A nonzero TM_STATUS after the first skips the walk, but the last
  // is still sent.
  if (request(verb + 1) != 0) return;
  if (tm_key_int(TM_STATUS) == 0) walk(verb, do_images);
  request(verb + 2);
}

void Run::verb_save() {
  auto &c = cmd();
  make_root_current();
  if (request(TM_PRE_SAVE) != 0) return;
  // Kept because TM_POST_SAVE may alter TM_STATUS, while the save count must be zeroed for a
  // failure before, during or after the steps.
  int before = tm_key_int(TM_STATUS);
  int r = 0;
  if (before == 0) {
    c.saving = true;
    r = do_save_steps();
    if (r != 0) failed = true;
    main_walk = r;
  }
  request(TM_POST_SAVE);
  if (before != 0 || r != 0 || tm_key_int(TM_STATUS) != 0) tm_set_key(TM_SAVE_COUNT, 0);
  // Cleared only after the post-save request, which thus still runs as part of the save.
  c.saving = false;
  // A value of -1 in TM_VALUE means no mode was requested. A whole save that changes no mode
  // applies the styles of the mode again.
  if (tm_key_int(TM_VALUE) != -1 && !tm_key_int(TM_SUPPRESS_MODE_CHANGE)) set_mode(tm_key_int(TM_VALUE), true);
  else if (!named) do_mode_styles();
}

void Run::verb_close() {
  make_root_current();
  int r = do_close(verb);
  if (cmd().cancelled) return;
  if (r != 0) {
    failed = true;
    sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
  }
  // A whole close ends in the initial mode even when closing failed; a partial one changes mode
  // only on request.
  if (!named) set_mode(TM_INITIAL_MODE);
  else if (tm_key_int(TM_VALUE) != -1 && !tm_key_int(TM_SUPPRESS_MODE_CHANGE))
    set_mode(tm_key_int(TM_VALUE));
}

void Run::verb_clear_release() {
  make_root_current();
  if (request(verb + 1) != 0) return;
  // CLEAR and RELEASE differ only in the function applied during the walk.
  if (tm_key_int(TM_STATUS) == 0) walk(verb, verb == TM_CLEAR ? do_images : do_event);
  request(verb + 2);
}

void Run::verb_fetch() {
  auto &c = cmd();
  c.fetching = true;
  if (!named) {
    fail_running(-10, DM_BAD_ARGS);
    return;
  }
  int r = fetcher(c.command_tv, tm_current_transaction()->scope);
  main_walk = r;
  if (r != 0) failed = true;
  // Kept because run_verb() writes row_count back to TM_OCC_COUNT at the end.
  c.row_count = tm_key_int(TM_OCC_COUNT);
}

// A failure of a verb that already runs (busy is set): reported, but not
// shown as a refused command.
int Run::fail_running(int c, int message_number) {
  fail_early(c, message_number);
  // Undoes the mark set by fail_early(), so the failure is reported by its code and not as a
  // refused command.
  before_busy = false;
  failed = true;
  return c;
}

void Run::verb_start() {
  if (int r = init_screen_styles()) {
    fail_running(r == -3 ? -3 : -1, 0);
    return;
  }
  const char *p = rest;
  if (!*p) {
    fail_running(-10, DM_BAD_ARGS);
    return;
  }
  tm_transaction *t = sm_tm_get_transaction(p);
  if (!t) {
    fail_running(-6, DM_TM_NO_TRANSACTION);
    return;
  }
  // Must be current before the mode, the model and the root are set, as those calls name no
  // transaction.
  state().current = t;
  reset_status(t, text.c_str());
  int mode_rc = sm_tm_set_mode(TM_INITIAL_MODE);
  int model = sm_tm_get_model();
  tm_root_current();
  fw::tm::set_heap_text(&t->command_root, t->root_name);
  // The event is sent only if the model call succeeded; a failed mode change does not hold it back
  // and is recorded afterwards.
  if (model == 0) request(TM_START);
  if (mode_rc != 0) {
    failed = true;
    tm_set_error(kCaller, mode_rc);
  }
}

void Run::verb_change() {
  tm_transaction *t = sm_tm_find_transaction(rest);
  if (!t) {
    // An unknown name leaves the current transaction as it was.
    code = -6;
    before_busy = true;
    return;
  }
  state().current = t;
  fw::tm::set_heap_text(&t->command_root, t->root_name);
  int r = sm_tm_modalities_check(do_mode_styles());
  if (r != 0) {
    code = r;
    failed = true;
  }
}

void Run::verb_finish() {
  tm_root_current();
  request(TM_FINISH);
  sm_tm_errorlog(TM_ERR_KEEP, 0, nullptr);
  // Status and message are copied out as the transaction goes; the finished flag then keeps
  // run_verb() from using its keys.
  tm_free_transaction(&finished_status, &finished_msg, &finished_text);
  finished = true;
}

void Run::verb_continue() {
  auto &c = cmd();
  tm_transaction *t = tm_current_transaction();
  make_root_current();
  // The scope is switched twice below and must be put back for each stage.
  int s = t->scope;
  int r = do_close(verb);
  if (c.cancelled) return;
  // A requested mode is taken even after a failed close, before that failure ends the verb.
  if (tm_key_int(TM_VALUE) != -1 && !tm_key_int(TM_SUPPRESS_MODE_CHANGE)) {
    if (set_mode(tm_key_int(TM_VALUE)) != 0) return;
  }
  if (r != 0) {
    failed = true;
    sm_tm_msg_error(kCaller, DM_TM_CLOSE_ERROR);
    return;
  }
  c.fetching = true;
  // First stage: fetch more rows for the table view itself, unless the scope starts below it.
  if (s != TM_BELOW_TV) {
    c.first_count_pending = 1;
    t->scope = TM_SV_ONLY;
    int w = do_sv_walk(TM_SV_PROTECT);
    if (w == 0) {
      w = do_general(verb == TM_CONTINUE ? TM_FETCH : verb, TM_WALK_SELECT_VIEWS, do_continue);
      // Runs even if the fetch failed, so the protection does not stay on; the first error is the
      // one kept.
      int restore = do_sv_walk(TM_SV_RESTORE);
      if (w == 0) w = restore;
    }
    t->scope = s;
    main_walk = w;
    if (w != 0) {
      failed = true;
      return;
    }
    // Without new rows there is nothing to select below; in update mode the widgets are restyled
    // before leaving.
    if (c.row_count <= 0) {
      if (tm_current_mode() == TM_UPDATE_MODE) {
        int rs = do_restyle(TM_WALK_SELECT_VIEWS);
        if (rs != 0) tm_set_error(kCaller, rs);
      }
      return;
    }
  }
  // Second stage: the table views below are selected again for the new rows, with SELECT in update
  // mode and VIEW otherwise.
  if (s != TM_TV_ONLY && s != TM_SV_ONLY) {
    t->scope = TM_BELOW_TV;
    int e = tm_current_mode() == TM_UPDATE_MODE ? TM_SELECT : TM_VIEW;
    c.at_start = 1;
    if (request(e + 1) == 0) {
      if (tm_key_int(TM_STATUS) == 0) walk(e, do_images);
      request(e + 2);
    }
    t->scope = s;
  }
}

void Run::verb_validate_link() {
  auto &c = cmd();
  c.fetching = true;
  int r = do_sv_walk(TM_SV_PROTECT);
  if (r == 0) {
    // The second request depends on the first, and rows are counted only if both return 0.
    if (sm_tm_trans_model(TM_PRE_VAL_LINK) == 0 && sm_tm_trans_model(TM_VAL_LINK) == 0)
      c.row_count = tm_key_int(TM_OCC_COUNT);
    do_sv_walk(TM_SV_RESTORE);
  } else {
    failed = true;
  }
  sm_tm_trans_model(TM_POST_VAL_LINK);
}

void Run::run_verb() {
  auto &c = cmd();
  switch (verb) {
    case TM_SELECT: case TM_VIEW: case TM_NEW: case TM_COPY: case TM_COPY_FOR_UPDATE: case TM_COPY_FOR_VIEW:
      verb_images();
      break;
    case TM_SAVE: verb_save(); break;
    case TM_CLOSE: case TM_FORCE_CLOSE: verb_close(); break;
    case TM_CLEAR: case TM_RELEASE: verb_clear_release(); break;
    case TM_FETCH: verb_fetch(); break;
    case TM_START: verb_start(); break;
    case TM_CHANGE: verb_change(); break;
    case TM_REFRESH: {
      int r = sm_tm_modalities_check(do_mode_styles());
      if (r != 0) {
        code = r;
        failed = true;
      }
      break;
    }
    case TM_FINISH: verb_finish(); break;
    case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP: case TM_CONTINUE_UP:
      verb_continue();
      break;
    case TM_VAL_LINK: verb_validate_link(); break;
    case TM_WALK_DELETE: case TM_WALK_INSERT: case TM_WALK_SELECT: case TM_WALK_UPDATE: {
      int kind = verb == TM_WALK_DELETE ? TM_WALK_DELETES
                 : verb == TM_WALK_INSERT ? TM_WALK_INSERTS
                 : verb == TM_WALK_SELECT ? TM_WALK_SELECT_VIEWS
                                          : TM_WALK_UPDATES;
      // Calls do_general directly, because walk() always uses TM_WALK_SELECT_VIEWS.
      main_walk = do_general(verb, kind, do_event);
      if (main_walk != 0) failed = true;
      break;
    }
    default: break;
  }
  if (code != 0) failed = true;
  // Events' own failures land in TM_STATUS: the command fails with them.
  if (tm_current_transaction() && !finished && tm_key_int(TM_STATUS) != 0) failed = true;
  // A close the user cancelled ends the command quietly.
  if (cmd().cancelled) return;
  // For example, a VIEW that has set view mode and then fails in its walk returns the transaction
  // to the initial mode.
  if (mode_changed && failed && tm_current_transaction()) {
    int r = sm_tm_set_mode(TM_INITIAL_MODE);
    if (r == 0) sm_tm_msg_error(kCaller, DM_TM_INITIAL_MODE);
    else mode_error = r;
  }
  if (tm_current_transaction() && !finished) tm_set_key(TM_OCC_COUNT, c.row_count);
}

int Run::finish_command() {
  auto &c = cmd();
  std::string shown;
  if (mode_error) {
    tm_set_error(kCaller, mode_error);
  } else if (before_busy && (code == -23 || code == -10 || code == -7 || code == -4)) {
    std::string mode_name = code == -7 && m >= 0 && m <= 4 ? kModeNames[m] : "";
    int msg = code == -23 ? DM_TM_WRONG_FORM
              : code == -10 ? (bad_scope ? DM_TM_NO_SUCH_SCOPE : DM_TM_NO_SUCH_TV)
              : code == -7  ? DM_TM_CMD_MODE
                            : DM_TM_NO_SUCH_CMD;
    std::string head = mode_name + " " + message(msg) + " ";
    std::string tail = text;
    // A head of 60 characters leaves 190 for the command text; a head of 250 or more drops it
    // entirely.
    if (head.size() + tail.size() > kMaxShown) tail.resize(kMaxShown > head.size() ? kMaxShown - head.size() : 0);
    shown = head + tail;
  }
  // With -5 these flags belong to the outer command, which is still running.
  if (code != -5) {
    c.busy = false;
    c.fetching = false;
  }
  bool command_failed = failed || code != 0;
  tm_transaction *t = tm_current_transaction();
  if (command_failed && t) tm_set_key(TM_PROPOSE_STATUS, -1);
  // A failed CHANGE reports itself with -1 and does not go through the TM_STATUS of whichever
  // transaction is current.
  if (verb == TM_CHANGE && command_failed) {
    if (code) sm_qui_msg(code_message(code).c_str());
    return -1;
  }
  if (!t) {
    // Without a transaction the result comes from the refusal, the finished transaction or the
    // main walk, in that order.
    int v = before_busy ? -1 : finished ? finished_status : main_walk;
    std::string txt = finished ? finished_text : shown;
    int cc = finished ? finished_msg : code;
    if (txt.empty() && cc != 0) {
      // Makes a bare code count as the result, otherwise its text would not be shown.
      if (v == 0) v = cc;
      txt = code_message(cc);
    }
    if (v != 0 && !txt.empty()) sm_qui_msg(txt.c_str());
    return v;
  }
  // Here the status is returned without showing a text.
  if (verb == TM_VAL_LINK || (t->flags & TMF_EMSG_USED)) return t->status;
  int cc = code ? code : t->msg;
  // The refusal text goes first, then the text stored in the transaction, and last the message for
  // the code.
  std::string txt = !shown.empty() ? shown : t->msg_text && *t->msg_text ? t->msg_text : "";
  if (txt.empty() && cc) txt = code_message(cc);
  // A refused command returns TM_STATUS too (-1 proposed above); its own
  // code shows in the text.
  if (t->status != 0 && !txt.empty()) sm_qui_msg(txt.c_str());
  return t->status;
}

// The debugger hook's TM calls around one command: 1 with the whole text
// before it runs, 3 with what the parse left of it afterwards.
void debugger(int subcode, const char *text) {
  if (exe_event_hook) exe_event_hook(EXE_EV_TM, subcode, const_cast<char *>(text), 0);
}

}  // namespace

extern "C" int sm_tm_command(const char *command) {
  auto &c = cmd();
  c.validate_link = false;
  scr_record *screen = exe_current_screen();
  if (!screen) return -1;
  // A command works on the form under a zoom window, which comes back after it.
  const int zoomed = zoom_leave_to_form();
  // Read again because leaving the zoom window may change the current screen.
  screen = exe_current_screen();
  // A message's key loop inside the command may close the screen: its
  // table views stay until the command is over.
  ScreenHold hold(screen);
  Run run;
  run.text = command ? command : "";
  debugger(1, run.text.c_str());
  // Fields linked to local data blocks must show their current values before
  // the command reads them.
  if (screen->sflags & SF_ENTRY_PENDING) sm_allget(0);
  // busy is set only after both checks pass; a refused command goes straight to finish_command(),
  // which still reports it.
  if (run.parse() == 0 && run.check_mode() == 0) {
    c.busy = true;
    // A cancel belongs to the close that chose it: a later command's
    // post-save must still forget its before images.
    c.cancelled = false;
    run.run_verb();
  }
  // Clears busy and composes the answer before the hook is called and the zoom window returns.
  int result = run.finish_command();
  debugger(3, run.rest);
  if (zoomed) zoom_reenter();
  return result;
}
