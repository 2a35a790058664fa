// The screen-file reader around its records: header checks, records for the
// hooks, the end of a screen, starting it, window titles and the openers
// from memory images and at positions.
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "executive/entry_exit.h"
#include "executive/input_loop.h"
#include "executive/screen_hooks.h"
#include "executive/modal_state.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"
#include "foundation/messages.h"
#include "foundation/streams/record_file.h"
#include "screen/form_format.h"
#include "screen/form_readers.h"
#include "screen/form_writer.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_screen.h"

using namespace fwtest;

namespace {

using Bytes = std::vector<uint8_t>;

// Offsets in a written form: the file header record, then the screen record.
constexpr size_t kVersionAt = 6, kTypeAt = 8, kLockAt = 9, kWkindAt = 12 + 6 + 14;

// Writes a screen built in memory and frees it again.
Bytes form_of(scr_record *s) {
  cfile *m = cf_open_memory();
  EXPECT_EQ(ffile_write_screen(s, m, CF_MODE_CREATE), 0);
  Bytes b(static_cast<size_t>(cf_size(m)));
  cf_seek(m, 0, SEEK_SET);
  cf_read(m, b.data(), static_cast<int>(b.size()));
  cf_close(m, 0);
  scr_record *was = exe_current_screen();
  exe_set_current_screen(s);
  ffile_close_screen(s);
  sm_ffree(s);
  exe_set_current_screen(was == s ? nullptr : was);
  return b;
}

// A form with one field "f" at (1, 2), length 8.
Bytes simple_form(int rows = 6, int cols = 30) {
  scr_record *s = new_screen(rows, cols);
  add_field(s, 1, 2, 8, 1, "f");
  return form_of(s);
}

// Puts a record before the end record of a written form.
Bytes with_record(Bytes b, int type, int subtype, int count, const Bytes &content) {
  Bytes r = {static_cast<uint8_t>(type), static_cast<uint8_t>(subtype)};
  const size_t len = content.size() + 6;
  r.push_back(static_cast<uint8_t>(len >> 8));
  r.push_back(static_cast<uint8_t>(len));
  r.push_back(static_cast<uint8_t>(count >> 8));
  r.push_back(static_cast<uint8_t>(count));
  r.insert(r.end(), content.begin(), content.end());
  b.insert(b.end() - 6, r.begin(), r.end());
  return b;
}

void set_version(Bytes &b, int version) {
  b[kVersionAt] = static_cast<uint8_t>(version >> 8);
  b[kVersionAt + 1] = static_cast<uint8_t>(version);
}

int open_bytes(const Bytes &b, int row = -1, int col = -1, const char *name = "form") {
  cfile *s = cf_open_memory_data(b.data(), static_cast<int>(b.size()));
  return s ? exe_screen_read_with(s, row, col, name) : -99;
}

// What the hooks heard, in order.
std::vector<std::string> &heard() {
  static std::vector<std::string> v;
  return v;
}
std::string said(const char *who, int op, int arg) {
  return std::string(who) + " " + std::to_string(op) + "/" + std::to_string(arg);
}

int record_splitter(int op, int arg, void *data) {
  if (op == SPLIT_OP_READ && data) {
    auto *r = static_cast<ffile_hook_record *>(data);
    heard().push_back(said("splitter", op, r->header->type));
  } else if (op != SPLIT_OP_SCREEN_FREED) {
    heard().push_back(said("splitter", op, arg));
  }
  return 0;
}
int record_service(int op, int arg, void *data) {
  if (op == SCREEN_SERVICE_READ) arg = static_cast<ffile_hook_record *>(data)->header->type;
  if (op != SCREEN_SERVICE_FREED) heard().push_back(said("service", op, arg));
  return 0;
}
int record_rw(int op, int arg, void *) {
  if (op == RW_OP_SCREEN_START) heard().push_back(said("rw", op, arg));
  return 0;
}
int g_foreign_answer = 0;
int record_foreign(int op, void *data) {
  auto *r = static_cast<ffile_hook_record *>(data);
  heard().push_back(said("foreign", op, r->header->length));
  return g_foreign_answer;
}
int record_event(int cls, int subtype, void *object, int) {
  if (cls == EXE_EV_SCREEN) heard().push_back(std::string("event ") + std::to_string(subtype) + " " +
                                              static_cast<const char *>(object));
  return 0;
}
int record_bridge(int op, scr_record *, int flags) {
  heard().push_back(said("bridge", op, flags));
  return 0;
}
int record_default(char *, int flags) {
  const scr_record *s = exe_current_screen();
  heard().push_back(said("default", flags, s && (s->sflags & SF_OPENING) ? 1 : 0));
  return 0;
}
int record_own(char *, int flags) {
  heard().push_back(said("own", flags, 0));
  return 0;
}

class ScreenRead : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    heard().clear();
    g_foreign_answer = 0;
  }
  void TearDown() override {
    while (exe_current_screen()) sm_close_screen();
    splitter_hook = nullptr;
    screen_service_hook = nullptr;
    rw_hook = nullptr;
    exe_event_hook = nullptr;
    bridge_screen_hook = nullptr;
    exe_editor_hook = nullptr;
    exe_set_open_hook(nullptr, EXE_HOOK_SCREEN_OPEN);
    msg_suppress(0);
    ExecTest::TearDown();
  }
};

