// Pools, string helpers, lexer, value conversion and error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "dbms/sqlengine/tokens.h"
#include "dbms/sqlengine/trn.h"
#include "dbms/sqlengine/trn_internal.h"
#include "foundation/messages.h"

namespace {

// Exercises the parts beneath the SQL statements: memory pools, string helpers, the lexer, value
// conversion, host values and error texts. The tests call these functions directly and need no
// database or catalog. Errors, warnings and the pool stack live in the global engine state, so the
// fixture resets it around every test, and tests that look at a warning clear it first.
// Allocations go to the pool on top of the stack, hence the recurring order of push, work, pop,
// free.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override { trn_engine_reset(); }
  void TearDown() override { trn_engine_reset(); }
};

// ---------------------------------------------------------------- pools

TEST_F(Engine, PoolBlocksAreZeroedDistinctAndFreedTogether) {
  // The pool must be zero-initialized before it is pushed. From the push on, trn_mem_alloc draws
  // from it and not from the default pool.
  trn_pool pool{};
  trn_pool_push(&pool);
  void *a = trn_mem_alloc(0);
  void *b = trn_mem_alloc(0);
  auto *c = static_cast<unsigned char *>(trn_mem_alloc(64));
  ASSERT_TRUE(a && b && c);
  // Even requests for zero bytes get separate non-null addresses, so a pointer can serve as an
  // identity and be freed singly.
  EXPECT_NE(a, b);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(c[i], 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 8, 0u);
  // One block can be released ahead of its pool. The later trn_pool_free must then cope with the
  // block being gone.
  EXPECT_EQ(trn_mem_free(b), 0);
  EXPECT_EQ(trn_error(), 0);
  // The pop comes before the free so that the stack does not keep pointing at a pool whose blocks
  // are released.
  trn_pool_pop();
  trn_pool_free(&pool);
  EXPECT_EQ(pool.head.next, nullptr);
  trn_pool_free(&pool);  // a second free does nothing
  EXPECT_EQ(trn_mem_free(nullptr), 0);
  EXPECT_EQ(trn_error(), 0);
}

TEST_F(Engine, FreeingAForeignPointerIsInternalErrorTen) {
  alignas(16) unsigned char fake[64] = {};
  // The pointer lies 32 bytes into a zeroed array, so a look at the bytes just ahead of it stays
  // inside the array and finds no valid block. The call still returns 0; the failure shows only
  // through trn_error().
  EXPECT_EQ(trn_mem_free(fake + 32), 0);
  EXPECT_EQ(trn_error(), 41);
  char text[80];
  trn_error_text(41, text, sizeof text);
  EXPECT_NE(std::string(text).find(" 10"), std::string::npos) << text;
}

TEST_F(Engine, PoolStackKeepsDefaultPoolAtBottom) {
  trn_pool pools[12]{};
  for (auto &p : pools) trn_pool_push(&p);
  // The stack ends at index 9. The first nine pushes fill slots 1 to 9, and the remaining three
  // each replace slot 9, which ends up holding pools[11].
  EXPECT_EQ(trn_state().depth, 9);
  EXPECT_EQ(trn_state().pools[9], &pools[11]);
  // Twelve pops against a depth of 9: the surplus ones stop at 0 and leave the default pool in
  // place.
  for (int i = 0; i < 12; ++i) trn_pool_pop();
  EXPECT_EQ(trn_state().depth, 0);
  EXPECT_EQ(trn_state().pools[0], &trn_state().default_pool);
}

TEST_F(Engine, StringHelpers) {
  char buf[8];
  // The size includes the terminator, so 1 leaves room for an empty string only and 8 keeps seven
  // characters.
  EXPECT_STREQ(trn_strncpy(buf, "abcdef", 1), "");
  EXPECT_STREQ(trn_strncpy(buf, "abcdefghij", 8), "abcdefg");
  EXPECT_STREQ(trn_strncpy(buf, nullptr, 8), "");
  EXPECT_EQ(trn_strncpy(nullptr, "x", 8), nullptr);
  EXPECT_EQ(trn_stricmp("Emp", "EMP"), 0);
  EXPECT_EQ(trn_stricmp(nullptr, ""), 0);
  EXPECT_EQ(trn_strcmp("a", "b"), -1);
  EXPECT_EQ(trn_strcmp("b", "a"), 1);
  char lower[] = "MiXeD_1";
  trn_strlower(lower);
  EXPECT_STREQ(lower, "mixed_1");
  unsigned char z[4] = {1, 2, 3, 4};
  // A null source fills the target with zeros instead of leaving the old bytes.
  trn_memcpy(z, nullptr, 4);
  EXPECT_EQ(z[3], 0);
}

