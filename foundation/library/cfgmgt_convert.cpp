// Converting members between their stored form and the text form that
// version control compares, with our outside conversion programs.
//
// Each program is started with its options and file names as separate
// arguments (rt_run_program): no shell ever sees a file name.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/filenames.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/os/os.h"
#include "foundation/streams/record_file.h"

namespace {

// Converts a member's file between stored and text form by running one outside program, chosen
// here by the member's type. cm_to_text converts first and then puts the member's name on the name
// line, while cm_from_text rewrites the name line on a copy first and then converts. Both work on
// files named by `path` and store the result's name there only after the last step has succeeded,
// so a failing call leaves the name in `path` unchanged.
enum class program { none, forms, menus, scripts, interfaces, hex };

// A type without a case of its own falls to hex, so an unknown type still gets a text form. Plain
// text is the one type with no program, and both conversions then return 0 with `path` untouched.
program program_for(int type) {
  switch (type) {
    case CF_TYPE_SCREEN:
    case CF_TYPE_SERVICE:
    case CF_TYPE_REPORT:
      return program::forms;
    case CF_TYPE_MENU: return program::menus;
    case CF_TYPE_SCRIPT: return program::scripts;
    case CF_TYPE_INTERFACE: return program::interfaces;
    case CF_TYPE_TEXT: return program::none;
    default: return program::hex;
  }
}

// The command that writes `text` from `stored`.
std::vector<std::string> to_text_command(program p, const std::string &text, const std::string &stored) {
  switch (p) {
    case program::forms: return {"f2asc", "-af", text, stored};
    case program::menus: return {"m2asc", "-af", text, stored};
    case program::scripts: return {"vorl2bin", "-afp", "-easc", stored};  // writes the .asc beside it
    case program::interfaces: return {"kif2asc", "-af", text, stored};
    default: return {"bin2hex", "-cf", text, stored};
  }
}

// The command that writes `target` from `text`. The target is named on the
// command line for every program that takes it, so the stored file lands
// exactly there whatever the text's own name line says.
std::vector<std::string> from_text_command(program p, const std::string &text, const std::string &target) {
  // The text file comes first in both directions, so only the option tells which of the two files
  // gets written: f2asc takes -af to write the text and -bf to read it.
  switch (p) {
    case program::forms: return {"f2asc", "-bf", text, target};
    case program::menus: return {"m2asc", "-bf", text, target};
    case program::scripts: return {"vorl2bin", "-bfp", "-evorl", text};  // writes the .vorl beside it
    case program::interfaces: return {"kif2asc", "-bf", text, target};
    default: return {"bin2hex", "-xf", text, target};
  }
}

// The argument array borrows the characters of `words`, which must stay unchanged until the
// program has ended. The null pointer marks the end of the array, and any answer but 0 counts as
// failure.
bool run(const std::vector<std::string> &words) {
  std::vector<const char *> argv;
  for (const auto &w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  return rt_run_program(argv.data()) == 0;
}

// `path` with its extension replaced (script modules keep their base name).
bool with_extension(char *out, const char *path, const char *ext) {
  // vorl2bin picks its own output name beside the input, so the name has to be predicted here:
  // "/tmp/a.vorl" with "asc" gives "/tmp/a.asc".
  return rt_make_file_name_into(out, path, nullptr, ext, FN_REMOVE_EXT | FN_ADD_EXT) != nullptr;
}

// The name after the directory, by either separator (Windows paths use '\\').
std::string bare_name(const char *path) {
  std::string p(path);
  size_t at = p.find_last_of("/\\");
  return at == std::string::npos ? p : p.substr(at + 1);
}

// Both texts must have at least `n` characters; callers compare lengths first. The casts matter
// because toupper is undefined for negative char values.
bool equal_nocase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Used on failure paths, where the output file may or may not have been written yet.
void remove_if_there(const char *name) {
  if (name && *name && sm_file_exists(name)) sm_file_remove(name);
}

}  // namespace

namespace fw::cfgmgt {

// Null means the text form has no name line to rewrite, and the conversions then skip that step.
const char *name_key(int type) {
  switch (type) {
    case CF_TYPE_SCREEN:
    case CF_TYPE_SERVICE:
      return "S:";
    case CF_TYPE_REPORT: return "R:";
    case CF_TYPE_MENU: return "FILE:";
    default: return nullptr;
  }
}

// Replaces the name only where it stands whole. With key "S:", old name "tmp1" and new name
// "cust", "S: tmp1 # x" becomes "S: cust # x", but "S:tmp12" stays as it is because a further
// character follows the match.
std::string rewrite_line(const std::string &line, const char *key, const char *old_name, const char *new_name) {
  const size_t klen = std::strlen(key), olen = std::strlen(old_name);
  if (line.size() < klen || !equal_nocase(line.c_str(), key, klen)) return line;
  size_t i = klen;
  while (i < line.size() && is_blank(line[i])) ++i;
  // An empty old name would match every line with the key, so it is turned away first. The
  // subtraction cannot wrap, since `i` stops at the line's size.
  if (olen == 0 || line.size() - i < olen || !equal_nocase(line.c_str() + i, old_name, olen)) return line;
  const size_t after = i + olen;
  size_t j = after;
  while (j < line.size() && is_blank(line[j])) ++j;
  const bool ends = j == line.size() || line[j] == '\r' || line[j] == '#' || line.compare(j, 2, "//") == 0 ||
                    line.compare(j, 2, "/*") == 0;
  if (!ends) return line;
  // The rest is taken from `after`, not `j`, so blanks, a trailing comment and a carriage return
  // survive.
  return line.substr(0, i) + new_name + line.substr(after);
}

}  // namespace fw::cfgmgt

extern "C" {

// Works in binary, line by line, and rewrites every line that fits, not just the first. A failure
// part way leaves `to` behind, and the caller has to remove it.
int cm_rewrite_name_line(const char *from, const char *to, const char *key, const char *old_name,
                         const char *new_name) {
  if (!from || !to || !key || !old_name || !new_name) return -1;
  FILE *in = rt_fopen(from, RT_FOPEN_RB);
  if (!in) return -1;
  FILE *out = rt_fopen(to, RT_FOPEN_WB);
  if (!out) {
    rt_fclose(in);
    return -1;
  }
  bool ok = true;
  std::string line;
  int c;
  auto flush_line = [&](bool newline) {
    std::string text = fw::cfgmgt::rewrite_line(line, key, old_name, new_name);
    if (newline) text += '\n';
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) ok = false;
    line.clear();
  };
  // `c` is an int so that EOF stays distinct from a 0xff byte.
  while ((c = std::fgetc(in)) != EOF) {
    if (c == '\n')
      flush_line(true);
    else
      line += static_cast<char>(c);
  }
  if (std::ferror(in)) ok = false;
  // A last line without a newline is written without one.
  if (!line.empty()) flush_line(false);
  rt_fclose(in);
  // Buffered output may reach the disk only at the close, so a full disk can first show up here.
  if (rt_fclose(out) != 0) ok = false;
  return ok ? 0 : -1;
}

int cm_to_text(const char *member, char *path, int type) {
  const program p = program_for(type);
  if (p == program::none) return 0;
  if (!member || !path || !*path) return -1;
  char text[FN_MAX + 1];
  if (p == program::scripts ? !with_extension(text, path, "asc") : !cf_temp_name(text, CF_TYPE_TEXT)) return -1;
  if (!run(to_text_command(p, text, path))) {
    remove_if_there(text);
    return -1;
  }
  sm_file_remove(path);
  const char *key = fw::cfgmgt::name_key(type);
  if (key) {
    char named[FN_MAX + 1];
    if (!cf_temp_name(named, CF_TYPE_TEXT)) {
      remove_if_there(text);
      return -1;
    }
    // The line is searched for the stored file's bare name: with path "/tmp/ab12" it looks for
    // "ab12" and writes the member's name instead.
    const int r = cm_rewrite_name_line(text, named, key, bare_name(path).c_str(), member);
    sm_file_remove(text);
    if (r != 0) {
      remove_if_there(named);
      return -1;
    }
    std::strcpy(text, named);
  }
  std::strcpy(path, text);
  return 0;
}

int cm_from_text(const char *member, char *path, int type) {
  const program p = program_for(type);
  if (p == program::none) return 0;
  if (!member || !path || !*path) return -1;
  char target[FN_MAX + 1];
  if (p == program::scripts ? !with_extension(target, path, "vorl") : !cf_temp_name(target, type)) return -1;
  std::string source = path;
  if (const char *key = fw::cfgmgt::name_key(type)) {
    char copy[FN_MAX + 1];
    if (!cf_temp_name(copy, CF_TYPE_TEXT)) return -1;
    // Here the member's name gives way to the full name of the target file.
    if (cm_rewrite_name_line(path, copy, key, member, target) != 0) {
      remove_if_there(copy);
      return -1;
    }
    sm_file_remove(path);
    source = copy;
  }
  const bool ok = run(from_text_command(p, source, target));
  // For types without a name line `source` is still the caller's input file, so this is where that
  // one gets removed.
  sm_file_remove(source.c_str());
  if (!ok) {
    remove_if_there(target);
    return -1;
  }
  std::strcpy(path, target);
  return 0;
}

}
