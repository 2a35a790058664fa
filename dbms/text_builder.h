// A text built from many appends: a chain of 255-character pieces (a longer
// append gets a piece of its own). A failed allocation marks the builder,
// later appends do nothing and taking the text fails.
#pragma once

#include <cstddef>
#include <string>

namespace fw::dbms {

class TextBuilder {
 public:
  TextBuilder() = default;
  ~TextBuilder();
  TextBuilder(const TextBuilder &) = delete;
  TextBuilder &operator=(const TextBuilder &) = delete;

  void append(const char *text, size_t length);
  void append(const char *text);
  void append(const std::string &text) { append(text.data(), text.size()); }
  bool failed() const { return failed_; }
  // Joins the pieces into one allocation (sm_fmalloc) and empties the
  // chain; 0, or 32769 when an allocation failed (*out null).
  int take(char **out);

 private:
  struct Piece {
    Piece *next;
    size_t used;
    size_t size;
    char data[1];
  };
  void clear();
  Piece *head_ = nullptr;
  Piece *tail_ = nullptr;
  size_t total_ = 0;
  bool failed_ = false;
};

}  // namespace fw::dbms
