// MIME pieces of the SMTP message objects.
#include "platform/cdo_smtp/cdo_mime.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace cdo_smtp::mime {

namespace {

// Turns text, file data and address lists into the pieces of a MIME message, as strings whose line
// breaks are CR LF. No function keeps state between calls. encode_body picks an encoder by name
// and reports data that the encoding cannot carry. Header values go through header_text, which
// folds plain ASCII and turns other text into base64 encoded words; address_header uses it for
// display names. address_items does the splitting both for address_header, which writes a list for
// readers, and for address_specs, which extracts the bare addresses. Text with lone CR or LF has
// to pass crlf_lines before a 7bit test.
std::string lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The lead byte gives the number of continuation bytes, each of which must start with the bits 10.
// 0xE2 gives 2, so E2 82 AC is taken as one sequence and i moves on by 3. Lead bytes 0xC0 and 0xC1
// are refused because they could only spell an ASCII character in two bytes.
bool valid_utf8(const std::string &s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n == 1 && c < 0xC2)) return false;
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

bool plain_ascii(const std::string &s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Lines of CR LF text no longer than 998, CR and LF only as pairs, no NUL,
// and (for 7bit) no byte above 127.
bool fits_lines(const std::string &data, bool seven_bit, bool limit, std::string *why) {
  size_t len = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    // The comma operator sets the reason and then yields false. On success why is left as it was.
    if (c == 0) return *why = "a NUL byte", false;
    if (seven_bit && c >= 0x80) return *why = "a byte above 127", false;
    if (c == '\r') {
      if (i + 1 >= data.size() || data[i + 1] != '\n') return *why = "a CR without LF", false;
      ++i;
      len = 0;
      continue;
    }
    if (c == '\n') return *why = "an LF without CR", false;
    // The 998th byte of a line still passes and the 999th fails. Without limit only this test is
    // dropped; a NUL and an unpaired CR or LF are refused all the same.
    if (limit && ++len > 998) return *why = "a line longer than 998 bytes", false;
  }
  return true;
}

}  // namespace

bool known_encoding(const std::string &name) {
  static const char *const names[] = {"7bit", "8bit", "base64", "binary", "quoted-printable", "uuencode"};
  return std::any_of(std::begin(names), std::end(names), [&](const char *n) { return name == n; });
}

// Each 3 bytes become 4 characters, with "=" for what the last group lacks. Output that isn't
// empty ends in exactly one CR LF, which header_text relies on when it cuts two characters off;
// empty data gives an empty string.
std::string base64(const std::string &data) {
  static const char tab[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < data.size(); i += 3) {
    unsigned v = static_cast<unsigned char>(data[i]) << 16;
    size_t n = std::min<size_t>(3, data.size() - i);
    if (n > 1) v |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (n > 2) v |= static_cast<unsigned char>(data[i + 2]);
    out += tab[(v >> 18) & 63];
    out += tab[(v >> 12) & 63];
    out += n > 1 ? tab[(v >> 6) & 63] : '=';
    out += n > 2 ? tab[v & 63] : '=';
    // 57 bytes fill a line of 76. The reset to 0 keeps the test after the loop from adding a
    // second line break when the data ends right there.
    if ((line += 4) == 76) {
      out += "\r\n";
      line = 0;
    }
  }
  if (line) out += "\r\n";
  return out;
}

std::string quoted_printable(const std::string &data, bool text) {
  // Lines of at most 76 with the soft break "="; white space is encoded
  // where it would end a line. Binary data has its CR and LF encoded too.
  static const char hex[] = "0123456789ABCDEF";
  std::string out, line;
  for (size_t i = 0; i < data.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (text && c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      out += line + "\r\n";
      line.clear();
      ++i;
      continue;
    }
    // A blank counts as ending a line at the end of the data or before a CR in text, and then goes
    // out as =20 or =09, since blanks at a line's end may be lost on the way.
    bool line_end = i + 1 == data.size() || (text && data[i + 1] == '\r');
    bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !line_end);
    std::string piece = plain ? std::string(1, static_cast<char>(c)) : std::string{'=', hex[c >> 4], hex[c & 15]};
    // The limit is 75 so that the "=" of the soft break makes 76 at most. A piece such as =3D is
    // added whole, so an escape is never split across lines.
    if (line.size() + piece.size() > 75) {
      out += line + "=\r\n";
      line.clear();
    }
    line += piece;
  }
  out += line;
  // The output must end in a line break, but one that wasn't in the data would be decoded as part
  // of it. The soft break ends the line without adding anything; empty data gives just "=" and CR
  // LF.
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "=\r\n";
  return out;
}

