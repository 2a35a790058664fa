// Expression evaluator: recording a statement's parses and running them again.
#include "script/calc_programs.h"

#include <cstring>

#include "foundation/runtime_options.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script {
namespace {

// Rows whose scanners or reducers read more than the text and the two
// stacks: their parses are not kept.
bool row_kept(int row) {
  switch (row) {
    case ROW_RPAREN_AT: case ROW_RANGE: case ROW_RANGE_DOT: case ROW_BANG: case ROW_ARROW:
    case 29: /* "*" name */ case 34: /* "#" */ case ROW_DBL_CLOSE: case ROW_ELEMENT:
    case 41: /* ":" */ case 42: case 43: case 44: /* "@" */ case ROW_ATCALL:
      return false;
    default:
      return true;
  }
}

// What number literals were read with: the two decimal characters and the
// octal option (looked at again after a statement or a call ran).
int number_stamp() { return calc_number_stamp(); }

// A step whose reading depends on the decimal characters or the octal
// option: a number literal, the "," of an omitted argument (a decimal comma
// with a digit would make it a number), a name that does not start with a
// letter.
bool stamp_sensitive(const CalcStep &s, const std::string &pool) {
  switch (s.kind) {
    case CalcStep::kInt: case CalcStep::kDouble: case CalcStep::kEmptyName: return true;
    case CalcStep::kName: {
      const unsigned char c = static_cast<unsigned char>(pool[s.text]);
      return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    }
    default: return false;
  }
}

bool in_active_text(const char *p) {
  const CalcActiveText &a = calc_state().active_text;
  return a.cache && p >= a.begin && p < a.end;
}

bool same_parse(const CalcProgram &p, const char *start, const calc_context *ctx) {
  return p.start == start && p.mode == ctx->mode && p.end_set == ctx->end_set && p.juxt_row == ctx->juxt_row &&
         (!p.sensitive || p.stamp == number_stamp());
}

// The two found last are tried first (a statement's target and its value
// take turns).
const CalcProgram *find(const CalcProgramCache &cache, const char *start, const calc_context *ctx) {
  if (cache.last && same_parse(*cache.last, start, ctx)) return cache.last;
  if (const CalcProgram *before = cache.before; before && same_parse(*before, start, ctx)) {
    cache.before = cache.last;
    return cache.last = before;
  }
  for (const auto &p : cache.programs)
    if (same_parse(*p, start, ctx)) {
      cache.before = cache.last;
      return cache.last = p.get();
    }
  return nullptr;
}

uint32_t pool_add(CalcProgram &program, const char *text, size_t n) {
  const uint32_t at = static_cast<uint32_t>(program.pool.size());
  program.pool.append(text, n);
  program.pool += '\0';
  return at;
}

}  // namespace

namespace {
long g_kept_live = 0;  // statements' kept parses and plans alive (a test hook reads it)
}  // namespace

void kept_data_count(int delta) { g_kept_live += delta; }
long kept_data_live() { return g_kept_live; }

void calc_program_cache_free(CalcProgramCache *cache) {
  if (cache) kept_data_count(-1);
  delete cache;
}

CalcNumberStamp g_calc_number_stamp;

int calc_number_stamp_read() {
  CalcNumberStamp &st = g_calc_number_stamp;
  st.value = (calc_decimal_mark() & 0xFF) | (calc_locale_decimal_point() & 0xFF) << 8 |
             (sm_option(OCTAL_SUPPORT, RT_OPTION_QUERY) == 1 ? 1 << 16 : 0) | 1 << 17;
  st.known = true;
  return st.value;
}

CalcCallSite *calc_call_site(const char *pos) {
  if (!in_active_text(pos)) return nullptr;
  CalcProgramCache *&cache = *calc_state().active_text.cache;
  if (!cache) {
    cache = new CalcProgramCache;
    kept_data_count(1);
  }
  for (const auto &site : cache->calls)
    if (site->pos == pos) return site.get();
  if (cache->calls.size() >= kMaxCallSites) return nullptr;
  auto site = std::make_unique<CalcCallSite>();
  site->pos = pos;
  cache->calls.push_back(std::move(site));
  return cache->calls.back().get();
}

const CalcProgram *calc_program_kept(const char *start, int mode, int end_set, int juxt_row) {
  if (!in_active_text(start)) return nullptr;
  const CalcProgramCache *cache = *calc_state().active_text.cache;
  if (!cache) return nullptr;
  for (const auto &p : cache->programs)
    if (p->start == start && p->mode == mode && p->end_set == end_set && p->juxt_row == juxt_row &&
        (!p->sensitive || p->stamp == number_stamp()))
      return p->replayable ? p.get() : nullptr;
  return nullptr;
}

