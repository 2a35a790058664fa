// sort_bench: sorting 10,000 occurrences of three synchronised arrays
// lexicographically (sm_obj_sort), against std::sort of the same texts.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bridges/objects/obj_listing.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_core.h"
#include "screen/sync_tview.h"
#include "tools/bench/array_screen.h"
#include "tools/common/tool_usage.h"

namespace {

// Fills three synchronised arrays and sorts them once through sm_obj_sort on the key column, then
// sorts a copy of the same key texts with std::sort and prints both times and their ratio. The
// arrays are joined in a group before they are filled, and the key's widget type and sort order
// are set before the sort. Three positions are compared with the std::sort result before the times
// are printed.
constexpr int kRows = 10000;

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "sort_bench: %s\n", what.c_str());
  std::exit(1);
}

template <typename F>
double seconds(F &&work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv))
    return fw::tools::show_usage("usage: sort_bench\nSorts 10,000 occurrences of three synchronised arrays and times "
                                 "it against std::sort of the same texts.\n");
  if (register_core_props() != 0) die("cannot register the properties");
  const fw::bench::ArrayShape shape{12, 10, kRows};
  if (std::string e = fw::bench::open_array_screen({{1, "key"}, {20, "second"}, {40, "third"}}, shape); !e.empty())
    die(e);
  scr_record *s = exe_current_screen();
  grp_sync *sync = grp_sync_new(s, "rows");
  for (const char *name : {"key", "second", "third"})
    if (!sync || grp_sync_attach(sync, fld_by_name(name, s)) != 0) die("cannot synchronise " + std::string(name));

  // The fixed seed gives the same texts on each run, so timings can be compared.
  std::mt19937 random(75);
  std::vector<std::string> texts;
  for (int i = 1; i <= kRows; ++i) {
    char text[16];
    // A 32-bit value has at most ten digits, so zero padding makes each text 11 characters long:
    // 42 becomes k0000000042, and the order of the texts is that of the numbers.
    std::snprintf(text, sizeof text, "k%010u", static_cast<unsigned>(random()));
    texts.emplace_back(text);
    if (sm_i_putfield("key", i, text) != 0 || sm_i_putfield("second", i, std::to_string(i).c_str()) != 0 ||
        sm_i_putfield("third", i, "x") != 0)
      die("cannot fill occurrence " + std::to_string(i));
  }
  fld_by_name("key", s)->widget_type = WT_TEXT;  // a column that sorts
  const int id = sm_prop_id_widget(PR_CURSCREEN, "key");
  if (sm_prop_set_int(id, PR_SORT_ORDER, PV_LEXICOGRAPHIC) != 0) die("cannot set the sort order");

  int rc = 0;
  const double engine = seconds([&] { rc = sm_obj_sort(id, SORT_ASCENDING); });
  if (rc != 0) die("sort failed: " + std::to_string(rc));
  std::vector<std::string> copy = texts;
  const double plain = seconds([&] { std::sort(copy.begin(), copy.end()); });
  for (int i : {1, kRows / 2, kRows}) {
    const char *t = sm_i_fptr("key", i);
    // Occurrences count from 1 and the vector from 0, so occurrence 5000 is held against
    // copy[4999]. The field's text is cut to the 11 characters of a key, so anything after them
    // does not count.
    if (!t || copy[size_t(i - 1)] != std::string(t).substr(0, copy[0].size())) die("occurrence " + std::to_string(i) + " is out of order");
  }
  std::printf("sm_obj_sort, %d occurrences of 3 synchronised arrays: %.4f s\n", kRows, engine);
  std::printf("std::sort of the same %d texts:                     %.4f s\n", kRows, plain);
  // Prints 0.0 if the clock measured no time for std::sort, which avoids dividing by zero.
  std::printf("ratio: %.1f\n", plain > 0 ? engine / plain : 0.0);
  return 0;
}
