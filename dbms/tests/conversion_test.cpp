// Column values into screen values: numbers, texts, repeats, nulls, binary
// data, amounts, dates, binary variables, and the hexadecimal codec.
#include <cstring>

#include "dbms/tests/screen_fixture.h"
#include "executive/field_values.h"
#include "foundation/datetime.h"
#include "foundation/memory.h"

namespace fw::dbms::test {
namespace {

// Builds result columns by hand, runs dbm_column_to_field on them and reads the outcome back from
// the screen or the binary variable. make() allocates a column and resolves its target by name,
// texts() or a memcpy into row() supplies the values, and the conversion takes the column, a first
// occurrence and a row count. SetUp has to store the default cursor before make() runs, because
// targets are resolved against it. The codec test and the word wrap test leave this path: one
// calls the hexadecimal functions directly, the other runs whole statements.
class Conversion : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dbm_cursor *dc = nullptr;
    ASSERT_EQ(dbm_default_cursor(rec()->cur_conn, &dc), 0);
    cursor = dc;
  }
  void TearDown() override {
    for (dbm_column *c : made) dbm_columns_free(c);
    // The setter takes no fixture or engine, so a reader left installed would outlive the test
    // that set it.
    dbm_set_tm_prop_reader(nullptr);
    ScreenTest::TearDown();
  }
  // A column of `rows` values of elem_size bytes going to `target`.
  dbm_column *make(const char *target, int type, int elem_size, int rows) {
    size_t n = std::strlen(target);
    // The name runs past the end of the struct. The n extra bytes and the part of name inside the
    // struct hold its n + 1 bytes, so "name" adds 4 bytes and copies 5.
    auto *c = static_cast<dbm_column *>(mem_zalloc(sizeof(dbm_column) + n));
    std::memcpy(c->name, target, n + 1);
    c->desc_type = c->fetch_type = type;
    c->elem_size = c->value_len = c->length = elem_size;
    c->data = mem_zalloc(size_t(elem_size) * size_t(rows));
    c->indicators = static_cast<int16_t *>(mem_zalloc(sizeof(int16_t) * size_t(rows)));
    c->lengths = static_cast<uint16_t *>(mem_zalloc(sizeof(uint16_t) * size_t(rows)));
    edit_ref_init(&c->target);
    c->target.kind = DBM_TARGET_NONE;
    resolve_column_target(rec(), cursor, c, 1);
    made.push_back(c);
    return c;
  }
  // Rows count from 0 here, while the occurrences given to the conversion count from 1. The index
  // is not checked against the allocated rows.
  static char *row(dbm_column *c, int i) { return static_cast<char *>(c->data) + i * c->elem_size; }
  static void texts(dbm_column *c, std::vector<const char *> values) {
    for (size_t i = 0; i < values.size(); ++i) {
      // Text is cut to elem_size - 1 characters, so a size of 13 holds 12. A null pointer marks
      // the row null, and a later call does not set that indicator back to 0.
      if (values[i]) std::snprintf(row(c, int(i)), size_t(c->elem_size), "%s", values[i]);
      else c->indicators[i] = -1;
    }
  }
  dbm_cursor *cursor = nullptr;
  std::vector<dbm_column *> made;
};

TEST_F(Conversion, NumbersByTheTargetsType) {
  dbm_column *d = make("name", DBM_T_DOUBLE, 8, 3);
  const double values[] = {12.5, 3.0, -0.125};
  for (int i = 0; i < 3; ++i) std::memcpy(row(d, i), &values[i], 8);
  ASSERT_EQ(dbm_column_to_field(d, 1, 3), 0);
  EXPECT_EQ(column("name", 3), (std::vector<std::string>{"12.5", "3", "-0.125"}));
  dbm_column *t = make("total", DBM_T_DOUBLE, 8, 1);  // an integer field
  const double v = 2.75;
  std::memcpy(row(t, 0), &v, 8);
  ASSERT_EQ(dbm_column_to_field(t, 1, 1), 0);
  // The fraction is rounded, not dropped: cutting 2.75 would give 2.
  EXPECT_EQ(value("total"), "3");
  dbm_column *i = make("qty", DBM_T_SHORT, 2, 1);
  const int16_t s = -42;
  std::memcpy(row(i, 0), &s, 2);
  // The first occurrence is 4, so row 0 of the column lands in qty[4].
  ASSERT_EQ(dbm_column_to_field(i, 4, 1), 0);
  EXPECT_EQ(value("qty", 4), "-42");
}

