// Transactions and the runtime records of their table views: finding and
// freeing them, the current link, the tracking mode, the saved context and
// the mode and model of a transaction.
#include <cstring>
#include <string>

#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "executive/window_stack.h"
#include "screen/tests/screen_fixture.h"
#include "tm/tests/tm_screen_fixture.h"

namespace fw::tm::test {
namespace {

// Runs the transaction manager's record code against a real screen. Tests place table views and
// link fields on it, open a transaction, and let get_tv make a runtime record the first time a
// table view is named. That record hangs on the transaction's list and is also reachable through a
// node on the table view object, so freeing has to clear both. Most calls act on the current
// transaction and its current table view, so tests set state().current and current_tv first.
class Records : public TmScreenTest {
 protected:
  obj_table_view *tv(const char *name) {
    // The name is kept as an ED_NAMED edit on the object, and get_tv finds the table view by that
    // text.
    obj_table_view *t = tv_new(s_, nullptr);
    ext_edit_set_str(obj_ext_of(t), ED_NAMED, name);
    return t;
  }
  fld_record *link(const char *parent, const char *child, const char *type) {
    // Each call takes the next row, so several links made in one test do not share a position.
    fld_record *f = fwtest::add_field(s_, row_++, 10, 1, 1, nullptr, WT_LINK);
    // tm_prop_append returns the occurrence it stored; a new field has no record of this number
    // yet, hence 0.
    EXPECT_EQ(tm_prop_append(&f->ext, DM_PTABLE, parent), 0);
    EXPECT_EQ(tm_prop_append(&f->ext, DM_CHTABLE, child), 0);
    // A null type leaves the link without any DM_LTYPE record, the case that sm_tm_set_cur_link
    // reports as DM_TM_BAD_LINK.
    if (type) { EXPECT_EQ(tm_prop_append(&f->ext, DM_LTYPE, type), 0); }
    return f;
  }
  // An error (debugger-hook sub-code 2) naming the message was reported.
  bool reported(int message) {
    // The trace keeps growing until it is cleared, so a test that wants to tie a report to one
    // call must clear it before that call.
    for (auto &[code, text] : s().traced)
      if (code == 2 && text.find(sm_msg_get(message)) != std::string::npos) return true;
    return false;
  }
  // Gives null when the object carries no extension of type 7, which is how the tests see that a
  // node has been removed.
  static tm_tv_node *node(void *object) { return reinterpret_cast<tm_tv_node *>(ext_find(obj_ext_of(object), 7)); }
  int row_ = 0;
};

TEST_F(Records, TransactionsAreFoundByTheirExactName) {
  transaction("orders");
  EXPECT_EQ(sm_tm_find_transaction("orders"), state().current);
  EXPECT_EQ(sm_tm_find_transaction("Orders"), nullptr);
  EXPECT_EQ(sm_tm_find_transaction("other"), nullptr);
  // An unknown name is an ordinary answer of null; only a missing name, null or empty, is reported
  // as an error.
  EXPECT_TRUE(s().traced.empty());
  // The cast gives both elements the type const char *; with a bare nullptr the list would have no
  // single type and would not compile.
  for (const char *none : {static_cast<const char *>(nullptr), ""}) {
    s().traced.clear();
    EXPECT_EQ(sm_tm_find_transaction(none), nullptr);
    EXPECT_TRUE(reported(DM_NO_NAME));
  }
}

// A record copies its hook and model names when it is made. A table view's own DM_TRAN_MODEL wins
// over the transaction's model: B gets "b_model", while A, having none, gets "tran_model".
TEST_F(Records, ARecordIsMadeOnFirstUseWithItsPropertiesAndANodeOnTheObject) {
  tm_transaction *t = transaction();
  fw::tm::copy_name(t->model_name, "tran_model");
  obj_table_view *a = tv("A");
  obj_table_view *b = tv("B");
  ASSERT_EQ(tm_prop_append(obj_ext_of(a), DM_HOOK_FN, "a_hook"), 0);
  ASSERT_EQ(tm_prop_append(obj_ext_of(b), DM_TRAN_MODEL, "b_model"), 0);
  // These two must make no record, since A is expected below to head the list.
  EXPECT_EQ(get_tv(""), nullptr);
  EXPECT_EQ(get_tv(nullptr), nullptr);
  tm_tv_info *ra = get_tv("A");
  ASSERT_NE(ra, nullptr);
  EXPECT_EQ(get_tv("A"), ra);
  EXPECT_EQ(ra->current_occ, 1);
  EXPECT_EQ(ra->tracking, TM_TRACK_NONE);
  // -1 means that no tracking mode is saved; 0 cannot serve for that because it is a mode itself.
  EXPECT_EQ(ra->saved_tracking, -1);
  EXPECT_EQ(ra->transaction, t);
  EXPECT_EQ(ra->tv_object, a);
  EXPECT_STREQ(ra->hook_name, "a_hook");
  EXPECT_STREQ(ra->model_name, "tran_model");
  // The first record serves the transaction; later nodes point at it.
  EXPECT_EQ(t->serving_tv, ra);
  tm_tv_info *rb = get_tv("B");
  EXPECT_STREQ(rb->model_name, "b_model");
  EXPECT_STREQ(rb->hook_name, "");
  // Records are linked in the order of first use, A and then B.
  EXPECT_EQ(t->tv_list, ra);
  EXPECT_EQ(ra->next, rb);
  ASSERT_NE(node(b), nullptr);
  EXPECT_EQ(node(b)->record, rb);
  EXPECT_EQ(node(b)->serving, ra);
  EXPECT_EQ(tm_tv_info_of_object(a), ra);
  // A name with no table view still gets a record, of no object.
  tm_tv_info *rx = get_tv("X");
  ASSERT_NE(rx, nullptr);
  EXPECT_EQ(rx->tv_object, nullptr);
}

// A table view object has one node of this kind, pointing at the record made last. Removal
// therefore has to compare the node's record with the one being freed, or it would cut off another
// transaction's record.
TEST_F(Records, RemovingTheRecordsTakesOnlyTheirOwnNodes) {
  obj_table_view *a = tv("A");
  obj_table_view *b = tv("B");
  tm_transaction *first = transaction("first");
  get_tv("A");
  get_tv("B");
  // Set so that the removal has a current table view to clear; a pointer left here would refer to
  // a freed record.
  first->current_tv = first->tv_list;
  // A second transaction uses B last: its node stays when the first goes.
  tm_transaction *second = transaction("second");
  // Using B under the second transaction makes a second record and points B's node at it.
  tm_tv_info *rb2 = get_tv("B");
  // sm_tm_rm_tvlist takes no argument and works on the current transaction, so the first one is
  // made current again.
  state().current = first;
  EXPECT_EQ(sm_tm_rm_tvlist(), 0);
  EXPECT_EQ(first->tv_list, nullptr);
  EXPECT_EQ(first->current_tv, nullptr);
  EXPECT_EQ(first->serving_tv, nullptr);
  EXPECT_EQ(node(a), nullptr);
  ASSERT_NE(node(b), nullptr);
  EXPECT_EQ(node(b)->record, rb2);
  // Freeing the current transaction unlinks it and leaves none current.
  int status = 0, msg = 0;
  std::string text;
  // The outcome is stored in the transaction itself, so freeing has to hand status, message number
  // and text to the caller. The pointer first must not be used after that call.
  first->status = 4;
  first->msg = 77;
  ASSERT_TRUE(fw::tm::set_heap_text(&first->msg_text, "done"));
  tm_free_transaction(&status, &msg, &text);
  EXPECT_EQ(status, 4);
  EXPECT_EQ(msg, 77);
  EXPECT_EQ(text, "done");
  EXPECT_EQ(state().current, nullptr);
  EXPECT_EQ(state().transactions, second);
  EXPECT_EQ(second->next, nullptr);
  // No transaction: nothing to do.
  EXPECT_EQ(sm_tm_rm_tvlist(), 0);
}

TEST_F(Records, TheCurrentLinkSetsTheParentAndWhetherItIsAServerLink) {
  tv("A");
  tv("B");
  transaction();
  tm_tv_info *ra = get_tv("A");
  tm_tv_info *rb = get_tv("B");
  // The link is written to the current table view's record, so B, the child, has to be current.
  state().current->current_tv = rb;
  struct Case {
    const char *parent, *type;
    bool server, reported;
  } cases[] = {
      {"A", "srv", true, false}, {"A", "SRV", true, false}, {"A", "seq", false, false},
      {"A", nullptr, false, true}, {"C", "srv", true, false},
  };
  for (const Case &c : cases) {
    s().traced.clear();
    // 99 is a marker: finding it afterwards shows that a link without a type left the kind
    // unwritten, although the link and the parent were still set.
    rb->link_kind = 99;
    fld_record *l = link(c.parent, "B", c.type);
    sm_tm_set_cur_link(l);
    EXPECT_EQ(tm_current_link(), l) << c.parent;
    // The parent is looked up among the existing records. A has one; C has none, so the link with
    // parent C is accepted without a report and leaves the parent null.
    EXPECT_EQ(rb->parent, std::strcmp(c.parent, "A") == 0 ? ra : nullptr) << c.parent;
    if (c.reported) {
      EXPECT_EQ(rb->link_kind, 99);
      EXPECT_TRUE(reported(DM_TM_BAD_LINK));
    } else {
      // Kind 0 is a server link. The type is compared without regard to case, so "srv" and "SRV"
      // both give 0.
      EXPECT_EQ(rb->link_kind == 0, c.server) << (c.type ? c.type : "-");
      EXPECT_TRUE(s().traced.empty());
    }
  }
  sm_tm_set_cur_link(nullptr);
  EXPECT_EQ(rb->link, nullptr);
  EXPECT_EQ(rb->parent, nullptr);
  EXPECT_EQ(sm_tm_inquire(TM_LINK), rb->link_kind);
}

TEST_F(Records, TrackingModesAreSavedOnceAndRestoredOnce) {
  EXPECT_EQ(tm_tracking_mode(-1), 0);  // nothing current: nothing done
  transaction();
  tm_tv_info *v = table_view("A");
  // Each step starts from the state the one before it left, so their order matters. Mode 2 sets
  // tracking; -1 saves that 2 and sets tracking to 1; 0 overwrites both values; -2 then restores
  // 0, not 2, and empties the slot to -1. Modes 3 and -3 return -1 and change nothing.
  struct Step {
    int mode, rc, tracking, saved;
  } steps[] = {
      {2, 0, 2, -1},   {-2, -1, 2, -1},  // nothing saved to restore
      {-1, 0, 1, 2},   {-1, -1, 1, 2},   // one save at a time
      {0, 0, 0, 0},                       // a set while saved goes to both
      {-2, 0, 0, -1},  {3, -1, 0, -1}, {-3, -1, 0, -1},
  };
  for (const Step &st : steps) {
    EXPECT_EQ(tm_tracking_mode(st.mode), st.rc) << st.mode;
    EXPECT_EQ(v->tracking, st.tracking) << st.mode;
    EXPECT_EQ(v->saved_tracking, st.saved) << st.mode;
  }
}

TEST_F(Records, AContextPutsBackTheTableViewItsOccurrenceLinkAndScope) {
  tv("A");
  tv("B");
  tm_transaction *t = transaction();
  fld_record *l = link("A", "B", "seq");
  tm_tv_info *rb = get_tv("B");
  get_tv("A");
  t->current_tv = rb;
  rb->occ = 7;
  sm_tm_set_cur_link(l);
  t->scope = 3;
  tm_context saved;
  tm_save_context(&saved);
  EXPECT_STREQ(saved.name, "B");
  // Making A current first sends the next store to A's record: its occurrence becomes 2 while B
  // keeps 7. B's own fields are changed directly below.
  sm_tm_curinfo_store(TM_TV_NAME, "A", 0);
  sm_tm_curinfo_store(TM_OCC, nullptr, 2);
  sm_tm_set_cur_link(nullptr);
  rb->occ = 1;
  rb->link = nullptr;
  t->scope = 1;
  tm_restore_context(&saved);
  EXPECT_EQ(t->current_tv, rb);
  EXPECT_EQ(rb->occ, 7);
  EXPECT_EQ(rb->link, l);
  EXPECT_EQ(t->scope, 3);
  // Restoring goes back to B but does not undo what was stored in A meanwhile.
  EXPECT_EQ(get_tv("A")->occ, 2);
  // With none current only the scope is kept and put back.
  t->current_tv = nullptr;
  tm_save_context(&saved);
  EXPECT_STREQ(saved.name, "");
  // The saved name is empty, so restoring must drop B again even though it became current after
  // the save, and turn scope 5 back into 3.
  t->current_tv = rb;
  t->scope = 5;
  tm_restore_context(&saved);
  EXPECT_EQ(t->current_tv, nullptr);
  EXPECT_EQ(t->scope, 3);
}

TEST_F(Records, ModesOutsideTheRangeOrWithoutATransactionAreRefused) {
  // -6 means there is no transaction, -7 a mode outside 0 to 4.
  EXPECT_EQ(sm_tm_set_mode_defer(2), -6);
  EXPECT_EQ(sm_tm_set_mode(2), -6);
  EXPECT_EQ(tm_current_mode(), 0);
  tm_transaction *t = transaction();
  // A refused mode leaves the old one in place, here still unset; setting the mode it already has
  // succeeds.
  struct Case {
    int mode, rc, after;
  } cases[] = {{-1, -7, TM_MODE_UNSET}, {5, -7, TM_MODE_UNSET}, {2, 0, 2}, {2, 0, 2}, {0, 0, 0}, {4, 0, 4}};
  for (const Case &c : cases) {
    EXPECT_EQ(sm_tm_set_mode(c.mode), c.rc) << c.mode;
    EXPECT_EQ(t->mode, c.after) << c.mode;
  }
  EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), 4);
  EXPECT_EQ(sm_tm_set_mode_defer(1), 0);
  EXPECT_EQ(tm_current_mode(), 1);
}

