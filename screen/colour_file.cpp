// The colour file (file type 15): named colours, colour classes, border-style
// names and the font tables of the output device classes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/filenames.h"
#include "foundation/library/file_search.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/colour_tables.h"
#include "screen/colours.h"

namespace fw::screen {

namespace {

// Bounds-checked big-endian reads over a record body; every read fails
// cleanly once the bytes run out.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : b_(bytes) {}
  size_t left() const { return b_.size() - at_; }
  bool u8(uint8_t &v) {
    if (left() < 1) return false;
    v = b_[at_++];
    return true;
  }
  bool u16(uint16_t &v) {
    if (left() < 2) return false;
    v = fw::be::get_u16(b_.data() + at_);
    at_ += 2;
    return true;
  }
  bool bytes(size_t n, std::span<const uint8_t> &out) {
    if (left() < n) return false;
    out = b_.subspan(at_, n);
    at_ += n;
    return true;
  }

 private:
  std::span<const uint8_t> b_;
  size_t at_ = 0;
};

// The text up to the first NUL of a region; nullopt when the region has none.
std::optional<std::string> c_text(std::span<const uint8_t> region, size_t &used) {
  auto nul = std::find(region.begin(), region.end(), 0);
  if (nul == region.end()) return std::nullopt;
  used = static_cast<size_t>(nul - region.begin()) + 1;
  return std::string(region.begin(), nul);
}

// A text given as a length byte and that many bytes (its NUL included or not).
bool counted_text(Reader &r, std::string &out) {
  uint8_t n = 0;
  std::span<const uint8_t> bytes;
  if (!r.u8(n) || !r.bytes(n, bytes)) return false;
  auto nul = std::find(bytes.begin(), bytes.end(), 0);
  out.assign(bytes.begin(), nul);
  return true;
}

// Point sizes: bytes ended by 0 or 255.
bool size_list(Reader &r, std::vector<uint8_t> &out) {
  for (;;) {
    uint8_t v = 0;
    if (!r.u8(v)) return false;
    if (v == 0 || v == 255) return true;
    out.push_back(v);
  }
}

bool parse_names(Reader &r, int count, std::vector<color_name_entry> &out) {
  for (int i = 0; i < count; ++i) {
    uint8_t len = 0;
    uint16_t value = 0;
    std::span<const uint8_t> text;
    if (!r.u8(len) || len < 4 || !r.u16(value) || !r.bytes(len - 3u, text)) return false;
    size_t used = 0;
    auto name = c_text(text, used);
    if (!name) return false;
    color_name_entry e{value, *name, {}};
    if (used < text.size()) {
      size_t used2 = 0;
      auto alias = c_text(text.subspan(used), used2);
      if (!alias) return false;
      e.alias = *alias;
    }
    out.push_back(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const color_name_entry &a, const color_name_entry &b) { return a.name < b.name; });
  return true;
}

bool parse_classes(Reader &r, int count, std::vector<color_class_entry> &out) {
  for (int i = 0; i < count; ++i) {
    uint8_t len = 0, number = 0, kind = 0;
    uint16_t value = 0;
    if (!r.u8(len) || len < 5 || !r.u8(number) || !r.u8(kind) || !r.u16(value)) return false;
    color_class_entry e{number, kind, value, {}};
    std::span<const uint8_t> rest;
    if (!r.bytes(len - 5u, rest)) return false;
    if (len >= 7) {
      size_t used = 0;
      auto name = c_text(rest, used);
      if (!name) return false;
      e.name = *name;
    }
    out.push_back(std::move(e));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const color_class_entry &a, const color_class_entry &b) { return a.number < b.number; });
  return true;
}

bool parse_styles(Reader &r, int count, std::vector<style_name_entry> &out) {
  for (int i = 0; i < count; ++i) {
    uint16_t len = 0;
    uint8_t code = 0;
    std::span<const uint8_t> text;
    if (!r.u16(len) || len < 4 || !r.u8(code) || !r.bytes(len - 3u, text)) return false;
    size_t used = 0;
    auto name = c_text(text, used);
    if (!name) return false;
    out.push_back({*name, code});
  }
  return true;
}

