// The clipboard's data object and memory, shared by the clipboard and the
// text drag (Windows only; handles as plain pointers).
#pragma once

#include <cstddef>

struct fld_element;

extern "C" {

// GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT) locked: the handle, with the
// pointer in *out; null (and nothing left allocated) when it fails.
void *clip_global_alloc(size_t size, void **out);
// A data object (an IDataObject *, no reference taken yet) offering
// `count` (1 or 2) formats, each with its unlocked global memory, which
// the object owns from now on; null without memory.
void *clip_data_object_new(const unsigned *formats, void *const *memory, int count);
// Puts unlocked text memory on the clipboard, with the "Link" format when
// it comes from one named field's element (null: none). The memory is the
// clipboard's from now on, freed here when it is refused. 0, or 1 when the
// clipboard refuses it.
int clip_publish(void *text, fld_element *element);

}  // extern "C"