TEST_F(ScreenRead, HeaderChecksDecideBeforeAnyRecord) {
  // A newer file is read only when the user agrees: with messages dropped
  // the question takes its default, Cancel, and nothing opens.
  Bytes newer = simple_form();
  set_version(newer, 0x0800);
  msg_suppress(1);
  EXPECT_EQ(open_bytes(newer), -1);
  EXPECT_EQ(exe_current_screen(), nullptr);
  // A question text whose conversions do not fit is not used as a format.
  sm_msg_set(SM_TOO_NEW_WARNING, "%s %s %n");
  EXPECT_EQ(open_bytes(newer), -1);
  msg_suppress(0);
  Bytes seven = simple_form();
  set_version(seven, 0x07FF);
  EXPECT_EQ(open_bytes(seven), 0);
  sm_close_screen();
  // A locked file is refused.
  Bytes locked = simple_form();
  locked[kLockAt] = 2;
  EXPECT_EQ(open_bytes(locked), -6);
  // A service screen reads as a screen only while the service hook is there.
  Bytes service = simple_form();
  service[kTypeAt] = CF_TYPE_SERVICE;
  EXPECT_EQ(open_bytes(service), -1);
  EXPECT_EQ(exe_current_screen(), nullptr);
  screen_service_hook = record_service;
  EXPECT_EQ(open_bytes(service), 0);
  EXPECT_NE(exe_current_screen(), nullptr);
}

TEST_F(ScreenRead, RecordsTheReaderDoesNotKnowGoToTheForeignRecordHook) {
  Bytes b = with_record(simple_form(), 77, 0, 0, {1, 2, 3});
  // Control strings without the executive hook count as unknown too.
  b = with_record(b, FF_CONTROLS, 0, 0, {});
  ASSERT_EQ(open_bytes(b), 0) << "without the hook they are skipped";
  EXPECT_EQ(exe_current_screen()->foreign_data, 0);
  sm_close_screen();
  exe_set_open_hook(record_foreign, EXE_HOOK_SCREEN_OPEN);
  exe_set_open_hook(nullptr, EXE_HOOK_EXECUTIVE);
  ASSERT_EQ(open_bytes(b), 0);
  EXPECT_EQ(heard(), (std::vector<std::string>{"foreign 77/9", "foreign 32/6"}));
  EXPECT_EQ(exe_current_screen()->foreign_data, -1);
  sm_close_screen();
  // The hook's failure fails the screen: the half-read form goes and its
  // code is shown; a window over a screen fails with -3.
  g_foreign_answer = -1;
  EXPECT_EQ(open_bytes(b), -1);
  EXPECT_EQ(exe_current_screen(), nullptr);
  ASSERT_EQ(open_bytes(simple_form()), 0);
  scr_record *below = exe_current_screen();
  EXPECT_EQ(open_bytes(b, 2, 2), -3);
  EXPECT_EQ(exe_current_screen(), below);
}

TEST_F(ScreenRead, ServiceSplitterAndReportHooksHearTheirParts) {
  Bytes b = with_record(with_record(simple_form(), FF_SERVICE, 0, 0, {9}), FF_SPLITTERS, 2, 0, {1, 1, 0});
  splitter_hook = record_splitter;
  screen_service_hook = record_service;
  rw_hook = record_rw;
  b[kTypeAt] = CF_TYPE_SPLIT_SCREEN;
  ASSERT_EQ(open_bytes(b), 0);
  EXPECT_EQ(heard(), (std::vector<std::string>{
                         "splitter 1/0",   // the screen with splitters stands
                         "service 12/40",  // its service record
                         "splitter 1/41",  // its splitter record
                         "splitter 3/0", "rw 13/1",  // the start begins
                         "rw 13/0", "splitter 3/1",  // and ends
                     }));
}

