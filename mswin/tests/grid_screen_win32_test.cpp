// Grids on a screen under Wine's null display driver: a grid whose first
// member titles the rows, with a right-justified column and a list-box
// column over 50 occurrences, and a grid without members. The grid is one
// window of the table control; the tests read it through the control's
// calls and the driver's callback, and drive it with the control's messages.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/grid_descriptor.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "display/menus.h"
#include "foundation/inquire.h"
#include "foundation/keys_video.h"
#include "foundation/runtime_options.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mswin.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_grid.h"
#include "pi/pi_mouse.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "pi/pi_state.h"
#include "pi/pi_updates.h"
#include "platform/cktbl32/cktbl32.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/texts_boxes.h"
#include "script/registry.h"
#include "executive/executive.h"
#include "executive/mouse.h"

namespace {

constexpr int kOccurrences = 50;

// The sizes the table control's windows are created with.
std::vector<SIZE> g_created;
HHOOK g_cbt = nullptr;
LRESULT CALLBACK cbt(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_CREATEWND) {
    auto *c = reinterpret_cast<CBT_CREATEWNDA *>(lp);
    char name[32] = {};
    GetClassNameA(reinterpret_cast<HWND>(wp), name, sizeof name);
    if (std::string(name) == "CKTBL32") g_created.push_back({c->lpcs->cx, c->lpcs->cy});
  }
  return CallNextHookEx(g_cbt, code, wp, lp);
}

obj_box *grid_box(scr_record *s, int top, int left, int bottom, int right) {
  obj_box *b = scr_box_new(s, top, left, bottom, right, 7);
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  EXPECT_EQ(grid_descriptor_create(b), 0);
  return b;
}

// "name" titles the rows, "amount" is right-justified, "pick" a list box;
// a second grid has no members.
scr_record *grids_screen() {
  scr_record *s = fwtest::new_screen(24, 70);
  obj_box *b = grid_box(s, 1, 1, 9, 50);
  grid_descriptor *g = grid_descriptor_get(b);
  g->row_titles = 2;
  g->column_titles = 1;
  g->column_move_resize = 1;
  g->vert_scroll_bar = 1;
  struct Member {
    const char *name;
    int column, length, type;
  } members[] = {{"name", 2, 10, WT_TEXT}, {"amount", 13, 8, WT_TEXT}, {"pick", 23, 6, WT_LIST}};
  for (const Member &m : members) {
    fld_record *f = fwtest::add_field(s, 3, m.column, m.length, 5, m.name, m.type);
    if (std::string(m.name) == "amount")
      for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[2] |= EF2_RIGHT;
    fld_make_scrolling(f, 100, 0, 1);
    EXPECT_EQ(grid_add_member(b, f, -1), 0);
    // Tips: every amount has the member's; one pick has its own.
    if (std::string(m.name) == "amount") { EXPECT_EQ(ext_edit_set_str(&f->ext, 119, "Amount in pence"), 0); }
    if (std::string(m.name) == "pick") {
      prop_occ_node *tips = prop_occ_new(f, 66);
      EXPECT_NE(tips, nullptr);
      if (tips) { EXPECT_GE(prop_occ_set(tips, 3, "The third pick"), 0); }
    }
  }
  grid_layout_columns(b);
  grid_box(s, 12, 1, 15, 30);
  // A push button standing for PF3.
  fld_record *copy = fwtest::add_field(s, 17, 1, 8, 1, "copy", WT_PUSH);
  const uint8_t pf3[2] = {0x63, 0x01};
  EXPECT_EQ(ext_edit_set(&copy->ext, 39, pf3, sizeof pf3), 0);
  std::memcpy(copy->elems[0].text, "  Copy  ", 8);
  return s;
}

