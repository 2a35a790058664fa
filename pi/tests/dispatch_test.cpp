// The notification dispatcher: every code reaches its handler or its driver
// op (with arg and data as the core gave them), codes in no row answer 0.
#include <algorithm>
#include <string>
#include <vector>

#include "display/object_rect.h"
#include "pi/pi_colors.h"
#include "pi/pi_form.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"
#include "screen/objects.h"

using namespace pitest;

class DispatchTest : public PiTest {};

TEST_F(DispatchTest, DriverRowsPassArgAndDataOn) {
  // kArgZero: the row sends arg 0 (and no data when kNoData).
  enum { kSame = 0, kArgZero = 1, kNoData = 2 };
  struct Case {
    int code, op, shape;
    bool returns;
  } cases[] = {
      {PI_N_APP_EXIT, PI_OP_TERM, kArgZero | kNoData, false},
      {PI_N_WIDGET_CURSOR, PI_OP_HELP_MODE, kSame, false},
      {PI_N_TOOLTIP_GET, PI_OP_TOOLTIP_GET, kArgZero, true},
      {PI_N_TOOLTIP_SET, PI_OP_TOOLTIP_SET, kNoData, true},
      {PI_N_SCREEN_STATE, PI_OP_FORM_STATE, kArgZero, true},
      {PI_N_STATUS_LAYOUT, PI_OP_STATUS_LAYOUT, kSame, false},
      {PI_N_TOOLBAR_FLAG, PI_OP_TOOLBAR_FLAG, kNoData, true},
      {PI_N_TOOLTIP_DELAY, PI_OP_TOOLTIP_DELAY, kSame, true},
      {PI_N_MSGBOX_EXTRA, PI_OP_MSGBOX_EXTRA, kSame, true},
      {PI_N_FILE_DIALOG, PI_OP_FILE_DIALOG, kSame, true},
      {PI_N_FOLDER_DIALOG, PI_OP_FOLDER_DIALOG, kSame, true},
      {PI_N_FONT_LIST, PI_OP_FONT_LIST, kSame, true},
      {PI_N_BOX_RECORD, PI_OP_CHARTS_REDRAW, kSame, false},
      {PI_N_DRV_SERVICE_EXTRA, PI_OP_SERVICE_EXTRA, kSame, true},
      {PI_N_DRV_FONT_SPEC, PI_OP_FONT_SPEC, kSame, true},
      {PI_N_DRV_TEXT_GET, PI_OP_TEXT_LINE_BOUNDS, kSame, true},
      {PI_N_DRV_TEXT_MEASURE, PI_OP_TEXT_LINE_MOVE, kSame, true},
      {PI_N_DRV_CLOSE_QUERY, PI_OP_CLOSE_QUERY, kSame, true},
      {PI_N_DRV_KIND, PI_OP_DRIVER_KIND, kArgZero | kNoData, true},
      {PI_N_DRV_COLOR_TEXT, PI_OP_BASIC_COLORS, kSame, true},
      {PI_N_DRV_CHART_METAFILE, PI_OP_CHART_METAFILE, kSame, true},
      {PI_N_DRV_FRAME_WINDOW, PI_OP_FRAME_WINDOW, kSame, false},
      {PI_N_DRV_BOX_COLORS, PI_OP_BOX_COLOR_PAIR, kSame, true},
      {PI_N_TABDECK, PI_OP_TABDECK, kSame, true},
  };
  int marker = 0;
  for (const Case &c : cases) {
    spy().calls.clear();
    spy().answers[c.op] = 42;
    const int r = pi_notify_dispatch(c.code, 3, &marker);
    ASSERT_EQ(ops(), std::vector<int>{c.op}) << std::hex << c.code;
    EXPECT_EQ(spy().calls[0].arg, (c.shape & kArgZero) ? 0 : 3) << std::hex << c.code;
    EXPECT_EQ(spy().calls[0].data, (c.shape & kNoData) ? nullptr : &marker) << std::hex << c.code;
    EXPECT_EQ(r, c.returns ? 42 : 0) << std::hex << c.code;
  }
  EXPECT_TRUE(fw::pi::pending_calls().empty());
}

