// Export and import of TM data: the stream's integers, the records of a
// table view, round trips and the file forms.
#include <string>
#include <vector>

#include "executive/event_hooks.h"
#include "executive/field_arrays.h"
#include "executive/input_loop.h"
#include "executive/word_wrap.h"
#include "foundation/os/os.h"
#include "tm/export.h"
#include "tm/export_stream.h"
#include "tm/tests/export_fixture.h"

namespace fw::tm::test {
namespace {

class Export : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    open_view(6, true);
  }
  std::string exported(int all = 0) {
    Buffer b;
    EXPECT_EQ(sm_tm_export_data(&b, Buffer::write, all), 0);
    return b.data;
  }
  int imported(const std::string &data) {
    Buffer b{data};
    return sm_tm_import_data(&b, Buffer::read, 0);
  }
};

TEST(ExportStream, IntegersAndTexts) {
  struct Case {
    long value;
    const char *text;
  } cases[] = {{0, "00"}, {10, "0a"}, {255, "1ff"}, {-1, "81"}, {0x12345678, "712345678"}, {-4096, "b1000"}};
  for (const Case &c : cases) {
    EXPECT_EQ(fw::tm::xport::encode_int(c.value), c.text) << c.value;
    Buffer b{std::string(c.text) + "x"};
    fw::tm::xport::In in{&b, Buffer::read};
    EXPECT_EQ(in.integer(), c.value) << c.text;
    EXPECT_EQ(in.letter(), 'x');
    EXPECT_EQ(in.letter(), -1);
  }
  Buffer b{"03abc81" "80"};
  fw::tm::xport::In in{&b, Buffer::read};
  std::string t;
  EXPECT_TRUE(in.text(&t));
  EXPECT_EQ(t, "abc");
  EXPECT_TRUE(in.text(&t));  // a null text reads as empty
  EXPECT_EQ(t, "");
}

TEST_F(Export, UntouchedFetchedRowsAreCountedAndChangedOnesWritten) {
  type(name_, 6, "changed");
  const std::string s = exported();
  // Occurrences 1-5 have no image: one "u" with 5, then occurrence 6.
  const size_t u = s.find("u05\n");
  ASSERT_NE(u, std::string::npos) << s;
  EXPECT_EQ(s.substr(u + 4), "i\nd07changed\nE\nt\n");  // members: id, name
  // With all = 1 every occurrence is written.
  const std::string all = exported(1);
  EXPECT_EQ(all.find("u0"), std::string::npos);
  EXPECT_NE(all.find("d011\nd02n1\n"), std::string::npos) << all;
  EXPECT_EQ(s.substr(0, 2), "T0");
}

TEST_F(Export, RoundTripRestoresValuesImagesAndRanges) {
  type(name_, 2, "two");
  type(name_, 6, "six");
  type(id_, 8, "8");  // a new row
  const std::string s = exported();
  std::vector<std::pair<int, int>> was_ranges = ranges(r_);
  const int images_before = compare(r_, 2);
  // Lose the working state, then import it back.
  tm_bi_free_ranges(r_);
  ASSERT_EQ(tm_bi_forget(), 0);
  for (int o = 1; o <= 8; ++o) put(name_, o, "");
  ASSERT_EQ(imported(s), 0);
  EXPECT_EQ(ranges(r_), was_ranges);
  EXPECT_EQ(get(name_, 2), "two") << s;
  EXPECT_EQ(get(name_, 6), "six");
  EXPECT_EQ(get(id_, 8), "8");
  EXPECT_EQ(compare(r_, 2), images_before);
  EXPECT_STREQ(sm_o_get_bi_data(no(name_), 2), "n2");
  // The same state exports the same stream again.
  EXPECT_EQ(exported(), s);
}

TEST_F(Export, UnchangedValueRestoresTheImportedBeforeImage) {
  type(name_, 3, "n3");  // changed to the same text: an image, written as "i"
  const std::string s = exported();
  ASSERT_NE(s.find("u02\ni\ni\nu03\nE"), std::string::npos) << s;
  put(name_, 3, "other");
  ASSERT_EQ(imported(s), 0);
  EXPECT_EQ(get(name_, 3), "n3");
}

TEST_F(Export, ExtraKeyColumnGetsEmptyCellsAndBadStreamsFail) {
  type(name_, 2, "two");
  std::string s = exported();
  // The stream lists no key columns: the record's key gets an empty cell.
  for (size_t q; (q = s.find("Q02id\n")) != std::string::npos;) s.erase(q, 6);
  for (size_t k; (k = s.find("k012\n")) != std::string::npos;) s.erase(k, 5);
  ASSERT_EQ(imported(s), 0);
  tm_bi_node *image = r_->images_first;
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->key_values, nullptr);
  EXPECT_STREQ(image->key_values->text, "");
  struct Case {
    const char *stream;
  } bad[] = {{""}, {"T01B\nO01\n"}, {"T01A\nX"}, {"T01A\nO0101\nd00\n"}};
  for (const Case &c : bad) EXPECT_EQ(imported(c.stream), -1) << c.stream;
}

TEST_F(Export, WithoutTransactionOrWriterNothingIsWritten) {
  Buffer b;
  EXPECT_EQ(sm_tm_export_data(&b, nullptr, 0), -1);
  state().current = nullptr;
  EXPECT_EQ(sm_tm_export_data(&b, Buffer::write, 0), -1);
  EXPECT_EQ(sm_tm_import_data(&b, Buffer::read, 0), -1);
  EXPECT_TRUE(b.data.empty());
}

TEST_F(Export, ImportReplacesRangesAndImagesEvenWithNone) {
  type(name_, 2, "two");
  ASSERT_NE(r_->images_first, nullptr);
  ASSERT_NE(r_->ranges, nullptr);
  ASSERT_EQ(imported("T01A\nO0100\nE\nt\n"), 0);
  EXPECT_EQ(r_->ranges, nullptr);
  EXPECT_EQ(r_->images_first, nullptr);
}

TEST_F(Export, WordWrappedWidgetTravelsAsItsWholeText) {
  for (int i = 0; i < name_->n_elems; ++i) name_->elems[i].eflags[1] |= EF1_WORD_WRAP;
  if (name_->scroll) ASSERT_EQ(wrap_open(name_->scroll), 0);
  else wrap_screen_setup();
  ASSERT_NE(wrap_context_of(name_), nullptr);
  sm_clear_array(no(name_));
  const std::string text = "a long text that wraps over several lines of the array";
  ASSERT_GT(sm_ww_write(no(name_), text.c_str(), 0), 0);
  const std::string s = exported(1);
  // Occurrence 1 carries the whole text, the others only "w".
  EXPECT_NE(s.find(text), std::string::npos) << s;
  EXPECT_NE(s.find("w\n"), std::string::npos) << s;
  sm_clear_array(no(name_));
  ASSERT_EQ(imported(s), 0);
  std::vector<char> whole(size_t(sm_ww_length(no(name_))) + 1);
  ASSERT_GE(sm_ww_read(no(name_), whole.data(), int(whole.size()), 0), 0);
  EXPECT_EQ(std::string(whole.data()), text);
}

}  // namespace
}  // namespace fw::tm::test
