// The Windows printer driver ("windows", also "default" under the window
// driver) and the clipboard driver: report pages drawn through GDI on a
// printer chosen by name, by the profile's "devices" section or by the
// common print dialog, the printer's device mode brought in line with the
// page setup; or each page recorded as a metafile put on the clipboard.
#include <windows.h>

#include <commdlg.h>
#include <winspool.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/device.h"
#include "mswin/report/gdi_driver.h"
#include "report/output/gui_services.h"
#include "report/output/pictures.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"

namespace {

// new_context stamps this value and rwd_gdi_context_free zeroes it. context_of and the parent
// checks compare it, so driver data belonging to another driver is treated as no context.
constexpr int kGdiMagic = 0x47444943;  // "GDIC"

// The starting point for parsing a paper text. A width, height, orientation or duplex of -1 counts
// as not set, which is what complete_setup tests before filling in the printer's values.
const rwd_page_setup kUnset{0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, nullptr, nullptr};

HWND main_window() { return static_cast<HWND>(mw_globals_get()->frame); }

// Returns null both for a device without driver data and for data with a different magic, so
// callers need a single null test.
rwd_gdi_context *context_of(int device) {
  void *data = nullptr;
  rwd_device_attr(device, RWD_A_DRIVER_DATA, &data);
  auto *c = static_cast<rwd_gdi_context *>(data);
  return c && c->magic == kGdiMagic ? c : nullptr;
}

const char *attr_text(int device, int id) {
  const char *v = nullptr;
  rwd_device_attr(device, id, &v);
  return v;
}

// Null stays null. The result belongs to the caller; those kept in a context are released with
// rw_free in rwd_gdi_context_free.
char *copy(const char *text) { return text ? rw_strndup(text, -1) : nullptr; }

// A paper text parsed and in twips (cell 1 x 1); false when it does not read.
bool paper_twips(const char *text, rwd_page_setup *out) {
  *out = kUnset;
  if (rwd_page_setup_parse(out, -1, -1, text, nullptr, nullptr, nullptr, nullptr) != 0) return false;
  rwd_page_setup_to_twips(out, 1, 1);
  return out->width > 0 && out->height > 0;
}

// The printable width and height of a page in twips.
int printable_width(const rwd_page_setup &p) {
  // Width and height describe the upright sheet, so landscape swaps them, while the margins keep
  // their sides. A 12240 x 15840 sheet with 1440 margins is 9360 wide in portrait and 12960 in
  // landscape.
  return (p.orientation == SM_RW_LANDSCAPE ? p.height : p.width) - p.left - p.right;
}
int printable_height(const rwd_page_setup &p) {
  return (p.orientation == SM_RW_LANDSCAPE ? p.width : p.height) - p.top - p.bottom;
}

// The context is zeroed first, so handles, strings and the borrowed and clipboard flags start
// empty and rwd_gdi_context_free can take it at any stage of opening. driver_data is set only once
// everything is allocated.
rwd_gdi_context *new_context(int device, rwd_driver_context *dc) {
  auto *c = static_cast<rwd_gdi_context *>(rw_malloc(sizeof(rwd_gdi_context)));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->magic = kGdiMagic;
  // Made with new, unlike the context around it, so it has to be released with delete and not
  // rw_free.
  c->placement = new (std::nothrow) rwd_placement;
  if (!c->placement) {
    rw_free(c);
    return nullptr;
  }
  rwd_placement_init(c->placement);
  c->colors = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1 ? 0 : 1;
  c->x_scale = c->y_scale = 1.0f;
  dc->driver_data = c;
  return c;
}

// Each entry is unlinked before it is freed. GDI will not delete a font that is still selected,
// which is why write_text and text_width put the former font back after use.
void free_fonts(rwd_gdi_context *c) {
  while (rwd_gdi_font *f = c->fonts) {
    c->fonts = f->next;
    if (f->font) DeleteObject(f->font);
    rw_free(f);
  }
  // This pointed at one of the fonts just deleted, as the list owns them all.
  c->font = nullptr;
}

// ---- device mode ----

struct LockedDevmode {
  HGLOBAL block;
  DEVMODEA *dm;
  // A null handle or a failed lock leaves dm null, so users test dm alone. The lock lasts as long
  // as the object: the scope must end before the block is freed or handed to the print dialog.
  explicit LockedDevmode(HGLOBAL h) : block(h), dm(h ? static_cast<DEVMODEA *>(GlobalLock(h)) : nullptr) {}
  ~LockedDevmode() {
    if (dm) GlobalUnlock(block);
  }
};

// Gives the context a device mode of its own. Changes made for one report then stay out of the
// held printer selection, and each side frees its own block.
HGLOBAL copy_block(HGLOBAL from) {
  if (!from) return nullptr;
  const SIZE_T size = GlobalSize(from);
  HGLOBAL to = GlobalAlloc(GMEM_MOVEABLE, size);
  void *src = GlobalLock(from);
  void *dst = to ? GlobalLock(to) : nullptr;
  if (src && dst) std::memcpy(dst, src, size);
  if (dst) GlobalUnlock(to);
  if (src) GlobalUnlock(from);
  // A block that could not be filled is freed, so the caller gets a complete copy or null.
  if (to && (!src || !dst)) {
    GlobalFree(to);
    to = nullptr;
  }
  return to;
}

// A DC from a DEVNAMES block with a device mode (or none).
HDC dc_from_devnames(HGLOBAL devnames, const DEVMODEA *dm) {
  auto *dn = devnames ? static_cast<DEVNAMES *>(GlobalLock(devnames)) : nullptr;
  if (!dn) return nullptr;
  // DEVNAMES holds offsets counted from its own start, not pointers. The strings are valid only
  // while the block is locked, so the DC is created before the unlock.
  const char *base = reinterpret_cast<const char *>(dn);
  HDC dc = CreateDCA(base + dn->wDriverOffset, base + dn->wDeviceOffset, nullptr, dm);
  GlobalUnlock(devnames);
  return dc;
}

std::string devnames_port(HGLOBAL devnames) {
  auto *dn = devnames ? static_cast<DEVNAMES *>(GlobalLock(devnames)) : nullptr;
  if (!dn) return {};
  // Copied into a string before the unlock, after which the block's text may no longer be read.
  std::string port = reinterpret_cast<const char *>(dn) + dn->wOutputOffset;
  GlobalUnlock(devnames);
  return port;
}

// The bin whose name is the paper source; true when the device mode changed.
bool choose_bin(HANDLE printer, DEVMODEA *dm, const char *source) {
  if (!source || !*source || !dm) return false;
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed; the second fills a buffer of
  // that size.
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (!needed) return false;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterA(printer, 2, buffer.data(), needed, &needed)) return false;
  auto *info = reinterpret_cast<PRINTER_INFO_2A *>(buffer.data());
  // Without an output buffer DeviceCapabilities returns the number of entries, which sizes the two
  // arrays filled below.
  const int n = DeviceCapabilitiesA(info->pPrinterName, info->pPortName, DC_BINS, nullptr, nullptr);
  const int m = DeviceCapabilitiesA(info->pPrinterName, info->pPortName, DC_BINNAMES, nullptr, nullptr);
  if (n <= 0 || m <= 0) return false;
  std::vector<WORD> bins(static_cast<size_t>(n));
  // Each bin name takes a fixed 24 characters and has no terminator when it fills them all. The
  // extra byte ends the last one.
  std::vector<char> names(static_cast<size_t>(m) * 24 + 1, '\0');
  DeviceCapabilitiesA(info->pPrinterName, info->pPortName, DC_BINS, reinterpret_cast<LPSTR>(bins.data()), nullptr);
  DeviceCapabilitiesA(info->pPrinterName, info->pPortName, DC_BINNAMES, names.data(), nullptr);
  // Bin numbers and names are parallel arrays, so the loop stops at the shorter one.
  for (int i = 0; i < n && i < m; ++i) {
    const char *name = names.data() + i * 24;
    int length = 24;
    // One leading blank is skipped and the length cut to 23, which keeps the comparison inside
    // this entry's 24 characters. A name stored as " Upper" thus matches the source "upper", as
    // case is ignored too.
    if (*name == ' ') {
      ++name;
      length = 23;
    }
    if (_strnicmp(name, source, static_cast<size_t>(length)) == 0) {
      // A bin that is already chosen counts as no change, which spares the caller a needless
      // rebuild of the DC.
      if (dm->dmDefaultSource == bins[static_cast<size_t>(i)]) return false;
      dm->dmDefaultSource = static_cast<short>(bins[static_cast<size_t>(i)]);
      dm->dmFields |= DM_DEFAULTSOURCE;
      return true;
    }
  }
  return false;
}

