// Key files (record file type 7): byte sequences of the terminal to logical
// keys, with labels; video files (type 8): the display's size, attribute
// masks and the 82 video strings the character display uses.
#pragma once

#include <cstdint>

#define VIDEO_STRINGS 82
#define KEY_ROW_BYTES 8

struct cfile;
struct cf_record_header;

// One translation row: input bytes (zero-padded), the logical key, its label.
struct key_xlate_row {
  unsigned char input[KEY_ROW_BYTES];
  int key;
  const char *label;  // into the table's label pool, or null
};

// A key-translation table; the list is newest first.
struct key_xlate_table {
  key_xlate_table *next;
  char *name;          // null for the main table, else "wordwrap", "optionmenu" ...
  int flags;           // KEY_TABLE_ACTIVE | KEY_TABLE_OWNS when made by the loader
  char *label_pool;
  int n_rows;
  key_xlate_row *rows;
};
enum { KEY_TABLE_ACTIVE = 1, KEY_TABLE_OWNS = 2 };

extern "C" {
int sm_n_vinit(const char *name);    // 0, -1 missing or malformed, -6 no memory
int sm_vinit(const void *image);     // a video file image in memory
int sm_n_keyinit(const char *name);  // 0 or -1
int key_init_image(const void *image);
int rt_gui_video_defaults(void);
int key_table_loaded(void);
int video_loaded(void);
// Reads a type-12 record (labels) into `table`: 0, or -1 when the pool
// cannot be allocated or read.
int key_labels_read(struct cfile *stream, const struct cf_record_header *header, key_xlate_table *table);
// The key tables, newest first.
key_xlate_table *key_tables(void);
// Puts a table at the head of the list (a driver's own tables). The list
// owns it from then on: the table, its name and its rows are heap blocks
// freed with the list.
void key_table_push(key_xlate_table *table);
// Video string n (never null for 0-81 except string 20 under the presentation
// interface), or null out of range.
const char *video_string(int n);
void video_set_string(int n, const char *value);

// What a loaded video file sets going above the foundation, filled in at
// start-up: the executive builds its key option tables from the video
// strings, the display derives its own settings. Empty, nothing is built.
struct kv_layer_hooks {
  int (*key_tables_init)(void);  // key_tables_init: 0, or -6 out of memory
  int (*video_settings)(void);   // disp_video_settings
};
extern struct kv_layer_hooks kv_hooks;
}

namespace fw::keys_video {
void reset();
}
