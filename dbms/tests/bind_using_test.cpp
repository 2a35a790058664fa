// Execute-time binding: USING values read, converted and handed over.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/literals.h"
#include "dbms/tests/binding_fixture.h"
#include "foundation/datetime.h"
#include "screen/properties/props_core.h"

namespace fw::dbms::test {
namespace {

// A variable as the engine saw it in op 26.
struct Bound {
  // Position of the host variable in the statement as the engine is told it, counted from 1: the
  // first variable has index 1.
  int index;
  std::string name;
  int type;
  std::string value;
  // The value_len handed to the engine, which need not equal value.size(): a null text field gives
  // an empty value with length 1, and a literal 'ab' can have length 20 if the engine asked for
  // that.
  unsigned length;
};

// Fixture that scans a statement with prepare(), runs a USING list with bind(), and copies what
// each bind op carried into bound. It copies because the engine is handed pointers to values that
// the binding code owns and releases again after a failure.
class BindUsing : public BindingTest {
 protected:
  // The fields are added and edited before open(), which pushes the screen as a window and builds
  // its name index. The bind op handler is registered last and serves the tests that do not set
  // their own.
  void SetUp() override {
    BindingTest::SetUp();
    field("x", 20);
    fld_record *n = field("n", 8);
    ctype(n, PV_INT);
    money(field("amt", 14));
    null_edit(field("nul", 8));
    field("arr", 6, 3);
    null_edit(field("narr", 4, 3));
    date_format(field("d", 10), "n%m/%d/%4y");
    ctype(field("hex", 8), PV_HEX_DEC);
    open();
    eng.on(DBM_OP_BIND, [this](dbm_engine &e) {
      auto *v = static_cast<dbm_bind_var *>(e.io_arg);
      // The type shares its word with flags such as DBM_BIND_NULL, so the mask is needed to
      // compare types. The unmasked word is what gets recorded, so that tests can check the flags
      // too.
      const int type = v->bind_type & DBM_T_MASK;
      // Binary data starts bin_offset bytes into the buffer, and value_len does not count those
      // bytes.
      const size_t offset = type == DBM_T_BINARY ? size_t(e.bin_offset) : 0;
      const char *data = static_cast<const char *>(v->value);
      std::string value;
      // Binary and date values are taken by length, since binary bytes may include a zero that
      // would end a C string early. The other types are read up to their terminator.
      if (type == DBM_T_BINARY || type == DBM_T_DATE) value.assign(data + offset, v->value_len);
      else value = data;
      bound.push_back({e.io_index, v->bind_name, v->bind_type, value, v->value_len});
      return 0;
    });
  }
  // The scanner gets a writable pointer, so the text is held in stmt, where it outlives the call
  // and can be compared afterwards.
  int prepare(const char *text) {
    stmt = text;
    return dbm_scan_host_variables(stmt.data());
  }
  // Clearing first means that an empty bound after a failure shows that this call sent nothing to
  // the engine.
  int bind(const char *values) {
    bound.clear();
    return dbm_bind_using(values);
  }
  std::vector<Bound> bound;
  std::string stmt;
};

TEST_F(BindUsing, PositionalAndNamedValuesReachTheEngine) {
  put("x", "abc");
  put("n", "42");
  ASSERT_EQ(prepare("select * from t where a = :x and b = :n"), 0);
  ASSERT_EQ(bind("x, n"), 0);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].index, 1);
  EXPECT_EQ(bound[0].name, "x");
  EXPECT_EQ(bound[0].type, DBM_T_CHAR);
  EXPECT_EQ(bound[0].value, "abc");
  EXPECT_EQ(bound[1].type, DBM_T_INT);
  EXPECT_EQ(bound[1].value, "42");
  // An integer travels as its text, so the length is the two digits of "42" and not the size of an
  // int.
  EXPECT_EQ(bound[1].length, 2u);
  // Named values bind by name, in any order; literals carry their own type.
  ASSERT_EQ(bind("n = 5.5, x='q\\'s'"), 0);
  // The list gave n first, but the engine still gets the variables in statement order: bound[0] is
  // x and bound[1] is n.
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].value, "q's");
  EXPECT_EQ(bound[0].type, DBM_T_CHAR);
  EXPECT_EQ(bound[1].value, "5.5");
  // The literal decides the type here: 5.5 binds as a double, although the field n binds as an
  // integer.
  EXPECT_EQ(bound[1].type, DBM_T_DOUBLE);
  ASSERT_EQ(bind("-7, \"two\""), 0);
  EXPECT_EQ(bound[0].type, DBM_T_INT);
  EXPECT_EQ(bound[0].value, "-7");
}

