// Local data blocks: loading and listing, states, lookups, the value
// families, read and write-through from a screen, block scopes, the saved
// lists, and start-up from compiled forms named in the setup.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>
#include <string>

#include "exe_fixture.h"
#include "executive/entry_exit.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/field_arrays.h"
#include "executive/local_data_blocks.h"
#include "executive/screen_upkeep.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"
#include "foundation/inquire.h"
#include "foundation/setup.h"
#include "foundation/streams/streams.h"
#include "foundation/trace.h"
#include "screen/object_ids.h"
#include "script/calc.h"

namespace {

using namespace fwtest;

// A block screen: "cust" (10), "total" (6) and a three-element array "line".
scr_record *block_screen() {
  scr_record *s = new_screen();
  add_field(s, 1, 1, 10, 1, "cust");
  add_field(s, 2, 1, 6, 1, "total");
  add_field(s, 3, 1, 8, 3, "line");
  return s;
}

class LdbTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    library()["ldb"] = block_screen;
    library()["other"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 10, 1, "cust");
      add_field(s, 2, 1, 10, 1, "only_here");
      return s;
    };
    library()["main"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 10, 1, "cust");
      add_field(s, 2, 1, 10, 1, "local");
      return s;
    };
    ASSERT_EQ(sm_jform("main"), 0);
    base_ = exe_current_screen();
  }
  static std::string get(const char *name) {
    char buf[300];
    return sm_n_getfield(buf, name) < 0 ? "<none>" : buf;
  }
  static std::string ldb_get(const char *name, const char *block) {
    char buf[300];
    int r = sm_n_ldb_getfield(buf, name, block);
    return r < 0 ? "<" + std::to_string(r) + ">" : buf;
  }
  // The screen's own text of its field, without any block in between.
  static std::string own(const char *name) {
    fld_record *f = fld_by_name(name, exe_current_screen());
    std::string t = f ? f->elems[0].text : "<none>";
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  static int load_active(const char *name) {
    int h = sm_ldb_load(name);
    EXPECT_GT(h, 0);
    EXPECT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
    return h;
  }
  scr_record *base_ = nullptr;
};

TEST_F(LdbTest, LoadingKeepsTheWindowStackAndListsNewestFirst) {
  const int first = sm_ldb_load(nullptr);  // "ldb"
  ASSERT_GT(first, 0);
  EXPECT_EQ(exe_top_screen(), base_);
  EXPECT_EQ(exe_current_screen(), base_);
  EXPECT_EQ(sm_wcount(), 0);
  EXPECT_STREQ(sm_ldb_name(first), "ldb");
  EXPECT_EQ(sm_ldb_is_loaded("ldb"), 1);
  EXPECT_EQ(sm_ldb_is_loaded("none"), 0);
  EXPECT_EQ(sm_ldb_handle("none"), -1);

  const int second = sm_ldb_load("ldb");
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(sm_ldb_handle("ldb"), second);  // the newest answers to the name
  EXPECT_EQ(sm_ldb_next_handle(second), first);
  EXPECT_EQ(sm_ldb_next_handle(first), -1);
  EXPECT_EQ(sm_ldb_next_handle(first + second + 100), -2);

  // A block's handle is its screen's object id.
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, second), ldb_find_by_handle(second));
  EXPECT_EQ(sm_ldb_load("missing"), -1);
  EXPECT_EQ(exe_top_screen(), base_);
}

TEST_F(LdbTest, StatesActivateAndMarkReadOnly) {
  const int h = sm_ldb_load("ldb");
  EXPECT_EQ(sm_ldb_get_active(), -1);
  EXPECT_EQ(sm_ldb_get_inactive(), h);
  EXPECT_EQ(sm_ldb_h_state_get(h, LDB_ACTIVE), 0);
  EXPECT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
  EXPECT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 1);  // nothing changed
  EXPECT_EQ(sm_ldb_state_get("ldb", LDB_ACTIVE), 1);
  EXPECT_EQ(sm_ldb_get_active(), h);
  EXPECT_EQ(sm_ldb_get_next_active(h), -1);
  EXPECT_EQ(sm_ldb_get_next_active(-5), -2);
  EXPECT_EQ(sm_ldb_state_get("ldb", 1), -1);
  EXPECT_EQ(sm_ldb_state_set("ldb", 4, 1), -1);
  EXPECT_EQ(sm_ldb_state_get("none", LDB_ACTIVE), -1);
  EXPECT_EQ(sm_ldb_state_set("ldb", LDB_READ_ONLY, 1), 0);
  EXPECT_EQ(sm_ldb_h_state_get(h, LDB_READ_ONLY), 1);
}

