// Two small containers of the presentation layer: index tables (pools of
// fixed-size records named by small integers, for menus, menu items and
// toolbar items) and alias tables (names to values, from the driver's ini
// file: colours, fonts, DDE).
#pragma once

#include <cstdint>

extern "C" {

// One entry. In use, it sits on a chain the caller owns (next and previous);
// free, on the table's free list.
struct pi_index_node {
  pi_index_node *next;
  pi_index_node *previous;
  int32_t index;   // block b, node i: b x block size + i
  int32_t in_use;
  void *data;      // entry size bytes in its block's data area (never moved)
};

struct pi_index_table {
  int32_t block_size;   // entries per block
  int32_t entry_size;   // data bytes per entry
  int32_t block_count;
  pi_index_node **blocks;
  pi_index_node *free_list;
};

// A table with its first block, or null when out of memory.
pi_index_table *pi_index_new(int block_size, int entry_size);
// Frees the table, its blocks and their data.
void pi_index_free(pi_index_table *table);
// The data of a fresh entry and its index in *out; linked behind `after`'s
// node when given (its data pointer), else alone. Null when out of memory or
// without `out`.
void *pi_index_alloc(pi_index_table *table, void *after, int *out);
// The entry's data; null beyond the blocks or for a free entry.
void *pi_index_get(pi_index_table *table, int index);
// Unlinks the entry and puts it at the head of the free list; nothing for an
// index that is negative, beyond the blocks or free.
void pi_index_release(pi_index_table *table, int index);
// The data of the next entry in use after *index, in index order, its index
// in *index; at the end *index becomes block size x block count and null
// comes back. Start with -1.
void *pi_index_next(pi_index_table *table, int *index);

struct pi_alias_row {
  char *name;   // the driver's texts, given back through it
  char *value;
};
struct pi_alias_table {
  int32_t count;
  pi_alias_row *rows;  // sorted by name in byte order
};

// The table of alias list 0 (colours), 1 (fonts) or 2 (DDE); null when the
// driver has none, it is empty, or memory runs out. (The function shares the
// record's name: write "struct pi_alias_table" for the type.)
struct pi_alias_table *pi_alias_table(int list);
// The name's value; the name itself when the table or name is null or the
// name has no alias.
const char *pi_alias_lookup(const char *name, const struct pi_alias_table *table);
// Gives every row back to the driver and frees the table.
void pi_alias_free(struct pi_alias_table *table);
// The font alias table that start-up built.
struct pi_alias_table *pi_get_alias_table(void);

}
