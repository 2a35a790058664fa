// The metafile writer, the driver "rwmetafile".
#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/gui_services.h"
#include "report/output/device.h"
#include "report/output/metafile.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"
#include "report/viewer/viewer.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// state_of and open_writer compare this before treating a device's driver data as this writer's
// state, since the pointer may be missing or belong to another driver. free_state zeroes it before
// the memory goes back.
constexpr int kWriterMagic = 0x52574D57;  // "RWMW"
// build_index compares the first four bytes of a file with its own copy of these values, so the
// two must change together.
const unsigned char kMagic[4] = {0x52, 0x57, 0x06, 0x03};

rwd_metafile_writer *state_of(rw_handle device) {
  void *data = nullptr;
  rwd_device_attr(device, RWD_A_DRIVER_DATA, &data);
  auto *w = static_cast<rwd_metafile_writer *>(data);
  return w && w->magic == kWriterMagic ? w : nullptr;
}

const char *attr_text(rw_handle device, int id) {
  const char *v = nullptr;
  rwd_device_attr(device, id, &v);
  return v;
}

// A failure sticks: once a write falls short, or there is no stream, `failed` stays set. Callers
// can therefore write a whole record and ask result() once at the end.
void put(rwd_metafile_writer *w, const void *data, size_t n) {
  if (n && (!w->stream || std::fwrite(data, 1, n, w->stream) != n)) w->failed = 1;
}
// Stores the low byte first and drops whatever lies above 16 bits, so lengths must be bounded
// beforehand. A negative value survives where the reader casts back to int16_t: -1 is written as
// FF FF.
void put16(rwd_metafile_writer *w, int v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF)};
  put(w, b, 2);
}
void put32(rwd_metafile_writer *w, long v) {
  const auto u = static_cast<unsigned long>(v);
  const unsigned char b[4] = {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>((u >> 8) & 0xFF),
                              static_cast<unsigned char>((u >> 16) & 0xFF), static_cast<unsigned char>((u >> 24) & 0xFF)};
  put(w, b, 4);
}
// The length counts the payload without these four header bytes. The fields put after it must add
// up to exactly that number, because the reader steps from record to record by it. Image data and
// file contents come after the payload and are not counted.
void record(rwd_metafile_writer *w, int code, size_t length) {
  put16(w, code);
  put16(w, static_cast<int>(length));
}

long position(rwd_metafile_writer *w) { return w->stream ? std::ftell(w->stream) : -1; }

// Overwrites 4 bytes at `at` and comes back to the end.
void patch32(rwd_metafile_writer *w, long at, long value) {
  // A field position of 0 means that no page has been started, so there is nothing to patch.
  if (!w->stream || at <= 0) return;
  const long here = std::ftell(w->stream);
  if (std::fseek(w->stream, at, SEEK_SET) != 0) {
    w->failed = 1;
    return;
  }
  put32(w, value);
  if (std::fseek(w->stream, here, SEEK_SET) != 0) w->failed = 1;
}

int result(rwd_metafile_writer *w) { return w->failed || !w->stream || std::ferror(w->stream) ? 1 : 0; }

void web_data(rwd_metafile_writer *w, const rwd_webdata *data) {
  if (!data) return;
  const std::vector<uint8_t> bytes = fw::report::webdata_bytes(*data);
  // The length field holds 16 bits, so larger web data is left out whole, without marking the file
  // as failed.
  if (bytes.empty() || bytes.size() > 0xFFFF) return;
  record(w, RWM_WEBDATA, bytes.size());
  put(w, bytes.data(), bytes.size());
}

void free_state(rwd_metafile_writer *w) {
  if (!w) return;
  // A nested writer borrows the name and image table from its parent, so freeing them here would
  // leave the parent with dangling pointers.
  if (!w->shared) {
    for (int i = 0; i < w->image_count; ++i) rw_free(w->images[i].name);
    rw_free(w->images);
    rw_free(w->temp_name);
  }
  w->magic = 0;
  rw_free(w);
}