TEST_F(LdbTest, NamesResolveToActiveBlocksOnly) {
  const int h = sm_ldb_load("ldb");
  EXPECT_EQ(get("total"), "<none>");  // inactive: not a name yet
  ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
  ASSERT_EQ(sm_n_putfield("total", "42"), 0);
  EXPECT_EQ(get("total"), "42");
  EXPECT_EQ(ldb_get("total", "ldb"), "42");
  EXPECT_EQ(sm_n_ldb_fldno("total", "ldb"), 2);
  EXPECT_EQ(sm_n_ldb_h_fldno("nothing", h), 0);

  // A field of the current screen wins over the block's namesake.
  ASSERT_EQ(sm_n_putfield("cust", "screen"), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "");

  // Lookup in blocks can be switched off and on again.
  EXPECT_EQ(sm_dd_able(0), 1);
  EXPECT_EQ(get("total"), "<none>");
  EXPECT_EQ(ldb_get("total", "ldb"), "42");  // naming the block still works
  EXPECT_EQ(sm_dd_able(1), 0);
  EXPECT_EQ(get("total"), "42");
}

// A parsed reference with a scope (codes 18 one block, 20 every active
// block, 4 every open window).
calc_ref scoped(const char *name, int scope, const char *scope_name = "") {
  calc_ref p{};
  std::snprintf(p.name, sizeof p.name, "%s", name);
  p.naming = CALC_NAMED;
  p.sub_length = -1;
  p.qual_kind = static_cast<uint8_t>(scope);
  std::snprintf(p.qual_name, sizeof p.qual_name, "%s", scope_name);
  return p;
}

std::string read_scoped(const calc_ref &p) {
  edit_item_ref ref;
  if (!edit_ref_from_parse(&p, &ref, 0, REF_READ)) return "<none>";
  char buf[300];
  edit_ref_read(buf, &ref);
  edit_ref_free(&ref, 0);
  return buf;
}

int store_scoped(const calc_ref &p, const char *text) {
  edit_item_ref ref;
  if (!edit_ref_from_parse(&p, &ref, 0, REF_WRITE)) return -1;
  int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r;
}

TEST_F(LdbTest, TheNewerOfTwoActiveBlocksIsFoundAndScopesNameBlocks) {
  // A form without fields (closing the first one would store its "cust").
  library()["main"] = [] { return new_screen(); };
  ASSERT_EQ(sm_jform("main"), 0);
  load_active("ldb");
  const int newer = load_active("other");
  ASSERT_EQ(sm_n_ldb_putfield("cust", "ldb", "older"), 0);
  ASSERT_EQ(sm_n_ldb_h_putfield("cust", newer, "newer"), 0);
  scr_record *b = nullptr;
  int n = 0;
  ASSERT_EQ(ldb_find_field("cust", &b, &n), 1);
  EXPECT_EQ(b, ldb_find_by_handle(newer));
  b = ldb_find("ldb");
  ASSERT_EQ(ldb_find_field("cust", &b, &n), 1);  // only the given block
  EXPECT_EQ(b, ldb_find("ldb"));
  EXPECT_EQ(ldb_find_field("no_such", &b, &n), 0);

  EXPECT_EQ(get("cust"), "newer");
  EXPECT_EQ(read_scoped(scoped("cust", 18, "ldb")), "older");
  EXPECT_EQ(read_scoped(scoped("cust", 18, "nowhere")), "<none>");
  EXPECT_EQ(read_scoped(scoped("only_here", 18, "ldb")), "<none>");  // not on that block
  // Every active block: the store reaches each block holding the name.
  ASSERT_EQ(store_scoped(scoped("cust", 20), "both"), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "both");
  EXPECT_EQ(ldb_get("cust", "other"), "both");
  // Every open window, then every active block.
  library()["win"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "cust");
    return s;
  };
  ASSERT_EQ(sm_r_window("win", 1, 1), 0);
  ASSERT_EQ(store_scoped(scoped("cust", 4), "all"), 0);
  EXPECT_EQ(get("cust"), "all");
  EXPECT_EQ(ldb_get("cust", "ldb"), "all");
  EXPECT_EQ(ldb_get("cust", "other"), "all");
  // An inactive block is skipped by the walk.
  ASSERT_EQ(sm_ldb_state_set("ldb", LDB_ACTIVE, 0), 0);
  ASSERT_EQ(store_scoped(scoped("cust", 4), "some"), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "all");
  EXPECT_EQ(ldb_get("cust", "other"), "some");
}

