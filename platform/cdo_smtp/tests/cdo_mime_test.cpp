// Header values as they go out: folded to short lines, never beyond the 998
// characters a line may hold, and read back whole.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/cdo_smtp/cdo_mime.h"

namespace {

using cdo_smtp::mime::header_text;

std::string decode_base64(const std::string &s) {
  const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0, n = 0;
  for (char c : s) {
    const size_t v = abc.find(c);
    if (v == std::string::npos) continue;
    bits = bits << 6 | unsigned(v);
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>(bits >> n & 0xFF);
    }
  }
  return out;
}

// The header value as a reader sees it: lines unfolded, encoded words
// decoded (the blank between two of them dropped).
std::string read_back(const std::string &folded) {
  std::string unfolded;
  for (size_t i = 0; i < folded.size(); ++i) {
    if (folded.compare(i, 2, "\r\n") == 0) {
      ++i;
      continue;
    }
    unfolded += folded[i];
  }
  if (unfolded.rfind("=?", 0) != 0) return unfolded;
  std::string out;
  for (size_t at = 0; (at = unfolded.find("?B?", at)) != std::string::npos;) {
    const size_t end = unfolded.find("?=", at + 3);
    out += decode_base64(unfolded.substr(at + 3, end - at - 3));
    at = end;
  }
  return out;
}

std::vector<size_t> line_lengths(const std::string &folded, size_t lead) {
  std::vector<size_t> lengths;
  size_t start = 0;
  for (;;) {
    const size_t end = folded.find("\r\n", start);
    lengths.push_back((end == std::string::npos ? folded.size() : end) - start + (lengths.empty() ? lead : 0));
    if (end == std::string::npos) return lengths;
    start = end + 2;
  }
}

TEST(CdoMime, LongSubjectsAreFoldedAndReadBackWhole) {
  std::vector<std::string> values = {
      "hello",
      std::string(5000, 'x'),                      // one word: encoded words
      std::string(989, 'y'),                        // one word that just fits a line after "Subject: "
      std::string(990, 'y'),                        // and one that does not
      "lead " + std::string(2000, 'z') + " tail",  // a long word among short ones
      "trailing blanks   ",
  };
  unsigned seed = 7;
  for (int k = 0; k < 200; ++k) {
    std::string v;
    const int words = 1 + k % 90;
    for (int w = 0; w < words; ++w) {
      seed = seed * 1103515245u + 12345u;
      if (w) v += (seed >> 20) % 5 ? " " : (seed >> 20) % 2 ? "\t" : "   ";
      v += std::string(1 + (seed >> 16) % 40, static_cast<char>('a' + w % 26));
    }
    values.push_back(v);
  }
  for (const std::string &v : values) {
    SCOPED_TRACE(v.substr(0, 40));
    const std::string h = header_text(v, 9);
    EXPECT_EQ(read_back(h), v);
    bool short_words = v.size() < 2000;
    for (size_t n : line_lengths(h, 9)) {
      EXPECT_LE(n, 998u);
      // Words of at most 40 characters fit lines of 78.
      if (short_words && h.rfind("=?", 0) != 0 && v.find(std::string(41, v[0])) == std::string::npos) {
        EXPECT_LE(n, 78u) << h;
      }
    }
    // A folded line never holds blanks only.
    size_t start = 0;
    for (size_t end; (end = h.find("\r\n", start)) != std::string::npos; start = end + 2)
      EXPECT_LT(h.find_first_not_of(" \t", start), end) << h;
    EXPECT_NE(h.find_first_not_of(" \t", start), std::string::npos) << h;
  }
}

}  // namespace
