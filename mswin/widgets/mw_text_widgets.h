// Text widgets around the multitext control: caret and keyboard focus in
// fields, the text selection ops, and the OLE drop target that text widgets
// register. The rules that need no window (drop effect, dropped-text line
// ends, dark caret backgrounds) are plain (text_rules.cpp) and tested on
// every system.
#pragma once

#include <cstddef>
#include <cstdint>

struct pi_text_selection;
struct mw_field_binding;
struct mw_field_rec;

extern "C" {

// ---- plain rules ----
// OLE's DROPEFFECT values and key-state bits, for the plain code.
enum : uint32_t { MW_DROP_NONE = 0, MW_DROP_COPY = 1, MW_DROP_MOVE = 2, MW_KEY_CONTROL = 0x8 };
// The effect of a drag over a text field: none without a data object, when
// neither copy nor move is allowed or when the field is entry-protected;
// copy with Ctrl down or move not allowed; else move.
uint32_t mw_drop_effect_rule(int has_data, int entry_protected, uint32_t key_state, uint32_t allowed);
// The effect a drop answers once the paste has run: `taken` of `total`
// characters reached the field. All of them keeps the effect; some of them
// make a move a copy (the source must keep its text); none is no drop.
uint32_t mw_drop_effect_after_paste(uint32_t effect, int taken, int total);
// Dropped text into `out` (room for n + 1): carriage return and line feed
// pairs become the line feed; any other carriage return stays with the
// character after it copied unchanged; one at the very end is dropped; the
// text ends at n or at a NUL. The length written comes back.
size_t mw_drop_text_copy(const char *text, size_t n, char *out);
// Characters of a dropped text (its length as the field gets it, in *total)
// that a field with `room` free characters takes: a word-wrapped field up to
// its room, another only from the first line, whose line end counts when it
// ends the text.
int mw_drop_text_taken(const char *text, size_t n, int word_wrapped, int room, int *total);
// A background dark enough for an inverted caret (HLS on 0-240): lightness
// below 90, or below 128 with a hue below 30 or above 210.
int mw_caret_dark_background(uint32_t rgb);

// ---- the text widgets (multi-line and single-line kinds) ----
// Kind functions of the widget-kind table.
int wc_text_style_multi(mw_field_binding *binding, void **param, uint32_t *style, int *size);
int wc_text_style_single(mw_field_binding *binding, void **param, uint32_t *style, int *size);
int wc_text_init_multi(mw_field_rec *field, int creating);
int wc_text_init_single(mw_field_rec *field, int creating);
int mw_text_lines_changed(mw_field_rec *field, int occurrence, int count);
int wc_text_first_visible_line(mw_field_rec *field);
int wc_text_replace_range(mw_field_rec *field, int kind, const char *text, int first, int last, int occurrence);
int wc_text_scroll(mw_field_rec *field, int top);
int wc_text_show_column(mw_field_rec *field, int column);
int wc_text_caret_to_edge(mw_field_rec *field, int right_justified);

// ---- caret and focus ----
int mw_caret_create(void *brush, uint32_t colour, void *window, int width, int height);
// Unless keep: anchor and caret at (column, line), then scrolled into view.
void mw_select_at(void *window, int line, int column, int keep);
// 1 when the window or one of its ancestors belongs to the calling thread.
int mw_window_in_thread(void *window);
// The caret bitmap of the last mw_caret_create (null: a plain caret).
void *mw_caret_bitmap(void);

// ---- selection ----
// Op 0x203: 1 when the widget has a non-empty selection; start and end filled.
int wc_get_selection(pi_text_selection *selection);

// ---- OLE drop target ----
// Registers a text widget's window with the one drop target object (made on
// first use and kept locked); RegisterDragDrop's HRESULT (E_INVALIDARG
// without a window, E_FAIL without OLE or memory).
long ole_register_drop_target(void *window);
// Takes a widget's window off the drop target (at its destruction).
int mw_revoke_drop_window(void *window);
// Unlocks the shared drop target and lets it go, when it exists (OLE shutdown).
void ole_revoke_drop_target(void);
// The drop target object as an IDropTarget * (made when missing; null
// without memory). Tests drive it directly.
void *mw_drop_target(void);

}  // extern "C"
