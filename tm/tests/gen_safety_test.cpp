// What users type reaches the database as bound values: quotes and SQL in a
// search field or a data field change no statement. Runs the generated
// statements against the built-in engine.
#include <cstdio>
#include <string>
#include <vector>

#include "dbms/dbms.h"
#include "dbms/sqlengine/trn_internal.h"
#include "dbms/trn_driver.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/os/os.h"
#include "script/registry.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// Sends generated statements to the built-in trn engine to show that typed text with quotes or SQL
// in it is stored and found unchanged. SetUp creates a new database file with tables t and notes;
// the tests lay a table view over notes, load its columns and work through dm_exec_sql. Results
// are read back from the fields and from the manager's row count and return code. Of the two texts
// here, one holds a single quote, and the other would close a string and drop t if it were pasted
// into a statement.
const char *const kTyped[] = {"O'Brien", "x'); DROP TABLE t; --"};

class GenSafety : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    // Has to follow GenTest::SetUp, which installs the recording sink.
    gen().statement_sink = nullptr;  // the real database manager
    s_->name_index_count = -1;       // fields found by name without an index
    trn_engine_reset();
    fw::dbms::trn::driver_reset();
    ASSERT_EQ(dm_dbi_init(), 0);
    ASSERT_EQ(dm_init("trn", reinterpret_cast<void *>(&trn_support), 0, nullptr), 0);
    // Six random bytes give 12 hex digits, so that test runs at the same time do not share a
    // database file.
    unsigned char bytes[6] = {};
    rt_random_bytes(bytes, sizeof bytes);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3], bytes[4],
                  bytes[5]);
    path_ = std::string(fw::os::temp_dir()) + "/tmg" + hex + ".db";
    // The file is created over a short-lived connection to '@SYSTEM', closed before c1 opens the
    // new database for the generated statements.
    ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
    ASSERT_EQ(run("RUN CREATE DATABASE '" + path_ + "'"), 0);
    ASSERT_EQ(run("CLOSE CONNECTION sys"), 0);
    ASSERT_EQ(run("WITH ENGINE trn DECLARE CONNECTION c1 WITH DATABASE='" + path_ + "'"), 0);
    ASSERT_EQ(run("RUN CREATE TABLE t (n INTEGER)"), 0);
    ASSERT_EQ(run("RUN CREATE TABLE notes (id INTEGER, note CHAR(40))"), 0);
  }
  void TearDown() override {
    // Connections are closed before the engine is reset and the file removed.
    run("CLOSE_ALL_CONNECTIONS");
    GenTest::TearDown();
    trn_engine_reset();
    fw::dbms::trn::driver_reset();
    std::remove(path_.c_str());
    size_t slash = path_.rfind('/');
    // For /tmp/tmgX.db this removes /tmp/j0tmgX.db and /tmp/j1tmgX.db.
    for (const char *j : {"j0", "j1"}) std::remove((path_.substr(0, slash + 1) + j + path_.substr(slash + 1)).c_str());
  }
  static int run(const std::string &statement) {
    dm_dbms_noexp(statement.c_str());
    // The status is taken from the manager's return code variable, not from the call itself.
    return int(dbm_var_int(DBM_VAR_RETCODE, 1));
  }
  // A member array wide enough for the typed texts.
  fld_record *wide(obj_table_view *t, const char *name, const Props &props) {
    fld_record *f = fwtest::add_field(s_, 2, col_, 40, 5, name);
    // 40 columns of field and one of gap, so that neighbours on the line do not overlap.
    col_ += 41;
    EXPECT_NE(fld_make_scrolling(f, 30, 0, 1), nullptr);
    set(&f->ext, props);
    EXPECT_EQ(tv_add_member(t, f), 0);
    return f;
  }
  std::string path_;
};

