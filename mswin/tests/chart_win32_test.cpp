// Chart windows under Wine's null display driver: a form with a bar chart
// opens through the presentation layer; the chart engine starts on
// libsti32.dll's entries, and the chart window's bitmap holds the bars in
// the box's red where the engine lays them out. A failing library call warns
// once; the metafile op writes a placeable metafile (the host converts it
// with wmf2svg, wine_chart_metafile_test.sh).
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "display/tab_decks.h"
#include "display/tests/chart_fixture.h"
#include "executive/screen_open.h"
#include "foundation/os/os.h"
#include "fw_test_paths.h"
#include "mswin/mswin.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_form.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "mswin/widgets/mw_tooltips.h"
#include "platform/chart_engine/chart_model.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {


// The pixels of a bitmap, 0xRRGGBB by row from the top.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const { return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] & 0xFFFFFF; }
};
Pixels read_bitmap(HBITMAP bitmap) {
  Pixels p;
  BITMAP bm{};
  if (!bitmap || !GetObjectA(bitmap, sizeof bm, &bm)) return p;
  p.width = bm.bmWidth;
  p.height = bm.bmHeight;
  p.rgb.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height));
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = p.width;
  info.bmiHeader.biHeight = -p.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(p.height), p.rgb.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (rows != p.height) p.rgb.clear();
  return p;
}

