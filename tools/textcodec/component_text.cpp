// Report component streams and binding records as text.
#include "tools/textcodec/component_text.h"

#include <cstdio>
#include <cstring>

#include "foundation/streams/bigendian.h"

namespace fw::textcodec {

namespace {

// Type, value and payload length take two bytes each and the word takes four, all big-endian.
// decode_stream and put_record share these offsets, so a change to one must be made in the other.
constexpr int kHead = 10;  // type, value, word, payload length

// Indexed by record type. Slot 0 is null, so word_of prints a 0 as a number and number_of passes
// over the slot.
const char *const kLabels[] = {nullptr,  "report", "name-item", "format", "group",       "detail",
                               "list",   "action", "prop",      "edits",  "shared-group"};
const char *const kKinds[] = {nullptr, "report", "format", "detail", "group", "action", "name"};
const char *const kValueKinds[] = {"string", "int", "bit"};

struct prop_name {
  int kind, value_kind, index;
  const char *name;
};
// The public property each store slot carries ("-" where it has no name).
const prop_name kPropNames[] = {
    {2, 0, 0, "layout_lines"},      {2, 0, 1, "layout_columns"},
    {2, 0, 2, "layout_leftmargin"}, {2, 0, 3, "layout_feedlines"},
    {2, 0, 4, "page_size"},         {2, 1, 0, "layout_fixedlength"},
    {2, 1, 1, "layout_orientation"}, {2, 1, 2, "duplex"},
    {2, 2, 0, "floating_foooter"},  {3, 0, 0, "sql_statement"},
    {3, 0, 1, "detail_bundle"},     {3, 0, 2, "pre_break_call"},
    {3, 1, 1, "detail_type"},       {3, 2, 0, "one_per_page"},
    {3, 2, 1, "use_default_cursor"}, {4, 0, 0, "break_on"},
    {4, 0, 1, "group_custom_space"}, {4, 1, 0, "group_repeat"},
    {4, 2, 5, "group_keep_on_page"}, {4, 2, 6, "group_running_header"},
    {4, 2, 8, "one_detail_footer"}, {5, 0, 0, "area"},
    {5, 0, 1, "indent"},            {5, 0, 2, "report_reserve_lines"},
    {5, 1, 0, "action_type"},       {5, 1, 1, "area_justification"},
    {5, 2, 11, "area_shrink"},      {5, 2, 13, "report_use_caller_layout"},
    {5, 2, 14, "report_use_caller_groups"}, {5, 2, 16, "area_keep_on_page"},
};

// The name is there for the reader of the text. encode_line rebuilds the slot from kind, value
// kind and index and drops the name, so editing an entry of kPropNames changes the text but not
// the bytes. Kind 4, value kind 2, index 5 gives "group_keep_on_page".
const char *public_name(int kind, int value_kind, int index) {
  for (const prop_name &p : kPropNames)
    if (p.kind == kind && p.value_kind == value_kind && p.index == index) return p.name;
  return "-";
}

std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

// A name out of a table, or the number.
template <size_t N>
std::string word_of(const char *const (&names)[N], unsigned v) {
  return v < N && names[v] ? names[v] : std::to_string(v);
}
// The reverse of word_of: a known name gives its index, and other unquoted text must be a number
// up to max. This lets a kind that has no name still make the round trip.
template <size_t N>
bool number_of(const char *const (&names)[N], const token &t, unsigned max, unsigned &out) {
  if (t.quoted) return false;
  for (size_t i = 0; i < N; ++i)
    if (names[i] && t.text == names[i]) {
      out = static_cast<unsigned>(i);
      return true;
    }
  unsigned long v;
  if (!parse_number(t.text, max, v)) return false;
  out = static_cast<unsigned>(v);
  return true;
}

// An empty payload counts as text too. Zeros before the last byte do not matter here, because
// quote escapes them.
bool is_text(const uint8_t *p, size_t n) { return n == 0 || p[n - 1] == 0; }

// One record as a line.
std::string record_line(int type, int value, uint32_t word, const uint8_t *p, size_t n) {
  // A case returns its short form when that form can carry the whole record. When something would
  // be lost, it breaks out to the generic "record" line at the bottom, which spells out type,
  // value, word and payload.
  std::string v = std::to_string(value);
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 7: case 10:
      if (!is_text(p, n)) break;
      // The closing zero is dropped and put back by encode_line. No string after the word means an
      // empty payload, while "" means a payload of one zero byte.
      return std::string(kLabels[type]) + " " + v + " " + hex32(word) + (n ? " " + quote(p, n - 1) : "");
    case 6:
      // The "list" line has no place for a word or a payload, so either one being present forces
      // the generic form.
      if (word || n) break;
      return "list " + v;
    case 8: {
      // The low byte is the component kind, the next byte the value kind, the upper half the
      // index. 0x00050204 splits into kind 4 (group), value kind 2 (bit) and index 5.
      unsigned kind = word & 0xFF, vkind = (word >> 8) & 0xFF, index = word >> 16;
      std::string head = "prop " + word_of(kKinds, kind) + " " + word_of(kValueKinds, vkind) + " " +
                         std::to_string(index) + " " + public_name(kind, vkind, index) + " ";
      // A string property has its value in the payload, so the value field must be zero to be left
      // out of the line. A bare - stands for no payload and "" for a lone zero byte.
      if (vkind == 0 && value == 0 && is_text(p, n)) return head + (n ? quote(p, n - 1) : "-");
      if (vkind != 0 && n == 0) return head + v;
      break;
    }
    case 9:
      // The value of this record repeats the payload length, so the line omits it and encode_line
      // computes it again. A negative value turns into a huge size_t and cannot match n.
      if (static_cast<size_t>(value) != n) break;
      return "edits " + std::to_string(word) + (n ? " " + quote(p, n) : "");
  }
  return "record " + std::to_string(type) + " " + v + " " + hex32(word) + " " + quote(p, n);
}

// Splits the joined stream into records and fails on a cut-off head or payload. Lines added before
// a failure stay in the vector, so the caller passes a scratch one.
bool decode_stream(const std::vector<uint8_t> &s, std::vector<std::string> &lines) {
  size_t at = 0;
  while (at < s.size()) {
    if (s.size() - at < kHead) return false;
    const uint8_t *r = s.data() + at;
    size_t n = be::get_u16(r + 8);
    // The check above guarantees at least kHead bytes here, so the unsigned subtraction cannot
    // wrap.
    if (n > s.size() - at - kHead) return false;
    lines.push_back(record_line(be::get_s16(r), be::get_s16(r + 2), be::get_u32(r + 4), r + kHead, n));
    at += kHead + n;
  }
  return true;
}

// With text set, a closing zero is added and counted in the length. The length field has 16 bits,
// so callers must limit the payload to 65535 bytes, or 65534 with the zero.
void put_record(bytes &out, int type, long value, uint32_t word, const std::string &payload, bool text) {
  uint8_t head[kHead];
  size_t n = payload.size() + (text ? 1 : 0);
  be::put_u16(head, static_cast<uint16_t>(type));
  // The cast keeps the low 16 bits, so -1 is stored as 0xFFFF and get_s16 reads it back as -1.
  be::put_u16(head + 2, static_cast<uint16_t>(value));
  be::put_u32(head + 4, word);
  be::put_u16(head + 8, static_cast<uint16_t>(n));
  out.insert(out.end(), head, head + kHead);
  out.insert(out.end(), payload.begin(), payload.end());
  if (text) out.push_back(0);
}

// Carries a message out of the nested readers of encode_line. lines_to_stream_edits catches it and
// adds the line number.
struct bad_line {
  std::string what;
};

// One line back to its record.
void encode_line(const text_line &l, bytes &out) {
  // Token 0 is the keyword, so reading starts at 1. The line must have at least one token. The
  // readers below advance this cursor, which makes the order of their calls the order of words in
  // the line.
  size_t at = 1;
  auto next = [&](const char *what) -> const token & {
    if (at >= l.tokens.size()) throw bad_line{std::string("missing ") + what};
    return l.tokens[at++];
  };
  auto signed16 = [&](const char *what) {
    const token &t = next(what);
    long v;
    if (t.quoted || !parse_signed(t.text, -32768, 32767, v)) throw bad_line{std::string("bad ") + what};
    return v;
  };
  auto unsigned_n = [&](const char *what, unsigned long max) {
    const token &t = next(what);
    unsigned long v;
    if (t.quoted || !parse_number(t.text, max, v)) throw bad_line{std::string("bad ") + what};
    return v;
  };
  auto quoted = [&](const char *what) -> const std::string & {
    const token &t = next(what);
    if (!t.quoted) throw bad_line{std::string("quoted text expected for ") + what};
    return t.text;
  };
  const token &first = l.tokens[0];
  unsigned type = 0;
  // A limit of 0 shuts out bare type numbers: the one number that could still pass is 0, and type
  // > 0 rejects it. A type without a label has to use the "record" form.
  bool known = !first.quoted && number_of(kLabels, first, 0, type) && type > 0;
  if (!known && (first.quoted || first.text != "record")) throw bad_line{"unknown stream record \"" + first.text + "\""};
  std::string payload;
  if (!known) {
    type = static_cast<unsigned>(unsigned_n("record type", 65535));
    long value = signed16("value");
    uint32_t word = static_cast<uint32_t>(unsigned_n("word", 0xFFFFFFFFul));
    payload = quoted("payload");
    if (payload.size() > 65535) throw bad_line{"payload too long"};
    // The quoted payload is taken as it stands, with any closing zero already in it, so none is
    // added.
    put_record(out, static_cast<int>(type), value, word, payload, false);
  } else if (type == 6) {
    put_record(out, 6, signed16("list"), 0, {}, false);
  } else if (type == 8) {
    unsigned kind, vkind;
    if (!number_of(kKinds, next("component kind"), 255, kind)) throw bad_line{"bad component kind"};
    if (!number_of(kValueKinds, next("value kind"), 255, vkind)) throw bad_line{"bad value kind"};
    // Packs the word the way record_line splits it. Kind and value kind were read in earlier
    // statements because they come before the index in the line.
    uint32_t word = static_cast<uint32_t>(unsigned_n("index", 65535)) << 16 | vkind << 8 | kind;
    if (next("property name").quoted) throw bad_line{"property name expected"};
    if (vkind == 0) {
      const token &t = next("value");
      if (!t.quoted && t.text != "-") throw bad_line{"quoted text or - expected"};
      // One byte less than the length field can hold, which leaves room for the closing zero.
      if (t.text.size() > 65534) throw bad_line{"payload too long"};
      put_record(out, 8, 0, word, t.quoted ? t.text : std::string(), t.quoted);
    } else {
      put_record(out, 8, signed16("value"), word, {}, false);
    }
  } else if (type == 9) {
    uint32_t edit_type = static_cast<uint32_t>(unsigned_n("edit type", 0xFFFFFFFFul));
    if (at < l.tokens.size()) payload = quoted("edit records");
    // The size is also stored in the signed 16-bit value field, so the limit is 32767 rather than
    // 65535.
    if (payload.size() > 32767) throw bad_line{"edit records too long"};
    put_record(out, 9, static_cast<long>(payload.size()), edit_type, payload, false);
  } else {
    long value = signed16("value");
    uint32_t word = static_cast<uint32_t>(unsigned_n("flags", 0xFFFFFFFFul));
    // Whether a string is present decides if a closing zero is written, so a missing name and an
    // empty name give different records.
    bool named = at < l.tokens.size();
    if (named) payload = quoted("name");
    if (payload.size() > 65534) throw bad_line{"name too long"};
    put_record(out, static_cast<int>(type), value, word, payload, named);
  }
  // By now the record has been appended to out. The caller must throw that buffer away when this
  // fails, as lines_to_stream_edits does.
  if (at != l.tokens.size()) throw bad_line{"unexpected \"" + l.tokens[at].text + "\""};
}

// Each edit is a length byte, the edit type, up to 252 stream bytes and a zero. The three extra
// bytes bring a full edit to 255, the most a length byte can hold. A stream of 300 bytes becomes
// edits of 255 and 51 bytes. An empty stream gives no edits.
bytes cut_stream(const bytes &s) {
  bytes out;
  for (size_t at = 0; at < s.size(); at += kStreamChunk) {
    size_t n = s.size() - at < static_cast<size_t>(kStreamChunk) ? s.size() - at : kStreamChunk;
    out.push_back(static_cast<uint8_t>(n + 3));
    out.push_back(kStreamEdit);
    out.insert(out.end(), s.begin() + static_cast<long>(at), s.begin() + static_cast<long>(at + n));
    out.push_back(0);
  }
  return out;
}

}  // namespace

