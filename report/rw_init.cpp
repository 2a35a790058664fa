// Report writer set-up: the two start-up calls and the control callback
// through which the core asks the report writer about report screens and
// components.
#include <cstdio>
#include <cstring>

#include "foundation/hooks/events.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library.h"
#include "foundation/messages.h"
#include "report/engine/components.h"
#include "report/engine/rw_runner.h"
#include "report/engine/screen_tree.h"
#include "report/engine/wizard_functions.h"
#include "report/engine/rw_props.h"
#include "report/output/drivers.h"
#include "report/output/gui_services.h"
#include "report/output/rwd_colors.h"
#include "report/report.h"
#include "report/report_state.h"
#include "report/viewer/browser.h"
#include "report/viewer/print.h"
#include "report/viewer/viewer.h"
#include "screen/fonts.h"

namespace {

// Serves both to open the library and to name it in the error text, so the message shows the same
// file that failed.
constexpr const char *kSystemLibrary = "zuvrw5.lib";

// Report events of the report writer's start and end.
enum { RW_EV_INIT = 0, RW_EV_EXIT = 1 };

// Message numbers of a system library that does not open.
constexpr int kSmFileIo = 32874;     // error reading file
constexpr int kSmLibUnusable = 33118;  // the library cannot be used
constexpr int kSmNotLibrary = 33120;   // the file is not a library
constexpr int kSmMalloc = 32769;

// Turns a negative result of sm_l_open_syslib into a message number. A code without a case of its
// own, such as -1, becomes the file reading error, so rw_init has a number to look up for every
// failure.
int open_error_message(int rc) {
  switch (rc) {
    case -2: return kSmLibUnusable;
    case -3: return kSmNotLibrary;
    case -4: return kSmMalloc;
    default: return kSmFileIo;
  }
}

// A null screen counts as no report screen, so callers can pass the result of screen_of without a
// check.
bool is_report_screen(scr_record *s) { return s && rw_screen_tree(s) != nullptr; }

// The cast is unchecked: a non-null object must begin with an obj_header.
scr_record *screen_of(void *object) {
  return object ? static_cast<obj_header *>(object)->screen : nullptr;
}

// Swaps three colour references on a running report screen, for example 0x0202 becomes 0x1702.
// Other references come back unchanged, and so does every reference on other screens, on a null
// widget and on a screen with SF_RW_DESIGN set.
int colour_for_report(int reference, void *widget) {
  scr_record *s = screen_of(widget);
  if (!is_report_screen(s) || (s->sflags & SF_RW_DESIGN)) return reference;
  switch (reference) {
    case 0x0202: return 0x1702;
    case 0x0502: return 0x1902;
    case 0x0B02: return 0x1502;
    default: return reference;
  }
}

// Carries the wanted name into find_named and the match back out through rw_tree_find's untyped
// data pointer.
struct NameFound {
  const char *name;
  rw_component *found;
};
// Returns 1 on a match and 0 otherwise; RW_OP_FIND relies on that result coming back through
// rw_tree_find. Components without a name are passed over, and the comparison respects case.
int find_named(int, void *component, void *data) {
  auto *c = static_cast<rw_component *>(component);
  auto *f = static_cast<NameFound *>(data);
  if (!c->name || std::strcmp(c->name, f->name) != 0) return 0;
  f->found = c;
  return 1;
}

// Checks the header's kind before treating the object as a component. An action qualifies only by
// its type property, print or subreport, so that property is read last.
bool carries_data(void *object) {
  auto *h = static_cast<obj_header *>(object);
  if (!h || h->kind != OBJ_REPORT) return false;
  auto *c = static_cast<rw_component *>(object);
  if (c->kind == RWC_REPORT || c->kind == RWC_FORMAT || c->kind == RWC_GROUP) return true;
  if (c->kind != RWC_ACTION) return false;
  int code = rw_prop_get_int(c, RWP_ACTION_TYPE);
  return code == RWA_PRINT || code == RWA_SUBREPORT;
}

// Field objects only; null gives false.
bool can_wrap(void *widget) {
  auto *f = static_cast<fld_record *>(widget);
  if (!f || f->kind != OBJ_FIELD) return false;
  if (f->widget_type == 3) return true;  // multi-line text
  return f->widget_type == 1 && is_report_screen(f->screen);  // dynamic label on a report screen
}

}  // namespace

