// Field patterns: compiling a pattern text to its byte form, checking a
// stored form, and printing it back.
#include <cstring>
#include <string>

#include "executive/patterns.h"

namespace {

// One pass over the pattern text, writing the byte form straight into the caller's buffer. Each
// item is an op byte, kind in the low four bits and flags above, then its operands, then two count
// bytes if counted. run() dispatches on the next character, and the handlers advance at, append to
// out and return 0 or an error code. A star or count follows its item in the text, so it is
// applied by changing the op byte at prev, already written.
struct Compiler {
  const char *p;      // the pattern
  int at = 0;         // offset being read
  uint8_t *out;
  int len = 0;        // bytes written, end byte not counted
  int prev = -1;      // offset of the item a star or count may apply to
  // -1 while no group is open. Groups do not nest, so one number is enough.
  int open = -1;      // the open group
  int groups = 0;     // groups opened so far
  // Separate from groups because a back reference needs a finished group: inside "\(" the number
  // is taken but the bit is still clear, so "\(a\1\)" is refused.
  unsigned closed = 0;  // bit g: group g is closed
  int error_pos = 0;
  int item = 0;       // where the item being compiled starts

  int fail(int code, int where) {
    error_pos = where;
    return code;
  }
  // Room for n more bytes before the end byte.
  bool room(int n) const { return len + n <= RX_MAX_FORM; }
  // Appends one item whole or not at all. can_repeat false sets prev to -1, which is how a star
  // after a group mark becomes a literal and a count there becomes an error.
  int emit(std::initializer_list<int> bytes, bool can_repeat) {
    if (!room(static_cast<int>(bytes.size()))) return fail(RX_E_TOO_LONG, item);
    prev = can_repeat ? len : -1;
    for (int b : bytes) out[len++] = static_cast<uint8_t>(b);
    return 0;
  }

