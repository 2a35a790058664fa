// Device capability files (record file type 14): one record of entries, each
// a code byte and its value, applied to a device as they are read.
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/library/file_search.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/devcap_codes.h"
#include "report/output/device.h"
#include "report/output/fontset.h"

namespace {

using fw::report::read_cap_string;

enum class Opened { ok, missing, old };

// Opens a capability file and checks its version; the stream stands after
// the file header.
Opened open_devfile(const char *name, cfile **out) {
  *out = nullptr;
  cfile *s = cf_open_object(name, CF_TYPE_DEVICE, CF_MODE_READ);
  if (!s) return Opened::missing;
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0) {
    cf_close(s, 0);
    return Opened::missing;
  }
  if (fh.product_version <= RWD_CAP_OLDEST_REFUSED) {
    cf_close(s, 0);
    return Opened::old;
  }
  *out = s;
  return Opened::ok;
}

bool read_int(cfile *s, int *value) {
  unsigned char b[2];
  if (cf_read(s, b, 2) != 2) return false;
  *value = b[0] << 8 | b[1];
  return true;
}

void set_cells(rwd_page_setup &p, int32_t &field, int length, int n) {
  field = n * 1000;
  rwd_page_setup_set_unit(&p, length, RWD_UNIT_CELLS);
}

void setting(rwd_device *d, int index, int value) {
  if (d->context.page_setup.settings) rwd_settings_set(d->context.page_setup.settings, index, value);
}

// The device takes the named driver; a settings record of another driver
// gives way to the new driver's defaults.
void take_driver(rwd_device *d, const std::string &name) {
  d->handler = rwd_driver_handler(name.c_str());
  rwd_settings *&settings = d->context.page_setup.settings;
  if (settings && (!settings->driver || name != settings->driver)) {
    rwd_settings_free(settings);
    settings = rwd_settings_new(name.c_str());
  }
}

// Applies one entry; false when the code is unknown or its value cannot be read.
bool apply(rwd_device *d, int code, cfile *s) {
  const rwd_cap_code *known = rwd_cap_find(code);
  if (!known) return false;
  rwd_page_setup &p = d->context.page_setup;
  if (known->kind == RWD_CAP_INT) {
    int n = 0;
    if (!read_int(s, &n)) return false;
    switch (code) {
      case 4: set_cells(p, p.height, RWD_LEN_HEIGHT, n); break;
      case 5: set_cells(p, p.width, RWD_LEN_WIDTH, n); break;
      case 6: setting(d, 0, n); break;
      case 7: set_cells(p, p.left, RWD_LEN_LEFT, n); break;
      case 8: setting(d, 1, 1); break;
      case 9: setting(d, 1, 0); break;
      case 11:
        if (n < 256) {
          d->line_buffer_size = 256;
        } else {
          char *buffer = static_cast<char *>(rw_malloc(static_cast<size_t>(n)));
          if (!buffer) return false;
          rw_free(d->line_buffer);
          d->line_buffer = buffer;
          d->line_buffer_size = n;
        }
        break;
      case 22: p.cell_width = n; break;
      case 23: p.cell_height = n; break;
      case 24:
        d->font_size = n;
        if (p.cell_width == -1) p.cell_width = n * 12;
        if (p.cell_height == -1) p.cell_height = n * 20;
        break;
      case 26: p.orientation = SM_RW_LANDSCAPE; break;
      case 27: p.orientation = SM_RW_PORTRAIT; break;
      case 232: d->no_alt_layout = 1; break;
      default: break;
    }
    return true;
  }
  if ((code >= 100 && code <= 105) || code == 230 || code == 231) {
    rw_fontset_read_entry(d->fontset, code, s);
    return true;
  }
  std::string text;
  read_cap_string(s, text);  // nothing readable: no string
  const char *t = text.empty() ? nullptr : text.c_str();
  const int n = static_cast<int>(text.size());
  switch (code) {
    case 1: return fw::report::set_bytes(d->init, t, n);
    case 2: return fw::report::set_bytes(d->reset, t, n);
    case 3: fw::report::set_text(d->spool, t); break;
    case 10: fw::report::set_text(d->filter, t); break;
    case 20: fw::report::set_text(d->font_name, t); break;
    case 21: take_driver(d, text); break;
    case 25: fw::report::set_text(d->printer, t); break;
    case 106: return fw::report::set_bytes(d->landscape, t, n);
    case 107: return fw::report::set_bytes(d->portrait, t, n);
    default:
      if (code >= 200 && code <= 211) return fw::report::set_bytes(d->box[(code - 200) / 6][(code - 200) % 6], t, n);
      break;
  }
  return true;
}

void raise_file(const char *name, int message) {
  rw_set_error_context(RW_SLOT_FILE, name);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, message));
}

}  // namespace

extern "C" {

int rwd_devfile_load(const char *name, rw_handle device) {
  rwd_device *d = fw::report::device_of(device);
  if (!d || !name || !*name) return 0;
  cfile *s = nullptr;
  Opened how = open_devfile(name, &s);
  if (how == Opened::missing) {
    char *bin = rt_make_file_name(name, nullptr, "bin", FN_REMOVE_EXT | FN_ADD_EXT);
    if (bin) {
      how = open_devfile(bin, &s);
      sm_ffree(bin);
    }
  }
  if (how != Opened::ok) {
    raise_file(name, how == Opened::old ? RW_M_INPUT_VERSION : RW_M_OPEN_INPUT);
    return 0;
  }
  bool ok = true;
  cf_record_header h{};
  if (cf_read_header(s, &h) != 0) {
    ok = false;
  } else if (h.type != CF_END_RECORD) {
    const long end = h.start + h.length;
    unsigned char code = 0;
    while (ok && cf_seek(s, 0, SEEK_CUR) < end && cf_read(s, &code, 1) == 1) {
      // Entries are applied as read and stay applied when a later one fails.
      ok = apply(d, code, s) && !cf_error(s);
    }
  }
  cf_close(s, 0);
  if (!ok) {
    raise_file(name, RW_M_CORRUPT);
    return 0;
  }
  return 1;
}

}  // extern "C"
