// fwsetup: setup files (record file type 9) to text and back.
//
// Text form, one line each, in this order:
//   runopt 84 1              a run-time option and its value
//   option SMPATH text       an option string (by variable or slot number)
//   setting SMMSGS text      a start-up setting of the second table
//   setting SMINICTRL 0x0101 text   (control strings carry their key first)
// Repeating a name adds a further string to the value (terminal alternatives
// such as "(xterm|vt100)xterm.bin" stand one per line).
#include <cstdlib>
#include <map>

#include "foundation/setup_internal.h"
#include "tools/common/tool_text.h"

namespace {

using namespace fw::tools;

// Converts a setup file in either direction through to_binary and to_text, the two callbacks main
// hands to text_tool_main. Towards binary, strings are gathered by table and slot, and
// write_record_file is reached once every line has parsed, so a bad line stops the run before
// that. Towards text, records are walked in file order and strings_to_text undoes the layout that
// to_binary and strings_record build. Both directions ask keyed whether a slot carries key bytes;
// they must get the same answer, or keys would be read as text.
enum { kRunOptions = 10, kOptionStrings = 11, kSecondTable = 12 };

// Variable names are tried first; failing that, the whole word must be a decimal slot number
// inside the table, so slots without a variable stay reachable. An empty word, "12x" or a number
// out of range gives -1.
int slot_of(const std::string &name, bool second) {
  int slots = second ? CFG_SECOND_SLOTS : CFG_OPTION_SLOTS;
  for (int i = 0; i < slots; ++i) {
    const char *v = second ? fw::setup::second_var(i) : fw::setup::option_var(i);
    if (v && name == v) return i;
  }
  char *end = nullptr;
  long n = std::strtol(name.c_str(), &end, 10);
  return (!name.empty() && !*end && n >= 0 && n < slots) ? static_cast<int>(n) : -1;
}

// Falls back to the slot number, a form slot_of reads too, so a slot without a variable can still
// be written as text.
std::string name_of(int slot, bool second) {
  const char *v = second ? fw::setup::second_var(slot) : fw::setup::option_var(slot);
  return v ? v : std::to_string(slot);
}

bool keyed(bool second, int slot) { return second && slot == SI_INICTRL; }

// The strings record for one table: pairs {slot, offset} and the string area.
Record strings_record(int type, const std::map<int, std::string> &values) {
  // Offsets count from the start of the area, not of the body. The finished values "A" NUL NUL in
  // slot 3 and "B" NUL NUL in slot 5 give the pairs {3, 0} and {5, 3}.
  std::string pairs, area;
  for (const auto &[slot, value] : values) {
    put_u16(pairs, static_cast<unsigned>(slot));
    put_u16(pairs, static_cast<unsigned>(area.size()));
    area += value;
  }
  return Record{type, 0, static_cast<int>(values.size()), pairs + area};
}

int to_binary(const char *in, const char *out) {
  std::vector<std::string> lines;
  if (!read_lines(in, lines)) return fail("fwsetup", in, 0, cannot("read"));
  std::string runopts;
  int n_runopts = 0;
  std::map<int, std::string> values[2];  // strings without their final terminator
  for (size_t i = 0; i < lines.size(); ++i) {
    int ln = static_cast<int>(i + 1);
    std::string rest = lines[i];
    if (rest.empty()) continue;
    std::string word = take_word(rest);
    if (word == "runopt") {
      int option = std::atoi(take_word(rest).c_str());
      std::string v = take_word(rest);
      if (option < 0 || option >= CFG_RUN_OPTIONS || v.empty()) return fail("fwsetup", in, ln, "expected: runopt 0-91 VALUE");
      put_u16(runopts, static_cast<unsigned>(option));
      // Keeps the low 16 bits: -1 is stored as 0xFFFF, and to_text gets -1 back through its
      // int16_t cast.
      put_u16(runopts, static_cast<unsigned>(std::atoi(v.c_str()) & 0xFFFF));
      ++n_runopts;
      continue;
    }
    bool second = word == "setting";
    if (!second && word != "option") return fail("fwsetup", in, ln, "expected runopt, option or setting");
    int slot = slot_of(take_word(rest), second);
    if (slot < 0) return fail("fwsetup", in, ln, "unknown variable");
    std::string key;
    if (keyed(second, slot)) {
      // Base 0 accepts hexadecimal as well as decimal keys. A word without digits converts to 0
      // and fails the range check below.
      long k = std::strtol(take_word(rest).c_str(), nullptr, 0);
      if (k <= 0 || k > 0xFFFF) return fail("fwsetup", in, ln, "a control string needs its key first");
      key += static_cast<char>((k >> 8) & 0xFF);
      key += static_cast<char>(k & 0xFF);
    }
    std::string text;
    // Inside a value a NUL ends a string and an empty string ends the whole value, so neither can
    // be stored as text.
    if (!unescape(rest, text) || text.empty() || text.find('\0') != std::string::npos)
      return fail("fwsetup", in, ln, "bad or empty value");
    values[second ? 1 : 0][slot] += text + '\0' + key;
  }
  std::vector<Record> records;
  if (n_runopts) records.push_back(Record{kRunOptions, 0, n_runopts, runopts});
  for (int t = 0; t < 2; ++t) {
    if (values[t].empty()) continue;
    std::map<int, std::string> finished;
    // The closing NUL stands where a further string would begin: "a" and "b" become a NUL b NUL
    // NUL. A keyed value closes with two, so "X" under key 0x0102 is stored as X 00 01 02 00 00.
    for (const auto &[slot, v] : values[t]) finished[slot] = v + (keyed(t == 1, slot) ? std::string(2, '\0') : std::string(1, '\0'));
    records.push_back(strings_record(t ? kSecondTable : kOptionStrings, finished));
  }
  if (!write_record_file(out, CF_TYPE_SETUP, records)) return fail("fwsetup", out, 0, cannot("write"));
  return 0;
}

int strings_to_text(const Record &r, bool second, std::string &text) {
  size_t pairs = 4u * r.count;
  if (r.body.size() < pairs) return -1;
  std::string area = r.body.substr(pairs);
  const std::string word = second ? "setting " : "option ";
  for (int i = 0; i < r.count; ++i) {
    auto u16 = [&](size_t at) { return (static_cast<unsigned char>(r.body[at]) << 8) | static_cast<unsigned char>(r.body[at + 1]); };
    int slot = u16(4 * i);
    size_t at = u16(4 * i + 2);
    bool k = keyed(second, slot);
    for (;;) {
      // Each pass starts at a string or at the closing NUL; reaching the end of the area instead
      // means the value was never closed.
      if (at >= area.size()) return -1;
      if (area[at] == '\0') break;
      size_t end = area.find('\0', at);
      // A keyed string needs its two key bytes inside the area as well, because they are read
      // below before the next bounds check.
      if (end == std::string::npos || (k && end + 2 >= area.size())) return -1;
      text += word + name_of(slot, second) + " ";
      if (k) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%04X ", (static_cast<unsigned char>(area[end + 1]) << 8) | static_cast<unsigned char>(area[end + 2]));
        text += b;
      }
      text += escape(area.substr(at, end - at)) + "\n";
      at = end + 1 + (k ? 2 : 0);
    }
  }
  return 0;
}

int to_text(const char *in, const char *out) {
  std::vector<Record> records;
  std::string error;
  if (!read_record_file(in, CF_TYPE_SETUP, records, error)) return fail("fwsetup", in, 0, error);
  std::string text;
  // Records of other types are passed over without an error and leave no trace in the text.
  for (const Record &r : records) {
    if (r.type == kRunOptions) {
      if (r.body.size() < 4u * r.count) return fail("fwsetup", in, 0, "damaged run-time options");
      for (int i = 0; i < r.count; ++i) {
        const auto *p = reinterpret_cast<const unsigned char *>(r.body.data()) + 4 * i;
        text += "runopt " + std::to_string(static_cast<int16_t>((p[0] << 8) | p[1])) + " " +
                std::to_string(static_cast<int16_t>((p[2] << 8) | p[3])) + "\n";
      }
    } else if (r.type == kOptionStrings || r.type == kSecondTable) {
      if (strings_to_text(r, r.type == kSecondTable, text) != 0) return fail("fwsetup", in, 0, "damaged value");
    }
  }
  if (!write_text(out, text)) return fail("fwsetup", out, 0, cannot("write"));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return fw::tools::text_tool_main(argc, argv, "fwsetup", "setup file", to_binary, to_text);
}
