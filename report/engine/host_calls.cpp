// Host calls: colon expansion, break-field references, installed functions,
// statements for the database interface and the transaction manager.
#include <cstdio>
#include <cstring>
#include <string>

#include "executive/colon_expansion.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "report/engine/errors.h"
#include "report/engine/host_internal.h"
#include "report/engine/host_services.h"
#include "screen/objects.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_exec.h"

namespace {

// Requests of the report writer are passed on to the engine here, and the answers are reduced to
// small result codes. Database statements go through one hook in two steps; control functions and
// the transaction manager are looked up by name in the function registry at each call. Where an
// error carries the offending text or name, that context is set before the raise. Expanded text
// belongs to whoever receives it: the break-field lookup releases its own, the expansion calls
// hand theirs to the caller.
enum { TM_OCC_COUNT = 17 };

// A prototyped function of list 20, or null when none is installed.
reg_func_entry *prototyped(const char *name) {
  reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
  return row && row->implementation == REG_IMPL_NATIVE && row->function ? row : nullptr;
}

// A result that is neither integer nor boolean counts as 0. The number is copied out before the
// value is freed.
int call_prototyped(reg_func_entry *row, vorl_value arg) {
  vorl_value result{};
  reg_call_values(row, &result, &arg, 1);
  const int value = result.kind == VV_INT || result.kind == VV_BOOL ? result.payload.i : 0;
  calc_value_free(&result);
  return value;
}

// The database interface's answer to a statement: op 4 first, then `op`.
int dbms_statement(const char *text, int op, bool quiet) {
  // The statement is first offered to the hook. An answer of 0 or -3 lets it go on to the real
  // operation; any other answer is returned as the final result with nothing raised. The quiet
  // form silences a failing operation, but a missing interface is still raised.
  rt_db_hook hook = rt_db_interface_hook();
  if (!hook) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_CALL, RW_M_NO_DBI));
    return -1;
  }
  char *t = const_cast<char *>(text ? text : "");
  const int offered = hook(DBI_OP_OFFER, 0, t);
  if (offered != 0 && offered != -3) return offered;
  const int result = hook(op, 0, t);
  if (result != 0 && !quiet) {
    rw_set_error_context(RW_SLOT_STATEMENT, text);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_M_BAD_QUERY));
  }
  return result;
}

}  // namespace

extern "C" {

int rw_colon_expand(char **out, const char *text) { return rw_colon_expand_mode(out, text, EDIT_COLON_PLAIN); }

int rw_colon_expand_mode(char **out, const char *text, int mode) {
  *out = nullptr;
  const int r = edit_colon_expand_mode(out, text ? text : "", 0, 0, -1, 0, nullptr, mode);
  if (r == 0) return 0;
  if (r == SM_MALLOC) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return -2;
  }
  // Whatever a failed expansion left behind is released, so the caller has nothing to free after
  // -1.
  sm_ffree(*out);
  *out = nullptr;
  rw_set_error_context(RW_SLOT_EXTRA, text);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_CALL, RW_M_COLON));
  return -1;
}