// ---- opening ----

void raise_printer(const char *name) {
  char extra[100];
  // The name is cut to 80 characters; with the 9 of the prefix and the terminator that makes 90,
  // which fits the buffer.
  std::snprintf(extra, sizeof extra, "Printer: %.80s", name ? name : "");
  rw_set_error_context(RW_SLOT_EXTRA, extra);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_PRINTER));
}

// A named printer from the profile; false when the open must fail.
void open_named(rwd_gdi_context *c, const char *name, const char *paper_source, bool *bin_changed) {
  char value[81] = {};
  // A printer's entry has the form driver,port: and the default "?" marks a name that is not in
  // the section. From "winspool,LPT1:" the lines below take the driver winspool and the port LPT1.
  GetProfileStringA("devices", name, "?", value, sizeof value);
  const bool found = std::strcmp(value, "?") != 0;
  if (found) {
    std::string entry = value;
    const size_t comma = entry.find(',');
    const std::string driver = entry.substr(0, comma);
    std::string port = comma == std::string::npos ? std::string() : entry.substr(comma + 1);
    port = port.substr(0, port.find(':'));
    while (!port.empty() && port[0] == ' ') port.erase(0, 1);
    // A printer on the FILE port needs an output name. Without one no DC is made, and windows_open
    // then reports failure.
    if (!(port == "FILE" && !c->output_name)) {
      c->dc = CreateDCA(driver.c_str(), name, nullptr, nullptr);
      if (c->output_name) c->doc_output = copy(c->output_name);
    }
  }
  HANDLE printer = nullptr;
  char empty[1] = "";
  if (!OpenPrinterA(found ? const_cast<char *>(name) : empty, &printer, nullptr)) {
    raise_printer(name);
    return;
  }
  // With mode 0 the call returns the size of the whole device mode. That includes the driver's
  // private data behind the public structure, so sizeof(DEVMODEA) would be too small.
  const LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char *>(name), nullptr, nullptr, 0);
  if (size > 0) {
    c->devmode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
    LockedDevmode l(c->devmode);
    if (l.dm) {
      // Fills the block with the printer's defaults. The DC above was created without a device
      // mode, so a bin chosen here takes effect only when windows_open sees the change and resets
      // the DC.
      DocumentPropertiesA(nullptr, printer, const_cast<char *>(name), l.dm, nullptr, DM_OUT_BUFFER);
      *bin_changed = choose_bin(printer, l.dm, paper_source);
    }
  }
  ClosePrinter(printer);
}

void open_dialog(rwd_gdi_context *c, const char *name) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOPAGENUMS | PD_NOSELECTION;
  // An output name or a printer text starting with "!" takes the default printer without showing
  // the dialog. PD_RETURNDEFAULT requires both handles in pd to be null, as the zeroed structure
  // leaves them.
  if (c->output_name || (name && name[0] == '!')) pd.Flags |= PD_RETURNDEFAULT;
  if (c->output_name) c->doc_output = copy(c->output_name);
  // The two mw_app_modal calls bracket the dialog and the first supplies its owner window, so no
  // return may come between them.
  pd.hwndOwner = static_cast<HWND>(mw_app_modal(1));
  const BOOL chosen = PrintDlgA(&pd);
  mw_app_modal(0);
  if (chosen) {
    // The DC and both blocks now belong to the context: windows_close deletes the DC and
    // rwd_gdi_context_free frees the blocks.
    c->dc = pd.hDC;
    c->devmode = pd.hDevMode;
    c->devnames = pd.hDevNames;
  }
  // Raised only when an output was named. A dialog the user cancels also leaves no DC, but fails
  // the open without this message.
  if (!c->dc && c->output_name) rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_PRINTER));
}

// The device's page setup completed from the printer.
void complete_setup(rwd_gdi_context *c, rwd_page_setup *p) {
  // The printer only fills gaps: its paper is taken when neither width nor height is set, its
  // orientation when that is -1, and its duplex when that is -1 or 0 and the driver supports the
  // field.
  rwd_page_setup_default_margins(p, 250, RWD_UNIT_INCHES);
  LockedDevmode l(c->devmode);
  if (l.dm) {
    char *paper = nullptr;
    int orientation = 0, duplex = p->duplex;
    rwd_devmode_read(l.dm, &paper, &orientation, &duplex);
    if (p->width == -1 && p->height == -1 && paper)
      rwd_page_setup_parse(p, p->orientation, p->duplex, paper, nullptr, nullptr, nullptr, nullptr);
    if (p->orientation == -1) p->orientation = orientation;
    if (p->duplex == -1 || p->duplex == 0) p->duplex = (l.dm->dmFields & DM_DUPLEX) ? duplex : p->duplex;
    // rwd_devmode_read allocates this text, and the parse above was its only use.
    rw_free(paper);
  }
  // c->page is still zero when a report is being opened, so this sets the two scale factors and
  // leaves the origins at 0 until start_page supplies the margins.
  rwd_gdi_scale(c);
  rwd_page_setup_to_twips(p, 1, 1);
}

