// Setup variables: option strings, terminal alternatives, layered sources.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "foundation/memory.h"
#include "foundation/setup.h"
#include "foundation/setup_internal.h"
#include "foundation/startup/startup.h"
#include "foundation/tests/record_bytes.h"
#include "foundation/streams/streams.h"

namespace {

using fwtest::RecordFile;

// Stands in for the process environment. It is shared by all tests here, so the fixture empties it
// before each one.
std::map<std::string, std::string> g_env;
// A name without an entry gives null, as the C getenv does, while a name set to an empty text
// gives an empty string. The pointer leads into the map, so it holds only until that entry is
// changed or the map is cleared.
const char *fake_getenv(const char *name) {
  auto it = g_env.find(name);
  return it == g_env.end() ? nullptr : it->second.c_str();
}

// A multi-string from its strings.
std::string multi(std::initializer_list<const char *> strings) {
  // Each string keeps its own terminator and one more ends the list: "ab" and "c" become the six
  // bytes a, b, 0, c, 0, 0. An empty list is a single zero byte. Since zeros lie inside, the
  // length must come from the std::string and not from strlen.
  std::string s;
  for (const char *p : strings) s += std::string(p) + '\0';
  return s + '\0';
}

// A setup file whose second table holds the given slots.
std::string setup_file(const std::map<int, std::string> &second, const std::map<int, int> &runopts = {}) {
  // Values are gathered in one area, and each slot gets a pair of slot number and offset into it.
  // The offset is taken before the value is appended. For example, multi({"file.bin"}) is 10 bytes
  // long, so if it comes first at offset 0, the next value starts at offset 10.
  std::string pairs, area;
  for (const auto &[slot, value] : second) {
    fwtest::u16(pairs, static_cast<unsigned>(slot));
    fwtest::u16(pairs, static_cast<unsigned>(area.size()));
    area += value;
  }
  RecordFile f(9);
  // Run-time options go into a record of their own, written ahead of the table. With none given
  // the record is left out altogether, rather than written with a count of zero.
  if (!runopts.empty()) {
    std::string body;
    for (auto [o, v] : runopts) {
      fwtest::u16(body, static_cast<unsigned>(o));
      fwtest::u16(body, static_cast<unsigned>(v));
    }
    f.record(10, 0, static_cast<unsigned>(runopts.size()), body);
  }
  // The count is the number of pairs. It tells the reader where the pairs stop and the value area
  // begins, so the two must agree.
  return f.record(12, 0, static_cast<unsigned>(second.size()), pairs + area).end();
}

// Gives each test an empty environment, no terminal type and no one to prompt. A test that wants
// one of these sets it before it reads the setup.
class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    g_env.clear();
    cfg_set_getenv_hook(fake_getenv);
    rt_term_type()[0] = '\0';
    // Without streams a lookup that would ask for the terminal type has to give up, so a test
    // cannot hang waiting for input.
    fw::setup::set_prompt_streams(nullptr, nullptr, 0);
  }
  void TearDown() override {
    fw::setup::reset();
    rt_term_type()[0] = '\0';
  }
  static void term(const char *t) { std::strcpy(rt_term_type(), t); }
};

// Storing an option hands back the previous value. An unset slot answers with an empty string, but
// a slot number out of range (-1 or 30) answers null, so callers can tell the two apart.
TEST_F(Setup, OptionStrings) {
  EXPECT_EQ(sm_soption(30, "x"), nullptr);
  EXPECT_EQ(sm_soption(-1, "x"), nullptr);
  EXPECT_STREQ(sm_soption(SO_PATH, "a:b"), "");
  // Null is a store too: it returns "a:b" and leaves the option without a value, which the next
  // line confirms.
  EXPECT_STREQ(sm_soption(SO_PATH, nullptr), "a:b");
  EXPECT_EQ(cfg_option_value(SO_PATH), nullptr);
  // 400 characters are stored, and the next store returns them as the previous value cut to 255,
  // which leaves room for the terminator in 256 bytes.
  std::string longer(400, 'x');
  sm_soption(SO_EDITOR, longer.c_str());
  EXPECT_EQ(std::strlen(sm_soption(SO_EDITOR, "")), 255u) << "the previous value is cut to the scratch buffer";
}

