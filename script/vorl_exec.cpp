// Script statement executor: the statement loop, colon expansion of the
// statement texts, the block-end step and skipping.
#include "script/vorl_exec.h"

#include <cstring>
#include <new>
#include <string>

#include "executive/colon_expansion.h"
#include "executive/number_fields.h"
#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"
#include "script/vorl_error.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_keywords.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

namespace fw::script {
namespace {

stmt_handler handler_of(int code) {
  switch (code) {
    case VC_FOR: return do_for;
    case VC_WHILE: return do_while;
    case VC_STEP: return do_step;
    case VC_BREAK: return do_break;
    case VC_NEXT: return do_next;
    case VC_IF: return do_if;
    case VC_ELSE: return do_else;
    case VC_ELSE_IF: return do_else_if;
    case VC_SYSTEM: case VC_SHELL: return do_system;
    case VC_ATCH: return do_atch;
    case VC_CALL: return do_call;
    case VC_VORL: return do_vorl;
    case VC_LOAD: return do_load;
    case VC_UNLOAD: return do_unload;
    case VC_CAT: return do_cat;
    case VC_MATH: case VC_MATH42: return do_math;
    case VC_RETURN: return do_return;
    case VC_PARMS: return do_parms;
    case VC_RETVAR: return do_retvar;
    case VC_VARS: return do_vars;
    case VC_MSG: case VC_MSG_D_MSG: case VC_MSG_EMSG: case VC_MSG_ERR_RESET: case VC_MSG_QUI_MSG:
    case VC_MSG_QUIET: case VC_MSG_SETBKSTAT: return do_msg;
    case VC_MSG_QUERY: return do_msg_query;
    case VC_SQL: case VC_DBMS: return do_database;
    case VC_LBRACE: return do_lbrace;
    case VC_RBRACE: return do_rbrace;
    case VC_LENGTH: return do_length;
    case VC_FLUSH: return do_flush;
    case VC_PUBLIC: return do_public;
    case VC_EMPTY_BLOCK: case VC_INCLUDE: case VC_NOP41: return do_nothing;
    case VC_RWRUN: case VC_RUNREPORT: return do_report;
    case VC_GLOBAL: return do_global;
    case VC_DEREF: return do_deref;
    case VC_SEND: return do_send;
    case VC_RECEIVE: return do_receive;
    case VC_SWITCH: return do_switch;
    case VC_CASE: return do_case;
    case VC_DEFAULT: return do_default;
    case VC_RECEIVE_ARGS: return do_receive_args;
    case VC_RETURN_ARGS: return do_return_args;
    default: return do_tp;  // the transaction-processing statements
  }
}

bool is_database(int code) { return code == VC_SQL || code == VC_DBMS; }

// Statements that only evaluate expressions (whose calls look after
// themselves); any other may run outside code that changes the decimal
// characters or the octal option.
bool evaluates_only(int code) {
  switch (code) {
    case VC_FOR: case VC_WHILE: case VC_STEP: case VC_BREAK: case VC_NEXT: case VC_IF: case VC_ELSE:
    case VC_ELSE_IF: case VC_CAT: case VC_MATH: case VC_MATH42: case VC_RETURN: case VC_PARMS: case VC_RETVAR:
    case VC_VARS: case VC_LBRACE: case VC_RBRACE: case VC_LENGTH: case VC_EMPTY_BLOCK: case VC_GLOBAL:
    case VC_INCLUDE: case VC_NOP41: case VC_DEREF: case VC_SWITCH: case VC_CASE: case VC_DEFAULT:
      return true;
    default:
      return false;
  }
}

// The statement decoded for the loop (once: its code and text never change).
stmt_handler decoded_handler(vorl_stmt *s) {
  if (!s->handler) {
    uint32_t traits = 0;
    if (s->colons > 0 || is_database(s->code)) traits |= VORL_STMT_PREPARE;
    if (evaluates_only(s->code)) traits |= VORL_STMT_EVALUATES_ONLY;
    const bool quick_kind = s->code == VC_IF || s->code == VC_VARS || s->code == VC_DEREF || s->code == VC_RETURN ||
                            s->code == VC_WHILE || s->code == VC_MATH || s->code == VC_MATH42 || s->code == VC_CAT;
    if (quick_kind && !(traits & VORL_STMT_PREPARE)) traits |= VORL_STMT_QUICK;
    int32_t lead = 0;
    while (s->text[lead] == ' ' || s->text[lead] == '\t') ++lead;
    s->traits = traits;
    s->lead = lead;
    s->handler = reinterpret_cast<void *>(handler_of(s->code));
  }
  return reinterpret_cast<stmt_handler>(s->handler);
}

// In SQL texts "\/*" stands for "/*" (the compiler would take it for a comment).
std::string unescape_comment(const char *text) {
  std::string out;
  char quote = 0;
  for (const char *p = text; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '\'' || *p == '"' || *p == '`') {
      quote = *p;
    } else if (*p == '\\' && p[1] == '/' && p[2] == '*') {
      continue;
    }
    out += *p;
  }
  return out;
}

// Starting a run: the procedure's return kind shapes the result.
int start(vorl_frame *f, vorl_value *result) {
  const uint32_t wanted = result->kind & (VV_INT | VV_DOUBLE | VV_STRING);
  switch (f->proc->flags & VORL_RET_MASK) {
    case VORL_RET_STRING:
      if (wanted == VV_STRING) {
        value_free(result);
        char *b = calc_value_reserve(result, 1);
        if (!b) return -1;
        b[0] = '\0';
        result->kind = VV_STRING;
      } else if (wanted & (VV_INT | VV_DOUBLE)) {
        set_int(result, SM_MISMATCH);
        return -1;
      } else {
        value_free(result);
      }
      return 0;
    case VORL_RET_DOUBLE:
      value_free(result);
      result->kind = VV_DOUBLE;
      result->payload.d = 0.0;
      return 0;
    default:
      set_int(result, 0);
      return 0;
  }
}

// Step 3: the text the statement runs with. 0, or a message number; -2 when
// the database interface ends the procedure.
int prepare_text(StmtCtx &c, std::string &work, char **expanded) {
  vorl_stmt *s = c.stmt;
  vorl_frame *f = c.frame;
  const bool db = is_database(s->code);
  if (db) work = unescape_comment(s->text);
  const char *text = db ? work.c_str() : s->text;
  c.text = text;
  // The shell statements quote each expanded word for the shell themselves;
  // statements that do nothing need no text (an include names a module that
  // was read when the module was).
  const bool own_expansion = s->code == VC_SYSTEM || s->code == VC_SHELL || s->code == VC_INCLUDE ||
                             s->code == VC_EMPTY_BLOCK || s->code == VC_NOP41;
  const bool taken = s->code == VC_ELSE_IF && f->blocks &&
                     (f->blocks->type == VB_IF_TAKEN || f->blocks->type == VB_ELSE_RUNNING);
  if (s->colons > 0 && !own_expansion && !taken) {
    const char *at = nullptr;
    int rc = 0;
    if (db && rt_db_interface_hook()) {
      // The database interface may keep the expanded text as it is.
      rc = edit_colon_expand_mode(expanded, text, f->field, f->occurrence, s->colons, s->last_colon, &at,
                                  EDIT_COLON_SQL);
      if (rc == 0) {
        int offer = rt_db_interface_hook()(DBI_OP_OFFER, 0, const_cast<char *>(*expanded ? *expanded : text));
        if (offer == -3) {
          c.db_kept = true;
        } else {
          sm_ffree(*expanded);
          *expanded = nullptr;
          if (offer == -2) return -2;
          rc = edit_colon_expand_mode(expanded, text, f->field, f->occurrence, s->colons, s->last_colon, &at,
                                      EDIT_COLON_SQL);
        }
      }
    } else {
      rc = edit_colon_expand_mode(expanded, text, f->field, f->occurrence, s->colons, s->last_colon, &at,
                                  db ? EDIT_COLON_SQL : EDIT_COLON_LITERAL);
    }
    if (rc) {
      c.error_pos = at;
      return rc;
    }
    if (*expanded) {
      c.text = *expanded;
      c.expanded = true;
    }
  } else if (db && rt_db_interface_hook()) {
    if (rt_db_interface_hook()(DBI_OP_OFFER, 0, const_cast<char *>(text)) == -2) return -2;
  }
  return 0;
}

// The number at the start of a loop variable's text as the item scan reads
// it: digits alone are their value; anything else goes to the scan.
double scan_loop_number(const char *text) {
  const char *p = text;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  int64_t v = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 15; ++p, ++digits) v = v * 10 + (*p - '0');
  if (digits == 15 || (*p && calc_is_decimal_point(static_cast<unsigned char>(*p)))) {
    const char *q = text;
    return edit_scan_number(&q);
  }
  return negative ? -static_cast<double>(v) : static_cast<double>(v);
}

