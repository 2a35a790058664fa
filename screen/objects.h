// Screen objects and extension records.
//
// A screen is held as plain records: the screen, its fields (one element per
// onscreen occurrence), groups, display texts, boxes, table views and
// synchronised-array groups. Every record starts with the same header
// {kind, ext, screen}; optional parts hang on a chain of tagged extension
// nodes whose first node (the head, tag 1) keeps direct slots for the tags
// looked up most often.
#pragma once

#include <cstddef>
#include <cstdint>

struct ext_node;
struct scr_record;
struct fld_record;
struct grp_record;
struct grp_sync;
struct obj_table_view;

// Object kinds: the first word of every record.
enum obj_kind : uint32_t {
  OBJ_SCREEN = 0,
  OBJ_GROUP = 1,
  OBJ_FIELD = 2,
  OBJ_TEXT = 3,
  OBJ_BOX = 4,
  OBJ_MAIL = 5,
  OBJ_TVIEW = 6,
  OBJ_FIELD_BY_ID = 7,  // a field named through the id API; copy and delete treat it as 2
  OBJ_SYNC = 8,
  OBJ_REPORT = 9,
  OBJ_APPLICATION = 10,
  OBJ_LISTING = 12,         // an object listing
  OBJ_COM_AUTOMATION = 13,  // one automation interface of a COM object or ActiveX control
  OBJ_COM_SERVER = 14,      // a COM object the application created or attached to
  OBJ_JAVA = 16,            // a Java, EJB or JCo object
  OBJ_FRAMESET = 17,
  OBJ_PANE = 18
};

// Extension tags with a meaning to the object model and its neighbours.
enum {
  EXT_HEAD = 1,
  EXT_MENU = 9,
  EXT_XML_UTF8 = 13,
  EXT_SYNC_LIST = 16,
  EXT_WATCHERS = 21,
  EXT_COPY_WORDS = 23,
  EXT_OCC_PROP = 25,
  EXT_RW_FONT = 26,
  EXT_SHIFT = 256,
  EXT_SCROLL = 257,
  EXT_GROUP_LINK = 258,
  EXT_EDITS = 259,
  EXT_TVIEW = 261,
  EXT_GRID = 263,
  EXT_LISTBOX = 264,
  EXT_IDS = 265,
  EXT_TAB_MEMBER = 266
};

