// The report viewer: the open file and its pages, the viewer screen's entry
// and exit, the status line and menu items, the viewer commands, the
// remembered viewport, and a report followed while it runs with `view`.
#include "report/viewer/viewer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/file_box.h"
#include "display/menus.h"
#include "display/message_line.h"
#include "executive/input_loop.h"
#include "executive/key_input.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/host_services.h"
#include "report/engine/invocation.h"
#include "report/output/device.h"
#include "report/output/metafile.h"
#include "report/output/spool.h"
#include "report/report.h"
#include "report/report_state.h"
#include "report/viewer/print.h"
#include "report/viewer/viewer_internal.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_pi.h"
#include "script/registry.h"

namespace {

using fw::report::ViewerState;

constexpr const char *kScript = "rwviewmn";
constexpr const char *kBar = "sm_rw_view_menu_main";
constexpr const char *kViewMenu = "meta_view";
constexpr const char *kFileMenu = "meta_file";
constexpr int kCurrentScreen = 0x7ffffffe;
constexpr int kKeyApp3 = 0x6302;   // the viewer screen's redraw key
constexpr int kIconWarning = 48;
constexpr int kPiCellHeight = 45;  // a screen's presentation attribute: pixels a row
// Screen-function flags: entry, exit, a window above went.
constexpr int kEntry = 0x80, kExit = 0x10, kExpose = 0x100;
// The viewer window: entry callback muted, no geometry fix-up, left visible.
constexpr int kWindowFlags = RW_WIN_MUTE | RW_WIN_VISIBLE;

// Hands out the one process-wide viewer state, so every command and callback here works on the
// same open file.
ViewerState &viewer() { return fw::report::state().viewer; }

// False after viewer_close_file, which leaves pages 1 to 0, and for a file that reports zero
// pages: viewer_open_file sets page to 1 then, but last_page stays below first_page.
bool has_pages(const ViewerState &v) { return v.page > 0 && v.last_page >= v.first_page; }

void item_active(const char *menu, const char *item, bool on) {
  sm_n_mnitem_change(MNL_APPLIC, kScript, menu, item, MNI_ACTIVE, on ? 1 : 0, nullptr);
}

// The flush puts the text on the screen at once instead of at the next input.
void message(const char *text, int attribute) {
  sm_d_msg_line(text, attribute);
  sm_m_flush();
}

// Menu names and the codes sm_rw_view_menu looks up for them. The zoom codes are also stored as
// the display mode, and other functions compare that mode with the plain numbers 13
// (RWV_CMD_ACTUAL) and 14 (RWV_CMD_FULL), so inserting a code before them in the enum breaks those
// tests.
const struct {
  const char *name;
  int code;
} kCommands[] = {
    {"file_exit", RWV_CMD_EXIT},         {"file_open", RWV_CMD_OPEN},
    {"file_save", RWV_CMD_SAVE},         {"file_save_pdf", RWV_CMD_SAVE_PDF},
    {"view_firstpage", RWV_CMD_FIRST},   {"view_prevpage", RWV_CMD_PREV},
    {"view_nextpage", RWV_CMD_NEXT},     {"view_lastpage", RWV_CMD_LAST},
    {"view_page", RWV_CMD_PAGE},         {"view_scrolldown", RWV_CMD_SCROLL_DOWN},
    {"view_scrollup", RWV_CMD_SCROLL_UP}, {"view_zoomin", RWV_CMD_ZOOM_IN},
    {"view_zoomout", RWV_CMD_ZOOM_OUT},  {"view_actsize", RWV_CMD_ACTUAL},
    {"view_zoomfull", RWV_CMD_FULL},     {"view_zoomfit", RWV_CMD_FIT},
    {"edit_copy", RWV_CMD_COPY},
};

// Works out the wanted page, holds it within first_page to last_page and leaves the drawing to the
// redraw key. On page 5 of 5, "next" gives 6, which is cut back to 5; the key is still pushed, but
// shown_page then equals page and sm_rw_view_update does not replay the page.
void goto_page(int code) {
  ViewerState &v = viewer();
  int target = 0;
  switch (code) {
    case RWV_CMD_FIRST: target = v.first_page; break;
    case RWV_CMD_PREV: target = v.page - 1; break;
    case RWV_CMD_NEXT: target = v.page + 1; break;
    case RWV_CMD_LAST: target = v.last_page; break;
    // For RWV_CMD_PAGE the number comes from the field "viewpage", so a screen with that field has
    // to be current.
    default: target = sm_n_intval("viewpage"); break;
  }
  if (target != v.page) {
    // The upper bound is tested first, so "first" on an empty file (pages 1 to 0) gives 0, not a
    // page that does not exist.
    if (target > v.last_page) {
      target = v.last_page;
    } else if (target < v.first_page) {
      target = v.first_page;
    }
    v.page = target;
    sm_ungetkey(kKeyApp3);
  }
  if (code == RWV_CMD_PAGE) sm_ungetkey(KEY_CLWIN);
}

// Moves the menu's check mark, tells the page display about the two sizes it knows, and forces a
// redraw when the mode changes. The other zoom codes clear both marks and change display_mode
// without a call to the display. rwv_viewer_init calls this too, so the reader may be null.
void zoom(int code) {
  ViewerState &v = viewer();
  sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_zoomfull", MNI_INDICATOR, 0, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_actsize", MNI_INDICATOR, 0, nullptr);
  if (code == RWV_CMD_ACTUAL) {
    rwv_display(RWV_DISPLAY_ACTUAL, v.reader, &v.context);
    sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_actsize", MNI_INDICATOR, 1, nullptr);
  } else if (code == RWV_CMD_FULL) {
    rwv_display(RWV_DISPLAY_FIT, v.reader, &v.context);
    sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_zoomfull", MNI_INDICATOR, 1, nullptr);
  }
  if (code != v.display_mode) {
    v.display_mode = code;
    // Without this sm_rw_view_update would take the page as already shown and not replay it in the
    // new size.
    v.shown_page = -1;
    if (v.reader) sm_ungetkey(kKeyApp3);
  }
}