class MwGrids : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_created.clear();
    ASSERT_TRUE(start(mwtest::measuring_driver));
    fwtest::library()["grids"] = grids_screen;
    ASSERT_TRUE(open_base(true));
    g_cbt = SetWindowsHookExA(WH_CBT, cbt, nullptr, GetCurrentThreadId());
    const ::testing::AssertionResult opened = open_screen("grids");
    UnhookWindowsHookEx(g_cbt);
    g_cbt = nullptr;
    ASSERT_TRUE(opened);
    for (int i = 1; i <= kOccurrences; ++i) {
      const std::string n = std::to_string(i);
      ASSERT_EQ(sm_i_putfield("name", i, ("n" + n).c_str()), 0);
      ASSERT_EQ(sm_i_putfield("amount", i, std::to_string(i * 10).c_str()), 0);
      ASSERT_EQ(sm_i_putfield("pick", i, ("p" + n).c_str()), 0);
    }
    pi_sync_flush();
    pi_queue_clear();
    grid_ = grid_window(0);
    empty_ = grid_window(1);
    ASSERT_NE(grid_, nullptr);
    ASSERT_NE(empty_, nullptr);
    SetWindowPos(GetParent(grid_), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CKTBLSetRows(grid_, wc_grid_row_count(box_record(0)));
    pump();
  }
  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // The n-th grid box of the screen (0 the first).
  obj_box *box(int n) const {
    for (obj_box *b = pi_screen_first_box(screen_); b; b = pi_box_next(b))
      if (pi_object_is_grid(b) && n-- == 0) return b;
    return nullptr;
  }
  pi_box_rec *box_record(int n) const { return pi_graphic_record(box(n)); }
  mw_draw_node *node(int n) const {
    pi_box_rec *r = box_record(n);
    return r ? static_cast<mw_draw_node *>(pi_graphic_driver_data(r)) : nullptr;
  }
  HWND grid_window(int n) const {
    mw_draw_node *d = node(n);
    return d ? static_cast<HWND>(d->grid_window) : nullptr;
  }
  fld_record *field(const char *name) const { return fld_by_name(name, screen_); }
  std::string text(int row, int column) const {
    auto *t = reinterpret_cast<const char *>(
        wc_grid_callback(node(0), CKTBL_CB_TEXT, nullptr, static_cast<LPARAM>((row << 8) | column)));
    return t ? t : "<null>";
  }
  const cktbl_cell_look *look(int row, int column) const {
    return reinterpret_cast<const cktbl_cell_look *>(
        wc_grid_callback(node(0), CKTBL_CB_LOOK, nullptr, static_cast<LPARAM>((row << 8) | column)));
  }
  // The packets waiting in the queue, key by key (the words after a key
  // are skipped by their reader).
  static std::vector<int> keys() {
    std::vector<int> out;
    while (pi_queue_count() > 0) {
      const int k = pi_queue_pop();
      out.push_back(k);
      if (pi_packet_slot_load(k) != 0) break;
    }
    return out;
  }
  POINT centre(int row, int column) const {
    RECT r{};
    CKTBLGetCellRect(grid_, row, column, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }

  HWND grid_ = nullptr, empty_ = nullptr;
};

TEST_F(MwGrids, TheGridIsOneTableControlWindowWithItsMembersBoundToColumns) {
  char name[32] = {};
  GetClassNameA(grid_, name, sizeof name);
  EXPECT_STREQ(name, "CKTBL32");
  EXPECT_EQ(GetDlgCtrlID(grid_), -3);
  EXPECT_EQ(GetParent(grid_), GetParent(empty_));
  // The first member titles the rows: control column 0.
  ASSERT_EQ(CKTBLGetColumns(grid_), 2);
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid_, 0), field("name"));
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid_, 1), field("amount"));
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid_, 2), field("pick"));
  EXPECT_EQ(CKTBLGetRows(grid_), kOccurrences);
  // Members get no windows of their own; the current cell has the
  // control's editor.
  HWND editor = CKTBLGetEditHandle(grid_);
  for (const char *m : {"name", "amount", "pick"}) {
    auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field(m)));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->slots[0].widget_kind, PI_WK_GRID_CELL) << m;
    mw_field_rec *f = mw_field_of(&n->slots[0]);
    EXPECT_TRUE(!f || !f->window || f->window == editor) << m;
  }
}

// The tooltip control's text request as it comes to the grid.
std::string ask_tip(HWND grid, LRESULT *answer) {
  NMTTDISPINFOA d{};
  d.hdr.hwndFrom = static_cast<HWND>(mw_globals_get()->tooltip);
  d.hdr.idFrom = reinterpret_cast<UINT_PTR>(grid);
  d.hdr.code = TTN_NEEDTEXTA;
  *answer = SendMessageA(grid, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&d));
  return d.lpszText && d.lpszText != LPSTR_TEXTCALLBACKA ? d.lpszText : "";
}

TEST_F(MwGrids, CellTipsFollowTheRelayedMouseAndTheirCellsAreTracked) {
  const int saved = sm_option(85, 1);
  HWND tip = static_cast<HWND>(mw_globals_get()->tooltip);
  ASSERT_NE(tip, nullptr);
  // The grid with tips is registered once, relaying its own mouse; the
  // grid without members has no tip and no tool.
  EXPECT_NE(box(0)->bflags & MW_BOX_TOOLTIPS, 0u);
  EXPECT_EQ(box(1)->bflags & MW_BOX_TOOLTIPS, 0u);
  TOOLINFOA ti{};
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  ti.hwnd = grid_;
  ti.uId = reinterpret_cast<UINT_PTR>(grid_);
  ASSERT_TRUE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(ti.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), static_cast<UINT>(TTF_IDISHWND));
  const LRESULT tools = SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, field("amount")), 0);  // a member registers its grid
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, box(0)), 0);
  EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), tools);
  ti.hwnd = empty_;
  ti.uId = reinterpret_cast<UINT_PTR>(empty_);
  EXPECT_FALSE(SendMessageA(tip, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti)));

  auto move = [&](int row, int column) {
    const POINT p = centre(row, column);
    SendMessageA(grid_, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  };
  LRESULT answer = 0;
  move(2, 1);
  EXPECT_EQ(ask_tip(grid_, &answer), "Amount in pence");
  EXPECT_EQ(answer, 1);
  move(3, 1);  // the member's tip is tracked to its column: the move is relayed
  EXPECT_EQ(ask_tip(grid_, &answer), "Amount in pence");
  // Out of the column the tip goes and the move is not relayed: the tip
  // asked for is still the last cell's (asking tracks that cell again).
  move(3, 2);
  EXPECT_EQ(ask_tip(grid_, &answer), "Amount in pence");
  move(3, 2);
  move(3, 2);  // nothing tracked: relayed
  EXPECT_EQ(ask_tip(grid_, &answer), "The third pick");
  // A tip of its own is tracked to its row; the row below has none.
  move(4, 2);
  move(4, 2);
  EXPECT_EQ(ask_tip(grid_, &answer), "");
  EXPECT_EQ(answer, 1);
  // Over a row title nothing is relayed.
  move(2, 0);
  EXPECT_EQ(ask_tip(grid_, &answer), "");
  sm_option(85, saved);
}

