// The XML export: a screen's tagged objects written as a document, to a file
// or as a text.
#include "bridges/xml/xml_export.h"

#include <algorithm>
#include <cstring>

#include "bridges/exchange_state.h"
#include "bridges/xml/xml_writer.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/memory.h"
#include "foundation/streams/streams.h"
#include "screen/object_ids.h"
#include "screen/xml_utf8_data.h"

namespace {

// Turns a screen's node tree into an XML document, on disk or as a text in memory. The entry
// points all end in export_screen, which builds the tree, opens the stream, has write_document
// walk the nodes, then closes the stream and frees the writer. write_list and write_container call
// each other down the tree; leaves write field occurrences, and grids go row by row. The
// xml_writer carries the stream, the indent depth and the status through every step, and a
// negative status ends the loops over nodes, rows and occurrences.
void write_list(xml_writer *w, xml_export_node *first);

// For leaves and grid members; the object of another container need not be a field.
fld_record *field_of(const xml_export_node *n) { return static_cast<fld_record *>(n->object); }

// A word-wrapped text, whole, in chunks of at most 4,095 characters.
void write_wrapped(xml_writer *w, edit_item_ref *ref) {
  const int total = edit_ww_ref_length(ref);
  char chunk[4096];
  for (int offset = 0; offset < total;) {
    const int got = edit_ww_ref_read(ref, chunk, sizeof chunk, offset);
    if (got < 0) {
      w->status = -1;
      return;
    }
    // Without this stop a read that gives nothing would loop for ever, as offset would not move.
    if (got == 0) return;
    xml_write_escaped(w, chunk, got);
    offset += got;
  }
}

void write_value(xml_writer *w, xml_export_node *n, edit_item_ref *ref, int k) {
  fld_record *f = field_of(n);
  // Occurrences count from 1, so 0 is free to mean the whole word-wrapped text.
  if (k == 0) {
    write_wrapped(w, ref);
    return;
  }
  // A field with a UTF-8 record is written from it, not from its code set text; an empty
  // occurrence leaves the element empty.
  if (xml_utf8_record_of(f)) {
    const char *t = xml_occ_utf8_data(f, k);
    if (t && *t) xml_write_utf8_escaped(w, t, static_cast<int>(std::strlen(t)));
    return;
  }
  if (!edit_ref_occur(ref, k, REF_READ)) {
    w->status = -1;
    return;
  }
  char text[4097];
  const int length = edit_ref_read(text, ref);
  if (length > 0) xml_write_escaped(w, text, length);
}

void write_occurrence(xml_writer *w, xml_export_node *n, edit_item_ref *ref, int k) {
  xml_write_markup(w, n->prefix);
  // A node without a tag writes its prefix and postfix but no value.
  if (n->tag) {
    xml_open_element_attrs(w, n->tag, n->object, k, 0);
    write_value(w, n, ref, k);
    xml_close_element(w, n->tag, 0);
  }
  xml_write_markup(w, n->postfix);
}

// A leaf from occurrence i (0: the one its element shows); the first node of
// a field also writes the occurrences before, the last those after.
void write_leaf(xml_writer *w, xml_export_node *n, int i) {
  fld_record *f = field_of(n);
  // Adds the node's place on the screen to the scroll position: with occurrence 4 in the first
  // element, element 3 shows 4 + 3 - 1 = 6.
  if (i == 0) i = edit_elem_occurrence(&f->elems[0]) + n->element - 1;
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, &f->elems[0], i, REF_READ)) {
    w->status = -1;
    return;
  }
  if (n->klass & XN_FIRST) {
    if (edit_ww_ref_length(&ref) >= 0) {
      write_occurrence(w, n, &ref, 0);
      edit_ref_free(&ref, 0);
      return;
    }
    // With elements showing 4 to 6 of 10 occurrences, the first node writes 1 to 4, the middle one
    // 5 and the last 6 to 10, so each comes once and in order.
    for (int k = 1; k < i && w->status >= 0; ++k) write_occurrence(w, n, &ref, k);
  }
  write_occurrence(w, n, &ref, i);
  if (n->klass & XN_LAST) {
    xml_utf8_record *u = xml_utf8_record_of(f);
    // The UTF-8 record's own count decides when there is one, since write_value takes the texts
    // from it.
    const int last = u ? u->count : edit_fld_num_occurrences(f);
    for (int k = i + 1; k <= last && w->status >= 0; ++k) write_occurrence(w, n, &ref, k);
  }
  edit_ref_free(&ref, 0);
}

bool has_markup(const xml_export_node *n) { return n->tag || n->prefix || n->postfix; }

// A grid frame row by row: each tagged member's occurrence of the row, and on
// the first row every member.
void write_grid(xml_writer *w, xml_export_node *grid) {
  // A grid that writes nothing itself adds no indent level for its members.
  const bool indent = has_markup(grid);
  if (indent) ++w->indent;
  bool tagged = false;
  int rows = 1;
  for (xml_export_node *m = grid->first_child; m; m = m->next) {
    tagged = tagged || m->tag;
    // The longest member sets the number of rows: 3 and 5 occurrences make 5 rows.
    rows = std::max(rows, edit_fld_num_occurrences(field_of(m)));
  }
  if (tagged) {
    for (int row = 1; row <= rows && w->status >= 0; ++row)
      for (xml_export_node *m = grid->first_child; m && w->status >= 0; m = m->next)
        if (m->tag || row == 1) write_leaf(w, m, row);
  } else {
    // No member has a tag, so there are no values to write and one pass over the markup is enough.
    for (xml_export_node *m = grid->first_child; m; m = m->next) {
      xml_write_markup(w, m->prefix);
      xml_write_markup(w, m->postfix);
    }
  }
  if (indent) --w->indent;
}

