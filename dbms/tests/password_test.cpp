// A password in a statement never leaves the manager in the clear: not
// through the trace, the boxes, handler calls, the event hook or
// dm_getdbitext.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

std::vector<std::string> g_texts;  // every text that left, wherever it went

int remember_event(const char *verb, const char *statement, const char *, int) {
  g_texts.emplace_back(statement ? statement : "");
  return 0;
}

// A script handler that keeps the statement it gets and the one it asks
// the manager for.
int keep_text(const char *text) {
  g_texts.emplace_back(text ? text : "(null)");
  return 0;
}
const char *const kOnEntry =
    "proc on_entry\n"
    "  parms statement\n"
    "  call keep_text(statement)\n"
    "  call keep_text(dm_getdbitext())\n"
    "  return 0\n";

class Passwords : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    g_texts.clear();
    ASSERT_EQ(trn.install(), 0);
    trn.connect("tc");
    reg_func_entry rows[] = {{"ev(s,s,s,i)", fw::script::reg_fn(remember_event), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
                             {"keep_text(s)", fw::script::reg_fn(keep_text), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
    int count = 2;
    ASSERT_NE(sm_install(PROTO_FUNC, rows, &count), nullptr);
    ASSERT_EQ(dm_set_onevent("ev"), 0);
    ASSERT_EQ(dm_dbms("ONENTRY VORL on_entry"), 0);
    ASSERT_EQ(sm_d_vorlpublic(kOnEntry, 0, "entry_handler"), 0);
    dbm_set_tran_trace(1);
    g_texts.clear();
    shown().trace.clear();
  }
  // Every copy of the statement the run let out.
  std::vector<std::string> everything() {
    std::vector<std::string> all = g_texts;
    for (auto &t : shown().trace) all.push_back(t.second);
    for (auto &b : shown().boxes) all.push_back(b);
    for (auto &e : shown().errors) all.push_back(e);
    return all;
  }
  void expect_hidden(const char *secret) {
    auto all = everything();
    EXPECT_GE(all.size(), 6u);
    for (const std::string &t : all) EXPECT_EQ(t.find(secret), std::string::npos) << t;
  }
  TestEngine trn{"trn"};
};

TEST_F(Passwords, DeclareConnectionWithForm) {
  dm_dbms("DECLARE CONNECTION c2 WITH USER=scott, PASSWORD=tiger7, DATABASE=db");
  expect_hidden("tiger7");
  bool masked = false;
  for (const std::string &t : everything())
    masked |= t.find("PASSWORD=******, DATABASE=db") != std::string::npos;
  EXPECT_TRUE(masked);
}

TEST_F(Passwords, DeclareConnectionAfterAPrefix) {
  dm_dbms("ENGINE trn DECLARE CONNECTION c2 WITH PASSWORD='a b'");
  expect_hidden("a b");
  shown() = Seen{};
  g_texts.clear();
  dm_dbms("WITH ENGINE trn DECLARE c3 CONNECTION FOR PASSWORD zz9");
  expect_hidden("zz9");
}

TEST_F(Passwords, DeclareConnectionForFormWithQuotes) {
  dm_dbms("declare c2 connection for user scott password 'tiger 7' database db");
  expect_hidden("tiger 7");
  ASSERT_FALSE(shown().errors.empty());
  EXPECT_NE(shown().errors[0].find("password '*******' database"), std::string::npos);
}

TEST_F(Passwords, APasswordFromAFieldIsMaskedAfterExpansion) {
  variable("@pw", 20);
  sm_n_putfield("@pw", "fromfield");
  dm_dbms("DECLARE CONNECTION c2 WITH PASSWORD=:@pw");
  expect_hidden("fromfield");
}

TEST_F(Passwords, AStretchTheVerbNotesIsMaskedExactly) {
  // The connection verb notes where the value stood; the error box shows
  // asterisks in place of exactly those characters.
  trn.on(DBM_OP_EXEC_IMMEDIATE, [](dbm_engine &) {
    dbm_note_password(int(std::strlen("RUN set secret ")), 5);  // within the statement text
    return DM_ABORTED;
  });
  trn.record()->caps |= DBM_CAP_EXEC_IMMEDIATE;
  dm_dbms("RUN set secret hello now");
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_NE(shown().errors[0].find("set secret ***** now"), std::string::npos);
  EXPECT_EQ(g_texts.back(), "RUN set secret ***** now");  // the event hook, after the run
  // The engine itself ran the real text.
  EXPECT_EQ(trn.calls_of(DBM_OP_EXEC_IMMEDIATE)[0].arg, "set secret hello now");
}

const dbm_keyword kOtherOptions[] = {{"SECRETWORD", 0}};

TEST_F(Passwords, AWordOnlyAnotherEngineTakesForAnOptionIsMasked) {
  // Before the statement runs its engine is not known: a value that some
  // other engine would read as an option word is masked all the same.
  TestEngine other{"other"};
  other.on(DBM_OP_INIT, [](dbm_engine &e) {
    e.conn_opts = kOtherOptions;
    e.conn_opt_count = 1;
    return 0;
  });
  ASSERT_EQ(other.install(), 0);
  shown() = Seen{};
  g_texts.clear();
  dm_dbms("WITH ENGINE trn DECLARE CONNECTION c2 FOR PASSWORD SECRETWORD");
  expect_hidden("SECRETWORD");
}

TEST_F(Passwords, OtherStatementsAreLeftAlone) {
  dm_dbms("FOO password is not an option here");
  bool seen_text = false;
  for (const std::string &t : everything()) seen_text |= t.find("not an option here") != std::string::npos;
  EXPECT_TRUE(seen_text);
}

}  // namespace
}  // namespace fw::dbms::test