// The number a variable's slot reads as for the step.
[[gnu::noinline]] double slot_number(const vorl_var *var, const char *slot) {
  char buf[256];
  int n = 0;
  while (n < var->slot.width && slot[n]) ++n;
  while (n > 0 && slot[n - 1] == ' ') --n;
  std::memcpy(buf, slot, static_cast<size_t>(n));
  buf[n] = '\0';
  return n > 0 ? scan_loop_number(buf) : 0.0;
}

// The loop variable as a plain script variable of the frame: the step is
// added in its slot directly. False when the reference must be resolved.
[[gnu::always_inline]] inline bool add_to_variable(vorl_block *b) {
  const int occurrence = b->loop_plain;
  if (!occurrence) return false;
  const calc_ref &r = b->loop_ref;
  const VorlState &st = vorl_state();
  vorl_var *var = b->loop_var;
  if (b->loop_stamp != vorl_scope_stamp() || b->loop_generation != st.var_generation) {
    var = var_of_frame_at(r.name, strnlen(r.name, VORL_NAME_MAX), b->loop_hash, &b->loop_local);
    b->loop_stamp = vorl_scope_stamp();
    b->loop_generation = st.var_generation;
    b->loop_var = var;
  }
  const char *slot = var ? var_slot(var, occurrence) : nullptr;
  if (!slot) return false;
  double now;
  if (!var_number(var, occurrence, &now)) now = slot_number(var, slot);
  var_store_number(var, occurrence, now + b->increment);
  return true;
}

