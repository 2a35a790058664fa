// Lexer: SQL text to tokens, by longest match over the engine's rules.
//
// Text that is skipped (white space, "--" comments) is never buffered, so no
// run of blanks or long comment can fail a statement; a single token (name,
// number, host variable) may not exceed 80 characters.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbms/sqlengine/tokens.h"
#include "dbms/sqlengine/trn_internal.h"

namespace {

// Turns the text of one SQL statement into a stream of tokens, one for each call. A lexer object
// holds a copy of the text and a read position that the scanning helpers share; each helper looks
// ahead freely and moves the position only once it has settled on a token or an error. The main
// loop picks a helper by the current character, after skipping blanks and comments. Lexical errors
// also consume input, so a caller that goes on after one still reaches the end.
constexpr int kTokenMax = 80;

// Codes start at 257, above any single character, so one-character tokens can be returned as the
// character itself. Spellings that share a code, such as "int" and "integer", are the same token
// to the caller.
struct keyword { const char *text; int token; };
// Sorted by text; searched with the case-insensitive comparison.
const keyword kKeywords[] = {
    {"all", 257}, {"and", 258}, {"any", 259}, {"as", 260}, {"asc", 261},
    {"authorization", 262}, {"avg", 263}, {"begin", 264}, {"between", 265},
    {"by", 266}, {"char", 267}, {"character", 267}, {"check", 268}, {"close", 269},
    {"cobol", 270}, {"commit", 271}, {"continue", 272}, {"count", 273},
    {"create", 275}, {"current", 276}, {"cursor", 277}, {"database", 278},
    {"datetime", 279}, {"dec", 280}, {"decimal", 280}, {"declare", 281},
    {"default", 282}, {"delete", 283}, {"desc", 284}, {"distinct", 285},
    {"double", 286}, {"drop", 287}, {"end", 288}, {"escape", 289}, {"exec", 290},
    {"exists", 291}, {"fetch", 292}, {"float", 293}, {"for", 294}, {"foreign", 295},
    {"fortran", 296}, {"found", 297}, {"from", 298}, {"go", 299}, {"goto", 300},
    {"grant", 301}, {"group", 302}, {"having", 303}, {"in", 304}, {"indicator", 305},
    {"insert", 306}, {"int", 307}, {"integer", 307}, {"into", 308}, {"is", 309},
    {"key", 310}, {"language", 311}, {"like", 312}, {"long", 313}, {"max", 314},
    {"min", 315}, {"module", 316}, {"not", 317}, {"null", 318}, {"numeric", 319},
    {"of", 320}, {"on", 321}, {"open", 322}, {"option", 323}, {"or", 324},
    {"order", 325}, {"pascal", 326}, {"pli", 327}, {"precision", 328},
    {"primary", 329}, {"privileges", 330}, {"procedure", 331}, {"public", 332},
    {"real", 333}, {"references", 334}, {"rollback", 335}, {"schema", 336},
    {"section", 337}, {"select", 338}, {"set", 339}, {"smallint", 340}, {"some", 341},
    {"sql", 342}, {"sqlcode", 343}, {"sqlerror", 344}, {"sum", 345}, {"table", 346},
    {"to", 347}, {"union", 348}, {"unique", 349}, {"update", 350}, {"user", 351},
    {"values", 352}, {"view", 353}, {"whenever", 354}, {"where", 355}, {"with", 356},
    {"work", 357},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 103, "103 reserved words");

// Must stay sorted by character code for the binary search: '=' comes before '>', so "<=" precedes
// "<>".
const keyword kOperators[] = {{"<=", T_LE}, {"<>", T_NE}, {">=", T_GE}};

// Binary search that returns 0 when nothing matches, so no table entry may use 0 as its token.
int search(const keyword *table, int n, const char *word) {
  int lo = 0, hi = n - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = trn_stricmp(word, table[mid].text);
    if (c == 0) return table[mid].token;
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  return 0;
}

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_word(int c) { return is_letter(c) || is_digit(c) || c == '_'; }
// The test of c comes first because strchr also finds the terminating zero, which would make the
// end of the text count as a delimiter.
bool is_delimiter(int c) { return is_space(c) || (c && std::strchr("()*+,-./:;<=>", c)); }
// '+' and '-' are left out so that a sign can follow an operator directly: "=-1" reads as '=',
// '-', 1.
bool is_op_follow(int c) { return c && std::strchr("*/<=>", c); }

}  // namespace

struct trn_lexer {
  std::string text;  // the statement text followed by the newline delivered at its end
  size_t pos = 0;
  size_t start = 0;  // where the token returned last begins

  // Reading past the end gives 0, so lookahead needs no bounds checks. The cast keeps bytes above
  // 127 from turning negative.
  int at(size_t i) const { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; }