  int klass();
  int count();
  int escape();
  int star();
  int run();
};

// Reads "[...]" into a 256-bit map, one bit per character, then stores just the bytes from the
// first to the last that is not zero. "[0-9]" has characters 48 to 57, so f is 6, l is 7 and the
// form is op, 6, 7, 0xFF, 0x03.
int Compiler::klass() {
  const int start = at++;  // past "["
  uint8_t map[32] = {};
  bool negate = false;
  if (p[at] == '^') {
    negate = true;
    ++at;
  }
  // A "]" directly after "[" or "[^" is a member, not the end, so "[]a]" holds "]" and "a".
  bool first = true;
  for (;;) {
    const auto c = static_cast<unsigned char>(p[at]);
    if (!c) return fail(RX_E_CLASS_OPEN, at);
    if (c == ']' && !first) break;
    first = false;
    unsigned last = c;
    // "a-b" is a range unless the "-" stands directly before "]".
    if (p[at + 1] == '-' && p[at + 2] && p[at + 2] != ']') {
      last = static_cast<unsigned char>(p[at + 2]);
      at += 2;
    }
    // x is wider than a byte, so a range ending at 255 still ends the loop. A range written
    // backwards, such as "z-a", adds nothing.
    for (unsigned x = c; x <= last; ++x) map[x / 8] |= static_cast<uint8_t>(1u << (x % 8));
    ++at;
  }
  ++at;  // past "]"
  // The complement is stored, so matching needs no negation; RX_F_NEGATED is kept to let the class
  // be printed as it was written.
  if (negate) {
    for (auto &b : map) b = static_cast<uint8_t>(~b);
    map[0] &= 0xFE;  // character 0 is never a member
  }
  int f = 0, l = 31;
  while (f < 32 && !map[f]) ++f;
  while (l >= f && !map[l]) --l;
  // An empty map is stored as the pair 32, 31 with no map bytes, the one case where f exceeds l.
  // Readers of the form test f <= l before counting map bytes.
  if (f == 32) l = 31;
  const int bytes = f <= l ? l - f + 1 : 0;
  if (!room(3 + bytes)) return fail(RX_E_TOO_LONG, start);
  prev = len;
  out[len++] = static_cast<uint8_t>(RX_CLASS | (negate ? RX_F_NEGATED : 0));
  out[len++] = static_cast<uint8_t>(f);
  out[len++] = static_cast<uint8_t>(l);
  for (int i = f; i <= l; ++i) out[len++] = map[i];
  return 0;
}

// "\{m\}", "\{m,\}", "\{m,n\}", at the "{".
int Compiler::count() {
  const int start = at - 1;
  // A count needs an unrepeated item directly before it: "a*\{2\}" fails here, while a star after
  // a count is taken as a literal by star().
  if (prev < 0 || (out[prev] & (RX_F_STAR | RX_F_COUNT))) return fail(RX_E_COUNT_ITEM, start);
  ++at;
  // -1 in the second value means no digit followed the comma, which differs from a written 0.
  int value[2] = {0, -1};
  int which = 0;
  bool digits = false;
  for (;;) {
    const char c = p[at];
    if (!c) return fail(RX_E_COUNT_OPEN, at);
    if (c == '\\') {
      if (p[at + 1] != '}') return fail(RX_E_COUNT_OPEN, at);
      at += 2;
      break;
    }
    if (c == ',') {
      if (which) return fail(RX_E_COUNT_COMMA, at);
      which = 1;
      digits = false;
      ++at;
      continue;
    }
    if (c < '0' || c > '9') return fail(RX_E_COUNT_DIGIT, at);
    int &v = value[which];
    v = (v < 0 ? 0 : v) * 10 + (c - '0');
    // Each bound has to fit one byte. Testing after every digit also keeps a long run of digits
    // from overflowing v.
    if (v > 255) return fail(RX_E_COUNT_BIG, at);
    digits = true;
    ++at;
  }
  (void)digits;
  const int minimum = value[0];
  // "\{3\}" gives 3 and 3, "\{3,5\}" gives 3 and 5, "\{3,\}" gives 3 and RX_UNBOUNDED, and
  // "\{,5\}" gives 0 and 5.
  const int maximum = which == 0 ? minimum : value[1] < 0 ? RX_UNBOUNDED : value[1];
  if (maximum < minimum) return fail(RX_E_COUNT_ORDER, start);
  if (!room(2)) return fail(RX_E_TOO_LONG, start);
  // The item at prev is the last one written, so the two bounds appended now land directly after
  // its operands, where readers expect them.
  out[prev] |= RX_F_COUNT;
  out[len++] = static_cast<uint8_t>(minimum);
  out[len++] = static_cast<uint8_t>(maximum);
  return 0;
}

// A backslash and what follows it.
int Compiler::escape() {
  const int start = at++;
  const char c = p[at];
  if (!c) return fail(RX_E_BACKSLASH, start);
  if (c == '(') {
    if (open >= 0) return fail(RX_E_NESTED, start);
    if (groups == RX_GROUPS) return fail(RX_E_GROUPS, start);
    open = groups++;
    ++at;
    return emit({RX_GROUP_START, open}, false);
  }
  if (c == ')') {
    if (open < 0) return fail(RX_E_NO_GROUP, start);
    const int g = open;
    open = -1;
    closed |= 1u << g;
    ++at;
    return emit({RX_GROUP_END, g}, false);
  }
  if (c >= '1' && c <= '9') {
    // "\1" names group 0, so the form holds numbers counted from 0.
    const int g = c - '1';
    if (!(closed & (1u << g))) return fail(RX_E_BACKREF, start);
    ++at;
    return emit({RX_BACKREF, g}, true);
  }
  if (c == '{') return count();
  ++at;
  return emit({RX_LITERAL | RX_F_ESCAPED, static_cast<unsigned char>(c)}, true);
}

int Compiler::star() {
  // At the start or after a group start or end the star is itself a
  // literal; "**" is one star.
  if (prev < 0 || (out[prev] & RX_F_COUNT)) {
    ++at;
    return emit({RX_LITERAL, '*'}, true);
  }
  // Setting a flag adds no byte, so no room check is needed, and a second star changes nothing.
  out[prev] |= RX_F_STAR;
  ++at;
  return 0;
}

int Compiler::run() {
  while (const char c = p[at]) {
    int r = 0;
    // Handlers move at before they emit, so the start is kept here for emit() to report when the
    // form gets too long.
    item = at;
    switch (c) {
      case '.': ++at; r = emit({RX_ANY}, true); break;
      case '[': r = klass(); break;
      case '*': r = star(); break;
      case '\\': r = escape(); break;
      default: ++at; r = emit({RX_LITERAL, static_cast<unsigned char>(c)}, true); break;
    }
    if (r) return r;
  }
  // room() never counts this byte, so it fits even after RX_MAX_FORM bytes of items.
  out[len] = RX_END;
  return 0;
}


}  // namespace