// A value may begin with a list of terminal types in parentheses, and the first string whose list
// holds the current type wins, without its list. Both '|' and ';' separate types, and blanks are
// skipped. Names must match whole: "vt2" does not select the "vt220" entry.
TEST_F(Setup, TerminalAlternatives) {
  std::string v = multi({"(vt100|vt220)msgs.bin", "(xterm; linux) xterm.bin"});
  struct Case {
    const char *term;
    const char *answer;
  } cases[] = {{"vt220", "msgs.bin"}, {"vt100", "msgs.bin"}, {"vt2", nullptr}, {"linux", "xterm.bin"}, {"xterm", "xterm.bin"}};
  for (const Case &c : cases) {
    term(c.term);
    const char *a = cfg_term_value(v.c_str(), 1);
    if (c.answer)
      EXPECT_STREQ(a, c.answer) << c.term;
    else
      EXPECT_EQ(a, nullptr) << c.term;
  }
  // An empty list matches any type, so it serves as the fallback after the named ones. Here
  // "whatever" fails on (vt100) and is caught by the second string.
  std::string any = multi({"(vt100)a", "()  fallback"});
  term("whatever");
  EXPECT_STREQ(cfg_term_value(any.c_str(), 1), "fallback");
  // A string with no list at all also applies to any terminal, and its leading blanks are dropped.
  std::string plain = multi({"  plain"});
  EXPECT_STREQ(cfg_term_value(plain.c_str(), 1), "plain");
  EXPECT_EQ(cfg_term_value(nullptr, 1), nullptr);
  EXPECT_EQ(cfg_term_value("   ", 1), nullptr);
  rt_term_type()[0] = '\0';
  EXPECT_EQ(cfg_term_value(v.c_str(), 1), nullptr) << "no terminal type and no prompting";
  EXPECT_EQ(cfg_term_value(v.c_str(), 0), nullptr) << "no terminal to ask";
}

// With 0 as the second argument and streams to use, a lookup without a terminal type asks for one.
// The reply loses its leading blanks and newline, is kept as the terminal type for later lookups,
// and then selects the value in the same call.
TEST_F(Setup, PromptTakesTheReply) {
  std::FILE *in = std::tmpfile();
  std::FILE *out = std::tmpfile();
  std::fputs("  vt220\n", in);
  // The stream was just written, so it must be repositioned before it can be read, and the reply
  // has to be read from its start.
  std::rewind(in);
  fw::setup::set_prompt_streams(in, out, 1);
  std::string v = multi({"(vt100|vt220)msgs.bin"});
  EXPECT_STREQ(cfg_term_value(v.c_str(), 0), "msgs.bin");
  EXPECT_STREQ(rt_term_type(), "vt220");
  EXPECT_EQ(cfg_term_prompted(), 1);
  std::fclose(in);
  std::fclose(out);
}

