// Output devices: creation from an invocation or for the viewer, nesting,
// closing, attributes, settings records and the hand-over slots.
#include "report/output/device.h"

#include <cstdarg>
#include <cstring>

#include "foundation/os/os.h"
#include "report/engine/components.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/invocation.h"
#include "report/output/fontset.h"
#include "report/output/spool.h"
#include "report/report_state.h"

namespace fw::report {

// Creates, nests, queries and closes the device through which a report is printed. Opening builds
// a device with defaults, lays the caller's settings and a capability file over it, then sends the
// driver its open message. The driver is a handler function, and open, close, settings and
// capability queries reach it as message codes. A nested device without its own output takes over
// the outer one's page state and gives it back on close, while a reference count covers nested
// opens that reuse the outer device itself. The hand-over slots keep a starting position and a
// component tree outside any device.
bool set_bytes(rwd_bytes &to, const char *data, int n) {
  char *copy = nullptr;
  if (data && n > 0) {
    copy = static_cast<char *>(rw_malloc(static_cast<size_t>(n) + 1));
    if (!copy) return false;
    std::memcpy(copy, data, static_cast<size_t>(n));
  }
  rw_free(to.data);
  to.data = copy;
  to.length = copy ? n : 0;
  return true;
}

void free_bytes(rwd_bytes &b) {
  rw_free(b.data);
  b = rwd_bytes{};
}

// The copy is made before the old string is freed, so the text may point into the string being
// replaced. Null clears the target.
void set_text(char *&to, const char *text) {
  char *copy = text ? rw_strndup(text, -1) : nullptr;
  rw_free(to);
  to = copy;
}

}  // namespace fw::report

namespace {

using fw::report::device_of;

fw::report::DriverState &drivers() { return fw::report::state().drivers; }

bool empty(const char *s) { return !s || !*s; }

// A fresh device with every default; the page setup given, when there is
// one, is copied in and loses its settings record to the device.
rw_handle new_device(rwd_page_setup *setup) {
  const rw_handle h = rw_handle_new(RW_H_DEVICE, sizeof(rwd_device));
  rwd_device *d = device_of(h);
  if (!d) return 0;
  d->line_buffer_size = 256;
  d->font_name = rw_strndup("Courier New", -1);
  d->font_size = 12;
  rwd_page_setup &p = d->context.page_setup;
  p = rwd_page_setup{};
  p.orientation = p.duplex = -1;
  p.cell_width = p.cell_height = -1;
  if (setup) {
    p = *setup;
    // With the pointer cleared here, the caller's page setup cannot free a record that free_device
    // will release.
    setup->settings = nullptr;
  }
  d->fontset = rw_fontset_new();
  // A new device starts at the handed-over position; a nested device that shares its parent's
  // output has this overwritten in rwd_device_open.
  d->vpos = drivers().handover_vpos;
  d->handler = rwd_driver_handler(nullptr);
  d->copies = 1;
  for (auto &set : d->box)
    for (int i = 0; i < RWD_BOX_PIECES; ++i) fw::report::set_bytes(set[i], i == RWD_BOX_HORIZONTAL ? "-" : "|", 1);
  d->no_alt_layout = -1;
  d->no_color = -1;
  if (!d->font_name || !d->fontset) {
    rw_fontset_free(d->fontset);
    rw_free(d->font_name);
    rw_handle_free(h);
    return 0;
  }
  return h;
}

// Frees what the device owns and its handle.
void free_device(rw_handle h) {
  rwd_device *d = device_of(h);
  if (!d) return;
  char *texts[] = {d->output_file, d->title, d->printer, d->filter, d->spool, d->line_buffer, d->font_name,
                   d->paper_source};
  for (char *t : texts) rw_free(t);
  rwd_bytes *bytes[] = {&d->init, &d->reset, &d->landscape, &d->portrait};
  for (rwd_bytes *b : bytes) fw::report::free_bytes(*b);
  for (auto &set : d->box)
    for (rwd_bytes &b : set) fw::report::free_bytes(b);
  rwd_settings_free(d->context.page_setup.settings);
  d->context.page_setup.settings = nullptr;
  rw_fontset_free(d->fontset);
  rw_handle_free(h);
}

bool ensure_line_buffer(rwd_device *d) {
  if (d->line_buffer) return true;
  d->line_buffer = static_cast<char *>(rw_malloc(static_cast<size_t>(d->line_buffer_size)));
  return d->line_buffer != nullptr;
}

// Decides whether a nested device shares its parent's page state. A spool target counts as well as
// a file, so the answer is settled only after the capability file, which may name one, has been
// loaded.
bool own_output(const rwd_device *d) { return !empty(d->output_file) || !empty(d->spool); }

// The driver's open; the device goes when it fails.
rw_handle open_driver(rw_handle h) {
  // The handler must be final by now, because the device keeps it for its later messages. After a
  // failure the handle is gone and the caller must not use it.
  rwd_device *d = device_of(h);
  if (d->handler(h, RWD_MSG_OPEN, &d->context) != 0) {
    free_device(h);
    return 0;
  }
  return h;
}

int query(rw_handle h, rwd_device *d, int code) { return d->handler ? d->handler(h, code, nullptr) : 0; }

}  // namespace

