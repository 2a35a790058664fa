// The XML writer as the report writer's XML driver reaches it (the slots of
// rwd_xml_writer_ops, filled by bridges_fill_layer_hooks).
#include <cstring>

#include "bridges/xml/xml_writer.h"
#include "foundation/memory.h"
#include "report/output/xml_driver.h"

namespace {

xml_writer *as_writer(void *w) { return static_cast<xml_writer *>(w); }

void *create(cfile *stream) {
  auto *w = static_cast<xml_writer *>(sm_fmalloc(sizeof(xml_writer)));
  if (!w) return nullptr;
  if (xml_writer_init(w) != 0) {
    sm_ffree(w);
    return nullptr;
  }
  w->stream = stream;
  return w;
}

void destroy(void *w) {
  if (!w) return;
  xml_writer_free(as_writer(w));
  sm_ffree(w);
}

int declaration(void *w) { return xml_write_declaration(as_writer(w)); }
int open_element(void *w, const char *tag, void *object, int occurrence, int newline) {
  return xml_open_element_attrs(as_writer(w), tag, object, occurrence, newline);
}
// An element the report writes on its own line ends its line also when it
// closes itself ("/>" after a start tag without a line break).
int close_element(void *writer, const char *tag, int indent) {
  xml_writer *w = as_writer(writer);
  const bool collapses = tag && w->length == w->last_start_end && !w->last_start_newline;
  if (xml_close_element(w, tag, indent) < 0) return -1;
  return collapses ? xml_write_converted(w, "\n", 1) : 0;
}
int markup(void *w, const ext_edit_record *first) { return xml_write_markup(as_writer(w), first); }
int text(void *w, const char *t, int length) { return xml_write_escaped(as_writer(w), t, length); }
int flush(void *w) { return xml_flush(as_writer(w)); }
int indent(void *w) { return as_writer(w)->indent; }
void set_indent(void *w, int value) { as_writer(w)->indent = value < 0 ? 0 : value; }
int status(void *w) { return as_writer(w)->status; }
cfile *stream(void *w) { return as_writer(w)->stream; }

void take_over(void *to_writer, void *from_writer, int with_indent) {
  xml_writer *to = as_writer(to_writer), *from = as_writer(from_writer);
  // Whatever the taker still holds goes out first, so the order stays.
  if (to->length > 0) xml_flush(to);
  const int n = from->length < to->capacity ? from->length : to->capacity;
  if (n > 0) std::memcpy(to->buffer, from->buffer, static_cast<size_t>(n));
  to->length = n;
  to->last_start_end = from->last_start_end <= n ? from->last_start_end : -1;
  to->last_start_newline = from->last_start_newline;
  to->stream = from->stream;
  if (from->status < 0) to->status = from->status;
  if (with_indent) to->indent = from->indent;
  from->length = 0;
  from->last_start_end = -1;
  from->stream = nullptr;
}

}  // namespace

extern "C" void xml_fill_report_writer_hooks(void) {
  rwd_xml_writer_hooks = rwd_xml_writer_ops{create, destroy, declaration, open_element, close_element, markup, text,
                                            flush,  indent,  set_indent,  take_over,    status,        stream};
}