const CalcProgram *calc_program_find(calc_context *ctx, const char *start, bool *record) {
  *record = false;
  if ((ctx->mode & CALC_M_CHECK) || !in_active_text(start)) return nullptr;
  const CalcProgramCache *cache = *calc_state().active_text.cache;
  if (const CalcProgram *p = cache ? find(*cache, start, ctx) : nullptr) return p->replayable ? p : nullptr;
  *record = !cache || cache->programs.size() < kMaxPrograms;
  return nullptr;
}

void calc_program_keep(calc_context *ctx, CalcRecorder *rec, const char *end) {
  // A parse that failed may succeed another time: only a finished one (or
  // one that can never be kept) is noted.
  if (rec->usable && ctx->message) return;
  CalcProgramCache *&cache = *calc_state().active_text.cache;
  if (!cache) {
    cache = new CalcProgramCache;
    kept_data_count(1);
  }
  // A recursive call of the statement may have kept the same parse already.
  if (find(*cache, rec->program.start, ctx) || cache->programs.size() >= kMaxPrograms) return;
  auto p = std::make_unique<CalcProgram>(std::move(rec->program));
  p->mode = ctx->mode;
  p->end_set = ctx->end_set;
  p->juxt_row = ctx->juxt_row;
  for (const CalcStep &s : p->steps) p->sensitive = p->sensitive || stamp_sensitive(s, p->pool);
  // Numbers were read with the settings at the start (a call inside the
  // parse that changed them makes it one to parse each time).
  const bool same_settings = p->stamp == number_stamp();
  if (!p->sensitive) p->stamp = 0;
  p->end = end;
  p->replayable = rec->usable && p->steps.size() <= kMaxSteps && (same_settings || !p->sensitive);
  if (!p->replayable) {
    p->steps.clear();
    p->pool.clear();
  }
  p->steps.shrink_to_fit();
  p->pool.shrink_to_fit();
  if (p->replayable) calc_fast_build(*p);
  cache->programs.push_back(std::move(p));
}

void calc_record_row(CalcRecorder *rec, int row) {
  if (!row_kept(row)) rec->usable = false;
}

void calc_record_check(CalcRecorder *rec) {
  if (!rec->top_static) rec->usable = false;
}

void calc_record_pushed(CalcRecorder *rec, calc_context *ctx, const void *before_top) {
  calc_node *n = ctx->values;
  // One new node on the stack, else the step is not one this recorder knows.
  if (!n || n == before_top || n->below != before_top || n->list_next) {
    rec->usable = false;
    return;
  }
  CalcStep step{};
  step.pos = n->pos;
  const uint32_t kind = n->v.kind;
  if (n->flags == CALC_NODE_PLACEHOLDER && kind == VV_NONE) {
    step.kind = CalcStep::kPlaceholder;
  } else if (n->flags) {
    rec->usable = false;
    return;
  } else if (kind == VV_NONE) {
    step.kind = CalcStep::kEmpty;
  } else if (kind == VV_INT) {
    step.kind = CalcStep::kInt;
    step.i = n->v.payload.i;
  } else if (kind == VV_DOUBLE) {
    step.kind = CalcStep::kDouble;
    step.d = n->v.payload.d;
  } else if (kind == VV_STRING) {
    step.kind = CalcStep::kString;
    const char *s = calc_text(n->v);
    step.length = static_cast<uint32_t>(std::strlen(s));
    step.text = pool_add(rec->program, s, step.length);
  } else if (kind == VV_REF) {
    const calc_ref *r = n->v.payload.r;
    if (r->naming == CALC_NAMED && r->name[0] != '@') {
      step.kind = CalcStep::kName;
      step.length = static_cast<uint32_t>(std::strlen(r->name));
      step.text = pool_add(rec->program, r->name, step.length);
    } else if (r->naming == 0 && !r->name[0]) {
      step.kind = CalcStep::kEmptyName;
    } else {
      rec->usable = false;
      return;
    }
  } else {
    rec->usable = false;
    return;
  }
  rec->top_static = true;
  rec->program.steps.push_back(step);
}

void calc_record_op(CalcRecorder *rec, int row, int prec, const char *pos) {
  CalcStep step{};
  step.kind = CalcStep::kOp;
  step.row = static_cast<int16_t>(row);
  step.prec = static_cast<int16_t>(prec);
  step.pos = pos;
  rec->program.steps.push_back(step);
}