class MwChart : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fw::display::chart_reset();
    chart_engine_install(nullptr);  // the engine's start takes the library's entries
    rt_putenv(("IPT=" + std::string(FW_SHARE_DIR)).c_str());
    ASSERT_TRUE(start(mwtest::refusing_driver));
    fwtest::library()["bars"] = [this]() {
      scr_record *s = fwtest::new_screen(14, 60);
      fwtest::add_field(s, 1, 1, 10, 1, "f");
      using namespace fwchart;
      // A bar chart of 10, 20 and 30 on white in bright red, lines 2-10.
      chart_ = chart_box(s, blob({{6, num(2)}, {2, with_nul("=10 20 30")}, {59, num(132)}, {10, with_nul("Sales")}}), 1,
                         0x8700);
      if (!tip_.empty()) ext_edit_set_str(&chart_->ext, 119, tip_.c_str());
      return s;
    };
    ASSERT_TRUE(open_base());
    ASSERT_TRUE(open_screen("bars"));
    // Showing the form marked its charts: they draw at the next flush, as
    // before the program's next key read.
    pi_sync_flush();
    ASSERT_NE(chart_, nullptr);
    fwtest::messages().clear();
  }
  void TearDown() override {
    close_screen();
    chart_engine_control(0);
    fw::display::chart_reset();
    chart_engine_install(nullptr);
    rt_putenv("IPT=");
    ScreenTest::TearDown();
  }
  pi_box_rec *record() const { return pi_graphic_record(chart_); }
  mw_draw_node *node() const { return static_cast<mw_draw_node *>(pi_graphic_driver_data(record())); }
  HWND window() const { return node() ? static_cast<HWND>(node()->window) : nullptr; }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out;
    for (const std::string &m : fwtest::messages())
      if (m.rfind("Warning: chart <", 0) == 0) out.push_back(m);
    return out;
  }

  static HWND tip() { return static_cast<HWND>(mw_globals_get()->tooltip); }
  static int tools() { return static_cast<int>(SendMessageA(tip(), TTM_GETTOOLCOUNT, 0, 0)); }
  static bool is_tool(HWND w, UINT *flags) {
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = w;
    ti.uId = reinterpret_cast<UINT_PTR>(w);
    if (!SendMessageA(tip(), TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) return false;
    if (flags) *flags = ti.uFlags;
    return true;
  }
  // The tool's text as the tooltip control gets it: asked of the chart
  // window by its own text request.
  static std::string tip_text(HWND w) {
    char text[256] = {};
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = w;
    ti.uId = reinterpret_cast<UINT_PTR>(w);
    ti.lpszText = text;
    SendMessageA(tip(), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
    return text;
  }

  std::string tip_;  // the chart box's tip, when it has one from the start
  obj_box *chart_ = nullptr;
};

TEST_F(MwChart, ABarChartRendersThroughTheLibraryIntoItsBitmap) {
  ASSERT_NE(chart_engine_current(), nullptr);
  EXPECT_STREQ(chart_engine_current()->name, "libsti32");
  HWND w = window();
  ASSERT_NE(w, nullptr);
  char cls[32] = {};
  GetClassNameA(w, cls, sizeof cls);
  EXPECT_STREQ(cls, "graphchart");
  EXPECT_EQ(GetDlgCtrlID(w), -2);
  EXPECT_EQ(GetParent(w), static_cast<HWND>(mw_form_hwnd(pi_form_of(screen_))));
  // Shown with its first rendering, at the box's place and size.
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(node()->chart_drawn, 1);
  RECT client{};
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, node()->width);
  EXPECT_EQ(client.bottom, node()->height);
  EXPECT_GT(client.right, 100);
  const Pixels p = read_bitmap(static_cast<HBITMAP>(node()->chart_bitmap));
  ASSERT_EQ(p.width, client.right);
  ASSERT_EQ(p.height, client.bottom);
  ASSERT_FALSE(p.rgb.empty());
  // Where the engine puts the bars at this size: the chart saved by the
  // library, laid out again by the engine's own drawing.
  const std::string file = dir_ / "bars.v";
  ASSERT_EQ(chart_draw_widget(chart_, file.c_str(), CHART_FILE_DEVICE), 0);
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  fw::chart::Model model;
  ASSERT_TRUE(fw::chart::model_from_text(text.str(), model)) << text.str();
  const fw::chart::Image laid_out = fw::chart::model_draw(model, p.width, p.height, -1);
  auto colour_at = [&laid_out](int x, int y) {
    const fw::chart::Rgb c = laid_out.palette[laid_out.pixels[static_cast<size_t>(y) * laid_out.width + x]];
    return static_cast<uint32_t>(c.r) << 16 | c.g << 8 | c.b;
  };
  // The ground in the colour the driver's palette gives the chart's white.
  EXPECT_EQ(p.at(0, 0), colour_at(0, 0));
  int bars = 0;
  for (const fw::chart::Region &r : laid_out.regions) {
    if (r.shape != "rect" || r.coords[3] - r.coords[1] < 6) continue;  // bars, not legend swatches
    const int cx = (r.coords[0] + r.coords[2]) / 2, cy = (r.coords[1] + r.coords[3]) / 2;
    const uint32_t c = p.at(cx, cy);
    EXPECT_EQ(c, colour_at(cx, cy)) << "bar " << r.label << " at " << cx << "," << cy;
    // The box's bright red, as the driver's palette has it.
    EXPECT_TRUE((c >> 16) > 200 && ((c >> 8) & 0xFF) < 100 && (c & 0xFF) < 100) << std::hex << c;
    EXPECT_NE(c, p.at(0, 0));
    ++bars;
  }
  EXPECT_EQ(bars, 3);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(MwChart, AFailingWinDevicePrintsOneWarningAndSkipsDraw) {
  const chart_engine *library = chart_engine_install(chart_recording_engine());
  fw::chart::recording_reset();
  fw::chart::record_answer(CHO_WIN_DEVICE, -5);
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 1, record()), 0);
  std::vector<std::string> calls = fw::chart::recorded_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("53(\"\",", 0), 0u) << calls[0];
  EXPECT_EQ(warnings(), std::vector<std::string>{"Warning: chart <WinDevice> failed: -5"});
  EXPECT_NE(node()->chart_bitmap, nullptr) << "the window keeps a bitmap";
  // A failing Draw after a working WinDevice warns under its own name.
  fwtest::messages().clear();
  fw::chart::recording_reset();
  fw::chart::record_answer(CHO_DRAW, -6);
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 1, record()), 0);
  calls = fw::chart::recorded_calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "20(1)");
  EXPECT_EQ(warnings(), std::vector<std::string>{"Warning: chart <Draw> failed: -6"});
  // Showing again draws nothing anew.
  fw::chart::recording_reset();
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 0, record()), 0);
  EXPECT_TRUE(fw::chart::recorded_calls().empty());
  chart_engine_install(library);
}

TEST_F(MwChart, ShowingAChartNeverRenderedDoesNothingAndNoNodeIsMinusTwo) {
  const chart_engine *library = chart_engine_install(chart_recording_engine());
  fw::chart::recording_reset();
  mw_draw_node *n = node();
  ASSERT_NE(n, nullptr);
  HGDIOBJ kept = static_cast<HGDIOBJ>(n->chart_bitmap);
  n->chart_drawn = 0;
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 0, record()), 0);
  EXPECT_EQ(n->chart_bitmap, kept);
  EXPECT_TRUE(fw::chart::recorded_calls().empty());
  n->chart_drawn = 1;
  pi_box_rec other{};
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 1, &other), -2);
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_AVAILABLE, 0, nullptr), 1);
  chart_engine_install(library);
}

