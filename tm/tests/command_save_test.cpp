// SAVE through the common model on an updatable table view: deleted rows
// first, newest deletion first, one declaration per kind, then updates and
// inserts, and a commit for the whole transaction.
#include <algorithm>
#include <string>
#include <vector>

#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/scroll_store.h"
#include "script/registry.h"
#include "tm/change_tracking.h"
#include "tm/command.h"
#include "tm/styles.h"
#include "tm/tm_internal.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

fld_record *g_id = nullptr, *g_name = nullptr;
bool g_own_post_save = false;  // the model handles TM_POST_SAVE itself
int g_queries = -1;            // discard questions counted (and discarded) from 0; -1 leaves them to the common model

// Fills three rows in place of a select; the common model does the rest.
int filling_model(int event) {
  if (event == TM_POST_SAVE && g_own_post_save) return TM_OK;
  if (event == TM_QUERY && g_queries >= 0) {
    ++g_queries;
    sm_tm_curinfo_store(TM_QUERY_ACTION, nullptr, TM_DISCARD_ACTION);
    return TM_OK;
  }
  if (event != TM_SELECT) return TM_PROCEED;
  const char *names[] = {"ann", "bob", "cid"};
  for (int i = 1; i <= 3; ++i) {
    edit_put_field_occ(g_id, i, std::to_string(i).c_str());
    edit_put_field_occ(g_name, i, names[i - 1]);
  }
  sm_tm_curinfo_store(TM_OCC_COUNT, nullptr, 3);
  return TM_OK;
}

class CommandSave : public GenTest {
 protected:
  void SetUp() override {
    GenTest::SetUp();
    g_own_post_save = false;
    g_queries = -1;
    reg_func_entry row{"filling_model(i)", fw::script::reg_fn(&filling_model), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
    int count = 1;
    sm_install(PROTO_FUNC, &row, &count);
    set(&s_->ext, {{DM_TRAN_MODEL, "filling_model"}});
    ASSERT_EQ(dm_dbi6_init(), 0);
    tv_ = table("ord", "orders", {{DM_UPDATABLE, "Yes"}, {DM_PKEY, "id"}});
    g_name = name_ = member(tv_, "name", "name", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}, {DM_INUPDATE, "Y"}});
    g_id = id_ = member(tv_, "id", "id", {{DM_INSELECT, "Y"}, {DM_ININSERT, "Y"}}, N_DIGIT);
    fw::tm::reset();
    gen().statement_sink = sink;
    t_ = nullptr;
    ASSERT_EQ(sm_tm_command("START tr ord"), 0);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    sent().clear();
  }
  void TearDown() override {
    fw::script::registry_reset();
    GenTest::TearDown();
  }
  void remove(int occ) {
    // The arrays are not synchronised here: the row goes from each, and
    // the transaction manager hears of it once.
    ASSERT_EQ(dm_insdel(-1, no(id_), occ), 0);
    tm_object_fn hook = tm_object_hook;
    tm_object_hook = nullptr;
    for (fld_record *f : {id_, name_}) ASSERT_GE(sm_o_doccur(no(f), occ, 1), 0);
    tm_object_hook = hook;
    ASSERT_EQ(dm_insdel(0, no(id_), occ), 0);
  }
  // The statements that change data, in order.
  static std::vector<std::string> changes() {
    std::vector<std::string> out;
    for (const std::string &s : sent())
      if (s.find("delete") != std::string::npos || s.find("update") != std::string::npos ||
          s.find("insert") != std::string::npos || s == "commit" || s == "rollback")
        out.push_back(s);
    return out;
  }
  obj_table_view *tv_ = nullptr;
  fld_record *id_ = nullptr, *name_ = nullptr;
};

TEST_F(CommandSave, DeletesComeFirstNewestFirstAndTheWholeSaveCommits) {
  remove(1);  // ann
  remove(1);  // bob
  type(name_, 1, "cyd");
  EXPECT_EQ(sm_tm_command("SAVE"), 0);
  auto c = changes();
  const auto &all = sent();
  auto pos = [&](const std::string &part) {
    return std::find_if(all.begin(), all.end(), [&](auto &s) { return s.find(part) != std::string::npos; }) -
           all.begin();
  };
  // One declaration serves both deletes; bob (deleted last) goes first.
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](auto &s) { return s.rfind("declare", 0) == 0 &&
                                                                     s.find("delete") != std::string::npos; }),
            1);
  long bob = pos("@bi(id)[-2]"), ann = pos("@bi(id)[-1]");
  EXPECT_LT(bob, ann);
  EXPECT_LT(ann, pos("update"));
  EXPECT_LT(pos("update"), static_cast<long>(all.size()));
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back(), "commit");
  EXPECT_EQ(sm_tm_inquire(TM_SAVE_COUNT), 3);
}

