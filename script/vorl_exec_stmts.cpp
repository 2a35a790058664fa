// Script statement executor: calls, texts into items, messages, modules,
// bundles, the shell, the database interface and the report writer.
#include <cctype>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/bundles.h"
#include "executive/ctrl_strings.h"
#include "executive/executive.h"
#include "executive/field_values.h"
#include "executive/key_input.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "script/calc_exec.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_compile.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_keywords.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

constexpr size_t kMaxCallText = 2048;
constexpr size_t kMaxCat = 255;
constexpr size_t kMaxLength = 2047;

bool blank(char c) { return c == ' ' || c == '\t'; }
const char *skip_blanks(const char *p) {
  while (blank(*p)) ++p;
  return p;
}

bool in_xform() { return sm_inquire(I_INXFORM) != 0; }

// The result of a call goes into the frame's return reference.
int finish_call(StmtCtx &c, vorl_value *v) {
  to_return_reference(c.frame, v);
  calc_value_free(v);
  return 0;
}

// A script procedure called into a string value.
int call_procedure(StmtCtx &c) {
  vorl_value v{};
  char *buf = calc_value_reserve(&v, 256);
  if (!buf) return SM_MALLOC;
  buf[0] = '\0';
  v.kind = VV_STRING | (c.expanded ? VORL_NO_EXPANSION : 0);
  if (vorl_call_into(c.cursor, &v, VORL_CALL_QUIET) != 0 && v.kind == VV_INT && v.payload.i > 1) {
    int code = v.payload.i;
    calc_value_free(&v);
    return code;
  }
  return finish_call(c, &v);
}

// A statement's text as a string expression whose operands side by side
// concatenate.
int message_text_of(StmtCtx &c, std::string &out) {
  vorl_value v{};
  v.kind = VV_STRING;
  if (int rc = eval(c, &v, CALC_F_JUXT_CONCAT)) {
    calc_value_free(&v);
    return rc;
  }
  out = vorl_value_text(&v);
  calc_value_free(&v);
  c.cursor = skip_blanks(c.cursor);
  if (*c.cursor) {
    c.error_pos = c.cursor;
    return SM_EXCESS;
  }
  return 0;
}

}  // namespace

// ---- calls ----

int do_call(StmtCtx &c) {
  if (std::strlen(c.cursor) > kMaxCallText) return SM_EOL;
  const char *p = c.cursor;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '$' || *p == '.') ++p;
  if (p > c.cursor && *p == '(') {
    // A function call of the expression evaluator.
    vorl_value v{};
    if (int rc = eval(c, &v)) {
      calc_value_free(&v);
      return rc;
    }
    c.cursor = skip_blanks(c.cursor);
    if (*c.cursor) {
      calc_value_free(&v);
      c.error_pos = c.cursor;
      return SM_EXCESS;
    }
    return finish_call(c, &v);
  }
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, c.cursor);
  if (row && row->implementation == REG_IMPL_NATIVE && row->function) {
    if (c.expanded) row->flags |= REG_F_NOCOLON;
    char *text = const_cast<char *>(c.cursor);
    vorl_value v{};
    if (row->flags & REG_F_STRING) {
      const char *s = reg_invoke_string(CONTROL_FUNC, row, 0, text);
      const size_t n = s ? std::strlen(s) : 0;
      char *b = calc_value_reserve(&v, static_cast<int>(n) + 1);
      if (!b) return SM_MALLOC;
      if (n) std::memcpy(b, s, n);
      b[n] = '\0';
      v.kind = VV_STRING;
    } else if (row->flags & REG_F_DOUBLE) {
      v.payload.d = reg_invoke_double(CONTROL_FUNC, row, 0, text);
      v.kind = VV_DOUBLE;
    } else {
      v.payload.i = reg_invoke(CONTROL_FUNC, row, 0, text);
      v.kind = VV_INT;
    }
    return finish_call(c, &v);
  }
  return call_procedure(c);
}

int do_vorl(StmtCtx &c) {
  if (std::strlen(c.cursor) > kMaxCallText) return SM_EOL;
  return call_procedure(c);
}

