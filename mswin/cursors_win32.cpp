// Cursors and icons of the Windows driver (see mw_cursors.h).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_files.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_display.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "platform/images/img_readers.h"
#include "platform/zuvjpeg/zuvjpeg.h"
#include "screen/objects.h"

namespace {

// Finds, loads and shows the driver's cursors and icons, and connects an optional DLL that reads
// TIFF images. A property text goes through the system name tables first, then the program's and
// the loaded libraries' resources, and for icons at last a file. Form records keep the result:
// cursors are shared handles that are not destroyed here, while icons are owned copies, with
// further copies given to the window. The wait and help states live in the driver globals and
// override the arrow. The DLL's functions stay in file-level pointers between load and free, and
// its images are checked before they are handed on.
struct NamedId {
  const char *name;
  int id;
};

// The numbers are the values of the Windows IDC_ constants, kept beside their names because the
// names arrive as text at run time.
const NamedId kCursors[] = {
    {"IDC_ARROW", 32512},    {"IDC_IBEAM", 32513},  {"IDC_WAIT", 32514},        {"IDC_CROSS", 32515},
    {"IDC_UPARROW", 32516},  {"IDC_SIZE", 32640},   {"IDC_ICON", 32641},        {"IDC_SIZENWSE", 32642},
    {"IDC_SIZENESW", 32643}, {"IDC_SIZEWE", 32644}, {"IDC_SIZENS", 32645},      {"IDC_SIZEALL", 32646},
    {"IDC_NO", 32648},       {"IDC_HAND", 32649},   {"IDC_APPSTARTING", 32650}, {"IDC_HELP", 32651},
};

// Several names share one icon: IDI_ERROR and IDI_HAND both give 32513, as they do in Windows.
const NamedId kIcons[] = {
    {"IDI_APPLICATION", 32512}, {"IDI_ASTERISK", 32516}, {"IDI_ERROR", 32513},
    {"IDI_EXCLAMATION", 32515}, {"IDI_HAND", 32513},     {"IDI_INFORMATION", 32516},
    {"IDI_QUESTION", 32514},    {"IDI_WARNING", 32515},  {"IDI_WINLOGO", 32517},
};

// A linear, case-sensitive search. No table entry has the id 0, so 0 can stand for both a null and
// an unknown name.
template <size_t N>
int find_id(const NamedId (&table)[N], const char *name) {
  if (!name) return 0;
  for (const NamedId &n : table)
    if (std::strcmp(n.name, name) == 0) return n.id;
  return 0;
}

// The module whose resources are searched first: the instance kept in the globals, or the running
// executable while none is set.
HINSTANCE program() {
  mw_globals *g = mw_globals_get();
  return g->instance ? static_cast<HINSTANCE>(g->instance) : GetModuleHandleA(nullptr);
}

// The first loaded shared library that has an icon of that name.
void *icon_of_library(const char *, void *handle, int, void *data) {
  return handle ? LoadIconA(static_cast<HMODULE>(handle), static_cast<const char *>(data)) : nullptr;
}

void show_effective_cursor() { SetCursor(static_cast<HCURSOR>(mw_effective_cursor())); }

mw_form_rec *record_of(void *form) { return form ? static_cast<mw_form_rec *>(pi_get_driver_data(form)) : nullptr; }

// Puts one size of the window's icon and destroys the icon it replaces.
void set_window_icon(HWND w, HICON icon, WPARAM which, int cx, int cy) {
  // The window gets a private copy in the wanted size. That is what allows the icon it replaces to
  // be destroyed here, and the last ones in mw_form_icons_free, without touching the record's icon
  // or a shared system one.
  HICON copy = icon ? static_cast<HICON>(CopyImage(icon, IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR)) : nullptr;
  auto old = reinterpret_cast<HICON>(SendMessageA(w, WM_SETICON, which, reinterpret_cast<LPARAM>(copy)));
  if (old && old != copy) DestroyIcon(old);
}

}  // namespace