TEST_F(MwGrids, AGridWithoutMembersShowsOneCollapsedColumnAndTakesTheDefaultSize) {
  EXPECT_EQ(CKTBLGetColumns(empty_), 1);
  EXPECT_EQ(CKTBLGetKovColumnPointer(empty_, 1), nullptr);
  EXPECT_EQ(CKTBLGetColumnWidth(empty_, 1), 1);
  // Stored 0 wide and high: 15 pixels a character of the grid's length, 40 high.
  ASSERT_EQ(g_created.size(), 2u);
  const int length = pi_grid_length(box(1));
  ASSERT_GT(length, 0);
  EXPECT_EQ(g_created[1].cx, length * 15);
  EXPECT_EQ(g_created[1].cy, 40);
}

TEST_F(MwGrids, TheCellsThatFitCountAColumnWithoutAMemberAsTheRoomLeft) {
  mw_draw_node *n = node(1);
  ASSERT_NE(n, nullptr);
  ASSERT_NE(n->form, nullptr);
  const int cw = n->form->char_width > 0 ? n->form->char_width : 15;
  ASSERT_GT(cw, 5);
  // The placeholder is 1 pixel wide, yet stands for the room, less 5: with
  // a room of 20 characters and 2 pixels, 19 characters and a column, and
  // the 5 pixels left make none; 2 more without row titles.
  const int room = 20 * cw + 2;
  const int bar = (CKTBLGetFlags(empty_) & CKTBL_STYLE_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) - 1 : 0;
  pi_object_cells_request c{4, box_record(1), static_cast<int16_t>(CKTBLGetColumnWidth(empty_, 0) + 2 + bar + room),
                            60, 0, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_OBJECT_CELLS, 0, &c), 0);
  EXPECT_EQ(c.columns, 19 + 1 + 2);
  // Lines: the height, a scroll bar and the title row in data rows.
  const int row = CKTBLGetRowHeight(empty_, 1);
  ASSERT_GT(row, 1);
  EXPECT_EQ(c.lines, std::max(1, (60 + GetSystemMetrics(SM_CYHSCROLL) + CKTBLGetRowHeight(empty_, 0)) / row));
  EXPECT_EQ(CKTBLGetColumnWidth(empty_, 1), 1) << "measured at 14, then collapsed again";

  // The grid with members, its vertical scroll bar and row titles 10 wide:
  // each column its width less 5 in its font's characters and one more,
  // the room left in the form's, and the titles' width and 3.
  ASSERT_NE(CKTBLGetFlags(grid_) & CKTBL_STYLE_VSCROLL, 0u);
  int data = 0, counted = 0;
  for (int i = 1; i <= 2; ++i) {
    auto *f = static_cast<fld_record *>(CKTBLGetKovColumnPointer(grid_, i));
    ASSERT_NE(f, nullptr);
    int w = 0, h = 0;
    ASSERT_EQ(mw_font_metrics(2, pi_field_record(&f->elems[0]), &w, &h, nullptr), 0);
    ASSERT_GT(w, 0);
    const int width = CKTBLGetColumnWidth(grid_, i) - 5;
    data += width;
    counted += width / w + 1;
  }
  mw_draw_node *m = node(0);
  const int fcw = m->form->char_width > 0 ? m->form->char_width : 15;
  const int p = CKTBLGetColumnWidth(grid_, 0) + 2 + GetSystemMetrics(SM_CXVSCROLL) - 1 + data + 4 * fcw;
  pi_object_cells_request g{4, box_record(0), static_cast<int16_t>(p), 100, 0, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_OBJECT_CELLS, 0, &g), 0);
  EXPECT_EQ(g.columns, counted + 4 + 10 + 3);
}

TEST_F(MwGrids, CellTextsAreTheOccurrencesAndRowTitlesLoseTrailingBlanks) {
  for (int row : {1, 2, 25, 50}) {
    SCOPED_TRACE(row);
    const std::string n = std::to_string(row);
    EXPECT_EQ(text(row, 0), "n" + n);  // the row title, cut
    const std::string amount = text(row, 1);
    ASSERT_EQ(amount.size(), 8u);  // a data cell keeps its blanks
    EXPECT_EQ(amount.substr(amount.find_first_not_of(' ')), std::to_string(row * 10));
    const std::string pick = text(row, 2);
    EXPECT_EQ(pick.substr(0, pick.find(' ')), "p" + n);
  }
  EXPECT_EQ(text(0, 0), "<null>");  // the corner
  // Through the text-and-look request as the control paints.
  cktbl_text_look_request q{3, 2, nullptr};
  EXPECT_NE(wc_grid_callback(node(0), CKTBL_CB_TEXT_AND_LOOK, nullptr, reinterpret_cast<LPARAM>(&q)), 0);
  ASSERT_NE(q.text, nullptr);
  EXPECT_EQ(std::string(q.text).substr(0, 2), "p3");
}

