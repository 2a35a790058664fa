// Compiled module files: the writer, the reader and their damage checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/streams/record_file.h"
#include "script/vorl_compile.h"
#include "script/vorl_module_file.h"

namespace {

// Turns a module into text, one line per procedure and one per statement, so two chains can be
// compared without looking at pointers. A null module gives an empty string, and a procedure
// without a header prints "-".
std::string dump(const vorl_proc *m) {
  std::string out;
  for (const vorl_proc *p = m; p; p = p->next) {
    out += "proc " + std::string(p->header ? p->header : "-") + " " + std::to_string(p->flags) + "\n";
    for (const vorl_stmt *s = p->statements; s; s = s->next)
      out += std::to_string(s->code) + " " + std::to_string(s->line) + " " + std::to_string(s->colons) + " " +
             std::to_string(s->last_colon) + ": " + s->text + "\n";
  }
  return out;
}

// Compiles the source and returns the bytes of its compiled file. The checks here are EXPECT,
// since gtest's ASSERT macros need a function that returns void.
std::vector<unsigned char> write_module(const char *source) {
  vorl_proc *m = nullptr;
  EXPECT_EQ(vorl_compile_text(&m, nullptr, source, -1, nullptr), 0);
  cfile *s = cf_open_memory();
  EXPECT_EQ(vorl_module_write(s, m), 0);
  std::vector<unsigned char> bytes(size_t(cf_size(s)));
  // Writing leaves the position at the end, so go back before reading.
  cf_seek(s, 0, SEEK_SET);
  cf_read(s, bytes.data(), static_cast<int>(bytes.size()));
  cf_close(s, 0);
  vorl_proc_free_chain(m);
  return bytes;
}

// Returns the reader's result code. The text and kind pointers may be null. The chain starts as
// null, so a read that fails before building anything still dumps as empty text.
int read_module(const std::vector<unsigned char> &bytes, std::string *text, int *kind) {
  cfile *s = cf_open_memory_data(bytes.data(), static_cast<int>(bytes.size()));
  vorl_proc *m = nullptr;
  int rc = vorl_module_read(s, &m, kind);
  cf_close(s, 0);
  if (text) *text = dump(m);
  vorl_proc_free_chain(m);
  return rc;
}

// Mixes top-level code, a procedure with parameters and a typed one without, plus a line with
// colons so that the colon fields carry data.
const char *const kSource =
    "x = 1\n"
    "call f :a :b\n"
    "proc p(a, b)\n"
    "  return a\n"
    "string proc s\n"
    "  include other\n";

TEST(VorlModuleFile, RoundTrip) {
  std::vector<unsigned char> bytes = write_module(kSource);
  // write_module has freed its own chain, so the source is compiled again for the expected dump.
  vorl_proc *m = nullptr;
  vorl_compile_text(&m, nullptr, kSource, -1, nullptr);
  std::string want = dump(m);
  vorl_proc_free_chain(m);
  std::string got;
  int kind = 0;
  ASSERT_EQ(read_module(bytes, &got, &kind), 0);
  EXPECT_EQ(got, want);
  EXPECT_EQ(kind, VORL_KIND_COMPILED);
  // The header says type 11; the first procedure record is top-level code.
  EXPECT_EQ(bytes[0], 'Q');
  EXPECT_EQ(bytes[8], CF_TYPE_SCRIPT);
  EXPECT_EQ(bytes[12], VORL_REC_PROC);
  EXPECT_EQ(bytes[15], 6) << "top-level code: a bare header";
}

TEST(VorlModuleFile, EndRecords) {
  std::vector<unsigned char> bytes = write_module("x = 1");
  // Without record 30 but with the end record: a source module.
  std::vector<unsigned char> no30(bytes.begin(), bytes.end() - 12);
  // A record with no body: the 6 in the fourth byte is the length, and it counts the six header
  // bytes themselves.
  const unsigned char end[6] = {0xFF, 0, 0, 6, 0, 0};
  no30.insert(no30.end(), end, end + 6);
  int kind = 0;
  EXPECT_EQ(read_module(no30, nullptr, &kind), 0);
  EXPECT_EQ(kind, VORL_KIND_SOURCE);
  // With neither: a read error.
  std::vector<unsigned char> cut(bytes.begin(), bytes.end() - 12);
  EXPECT_EQ(read_module(cut, nullptr, &kind), SM_FILEIO);
}

TEST(VorlModuleFile, DamageIsAnError) {
  std::vector<unsigned char> bytes = write_module("x = 1");
  // The statement record: header at 18, then code, line, last colon, colons, length.
  ASSERT_EQ(bytes[18], VORL_REC_STATEMENTS);
  // Each case starts from a fresh copy, so only one kind of damage is present at a time.
  std::vector<unsigned char> bad = bytes;
  bad[24] = 99;  // no such statement code
  EXPECT_EQ(read_module(bad, nullptr, nullptr), SM_FILEIO);
  bad = bytes;
  // Values below 128 pack into one byte, so 120 claims a long text without shifting the bytes
  // after it.
  bad[28] = 120;  // text longer than its record
  EXPECT_EQ(read_module(bad, nullptr, nullptr), SM_FILEIO);
  bad = bytes;
  bad[26] = 9;  // last colon past the text
  EXPECT_EQ(read_module(bad, nullptr, nullptr), SM_FILEIO);
  bad = bytes;
  bad[8] = CF_TYPE_SCREEN;
  EXPECT_EQ(read_module(bad, nullptr, nullptr), SM_FILEIO);
  // A procedure record that promises a declaration and holds none.
  bad.assign(bytes.begin(), bytes.begin() + 12);
  // The length of 6 leaves no body, while the sixth byte, 1 here, announces a declaration. The end
  // record follows, so a missing end can't be what fails the read.
  const unsigned char empty_decl[] = {VORL_REC_PROC, 0, 0, 6, 0, 1, 0xFF, 0, 0, 6, 0, 0};
  bad.insert(bad.end(), empty_decl, empty_decl + sizeof empty_decl);
  EXPECT_EQ(read_module(bad, nullptr, nullptr), SM_FILEIO);
}

TEST(VorlModuleFile, PackedNumbers) {
  unsigned char b[2];
  // The values sit on both sides of the step from one byte to two, and 32767 is the largest that
  // fits.
  for (int v : {0, 127, 128, 300, 32767}) {
    int n = vorl_pack_number(b, v);
    ASSERT_EQ(n, v < 128 ? 1 : 2) << v;
    const unsigned char *p = b;
    EXPECT_EQ(vorl_unpack_number(&p, b + n), v);
  }
  EXPECT_EQ(vorl_pack_number(b, 32768), 0);
  EXPECT_EQ(vorl_pack_number(b, -1), 0);
  // The high bit says a second byte follows, but the data ends first, which must give -1 instead
  // of a read past the end.
  const unsigned char half[1] = {0x81};
  const unsigned char *p = half;
  EXPECT_EQ(vorl_unpack_number(&p, half + 1), -1);
}

TEST(VorlModuleFile, LongProceduresSplitTheirRecords) {
  std::string source;
  // Each statement is 206 characters, 82,400 in all.
  for (int i = 0; i < 400; ++i) source += "x = \"" + std::string(200, 'a') + "\"\n";
  std::vector<unsigned char> bytes = write_module(source.c_str());
  std::string text;
  ASSERT_EQ(read_module(bytes, &text, nullptr), 0);
  // One procedure line plus 400 statement lines. A split that came back as a second procedure
  // would add a line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 401);
}

}  // namespace
