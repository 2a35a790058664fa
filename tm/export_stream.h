// The byte stream of TM export and import: letters, integers and texts.
#pragma once

#include <string>

#include "tm/export.h"
#include "tm/tm_records.h"

namespace fw::tm::xport {

struct Out {
  void *handle;
  tm_writer_fn writer;
  void bytes(const char *p, int n) {
    if (n > 0) writer(handle, p, n);
  }
  void letter(char c) { bytes(&c, 1); }
  void lf() { letter('\n'); }
  void integer(long v) {
    std::string s = encode_int(v);
    bytes(s.data(), int(s.size()));
  }
  void text(const char *t) {
    if (!t) {
      integer(-1);
      return;
    }
    const int n = int(std::char_traits<char>::length(t));
    integer(n);
    bytes(t, n);
  }
};

struct In {
  void *handle;
  tm_reader_fn reader;
  int pushed = -2;  // a letter put back, -2 none
  int byte() {
    if (pushed != -2) {
      const int c = pushed;
      pushed = -2;
      return c;
    }
    char c;
    return reader(handle, &c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
  }
  void unread(int c) { pushed = c; }
  // One letter; -1 past the end.
  int letter() { return byte(); }
  bool lf() { return byte() == '\n'; }
  long integer();
  // A text; a length below 1 reads as empty. False past the end.
  bool text(std::string *out);
};

// A table view's body; 0 or -1.
int export_body(Out &out, tm_tv_info *record, int all);
int import_body(In &in, tm_tv_info *record);

}  // namespace fw::tm::xport
