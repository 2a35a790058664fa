// The XML driver (see xml_driver.h).
#include "report/output/xml_driver.h"

#include <cstring>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "foundation/os/os.h"
#include "foundation/streams/streams.h"
#include "report/engine/components.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/output/device.h"
#include "report/output/drivers.h"
#include "report/output/output_object.h"
#include "screen/edits.h"
#include "screen/properties/props_core.h"
#include "screen/objects.h"

extern "C" {
// The slots stay null until the bridges fill them, and xml_open then refuses to open the device.
rwd_xml_writer_ops rwd_xml_writer_hooks = {};
}

namespace {

constexpr int kXmlMagic = 0x584D4C44;  // "XMLD"
constexpr int kChunk = 4095;           // a word-wrapped value is read in parts of this size

const rwd_xml_writer_ops &ops() { return rwd_xml_writer_hooks; }

// Tests each slot of the table once, at open, so the other functions call through ops() without
// checking for null.
bool have_writer() {
  const rwd_xml_writer_ops &o = ops();
  return o.create && o.destroy && o.declaration && o.open_element && o.close_element && o.markup && o.text &&
         o.flush && o.indent && o.set_indent && o.take_over && o.status && o.stream;
}

// Answers null unless the attribute yields a record carrying this driver's magic, so callers treat
// a missing record and a foreign one alike.
rwd_xml_data *data_of(rw_handle device, int attribute) {
  void *data = nullptr;
  rwd_device_attr(device, attribute, &data);
  auto *d = static_cast<rwd_xml_data *>(data);
  return d && d->magic == kXmlMagic ? d : nullptr;
}

const ext_edit_record *lines_of(void *object, int type) {
  return object ? ext_edit_find(obj_ext_of(object), type) : nullptr;
}

bool is_report_object(const void *object) {
  return object && static_cast<const obj_header *>(object)->kind == OBJ_REPORT;
}

// A copy of a run of markup lines (records of one type), ended by a 0 byte.
unsigned char *copy_lines(const ext_edit_record *first) {
  if (!first) return nullptr;
  const auto *start = reinterpret_cast<const uint8_t *>(first);
  // Byte 0 of a record is its length and byte 1 its type; the walk ends at another type or a
  // length below 2. Records of 5 and 7 bytes give n = 12, and the 0 stored at copy[12] later ends
  // the run for whoever reads the copy.
  const uint8_t *p = start;
  while (p[0] >= 2 && p[1] == first->type) p += p[0];
  const size_t n = static_cast<size_t>(p - start);
  auto *copy = static_cast<unsigned char *>(rw_malloc(n + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, start, n);
  copy[n] = 0;
  return copy;
}

// Destroying the writer leaves its stream open, so whoever owns the stream must close it or hand
// it on separately.
void free_data(rwd_xml_data *d) {
  if (!d) return;
  if (d->writer) ops().destroy(d->writer);
  rw_free(d->file_name);
  rw_free(d->root_tag);
  rw_free(d->root_postfix);
  d->magic = 0;
  rw_free(d);
}

// The opening of a container (a component, a box or an image): prefix lines,
// start tag with the owner's attributes and a line break.
void open_container(rwd_xml_data *d, const rw_xml_node *node) {
  void *w = d->writer;
  ops().markup(w, lines_of(node->owner, ED_XML_PREFIX));
  ops().open_element(w, node->tag, node->owner, 0, 1);
  // Only report objects deepen the indentation. close_container makes the same test, so each
  // opening must be matched by a closing of the same node or the level drifts.
  if (is_report_object(node->owner)) ops().set_indent(w, ops().indent(w) + 1);
}

void close_container(rwd_xml_data *d, const rw_xml_node *node) {
  void *w = d->writer;
  // The level drops before the end tag is written, so that the tag lines up with its start tag:
  // opened at 2, contents at 3, closed at 2.
  if (is_report_object(node->owner)) ops().set_indent(w, ops().indent(w) - 1);
  ops().close_element(w, node->tag, 1);
  ops().markup(w, lines_of(node->owner, ED_XML_POSTFIX));
}

const rw_xml_node *node_of_component(void *component) {
  auto *c = static_cast<rw_component *>(component);
  // A node already attached to the component wins; otherwise it is looked up.
  if (!c) return nullptr;
  if (c->xml_node) return static_cast<const rw_xml_node *>(c->xml_node);
  return rw_xml_node_of(c);
}

int xml_open(rw_handle device, rwd_driver_context *dc) {
  if (!have_writer()) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return 1;
  }
  auto *d = static_cast<rwd_xml_data *>(rw_malloc(sizeof(rwd_xml_data)));
  if (!d) return 1;
  d->magic = kXmlMagic;
  const char *file = nullptr;
  rwd_device_attr(device, RWD_A_OUTPUT_FILE, &file);
  rwd_xml_data *parent = data_of(device, RWD_A_PARENT_DRIVER_DATA);
  if (file && *file) {
    // A symbolic link is refused as an output name and reported like a file that cannot be
    // created.
    cfile *stream = rt_is_symbolic_link(file) ? nullptr : cf_open_disk(file, CF_MODE_CREATE);
    if (!stream) {
      rw_set_error_context(RW_SLOT_FILE, file);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
      free_data(d);
      return 1;
    }
    d->file_name = rw_strndup(file, -1);
    d->writer = ops().create(stream);
    if (!d->file_name || !d->writer) {
      if (!d->writer) cf_close(stream, 1);
      free_data(d);
      return 1;
    }
    ops().declaration(d->writer);
  } else if (parent && parent->writer) {
    // With no file of its own, the output continues the parent's document: this writer takes over
    // the stream, the pending buffer and the indentation. The parent's writer has no stream until
    // xml_close gives it back, and the null file_name marks this case there.
    d->writer = ops().create(nullptr);
    if (!d->writer) {
      free_data(d);
      return 1;
    }
    ops().take_over(d->writer, parent->writer, 1);
  } else {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_XML_OUTPUT));
    free_data(d);
    return 1;
  }
  dc->driver_data = d;
  return 0;
}

