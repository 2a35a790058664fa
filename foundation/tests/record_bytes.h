// Builds record files byte by byte for the readers' tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/tests/support/test_support.h"

namespace fwtest {

inline void u16(std::string &s, unsigned v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}

struct RecordFile {
  std::string bytes;
  explicit RecordFile(int file_type, unsigned version = 0x0754) {
    bytes = "QV";
    u16(bytes, 12);
    u16(bytes, 0);
    u16(bytes, version);
    bytes += static_cast<char>(file_type);
    bytes += '\0';
    u16(bytes, 0);
  }
  RecordFile &record(int type, int subtype, unsigned count, const std::string &body) {
    bytes += static_cast<char>(type);
    bytes += static_cast<char>(subtype);
    u16(bytes, static_cast<unsigned>(body.size() + 6));
    u16(bytes, count);
    bytes += body;
    return *this;
  }
  // A record in the long (12-byte) header form that claims `length` bytes,
  // header included, whatever the body holds.
  RecordFile &long_record(int type, int subtype, unsigned count, uint32_t length, const std::string &body) {
    bytes += static_cast<char>(type);
    bytes += static_cast<char>(subtype);
    u16(bytes, 0);
    u16(bytes, count);
    u16(bytes, length >> 16);
    u16(bytes, length & 0xFFFF);
    u16(bytes, 0);
    bytes += body;
    return *this;
  }
  std::string end() const { return bytes + std::string("\xFF\x00\x00\x06\x00\x00", 6); }
};

// A multi-string area with offsets: the strings of `texts` one after another.
inline std::string offsets_and_area(const std::vector<std::string> &texts) {
  std::string offsets, area(1, '\0');
  for (const auto &t : texts) {
    if (t.empty()) {
      u16(offsets, 0);
      continue;
    }
    u16(offsets, static_cast<unsigned>(area.size()));
    area += t + '\0';
  }
  return offsets + area;
}

// Writes into a directory of this process's own, removed when it exits.
inline std::string write_temp(const std::string &name, const std::string &bytes) {
  static fw::test::TempDir dir("fwbytes");
  std::string path = dir / name;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace fwtest