// ---------------------------------------------------------------- lexer

std::vector<int> tokens(const char *text, std::vector<std::string> *texts = nullptr) {
  trn_pool pool{};
  trn_pool_push(&pool);
  trn_lexer *lx = trn_lex_new(text);
  std::vector<int> out;
  // Bounds the loop so that a lexer that never reaches the end fails the comparison instead of
  // hanging the test.
  for (int guard = 0; guard < 100; ++guard) {
    trn_token_value v{};
    int t = trn_lex_next(lx, &v);
    out.push_back(t);
    // Only these three kinds carry text in v.s, so it is read for no other token.
    if (texts && (t == T_IDENT || t == T_HOSTVAR || t == T_STRING)) texts->push_back(v.s);
    if (t == T_END || t == T_LEXERR) break;
  }
  trn_lex_free(lx);
  trn_pool_pop();
  trn_pool_free(&pool);
  return out;
}

struct LexCase {
  const char *text;
  std::vector<int> toks;
};

TEST_F(Engine, LexerTokens) {
  // Several rows come in pairs that mark a boundary: "<>" is one token but "< >" is two, "not in("
  // is a compound but "not inx" is NOT and an identifier, and "count ( * )" is one token while
  // "count(x)" is four. A number such as "12." ends before the dot, whereas "12abc" is an error as
  // a whole. In the last row the error at "?" ends the list, so the characters after it are not
  // reached.
  const LexCase cases[] = {
      {"select SELECT SeLeCt", {T_SELECT, T_SELECT, T_SELECT, T_END}},
      {"a<>b", {T_IDENT, T_NE, T_IDENT, T_END}},
      {"a< >b", {T_IDENT, '<', '>', T_IDENT, T_END}},
      {"a<=b>=c", {T_IDENT, T_LE, T_IDENT, T_GE, T_IDENT, T_END}},
      {"a =< b", {T_IDENT, T_LEXERR}},
      {"not\nbetween", {T_NOT_BETWEEN, T_END}},
      {"NOT BETWEEN(", {T_NOT_BETWEEN, '(', T_END}},
      {"NOTBETWEEN", {T_IDENT, T_END}},
      {"not  like x", {T_NOT_LIKE, T_IDENT, T_END}},
      {"not in(", {T_NOT_IN, '(', T_END}},
      {"not inx", {T_NOT, T_IDENT, T_END}},
      {"count ( * )", {T_COUNT_STAR, T_END}},
      {"count(x)", {T_COUNT, '(', T_IDENT, ')', T_END}},
      {"12.", {T_INTNUM, '.', T_END}},
      {".5 0.5 1e5 2.5E-3", {T_REALNUM, T_REALNUM, T_REALNUM, T_REALNUM, T_END}},
      {"12abc", {T_LEXERR}},
      {"0123", {T_LEXERR}},
      {"1e05", {T_LEXERR}},
      {"x -- a comment", {T_IDENT, T_END}},
      {":Name :name", {T_HOSTVAR, T_HOSTVAR, T_END}},
      {": x", {T_LEXERR}},
      {"'it''s' ''", {T_STRING, T_STRING, T_END}},
      {"'open", {T_LEXERR}},
      {"a;b", {T_IDENT, ';', T_IDENT, T_END}},
      {"? [ !", {T_LEXERR}},
  };
  for (const LexCase &c : cases) EXPECT_EQ(tokens(c.text), c.toks) << c.text;
}

TEST_F(Engine, LexerValues) {
  std::vector<std::string> texts;
  tokens("Emp :Name 'it''s' '' 'Mixed Case'", &texts);
  ASSERT_EQ(texts.size(), 5u);
  // Identifiers are folded to lower case, but host variables and strings keep theirs. A doubled
  // quote inside a string stands for a single one.
  EXPECT_EQ(texts[0], "emp");
  EXPECT_EQ(texts[1], "Name");
  EXPECT_EQ(texts[2], "it's");
  EXPECT_EQ(texts[3], "");
  EXPECT_EQ(texts[4], "Mixed Case");
}

