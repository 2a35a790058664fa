// Strings between Java and the engine: Java's UTF-16 units become bytes of
// the code set in use through its conversion tables (the fill character for
// a character the code set lacks) and come back the same way. Without a
// table (UTF-8 in use) the engine's text is UTF-8.
#include <cstdlib>
#include <string>

#include "bridges/java/jvm.h"
#include "screen/properties/code_sets.h"
#include "screen/properties/props_app.h"

namespace {

void put_utf8(std::string &out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | c >> 6));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | c >> 12));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | c >> 18));
    out.push_back(char(0x80 | (c >> 12 & 0x3F)));
    out.push_back(char(0x80 | (c >> 6 & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

// Appends the UTF-16 units of UTF-8 text.
void put_utf16(std::u16string &out, const unsigned char *p) {
  while (*p) {
    uint32_t c = *p;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (more) c &= 0x3F >> more;
    ++p;
    for (; more > 0 && (*p & 0xC0) == 0x80; --more, ++p) c = c << 6 | (*p & 0x3F);
    if (more > 0) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(char16_t(0xD800 | c >> 10));
      out.push_back(char16_t(0xDC00 | (c & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
}

}  // namespace

extern "C" {

char *jvm_string_to_c(JNIEnv *env, jstring s) {
  if (!env || !s) return nullptr;
  const jsize n = env->GetStringLength(s);
  const jchar *units = env->GetStringChars(s, nullptr);
  if (!units) return nullptr;
  const codeset_map *map = codeset_map_of(prop_codeset());
  const int fill = prop_fill_character();
  std::string out;
  out.reserve(size_t(n) + 1);
  for (jsize i = 0; i < n; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (c == 0) c = fill ? fill : ' ';  // an embedded NUL would end the text
    if (!map || c < 0x80) {
      put_utf8(out, c);
      continue;
    }
    std::string seq;
    put_utf8(seq, c);
    int used = 0;
    const int b = c < 0x10000 ? codeset_byte_of(map, reinterpret_cast<const unsigned char *>(seq.c_str()), &used) : -1;
    if (b > 0) {
      out.push_back(char(b));
    } else if (fill) {
      out.push_back(char(fill));
    }
  }
  env->ReleaseStringChars(s, units);
  char *result = static_cast<char *>(std::malloc(out.size() + 1));
  if (!result) return nullptr;
  std::copy(out.begin(), out.end(), result);
  result[out.size()] = 0;
  return result;
}

jstring jvm_string_from_c(JNIEnv *env, const char *s) {
  if (!env || !s) return nullptr;
  const codeset_map *map = codeset_map_of(prop_codeset());
  std::u16string units;
  if (!map) {
    put_utf16(units, reinterpret_cast<const unsigned char *>(s));
  } else {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; ++p) {
      if (*p < 0x80) {
        units.push_back(char16_t(*p));
        continue;
      }
      char seq[4] = {};
      codeset_byte_utf8(map, *p, seq);
      put_utf16(units, reinterpret_cast<const unsigned char *>(seq));
    }
  }
  return env->NewString(reinterpret_cast<const jchar *>(units.data()), jsize(units.size()));
}

void jvm_string_release(JNIEnv *, jstring, char *c) { std::free(c); }

}  // extern "C"