int windows_open(int device, rwd_driver_context *dcx) {
  rwd_gdi_context *c = new_context(device, dcx);
  if (!c) return 1;
  const char *output = attr_text(device, RWD_A_OUTPUT_FILE);
  const char *printer = attr_text(device, RWD_A_PRINTER);
  const char *spool = attr_text(device, RWD_A_SPOOL);
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  auto *parent = static_cast<rwd_gdi_context *>(parent_data);
  // A parent run by another driver has no DC or device mode to share, so this report opens its own
  // printer.
  if (parent && parent->magic != kGdiMagic) parent = nullptr;
  void *user = nullptr;
  rwd_device_attr(device, RWD_A_USER_DATA, &user);
  c->selection = static_cast<rwd_printer_selection *>(user);
  // The output file wins over the spool name, and an empty text counts as not given.
  const char *out_name = output && *output ? output : spool && *spool ? spool : nullptr;
  if (parent && !out_name) {
    // A nested report without its own output goes on in the parent's document.
    c->dc = parent->dc;
    c->selection = parent->selection;
    c->devmode = parent->devmode;
    c->devnames = parent->devnames;
    c->doc_output = parent->doc_output;
    c->doc_pending = parent->doc_pending;
    // The output name moves to the nested report so that only one context frees it; windows_close
    // moves it back. doc_pending travels the same way, so whichever report starts the first page
    // starts the document, and it is started once.
    parent->doc_output = nullptr;
    c->borrowed = 1;  // the blocks and the DC stay the parent's
    if (c->dc) complete_setup(c, &dcx->page_setup);
  } else {
    c->output_name = copy(out_name);
    bool changed = false;
    const char *source = attr_text(device, RWD_A_PAPER_SOURCE);
    if (c->selection) {
      // The DC is created without a device mode and then reset with the context's own copy of the
      // selection's. The selection itself stays with its owner and is not freed here.
      c->dc = dc_from_devnames(c->selection->devnames, nullptr);
      // Without an output name the document goes to the port held in the selection's device names.
      // The string must be copied, as the temporary ends with this statement.
      c->doc_output = c->output_name ? copy(c->output_name) : copy(devnames_port(c->selection->devnames).c_str());
      c->devmode = copy_block(c->selection->devmode);
      if (c->dc && c->devmode) {
        LockedDevmode l(c->devmode);
        if (l.dm) ResetDCA(c->dc, l.dm);
      }
    } else if (printer && *printer && printer[0] != '?' && printer[0] != '!') {
      // Only a plain name comes here. No name, or one starting with "?" or "!", goes through the
      // common dialog instead.
      open_named(c, printer, source, &changed);
    } else {
      open_dialog(c, printer);
    }
    if (c->dc) {
      complete_setup(c, &dcx->page_setup);
      LockedDevmode l(c->devmode);
      if (l.dm) {
        const int copies = rwd_device_attr(device, RWD_A_COPIES, nullptr);
        // A count of 1 or less leaves the number of copies in the device mode as it is, including
        // one set in the dialog.
        if (copies > 1 && copies != l.dm->dmCopies) {
          l.dm->dmCopies = static_cast<short>(copies);
          l.dm->dmFields |= DM_COPIES;
          changed = true;
        }
        if (rwd_devmode_apply(l.dm, &dcx->page_setup)) changed = true;
        if (changed) {
          // The dialog's names come first, then the selection's. A printer opened by name has
          // neither, so its existing DC is reset in place.
          HGLOBAL names = c->devnames ? c->devnames : c->selection ? c->selection->devnames : nullptr;
          if (names) {
            // The old DC is deleted only once its replacement exists; if the creation fails, the
            // report goes on with the old one.
            if (HDC fresh = dc_from_devnames(names, l.dm)) {
              DeleteDC(c->dc);
              c->dc = fresh;
            }
          } else {
            ResetDCA(c->dc, l.dm);
          }
        }
      }
      // This comes after the DC may have been replaced, because a new DC starts with an opaque
      // background.
      SetBkMode(c->dc, TRANSPARENT);
      // StartDoc is left to the first start_page, which reads the title and passes on doc_output.
      c->doc_pending = 1;
      // Taken again because a replaced or reset DC may have another resolution than the one
      // complete_setup measured.
      rwd_gdi_scale(c);
    }
  }
  if (!c->dc) {
    if (c->borrowed) c->devmode = c->devnames = nullptr;
    rwd_gdi_context_free(c);
    dcx->driver_data = nullptr;
    return 1;
  }
  return 0;
}

int windows_close(int device, rwd_driver_context *dcx) {
  rwd_gdi_context *c = context_of(device);
  if (!c) return 1;
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  auto *parent = static_cast<rwd_gdi_context *>(parent_data);
  int result = 0;
  // A nested report that shared its parent's document returns the output name and the pending
  // flag, then clears the shared handles. The parent's DC is neither ended nor deleted, since the
  // parent goes on printing with it.
  if (!c->output_name && parent && parent->magic == kGdiMagic && c->borrowed) {
    parent->doc_output = c->doc_output;
    parent->doc_pending = c->doc_pending;
    c->doc_output = nullptr;
    c->dc = nullptr;
    c->devmode = c->devnames = nullptr;
  } else if (c->dc) {
    if (EndPage(c->dc) <= 0) result = 1;
    if (EndDoc(c->dc) <= 0) result = 1;
    DeleteDC(c->dc);
    c->dc = nullptr;
  }
  rwd_gdi_context_free(c);
  dcx->driver_data = nullptr;
  return result;
}

int start_page(rwd_gdi_context *c, int device, const rwd_page_setup *setup) {
  // Without a DC there is nothing to print on, and the page passes as done; draw does the same.
  if (!c->dc) return 0;
  if (c->doc_pending) {
    // Cleared before the attempt, so StartDoc is tried once for a document and later pages go
    // straight to StartPage.
    c->doc_pending = 0;
    const char *title = attr_text(device, RWD_A_TITLE);
    DOCINFOA info{};
    info.cbSize = sizeof info;
    info.lpszDocName = title && *title ? title : "Quorvex Report Output";
    info.lpszOutput = c->doc_output;
    if (StartDocA(c->dc, &info) <= 0) {
      DeleteDC(c->dc);
      c->dc = nullptr;
      return -1;
    }
  }
  // The page is stored first because both the device mode and the origins are worked out from it.
  c->page = *setup;
  LockedDevmode l(c->devmode);
  // GDI accepts a reset only between pages, so it must come before StartPage. It is done only when
  // this page differs from the device mode, which lets paper or orientation change within one
  // document.
  if (l.dm && rwd_devmode_apply(l.dm, &c->page)) ResetDCA(c->dc, l.dm);
  rwd_gdi_scale(c);
  return StartPage(c->dc) <= 0 ? 1 : 0;
}

