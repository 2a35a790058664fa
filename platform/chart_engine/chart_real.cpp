// The real chart engine: it keeps a model of the current chart, saves it as
// a chart file and reads one back, and draws it on the devices its "grafcap"
// file names ("gif87a": a GIF image written to the device arguments' file;
// "eps": Encapsulated PostScript there; a Windows device context that
// "WinDevice" gives), and exports it as a GIF image with an image map or as
// a placeable Windows metafile.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

enum {
  E_NOT_STARTED = -2,
  E_NO_GRAPH_FILES = -1,
  E_FILE = -3,
  E_NOT_CHART_FILE = -4,
  E_DEVICE = -5,
  E_DRAW = -6
};

struct RealEngine {
  bool begun = false;
  std::vector<std::string> devices;  // from grafcap
  Model model;
  std::string device, device_args;
  int32_t win_dc = 0;                // the device context of "WinDevice"
  int width = 640, height = 480;     // image size
  long transparent = -1;             // colour index made transparent
  bool interlace = false;            // images are written interlaced
};
RealEngine &eng() {
  static RealEngine e;
  return e;
}

Call to_call(int ordinal, const chart_arg *args, int count) {
  Call c{ordinal, {}};
  for (int i = 0; i < count; ++i) {
    const chart_arg &a = args[i];
    if (a.kind == CA_OUT || a.kind == CA_BLOCK) continue;
    c.args.push_back(Arg{a.kind, a.i, a.d, a.kind == CA_TEXT && a.s ? a.s : ""});
  }
  return c;
}

void put_out(const chart_arg *args, int count, std::initializer_list<long> values) {
  auto v = values.begin();
  for (int i = 0; i < count && v != values.end(); ++i)
    if (args[i].kind == CA_OUT) {
      if (args[i].out) *args[i].out = *v;
      ++v;
    }
}

const char *text_arg(const chart_arg *args, int count, int k) {
  return k < count && args[k].kind == CA_TEXT && args[k].s ? args[k].s : "";
}

long int_arg(const chart_arg *args, int count, int k) {
  if (k >= count) return 0;
  return args[k].kind == CA_REAL ? static_cast<long>(args[k].d) : args[k].i;
}

// grafcap: one device a line as "device <name>"; "#" starts a comment.
int begin() {
  RealEngine &e = eng();
  const char *dir = std::getenv("IPT");
  if (!dir || !*dir) return E_NO_GRAPH_FILES;
  std::ifstream in(std::string(dir) + "/grafcap");
  if (!in) return E_NO_GRAPH_FILES;
  e.devices.clear();
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, name;
    if (words >> key >> name && key == "device") e.devices.push_back(name);
  }
  e.begun = true;
  return 0;
}

int open_file(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return E_FILE;
  std::stringstream text;
  text << in.rdbuf();
  Model m;
  if (!model_from_text(text.str(), m)) return E_NOT_CHART_FILE;
  eng().model = std::move(m);
  return 0;
}

int save_file(const char *path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return E_FILE;
  out << model_to_text(eng().model);
  return out.good() ? 0 : E_FILE;
}

Image drawn() {
  RealEngine &e = eng();
  Image img = model_draw(e.model, e.width, e.height, e.transparent);
  img.interlaced = e.interlace;
  return img;
}

// The device name "WinDevice" stands under; no grafcap line names it.
const char kWinDevice[] = "\x01windc";

int draw() {
  if (eng().device == kWinDevice) {
    RealEngine &e = eng();
    int w = e.width, h = e.height;
    if (!windc_size(e.win_dc, &w, &h)) return E_DEVICE;
    // Drawn at least 16 x 16; the device clips what does not fit.
    Image img = model_draw(e.model, w < 16 ? 16 : w, h < 16 ? 16 : h, -1);
    return windc_draw(e.win_dc, img) ? 0 : E_DRAW;
  }
  if (eng().device == "eps") return eps_write(eng().device_args, drawn()) ? 0 : E_DRAW;
  if (eng().device != "gif87a") return E_DEVICE;
  return gif_write(eng().device_args, drawn()) ? 0 : E_DRAW;
}

// The chart as a GIF image under `path`; with `map` 1 also its image map,
// in a text file beside it named as the image with the extension ".map".
int export_gif(long map, const char *path) {
  if (!*path) return E_FILE;
  Image img = drawn();
  if (!gif_write(path, img)) return E_FILE;
  if (map != 1) return 0;
  std::string name = path;
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.find_last_of('.');
  std::string base = name.substr(0, dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : name.size());
  std::ofstream out(base + ".map", std::ios::binary | std::ios::trunc);
  if (!out) return E_FILE;
  out << image_map_text(img, base.substr(slash == std::string::npos ? 0 : slash + 1));
  return out.good() ? 0 : E_FILE;
}

