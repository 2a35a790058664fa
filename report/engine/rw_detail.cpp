// Detail instances: opening a Detail's data source, processing one row
// (pre-break calls, group breaks, the Detail's actions) and fetching the
// next, closing and handing the row count back to a calling report.
#include <cstring>
#include <string>

#include "executive/colon_expansion.h"
#include "foundation/memory.h"
#include "report/engine/component_props.h"
#include "report/engine/current_screen.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_execute.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_values.h"

namespace {

rw_detail_instance *detail_of(rw_handle h) {
  return static_cast<rw_detail_instance *>(rw_handle_get(RW_H_DETAIL, h));
}

// A cursor name, a TM view or a bundle name taken from a value must stay
// one name: letters, digits and _ $ # . @ only.
bool one_name(const char *text) {
  if (!text || !*text) return false;
  for (const char *p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80 || c == '_' ||
          c == '$' || c == '#' || c == '.' || c == '@'))
      return false;
  }
  return true;
}

// The colon expansion of text (a copy when nothing expanded); 0, or -1
// after the expansion raised its error.
int expand(const char *text, int mode, char **out) {
  *out = nullptr;
  char *expanded = nullptr;
  if (rw_colon_expand_mode(&expanded, text ? text : "", mode) != 0) return -1;
  if (expanded) {
    *out = rw_strndup(expanded, -1);
    sm_ffree(expanded);
  } else {
    *out = rw_strndup(text ? text : "", -1);
  }
  return *out ? 0 : -1;
}

// The first word of text, its colons expanded as a name; refused (with the
// source's message) when the value makes it anything but one name.
int expand_name(const char *text, char **out, int message) {
  const char *p = text ? text : "";
  while (*p == ' ') ++p;
  const std::string word(p, std::strcspn(p, " "));
  const std::string rest = p + word.size();
  char *name = nullptr;
  if (expand(word.c_str(), EDIT_COLON_PLAIN, &name) != 0) return -1;
  if (!one_name(name)) {
    rw_set_error_context(RW_SLOT_STATEMENT, name);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, message));
    rw_free(name);
    return -1;
  }
  *out = name;
  return 0;
}

// A Cursor Detail's statement: the cursor name as a name, each value of the
// arguments one quoted literal for USING.
int expand_cursor(const char *text, char **out) {
  const char *p = text ? text : "";
  while (*p == ' ') ++p;
  const size_t n = std::strcspn(p, " ");
  char *name = nullptr;
  if (expand_name(p, &name, RW_M_BAD_CURSOR) != 0) return -1;
  char *arguments = nullptr;
  if (expand(p + n, EDIT_COLON_LITERAL, &arguments) != 0) {
    rw_free(name);
    return -1;
  }
  *out = rw_strndup((std::string(name) + arguments).c_str(), -1);
  rw_free(name);
  rw_free(arguments);
  return *out ? 0 : -1;
}

// A default-cursor statement: every plain colon reference outside quotes
// becomes a rendered one (":+"), so the database manager writes its value
// as a literal of the field's type, quoted and escaped for the engine;
// inside quotes a value has the quote escaped (the SQL expansion mode).
std::string rendered_references(const char *text) {
  std::string out;
  char quote = 0;
  for (const char *p = text ? text : ""; *p; ++p) {
    const char c = *p;
    if (c == '\\' && p[1]) {
      out += c;
      out += *++p;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ':' && p[1] == ':') {
      out += "::";
      ++p;
      continue;
    } else if (c == ':') {
      const unsigned char next = static_cast<unsigned char>(p[1]);
      if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '_' || next == '@' || next >= 0x80) {
        out += ":+";
        continue;
      }
    }
    out += c;
  }
  return out;
}

