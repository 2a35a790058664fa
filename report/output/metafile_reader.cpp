// Reading metafiles: the page index (every record of every page checked
// against the file's length before anything is used), playing a page's
// records to a callback, and replaying pages onto an output device.
#include <cstring>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/report_state.h"
#include "report/output/gui_services.h"
#include "report/output/device.h"
#include "report/output/image_readers.h"
#include "report/output/metafile.h"
#include "report/output/pictures.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"

namespace {

const unsigned char kMagic[4] = {0x52, 0x57, 0x06, 0x03};

struct Header {
  int code = 0;
  long length = 0;
};

bool read_at(FILE *in, long at, void *to, size_t n) {
  return std::fseek(in, at, SEEK_SET) == 0 && (n == 0 || std::fread(to, 1, n, in) == n);
}
int u16(const unsigned char *p) { return p[0] | (p[1] << 8); }
int32_t i32(const unsigned char *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

bool header_at(FILE *in, long at, long size, Header &h) {
  unsigned char b[4];
  if (at < 0 || at + 4 > size || !read_at(in, at, b, 4)) return false;
  h.code = u16(b);
  h.length = u16(b + 2);
  return at + 4 + h.length <= size;
}

// The payload of a record, whole.
bool payload_at(FILE *in, long at, const Header &h, std::vector<unsigned char> &out) {
  out.assign(static_cast<size_t>(h.length), 0);
  return read_at(in, at + 4, out.data(), out.size());
}

// Image data at `offset`: its full length, or -1 when it does not fit the
// file or is no picture this system could have written.
long image_data_length(FILE *in, long offset, long size) {
  unsigned char h[10];
  if (offset < 4 || offset + 10 > size || !read_at(in, offset, h, 10)) return -1;
  const long row_bytes = u16(h), width = u16(h + 2), height = u16(h + 4), ncolors = u16(h + 6), bits = u16(h + 8);
  if (!rw_image_size_ok(width, height, 1)) return -1;
  if (width > 0 && height > 0) {
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24) return -1;
    if (row_bytes * 8 < width * bits) return -1;
  }
  const long length = 10 + ncolors * 4 + row_bytes * height;
  return length <= size - offset ? length : -1;
}

// Whether an object record's counted strings lie within its payload.
bool object_fits(const Header &h, const std::vector<unsigned char> &p) {
  switch (h.code) {
    case RWM_TEXT: {
      if (h.length < 38) return false;
      const long n = u16(&p[28]);
      return 38 + n <= h.length && 38 + n + u16(&p[30 + n]) <= h.length;
    }
    case RWM_LINE: return h.length >= 32;
    case RWM_IMAGE:
    case RWM_FILE: return h.length >= 34 && 34 + u16(&p[28]) <= h.length;
    default: return true;
  }
}

// Checks one page's records from its page record; the position after its
// end-of-page record, or -1 when a record is cut or points past the file.
long check_page(FILE *in, long at, long size) {
  long pos = at;
  for (bool first = true;; first = false) {
    Header h;
    if (!header_at(in, pos, size, h)) return -1;
    std::vector<unsigned char> p;
    if (!payload_at(in, pos, h, p)) return -1;
    long next = pos + 4 + h.length;
    switch (h.code) {
      case RWM_PAGE:
        if (!first) return pos;  // the next page starts without an end of page
        if (h.length < 36) return -1;
        break;
      case RWM_END_PAGE: return next;
      case RWM_TEXT:
      case RWM_LINE:
        if (!object_fits(h, p)) return -1;
        break;
      case RWM_IMAGE: {
        if (!object_fits(h, p)) return -1;
        const long n = u16(&p[28]);
        const long offset = i32(&p[30 + n]);
        const long length = image_data_length(in, offset, size);
        if (length < 0) return -1;
        if (offset == next) next += length;  // the data follows its first record
        break;
      }
      case RWM_FILE: {
        if (!object_fits(h, p)) return -1;
        const long n = u16(&p[28]);
        const long contents = i32(&p[30 + n]);
        if (contents < 0 || contents > size - next) return -1;
        next += contents;
        break;
      }
      default: break;
    }
    pos = next;
  }
}

void free_pages(rwd_metafile *m) {
  for (int i = 0; i < m->page_count; ++i) rwd_webdata_free(m->pages[i].setup.webdata);
  rw_free(m->pages);
  m->pages = nullptr;
  m->page_count = 0;
  m->current = 0;
  rw_free(m->title);
  m->title = nullptr;
}

rwd_page_setup setup_from(const std::vector<unsigned char> &p) {
  rwd_page_setup s{};
  s.units = u16(&p[4]);
  const int packed = u16(&p[6]);
  s.orientation = (packed & 3) == 3 ? -1 : packed & 3;
  s.duplex = ((packed >> 2) & 7) - 2;
  int32_t *lengths[6] = {&s.width, &s.height, &s.left, &s.right, &s.top, &s.bottom};
  for (int i = 0; i < 6; ++i) *lengths[i] = i32(&p[8 + i * 4]);
  s.cell_width = static_cast<int16_t>(u16(&p[32]));
  s.cell_height = static_cast<int16_t>(u16(&p[34]));
  return s;
}

// Builds the index; false when the file is no metafile or is damaged. A
// file still being written may end right after a complete page.
bool build_index(rwd_metafile *m, bool growing = false) {
  FILE *in = m->stream;
  if (std::fseek(in, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(in);
  unsigned char magic[4];
  if (size < 4 || !read_at(in, 0, magic, 4) || std::memcmp(magic, kMagic, 4) != 0) return false;
  m->size = size;
  long pos = 4;
  Header h;
  std::vector<unsigned char> p;
  if (pos < size && header_at(in, pos, size, h) && h.code == RWM_TITLE) {
    if (!payload_at(in, pos, h, p)) return false;
    m->title = rw_strndup(std::string(p.begin(), p.end()).c_str(), -1);
    pos += 4 + h.length;
  }
  std::vector<rwd_metafile_page> pages;
  // Whatever way the walk ends, the web data of pages not handed over is freed.
  struct Drop {
    std::vector<rwd_metafile_page> &pages;
    ~Drop() {
      for (rwd_metafile_page &q : pages) rwd_webdata_free(q.setup.webdata);
    }
  } drop{pages};
  while (pos < size) {
    if (!header_at(in, pos, size, h)) return false;
    if (h.code != RWM_PAGE) break;
    if (h.length < 36 || !payload_at(in, pos, h, p)) return false;
    const long end = check_page(in, pos, size);
    if (end < 0) return false;
    rwd_metafile_page page{pos, setup_from(p)};
    Header web;
    std::vector<unsigned char> wp;
    const long after = pos + 4 + h.length;
    if (after < size && header_at(in, after, size, web) && web.code == RWM_WEBDATA && payload_at(in, after, web, wp))
      page.setup.webdata = rwd_webdata_read(wp.data(), wp.size());
    pages.push_back(page);
    const long next = i32(&p[0]);
    // The chain ends at 0, or at the end of a file still being written.
    if (next <= 0 || (growing && next == size)) break;
    // A chain that points back (or past the file) would never end.
    if (next <= after || next >= size) return false;
    pos = next;
  }
  if (!pages.empty()) {
    m->pages = static_cast<rwd_metafile_page *>(rw_malloc(sizeof(rwd_metafile_page) * pages.size()));
    if (!m->pages) return false;
    std::memcpy(m->pages, pages.data(), sizeof(rwd_metafile_page) * pages.size());
    m->page_count = static_cast<int>(pages.size());
    m->current = 1;
    pages.clear();  // the web data belongs to m->pages now
  }
  return true;
}

void raise_corrupt(const char *name) {
  rw_set_error_context(RW_SLOT_FILE, name);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CORRUPT));
}

// Reads the picture stored at `offset`; none when it has no pixels.
rw_pixmap *read_picture(FILE *in, long offset, long size) {
  if (image_data_length(in, offset, size) < 0) return nullptr;
  unsigned char h[10];
  if (!read_at(in, offset, h, 10)) return nullptr;
  const int row_bytes = u16(h), width = u16(h + 2), height = u16(h + 4), ncolors = u16(h + 6), bits = u16(h + 8);
  if (width == 0 || height == 0 || row_bytes == 0) return nullptr;
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  if (!p) return nullptr;
  p->row_bytes = row_bytes;
  p->width = width;
  p->height = height;
  p->ncolors = ncolors;
  p->bits = bits;
  const size_t palette = static_cast<size_t>(ncolors) * 4, pixels = static_cast<size_t>(row_bytes) * static_cast<size_t>(height);
  p->palette = ncolors ? static_cast<unsigned char *>(rw_malloc(palette)) : nullptr;
  p->pixels = static_cast<unsigned char *>(rw_malloc(pixels));
  if ((ncolors && !p->palette) || !p->pixels || (ncolors && std::fread(p->palette, 1, palette, in) != palette) ||
      std::fread(p->pixels, 1, pixels, in) != pixels) {
    rwd_picture_free(p);
    return nullptr;
  }
  return p;
}

// Under the Windows window driver the pixels go into a picture its image
// cache holds (what the Windows printer draws); null elsewhere or when the
// Windows layer could not take them.
rw_pixmap *read_held_picture(FILE *in, long offset, long size) {
  if (!fw::report::state().drivers.windows_services || image_data_length(in, offset, size) < 0) return nullptr;
  unsigned char h[10];
  if (!read_at(in, offset, h, 10)) return nullptr;
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  if (!p) return nullptr;
  std::memset(p, 0, sizeof *p);
  p->row_bytes = u16(h);
  p->width = u16(h + 2);
  p->height = u16(h + 4);
  p->ncolors = u16(h + 6);
  p->bits = u16(h + 8);
  if (p->width == 0 || p->height == 0 || p->row_bytes == 0) {
    rw_free(p);
    return nullptr;
  }
  rwd_image_data data{nullptr, p, nullptr};
  rw_ws_picture_stream request{in, &data};
  rw_ws_picture(RW_WS_PICTURE_READ, &request);
  if (!(p->flags & RW_PIXMAP_HELD)) {
    rw_free(p);
    return nullptr;
  }
  return p;
}

// Included contents copied into a new private temporary file; its name, or
// none (the contents skipped).
char *copy_contents(FILE *in, long count) {
  if (count <= 0) return nullptr;
  const char *base = sm_tmpnam();
  char *name = base ? rw_strndup((std::string(base) + ".v").c_str(), -1) : nullptr;
  FILE *out = name ? rt_fopen_new_private(name) : nullptr;
  if (!out) {
    rw_free(name);
    std::fseek(in, count, SEEK_CUR);
    return nullptr;
  }
  char block[8192];
  bool ok = true;
  while (count > 0 && ok) {
    const size_t n = count < static_cast<long>(sizeof block) ? static_cast<size_t>(count) : sizeof block;
    ok = std::fread(block, 1, n, in) == n && std::fwrite(block, 1, n, out) == n;
    count -= static_cast<long>(n);
  }
  if (std::fclose(out) != 0) ok = false;
  if (!ok) {
    sm_file_remove(name);
    rw_free(name);
    return nullptr;
  }
  return name;
}

// The temporary copy of an included file, unless the callback took it.
void remove_contents_copy(rwd_output_object *o) {
  auto *d = static_cast<rwd_file_data *>(o->class_data);
  if (!d || !d->path) return;
  if (*d->path) sm_file_remove(d->path);
  rw_free(d->path);
  d->path = nullptr;
}

// One object record parsed; the stream is left after everything that
// belongs to it. Null when memory ran out.
rwd_output_object *parse_object(FILE *in, long at, const Header &h, const std::vector<unsigned char> &p, long size,
                                int *vpos) {
  rwd_output_object *o = rwd_object_new();
  if (!o) return nullptr;
  *vpos = i32(&p[0]);
  o->cell_width = u16(&p[4]);
  o->cell_height = u16(&p[6]);
  o->shift = static_cast<int16_t>(u16(&p[8]));
  o->placement = u16(&p[10]);
  o->x = i32(&p[12]);
  o->y = i32(&p[16]);
  o->width = i32(&p[20]);
  o->height = i32(&p[24]);
  o->column = o->x / 100;
  o->width_cells = o->width / 100;
  long after = at + 4 + h.length;
  const int n = u16(&p[28]);
  switch (h.code) {
    case RWM_TEXT: {
      auto *t = static_cast<rwd_text_data *>(rw_malloc(sizeof(rwd_text_data)));
      if (!t) break;
      o->flags = RWD_CLASS_TEXT;
      o->class_data = t;
      t->text = rw_strndup(std::string(p.begin() + 30, p.begin() + 30 + n).c_str(), -1);
      const int f = u16(&p[30 + n]);
      if (f) t->font_name = rw_strndup(std::string(p.begin() + 32 + n, p.begin() + 32 + n + f).c_str(), -1);
      t->attributes = static_cast<uint32_t>(i32(&p[32 + n + f]));
      t->font_size = u16(&p[36 + n + f]);
      o->count = n;
      break;
    }
    case RWM_LINE: {
      auto *l = static_cast<rwd_line_data *>(rw_malloc(sizeof(rwd_line_data)));
      if (!l) break;
      o->flags = RWD_CLASS_LINE;
      o->class_data = l;
      l->kind = u16(&p[28]);
      l->extra = u16(&p[30]);
      o->count = o->width_cells;
      break;
    }
    case RWM_IMAGE: {
      auto *d = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
      if (!d) break;
      o->flags = RWD_CLASS_IMAGE;
      o->class_data = d;
      d->name = rw_strndup(std::string(p.begin() + 30, p.begin() + 30 + n).c_str(), -1);
      const long offset = i32(&p[30 + n]);
      d->image = read_held_picture(in, offset, size);
      if (!d->image) d->image = read_picture(in, offset, size);
      const long length = image_data_length(in, offset, size);
      if (offset == after && length > 0) after += length;
      o->count = o->width_cells;
      break;
    }
    default: {
      auto *d = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
      if (!d) break;
      o->flags = RWD_CLASS_FILE;
      o->class_data = d;
      long contents = i32(&p[30 + n]);
      if (contents < 0 || contents > size - after) contents = 0;
      std::fseek(in, after, SEEK_SET);
      d->path = copy_contents(in, contents);
      after += contents > 0 ? contents : 0;
      o->count = o->width_cells;
      break;
    }
  }
  // Its web data record, when one follows.
  Header web;
  std::vector<unsigned char> wp;
  if (header_at(in, after, size, web) && web.code == RWM_WEBDATA && payload_at(in, after, web, wp)) {
    o->webdata = rwd_webdata_read(wp.data(), wp.size());
    after += 4 + web.length;
    if (o->webdata && h.code == RWM_TEXT && o->class_data) {
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      std::memcpy(t->foreground, o->webdata->foreground, 4);
      std::memcpy(t->background, o->webdata->background, 4);
    }
  }
  std::fseek(in, after, SEEK_SET);
  return o;
}

// Plays records from `pos`: the callback gets each; ends at an end-of-page
// record when `one_page`, else at the end of the file. 0, or 1 when the
// callback stopped it or a record could not be read.
int play_from(rwd_metafile *m, long pos, bool one_page, rwd_metafile_callback callback, void *context) {
  FILE *in = m->stream;
  const long size = m->size;
  for (bool first = true; pos < size; first = false) {
    Header h;
    std::vector<unsigned char> p;
    if (!header_at(in, pos, size, h) || !payload_at(in, pos, h, p)) return 1;
    if (one_page && first && (h.code != RWM_PAGE || h.length < 36)) return 1;
    rwd_metafile_record r{};
    long next = pos + 4 + h.length;
    int stop = 0;
    switch (h.code) {
      case RWM_PAGE: {
        if (one_page && !first) return 0;
        for (int i = 0; i < m->page_count; ++i)
          if (m->pages[i].position == pos) r.page = &m->pages[i];
        stop = callback(h.code, &r, context);
        break;
      }
      case RWM_TEXT:
      case RWM_LINE:
      case RWM_IMAGE:
      case RWM_FILE: {
        if (!object_fits(h, p)) return 1;
        r.object = parse_object(in, pos, h, p, size, &r.vpos);
        next = std::ftell(in);
        if (r.object && r.object->class_data) stop = callback(h.code, &r, context);
        if (r.object && h.code == RWM_FILE) remove_contents_copy(r.object);
        if (r.object) {
          rwd_object_free(r.object);
          rw_free(r.object);
        }
        break;
      }
      case RWM_END_LINE: stop = callback(h.code, &r, context); break;
      case RWM_END_PAGE:
        if (!one_page) break;
        return callback(h.code, &r, context) ? 1 : 0;
      default: break;
    }
    if (stop) return 1;
    pos = next;
  }
  return 0;
}

rwd_metafile *open_on(FILE *stream, const char *name, bool quiet = false) {
  auto *m = static_cast<rwd_metafile *>(rw_malloc(sizeof(rwd_metafile)));
  if (!m) {
    std::fclose(stream);
    return nullptr;
  }
  std::snprintf(m->path, sizeof m->path, "%s", name ? name : "");
  m->stream = stream;
  if (!build_index(m)) {
    if (!quiet) raise_corrupt(m->path);
    rwd_metafile_close(m);
    return nullptr;
  }
  return m;
}

// The replay's state across its callback's calls.
struct Replay {
  rw_handle device;
  bool character;
  const rwd_page_setup *setup;
  bool line_end_pending = false;
  bool blank_line = true;
  bool position_next = false;
};

int device_vpos(rw_handle device) {
  int v = 0;
  rwd_device_attr(device, RWD_A_VPOS, &v);
  return v;
}

bool only_blanks(const rwd_output_object *o) {
  if ((o->flags & RWD_CLASS_MASK) != RWD_CLASS_TEXT) return false;
  const auto *t = static_cast<const rwd_text_data *>(o->class_data);
  for (const char *c = t && t->text ? t->text : ""; *c; ++c)
    if (*c != ' ' && *c != '\t') return false;
  return true;
}

// A pending line end of a character device, resolved by the record `code`.
int resolve_line_end(Replay &r, int code, int object_vpos) {
  const rwd_page_setup &p = *r.setup;
  const int cell = p.cell_height > 0 ? p.cell_height : 240;
  const int here = device_vpos(r.device);
  int advance = cell;
  if (code != RWM_END_LINE && code != RWM_END_PAGE && code != RWM_PAGE) {
    const int distance = object_vpos - here;
    if (distance >= cell || r.blank_line) advance = distance;
  }
  r.line_end_pending = false;
  const int moved = here + advance;
  rwd_device_set_position(r.device, 0, moved, r.setup);
  const int extent = p.orientation == SM_RW_LANDSCAPE ? p.width : p.height;
  const int usable = extent - (p.top > 0 ? p.top : 0) - (p.bottom > 0 ? p.bottom : 0);
  int result = 0;
  // A line that ends right at the foot of the usable height is still on
  // the page (a page footer on the last line keeps its line end).
  if (usable <= 0 || moved <= usable) {
    result = rwd_device_send(r.device, const_cast<rwd_page_setup *>(r.setup), RWD_MSG_END_LINE);
    rwd_device_set_position(r.device, 0, moved, r.setup);
  }
  if (code != RWM_END_LINE) r.blank_line = true;
  return result;
}

int replay_record(int code, rwd_metafile_record *record, void *context) {
  Replay &r = *static_cast<Replay *>(context);
  rwd_output_object *o = record->object;
  if (!r.character) {
    switch (code) {
      case RWM_PAGE: r.line_end_pending = true; return 0;
      case RWM_END_LINE:
      case RWM_END_PAGE:
        r.line_end_pending = true;
        return rwd_device_end_line(r.device, nullptr, r.setup);
      default:
        if (r.line_end_pending) {
          rwd_device_set_position(r.device, 0, record->vpos, r.setup);
          r.line_end_pending = false;
        }
        rwd_device_prepare_text(r.device, o);
        return rwd_device_draw_object(r.device, o, r.setup);
    }
  }
  switch (code) {
    case RWM_PAGE: r.position_next = true; return 0;
    case RWM_END_PAGE: {
      // The page's last line is ended as the report ended it, before the
      // position goes back to the top.
      const int result = r.line_end_pending ? resolve_line_end(r, code, 0) : 0;
      r.blank_line = true;
      r.line_end_pending = false;
      rwd_device_set_position(r.device, 0, 0, r.setup);
      return result;
    }
    case RWM_END_LINE: {
      const int result = r.line_end_pending ? resolve_line_end(r, code, 0) : 0;
      r.line_end_pending = true;
      return result;
    }
    default: {
      if (r.position_next) {
        rwd_device_set_position(r.device, 0, record->vpos, r.setup);
        r.position_next = false;
      }
      if (r.line_end_pending && resolve_line_end(r, code, record->vpos) != 0) return 1;
      if (!only_blanks(o)) r.blank_line = false;
      rwd_device_prepare_text(r.device, o);
      return rwd_device_draw_object(r.device, o, r.setup);
    }
  }
}

}  // namespace

