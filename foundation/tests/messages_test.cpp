// Message catalog: lookup, overrides, sets in memory and on disk, derived values.
#include <gtest/gtest.h>

#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/tests/record_bytes.h"
#include "foundation/streams/streams.h"

namespace {

using fwtest::RecordFile;

// A message file with set "SM" (texts for indexes 0..) and the unnamed set.
std::string message_file(const std::vector<std::string> &sm, const std::vector<std::string> &app = {"app0", "app1"}) {
  // Each count is taken from its vector, so it agrees with the offsets. The letters 0, 0 mark the
  // unnamed set, which sm_msg_read finds under "".
  return RecordFile(5)
      .record('S', 'M', static_cast<unsigned>(sm.size()), fwtest::offsets_and_area(sm))
      .record(0, 0, static_cast<unsigned>(app.size()), fwtest::offsets_and_area(app))
      .end();
}

// Loaded sets and overrides are global and outlive a test, so each test ends by clearing them.
// Without this a set 8 left behind would change what the next test looks up.
class Messages : public ::testing::Test {
 protected:
  void TearDown() override { fw::messages::reset(); }
};

TEST_F(Messages, LoadsSetsFromAnImageAndLooksThemUp) {
  std::string file = message_file({"zero", "Insufficient memory", ""});
  ASSERT_EQ(sm_msg_read("SM", 8, 0, file.data()), 0);
  ASSERT_EQ(sm_msg_read("", 0, 0, file.data()), 0);
  // A message number is the set times 4096 plus the index: 32769 is 8 * 4096 + 1, the second text
  // of set 8. Number 1 is index 1 of set 0.
  EXPECT_STREQ(sm_msgfind(32769), "Insufficient memory");
  EXPECT_STREQ(sm_msgfind(1), "app1");
  EXPECT_STREQ(sm_msg_get(32770), "<8-2>") << "offset 0 is a message without text";
  EXPECT_EQ(sm_msgfind(32771), nullptr) << "past the set's count";
  EXPECT_EQ(sm_msg_hastype(8), 1);
  EXPECT_EQ(sm_msg_hastype(13), 0);
  // With 1 as the third argument a number already in use is refused, not loaded again.
  EXPECT_EQ(sm_msg_read("SM", 8, 1, file.data()), MSG_ALREADY);
}

TEST_F(Messages, NumberWithoutTextGivesSetAndIndex) {
  // 33000 - 8 * 4096 = 232. The placeholder is the same whether set 8 is absent or, as below,
  // loaded with too few texts. Only sm_msg_get makes it up; sm_msgfind answers null past the
  // count.
  EXPECT_STREQ(sm_msg_get(33000), "<8-232>");
  std::string file = message_file({"a"});
  ASSERT_EQ(sm_msg_read("SM", 8, 0, file.data()), 0);
  EXPECT_STREQ(sm_msg_get(33000), "<8-232>");
  EXPECT_STREQ(sm_msg_get(32768), "a");
}

TEST_F(Messages, OverridesWinAndClearingBringsBackTheFileText) {
  std::vector<std::string> sm(71, "");
  sm[70] = "yes";  // 32838
  std::string file = message_file(sm);
  ASSERT_EQ(sm_msg_read("SM", 8, 0, file.data()), 0);
  // The letters come from the first character of the message, in lower and upper case: "yes" gives
  // yY and "j" gives jJ. They must follow each sm_msg_set, so a remembered value may not outlive a
  // change of the message.
  EXPECT_STREQ(msg_yes_letters(), "yY");
  ASSERT_EQ(sm_msg_set(32838, "j"), 0);
  EXPECT_STREQ(sm_msgfind(32838), "j");
  EXPECT_STREQ(msg_yes_letters(), "jJ");
  // A null text removes the override. The file's text was only covered by it, not replaced, and
  // shows again.
  ASSERT_EQ(sm_msg_set(32838, nullptr), 0);
  EXPECT_STREQ(sm_msgfind(32838), "yes");
  EXPECT_STREQ(msg_yes_letters(), "yY");
  // Overrides of numbers that share leading digits stay apart.
  sm_msg_set(0x1234, "a");
  sm_msg_set(0x1235, "b");
  sm_msg_set(0x1244, "c");
  EXPECT_STREQ(sm_msgfind(0x1234), "a");
  EXPECT_STREQ(sm_msgfind(0x1235), "b");
  EXPECT_STREQ(sm_msgfind(0x1244), "c");
  // 0x1236 differs from two stored numbers in its last digit alone, and must still count as
  // missing.
  EXPECT_EQ(sm_msgfind(0x1236), nullptr);
}

TEST_F(Messages, DerivedValues) {
  // No set is loaded, so these first two checks see the built-in defaults.
  EXPECT_STREQ(msg_no_letters(), "nN");
  EXPECT_EQ(msg_decimal_point(), '.');
  sm_msg_set(SM_DECIMAL, ",");
  EXPECT_EQ(msg_decimal_point(), ',');
  sm_msg_set(SM_NULLEDIT, "(none)");
  // The value is a y or n, taken from SM_RP_NULL, followed by the SM_NULLEDIT text. With
  // SM_RP_NULL not set the letter is n.
  EXPECT_STREQ(msg_null_edit(), "n(none)");
  sm_msg_set(SM_RP_NULL, "yes");
  EXPECT_STREQ(msg_null_edit(), "y(none)");
  sm_msg_set(SM_ERROR, "ERROR:");
  EXPECT_STREQ(msg_error_prefix(), "ERROR:");
}

TEST_F(Messages, FileErrors) {
  std::string good = message_file({"a"});
  // One file image, the letters to look for in it and the result due. In the handmade records the
  // first two bytes are an offset, high byte first: with the one-byte area "a", 00 01 points at
  // its end and 00 02 one past it.
  struct Case {
    std::string bytes;
    const char *letters;
    int result;
  } cases[] = {
      {RecordFile(7).end(), "SM", MSG_NOT_MSG},
      {RecordFile(5, 0x0454).record('S', 'M', 1, fwtest::offsets_and_area({"a"})).end(), "SM", MSG_BAD_VERSION},
      {good, "DM", MSG_NO_SET},
      // A count whose offsets run past the record.
      {RecordFile(5).record('S', 'M', 50, "\x00\x01").end(), "SM", MSG_BAD_RECORD},
      // An offset past the text area is damage, not a want of memory.
      {RecordFile(5).record('S', 'M', 1, std::string("\x7F\x00\x00", 3)).end(), "SM", MSG_BAD_RECORD},
      // At the bound: an offset at the area's end is an empty last text, one further is damage.
      {RecordFile(5).record('S', 'M', 1, std::string("\x00\x01" "a", 3)).end(), "SM", 0},
      {RecordFile(5).record('S', 'M', 1, std::string("\x00\x02" "a", 3)).end(), "SM", MSG_BAD_RECORD},
  };
  for (const Case &c : cases) {
    std::string path = fwtest::write_temp("msg_case.bin", c.bytes);
    EXPECT_EQ(sm_msgread(c.letters, 8, MSG_FILENAME, path.c_str()), c.result) << c.letters;
  }
  EXPECT_EQ(sm_msgread("SM", 8, MSG_FILENAME, "/nonexistent/msgs.bin"), MSG_NO_OPEN);
  EXPECT_EQ(sm_msgread("SM", 8, 6, nullptr), MSG_BAD_MODE);
  // Texts kept on disk are read from a file later, which an image in memory cannot offer, so the
  // two flags exclude each other.
  EXPECT_EQ(sm_msgread("SM", 8, MSG_MEMORY | MSG_DSK, good.data()), MSG_BAD_MODE);
}

// A record that claims more bytes than the file holds is refused before its
// body is allocated (a damaged length once asked for gigabytes).
TEST_F(Messages, RecordLongerThanTheFileIsRefusedBeforeAllocating) {
  for (uint32_t claimed : {0x100u, 0xF0000000u}) {
    std::string bytes = RecordFile(5).long_record('S', 'M', 1, claimed, std::string("\x00\x01x\0", 4)).end();
    cfile *s = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_NE(s, nullptr);
    // The armed failure serves as a detector: a loader that allocated before checking the length
    // would meet it and could not get as far as MSG_BAD_RECORD for the right reason.
    fw::mem::fail_next_allocations(1);
    EXPECT_EQ(msg_load_set("SM", 8, 0, s), MSG_BAD_RECORD) << claimed;
    // The refused load has not used up the failure, so it is disarmed here before it can hit some
    // later allocation.
    fw::mem::fail_next_allocations(0);
    cf_close(s, 0);
  }
}

TEST_F(Messages, MissingSetLeavesTheLoadedOneUntouched) {
  std::string file = message_file({"kept"});
  ASSERT_EQ(sm_msg_read("SM", 8, 0, file.data()), 0);
  std::string other = RecordFile(5).record('D', 'M', 1, fwtest::offsets_and_area({"x"})).end();
  // The new set must be found before the old one is given up; otherwise a file without "SM" would
  // cost the caller the texts already loaded.
  EXPECT_EQ(sm_msg_read("SM", 8, 0, other.data()), MSG_NO_SET);
  EXPECT_STREQ(sm_msgfind(32768), "kept");
}

TEST_F(Messages, SetsOnDiskShareTheirStreamAndReadTextsOnDemand) {
  std::vector<std::string> sm = {"s0", "s1", "s2", "s3", "s4", "s5", "s6"};
  std::string bytes = RecordFile(5)
                          .record('S', 'M', 7, fwtest::offsets_and_area(sm))
                          .record('D', 'M', 6, fwtest::offsets_and_area({"d0", "d1", "d2", "d3", "d4", "d5"}))
                          .end();
  std::string path = fwtest::write_temp("msg_disk.bin", bytes);
  ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME | MSG_DSK, path.c_str()), 0);
  ASSERT_EQ(sm_msgread("DM", 13, MSG_FILENAME | MSG_DSK, path.c_str()), 0);
  EXPECT_STREQ(sm_msgfind(8 * 4096 + 5), "s5");
  EXPECT_STREQ(sm_msgfind(13 * 4096 + 5), "d5");
  // More texts than the cache holds still come back right.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 7; ++i) EXPECT_EQ(std::string(sm_msgfind(8 * 4096 + i)), "s" + std::to_string(i));
  // No further offset follows the last text, so its end has to come from the length of the record.
  EXPECT_STREQ(sm_msgfind(8 * 4096 + 6), "s6") << "the last text runs to the record's end";
  // Both sets read through one stream, so deleting the first may not close it; only the last user
  // may.
  EXPECT_EQ(sm_msg_del(8), 0);
  EXPECT_STREQ(sm_msgfind(13 * 4096 + 0), "d0") << "the shared stream stays open for the other set";
  EXPECT_EQ(sm_msg_del(13), 0);
  EXPECT_EQ(sm_msg_del(13), -1);
}

