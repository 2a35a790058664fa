// Finding files and objects by short name.
#include "foundation/library/file_search.h"

#include <cctype>
#include <cstring>
#include <string>

#include "foundation/library/library.h"
#include "foundation/library/library_state.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "foundation/streams/record_file.h"

namespace {
// The part's state (library_state.h).
fw::library::State &lib_state() { return fw::library::state(); }
}  // namespace

namespace {

// Asked anew at each lookup, so a changed option takes effect at once.
bool kov5_compatible() { return sm_option(KOV5_COMPATIBLE, RT_OPTION_QUERY) == 1; }

// The second attempt is the one with the extension. For type 0 with the option on, the first
// attempt uses it as well.
bool extension_try(int attempt, int type) { return attempt == 1 || (attempt == 0 && type == 0 && kov5_compatible()); }

// The directories of a search list, trimmed, each cut to leave room for `name`.
std::vector<std::string> directories(const std::string &list, size_t name_length) {
  std::vector<std::string> out;
  size_t i = 0;
  // The `<=` lets an empty list pass through once and end, as `i` moves to one past the size after
  // the last piece.
  while (i <= list.size()) {
    size_t end = list.find_first_of("|;", i);
    if (end == std::string::npos) end = list.size();
    std::string d = list.substr(i, end - i);
    size_t b = d.find_first_not_of(" \t");
    d = b == std::string::npos ? "" : d.substr(b);
    // FN_MAX is the limit for the whole name. With a limit of 260 and a name of 250 characters, a
    // directory of 20 is cut to 10; a name at or over the limit leaves an empty directory, which
    // is dropped. Trailing space is trimmed after the cut, because the cut can expose some.
    if (d.size() + name_length > FN_MAX) d.resize(FN_MAX > name_length ? FN_MAX - name_length : 0);
    while (!d.empty() && std::isspace(static_cast<unsigned char>(d.back()))) d.pop_back();
    if (!d.empty()) out.push_back(d);
    i = end + 1;
  }
  return out;
}

// Accepts a stream whose file header carries a fitting type; closes it otherwise.
cfile *accept(cfile *s, int type) {
  // Type -1 takes any stream without looking at its header. A stream that is turned away is closed
  // here, so the caller must use only the returned pointer.
  if (!s || type == -1) return s;
  cf_file_header fh{};
  // The second seek undoes the header read, so the caller gets the stream at its start.
  if (cf_seek(s, 0, SEEK_SET) == 0 && cf_read_file_header(s, &fh) == 0 && cf_type_matches(fh.file_type, type) &&
      cf_seek(s, 0, SEEK_SET) == 0)
    return s;
  cf_close(s, 0);
  return nullptr;
}

cfile *try_directory(const char *dir, const char *name, int type, int mode) {
  const int tries = type == -1 ? 1 : 2;
  for (int attempt = 0; attempt < tries; ++attempt) {
    char base[FN_MAX + 1], candidate[FN_MAX + 1];
    if (!rt_make_file_name_into(base, name, dir, nullptr, 0)) continue;
    std::strcpy(candidate, base);
    if (extension_try(attempt, type)) {
      if (!rt_make_file_name_into(candidate, base, nullptr, cf_type_extension(type), FN_ADD_IF_NONE)) continue;
      // A name that already has an extension comes back unchanged, and trying it again would gain
      // nothing.
      if (rt_name_compare(candidate, base) == 0) continue;
    }
    cfile *s = accept(cf_open_disk(candidate, mode), type);
    if (s) {
      char shown[FN_MAX + 1];
      // The stream is shown under its short name, without the directory it was found in.
      if (type != -1) cf_name(s, 1, cf_found_name(shown, name, attempt, type));
      return s;
    }
  }
  return nullptr;
}

cfile *from_memory(const char *candidate, int type) {
  if (!lib_state().search.memory_lookup) return nullptr;
  int length = 0;
  const void *image = lib_state().search.memory_lookup(candidate, &length);
  if (!image) return nullptr;
  return accept(cf_open_memory_data(image, length), type);
}

// Takes the first library, in list order, that has a member of the right name and type. The
// iterator must be freed on every way out once it exists, since closes wait while one is active.
cfile *from_libraries(const char *candidate, int type, int mode, bool *stop) {
  kliter *it = lib_kliter_new();
  if (!it) return nullptr;
  cfile *found = nullptr;
  while (klib *lib = lib_kliter_next(it)) {
    // Passes over libraries that opted out of searching, are detached or carry an error.
    if ((lib->user_flags & LIB_UF_NO_SEARCH) || !lib->stream || lib->error.code) continue;
    lib_member_entry *e = lib_find(lib, candidate);
    // A member of the wrong type does not end the search; a later library may hold a fitting one.
    if (!e || !cf_type_matches(e->type, type)) {
      continue;
    }
    lib_member_stream *ms = lib_open_member(lib, e->name.c_str(), (mode & 1) ? 1 : 0, -1);
    if (ms) found = &ms->hdr;
    else *stop = true;
    // The first fitting member decides. If it cannot be opened, `stop` is set and no later library
    // is asked.
    break;
  }
  lib_kliter_free(it);
  return found;
}

}  // namespace

