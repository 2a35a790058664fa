// The PDF library's interface: the parameter block that the PDF driver shares with it
// ("ZorPDF32.dll", entry rw_pdf_hook), and the library's operations. The
// fields keep their order; on a 32-bit build the block is 172 bytes with
// the offsets noted.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct rw_pixmap;  // the report writer's picture

// Called by the library on an error: (error number, detail number, user data).
typedef void (*rwd_pdf_error_fn)(uint32_t error, int32_t detail, void *user_data);

struct rwd_pdf_block {
  void *document;                  // 0: non-zero while the library holds a document
  void *page;                      // 4: the current page
  rwd_pdf_error_fn error_handler;  // 8
  void *user_data;                 // 12: the driver's context
  const char *engine_release;      // 16
  const char *link_target;         // 20: operation 2
  const char *text;                // 24: operations 10 and 25
  const char *encoding;            // 28: operation 23
  const char *font_name;           // 32: in for 6, out of 8 and 9
  const char *font_file;           // 36: TrueType (8) or .afm (9) path
  const char *font_outline_file;   // 40: .pfa or .pfb path (9)
  unsigned char *buffer;           // 44: operation 20
  int length;                      // 48: operation 20 capacity in, bytes out; non-zero when readable
  int creation_date[9];            // 52: year, month, day, hour, minutes, seconds, sign char, zone h, zone m
  float x;                         // 88
  float y;                         // 92
  float x2;                        // 96
  float y2;                        // 100
  void *image;                     // 104: out of 15, in for 12
  int information_kind;            // 108: operation 24: 3 creator, 5 title
  void *current_font;              // 112: operation 17
  void *found_font;                // 116: out of 6, in for 5
  int current_size;                // 120: twips (17)
  const char *information_text;    // 124: operation 24
  int landscape;                   // 128: operation 18
  float path_x;                    // 132: operations 14 and 16
  float path_y;                    // 136
  float height;                    // 140: points (18, 12)
  float width;                     // 144: points (18, 12, 10)
  float measured_width;            // 148: out of 10
  float line_width;                // 152: operation 7
  int underline_position;          // 156: out of 5, thousandths of the size
  rw_pixmap *picture;              // 160: operation 15, 24 bits per pixel
  unsigned char text_colour[3];    // 164: red, green, blue (25)
  unsigned char unused;            // 167
  int colour_flag;                 // 168: 1: operation 25 uses the text colour
};

// Where pointers are 4 bytes the block is the library's record exactly.
static_assert(sizeof(void *) != 4 || (sizeof(rwd_pdf_block) == 172 && offsetof(rwd_pdf_block, length) == 48 &&
                                      offsetof(rwd_pdf_block, x) == 88 && offsetof(rwd_pdf_block, image) == 104 &&
                                      offsetof(rwd_pdf_block, path_x) == 132 &&
                                      offsetof(rwd_pdf_block, underline_position) == 156 &&
                                      offsetof(rwd_pdf_block, text_colour) == 164 &&
                                      offsetof(rwd_pdf_block, colour_flag) == 168),
              "the PDF library's parameter block has moved");

// Operations of rw_pdf_hook(block, operation).
enum {
  RWD_PDF_ADD_PAGE = 0,
  RWD_PDF_NEW_DOCUMENT = 1,
  RWD_PDF_LINK = 2,
  RWD_PDF_SET_HANDLER = 3,
  RWD_PDF_FREE = 4,
  RWD_PDF_UNDERLINE_POSITION = 5,
  RWD_PDF_FIND_FONT = 6,
  RWD_PDF_LINE_WIDTH = 7,
  RWD_PDF_LOAD_TRUETYPE = 8,
  RWD_PDF_LOAD_TYPE1 = 9,
  RWD_PDF_MEASURE = 10,
  RWD_PDF_PREPARE = 11,
  RWD_PDF_DRAW_IMAGE = 12,
  RWD_PDF_DOCUMENT_SETTINGS = 13,
  RWD_PDF_LINE_TO = 14,
  RWD_PDF_LOAD_IMAGE = 15,
  RWD_PDF_MOVE_TO = 16,
  RWD_PDF_SET_FONT = 17,
  RWD_PDF_PAGE_SIZE = 18,
  RWD_PDF_STROKE = 19,
  RWD_PDF_READ = 20,
  RWD_PDF_RESET_ERROR = 21,
  RWD_PDF_CREATION_DATE = 22,
  RWD_PDF_ENCODING = 23,
  RWD_PDF_INFO = 24,
  RWD_PDF_SHOW_TEXT = 25,
  RWD_PDF_UNDERLINE = 26,
};

// Results of operation 20 beside 0 (more follows).
enum { RWD_PDF_READ_LAST = 4184 };

typedef int (*rw_pdf_hook_fn)(rwd_pdf_block *block, int operation);

}  // extern "C"
