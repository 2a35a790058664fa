// Output objects: rectangles, the edges of line pieces, the placement of
// floating texts and pixel lookup.
#include <cstring>
#include <string>
#include <vector>

#include "report/engine/helpers.h"
#include "report/output/output_object.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

using OutputObjectTest = ReportTest;

// An object of a class at (x, y) hundredths of a cell, w x h hundredths, in
// cells of 144 x 240 twips.
rwd_output_object *make(uint32_t cls, int x, int y, int w, int h) {
  rwd_output_object *o = rwd_object_new();
  o->flags = cls;
  o->cell_width = 144;
  o->cell_height = 240;
  o->x = x;
  o->y = y;
  o->width = w;
  o->height = h;
  return o;
}

rwd_output_object *text(const char *t, int x, int w, int placement, uint32_t attributes = 0, int y = 0,
                        int h = 100) {
  rwd_output_object *o = make(RWD_CLASS_TEXT, x, y, w, h);
  auto *d = static_cast<rwd_text_data *>(rw_malloc(sizeof(rwd_text_data)));
  d->text = rw_strndup(t, -1);
  d->font_name = rw_strndup("Courier", -1);
  d->attributes = attributes;
  d->font_size = 200;
  o->class_data = d;
  o->placement = placement;
  return o;
}

void destroy(rwd_output_object *o) {
  rwd_object_free(o);
  rw_free(o);
}

struct Edge {
  int x, y, length, horizontal;
  bool operator==(const Edge &) const = default;
};
int record_edge(void *context, int x, int y, int length, int horizontal) {
  static_cast<std::vector<Edge> *>(context)->push_back({x, y, length, horizontal});
  return 7;
}

struct Drawn {
  std::string text;
  int x, y;
  bool operator==(const Drawn &) const = default;
};
int record_text(void *context, int x, int y, const rwd_text_data *t) {
  static_cast<std::vector<Drawn> *>(context)->push_back({t->text, x, y});
  return 3;
}

TEST_F(OutputObjectTest, RectanglesAreInTwipsWithinTheLine) {
  rwd_output_object *o = make(RWD_CLASS_LINE, 250, 150, 300, 50);
  const rwd_rect r = rwd_object_rect(o);
  EXPECT_EQ(r.x, 360);      // 2.5 cells of 144
  EXPECT_EQ(r.y, 120);      // only the half line within the line counts
  EXPECT_EQ(r.width, 432);
  EXPECT_EQ(r.height, 120);
  destroy(o);
}

TEST_F(OutputObjectTest, LinePiecesDrawTheirEdgesInOrder) {
  // Rectangle (144, 0, 288, 240) on a line starting at 1000 twips.
  struct Case {
    int kind;
    std::vector<Edge> edges;
  } cases[] = {
      {RWD_LINE_HORIZONTAL, {{144, 1240, 288, 1}}},
      {RWD_LINE_VERTICAL, {{144, 1000, 240, 0}}},
      {RWD_LINE_VERTICAL_3, {{144, 1000, 240, 0}}},
      {RWD_CORNER_TOP_RIGHT, {{144, 1000, 288, 1}, {432, 1000, 240, 0}}},
      {RWD_CORNER_TOP_LEFT, {{144, 1000, 288, 1}, {144, 1000, 240, 0}}},
      {RWD_CORNER_BOTTOM_RIGHT, {{144, 1240, 288, 1}, {432, 1000, 240, 0}}},
      {RWD_CORNER_BOTTOM_LEFT, {{144, 1000, 240, 0}, {144, 1240, 288, 1}}},
      {RWD_LINE_NONE, {}},
      {42, {}},
  };
  for (const Case &c : cases) {
    rwd_output_object *o = make(RWD_CLASS_LINE, 100, 0, 200, 100);
    auto *d = static_cast<rwd_line_data *>(rw_malloc(sizeof(rwd_line_data)));
    d->kind = c.kind;
    o->class_data = d;
    std::vector<Edge> edges;
    EXPECT_EQ(rwd_object_edges(o, 1000, record_edge, &edges), c.edges.empty() ? 1 : 7) << c.kind;
    EXPECT_EQ(edges, c.edges) << c.kind;
    destroy(o);
  }
  // A text's record is no line record: nothing is drawn.
  rwd_output_object *t = text("ab", 100, 200, 0);
  std::vector<Edge> edges;
  EXPECT_EQ(rwd_object_edges(t, 1000, record_edge, &edges), 1);
  EXPECT_TRUE(edges.empty());
  destroy(t);
}

