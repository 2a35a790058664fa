// Drawing a chart model into an image: background, titles, plot area with
// axes and ticks, bars, lines, points and areas in their sets' colours, pie
// segments, and the legend. Texts use a small built-in 3x5 font.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

// Turns a chart model into an image of palette indexes. model_draw lays down the background, then
// the titles, then either the pie or the plot, and the legend last, so later parts paint over
// earlier ones. For a plot, value_range must fill in the Plot before draw_series and draw_axes
// turn values into pixels with it. Colours become indexes through pen, which adds to the image's
// palette, and shapes reach the pixels through fill and dot, which clip at the image's edges.
// Bars, points, segments and legend entries also append a region for the image map as they are
// drawn.
constexpr double kPi = 3.14159265358979323846;

// Engine styles of data sets.
enum { S_BAR = 1, S_LINE = 2, S_POINT = 3, S_TREND = 4, S_CURVE = 5, S_AREA = 6 };
// Engine chart types.
enum { T_PIE = 2, T_BAR = 1, T_XY = 3, T_HILO = 4 };

// Glyphs of the 3x5 font: five rows of three bits, the top row first.
struct Glyph {
  char c;
  // Fifteen bits: the top row sits in bits 14 to 12 and the left dot is the high bit of its row.
  // '1' has the rows 2, 6, 2, 2, 7, which pack to 0x2C97.
  uint16_t bits;
};
#define G(c, a, b, d, e, f) {c, static_cast<uint16_t>((a << 12) | (b << 9) | (d << 6) | (e << 3) | f)}
constexpr Glyph kFont[] = {
    G('0', 7, 5, 5, 5, 7), G('1', 2, 6, 2, 2, 7), G('2', 7, 1, 7, 4, 7), G('3', 7, 1, 7, 1, 7),
    G('4', 5, 5, 7, 1, 1), G('5', 7, 4, 7, 1, 7), G('6', 7, 4, 7, 5, 7), G('7', 7, 1, 2, 2, 2),
    G('8', 7, 5, 7, 5, 7), G('9', 7, 5, 7, 1, 7), G('A', 2, 5, 7, 5, 5), G('B', 6, 5, 6, 5, 6),
    G('C', 3, 4, 4, 4, 3), G('D', 6, 5, 5, 5, 6), G('E', 7, 4, 6, 4, 7), G('F', 7, 4, 6, 4, 4),
    G('G', 3, 4, 5, 5, 3), G('H', 5, 5, 7, 5, 5), G('I', 7, 2, 2, 2, 7), G('J', 1, 1, 1, 5, 2),
    G('K', 5, 5, 6, 5, 5), G('L', 4, 4, 4, 4, 7), G('M', 5, 7, 7, 5, 5), G('N', 6, 5, 5, 5, 5),
    G('O', 2, 5, 5, 5, 2), G('P', 6, 5, 6, 4, 4), G('Q', 2, 5, 5, 6, 3), G('R', 6, 5, 6, 5, 5),
    G('S', 3, 4, 2, 1, 6), G('T', 7, 2, 2, 2, 2), G('U', 5, 5, 5, 5, 7), G('V', 5, 5, 5, 5, 2),
    G('W', 5, 5, 7, 7, 5), G('X', 5, 5, 2, 5, 5), G('Y', 5, 5, 2, 2, 2), G('Z', 7, 1, 2, 4, 7),
    G('.', 0, 0, 0, 0, 2), G('-', 0, 0, 7, 0, 0), G('+', 0, 2, 7, 2, 0), G('%', 5, 1, 2, 4, 5),
    G('/', 1, 1, 2, 4, 4), G(':', 0, 2, 0, 2, 0), G(',', 0, 0, 0, 2, 4), G('(', 2, 4, 4, 4, 2),
    G(')', 2, 1, 1, 1, 2), G('=', 0, 7, 0, 7, 0), G('|', 2, 2, 2, 2, 2), G('?', 7, 1, 2, 0, 2),
    G('\'', 2, 2, 0, 0, 0), G('!', 2, 2, 2, 0, 2), G('_', 0, 0, 0, 0, 7), G('*', 5, 2, 7, 2, 5)};
#undef G

// Lower case shares the capitals' glyphs, and a character without a glyph is shown as '?'. The '?'
// entry must stay in kFont, or the call at the end would recurse without end.
uint16_t glyph(char c) {
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c == ' ') return 0;
  for (const Glyph &g : kFont)
    if (g.c == c) return g.bits;
  return glyph('?');
}

