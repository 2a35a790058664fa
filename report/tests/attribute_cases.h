// The texts and images every driver's document test writes: each
// combination of bold, italic, underline, a colour or none and a link or
// none, on a line of its own and with a label of its own, then an image with
// and without a link. Each driver's test has its real reader (ghostscript,
// qpdf and pdffonts, xmllint) check the document made of them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "report/output/pixmap.h"
#include "report/output/webdata.h"
#include "report/tests/device_support.h"

namespace fwreport {

struct AttributeCase {
  uint32_t attributes;  // bold, italic, underline "on" bits
  bool coloured;        // a red foreground
  bool linked;          // a link in the web data
  std::string label;    // the text: unique, so each case can be found again
};

enum : uint32_t { kCaseBold = 0x01, kCaseItalic = 0x04, kCaseUnderline = 0x10 };
constexpr const char *kCaseLink = "https://example.com/report?a=1&b=2";
constexpr int kCaseLinkProperty = 9217;  // the web data's default link

inline std::vector<AttributeCase> attribute_cases() {
  std::vector<AttributeCase> cases;
  for (uint32_t a = 0; a < 8; ++a)
    for (const bool coloured : {false, true})
      for (const bool linked : {false, true}) {
        const uint32_t attributes =
            ((a & 1) ? kCaseBold : 0u) | ((a & 2) ? kCaseItalic : 0u) | ((a & 4) ? kCaseUnderline : 0u);
        std::string label = "Case";
        label += (a & 1) ? "B" : "b";
        label += (a & 2) ? "I" : "i";
        label += (a & 4) ? "U" : "u";
        label += coloured ? "C" : "c";
        label += linked ? "L" : "l";
        cases.push_back({attributes, coloured, linked, label});
      }
  return cases;
}

inline rwd_webdata *case_link() {
  auto *w = new rwd_webdata;
  w->pairs.push_back({kCaseLinkProperty, kCaseLink});
  return w;
}

// A text object of the case, at column 2 and 20 cells wide.
inline rwd_output_object *case_text(TestLine &l, const AttributeCase &c, const char *font = nullptr) {
  rwd_output_object *o = l.text(2, 20, c.label.c_str(), 0, c.attributes);
  auto *t = static_cast<rwd_text_data *>(o->class_data);
  if (font) t->font_name = rw_strndup(font, -1);
  if (c.linked) o->webdata = case_link();
  // A colour is the web data's, copied into the text as the widgets do.
  if (c.coloured) {
    if (!o->webdata) o->webdata = new rwd_webdata;
    const unsigned char red[4] = {220, 20, 20, 1};
    std::copy(red, red + 4, o->webdata->foreground);
    std::copy(red, red + 4, t->foreground);
  }
  return o;
}

// An image object of 8 x 4 red and blue pixels, 10 cells wide and two
// lines high, owning its picture.
inline rwd_output_object *case_image(TestLine &l, int column, bool linked) {
  rwd_output_object *o = l.text(column, 10, "");
  rwd_object_free(o);
  o->flags = RWD_CLASS_IMAGE;
  o->count = 10;
  o->height = 200;
  auto *p = static_cast<rw_pixmap *>(rw_malloc(sizeof(rw_pixmap)));
  p->width = 8;
  p->height = 4;
  p->bits = 24;
  p->row_bytes = p->width * 3;
  p->pixels = static_cast<unsigned char *>(rw_malloc(static_cast<size_t>(p->row_bytes * p->height)));
  for (int i = 0; i < p->width * p->height; ++i) {
    p->pixels[i * 3] = i % 2 ? 0 : 200;
    p->pixels[i * 3 + 2] = i % 2 ? 200 : 0;
  }
  auto *data = static_cast<rwd_image_data *>(rw_malloc(sizeof(rwd_image_data)));
  data->name = rw_strndup(linked ? "linked-picture" : "picture", -1);
  data->image = p;
  o->class_data = data;
  if (linked) o->webdata = case_link();
  return o;
}

// Writes every case on a line of its own, a line piece, then the two
// images on one line; `end` ends a line as the driver's test does it. The
// first failing line's result, or 0.
template <typename End>
int write_attribute_cases(End end, const char *font = nullptr) {
  for (const AttributeCase &c : attribute_cases()) {
    TestLine l;
    case_text(l, c, font);
    if (const int r = end(l)) return r;
  }
  {
    TestLine l;
    l.piece(2, 30, RWD_LINE_HORIZONTAL);
    if (const int r = end(l)) return r;
  }
  TestLine l;
  case_image(l, 2, false);
  case_image(l, 20, true);
  l.line.height = 480;
  return end(l);
}

}  // namespace fwreport
