// fwmsg: message files (record file type 5) to text and back.
//
// Text form, one line each:
//   set SM 8          a message set: class letters ("-" for none) and set number
//   32769 Text        message number and its escaped text, ascending within a set
#include <cstdlib>
#include <map>

#include "tools/common/tool_text.h"

namespace {

using namespace fw::tools;

// One set on its way from text to record. The keys of texts are indexes within the set, 0 to 4095,
// and the map's order makes rbegin() the highest one, which both the ascending check and the
// record's count rely on.
struct Set {
  std::string letters;  // "" for the unnamed set
  int number = 0;
  std::map<int, std::string> texts;  // index -> text
};

// Set numbers of the engine's own sets; a file does not record them.
int known_set_number(const std::string &letters) {
  // Other letters, and none, give 0, so to_text numbers such a set's messages from 0; the record
  // itself holds only their indexes.
  if (letters == "SM") return 8;
  if (letters == "DM") return 13;
  if (letters == "TP") return 14;
  if (letters == "WB") return 15;
  return 0;
}

// Parses the whole text into sets first, then lays out one record per set. The output is written
// last, so a rejected line leaves it untouched.
int to_binary(const char *in, const char *out) {
  std::vector<std::string> lines;
  if (!read_lines(in, lines)) return fail("fwmsg", in, 0, cannot("read"));
  std::vector<Set> sets;
  for (size_t i = 0; i < lines.size(); ++i) {
    int ln = static_cast<int>(i + 1);
    std::string rest = lines[i];
    if (rest.empty()) continue;
    std::string word = take_word(rest);
    if (word == "set") {
      std::string letters = take_word(rest), number = take_word(rest);
      if (letters.empty() || number.empty()) return fail("fwmsg", in, ln, "expected: set LETTERS NUMBER");
      if (letters == "-") letters.clear();
      if (letters.size() > 2) return fail("fwmsg", in, ln, "class letters are at most two");
      int n = std::atoi(number.c_str());
      // With 15 as the top set, the highest message number is 15 * 4096 + 4095 = 65535.
      if (n < 0 || n > 15) return fail("fwmsg", in, ln, "set numbers run from 0 to 15");
      sets.push_back(Set{letters, n, {}});
      continue;
    }
    if (sets.empty()) return fail("fwmsg", in, ln, "message before the first set line");
    char *end = nullptr;
    long number = std::strtol(word.c_str(), &end, 10);
    Set &set = sets.back();
    // Each set spans 4096 numbers: 32769 in set 8 gives index 32769 - 32768 = 1.
    long index = number - set.number * 4096L;
    if (*end || index < 0 || index > 4095) return fail("fwmsg", in, ln, "message number outside its set");
    // Equal counts as not ascending, so a duplicate is refused rather than replacing the earlier
    // text.
    if (!set.texts.empty() && index <= set.texts.rbegin()->first)
      return fail("fwmsg", in, ln, "message numbers must ascend");
    std::string text;
    if (!unescape(rest, text)) return fail("fwmsg", in, ln, "bad escape");
    // Texts are stored NUL-terminated, so a NUL inside one would cut the message short when read
    // back.
    if (text.find('\0') != std::string::npos) return fail("fwmsg", in, ln, "a text cannot hold a NUL");
    set.texts[static_cast<int>(index)] = text;
  }
  std::vector<Record> records;
  for (const Set &set : sets) {
    // The table is dense up to the highest index: texts at 1 and 3 give a count of 4, with entries
    // 0 and 2 pointing at the empty text.
    int count = set.texts.empty() ? 0 : set.texts.rbegin()->first + 1;
    std::string offsets, area(1, '\0');  // offset 0: the shared empty text
    for (int i = 0; i < count; ++i) {
      auto it = set.texts.find(i);
      if (it == set.texts.end() || it->second.empty()) {
        put_u16(offsets, 0);
        continue;
      }
      // Only a text's start has to fit the 16-bit offset; the last text may run past 0xFFFF.
      if (area.size() > 0xFFFF) return fail("fwmsg", in, 0, "set too large");
      put_u16(offsets, static_cast<unsigned>(area.size()));
      area += it->second;
      area += '\0';
    }
    int type = set.letters.empty() ? 0 : static_cast<unsigned char>(set.letters[0]);
    int subtype = set.letters.size() < 2 ? 0 : static_cast<unsigned char>(set.letters[1]);
    records.push_back(Record{type, subtype, count, offsets + area});
  }
  if (!write_record_file(out, CF_TYPE_MESSAGES, records)) return fail("fwmsg", out, 0, cannot("write"));
  return 0;
}

int to_text(const char *in, const char *out) {
  std::vector<Record> records;
  std::string error;
  if (!read_record_file(in, CF_TYPE_MESSAGES, records, error)) return fail("fwmsg", in, 0, error);
  std::string text;
  for (const Record &r : records) {
    std::string letters;
    if (r.type) letters += static_cast<char>(r.type);
    if (r.subtype) letters += static_cast<char>(r.subtype);
    int number = known_set_number(letters);
    text += "set " + (letters.empty() ? std::string("-") : letters) + " " + std::to_string(number) + "\n";
    size_t offsets = 2u * r.count;
    if (r.body.size() < offsets) return fail("fwmsg", in, 0, "damaged message set");
    std::string area = r.body.substr(offsets);
    for (int i = 0; i < r.count; ++i) {
      // High byte first: bytes 0x01 0x02 give 258. The casts keep bytes from 0x80 up from turning
      // negative where char is signed.
      size_t off = (static_cast<unsigned char>(r.body[2 * i]) << 8) | static_cast<unsigned char>(r.body[2 * i + 1]);
      // Offset 0 is accepted even when the record has no text area at all, and then means an empty
      // message.
      if (off >= area.size()) {
        if (off == 0) continue;
        return fail("fwmsg", in, 0, "damaged message offset");
      }
      size_t end = area.find('\0', off);
      std::string t = area.substr(off, end == std::string::npos ? std::string::npos : end - off);
      if (t.empty()) continue;
      text += std::to_string(number * 4096 + i) + " " + escape(t) + "\n";
    }
  }
  if (!write_text(out, text)) return fail("fwmsg", out, 0, cannot("write"));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return fw::tools::text_tool_main(argc, argv, "fwmsg", "message file", to_binary, to_text);
}
