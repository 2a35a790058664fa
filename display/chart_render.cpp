// Rendering one chart: the record is copied and filled, then turned into the
// engine's calls in a fixed order (new chart, colours, text, data, type,
// titles, legend, then the pie or the data appearance and the axes).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/chart_render.h"
#include "display/video.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/web.h"
#include "foundation/memory.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"

namespace fw::display {
namespace {

// The default 16-colour palette (high bytes of the RGB values).
constexpr unsigned char kDefaultPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xA8}, {0x00, 0xA8, 0x00}, {0x00, 0xA8, 0xA8},
    {0xA8, 0x00, 0x00}, {0xA8, 0x00, 0xA8}, {0xA8, 0x54, 0x00}, {0xA8, 0xA8, 0xA8},
    {0x54, 0x54, 0x54}, {0x54, 0x54, 0xFF}, {0x54, 0xFF, 0x54}, {0x54, 0xFF, 0xFF},
    {0xFF, 0x54, 0x54}, {0xFF, 0x54, 0xFF}, {0xFF, 0xFF, 0x54}, {0xFF, 0xFF, 0xFF}};
// The grey ramp of print colours.
constexpr unsigned kPrintRamp[16] = {0,     8192,  10082, 11973, 13863, 15754, 17644, 19534,
                                     21425, 23315, 25205, 27000, 28986, 30877, 32767, 65535};

// Pairs the text of a box's font property with the number that the TextFont call takes.
struct EngineFont {
  const char *name;
  int number;
};
// Searched from the top by chart_step_text. "Default" and "GRAPH Simplex" both select font 1.
constexpr EngineFont kFonts[] = {
    {"Default", 1},         {"GRAPH Stroke", 0},    {"GRAPH Simplex", 1},    {"GRAPH Duplex", 2},
    {"GRAPH Complex", 3},   {"GRAPH Triplex", 4},   {"GRAPH Greek", 5},      {"GRAPH Script", 6},
    {"GRAPH Gothic", 7},    {"GRAPH Swiss", 8},     {"GRAPH Swisslt", 9},    {"GRAPH Swissbd", 10},
    {"GRAPH Optima", 11},   {"GRAPH Palatino", 12}, {"GRAPH Palintinox", 13}, {"GRAPH Century", 14},
    {"GRAPH OCR", 15},      {"GRAPH Geometric", 16}, {"GRAPH Stencil", 17}};

// The names match only if both end together, so "GRAPH Swiss" is not taken for "GRAPH Swisslt".
bool same_nocase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return !*a && !*b;
}

// The palette, from the driver once per run, else the default one.
void load_palette() {
  ChartState &s = chart_state();
  if (s.palette_loaded) return;
  // Set before the hook is tried, so a run without a hook keeps the default palette and later
  // charts do not ask again.
  s.palette_loaded = 1;
  std::memcpy(s.palette, kDefaultPalette, sizeof s.palette);
  if (!pi_notify_hook) return;
  uint16_t buf[48];
  // Each byte is widened by repeating it, 0xA8 becoming 0xA8A8. The shift after the call undoes
  // this exactly, so entries the hook leaves alone keep their default colour.
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) buf[i * 3 + c] = static_cast<uint16_t>(kDefaultPalette[i][c] * 0x101);
  pi_notify_hook(PI_N_DRV_COLOR_TEXT, 16, buf);
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) s.palette[i][c] = static_cast<unsigned char>(buf[i * 3 + c] >> 8);
}

// The index must be 0-15. The high byte of the ramp value serves all three channels: 8192 gives
// 32, 65535 gives 255.
void print_rgb(int index, unsigned char out[3]) {
  unsigned char v = static_cast<unsigned char>(kPrintRamp[index] >> 8);
  out[0] = out[1] = out[2] = v;
}

// A display attribute's colour index: foreground bits 0-2 (+8 for bit 7),
// background bits 8-10 (+8 for bit 15).
int attr_fg(uint32_t a) { return (a & 7) + ((a & 0x80) ? 8 : 0); }
int attr_bg(uint32_t a) { return ((a >> 8) & 7) + ((a & 0x8000) ? 8 : 0); }

// The engine's return value is itself the colour index that callers pass on to later calls.
long colour_index(const unsigned char rgb[3], const char *step) {
  return chart_call(CHO_COLOR_INDEX, step, {ca(rgb[0]), ca(rgb[1]), ca(rgb[2]), ca(0)});
}

