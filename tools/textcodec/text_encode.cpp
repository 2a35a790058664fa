// Text form back to stored record files.
#include <cctype>
#include <cstring>

#include "foundation/streams/bigendian.h"
#include "tools/textcodec/component_text.h"
#include "tools/textcodec/layouts.h"
#include "tools/textcodec/record_text.h"
#include "tools/textcodec/text_lines.h"

namespace fw::textcodec {

namespace {

// Builds the bytes of a stored record file from its text form. text_to_form splits the text into
// lines, takes the family from the name line, writes the file header and hands each record line
// with its deeper lines to encode_record. That function encodes the body by the shape of the
// layout, through encode_item, encode_controls or encode_edits, and puts the header in front once
// the length is known. Errors travel as a thrown failure that text_to_form catches, so helpers
// that call fail must run inside its try block. box_kind_warnings encodes nothing and only scans
// the split lines.
struct failure {
  std::string text;
};

[[noreturn]] void fail(const text_line &l, const std::string &what) {
  throw failure{"line " + std::to_string(l.number) + ": " + what};
}

// High byte first; bits above the low 16 are dropped, so 0x1234 is stored as 12 34.
void put16(bytes &b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put32(bytes &b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v & 0xFFFF);
}
void put_text(bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }

// Reads the tokens of an item line in the order the layout gives.
struct token_reader {
  const text_line &line;
  // Index of the next unread token. Callers start at 0 for sub-lines and at 1 where the leading
  // word was already checked.
  size_t at;
  const token &next(const char *what) {
    if (at >= line.tokens.size()) fail(line, std::string("missing ") + what);
    return line.tokens[at++];
  }
  // A quoted token does not pass as a keyword, even when its text matches.
  void expect(const char *name) {
    const token &t = next(name);
    if (t.quoted || t.text != name) fail(line, std::string("expected ") + name);
  }
  unsigned long number(const char *name, unsigned long max) {
    const token &t = next(name);
    unsigned long v;
    if (t.quoted || !parse_number(t.text, max, v)) fail(line, std::string("bad ") + name);
    return v;
  }
  const std::string &text(const char *name) {
    const token &t = next(name);
    if (!t.quoted) fail(line, std::string("quoted text expected for ") + name);
    return t.text;
  }
  // Must follow the last read of a line, otherwise surplus tokens would be dropped without an
  // error.
  void done() {
    if (at != line.tokens.size()) fail(line, "unexpected \"" + line.tokens[at].text + "\"");
  }
};

// Edit sub-lines into an area; returns whether "no-edit-area" was given. A
// "report-stream" line takes the deeper lines below it as its records.
bool encode_edits(const std::vector<const text_line *> &subs, bytes &area, int &count) {
  bool none = false;
  count = 0;
  for (size_t i = 0; i < subs.size(); ++i) {
    const text_line *s = subs[i];
    token_reader r{*s, 0};
    const token &w = r.next("edit");
    if (!w.quoted && w.text == "no-edit-area") {
      none = true;
      r.done();
      continue;
    }
    if (!w.quoted && w.text == "report-stream") {
      r.done();
      // The inner loop advances i itself, so the outer loop does not see these deeper lines again
      // as edits.
      std::vector<const text_line *> records;
      while (i + 1 < subs.size() && subs[i + 1]->indent > s->indent) records.push_back(subs[++i]);
      bytes edits;
      std::string error;
      // Starts as the number of the report-stream line, which the error message uses unless the
      // call changes it.
      int at = s->number;
      if (!lines_to_stream_edits(records, edits, error, at)) fail(text_line{at, 0, {}}, error);
      // The first byte of an edit is its full length, so adding it steps to the next edit. Lengths
      // 4 and 6 in a 10-byte run give a count of 2.
      for (size_t k = 0; k < edits.size(); k += edits[k]) ++count;
      area.insert(area.end(), edits.begin(), edits.end());
      continue;
    }
    if (!w.quoted && w.text == "binding") {
      bytes data;
      std::string error;
      if (!line_to_binding(*s, data, error)) fail(*s, error);
      area.push_back(static_cast<uint8_t>(data.size() + 2));
      area.push_back(static_cast<uint8_t>(kStreamEdit));
      area.insert(area.end(), data.begin(), data.end());
      ++count;
      continue;
    }
    if (w.quoted || w.text != "edit") fail(*s, "expected edit");
    unsigned long type = r.number("edit type", 255);
    const std::string &data = r.text("edit data");
    // The length byte counts itself and the type byte: 253 + 2 = 255 is the largest value it can
    // hold.
    if (data.size() > 253) fail(*s, "edit longer than 255 bytes");
    area.push_back(static_cast<uint8_t>(data.size() + 2));
    area.push_back(static_cast<uint8_t>(type));
    put_text(area, data);
    r.done();
    ++count;
  }
  if (none && count) fail(*subs.front(), "no-edit-area together with edits");
  // A zero length byte closes the area. With no sub-lines the area is therefore one zero byte,
  // while no-edit-area leaves it empty; the callers rely on that difference.
  if (!none) area.push_back(0);
  return none;
}

// Writes each sub-line as length, key and data, where the length counts itself and the key. The
// closing zero is written even when there are no sub-lines.
void encode_tags(const std::vector<const text_line *> &subs, int names, bytes &out) {
  for (const text_line *s : subs) {
    token_reader r{*s, 0};
    const token &w = r.next("entry");
    if (w.quoted) fail(*s, "entry name expected");
    // Only name set 2 has this numeric entry. Order -1 becomes 4, 15, 0xFF, 0xFF: length, key and
    // a two's complement word.
    if (w.text == "order" && names == 2) {
      long v;
      const token &t = r.next("order");
      if (t.quoted || !parse_signed(t.text, -32768, 32767, v)) fail(*s, "bad order");
      out.push_back(4);
      out.push_back(15);
      put16(out, static_cast<unsigned>(v) & 0xFFFF);
    } else if (w.text == "raw") {
      unsigned long key = r.number("key", 255);
      const std::string &data = r.text("data");
      // Raw data is stored without a closing zero, so it may be one byte longer than the text of a
      // named entry.
      if (data.size() > 253) fail(*s, "entry longer than 255 bytes");
      out.push_back(static_cast<uint8_t>(data.size() + 2));
      out.push_back(static_cast<uint8_t>(key));
      put_text(out, data);
    } else {
      int key = tag_key(names, w.text.c_str());
      if (key < 0) fail(*s, "unknown entry \"" + w.text + "\"");
      const std::string &data = r.text(w.text.c_str());
      if (data.size() > 252) fail(*s, "entry longer than 255 bytes");
      // Length byte, key and closing zero add 3, so the text "abc" gets length 6 and the limit of
      // 252 just reaches 255.
      out.push_back(static_cast<uint8_t>(data.size() + 3));
      out.push_back(static_cast<uint8_t>(key));
      put_text(out, data);
      out.push_back(0);
    }
    r.done();
  }
  out.push_back(0);
}

// One item from its line (tokens from `first`) and its sub-lines.
void encode_item(const layout &l, const text_line &line, size_t first,
                 const std::vector<const text_line *> &subs, bytes &out) {
  token_reader r{line, first};
  // out may already hold earlier items, so the length word is patched relative to this offset.
  size_t start = out.size();
  // Indexed by position in the layout. Only the u8, x8, u16 and x16 cases store here, so the count
  // of a list must be such a field, placed before the list and within the first 32 positions.
  long values[32] = {0};
  int idx = 0;
  bool used_subs = false;
  for (const field &f : l.item) {
    switch (f.kind) {
      case op::u8:
      case op::x8:
        r.expect(f.name);
        values[idx] = static_cast<long>(r.number(f.name, 255));
        out.push_back(static_cast<uint8_t>(values[idx]));
        break;
      case op::u16:
      case op::x16:
        r.expect(f.name);
        values[idx] = static_cast<long>(r.number(f.name, 65535));
        put16(out, static_cast<unsigned>(values[idx]));
        break;
      case op::s16: {
        r.expect(f.name);
        long v;
        const token &t = r.next(f.name);
        if (t.quoted || !parse_signed(t.text, -32768, 32767, v)) fail(line, "bad number");
        put16(out, static_cast<unsigned>(v) & 0xFFFF);
        break;
      }
      case op::x32:
        r.expect(f.name);
        put32(out, static_cast<uint32_t>(r.number(f.name, 0xFFFFFFFFul)));
        break;
      case op::zero:
        // Takes no token: the f.n zero bytes have no trace in the text.
        out.insert(out.end(), f.n, 0);
        break;
      case op::len16:
        // Placeholder for the item length, which is known only after the last field.
        put16(out, 0);
        break;
      case op::list16: {
        r.expect(f.name);
        // f.n is the layout position of the count field. If that field read 2, exactly two numbers
        // must follow here; if it read 0, a single "-" keeps the place.
        long n = values[f.n];
        if (n == 0) {
          const token &t = r.next(f.name);
          if (t.quoted || t.text != "-") fail(line, "expected - for an empty list");
        }
        for (long k = 0; k < n; ++k) put16(out, static_cast<unsigned>(r.number(f.name, 65535)));
        break;
      }
      case op::edits: {
        bytes area;
        int count;
        encode_edits(subs, area, count);
        // No length goes in front, so no-edit-area adds nothing here and an item without sub-lines
        // adds a single zero.
        out.insert(out.end(), area.begin(), area.end());
        used_subs = true;
        break;
      }
      case op::sedits: {
        bytes area;
        int count;
        bool none = encode_edits(subs, area, count);
        // The length word tells two cases apart: no-edit-area gives length 0 and no data, while an
        // area without edits gives length 1 followed by its zero byte.
        put16(out, none ? 0 : static_cast<unsigned>(area.size()));
        if (!none) out.insert(out.end(), area.begin(), area.end());
        used_subs = true;
        break;
      }
      case op::optedits:
        // Without sub-lines nothing is written, not even the closing zero. That already expresses
        // a missing area, which is why no-edit-area is refused.
        if (!subs.empty()) {
          bytes area;
          int count;
          if (encode_edits(subs, area, count)) fail(line, "boxes take no no-edit-area");
          out.insert(out.end(), area.begin(), area.end());
        }
        used_subs = true;
        break;
      case op::pstr8: {
        r.expect(f.name);
        const std::string &s = r.text(f.name);
        if (s.size() > 255) fail(line, "text longer than 255 characters");
        // The length leaves out the closing zero: "ab" is stored as 2, 'a', 'b', 0.
        out.push_back(static_cast<uint8_t>(s.size()));
        put_text(out, s);
        out.push_back(0);
        break;
      }
      case op::cstr:
        r.expect(f.name);
        put_text(out, r.text(f.name));
        out.push_back(0);
        break;
      case op::rest:
        r.expect(f.name);
        put_text(out, r.text(f.name));
        // Unlike the cstr case there is no closing zero; the text runs on to the end of the field.
        break;
      case op::tags:
        encode_tags(subs, l.tag_names, out);
        used_subs = true;
        break;
    }
    // Advances for fields that store no value too, because list fields refer to their count by
    // layout position.
    ++idx;
  }
  r.done();
  // Sub-lines that no field consumed would otherwise vanish from the output unnoticed.
  if (!used_subs && !subs.empty()) fail(*subs.front(), "this item has no sub-lines");
  if (l.item.front().kind == op::len16) {
    // The length includes its own two bytes, so five bytes of fields give 7. The address is taken
    // only now because appending to out may have moved its buffer.
    size_t len = out.size() - start;
    if (len > 65535) fail(line, "item longer than 65535 bytes");
    be::put_u16(out.data() + start, static_cast<uint16_t>(len));
  }
}

void encode_controls(const std::vector<const text_line *> &items, bytes &out) {
  // The stored form has the keys of the whole record first and the strings after them, so the two
  // are collected apart in the same order.
  bytes keys, bodies;
  for (const text_line *l : items) {
    token_reader r{*l, 1};
    r.expect("key");
    put16(keys, static_cast<unsigned>(r.number("key", 65535)));
    r.expect("string");
    std::string s = r.text("string");
    bytes body;
    put_text(body, s);
    body.push_back(0);
    // The label is optional. An empty quoted label still adds its zero byte, so it differs from a
    // missing one.
    if (r.at < l->tokens.size()) {
      r.expect("label");
      put_text(body, r.text("label"));
      body.push_back(0);
    }
    r.done();
    if (body.size() > 254) fail(*l, "control string entry too long");
    // The length byte counts itself: "OK" without a label is stored as 4, 'O', 'K', 0. Hence the
    // limit of 254 for the body.
    bodies.push_back(static_cast<uint8_t>(body.size() + 1));
    bodies.insert(bodies.end(), body.begin(), body.end());
  }
  out.insert(out.end(), keys.begin(), keys.end());
  out.insert(out.end(), bodies.begin(), bodies.end());
}

void decode_hex_lines(const std::vector<const text_line *> &lines, bytes &out) {
  for (const text_line *l : lines) {
    if (l->tokens.size() != 2 || l->tokens[0].text != "hex" || l->tokens[1].quoted)
      fail(*l, "expected hex line");
    const std::string &h = l->tokens[1].text;
    // Each line must hold whole bytes; a pair of digits cannot be split over two lines.
    if (h.size() % 2) fail(*l, "odd number of hex digits");
    for (size_t i = 0; i < h.size(); i += 2) {
      int v = 0;
      for (int k = 0; k < 2; ++k) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(h[i + k])));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) fail(*l, "bad hex digit");
        // The first digit is the high half: "1f" gives 1 * 16 + 15 = 31.
        v = v * 16 + d;
      }
      out.push_back(static_cast<uint8_t>(v));
    }
  }
}

