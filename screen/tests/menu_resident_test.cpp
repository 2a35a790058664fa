// Menu files with their items, and the resident-form list and memory table.
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/library/file_search.h"
#include "foundation/streams/record_file.h"
#include "foundation/setup.h"
#include "screen/form_format.h"
#include "screen/form_writer.h"
#include "screen/menu_file.h"
#include "screen/resident_forms.h"
#include "screen/tests/screen_fixture.h"

using namespace fwtest;

namespace {

// Tests the menu file reader, the list of resident forms and the table of forms held in memory.
// The byte builder and its helpers make up a menu stream that read_menu hands to the reader. The
// Resident tests work on process-wide state: the resident list, the window stack, the current
// screen, a setup option, the driver hook and the memory form table. A test that installs a hook,
// a screen source or an option takes it out again, and TearDown empties the list and the window
// stack before the base fixture ends.
struct menu_bytes {
  std::vector<uint8_t> b;
  explicit menu_bytes(int version = 1876) {
    // The version is stored high byte first: 1876 becomes 7 and 84, since 7 * 256 + 84 = 1876.
    // RefusedFiles clears the 12 at index 8 to get a file refused.
    b = {'Q', 'V', 0, 12, 0, 0, static_cast<uint8_t>(version >> 8), static_cast<uint8_t>(version),
         12, 0, 1, 0};
  }
  void record(int type, int count, std::vector<uint8_t> c) {
    // The stated length includes the 6-byte header, so a record with 3 content bytes says 9.
    size_t n = c.size() + 6;
    std::vector<uint8_t> h = {static_cast<uint8_t>(type), 0, static_cast<uint8_t>(n >> 8),
                              static_cast<uint8_t>(n), 0, static_cast<uint8_t>(count)};
    b.insert(b.end(), h.begin(), h.end());
    b.insert(b.end(), c.begin(), c.end());
  }
  void end() { b.insert(b.end(), {0xFF, 0, 0, 6, 0, 0}); }
};

std::vector<uint8_t> tag(int key, const std::string &s) {
  // The first byte counts itself, the key, the text and the closing NUL, so "main" gives 4 + 3 =
  // 7. The sum has to fit one byte, which limits the text to 252 characters.
  std::vector<uint8_t> t = {static_cast<uint8_t>(s.size() + 3), static_cast<uint8_t>(key)};
  t.insert(t.end(), s.begin(), s.end());
  t.push_back(0);
  return t;
}
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> r;
  for (auto &p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

int read_menu(const std::vector<uint8_t> &b, mn_script &sc) {
  cfile *s = cf_open_memory_data(b.data(), static_cast<int>(b.size()));
  int rc = menu_file_read(s, &sc);
  // The stream is closed before a test looks at sc, so the menus have to stand without it.
  // Releasing them with menu_file_free is left to the caller.
  cf_close(s, 0);
  return rc;
}

TEST(MenuFile, MenusItemsAndSubmenuLinks) {
  menu_bytes m;
  // The first two bytes are the flags, read as 0x100. Tag 1 carries the name that items link by
  // and tag 2 the title; a zero where the next length would stand ends the entries.
  m.record(1, 0, cat({{0x01, 0x00}, tag(1, "main"), tag(2, "Main"), {0}}));
  // An item opens with eight fixed bytes: here the fourth is the mnemonic and the last two are the
  // flags 0x8100. The entry {4, 15, 0, 7} is 4 bytes long, has key 15 and sets the order to 7; the
  // second item has none and gets 100.
  m.record(2, 2, cat({{0, 1, 0, 'F', 0, 0, 0x81, 0x00}, tag(6, "&File"), tag(8, "file"),
                      {4, 15, 0, 7}, {0},
                      {0, 1, 0, 0, 0, 0, 0x01, 0x00}, tag(8, "ext"), tag(7, "^go"), {0}}));
  m.record(9, 0, {1, 2, 3});  // skipped
  // The item that names "file" comes earlier in the stream, so its submenu link can only be made
  // once this later menu is known.
  m.record(1, 0, cat({{0, 0}, tag(1, "file"), {0}}));
  m.record(2, 0, {});
  m.record(1, 0, cat({{0, MN_EXTERNAL}, tag(1, "ext"), {0}}));
  m.end();
  mn_script sc{};
  ASSERT_EQ(read_menu(m.b, sc), 0);
  ASSERT_EQ(sc.n_menus, 3);
  mn_menu *main = sc.menus, *file = main->next;
  EXPECT_STREQ(main->title, "Main");
  EXPECT_EQ(main->flags, 0x100);
  ASSERT_EQ(main->n_items, 2);
  mn_item *a = main->items, *b = a->next;
  EXPECT_STREQ(a->label, "&File");
  EXPECT_EQ(a->mnemonic, 'F');
  EXPECT_EQ(a->flags, 0x8100);  // a bit set: the toolbar bit stays positive
  EXPECT_EQ(a->order, 7);
  EXPECT_EQ(a->submenu, file);
  EXPECT_EQ(b->order, 100);
  EXPECT_STREQ(b->control, "^go");
  EXPECT_EQ(b->submenu, nullptr);  // an external menu is not linked
  EXPECT_EQ(file->items, nullptr);
  menu_file_free(&sc);
  EXPECT_EQ(sc.menus, nullptr);
}

TEST(MenuFile, RefusedFiles) {
  mn_script sc{};
  menu_bytes old(1536);
  old.end();
  EXPECT_EQ(read_menu(old.b, sc), SM_FILVER);
  menu_bytes wrong;
  wrong.b[8] = 0;
  wrong.end();
  EXPECT_EQ(read_menu(wrong.b, sc), -1);
  menu_bytes orphan;  // items before any menu
  orphan.record(2, 1, {0, 1, 0, 0, 0, 0, 0, 0, 0});
  orphan.end();
  EXPECT_EQ(read_menu(orphan.b, sc), -6);
  menu_bytes past;  // an entry longer than its record
  // The entry claims 40 bytes but the record holds 6, so the reader has to check each length
  // against the record's end.
  past.record(1, 0, {0, 0, 40, 1, 'x', 0});
  past.end();
  EXPECT_EQ(read_menu(past.b, sc), -6);
  menu_file_free(&sc);
}

class Resident : public ScreenTest {
 protected:
  void TearDown() override {
    fw::screen::resident_reset();
    while (exe_window_pop()) {
    }  // records reopened from the list stay the tests' to free
    ScreenTest::TearDown();
  }
};

TEST_F(Resident, NamesAreNormalisedAndCompared) {
  char *names[] = {const_cast<char *>("main.scr"), const_cast<char *>("other")};
  EXPECT_EQ(sm_svscreen(names, 2), 0);
  EXPECT_EQ(sm_issv("main"), 1);  // the screen extension is added
  EXPECT_EQ(sm_issv("other.scr"), 1);
  EXPECT_EQ(sm_issv("third"), 0);
  EXPECT_EQ(sm_unload_screen("other"), 0);
  EXPECT_EQ(sm_issv("other"), 0);
  // Unloading a name that is not on the list counts as success.
  EXPECT_EQ(sm_unload_screen("never"), 0);
}

TEST_F(Resident, LoadingTheCurrentScreenOnlyListsIt) {
  fld_record *f = add_field(s, 2, 2, 6, 3, "items");
  for (int occ = 1; occ <= 3; ++occ)
    for (int bit : {N_MDT, N_VALIDED, N_UPPER}) ASSERT_EQ(sm_o_bitop(f->elems[0].number, occ, BIT_SET, bit), 0);
  EXPECT_EQ(sm_load_screen("main"), 0);
  EXPECT_EQ(sm_issv("main"), 1);
  // The current screen is kept when it closes, and found again by name.
  EXPECT_EQ(ffile_resident_keep(), 1);
  EXPECT_EQ(ffile_resident_check("main", 0), 1);
  // With no current screen, the open has to take the screen from the list. Getting the same
  // pointer s back shows that the record itself was kept and not read anew.
  exe_set_current_screen(nullptr);
  EXPECT_EQ(ffile_resident_open("main", -1, -1), 0);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(ffile_resident_check("main", 0), 0);  // in use now
  // No occurrence is modified or validated any more; its other edit bits stay.
  for (int occ = 1; occ <= 3; ++occ) {
    EXPECT_EQ(sm_o_bitop(f->elems[0].number, occ, BIT_TST, N_MDT), 0) << occ;
    EXPECT_EQ(sm_o_bitop(f->elems[0].number, occ, BIT_TST, N_VALIDED), 0) << occ;
    EXPECT_EQ(sm_o_bitop(f->elems[0].number, occ, BIT_TST, N_UPPER), 1) << occ;
  }
}

TEST_F(Resident, TheScreenExtensionComesFromTheSetup) {
  // The call hands back the earlier setting. It is copied into a string because it is needed again
  // at the end, after another call has used the option.
  std::string old = sm_soption(SO_FEXTENSION, "frm");
  char *names[] = {const_cast<char *>("alpha")};
  EXPECT_EQ(sm_svscreen(names, 1), 0);
  EXPECT_EQ(sm_issv("alpha.frm"), 1);
  EXPECT_EQ(sm_issv("alpha.scr"), 0);
  sm_soption(SO_FEXTENSION, old.c_str());
}

TEST_F(Resident, AnOpenScreenOfTheNameIsBoundAndNeverFreedWhileOpen) {
  scr_record *o = new_screen("other");
  exe_set_current_screen(nullptr);
  ASSERT_EQ(exe_window_push(o, o, 0, 0, 1), 0);
  char *names[] = {const_cast<char *>("other")};
  ASSERT_EQ(sm_svscreen(names, 1), 0);
  // The order of these three checks matters. The first and the last are the same call, and the
  // answer changes from 0 to 1 because the call with -1 between them bound the entry to the open
  // screen.
  EXPECT_EQ(ffile_resident_check("other", 0), 0);   // a window is not bound
  EXPECT_EQ(ffile_resident_check("other", -1), 1);  // a form is, to the open screen
  EXPECT_EQ(ffile_resident_check("other", 0), 1);
  // Unloading while it is open leaves the screen alone.
  EXPECT_EQ(sm_unload_screen("other"), 0);
  EXPECT_EQ(sm_issv("other"), 0);
  EXPECT_EQ(exe_window_pop(), o);
  EXPECT_STREQ(o->name, "other");
  free_screen(o);
  exe_set_current_screen(s);
}

std::vector<std::pair<int, scr_record *>> &builds() {
  // The driver is a plain function pointer with no test object to write to, so its calls are
  // collected in a static. That outlives a test, hence the clear() before use.
  static std::vector<std::pair<int, scr_record *>> b;
  return b;
}
int build_driver(int op, int arg, void *data) {
  if (op != 788) return 0;
  builds().push_back({arg, static_cast<scr_record *>(data)});
  return arg ? 1 : 0;
}
scr_record *built_source(const char *name) {
  // Only the start of the name is compared, so "built" is found with or without an extension.
  return std::string(name).find("built") == 0 ? new_screen("built") : nullptr;
}

TEST_F(Resident, UnderADisplayDriverLoadingBuildsAndKeepsTheScreen) {
  builds().clear();
  exe_set_current_screen(nullptr);
  auto old_source = fw::exe::set_screen_source(&built_source);
  pi_notify_hook = build_driver;
  EXPECT_EQ(sm_load_screen("built"), 1);  // the driver's answer
  // The hook and the source are taken out before the first ASSERT, because a failing ASSERT leaves
  // the test at once and would keep them installed for later tests.
  pi_notify_hook = nullptr;
  fw::exe::set_screen_source(old_source);
  ASSERT_EQ(builds().size(), 2u);
  // One load calls the driver twice with the same record, first with 1 and then with 0. The load
  // returned 1, the answer to the first call.
  EXPECT_EQ(builds()[0].first, 1);
  EXPECT_EQ(builds()[1].first, 0);
  EXPECT_EQ(builds()[0].second, builds()[1].second);
  EXPECT_EQ(exe_current_screen(), nullptr);      // closed again
  EXPECT_EQ(ffile_resident_check("built", 0), 1);  // its record is kept
  exe_set_current_screen(s);
}

TEST_F(Resident, MemoryFormTable) {
  static const uint8_t img_a[] = {'Q', 'V', 0, 12}, img_b[] = {1, 2, 3};
  ffile_memory_form rows[] = {{"zeta", img_a, 0}, {"alpha", img_b, 0}, {nullptr, nullptr, 0}};
  EXPECT_EQ(ffile_memforms_add_list(rows), 0);
  EXPECT_EQ(ffile_memforms_add("mid", img_b, 3), 0);
  // The very same address comes back, so the table refers to the caller's bytes. An image has to
  // live until the table is cleared.
  EXPECT_EQ(ffile_memforms_image("zeta"), img_a);
  EXPECT_EQ(ffile_memforms_find("nothing"), nullptr);
  std::vector<std::string> seen;
  int stop = ffile_memforms_walk(
      [](const char *name, void *u) {
        static_cast<std::vector<std::string> *>(u)->push_back(name);
        // The walk goes by name, not by order of adding: "alpha" is seen first although "zeta" was
        // added before it. The 1 returned at "mid" ends the walk and becomes its result, so "zeta"
        // is not reached.
        return std::string(name) == "mid" ? 1 : 0;
      },
      &seen);
  EXPECT_EQ(stop, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"alpha", "mid"}));
  cfile *s3 = ffile_memforms_open("mid");
  ASSERT_NE(s3, nullptr);
  EXPECT_EQ(cf_size(s3), 3);
  cf_close(s3, 0);
  ffile_memforms_clear();
  EXPECT_EQ(ffile_memforms_find("zeta"), nullptr);
}

