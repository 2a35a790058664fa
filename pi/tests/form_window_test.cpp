// Form records, the window-stack accessors, the deferred-work registry and
// form windows.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/message_box.h"
#include "executive/inquire_screen.h"
#include "executive/screen_open.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_dispatch.h"
#include "pi/pi_display.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/properties/property_ids.h"

namespace {

using namespace pitest;

bool is_form_op(int op) { return (op >> 8) == 3 || op == PI_OP_FORM_COLORS_DONE; }

class FormWindowTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    for (const char *name : {"base", "one", "two"}) fwtest::define_screen(name, {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    spy().calls.clear();
  }
  scr_record *open(const char *name) {
    EXPECT_EQ(sm_r_window(name, 0, 0), 0);
    return pi_current_screen();
  }
  // The form ops sent, in order.
  static std::vector<int> form_ops() {
    std::vector<int> out;
    for (const OpCall &c : spy().calls)
      if (is_form_op(c.op)) out.push_back(c.op);
    return out;
  }
  static int count(int op, int arg = -99) {
    int n = 0;
    for (const OpCall &c : spy().calls)
      if (c.op == op && (arg == -99 || c.arg == arg)) ++n;
    return n;
  }
};

TEST_F(FormWindowTest, OpeningAScreenMakesItsWindowAtTheFlush) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(count(PI_OP_FORM_CREATE), 0) << "nothing before the flush";
  pi_sync_flush();
  const std::vector<int> ops = form_ops();
  // Between the redraw holds the objects are made and laid out (the layout
  // first asks whether the window is there).
  const std::vector<int> expected = {PI_OP_FORM_CREATE, PI_OP_FORM_CELL_SIZE, PI_OP_REDRAW_HOLD,
                                     PI_OP_FORM_HAS_WINDOW, PI_OP_REDRAW_HOLD, PI_OP_FORM_LAYOUT_TABS};
  ASSERT_GE(ops.size(), expected.size());
  // The base form's window comes first, then this one's; each in that order.
  auto at = std::search(ops.begin(), ops.end(), expected.begin(), expected.end());
  EXPECT_NE(at, ops.end());
  EXPECT_EQ(count(PI_OP_FORM_SHOW), 2);
  EXPECT_TRUE(f->state & PI_FS_WINDOW);
  EXPECT_EQ(f->cell_width, 8);
  EXPECT_EQ(f->cell_height, 16);
  int len = 0;
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_data_keyed(&s->ext, ED_PI, 44, &len)), "8");
  EXPECT_EQ(pi_screen_has_window(s), 1);
  // The active form is the one on top.
  ASSERT_FALSE(calls_of(PI_OP_FORM_ENABLE).empty());
  EXPECT_EQ(calls_of(PI_OP_FORM_ENABLE).back().data, f);
}

TEST_F(FormWindowTest, AFormOpenedAndClosedBeforeAFlushGetsNoWindowOp) {
  pi_sync_flush();
  spy().calls.clear();
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(sm_close_window(), 0);
  ASSERT_NE(pi_registry_find(f, PI_REG_DESTROY), nullptr);
  EXPECT_EQ(f->screen, nullptr) << "detached at the close";
  pi_sync_flush();
  for (int op : form_ops()) EXPECT_EQ(op, PI_OP_FORM_ENABLE) << std::hex << op;
  for (int k = 0; k < PI_REG_KINDS; ++k) EXPECT_EQ(fw::pi::state().pres_state->lists[k].head, nullptr) << k;
}

TEST_F(FormWindowTest, KeepHiddenReusesTheWindow) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  spy().calls.clear();
  EXPECT_EQ(pi_screen_close(1, s), 0);  // the spy answers KEEP_HIDDEN with 0
  EXPECT_TRUE(f->state & PI_FS_HELD_HIDDEN);
  EXPECT_EQ(pi_form_of(s), f);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_HIDE), 1);
  spy().calls.clear();
  EXPECT_EQ(pi_screen_open(s), 0);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_CREATE), 0);
  EXPECT_EQ(count(PI_OP_FORM_SHOW), 1);
  EXPECT_FALSE(f->state & PI_FS_HELD_HIDDEN);
}

TEST_F(FormWindowTest, SchedulingRules) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  // Show then hide: only the hide runs.
  spy().calls.clear();
  pi_schedule_show(s);
  pi_schedule_hide(s);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_SHOW), 0);
  EXPECT_EQ(count(PI_OP_FORM_HIDE), 1);
  // The same form twice in kind 1: one refresh.
  spy().calls.clear();
  pi_schedule_refresh(s);
  pi_schedule_repaint(s);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_REDRAW_HOLD, 1), 1);
  EXPECT_EQ(count(PI_OP_FORM_TITLE), 1);
  EXPECT_EQ(count(PI_OP_FORM_3D), 1);
  // A refresh asked while the form re-scales runs at the next flush.
  spy().calls.clear();
  f->state |= PI_FS_RESCALING;
  pi_schedule_refresh(s);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_TITLE), 0);
  f->state &= ~PI_FS_RESCALING;
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_TITLE), 1);
  // No-hide: a hide is not scheduled.
  pi_form_set_no_hide(s, 1);
  EXPECT_EQ(pi_schedule_hide(s), 0);
  EXPECT_EQ(pi_registry_find(f, PI_REG_HIDE), nullptr);
  EXPECT_EQ(pi_schedule_hide(nullptr), -2);
}