extern "C" {

// out must hold RX_MAX_FORM + 1 bytes. length includes the end byte and stays 0 on failure, when
// out may hold a partial form without an end byte. error_pos is an offset into the pattern,
// counted from 0.
int rx_compile(const char *pattern, uint8_t *out, int *length, int *error_pos) {
  if (length) *length = 0;
  if (error_pos) *error_pos = 0;
  if (!pattern || !out) return RX_E_TOO_LONG;
  Compiler c;
  c.p = pattern;
  c.out = out;
  int r = c.run();
  if (r) {
    if (error_pos) *error_pos = c.error_pos;
    return r;
  }
  if (length) *length = c.len + 1;
  return 0;
}

// Walks a stored form without reading past avail bytes and returns its length with the end byte,
// or -1 if it is damaged. rx_print and rx_example call it first, which is why their own loops do
// no bounds checks.
int rx_form_length(const uint8_t *form, int avail) {
  if (!form) return -1;
  if (avail > RX_MAX_FORM + 1) avail = RX_MAX_FORM + 1;
  int i = 0;
  while (i < avail) {
    const int op = form[i];
    if (op == RX_END) return i + 1;
    int need = 1;
    switch (op & 0x0F) {
      case RX_LITERAL: need += 1; break;
      case RX_ANY: break;
      case RX_GROUP_START: case RX_GROUP_END: case RX_BACKREF:
        if (i + 1 >= avail || form[i + 1] >= RX_GROUPS) return -1;
        need += 1;
        break;
      case RX_CLASS: {
        if (i + 2 >= avail) return -1;
        const int f = form[i + 1], l = form[i + 2];
        const bool empty = f == 32 && l == 31;
        if (!empty && (f > l || l > 31)) return -1;
        need += 2 + (empty ? 0 : l - f + 1);
        break;
      }
      default: return -1;
    }
    if (op & RX_F_COUNT) {
      // The bounds test comes first so that both count bytes are readable before they are
      // compared.
      if (i + need + 1 >= avail || form[i + need] > form[i + need + 1]) return -1;
      need += 2;
    }
    if (i + need >= avail) return -1;  // the end byte must still follow
    i += need;
  }
  return -1;
}

// ops points at the f byte of a class. With raw 0 the characters "-", "]" and "^" are reported as
// absent, so that rx_print can place them itself.
int rx_class_member(const uint8_t *ops, int c, int negate, int raw) {
  c &= 0xFF;
  const int f = ops[0], l = ops[1];
  const int byte = c / 8;
  // The range test guards the read: bytes outside f to l are not stored and count as clear. For
  // "[0-9]" and '5' (53), byte is 6 and the test reads bit 5 of ops[2].
  int in = byte >= f && byte <= l && f <= l && (ops[2 + byte - f] & (1 << (c % 8)));
  if (negate) in = !in;
  if (!raw && (c == '-' || c == ']' || c == '^')) return 0;
  return in;
}

// Rebuilds pattern text from the form, so the spelling can differ from the original: "[abcd]"
// prints as "[a-d]", and "\{,5\}" as "\{0,5\}".
int rx_print(const uint8_t *form, char *out) {
  if (!out) return -1;
  out[0] = '\0';
  if (rx_form_length(form, RX_MAX_FORM + 1) < 0) return -1;
  std::string s;
  for (int i = 0; form[i] != RX_END;) {
    const int op = form[i];
    switch (op & 0x0F) {
      case RX_LITERAL:
        if (op & RX_F_ESCAPED) s += '\\';
        s += static_cast<char>(form[i + 1]);
        i += 2;
        break;
      case RX_ANY: s += '.'; i += 1; break;
      case RX_GROUP_START: s += "\\("; i += 2; break;
      case RX_GROUP_END: s += "\\)"; i += 2; break;
      case RX_BACKREF: s += '\\'; s += static_cast<char>('1' + form[i + 1]); i += 2; break;
      case RX_CLASS: {
        const uint8_t *ops = form + i + 1;
        const int neg = (op & RX_F_NEGATED) ? 1 : 0;
        // Passing neg undoes the stored complement, giving back the characters listed after "^".
        auto member = [&](int c, int raw) { return rx_class_member(ops, c, neg, raw) != 0; };
        s += '[';
        if (neg) s += '^';
        bool dash = false;
        // klass() takes "]" as a member just in first place. "-" may then not follow it, as that
        // would start a range, so it moves to the end, directly before the closing "]".
        if (member(']', 1)) s += ']';
        else if (member('-', 1)) { s += '-'; dash = true; }
        for (int c = 1; c <= 255;) {
          if (!member(c, 0)) { ++c; continue; }
          int e = c;
          while (e + 1 <= 255 && member(e + 1, 0)) ++e;
          // Runs of four or more are shortened: "abc" stays as it is. The three hidden characters
          // break runs, so they are never an end of a printed range.
          if (e - c + 1 >= 4) {
            s += static_cast<char>(c);
            s += '-';
            s += static_cast<char>(e);
          } else {
            for (int x = c; x <= e; ++x) s += static_cast<char>(x);
          }
          c = e + 1;
        }
        if (member('^', 1)) s += '^';
        if (member('-', 1) && !dash) s += '-';
        s += ']';
        const int f = ops[0], l = ops[1];
        i += 3 + (f <= l ? l - f + 1 : 0);
        break;
      }
      default: return -1;
    }
    if (op & RX_F_STAR) s += '*';
    if (op & RX_F_COUNT) {
      // i has already passed the operands and stands on the two count bytes.
      const int lo = form[i], hi = form[i + 1];
      s += "\\{" + std::to_string(lo);
      if (hi == RX_UNBOUNDED) s += ",";
      else if (hi != lo) s += "," + std::to_string(hi);
      s += "\\}";
      i += 2;
    }
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}

}  // extern "C"

// Builds a sample in which 9 stands for a digit, A for a letter and X for either:
// "[0-9]\{3\}-[0-9]\{4\}" gives "999-9999". It returns -1 with out empty when the form has no
// single fixed shape or the sample does not fit.
extern "C" int rx_example(const uint8_t *form, char *out, int size) {
  if (!out || size <= 0) return -1;
  out[0] = '\0';
  if (rx_form_length(form, RX_MAX_FORM + 1) < 0) return -1;
  std::string s;
  for (int i = 0; form[i] != RX_END;) {
    const int op = form[i];
    char c = 0;
    switch (op & 0x0F) {
      case RX_LITERAL:
        // A literal letter or digit would read as a class letter.
        c = static_cast<char>(form[i + 1]);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return -1;
        i += 2;
        break;
      case RX_CLASS: {
        // Only the classes a reader knows by one letter: digits, letters,
        // both.
        const uint8_t *ops = form + i + 1;
        const int neg = (op & RX_F_NEGATED) ? 1 : 0;
        int digits = 0, letters = 0, others = 0;
        for (int x = 1; x <= 255; ++x) {
          if (!rx_class_member(ops, x, neg, 1)) continue;
          if (x >= '0' && x <= '9') ++digits;
          else if ((x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z')) ++letters;
          else ++others;
        }
        // Partial sets are refused, as one letter could not describe them: "[A-Z]" has 26 letters,
        // not 52, and gives no example.
        if (others || (digits && digits != 10) || (letters && letters != 52)) return -1;
        c = digits && letters ? 'X' : digits ? '9' : 'A';
        if (!digits && !letters) return -1;
        const int f = ops[0], l = ops[1];
        i += 3 + (f <= l ? l - f + 1 : 0);
        break;
      }
      default: return -1;  // any character, groups, back references
    }
    if (op & RX_F_STAR) return -1;
    int times = 1;
    if (op & RX_F_COUNT) {
      // Unequal bounds leave the length open, so there is no one example to show.
      if (form[i] != form[i + 1]) return -1;
      times = form[i];
      i += 2;
    }
    s.append(static_cast<size_t>(times), c);
  }
  // Equal sizes fail too, because the terminator needs a byte.
  if (static_cast<int>(s.size()) >= size) return -1;
  std::memcpy(out, s.c_str(), s.size() + 1);
  return 0;
}