TEST_F(MwGrids, EveryRowHasTheHeightOfRowOneAlsoAfterInserting) {
  const int h = CKTBLGetRowHeight(grid_, 1);
  ASSERT_GT(h, 1);
  pi_grid_rows_request q{box_record(0), 10};
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SYNC_ROWS, 3, &q), 0);
  ASSERT_EQ(CKTBLGetRows(grid_), kOccurrences + 3);
  for (int r = 1; r <= kOccurrences + 3; ++r) ASSERT_EQ(CKTBLGetRowHeight(grid_, r), h) << r;
}

TEST_F(MwGrids, InsertedRowsOfTheRightJustifiedColumnAreRightAligned) {
  pi_grid_rows_request q{box_record(0), 5};
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SYNC_ROWS, 2, &q), 0);
  // Paint the grid and find the ink of the inserted row 5's amount cell.
  RECT cell{};
  ASSERT_TRUE(CKTBLGetCellRect(grid_, 5, 1, &cell));
  RECT client{};
  GetClientRect(grid_, &client);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = client.right;
  bi.bmiHeader.biHeight = -client.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  DWORD *bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageA(grid_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  // Row 5 now shows occurrence 5, "50": its ink lies in the right half.
  const DWORD fill = bits[(cell.top + 2) * client.right + cell.left + 2] & 0xFFFFFF;
  int first = -1;
  for (int x = cell.left + 2; x < cell.right - 1 && first < 0; ++x)
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
      if ((bits[y * client.right + x] & 0xFFFFFF) != fill) {
        first = x;
        break;
      }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ASSERT_GE(first, 0) << "no text painted";
  EXPECT_GT(first, (cell.left + cell.right) / 2);
}

TEST_F(MwGrids, DeletingTheLastRowsWhileAtTheEndScrollsBackFirst) {
  const int visible = CKTBLGetVisibleRows(grid_);
  ASSERT_GT(visible, 1);
  CKTBLScrollToRow(grid_, kOccurrences - visible + 1);
  ASSERT_EQ(CKTBLGetTopRow(grid_), kOccurrences - visible + 1);
  pi_grid_rows_request q{box_record(0), kOccurrences - 2};
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SYNC_ROWS, -3, &q), 0);
  EXPECT_EQ(CKTBLGetRows(grid_), kOccurrences - 3);
  EXPECT_EQ(CKTBLGetTopRow(grid_), kOccurrences - 3 - visible + 1);
  // No empty rows show: the last visible row is the last row.
  EXPECT_EQ(CKTBLGetTopRow(grid_) + CKTBLGetVisibleRows(grid_) - 1, CKTBLGetRows(grid_));
}

TEST_F(MwGrids, MakingACellCurrentEditsOnlyTextCellsThatShowWhole) {
  CKTBLEndEdit(grid_, 0);
  ASSERT_EQ(sm_i_gofield("pick", 2), 0);
  pi_sync_flush();
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  EXPECT_EQ(CKTBLGetEditHandle(grid_), nullptr) << "a list-box column";
  ASSERT_EQ(sm_i_gofield("amount", 2), 0);
  pi_sync_flush();
  CKTBLEndEdit(grid_, 0);
  // The amount column cut by a narrow window: no editing.
  RECT was{};
  GetWindowRect(grid_, &was);
  SetWindowPos(grid_, nullptr, 0, 0, CKTBLGetColumnWidth(grid_, 0) + 20, was.bottom - was.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_FALSE(CKTBLTestColumnFullyVisible(grid_, 1));
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  EXPECT_EQ(CKTBLGetEditHandle(grid_), nullptr) << "a column cut off";
  SetWindowPos(grid_, nullptr, 0, 0, was.right - was.left, was.bottom - was.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(CKTBLTestColumnFullyVisible(grid_, 1));
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  HWND editor = CKTBLGetEditHandle(grid_);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(CKTBLGetCurrentRow(grid_), 2);
  EXPECT_EQ(CKTBLGetCurrentColumn(grid_), 1);
  // The editor is a single-line text widget of the row's element, taken
  // over by the driver; ending the edit gives it back.
  mw_field_rec *f = mw_field_of_window(editor);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->record->element, &field("amount")->elems[1]);
  char edited[32] = {};
  GetWindowTextA(editor, edited, sizeof edited);
  EXPECT_NE(std::string(edited).find("20"), std::string::npos) << edited;
  EXPECT_NE(wc_grid_editor_saved_proc(f), nullptr);
  CKTBLEndEdit(grid_, 0);
  EXPECT_EQ(CKTBLGetEditHandle(grid_), nullptr);
  EXPECT_EQ(f->window, nullptr);
  EXPECT_EQ(f->record->widget_kind, PI_WK_GRID_CELL);
}

TEST_F(MwGrids, ACellsRectangleIsInFormCoordinatesAsTheLayoutAsksForIt) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field("amount")));
  ASSERT_NE(n, nullptr);
  pi_grid_cell_request q{n, &field("amount")->elems[1], 0, 0, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_CELL_RECT, 0, &q), 0);
  RECT cell{};
  ASSERT_TRUE(CKTBLGetCellRect(grid_, 2, 1, &cell));
  MapWindowPoints(grid_, GetParent(grid_), reinterpret_cast<POINT *>(&cell), 2);
  EXPECT_EQ((std::vector<int>{q.left, q.top, q.right, q.bottom}),
            (std::vector<int>{cell.left, cell.top, cell.right, cell.bottom}));
  // A member of no grid window has none.
  pi_grid_cell_request none{nullptr, &field("amount")->elems[1], 0, 0, 0, 0};
  EXPECT_EQ(mw_driver_entry(PI_OP_GRID_CELL_RECT, 0, &none), -2);
}

