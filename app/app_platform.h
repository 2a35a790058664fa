// What the application functions ask of the system beyond the OS layer:
// entries as the directory listing does not describe them, the temporary
// directory's place, Caps Lock and help files. One file per system.
#pragma once

#include <ctime>
#include <string>

namespace fw::app {

struct EntryInfo {
  bool exists = false;
  bool is_dir = false;
  bool is_link = false;  // a symbolic link or another reparse point
  bool hidden = false;
  std::time_t created = 0;  // creation time where the system keeps it, else the last write
};

// Describes a path without following a link at its end.
EntryInfo entry_info(const std::string &path);
// The path with every link resolved, absolute; empty when it does not exist.
std::string resolved_path(const std::string &path);
// The directory below which the engine makes its temporary files.
std::string temp_base_dir();
// Whether `path` is `base` or lies below it (both resolved).
bool path_within(const std::string &path, const std::string &base);
// Removes a file or an empty directory; silently nothing on failure.
void remove_file(const std::string &path);
void remove_dir(const std::string &path);
// Caps Lock toggled on and not held down (never on a terminal).
bool caps_lock_on();
// Opens a help file at a context (0: its contents); nothing where the
// system has no help viewer.
void open_help(const char *file, int context);

}  // namespace fw::app