// The destination is chosen in order: a named output file, the stream of a parent writer, then a
// temporary file. The page setup is filled in after the stream is known to work.
int open_writer(rw_handle device, rwd_driver_context *context) {
  auto *w = static_cast<rwd_metafile_writer *>(rw_malloc(sizeof(rwd_metafile_writer)));
  if (!w) return 1;
  w->magic = kWriterMagic;
  w->device = device;
  w->no_color = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1;
  const char *output = attr_text(device, RWD_A_OUTPUT_FILE);
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  auto *parent = static_cast<rwd_metafile_writer *>(parent_data);
  if (parent && parent->magic != kWriterMagic) parent = nullptr;
  void *viewer = nullptr;
  rwd_device_attr(device, RWD_A_USER_DATA, &viewer);
  const bool web = sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) > 0;
  if (output && *output) {
    w->stream = rt_fopen_nofollow(output, RT_FOPEN_WB);
    if (!w->stream) {
      rw_set_error_context(RW_SLOT_FILE, output);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    }
    put(w, kMagic, 4);
  } else if (parent && parent->stream) {
    // These are copies of the parent's pointers. If the table grows here, insert_image frees the
    // old block, so the parent must not draw until close_writer has handed the new one back.
    w->shared = parent;
    w->stream = parent->stream;
    w->page_field = parent->page_field;
    w->mode = parent->mode;
    w->no_color = parent->no_color;
    w->temp_name = parent->temp_name;
    w->images = parent->images;
    w->image_count = parent->image_count;
    w->image_capacity = parent->image_capacity;
  } else if (web || viewer) {
    // A temporary file: kept for the web host, or shown by the viewer,
    // which follows it while it is written.
    w->mode = web ? 2 : 1;
    const char *base = sm_tmpnam();
    if (base) w->temp_name = rw_strndup((std::string(base) + ".rwm").c_str(), -1);
    w->stream = w->temp_name ? rt_fopen_new_private(w->temp_name) : nullptr;
    // With no stream, put() marks the failure, which leads to the shared cleanup below.
    put(w, kMagic, 4);
    // The flush gets the first bytes onto disk before the viewer opens the file by name.
    if (w->mode == 1 && w->stream && std::fflush(w->stream) == 0) rwv_view_file(w->temp_name, 1);
  } else {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_METAFILE_OUTPUT));
  }
  if (!w->stream || result(w)) {
    if (w->stream && !w->shared) std::fclose(w->stream);
    if (w->temp_name && !w->shared) sm_file_remove(w->temp_name);
    free_state(w);
    return 1;
  }
  context->driver_data = w;
  rwd_page_setup &p = context->page_setup;
  rwd_page_setup_default_margins(&p, 250, RWD_UNIT_INCHES);
  // An unset paper is US letter, as the PostScript output's.
  if (p.width <= 0) {
    // 8.5 inches at 1440 twips each make 12240; the height below is 11 * 1440 = 15840.
    p.width = 12240;
    rwd_page_setup_set_unit(&p, RWD_LEN_WIDTH, RWD_UNIT_TWIPS);
  }
  if (p.height <= 0) {
    p.height = 15840;
    rwd_page_setup_set_unit(&p, RWD_LEN_HEIGHT, RWD_UNIT_TWIPS);
  }
  return 0;
}

int close_writer(rw_handle device, rwd_driver_context *context) {
  rwd_metafile_writer *w = state_of(device);
  if (!w) return 1;
  int r = result(w);
  if (rwd_metafile_writer *parent = w->shared) {
    // The image table may have grown: the parent keeps it.
    parent->page_field = w->page_field;
    parent->images = w->images;
    parent->image_count = w->image_count;
    parent->image_capacity = w->image_capacity;
    parent->failed |= w->failed;
  } else {
    // The last page's next-page field points just past its own end-of-page record. If that record
    // ends at 5004 and the file did too, build_index would refuse the file, as next >= size. This
    // extra record makes the size 5008, and the index walk stops there on a record that is not a
    // page. It also ends a page left open.
    if (w->page_field > 0) record(w, RWM_END_PAGE, 0);
    r = result(w);
    // Buffered bytes may first reach the disk here, so a failed close counts as a failed write.
    if (std::fclose(w->stream) != 0) r = 1;
    if (w->mode == 2 && w->page_field == 0 && w->temp_name) sm_file_remove(w->temp_name);
    if (w->mode == 1) rwv_run_progress(3);
  }
  w->stream = nullptr;
  context->driver_data = nullptr;
  free_state(w);
  return r;
}

