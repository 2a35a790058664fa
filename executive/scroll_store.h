// Occurrence stores of scrolling arrays.
#pragma once

struct fld_scroll_info;

extern "C" {
// Attaches and initialises the occurrence store of a field's scroll node.
void edit_scroll_store_attach(fld_scroll_info *scroll);
}