// Rows of the layout and the unit option reach their handlers: each answers
// as its handler does for a screen without window or elements, and none asks
// the driver for anything.
TEST_F(DispatchTest, LayoutRowsReachTheirHandlers) {
  scr_record *screen = fwtest::new_screen();
  pi_form_rec *form = pi_form_new(screen);
  ASSERT_NE(form, nullptr);
  form->state &= ~PI_FS_WINDOW;
  pi_form_rec bare{};  // no screen: the layout has nothing to lay out
  char unit[] = "mm";
  struct Case {
    int code;
    void *data;
    int returns;
  } cases[] = {
      {PI_N_OPTION, unit, 0},
      {PI_N_SCREEN_POSITIONS, &bare, -2},
      {PI_N_SCREEN_MEASURE, &bare, 0},
      {PI_N_FIELDS_SORTED, screen, 1},  // no elements: sorted
  };
  for (const Case &c : cases) {
    fw::pi::pending_calls().clear();
    spy().calls.clear();
    EXPECT_EQ(pi_notify_dispatch(c.code, 0, c.data), c.returns) << std::hex << c.code;
    EXPECT_TRUE(fw::pi::pending_calls().empty()) << std::hex << c.code;
    EXPECT_TRUE(spy().calls.empty()) << std::hex << c.code;
  }
  pi_form_detach(screen);
  pi_form_free(form);
  fwtest::free_screen(screen);
}

TEST_F(DispatchTest, HideWaitsForTheDriversOption) {
  scr_record *screen = fwtest::new_screen();
  pi_form_rec *form = pi_form_new(screen);
  ASSERT_NE(form, nullptr);
  for (uint32_t flags : {0u, 0x8u}) {
    fw::pi::state().driver_options->flags = flags;
    pi_notify_dispatch(PI_N_SCREEN_HIDE, 0, screen);
    EXPECT_EQ(pi_registry_find(form, PI_REG_HIDE) != nullptr, flags != 0) << flags;
  }
  pi_form_detach(screen);
  pi_form_free(form);
  fwtest::free_screen(screen);
}

TEST_F(DispatchTest, TheLayersOwnRows) {
  // The next form's one-shot flags.
  pi_notify_dispatch(PI_N_NEXT_FORM_FLAG, 0, nullptr);
  EXPECT_EQ(fw::pi::state().next_form_hidden, 1);
  int screen = 0;
  pi_notify_dispatch(PI_N_NEXT_FORM_FLAG, 0, &screen);
  EXPECT_EQ(fw::pi::state().next_form_hidden, 0);
  pi_notify_dispatch(PI_N_NEXT_FORM_FLAG2, 0, nullptr);
  EXPECT_EQ(fw::pi::state().next_form_flag2, 1);
  // Option 84 changed: the toolbars are wanted or not.
  pi_notify_dispatch(PI_N_TOOLBAR_DISPLAY, 1, nullptr);
  EXPECT_TRUE(fw::pi::state().menu_tables->option_bits & PI_MENU_TOOLBAR_WANTED);
  pi_notify_dispatch(PI_N_TOOLBAR_DISPLAY, 0, nullptr);
  EXPECT_FALSE(fw::pi::state().menu_tables->option_bits & PI_MENU_TOOLBAR_WANTED);
  // Only the goto-field key is one.
  EXPECT_EQ(pi_notify_dispatch(PI_N_IS_GOTO_FIELD_KEY, PI_KEY_GOTO_FIELD, nullptr), 1);
  EXPECT_EQ(pi_notify_dispatch(PI_N_IS_GOTO_FIELD_KEY, PI_KEY_GOTO_FORM, nullptr), 0);
  // A plain key comes back for the core.
  EXPECT_EQ(pi_notify_dispatch(PI_N_KEY, 'k', nullptr), 'k');
  EXPECT_EQ(pi_notify_dispatch(PI_N_KEY_PENDING, 0, nullptr), 0);
}