  // Case-insensitive match of a word at i.
  bool word_at(size_t i, const char *w) const {
    // Only the text is folded, so w must be lower case. This is a prefix test: "notable" matches
    // "not", and callers must check what follows.
    for (; *w; ++w, ++i)
      if (trn_tolower(at(i)) != *w) return false;
    return true;
  }
  size_t skip_space(size_t i) const {
    while (is_space(at(i))) ++i;
    return i;
  }
};

trn_lexer *trn_lex_new(const char *text) {
  auto *lx = new (std::nothrow) trn_lexer;
  if (!lx) return nullptr;
  lx->text = text ? text : "";
  // The newline is a delimiter, so a number or an IN that ends the statement is still recognised.
  lx->text += '\n';
  return lx;
}

void trn_lex_free(trn_lexer *lx) { delete lx; }

int trn_keyword_token(const char *word) {
  return search(kKeywords, int(sizeof kKeywords / sizeof kKeywords[0]), word);
}

namespace {

// NOT <white space> BETWEEN|LIKE|IN followed by a delimiter: one token.
int compound_not(trn_lexer *lx) {
  // The position stays on NOT unless a whole form matches, so after a 0 the caller can read NOT as
  // a plain keyword. "NOT inside" fails here because 's' is no delimiter.
  size_t i = lx->pos + 3;
  if (!is_space(lx->at(i))) return 0;
  i = lx->skip_space(i);
  static const struct { const char *w; int tok; } kForms[] = {
      {"between", T_NOT_BETWEEN}, {"like", T_NOT_LIKE}, {"in", T_NOT_IN}};
  for (const auto &f : kForms) {
    size_t n = std::strlen(f.w);
    if (lx->word_at(i, f.w) && is_delimiter(lx->at(i + n))) {
      lx->pos = i + n;
      return f.tok;
    }
  }
  return 0;
}

// COUNT ( * ) with optional white space: one token.
bool count_star(trn_lexer *lx) {
  size_t i = lx->skip_space(lx->pos + 5);
  if (lx->at(i) != '(') return false;
  i = lx->skip_space(i + 1);
  if (lx->at(i) != '*') return false;
  i = lx->skip_space(i + 1);
  if (lx->at(i) != ')') return false;
  lx->pos = i + 1;
  return true;
}

// End of an integer part ("0" or 1-9 then digits) starting at i, or 0.
size_t int_part(const trn_lexer *lx, size_t i) {
  // A leading zero stands alone: in "012" the part ends after "0", the next character is no
  // delimiter, and the number is refused.
  if (lx->at(i) == '0') return i + 1;
  if (lx->at(i) >= '1' && lx->at(i) <= '9') {
    while (is_digit(lx->at(i))) ++i;
    return i;
  }
  return 0;
}

// End of an exponent starting at i, or 0.
size_t exponent(const trn_lexer *lx, size_t i) {
  if (lx->at(i) != 'e' && lx->at(i) != 'E') return 0;
  ++i;
  if (lx->at(i) == '+' || lx->at(i) == '-') ++i;
  // The same rule for zeros holds here, so "1e5" and "1e+5" are exponents but "1e05" is not.
  return int_part(lx, i);
}

// Numbers: the longest integer or real form followed by a delimiter.
int number(trn_lexer *lx, trn_token_value *value) {
  size_t start = lx->pos;
  size_t best = 0;
  bool real = false;
  size_t ip = int_part(lx, start);
  // '.' is a delimiter too, so in "12.5e3" the first candidate is "12"; the real form, ending
  // after "e3", then replaces it because it is longer.
  if (ip && is_delimiter(lx->at(ip))) best = ip;
  // Without an integer part the fraction may start the number, as in ".5".
  size_t frac_start = ip ? ip : start;
  if (lx->at(frac_start) == '.' && is_digit(lx->at(frac_start + 1))) {
    size_t f = frac_start + 1;
    while (is_digit(lx->at(f))) ++f;
    if (is_delimiter(lx->at(f)) && f > best) { best = f; real = true; }
    size_t e = exponent(lx, f);
    if (e && is_delimiter(lx->at(e)) && e > best) { best = e; real = true; }
  }
  if (ip) {
    size_t e = exponent(lx, ip);
    if (e && is_delimiter(lx->at(e)) && e > best) { best = e; real = true; }
  }
  if (!best) {
    lx->pos = start + 1;
    return T_LEXERR;
  }
  if (best - start > size_t(kTokenMax)) {
    lx->pos = best;
    return T_LEXERR;
  }
  std::string text = lx->text.substr(start, best - start);
  lx->pos = best;
  // A number its type cannot hold is refused (error 29), not wrapped round
  // or made infinite.
  if (real) {
    value->d = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(value->d)) {
      trn_set_error(TRN_E_RANGE);
      return T_LEXERR;
    }
    return T_REALNUM;
  }
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  // strtoll saturates on longer digit strings, so they fail this test too: 2147483647 passes and
  // 2147483648 does not. A sign is a separate token, so n is never negative.
  if (n > INT32_MAX) {
    trn_set_error(TRN_E_RANGE);
    return T_LEXERR;
  }
  value->i = int32_t(n);
  return T_INTNUM;
}

