// Colon expansion of texts that embed field and variable references:
// :name, :*name (expanded again), :+name and :=name (rendered for the
// database), :(reference), and :: or \: for a literal colon.
#pragma once

struct calc_ref;

#define SM_FNUM 32776
#define SM_MISSPARENS 32890

extern "C" {
// Expands up to `count` colons (negative: all) of `text` from `start` on,
// with the context field and occurrence; 0 or a message number. `*out` gets a
// new heap text, or null when the text needed no change.
int edit_colon_expand(char **out, const char *text, int field_no, int occ, int count,
                      int start);
// The same, with the position in `text` where an error was found.
int edit_colon_expand_at(char **out, const char *text, int field_no, int occ, int count,
                         int start, const char **error_pos);

// Modes of edit_colon_expand_mode.
enum {
  EDIT_COLON_PLAIN = 0,
  // For texts that are read as code (script statements, "^" and prototyped
  // call texts): each value becomes one literal for the text's reader. Inside
  // a quoted string it has that quote and backslashes escaped; elsewhere a
  // number or a single name stays as it is and anything else becomes one
  // double-quoted string. A value can then never add code.
  EDIT_COLON_LITERAL = 1,
};
int edit_colon_expand_mode(char **out, const char *text, int field_no, int occ, int count,
                           int start, const char **error_pos, int mode);

// What the database-interface hook gets with operation 2 for a :+ or :=
// reference (the expansion record): the hook replaces lit_text and lit_len
// and sets lit_owned when it allocated the new text (sm_fmalloc). While the
// hook runs, ref_ctx->item is the resolved item (null when there is none),
// whose occurrence is the one named, or the first of a whole array.
struct edit_colon_conversion {
  char *lit_text;        // in: the value; out: the literal
  int lit_len;           // its length in bytes
  int lit_owned;         // out: 1 when lit_text must be freed
  const char *src_text;  // the value as read
  int src_len;
  const calc_ref *ref_ctx;  // the parsed reference; null for none
  int compare;           // 0 for :+, 1 for :=
};

// Ops of the colon hook.
enum { EDIT_COLON_RENDER = 2 };  // (0, edit_colon_conversion) render a :+ or := value
typedef int (*edit_colon_hook_fn)(int op, int arg, void *data);
// Installs the database-interface hook that renders :+ and := values and
// returns the previous one; null puts back the default renderer, which makes
// each value a quoted literal with every quote doubled.
edit_colon_hook_fn edit_set_colon_hook(edit_colon_hook_fn fn);
// The default renderer (EDIT_COLON_RENDER only).
int edit_colon_render_literal(int op, int arg, void *data);
}
