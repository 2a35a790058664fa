// Line buffers: lines of output objects held before placing, and the
// shrinking of a line's blank top.
#include "report/engine/rw_linebuf.h"

#include <algorithm>

#include "report/engine/errors.h"
#include "report/engine/helpers.h"

namespace {

rw_line_buffer *buffer_of(rw_handle h) {
  return static_cast<rw_line_buffer *>(rw_handle_get(RW_H_LINEBUF, h));
}

// The marker object at the head gives append() a last node to start from, and its flags later
// carry the skip mark. If the marker cannot be made the line is freed again, so a caller gets a
// whole line or null.
rw_buffer_line *new_line(int height) {
  auto *line = static_cast<rw_buffer_line *>(rw_malloc(sizeof(rw_buffer_line)));
  if (!line) return nullptr;
  if (!(line->objects = rwd_object_new())) {
    rw_free(line);
    return nullptr;
  }
  line->objects->flags = RWD_OBJ_LINE_MARKER;
  line->height = height;
  return line;
}

// The node after the completed lines, made when missing.
rw_buffer_line *open_line(rw_line_buffer *b, int height) {
  // Walks the links rather than the nodes, so that a new line can be hooked in at the place where
  // the walk stops. With line_count 2 the walk passes two nodes and ends on the second one's next
  // link.
  rw_buffer_line **link = &b->lines;
  for (int i = 0; i < b->line_count && *link; ++i) link = &(*link)->next;
  if (!*link) *link = new_line(height);
  return *link;
}

void append(rw_buffer_line *line, rwd_output_object *object) {
  rwd_output_object *last = line->objects;
  while (last->next) last = last->next;
  last->next = object;
  object->prev = last;
  object->next = nullptr;
}

bool hidden_text(const rwd_output_object *o) {
  return (o->flags & RWD_CLASS_MASK) == RWD_CLASS_TEXT &&
         (static_cast<const rwd_text_data *>(o->class_data)->attributes & RWD_ATTR_HIDDEN);
}

// Moves the line's visible objects up over the blank space above the first
// of them; placeholders of continued widgets keep the space they hold.
int shrink(rw_buffer_line *line, int height) {
  // Works in hundredths of a cell. With a placeholder at y 0, height 30, and visible text at y
  // 150, held is 30 and top is 50; the text moves up by 20 to y 130, and a cell height of 240
  // takes 20 * 240 / 100 = 48 off the line.
  int held = 0, top = 100;  // bottom held by placeholders, top of the first visible object
  bool any = false;
  for (rwd_output_object *o = line->objects; o && held < top; o = o->next) {
    if (o->class_data) any = true;
    if (o->count <= 0) continue;
    if (o->class_data && hidden_text(o))
      held = std::max(held, std::min(100, o->y % 100 + o->height));
    else
      top = std::min(top, o->y % 100);
  }
  // A line without class data, such as a blank one, keeps its height, and so does one whose
  // placeholders reach down to the first visible object.
  if (!any || held >= top) return height;
  int cut = 0;
  for (rwd_output_object *o = line->objects; o; o = o->next) {
    if (!o->class_data || hidden_text(o)) continue;
    o->y -= top - held;
    // Cell heights may differ within a line, so the largest cut is the one taken off.
    cut = std::max(cut, (top - held) * o->cell_height / 100);
  }
  return height - cut;
}

}  // namespace

extern "C" {

rw_handle rw_linebuf_new(void) { return rw_handle_new(RW_H_LINEBUF, sizeof(rw_line_buffer)); }

int rw_linebuf_add(rw_handle h, rwd_output_object *object) {
  rw_line_buffer *b = buffer_of(h);
  if (!b || !object) return 1;
  rw_buffer_line *line = open_line(b, object->cell_height);
  if (!line) return 1;
  append(line, object);
  // Only the offset within the row counts: y 150, height 100 and cell height 240 give (50 + 100) *
  // 240 / 100 = 360.
  int bottom = (object->y % 100 + object->height) * object->cell_height / 100;
  b->max_height = std::max(b->max_height, b->total_height + bottom);
  line->height = object->cell_height;
  return 0;
}

int rw_linebuf_add_marker(rw_handle h, uint32_t flags) {
  if (!buffer_of(h)) return 1;
  rwd_output_object *o = rwd_object_new();
  if (!o) return 1;
  o->flags = flags;
  if (rw_linebuf_add(h, o) == 0) return 0;
  rw_free(o);
  return 1;
}

int rw_linebuf_end_line(rw_handle h, int justification, int indent, int *height, int skip, int shrink_it) {
  rw_line_buffer *b = buffer_of(h);
  int ht = height ? *height : 0;
  // A line without objects gets its node here, so blank lines are counted and sent like others.
  rw_buffer_line *line = b ? open_line(b, ht) : nullptr;
  if (!line) return rw_error_level();
  if (shrink_it) ht = shrink(line, ht);
  if (height) *height = ht;
  if (skip) line->objects->flags |= RWD_OBJ_SKIP_MARKER;
  line->indent = indent;
  line->justification = justification;
  line->height = ht;
  // Raising the count is what closes the line: the next open_line() walks past it.
  ++b->line_count;
  b->total_height += ht;
  b->max_height = std::max(b->max_height, b->total_height);
  return rw_error_level();
}

rw_buffer_line *rw_linebuf_first_line(rw_handle h) {
  rw_line_buffer *b = buffer_of(h);
  return b ? b->lines : nullptr;
}

int rw_linebuf_max_height(rw_handle h) {
  rw_line_buffer *b = buffer_of(h);
  return b ? b->max_height : 0;
}

int rw_linebuf_total_height(rw_handle h) {
  rw_line_buffer *b = buffer_of(h);
  return b ? b->total_height : 0;
}

int rw_linebuf_line_count(rw_handle h) {
  rw_line_buffer *b = buffer_of(h);
  return b ? b->line_count : 0;
}

void rw_linebuf_free(rw_handle h) {
  rw_line_buffer *b = buffer_of(h);
  if (!b) return;
  for (rw_buffer_line *line = b->lines; line;) {
    for (rwd_output_object *o = line->objects; o;) {
      // The link is read before the object that holds it is freed.
      rwd_output_object *next = o->next;
      rwd_object_free(o);
      rw_free(o);
      o = next;
    }
    rw_buffer_line *next = line->next;
    rw_free(line);
    line = next;
  }
  rw_handle_free(h);
}

}  // extern "C"
