// Files the driver reads by name: device-name refusal, the file lookup and
// the icon file's layout (see mw_files.h).
#include "mswin/mw_files.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/memory.h"

namespace {

// Decides whether a name may be opened as a plain file, finds that file, and takes an icon's bytes
// apart. mw_find_file and mw_icon_file_read both pass names through mw_name_is_device before
// touching them. For an icon the order is mw_icon_file_read for the raw image, mw_icon_parse for a
// checked layout, then mw_icon_and_mask, which trusts that layout and does no bounds check on the
// image.
bool is_sep(char c) { return c == '\\' || c == '/'; }

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A path part that names a device: the part before its first dot (or colon,
// a stream name), blanks and dots at its end dropped.
bool device_part(const std::string &part) {
  // With no dot or colon find_first_of gives npos and the whole part is kept; "nul .txt" becomes
  // "nul ", then "nul", then "NUL".
  std::string base = part.substr(0, part.find_first_of(".:"));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  base = upper(base);
  static const char *const names[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char *n : names)
    if (base == n) return true;
  // COM and LPT with one digit, or the superscript digits 1-3 of the
  // Windows code page.
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0)) {
    // Unsigned, because isdigit must not be given a negative value and the superscripts lie above
    // 0x7F.
    unsigned char d = static_cast<unsigned char>(base[3]);
    return std::isdigit(d) || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

}  // namespace

extern "C" {

int mw_name_is_device(const char *name) {
  if (!name || !*name) return 1;
  std::string s(name);
  // \\.\ and \\?\ (the device namespace and long paths), \??\ (the object
  // manager's), and UNC shares that are pipes or mailslots.
  if (s.size() >= 4 && is_sep(s[0]) && is_sep(s[1]) && (s[2] == '.' || s[2] == '?') && is_sep(s[3])) return 1;
  if (s.size() >= 4 && is_sep(s[0]) && s[1] == '?' && s[2] == '?' && is_sep(s[3])) return 1;
  if (s.size() >= 2 && is_sep(s[0]) && is_sep(s[1])) {
    // In \\server\pipe\x the search starts after the two leading separators, so server_end is 8
    // and the share is "pipe", compared in upper case.
    size_t server_end = s.find_first_of("\\/", 2);
    if (server_end != std::string::npos) {
      size_t share_end = s.find_first_of("\\/", server_end + 1);
      std::string share = upper(
          s.substr(server_end + 1, share_end == std::string::npos ? std::string::npos : share_end - server_end - 1));
      if (share == "PIPE" || share == "MAILSLOT") return 1;
    }
  }
  // Every part of the path, a drive letter's colon taken off.
  size_t start = 0;
  // Without this step device_part would cut "C:CON" at the colon and test only "C".
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') start = 2;
  // A name that ends in a separator brings start to s.size(), where substr still gives an empty
  // part and the loop ends.
  while (start <= s.size()) {
    size_t end = s.find_first_of("\\/", start);
    std::string part = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty() && device_part(part)) return 1;
    if (end == std::string::npos) break;
    start = end + 1;
  }
#ifndef _WIN32
  // Here devices and pipes are files: refuse what exists and is none.
  struct stat st {};
  // A name that stat cannot find passes, since mw_find_file may still look for it in the search
  // path or the libraries.
  if (stat(name, &st) == 0 && !S_ISREG(st.st_mode)) return 1;
#endif
  return 0;
}

const char *mw_find_file(const char *name, const char *extension, int *temporary) {
  // One buffer serves all calls, so a caller that needs two paths must copy the first.
  static char path[256];
  if (temporary) *temporary = 0;
  if (!name || !*name || mw_name_is_device(name)) return nullptr;
  std::string tries[2];
  tries[0] = std::string(name).substr(0, 255);
  int count = 1;
  if (extension && *extension) {
    // Five characters such as ".icon" are cut to ".icon" without its last letter, ".ico".
    tries[1] = tries[0] + std::string(extension).substr(0, 4);
    count = 2;
  }
  for (int i = 0; i < count; ++i) {
    // Tested again because shortening or the added extension makes a different name, which on
    // POSIX may be an existing directory.
    if (mw_name_is_device(tries[i].c_str())) continue;
    const char *found = sm_fi_path(tries[i].c_str());
    std::string candidate = found ? found : tries[i];
    std::error_code ec;
    // The path found is checked as well as the name asked for, and must leave room for the closing
    // NUL. The error_code form of is_regular_file reports a failure as false instead of throwing.
    if (candidate.size() < sizeof path && !mw_name_is_device(candidate.c_str()) &&
        std::filesystem::is_regular_file(candidate, ec)) {
      std::snprintf(path, sizeof path, "%s", candidate.c_str());
      return path;
    }
  }
  // Libraries come second: a plain file under either name wins over a member under the first.
  for (int i = 0; i < count; ++i) {
    char *temp = lib_extract_file_member(tries[i].c_str());
    if (!temp) continue;
    if (std::strlen(temp) >= sizeof path) {
      // A path too long to return would leave the caller no way to delete the copy, so it is
      // removed here.
      std::remove(temp);
      sm_ffree(temp);
      continue;
    }
    std::snprintf(path, sizeof path, "%s", temp);
    sm_ffree(temp);
    if (temporary) *temporary = 1;
    return path;
  }
  return nullptr;
}

}  // extern "C"

