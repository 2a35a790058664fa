// Edit masks: compiling, the two forms of a masked value, checking the data
// form, and the position arithmetic over a field's mask.
#include "executive/edit_masks.h"

#include <cctype>
#include <cstring>
#include <string>

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

namespace {

constexpr uint32_t kEditMaskPastLast = 1u << 21;  // behaviour flag word

// A compiled mask: n pairs {class, character}.
struct Mask {
  // Points into text owned elsewhere, so a Mask must not outlive the compiled text or the field's
  // edit.
  const char *pairs = nullptr;
  int n = 0;
  // The compiler below writes '1' (odd code 49) for an input position and '0' (even code 48) for a
  // literal.
  bool input(int i) const { return pairs[2 * i] & 1; }
  char at(int i) const { return pairs[2 * i + 1]; }
  explicit operator bool() const { return pairs != nullptr; }
};

// Takes its length from the ending zero, so it needs a terminated text; field_mask takes a counted
// one instead.
Mask mask_text(const char *compiled) {
  Mask m;
  if (compiled) {
    m.pairs = compiled;
    m.n = static_cast<int>(std::strlen(compiled) / 2);
  }
  return m;
}

Mask field_mask(const fld_record *f) {
  Mask m;
  int n = 0;
  m.pairs = f ? edit_mask_of(f, &n) : nullptr;
  m.n = n;
  return m;
}

bool right(const uint8_t *bits) { return bits && (bits[2] & EF2_RIGHT); }

// The mask a reference converts through: kinds 0 to 2 of an EDMASK field.
Mask ref_mask(const edit_item_ref *ref) {
  // The kind is tested before the object is used as an element.
  if (!ref || !ref->object || (ref->kind & REF_KIND_MASK) > REF_STORED_OCC) return {};
  if ((ref->elem_flags[0] & EF0_FILTER) != PV_EDIT_MASK) return {};
  return field_mask(static_cast<const fld_element *>(ref->object)->field);
}

int data_length(const fld_element *e) { return edit_fld_data_length(e->field); }

// Replaces the reference's text by a new buffer; false when memory ran out.
bool replace_text(edit_item_ref *ref, char *fresh) {
  // On success the reference owns the new buffer. The old one is freed only if the reference owned
  // it.
  if (!fresh) return false;
  if (ref->flags & REF_OWNS_DATA) sm_ffree(ref->data);
  ref->data = fresh;
  ref->flags |= REF_OWNS_DATA;
  return true;
}

// A blank fits every class, so an unfilled position passes the check; '*' falls to the default and
// takes anything.
bool class_fits(char cls, unsigned char c) {
  if (c == ' ') return true;
  switch (cls) {
    case '9': return std::isdigit(c) != 0;
    case 'A': return sm_isalnum(c) != 0;
    case 'X': return sm_isalpha(c) != 0;
    default: return true;
  }
}

}  // namespace