// Moves the stream back to its start, so it also works right after the code under test wrote to
// it. The character is held in an int so that EOF stays distinct from any byte value.
std::string read_all(std::FILE *f) {
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

// With an SMREM list an empty reply pages through the names (each page goes
// on where the last stopped, and starts again after the end); a type that
// matches nothing is refused and asked for again.
TEST_F(Setup, PromptPagesTheOfferedNamesAndAsksAgainForAnUnknownType) {
  std::FILE *in = std::tmpfile();
  std::FILE *out = std::tmpfile();
  // Four replies in order: two empty ones bring up two pages, "vt52" is not in the value's list
  // and is refused, and "vt100" is accepted.
  std::fputs("\n\nvt52\nvt100\n", in);
  std::rewind(in);
  fw::setup::set_prompt_streams(in, out, 1);
  fw::setup::set_slot(fw::setup::kSecond, SI_REM, fw::setup::copy_multi_string(multi({"vt100|xterm", "linux"}).c_str(), false));
  std::string v = multi({"(vt100|vt220)msgs.bin"});
  EXPECT_STREQ(cfg_term_value(v.c_str(), 0), "msgs.bin");
  EXPECT_STREQ(rt_term_type(), "vt100");
  const std::string text = read_all(out);
  // The two strings of the list hold three names, because '|' separates names here as well. Each
  // is shown on its own line after 23 newlines.
  const std::string page = std::string(23, '\n') + "vt100\nxterm\nlinux\n";
  // Looking for page, question and page as one text proves that the second page follows the first
  // directly and begins again at vt100.
  EXPECT_NE(text.find(page + "\nPlease enter terminal type, <RETURN> for more or 'q' to exit. " + page),
            std::string::npos)
      << "each page lists the three names once:\n" << text;
  EXPECT_NE(text.find("Unknown terminal type.\n"), std::string::npos) << text;
  std::fclose(in);
  std::fclose(out);
}

// Quitting ends the process with status 2, so the lookup runs in the child process of EXPECT_EXIT.
// The streams and the slot set there do not reach the other tests.
TEST_F(Setup, QuitAtThePromptIsAFailedStart) {
  std::string v = multi({"(vt100)msgs.bin"});
  EXPECT_EXIT(
      {
        std::FILE *in = std::tmpfile();
        std::fputs("q\n", in);
        std::rewind(in);
        fw::setup::set_prompt_streams(in, std::tmpfile(), 1);
        fw::setup::set_slot(fw::setup::kSecond, SI_REM, fw::setup::copy_multi_string(multi({"vt100"}).c_str(), false));
        cfg_term_value(v.c_str(), 0);
      },
      ::testing::ExitedWithCode(2), "");
}

// Input may end at once or after an empty reply. Both must end the process with status 2,
// otherwise the prompt could ask forever on a closed input.
TEST_F(Setup, EndOfInputAtThePromptIsAFailedStart) {
  std::string v = multi({"(vt100)msgs.bin"});
  EXPECT_EXIT(
      {
        std::FILE *in = std::tmpfile();
        fw::setup::set_prompt_streams(in, std::tmpfile(), 1);
        cfg_term_value(v.c_str(), 0);
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EXIT(
      {
        std::FILE *in = std::tmpfile();
        std::fputs("\n", in);
        std::rewind(in);
        fw::setup::set_prompt_streams(in, std::tmpfile(), 1);
        cfg_term_value(v.c_str(), 0);
      },
      ::testing::ExitedWithCode(2), "");
}

// Items are separated by '|' or ';', blanks around them are dropped, and the gap between two
// separators yields no item. The text is passed as a writable buffer because it is altered during
// the walk. The callback returns 0 to go on.
TEST_F(Setup, ListSplitting) {
  std::string list = "a.lib | b.lib;;c.lib ";
  std::vector<std::string> got;
  cfg_split_list(list.data(), [](const char *item, void *d) {
    static_cast<std::vector<std::string> *>(d)->push_back(item);
    return 0;
  }, &got);
  EXPECT_EQ(got, (std::vector<std::string>{"a.lib", "b.lib", "c.lib"}));
  EXPECT_EQ(list, "a.lib | b.lib;;c.lib ") << "the text is restored";
}

TEST_F(Setup, LayeredSourcesEnvironmentThenStagedValues) {
  // The file supplies all three values. The environment replaces the key and video ones, and a
  // staged value replaces the message one, so each assertion shows a later source winning over the
  // file.
  std::string path = fwtest::write_temp(
      "setup_layers.bin",
      setup_file({{SI_MSGS, multi({"file.bin"})}, {SI_KEY, multi({"keys-file.bin"})}, {SI_VIDEO, multi({"vid-file.bin"})}},
                 {{3, 7}}));
  g_env["SMVARS"] = path;
  g_env["SMKEY"] = "keys-env.bin";
  g_env["SMVIDEO"] = "vid-env.bin";
  // Values are staged before the read, because it is the read that takes them over. Staging has
  // its own numbering: row 13 ends up in slot SI_MSGS.
  ASSERT_EQ(cfg_set_string_slot(13, "staged-msgs.bin"), 0);  // SMMSGS
  ASSERT_EQ(cfg_set_string_slot(0, "/opt/base"), 0);         // DAROZA
  EXPECT_EQ(cfg_read_setup(nullptr, 0), 0);
  EXPECT_STREQ(cfg_second_value(SI_MSGS), "staged-msgs.bin");
  EXPECT_STREQ(cfg_second_value(SI_KEY), "keys-env.bin");
  EXPECT_STREQ(cfg_second_value(SI_VIDEO), "vid-env.bin");
  EXPECT_EQ(cfg_staged_value(13), nullptr) << "the staged row was taken";
  EXPECT_STREQ(cfg_daroza(), "/opt/base");
  // None of the sources above sets this option, so the value is a default.
  EXPECT_STREQ(cfg_option_value(SO_LDBLIBNAME), "ldb.lib");
  EXPECT_EQ(cfg_setup_loaded(), 1);
}

// The window program reads no TERM: a terminal's key file there would take
// the place of the window driver's keys. SMTERM still names a terminal.
TEST_F(Setup, TheTermVariableCountsOnlyWhereTheProgramRunsInATerminal) {
  const std::string path = fwtest::write_temp(
      "setup_term_keys.bin", setup_file({{SI_KEY, multi({"(xterm|vt100)keys.bin"})}}));
  struct Case {
    bool term_variable;
    const char *term, *smterm;
    const char *type, *keys;
  } cases[] = {
      {true, "xterm", nullptr, "xterm", "keys.bin"},
      {false, "xterm", nullptr, "", nullptr},
      {false, "xterm", "vt100", "vt100", "keys.bin"},
      {false, nullptr, nullptr, "", nullptr},
  };
  for (const Case &c : cases) {
    // Settings outlive a read, so each row starts from a reset. The hook is installed again
    // afterwards to keep the real environment out.
    fw::setup::reset();
    rt_term_type()[0] = '\0';
    cfg_set_getenv_hook(fake_getenv);
    g_env = {{"SMVARS", path}};
    if (c.term) g_env["TERM"] = c.term;
    if (c.smterm) g_env["SMTERM"] = c.smterm;
    // The call returns the setting it replaces. It is true even after a row that turned it off, so
    // the reset has turned it on again.
    EXPECT_TRUE(fw::setup::use_term_variable(c.term_variable)) << "on at start";
    EXPECT_EQ(cfg_read_setup(nullptr, 0), 0);
    EXPECT_STREQ(rt_term_type(), c.type) << c.term_variable << " " << (c.smterm ? c.smterm : "");
    // Prompting is off, so an empty type cannot match (xterm|vt100) and the answer is null.
    const char *keys = cfg_term_value(cfg_second_value(SI_KEY), 1);
    if (c.keys) EXPECT_STREQ(keys, c.keys);
    else EXPECT_EQ(keys, nullptr) << "no key file: the window driver's keys";
  }
}

// The sign tells which file failed. With no SMVARS the result is -1, and a wrong version there
// gives -7. The same wrong version in the file of SMSETUP gives 7.
TEST_F(Setup, ResultsOfReading) {
  EXPECT_EQ(cfg_read_setup(nullptr, 0), -1) << "no setup-variable file";
  fw::setup::reset();
  cfg_set_getenv_hook(fake_getenv);
  g_env["SMVARS"] = fwtest::write_temp("setup_wrong_version.bin", RecordFile(9, 0x0400).end());
  EXPECT_EQ(cfg_read_setup(nullptr, 0), -7);
  fw::setup::reset();
  cfg_set_getenv_hook(fake_getenv);
  g_env["SMVARS"] = fwtest::write_temp("setup_ok.bin", setup_file({}));
  g_env["SMSETUP"] = fwtest::write_temp("setup_second_bad.bin", RecordFile(9, 0x0400).end());
  EXPECT_EQ(cfg_read_setup(nullptr, 0), 7) << "the second file's failure, negated";
}

TEST_F(Setup, DamagedSetupFilesAreRefused) {
  // One pair that is valid by itself, SI_MSGS at offset 0, so that the row using it fails for its
  // value alone.
  std::string pairs;
  fwtest::u16(pairs, SI_MSGS);
  fwtest::u16(pairs, 0);
  // Each row breaks one rule of the format. The counts of 40 claim far more pairs than the two
  // bytes in the record can hold, and the row with zero bytes inside gives its length explicitly.
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"not a setup file", RecordFile(5).end()},
      {"value without its terminator", RecordFile(9).record(12, 0, 1, pairs + "abc").end()},
      {"offset past the area", RecordFile(9).record(12, 0, 1, std::string("\x00\x02\x01\x00x\x00\x00", 7)).end()},
      {"pairs past the record", RecordFile(9).record(12, 0, 40, "xx").end()},
      {"run-time options past the record", RecordFile(9).record(10, 0, 40, "xx").end()},
      {"no end record", RecordFile(9).bytes},
  };
  for (const Case &c : cases) {
    std::string path = fwtest::write_temp("setup_bad.bin", c.bytes);
    EXPECT_LT(cfg_read_setup_file(path.c_str()), 0) << c.name;
  }
}

// A record that claims more bytes than the file holds is refused before any
// memory is asked for its body.
TEST_F(Setup, RecordLongerThanTheFileIsRefusedBeforeAllocating) {
  std::string pairs;
  fwtest::u16(pairs, SI_MSGS);
  fwtest::u16(pairs, 0);
  // The record states a length of 0xF0000000 but carries only a pair and three bytes of value. The
  // stream reads from this string, which must outlive it.
  std::string bytes = RecordFile(9).long_record(12, 0, 1, 0xF0000000u, pairs + std::string("x\0\0", 3)).end();
  cfile *s = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
  ASSERT_NE(s, nullptr);
  // Set up after the stream is open, so that opening cannot use up the failure. If the reader
  // asked for memory, the failure would be spent and the allocation below would succeed.
  fw::mem::fail_next_allocations(1);
  EXPECT_LT(cfg_read_setup_stream(s), 0);
  void *untouched = sm_fmalloc(1);  // the one failure asked for is still pending
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(untouched, nullptr);
  sm_ffree(untouched);
  cf_close(s, 0);
}

// Loading also moves values such as SMPATH into the option strings. When the value has a terminal
// list, the matching alternative is chosen. With xterm, "(vt100)lp1" has none and stays as it is,
// list included.
TEST_F(Setup, LoadAppliesLibrariesAndSelectsOptionStrings) {
  term("xterm");
  g_env["SMVARS"] = fwtest::write_temp("setup_apply.bin", setup_file({}));
  g_env["SMPATH"] = "/p";
  g_env["SMLPRINT"] = "(vt100)lp1";
  EXPECT_EQ(cfg_load_setup(nullptr, 0), 0);
  EXPECT_STREQ(cfg_option_value(SO_PATH), "/p");
  EXPECT_STREQ(cfg_option_value(SO_LPRINT), "(vt100)lp1") << "no alternative for xterm leaves the value";
  EXPECT_EQ(cfg_load_setup(nullptr, 0), 0) << "once per process";
  cfg_drop_second_table();
  EXPECT_EQ(cfg_second_value(SI_MSGS), nullptr);
}

// A library that does not open is the result, in place of the second setup
// file's failure; no setup file is then named as damaged, so start-up goes on
// (it ends only for a damaged setup-variable file).
TEST_F(Setup, LibrariesThatCannotOpenAreReported) {
  // The second setup file alone would give 7, as its version is wrong. The library that cannot be
  // opened turns the result into -3.
  g_env["SMVARS"] = fwtest::write_temp("setup_libs.bin", setup_file({}));
  g_env["SMSETUP"] = fwtest::write_temp("setup_libs_second.bin", RecordFile(9, 0x0400).end());
  g_env["SMFLIBS"] = "/nonexistent/a.lib";
  EXPECT_EQ(cfg_load_setup(nullptr, 0), -3);
  EXPECT_EQ(cfg_failed_setup_file(), nullptr);
}

}  // namespace

namespace {
// The control-string list keeps two key bytes after each string, so a value
// taken from the environment must carry them and the list's end, or the
// list reader would read past the copy.
TEST_F(Setup, ControlStringsFromTheEnvironmentFormAKeyedList) {
  std::string path = fwtest::write_temp("setup_inictrl.bin", setup_file({}, {}));
  g_env["SMVARS"] = path;
  g_env["SMINICTRL"] = "^go";
  EXPECT_EQ(cfg_read_setup(nullptr, 0), 0);
  const char *v = cfg_second_value(SI_INICTRL);
  ASSERT_NE(v, nullptr);
  // Four bytes for "^go" with its terminator, two zero key bytes, and two zeros that end the list.
  // memcmp is used because a string comparison would stop at the first zero and miss the rest.
  const char expected[] = {'^', 'g', 'o', 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(v, expected, sizeof expected), 0);
}
}  // namespace