int start_page(rw_handle device, rwd_metafile_writer *w, const rwd_page_setup &p) {
  // No page field yet means this is the first page, which puts the title straight after the magic,
  // where build_index looks for it.
  if (w->page_field == 0) {
    const char *title = attr_text(device, RWD_A_TITLE);
    std::string text = title && *title ? title : "Untitled";
    // Leaves room for the terminating zero, which the record length includes, within 16 bits.
    if (text.size() > 0xFFF0) text.resize(0xFFF0);
    record(w, RWM_TITLE, text.size() + 1);
    put(w, text.c_str(), text.size() + 1);
  }
  record(w, RWM_PAGE, 36);
  // Remembers where the next-page field lies, at the start of the payload. RWD_MSG_END_PAGE
  // patches it; until then its 0 tells the reader that the chain ends here.
  w->page_field = position(w);
  put32(w, 0);
  put16(w, p.units);
  // Two bits hold the orientation and three the duplex value plus 2. Orientation -1 with duplex 0
  // gives 3 | (2 << 2) = 11; setup_from reads 11 & 3 = 3 as -1, and (11 >> 2) - 2 as 0.
  put16(w, (p.orientation & 3) | (((p.duplex + 2) & 7) << 2));
  const int32_t lengths[6] = {p.width, p.height, p.left, p.right, p.top, p.bottom};
  for (int32_t v : lengths) put32(w, v);
  put16(w, p.cell_width);
  put16(w, p.cell_height);
  web_data(w, p.webdata);
  return result(w);
}

// Writes the 28 payload bytes shared by the object records: 4 for the vertical position, four
// 16-bit fields and four 32-bit ones. `length` must include these and what the caller adds.
void object_header(rwd_metafile_writer *w, const rwd_output_object *o, int code, size_t length) {
  int vpos = 0;
  rwd_device_attr(w->device, RWD_A_VPOS, &vpos);
  record(w, code, length);
  put32(w, vpos);
  put16(w, o->cell_width);
  put16(w, o->cell_height);
  put16(w, o->shift);
  put16(w, o->placement);
  put32(w, o->x);
  put32(w, o->y);
  put32(w, o->width);
  put32(w, o->height);
}

std::string cut16(const char *text) {
  std::string s = text ? text : "";
  // Two strings of 0x7F00 (32512) bytes plus the 38 fixed bytes of a text record make 65062, which
  // still fits the 16-bit record length.
  if (s.size() > 0x7F00) s.resize(0x7F00);
  return s;
}

// The image table, searched by halving; the index of the name, or where it
// goes (as -1 - index).
int find_image(const rwd_metafile_writer *w, const char *name) {
  // Needs the table sorted by strcmp. The -1 keeps a miss at index 0 apart from a hit there: a
  // name that belongs at 2 returns -3, and the caller gets 2 back from -1 - (-3).
  int lo = 0, hi = w->image_count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = std::strcmp(w->images[mid].name, name);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1 - lo;
}

bool insert_image(rwd_metafile_writer *w, int at, const char *name, long offset) {
  if (w->image_count == w->image_capacity) {
    const int capacity = w->image_capacity ? w->image_capacity * 2 : 1;
    auto *grown = static_cast<rwd_metafile_image *>(rw_malloc(sizeof(rwd_metafile_image) * static_cast<size_t>(capacity)));
    if (!grown) return false;
    if (w->images) std::memcpy(grown, w->images, sizeof(rwd_metafile_image) * static_cast<size_t>(w->image_count));
    rw_free(w->images);
    w->images = grown;
    w->image_capacity = capacity;
  }
  char *copy = rw_strndup(name, -1);
  if (!copy) return false;
  // Shifting the tail keeps the names in order for find_image. Both allocations are done by now,
  // so a failure above leaves the entries and their count as they were.
  std::memmove(w->images + at + 1, w->images + at, sizeof(rwd_metafile_image) * static_cast<size_t>(w->image_count - at));
  w->images[at] = {copy, offset};
  ++w->image_count;
  return true;
}