TEST_F(LdbTest, ValueFamiliesByNameHandleNumberAndOccurrence) {
  const int h = sm_ldb_load("ldb");  // inactive: the families still reach it
  char buf[64];
  EXPECT_EQ(sm_i_ldb_putfield("line", 2, "ldb", "two"), 0);
  EXPECT_EQ(sm_o_ldb_putfield(3, 3, "ldb", "three"), 0);  // field 3 is "line"
  EXPECT_EQ(sm_i_ldb_h_getfield(buf, "line", 2, h), 3);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(sm_o_ldb_h_getfield(buf, 3, 3, h), 5);
  EXPECT_STREQ(buf, "three");
  EXPECT_EQ(sm_ldb_putfield(1, "ldb", "by number"), 0);
  EXPECT_EQ(sm_ldb_h_getfield(buf, 1, h), 9);
  EXPECT_EQ(sm_ldb_h_putfield(2, h, "12345678"), 0);
  EXPECT_EQ(sm_n_ldb_h_getfield(buf, "total", h), 6);  // cut to the field's length
  EXPECT_STREQ(buf, "123456");
  // A null block name writes the first block in list order holding the item.
  EXPECT_EQ(sm_n_ldb_putfield("total", nullptr, "77"), 0);
  EXPECT_EQ(ldb_get("total", "ldb"), "77");

  struct Case {
    int result;
    const char *block;
    const char *name;
  } cases[] = {{-2, "nowhere", "cust"}, {-1, "ldb", "nothing"}, {-1, "ldb", ""}};
  for (const Case &c : cases) {
    EXPECT_EQ(sm_n_ldb_getfield(buf, c.name, c.block), c.result) << c.block << " " << c.name;
    EXPECT_EQ(sm_n_ldb_putfield(c.name, c.block, "x"), c.result) << c.block << " " << c.name;
  }
  EXPECT_EQ(sm_ldb_h_getfield(buf, 1, h + 1000), -2);
  EXPECT_EQ(sm_o_ldb_getfield(buf, 9, 1, "ldb"), -1);
  EXPECT_EQ(sm_i_ldb_getfield(buf, "line", 4, "ldb"), -1);
}

TEST_F(LdbTest, ScreenReadsFromAndWritesThroughToItsBlockDuringEntryProcessing) {
  const int h = load_active("ldb");
  ASSERT_EQ(sm_n_ldb_h_putfield("cust", h, "ACME"), 0);
  ASSERT_EQ(sm_i_ldb_putfield("line", 2, "ldb", "second"), 0);
  ASSERT_EQ(sm_n_putfield("cust", "mine"), 0);  // not linked outside entry processing
  EXPECT_EQ(ldb_get("cust", "ldb"), "ACME");

  // While the screen's entry or exit processing runs its fields link.
  base_->sflags |= SF_ENTRY_PENDING;
  EXPECT_EQ(get("cust"), "ACME");
  ASSERT_EQ(sm_n_putfield("cust", "Widgets"), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "Widgets");
  EXPECT_EQ(own("cust"), "mine");  // the screen's own element is left alone
  EXPECT_EQ(get("local"), "");     // no namesake: no link

  // A read-only block is read through, but stores stay on the screen.
  ASSERT_EQ(sm_ldb_h_state_set(h, LDB_READ_ONLY, 1), 0);
  EXPECT_EQ(sm_n_ldb_h_putfield("cust", h, "refused"), -1);
  ASSERT_EQ(sm_n_putfield("cust", "kept here"), 0);
  EXPECT_EQ(own("cust"), "kept here");
  EXPECT_EQ(ldb_get("cust", "ldb"), "Widgets");

  // An inactive block breaks the link at once.
  ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 0), 0);
  EXPECT_EQ(get("cust"), "kept here");
  base_->sflags &= ~SF_ENTRY_PENDING;
}