// Joins the edits into one stream, decodes it, then encodes the resulting lines again and
// compares. The caller's lines are touched only after the comparison succeeds, so on false it can
// write the edits in another form.
bool stream_edits_to_lines(const uint8_t *run, size_t size, std::vector<std::string> &lines) {
  bytes stream;
  for (size_t at = 0; at < size;) {
    size_t len = run[at];
    // The shortest valid edit is 4 bytes: length, type, one stream byte and the closing zero.
    if (len < 4 || len > size - at || run[at + 1] != kStreamEdit || run[at + len - 1] != 0) return false;
    bool last = at + len == size;
    // cut_stream fills each edit but the last, so a short one in the middle could not be
    // reproduced.
    if (!last && len != kStreamChunk + 3) return false;
    stream.insert(stream.end(), run + at + 2, run + at + len - 1);
    at += len;
  }
  std::vector<std::string> out;
  if (stream.empty() || !decode_stream(stream, out)) return false;
  // The lines must give back these very bytes.
  std::string text;
  for (const std::string &l : out) text += l + "\n";
  std::vector<text_line> parsed;
  std::vector<std::string> raw;
  std::string error;
  // The lines go through the real tokenizer, so the quoting is tested along with the encoder.
  if (!split_lines(text, parsed, raw, error)) return false;
  std::vector<const text_line *> ptrs;
  for (const text_line &l : parsed) ptrs.push_back(&l);
  bytes again;
  int bad = 0;
  if (!lines_to_stream_edits(ptrs, again, error, bad) || again.size() != size ||
      std::memcmp(again.data(), run, size) != 0)
    return false;
  lines.insert(lines.end(), out.begin(), out.end());
  return true;
}