TEST_F(FormWindowTest, ADestroyMetInsideAnOuterFlushIsCarriedOut) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  spy().calls.clear();
  // While the outer flush refreshes the form, the driver's event loop runs
  // the screen's close and a flush of its own.
  bool once = true;
  spy().actions[PI_OP_REDRAW_HOLD] = [&](int arg, void *data) {
    if (arg == 1 && data == f && once) {
      once = false;
      pi_screen_close(0, s);
      pi_sync_flush();
      EXPECT_EQ(count(PI_OP_FORM_DESTROY), 0) << "not while the outer flush works on it";
    }
    return 0;
  };
  pi_schedule_refresh(s);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_FORM_DESTROY), 1);
  EXPECT_EQ(count(PI_OP_FORM_PARK), 1);
  for (int k = 0; k < PI_REG_KINDS; ++k) EXPECT_EQ(fw::pi::state().pres_state->lists[k].head, nullptr) << k;
  ASSERT_EQ(sm_close_window(), 0);  // the core's own close finds no form record
}

TEST_F(FormWindowTest, AFontChangeWithAddedBoxesRefreshesTwiceInOneFlush) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  spy().calls.clear();
  // A box added to the shown form waits on the form's list of added boxes.
  obj_box *box = scr_box_new(s, 1, 1, 3, 10, 7);
  ASSERT_NE(f->box_lists[0], nullptr);
  pi_form_prop_changed(f, 4);
  EXPECT_TRUE(f->pending & PI_FP_FONT_REBUILD);
  pi_sync_flush();
  // The first refresh makes the box, a second one rebuilds (and makes the box
  // anew, which asks for one more refresh).
  EXPECT_GE(count(PI_OP_REDRAW_HOLD, 1), 2);
  EXPECT_EQ(count(PI_OP_BOX_ATTACH), 2);
  EXPECT_NE(pi_record_of(OBJ_BOX, box), nullptr);
  EXPECT_EQ(count(PI_OP_FORM_FONT), 1);
  EXPECT_EQ(f->box_lists[0], nullptr);
  EXPECT_FALSE(f->pending & PI_FP_FONT_REBUILD);
}

// A screen's font passes down to its objects by marks; the flush applies the
// marks, so that the field's widget is made again with the screen's font.
TEST_F(FormWindowTest, AScreensFontReachesItsObjectsAtTheFlush) {
  scr_record *s = open("one");
  pi_sync_flush();
  fld_record *f = s->elem_table[0]->field;
  const auto pi_font = [](void *object) {
    const uint8_t *d = ext_pi_get(obj_ext_of(object), 4, nullptr);
    return std::string(d ? reinterpret_cast<const char *>(d) : "");
  };
  ASSERT_NE(pi_font(f), "Mono");
  spy().calls.clear();
  ASSERT_EQ(obj_font_prop_set(obj_ref{OBJ_SCREEN, s}, PR_FONT_NAME, "Mono"), 0);
  pi_sync_flush();
  EXPECT_EQ(pi_font(f), "Mono");
  EXPECT_EQ(ext_edit_find(&f->ext, ED_FONT_STYLE), nullptr) << "the field's mark is spent";
  EXPECT_GE(count(PI_OP_WIDGET_CREATE), 1) << "the field's widget is made with its new font";
  // Nothing is marked any more: the next flush makes nothing again.
  spy().calls.clear();
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_WIDGET_CREATE), 0);
}

TEST_F(FormWindowTest, StartColumnAndRowAreConsumedByTheMove) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  spy().calls.clear();
  ext_pi_set(&s->ext, 15, 1, "3");
  ext_pi_set(&s->ext, 16, 1, "2");
  pi_geometry_request moved{};
  spy().actions[PI_OP_FORM_MOVE] = [&](int, void *data) {
    moved = *static_cast<pi_geometry_request *>(data);
    return 0;
  };
  pi_object_prop_changed(3072 + 15, OBJ_SCREEN, s);
  EXPECT_TRUE(f->pending & PI_FP_SIZE);
  pi_sync_flush();
  EXPECT_EQ(moved.object, f);
  EXPECT_EQ(moved.x, 24);
  EXPECT_EQ(moved.y, 32);
  EXPECT_EQ(ext_pi_get(&s->ext, 15, nullptr), nullptr);
  EXPECT_EQ(ext_pi_get(&s->ext, 16, nullptr), nullptr);
}

TEST_F(FormWindowTest, TranslateCoordsStaysOnTheScreen) {
  scr_record *s = open("one");
  pi_sync_flush();
  const int ncol = cfg_screen_inquire(s, SC_NCOLM), nline = cfg_screen_inquire(s, SC_NLINE);
  int x = -1, y = -1;
  EXPECT_EQ(sm_translatecoords(ncol, nline, &x, &y), 0);
  EXPECT_EQ(x, ncol * 8);
  EXPECT_EQ(y, nline * 16);
  EXPECT_EQ(sm_translatecoords(ncol + 1, 0, &x, &y), -1);
  EXPECT_EQ(sm_translatecoords(0, nline + 1, &x, &y), -1);
  EXPECT_EQ(sm_translatecoords(-1, 0, &x, &y), -1);
}

