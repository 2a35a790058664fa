// Colon expansion of texts that embed field and variable references.
#pragma once

extern "C" {
// Expands up to `count` colons (negative: all) of `text` from `start` on,
// with the context field and occurrence; 0 or a message number. `*out` gets a
// new heap text, or null when the text needed no change.
int edit_colon_expand(char **out, const char *text, int field_no, int occ, int count,
                      int start);
}
