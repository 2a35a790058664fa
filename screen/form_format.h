// Compiled form files: record types, version thresholds and the values that
// the form writer and the section readers share.
//
// A compiled form is a record container (file types 0, 13, 18 and 19): a
// file header, the records below in the order of the enum, and the end
// record. All integers are big-endian.
#pragma once

#include <cstdint>

#include "screen/objects.h"

struct cfile;
struct cf_record_header;

// Record types, in the order the writer emits them.
enum {
  FF_SCREEN = 1,
  FF_FIELD_TABLE = 10,
  FF_FIELDS = 11,
  FF_FIELDS_MORE = 14,
  FF_SCROLLING = 13,
  FF_GROUPS = 16,
  FF_TVIEWS = 19,
  FF_SYNC = 35,
  FF_TEXTS = 20,
  FF_TEXT_EDITS = 27,
  FF_BOXES = 25,
  FF_VALUES = 22,
  FF_OCC_PROPS = 28,
  FF_SELECTIONS = 23,
  FF_SCREEN_EDITS = 30,
  FF_CONTROLS = 32,
  FF_CARD_MEMBERS = 37,
  FF_SERVICE = 40,
  FF_SPLITTERS = 41,
  // Kept on a screen (extension tag 19) and written back as they came.
  FF_EXT_KEPT = 19,
  // Read only: older forms of the records above.
  FF_SYNC_OLD1 = 17,
  FF_SYNC_OLD2 = 18,
  FF_OCC_CONTROLS = 26
};

// Product-version thresholds of the reader.
enum {
  FF_VERSION_WRITTEN = 1876,
  FF_FORMAT_WRITTEN = 256,
  FF_V_OLD = 1536,         // at or below: no layout edit
  FF_V_OLD_FONTS = 1792,   // below: fonts of the older kind are converted
  FF_V_OCC_PROPS = 1862,   // below: records of type 28 are ignored
  FF_MAJOR_KNOWN = 7       // a higher major byte asks the user first
};

// Field-layout edit: made by the writer, taken out by the reader.
enum { FF_LAYOUT_EDIT = 5, FF_LAYOUT_LEN = 10, FF_TAB_CARD_EDIT = 104, FF_TAB_DECK_EDIT = 103,
       FF_GRID_EDIT = 93 };

// What the hooks that read a record of a screen file get (the splitter
// component, the service hook, the foreign-record hook): the stream stands
// after the record header.
struct ffile_hook_record {
  cfile *stream;
  const cf_record_header *header;
};
// What the hooks that write records of a screen get.
struct ffile_hook_write {
  cfile *stream;
  scr_record *screen;
};

// A record kept on a screen (extension tag 19): its header values and its
// content follow the node; the form writer writes it back verbatim.
struct ffile_kept_record {
  ext_node node;  // tag 19
  uint8_t type, subtype;
  uint16_t count;
  uint32_t length;  // content bytes that follow
};

// The screen record's flags that the file keeps.
constexpr uint32_t FF_SFLAGS_KEPT = 0xF2000;
constexpr int FF_SCREEN_BYTES = 26;

// Message numbers of saving and reading forms.
enum {
  SM_NOFILE = 32850,
  SM_FILEIO = 32874,
  SM_FILVER = 32843,
  SM_MNSCR_LOAD = 32829,
  SM_MENU_INSTALL = 32830,
  SM_PR_OBJID = 33083,
  SM_PR_OBJ_TYPE = 33090,
  SM_ERRLIB = 33103,  // the library refusals are the library's own messages
  SM_TOO_NEW_WARNING = 33135
};