void write_container(xml_writer *w, xml_export_node *n) {
  xml_write_markup(w, n->prefix);
  xml_open_element(w, n->tag, n->object, 1);
  if (n->klass & XN_GRID) write_grid(w, n);
  else write_list(w, n->first_child);
  xml_close_element(w, n->tag, 1);
  xml_write_markup(w, n->postfix);
}

void write_list(xml_writer *w, xml_export_node *first) {
  if (!first) return;
  // The first node decides the indent for the whole list.
  const bool indent = has_markup(first);
  if (indent) ++w->indent;
  for (xml_export_node *n = first; n && w->status >= 0; n = n->next) {
    if (n->klass & XN_CONTAINER) write_container(w, n);
    else write_leaf(w, n, 0);
  }
  if (indent) --w->indent;
}

// Gives the first node outside any container; its siblings follow through next. With no such node
// the document holds just the root element.
xml_export_node *top_level(xml_writer *w) {
  for (int i = 0; i < w->node_count; ++i)
    if (!w->nodes[i].container) return &w->nodes[i];
  return nullptr;
}

void write_document(xml_writer *w) {
  // A root prefix takes the place of the XML declaration, so it has to bring its own if one is
  // wanted.
  if (w->root_prefix) xml_write_markup(w, w->root_prefix);
  else xml_write_declaration(w);
  xml_open_element(w, w->root_tag, w->root, 1);
  write_list(w, top_level(w));
  xml_close_element(w, w->root_tag, 1);
  xml_write_markup(w, w->root_postfix);
  xml_flush(w);
}

// The memory stream's text as a new NUL-terminated block.
char *read_back(xml_writer *w) {
  // The new block belongs to the caller. An empty stream gives an empty text, not null.
  const long size = cf_size(w->stream);
  if (size < 0 || cf_error(w->stream)) {
    w->status = -2;
    return nullptr;
  }
  char *text = static_cast<char *>(sm_fmalloc(size_t(size) + 1));
  if (!text) {
    w->status = -2;
    return nullptr;
  }
  // Writing left the position at the end of the stream.
  cf_seek(w->stream, 0, 0);
  if (size > 0 && cf_read(w->stream, text, static_cast<int>(size)) != size) {
    sm_ffree(text);
    w->status = -1;
    return nullptr;
  }
  text[size] = '\0';
  return text;
}

// Exports the screen an id names into a file (text null) or a text (*text
// set); the status.
int export_screen(int obj_id, const char *file, char **text) {
  // Cleared first, so every failing return leaves the caller with null.
  if (text) *text = nullptr;
  // A negative id is the error of a name lookup and is handed on as the status.
  if (obj_id < 0) return obj_id;
  if (!text && (!file || !*file)) return -1;
  xml_writer w;
  if (!xml_build_tree(&w, obj_id)) {
    const int status = w.status;
    xml_writer_free(&w);
    return status;
  }
  // Opened after the tree is built, so a screen that cannot be exported does not touch an existing
  // file.
  w.stream = text ? cf_open_memory() : cf_open_disk(file, CF_MODE_CREATE | CF_MODE_TEXT);
  if (!w.stream) {
    xml_writer_free(&w);
    return text ? -2 : -1;
  }
  try {
    write_document(&w);
  } catch (...) {  // memory for an attribute text
    w.status = -2;
  }
  if (!text) {
    // Write errors may show up only at the flush, so the status is settled before the close.
    if (cf_flush(w.stream) < 0 || cf_error(w.stream)) w.status = -1;
    cf_close(w.stream, w.status < 0 ? 1 : 0);
  } else {
    // Read before the close, while the memory stream still exists.
    char *result = w.status == 0 ? read_back(&w) : nullptr;
    cf_close(w.stream, 0);
    if (result) {
      auto &st = fw::bridges::exchange_state();
      // The previous text is freed only once a new one is ready, so a failed export leaves it
      // valid.
      sm_ffree(st.export_result);
      st.export_result = result;
      *text = result;
    }
  }
  const int status = w.status;
  xml_writer_free(&w);
  return status;
}

// The status is dropped; null is the only sign of failure.
char *export_text(int obj_id) {
  char *text = nullptr;
  export_screen(obj_id, nullptr, &text);
  return text;
}

}  // namespace

extern "C" {

char *sm_xml_export(void) { return export_text(PR_CURSCREEN); }
char *sm_n_xml_export(const char *name) { return export_text(sm_prop_id(name)); }
char *sm_obj_xml_export(int obj_id) { return export_text(obj_id); }
int sm_xml_export_file(const char *file) { return export_screen(PR_CURSCREEN, file, nullptr); }
// The file comes first here, while sm_n_xml_import_file takes the name first.
int sm_n_xml_export_file(const char *file, const char *name) { return export_screen(sm_prop_id(name), file, nullptr); }
int sm_obj_xml_export_file(const char *file, int obj_id) { return export_screen(obj_id, file, nullptr); }

}  // extern "C"