// The descriptor the next open gets: the lowest free one, so a stream left
// open by a call moves it up.
int next_descriptor(const std::string &path) {
  // The descriptor is closed again before its number is returned. The number is good for
  // comparing, not for reading.
  int fd = rt_open_existing(path.c_str(), 0);
  if (fd >= 0) rt_close(fd);
  return fd;
}

// Every way a load kept on disk can fail leaves no stream open.
TEST_F(Messages, FailedLoadsKeptOnDiskCloseTheirFile) {
  std::string path = fwtest::write_temp("msg_dsk_fail.bin", message_file({"a"}));
  const int before = next_descriptor(path);
  ASSERT_GE(before, 0);
  // Sets 16 and -1 are refused for their number, while 13 is accepted and fails only because the
  // file has no "DM". The failures thus come at different stages of the load.
  struct Case {
    const char *letters;
    int set, flags, result;
  } cases[] = {
      {"SM", 16, MSG_FILENAME | MSG_DSK, MSG_BAD_MODE},
      {"SM", -1, MSG_FILENAME | MSG_DSK, MSG_BAD_MODE},
      {"DM", 13, MSG_FILENAME | MSG_DSK, MSG_NO_SET},
      {"SM", 16, MSG_FILENAME, MSG_BAD_MODE},
  };
  for (const Case &c : cases)
    for (int round = 0; round < 3; ++round)
      EXPECT_EQ(sm_msgread(c.letters, c.set, c.flags, path.c_str()), c.result) << c.set;
  EXPECT_EQ(next_descriptor(path), before) << "a descriptor was left open";
  ASSERT_EQ(sm_msgread("SM", 8, MSG_FILENAME | MSG_DSK, path.c_str()), 0);
  // This refused load names a file that set 8 already holds open. If it left a stream of its own
  // behind, the descriptor check after sm_msg_del would show it.
  EXPECT_EQ(sm_msgread("SM", 8, MSG_FILENAME | MSG_DSK | MSG_NOREPLACE, path.c_str()), MSG_ALREADY);
  EXPECT_EQ(sm_msg_del(8), 0);
  EXPECT_EQ(next_descriptor(path), before) << "deleting the set closed its file";
}

TEST_F(Messages, FormatCheckRefusesWrongConversions) {
  // kinds has one letter for each conversion, in order. "%%" takes none and plain widths are
  // allowed, but "*", "l", "%n" and a lone "%" are refused. The counts must match exactly: a text
  // without conversions fails against "s".
  struct Case {
    const char *text;
    const char *kinds;
    int ok;
  } cases[] = {
      {"File %s not found", "s", 1}, {"%d of %d (100%%)", "dd", 1}, {"%-10s|%5.2f", "sf", 1},
      {"%s %s", "s", 0},             {"%d", "s", 0},                {"%n", "", 0},
      {"%*d", "d", 0},               {"no conversions", "s", 0},    {"trailing %", "", 0},
      {"%ld", "d", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(msg_format_check(c.text, c.kinds), c.ok) << c.text;
  sm_msg_set(33135, "Newer file %d");
  // The catalog text wants a number where the caller passes a string, so using it would misread
  // the argument. The fallback is taken until the text fits the kinds.
  EXPECT_STREQ(msg_format(33135, "s", "fallback %s"), "fallback %s");
  sm_msg_set(33135, "Newer file %s");
  EXPECT_STREQ(msg_format(33135, "s", "fallback %s"), "Newer file %s");
}

}  // namespace