TEST_F(Engine, LexerLimitsTokensButNotSkippedText) {
  // An identifier of 80 characters is accepted and one of 85 is refused.
  EXPECT_EQ(tokens(std::string(85, 'x').c_str()), (std::vector<int>{T_LEXERR}));
  EXPECT_EQ(tokens(std::string(80, 'x').c_str()), (std::vector<int>{T_IDENT, T_END}));
  std::string blanks = "delete from t" + std::string(200, ' ') + "where a = 1";
  std::vector<int> t = tokens(blanks.c_str());
  EXPECT_EQ(t.back(), T_END);
  std::string comment = "a -- " + std::string(300, 'c') + "\nb";
  EXPECT_EQ(tokens(comment.c_str()), (std::vector<int>{T_IDENT, T_IDENT, T_END}));
  // The 120 blanks between the two words exceed what a token may hold, yet the pair is still
  // recognized as one compound.
  std::string compound = "not" + std::string(120, ' ') + "in";
  EXPECT_EQ(tokens(compound.c_str()), (std::vector<int>{T_NOT_IN, T_END}));
}

TEST_F(Engine, KeywordTableIsSortedAndComplete) {
  // Keyword codes start above the range of single characters, which stand for themselves as
  // tokens. They follow the alphabet, so a new keyword would shift the codes after it. The lookup
  // ignores case and gives 0 for a word that is no keyword.
  EXPECT_EQ(trn_keyword_token("ALL"), 257);
  EXPECT_EQ(trn_keyword_token("character"), 267);
  EXPECT_EQ(trn_keyword_token("Decimal"), 280);
  EXPECT_EQ(trn_keyword_token("integer"), 307);
  EXPECT_EQ(trn_keyword_token("work"), 357);
  EXPECT_EQ(trn_keyword_token("whenever"), 354);
  EXPECT_EQ(trn_keyword_token("emp"), 0);
}

// ---------------------------------------------------------------- conversion

int32_t to_int(const char *text) {
  trn_value s{TRN_CHAR, 0, {}};
  s.u.p = const_cast<char *>(text);
  trn_value t{TRN_INTEGER, 0, {}};
  trn_value_convert(&t, &s);
  return t.u.i;
}

TEST_F(Engine, TextToNumber) {
  trn_state().warning = 0;
  // The fraction is dropped towards zero, giving -7 and not -8, and this raises no warning.
  EXPECT_EQ(to_int("-7.9"), -7);
  EXPECT_EQ(trn_warning(), 0);
  EXPECT_EQ(to_int("42"), 42);
  for (const char *bad : {"abc", " 12", ".5", "-"}) {
    // Cleared on every pass, so that the 16 left by one bad text cannot satisfy the check for the
    // next.
    trn_state().warning = 0;
    EXPECT_EQ(to_int(bad), 0) << bad;
    EXPECT_EQ(trn_warning(), 16) << bad;
  }
  trn_value s{TRN_CHAR, 0, {}};
  // The same ".5" that an integer target refuses is valid for a floating one.
  s.u.p = const_cast<char *>(".5");
  trn_value d{TRN_FLOAT, 0, {}};
  trn_value_convert(&d, &s);
  EXPECT_DOUBLE_EQ(d.u.d, 0.5);
}

TEST_F(Engine, NumbersToText) {
  trn_value s{TRN_INTEGER, 4, {}};
  s.u.i = -12;
  // With no buffer given, the conversion provides one and sets the length, which excludes the
  // terminator: "-12" gives 3.
  trn_value t{TRN_CHAR, 0, {}};
  trn_value_convert(&t, &s);
  EXPECT_STREQ(static_cast<char *>(t.u.p), "-12");
  EXPECT_EQ(t.length, 3);
  trn_value big{TRN_FLOAT, 8, {}};
  big.u.d = 1e300;
  char buf[100] = {};
  trn_value into{TRN_CHAR, 99, {}};
  into.u.p = buf;
  trn_value_convert(&into, &big);
  // Reads the text back as a number, so the check does not depend on how the digits are laid out.
  EXPECT_DOUBLE_EQ(std::strtod(buf, nullptr), 1e300);
  char small[4] = {};
  // The length is the number of characters that fit, with the terminator extra: 3 in a four-byte
  // buffer cuts 123456 to "123".
  trn_value cut{TRN_CHAR, 3, {}};
  cut.u.p = small;
  s.u.i = 123456;
  trn_value_convert(&cut, &s);
  EXPECT_STREQ(small, "123");
}

