// Report component trees: the property store, streams written and read back,
// the reader's rules and failures, copies, deletes, finds and descriptions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "report/engine/component_props.h"
#include "report/engine/components.h"
#include "report/engine/screen_tree.h"
#include "screen/edits.h"

namespace {

using bytes = std::vector<uint8_t>;

// Stream records built by hand.
void rec(bytes &out, int type, int value, uint32_t word, const std::string &payload = {},
         bool text = true) {
  // A text payload gets a terminating zero that its length field counts, so "h1" is written with
  // length 3. An empty payload has length 0 and no zero byte at all.
  size_t n = payload.size() + (text && !payload.empty() ? 1 : 0);
  uint8_t head[RW_RECORD_HEAD];
  fw::be::put_u16(head, static_cast<uint16_t>(type));
  fw::be::put_u16(head + 2, static_cast<uint16_t>(value));
  fw::be::put_u32(head + 4, word);
  fw::be::put_u16(head + 8, static_cast<uint16_t>(n));
  out.insert(out.end(), head, head + RW_RECORD_HEAD);
  out.insert(out.end(), payload.begin(), payload.end());
  if (text && !payload.empty()) out.push_back(0);
}

// The result is 0 with a tree the caller must release, or -1 with the pointer left null, as the
// failure tests below check.
int read(const bytes &b, rw_component **tree) {
  fw::report::stream_reader source(b.data(), b.size());
  return rw_tree_stream(0, tree, &source);
}

// The buffer comes from the writer and goes back through sm_ffree once copied. EXPECT_EQ is used
// because ASSERT_EQ can't stand in a function that returns a value, so after a failure the
// function carries on and returns whatever p and n then hold.
bytes write(rw_component *tree) {
  uint8_t *p = nullptr;
  size_t n = 0;
  EXPECT_EQ(fw::report::tree_to_bytes(&tree, &p, &n), 0);
  bytes out(p, p + n);
  sm_ffree(p);
  return out;
}

// rw_tree_free takes the address of a link, and here that link is the parameter, so it can't clear
// the unique_ptr itself. A component handed to another owner has to be taken out with release()
// first.
struct tree_deleter {
  void operator()(rw_component *c) const { rw_tree_free(&c); }
};
using tree_ptr = std::unique_ptr<rw_component, tree_deleter>;

// Returns a raw pointer that the caller owns until it is linked into a tree, wrapped in a tree_ptr
// or stored in a screen.
rw_component *make(int kind, const char *name = nullptr) {
  rw_component *c = rw_component_alloc(kind);
  if (name) rw_component_set_name(c, name);
  return c;
}

// Report "r" > Format > Detail (subtype 4, SQL) with one Print action, and
// a Group with a head action.
rw_component *sample_tree() {
  // Links and values are set by hand here, so the links that the reader derives, such as
  // owning_detail and the first-Detail link, are not set by this function.
  rw_component *r = make(RWC_REPORT, "r");
  rw_component *p = make(RWC_NAME, "arg1");
  rw_component *f = make(RWC_FORMAT);
  rw_component *d = make(RWC_DETAIL, "d");
  rw_component *a = make(RWC_ACTION, "pr");
  rw_component *g = make(RWC_GROUP, "g");
  rw_component *h = make(RWC_ACTION);
  r->lists[RWL_PARAMS] = p;
  r->lists[RWL_FORMATS] = f;
  f->lists[RWL_DETAILS] = d;
  d->lists[RWL_ACTIONS] = a;
  d->lists[RWL_GROUPS] = g;
  g->lists[RWL_HEAD] = h;
  rw_prop_set_str(f, RWP_FORMAT_LINES, "66");
  rw_prop_set_int(f, RWP_FORMAT_ORIENTATION, 1);
  rw_prop_set_int(f, RWP_FORMAT_FLOATING_FOOTER, 1);
  rw_prop_set_int(d, RWP_DETAIL_SUBTYPE, RWD_SUBTYPE_DETAIL);
  rw_prop_set_int(d, RWP_DETAIL_TYPE, RWD_SQL);
  rw_prop_set_str(d, RWP_DETAIL_STATEMENT, "select * from t");
  rw_prop_set_int(d, RWP_DETAIL_ONE_PER_PAGE, 1);
  rw_prop_set_int(a, RWP_ACTION_TYPE, RWA_PRINT);
  a->ints[0] = RWA_PRINT;
  rw_prop_set_str(a, RWP_ACTION_STRING, "body");
  // A negative value shows whether the sign survives the 16-bit field of a stream record.
  rw_prop_set_int(a, RWP_ACTION_JUSTIFICATION, -1);
  rw_prop_set_int(a, RWP_ACTION_KEEP_ON_PAGE, 1);
  rw_prop_set_str(g, RWP_GROUP_BREAK_ON, "cust");
  // The reader puts the value of an Action's record into ints[0], as BuildFromRecordsSetsTheOwner
  // checks, so the action's type has to stand there for a round trip to compare equal.
  h->ints[0] = RWA_CALL_FUNC;
  rw_prop_set_str(h, RWP_ACTION_STRING, "f:x");
  // dump prints the flags, so without this bit the tree read back, where "f:x" sets it, would
  // differ from this one.
  h->flags |= RWC_ACTION_COLON;  // as the reader marks it
  // Two edits on different components, one by name and one by bare number, make the round trip
  // cover extension data as well as properties.
  ext_edit_set_str(&a->ext, ED_COMMENT, "a comment");
  ext_edit_set_str(&r->ext, 122, "report");
  return r;
}

// Everything a component carries, as text, children and siblings included.
void dump(const rw_component *c, std::string &out) {
  // Siblings are taken by the loop and children by recursion, so one call on a list head prints
  // the whole list, and a null pointer prints nothing. The owner, owning_detail and prev_group
  // links are not printed; tests that care about them compare them directly.
  for (; c; c = c->next) {
    out += "(" + std::to_string(c->kind) + " " + (c->name ? c->name : "-") + " f" +
           std::to_string(c->flags);
    for (int i = 0; i < c->nints; ++i) out += " i" + std::to_string(c->ints[i]);
    for (int i = 0; i < c->nstrings; ++i) out += std::string(" s") + (c->strings[i] ? c->strings[i] : "~");
    // ext_edits_of wants a non-const link, hence the cast.
    const uint8_t *e = ext_edits_of(const_cast<ext_node **>(&c->ext));
    // An edit starts with its total length, then its code, then its data, and a zero length ends
    // the run. For {4, ED_COMMENT, 'e', 'a'} the text is the two bytes from e + 2 up to e + 4.
    for (; e && *e; e += *e) out += " e" + std::to_string(e[1]) + ":" + std::string(e + 2, e + *e);
    // A Format has three lists of its own. Its first-Detail link only points into the Details
    // list, and the reader sets it while sample_tree does not, so printing it would make equal
    // trees look different.
    for (int i = 0; i < (c->kind == RWC_FORMAT ? 3 : 2); ++i) {
      out += " [";
      dump(c->lists[i], out);
      out += "]";
    }
    out += ")";
  }
}
std::string dump(const rw_component *c) {
  std::string s;
  dump(c, s);
  return s;
}

// The cases pin the store's limits: a value must fit -32768 to 32767, and the property must belong
// to the component's kind and have an index and type that exist. A refusal gives 1 and changes
// nothing.
TEST(ComponentProps, StoreRefusesOtherKindsIndexesAndValuesPastSixteenBits) {
  tree_ptr f(make(RWC_FORMAT));
  struct {
    uint32_t id;
    int value;
    int result;
  } cases[] = {
      {RWP_FORMAT_ORIENTATION, -1, 0},     {RWP_FORMAT_ORIENTATION, 32767, 0},
      {RWP_FORMAT_ORIENTATION, -32768, 0}, {RWP_FORMAT_ORIENTATION, 40000, 1},
      {RWP_FORMAT_ORIENTATION, -32769, 1}, {RWP_DETAIL_TYPE, 1, 1},
      {rw_prop_id(3, RWV_INT, RWC_FORMAT), 1, 1}, {rw_prop_id(3, 7, RWC_FORMAT), 1, 1},
  };
  for (const auto &c : cases) {
    // ints[1] is where the orientation lives. Setting it to 5 before each case shows that a
    // refused value leaves the old one in place; the last case is refused too, so 5 is also what
    // the copy further down finds.
    f->ints[1] = 5;
    EXPECT_EQ(rw_prop_set_int(f.get(), c.id, c.value), c.result) << std::hex << c.id << " " << std::dec << c.value;
    if (c.id == RWP_FORMAT_ORIENTATION) {
      EXPECT_EQ(rw_prop_get_int(f.get(), c.id), c.result ? 5 : c.value);
    }
  }
  EXPECT_EQ(rw_prop_set_str(f.get(), RWP_FORMAT_PAGE_SIZE, "A4"), 0);
  EXPECT_STREQ(rw_prop_get_str(f.get(), RWP_FORMAT_PAGE_SIZE), "A4");
  EXPECT_EQ(rw_prop_set_str(f.get(), rw_prop_id(5, RWV_STRING, RWC_FORMAT), "x"), 1);
  EXPECT_EQ(rw_prop_get_str(f.get(), RWP_DETAIL_STATEMENT), nullptr);
  // This property is a yes or no flag: 7 is accepted but reads back as 1.
  EXPECT_EQ(rw_prop_set_int(f.get(), RWP_FORMAT_FLOATING_FOOTER, 7), 0);
  EXPECT_EQ(rw_prop_get_int(f.get(), RWP_FORMAT_FLOATING_FOOTER), 1);
  // Reading from a null component gives 0, so callers may ask without checking first.
  EXPECT_EQ(rw_prop_get_int(nullptr, RWP_FORMAT_FLOATING_FOOTER), 0);
  tree_ptr g(make(RWC_FORMAT));
  // The first argument is the source and the second the target.
  EXPECT_EQ(rw_prop_copy(f.get(), g.get(), 0), 0);
  EXPECT_STREQ(rw_prop_get_str(g.get(), RWP_FORMAT_PAGE_SIZE), "A4");
  EXPECT_EQ(rw_prop_get_int(g.get(), RWP_FORMAT_ORIENTATION), 5);
  EXPECT_EQ(rw_component_alloc(7), nullptr);
  EXPECT_EQ(f->obj_kind, static_cast<uint32_t>(OBJ_REPORT));
}

TEST(ComponentStream, ATreeWrittenAndReadBackIsTheSame) {
  tree_ptr tree(sample_tree());
  bytes stream = write(tree.get());
  rw_component *back = nullptr;
  ASSERT_EQ(read(stream, &back), 0);
  tree_ptr owned(back);
  // The text comparison covers kinds, names, flags, values, strings, edits and nesting; the links
  // it leaves out are checked one by one below.
  EXPECT_EQ(dump(back), dump(tree.get()));
  // The derived fields: list positions, the first Detail, the owning Detail.
  rw_component *f = back->lists[RWL_FORMATS], *d = f->lists[RWL_DETAILS];
  EXPECT_EQ(f->lists[RWL_FIRST_DETAIL], d);
  EXPECT_EQ(d->lists[RWL_GROUPS]->owning_detail, d);
  EXPECT_EQ(rw_prop_get_int(d->lists[RWL_ACTIONS], RWP_ACTION_LIST_POSITION), 0);
  EXPECT_EQ(rw_prop_get_int(d->lists[RWL_GROUPS]->lists[RWL_HEAD], RWP_ACTION_LIST_POSITION), 3);
  EXPECT_EQ(rw_prop_get_int(d->lists[RWL_ACTIONS], RWP_ACTION_JUSTIFICATION), -1);
  // A colon in the action string marks it for expansion.
  EXPECT_TRUE(d->lists[RWL_GROUPS]->lists[RWL_HEAD]->flags & RWC_ACTION_COLON);
  // Writing the tree that was read must give the same bytes, so what the reader derives may not
  // add anything to the stream.
  EXPECT_EQ(write(back), stream);
  // The name also travels as edit 1.
  int len = 0;
  const uint8_t *name = ext_edit_data(&back->ext, ED_NAMED, &len);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(name), "r");
}