TEST_F(FormWindowTest, OriginTextIsWrittenWithinTheBuffer) {
  scr_record *s = open("one");
  pi_sync_flush();
  spy().actions[PI_OP_FORM_GET_POS] = [](int, void *data) {
    auto *q = static_cast<pi_geometry_request *>(data);
    q->x = 20;
    q->y = 8;
    return 0;
  };
  char buffer[5];
  pi_origin_request request{s, buffer, sizeof buffer};
  EXPECT_EQ(pi_form_origin_text(3087, &request), 0);
  EXPECT_STREQ(buffer, "2.50");
  pi_origin_request tiny{s, buffer, 3};
  EXPECT_EQ(pi_form_origin_text(3088, &tiny), 0);
  EXPECT_STREQ(buffer, "0.") << "cut at the buffer's size";
  char title[4];
  pi_form_title(pi_form_of(s), title, sizeof title);
  EXPECT_LT(std::strlen(title), sizeof title);
}

TEST_F(FormWindowTest, ViewsAreSavedAndApplied) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  spy().actions[PI_OP_FORM_GET_POS] = [](int, void *data) {
    auto *q = static_cast<pi_geometry_request *>(data);
    q->x = 5, q->y = 6;
    return 0;
  };
  spy().answers[PI_OP_FORM_GET_SCROLL] = -1;
  void *view[7] = {s};
  EXPECT_EQ(pi_view_save(view), -12) << "a failed op";
  EXPECT_EQ(reinterpret_cast<intptr_t>(view[1]), 5);
  EXPECT_EQ(reinterpret_cast<intptr_t>(view[5]), 0);
  view[5] = reinterpret_cast<void *>(intptr_t{3});
  EXPECT_EQ(pi_view_restore(view), 0);
  spy().calls.clear();
  EXPECT_EQ(pi_view_apply(f), 1);
  ASSERT_EQ(calls_of(PI_OP_FORM_SCROLL_TO).size(), 1u);
  pi_view_apply(f);  // the form's own saved view, once more
  EXPECT_EQ(pi_view_apply(f), 0) << "nothing left to apply";
  void *none[7] = {nullptr};
  EXPECT_EQ(pi_view_save(none), -12);
}

// ---- form records and accessors ----

TEST_F(FormWindowTest, TheOneShotHiddenFlagMarksOnlyTheNextForm) {
  scr_record *a = fwtest::new_screen(), *b = fwtest::new_screen();
  pi_next_form_hidden(nullptr);
  pi_next_form_flag2();
  pi_form_rec *fa = pi_form_new(a), *fb = pi_form_new(b);
  EXPECT_EQ(fa->state & (PI_FS_HIDDEN | PI_FS_FLAG14), PI_FS_HIDDEN | PI_FS_FLAG14);
  EXPECT_EQ(fb->state & (PI_FS_HIDDEN | PI_FS_FLAG14), 0u);
  EXPECT_EQ(pi_record_of(10, a), fa);
  EXPECT_EQ(pi_form_screen(fb), b);
  a->sflags |= SF_DIALOG;
  EXPECT_EQ(pi_form_is_dialog(fa), 0) << "hidden";
  b->sflags |= SF_DIALOG;
  EXPECT_EQ(pi_form_is_dialog(fb), 1);
  for (auto [s, f] : {std::pair{a, fa}, std::pair{b, fb}}) {
    pi_form_detach(s);
    pi_form_free(f);
    fwtest::free_screen(s);
  }
  scr_record *none = fwtest::new_screen();
  none->sflags |= SF_NO_PI_FORM;
  pi_next_form_hidden(nullptr);
  EXPECT_EQ(pi_form_new(none), nullptr);
  EXPECT_EQ(fw::pi::state().next_form_hidden, 1) << "left for the next form record";
  fwtest::free_screen(none);
}

TEST_F(FormWindowTest, WindowStackAccessors) {
  scr_record *base = pi_current_screen();
  scr_record *one = open("one");
  scr_record *two = open("two");
  EXPECT_EQ(pi_window_stack_top(), two);
  EXPECT_EQ(pi_base_window(), base);
  EXPECT_EQ(pi_find_screen(PI_FIND_NTH_UP, 1), one);
  EXPECT_EQ(pi_find_screen(PI_FIND_NTH_UP, 18), two) << "beyond the top: the current screen";
  EXPECT_EQ(pi_find_screen(PI_FIND_BY_WINDOW, pi_window_id(one)), one);
  two->sflags |= SF_SIBLING;
  EXPECT_EQ(pi_window_is_below(one, two), 1);
  EXPECT_EQ(pi_window_is_below(two, one), 1);
  EXPECT_EQ(pi_window_is_below(base, two), 0) << "one is no sibling";
  one->sflags |= SF_SIBLING;
  EXPECT_EQ(pi_window_is_below(base, two), 1);
  EXPECT_EQ(pi_screen_element(two, 0), nullptr);
  EXPECT_EQ(pi_screen_element(two, static_cast<int>(two->n_elems) + 1), nullptr);
  EXPECT_NE(pi_screen_element(two, 1), nullptr);
  // A fake selection and its pop; a pop without a push is reported.
  EXPECT_EQ(pi_fake_wselect_view(3, one), 0);
  EXPECT_EQ(pi_current_screen(), one);
  one->win_row = 7;
  EXPECT_EQ(pi_fake_wselect_view(3, nullptr), 0);
  EXPECT_EQ(pi_current_screen(), two);
  EXPECT_EQ(one->win_row, 0) << "the viewport as it was";
  fwtest::messages().clear();
  EXPECT_EQ(pi_fake_wselect(5, nullptr), -1);
  EXPECT_EQ(pi_current_screen(), two);
  bool reported = false;
  for (const std::string &m : fwtest::messages()) reported |= m.find("Internal error on sm_fake_wselect!!!") != std::string::npos;
  EXPECT_TRUE(reported);
}

}  // namespace

