// The ActiveX container's site record (Windows build only).
#pragma once

#include "mswin/activex/ax_container.h"
#include "mswin/activex/ole_site.h"

struct ax_site : ole_site {
  explicit ax_site(mw_field_binding *binding);
  HRESULT get_interface(REFIID iid, void **out) override;  // ax_site_get_interface
  ~ax_site() override;                                      // ax_site_destroy

  HWND control_window = nullptr;
  CLSID clsid{};
  RECT client{};
  fld_record *widget = nullptr;
  IOleObject *ole_object = nullptr;
  IOleInPlaceObject *inplace_object = nullptr;
  IOleControl *control = nullptr;
  void *wrappers = nullptr;  // the COM module's wrappers, the control's own first
  void *sink = nullptr;      // the COM module's event sink (user mode only)
};

// The control's initialisation from the widget's stored assignments.
HRESULT ax_site_init_persist(ax_site *site);
