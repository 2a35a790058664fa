// fwdevcap: device capability files to text and back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace {

// Hands back the exit status and the output; the tests below rely on 0 for success, 1 for refused
// input and 2 for bad usage.
fw::test::RunResult run(const std::vector<std::string> &args) {
  return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwdevcap"), args);
}

using fw::test::slurp;

std::string temp(const std::string &name) {
  // The directory is made on the first call and shared by the tests of this process, so each test
  // has to use file names of its own.
  static fw::test::TempDir dir("devcap");
  return dir / name;
}

std::string write(const std::string &name, const std::string &text) {
  std::string path = temp(name);
  // The unnamed stream is closed at the end of this statement, so the text is on disk before the
  // path goes to the tool.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

TEST(Fwdevcap, TheBuiltCapabilityFileRoundTrips) {
  const std::string stored = std::string(FW_SHARE_DIR) + "/ascii66.bin";
  const std::string text = temp("ascii66.txt"), again = temp("ascii66.bin");
  ASSERT_EQ(run({"-t", stored, text}).status, 0);
  const std::string form = slurp(text);
  // rfind with position 0 matches only at the start of the text. The D: line carries the file's
  // name without its directory.
  EXPECT_EQ(form.rfind("D: ascii66.bin\nfile version 1876 type 14 lock 0 format 0\n", 0), 0u) << form;
  EXPECT_NE(form.find("\npage_lines 66\npage_columns 80\n"), std::string::npos) << form;
  ASSERT_EQ(run({"-b", text, again}).status, 0);
  EXPECT_EQ(slurp(again), slurp(stored));
}

TEST(Fwdevcap, EveryKindOfValueAndCodesByNumber) {
  // One entry for each shape of value: an integer, one string, two strings and an empty string.
  // The name must be x.bin, like the binary below, because the last comparison expects the text
  // back exactly, entries in the same order.
  const std::string source =
      "D: x.bin\nfile version 1600 type 14 lock 0 format 3\n"
      "page_lines 66\nbold_on \"\\x1bE\"\nfont_on \"Courier\" \"\\x1b(s3T\"\nreset \"\"\n";
  const std::string bin = temp("x.bin"), text = temp("x.txt");
  ASSERT_EQ(run({"-b", write("x.src", source), bin}).status, 0);
  const std::string bytes = slurp(bin);
  // One record of entries after the 12-byte header: code 4 = 66, code 100
  // with its two bytes, code 230 with two strings, code 2 empty.
  const std::string entries("\x04\x00\x42" "d\x00\x02\x1b" "E" "\xe6\x00\x07" "Courier\x00\x05\x1b(s3T" "\x02\x00\x00", 28);
  // The file is 12 bytes of file header, 6 of record header, 28 of entries and 6 of end mark, 52
  // in all, which leaves no room for the D: name.
  ASSERT_EQ(bytes.size(), 12u + 6 + entries.size() + 6);
  EXPECT_EQ(bytes.substr(18, entries.size()), entries);
  // The record's length counts its own 6-byte header: 28 + 6 = 34, or 0x22. The last two bytes
  // count the four entries.
  EXPECT_EQ(bytes.substr(12, 6), std::string("\x01\x00\x00\x22\x00\x04", 6));
  ASSERT_EQ(run({"-t", bin, text}).status, 0);
  EXPECT_EQ(slurp(text), source);
  // A code written as a number is the same entry.
  const std::string by_number = temp("n.bin");
  ASSERT_EQ(run({"-b", write("n.src", "D: n\nfile version 1600 type 14 lock 0 format 3\n4 66\n100 \"\\x1bE\"\n"), by_number}).status, 0);
  // The first two entries take 3 + 5 = 8 bytes, starting after the two headers at 12 + 6 = 18.
  EXPECT_EQ(slurp(by_number).substr(18, 8), entries.substr(0, 8));
}

TEST(Fwdevcap, BadInputIsRefusedWithItsLine) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"S: x\nfile version 1876 type 14 lock 0 format 0\n", "name line"},
      {"D: x\nfile version 1876 type 13 lock 0 format 0\n", ":2:"},
      {"D: x\nfile version 1876 type 14 lock 0 format 0\nbold_off 5\n", ":3: the value"},
      {"D: x\nfile version 1876 type 14 lock 0 format 0\npage_lines \"66\"\n", ":3: the value"},
      {"D: x\nfile version 1876 type 14 lock 0 format 0\nfont_on \"a\"\n", ":3: the value"},
      {"D: x\nfile version 1876 type 14 lock 0 format 0\nno_such 1\n", ":3: unknown entry"},
      {"D: x\nfile version 1876 type 14 lock 0 format 0\npage_lines 70000\n", ":3: integer"},
  };
  for (const Case &c : cases) {
    const auto r = run({"-b", write("bad.src", c.text), temp("bad.bin")});
    EXPECT_EQ(r.status, 1) << c.text;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
  }
  // An entry code the table does not know cannot be written as text.
  const std::string odd = temp("odd.bin");
  // By number the code is accepted without a name, so only the way back to text fails.
  ASSERT_EQ(run({"-b", write("odd.src", "D: x\nfile version 1876 type 14 lock 0 format 0\n12 5\n"), odd}).status, 0);
  const auto r = run({"-t", odd, temp("odd.txt")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("unknown entry code 12"), std::string::npos) << r.output;
  std::string msgs = FW_SHARE_DIR;
  msgs += "/msgs.bin";
  // A message set is a readable file of the wrong type, hence 1 and not the usage status 2.
  EXPECT_EQ(run({"-t", msgs, temp("m.txt")}).status, 1);
  EXPECT_EQ(run({"--help"}).status, 0);
  EXPECT_EQ(run({"-x", "a", "b"}).status, 2);
}

}  // namespace