TEST_F(LdbTest, ArrayCountsAndClearingReachTheLinkedBlockFirst) {
  library()["main"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 8, 3, "line");
    return s;
  };
  ASSERT_EQ(sm_jform("main"), 0);
  load_active("ldb");
  ASSERT_EQ(sm_i_ldb_putfield("line", 2, "ldb", "second"), 0);
  ASSERT_EQ(sm_n_num_occurs("line"), 0) << "not linked outside entry processing";
  exe_current_screen()->sflags |= SF_ENTRY_PENDING;
  EXPECT_EQ(sm_n_num_occurs("line"), 2);
  EXPECT_EQ(sm_n_clear_array("line"), 0);
  char buf[32];
  EXPECT_EQ(sm_i_ldb_getfield(buf, "line", 2, "ldb"), 0);
  EXPECT_EQ(sm_n_num_occurs("line"), 0);
  exe_current_screen()->sflags &= ~SF_ENTRY_PENDING;
}

TEST_F(LdbTest, ArrayOccurrencesLinkOneByOne) {
  library()["main"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 8, 3, "line");
    return s;
  };
  ASSERT_EQ(sm_jform("main"), 0);
  load_active("ldb");
  ASSERT_EQ(sm_i_ldb_putfield("line", 3, "ldb", "third"), 0);
  exe_current_screen()->sflags |= SF_ENTRY_PENDING;
  char buf[32];
  ASSERT_EQ(sm_i_getfield(buf, "line", 3), 5);
  EXPECT_STREQ(buf, "third");
  ASSERT_EQ(sm_i_putfield("line", 1, "first"), 0);
  EXPECT_EQ(sm_i_ldb_getfield(buf, "line", 1, "ldb"), 5);
  EXPECT_STREQ(buf, "first");
  exe_current_screen()->sflags &= ~SF_ENTRY_PENDING;
}

TEST_F(LdbTest, UnloadClosesTheBlockAndInvalidatesItsHandle) {
  const int h = load_active("ldb");
  ASSERT_EQ(sm_n_putfield("total", "5"), 0);
  EXPECT_EQ(sm_ldb_unload("ldb"), 0);
  EXPECT_EQ(sm_ldb_is_loaded("ldb"), 0);
  EXPECT_EQ(sm_ldb_name(h), nullptr);
  EXPECT_EQ(sm_ldb_h_unload(h), -1);
  EXPECT_EQ(sm_ldb_unload("ldb"), -1);
  EXPECT_EQ(get("total"), "<none>");
  EXPECT_EQ(exe_top_screen(), base_);
  EXPECT_EQ(exe_current_screen(), base_);
  EXPECT_EQ(sm_wcount(), 0);
}

TEST_F(LdbTest, PushSetsTheListAsideAndPopBringsItBack) {
  EXPECT_EQ(sm_ldb_push(), -1);  // nothing to save
  load_active("ldb");
  ASSERT_EQ(sm_n_putfield("total", "9"), 0);
  ASSERT_EQ(sm_ldb_push(), 0);
  EXPECT_EQ(get("total"), "<none>");
  EXPECT_EQ(ldb_head(), nullptr);
  load_active("other");
  EXPECT_EQ(get("only_here"), "");
  ASSERT_EQ(sm_ldb_pop(), 0);
  EXPECT_EQ(sm_ldb_is_loaded("other"), 0);  // closed by the pop
  EXPECT_EQ(get("total"), "9");
  EXPECT_EQ(sm_ldb_pop(), -1);  // nothing saved: the blocks close all the same
  EXPECT_EQ(ldb_head(), nullptr);
  EXPECT_EQ(exe_top_screen(), base_);
}

