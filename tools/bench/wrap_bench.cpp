// wrap_bench: one character typed in the middle of a 200 KB word-wrapped
// text, re-wrapped from the edited line (mt_wrap_after_edit), against
// wrapping the whole text again (mt_wrap_all). A proportional measure that
// adds up character widths (3 to 9 pixels) as a font's extent does; lines of
// 400 pixels.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "mswin/widgets/mw_multitext.h"
#include "tools/common/tool_usage.h"

namespace {

struct Text : mt_state {
  std::string text;
};

const char *read_text(mt_state *s, int offset, int *length) {
  const std::string &t = static_cast<Text *>(s)->text;
  const int size = static_cast<int>(t.size());
  if (offset < 0 || offset >= size) {
    *length = 0;
    return nullptr;
  }
  *length = std::min(*length, size - offset);
  return t.data() + offset;
}
int char_width(char c) {
  switch (c) {
    case 'i': case 'l': case 't': case ' ': return 3;
    case 'm': case 'w': return 9;
    default: return 6;
  }
}
int proportional_width(mt_state *, const char *text, int count) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += char_width(text[i]);
  return w;
}
const mt_host kHost{read_text, proportional_width, nullptr};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv))
    return fw::tools::show_usage(
        "usage: wrap_bench\nTimes one character typed in the middle of a 200 KB word-wrapped text, re-wrapped\n"
        "from the edited line, against wrapping the whole text again.\n");
  std::mt19937 rng(2026);
  std::uniform_int_distribution<int> word(1, 10), letter(0, 25), pick(0, 99);
  Text t{};
  while (t.text.size() < 200 * 1024) {
    for (int n = word(rng); n > 0; --n) t.text.push_back(static_cast<char>('a' + letter(rng)));
    t.text.push_back(pick(rng) < 2 ? '\n' : ' ');
  }
  t.host = &kHost;
  t.flags = MT_F_WRAP;
  t.text_right = 400;
  t.line_width = 400 / char_width('l') + 8;
  t.visible_lines = 20;
  t.buffer.assign(static_cast<size_t>(t.visible_lines + 1) * t.line_width + 1, ' ');

  t.measured = 0;
  const int whole_runs = 50;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < whole_runs; ++i) mt_wrap_all(&t);
  const double whole = seconds_since(start) / whole_runs;
  const int whole_lines = t.measured / whole_runs;

  // Type a character in the middle and take it out again, each followed by
  // the re-wrap the control does for EM_REPLACESEL.
  const int middle = static_cast<int>(t.text.size() / 2);
  const int edits = 20000;
  t.first_line = mt_line_from_offset(&t, middle);
  // Only the re-wraps are timed, not the changes of the text itself.
  t.measured = 0;
  double edit_total = 0;
  for (int i = 0; i < edits / 2; ++i) {
    mt_offset_to_position(&t, middle, &t.anchor_line, &t.anchor_column);
    t.caret_line = t.anchor_line;
    t.caret_column = t.anchor_column;
    t.text.insert(t.text.begin() + middle, 'x');
    start = std::chrono::steady_clock::now();
    mt_wrap_after_edit(&t, 1);
    edit_total += seconds_since(start);
    mt_offset_to_position(&t, middle + 1, &t.caret_line, &t.caret_column);
    mt_offset_to_position(&t, middle, &t.anchor_line, &t.anchor_column);
    t.text.erase(t.text.begin() + middle);
    start = std::chrono::steady_clock::now();
    mt_wrap_after_edit(&t, 0);
    edit_total += seconds_since(start);
  }
  const double edit = edit_total / edits;
  const double edit_lines = static_cast<double>(t.measured) / edits;

  std::printf("text: %zu bytes, %d lines of 400 pixels\n", t.text.size(), t.last_line + 1);
  std::printf("mt_wrap_all:        %10.1f us, %d lines measured\n", whole * 1e6, whole_lines);
  std::printf("mt_wrap_after_edit: %10.3f us, %.1f lines measured\n", edit * 1e6, edit_lines);
  std::printf("ratio: %.0f\n", whole / edit);
  return 0;
}
