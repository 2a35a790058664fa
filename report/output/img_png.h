// A decoded PNG image: the PNG reader the report writer's image readers
// use (libpng here; the Windows layer's own in the Windows build).
#pragma once

extern "C" {

struct img_png_record {
  int width, height;
  int bytes_per_pixel;  // 3 red, green, blue; 4 with alpha after them
  int has_background;   // 1 when the file gave a background colour
  unsigned char background[3];
  unsigned char *pixels;  // height rows of width * bytes_per_pixel, top row first
};

// Reads a PNG file (signature checked, gamma 2.2, 16-bit samples stripped,
// palette and grey images expanded to RGB); null when it cannot.
img_png_record *img_png_read(const char *path);
void img_png_free(img_png_record *record);

}  // extern "C"
