// pi_layout_bench: the layout pass over whole generated screens of 100, 400
// and 1600 objects (rows of labels and text fields, every third field wider
// than its cells, a box around every five rows) opened under the model
// driver, in milliseconds per layout; and, for comparison, the snapping
// alone on items of the same shape.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "executive/executive.h"
#include "executive/form_stack.h"
#include "executive/screen_open.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/pi_layout.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_dispatch.h"
#include "pi/pi_form.h"
#include "pi/pi_io.h"
#include "pi/pi_ops.h"
#include "pi/pi_registry.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr int kPairsPerRow = 6;      // label and field side by side
constexpr int kPairColumns = 30;     // cells a pair takes
constexpr int kLabel = 8, kField = 16;

int g_objects = 0;  // the size of the screen the source builds next

fld_record *add_field(scr_record *s, int row, int col, int length, const std::string &name) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
  f->length = static_cast<uint8_t>(length);
  f->n_elems = 1;
  f->widget_type = WT_TEXT;
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element)));
  fld_element &e = f->elems[0];
  e.row = static_cast<uint8_t>(row);
  e.col = static_cast<uint8_t>(col);
  e.text = static_cast<char *>(mem_zalloc(static_cast<size_t>(length) + 1));
  std::memset(e.text, ' ', static_cast<size_t>(length));
  e.field = f;
  ext_edit_set_str(&f->ext, ED_NAMED, name.c_str());
  return scr_append_elements(s, f) == 0 ? f : nullptr;
}

// Rows of pairs in groups of five, each group inside its box: a line for
// the box's top, five rows, a line for its bottom.
int line_of(int row) { return 2 + row / 5 * 7 + row % 5; }

// The screen "bench": `g_objects` objects, two lines a row of pairs.
scr_record *bench_screen(const char *name) {
  if (std::strcmp(name, "bench") != 0) {
    if (std::strcmp(name, "base") != 0) return nullptr;
    auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
    s->rows = 10, s->cols = 40, s->n_groups = 1;
    s->group_table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * 2));
    s->name_index_count = -1;
    return s;
  }
  auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
  s->rows = 254;
  s->cols = static_cast<uint8_t>(kPairsPerRow * kPairColumns + 4);
  s->n_groups = 1;
  s->group_table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * 2));
  s->name_index_count = -1;
  int made = 0;
  for (int row = 0; made < g_objects && line_of(row) < 253; ++row) {
    const int line = line_of(row);
    for (int pair = 0; pair < kPairsPerRow && made < g_objects; ++pair) {
      const int col = 2 + pair * kPairColumns;
      scr_display_text_new(s, line, col, kLabel, 0, "Label   ");
      if (++made >= g_objects) break;
      add_field(s, line, col + kLabel + 2, kField, "f" + std::to_string(made));
      ++made;
    }
    if (row % 5 == 4 && made < g_objects) {
      scr_box_new(s, line - 5, 1, line + 1, kPairsPerRow * kPairColumns + 2, 0);
      ++made;
    }
  }
  return s;
}

// Items of the same shape for the snapping alone (cells of 8 by 16).
std::vector<pi_layout_item> form_items(int count) {
  std::vector<pi_layout_item> items;
  const int cw = 8, ch = 16;
  for (int row = 0; static_cast<int>(items.size()) < count; ++row) {
    for (int pair = 0; pair < kPairsPerRow && static_cast<int>(items.size()) < count; ++pair) {
      const int col = 2 + pair * kPairColumns;
      pi_layout_item label{};
      label.kind = PI_LI_TEXT;
      label.axis[0] = {static_cast<int16_t>(col * cw), 0, 0, static_cast<int16_t>(kLabel * cw), (kLabel - 1) * cw};
      label.axis[1] = {static_cast<int16_t>(line_of(row) * ch), 0, 0, static_cast<int16_t>(ch), ch};
      items.push_back(label);
      if (static_cast<int>(items.size()) >= count) break;
      pi_layout_item field{};
      field.kind = PI_LI_FIELD;
      const int grown = items.size() % 3 == 1 ? 4 * cw : 0;
      field.axis[0] = {static_cast<int16_t>((col + kLabel + 2) * cw), 0, 0, static_cast<int16_t>(kField * cw),
                       kField * cw + grown};
      field.axis[1] = {static_cast<int16_t>(line_of(row) * ch), 0, 0, static_cast<int16_t>(ch), ch + 4};
      items.push_back(field);
    }
    if (row % 5 == 4 && static_cast<int>(items.size()) < count) {
      pi_layout_item box{};
      box.kind = PI_LI_BOX;
      box.axis[0] = {static_cast<int16_t>(cw), 0, 0, static_cast<int16_t>((kPairsPerRow * kPairColumns + 2) * cw),
                     (kPairsPerRow * kPairColumns + 2) * cw};
      box.axis[1] = {static_cast<int16_t>((line_of(row) - 5) * ch), 0, 0, static_cast<int16_t>(7 * ch), 7 * ch};
      items.push_back(box);
    }
  }
  for (size_t k = 0; k < items.size(); ++k) items[k].order = static_cast<int16_t>(k);
  return items;
}