// Places the texts of one line (the measured width of each is 144 twips a
// character) and ends the line.
std::vector<Drawn> place_line(const std::vector<rwd_output_object *> &line) {
  rwd_placement p;
  std::vector<Drawn> drawn;
  for (rwd_output_object *o : line) {
    const auto *d = static_cast<rwd_text_data *>(o->class_data);
    rwd_place_text(o, &p, 2400, static_cast<int>(std::strlen(d->text)) * 144, record_text, &drawn);
  }
  rwd_place_text(nullptr, &p, 2400, 0, record_text, &drawn);
  EXPECT_TRUE(p.deferred.empty() && p.regions.empty());
  for (rwd_output_object *o : line) destroy(o);
  return drawn;
}

TEST_F(OutputObjectTest, RightFloatsMoveIntoTheRoomOnTheirRight) {
  // Two right floats of 10 cells holding 3 and 4 characters: the last moves
  // by its own free space, the first also by the free space of the last.
  EXPECT_EQ(place_line({text("abc", 0, 1000, PV_RW_RIGHT_FLOAT), text("defg", 1000, 1000, PV_RW_RIGHT_FLOAT)}),
            (std::vector<Drawn>{{"defg", 1440 + 864, 2400}, {"abc", 1008 + 864, 2400}}));
  // A fixed text between them is drawn at once and stops the movement.
  EXPECT_EQ(place_line({text("abc", 0, 1000, PV_RW_RIGHT_FLOAT), text("x", 1000, 100, RWD_PLACE_FIXED),
                        text("defg", 1100, 1000, PV_RW_RIGHT_FLOAT)}),
            (std::vector<Drawn>{{"x", 1440, 2400}, {"defg", 1584 + 864, 2400}, {"abc", 1008, 2400}}));
  // A fixed text in another band of the line (a tenth of a line, half way
  // down) does not stop it.
  EXPECT_EQ(place_line({text("abc", 0, 1000, PV_RW_RIGHT_FLOAT), text("x", 1000, 100, RWD_PLACE_FIXED, 0, 50, 10),
                        text("defg", 1100, 1000, PV_RW_RIGHT_FLOAT)}),
            (std::vector<Drawn>{{"x", 1440, 2400 + 120}, {"defg", 1584 + 864, 2400}, {"abc", 1008 + 864, 2400}}));
}

TEST_F(OutputObjectTest, HiddenTextsMoveTheirNeighboursWithoutBeingDrawn) {
  EXPECT_EQ(place_line({text("abc", 0, 1000, PV_RW_RIGHT_FLOAT),
                        text("defg", 1000, 1000, PV_RW_RIGHT_FLOAT, RWD_ATTR_HIDDEN)}),
            (std::vector<Drawn>{{"abc", 1008 + 864, 2400}}));
  // An object hidden by its flag takes no part at all.
  rwd_output_object *gone = text("zz", 1000, 1000, PV_RW_RIGHT_FLOAT);
  gone->flags |= RWD_OBJ_HIDDEN;
  EXPECT_EQ(place_line({text("abc", 0, 1000, PV_RW_RIGHT_FLOAT), gone}),
            (std::vector<Drawn>{{"abc", 1008, 2400}}));
}

