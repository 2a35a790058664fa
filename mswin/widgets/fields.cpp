// Rules of field widgets that need no window: transparency, label texts
// with mnemonics, slider ranges and the 3-D border of a new widget.
#include <array>
#include <cstring>
#include <string>

#include "foundation/runtime_options.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_field.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"

namespace {

// The compatibility bits that change a list box's size.
constexpr uint32_t kListBoxSizing = APP_LIST_WIDTH_ADJUST_6 | APP_LIST_WIDTH_ADJUST_70 | APP_LIST_HEIGHT_W16 |
                                    APP_LIST_HEIGHT_W32 | APP_BIG_LIST_BOX | APP_WIDGET_SIZE_420;
static_assert(kListBoxSizing == 0x9600C0u);

constexpr uint32_t kWsBorder = 0x00800000u;
constexpr uint32_t kWsExClientEdge = 0x00000200u;

// Label texts live in a ring of buffers, so that a few may be in use at once.
std::array<std::string, 10> g_labels;
size_t g_next_label = 0;

}  // namespace

extern "C" {

int mw_zor420(void) { return (app_compat_flags & APP_WIDGET_SIZE_420) ? 1 : 0; }
int mw_transparent_labels(void) { return (app_compat_flags & APP_TRANSPARENT_LABELS) ? 1 : 0; }

int mw_field_is_transparent(int kind, int has_picture, int transparent_labels, int color_flags) {
  if ((kind == PI_WK_CHECK_BOX || kind == PI_WK_LABEL || kind == PI_WK_RADIO_BUTTON) && has_picture) return 1;
  return transparent_labels && (color_flags & 0x30) ? 1 : 0;
}

int mw_label_escape(const char *text, int mnemonic, char *out, int size) {
  int n = 0;
  auto put = [&](char c) {
    if (out && n < size - 1) out[n] = c;
    ++n;
  };
  for (int i = 0; text && text[i]; ++i) {
    if (i == mnemonic) put('&');
    if (text[i] == '&') put('&');
    put(text[i]);
  }
  if (out && size > 0) out[n < size - 1 ? n : size - 1] = '\0';
  return n;
}

const char *mw_field_label_text(fld_element *element, const char *text, int mnemonic) {
  if (!text) text = element ? pi_field_text(element, 0) : nullptr;
  if (!text) text = "";
  // The position is looked up in the text as given, before it is escaped.
  std::string source = text;
  if (mnemonic == -2) mnemonic = element ? fld_mnemonic_pos(element, source.c_str()) : -1;
  std::string &out = g_labels[g_next_label];
  g_next_label = (g_next_label + 1) % g_labels.size();
  const int n = mw_label_escape(source.c_str(), mnemonic, nullptr, 0);
  out.assign(static_cast<size_t>(n) + 1, '\0');
  mw_label_escape(source.c_str(), mnemonic, out.data(), n + 1);
  out.resize(static_cast<size_t>(n));
  return out.c_str();
}

void mw_slider_range(float *minimum, float *maximum) {
  if (!minimum || !maximum) return;
  if (*minimum == *maximum) {
    *minimum = 0;
    *maximum = 100;
  } else if (*minimum > *maximum) {
    const float t = *minimum;
    *minimum = *maximum;
    *maximum = t;
  }
}

int mw_widget_3d_border(int kind, uint32_t compat, uint32_t *style, uint32_t *ex_style) {
  if (!style || !ex_style || !(*style & kWsBorder)) return 0;
  int growth = 0;
  if (kind == PI_WK_LIST_BOX) {
    if (!(compat & kListBoxSizing)) return 0;
    if (compat & (APP_LIST_HEIGHT_W16 | APP_LIST_HEIGHT_W32)) {
      *style &= ~kWsBorder;
      growth = 2;
    } else {
      growth = 4;
    }
    *ex_style = kWsExClientEdge;
  } else if (kind == PI_WK_MULTI_TEXT || kind == PI_WK_TEXT || kind == PI_WK_ACTIVEX) {
    *style &= ~kWsBorder;
    *ex_style = kWsExClientEdge;
    growth = (compat & APP_WIDGET_SIZE_420) ? 2 : 0;
  }
  return growth;
}

}  // extern "C"