// A head line and the deeper lines below it. The pointers refer to the line vector of
// text_to_form, which must stay unchanged while a block is in use.
struct record_block {
  const text_line *head;
  std::vector<const text_line *> body;
};

void encode_record(family fam, const record_block &blk, bytes &out) {
  const text_line &h = *blk.head;
  unsigned long type = 0, subtype = 0, count = 0;
  bool have_count = false, long_form = false, hex = false;
  if (h.tokens.size() < 2 || !parse_number(h.tokens[1].text, 255, type))
    fail(h, "record type expected");
  for (size_t i = 2; i < h.tokens.size(); ++i) {
    const std::string &w = h.tokens[i].text;
    if (w == "sub" && i + 1 < h.tokens.size()) {
      if (!parse_number(h.tokens[++i].text, 255, subtype)) fail(h, "bad subtype");
    } else if (w == "count" && i + 1 < h.tokens.size()) {
      if (!parse_number(h.tokens[++i].text, 65535, count)) fail(h, "bad count");
      have_count = true;
    } else if (w == "long") {
      long_form = true;
    } else if (w == "hex") {
      hex = true;
    } else if (i != 2) {
      // An unknown word is accepted only right after the type, where it has no effect on the
      // bytes.
      fail(h, "unexpected \"" + w + "\"");
    }
  }
  bytes content;
  // The count used when the record line gives none. It stays 0 for hex records, so those need an
  // explicit count if theirs is not 0.
  long natural = 0;
  if (hex) {
    decode_hex_lines(blk.body, content);
  } else {
    const layout *l = find_layout(fam, static_cast<int>(type));
    if (!l) fail(h, "no layout for record type " + std::to_string(type) + "; use hex");
    // Items at the shallowest indent, their sub-lines deeper.
    std::vector<std::pair<const text_line *, std::vector<const text_line *>>> items;
    const text_line *prefix = nullptr;
    for (const text_line *b : blk.body) {
      // The word item opens a new item whatever its indent; other lines belong to the latest item
      // only if they are deeper than it.
      if (!b->tokens[0].quoted && b->tokens[0].text == "item") {
        items.push_back({b, {}});
      } else if (!b->tokens[0].quoted && b->tokens[0].text == "property" && items.empty() &&
                 !prefix && l->form == shape::prefixed) {
        // Accepted once, before the first item, and only for a prefixed layout.
        prefix = b;
      } else if (!items.empty() && b->indent > items.back().first->indent) {
        items.back().second.push_back(b);
      } else {
        fail(*b, "item expected");
      }
    }
    switch (l->form) {
      case shape::whole:
      case shape::edit_area:
        if (items.size() != 1) fail(h, "this record holds exactly one item");
        if (l->form == shape::edit_area) {
          int n;
          // The whole content is one edit area and the record count is the number of edits in it.
          // The item line itself can carry no values.
          if (encode_edits(items[0].second, content, n)) fail(h, "screen edits need an area");
          if (items[0].first->tokens.size() != 1) fail(*items[0].first, "unexpected values");
          natural = n;
        } else {
          encode_item(*l, *items[0].first, 1, items[0].second, content);
          // The layout supplies the count here, since the number of items is fixed at one.
          natural = l->whole_count;
        }
        break;
      case shape::controls: {
        std::vector<const text_line *> lines;
        for (auto &it : items) {
          if (!it.second.empty()) fail(*it.second[0], "unexpected sub-line");
          lines.push_back(it.first);
        }
        encode_controls(lines, content);
        natural = static_cast<long>(items.size());
        break;
      }
      case shape::prefixed: {
        if (!prefix || prefix->tokens.size() != 2) fail(h, "property line expected");
        unsigned long id;
        if (!parse_number(prefix->tokens[1].text, 65535, id)) fail(*prefix, "bad property");
        // The property number precedes the items and is not part of the count; the items
        // themselves are then written as in the plain case below.
        put16(content, static_cast<unsigned>(id));
      }
        [[fallthrough]];
      case shape::items:
        for (auto &it : items) encode_item(*l, *it.first, 1, it.second, content);
        natural = static_cast<long>(items.size());
        break;
    }
  }
  // A written count wins even when it differs from the number of items, so a stored record with
  // such a count can be reproduced.
  if (!have_count) count = static_cast<unsigned long>(natural) & 0xFFFF;
  // The total includes the header: 10 bytes of content give 16 in the short form and 22 in the
  // long one.
  size_t total = content.size() + (long_form ? 12 : 6);
  out.push_back(static_cast<uint8_t>(type));
  out.push_back(static_cast<uint8_t>(subtype));
  if (long_form) {
    // This zero sits where the short header has its length. A short length is at least 6, so the
    // two forms can be told apart.
    put16(out, 0);
    put16(out, static_cast<unsigned>(count));
    put32(out, static_cast<uint32_t>(total));
    put16(out, 0);
  } else {
    if (total > 65535) fail(h, "record longer than 65535 bytes; mark it long");
    put16(out, static_cast<unsigned>(total));
    put16(out, static_cast<unsigned>(count));
  }
  out.insert(out.end(), content.begin(), content.end());
}

