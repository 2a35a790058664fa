// Invocations: splitting the text into words and parsing them into the
// record the runner reads.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "executive/field_values.h"
#include "report/engine/invocation.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

// The words are copied before they are freed. A function that returns a value cannot use ASSERT,
// so a failed split is only recorded, and the zero count and null pointer set beforehand then give
// an empty list.
std::vector<std::string> split(const char *text, int flags) {
  int count = 0;
  char **words = nullptr;
  EXPECT_EQ(rw_invocation_split(text, flags, &count, &words), 0);
  std::vector<std::string> out(words, words + count);
  rw_words_free(count, words);
  return out;
}

// Keeps a null field apart from an empty one: a report without arguments has "(null)" as args,
// while an unused forwarding text is "".
std::string text_of(const char *p) { return p ? p : "(null)"; }

// A field of the record by name, as text.
std::string field(const rw_invocation &r, const std::string &name) {
  const std::map<std::string, std::string> texts = {
      {"file", text_of(r.file_name)},   {"report", text_of(r.report_name)},
      {"args", text_of(r.argument_text)}, {"driver", text_of(r.driver)},
      {"output", text_of(r.output)},    {"printer", text_of(r.printer)},
      {"device", text_of(r.device)},    {"forward_a", text_of(r.forward_a)},
      {"forward_b", text_of(r.forward_b)}, {"first", text_of(r.first_word)},
  };
  if (auto it = texts.find(name); it != texts.end()) return it->second;
  const std::map<std::string, int> numbers = {
      {"print", r.print},         {"view", r.view},           {"copies", r.copies},
      {"warnings", r.warnings},   {"overwrite", r.overwrite}, {"append", r.append},
      {"remote", r.remote},       {"async", r.async},         {"width", r.page_setup.width},
      {"height", r.page_setup.height}, {"units", r.page_setup.units},
      {"orientation", r.page_setup.orientation}, {"duplex", r.page_setup.duplex},
      {"left", r.page_setup.left}, {"from", r.from_page},
  };
  if (auto it = numbers.find(name); it != numbers.end()) return std::to_string(it->second);
  // A misspelled name in a case must fail the test; returning only an empty text could match an
  // expected "".
  ADD_FAILURE() << "no field " << name;
  return "";
}

// `expect` lists just the fields a case is about, and the others go unchecked. Cases with a result
// other than 0 list none, as the record of a refused invocation is not examined.
struct ParseCase {
  const char *text;
  int flags;
  int result;
  std::map<std::string, std::string> expect;
};

// Gives -1 when splitting fails, a value apart from the 0, 1 and 2 the tests expect of the parser.
// The words are freed before the caller looks at the record, so a field that merely pointed into
// them would be left dangling.
int parse(const char *text, int flags, rw_invocation *r, int report_only = 0) {
  int count = 0;
  char **words = nullptr;
  if (rw_invocation_split(text, flags, &count, &words) != 0) return -1;
  const int result = rw_invocation_parse(count, words, r, report_only);
  rw_words_free(count, words);
  return result;
}

using InvocationTest = ReportTest;