// The view array is passed whole to the presentation hook as pointers, so its pixel numbers are
// kept in pointer slots and converted through intptr_t.
int view_int(int index) { return static_cast<int>(reinterpret_cast<intptr_t>(viewer().view[index])); }
void set_view_int(int index, int value) {
  viewer().view[index] = reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

// The pixels of one row of the screen: its presentation attribute 45, 10
// when it has none.
int row_pixels(scr_record *screen) {
  // A missing or empty attribute both give the default of 10.
  const auto *text = reinterpret_cast<const char *>(ext_pi_get(&screen->ext, kPiCellHeight, nullptr));
  return text && *text ? std::atoi(text) : 10;
}

// Scrolls by one viewport height, in pixels when the presentation layer supplied a view and in
// lines otherwise. The pixel offset is zero at the top and goes negative downwards. With a view of
// 400 in a screen of 1000, "down" goes from 0 to -400, then to -800, which is cut to -601; there
// 400 + 601 reaches 1000, so the next "down" jumps back to 0 and pushes KEY_SPGU.
void scroll(int code) {
  ViewerState &v = viewer();
  const int lines = sm_inquire(SC_NLINE);
  // Refreshes the remembered viewport first, because the user may have scrolled or resized the
  // window since it was last saved; the offset and first line below are read from it.
  fw::report::viewer_viewport_save();
  const int offset = view_int(6) < 0 ? view_int(6) : 0;
  const int first = v.vp_first_line;
  int h = 0, limit = 0;
  if (v.view_read && pi_notify_hook && exe_current_screen()) {
    const double gh = sm_prop_get_dbl(kCurrentScreen, PR_PI_GUI_HEIGHT);
    const double gw = sm_prop_get_dbl(kCurrentScreen, PR_PI_GUI_WIDTH);
    limit = static_cast<int>(row_pixels(exe_current_screen()) * gh);
    exe_screen_resize(exe_current_screen(), static_cast<int>(gh + 0.5), static_cast<int>(gw + 0.5));
  }
  const bool pixels = v.view_read;
  if (pixels) {
    h = view_int(4);
  } else {
    h = v.vp_lines;
    limit = lines;
  }
  // The pixel offset and the first line are both worked out in either case; further down, `pixels`
  // chooses which of the two decides whether anything changed.
  int key = 0, new_offset = offset, new_first = first;
  if (code == RWV_CMD_SCROLL_DOWN) {
    const bool at_end = (pixels ? h - offset : first + v.vp_lines) >= limit;
    if (at_end) {
      key = KEY_SPGU;
      new_offset = 0;
      new_first = 1;
    } else {
      new_offset = offset - h;
      new_first = first + v.vp_lines;
    }
  } else {
    const bool at_top = (pixels && offset >= 0) ? true : first <= 1;
    if (at_top) {
      key = KEY_SPGD;
      new_offset = h - limit - 1;
      new_first = lines - v.vp_lines + 1;
    } else {
      new_offset = offset + h;
      new_first = first - v.vp_lines + 1;
    }
  }
  if (new_offset > 0) new_offset = 0;
  // Stops the view one pixel past the bottom edge, the same place an "up" from the top jumps to.
  if (new_offset < h - limit) new_offset = h - limit - 1;
  if (new_first < 1) new_first = 1;
  const bool changed = pixels ? new_offset != offset : new_first != first;
  if (changed) {
    v.vp_first_line = new_first;
    set_view_int(6, new_offset);
    fw::report::viewer_viewport_apply();
  }
  // Set when the scroll ran past an end: the view has gone to the opposite end, and the page key
  // is left for the input loop to act on.
  if (key) sm_ungetkey(key);
}

bool confirm_overwrite(const char *path) { return rwd_confirm_overwrite(path) != 0; }

// Leaves a name that has an extension alone, so "out" becomes "out.rwm" but "out.txt" stays. The
// made name is allocated and must be released with sm_ffree; if none could be made, the name is
// used as given.
std::string with_extension(const char *name, const char *extension) {
  char *made = rt_make_file_name(name, nullptr, extension, FN_ADD_IF_NONE);
  std::string out = made ? made : name;
  if (made) sm_ffree(made);
  return out;
}

void open_command() {
  sm_filetypes(nullptr, nullptr);
  sm_filetypes("Report Output (*.rwm)", "*.rwm");
  char name[261] = {};
  // A failed open leaves the present file in place, so the screen needs no update then.
  if (sm_filebox(name, 260, ".", "*.rwm", "Open Report Output File", 0) > 0 && name[0] &&
      fw::report::viewer_open_file(name))
    sm_rw_view_update();
  sm_filetypes(nullptr, nullptr);
}

void save_command() {
  ViewerState &v = viewer();
  if (!v.reader) return;
  char name[261] = {};
  if (sm_filebox(name, 260, ".", "*.rwm", "Save output as", 1) != 1 || !name[0]) return;
  fw::report::viewer_save_to(name);
}

void save_pdf_command() {
  ViewerState &v = viewer();
  if (!v.reader) return;
  char name[261] = {};
  if (sm_filebox(name, 260, ".", "*.pdf", "Save output as pdf", 1) != 1 || !name[0]) return;
  fw::report::viewer_save_pdf_to(name);
}

// Plays the current page alone onto the "clipboard" output device, through an invocation built by
// hand.
void copy_command() {
  ViewerState &v = viewer();
  if (!v.reader) return;
  rw_invocation inv{};
  // The -1 values mark options as not given; the zeros left by the initializer would count as real
  // settings.
  inv.copies = inv.overwrite = inv.append = inv.closepage = inv.warnings = -1;
  inv.print = inv.print_to_file = inv.from_page = inv.to_page = inv.no_color = -1;
  inv.page_setup.orientation = inv.page_setup.duplex = -1;
  inv.no_cancel = 1;
  // Allocated because rw_invocation_free releases the invocation's strings; ten bytes hold the
  // nine letters and the terminator.
  inv.driver = static_cast<char *>(std::malloc(10));
  if (inv.driver) std::strcpy(inv.driver, "clipboard");
  if (const rw_handle device = rwd_device_open(0, &inv)) {
    rwd_replay_metafile(device, v.reader, v.page, v.page);
    rwd_device_close(device);
  }
  rw_invocation_free(&inv);
}

// Puts the viewer window on top for a run: made (and detached) the first
// time. False when it could not be made: nothing is on top but what was.
bool show_run_window() {
  // A window kept from an earlier stage is attached again; a new one is opened and detached first,
  // so both cases end in the same attach. On success the window is on the stack and `detached` is
  // null, and the caller has to detach it again to keep it for the next stage.
  ViewerState &v = viewer();
  if (!v.detached) {
    char title[256] = {};
    scr_record *current = exe_current_screen();
    // Read before the window is opened, since the viewer screen is the current one afterwards.
    if (current && v.reader) exe_window_title(current, title);
    if (fw::report::viewer_open_window() != 0) return false;
    if (title[0]) {
      sm_prop_set_str(kCurrentScreen, PR_TITLE, title);
      // Keeps sm_rw_view_update from replacing the caller's title with the file name.
      v.title_set = 1;
    } else {
      v.title_set = 0;
    }
    fw::report::viewer_viewport_apply();
    sm_flush();
    v.detached = rw_window_detach();
  }
  if (!v.detached) return false;
  rw_window_attach(v.detached);
  v.detached = nullptr;
  return true;
}

// Lets the user work the viewer window during a run; false when it was closed.
bool poll_viewer() {
  // Input handled during the poll may close the window, and sm_rw_view_screen_func then sets
  // `closed`. The caller must have cleared that flag and attached the window beforehand.
  ViewerState &v = viewer();
  rw_poll_status_input(5);
  return !v.closed;
}

}  // namespace