std::string uuencode(const std::string &data, const std::string &file_name) {
  // Six bits are moved into printable characters by adding 32. Zero would become a space, which
  // can be lost at a line's end, so it is written as a backquote.
  auto enc = [](unsigned v) { return static_cast<char>(v ? (v & 63) + 32 : '`'); };
  std::string name = file_name.empty() ? "attachment" : file_name;
  // A line break in the name would end the begin line early and put the rest among the data lines.
  for (auto &c : name)
    if (c == '\r' || c == '\n') c = '_';
  std::string out = "begin 644 " + name + "\r\n";
  for (size_t i = 0; i < data.size(); i += 45) {
    size_t n = std::min<size_t>(45, data.size() - i);
    // The first character of a line is its byte count: a full line of 45 starts with "M" (45 + 32
    // = 77). From it the decoder knows how many of the zero bytes that fill the last group of
    // three to drop.
    out += enc(static_cast<unsigned>(n));
    for (size_t k = 0; k < n; k += 3) {
      unsigned char b0 = static_cast<unsigned char>(data[i + k]);
      unsigned char b1 = k + 1 < n ? static_cast<unsigned char>(data[i + k + 1]) : 0;
      unsigned char b2 = k + 2 < n ? static_cast<unsigned char>(data[i + k + 2]) : 0;
      out += enc(b0 >> 2);
      out += enc(((b0 << 4) | (b1 >> 4)) & 63);
      out += enc(((b1 << 2) | (b2 >> 6)) & 63);
      out += enc(b2 & 63);
    }
    out += "\r\n";
  }
  out += "`\r\nend\r\n";
  return out;
}

// Only 7bit, 8bit and binary can refuse data, and they pass it on unchanged; out is not touched on
// failure. Quoted-printable here treats the data as binary, so a caller that wants line breaks
// kept calls quoted_printable itself.
bool encode_body(const std::string &encoding, const std::string &data, const std::string &file_name,
                 std::string *out, std::string *why) {
  if (encoding == "base64") {
    *out = base64(data);
  } else if (encoding == "quoted-printable") {
    *out = quoted_printable(data, false);
  } else if (encoding == "uuencode") {
    *out = uuencode(data, file_name);
  } else if (encoding == "7bit" || encoding == "8bit" || encoding == "binary") {
    if (!fits_lines(data, encoding == "7bit", encoding != "binary", why)) return false;
    *out = data;
  } else {
    *why = "an unknown encoding";
    return false;
  }
  return true;
}

std::string text_charset(const std::string &text) {
  if (plain_ascii(text)) return "us-ascii";
  // iso-8859-1 is the fallback because it gives a meaning to every byte value.
  return valid_utf8(text) ? "utf-8" : "iso-8859-1";
}

namespace {

// A plain header value folded before blanks so that lines stay within 78
// characters where its words allow; `lead` characters precede it on the
// first line. A run of blanks that ends the value is not folded before (the
// line would be blanks only).
std::string fold_plain(const std::string &value, size_t lead) {
  std::string out;
  size_t line = lead;
  for (size_t i = 0; i < value.size();) {
    size_t j = i;
    while (j < value.size() && (value[j] == ' ' || value[j] == '\t')) ++j;
    const bool word = j < value.size();
    while (j < value.size() && value[j] != ' ' && value[j] != '\t') ++j;
    const size_t n = j - i;
    // Each piece after the first is a run of blanks with the word after it. The break goes before
    // the blanks, so the new line starts with one and is read as a continuation. With a lead of 9,
    // a word of 60 and a piece of 13, 69 + 13 = 82 is over 78 and the piece moves to the next
    // line.
    if (i > 0 && word && j > i && (value[i] == ' ' || value[i] == '\t') && line + n > 78) {
      out += "\r\n";
      line = 0;
    }
    out.append(value, i, n);
    line += n;
    i = j;
  }
  return out;
}

// The longest line of a folded value, counting `lead` on the first.
size_t longest_line(const std::string &folded, size_t lead) {
  size_t longest = 0, start = 0, extra = lead;
  for (;;) {
    const size_t end = folded.find("\r\n", start);
    const size_t n = (end == std::string::npos ? folded.size() : end) - start + extra;
    longest = std::max(longest, n);
    if (end == std::string::npos) return longest;
    start = end + 2;
    extra = 0;
  }
}

}  // namespace

std::string header_text(const std::string &value, size_t lead) {
  if (plain_ascii(value)) {
    // Folded at blanks; a word too long for a line of 998 goes as encoded
    // words like any other text.
    std::string folded = fold_plain(value, lead);
    if (longest_line(folded, lead) <= 998) return folded;
  }
  // Encoded words of at most 45 source bytes each, not splitting a UTF-8
  // sequence.
  std::string cs = text_charset(value);
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    size_t n = std::min<size_t>(45, value.size() - i);
    if (cs == "utf-8")
      while (n > 1 && i + n < value.size() && (static_cast<unsigned char>(value[i + n]) >> 6) == 2) --n;
    std::string b = base64(value.substr(i, n));
    b.resize(b.size() - 2);
    // Readers drop the white space between neighbouring encoded words, so this fold adds no blank
    // to the value.
    if (!out.empty()) out += "\r\n ";
    out += "=?" + cs + "?B?" + b + "?=";
    i += n;
  }
  return out;
}