TEST_F(DispatchTest, ToolbarInformationAnswersAreMapped) {
  struct Case {
    int driver, result;
  } cases[] = {{0, -6}, {-18, 0}, {-1, -2}, {5, -1}, {-3, -1}};
  for (const Case &c : cases) {
    for (int code : {PI_N_TOOLBAR_GET_INFO, PI_N_TOOLBAR_SET_INFO}) {
      spy().answers[PI_OP_TOOLBAR_GET_INFO] = spy().answers[PI_OP_TOOLBAR_SET_INFO] = c.driver;
      EXPECT_EQ(pi_notify_dispatch(code, 1, nullptr), c.result) << c.driver;
    }
  }
}

TEST_F(DispatchTest, DialogsCountAsModalWhileTheyRun) {
  int depth_seen = -1;
  spy().actions[PI_OP_FILE_DIALOG] = [&depth_seen](int, void *) {
    depth_seen = fw::pi::state().caret_state->modal_depth;
    return -16;
  };
  EXPECT_EQ(pi_notify_dispatch(PI_N_FILE_DIALOG, 1, nullptr), -16);
  EXPECT_EQ(depth_seen, 1);
  EXPECT_EQ(fw::pi::state().caret_state->modal_depth, 0);
}

TEST_F(DispatchTest, FramePropertiesGoToTheDriverExceptTheHelpBookAsked) {
  fw::pi::state().help_state->book = sm_strdup("guide");
  struct Case {
    int get_or_set, property;
    bool to_driver;
    int driver_arg;
  } cases[] = {{0, 3335, false, 0}, {1, 3335, true, -1}, {0, 30, true, 0}, {1, 3336, true, 1}};
  for (const Case &c : cases) {
    spy().calls.clear();
    pi_frame_prop_value value{0, 0, nullptr};
    pi_frame_prop_request request{c.property, &value};
    EXPECT_EQ(pi_notify_dispatch(PI_N_FRAME_PROP, c.get_or_set, &request), 0);
    EXPECT_EQ(value.filled, 1);
    const auto titles = calls_of(PI_OP_FRAME_TITLE);
    ASSERT_EQ(titles.size(), c.to_driver ? 1u : 0u) << c.property;
    if (c.to_driver) {
      EXPECT_EQ(titles[0].arg, c.driver_arg) << c.property;
      EXPECT_EQ(titles[0].data, &request);
    } else {
      EXPECT_STREQ(value.text, "guide");
    }
  }
}

TEST_F(DispatchTest, AnObjectWithoutBoundsHasNoRectangle) {
  // No presentation record: the bounds' error comes back; a box whose
  // driver rectangle is all zero: -4. The request is left as it was.
  fld_record field{};
  obj_box box{};
  struct Case {
    int kind;
    void *object;
    int result;
  } cases[] = {{OBJ_FIELD, &field, -3}, {OBJ_BOX, &box, -3}, {0, nullptr, -3}};
  for (const Case &c : cases) {
    disp_rect_request request{};
    request.kind = static_cast<int16_t>(c.kind);
    request.object = c.object;
    request.gui_left = 99;
    EXPECT_EQ(pi_notify_dispatch(PI_N_OBJECT_RECT, 0, &request), c.result) << c.kind;
    EXPECT_EQ(request.gui_left, 99) << "left as it was";
    EXPECT_EQ(request.gui_valid, 0);
  }
}