int expand_statement(int kind, bool default_cursor, const char *text, char **out) {
  switch (kind) {
    case RWD_FUNCTION:
      *out = rw_strndup(text ? text : "", -1);
      return *out ? 0 : -1;
    case RWD_CURSOR: return text && *text ? expand_cursor(text, out) : expand("", EDIT_COLON_PLAIN, out);
    case RWD_TM: return expand_name(text, out, RW_M_TM_ERROR);
    case RWD_RECEIVE: return expand(text, EDIT_COLON_PLAIN, out);
    default:
      // A report cursor binds its colon references itself; on the default
      // cursor a value is placed by the database manager's rules.
      if (!default_cursor) {
        *out = rw_strndup(text ? text : "", -1);
        return *out ? 0 : -1;
      }
      return expand(rendered_references(text).c_str(), EDIT_COLON_SQL, out);
  }
}

rw_data_source source_of(int kind, bool default_cursor) {
  switch (kind) {
    case RWD_CURSOR: return rw_source_cursor;
    case RWD_RECEIVE: return rw_source_receive;
    case RWD_TM: return rw_source_tm;
    case RWD_FUNCTION: return rw_source_function;
    default: return default_cursor ? rw_source_sql_default : rw_source_sql;
  }
}

void release(rw_handle h, rw_detail_instance *d) {
  if (d->state != d->statement) rw_free(d->state);
  rw_free(d->statement);
  rw_handle_free(h);
}

// Runs the pre-break calls, split at ";" outside quotes, as Call-function
// actions; 0, or non-zero at the first failure.
int pre_break_calls(rw_handle report, const char *list) {
  if (!list || !*list) return 0;
  rw_component *action = rw_component_alloc(RWC_ACTION);
  if (!action) return -1;
  int result = 0;
  for (const char *p = list; *p && result == 0;) {
    const char *end = rw_scan_unquoted(p, ';');
    std::string item(p, static_cast<size_t>(end - p));
    p = *end ? end + 1 : end;
    if (item.find_first_not_of(" \t") == std::string::npos) continue;
    rw_prop_set_int(action, RWP_ACTION_TYPE, RWA_CALL_FUNC);
    rw_prop_set_str(action, RWP_ACTION_STRING, item.c_str());
    if (item.find(':') != std::string::npos) action->flags |= RWC_ACTION_COLON;
    else action->flags &= ~RWC_ACTION_COLON;
    result = rw_action_execute(report, action);
    if (result == 0 && rw_error_level() != 0) result = -1;
  }
  rw_tree_free(&action);
  return result;
}

void raise_status(int severity) { rw_raise(RW_CODE(severity, RW_CTX_GENERAL, 0)); }

}  // namespace

