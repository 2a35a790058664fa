// Expression evaluator: operand scanners (literals, names, field numbers,
// "@" names and date literals) and the checking scanners of the brackets.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/runtime_options.h"
#include "foundation/messages.h"
#include "executive/reference_scan.h"
#include "foundation/util/text_scan.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The node goes on the stack before it has a value, so a scanner that fails afterwards leaves it
// there and frees nothing itself.
calc_node *push_node(calc_context *ctx, const char *pos) {
  calc_node *n = calc_node_new(ctx, pos);
  if (n) calc_push(ctx, n);
  return n;
}

// A decimal character that a number literal takes: ".", the decimal mark or
// the C library's point; a comma only with a digit after it, so that "f(1, 2)"
// stays two arguments where the comma is the decimal mark.
bool takes_decimal(const char *p) {
  if (!*p || !calc_is_decimal_point(static_cast<unsigned char>(*p))) return false;
  return *p != ',' || is_digit(p[1]);
}

calc_ref *top_ref(calc_context *ctx) {
  calc_node *n = ctx->values;
  return n && n->v.kind == VV_REF ? n->v.payload.r : nullptr;
}

void set_name(calc_ref *r, const char *name, size_t n) {
  if (n > CALC_NAME_MAX) n = CALC_NAME_MAX;
  std::memcpy(r->name, name, n);
  r->name[n] = '\0';
  r->naming = CALC_NAMED;
}

}  // namespace

bool calc_make_ref(calc_context *ctx, calc_node *n) {
  // The record is obtained before the old value is freed, so a failed allocation leaves the node's
  // value as it was.
  calc_ref *r = calc_ref_new();
  if (!r) {
    calc_fail(ctx, SM_MALLOC, n->pos);
    return false;
  }
  value_free(&n->v);
  n->v.kind = VV_REF;
  n->v.payload.r = r;
  return true;
}

// The character that opened the literal is the one that closes it, so other quote characters may
// stand inside unescaped. The cursor moves only on success.
int scan_string(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  const char quote = *p;
  std::string text;
  const char *q = p + 1;
  for (; *q && *q != quote; ++q) {
    // Stepping over the backslash adds the next character without testing it as the closing quote.
    // The q[1] test keeps a backslash at the very end from stepping past the terminator.
    if (*q == '\\' && q[1] && txt_is_escapable(static_cast<unsigned char>(q[1]))) ++q;
    text += *q;
  }
  if (!*q) return calc_fail(ctx, SM_QUOTE, p);
  calc_node *n = push_node(ctx, p);
  if (!n || !calc_set_string(ctx, &n->v, text.data(), text.size())) return CALC_FAILED;
  *cursor = q + 1;
  return CALC_CONSUMED;
}

int scan_number(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  calc_node *n = push_node(ctx, p);
  if (!n) return CALC_FAILED;
  const char *q = p;
  int base = 10;
  // A digit must follow the prefix: "0x" alone reads as 0 and leaves the "x" unread.
  if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && std::isxdigit(static_cast<unsigned char>(q[2]))) base = 16;
  if (q[0] == '0' && (q[1] == 'b' || q[1] == 'B') && (q[2] == '0' || q[2] == '1')) base = 2;
  // "010" is 8 with the octal option on and 10 with it off.
  if (base != 10 || (q[0] == '0' && is_digit(q[1]) && sm_option(OCTAL_SUPPORT, RT_OPTION_QUERY) == 1)) {
    // A non-decimal literal is an integer that keeps its 32-bit pattern.
    if (base == 10) base = 8;
    if (base != 8) q += 2;
    uint64_t m = 0;
    for (;; ++q) {
      // 99 is above all the bases, so a character that is no digit ends the loop, as does a digit
      // outside the base: "0b102" reads as 2 and leaves the last "2".
      int d = is_digit(*q) ? *q - '0' : std::isxdigit(static_cast<unsigned char>(*q)) ? (std::tolower(*q) - 'a' + 10) : 99;
      if (d >= base) break;
      m = m * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      // Holding m at 2^32 keeps a long literal from wrapping the 64-bit sum while still marking it
      // as too large.
      if (m > 0xFFFFFFFFull) m = 0x100000000ull;
    }
    n->v.kind = VV_INT;
    // 0xFFFFFFFF becomes -1, while 0x100000000 no longer fits and becomes INT32_MAX.
    n->v.payload.i = m > 0xFFFFFFFFull ? INT32_MAX : static_cast<int32_t>(static_cast<uint32_t>(m));
    *cursor = q;
    return CALC_CONSUMED;
  }
  std::string digits;
  while (is_digit(*q)) digits += *q++;
  // Nine digits fit an int32_t whatever they are; ten may not, so 1000000000 already becomes a
  // double.
  if (digits.size() > 9 || takes_decimal(q)) {
    std::string text = digits;
    if (takes_decimal(q)) {
      // atof expects the C library's point, so that is written in place of the mark found in the
      // text.
      text += static_cast<char>(calc_locale_decimal_point());
      ++q;
      while (is_digit(*q)) text += *q++;
    }
    n->v.kind = VV_DOUBLE;
    n->v.payload.d = std::atof(text.c_str());
    while (is_blank(*q)) ++q;
  } else {
    n->v.kind = VV_INT;
    n->v.payload.i = std::atoi(digits.c_str());
  }
  *cursor = q;
  return CALC_CONSUMED;
}

