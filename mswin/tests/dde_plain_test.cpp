// The DDE formats, received data, stored links and the checks of what
// another program names, without DDEML.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "mswin/dde/dde_rules.h"

namespace {

using namespace fw::dde;
using Strings = std::vector<std::string>;

unsigned word(const std::vector<unsigned char> &b, size_t at) { return b[at] | (b[at + 1] << 8); }

TEST(DdeXlTable, OneColumnWithAnEmptyRow) {
  const auto b = xltable_block({"ab", "", "xyz"});
  ASSERT_EQ(b.size(), 12u + 3 + 1 + 4);
  EXPECT_EQ(word(b, 0), 0x0010u);
  EXPECT_EQ(word(b, 2), 4u);
  EXPECT_EQ(word(b, 4), 3u);  // rows: every occurrence, the empty one too
  EXPECT_EQ(word(b, 6), 1u);
  EXPECT_EQ(word(b, 8), 0x0002u);
  EXPECT_EQ(word(b, 10), 8u);
  const std::vector<unsigned char> strings(b.begin() + 12, b.end());
  EXPECT_EQ(strings, (std::vector<unsigned char>{2, 'a', 'b', 0, 3, 'x', 'y', 'z'}));
}

TEST(DdeXlTable, LongValuesAreCutAndOversizedTablesRefused) {
  const auto b = xltable_block({std::string(300, 'q')});
  ASSERT_EQ(b.size(), 12u + 1 + 255);
  EXPECT_EQ(b[12], 255);
  EXPECT_EQ(word(b, 10), 256u);
  // 300 rows of 255 characters do not fit the 16-bit string length.
  EXPECT_TRUE(xltable_block(Strings(300, std::string(255, 'z'))).empty());
}

// Each value is cut to 255 characters; the strings' total (a length byte
// and the characters each) is a 16-bit word: 65535 fits, 65536 is no table.
TEST(DdeXlTable, ValueAndTableLengthsAtTheirBounds) {
  for (const size_t n : {254u, 255u, 256u}) {
    const auto b = xltable_block({std::string(n, 'v')});
    ASSERT_EQ(b.size(), 12u + 1 + std::min<size_t>(n, 255)) << n;
    EXPECT_EQ(b[12], std::min<size_t>(n, 255)) << n;
  }
  Strings rows(255, std::string(255, 'r'));  // 255 x 256 = 65280
  rows.push_back(std::string(254, 'l'));     // + 255 = 65535
  const auto full = xltable_block(rows);
  ASSERT_EQ(full.size(), 12u + 0xFFFF);
  EXPECT_EQ(word(full, 4), 256u);
  EXPECT_EQ(word(full, 10), 0xFFFFu);
  rows.back().push_back('l');
  EXPECT_TRUE(xltable_block(rows).empty());
  // As many rows as the row count holds, empty ones (one byte each).
  const auto most = xltable_block(Strings(0xFFFF));
  ASSERT_EQ(most.size(), 12u + 0xFFFF);
  EXPECT_EQ(word(most, 4), 0xFFFFu);
  EXPECT_TRUE(xltable_block(Strings(0x10000)).empty());
}

TEST(DdeCfText, EveryValueEndsInCrLfThenOneNul) {
  EXPECT_EQ(cf_text_block({"x", ""}), std::string("x\r\n\r\n\0", 6));
}

// Occurrences read from a list; reading i when fail_at == i fails, or
// throws as memory running out when out_of_memory is set.
struct Reader {
  Strings values;
  int fail_at = 0;
  bool out_of_memory = false;
  int reads = 0;
  bool operator()(int i, std::string *text) {
    ++reads;
    if (i == fail_at) {
      if (out_of_memory) throw std::bad_alloc();
      return false;
    }
    *text = values.at(static_cast<size_t>(i - 1));
    return true;
  }
};

TEST(DdeRequestAnswer, EachFormatOfEveryOccurrence) {
  Reader r{{"x", ""}};
  request_answer a = answer_request(false, 2, std::ref(r));
  EXPECT_EQ(a.message, 0);
  EXPECT_EQ(std::string(a.block.begin(), a.block.end()), std::string("x\r\n\r\n\0", 6));
  Reader t{{"ab", "", "xyz"}};
  a = answer_request(true, 3, std::ref(t));
  EXPECT_EQ(a.message, 0);
  EXPECT_EQ(a.block, xltable_block({"ab", "", "xyz"}));
}

TEST(DdeRequestAnswer, FailuresAnswerNothingAndNameTheirMessage) {
  for (bool xltable : {false, true}) {
    SCOPED_TRACE(xltable);
    // An occurrence that cannot be read: "Bad field number", no further reads.
    Reader unreadable{{"a", "b", "c"}, 2};
    request_answer a = answer_request(xltable, 3, std::ref(unreadable));
    EXPECT_TRUE(a.block.empty());
    EXPECT_EQ(a.message, 32776);
    EXPECT_EQ(unreadable.reads, 2);
    // Memory running out: "Insufficient memory".
    Reader starved{{"a", "b", "c"}, 3, true};
    a = answer_request(xltable, 3, std::ref(starved));
    EXPECT_TRUE(a.block.empty());
    EXPECT_EQ(a.message, 32769);
  }
  // A table too large for its 16-bit lengths is no answer, but no failure.
  Reader large{Strings(300, std::string(255, 'z'))};
  const request_answer a = answer_request(true, 300, std::ref(large));
  EXPECT_TRUE(a.block.empty());
  EXPECT_EQ(a.message, 0);
}

TEST(DdeReceived, SplitIntoOccurrences) {
  struct Case {
    std::string data;
    int max;
    Strings want;
  } cases[] = {
      {std::string("a\tb\r\nc\0", 7), 5, {"a", "b", "c"}},
      {std::string("a\r\n\r\nb\0", 7), 5, {"a", "", "b"}},
      {"1\t2\t3", 2, {"1", "2"}},
      {"abc", 3, {"abc"}},                              // no NUL: the last character stays
      {std::string("x\r\n\r\n\0", 6), 2, {"x", ""}},    // the server's own answer read back
      {std::string("ab\0cd", 5), 3, {"ab"}},            // nothing after a NUL
      {"", 3, {}},
      {"a\tb", 0, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(split_received(c.data.data(), c.data.size(), c.max), c.want) << testing::PrintToString(c.data);
}

TEST(DdeLinks, KeyAndValueWrittenAndReadBack) {
  EXPECT_EQ(link_key("C:\\apps\\forms\\main", "balance"), "main!balance");
  EXPECT_EQ(link_key("forms/main", "balance"), "main!balance");
  const std::string value = link_value("Sheet", "Book1", "R1C1");
  EXPECT_EQ(value, "Sheet|Book1!R1C1");
  std::string s, t, i;
  ASSERT_TRUE(link_parse(value, &s, &t, &i));
  EXPECT_EQ(s + "," + t + "," + i, "Sheet,Book1,R1C1");
  for (const char *bad : {"Sheet", "Sheet|Book1", "|Book1!R1C1", "Sheet|!R1C1", "Sheet|Book1!", "a|b\x01!c"})
    EXPECT_FALSE(link_parse(bad, &s, &t, &i)) << bad;
  // The item may hold further "!" and "|": only the first of each separates.
  ASSERT_TRUE(link_parse("S|T!a!b|c", &s, &t, &i));
  EXPECT_EQ(i, "a!b|c");
  EXPECT_FALSE(link_parse("S|T!" + std::string(130, 'i'), &s, &t, &i));
}

TEST(DdeLinks, NamesOfAnotherProgram) {
  struct Case {
    std::string service, topic, item;
    bool ok;
  } cases[] = {
      {"Peer", "Book1", "R1C1", true},
      {std::string(31, 's'), std::string(63, 't'), std::string(31, 'i'), true},
      {std::string(32, 's'), "t", "i", false},
      {"s", std::string(64, 't'), "i", false},
      {"s", "t", std::string(32, 'i'), false},
      {"se|rvice", "t", "i", false},
      {"s", "to!pic", "i", false},
      {"s", "topic", "it\nem", false},
      {"s\x1b", "topic", "item", false},
      {"", "t", "i", false},
  };
  for (const Case &c : cases) EXPECT_EQ(link_names_valid(c.service, c.topic, c.item), c.ok) << c.service << "|" << c.topic;
}

TEST(DdeChecks, ItemsScreensAndProcedures) {
  const char *items = "main!customer, MAIN!balance;detail!*";
  EXPECT_TRUE(item_allowed(items, "main", "customer"));
  EXPECT_TRUE(item_allowed(items, "Main", "balance"));
  EXPECT_TRUE(item_allowed(items, "detail", "anything"));
  EXPECT_FALSE(item_allowed(items, "main", "city"));
  EXPECT_FALSE(item_allowed(items, "main", "Customer"));  // field names as written
  EXPECT_FALSE(item_allowed("", "main", "customer"));
  EXPECT_FALSE(item_allowed("main", "main", "customer"));

  EXPECT_TRUE(list_has("cards, ORDERS", "orders"));
  EXPECT_FALSE(list_has("cards,orders", "order"));
  EXPECT_EQ(topic_prefix("&&main"), 2);
  EXPECT_EQ(topic_prefix("&main"), 1);
  EXPECT_EQ(topic_prefix("main"), 0);

  const char *procs = "raise_balance print_report";
  struct Case {
    std::string command;
    bool ok;
  } cases[] = {
      {"^raise_balance", true},
      {std::string("^raise_balance\0", 15), true},
      {"^raise_balance\r\n", true},
      {"^print_report(1, \"x\")", true},
      {"^print_report(-2.5,'a b', \"c\" )", true},
      {"^print_report()", true},
      {"^print_report(sm_getenv(\"X\"))", false},   // nothing of the peer's is evaluated
      {"^print_report(a)", false},
      {"^print_report(\"x\" ## \"y\")", false},
      {"^print_report(\"x\", )", false},
      {"^print_report(\"unclosed)", false},
      {"^print_report(\"\\\", \"x\", \"\")", false},  // an escaped quote ends the text elsewhere
      {"^other", false},
      {"!rm -rf /", false},
      {"&main", false},
      {"main", false},
      {"^raise_balance;x", false},
      {"^raise_balance x", false},
      {"^raise_balance(1)x", false},
      {"^raise_balance(1)\n!cmd", false},
      {"^", false},
      {"", false},
  };
  for (const Case &c : cases) EXPECT_EQ(execute_allowed(c.command, procs), c.ok) << c.command;
  EXPECT_FALSE(execute_allowed("^raise_balance", ""));
}

TEST(DdeChecks, PiecesAgainstTheField) {
  struct Case {
    std::string piece;
    int length, filter;
    bool ok;
  } cases[] = {
      {"hello", 5, FILTER_ANY, true},
      {"hello!", 5, FILTER_ANY, false},
      {"12 34", 5, FILTER_DIGITS, true},
      {"12a", 5, FILTER_DIGITS, false},
      {"-12.5", 6, FILTER_NUMERIC, true},
      {"1e5", 6, FILTER_NUMERIC, false},
      {"abc", 6, FILTER_ALPHA, true},
      {"ab1", 6, FILTER_ALPHA, false},
      {"ab1", 6, FILTER_ALNUM, true},
      {"a\x7f", 6, FILTER_ANY, false},
      {"", 0, FILTER_ANY, true},
      {"abc", 6, 6, false},  // a pattern filter is not checked: refused
      {"abc", 6, 7, false},  // an edit mask likewise
  };
  for (const Case &c : cases) EXPECT_EQ(piece_fits(c.piece, c.length, c.filter, '.'), c.ok) << c.piece;
  // The field's own decimal point.
  EXPECT_TRUE(piece_fits("12,5", 6, FILTER_NUMERIC, ','));
  EXPECT_FALSE(piece_fits("12.5", 6, FILTER_NUMERIC, ','));
}

}  // namespace