TEST_F(CommandSave, AKeyChangeIsADeleteAndAnInsertUnlessKeysMayBeUpdated) {
  for (int pkey : {0, 1}) {
    SCOPED_TRACE(pkey);
    dm_set_primary_key_update(pkey);
    ASSERT_EQ(sm_tm_command("SELECT"), 0);
    sent().clear();
    type(id_, 2, "7");
    EXPECT_EQ(sm_tm_command("SAVE"), 0);
    auto c = changes();
    bool del = std::any_of(c.begin(), c.end(), [](auto &s) { return s.find("delete") != std::string::npos; });
    bool ins = std::any_of(c.begin(), c.end(), [](auto &s) { return s.find("insert") != std::string::npos; });
    EXPECT_EQ(del, pkey == 0);
    EXPECT_EQ(ins, pkey == 0);
  }
  dm_set_primary_key_update(0);
}

TEST_F(CommandSave, AFastClearEmptiesEveryMemberArrayWithOneSynchronisedClear) {
  fld_record *note = member(tv_, "note", "note", {{DM_SYNC, "N"}});
  put(note, 1, "x");
  ASSERT_EQ(get(id_, 1), "1");
  // The fetched keys are clear-protected in update mode; the clear is tried
  // on the arrays as the initial mode's styles leave them.
  ASSERT_EQ(tm_apply_styles_screen(TM_INITIAL_MODE), 0);
  tm_sync_clear_done(0);
  ASSERT_EQ(sm_tm_clear(-1), 0);
  EXPECT_EQ(tm_sync_clear_done(-1), 1);
  for (fld_record *f : {id_, name_, note}) EXPECT_EQ(get(f, 1), "");
}

// The styles protect a shown-only widget against clearing in update and new
// mode; NEW still starts from an empty screen, that widget included.
TEST_F(CommandSave, NewEmptiesTheWidgetsItsStylesProtectAgainstClearing) {
  fld_record *shown = member(tv_, "note", "note", {{DM_MODALITY, "non_updatable"}});
  ASSERT_EQ(sm_tm_command("SELECT"), 0);
  for (int occ : {1, 8}) put(shown, occ, ("row " + std::to_string(occ)).c_str());
  ASSERT_GE(shown->scroll->store[SCRL_W_HELD], 8);
  ASSERT_NE(edit_elem_protection(&shown->elems[0], 4), 0) << "the update mode's style protects it";
  g_queries = 0;
  ASSERT_EQ(sm_tm_command("NEW"), 0);
  for (fld_record *f : {id_, name_, shown}) EXPECT_EQ(get(f, 1), "");
  EXPECT_EQ(get(shown, 8), "");
  EXPECT_EQ(shown->scroll->store[SCRL_W_HELD], shown->n_elems) << "nothing held beyond the view";
  EXPECT_EQ(edit_clear_mask(-1), 4) << "clearing protection is honoured again afterwards";
}

TEST_F(CommandSave, EnteringAnOccurrenceOfAMemberSetsItsTableViewsCurrentOccurrence) {
  tm_tv_info *r = tm_tv_info_find(tv_);
  ASSERT_NE(r, nullptr);
  int before = r->current_occ;
  EXPECT_EQ(dm_set_ptocc(no(name_), nullptr, 3, K_EXIT), 0);
  EXPECT_EQ(r->current_occ, before);
  EXPECT_EQ(dm_set_ptocc(no(name_), nullptr, 3, K_ENTRY), 0);
  EXPECT_EQ(r->current_occ, 3);
}

TEST_F(CommandSave, ACancelLeftByAnEarlierCloseDoesNotKeepASaveFromForgettingItsRows) {
  // The model's own post-save keeps the images as they are: only the
  // engine's forgetting drops the deleted row.
  g_own_post_save = true;
  // As a CLOSE answered with Cancel leaves it.
  state().command.cancelled = true;
  remove(1);
  ASSERT_EQ(sm_tm_command("SAVE"), 0);
  sent().clear();
  // The row deleted by the first save is forgotten: a second save deletes nothing.
  ASSERT_EQ(sm_tm_command("SAVE"), 0);
  auto c = changes();
  EXPECT_TRUE(std::none_of(c.begin(), c.end(), [](auto &s) { return s.find("delete") != std::string::npos; }));
  g_own_post_save = false;
}

}  // namespace
}  // namespace fw::tm::test

