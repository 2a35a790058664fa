// Code-set tables and the conversions to and from UTF-8. Bytes below 128
// are ASCII in every code set; a table gives the character of each byte
// above, and bytes a code page leaves undefined stand for the character of
// the same number.
#include "screen/properties/code_set_text.h"

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "screen/properties/props_app.h"

namespace {

constexpr int kIso8859_1 = 4, kIso8859_15 = 111, kWindows1252 = 2252;

// Windows-1252, bytes 0x80-0x9F (0 where the page defines none).
constexpr unsigned short kW1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// ISO 8859-15: the bytes where it differs from ISO 8859-1.
struct Diff {
  unsigned char byte;
  unsigned short ch;
};
constexpr Diff kIso15[] = {{0xA4, 0x20AC}, {0xA6, 0x0160}, {0xA8, 0x0161}, {0xB4, 0x017D},
                           {0xB8, 0x017E}, {0xBC, 0x0152}, {0xBD, 0x0153}, {0xBE, 0x0178}};

void put_utf8(std::string &out, long c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

// The code-set byte of a character, or -1 when the code set has none.
int byte_of(int codeset, long c) {
  if (c < 0x80) return int(c);
  for (int b = 0x80; b < 0x100; ++b)
    if (cs_upper_char(codeset, static_cast<unsigned char>(b)) == c) return b;
  return -1;
}

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

extern "C" {

long cs_upper_char(int codeset, unsigned char byte) {
  if (byte < 0x80) return byte;
  switch (codeset) {
    case kIso8859_1: return byte;
    case kIso8859_15:
      for (const Diff &d : kIso15)
        if (d.byte == byte) return d.ch;
      return byte;
    case kWindows1252:
      if (byte < 0xA0 && kW1252[byte - 0x80]) return kW1252[byte - 0x80];
      return byte;
    // PENDING: the XML exchange's code-set tables (the other single-byte
    // code sets of the codeset property); until they come these have none.
    default: return -1;
  }
}

const char *cs_text_to_utf8(const char *text) {
  static std::string buf;
  const int codeset = prop_codeset();
  if (!text || cs_upper_char(codeset, 0x80) < 0) return nullptr;
  buf.clear();
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    put_utf8(buf, cs_upper_char(codeset, *p));
  return buf.c_str();
}

char *cs_utf8_to_text(const char *utf8) {
  const int codeset = prop_codeset();
  if (!utf8 || cs_upper_char(codeset, 0x80) < 0) return nullptr;
  const int fill = prop_fill_character();
  std::string out;
  const auto *p = reinterpret_cast<const unsigned char *>(utf8);
  while (*p) {
    const unsigned char lead = *p;
    long c = -1;
    if (lead < 0x80) {
      c = lead;
      p += 1;
    } else if (lead >= 0xC2 && lead <= 0xDF && is_cont(p[1])) {
      c = long(lead & 0x1F) << 6 | (p[1] & 0x3F);
      p += 2;
    } else if (lead >= 0xE0 && lead <= 0xEF && is_cont(p[1]) && is_cont(p[2])) {
      c = long(lead & 0x0F) << 12 | long(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
      p += 3;
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = -1;  // overlong or a surrogate
    } else if (lead >= 0xF0) {
      // Characters beyond the 16-bit range have no byte in any code set
      // and are left out, with their continuation bytes.
      p += 1;
      while (*p && is_cont(*p)) ++p;
      continue;
    } else {
      p += 1;  // a stray continuation or a broken sequence
    }
    const int b = c < 0 ? -1 : byte_of(codeset, c);
    if (b >= 0) out += char(b);
    else if (fill) out += char(fill);
  }
  char *copy = static_cast<char *>(sm_fmalloc(out.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, out.c_str(), out.size() + 1);
  return copy;
}

}  // extern "C"
