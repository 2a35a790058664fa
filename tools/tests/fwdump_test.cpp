/*
 * Runs the fwdump program on small record files made on the spot and looks for expected pieces in
 * its printed output. One test writes a well-formed file through the cf_ stream calls, the other
 * puts down raw bytes and plain text that fwdump must refuse. Both work in the fixture's temporary
 * directory, and each file has to be closed before the program is started on it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "foundation/tests/support/test_support.h"

namespace {

struct DumpResult {
  int status;
  std::string out;
};

DumpResult run_fwdump(const std::vector<std::string> &args) {
  fw::test::RunResult r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwdump"), args);
  return DumpResult{r.status, r.output};
}

class FwdumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  fw::test::TempDir tmp_{"fwdump"};
  std::string dir_;
};

TEST_F(FwdumpTest, PrintsHeaderAndRecords) {
  std::string file = dir_ + "/m.bin";
  cfile *s = cf_open_disk(file.c_str(), CF_MODE_CREATE);
  ASSERT_NE(s, nullptr);
  cf_file_header fh{CF_PRODUCT_VERSION, 0, CF_TYPE_MESSAGES, 0};
  cf_write_file_header(s, &fh);
  cf_record_header h{};
  h.short_form = 1;
  h.type = 3;
  h.subtype = 1;
  cf_begin_record(s, &h);
  cf_write(s, "Hello", 5);
  cf_count_item(s, &h);
  cf_end_record(s, &h);
  // This record's 70000 bytes are more than a 16-bit length can hold (65535), so it needs the long
  // form.
  cf_record_header g{};
  g.short_form = 0;
  g.type = 4;
  cf_begin_record(s, &g);
  cf_fill(s, 70000, 1, 0);
  cf_end_record(s, &g);
  cf_write_end_mark(s, -1);
  cf_close(s, 0);

  DumpResult r = run_fwdump({"-x", file});
  EXPECT_EQ(r.status, 0) << r.out;
  // The version number holds the major part in its high byte: 1876 = 7 * 256 + 84, printed as
  // 7.84.
  EXPECT_NE(r.out.find("product version 7.84 (1876), file type 5 (message set), lock mode 0"), std::string::npos)
      << r.out;
  // The record starts right after the 12-byte file header, at offset 0x0c. Printed lengths include
  // the record header: 6 + 5 = 11 here, and 12 + 70000 = 70012 for the long record.
  EXPECT_NE(r.out.find("0000000c  type   3  subtype   1  short  length       11  count     1"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("48 65 6c 6c 6f"), std::string::npos);
  EXPECT_NE(r.out.find("long   length    70012"), std::string::npos);
  EXPECT_NE(r.out.find("end record"), std::string::npos);
  // Neither the file header nor the end mark is counted as a record.
  EXPECT_NE(r.out.find("2 records"), std::string::npos);
}

TEST_F(FwdumpTest, ReportsDamageAndBadUse) {
  std::string file = dir_ + "/bad.bin";
  {
    std::ofstream out(file, std::ios::binary);
    // Twelve bytes that pass as a file header, then a six-byte record header that must be
    // rejected; the message gives the offset where that one starts.
    const unsigned char bytes[] = {'Q', 'V', 0, 12, 0, 0, 7, 0x54, 9, 0, 0, 0, 10, 0, 0x40, 0, 0, 1};
    out.write(reinterpret_cast<const char *>(bytes), sizeof bytes);
  }
  DumpResult r = run_fwdump({file});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("damaged record header at offset 12"), std::string::npos) << r.out;

  std::ofstream(dir_ + "/text.txt") << "just text";
  r = run_fwdump({dir_ + "/text.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("no file header record"), std::string::npos);
  EXPECT_EQ(run_fwdump({dir_ + "/missing"}).status, 1);
  EXPECT_EQ(run_fwdump({}).status, 2);
}

}  // namespace