// ---- texts into items ----

namespace {

void store_variable_slot(vorl_var *var, char *slot, const char *text) {
  const int width = var->slot.width;
  int n = 0;
  while (n < width && text[n]) ++n;
  std::memcpy(slot, text, size_t(n));
  if (n < width) slot[n++] = '\0';
  var_dirty_to(var, size_t(slot - var->slot.data) + size_t(n));
}

// The frame's variable a target names as the reference would reach it
// first (a name, maybe an occurrence and a substring), with the slot of the
// occurrence; null when the reference must resolve it.
bool cat_names_variable(const calc_ref &r) {
  return r.naming == CALC_NAMED && !r.qual_kind && !r.prop_id && !r.obj_id && r.name[0] != '@' &&
         !(r.sub_flags & ~CALC_SUB_GIVEN);
}

vorl_var *cat_variable(const calc_ref &r, char **slot) {
  if (!cat_names_variable(r)) return nullptr;
  const int occurrence = (r.sub_flags & CALC_SUB_GIVEN) ? r.occurrence : 1;
  vorl_var *var = occurrence >= 1 ? var_of_frame(r.name) : nullptr;
  *slot = var ? var_slot(var, occurrence) : nullptr;
  if (!*slot) return nullptr;
  // Its text is read and written in place: no number is kept beside it.
  var_forget_number(var);
  return var;
}

// The words joined into a variable's slot at the target's substring.
void cat_into_variable(vorl_var *var, char *slot, const calc_ref &r, const char *words, size_t count) {
  const size_t s = r.sub_start > 1 ? size_t(r.sub_start) : 1;
  std::string big;
  char small[kMaxCat + 1];
  if (s - 1 > kMaxCat) big.resize(s);
  char *text = s - 1 > kMaxCat ? big.data() : small;
  // What reading the variable's item gives: up to the terminator, trailing
  // blanks cut.
  const int width = var->slot.width;
  int n = 0;
  while (n < width && slot[n]) ++n;
  while (n > 0 && slot[n - 1] == ' ') --n;
  std::memcpy(text, slot, size_t(n));
  text[n] = '\0';
  size_t size = size_t(n);
  size_t length = r.sub_length > 0 ? size_t(r.sub_length) : 0;
  bool cut = false;
  if (length == 0 || s - 1 + length > kMaxCat) {
    length = kMaxCat - (s - 1 < kMaxCat ? s - 1 : kMaxCat);
    cut = true;
  }
  if (size < s - 1 + length) {
    std::memset(text + size, ' ', s - 1 + length - size);
    size = s - 1 + length;
  }
  const size_t put = count < length ? count : length;
  std::memcpy(text + s - 1, words, put);
  if (cut) size = s - 1 + put;
  text[size] = '\0';
  // As the item's store writes a variable: cut to the slot, terminated
  // when shorter.
  store_variable_slot(var, slot, text);
}

}  // namespace

int cat_quick(vorl_frame *f, vorl_stmt *s, vorl_value *, QuickFault &) {
  StmtPlan *plan = s->plan;
  if (!plan || !plan->words_kept || !plan->target || plan->target->stamp != calc_number_stamp()) return QUICK_NONE;
  const calc_ref &r = plan->target->ref;
  const int occurrence = (r.sub_flags & CALC_SUB_GIVEN) ? r.occurrence : 1;
  if (!cat_names_variable(r) || occurrence < 1 || (f->mode & VORL_MODE_OUTSIDE)) return QUICK_NONE;
  vorl_var *var = frame_name_var(plan->target_name, r.name, plan->target_length, plan->target_hash);
  char *slot = var ? var_slot(var, occurrence) : nullptr;
  if (!slot) return QUICK_NONE;
  var_forget_number(var);
  cat_into_variable(var, slot, r, plan->words.data(), plan->words.size());
  return QUICK_NEXT;
}