// Result 1 stands for words that cannot be parsed, such as an option without its value or
// copies=two; 2 stands for an empty invocation or options that may not go together. For remote
// requests the driver matters: `_svc` refuses output=x unless the driver is RWMETAFILE, while
// `_url` refuses it even then.
TEST_F(InvocationTest, ParsesDesignationsAndOptions) {
  // Two texts rebuild the options for passing on: driver, output and PRINT go to forward_a; lines,
  // columns and overwrite to forward_b; showwarnings to neither. Values are quoted again, and
  // blanks around "=" do not change the value. Sizes are kept in thousandths, so lines=66 gives
  // 66000 and 0.5in gives 500, with `units` telling them apart. Page settings not given stay -1.
  // `warnings` runs against its name: showwarnings sets 0 and nowarnings sets 1.
  const ParseCase cases[] = {
      {"sales.rw!monthly (2024, 'x') driver=text output=out.txt", 0, 0,
       {{"file", "sales.rw"}, {"report", "monthly"}, {"args", "(2024, 'x')"}, {"driver", "text"},
        {"output", "out.txt"}, {"forward_a", " \"driver=text\" \"output=out.txt\""}, {"forward_b", ""},
        {"first", "sales.rw!monthly (2024, 'x')"}}},
      {"monthly@sales.rw", 0, 0, {{"file", "sales.rw"}, {"report", "monthly"}, {"args", "(null)"}}},
      {"monthly@sales.rw(1)", 0, 0, {{"file", "sales.rw"}, {"report", "monthly"}, {"args", "(1)"}}},
      {"sales.rw output = out.txt", 0, 0, {{"output", "out.txt"}, {"forward_a", " output = \"out.txt\""}}},
      {"sales.rw output= out.txt", 0, 0, {{"output", "out.txt"}, {"forward_a", " output= \"out.txt\""}}},
      {"sales.rw output =out.txt", 0, 0, {{"output", "out.txt"}, {"forward_a", " output = \"out.txt\""}}},
      {"sales.rw output out.txt", 0, 1, {}},
      {"sales.rw output=", 0, 1, {}},
      {"sales.rw PRINT", 0, 0, {{"print", "1"}, {"forward_a", " PRINT"}}},
      {"sales.rw printer= lp", 0, 0, {{"printer", "lp"}, {"print", "0"}}},
      {"sales.rw lines=66 columns=80", 0, 0,
       {{"height", "66000"}, {"width", "80000"}, {"units", "5"}, {"orientation", "0"}, {"duplex", "-1"},
        {"left", "-1"}, {"forward_b", " \"lines=66\" \"columns=80\""}}},
      {"sales.rw copies=two", 0, 1, {}},
      {"sales.rw copies=2 frompage=3", 0, 0, {{"copies", "2"}, {"from", "3"}}},
      {"'sales.rw'", 0, 0, {{"file", "sales.rw"}, {"report", "(null)"}}},
      {"'sales.rw'(1)", 0, 0, {{"file", "sales.rw"}, {"args", "(1)"}, {"first", "'sales.rw'(1)"}}},
      {"'sales.rw'!monthly (1)", 0, 0, {{"file", "sales.rw"}, {"report", "monthly"}}},
      // A quoted file name keeps its blanks and tabs.
      {"\"'my sales.rw'!monthly(1)\" view", 0, 0,
       {{"file", "my sales.rw"}, {"report", "monthly"}, {"args", "(1)"}, {"view", "1"}}},
      {"\"'my\tsales.rw'\" view", 0, 0, {{"file", "my\tsales.rw"}, {"report", "(null)"}}},
      {"\"monthly@'my sales.rw'\"", 0, 0, {{"file", "my sales.rw"}, {"report", "monthly"}}},
      {"sales.rw landscape duplex_vertical leftmargin=0.5in", 0, 0,
       {{"orientation", "1"}, {"duplex", "3"}, {"left", "500"}, {"units", "32"}}},
      {"sales.rw showwarnings overwrite", 0, 0, {{"warnings", "0"}, {"overwrite", "1"}, {"append", "-1"},
                                                {"forward_b", " overwrite"}, {"forward_a", ""}}},
      {"sales.rw output=\"a \\\"b\\\".txt\"", 0, 0, {{"output", "a \"b\".txt"},
                                                     {"forward_a", " \"output=a \\\"b\\\".txt\""}}},
      // A "(" further on belongs to the option it is in.
      {"sales.rw output=report(1).txt", 0, 0, {{"file", "sales.rw"}, {"output", "report(1).txt"}}},
      // The rwrun statement's second word names the output file.
      {"sales.rw out.txt", RW_SPLIT_RWRUN, 0, {{"file", "sales.rw"}, {"output", "out.txt"}}},
      {"sales.rw!monthly(1) \"my out.txt\"", RW_SPLIT_RWRUN, 0, {{"report", "monthly"}, {"output", "my out.txt"}}},
      {"sales.rw", RW_SPLIT_RWRUN, 0, {{"output", "(null)"}}},
      {"", 0, 2, {}},
      // Remote requests.
      {"r _url", 0, 0, {{"remote", "0"}}},
      {"r _url async", 0, 0, {{"async", "0"}}},
      {"r async", 0, 0, {{"async", "1"}}},
      {"r service=s1", 0, 0, {{"remote", "1"}}},
      {"r _url output=x", 0, 2, {}},
      {"r _svc output=x", 0, 2, {}},
      {"r _svc driver=RWMETAFILE output=x", 0, 0, {{"output", "x"}}},
      {"r _url driver=rwmetafile output=x", 0, 2, {}},
      {"r _svc device=d", 0, 2, {}},
      {"r _url printer=p", 0, 2, {}},
      {"r _url spool=lp", 0, 2, {}},
      {"r _svc service=s", 0, 2, {}},
      {"r _url copies=0", 0, 2, {}},
      {"r _url copies=1", 0, 0, {{"copies", "1"}}},
  };
  for (const ParseCase &c : cases) {
    rw_invocation r{};
    EXPECT_EQ(parse(c.text, c.flags, &r), c.result) << c.text;
    for (const auto &[name, value] : c.expect) EXPECT_EQ(field(r, name), value) << c.text << ": " << name;
    rw_invocation_free(&r);
    // Freeing also resets the pointers, which lets a test parse into the same record again, as the
    // one for unknown words does.
    EXPECT_EQ(r.file_name, nullptr);
  }
  // The refused cases above leave no message either; their result code is all the caller gets. The
  // first message is fetched only if the check fails, and then there is one.
  EXPECT_TRUE(shown().empty()) << shown().front().text;
}

