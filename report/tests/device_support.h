// What the device and capability-file tests share: a driver that records the
// messages it gets, and capability files written with fwdevcap.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// The report fixture (and with it the executive's key names) before the test
// support, whose Windows headers define some of those names as macros.
#include "report/tests/report_fixture.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"
#include "report/output/device.h"
#include "report/output/drivers.h"
#include "report/engine/helpers.h"

namespace fwreport {

// One message a recording driver got; for draws, the object's column and
// count as they were drawn.
struct Sent {
  int code;
  int column = 0;
  int count = 0;
  bool operator==(const Sent &o) const { return code == o.code && column == o.column && count == o.count; }
};

inline std::vector<Sent> &sent() {
  static std::vector<Sent> v;
  return v;
}

// Records every message; answers 1 to the layout query; 8 gives no record.
inline int recording_driver(int, int code, void *argument) {
  Sent s{code};
  if (code == RWD_MSG_DRAW) {
    const auto *o = static_cast<const rwd_output_object *>(argument);
    s.column = o->column;
    s.count = o->count;
  }
  sent().push_back(s);
  return code == RWD_MSG_Q_ALT_LAYOUT ? 1 : 0;
}

// The codes recorded so far (draws and all), cleared after.
inline std::vector<int> codes() {
  std::vector<int> out;
  for (const Sent &s : sent()) out.push_back(s.code);
  sent().clear();
  return out;
}

inline std::string devcap_temp(const std::string &name) {
  static fw::test::TempDir dir("devcap");
  return dir / name;
}

// A capability file of the given entries (text form lines) written by the
// tool; its path.
inline std::string devfile(const std::string &name, const std::string &entries, int version = 1876) {
  const std::string text = devcap_temp(name + ".txt"), bin = devcap_temp(name);
  std::ofstream(text, std::ios::binary) << "D: " << name << "\nfile version " << version
                                        << " type 14 lock 0 format 0\n"
                                        << entries;
  const auto r = fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwdevcap"), {"-b", text, bin});
  EXPECT_EQ(r.status, 0) << r.output;
  return bin;
}

// One line of output objects in cells of 144 x 240 twips, freed with it.
class TestLine {
 public:
  TestLine() = default;
  TestLine(const TestLine &) = delete;
  TestLine &operator=(const TestLine &) = delete;
  ~TestLine() {
    for (rwd_output_object *o = line.first; o;) {
      rwd_output_object *next = o->next;
      rwd_object_free(o);
      rw_free(o);
      o = next;
    }
  }
  // A text at a column, `cells` wide.
  rwd_output_object *text(int column, int cells, const char *text, uint32_t flags = 0, uint32_t attributes = 0) {
    rwd_output_object *o = add(column, cells, RWD_CLASS_TEXT | flags);
    auto *t = static_cast<rwd_text_data *>(rw_malloc(sizeof(rwd_text_data)));
    t->text = rw_strndup(text, -1);
    t->attributes = attributes;
    o->class_data = t;
    o->count = static_cast<int>(std::strlen(text));
    return o;
  }
  rwd_output_object *piece(int column, int cells, int kind) {
    rwd_output_object *o = add(column, cells, RWD_CLASS_LINE);
    auto *l = static_cast<rwd_line_data *>(rw_malloc(sizeof(rwd_line_data)));
    l->kind = kind;
    o->class_data = l;
    o->count = cells;
    return o;
  }
  // An empty object that only carries flags (markers).
  rwd_output_object *marker(uint32_t flags) { return add(0, 0, flags); }
  rwd_line line{0, 0, 240, nullptr};

 private:
  rwd_output_object *add(int column, int cells, uint32_t flags) {
    rwd_output_object *o = rwd_object_new();
    o->flags = flags;
    o->x = column * 100;
    o->column = column;
    o->width = cells * 100;
    o->width_cells = cells;
    o->height = 100;
    o->cell_width = 144;
    o->cell_height = 240;
    if (!line.first) {
      line.first = o;
    } else {
      rwd_output_object *last = line.first;
      while (last->next) last = last->next;
      last->next = o;
      o->prev = last;
    }
    return o;
  }
};

}  // namespace fwreport