namespace {

uint16_t u16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Little-endian whatever the host or alignment. The top byte is widened first, as shifting a value
// of 0x80 or more by 24 would not fit an int.
uint32_t u32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool mw_icon_file_read(const char *path, std::vector<unsigned char> *image) {
  image->clear();
  if (!path || mw_name_is_device(path)) return false;
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char head[6 + 16];
  bool ok =
      std::fread(head, 1, sizeof head, f) == sizeof head && u16(head) == 0 && u16(head + 2) == 1 && u16(head + 4) >= 1;
  uint32_t bytes = ok ? u32(head + 6 + 8) : 0;
  uint32_t offset = ok ? u32(head + 6 + 12) : 0;
  // Fewer than 40 bytes could not hold the header that mw_icon_parse reads; the upper limit is
  // checked before the buffer is sized.
  ok = ok && bytes >= 40 && bytes <= kMwIconImageMax && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
  if (ok) {
    image->assign(bytes, 0);
    ok = std::fread(image->data(), 1, bytes, f) == bytes;
  }
  std::fclose(f);
  if (!ok) image->clear();
  return ok;
}

bool mw_icon_parse(const unsigned char *image, size_t size, mw_icon_layout *out) {
  if (!image || size < 40 || size > kMwIconImageMax) return false;
  uint32_t header = u32(image);
  auto width = static_cast<int32_t>(u32(image + 4));
  // Read as signed, so that a negative height is refused below; 64 here means 32 rows.
  auto both = static_cast<int32_t>(u32(image + 8));
  uint16_t planes = u16(image + 12);
  uint16_t bits = u16(image + 14);
  uint32_t compression = u32(image + 16);
  uint32_t used = u32(image + 32);
  if (header != 40 || planes != 1 || compression != 0) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // An icon image is small: the size limit bounds the sides.
  if (width <= 0 || width > 256 || both <= 0 || both % 2 || both / 2 > 256) return false;
  // A count of 0 stands for the full table: 16 entries at 4 bits, none above 8 bits.
  uint32_t colours = used ? used : bits <= 8 ? 1u << bits : 0;
  if (bits <= 8 && colours > (1u << bits)) return false;
  if (colours > 256) return false;
  mw_icon_layout l;
  l.width = width;
  l.height = both / 2;
  l.bits = bits;
  l.colours = colours;
  l.xor_offset = header + 4u * colours;
  // Rows are padded to 4 bytes. For 32 x 32 at 4 bits the colours start at 40 + 64 = 104 with rows
  // of 16, the AND mask at 616 with rows of 4, and 744 bytes are needed.
  l.xor_row = (static_cast<size_t>(bits) * width + 31) / 32 * 4;
  l.and_offset = l.xor_offset + l.xor_row * l.height;
  l.and_row = (static_cast<size_t>(width) + 31) / 32 * 4;
  if (l.and_offset + l.and_row * l.height > size) return false;
  *out = l;
  return true;
}

std::vector<unsigned char> mw_icon_and_mask(const unsigned char *image, const mw_icon_layout &l, size_t row_bytes) {
  std::vector<unsigned char> mask(row_bytes * l.height, 0);
  // A width of 17 keeps 3 bytes; the rest of each output row stays zero.
  size_t keep = (static_cast<size_t>(l.width) + 7) / 8;
  if (keep > row_bytes) keep = row_bytes;
  for (int y = 0; y < l.height; ++y)
    std::memcpy(&mask[row_bytes * y], image + l.and_offset + l.and_row * (l.height - 1 - y), keep);
  return mask;
}
