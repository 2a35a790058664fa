// The XML writer: an output buffer with indentation, entity escaping and
// conversion of the code set in use to UTF-8, element start and end tags and
// markup lines; and the tree of tagged objects that the export writes and the
// import reads back. The report writer's XML output uses the same writer.
#pragma once

#include <cstdint>

#include "screen/objects.h"
#include "screen/properties/code_sets.h"

struct cfile;
struct ext_edit_record;
struct xml_utf8_record;

extern "C" {

// Class bits of a node; bits 0x01-0x08 make it a container.
enum {
  XN_BOX = 0x01,
  XN_DECK = 0x02,
  XN_CARD = 0x04,
  XN_GRID = 0x08,
  XN_GRID_MEMBER = 0x10,
  XN_ELEMENT = 0x20,
  XN_FIRST = 0x40,     // also writes the occurrences before its own
  XN_LAST = 0x80,      // also writes the occurrences after its own
  XN_NO_GUI = 0x100,   // the driver gave no position for this element
  XN_CONTAINER = XN_BOX | XN_DECK | XN_CARD | XN_GRID
};

// One exported object, or one element of a single-line text array.
struct xml_export_node {
  void *object;  // widget, box, report object or tab card
  xml_export_node *first_child;
  xml_export_node *next;
  xml_utf8_record *utf8;  // the field's UTF-8 texts (tag 13), or null
  void *container;        // the object containing it, null at top level
  char *tag;              // xml_tag, or null
  const ext_edit_record *prefix, *postfix;  // first xml_prefix / xml_postfix line, or null
  int klass;              // XN_ bits
  int element;            // 1-based element of an array element node, else 1
  int gui_x, gui_y;       // position from the driver (0 without one)
  int order;              // tie-break: box index, or field number + 65536
};

enum { XML_BUFFER_SIZE = 4096 };

struct xml_writer {
  scr_record *root;  // the screen
  char *result;      // text of a string export, null until one succeeds
  char *root_tag;    // the screen's xml_tag, or null
  const ext_edit_record *root_prefix, *root_postfix;
  int status;        // 0 or a negative status
  cfile *stream;     // disk file or memory stream
  int node_count;
  xml_export_node *nodes;
  int indent;            // in blanks
  int last_start_end;    // buffer length after the last start tag, -1 when none is pending
  int last_start_newline;  // 1 when that start tag was followed by a line break
  int length;            // bytes in the buffer
  char *buffer;
  int capacity;
  char *xpath;           // the import's current path (code set in use)
  int xpath_length;
  void *xpath_context;   // the import's XPath context
  codeset_map codeset;   // tables of the code set in use, all zero when it has none
};

// Writer operations.
int xml_writer_init(xml_writer *w);
void xml_writer_free(xml_writer *w);  // the buffer, the nodes and their tags
int xml_write_declaration(xml_writer *w);
int xml_open_element(xml_writer *w, const char *tag, void *object, int newline);
int xml_open_element_attrs(xml_writer *w, const char *tag, void *object, int occurrence, int newline);
int xml_close_element(xml_writer *w, const char *tag, int indent);
int xml_write_markup(xml_writer *w, const ext_edit_record *first);
int xml_write_escaped(xml_writer *w, const char *text, int length);
int xml_flush(xml_writer *w);
// Text written as it stands, converted to UTF-8 but not escaped.
int xml_write_converted(xml_writer *w, const char *text, int length);
// UTF-8 text written with the entity table only.
int xml_write_utf8_escaped(xml_writer *w, const char *text, int length);
int xml_write_indent(xml_writer *w);

// Copies between the code set in use and UTF-8 (sm_ffree the result).
char *codeset_to_utf8_dup(const char *text, int codeset);
char *utf8_to_codeset_dup(const char *text);

// The tree.
int xml_obj_has_value(void *object);
// Builds the tree of the screen an object id names; 1 with a tree, 0 without
// (w->status says why: 0 nothing tagged, negative a failure).
int xml_build_tree(xml_writer *w, int obj_id);

// A bounded copy of an edit's text (tag, attribute and markup edits need not
// end in a NUL): its length, the text into out (size bytes at most).
int xml_edit_text(const ext_edit_record *edit, char *out, int size);
// The object's xml_attributes for an occurrence (0: the object as a whole).
const char *xml_object_attributes(void *object, int occurrence);

// Fills the report writer's slots through which its XML driver writes.
void xml_fill_report_writer_hooks(void);

}  // extern "C"