TEST_F(LdbTest, BlocksKeepOnlyTheEditsTheyNeed) {
  library()["edits"] = [] {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 10, 1, "a");
    ext_edit_set_str(&f->ext, ED_CPROG, "check_a");
    ext_edit_set_str(&f->ext, ED_NULLFLD, "yN");
    ext_edit_set_str(&f->ext, ED_UDATETIME, "%m/%d");
    ext_edit_set_str(&f->ext, ED_SDATETIME, "%y");
    fld_record *g = add_field(s, 2, 1, 10, 1);
    ext_edit_set_str(&g->ext, ED_STATUSTEXT, "dropped");
    return s;
  };
  const int h = sm_ldb_load("edits");
  scr_record *b = ldb_find_by_handle(h);
  ASSERT_NE(b, nullptr);
  fld_record *a = b->elem_table[0]->field;
  const uint8_t *packed = ext_edits_of(&a->ext);
  ASSERT_NE(packed, nullptr);
  std::vector<int> types;
  for (const uint8_t *p = packed; p[0] >= 2; p += p[0]) types.push_back(p[1]);
  EXPECT_EQ(types, (std::vector<int>{ED_SDATETIME, ED_NULLFLD, ED_NAMED}));
  EXPECT_EQ(ext_find(&b->elem_table[1]->field->ext, EXT_EDITS), nullptr);
}

TEST_F(LdbTest, ObjectIdsTraceAndDumpSeeTheBlocks) {
  const int h = load_active("ldb");
  scr_record *b = ldb_find_by_handle(h);
  EXPECT_EQ(prop_id_ldb(PROP_SPACE_API, "ldb"), h);
  EXPECT_EQ(prop_id_ldb(PROP_SPACE_API, "none"), PR_E_OBJECT);
  // The widget lookup of PR_CURSCREEN_OR_LDB searches the blocks too.
  EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "total"), PR_E_OBJECT);
  const int id = sm_prop_id_widget(PR_CURSCREEN_OR_LDB, "total");
  ASSERT_GT(id, 0);
  EXPECT_EQ(obj_by_id(PROP_SPACE_API, id), b->elem_table[1]->field);
  EXPECT_EQ(sm_prop_id_widget(h, "total"), id);
  int serial = 0, state = 0;
  const char *name = nullptr;
  ASSERT_EQ(fw::trace::services().data_block(0, &serial, &name, &state), 1);
  EXPECT_EQ(serial, b->serial);
  EXPECT_STREQ(name, b->name);
}

// Start-up unloads what was loaded and loads the screens named in the setup
// as active blocks; a library that cannot be opened and a screen that does
// not exist are passed over.
TEST_F(LdbTest, StartUpLoadsTheScreensNamedInTheSetup) {
  const std::string keep_lib = cfg_option_value(SO_LDBLIBNAME) ? cfg_option_value(SO_LDBLIBNAME) : "";
  const std::string keep_name = cfg_option_value(SO_LDBNAME) ? cfg_option_value(SO_LDBNAME) : "";
  sm_soption(SO_LDBLIBNAME, "/nonexistent/blocks.lib");
  sm_soption(SO_LDBNAME, " other | absent ; ldb ");
  const int stale = sm_ldb_load("other");
  ASSERT_GT(stale, 0);
  EXPECT_EQ(sm_ldb_init(), 0);
  EXPECT_EQ(sm_ldb_name(stale), nullptr);  // start-up unloaded it
  const int first = sm_ldb_get_active();
  ASSERT_GT(first, 0);
  EXPECT_STREQ(sm_ldb_name(first), "ldb");  // loaded last, so first in the list
  const int second = sm_ldb_get_next_active(first);
  EXPECT_STREQ(sm_ldb_name(second), "other");
  EXPECT_EQ(sm_ldb_get_next_active(second), -1);
  EXPECT_EQ(sm_ldb_get_inactive(), -1);
  EXPECT_EQ(sm_inquire(I_NOMSG), 0);  // the switches are back as they were
  EXPECT_EQ(sm_inquire(I_NODISP), 0);
  EXPECT_EQ(exe_top_screen(), base_);

  // The blocks serve the screen: read and written through during entry.
  ASSERT_EQ(sm_n_putfield("total", "314"), 0);
  base_->sflags |= SF_ENTRY_PENDING;
  EXPECT_EQ(get("total"), "314");
  ASSERT_EQ(sm_n_putfield("cust", "through"), 0);
  base_->sflags &= ~SF_ENTRY_PENDING;
  EXPECT_EQ(ldb_get("cust", "ldb"), "through");  // the newer block holding it
  EXPECT_EQ(ldb_get("cust", "other"), "");
  EXPECT_EQ(own("cust"), "");

  sm_soption(SO_LDBLIBNAME, keep_lib.c_str());
  sm_soption(SO_LDBNAME, keep_name.c_str());
}