// Pops the blocks that end with the statement s just run (jumped: it set
// the next statement itself; set when a loop goes back).
bool block_end_after(vorl_frame *f, vorl_stmt *s, bool jumped) {
  while (vorl_block *b = f->blocks) {
    if (b->depth != f->depth) return jumped;
    vorl_stmt *upcoming = jumped ? f->stmt : s->next;
    if (b->type == VB_FOR || b->type == VB_WHILE) {
      if (b->type == VB_FOR && b->has_loop_var && !add_to_variable(b)) add_increment(f, b);
      f->stmt = b->loop_stmt;
      return true;
    }
    const bool is_switch = b->type == VB_SWITCH || b->type == VB_SWITCH_MATCHED;
    if (upcoming && b->type != VB_ELSE_RUNNING && !is_switch &&
        (upcoming->code == VC_ELSE || upcoming->code == VC_ELSE_IF))
      return jumped;
    if (upcoming && is_switch && (upcoming->code == VC_CASE || upcoming->code == VC_DEFAULT)) return jumped;
    block_pop(f);
  }
  return jumped;
}

void block_end(StmtCtx &c) { c.jumped = block_end_after(c.frame, c.stmt, c.jumped); }

}  // namespace

int loop_plain_of(const calc_ref &r) {
  if (r.naming != CALC_NAMED || r.qual_kind || r.prop_id || r.obj_id || r.sub_start || r.name[0] == '@' ||
      (r.sub_flags & ~CALC_SUB_GIVEN))
    return 0;
  const int occurrence = (r.sub_flags & CALC_SUB_GIVEN) ? r.occurrence : 1;
  return occurrence >= 1 && occurrence <= 127 ? occurrence : 0;
}

// Adds a for loop's step to its variable, found again by its reference.
void add_increment(vorl_frame *f, vorl_block *b) {
  if (add_to_variable(b)) return;
  edit_item_ref ref;
  calc_ref r = b->loop_ref;
  if (!edit_ref_from_parse(&r, &ref, f->occurrence, REF_WRITE)) return;
  char buf[256];
  int n = edit_ref_read(buf, &ref);
  const char *p = buf;
  double now = n > 0 ? edit_scan_number(&p) : 0.0;
  store_number(&ref, now + b->increment);
  edit_ref_free(&ref, 0);
}

