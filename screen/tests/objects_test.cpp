#include <string>

#include "foundation/hooks/splitter.h"
#include "screen/default_names.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

TEST(ExtChain, HeadSlotsAndRemove) {
  ext_node *chain = nullptr;
  ext_node *a = ext_new(21, sizeof(ext_node) + 8);
  ASSERT_NE(ext_add(&chain, a), nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->tag, EXT_HEAD);
  ext_node *b = ext_new(21, sizeof(ext_node) + 8);
  ext_add(&chain, b);
  EXPECT_EQ(ext_find(&chain, 21), b);  // the newer node holds the slot
  ext_node *walked = ext_new(40, sizeof(ext_node));
  ext_add(&chain, walked);
  EXPECT_EQ(ext_find(&chain, 40), walked);
  EXPECT_EQ(ext_remove(&chain, 21, 1), nullptr);
  // The slot is cleared although the older tag-21 node is still chained.
  EXPECT_EQ(ext_find(&chain, 21), nullptr);
  ext_node *none = nullptr;
  EXPECT_EQ(ext_find(&none, 21), nullptr);
  ext_free_chain(chain);
}

TEST(ExtChain, AddFailsCleanlyWithoutMemoryForTheHead) {
  ext_node *chain = nullptr;
  ext_node *n = ext_new(259, sizeof(ext_node));
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(ext_add(&chain, n), nullptr);
  EXPECT_EQ(chain, nullptr);
  sm_ffree(n);
}

TEST(ExtChain, FieldPathKeepsTagBits) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, nullptr));
  fld_ext_add(f, ext_new(EXT_TVIEW, sizeof(fld_tview_link)));
  EXPECT_EQ(f->tag_bits, 0x0020);
  fld_ext_remove(f, EXT_TVIEW, 1);
  EXPECT_EQ(f->tag_bits, 0);
  // Tags past the field-path bits leave the hidden state alone.
  f->tag_bits = FLD_HIDDEN;
  fld_ext_add(f, ext_new(270, sizeof(ext_node)));
  fld_ext_add(f, ext_new(271, sizeof(ext_node)));
  EXPECT_EQ(f->tag_bits, FLD_HIDDEN);
  fld_ext_remove(f, 271, 1);
  EXPECT_EQ(f->tag_bits, FLD_HIDDEN);
  EXPECT_NE(ext_find(&f->ext, 270), nullptr);
  ext_free_chain(f->ext);
  sm_ffree(f);
}

struct Seen {
  std::vector<int> calls;
  void *cancel_me = nullptr;
};

void watcher_a(obj_destroy_event *ev, void *data) {
  auto *seen = static_cast<Seen *>(data);
  seen->calls.push_back(1);
  EXPECT_EQ(ev->code, 2);
  if (seen->cancel_me) obj_watch_cancel(static_cast<obj_watcher *>(seen->cancel_me));
}
void watcher_b(obj_destroy_event *, void *data) { static_cast<Seen *>(data)->calls.push_back(2); }

TEST(Watchers, CancelFromInsideAnotherCallback) {
  auto *t = static_cast<obj_display_text *>(obj_new(OBJ_TEXT, nullptr));
  Seen seen;
  obj_watcher *b = obj_watch_destroy(t, watcher_b, &seen);
  obj_watch_destroy(t, watcher_a, &seen);  // front: runs first
  seen.cancel_me = b;
  obj_watch_fire(t);
  EXPECT_EQ(seen.calls, std::vector<int>{1});
  EXPECT_EQ(ext_find(&t->ext, EXT_WATCHERS), nullptr);
  ext_free_chain(t->ext);
  sm_ffree(t);
}

void cancel_self(obj_destroy_event *, void *data) {
  obj_watch_cancel(*static_cast<obj_watcher **>(data));
}

TEST(Watchers, CancelOfItselfFromItsCallbackIsHarmless) {
  auto *t = static_cast<obj_display_text *>(obj_new(OBJ_TEXT, nullptr));
  obj_watcher *w = nullptr;
  w = obj_watch_destroy(t, cancel_self, &w);
  obj_watch_fire(t);  // no double free (sanitizer builds would tell)
  ext_free_chain(t->ext);
  sm_ffree(t);
}

struct Walk {
  std::vector<std::pair<int, void *>> seen;
  int stop_kind = -1;
};
int record(int kind, void *obj, void *data) {
  auto *w = static_cast<Walk *>(data);
  w->seen.push_back({kind, obj});
  return kind == w->stop_kind ? 7 : 0;
}

class WalkTest : public ScreenTest {};