void image_data(rwd_metafile_writer *w, const rw_pixmap *p) {
  const bool usable = p && p->pixels && !(p->flags & RW_PIXMAP_HELD) && p->width > 0 && p->height > 0 &&
                      p->row_bytes > 0 && p->row_bytes <= 0xFFFF && p->width <= 0xFFFF && p->height <= 0xFFFF &&
                      p->ncolors >= 0 && p->ncolors <= 0xFFFF;
  const bool held = p && p->pixels && (p->flags & RW_PIXMAP_HELD) && w->stream && p->width > 0 && p->height > 0 &&
                    p->row_bytes > 0 && p->row_bytes <= 0xFFFF && p->width <= 0xFFFF && p->height <= 0xFFFF &&
                    p->ncolors >= 0 && p->ncolors <= 0xFFFF;
  if (held) {
    // The Windows layer writes the palette and rows of a picture it holds.
    put16(w, p->row_bytes);
    put16(w, p->width);
    put16(w, p->height);
    put16(w, p->ncolors);
    put16(w, p->bits);
    rwd_image_data data{nullptr, const_cast<rw_pixmap *>(p), nullptr};
    rw_ws_picture_stream request{w->stream, &data};
    if (rw_ws_picture(RW_WS_PICTURE_WRITE, &request) != 0) w->failed = 1;
    return;
  }
  if (!usable) {
    // Five zero fields form the header of a picture without pixels, for which read_picture returns
    // none. The record's offset still has a header to point at.
    for (int i = 0; i < 5; ++i) put16(w, 0);
    return;
  }
  put16(w, p->row_bytes);
  put16(w, p->width);
  put16(w, p->height);
  // Without a palette the count must be 0, because the reader computes the data's length as 10 +
  // ncolors * 4 + row_bytes * height.
  put16(w, p->palette ? p->ncolors : 0);
  put16(w, p->bits);
  if (p->palette && p->ncolors > 0) put(w, p->palette, static_cast<size_t>(p->ncolors) * 4);
  put(w, p->pixels, static_cast<size_t>(p->row_bytes) * static_cast<size_t>(p->height));
}

void draw_image(rwd_metafile_writer *w, const rwd_output_object *o) {
  const auto *image = static_cast<const rwd_image_data *>(o->class_data);
  const std::string name = cut16(image && image->name ? image->name : "");
  // 28 shared bytes, 2 for the name's length and 4 for the offset, plus the name.
  object_header(w, o, RWM_IMAGE, 34 + name.size());
  put16(w, static_cast<int>(name.size()));
  put(w, name.data(), name.size());
  // A picture's data is stored once per name; later records with the same name just repeat the
  // offset.
  const int at = find_image(w, name.c_str());
  if (at >= 0) {
    put32(w, w->images[at].offset);
    return;
  }
  // The 4 skips the offset field itself, so the data starts right at the end of this record.
  // check_page and parse_object compare the offset with that position to know that they must step
  // over the data.
  const long data_at = position(w) + 4;
  put32(w, data_at);
  if (!insert_image(w, -1 - at, name.c_str(), data_at)) w->failed = 1;
  image_data(w, image ? image->image : nullptr);
}

void draw_file(rwd_metafile_writer *w, const rwd_output_object *o) {
  const auto *file = static_cast<const rwd_file_data *>(o->class_data);
  const std::string path = cut16(file && file->path ? file->path : "");
  object_header(w, o, RWM_FILE, 34 + path.size());
  put16(w, static_cast<int>(path.size()));
  put(w, path.data(), path.size());
  // The size is known after copying, so a 0 is written first and patched later. It stays 0,
  // meaning no contents, when the file cannot be opened.
  const long size_at = position(w);
  put32(w, 0);
  FILE *in = path.empty() ? nullptr : rt_fopen(path.c_str(), RT_FOPEN_RB);
  if (!in) return;
  long copied = 0;
  char block[80];
  size_t n;
  // The limit keeps the size within the signed 32-bit value that the reader expects.
  while ((n = std::fread(block, 1, sizeof block, in)) > 0 && copied < 0x7FFFFFFF - 80) {
    put(w, block, n);
    copied += static_cast<long>(n);
  }
  std::fclose(in);
  // The included file is used up by drawing it: a second draw of the same object would find
  // nothing to open.
  sm_file_remove(path.c_str());
  if (copied > 0) patch32(w, size_at, copied);
}