// A text through the terminal's output character map, when one is installed.
std::string out_mapped(const char *text) {
  std::string out = text ? text : "";
  // The cast to unsigned keeps characters above 127 from indexing before the start of the map.
  if (disp_out_charmap)
    for (char &c : out) c = static_cast<char>(disp_out_charmap[static_cast<unsigned char>(c)]);
  return out;
}

// True only for a box on a report screen while the report writer is hooked in and the web hook is
// not.
bool print_colours(obj_box *box) {
  return rw_hook && !web_hook && box && box->screen && rw_hook(RW_OP_IS_REPORT, 0, box->screen) != 0;
}

}  // namespace

int chart_slot_of_index(int index);

// Fills the engine's 16 colour slots, then finds the box's own foreground and background. It
// leaves the foreground's index in r->fg_index, which the legend border, axes and tick marks use
// later, so this step has to run before them.
void chart_step_colours(chart_props *r, bool print) {
  load_palette();
  ChartState &s = chart_state();
  for (int i = 0; i < 16; ++i) {
    unsigned char rgb[3];
    if (print)
      print_rgb(i, rgb);
    else
      std::memcpy(rgb, s.palette[i], 3);
    chart_call(CHO_COLOR_SLOT, "Color/ds", {ca(chart_slot_of_index(i)), ca(rgb[0]), ca(rgb[1]), ca(rgb[2]), ca(0)});
  }
  // Palette entries 0 on 15 are the fallback. They stay in force for print and when the driver
  // answers the box colour request with nonzero.
  unsigned char fg[3], bg[3];
  std::memcpy(fg, s.palette[0], 3);
  std::memcpy(bg, s.palette[15], 3);
  if (!print) {
    if (pi_notify_hook) {
      chart_box_colours c{r->box, {0, 0, 0}, {0, 0, 0}};
      if (pi_notify_hook(PI_N_DRV_BOX_COLORS, 0, &c) == 0) {
        std::memcpy(fg, c.fg, 3);
        std::memcpy(bg, c.bg, 3);
      }
    } else {
      // In character mode the box's colours are those the display shows.
      uint32_t a = r->box ? r->box->attr : 7;
      // Without a box the attribute is 7, which gives foreground 7 on background 0.
      scr_display_rgb(attr_fg(a), fg);
      scr_display_rgb(attr_bg(a), bg);
    }
  }
  long fgi = colour_index(fg, "Color/fg");
  long bgi = colour_index(bg, "Color/bg");
  r->fg_index = static_cast<int16_t>(fgi);
  chart_call(CHO_CHART_APPEAR, "ChartAppear", {ca(bgi), ca(bgi), ca(0), ca(0), ca(0), ca(1000), ca(1000)});
  // The current font and style are read back and sent again so that this call changes only the
  // colour.
  long font = 0, style = 0, colour = 0;
  chart_call(CHO_GET_FONT, "", {ca_out(&font), ca_out(&style), ca_out(&colour)});
  chart_call(CHO_TEXT_FONT, "TextFont/Color", {ca(font), ca(style), ca(r->fg_index)});
}

// Sizes go to the engine in tenths, so "2.5" becomes 25. The rounded value stays in r->text_size,
// from which the title and legend steps restore the size after using their own.
void chart_step_text(chart_props *r) {
  r->text_size = static_cast<int16_t>(std::lround(chart_text_real(chart_text_at(r, CR_TEXT_SIZE, 0)) * 10));
  chart_call(CHO_TEXT_SIZE, "TextSize/init", {ca_real(r->text_size)});
  // Only the colour is kept from this query. It is the one chart_step_colours set, so that step
  // must come first.
  long font = 0, style = 0, colour = 0;
  chart_call(CHO_GET_FONT, "", {ca_out(&font), ca_out(&style), ca_out(&colour)});
  const char *name = prop_fetch_str(0, r->obj_id, 0, PR_FONT_NAME, 0);
  int italic = prop_fetch_int(0, r->obj_id, 0, PR_ITALIC, 0) > 0;
  int bold = prop_fetch_int(0, r->obj_id, 0, PR_BOLD, 0) > 0;
  int underlined = prop_fetch_int(0, r->obj_id, 0, PR_UNDERLINED, 0) > 0;
  for (const EngineFont &f : kFonts)
    if (name && same_nocase(name, f.name)) {
      // Here the style bits are italic 1, bold 2 and underlined 4, so bold italic is 3. The
      // TextFace call below uses 1, 8 and 16, making bold italic 9.
      chart_call(CHO_TEXT_FONT, "TextFont", {ca(f.number), ca(italic | bold << 1 | underlined << 2), ca(colour)});
      return;
    }
  // A name outside the table leaves the font as it is, unless the driver reports kind 3 and a face
  // name can be sent instead.
  if (!pi_notify_hook || pi_notify_hook(PI_N_DRV_KIND, 0, nullptr) != 3) return;
  int flag = 0;
  const uint8_t *attr = r->box ? ext_pi_get(&r->box->ext, 4, &flag) : nullptr;
  std::string face = attr ? reinterpret_cast<const char *>(attr) : "";
  // Keeps the part before the first '-'. With no '-' find returns npos and the whole name stays.
  face = face.substr(0, face.find('-'));
  chart_call(CHO_TEXT_FACE, "TextFace", {ca_text(face.c_str()), ca(italic | bold << 3 | underlined << 4), ca(colour)});
}

