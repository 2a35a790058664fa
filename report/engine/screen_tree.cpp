// The report node of a screen and the type-61 edits its trees are kept in.
#include "report/engine/screen_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "report/output/pictures.h"
#include "report/report_state.h"
#include "screen/edits.h"

namespace {

rw_screen_node *node_of(scr_record *screen) {
  return screen ? reinterpret_cast<rw_screen_node *>(ext_find(&screen->ext, EXT_RW_SCREEN)) : nullptr;
}

// Reads a tree from stream bytes; 0 or -1.
int read_tree(const uint8_t *bytes, size_t size, rw_component **link) {
  *link = nullptr;
  if (!size) return 0;
  fw::report::stream_reader source(bytes, size);
  return rw_tree_stream(0, link, &source);
}

// Bytes of the leading run of name-item and edit records.
size_t includes_length(const std::vector<uint8_t> &s) {
  size_t at = 0;
  while (s.size() - at >= RW_RECORD_HEAD) {
    int type = (s[at] << 8) | s[at + 1];
    size_t len = (s[at + 8] << 8) | s[at + 9];
    if ((type != RWR_NAME && type != RWR_EDITS) || len > s.size() - at - RW_RECORD_HEAD) break;
    at += RW_RECORD_HEAD + len;
  }
  return at;
}

// A grid attribute: its number, and its unit text after the number.
double grid_value(scr_record *screen, int attribute, std::string *unit) {
  const char *text = reinterpret_cast<const char *>(ext_pi_get(&screen->ext, attribute, nullptr));
  if (!text) return 0;
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (unit) {
    while (*end == ' ') ++end;
    *unit = end;
    while (!unit->empty() && unit->back() == ' ') unit->pop_back();
  }
  return v;
}

// A screen whose stream cannot be read is left without a tree.
void drop_trees(scr_record *screen) {
  if (rw_screen_node *n = node_of(screen)) {
    rw_tree_free(&n->includes);
    rw_tree_free(&n->tree);
  }
}

// The pixel-per-twip factors from the report writer's GUI services, asked
// once; they stay 0 without the services or a presentation driver.
void ask_pixels_per_twip(rw_screen_node *n) {
  if (n->px_per_twip_x != 0 && n->px_per_twip_y != 0) return;
  rw_windows_services_fn services = fw::report::state().drivers.windows_services;
  if (!services || !pi_notify_hook) return;
  services(RW_WS_PX_PER_TWIP_X, 0, &n->px_per_twip_x);
  services(RW_WS_PX_PER_TWIP_Y, 0, &n->px_per_twip_y);
}

}  // namespace

