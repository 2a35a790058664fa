// Texts that name fields and screens: numbers that may be field
// references, position lists, screen designators, and values read from
// references. They resolve what they name on the form stack.
#include "executive/reference_scan.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "executive/executive.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "script/calc.h"

namespace {

// txt_ref_text zeroes this many bytes, so every buffer handed to it must be at least this long.
constexpr int kRefTextSize = 256;
constexpr int kScreenNameMax = 260;

bool is_space(int c) { return std::isspace((unsigned char)c) != 0; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_quote(int c) { return c == '\'' || c == '"' || c == '`'; }

// Identifier characters, as the text scanners have them.
bool is_ident(int c) {
  // The terminating zero is neither space nor punctuation, so without this test it would pass the
  // last one and the name loop in txt_scan_screen_ref would run past the end of the text.
  if (c == 0) return false;
  if (c == '$' || c == '.' || c == '_') return true;
  return !is_space(c) && !std::ispunct((unsigned char)c);
}
// A '.', '$' or '_' after the digits does not end a number, so "#3)" is accepted while "#3.5" is
// an error.
bool ends_number(int c) { return c == 0 || is_space(c) || (std::ispunct((unsigned char)c) && !is_ident(c)); }
int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

}  // namespace

extern "C" {

int txt_scan_int_or_ref(const char **cursor, int field, int occurrence) {
  const char *p = txt_skip_space(*cursor);
  *cursor = p;
  if (*p == '+' || *p == '-' || is_digit(*p)) return txt_scan_int(cursor);
  // The reference parser tells where the reference ends (the text after it
  // is the caller's: a comma, a parenthesis); the cursor stays at it.
  const char *q = p;
  edit_item_ref *ref = nullptr;
  if (!txt_resolve_reference(&ref, &q, field, occurrence, 0)) return -1;
  char buffer[kRefTextSize];
  const char *text = txt_ref_text(ref, buffer);
  // The text lies in the local buffer, not in the reference, and is scanned as an integer like
  // typed digits; a null text gives -1.
  int value = text ? txt_scan_int(&text) : -1;
  edit_ref_free(ref, 1);
  return value;
}

// Stops at the first item that gives a negative value and keeps those read before it. A comma
// between items is optional, since the loop goes on after blanks too.
int txt_scan_position_list(const char **cursor, int *values, int *relative, int field,
                           int occurrence, int n) {
  const char *p = txt_skip_space(*cursor);
  bool parenthesised = *p == '(';
  if (parenthesised) p++;
  int count = 0;
  while (count < n) {
    p = txt_skip_space(p);
    int rel = 0;
    // The sign is taken off here, so the value stays a magnitude and the direction goes to the
    // flag: "-2" gives value 2 and flag -1.
    if (*p == '+' || *p == '-') rel = *p++ == '+' ? 1 : -1;
    const char *item = txt_skip_space(p);
    int value = txt_scan_int_or_ref(&p, field, occurrence);
    if (value < 0) break;
    // A reference leaves the cursor at itself; the list goes on after it, or
    // "(r, c)" with a field for r could never be read.
    if (p == item && !is_digit(*item)) {
      // calc_check_ref serves here only to find where the reference ends; if it fails, p stays
      // where it was.
      const char *end = item;
      const char *error = nullptr;
      if (calc_check_ref(&end, field, 0, &error) == 0) p = end;
    }
    values[count] = value;
    relative[count] = rel;
    count++;
    p = txt_skip_space(p);
    if (*p == ',') {
      p++;
    } else if (*p == ')') {
      break;
    }
  }
  // With an opening parenthesis the list must end within n items: "(1,2,3)" with n = 2 stops
  // before the 3 and gives -1.
  if (parenthesised) {
    p = txt_skip_space(p);
    if (*p != ')') {
      *cursor = p;
      return -1;
    }
    p++;
  }
  *cursor = p;
  return count;
}

// A name and "*" both return 0, as "#0" does; the caller tells them apart by out_name, which stays
// empty for the number forms.
int txt_scan_screen_ref(const char **cursor, char *out_name) {
  const char *p = *cursor;
  int result = 0;
  if (out_name) *out_name = '\0';
  if (*p == '#') {
    p++;
    bool back = *p == '-';
    if (back) p++;
    if (!is_digit(*p)) {
      *cursor = p;
      return -1;
    }
    long n = rt_strtol(&p, 10);
    if (!ends_number((unsigned char)*p)) {
      result = -1;
    } else if (back) {
      // With sm_wcount() at 5, "#-2" gives 3, while "#-7" would fall below zero and gives -1.
      long long v = (long long)sm_wcount() - n;
      result = v < 0 ? -1 : clamp_int(v);
    } else {
      result = int(n);
    }
  } else if (*p == '*') {
    p++;
    if (out_name) std::strcpy(out_name, "*");
  } else {
    // A name longer than kScreenNameMax is cut in out_name, but the cursor still moves past all of
    // it.
    int kept = 0;
    for (; is_ident((unsigned char)*p); p++)
      if (kept < kScreenNameMax && out_name) out_name[kept++] = *p;
    if (out_name) out_name[kept] = '\0';
    if (p == *cursor) result = -1;
  }
  *cursor = p;
  return result;
}

int txt_scan_value(const char **cursor, char *out, int n, int field, int occurrence) {
  const char *p = txt_skip_space(*cursor);
  int stored = 0;
  if (is_quote(*p)) {
    char quote = *p++;
    for (; *p && *p != quote; p++) {
      // The backslash is dropped and the character after it is taken as it is, so an escaped quote
      // does not close the string.
      if (*p == '\\' && txt_is_escapable((unsigned char)p[1])) p++;
      // Characters beyond n are scanned but not stored, so the closing quote is still found and
      // the cursor ends after it.
      if (stored < n) out[stored++] = *p;
    }
    if (*p != quote) return -1;
    *cursor = p + 1;
    return stored;
  }
  int len = txt_number_length(p);
  if (len > 0) {
    // The count is held between 0 and n: "12345" with n = 3 stores "123", yet the cursor passes
    // all five digits.
    stored = len < n ? len : (n > 0 ? n : 0);
    if (stored) std::memcpy(out, p, size_t(stored));
    *cursor = p + len;
    return stored;
  }
  // The syntax is tested on a copy of the cursor first, so text that is no reference is refused
  // before a heap reference is built.
  const char *probe = p;
  if (!txt_resolve_reference(nullptr, &probe, field, occurrence, 2)) return -1;
  edit_item_ref *ref = nullptr;
  if (!txt_resolve_reference(&ref, &p, field, occurrence, 0)) return -1;
  char buffer[kRefTextSize];
  const char *text = txt_ref_text(ref, buffer);
  if (text) {
    int tlen = int(std::strlen(text));
    stored = tlen < n ? tlen : (n > 0 ? n : 0);
    if (stored) std::memcpy(out, text, size_t(stored));
  }
  edit_ref_free(ref, 1);
  if (!text) return -1;
  *cursor = p;
  return stored;
}

int txt_resolve_reference(edit_item_ref **out, const char **cursor, int field, int occurrence,
                          int mode) {
  // Cleared before anything can fail, so the caller finds null in *out whenever 0 is returned.
  if (out) *out = nullptr;
  const char *p = *cursor;
  const char *error_pos = nullptr;
  if (mode == 2) return calc_check_ref(&p, field, 0, &error_pos) == 0 ? 1 : 0;
  calc_ref parsed;
  if (calc_parse_ref(&parsed, &p, field, occurrence, 0, &error_pos) != 0) return 0;
  edit_item_ref *ref = txt_new_reference(&parsed, occurrence, 0);
  if (!ref) return 0;
  *cursor = p;
  if (out)
    *out = ref;
  else
    edit_ref_free(ref, 1);
  // The cursor moves only on this path; after a failure it still stands at the start of the
  // reference.
  return 1;
}

edit_item_ref *txt_parse_reference(const char **cursor) {
  edit_item_ref *ref = nullptr;
  txt_resolve_reference(&ref, cursor, 0, 0, 0);
  return ref;
}

edit_item_ref *txt_new_reference(const calc_ref *parsed, int occurrence, int mode) {
  auto *ref = static_cast<edit_item_ref *>(sm_fmalloc(sizeof(edit_item_ref)));
  if (!ref) return nullptr;
  // Initialised before it is filled, because the failure path below passes it to edit_ref_free.
  edit_ref_init(ref);
  if (!edit_ref_from_parse(parsed, ref, occurrence, mode)) {
    edit_ref_free(ref, 1);
    return nullptr;
  }
  return ref;
}

// The result points into the caller's buffer, possibly past its start, and lives only as long as
// that buffer.
char *txt_ref_text(const edit_item_ref *ref, char *buffer) {
  if (!ref || !buffer) return nullptr;
  std::memset(buffer, 0, kRefTextSize);
  if (ref->sub_start > 255) return nullptr;
  edit_ref_read(buffer, ref);
  int start = ref->sub_start > 0 ? ref->sub_start - 1 : 0;
  int length = ref->sub_length;
  // sub_start counts from 1: start 3 with length 4 keeps bytes 2 to 5 and puts the end at 6. A
  // length of 0 or less, or one running too far, ends at byte 254.
  int end = (length <= 0 || start + length > 254) ? 254 : start + length;
  buffer[end] = '\0';
  return buffer + start;
}

}  // extern "C"
