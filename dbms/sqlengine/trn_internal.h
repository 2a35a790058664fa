// Built-in SQL engine: records and services shared inside the engine.
#pragma once

#include <cstdint>
#include <cstdio>

#include "dbms/engine_memory.h"
#include "dbms/sqlengine/trn.h"

constexpr int TRN_NAME_LEN = 32;  // names keep 32 characters
// The deepest a statement may nest (parentheses, NOTs, subqueries, operator
// trees): every walk of a statement recurses at most this far, well within
// the stack of any thread the engine runs on. Deeper is error 49.
constexpr int TRN_MAX_NESTING = 256;

// ---------------------------------------------------------------- lists
// Lists are {count, first, last}; elements carry their own next link.
template <typename T>
struct trn_list {
  int32_t count;
  T *first;
  T *last;
  void append(T *e) {
    e->next = nullptr;
    if (last) last->next = e; else first = e;
    last = e;
    ++count;
  }
  void clear() { count = 0; first = last = nullptr; }
};

// ---------------------------------------------------------------- pools
struct trn_block {  // header in front of every pool allocation
  uint32_t magic;
  trn_block *next;
  trn_block *prev;  // the pool head itself for the first block
};
struct trn_pool {  // shaped like a block header; next is the first block
  trn_block head;
};
constexpr uint32_t TRN_BLOCK_MAGIC = 1234567;

void trn_pool_push(trn_pool *pool);
void trn_pool_pop();
void *trn_mem_alloc(size_t size);
int trn_mem_free(void *p);
void trn_pool_free(trn_pool *pool);
void trn_pool_clear_current();

char *trn_strncpy(char *dst, const char *src, int size);
void trn_memcpy(void *dst, const void *src, int length);
int trn_strcmp(const char *a, const char *b);
int trn_stricmp(const char *a, const char *b);
int trn_tolower(int c);
void trn_strlower(char *s);
char *trn_strdup(const char *s);

// Pools, parser and files allocate through the database manager's engine
// allocator; a null result is out of memory.
inline void *trn_eng_alloc(size_t size) { return eng_mem_alloc(size); }
inline void trn_eng_free(void *p) { eng_mem_free(p); }

// ---------------------------------------------------------------- values
struct trn_value {
  int32_t type;    // 101-108, -1 no type
  int32_t length;
  union {
    int32_t i;
    float f;
    double d;
    void *p;  // trn_calendar* for 105, char* for 106
  } u;
};

inline bool trn_value_null_like(const trn_value *v) {
  return !v || v->type == 107 || v->type == 108 || v->type == -1;  // NULL, unset, no type
}
int trn_value_convert(trn_value *target, const trn_value *source);
int trn_date_parse(const char *text, trn_calendar *out);
void trn_bind_host_value(trn_value *out, const trn_host_item *item);
void trn_fill_host_item(trn_host_item *item, const trn_value *v);

// ---------------------------------------------------------------- columns
struct trn_column_item {
  char name[36];
  int32_t type;
  int32_t length;
  int16_t indicator;   // 0 value present, -1 NULL
  int32_t direction;   // 1 asc, -1 desc, 0 not a key
  int32_t position;    // rank among the sort keys
  void *value;
  int16_t not_null;
};
struct trn_item_list {
  int32_t count;
  trn_column_item *items;
};

// ---------------------------------------------------------------- storage records
// Table descriptor (filled from the catalog by the storage layer).
struct trn_page_buffer;
struct trn_table {
  trn_table *next, *prev;
  trn_database *db;
  trn_page_buffer *page;
  char name[33];
  int16_t ttype;       // 0 catalog, 1 user, 2 temporary; +4 read-only
  int32_t seek_field;  // file offset of the systabs seek field
  int32_t first_page;
  int32_t insert_hint;
  int32_t ncols;
  trn_column_item *cols;
  int32_t row_len;     // length of a row image once worked out, else 0
  int8_t catalog;      // its name: 0 not looked at yet, 1 a user name, 2 a catalog name
};