// The three variables x, n and amt are scanned once and reused for every case, so each failure
// must leave them fit for the next list.
TEST_F(BindUsing, ValueListsThatDoNotFit) {
  ASSERT_EQ(prepare("values (:x, :n, :amt)"), 0);
  struct Case {
    const char *values;
    int rc;
  } cases[] = {
      {"x = 1, 2, 3", DM_BIND_VAR},       // named, then positional
      {"1, n = 2, 3", DM_BIND_VAR},       // positional, then named
      {"x = 1, nosuch = 2", DM_BIND_VAR}, // no such bind name
      {"x = 1, x = 2, n = 3", DM_BIND_VAR},  // given twice
      {"1, 2, 3, 4", DM_BIND_VAR},        // more values than variables
      {"1, 2", DM_BIND_COUNT},            // fewer
      {"x = 1", DM_BIND_COUNT},
      {"1 2, 3", DM_BAD_ARGS},            // only blanks and a comma between values
      {"x ; n, amt", DM_BAD_ARGS},
      {"1, , 2, 3", DM_BAD_ARGS},         // one comma only
      {"1,, 2, 3", DM_BAD_ARGS},
      {"1, 2, 3,", DM_BAD_ARGS},          // a comma with no value after it
      {"1#2, 2, 3", DM_BIND_VAR},         // a number runs to a blank or comma
      {"'abc, 2, 3", SM_QUOTE},
      {"12a, 2, 3", DM_BIND_VAR},
      {"nosuchfield, 2, 3", 32878},
      {"x[1,2], 2, 3", 32878},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(bind(c.values), c.rc) << c.values;
    // The whole list is checked before the first bind op. In "x = 1, nosuch = 2" the first value
    // is good, yet it does not reach the engine either.
    EXPECT_TRUE(bound.empty()) << c.values;
    for (dbm_bind_var *v = cursor->bind_vars; v; v = v->next) {
      EXPECT_EQ(v->value, nullptr) << c.values;  // released at once
      EXPECT_EQ(v->bound, 0);
    }
  }
  // No USING list at all.
  EXPECT_EQ(dbm_bind_using(nullptr), DM_BIND_COUNT);
  cursor->flags |= DBM_CUR_MORE;  // the next result of a procedure binds nothing
  EXPECT_EQ(dbm_bind_using(nullptr), 0);
}

// The ## operator joins fields, quoted text and bare numbers as text, with or without blanks
// around it.
TEST_F(BindUsing, PartsJoinIntoOneString) {
  put("x", "xyz");
  put("n", "12");
  ASSERT_EQ(prepare("values (:x)"), 0);
  ASSERT_EQ(bind("'abc' ## x"), 0);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].value, "abcxyz");
  EXPECT_EQ(bound[0].type, DBM_T_CHAR);
  ASSERT_EQ(bind("x##'-'##n ## 7"), 0);
  // The four parts are "xyz", "-", "12" and "7", which join to "xyz-127".
  EXPECT_EQ(bound[0].value, "xyz-127");
  ASSERT_EQ(dm_dbms("BINARY bv"), 0);
  // A binary variable cannot be a part of a joined string.
  EXPECT_EQ(bind("'a' ## bv"), SM_MISMATCH);
  EXPECT_EQ(bind("x ## 'unterminated"), SM_QUOTE);
}

// A whole nullable array binds NULL only when every occurrence is null;
// otherwise its occurrences in use (up to the last that is not null) joined
// by blanks.
TEST_F(BindUsing, AWholeNullableArrayIsNullOnlyWhenEveryOccurrenceIs) {
  ASSERT_EQ(prepare("values (:narr)"), 0);
  const struct {
    const char *occurrences[3];
    bool null;
    const char *value;
  } cases[] = {
      {{"NULL", "NULL", "NULL"}, true, ""},
      {{"NULL", "ab", "NULL"}, false, "NULL ab"},
      {{"x", "NULL", "NULL"}, false, "x"},
      {{"NULL", "NULL", "z"}, false, "NULL NULL z"},
  };
  for (const auto &c : cases) {
    // Occurrences count from 1, hence o + 1. All three are set each time so that no text is left
    // from the case before.
    for (int o = 0; o < 3; ++o) put("narr", c.occurrences[o], o + 1);
    ASSERT_EQ(bind("narr"), 0);
    ASSERT_EQ(bound.size(), 1u);
    // With "NULL", "ab", "NULL" the last occurrence in use is the second, so the value is "NULL
    // ab": an inner null keeps its null text and a trailing one is dropped.
    EXPECT_EQ(bound[0].type, int(DBM_T_CHAR) | (c.null ? DBM_BIND_NULL : 0)) << c.value;
    EXPECT_EQ(bound[0].value, c.value);
  }
}

