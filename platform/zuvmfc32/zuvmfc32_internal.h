// What the parts of zuvmfc32.dll share: the kept services table, the
// frame window and the layout of the frame around the bars.
#pragma once

#include <windows.h>

#include "platform/zuvmfc32/services_slots.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace zuv {

// The table of sm_PiMfcInitToolBar, or null.
zuv_services &kept_services();

// A service of the table (the one given, else the kept one) as a function
// pointer of type F; null when the slot is empty.
template <typename F>
F *service(int slot, zuv_services given = nullptr) {
  zuv_services s = given ? given : kept_services();
  return s ? reinterpret_cast<F *>(s[slot]) : nullptr;
}

// The driver's frame window (from its globals), or null.
HWND frame_window(zuv_services given = nullptr);
// The library's module, for its window classes.
HINSTANCE module_instance();

// Lays the shown toolbars out at the top of the rectangle and takes their
// height off it.
void toolbars_layout(RECT *rect);
// The frame lays its client area out again (after a toolbar came or went).
void frame_relayout(HWND frame);
void toolbars_clean_up();
void splitters_clean_up();

}  // namespace zuv
