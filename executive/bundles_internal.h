// Data bundles: the list and the helpers the send and receive statements share.
#pragma once

#include <cstddef>

#include "executive/bundles.h"

namespace fw::bundles {

constexpr int kDefaultMax = 10;
constexpr size_t kItemLimit = 0x0FFFFFFF;  // bytes one item may hold

struct State {
  bnd_bundle *head = nullptr;  // newest first
  int max = 0;                 // 0: the default; negative: keep every bundle
  int last_error = 0;          // message of the last statement, 0 after success
};
State &state();

bnd_bundle *find(const char *name, bnd_bundle **prev);
bool unlink(bnd_bundle *b);
void discard(const char *name);     // unlinks and frees the bundle of that name
bnd_bundle *make(const char *name); // a new bundle, not yet linked
void link_head(bnd_bundle *b);      // links at the head and trims the list
void trim();
void free_bundle(bnd_bundle *b);
bnd_item *add_item(bnd_bundle *b);
bnd_item *item_at(bnd_bundle *b, int n);
// Appends one occurrence of n bytes; 0 or SM_MALLOC.
int append_occurrence(bnd_item *it, const char *text, size_t n);
char *occurrence(bnd_item *it, int m);

// Occurrences an item reference can hold, and the highest one that holds
// data (0 when none does).
int ref_max_occurs(const edit_item_ref *ref);
int ref_in_use(const edit_item_ref *ref);

// Writes count occurrences (NUL-terminated texts one after another) into a
// target from occurrence `first` (up to the range end, -1 none, and the
// target's maximum), then clears what the target held beyond them.
void deliver_occurrences(edit_item_ref *target, const char *text, int count, int first, int range_end);
// The receive statement's steps up to resolving its targets, which its items
// keep; 0, -1 no such bundle, else the message number.
int receive_prepare(const char *text);

}  // namespace fw::bundles