std::string crlf_lines(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair is taken as one break; without the skip its LF would give a second one.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::string> address_items(const std::string &list) {
  std::vector<std::string> items;
  std::string cur;
  int angle = 0, paren = 0;
  bool quote = false;
  auto push = [&] {
    std::string t = trim(cur);
    if (!t.empty()) items.push_back(t);
    cur.clear();
  };
  for (size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (quote) {
      cur += c;
      // The character after a backslash is taken along with it, so an escaped quote doesn't end
      // the quoted part.
      if (c == '\\' && i + 1 < list.size())
        cur += list[++i];
      else if (c == '"')
        quote = false;
      continue;
    }
    if (c == '"') quote = true;
    if (c == '<') ++angle;
    if (c == '>' && angle) --angle;
    if (c == '(') ++paren;
    if (c == ')' && paren) --paren;
    // A bracket or comment that is never closed keeps its count above zero, so the rest of the
    // list stays one item.
    if (c == ',' && !angle && !paren) {
      push();
      continue;
    }
    cur += c;
  }
  push();
  return items;
}

std::string address_header(const std::string &name, const std::string &list) {
  std::string out = name + ":";
  size_t line = out.size();
  bool first = true;
  for (std::string item : address_items(list)) {
    size_t lt = item.rfind('<');
    if (!plain_ascii(item) && item.back() == '>' && lt != std::string::npos) {
      std::string display = trim(item.substr(0, lt));
      // The quotes are only syntax around the name; inside an encoded word they would show as part
      // of it.
      if (display.size() >= 2 && display.front() == '"' && display.back() == '"')
        display = display.substr(1, display.size() - 2);
      item = header_text(display) + " " + item.substr(lt);
    }
    if (!first) out += ",";
    // The 2 stands for the blank before the item and a comma after it. The first item stays on the
    // header's own line, whatever its length.
    if (!first && line + item.size() + 2 > 76) {
      out += "\r\n ";
      line = 1;
    } else {
      out += " ";
      ++line;
    }
    out += item;
    line += item.size() + 1;
    first = false;
  }
  return out;
}

// Addresses are appended to out, so one vector can collect several lists; those found before a bad
// item stay in it. An empty list succeeds and adds nothing.
bool address_specs(const std::string &list, std::vector<std::string> *out, std::string *why) {
  for (const auto &item : address_items(list)) {
    std::string spec;
    size_t lt = item.rfind('<');
    if (item.back() == '>' && lt != std::string::npos) {
      // For "Ann <a@b>" lt is 4 and the size 9, so 3 characters from position 5 give "a@b".
      spec = trim(item.substr(lt + 1, item.size() - lt - 2));
    } else {
      spec = item;
      size_t p = spec.find('(');
      if (p != std::string::npos && spec.back() == ')') spec = trim(spec.substr(0, p));
    }
    // The caller puts each address between angle brackets for the SMTP commands, so blanks, line
    // breaks, brackets and separators are refused.
    bool bad = spec.empty() || spec.find_first_of(" \t\r\n<>(),;\"") != std::string::npos ||
               spec.find('@') == std::string::npos;
    if (bad) {
      *why = "not an address: " + item;
      return false;
    }
    out->push_back(spec);
  }
  return true;
}

std::string media_type_for(const std::string &file_name) {
  static const std::pair<const char *, const char *> types[] = {
      {"txt", "text/plain"},       {"htm", "text/html"},       {"html", "text/html"},
      {"xml", "text/xml"},         {"csv", "text/csv"},        {"gif", "image/gif"},
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},     {"png", "image/png"},
      {"pdf", "application/pdf"},  {"zip", "application/zip"}, {"rtf", "application/rtf"},
  };
  size_t dot = file_name.rfind('.');
  if (dot != std::string::npos) {
    // Only what follows the last dot counts, in any case: "a.b.PDF" is application/pdf. A name
    // without a dot, or with an extension not in the table, gets the general binary type.
    std::string ext = lower(file_name.substr(dot + 1));
    for (const auto &t : types)
      if (ext == t.first) return t.second;
  }
  return "application/octet-stream";
}

std::string parameter(const std::string &name, const std::string &value) {
  if (plain_ascii(value)) {
    std::string q = "\"";
    for (char c : value) {
      if (c == '"' || c == '\\') q += '\\';
      q += c;
    }
    return name + "=" + q + "\"";
  }
  // RFC 2231: charset'' and percent-encoded bytes.
  std::string v = name + "*=" + text_charset(value) + "''";
  for (unsigned char c : value) {
    if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
      v += static_cast<char>(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      v += buf;
    }
  }
  return v;
}

}  // namespace cdo_smtp::mime