extern "C" {

// Returns the parent's own handle, a new handle, or 0 on failure. The result is paired with one
// rwd_device_close in each successful case, whether or not a new device was made.
rw_handle rwd_device_open(rw_handle parent, rw_invocation *inv) {
  if (!inv) return 0;
  rwd_device *up = device_of(parent);
  // Naming neither a capability file nor an output file means nothing would differ from the outer
  // device, so it is only counted once more and no driver message is sent.
  if (up && empty(inv->device) && empty(inv->output)) {
    ++up->references;
    return parent;
  }
  const rw_handle h = new_device(&inv->page_setup);
  rwd_device *d = device_of(h);
  if (!d) return 0;
  if (!empty(inv->driver)) d->handler = rwd_driver_handler(inv->driver);
  fw::report::set_text(d->printer, inv->printer);
  fw::report::set_text(d->output_file, inv->output);
  fw::report::set_text(d->spool, inv->spool);
  fw::report::set_text(d->paper_source, inv->paper_source);
  // A negative count means none was given and leaves the default of one copy.
  if (inv->copies >= 0) d->copies = inv->copies;
  d->no_status = inv->no_cancel == 1 ? 1 : 0;
  if (inv->no_color != -1) d->no_color = inv->no_color;
  d->truncate = inv->append == 1 ? 0 : 1;
  d->parent = up ? parent : 0;
  d->references = 1;
  // A capability file that fails is remembered; the output file is still
  // checked before the open fails.
  const bool capability_ok = empty(inv->device) || rwd_devfile_load(inv->device, h);
  // The buffer is allocated after the capability file has been read, so that it has the size the
  // device finally holds.
  if (!ensure_line_buffer(d)) {
    free_device(h);
    return 0;
  }
  // A device with its own capability file but no own output continues on the outer page. It takes
  // the outer handler too, replacing any driver the invocation named, but not the outer driver
  // data, which stays reachable through RWD_A_PARENT_DRIVER_DATA.
  if (up && !own_output(d)) {
    d->handler = up->handler;
    d->line_height = up->line_height;
    d->vpos = up->vpos;
    d->break_pending = up->break_pending;
    d->page_count = up->page_count;
    d->page_open = up->page_open;
    d->status_window = up->status_window;
    d->no_status = up->no_status;
    d->no_color = up->no_color;
  }
  if (!empty(d->output_file)) {
    rwd_overwrite_flags flags{inv->overwrite == 1, inv->append == 1, inv->closepage == 1, 0};
    if (!rwd_check_output_file(d->output_file, &flags)) {
      free_device(h);
      return 0;
    }
    d->output_created = flags.created;
  }
  if (!capability_ok) {
    free_device(h);
    return 0;
  }
  return open_driver(h);
}

rw_handle rwd_device_create(const char *driver, const char *output_file, const char *spool, int pipe,
                            rwd_page_setup *page_setup, void *user_data, const char *capability_file) {
  const rw_handle h = new_device(page_setup);
  rwd_device *d = device_of(h);
  if (!d) return 0;
  d->truncate = 1;
  d->references = 1;
  d->context.user_data = user_data;
  const bool capability_ok = empty(capability_file) || rwd_devfile_load(capability_file, h);
  if (!ensure_line_buffer(d) || !capability_ok) {
    free_device(h);
    return 0;
  }
  // Printing to a file has no spool target, even when the capability file
  // named one; piping spools to the given target, else to the file's own.
  if (!pipe) {
    fw::report::set_text(d->output_file, output_file);
    fw::report::set_text(d->spool, nullptr);
  } else if (spool) {
    fw::report::set_text(d->spool, spool);
  }
  if (!empty(driver)) d->handler = rwd_driver_handler(driver);
  return open_driver(h);
}

// Drops one reference and returns the handle to go on with: the same one while references remain,
// otherwise the parent, or 0 at the outermost level. State is handed back first, then the driver
// closes, and the memory goes last because the driver and the error report still read the device.
rw_handle rwd_device_close(rw_handle h) {
  rwd_device *d = device_of(h);
  if (!d) return 0;
  if (--d->references > 0) return h;
  const rw_handle parent = d->parent;
  rwd_device *up = device_of(parent);
  // The outer report continues where the inner one stopped: opened at 1440 twips and advanced by
  // one line of 240, the inner device hands back 1680. The status window goes back as well, so it
  // is closed by the device that ends the shared output.
  if (up && !own_output(d)) {
    up->line_height = d->line_height;
    up->vpos = d->vpos;
    up->break_pending = d->break_pending;
    up->page_count = d->page_count;
    up->page_open = d->page_open;
    up->status_window = d->status_window;
  } else if (d->status_window) {
    rw_window_attach(d->status_window);
    d->status_window = nullptr;
    rw_window_close(RW_WIN_MUTE);
  }
  if (d->handler(h, RWD_MSG_CLOSE, &d->context) != 0) {
    // The document is incomplete: the run fails with the reason, and a file
    // this output made is not left behind half written.
    rwd_device_write_failed(h);
    if (d->output_created && !empty(d->output_file)) sm_file_remove(d->output_file);
  }
  free_device(h);
  return parent;
}

// Answers in two ways: the position, line height, font set and pointers go through out with a
// result of 0, while lengths, flags and counts are the result itself and leave out untouched.
// Pointers refer to the device's own storage and end with it. A missing device gives -1, an
// unknown id 0.
int rwd_device_attr(rw_handle h, int id, void *out) {
  rwd_device *d = device_of(h);
  if (!d) return -1;
  const rwd_page_setup &p = d->context.page_setup;
  auto put_int = [out](int v) {
    if (out) *static_cast<int *>(out) = v;
    return 0;
  };
  auto put_ptr = [out](const void *v) {
    if (out) *static_cast<const void **>(out) = v;
    return 0;
  };
  // Twelve consecutive ids cover two sets of six pieces. Id 119 gives i = 7, hence box[1][1], the
  // top left piece of the second set; its length has id 131.
  if (id >= RWD_A_BOX1 && id < RWD_A_BOX1 + 12) {
    const int i = id - RWD_A_BOX1;
    return put_ptr(d->box[i / 6][i % 6].data);
  }
  if (id >= RWD_A_BOX1_LENGTH && id < RWD_A_BOX1_LENGTH + 12) {
    const int i = id - RWD_A_BOX1_LENGTH;
    return d->box[i / 6][i % 6].length;
  }
  switch (id) {
    // A pending break has not reset vpos yet, but the next output will start at the top of a new
    // page, so 0 is reported already.
    case RWD_A_VPOS: return put_int(d->break_pending ? 0 : d->vpos);
    case RWD_A_LINE_HEIGHT: return put_int(d->line_height);
    case RWD_A_PAGE_SETUP: return put_ptr(&d->context.page_setup);
    case RWD_A_BUFFER_SIZE: return d->line_buffer_size;
    case RWD_A_TRUNCATE: return d->truncate;
    case RWD_A_INIT_LENGTH: return d->init.length;
    case RWD_A_RESET_LENGTH: return d->reset.length;
    case RWD_A_ORIENTATION: return p.orientation;
    case RWD_A_LANDSCAPE_LENGTH: return d->landscape.length;
    case RWD_A_PORTRAIT_LENGTH: return d->portrait.length;
    case RWD_A_DUPLEX: return p.duplex;
    case RWD_A_COPIES: return d->copies;
    case RWD_A_PAPER_SOURCE: return put_ptr(d->paper_source);
    case RWD_A_NO_COLOR: return d->no_color == 1 ? 1 : 0;
    case RWD_A_USER_DATA: return put_ptr(d->context.user_data);
    case RWD_A_TITLE: return put_ptr(d->title);
    case RWD_A_INIT: return put_ptr(d->init.data);
    case RWD_A_RESET: return put_ptr(d->reset.data);
    case RWD_A_SPOOL: return put_ptr(d->spool);
    case RWD_A_OUTPUT_FILE: return put_ptr(d->output_file);
    case RWD_A_LINE_BUFFER: return put_ptr(d->line_buffer);
    case RWD_A_FILTER: return put_ptr(d->filter);
    case RWD_A_DRIVER_DATA: return put_ptr(d->context.driver_data);
    case RWD_A_PARENT_DRIVER_DATA: {
      const rwd_device *up = device_of(d->parent);
      return put_ptr(up ? up->context.driver_data : nullptr);
    }
    case RWD_A_FONT_NAME: return put_ptr(d->font_name);
    case RWD_A_PRINTER: return put_ptr(d->printer);
    case RWD_A_LANDSCAPE_SEQ: return put_ptr(d->landscape.data);
    case RWD_A_PORTRAIT_SEQ: return put_ptr(d->portrait.data);
    // A device shared by a nested open does not count as having its own output until that
    // reference is closed.
    case RWD_A_OWN_OUTPUT: return d->references == 1 && own_output(d) ? 1 : 0;
    case RWD_A_FONTSET: return put_int(d->fontset);
    // Only 1 switches the alternative layout off without asking; the default of -1 leaves the
    // answer to the driver.
    case RWD_A_ALT_LAYOUT: return d->no_alt_layout == 1 ? 0 : query(h, d, RWD_MSG_Q_ALT_LAYOUT);
    case RWD_A_CHARACTER: return query(h, d, RWD_MSG_Q_CHARACTER);
    case RWD_A_IMAGE_FILES: return query(h, d, RWD_MSG_Q_IMAGE_FILES);
    case RWD_A_IMAGE_DATA: return query(h, d, RWD_MSG_Q_IMAGE_DATA);
    case RWD_A_STRUCTURE: return query(h, d, RWD_MSG_Q_STRUCTURE);
    default: return 0;
  }
}

// Values that rwd_device_attr returns directly can be told apart only one per call: asking for the
// buffer size and then the position returns 256, since the later 0 does not replace it, but a
// second non-zero value would.
int rwd_device_attrs(rw_handle h, int id, ...) {
  va_list ap;
  va_start(ap, id);
  int last = 0;
  while (id != 0) {
    void *out = va_arg(ap, void *);
    const int r = rwd_device_attr(h, id, out);
    if (r != 0) last = r;
    id = va_arg(ap, int);
  }
  va_end(ap);
  return last;
}

void rwd_device_write_failed(rw_handle h) {
  rwd_device *d = device_of(h);
  if (!d || d->write_failed) return;
  // Marked before the error level is looked at, so a failure the driver has already explained is
  // not raised again by a later call.
  d->write_failed = 1;
  if (rw_error_level() != 0) return;  // the driver said why already
  const char *name = !empty(d->output_file) ? d->output_file : d->spool;
  if (!empty(name)) rw_set_error_context(RW_SLOT_FILE, name);
  rw_raise(RW_CODE(RW_SEV_ERROR, empty(name) ? RW_CTX_GENERAL : RW_CTX_FILE, RW_M_WRITE));
}

void rwd_device_set_title(rw_handle h, const char *text) {
  // Null is stored as an empty string, so a title that was set can be told from one that never
  // was.
  if (rwd_device *d = device_of(h)) fw::report::set_text(d->title, text ? text : "");
}

rwd_settings *rwd_settings_new(const char *driver) {
  rwd_settings *record = nullptr;
  // Handle 0 is passed because settings exist apart from a device. The record stays null if the
  // handler does not fill it in.
  rwd_driver_handler(driver)(0, RWD_MSG_SETTINGS_NEW, &record);
  return record;
}

void rwd_settings_set(rwd_settings *settings, int index, int value) {
  if (!settings) return;
  rwd_settings_value v{settings, index, value};
  rwd_driver_handler(settings->driver)(0, RWD_MSG_SETTINGS_SET, &v);
}

void rwd_settings_free(rwd_settings *settings) {
  if (!settings) return;
  // The driver goes first, while its name and values are still readable. It must leave the record
  // itself in place, since the name and the record are freed here.
  rwd_driver_handler(settings->driver)(0, RWD_MSG_SETTINGS_FREE, &settings);
  rw_free(settings->driver);
  rw_free(settings);
}

// The position slot gives the address of the stored int, the tree slot the tree pointer itself.
// Both remain owned by the slot, and a later set frees the tree.
void *rwd_handover_get(int slot) {
  if (slot == RWD_HANDOVER_VPOS) return &drivers().handover_vpos;
  if (slot == RWD_HANDOVER_TREE) return drivers().handover_tree;
  return nullptr;
}

void rwd_handover_set(int slot, void *value) {
  if (slot == RWD_HANDOVER_VPOS) {
    drivers().handover_vpos = value ? *static_cast<int *>(value) : 0;
  } else if (slot == RWD_HANDOVER_TREE) {
    // The slot owns a copy: the format screen the tree came from closes
    // before the next output starts.
    auto *old = static_cast<rw_component *>(drivers().handover_tree);
    // Copying before the old tree is freed lets a caller pass back the tree the slot already
    // holds.
    drivers().handover_tree = value ? rw_tree_copy(static_cast<rw_component *>(value)) : nullptr;
    rw_tree_free(&old);
  }
}

}  // extern "C"