int scan_name(calc_context *ctx, const char **cursor, int row) {
  const char *p = *cursor;
  if (is_digit(p[1]) && calc_is_decimal_point(static_cast<unsigned char>(*p)))
    return scan_number(ctx, cursor, ROW_NUMBER);
  int len = txt_ident_length(p);
  // With ranges allowed, a name that runs over the dots is cut before them: "a..b" gives "a". The
  // search covers the rest of the text, hence the test that the dots lie inside the name.
  if (ctx->mode & CALC_M_RANGES)
    if (const char *dots = std::strstr(p, ".."); dots && dots < p + len) len = static_cast<int>(dots - p);
  if (len <= 0) return calc_fail(ctx, SM_FNUM, p);
  calc_node *n = push_node(ctx, p);
  if (!n || !calc_make_ref(ctx, n)) return CALC_FAILED;
  set_name(n->v.payload.r, p, static_cast<size_t>(len));
  *cursor = p + len;
  return CALC_CONSUMED;
}

int scan_star(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  calc_node *n = push_node(ctx, p);
  if (!n || !calc_make_ref(ctx, n)) return CALC_FAILED;
  set_name(n->v.payload.r, "*", 1);
  *cursor = p + 1;
  return CALC_CONSUMED;
}

int scan_hash(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  const char *q = p + 1;
  while (is_blank(*q)) ++q;
  int sign = 0;
  if (*q == '+' || *q == '-') sign = *q++ == '-' ? -1 : 1;
  if (sign && ctx->field <= 0) return calc_fail(ctx, SM_FNUM, p);
  const char *digits = q;
  long number = rt_strtol(&q, 0);
  if (q == digits) return calc_fail(ctx, SM_FNUM, p);
  // "#5.00" is taken whole as field 5. With another digit after the zeros, as in "#5.01", the
  // cursor stays before the point.
  if (takes_decimal(q)) {
    const char *z = q + 1;
    while (*z == '0') ++z;
    if (!is_digit(*z)) q = z;
  }
  calc_node *n = push_node(ctx, p);
  if (!n || !calc_make_ref(ctx, n)) return CALC_FAILED;
  calc_ref *r = n->v.payload.r;
  r->naming = CALC_BY_NUMBER;
  // In field 7, "#-2" gives 7 + -1 * 2 = 5.
  r->field_number = static_cast<int32_t>(sign ? ctx->field + sign * number : number);
  // The computed number no longer shows that a sign was written; the flag keeps that.
  if (sign) n->flags |= CALC_NODE_SIGNED;
  *cursor = q;
  return CALC_CONSUMED;
}

// "@date(" with a digit after it is read here as a literal. Other "@" names, "@date(x)" included,
// become references that keep their "@", and the parenthesis is left unread.
int scan_at_operand(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  const int len = txt_ident_length(p + 1);
  if (len <= 0) return calc_fail(ctx, SM_FNUM, p);
  const char *after = p + 1 + len;
  if (len == 4 && std::strncmp(p + 1, "date", 4) == 0 && *after == '(') {
    const char *q = after + 1;
    while (is_blank(*q)) ++q;
    if (is_digit(*q)) {
      // A date literal: read now, with the calculation date format.
      const char *close = std::strchr(q, ')');
      if (!close) return calc_fail(ctx, SM_MISSPARENS, p + std::strlen(p));
      std::string text(after + 1, static_cast<size_t>(close - after - 1));
      if (text.size() > 19) text.resize(19);
      const char *format = sm_msgfind(SM_CALC_DATE);
      const int days = calc_date_days(format && *format ? format : "n%m/%d/%4y", text.c_str());
      if (days < 0) return calc_fail(ctx, SM_INVDATE, p);
      calc_node *n = push_node(ctx, p);
      if (!n) return CALC_FAILED;
      n->v.kind = VV_INT;
      n->v.payload.i = days;
      *cursor = close + 1;
      return CALC_CONSUMED;
    }
  }
  calc_node *n = push_node(ctx, p);
  if (!n || !calc_make_ref(ctx, n)) return CALC_FAILED;
  set_name(n->v.payload.r, p, static_cast<size_t>(len) + 1);
  *cursor = after;
  return CALC_CONSUMED;
}

int scan_end_operand(calc_context *ctx, const char **cursor, int) {
  return calc_fail(ctx, SM_ORAND, *cursor);
}