TEST_F(Conversion, NullsAndRepeatedValues) {
  // The old contents prove that the blanks are really written: occurrence 2 is blanked as a repeat
  // of "A", occurrence 3 as a null.
  fill("name", 4, "old");
  dbm_column *c = make("name", DBM_T_CHAR | DBM_T_NULLABLE, 13, 4);
  texts(c, {"A", "A", nullptr, "B"});
  c->col_flags |= DBM_COL_NO_REPEATS;
  ASSERT_EQ(dbm_column_to_field(c, 1, 4), 0);
  EXPECT_EQ(column("name", 4), (std::vector<std::string>{"A", "", "", "B"}));
  // Rows beyond the target's occurrences stop the conversion quietly.
  dbm_column *more = make("single", DBM_T_CHAR, 21, 2);
  texts(more, {"one", "two"});
  EXPECT_EQ(dbm_column_to_field(more, 1, 2), 0);
  EXPECT_EQ(value("single"), "one");
}

TEST_F(Conversion, BinaryIntoAHexadecimalField) {
  dbm_column *c = make("code", DBM_T_BINARY, 6, 1);
  std::memcpy(row(c, 0), "\x01\xAB", 2);
  // The row's own length decides how much is converted. Two of the six bytes count, and each gives
  // two digits, hence "01AB" without trailing zeros.
  c->lengths[0] = 2;
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  EXPECT_EQ(value("code"), "01AB");
  EXPECT_EQ(eng.calls_of(DBM_OP_BIN_FETCH_LENGTH).size(), 1u);
  EXPECT_EQ(eng.calls_of(DBM_OP_BIN_FETCH_LENGTH)[0].io_len, 2);
}

TEST_F(Conversion, AmountsTextsAndTheEnginesAmounts) {
  dbm_column *c = make("amt", DBM_T_CHAR, 13, 1);
  texts(c, {"1234.5"});
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  // The amount gets two decimals and a thousands comma and is set to the right: four blanks and
  // eight characters fill twelve.
  EXPECT_EQ(value("amt"), "    1,234.50");
  texts(c, {"n/a"});
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  EXPECT_EQ(value("amt"), "n/a");  // no number: stored as it is
  // The engine supplies the text for its own amount type, so the column's bytes can stay zero.
  // "99.5" then gets the same formatting as a text column.
  eng.on(DBM_OP_CONVERT, [](dbm_engine &e) {
    e.io_text = const_cast<char *>("99.5");
    return 0;
  });
  dbm_column *a = make("amt", DBM_T_AMOUNT, 8, 1);
  ASSERT_EQ(dbm_column_to_field(a, 1, 1), 0);
  EXPECT_EQ(value("amt"), "       99.50");
}

TEST_F(Conversion, DatesThroughTheEngine) {
  dbm_column *c = make("due", DBM_T_DATE, 20, 1);
  texts(c, {"whenever"});
  sm_n_putfield("due", "old");
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  EXPECT_EQ(value("due"), "");  // the engine found no part of a date
  eng.on(DBM_OP_DATE_FETCHED, [](dbm_engine &e) {
    auto *d = static_cast<date_work *>(e.io_arg);
    EXPECT_STREQ(e.io_text, "2024-02-29");
    // The year counts from 1900 and the month from 0, so 124, 1 and 29 mean 29 February 2024.
    d->year = 124;
    d->mon = 1;
    d->mday = 29;
    e.warn_code = 77;  // kept as it was
    return 0;
  });
  texts(c, {"2024-02-29"});
  rec()->warn_code = 0;
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  EXPECT_EQ(rec()->warn_code, 0);
  // No date format of its own: the field gets the first predefined one.
  EXPECT_EQ(value("due").rfind("2/29/24", 0), 0u) << value("due");
}

