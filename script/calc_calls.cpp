// Expression evaluator: name(arguments) as a substring, a script procedure
// call or an installed-function call, and the "@" calls.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "executive/amounts.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "executive/local_data_blocks.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "screen/objects.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

namespace fw::script {

int reduce_substring_with(calc_context *ctx, calc_node *fn, calc_node *args);

namespace {

bool omitted(const calc_node *n) {
  if (!n || n->v.kind == VV_NONE) return true;
  if (n->v.kind != VV_REF) return false;
  const calc_ref *r = n->v.payload.r;
  return !r->naming && !r->obj_id && !r->prop_id && !r->name[0];
}

// The arguments of a call in order (none for "f()"); a few without the heap.
class ArgNodes {
 public:
  explicit ArgNodes(calc_node *args) {
    if (!args || (args->v.kind == VV_NONE && !args->list_next && !(args->flags & CALC_NODE_PLACEHOLDER))) return;
    for (calc_node *n = args; n; n = n->list_next) {
      if (count_ < kFew) few_[count_] = n;
      else many_.push_back(n);
      ++count_;
    }
  }
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  calc_node *operator[](size_t k) const { return k < kFew ? few_[k] : many_[k - kFew]; }

 private:
  static constexpr size_t kFew = 16;
  calc_node *few_[kFew];
  std::vector<calc_node *> many_;
  size_t count_ = 0;
};

// A name without qualifier, subscript or object: what the quick checks know.
bool plain_name(const calc_ref *r) {
  return r->naming == CALC_NAMED && !r->qual_kind && !r->sub_flags && !r->prop_id && !r->obj_id && r->name[0] != '@';
}

// Whether a named reference names an item that exists (nothing is read).
// Without a screen or a local data block a plain name can only be a
// variable of the frame, a global or a named constant (which never
// changes, so the call site keeps that).
bool item_exists(calc_context *ctx, const calc_ref *r, CalcCallSite *site, const scr_record *screen) {
  if (plain_name(r) && !screen && !ldb_head()) {
    const size_t n = strnlen(r->name, VORL_NAME_MAX);
    const int hash = vorl_name_hash(r->name, static_cast<int>(n));
    if (site ? frame_name_var(site->variable, r->name, n, hash) : var_of_frame_hashed(r->name, n, hash)) return true;
    if (site && site->constant >= 0) return site->constant || global_var_hashed(r->name, n, hash);
  }
  edit_item_ref item;
  edit_ref_init(&item);
  const bool found = edit_ref_from_parse(r, &item, ctx->occurrence, REF_STRUCTURE) != nullptr;
  edit_ref_free(&item, 0);
  if (site && site->constant < 0 && plain_name(r)) site->constant = vorl_const_lookup(r->name) ? 1 : 0;
  return found;
}

// The procedure a call site kept, when what decided it has not changed
// (s: the current screen).
bool site_holds(const CalcCallSite &site, const scr_record *s) {
  if (!site.generation || site.generation != vorl_state().name_generation || exe_event_hook) return false;
  const vorl_frame *f = vorl_state().frame;
  const void *module = f && !(f->mode & VORL_MODE_OUTSIDE) ? f->module : nullptr;
  if (module != site.frame_module) return false;
  return s == site.screen && (s ? s->module : nullptr) == site.screen_module;
}
bool site_holds(const CalcCallSite &site) { return site_holds(site, exe_current_screen()); }

void site_note(CalcCallSite &site, const reg_func_entry &row) {
  const vorl_frame *f = vorl_state().frame;
  const scr_record *s = exe_current_screen();
  site.generation = vorl_state().name_generation;
  site.frame_module = f && !(f->mode & VORL_MODE_OUTSIDE) ? f->module : nullptr;
  site.screen = s;
  site.screen_module = s ? s->module : nullptr;
  site.row = row;
  site.has_proc = false;
}

int mask_arg_count(unsigned mask) {
  int n = 0;
  while (mask > 1) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// One argument of an installed function, converted for its parameter.
bool installed_argument(calc_context *ctx, calc_node *n, bool want_text, vorl_value *out) {
  *out = vorl_value{};
  if (omitted(n)) {
    if (want_text) return calc_set_string(ctx, out, "", 0);
    out->kind = VV_INT;
    return true;
  }
  if (n->v.kind == VV_REF && std::strcmp(n->v.payload.r->name, "@NULL") == 0) {
    out->kind = VV_STRING;  // a null string
    return true;
  }
  ctx->operand_pos = n->pos;
  if (!calc_to_kind(ctx, VV_WANT_PLAIN, &n->v)) return false;
  vorl_value &v = n->v;
  if (want_text) {
    if (!calc_is_chars(v.kind) && !calc_to_kind(ctx, VV_STRING, &v)) return false;
    *out = v;
    v = vorl_value{};
    return true;
  }
  out->kind = VV_INT;
  if (v.kind == VV_INT || v.kind == VV_BOOL) {
    out->payload.i = v.payload.i;
  } else if (v.kind == VV_DOUBLE) {
    if (!(std::fabs(v.payload.d) <= 2147483647.49)) return calc_fail(ctx, SM_SYNTAX, n->pos), false;
    out->payload.i = static_cast<int32_t>(v.payload.d);
  } else if (calc_is_chars(v.kind)) {
    std::string text(calc_text(v));
    edit_strip_amount(text.data(), static_cast<const edit_amount_format *>(v.amount_format));
    out->payload.i = static_cast<int32_t>(std::atol(text.c_str()));
  } else {
    return calc_fail(ctx, SM_SYNTAX, n->pos), false;
  }
  return true;
}

int call_installed(calc_context *ctx, calc_node *fn, const ArgNodes &args, reg_func_entry row) {
  unsigned mask = row.mask ? row.mask : static_cast<unsigned>(REG_MASK_WHOLE_TEXT);
  vorl_value values[8] = {};
  int count = 0;
  std::string call_text;
  if (mask == REG_MASK_WHOLE_TEXT) {
    call_text.assign(fn->pos, static_cast<size_t>(ctx->cursor - fn->pos));
    row.name = call_text.c_str();
  } else if (mask >= 128) {
    return calc_fail(ctx, SM_SYNTAX, fn->pos);
  } else {
    count = mask_arg_count(mask);
    for (int k = 0; k < count; ++k)
      if (!installed_argument(ctx, k < static_cast<int>(args.size()) ? args[k] : nullptr, (mask >> k) & 1,
                              &values[k]))
        break;
  }
  if (!ctx->message) {
    vorl_value result{};
    // The function runs outside the script layer.
    const int was_in_script = sm_set_invorl(0);
    const int rc = reg_call_values(&row, &result, values, count);
    sm_set_invorl(was_in_script);
    if (rc != 0) {
      calc_fail(ctx, result.kind == VV_INT && result.payload.i ? result.payload.i : SM_MALLOC, fn->pos);
      value_free(&result);
    } else {
      value_free(&fn->v);
      fn->v = result;
    }
  }
  for (auto &v : values) value_free(&v);
  return ctx->message ? CALC_FAILED : 0;
}

// What a site that holds found, as the lookup would give it.
void found_at_site(const CalcCallSite *site, const char *name, FoundProc *out) {
  VorlState &st = vorl_state();
  out->proc = site->proc;
  out->module = site->module;
  out->entry = site->entry;
  out->mode = site->mode;
  // The name under which the module is known, as the lookup gives it.
  switch (site->mode) {
    case VORL_MODE_SAME: out->name_view = st.frame->module_name ? st.frame->module_name : ""; break;
    case VORL_MODE_SCREEN: out->name_view = site->proc->header; break;
    case VORL_MODE_PUBLIC: out->name_view = site->entry->name ? site->entry->name : ""; break;
    default: out->name_view = name; break;
  }
}

// The procedure a call names: as the call site kept it, or looked up (and
// kept unless the module was loaded for this call; screen: the current one).
// 0 or a message number.
int find_procedure(const char *name, CalcCallSite *site, const scr_record *screen, FoundProc *out) {
  VorlState &st = vorl_state();
  if (site && site->has_proc && site_holds(*site, screen)) {
    found_at_site(site, name, out);
    return 0;
  }
  if (int rc = vorl_find_proc(name, 0)) return rc;
  *out = std::move(st.found);
  st.found = FoundProc{};
  if (site && site_holds(*site) && (out->mode & VORL_MODE_MASK) != VORL_MODE_LOADED_CALL) {
    site->has_proc = true;
    site->proc = out->proc;
    site->module = out->module;
    site->entry = out->entry;
    site->mode = out->mode;
  }
  return 0;
}

// A script variable of the frame keeping an integer beside its text (its
// digits, at most nine): the argument goes as that number, which the call
// writes as the same digits. The variable is read as the conversion to text
// would read it. False when the argument is anything else.
bool kept_integer_argument(calc_node *n, CalcCallSite *site, size_t k) {
  if (n->v.kind != VV_REF) return false;
  const calc_ref *r = n->v.payload.r;
  if (r->naming != CALC_NAMED || r->qual_kind || r->prop_id || r->obj_id || r->name[0] == '@' ||
      (r->sub_flags & ~CALC_SUB_GIVEN) || r->sub_start > 0)
    return false;
  const int occurrence = (r->sub_flags & CALC_SUB_GIVEN) ? r->occurrence : 1;
  vorl_var *var;
  if (site && k < size_t(kCallSiteArgs) && (!site->args[k].pos || site->args[k].pos == n->pos)) {
    CalcCallSite::ArgName &a = site->args[k];
    if (!a.pos) {
      a.pos = n->pos;
      a.length = strnlen(r->name, VORL_NAME_MAX);
      a.hash = vorl_name_hash(r->name, static_cast<int>(a.length));
    }
    var = frame_name_var(a.kept, r->name, a.length, a.hash);
  } else {
    var = var_of_frame(r->name);
  }
  double number;
  if (!var || !var_slot(var, occurrence) || var_number(var, occurrence, &number) != VV_INT) return false;
  prop_set_last_error(0);
  value_free(&n->v);
  n->v.kind = VV_INT;
  n->v.payload.i = static_cast<int32_t>(number);
  return true;
}

int call_script(calc_context *ctx, calc_node *fn, const ArgNodes &args, CalcCallSite *site,
                const scr_record *screen) {
  constexpr size_t kFew = 16;
  vorl_value few[kFew];
  std::vector<vorl_value> many(args.size() > kFew ? args.size() : 0);
  vorl_value *values = args.size() > kFew ? many.data() : few;
  int count = 0;
  auto release = [&] {
    for (int i = 0; i < count; ++i) value_free(&values[i]);
  };
  for (size_t k = 0; k < args.size(); ++k) {
    calc_node *n = args[k];
    ctx->operand_pos = n->pos;
    if (omitted(n)) {
      value_free(&n->v);
      calc_set_string(ctx, &n->v, "", 0);
    } else if (n->v.kind == VV_INT || n->v.kind == VV_BOOL || n->v.kind == VV_DOUBLE) {
      // A number goes as its value: the call makes its text as the
      // conversion would, and keeps an integral one beside it.
    } else if (kept_integer_argument(n, site, k)) {
    } else if (!calc_to_kind(ctx, VV_STRING, &n->v)) {
      release();
      return CALC_FAILED;
    }
    // The call takes the values over and releases them.
    values[count++] = n->v;
    n->v = vorl_value{};
  }
  const char *name = fn->v.payload.r->name;
  vorl_value result{};
  FoundProc found;
  int rc = arg_buffer() ? find_procedure(name, site, screen, &found) : SM_MALLOC;
  if (rc) {
    release();
  } else if (vorl_call_found(found, values, count, &result)) {
    rc = result.kind == VV_INT ? result.payload.i : SM_MALLOC;
  }
  if (rc) {
    value_free(&result);
    return calc_fail(ctx, rc, fn->pos);
  }
  value_free(&fn->v);
  fn->v = result;
  if (fn->v.kind == VV_NONE) calc_set_string(ctx, &fn->v, "", 0), fn->v.kind = VV_TEXT;
  return 0;
}

// The qualifier rows of the "@" table.
int at_qualifier(calc_context *ctx, calc_node *fn, calc_node *args, const calc_func_entry &e) {
  const ArgNodes list(args);
  if (list.size() > 1 || (list.empty() && !(e.flags & CALC_AT_OPTIONAL)))
    return calc_fail(ctx, SM_SYNTAX, fn->pos);
  std::string text;
  int32_t number = 0;
  if (!list.empty() && !omitted(list[0])) {
    ctx->operand_pos = list[0]->pos;
    const uint32_t wanted = (e.flags & CALC_AT_INT_ARG) ? VV_INT : VV_STRING;
    if (!calc_to_kind(ctx, wanted, &list[0]->v)) return CALC_FAILED;
    if (wanted == VV_INT)
      number = list[0]->v.payload.i;
    else
      text = calc_text(list[0]->v);
  }
  int qual_screen = 0;
  calc_node *left = nullptr;
  if (ctx->ops && ctx->ops->row == ROW_BANG) {
    // screen!@widget(...): the screen qualifier is taken over.
    left = fn->below;
    if (!left || left->v.kind != VV_REF) return calc_fail(ctx, SM_MISMATCH, fn->pos);
    ctx->operand_pos = left->pos;
    if (calc_resolve_object(ctx, left->v.payload.r, 0, CALC_SCOPE_SCREEN_OR_LDB)) return CALC_FAILED;
    qual_screen = left->v.payload.r->obj_id;
    calc_op *bang = ctx->ops;
    ctx->ops = bang->next;
    calc_op_free(bang);
  }
  const int id = calc_checking(ctx) ? 1 : e.dispatch(PROP_SPACE_SCRIPT, qual_screen, text.c_str(), number);
  if (id < 0) {
    const int message = prop_error_msgno(id);
    return calc_fail(ctx, message ? message : SM_PR_OBJECT, left ? left->pos : fn->pos);
  }
  calc_ref *r = fn->v.payload.r;
  std::memset(r, 0, sizeof *r);
  r->sub_length = -1;
  r->obj_id = id;
  if (left) {
    fn->pos = left->pos;
    fn->below = left->below;
    left->below = nullptr;
    calc_node_free(left);
  }
  return 0;
}

int at_call(calc_context *ctx, calc_op *op, calc_node *fn, calc_node *args) {
  const calc_func_entry *e = calc_at_find(fn->v.payload.r->name);
  if (!e) {
    calc_node_free(args);
    return calc_fail(ctx, SM_FNUM, fn->pos);
  }
  int rc;
  if (e->flags & CALC_AT_FUNCTION) {
    vorl_value result{};
    rc = e->function(ctx, args, &result);
    if (rc == 0 && !ctx->message) {
      value_free(&fn->v);
      fn->v = result;
    } else {
      value_free(&result);
      rc = CALC_FAILED;
    }
  } else {
    rc = at_qualifier(ctx, fn, args, *e);
  }
  calc_node_free(args);
  return rc;
}

}  // namespace

int reduce_at_call(calc_context *ctx, calc_op *op) {
  calc_node *args = calc_pop(ctx);
  calc_node *fn = ctx->values;
  if (!args || !fn || fn->v.kind != VV_REF) {
    calc_node_free(args);
    return calc_fail(ctx, SM_MISMATCH, op->pos);
  }
  return at_call(ctx, op, fn, args);
}

namespace {

// The current screen, read through its slot (which stays where it is).
const scr_record *current_screen() {
  static scr_record *const *const slot = exe_current_screen_slot();
  return *slot;
}

// The newest local data block, read through the blocks' state (which stays
// where it is), as ldb_head gives it.
const scr_record *ldb_newest() {
  static scr_record *const *const head = &fw::exe::state().ldb.head;
  return *head;
}

}  // namespace

bool calc_call_quick_ready(calc_context *ctx, const CalcProgram::Segment &call, CalcCallSite **site) {
  if (calc_checking(ctx)) return false;
  // Where reduce_call would take a substring, or look further than the
  // frame's variables and the globals to learn whether the name is an item.
  const int below = ctx->ops ? ctx->ops->row : -1;
  if ((below < 0 && (ctx->mode & (CALC_M_TARGET | CALC_M_REF))) || below == ROW_ARROW) return false;
  CalcCallSite *s = call.site;
  if (!s) s = call.site = calc_call_site(call.paren);
  if (!s || !s->has_proc || s->constant != 0 || s->row.implementation != REG_IMPL_SCRIPT) return false;
  // site_holds without a current screen, inline.
  const VorlState &st = vorl_state();
  if (!s->generation || s->generation != st.name_generation || exe_event_hook || s->screen) return false;
  const vorl_frame *f = st.frame;
  if ((f && !(f->mode & VORL_MODE_OUTSIDE) ? f->module : nullptr) != s->frame_module) return false;
  if (current_screen() || ldb_newest()) return false;
  const char *name = call.name.c_str();
  if (frame_name_var(s->variable, name, call.name_length, call.name_hash) ||
      global_var_hashed(name, call.name_length, call.name_hash))
    return false;
  *site = s;
  return true;
}

int calc_call_quick(calc_context *ctx, const CalcProgram::Segment &call, CalcCallSite *site, const CalcQuick *args,
                    int count, vorl_value *result) {
  // The site held when the call was found ready, and computing the
  // arguments on the quick stack changed nothing it depends on.
  FoundProc found;
  int rc = 0;
  if (arg_buffer()) found_at_site(site, call.name.c_str(), &found);
  else rc = SM_MALLOC;
  if (rc) {
  } else if (vorl_call_found_quick(found, args, count, result)) {
    rc = result->kind == VV_INT ? result->payload.i : SM_MALLOC;
  }
  if (rc) {
    value_free(result);
    return calc_fail(ctx, rc, call.name_pos);
  }
  return 0;
}

int reduce_call(calc_context *ctx, calc_op *op) {
  calc_node *args = calc_pop(ctx);
  calc_node *fn = ctx->values;
  if (!args || !fn || fn->v.kind != VV_REF) {
    calc_node_free(args);
    return calc_fail(ctx, SM_MISMATCH, op->pos);
  }
  calc_ref *r = fn->v.payload.r;
  if (r->name[0] == '@' && calc_at_find(r->name)) return at_call(ctx, op, fn, args);
  const int below = ctx->ops ? ctx->ops->row : -1;
  // A call written in a statement keeps what its name reached (not whether
  // it names an item, which is asked every time).
  CalcCallSite *site = calc_checking(ctx) ? nullptr : calc_call_site(op->pos);
  const scr_record *screen = exe_current_screen();
  const bool substring = (below < 0 && (ctx->mode & (CALC_M_TARGET | CALC_M_REF))) || below == ROW_ARROW ||
                         (r->naming & CALC_BY_NUMBER) || r->obj_id ||
                         (!calc_checking(ctx) && (r->naming & CALC_NAMED) && item_exists(ctx, r, site, screen));
  if (substring) return reduce_substring_with(ctx, fn, args);
  if (calc_checking(ctx)) {
    calc_node_free(args);
    value_free(&fn->v);
    fn->v.kind = VV_ANY;
    return 0;
  }
  const ArgNodes list(args);
  reg_func_entry row;
  if (site && site_holds(*site, screen)) {
    row = site->row;
    row.name = r->name;
  } else {
    const reg_func_entry *found = reg_lookup(CONTROL_FUNC, r->name);
    if (!found) {
      calc_node_free(args);
      return calc_fail(ctx, SM_MALLOC, fn->pos);
    }
    row = *found;
    if (site) site_note(*site, row);
  }
  int rc;
  if (row.implementation == REG_IMPL_SCRIPT) {
    rc = call_script(ctx, fn, list, site, screen);
  } else {
    rc = call_installed(ctx, fn, list, row);
    calc_number_settings_may_change();
  }
  calc_node_free(args);
  return rc;
}

}  // namespace fw::script