int string_literal(trn_lexer *lx, trn_token_value *value) {
  std::string lit;
  size_t i = lx->pos + 1;
  for (;;) {
    int c = lx->at(i);
    // An unclosed literal runs to the end of the text, and the next call returns T_END.
    if (c == 0) {
      lx->pos = i;
      return T_LEXERR;
    }
    if (c == '\'') {
      // A doubled quote stands for one: 'it''s' gives it's.
      if (lx->at(i + 1) == '\'') {
        lit += '\'';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    lit += char(c);
    ++i;
  }
  lx->pos = i;
  value->s = trn_strdup(lit.c_str());
  return value->s ? T_STRING : T_NOMEM;
}

int word(trn_lexer *lx, trn_token_value *value, size_t start, bool host) {
  size_t i = start;
  while (is_word(lx->at(i))) ++i;
  // Counted from pos, not start, so the colon of a host variable is part of the 80 characters.
  size_t len = i - lx->pos;
  std::string text = lx->text.substr(start, i - start);
  lx->pos = i;
  if (len > size_t(kTokenMax)) return T_LEXERR;
  // Host variables skip the keyword lookup and keep their case, so ":Select" is a valid name.
  if (host) {
    value->s = trn_strdup(text.c_str());
    return value->s ? T_HOSTVAR : T_NOMEM;
  }
  if (int kw = trn_keyword_token(text.c_str())) return kw;
  value->s = trn_strdup(text.c_str());
  if (!value->s) return T_NOMEM;
  trn_strlower(value->s);
  return T_IDENT;
}

}  // namespace

// An offset into the text with its added newline: at T_END it is one more than the length of the
// caller's string.
size_t trn_lex_start(const trn_lexer *lx) { return lx ? lx->start : 0; }

int trn_lex_next(trn_lexer *lx, trn_token_value *value) {
  // The old pointer is dropped without being freed, so the caller must take over a token's string
  // before asking for the next one.
  value->s = nullptr;
  for (;;) {
    int c = lx->at(lx->pos);
    if (c == 0) {
      lx->start = lx->pos;
      return T_END;
    }
    if (is_space(c)) {
      lx->pos = lx->skip_space(lx->pos);
      continue;
    }
    // Tested before the operators, or "--" would be read as a minus; "1--2" is therefore 1 and a
    // comment.
    if (c == '-' && lx->at(lx->pos + 1) == '-') {
      while (lx->at(lx->pos) && lx->at(lx->pos) != '\n') ++lx->pos;
      continue;
    }
    lx->start = lx->pos;
    if (std::strchr("*+-/<=>", c)) {
      size_t i = lx->pos + 1;
      while (is_op_follow(lx->at(i))) ++i;
      if (i == lx->pos + 1) {
        ++lx->pos;
        return c;
      }
      std::string op = lx->text.substr(lx->pos, i - lx->pos);
      lx->pos = i;
      // The whole run must be one known operator: "<=>" is an error, not "<=" and '>'.
      int tok = search(kOperators, 3, op.c_str());
      return tok ? tok : T_LEXERR;
    }
    if (c == ';' || c == ',' || c == '(' || c == ')') {
      ++lx->pos;
      return c;
    }
    if (c == '.') {
      if (is_digit(lx->at(lx->pos + 1))) return number(lx, value);
      ++lx->pos;
      return c;
    }
    if (is_digit(c)) return number(lx, value);
    if (c == '\'') return string_literal(lx, value);
    if (c == ':') {
      if (is_letter(lx->at(lx->pos + 1))) return word(lx, value, lx->pos + 1, true);
      ++lx->pos;
      return T_LEXERR;
    }
    if (is_letter(c)) {
      // Tried before the general word scan, which would return NOT or COUNT alone.
      if (lx->word_at(lx->pos, "not")) {
        if (int tok = compound_not(lx)) return tok;
      } else if (lx->word_at(lx->pos, "count") && count_star(lx)) {
        return T_COUNT_STAR;
      }
      return word(lx, value, lx->pos, false);
    }
    ++lx->pos;
    return T_LEXERR;
  }
}