void chart_step_type(chart_props *r) {
  int type = r->v[CR_CHART_TYPE].number;
  // The bar subtype counts only for bar and high/low charts; other types send 0.
  int bar = type == CC_BAR || type == CC_HILO ? chart_engine_code(r->v[CR_BAR_CHART_TYPE].number) : 0;
  chart_call(CHO_CHART_TYPE, "ChartType",
             {ca(chart_engine_code(type)), ca(bar), ca(chart_engine_code(r->v[CR_ORIENTATION].number)),
              ca(chart_engine_code(r->v[CR_CHART_3D].number))});
  chart_call(CHO_ASPECT, "Aspect", {ca(0), ca(0)});
}

// Places the title and subtitle downwards from y = 1000, then puts back the text size and
// justification it found. With sizes "3" and "2" the title lands at 1000 - 60 = 940 and the
// subtitle at 940 - 30 = 910; with no title the subtitle lands at 970.
void chart_step_titles(chart_props *r) {
  long hj = 0, vj = 0;
  chart_call(CHO_GET_TEXT_JUST, "GetTextJust", {ca_out(&hj), ca_out(&vj)});
  chart_call(CHO_TEXT_JUST, "TextJust/Title", {ca(hj), ca(1)});
  double y = 1000;
  // The mapped string must outlive the TextLine call, because title points into it.
  std::string mapped_title = out_mapped(chart_text_at(r, CR_TITLE, 0));
  const char *title = mapped_title.c_str();
  if (*title) {
    double size = chart_text_real(chart_text_at(r, CR_TITLE_TEXT_SIZE, 0)) * 10;
    chart_call(CHO_TEXT_SIZE, "TextSize/title", {ca_real(size)});
    y -= 2 * size;
    chart_call(CHO_TEXT_LINE, "TextLine/title", {ca(1), ca_text(title), ca(500), ca(std::lround(y))});
  }
  std::string mapped_subtitle = out_mapped(chart_text_at(r, CR_SUBTITLE, 0));
  const char *subtitle = mapped_subtitle.c_str();
  if (*subtitle) {
    double size = chart_text_real(chart_text_at(r, CR_SUBTITLE_TEXT_SIZE, 0)) * 10;
    chart_call(CHO_TEXT_SIZE, "TextSize/subtitle", {ca_real(size)});
    y -= 1.5 * size;
    chart_call(CHO_TEXT_LINE, "TextLine/subtitle", {ca(2), ca_text(subtitle), ca(500), ca(std::lround(y))});
  }
  chart_call(CHO_TEXT_SIZE, "TextSize/reinit", {ca_real(r->text_size)});
  chart_call(CHO_TEXT_JUST, "TextJust/Default", {ca(hj), ca(vj)});
}

// Returns false for a size under 0.01, meaning no legend, and leaves *out unset, so callers may
// read it only after true. Sizes at or below floor_limit become 0.3: with a limit of 0.21, 0.25 is
// kept but 0.2 turns into 0.3.
bool chart_legend_sizes(chart_props *r, double *out, double floor_limit) {
  double s = chart_text_real(chart_text_at(r, CR_LEGEND_TEXT_SIZE, 0));
  if (s < 0.01) return false;
  *out = s > floor_limit ? s : 0.3;
  return true;
}

