// Whole arrays to and from text files (one line per occurrence, or the
// whole text of a word-wrapped field), and editing a field's text with the
// outside editor through a temporary file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "executive/ctrl_strings.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/inquire_screen.h"
#include "foundation/inquire.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/file_io.h"
#include "script/vorl_exec.h"
#include "script/vorl_state.h"

namespace {

constexpr int kChunk = 1799;  // word-wrapped text moves in chunks of this size

int &last_error() { return fw::script::vorl_state().files.last_error; }

int fail(int code) {
  last_error() = code;
  return code;
}

bool word_wrapped(const char *field) {
  const int id = sm_prop_id(field);
  return id > 0 && sm_prop_get_int(id, PR_WORD_WRAP) == 1;
}

// A word-wrapped field from a file: the field is rewritten only when its
// text differs from the file's.
int ww_from_file(std::FILE *f, const char *field) {
  std::string file_text, field_text;
  char buf[kChunk + 1];
  size_t got;
  while ((got = std::fread(buf, 1, kChunk, f)) > 0) file_text.append(buf, got);
  for (int offset = 0;; offset += kChunk) {
    const int n = sm_n_ww_read(field, buf, kChunk + 1, offset);
    if (n <= 0) break;
    field_text.append(buf, std::strlen(buf));
    if (n < kChunk) break;
  }
  if (file_text == field_text) return 0;
  sm_n_clear_array(field);
  for (size_t offset = 0; offset < file_text.size(); offset += kChunk) {
    const std::string chunk = file_text.substr(offset, kChunk);
    if (sm_n_ww_write(field, chunk.c_str(), static_cast<int>(offset)) != static_cast<int>(chunk.size()))
      return fail(SMFIO_PUTFIELD);
  }
  return 0;
}

// Reads one line into `line`, tabs expanded, cut at `limit` characters;
// false at the end of the file with nothing read.
bool read_line(std::FILE *f, int limit, std::string &line, bool *cut) {
  line.clear();
  *cut = false;
  int column = 0, c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    int width = 1;
    if (c == '\t') width = SMFIO_TAB - column % SMFIO_TAB;
    for (int i = 0; i < width; ++i, ++column) {
      if (column >= limit) {
        *cut = true;
        continue;
      }
      line += c == '\t' ? ' ' : static_cast<char>(c);
    }
  }
  return any;
}

}  // namespace

extern "C" {

int sm_fio_f2a(const char *file, const char *field) {
  const int max = sm_n_max_occur(field);
  if (max <= 0) return fail(SMFIO_FIELD_ERROR);
  std::FILE *f = rt_fopen(file, 0);
  if (!f) return fail(SMFIO_OPEN_ERROR);
  if (word_wrapped(field)) {
    last_error() = 0;
    const int rc = ww_from_file(f, field);
    if (rt_fclose(f) != 0) return fail(SMFIO_IO_ERROR);
    return rc;
  }
  int limit = sm_n_finquire(field, FD_SHLENG);
  if (limit <= 0) limit = sm_n_finquire(field, FD_LENG);
  last_error() = 0;
  int stored = 0;
  bool store_failed = false;
  std::string line;
  bool cut = false;
  // A line longer than the limit is cut, and the next line goes into the
  // next occurrence.
  while (read_line(f, limit, line, &cut)) {
    if (cut) last_error() = SMFIO_LINE_BREAK;
    if (stored == max) {
      fail(SMFIO_FILE_TRUNCATE);
      break;
    }
    if (sm_i_putfield(field, stored + 1, line.c_str()) < 0) {
      fail(SMFIO_PUTFIELD);
      store_failed = true;
      break;
    }
    ++stored;
  }
  // The array holds exactly the file: occurrences after the last line go.
  if (!store_failed) {
    const int used = sm_n_num_occurs(field);
    if (used > stored) sm_i_doccur(field, stored + 1, used - stored);
  }
  if (rt_fclose(f) != 0) return fail(SMFIO_IO_ERROR);
  return last_error();
}

int sm_fio_a2f(const char *file, const char *field) {
  const int used = sm_n_num_occurs(field);
  if (used == -1) return fail(SMFIO_FIELD_ERROR);
  std::FILE *f = rt_fopen(file, 2);
  if (!f) return fail(SMFIO_OPEN_ERROR);
  bool failed = false;
  last_error() = 0;
  if (word_wrapped(field)) {
    char buf[kChunk + 2];
    for (int offset = 0;; offset += kChunk) {
      const int n = sm_n_ww_read(field, buf, kChunk + 1, offset);
      if (n <= 0) break;
      if (std::fputs(buf, f) < 0) {
        fail(SMFIO_IO_ERROR);
        failed = true;
        break;
      }
      if (n < kChunk) break;
    }
  } else {
    int size = std::max(sm_n_finquire(field, FD_SHLENG), sm_n_finquire(field, FD_LENG));
    std::vector<char> buf(static_cast<size_t>(std::max(size, 255)) + 1);
    for (int occ = 1; occ <= used; ++occ) {
      if (sm_i_getfield(buf.data(), field, occ) < 0) {
        fail(SMFIO_GETFIELD);
        failed = true;
        break;
      }
      if (std::fputs(buf.data(), f) < 0 || std::fputc('\n', f) == EOF) {
        fail(SMFIO_IO_ERROR);
        failed = true;
        break;
      }
    }
  }
  if (rt_fclose(f) != 0 && !failed) return fail(SMFIO_IO_ERROR);
  return last_error();
}

int sm_fio_editor(const char *field) {
  const char *tmp = sm_tmpnam();
  if (!tmp) return fail(SMFIO_OPEN_ERROR);
  const std::string name = tmp;
  const char *editor = cfg_option_value(SO_EDITOR);
  if (!editor || !*editor) return fail(SMFIO_NO_EDITOR);
  // The name goes to the shell as one quoted word, whatever it holds.
  const std::string quoted = fw::exe::shell_quote(name);
  std::string command = editor;
  if (size_t at = command.find("%s"); at != std::string::npos) command.replace(at, 2, quoted);
  else command += " " + quoted;
  // The field's text may be private, and the directory shared: the file is
  // made new, for the user alone, before it is written by name.
  std::FILE *made = rt_fopen_new_private(name.c_str());
  if (!made) return fail(SMFIO_OPEN_ERROR);
  rt_fclose(made);
  int rc = sm_fio_a2f(name.c_str(), field);
  if (rc == 0) {
    sm_shell(command.c_str(), 0);
    rc = sm_fio_f2a(name.c_str(), field);
  }
  rt_unlink(name.c_str());
  return rc;
}

}  // extern "C"
