// The Windows driver's image cache: every picture the driver shows (button
// and label images, wallpapers, the intro picture, tab images, icons made
// from images) is loaded by name once and shared through a use count. The
// data is a packed DIB (or a chain of frame blocks for an animated GIF) in
// movable memory (platform/images/img_mem.h), or a program resource.
// Handles are plain pointers here so that the plain half (image_cache.cpp)
// builds on every system; on Windows a window is an HWND, a device context
// an HDC, a bitmap an HBITMAP and a module an HMODULE.
#pragma once

#include "platform/images/img_readers.h"

struct pi_field_rec;

extern "C" {

struct img_animation;

struct img_cache_entry {
  int resource;            // 1: data is a program resource (read-only)
  void *data;              // the resource handle or the movable memory handle
  int frames;              // 1 for a still image
  int loops;               // restarts after the first run; 0 = for ever
  int width, height;       // the image's size (a GIF's logical screen)
  img_cache_entry *next;
  char *name;              // heap copy; "" when it could not be made
  int uses;
  int mapped;              // 1: system colours were substituted at load
  img_animation *animations;
  size_t size;             // bytes of a resource's data
};

struct img_animation {
  img_animation *next;
  int frame;               // current frame, from 0
  int runs;                // finished runs
  int interval;            // running timer interval in ms
  int left, top;           // the current frame's place within the image
  void *window;            // the window that shows the image
  img_cache_entry *image;
  int timer;               // 1 while the window timer runs
  int transparent;         // the current frame is transparent
  void *card;              // the tab card the window lies on, if any
  void *outer;             // the window whose client area holds the window
};

// Loads (or finds) the image NAME with colour mapping MAPPED (0 or 1). Each
// success is paired with one img_release.
img_cache_entry *img_load(const char *name, int mapped);
// A new unnamed entry with one use that takes over DATA, a movable handle
// of a packed bitmap (the report writer's pictures); null when memory ran
// out (DATA is then still the caller's). Never found by name.
img_cache_entry *img_cache_adopt(img_handle data);
// Bytes of an entry's data.
size_t img_cache_data_size(const img_cache_entry *image);
// Ends WINDOW's animation of the image (when given), drops one use and frees
// the entry at the last.
void img_release(img_cache_entry *image, void *window);
// The image data: the first block, or WINDOW's current frame block of an
// animated image. Starts with the frame header when the image has one
// (img_has_frame_header). Paired with img_unlock_bits.
void *img_lock_bits(img_cache_entry *image, void *window);
void img_unlock_bits(img_cache_entry *image);
int img_get_size(img_cache_entry *image, int *width, int *height);

// Drawing (Windows): the current frame of WINDOW's animation (or the first
// frame) stretched into RECT (left, top, right, bottom).
void img_draw(void *dc, void *window, const int *rect, img_cache_entry *image);
void img_draw_window(void *dc, void *window, img_cache_entry *image);
// A screen-compatible bitmap of the image, in its own size or the size given
// (0: the image's own); null when none.
void *img_load_bitmap(const char *name);
void *img_to_bitmap(int width, int height, const char *name);
// The image a widget's display setting names (mapping 0); null when none.
img_cache_entry *img_load_for_object(pi_field_rec *field);
// Animation of a multi-frame image in a window: (re)start from frame 0,
// stop the timer, stop and forget. img_animate answers 0 when memory ran out.
int img_animate(img_cache_entry *image, void *window);
void img_animation_stop(img_cache_entry *image, void *window);
void img_animation_remove(img_cache_entry *image, void *window);
// A window timer of an animation fired (the timer id is the animation).
void img_animation_tick(img_animation *animation);
// Paints BITMAP as wallpaper into RECT of DC, centred or tiled from the
// scroll offset (x, y).
void img_blit_bitmap(void *bitmap, const int *scroll, const int *rect, void *dc, int centred);

// The reader table: five slots filled at start-up ("bmp", "gif", "png",
// "jpg", and "tif" when the outside reader loads). A reader returns an
// unlocked movable memory handle or null.
typedef img_handle (*img_reader_fn)(const char *path);
void img_reader_register(img_reader_fn reader, const char *key);
void img_readers_clear(void);
// Empties the table and registers the four built-in readers in their order.
void img_readers_builtin(void);
// The resource NAME of TYPE in the program or the first shared library that
// has it; *module gets the module that holds it.
void *img_find_resource(const char *name, const char *type, void **module);

// A picture name that would open a device or pipe (CON, COM1, \\.\...):
// refused before any lookup.
int img_name_is_device(const char *name);

// What the plain half asks of the window system (resources, system colours,
// window timers, repainting). Windows fills it in; tests put their own.
struct img_cache_host {
  // The resource NAME of TYPE ("bitmap"): its handle and module, or null.
  void *(*find_resource)(const char *name, const char *type, void **module);
  // Loads a found resource: its data handle and size.
  void *(*load_resource)(void *module, void *resource, size_t *size);
  const void *(*lock_resource)(void *loaded);
  uint32_t (*sys_color)(int index);  // GetSysColor: 0x00BBGGRR
  // The tab card WINDOW lies on (null: none) and the window that holds it.
  void (*place)(void *window, void **card, void **outer);
  int (*card_on_top)(void *card);
  // Window timers: the animation is the timer's id.
  int (*set_timer)(void *window, img_animation *id, int ms);
  void (*kill_timer)(void *window, img_animation *id);
  // Repaints WINDOW with erasing; TRANSPARENT: its rectangle in OUTER too.
  void (*invalidate)(void *window, void *outer, int transparent);
};
const img_cache_host *img_cache_host_default(void);
void img_cache_set_host(const img_cache_host *host);  // null: the default
// Start-up and shutdown of the reader table (the outside reader DLL too).
void mw_image_readers_start(void);
void mw_image_readers_free(void);
// Start-up's pictures (Windows): the MDI wallpaper from the ini options,
// and the intro picture's window and its painting.
void mw_wallpaper_load(void);
void mw_intro_create(img_cache_entry *image, void *frame);
void mw_intro_paint(void *window);
// The cache's entries (tests and checks): the first entry, null when empty.
img_cache_entry *img_cache_first(void);

}  // extern "C"