TEST(ComponentStream, AValueOverSixteenBitsIsRefusedBeforeItCouldBeLost) {
  tree_ptr f(make(RWC_FORMAT));
  ASSERT_EQ(rw_prop_set_int(f.get(), RWP_FORMAT_DUPLEX, -1), 0);
  // Cut to 16 bits, 40000 would come back as -25536. Because the store refuses it, the property
  // keeps its 0 and the stream carries that.
  EXPECT_EQ(rw_prop_set_int(f.get(), RWP_FORMAT_FIXEDLENGTH, 40000), 1);
  rw_component *back = nullptr;
  ASSERT_EQ(read(write(f.get()), &back), 0);
  tree_ptr owned(back);
  EXPECT_EQ(rw_prop_get_int(back, RWP_FORMAT_DUPLEX), -1);
  EXPECT_EQ(rw_prop_get_int(back, RWP_FORMAT_FIXEDLENGTH), 0);
}

TEST(ComponentStream, AFormatOfValueThreeCopiesThePreviousHeaderAndFooter) {
  bytes s;
  rec(s, RWR_REPORT, 0, 0, "r");
  // The word of a Format record holds its flags, here 0x1, which the second Format must not
  // inherit.
  rec(s, RWR_FORMAT, 0, 0x1, "first");
  rec(s, RWR_PROP, 0, RWP_FORMAT_LINES, "60");
  // Select 0 makes the Format's header the list that the next Actions join, so h1 and h2 both land
  // there.
  rec(s, RWR_SELECT, 0, 0);
  rec(s, RWR_ACTION, RWA_PRINT, 0, "h1");
  rec(s, RWR_ACTION, RWA_PRINT, 0, "h2");
  rec(s, RWR_FORMAT, 3, 0, "second");
  // The third Format copies from the second, so "60" reaches it through two copies. The second's
  // header stops there, because the value is 2 and not 3.
  rec(s, RWR_FORMAT, 2, 0, "third");
  rw_component *tree = nullptr;
  ASSERT_EQ(read(s, &tree), 0);
  tree_ptr owned(tree);
  rw_component *first = tree->lists[RWL_FORMATS];
  rw_component *second = first->next, *third = second->next;
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(dump(second->lists[RWL_HEADER]), dump(first->lists[RWL_HEADER]));
  // Equal text but different pointers: the header is a deep copy, otherwise both Formats would
  // free the same Actions.
  EXPECT_NE(second->lists[RWL_HEADER], first->lists[RWL_HEADER]);
  EXPECT_EQ(rw_prop_get_int(second->lists[RWL_HEADER]->next, RWP_ACTION_LIST_POSITION), 1);
  // Properties come over, the flags stay the record's; value 2 copies no actions.
  EXPECT_STREQ(rw_prop_get_str(second, RWP_FORMAT_LINES), "60");
  EXPECT_EQ(second->flags, 0u);
  EXPECT_STREQ(rw_prop_get_str(third, RWP_FORMAT_LINES), "60");
  EXPECT_EQ(third->lists[RWL_HEADER], nullptr);
}