// The image's palette grows as colours are asked for.
uint8_t pen(Image &img, Rgb c) {
  for (size_t i = 0; i < img.palette.size(); ++i)
    if (img.palette[i] == c) return static_cast<uint8_t>(i);
  // Indexes are stored in one byte, so a full palette cannot grow; further colours fall back to
  // index 0, the background in an image from model_draw.
  if (img.palette.size() >= 256) return 0;
  img.palette.push_back(c);
  return static_cast<uint8_t>(img.palette.size() - 1);
}

void dot(Image &img, int x, int y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < img.width && y < img.height) img.pixels[static_cast<size_t>(y) * img.width + x] = c;
}

// Both corners are included and may come in either order, so equal corners paint one pixel. Bars
// rely on this, as they may run up or down from the zero line.
void fill(Image &img, int x0, int y0, int x1, int y1, uint8_t c) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = std::max(0, y0); y <= std::min(img.height - 1, y1); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.width - 1, x1); ++x) img.pixels[static_cast<size_t>(y) * img.width + x] = c;
}

// Bresenham's line, stamping a square at each step. The square's side is odd: widths 1 and 2 give
// one pixel, 3 and 4 give three.
void line(Image &img, int x0, int y0, int x1, int y1, uint8_t c, int width) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
  int half = std::max(0, width - 1) / 2;
  for (;;) {
    fill(img, x0 - half, y0 - half, x0 + half, y0 + half, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once before either coordinate moves, so that one step can go both sideways and down;
    // the second test must not see the err changed by the first.
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

std::string number_text(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Empty pieces are kept so that positions still match categories: "a||b" gives "a", "" and "b". An
// empty string gives one empty piece, not none.
std::vector<std::string> split_bars(const std::string &s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == '|') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

// The plot's frame in pixels and the values its edges stand for. Both ranges must have a width
// above 0, as the conversions divide by it. With values 0 to 10 between top 96 and bottom 408, the
// value 5 lands on row 252. Values beyond the range land outside the frame.
struct Plot {
  int left, right, top, bottom;
  double lo, hi;    // value range of the y axis
  double xlo, xhi;  // XY plots: the x range
  int y_of(double v) const {
    double f = (v - lo) / (hi - lo);
    return bottom - static_cast<int>(std::lround(f * (bottom - top)));
  }
  int x_of(double v) const {
    double f = (v - xlo) / (xhi - xlo);
    return left + static_cast<int>(std::lround(f * (right - left)));
  }
};

// The size is in thousandths of the image's height, shared among the font's five rows: 20 at a
// height of 480 is 9.6 pixels, or 1.92 a dot, rounded to 2.
int text_scale(double tenths, int height) { return std::max(1, static_cast<int>(std::lround(tenths * height / 1000.0 / 5))); }

// The lists that carry values (the y lists of an XY plot).
std::vector<const std::vector<double> *> value_lists(const Model &m) {
  std::vector<const std::vector<double> *> out;
  // An XY plot's lists come in pairs, x values at even places and y values at odd ones. The
  // pointers lead into the model, so they hold only while its lists are unchanged.
  for (size_t i = 0; i < m.lists.size(); ++i)
    if (m.type != T_XY || i % 2 == 1) out.push_back(&m.lists[i]);
  return out;
}

void value_range(const Model &m, Plot &p) {
  double lo = 0, hi = 0;
  bool first = true;
  for (const auto *l : value_lists(m))
    for (double v : *l) {
      if (first) lo = hi = v, first = false;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  // The range reaches down to 0 at least, so bars of positive values start from a true zero.
  // Bounds given by the model come after this and override it.
  lo = std::min(lo, 0.0);
  const AxisScale &s = m.scales[1];
  if (s.lo_mode == 2) lo = s.lo;
  if (s.hi_mode == 2) hi = s.hi;
  // Equal or reversed bounds are replaced by a range of 1, which also serves a chart without
  // values: it gets 0 to 1.
  if (hi <= lo) hi = lo + 1;
  p.lo = lo;
  p.hi = hi;
  p.xlo = 0;
  p.xhi = 1;
  if (m.type == T_XY) {
    first = true;
    // Only the x lists count here, and unlike the y range this one is not stretched to take in 0.
    for (size_t i = 0; i < m.lists.size(); i += 2)
      for (double v : m.lists[i]) {
        if (first) p.xlo = p.xhi = v, first = false;
        p.xlo = std::min(p.xlo, v);
        p.xhi = std::max(p.xhi, v);
      }
    if (p.xhi <= p.xlo) p.xhi = p.xlo + 1;
  }
}

// What an image map says of a value: the set's legend text, the category's
// tick label and the value.
std::string value_label(const Model &m, size_t set, size_t category, double v) {
  std::string out;
  // An XY plot's legend has extra texts between its sets, so the set number does not index it and
  // the name is left out.
  if (m.type != T_XY && set < m.legend.size() && !m.legend[set].empty()) out = m.legend[set] + " ";
  std::vector<std::string> ticks = split_bars(m.tick_labels[0]);
  if (!m.tick_labels[0].empty() && category < ticks.size() && !ticks[category].empty()) out += ticks[category] + " ";
  return out + number_text(v);
}

// Puts the corners in the left, top, right, bottom order a region needs; a bar's value end may be
// above or below its zero end.
void add_rect(Image &img, int x0, int y0, int x1, int y1, const std::string &label) {
  img.regions.push_back(Region{"rect", {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)}, label});
}

Rgb set_colour(const Model &m, size_t set) {
  return set < m.sets.size() ? model_colour(m, m.sets[set].slot) : model_colour(m, 1);
}

void draw_axes(Image &img, const Model &m, const Plot &p, uint8_t fg) {
  line(img, p.left, p.top, p.left, p.bottom, fg, 1);
  line(img, p.left, p.bottom, p.right, p.bottom, fg, 1);
  for (int k = 0; k <= 4; ++k) {
    // Five ticks split the range evenly: 0 to 10 gives 0, 2.5, 5, 7.5 and 10.
    double v = p.lo + (p.hi - p.lo) * k / 4;
    int y = p.y_of(v);
    line(img, p.left - 3, y, p.left, y, fg, 1);
    std::string t = number_text(v);
    draw_text(img, p.left - 5 - text_width(t, 1), y - 2, t, 1, fg);
  }
  std::vector<std::string> labels = split_bars(m.tick_labels[0]);
  size_t categories = 0;
  for (const auto *l : value_lists(m)) categories = std::max(categories, l->size());
  // Leaves before the division by the number of categories; XY plots have no categories to mark.
  if (m.type == T_XY || categories == 0) return;
  int group = (p.right - p.left) / static_cast<int>(categories);
  for (size_t c = 0; c < categories; ++c) {
    // The same middle of the group as x_at in draw_series, so that ticks stand under their points;
    // change both together.
    int x = p.left + static_cast<int>(c) * group + group / 2;
    line(img, x, p.bottom, x, p.bottom + 3, fg, 1);
    if (c < labels.size() && !m.tick_labels[0].empty())
      draw_text(img, x - text_width(labels[c], 1) / 2, p.bottom + 5, labels[c], 1, fg);
  }
}

void draw_series(Image &img, const Model &m, const Plot &p) {
  auto lists = value_lists(m);
  size_t categories = 0, bars = 0;
  for (size_t s = 0; s < lists.size(); ++s) {
    categories = std::max(categories, lists[s]->size());
    // Bars are counted before drawing because their width depends on how many share a group. A
    // list without a look counts as a bar, as it does when its style is chosen below.
    if (m.type != T_XY && (s >= m.sets.size() || m.sets[s].style == S_BAR)) ++bars;
  }
  if (categories == 0) return;
  int group = std::max(1, (p.right - p.left) / static_cast<int>(categories));
  // Bars share eight tenths of a group: a group of 105 pixels with two bar sets gives 84 / 2 = 42
  // each.
  int bar_w = bars ? std::max(1, group * 8 / 10 / static_cast<int>(bars)) : 0;
  // A given range may leave out 0; the clamp then starts bars and areas at the nearer edge, for 10
  // to 50 the bottom one.
  int zero = p.y_of(std::clamp(0.0, p.lo, p.hi));
  // Counts bar sets only, so a line set between two bar sets leaves no gap in the group.
  size_t bar_no = 0;
  for (size_t s = 0; s < lists.size(); ++s) {
    const std::vector<double> &vals = *lists[s];
    uint8_t c = pen(img, set_colour(m, s));
    int style = s < m.sets.size() ? m.sets[s].style : S_BAR;
    int width = s < m.sets.size() ? std::max(1, m.sets[s].width) : 1;
    auto x_at = [&](size_t k) {
      if (m.type == T_XY) {
        const std::vector<double> &xs = m.lists[s * 2];
        // The y list numbered s is paired with list 2s for its x values. Where that list is
        // shorter, the missing values are taken as the position counted from 1.
        return p.x_of(k < xs.size() ? xs[k] : static_cast<double>(k + 1));
      }
      return p.left + static_cast<int>(k) * group + group / 2;
    };
    if (m.type != T_XY && style == S_BAR) {
      for (size_t k = 0; k < vals.size(); ++k) {
        int x = p.left + static_cast<int>(k) * group + group / 10 + static_cast<int>(bar_no) * bar_w;
        // The right edge stops at bar_w - 2, which leaves one pixel free before the next bar.
        fill(img, x, zero, x + bar_w - 2, p.y_of(vals[k]), c);
        add_rect(img, x, zero, x + bar_w - 2, p.y_of(vals[k]), value_label(m, s, k, vals[k]));
      }
      ++bar_no;
      continue;
    }
    for (size_t k = 0; k < vals.size(); ++k) {
      int x = x_at(k), y = p.y_of(vals[k]);
      add_rect(img, x - 2, y - 2, x + 2, y + 2, value_label(m, s, k, vals[k]));
      if (style == S_POINT) {
        fill(img, x - 2, y - 2, x + 2, y + 2, c);
        continue;
      }
      if (k + 1 < vals.size()) {
        int x1 = x_at(k + 1), y1 = p.y_of(vals[k + 1]);
        if (style == S_AREA)
          for (int xx = std::min(x, x1); xx <= std::max(x, x1); ++xx) {
            // Areas are filled column by column, with the height interpolated between two
            // neighbouring points; the test avoids dividing by zero when both share a column.
            double f = x1 == x ? 0 : static_cast<double>(xx - x) / (x1 - x);
            fill(img, xx, zero, xx, y + static_cast<int>(std::lround(f * (y1 - y))), c);
          }
        else
          line(img, x, y, x1, y1, c, width);
      }
    }
  }
}

void draw_pie(Image &img, const Model &m, double cx_v, double cy_v, double diameter_v) {
  if (m.lists.empty()) return;
  const std::vector<double> &vals = m.lists[0];
  double total = 0;
  for (double v : vals) total += std::max(0.0, v);
  // Negative values count as nothing, and without a positive total there are no shares to divide
  // by.
  if (total <= 0) return;
  // The place is in thousandths of the image, with y counted from the bottom. The defaults of
  // pie_place, 500, 500 and 150, give centre 320, 240 and radius 72 in a 640 x 480 image.
  int cx = static_cast<int>(cx_v * img.width / 1000), cy = img.height - static_cast<int>(cy_v * img.height / 1000);
  int radius = std::max(2, static_cast<int>(diameter_v * std::min(img.width, img.height) / 1000));
  std::vector<uint8_t> pens;
  for (size_t i = 0; i < vals.size(); ++i)
    pens.push_back(pen(img, model_colour(m, i < m.segment_slots.size() ? m.segment_slots[i] : 1)));
  // Each segment's area: the centre and points along its arc.
  double from = 0;
  for (size_t i = 0; i < vals.size(); ++i) {
    const double to = from + std::max(0.0, vals[i]) / total;
    std::vector<int> coords = {cx, cy};
    // One step for each ten degrees begun: a quarter takes 9 steps, so 10 arc points after the
    // centre. A segment with no share still gets one step.
    const int steps = std::max(1, static_cast<int>(std::ceil((to - from) * 36)));
    for (int k = 0; k <= steps; ++k) {
      const double a = 2 * kPi * (from + (to - from) * k / steps);
      coords.push_back(cx + static_cast<int>(std::lround(radius * std::cos(a))));
      coords.push_back(cy - static_cast<int>(std::lround(radius * std::sin(a))));
    }
    std::string label = i < m.legend.size() && !m.legend[i].empty() ? m.legend[i] + " " : "";
    img.regions.push_back(Region{"poly", coords, label + number_text(vals[i])});
    from = to;
  }
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      int dx = x - cx, dy = cy - y;
      if (dx * dx + dy * dy > radius * radius) continue;
      double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) / (2 * kPi);
      // Brings the angle into 0 to 1 turn, counted anticlockwise from the right as in the outlines
      // above: straight down is -0.25 and becomes 0.75.
      if (a < 0) a += 1;
      double acc = 0;
      for (size_t i = 0; i < vals.size(); ++i) {
        acc += std::max(0.0, vals[i]) / total;
        // The shares may add up to slightly under 1 through rounding, so the last segment takes
        // whatever is left.
        if (a <= acc || i + 1 == vals.size()) {
          dot(img, x, y, pens[i]);
          break;
        }
      }
    }
}

// The pie's place: the last "PieAppear" call, else the middle.
void pie_place(const Model &m, double *x, double *y, double *d) {
  *x = 500, *y = 500, *d = 150;
  for (const Call &c : m.calls)
    if (c.ordinal == CHO_PIE_APPEAR && c.args.size() >= 3) {
      *x = c.args[0].number();
      *y = c.args[1].number();
      *d = c.args[2].number();
    }
}

void draw_legend(Image &img, const Model &m, int left, uint8_t fg) {
  int y = img.height / 5;
  if (!m.legend_title.empty()) {
    draw_text(img, left, y, m.legend_title, 1, fg);
    y += 10;
  }
  size_t set = 0;
  for (size_t i = 0; i < m.legend.size(); ++i) {
    if (m.type == T_XY && i % 2 == 1) continue;  // the empty texts between an XY plot's sets
    if (m.legend[i].empty()) {
      // An empty text takes no row but still counts as a set, which keeps the later entries on
      // their own sets' colours.
      ++set;
      continue;
    }
    uint8_t c = pen(img, m.type == T_PIE ? model_colour(m, i < m.segment_slots.size() ? m.segment_slots[i] : 1)
                                          : set_colour(m, set));
    fill(img, left, y, left + 5, y + 5, c);
    draw_text(img, left + 9, y, m.legend[i], 1, fg);
    add_rect(img, left, y, left + 9 + text_width(m.legend[i], 1), y + 5, m.legend[i]);
    y += 10;
    ++set;
  }
}

}  // namespace

