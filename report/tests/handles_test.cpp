// Report handles: typed, reused lowest position first, chains trimmed.
#include <cstring>

#include "report/engine/handles.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

using HandleTest = ReportTest;

int chain_length(int type) {
  int n = 0;
  for (rw_handle_slot *s = fw::report::state().handles.chains[type]; s; s = s->next) ++n;
  return n;
}

TEST_F(HandleTest, SlotsAreReusedLowestFirstAndTrimmedFromTheEnd) {
  const rw_handle a = rw_handle_new(RW_H_OUTPUT, 16);
  const rw_handle b = rw_handle_new(RW_H_OUTPUT, 16);
  EXPECT_EQ(a, RW_H_OUTPUT << 24 | 0);
  EXPECT_EQ(b, RW_H_OUTPUT << 24 | 1);
  // Freeing the first leaves a hole that the next handle takes.
  rw_handle_free(a);
  EXPECT_EQ(rw_handle_get(RW_H_OUTPUT, a), nullptr);
  EXPECT_EQ(chain_length(RW_H_OUTPUT), 2);
  EXPECT_EQ(rw_handle_new(RW_H_OUTPUT, 16), a);
  // Freeing the last trims the chain back to the slot in use.
  rw_handle_free(b);
  EXPECT_EQ(chain_length(RW_H_OUTPUT), 1);
  rw_handle_free(a);
  EXPECT_EQ(fw::report::state().handles.chains[RW_H_OUTPUT], nullptr);
}

TEST_F(HandleTest, FreeingTheMiddleKeepsTheHoleUntilTheEndGoes) {
  rw_handle h[3];
  for (rw_handle &x : h) x = rw_handle_new(RW_H_LINEBUF, 8);
  rw_handle_free(h[1]);
  EXPECT_EQ(chain_length(RW_H_LINEBUF), 3);
  rw_handle_free(h[2]);  // slots 2 and then the free 1 are trimmed
  EXPECT_EQ(chain_length(RW_H_LINEBUF), 1);
  EXPECT_NE(rw_handle_get(RW_H_LINEBUF, h[0]), nullptr);
}

TEST_F(HandleTest, LookupsRefuseWrongTypesAndStaleHandles) {
  const rw_handle h = rw_handle_new(RW_H_OUTPUT, 32);
  ASSERT_NE(h, 0);
  auto *block = static_cast<unsigned char *>(rw_handle_get(RW_H_OUTPUT, h));
  ASSERT_NE(block, nullptr);
  for (int k = 0; k < 32; ++k) EXPECT_EQ(block[k], 0) << "blocks start zero-filled";
  struct Case {
    int type;
    rw_handle handle;
  } cases[] = {
      {RW_H_REPORT, h},                    // a type-5 handle asked as type 3
      {RW_H_OUTPUT, RW_H_OUTPUT << 24 | 7},  // no slot there
      {RW_H_OUTPUT, 0},                    // no handle
      {0, 5},                              // below the first typed value
  };
  for (const Case &c : cases) EXPECT_EQ(rw_handle_get(c.type, c.handle), nullptr) << std::hex << c.handle;
  rw_handle_free(0x00123456);  // ignored
  rw_handle_free(RW_H_OUTPUT << 24 | 7);
  EXPECT_NE(rw_handle_get(RW_H_OUTPUT, h), nullptr);
  EXPECT_EQ(rw_handle_new(RW_H_OUTPUT, 0), 0);
  EXPECT_EQ(rw_handle_new(0, 8), 0);
}

TEST_F(HandleTest, DuplicateCopiesTheBlock) {
  const rw_handle h = rw_handle_new(RW_H_REPORT, 12);
  std::memcpy(rw_handle_get(RW_H_REPORT, h), "report block", 12);
  const rw_handle copy = rw_handle_dup(RW_H_REPORT, h);
  ASSERT_NE(copy, 0);
  EXPECT_NE(copy, h);
  EXPECT_EQ(std::memcmp(rw_handle_get(RW_H_REPORT, copy), "report block", 12), 0);
  EXPECT_NE(rw_handle_get(RW_H_REPORT, copy), rw_handle_get(RW_H_REPORT, h));
  EXPECT_EQ(rw_handle_dup(RW_H_DETAIL, h), 0);
}

TEST_F(HandleTest, NoMemoryGivesNoHandleAndTheMessage) {
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(rw_handle_new(RW_H_DEVICE, 64), 0);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_NE(shown()[0].text.find("Insufficient memory available."), std::string::npos);
  EXPECT_EQ(fw::report::state().handles.chains[RW_H_DEVICE], nullptr);
}

}  // namespace
}  // namespace fwreport