// Shared Groups arrive before the Details and are held aside by the reader. Each Detail of subtype
// 4 then gets its own copy of the whole list, and a Detail of subtype 5 gets none.
TEST(ComponentStream, SharedGroupsAreCopiedIntoEachDetailOfSubtypeFour) {
  bytes s;
  rec(s, RWR_REPORT, 0, 0, "r");
  rec(s, RWR_FORMAT, 0, 0);
  rec(s, RWR_SHARED_GROUP, 0, 0, "s1");
  rec(s, RWR_PROP, 0, RWP_GROUP_BREAK_ON, "k");
  // Select 2 opens the head list of the latest Group, and this works for a shared Group as well,
  // so the Action becomes part of what is copied.
  rec(s, RWR_SELECT, 2, 0);
  rec(s, RWR_ACTION, RWA_PRINT, 0, "head");
  rec(s, RWR_SHARED_GROUP, 0, 0, "s2");
  // The subtype is given both as the record's value and as a property. The 5 in the middle shows
  // that a Detail without copies does not stop the next one from getting them.
  for (int subtype : {4, 5, 4}) {
    rec(s, RWR_DETAIL, subtype, 0);
    rec(s, RWR_PROP, subtype, RWP_DETAIL_SUBTYPE);
  }
  rw_component *tree = nullptr;
  ASSERT_EQ(read(s, &tree), 0);
  tree_ptr owned(tree);
  rw_component *d = tree->lists[RWL_FORMATS]->lists[RWL_DETAILS];
  std::vector<std::string> groups;
  for (; d; d = d->next) groups.push_back(dump(d->lists[RWL_GROUPS]));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_NE(groups[0].find("(4 s1"), std::string::npos);
  EXPECT_NE(groups[0].find("(5 head"), std::string::npos);
  EXPECT_NE(groups[0].find("(4 s2"), std::string::npos);
  // dump gives an empty string for a null list, so this says that the Detail has no Groups.
  EXPECT_EQ(groups[1], "");
  EXPECT_EQ(groups[2], groups[0]);
  // Each Detail owns its copy.
  rw_component *first = tree->lists[RWL_FORMATS]->lists[RWL_DETAILS];
  EXPECT_NE(first->lists[RWL_GROUPS], first->next->next->lists[RWL_GROUPS]);
  EXPECT_EQ(first->lists[RWL_GROUPS]->owning_detail, first);
  // The back link must lead to the copied neighbour in the same Detail, not to the shared
  // original.
  EXPECT_EQ(first->lists[RWL_GROUPS]->next->prev_group, first->lists[RWL_GROUPS]);
}