extern "C" {

int mw_system_cursor_id(const char *name) { return find_id(kCursors, name); }
int mw_system_icon_id(const char *name) { return find_id(kIcons, name); }

// Help wins over wait, and wait over the arrow, so ending the wait state during help mode leaves
// the help cursor in place.
void *mw_effective_cursor(void) {
  mw_globals *g = mw_globals_get();
  if (g->help_cursor) return g->help_cursor;
  if (g->wait_cursor) return g->wait_cursor;
  return g->arrow_cursor ? g->arrow_cursor : LoadCursor(nullptr, IDC_ARROW);
}

// Returns the state before the call, 0 or 1. An argument other than 0 and 1 only asks for it, and
// setting the state that already holds changes nothing, so a caller can restore what it found by
// passing the result back.
int mw_wait_cursor(void *, int arg) {
  mw_globals *g = mw_globals_get();
  const int was = (g->flags & MW_F_WAIT_CURSOR) ? 1 : 0;
  if ((arg != 0 && arg != 1) || arg == was) return was;
  if (arg) {
    g->wait_cursor = LoadCursor(nullptr, IDC_WAIT);
    g->flags |= MW_F_WAIT_CURSOR;
  } else {
    g->wait_cursor = nullptr;
    g->flags &= ~MW_F_WAIT_CURSOR;
  }
  // Shown at once, since Windows otherwise asks for a new cursor only when the mouse next moves.
  show_effective_cursor();
  return was;
}

// Only 1 turns help mode on; any other argument turns it off.
int mw_help_mode(void *, int arg) {
  mw_globals *g = mw_globals_get();
  if (arg == 1) {
    // The program's own help cursor; without one the system's.
    g->help_cursor = mw_load_cursor("zuvhelp");
    if (!g->help_cursor) g->help_cursor = LoadCursor(nullptr, IDC_HELP);
    g->flags |= MW_F_HELP_MODE;
  } else {
    g->help_cursor = nullptr;
    g->flags &= ~MW_F_HELP_MODE;
  }
  show_effective_cursor();
  // Disabled widgets of kinds 4-8 and 12 can be clicked for help.
  scr_record *s = pi_current_screen();
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    mw_field_rec *f = e ? mw_field_of(static_cast<pi_field_rec *>(pi_field_record(e))) : nullptr;
    const int kind = f && f->record ? f->record->widget_kind : 0;
    // Passes over widgets of other kinds, elements without this flag bit and hidden fields, so
    // that the EnableWindow below cannot change a widget that is enabled in its own right.
    if (!((kind >= 4 && kind <= 8) || kind == 12) || !(e->eflags[1] & 0x02) || pi_field_hidden(e->field)) continue;
    // The same test selects the widgets on the way in and on the way out: 1 enables them for the
    // click, anything else disables them again.
    if (f->window && IsWindow(static_cast<HWND>(f->window))) EnableWindow(static_cast<HWND>(f->window), arg == 1);
  }
  return 0;
}

// Answers WM_SETCURSOR: 1 when the help or wait cursor was set, 0 when neither is active and the
// choice stays with the window.
int mw_cursor_on_setcursor(void) {
  mw_globals *g = mw_globals_get();
  void *cursor = g->help_cursor ? g->help_cursor : g->wait_cursor;
  if (!cursor) return 0;
  SetCursor(static_cast<HCURSOR>(cursor));
  return 1;
}

void *mw_load_cursor(const char *name) {
  if (!name || !*name) return nullptr;
  if (HCURSOR c = LoadCursorA(program(), name)) return c;
  return rt_slib_each(icon_of_library, const_cast<char *>(name));
}

void *mw_load_icon(const char *name) {
  if (!name || !*name) return nullptr;
  // Copies, so that every icon this returns is the caller's to destroy.
  if (HICON i = LoadIconA(program(), name)) return CopyIcon(i);
  if (void *i = rt_slib_each(icon_of_library, const_cast<char *>(name))) return CopyIcon(static_cast<HICON>(i));
  return mw_icon_from_file(name);
}

