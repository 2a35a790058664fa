// Pictures and charts in report output: image widgets' pictures kept once
// per name in the format screen's image cache, chart widgets exported into
// stored chart files, and the conversions the drivers use.
#include "report/output/pictures.h"

#include <cstring>
#include <string>

#include "display/chart_render.h"
#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_widgets.h"
#include "report/engine/screen_tree.h"
#include "report/output/gui_services.h"
#include "report/output/image_readers.h"
#include "report/report_state.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_pi.h"

namespace {

// Gives the address of the list head kept with the screen, not the head itself, so callers can
// insert at or clear the front in place. The result is null without a screen, and callers test it
// before following it.
rwd_image_cache_entry **cache_of(scr_record *screen) {
  void **slot = screen ? rw_format_image_cache(screen) : nullptr;
  return reinterpret_cast<rwd_image_cache_entry **>(slot);
}

// An entry owns its image data outright, so the picture, the names and the data block go with it.
// Unlinking from the list is the caller's job and must come first, or the next pointer has to be
// saved beforehand.
void free_entry(rwd_image_cache_entry *e) {
  if (!e) return;
  if (e->data) {
    rwd_picture_free(e->data->image);
    rw_free(e->data->name);
    rw_free(e->data);
  }
  rw_free(e->name);
  rw_free(e->export_name);
  rw_free(e);
}

// Matches by pointer rather than by name: only the exact data block that the owning screen's cache
// holds yields an entry.
rwd_image_cache_entry *entry_holding(const rwd_image_data *image) {
  if (!image || !image->cache_owner) return nullptr;
  rwd_image_cache_entry **head = cache_of(static_cast<scr_record *>(image->cache_owner));
  for (rwd_image_cache_entry *e = head ? *head : nullptr; e; e = e->next)
    if (e->data == image) return e;
  return nullptr;
}

// Claims a new temporary name with an owner-only empty file under it, so
// that what is written there later cannot land in somebody else's file.
char *claimed_temp_file(const char *extension) {
  // A name whose file cannot be newly created is dropped and another is tried, at most eight
  // times; failing to make a name at all ends the search at once. On success the caller owns both
  // the string and the empty file on disk.
  for (int attempt = 0; attempt < 8; ++attempt) {
    char *name = rwd_temp_file_name(extension);
    if (!name) return nullptr;
    if (FILE *f = rt_fopen_new_private(name)) {
      std::fclose(f);
      return name;
    }
    rw_free(name);
  }
  return nullptr;
}

// Low byte first whatever the machine's byte order, as the BMP format wants it: 0x1234 is written
// as 34 12.
void put16(FILE *f, unsigned v) {
  std::fputc(static_cast<int>(v & 0xFF), f);
  std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
}
void put32(FILE *f, unsigned long v) {
  put16(f, static_cast<unsigned>(v & 0xFFFF));
  put16(f, static_cast<unsigned>((v >> 16) & 0xFFFF));
}

}  // namespace