TEST_F(ScreenRead, TheEndConvertsWhatOlderAndGeometryFreeScreensLack) {
  // A font of the older kind (presentation attribute 4) becomes font edits
  // in a file older than 1792; a screen of window kind 1 loses its geometry.
  scr_record *s = new_screen(6, 30);
  fld_record *f = add_field(s, 1, 2, 8, 1, "f");
  ASSERT_EQ(ext_pi_set(&f->ext, 4, 1, "Courier-12-bold"), 0);
  ASSERT_EQ(ext_pi_set(&f->ext, 16, 1, "12"), 0);  // a geometry attribute
  Bytes b = form_of(s);
  set_version(b, 1791);
  b[kWkindAt] = 1;
  ASSERT_EQ(open_bytes(b), 0);
  fld_record *read = exe_current_screen()->elem_table[0]->field;
  int len = 0;
  const uint8_t *face = ext_edit_data(&read->ext, ED_FONT_NAME, &len);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(face)), "Courier");
  EXPECT_EQ(ext_pi_get(&read->ext, 16, nullptr), nullptr);
  sm_close_screen();
  // At 1792 and with window kind 0 both stay as they were.
  set_version(b, 1792);
  b[kWkindAt] = 0;
  ASSERT_EQ(open_bytes(b), 0);
  read = exe_current_screen()->elem_table[0]->field;
  EXPECT_EQ(ext_edit_data(&read->ext, ED_FONT_NAME, &len), nullptr);
  EXPECT_NE(ext_pi_get(&read->ext, 16, nullptr), nullptr);
}

TEST_F(ScreenRead, EntryAndExitTellTheirHooksInOrder) {
  exe_event_hook = record_event;
  bridge_screen_hook = record_bridge;
  reg_install_single(DFLT_SCREEN_FUNC, fw::script::reg_fn(&record_default));
  reg_func_entry row{"own", fw::script::reg_fn(&record_own), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(SCREEN_FUNC, &row, &count);
  scr_record *s = new_screen(6, 30);
  add_field(s, 1, 2, 8, 1, "f");
  ext_edit_set_str(&s->ext, ED_FE_CPROG, "own");
  ext_edit_set_str(&s->ext, ED_CPROG, "own");
  Bytes b = form_of(s);
  ASSERT_EQ(open_bytes(b, -1, -1, "shown"), 0);
  ASSERT_EQ(sm_close_screen(), 0);
  const std::string entry = std::to_string(K_ENTRY), exit = std::to_string(K_EXIT + K_OTHER);
  EXPECT_EQ(heard(), (std::vector<std::string>{
                         "event 0 shown", "bridge 0/" + entry, "default " + entry + "/1", "own " + entry + "/0",
                         "event 1 shown", "own " + exit + "/0", "default " + exit + "/0", "bridge 1/" + exit,
                     }));
  // A screen shown again after a window over it closed counts as opening
  // during its entry only under the compatibility property.
  Bytes window = simple_form(4, 20);
  const std::string again = "default " + std::to_string(K_EXPOSE + K_ENTRY);
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  for (int merge : {0, 1}) {
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_KOV70_SCROLLING_MERGE, merge), 0);
    ASSERT_EQ(open_bytes(b, -1, -1, "shown"), 0) << (messages().empty() ? "" : messages().back());
    ASSERT_EQ(open_bytes(window, 2, 2, "over"), 0);
    heard().clear();
    ASSERT_EQ(sm_close_window(), 0);
    bool found = false;
    for (const std::string &h : heard())
      if (h.rfind(again, 0) == 0) {
        found = true;
        EXPECT_EQ(h, again + "/" + std::to_string(merge));
      }
    EXPECT_TRUE(found) << merge;
  }
  sm_prop_set_int(PR_APPLICATION, PR_KOV70_SCROLLING_MERGE, 0);
  fw::props::registry_reset();
}

TEST_F(ScreenRead, AWindowOfTheEnginesOwnLeavesTheScreenBelowEntered) {
  reg_install_single(DFLT_SCREEN_FUNC, fw::script::reg_fn(&record_default));
  Bytes form = simple_form(), window = simple_form(4, 20);
  ASSERT_EQ(open_bytes(form, -1, -1, "below"), 0);
  heard().clear();
  const int was = exe_system_window(1);
  ASSERT_EQ(open_bytes(window, 2, 2, "own"), 0);
  exe_system_window(was);
  EXPECT_TRUE(heard().empty()) << heard().front();
  ASSERT_EQ(sm_close_window(), 0);
  heard().clear();
  ASSERT_EQ(open_bytes(window, 2, 2, "application"), 0);
  ASSERT_GE(heard().size(), 1u);
  EXPECT_EQ(heard().front(), "default " + std::to_string(K_EXPOSE + K_EXIT) + "/0") << "the screen below ends";
}