int do_cat(StmtCtx &c) {
  calc_ref r{};
  const char *start = c.cursor;
  vorl_frame *f = c.frame;
  if (int rc = parse_ref(c, &r)) return rc;
  char words[kMaxCat];
  const size_t count = joined_words(c.cursor, words, kMaxCat);
  // The statement's own text: its words are kept beside its kept target
  // for the short way.
  if (StmtPlan *plan = c.text == c.stmt->text ? c.stmt->plan : nullptr;
      plan && plan->target && !plan->words_kept && c.cursor == plan->target->end) {
    plan->words.assign(words, count);
    plan->target_length = strnlen(plan->target->ref.name, VORL_NAME_MAX);
    plan->target_hash = vorl_name_hash(plan->target->ref.name, static_cast<int>(plan->target_length));
    plan->words_kept = true;
  }
  edit_item_ref ref;
  char *slot = nullptr;
  vorl_var *var = cat_variable(r, &slot);
  if (var) {
    cat_into_variable(var, slot, r, words, count);
    return 0;
  }
  {
    calc_ref copy = r;
    if (!edit_ref_from_parse(&copy, &ref, f->occurrence, REF_WRITE)) {
      c.error_pos = start;
      return SM_FNUM;
    }
    // The whole item is read and written; the substring says where the words go.
    ref.sub_start = 0;
    ref.sub_length = 0;
  }
  // On the stack (a loop of cat statements allocates nothing), unless the
  // substring starts past the longest text.
  const size_t s = r.sub_start > 1 ? size_t(r.sub_start) : 1;
  std::string big;
  char small[kMaxCat + 1];
  if (s - 1 > kMaxCat) big.resize(s);
  char *text = s - 1 > kMaxCat ? big.data() : small;
  const int n = edit_ref_read(text, &ref);
  size_t size = n > 0 ? size_t(n) : 0;
  size_t length = r.sub_length > 0 ? size_t(r.sub_length) : 0;
  bool cut = false;
  if (length == 0 || s - 1 + length > kMaxCat) {
    length = kMaxCat - (s - 1 < kMaxCat ? s - 1 : kMaxCat);
    cut = true;
  }
  if (size < s - 1 + length) {
    std::memset(text + size, ' ', s - 1 + length - size);
    size = s - 1 + length;
  }
  const size_t put = count < length ? count : length;
  std::memcpy(text + s - 1, words, put);
  if (cut) size = s - 1 + put;
  text[size] = '\0';
  int rc = edit_ref_store(&ref, text) < 0 ? SM_FNUM : 0;
  edit_ref_free(&ref, 0);
  if (rc) c.error_pos = start;
  return rc;
}

int do_length(StmtCtx &c) {
  const char *start = c.cursor;
  edit_item_ref ref;
  if (int rc = parse_target(c, &ref, REF_WRITE)) return rc;
  char words[kMaxLength];
  int rc = edit_ref_put_int(&ref, static_cast<long>(joined_words(c.cursor, words, kMaxLength))) < 0 ? SM_FNUM : 0;
  edit_ref_free(&ref, 0);
  if (rc) c.error_pos = start;
  return rc;
}

int do_math(StmtCtx &c) {
  const char *at = nullptr;
  int rc = 0;
  // The statement's own text runs decoded once its first run kept its parses.
  StmtPlan *plan = c.text == c.stmt->text ? c.stmt->plan : nullptr;
  if (plan && plan->math.value) {
    const int ran = calc_exec_decoded(plan->math, c.frame->field, c.frame->occurrence, &at, &rc);
    if (ran == 1) {
      if (rc) c.error_pos = at;
      return rc;
    }
    if (ran < 0) {
      plan->math = DecodedMath{};
      plan->math_looked = false;
    }
  }
  rc = calc_exec(c.frame->field, c.frame->occurrence, c.cursor, 0, &at);
  if (rc) {
    c.error_pos = at;
  } else if (c.text == c.stmt->text && !(plan && plan->math_looked)) {
    plan = stmt_plan(c);
    plan->math_looked = true;
    calc_exec_decode(c.text, &plan->math);
  }
  return rc;
}