int xml_close(rw_handle device, rwd_driver_context *dc) {
  rwd_xml_data *d = data_of(device, RWD_A_DRIVER_DATA);
  if (dc) dc->driver_data = nullptr;
  if (!d) return 0;
  int result = 0;
  void *w = d->writer;
  if (d->file_name) {
    // The root element's end tag belongs at the left edge, whatever level the last container left.
    ops().set_indent(w, 0);
    if (d->root_tag) ops().close_element(w, d->root_tag, 1);
    if (d->root_postfix) ops().markup(w, reinterpret_cast<const ext_edit_record *>(d->root_postfix));
    // The writer's buffer must reach the stream before the stream itself is flushed and tested, or
    // a late write failure would go unnoticed.
    ops().flush(w);
    cfile *stream = ops().stream(w);
    const bool failed = ops().status(w) < 0 || cf_flush(stream) < 0 || cf_error(stream);
    if (failed) {
      rw_set_error_context(RW_SLOT_FILE, d->file_name);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_WRITE));
      result = 1;
    }
    // The partly written document goes; a device or other special file
    // named as the output stays.
    const bool remove = failed && rt_is_regular_file(d->file_name);
    // Closing can fail too; it is reported only when no write error was raised above, so the user
    // sees one message.
    if (cf_close(stream, remove ? 1 : 0) != 0 && !failed) {
      rw_set_error_context(RW_SLOT_FILE, d->file_name);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_WRITE));
      result = 1;
    }
  } else if (rwd_xml_data *parent = data_of(device, RWD_A_PARENT_DRIVER_DATA); parent && parent->writer) {
    // The stream and pending text go back before free_data destroys this writer. The 0 leaves the
    // parent's own indentation as it was.
    ops().take_over(parent->writer, w, 0);
  }
  free_data(d);
  return result;
}

// Opens the document's root element and keeps copies of its tag and postfix lines, from which
// xml_close ends the document without needing the component.
void report_start(rwd_xml_data *d, void *component) {
  const rw_xml_node *node = node_of_component(component);
  if (!node || !node->tag) return;
  char *tag = rw_strndup(node->tag, -1);
  if (!tag) return;  // rw_strndup raised "Insufficient memory available."
  rw_free(d->root_tag);
  d->root_tag = tag;
  d->root_component = component;
  void *w = d->writer;
  ops().open_element(w, tag, node->owner, 0, 1);
  ops().set_indent(w, 1);
  // The root's prefix lines go inside its element, after the start tag, whereas open_container
  // writes them before it.
  ops().markup(w, lines_of(node->owner, ED_XML_PREFIX));
  rw_free(d->root_postfix);
  d->root_postfix = copy_lines(lines_of(node->owner, ED_XML_POSTFIX));
}

