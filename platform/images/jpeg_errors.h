// libjpeg's errors brought back to the caller: the error exit jumps back to
// the caller's setjmp on the jump buffer (never the library's default, which
// ends the program) and messages are dropped. Include after jpeglib.h.
#pragma once

#include <csetjmp>

namespace img {

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

inline void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1); }
inline void jpeg_quiet(j_common_ptr) {}

// The error manager for a (de)compression object's err field.
inline jpeg_error_mgr *jpeg_returning_errors(JpegError &e) {
  jpeg_error_mgr *m = jpeg_std_error(&e.mgr);
  m->error_exit = jpeg_error_exit;
  m->output_message = jpeg_quiet;
  return m;
}

}  // namespace img
