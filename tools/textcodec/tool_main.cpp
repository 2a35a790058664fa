// The shared command line of the conversion programs.
#include "tools/textcodec/tool_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/common/tool_usage.h"
#include "tools/textcodec/record_text.h"

namespace fw::textcodec {

namespace {

std::string usage_text(program which) {
  switch (which) {
    case program::f2asc:
      return "usage: f2asc -af TEXT STORED   writes the text form of the screen or report STORED into TEXT\n"
             "       f2asc -bf TEXT [STORED] writes the screen or report of TEXT into STORED\n";
    case program::m2asc:
      return "usage: m2asc -af TEXT STORED   writes the text form of the menu STORED into TEXT\n"
             "       m2asc -bf TEXT [STORED] writes the menu of TEXT into STORED\n";
    // Stands for bin2hex and also gives any other value a return, so the function never runs off
    // its end without a string.
    default:
      return "usage: bin2hex -cf TEXT STORED   writes any file STORED as hex lines into TEXT\n"
             "       bin2hex -xf TEXT [STORED] writes the bytes of the hex lines TEXT into STORED\n";
  }
}

constexpr const char *kUsageEnd =
    "Without STORED the file is written into the current directory under the last part\n"
    "of the name on TEXT's first line (the name line). docs/text-forms.md describes TEXT.\n"
    "Status 0 when done, 1 when a file cannot be read, converted or written, 2 for a wrong use.\n";

// Returns the exit status 1 itself, so tool_main can report and leave in one statement.
int failed(const char *self, const std::string &error) {
  std::fprintf(stderr, "%s: %s\n", self, error.c_str());
  return 1;
}

}  // namespace

bool output_from_name_line(const std::string &name, std::string &file, std::string &error) {
  // Both separators and a drive letter count on every system: a text file may
  // come from anywhere.
  size_t cut = name.find_last_of("/\\:");
  // With no separator the whole name is kept; otherwise what follows the last one, so
  // "C:\forms\a.b" and "forms/a.b" both give "a.b", and "forms/" gives an empty string, which the
  // next test refuses.
  file = cut == std::string::npos ? name : name.substr(cut + 1);
  if (file.empty() || file == "." || file == "..") {
    error = name.empty() ? "the name line names no file"
                         : "the name line's name \"" + name + "\" does not end in a file name";
    return false;
  }
  return true;
}

int tool_main(program which, int argc, char **argv) {
  // The name in messages comes from `which`, not argv[0], so renaming the executable does not
  // change it.
  const char *self = which == program::f2asc   ? "f2asc"
                     : which == program::m2asc ? "m2asc"
                                               : "bin2hex";
  const char *to = which == program::bin2hex ? "-cf" : "-af";
  const char *from = which == program::bin2hex ? "-xf" : "-bf";
  const std::string usage = usage_text(which) + kUsageEnd;
  // Help comes before the count check, because "--help" alone gives argc 2 and would otherwise end
  // as a wrong use.
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(usage.c_str());
  // From here on argv[1] and argv[2] exist; argv[3] needs the further checks in each branch.
  if (argc < 3) return fw::tools::wrong_use(usage.c_str());
  std::string error;
  std::string text_path = argv[2];
  if (!std::strcmp(argv[1], to)) {
    // This direction has no default output name: both TEXT and STORED must be given.
    if (argc != 4) return fw::tools::wrong_use(usage.c_str());
    std::string stored_path = argv[3];
    bytes in;
    if (!read_file(stored_path, in, error)) return failed(self, error);
    std::string text;
    if (which == program::bin2hex) {
      text = bin_to_hex(in, base_name(stored_path));
    } else if (!form_to_text(in, base_name(stored_path),
                             which == program::f2asc ? family::form : family::menu, text,
                             error)) {
      // The converter sees only bytes and a base name, so the path is put in front of its error
      // here.
      return failed(self, stored_path + ": " + error);
    }
    if (!write_text(text_path, text, error)) return failed(self, error);
    return 0;
  }
  if (!std::strcmp(argv[1], from)) {
    // argc is 3 or 4 here; 3 means the target comes from the name line.
    if (argc > 4) return fw::tools::wrong_use(usage.c_str());
    std::string text;
    if (!read_text(text_path, text, error)) return failed(self, error);
    bytes out;
    std::string name;
    // Fills `name` as well as `out`; the name is used only when STORED was not given.
    bool ok = which == program::bin2hex ? hex_to_bin(text, out, name, error)
                                        : text_to_form(text, out, name, error);
    if (!ok) return failed(self, text_path + ": " + error);
    // Warnings go to stderr and leave the exit status alone; the output is still written.
    if (which == program::f2asc)
      for (const std::string &warning : box_kind_warnings(text))
        std::fprintf(stderr, "%s: %s: warning: %s\n", self, text_path.c_str(), warning.c_str());
    std::string target;
    if (argc == 4)
      target = argv[3];
    else if (!output_from_name_line(name, target, error))
      return failed(self, text_path + ": " + error);
    // The target is opened only after conversion and naming have succeeded, so an error in TEXT
    // leaves an existing file as it was.
    if (!write_file(target, out, error)) return failed(self, error);
    return 0;
  }
  // Reached when argv[1] is neither switch of this program, such as "-af" given to bin2hex.
  return fw::tools::wrong_use(usage.c_str());
}

}  // namespace fw::textcodec