void chart_step_legend(chart_props *r) {
  double size;
  bool legend = chart_legend_sizes(r, &size, 0.3);
  if (legend) chart_call(CHO_TEXT_SIZE, "TextSize/Legend", {ca_real(size * 10)});
  int placement = r->v[CR_LEGEND_PLACEMENT].number;
  // Set only when a real placement is found, since only then is a border drawn.
  bool appear = false;
  if (legend && placement != CC_LEGEND_DEFAULT) {
    const char *xp = chart_text_at(r, CR_LEGEND_X_POSITION, 0);
    const char *yp = chart_text_at(r, CR_LEGEND_Y_POSITION, 0);
    int kind, cx, cy;
    if (placement == CC_LEGEND_LOCATION) {
      kind = chart_engine_code(r->v[CR_LEGEND_IN_DATA_SPACE].number);
      cx = chart_engine_code(r->v[CR_LEGEND_X_LOCATION].number);
      cy = chart_engine_code(r->v[CR_LEGEND_Y_LOCATION].number);
      appear = true;
    } else if (placement == CC_LEGEND_POSITION && *xp && *yp) {
      kind = 3;
      cx = chart_engine_code(r->v[CR_LEGEND_X_ANCHOR].number);
      cy = chart_engine_code(r->v[CR_LEGEND_Y_ANCHOR].number);
      appear = true;
    } else {
      // Reached also for a placement by position whose x or y text is empty.
      kind = chart_engine_code(CC_LEGEND_NONE);
      cx = cy = chart_engine_code(CC_LEGEND_CENTER);
    }
    chart_call(CHO_LEGEND_STYLE, "LegendStyle",
               {ca(kind), ca(cx), ca(cy), ca(chart_text_int(xp) * 10L), ca(chart_text_int(yp) * 10L)});
  }
  if (legend) chart_call(CHO_LEGEND_LABELS, "LegendLabels", {ca_text(chart_text_at(r, CR_LEGEND_TITLE, 0)), ca_text("")});
  if (appear) {
    int width = chart_text_int(chart_text_at(r, CR_LEGEND_BORDER_WIDTH, 0));
    // A border whose foreground index is 0 is drawn with colour 8 instead; zero width sends colour
    // 0.
    int colour = width ? (r->fg_index == 0 ? 8 : r->fg_index) : 0;
    chart_call(CHO_LEGEND_APPEAR, "LegendAppear", {ca(0), ca(colour), ca(width)});
  }
  chart_call(CHO_TEXT_SIZE, "TextSize/reinit", {ca_real(r->text_size)});
}

}  // namespace fw::display

using namespace fw::display;

extern "C" {

// Returns -7 when the engine is not running and 0 in the other cases, including a box without
// chart properties or a failed copy.
int chart_render(obj_box *box) {
  if (!chart_state().running) return -7;
  chart_props *rec = chart_props_of(box);
  if (!rec) return 0;
  // A chart kept in a file is opened as it stands; none of the property steps apply to it.
  if (rec->file) {
    chart_call(CHO_NEW, "New", {});
    chart_call(CHO_OPEN, "Open", {ca_text(rec->file), ca(0)});
    return 0;
  }
  // The steps work on a copy because defaults, sample sources and results such as fg_index and
  // text_size are written into it and must not reach the box's record.
  auto *r = static_cast<chart_props *>(mem_zalloc(sizeof(chart_props)));
  if (!r) return 0;
  r->box = box;
  r->obj_id = rec->obj_id;
  if (chart_props_clone(rec, r, 0) < 0) {
    chart_props_release(r);
    sm_ffree(r);
    return 0;
  }
  // While a screen editing tool runs, a chart without data sets gets a placeholder source.
  // chart_source_text reads it as empty and chart_step_data then supplies sample values; a
  // high/low chart gets two.
  if (chart_run_mode() && chart_dataset_count(r) == 0) {
    chart_text_vector_set(&r->v[CR_VALUE_SOURCE].texts, 0, "fake/chart&+source%");
    if (r->v[CR_CHART_TYPE].number == CC_HILO)
      chart_text_vector_set(&r->v[CR_VALUE_SOURCE].texts, 1, "fake/chart&+source%");
  }
  if (chart_props_fill_defaults(r, 1) < 0) return 0;  // the copy is gone already
  bool print = print_colours(box);
  chart_call(CHO_NEW, "New", {});
  // The order matters: text reuses the colour set here, titles and legend restore the size set by
  // text, and the pie needs the value count left by the data step.
  chart_step_colours(r, print);
  chart_step_text(r);
  chart_step_data(r);
  chart_step_type(r);
  chart_step_titles(r);
  chart_step_legend(r);
  if (r->v[CR_CHART_TYPE].number == CC_PIE) {
    chart_step_pie(r);
  } else {
    chart_step_data_appearance(r, print);
    chart_step_axes(r);
  }
  // Release what the copy holds before freeing the copy itself.
  chart_props_release(r);
  sm_ffree(r);
  return 0;
}

}  // extern "C"
