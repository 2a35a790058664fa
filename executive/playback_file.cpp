// Play-back of logical keys from a file, for scripted runs of the engine.
//
// The file holds key names (XMIT, EXIT, PF1 ...) and quoted texts whose
// characters are typed one by one, separated by blanks or new lines; "#"
// starts a comment to the end of the line. The keys are handed out through
// the PLAY_FUNC hook; when they run out the hook has nothing more to give.
#include <cstdio>
#include <deque>
#include <string>

#include "executive/executive_state.h"
#include "executive/key_names.h"
#include "executive/keys.h"
#include "foundation/setup.h"
#include "script/registry.h"

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

int next_key() {
  if (exe_st().playback.empty()) return 0;
  int k = exe_st().playback.front();
  exe_st().playback.pop_front();
  return k;
}

void parse(const std::string &text) {
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"' || c == '\'') {
      size_t end = text.find(c, i + 1);
      if (end == std::string::npos) end = text.size();
      for (size_t k = i + 1; k < end; ++k) exe_st().playback.push_back(static_cast<unsigned char>(text[k]));
      i = end + 1;
    } else {
      size_t end = text.find_first_of(" \t\r\n", i);
      if (end == std::string::npos) end = text.size();
      int key = sm_key_integer(text.substr(i, end - i).c_str());
      if (key > 0) exe_st().playback.push_back(key);
      i = end;
    }
  }
}

}  // namespace

extern "C" {

// Installs the keys of a play-back file as the PLAY_FUNC hook; 0, or -1 when
// the file cannot be read.
int exe_playback_file(const char *path) {
  std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < (1u << 20)) text.append(buf, n);
  std::fclose(f);
  exe_st().playback.clear();
  parse(text);
  static reg_func_entry row{"exe_playback", reinterpret_cast<reg_func>(&next_key), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(PLAY_FUNC, &row, &count);
  sm_keyfilter(1);
  return 0;
}

// The play-back file named by the environment variable FORMWORK_PLAYBACK,
// when it is set.
int exe_playback_from_environment(void) {
  const char *path = sm_getenv("FORMWORK_PLAYBACK");
  return path && *path ? exe_playback_file(path) : 0;
}

}  // extern "C"
