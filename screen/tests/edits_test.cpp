/*
 * Tests the packed edit list that hangs on an extension chain: adding, replacing, merging, reading
 * and looking up its records. A record is a length byte that counts itself, a type byte and the
 * data, with strings keeping their final zero; packed input ends with a zero length byte. Most
 * tests start from a null chain and pass its address, because a call may create the list or remove
 * it. They then compare the raw bytes, so the order of records is checked as well as their
 * content.
 */
#include <string>

#include "foundation/messages.h"
#include "screen_fixture.h"

using namespace fwtest;
using Bytes = std::vector<uint8_t>;

namespace {

class EditsTest : public ScreenTest {
 protected:
  ext_node *list = nullptr;
  // The chain belongs to the fixture; a test that fails halfway still has it freed here.
  void TearDown() override {
    ext_free_chain(list);
    ScreenTest::TearDown();
  }
};

// The key is stored as the first data byte, so {4, 62, 5, 'a'} is type 62, key 5. Position 32767
// lies beyond the existing records and means the end of the run.
TEST_F(EditsTest, KeyedSplicePlacesRecordsInTheirRun) {
  const uint8_t a = 'a', b = 'b', c = 'c';
  ASSERT_EQ(ext_edit_set_str(&list, 1, "n"), 0);
  ASSERT_EQ(ext_edit_put(&list, 62, 5, 32767, &a, 1), 0);
  ASSERT_EQ(ext_edit_put(&list, 62, 7, 32767, &b, 1), 0);
  ASSERT_EQ(ext_edit_set_str(&list, 98, "f"), 0);
  // Another key-5 record goes between the 5 and the 7.
  ASSERT_EQ(ext_edit_put(&list, 62, 5, 32767, &c, 1), 0);
  EXPECT_EQ(edit_bytes(&list), (Bytes{4, 1, 'n', 0, 4, 62, 5, 'a', 4, 62, 5, 'c', 4, 62, 7, 'b',
                                      4, 98, 'f', 0}));
  // A key without records goes behind the whole run of the type.
  ASSERT_EQ(ext_edit_put(&list, 62, 6, 32767, &a, 1), 0);
  EXPECT_EQ(edit_bytes(&list), (Bytes{4, 1, 'n', 0, 4, 62, 5, 'a', 4, 62, 5, 'c', 4, 62, 7, 'b',
                                      4, 62, 6, 'a', 4, 98, 'f', 0}));
  // A negative key replaces every record of the type, in the first one's place.
  ASSERT_EQ(ext_edit_set(&list, 62, "z", 0), 0);
  EXPECT_EQ(edit_bytes(&list), (Bytes{4, 1, 'n', 0, 4, 62, 'z', 0, 4, 98, 'f', 0}));
}

TEST_F(EditsTest, NthPutAppendsBehindTheOnlyRecord) {
  ext_edit_set_str(&list, 58, "one");
  ASSERT_EQ(ext_edit_put_nokey(&list, 58, 2, "two", 0), 0);
  int len = 0;
  // Positions count from 1, and key -1 matches records of the type whatever their first data byte.
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_find_nth(&list, 58, -1, 1, &len)), "one");
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_find_nth(&list, 58, -1, 2, &len)), "two");
  EXPECT_EQ(ext_edit_count(&list, 58, -1), 2);
}

TEST_F(EditsTest, RecordLengthLimit) {
  // 252 characters, the final zero and two header bytes make 255, the most a length byte holds.
  // One character more is refused with -2 before a list is created.
  std::string s252(252, 'x'), s253(253, 'x');
  EXPECT_EQ(ext_edit_set_str(&list, 6, s253.c_str()), -2);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(ext_edit_set_str(&list, 6, s252.c_str()), 0);
  EXPECT_EQ(ext_edit_find(&list, 6)->len, 255);
}

TEST_F(EditsTest, PairGroupsNeverCoexist) {
  ext_edit_set_str(&list, ED_HARDHLP, "hard");
  ext_edit_set_str(&list, 1, "n");
  const uint8_t packed[] = {5, ED_HELPSCR, 'h', 's', 0, 3, 1, 'x', 0, 0};
  // Only the requested type is taken from the packed list, so the type 1 record 'x' is ignored and
  // "n" stays. Storing ED_HELPSCR also removes ED_HARDHLP.
  ASSERT_EQ(ext_edit_replace_type(&list, ED_HELPSCR, packed), 0);
  EXPECT_EQ(edit_bytes(&list), (Bytes{4, 1, 'n', 0, 5, ED_HELPSCR, 'h', 's', 0}));
}

