// Script compiler: logical lines into statements and procedures.
#include "script/vorl_compile.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "foundation/memory.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/vorl_compile_lines.h"
#include "script/vorl_keywords.h"

namespace fw::script {
namespace {

constexpr int kFileIo = 32874;
// A longer word is still read to its end, but only its first 20 characters are kept and compared.
constexpr size_t kWordKept = 20;

bool blank(char c) { return c == ' ' || c == '\t'; }
// Braces count as keyword characters, so "{", "}" and "{}" are looked up as keywords like any
// other word.
bool word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '{' || c == '}';
}
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The next word of `s` from `at` (after blanks), lower-cased; `at` moves past
// it and the blanks after it.
std::string take_word(const std::string &s, size_t &at, bool keyword_chars) {
  while (at < s.size() && blank(s[at])) ++at;
  std::string w;
  // No keyword starts with a digit: the empty word, with `at` still on the digit, makes the caller
  // take the line as an assignment.
  if (keyword_chars && at < s.size() && std::isdigit(static_cast<unsigned char>(s[at]))) return w;
  while (at < s.size() && (keyword_chars ? word_char(s[at]) : ident_char(s[at]))) {
    if (w.size() < kWordKept) w += static_cast<char>(std::tolower(static_cast<unsigned char>(s[at])));
    ++at;
  }
  while (at < s.size() && blank(s[at])) ++at;
  return w;
}

// Where the word `word` (any case) stands in `s` outside quotes, or npos.
size_t find_word(const std::string &s, const char *word, size_t from = 0) {
  // `word` must be given in lower case, since only the characters of `s` are lowered. A backslash
  // hides the character after it, inside quotes and outside.
  const size_t n = std::strlen(word);
  char quote = 0;
  for (size_t i = from; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      continue;
    }
    // A match must stand alone: "while" is not found in "meanwhile" here, nor in "while_1" by the
    // test after the comparison.
    if ((i > 0 && ident_char(s[i - 1])) || i + n > s.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n && same; ++k)
      same = std::tolower(static_cast<unsigned char>(s[i + k])) == word[k];
    if (same && (i + n == s.size() || !ident_char(s[i + n]))) return i;
  }
  return std::string::npos;
}

// Statements that need text after their keyword.
bool needs_text(int code) {
  switch (code) {
    case VC_WHILE: case VC_ATCH: case VC_CALL: case VC_VORL: case VC_LOAD: case VC_UNLOAD:
    case VC_CAT: case VC_MATH: case VC_VARS: case VC_SQL: case VC_DBMS: case VC_LENGTH:
    case VC_RWRUN: case VC_GLOBAL: case VC_TPI: case VC_SEND: case VC_RECEIVE: case VC_SWITCH:
    case VC_CASE: case VC_BROADCAST: case VC_SERVICE_CALL: case VC_SERVICE_FORWARD:
    case VC_NOTIFY: case VC_POST: case VC_SUBSCRIBE: case VC_UNSUBSCRIBE: case VC_ENQUEUE:
    case VC_DEQUEUE: case VC_ADVERTISE: case VC_UNADVERTISE: case VC_LOG:
      return true;
    default:
      return false;
  }
}

// A for loop is covered too, because the last statement it emits is VC_WHILE.
bool needs_following(int code) {
  return code == VC_WHILE || code == VC_IF || code == VC_ELSE || code == VC_ELSE_IF;
}

bool sql_keeps_semicolons() {
  return sm_prop_get_int(PR_APPLICATION, PR_VORL_NO_DBMS_SEMICOLONS) != 1;
}

// Builds one module as a chain of procedures, each with its own chain of statements. Feed every
// logical line to line() in order, then call finish(), and call release() only if both gave 0.
// Until release() the compiler owns the chain, so leaving at an error frees whatever was built.
class Compiler {
 public:
  ~Compiler() { vorl_proc_free_chain(first_); }

  int line(const std::string &text, int line_no);
  int finish();
  // Hands the chain to the caller. Clearing first_ keeps the destructor from freeing it as well;
  // the result is null when no statement or procedure was compiled.
  vorl_proc *release() {
    vorl_proc *m = first_;
    first_ = nullptr;
    return m;
  }

 private:
  int start_proc(const std::string &decl, uint32_t kind, int line_no);
  int emit(int code, std::string text, int line_no);
  int statement(int code, const std::string &rest, int line_no);

  vorl_proc *first_ = nullptr;  // the module
  vorl_proc *proc_ = nullptr;   // the procedure being built
  vorl_stmt *last_ = nullptr;   // its last statement
  int depth_ = 0;               // brace depth
  bool need_following_ = false; // the previous statement needs a following one
};

