// The real chart engine's model of one chart: built from the calls it
// receives, saved as and read back from a chart file, drawn into an image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/chart_engine/chart_engine.h"

namespace fw::chart {

struct Arg {
  int kind;  // chart_arg_kind; out-parameters are not kept
  long i;
  double d;
  std::string s;
  double number() const { return kind == CA_REAL ? d : static_cast<double>(i); }
};

struct Call {
  int ordinal;
  std::vector<Arg> args;
};

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// One data set's look (engine values).
struct SetLook {
  int y_axis = 1, style = 1, slot = 0, width = 1, line_style = 1, marker = 0;
};

struct AxisScale {
  int lo_mode = 1, hi_mode = 1;  // 2: the bound is given
  double lo = 0, hi = 0;
};

enum { kFirstColourIndex = 20, kSlots = 18 };

struct Model {
  std::vector<Call> calls;  // every call since "New", in order: what a chart file keeps
  Rgb slots[kSlots]{};      // colour slots of data sets and segments
  std::vector<Rgb> colours; // colour indexes from kFirstColourIndex on
  long background = -1;
  long foreground = -1;
  int type = 2, bar_type = 1, orientation = 1, three_d = 0;
  std::vector<std::vector<double>> lists;
  std::vector<SetLook> sets;
  std::vector<std::string> legend;
  std::string legend_title;
  std::string lines[3];   // 1 title, 2 subtitle
  double line_size[3]{};
  double line_y[3]{};
  double text_size = 20;  // tenths
  std::vector<int> segment_slots;
  std::string tick_labels[3];
  AxisScale scales[3];
};

// Applies one call to the model (and keeps it in `calls`); the result the
// entry answers (a colour index for 143, else 0).
long model_apply(Model &m, const Call &c);
Rgb model_colour(const Model &m, long index);

// The chart file text; see chart_model.cpp for the format.
std::string model_to_text(const Model &m);
// Rebuilds a model from a chart file's text; false when it is no chart file.
bool model_from_text(const std::string &text, Model &out);

// A part of a drawn chart a user may point at: a bar, a pie segment or a
// legend entry, with the text an image map shows for it.
struct Region {
  std::string shape;        // "rect" or "poly"
  std::vector<int> coords;  // rect: left, top, right, bottom; poly: x, y pairs
  std::string label;
};

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // palette indexes, row by row from the top
  std::vector<Rgb> palette;     // at most 256
  int transparent = -1;         // palette index shown as transparent, -1 none
  bool interlaced = false;      // rows stored in the four passes of an interlaced GIF
  std::vector<Region> regions;
};

Image model_draw(const Model &m, int width, int height, long transparent_colour);
// Writes a GIF87a file (GIF89a with a transparency block when one is asked).
bool gif_write(const std::string &path, const Image &image);
// Writes the chart as Encapsulated PostScript spanning x 150-2400 and
// y 862-2438 of its own space.
bool eps_write(const std::string &path, const Image &image);
// Writes the chart as a placeable Windows metafile of width x height
// logical units (96 an inch): the background and each run of one colour as
// filled rectangles.
bool wmf_write(const std::string &path, const Image &image);
// A Windows device context given by "WinDevice": the size of the bitmap
// selected into it, and the image copied onto it (false where there is no
// such device).
bool windc_size(int32_t dc, int *width, int *height);
bool windc_draw(int32_t dc, const Image &image);
// The image map of a drawn chart: an HTML map element named `name` with an
// area for each region.
std::string image_map_text(const Image &image, const std::string &name);
// Draws a text in the built-in 3x5 font, `scale` pixels a dot.
void draw_text(Image &img, int x, int y, const std::string &text, int scale, uint8_t colour);
int text_width(const std::string &text, int scale);

}  // namespace fw::chart
