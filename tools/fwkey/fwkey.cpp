// fwkey: key files (record file type 7) to text and back.
//
// Text form, one line each:
//   table                   the main table (first); "table NAME" starts a named one
//   UARR \e[A               a logical key (name or 0xNNNN), its escaped input
//   PF1 \eOP F1             bytes, and optionally its label after a blank
#include <algorithm>
#include <cstdlib>

#include "tools/common/tool_text.h"

namespace {

using namespace fw::tools;

// Converts key tables between text lines and binary records, with Table and Row as the form in
// between. to_binary parses the whole text into tables, then add_table_records turns each into a
// name record (13), a row record (11) and a label record (12), leaving out a name or labels that
// are not needed. to_text walks the records in file order and attaches rows and labels to the
// latest table, so that order matters. key_code and key_name translate keys in opposite directions
// and share this list, so a change to one needs the matching change in the other.
constexpr const char *kLogical[] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT",  "XMIT",  "HELP",  "FHLP",  "CSHLP", "BKSP",  "TAB",   "NL",    "BACK",
    "HOME",  "NCARD", "DELE",  "INS",   "LP",    "FERA",  "CLR",   "SPGU",  "SPGD",  "PCARD", "LSHF",  "RSHF",
    "LARR",  "RARR",  "DARR",  "UARR",  "LWRD",  "RWRD",  "REFR",  "EMOH",  "INSL",  "DELL",  "ZOOM",  "SFTS",
    "MTGL",  "VWPT",  "MOUS",  "MNBR",  "CYCL",  "DBUG",  "WMODE", "WTAB",  "WNL",   "ITSEL", "BOLN",  "EOLN",
    "",      "MDBL",  "OPTDN", "BOFD",  "EOFD",  "ADDM",  "EXT",   "EXTD",  "EXTU",  "EXTL",  "EXTR",  "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL"};
// A key's code is this base plus its position in kLogical: XMIT at 4 is 260. Entries must
// therefore keep their places; the empty string holds the place of 304, which is printed as a
// number.
constexpr int kFirstLogical = 256;

// Tries the logical names, then the numbered keys 1 to 31, and falls back to hex, which key_code
// reads back as a number.
std::string key_name(int key) {
  int i = key - kFirstLogical;
  if (i >= 0 && i < static_cast<int>(std::size(kLogical)) && *kLogical[i]) return kLogical[i];
  for (int n = 1; n < 32; ++n) {
    if (key == 0x6001 + n * 256) return "PF" + std::to_string(n);
    if (key == 0x4001 + n * 256) return "SPF" + std::to_string(n);
    if (key == 0x6005 + n * 256) return "SFT" + std::to_string(n);
  }
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", key);
  return b;
}

int key_code(const std::string &name) {
  for (size_t i = 0; i < std::size(kLogical); ++i)
    if (*kLogical[i] && name == kLogical[i]) return kFirstLogical + static_cast<int>(i);
  struct Class {
    const char *prefix;
    int base;
  };
  // The number goes into the high byte: PF3 is 0x6001 + 3 * 256 = 0x6301. A known prefix with a
  // number outside 1 to 31 is refused at once and not tried as a plain number.
  for (Class c : {Class{"SPF", 0x4001}, Class{"SFT", 0x6005}, Class{"PF", 0x6001}}) {
    size_t n = std::strlen(c.prefix);
    if (name.compare(0, n, c.prefix) == 0 && name.size() > n) {
      int k = std::atoi(name.c_str() + n);
      if (k >= 1 && k < 32) return c.base + k * 256;
      return -1;
    }
  }
  char *end = nullptr;
  // Base 0 accepts decimal, 0x hex and, after a leading 0, octal, so 010 means 8. The upper limit
  // keeps the code within the two bytes a record has for it.
  long v = std::strtol(name.c_str(), &end, 0);
  return (!name.empty() && !*end && v > 0 && v <= 0xFFFF) ? static_cast<int>(v) : -1;
}

struct Row {
  int key;
  std::string input, label;
};
struct Table {
  std::string name;
  std::vector<Row> rows;
};

void add_table_records(const Table &t, bool first, std::vector<Record> &records) {
  if (!first || !t.name.empty()) records.push_back(Record{13, 0, 0, t.name + '\0'});
  // Rows in a record all have the length of the longest input. The width starts at 1 because
  // to_text reads a stored 0 as 6.
  size_t width = 1;
  for (const Row &r : t.rows) width = std::max(width, r.input.size());
  // The key reader searches the rows by their input bytes, so they are
  // written in that order (zero-padded, byte by byte), whatever the source's.
  std::vector<Row> sorted = t.rows;
  // Bytes are compared as unsigned, since a signed char would put 0x80 and above before the ASCII
  // ones. Rows with equal input keep their source order.
  std::stable_sort(sorted.begin(), sorted.end(), [width](const Row &a, const Row &b) {
    std::string x = a.input + std::string(width - a.input.size(), '\0');
    std::string y = b.input + std::string(width - b.input.size(), '\0');
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char c, char d) {
      return static_cast<unsigned char>(c) < static_cast<unsigned char>(d);
    });
  });
  std::string rows;
  // With width 5, UARR (code 283) with input \e[A becomes 01 1B, then 1B 5B 41 00 00.
  for (const Row &r : sorted) {
    put_u16(rows, static_cast<unsigned>(r.key));
    rows += r.input + std::string(width - r.input.size(), '\0');
  }
  records.push_back(Record{11, static_cast<int>(width), static_cast<int>(t.rows.size()), rows});
  std::string pairs, pool;
  int n = 0;
  for (const Row &r : t.rows) {
    if (r.label.empty()) continue;
    put_u16(pairs, static_cast<unsigned>(r.key));
    // The offset counts from the start of the pool, not of the record: labels F1 and F2 get 0 and
    // 3, each ending in a zero byte.
    put_u16(pairs, static_cast<unsigned>(pool.size()));
    pool += r.label + '\0';
    ++n;
  }
  if (n) records.push_back(Record{12, 0, n, pairs + pool});
}