double snap_ms(int count, int runs) {
  const std::vector<pi_layout_item> model = form_items(count);
  double total = 0;
  for (int r = 0; r < runs; ++r) {
    std::vector<pi_layout_item> items = model;
    pi_snap_params p{};
    for (int i = 0; i < 2; ++i) {
      p.design_units[i] = p.target_units[i] = static_cast<int16_t>(i == 0 ? 8 : 16);
      p.available[i] = 0x7FFF;
      p.shrink_allowed[i] = 1;
    }
    p.min_spacing[0] = 8;
    p.item_count = static_cast<int16_t>(items.size());
    p.items = items.data();
    const auto start = std::chrono::steady_clock::now();
    if (pi_snap_layout(&p, 0) != 0) return -1;
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  return total / runs;
}

struct Times {
  double first = -1, again = -1;  // from the cells, from the stored places
};

// Opens the generated screen of `count` objects under the model driver and
// lays it out `runs` times from its cells (as an adjusted area asks) and
// `runs` times from the places the last layout stored (as a resized window
// asks); milliseconds per layout.
Times screen_ms(int count, int runs) {
  Times t;
  g_objects = count;
  if (sm_r_window("bench", 0, 0) != 0) return t;
  scr_record *s = pi_current_screen();
  pi_form_rec *f = s ? pi_form_of(s) : nullptr;
  if (!f) return t;
  pi_sync_flush();
  double total[2] = {0, 0};
  for (int r = 0; r < runs; ++r) {
    for (int again = 0; again < 2; ++again) {
      if (!again) pi_screen_request_adjust(s);
      f->state &= ~PI_FS_SIZE_AGAIN;
      const auto start = std::chrono::steady_clock::now();
      const int result = pi_layout_form(f);
      // From the cells the wider fields move their neighbours: a layout
      // that changed nothing did not run.
      if (result < 0 || (!again && result != 1)) return t;
      total[again] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  sm_close_window();
  t.first = total[0] / runs;
  t.again = total[1] / runs;
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv))
    return fw::tools::show_usage(
        "usage: pi_layout_bench [RUNS]\nLays out generated screens of 100, 400 and 1600 objects under the model "
        "driver RUNS times (20 by default) and prints milliseconds per layout, and per snapping of the same "
        "items alone.\n");
  const int runs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 20);
  // Widgets measure their cells, text fields 4 cells wider.
  rt_putenv("FW_PI_MODEL_SIZES=9:+4");
  fw::exe::set_screen_source(bench_screen);
  exe_set_open_hook(exe_ctrl_hook, 1);
  pi_set_driver_entry(pi_model_driver);
  pi_startup_rec startup{nullptr, nullptr};
  if (pi_model_driver(PI_OP_INIT, 0, &startup) != 0) {
    std::fprintf(stderr, "pi_layout_bench: the model driver does not start\n");
    return 1;
  }
  pi_install_io_hook(pi_io_hook);
  pi_install_notify_hook(pi_notify_dispatch);
  if (sm_jform("base") != 0) {
    std::fprintf(stderr, "pi_layout_bench: cannot open the base form\n");
    return 1;
  }
  std::printf("objects  ms/first layout  ms/layout again  ms/snapping alone\n");
  for (int count : {100, 400, 1600}) {
    const Times layout = screen_ms(count, runs);
    const double snap = snap_ms(count, runs);
    if (layout.first < 0 || layout.again < 0 || snap < 0) {
      std::fprintf(stderr, "pi_layout_bench: the layout of %d objects failed\n", count);
      return 1;
    }
    std::printf("%7d  %15.3f  %15.3f  %17.3f\n", count, layout.first, layout.again, snap);
  }
  return 0;
}