int draw(rw_handle device, rwd_metafile_writer *w, rwd_output_object *o) {
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  if (cls == RWD_CLASS_LINE) {
    const auto *line = static_cast<const rwd_line_data *>(o->class_data);
    object_header(w, o, RWM_LINE, 32);
    put16(w, line ? line->kind : 0);
    put16(w, line ? line->extra : 0);
  } else if (cls == RWD_CLASS_TEXT) {
    const auto *t = static_cast<const rwd_text_data *>(o->class_data);
    std::string text = cut16(t->text);
    // A count shorter than the string cuts it; a negative count takes the whole string.
    if (o->count >= 0 && static_cast<size_t>(o->count) < text.size()) text.resize(static_cast<size_t>(o->count));
    const std::string font = cut16(t->font_name);
    object_header(w, o, RWM_TEXT, 38 + text.size() + font.size());
    put16(w, static_cast<int>(text.size()));
    put(w, text.data(), text.size());
    put16(w, static_cast<int>(font.size()));
    put(w, font.data(), font.size());
    put32(w, static_cast<long>(t->attributes));
    put16(w, t->font_size);
    // Clears the fourth byte of both colours before web_data writes them. This changes the
    // caller's object, not a copy.
    if (w->no_color && o->webdata) {
      o->webdata->foreground[3] = 0;
      o->webdata->background[3] = 0;
    }
  } else if (cls == RWD_CLASS_IMAGE) {
    draw_image(w, o);
  } else {
    draw_file(w, o);
  }
  // Must come directly after the object's record and any picture data or file contents, where
  // parse_object looks for it.
  web_data(w, o->webdata);
  if (result(w)) return 1;
  if (w->mode == 1) return rwv_run_progress(1) != 0 ? 1 : 0;
  return w->mode == 0 ? rwd_device_status(device, "Metafile") : 0;
}

}  // namespace

// Open and close are handled first, because before opening there is no state to find, and closing
// without one is an error. Other messages on a device without state are ignored with 0.
extern "C" int rwd_metafile_handler(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_OPEN: return argument ? open_writer(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return argument ? close_writer(device, static_cast<rwd_driver_context *>(argument)) : 1;
    default: break;
  }
  rwd_metafile_writer *w = state_of(device);
  if (!w) return 0;
  int r = 0;
  switch (code) {
    case RWD_MSG_END_LINE:
      record(w, RWM_END_LINE, 0);
      r = result(w);
      break;
    case RWD_MSG_END_PAGE: {
      record(w, RWM_END_PAGE, 0);
      // The position is taken after the end-of-page record, where the next page will start. The
      // earlier page thus links to it before it exists, which a reload of a growing file accepts
      // as next == size.
      patch32(w, w->page_field, position(w));
      if (w->mode == 1 && !w->shared) {
        // The finished page and its patched link must be on disk before the viewer is told of
        // them.
        if (std::fflush(w->stream) != 0) w->failed = 1;
        if (result(w) == 0 && rwv_run_progress(2) != 0) return 1;
      }
      r = result(w);
      break;
    }
    case RWD_MSG_START_PAGE: r = argument ? start_page(device, w, *static_cast<rwd_page_setup *>(argument)) : 1; break;
    case RWD_MSG_DRAW: r = argument ? draw(device, w, static_cast<rwd_output_object *>(argument)) : 1; break;
    default: return 0;
  }
  // A non-zero result may also mean that the viewer or the status call asked to stop, so a write
  // failure is reported only when the stream itself has failed.
  if (r != 0 && result(w) != 0) rwd_device_write_failed(device);
  return r;
}