// The report viewer's toolbar configuration notice is among them: the
// viewer ignores the answer, and no driver call or later work follows.
TEST_F(DispatchTest, CodesInNoRowAnswerZeroAndDoNothing) {
  for (int code : {0, 0x202, 0x205, 0x504, 0xC0A, 0xC0F, static_cast<int>(PI_N_TOOLBAR_CONFIG), 0x1006, 0x1600,
                   0xFFFF, -1}) {
    spy().calls.clear();
    fw::pi::pending_calls().clear();
    spy().answers[PI_OP_MENU_POPUP] = 5;
    EXPECT_EQ(pi_notify_dispatch(code, 1, nullptr), 0) << std::hex << code;
    EXPECT_TRUE(spy().calls.empty()) << std::hex << code;
    EXPECT_TRUE(fw::pi::pending_calls().empty()) << std::hex << code;
  }
}

TEST_F(DispatchTest, FlushDrainsTheDriverAfterTellingItTheTopForm) {
  int steps = 2;
  spy().actions[PI_OP_EVENT_STEP] = [&steps](int, void *) { return steps-- > 0 ? 1 : 0; };
  pi_notify_dispatch(PI_N_FLUSH, 0, nullptr);
  EXPECT_EQ(ops({PI_OP_TOOLBAR_SYNC, PI_OP_GRID_SET_CELL}), (std::vector<int>{PI_OP_TOP_FORM, PI_OP_EVENT_STEP, PI_OP_EVENT_STEP, PI_OP_EVENT_STEP}));
  // The deferred work is flushed first and after each step that did something
  // (every flush ends with the toolbar's sync).
  EXPECT_EQ(calls_of(PI_OP_TOOLBAR_SYNC).size(), 3u);
}

// The screen rows schedule their form's work: the pending bits and the
// registry kind each sets, through the dispatcher as the core sends them;
// without a form record each answers -2, the re-place rows 0.
TEST_F(DispatchTest, ScreenRowsScheduleTheirFormsWork) {
  scr_record *screen = fwtest::new_screen();
  pi_form_rec *form = pi_form_new(screen);
  ASSERT_NE(form, nullptr);
  fld_record field{};
  field.screen = screen;
  obj_display_text text{};
  text.screen = screen;
  obj_box box{};
  box.screen = screen;
  constexpr int kNone = -1;
  struct Case {
    int code;
    void *data;
    bool design;
    uint32_t pending;
    int kind, dropped_kind;  // registered, and taken out again
    int without_form;
  } cases[] = {
      {PI_N_SCREEN_SHOW, screen, false, 0, PI_REG_SHOW, PI_REG_HIDE, -2},
      {PI_N_SCREEN_REFRESH, screen, false, PI_FP_TITLE, PI_REG_REFRESH, kNone, -2},
      {PI_N_SCREEN_REDRAW, screen, false, PI_FP_STYLE, PI_REG_REFRESH, kNone, -2},
      {PI_N_SCREEN_REDRAW, screen, true, PI_FP_POSITIONS, PI_REG_REFRESH, kNone, -2},
      {PI_N_SCREEN_REDRAW2, screen, false, PI_FP_3D, PI_REG_REFRESH, kNone, -2},
      {PI_N_ARRAY_MOVE, &field, false, PI_FP_REFRESH | PI_FP_POSITIONS, PI_REG_REFRESH, kNone, 0},
      {PI_N_LABEL_MOVE, &text, false, PI_FP_REFRESH | PI_FP_POSITIONS, PI_REG_REFRESH, kNone, 0},
      {PI_N_BOX_MOVE, &box, false, PI_FP_REFRESH | PI_FP_POSITIONS, PI_REG_REFRESH, kNone, 0},
      {PI_N_BOX_RESIZE, &box, false, PI_FP_REFRESH | PI_FP_POSITIONS, PI_REG_REFRESH, kNone, 0},
  };
  for (const Case &c : cases) {
    pi_registry_drop_form(form);
    form->pending = 0;
    if (c.dropped_kind != kNone) {
      ASSERT_EQ(pi_update_registry(form, c.dropped_kind), 0);
    }
    if (c.design) screen->sflags |= SF_NOT_SHOWN;
    else screen->sflags &= ~SF_NOT_SHOWN;
    EXPECT_EQ(pi_notify_dispatch(c.code, 0, c.data), 0) << std::hex << c.code;
    EXPECT_EQ(form->pending, c.pending) << std::hex << c.code << " design " << c.design;
    for (int kind = 0; kind < PI_REG_KINDS; ++kind)
      EXPECT_EQ(pi_registry_find(form, kind) != nullptr, kind == c.kind) << std::hex << c.code << " kind " << kind;
  }
  // Hide drops a pending show, and the no-hide bit keeps the hide away.
  fw::pi::state().driver_options->flags = 0x8;
  for (int no_hide : {0, 1}) {
    pi_registry_drop_form(form);
    ASSERT_EQ(pi_update_registry(form, PI_REG_SHOW), 0);
    EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_FLAG16, no_hide, screen), 0);
    EXPECT_EQ(pi_form_no_hide(form), no_hide);
    EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_HIDE, 0, screen), 0);
    EXPECT_EQ(pi_registry_find(form, PI_REG_SHOW), nullptr) << no_hide;
    EXPECT_EQ(pi_registry_find(form, PI_REG_HIDE) != nullptr, no_hide == 0);
  }
  // A window is what the two window rows ask about.
  for (bool window : {false, true}) {
    form->state = window ? (form->state | PI_FS_WINDOW) : (form->state & ~PI_FS_WINDOW);
    EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_IS_OPEN, 0, screen), window ? 1 : 0);
    EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_HAS_WINDOW, 0, screen), window ? 1 : 0);
  }
  pi_registry_drop_form(form);
  pi_form_detach(screen);
  pi_form_free(form);
  for (const Case &c : cases)
    EXPECT_EQ(pi_notify_dispatch(c.code, 0, c.data), c.without_form) << std::hex << c.code;
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_HIDE, 0, screen), -2);
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_FLAG16, 1, screen), -1) << "no form record";
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_HAS_WINDOW, 0, screen), 0);
  fwtest::free_screen(screen);
}

