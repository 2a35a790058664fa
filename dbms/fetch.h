// Result columns, the fetch loop into fields and the conversion of column
// values into screen values.
#pragma once

#include <cstdint>

#include "dbms/records.h"

extern "C" {

// dbm_type: the type code of a column value, a host variable and a field's
// data type. The low five bits are the type.
enum dbm_type_code {
  DBM_T_CHAR = 2,       // zero-terminated characters
  DBM_T_INT = 3,        // signed 32-bit
  DBM_T_UINT = 4,       // unsigned 32-bit
  DBM_T_SHORT = 5,      // signed 16-bit
  DBM_T_LONG = 6,       // signed 32-bit
  DBM_T_FLOAT = 7,      // 32-bit float
  DBM_T_DOUBLE = 8,     // 64-bit double
  DBM_T_ZONED = 9,      // zoned decimal, handled as text
  DBM_T_PACKED = 10,    // packed decimal, handled as text
  DBM_T_FIXCHAR = 11,   // exactly value_len characters, no terminator
  DBM_T_BYTE = 12,      // unsigned 8-bit
  DBM_T_HEX = 13,       // hexadecimal text (fields); binary behind bin_offset (columns)
  DBM_T_AMOUNT = 17,    // engine text that op 51 turns into display text
  DBM_T_DATE = 18,      // engine date and time, read by op 8
  DBM_T_TEXT = 19,
  DBM_T_BINARY = 20,    // bytes behind the engine's bin_offset header
  DBM_T_BLOB = 21,      // delivered into a BLOB variable by the engine
  DBM_T_MASK = 0x1f,
  DBM_T_NULLABLE = 0x20,   // the value may be null (an indicator per row)
  DBM_T_LIMIT_LEN = 0x80,  // a described character column fetched by its length
};

// Column flags.
enum { DBM_COL_NO_REPEATS = 0x1 };

// Target kinds of a column besides the item kinds of the field value API
// (kept in target.kind).
enum { DBM_TARGET_BINARY = 0xF0, DBM_TARGET_BLOB = 0xF1, DBM_TARGET_NONE = 0xFF };

// One result column or one return value. Engines read and change it in
// ops 33, 34 and 46, so the fields keep their order.
struct dbm_column {
  dbm_column *next;
  uint32_t col_flags;          // DBM_COL_*
  int32_t length;              // bytes of one value as described
  int32_t desc_type;           // dbm_type as described
  int32_t disp_width;          // display width the engine gives
  int32_t target_width;        // characters the target holds for one value; 0 no target
  int32_t fetch_type;          // dbm_type of the fetch buffer
  int32_t elem_size;           // bytes per row in the buffer; 0 no buffer
  int32_t value_len;           // bytes of data per row as bound
  char *format;                // numeric format prefix from FORMAT, or null
  void *data;                  // rows_per_fetch x elem_size bytes
  int16_t *indicators;         // one per row, negative null; null when not nullable
  void *prev_value;            // the last value placed (repeat suppression)
  edit_item_ref target;        // where values go, kind DBM_TARGET_NONE when nowhere
  uint16_t *lengths;           // data length per row (binary and hexadecimal targets)
  char name[1];                // zero-terminated, allocated as long as needed
};

// Fetch limits.
int dm_set_max_rows_per_fetch(int n);
int dm_set_max_fetches(int n);

// Describes the result columns of a cursor (keep: reuse an existing list)
// and prepares fetching. 0 or a message number.
int dbm_describe_results(dbm_cursor *cursor, int keep);
// The fetch loop: 0, DM_NO_MORE_ROWS or a message number.
int dbm_fetch_into_fields(dbm_cursor *cursor);
// Before a further page (the CONTINUE verbs): the page's occurrences of
// the targets are emptied, so a short last page leaves no older rows.
int dbm_clear_page(dbm_cursor *cursor);
// Before a further page is cleared: when its first row would come from the
// engine, asks for that row now. 53256 when there is none (the end is then
// known and nothing was cleared), 0 when it waits in the buffers for the
// fetch loop, or the engine's error.
int dbm_fetch_ahead(dbm_cursor *cursor);
// Places the return values of the current cursor's statement.
int dbm_place_return_values(void);
// Frees a column list with its buffers.
void dbm_columns_free(dbm_column *list);
// Clears every occurrence of an item.
void dbm_clear_item(edit_item_ref *ref);

// Converts rows 0 .. n-1 of a column into occurrences occ .. occ+n-1 of its
// target: 0, 32769 or an engine result.
int dbm_column_to_field(dbm_column *column, int occurrence, int n);

// Hexadecimal codec shared with binding.
void dbm_bytes_to_hex(char *buffer, int size, const unsigned char *bytes, int count);
int dbm_hex_to_bytes(unsigned char *buffer, int size, const char *text);
int dbm_hex_run(const char *text);
int dbm_is_hex(const char *text);
}