int Compiler::start_proc(const std::string &decl_text, uint32_t kind, int line_no) {
  std::string decl = trimmed(decl_text);
  if (decl.empty()) return SM_NOARGS;
  vorl_proc *p = vorl_proc_new(decl.c_str(), kind);
  if (!p) return SM_MALLOC;
  // The procedure joins the chain before its parameters are checked, so the destructor frees it
  // when a later step fails.
  if (proc_) proc_->next = p;
  else first_ = p;
  proc_ = p;
  last_ = nullptr;
  depth_ = 0;
  need_following_ = false;
  size_t open = decl.find('(');
  if (open == std::string::npos) return 0;
  int level = 0;
  size_t close = std::string::npos;
  // Counting levels finds the parenthesis that matches the first one: "f(a(1), b)" gives the
  // parameter text "a(1), b".
  for (size_t i = open; i < decl.size() && close == std::string::npos; ++i) {
    if (decl[i] == '(') ++level;
    else if (decl[i] == ')' && --level == 0) close = i;
  }
  if (close == std::string::npos) return SM_MISSPARENS;
  // Parameters in parentheses become a leading VC_DEREF statement, the same form that "parms
  // deref" produces, and the flag marks the procedure accordingly.
  p->flags |= VORL_PROC_DEREF;
  int rc = emit(VC_DEREF, trimmed(decl.substr(open + 1, close - open - 1)), line_no);
  need_following_ = false;
  return rc;
}

int Compiler::emit(int code, std::string text, int line_no) {
  // Top-level code: statements before the first procedure.
  if (!proc_) {
    proc_ = vorl_proc_new(nullptr, VORL_RET_INT);
    if (!proc_) return SM_MALLOC;
    first_ = proc_;
  }
  const bool keep_semicolons = (code == VC_SQL || code == VC_DBMS) && sql_keeps_semicolons();
  // Taking off a semicolon can bare more blanks, so both are stripped in turn: "x = 1 ; ;" becomes
  // "x = 1". SQL and DBMS text that keeps its semicolons loses only trailing blanks and carriage
  // returns.
  for (;;) {
    while (!text.empty() && (blank(text.back()) || text.back() == '\r')) text.pop_back();
    if (keep_semicolons || text.empty() || text.back() != ';') break;
    text.pop_back();
  }
  // A "step" with nothing after it counts by 1, like a loop that has no step at all.
  if (code == VC_STEP && text.empty()) text.assign(1, '1');
  vorl_stmt *s = vorl_stmt_new(code, line_no, text.data(), static_cast<int>(text.size()));
  if (!s) return SM_MALLOC;
  if (last_) last_->next = s;
  else proc_->statements = s;
  last_ = s;
  // Whatever statement comes next, an opening brace included, meets the demand of the one before
  // and sets its own.
  need_following_ = needs_following(code);
  return 0;
}

int Compiler::statement(int code, const std::string &rest, int line_no) {
  size_t at = 0;
  switch (code) {
    // One line becomes three statements, the step ahead of the condition: "for i = 1 while i < 5
    // step 2" gives VC_FOR "i = 1", VC_STEP "2" and VC_WHILE "i < 5". Ending on VC_WHILE makes the
    // loop demand a body.
    case VC_FOR: {
      size_t w = find_word(rest, "while");
      if (w == std::string::npos) return SM_FOR;
      size_t s = find_word(rest, "step", w + 5);
      std::string init = trimmed(rest.substr(0, w));
      std::string cond = trimmed(rest.substr(w + 5, (s == std::string::npos ? rest.size() : s) - w - 5));
      std::string step = s == std::string::npos ? "1" : trimmed(rest.substr(s + 4));
      if (int rc = emit(VC_FOR, init, line_no)) return rc;
      if (int rc = emit(VC_STEP, step, line_no)) return rc;
      return emit(VC_WHILE, cond, line_no);
    }
    case VC_ELSE: {
      // An else cannot itself be the body that an if, else or while still waits for.
      if (need_following_) return SM_ILLELSE;
      std::string w = take_word(rest, at, false);
      if (w == "if") return emit(VC_ELSE_IF, rest.substr(at), line_no);
      if (!trimmed(rest).empty()) return SM_EXCESS;
      return emit(VC_ELSE, "", line_no);
    }
    case VC_PARMS: {
      if (trimmed(rest).empty()) return SM_NOARGS;
      std::string w = take_word(rest, at, false);
      if (w == "deref") {
        int rc = emit(VC_DEREF, rest.substr(at), line_no);
        // The flag is set after emit because in top-level code proc_ may be null until emit
        // creates it.
        if (!rc) proc_->flags |= VORL_PROC_DEREF;
        return rc;
      }
      return emit(VC_PARMS, rest, line_no);
    }
    case VC_MSG: {
      // The word after the keyword selects the code that is stored, and only the text behind that
      // word is kept.
      std::string w = take_word(rest, at, false);
      int sub = vorl_msg_word_code(w.c_str());
      if (!sub || trimmed(rest.substr(at)).empty()) return SM_NOARGS;
      return emit(sub, rest.substr(at), line_no);
    }
    // The count is optional: no text passes and so does "2", while "-1" or a name gives SM_NUMBER.
    case VC_BREAK: {
      std::string t = trimmed(rest);
      for (char c : t)
        if (!std::isdigit(static_cast<unsigned char>(c))) return SM_NUMBER;
      return emit(code, t, line_no);
    }
    case VC_NEXT:
    case VC_FLUSH:
    case VC_DEFAULT:
      if (!trimmed(rest).empty()) return SM_EXCESS;
      return emit(code, "", line_no);
    case VC_LBRACE: {
      std::string t = trimmed(rest);
      // A block written "{ }" on one line turns into a single statement and leaves depth_ alone,
      // as no closing brace will follow.
      if (!t.empty() && t[0] == '}') {
        if (!trimmed(t.substr(1)).empty()) return SM_EXCESS;
        return emit(VC_EMPTY_BLOCK, "", line_no);
      }
      if (!t.empty()) return SM_EXCESS;
      ++depth_;
      return emit(code, "", line_no);
    }
    case VC_EMPTY_BLOCK:
      if (!trimmed(rest).empty()) return SM_EXCESS;
      return emit(code, "", line_no);
    case VC_RBRACE:
      if (!trimmed(rest).empty()) return SM_EXCESS;
      // A closing brace with no open block in this procedure takes the depth below zero and is
      // refused.
      if (--depth_ < 0) return SM_RCURLY;
      return emit(code, "", line_no);
    case VC_MATH:
      if (rest.find('=') == std::string::npos) return trimmed(rest).empty() ? SM_NOARGS : SM_EQUALS;
      return emit(code, rest, line_no);
    default:
      if (needs_text(code) && trimmed(rest).empty()) return SM_NOARGS;
      return emit(code, rest, line_no);
  }
}