extern "C" {

// The code decides what arg and data mean. Questions are answered by the return value, requests by
// writing into the structure behind data, and an unknown code gives 0, the same as "no".
int rw_control_callback(int code, int arg, void *data) {
  switch (code) {
    case RW_OP_WALK: {
      auto *req = static_cast<obj_walk_request *>(data);
      // An incomplete request keeps its old result.
      if (req && req->screen && req->callback) req->result = rw_tree_find(req->screen, req->callback, req->data);
      return 0;
    }
    case RW_OP_FREEING: {
      auto *h = static_cast<obj_header *>(data);
      // Objects of other kinds are announced here too, hence the kind check before the cast.
      if (h && h->kind == OBJ_SCREEN) rw_screen_free_report(static_cast<scr_record *>(data));
      return 0;
    }
    case RW_OP_SCREEN_START: {
      auto *s = static_cast<scr_record *>(data);
      if (arg) {
        rw_screen_load_tree(s);
      } else {
        rw_screen_started(s);
      }
      return 0;
    }
    case RW_OP_COPY: {
      // Data arrives untyped, so the order and types of these fields must agree with what the
      // caller passes.
      struct Request {
        scr_record *screen;
        void *object;
        void *result;
      };
      auto *req = static_cast<Request *>(data);
      if (req) req->result = rw_component_copy_to_screen(req->screen, static_cast<rw_component *>(req->object));
      return 0;
    }
    case RW_OP_DELETE: rw_component_delete(static_cast<rw_component *>(data)); return 0;
    case RW_OP_FIND: {
      auto *req = static_cast<obj_name_request *>(data);
      // Here, and when no component matches, the caller's result is left as it was; it has to be
      // preset to tell a miss.
      if (!req || !req->name || !*req->name || !req->result) return 0;
      NameFound f{req->name, nullptr};
      if (req->screen && rw_tree_find(req->screen, find_named, &f)) *req->result = f.found;
      return 0;
    }
    case RW_OP_END:
      rwv_browser_exit();
      if (exe_event_hook) exe_event_hook(EXE_EV_REPORT, RW_EV_EXIT, nullptr, 0);
      rwv_viewer_menu_unload();
      rwv_printer_settings_save();
      return 0;
    case RW_OP_IS_REPORT: return is_report_screen(static_cast<scr_record *>(data)) ? 1 : 0;
    case RW_OP_COLOUR: return colour_for_report(arg, data);
    case RW_OP_LAYOUT_FONT: {
      int units = 0, width = 0, height = 0;
      // Without a font or cell information nothing is set. Half the cell height is an integer
      // division: 15 gives 7.
      if (arg && rw_screen_cell_info(static_cast<scr_record *>(data), &units, &width, &height) == 0)
        obj_font_set_attr(arg, 3, height / 2, nullptr);
      return 0;
    }
    case RW_OP_CAN_WRAP: return can_wrap(data) ? 1 : 0;
    case RW_OP_TAKE_PI_ATTRS: rw_screen_recompute_cell(static_cast<scr_record *>(data)); return 0;
    case RW_OP_JAVA_NATIVES: return 0;
    case RW_OP_RUN: {
      const char *text = static_cast<const char *>(data);
      // The runner's result goes straight back to the caller.
      return arg == 0 ? rw_run_rwrun(text) : sm_rw_runreport(text);
    }
    case RW_OP_XML_VALUE: return carries_data(data) ? 1 : 0;
    default: return 0;
  }
}

// Stays null until something installs it, so sm_rw_gui_init tests it before calling.
int (*rwv_gui_services_install_hook)(void) = nullptr;

int sm_rw_gui_init(void) {
  // The Windows services come with the Windows window driver only; the
  // viewer's cell size slot is filled by start-up just before this call.
  if (pi_notify_hook && pi_notify_hook(PI_N_DRV_KIND, 0, nullptr) == 3 && rwv_gui_services_install_hook)
    rwv_gui_services_install_hook();
  if (rw_windows_services_fn services = fw::report::state().drivers.windows_services) services(RW_WS_LOAD_RESOURCES, 0, nullptr);
  return 0;
}

// Returns 0, or 2 when the system library does not open; in that case it stops before any hook,
// property or driver is set up.
int rw_init(void) {
  fw::report::State &st = fw::report::state();
  int lib = sm_l_open_syslib(kSystemLibrary);
  if (lib < 0) {
    const char *why = sm_msgfind(open_error_message(lib));
    char text[600];
    // A missing message leaves just the library name in brackets; a text too long for the buffer
    // is cut.
    std::snprintf(text, sizeof text, "%s (%s)", why ? why : "", kSystemLibrary);
    st.ui.show_error(text);
    return 2;
  }
  st.host.syslib = lib;
  // Set only once the library is open, so a failed start leaves the hook as it was.
  rw_hook = rw_control_callback;
  rw_install_functions();
  rw_register_props();
  rwd_drivers_init();
  rwd_colors_init();
  // Raised after the functions, properties, drivers and colours are in place, but before the
  // browser, viewer and printer settings are.
  if (exe_event_hook) exe_event_hook(EXE_EV_REPORT, RW_EV_INIT, nullptr, 0);
  rwv_browser_init();
  rwv_viewer_init();
  rwv_printer_settings_load();
  return 0;
}

}  // extern "C"