void calc_record_reduce(CalcRecorder *rec, calc_context *ctx, int row, const char *cursor, const char *stop,
                        const char *blank_start, const char *blank_end) {
  CalcStep step{};
  step.kind = CalcStep::kReduce;
  step.row = static_cast<int16_t>(row);
  step.cursor = cursor;
  step.stop = stop;
  step.blank_start = blank_start;
  step.blank_end = blank_end;
  rec->program.steps.push_back(step);
  // What the top value is after the reduction, for the scanners of "(" and
  // "[" that look at it: a call's result may or may not be a reference.
  const int below = ctx->ops && ctx->ops->next ? ctx->ops->next->row : -1;
  switch (row) {
    case ROW_GROUP:
      break;
    case ROW_CALL:
      rec->top_static = below < 0 && (ctx->mode & (CALC_M_TARGET | CALC_M_REF));
      break;
    case ROW_COMMA: case ROW_JUXT_LIST:
      rec->top_static = false;
      break;
    default:
      rec->top_static = true;
      break;
  }
}

int calc_program_run(calc_context *ctx, const CalcProgram &program, const char **cursor, size_t from) {
  const CalcProgram::Segment *segment = program.segments.data();
  const CalcProgram::Segment *const last_segment = segment + program.segments.size();
  while (segment != last_segment && segment->first < from) ++segment;
  const size_t count = program.steps.size();
  for (size_t index = from; index < count; ++index) {
    // A part that only computes runs quickly when it can.
    if (segment != last_segment && segment->first == index) {
      const CalcProgram::Segment &part = *segment++;
      if (part.call) ctx->cursor = program.steps[part.end - 1].cursor;
      if (const int done = calc_fast_segment(ctx, part)) {
        const CalcStep &last = program.steps[part.end - 1];
        if (done < 0 || ctx->message) {
          *cursor = last.stop;
          return ctx->message;
        }
        index = part.end - 1;
        // As after a call's reduction below.
        if (part.call && program.sensitive && number_stamp() != program.stamp)
          return calc_parse_resume(ctx, cursor, CalcResume{last.cursor, last.blank_start, last.blank_end});
        continue;
      }
    }
    const CalcStep &step = program.steps[index];
    if (step.kind == CalcStep::kReduce) {
      calc_op *op = ctx->ops;
      ctx->ops = op->next;
      ctx->cursor = step.cursor;
      calc_reducer fn = calc_rows()[op->row].reducer;
      const int rc = fn ? fn(ctx, op) : 0;
      calc_op_free(op);
      if (rc != 0 || ctx->message) {
        *cursor = step.stop;
        return ctx->message;
      }
      // A call may have changed how the numbers after it read: then the
      // parse loop goes on from here as it would have.
      if (step.row == ROW_CALL && program.sensitive && number_stamp() != program.stamp)
        return calc_parse_resume(ctx, cursor, CalcResume{step.cursor, step.blank_start, step.blank_end});
      continue;
    }
    if (step.kind == CalcStep::kOp) {
      calc_op *op = calc_op_new();
      if (!op) {
        calc_fail(ctx, SM_MALLOC, step.pos);
        *cursor = step.pos;
        return ctx->message;
      }
      op->row = step.row;
      op->prec = step.prec;
      op->pos = step.pos;
      op->next = ctx->ops;
      ctx->ops = op;
      continue;
    }
    calc_node *n = calc_node_new(ctx, step.pos);
    if (!n) {
      *cursor = step.pos;
      return ctx->message;
    }
    calc_push(ctx, n);
    bool ok = true;
    switch (step.kind) {
      case CalcStep::kInt:
        n->v.kind = VV_INT;
        n->v.payload.i = step.i;
        break;
      case CalcStep::kDouble:
        n->v.kind = VV_DOUBLE;
        n->v.payload.d = step.d;
        break;
      case CalcStep::kString:
        ok = calc_set_string(ctx, &n->v, program.pool.data() + step.text, step.length);
        break;
      case CalcStep::kName:
        ok = calc_make_ref(ctx, n);
        if (ok) {
          calc_ref *r = n->v.payload.r;
          std::memcpy(r->name, program.pool.data() + step.text, step.length);
          r->name[step.length] = '\0';
          r->naming = CALC_NAMED;
        }
        break;
      case CalcStep::kEmptyName:
        ok = calc_make_ref(ctx, n);
        break;
      case CalcStep::kPlaceholder:
        n->flags |= CALC_NODE_PLACEHOLDER;
        break;
      default:
        break;
    }
    if (!ok) {
      *cursor = step.pos;
      return ctx->message;
    }
  }
  ctx->cursor = program.end;
  *cursor = program.end;
  return 0;
}

}  // namespace fw::script