int math_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault) {
  StmtPlan *plan = s->plan;
  if (!plan || !plan->math.value) return QUICK_NONE;
  int rc = 0;
  int ran;
  if (plan->math.replay) {
    // The replay finds the statement's kept parses by its text.
    const CalcActiveText outer = calc_active_text_set({s->text, s->text + s->length, &s->parses});
    ran = calc_exec_decoded(plan->math, f->field, f->occurrence, &fault.at, &rc);
    calc_active_text_set(outer);
  } else {
    ran = calc_exec_decoded(plan->math, f->field, f->occurrence, &fault.at, &rc);
  }
  // Gave up or the settings moved: the usual way decides (and decodes again).
  if (ran != 1) return QUICK_NONE;
  // A call the statement made may have ended the procedure already, with
  // its error shown.
  if (f->stmt != s) {
    set_int(result, -1);
    return QUICK_ENDED;
  }
  if (rc) {
    fault.rc = rc;
    return QUICK_ERROR;
  }
  return QUICK_NEXT;
}

// ---- messages ----

int do_msg(StmtCtx &c) {
  std::string text;
  if (int rc = message_text_of(c, text)) return rc;
  switch (c.stmt->code) {
    case VC_MSG_EMSG: sm_emsg(text.c_str()); break;
    case VC_MSG_ERR_RESET: sm_err_reset(text.c_str()); break;
    case VC_MSG_QUI_MSG: sm_qui_msg(text.c_str()); break;
    case VC_MSG_QUIET: sm_quiet_err(text.c_str()); break;
    case VC_MSG_SETBKSTAT: sm_setbkstat(text.c_str(), mline_background_attr()); break;
    default:
      sm_d_msg_line(text.c_str(), 7);
      sm_m_flush();
      break;
  }
  return 0;
}

int do_msg_query(StmtCtx &c) {
  const char *p = c.cursor;
  std::string question;
  if (*p == '\'' || *p == '"' || *p == '`') {
    const char q = *p++;
    for (; *p && *p != q; ++p) {
      if (*p == '\\' && p[1]) ++p;
      question += *p;
    }
    if (*p != q) {
      c.error_pos = c.cursor;
      return SM_FNUM;
    }
    ++p;
  } else {
    while (*p && !blank(*p) && *p != '!') question += *p++;
  }
  if (question.size() > kMaxLength) question.resize(kMaxLength);
  p = skip_blanks(p);
  bool invert = false;
  if (*p == '!') {
    invert = true;
    p = skip_blanks(p + 1);
  }
  const int answer = sm_query_msg(question.c_str());
  bool yes = std::tolower(answer) == 'y';
  if (invert) yes = !yes;
  c.cursor = p;
  if (!*p) {
    if (!yes) c.frame->exit_request = true;
    return 0;
  }
  edit_item_ref ref;
  if (int rc = parse_target(c, &ref, REF_WRITE)) return rc;
  const char *letters = yes ? msg_yes_letters() : msg_no_letters();
  char one[2] = {letters && *letters ? letters[0] : (yes ? 'y' : 'n'), '\0'};
  edit_ref_store(&ref, one);
  edit_ref_free(&ref, 0);
  return 0;
}

// ---- modules, display, bundles ----

int do_load(StmtCtx &c) {
  sm_vorlload(c.cursor);
  return 0;
}

int do_unload(StmtCtx &c) {
  int rc = sm_vorlunload(c.cursor);
  return rc > 1 ? rc : 0;
}

int do_public(StmtCtx &c) {
  sm_vorlpublic(c.cursor);
  return 0;
}

int do_flush(StmtCtx &) {
  sm_flush();
  return 0;
}

