// The clipboard: field text copied as tab-separated tables (with a paste
// link when it comes from one named field) and pasted back, the driver ops
// that read the clipboard text and copy a widget's selection, and the six
// script functions. The rules and the field work are plain
// (clip_rules.cpp, clip_fields.cpp) and reach the clipboard through a
// `clip_port`, so they are tested on every system; the OLE data object
// and the port of the desktop are clipboard_win32.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "pi/pi_edit.h"

struct fld_element;
struct fld_record;

// At most this many fields take part in one copy or paste.
enum { CLIP_MAX_FIELDS = 200 };

// Where the field functions read and write the clipboard.
struct clip_port {
  // Replaces the clipboard with `n` bytes of text (CR LF line ends), with a
  // paste link naming `link` when it is given; 0, or non-zero on failure.
  int (*publish)(const char *text, size_t n, fld_element *link);
  // The clipboard's text with CR LF read as LF (clip_text_from_clipboard);
  // 0, or non-zero when there is no text or it cannot be read.
  int (*read)(std::string *out);
};

// The working record of the script functions: the listed fields, each as a
// reference to its first element, and the range.
struct clip_field_list {
  int count;                           // listed fields, at most CLIP_MAX_FIELDS
  std::vector<edit_item_ref> items;    // per field, made for its first element
  std::vector<int> in_use;             // per field, occurrences in use
  int error;                           // 0, PR_E_ARGS, PR_E_MALLOC or PR_E_ERROR
  int word_wrap;                       // 1: the list is one word-wrapped field
  pi_text_selection range;             // rows (table) or offsets [start, end) (word wrap)
};

// ---- text rules ----
// Clipboard text as the engine reads it: up to a NUL or n bytes; CR LF
// becomes LF, any other CR stays, a CR at the very end is dropped.
std::string clip_text_from_clipboard(const char *text, size_t n);
// Every LF written as CR LF.
std::string clip_text_to_clipboard(const char *text, size_t n);
// The names of a field list: white space skipped; a name in double, single
// or back quotes runs to the matching quote (quotes removed), another to
// white space, a comma or a closing parenthesis; one comma after a name is
// skipped. False when a quote is not closed.
bool clip_split_names(const char *list, std::vector<std::string> *names);
// A table of rows of cells: each cell followed by TAB, the row's last TAB
// made CR LF.
std::string clip_table_text(const std::vector<std::vector<std::string>> &rows);
// Clipboard text (LF line ends) split into lines of cells at LF and TAB. A
// text that ends with a line break has no further, empty line.
std::vector<std::vector<std::string>> clip_table_lines(const std::string &text);
// Where the caret goes when `pasted` characters replace [start, end) of a
// word-wrapped text: kept before the span, to its start inside it, moved
// with the text after it.
int clip_wrap_caret(int caret, int start, int end, int pasted);

// ---- the field functions ----
// Builds the list of `names` with the range of first and last (from 1;
// last 0: to the end). The list's error is also the result.
int clip_field_list_parse(clip_field_list *list, const char *names, int first, int last, int for_paste);
void clip_field_list_free(clip_field_list *list);
// The table of the list's rows, or the word-wrapped field's text between
// the offsets (CR LF line ends); 0 or PR_E_ERROR.
int clip_field_list_text(clip_field_list *list, std::string *out);
int clip_copy_fields(const char *names, int first, int last, const clip_port *port);
int clip_paste_fields(const char *names, int first, int last, const clip_port *port);
// The "Link" block of an element's field: application, screen file name
// without its directory, field name, each ended by a NUL, and one NUL
// more; empty when the field has no name.
std::string clip_link_block(fld_element *element);
// The text of a widget's selection as op 0x202 copies it (CR LF between the
// lines of an all-occurrence widget); 0, or -1 without a field.
int clip_selection_text(const pi_text_selection *selection, std::string *out);


// ---- the desktop's clipboard (clipboard_win32.cpp) ----
extern "C" {
// Op 0x0200: the clipboard's text into the record's text pointer (a new
// buffer, line separator "\n"); 0, -10 without text, -1 without memory.
int clip_get_text(void *selection, int arg);
// Op 0x0202: the widget's selected text onto the clipboard; 0, -10
// without memory, 1 when the clipboard refuses it.
int clip_copy_selection(void *selection, int arg);
// The script functions: a field list (names, a grid or a synchronised
// group), with a first and last occurrence (characters of a word-wrapped
// field) from 1, last 0 to the end.
int sm_n_PiMwCopyToClipboard(const char *names);
int sm_i_PiMwCopyToClipboard(const char *names, int first);
int sm_ii_PiMwCopyToClipboard(const char *names, int first, int last);
int sm_n_PiMwPasteFromClipboard(const char *names);
int sm_i_PiMwPasteFromClipboard(const char *names, int first);
int sm_ii_PiMwPasteFromClipboard(const char *names, int first, int last);
// The registered "Link" format of paste links (the DDE client reads it).
unsigned clip_link_format(void);
}
