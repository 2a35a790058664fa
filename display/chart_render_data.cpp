// Rendering, second half: the data lists read from literal sources and from
// fields, the data sets' appearance, the pie's segments and the axes; and the
// engine's values of chart codes and colours.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"

namespace fw::display {
namespace {

// Engine colour slot of colour index 0-15.
constexpr int kSlots[16] = {8, 4, 2, 6, 1, 5, 12, 16, 17, 13, 11, 15, 10, 14, 3, 7};
// Colour indexes of data sets when drawing for print.
constexpr int kPrintSequence[12] = {4, 11, 14, 13, 1, 3, 12, 2, 9, 5, 10, 7};
// Engine slots of pie segments.
constexpr int kPieSequence[12] = {1, 15, 3, 14, 4, 6, 10, 2, 13, 5, 11, 16};
constexpr const char *kSamples[] = {"10 20 40 50 80", "45 45 45 45 45", "90 80 50 40 20", "30 30 20 20 10"};
// Sent for a blank occurrence. Lists are separated by blanks, so an empty text would vanish and
// move the later values one place forward.
constexpr const char *kEmptyValue = ".000012312";
// Must stay identical to the text chart_render stores as a placeholder source, since it is
// recognised by comparison.
constexpr const char *kFakeSource = "fake/chart&+source%";

// The code is a chart code, not yet the engine's value; chart_step_pie converts it, for example 34
// to 0 and 37 to 3.
struct SegmentStyle {
  const char *name;
  int code;
};
constexpr SegmentStyle kSegmentStyles[] = {
    {"Normal", 34}, {"Explode", 35}, {"Prev", 36}, {"With Prev", 36}, {"Hidden", 37}};

// The match is exact, including case. Any other name, an empty one too, counts as "Normal".
int segment_style(const std::string &name) {
  for (const SegmentStyle &s : kSegmentStyles)
    if (name == s.name) return s.code;
  return 34;
}

int type_of(const chart_props *r) { return r->v[CR_CHART_TYPE].number; }

// The separator and start of a literal list ("=" first).
void literal_parts(const char *source, char *sep, const char **start) {
  // A punctuation mark or blank right after "=" becomes the separator: "=,1,2" splits "1,2" at
  // commas, while "=1 2" splits at blanks. This also takes in '-' and '.', so a list that begins
  // with a negative number needs its separator written first, as in "= -5 3".
  unsigned char c = static_cast<unsigned char>(source[1]);
  if (c && (std::ispunct(c) || c == ' ')) {
    *sep = static_cast<char>(c);
    *start = source + 2;
  } else {
    *sep = ' ';
    *start = source + 1;
  }
}

// A null pointer counts as blank.
bool blank(const char *s) {
  for (; s && *s; ++s)
    if (*s != ' ') return false;
  return true;
}

// Strips blanks only, not tabs; a text of nothing but blanks becomes empty.
std::string trimmed(const char *s) {
  std::string t = s ? s : "";
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

// Runs f with the box's screen current.
template <class F>
void on_screen(obj_box *box, F f) {
  // Field names are looked up while the chart's screen is current, and the previous screen is put
  // back once f returns.
  scr_record *was = exe_current_screen();
  if (box && box->screen) exe_set_current_screen(box->screen);
  f();
  exe_set_current_screen(was);
}

// The occurrences in use of a field of the chart's screen; data values come
// with empties replaced and amount formats stripped.
std::vector<std::string> field_values(obj_box *box, const char *name, int limit, bool data) {
  std::vector<std::string> out;
  on_screen(box, [&] {
    int n = sm_n_num_occurs(name);
    // A limit of 0 means every occurrence is read.
    if (limit > 0 && n > limit) n = limit;
    for (int i = 1; i <= n; ++i) {
      const char *text = sm_i_fptr(name, i);
      // A missing occurrence ends the reading; the values gathered so far are kept.
      if (!text) break;
      if (!data) {
        out.push_back(trimmed(text));
        continue;
      }
      if (blank(text)) {
        out.push_back(kEmptyValue);
        continue;
      }
      std::string value = text;
      // The strip call gets a writable, terminated copy of the text, and its result replaces the
      // value only when the call returns nonzero.
      std::vector<char> buf(value.begin(), value.end());
      buf.push_back('\0');
      if (sm_i_strip_amt_ptr(name, i, buf.data())) value = buf.data();
      out.push_back(trimmed(value.c_str()));
    }
  });
  return out;
}

// Empty elements keep their place: "a", "" and "b" joined by "|" give "a||b".
std::string join(const std::vector<std::string> &v, const char *sep) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
  return out;
}

// A source's texts one by one (labels, styles, tick labels).
std::vector<std::string> source_items(obj_box *box, const char *source) {
  std::vector<std::string> out;
  if (!source || !*source) return out;
  if (*source != '=') return field_values(box, source, 0, false);
  char sep;
  const char *p;
  literal_parts(source, &sep, &p);
  std::string item;
  for (; *p; ++p) {
    if (*p == sep) {
      // Runs of blanks count as one separator, but with any other separator an empty item is kept
      // so that later items stay in position: "=,a,,b" gives "a", "" and "b".
      if (sep != ' ' || !item.empty()) out.push_back(item);
      item.clear();
    } else {
      item += *p;
    }
  }
  // A separator at the very end adds no empty item.
  if (!item.empty()) out.push_back(item);
  return out;
}

// The x-axis maximum limits the values read by bar and high/low charts.
int read_limit(const chart_props *r) {
  // Only the first axis is consulted, and 0 stands for no limit, which is also the answer for an
  // empty or negative maximum. A maximum of "12" reads at most the first 12 occurrences; literal
  // lists are not cut.
  int t = type_of(r);
  if (t != CC_BAR && t != CC_HILO) return 0;
  const char *max = chart_text_at(r, CR_AXIS_MAXIMUM, 0);
  if (!*max) return 0;
  int n = chart_text_int(max);
  return n < 0 ? 0 : n;
}

// Builds "1 2 3" for n = 3.
std::string sequence_text(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? " " : "") + std::to_string(i);
  return s;
}

}  // namespace