namespace {

TEST_F(FormWindowTest, PendingObjectListsAndThePropertyDispatch) {
  pi_list_cell *list = nullptr;
  void *object = nullptr;
  EXPECT_EQ(pi_list_pop(&list, &object), -2);
  int a = 0, b = 0;
  ASSERT_EQ(pi_list_push(&list, &a), 0);
  ASSERT_EQ(pi_list_push(&list, &b), 0);
  ASSERT_EQ(pi_list_push(&list, &a), 0);
  EXPECT_NE(pi_list_find(list, &b), nullptr);
  pi_list_remove(&list, &a);
  EXPECT_EQ(pi_list_find(list, &a), nullptr);
  EXPECT_EQ(pi_list_pop(&list, &object), 0);
  EXPECT_EQ(object, &b);
  EXPECT_EQ(list, nullptr);
  // The tooltip property goes to the driver first; only -14 lets it on.
  scr_record *s = open("one");
  pi_sync_flush();
  spy().calls.clear();
  spy().answers[PI_OP_TOOLTIPS_ADD] = 0;
  EXPECT_EQ(pi_object_prop_changed(3138, OBJ_SCREEN, s), 0);
  EXPECT_EQ(pi_registry_find(pi_form_of(s), PI_REG_REFRESH), nullptr);
  spy().answers[PI_OP_TOOLTIPS_ADD] = -14;
  EXPECT_EQ(pi_object_prop_changed(3138, OBJ_SCREEN, s), 0);
  EXPECT_NE(pi_registry_find(pi_form_of(s), PI_REG_REFRESH), nullptr);
  // A field's start column marks its screen's geometry stale.
  fld_record *field = s->elem_table[0]->field;
  s->sflags &= ~SF_GEOMETRY_CHANGED;
  pi_object_prop_changed(3072 + 15, OBJ_FIELD, field);
  EXPECT_TRUE(s->sflags & SF_GEOMETRY_CHANGED);
  // The status flush ends with the driver's sync.
  spy().calls.clear();
  pi_status_flush();
  ASSERT_EQ(calls_of(PI_OP_STATUS_SYNC).size(), 1u);
  EXPECT_EQ(calls_of(PI_OP_STATUS_SYNC)[0].data, nullptr);
}

}  // namespace

// A screen editor's hook in front of the layer: it reports an inherited size
// and answers the message box.
struct EditorHook {
  static int &answer() { static int a = 0; return a; }
  static std::vector<int> &seen() { static std::vector<int> v; return v; }
  static std::string &asked() { static std::string s; return s; }
  static int hook(int code, int arg, void *data) {
    seen().push_back(code);
    if (code == 0xC13) return 1;
    if (code == PI_N_MSGBOX) {
      auto *q = static_cast<mline_box_request *>(data);
      asked() = q && q->text ? q->text : "";
      return answer();
    }
    return pi_notify_dispatch(code, arg, data);
  }
};

TEST_F(FormWindowTest, RescalingAnInheritedSize) {
  struct Case {
    const char *width, *height;  // attributes 14 and 13
    bool ask;                    // the display flag word's question bit
    int answer;
    bool resized, asked, replaced;
  } cases[] = {
      {"40", "10", false, 0, false, false, false},  // the window still has the inherited size
      {"30", "10", false, 0, true, false, true},    // no question: the size is replaced
      {"30", "10", true, 7, true, true, false},     // No keeps the stored size
      {"30", "10", true, 6, true, true, true},      // Yes replaces it
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.width) + (c.ask ? " ask " : " ") + std::to_string(c.answer));
    scr_record *s = open("one");
    pi_form_rec *f = pi_form_of(s);
    pi_sync_flush();
    s->sflags |= SF_NOT_SHOWN;
    ext_pi_set(&s->ext, 14, 1, c.width);
    ext_pi_set(&s->ext, 13, 1, c.height);
    for (int op : {PI_OP_FORM_GET_CSIZE, PI_OP_FORM_GET_SIZE})
      spy().actions[op] = [](int, void *data) {
        auto *q = static_cast<pi_geometry_request *>(data);
        q->x = 320;
        q->y = 160;
        return 0;
      };
    disp_set_flag_word(c.ask ? uint32_t(DISP_FW_ASK_INHERITED) : 0u);
    EditorHook::answer() = c.answer;
    EditorHook::seen().clear();
    EditorHook::asked().clear();
    f->asked_width = f->asked_height = 0;
    f->pending &= ~PI_FP_RECREATED;
    pi_install_notify_hook(EditorHook::hook);
    EXPECT_EQ(pi_form_rescale_to_window(f), 0);
    pi_install_notify_hook(pi_notify_dispatch);
    const auto &seen = EditorHook::seen();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0xC15), c.resized ? 2 : 0);
    EXPECT_EQ(EditorHook::asked(), c.asked ? "Size is inherited. Remove inheritance?" : "");
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0xC12), c.replaced ? 1 : 0);
    EXPECT_EQ(f->asked_width, c.replaced ? 320 : 0);
    if (c.resized && !c.replaced) {
      EXPECT_TRUE(f->pending & PI_FP_RECREATED);
    }
    s->sflags &= ~SF_NOT_SHOWN;
    sm_close_window();
    pi_sync_flush();
  }
  disp_set_flag_word(0);
}