TEST_F(BindUsing, FieldsBindByTheirType) {
  ASSERT_EQ(prepare("values (:nul, :amt, :hex, :d, :n)"), 0);
  put("nul", "NULL");
  put("amt", "$1,234.50");
  put("hex", "01AB");
  put("d", "03/15/1999");
  put("n", "");
  eng.on(DBM_OP_DATE_BIND, [](dbm_engine &e) {
    auto *w = static_cast<date_work *>(e.io_arg);
    // The date record counts years from 1900 and months from 0, so 99, 2 and 15 print as 19990315.
    // The returned count, 8, becomes the length of the bound value.
    e.io_len = std::snprintf(e.io_text, 32, "%04d%02d%02d", w->year + 1900, w->mon + 1, w->mday);
    return 0;
  });
  // Moves binary data four bytes into its buffer; the two bytes of "01AB" must then be found from
  // there on.
  engine()->bin_offset = 4;
  ASSERT_EQ(bind("nul, amt, hex, d, n"), 0);
  ASSERT_EQ(bound.size(), 5u);
  EXPECT_EQ(bound[0].type, int(DBM_T_CHAR) | DBM_BIND_NULL);
  EXPECT_EQ(bound[0].value, "");
  EXPECT_EQ(bound[0].length, 1u);
  // The currency sign and the thousands separator of the amount format are removed, while the
  // decimals stay.
  EXPECT_EQ(bound[1].value, "1234.50");
  EXPECT_EQ(bound[1].type, DBM_T_AMOUNT);
  EXPECT_EQ(bound[2].type, DBM_T_BINARY);
  EXPECT_EQ(bound[2].value, std::string("\x01\xAB", 2));
  EXPECT_EQ(bound[3].type, DBM_T_DATE);
  EXPECT_EQ(bound[3].value, "19990315");
  EXPECT_EQ(bound[4].value, "");
  // Empty numbers bind as 0 once dm_convert_empty has been given a value.
  dm_convert_empty(1);
  // The empty-number setting is applied while binding, so the same fields have to be bound again
  // to show it.
  ASSERT_EQ(bind("nul, amt, hex, d, n"), 0);
  EXPECT_EQ(bound[4].value, "0");
  dm_convert_empty(0);
  // Three hex digits do not make whole bytes, and "zz" below has no hex digits at all; both are
  // refused.
  put("hex", "ABC");
  EXPECT_EQ(bind("nul, amt, hex, d, n"), DM_BIND_VAR);
  put("hex", "zz");
  EXPECT_EQ(bind("nul, amt, hex, d, n"), DM_BIND_VAR);
  // The hex field is emptied so that binding gets past it and reaches the impossible date.
  put("hex", "");
  put("d", "02/30/1999");
  EXPECT_EQ(bind("nul, amt, hex, d, n"), DBM_SM_INVDATE);
}

TEST_F(BindUsing, DatesFollowTheEnginesCapabilities) {
  std::vector<date_work> seen;
  eng.on(DBM_OP_DATE_BIND, [&seen](dbm_engine &e) {
    // Copies the record itself, because the tests look at it after the op has returned. Each bind
    // below adds one entry, so seen[1] belongs to the second call.
    seen.push_back(*static_cast<date_work *>(e.io_arg));
    e.io_len = 1;
    return 0;
  });
  ASSERT_EQ(prepare("values (:d)"), 0);
  // A time left out is midnight.
  put("d", "03/15/2001");
  ASSERT_EQ(bind("d"), 0);
  ASSERT_EQ(seen.size(), 1u);
  // Years count from 1900, so 2001 is 101.
  EXPECT_EQ(seen[0].year, 101);
  EXPECT_EQ(seen[0].hour, 0);
  EXPECT_EQ(seen[0].sec, 0);
  // 0x1: a time left out stays unset.
  engine()->caps2 = 0x1;
  ASSERT_EQ(bind("d"), 0);
  EXPECT_EQ(seen[1].hour, DATE_UNSET);
  EXPECT_EQ(seen[1].mday, 15);
  // 0x4: an empty date goes to the engine unset.
  engine()->caps2 = 0x4;
  put("d", "");
  ASSERT_EQ(bind("d"), 0);
  EXPECT_EQ(seen[2].year, DATE_UNSET_YEAR);
  EXPECT_EQ(seen[2].mon, DATE_UNSET);
}