TEST_F(WalkTest, PositionOrderWithGroupsSyncsTextsAndBoxes) {
  grp_record *empty = add_group(s, "lonely");
  fld_record *f1 = add_field(s, 2, 5, 4, 1, "a");
  fld_record *f2 = add_field(s, 1, 0, 4, 3, "b");  // later in the table, earlier on screen
  grp_record *g = add_group(s, "grp");
  join_group(f1, g);
  grp_sync *y = grp_sync_new(s, "sy");
  ASSERT_EQ(grp_sync_attach(y, f2), 0);
  grp_sync *ysolo = grp_sync_new(s, "sy2");
  obj_display_text *t = scr_display_text_new(s, 2, 5, 3, 0, "abc");  // same place as f1
  obj_box *b = scr_box_new(s, 2, 5, 6, 10, 0);
  obj_box *skipped = scr_box_new(s, 0, 0, 0, 3, 0);
  skipped->bflags |= BF_NO_WALK;
  obj_table_view *tv = tv_new(s, nullptr);
  Walk w;
  EXPECT_EQ(scr_walk(s, record, &w), 0);
  // The table order of the form reader is row then column; this screen's
  // table is not sorted, so the field cursor runs f1 then f2.
  std::vector<std::pair<int, void *>> want = {
      {OBJ_SCREEN, s}, {OBJ_GROUP, empty}, {OBJ_SYNC, ysolo}, {OBJ_GROUP, g}, {OBJ_FIELD, f1},
      {OBJ_SYNC, y},   {OBJ_FIELD, f2},    {OBJ_TEXT, t},     {OBJ_BOX, b},   {OBJ_TVIEW, tv}};
  EXPECT_EQ(w.seen, want);
}

TEST_F(WalkTest, FieldBeforeTextBeforeBoxAtOnePlace) {
  obj_box *b = scr_box_new(s, 3, 3, 5, 9, 0);
  obj_display_text *t = scr_display_text_new(s, 3, 3, 2, 0, "xy");
  fld_record *f = add_field(s, 3, 3, 2, 1);
  Walk w;
  scr_walk(s, record, &w);
  ASSERT_EQ(w.seen.size(), 4u);
  EXPECT_EQ(w.seen[1].second, f);
  EXPECT_EQ(w.seen[2].second, t);
  EXPECT_EQ(w.seen[3].second, b);
}

TEST_F(WalkTest, NonzeroCallbackEndsTheWalk) {
  add_field(s, 1, 1, 3, 1);
  Walk w;
  w.stop_kind = OBJ_SCREEN;
  EXPECT_EQ(scr_walk(s, record, &w), 7);
  EXPECT_EQ(w.seen.size(), 1u);
}

int splitter_walk(int op, int arg, void *data) {
  auto *req = static_cast<obj_walk_request *>(data);
  return op == 10 ? req->callback(OBJ_PANE, req->screen, req->data) + 40 : 0;
}

TEST_F(WalkTest, SplitterHookTakesTheLastStep) {
  splitter_hook = splitter_walk;
  Walk w;
  EXPECT_EQ(scr_walk(s, record, &w), 40);
  splitter_hook = nullptr;
  EXPECT_EQ(w.seen.back().first, OBJ_PANE);
}

// Names read from a file need not end in a NUL; looking them up must not
// overwrite the candidate a default name is being tried with.
TEST_F(WalkTest, DefaultNamesAmongUnterminatedNames) {
  for (int i = 0; i < 12; ++i) {
    fld_record *f = add_field(s, 1 + i, 1, 3, 1);
    const std::string name = "fld" + std::to_string(i);
    ASSERT_EQ(ext_edit_set(&f->ext, ED_NAMED, name.data(), static_cast<int>(name.size())), 0);
  }
  EXPECT_STREQ(obj_default_name(s, "fld"), "fld12");
  EXPECT_STREQ(obj_default_name(s, "sync"), "sync1");
  EXPECT_NE(obj_find_by_name("fld11", s, nullptr), nullptr);
  EXPECT_EQ(obj_find_by_name("fld1 ", s, nullptr), nullptr);
}

int pane_n8(int op, int, void *data) {
  auto *req = static_cast<obj_name_request *>(data);
  if (op == SPLIT_OP_FIND && std::string(req->name) == "n8") *req->result = req->screen;
  return 0;
}