TEST_F(FormWindowTest, ClosingAScreenAnswersWithTheHandlersResult) {
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_CLOSE, 0, nullptr), -2) << "no form record";
  scr_record *s = open("one");
  pi_sync_flush();
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_CLOSE, 0, s), 0);
}

TEST_F(FormWindowTest, AStoredCellOfMinusOneStaysMinusOne) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  ext_pi_set(&s->ext, 44, 1, "-1");
  ext_pi_set(&s->ext, 45, 1, "-7");
  pi_display_rec *r = pi_display_new();
  pi_display_parse(r, &s->ext, s);
  EXPECT_EQ(r->stored_cell_width, -1);
  EXPECT_EQ(r->stored_cell_height, -1);
  pi_display_free(r);
  // A laid-out screen without stored cells converts its size in its own cells.
  s->pi_layout_state = 3;
  ext_pi_set(&s->ext, 14, 1, "10");
  ext_pi_set(&s->ext, 13, 1, "2");
  pi_sync_flush();
  EXPECT_EQ(f->stored_cell_width, -1);
  EXPECT_EQ(f->requested_width, 80);
  EXPECT_EQ(f->requested_height, 32);
}

// A report writer that calls every screen a report and notes the take-over.
struct ReportHook {
  static bool &report() { static bool r = false; return r; }
  static int &taken() { static int n = 0; return n; }
  static int hook(int op, int, void *) {
    if (op == RW_OP_IS_REPORT) return report() ? 1 : 0;
    if (op == RW_OP_TAKE_PI_ATTRS) ++taken();
    return 0;
  }
};

TEST_F(FormWindowTest, MeasuringCellsOfReportScreens) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  struct Case {
    bool report, ask, rescaled;
    int answer;
    int width, height;  // the cell taken (font 8 x 16, grid 10p x 20p)
    bool asked;
  } cases[] = {
      {false, true, true, 0, 10, 20, false},  // not a report: the grid holds
      {true, false, true, 0, 10, 20, false},  // no question asked: the grid holds
      {true, true, false, 0, 8, 16, false},   // never re-scaled: the font's cell
      {true, true, true, 6, 8, 16, true},     // Yes: re-scaled to the font
      {true, true, true, 7, 10, 20, true},    // No: the grid holds
  };
  const rw_hook_fn saved = rw_hook;
  rw_hook = ReportHook::hook;
  pi_install_notify_hook(EditorHook::hook);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(&c - cases));
    ext_pi_set(&s->ext, 9, 1, "10p");
    ext_pi_set(&s->ext, 10, 1, "20p");
    pi_display_free(f->display);
    f->display = nullptr;
    f->state = c.rescaled ? (f->state | PI_FS_RESCALED) : (f->state & ~PI_FS_RESCALED);
    ReportHook::report() = c.report;
    ReportHook::taken() = 0;
    EditorHook::answer() = c.answer;
    EditorHook::asked().clear();
    EXPECT_EQ(pi_form_measure_cells(f, 0, c.ask ? 1 : 0), 0);
    EXPECT_EQ(f->cell_width, c.width);
    EXPECT_EQ(f->cell_height, c.height);
    EXPECT_EQ(EditorHook::asked(), c.asked ? "Re-scale grid to match new font?" : "");
    EXPECT_EQ(bool(f->state & PI_FS_RESCALED), c.width != 8);
    int len = 0;
    EXPECT_STREQ(reinterpret_cast<const char *>(ext_edit_data_keyed(&s->ext, ED_PI, 44, &len)),
                 std::to_string(c.width).c_str());
    const std::string grid = c.report ? std::to_string(c.width) + "p" : "10p";
    EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&s->ext, 9, nullptr)), grid.c_str());
    EXPECT_EQ(ReportHook::taken(), c.report ? 1 : 0);
  }
  pi_install_notify_hook(pi_notify_dispatch);
  rw_hook = saved;
}

TEST_F(FormWindowTest, ScrollingSetsTheVisibleColumnsAndLines) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  struct Case {
    int x, width, y, height;
    int first_col, last_col, first_line, last_line;
  } cases[] = {{16, 80, 32, 64, 2, 12, 2, 6}, {0, 7, 0, 15, 0, 0, 0, 0}, {100, 20, 50, 40, 12, 15, 3, 5}};
  for (const Case &c : cases) {
    pi_form_sync_columns(f, c.x, c.width);
    pi_form_sync_lines(f, c.y, c.height);
    EXPECT_EQ(s->window_state[1], c.first_col) << c.x;
    EXPECT_EQ(s->window_state[3], c.last_col) << c.x;
    EXPECT_EQ(s->window_state[0], c.first_line) << c.y;
    EXPECT_EQ(s->window_state[2], c.last_line) << c.y;
  }
  pi_form_sync_columns(nullptr, 0, 0);  // nothing for a missing form
  pi_form_sync_lines(nullptr, 0, 0);
}

