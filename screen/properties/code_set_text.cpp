// Texts of the code set in use to UTF-8 and back, through the code-set
// tables (code_sets.h).
#include "screen/properties/code_set_text.h"

#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "screen/properties/code_sets.h"
#include "screen/properties/props_app.h"

extern "C" {

// Converts between single-byte text and UTF-8 by walking the input and asking the code-set tables
// about each character. ASCII bypasses the tables on the way out, and both text converters use the
// application's current code set, while the single-character lookup takes its code set as an
// argument.
long cs_upper_char(int codeset, unsigned char byte) {
  if (byte < 0x80) return byte;
  const codeset_map *map = codeset_map_of(codeset);
  if (!map) return -1;
  char seq[3];
  const int n = codeset_byte_utf8(map, byte, seq);
  const auto *u = reinterpret_cast<const unsigned char *>(seq);
  // Strips the UTF-8 marker bits: C3 A9 gives 0xE9, and E2 82 AC gives 0x20AC.
  return n == 2 ? long(u[0] & 0x1F) << 6 | (u[1] & 0x3F)
                : long(u[0] & 0x0F) << 12 | long(u[1] & 0x3F) << 6 | (u[2] & 0x3F);
}

const char *cs_text_to_utf8(const char *text) {
  static std::string buf;
  const codeset_map *map = codeset_map_of(prop_codeset());
  if (!text || !map) return nullptr;
  buf.clear();
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p < 0x80) {
      buf += char(*p);
      continue;
    }
    char seq[3];
    // The sequence has no terminator, so the returned length bounds the append.
    buf.append(seq, size_t(codeset_byte_utf8(map, *p, seq)));
  }
  return buf.c_str();
}

char *cs_utf8_to_text(const char *utf8) {
  const codeset_map *map = codeset_map_of(prop_codeset());
  if (!utf8 || !map) return nullptr;
  const int fill = prop_fill_character();
  std::string out;
  for (const auto *p = reinterpret_cast<const unsigned char *>(utf8); *p;) {
    int used = 1;
    const int b = codeset_byte_of(map, p, &used);
    p += used;
    // A result of -2 adds nothing, not even the fill character.
    if (b >= 0) out += char(b);
    else if (b == -1 && fill) out += char(fill);
  }
  char *copy = static_cast<char *>(sm_fmalloc(out.size() + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, out.c_str(), out.size() + 1);
  return copy;
}

}  // extern "C"