TEST_F(GenSafety, TypedValuesAreBoundAndStoredUnchanged) {
  obj_table_view *n = table("n", "notes", {{DM_PKEY, "id"}, {DM_UPDATABLE, "Yes"}});
  fld_record *note = wide(n, "note", {{DM_COLUMN, "note"}, {DM_INSELECT, "y"}, {DM_ININSERT, "y"},
                                      {DM_INWHERE, "y"}});
  fld_record *id = wide(n, "id", {{DM_COLUMN, "id"}, {DM_INSELECT, "y"}, {DM_ININSERT, "y"}});
  tm_tv_info *r = record("n");
  ASSERT_EQ(rd_nonselect_info("n", r, nullptr), 0);
  // Saved from data fields.
  for (int i = 0; i < 2; ++i) {
    put(id, i + 1, std::to_string(i + 1).c_str());
    put(note, i + 1, kTyped[i]);
  }
  // Declared once and executed twice; r->occ picks the row whose values are bound.
  ASSERT_EQ(dm_exec_sql(DECLARE_INSERT, "ins"), 0);
  for (int occ : {1, 2}) {
    r->occ = occ;
    ASSERT_EQ(dm_exec_sql(EXEC_INSERT, "ins"), 0) << occ;
  }
  // Searched for from the search field.
  for (int i = 0; i < 2; ++i) {
    // The inserted values are wiped first, so the id read back below can only come from the fetch.
    for (int occ = 1; occ <= 3; ++occ) {
      put(id, occ, "");
      put(note, occ, "");
    }
    put(note, 1, kTyped[i]);
    r->occ = 1;
    ASSERT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
    ASSERT_EQ(dm_exec_sql(BUILD_SELECT, "sel"), 0);
    for (const std::string &statement : slot())
      EXPECT_EQ(statement.find(kTyped[i]), std::string::npos) << "the value is not written into " << statement;
    EXPECT_EQ(dm_exec_sql(PERFORM_SELECT, "sel"), 0);
    // Two rows are stored and exactly one may match: the quote must neither end the text nor widen
    // the search. The id then tells which row it was.
    EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 1) << kTyped[i];
    EXPECT_EQ(get(id, 1), std::to_string(i + 1));
    EXPECT_EQ(get(note, 1), kTyped[i]);
  }
  int rc = run("SQL SELECT n FROM t");
  EXPECT_TRUE(rc == 0 || rc == 53256) << rc << ": the table is still there";
}

// 9 differs from the 0 of a declaration that succeeds, so the two results can be told apart.
int exit_handler(const char *) { return 9; }

// A handler that answers nonzero during a generated statement decides the
// result of the operation, not the statement's own status.
TEST_F(GenSafety, HandlerResultIsTheResultOfTheOperation) {
  table("n", "notes", {{DM_PKEY, "id"}, {DM_UPDATABLE, "Yes"}});
  wide(tm_find_object("n"), "id", {{DM_COLUMN, "id"}, {DM_INSELECT, "y"}, {DM_ININSERT, "y"}});
  tm_tv_info *r = record("n");
  ASSERT_EQ(rd_nonselect_info("n", r, nullptr), 0);
  // Run once without a handler, to show that the declaration succeeds by itself.
  EXPECT_EQ(dm_exec_sql(DECLARE_INSERT, "ins"), 0);
  reg_func_entry rows[] = {{"gen_on_exit", fw::script::reg_fn(exit_handler), REG_IMPL_NATIVE, 0, 0, 0}};
  int count = 1;
  // The function has to be installed before ONEXIT can name it.
  ASSERT_NE(sm_install(CONTROL_FUNC, rows, &count), nullptr);
  run("ONEXIT CALL gen_on_exit");
  EXPECT_EQ(dm_exec_sql(DECLARE_INSERT, "ins"), 9);
  // Without a CALL, ONEXIT takes the handler away, and the same declaration answers 0 again.
  run("ONEXIT");
  EXPECT_EQ(dm_exec_sql(DECLARE_INSERT, "ins"), 0);
}

}  // namespace
}  // namespace fw::tm::test