extern "C" {

char *rwd_temp_file_name(const char *extension) {
  const char *base = sm_tmpnam();
  if (!base) return nullptr;
  char made[FN_MAX + 1];
  // Any extension on the generated base is replaced by the requested one. The name is built on the
  // stack, hence the heap copy returned to the caller; no file is created here.
  if (!rt_make_file_name_into(made, base, nullptr, extension, FN_REMOVE_EXT | FN_ADD_EXT)) return nullptr;
  return rw_strndup(made, -1);
}

int rwd_picture_read(const char *name, rw_pixmap *picture) {
  if (!picture) return 0;
  rw_pixmap_text text = rw_image_find_read(name);
  const int r = text ? rw_pixmap_from_text(text, picture) : -1;
  rw_pixmap_text_free(text);
  // A message appears only when the reader left an error text; otherwise the failure shows just in
  // the zero result.
  if (r != 0 && *rw_image_error()) {
    const std::string why = std::string(name) + ": " + rw_image_error();
    fw::report::state().ui.show_error(why.c_str());
  }
  return r == 0 ? 1 : 0;
}

// Returns the cached data when the name was already read successfully, otherwise reads it and
// caches the outcome, good or bad. A non-null result therefore does not prove that a picture was
// read; null means an empty name or no memory for the data block.
rwd_image_data *rwd_image_load_named(scr_record *screen, const char *name) {
  if (!name || !*name) return nullptr;
  rwd_image_cache_entry **head = cache_of(screen);
  rwd_image_cache_entry **slot = nullptr;  // where a failed entry of the name was
  for (rwd_image_cache_entry **link = head; link && *link; link = &(*link)->next) {
    rwd_image_cache_entry *e = *link;
    if (std::strcmp(e->name, name) != 0) continue;
    // Only a successful read is reused. A failed entry is unlinked and freed so that the file gets
    // another try, for instance once it has been put in place.
    if (e->loaded) return e->data;
    *link = e->next;
    free_entry(e);
    slot = link;
    break;
  }
  auto *data = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
  if (!data) return nullptr;
  data->name = rw_strndup(name, -1);
  data->image = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  // Under the Windows window driver the display layer's image cache holds
  // the picture; elsewhere (or when it has none) the image readers read it.
  int loaded = 0;
  if (data->image) {
    std::memset(data->image, 0, sizeof(rw_pixmap));
    rw_ws_picture_load load{nullptr, data};
    // Both the call's success and the held flag are required, since only the flag shows that the
    // display layer really took the picture. If either is absent the readers below take over.
    if (rw_ws_picture(RW_WS_PICTURE_LOAD, &load) == 0 && (data->image->flags & RW_PIXMAP_HELD)) {
      data->image->flags = RW_PIXMAP_HELD | RW_PIXMAP_RELEASE;
      loaded = 1;
    }
  }
  if (!loaded) loaded = rwd_picture_read(name, data->image);
  if (!head) return data;
  auto *e = static_cast<rwd_image_cache_entry *>(rw_malloc(sizeof(rwd_image_cache_entry)));
  if (!e || !(e->name = rw_strndup(name, -1))) {
    rw_free(e);
    return data;  // not cached: the object owns it
  }
  e->data = data;
  e->loaded = loaded;
  data->cache_owner = screen;
  // A retried name goes back to the position of its failed entry; a new name goes to the front of
  // the list.
  if (!slot) slot = head;
  e->next = *slot;
  *slot = e;
  return data;
}

int rwd_image_load(rwd_graphic_request *request) {
  if (!request || !request->widget || !request->widget->object) return -1;
  request->class_data = nullptr;
  void *object = request->widget->object;
  const char *name = sm_prop_get_str(obj_id_of(0, object), PR_PI_ACTIVE_PIXMAP);
  if (!name || !*name) return -1;
  // The copy keeps the name stable during the load, whatever happens to the property's own string
  // meanwhile.
  const std::string copy = name;
  request->class_data = rwd_image_load_named(static_cast<obj_header *>(object)->screen, copy.c_str());
  return request->class_data ? 0 : -1;
}

// On success the request receives a data block that owns the path of the exported chart. On
// failure the claimed file, the path and the block are all released and the request's data stays
// null.
int rwd_chart_export(rwd_graphic_request *request) {
  if (!request || !request->widget || !request->widget->object) return -1;
  request->class_data = nullptr;
  auto *data = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
  if (!data) return -1;
  data->path = claimed_temp_file("v");
  if (!data->path ||
      chart_draw_widget(static_cast<obj_box *>(request->widget->object), data->path, CHART_FILE_DEVICE) != 0) {
    if (data->path) sm_file_remove(data->path);
    rw_free(data->path);
    rw_free(data);
    return -1;
  }
  request->class_data = data;
  return 0;
}

// Every kind other than a picture is handled as a chart, so callers must pass only these two kinds
// of widget.
int rwd_graphic_load(int kind, rwd_graphic_request *request) {
  return kind == RW_WK_PICTURE ? rwd_image_load(request) : rwd_chart_export(request);
}

// Data handed out from this cache dies with it, so objects of the screen must not use their image
// data afterwards. The head is reset to null, which makes a second call harmless.
void rwd_image_cache_free(scr_record *screen) {
  rwd_image_cache_entry **head = cache_of(screen);
  if (!head) return;
  for (rwd_image_cache_entry *e = *head; e;) {
    rwd_image_cache_entry *next = e->next;
    free_entry(e);
    e = next;
  }
  *head = nullptr;
}

const char *rwd_image_export_name(const rwd_image_data *image) {
  const rwd_image_cache_entry *e = entry_holding(image);
  return e ? e->export_name : nullptr;
}

void rwd_image_set_export_name(rwd_image_data *image, const char *name) {
  rwd_image_cache_entry *e = entry_holding(image);
  if (!e) return;
  // The copy is made before the old name is freed, so passing the current export name back in
  // works. A null name clears it.
  char *copy = name ? rw_strndup(name, -1) : nullptr;
  rw_free(e->export_name);
  e->export_name = copy;
}

// Consumes the stored chart: the source file is deleted and its path freed whether or not the
// conversion worked. The returned string is the same pointer now stored in the caller's path, so
// it must be freed only once. After a failed drawing the name is still returned, but its file is
// gone.
char *rwd_chart_convert(char **path, int mode) {
  if (!path) return nullptr;
  char *converted = claimed_temp_file(mode == 1 ? "wmf" : "eps");
  if (converted && *path &&
      chart_draw_file(*path, CHART_FILE_DEVICE, converted, mode == 1 ? "wmf" : "eps") != 0) {
    sm_file_remove(converted);  // a driver finds nothing readable there
  }
  if (*path) sm_file_remove(*path);
  rw_free(*path);
  *path = converted;
  return converted;
}

// Goes through a temporary GIF, which is deleted on every path. The chart file is deleted too,
// even on failure, so a chart can be turned into a picture only once; the path string stays the
// caller's.
rw_pixmap *rwd_chart_picture(const char *path, int height, int width, int transparent) {
  char *gif = claimed_temp_file("gif");
  rw_pixmap *picture = nullptr;
  if (gif && path && chart_file_to_gif(path, gif, width, height, transparent) == 0) {
    picture = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
    if (picture && !rwd_picture_read(gif, picture)) {
      rwd_picture_free(picture);
      picture = nullptr;
    }
  }
  if (gif) sm_file_remove(gif);
  rw_free(gif);
  if (path) sm_file_remove(path);
  return picture;
}

int rwd_picture_ps_data(const rw_pixmap *picture, FILE *stream) {
  if (!stream) return 1;
  if (!picture || picture->width <= 0 || picture->height <= 0) {
    std::fputs("dummypic\n", stream);
    return std::ferror(stream) ? 1 : 0;
  }
  // The matrix maps the unit square to the pixel grid with a negative height, so the picture hangs
  // below the current origin with its first row on top.
  std::fprintf(stream, "/rwpixmapbuf %d string def\n%d %d 8 [%d 0 0 %d 0 0]\n{rwpixmapbuf  readstring} image\n",
               picture->width, picture->width, picture->height, picture->width, -picture->height);
  if (picture->flags & RW_PIXMAP_HELD) {
    rw_ws_picture_dump dump{stream, const_cast<rw_pixmap *>(picture)};
    rw_ws_picture(RW_WS_PICTURE_PS, &dump);
    return std::ferror(stream) ? 1 : 0;
  }
  long position = 0;
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x, ++position) {
      unsigned char rgb[3];
      rwd_pixmap_pixel(picture, x, y, rgb);
      // Each pixel becomes two hex digits of plain average grey, so 32 pixels fill a 64-character
      // line; red (255, 0, 0) gives 55. The count runs on across rows, so line breaks do not mark
      // row ends.
      if (position % 32 == 0) std::fputc('\n', stream);
      std::fprintf(stream, "%02x", (rgb[0] + rgb[1] + rgb[2]) / 3);
    }
  return std::ferror(stream) ? 1 : 0;
}