int Compiler::line(const std::string &text, int line_no) {
  size_t at = 0;
  std::string word = take_word(text, at, true);
  int code = word.empty() ? 0 : vorl_keyword_code(word.c_str());
  if (code == VC_ELSE_IF) code = 0;  // names code 8 in messages only
  // A line with no known keyword must be an assignment. The whole text is emitted, first word
  // included, so "total = 5" becomes VC_MATH "total = 5".
  if (!code) {
    if (text.find('=') == std::string::npos) return SM_EQUALS;
    return emit(VC_MATH, trimmed(text), line_no);
  }
  std::string rest = text.substr(at);
  switch (code) {
    case VC_PROC:
      return start_proc(rest, VORL_RET_INT, line_no);
    case VC_STRING_PROC:
    case VC_DOUBLE_PROC: {
      size_t p = 0;
      // "string" and "double" only introduce a procedure here; the word "proc" has to follow, and
      // the first word sets the return kind.
      if (take_word(rest, p, false) != "proc") return SM_VERB_UNKNOWN;
      return start_proc(rest.substr(p), code == VC_STRING_PROC ? VORL_RET_STRING : VORL_RET_DOUBLE,
                        line_no);
    }
    default:
      return statement(code, rest, line_no);
  }
}

// The module may not end while an if, else or while lacks its body or a block is still open.
int Compiler::finish() { return need_following_ || depth_ > 0 ? SM_EOT : 0; }

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

// Returns 0 or a message number. The outputs are optional and are reset first, so on failure
// *module stays null. A given error_text must hold VORL_ERROR_TEXT bytes.
int vorl_compile(vorl_proc **module, int *error_line, vorl_line_reader reader, void *source,
                 char *error_text) {
  if (module) *module = nullptr;
  if (error_line) *error_line = 0;
  if (error_text) error_text[0] = '\0';
  if (!reader) return kFileIo;
  std::string shown;
  int failed_line = 0;
  int rc = 0;
  // The strings used here can throw when memory runs out. The exception is turned into SM_MALLOC
  // before it could leave this C entry, and unwinding frees the partial module.
  try {
    LogicalLines lines(reader, source);
    Compiler compiler;
    std::string text;
    int first = 0;
    for (;;) {
      // 1 means a logical line was read, 0 the end of the source, and anything else is an error
      // code that is passed on.
      rc = lines.next(text, first);
      if (rc == 1) {
        rc = compiler.line(text, first);
        if (rc) {
          failed_line = first;
          shown = text;
          break;
        }
        continue;
      }
      // The end checks run only after a clean end of input. Their errors, like a reader's, are
      // reported at the line the reader had reached.
      if (rc == 0) rc = compiler.finish();
      failed_line = lines.line_number();
      shown = lines.partial();
      break;
    }
    // Without `module` the source is only checked: the compiler keeps the chain and frees it on
    // leaving the block.
    if (rc == 0 && module) *module = compiler.release();
  } catch (const std::bad_alloc &) {
    rc = SM_MALLOC;
  }
  if (rc) {
    if (error_line) *error_line = failed_line;
    if (error_text) {
      // Longer text is cut to leave room for the terminator.
      size_t n = shown.size() < VORL_ERROR_TEXT - 1 ? shown.size() : VORL_ERROR_TEXT - 1;
      std::memcpy(error_text, shown.data(), n);
      error_text[n] = '\0';
    }
  }
  return rc;
}

}  // extern "C"
