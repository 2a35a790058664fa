// Script variables: slots, the hash and filters, the global buckets and the
// constants table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/memory.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_globals.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

namespace {

using namespace fw::script;

// Exercises variable storage through its C++ calls, without running any script source: variables
// are created, stored into and found again, and their slots are inspected through the returned
// pointers. The variables live in one shared script state, so it is reset before and after each
// test to keep names from leaking between them. Lookups by name fill an edit_item_ref, whose kind
// tells a variable from an entry of the constants table.
class VarsTest : public ::testing::Test {
 protected:
  void SetUp() override { vorl_reset(); }
  void TearDown() override { vorl_reset(); }
};

TEST_F(VarsTest, SlotsKeepOrCutTheirTerminator) {
  vorl_var *x = nullptr;
  // Width 5 and three occurrences: the occurrences lie end to end, so occurrence n starts at byte
  // (n - 1) * 5.
  ASSERT_EQ(vorl_var_create(1, "x", 5, 3, &x), 0);
  vorl_var_store(x, 2, "abcdefg", 7);
  // Seven characters are cut to the width of 5 and fill the occurrence completely. No terminator
  // is left, so the text must be read by length.
  EXPECT_EQ(std::string(x->slot.data + 5, 5), "abcde");
  // Occurrence 1 is still empty, yet the count is 2: it runs up to the last filled occurrence, not
  // over the filled ones alone.
  EXPECT_EQ(vorl_var_used_count(x), 2);
  vorl_var_store(x, 1, "ab", 2);
  EXPECT_STREQ(x->slot.data, "ab");
  EXPECT_EQ(vorl_var_occurrences(x), 3);
  vorl_var_zero(x);
  EXPECT_EQ(vorl_var_used_count(x), 0);
  edit_item_ref ref;
  ASSERT_NE(vorl_var_find(&ref, "x", 3, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(ref.kind, REF_VARIABLE);
  EXPECT_EQ(ref.length, 5);
  // Occurrence 3 starts at (3 - 1) * 5 = 10.
  EXPECT_EQ(ref.data, x->slot.data + 10);
  // An occurrence past the last one, or a negative one, finds nothing even though the name exists.
  EXPECT_EQ(vorl_var_find(&ref, "x", 4, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(vorl_var_find(&ref, "x", -1, VORL_SCOPE_GLOBAL), nullptr);
}

// A variable is zero-filled when made, also when its storage is used again
// after whatever wrote into the variable that had it before.
TEST_F(VarsTest, AVariableMadeAgainIsZeroFilled) {
  const struct {
    const char *how;
    void (*write)(vorl_var *v);
  } writers[] = {
      {"stored text", [](vorl_var *v) { vorl_var_store(v, 1, std::string(300, 'q').c_str(), 300); }},
      {"a short text over a long one", [](vorl_var *v) {
         vorl_var_store(v, 1, std::string(200, 'q').c_str(), 200);
         vorl_var_store(v, 1, "ab", 2);
       }},
      {"a number read as text", [](vorl_var *v) {
         // The lookup after the store belongs to this case: it reads the number as text, which
         // puts characters into the slot's bytes.
         var_store_number(v, 1, 123456789012.0);
         edit_item_ref ref;
         ASSERT_NE(vorl_var_find(&ref, "a", 1, VORL_SCOPE_GLOBAL), nullptr);
       }},
      {"the item reference", [](vorl_var *v) {
         edit_item_ref ref;
         ASSERT_NE(vorl_var_find(&ref, "a", 1, VORL_SCOPE_GLOBAL), nullptr);
         // This fills the bytes through the reference, bypassing the store calls. Clearing only as
         // much as a store had recorded would miss them.
         std::memset(ref.data, 'r', ref.length);
         (void)v;
       }},
  };
  for (const auto &w : writers) {
    vorl_reset();
    vorl_var *a = nullptr;
    ASSERT_EQ(vorl_var_create(1, "a", 0, 1, &a), 0);
    w.write(a);
    // Makes sure the case really dirtied the storage; otherwise the zero check further down would
    // prove nothing.
    EXPECT_NE(a->slot.data[0], '\0') << w.how;
    // Declared again, "a" is a new variable; its old storage goes to the
    // next one made.
    vorl_var *again = nullptr;
    ASSERT_EQ(vorl_var_create(1, "a", 0, 1, &again), 0);
    vorl_var *next = nullptr;
    ASSERT_EQ(vorl_var_create(1, "b", 0, 1, &next), 0);
    // Only the address is compared here. If "b" had received other memory, finding it zeroed would
    // say nothing about reuse.
    EXPECT_EQ(next, a) << w.how << ": the storage is used again";
    for (vorl_var *v : {again, next}) {
      // A width of 0 gave the slot 255 bytes. All of them are compared by length, so leftovers
      // behind the first zero byte are noticed too.
      const std::string data(v->slot.data, 255);
      EXPECT_EQ(data, std::string(255, '\0')) << w.how;
      EXPECT_EQ(vorl_var_used_count(v), 0) << w.how;
    }
  }
}

// An integral number below 1e15 is written as printf writes the integer
// (a negative zero as 0); integral_length tells the same length first.
TEST_F(VarsTest, IntegralDigitsAndTheirLength) {
  // The values sit on both sides of digit-count steps (9 and 10, 999 and 1000), go beyond 32 bits,
  // and end at 1e15 - 1, the largest magnitude accepted.
  const double integral[] = {0, -0.0, 7, -7, 9, 10, -10, 99, 100, 101, 999, 1000, 123456789, -2147483648.0,
                             4294967296.0, 1e14, 999999999999999.0, -999999999999999.0, 12, -12, 99999999,
                             100000000, 999999999, -999999999, 1000000000, -1000000000};
  for (double v : integral) {
    char want[40];
    std::snprintf(want, sizeof want, "%lld", static_cast<long long>(v));
    char got[40];
    const size_t n = integral_digits(v, got);
    EXPECT_STREQ(got, want) << v;
    EXPECT_EQ(n, std::strlen(want)) << v;
    EXPECT_EQ(integral_length(v), n) << v;
  }
  // Fractions, magnitudes from 1e15 up, NaN and infinity are refused with length 0, so a caller
  // must test for 0 before using the buffer.
  for (double v : {0.5, -1.25, 1e15, -1e15, 1e300, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    char got[40];
    EXPECT_EQ(integral_digits(v, got), 0u) << v;
    EXPECT_EQ(integral_length(v), 0u) << v;
  }
}

TEST_F(VarsTest, SizesAndNames) {
  vorl_var *v = nullptr;
  // An occurrence holds at most 255 bytes, so 256 is refused.
  EXPECT_EQ(vorl_var_create(1, "y", 256, 1, &v), SM_BIGVAR);
  // Zero for width and for occurrences asks for the defaults, 255 and 1.
  ASSERT_EQ(vorl_var_create(1, "y", 0, 0, &v), 0);
  EXPECT_EQ(v->slot.width, 255);
  EXPECT_EQ(v->slot.max_occurs, 1);
  const std::string forty(40, 'n');
  ASSERT_EQ(vorl_var_create(1, forty.c_str(), 1, 1, &v), 0);
  EXPECT_EQ(std::strlen(v->name), 31u);
  edit_item_ref ref;
  // Names keep their first 31 characters, so the 40-character name is found by its 31-character
  // start. Occurrence 0 is accepted in a lookup.
  EXPECT_NE(vorl_var_find(&ref, forty.substr(0, 31).c_str(), 0, VORL_SCOPE_GLOBAL), nullptr);
  // 255 bytes times 2097152 occurrences is about 535 million bytes, which is reported as
  // SM_MALLOC.
  EXPECT_EQ(vorl_var_create(1, "z", 255, 1 << 21, &v), SM_MALLOC);
  // A declaration replaces its namesake.
  vorl_var *again = nullptr;
  ASSERT_EQ(vorl_var_create(1, "y", 3, 2, &again), 0);
  ASSERT_NE(vorl_var_find(&ref, "y", 2, VORL_SCOPE_GLOBAL), nullptr);
  // The reference points at the new slot, so the earlier "y" of width 255 can no longer be reached
  // by name.
  EXPECT_EQ(ref.object, &again->slot);
}

TEST_F(VarsTest, HashAndMoveToFront) {
  // h = h ^ (b + 8h) over the bytes, 16 bits, the low 12 kept.
  EXPECT_EQ(vorl_name_hash("a", 1), 97);
  // With h = 97 after "a", the byte 98 gives 98 + 776 = 874, and 97 ^ 874 = 779, which already
  // fits in 12 bits.
  EXPECT_EQ(vorl_name_hash("ab", 2), ((97 ^ (98 + 8 * 97)) & 0xFFFF) & 0xFFF);
  // Find two names of one bucket with different hashes.
  std::string first, second;
  // The bucket is the low 9 bits of the 12-bit hash, so names with different hashes can share one
  // of the 512 buckets.
  const int want = vorl_name_hash("k0", 2) & 511;
  for (int i = 1; second.empty() && i < 100000; ++i) {
    std::string n = "k" + std::to_string(i);
    const int h = vorl_name_hash(n.c_str(), static_cast<int>(n.size()));
    if ((h & 511) == want && h != vorl_name_hash("k0", 2)) second = n;
  }
  ASSERT_FALSE(second.empty());
  first = "k0";
  vorl_var *a = nullptr, *b = nullptr;
  ASSERT_EQ(vorl_var_create(1, first.c_str(), 1, 1, &a), 0);
  ASSERT_EQ(vorl_var_create(1, second.c_str(), 1, 1, &b), 0);
  VorlState &st = vorl_state();
  vorl_var *head = st.globals[want];
  ASSERT_NE(head, nullptr);
  // Whichever variable is not at the front is looked up, so the test does not depend on where a
  // new variable enters the bucket.
  vorl_var *deeper = head == a ? b : a;
  edit_item_ref ref;
  ASSERT_NE(vorl_var_find(&ref, deeper->name, 0, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(st.globals[want], deeper) << "found down the bucket, moved to its front";
}

// The display's first start makes sure the global table exists; globals a
// procedure made before the first screen opened are kept.
TEST_F(VarsTest, GlobalTableInitKeepsGlobals) {
  vorl_var *x = nullptr;
  ASSERT_EQ(vorl_var_create(1, "kept", 4, 1, &x), 0);
  vorl_var_store(x, 1, "abc", 3);
  vorl_global_table_init();
  edit_item_ref ref;
  ASSERT_NE(vorl_var_find(&ref, "kept", 1, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(std::string(ref.data, 3), "abc");
}

TEST_F(VarsTest, ConstantsStandBehindGlobals) {
  EXPECT_STREQ(vorl_const_lookup("EXIT"), "259");
  EXPECT_STREQ(vorl_const_lookup("DEF_SEL_CRSR"), "default_cursor");
  // Constant names are matched with their case.
  EXPECT_EQ(vorl_const_lookup("exit"), nullptr);
  EXPECT_EQ(vorl_const_lookup(std::string(120, 'A').c_str()), nullptr);
  edit_item_ref ref;
  ASSERT_NE(vorl_var_find(&ref, "EXIT", 0, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(ref.kind, REF_CONSTANT);
  EXPECT_EQ(std::string(ref.data, ref.length), "259");
  // A constant has no second occurrence, while occurrence 0 finds it.
  EXPECT_EQ(vorl_var_find(&ref, "EXIT", 2, VORL_SCOPE_GLOBAL), nullptr);
  vorl_var *v = nullptr;
  // Creating a variable under a constant's name is allowed; the lookup order decides which one is
  // seen.
  ASSERT_EQ(vorl_var_create(1, "EXIT", 10, 1, &v), 0);
  vorl_var_store(v, 1, "mine", 4);
  ASSERT_NE(vorl_var_find(&ref, "EXIT", 0, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_EQ(ref.kind, REF_VARIABLE) << "a global hides the constant";
  // Without a frame there are no locals.
  EXPECT_EQ(vorl_var_find(&ref, "EXIT", 0, VORL_SCOPE_FRAME), nullptr);
}

}  // namespace