int rwd_picture_bmp(const rwd_image_data *image, const char *file) {
  const rw_pixmap *p = image ? image->image : nullptr;
  if (!p || !file) return 1;
  if (p->flags & RW_PIXMAP_HELD) {
    rw_ws_picture_file request{file, const_cast<rwd_image_data *>(image)};
    return rw_ws_picture(RW_WS_PICTURE_BMP, &request) == 0 ? 0 : 1;
  }
  FILE *out = rt_fopen(file, RT_FOPEN_WB);
  if (!out) return 1;
  // BMP rows are padded to multiples of four bytes: a 24-bit row of 3 pixels has 9 bytes, gets 3
  // of padding and a stride of 12. A row already on the boundary gets none.
  const unsigned long pad = (4 - static_cast<unsigned long>(p->row_bytes) % 4) % 4;
  const unsigned long stride = static_cast<unsigned long>(p->row_bytes) + pad;
  // The table is sized by bit depth, not by colours used: 200 colours at 8 bits reserve 256
  // entries, putting the pixels at offset 256 * 4 + 54 = 1078. The zero entries written after the
  // palette fill that reserved space.
  const unsigned long entries = p->ncolors > 0 ? 1UL << p->bits : 0;
  const unsigned long height = static_cast<unsigned long>(p->height);
  std::fputs("BM", out);
  put32(out, stride * height + entries * 4 + 54);
  put32(out, 0);
  put32(out, entries * 4 + 54);
  put32(out, 40);
  put32(out, static_cast<unsigned long>(p->width));
  put32(out, height);
  put16(out, 1);
  put16(out, static_cast<unsigned>(p->bits));
  put32(out, 0);
  put32(out, stride * height);
  put32(out, 0);
  put32(out, 0);
  put32(out, static_cast<unsigned long>(p->ncolors));
  put32(out, 0);
  for (int i = 0; i < p->ncolors && p->palette; ++i) {
    const unsigned char *c = p->palette + i * 4;
    const unsigned char entry[4] = {c[2], c[1], c[0], 0};
    std::fwrite(entry, 1, 4, out);
  }
  for (unsigned long i = static_cast<unsigned long>(p->ncolors > 0 ? p->ncolors : 0); i < entries; ++i) put32(out, 0);
  const unsigned char zeros[4] = {};
  // A positive height in the header means bottom-up rows, so the last row is written first.
  for (long y = p->height - 1; y >= 0 && p->pixels; --y) {
    const unsigned char *row = p->pixels + y * p->row_bytes;
    if (p->bits == 24) {
      for (int x = 0; x < p->width; ++x) {
        const unsigned char bgr[3] = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
        std::fwrite(bgr, 1, 3, out);
      }
    } else {
      std::fwrite(row, 1, static_cast<size_t>(p->row_bytes), out);
    }
    std::fwrite(zeros, 1, pad, out);
  }
  // The error flag is read before closing because the stream is gone afterwards; the close counts
  // as well, since buffered data may fail only then.
  const bool failed = std::ferror(out) != 0;
  return std::fclose(out) != 0 || failed ? 1 : 0;
}