typedef int (*trn_key_cmp)(const unsigned char *a, const unsigned char *b, int width);
struct trn_sort_key {
  trn_key_cmp cmp;
  int32_t offset;     // of the value in the row image
  int32_t width;
  int32_t direction;  // 1, -1, 0
};
struct trn_current_row {
  trn_current_row *next;
  int32_t offset;
  int32_t length;  // 0 = no current row
  unsigned char *image;
};
struct trn_saved_pos;  // a remembered cursor position (external_sort.h)
// Which item of a list each column of a table goes to or comes from, found
// by name once for the list (the names of a list's items are fixed once it
// is built). Kept by a cursor for the last list it read into or wrote from.
struct trn_column_map {
  const trn_item_list *list;     // the list, its items and count when found
  const trn_column_item *items;
  int32_t count;
  int16_t *index;                // per column: the item's index, -1 none
};
struct trn_cursor {
  trn_cursor *next, *prev;
  FILE *stream;
  trn_table *table;
  int32_t sorted_first;   // first page of the sorted row list, 0 none
  int32_t page;
  int32_t consumed;
  int32_t slot_count;
  trn_current_row *row;
  trn_saved_pos *saved;
  int32_t nsort;
  trn_sort_key *keys;
  trn_column_map out_map;  // fetch targets
  trn_column_map in_map;   // insert and update values
};

struct trn_page_cache;
struct trn_database {
  trn_database *next;
  int read_only;
  FILE *stream;
  FILE *journal;
  int32_t tx_begin;
  int32_t stmt_begin;
  char *path;
  // Sharing the file with other processes and connections (db_lock.cpp).
  char *journal_path;  // the "j1" name; every writer appends to this file
  int lock;            // RT_LOCK_NONE, _SHARED or _EXCLUSIVE held on the database file
  int writing;         // the transaction has journal records: it keeps the exclusive lock
  int dropped;         // the transaction dropped a table: no page is taken from the free list
  int unsynced;        // journal records not yet committed to the disk
  int recovering;      // an undo of another's journal writes straight into the file
  int no_lock;         // the scratch database: private to the process
  long own_end;        // journal end after this connection's last record, -1 unknown
  long seen_end;       // journal end when the cached descriptors were last known good
  FILE *queue;         // the file whose byte locks queue the waiters for the lock, once opened
  uint32_t ticket;     // this connection's place in that queue, while `ticket_kept`
  int ticket_kept;     // served, its place is kept until the lock its statement needs is held
  int keep_ticket;     // the statement being prepared writes: its place is kept for its execute
  // Input and output (page_cache.cpp, journal.cpp).
  trn_page_cache *cache;   // the file's pages in memory, once the database is open
  unsigned char *jbuf;     // journal records not yet handed to the file
  int jlen;                // bytes in jbuf
  long jend;               // journal end, records in jbuf included; -1 unknown
};

// Catalog lookups used by name resolution (both set the engine error).
int trn_table_ncols(trn_database *db, const char *name);
int trn_table_describe(trn_database *db, const char *name, trn_item_list *out);

// ---------------------------------------------------------------- parse tree
enum trn_node_kind {
  TK_LITERAL = 416, TK_OPERATOR = 427, TK_SUBQ_TEST = 380, TK_SUBQ_TEST2 = 376,
  TK_IN_LIST = 409, TK_SCALAR_SUBQ = 432, TK_AGGREGATE = 375, TK_HOSTVAR = 386,
  TK_COLREF = 388,
  // operator codes
  OP_OR = 424, OP_AND = 379, OP_NOT = 423, OP_EQ = 405, OP_NE = 421, OP_GT = 408,
  OP_LT = 417, OP_LE = 413, OP_GE = 407, OP_BETWEEN = 385, OP_LIKE = 414,
  OP_ISNULL = 412, OP_EXISTS = 406, OP_ADD = 374, OP_SUB = 431, OP_MUL = 420,
  OP_DIV = 401, OP_UPLUS = 439, OP_UMINUS = 438,
  // aggregate functions
  AG_AVG = 384, AG_MAX = 418, AG_MIN = 419, AG_SUM = 433, AG_COUNT = 391, AG_COUNT_STAR = 392,
  // query expressions
  QK_SPEC = 429, QK_UNION = 437,
  // table elements
  TE_COLUMN = 387, TE_CONSTRAINT = 390,
  // statement bodies
  SK_CREATE_DB = 393, SK_DROP_DB = 402, SK_DROP_TABLE = 403, SK_CREATE_TABLE = 394,
  SK_DELETE = 398, SK_INSERT = 410, SK_UPDATE = 442, SK_SELECT = 430,
};

struct trn_expr {
  int32_t kind;
  trn_expr *next;
  void *payload;
  int32_t height;  // 1 for a leaf; 1 + the highest argument or subquery
};
using trn_expr_list = trn_list<trn_expr>;

struct trn_query_spec;
struct trn_query_block;
struct trn_binding;

