// Every code-set table against glibc's iconv, byte by byte and back; the
// bytes iconv leaves undefined stand for their own number, and the older
// editions' bytes are the ones named here.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "screen/properties/code_sets.h"

namespace {

struct Set {
  int id;
  const char *iconv_name;
};
constexpr Set kSets[] = {
    {4, "ISO-8859-1"},  {5, "ISO-8859-2"},   {6, "ISO-8859-3"},   {7, "ISO-8859-4"},   {8, "ISO-8859-5"},
    {9, "ISO-8859-6"},  {10, "ISO-8859-7"},  {11, "ISO-8859-8"},  {12, "ISO-8859-9"},  {13, "ISO-8859-10"},
    {109, "ISO-8859-13"}, {110, "ISO-8859-14"}, {111, "ISO-8859-15"}, {2011, "IBM437"}, {2087, "IBM775"},
    {2009, "IBM850"},   {2048, "IBM860"},    {2050, "IBM863"},    {2052, "IBM865"},    {2004, "HP-ROMAN8"},
    {2250, "CP1250"},   {2251, "CP1251"},    {2252, "CP1252"},    {2253, "CP1253"},    {2254, "CP1254"},
    {2255, "CP1255"},   {2256, "CP1256"},    {2257, "CP1257"},    {2258, "CP1258"},    {874, "CP874"}};

// The older editions: byte -> character (0 left undefined).
struct Older {
  int id;
  unsigned char byte;
  uint32_t ch;
};
constexpr Older kOlder[] = {{10, 0xA1, 0x02BD}, {10, 0xA2, 0x02BC}, {10, 0xA4, 0}, {10, 0xA5, 0}, {10, 0xAA, 0},
                            {11, 0xAF, 0x203E}};

std::string utf8(uint32_t c) {
  std::string s;
  if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// iconv's conversion of a text; "" when it refuses.
std::string convert(const char *to, const char *from, const std::string &in) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string src = in;
  char out[16];
  char *ip = src.data(), *op = out;
  size_t il = src.size(), ol = sizeof out;
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  // Code pages with combining marks hold a character back until the end.
  if (rc != static_cast<size_t>(-1)) rc = iconv(cd, nullptr, nullptr, &op, &ol);
  iconv_close(cd);
  return rc == static_cast<size_t>(-1) ? "" : std::string(out, sizeof out - ol);
}

const Older *older(int id, unsigned char b) {
  for (const Older &o : kOlder)
    if (o.id == id && o.byte == b) return &o;
  return nullptr;
}

TEST(CodeSets, EveryTableFollowsIconvAndBack) {
  for (const Set &set : kSets) {
    const codeset_map *map = codeset_map_of(set.id);
    ASSERT_NE(map, nullptr) << set.id;
    std::string forms[128];
    for (int b = 0x80; b <= 0xFF; ++b) {
      char seq[3];
      forms[b - 0x80].assign(seq, size_t(codeset_byte_utf8(map, static_cast<unsigned char>(b), seq)));
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
      const unsigned char byte = static_cast<unsigned char>(b);
      const std::string &ours = forms[b - 0x80];
      std::string want;
      if (const Older *o = older(set.id, byte)) want = utf8(o->ch ? o->ch : byte);
      else want = convert("UTF-8", set.iconv_name, std::string(1, char(byte)));
      const bool defined = !want.empty() && !older(set.id, byte);
      if (want.empty()) want = utf8(byte);  // undefined in the code page
      EXPECT_EQ(ours, want) << set.iconv_name << " byte " << b;
      // And back: the table (to the first byte of a character a code page
      // also has undefined), and iconv where the code page defines the byte.
      int first = b;
      for (int k = 0x80; k < b && first == b; ++k)
        if (forms[k - 0x80] == ours) first = k;
      int used = 0;
      EXPECT_EQ(codeset_byte_of(map, reinterpret_cast<const unsigned char *>(ours.c_str()), &used), first)
          << set.iconv_name << " byte " << b;
      EXPECT_EQ(used, static_cast<int>(ours.size()));
      const std::string iconv_back = convert(set.iconv_name, "UTF-8", ours);
      if (defined) {
        EXPECT_EQ(iconv_back, std::string(1, char(byte))) << set.iconv_name << " byte " << b;
      }
    }
  }
}

TEST(CodeSets, OnlyTheThirtyCodeSetsHaveTables) {
  int found = 0;
  for (const codeset_table_row &r : codeset_table) found += codeset_map_of(r.id) == &r.map ? 1 : 0;
  EXPECT_EQ(found, CODESET_COUNT);
  for (int id : {106, 9999, 0, 3, 2005}) EXPECT_EQ(codeset_map_of(id), nullptr) << id;
}

TEST(CodeSets, SequencesWithoutAByte) {
  const codeset_map *map = codeset_map_of(2252);
  struct Case {
    const char *utf8;
    int byte, used;
  } cases[] = {
      {"A", 'A', 1},
      {"\xD0\x96", -1, 2},          // Cyrillic: not in Windows-1252
      {"\xC3", -1, 1},              // cut short
      {"\x80", -1, 1},              // a stray continuation byte
      {"\xC0\xAF", -1, 1},          // an overlong lead byte
      {"\xE0\x80\xAF", -1, 3},      // an overlong three-byte sequence
      {"\xF0\x9F\x98\x80", -2, 4},  // beyond 16 bits: left out
      {"\xE2\x82\xAC", 0x80, 3},    // the euro sign
  };
  for (const Case &c : cases) {
    int used = 0;
    EXPECT_EQ(codeset_byte_of(map, reinterpret_cast<const unsigned char *>(c.utf8), &used), c.byte) << c.utf8;
    EXPECT_EQ(used, c.used) << c.utf8;
  }
}

}  // namespace
