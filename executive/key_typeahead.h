// Type-ahead: a typed character selects the next field whose label or text
// matches it (its first significant character or its keyboard mnemonic), or
// the next item of a list.
#pragma once

extern "C" {
// The items of a list as type-ahead sees them: texts numbered from 1.
struct key_item_list {
  int n_items;
  const char *const *texts;  // texts[0] is item 1
};

// Results of key_typeahead_match.
enum { TA_UNIQUE = 0, TA_MANY = 0x4, TA_NONE = 0x80 };

// A candidate's text (null: skip it); *char_index is the character to
// compare, negative for the first significant character.
typedef const char *(*key_ta_candidate_fn)(int position, int occurrence, int *char_index, void *data);
// Advances to the next candidate, wrapping around.
typedef void (*key_ta_next_fn)(int *position, int *occurrence, void *data);

// Walks the candidates from (*position, *occurrence) until the walk comes
// back; the match flags, the first match through the pointers.
int key_typeahead_match(int character, int *position, int *occurrence, key_ta_candidate_fn candidate,
                        key_ta_next_fn next, void *data);
// Moves the cursor to the next field matching the key: 1 a unique match
// with occurrence 0 (the caller may activate it), -1 a match that is not
// unique or an occurrence of an array, 0 no match or no current screen.
int key_typeahead_field(int key);
// The next item of an option menu's list whose text starts with the
// character: 0 and its number through *item, -1 when none matches.
int key_typeahead_list(int character, int *item, const key_item_list *list);

// The folding mode in force: option IN_MNUFOLD, or 6 under a
// character-mode menu.
int key_typeahead_fold_mode(void);
}
