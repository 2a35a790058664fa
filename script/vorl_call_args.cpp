// Script calls: arguments as words, or as evaluated expressions.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "script/calc.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_compile.h"
#include "script/vorl_exec.h"

namespace fw::script {
namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool quote(char c) { return c == '\'' || c == '"' || c == '`'; }

// One word: quoted up to its own quote (dropped), else up to a blank, a
// comma or, inside parentheses, ")". A backslash takes the next character.
int read_word(const char *&p, bool in_parens, std::string &word) {
  word.clear();
  if (quote(*p)) {
    const char q = *p++;
    for (; *p && *p != q; ++p) {
      if (*p == '\\' && p[1]) ++p;
      word += *p;
    }
    if (*p != q) return SM_QUOTE;
    ++p;
    return 0;
  }
  for (; *p && !blank(*p) && *p != ',' && !(in_parens && *p == ')'); ++p) {
    if (*p == '\\' && p[1]) ++p;
    word += *p;
  }
  return 0;
}

}  // namespace

int args_split_words(const char *text) {
  const char *p = text ? text : "";
  const bool parens = *p == '(';
  if (parens) ++p;
  bool after_argument = false;
  std::string word;
  ArgBuffer *a = arg_buffer();
  if (!a) return SM_MALLOC;
  for (;;) {
    while (blank(*p)) ++p;
    if (!*p || (parens && *p == ')') || a->count >= kMaxArgs) break;
    if (*p == ',') {
      ++p;
      // A comma right after an argument separates; elsewhere it stands for
      // an empty argument.
      if (after_argument) {
        after_argument = false;
        continue;
      }
      if (int rc = arg_append("", 0)) return rc;
      continue;
    }
    if (int rc = read_word(p, parens, word)) return rc;
    if (int rc = arg_append(word.data(), word.size())) return rc;
    after_argument = true;
  }
  return 0;
}

int args_evaluate(const char *text, int field, int occurrence) {
  VorlState &st = vorl_state();
  const char *p = text ? text : "";
  while (blank(*p)) ++p;
  const bool parens = *p == '(';
  if (parens) ++p;
  std::vector<std::string> values;
  // The new frame steps aside: the arguments belong to the caller's scope.
  vorl_frame *callee = st.frame;
  vorl_set_frame(callee ? callee->previous : nullptr);
  int rc = 0;
  while (static_cast<int>(values.size()) < kMaxArgs) {
    while (blank(*p)) ++p;
    if (!*p || (parens && *p == ')' && values.empty())) break;
    if (*p == ',' || *p == ')') {
      values.emplace_back();
    } else {
      vorl_value v{};
      v.kind = VV_STRING;
      const char *err = nullptr;
      int r = calc_eval(&v, field, occurrence, &p, 0, &err);
      if (r > 1) {
        calc_value_free(&v);
        rc = r;
        break;
      }
      values.push_back(vorl_value_text(&v));
      calc_value_free(&v);
    }
    while (blank(*p)) ++p;
    if (*p != ',') break;
    ++p;
  }
  vorl_set_frame(callee);
  if (rc) return rc;
  while (blank(*p)) ++p;
  if (parens) {
    if (*p != ')') return SM_MISSPARENS;
    ++p;
    while (blank(*p)) ++p;
  }
  if (*p) return SM_EXCESS;
  args_clear();
  for (const std::string &v : values)
    if (int r = arg_append(v.data(), v.size())) return r;
  return 0;
}

}  // namespace fw::script