// Rewrites a palette picture as tightly packed 24-bit RGB in place. Pictures without a usable
// palette are left as they are and count as success; -1 means the display layer did not release
// the pixels or memory ran out.
int rwd_picture_expand(rw_pixmap *p) {
  if (!p) return 0;
  if (p->flags & RW_PIXMAP_HELD) {
    rw_ws_picture(RW_WS_PICTURE_UNPACK, p);
    if (p->flags & RW_PIXMAP_HELD) return -1;
  }
  if (!p->palette || p->ncolors <= 0 || !p->pixels || p->bits < 1 || p->bits > 8) return 0;
  const size_t bytes = static_cast<size_t>(p->width) * 3 * static_cast<size_t>(p->height);
  auto *block = static_cast<unsigned char *>(rw_malloc(bytes ? bytes : 1));
  if (!block) return -1;
  unsigned char *out = block;
  for (int y = 0; y < p->height; ++y) {
    const unsigned char *row = p->pixels + static_cast<size_t>(y) * static_cast<size_t>(p->row_bytes);
    for (int x = 0; x < p->width; ++x, out += 3) {
      int index;
      if (p->bits == 8) {
        // More than 256 colours cannot be indexed by one byte, so such pictures store two bytes
        // per pixel, low byte first.
        index = p->ncolors > 256 ? row[x * 2] | (row[x * 2 + 1] << 8) : row[x];
      } else {
        const int b = p->bits;
        // Pixels are packed from the high bits down. With 2 bits, pixel 3 lies in byte 0: shifting
        // left by 6 and cutting to a byte drops pixels 0 to 2, and shifting right by 6 leaves its
        // index.
        index = static_cast<unsigned char>(row[(x * b) / 8] << ((x * b) % 8)) >> (8 - b);
      }
      if (index < p->ncolors) std::memcpy(out, p->palette + index * 4, 3);
    }
  }
  // The old buffers are released only after the last pixel is converted, as the loop reads from
  // both.
  rw_free(p->palette);
  rw_free(p->pixels);
  p->row_bytes = p->width * 3;
  p->ncolors = 0;
  p->bits = 24;
  p->palette = nullptr;
  p->pixels = block;
  return 0;
}

void rwd_picture_free(rw_pixmap *picture) { rw_pixmap_free(picture); }

}  // extern "C"