// ---- drawing ----

int edge(void *context, int x, int y, int length, int horizontal) {
  // Called by rwd_object_edges for each side of an object. The start point goes through the page
  // origin, while the length is only scaled; adding the origin to it as well would make the line
  // too long. Zero means success.
  auto *c = static_cast<rwd_gdi_context *>(context);
  const int dx = rwd_gdi_x(c, x), dy = rwd_gdi_y(c, y);
  MoveToEx(c->dc, dx, dy, nullptr);
  if (horizontal)
    return LineTo(c->dc, dx + static_cast<int>(length * static_cast<double>(c->x_scale)), dy) ? 0 : 1;
  return LineTo(c->dc, dx, dy + static_cast<int>(length * static_cast<double>(c->y_scale))) ? 0 : 1;
}

int write_text(void *context, int x, int y, const rwd_text_data *text) {
  auto *c = static_cast<rwd_gdi_context *>(context);
  if (!c->dc || !text || !text->text) return 0;
  // rwd_place_text calls this back with positions in twips, and the font is whatever c->font holds
  // at that moment. The old font goes back so that this one can be deleted later.
  HGDIOBJ old = c->font ? SelectObject(c->dc, c->font) : nullptr;
  const BOOL ok = TextOutA(c->dc, rwd_gdi_x(c, x), rwd_gdi_y(c, y), text->text, static_cast<int>(std::strlen(text->text)));
  if (old) SelectObject(c->dc, old);
  return ok ? 0 : 1;
}

int text_width(rwd_gdi_context *c, const char *text) {
  if (!text || !c->font) return 0;
  SIZE size{};
  const int n = static_cast<int>(std::strlen(text));
  // A metafile DC cannot measure text, so the clipboard, which has no device mode, measures on the
  // screen. MM_TWIPS makes the result twips there, matching the clipboard's scale of 1.
  if (c->devmode) {
    HGDIOBJ old = SelectObject(c->dc, c->font);
    GetTextExtentPoint32A(c->dc, text, n, &size);
    SelectObject(c->dc, old);
  } else {
    HDC screen = GetDC(nullptr);
    SetMapMode(screen, MM_TWIPS);
    HGDIOBJ old = SelectObject(screen, c->font);
    GetTextExtentPoint32A(screen, text, n, &size);
    SelectObject(screen, old);
    // The mapping mode is put back before the screen's DC is released.
    SetMapMode(screen, MM_TEXT);
    ReleaseDC(nullptr, screen);
  }
  // Turns device units back into twips, which rwd_place_text works in: 180 pixels at 360 dpi, a
  // scale of 0.25, are 720 twips. A scale of zero yields 0 instead of a division by zero.
  return c->x_scale > 0 ? static_cast<int>(size.cx / c->x_scale) : 0;
}

int draw_text(rwd_gdi_context *c, int device, rwd_output_object *o) {
  auto *t = static_cast<rwd_text_data *>(o->class_data);
  if (!t) return 0;
  // The font must be set first, because both text_width and the write_text callback take it from
  // the context.
  c->font = rwd_gdi_font_get(c, t, 0);
  const int width = text_width(c, t->text);
  bool fg = false, bg = false;
  if (c->colors) {
    if (const unsigned char *colors = rwd_webdata_colors(o->webdata)) {
      // Two groups of four bytes: red, green, blue and a flag that says whether the colour was
      // given, first for the text and then for its background.
      const COLORREF f = RGB(colors[0], colors[1], colors[2]), b = RGB(colors[4], colors[5], colors[6]);
      if (colors[3] && f != 0) {
        SetTextColor(c->dc, f);
        fg = true;
      }
      if (colors[7] && b != 0xFFFFFF) {
        SetBkColor(c->dc, b);
        bg = true;
      }
    }
  }
  int v = 0;
  rwd_device_attr(device, RWD_A_VPOS, &v);
  const int r = rwd_place_text(o, c->placement, v, width, write_text, c);
  // Back to black so that the colour does not carry over to the next text, which sets none of its
  // own when it is black.
  if (fg) SetTextColor(c->dc, RGB(0, 0, 0));
  if (bg) SetBkColor(c->dc, RGB(255, 255, 255));
  return r;
}

void draw_chart(rwd_gdi_context *c, rwd_output_object *o, const RECT &r) {
  auto *f = static_cast<rwd_file_data *>(o->class_data);
  if (!f || !f->path) return;
  char *wmf = rwd_chart_convert(&f->path, 1);
  if (!wmf) return;
  std::vector<unsigned char> bytes;
  if (FILE *in = rt_fopen(wmf, RT_FOPEN_RB)) {
    unsigned char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(in);
  }
  // The converted file starts with the 22-byte header of a placeable metafile, which GDI does not
  // understand. It is read here for the picture's size and then skipped; a file with nothing
  // behind it is not played.
  if (bytes.size() > 22) {
    auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    const unsigned per_inch = u16(14);
    // The box corners are signed 16-bit values read as unsigned, and cutting the difference to 16
    // bits gives the right width even across zero. A left of -100 reads as 65436, and with a right
    // of 500 the result is 600.
    int width = static_cast<int>(static_cast<uint16_t>(u16(10) - u16(6)));
    int height = static_cast<int>(static_cast<uint16_t>(u16(12) - u16(8)));
    if (width <= 0) width = static_cast<int>(per_inch * 256);
    if (height <= 0) height = static_cast<int>(per_inch * 192);
    if (HMETAFILE mf = SetMetaFileBitsEx(static_cast<UINT>(bytes.size() - 22), bytes.data() + 22)) {
      // The mapping mode, window and viewport changed below are all put back by RestoreDC, so
      // later drawing finds the DC as it was.
      const int saved = SaveDC(c->dc);
      SetMapMode(c->dc, MM_ANISOTROPIC);
      const int dw = r.right - r.left, dh = r.bottom - r.top;
      bool play = true;
      if (c->devmode) {
        // On a printer the whole picture box is mapped onto the object's rectangle in device
        // pixels.
        SetWindowOrgEx(c->dc, 0, 0, nullptr);
        SetWindowExtEx(c->dc, width, height, nullptr);
        SetViewportOrgEx(c->dc, r.left, r.top, nullptr);
        SetViewportExtEx(c->dc, dw, dh, nullptr);
      } else if (dw > 0 && dh > 0) {
        // In the clipboard's recording the position is expressed by shifting the window origin in
        // picture units. For a picture 600 units wide drawn 2880 twips wide at left 1440, the
        // origin is -300, so the picture starts 300 units in, half its own width.
        SetWindowOrgEx(c->dc, -r.left * width / dw, -r.top * height / dh, nullptr);
        SetWindowExtEx(c->dc, width, height, nullptr);
        const int pw = printable_width(c->page), ph = printable_height(c->page);
        // Shrinks the viewport, whatever its size at playback, to the object's share of the
        // printable area: 2880 of 8640 twips gives a third of the width.
        if (pw > 0 && ph > 0) ScaleViewportExtEx(c->dc, dw, pw, dh, ph, nullptr);
      } else {
        // A rectangle without width or height cannot be divided by, so the picture is left out.
        play = false;
      }
      if (play) PlayMetaFile(c->dc, mf);
      RestoreDC(c->dc, saved);
      DeleteMetaFile(mf);
    }
  }
  // The converted file is temporary and is removed whether or not it could be read or played.
  sm_file_remove(wmf);
}

