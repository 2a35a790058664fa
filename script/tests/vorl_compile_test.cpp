// The script compiler: statements, procedures, logical lines and their errors.
#include <gtest/gtest.h>

#include <string>

#include "script/vorl_compile.h"
#include "script/vorl_keywords.h"

namespace {

// One line per procedure ("proc header flags") and per statement
// ("code line: text").
std::string dump(const vorl_proc *m) {
  // A null chain gives an empty string, which is how the tests recognise both a source without
  // statements and a failed compile.
  std::string out;
  for (const vorl_proc *p = m; p; p = p->next) {
    // Statements before the first procedure line belong to a procedure without a header, shown as
    // "-".
    out += "proc " + std::string(p->header ? p->header : "-") + " " + std::to_string(p->flags) + "\n";
    for (const vorl_stmt *s = p->statements; s; s = s->next)
      out += std::to_string(s->code) + " " + std::to_string(s->line) + ": " + s->text + "\n";
  }
  return out;
}

// Holds copies of everything a test compares, so nothing points into the compiled chain after it
// is freed.
struct Compiled {
  int rc = 0;
  int line = 0;
  std::string error_text;
  std::string text;
};

Compiled compile(const std::string &source) {
  Compiled c;
  vorl_proc *m = nullptr;
  char err[VORL_ERROR_TEXT];
  // The length is passed explicitly here; ColonsAreCounted passes -1 instead and lets the text end
  // at its null character.
  c.rc = vorl_compile_text(&m, &c.line, source.c_str(), static_cast<long>(source.size()), err);
  c.error_text = err;
  // The dump has to come before the chain is freed, as it reads the statements' own texts.
  c.text = dump(m);
  vorl_proc_free_chain(m);
  return c;
}

// A for line becomes three statements in the order start (1), step (3), condition (2), wherever
// the step was written; without one the step is 1. A parameter list sets flag 2048 and adds a
// statement 45 holding the names. A plain assignment has code 16.
TEST(VorlCompile, StatementsAndProcedures) {
  struct Case {
    const char *source;
    const char *expected;
  } cases[] = {
      {"for i = 1 while i <= 10\n  x = i", "proc - 0\n1 1: i = 1\n3 1: 1\n2 1: i <= 10\n16 2: x = i\n"},
      {"FOR i = 1 WHILE i < 3 STEP i\nx = i", "proc - 0\n1 1: i = 1\n3 1: i\n2 1: i < 3\n16 2: x = i\n"},
      {"proc f(a, b)\nreturn a", "proc f(a, b) 2048\n45 1: a, b\n17 2: a\n"},
      {"x = 1;", "proc - 0\n16 1: x = 1\n"},
      {"sql select 1;", "proc - 0\n29 1: select 1;\n"},
      {"  # a comment\nx=2", "proc - 0\n16 2: x=2\n"},
      {"if a\n  b = 1\nelse if c\n  b = 2\nelse\n  b = 3",
       "proc - 0\n6 1: a\n16 2: b = 1\n8 3: c\n16 4: b = 2\n7 5: \n16 6: b = 3\n"},
      {"PROC p\nWhile x\n{\n}\n", "proc p 0\n2 2: x\n31 3: \n32 4: \n"},
      {"msg emsg \"hi\"\nmsg QUERY q", "proc - 0\n23 1: \"hi\"\n25 2: q\n"},
      {"parms deref a, b", "proc - 2048\n45 1: a, b\n"},
      {"string proc s\ndouble proc d\nproc p", "proc s 8\nproc d 2\nproc p 0\n"},
      {"x = 1\nproc p\ny = 2", "proc - 0\n16 1: x = 1\nproc p 0\n16 3: y = 2\n"},
      {"{}\n{ }\nbreak 2\nstep\nnext", "proc - 0\n36 1: \n36 2: \n4 3: 2\n3 4: 1\n5 5: \n"},
      {"call f :a :b", "proc - 0\n11 1: f :a :b\n"},
  };
  for (const Case &c : cases) {
    Compiled r = compile(c.source);
    EXPECT_EQ(r.rc, 0) << c.source;
    EXPECT_EQ(r.text, c.expected) << c.source;
  }
}

TEST(VorlCompile, ColonsAreCounted) {
  vorl_proc *m = nullptr;
  // The line and error pointers may be null when the caller does not want them.
  ASSERT_EQ(vorl_compile_text(&m, nullptr, "call f :a x:b", -1, nullptr), 0);
  ASSERT_TRUE(m && m->statements);
  EXPECT_EQ(m->statements->colons, 2);
  // The position counts from 0 in the statement's text after the keyword: in "f :a x:b" the second
  // colon is at 6.
  EXPECT_EQ(m->statements->last_colon, 6);
  vorl_proc_free_chain(m);
}

// A joined line carries the number of its first physical line, and lines taken up by comments
// still count. Two backslashes at the end are an escaped one, so they do not continue the line and
// one stays in the text. A # that begins a continuation is ordinary text, not a comment.
TEST(VorlCompile, LogicalLines) {
  struct Case {
    const char *source;
    const char *expected;
  } cases[] = {
      {"x = a + \\\n  b", "proc - 0\n16 1: x = a +   b\n"},
      {"x = a\\\\", "proc - 0\n16 1: x = a\\\n"},
      {"x = a \\\n\ny = 2", "proc - 0\n16 1: x = a\n16 3: y = 2\n"},
      {"x = 1 // note\ny = 2 /* c */", "proc - 0\n16 1: x = 1\n16 2: y = 2\n"},
      {"/* a\n b\n*/\nx = 1", "proc - 0\n16 4: x = 1\n"},
      {"x = '//' /* c\n still */\ny=1", "proc - 0\n16 1: x = '//'\n16 3: y=1\n"},
      {"x = a \\\n#b", "proc - 0\n16 1: x = a #b\n"},
      {"x = \"a\\\"//\" + 1", "proc - 0\n16 1: x = \"a\\\"//\" + 1\n"},
      {"x = a \\\n// gone\ny = 1", "proc - 0\n16 1: x = a\n16 3: y = 1\n"},
      {"", ""},
      {"// only\n/* comments */", ""},
  };
  for (const Case &c : cases) {
    Compiled r = compile(c.source);
    EXPECT_EQ(r.rc, 0) << c.source;
    EXPECT_EQ(r.text, c.expected) << c.source;
  }
}

// The line is the one where the fault is noticed. A missing body or an open brace shows only when
// the text ends, so it is SM_EOT with the last line.
TEST(VorlCompile, Errors) {
  struct Case {
    const char *source;
    int rc;
    int line;
  } cases[] = {
      {"if x\nelse", SM_ILLELSE, 2},
      {"while x", SM_EOT, 1},
      {"x = 1 \\", SM_EOT, 1},
      {"/* open\nx = 1", SM_UNCLOSED_COMM, 2},
      {"x = 1\n*/", SM_ILLCLOSE_COMM, 2},
      {"/* a */ b", SM_EXCESS, 1},
      {"x = 1 /* a */ b", SM_EXCESS, 1},
      {"hello world", SM_EQUALS, 1},
      {"proc", SM_NOARGS, 1},
      {"string func f", SM_VERB_UNKNOWN, 1},
      {"proc f(a", SM_MISSPARENS, 1},
      {"for i = 1", SM_FOR, 1},
      {"break x", SM_NUMBER, 1},
      {"next 1", SM_EXCESS, 1},
      {"{ x", SM_EXCESS, 1},
      {"}", SM_RCURLY, 1},
      {"{", SM_EOT, 1},
      {"call", SM_NOARGS, 1},
      {"msg shout x", SM_NOARGS, 1},
      {"math x", SM_EQUALS, 1},
      {"x = 1\n\nelse x", SM_EXCESS, 3},
  };
  for (const Case &c : cases) {
    Compiled r = compile(c.source);
    EXPECT_EQ(r.rc, c.rc) << c.source;
    EXPECT_EQ(r.line, c.line) << c.source;
    // After an error no procedures come back, not even for the statements that compiled before it.
    EXPECT_EQ(r.text, "") << c.source;
  }
  Compiled r = compile("x = 1\ncall f(1, \\\n2) junk\nwhile");
  EXPECT_EQ(r.rc, SM_NOARGS);
  EXPECT_EQ(r.line, 4);
  EXPECT_EQ(r.error_text, "while");
}

// The same open brace or bodiless while at the end of the whole text is SM_EOT in the Errors cases
// above.
TEST(VorlCompile, ChecksRunOnlyAtTheEnd) {
  // An open block or a while without body before the next procedure passes.
  Compiled r = compile("proc a\n{\nwhile x\nproc b\nx = 1");
  EXPECT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, "proc a 0\n31 2: \n2 3: x\nproc b 0\n16 5: x = 1\n");
  // An else after a statement that follows an if compiles.
  EXPECT_EQ(compile("if x\ny = 1\nelse\ny = 2").rc, 0);
}

// Unknown words give 0, and "whilst" must not pass for while. The words after msg have a lookup of
// their own. Code 16, the assignment, has no keyword and so an empty name. vorl_stmt_names is a
// separate table: its entry 17 is CONTROL_FUNC, while statement code 17 is return.
TEST(VorlCompile, KeywordTable) {
  EXPECT_EQ(vorl_keyword_code("advertise"), 62);
  EXPECT_EQ(vorl_keyword_code("}"), 32);
  EXPECT_EQ(vorl_keyword_code("{}"), 36);
  EXPECT_EQ(vorl_keyword_code("xa_rollback"), 73);
  EXPECT_EQ(vorl_keyword_code("whilst"), 0);
  EXPECT_EQ(vorl_msg_word_code("setbkstat"), 28);
  EXPECT_STREQ(vorl_code_name(8), "else if");
  EXPECT_STREQ(vorl_code_name(23), "msg emsg");
  EXPECT_STREQ(vorl_code_name(16), "");
  EXPECT_STREQ(vorl_stmt_names[17], "CONTROL_FUNC");
}

}  // namespace