struct trn_operation {
  int32_t op;
  int32_t count;
  trn_expr *args[3];
};
struct trn_subquery_test {
  int32_t op;
  int32_t all;
  trn_expr *left;
  trn_query_spec *query;
};
struct trn_in_list {
  trn_expr *left;
  trn_expr_list values;
};
struct trn_aggregate {
  trn_aggregate *next;
  trn_expr *arg;
  int32_t func;
  int32_t distinct;
  int32_t count;        // evaluation state
  trn_value result;
  int64_t wide_total;   // integer SUM and AVG: the running total, range-checked only when finished
  void *distinct_state;
};
struct trn_host_var {
  trn_host_var *next;
  char name[33];
  trn_value value;
};
struct trn_colref {
  trn_colref *next;
  char name[33];
  char qualifier[33];
  trn_binding *binding;
  int32_t local;
  int32_t group_by;
  int32_t listed;  // already in its block's list
};
struct trn_table_ref {
  trn_table_ref *next;
  char name[33];
  int32_t ncols;
  trn_item_list items;
};
struct trn_binding {
  trn_binding *next;
  trn_column_item *item;
  trn_column_item *group_copy;  // the group's value of a GROUP BY column
  int32_t group_by;
  int32_t not_available;
  int32_t group_saved;          // group_copy holds the current group's value
  int32_t used;                 // some column reference reads it
  trn_binding *source;          // a grouping-table column: the FROM item's binding it carries
};
struct trn_from_item {
  trn_from_item *next;  // next inner item
  trn_from_item *prev;  // next outer item
  char corr[33];
  trn_table_ref *table;
  trn_list<trn_binding> bindings;
  trn_item_list output;
  trn_cursor *cursor;
  int32_t sort_keys;
  // grouping state (trn_saved_pos records of the cursor)
  trn_saved_pos *group_start;   // where the current group starts
  trn_saved_pos *look_ahead;    // just before the first row of the next group
  int32_t at_group_start;       // the last group fetch began at the group start
  int32_t end_of_table;         // the look-ahead stands at the end of the table
};
struct trn_query_block {
  trn_query_block *next;
  trn_query_block *enclosing;
  trn_list<trn_aggregate> aggregates;
  trn_list<trn_from_item> from;
  trn_list<trn_colref> colrefs;
  trn_query_spec *spec;
  int32_t correlated;  // it or a block inside it reads a column of an enclosing block
};
struct trn_query_spec {
  int32_t height;  // 1 + the highest of its select list, WHERE and HAVING
  int32_t distinct;
  int32_t star;  // select list is "*"
  trn_expr_list select;
  trn_expr *where;
  trn_expr *having;
  trn_query_block *block;
  trn_item_list result;
  trn_item_list previous_row;
  trn_from_item *current_from;
  int32_t rows;
  trn_cursor *distinct_table;
  // Run state of grouping: joined rows go through a table sorted by the
  // GROUP BY columns (and a DISTINCT aggregate's column), so that every
  // group arrives whole whatever order the join delivers its rows in; the
  // group walk then runs over that table as its one table node.
  int32_t grouped;              // rows are grouped through group_table
  trn_item_list group_items;    // its columns; values shared with the FROM items
  trn_from_item *group_node;    // the table node over group_table
  trn_cursor *group_table;
  int32_t finished;             // no further row
  int32_t started;              // the join has begun (current_from is valid)
  trn_item_list distinct_items; // result columns as keys of the DISTINCT table
  int32_t have_previous;        // previous_row holds the last DISTINCT row
  struct trn_subquery_cache *cache;  // its values, when run as a subquery of no outer row
  // Reading its one FROM table where it stands, not through a filtered copy
  // (a SELECT that takes all its rows while it executes, see trn_query_copies).
  int32_t in_place;
  int32_t taken_early;          // a plain aggregate's rows were taken as it opened
  int32_t early_rc;             // and what the first fetch then answers (an aggregate's fault)
};
struct trn_query_expr {
  int32_t height;
  int32_t kind;  // 429 or 437
  int32_t distinct;
  trn_query_spec *spec;
  trn_query_expr *left, *right;
};
struct trn_sort_item {
  trn_sort_item *next;
  int32_t ascending;
  int32_t column;  // 1-based, 0 when a column reference is given
  trn_colref *ref;
};
struct trn_name {
  trn_name *next;
  char name[33];
};
using trn_name_list = trn_list<trn_name>;
struct trn_constraint {
  int32_t kind;  // 1 check, 2 foreign, 3 not null, 4 primary, 5 unique
  trn_constraint *next;
  trn_name_list columns;       // own columns (4, 5, 2)
  char ref_table[33];          // 2
  trn_name_list ref_columns;   // 2
  int32_t has_ref_list;        // 2
  int32_t *positions;          // own column positions, filled by the checks
};
using trn_constraint_list = trn_list<trn_constraint>;
struct trn_column_def {
  trn_column_def *next;
  char name[33];
  int32_t type;
  int32_t length;
  int32_t not_null;
  trn_constraint_list constraints;
};
struct trn_assignment {
  trn_assignment *next;
  char name[33];
  trn_expr *value;
};
struct trn_stmt_body {
  int32_t kind;
  char *db_name;                        // 393, 402
  char table[33];                       // 403, 394, 398, 410, 442
  trn_item_list columns;                // 394
  trn_constraint_list constraints;      // 394
  trn_list<trn_column_def> column_defs; // 394
  trn_expr *where;                      // 398, 442
  trn_query_block *block;               // 398, 410, 442
  trn_item_list targets;                // 410, 442
  trn_name_list target_names;           // 410
  int32_t has_values;                   // 410
  trn_expr_list values;                 // 410 VALUES, 442 SET values
  trn_query_spec *query_spec;           // 410
  trn_list<trn_assignment> assignments; // 442
  trn_query_expr *query;                // 430
  trn_list<trn_sort_item> order;        // 430
  trn_item_list result;                 // 430
  trn_item_list described;              // 430
  trn_cursor *sorted;                   // 430
};

