// Open report format screens: the typed handle (type 1) a running report
// works through, and the XML nodes (extension tag 260) its objects get
// while an XML-output format is open.
#pragma once

#include <cstdint>

#include "report/engine/components.h"
#include "report/engine/handles.h"

struct rw_area;
struct rw_widget_set;

extern "C" {

// Open flags; the low bits and 0x100-0x400 and 0x4000 are rw_window_open's.
enum : uint32_t {
  RW_FMT_HOW = 0x3,            // 0 library or file, 1 memory-resident, 2 select an open window
  RW_FMT_SELECT = 0x2,
  RW_FMT_XML = 0x80,           // the driver writes XML: components and data widgets get XML nodes
  RW_FMT_VISIBLE = 0x100,
  RW_FMT_NO_NOTICES = 0x200,
  RW_FMT_MUTE = 0x400,
  RW_FMT_BY_INSTANCE = 0x800,  // opened by a report instance
  RW_FMT_CHAR_DEVICE = 0x1000, // the output device is a character device
  RW_FMT_IMAGE_FILES = 0x2000, // images as separate files
  RW_FMT_CENTER = 0x4000,
  RW_FMT_IMAGE_DATA = 0x8000   // image data embedded
};

struct rw_format {
  uint32_t open_flags;
  int detached;              // 1 while the window record is off the window stack
  int layout_mode;           // the mode the widgets and areas count as built for
  char *name;                // owned copy of the name opened by
  scr_record *screen;
  rw_component **appended;   // where included screens' trees were appended; null: none
  rw_area *areas;            // owned
  rw_component *tree;        // root Report component (the screen's report node owns it)
  rw_widget_set *widgets;    // owned
};

// The XML node of an object or component (tag 260): texts of its edits
// 122, 124 and 125, null where absent; the texts are kept in the node.
enum { EXT_RW_XML = 260 };
struct rw_xml_node {
  ext_node node;
  void *owner;
  const char *tag;
  const char *prefix;
  const char *postfix;
};

rw_handle rw_format_open(const char *name, uint32_t flags, rw_handle parent);
void rw_format_close(rw_handle handle);
// 0, or -1 for a bad handle or mode.
int rw_format_relayout(rw_handle handle, int mode);
void rw_format_detach(rw_handle handle);
void rw_format_attach(rw_handle handle);

rw_component *rw_format_tree(rw_handle handle);
scr_record *rw_format_screen(rw_handle handle);
const char *rw_format_name(rw_handle handle);
rw_area *rw_format_areas(rw_handle handle);
rw_widget_set *rw_format_widgets(rw_handle handle);
// Cell width and height in twips (-1 and -1 on a character-mode screen);
// 0, or -1 for a bad handle.
int rw_format_cell_size(rw_handle handle, int *width, int *height);
// A string property of the screen (title 30, name 47); null when none.
const char *rw_format_screen_prop(rw_handle handle, int property);
// The screen's old_quorvex_compatible flag: 1 or 0.
int rw_format_is_compat(rw_handle handle);

// The XML node of an object: made when it has edit 122, 124 or 125 (0, or
// -1 when memory runs out); dropped again.
int rw_xml_node_add(void *object);
void rw_xml_node_drop(void *object);
rw_xml_node *rw_xml_node_of(void *object);

}  // extern "C"