// The no-display setting is on while a block is read, and references made
// meanwhile do not link.
TEST_F(LdbTest, ABlockLoadsWithoutDisplayAndWithoutLinks) {
  static int seen_nodisp = -1, seen_suspended = -1;
  library()["probe"] = [] {
    seen_nodisp = sm_inquire(I_NODISP);
    seen_suspended = ldb_links_suspended();
    return new_screen();
  };
  ASSERT_GT(sm_ldb_load("probe"), 0);
  EXPECT_EQ(seen_nodisp, 1);
  EXPECT_EQ(seen_suspended, 1);
  EXPECT_EQ(sm_inquire(I_NODISP), 0);
  EXPECT_EQ(ldb_links_suspended(), 0);
}


TEST_F(LdbTest, ScreenIsFilledFromItsBlocksAndStoredBack) {
  library()["main"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "cust");
    add_field(s, 2, 1, 8, 3, "line");
    add_field(s, 5, 1, 10, 1, "local");
    return s;
  };
  ASSERT_EQ(sm_jform("main"), 0);
  const int h = load_active("ldb");
  ASSERT_EQ(sm_n_ldb_h_putfield("cust", h, "ACME"), 0);
  ASSERT_EQ(sm_i_ldb_putfield("line", 2, "ldb", "second"), 0);
  scr_record *s = exe_current_screen();
  s->sflags |= SF_ENTRY_PENDING;
  ASSERT_EQ(sm_n_putfield("local", "own"), 0);
  EXPECT_EQ(sm_allget(0), 0);
  EXPECT_FALSE(s->sflags & SF_ENTRY_PENDING);
  EXPECT_EQ(own("cust"), "ACME");
  char buf[32];
  ASSERT_GE(sm_i_getfield(buf, "line", 2), 0);
  EXPECT_STREQ(buf, "second");
  EXPECT_EQ(own("local"), "own") << "a field without a namesake is left alone";

  // Only untouched, empty fields take the block's value in that mode.
  ASSERT_EQ(sm_n_ldb_h_putfield("cust", h, "Other"), 0);
  EXPECT_EQ(sm_allget(1), 0);
  EXPECT_EQ(own("cust"), "ACME");
  ASSERT_EQ(sm_n_putfield("cust", ""), 0);
  sm_n_bitop("cust", BIT_CLR, N_MDT);
  EXPECT_EQ(sm_allget(1), 0);
  EXPECT_EQ(own("cust"), "Other");

  ASSERT_EQ(sm_n_putfield("cust", "Stored"), 0);
  ASSERT_EQ(sm_i_putfield("line", 1, "one"), 0);
  EXPECT_EQ(sm_lstore(), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "Stored");
  ASSERT_EQ(sm_i_ldb_getfield(buf, "line", 1, "ldb"), 3);
  EXPECT_STREQ(buf, "one");

  // A read-only block keeps its values.
  ASSERT_EQ(sm_ldb_h_state_set(h, LDB_READ_ONLY, 1), 0);
  ASSERT_EQ(sm_n_putfield("cust", "Refused"), 0);
  EXPECT_EQ(sm_lstore(), 0);
  EXPECT_EQ(ldb_get("cust", "ldb"), "Stored");
}