extern "C" {

rw_handle rw_detail_open(rw_handle report, rw_component *detail) {
  if (!detail) return 0;
  const rw_handle h = rw_handle_new(RW_H_DETAIL, sizeof(rw_detail_instance));
  rw_detail_instance *d = detail_of(h);
  if (!d) return 0;
  d->report = report;
  d->detail = detail;
  const int kind = rw_prop_get_int(detail, RWP_DETAIL_TYPE);
  const bool default_cursor = rw_prop_get_int(detail, RWP_DETAIL_DEFAULT_CURSOR) != 0;
  const char *statement = rw_prop_get_str(detail, RWP_DETAIL_STATEMENT);
  const char *bundle = rw_prop_get_str(detail, RWP_DETAIL_BUNDLE);
  const rw_handle format = rw_report_format_handle(report);
  fw::report::CurrentScreen current(rw_format_screen(format));
  rw_values_reset(format, detail);
  if (expand_statement(kind, default_cursor, statement, &d->statement) != 0) {
    release(h, d);
    return 0;
  }
  if (bundle) {
    if (kind == RWD_RECEIVE) {
      if (expand_name(bundle, &d->state, RW_M_BAD_BUNDLE) != 0) {
        release(h, d);
        return 0;
      }
    } else if (kind == RWD_FUNCTION) {
      d->state = rw_strndup(bundle, -1);
    } else if (expand(bundle, EDIT_COLON_PLAIN, &d->state) != 0) {
      release(h, d);
      return 0;
    }
  }
  const rw_handle caller = rw_report_parent(report);
  d->rows = caller ? rw_detail_rows(rw_report_detail(caller)) : 0;
  d->source = source_of(kind, default_cursor);
  const bool needs_text = kind != RWD_RECEIVE && kind != RWD_TM && kind != RWD_FUNCTION;
  if (needs_text && !*d->statement) {
    release(h, d);
    return 0;
  }
  rw_set_error_context(RW_SLOT_STATEMENT, d->statement);
  const int rc = d->source(RW_SRC_OPEN, d->statement, &d->state);
  if (rc == RW_SRC_ROW) return h;
  if (rc == RW_SRC_END) {
    if (!caller) {
      rw_set_error_context(RW_SLOT_STATEMENT, d->statement);
      rw_raise(RW_CODE(RW_SEV_WARNING, RW_CTX_DETAIL, RW_M_NO_ROWS));
    }
    d->source(RW_SRC_CLOSE, d->statement, &d->state);
  }
  release(h, d);
  return 0;
}

int rw_detail_next(rw_handle h) {
  rw_detail_instance *d = detail_of(h);
  if (!d) return 1;
  const rw_handle report = d->report;
  const rw_handle format = rw_report_format_handle(report);
  fw::report::CurrentScreen current(rw_format_screen(format));
  const bool called = pre_break_calls(report, rw_prop_get_str(d->detail, RWP_DETAIL_PRE_BREAK)) == 0;
  if (d->rows > 0 && rw_prop_get_int(d->detail, RWP_DETAIL_ONE_PER_PAGE))
    rw_output_end_page(rw_report_output(report), 0);
  const int before = d->rows;
  if (called && rw_groups_break(report) == 0) d->rows = before;
  const bool counted = d->rows != before;
  bool printed = false;
  if (rw_error_level() == 0) {
    rw_values_update(format, d->detail);
    rw_report_did_output(report, 0);
    for (rw_component *a = d->detail->lists[RWL_ACTIONS]; a; a = a->next) {
      if (a->kind != RWC_ACTION) continue;
      const int rc = rw_action_execute(report, a);
      if (rw_report_did_output(report, 0)) printed = true;
      if (rc != 0 || rw_error_level() != 0) break;
    }
  }
  const int level = rw_error_level();
  if (level == RW_SEV_SKIP_CALL || level == RW_SEV_SKIP) rw_reset_error_level();
  if (!counted && printed) ++d->rows;
  rw_group_contexts_refresh(report);
  if (rw_error_level() != 0) return 1;
  switch (d->source(RW_SRC_NEXT, d->statement, &d->state)) {
    case RW_SRC_ROW: return 0;
    case RW_SRC_SKIP: raise_status(RW_SEV_SKIP); return 1;
    case RW_SRC_END_REPORT: raise_status(RW_SEV_CANCEL); return 1;
    case RW_SRC_END_RUN: raise_status(RW_SEV_END_RUN); return 1;
    case RW_SRC_ERROR: raise_status(RW_SEV_FAILED); return 1;
    default: return 1;
  }
}

int rw_detail_close(rw_handle h) {
  rw_detail_instance *d = detail_of(h);
  if (!d) return 0;
  int rc = 0;
  {
    fw::report::CurrentScreen current(rw_format_screen(rw_report_format_handle(d->report)));
    rc = d->source(RW_SRC_CLOSE, d->statement, &d->state);
  }
  const rw_handle caller = rw_report_parent(d->report);
  if (caller) {
    if (rw_detail_instance *outer = detail_of(rw_report_detail(caller))) outer->rows = d->rows;
  }
  release(h, d);
  return rc == RW_SRC_ERROR ? 1 : 0;
}

int rw_detail_rows(rw_handle h) {
  const rw_detail_instance *d = detail_of(h);
  return d ? d->rows : 0;
}

void rw_detail_count_row(rw_handle h) {
  if (rw_detail_instance *d = detail_of(h)) ++d->rows;
}

}  // extern "C"
