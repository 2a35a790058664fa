// fwvideo: video files (record file type 8) to text and back.
//
// Text form: one line per video string that is not empty, ascending:
//   2 \x18                  the string's number and its escaped bytes
#include <cstdlib>
#include <map>

#include "tools/common/tool_text.h"

namespace {

using namespace fw::tools;
// Converts a video file in either direction through to_binary and to_text, which main hands to
// text_tool_main. The file holds two records in fixed order: an area with the string bytes, and an
// index of 16-bit offsets into it, one per string number. No lengths are stored, so to_text works
// out where a string ends from the other offsets.
constexpr int kStrings = 82;

int to_binary(const char *in, const char *out) {
  std::vector<std::string> lines;
  if (!read_lines(in, lines)) return fail("fwvideo", in, 0, cannot("read"));
  std::map<int, std::string> strings;
  for (size_t i = 0; i < lines.size(); ++i) {
    int ln = static_cast<int>(i + 1);
    std::string rest = lines[i];
    if (rest.empty()) continue;
    std::string word = take_word(rest);
    char *end = nullptr;
    long n = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end || n < 0 || n >= kStrings) return fail("fwvideo", in, ln, "string numbers run from 0 to 81");
    if (strings.count(static_cast<int>(n))) return fail("fwvideo", in, ln, "string given twice");
    std::string bytes;
    if (!unescape(rest, bytes) || bytes.empty()) return fail("fwvideo", in, ln, "bad or empty string");
    strings[static_cast<int>(n)] = bytes;
  }
  // Offset 0 stands for the empty string, so the area starts with a NUL.
  std::string area(1, '\0'), index;
  // The index reaches only to the highest number given, with 0 in the gaps. String 2 alone,
  // holding the byte 0x18, gives the area 00 18 00 and the index 0, 0, 1.
  int count = strings.empty() ? 0 : strings.rbegin()->first + 1;
  for (int i = 0; i < count; ++i) {
    auto it = strings.find(i);
    if (it == strings.end()) {
      put_u16(index, 0);
      continue;
    }
    // Only the start of a string has to fit in 16 bits, so the check comes before its offset is
    // stored.
    if (area.size() > 0xFFFF) return fail("fwvideo", in, 0, "strings too long");
    put_u16(index, static_cast<unsigned>(area.size()));
    area += it->second + '\0';
  }
  std::vector<Record> records{Record{1, 0, 0, area}, Record{2, 0, count, index}};
  if (!write_record_file(out, CF_TYPE_VIDEO, records)) return fail("fwvideo", out, 0, cannot("write"));
  return 0;
}

int to_text(const char *in, const char *out) {
  std::vector<Record> records;
  std::string error;
  if (!read_record_file(in, CF_TYPE_VIDEO, records, error)) return fail("fwvideo", in, 0, error);
  if (records.size() < 2 || records[0].type != 1 || records[1].type != 2 ||
      records[1].body.size() < 2u * records[1].count)
    return fail("fwvideo", in, 0, "expected the string area and its index");
  const std::string &area = records[0].body;
  const auto *b = reinterpret_cast<const unsigned char *>(records[1].body.data());
  std::vector<size_t> starts;
  // Collects the starts beyond kStrings too: those strings are not printed, but they still mark
  // where earlier ones end.
  for (int i = 0; i < records[1].count; ++i) starts.push_back((b[2 * i] << 8) | b[2 * i + 1]);
  std::string text;
  for (int i = 0; i < records[1].count && i < kStrings; ++i) {
    size_t off = starts[i];
    if (off == 0) continue;
    if (off >= area.size()) return fail("fwvideo", in, 0, "damaged string offset");
    // A string may hold NUL bytes: it runs to the next string's start.
    size_t end = area.size() - 1;
    // The nearest later start, less one for the terminator, is the end. With starts 1 and 4, the
    // first string covers bytes 1 and 2, and byte 3 is its NUL. Equal offsets do not cut each
    // other short.
    for (size_t s : starts)
      if (s > off && s - 1 < end) end = s - 1;
    text += std::to_string(i) + " " + escape(area.substr(off, end - off)) + "\n";
  }
  if (!write_text(out, text)) return fail("fwvideo", out, 0, cannot("write"));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return fw::tools::text_tool_main(argc, argv, "fwvideo", "video file", to_binary, to_text);
}