TEST_F(MwGrids, ASelectedOccurrencePaintsInTheHighlightColours) {
  // Occurrence 3 shows in the third element, marked selected as the
  // engine marks a selected occurrence.
  field("amount")->elems[2].eflags[2] |= EF2_SELECTED;
  ASSERT_EQ(edit_bitop_in_screen(field("amount"), 3, BIT_TST, N_SELECTED), 1);
  const cktbl_cell_look *l = look(3, 1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->text_color, GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(l->fill_color, GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(l->brush_created, 1);
  if (l->brush_created) DeleteObject(l->fill_brush);
  const cktbl_cell_look *plain = look(4, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->text_color, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(plain->fill_color, GetSysColor(COLOR_WINDOW));
  if (plain->brush_created) DeleteObject(plain->fill_brush);
  // The corner has no look; an unbound data cell the window colour.
  EXPECT_EQ(look(0, 0), nullptr);
}

// The text and fill colours of a cell, its brush given back.
std::pair<COLORREF, COLORREF> colours_of(const cktbl_cell_look *l) {
  if (!l) return {CLR_INVALID, CLR_INVALID};
  if (l->brush_created) DeleteObject(l->fill_brush);
  return {l->text_color, l->fill_color};
}

// Palette texts put in the layer's table for one test, as the driver's
// colour table fills it on the desktop; the old ones back at the end.
class PaletteTexts {
 public:
  explicit PaletteTexts(const char *text) {
    for (int i = 0; i < 16; ++i) {
      kept_[i] = fw::pi::state().palette[i];
      fw::pi::state().palette[i] = const_cast<char *>(text);
    }
  }
  ~PaletteTexts() {
    for (int i = 0; i < 16; ++i) fw::pi::state().palette[i] = kept_[i];
  }
  PaletteTexts(const PaletteTexts &) = delete;
  PaletteTexts &operator=(const PaletteTexts &) = delete;

 private:
  char *kept_[16] = {};
};

TEST_F(MwGrids, EveryCellOfAColumnKeepsTheGridsColoursWhenItsCellsAreVisited) {
  const PaletteTexts grey("128/128/128");
  const std::pair<COLORREF, COLORREF> window{GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
  for (int row = 1; row <= 5; ++row)
    for (int column : {1, 2}) EXPECT_EQ(colours_of(look(row, column)), window) << row << "," << column;
  // Visiting cells gives their elements driver records, whose colour
  // records hold the palette colours of the elements' attributes.
  CKTBLEndEdit(grid_, 0);
  struct Visit {
    const char *field;
    int occurrence;
  } visits[] = {{"amount", 2}, {"pick", 1}, {"amount", 4}};
  for (const Visit &v : visits) {
    ASSERT_EQ(sm_i_gofield(v.field, v.occurrence), 0);
    pi_sync_flush();
    ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
    CKTBLEndEdit(grid_, 0);
    auto *r = static_cast<pi_field_rec *>(pi_field_record(&field(v.field)->elems[v.occurrence - 1]));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(mw_field_of(r), nullptr) << v.field << " " << v.occurrence;
    ASSERT_NE(r->colors, nullptr);
    const std::string fg = r->colors->foreground ? r->colors->foreground : "";
    const std::string bg = r->colors->background ? r->colors->background : "";
    ASSERT_FALSE(fg.empty() && bg.empty());
    EXPECT_EQ(colours_of(look(v.occurrence, std::string(v.field) == "pick" ? 2 : 1)), window) << fg << " on " << bg;
  }
  for (int row = 1; row <= 5; ++row)
    for (int column : {1, 2}) EXPECT_EQ(colours_of(look(row, column)), window) << row << "," << column;
  // A selected occurrence among them shows in the highlight colours.
  field("amount")->elems[1].eflags[2] |= EF2_SELECTED;
  EXPECT_EQ(colours_of(look(2, 1)),
            std::make_pair(GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT)));
  field("amount")->elems[1].eflags[2] &= ~EF2_SELECTED;
}

TEST_F(MwGrids, AMembersColourSettingsColourAllItsCellsVisitedOrNot) {
  // One amount visited first: its colour record is made from the attribute.
  CKTBLEndEdit(grid_, 0);
  ASSERT_EQ(sm_i_gofield("amount", 3), 0);
  pi_sync_flush();
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  CKTBLEndEdit(grid_, 0);
  // Yellow on blue set on the member, the other columns left alone.
  fld_record *amount = field("amount");
  const char fg[] = "\x01" "255/255/0", bg[] = "\x01" "0/0/255";
  ASSERT_EQ(ext_edit_set(&amount->ext, ED_FG_COLOR, reinterpret_cast<const uint8_t *>(fg), sizeof fg), 0);
  ASSERT_EQ(ext_edit_set(&amount->ext, ED_BG_COLOR, reinterpret_cast<const uint8_t *>(bg), sizeof bg), 0);
  const std::pair<COLORREF, COLORREF> set{RGB(255, 255, 0), RGB(0, 0, 255)};
  for (int row = 1; row <= 5; ++row) {
    const cktbl_cell_look *l = look(row, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->brush_created, 0) << row;
    EXPECT_EQ(colours_of(l), set) << row;
  }
  EXPECT_EQ(colours_of(look(3, 2)), std::make_pair(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)));
  // Selected: the same colours in inverse video.
  amount->elems[0].eflags[2] |= EF2_SELECTED;
  EXPECT_EQ(colours_of(look(1, 1)), std::make_pair(set.second, set.first));
  amount->elems[0].eflags[2] &= ~EF2_SELECTED;
}

TEST_F(MwGrids, OccurrencesWhoseRecordsAreNotBoundAreEditedInTheirOwnColumn) {
  // The records of the third and fourth amounts let go, as when their
  // widgets go.
  fld_record *amount = field("amount");
  for (int i : {2, 3}) pi_element_widget_destroy(&amount->elems[i], 0);
  auto *third = static_cast<pi_field_rec *>(pi_field_record(&amount->elems[2]));
  auto *fourth = static_cast<pi_field_rec *>(pi_field_record(&amount->elems[3]));
  ASSERT_TRUE(third && fourth);
  ASSERT_EQ(third->element, nullptr);
  ASSERT_EQ(fourth->element, nullptr);
  CKTBLEndEdit(grid_, 0);
  // The third amount made current: its cell is edited, in the amount
  // column, by an editor of its own record.
  ASSERT_EQ(sm_i_gofield("amount", 3), 0);
  pi_sync_flush();
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  HWND editor = CKTBLGetEditHandle(grid_);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(CKTBLGetCurrentRow(grid_), 3);
  EXPECT_EQ(CKTBLGetCurrentColumn(grid_), 1);
  EXPECT_EQ(third->element, &amount->elems[2]);
  ASSERT_NE(mw_field_of(third), nullptr);
  EXPECT_EQ(mw_field_of(third)->window, editor);
  // The caret put on the fourth: that edit ends, the fourth's record is
  // made with its driver record, and its editor takes the focus.
  ASSERT_EQ(sm_i_gofield("amount", 4), 0);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, amount));
  ASSERT_NE(n, nullptr);
  pi_caret_request q{0x01 | 0x02 | 0x10 | 0x40, &n->slots[0], 4, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_CARET_PLACE, PI_WK_GRID_CELL, &q), 0);
  editor = CKTBLGetEditHandle(grid_);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(CKTBLGetCurrentRow(grid_), 4);
  EXPECT_EQ(CKTBLGetCurrentColumn(grid_), 1);
  EXPECT_EQ(fourth->element, &amount->elems[3]);
  ASSERT_NE(mw_field_of(fourth), nullptr);
  EXPECT_EQ(mw_field_of(fourth)->window, editor);
  EXPECT_EQ(mw_field_of(third)->window, nullptr);
  EXPECT_EQ(GetFocus(), editor);
}