TEST_F(InvocationTest, ConflictingOptionsRefuseTheRun) {
  const char *pairs[][2] = {
      {"showwarnings", "nowarnings"}, {"overwrite", "append"},     {"fixedlength", "varlength"},
      {"portrait", "landscape"},      {"simplex", "duplex_horizontal"}, {"simplex", "duplex_vertical"},
      {"duplex_horizontal", "duplex_vertical"},
  };
  for (const auto &p : pairs) {
    // The first option is also parsed alone, which shows that the refusal comes from the pair and
    // not from that option.
    for (const std::string &text : {std::string("r ") + p[0] + " " + p[1], std::string("r ") + p[0]}) {
      rw_invocation r{};
      // The options start at position 2, after "r ", so a blank from there on means a second
      // option is present: "r simplex" expects 0, "r simplex duplex_vertical" expects 2.
      EXPECT_EQ(parse(text.c_str(), 0, &r), text.find(' ', 2) == std::string::npos ? 0 : 2) << text;
      rw_invocation_free(&r);
    }
  }
  EXPECT_TRUE(shown().empty());
}

TEST_F(InvocationTest, AnUnknownWordIsReportedAtOnce) {
  rw_invocation r{};
  // The valid driver option before it does not save the run: in this form an unknown word is both
  // reported and refused with 1.
  EXPECT_EQ(parse("sales.rw driver=text xyz", 0, &r), 1);
  rw_invocation_free(&r);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].prefix, "RW ERROR:");
  EXPECT_EQ(shown()[0].text, "Report Execution%Nxyz%NMessage: Unrecognized argument.%N");
  // A third word of the rwrun form is reported, the run goes on without it.
  shown().clear();
  // All words after the output file are put into one message, "extra words", and the result stays
  // 0. The messages were cleared first so that the count below covers this parse alone.
  EXPECT_EQ(parse("sales.rw out.txt extra words", RW_SPLIT_RWRUN, &r), 0);
  EXPECT_STREQ(r.output, "out.txt");
  rw_invocation_free(&r);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0].text, "Report Execution%Nextra words%NMessage: Unrecognized argument.%N");
}

TEST_F(InvocationTest, ReportOnlyNamesTheReport) {
  rw_invocation r{};
  // With report_only set, the first word is taken as a report name where it would otherwise name a
  // file, and the file name stays null. The options after it are parsed as usual.
  EXPECT_EQ(parse("detail2 (a, b) nowarnings", 0, &r, 1), 0);
  EXPECT_STREQ(r.report_name, "detail2");
  EXPECT_EQ(r.file_name, nullptr);
  EXPECT_STREQ(r.argument_text, "(a, b)");
  EXPECT_EQ(r.warnings, 1);
  rw_invocation_free(&r);
}