namespace {

void end_procedure(vorl_frame *f) {
  vorl_blocks_free(f);
  f->stmt = nullptr;
}

}  // namespace

vorl_block *block_push(vorl_frame *f, int type) {
  VorlState &st = vorl_state();
  vorl_block *b = st.block_pool;
  if (b) {
    st.block_pool = b->next;
    --st.block_pool_count;
  } else {
    b = static_cast<vorl_block *>(sm_fmalloc(sizeof(vorl_block)));
    if (!b) return nullptr;
  }
  // The loop reference is read only once has_loop_var is set.
  b->increment = 0;
  b->switch_value = vorl_value{};
  b->has_loop_var = false;
  b->loop_stamp = 0;
  b->loop_generation = 0;
  b->loop_stmt = nullptr;
  b->type = type;
  b->depth = f->depth;
  b->next = f->blocks;
  f->blocks = b;
  return b;
}

void block_pop(vorl_frame *f) {
  vorl_block *b = f->blocks;
  if (!b) return;
  f->blocks = b->next;
  value_free(&b->switch_value);
  VorlState &st = vorl_state();
  if (st.block_pool_count < kPoolBlocks) {
    b->next = st.block_pool;
    st.block_pool = b;
    ++st.block_pool_count;
  } else {
    sm_ffree(b);
  }
}

vorl_stmt *skip_construct(vorl_stmt *s, int *rc) {
  if (!s) {
    *rc = SM_EOT;
    return nullptr;
  }
  switch (s->code) {
    case VC_FOR: {
      vorl_stmt *step = s->next;
      vorl_stmt *loop = step ? step->next : nullptr;
      if (!loop) {
        *rc = SM_EOT;
        return nullptr;
      }
      return skip_construct(loop, rc);
    }
    case VC_WHILE:
      return skip_construct(s->next, rc);
    case VC_IF: {
      vorl_stmt *after = skip_construct(s->next, rc);
      while (after && after->code == VC_ELSE_IF) after = skip_construct(after->next, rc);
      if (after && after->code == VC_ELSE) after = skip_construct(after->next, rc);
      return *rc ? nullptr : after;
    }
    case VC_LBRACE: {
      int count = 1;
      vorl_stmt *p = s->next;
      for (; p && count; p = p->next) {
        if (p->code == VC_LBRACE) ++count;
        else if (p->code == VC_RBRACE) --count;
      }
      if (count) *rc = SM_EOT;
      return p;
    }
    default:
      return s->next;
  }
}

int skip_next(StmtCtx &c) {
  int rc = 0;
  vorl_stmt *after = skip_construct(c.stmt->next, &rc);
  if (rc) return rc;
  c.frame->stmt = after;
  c.jumped = true;
  return 0;
}

}  // namespace fw::script

using namespace fw::script;

void vorl_blocks_free(vorl_frame *frame) {
  while (frame && frame->blocks) block_pop(frame);
}

void vorl_blocks_pool_free() {
  VorlState &st = vorl_state();
  while (vorl_block *b = st.block_pool) {
    st.block_pool = b->next;
    sm_ffree(b);
  }
  st.block_pool_count = 0;
}