// The mask keeps any index inside the table.
int chart_slot_of_index(int index) { return kSlots[index & 15]; }

// Reads the leading whole number and ignores what follows, so "12.7" gives 12.
int chart_text_int(const char *text) {
  if (!text) return 0;
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

double chart_text_real(const char *text) {
  if (!text) return 0;
  std::string s(text);
  // The program's decimal point may differ from '.', so it is replaced in a copy before strtod:
  // where it is a comma, "2,5" reads as 2.5.
  int dp = txt_decimal_point();
  for (char &c : s)
    if (c == dp) c = '.';
  return std::strtod(s.c_str(), nullptr);
}

// Counts the starts of runs of non-blanks, so extra blanks do not matter: " 10  20 " holds 2
// values.
int chart_count_values(const std::string &list) {
  int n = 0;
  bool in = false;
  for (char c : list) {
    if (c != ' ' && !in) ++n;
    in = c != ' ';
  }
  return n;
}

// Literal separators become blanks, so "=,1,2,3" gives "1 2 3". An empty literal item leaves only
// a second blank and is not counted as a value. The limit applies to field sources only.
std::string chart_source_text(obj_box *box, const char *source, int limit) {
  if (!source || !*source) return "";
  if (*source == '=') {
    char sep;
    const char *p;
    literal_parts(source, &sep, &p);
    std::string out(p);
    for (char &c : out)
      if (c == sep) c = ' ';
    return out;
  }
  if (std::strcmp(source, kFakeSource) == 0) return "";
  return join(field_values(box, source, limit, true), " ");
}

// Gathers one value list per data set, or an x list and a y list per set for XY charts, and sends
// them in a single Data call.
void chart_step_data(chart_props *r) {
  int t = type_of(r);
  int sets = chart_dataset_count(r);
  if (t == CC_PIE && sets > 1) sets = 1;
  int limit = read_limit(r);
  size_t sample = 0;
  bool samples = chart_run_mode() != 0;
  std::vector<std::string> lists;
  std::string previous_x;
  for (int i = 0; i < sets; ++i) {
    std::string y = chart_source_text(r->box, chart_text_at(r, CR_VALUE_SOURCE, i), limit);
    // Each sample list is used once, so a fifth empty set stays empty.
    if (y.find_first_not_of(' ') == std::string::npos && samples && sample < 4) y = kSamples[sample++];
    if (t == CC_XY) {
      std::string x = chart_source_text(r->box, chart_text_at(r, CR_X_VALUE_SOURCE, i), limit);
      if (x.find_first_not_of(' ') == std::string::npos) {
        int n = chart_count_values(y);
        // An XY set without x values borrows them: the first set counts 1, 2, 3 for y values "5 7
        // 9", and never fewer than two, while later sets repeat the x list of the set before.
        x = i == 0 ? sequence_text(n < 2 ? 2 : n) : previous_x;
      }
      previous_x = x;
      // The x list goes in just ahead of its y list, so two sets give four lists.
      lists.push_back(x);
    }
    lists.push_back(y);
  }
  // Despite its name the field holds the number of values in the first list, which chart_step_pie
  // uses as its number of segments. XY charts leave it alone.
  if (t != CC_XY) r->sets_drawn = lists.empty() ? 0 : chart_count_values(lists[0]);
  bool any = false;
  for (const std::string &l : lists) any = any || l.find_first_not_of(' ') != std::string::npos;
  // With nothing but blank lists no Data call is made, though the count above has been stored.
  if (!any) return;
  // The number of lists is known only at run time, so the arguments go in a vector and the result
  // is checked by hand. They point into lists, which must stay unchanged until the call is done.
  std::vector<chart_arg> args{ca(static_cast<long>(lists.size()))};
  for (const std::string &l : lists) args.push_back(ca_text(l.c_str()));
  int rc = chart_engine_invoke(CHO_DATA, args.data(), static_cast<int>(args.size()));
  chart_check_result(rc, "Data");
}

void chart_step_data_appearance(chart_props *r, bool print) {
  int t = type_of(r);
  int sets = chart_dataset_count(r);
  for (int i = 0; i < sets; ++i) {
    int colour = chart_number_at(r, CR_DATA_BASIC_COLOR, i);
    // For the screen the colour is decoded like a foreground attribute: 0x84 gives 4 + 8 = 12,
    // which is slot 10. For print the set's position picks the colour instead, starting again
    // after twelve sets.
    int index = print ? kPrintSequence[i % 12] : ((colour & 7) + ((colour & 0x80) ? 8 : 0));
    int style = chart_number_at(r, t == CC_XY ? CR_XY_STYLE : CR_BAR_STYLE, i);
    bool lined = style == CC_STYLE_LINE || style == CC_STYLE_TREND || style == CC_STYLE_CURVE;
    const char *w = chart_text_at(r, CR_LINE_WIDTH, i);
    // Only line, trend and curve styles have a width, 1 when none is given; other styles send 0.
    int width = lined ? (*w ? chart_text_int(w) : 1) : 0;
    int marker = chart_number_at(r, CR_POINT_MARKER, i);
    // Point style with no marker chosen is given a dot.
    if (style == CC_STYLE_POINT && marker == CC_MARKER_NONE) marker = CC_MARKER_DOT;
    chart_call(CHO_DATA_APPEAR, "DataAppear",
               {ca(i + 1), ca(chart_engine_code(chart_number_at(r, CR_Y_AXIS, i))), ca(chart_engine_code(style)),
                ca(kSlots[index & 15]), ca(0), ca(width), ca(chart_engine_code(chart_number_at(r, CR_LINE_STYLE, i))),
                ca(0), ca(chart_engine_code(marker))});
  }
  double size;
  // The limit is lower than in chart_step_legend: a size of 0.25 is used as it is here but raised
  // to 0.3 there.
  if (chart_legend_sizes(r, &size, 0.21)) {
    chart_call(CHO_TEXT_SIZE, "TextSize/Legend", {ca_real(size * 10)});
    std::vector<std::string> texts;
    for (int i = 0; i < sets; ++i) {
      // An XY chart gets an empty text between legends, so sets A and B send three texts: "A", ""
      // and "B".
      if (t == CC_XY && i) texts.push_back("");
      texts.push_back(chart_text_at(r, CR_LEGEND, i));
    }
    std::vector<chart_arg> args{ca(static_cast<long>(texts.size()))};
    for (const std::string &s : texts) args.push_back(ca_text(s.c_str()));
    int rc = chart_engine_invoke(CHO_LEGEND, args.data(), static_cast<int>(args.size()));
    chart_check_result(rc, t == CC_XY ? "Legend/XY" : "Legend");
    chart_call(CHO_TEXT_SIZE, "TextSize/reinit", {ca_real(r->text_size)});
  }
  if (t == CC_BAR || t == CC_HILO)
    for (int i = 0; i < sets; ++i)
      chart_call(CHO_DATA_VALUES, "DataValues",
                 {ca(i + 1), ca(chart_engine_code(chart_number_at(r, CR_DATA_VALUE_LOCATION, i)))});
  if (r->v[CR_CHART_3D].number == CC_3D_YES) {
    const char *h = chart_text_at(r, CR_HORIZ_ROTATION, 0);
    const char *v = chart_text_at(r, CR_VERT_ROTATION, 0);
    int hr = chart_text_int(h);
    // A rotation that was entered but reads as 0 is sent as 1; an empty one stays 0.
    if (*h && hr == 0) hr = 1;
    // The engine gets the complement of the vertical rotation, so "30" becomes 60. An entered 90
    // would give 0 and is sent as 1, and 90 is lowered to 89 when no horizontal rotation is given.
    int vr = 90 - chart_text_int(v);
    if (vr == 0 && *v) vr = 1;
    if (vr == 90 && !*h) vr = 89;
    // Depth is in tenths and at least 1, so "0.04", which rounds to 0, is sent as 1.
    long depth = std::lround(chart_text_real(chart_text_at(r, CR_DEPTH, 0)) * 10);
    chart_call(CHO_3D_APPEAR, "3dAppear", {ca(hr), ca(vr), ca(depth < 1 ? 1 : depth)});
  }
}

// Segment i of n: the pie sequence, except that among the last six segments
// of a pie of more than twelve the colours shift by six, so that the last
// segment does not repeat the first one's colour.
int chart_pie_slot(int i, int n) {
  // With n = 13 the last segment, i = 12, takes entry 18 % 12 = 6, slot 10, where the plain
  // sequence would give slot 1 again.
  int rest = n % 12;
  if (i >= 12 && i >= n - 6 && rest >= 1 && rest <= 6) return kPieSequence[(i + 6) % 12];
  return kPieSequence[i % 12];
}

void chart_step_pie(chart_props *r) {
  std::vector<std::string> labels = source_items(r->box, chart_text_at(r, CR_SEG_LABEL_SOURCE, 0));
  // The engine takes all labels as one text separated by "|".
  chart_call(CHO_PIE_LABELS, "PieCharLabels", {ca_text(join(labels, "|").c_str())});
  chart_call(CHO_PIE_LABEL_TYPE, "PieLabelType",
             {ca(chart_engine_code(r->v[CR_SEG_LABEL_LOCATION].number)),
              ca(chart_engine_code(r->v[CR_SEG_VALUE_LOCATION].number)),
              ca(chart_engine_code(r->v[CR_SEG_PERCENT_LOCATION].number))});
  // Positions are sent in tenths, but the diameter is multiplied by 5, giving the radius in
  // tenths: "40" becomes 200.
  chart_call(CHO_PIE_APPEAR, "PieAppear",
             {ca(std::lround(chart_text_real(chart_text_at(r, CR_PIE_X_POSITION, 0)) * 10)),
              ca(std::lround(chart_text_real(chart_text_at(r, CR_PIE_Y_POSITION, 0)) * 10)),
              ca(std::lround(chart_text_real(chart_text_at(r, CR_PIE_DIAMETER, 0)) * 5)),
              ca(chart_text_int(chart_text_at(r, CR_PIE_START_ANGLE, 0))),
              ca(chart_engine_code(r->v[CR_PIE_DIRECTION].number)), ca(1), ca(1)});
  if (r->v[CR_CHART_3D].number == CC_3D_YES)
    chart_call(CHO_3D_PIE, "3dPie",
               {ca(chart_text_int(chart_text_at(r, CR_VERT_ROTATION, 0))),
                ca(std::lround(chart_text_real(chart_text_at(r, CR_DEPTH, 0)) * 10))});
  std::vector<std::string> styles = source_items(r->box, chart_text_at(r, CR_SEG_STYLE_SOURCE, 0));
  // The count comes from chart_step_data, which must have run on this same record.
  int n = r->sets_drawn;
  for (int i = 0; i < n; ++i) {
    // Segments beyond the end of the style list are drawn as normal.
    int style = i < static_cast<int>(styles.size()) ? segment_style(styles[i]) : 34;
    chart_call(CHO_PIE_SEGMENT, "PieSegment",
               {ca(i + 1), ca(chart_pie_slot(i, n)), ca(0), ca(0), ca(chart_engine_code(style))});
  }
}

// Sends the whole set of axis calls for each axis in turn, in the colour that chart_step_colours
// left in r->fg_index.
void chart_step_axes(chart_props *r) {
  for (int a = 0; a < CHART_AXES; ++a) {
    chart_call(CHO_AXIS_LABEL, "AxisLabel",
               {ca(a), ca_text(chart_text_at(r, CR_AXIS_LABEL, a)),
                ca(chart_engine_code(chart_number_at(r, CR_AXIS_LABEL_LOCATION, a)))});
    int scale = chart_number_at(r, CR_AXIS_SCALE, a);
    chart_call(CHO_AXIS_TYPE, "AxisType", {ca(a), ca(chart_engine_code(scale))});
    const char *lo = chart_text_at(r, CR_AXIS_MINIMUM, a);
    const char *hi = chart_text_at(r, CR_AXIS_MAXIMUM, a);
    double lov = chart_text_real(lo), hiv = chart_text_real(hi);
    bool linear = scale == 72;
    // Mode 2 makes the given limit count and mode 1 does not. Under any scale code but 72 a limit
    // must also be above zero, so a minimum of "0" gives mode 2 with code 72 and mode 1 with the
    // others.
    int lo_mode = *lo && (linear || lov > 0) ? 2 : 1;
    int hi_mode = *hi && (linear || hiv > 0) ? 2 : 1;
    chart_call(CHO_AXIS_SCALE, "AxisScale",
               {ca(a), ca(lo_mode), ca(hi_mode), ca_real(static_cast<float>(lov)), ca_real(static_cast<float>(hiv))});
    chart_call(CHO_AXIS_APPEAR, "AxisAppear",
               {ca(a), ca(chart_engine_code(chart_number_at(r, CR_AXIS_LOCATION, a))), ca(r->fg_index), ca(1)});
    chart_call(CHO_TICK_MARK, "TickMark",
               {ca(a), ca(0), ca(0), ca(0),
                ca_real(static_cast<float>(chart_text_real(chart_text_at(r, CR_TICK_MAJOR_INCREMENT, a)))),
                ca_real(static_cast<float>(chart_text_real(chart_text_at(r, CR_TICK_MINOR_INCREMENT, a)))),
                ca(chart_engine_code(chart_number_at(r, CR_TICK_STYLE, a))),
                ca(chart_engine_code(chart_number_at(r, CR_TICK_GRID_STYLE, a))), ca(r->fg_index),
                ca(chart_text_int(chart_text_at(r, CR_TICK_WIDTH, a)))});
    chart_call(CHO_TICK_NUM_FORMAT, "TickLabelNumericFormat", {ca(a), ca(0), ca(12312), ca(0), ca_text(""), ca_text("")});
    const char *source = chart_text_at(r, CR_TICK_LABEL_SOURCE, a);
    if (*source) {
      // The joined text needs a name of its own here because the argument only points to it.
      std::string labels = join(source_items(r->box, source), "|");
      chart_call(CHO_TICK_CHARS, "TickLabelChar", {ca(a), ca(0), ca_text(labels.c_str())});
      // Type 2 goes with the label texts just sent; axes without a label source use type 1.
      chart_call(CHO_TICK_TYPE, "TickLabelType", {ca(a), ca(0), ca(2)});
    } else {
      chart_call(CHO_TICK_TYPE, "TickLabelType", {ca(a), ca(0), ca(1)});
    }
  }
}

}  // namespace fw::display