TEST_F(OutputObjectTest, OtherPlacementsAreDrawnAtOnce) {
  rwd_output_object *shifted = text("a", 100, 500, RWD_PLACE_FIXED);
  shifted->shift = 2;
  EXPECT_EQ(place_line({shifted}), (std::vector<Drawn>{{"a", 144 + 288, 2400}}));
  EXPECT_EQ(place_line({text("ab", 0, 500, PV_RW_CENTER_CONTENT)}), (std::vector<Drawn>{{"ab", 216, 2400}}));
  EXPECT_EQ(place_line({text("ab", 0, 500, RWD_PLACE_RIGHT_JUSTIFIED)}), (std::vector<Drawn>{{"ab", 432, 2400}}));
  EXPECT_EQ(place_line({text("ab", 0, 500, RWD_PLACE_RIGHT_JUSTIFIED, RWD_ATTR_PLACED)}),
            (std::vector<Drawn>{{"ab", 0, 2400}}));
  // A left float moves left by the room a fixed text before it left free.
  EXPECT_EQ(place_line({text("ab", 0, 500, RWD_PLACE_FIXED), text("cd", 500, 500, PV_RW_LEFT_FLOAT),
                        text("ef", 1000, 500, PV_RW_LEFT_FLOAT)}),
            (std::vector<Drawn>{{"ab", 0, 2400}, {"cd", 720 - 432, 2400}, {"ef", 1440 - 864, 2400}}));
}

TEST_F(OutputObjectTest, PixelsFromPalettesAndRgbRows) {
  unsigned char palette[16 * 4] = {};
  for (int i = 0; i < 16; ++i) {
    palette[i * 4] = static_cast<unsigned char>(i * 10);
    palette[i * 4 + 1] = static_cast<unsigned char>(i);
    palette[i * 4 + 2] = 255;
  }
  unsigned char four_bit[] = {0x12, 0x3F, 0xA0, 0x00};  // two rows of 4 pixels
  rw_pixmap image{2, 2, 4, 16, 4, palette, four_bit, 0};
  struct Case {
    int x, y, index;
  } cases[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 0, 15}, {0, 1, 10}, {1, 1, 0}};
  unsigned char rgb[3];
  for (const Case &c : cases) {
    rwd_pixmap_pixel(&image, c.x, c.y, rgb);
    EXPECT_EQ(rgb[0], c.index * 10) << c.x << "," << c.y;
    EXPECT_EQ(rgb[1], c.index);
    EXPECT_EQ(rgb[2], 255);
  }
  unsigned char one_bit[] = {0x40};
  rw_pixmap mono{1, 1, 8, 2, 1, palette, one_bit, 0};
  rwd_pixmap_pixel(&mono, 1, 0, rgb);
  EXPECT_EQ(rgb[0], 10);
  rwd_pixmap_pixel(&mono, 0, 0, rgb);
  EXPECT_EQ(rgb[0], 0);
  unsigned char rows[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  rw_pixmap truecolour{6, 2, 2, 0, 24, nullptr, rows, 0};
  rwd_pixmap_pixel(&truecolour, 1, 1, rgb);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{10, 11, 12}));
  rwd_pixmap_pixel(&truecolour, 2, 0, rgb);
  EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{0, 0, 0})) << "outside the picture";
}

TEST_F(OutputObjectTest, FreeingReleasesWhatTheClassOwns) {
  rwd_output_object *o = text("abc", 0, 100, 0);
  o->webdata = new rwd_webdata;
  o->webdata->texts.push_back("alert()");
  rwd_object_free(o);
  EXPECT_EQ(o->class_data, nullptr);
  EXPECT_EQ(o->webdata, nullptr);
  rwd_object_free(o);  // twice is harmless
  o->flags = RWD_CLASS_IMAGE;
  auto *image = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
  image->name = rw_strndup("logo.png", -1);
  image->image = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  image->image->pixels = static_cast<unsigned char *>(rw_malloc(3));
  o->class_data = image;
  rwd_object_free(o);
  o->flags = RWD_CLASS_FILE;
  auto *file = static_cast<rwd_file_data *>(rw_malloc(sizeof(rwd_file_data)));
  file->path = rw_strndup("/tmp/inc.txt", -1);
  o->class_data = file;
  rwd_object_free(o);
  rw_free(o);
  rwd_object_free(nullptr);
}

}  // namespace
}  // namespace fwreport
