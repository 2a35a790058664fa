// Output objects: what a report hands its drivers, each placed on a grid of
// character cells; their rectangles and edges in twips, and the placement of
// floating texts on a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rw_pixmap;
struct rwd_webdata;

extern "C" {

// Flags of an output object.
enum {
  RWD_OBJ_COUNTDOWN = 0x01,    // drawn only while the device's countdown is not 0
  RWD_OBJ_SUPPRESSED = 0x02,   // never drawn
  RWD_OBJ_LINE_MARKER = 0x04,  // an empty object that only carries a line
  RWD_OBJ_COUNT_MARKER = 0x08, // not drawn; counts the device's countdown down
  RWD_OBJ_SKIP_MARKER = 0x10,  // first of a line: skip the line while the countdown is above 1
  RWD_CLASS_MASK = 0x1E0,
  RWD_CLASS_LINE = 0x20,       // a line or box piece
  RWD_CLASS_TEXT = 0x40,
  RWD_CLASS_IMAGE = 0x80,
  RWD_CLASS_FILE = 0x100,      // a file copied into the output
  RWD_OBJ_HIDDEN = 0x4000,     // keeps its place, draws nothing, is not placed
};

// Placements.
enum {
  RWD_PLACE_FIXED = 0,
  PV_RW_LEFT_FLOAT = 1,
  PV_RW_RIGHT_FLOAT = 2,
  PV_RW_CENTER_CONTENT = 3,
  RWD_PLACE_RIGHT_JUSTIFIED = 4,  // a field or label justified right
};

// Text attributes: bold, italic and underline two bits each (1 on, 2 off,
// 0 as the font).
enum : uint32_t {
  RWD_ATTR_BOLD = 0x03,
  RWD_ATTR_ITALIC = 0x0C,
  RWD_ATTR_UNDERLINE = 0x30,
  RWD_ATTR_PLACED = 0x40000000u,  // already drawn inside its placement
  RWD_ATTR_HIDDEN = 0x80000000u,
};

struct rwd_text_data {
  char *text;            // owned
  char *font_name;       // owned
  uint32_t attributes;   // RWD_ATTR_*
  int font_size;         // twips (twentieths of a point)
  void *source_field;    // the field the text came from, or none
  unsigned char foreground[4];  // red, green, blue, set flag
  unsigned char background[4];
};

// Kinds of a line or box piece.
enum {
  RWD_LINE_HORIZONTAL = 3, RWD_LINE_VERTICAL = 4, RWD_LINE_NONE = 5, RWD_CORNER_TOP_RIGHT = 6,
  RWD_CORNER_TOP_LEFT = 7, RWD_CORNER_BOTTOM_RIGHT = 8, RWD_CORNER_BOTTOM_LEFT = 9,
  RWD_LINE_VERTICAL_2 = 10, RWD_LINE_VERTICAL_3 = 11,
};

struct rwd_line_data {
  int kind;
  int extra;  // the widget's second value
};

struct rwd_image_data {
  char *name;         // owned
  rw_pixmap *image;   // owned unless the data belongs to an image cache
  void *cache_owner;  // the format screen whose image cache holds this data, or none
};

struct rwd_file_data {
  char *path;  // owned
};

struct rwd_output_object {
  uint32_t flags;       // RWD_OBJ_*, class in RWD_CLASS_MASK
  int placement;        // RWD_PLACE_FIXED, PV_RW_*, RWD_PLACE_RIGHT_JUSTIFIED
  int column;           // x / 100
  int shift;            // columns from `column` to the first visible character
  int width_cells;      // width / 100
  int count;            // characters (text) or cells to draw
  int cell_width;       // twips of the cell x, y, width and height count in
  int cell_height;
  int x, y, width, height;  // hundredths of a cell; y relative to the line
  void *class_data;     // rwd_text_data, rwd_line_data, rwd_image_data or rwd_file_data
  rwd_webdata *webdata;
  rwd_output_object *next;  // neighbours on the object's line
  rwd_output_object *prev;
  const void *source;   // the XML node of the widget the object came from, or none
};

struct rwd_rect {
  int x, y, width, height;  // twips
};

}  // extern "C"

// The working record of text placement on one line: the regions are the
// horizontal offsets floating texts have built up in vertical bands of the
// line (twips, relative to the line), newest first; the deferred stack
// holds each text placed so far.
struct rwd_region {
  int top, offset, height;
};
struct rwd_deferred {
  rwd_rect rect;
  uint32_t attributes;
  bool drawn;
  // For a text not drawn yet: its free space, position and what to draw.
  int free_space;
  int x, y;
  std::string text, font_name;
  int font_size;
};
struct rwd_placement {
  std::vector<rwd_deferred> deferred;
  std::vector<rwd_region> regions;
};

extern "C" {

rwd_output_object *rwd_object_new(void);
// Frees the web data and the class data with what it owns; the object
// stays with its owner. Null is ignored.
void rwd_object_free(rwd_output_object *object);
rwd_rect rwd_object_rect(const rwd_output_object *object);

typedef int (*rwd_edge_fn)(void *context, int x, int y, int length, int horizontal);
// Draws a line or box piece as straight edges (twips); the callback's last
// result, 1 for a kind that draws nothing.
int rwd_object_edges(const rwd_output_object *object, int line_top, rwd_edge_fn edge, void *context);

typedef int (*rwd_text_fn)(void *context, int x, int y, const rwd_text_data *text);
// Empties both lists of a placement record.
void rwd_placement_init(rwd_placement *placement);
// Places one text of a line (`text_width` its measured width in twips);
// with no object, draws the deferred texts and empties the record. The
// callback's last result, 0 when it was not called.
int rwd_place_text(rwd_output_object *object, rwd_placement *placement, int line_top, int text_width,
                   rwd_text_fn text, void *context);

}  // extern "C"