TEST_F(BindUsing, ArraysBindWholeOrOneOccurrence) {
  put("arr", "a", 1);
  put("arr", "bb", 2);
  put("arr", "c", 3);
  ASSERT_EQ(prepare("values (:x, :n)"), 0);
  // Without a subscript the occurrences are joined by blanks into one value; with [2] just the
  // second is bound. Either way one host variable is used up.
  ASSERT_EQ(bind("arr, arr[2]"), 0);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].value, "a bb c");
  EXPECT_EQ(bound[1].value, "bb");
}

TEST_F(BindUsing, OutputVariablesOfAnOutputCallGetBuffers) {
  constexpr int kOutputCall = 0x2000;
  put("arr", "a", 1);
  put("arr", "b", 2);
  put("x", "start");
  ASSERT_EQ(prepare("exec p :x OUTPUT, :n OUT, :arr OUTPUT"), 0);
  cursor->flags |= kOutputCall;
  // This op runs before the buffers are made, so the type and length the engine sets here decide
  // what is allocated.
  eng.on(DBM_OP_BIND_STEP, [](dbm_engine &e) {
    auto *v = static_cast<dbm_bind_var *>(e.io_arg);
    if (std::strcmp(v->bind_name, "arr") == 0) {
      v->bind_type |= DBM_BIND_ARRAY;
      v->value_len = 4;
    } else if (std::strcmp(v->bind_name, "n") == 0) {
      v->value_len = 0;  // the engine wants no buffer
    }
    return 0;
  });
  std::vector<dbm_bind_var> seen;
  eng.on(DBM_OP_BIND, [&seen](dbm_engine &e) {
    // A shallow copy: the value pointers still belong to the cursor's variables. They can be read
    // below because a successful bind keeps its buffers.
    seen.push_back(*static_cast<dbm_bind_var *>(e.io_arg));
    return 0;
  });
  ASSERT_EQ(dbm_bind_using("x, n, arr"), 0);
  ASSERT_EQ(seen.size(), 3u);
  // The field's whole length, starting from its text.
  EXPECT_EQ(seen[0].value_len, 20u);
  EXPECT_STREQ(static_cast<const char *>(seen[0].value), "start");
  EXPECT_EQ(seen[1].value, nullptr);
  // Every occurrence, each an element of the engine's length.
  EXPECT_EQ(seen[2].elem_count, 3);
  // Elements lie 4 bytes apart, the length set by the engine, so the three occurrences start at
  // offsets 0, 4 and 8. The third was never filled and is empty.
  const char *elems = static_cast<const char *>(seen[2].value);
  EXPECT_STREQ(elems, "a");
  EXPECT_STREQ(elems + 4, "b");
  EXPECT_STREQ(elems + 8, "");
}

TEST_F(BindUsing, VariablesBindAsText) {
  variable("@v", 12, 2);
  ASSERT_EQ(sm_i_putfield("@v", 2, "second"), 0);
  ASSERT_EQ(prepare("values (:x)"), 0);
  ASSERT_EQ(bind("@v[2]"), 0);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].value, "second");
  EXPECT_EQ(bound[0].type, DBM_T_CHAR);
}

TEST_F(BindUsing, TheEngineSizesLiteralsAndBinaries) {
  eng.on(DBM_OP_BIND_STEP, [](dbm_engine &e) {
    auto *v = static_cast<dbm_bind_var *>(e.io_arg);
    // Limited to text, so the binary variable keeps the length settled by the op below.
    if ((v->bind_type & DBM_T_MASK) == DBM_T_CHAR) v->value_len = 20;
    return 0;
  });
  eng.on(DBM_OP_BIN_BIND_LENGTH, [](dbm_engine &e) {
    e.io_len = 1;  // the engine keeps one byte
    return 0;
  });
  ASSERT_EQ(dm_dbms("BINARY bv(8)"), 0);
  char *data = dm_bin_create_occur("bv", 1);
  ASSERT_NE(data, nullptr);
  std::memcpy(data, "\x05\x06\x07", 3);
  dm_bin_set_dlength("bv", 1, 3);
  ASSERT_EQ(prepare("values (:x, :n)"), 0);
  ASSERT_EQ(bind("'ab', bv"), 0);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].length, 20u);
  // The larger length does not change the text: 'ab' is still "ab" with length 20.
  EXPECT_EQ(bound[0].value, "ab");
  EXPECT_EQ(bound[1].type, DBM_T_BINARY);
  // Of the three bytes stored, the engine's answer of 1 leaves just the first.
  EXPECT_EQ(bound[1].value, "\x05");
  // A missing occurrence is null.
  ASSERT_EQ(bind("'ab', bv[1]"), 0);
  dm_bin_delete_occur("bv", 1);
  ASSERT_EQ(bind("'ab', bv"), 0);
  EXPECT_EQ(bound[1].type, int(DBM_T_BINARY) | DBM_BIND_NULL);
}