namespace fw::report {

// A file "a b.rwm" and an output "out.pdf" give "'a b.rwm'" driver=pdf output="out.pdf" overwrite.
// A null name counts as empty. The overwrite option is there because viewer_save_pdf_to has asked
// the user already.
std::string viewer_pdf_invocation(const char *file, const char *output) {
  auto escaped = [](const char *s) {
    std::string out;
    for (; s && *s; ++s) {
      if (*s == '"' || *s == '\\') out += '\\';
      out += *s;
    }
    return out;
  };
  // The splitter drops the double quotes and the report word ends at a blank
  // or "(": such a name goes between single quotes, as the browser does it.
  const bool quote = file && std::strpbrk(file, " \t(") != nullptr;
  const std::string name = quote ? "'" + escaped(file) + "'" : escaped(file);
  return "\"" + name + "\" driver=pdf output=\"" + escaped(output) + "\" overwrite";
}

// Returns false when no file is open, the name is empty, the user declines to overwrite or the
// copy fails; the viewer's own file is untouched in all of these.
bool viewer_save_to(const char *name) {
  ViewerState &v = viewer();
  if (!v.reader || !name || !*name) return false;
  const std::string path = with_extension(name, "rwm");
  if (!confirm_overwrite(path.c_str())) return false;
  if (sm_file_copy(v.file_name.c_str(), path.c_str(), "b") != 0) {
    message("File save error", static_cast<int>(B_HILIGHT) | static_cast<int>(DA_BLINK) | static_cast<int>(WHITE));
    return false;
  }
  message("File saved", WHITE);
  // Opening the copy closes the temporary file and deletes it, so this must come after the copy
  // has succeeded.
  if (v.has_temp && viewer_open_file(path.c_str())) sm_rw_view_update();
  return true;
}

// Converts by replaying the metafile on disk through a separate invocation, so the viewer's reader
// and page stay as they are.
bool viewer_save_pdf_to(const char *name) {
  ViewerState &v = viewer();
  if (!v.reader || !name || !*name) return false;
  const std::string path = with_extension(name, "pdf");
  if (!confirm_overwrite(path.c_str())) return false;
  const std::string invocation = viewer_pdf_invocation(v.file_name.c_str(), path.c_str());
  if (sm_rw_play_metafile(invocation.c_str()) != 0) return false;
  message("File saved as PDF", WHITE);
  return true;
}

// Harmless when nothing is open. It leaves the empty range 1 to 0, which has_pages and the status
// line recognise.
void viewer_close_file() {
  ViewerState &v = viewer();
  // The reader goes before the temporary file is removed, because some systems refuse to delete a
  // file that is still open.
  if (v.reader) rwd_metafile_close(v.reader);
  v.reader = nullptr;
  if (v.has_temp) sm_file_remove(v.temp_file.c_str());
  v.has_temp = false;
  v.temp_file.clear();
  v.has_file = false;
  v.file_name.clear();
  v.first_page = 1;
  v.last_page = 0;
  v.page = 0;
  v.shown_page = -1;
}

bool viewer_open_file(const char *name) {
  // Quietly: the message box says it, and a run being viewed must not fail.
  rwd_metafile *reader = rwd_metafile_open_quiet(name);
  if (!reader) {
    if (fw::report::state().ui.message_box)
      fw::report::state().ui.message_box("Unrecognized File Format !", "", kIconWarning, nullptr);
    return false;
  }
  // Done after the new reader is open, so a bad file costs the user nothing. It also clears the
  // stored names, so `name` must not point into file_name or temp_file, and callers have to set
  // has_temp after this function returns.
  viewer_close_file();
  ViewerState &v = viewer();
  v.reader = reader;
  v.shown_page = -1;
  v.first_page = 1;
  v.last_page = rwd_metafile_info(reader, 0);
  v.page = 1;
  v.has_file = true;
  v.file_name = name;
  return true;
}

int viewer_open_window() {
  const int r = rw_window_open("rwview", kWindowFlags);
  if (r == 0) viewer_viewport_apply();
  return r;
}

// Lines and columns are asked for counting from 0 and stored counting from 1;
// viewer_viewport_apply takes the 1 off again.
void viewer_viewport_save() {
  ViewerState &v = viewer();
  v.vp_row = sm_inquire(SC_VFLINE);
  v.vp_col = sm_inquire(SC_VFCOLM);
  v.vp_lines = sm_inquire(SC_VNLINE);
  v.vp_cols = sm_inquire(SC_VNCOLM);
  v.vp_first_line = sm_inquire(SC_VOLINE) + 1;
  v.vp_first_col = sm_inquire(SC_VOCOLM) + 1;
  if (pi_notify_hook && exe_current_screen()) {
    v.view[0] = exe_current_screen();
    // The hook fills the view for the screen put in slot 0; an answer of 0 means the numbers can
    // be used.
    v.view_read = pi_notify_hook(PI_N_VIEW_SAVE, 0, v.view) == 0;
  }
  v.saved_once = true;
}

// The first call has nothing remembered, so it sets a default size, shows the screen from its top
// left corner and saves the result as the starting point. Later calls put the remembered viewport
// back.
void viewer_viewport_apply() {
  ViewerState &v = viewer();
  if (!v.saved_once) {
    if (pi_notify_hook && exe_current_screen()) {
      sm_prop_set_str(kCurrentScreen, PR_PI_GUI_WIDTH, "6in");
      sm_prop_set_str(kCurrentScreen, PR_PI_GUI_HEIGHT, "4in");
    }
    sm_viewport(0, 0, -1, -1, 0, 0);
    viewer_viewport_save();
    return;
  }
  // In fit mode (14) the screen itself takes the size of the remembered window, less one pixel: a
  // width of 577 is set as "576p".
  if (v.view_read && v.display_mode == 14) {
    char text[32];
    std::snprintf(text, sizeof text, "%dp", view_int(3) - 1);
    sm_prop_set_str(kCurrentScreen, PR_PI_GUI_WIDTH, text);
    std::snprintf(text, sizeof text, "%dp", view_int(4) - 1);
    sm_prop_set_str(kCurrentScreen, PR_PI_GUI_HEIGHT, text);
  }
  sm_viewport(v.vp_row, v.vp_col, v.vp_lines, v.vp_cols, v.vp_first_line - 1, v.vp_first_col - 1);
  if (pi_notify_hook && v.view_read) {
    // The window may have been reopened since the save, so the remembered screen pointer is
    // replaced before the view is restored.
    v.view[0] = exe_current_screen();
    pi_notify_hook(PI_N_VIEW_RESTORE, 0, v.view);
  }
}

void viewer_reset() {
  ViewerState &v = viewer();
  // The display is ended while the reader it receives is still open.
  if (v.context && v.display) v.display(RWV_DISPLAY_END, v.reader, &v.context);
  viewer_close_file();
}

}  // namespace fw::report