// A default name is the prefix and the smallest number no object answers to:
// objects of every kind count, the hooks' objects too; a hidden text, a
// leading zero or more after the number do not. The namer for many objects
// in a row gives the names one call at a time would.
TEST_F(WalkTest, DefaultNamesSkipEveryNameInUse) {
  auto name = [](void *object, const char *text) {
    ASSERT_EQ(ext_edit_set_str(&static_cast<obj_header *>(object)->ext, ED_NAMED, text), 0);
  };
  add_field(s, 1, 1, 3, 1, "n1");
  add_group(s, "n2");
  ASSERT_NE(grp_sync_new(s, "n3"), nullptr);
  name(tv_new(s, nullptr), "n4");
  name(scr_box_new(s, 5, 5, 7, 9, 0), "n5");
  name(scr_display_text_new(s, 3, 1, 2, 0, "ab"), "n6");
  obj_display_text *hidden = scr_display_text_new(s, 4, 1, 2, 0, "cd");
  name(hidden, "n7");
  hidden->hidden = 1;
  add_field(s, 2, 1, 3, 1, "n09");
  add_field(s, 3, 1, 3, 1, "n9x");
  add_group(s, "n");
  splitter_hook = pane_n8;
  ObjDefaultNamer names(s, "n");
  std::vector<std::string> given;
  for (int i = 0; i < 4; ++i) {
    const std::string one_call = obj_default_name(s, "n");
    EXPECT_EQ(names.next(), one_call);
    given.push_back(one_call);
    ASSERT_NE(grp_sync_new(s, one_call.c_str()), nullptr);
  }
  EXPECT_EQ(given, (std::vector<std::string>{"n7", "n9", "n10", "n11"}));
  // A name an object gets otherwise in the meantime is skipped too.
  grp_sync *named = grp_sync_new(s, "n12");
  names.taken(named);
  EXPECT_EQ(names.next(), "n13");
  EXPECT_STREQ(obj_default_name(s, "n"), "n13");
  splitter_hook = nullptr;
  EXPECT_EQ(ObjDefaultNamer(nullptr, "n").next(), "n1");  // no screen: nothing is in use
}

TEST_F(WalkTest, NamesDefaultsAndChecks) {
  add_group(s, "group1");
  add_field(s, 1, 1, 3, 1, "group2");
  EXPECT_STREQ(obj_default_name(s, "group"), "group3");
  uint32_t kind = 99;
  EXPECT_NE(obj_find_by_name("group2", s, &kind), nullptr);
  EXPECT_EQ(kind, OBJ_FIELD);
  EXPECT_EQ(obj_find_by_name("", s, nullptr), nullptr);
  std::string ok31(31, 'a'), bad32(32, 'a');
  const char *rest = nullptr;
  EXPECT_EQ(obj_name_check(ok31.c_str(), &rest), 0);
  EXPECT_EQ(obj_name_check(bad32.c_str(), &rest), 1);
  EXPECT_EQ(obj_name_check("abc def", &rest), 1);
  EXPECT_STREQ(rest, " def");
  struct {
    const char *text;
    int result;
    size_t rest_at;
  } cases[] = {
      {"x.y$z_1", 0, 7},   // every identifier character, the text used up
      {"name!field", 1, 4},  // punctuation ends the identifier
      {"9abc", 1, 0},      // a digit cannot start one
      {"", 0, 0},
  };
  for (const auto &c : cases) {
    rest = nullptr;
    EXPECT_EQ(obj_name_check(c.text, &rest), c.result) << c.text;
    EXPECT_EQ(rest, c.text + c.rest_at) << c.text;
  }
  EXPECT_EQ(obj_name_check(nullptr, &rest), 1);
}

}  // namespace

namespace {
class GroupLookupTest : public ScreenTest {};

TEST_F(GroupLookupTest, IndexAndRecordByExactName) {
  grp_record *a = add_group(s, "alpha");
  grp_record *b = add_group(s, "beta");
  add_group(s, "beta");  // a later namesake is never found first
  EXPECT_EQ(rt_group_index("alpha", s), 1);
  EXPECT_EQ(rt_group_index("beta", s), 2);
  EXPECT_EQ(rt_group_by_name("alpha", s), a);
  EXPECT_EQ(rt_group_by_name("beta", s), b);
  EXPECT_EQ(rt_group_index("Beta", s), 0);
  EXPECT_EQ(rt_group_index("alpha", nullptr), 0);
  EXPECT_EQ(rt_group_by_name("none", s), nullptr);
}
}  // namespace

namespace {
// A name edit read from a file may lack its NUL: the name stops at the
// record's end instead of running into the next edit.
TEST_F(GroupLookupTest, NameEditWithoutNulStopsAtItsRecord) {
  fld_record *f = add_field(s, 1, 1, 4, 1, nullptr);
  ASSERT_EQ(ext_edit_put(&f->ext, 1, -1, 0, "button1", 7), 0);  // no NUL stored
  ASSERT_EQ(ext_edit_put(&f->ext, 6, -1, 0, "\x03" "8", 2), 0);
  ASSERT_NE(obj_name(f), nullptr);
  EXPECT_STREQ(obj_name(f), "button1");
}
}  // namespace
