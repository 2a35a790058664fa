// The report writer's Windows services: resolution and text measures from
// the window driver's reference device context, pictures held by its image
// cache as packed bitmaps, the print dialogs through the "windows" driver,
// the resource library and the Windows drivers' registration.
#include <windows.h>

#include <cstring>

#include "display/menus.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_globals.h"
#include "mswin/report/gdi_driver.h"
#include "mswin/services_table.h"
#include "platform/zuvmfc32/zuvmfc32.h"
#include "report/engine/helpers.h"
#include "report/output/dib.h"
#include "report/output/gui_services.h"
#include "report/output/output_object.h"
#include "report/output/pixmap.h"
#include "report/report_state.h"
#include "screen/fonts.h"

namespace {

// Answers the report writer's requests for measures, pictures, print dialogs and set-up through
// one dispatcher that casts the argument to the request's record. A held picture keeps an image
// cache entry in its pixels field, marked by RW_PIXMAP_HELD: loading or reading a picture sets
// this up, writing and dumping lock the entry's bitmap for the length of the call, and releasing
// or unpacking gives the entry back. Resolution and text measures share one information context,
// made at first use and kept in the driver globals, so its users must not delete it.
HDC reference_dc() {
  mw_globals *g = mw_globals_get();
  if (!g->info_dc) g->info_dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  return static_cast<HDC>(g->info_dc);
}

// Without the held flag the pixels are not a cache entry, so the cast is skipped and null comes
// back; lock and release then do nothing.
img_cache_entry *entry_of(const rw_pixmap *p) {
  return p && (p->flags & RW_PIXMAP_HELD) ? reinterpret_cast<img_cache_entry *>(p->pixels) : nullptr;
}

// The bitmap of a held picture, locked; unlock with img_unlock_bits.
bool lock(const rw_pixmap *p, rwd_dib *dib) {
  img_cache_entry *e = entry_of(p);
  if (!e) return false;
  void *data = img_lock_bits(e, nullptr);
  if (!data) return false;
  // A true result obliges the caller to unlock once. A bitmap that cannot be read is unlocked
  // here, so a false result leaves nothing to undo.
  if (rwd_dib_read(data, img_cache_data_size(e), p->ncolors, dib) != 0) {
    img_unlock_bits(e);
    return false;
  }
  return true;
}

rw_pixmap *picture_of(rwd_image_data *image) { return image ? image->image : nullptr; }

int measure(int font, rw_ws_size_query *q) {
  if (!q || !q->text) return 0;
  const char *spec = nullptr;
  obj_font_get_attr(font, FONT_A_DEVICE, nullptr, &spec);
  mw_logfont lf{};
  // Without a usable font the width and height stay as the caller set them, and the answer is 0 as
  // on success.
  if (!spec || !mw_font_spec_to_logfont(&lf, spec)) return 0;
  HFONT f = static_cast<HFONT>(mw_font_acquire(&lf));
  if (!f) return 0;
  HDC dc = reference_dc();
  HGDIOBJ old = SelectObject(dc, f);
  int length = q->length;
  const int have = static_cast<int>(std::strlen(q->text));
  // A negative length or one past the terminator means the whole text, which keeps GDI from
  // reading beyond it.
  if (length < 0 || length > have) length = have;
  SIZE size{};
  GetTextExtentPoint32A(dc, q->text, length, &size);
  // The old font goes back before the release, since GDI does not delete a font that is still
  // selected into a context.
  SelectObject(dc, old);
  mw_font_release(&lf);
  // Pixels become twips, 1440 to the inch: 48 pixels at 96 per inch give 48 * 1440 / 96 = 720.
  q->width = size.cx * 1440 / GetDeviceCaps(dc, LOGPIXELSX);
  q->height = size.cy * 1440 / GetDeviceCaps(dc, LOGPIXELSY);
  // A font description without a height has its measured height cut to eight tenths: 240 twips
  // become 192.
  if (lf.height == 0) q->height = q->height * 8 / 10;
  return 0;
}

int load_picture(rw_ws_picture_load *l) {
  rw_pixmap *p = l ? picture_of(l->image) : nullptr;
  if (!p || !l->image->name) return 0;
  img_cache_entry *e = img_load(l->image->name, 0);
  if (!e) return 0;
  p->pixels = reinterpret_cast<unsigned char *>(e);
  // Assigned, not added, so a RW_PIXMAP_RELEASE left from an earlier picture goes too. Pixels and
  // flags must both be set before lock, which finds the entry through them.
  p->flags = RW_PIXMAP_HELD;
  p->ncolors = 0;
  rwd_dib dib{};
  if (lock(p, &dib)) {
    rwd_dib_describe(&dib, p);
    img_unlock_bits(e);
  }
  return 0;
}

int write_picture(rw_ws_picture_stream *s) {
  rw_pixmap *p = s ? picture_of(s->image) : nullptr;
  rwd_dib dib{};
  // The lock is tried last, so no failed test can return with the bitmap locked; a null picture
  // simply fails there.
  if (!s || !s->stream || !lock(p, &dib)) return 1;
  const int r = rwd_dib_write_stream(&dib, p, s->stream);
  img_unlock_bits(entry_of(p));
  return r;
}

int read_picture(rw_ws_picture_stream *s) {
  rw_pixmap *p = s ? picture_of(s->image) : nullptr;
  if (!s || !s->stream || !p) return 1;
  // Cleared first, so a failed read does not leave the former pointer behind.
  p->pixels = nullptr;
  void *h = rwd_dib_from_stream(s->stream, p);
  if (!h) return 0;
  img_cache_entry *e = img_cache_adopt(h);
  if (!e) {
    // The block belongs to the cache only once an entry is made; until then it has to be freed
    // here.
    img_mem_free(h);
    return 0;
  }
  p->pixels = reinterpret_cast<unsigned char *>(e);
  p->flags = RW_PIXMAP_HELD | RW_PIXMAP_RELEASE;
  return 0;
}

int bmp_file(rw_ws_picture_file *f) {
  rw_pixmap *p = f ? picture_of(f->image) : nullptr;
  rwd_dib dib{};
  if (!f || !f->file || !lock(p, &dib)) return 1;
  const int r = rwd_dib_write_bmp(&dib, p, f->file);
  img_unlock_bits(entry_of(p));
  return r;
}

int grey_dump(rw_ws_picture_dump *d) {
  rwd_dib dib{};
  if (!d || !d->stream || !lock(d->picture, &dib)) return 1;
  rwd_dib_grey_dump(&dib, d->stream);
  img_unlock_bits(entry_of(d->picture));
  return 1;
}

int release(rw_pixmap *p) {
  if (img_cache_entry *e = entry_of(p)) {
    img_release(e, nullptr);
    // With null pixels a second release finds no entry and does nothing, although the held flag
    // stays set.
    p->pixels = nullptr;
  }
  return 0;
}

int unpack(rw_pixmap *p) {
  rwd_dib dib{};
  if (!lock(p, &dib)) return 0;
  // Kept in a local because entry_of answers null once the held flag is cleared below. If
  // unpacking fails, the flags and the cache reference stay as they were.
  img_cache_entry *e = entry_of(p);
  if (rwd_dib_unpack(&dib, p) != 0) {
    img_unlock_bits(e);
    return 0;
  }
  p->flags &= ~(RW_PIXMAP_HELD | RW_PIXMAP_RELEASE);
  img_unlock_bits(e);
  img_release(e, nullptr);
  return 0;
}

int print_dialog(rwd_print_request *r) {
  if (!r) return 0;
  if (r->flags & RWD_PR_DEFAULT) {
    // The former name is freed with rw_free, so the request must own it and have it from the
    // matching allocator.
    rw_free(r->driver);
    r->driver = rw_strndup("windows", -1);
  }
  rwd_handler h = rwd_driver_handler("windows");
  return h(0, (r->flags & RWD_PR_RELEASE) ? RWD_MSG_PRINT_DIALOG_FREE : RWD_MSG_PRINT_DIALOG, r);
}

// The report editor's menus and toolbars, where they are loaded.
void editor_menus() {
  const int n = sm_menu_get_int(MNS_APPLIC, "rweditmn", "sm_rw_create_menu", MN_NUM_ITEMS);
  // Menu items count from 1; a count of zero or below makes no pass.
  for (int i = 1; i <= n; ++i) {
    const int type = sm_mnitem_get_int(MNS_APPLIC, "rweditmn", "sm_rw_create_menu", i, MNI_TYPE);
    if (type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN)
      sm_mnitem_change(MNS_APPLIC, "rweditmn", "sm_rw_create_menu", i, MNI_DISPLAY_ON, 0x8000, nullptr);
  }
  static const struct {
    const char *script, *menu, *item;
    int order;
  } orders[] = {{"semain", "sm_se_new_menu", "sm_se_new_sep1", 20},
                {"semain", "sm_se_new_menu", "new_report", 21},
                {"rwedmenu", "smrwedit", "plink", 22},
                {"rwedmenu", "smrwedit", "preview_report", 23}};
  for (const auto &o : orders) sm_n_mnitem_change(MNS_APPLIC, o.script, o.menu, o.item, MNI_ORDER, o.order, nullptr);
  sm_PiMwFloatToolBar("Report Layout View Create", 15, 15, mw_services_table);
  sm_PiMwShowToolBar("Report Layout View Create", 0, mw_services_table);
  sm_PiMwFloatToolBar("Report Structure View Create", 30, 30, mw_services_table);
  sm_PiMwShowToolBar("Report Structure View Create", 0, mw_services_table);
}

}  // namespace

