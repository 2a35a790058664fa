// fwdevcap: device capability files (record file type 14) to text and back.
//
// Text form:
//   D: name                                      the name line
//   file version 1876 type 14 lock 0 format 0    the file header
//   record 1 sub 0 count 3                       only when not the usual
//   page_lines 66                                one entry a line: code (name
//   bold_on "\x1bE"                              or number) and its value, an
//   font_on "Courier" "\x1b(s3T"                 integer or one or two texts
// Entry names are listed in docs/text-forms.md.
#include <string>
#include <vector>

#include "report/output/devcap_codes.h"
#include "tools/common/tool_text.h"
#include "tools/textcodec/record_text.h"
#include "tools/textcodec/text_lines.h"

namespace {

using namespace fw::textcodec;
using fw::tools::fail;

// Turns a device capability file into lines of text and builds the same layout back from them.
// Both directions work on a whole file in memory: to_text checks the file header, the one entries
// record and the end mark, while decode_entries turns the record's data into lines; to_binary
// parses the lines, collects the entries in a body and puts the headers around it once the size is
// known. The table behind rwd_cap_find and rwd_cap_find_name decides in both directions what value
// an entry takes. Output is written only after the whole input has passed its checks, so bad input
// leaves the target file untouched.
constexpr const char *kTool = "fwdevcap";

// Numbers are stored high byte first: 0x07 0x54 reads as 1876. There is no bounds check here, so
// callers must first make sure that at + 1 is inside the data.
unsigned u16(const bytes &b, size_t at) { return static_cast<unsigned>(b[at] << 8 | b[at + 1]); }

// Keeps the low 16 bits only; callers limit the value beforehand.
void put16(bytes &out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void put32(bytes &out, unsigned long v) {
  put16(out, static_cast<unsigned>(v >> 16));
  put16(out, static_cast<unsigned>(v & 0xFFFF));
}

struct Entries {
  std::string text;  // one line per entry
  int count = 0;
};

// Reads a counted string at `at`; false when it runs past `end`.
bool take_string(const bytes &b, size_t &at, size_t end, std::string &line) {
  // A string is a 16-bit length followed by that many bytes, with no terminator. The length field
  // and the bytes are checked separately, because the length may be read only once it is known to
  // lie before `end`.
  if (at + 2 > end) return false;
  const size_t n = u16(b, at);
  at += 2;
  if (at + n > end) return false;
  line += " " + quote(b.data() + at, n);
  at += n;
  return true;
}

// Decodes entries from `at` up to `end`, which must not exceed the size of `b`. Each one is a code
// byte and then its value; nothing in the data tells how long an entry is, so an unknown code ends
// the decoding, as the next entry could not be found.
bool decode_entries(const bytes &b, size_t at, size_t end, Entries &out, std::string &error) {
  while (at < end) {
    const int code = b[at++];
    const rwd_cap_code *known = rwd_cap_find(code);
    if (!known) {
      // `at` has already moved past the code, hence the minus one; the position counts from the
      // start of the file.
      error = "unknown entry code " + std::to_string(code) + " at byte " + std::to_string(at - 1);
      return false;
    }
    std::string line = known->name;
    bool ok = true;
    if (known->kind == RWD_CAP_INT) {
      ok = at + 2 <= end;
      if (ok) line += " " + std::to_string(u16(b, at));
      at += 2;
    } else {
      // A string entry has one text, and the remaining kind has two in a row, such as the font
      // name and sequence of font_on.
      ok = take_string(b, at, end, line) && (known->kind == RWD_CAP_STRING || take_string(b, at, end, line));
    }
    if (!ok) {
      error = "entry " + std::string(known->name) + " is cut short";
      return false;
    }
    out.text += line + "\n";
    ++out.count;
  }
  return true;
}

int to_text(const char *in, const char *out) {
  bytes b;
  std::string error;
  if (!read_file(in, b, error)) return fail(kTool, in, 0, error);
  // The size test comes first because the tests after it read bytes up to 11 without a check of
  // their own.
  if (b.size() < 12 || b[0] != 'Q' || b[1] != 'V' || u16(b, 2) != 12 || u16(b, 4) != 0 || b[8] != 14)
    return fail(kTool, in, 0, "not a device capability file");
  std::string text = "D: " + base_name(in) + "\nfile version " + std::to_string(u16(b, 6)) + " type 14 lock " +
                     std::to_string(b[9]) + " format " + std::to_string(u16(b, 10)) + "\n";
  size_t at = 12;
  if (at + 6 > b.size()) return fail(kTool, in, 0, "no entries record");
  const int type = b[at], sub = b[at + 1];
  size_t length = u16(b, at + 2);
  const unsigned count = u16(b, at + 4);
  size_t header = 6;
  // A length of 0 in the short header marks the long form, whose header has 12 bytes: the real
  // length follows as 32 bits at offset 6, then 16 bits that must be zero.
  const bool long_form = length == 0;
  if (long_form) {
    if (at + 12 > b.size()) return fail(kTool, in, 0, "damaged record header");
    length = static_cast<size_t>(u16(b, at + 6)) << 16 | u16(b, at + 8);
    header = 12;
    if (u16(b, at + 10) != 0) return fail(kTool, in, 0, "damaged record header");
  }
  // The length includes the header, so a record with no entries has length 6, or 12 in the long
  // form. Type 255 is the end record, which cannot stand in for the entries.
  if (type == 255 || length < header || at + length > b.size()) return fail(kTool, in, 0, "damaged entries record");
  Entries entries;
  if (!decode_entries(b, at + header, at + length, entries, error)) return fail(kTool, in, 0, error);
  // The line is written only when the record differs from what to_binary assumes without it;
  // leaving out a condition here would lose that difference on the way back.
  if (type != RWD_CAP_RECORD || sub != 0 || count != static_cast<unsigned>(entries.count) || long_form) {
    text += "record " + std::to_string(type) + " sub " + std::to_string(sub) + " count " + std::to_string(count);
    if (long_form) text += " long";
    text += "\n";
  }
  text += entries.text;
  at += length;
  static const uint8_t end_mark[] = {0xFF, 0, 0, 6, 0, 0};
  // The end mark must be the last six bytes exactly. The size is compared first, which keeps
  // std::equal within the data.
  if (b.size() != at + 6 || !std::equal(end_mark, end_mark + 6, b.begin() + static_cast<long>(at)))
    return fail(kTool, in, 0, "the end record does not follow the entries");
  if (!write_text(out, text, error)) return fail(kTool, out, 0, error);
  return 0;
}

int to_binary(const char *in, const char *out) {
  std::string source, error, name;
  if (!read_text(in, source, error)) return fail(kTool, in, 0, error);
  std::vector<text_line> lines;
  std::vector<std::string> raw;
  if (!split_lines(source, lines, raw, error)) return fail(kTool, in, 0, error);
  if (lines.empty() || !parse_name_line(raw[lines[0].number - 1], "D:", name)) return fail(kTool, in, 1, "name line (D:) expected");
  if (lines.size() < 2) return fail(kTool, in, 0, "file line expected");
  const text_line &f = lines[1];
  unsigned long version = 0, lock = 0, format = 0, type = 0;
  const auto &ft = f.tokens;
  // The token count is tested first, so the indexes up to 8 are valid when the later conditions
  // run.
  if (ft.size() != 9 || ft[0].text != "file" || ft[1].text != "version" || !parse_number(ft[2].text, 65535, version) ||
      ft[3].text != "type" || !parse_number(ft[4].text, 255, type) || type != 14 || ft[5].text != "lock" ||
      !parse_number(ft[6].text, 255, lock) || ft[7].text != "format" || !parse_number(ft[8].text, 65535, format))
    return fail(kTool, in, f.number, "expected: file version V type 14 lock L format F");
  bytes file = {'Q', 'V'};
  put16(file, 12);
  put16(file, 0);
  put16(file, static_cast<unsigned>(version));
  file.push_back(14);
  file.push_back(static_cast<uint8_t>(lock));
  put16(file, static_cast<unsigned>(format));
  unsigned long rtype = RWD_CAP_RECORD, rsub = 0, rcount = 0;
  bool given_count = false, long_form = false;
  size_t i = 2;
  if (i < lines.size() && lines[i].tokens[0].text == "record" && !lines[i].tokens[0].quoted) {
    const auto &t = lines[i].tokens;
    // The limit is 254 because 255 would mark the end record.
    bool ok = t.size() >= 2 && parse_number(t[1].text, 254, rtype);
    for (size_t k = 2; ok && k < t.size(); ++k) {
      if (t[k].text == "long") {
        long_form = true;
      } else if (t[k].text == "sub" && k + 1 < t.size()) {
        ok = parse_number(t[++k].text, 255, rsub);
      } else if (t[k].text == "count" && k + 1 < t.size()) {
        // A count given in the text is stored even if it differs from the number of entries, so a
        // file with an odd count survives the round trip.
        ok = parse_number(t[++k].text, 65535, rcount);
        given_count = true;
      } else {
        ok = false;
      }
    }
    if (!ok) return fail(kTool, in, lines[i].number, "expected: record TYPE [sub N] [count N] [long]");
    ++i;
  }
  bytes body;
  unsigned long entries = 0;
  for (; i < lines.size(); ++i) {
    const text_line &l = lines[i];
    const auto &t = l.tokens;
    unsigned long code = 0;
    const rwd_cap_code *known = t[0].quoted ? nullptr : rwd_cap_find_name(t[0].text.c_str());
    if (known) {
      code = static_cast<unsigned long>(known->code);
    } else if (t[0].quoted || !parse_number(t[0].text, 255, code)) {
      return fail(kTool, in, l.number, "unknown entry name '" + t[0].text + "'");
    } else {
      // A code written as a number may still be in the table, and then its value is checked like
      // that of a named entry; otherwise `known` stays null.
      known = rwd_cap_find(static_cast<int>(code));
    }
    body.push_back(static_cast<uint8_t>(code));
    // A code of the table takes the value its kind says; another number
    // takes what is written (files for testing readers).
    const bool number = t.size() == 2 && !t[1].quoted;
    const size_t texts = t.size() - 1;
    bool ok = t.size() >= 2;
    // For a known code, page_lines 66 passes as a number, while page_lines "66" is refused because
    // a quoted value is a text.
    if (ok && known) ok = known->kind == RWD_CAP_INT ? number : !number && texts == (known->kind == RWD_CAP_STRING ? 1u : 2u);
    // A number must be unquoted and texts must all be quoted. The size limit is what the 16-bit
    // length in front of each text can hold.
    for (size_t k = 1; ok && k < t.size(); ++k) ok = t[k].quoted != number && t[k].text.size() <= 65535;
    if (!ok) return fail(kTool, in, l.number, "the value does not fit the entry");
    if (number) {
      unsigned long v = 0;
      if (!parse_number(t[1].text, 65535, v)) return fail(kTool, in, l.number, "integer 0-65535 expected");
      put16(body, static_cast<unsigned>(v));
    } else {
      for (size_t k = 1; k < t.size(); ++k) {
        put16(body, static_cast<unsigned>(t[k].text.size()));
        body.insert(body.end(), t[k].text.begin(), t[k].text.end());
      }
    }
    ++entries;
  }
  if (!given_count) rcount = entries;
  // The short form's 16-bit length includes its 6-byte header, so it can hold at most 65529 bytes
  // of entries; one byte more forces the long form.
  if (!long_form && body.size() + 6 > 65535) long_form = true;
  file.push_back(static_cast<uint8_t>(rtype));
  file.push_back(static_cast<uint8_t>(rsub));
  if (long_form) {
    put16(file, 0);
    put16(file, static_cast<unsigned>(rcount));
    // The long form's length counts its own 12-byte header, just as to_text expects.
    put32(file, body.size() + 12);
    put16(file, 0);
  } else {
    put16(file, static_cast<unsigned>(body.size() + 6));
    put16(file, static_cast<unsigned>(rcount));
  }
  file.insert(file.end(), body.begin(), body.end());
  const uint8_t end_mark[] = {0xFF, 0, 0, 6, 0, 0};
  file.insert(file.end(), end_mark, end_mark + 6);
  if (!write_file(out, file, error)) return fail(kTool, out, 0, error);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  return fw::tools::text_tool_main(argc, argv, "fwdevcap", "device capability file", to_binary, to_text);
}