// The colours row recounts a form's colours only when it has them, and
// schedules the refresh with the colour work only when they changed.
TEST_F(DispatchTest, TheColoursRowSchedulesOnlyAChange) {
  auto set_color = [](scr_record *s, const char *text) {
    std::string data(1, '\1');
    data += text;
    data += '\0';
    return ext_edit_set(&s->ext, ED_BG_COLOR, data.data(), static_cast<int>(data.size()));
  };
  scr_record *screen = fwtest::new_screen();
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_COLORS, 0, screen), -2) << "no form record";
  pi_form_rec *form = pi_form_new(screen);
  ASSERT_NE(form, nullptr);
  screen->attr = 0x0700;
  ASSERT_EQ(set_color(screen, "10/20/30"), 0);
  EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_COLORS, 0, screen), 0);
  EXPECT_EQ(form->colors, nullptr) << "none computed yet: nothing to recount";
  EXPECT_EQ(pi_registry_find(form, PI_REG_REFRESH), nullptr);
  ASSERT_GE(pi_colors_of(form, nullptr, nullptr, nullptr, nullptr), 0);
  struct Case {
    const char *color;
    bool changed;
  } cases[] = {{"10/20/30", false}, {"1/2/3", true}, {"1/2/3", false}};
  for (const Case &c : cases) {
    pi_registry_drop_form(form);
    form->pending = 0;
    ASSERT_EQ(set_color(screen, c.color), 0);
    EXPECT_EQ(pi_notify_dispatch(PI_N_SCREEN_COLORS, 0, screen), 0);
    EXPECT_EQ(form->pending, c.changed ? PI_FP_COLORS : 0u) << c.color;
    EXPECT_EQ(pi_registry_find(form, PI_REG_REFRESH) != nullptr, c.changed) << c.color;
  }
  pi_registry_drop_form(form);
  pi_form_detach(screen);
  pi_form_free(form);
  fwtest::free_screen(screen);
}