extern "C" {

// The argument's type is not checked, so it must be the record that belongs to the request. Only
// measuring uses the object, as a font number.
int rwv_gui_services(int request, int object, void *argument) {
  switch (request) {
    case RW_WS_PX_PER_TWIP_X:
    case RW_WS_PX_PER_TWIP_Y:
      // Dividing by 1440.0 keeps the fraction: 96 pixels per inch give about 0.0667 per twip,
      // where a whole-number division would give 0.
      if (argument)
        *static_cast<double *>(argument) =
            GetDeviceCaps(reference_dc(), request == RW_WS_PX_PER_TWIP_X ? LOGPIXELSX : LOGPIXELSY) / 1440.0;
      return 0;
    case RW_WS_MEASURE: return measure(object, static_cast<rw_ws_size_query *>(argument));
    case RW_WS_PICTURE_LOAD: return load_picture(static_cast<rw_ws_picture_load *>(argument));
    case RW_WS_PICTURE_WRITE: return write_picture(static_cast<rw_ws_picture_stream *>(argument));
    case RW_WS_PICTURE_READ: return read_picture(static_cast<rw_ws_picture_stream *>(argument));
    case RW_WS_PICTURE_BMP: return bmp_file(static_cast<rw_ws_picture_file *>(argument));
    case RW_WS_PICTURE_PS: return grey_dump(static_cast<rw_ws_picture_dump *>(argument));
    case RW_WS_PICTURE_RELEASE: return release(static_cast<rw_pixmap *>(argument));
    case RW_WS_PRINT_DIALOG: return print_dialog(static_cast<rwd_print_request *>(argument));
    case RW_WS_LOAD_RESOURCES: sm_slib_load("rwres32.dll"); return 0;
    case RW_WS_REGISTER_DRIVERS:
      rwd_driver_register("windows", rwd_windows_driver);
      // Two names share the printer driver; print_dialog looks its handler up under "windows".
      rwd_driver_register("default", rwd_windows_driver);
      rwd_driver_register("clipboard", rwd_clipboard_driver);
      return 0;
    case RW_WS_EDITOR_MENUS: editor_menus(); return 0;
    case RW_WS_PICTURE_UNPACK: return unpack(static_cast<rw_pixmap *>(argument));
    default: return 0;  // 11, 12, 14 and others: nothing
  }
}

int rwv_gui_services_install(void) {
  // Stores a plain function pointer, so installing again changes nothing.
  fw::report::state().drivers.windows_services = rwv_gui_services;
  return 1;
}

}  // extern "C"