// One of the engine's nested windows (the system menu, a database dialog)
// leaves the screen below without its exit processing, but is entered
// itself.
TEST_F(ScreenRead, ANestedWindowOfTheEngineEndsNoScreenBelow) {
  reg_install_single(DFLT_SCREEN_FUNC, fw::script::reg_fn(&record_default));
  Bytes form = simple_form(), window = simple_form(4, 20);
  ASSERT_EQ(open_bytes(form, -1, -1, "below"), 0);
  heard().clear();
  const int was = exe_modal_window_set(1);
  ASSERT_EQ(open_bytes(window, 2, 2, "dialog"), 0);
  exe_modal_window_set(was);
  const std::string exit = "default " + std::to_string(K_EXPOSE + K_EXIT);
  for (const std::string &h : heard()) EXPECT_NE(h.rfind(exit, 0), 0u) << h;
  EXPECT_FALSE(heard().empty()) << "the dialog itself is entered";
}

TEST_F(ScreenRead, AFormReplacingItselfOpensEveryTime) {
  // The new form may get the record address of the one it replaces.
  Bytes b = simple_form();
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(open_bytes(b, -1, -1, "again"), 0) << k;
    ASSERT_NE(exe_current_screen(), nullptr);
    EXPECT_EQ(sm_wcount(), 0);
  }
}

TEST_F(ScreenRead, ADialogOpenedAtTheOriginIsCentred) {
  scr_record *d = new_screen(10, 40);
  d->sflags |= SF_DIALOG;
  ASSERT_EQ(exe_window_push(d, d, 0, 0, 1), 0);
  EXPECT_EQ(d->win_row, (exe_display_lines() - 10) / 2);
  EXPECT_EQ(d->win_col, (exe_display_cols() - 40) / 2);
  scr_record *e = new_screen(10, 40);
  e->sflags |= SF_DIALOG;
  ASSERT_EQ(exe_window_push(e, e, 0, 5, 1), 0);
  EXPECT_EQ(e->win_row, 0);
  EXPECT_EQ(e->win_col, 5);
}

TEST_F(ScreenRead, ABaseFormAskedForAtAPositionOpensThere) {
  Bytes b = simple_form(5, 20);
  ASSERT_EQ(open_bytes(b, 3, 7), 0);
  scr_record *s = exe_current_screen();
  EXPECT_TRUE(s->sflags & SF_FORM);
  EXPECT_EQ(s->win_row, 3);
  EXPECT_EQ(s->win_col, 7);
  sm_close_screen();
  // A viewport already waiting keeps its size.
  exe_open_opts_viewport(3, 7, 0, 8, 0, 0);
  ASSERT_EQ(open_bytes(b, 3, 7), 0);
  s = exe_current_screen();
  EXPECT_EQ(s->win_col, 7);
  EXPECT_EQ(vp_last_col(s) - vp_first_col(s) + 1, 8);
}

TEST_F(ScreenRead, MemoryImagesOpenAsFormsAndAtTheCursor) {
  Bytes form = simple_form(10, 40), window = simple_form(4, 20);
  ASSERT_EQ(sm_d_form(form.data()), 0);
  scr_record *base = exe_current_screen();
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->sflags & SF_FORM);
  int row = 0, col = 0;
  exe_cursor_rowcol(&row, &col);
  ASSERT_EQ(sm_d_at_cur(window.data()), 0);
  EXPECT_NE(exe_current_screen(), base);
  EXPECT_EQ(exe_current_screen()->win_row, row);
  EXPECT_EQ(exe_current_screen()->win_col, col);
  // A new form replaces both.
  ASSERT_EQ(sm_d_form(form.data()), 0);
  EXPECT_EQ(sm_wcount(), 0);
}

TEST_F(ScreenRead, PushingAWindowMovesTheActiveEmphasis) {
  define_screen("main");
  define_screen("w", {}, 4, 20);
  ASSERT_EQ(sm_r_window("main", -1, -1), 0);
  scr_record *base = exe_current_screen();
  EXPECT_TRUE(base->sflags & fw::display::SF_ACTIVE);
  ASSERT_EQ(sm_r_window("w", 2, 2), 0);
  EXPECT_TRUE(exe_current_screen()->sflags & fw::display::SF_ACTIVE);
  EXPECT_FALSE(base->sflags & fw::display::SF_ACTIVE);
}

// The editor's answer for the title of a screen in design mode.
int g_title_from = -1;
int title_editor(int op, int, void *data) {
  if (op != EDITOR_OP_TITLE) return 0;
  auto *t = static_cast<exe_editor_title *>(data);
  t->read_only = 1;
  return g_title_from;
}

