// The chart model: calls applied to it, and the chart file.
//
// A chart file is text: the line "fwchart 1", then one line per call of the
// chart in the order they came, the ordinal followed by its arguments
// separated by blanks. An integer is written as it is, a real as "~" and its
// value, a text in double quotes with \" \\ \n and \r escaped. Reading a file
// replays its calls into a new model, so a chart read back draws as the one
// saved.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

// Splits on any whitespace. A word that is not a number counts as 0 and trailing characters are
// dropped, so "3 x 4.5kg" gives 3, 0 and 4.5.
std::vector<double> numbers_of(const std::string &text) {
  std::vector<double> out;
  std::istringstream in(text);
  std::string word;
  while (in >> word) out.push_back(std::strtod(word.c_str(), nullptr));
  return out;
}

// An argument the call lacks reads as 0 here and in arg_num, and as empty text in arg_text, so
// model_apply can take arguments by position from a call of any length.
long arg_int(const Call &c, size_t k) { return k < c.args.size() ? static_cast<long>(c.args[k].number()) : 0; }
double arg_num(const Call &c, size_t k) { return k < c.args.size() ? c.args[k].number() : 0; }
std::string arg_text(const Call &c, size_t k) { return k < c.args.size() ? c.args[k].s : ""; }

// Set numbers count from 1, and anything lower lands on the first set. Naming set 3 first also
// creates sets 1 and 2 with default looks. The reference holds only until the list grows again.
SetLook &set_at(Model &m, long number) {
  size_t i = number < 1 ? 0 : static_cast<size_t>(number - 1);
  if (m.sets.size() <= i) m.sets.resize(i + 1);
  return m.sets[i];
}

// Must stay the inverse of the text branch of read_arg. Line breaks have to be escaped because
// model_from_text cuts the file into lines before it looks at quotes.
std::string quoted(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out + "\"";
}

// Needs p inside the line, and on success leaves it just past the argument. False means an
// unclosed quote or a malformed number.
bool read_arg(const std::string &line, size_t &p, Arg &a) {
  if (line[p] == '"') {
    a.kind = CA_TEXT;
    for (++p; p < line.size() && line[p] != '"'; ++p) {
      char c = line[p];
      if (c == '\\' && p + 1 < line.size()) {
        c = line[++p];
        // Any escaped character other than n and r stands for itself, which covers the quote and
        // the backslash.
        c = c == 'n' ? '\n' : c == 'r' ? '\r' : c;
      }
      a.s += c;
    }
    if (p >= line.size()) return false;
    ++p;
    return true;
  }
  // A number runs to the next blank: in "12 ~0.5" from 0 the word is "12" and p becomes 2, the
  // blank that the caller skips.
  size_t end = line.find(' ', p);
  std::string word = line.substr(p, end == std::string::npos ? std::string::npos : end - p);
  p = end == std::string::npos ? line.size() : end;
  char *stop;
  if (!word.empty() && word[0] == '~') {
    a.kind = CA_REAL;
    a.d = std::strtod(word.c_str() + 1, &stop);
  } else {
    a.kind = CA_INT;
    a.i = std::strtol(word.c_str(), &stop, 10);
  }
  // The whole word must have been used up, so "12x" is refused.
  return !word.empty() && !*stop;
}

}  // namespace

// Indexes handed out by CHO_COLOR_INDEX are looked up first, then the fixed slots; any other index
// draws black.
Rgb model_colour(const Model &m, long index) {
  if (index >= kFirstColourIndex && index - kFirstColourIndex < static_cast<long>(m.colours.size()))
    return m.colours[index - kFirstColourIndex];
  if (index >= 0 && index < kSlots) return m.slots[index];
  return Rgb{0, 0, 0};
}