// (The sanitizer build checks that nothing of the partial tree is left.)
TEST(ComponentStream, EveryFailureReleasesThePartialTree) {
  // A valid start, so that each bad record meets a partly built tree that has to be released.
  bytes good;
  rec(good, RWR_REPORT, 0, 0, "r");
  rec(good, RWR_FORMAT, 0, 0);
  rec(good, RWR_DETAIL, 4, 0, "d");
  rec(good, RWR_ACTION, 20, 0, "a");
  // Adds the given records to the good start, or to an empty stream when from_good is false. That
  // second form is for the cases where the missing parent is the point.
  auto with = [&](std::initializer_list<std::pair<int, int>> tail, bool from_good = true) {
    bytes s = from_good ? good : bytes{};
    for (auto [type, value] : tail) rec(s, type, value, 0, "x");
    return s;
  };
  bytes short_record = good;
  // Nine bytes, one fewer than a record head needs.
  short_record.insert(short_record.end(), {0, 7, 0, 0, 0, 0, 0, 0, 0});
  bytes past_end = with({{RWR_ACTION, 20}});
  // Drops the terminating zero of the last payload: its length field still says 2 while only one
  // byte is left.
  past_end.resize(past_end.size() - 1);
  bytes bad_kind = good;
  rec(bad_kind, RWR_PROP, 0, 0x0107);
  struct {
    const char *what;
    bytes stream;
  } cases[] = {
      {"unknown type", with({{11, 0}})},
      {"name item without a Report", with({{RWR_FORMAT, 0}, {RWR_NAME, 0}}, false)},
      {"Group without a Detail", with({{RWR_REPORT, 0}, {RWR_GROUP, 0}}, false)},
      {"list number 4", with({{RWR_SELECT, 4}})},
      {"record under 10 bytes", short_record},
      {"payload past the end", past_end},
      {"property of kind 7", bad_kind},
  };
  for (auto &c : cases) {
    rw_component *tree = nullptr;
    EXPECT_EQ(read(c.stream, &tree), -1) << c.what;
    EXPECT_EQ(tree, nullptr) << c.what;
  }
}

// A Group placed in a Detail's list, the list then replaced by the shared
// Groups' copy at the next Format, and one more Group: the stream must not
// place it after the freed one (found by fuzzing the stream reader).
TEST(ComponentStream, AGroupAfterReplacedGroupsIsPlacedWithoutTheFreedOne) {
  bytes s;
  // A Group may be the first record of a stream. It is refused only where it needs a Detail that
  // isn't there, as after a Report in the failure cases above.
  rec(s, RWR_GROUP, 0, 0, "g0");
  rec(s, RWR_SHARED_GROUP, 0, 0, "shared");
  rec(s, RWR_DETAIL, RWD_SUBTYPE_DETAIL, 0, "d");
  rec(s, RWR_GROUP, 0, 0, "g1");
  rec(s, RWR_FORMAT, 2, 0);
  rec(s, RWR_GROUP, 0, 0, "g2");
  rw_component *tree = nullptr;
  ASSERT_EQ(read(s, &tree), 0);
  std::vector<std::string> names;
  // The walk takes a plain function pointer, so the lambda can't capture and reaches the names
  // through the data pointer. Counting on RWW_ENTER alone records each component once, though the
  // walk also reports leaving it.
  rw_tree_walk(&tree, [](rw_component **at, int how, void *data) {
    if (how == RWW_ENTER) static_cast<std::vector<std::string> *>(data)->push_back((*at)->name ? (*at)->name : "-");
    return 0;
  }, &names);
  EXPECT_EQ(std::count(names.begin(), names.end(), "g1"), 0) << "the Detail's own Group was replaced";
  EXPECT_EQ(std::count(names.begin(), names.end(), "g2"), 1);
  // One hit means that only the copy is in the tree; the shared original is not linked in beside
  // it.
  EXPECT_EQ(std::count(names.begin(), names.end(), "shared"), 1) << "copied into the Detail";
  rw_tree_free(&tree);
}