namespace fw::filesearch {
void reset() {
  // The memory lookup is a slot filled at start-up: it survives.
  lib_state().search.start_path.clear();
}
}  // namespace fw::filesearch

extern "C" {

void cf_set_start_path(const char *list) { lib_state().search.start_path = list ? list : ""; }

cf_memory_lookup_fn cf_set_memory_lookup(cf_memory_lookup_fn lookup) {
  cf_memory_lookup_fn old = lib_state().search.memory_lookup;
  lib_state().search.memory_lookup = lookup;
  return old;
}

int rt_expand_file_name(const char *name, char *out) {
  if (!name) name = "";
  while (*name && std::isspace(static_cast<unsigned char>(*name))) ++name;
  if (!*name) {
    out[0] = '\0';
    return 0;
  }
  char *made = rt_make_file_name(name, nullptr, cf_type_extension(CF_TYPE_SCREEN), FN_ADD_IF_NONE);
  if (!made) return -2;
  int r = 0;
  // The length is tested before the copy, so `out` needs room for FN_MAX characters and the end.
  // On -1 and -2 it is left unwritten.
  if (std::strlen(made) > FN_MAX)
    r = -1;
  else
    std::strcpy(out, made);
  sm_ffree(made);
  return r;
}

char *cf_found_name(char *out, const char *name, int attempt, int type) {
  if (extension_try(attempt, type) && type >= 0) {
    if (rt_make_file_name_into(out, name, nullptr, cf_type_extension(type), FN_ADD_IF_NONE)) return out;
  }
  // Also reached when the name with the extension could not be built; the plain name is then cut
  // to fit.
  std::snprintf(out, FN_MAX + 1, "%s", name);
  return out;
}

cfile *cf_find_on_path(const char *name, int type, int mode) {
  if (!name || !*name) return nullptr;
  if (cfile *s = try_directory(nullptr, name, type, mode)) return s;
  const size_t n = std::strlen(name);
  // The search path option (SMPATH), after terminal selection.
  const char *smpath = cfg_term_value(cfg_option_value(SO_PATH), 1);
  // Both lists are copied into strings before the search, the start-up list first, so its
  // directories win over those of SMPATH.
  const std::string lists[2] = {lib_state().search.start_path, smpath ? smpath : ""};
  for (const std::string &text : lists) {
    for (const std::string &d : directories(text, n))
      if (cfile *s = try_directory(d.c_str(), name, type, mode)) return s;
  }
  // Last the setup file's directory: the run-time files it names sit beside
  // it, so an installation needs no absolute names in it.
  if (const char *d = cfg_setup_directory())
    if (cfile *s = try_directory(d, name, type, mode)) return s;
  return nullptr;
}

// Each spelling goes through memory and then the libraries before the next spelling is tried, so a
// plain name found in a library wins over a resident form that needs the extension.
cfile *cf_open_object(const char *name, int type, int mode) {
  if (!name || !*name) return nullptr;
  const int tries = type == -1 ? 1 : 2;
  char previous[FN_MAX + 1] = "";
  bool stop = false;
  for (int attempt = 0; attempt < tries && !stop; ++attempt) {
    char candidate[FN_MAX + 1];
    cf_found_name(candidate, name, attempt, type);
    // Both attempts can give the same spelling, for example when the name has its own extension; a
    // second lookup would be wasted.
    if (attempt > 0 && std::strcmp(candidate, previous) == 0) continue;
    std::strcpy(previous, candidate);
    cfile *s = from_memory(candidate, type);
    if (!s) s = from_libraries(candidate, type, mode, &stop);
    if (s) {
      cf_name(s, 1, candidate);
      return s;
    }
  }
  // The disk is searched even after `stop` ended the loop early.
  return cf_find_on_path(name, type, mode);
}

// The function borrows the stream and must not close it. Its result is passed on, so a function
// that itself returns -1 cannot be told from an object that was not found.
int cf_with_object_stream(int (*function)(cfile *, void *), const char *name, int type, void *data) {
  cfile *s = cf_open_object(name, type, CF_MODE_READ);
  if (!s) return -1;
  int r = function(s, data);
  cf_close(s, 0);
  return r;
}

// The caller gives no length, so the stream is opened with a fixed size and the function has to
// recognize the end of the data from its content.
int cf_with_memory_stream(int (*function)(cfile *, void *), const void *image, void *data) {
  cfile *s = cf_open_memory_data(image, 65520);
  if (!s) return -1;
  int r = function(s, data);
  cf_close(s, 0);
  return r;
}

}
