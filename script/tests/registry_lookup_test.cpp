// Looking installed functions up by name.
#include "script/registry_internal.h"
#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

// Checks which row a name leads to, without ever calling the installed functions. Tests install
// lists for one or two kinds and compare the function pointer, implementation, flags and mask of
// the row that reg_lookup returns. A name is searched in the list of its kind, then for some kinds
// in the prototyped list, and a miss ends in a script row.
int f1() { return 1; }
// A second address, so that tests can tell which of two rows was found.
int f2() { return 2; }

// The names are unsorted and include near neighbours: "alpha" is a prefix of "alphabet" and
// differs from "Alpha" only in case.
TEST_F(RegistryTest, LookupSortsAndFindsEveryRow) {
  const char *names[] = {"zeta", "alpha(i)", "mid(s,s)", "Alpha", "beta", "alphabet"};
  std::vector<reg_func_entry> rows;
  for (const char *n : names) rows.push_back(row(n, reinterpret_cast<reg_func>(&f1)));
  install(CONTROL_FUNC, rows);
  for (const char *n : names) {
    const reg_func_entry *r = reg_lookup(CONTROL_FUNC, n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->implementation, REG_IMPL_NATIVE) << n;
    // Compares pointers, not characters: the row's name is the very text passed to the lookup.
    EXPECT_EQ(r->name, n) << "the row carries the caller's text";
  }
  int count = -1;
  // Without a row to install, the call hands back the current list and its length.
  auto *sorted = static_cast<reg_func_entry *>(sm_install(CONTROL_FUNC, nullptr, &count));
  for (int k = 1; k < count; ++k)
    EXPECT_LT(reg_name_compare(sorted[k - 1].name, sorted[k].name), 0) << sorted[k].name;
  // The mark sits in the entry just past the last row.
  EXPECT_EQ(sorted[count].flags, 0) << "the lookup cleared the unsorted mark";
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "ALPHA")->implementation, REG_IMPL_SCRIPT) << "case matters";
}

TEST_F(RegistryTest, NamesEndAtParenthesisOrBlank) {
  install(CONTROL_FUNC, {row("sm_oshift(i,i)", reinterpret_cast<reg_func>(&f1))});
  for (const char *text : {"sm_oshift", "sm_oshift 1 2", "sm_oshift(1,2)", "sm_oshift\t3"}) {
    const reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
    EXPECT_EQ(r->function, reinterpret_cast<reg_func>(&f1)) << text;
    EXPECT_STREQ(r->name, text);
  }
  // One character less or more is a different name; prefixes do not match.
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "sm_oshif")->implementation, REG_IMPL_SCRIPT);
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "sm_oshift2")->implementation, REG_IMPL_SCRIPT);
}

// A miss keeps the full call text as the row's name. Null comes back only for kinds 14 and 31 and
// for an empty or null text.
TEST_F(RegistryTest, MissGivesTheScriptRow) {
  install(FIELD_FUNC, {row("known", reinterpret_cast<reg_func>(&f1))});
  const reg_func_entry *r = reg_lookup(FIELD_FUNC, "my_proc 1 2");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "my_proc 1 2");
  EXPECT_EQ(r->function, nullptr);
  EXPECT_EQ(r->implementation, REG_IMPL_SCRIPT);
  EXPECT_EQ(r->flags, REG_F_NOXFORM);
  EXPECT_EQ(r->mask, 0);
  EXPECT_EQ(reg_lookup(14, "known"), nullptr);
  EXPECT_EQ(reg_lookup(31, "known"), nullptr);
  EXPECT_EQ(reg_lookup(FIELD_FUNC, ""), nullptr);
  EXPECT_EQ(reg_lookup(FIELD_FUNC, nullptr), nullptr);
}

TEST_F(RegistryTest, FallbackToPrototypedList) {
  install(PROTO_FUNC, {row("sm_oshift(i,i)", reinterpret_cast<reg_func>(&f1), REG_F_EXPR),
                       row("whole_text", reinterpret_cast<reg_func>(&f2))});
  for (int kind : {FIELD_FUNC, SCREEN_FUNC, CONTROL_FUNC, GROUP_FUNC, GRID_FUNC, CARD_FUNC}) {
    const reg_func_entry *r = reg_lookup(kind, "sm_oshift 3 4");
    EXPECT_EQ(r->function, reinterpret_cast<reg_func>(&f1)) << kind;
    // The mask is derived from the prototype "(i,i)"; a row without parentheses gets the
    // whole-text mask instead.
    EXPECT_EQ(r->mask, 4) << kind;
  }
  // These kinds do not consult the prototyped list, so the same name ends in a script row.
  for (int kind : {TIMEOUT_FUNC, CFGMGT_FUNC, MUSDRVR_FUNC})
    EXPECT_EQ(reg_lookup(kind, "sm_oshift")->implementation, REG_IMPL_SCRIPT) << kind;
  EXPECT_EQ(reg_lookup(PROTO_FUNC, "whole_text a b")->mask, REG_MASK_WHOLE_TEXT);
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "whole_text")->mask, REG_MASK_WHOLE_TEXT);
}

TEST_F(RegistryTest, ListOwnRowComesBeforeFallback) {
  install(PROTO_FUNC, {row("same(i)", reinterpret_cast<reg_func>(&f1))});
  install(CONTROL_FUNC, {row("same", reinterpret_cast<reg_func>(&f2))});
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "same")->function, reinterpret_cast<reg_func>(&f2));
}

// "dup(s)" replaces "dup" because the prototype is not part of the name. The other rows of the
// first installation remain.
TEST_F(RegistryTest, LaterInstallationReplacesEarlier) {
  install(CONTROL_FUNC, {row("a"), row("dup", reinterpret_cast<reg_func>(&f1)), row("z")});
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "dup")->function, reinterpret_cast<reg_func>(&f1));
  install(CONTROL_FUNC, {row("dup(s)", reinterpret_cast<reg_func>(&f2))});
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "dup")->function, reinterpret_cast<reg_func>(&f2));
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "a")->implementation, REG_IMPL_NATIVE);
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "z")->implementation, REG_IMPL_NATIVE);
}

// A function qualifies only with exactly one integer argument, an integer result and a function
// pointer that is set; each other row breaks one of these.
TEST_F(RegistryTest, FindIntProc) {
  install(PROTO_FUNC, {row("cb_ok(i)", reinterpret_cast<reg_func>(&f1)),
                       row("cb_two(i,i)", reinterpret_cast<reg_func>(&f1)),
                       row("cb_text(i)", reinterpret_cast<reg_func>(&f1), REG_F_STRING),
                       row("cb_null(i)")});
  EXPECT_EQ(reg_find_int_proc("cb_ok"), reinterpret_cast<reg_func>(&f1));
  EXPECT_EQ(reg_find_int_proc("cb_two"), nullptr);
  EXPECT_EQ(reg_find_int_proc("cb_text"), nullptr);
  EXPECT_EQ(reg_find_int_proc("cb_null"), nullptr);
  EXPECT_EQ(reg_find_int_proc("missing"), nullptr);
}

}  // namespace
}  // namespace fw::script::testing
