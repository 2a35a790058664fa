// Character display: video strings and the terminal description.
#include "display/video.h"

#include "foundation/keys_video.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "display/process_state.h"
#include "screen/colours.h"

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace {

constexpr uint32_t DA_DIM_BIT = 0x1000, DA_HILIGHT_BIT = 0x80;

uint32_t two_bytes(const char *s) {
  if (!s[0]) return 0;
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 8) |
         static_cast<unsigned char>(s[1]);
}

}  // namespace

extern "C" {

const unsigned char *disp_out_charmap = nullptr;

// The video strings of the loaded video file, unless a caller installed a
// table of its own with disp_video_install (tests, other terminals).
const char *disp_video(int number) {
  if (number < 0 || number >= VS_COUNT) return "";
  const char *s = disp_state().video.table ? disp_state().video.table[number] : video_string(number);
  return s ? s : "";
}

void disp_video_install(const char *const *table) {
  disp_state().video.table = table;
  disp_video_settings();
}

// Lines the soft-key labels take below the status line while they show
// (video string 50: count, width, flags; flag 2 shown, flag 1 one line).
static int soft_key_lines() {
  const char *v = disp_video(50);
  if (std::strlen(v) < 3 || !v[0] || !(static_cast<unsigned char>(v[2]) & 2)) return 0;
  return (static_cast<unsigned char>(v[2]) & 1) ? 1 : 2;
}

int disp_video_settings(void) {
  disp_term &t = disp_state().video.term;
  t = disp_term{};
  bool described = disp_state().video.table != nullptr;
  int lines = static_cast<unsigned char>(disp_video(VS_LINES)[0]);
  int cols = static_cast<unsigned char>(disp_video(VS_COLUMNS)[0]);
  t.lines = lines ? lines : 24;
  t.columns = cols ? cols : 80;
  if (t.columns > 256) t.columns = 256;
  t.own_status_line = disp_video(VS_STATUS_LINE)[0] != 0;
  // Without a status line of its own the last row carries the status line.
  t.status_row = t.own_status_line ? t.lines : t.lines - 1 - soft_key_lines();
  t.amask = two_bytes(disp_video(VS_AMASK));
  t.text_video = two_bytes(disp_video(VS_TEXT_VIDEO));
  t.lmask = two_bytes(disp_video(VS_LMASK));
  t.tracked = described ? 0x1010 : 0;
  t.colours = ((t.amask & 0x700) != 0) && disp_video(VS_BG_COLOR)[0];
  t.clear_area = disp_video(VS_CLEAR_AREA)[0] - '0';
  if (t.clear_area < 0 || t.clear_area > 2) t.clear_area = 0;
  t.clear_eol = disp_video(VS_CLEAR_EOL)[0] != 0;
  t.bell = disp_video(VS_BELL)[0] != 0;
  t.cursor_style = disp_video(VS_CURSOR_NORMAL)[0] != 0;
  t.alt_cursor = disp_video(VS_CURSOR_INSERT)[0] != 0;
  t.bottom_right_ok = true;  // the driver parks the cursor without scrolling
  t.pos_interval = std::atoi(disp_video(VS_POS_INTERVAL));
  // Emphasis transforms and the status-line mask; a terminal that gives
  // none dims with DIM, marks the active border with HILIGHT, and shows
  // every attribute on its status line.
  uint32_t values[5] = {0xFFFF, DA_DIM_BIT, 0xFFFF, DA_HILIGHT_BIT, 0xFFFF};
  const char *v = disp_video(VS_DISPLAY_VALUES);
  for (int i = 0; i < 5 && *v; ++i) {
    char *end = nullptr;
    unsigned long n = std::strtoul(v, &end, 0);
    if (end == v) break;
    values[i] = static_cast<uint32_t>(n & 0xFFFF);
    v = end;
    while (*v == ',' || *v == ' ') ++v;
  }
  t.dim_mask = values[0];
  t.dim_set = values[1];
  t.active_mask = values[2];
  t.active_set = values[3];
  t.status_amask = values[4];
  const char *codes = disp_video(VS_COLOR_CODES);
  for (int i = 0; i < 8; ++i) t.colour_code[i] = (std::strlen(codes) > static_cast<size_t>(i)) ? codes[i] : static_cast<char>('0' + i);
  return 0;
}

}  // extern "C"

namespace fw::display {

const disp_term &term() {
  if (disp_state().video.term.columns == 0) disp_video_settings();
  return disp_state().video.term;
}

void term_resize(int lines, int columns) {
  disp_term &t = disp_state().video.term;
  if (t.columns == 0) disp_video_settings();
  if (lines < 2 || columns < 1) return;
  t.lines = std::min(lines, 255);
  t.columns = std::min(columns, 256);
  t.status_row = t.own_status_line ? t.lines : t.lines - 1 - soft_key_lines();
}

// Sets of characters hold one group per style; a style beyond the sets
// takes the first group, and without any set plain ASCII lines are drawn.
static void pick_set(const char *set, int group, int style, const char *fallback, char *out) {
  size_t n = std::strlen(set);
  size_t groups = n / group;
  if (groups == 0) {
    std::memcpy(out, fallback, group);
    return;
  }
  size_t g = static_cast<size_t>(style) % 16;
  if (g >= groups) g = 0;
  std::memcpy(out, set + g * group, group);
}

void border_chars(int style, char out[8]) { pick_set(disp_video(VS_BORDER_SETS), 8, style, "+-+||+-+", out); }

void box_chars(int style, char out[13]) { pick_set(disp_video(VS_BOX_SETS), 13, style, "++++++-+||+-+", out); }

char indicator_char(int index) {
  const char *s = disp_video(VS_INDICATORS);
  if (index >= 0 && static_cast<size_t>(index) < std::strlen(s)) return s[index];
  static const char fallback[] = " <>- ^v";
  return (index >= 0 && index < 7) ? fallback[index] : ' ';
}

char scroll_char(int index) {
  const char *s = disp_video(VS_SCROLL_BAR);
  if (!s[0]) s = "<>-#^v|#";
  return (index >= 0 && static_cast<size_t>(index) < std::strlen(s)) ? s[index] : ' ';
}

}  // namespace fw::display