TEST_F(Records, TheModelComesFromTheScreenElseFromTheEngine) {
  tm_transaction *t = transaction();
  fw::tm::copy_name(t->model_name, "old");
  ASSERT_EQ(sm_tm_get_model(), 0);
  // Without a model property on the screen the engine's name replaces "old"; asking the engine for
  // it keeps the test free of a fixed name.
  EXPECT_STREQ(t->model_name, dbm_model_func_name(nullptr));
  ASSERT_EQ(tm_prop_append(&s_->ext, DM_TRAN_MODEL, "screen_model"), 0);
  ASSERT_EQ(sm_tm_get_model(), 0);
  EXPECT_STREQ(t->model_name, "screen_model");
  // A property record can hold 32 characters, so the put succeeds and it is sm_tm_get_model that
  // refuses. The name is not cut, and the earlier model stays.
  const std::string too_long(32, 'm');
  ASSERT_EQ(tm_prop_put(&s_->ext, DM_TRAN_MODEL, too_long.c_str(), 0), 0);
  EXPECT_EQ(sm_tm_get_model(), -1);
  EXPECT_STREQ(t->model_name, "screen_model");
}

}  // namespace
}  // namespace fw::tm::test

namespace fw::tm::test {
namespace {

TEST_F(Records, KeysReachTheParentAndServingRecordsAndKeepTheirShapes) {
  tv("A");
  tv("B");
  tm_transaction *t = transaction();
  tm_tv_info *ra = get_tv("A");
  tm_tv_info *rb = get_tv("B");
  t->current_tv = rb;
  // The keys for the parent need this link: it is what sets rb->parent to A's record.
  sm_tm_set_cur_link(link("A", "B", "srv"));
  ASSERT_EQ(rb->parent, ra);
  // The parent's current occurrence is read and written through key 19.
  ra->current_occ = 3;
  EXPECT_EQ(sm_tm_inquire(TM_PARENT_OCC), 3);
  EXPECT_EQ(sm_tm_curinfo_store(TM_PARENT_OCC, nullptr, 6), 0);
  EXPECT_EQ(ra->current_occ, 6);
  EXPECT_STREQ(sm_tm_pinquire(TM_PARENT_NAME), "A");
  // The serving table view: key 14 sets the current one's, key 13 the transaction's.
  EXPECT_EQ(sm_tm_curinfo_store(TM_SV_NAME, "A", 0), 0);
  EXPECT_EQ(rb->server, ra);
  EXPECT_STREQ(sm_tm_pinquire(TM_SV_NAME), "A");
  // C is no table view on this screen, yet the store succeeds and replaces A as the transaction's
  // serving record.
  EXPECT_EQ(sm_tm_curinfo_store(TM_SV_NAME_CREATE, "C", 0), 0);
  ASSERT_NE(t->serving_tv, nullptr);
  EXPECT_STREQ(t->serving_tv->name, "C");
  // Keys of no value, and stores the engine refuses.
  int n = 0;
  for (int key : {int(TM_TV_FIELD_NO), int(TM_TRANS_MODEL), 32}) {
    EXPECT_EQ(sm_tm_curinfo_get(key, nullptr, 0, &n), -19) << key;
    EXPECT_EQ(sm_tm_curinfo_store(key, nullptr, 1), -19) << key;
  }
  // These names can be read but not stored: a store returns -1, unlike the -19 of the keys above,
  // which have no value at all.
  for (int key : {int(TM_PARENT_NAME), int(TM_HOOK), int(TM_TRANS_MODEL_NAME), int(TM_PREVIOUS_HOOK)})
    EXPECT_EQ(sm_tm_curinfo_store(key, "x", 0), -1) << key;
  // Flags read as 0 or 1; the in-use key keeps only its bits.
  for (int key : {int(TM_FULL), int(TM_SUPPRESS_MODE_CHANGE), int(TM_XA_TRANSACTION_BEGUN), int(TM_SV_SEL_COUNT)}) {
    // 7 is stored but 1 is read back, since any nonzero value counts as set.
    EXPECT_EQ(sm_tm_curinfo_store(key, nullptr, 7), 0) << key;
    EXPECT_EQ(sm_tm_inquire(key), 1) << key;
  }
  // Of the 0xFF only the three in-use bits survive.
  EXPECT_EQ(sm_tm_curinfo_store(TM_HOOK_IN_USE, nullptr, 0xFF), 0);
  EXPECT_EQ(sm_tm_inquire(TM_HOOK_IN_USE), TM_MODEL_IN_USE | TM_UHOOK_IN_USE | TM_COMMON_IN_USE);
  EXPECT_EQ(sm_tm_inquire(TM_CANCEL_ON_DISCARD), 1);
  EXPECT_EQ(sm_tm_iset(TM_LINK, 1), -1);
  // With no table view current, view keys read as nothing and stores do nothing.
  t->current_tv = nullptr;
  EXPECT_EQ(sm_tm_inquire(TM_OCC), 0);
  // The answer is an empty text, not null, so callers can use it as a string.
  EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "");
  EXPECT_EQ(sm_tm_iset(TM_OCC, 4), -2);  // the read-back differs: a warning
}

}  // namespace
}  // namespace fw::tm::test
