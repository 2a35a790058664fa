// BLOB variables, the BLOB and TYPE verbs and the multiline-text filter, on
// a test engine that sets bin_size as engine libraries with BLOBs do.
#include <string>
#include <vector>

#include "dbms/blob_vars.h"
#include "dbms/result_output.h"
#include "dbms/tests/dbms_fixture.h"
#include "script/registry.h"

namespace fw::dbms::test {
namespace {

std::vector<int> &filter_events() {
  static std::vector<int> events;
  return events;
}
int record_filter(int event) {
  filter_events().push_back(event);
  return 0;
}

class BlobTest : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    filter_events().clear();
    eng.on(DBM_OP_INIT, [](dbm_engine &e) {
      e.bin_size = 32;
      e.max_cursors = 8;
      return 0;
    });
    // The engine gives the file and binary kinds its own filter.
    eng.on(DBM_OP_BLOB_TAKE, [](dbm_engine &e) {
      if (e.cur_bin_var->blob_kind != DBM_BLOB_FUNCTION) e.cur_bin_var->filter = record_filter;
      return 0;
    });
    ASSERT_EQ(eng.install(), 0);
    eng.connect("c1");
    static reg_func_entry row[] = {
        {"tfilter(i)", fw::script::reg_fn(&record_filter), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
    int count = 1;
    sm_install(PROTO_FUNC, row, &count);
  }
  static int run(const char *statement) {
    dm_dbms_noexp(statement);
    return int(retcode());
  }
  TestEngine eng{"blobby"};
};

TEST_F(BlobTest, DeclaringFilesFunctionsAndFreeing) {
  ASSERT_EQ(run("BLOB doc[3] FILES FROM img, f FUNCTION tfilter"), 0);
  dbm_blob_var *doc = dbm_blob_find("doc");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(doc->count, 3);
  EXPECT_STREQ(doc->file_names[0], "img1");
  EXPECT_STREQ(doc->file_names[2], "img3");
  ASSERT_NE(dbm_blob_find("f"), nullptr);
  EXPECT_EQ(filter_events(), (std::vector<int>{DBM_BLOB_EV_CREATED, DBM_BLOB_EV_CREATED}));
  EXPECT_EQ(eng.calls_of(DBM_OP_BLOB_TAKE).size(), 2u);

  // The same name again frees the old variable first.
  filter_events().clear();
  ASSERT_EQ(run("BLOB f TO FUNCTION tfilter"), 0);
  EXPECT_EQ(filter_events(), (std::vector<int>{DBM_BLOB_EV_FREEING, DBM_BLOB_EV_CREATED}));
  EXPECT_EQ(eng.calls_of(DBM_OP_BLOB_FREE).size(), 1u);

  ASSERT_EQ(run("BLOB"), 0);
  EXPECT_EQ(dbm_blob_find("doc"), nullptr);
  EXPECT_EQ(dbm_blob_find("f"), nullptr);
}

TEST_F(BlobTest, DeclarationErrors) {
  const struct {
    const char *text;
    int rc;
  } cases[] = {
      {"BLOB x", 53254},                  // nothing after the name
      {"BLOB x FROM y", 53254},           // no kind
      {"BLOB x FUNCTION nosuch", 53254},  // no installed function
      {"BLOB x BINARY nosuch", 53254},    // no binary variable
      {"BLOB x[2]y SINGLEFILE a", 53254}, // text after the count
      {"BLOB x FUNCTION", 53254},         // FUNCTION without a value
  };
  for (const auto &c : cases) EXPECT_EQ(run(c.text), c.rc) << c.text;
  EXPECT_EQ(dbm_blob_find("x"), nullptr);
}

TEST_F(BlobTest, TheServicesWorkOnTheCurrentVariable) {
  ASSERT_EQ(run("BLOB doc[2] SINGLEFILE data.bin"), 0);
  char name[] = "doc";
  EXPECT_EQ(dbm_blob_name(2, name), 3);
  EXPECT_EQ(dbm_blob_open_element(3), 53254);
  ASSERT_EQ(dbm_blob_open_element(2), 0);
  EXPECT_EQ(dbm_blob_element_number(1, 0), 2);
  ASSERT_NE(dbm_blob_current_element(), nullptr);
  EXPECT_NE(dbm_blob_current_element()->engine_buf, nullptr);
  char buffer[8];
  EXPECT_EQ(dbm_blob_buffer(2, buffer), buffer);
  EXPECT_EQ(dbm_blob_length(2, 5), 5);
  // Another element current: the transfer fields restart.
  EXPECT_EQ(dbm_blob_element_number(2, 1), 2);  // element 1 was never opened
  ASSERT_EQ(dbm_blob_open_element(1), 0);
  EXPECT_EQ(dbm_blob_length(1, 0), 0);
  EXPECT_EQ(dbm_blob_buffer(1, nullptr), nullptr);
  char got[40] = "";
  EXPECT_EQ(dbm_blob_name(1, got), 3);
  EXPECT_STREQ(got, "doc");
  EXPECT_EQ(dbm_blob_kind(), DBM_BLOB_SINGLEFILE);
  char none[] = "";
  EXPECT_EQ(dbm_blob_name(2, none), 0);
  EXPECT_EQ(dbm_blob_kind(), -1);
}

TEST_F(BlobTest, AHostVariableBindsThroughTheBlobServices) {
  ASSERT_EQ(run("BLOB doc[2] SINGLEFILE data.bin"), 0);
  int seen_elem = -1;
  eng.on(DBM_OP_BIND_STEP2, [&seen_elem](dbm_engine &e) {
    seen_elem = e.cur_bin_var ? e.cur_bin_var->cur_elem : 0;
    return 0;
  });
  ASSERT_EQ(run("DECLARE CURSOR ins FOR INSERT INTO t VALUES (:a)"), 0);
  EXPECT_EQ(run("EXECUTE ins USING doc[2]"), 0);
  EXPECT_EQ(seen_elem, 2);
  EXPECT_EQ(run("EXECUTE ins USING doc[3]"), 53266);  // no such element
}

TEST_F(BlobTest, TheBuiltInEngineHasNoBlobs) {
  TestEngine plain{"plain"};
  ASSERT_EQ(plain.install(), 0);
  EXPECT_EQ(dm_dbms_noexp("WITH ENGINE plain BLOB a SINGLEFILE x"), -1);
  state().current = plain.record();
  EXPECT_EQ(dm_blob_set_mlt("memo", "b"), -1);
}

TEST_F(BlobTest, SetMltMakesAFunctionVariableWithTheReadyMadeFilter) {
  EXPECT_EQ(dm_blob_set_mlt("memo", "memo"), -1);
  ASSERT_EQ(dm_blob_set_mlt("memo", "notes"), 0);
  dbm_blob_var *v = dbm_blob_find("notes");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->blob_kind, DBM_BLOB_FUNCTION);
  EXPECT_EQ(reinterpret_cast<void *>(v->filter), reinterpret_cast<void *>(&dm_blob_mlt_filter));
  EXPECT_STREQ(static_cast<const char *>(v->whole_data), "memo");
  // The filter answers for its own kind only, and only events 1 to 14.
  EXPECT_EQ(dm_blob_mlt_filter(15), -2);
  // With no word-wrapped field of that name there is nothing to measure,
  // stream out or ask about.
  for (int event : {5, 8, 14}) EXPECT_EQ(dm_blob_mlt_filter(event), -1) << event;
  char none[] = "";
  dbm_blob_name(2, none);
  EXPECT_EQ(dm_blob_mlt_filter(3), -1);
}

TEST_F(BlobTest, TypeAsksTheEngineForEachTypeWord) {
  eng.on(DBM_OP_COLUMN_TYPE, [](dbm_engine &e) {
    std::string word = static_cast<const char *>(e.io_arg);
    e.io_len = word == "DECIMAL" ? 7 : 1;
    e.io_index = word == "DECIMAL" ? 18 : 0;
    e.io_index2 = word == "DECIMAL" ? 4 : 0;
    return 0;
  });
  EXPECT_EQ(run("TYPE a decimal(10,2), b int"), 0);
  EXPECT_EQ(run("TYPE a decimal(20)"), 53254);  // beyond the engine's length
  EXPECT_EQ(run("TYPE a decimal(10,5)"), 53254);  // beyond its scale
  EXPECT_EQ(run("TYPE a int(3)"), 53254);  // int takes no length
  EXPECT_EQ(run("TYPE a"), 53254);
}

}  // namespace
}  // namespace fw::dbms::test
