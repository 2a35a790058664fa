// Movable memory for image data: GlobalAlloc on Windows; elsewhere a small
// block with its size and lock count in front, behind the same calls.
#include "platform/images/img_readers.h"

#ifdef _WIN32
#include <windows.h>

extern "C" {
// Fresh memory starts as zeros, so a DIB's row padding and untouched fields need no clearing by
// the readers.
img_handle img_mem_alloc(size_t size) { return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size); }
img_handle img_mem_realloc(img_handle handle, size_t size) {
  if (!handle) return img_mem_alloc(size);
  // A size of 0 is passed on as 1, so shrinking to nothing still asks for a real block.
  return GlobalReAlloc(handle, size ? size : 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
}
void *img_mem_lock(img_handle handle) { return handle ? GlobalLock(handle) : nullptr; }
void img_mem_unlock(img_handle handle) {
  if (handle) GlobalUnlock(handle);
}
size_t img_mem_size(img_handle handle) { return handle ? GlobalSize(handle) : 0; }
void img_mem_free(img_handle handle) {
  if (handle) GlobalFree(handle);
}
}  // extern "C"

#else
#include <cstdlib>
#include <cstring>

namespace {
// The handle points at this record and the bytes lie in a second allocation, so img_mem_realloc
// can move the bytes while the caller's handle stays valid.
struct Block {
  size_t size;
  int locks;
  unsigned char *data;
};
}  // namespace

extern "C" {
img_handle img_mem_alloc(size_t size) {
  auto *b = static_cast<Block *>(std::malloc(sizeof(Block)));
  if (!b) return nullptr;
  // At least one byte is requested even for size 0, so a null here can be taken as a failed
  // allocation.
  b->data = static_cast<unsigned char *>(std::calloc(size ? size : 1, 1));
  if (!b->data) {
    std::free(b);
    return nullptr;
  }
  b->size = size;
  b->locks = 0;
  return b;
}
img_handle img_mem_realloc(img_handle handle, size_t size) {
  if (!handle) return img_mem_alloc(size);
  auto *b = static_cast<Block *>(handle);
  if (b->locks) return nullptr;  // a locked block does not move
  auto *data = static_cast<unsigned char *>(std::realloc(b->data, size ? size : 1));
  if (!data) return nullptr;
  // realloc leaves added bytes undefined: growing from 10 to 16 clears bytes 10 to 15. This must
  // run before the old size is overwritten below.
  if (size > b->size) std::memset(data + b->size, 0, size - b->size);
  b->data = data;
  b->size = size;
  return b;
}
void *img_mem_lock(img_handle handle) {
  if (!handle) return nullptr;
  auto *b = static_cast<Block *>(handle);
  if (b->size == 0) return nullptr;  // as the system's empty blocks
  ++b->locks;
  return b->data;
}
void img_mem_unlock(img_handle handle) {
  // The count stops at 0, so a surplus unlock cannot make it negative and block later resizing.
  if (handle && static_cast<Block *>(handle)->locks > 0) --static_cast<Block *>(handle)->locks;
}
size_t img_mem_size(img_handle handle) { return handle ? static_cast<Block *>(handle)->size : 0; }
void img_mem_free(img_handle handle) {
  if (!handle) return;
  std::free(static_cast<Block *>(handle)->data);
  std::free(handle);
}
}  // extern "C"
#endif