namespace fw::tm::test {
namespace {

int protection_of(fld_record *f, int occ) {
  int p = 0;
  const int bits[] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
  for (int b = 0; b < 4; ++b)
    if (sm_o_bitop(f->elems[0].number, occ, BIT_TST, bits[b]) == 1) p |= 1 << b;
  return p;
}

TEST_F(CommandSave, TheScreenManagerReportsDeletedAndInsertedOccurrences) {
  tm_tv_info *r = tm_tv_info_find(tv_);
  ASSERT_NE(r, nullptr);
  const int before = r->deleted_images;
  // A deleted fetched row becomes a deleted image; an inserted occurrence
  // moves the rows below it, so the save deletes bob by his old key.
  ASSERT_EQ(sm_o_doccur(no(id_), 2, 1), 1);
  EXPECT_EQ(r->deleted_images, before + 1);
  ASSERT_EQ(sm_o_ioccur(no(id_), 1, 1), 1);
  EXPECT_EQ(r->deleted_images, before + 1);
  sent().clear();
  ASSERT_EQ(sm_tm_command("SAVE"), 0);
  const auto &all = sent();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto &s) { return s.find(" execute using") != std::string::npos; }),
            1);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](auto &s) { return s.find("@bi(id)[-1]") != std::string::npos; }),
            1);
}

TEST_F(CommandSave, TheVerbsStyleTheWidgetsByMode) {
  // START saved the own looks; SELECT protected the fetched keys only.
  EXPECT_NE(tm_widget_look(id_), nullptr);
  for (int occ = 1; occ <= 3; ++occ) EXPECT_EQ(protection_of(id_, occ), 5) << occ;
  EXPECT_EQ(protection_of(id_, 4), 0);
  EXPECT_EQ(protection_of(name_, 1), 0);
  // REFRESH styles again; CLOSE goes back to the initial mode's look.
  ASSERT_EQ(sm_tm_command("REFRESH"), 0);
  EXPECT_EQ(protection_of(id_, 2), 5);
  ASSERT_EQ(sm_tm_command("CLOSE"), 0);
  for (int occ = 1; occ <= 4; ++occ) EXPECT_EQ(protection_of(id_, occ), 0) << occ;
  // VIEW protects every data widget against entry and clearing.
  ASSERT_EQ(sm_tm_command("VIEW"), 0);
  EXPECT_EQ(protection_of(name_, 1), 5);
  // Styles switched off (as a script does) leave the widgets as they are.
  int was = 0, is_int = 0;
  ASSERT_EQ(tm_call_named("dm_disable_styles", &was, &is_int), 0);
  EXPECT_EQ(was, 1);
  EXPECT_EQ(tm_styles_enabled(), 0);
  ASSERT_EQ(sm_tm_command("CLOSE"), 0);
  EXPECT_EQ(protection_of(name_, 1), 5);
  dm_enable_styles();
}

TEST_F(CommandSave, AfterASuccessfulSaveANewRecordAsksNothing) {
  for (const char *start : {"SELECT", "NEW"}) {
    SCOPED_TRACE(start);
    ASSERT_EQ(sm_tm_command(start), 0);
    type(id_, 4, "4");
    type(name_, 4, "dan");
    type(name_, 1, "amy");
    g_queries = 0;
    // Unsaved changes are asked about; the answer discards them.
    ASSERT_EQ(sm_tm_command(start), 0);
    EXPECT_EQ(g_queries, 1);
    type(id_, 4, "5");
    type(name_, 4, "eve");
    sent().clear();
    ASSERT_EQ(sm_tm_command("SAVE"), 0);
    auto c = changes();
    EXPECT_TRUE(std::any_of(c.begin(), c.end(), [](auto &s) { return s.find("insert") != std::string::npos; }));
    // What was saved is no change: a new record follows without a question.
    g_queries = 0;
    EXPECT_EQ(sm_tm_command("NEW"), 0);
    EXPECT_EQ(g_queries, 0);
  }
  g_queries = -1;
}

}  // namespace
}  // namespace fw::tm::test
