// Expression evaluator: the "@" table of functions and scope qualifiers.
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "foundation/datetime.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/vorl_call.h"
#include "script/vorl_vars.h"

namespace fw::script {
namespace {

// Implements the built-in "@" names of expressions and the table they are found in. A function row
// takes the parsed argument nodes, converts them and fills a result value; a qualifier row takes
// an already converted text or number and answers with an object id or an error code. In
// syntax-check mode the functions skip lookups and item reads and give placeholder results of the
// right kind. Failures are reported through calc_fail with a text position. The rows live in the
// shared calc_state, so registration has to come before a lookup can succeed.
constexpr int kCurrentScreen = 0x7ffffffd;

// A lone VV_NONE node is how an empty "()" arrives, so it gives an empty list. A VV_NONE node
// followed by others is kept, which leaves the later arguments at their places.
std::vector<calc_node *> arguments(calc_node *args) {
  std::vector<calc_node *> out;
  if (!args || (args->v.kind == VV_NONE && !args->list_next)) return out;
  for (calc_node *n = args; n; n = n->list_next) out.push_back(n);
  return out;
}

// The argument's position is noted in the context before converting, so the context points at this
// argument while calc_to_kind works on it.
bool convert(calc_context *ctx, calc_node *n, uint32_t wanted) {
  ctx->operand_pos = n->pos;
  return calc_to_kind(ctx, wanted, &n->v) != nullptr;
}

// One positive integer argument; message on failure.
bool positive_arg(calc_context *ctx, calc_node *args, int32_t *out) {
  // Exactly one argument must be present; callers rely on this when they use args->pos after
  // success.
  std::vector<calc_node *> list = arguments(args);
  if (list.size() != 1) return calc_fail(ctx, SM_SYNTAX, ctx->cursor), false;
  if (!convert(ctx, list[0], VV_INT)) return false;
  *out = calc_checking(ctx) ? 1 : list[0]->v.payload.i;
  if (*out <= 0) return calc_fail(ctx, SM_PR_OBJECT, list[0]->pos), false;
  return true;
}

// Wraps an object id in a new reference record. The kind and payload are set only once the record
// exists, so a failed allocation leaves the result untouched.
bool object_result(calc_context *ctx, vorl_value *result, int id, uint32_t kind) {
  calc_ref *r = calc_ref_new();
  if (!r) return calc_fail(ctx, SM_MALLOC, ctx->cursor), false;
  r->obj_id = id;
  result->kind = kind;
  result->payload.r = r;
  return true;
}

// A reference adds up the occurrences in use, while any other argument counts as one number: an
// item holding 1, 2 and 3 plus a literal 4 gives 10. During a syntax check references take the
// plain conversion path instead, and no item is opened.
int at_sum(calc_context *ctx, calc_node *args, vorl_value *result) {
  double sum = 0;
  for (calc_node *n : arguments(args)) {
    if (n->v.kind == VV_REF && !calc_checking(ctx)) {
      edit_item_ref item;
      edit_ref_init(&item);
      if (!edit_ref_from_parse(n->v.payload.r, &item, 0, REF_READ)) {
        edit_ref_free(&item, 0);
        return calc_fail(ctx, SM_FNUM, n->pos);
      }
      const int used = edit_num_occurrences(&item);
      for (int occ = 1; occ <= used && !ctx->message; ++occ) {
        vorl_value v{};
        char text[257] = "";
        // The buffer starts empty on each pass, so an occurrence that cannot be reached goes on as
        // empty text, not as the previous one's.
        if (edit_ref_occur(&item, occ, REF_READ)) edit_ref_read(text, &item);
        if (calc_set_string(ctx, &v, text, std::strlen(text))) {
          v.kind = VV_TEXT;
          // The item's amount format travels with the text, so the conversion to a double has it
          // at hand.
          v.amount_format = edit_amount_of(&item);
          ctx->operand_pos = n->pos;
          if (calc_to_kind(ctx, VV_DOUBLE, &v)) sum += v.payload.d;
        }
        calc_value_free(&v);
      }
      // The item is released before the message is looked at, so a failed conversion inside the
      // loop does not leak it.
      edit_ref_free(&item, 0);
      if (ctx->message) return CALC_FAILED;
      continue;
    }
    if (!convert(ctx, n, VV_DOUBLE)) return CALC_FAILED;
    sum += n->v.payload.d;
  }
  result->kind = VV_DOUBLE;
  result->payload.d = sum;
  return 0;
}

// Lengths are added over the arguments, so "ab" and "cde" give 5 and an empty list gives 0. The
// count is in bytes up to the terminating null, not in characters.
int at_length(calc_context *ctx, calc_node *args, vorl_value *result) {
  int32_t total = 0;
  for (calc_node *n : arguments(args)) {
    if (!convert(ctx, n, VV_STRING)) return CALC_FAILED;
    total += static_cast<int32_t>(std::strlen(calc_text(n->v)));
  }
  result->kind = VV_INT;
  result->payload.i = total;
  return 0;
}

int at_id(calc_context *ctx, calc_node *args, vorl_value *result) {
  int32_t given;
  if (!positive_arg(ctx, args, &given)) return CALC_FAILED;
  // An id from the caller is carried between the API and script id spaces; a syntax check uses 1
  // without a lookup.
  const int id = calc_checking(ctx) ? 1 : obj_id_translate(PROP_SPACE_SCRIPT, PROP_SPACE_API, given);
  if (id < 0) return calc_fail(ctx, SM_PR_OBJECT, args->pos);
  return object_result(ctx, result, id, VV_REF) ? 0 : CALC_FAILED;
}

int at_bytearray(calc_context *ctx, calc_node *args, vorl_value *result) {
  std::vector<calc_node *> list = arguments(args);
  if (list.size() != 1) return calc_fail(ctx, SM_SYNTAX, ctx->cursor);
  if (!convert(ctx, list[0], VV_STRING)) return CALC_FAILED;
  const char *s = calc_text(list[0]->v);
  if (!calc_set_string(ctx, result, s, std::strlen(s))) return CALC_FAILED;
  result->kind = VV_STRING | VV_BYTEARRAY;
  return 0;
}

// Unlike at_id, the id goes into the reference untranslated. The record's kind decides the value
// kind: 16 becomes VV_JAVA, 13 and 14 become VV_AUTOMATION, and others are refused. A syntax check
// assumes VV_AUTOMATION.
int at_obj(calc_context *ctx, calc_node *args, vorl_value *result) {
  int32_t id;
  if (!positive_arg(ctx, args, &id)) return CALC_FAILED;
  uint32_t kind = VV_AUTOMATION;
  if (!calc_checking(ctx)) {
    const obj_id_record *rec = obj_id_lookup(PROP_SPACE_API, id);
    if (!rec || (rec->kind != 13 && rec->kind != 14 && rec->kind != 16)) return calc_fail(ctx, SM_PR_OBJECT, args->pos);
    kind = rec->kind == 16 ? VV_JAVA : VV_AUTOMATION;
  }
  return object_result(ctx, result, id, kind) ? 0 : CALC_FAILED;
}

// The date format of an item: its date edit 45, else 46 (flag character and format).
std::string item_date_format(const edit_item_ref *item) {
  // The order matters: an item with both edits uses the ED_SDATETIME one.
  for (int type : {ED_SDATETIME, ED_UDATETIME}) {
    const ext_edit_record *rec = fld_ref_edit(item, type);
    if (rec && rec->len > 2) {
      const char *d = reinterpret_cast<const char *>(rec->data);
      // The length is bounded by the record, so a record of length 12 yields at most 10 characters
      // even without a null among them.
      return std::string(d, strnlen(d, static_cast<size_t>(rec->len - 2)));
    }
  }
  return {};
}

int at_date(calc_context *ctx, calc_node *args, vorl_value *result) {
  std::vector<calc_node *> list = arguments(args);
  if (list.size() != 1) return calc_fail(ctx, SM_SYNTAX, ctx->cursor);
  calc_node *n = list[0];
  // The kind is set before the check-mode return, so a syntax check sees an integer without
  // reading anything.
  result->kind = VV_INT;
  if (calc_checking(ctx)) return 0;
  std::string text, format;
  if (n->v.kind == VV_REF) {
    edit_item_ref item;
    edit_ref_init(&item);
    // The context's occurrence is passed here, where at_sum passes 0 and walks the occurrences
    // itself.
    if (!edit_ref_from_parse(n->v.payload.r, &item, ctx->occurrence, REF_READ)) {
      edit_ref_free(&item, 0);
      return calc_fail(ctx, SM_FNUM, n->pos);
    }
    char buf[257];
    edit_ref_read(buf, &item);
    text = buf;
    format = item_date_format(&item);
    edit_ref_free(&item, 0);
  } else {
    if (!convert(ctx, n, VV_STRING)) return CALC_FAILED;
    text = calc_text(n->v);
  }
  // Reached for plain text and for items without a usable date edit: the message file's format
  // comes first, then the built-in one.
  if (format.empty()) {
    const char *f = sm_msgfind(SM_CALC_DATE);
    format = f && *f ? f : "n%m/%d/%4y";
  }
  // Trailing text after the date is let through while it is read.
  const uint32_t kept = app_compat_flags;
  // This flag is global, so the saved value goes back right after the parse and before the failure
  // return.
  app_compat_flags |= APP_LOOSE_DATE_VALIDATION;
  const int days = calc_date_days(format.c_str(), text.c_str());
  app_compat_flags = kept;
  if (days < 0) return calc_fail(ctx, SM_INVDATE, n->pos);
  result->payload.i = days;
  return 0;
}

// The reference is made with object id 0 and carries just the property number.
int at_property(calc_context *ctx, calc_node *args, vorl_value *result) {
  std::vector<calc_node *> list = arguments(args);
  if (list.size() != 1) return calc_fail(ctx, SM_SYNTAX, ctx->cursor);
  if (!convert(ctx, list[0], VV_STRING)) return CALC_FAILED;
  int prop = 1;
  if (!calc_checking(ctx)) {
    prop = prop_lookup_name(calc_text(list[0]->v));
    if (prop <= 0) return calc_fail(ctx, SM_BADPROP, list[0]->pos);
  }
  if (!object_result(ctx, result, 0, VV_REF)) return CALC_FAILED;
  result->payload.r->prop_id = prop;
  return 0;
}

// Qualifiers: (id space, qualifying screen id or 0, text argument, number argument).
bool app_or_none(int qual) { return qual == 0 || qual == PR_APPLICATION; }

// A variable has no object id to give, so the answer is a code either way: PR_E_OBJID when the
// frame has it, PR_E_OBJECT when it does not.
int q_vorlvar(int space, int qual, const char *name, int) {
  if (qual) return PR_E_OBJECT;
  edit_item_ref ref;
  return vorl_var_find(&ref, name, 0, VORL_SCOPE_FRAME) ? PR_E_OBJID : PR_E_OBJECT;
}
// Without a qualifying screen, kCurrentScreen is passed in place of a screen id.
int q_widget(int space, int qual, const char *name, int) {
  return prop_id_widget_name(space, qual ? qual : kCurrentScreen, name);
}
int q_global(int space, int qual, const char *name, int) {
  if (!app_or_none(qual)) return PR_E_OBJECT;
  edit_item_ref ref;
  return vorl_var_find(&ref, name, 0, VORL_SCOPE_GLOBAL) ? PR_E_OBJID : PR_E_OBJECT;
}
int q_screen(int space, int qual, const char *name, int) {
  return app_or_none(qual) ? prop_id_screen_name(space, name, 0) : PR_E_OBJECT;
}
int q_ldb(int space, int qual, const char *name, int) {
  return app_or_none(qual) ? prop_id_ldb(space, name) : PR_E_OBJECT;
}
int q_app(int space, int qual, const char *name, int) {
  if (qual) return PR_E_OBJECT;
  // The row is optional, so "@app()" arrives here with an empty name and means the application
  // itself.
  if (!*name || std::strcmp(name, "@kov") == 0) return PR_APPLICATION;
  return PR_E_OBJECT;
}
int q_field_num(int space, int qual, const char *, int number) {
  return prop_id_widget_num(space, qual ? qual : kCurrentScreen, number);
}
int q_screen_num(int space, int qual, const char *, int number) {
  return app_or_none(qual) ? prop_id_screen_num(space, number) : PR_E_OBJECT;
}

// The row stores the name pointer, not a copy, so the string must outlive the table; the literals
// passed below do.
void add_row(const char *name, calc_at_fn fn, calc_qual_fn q, uint16_t flags) {
  CalcState &st = calc_state();
  st.at_table.push_back({name, fn, q, flags, static_cast<uint16_t>(std::strlen(name))});
  // The dispatch list: the string-named qualifiers, each once, in row order.
  if (q && !(flags & CALC_AT_INT_ARG)) {
    // A function already listed is not added again, so two names sharing one qualifier function
    // would be tried once.
    for (calc_qual_fn have : st.dispatch)
      if (have == q) return;
    st.dispatch.push_back(q);
  }
}

}  // namespace

// Parsing leaves its date in the runtime's work date, which is then validated and turned into
// days, so the three calls must stay in this order. Failure of either step gives -1.
int calc_date_days(const char *format, const char *text) {
  if (rt_date_parse(format, text) != 0 || rt_date_validate() != 0) return -1;
  return rt_date_to_days(rt_date_work());
}

// Rows are stored without the "@", so "@sum" is compared as "sum", with case significant. The
// result points into the table itself.
const calc_func_entry *calc_at_find(const char *name) {
  if (!name || name[0] != '@') return nullptr;
  for (const calc_func_entry &e : calc_state().at_table)
    if (std::strcmp(e.name, name + 1) == 0) return &e;
  return nullptr;
}

void calc_at_register_builtins() {
  // Makes repeated calls harmless, but it also means nothing is added once the table holds any
  // row.
  if (!calc_state().at_table.empty()) return;
  add_row("sum", at_sum, nullptr, CALC_AT_FUNCTION);
  add_row("length", at_length, nullptr, CALC_AT_FUNCTION);
  add_row("id", at_id, nullptr, CALC_AT_FUNCTION);
  add_row("bytearray", at_bytearray, nullptr, CALC_AT_FUNCTION);
  add_row("obj", at_obj, nullptr, CALC_AT_FUNCTION);
  add_row("date", at_date, nullptr, CALC_AT_FUNCTION);
  add_row("property", at_property, nullptr, CALC_AT_FUNCTION);
  // The order of the qualifier rows is also the order of the dispatch list, so moving one changes
  // which is tried first.
  add_row("vorlvar", nullptr, q_vorlvar, 0);
  add_row("widget", nullptr, q_widget, 0);
  add_row("global", nullptr, q_global, 0);
  add_row("screen", nullptr, q_screen, 0);
  add_row("ldb", nullptr, q_ldb, 0);
  add_row("app", nullptr, q_app, CALC_AT_OPTIONAL);
  // CALC_AT_INT_ARG has the argument converted to a number and keeps these two out of the dispatch
  // list, which serves names.
  add_row("field_num", nullptr, q_field_num, CALC_AT_INT_ARG);
  add_row("screen_num", nullptr, q_screen_num, CALC_AT_INT_ARG);
}

}  // namespace fw::script