struct trn_statement {
  trn_statement *next, *prev;
  char name[33];
  trn_list<trn_host_var> hostvars;
  trn_list<trn_table_ref> tables;
  trn_list<trn_query_block> blocks;
  trn_query_block *current_block;
  trn_pool pool;
  trn_stmt_body *body;
  trn_database *db;
};

// ---------------------------------------------------------------- engine state
struct trn_sort_state;
struct trn_engine {
  int error;             // engine error code of the call in hand
  int warning;           // pending warning (16, 39)
  int32_t detail;        // internal detail of error 41
  int32_t rows;          // rows affected
  trn_statement *current;
  trn_statement *stmts;  // list of all statements
  int32_t nstmts;
  trn_pool default_pool;
  trn_pool *pools[10];   // pool stack; slot 0 is the default pool
  int depth;
  int text_turn;         // rotating conversion buffers
  char text_bufs[5][80];
  int date_text_turn;
  char date_texts[5][20];
  int cal_turn;
  trn_calendar cals[5];
  unsigned char enc[10];         // result of the last encoder
  unsigned char *row_buffer;     // 1024 bytes, shared row image
  char *tmp_name_copy;           // heap copy of the last temporary name
  int eval_partial;              // conditions evaluated in partial mode
  char error_subject[TRN_NAME_LEN + 1];  // the table or column the last error is about
  int32_t error_pos;             // offset in the statement where the parse stopped, -1 none
};
// The engine record; set up on first use. Inline: every evaluation step
// reads it.
extern trn_engine g_trn_engine;
extern bool g_trn_ready;
void trn_engine_init();
inline trn_engine &trn_state() {
  if (!g_trn_ready) trn_engine_init();
  return g_trn_engine;
}
// Clears the engine to its start state (tests use it).
void trn_engine_reset();

inline int trn_set_error(int code) { trn_state().error = code; return code; }
// Names the table or column the error about to be set is about.
void trn_set_error_subject(const char *name);
// Sets the error code and names what it is about.
inline int trn_set_error_on(int code, const char *name) {
  trn_set_error_subject(name);
  return trn_set_error(code);
}
inline int trn_error() { return trn_state().error; }
void trn_set_internal(int32_t detail);

// ---------------------------------------------------------------- messages
// Texts of the engine's messages (number TRN_MSG_BASE + code).
const char *trn_message_text(int number);

// ---------------------------------------------------------------- front end
struct trn_token_value {
  union {
    double d;
    int32_t i;
    char *s;
  };
};
struct trn_lexer;
trn_lexer *trn_lex_new(const char *text);
void trn_lex_free(trn_lexer *lx);
int trn_lex_next(trn_lexer *lx, trn_token_value *value);
// Offset in the text where the token trn_lex_next returned last begins.
size_t trn_lex_start(const trn_lexer *lx);
int trn_keyword_token(const char *word);  // 0 when not reserved

// Parses the text into the current statement: 0 accepted, 1 failed.
int trn_parse(const char *text);

// Prepare steps after the parse.
int trn_resolve_names(trn_statement *st);
// Types and sizes the result columns of every query block (again at
// execute, when host variables have their types).
int trn_type_results(trn_statement *st);
