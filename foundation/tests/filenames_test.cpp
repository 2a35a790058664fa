/*
 * Checks how file names are put together from a path, a directory, an extension and flags, and how
 * two names are compared. Building comes in two forms, one filling a caller's buffer of FN_MAX + 1
 * bytes and one returning heap memory that the caller releases with sm_ffree; the table expects
 * the same text from both. Comparison and the extension separator follow run-time options that
 * outlive a test, so the test that changes them resets them at its end.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"

namespace {

struct NameCase {
  const char *path;
  const char *directory;
  const char *extension;
  int flags;
  const char *expected;
};

TEST(FileNames, BuildsNamesWithDefaultSettings) {
  // An extension counts only within the last path component, so "a.b\\name" still gets one, and a
  // leading dot as in ".profile" does not start one. With FN_REPLACE_NAME the directory argument
  // carries the new file name instead.
  const NameCase cases[] = {
      {"dir\\main", nullptr, "scr", FN_ADD_IF_NONE, "dir\\main.scr"},
      {"dir\\main.old", nullptr, "scr", FN_ADD_IF_NONE, "dir\\main.old"},
      {"dir\\main.old", nullptr, "scr", FN_ADD_EXT, "dir\\main.scr"},
      {"dir\\main.old", nullptr, nullptr, FN_REMOVE_EXT, "dir\\main"},
      {"a.b\\name", nullptr, "scr", FN_ADD_IF_NONE, "a.b\\name.scr"},
      {"a.b/name", nullptr, "scr", FN_ADD_IF_NONE, "a.b/name.scr"},
      {"main", nullptr, ".scr", FN_ADD_IF_NONE, "main.scr"},
      {".profile", nullptr, "scr", FN_ADD_IF_NONE, ".profile.scr"},
      {"c:\\apps\\old.scr", "new.scr", nullptr, FN_REPLACE_NAME, "c:\\apps\\new.scr"},
      {"name", "d:\\lib\\", nullptr, 0, "d:\\lib\\name"},
      {"name", "d:", nullptr, 0, "d:name"},
#ifdef _WIN32
      {"name", "/lib", nullptr, 0, "/lib\\name"},  // joined with the system's separator
#else
      {"name", "/lib", nullptr, 0, "/lib/name"},
#endif
      {"name", "/lib/", nullptr, 0, "/lib/name"},
      {"x.y", nullptr, "-", FN_ADD_EXT, "x.y"},
  };
  for (const auto &c : cases) {
    char buf[FN_MAX + 1];
    ASSERT_NE(rt_make_file_name_into(buf, c.path, c.directory, c.extension, c.flags), nullptr) << c.path;
    EXPECT_STREQ(buf, c.expected) << c.path << " flags " << c.flags;
    char *heap = rt_make_file_name(c.path, c.directory, c.extension, c.flags);
    ASSERT_NE(heap, nullptr);
    EXPECT_STREQ(heap, c.expected);
    sm_ffree(heap);
  }
}

TEST(FileNames, RefusesNullPathAndTooLongForBuffer) {
  char buf[FN_MAX + 1];
  EXPECT_EQ(rt_make_file_name_into(buf, nullptr, nullptr, "scr", FN_ADD_EXT), nullptr);
  // Adding ".scr" makes FN_MAX + 2 characters, two more than the buffer can hold beside its
  // terminator. The heap form accepts the same name.
  std::string longname(FN_MAX - 2, 'a');
  EXPECT_EQ(rt_make_file_name_into(buf, longname.c_str(), nullptr, "scr", FN_ADD_EXT), nullptr);
  char *heap = rt_make_file_name(longname.c_str(), nullptr, "scr", FN_ADD_EXT);
  ASSERT_NE(heap, nullptr);
  EXPECT_EQ(std::string(heap), longname + ".scr");
  sm_ffree(heap);
}

TEST(FileNames, CompareExactOrIgnoringCase) {
  EXPECT_EQ(rt_name_compare("Main.scr", "Main.scr"), 0);
  EXPECT_NE(rt_name_compare("Main.scr", "main.SCR"), 0);  // the default setting is exact
  EXPECT_EQ(fw::filenames::compare("Main.scr", "main.SCR", false), 0);
  EXPECT_NE(fw::filenames::compare("Main.scr", "main.SCX", false), 0);
  EXPECT_LT(fw::filenames::compare("a", "b", false), 0);
  // A null name compares equal to an empty one.
  EXPECT_EQ(fw::filenames::compare(nullptr, "", true), 0);
}

TEST(FileNames, SettingsComeFromTheRunTimeOptions) {
  sm_option(FCASE, 0);
  EXPECT_EQ(rt_name_compare("Main.scr", "main.SCR"), 0);
  sm_option(F_EXTSEP, '_');
  char out[FN_MAX + 1];
  ASSERT_NE(rt_make_file_name_into(out, "menu", nullptr, "mnu", FN_ADD_IF_NONE), nullptr);
  EXPECT_STREQ(out, "menu_mnu");
  fw::options::reset_runtime_options();
  EXPECT_NE(rt_name_compare("Main.scr", "main.SCR"), 0);
}

}  // namespace
