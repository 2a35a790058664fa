// Stored record files to text and back.
#include "tools/textcodec/record_text.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "foundation/streams/bigendian.h"
#include "tools/textcodec/component_text.h"
#include "tools/textcodec/layouts.h"
#include "tools/textcodec/text_lines.h"

namespace fw::textcodec {

namespace {

// ---- stored -> text ----------------------------------------------------------

struct item_text {
  std::string line;               // "name value ..." pairs
  std::vector<std::string> subs;  // edits or tags
};

// Pads with zeros to the given number of digits, so the width shows the size of the field: 255
// with 4 digits is 0x00ff.
std::string hex_number(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*x", digits, v);
  return buf;
}

// What an edit of type 61 is in the records of a layout: the report stream
// of a screen, a field's or text's binding, or neither.
enum class report_edits { none, stream, binding };

// Type 14 is listed for completeness of the record types. Callers here pass the layout's type,
// which is 11 for both kinds of field record.
report_edits report_edits_of(int record_type) {
  if (record_type == 30) return report_edits::stream;
  if (record_type == 11 || record_type == 14 || record_type == 27) return report_edits::binding;
  return report_edits::none;
}

// Edit records from p up to a zero byte that must sit at `end` - 1. Appends
// "edit TYPE data" lines (a screen's report stream and widget bindings in
// their own form where they come back byte for byte); the number of edits,
// or -1 when the bytes are not such an area.
int decode_edit_area(const uint8_t *p, const uint8_t *end, std::vector<std::string> &subs,
                     report_edits report = report_edits::none) {
  int n = 0;
  while (p < end) {
    // A zero length ends the area and must be its last byte. Bytes after it would be lost in the
    // text, so they make the area invalid.
    if (*p == 0) return p + 1 == end ? n : -1;
    // The length byte counts itself and the type byte, so 2 is the smallest edit and carries no
    // data.
    if (*p < 2 || end - p < *p) return -1;
    if (p[1] == kStreamEdit && report == report_edits::stream) {
      const uint8_t *q = p;
      int run = 0;
      // Collects the neighbouring type-61 edits, because a stream can be decoded only from all its
      // pieces together.
      while (q < end && *q >= 2 && end - q >= *q && q[1] == kStreamEdit) {
        q += *q;
        ++run;
      }
      std::vector<std::string> lines;
      // When the run does not decode, just its first edit is written in plain form. The next pass
      // tries again from the edit after it.
      if (stream_edits_to_lines(p, static_cast<size_t>(q - p), lines)) {
        subs.push_back("report-stream");
        for (const std::string &l : lines) subs.push_back("  " + l);
        // Counts stored edits and not text lines, since the result is compared with the count in
        // the record header.
        n += run;
        p = q;
        continue;
      }
    }
    std::string binding;
    if (p[1] == kStreamEdit && report == report_edits::binding && binding_to_line(p + 2, *p - 2u, binding))
      subs.push_back(binding);
    else
      subs.push_back("edit " + std::to_string(p[1]) + " " + quote(p + 2, *p - 2));
    ++n;
    p += *p;
  }
  return -1;
}

// Length of an edit area starting at p that ends before `end` with at least
// `after` bytes behind it and holds at least one edit, or 0.
long probe_edit_area(const uint8_t *p, const uint8_t *end, long after) {
  const uint8_t *q = p;
  while (q < end && *q != 0) {
    if (*q < 2 || end - q < *q) return 0;
    q += *q;
  }
  // An area holding nothing but its zero byte also gives 0, so the caller leaves that byte to the
  // next field.
  if (q >= end || q == p) return 0;
  long len = q + 1 - p;
  return end - (q + 1) >= after ? len : 0;
}

bool decode_tags(const uint8_t *p, const uint8_t *end, int names,
                 std::vector<std::string> &subs, const uint8_t **stop) {
  while (p < end) {
    // The length covers itself and the key byte, and the data is what remains.
    int len = *p;
    if (len == 0) {
      *stop = p + 1;
      return true;
    }
    if (len < 2 || end - p < len) return false;
    int key = p[1];
    const uint8_t *data = p + 2;
    int n = len - 2;
    // The named form drops the closing zero, so it is used only when the data is one string with a
    // single zero at its end. The bytes 05 01 61 62 00 become name "ab". Other data is written
    // raw, with all its bytes.
    const char *nm = tag_name(names, key);
    if (names == 2 && key == 15 && n == 2) {
      subs.push_back("order " + std::to_string(be::get_s16(data)));
    } else if (nm && n >= 1 && data[n - 1] == 0 && !std::memchr(data, 0, n - 1)) {
      subs.push_back(std::string(nm) + " " + quote(data, n - 1));
    } else {
      subs.push_back("raw " + std::to_string(key) + " " + quote(data, n));
    }
    p += len;
  }
  // The entries ran up to the end without a closing zero byte.
  return false;
}

// Decodes one item at p (content ends at `end`); the item's end, or null.
const uint8_t *decode_item(const layout &l, const uint8_t *p, const uint8_t *end,
                           item_text &it) {
  // The item reaches to the end of the content until a len16 field narrows it.
  const uint8_t *item_end = end;
  // Holds the numbers by field position so that list16 can look up its count. A layout may have at
  // most 32 fields, and a count field must come before its list.
  long values[32] = {0};
  int idx = 0;
  auto need = [&](long n) { return item_end - p >= n; };
  auto add = [&](const char *name, const std::string &v) {
    if (!it.line.empty()) it.line += ' ';
    it.line += name;
    it.line += ' ';
    it.line += v;
  };
  for (const field &f : l.item) {
    switch (f.kind) {
      case op::u8:
      case op::x8:
        if (!need(1)) return nullptr;
        values[idx] = *p;
        add(f.name, f.kind == op::u8 ? std::to_string(*p) : hex_number(*p, 2));
        p += 1;
        break;
      case op::u16:
      case op::x16:
      case op::s16: {
        if (!need(2)) return nullptr;
        unsigned v = be::get_u16(p);
        values[idx] = v;
        add(f.name, f.kind == op::u16   ? std::to_string(v)
                    : f.kind == op::s16 ? std::to_string(be::get_s16(p))
                                        : hex_number(v, 4));
        p += 2;
        break;
      }
      case op::x32:
        if (!need(4)) return nullptr;
        add(f.name, hex_number(be::get_u32(p), 8));
        p += 4;
        break;
      case op::zero:
        if (!need(f.n)) return nullptr;
        for (int k = 0; k < f.n; ++k)
          if (p[k]) return nullptr;
        p += f.n;
        break;
      case op::len16: {
        if (!need(2)) return nullptr;
        unsigned len = be::get_u16(p);
        // The length includes its own two bytes, so less than 2 is impossible, and it must not
        // reach past the content.
        if (len < 2 || len > static_cast<unsigned long>(end - p)) return nullptr;
        item_end = p + len;
        p += 2;
        break;
      }
      case op::list16: {
        // The count comes from the field that f.n points to. With elements 3 the list takes six
        // bytes and prints three numbers.
        long n = values[f.n];
        if (!need(2 * n)) return nullptr;
        std::string v;
        for (long k = 0; k < n; ++k) {
          if (k) v += ' ';
          v += std::to_string(be::get_u16(p + 2 * k));
        }
        // A placeholder keeps the name paired with a value when the list is empty.
        if (n == 0) v = "-";
        add(f.name, v);
        p += 2 * n;
        break;
      }
      case op::edits:
        // No bytes at all is different from an area with only its zero byte. The first is marked
        // here, the second leaves no sub-line, and so both can be written back.
        if (p == item_end) {
          it.subs.push_back("no-edit-area");
        } else if (decode_edit_area(p, item_end, it.subs, report_edits_of(l.type)) < 0) {
          return nullptr;
        }
        p = item_end;
        break;
      case op::sedits: {
        if (!need(2)) return nullptr;
        unsigned size = be::get_u16(p);
        p += 2;
        if (!need(size)) return nullptr;
        if (size == 0) {
          it.subs.push_back("no-edit-area");
        } else if (decode_edit_area(p, p + size, it.subs, report_edits_of(l.type)) < 0) {
          return nullptr;
        }
        p += size;
        break;
      }
      case op::optedits: {
        // Two bytes must remain behind the area for the 16-bit flags that follow it in a box. When
        // no area is found nothing is consumed.
        long len = probe_edit_area(p, item_end, 2);
        if (len > 0) {
          // The result needs no check because the probe has already walked the same lengths up to
          // the zero byte.
          decode_edit_area(p, p + len, it.subs);
          p += len;
        }
        break;
      }
      case op::pstr8: {
        if (!need(1)) return nullptr;
        int n = *p;
        // n + 2 covers the length byte, the text and the zero after it.
        if (!need(n + 2) || p[n + 1] != 0) return nullptr;
        add(f.name, quote(p + 1, n));
        p += n + 2;
        break;
      }
      case op::cstr:
        if (p == item_end || item_end[-1] != 0) return nullptr;
        add(f.name, quote(p, item_end - p - 1));
        p = item_end;
        break;
      case op::rest:
        add(f.name, quote(p, item_end - p));
        p = item_end;
        break;
      case op::tags: {
        const uint8_t *stop = nullptr;
        if (!decode_tags(p, item_end, l.tag_names, it.subs, &stop)) return nullptr;
        p = stop;
        break;
      }
    }
    // Advances for fields without a value too, because f.n counts all positions of the layout.
    ++idx;
  }
  // An item that states its length must be used up exactly. Others simply end after their last
  // field, and the next item starts there.
  if (l.item.front().kind == op::len16 && p != item_end) return nullptr;
  return p;
}

// Control-string table: count keys, then per entry {L, string\0, [label\0]}.
bool decode_controls(const uint8_t *p, const uint8_t *end, int count,
                     std::vector<item_text> &items) {
  // All keys come first as 16-bit numbers, followed by the entries in the same order.
  if (end - p < 2L * count) return false;
  const uint8_t *keys = p;
  p += 2 * count;
  for (int k = 0; k < count; ++k) {
    if (p >= end || *p < 2 || end - p < *p) return false;
    const uint8_t *body = p + 1, *stop = p + *p;
    const uint8_t *z = static_cast<const uint8_t *>(std::memchr(body, 0, stop - body));
    if (!z) return false;
    item_text it;
    it.line = "key " + std::to_string(be::get_u16(keys + 2 * k)) + " string " +
              quote(body, z - body);
    // Bytes after the first string are the label, which must end with a zero at the entry's end.
    // When the string's zero is the last byte there is no label.
    if (z + 1 < stop) {
      if (stop[-1] != 0) return false;
      it.line += " label " + quote(z + 1, stop - 1 - (z + 1));
    }
    items.push_back(std::move(it));
    p = stop;
  }
  return p == end;
}

void hex_lines(const uint8_t *p, size_t n, const char *indent, std::string &out) {
  static const char digits[] = "0123456789abcdef";
  for (size_t i = 0; i < n; i += 32) {
    out += indent;
    out += "hex ";
    for (size_t k = i; k < n && k < i + 32; ++k) {
      out += digits[p[k] >> 4];
      out += digits[p[k] & 15];
    }
    out += '\n';
  }
}

// length is that of the whole record with its header, so the content is length - header_size bytes
// long.
struct stored_header {
  int type, subtype, count;
  bool long_form;
  long length, header_size;
};

// pos must not be beyond the end of in, or the subtraction wraps. The short header has 6 bytes:
// type, subtype, 16-bit length and count. A length of 0 marks the long form of 12 bytes, with a
// 32-bit length at offset 6 and a zero word at offset 10.
bool read_record_header(const bytes &in, size_t pos, stored_header &h) {
  if (in.size() - pos < 6) return false;
  const uint8_t *p = in.data() + pos;
  h.type = p[0];
  h.subtype = p[1];
  h.count = be::get_u16(p + 4);
  h.length = be::get_u16(p + 2);
  h.long_form = h.length == 0;
  h.header_size = 6;
  if (h.long_form) {
    if (in.size() - pos < 12 || be::get_u16(p + 10) != 0) return false;
    h.length = be::get_u32(p + 6);
    h.header_size = 12;
  }
  // A length of at least the header size guarantees that the caller moves forward with each
  // record.
  return h.length >= h.header_size && static_cast<size_t>(h.length) <= in.size() - pos;
}

std::string record_line(const stored_header &h, const layout *l, int natural_count,
                        bool hex) {
  std::string s = "record " + std::to_string(h.type);
  if (!hex && l) {
    s += ' ';
    s += h.type == 14 ? "more-fields" : l->label;
  }
  if (h.subtype) s += " sub " + std::to_string(h.subtype);
  // The count is left out when it equals what the content implies. The hex form always states it,
  // as nothing there is decoded to derive it from.
  if (hex || h.count != natural_count) s += " count " + std::to_string(h.count);
  if (h.long_form) s += " long";
  if (hex) s += " hex";
  return s + "\n";
}

// Decodes one record's content with its layout; false when the layout does
// not fit.
bool decode_record(const layout &l, const stored_header &h, const uint8_t *p,
                   const uint8_t *end, std::vector<item_text> &items, std::string &prefix,
                   int &natural) {
  // Sets natural to the count that the content implies, for record_line to compare with the stored
  // one. Items added before a failure stay in the vector, and the caller then ignores them.
  switch (l.form) {
    case shape::whole: {
      item_text it;
      const uint8_t *q = decode_item(l, p, end, it);
      // This also catches the null that decode_item returns on failure.
      if (q != end) return false;
      items.push_back(std::move(it));
      natural = l.whole_count;
      return true;
    }
    case shape::edit_area: {
      item_text it;
      int n = p == end ? -1 : decode_edit_area(p, end, it.subs, report_edits_of(l.type));
      if (n < 0) return false;
      items.push_back(std::move(it));
      natural = n;
      return true;
    }
    case shape::controls:
      // The stored count is needed to find where the keys end. Taking it as the natural one keeps
      // it out of the text.
      natural = h.count;
      return decode_controls(p, end, h.count, items);
    case shape::prefixed:
      if (end - p < 2) return false;
      prefix = "property " + std::to_string(be::get_u16(p));
      p += 2;
      [[fallthrough]];
    case shape::items:
      while (p < end) {
        item_text it;
        const uint8_t *q = decode_item(l, p, end, it);
        // An item that consumes nothing would make this loop endless.
        if (!q || q == p) return false;
        items.push_back(std::move(it));
        p = q;
      }
      natural = static_cast<int>(items.size());
      return true;
  }
  return false;
}

// Gives the keyword of the name line. Null makes form_to_text refuse the file, so a new file type
// has to be added here first.
const char *name_key(family fam, int file_type) {
  if (fam == family::menu) return file_type == 12 ? "FILE:" : nullptr;
  switch (file_type) {
    case 0:
    case 18:
    case 19:
      return "S:";
    case 13:
      return "R:";
  }
  return nullptr;
}

}  // namespace

bool form_to_text(const bytes &in, const std::string &name, family fam, std::string &out,
                  std::string &error) {
  // Twelve bytes cover the fixed header fields read below, up to the format word at offset 10.
  if (in.size() < 12 || in[0] != 'Q' || (in[1] != 'V' && in[1] != 'D')) {
    error = "not a compiled file (no file header)";
    return false;
  }
  size_t hlen = be::get_u16(in.data() + 2);
  if (hlen < 10 || hlen > 256 || hlen > in.size()) {
    error = "damaged file header";
    return false;
  }
  int file_type = in[8];
  const char *key = name_key(fam, file_type);
  if (!key) {
    error = "file type " + std::to_string(file_type) + " is not converted by this program";
    return false;
  }
  out = std::string(key) + " " + name + "\n";
  // Only this header shape can be rebuilt from the four numbers of the "file version" line. Any
  // other is kept whole as quoted bytes.
  bool standard = in[1] == 'V' && hlen == 12 && be::get_u16(in.data() + 4) == 0;
  if (standard) {
    out += "file version " + std::to_string(be::get_u16(in.data() + 6)) + " type " +
           std::to_string(in[8]) + " lock " + std::to_string(in[9]) + " format " +
           std::to_string(be::get_u16(in.data() + 10)) + "\n";
  } else {
    out += "file raw " + quote(in.data(), hlen) + "\n";
  }
  size_t pos = hlen;
  bool ended = false;
  while (pos < in.size() && !ended) {
    stored_header h{};
    // An unreadable header stops the loop, and everything from pos on is written under "trailing".
    if (!read_record_header(in, pos, h)) break;
    const uint8_t *p = in.data() + pos + h.header_size;
    const uint8_t *end = in.data() + pos + h.length;
    // The end marker must match in every header field, because the bare word "end" could not show
    // a difference. Other records of type 255 are handled like normal ones.
    if (h.type == 255 && !h.long_form && h.length == 6 && h.subtype == 0 && h.count == 0) {
      out += "end\n";
      ended = true;
      pos += 6;
      break;
    }
    const layout *l = find_layout(fam, h.type);
    std::vector<item_text> items;
    std::string prefix;
    int natural = 0;
    bool ok = l && decode_record(*l, h, p, end, items, prefix, natural);
    if (ok) {
      // A layout that does not give back the same bytes is not used.
      std::string trial = record_line(h, l, natural, false);
      if (!prefix.empty()) trial += "  " + prefix + "\n";
      for (const item_text &it : items) {
        trial += "  item";
        if (!it.line.empty()) trial += " " + it.line;
        trial += "\n";
        for (const std::string &s : it.subs) trial += "    " + s + "\n";
      }
      bytes again;
      std::string name_back, err;
      // Wraps the record in the smallest complete file, so that the real text reader checks it: a
      // 12-byte file header, the record and a 6-byte end record. For a record of 20 bytes the
      // result must be 38 bytes, with the record at offset 12.
      std::string probe = std::string(key) + " x\nfile version 0 type " +
                          std::to_string(file_type) + " lock 0 format 0\n" + trial + "end\n";
      if (text_to_form(probe, again, name_back, err) &&
          again.size() == 12 + static_cast<size_t>(h.length) + 6 &&
          std::memcmp(again.data() + 12, in.data() + pos, h.length) == 0) {
        out += trial;
        pos += h.length;
        continue;
      }
    }
    // Reached without a layout or when the trial failed. The hex form keeps the content byte for
    // byte, and natural has no effect in it.
    out += record_line(h, l, natural, true);
    hex_lines(p, end - p, "  ", out);
    pos += h.length;
  }
  // Holds bytes after the end record as well as those the loop could not read as a record.
  if (pos < in.size()) {
    out += "trailing\n";
    hex_lines(in.data() + pos, in.size() - pos, "  ", out);
  }
  return true;
}

// Printable ASCII stays as it is, quotes and backslashes get a backslash, and other bytes become
// \x with exactly two digits. The fixed width keeps a following letter or digit from being read as
// part of the escape. The letter a and a newline give "a\x0a".
std::string quote(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s = "\"";
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += digits[c >> 4];
      s += digits[c & 15];
    }
  }
  return s + "\"";
}

// Takes both kinds of slash as separators. A path that ends in one gives an empty name.
std::string base_name(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace fw::textcodec
