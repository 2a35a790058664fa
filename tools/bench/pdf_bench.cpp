// pdf_bench: a report of PAGES pages (60 lines of four texts and a rule
// each) written through the PDF driver and its library, against a small
// program writing the same texts and rules straight on libhpdf (the floor
// of the library underneath). Prints both times and their ratio.
#include <hpdf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/os/os.h"
#include "foundation/startup/startup.h"
#include "report/engine/helpers.h"
#include "report/output/device.h"
#include "report/output/drivers.h"
#include "report/output/page_setup.h"
#include "report/report_state.h"
#include "screen/properties/props_core.h"
#include "tools/common/tool_usage.h"

#ifndef FW_PDF_TRUETYPE_DIR
// Used when the build names no directory; only straight() loads its font from here.
#define FW_PDF_TRUETYPE_DIR "/usr/share/fonts/truetype/liberation2"
#endif

namespace {

constexpr int kLines = 60, kTexts = 4;

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "pdf_bench: %s\n", what.c_str());
  std::exit(1);
}

template <typename F>
double seconds(F &&work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string text_of(int page, int line, int t) {
  char text[64];
  std::snprintf(text, sizeof text, "Row %d.%d column %d value %d", page, line, t, page * 1000 + line * 10 + t);
  return text;
}

// Makes one text object 20 cells wide; the caller owns it and its text. At 144 units a cell and 20
// units a point, 20 cells are 144 points, the step between texts in straight().
rwd_output_object *new_text(int column, const std::string &text) {
  rwd_output_object *o = rwd_object_new();
  o->flags = RWD_CLASS_TEXT;
  o->x = column * 100;
  o->column = column;
  o->width = 2000;
  o->width_cells = 20;
  o->height = 100;
  o->cell_width = 144;
  o->cell_height = 240;
  auto *t = static_cast<rwd_text_data *>(rw_malloc(sizeof(rwd_text_data)));
  t->text = rw_strndup(text.c_str(), -1);
  t->font_size = 200;
  o->class_data = t;
  o->count = static_cast<int>(text.size());
  return o;
}

// A rule across all 80 cells: 80 * 144 = 11520 units, or 576 points, the length straight() draws
// from 18 to 594.
rwd_output_object *new_rule() {
  rwd_output_object *o = rwd_object_new();
  o->flags = RWD_CLASS_LINE;
  o->width = 8000;
  o->width_cells = 80;
  o->height = 100;
  o->cell_width = 144;
  o->cell_height = 240;
  auto *l = static_cast<rwd_line_data *>(rw_malloc(sizeof(rwd_line_data)));
  l->kind = RWD_LINE_HORIZONTAL;
  o->class_data = l;
  o->count = 80;
  return o;
}

// Writes the report as linked lists of objects, one list per line, built, prepared, handed to the
// device and freed before the next line starts.
void through_driver(const std::string &file, int pages) {
  rwd_page_setup p{};
  p.orientation = -1;
  p.duplex = -1;
  // Twentieths of a point: 12240 x 15840 is the 612 x 792 page of straight(), and the margins of
  // 360 are its 18 points.
  p.width = 12240;
  p.height = 15840;
  p.left = p.right = p.top = p.bottom = 360;
  p.cell_width = 144;
  p.cell_height = 240;
  const rw_handle d = rwd_device_create("pdf", file.c_str(), nullptr, 0, &p, nullptr, nullptr);
  if (!d) die("the PDF device did not open (is build/bin/ZorPDF32.dll there?)");
  // A batch run: no status screen ("nocancel").
  fw::report::device_of(d)->no_status = 1;
  for (int page = 0; page < pages; ++page) {
    // Called only between pages, so 20 pages make 19 calls.
    if (page) rwd_device_new_page(d);
    for (int line = 0; line < kLines; ++line) {
      rwd_line l{0, 0, 240, nullptr};
      rwd_output_object *last = nullptr;
      // Appends to the line's list, keeping both links; the first object becomes the head in `l`.
      auto add = [&](rwd_output_object *o) {
        if (last) {
          last->next = o;
          o->prev = last;
        } else {
          l.first = o;
        }
        last = o;
      };
      for (int t = 0; t < kTexts; ++t) add(new_text(t * 20, text_of(page, line, t)));
      if (line % 10 == 9) add(new_rule());
      // Every object of the line is prepared before the line is ended, which takes the list as a
      // whole.
      for (rwd_output_object *o = l.first; o; o = o->next) rwd_device_prepare_text(d, o);
      rwd_device_end_line(d, &l, &p);
      for (rwd_output_object *o = l.first; o;) {
        // The link is read before the object goes. Freeing takes two calls, rwd_object_free() and
        // then rw_free() for the object itself.
        rwd_output_object *next = o->next;
        rwd_object_free(o);
        rw_free(o);
        o = next;
      }
    }
  }
  rwd_device_close(d);
}

// Opens its own document and loads the font on each call, so that cost is inside the time
// measured, as is saving the file.
void straight(const std::string &file, int pages) {
  HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
  if (!pdf) die("libhpdf did not start");
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  const char *name = HPDF_LoadTTFontFromFile(pdf, FW_PDF_TRUETYPE_DIR "/LiberationMono-Regular.ttf", HPDF_TRUE);
  HPDF_Font font = name ? HPDF_GetFont(pdf, name, "StandardEncoding") : nullptr;
  if (!font) die("no font");
  for (int page = 0; page < pages; ++page) {
    HPDF_Page pg = HPDF_AddPage(pdf);
    HPDF_Page_SetWidth(pg, 612);
    HPDF_Page_SetHeight(pg, 792);
    HPDF_Page_SetFontAndSize(pg, font, 10);
    HPDF_Page_SetLineWidth(pg, 0.5f);
    for (int line = 0; line < kLines; ++line) {
      const float y = 774.0f - 12.0f * static_cast<float>(line) - 10.4f;
      for (int t = 0; t < kTexts; ++t) {
        HPDF_Page_BeginText(pg);
        HPDF_Page_TextOut(pg, 18.0f + 144.0f * static_cast<float>(t), y, text_of(page, line, t).c_str());
        HPDF_Page_EndText(pg);
      }
      if (line % 10 == 9) {
        // The path is drawn after EndText, since PDF allows no path operators inside a text
        // object.
        HPDF_Page_MoveTo(pg, 18, y - 2);
        HPDF_Page_LineTo(pg, 594, y - 2);
        HPDF_Page_Stroke(pg);
      }
    }
  }
  if (HPDF_SaveToFile(pdf, file.c_str()) != HPDF_OK) die("cannot write " + file);
  HPDF_Free(pdf);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv))
    return fw::tools::show_usage(
        "usage: pdf_bench [PAGES]\nWrites PAGES pages (20 by default) of 60 lines through the PDF driver and "
        "straight on libhpdf, and prints both times and their ratio.\n");
  const int pages = argc > 1 ? std::atoi(argv[1]) : 20;
  if (pages <= 0) die("PAGES must be a positive number");
  // The hooks, the properties and the drivers are set up before the first device is created.
  rt_fill_hooks();
  if (register_core_props() != 0) die("cannot register the properties");
  rwd_drivers_init();
  const char *tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  // The process id keeps two benchmarks running at once from writing to the same files.
  const std::string a = dir + "/pdf_bench_driver_" + std::to_string(getpid()) + ".pdf";
  const std::string b = dir + "/pdf_bench_straight_" + std::to_string(getpid()) + ".pdf";
  // One round each first: the font files and the library are loaded.
  through_driver(a, 1);
  straight(b, 1);
  // Best of three rounds, taken in turns: the first document of a process
  // grows the heap (page faults on fresh memory) and every later one reuses
  // what the one before freed, so a single round of each favoured the
  // second program.
  double driver = 0, floor = 0;
  for (int round = 0; round < 3; ++round) {
    const double d = seconds([&] { through_driver(a, pages); });
    const double s = seconds([&] { straight(b, pages); });
    // Round 0 is taken whatever its time, as the starting 0 would otherwise beat every real one.
    driver = round == 0 || d < driver ? d : driver;
    floor = round == 0 || s < floor ? s : floor;
  }
  std::remove(a.c_str());
  std::remove(b.c_str());
  std::printf("pages %d: driver %.3f s, libhpdf %.3f s, ratio %.2f\n", pages, driver, floor, driver / floor);
  return 0;
}
