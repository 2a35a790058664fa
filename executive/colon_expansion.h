// Colon expansion of texts that embed field and variable references:
// :name, :*name (expanded again), :+name and :=name (rendered for the
// database), :(reference), and :: or \: for a literal colon.
#pragma once

struct calc_ref;

#define SM_FNUM 32776
#define SM_MISSPARENS 32890
#define SM_SHELL_VALUE 33151  // a value refused by a shell command's backquotes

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
  // number stays as it is and anything else (a single word too) becomes one
  // double-quoted string. A value can then never add code nor name a variable.
  EDIT_COLON_LITERAL = 1,
  // For statements to the database manager: plain expansion, except that a
  // value inside a quoted literal has that quote escaped by the engine's
  // rules, and the value of a numeric field outside quotes must read as a
  // number (EDIT_COLON_PLACE of the colon hook decides both), so that a
  // value cannot end a literal or add SQL where a number belongs. A value
  // elsewhere stays as it is: an application may expand a column name.
  EDIT_COLON_SQL = 2,
  // For one word of a shell command, which is then quoted whole for the
  // shell: a value inside the word's own double quotes has $, `, \ and "
  // escaped, inside its single quotes each ' becomes '\'' , so that a shell
  // reading the word again (sh -c "echo :name") takes the value as one word
  // too. A value inside backquotes, where it would be a command, must hold
  // no more than letters, digits and . , / _ + - @ : % and blanks
  // (SM_SHELL_VALUE).
  EDIT_COLON_SHELL = 3,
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

// Ops of the colon hook (the database-interface hook's numbers).
enum {
  EDIT_COLON_RENDER = 2,  // (0, edit_colon_conversion) render a :+ or := value
  // (quote, edit_colon_conversion) a plain value put into a statement inside
  // a literal opened by `quote`, or outside quotes (0): the hook replaces the
  // value as for EDIT_COLON_RENDER, or refuses it with a message number.
  EDIT_COLON_PLACE = 3,
};
typedef int (*edit_colon_hook_fn)(int op, int arg, void *data);
// Installs the database-interface hook that renders :+ and := values and
// returns the previous one; null puts back the default renderer, which makes
// each value a quoted literal with every quote doubled (and places a value
// inside a literal with its quote doubled, outside quotes as it is).
edit_colon_hook_fn edit_set_colon_hook(edit_colon_hook_fn fn);
// The default renderer (EDIT_COLON_RENDER and EDIT_COLON_PLACE).
int edit_colon_render_literal(int op, int arg, void *data);
}

#include <string>
#include <vector>

namespace fw::exe {
// The environment variable a shell command names its n-th value by (1 on).
std::string shell_value_name(size_t n);
// Colon-expands a whole shell command so that no shell ever reads a value
// as code: each value is appended to `values` and the command names it as
// its environment variable, written for the quotes open where it lands, and
// for the shell that reads the script of a "sh -c SCRIPT" (also nested) when
// it lands there. A value inside backquotes must hold no more than letters,
// digits, . , / _ + - @ : % and blanks and is put in as it stands. 0, or a
// message number (SM_SHELL_VALUE among others).
int colon_expand_shell_refs(std::string &command, int field, int occurrence, std::vector<std::string> &values);
}  // namespace fw::exe