TEST_F(Engine, DateTexts) {
  // All three start zeroed because they are compared byte by byte below.
  trn_calendar a{}, b{}, c{};
  ASSERT_EQ(trn_date_parse("2006/06/01 09:15:38", &a), 0);
  ASSERT_EQ(trn_date_parse("2006/06/01 09.15.38", &b), 0);
  ASSERT_EQ(trn_date_parse("20060601091538", &c), 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
  // The fields count as in C's struct tm: years from 1900, so 2006 is 106, and months from 0, so
  // June is 5. An isdst of -1 leaves daylight saving undetermined.
  EXPECT_EQ(a.year, 106);
  EXPECT_EQ(a.mon, 5);
  EXPECT_EQ(a.mday, 1);
  EXPECT_EQ(a.hour, 9);
  EXPECT_EQ(a.isdst, -1);
  // The leap year rows cover the century rule: 2000 is divisible by 400 and has a 29 February,
  // 1900 is not and has none. A date without a time is refused.
  struct { const char *text; int code; } cases[] = {
      {"2004/02/29 00:00:00", 0},  {"2000/02/29 00:00:00", 0},
      {"2006/02/29 00:00:00", 25}, {"1900/02/29 00:00:00", 25},
      {"2006/13/01 00:00:00", 25}, {"2006/04/31 00:00:00", 25},
      {"2006/00/10 00:00:00", 25}, {"2006/01/00 00:00:00", 25},
      {"2006/06/01", 25},          {"yesterday", 25},
      {"2006/12/31 23:59:59", 0},
  };
  for (auto &k : cases) {
    trn_calendar cal{};
    EXPECT_EQ(trn_date_parse(k.text, &cal), k.code) << k.text;
  }
}

TEST_F(Engine, DateConversionsRoundTrip) {
  trn_value s{TRN_CHAR, 0, {}};
  s.u.p = const_cast<char *>("2006/06/01 12:34:56");
  trn_value d{TRN_DATE, 0, {}};
  ASSERT_EQ(trn_value_convert(&d, &s), 0);
  trn_value text{TRN_CHAR, 0, {}};
  trn_value_convert(&text, &d);
  EXPECT_STREQ(static_cast<char *>(text.u.p), "2006/06/01 12:34:56");
  // Goes through integer seconds and back, comparing only the final text, so the test does not fix
  // the second count itself.
  trn_value secs{TRN_INTEGER, 0, {}};
  trn_value_convert(&secs, &d);
  trn_value back{TRN_DATE, 0, {}};
  trn_value_convert(&back, &secs);
  trn_value text2{TRN_CHAR, 0, {}};
  trn_value_convert(&text2, &back);
  EXPECT_STREQ(static_cast<char *>(text2.u.p), "2006/06/01 12:34:56");
  trn_value bad{TRN_CHAR, 0, {}};
  bad.u.p = const_cast<char *>("2006/04/31 00:00:00");
  trn_value d2{TRN_DATE, 0, {}};
  EXPECT_EQ(trn_value_convert(&d2, &bad), 25);
}

TEST_F(Engine, HostValuesIn) {
  trn_pool pool{};
  trn_pool_push(&pool);
  int16_t null_ind = -1;
  int32_t i = 7;
  char empty[] = "";
  // For an integer, a zero length, a negative indicator or a missing data pointer each means NULL.
  // A text of length 0 with a valid pointer is an empty string, not NULL, and an unknown type
  // leaves the value unset.
  struct { trn_host_item item; int type; } cases[] = {
      {{TRN_INTEGER, 4, &i, nullptr, ""}, TRN_INTEGER},
      {{TRN_INTEGER, 0, &i, nullptr, ""}, TRN_NULL},
      {{TRN_INTEGER, 4, &i, &null_ind, ""}, TRN_NULL},
      {{TRN_INTEGER, 4, nullptr, nullptr, ""}, TRN_NULL},
      {{TRN_CHAR, 0, empty, nullptr, ""}, TRN_CHAR},
      {{99, 4, &i, nullptr, ""}, TRN_UNSET},
  };
  for (auto &c : cases) {
    trn_value v{};
    trn_bind_host_value(&v, &c.item);
    EXPECT_EQ(v.type, c.type);
  }
  trn_value v{};
  trn_host_item text{TRN_CHAR, 0, empty, nullptr, ""};
  trn_bind_host_value(&v, &text);
  // The empty text is bound with length 1, which is the terminator alone.
  EXPECT_EQ(v.length, 1);
  trn_pool_pop();
  trn_pool_free(&pool);
}

TEST_F(Engine, HostValuesOut) {
  trn_value v{TRN_CHAR, 0, {}};
  v.u.p = const_cast<char *>("hello world");
  char buf[6];
  // The buffer and the indicator start with values that no expected result has, so an unwritten
  // terminator or indicator would show.
  std::memset(buf, 'z', sizeof buf);
  int16_t ind = 5;
  trn_host_item out{TRN_CHAR, 5, buf, &ind, ""};
  trn_fill_host_item(&out, &v);
  EXPECT_STREQ(buf, "hello");
  EXPECT_EQ(ind, 0);
  trn_value null{TRN_NULL, 0, {}};
  trn_fill_host_item(&out, &null);
  // NULL is reported by -1 in the indicator, and the buffer is emptied so that the earlier "hello"
  // does not remain.
  EXPECT_EQ(ind, -1);
  EXPECT_STREQ(buf, "");
  double d = 0;
  trn_host_item dbl{TRN_FLOAT, 8, &d, nullptr, ""};
  trn_value i{TRN_INTEGER, 4, {}};
  i.u.i = 3;
  trn_fill_host_item(&dbl, &i);
  EXPECT_DOUBLE_EQ(d, 3.0);
}

TEST_F(Engine, ErrorTexts) {
  char text[80];
  for (int code = 1; code <= 45; ++code) {
    trn_error_text(code, text, sizeof text);
    EXPECT_GT(std::strlen(text), 0u) << code;
  }
  trn_error_text(29, text, sizeof text);
  EXPECT_STREQ(text, "Value out of range");
  char tiny[4];
  // The size counts the terminator, so four bytes hold "Out".
  trn_error_text(1, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Out");
  EXPECT_EQ(trn_error_text(1, nullptr, 10), 0);
  // The number set here is kept in the engine state and becomes part of the text for code 41.
  trn_set_internal(10);
  trn_error_text(41, text, 80);
  EXPECT_STREQ(text, "Internal error 10");
}

TEST_F(Engine, ErrorTextsComeFromTheMessageCatalogFirst) {
  char text[80];
  ASSERT_EQ(sm_msg_set(TRN_MSG_BASE + 29, "Wert ausserhalb des Bereichs"), 0);
  trn_error_text(29, text, sizeof text);
  EXPECT_STREQ(text, "Wert ausserhalb des Bereichs");
  // Setting a null text removes the entry, and the lookup falls back to the built-in message.
  sm_msg_set(TRN_MSG_BASE + 29, nullptr);
  trn_error_text(29, text, sizeof text);
  EXPECT_STREQ(text, "Value out of range");
  // The message catalog belongs to the foundation layer and is cleared separately here, so that
  // later tests get the built-in texts.
  fw::messages::reset();
}

TEST_F(Engine, ErrorTextsOfTheSystemMessageFile) {
  const std::string file = FW_SHARE_DIR "/msgs.bin";
  ASSERT_EQ(sm_n_msg_read("DM", 13, 0, file.c_str()), 0) << file;
  char text[120];
  trn_error_text(36, text, sizeof text);
  EXPECT_STREQ(text, "The row is too long");
  fw::messages::reset();
}

TEST_F(Engine, NamesFoldByTheCodePage) {
  EXPECT_EQ(trn_tolower('Q'), 'q');
  EXPECT_EQ(trn_tolower(0xC4), 0xE4);  // A with diaeresis
  // Upper and lower case letters here lie 0x20 apart, but adding that to 0xD7 would give the
  // division sign, so this code has to be left out of the rule.
  EXPECT_EQ(trn_tolower(0xD7), 0xD7);  // the multiplication sign has no case
  EXPECT_EQ(trn_stricmp("\xC4RGER", "\xE4rger"), 0);
  // A hex escape runs on through any hex digits that follow it. It ends properly here because H is
  // not one; a letter from A to F would be absorbed.
  char name[] = "K\xDCHE";
  trn_strlower(name);
  EXPECT_STREQ(name, "k\xFChe");
}

}  // namespace