// Each character takes four dots, three of glyph and one of gap, and the last gap is counted too:
// two characters at scale 2 are 16 wide.
int text_width(const std::string &text, int scale) { return static_cast<int>(text.size()) * 4 * scale; }

void draw_text(Image &img, int x, int y, const std::string &text, int scale, uint8_t colour) {
  for (char ch : text) {
    uint16_t g = glyph(ch);
    // The position is the text's top left corner. Row 0, column 0 tests bit 14, and row 4, column
    // 2 tests bit 0.
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (g & (1 << ((4 - row) * 3 + (2 - col))))
          fill(img, x + col * scale, y + row * scale, x + col * scale + scale - 1, y + row * scale + scale - 1, colour);
    x += 4 * scale;
  }
}

Image model_draw(const Model &m, int width, int height, long transparent_colour) {
  Image img;
  img.width = width;
  img.height = height;
  img.pixels.assign(static_cast<size_t>(width) * height, 0);
  // Must be the first pen call: the pixels were all set to 0, and this makes index 0 the
  // background colour.
  pen(img, m.background >= 0 ? model_colour(m, m.background) : Rgb{255, 255, 255});
  uint8_t fg = pen(img, m.foreground >= 0 ? model_colour(m, m.foreground) : Rgb{0, 0, 0});
  if (transparent_colour >= 0) img.transparent = pen(img, model_colour(m, transparent_colour));
  for (int k = 1; k <= 2; ++k) {
    if (m.lines[k].empty()) continue;
    int scale = text_scale(m.line_size[k], height);
    // The height is given in thousandths from the bottom and marks the text's top: 900 at a height
    // of 480 gives row 48.
    int y = height - static_cast<int>(m.line_y[k] * height / 1000);
    draw_text(img, (width - text_width(m.lines[k], scale)) / 2, y, m.lines[k], scale, fg);
  }
  bool legend = false;  // a legend of empty texts takes no room
  for (const std::string &t : m.legend) legend = legend || !t.empty();
  if (m.type == T_PIE) {
    double x, y, d;
    pie_place(m, &x, &y, &d);
    draw_pie(img, m, x, y, d);
  } else {
    Plot p{};
    p.left = width * 12 / 100;
    p.right = legend ? width * 75 / 100 : width * 94 / 100;
    p.top = height * 20 / 100;
    p.bottom = height * 85 / 100;
    value_range(m, p);
    // Series come before the axes so that bars and areas do not cover the axis lines.
    draw_series(img, m, p);
    draw_axes(img, m, p, fg);
  }
  if (legend) draw_legend(img, m, width * 78 / 100, fg);
  return img;
}

}  // namespace fw::chart