TEST_F(EditsTest, MergeTakesOnlyType40FromTheFirstListOfItsGroup) {
  ext_edit_set_str(&list, 53, "old");
  ext_edit_set_str(&list, 1, "n");
  const uint8_t first[] = {4, 40, 'a', 0, 4, 53, 'b', 0, 0};  // 53 follows 40: not taken
  const uint8_t second[] = {4, 53, 'c', 0, 4, 54, 'd', 0, 0};
  // The old 53 goes; 53 and the 54 behind it come from the second list.
  ASSERT_EQ(ext_edits_merge(&list, 40, first, 53, second), 0);
  EXPECT_EQ(edit_bytes(&list),
            (Bytes{4, 1, 'n', 0, 4, 40, 'a', 0, 4, 53, 'c', 0, 4, 54, 'd', 0}));
}

TEST_F(EditsTest, LastNonblankAndEmptyList) {
  ext_edit_put_nokey(&list, 58, 32767, "x", 0);
  ext_edit_put_nokey(&list, 58, 32767, "  ", 0);
  ext_edit_put_nokey(&list, 58, 32767, " ", 0);
  EXPECT_EQ(ext_edit_last_nonblank(&list, 58, -1), 1);
  // Null data with length 0 deletes all records of the type.
  ext_edit_set(&list, 58, nullptr, 0);
  EXPECT_EQ(ext_find(&list, EXT_EDITS), nullptr);  // empty result: no list
  EXPECT_EQ(ext_edits_size(ext_edits_of(&list)), 1u);
}

TEST_F(EditsTest, PresentationFlagsAndTexts) {
  ASSERT_EQ(ext_pi_set(&list, 130, 1, nullptr), 0);
  int len = 0;
  const uint8_t *d = ext_edit_data_keyed(&list, ED_PI, 1, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(len, 4);
  // Attribute 130 is a flag, kept as bit 0x04 in the first of four bytes.
  EXPECT_EQ(Bytes(d, d + 4), (Bytes{0x04, 0, 0, 0}));
  int flag = 0;
  ext_pi_get(&list, 130, &flag);
  EXPECT_EQ(flag, 1);
  ASSERT_EQ(ext_pi_set(&list, 130, 0, nullptr), 0);
  // Clearing the last flag drops the record and its list; the chain itself may then be null, hence
  // the check.
  EXPECT_EQ(list ? ext_find(&list, EXT_EDITS) : nullptr, nullptr);
  ASSERT_EQ(ext_pi_set(&list, 13, 0, "12.5"), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&list, 13, nullptr)), "12.5");
  ASSERT_EQ(ext_pi_set(&list, 13, 0, ""), 0);
  EXPECT_EQ(ext_pi_get(&list, 13, nullptr), nullptr);
}

TEST_F(EditsTest, NumericTextsAreStoredWithAPoint) {
  // With the engine's decimal character ',' the first comma of a numeric
  // attribute becomes '.'; other attributes keep their text.
  ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
  ASSERT_EQ(ext_pi_set(&list, 13, 0, "12,5"), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&list, 13, nullptr)), "12.5");
  ASSERT_EQ(ext_pi_set(&list, 5, 0, "a,b"), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&list, 5, nullptr)), "a,b");
  // The decimal character is engine-wide, so it must be reset here or later tests would see the
  // comma.
  sm_msg_set(SM_DECIMAL, nullptr);
  ASSERT_EQ(ext_pi_set(&list, 14, 0, "1,5"), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&list, 14, nullptr)), "1,5");
}

TEST_F(EditsTest, ReplaceKeepsTheOldListWhenMemoryRunsOut) {
  ext_edit_set_str(&list, 1, "keep");
  Bytes before = edit_bytes(&list);
  const uint8_t packed[] = {4, 6, 'n', 0, 0};
  // Only the next allocation fails, so the same call succeeds when repeated below.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(ext_edits_replace(&list, packed, 0), -1);
  EXPECT_EQ(edit_bytes(&list), before);
  EXPECT_EQ(ext_edits_replace(&list, packed, 0), 0);
  EXPECT_EQ(edit_bytes(&list), (Bytes{4, 6, 'n', 0}));
}

TEST_F(EditsTest, SpliceKeepsTheOldListWhenMemoryRunsOut) {
  ext_edit_set_str(&list, 1, "keep");
  Bytes before = edit_bytes(&list);
  fw::mem::fail_next_allocations(1);
  // Out of memory gives -1, distinct from the -2 for a record that is too long.
  EXPECT_EQ(ext_edit_set_str(&list, 6, "status"), -1);
  EXPECT_EQ(edit_bytes(&list), before);
}

