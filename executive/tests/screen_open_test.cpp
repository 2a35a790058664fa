// Opening compiled forms from a stream: damaged forms are refused cleanly.
#include "executive/tests/exe_fixture.h"
#include "foundation/streams/streams.h"

namespace {

class ScreenOpen : public fwtest::ExecTest {};

// A form whose field table promises a field that no record fills: the
// reading fails and the half-read window is closed without touching the
// missing element.
TEST_F(ScreenOpen, FieldTableWithoutItsFieldsIsRefusedAndClosed) {
  std::vector<uint8_t> b = {'Q', 'V', 0, 12, 0, 0, 0x07, 0x54, 0, 0, 1, 0};
  std::vector<uint8_t> screen = {1, 0, 0, 32, 0, 0, 24, 80, 0, 7, 0, 0, 0};
  screen.resize(32, 0);
  b.insert(b.end(), screen.begin(), screen.end());
  struct Case {
    int fields;
    std::vector<uint8_t> after;  // records between the table and the end
  } cases[] = {
      {1, {}},
      {3, {}},
      {2, {11, 0, 0, 8, 0, 1, 0, 30}},  // a field record cut short
      {1, {23, 0, 0, 6, 0, 0}},         // selections ahead of the fields
      {1, {22, 0, 0, 12, 0, 1, 0, 6, 0, 1, 0, 0}},  // a value ahead of the fields
  };
  for (const Case &c : cases) {
    const int fields = c.fields;
    std::vector<uint8_t> form = b;
    std::vector<uint8_t> table = {10, 0, 0, 10, 0, 1, 0, 0, 0, static_cast<uint8_t>(fields)};
    form.insert(form.end(), table.begin(), table.end());
    form.insert(form.end(), c.after.begin(), c.after.end());
    for (uint8_t x : {0xFF, 0, 0, 6, 0, 0}) form.push_back(x);
    cfile *s = cf_open_memory_data(form.data(), static_cast<int>(form.size()));
    ASSERT_NE(s, nullptr);
    EXPECT_NE(exe_screen_read_with(s, -1, -1, "damaged"), 0) << fields;
    EXPECT_EQ(exe_current_screen(), nullptr) << fields;
  }
}

}  // namespace