// Name line keys in the order they are tried. FILE: selects the menu family and the other two the
// form family; HEX: is not accepted here.
const char *const keys[] = {"S:", "R:", "FILE:"};

}  // namespace

bool parse_name_line(std::string_view line, std::string_view key, std::string &name) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  // Keeps the comparison below from reading past the end of the line.
  if (line.size() - i < key.size()) return false;
  for (size_t k = 0; k < key.size(); ++k)
    if (std::toupper(static_cast<unsigned char>(line[i + k])) !=
        std::toupper(static_cast<unsigned char>(key[k])))
      return false;
  i += key.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  std::string_view rest = line.substr(i);
  // Starts at 1 because a comment mark needs a blank before it. "main # x" gives "main", "a#b"
  // stays whole, and a name that begins with '#' is kept.
  for (size_t k = 1; k < rest.size(); ++k) {
    bool blank_before = rest[k - 1] == ' ' || rest[k - 1] == '\t';
    if (blank_before && (rest[k] == '#' || rest.substr(k, 2) == "//" || rest.substr(k, 2) == "/*")) {
      rest = rest.substr(0, k);
      break;
    }
  }
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  name.assign(rest);
  return true;
}

bool text_to_form(std::string_view text, bytes &out, std::string &name, std::string &error) {
  std::vector<text_line> lines;
  std::vector<std::string> raw;
  if (!split_lines(text, lines, raw, error)) return false;
  if (lines.empty()) {
    error = "empty text";
    return false;
  }
  family fam = family::form;
  // The name is read from the unsplit line because it is unquoted and may contain blanks. raw has
  // one entry per line of text, so number - 1 finds it even after skipped comment lines.
  const std::string &first = raw[lines[0].number - 1];
  bool named = false;
  for (const char *k : keys) {
    if (parse_name_line(first, k, name)) {
      fam = std::strcmp(k, "FILE:") ? family::form : family::menu;
      named = true;
      break;
    }
  }
  if (!named) {
    error = "line " + std::to_string(lines[0].number) + ": name line (S:, R: or FILE:) expected";
    return false;
  }
  // Filled step by step from here on, so its content is complete only when the function returns
  // true.
  out.clear();
  try {
    if (lines.size() < 2 || lines[1].tokens[0].text != "file") fail(lines[0], "file line expected");
    const text_line &f = lines[1];
    // Header bytes given as quoted text are copied unchanged, in place of the fields below.
    if (f.tokens.size() == 3 && f.tokens[1].text == "raw" && f.tokens[2].quoted) {
      put_text(out, f.tokens[2].text);
    } else {
      token_reader r{f, 1};
      r.expect("version");
      unsigned long version = r.number("version", 65535);
      r.expect("type");
      unsigned long type = r.number("type", 255);
      r.expect("lock");
      unsigned long lock = r.number("lock", 255);
      r.expect("format");
      unsigned long format = r.number("format", 65535);
      r.done();
      // The header built here is 12 bytes: two letters, the words 12 and 0, the version word, one
      // byte each for type and lock, and the format word.
      out.push_back('Q');
      out.push_back('V');
      put16(out, 12);
      put16(out, 0);
      put16(out, static_cast<unsigned>(version));
      out.push_back(static_cast<uint8_t>(type));
      out.push_back(static_cast<uint8_t>(lock));
      put16(out, static_cast<unsigned>(format));
    }
    size_t i = 2;
    bool ended = false;
    while (i < lines.size()) {
      const text_line &l = lines[i];
      const std::string &w = l.tokens[0].text;
      record_block blk{&l, {}};
      // Takes the lines deeper than the head, leaving i at the next head, so a block ends at the
      // first line that is not deeper.
      for (++i; i < lines.size() && lines[i].indent > l.indent; ++i) blk.body.push_back(&lines[i]);
      if (w == "record" && !ended) {
        encode_record(fam, blk, out);
      } else if (w == "end" && !ended && blk.body.empty() && l.tokens.size() == 1) {
        // Laid out like a short record header: type 0xFF, subtype 0, length 6 for the header
        // alone, count 0.
        const uint8_t end_mark[] = {0xFF, 0, 0, 6, 0, 0};
        out.insert(out.end(), end_mark, end_mark + 6);
        // From here only trailing is accepted. The end line is not required; without it no end
        // mark is written.
        ended = true;
      } else if (w == "trailing" && l.tokens.size() == 1) {
        decode_hex_lines(blk.body, out);
        if (i != lines.size()) fail(l, "trailing bytes must come last");
      } else {
        fail(l, "record, end or trailing expected");
      }
    }
  } catch (const failure &e) {
    error = e.text;
    return false;
  }
  return true;
}