namespace fw::report {

rwd_metafile *metafile_open_stream(FILE *stream, const char *name) { return stream ? open_on(stream, name) : nullptr; }

}  // namespace fw::report

extern "C" {

rwd_metafile *rwd_metafile_open(const char *path) {
  if (!path || !*path) return nullptr;
  // A name longer than the reader keeps cannot be opened: said, so that a
  // play of it fails rather than doing nothing.
  FILE *in = std::strlen(path) > 260 ? nullptr : rt_fopen(path, RT_FOPEN_RB);
  if (!in) {
    rw_set_error_context(RW_SLOT_FILE, path);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_OPEN_INPUT));
    return nullptr;
  }
  return open_on(in, path);
}

rwd_metafile *rwd_metafile_open_quiet(const char *path) {
  if (!path || !*path || std::strlen(path) > 260) return nullptr;
  FILE *in = rt_fopen(path, RT_FOPEN_RB);
  return in ? open_on(in, path, true) : nullptr;
}

void rwd_metafile_close(rwd_metafile *m) {
  if (!m) return;
  free_pages(m);
  if (m->stream) std::fclose(m->stream);
  rw_free(m);
}

int rwd_metafile_reload(rwd_metafile *m) {
  if (!m) return 1;
  free_pages(m);
  if (m->stream) std::fclose(m->stream);
  m->stream = rt_fopen(m->path, RT_FOPEN_RB);
  if (!m->stream) return 1;
  if (!build_index(m, true)) {
    free_pages(m);
    raise_corrupt(m->path);
    return 1;
  }
  return std::ferror(m->stream) ? 1 : 0;
}