TEST_F(MwGrids, TheCaretCellIsTheCurrentElementsCellNotAnOccurrenceOffTheScreen) {
  CKTBLEndEdit(grid_, 0);
  ASSERT_EQ(sm_i_gofield("pick", 1), 0);
  pi_sync_flush();
  SetFocus(grid_);
  ASSERT_EQ(GetFocus(), grid_);
  const cktbl_cell_look *l = look(1, 2);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->caret_cell, 1);
  if (l->brush_created) DeleteObject(l->fill_brush);
  // Occurrence 30 lies in the array's store, which the first element
  // stands for: it is no place to type.
  ASSERT_EQ(pi_field_inquire(screen_, field("pick")->elems[0].number, FD_FELT), 1);
  l = look(30, 2);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->caret_cell, 0);
  if (l->brush_created) DeleteObject(l->fill_brush);
}

TEST_F(MwGrids, TextForTheCellBeingEditedReachesItsEditorAsATextWidgetTakesIt) {
  ASSERT_EQ(sm_i_gofield("amount", 2), 0);
  pi_sync_flush();
  CKTBLEndEdit(grid_, 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  HWND editor = CKTBLGetEditHandle(grid_);
  ASSERT_NE(editor, nullptr);
  char was[32] = {};
  GetWindowTextA(editor, was, sizeof was);
  const std::string before = was;
  ASSERT_GE(before.size(), 3u);
  // Columns 0 and 1 of the second occurrence change: only they are written.
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field("amount")));
  ASSERT_NE(n, nullptr);
  pi_text_request q{&n->slots[0], "xyzzyxyz", 0, 1, 2};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_TEXT, PI_WK_GRID_CELL, &q), 0);
  char now[32] = {};
  GetWindowTextA(editor, now, sizeof now);
  EXPECT_EQ(std::string(now), "xy" + before.substr(2));
  // Another cell is repainted from the engine; the editor keeps its text.
  pi_text_request other{&n->slots[0], "12345678", 0, 7, 4};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_TEXT, PI_WK_GRID_CELL, &other), 0);
  GetWindowTextA(editor, now, sizeof now);
  EXPECT_EQ(std::string(now), "xy" + before.substr(2));
}

