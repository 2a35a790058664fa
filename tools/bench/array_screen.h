// The screen the benchmarks fill: arrays down columns that scroll, built as
// the form reader builds them, on a 24x80 screen opened as the current one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fw::bench {

// How each array of the screen is made.
struct ArrayShape {
  int length;       // characters of each element
  int shown;        // elements down the column
  int occurrences;  // occurrences it scrolls to
};

// Adds an array named `name` at column `col`; what went wrong, or "".
inline std::string add_array(scr_record *s, int col, const char *name, const ArrayShape &shape) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
  f->length = static_cast<uint8_t>(shape.length);
  f->n_elems = static_cast<uint8_t>(shape.shown);
  f->widget_type = WT_DATA;
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * shape.shown));
  for (int i = 0; i < shape.shown; ++i) {
    fld_element &e = f->elems[i];
    e.row = static_cast<uint8_t>(1 + i);
    e.col = static_cast<uint8_t>(col);
    e.text = static_cast<char *>(mem_zalloc(f->length + 1));
    std::memset(e.text, ' ', f->length);
    e.field = f;
  }
  ext_edit_set_str(&f->ext, ED_NAMED, name);
  if (scr_append_elements(s, f) != 0) return "cannot add the array " + std::string(name);
  if (!fld_make_scrolling(f, shape.occurrences, 0, 0)) return "cannot make " + std::string(name) + " scroll";
  return "";
}

// Opens the screen of the arrays (column, name), each of `shape`, and makes
// it current; what went wrong, or "".
inline std::string open_array_screen(const std::vector<std::pair<int, const char *>> &arrays, const ArrayShape &shape) {
  auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
  s->rows = 24;
  s->cols = 80;
  s->n_groups = 1;
  s->group_table = static_cast<grp_record **>(mem_zalloc(sizeof(grp_record *) * 2));
  s->name_index_count = -1;
  for (const auto &[col, name] : arrays)
    if (std::string error = add_array(s, col, name, shape); !error.empty()) return error;
  if (exe_window_push(s, s, 0, 0, 1) != 0) return "cannot open the array screen";
  edit_name_index_build(s);
  exe_screen_start(1);
  return "";
}

}  // namespace fw::bench