extern "C" {

int vorl_execute(vorl_value *result) {
  vorl_frame *f = vorl_state().frame;
  if (!f || !f->proc) return 0;
  if (start(f, result)) return -1;
  std::string work;
  while (vorl_stmt *s = f->stmt) {
    // The statements that evaluate only and need no preparing, the short
    // way when their earlier runs kept what it needs.
    if ((s->traits & VORL_STMT_QUICK) && !exe_event_hook) {
      QuickFault fault;
      int how;
      switch (s->code) {
        case VC_IF: how = if_quick(f, s, result, fault); break;
        case VC_WHILE: how = while_quick(f, s, result, fault); break;
        case VC_MATH: case VC_MATH42: how = math_quick(f, s, result, fault); break;
        case VC_CAT: how = cat_quick(f, s, result, fault); break;
        case VC_RETURN: how = return_quick(f, s, result, fault); break;
        default: how = declare_quick(f, s, result, fault); break;
      }
      if (how == QUICK_NEXT) {
        if (f->blocks && f->blocks->depth == f->depth && block_end_after(f, s, false)) continue;
        f->stmt = s->next;
        continue;
      }
      if (how == QUICK_SET) continue;
      if (how == QUICK_JUMPED) {
        if (f->blocks && f->blocks->depth == f->depth) block_end_after(f, s, true);
        continue;
      }
      if (how != QUICK_NONE) {
        if (how == QUICK_ERROR) {
          set_int(result, -1);
          vorl_error_at(fault.rc, fault.at);
        }
        end_procedure(f);
        break;
      }
    }
    // Braces without a trace to show them: only the depth and the block end.
    if (static_cast<unsigned>(s->code - VC_LBRACE) <= 1 && !exe_event_hook &&
        (s->code == VC_LBRACE || f->depth > 0)) {
      if (s->code == VC_LBRACE) {
        ++f->depth;
        f->stmt = s->next;
        continue;
      }
      --f->depth;
      StmtCtx c{};
      c.frame = f;
      c.result = result;
      c.stmt = s;
      block_end(c);
      if (!c.jumped) f->stmt = s->next;
      continue;
    }
    StmtCtx c{};
    c.frame = f;
    c.result = result;
    c.stmt = s;
    // The trace shows the line and the statement's text.
    if (exe_event_hook) {
      const exe_ev_statement ev{s->text, s->line, f->call_kind};
      vorl_trace(EXE_EV_SCRIPT, EXE_EV_SCRIPT_STATEMENT, &ev, s->line);
    }
    const stmt_handler handler = decoded_handler(s);
    char *expanded = nullptr;
    int rc = 0;
    if (s->traits & VORL_STMT_PREPARE) {
      rc = prepare_text(c, work, &expanded);
    } else {
      c.text = s->text;
    }
    if (rc == -2) {
      // The database interface ended the procedure.
      sm_ffree(expanded);
      set_int(result, -1);
      end_procedure(f);
      break;
    }
    f->running_text = c.text;
    if (!rc) {
      // The parses of the statement's own text are kept for its next run;
      // an expanded copy is a new text every time.
      CalcActiveText own{};
      if (c.text == s->text) {
        c.cursor = c.text + s->lead;
        own = {s->text, s->text + s->length, &s->parses};
      } else {
        c.cursor = c.text;
        while (*c.cursor == ' ' || *c.cursor == '\t') ++c.cursor;
      }
      c.error_pos = nullptr;
      const CalcActiveText outer = calc_active_text_set(own);
      rc = handler(c);
      calc_active_text_set(outer);
      if (!(s->traits & VORL_STMT_EVALUATES_ONLY)) calc_number_settings_may_change();
    }
    // A call the statement made may have ended the procedure already, with
    // its error shown.
    const bool ended = f->stmt != s;
    if (rc || (ended && !c.jumped)) {
      set_int(result, -1);
      if (rc && !ended) vorl_error_at(rc, c.error_pos);
      f->running_text = nullptr;
      sm_ffree(expanded);
      end_procedure(f);
      break;
    }
    f->running_text = nullptr;
    if (expanded) sm_ffree(expanded);
    if (f->exit_request) {
      end_procedure(f);
      break;
    }
    if (!c.handled) block_end(c);
    if (!c.jumped) f->stmt = s->next;
  }
  if (f->blocks) {
    // Blocks left open at the end of the procedure.
    f->stmt = nullptr;
    set_int(result, -1);
    vorl_error_at(SM_EOT, nullptr);
    vorl_blocks_free(f);
  }
  f->exit_request = false;
  return 0;
}

}  // extern "C"

std::string vorl_value_text(const vorl_value *v) {
  if (v->kind & (VV_TEXT | VV_STRING)) return v->payload.s ? v->payload.s : "";
  if (v->kind == VV_INT || v->kind == VV_BOOL || v->kind == VV_DOUBLE) {
    char buf[340];
    return calc_number_text(v, buf);
  }
  return "";
}