// Builds an icon by hand from the file's image: the colour part is converted to the display's
// format, the mask is repacked, and CreateIcon joins the two. Null on failure; otherwise the
// caller owns the icon.
void *mw_icon_from_file(const char *name) {
  int temporary = 0;
  const char *found = mw_find_file(name, ".ico", &temporary);
  if (!found) return nullptr;
  std::string path = found;
  std::vector<unsigned char> image;
  bool read = mw_icon_file_read(path.c_str(), &image);
  // Removed before the result is looked at, so a temporary file also goes when reading or parsing
  // fails.
  if (temporary) std::remove(path.c_str());
  mw_icon_layout l;
  if (!read || !mw_icon_parse(image.data(), image.size(), &l)) return nullptr;

  // The colour image as a device bitmap: the header with one mask's height.
  std::vector<unsigned char> info(image.begin(), image.begin() + static_cast<long>(l.xor_offset));
  auto *bih = reinterpret_cast<BITMAPINFOHEADER *>(info.data());
  // An icon's header counts the colour image and the mask together, so a 32 by 32 icon says 64.
  // With that height CreateDIBitmap would take mask rows for colour rows.
  bih->biHeight = l.height;
  bih->biSizeImage = 0;
  HICON icon = nullptr;
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  if (!ic) return nullptr;
  HBITMAP colour = CreateDIBitmap(ic, bih, CBM_INIT, image.data() + l.xor_offset,
                                  reinterpret_cast<BITMAPINFO *>(info.data()), DIB_RGB_COLORS);
  BITMAP bm{};
  if (colour && GetObjectA(colour, sizeof bm, &bm) == sizeof bm) {
    // CreateIcon wants the colour bits in the device's own layout, so they are read back from the
    // converted bitmap and passed with its planes and depth.
    std::vector<unsigned char> device(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight * bm.bmPlanes);
    if (GetBitmapBits(colour, static_cast<LONG>(device.size()), device.data()) > 0) {
      // The AND mask in a monochrome device bitmap's rows (2-byte aligned).
      std::vector<unsigned char> mask = mw_icon_and_mask(image.data(), l, (static_cast<size_t>(l.width) + 15) / 16 * 2);
      icon = CreateIcon(program(), l.width, l.height, static_cast<BYTE>(bm.bmPlanes), static_cast<BYTE>(bm.bmBitsPixel),
                        mask.data(), device.data());
    }
  }
  if (colour) DeleteObject(colour);
  DeleteDC(ic);
  return icon;
}

// An empty text means the arrow, a system name such as "IDC_WAIT" becomes 32514 and is loaded from
// Windows, and any other text is taken as a resource name.
void *mw_cursor_from_text(const char *text) {
  if (!text || !*text) return LoadCursor(nullptr, IDC_ARROW);
  if (int id = mw_system_cursor_id(text)) return LoadCursor(nullptr, MAKEINTRESOURCE(id));
  return mw_load_cursor(text);
}

// Unlike the cursor, an empty text gives null, which lets mw_form_record_icon choose the fallback.
// A system icon is copied so that the record can destroy whatever it holds.
void *mw_icon_from_text(const char *text) {
  if (!text || !*text) return nullptr;
  if (int id = mw_system_icon_id(text)) return CopyIcon(LoadIcon(nullptr, MAKEINTRESOURCE(id)));
  return mw_load_icon(text);
}

void mw_form_cursor_load(mw_form_rec *r) {
  if (!r) return;
  r->cursor = mw_cursor_from_text(r->form ? pi_form_display_prop(r->form, PI_DISP_POINTER) : nullptr);
  // The property has now been applied, so its pending mark is cleared.
  if (r->form) r->form->pending &= ~static_cast<uint32_t>(PI_FP_CURSOR);
}

