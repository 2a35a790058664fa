// Shared by the text <-> binary tools: escaped byte strings, line reading,
// and writing one record of the engine's record files.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "tools/common/tool_usage.h"

namespace fw::tools {

// "cannot read" and the like, with the system's reason when it gave one;
// call right after the failed operation, before errno changes.
inline std::string cannot(const char *what) {
  std::string text = std::string("cannot ") + what;
  if (errno) text += std::string(": ") + std::strerror(errno);
  return text;
}

// Bytes as text: printable ASCII stays, "\\" doubles, the rest becomes \e,
// \n, \r, \t or \xHH; a blank at either end is written \x20 so it survives editors.
inline std::string escape(const std::string &bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool edge_blank = c == ' ' && (i == 0 || i + 1 == bytes.size());
    if (c == '\\') out += "\\\\";
    else if (c == 27) out += "\\e";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 32 || c >= 127 || edge_blank) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inverse of escape; false for a bad escape.
inline bool unescape(const std::string &text, std::string &out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 'e': out += '\x1b'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        int a = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
        int b = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
        if (a < 0 || b < 0) return false;
        out += static_cast<char>(a * 16 + b);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

// The lines of a text file without line ends; false when it cannot be read.
inline bool read_lines(const char *path, std::vector<std::string> &lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return true;
}

// Splits off the first blank-separated word of `rest`.
inline std::string take_word(std::string &rest) {
  size_t a = rest.find_first_not_of(' ');
  if (a == std::string::npos) {
    rest.clear();
    return {};
  }
  size_t b = rest.find(' ', a);
  std::string w = rest.substr(a, b == std::string::npos ? std::string::npos : b - a);
  rest = b == std::string::npos ? std::string() : rest.substr(b + 1);
  return w;
}

inline void put_u16(std::string &out, unsigned v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

struct Record {
  int type, subtype, count;
  std::string body;
};

// Writes a record file: the file header, the records, the end record.
inline bool write_record_file(const char *path, int file_type, const std::vector<Record> &records) {
  cfile *s = cf_open_disk(path, CF_MODE_CREATE);
  if (!s) return false;
  cf_file_header fh{CF_PRODUCT_VERSION, 0, static_cast<uint8_t>(file_type), 0};
  bool ok = cf_write_file_header(s, &fh) == 0;
  for (const Record &r : records) {
    if (!ok) break;
    cf_record_header h{};
    h.type = r.type;
    h.subtype = r.subtype;
    h.short_form = r.body.size() + CF_SHORT_HEADER < 65536 ? 1 : 0;
    ok = cf_begin_record(s, &h) == 0 &&
         (r.body.empty() || cf_write(s, r.body.data(), static_cast<int>(r.body.size())) ==
                                static_cast<int>(r.body.size()));
    h.count = static_cast<uint16_t>(r.count);
    if (ok && r.body.empty()) {
      // An empty record would be dropped by cf_end_record; write it whole.
      h.length = CF_SHORT_HEADER;
      ok = cf_seek(s, h.start, SEEK_SET) == h.start && cf_write_header(s, &h) == 0;
    } else if (ok) {
      ok = cf_end_record(s, &h) == 0;
    }
  }
  ok = ok && cf_write_end_mark(s, -1) == 0;
  cf_close(s, 0);
  return ok;
}

// Reads a record file's records; false when it is not one of `file_type`.
inline bool read_record_file(const char *path, int file_type, std::vector<Record> &records, std::string &error) {
  cfile *s = cf_open_disk(path, CF_MODE_READ);
  if (!s) {
    error = cannot("open");
    return false;
  }
  cf_file_header fh{};
  bool ok = cf_read_file_header(s, &fh) == 0 && fh.file_type == file_type;
  if (!ok) error = "not a file of this kind";
  while (ok) {
    cf_record_header h{};
    if (cf_read_header(s, &h) != 0) {
      error = "damaged record";
      ok = false;
      break;
    }
    if (h.type == CF_END_RECORD) break;
    long n = h.length - fw::records::header_size(h);
    if (n < 0 || n > 0x7FFFFFF) {
      error = "damaged record";
      ok = false;
      break;
    }
    Record r{h.type, h.subtype, h.count, std::string(static_cast<size_t>(n), '\0')};
    if (n > 0 && cf_read(s, r.body.data(), static_cast<int>(n)) != n) {
      error = "short record";
      ok = false;
      break;
    }
    records.push_back(std::move(r));
  }
  cf_close(s, 0);
  return ok;
}

inline bool write_text(const char *path, const std::string &text) {
  std::FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

inline int fail(const char *tool, const char *file, int line, const std::string &why) {
  if (line > 0)
    std::fprintf(stderr, "%s: %s:%d: %s\n", tool, file, line, why.c_str());
  else
    std::fprintf(stderr, "%s: %s: %s\n", tool, file, why.c_str());
  return 1;
}

// The command line of the tools that turn a text source into a binary file
// and back: "-b TEXT BIN" and "-t BIN TEXT". Status 0 done, 1 failed, 2 a
// wrong use; "--help" prints the usage.
inline int text_tool_main(int argc, char **argv, const char *tool, const char *what,
                          int (*to_binary)(const char *, const char *), int (*to_text)(const char *, const char *)) {
  char text[512];
  std::snprintf(text, sizeof text,
                "usage: %s -b TEXT BIN   turns the text form TEXT into the %s BIN\n"
                "       %s -t BIN TEXT   writes the text form of the %s BIN into TEXT\n"
                "Status 0 when done, 1 when a file cannot be read, is not valid or cannot be\n"
                "written (the message names the file and line), 2 for a wrong use.\n",
                tool, what, tool, what);
  if (asks_for_help(argc, argv)) return show_usage(text);
  if (argc != 4) return wrong_use(text);
  errno = 0;
  if (std::strcmp(argv[1], "-b") == 0) return to_binary(argv[2], argv[3]);
  if (std::strcmp(argv[1], "-t") == 0) return to_text(argv[2], argv[3]);
  return wrong_use(text);
}

}  // namespace fw::tools