TEST_F(MwChart, MovingAChartMovesItsWindowAndAsksForItAgain) {
  HWND w = window();
  ASSERT_NE(w, nullptr);
  pi_box_rec *r = record();
  r->x += 16;
  r->end_x -= 8;
  EXPECT_EQ(mw_driver_entry(PI_OP_BOX_PLACE, PI_GK_CHART, r), 0);
  EXPECT_NE(r->pending & PI_BU_CHART_REBUILD, 0u) << "drawn again at the next flush";
  RECT now{};
  GetWindowRect(w, &now);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT *>(&now), 2);
  EXPECT_EQ(now.left, r->x - node()->form->scroll_x);
  EXPECT_EQ(now.right - now.left, node()->width);
  pi_sync_flush();
  const Pixels p = read_bitmap(static_cast<HBITMAP>(node()->chart_bitmap));
  EXPECT_EQ(p.width, now.right - now.left) << "rendered again at the new size";
}

TEST_F(MwChart, TheMetafileOpWritesAPlaceableMetafileOfTheChart) {
  // The host's test names the file to keep (wine_chart_metafile_test.sh).
  const char *kept = std::getenv("FW_CHART_WMF");
  const std::string target = kept && *kept ? kept : dir_ / "bars.wmf";
  const std::string stored = dir_ / "bars.v";
  ASSERT_EQ(chart_draw_widget(chart_, stored.c_str(), CHART_FILE_DEVICE), 0);
  // The core's chart output for the device "wmf" reaches op 0xC19.
  EXPECT_EQ(chart_draw_file(stored.c_str(), CHART_FILE_DEVICE, target.c_str(), "wmf"), 0);
  std::ifstream in(target, std::ios::binary);
  unsigned char key[4] = {};
  in.read(reinterpret_cast<char *>(key), 4);
  EXPECT_EQ(key[0] | key[1] << 8 | key[2] << 16 | static_cast<uint32_t>(key[3]) << 24, 0x9AC6CDD7u);
  EXPECT_TRUE(warnings().empty());
  // A target that cannot be written: -3 and the library's answer reported.
  const std::string nowhere = dir_ / "missing/bars.wmf";
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_METAFILE, 0, const_cast<char *>(nowhere.c_str())), -3);
  ASSERT_EQ(warnings().size(), 1u);
  EXPECT_EQ(warnings()[0].rfind("Warning: chart <ExportToMetafile> failed: -", 0), 0u) << warnings()[0];
}

// A chart on a card below the top one is still rendered: its bitmap is made
// anew and it counts as drawn, so that it can be shown again when its card
// comes on top. (Whether the bitmap reaches the window cannot be read back
// under the null display.)
TEST_F(MwChart, AChartOnACardBelowTheTopIsRenderedAllTheSame) {
  obj_box *deck = scr_box_new(screen_, 1, 30, 10, 58, 7);
  deck->bflags = (deck->bflags & ~BF_KIND_BITS) | BF_DECK;
  fld_record *one = fwtest::add_field(screen_, 1, 31, 6, 1, "one", WT_TAB_CARD);
  fld_record *two = fwtest::add_field(screen_, 1, 40, 6, 1, "two", WT_TAB_CARD);
  ASSERT_GE(tab_insert_card(deck, one, -1), 0);
  ASSERT_GE(tab_insert_card(deck, two, -1), 0);
  ASSERT_EQ(tab_attach_to_card(deck, two, tab_card_node(two), chart_), 0);
  ASSERT_NE(tab_widget_hidden(chart_), 0) << "the chart's card is not below the top";
  const chart_engine *library = chart_engine_install(chart_recording_engine());
  fw::chart::recording_reset();
  node()->chart_drawn = 0;
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 1, record()), 0);
  EXPECT_EQ(fw::chart::recorded_calls().size(), 2u) << "WinDevice and Draw";
  EXPECT_EQ(node()->chart_drawn, 1);
  EXPECT_NE(node()->chart_bitmap, nullptr);
  // Shown again while hidden: the library is not asked.
  fw::chart::recording_reset();
  EXPECT_EQ(mw_driver_entry(PI_OP_CHART_DRAW, 0, record()), 0);
  EXPECT_TRUE(fw::chart::recorded_calls().empty());
  chart_engine_install(library);
  tab_detach_from_card(chart_);
}