int class_slot(const std::string &name, ColourTables &t) {
  static const char *kFixed[] = {"display", "windows", "postscript", "text", "pdf", "html"};
  for (int i = 0; i < 6; ++i)
    if (strcasecmp(name.c_str(), kFixed[i]) == 0) return i;
  for (int i = 6; i < DEVICE_CLASS_SLOTS; ++i)
    if (!t.classes_dev[i].used) return i;
  return -1;  // no slot left: the class is read and dropped
}

bool parse_font_tables(Reader &r, ColourTables &t) {
  for (;;) {
    uint8_t n = 0;
    if (!r.u8(n)) return false;
    if (n == 255) return true;
    std::span<const uint8_t> name_bytes;
    if (!r.bytes(n, name_bytes)) return false;
    device_class dc;
    dc.used = true;
    dc.name.assign(name_bytes.begin(), std::find(name_bytes.begin(), name_bytes.end(), 0));
    uint16_t fonts = 0;
    if (!size_list(r, dc.sizes) || !counted_text(r, dc.default_font) ||
        !counted_text(r, dc.second_text) || !r.u8(dc.default_size) || !r.u8(dc.extra) ||
        !r.u16(fonts))
      return false;
    for (int i = 0; i < fonts; ++i) {
      device_font f{};
      if (!r.u16(f.flags) || !size_list(r, f.sizes) || !counted_text(r, f.name) ||
          !counted_text(r, f.device_text))
        return false;
      dc.fonts.push_back(std::move(f));
    }
    std::stable_sort(dc.fonts.begin(), dc.fonts.end(),
                     [](const device_font &a, const device_font &b) { return a.name < b.name; });
    int slot = class_slot(dc.name, t);
    if (slot >= 0) t.classes_dev[slot] = std::move(dc);
  }
}

// One record body by its type; false for a damaged body or a type that has
// no place in a colour file.
bool parse_record(int type, int count, std::span<const uint8_t> body, ColourTables &t) {
  Reader b(body);
  switch (type) {
    case 10: return parse_names(b, count, t.names);
    case 14: return parse_names(b, count, t.report_names);
    case 11: return parse_classes(b, count, t.classes);
    case 15: return parse_classes(b, count, t.classes2);
    case 12: return parse_styles(b, count, t.styles);
    case 13: return parse_font_tables(b, t);
    default: return false;
  }
}

// Reads the whole file through the record container: the file header must
// name a colour file, then records up to the end record, each body read in
// one piece and the stream set to the record's end afterwards.
bool read_colour_file(cfile *s, ColourTables &t) {
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_COLOURS) return false;
  std::vector<uint8_t> body;
  for (;;) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0 || cf_error(s)) return false;
    if (h.type == CF_END_RECORD) return true;
    long n = h.length - fw::records::header_size(h);
    if (n < 0 || n > INT32_MAX) return false;
    body.resize(static_cast<size_t>(n));
    if (n > 0 && cf_read(s, body.data(), static_cast<int>(n)) != n) return false;
    if (!parse_record(h.type, h.count, body, t)) return false;
    if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return false;
  }
}

// Loads from an open stream, which it closes; the tables are replaced only
// by a whole, sound file.
int load_stream(cfile *s) {
  colmap_release();
  if (!s) return -1;
  ColourTables t;
  bool ok = read_colour_file(s, t);
  cf_close(s, 0);
  if (!ok) return -1;
  tables() = std::move(t);
  return 0;
}

}  // namespace

int colmap_parse(std::span<const uint8_t> file) {
  if (file.size() > INT32_MAX) return -1;
  return load_stream(cf_open_memory_data(file.data(), static_cast<int>(file.size())));
}

}  // namespace fw::screen

extern "C" {

void colmap_release(void) { fw::screen::tables() = fw::screen::ColourTables{}; }

int colmap_load(const char *file_name) {
  colmap_release();
  if (!file_name || !*file_name) return -1;
  // File names hold at most FN_MAX characters; a longer one names no file.
  if (std::strlen(file_name) > FN_MAX) return -1;
  // The colour file is found like any object: memory forms, open libraries,
  // then the search path.
  cfile *s = cf_open_object(file_name, CF_TYPE_COLOURS, CF_MODE_READ);
  return fw::screen::load_stream(s);
}

int colmap_style_code(const char *name) {
  if (!name) return -1;
  for (const auto &s : fw::screen::tables().styles)
    if (fw::screen::strcasecmp(s.name.c_str(), name) == 0) return s.code;
  return -1;
}

}  // extern "C"
