// Script file handles: open, read and write lines and characters, rewind,
// close, and the last error.
#include "script/file_io.h"

#include <cstring>

#include "foundation/os/os.h"
#include "script/vorl_state.h"

namespace {

fw::script::FileIo &io() { return fw::script::vorl_state().files; }

int fail(int code) {
  io().last_error = code;
  return code;
}

// The stream of a handle, or null with the error recorded in *code.
std::FILE *stream_of(int handle, int *code) {
  if (handle < 0 || handle >= SMFIO_HANDLES) {
    *code = fail(SMFIO_INVALID_HANDLE);
    return nullptr;
  }
  std::FILE *f = io().handles[handle];
  if (!f) *code = fail(SMFIO_HANDLE_CLOSED);
  return f;
}

}  // namespace

namespace fw::script {
void file_io_reset() {
  for (std::FILE *&f : io().handles)
    if (f) {
      rt_fclose(f);
      f = nullptr;
    }
  io().last_error = 0;
  io().line[0] = '\0';
}
}  // namespace fw::script

extern "C" {

int sm_fio_open(const char *file, const char *mode) {
  static const char *const kModes[] = {"r", "rb", "w", "wb", "a", "ab", "r+b", "w+b", "a+b"};
  io().last_error = 0;
  int code = -1;
  for (int i = 0; i < 9 && mode; ++i)
    if (std::strcmp(mode, kModes[i]) == 0) code = i;
  if (code < 0) return fail(SMFIO_INVALID_MODE);
  int slot = 0;
  while (slot < SMFIO_HANDLES && io().handles[slot]) ++slot;
  if (slot == SMFIO_HANDLES) return fail(SMFIO_NO_HANDLES);
  std::FILE *f = file && *file ? rt_fopen(file, code) : nullptr;
  if (!f) return fail(SMFIO_OPEN_ERROR);
  io().handles[slot] = f;
  return slot;
}

int sm_fio_close(int handle) {
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return code;
  // A stream whose close failed is gone all the same: the slot is freed,
  // or the next call on the handle would use a released stream.
  io().handles[handle] = nullptr;
  if (rt_fclose(f) != 0) return fail(SMFIO_IO_ERROR);
  return 0;
}

int sm_fio_puts(const char *text, int handle) {
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return code;
  if (std::fputs(text ? text : "", f) < 0 || std::fputc('\n', f) == EOF) return fail(SMFIO_IO_ERROR);
  return 0;
}

int sm_fio_putc(int character, int handle) {
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return code;
  if (std::fputc(character & 0xff, f) == EOF) return fail(SMFIO_IO_ERROR);
  return 0;
}

char *sm_fio_gets(int handle, int length) {
  char *line = io().line;
  line[0] = '\0';
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return line;
  if (length < 1 || length > 255) length = 255;
  int n = 0;
  for (;;) {
    if (n == length) {
      // The rest of the line stays for the next call.
      const int c = std::fgetc(f);
      if (c != '\n' && c != EOF) {
        std::ungetc(c, f);
        io().last_error = SMFIO_LINE_BREAK;
      }
      break;
    }
    const int c = std::fgetc(f);
    if (c == EOF) {
      if (n == 0) {
        io().last_error = std::ferror(f) ? SMFIO_IO_ERROR : SMFIO_EOF;
        std::clearerr(f);
      }
      break;
    }
    if (c == '\n') break;
    line[n++] = static_cast<char>(c);
  }
  line[n] = '\0';
  return line;
}

int sm_fio_getc(int handle) {
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return code;
  const int c = std::fgetc(f);
  if (c != EOF) return c;
  const int err = std::ferror(f) ? SMFIO_IO_ERROR : SMFIO_EOF;
  std::clearerr(f);
  return fail(err);
}

int sm_fio_rewind(int handle) {
  int code = 0;
  std::FILE *f = stream_of(handle, &code);
  if (!f) return code;
  if (rt_fseek(f, 0, SEEK_SET) != 0) return fail(SMFIO_IO_ERROR);
  return 0;
}

int sm_fio_error(void) { return io().last_error; }

int sm_fio_error_set(int code) {
  const int prev = io().last_error;
  io().last_error = code;
  return prev;
}

std::FILE *sm_fio_handle(int handle) {
  int code = 0;
  return stream_of(handle, &code);
}

}  // extern "C"