namespace fw::report {

std::vector<uint8_t> screen_stream(scr_record *screen) {
  std::vector<uint8_t> out;
  const uint8_t *p = screen ? ext_edits_of(&screen->ext) : nullptr;
  while (p && *p && p[1] != ED_RW_STREAM) p += *p;
  for (; p && *p >= 3 && p[1] == ED_RW_STREAM; p += *p) out.insert(out.end(), p + 2, p + *p - 1);
  return out;
}

std::vector<uint8_t> stream_edits(const uint8_t *stream, size_t size) {
  std::vector<uint8_t> out;
  out.reserve(size + 3 * (size / RW_STREAM_CHUNK + 1) + 1);
  for (size_t at = 0; at < size; at += RW_STREAM_CHUNK) {
    size_t n = std::min<size_t>(size - at, RW_STREAM_CHUNK);
    out.push_back(static_cast<uint8_t>(n + 3));
    out.push_back(ED_RW_STREAM);
    out.insert(out.end(), stream + at, stream + at + n);
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

}  // namespace fw::report

extern "C" {

rw_component *rw_screen_tree(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n ? n->tree : nullptr;
}

rw_component *rw_screen_includes(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n ? n->includes : nullptr;
}

rw_component **rw_screen_tree_link(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n ? &n->tree : nullptr;
}

rw_component **rw_screen_includes_link(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n ? &n->includes : nullptr;
}

int rw_screen_load_tree(scr_record *screen) {
  if (!screen) return -1;
  try {
    std::vector<uint8_t> s = fw::report::screen_stream(screen);
    if (s.empty()) return 0;
    size_t split = includes_length(s);
    rw_component *includes = nullptr, *tree = nullptr;
    if (read_tree(s.data(), split, &includes) || read_tree(s.data() + split, s.size() - split, &tree)) {
      rw_tree_free(&includes);
      drop_trees(screen);
      return -1;
    }
    auto *n = reinterpret_cast<rw_screen_node *>(ext_get_or_add(screen, EXT_RW_SCREEN, sizeof(rw_screen_node)));
    if (!n) {
      rw_tree_free(&includes);
      rw_tree_free(&tree);
      return -1;
    }
    rw_tree_free(&n->includes);
    rw_tree_free(&n->tree);
    n->includes = includes;
    n->tree = tree;
    rw_tree_set_owner(includes, screen);
    rw_tree_set_owner(tree, screen);
    return 0;
  } catch (const std::bad_alloc &) {
    drop_trees(screen);
    return -1;
  }
}

// The edits are written first and the node changed only once they are in,
// so a store that runs out of memory leaves the screen as it was.
int rw_screen_store_tree(scr_record *screen, rw_component *tree) {
  if (!screen) return 1;
  rw_screen_node *n = node_of(screen);
  bool fresh = false;
  uint8_t *inc = nullptr, *body = nullptr;
  size_t inc_size = 0, body_size = 0;
  int result = 1;
  try {
    rw_component *includes = n ? n->includes : nullptr;
    if (fw::report::tree_to_bytes(&includes, &inc, &inc_size) ||
        fw::report::tree_to_bytes(&tree, &body, &body_size))
      throw std::bad_alloc();
    std::vector<uint8_t> stream(inc, inc + inc_size);
    stream.insert(stream.end(), body, body + body_size);
    std::vector<uint8_t> edits = fw::report::stream_edits(stream.data(), stream.size());
    if (!n && tree) {
      n = reinterpret_cast<rw_screen_node *>(ext_get_or_add(screen, EXT_RW_SCREEN, sizeof(rw_screen_node)));
      if (!n) throw std::bad_alloc();
      fresh = true;
    }
    // Without a tree the screen keeps no stream, its included screens' records neither.
    if (ext_edit_replace_type(&screen->ext, ED_RW_STREAM, tree ? edits.data() : nullptr))
      throw std::bad_alloc();
    if (n) {
      if (n->tree != tree) rw_tree_free(&n->tree);
      n->tree = tree;
    }
    if (fresh) rw_screen_recompute_cell(screen);
    rw_tree_set_owner(tree, screen);
    result = 0;
  } catch (const std::bad_alloc &) {
    if (fresh) ext_remove(&screen->ext, EXT_RW_SCREEN, 1);
  }
  sm_ffree(inc);
  sm_ffree(body);
  return result;
}

// Without the report writer's GUI services the pixel-per-twip factors stay
// 0 and presentation units count as twips.
int rw_screen_recompute_cell(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  if (!n) return -1;
  std::string unit;
  double width = grid_value(screen, 9, &unit);
  double height = grid_value(screen, 10, nullptr);
  int units = unit == "mm" ? 1 : unit == "in" ? 0 : -1;
  if (units == 0) {
    width *= 1440;
    height *= 1440;
  } else if (units == 1) {
    width = width * 1440 / 25.4;
    height = height * 1440 / 25.4;
  } else {
    units = n->cell_units == 0 || n->cell_units == 1 ? -1 : n->cell_units;
    if (width == 0) width = 144;
    if (height == 0) height = 240;
    ask_pixels_per_twip(n);
    if (n->px_per_twip_x > 0) width /= n->px_per_twip_x;
    if (n->px_per_twip_y > 0) height /= n->px_per_twip_y;
  }
  n->cell_units = units;
  // Truncated; the hair keeps a size exact in decimal (0.7 in) from falling
  // just below itself in binary.
  n->cell_width = static_cast<int>(width + 1e-9);
  n->cell_height = static_cast<int>(height + 1e-9);
  n->open_flags = fw::report::state().formats.opening_flags;
  return 0;
}

int rw_screen_cell_info(scr_record *screen, int *units, int *width, int *height) {
  rw_screen_node *n = node_of(screen);
  if (!n) return -1;
  if (units) *units = n->cell_units;
  if (width) *width = n->cell_width;
  if (height) *height = n->cell_height;
  return 0;
}

void rw_screen_free_report(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  if (!n) return;
  rw_tree_free(&n->includes);
  rw_tree_free(&n->tree);
  rwd_image_cache_free(screen);
  ext_remove(&screen->ext, EXT_RW_SCREEN, 1);
  ext_edit_replace_type(&screen->ext, ED_RW_STREAM, nullptr);
}

}  // extern "C"