// A Report, a shared Group, a Format that drops it, and edits for the last
// component made: they must not reach the dropped Group (found by fuzzing;
// the sanitizer build or valgrind tells a use after free here).
TEST(ComponentStream, EditsAfterDroppedSharedGroupsReachNoFreedComponent) {
  const bytes s = {0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0a, 0x00, 0x3c, 0x00,
                   0x00, 0x00, 0x40, 0x00, 0x09, 0x01, 0x18, 0x00, 0x00, 0x07, 0x00, 0x01, 0x00, 0x01, 0x00,
                   0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0xff, 0xff, 0xf9, 0x00,
                   0x00, 0x40, 0x00, 0x09, 0x01, 0x00, 0x18, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb,
                   0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb, 0xbb,
                   0xbb, 0xbb, 0xbb, 0xbb, 0x00, 0x07, 0x00, 0x01, 0x00, 0x01};
  rw_component *tree = nullptr;
  // Both outcomes are accepted, since what matters is which memory gets touched. The pointer ends
  // up null either way: a failed read leaves it so, and rw_tree_free clears it.
  if (read(s, &tree) == 0) rw_tree_free(&tree);
  EXPECT_EQ(tree, nullptr);
}

// A list selected again is emptied: edits that follow go to no component of
// it (found by fuzzing; the sanitizer build or valgrind tells a use after
// free here), and an Action made after that is the list's only one and
// takes the next edits. Each list a Select can name.
TEST(ComponentStream, ASelectedListEmptiedAgainLeavesNoPlaceForEditsInIt) {
  // Pairs a Select number with the list it opens: 0 and 1 belong to the Format, 2 and 3 to a
  // Group, which first needs a Detail to stand in.
  struct Case {
    int select;
    bool in_group;
    int list;
  };
  const Case cases[] = {{0, false, RWL_HEADER}, {1, false, RWL_FOOTER}, {2, true, RWL_HEAD}, {3, true, RWL_FOOT}};
  // The leading 4 counts the whole edit, including itself and the code, so each carries two bytes
  // of text.
  const uint8_t early[] = {4, ED_COMMENT, 'e', 'a'}, late[] = {4, ED_COMMENT, 'l', 'a'};
  for (const Case &c : cases) {
    std::vector<rw_component_record> records = {{RWR_FORMAT, 0, 0, 0, nullptr}};
    if (c.in_group) {
      records.push_back({RWR_DETAIL, RWD_SUBTYPE_DETAIL, 0, 0, nullptr});
      records.push_back({RWR_GROUP, 0, 0, 0, nullptr});
    }
    // The same record is used twice below: the first opens the list for an Action, the second
    // empties it and frees that Action. The early edit then has no component to go to, and the
    // late one follows the new Action.
    const rw_component_record select{RWR_SELECT, static_cast<int16_t>(c.select), 0, 0, nullptr};
    records.insert(records.end(), {select,
                                   {RWR_ACTION, RWA_CALL_VAR, 0, 0, nullptr},
                                   select,
                                   {RWR_EDITS, 0, ED_COMMENT, sizeof early, early},
                                   {RWR_ACTION, RWA_CALL_VAR, 0, 0, nullptr},
                                   {RWR_EDITS, 0, ED_COMMENT, sizeof late, late},
                                   {RWR_END, 0, 0, 0, nullptr}});
    scr_record screen{};
    rw_component *tree = nullptr;
    ASSERT_EQ(rw_tree_build(&screen, &tree, records.data()), 0) << c.select;
    tree_ptr owned(tree);
    ASSERT_EQ(tree->kind, RWC_FORMAT);
    rw_component *owner = tree;
    if (c.in_group) {
      ASSERT_NE(tree->lists[RWL_DETAILS], nullptr) << c.select;
      owner = tree->lists[RWL_DETAILS]->lists[RWL_GROUPS];
      ASSERT_NE(owner, nullptr) << c.select;
    }
    rw_component *only = owner->lists[c.list];
    ASSERT_NE(only, nullptr) << c.select;
    EXPECT_EQ(only->kind, RWC_ACTION) << c.select;
    EXPECT_EQ(only->next, nullptr) << c.select;
    int len = 0;
    const uint8_t *data = ext_edit_data(&only->ext, ED_COMMENT, &len);
    ASSERT_NE(data, nullptr) << c.select;
    // "ea" here would mean that the early edit was kept and given to the wrong Action.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), size_t(len)), "la") << c.select;
  }
}