extern "C" {

rwv_display_fn rwv_display_get(void) { return viewer().display; }
void rwv_display_set(rwv_display_fn display) { viewer().display = display; }

int rwv_display(int op, rwd_metafile *reader, void **slot) {
  rwv_display_fn d = viewer().display;
  return d ? d(op, reader, slot) : 0;
}

rwd_metafile *rwv_current_reader(void) { return viewer().reader; }

// An empty name closes the present file. Mode 0 opens the window and returns its result; any other
// mode opens no window and marks the file as temporary, so the next viewer_close_file deletes it
// from disk.
int rwv_view_file(const char *name, int mode) {
  ViewerState &v = viewer();
  if (name && *name) {
    if (!fw::report::viewer_open_file(name)) return -1;
  } else {
    fw::report::viewer_close_file();
  }
  if (mode == 0) return fw::report::viewer_open_window();
  // Set after the open, which cleared it while closing the previous file.
  v.has_temp = name && *name;
  v.temp_file = name ? name : "";
  return 0;
}

// Works like rwv_view_file, including the temporary file in modes other than 0, but can narrow the
// pages shown. In a file of 10 pages, 3 to 5 makes page 3 the first and current one and 5 the
// last.
int rwv_view_metafile(rw_invocation *inv, int mode) {
  if (!inv) return -1;
  ViewerState &v = viewer();
  const char *name = inv->file_name ? inv->file_name : inv->report_name;
  if (name && *name) {
    if (!fw::report::viewer_open_file(name)) return -1;
  } else {
    fw::report::viewer_close_file();
  }
  const int p = inv->from_page, q = inv->to_page;
  // A value of -1 or one outside the file fails these tests and leaves that end alone. The second
  // test uses the narrowed first page, so 5 to 3 shows pages 5 to 10.
  if (v.first_page < p && p <= v.last_page) v.first_page = v.page = p;
  if (v.first_page <= q && q < v.last_page) v.last_page = q;
  if (mode == 0) return fw::report::viewer_open_window();
  v.has_temp = name && *name;
  v.temp_file = name ? name : "";
  return 0;
}

// Brings title, status line, menu items and page into line with the state. The page is replayed
// when it differs from shown_page, so code that needs a fresh drawing sets shown_page to -1 first.
int sm_rw_view_update(void) {
  ViewerState &v = viewer();
  if (!v.title_set) {
    // The name of a temporary file is not shown to the user; the title is left blank instead.
    const bool show = v.has_file && !v.has_temp;
    sm_prop_set_str(kCurrentScreen, PR_TITLE, show ? v.file_name.c_str() : "");
  }
  char status[300];
  if (v.page <= 0 || v.last_page < v.first_page) {
    std::snprintf(status, sizeof status, "%s", v.suffix.empty() ? "Empty File" : v.suffix.c_str());
  } else {
    std::snprintf(status, sizeof status, "Page %d of %d%s", v.page, v.last_page, v.suffix.c_str());
  }
  message(status, WHITE);
  const bool pages = has_pages(v);
  item_active(kViewMenu, "view_firstpage", v.first_page < v.page);
  item_active(kViewMenu, "view_prevpage", v.first_page < v.page);
  item_active(kViewMenu, "view_nextpage", v.page < v.last_page);
  item_active(kViewMenu, "view_lastpage", v.page < v.last_page);
  item_active(kViewMenu, "view_gotopage", v.first_page < v.page || v.page < v.last_page);
  item_active(kViewMenu, "view_actsize", v.last_page >= v.first_page);
  item_active(kViewMenu, "view_zoomfull", v.last_page >= v.first_page);
  // Scrolling belongs to actual size (13); in fit mode the items are greyed.
  item_active(kViewMenu, "view_scrollup", pages && v.display_mode == 13);
  item_active(kViewMenu, "view_scrolldown", pages && v.display_mode == 13);
  for (const char *item : {"file_save", "file_save_pdf", "file_print"}) item_active(kFileMenu, item, pages);
  if (v.shown_page != v.page) {
    const int busy = sm_delay_cursor(1);
    // The reader has to stand at the page before the display is asked to draw from it.
    if (v.reader && pages) rwd_metafile_goto(v.reader, 0, v.page);
    rwv_display(RWV_DISPLAY_PAGE, pages ? v.reader : nullptr, &v.context);
    // Without pages it stays -1, so the display is called with a null reader on each update.
    v.shown_page = pages ? v.page : -1;
    sm_delay_cursor(busy);
  }
  return 0;
}

// A null or unknown command returns -1; a known one returns 0 even if the user cancelled it or it
// failed.
int sm_rw_view_menu(const char *command) {
  int code = -1;
  for (const auto &c : kCommands)
    if (command && std::strcmp(command, c.name) == 0) code = c.code;
  switch (code) {
    case RWV_CMD_EXIT: rw_window_close(RW_WIN_MUTE); break;
    case RWV_CMD_OPEN: open_command(); break;
    case RWV_CMD_SAVE: save_command(); break;
    case RWV_CMD_SAVE_PDF: save_pdf_command(); break;
    case RWV_CMD_FIRST:
    case RWV_CMD_PREV:
    case RWV_CMD_NEXT:
    case RWV_CMD_LAST:
    case RWV_CMD_PAGE: goto_page(code); break;
    case RWV_CMD_SCROLL_DOWN:
    case RWV_CMD_SCROLL_UP: scroll(code); break;
    case RWV_CMD_ZOOM_IN:
    case RWV_CMD_ZOOM_OUT:
    case RWV_CMD_ACTUAL:
    case RWV_CMD_FULL:
    case RWV_CMD_FIT: zoom(code); break;
    case RWV_CMD_COPY: copy_command(); break;
    default: return -1;
  }
  return 0;
}

// The display's context tells whether the viewer is started: entry acts while it is null and exit
// while it is set, so repeated calls do nothing. Entry keeps the message line and exit puts it
// back.
int sm_rw_view_screen_func(char *, int flags) {
  ViewerState &v = viewer();
  if (flags & kExpose) return 0;
  if ((flags & kEntry) && !v.context) {
    const mline_state &m = fw::display::mline();
    v.has_saved_message = m.has_message;
    v.saved_message = m.message;
    v.saved_attribute = static_cast<int>(m.message_attr);
    rwv_display(RWV_DISPLAY_START, v.reader, &v.context);
    sm_menu_install(MNS_OVERRIDE, MNL_APPLIC, kScript, kBar);
    sm_ungetkey(kKeyApp3);
  } else if ((flags & kExit) && v.context) {
    // Ends the display before the file is closed below, since it is given the reader.
    rwv_display(RWV_DISPLAY_END, v.reader, &v.context);
    sm_menu_remove(MNS_OVERRIDE);
    sm_d_msg_line(v.has_saved_message ? v.saved_message.c_str() : nullptr, v.saved_attribute);
    // Read by poll_viewer and rwv_run_progress to learn that the user closed the window during a
    // run.
    v.closed = 1;
    fw::report::viewer_close_file();
    fw::report::viewer_viewport_save();
    // The window is going away, so a kept pointer to it must not be attached again.
    v.detached = nullptr;
  }
  return 0;
}

// In actual size the drawing does not depend on the window, so nothing is done; in the other modes
// the page is replayed for the new size.
int sm_rw_view_resize_func(int, int, int, int) {
  ViewerState &v = viewer();
  if (pi_notify_hook && v.display_mode != 13 && exe_current_screen()) {
    v.shown_page = -1;
    sm_rw_view_update();
  }
  return 0;
}

// The answer is not used: no presentation layer acts on the request.
int toolbar_config(void) {
  if (pi_notify_hook) pi_notify_hook(PI_N_TOOLBAR_CONFIG, 0, nullptr);
  return 0;
}

int rwv_viewer_init(void) {
  using fw::script::reg_fn;
  constexpr uint8_t kInt = REG_F_EXPR, kDiscard = REG_F_EXPR | REG_F_DISCARD;
  // Loaded first, because the item changes and deletions below address this script.
  sm_mnscript_load(MNL_APPLIC, kScript);
  rwv_printing_mode(1);
  if (pi_notify_hook) {
    // Graphical viewing starts in fit mode; the character display keeps the initial mode 13, where
    // the scroll items can be active.
    zoom(RWV_CMD_FULL);
  } else {
    rwv_display_set(rwv_text_display);
    sm_n_mnitem_delete(MNL_APPLIC, kScript, kViewMenu, "view_zoomfull");
    sm_n_mnitem_delete(MNL_APPLIC, kScript, kViewMenu, "view_actsize");
  }
  sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_sep", MNI_DISPLAY_ON, 0, nullptr);
  sm_n_mnitem_change(MNL_APPLIC, kScript, kViewMenu, "view_tb_config", MNI_DISPLAY_ON, 0, nullptr);
  reg_func_entry rows[] = {
      {"toolbar_config()", reg_fn(&toolbar_config), REG_IMPL_NATIVE, kDiscard, 0, 0},
      {"sm_rw_view_menu(s)", reg_fn(&sm_rw_view_menu), REG_IMPL_NATIVE, kInt, 0, 0},
      {"sm_rw_view_update()", reg_fn(&sm_rw_view_update), REG_IMPL_NATIVE, kInt, 0, 0},
      {"sm_rw_view_resize_func(i,i,i,i)", reg_fn(&sm_rw_view_resize_func), REG_IMPL_NATIVE, kInt, 0, 0},
  };
  int count = static_cast<int>(sizeof rows / sizeof rows[0]);
  sm_install(PROTO_FUNC, rows, &count);
  reg_func_entry screen{"sm_rw_view_screen_func", reg_fn(&sm_rw_view_screen_func), REG_IMPL_NATIVE, kInt, 0, 0};
  int one = 1;
  sm_install(SCREEN_FUNC, &screen, &one);
  return 0;
}

int rwv_viewer_menu_unload(void) { return sm_mnscript_unload(MNL_APPLIC, kScript); }

// Stage 1 lets the user work the pages read so far, stage 2 takes in new output while the run goes
// on, and any other stage is the last one. Returns 1 when no file is open, otherwise whether the
// viewer was closed.
int rwv_run_progress(int stage) {
  ViewerState &v = viewer();
  if (!v.reader) return 1;
  v.closed = 0;
  // A viewer window that cannot be made leaves the run going without it and
  // the caller's window where it is.
  if (stage == 1) {
    // With more than one page there is something to browse, so input is polled; with fewer the
    // window is made once, to show that the report is running.
    if (v.last_page > v.first_page) {
      if (!show_run_window()) return v.closed;
      if (!poll_viewer()) {
        rw_raise(RW_CODE(RW_SEV_END_RUN, RW_CTX_GENERAL, 0));
      } else {
        // Detached between stages so that the caller's window is on top while the run continues.
        // After a close there is no window left to detach, and the run is ended instead.
        v.detached = rw_window_detach();
      }
    } else if (!v.detached) {
      v.suffix = "(Running...)";
      if (show_run_window()) v.detached = rw_window_detach();
    }
    return v.closed;
  }
  const int busy = sm_delay_cursor(0);
  // The metafile has grown since the last stage, so it is read again before the page count is
  // taken.
  rwd_metafile_reload(v.reader);
  v.last_page = rwd_metafile_info(v.reader, 0);
  if (v.page == 0 && v.last_page > 0) v.page = 1;
  v.suffix = stage == 2 ? "(Running...)" : "";
  if (!show_run_window()) {
    sm_delay_cursor(busy);
    return v.closed;
  }
  // Pushed before the poll, so the poll finds it and the new page count can appear.
  sm_ungetkey(kKeyApp3);
  if (!poll_viewer()) {
    rw_raise(RW_CODE(RW_SEV_END_RUN, RW_CTX_GENERAL, 0));
  } else if (stage == 2) {
    v.detached = rw_window_detach();
  } else if (rw_error_level() != 0) {
    // A run that ended in error takes the viewer down; after a good one it stays on top for the
    // user.
    rw_window_close(RW_WIN_MUTE);
    fw::report::viewer_viewport_save();
  }
  sm_delay_cursor(busy);
  return v.closed;
}

}  // extern "C"