TEST_F(MwGrids, ATitleClickQueuesOneColumnClickAndAMoveOfFourPixelsDrags) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const POINT at = centre(0, 2);
  ASSERT_EQ(SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y)), 0);
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 2, at.y));
  SendMessageA(grid_, WM_LBUTTONUP, 0, MAKELPARAM(at.x + 2, at.y));
  ASSERT_EQ(pi_queue_count(), 4);
  EXPECT_EQ(pi_queue_pop(), PI_KEY_GRID_COL_CLICK);
  pi_queue_pop();
  pi_queue_pop();
  EXPECT_EQ(pi_queue_pop(), field("pick")->elems[0].number);
  // Four pixels: the press goes to the control, which drags the column.
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 4, at.y));
  EXPECT_TRUE(CKTBLIsMoveResizing(grid_));
  EXPECT_EQ(GetCapture(), grid_);
  // Escape ends the drag as a release at (-1, -1).
  MSG esc{grid_, WM_CHAR, 27, 0, 0, {0, 0}};
  EXPECT_EQ(wc_grid_escape_filter(&esc), 1);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid_));
  EXPECT_NE(GetCapture(), grid_);
  EXPECT_EQ(pi_queue_count(), 0);
  // Without a drag Escape is not eaten.
  EXPECT_EQ(wc_grid_escape_filter(&esc), 0);
}

// The control reporting presses from inside the release that cancels a
// drag, once after cancelling again itself.
WNDPROC g_grid_proc = nullptr;
int g_inside = 0;
LRESULT CALLBACK reporting_while_cancelled(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_LBUTTONUP && lp == MAKELPARAM(-1, -1) && g_inside++ == 0) {
    SendMessageA(w, CKTBL_MSG_CANCEL_MOUSE, 0, 0);
    SendMessageA(w, CKTBL_MSG_PRESS, CKTBL_MOUSE_WPARAM(2, 0, 0, 0, 1), 2);
    SendMessageA(w, CKTBL_MSG_PRESS, CKTBL_MOUSE_WPARAM(1, 0, 0, 0, 1), 3);
  }
  return CallWindowProcA(g_grid_proc, w, m, wp, lp);
}

TEST_F(MwGrids, NothingIsReportedWhileACancellingReleaseGoesToTheGrid) {
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  const POINT at = centre(0, 2);
  SendMessageA(grid_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(grid_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.x + 4, at.y));
  ASSERT_TRUE(CKTBLIsMoveResizing(grid_));
  pi_queue_clear();
  g_inside = 0;
  g_grid_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(grid_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(reporting_while_cancelled)));
  MSG esc{grid_, WM_CHAR, 27, 0, 0, {0, 0}};
  EXPECT_EQ(wc_grid_escape_filter(&esc), 1);
  SetWindowLongPtrA(grid_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_grid_proc));
  EXPECT_EQ(g_inside, 2);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid_));
  // No popup request for the right press, no mouse event for the left.
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
  // Once through, a right press asks for the popup again.
  SendMessageA(grid_, CKTBL_MSG_PRESS, CKTBL_MOUSE_WPARAM(2, 0, 0, 0, 1), 2);
  ASSERT_EQ(pi_queue_count(), 1);
  EXPECT_EQ(pi_queue_pop(), KEY_POPUP_MENU_CODE);
  menu_popup_pending_clear();  // the key reader would have cleared it
}