int draw(rwd_gdi_context *c, int device, rwd_output_object *o) {
  if (!c->dc) return 0;
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  int v = 0;
  rwd_device_attr(device, RWD_A_VPOS, &v);
  const rwd_rect rect = rwd_object_rect(o);
  // The object's position is relative to the current vertical position v. Right and bottom are the
  // scaled size added to the left and top, so the page origin enters only once.
  const RECT r{rwd_gdi_x(c, rect.x), rwd_gdi_y(c, v + rect.y),
               rwd_gdi_x(c, rect.x) + static_cast<int>(rect.width * static_cast<double>(c->x_scale)),
               rwd_gdi_y(c, v + rect.y) + static_cast<int>(rect.height * static_cast<double>(c->y_scale))};
  int result = 0;
  if (cls == RWD_CLASS_LINE) {
    if (rwd_object_edges(o, v, edge, c) != 0) result = 1;
  } else if (cls == RWD_CLASS_TEXT) {
    if (!(o->flags & RWD_OBJ_HIDDEN)) result = draw_text(c, device, o);
  } else if (cls == RWD_CLASS_IMAGE) {
    const auto *image = static_cast<const rwd_image_data *>(o->class_data);
    const rw_pixmap *p = image ? image->image : nullptr;
    // For a pixmap with the held flag, pixels is not pixel data but a pointer to an image cache
    // entry, hence the cast below. Other pixmaps are not drawn.
    if (p && (p->flags & RW_PIXMAP_HELD) && p->pixels) {
      const int box[4] = {r.left, r.top, r.right, r.bottom};
      img_draw(c->dc, nullptr, box, reinterpret_cast<img_cache_entry *>(p->pixels));
    }
  } else if (cls == RWD_CLASS_FILE) {
    draw_chart(c, o, r);
  }
  // Asked after every object, whatever its class; a nonzero status fails the draw even when the
  // drawing itself went well.
  if (rwd_device_status(device, "Windows") != 0) result = 1;
  return result;
}

// ---- the print dialog ----

int print_dialog(rwd_print_request *r) {
  if (!r) return 0;
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  const bool use_default = (r->flags & RWD_PR_DEFAULT) != 0;
  // The held blocks preset the dialog, after the request's paper, orientation and duplex are
  // written into them. For the default printer they are not passed, because PD_RETURNDEFAULT
  // requires null handles.
  if (r->selection && !use_default) {
    pd.hDevMode = r->selection->devmode;
    pd.hDevNames = r->selection->devnames;
    // The lock ends with this block, before PrintDlg runs, since the dialog may move or replace
    // the device mode.
    LockedDevmode l(pd.hDevMode);
    if (l.dm) rwd_devmode_write(l.dm, r->paper, r->orientation, r->duplex);
  }
  pd.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION;
  if (r->flags & RWD_PR_ALL_PAGES) pd.Flags |= PD_NOPAGENUMS;
  if (r->flags & RWD_PR_SETUP) pd.Flags |= PD_PRINTSETUP;
  if (use_default) pd.Flags |= PD_RETURNDEFAULT;
  if (r->flags & RWD_PR_TO_FILE) pd.Flags |= PD_PRINTTOFILE;
  pd.nMinPage = 1;
  pd.nMaxPage = static_cast<WORD>(r->page_count > 0 ? r->page_count : 1);
  // The range is kept within 1 to nMaxPage and its end not before its start. With 10 pages, a
  // request for 3 to 25 becomes 3 to 10, and 3 to 2 becomes 3 to 3.
  pd.nFromPage = static_cast<WORD>(r->from_page > 0 ? (r->from_page < pd.nMaxPage ? r->from_page : pd.nMaxPage) : 1);
  pd.nToPage = static_cast<WORD>(r->to_page > pd.nFromPage ? (r->to_page < pd.nMaxPage ? r->to_page : pd.nMaxPage)
                                                           : pd.nFromPage);
  pd.nCopies = 1;
  pd.hwndOwner = static_cast<HWND>(mw_app_modal(1));
  const BOOL chosen = PrintDlgA(&pd);
  mw_app_modal(0);
  if (!chosen) return 0;
  if (!r->selection) {
    auto *s = static_cast<rwd_printer_selection *>(rw_malloc(sizeof(rwd_printer_selection)));
    if (!s) {
      if (pd.hDevMode) GlobalFree(pd.hDevMode);
      if (pd.hDevNames) GlobalFree(pd.hDevNames);
    } else {
      r->selection = s;
    }
  } else if (use_default) {
    // The default printer's blocks replace the held ones, which the dialog
    // was not given.
    if (r->selection->devmode && r->selection->devmode != pd.hDevMode) GlobalFree(r->selection->devmode);
    if (r->selection->devnames && r->selection->devnames != pd.hDevNames) GlobalFree(r->selection->devnames);
  }
  if (r->selection) {
    // The dialog may return other handles than it was given, so both are stored again. From here
    // on the selection owns them until free_selection.
    r->selection->devmode = pd.hDevMode;
    r->selection->devnames = pd.hDevNames;
  }
  // Only the choice is wanted here; windows_open makes its own DC from the selection when the
  // report runs.
  if (pd.hDC) DeleteDC(pd.hDC);
  r->from_page = pd.nFromPage;
  r->to_page = pd.nToPage;
  r->flags = (pd.Flags & PD_PRINTTOFILE) ? (r->flags | RWD_PR_TO_FILE) : (r->flags & ~RWD_PR_TO_FILE);
  if (!(pd.Flags & PD_PAGENUMS)) r->flags |= RWD_PR_ALL_PAGES;
  LockedDevmode l(pd.hDevMode);
  if (l.dm) {
    char *paper = nullptr;
    rwd_devmode_read(l.dm, &paper, &r->orientation, &r->duplex);
    // The old text is replaced only when a new one could be made.
    if (paper) {
      rw_free(r->paper);
      r->paper = paper;
    }
  }
  return 1;
}

