// The piece-chain text builder.
#include "dbms/text_builder.h"

#include <cstring>

#include "foundation/memory.h"

namespace fw::dbms {

namespace {
constexpr size_t kPieceSize = 255;
}

TextBuilder::~TextBuilder() { clear(); }

void TextBuilder::clear() {
  while (head_) {
    // The link is read before its piece is freed.
    Piece *next = head_->next;
    sm_ffree(head_);
    head_ = next;
  }
  tail_ = nullptr;
  total_ = 0;
}

void TextBuilder::append(const char *text) { append(text ? text : "", text ? std::strlen(text) : 0); }

void TextBuilder::append(const char *text, size_t length) {
  if (failed_ || length == 0) return;
  // A text is not split across pieces, so the tail's leftover room stays unused when the text does
  // not fit. With 250 of 255 bytes used, an append of 10 starts a new piece.
  if (!tail_ || tail_->size - tail_->used < length) {
    const size_t size = length > kPieceSize ? length : kPieceSize;
    auto *p = static_cast<Piece *>(sm_fmalloc(sizeof(Piece) + size));
    if (!p) {
      failed_ = true;
      return;
    }
    p->next = nullptr;
    p->used = 0;
    p->size = size;
    (tail_ ? tail_->next : head_) = p;
    tail_ = p;
  }
  std::memcpy(tail_->data + tail_->used, text, length);
  tail_->used += length;
  total_ += length;
}

int TextBuilder::take(char **out) {
  *out = nullptr;
  // The extra byte is for the terminator, so a builder with no pieces yields an allocated empty
  // string, not null.
  char *text = failed_ ? nullptr : static_cast<char *>(sm_fmalloc(total_ + 1));
  if (!text) {
    clear();
    // clear() leaves the failure mark alone, so it is reset here to make the builder usable again.
    failed_ = false;
    return SM_MALLOC;
  }
  size_t at = 0;
  for (Piece *p = head_; p; p = p->next) {
    std::memcpy(text + at, p->data, p->used);
    at += p->used;
  }
  text[at] = '\0';
  clear();
  *out = text;
  return 0;
}

}  // namespace fw::dbms