TEST_F(MwGrids, ARightClickInACellRequestsThePopupAndQueuesNoMouseEvent) {
  const WPARAM right = CKTBL_MOUSE_WPARAM(2, 0, 0, 0, 1);
  EXPECT_EQ(SendMessageA(grid_, CKTBL_MSG_PRESS, right, 2), 0);
  // Only the popup key waits.
  ASSERT_EQ(pi_queue_count(), 1);
  EXPECT_EQ(pi_queue_pop(), KEY_POPUP_MENU_CODE);
  // A left press in a cell is reported.
  const WPARAM left = CKTBL_MOUSE_WPARAM(1, 0, 0, 3, 1);
  SendMessageA(grid_, CKTBL_MSG_PRESS, left, 2);
  EXPECT_NE(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
  SendMessageA(grid_, CKTBL_MSG_RELEASE, CKTBL_MOUSE_WPARAM(0, 0, 0, 3, 1), 2);
  EXPECT_EQ(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
}

// A click: the press and the release through the window's own procedure,
// both before the engine reads either.
void click(HWND w, POINT at) {
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

TEST_F(MwGrids, AClickInACellAndThenOnAPushButtonRunsTheButton) {
  // The core's mouse support on the layer's driver, as start-up starts it.
  reg_func_entry row{"", fw::script::reg_fn(pi_mouse_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int rows = 1;
  sm_install(MUSDRVR_FUNC, &row, &rows);
  ASSERT_EQ(sm_mouse_init(), 0);
  ASSERT_EQ(pi_mouse_driver(MS_RESUME, nullptr), 0);
  auto *b = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field("copy")));
  mw_field_rec *bf = b ? mw_field_of(&b->slots[0]) : nullptr;
  HWND button = bf ? static_cast<HWND>(bf->window) : nullptr;
  ASSERT_NE(button, nullptr);
  // The release in a cell goes to the engine as one: no button held.
  click(grid_, centre(3, 1));
  std::vector<int> buttons;  // each mouse packet's button bits
  while (pi_queue_count() >= 9) {
    const int key = pi_queue_pop();
    int words[8];
    for (int &w : words) w = pi_queue_pop();
    if (key == PI_MOUSE_KEY) buttons.push_back(words[6] & 0xE);
  }
  EXPECT_EQ(buttons, (std::vector<int>{0x2, 0})) << "the press, then the release with no button held";
  EXPECT_EQ(mw_globals_get()->flags & MW_F_MOUSE_PENDING, 0u);
  pi_queue_clear();
  // Another cell clicked, then the button, quickly: the engine moves into
  // the cell, leaves it for the button and runs the button (PF3) before
  // the PF2 that follows.
  click(grid_, centre(2, 1));
  click(button, {4, 4});
  int codes[3];
  const int n = mw_vk_codes(VK_F2, 0, codes);
  ASSERT_GT(n, 0);
  ASSERT_EQ(pi_queue_push_keys(codes, n), 0);
  EXPECT_EQ(sm_input(IN_AUTO), 0x6301);
  pi_queue_clear();
}

TEST_F(MwGrids, ScrollingPastTheEndReportsTheLastTopRowOnce) {
  const int visible = CKTBLGetVisibleRows(grid_);
  SendMessageA(grid_, WM_VSCROLL, SB_BOTTOM, 0);
  SendMessageA(grid_, WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessageA(grid_, WM_VSCROLL, SB_BOTTOM, 0);
  ASSERT_GT(pi_queue_count(), 0);
  EXPECT_EQ(pi_queue_pop(), PI_KEY_SCROLL_FIELD);
  intptr_t words[8] = {};
  ASSERT_EQ(pi_read_scroll_field(words), 0);
  EXPECT_EQ(pi_queue_count(), 0) << "reported once";
  bool found = false;
  for (intptr_t w : words) found |= w == kOccurrences + 1 - visible;
  EXPECT_TRUE(found) << "the last top row " << kOccurrences + 1 - visible;
}

TEST_F(MwGrids, AColumnWithoutSortSettingsShowsNoArrow) {
  auto ask = [this](int n, UINT code, int column) { return wc_grid_callback(node(n), code, nullptr, column); };
  EXPECT_EQ(ask(0, CKTBL_CB_ARROW_DOWN, 1), 0);
  EXPECT_EQ(ask(0, CKTBL_CB_ARROW_HIDDEN, 1), 1);
  // A column without a member: hidden.
  EXPECT_EQ(ask(1, CKTBL_CB_ARROW_HIDDEN, 1), 1);
  EXPECT_EQ(ask(1, CKTBL_CB_ARROW_DOWN, 1), 0);
}

TEST_F(MwGrids, EditingACellAndPressingTabStoresTheText) {
  ASSERT_EQ(sm_i_putfield("amount", 2, ""), 0);
  ASSERT_EQ(sm_i_gofield("amount", 2), 0);
  pi_sync_flush();
  ASSERT_EQ(mw_driver_entry(PI_OP_GRID_SET_CELL, 0, screen_), 0);
  HWND editor = CKTBLGetEditHandle(grid_);
  ASSERT_NE(editor, nullptr);
  // Typed keys reach the engine as the event loop queues them; Tab leaves
  // the cell, PF2 ends the input.
  pi_queue_clear();
  std::vector<int> codes = {'7', '7', '7', KEY_TAB};
  int c[3];
  const int k = mw_vk_codes(VK_F2, 0, c);
  ASSERT_GT(k, 0);
  codes.insert(codes.end(), c, c + k);
  ASSERT_EQ(pi_queue_push_keys(codes.data(), static_cast<int>(codes.size())), 0);
  sm_input(IN_AUTO);
  pi_sync_flush();
  char value[32] = {};
  ASSERT_GE(sm_i_getfield(value, "amount", 2), 0);
  EXPECT_NE(std::string(value).find("777"), std::string::npos) << value;
  EXPECT_NE(text(2, 1).find("777"), std::string::npos) << text(2, 1);
}

}  // namespace