struct Source {
  Bytes bytes;
  size_t at = 0;
};
// Returns fewer bytes than asked near the end, and 0 once the source is used up.
long read_source(void *p, uint8_t *buf, long n) {
  auto *s = static_cast<Source *>(p);
  long k = std::min<long>(n, static_cast<long>(s->bytes.size() - s->at));
  std::memcpy(buf, s->bytes.data() + s->at, k);
  s->at += k;
  return k;
}

TEST_F(EditsTest, ReadingAListLongerThanItsStoredLength) {
  Source src;
  // 65536 + 10 bytes of records: 257 records of 255 bytes, then one of 11,
  // then the terminator; the form keeps only the low 16 bits of the length.
  for (int i = 0; i < 257; ++i) {
    src.bytes.push_back(255);
    src.bytes.push_back(58);
    src.bytes.insert(src.bytes.end(), 253, 'x');
  }
  // 257 * 255 = 65535 bytes are in place; keeping one for the terminator leaves 65546 - 65535 - 1
  // = 10.
  size_t rest = 65546 - src.bytes.size() - 1;
  src.bytes.push_back(static_cast<uint8_t>(rest));
  src.bytes.push_back(58);
  src.bytes.insert(src.bytes.end(), rest - 2, 'y');
  src.bytes.push_back(0);
  ASSERT_EQ(src.bytes.size(), 65546u);
  // The stored length is 65546 % 65536 = 10, so the reader must follow the records to the
  // terminator; it returns the true size.
  EXPECT_EQ(ext_edits_read(&list, read_source, &src, 65546 % 65536), 65546);
  EXPECT_EQ(ext_edit_count(&list, 58, -1), 258);
}

TEST_F(EditsTest, ReadingADamagedListFails) {
  Source src;
  src.bytes = {5, 6, 'a', 'b'};  // record runs past the end, no terminator
  EXPECT_EQ(ext_edits_read(&list, read_source, &src, 4), -1);
  EXPECT_EQ(list, nullptr);
  Source zero_len;
  // A length of 1 cannot cover the length and type bytes.
  zero_len.bytes = {1, 0};
  EXPECT_EQ(ext_edits_read(&list, read_source, &zero_len, 2), -1);
}

TEST_F(EditsTest, MnemonicAndMaskCharacter) {
  fld_record *f = add_field(s, 1, 1, 8, 1, "btn", WT_PUSH);
  const uint8_t off = 1;
  ext_edit_set(&f->ext, ED_MNEMONIC, &off, 1);
  // The offset counts from the first nonblank: 'S' is at 2, so offset 1 gives 3. No element gives
  // -1, no mnemonic edit -2.
  EXPECT_EQ(fld_mnemonic_pos(&f->elems[0], "  Save"), 3);
  EXPECT_EQ(fld_mnemonic_pos(nullptr, "x"), -1);
  fld_record *g = add_field(s, 2, 1, 8, 1, "plain");
  EXPECT_EQ(fld_mnemonic_pos(&g->elems[0], "x"), -2);
  EXPECT_EQ(fld_mask_char(&g->elems[0]), ' ');
  const uint8_t star = '*';
  ext_edit_set(&g->ext, ED_MASK_CHAR, &star, 1);
  EXPECT_EQ(fld_mask_char(&g->elems[0]), '*');
  // Radio buttons and check boxes count their whole data length too.
  for (int type : {WT_RADIO, WT_CHECK}) {
    fld_record *r = add_field(s, 3 + type, 1, 8, 1, nullptr, type);
    const uint8_t at = 6;
    ext_edit_set(&r->ext, ED_MNEMONIC, &at, 1);
    EXPECT_EQ(fld_mnemonic_pos(&r->elems[0], "Yes  and"), 6) << type;
    EXPECT_EQ(fld_mnemonic_pos(&r->elems[0], "Yes     "), -1) << type;  // only blanks left
  }
}

TEST_F(EditsTest, AFieldEditOfANamedScreenExpandsOnThatScreen) {
  fld_record *here = add_field(s, 1, 1, 6, 1, "who");
  std::memcpy(here->elems[0].text, "here  ", 6);
  scr_record *other = new_screen("other");
  fld_record *there = add_field(other, 1, 1, 6, 1, "who");
  std::memcpy(there->elems[0].text, "there ", 6);
  fld_record *boxed = add_field(other, 2, 1, 6, 1, "boxed");
  // The colon makes the value a reference to field "who". Both screens have one, so the result
  // shows which screen was searched; the trailing blank is dropped.
  ext_edit_set_str(&boxed->ext, ED_BORDER_STYLE, ":who");
  s->name_index_count = other->name_index_count = -1;  // names are looked up without an index
  const ext_edit_record *r = scr_fld_edit(other, "boxed", ED_BORDER_STYLE);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(r->data), "there");
  EXPECT_EQ(exe_current_screen(), s);  // the current screen is back
  free_screen(other);
}

}  // namespace
