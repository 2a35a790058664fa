// Report component trees: the Report, Format, Detail, Group, Action and
// name-item nodes that hang on a report format screen, their property store,
// walks, the big-endian record stream they are stored in, and the edits
// (copy, insert, delete) the core asks for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/engine/component_props.h"
#include "screen/objects.h"

extern "C" {

// Component kinds (the low byte of a property id).
enum rw_component_kind {
  RWC_REPORT = 1,
  RWC_FORMAT = 2,
  RWC_DETAIL = 3,  // subtype 4 Detail, 5 Instance
  RWC_GROUP = 4,
  RWC_ACTION = 5,
  RWC_NAME = 6  // a Parameter, or an Included screen
};

// Child lists, by kind; `lists` holds them in this order.
enum {
  RWL_FORMATS = 0, RWL_PARAMS = 1,                        // Report
  RWL_HEADER = 0, RWL_FOOTER = 1, RWL_DETAILS = 2,        // Format
  RWL_FIRST_DETAIL = 3,                                   // Format, derived: not owned
  RWL_ACTIONS = 0, RWL_GROUPS = 1,                        // Detail
  RWL_HEAD = 0, RWL_FOOT = 1                              // Group
};

// Where the group-break machinery keeps a Group's state between rows.
struct rw_break_state {
  uint32_t flags;
  int level;
  char *saved_value;  // owned
  char *value_text;   // owned
  int context;        // data-context handle
};

struct rw_component {
  uint32_t obj_kind;      // always OBJ_REPORT, so object-level code treats us as an object
  ext_node *ext;          // edit list (name as edit 1) and, while an XML format is open, the XML node
  scr_record *owner;      // the screen the tree belongs to; null for a loose copy
  void *xml_node;         // XML node while an XML-output format is open
  int16_t kind;           // rw_component_kind
  int16_t record_size;    // bytes of this block
  char *name;             // owned; null or empty: none
  rw_component *next;     // next sibling in the same list
  int16_t nstrings;       // size of `strings`
  int16_t nints;          // size of `ints`
  char **strings;         // owned strings, each may be null
  int *ints;
  uint32_t flags;         // bit properties; bit 17 of an Action is internal
  rw_component *lists[4];  // child lists, see RWL_*
  // Groups only.
  rw_component *prev_group;     // back link in the Detail's Group list
  rw_component *owning_detail;  // derived by the link pass
  rw_break_state brk;
};

// Bit 17 of an Action: its action string holds ":" and is colon-expanded.
enum { RWC_ACTION_COLON = 1u << 17 };

// Walk events.
enum { RWW_LEAVE = 0, RWW_ENTER = 1, RWW_GROUP_HEAD = 2, RWW_GROUP_FOOT = 3,
       RWW_PAGE_HEADER = 4, RWW_PAGE_FOOTER = 5 };

// One record of a component stream, and the size of its fixed head.
enum { RW_RECORD_HEAD = 10 };
enum {
  RWR_END = 0, RWR_REPORT = 1, RWR_NAME = 2, RWR_FORMAT = 3, RWR_GROUP = 4, RWR_DETAIL = 5,
  RWR_SELECT = 6, RWR_ACTION = 7, RWR_PROP = 8, RWR_EDITS = 9, RWR_SHARED_GROUP = 10
};
struct rw_component_record {
  int16_t type;
  int16_t value;
  uint32_t word;
  uint16_t length;
  const uint8_t *payload;  // `length` bytes; text payloads end with their 0
};

// Record source (answers 1 with a record, 0 at the end, -1 on a damaged
// stream) and sink (0, or -1 to stop).
struct rw_record_source {
  int (*next)(rw_record_source *self, rw_component_record *out);
};
struct rw_record_sink {
  int (*put)(rw_record_sink *self, const rw_component_record *record);
};

typedef int (*rw_walk_fn)(rw_component **link, int event, void *data);

rw_component *rw_component_alloc(int kind);
int rw_tree_walk(rw_component **link, rw_walk_fn visitor, void *data);
int rw_tree_stream(int direction, rw_component **link, void *source_or_sink);
int rw_tree_build(scr_record *owner, rw_component **link, const rw_component_record *records);
rw_component *rw_tree_copy(rw_component *component);
void rw_tree_free(rw_component **link);
void rw_tree_insert_after(rw_component *component, rw_component *chain);
void rw_component_delete(rw_component *component);
rw_component *rw_component_copy_to_screen(scr_record *screen, rw_component *component);
int rw_tree_find(void *object, int (*visitor)(int kind, void *component, void *data), void *data);
char *rw_component_describe(rw_component *component);

// Sets every component's owning screen (siblings included).
void rw_tree_set_owner(rw_component *tree, scr_record *owner);
// Sets the derived fields: list positions, first Details, owning Details.
void rw_tree_link_pass(rw_component **link);

// Property store; ids are index << 16 | value kind << 8 | component kind.
int rw_prop_set_str(rw_component *component, uint32_t id, const char *text);
int rw_prop_set_int(rw_component *component, uint32_t id, int value);
const char *rw_prop_get_str(rw_component *component, uint32_t id);
int rw_prop_get_int(rw_component *component, uint32_t id);
int rw_prop_copy(rw_component *from, rw_component *to, uint32_t id);

// Replaces the component's name (empty: none) and its name edit; 0 or -1.
int rw_component_set_name(rw_component *component, const char *name);

}  // extern "C"

namespace fw::report {

// Reading a component stream from bytes: the records of `bytes`. A source
// ends when no byte is left and fails when fewer than the record head remain
// or a payload runs past the end.
struct stream_reader : rw_record_source {
  const uint8_t *at;
  const uint8_t *end;
  bool failed = false;
  stream_reader(const uint8_t *bytes, size_t size);
  size_t remaining() const { return static_cast<size_t>(end - at); }
};

// Writing: the first pass (null buffer) counts the bytes, the second writes.
struct stream_writer : rw_record_sink {
  uint8_t *out;
  size_t size = 0;
  explicit stream_writer(uint8_t *buffer);
};

// The stream of a tree in one allocation (sized first); null with size 0
// for no tree; -1 when writing failed or memory ran out.
int tree_to_bytes(rw_component **link, uint8_t **bytes, size_t *size);

}  // namespace fw::report

extern "C" {
// The record source over stream bytes and the sink into a buffer (null
// buffer: only count, the size through rw_tree_stream_size); released with
// rw_tree_stream_release.
rw_record_source *rw_tree_read_stream(const uint8_t *bytes, size_t size);
rw_record_sink *rw_tree_write_stream(uint8_t *buffer);
size_t rw_tree_stream_size(rw_record_sink *sink);
void rw_tree_stream_release(void *source_or_sink);
}