TEST_F(FormWindowTest, TheViewportFollowsTheFurtherOfScrollAndWindowOrigin) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  // Cells of 8 x 16 pixels; the form's origin at (4, 8).
  static int misc_answer;
  spy().actions[PI_OP_FORM_ORIGIN] = [](int, void *data) {
    auto *xy = static_cast<int16_t *>(data);
    xy[0] = 4;
    xy[1] = 8;
    return 0;
  };
  static int win_x, win_y, scroll_x, scroll_y;
  spy().actions[PI_OP_FORM_GET_POS] = [](int, void *data) {
    auto *q = static_cast<pi_geometry_request *>(data);
    q->x = win_x;
    q->y = win_y;
    return 0;
  };
  spy().actions[PI_OP_FORM_GET_SCROLL] = [](int, void *data) {
    auto *q = static_cast<pi_geometry_request *>(data);
    q->x = scroll_x;
    q->y = scroll_y;
    return 0;
  };
  spy().actions[PI_OP_FORM_MISC] = [](int, void *) { return misc_answer; };
  struct Case {
    int win_x, win_y, scroll_x, scroll_y;
    bool marks_down;
    int misc;
    int row, col;  // viewport offsets after, from 0 and 0
  } cases[] = {
      {28, 40, 20, 72, false, 0, 4, 3},   // window further across, scroll further down
      {4, 8, 4, 8, false, 0, 0, 0},       // at the origin
      {4, 8, 84, 168, false, 0, 10, 10},  // scrolled only
      {28, 40, 20, 72, true, 0, 0, 0},    // marks down and the driver says no: unchanged
      {28, 40, 20, 72, true, 1, 4, 3},    // marks down, the driver says yes
  };
  const uint32_t saved_flags = s->sflags;
  for (const Case &c : cases) {
    win_x = c.win_x, win_y = c.win_y, scroll_x = c.scroll_x, scroll_y = c.scroll_y;
    misc_answer = c.misc;
    s->sflags = c.marks_down ? (saved_flags | SF_MARKS_DOWN) : (saved_flags & ~SF_MARKS_DOWN);
    s->win_row = s->win_col = 0;
    spy().calls.clear();
    pi_form_sync_viewport(f);
    EXPECT_EQ(s->win_row, c.row) << c.scroll_y;
    EXPECT_EQ(s->win_col, c.col) << c.scroll_x;
    ASSERT_EQ(calls_of(PI_OP_FORM_GET_POS).size(), 1u);
    EXPECT_EQ(calls_of(PI_OP_FORM_GET_POS)[0].arg, 1);
    EXPECT_EQ(calls_of(PI_OP_FORM_MISC).size(), c.marks_down ? 1u : 0u);
  }
  s->sflags = saved_flags;
  pi_form_sync_viewport(nullptr);  // nothing for a missing form
}

// A moved window: the driver hands the form's position and its scroll
// positions; the layer keeps the position as the form's left and top
// offsets and sets the viewport from the handed values without asking back.
TEST_F(FormWindowTest, AMovedWindowGivesTheFormItsPositionAndViewport) {
  scr_record *s = open("one");
  pi_form_rec *f = pi_form_of(s);
  pi_sync_flush();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->left_offset, -1);
  EXPECT_EQ(f->top_offset, -1);
  spy().actions[PI_OP_FORM_ORIGIN] = [](int, void *data) {
    auto *xy = static_cast<int16_t *>(data);
    xy[0] = 4;
    xy[1] = 8;
    return 0;
  };
  static int misc_answer;
  spy().actions[PI_OP_FORM_MISC] = [](int, void *) { return misc_answer; };
  f->cell_width = 8;
  f->cell_height = 16;
  struct Case {
    int x, y, scroll_x, scroll_y;  // scroll positions: pixels scrolled
    bool marks_down;
    int misc;
    int row, col;  // viewport offsets after, from 0 and 0
  } cases[] = {
      {28, 72, 0, 0, false, 0, 4, 3},      // moved across and down
      {4, 8, 40, 80, false, 0, 0, 0},      // scrolled: the position is further
      {-36, -24, 0, 0, false, 0, 0, 0},      // partly outside: the unscrolled contents are further
      {-36, -24, 20, 16, false, 0, -1, -3},  // partly outside and scrolled
      {28, 72, 0, 0, true, 0, 0, 0},       // marks down and the driver says no: unchanged
      {28, 72, 0, 0, true, 1, 4, 3},       // marks down, the driver says yes
  };
  const uint32_t saved_flags = s->sflags;
  for (const Case &c : cases) {
    misc_answer = c.misc;
    s->sflags = c.marks_down ? (saved_flags | SF_MARKS_DOWN) : (saved_flags & ~SF_MARKS_DOWN);
    s->win_row = s->win_col = 0;
    spy().calls.clear();
    pi_form_moved(f, c.x, c.y, c.scroll_x, c.scroll_y);
    EXPECT_EQ(f->left_offset, c.x);
    EXPECT_EQ(f->top_offset, c.y);
    EXPECT_EQ(s->win_row, c.row) << c.y << " " << c.scroll_y;
    EXPECT_EQ(s->win_col, c.col) << c.x << " " << c.scroll_x;
    EXPECT_TRUE(calls_of(PI_OP_FORM_GET_POS).empty());
    EXPECT_TRUE(calls_of(PI_OP_FORM_GET_SCROLL).empty());
    EXPECT_EQ(calls_of(PI_OP_FORM_MISC).size(), c.marks_down ? 1u : 0u);
  }
  s->sflags = saved_flags;
  // A closed form keeps the position but has no viewport to set.
  f->state |= PI_FS_CLOSED;
  spy().calls.clear();
  pi_form_moved(f, 50, 60, 0, 0);
  EXPECT_EQ(f->left_offset, 50);
  EXPECT_EQ(f->top_offset, 60);
  EXPECT_TRUE(spy().calls.empty());
  f->state &= ~PI_FS_CLOSED;
  pi_form_moved(nullptr, 1, 2, 3, 4);  // nothing for a missing form
}