extern "C" {

// One node of an extension chain; the tag's payload follows the two words.
struct ext_node {
  int16_t tag;
  ext_node *next;
};

// The first node of every chain: direct slots for tags 4..31 and 256..266.
enum { EXT_SLOTS_LOW = 28, EXT_SLOTS_HIGH = 11 };
struct ext_head {
  ext_node node;  // tag 1
  ext_node *slots[EXT_SLOTS_LOW + EXT_SLOTS_HIGH];
};

// The common header; every object record begins with these three fields.
struct obj_header {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
};

// What walk callbacks and geometry helpers pass around.
struct obj_ref {
  int16_t kind;
  void *object;
};

// Fourth element flag byte, as the object model uses it.
enum {
  EF3_REPAINT = 0x10,
  EF3_ATTR_CACHED = 0x20,
  EF3_SHOWN_COMPUTED = 0x40,
  EF3_COVERED = 0x80
};

struct fld_element {
  uint8_t row;
  uint8_t col;
  uint8_t spare[2];
  uint32_t shown_attr;
  char *text;  // length (or shift length) characters and a NUL
  uint8_t eflags[4];
  int32_t number;  // 1-based index in the screen's element table
  uint32_t attr;
  uint32_t override_attr;  // 0: none
  fld_record *field;
};

// fld_record tag_bits: bit (tag & 31) for field-path tags, hidden state on top.
enum { FLD_HIDDEN_MASK = 0xC000, FLD_HIDDEN = 0x8000, FLD_HIDDEN_EXTRA = 0x4000 };

// Widget types.
enum {
  WT_DATA = 0, WT_LABEL = 1, WT_TEXT = 2, WT_MULTILINE = 3, WT_PUSH = 4,
  WT_TOGGLE = 5, WT_RADIO = 6, WT_CHECK = 7, WT_OPTION = 8, WT_LIST = 9,
  WT_HSCALE = 10, WT_VSCALE = 11, WT_COMBO = 12, WT_BLOB = 13,
  WT_TAB_CARD = 15, WT_ACTIVEX = 20, WT_LINK = 21
};

// fld_record state_flags.
enum {
  FS_REDISPLAY = 0x0001,
  FS_FROM_TEMPLATE = 0x0080,
  FS_MOVING = 0x0200,
  FS_XML_IMPORT_ERROR = 0x0800,
  FS_XML_IMPORTING = 0x1000,  // the XML import stores into the field
  FS_XML_UTF8 = 0x2000        // the field keeps the UTF-8 text of its occurrences (tag 13)
};

struct fld_scroll_info;

struct fld_record {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  fld_element *elems;
  uint16_t tag_bits;
  uint8_t length;
  uint8_t n_elems;
  uint8_t widget_type;
  uint8_t editor_state[3];  // [0]: a list box's remembered selection mode bit (0x40 toggling)
  void *ldb_cache;  // local-data-block namesake, cleared when built
  int32_t ldb_stamp;
  uint16_t state_flags;
  int16_t cursor_offset;
  int32_t editor_word;      // a list box's remembered range start, 0 none
  fld_scroll_info *scroll;  // tag-257 node, null when the field does not scroll
  const void *fill_src;     // one-entry cache of a fill text built from an edit
  char *fill_text;
  int32_t fill_len;
};

// Payload of the tag-257 node of a scrolling field; the occurrence buffer
// (length bytes) follows the record.
struct fld_scroll_info {
  ext_node node;
  fld_scroll_info *ring_next;  // itself while not synchronised
  grp_sync *sync;
  int32_t store[4];  // occurrence-store state of the field value API
  int32_t top_occ;
  fld_record *field;
  int32_t max_occurs;
  uint8_t elem_flags[4];
  uint8_t scflags;  // SC_ bits below; the others are kept as read
  uint8_t incr;
  uint8_t scale_pos;   // 0 with arrows; the scale's position, 255 when none can be shown
  uint8_t ind[255];    // per column of the display: indicator state (IND_ bits)
};
enum { SC_SCALE = 0x01, SC_NO_INDICATORS = 0x08, SC_CIRCULAR = 0x20 };

// Indicator bytes of a shifting field's elements (left/right) and of a
// scrolling array's columns (above/below).
enum { IND_CELL_BEFORE = 0x10, IND_CELL_AFTER = 0x20, IND_MORE_BEFORE = 0x01, IND_MORE_AFTER = 0x02 };
enum { IND_SCALE_NONE = 255 };

// Payload of a field's tag-256 node.
struct fld_shift_info {
  ext_node node;
  uint8_t max_length;
  uint8_t offset;
  uint8_t incr;
  uint8_t flags;      // 0x01: a position scale instead of arrows
  uint8_t scale_pos;  // the scale's position, 255 when none can be shown
  uint8_t ind[255];   // per onscreen element: indicator state (IND_ bits)
};

// Payload of a member field's tag-258 node.
struct fld_group_link {
  ext_node node;
  grp_record *group;
  int32_t occurrences;
  int32_t sel_first, sel_last;  // range of the selected occurrences; both 0 when none is known
};

// Payload of a member field's tag-261 node.
struct fld_tview_link {
  ext_node node;
  obj_table_view *tview;
  fld_record *next_member;
};

// Screen flags (sflags).
enum : uint32_t {
  SF_FORM = 0x1,
  SF_MENU = 0x2,
  SF_SUBMENU = 0x4,
  SF_ZOOM = 0x8,
  SF_SIBLING = 0x10,
  SF_MARKS_DOWN = 0x80,
  SF_JUST_OPENED = 0x100,
  SF_DECK_HOLD = 0x400,
  SF_SYSMENU_WIN = 0x1000,
  SF_LDB = 0x2000,
  SF_NOT_SHOWN = 0x8000,
  SF_FIXED_SIZE = 0x10000,
  SF_DIALOG = 0x20000,
  SF_NO_TITLE = 0x40000,
  SF_REDISPLAY = 0x100000,
  SF_CHANGED_WHOLE = 0x200000,
  SF_KEY_CONSUMED = 0x400000,
  SF_BOX_BACKGROUNDS = 0x4000000,
  SF_NO_PI_FORM = 0x10000000,  // the presentation layer makes no form record for it
  SF_GEOMETRY_CHANGED = 0x80000000  // a field moved or changed its elements under a presentation driver
};

struct obj_display_text;
struct obj_box;

struct scr_record {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;  // itself
  char *name;
  uint8_t window_state[4];
  uint8_t rows, cols;
  uint8_t cursor_row, cursor_col;
  int16_t win_row, win_col;
  uint32_t n_elems;
  uint32_t n_groups;  // slot 0 never used
  fld_element **elem_table;
  grp_record **group_table;
  fld_element *cur_elem;
  grp_record *cur_group;
  uint32_t sflags;
  uint8_t sflags2;
  uint32_t attr;
  uint32_t border_attr;
  int32_t name_index_count;  // -1: field-name index stale
  void *exec_state0;
  void *ctrl_table;
  void *exec_state2;
  void *module;
  void *pset;
  int32_t serial;
  int32_t group_serial;
  scr_record *next;
  scr_record *above;
  int32_t cur_elem_no;
  int32_t cur_group_no;
  int32_t cur_occ;
  obj_box *cur_grid;
  void *grid_state[2];
  obj_display_text *texts;
  obj_box *boxes;
  int32_t default_button_no, default_button_occ;
  int32_t cancel_button_no, cancel_button_occ;
  uint8_t wkind;
  uint8_t window_state2[15];
  fld_record *last_field;
  int32_t foreign_data;  // -1 when a foreign-record hook was installed as the screen was pushed
  uint8_t layout_changed;  // 1: the layout was changed at run time (the driver's own geometry is stale)
  uint8_t pi_layout_state;  // the presentation layout: 1 adjust requested, 3 laid out
  uint32_t sflags_second;   // second flag word; bit 3: passed over when choosing the active form
};

// grp_record gflags.
enum { GF_SINGLE = 0x01, GF_MARKS = 0x04, GF_EMPTYABLE = 0x10 };

struct grp_record {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  int32_t first_elem;  // element number - 1 of the first member element
  int32_t last_elem;
  int32_t index;       // slot in the group table
  uint8_t gflags;
  int32_t n_members;
  int32_t n_occurs;
};

struct obj_display_text {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  obj_display_text *next;
  uint8_t hidden;  // 3: laid over an element
  uint8_t row, col, length;
  char *text;
  uint32_t attr;
};

// obj_box bflags.
enum : uint32_t {
  BF_NO_WALK = 0x1,
  BF_VLINE = 0x8,
  BF_BOX = 0x10,
  BF_LAYOUT = 0x20,
  BF_GRID = 0x40,
  BF_GRAPH = 0x80,
  BF_DECK = 0x100,
  BF_KIND_BITS = 0x1F0 | BF_VLINE
};

struct obj_box {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  obj_box *next;
  uint32_t bflags;
  uint8_t style;
  uint8_t top, left, bottom, right;
  uint32_t attr;
};

struct obj_table_view {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  obj_table_view *next;
  fld_record *members;
};

struct grp_sync {
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
  grp_sync *next;
  fld_scroll_info *ring;  // member with the smallest element number
  int32_t rows;
  int32_t max_occurs;
  int32_t scroll_incr;
  int32_t syflags;  // 0x20 circular
};

// Payload of a screen's tag-16 node.
struct scr_sync_list {
  ext_node node;
  grp_sync *first;
};

// Payload of a screen's tag-261 node.
struct scr_tview_list {
  ext_node node;
  obj_table_view *first;
  void *spare;
};

// Extension chain. `chain` is the address of an object's ext field.
ext_node *ext_new(int tag, size_t size);
ext_node *ext_find(ext_node *const *chain, int tag);
ext_node *ext_add(ext_node **chain, ext_node *node);
ext_node *ext_remove(ext_node **chain, int tag, int free_it);
ext_node *fld_ext_add(fld_record *field, ext_node *node);
ext_node *fld_ext_remove(fld_record *field, int tag, int free_it);
ext_node *ext_get_or_add(void *object, int tag, size_t size);
void ext_free_chain(ext_node *node);
ext_node *ext_occ_node_unlink(void *object, int32_t key);
void ext_occ_nodes_free(void *object);
ext_node **obj_ext_list(obj_ref ref);
// The chain address of any object record (through its header).
ext_node **obj_ext_of(void *object);

// Objects.
void *obj_new(uint32_t kind, scr_record *screen);
void obj_teardown(void *object);

// Destroy watchers: the callback gets {code 2, object} when the object goes.
struct obj_destroy_event {
  int code;
  void *object;
};
typedef void (*obj_watch_fn)(obj_destroy_event *event, void *data);
struct obj_watcher;
obj_watcher *obj_watch_destroy(void *object, obj_watch_fn callback, void *data);
void obj_watch_cancel(obj_watcher *watcher);
void obj_watch_fire(void *object);

// Walks.
typedef int (*obj_walk_fn)(int kind, void *object, void *data);
int scr_walk(scr_record *screen, obj_walk_fn callback, void *data);
int scr_walk_boxes(scr_record *screen, obj_walk_fn callback, void *data);

// Names (an object's name is its edit 1).
const char *obj_name(void *object);
void *obj_find_by_name(const char *name, scr_record *screen, uint32_t *kind_out);
int obj_name_exists(const char *name, scr_record *screen);
char *obj_default_name(scr_record *screen, const char *prefix);
int obj_name_check(const char *text, const char **rest);
fld_record *fld_by_name(const char *name, scr_record *screen);
// Index of the first group named exactly `name` (from 1), 0 when none.
int rt_group_index(const char *name, scr_record *screen);
grp_record *rt_group_by_name(const char *name, scr_record *screen);

// The field that owns element number n (1-based) of a screen, or null.
fld_record *scr_field_of_elem(scr_record *screen, int n);

}  // extern "C"

// Object walk record passed to the report writer's and splitter hooks (op 10).
struct obj_walk_request {
  scr_record *screen;
  obj_walk_fn callback;
  void *data;
  int result;
};

// Name lookup record passed to those hooks (report writer op 18, splitter op 5).
struct obj_name_request {
  scr_record *screen;
  const char *name;
  void **result;
};