TEST_F(Conversion, BinaryVariables) {
  // Two occurrences of at most four bytes each, which is why three rows and a value of five bytes
  // test both limits.
  ASSERT_EQ(dm_dbms("BINARY bv[2](4)"), 0);
  dbm_column *c = make("bv", DBM_T_BINARY | DBM_T_NULLABLE, 8, 3);
  EXPECT_EQ(c->target.kind, DBM_TARGET_BINARY);
  std::memcpy(row(c, 0), "xyzzy", 5);
  c->lengths[0] = 5;
  c->indicators[1] = -1;
  ASSERT_EQ(dbm_column_to_field(c, 1, 3), 0);  // the third row has no occurrence
  EXPECT_EQ(dm_bin_get_dlength("bv", 1), 4);   // cut to the variable's size
  EXPECT_EQ(std::memcmp(dm_bin_get_occur("bv", 1), "xyzz", 4), 0);
  EXPECT_EQ(dm_bin_get_occur("bv", 2), nullptr);  // null
}

// Says yes to one property number only, so the valid mark below depends on the conversion asking
// for that number.
const char *validate_all(void *, int property, int) { return property == 145 ? "Y" : "n"; }

TEST_F(Conversion, AfterStoreMarksValidWhenTheTransactionManagerSaysSo) {
  dbm_column *c = make("single", DBM_T_CHAR, 21, 1);
  texts(c, {"x"});
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  // Without a reader the store leaves the bit clear. The same column stored again with the reader
  // in place sets it.
  EXPECT_EQ(sm_i_bitop("single", 1, BIT_TST, N_VALIDED), 0);
  dbm_set_tm_prop_reader(validate_all);
  texts(c, {"y"});
  ASSERT_EQ(dbm_column_to_field(c, 1, 1), 0);
  EXPECT_EQ(sm_i_bitop("single", 1, BIT_TST, N_VALIDED), 1);
}

TEST_F(Conversion, HexCodec) {
  char text[8];
  const unsigned char bytes[] = {0x01, 0xAB, 0xFF};
  dbm_bytes_to_hex(text, sizeof text, bytes, 3);
  EXPECT_STREQ(text, "01ABFF");
  // Four bytes leave room for three digits and the terminator, so the cut can fall in the middle
  // of a byte.
  dbm_bytes_to_hex(text, 4, bytes, 3);
  EXPECT_STREQ(text, "01A");  // size - 1 digits
  unsigned char out[4] = {};
  // An odd count is read as if a zero stood in front: "ABC" becomes 0A BC.
  EXPECT_EQ(dbm_hex_to_bytes(out, 4, "ABC"), 2);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xBC);
  EXPECT_EQ(dbm_hex_to_bytes(out, 1, "a1b2"), 1);  // cut to the buffer
  EXPECT_EQ(out[0], 0xA1);
  EXPECT_EQ(dbm_hex_to_bytes(out, 4, "xyz"), 0);
  EXPECT_EQ(dbm_hex_to_bytes(nullptr, 4, "ab"), 0);
  EXPECT_EQ(dbm_hex_run("0fZ"), 2);
  EXPECT_EQ(dbm_is_hex("0f1e"), 1);
  // Three valid digits are still refused, because whole bytes need an even count.
  EXPECT_EQ(dbm_is_hex("0f1"), 0);
  EXPECT_EQ(dbm_is_hex("0g"), 0);
}

TEST_F(Conversion, AWordWrappedTargetTakesOneRow) {
  // The engine may fetch many rows at once, so the single row asked for below comes from the
  // target and not from the engine.
  rec()->caps |= DBM_CAP_MULTI_ROW_FETCH;
  Results r(eng, {{{{"memo", DBM_T_CHAR, 200}}, {{"a"}, {"b"}}}});
  ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT memo FROM t"), 0);
  dm_dbms("EXECUTE k");
  EXPECT_EQ(r.asked(), std::vector<int>{1});
  EXPECT_EQ(dbm_find_cursor("k")->columns->target_width, 120);
}

}  // namespace
}  // namespace fw::dbms::test