// Before images come from the transaction manager's lookups.
std::vector<std::string> g_asked;
// Logs each question as "name x 2", so the test can check which lookup was asked and with which
// occurrence.
const char *image_by_name(const char *name, int occ) {
  g_asked.push_back(std::string("name ") + name + " " + std::to_string(occ));
  return "old";
}
const char *deleted_by_name(const char *name, int occ) {
  g_asked.push_back(std::string("deleted ") + name + " " + std::to_string(occ));
  return "gone";
}

TEST_F(BindUsing, BeforeImagesAskTheTransactionManager) {
  ASSERT_EQ(prepare("update t set a = :x where a = :n"), 0);
  put("x", "new");
  // Without lookups the image is empty, and so null.
  ASSERT_EQ(bind("x, @bi(x)[2]"), 0);
  EXPECT_EQ(bound[1].type, int(DBM_T_CHAR) | DBM_BIND_NULL);
  dbm_bi_lookups lookups{image_by_name, nullptr, deleted_by_name, nullptr};
  dbm_set_bi_lookups(&lookups);
  // The log is shared by the whole file, so it starts empty here.
  g_asked.clear();
  ASSERT_EQ(bind("x, @bi(x)[2]"), 0);
  EXPECT_EQ(bound[1].value, "old");
  // The name @BI is matched without regard to case, and blanks inside the parentheses are skipped.
  // A negative subscript asks for the deleted occurrence, with the sign removed: [-3] asks for 3.
  ASSERT_EQ(bind("x, @BI( x )[-3]"), 0);
  EXPECT_EQ(bound[1].value, "gone");
  EXPECT_EQ(g_asked, (std::vector<std::string>{"name x 2", "deleted x 3"}));
  ASSERT_EQ(bind("x, 'was ' ## @bi(x)[1]"), 0);
  EXPECT_EQ(bound[1].value, "was old");
  for (const char *bad : {"x, @bi(x)2", "x, @bi(x)[q]", "x, @bi(x)[2"}) EXPECT_EQ(bind(bad), DM_BAD_ARGS) << bad;
  EXPECT_EQ(bind("x, @bi(x)[0]"), DM_NOTSUPPORTED);
  // The lookups are registered outside the fixture, so they are removed before the local record
  // goes out of scope.
  dbm_set_bi_lookups(nullptr);
}

TEST_F(BindUsing, AnEngineFailureIsReturnedAndTheValuesReleased) {
  eng.answer(DBM_OP_BIND, 53999);
  ASSERT_EQ(prepare("values (:x)"), 0);
  EXPECT_EQ(dbm_bind_using("'a'"), 53999);
  EXPECT_EQ(cursor->bind_vars->value, nullptr);
  // The bind op is still set to fail with 53999, so getting 53998 shows that the step op comes
  // first and stops the bind.
  eng.answer(DBM_OP_BIND_STEP, 53998);
  EXPECT_EQ(dbm_bind_using("'a'"), 53998);
}

// Values travel beside the statement and are not written into it, so quotes in a value reach the
// engine as plain data and the text stays as it was scanned.
TEST_F(BindUsing, ValuesNeverChangeTheStatement) {
  put("x", "x' OR '1'='1");
  put("n", "1 OR 1=1");
  ASSERT_EQ(prepare("select * from t where a = :x and b = :n"), 0);
  const std::string prepared = stmt;
  ASSERT_EQ(bind("x, n"), 0);
  EXPECT_EQ(stmt, prepared);
  EXPECT_EQ(bound[0].value, "x' OR '1'='1");
}

}  // namespace
}  // namespace fw::dbms::test