// Placing a chart at the rectangle it has already moves nothing and asks for
// no new drawing.
TEST_F(MwChart, PlacingAChartAtItsOwnRectangleDoesNothing) {
  HWND w = window();
  ASSERT_NE(w, nullptr);
  RECT before{};
  GetWindowRect(w, &before);
  pi_box_rec *r = record();
  r->pending &= ~PI_BU_CHART_REBUILD;
  ASSERT_EQ(mw_driver_entry(PI_OP_BOX_PLACE, PI_GK_CHART, r), 0);
  EXPECT_EQ(r->pending & PI_BU_CHART_REBUILD, 0u);
  RECT after{};
  GetWindowRect(w, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
}

// Op 0x608 flags every chart of the box's form for drawing; the chart's
// bitmap goes with its window.
TEST_F(MwChart, TheFormsChartsAreMarkedForRedrawAndTheBitmapGoesWithTheWindow) {
  pi_box_rec *r = record();
  r->pending &= ~PI_BU_CHART_REBUILD;
  EXPECT_EQ(mw_driver_entry(PI_OP_CHARTS_REDRAW, 0, chart_), 0);
  EXPECT_NE(r->pending & PI_BU_CHART_REBUILD, 0u);
  auto bitmap = static_cast<HGDIOBJ>(node()->chart_bitmap);
  ASSERT_NE(bitmap, nullptr);
  ASSERT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
  HWND w = window();
  close_screen();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(GetObjectType(bitmap), 0u) << "the chart's bitmap outlived its window";
}

// A chart whose box has a tip from the start: its window is a tool of the
// tooltip control from its creation and leaves it with its window.
class MwChartTipped : public MwChart {
 protected:
  MwChartTipped() { tip_ = "Sales by region"; }
};

TEST_F(MwChartTipped, TheChartWindowIsAToolWithTheBoxsTipUntilItGoes) {
  HWND w = window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(tip(), nullptr);
  UINT flags = 0;
  ASSERT_TRUE(is_tool(w, &flags));
  EXPECT_EQ(flags & (TTF_IDISHWND | TTF_SUBCLASS), static_cast<UINT>(TTF_IDISHWND | TTF_SUBCLASS));
  EXPECT_NE(chart_->bflags & MW_BOX_TOOLTIPS, 0u);
  EXPECT_EQ(tip_text(w), "Sales by region");
  // Registered again through the op: no second tool.
  const int registered = tools();
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, chart_), 0);
  EXPECT_EQ(tools(), registered);
  // A hidden chart shows no tip; the request is answered all the same.
  ShowWindow(w, SW_HIDE);
  NMTTDISPINFOA d{};
  d.hdr.hwndFrom = tip();
  d.hdr.idFrom = reinterpret_cast<UINT_PTR>(w);
  d.hdr.code = TTN_NEEDTEXTA;
  EXPECT_EQ(SendMessageA(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&d)), 1);
  EXPECT_STREQ(d.lpszText, "");
  ShowWindow(w, SW_SHOW);
  // The form closes: the chart's window leaves the tooltip control.
  EXPECT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  screen_ = nullptr;
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(tools(), registered - 1);
}

TEST_F(MwChart, AChartWithoutATipIsNoToolUntilItsBoxGetsOne) {
  HWND w = window();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(is_tool(w, nullptr));
  EXPECT_EQ(chart_->bflags & MW_BOX_TOOLTIPS, 0u);
  // Without a tip the op adds nothing.
  const int before = tools();
  EXPECT_EQ(mw_driver_entry(PI_OP_TOOLTIPS_ADD, 0, chart_), 0);
  EXPECT_EQ(tools(), before);
  // The box's tip set while the form is up: the layer passes the change of
  // the presentation attribute (66, the tip) on.
  ASSERT_EQ(ext_edit_set_str(&chart_->ext, 119, "Monthly totals"), 0);
  EXPECT_EQ(pi_object_prop_changed(3072 + 66, OBJ_BOX, chart_), 0);
  EXPECT_TRUE(is_tool(w, nullptr));
  EXPECT_EQ(tools(), before + 1);
  EXPECT_EQ(tip_text(w), "Monthly totals");
  // Taken out, it is registered again by the next change.
  wc_tooltip_remove_tools(w);
  EXPECT_FALSE(is_tool(w, nullptr));
  EXPECT_EQ(chart_->bflags & MW_BOX_TOOLTIPS, 0u);
  EXPECT_EQ(pi_object_prop_changed(3072 + 66, OBJ_BOX, chart_), 0);
  EXPECT_EQ(tools(), before + 1);
}

}  // namespace
