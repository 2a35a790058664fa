// The shared command line of the conversion programs.
#include "tools/textcodec/tool_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/textcodec/record_text.h"

namespace fw::textcodec {

namespace {

int usage(const char *self, const char *to, const char *from) {
  std::fprintf(stderr, "usage: %s %s TEXT STORED\n       %s %s TEXT [STORED]\n", self, to,
               self, from);
  return 2;
}

int failed(const char *self, const std::string &error) {
  std::fprintf(stderr, "%s: %s\n", self, error.c_str());
  return 1;
}

}  // namespace

int tool_main(program which, int argc, char **argv) {
  const char *self = which == program::f2asc   ? "f2asc"
                     : which == program::m2asc ? "m2asc"
                                               : "bin2hex";
  const char *to = which == program::bin2hex ? "-cf" : "-af";
  const char *from = which == program::bin2hex ? "-xf" : "-bf";
  if (argc < 3) return usage(self, to, from);
  std::string error;
  std::string text_path = argv[2];
  if (!std::strcmp(argv[1], to)) {
    if (argc != 4) return usage(self, to, from);
    std::string stored_path = argv[3];
    bytes in;
    if (!read_file(stored_path, in, error)) return failed(self, error);
    std::string text;
    if (which == program::bin2hex) {
      text = bin_to_hex(in, base_name(stored_path));
    } else if (!form_to_text(in, base_name(stored_path),
                             which == program::f2asc ? family::form : family::menu, text,
                             error)) {
      return failed(self, stored_path + ": " + error);
    }
    if (!write_text(text_path, text, error)) return failed(self, error);
    return 0;
  }
  if (!std::strcmp(argv[1], from)) {
    if (argc > 4) return usage(self, to, from);
    std::string text;
    if (!read_text(text_path, text, error)) return failed(self, error);
    bytes out;
    std::string name;
    bool ok = which == program::bin2hex ? hex_to_bin(text, out, name, error)
                                        : text_to_form(text, out, name, error);
    if (!ok) return failed(self, text_path + ": " + error);
    std::string target = argc == 4 ? argv[3] : name;
    if (target.empty()) return failed(self, text_path + ": the name line names no file");
    if (!write_file(target, out, error)) return failed(self, error);
    return 0;
  }
  return usage(self, to, from);
}

}  // namespace fw::textcodec