// "WinDevice" (device name, block): the block's three 32-bit words are the
// kind 2 and a Windows device context twice. The name is not used.
int win_device(const chart_arg *args, int count) {
  if (count < 2 || args[1].kind != CA_BLOCK || !args[1].s) return E_DEVICE;
  int32_t words[3];
  std::memcpy(words, args[1].s, sizeof words);
  if (words[0] != CHART_DEVICE_WIN_DC || words[1] == 0) return E_DEVICE;
  int w = 0, h = 0;
  if (!windc_size(words[1], &w, &h)) return E_DEVICE;
  RealEngine &e = eng();
  e.device = kWinDevice;
  e.device_args.clear();
  e.win_dc = words[1];
  return 0;
}

// "ExportToMetafile" (target, placeable 1, width, height): the chart as a
// placeable metafile of that many logical units under the target's path.
int export_metafile(const chart_arg *args, int count) {
  const char *path = text_arg(args, count, 0);
  if (!*path) return E_FILE;
  long w = int_arg(args, count, 2), h = int_arg(args, count, 3);
  if (int_arg(args, count, 1) != 1 || w < 16 || h < 16 || w > 4096 || h > 4096) return E_DRAW;
  Image img = model_draw(eng().model, static_cast<int>(w), static_cast<int>(h), -1);
  return wmf_write(path, img) ? 0 : E_FILE;
}

void clear_chart(RealEngine &e) {
  Model fresh;
  std::swap(e.model, fresh);
  e.transparent = -1;
}

int dispatch(int N, const chart_arg *args, int count) {
  RealEngine &e = eng();
  if (N == CHO_BEGIN) return begin();
  if (!e.begun) return E_NOT_STARTED;
  switch (N) {
    case CHO_END:
      e.begun = false;
      return 0;
    case CHO_NEW:
      clear_chart(e);
      return 0;
    case CHO_OPEN:
      e.transparent = -1;
      e.interlace = false;
      return open_file(text_arg(args, count, 0));
    case CHO_SAVE:
      return save_file(text_arg(args, count, 0));
    case CHO_DEVICE: {
      std::string name = text_arg(args, count, 0);
      for (const std::string &d : e.devices)
        if (d == name) {
          e.device = name;
          e.device_args = text_arg(args, count, 1);
          return 0;
        }
      return E_DEVICE;
    }
    case CHO_DRAW:
      return draw();
    case CHO_WIN_DEVICE:
      return win_device(args, count);
    case CHO_EXPORT_METAFILE:
      return export_metafile(args, count);
    case CHO_IMAGE_SIZE: {
      long w = int_arg(args, count, 0), h = int_arg(args, count, 1);
      if (w < 16 || h < 16 || w > 4096 || h > 4096) return E_DRAW;
      e.width = static_cast<int>(w);
      e.height = static_cast<int>(h);
      return 0;
    }
    case CHO_IMAGE_INTERLACE:
      e.interlace = int_arg(args, count, 0) != 0;
      return 0;
    case CHO_EXPORT_GIF_MAP:
      return export_gif(int_arg(args, count, 0), text_arg(args, count, 1));
    case CHO_IMAGE_TRANSPARENCY:
      e.transparent = int_arg(args, count, 0);
      return 0;
    case CHO_R_CHART_APPEAR:
      put_out(args, count, {e.model.background, e.model.foreground});
      return 0;
    case CHO_GET_FONT:
      put_out(args, count, {1, 0, e.model.foreground < 0 ? 1 : e.model.foreground});
      return 0;
    case CHO_GET_TEXT_JUST:
      put_out(args, count, {2, 1});  // centred, on the base line
      return 0;
  }
  return static_cast<int>(model_apply(e.model, to_call(N, args, count)));
}

template <int N>
int entry(const chart_arg *args, int count) {
  return dispatch(N, args, count);
}

template <int... N>
chart_engine make_engine(std::integer_sequence<int, N...>) {
  chart_engine e{"real", {}};
  ((e.entries[N] = entry<N>), ...);
  return e;
}

}  // namespace

void real_engine_reset() {
  RealEngine fresh;
  std::swap(eng(), fresh);
}

}  // namespace fw::chart

extern "C" const chart_engine *chart_real_engine(void) {
  static const chart_engine e = fw::chart::make_engine(std::make_integer_sequence<int, CHART_ORDINALS>());
  return &e;
}
