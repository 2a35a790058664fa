// The soft-key labels: a line below the status line naming what each soft
// key does now. Soft key n stands for the function key PF n of the label set
// shown; SFTS moves to the next set.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/process_state.h"
#include "display/video.h"
#include "executive/key_names.h"
#include "foundation/hooks/presentation.h"

namespace fd = fw::display;

namespace {

constexpr int kSoftKeyString = 50;  // video string: label count, width, flags (2 while shown)
constexpr int kSftClass = 0x6005, kPfClass = 0x6001, kSfts = 291;
constexpr int kKeysPerClass = 32;   // SFT1..SFT32, PF1..PF32
constexpr uint32_t kLabelAttr = 0x17, kGapAttr = 7;

fd::SoftKeyState &soft() { return fd::process_state().soft_keys; }

struct Layout {
  int count = 0, width = 0;
  bool shown = false;
};

Layout layout() {
  Layout l;
  const char *v = disp_video(kSoftKeyString);
  if (std::strlen(v) < 3) return l;
  l.count = static_cast<unsigned char>(v[0]);
  l.width = static_cast<unsigned char>(v[1]);
  l.shown = (static_cast<unsigned char>(v[2]) & 2) && l.count > 0 && l.width > 0;
  return l;
}

int banks(const Layout &l) { return l.count > 0 ? std::max(1, kKeysPerClass / l.count) : 1; }

// The first column of label i: two blocks of four with a gap on an 80-column
// line of eight labels eight wide, else labels spread evenly.
int label_column(const Layout &l, int i, int columns) {
  if (columns == 80 && l.count == 8 && l.width == 8) return i < 4 ? 9 * i : 9 * i + 8;
  return i * std::max(columns / l.count, l.width + 1);
}

// SFT n is kSftClass + n x 256 (SFT1 24837).
int soft_number(int key) { return (key - kSftClass) >> 8; }

}  // namespace

extern "C" {

int softkey_switch(int key) {
  const Layout l = layout();
  fd::SoftKeyState &s = soft();
  if (key == kSfts) {
    s.bank = (s.bank + 1) % banks(l);
    s.dirty = true;
    return 0;
  }
  if (key < 0x4000 || key >= 0x8000 || (key & 0xE0FF) != kSftClass) return key;
  const int n = soft_number(key) + s.bank * l.count;
  return n >= 1 && n <= kKeysPerClass ? kSftClass + n * 256 : key;
}

int softkey_bank(void) { return soft().bank; }

void disp_softkeys_draw(void) {
  fd::SoftKeyState &s = soft();
  const Layout l = layout();
  const disp_term &t = fd::term();
  const int row = t.status_row + 1;
  if (fd::gui() || fd::output_off() || !l.shown || row >= t.lines || t.columns <= 0) return;
  if (!s.dirty && !fd::state().full_repaint) return;
  s.dirty = false;
  char *chars = fd::comp_chars();
  uint32_t *attrs = fd::comp_attrs();
  const int columns = std::min(t.columns, 256);
  std::memset(chars, ' ', static_cast<size_t>(columns));
  std::fill(attrs, attrs + columns, kGapAttr);
  for (int i = 0; i < l.count; ++i) {
    const int at = label_column(l, i, columns);
    if (at >= columns) break;
    const int pf = i + 1 + s.bank * l.count;
    std::string text;
    if (pf <= kKeysPerClass) {
      const char *label = sm_keylabel(kPfClass + pf * 256);
      text = label ? label : "";
    }
    text.resize(static_cast<size_t>(l.width), ' ');
    for (int k = 0; k < l.width && at + k < columns; ++k) {
      chars[at + k] = text[static_cast<size_t>(k)];
      attrs[at + k] = kLabelAttr;
    }
  }
  int last = columns - 1;
  if (!t.bottom_right_ok && row == t.lines - 1) last = columns - 2;
  int req[3] = {row, 0, last + 1};
  fd::term_control(TC_WRITE_CELLS, req);
  fd::state().phys_row = -1;
}

}  // extern "C"