void draw_text(rwd_xml_data *d, const rwd_output_object *o) {
  const auto *t = static_cast<const rwd_text_data *>(o->class_data);
  const auto *node = static_cast<const rw_xml_node *>(o->source);
  if (!t || !node || (t->attributes & RWD_ATTR_HIDDEN)) return;
  void *w = d->writer;
  const auto *e = static_cast<const fld_element *>(t->source_field);
  void *object = node->owner;
  int occurrence = 0;
  bool wrapped = false;
  if (e && e->field) {
    object = e->field;
    occurrence = edit_elem_occurrence(e);
    wrapped = (e->eflags[1] & EF1_WORD_WRAP) != 0;
    // The first occurrence writes the whole wrapped value, so the later ones, postfix lines
    // included, are skipped; otherwise the text would be repeated.
    if (wrapped && occurrence != 1) return;
  }
  ops().open_element(w, node->tag, object, occurrence, 0);
  if (node->tag) {
    if (wrapped) {
      char part[kChunk + 1];
      const int field = e->field->elems ? e->field->elems[0].number : e->number;
      for (int offset = 0;;) {
        // A part shorter than kChunk is the last: 5000 characters come as 4095 and 905. A value of
        // exactly 4095 takes a second read, which returns nothing and ends the loop.
        const int got = sm_ww_read(field, part, sizeof part, offset);
        if (got <= 0) break;
        ops().text(w, part, got);
        offset += got;
        if (got < kChunk) break;
      }
    } else if (t->text) {
      // The object's count limits the text: "abcdef" with count 3 writes "abc", and a count of 0
      // or less writes an empty element.
      const size_t n = strnlen(t->text, o->count > 0 ? static_cast<size_t>(o->count) : 0);
      ops().text(w, t->text, static_cast<int>(n));
    }
    ops().close_element(w, node->tag, 0);
  }
  ops().markup(w, lines_of(node->owner, ED_XML_POSTFIX));
}

int draw(rwd_xml_data *d, const rwd_output_object *o) {
  const auto *node = static_cast<const rw_xml_node *>(o->source);
  switch (o->flags & RWD_CLASS_MASK) {
    case RWD_CLASS_TEXT: draw_text(d, o); break;
    case RWD_CLASS_LINE: {
      const auto *l = static_cast<const rwd_line_data *>(o->class_data);
      if (!node || !l) break;
      // A box becomes an element through two of its corners: objects drawn between the top left
      // and the bottom right one land inside it.
      if (l->kind == RWD_CORNER_TOP_LEFT) open_container(d, node);
      if (l->kind == RWD_CORNER_BOTTOM_RIGHT) close_container(d, node);
      break;
    }
    case RWD_CLASS_IMAGE:
      if (node) {
        open_container(d, node);
        close_container(d, node);
      }
      break;
    default: break;
  }
  // A writer failure reaches the caller as a negative result of the draw message.
  return ops().status(d->writer);
}

}  // namespace

extern "C" int rwd_xml_driver(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_OPEN: return argument ? xml_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return xml_close(device, static_cast<rwd_driver_context *>(argument));
    case RWD_MSG_Q_STRUCTURE: return 1;
    default: break;
  }
  // Open and close are answered above because the first has no record yet and the second must cope
  // without one.
  rwd_xml_data *d = data_of(device, RWD_A_DRIVER_DATA);
  if (!d || !argument) return 0;
  switch (code) {
    case RWD_MSG_DRAW: return draw(d, static_cast<const rwd_output_object *>(argument));
    case RWD_MSG_ELEMENT_START:
    case RWD_MSG_ELEMENT_END: {
      // The root component's element is written by report_start and xml_close, so its own start
      // and end messages must not write it again.
      if (argument == d->root_component) return 0;
      const rw_xml_node *node = node_of_component(argument);
      if (!node) return 0;
      if (code == RWD_MSG_ELEMENT_START) open_container(d, node);
      else close_container(d, node);
      return 0;
    }
    case RWD_MSG_REPORT_START: report_start(d, argument); return 0;
    default: return 0;
  }
}