bool lines_to_stream_edits(const std::vector<const text_line *> &lines, bytes &out,
                           std::string &error, int &line_number) {
  // The records are collected into one stream before cutting, since a record may run across the
  // border of two edits. out receives nothing unless all lines encode.
  bytes stream;
  for (const text_line *l : lines) {
    try {
      encode_line(*l, stream);
    } catch (const bad_line &b) {
      error = b.what;
      line_number = l->number;
      return false;
    }
  }
  bytes edits = cut_stream(stream);
  out.insert(out.end(), edits.begin(), edits.end());
  return true;
}

// The data is three 16-bit numbers followed by three zero-terminated strings that must fill it
// exactly. The shortest that passes is 9 bytes: the numbers and three empty strings.
bool binding_to_line(const uint8_t *data, size_t size, std::string &line) {
  if (size < 6) return false;
  const uint8_t *p = data + 6, *end = data + size;
  static const char *const names[] = {"source", "init", "update"};
  std::string texts;
  for (const char *name : names) {
    // The test of p keeps memchr from being called with nothing left, as when the data ends after
    // the second string.
    const void *z = p < end ? std::memchr(p, 0, static_cast<size_t>(end - p)) : nullptr;
    if (!z) return false;
    const uint8_t *q = static_cast<const uint8_t *>(z);
    texts += std::string(" ") + name + " " + quote(p, static_cast<size_t>(q - p));
    p = q + 1;
  }
  if (p != end) return false;
  line = "binding placement " + std::to_string(be::get_u16(data)) + " value " +
         std::to_string(be::get_u16(data + 2)) + " context " + std::to_string(be::get_u16(data + 4)) + texts;
  return true;
}