TEST(ComponentStream, RunningOutOfMemoryAnywhereFailsCleanly) {
  tree_ptr tree(sample_tree());
  bytes stream = write(tree.get());
  // Each round allows one more allocation than the last, so every allocation made while reading
  // fails once. The loop needs no limit, as it ends in the first round where the allowance is
  // enough.
  for (int allowed = 0;; ++allowed) {
    fw::mem::fail_allocation_after(allowed);
    rw_component *back = nullptr;
    int r = read(stream, &back);
    // Setting -1 switches the failure off and returns -1 if it had struck. This comes before the
    // checks so that they don't run short of memory themselves.
    bool failed = fw::mem::fail_allocation_after(-1) == -1;
    if (!failed) {
      ASSERT_EQ(r, 0);
      EXPECT_EQ(dump(back), dump(tree.get()));
      rw_tree_free(&back);
      break;
    }
    EXPECT_EQ(r, -1) << allowed;
    EXPECT_EQ(back, nullptr);
  }
}

TEST(ComponentStream, BuildFromRecordsSetsTheOwner) {
  scr_record screen{};
  const uint8_t name[] = "proc";
  // sizeof counts the terminating zero, so "proc" is passed as five bytes, the same form that rec
  // gives text payloads.
  rw_component_record records[] = {{RWR_ACTION, RWA_CALL_VAR, 0, sizeof name, name},
                                   {RWR_PROP, 0, RWP_ACTION_STRING, sizeof name, name},
                                   {RWR_END, 0, 0, 0, nullptr}};
  rw_component *tree = nullptr;
  ASSERT_EQ(rw_tree_build(&screen, &tree, records), 0);
  tree_ptr owned(tree);
  EXPECT_EQ(tree->kind, RWC_ACTION);
  EXPECT_EQ(tree->owner, &screen);
  EXPECT_EQ(tree->ints[0], RWA_CALL_VAR);
  EXPECT_STREQ(rw_prop_get_str(tree, RWP_ACTION_STRING), "proc");
}

struct walk_log {
  std::string events;
};
// Logs the event number and the name, with "-" for an unnamed component. Returning 0 keeps the
// walk going.
int log_visitor(rw_component **link, int event, void *data) {
  auto *log = static_cast<walk_log *>(data);
  log->events += std::to_string(event) + ((*link)->name ? (*link)->name : "-") + " ";
  return 0;
}

TEST(ComponentWalk, EventsInOrderAndNoneForEmptyLists) {
  tree_ptr tree(sample_tree());
  walk_log log;
  // The walk takes the address of a link, and a unique_ptr doesn't give out its own, so a local
  // copy stands in.
  rw_component *root = tree.get();
  rw_tree_walk(&root, log_visitor, &log);
  // 1 is entering and 0 leaving. The 2 before g's head Action announces that list, while the lists
  // of Details, Actions and Groups have no event of their own.
  EXPECT_EQ(log.events,
            "1r 1arg1 0arg1 1- 1d 1pr 0pr 1g 2g 1- 0- 0g 0d 0- 0r ");
  rw_component *f = tree->lists[RWL_FORMATS];
  f->lists[RWL_FOOTER] = make(RWC_ACTION, "foot");
  log.events.clear();
  rw_tree_walk(&tree->lists[RWL_FORMATS], log_visitor, &log);
  // 4 announces a header, and this Format has none. The footer does get its event, 5, and is
  // walked before the Details.
  EXPECT_EQ(log.events.find("4"), std::string::npos);
  EXPECT_EQ(log.events.substr(0, 15), "1- 5- 1foot 0fo");
}

TEST(ComponentWalk, SiblingsAreLeftLastFirstAndAResultStopsTheWalk) {
  rw_component *a = make(RWC_ACTION, "a");
  a->next = make(RWC_ACTION, "b");
  a->next->next = make(RWC_ACTION, "c");
  tree_ptr owned(a);
  walk_log log;
  rw_component *root = owned.get();
  rw_tree_walk(&root, log_visitor, &log);
  // A component is left only after the siblings behind it are done, so its next link is still
  // valid while they are visited.
  EXPECT_EQ(log.events, "1a 1b 1c 0c 0b 0a ");
  // The result 7 must come back unchanged from the walk. The strcmp needs a name on each component
  // visited.
  auto stop_at_b = [](rw_component **l, int event, void *) {
    return event == RWW_ENTER && !std::strcmp((*l)->name, "b") ? 7 : 0;
  };
  rw_component *head = owned.get();
  EXPECT_EQ(rw_tree_walk(&head, stop_at_b, nullptr), 7);
}

// A tree stored in or copied to screen_ belongs to it, which is why these tests pass raw pointers
// and leave the release to TearDown.
class ScreenTree : public ::testing::Test {
 protected:
  scr_record screen_{};
  void TearDown() override {
    rw_screen_free_report(&screen_);
    ext_free_chain(screen_.ext);
  }
  // Returns the length byte of each edit that holds a piece of the stored stream, in order, which
  // shows how the stream was cut.
  std::vector<int> stream_record_lengths() {
    std::vector<int> lens;
    for (const uint8_t *p = ext_edits_of(&screen_.ext); p && *p; p += *p)
      if (p[1] == ED_RW_STREAM) lens.push_back(*p);
    return lens;
  }
};