TEST_F(FormWindowTest, TheActiveFormFollowsTheTopOfTheStack) {
  scr_record *s = open("one");
  pi_form_rec *one = pi_form_of(s);
  pi_form_rec *base = pi_form_of(pi_window_below(s));
  ASSERT_NE(base, nullptr);
  pi_sync_flush();
  ASSERT_FALSE(calls_of(PI_OP_FORM_ENABLE).empty());
  EXPECT_EQ(calls_of(PI_OP_FORM_ENABLE).back().data, one);
  struct Case {
    pi_form_rec *noted;  // the form the frame activated, or none noted
    bool enabled;        // the top form is enabled again
  } cases[] = {{nullptr, false}, {one, false}, {base, true}};
  for (const Case &c : cases) {
    spy().calls.clear();
    if (c.noted) pi_active_form_note(c.noted);
    pi_active_form_update();
    const auto enables = calls_of(PI_OP_FORM_ENABLE);
    ASSERT_EQ(enables.size(), c.enabled ? 1u : 0u) << (c.noted == base ? "base" : "one");
    if (c.enabled) { EXPECT_EQ(enables[0].data, one); }
  }
}

namespace {

// The window options from the screen's flags and the three flag bytes of
// its presentation attribute 1, rule by rule.
TEST_F(FormWindowTest, WindowOptionsComeFromTheScreenAndItsFlagBytes) {
  constexpr uint32_t kQuiet = SF_SIBLING | SF_MARKS_DOWN;  // no system menu, no border
  struct Case {
    uint8_t b0, b1, b2;
    uint32_t sflags, options;
  } cases[] = {
      {0, 0, 0, kQuiet, 0x1000},                          // 0x800 clear gives 0x1000
      {0, 0, 0, 0, 0x1140},                               // system menu and border
      {0, 0, 0, SF_FORM, 0x1B43},                         // a shown form gets its frame
      {0x74, 0x03, 0, kQuiet, 0x103F},                    // B0 0x40 0x20 0x10 0x04, B1 0x01 0x02
      {0, 0x40, 0, kQuiet, 0x1000},                       // topmost needs 0x800
      {0, 0xC0, 0, kQuiet, 0x1C00},                       // topmost with 0x800 gives 0x1000
      {0, 0x80, 0, kQuiet, 0x0800},
      {0, 0x80, 0x10, kQuiet, 0x1800},
      {0, 0x80, 0, kQuiet | SF_NO_TITLE | SF_FIXED_SIZE, 0x0A80},
      {0x40, 0xFF, 0xFF, SF_NOT_SHOWN, 0x1},              // design mode: only 0x1
      {0x3F, 0xFF, 0xFF, SF_NOT_SHOWN | SF_FORM, 0x0},
  };
  for (const Case &c : cases) {
    scr_record *s = fwtest::new_screen();
    s->sflags = c.sflags;
    const uint8_t bytes[4] = {c.b0, c.b1, c.b2, 0};
    if (c.b0 | c.b1 | c.b2) {
      ASSERT_EQ(ext_edit_set_keyed(&s->ext, ED_PI, 1, bytes, 4), 0);
    }
    pi_form_rec *f = pi_form_new(s);
    ASSERT_NE(f, nullptr);
    uint32_t options = 0xDEAD;
    EXPECT_EQ(pi_form_state_flags(&options, f), 0);
    EXPECT_EQ(options, c.options) << std::hex << "b0 " << int(c.b0) << " b1 " << int(c.b1) << " b2 " << int(c.b2)
                                  << " flags " << c.sflags;
    EXPECT_EQ(pi_form_option_4(f), (c.options & 0x4) ? 1 : 0);
    EXPECT_EQ(pi_form_option_8(f), (c.options & 0x8) ? 1 : 0);
    pi_form_detach(s);
    pi_form_free(f);
    fwtest::free_screen(s);
  }
  uint32_t options = 0;
  EXPECT_EQ(pi_form_state_flags(&options, nullptr), -2);
  EXPECT_EQ(pi_form_option_4(nullptr), 0);
}

}  // namespace