// Frees both blocks and clears the pointer, so a second call does nothing. A context opened from
// this selection keeps working on its own copy of the device mode.
int free_selection(rwd_print_request *r) {
  if (!r || !r->selection) return 0;
  if (r->selection->devmode) GlobalFree(r->selection->devmode);
  if (r->selection->devnames) GlobalFree(r->selection->devnames);
  rw_free(r->selection);
  r->selection = nullptr;
  return 0;
}

// ---- the clipboard ----

int clipboard_open(int device, rwd_driver_context *dcx) {
  rwd_gdi_context *c = new_context(device, dcx);
  if (!c) return -1;
  // The DC is made page by page in clipboard_start. The flag keeps the scale at 1, and the device
  // mode stays null, which steers text_width, draw_chart and rwd_gdi_font_get to their metafile
  // branches.
  c->clipboard = 1;
  return 0;
}

int clipboard_start(rwd_gdi_context *c, const rwd_page_setup *setup) {
  // A null name records in memory.
  c->dc = CreateMetaFileA(nullptr);
  if (!c->dc) return -1;
  c->page = *setup;
  SetWindowOrgEx(c->dc, 0, 0, nullptr);
  // The window spans the printable area in twips, so drawing goes in unscaled and the margins are
  // left out of the picture.
  SetWindowExtEx(c->dc, printable_width(c->page), printable_height(c->page), nullptr);
  return 0;
}

// The recorded page onto the clipboard, in place of what was there.
int clipboard_put(rwd_gdi_context *c) {
  // With no recording open there is nothing to put. This makes the call from the close message
  // harmless after the page has already been ended.
  if (!c->dc) return 0;
  // CloseMetaFile also ends the DC, so the pointer is cleared at once and must not be used or
  // deleted again.
  HMETAFILE mf = CloseMetaFile(c->dc);
  c->dc = nullptr;
  if (!OpenClipboard(main_window())) {
    // The page's recording is ended and dropped, not left open.
    if (mf) DeleteMetaFile(mf);
    return -1;
  }
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(METAFILEPICT));
  auto *pict = block ? static_cast<METAFILEPICT *>(GlobalLock(block)) : nullptr;
  if (pict) {
    // A metafile picture's extents are hundredths of a millimetre.
    pict->mm = MM_ANISOTROPIC;
    // A twip is 1/1440 inch and an inch is 2540 hundredths of a millimetre, which reduces to
    // 127/72: 12960 twips become 22860. The product is taken in 64 bits so that it cannot
    // overflow.
    pict->xExt = static_cast<LONG>(static_cast<long long>(printable_width(c->page)) * 127 / 72);
    pict->yExt = static_cast<LONG>(static_cast<long long>(printable_height(c->page)) * 127 / 72);
    pict->hMF = mf;
    GlobalUnlock(block);
    // Once this succeeds the system owns both the block and the metafile inside it. They are freed
    // here only when it fails.
    if (!SetClipboardData(CF_METAFILEPICT, block)) {
      DeleteMetaFile(mf);
      GlobalFree(block);
    }
  } else {
    if (block) GlobalFree(block);
    DeleteMetaFile(mf);
  }
  return CloseClipboard() ? 0 : -1;
}

}  // namespace

