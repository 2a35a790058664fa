// Building file names and comparing them.
#include "foundation/filenames.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/runtime_options.h"

namespace {

// Separator put between a directory and a name on this system.
#ifdef _WIN32
constexpr char kDirSep = '\\';
#else
constexpr char kDirSep = '/';
#endif

// The extension settings and the case setting with their defaults.
struct NameSettings {
  // Without a separator this is the most characters an extension may add; with one, nonzero stops
  // a lone FN_ADD_EXT from replacing an existing extension.
  int ext_rec = 0;    // F_EXTREC
  // Zero puts the extension after the name, nonzero in front of it.
  int ext_opt = 0;    // F_EXTOPT
  // Zero means no separator, and then no existing extension is recognised.
  int ext_sep = '.';  // F_EXTSEP
  int fcase = 1;      // FCASE
};

// The options are queried at every call, so a changed setting applies to the next name.
NameSettings settings() {
  return NameSettings{sm_option(F_EXTREC, RT_OPTION_QUERY), sm_option(F_EXTOPT, RT_OPTION_QUERY),
                      sm_option(F_EXTSEP, RT_OPTION_QUERY), sm_option(FCASE, RT_OPTION_QUERY)};
}

// All three characters end a directory on every system, though only kDirSep is ever inserted.
bool is_dir_sep(char c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

namespace fw::filenames {
int compare(const char *a, const char *b, bool exact) {
  if (!a) a = "";
  if (!b) b = "";
  if (exact) return std::strcmp(a, b);
  return strncasecmp(a, b, 4000);
}
}  // namespace fw::filenames

extern "C" {

char rt_dir_separator(void) { return kDirSep; }

int rt_name_compare(const char *a, const char *b) {
  return fw::filenames::compare(a, b, settings().fcase != 0);
}

// Splits the path into directory and name, then rebuilds it. A null directory keeps the path's
// own, an empty one drops it. With default settings and FN_ADD_EXT, "a/b.c" with directory "d" and
// extension "h" becomes "d/b.h".
char *rt_make_file_name_into(char *buffer, const char *path, const char *directory,
                             const char *extension, int flags) {
  if (!path) return nullptr;
  const NameSettings s = settings();
  const bool whole_name = (flags & FN_WHOLE_NAME) != 0;
  const bool no_ext = !extension || !*extension || std::strcmp(extension, "-") == 0;
  if (no_ext)
    flags &= ~(FN_ADD_EXT | FN_ADD_IF_NONE | FN_WHOLE_NAME);
  else
    flags &= ~FN_WHOLE_NAME;
  if (flags == FN_ADD_EXT && s.ext_rec == 0) flags |= FN_REMOVE_EXT;

  // One scan: where the name starts and where its extension separator is.
  const size_t len = std::strlen(path);
  size_t name_start = 0;
  long sep_pos = -1;
  for (size_t i = 0; i < len;) {
    if (is_dir_sep(path[i])) {
      while (i < len && is_dir_sep(path[i])) ++i;
      if (!whole_name) {
        name_start = i;
        // A separator inside a directory must not block the first one in the name, which is the
        // one that counts when the extension comes first.
        if (s.ext_opt) sep_pos = -1;
      }
      continue;
    }
    if (s.ext_sep && path[i] == static_cast<char>(s.ext_sep)) {
      // A trailing extension starts at the last separator, a leading one ends at the first.
      if (s.ext_opt == 0 || sep_pos < static_cast<long>(name_start)) sep_pos = static_cast<long>(i);
    }
    ++i;
  }
  // The comparison is strict, so ".profile" has no extension, and neither has "a.b/c", whose
  // separator lies before the name.
  const bool has_ext = sep_pos > static_cast<long>(name_start);

  std::string out;
  if (flags == FN_REPLACE_NAME) {
    out.assign(path, name_start);
    if (directory) out += directory;
  } else {
    if (!directory) {
      out.assign(path, name_start);
    } else {
      out = directory;
      // A directory already ending in a separator, such as "c:", gets no second one.
      if (!out.empty() && !is_dir_sep(out.back())) out += kDirSep;
    }
    std::string name(path + name_start);
    if (has_ext && (flags & FN_REMOVE_EXT)) {
      size_t at = static_cast<size_t>(sep_pos) - name_start;
      name = s.ext_opt == 0 ? name.substr(0, at) : name.substr(at + 1);
    } else if (!has_ext && (flags & FN_ADD_IF_NONE)) {
      flags |= FN_ADD_EXT;
    }
    if ((flags & FN_ADD_EXT) && !no_ext) {
      std::string ext(extension);
      if (s.ext_sep == 0) {
        if (s.ext_rec < static_cast<int>(ext.size())) ext.resize(static_cast<size_t>(s.ext_rec));
        name += ext;
      } else if (s.ext_opt == 0) {
        const char sep = static_cast<char>(s.ext_sep);
        // Both "h" and ".h" are accepted; no_ext has ruled out an empty string, so front() is
        // valid.
        if (ext.front() == sep) ext.erase(0, 1);
        name = name + sep + ext;
      } else {
        const char sep = static_cast<char>(s.ext_sep);
        if (ext.back() == sep) ext.pop_back();
        name = ext + sep + name;
      }
    }
    out += name;
  }

  if (buffer) {
    // Callers hand a buffer of FN_MAX + 1 bytes; a longer name is refused
    // rather than cut, so it never turns into another file's name.
    if (out.size() > FN_MAX) return nullptr;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return buffer;
  }
  // The FN_MAX limit does not apply to the heap string.
  return static_cast<char *>(mem_dup(out.c_str(), out.size() + 1));
}

char *rt_make_file_name(const char *path, const char *directory, const char *extension,
                        int flags) {
  return rt_make_file_name_into(nullptr, path, directory, extension, flags);
}

}