namespace {

// A screen's property change schedules the form's refresh and marks the
// work its attribute asks for; some of it not in design mode.
TEST_F(FormWindowTest, AScreensPropertyChangeMarksItsWork) {
  constexpr uint32_t kNothing = 0;
  struct Case {
    int attribute;
    uint32_t pending, in_design;
  } cases[] = {
      {3, PI_FP_ICON, kNothing},
      {66, PI_FP_ICON, PI_FP_ICON},
      {4, PI_FP_FONT_REBUILD | PI_FP_POSITIONS, PI_FP_FONT_REBUILD | PI_FP_POSITIONS},
      {7, PI_FP_CURSOR, kNothing},
      {9, PI_FP_REBUILD | PI_FP_POSITIONS, PI_FP_REBUILD | PI_FP_POSITIONS},
      {10, PI_FP_REBUILD | PI_FP_POSITIONS, PI_FP_REBUILD | PI_FP_POSITIONS},
      {15, PI_FP_SIZE, PI_FP_SIZE},
      {16, PI_FP_SIZE, PI_FP_SIZE},
      {59, PI_FP_PICTURE, PI_FP_PICTURE},
      {156, PI_FP_PICTURE, PI_FP_PICTURE},
      {1, kNothing, kNothing},
      {57, kNothing, kNothing},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  for (int a : {13, 14, 48, 49, 50, 51, 52, 53, 145, 146}) all.push_back({a, PI_FP_POSITIONS, PI_FP_POSITIONS});
  for (int a : {130, 133, 134, 136, 137, 140, 141, 147}) all.push_back({a, PI_FP_STYLE, kNothing});
  scr_record *s = fwtest::new_screen();
  pi_form_rec *f = pi_form_new(s);
  ASSERT_NE(f, nullptr);
  for (const Case &c : all) {
    for (bool design : {false, true}) {
      s->sflags = design ? (s->sflags | SF_NOT_SHOWN) : (s->sflags & ~SF_NOT_SHOWN);
      pi_registry_drop_form(f);
      f->pending = 0;
      EXPECT_EQ(pi_form_prop_changed(f, c.attribute), 0);
      EXPECT_EQ(f->pending, design ? c.in_design : c.pending) << "attribute " << c.attribute << " design " << design;
      EXPECT_NE(pi_registry_find(f, PI_REG_REFRESH), nullptr) << c.attribute;
    }
  }
  EXPECT_EQ(pi_form_prop_changed(nullptr, 3), -2);
  pi_registry_drop_form(f);
  pi_form_detach(s);
  pi_form_free(f);
  fwtest::free_screen(s);
}

}  // namespace

namespace {

// A screen's help text is its external help tag as the property stores it,
// as a field's is; a record without its end mark, or of the longest length
// a record holds, still gives a whole text.
TEST_F(FormWindowTest, AScreensHelpTextIsItsHelpTagWhole) {
  scr_record *s = fwtest::new_screen();
  fld_record *f = fwtest::add_field(s, 1, 1, 10, 1, "f");
  EXPECT_EQ(pi_screen_help_text(s), nullptr);
  const std::string longest(252, 'h');
  struct Case {
    std::string stored;
    bool with_end;
    std::string text;
  } cases[] = {{"Intro", true, "Intro"}, {"Intro", false, "Intro"}, {"ab", true, "ab"}, {longest, true, longest},
               {longest + "h", false, longest + "h"}};
  for (const Case &c : cases) {
    const int n = static_cast<int>(c.stored.size()) + (c.with_end ? 1 : 0);
    ASSERT_EQ(ext_edit_set(&s->ext, 71, c.stored.c_str(), n), 0) << c.stored.size();
    ASSERT_EQ(ext_edit_set(&f->ext, 71, c.stored.c_str(), n), 0) << c.stored.size();
    const char *screen_text = pi_screen_help_text(s);
    ASSERT_NE(screen_text, nullptr) << c.stored.size();
    EXPECT_EQ(std::string(screen_text), c.text) << c.stored.size();
    const char *field_text = pi_field_help_text(&f->elems[0]);
    ASSERT_NE(field_text, nullptr);
    EXPECT_EQ(std::string(field_text), c.text) << c.stored.size();
  }
  fwtest::free_screen(s);
}

}  // namespace

namespace {

// The drain tells the driver the form of the window on top of the stack,
// also while a lower screen is selected for a moment.
TEST_F(FormWindowTest, TheDrainNamesTheFormOnTopOfTheStack) {
  scr_record *one = open("one");
  scr_record *two = open("two");
  for (scr_record *selected : {two, one}) {
    if (selected != two) {
      ASSERT_EQ(pi_fake_wselect(1, selected), 0);
    }
    spy().calls.clear();
    pi_notify_dispatch(PI_N_FLUSH, 0, nullptr);
    const auto told = calls_of(PI_OP_TOP_FORM);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].data, pi_form_of(two)) << (selected == one ? "one selected" : "two");
    if (selected != two) {
      ASSERT_EQ(pi_fake_wselect(1, nullptr), 0);
    }
  }
}

}  // namespace

namespace {

// A driver that refuses the window gets no objects for it; the form stays
// without window until its screen closes, which destroys no window.
TEST_F(FormWindowTest, ARefusedWindowGetsNoObjects) {
  pi_sync_flush();
  for (bool refused : {false, true}) {
    spy().calls.clear();
    spy().answers[PI_OP_FORM_CREATE] = refused ? -1 : 0;
    scr_record *s = open("one");
    pi_form_rec *f = pi_form_of(s);
    ASSERT_NE(f, nullptr);
    pi_sync_flush();
    EXPECT_EQ(count(PI_OP_FORM_CREATE), 1);
    EXPECT_EQ(count(PI_OP_FIELD_ATTACH) + count(PI_OP_WIDGET_CREATE) > 0, !refused) << "the field's widget";
    EXPECT_EQ(count(PI_OP_REDRAW_HOLD) > 0, !refused);
    EXPECT_EQ((f->state & PI_FS_WINDOW) != 0, !refused);
    EXPECT_EQ(pi_screen_has_window(s), refused ? 0 : 1);
    EXPECT_EQ(f->display, nullptr) << "the display record goes either way";
    spy().calls.clear();
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync_flush();
    EXPECT_EQ(count(PI_OP_FORM_DESTROY), refused ? 0 : 1);
  }
}

}  // namespace