int rwd_metafile_goto(rwd_metafile *m, int how, int n) {
  if (!m || !m->stream) return 1;
  const int target = how == 0 ? n : how == 1 ? m->page_count - n : m->current + n;
  if (target >= 1 && target <= m->page_count && target != m->current) {
    m->current = target;
    std::fseek(m->stream, m->pages[target - 1].position, SEEK_SET);
  }
  return std::ferror(m->stream) ? 1 : 0;
}

int rwd_metafile_play_page(rwd_metafile *m, rwd_metafile_callback callback, void *context) {
  if (!m || !callback || m->current < 1 || m->current > m->page_count) return 1;
  return play_from(m, m->pages[m->current - 1].position, true, callback, context);
}

int rwd_metafile_play_rest(rwd_metafile *m, rwd_metafile_callback callback, void *context) {
  if (!m || !m->stream || !callback) return 1;
  return play_from(m, std::ftell(m->stream), false, callback, context);
}

int rwd_metafile_info(rwd_metafile *m, int what) {
  if (!m || m->page_count == 0) return 0;
  if (what == 0) return m->page_count;
  if (what == 1) return m->current;
  if (m->current < 1) return 0;
  const rwd_page_setup &p = m->pages[m->current - 1].setup;
  const bool landscape = p.orientation == SM_RW_LANDSCAPE;
  switch (what) {
    case 2: return p.orientation;
    case 3: return landscape ? p.height : p.width;
    case 4: return landscape ? p.width : p.height;
    case 5: return p.left;
    case 6: return p.top;
    case 7: return p.cell_width > 0 ? p.cell_width : 144;
    case 8: return p.cell_height > 0 ? p.cell_height : 240;
    case 9: return p.duplex;
    default: return 0;
  }
}

void *rwd_metafile_get(rwd_metafile *m, int what) {
  if (!m) return nullptr;
  if (what == 100) return m->current >= 1 ? &m->pages[m->current - 1].setup : nullptr;
  if (what == 101) return m->title;
  return nullptr;
}

int rwd_replay_metafile(rw_handle device, rwd_metafile *m, int from, int to) {
  if (!m) return 0;
  if (from < 1) from = 1;
  if (to <= 0 || to > m->page_count) to = m->page_count;
  rwd_device_set_title(device, m->title);
  Replay r{device, rwd_device_attr(device, RWD_A_CHARACTER, nullptr) == 1, nullptr};
  rwd_page_setup own{};
  for (int page = from; page <= to; ++page) {
    rwd_metafile_goto(m, 0, page);
    own = m->pages[page - 1].setup;
    own.settings = nullptr;
    if (rwd_device *d = fw::report::device_of(device)) {
      // The page setup in force: the file's, with the device's settings.
      own.settings = d->context.page_setup.settings;
    }
    r.setup = &own;
    if (rwd_metafile_play_page(m, replay_record, &r) != 0) {
      rw_reset_error_level();
      break;
    }
    rwd_device_new_page(device);
  }
  return 0;
}

}  // extern "C"