extern "C" {

// The mask text \9-\9 becomes the pairs 19, 0-, 19 and returns 6.
int edit_mask_compile(char *out, const char *text) {
  int len = 0;
  for (const char *p = text ? text : ""; *p; ++p) {
    char cls = '0', c = *p;
    if (c == '\\') {
      c = *++p;
      if (c == '9' || c == 'A' || c == 'X' || c == '*') cls = '1';
      else if (c != '\\') {
        // A lone backslash at the end of the text also lands here, with c as the ending zero, so
        // the loop never steps past it. The pairs compiled so far stay in out.
        out[len] = '\0';
        return -1;
      }
    }
    out[len++] = cls;
    out[len++] = c;
  }
  out[len] = '\0';
  return len;
}

void edit_mask_decompile(char *out, const char *compiled) {
  const Mask m = mask_text(compiled);
  int k = 0;
  for (int i = 0; i < m.n; ++i) {
    // Only input positions and a literal backslash get the escape, so a literal 9 or A is written
    // plain and compiles back to a literal. The output can need two bytes for each position.
    if (m.input(i) || m.at(i) == '\\') out[k++] = '\\';
    out[k++] = m.at(i);
  }
  out[k] = '\0';
}

int edit_mask_length(const char *compiled) { return mask_text(compiled).n; }

const char *edit_mask_of(const fld_record *f, int *length) {
  if (length) *length = 0;
  if (!f || !f->elems || (f->elems[0].eflags[0] & EF0_FILTER) != PV_EDIT_MASK) return nullptr;
  int len = 0;
  const uint8_t *d = ext_edit_data(const_cast<ext_node **>(&f->ext), ED_EDITMASK, &len);
  if (!d) return nullptr;
  // Without the zero, 6 bytes remain of a 7-byte edit, which is 3 positions.
  if (len > 0 && d[len - 1] == 0) --len;  // the ending zero
  if (length) *length = len / 2;
  return reinterpret_cast<const char *>(d);
}

// Packs the kept characters to the left, or to the right for a right-justified field, and leaves
// blanks on the other side. With mask \9\9-\9\9, "12-34" becomes "1234 " or, right-justified, "
// 1234".
void edit_mask_strip_text(const char *display, char *out, int length, const char *compiled,
                          const uint8_t *edit_bits) {
  std::memset(out, ' ', size_t(length));
  const Mask m = mask_text(compiled);
  const int n = length < m.n ? length : m.n;
  if (!right(edit_bits)) {
    int o = 0;
    for (int i = 0; i < n; ++i)
      if (m.input(i) || display[i] != m.at(i)) out[o++] = display[i];
    return;
  }
  int o = length - 1;
  for (int k = 0; k < n; ++k) {
    const int i = m.n - 1 - k;
    const char c = display[length - 1 - k];
    if (m.input(i) || c != m.at(i)) out[o--] = c;
  }
}

// The reverse of edit_mask_strip_text: literals come from the mask and input positions take the
// data in order from the justified side, so "1234 " becomes "12-34". Positions the mask does not
// cover stay blank.
void edit_mask_build(const char *data, char *out, int length, const char *compiled, const uint8_t *edit_bits) {
  std::memset(out, ' ', size_t(length));
  const Mask m = mask_text(compiled);
  const int n = length < m.n ? length : m.n;
  if (!right(edit_bits)) {
    int d = 0;
    for (int i = 0; i < n; ++i) out[i] = m.input(i) ? data[d++] : m.at(i);
    return;
  }
  int d = length - 1;
  for (int k = 0; k < n; ++k) {
    const int i = m.n - 1 - k;
    out[length - 1 - k] = m.input(i) ? data[d--] : m.at(i);
  }
}

void edit_mask_strip(edit_item_ref *ref) {
  const Mask m = ref_mask(ref);
  if (!m || !ref->data) return;
  // The conversion finds the mask's end by its zero byte, while field_mask gives a counted length;
  // the copy supplies the terminator.
  std::string compiled(m.pairs, size_t(m.n) * 2);
  auto *fresh = static_cast<char *>(sm_fmalloc(size_t(ref->length) + 1));
  if (!fresh) return;
  edit_mask_strip_text(ref->data, fresh, ref->length, compiled.c_str(), ref->elem_flags);
  fresh[ref->length] = '\0';
  replace_text(ref, fresh);
}

void edit_mask_apply(edit_item_ref *ref) {
  const Mask m = ref_mask(ref);
  if (!m || !ref->data) return;
  std::string compiled(m.pairs, size_t(m.n) * 2);
  auto *fresh = static_cast<char *>(sm_fmalloc(size_t(ref->length) + 1));
  if (!fresh) return;
  edit_mask_build(ref->data, fresh, ref->length, compiled.c_str(), ref->elem_flags);
  fresh[ref->length] = '\0';
  replace_text(ref, fresh);
  const int kind = ref->kind & REF_KIND_MASK;
  // The element's text follows only when the reference is of one of these kinds and is not
  // detached. Stripping never writes the element, so it keeps its display form meanwhile.
  if ((kind == REF_ELEMENT || kind == REF_SHOWN_OCC) && !(ref->kind & REF_DETACHED)) {
    auto *e = static_cast<fld_element *>(ref->object);
    if (e->text) std::memcpy(e->text, fresh, ref->length);
  }
}

// Expects the data form, so edit_mask_strip has to come first. For mask \9-\9, "12 " passes, "1A "
// fails on the class, and "123" fails because its third character has no input position.
int edit_mask_check(const edit_item_ref *ref) {
  const Mask m = ref_mask(ref);
  if (!m || !ref->data) return 0;
  const int len = ref->length;
  const int n = len < m.n ? len : m.n;
  const bool r = right(ref->elem_flags);
  // Input positions take the data characters in order from their side.
  int d = r ? len - 1 : 0;
  for (int k = 0; k < n; ++k) {
    const int i = r ? m.n - 1 - k : k;
    if (!m.input(i)) continue;
    if (!class_fits(m.at(i), static_cast<unsigned char>(ref->data[d]))) return -1;
    d += r ? -1 : 1;
  }
  // Characters left over after the last input position must be blank.
  for (; r ? d >= 0 : d < len; d += r ? -1 : 1)
    if (ref->data[d] != ' ') return -1;
  return 0;
}

int edit_text_is_filled(const edit_item_ref *ref) {
  if (!ref || !ref->data) return 0;
  const int len = ref->length;
  int from = 0, count = len;
  if (const Mask m = ref_mask(ref)) {
    int b = 0;
    const int n = len < m.n ? len : m.n;
    for (int i = 0; i < n; ++i)
      if (!m.input(i)) ++b;
    // Positions beyond the mask take no input and count like literals. With length 6 and mask
    // \9\9-\9\9, b is 1 + 1 = 2, so 4 characters are tested: 0 to 3, or 2 to 5 when
    // right-justified.
    if (m.n < len) b += len - m.n;
    // With no input position at all there is nothing to fill, so the text counts as filled.
    if (b >= len) return 1;
    count = len - b;
    from = right(ref->elem_flags) ? b : 0;
  }
  for (int i = from; i < from + count; ++i)
    if (ref->data[i] == ' ') return 0;
  return 1;
}

int edit_mask_literal_count(const fld_element *e, int n) {
  const Mask m = e ? field_mask(e->field) : Mask{};
  if (!m) return 0;
  if (n > m.n) n = m.n;
  int count = 0;
  const bool r = right(e->eflags);
  for (int k = 0; k < n; ++k)
    if (!m.input(r ? m.n - 1 - k : k)) ++count;
  return count;
}

int edit_pos_is_fixed(const fld_element *e, int pos) {
  if (!e) return 0;
  const int filter = e->eflags[0] & EF0_FILTER;
  // These fields have no mask; punctuation already standing in their text is what the cursor may
  // not enter.
  if (filter == PV_DIGITS_ONLY || filter == PV_ALPHABETIC || filter == PV_ALPHANUMERIC) {
    // The whole data counts, not only the visible window of a shifting field.
    if (pos < 0 || pos >= data_length(e) || !e->text) return 0;
    const auto c = static_cast<unsigned char>(e->text[pos]);
    return c != ' ' && sm_ispunct(c) ? -1 : 0;
  }
  const Mask m = field_mask(e->field);
  if (!m) return 0;
  const int p = m.n;
  const int len = data_length(e);
  if (pos < 0) return -1;
  if (!right(e->eflags)) {
    if (pos < p) return m.input(pos) ? 0 : -1;
    // One position past the mask is open only in insert mode with the behaviour flag set, and only
    // if the mask and data lengths differ.
    const bool past_last = pos == p && key_insert_mode() && (prop_behaviour_flags() & kEditMaskPastLast) && p != len;
    return past_last ? 0 : -1;
  }
  // The mask covers the last p positions. With len 6 and p 5, position 0 lies before it and is
  // fixed, while position 1 maps to mask index 5 - 5 = 0.
  if (len - pos > p || pos >= len) return -1;
  return m.input(p - (len - pos)) ? 0 : -1;
}

// Counts the input positions before a, or for a right-justified field those from a to the end,
// taken off the length. With mask \9\9-\9\9 and length 5, position 3 gives 2, or 5 - 2 = 3 when
// right-justified. The literal at 2 gives the same as 3.
int edit_mask_data_pos(const fld_element *e, int a) {
  if (!e) return a;
  const int len = data_length(e);
  if (a < 0) a = 0;
  if (a > len) a = len;
  const Mask m = field_mask(e->field);
  if (!m) return a;
  int inputs = 0;
  if (!right(e->eflags)) {
    for (int i = 0; i < a && i < m.n; ++i)
      if (m.input(i)) ++inputs;
    return inputs;
  }
  for (int k = 0; k < len - a && k < m.n; ++k)
    if (m.input(m.n - 1 - k)) ++inputs;
  return len - inputs;
}

// On a literal in a right-justified field this gives the input to its left: position 2 of that
// mask gives 3 - 1 = 2. On an input position both functions agree.
int edit_mask_cursor_data_pos(const fld_element *e, int a) {
  if (e && right(e->eflags) && field_mask(e->field)) return edit_mask_data_pos(e, a + 1) - 1;
  return edit_mask_data_pos(e, a);
}

int edit_mask_display_pos(const fld_element *e, int d) {
  if (!e) return d;
  const Mask m = field_mask(e->field);
  const int len = data_length(e);
  if (!m) return d < 0 ? 0 : d > len ? len : d;
  if (!right(e->eflags)) {
    int last = 0, index = 0;
    for (int i = 0; i < m.n; ++i) {
      if (!m.input(i)) continue;
      // Finds input number d, counted from 0: in \9\9-\9\9, d = 2 gives position 3. A larger d
      // than there are inputs ends on the last one.
      if (index++ == d) return i;
      last = i;
    }
    return last;
  }
  // Counts up from d while walking left, so it stops at input number len - d from the right: with
  // length 5, d = 3 gives position 3. A d before the first data character of a full mask, such as
  // 0, gives the leftmost input.
  int count = d, last = len - 1;
  for (int k = 0; k < m.n && k < len; ++k) {
    const int q = len - 1 - k;
    if (!m.input(m.n - 1 - k)) continue;
    last = q;
    if (++count == len) return q;
  }
  return last;
}

}  // extern "C"
