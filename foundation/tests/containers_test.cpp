/*
 * Exercises the growable vector, the growable pointer list, null-terminated lists and the lookup
 * tables through direct calls on small inputs. Vectors are owned by VectorPtr, while the lists are
 * released by hand. Capacities are compared as exact numbers, so a change to a growth or shrink
 * rule shows up here. Failed allocations are armed right before the call that is meant to fail, as
 * any allocation in between would use them up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/util/lists.h"
#include "foundation/util/lookup.h"
#include "foundation/util/vectors.h"

namespace {

// Lets unique_ptr release a vector through smvector_free, even when a failed ASSERT leaves the
// test early.
struct VectorDeleter {
  void operator()(smvector *v) const { smvector_free(v); }
};
using VectorPtr = std::unique_ptr<smvector, VectorDeleter>;

// Copies the elements out in order. The callback cannot capture, so the output vector travels
// through the user pointer; the vector must hold int elements, as each one is read as such.
std::vector<int> ints(smvector *v) {
  std::vector<int> out;
  smvector_each(v, [](void *e, void *u) { static_cast<std::vector<int> *>(u)->push_back(*static_cast<int *>(e)); }, &out);
  return out;
}

TEST(SmVector, InsertAtSizeAppendsAndBeyondFails) {
  VectorPtr v(smvector_new(sizeof(int)));
  ASSERT_TRUE(v);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(smvector_insert(v.get(), &a, 0), 0);
  EXPECT_EQ(v->capacity, 24u);  // first element: 16 grown once by 1.5
  EXPECT_EQ(smvector_insert(v.get(), &c, 1), 0);
  // Inserting at 1 moves the 3 already there to index 2. The size is then 3, so index 3 would
  // append and index 4 below is refused.
  EXPECT_EQ(smvector_insert(v.get(), &b, 1), 0);
  EXPECT_EQ(smvector_insert(v.get(), &c, 4), -1);
  EXPECT_EQ(ints(v.get()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(smvector_remove_at(v.get(), 0), 0);
  EXPECT_EQ(smvector_remove_at(v.get(), 2), -1);
  EXPECT_EQ(ints(v.get()), (std::vector<int>{2, 3}));
  // The slot left behind is zero-filled.
  EXPECT_EQ(static_cast<int *>(v->data)[2], 0);
}

TEST(SmVector, GrowthTable) {
  // The expected values agree with growth by half applied twice: 16 to 24 to 36, and 10 to 15 to
  // 22, rounded down. An empty vector starts from 16 and gets 24, a request for 100 gives 150, and
  // a size that already fits leaves the capacity at 24.
  struct Case {
    unsigned capacity, size, expected;
  } cases[] = {{0, 1, 24}, {16, 17, 36}, {0, 100, 150}, {10, 11, 22}, {24, 24, 24}};
  for (const auto &c : cases) {
    VectorPtr v(smvector_new(sizeof(int)));
    ASSERT_EQ(smvector_set_capacity(v.get(), c.capacity), 0);
    ASSERT_EQ(smvector_set_size(v.get(), c.size), 0);
    EXPECT_EQ(v->capacity, c.expected) << c.capacity << " -> " << c.size;
    EXPECT_EQ(v->size, c.size);
  }
}

TEST(SmVector, SetCapacityCutsSizeAndKeepsOnFailure) {
  VectorPtr v(smvector_new(sizeof(int)));
  for (int i = 0; i < 10; i++) smvector_insert(v.get(), &i, unsigned(i));
  ASSERT_EQ(smvector_set_capacity(v.get(), 4), 0);
  EXPECT_EQ(ints(v.get()), (std::vector<int>{0, 1, 2, 3}));
  // The armed failure hits the growth to 40. Capacity and elements must be as before, so a caller
  // can go on using the vector after a -1.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(smvector_set_capacity(v.get(), 40), -1);
  EXPECT_EQ(v->capacity, 4u);
  EXPECT_EQ(ints(v.get()), (std::vector<int>{0, 1, 2, 3}));
  // A size whose bytes cannot be counted is refused, the vector unchanged.
  EXPECT_EQ(smvector_set_size(v.get(), 0xFFFFFFFFu), -1);
  EXPECT_EQ(v->size, 4u);
  EXPECT_EQ(smvector_set_capacity(v.get(), 0), 0);
  EXPECT_EQ(v->data, nullptr);
  EXPECT_EQ(v->size, 0u);
}

TEST(SmVector, PointerOperations) {
  VectorPtr v(smvector_new(sizeof(void *)));
  // These are never given values, because only their addresses are stored and compared.
  int a, b, c;
  smvector_insert_ptr(v.get(), &a, 0);
  smvector_insert_ptr(v.get(), &b, 1);
  smvector_insert_ptr(v.get(), &a, 2);
  EXPECT_EQ(smvector_find_ptr(v.get(), &a), 0);
  EXPECT_EQ(smvector_find_ptr(v.get(), &c), -1);
  // Only the first match goes: a, b, a becomes b, a, with the later entry moving down to index 1.
  EXPECT_EQ(smvector_remove_ptr(v.get(), &a), &a);
  EXPECT_EQ(smvector_remove_ptr(v.get(), &c), nullptr);
  EXPECT_EQ(v->size, 2u);
  EXPECT_EQ(smvector_ptr_at(v.get(), 0), &b);
  EXPECT_EQ(smvector_ptr_at(v.get(), 1), &a);
}

TEST(SmVector, CompactKeepsOrderAndShrinks) {
  int a, b;
  VectorPtr v(smvector_new(sizeof(void *)));
  void *items[] = {&a, nullptr, &b, nullptr};
  for (unsigned i = 0; i < 4; i++) smvector_insert_ptr(v.get(), items[i], i);
  ASSERT_EQ(smvector_set_capacity(v.get(), 16), 0);
  // The two null entries are squeezed out and the slots behind the survivors cleared. The capacity
  // stays at 16 although only 2 entries are left.
  smvector_compact(v.get());
  EXPECT_EQ(v->size, 2u);
  EXPECT_EQ(v->capacity, 16u);
  EXPECT_EQ(smvector_ptr_at(v.get(), 0), &a);
  EXPECT_EQ(smvector_ptr_at(v.get(), 1), &b);
  EXPECT_EQ(static_cast<void **>(v->data)[2], nullptr);

  // Capacity 60 with 2 entries left: two thirds of it, 40.
  ASSERT_EQ(smvector_set_capacity(v.get(), 60), 0);
  smvector_compact(v.get());
  EXPECT_EQ(v->capacity, 40u);
  // Emptied: 16.
  smvector_remove_at(v.get(), 0);
  smvector_remove_at(v.get(), 0);
  // Two thirds of 40 would be 26, but a vector without entries drops straight to 16.
  smvector_compact(v.get());
  EXPECT_EQ(v->capacity, 16u);
}

// Takes the stored pointers themselves, not the addresses of their slots as a qsort comparison
// would, so the arguments are already the strings.
int cmp_strings(const void *a, const void *b) {
  return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

TEST(SmVector, SortSearchAndEach) {
  VectorPtr v(smvector_new(sizeof(void *)));
  const char *names[] = {"pear", "apple", "fig", "kiwi"};
  for (unsigned i = 0; i < 4; i++) smvector_insert_ptr(v.get(), const_cast<char *>(names[i]), i);
  smvector_sort(v.get(), cmp_strings);
  std::string joined;
  // The callback gets the stored pointer, whereas smvector_each hands over the address of the
  // element. The call returns the vector it was given.
  EXPECT_EQ(smvector_each_ptr(v.get(), [](void *p, void *u) { *static_cast<std::string *>(u) += static_cast<char *>(p); }, &joined), v.get());
  EXPECT_EQ(joined, "applefigkiwipear");
  EXPECT_STREQ(static_cast<char *>(smvector_search(v.get(), "kiwi", cmp_strings)), "kiwi");
  EXPECT_EQ(smvector_search(v.get(), "plum", cmp_strings), nullptr);
}

TEST(SmVectorDeath, PointerCallOnWrongElementSize) {
  VectorPtr v(smvector_new(sizeof(int)));
  // The pattern is a regular expression, so the parentheses and the star are escaped to match the
  // text of the failed check.
  EXPECT_DEATH(smvector_find_ptr(v.get(), nullptr), "v->esize == sizeof\\(void \\*\\), smvector");
}

TEST(PtrList, GrowsByFiveAndAppendsOutOfRange) {
  // A zero-filled list is a valid empty one; no setup call is needed before the first insert.
  rt_ptr_list list{};
  int items[7];
  EXPECT_EQ(rt_list_insert(&list, &items[0], 0), 0);
  EXPECT_EQ(list.capacity, 5);
  // An index outside the list, such as -1 here or 99 below, appends, and the return value is the
  // position used.
  for (int i = 1; i < 5; i++) EXPECT_EQ(rt_list_insert(&list, &items[i], -1), i);
  EXPECT_EQ(rt_list_insert(&list, &items[5], 99), 5);
  EXPECT_EQ(list.capacity, 10);
  // Inserting at 1 moves the later entries up by one, so items[1] is found at 2 and items[5] at 6.
  // Seven entries make index 7 the first one out of range.
  EXPECT_EQ(rt_list_insert(&list, &items[6], 1), 1);
  EXPECT_EQ(rt_list_get(&list, 1), &items[6]);
  EXPECT_EQ(rt_list_get(&list, 2), &items[1]);
  EXPECT_EQ(rt_list_get(&list, 7), nullptr);
  EXPECT_EQ(rt_list_index_of(&list, &items[5]), 6);
  EXPECT_EQ(rt_list_remove(&list, &items[6]), 1);
  EXPECT_EQ(rt_list_remove(&list, &items[6]), -1);
  EXPECT_EQ(rt_list_remove_at(&list, -1), -1);
  EXPECT_EQ(list.count, 6);
  EXPECT_EQ(rt_list_get(&list, 1), &items[1]);
  rt_list_free(&list);
  EXPECT_EQ(list.items, nullptr);
}

TEST(PtrList, FailedGrowthKeepsItems) {
  rt_ptr_list list{};
  int a;
  fw::mem::fail_next_allocations(1);
  // The first block cannot be allocated, so the count stays 0. The same insert then succeeds,
  // which shows the list is still usable after a failure.
  EXPECT_EQ(rt_list_insert(&list, &a, 0), -1);
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(rt_list_insert(&list, &a, 0), 0);
  rt_list_free(&list);
}

TEST(NullTerminatedLists, CountsAndCopies) {
  int a, b;
  void *ptrs[] = {&a, &b, nullptr};
  EXPECT_EQ(rt_ptr_list_count(ptrs), 2);
  EXPECT_EQ(rt_ptr_list_count(nullptr), 0);
  // The expected count of 3 matches the entries before -1: the 0 among them does not end the list,
  // and the 3 behind it is not counted.
  int16_t shorts[] = {4, 0, 7, -1, 3};
  EXPECT_EQ(rt_short_list_count(shorts), 3);
  EXPECT_EQ(rt_short_list_count(nullptr), 0);

  const char block[] = "one\0\0three";
  // The number of strings is passed in, because an empty string inside the block, as here, cannot
  // mark its end.
  char **list = rt_string_list_from_block(block, 3);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list[0], "one");
  EXPECT_STREQ(list[1], "");
  EXPECT_STREQ(list[2], "three");
  EXPECT_EQ(list[3], nullptr);
  int bytes = -1;
  EXPECT_EQ(rt_string_list_size(list, &bytes), 3);
  // Terminators are included: 4 for "one", 1 for the empty string and 6 for "three" make 11.
  EXPECT_EQ(bytes, 11);
  EXPECT_EQ(rt_string_list_size(nullptr, &bytes), 0);
  EXPECT_EQ(bytes, 0);

  // With 1 only the pointer array is new and the strings stay those of `list`, so the array alone
  // is freed. With 0 the strings are copied too, and rt_string_list_free releases them along with
  // the array.
  char **shared = rt_string_list_copy(list, 1);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared[2], list[2]);
  sm_ffree(shared);  // the strings belong to `list`
  char **copied = rt_string_list_copy(list, 0);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied[0], list[0]);
  EXPECT_STREQ(copied[0], "one");
  rt_string_list_free(copied);
  rt_string_list_free(list);
  rt_string_list_free(nullptr);
  EXPECT_EQ(rt_string_list_from_block(nullptr, 2), nullptr);
  EXPECT_EQ(rt_string_list_copy(nullptr, 0), nullptr);
}

TEST(NullTerminatedLists, OutOfMemoryGivesNull) {
  const char block[] = "a\0b";
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(rt_string_list_from_block(block, 2), nullptr);
  char *strings[] = {const_cast<char *>("x"), nullptr};
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(rt_string_list_copy(strings, 0), nullptr);
}

// The row with the null name ends the table and is also what a failed search returns. Callers can
// thus read its value, here -1, without checking for a null row.
const rt_name_value kColours[] = {{"red", 1}, {"Green", 2}, {"blue", 3}, {nullptr, -1}};
const rt_name_code kCodes[] = {{"a", 10}, {"b", 20}, {nullptr, 0}};

TEST(Lookup, NameTables) {
  // Only whole names match, so "blu" and "bluex" both miss. A null name gives the first row, which
  // is why 1 is expected for it.
  struct Case {
    const char *name;
    bool nocase;
    intptr_t value;
  } cases[] = {{"red", false, 1},   {"blue", false, 3},  {"green", false, -1}, {"green", true, 2},
               {"BLUE", true, 3},   {"blu", true, -1},   {"bluex", true, -1},  {nullptr, false, 1}};
  for (const auto &c : cases) {
    const rt_name_value *row = c.nocase ? rt_table_find_nocase(c.name, kColours) : rt_table_find(c.name, kColours);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->value, c.value) << (c.name ? c.name : "(null)");
  }
  EXPECT_EQ(rt_table_find("absent", kColours)->name, nullptr);
  EXPECT_STREQ(rt_table_find_code(20, kCodes)->name, "b");
  EXPECT_EQ(rt_table_find_code(30, kCodes)->name, nullptr);
}

TEST(Lookup, CodePointerAndTokens) {
  int x, y;
  const rt_code_ptr descs[] = {{5, &x}, {9, &y}, {0, nullptr}};
  EXPECT_EQ(chart_prop_desc_find(descs, 9), &y);
  EXPECT_EQ(chart_prop_desc_find(descs, 0), nullptr);
  const rt_token tokens[] = {{2, "4y"}, {1, "m"}, {2, "0m"}, {0, nullptr}};
  // The length limits what is compared, so the text needs no terminator of its own and the "/"
  // behind "0m" plays no part.
  EXPECT_EQ(rt_token_lookup(tokens, "0m/", 2), 2);
  EXPECT_EQ(rt_token_lookup(tokens, "m", 1), 1);
  EXPECT_EQ(rt_token_lookup(tokens, "4", 1), -1);  // "4y" is longer than the text asked for
  EXPECT_EQ(rt_token_lookup(tokens, "q", 1), -1);
}

std::string g_printed;
// Matches the print hook's signature, which has no user pointer, so the text is gathered in a
// global that the test clears first.
int capture(const char *text, int line_end) {
  g_printed += text;
  if (line_end) g_printed += '\n';
  return 0;
}

TEST(Lookup, QuietMessageOnlyWhenFlagged) {
  g_printed.clear();
  rt_err_print_hook old = rt_set_err_print_hook(capture);
  rt_quiet_message_if("hidden", 0);
  rt_quiet_message_if("shown", 1);
  // The old hook is put back before the check, so later output no longer lands in g_printed.
  rt_set_err_print_hook(old);
  EXPECT_EQ(g_printed, "shown\n");
}

}  // namespace
