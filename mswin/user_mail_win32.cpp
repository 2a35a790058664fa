// Mailing a window snapshot: the object's window copied from its parent's
// device context, written as a JPEG file of the engine's private temporary
// folder and attached to a mail message, which deletes the file once sent.
#include "pi/pi_io.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_snapshot.h"
#include "mswin/dialogs/mw_print.h"
#include "mswin/mw_mail_slot.h"
#include "mswin/mw_user_api.h"
#include "screen/objects.h"

extern "C" {
mw_mail_slot_fns mw_mail_slot{};
}

namespace {

// No such message (as the mail module answers it).
constexpr int kNoMessage = -3;

constexpr int kNoWindow = -4;

// A copy of rectangle r of dc as a DIB; false when it cannot be made.
bool copy_dib(HDC dc, const RECT &r, void **header, void **bits) {
  HBITMAP bitmap = static_cast<HBITMAP>(mw_window_to_bitmap(dc, &r));
  const bool made = bitmap && mw_bitmap_to_dib(dc, bitmap, header, bits);
  if (bitmap) DeleteObject(bitmap);
  return made;
}

// The window as its parent shows it (the desktop's for a top-level window);
// a top-level window the desktop cannot copy (no screen surface) is copied
// from its own window device context.
int capture(HWND w, int quality, char **path) {
  HWND parent = GetAncestor(w, GA_PARENT);
  if (!parent) parent = GetDesktopWindow();
  RECT r{};
  if (!GetWindowRect(w, &r)) return MW_SNAP_FAILED;
  const RECT own{0, 0, r.right - r.left, r.bottom - r.top};
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&r), 2);
  void *header = nullptr;
  void *bits = nullptr;
  HDC dc = GetDC(parent);
  if (!dc) return MW_SNAP_FAILED;
  bool made = copy_dib(dc, r, &header, &bits);
  ReleaseDC(parent, dc);
  if (!made && parent == GetDesktopWindow()) {
    if (HDC self = GetWindowDC(w)) {
      made = copy_dib(self, own, &header, &bits);
      ReleaseDC(w, self);
    }
  }
  const int rc = made ? mw_jpeg_snapshot(header, bits, quality, path) : MW_SNAP_FAILED;
  std::free(header);
  std::free(bits);
  return rc;
}

// The attachment's name when none is given: after the screen's file or the
// object's name, else a fixed one by kind.
std::string default_name(int kind, void *object) {
  if (kind == OBJ_APPLICATION) return "QuorvexApplication.jpg";
  if (kind == OBJ_SCREEN) {
    const char *file = object ? static_cast<scr_record *>(object)->name : nullptr;
    if (!file || !*file) return "QuorvexScreen.jpg";
    char *jpg = rt_make_file_name(file, "", ".jpg", FN_REMOVE_EXT | FN_ADD_EXT);
    std::string out = jpg && *jpg ? jpg : "QuorvexScreen.jpg";
    sm_ffree(jpg);
    return out;
  }
  const char *name = object ? obj_name(object) : nullptr;
  return name && *name ? std::string(name) + ".jpg" : "QuorvexWidget.jpg";
}

int mail_snapshot(const char *name, int id, const char *object, const char *attachment, int quality) {
  if (quality < 0 || quality > 100) return MW_SNAP_QUALITY;
  if (!mw_mail_slot.find) return kNoMessage;
  const int message = mw_mail_slot.find(name, id);
  if (message < 0) return message;
  pi_pump_events();
  int kind = -1;
  void *target = nullptr;
  HWND w = static_cast<HWND>(mw_user_object_window(object, &kind, &target));
  if (!w) return kNoWindow;
  char *path = nullptr;
  if (const int rc = capture(w, quality, &path); rc != MW_SNAP_OK) return rc;
  int rc = MW_SNAP_FAILED;
  try {
    const std::string as = attachment && *attachment ? std::string(attachment) : default_name(kind, target);
    rc = mw_mail_slot.attach(message, path, as.c_str(), 1);
  } catch (...) {
  }
  if (rc > 0)
    mw_mail_slot.set_type(message, path, "image/jpeg");
  else
    sm_file_remove(path);
  sm_ffree(path);
  return rc;
}

}  // namespace

extern "C" {

int sm_mail_widget(int message, const char *object, const char *attachment, int quality) {
  return mail_snapshot(nullptr, message, object, attachment, quality);
}

int sm_n_mail_widget(const char *message, const char *object, const char *attachment, int quality) {
  return mail_snapshot(message ? message : "", 0, object, attachment, quality);
}

}  // extern "C"
