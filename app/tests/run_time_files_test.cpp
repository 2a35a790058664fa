// The run-time files the build makes from text: the system library holds the
// system menu scripts that start-up and the executive load by name, and the
// sample application's library holds its screens.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "fw_test_paths.h"
#include "foundation/library/library.h"
#include "foundation/streams/record_file.h"
#include "screen/menu_file.h"

namespace {

// Set by the build, so both tests open the libraries from the build's own directory.
const std::string kShare = FW_SHARE_DIR;

// Holds one library open for a test. Both register calls come before the open, and the destructor
// releases the library even when an assertion leaves the test early. A failed open leaves lib
// null, so a test asserts on it before use.
struct OpenLibrary {
  klib *lib = nullptr;
  explicit OpenLibrary(const std::string &path) {
    lib6_register();
    lib8_register();
    lib_error_info e{};
    lib = lib_open_path(path.c_str(), CF_MODE_READ, &e);
  }
  ~OpenLibrary() {
    if (lib) lib_release(lib);
  }
};

// Menu and item names of a menu-script member.
std::set<std::string> menu_names(klib *lib, const char *member) {
  std::set<std::string> names;
  lib_member_stream *ms = lib_open_member(lib, member, 0, -1);
  // A member that will not open and a script that will not read both end in an empty set, so the
  // caller sees either failure as missing names.
  if (!ms) return names;
  mn_script script{};
  if (menu_file_read(&ms->hdr, &script) == 0) {
    for (mn_menu *m = script.menus; m; m = m->next) {
      // A null name goes in as an empty string, because std::string cannot be built from null. It
      // would then break the exact comparison of smoptmen.
      names.insert(m->name ? m->name : "");
      for (mn_item *i = m->items; i; i = i->next) names.insert(i->name ? i->name : "");
    }
  }
  // Runs after a failed read too, which is why script starts zeroed. The names are copies and
  // outlive it.
  menu_file_free(&script);
  cf_close(&ms->hdr, 0);
  return names;
}

TEST(RunTimeFiles, SystemLibraryHoldsTheMenuScriptsTheEngineNames) {
  OpenLibrary sys(kShare + "/zuvrun5.lib");
  ASSERT_NE(sys.lib, nullptr);
  std::set<std::string> sysmen = menu_names(sys.lib, "smsysmen");
  for (const char *name : {"sm_main_menu", "sm_options", "sm_transaction", "sm_database", "sm_dbi_menu",
                           "sm_db_connect", "sm_db_disconnect", "sm_db_set_connect", "sm_db_trace_on",
                           "sm_db_trace_off", "sm_viewport_menu", "sm_vp_move", "sm_vp_resize", "sm_vp_offset",
                           "sm_vp_next", "sm_win_size_menu", "sm_wsz_next"})
    EXPECT_EQ(sysmen.count(name), 1u) << name;
  std::set<std::string> optmen = menu_names(sys.lib, "smoptmen");
  // Compares the whole set, so an extra name fails here, while smsysmen may hold more than its
  // list.
  EXPECT_EQ(optmen, (std::set<std::string>{"sm_options_menu", "sm_opt_sys"}));
}

TEST(RunTimeFiles, DemoLibraryHoldsItsScreens) {
  OpenLibrary demo(kShare + "/demo.lib");
  ASSERT_NE(demo.lib, nullptr);
  for (const char *name : {"main", "detail"}) {
    lib_member_entry *e = lib_find(demo.lib, name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e->type, CF_TYPE_SCREEN) << name;
  }
}

}  // namespace