// Expects the names in the order binding_to_line writes them. data must come in empty, because the
// length check at the end counts everything in it, and it may be partly filled when this returns
// false.
bool line_to_binding(const text_line &line, bytes &data, std::string &error) {
  static const char *const numbers[] = {"placement", "value", "context"};
  static const char *const texts[] = {"source", "init", "update"};
  size_t at = 1;
  auto named = [&](const char *name) -> const token * {
    // Requires the name and a token after it, so the value returned below always exists.
    if (at + 1 >= line.tokens.size() || line.tokens[at].quoted || line.tokens[at].text != name) {
      error = std::string("expected ") + name;
      return nullptr;
    }
    at += 2;
    return &line.tokens[at - 1];
  };
  for (const char *name : numbers) {
    const token *t = named(name);
    unsigned long v;
    if (!t) return false;
    if (t->quoted || !parse_number(t->text, 65535, v)) {
      error = std::string("bad ") + name;
      return false;
    }
    data.push_back(static_cast<uint8_t>(v >> 8));
    data.push_back(static_cast<uint8_t>(v));
  }
  for (const char *name : texts) {
    const token *t = named(name);
    if (!t) return false;
    if (!t->quoted) {
      error = std::string("quoted text expected for ") + name;
      return false;
    }
    data.insert(data.end(), t->text.begin(), t->text.end());
    data.push_back(0);
  }
  if (at != line.tokens.size()) {
    error = "unexpected \"" + line.tokens[at].text + "\"";
    return false;
  }
  // The edit's length byte also counts the two-byte head, so 253 bytes of data make a full edit of
  // 255.
  if (data.size() > 253) {
    error = "binding longer than 255 bytes";
    return false;
  }
  return true;
}

}  // namespace fw::textcodec
