// Expression evaluator entries used before the evaluator exists.
#include <cctype>
#include <cstring>

#include "script/calc.h"

extern "C" {

// PENDING: expression evaluator reference parser (calc_parse_ref with the
// whole reference grammar: numbers, subscripts, substrings, scopes, objects
// and properties); until then only a plain name is recognised.
int calc_parse_ref(calc_ref_record *record, const char **cursor, int field, int occurrence,
                   int mode, const char **error_pos) {
  const char *p = cursor && *cursor ? *cursor : "";
  while (std::isspace((unsigned char)*p)) p++;
  size_t n = 0;
  while (p[n] && (std::isalnum((unsigned char)p[n]) || p[n] == '_' || p[n] == '$' || p[n] == '.')) n++;
  if (n == 0 || std::isdigit((unsigned char)*p) || n >= sizeof record->name) {
    if (error_pos) *error_pos = p;
    return SM_NOARGS;
  }
  if (record) {
    std::memset(record, 0, sizeof *record);
    std::memcpy(record->name, p, n);
  }
  *cursor = p + n;
  return 0;
}

}
