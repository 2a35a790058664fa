// Message catalog: message numbers to texts, from message files (record file
// type 5), with run-time overrides and the values derived from a few texts.
#pragma once

#include <cstdint>
#include <cstdio>

struct cfile;

// Message numbers the catalog itself reads.
#define SM_ERROR 32787
#define SM_YES 32838
#define SM_NO 32839
#define SM_NULLEDIT 32910
#define SM_RP_NULL 32911
#define SM_DECIMAL 32981

// Modes and option bits of sm_msgread.
enum {
  MSG_DELETE = 0,
  MSG_DEFAULT = 1,
  MSG_ENVIRON = 2,
  MSG_FILENAME = 3,
  MSG_MEMORY = 4,
  MSG_FILEPTR = 5,
  MSG_NOREPLACE = 16,
  MSG_DSK = 32,
  MSG_INIT = 64,
  MSG_QUIET = 128
};

// Results of the loaders.
enum {
  MSG_ALREADY = 1,     // loaded before (skip flag)
  MSG_NO_NAME = -1,    // no file name
  MSG_NO_OPEN = -2,    // cannot open
  MSG_NO_SET = -3,     // set not in the file
  MSG_NOT_MSG = -4,    // not a message file
  MSG_BAD_RECORD = -5, // bad record
  MSG_NO_MEMORY = -6,
  MSG_BAD_VERSION = -7,
  MSG_BAD_MODE = -8
};

// One loaded set; the list is ordered by base, highest first.
struct msg_set {
  msg_set *next;
  char letters[2];  // class letters, both 0 for the unnamed set
  uint16_t base;    // set number * 4096
  int32_t count;    // messages in the set
  int32_t on_disk;  // 1: texts are read from the stream on demand
  void *block;      // in memory: the text block; on disk: the open stream (cfile)
  char **index;     // in memory: `count` pointers into the block
  long position;    // on disk: stream position of the set's record
};

// A node of the override tree; each level holds one more hexadecimal digit
// of the number below the set (divisors 4096, 256, 16, 1), leaves carry texts.
struct msg_override {
  int32_t prefix;  // the number divided by the level's divisor
  msg_override *sibling;
  msg_override *child;
  int32_t number;  // full number, in leaves
  char *text;      // heap copy or null
};

extern "C" {
// The text of message n, or null.
const char *sm_msgfind(int number);
// The text when it exists and is not empty, else "<set-index>".
const char *sm_msg_get(int number);
// 1 when a set with that number is loaded.
int sm_msg_hastype(int set);
// Loads a set from an open stream into memory; with `skip` a loaded set gives 1.
int msg_load_set(const char *letters, int set, int skip, struct cfile *stream);
int sm_n_msg_read(const char *letters, int set, int skip, const char *file);
int sm_d_msg_read(const char *letters, int set, int skip);
// `image` is a whole message file in memory (at most 65520 bytes).
int sm_msg_read(const char *letters, int set, int skip, const void *image);
int sm_msgread(const char *letters, int set, int flags, const void *argument);
int sm_msg_del(int set);
// Sets (copy) or clears (null) the override text of message n.
int sm_msg_set(int number, const char *text);

// Derived values.
char *msg_yes_letters(void);  // three bytes: letter, upper-case letter, NUL
char *msg_no_letters(void);
int msg_decimal_point(void);
void msg_set_decimal_point(int c);
const char *msg_null_edit(void);    // flag character then the null-edit text
const char *msg_error_prefix(void); // text of SM_ERROR, or null

// Checks that `text`, used as a printf format, has exactly the conversions
// listed in `kinds` in that order ('d' integer, 's' string, 'f' double, 'c'
// character; "%%" is free) and no "*" width or "%n". 1 when it is safe.
int msg_format_check(const char *text, const char *kinds);
// The text of n when it passes msg_format_check, else `fallback`.
const char *msg_format(int number, const char *kinds, const char *fallback);
}

namespace fw::messages {
// Unloads every set, clears overrides, the cache and the derived values.
void reset();
// Internal to the catalog's files.
msg_set *find_set(int set);
msg_set **set_list();
void refresh_derived_all();
void release_set_storage(msg_set *s, msg_set *replacement);
void cache_forget_set(int set);
const char *cache_find(int set, int index);
const char *cache_store(int set, int index, char *text);
const char *read_on_disk(msg_set *s, int index);
// Size of a record file image in memory: its records up to the end record,
// at most `limit` bytes; 0 when it is not one.
long image_size(const void *image, long limit);
}  // namespace fw::messages
