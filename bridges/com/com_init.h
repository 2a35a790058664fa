// Starting COM: the Windows display driver's OLE set-up calls it once.
#pragma once

extern "C" {
// 0 when OLE started (the backend is installed and component system 2
// registered); 2 when OLE is missing, too old or cannot start.
int com_init(void);
// Fills the window driver's table of the COM services its ActiveX container
// calls (Windows build).
void com_fill_driver_services(void);
}
