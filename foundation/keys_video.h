// Key and video files.
#pragma once

#define KEY_ROW_BYTES 8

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
int sm_n_keyinit(const char *name);  // 0 or -1
int rt_gui_video_defaults(void);
int key_table_loaded(void);
int video_loaded(void);
}