// Every call is recorded before it is interpreted, so ordinals without a case below, and calls
// whose values are ignored, are still saved and replayed.
long model_apply(Model &m, const Call &c) {
  m.calls.push_back(c);
  switch (c.ordinal) {
    case CHO_COLOR_SLOT: {
      long slot = arg_int(c, 0);
      if (slot >= 0 && slot < kSlots)
        m.slots[slot] = Rgb{static_cast<uint8_t>(arg_int(c, 1)), static_cast<uint8_t>(arg_int(c, 2)),
                            static_cast<uint8_t>(arg_int(c, 3))};
      return 0;
    }
    case CHO_COLOR_INDEX:
      m.colours.push_back(Rgb{static_cast<uint8_t>(arg_int(c, 0)), static_cast<uint8_t>(arg_int(c, 1)),
                              static_cast<uint8_t>(arg_int(c, 2))});
      // Equal colours are not merged; each call gets the next index. Replaying the calls in order
      // therefore gives the same indexes, and later calls that use them still match.
      return kFirstColourIndex + static_cast<long>(m.colours.size()) - 1;
    case CHO_CHART_APPEAR:
      m.background = arg_int(c, 0);
      return 0;
    case CHO_TEXT_FONT:
      m.foreground = arg_int(c, 2);
      return 0;
    // The size stays in force for the text lines that follow: CHO_TEXT_LINE copies it, so it must
    // be set before the line it is meant for.
    case CHO_TEXT_SIZE:
      m.text_size = arg_num(c, 0);
      return 0;
    case CHO_TEXT_LINE: {
      long line = arg_int(c, 0);
      if (line >= 1 && line <= 2) {
        m.lines[line] = arg_text(c, 1);
        m.line_size[line] = m.text_size;
        m.line_y[line] = arg_num(c, 3);
      }
      return 0;
    }
    case CHO_DATA: {
      m.lists.clear();
      // Argument 0 is skipped; each later one is a text holding a whole list of numbers.
      for (size_t k = 1; k < c.args.size(); ++k) m.lists.push_back(numbers_of(c.args[k].s));
      return 0;
    }
    case CHO_CHART_TYPE:
      m.type = static_cast<int>(arg_int(c, 0));
      m.bar_type = static_cast<int>(arg_int(c, 1));
      m.orientation = static_cast<int>(arg_int(c, 2));
      m.three_d = static_cast<int>(arg_int(c, 3));
      return 0;
    // Arguments 4 and 7 are not kept in the look; they survive only in the recorded call.
    case CHO_DATA_APPEAR: {
      SetLook &s = set_at(m, arg_int(c, 0));
      s.y_axis = static_cast<int>(arg_int(c, 1));
      s.style = static_cast<int>(arg_int(c, 2));
      s.slot = static_cast<int>(arg_int(c, 3));
      s.width = static_cast<int>(arg_int(c, 5));
      s.line_style = static_cast<int>(arg_int(c, 6));
      s.marker = static_cast<int>(arg_int(c, 8));
      return 0;
    }
    case CHO_LEGEND:
      m.legend.clear();
      for (size_t k = 1; k < c.args.size(); ++k) m.legend.push_back(c.args[k].s);
      return 0;
    case CHO_LEGEND_LABELS:
      m.legend_title = arg_text(c, 0);
      return 0;
    case CHO_PIE_SEGMENT: {
      long n = arg_int(c, 0);
      // The upper bound limits how far a call can grow the list. Segments skipped over get slot 1:
      // naming segment 3 first leaves 1 and 2 on that slot.
      if (n >= 1 && n <= 4096) {
        if (static_cast<long>(m.segment_slots.size()) < n) m.segment_slots.resize(n, 1);
        m.segment_slots[n - 1] = static_cast<int>(arg_int(c, 1));
      }
      return 0;
    }
    case CHO_TICK_CHARS: {
      long axis = arg_int(c, 0);
      if (axis >= 0 && axis < 3) m.tick_labels[axis] = arg_text(c, 2);
      return 0;
    }
    case CHO_AXIS_SCALE: {
      long axis = arg_int(c, 0);
      if (axis >= 0 && axis < 3)
        m.scales[axis] = AxisScale{static_cast<int>(arg_int(c, 1)), static_cast<int>(arg_int(c, 2)), arg_num(c, 3),
                                   arg_num(c, 4)};
      return 0;
    }
  }
  return 0;
}

// Only the calls are written; the rest of the model is rebuilt from them on reading.
std::string model_to_text(const Model &m) {
  std::string out = "fwchart 1\n";
  char buf[64];
  for (const Call &c : m.calls) {
    out += std::to_string(c.ordinal);
    for (const Arg &a : c.args) {
      out += ' ';
      if (a.kind == CA_TEXT) {
        out += quoted(a.s);
      } else if (a.kind == CA_REAL) {
        // Nine significant digits are enough to bring a single-precision real back exactly.
        std::snprintf(buf, sizeof buf, "~%.9g", a.d);
        out += buf;
      } else {
        out += std::to_string(a.i);
      }
    }
    out += '\n';
  }
  return out;
}

// Calls are replayed into a local model, so a failed read leaves the caller's model untouched.
bool model_from_text(const std::string &text, Model &out) {
  std::istringstream in(text);
  std::string line;
  // Lines may end in CR LF (a file written in text mode on Windows).
  auto next_line = [&] {
    if (!std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  };
  if (!next_line() || line != "fwchart 1") return false;
  Model m;
  while (next_line()) {
    if (line.empty()) continue;
    size_t p = 0;
    Call c;
    char *stop;
    size_t end = line.find(' ');
    // Without a blank, end is npos and the whole line is the ordinal, a call with no arguments.
    std::string head = line.substr(0, end);
    c.ordinal = static_cast<int>(std::strtol(head.c_str(), &stop, 10));
    if (head.empty() || *stop || c.ordinal < 0 || c.ordinal >= CHART_ORDINALS) return false;
    p = end == std::string::npos ? line.size() : end;
    while (p < line.size()) {
      if (line[p] == ' ') {
        ++p;
        continue;
      }
      // The text must start empty, since read_arg appends to it.
      Arg a{CA_INT, 0, 0.0, ""};
      if (!read_arg(line, p, a)) return false;
      c.args.push_back(a);
    }
    model_apply(m, c);
  }
  out = std::move(m);
  return true;
}

}  // namespace fw::chart
