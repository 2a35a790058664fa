// Hex dumps of any file, and whole-file reads and writes through the streams.
#include <cctype>
#include <cerrno>
#include <cstring>

#include "foundation/os/os.h"
#include "foundation/streams/streams.h"
#include "tools/textcodec/record_text.h"

namespace fw::textcodec {

// Writes 32 bytes, or 64 digits, to a line after the name line. Empty input gives the name line
// alone.
std::string bin_to_hex(const bytes &in, const std::string &name) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "HEX: " + name + "\n";
  for (size_t i = 0; i < in.size(); i += 32) {
    for (size_t k = i; k < in.size() && k < i + 32; ++k) {
      out += digits[in[k] >> 4];
      out += digits[in[k] & 15];
    }
    out += '\n';
  }
  return out;
}

bool hex_to_bin(std::string_view text, bytes &out, std::string &name, std::string &error) {
  out.clear();
  size_t nl = text.find('\n');
  // Without a newline nl is npos and the whole text becomes the name line. The digit loop then
  // does not run and the result is zero bytes.
  std::string_view first = text.substr(0, nl);
  if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
  if (!parse_name_line(first, "HEX:", name)) {
    error = "line 1: name line HEX: expected";
    return false;
  }
  int line = 1;
  int half = -1;
  // Starts on the newline itself, so the count reaches 2 before the first digit and error messages
  // give the right line.
  for (size_t i = nl == std::string_view::npos ? text.size() : nl; i < text.size(); ++i) {
    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (c == '\n') {
      ++line;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) {
      error = "line " + std::to_string(line) + ": bad hex digit";
      return false;
    }
    // half keeps the first digit of a pair, or -1 when none is waiting. It survives blanks and
    // line ends, so a pair may be split across lines: 4, then 1, gives 4 * 16 + 1 = 65.
    if (half < 0) {
      half = d;
    } else {
      out.push_back(static_cast<uint8_t>(half * 16 + d));
      half = -1;
    }
  }
  if (half >= 0) {
    error = "odd number of hex digits";
    return false;
  }
  return true;
}

bool read_file(const std::string &path, bytes &out, std::string &error) {
  cfile *s = cf_open_disk(path.c_str(), CF_MODE_READ);
  if (!s) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Cleared so that the message below adds a system reason only when one was set after the open.
  errno = 0;
  long size = cf_size(s);
  out.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
  // An empty file succeeds without a read, and a read that returns fewer bytes than the size is a
  // failure.
  bool ok = size >= 0 && (size == 0 || cf_read(s, out.data(), static_cast<int>(size)) == size);
  cf_close(s, 0);
  if (!ok) error = "cannot read " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
  return ok;
}

bool write_file(const std::string &path, const bytes &data, std::string &error) {
  // A new file beside the target replaces it only once it is complete, so a
  // failed conversion never destroys what was there.
  std::string part = path + ".part";
  cfile *s = cf_open_disk(part.c_str(), CF_MODE_CREATE);
  if (!s) {
    error = "cannot create " + part + ": " + std::strerror(errno);
    return false;
  }
  errno = 0;
  bool ok = data.empty() ||
            cf_write(s, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
  // The flush comes first in the expression so that it runs even after a failed write. Either
  // failure keeps the rename from happening.
  ok = cf_flush(s) == 0 && ok;
  cf_close(s, ok ? 0 : 1);
  // The file is renamed after it is closed. If the rename fails the part file is removed, and the
  // target is not written to here.
  if (ok && rt_rename(part.c_str(), path.c_str()) != 0) {
    sm_file_remove(part.c_str());
    ok = false;
  }
  if (!ok) error = "cannot write " + path + (errno ? std::string(": ") + std::strerror(errno) : "");
  return ok;
}

bool read_text(const std::string &path, std::string &out, std::string &error) {
  bytes b;
  if (!read_file(path, b, error)) return false;
  out.assign(b.begin(), b.end());
  return true;
}

bool write_text(const std::string &path, const std::string &text, std::string &error) {
  // The characters are written byte for byte, with no change of line ends at this level.
  return write_file(path, bytes(text.begin(), text.end()), error);
}

}  // namespace fw::textcodec