int to_binary(const char *in, const char *out) {
  std::vector<std::string> lines;
  if (!read_lines(in, lines)) return fail("fwkey", in, 0, cannot("read"));
  std::vector<Table> tables;
  for (size_t i = 0; i < lines.size(); ++i) {
    int ln = static_cast<int>(i + 1);
    std::string rest = lines[i];
    if (rest.empty()) continue;
    std::string word = take_word(rest);
    if (word == "table") {
      tables.push_back(Table{take_word(rest), {}});
      if (tables.size() > 1 && tables.back().name.empty()) return fail("fwkey", in, ln, "only the first table is unnamed");
      continue;
    }
    if (tables.empty()) return fail("fwkey", in, ln, "key before the first table line");
    int key = key_code(word);
    if (key < 0) return fail("fwkey", in, ln, "unknown key " + word);
    std::string bytes_text = take_word(rest), input, label;
    if (!unescape(bytes_text, input) || input.empty() || input.size() > 8)
      return fail("fwkey", in, ln, "input bytes: 1 to 8, escaped");
    if (!unescape(rest, label)) return fail("fwkey", in, ln, "bad escape in the label");
    tables.back().rows.push_back(Row{key, input, label});
  }
  std::vector<Record> records;
  // Runs only after every line has parsed, so a mistake in the text leaves the output file
  // unwritten.
  for (size_t t = 0; t < tables.size(); ++t) add_table_records(tables[t], t == 0, records);
  if (!write_record_file(out, CF_TYPE_KEYS, records)) return fail("fwkey", out, 0, cannot("write"));
  return 0;
}

int to_text(const char *in, const char *out) {
  std::vector<Record> records;
  std::string error;
  if (!read_record_file(in, CF_TYPE_KEYS, records, error)) return fail("fwkey", in, 0, error);
  // One unnamed table stands ready for rows that come before any name record.
  std::vector<Table> tables(1);
  for (const Record &r : records) {
    Table &t = tables.back();
    const auto *b = reinterpret_cast<const unsigned char *>(r.body.data());
    if (r.type == 13) {
      // A name record opens a new table only if the current one has rows; otherwise it names that
      // one. emplace_back may move the tables and leave t dangling, so the name is set through
      // back().
      if (!t.rows.empty()) tables.emplace_back();
      tables.back().name = r.body.substr(0, r.body.find('\0'));
    } else if (r.type == 11) {
      size_t width = r.subtype ? r.subtype : 6;
      if (r.body.size() < r.count * (2 + width)) return fail("fwkey", in, 0, "damaged rows");
      for (int i = 0; i < r.count; ++i) {
        const unsigned char *p = b + i * (2 + width);
        std::string input(reinterpret_cast<const char *>(p + 2), width);
        // Trailing zeros are taken as padding. If all bytes are zero, npos + 1 wraps to 0 and the
        // input becomes empty.
        input.erase(input.find_last_not_of('\0') + 1);
        t.rows.push_back(Row{(p[0] << 8) | p[1], input, {}});
      }
    } else if (r.type == 12) {
      size_t pairs = 4u * r.count;
      if (r.body.size() < pairs) return fail("fwkey", in, 0, "damaged labels");
      std::string pool = r.body.substr(pairs);
      for (int i = 0; i < r.count; ++i) {
        int key = static_cast<int16_t>((b[4 * i] << 8) | b[4 * i + 1]) & 0xFFFF;
        size_t off = (b[4 * i + 2] << 8) | b[4 * i + 3];
        // A label offset beyond the pool drops that label without failing the file.
        if (off >= pool.size()) continue;
        // A key may have several rows; each label goes to the first one still without a label.
        for (Row &row : t.rows)
          if (row.key == key && row.label.empty()) {
            // Without a closing zero byte the length is huge, and substr cuts it at the end of the
            // pool.
            row.label = pool.substr(off, pool.find('\0', off) - off);
            break;
          }
      }
    }
  }
  std::string text;
  for (const Table &t : tables) {
    text += t.name.empty() ? "table\n" : "table " + t.name + "\n";
    for (const Row &r : t.rows) {
      text += key_name(r.key) + " " + escape(r.input);
      if (!r.label.empty()) text += " " + escape(r.label);
      text += "\n";
    }
  }
  if (!write_text(out, text)) return fail("fwkey", out, 0, cannot("write"));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return fw::tools::text_tool_main(argc, argv, "fwkey", "key file", to_binary, to_text);
}
