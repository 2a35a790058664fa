// Dates for the engine: a date text read by its format, completed with the
// engine's default year, and turned by the engine into a literal (op 6) or a
// bindable value (op 7).
#include <cstdio>
#include <cstring>

#include "dbms/dbm_state.h"
#include "dbms/literals.h"
#include "foundation/datetime.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace {

// caps2 bits read here.
enum { CAPS2_KEEP_UNSET_DATE = 0x1, CAPS2_EMPTY_DATE_UNSET = 0x4 };

bool unset(int v) { return v == DATE_UNSET; }

void clear_record(date_work *w) {
  *w = date_work{DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET, DATE_UNSET_YEAR,
                 DATE_UNSET, DATE_UNSET, 0};
}

bool blank_text(const char *text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

// The engine's default year, asked once (op 74) and kept for the process;
// the system clock's year when the engine gives none.
int default_year(dbm_engine *e) {
  State &s = state();
  if (s.default_year != kYearUnknown) return s.default_year;
  e->io_index = 0;
  e->io_len = 0;
  int rc = dbm_call_support(DBM_OP_DATE_LITERAL2);
  if (rc == 0 && e->io_index != 0) {
    s.default_year = e->io_len;
  } else {
    // The clock goes through the shared work record, which holds the date
    // being read.
    date_work *w = rt_date_work();
    date_work kept = *w;
    rt_date_now();
    s.default_year = w->year;
    *w = kept;
  }
  e->io_index = 0;
  e->io_len = 0;
  return s.default_year;
}

// Reads and checks the text, then fills the parts the engine needs.
int read_date(dbm_engine *e, const char *format, const char *text, date_work *w) {
  if (rt_date_parse(format, text) != 0 || rt_date_validate() != 0 || rt_time_validate() != 0)
    return DBM_SM_INVDATE;
  const bool keep = e->caps2 & CAPS2_KEEP_UNSET_DATE;
  if (!(keep && unset(w->mday) && unset(w->mon) && w->year == DATE_UNSET_YEAR)) {
    if (unset(w->mday)) w->mday = 1;
    if (unset(w->mon)) w->mon = 0;
    if (w->year == DATE_UNSET_YEAR) w->year = default_year(e);
  }
  if (!(keep && unset(w->hour) && unset(w->min) && unset(w->sec))) {
    if (unset(w->hour)) w->hour = 0;
    if (unset(w->min)) w->min = 0;
    if (unset(w->sec)) w->sec = 0;
  }
  // A date read without its year was checked without it: month 13 or day
  // 45 would otherwise reach the engine.
  return rt_date_validate() == 0 ? 0 : DBM_SM_INVDATE;
}

}  // namespace

extern "C" {

int dbm_date_value(const char *format, const char *text, char **out, int *length, int *owned, int op) {
  *out = nullptr;
  *length = 0;
  *owned = 0;
  dbm_engine *e = state().current;
  if (!e) return DM_NODATABASE;
  if (!text) text = "";
  if (op == DBM_OP_DATE_LITERAL && blank_text(text)) {
    size_t n = std::strlen(text) + 2;
    char *lit = static_cast<char *>(sm_fmalloc(n + 1));
    if (!lit) return SM_MALLOC;
    std::snprintf(lit, n + 1, "'%s'", text);
    *out = lit;
    *length = static_cast<int>(n);
    *owned = 1;
    return 0;
  }
  date_work *w = rt_date_work();
  if (op == DBM_OP_DATE_BIND && (e->caps2 & CAPS2_EMPTY_DATE_UNSET) && !*text) {
    clear_record(w);
  } else {
    int rc = read_date(e, format, text, w);
    if (rc) return rc;
  }
  char *work = work_buffer();
  work[0] = '\0';
  e->io_index = 0;
  e->io_len = 0;
  e->io_arg = w;
  e->io_text = work;
  int rc = dbm_call_support(op);
  e->io_arg = nullptr;
  char *result = e->io_text;
  e->io_text = nullptr;
  if (rc) return rc;
  if (!result) result = work;
  int n = op == DBM_OP_DATE_LITERAL ? static_cast<int>(std::strlen(result)) : e->io_len;
  if (n < 0) n = 0;
  if (e->io_index != 0) {
    *out = result;
    *owned = 1;
  } else {
    char *copy = static_cast<char *>(sm_fmalloc(size_t(n) + 1));
    if (!copy) return SM_MALLOC;
    std::memcpy(copy, result, size_t(n));
    copy[n] = '\0';
    *out = copy;
    *owned = 1;
  }
  e->io_index = 0;
  *length = n;
  return 0;
}

}  // extern "C"
