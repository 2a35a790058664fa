// Tooltips of the Windows driver: the one tooltip control of the
// application, the tools of widget, label, grid and tab-deck windows, the
// texts asked for on demand (per occurrence where the field has them) and
// the mouse messages relayed for per-occurrence tips. The "%N" text rule is
// in tooltip_text.cpp and runs on every system; the window work in
// tooltips_win32.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" {

// Tool flags (TTF_IDISHWND, TTF_SUBCLASS).
enum { MW_TT_IDISHWND = 0x1, MW_TT_SUBCLASS = 0x10 };
// A box registered with the tooltip control: a chart window, a grid, a tab
// deck (its box flags).
enum { MW_BOX_TOOLTIPS = 0x2000 };

// ---- Win32 ----
// The control, made once with the frame, and its end.
void wc_tooltip_create(void);
void wc_tooltip_destroy(void);
// Registration of a window's tools (and its children's) by the object
// behind it, and their removal.
void wc_tooltip_add_tools(void *window);
void wc_tooltip_remove_tools(void *window);
// The answer to a WM_NOTIFY of the tooltip control (1 answered).
int wc_tooltip_need_text(void *window, void *notification);
// Mouse messages of windows that relay their own (lists, multi-line texts,
// grids) and of the others' children.
void wc_tooltip_relay_mouse(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);
// Ops 0x0010, 0x0011, 0x0813 and 0x0C0A.
int mw_tooltip_get(void *data, int arg);
int mw_tooltip_set(void *data, int arg);
int mw_tooltip_delay(void *data, int arg);
int mw_tooltips_add(void *data, int arg);

}  // extern "C"

namespace fw::mswin {

// A tip text with its "%N" marks made line breaks ("\r\n"), built in a
// string sized for the text (never cut); the lines go to *lines when asked.
// *has_breaks: whether the text had a "%N".
std::string tooltip_text_lines(std::string_view text, bool *has_breaks, std::vector<std::string> *lines);

}  // namespace fw::mswin