TEST_F(Resident, TheObjectOpenFindsFormsHeldInMemory) {
  scr_record *built = new_screen("mem", 6, 30);
  add_field(built, 1, 1, 8, 1, "f");
  cfile *m = cf_open_memory();
  ASSERT_EQ(ffile_write_screen(built, m, CF_MODE_CREATE), 0);
  std::vector<uint8_t> image(static_cast<size_t>(cf_size(m)));
  // Writing left the position behind the image, so it goes back to the start before the bytes are
  // read.
  cf_seek(m, 0, SEEK_SET);
  cf_read(m, image.data(), static_cast<int>(image.size()));
  cf_close(m, 0);
  free_screen(built);
  ASSERT_EQ(ffile_memforms_add("memform", image.data(), static_cast<int>(image.size())), 0);
  cfile *found = cf_open_object("memform", CF_TYPE_SCREEN, CF_MODE_READ);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(cf_size(found), static_cast<long>(image.size()));
  cf_close(found, 0);
  // A screen opened by name comes from there.
  exe_set_current_screen(nullptr);
  ASSERT_EQ(sm_r_window("memform", -1, -1), 0);
  ASSERT_NE(exe_current_screen(), nullptr);
  EXPECT_EQ(exe_current_screen()->n_elems, 1u);
  EXPECT_EQ(sm_close_screen(), 0);
  // The table is cleared while image still exists. That the same open then finds nothing shows
  // that the table was its source.
  ffile_memforms_clear();
  EXPECT_EQ(cf_open_object("memform", CF_TYPE_SCREEN, CF_MODE_READ), nullptr);
}

}  // namespace
