// pi_layout_bench: the snapping of generated forms of 100, 400 and 1600
// objects (rows of labels and fields, every third field wider than its
// cells, boxes around groups of rows), in milliseconds per layout.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pi/layout/pi_layout.h"
#include "tools/common/tool_usage.h"

namespace {

// A form of `count` objects: rows of a label (10 cells) and a field (20
// cells) side by side, two pairs a row, a box around every five rows; cells
// of 8 by 16 driver units.
std::vector<pi_layout_item> form_items(int count) {
  std::vector<pi_layout_item> items;
  const int cw = 8, ch = 16;
  int row = 0;
  while (static_cast<int>(items.size()) < count) {
    for (int pair = 0; pair < 2 && static_cast<int>(items.size()) < count; ++pair) {
      const int col = 2 + pair * 36;
      pi_layout_item label{};
      label.kind = PI_LI_TEXT;
      label.axis[0] = {static_cast<int16_t>(col * cw), 0, 0, static_cast<int16_t>(10 * cw), 9 * cw};
      label.axis[1] = {static_cast<int16_t>(row * 2 * ch + ch), 0, 0, static_cast<int16_t>(ch), ch};
      items.push_back(label);
      if (static_cast<int>(items.size()) >= count) break;
      pi_layout_item field{};
      field.kind = PI_LI_FIELD;
      const int grown = items.size() % 3 == 1 ? 4 * cw : 0;
      field.axis[0] = {static_cast<int16_t>((col + 12) * cw), 0, 0, static_cast<int16_t>(20 * cw), 20 * cw + grown};
      field.axis[1] = {static_cast<int16_t>(row * 2 * ch + ch), 0, 0, static_cast<int16_t>(ch), ch + 4};
      items.push_back(field);
    }
    if (row % 5 == 4 && static_cast<int>(items.size()) < count) {
      pi_layout_item box{};
      box.kind = PI_LI_BOX;
      box.axis[0] = {static_cast<int16_t>(cw), 0, 0, static_cast<int16_t>(74 * cw), 74 * cw};
      box.axis[1] = {static_cast<int16_t>((row - 4) * 2 * ch), 0, 0, static_cast<int16_t>(10 * ch), 10 * ch};
      items.push_back(box);
    }
    ++row;
  }
  for (size_t k = 0; k < items.size(); ++k) items[k].order = static_cast<int16_t>(k);
  return items;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv))
    return fw::tools::show_usage(
        "usage: pi_layout_bench [RUNS]\nSnaps generated forms of 100, 400 and 1600 objects RUNS times (20 by "
        "default) and prints milliseconds per layout.\n");
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  std::printf("objects  ms/layout\n");
  for (int count : {100, 400, 1600}) {
    const std::vector<pi_layout_item> model = form_items(count);
    double total = 0;
    for (int r = 0; r < (runs > 0 ? runs : 1); ++r) {
      std::vector<pi_layout_item> items = model;
      pi_snap_params p{};
      for (int i = 0; i < 2; ++i) {
        p.design_units[i] = static_cast<int16_t>(i == 0 ? 8 : 16);
        p.target_units[i] = static_cast<int16_t>(i == 0 ? 8 : 16);
        p.available[i] = 0x7FFF;
        p.shrink_allowed[i] = 1;
      }
      p.min_spacing[0] = 8;
      p.item_count = static_cast<int16_t>(items.size());
      p.items = items.data();
      const auto start = std::chrono::steady_clock::now();
      if (pi_snap_layout(&p, 0) != 0) {
        std::fprintf(stderr, "pi_layout_bench: layout failed\n");
        return 1;
      }
      total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::printf("%7d  %9.3f\n", count, total / (runs > 0 ? runs : 1));
  }
  return 0;
}