TEST_F(ScreenTree, DeletingTheRootAndAMiddleGroup) {
  // The temporary sample tree is freed at the end of this statement, so the screen's copy may
  // share nothing with it.
  rw_component *copy = rw_component_copy_to_screen(&screen_, tree_ptr(sample_tree()).get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(rw_screen_tree(&screen_), copy);
  EXPECT_EQ(copy->owner, &screen_);
  rw_component *d = copy->lists[RWL_FORMATS]->lists[RWL_DETAILS];
  rw_component *g1 = d->lists[RWL_GROUPS];
  rw_tree_insert_after(g1, make(RWC_GROUP, "g2"));
  // An inserted Group brings its head actions: they belong to the screen too.
  rw_component *g3_in = make(RWC_GROUP, "g3");
  g3_in->lists[RWL_HEAD] = make(RWC_ACTION, "h1");
  g3_in->lists[RWL_HEAD]->next = make(RWC_ACTION, "h2");
  rw_tree_insert_after(g1->next, g3_in);
  rw_component *g2 = g1->next, *g3 = g2->next;
  EXPECT_EQ(g3->prev_group, g2);
  EXPECT_EQ(g2->owner, &screen_);
  rw_component *h1 = g3->lists[RWL_HEAD];
  EXPECT_EQ(h1->owner, &screen_);
  EXPECT_EQ(h1->next->owner, &screen_);
  // Deleting the first of a list has to move the Group's list head on to h2, not just unlink a
  // sibling.
  rw_component_delete(h1);
  ASSERT_NE(g3->lists[RWL_HEAD], nullptr);
  EXPECT_STREQ(g3->lists[RWL_HEAD]->name, "h2");
  // Removing the middle Group mends both directions: g1's next link and g3's prev_group.
  rw_component_delete(g2);
  EXPECT_EQ(g1->next, g3);
  EXPECT_EQ(g3->prev_group, g1);
  // Deleting the root must also clear the screen's own pointer to the tree.
  rw_component_delete(copy);
  EXPECT_EQ(rw_screen_tree(&screen_), nullptr);
}

TEST_F(ScreenTree, StoredStreamsAreCutAt252AndReadBack) {
  // A Report whose name pads the stream to exactly 252 bytes, then 253.
  tree_ptr probe(make(RWC_REPORT, "x"));
  size_t base = write(probe.get()).size();
  for (size_t want : {252u, 253u}) {
    // The probe's name has one letter and each further letter adds one byte, so want - base + 1
    // letters give exactly the wanted size.
    rw_component *r = make(RWC_REPORT, std::string(want - base + 1, 'n').c_str());
    ASSERT_EQ(write(r).size(), want);
    // Taken now because loading replaces the tree that r belongs to.
    std::string stored = dump(r);
    ASSERT_EQ(rw_screen_store_tree(&screen_, r), 0);
    // An edit's length must fit one byte, and each piece carries three bytes besides its data: 252
    // + 3 = 255 fills one edit, and the 253rd byte needs a second of 1 + 3 = 4.
    std::vector<int> lengths = want == 252 ? std::vector<int>{255} : std::vector<int>{255, 4};
    EXPECT_EQ(stream_record_lengths(), lengths);
    ASSERT_EQ(rw_screen_load_tree(&screen_), 0);
    EXPECT_EQ(dump(rw_screen_tree(&screen_)), stored);
    EXPECT_EQ(rw_screen_tree(&screen_)->owner, &screen_);
  }
}

TEST_F(ScreenTree, StoringWithoutMemoryChangesNothing) {
  ASSERT_EQ(rw_screen_store_tree(&screen_, make(RWC_REPORT, "old")), 0);
  std::vector<int> before = stream_record_lengths();
  rw_component *old = rw_screen_tree(&screen_);
  tree_ptr fresh(sample_tree());
  // The same tree is offered in each round, so a failed store must leave it with the caller. The
  // limit only keeps the loop finite; if no round succeeds, the check on fresh after the loop
  // reports it.
  for (int allowed = 0; allowed < 200; ++allowed) {
    fw::mem::fail_allocation_after(allowed);
    int r = rw_screen_store_tree(&screen_, fresh.get());
    bool failed = fw::mem::fail_allocation_after(-1) == -1;
    if (!failed) {
      ASSERT_EQ(r, 0);
      // Only a successful store takes the tree over; keeping it here as well would free it twice.
      fresh.release();
      break;
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(rw_screen_tree(&screen_), old);
    EXPECT_EQ(stream_record_lengths(), before);
  }
  EXPECT_EQ(fresh.get(), nullptr);
  // The new tree was made while the old one still existed, so their addresses differ, and old is
  // only compared, not followed.
  EXPECT_NE(rw_screen_tree(&screen_), old);
}

TEST_F(ScreenTree, StoringNoTreeDropsTheWholeStream) {
  ASSERT_EQ(rw_screen_store_tree(&screen_, make(RWC_REPORT, "r")), 0);
  *rw_screen_includes_link(&screen_) = make(RWC_NAME, "inc");
  // Stores the tree the screen already has, so that the included name joins the stream. The store
  // must therefore cope with being given its own tree.
  ASSERT_EQ(rw_screen_store_tree(&screen_, rw_screen_tree(&screen_)), 0);
  ASSERT_FALSE(stream_record_lengths().empty());
  ASSERT_EQ(rw_screen_store_tree(&screen_, nullptr), 0);
  EXPECT_EQ(rw_screen_tree(&screen_), nullptr);
  EXPECT_TRUE(stream_record_lengths().empty()) << "no included-screens records stay behind";
}

TEST_F(ScreenTree, ADamagedStreamLeavesNoTree) {
  // A screen that had a tree loses it when its stream no longer reads.
  ASSERT_EQ(rw_screen_store_tree(&screen_, make(RWC_REPORT, "old")), 0);
  uint8_t bad[] = {0, 1, 0, 0, 0};  // a record cut inside its head
  uint8_t edit[8] = {static_cast<uint8_t>(sizeof bad + 3), ED_RW_STREAM};
  std::memcpy(edit + 2, bad, sizeof bad);
  // The code and the data are passed separately: the five bad bytes and the zero after them, six
  // in all.
  ASSERT_EQ(ext_edit_set(&screen_.ext, ED_RW_STREAM, edit + 2, sizeof bad + 1), 0);
  EXPECT_EQ(rw_screen_load_tree(&screen_), -1);
  EXPECT_EQ(rw_screen_tree(&screen_), nullptr);
}

// An inch is 1440 and fractions are cut off: 2.54 mm is a tenth of an inch, 144, while 4.2333 mm
// comes to 239.998 and gives 239. Bare numbers are taken as they are, and missing ones give 144 by
// 240; both report units -1.
TEST_F(ScreenTree, CellSizeFromTheGrid) {
  struct {
    const char *width, *height;
    int units, cell_width, cell_height;
  } cases[] = {{"0.1 in", "0.2in", 0, 144, 288},
               {"2.54 mm", "4.2333 mm", 1, 144, 239},
               {nullptr, nullptr, -1, 144, 240},
               {"10", "20", -1, 10, 20}};
  ASSERT_EQ(rw_screen_store_tree(&screen_, make(RWC_REPORT, "r")), 0);
  for (const auto &c : cases) {
    // Settings stay on the screen between cases, so the null pair also shows that null clears the
    // millimetre values before it.
    ext_pi_set(&screen_.ext, 9, 1, c.width);
    ext_pi_set(&screen_.ext, 10, 1, c.height);
    ASSERT_EQ(rw_screen_recompute_cell(&screen_), 0);
    // Starting from 5, a value no case expects, shows that the units are really written.
    int units = 5, w = 0, h = 0;
    ASSERT_EQ(rw_screen_cell_info(&screen_, &units, &w, &h), 0);
    EXPECT_EQ(units, c.units) << c.width;
    EXPECT_EQ(w, c.cell_width) << c.width;
    EXPECT_EQ(h, c.cell_height) << c.width;
  }
}

TEST(ComponentFind, VisitsEveryComponentButNameItems) {
  tree_ptr tree(sample_tree());
  std::string seen;
  rw_tree_find(tree.get(), [](int kind, void *c, void *d) {
    EXPECT_EQ(kind, OBJ_REPORT);
    *static_cast<std::string *>(d) += std::to_string(static_cast<rw_component *>(c)->kind);
    return 0;
  }, &seen);
  // The kinds in order are Report, Format, Detail, its Action, the Group and the Group's head
  // Action; the name item "arg1" is passed over.
  EXPECT_EQ(seen, "123545");
  int found = rw_tree_find(tree.get(), [](int, void *c, void *) {
    return static_cast<rw_component *>(c)->kind == RWC_GROUP ? 9 : 0;
  }, nullptr);
  EXPECT_EQ(found, 9);
}

TEST(ComponentDescribe, KindWordAndNameOrDetail) {
  tree_ptr d(make(RWC_DETAIL)), f(make(RWC_FORMAT)), r(make(RWC_REPORT, "r")), i(make(RWC_DETAIL)),
      g(make(RWC_GROUP)), a(make(RWC_ACTION)), n(make(RWC_NAME, "p")), e(make(RWC_ACTION, "e"));
  // Subtype 4 is described as "Detail" and 5 as "Instance". The second one has an unlisted type,
  // 99, and no statement, so it falls back to "<Unnamed>".
  d->ints[0] = 4;
  d->ints[1] = RWD_SQL;
  rw_prop_set_str(d.get(), RWP_DETAIL_STATEMENT, "select * from t");
  i->ints[0] = 5;
  i->ints[1] = 99;
  rw_prop_set_str(g.get(), RWP_GROUP_BREAK_ON, "cust");
  a->ints[0] = RWA_CALL_FUNC;
  rw_prop_set_str(a.get(), RWP_ACTION_STRING, "f()");
  // This Action has a name but no string, so the name follows the kind word. The name item gives
  // plain "Unknown" although it is named.
  e->ints[0] = RWA_END_PAGE;
  struct {
    rw_component *c;
    const char *text;
  } cases[] = {{d.get(), "Detail: SQL select * from t"}, {f.get(), "Format: <Unnamed>"},
               {r.get(), "Report: r"}, {i.get(), "Instance: <Unnamed>"}, {g.get(), "Group: cust"},
               {a.get(), "Call: f()"}, {n.get(), "Unknown"}, {e.get(), "End Page: e"}};
  for (const auto &c : cases) {
    char *text = rw_component_describe(c.c);
    EXPECT_STREQ(text, c.text);
    // The text is allocated for the caller, who frees it.
    sm_ffree(text);
  }
  EXPECT_EQ(rw_component_describe(nullptr), nullptr);
}

}  // namespace