// Pushes an empty value and answers with the plain ")" row, so "f()" closes as if an operand had
// been read. The operator on top must be a call's own parenthesis, which refuses "()" elsewhere.
int scan_empty_args(calc_context *ctx, const char **cursor, int) {
  const int top = ctx->ops ? ctx->ops->row : -1;
  if (top != ROW_CALL && top != ROW_ATCALL) return calc_fail(ctx, SM_ILL_RIGHT, *cursor);
  if (!push_node(ctx, *cursor)) return CALC_FAILED;  // the empty value: no arguments
  return ROW_RPAREN;
}

int scan_empty_sub(calc_context *ctx, const char **cursor, int) {
  calc_node *n = push_node(ctx, *cursor);
  if (!n) return CALC_FAILED;
  // The flag tells empty brackets from a written subscript; the bracket is then handled as
  // ROW_CLOSE.
  n->flags |= CALC_NODE_PLACEHOLDER;
  return ROW_CLOSE;
}

int scan_rparen_at(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  // Reading p[2] relies on both characters of the token having matched. When a non-blank follows
  // them, the nearest waiting ROW_CALL is turned into ROW_SUBSTR, so the parenthesis closes a
  // substring instead of a call.
  if (p[2] && !is_blank(p[2]))
    for (calc_op *op = ctx->ops; op; op = op->next)
      if (op->row == ROW_CALL) {
        op->row = ROW_SUBSTR;
        break;
      }
  return ROW_RPAREN;
}

int scan_call_paren(calc_context *ctx, const char **cursor, int row) {
  calc_ref *r = top_ref(ctx);
  // The expression ends before a parenthesis that cannot belong to the value on top: that value is
  // no reference, or it already has a substring start.
  if (!r || r->sub_start > 0) return ROW_END;
  if (r->name[0] == '@' && calc_at_find(r->name)) return ROW_ATCALL;
  return row;
}

int scan_bracket(calc_context *ctx, const char **cursor, int row) {
  calc_ref *r = top_ref(ctx);
  if (!r || r->sub_flags) return ROW_END;
  return row;
}

// "screen!item" only where an item can follow: a "!" at the end of a name
// in running text ("hello :name!") ends the expression before it.
int scan_bang(calc_context *ctx, const char **cursor, int row) {
  const unsigned char c = static_cast<unsigned char>((*cursor)[1]);
  // c itself is tested because the terminator is neither space nor punctuation and would pass as
  // an operand. "a!b" goes on, while "a!)" ends before the "!".
  const bool operand = c && !std::isspace(c) && (!std::ispunct(c) || std::strchr("@#*(_$'\"`:", c));
  return operand ? row : ROW_END;
}

// A qualifier's screen or block name (the scan keeps 260 characters at
// most), refused should it not fit: cut short it would name another screen.
bool copy_qualifier(calc_ref *r, const char *name) {
  const size_t n = std::strlen(name);
  if (n >= sizeof r->qual_name) return false;
  std::memcpy(r->qual_name, name, n + 1);
  return true;
}

int scan_at_suffix(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  // After a blank the "@" is no suffix, so the row for a missing operator is returned and the
  // cursor stays. Comparing with ctx->statement first avoids reading before the text.
  if (p > ctx->statement && is_blank(p[-1])) return ctx->juxt_row;
  calc_ref *r = top_ref(ctx);
  if (!r || r->qual_kind || r->obj_id) return calc_fail(ctx, SM_MISMATCH, p);
  const char *q = p + 1;
  char name[300];
  int number = txt_scan_screen_ref(&q, name);
  if (number < 0) return calc_fail(ctx, SM_MISMATCH, p);
  if (std::strcmp(name, "*") == 0) {
    r->qual_kind = CALC_QUAL_ALL_SCREENS;
  } else if (name[0]) {
    if (!copy_qualifier(r, name)) return calc_fail(ctx, SM_MISMATCH, p);
    r->qual_kind = CALC_QUAL_SCREEN;
  } else {
    r->qual_kind = CALC_QUAL_SCREEN_NO;
    r->screen_number = number;
  }
  *cursor = q;
  return CALC_CONSUMED;
}

int scan_ldb_suffix(calc_context *ctx, const char **cursor, int) {
  const char *p = *cursor;
  if (p > ctx->statement && is_blank(p[-1])) return ctx->juxt_row;
  calc_ref *r = top_ref(ctx);
  const char *q = p + 2;
  // Unlike in scan_at_suffix, a number is not accepted: "#" is refused here, and a scan that gives
  // no name is refused below.
  if (!r || r->qual_kind || *q == '#') return calc_fail(ctx, SM_MISMATCH, p);
  char name[300];
  if (txt_scan_screen_ref(&q, name) < 0 || !name[0]) return calc_fail(ctx, SM_MISMATCH, p);
  if (std::strcmp(name, "*") == 0) {
    r->qual_kind = CALC_QUAL_ALL_LDBS;
  } else {
    if (!copy_qualifier(r, name)) return calc_fail(ctx, SM_MISMATCH, p);
    r->qual_kind = CALC_QUAL_LDB;
  }
  *cursor = q;
  return CALC_CONSUMED;
}

}  // namespace fw::script