// Any of the three quote marks groups a word, and the other kinds inside it are plain characters.
// A backslash frees a quote, a colon or another backslash; before a blank or an n it stays as it
// is and joins nothing. The first word keeps its argument list, blanks included, if the
// parenthesis is closed: "r (1) x" gives two words, and so does "r(1 x", but split at the blank.
// In the raw case commas separate the words and the quotes are kept.
TEST_F(InvocationTest, SplitsWordsByQuotesBackslashesAndSeparators) {
  struct Case {
    const char *text;
    int flags;
    std::vector<std::string> words;
  } cases[] = {
      {"  a  b\tc ", 0, {"a", "b", "c"}},
      {"a 'b c' \"d 'e\" `f g`", 0, {"a", "b c", "d 'e", "f g"}},
      {"a b\\ c", 0, {"a", "b\\", "c"}},
      {"a \"x\\\"y\" p\\:q \\\\ \\n", 0, {"a", "x\"y", "p:q", "\\", "\\n"}},
      {"r('a b', 2) x", 0, {"r('a b', 2)", "x"}},
      {"r (1) x", 0, {"r (1)", "x"}},
      {"r(1 x", 0, {"r(1", "x"}},
      {"a(b) c", RW_SPLIT_PLAIN, {"a(b)", "c"}},
      {"a, 'b, c' ,d", RW_SPLIT_RAW | RW_SPLIT_PLAIN, {"a", "'b, c' ", "d"}},
      {"", 0, {}},
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.text, c.flags), c.words) << c.text;
}

TEST_F(InvocationTest, OptionsFromRwoptionsAreMergedOnce) {
  // The screen carries a field named RWOPTIONS, the second place the options can come from. It is
  // only registered here and has no effect until the test opens it as a window further down.
  fwtest::library()["opts"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 30, 1, "RWOPTIONS");
    return s;
  };
  rt_putenv("RWOPTIONS=");  // empty here, removed on Windows
  const char *none = rw_rwoptions_text();
  EXPECT_TRUE(!none || !*none);
  EXPECT_EQ(split("r", RW_SPLIT_OPTIONS), (std::vector<std::string>{"r"}));
  rt_putenv("RWOPTIONS=nowarnings");
  EXPECT_STREQ(rw_rwoptions_text(), "nowarnings");
  // The merged options go between the first word and the caller's own options, so those given in
  // the invocation come later in the list.
  EXPECT_EQ(split("r output=a", RW_SPLIT_OPTIONS), (std::vector<std::string>{"r", "nowarnings", "output=a"}));
  // A field of the current screen comes before the environment.
  ASSERT_EQ(sm_r_window("opts", 0, 0), 0);
  ASSERT_EQ(sm_n_putfield("RWOPTIONS", "driver=text"), 0);
  // The environment still holds nowarnings, yet it does not appear: the field replaces the
  // variable and is not added to it. The rwrun form's second word turns into output=out.txt and
  // also follows the merged option.
  EXPECT_EQ(split("r(1) out.txt", RW_SPLIT_OPTIONS | RW_SPLIT_RWRUN),
            (std::vector<std::string>{"r(1)", "driver=text", "output=out.txt"}));
  // What the running report took over is not applied again.
  fw::report::state().host.rwoptions_taken = "driver=text";
  // The field still says driver=text, the same text that is recorded as taken, so the nested
  // invocation gets only its own words.
  EXPECT_EQ(split("sub x=1", RW_SPLIT_OPTIONS), (std::vector<std::string>{"sub", "x=1"}));
  EXPECT_EQ(split("r driver=pdf", RW_SPLIT_OPTIONS | RW_SPLIT_PLAIN), (std::vector<std::string>{"r", "driver=pdf"}));
  // The environment belongs to the whole process, so the variable is emptied again for the tests
  // that follow.
  rt_putenv("RWOPTIONS=");
}

}  // namespace
}  // namespace fwreport
