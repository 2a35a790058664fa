// Report-writer properties (id base 2048): report components, the report
// bindings of fields and display texts, a screen flag and three
// application settings.
#pragma once

#include <string>

enum {
  PR_RW = 2048,
  PR_RW_PLACEMENT = 2049,
  PR_RW_VALUE = 2050,
  PR_RW_VALUE_SOURCE = 2051,
  PR_RW_INITIALIZE_IN = 2052,
  PR_RW_UPDATE_IN = 2053,
  PR_RW_CONTEXT = 2054,
  PR_RW_DETAIL_BUNDLE = 2148,
  PR_RW_SQL_STATEMENT = 2149,  // also cursor_and_using, detail_root
  PR_RW_DETAIL_TYPE = 2150,
  PR_RW_PRE_BREAK_CALL = 2151,
  PR_RW_ONE_PER_PAGE = 2218,
  PR_RW_USE_DEFAULT_CURSOR = 2219,
  PR_RW_ACTION_TYPE = 2248,
  PR_RW_ACTION_STRING = 2249,  // area, function_call, report_invocation
  PR_RW_INDENT = 2250,
  PR_RW_REPORT_RESERVE_LINES = 2251,
  PR_RW_AREA_JUSTIFICATION = 2252,
  PR_RW_AREA_SHRINK = 2322,
  PR_RW_AREA_KEEP_ON_PAGE = 2323,
  PR_RW_REPORT_KEEP_ON_PAGE = 2324,
  PR_RW_REPORT_USE_CALLER_GROUPS = 2325,
  PR_RW_REPORT_USE_CALLER_LAYOUT = 2326,
  PR_RW_GROUP_FIELD = 2348,
  PR_RW_GROUP_CUSTOM_SPACE = 2349,
  PR_RW_ONE_DETAIL_FOOTER = 2350,
  PR_RW_GROUP_REPEAT = 2351,
  PR_RW_GROUP_RUNNING_HEADER = 2418,
  PR_RW_GROUP_LOCAL_HEADER_ONLY = 2419,
  PR_RW_GROUP_KEEP_ON_PAGE = 2420,
  PR_RW_LAYOUT_LINES = 2448,
  PR_RW_LAYOUT_COLUMNS = 2449,
  PR_RW_LAYOUT_LEFTMARGIN = 2450,
  PR_RW_LAYOUT_FEEDLINES = 2451,
  PR_RW_LAYOUT_FIXEDLENGTH = 2452,
  PR_RW_LAYOUT_ORIENTATION = 2453,
  PR_RW_FLOATING_FOOTER = 2454,
  PR_RW_PAGE_SIZE = 2455,
  PR_RW_DUPLEX = 2456,
  PR_RW_POLL_FREQUENCY = 2548,
  PR_RW_VIEW_FULL_PAGE = 2549,
  PR_RW_OLD_QUORVEX_COMPATIBLE = 2550,
  PR_RW_MERGE_IS_BROKEN = 2551
};

// The screen flag of `old_quorvex_compatible`.
enum : unsigned { SF_RW_OLD_COMPATIBLE = 0x800000 };

// widget_type of components.
enum {
  PV_REPORT = 200, PV_PAGE_FORMAT = 201, PV_DETAIL = 202, PV_INSTANCE = 203,
  PV_REPORT_GROUP = 204, PV_CALL = 205, PV_SUBREPORT = 206, PV_PRINT = 207, PV_END_PAGE = 209
};

// Values of a binding.
enum { PV_RW_FIXED = 0 };
enum { PV_RW_NORMAL = 0, PV_RW_PAGE_NUMBER = 1, PV_RW_COPY = 2, PV_RW_HISTORY = 3, PV_RW_TOTAL = 4 };
enum { PV_RW_CURRENT_CONTEXT = 0, PV_RW_GROUP_CONTEXT = 1, PV_RW_PAGE_CONTEXT = 2 };
enum { PV_RW_DEFAULT_CONTEXT = 9999 };

// The report binding of a field or display text (its edit of type 61).
struct rw_binding {
  int placement = 0;
  int value = 0;
  int context = PV_RW_DEFAULT_CONTEXT;
  std::string source, initialize_in, update_in;
};

namespace fw::report {
// Reads an object's binding record (defaults without one).
rw_binding binding_of(void *object);
// Writes an object's binding record; 0, or -1 when it does not fit or
// memory runs out.
int binding_store(void *object, const rw_binding &b);
}  // namespace fw::report

extern "C" {
// Registers the module with the property registry (once per registry).
int rw_register_props(void);
}