TEST_F(LdbTest, WithoutActiveBlocksOnlyTheMarkIsCleared) {
  sm_ldb_load("ldb");  // loaded, not active
  base_->sflags |= SF_ENTRY_PENDING;
  ASSERT_EQ(sm_n_putfield("cust", "mine"), 0);
  EXPECT_EQ(sm_allget(0), 0);
  EXPECT_FALSE(base_->sflags & SF_ENTRY_PENDING);
  EXPECT_EQ(own("cust"), "mine");
  EXPECT_EQ(sm_lstore(), 0);
}

TEST_F(LdbTest, GroupSelectionsTravelAsItemNumbers) {
  auto with_group = [](uint8_t flags) {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 1, 4, nullptr, WT_CHECK);
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, "colours");
    g->gflags = flags;
    EXPECT_EQ(scr_append_group(s, g), 0);
    EXPECT_EQ(fld_group_attach(f, g), 0);
    edit_groups_rebuild(s);
    return s;
  };
  library()["gblock"] = [&] { return with_group(0); };
  library()["main"] = [&] { return with_group(0); };
  ASSERT_EQ(sm_jform("main"), 0);
  const int h = load_active("gblock");
  scr_record *block = ldb_find_by_handle(h);
  ASSERT_TRUE(block);
  grp_record *bg = block->group_table[1];
  edit_group_item_op(bg, 2, GRP_SET);
  edit_group_item_op(bg, 4, GRP_SET);
  sm_select("colours", 1);
  EXPECT_EQ(sm_allget(0), 0);
  EXPECT_EQ(sm_isselected("colours", 1), 0) << "the screen's own selections are cleared first";
  EXPECT_EQ(sm_isselected("colours", 2), 1);
  EXPECT_EQ(sm_isselected("colours", 4), 1);

  sm_deselect("colours", 4);
  sm_select("colours", 3);
  EXPECT_EQ(sm_lstore(), 0);
  EXPECT_EQ(edit_group_item_op(bg, 2, GRP_TEST), 1);
  EXPECT_EQ(edit_group_item_op(bg, 3, GRP_TEST), 1);
  EXPECT_EQ(edit_group_item_op(bg, 4, GRP_TEST), 0);
}

}  // namespace

namespace {

// Over every block the first block holding the item decides, even when it
// refuses the store: a later block holding the same name is not written.
TEST_F(LdbTest, AStoreRefusedByTheFirstBlockHoldingTheItemGoesNoFurther) {
  const int older = sm_ldb_load("other");
  const int newer = sm_ldb_load("ldb");
  ASSERT_GT(older, 0);
  ASSERT_GT(newer, 0);
  ASSERT_EQ(sm_ldb_h_state_set(newer, LDB_READ_ONLY, 1), 0);
  EXPECT_EQ(sm_n_ldb_putfield("cust", nullptr, "x"), -1);
  EXPECT_EQ(ldb_get("cust", "other"), "") << "the older block is left alone";
  EXPECT_EQ(sm_n_ldb_putfield("only_here", nullptr, "y"), 0);
  EXPECT_EQ(ldb_get("only_here", "other"), "y");
}

}  // namespace

namespace {

// Renaming a field, on the screen or on a block, is seen by the links at once.
TEST_F(LdbTest, RenamedFieldsFindTheirNewNamesakes) {
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  const int h = load_active("ldb");
  ASSERT_EQ(sm_n_ldb_h_putfield("total", h, "99"), 0);
  fld_record *local = fld_by_name("local", base_);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(ldb_link_of(local), nullptr);  // cached: no namesake
  ASSERT_EQ(sm_prop_set_str(sm_prop_id("local"), PR_NAME, "total"), 0);
  ASSERT_NE(ldb_link_of(local), nullptr);
  base_->sflags |= SF_ENTRY_PENDING;
  EXPECT_EQ(get("total"), "99");
  base_->sflags &= ~SF_ENTRY_PENDING;

  fld_record *cust = fld_by_name("cust", base_);
  ASSERT_NE(ldb_link_of(cust), nullptr);
  scr_record *block = ldb_find_by_handle(h);
  const int block_id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, fld_by_name("cust", block));
  ASSERT_GT(block_id, 0);
  ASSERT_EQ(sm_prop_set_str(block_id, PR_NAME, "customer"), 0);
  EXPECT_EQ(ldb_link_of(cust), nullptr) << "the block's field has another name now";
}

}  // namespace