int do_atch(StmtCtx &c) {
  vorl_frame *f = c.frame;
  const char *p = c.cursor;
  const char *b = p;
  while (*p && !blank(*p)) ++p;
  std::string name(b, size_t(p - b));
  p = skip_blanks(p);
  int flags = f->context_flags ? f->context_flags : 4;
  std::string text = p;
  if (!*p && flags != 4 && f->argc >= 2) text = frame_arg_text(f, 1);
  reg_func_entry *row = reg_lookup(FIELD_FUNC, name.c_str());
  if (!row) return 0;
  intptr_t block[4] = {f->field, reinterpret_cast<intptr_t>(text.c_str()), f->occurrence, flags};
  reg_invoke(FIELD_FUNC, row, 0, block);
  return 0;
}

int do_send(StmtCtx &c) {
  const char *at = nullptr;
  int rc = bnd_send(c.cursor, &at);
  if (rc > 1) c.error_pos = at;
  return rc > 1 ? rc : 0;
}

int do_receive(StmtCtx &c) {
  const char *p = c.cursor;
  std::string word;
  while (*p && !blank(*p)) word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
  if (word == "ARGUMENTS" || word == "ARGS" || word == "MESSAGE" || word == "MSGS") return do_tp(c);
  const char *at = nullptr;
  int rc = bnd_receive(c.cursor, &at);
  if (rc > 1) c.error_pos = at;
  return rc > 1 ? rc : 0;
}

// ---- the shell, the database interface, the report writer ----

int do_system(StmtCtx &c) {
  vorl_frame *f = c.frame;
  // Field values reach the command as data, in the environment: they add
  // no commands, nor words.
  const fw::exe::ShellCommand command = fw::exe::expand_shell_command(c.cursor, f->field, f->occurrence);
  if (command.error) return command.error;
  vorl_value v{};
  v.kind = VV_INT;
  v.payload.i = fw::exe::run_shell_command(command, c.stmt->code == VC_SHELL);
  to_return_reference(f, &v);
  return 0;
}

int do_database(StmtCtx &c) {
  if (!rt_db_interface_hook()) return SM_DBI_NOT_INST;
  const int op = c.stmt->code == VC_SQL ? DBI_OP_SQL : DBI_OP_DBMS;
  vorl_value v{};
  v.kind = VV_INT;
  v.payload.i = rt_db_interface_hook()(op, 0, const_cast<char *>(c.cursor));
  to_return_reference(c.frame, &v);
  if (v.payload.i != 0) {
    // The procedure ends with the interface's answer, without a message.
    set_int(c.result, v.payload.i);
    c.frame->exit_request = true;
  }
  return 0;
}

int do_report(StmtCtx &c) {
  if (in_xform()) return 0;
  if (!rw_hook) return SM_RW_NOT_INST;
  vorl_value v{};
  v.kind = VV_INT;
  v.payload.i = rw_hook(RW_OP_RUN, c.stmt->code == VC_RWRUN ? 0 : 1, const_cast<char *>(c.cursor));
  to_return_reference(c.frame, &v);
  return 0;
}

int do_tp(StmtCtx &) {
  // This system has no transaction-processing monitor interface.
  return in_xform() ? 0 : SM_TPI_NOT_INST;
}

// The argument statements hand their list of targets (sources) to the
// installed function of that name, which the object API installs: it serves
// the automation event being handled, else the server the application runs
// in. Its result goes to the return reference; a message number it gives is
// the statement's error.
int call_args_function(StmtCtx &c, const char *name) {
  if (in_xform()) return 0;
  reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
  if (!row || row->implementation != REG_IMPL_NATIVE || !row->function) return SM_TPI_NOT_INST;
  reg_func_entry call = *row;
  vorl_value arg{};
  arg.kind = VV_STRING;
  arg.payload.s = const_cast<char *>(skip_blanks(c.cursor));
  vorl_value result{};
  if (reg_call_values(&call, &result, &arg, 1) != 0) return SM_MALLOC;
  int rc = result.kind == VV_INT ? result.payload.i : 0;
  to_return_reference(c.frame, &result);
  calc_value_free(&result);
  return rc > 1 ? rc : 0;
}

int do_receive_args(StmtCtx &c) { return call_args_function(c, "sm_receive_args"); }
int do_return_args(StmtCtx &c) { return call_args_function(c, "sm_return_args"); }

}  // namespace fw::script
