// Transaction manager records: transactions, table-view runtime records,
// their column lists and the traversal lists of table views.
//
// The records are plain structs: transaction models in engine libraries see
// them only through the keys, but their field order is kept as documented.
#pragma once

#include <cstdint>

#include "screen/objects.h"

struct tm_tv_info;
struct tm_bi_node;      // before image of one occurrence
struct tm_bi_range;     // a block of fetched occurrences
struct tm_select_info;  // the collected SELECT of a table view

extern "C" {

// One transaction; the list is kept newest first and one record is current.
struct tm_transaction {
  tm_transaction *next;     // next record of the list
  char name[32];            // TM_TRAN_NAME
  tm_tv_info *tv_list;      // runtime records of its table views, in creation order
  char *save_cursor;        // TM_SAVE_CURSOR (heap)
  char root_name[32];       // TM_ROOT_NAME
  char model_name[32];      // transaction model function, found at START
  int scope;                // TM_AT_OR_BELOW
  tm_tv_info *serving_tv;   // record whose select serves the table views walked
  tm_tv_info *current_tv;   // the current table view's record
  int in_use;               // level dispatching now (1, 2, 16) | previous level << 2
  int query_action;         // TM_QUERY_ACTION
  int status;               // TM_STATUS
  int value;                // TM_VALUE
  int value2;               // TM_VALUE2
  char *buffer;             // TM_BUFFER (heap)
  int user_value;           // TM_USER_VALUE
  char *user_buffer;        // TM_USER_BUFFER (heap)
  int mode;                 // TM_CURRENT_MODE, 5 at creation
  int current_request;      // TM_CURRENT_REQUEST
  int occ_type;             // TM_OCC_TYPE
  int flags;                // TMF_* bits
  int msg;                  // TM_MSG
  char *msg_text;           // TM_MSG_TEXT (heap)
  char *command_parm;       // TM_COMMAND_PARM (heap)
  int previous_event;       // TM_PREVIOUS_EVENT
  void *screen;             // screen current when the transaction was created
  int save_count;           // TM_SAVE_COUNT
  int current_command;      // TM_CURRENT_COMMAND
  char *command_root;       // TM_COMMAND_ROOT (heap)
};

// Flag bits of a column entry.
enum {
  TMC_BOUND = 1, TMC_EXPRESSION = 2, TMC_FOREIGN = 4, TMC_NO_COLUMN = 8,
  TMC_VERSION = 0x20, TMC_IN_UPD_WHERE = 0x40, TMC_IN_DEL_WHERE = 0x80
};

// One column of a table view's statement lists.
struct tm_col_entry {
  tm_col_entry *next;
  char *column;            // database column name
  int flags;               // TMC_* bits
  char *text;              // widget name, expression or source text
  tm_tv_info *source_tv;   // table view that supplies the value (TMC_FOREIGN)
  int source_kind;         // 0 same server view, 1 captured value, 2 constant
  char *value;             // the captured value or the constant (owned)
  char *widget;            // the table view's widget for the column
  int type_class;          // 3 integer, 8 real, 256 other, 0 not computed
};

// Tracking modes of a table view's before images.
enum { TM_TRACK_IMAGES = 0, TM_TRACK_NONE = 1, TM_TRACK_VIEW = 2 };

// Function of one integer (an event) that hook functions and models are.
typedef int (*tm_level_fn)(int event);

// One table view in one transaction.
struct tm_tv_info {
  tm_tv_info *next;            // next record of the transaction, in creation order
  char name[32];               // table-view name
  char *select_cursor;         // TM_SV_SELECT_CURSOR while it serves others (heap)
  char model_name[32];         // its model property, else the transaction's model
  char hook_name[32];          // its hook-function property, else empty
  int occ;                     // TM_OCC
  int occ_count;               // TM_OCC_COUNT
  void *link;                  // link widget to the parent table view
  tm_tv_info *parent;          // the parent's record
  int parenting_occ;           // TM_PARENTING_OCC
  void *tv_object;             // the screen's table-view object
  int tracking;                // TM_TRACK_*; 1 at creation
  char *table;                 // the table property (heap)
  int updatable;               // 1 when the updatable property begins with "Y"
  tm_col_entry *select_cols;   // columns the generated SELECT reads
  tm_col_entry *insert_cols;   // columns INSERT writes
  tm_col_entry *update_cols;   // columns UPDATE writes or tests
  tm_col_entry *cond_cols;     // version and delete-where columns DELETE tests
  tm_col_entry *key_cols;      // one entry per primary-key column
  int special_cols;            // 1 insert, 2 update list has a role column; 4 conditions
  int deleted_images;          // number of deleted images
  tm_bi_range *ranges;         // fetched occurrence ranges
  tm_bi_node *images_first;    // before images
  tm_bi_node *images_last;
  tm_select_info *select_info; // statement last generated for it
  tm_tv_info *server;          // record whose select fills this one (TM_SV_NAME)
  int link_kind;               // TM_LINK: 0 when joined to the parent by a server link
  int current_occ;             // TM_CURRENT_OCC, 1 at creation
  tm_transaction *transaction; // owning transaction
  int sel_request;             // TM_SV_SEL_REQUEST
  int saved_tracking;          // -1 when none is saved
  tm_level_fn model_fn;        // installed C entry of the model, or null
  tm_level_fn hook_fn;         // installed C entry of the hook function, or null
};

// Payload of a table view's tag-7 node: its record and the transaction's
// serving record when the node was made.
struct tm_tv_node {
  ext_node node;
  tm_tv_info *record;
  tm_tv_info *serving;
};

// A traversal list of table views; iterated once, forward.
struct tm_tvlist_entry {
  tm_tvlist_entry *next;
  void *link;     // link through which the table view was reached, null at the start
  char name[32];  // table-view name
  int level;      // meaning by builder; -1 for save-order lists
};
struct tm_tvlist {
  int count;
  tm_tvlist_entry *head;
  tm_tvlist_entry *cursor;   // entry the next tm_tvlist_next returns
  tm_tvlist_entry *current;  // entry returned last, null before the first
  tm_tvlist_entry *tail;
};

}  // extern "C"