std::vector<std::string> box_kind_warnings(std::string_view text) {
  std::vector<std::string> out;
  std::vector<text_line> lines;
  std::vector<std::string> raw;
  std::string error;
  // Text that cannot be split yields no warnings; text_to_form reports that error.
  if (!split_lines(text, lines, raw, error)) return out;
  // Kinds a box record's flags may carry: vertical line, box, layout area,
  // grid frame, graph, tab deck.
  constexpr unsigned long kKinds = 0x08 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100;
  bool boxes = false;
  for (const text_line &l : lines) {
    if (l.tokens.empty()) continue;
    const std::string &first = l.tokens[0].text;
    if (l.indent == 0) {
      // Stays in force for the indented lines until the next line without indent.
      boxes = first == "record" && l.tokens.size() > 1 && l.tokens[1].text == "25";
      continue;
    }
    if (!boxes || first != "item") continue;
    unsigned long top = 0, bottom = 0, flags = 0;
    bool have_top = false, have_bottom = false, have_flags = false;
    for (size_t i = 1; i + 1 < l.tokens.size(); ++i) {
      const std::string &key = l.tokens[i].text;
      // Stops at quoted text or tail so that nothing behind them is taken for a key.
      if (l.tokens[i].quoted || key == "tail") break;
      const std::string &value = l.tokens[i + 1].text;
      if (key == "top") have_top = parse_number(value, 255, top);
      else if (key == "bottom") have_bottom = parse_number(value, 255, bottom);
      else if (key == "bflags") have_flags = parse_number(value, 0xFFFF, flags);
    }
    // A missing or unreadable value suppresses the warning. Rows 2 to 5 with flags 0x1 are
    // reported; with 0x11 they are not, because the 0x10 bit names a kind.
    if (have_top && have_bottom && have_flags && bottom > top && !(flags & kKinds))
      out.push_back("line " + std::to_string(l.number) + ": the box over rows " + std::to_string(top) + " to " +
                    std::to_string(bottom) +
                    " has no kind in its bflags (0x10 box, 0x8 vertical line, 0x40 grid, 0x80 graph, 0x100 tab "
                    "deck) and is read as a horizontal line");
  }
  return out;
}

}  // namespace fw::textcodec
