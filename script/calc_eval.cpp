// Expression evaluation entry.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "script/calc.h"

namespace {

// Moves past the rest of one argument: to the next "," or ")" outside quotes
// and parentheses, or the end.
const char *skip_to_argument_end(const char *p) {
  int depth = 0;
  while (*p) {
    char c = *p;
    if (c == '\'' || c == '"' || c == '`') {
      const char *q = std::strchr(p + 1, c);
      p = q ? q + 1 : p + std::strlen(p);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) break;
    if (c == ',' && depth == 0) break;
    ++p;
  }
  return p;
}

int store_text(vorl_value *target, const char *from, size_t n) {
  char *buf = calc_value_reserve(target, static_cast<int>(n) + 1);
  if (!buf) return 32769;
  std::memcpy(buf, from, n);
  buf[n] = '\0';
  target->kind = VV_STRING;
  return 0;
}

}  // namespace

extern "C" {

// PENDING: expression evaluator (calc_eval with operators, names, field
// references and "@" functions); until it lands only a single literal is
// understood: a signed integer, a decimal number or a quoted string. Anything
// else is a syntax error, and the cursor moves past that argument.
int calc_eval(vorl_value *target, int field, int occurrence, const char **cursor,
              int flags, const char **error_location) {
  if (!cursor || !*cursor) return SM_NOARGS;
  const char *p = *cursor;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (!*p) {
    if (error_location) *error_location = nullptr;
    return SM_NOARGS;
  }
  uint32_t wanted = target ? (target->kind & ~static_cast<uint32_t>(VV_TEXT)) : 0;
  vorl_value result{};
  const char *end = p;
  if (*p == '\'' || *p == '"' || *p == '`') {
    const char *close = std::strchr(p + 1, *p);
    if (close) {
      int rc = store_text(&result, p + 1, static_cast<size_t>(close - p - 1));
      if (rc) return rc;
      end = close + 1;
    }
  } else {
    char *num_end = nullptr;
    errno = 0;
    long l = std::strtol(p, &num_end, 10);
    if (num_end != p && *num_end != '.' && errno == 0 && l >= INT32_MIN && l <= INT32_MAX) {
      result.kind = VV_INT;
      result.payload.i = static_cast<int32_t>(l);
      end = num_end;
    } else {
      double d = std::strtod(p, &num_end);
      if (num_end != p) {
        result.kind = VV_DOUBLE;
        result.payload.d = d;
        end = num_end;
      }
    }
  }
  const char *after = end;
  while (std::isspace(static_cast<unsigned char>(*after))) ++after;
  if (end == p || (*after && *after != ',' && *after != ')')) {
    calc_value_free(&result);
    if (error_location) *error_location = p;
    *cursor = skip_to_argument_end(p);
    return SM_SYNTAX;
  }
  *cursor = end;
  if (wanted == VV_STRING && result.kind == VV_INT) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(result.payload.i));
    int rc = store_text(&result, digits, std::strlen(digits));
    if (rc) return rc;
  }
  if (!target) {
    calc_value_free(&result);
    return 0;
  }
  calc_value_free(target);
  *target = result;
  return (target->kind == VV_INT && target->payload.i != 0) ? 1 : 0;
}

}  // extern "C"
