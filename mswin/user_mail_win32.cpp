// Mailing a window snapshot: the object's window copied from its parent's
// device context, written as a JPEG file of the engine's private temporary
// folder and attached to a mail message, which deletes the file once sent.
#include "pi/pi_io.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "bridges/mail/mail_message.h"
#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_snapshot.h"
#include "mswin/dialogs/mw_print.h"
#include "mswin/mw_user_api.h"
#include "screen/objects.h"

namespace {

constexpr int kNoWindow = -4;

// The window as its parent shows it (the desktop's for a top-level window).
int capture(HWND w, int quality, char **path) {
  HWND parent = GetAncestor(w, GA_PARENT);
  if (!parent) parent = GetDesktopWindow();
  RECT r{};
  if (!GetWindowRect(w, &r)) return MW_SNAP_FAILED;
  MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&r), 2);
  HDC dc = GetDC(parent);
  if (!dc) return MW_SNAP_FAILED;
  HBITMAP bitmap = static_cast<HBITMAP>(mw_window_to_bitmap(dc, &r));
  void *header = nullptr;
  void *bits = nullptr;
  const bool made = bitmap && mw_bitmap_to_dib(dc, bitmap, &header, &bits);
  ReleaseDC(parent, dc);
  if (bitmap) DeleteObject(bitmap);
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

void mark_jpeg(int message, const char *path) {
  mail_message *m = nullptr;
  if (mail_find_message(nullptr, message, &m) < 0 || !m->nodes) return;
  for (mail_field_node &n : *m->nodes)
    if (n.tag == MAIL_TAG_ATTACHMENT && n.path_name == path) n.tag_text = "image/jpeg";
}

int mail_snapshot(const char *name, int id, const char *object, const char *attachment, int quality) {
  if (quality < 0 || quality > 100) return MW_SNAP_QUALITY;
  mail_message *m = nullptr;
  if (const int rc = mail_find_message(name, id, &m); rc < 0) return rc;
  const int message = m->id;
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
    rc = sm_mail_attach(message, path, as.c_str(), 1);
  } catch (...) {
  }
  if (rc > 0)
    mark_jpeg(message, path);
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
