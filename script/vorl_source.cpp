// Script modules written back as source text.
#include "script/vorl_source.h"

#include <cctype>
#include <cstring>

#include "script/vorl_keywords.h"

namespace fw::script {
namespace {

// Appends lines to the caller's string while next_ holds the number the next appended line will
// get, starting at 1.
class Writer {
 public:
  explicit Writer(std::string &out) : out_(out) {}

  // Puts a line at its line number, padding with empty lines.
  bool line(const std::string &text, int at, std::string &error) {
    if (at < next_) {
      error = "line " + std::to_string(at) + " comes after line " + std::to_string(next_ - 1);
      return false;
    }
    while (next_ < at) {
      out_ += '\n';
      ++next_;
    }
    out_ += text;
    // A text that ends in one backslash would continue: two keep one.
    if (!text.empty() && text.back() == '\\') out_ += '\\';
    out_ += '\n';
    ++next_;
    return true;
  }
  int next() const { return next_; }

 private:
  std::string &out_;
  int next_ = 1;
};

std::string first_word(const char *text) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  std::string w;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '{' || *p == '}')
    w += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
  return w;
}

// A math statement is written as its text, unless that would read as a
// keyword or a comment.
std::string math_line(const vorl_stmt *s) {
  const std::string w = first_word(s->text);
  // A text such as (a+b) yields no word and stays plain, while 5+a starts with a digit and becomes
  // math 5+a.
  const bool plain = (w.empty() || !vorl_keyword_code(w.c_str())) && s->text[0] != '#' && s->text[0] != '/' &&
                     s->text[0] != '*' && !std::isdigit(static_cast<unsigned char>(s->text[0]));
  return plain ? std::string(s->text) : "math " + std::string(s->text);
}

std::string with_text(const char *keyword, const vorl_stmt *s) {
  return s->length ? std::string(keyword) + " " + s->text : std::string(keyword);
}

// The text between the header's parentheses, as the compiler made it the
// first deref statement.
std::string header_parameters(const char *header) {
  const char *open = std::strchr(header, '(');
  if (!open) return "";
  int level = 0;
  const char *close = nullptr;
  // The scan starts on the opening parenthesis, so level is 1 after the first step and only its
  // partner brings it back to 0: f(a(1), b) gives a(1), b.
  for (const char *p = open; *p && !close; ++p) {
    if (*p == '(') ++level;
    else if (*p == ')' && --level == 0) close = p;
  }
  if (!close) return "";
  std::string t(open + 1, close);
  size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
  return b == std::string::npos ? "" : t.substr(b, e - b + 1);
}

bool write_proc(Writer &w, const vorl_proc *p, bool first, std::string &error) {
  const vorl_stmt *s = p->statements;
  if (!p->header) {
    // Only the module's first record may lack a header: its statements are written bare, and
    // nothing would separate them from a procedure before them.
    if (!first) {
      error = "top-level code after a procedure";
      return false;
    }
  } else {
    const char *kind = nullptr;
    switch (p->flags & VORL_RET_MASK) {
      case VORL_RET_INT: kind = "proc "; break;
      case VORL_RET_STRING: kind = "string proc "; break;
      case VORL_RET_DOUBLE: kind = "double proc "; break;
      default: error = "a procedure of an unknown return kind"; return false;
    }
    // A header without parentheses has no statement that records its line, so it takes the next
    // free one.
    int at = w.next();
    if (std::strchr(p->header, '(')) {
      // The header's parameters came back as its first statement.
      if (!s || s->code != VC_DEREF || header_parameters(p->header) != s->text) {
        error = "procedure " + std::string(p->header) + " lacks its parameter statement";
        return false;
      }
      // The header takes the parameter statement's line, and that statement is skipped because the
      // header already carries its text.
      at = s->line;
      s = s->next;
    }
    if (!w.line(kind + std::string(p->header), at, error)) return false;
  }
  for (; s; s = s->next) {
    std::string text;
    const int code = s->code;
    if (code == VC_FOR) {
      const vorl_stmt *step = s->next, *cond = step ? step->next : nullptr;
      // The three records share one line and line() takes one text per line, so they must be
      // joined; the list has the step before the condition, the text has it last.
      if (!cond || step->code != VC_STEP || cond->code != VC_WHILE || step->line != s->line ||
          cond->line != s->line) {
        error = "a for statement without its step and condition";
        return false;
      }
      text = "for " + std::string(s->text) + " while " + cond->text + " step " + step->text;
      // Leaves s on the last record joined, so that the loop goes on behind it.
      s = cond;
    } else if (code == VC_MATH) {
      text = math_line(s);
    } else {
      const char *keyword = vorl_code_name(code);
      if (!*keyword) {
        error = "statement code " + std::to_string(code) + " has no keyword";
        return false;
      }
      text = with_text(keyword, s);
    }
    if (!w.line(text, s->line, error)) return false;
  }
  return true;
}

}  // namespace

bool module_source(const vorl_proc *module, std::string &text, std::string &error) {
  text.clear();
  Writer w(text);
  // Stops at the first failure, when text keeps the lines written so far; a null module gives an
  // empty text and true.
  for (const vorl_proc *p = module; p; p = p->next)
    if (!write_proc(w, p, p == module, error)) return false;
  return true;
}

}  // namespace fw::script
