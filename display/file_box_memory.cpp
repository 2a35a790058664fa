// The file box's memory for the whole run: the directory last used for each
// pattern, the most-recently-used directories offered as choices and the
// application's list of file types.
#include <new>
#include <string>
#include <vector>

#include "display/file_box.h"

namespace {

constexpr int kRememberSlots = 10;
constexpr int kHistoryMax = 20;

struct Remembered {
  std::string directory;
  std::string pattern;  // the key; "" for none
};

struct FileBoxMemory {
  std::vector<Remembered> slots;      // fill from the first; never freed
  std::vector<std::string> history;   // most recent first
  // Description and pattern texts, each with its terminator; the list's own
  // terminator is the string's.
  std::string filetypes;
  // Captions of the driver dialog's two check boxes (unset: none) and
  // whether ticking one unticks the other.
  std::string check_labels[2];
  bool check_set[2] = {false, false};
  bool check_exclusive = false;
};

FileBoxMemory &mem() {
  static FileBoxMemory m;
  return m;
}

const char *key(const char *pattern) { return pattern ? pattern : ""; }

}  // namespace

extern "C" {

int fbx_remember_dir(const char *directory, const char *pattern) {
  if (!directory || !*directory) return 1;
  for (Remembered &r : mem().slots)
    if (r.pattern == key(pattern)) {
      r.directory = directory;
      return 0;
    }
  if (static_cast<int>(mem().slots.size()) >= kRememberSlots) return 1;
  mem().slots.push_back({directory, key(pattern)});
  return 0;
}

const char *fbx_remembered_dir(const char *pattern) {
  for (const Remembered &r : mem().slots)
    if (r.pattern == key(pattern)) return r.directory.c_str();
  return nullptr;
}

int fbx_dir_unknown(const char *pattern) { return fbx_remembered_dir(pattern) ? 0 : 1; }

void fbx_history_add(const char *directory) {
  if (!directory || !*directory) return;
  std::vector<std::string> &h = mem().history;
  for (size_t i = 0; i < h.size(); ++i)
    if (h[i] == directory) {
      if (i > 0) {
        std::string moved = h[i];
        h.erase(h.begin() + static_cast<long>(i));
        h.insert(h.begin(), moved);
      }
      return;
    }
  h.insert(h.begin(), directory);
  if (static_cast<int>(h.size()) > kHistoryMax) h.pop_back();
}

int fbx_history_count(void) { return static_cast<int>(mem().history.size()); }

const char *fbx_history_entry(int index) {
  if (index < 0 || index >= fbx_history_count()) return nullptr;
  return mem().history[static_cast<size_t>(index)].c_str();
}

int sm_filetypes(const char *description, const char *pattern) {
  // The window driver's file dialog takes this list as its filter; the
  // character display's box filters by its pattern.
  const bool has_description = description && *description, has_pattern = pattern && *pattern;
  std::string &list = mem().filetypes;
  if (!has_description && !has_pattern) {
    list.clear();
    return 0;
  }
  // An empty text would end the list early: it is skipped like a null one.
  try {
    std::string added = list;
    for (const char *t : {has_description ? description : nullptr, has_pattern ? pattern : nullptr})
      if (t) added.append(t).push_back('\0');
    list.swap(added);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  return 0;
}

const char *fbx_filetypes(int *length) {
  const std::string &list = mem().filetypes;
  if (length) *length = static_cast<int>(list.size());
  return list.empty() ? nullptr : list.c_str();
}

int fbx_set_check_labels(const char *first, const char *second, int exclusive) {
  FileBoxMemory &m = mem();
  try {
    const char *texts[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
      m.check_set[i] = texts[i] != nullptr;
      m.check_labels[i] = texts[i] ? texts[i] : "";
    }
  } catch (const std::bad_alloc &) {
    m.check_set[0] = m.check_set[1] = false;
    return -1;
  }
  m.check_exclusive = exclusive != 0;
  return 0;
}

void fbx_check_labels(const char **first, const char **second) {
  const FileBoxMemory &m = mem();
  if (first) *first = m.check_set[0] ? m.check_labels[0].c_str() : nullptr;
  if (second) *second = m.check_set[1] ? m.check_labels[1].c_str() : nullptr;
}

void fbx_check_exclusive(int *flag) {
  if (flag) *flag = mem().check_exclusive ? 1 : 0;
}

}  // extern "C"

namespace fw::display {

void filebox_reset() { mem() = FileBoxMemory{}; }

// The driver's dialog ended in `directory`: it replaces the first history
// entry (unless it is that text already).
void filebox_history_replace_first(const char *directory) {
  if (!directory || !*directory) return;
  std::vector<std::string> &h = mem().history;
  if (h.empty()) h.push_back(directory);
  else h[0] = directory;
}

}  // namespace fw::display