extern "C" {

// The names are parsed for their sizes as well as shown, so their wording matters. Where sizes
// repeat, the first row wins in rwd_paper_code: Letter stands before Letter Small and Note and so
// gives code 1.
const rwd_paper_size rwd_paper_sizes[41] = {
    {"8.5 x 11in (Letter)", 1}, {"8.5 x 11in (Letter Small)", 2}, {"11 x 17in (Tabloid)", 3},
    {"17 x 11in (Ledger)", 4}, {"8.5 x 14in (Legal)", 5}, {"5.5 x 8.5in (Statement)", 6},
    {"7.25 x 10.5in (Executive)", 7}, {"297 x 420mm (A3)", 8}, {"210 x 297mm (A4)", 9},
    {"210 x 297mm (Small A4)", 10}, {"148 x 210mm (A5)", 11}, {"250 x 354mm (B4)", 12},
    {"182 x 257mm (B5)", 13}, {"8.5 x 13in (Folio)", 14}, {"215 x 275mm (Quarto)", 15}, {"10 x 14in", 16},
    {"11 x 17in", 17}, {"17 x 22in (C Sheet)", 24}, {"22 x 34in (D Sheet)", 25}, {"34 x 44in (E Sheet)", 26},
    {"8.5 x 11in (Note)", 18}, {"3.875 x 8.875in (Envelope #9)", 19}, {"4.125 x 9.5in (Envelope #10)", 20},
    {"4.5 x 10.375in (Envelope #11)", 21}, {"4.75 x 11in (Envelope #12)", 22}, {"5 x 11.5in (Envelope #14)", 23},
    {"110 x 220mm (Envelope DL)", 27}, {"162 x 229mm (Envelope C5)", 28}, {"324 x 458mm (Envelope C3)", 29},
    {"229 x 324mm (Envelope C4)", 30}, {"114 x 162mm (Envelope C6)", 31}, {"114 x 229mm (Envelope C65)", 32},
    {"250 x 353mm (Envelope B4)", 33}, {"176 x 250mm (Envelope B5)", 34}, {"176 x 125mm (Envelope B6)", 35},
    {"110 x 230mm (Env. Italy)", 36}, {"3.875 x 7.5in (Env. Monarch)", 37}, {"3.625 x 6.5in (Env. Personal)", 38},
    {"14.875 x 11in (US Std Fanfold)", 39}, {"8.5 x 12in (German Std FF)", 40},
    {"8.5 x 13in (German Legal Std FF)", 41},
};

// Takes twips and compares with each row's parsed size. The two differences together must stay
// below 5 twips, which absorbs rounding: 12242 x 15838 is 4 away from Letter and still matches.
// Zero means no listed paper.
int rwd_paper_code(int width, int height) {
  for (const rwd_paper_size &row : rwd_paper_sizes) {
    rwd_page_setup s;
    if (!paper_twips(row.name, &s)) continue;
    if (std::abs(s.width - width) + std::abs(s.height - height) < 5) return row.code;
  }
  return 0;
}

// Pairs of a Windows code page and the GDI character set that covers it.
const int rwd_codepage_charsets[13][2] = {{874, 222},  {932, 128},  {936, 134},  {949, 129},  {950, 136},
                                          {1250, 238}, {1251, 204}, {1253, 161}, {1254, 162}, {1255, 177},
                                          {1256, 178}, {1257, 186}, {1252, 0}};

// Searches from the end, so 1252 is tried first. An unlisted code page gives 1, the default
// character set.
int rwd_codepage_charset(int codepage) {
  for (int i = 12; i >= 0; --i)
    if (rwd_codepage_charsets[i][0] == codepage) return rwd_codepage_charsets[i][1];
  return 1;
}

// Expects the setup in twips and returns 1 only when a value really changed. Callers rely on that
// to avoid resetting the DC for nothing.
int rwd_devmode_apply(DEVMODEA *dm, const rwd_page_setup *setup) {
  if (!dm || !setup) return 0;
  int changed = 0;
  if (setup->width > 0 && setup->height > 0) {
    const int code = rwd_paper_code(setup->width, setup->height);
    if (code) {
      if (dm->dmPaperSize != code) {
        dm->dmPaperSize = static_cast<short>(code);
        // A listed paper is given by its code alone; the length and width flags are dropped so
        // that an earlier custom size does not compete with it.
        dm->dmFields = (dm->dmFields | DM_PAPERSIZE) & ~(DM_PAPERLENGTH | DM_PAPERWIDTH);
        changed = 1;
      }
    } else {
      if (dm->dmPaperSize != 0) {
        dm->dmPaperSize = 0;
        dm->dmFields = (dm->dmFields & ~DM_PAPERSIZE) | DM_PAPERLENGTH | DM_PAPERWIDTH;
        changed = 1;
      }
      // The device mode counts in tenths of a millimetre, 254 to the inch: 12240 twips become
      // 2159, that is 215.9 mm.
      const short w = static_cast<short>(setup->width * 254 / 1440), h = static_cast<short>(setup->height * 254 / 1440);
      if (dm->dmPaperWidth != w || dm->dmPaperLength != h) {
        dm->dmPaperWidth = w;
        dm->dmPaperLength = h;
        changed = 1;
      }
    }
  }
  // Duplex is touched only when the driver marks the field as present, and a setup value outside
  // the three known ones keeps the current mode.
  if (dm->dmFields & DM_DUPLEX) {
    short d = dm->dmDuplex;
    if (setup->duplex == PV_RW_SIMPLEX) d = DMDUP_SIMPLEX;
    else if (setup->duplex == PV_RW_DUPLEX_HORIZONTAL) d = DMDUP_HORIZONTAL;
    else if (setup->duplex == PV_RW_DUPLEX_VERTICAL) d = DMDUP_VERTICAL;
    if (d != dm->dmDuplex) {
      dm->dmDuplex = d;
      changed = 1;
    }
  }
  if (setup->orientation == SM_RW_PORTRAIT || setup->orientation == SM_RW_LANDSCAPE) {
    const short o = setup->orientation == SM_RW_LANDSCAPE ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    if (o != dm->dmOrientation) {
      dm->dmOrientation = o;
      dm->dmFields |= DM_ORIENTATION;
      changed = 1;
    }
  }
  return changed;
}

void rwd_devmode_read(const DEVMODEA *dm, char **paper, int *orientation, int *duplex) {
  // A null device mode leaves the outputs untouched, so callers must set them beforehand, as
  // complete_setup does. The paper text is allocated and belongs to the caller.
  if (!dm) return;
  if (paper) {
    *paper = nullptr;
    for (const rwd_paper_size &row : rwd_paper_sizes)
      if (row.code == dm->dmPaperSize) {
        *paper = rw_strndup(row.name, -1);
        break;
      }
    if (!*paper) {
      char text[64];
      // A code outside the table is described by its measured size: 2159 and 2794 give "215.9 x
      // 279.4 mm (Printer)".
      std::snprintf(text, sizeof text, "%.1f x %.1f mm (Printer)", dm->dmPaperWidth / 10.0, dm->dmPaperLength / 10.0);
      *paper = rw_strndup(text, -1);
    }
  }
  if (orientation) *orientation = dm->dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
  // Without duplex support the caller's value stays. Otherwise 1 is simplex, 2 horizontal and 3
  // vertical, the same numbers rwd_devmode_write takes.
  if (duplex && (dm->dmFields & DM_DUPLEX))
    *duplex = dm->dmDuplex == DMDUP_VERTICAL ? 3 : dm->dmDuplex == DMDUP_HORIZONTAL ? 2 : 1;
}

void rwd_devmode_write(DEVMODEA *dm, const char *paper, int orientation, int duplex) {
  if (!dm) return;
  rwd_page_setup s = kUnset;
  if (paper && *paper && paper_twips(paper, &s)) {
    // Orientation and duplex are blanked so that rwd_devmode_apply changes only the paper; the
    // caller's own values follow below. Any other number there, such as -1, leaves the device
    // mode's setting alone.
    s.orientation = -1;
    s.duplex = -1;
    rwd_devmode_apply(dm, &s);
  }
  if (orientation == 0) dm->dmOrientation = DMORIENT_PORTRAIT;
  if (orientation == 1) dm->dmOrientation = DMORIENT_LANDSCAPE;
  if (duplex == 1) dm->dmDuplex = DMDUP_SIMPLEX;
  if (duplex == 2) dm->dmDuplex = DMDUP_HORIZONTAL;
  if (duplex == 3) dm->dmDuplex = DMDUP_VERTICAL;
}

// Maps a position measured from the left margin to device units. At 360 dpi with a margin of 720
// twips the scale is 0.25 and the origin 180, so 1440 twips land at 540. Lengths must be scaled
// without this function.
int rwd_gdi_x(const rwd_gdi_context *c, int twips) {
  return static_cast<int>(twips * static_cast<double>(c->x_scale) + c->x_origin);
}
int rwd_gdi_y(const rwd_gdi_context *c, int twips) {
  return static_cast<int>(twips * static_cast<double>(c->y_scale) + c->y_origin);
}

void rwd_gdi_scale(rwd_gdi_context *c) {
  // The clipboard's recording is in twips; a printer is scaled by its device
  // context whether or not a device mode came with it.
  if (c->clipboard || !c->dc) {
    c->x_scale = c->y_scale = 1.0f;
    c->x_origin = c->y_origin = 0;
    return;
  }
  // Pixels per inch over twips per inch gives pixels per twip. The factors depend on the DC and
  // the origins on c->page, so this must run again after either changes.
  c->x_scale = static_cast<float>(GetDeviceCaps(c->dc, LOGPIXELSX) / 1440.0);
  c->y_scale = static_cast<float>(GetDeviceCaps(c->dc, LOGPIXELSY) / 1440.0);
  c->x_origin = c->page.left > 0 ? static_cast<int>(c->page.left * static_cast<double>(c->x_scale)) : 0;
  c->y_origin = c->page.top > 0 ? static_cast<int>(c->page.top * static_cast<double>(c->y_scale)) : 0;
}

namespace {
struct CharsetFind {
  int wanted;
  bool found;
};
int CALLBACK charset_proc(const LOGFONTA *lf, const TEXTMETRICA *, DWORD, LPARAM data) {
  auto *f = reinterpret_cast<CharsetFind *>(data);
  if (lf->lfCharSet == f->wanted) {
    f->found = true;
    // Returning 0 ends the enumeration at the first match.
    return 0;
  }
  return 1;
}
}  // namespace

// Returns a font from the context's list, adding one when none fits. The list owns the handle, so
// callers must not delete it.
HFONT rwd_gdi_font_get(rwd_gdi_context *c, const rwd_text_data *t, int codepage) {
  if (!c || !t) return nullptr;
  // A negative height asks GDI for the character height without internal leading. The size is in
  // twips and rounded: 240 twips at a scale of 0.25 give -60.
  const LONG height = -static_cast<LONG>(t->font_size * static_cast<double>(c->y_scale) + 0.5);
  const LONG weight = (t->attributes & RWD_ATTR_BOLD) == 1 ? 700 : 0;
  const BYTE italic = ((t->attributes & RWD_ATTR_ITALIC) >> 2) == 1 ? 1 : 0;
  const BYTE underline = ((t->attributes & RWD_ATTR_UNDERLINE) >> 4) == 1 ? 1 : 0;
  const char *face = t->font_name && *t->font_name ? t->font_name : nullptr;
  int charset = 1;
  for (rwd_gdi_font *f = c->fonts; f; f = f->next) {
    if (face && std::strcmp(f->description.lfFaceName, face) != 0) continue;
    if (f->font && f->description.lfHeight == height && f->description.lfWeight == weight &&
        f->description.lfItalic == italic && f->description.lfUnderline == underline)
      return f->font;
    // A font of the same face but another size or style has already settled the character set, so
    // the enumeration below can be skipped.
    charset = f->description.lfCharSet;
  }
  auto *f = static_cast<rwd_gdi_font *>(rw_malloc(sizeof(rwd_gdi_font)));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  if (charset == 1) {
    // A code page of 0 means the system's ANSI code page.
    const int wanted = rwd_codepage_charset(codepage ? codepage : static_cast<int>(GetACP()));
    // A metafile cannot enumerate fonts: the screen answers for the clipboard.
    HDC dc = c->devmode && c->dc ? c->dc : GetDC(nullptr);
    LOGFONTA q{};
    q.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied, so the last byte of the zeroed 32-byte field remains the
    // terminator.
    if (face) std::strncpy(q.lfFaceName, face, 31);
    CharsetFind find{wanted, false};
    EnumFontFamiliesExA(dc, &q, reinterpret_cast<FONTENUMPROCA>(charset_proc), reinterpret_cast<LPARAM>(&find), 0);
    // Mirrors the choice above: only the screen's DC is released, not the printer's.
    if (!(c->devmode && c->dc)) ReleaseDC(nullptr, dc);
    // When the face lacks the wanted character set, the default one lets GDI choose.
    charset = find.found ? wanted : 1;
  }
  LOGFONTA &d = f->description;
  d.lfHeight = height;
  d.lfWeight = weight;
  d.lfItalic = italic;
  d.lfUnderline = underline;
  d.lfCharSet = static_cast<BYTE>(charset);
  d.lfQuality = PROOF_QUALITY;
  if (face) std::strncpy(d.lfFaceName, face, 31);
  f->font = CreateFontIndirectA(&d);
  f->next = c->fonts;
  c->fonts = f;
  return f->font;
}

// The DC is not deleted here; callers end it or hand it back first. Borrowed blocks are left to
// the parent, while the fonts, strings and placement are this context's own.
void rwd_gdi_context_free(rwd_gdi_context *c) {
  if (!c) return;
  free_fonts(c);
  if (!c->borrowed) {
    if (c->devmode) GlobalFree(c->devmode);
    if (c->devnames) GlobalFree(c->devnames);
  }
  rw_free(c->output_name);
  rw_free(c->doc_output);
  delete c->placement;
  c->magic = 0;
  rw_free(c);
}

int rwd_windows_driver(int device, int code, void *argument) {
  // These messages are handled before the context is looked up: the dialog ones work on the
  // request alone, and open is what creates the context.
  switch (code) {
    case RWD_MSG_PRINT_DIALOG_FREE: return free_selection(static_cast<rwd_print_request *>(argument));
    case RWD_MSG_PRINT_DIALOG: return print_dialog(static_cast<rwd_print_request *>(argument));
    case RWD_MSG_OPEN: return argument ? windows_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return argument ? windows_close(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_PREPARE_TEXT: {
      auto *o = static_cast<rwd_output_object *>(argument);
      if (o && o->class_data) rwd_device_resolve_font(device, static_cast<rwd_text_data *>(o->class_data), 1);
      return 0;
    }
    default: break;
  }
  rwd_gdi_context *c = context_of(device);
  // A device without a context of this driver treats the remaining messages as done.
  if (!c) return 0;
  switch (code) {
    // The null object tells rwd_place_text that the line is over; any text still held is written
    // through write_text, hence the need for a DC.
    case RWD_MSG_END_LINE: return c->dc ? rwd_place_text(nullptr, c->placement, 0, 0, write_text, c) != 0 : 0;
    case RWD_MSG_END_PAGE: return c->dc && EndPage(c->dc) <= 0 ? 1 : 0;
    case RWD_MSG_START_PAGE: return argument ? start_page(c, device, static_cast<rwd_page_setup *>(argument)) : 1;
    case RWD_MSG_DRAW: return argument ? draw(c, device, static_cast<rwd_output_object *>(argument)) : 1;
    default: return 0;
  }
}

int rwd_clipboard_driver(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_OPEN: return argument ? clipboard_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_START_PAGE: {
      rwd_gdi_context *c = context_of(device);
      return c && argument ? clipboard_start(c, static_cast<rwd_page_setup *>(argument)) : -1;
    }
    case RWD_MSG_END_PAGE: {
      rwd_gdi_context *c = context_of(device);
      return c ? clipboard_put(c) : -1;
    }
    case RWD_MSG_CLOSE: {
      rwd_gdi_context *c = context_of(device);
      if (!c) return 1;
      // Puts a page that was started but not ended onto the clipboard. After a normal page end
      // there is no DC left, and this returns 0 without touching the clipboard.
      const int r = clipboard_put(c);
      rwd_gdi_context_free(c);
      if (argument) static_cast<rwd_driver_context *>(argument)->driver_data = nullptr;
      return r;
    }
    // Drawing, line ends and font preparation are shared with the printer, since both draw on
    // whatever DC the context holds.
    default: return rwd_windows_driver(device, code, argument);
  }
}

}  // extern "C"