void mw_form_icon_load(mw_form_rec *r) {
  if (!r) return;
  void *icon = mw_icon_from_text(r->form ? pi_form_display_prop(r->form, PI_DISP_ICON) : nullptr);
  // The window shows copies, so the record's old icon can go before the window is updated.
  if (r->icon && r->icon != icon) DestroyIcon(static_cast<HICON>(r->icon));
  r->icon = icon;
  HWND w = static_cast<HWND>(r->window);
  if (!w || !IsWindow(w)) return;
  // Not simply r->icon: the layer's icon or the default application icon may take its place.
  HICON shown = static_cast<HICON>(mw_form_record_icon(r));
  set_window_icon(w, shown, ICON_SMALL, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
  set_window_icon(w, shown, ICON_BIG, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
}

// WM_SETICON with 0 takes each icon off the window and returns it for destruction. The record's
// own icon follows, and the cleared pointer makes a second call harmless.
void mw_form_icons_free(mw_form_rec *r) {
  if (!r) return;
  HWND w = static_cast<HWND>(r->window);
  if (w && IsWindow(w)) {
    for (WPARAM which : {ICON_SMALL, ICON_BIG})
      if (auto old = reinterpret_cast<HICON>(SendMessageA(w, WM_SETICON, which, 0))) DestroyIcon(old);
  }
  if (r->icon) DestroyIcon(static_cast<HICON>(r->icon));
  r->icon = nullptr;
}

// The result is borrowed from the layer, the record or the system, so a caller must not destroy
// it. A null record is allowed and skips the middle choice.
void *mw_form_record_icon(mw_form_rec *r) {
  // A layer in front of the driver may have one; its icon stays its own.
  pi_icon_query q{r, nullptr};
  if (pi_driver_entry entry = pi_get_driver_entry()) entry(PI_OP_NOTE_ICON_QUERY, 0, &q);
  if (q.icon) return q.icon;
  if (r && r->icon) return r->icon;
  return LoadIcon(nullptr, IDI_APPLICATION);
}

void *mw_form_icon(void *window) {
  HWND w = static_cast<HWND>(window);
  char name[16] = {};
  // Only form windows keep their driver record in the first extra word.
  const bool form = w && IsWindow(w) && GetClassNameA(w, name, sizeof name) &&
                    (std::strcmp(name, "zuvform") == 0 || std::strcmp(name, "zuvdlg") == 0);
  // Any other window counts as having no record, as its extra bytes could hold something else or
  // not exist.
  return mw_form_record_icon(form ? reinterpret_cast<mw_form_rec *>(GetWindowLongPtrA(w, 0)) : nullptr);
}

int mw_form_cursor_set(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  mw_form_cursor_load(r);
  return 0;
}

int mw_form_icon_set(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  mw_form_icon_load(r);
  return 0;
}

}  // extern "C"

// ---- the outside TIFF reader ----

namespace {

HMODULE g_reader_dll = nullptr;
zuv_read_file_into_dib_fn g_read = nullptr;
zuv_reduce_dib_fn g_reduce = nullptr;

uint32_t le32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Whether the DIB the outside reader gave lies whole within its memory block
// and has a header, sizes and colour table the built-in readers would give.
bool dib_fits(HGLOBAL h, const void *dib) {
  // The size of the memory block is the limit for every later check; 40 bytes cover the header
  // fields read below.
  const size_t block = h ? GlobalSize(h) : 0;
  const auto *p = static_cast<const unsigned char *>(dib);
  if (block < 40) return false;
  const uint32_t header = le32(p);
  if (header < 40 || header > 124 || header > block) return false;
  const int64_t width = static_cast<int32_t>(le32(p + 4));
  const int64_t height = static_cast<int32_t>(le32(p + 8));
  const int planes = p[12] | p[13] << 8, bits = p[14] | p[15] << 8;
  const uint32_t compression = le32(p + 16);
  // Zero colours means the full table for depths up to 8 bits: 4 bits give 16 entries. Above 8
  // bits it means no table.
  int64_t colours = le32(p + 32);
  if (planes != 1 || colours > 256) return false;
  if (bits <= 8) {
    if (colours == 0) colours = int64_t{1} << bits;
    if (colours > (int64_t{1} << bits)) return false;
  }
  const bool fields = compression == 3 && (bits == 16 || bits == 32);
  if (compression != 0 && !fields) return false;
  // A negative height marks a top-down image. In 64 bits even the lowest 32-bit value can be
  // negated.
  const int64_t rows = height < 0 ? -height : height;
  uint32_t row_bytes = 0, dib_bytes = 0;
  if (!img_dib_sizes(width, rows, bits, colours, &row_bytes, &dib_bytes)) return false;
  // With a 40-byte header, three 4-byte colour masks follow it; longer headers contain them.
  const uint64_t masks = fields && header == 40 ? 12 : 0;
  // For example, 8 bits, 256 colours and 50 rows of 100 bytes need 40 + 1024 + 5000 = 6064 bytes.
  const uint64_t need = header + masks + static_cast<uint64_t>(colours) * 4 +
                        static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(rows);
  return need <= block;
}

}  // namespace

extern "C" {

// Returns 1 with the reader ready and offered to `add` for "tif", or 0 with nothing loaded. A null
// `dir` means the executable's directory. An earlier DLL is released first, even if the new load
// then fails.
int mw_outside_reader_load(const char *dir, void (*add)(mw_outside_reader_fn, const char *)) {
  mw_outside_reader_free();
  // By full path only: never the search order's first DLL of that name.
  std::string path;
  if (dir) {
    path = dir;
  } else {
    char self[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    // A result that fills the buffer is a cut-off path, so it is refused.
    if (n == 0 || n >= sizeof self) return 0;
    path.assign(self, n);
    size_t cut = path.find_last_of("\\/");
    path.resize(cut == std::string::npos ? 0 : cut);
  }
  if (path.empty()) return 0;
  path += "\\zuvjpeg.dll";
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) return 0;
  auto read =
      reinterpret_cast<zuv_read_file_into_dib_fn>(reinterpret_cast<void *>(GetProcAddress(m, "ReadFileIntoDIB")));
  auto reduce = reinterpret_cast<zuv_reduce_dib_fn>(reinterpret_cast<void *>(GetProcAddress(m, "ReduceDIB")));
  // Both functions are required, and the file-level pointers are set only after this test, so they
  // are either all set or all null.
  if (!read || !reduce) {
    FreeLibrary(m);
    return 0;
  }
  g_reader_dll = m;
  g_read = read;
  g_reduce = reduce;
  if (add) add(mw_outside_reader_read, "tif");
  return 1;
}

// Clearing g_read makes an already registered mw_outside_reader_read return null instead of
// calling into an unloaded DLL.
void mw_outside_reader_free(void) {
  if (g_reader_dll) FreeLibrary(g_reader_dll);
  g_reader_dll = nullptr;
  g_read = nullptr;
  g_reduce = nullptr;
}

img_handle mw_outside_reader_read(const char *path) {
  if (!g_read || !path || mw_name_is_device(path)) return nullptr;
  void *dib = g_read(path);
  if (!dib) return nullptr;
  HGLOBAL h = GlobalHandle(dib);
  // Checked before any other use, because the sizes come from the DLL and later code would rely on
  // them.
  if (!dib_fits(h, dib)) {
    if (h) GlobalFree(h);
    return nullptr;
  }
  auto *p = static_cast<const unsigned char *>(dib);
  const uint32_t used = le32(p + 32);
  const int bits = p[14] | p[15] << 8;
  if (used > 256 || (used == 0 && bits > 8)) {
    // An image above 8 bits without a colour table is reduced to 256 colours. When the reduction
    // returns null, the unreduced image is handed over.
    if (void *small = g_reduce(dib, 256, 1)) {
      HGLOBAL reduced = GlobalHandle(small);
      GlobalFree(h);
      h = reduced;
      // The reduced image is a new block from the DLL, so it has to pass the same check.
      if (!dib_fits(h, small)) {
        if (h) GlobalFree(h);
        return nullptr;
      }
    }
  }
  GlobalUnlock(h);  // the cache's readers hand over unlocked memory
  return h;
}

}  // extern "C"
