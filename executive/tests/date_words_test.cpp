// Date formats in words, with the words of the default message file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "executive/date_words.h"
#include "executive/executive_state.h"
#include "executive/exe_internal.h"
#include "foundation/messages.h"
#include "fw_test_paths.h"

namespace {

class DateWordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::messages::reset();
    fw::exe::state().date_words = fw::exe::DateWords{};
    ASSERT_GE(sm_n_msg_read("SM", 8, 0, FW_SHARE_DIR "/msgs.bin"), 0);
  }
  void TearDown() override {
    fw::exe::state().date_words = fw::exe::DateWords{};
    fw::messages::reset();
  }
  static std::string words(const char *fmt) {
    char out[256];
    EXPECT_EQ(date_fmt_to_words(fmt, out), 0);
    return out;
  }
  static std::string stored(const char *text, int want = 0) {
    char out[DATE_WORDS_MAX + 1];
    EXPECT_EQ(date_words_to_fmt(text, out), want);
    return out;
  }
};

TEST_F(DateWordsTest, RoundTripsWithTheDefaultWords) {
  const std::string w = words("%0m/%0d/%4y %0h:%0M %p");
  EXPECT_EQ(w, std::string(sm_msg_get(FM_MON2)) + "/" + sm_msg_get(FM_DATE2) + "/" + sm_msg_get(FM_YR4) + " " +
                   sm_msg_get(FM_HOUR2) + ":" + sm_msg_get(FM_MIN2) + " " + sm_msg_get(FM_AMPM));
  EXPECT_EQ(stored(w.c_str()), "%0m/%0d/%4y %0h:%0M %p");
  // "%%" is a percent sign; a token without a row is dropped.
  EXPECT_EQ(words("100%% %q%4y"), std::string("100% ") + sm_msg_get(FM_YR4));
  // The percent comes back doubled; a text without words is unchanged.
  EXPECT_EQ(stored("50% ;"), "50%% ;");
}

TEST_F(DateWordsTest, LongestWordWins) {
  // The month word is a prefix of the two-digit month word.
  const std::string one = sm_msg_get(FM_MON), two = sm_msg_get(FM_MON2);
  ASSERT_EQ(two.compare(0, one.size(), one), 0);
  EXPECT_EQ(stored((two + "-" + one).c_str()), "%0m-%m");
}

TEST_F(DateWordsTest, PredefinedFormatsGoOneWay) {
  const std::string w = words("%9f");
  EXPECT_EQ(w, sm_msg_get(FM_9MN_DEF_DT));
  EXPECT_EQ(stored(w.c_str()).find("%9f"), std::string::npos);
}

TEST_F(DateWordsTest, TooLongTextIsCut) {
  std::string text(300, ';');
  char out[DATE_WORDS_MAX + 1];
  EXPECT_EQ(date_words_to_fmt(text.c_str(), out), -2);
  EXPECT_EQ(std::strlen(out), static_cast<size_t>(DATE_WORDS_MAX));
  text.assign(DATE_WORDS_MAX, ';');
  EXPECT_EQ(date_words_to_fmt(text.c_str(), out), 0);
  // A token that would cross the limit is not written in part.
  text.assign(DATE_WORDS_MAX - 1, ';');
  text += sm_msg_get(FM_YR4);
  EXPECT_EQ(date_words_to_fmt(text.c_str(), out), -2);
  EXPECT_EQ(std::strlen(out), static_cast<size_t>(DATE_WORDS_MAX - 1));
}

}  // namespace