// Several codes share an engine value, for example 1 and 12 both give 2, so the result cannot be
// turned back into a code.
extern "C" int chart_engine_code(int code) {
  // Chart code -> engine value; codes not listed give -1.
  static const int kPairs[][2] = {
      {1, 2},   {2, 1},   {3, 3},   {4, 4},   {11, 1},  {12, 2},  {13, 3},  {14, 4},  {15, 5},  {16, 6},
      {17, 2},  {18, 1},  {19, 0},  {20, 1},  {32, 1},  {33, 2},  {21, 0},  {22, 1},  {23, 2},  {24, 3},
      {25, 0},  {26, 1},  {27, 2},  {28, 3},  {29, 0},  {30, 1},  {31, 2},  {34, 0},  {35, 1},  {36, 2},
      {37, 3},  {38, 1},  {39, 2},  {40, 3},  {41, 4},  {42, 5},  {43, 6},  {64, 1},  {65, 2},  {66, 0},
      {67, 1},  {68, 2},  {72, 1},  {73, 2},  {74, 3},  {75, 0},  {76, 2},  {77, 1},  {78, 3},  {69, 2},
      {70, 1},  {71, 3},  {79, 0},  {80, 2},  {81, 1},  {82, 3},  {83, 0},  {84, 1},  {85, 2},  {86, 3},
      {90, 0},  {91, 2},  {92, 1},  {93, 1},  {94, 2},  {95, 3},  {98, 1},  {97, 2},  {96, 3},  {99, 1},
      {100, 2}, {101, 3}, {104, 1}, {103, 2}, {102, 3}};
  // Two runs of consecutive codes are worked out by subtraction, so 47 gives 3 and 63 gives 13;
  // the table holds none of them.
  if (code >= 44 && code <= 49) return code - 44;
  if (code >= 50 && code <= 63) return code - 50;
  for (const auto &p : kPairs)
    if (p[0] == code) return p[1];
  return -1;
}