TEST_F(ScreenRead, WindowTitles) {
  scr_record *s = new_screen();
  s->name = sm_strdup("orders");
  char out[256];
  exe_window_title(s, out);
  EXPECT_STREQ(out, "") << "no title edit";
  ext_edit_set_str(&s->ext, 36, "Orders");
  exe_window_title(s, out);
  EXPECT_STREQ(out, "Orders");
  // Edits hold at most 255 bytes; a title never exceeds 255 characters.
  const std::string long_title(252, 't');
  ext_edit_set_str(&s->ext, 36, long_title.c_str());
  exe_window_title(s, out);
  EXPECT_EQ(std::string(out), long_title);
  // In design mode: the name, and where the editor has the screen from.
  s->sflags |= SF_NOT_SHOWN;
  exe_window_title(s, out);
  EXPECT_STREQ(out, "orders");
  exe_editor_hook = title_editor;
  g_title_from = 1;
  exe_window_title(s, out);
  EXPECT_STREQ(out, "orders@[Repository] (Read-Only)");
  g_title_from = -1;
  exe_window_title(s, out);
  EXPECT_STREQ(out, "orders");
  // The pieces are cut to what is left of 255 characters.
  sm_ffree(s->name);
  s->name = sm_strdup(std::string(250, 'n').c_str());
  g_title_from = 1;
  exe_window_title(s, out);
  EXPECT_EQ(std::string(out), std::string(250, 'n') + "@[Rep");
  free_screen(s);
}

TEST_F(ScreenRead, TheCursorPositionBesideOrBelowAMenuItem) {
  scr_record *s = new_screen(10, 40);
  fld_record *item = add_field(s, 3, 10, 12, 1, "item");
  ASSERT_EQ(exe_window_push(s, s, 4, 5, 1), 0);
  fld_element *e = &item->elems[0];
  e->eflags[1] |= EF1_MENU_ITEM;
  s->cur_elem = e;
  fw::exe::windows().submenu_count = 1;
  int row = 0, col = 0;
  exe_cursor_rowcol(&row, &col);
  EXPECT_EQ(row, 2 + 4);
  EXPECT_EQ(col, 22 + 5);
  fw::exe::windows().submenu_count = 0;
  exe_cursor_rowcol(&row, &col);
  EXPECT_EQ(row, 4 + 4);
  EXPECT_EQ(col, 10 + 5);
  // A plain field: one row below the cursor the element places.
  e->eflags[1] &= ~EF1_MENU_ITEM;
  exe_cursor_rowcol(&row, &col);
  EXPECT_EQ(row, 4 + 4);
  EXPECT_EQ(col, 10 + 5);
}

TEST_F(ScreenRead, PositionsWrittenBeforeTheName) {
  define_screen("base", {}, 10, 40);
  define_screen("w", {}, 10, 30);
  struct Case {
    const char *text;
    int origin_row, origin_col;  // of the screen below
    int row, col, rows, cols;
  } cases[] = {
      {"(0,0)w", 0, 0, 0, 0, 10, 30},
      {"(1,1)w", 0, 0, 0, 0, 10, 30},
      {"(+2,+3)w", 4, 10, 6, 13, 10, 30},
      {"(-10,5)w", 2, 0, 0, 4, 10, 30},
      {"(5,5,-3,20)w", 0, 0, 4, 4, 10, 20},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(sm_r_window("base", -1, -1), 0);
    exe_viewport_set(exe_current_screen(), c.origin_row, c.origin_col, 0, 0, 0, 0);
    const char *text = c.text;
    ASSERT_EQ(exe_open_at_spec(&text, 0), 0) << c.text;
    scr_record *w = exe_current_screen();
    EXPECT_EQ(w->win_row, c.row) << c.text;
    EXPECT_EQ(w->win_col, c.col) << c.text;
    EXPECT_EQ(vp_last_line(w) - vp_first_line(w) + 1, c.rows) << c.text;
    EXPECT_EQ(vp_last_col(w) - vp_first_col(w) + 1, c.cols) << c.text;
  }
  // Without a position the window opens one row below the current field.
  ASSERT_EQ(sm_r_window("base", -1, -1), 0);
  ASSERT_EQ(sm_gofield(1), 0);
  const char *text = "w";
  ASSERT_EQ(exe_open_at_spec(&text, 0), 0);
  EXPECT_EQ(exe_current_screen()->win_row, 2);
  EXPECT_EQ(exe_current_screen()->win_col, 1);
}

}  // namespace
