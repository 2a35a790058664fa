// The XML driver ("xml"): a report written as an XML document. Components
// and widgets that carry an XML tag become elements, boxes enclose what is
// printed between their corners, page and font messages are ignored. The
// text goes through the bridges' XML writer, reached through the slots of
// `rwd_xml_writer_ops`, which the bridges fill at start-up.
#pragma once

struct cfile;
struct ext_edit_record;

extern "C" {

// The XML writer as the report writer sees it (an opaque writer).
struct rwd_xml_writer_ops {
  // A writer with its buffer, writing to `stream` (none: set by take_over);
  // null when memory ran out.
  void *(*create)(cfile *stream);
  void (*destroy)(void *writer);  // its buffer and itself, not the stream
  int (*declaration)(void *writer);
  // Start tag with the object's xml_attributes at an occurrence (0: the
  // object as a whole); nothing for a null tag.
  int (*open_element)(void *writer, const char *tag, void *object, int occurrence, int newline);
  // End tag ("/>" right after its start tag), indented when asked.
  int (*close_element)(void *writer, const char *tag, int indent);
  int (*markup)(void *writer, const ext_edit_record *first);  // a run of markup lines
  int (*text)(void *writer, const char *text, int length);    // converted and escaped
  int (*flush)(void *writer);
  int (*indent)(void *writer);
  void (*set_indent)(void *writer, int indent);
  // Takes `from`'s stream and pending buffer (and indentation when asked)
  // into `to`; `from` is left without them.
  void (*take_over)(void *to, void *from, int with_indent);
  int (*status)(void *writer);  // 0, or negative after a failure
  cfile *(*stream)(void *writer);
};

// Filled by the bridges; all null without them (the driver then cannot open).
extern rwd_xml_writer_ops rwd_xml_writer_hooks;

// The driver's private data (the device's driver_data).
struct rwd_xml_data {
  char *file_name;         // none for a subreport writing into its parent
  char *root_tag;          // the Report component's tag, from report start
  unsigned char *root_postfix;  // copy of its run of postfix lines, ended by a 0 byte
  void *root_component;
  void *writer;
  int magic;
};

int rwd_xml_driver(int device, int code, void *argument);

}  // extern "C"