// The text is expanded, parsed as a reference and resolved, and the part is then clipped to the
// field. Text that is empty or blank after expansion returns 0 with the record still zeroed, so a
// caller that needs a field must check for one.
int rw_break_field_ref(const char *text, rw_break_field *out) {
  *out = rw_break_field{};
  char *expanded = nullptr;
  const int expansion = edit_colon_expand(&expanded, text ? text : "", 0, 0, -1, 0);
  if (expansion == SM_MALLOC) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return 1;
  }
  const char *p = expanded ? expanded : (text ? text : "");
  while (*p == ' ' || *p == '\t') ++p;
  bool found = expansion == 0;
  if (found && *p) {
    calc_ref parsed;
    edit_item_ref ref;
    edit_ref_init(&ref);
    found = calc_parse_ref(&parsed, &p, 0, 0, 0, nullptr) == 0 && edit_ref_from_parse(&parsed, &ref, 0, REF_READ);
    if (found) {
      const int kind = ref.kind & REF_KIND_MASK;
      // Kinds up to REF_STORED_OCC carry a field element as their object, which gives number and
      // length directly. For other kinds both are worked out from the parsed reference or by name.
      const fld_element *element = kind <= REF_STORED_OCC ? static_cast<const fld_element *>(ref.object) : nullptr;
      const char *name = parsed.name[0] ? parsed.name : element ? obj_name(element->field) : nullptr;
      std::snprintf(out->name, sizeof out->name, "%s", name ? name : "");
      if (element) {
        out->field = element->field->elems[0].number;
        out->field_length = element->field->length;
      } else {
        out->field = parsed.field_number > 0 ? parsed.field_number : sm_n_fldno(out->name);
        out->field_length = ref.length;
        if (out->field_length <= 0 && out->field > 0) out->field_length = sm_finquire(out->field, FD_LENG);
      }
      out->occurrence = ref.occurrence > 0 ? ref.occurrence : 1;
      const int length = out->field_length;
      // The start at most on the last character, the part at most the rest
      // of the field from there.
      out->start = parsed.sub_start > 0 ? parsed.sub_start - 1 : 0;
      // With a field of length 10, start 4 and length 20 become offset 3 and length 7. Start 15
      // without a length becomes offset 9 and length 1. A field of length 0 gives 0 and 0.
      if (out->start >= length) out->start = length > 0 ? length - 1 : 0;
      out->length = parsed.sub_length > 0 ? parsed.sub_length : length - out->start;
      if (out->start + out->length > length) out->length = length - out->start;
      if (out->length < 0) out->length = 0;
      out->expanded = expanded ? 1 : 0;
    }
    edit_ref_free(&ref, 0);
  }
  // The name was copied into the record, cut to its 35 bytes if need be, so the expanded text can
  // go now.
  sm_ffree(expanded);
  if (found) return 0;
  *out = rw_break_field{};
  rw_set_error_context(RW_SLOT_EXTRA, text);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_BREAK_FIELD));
  return 1;
}

int rw_call_installed(const char *name, int value, void *data) {
  // An entry counts as installed when it is native, has a function and has a mask of 0. The
  // function must really take (int, void *), because the cast below hides a mismatch from the
  // compiler.
  reg_func_entry *row = name && *name ? reg_lookup(CONTROL_FUNC, name) : nullptr;
  if (!row || row->implementation != REG_IMPL_NATIVE || !row->function || row->mask != 0) {
    fw::report::raise_not_installed(name);
    return -1;
  }
  // A direct call: the script frame's inside-the-script mark is kept around it.
  const int inside = sm_set_invorl(0);
  const int result = reinterpret_cast<int (*)(int, void *)>(row->function)(value, data);
  sm_set_invorl(inside);
  return result;
}

int rw_dbms_statement(const char *text) { return dbms_statement(text, DBI_OP_SQL, false); }

int rw_dbms_statement_quiet(const char *text) { return dbms_statement(text, DBI_OP_DBMS, true); }

int rw_tm_command(const char *arguments) {
  reg_func_entry *row = prototyped("sm_tm_command");
  if (!row) {
    fw::report::raise_not_installed("sm_tm_command");
    return -1;
  }
  vorl_value arg{};
  arg.kind = VV_STRING;
  arg.payload.s = const_cast<char *>(arguments ? arguments : "");
  return call_prototyped(row, arg);
}

// Answers 1 when the transaction manager reports a count above 0. A missing function is raised and
// then also answers 0, so 0 alone does not tell the two apart.
int rw_tm_inquire(void) {
  reg_func_entry *row = prototyped("sm_tm_inquire");
  if (!row) {
    fw::report::raise_not_installed("sm_tm_inquire");
    return 0;
  }
  vorl_value arg{};
  arg.kind = VV_INT;
  arg.payload.i = TM_OCC_COUNT;
  return call_prototyped(row, arg) > 0 ? 1 : 0;
}

}  // extern "C"
