// The services table the window driver hands its support library.
#include <gtest/gtest.h>

#include <cstdint>

#include "executive/window_stack.h"
#include "foundation/hooks/splitter.h"
#include "mswin/services_table.h"
#include "pi/pi_splitters.h"

namespace {

// Calls the slots through the types the window driver fills them with. A table entry carries no
// type of its own, so each cast here has to match the function behind it.
TEST(ServicesTable, HandsTheEngineAllocatorStateAndToolbarFlag) {
  auto alloc = reinterpret_cast<void *(*)(size_t)>(mw_services_table[MW_SVC_FMALLOC]);
  auto release = reinterpret_cast<void (*)(void *)>(mw_services_table[MW_SVC_FFREE]);
  ASSERT_TRUE(alloc && release);
  void *block = alloc(32);
  ASSERT_NE(block, nullptr);
  release(block);
  // The current-window slot is where the executive keeps its current screen.
  auto **current = static_cast<scr_record **>(mw_services_table[MW_SVC_CURRENT_WINDOW]);
  // The address of a local serves only as a recognisable non-null value, which the test compares
  // but does not read as a screen record.
  scr_record *fake = reinterpret_cast<scr_record *>(&block);
  exe_set_current_screen(fake);
  EXPECT_EQ(*current, fake);
  // Clearing also keeps the executive from holding an address in this test's stack frame.
  exe_set_current_screen(nullptr);
  EXPECT_EQ(*current, nullptr);
  // This slot holds the number itself, not a pointer to it.
  EXPECT_EQ(reinterpret_cast<intptr_t>(mw_services_table[MW_SVC_TOOLBAR_FLAG]), 1);
  for (int reserved : {MW_SVC_RESERVED_56, MW_SVC_RESERVED_58, MW_SVC_RESERVED_59})
    EXPECT_EQ(mw_services_table[reserved], nullptr) << reserved;
}

TEST(ServicesTable, SplitterInstallPutsTheLayersHandlerInTheHook) {
  auto install = reinterpret_cast<void (*)(void)>(mw_services_table[MW_SVC_SPLITTER_INSTALL]);
  ASSERT_NE(install, nullptr);
  // The hook is global, so the earlier value is kept and put back for other tests.
  const splitter_hook_fn before = splitter_hook;
  install();
  EXPECT_EQ(splitter_hook, pi_splitter_hook);
  pi_splitter_uninstall();
  EXPECT_NE(splitter_hook, pi_splitter_hook);
  splitter_hook = before;
}

}  // namespace
