// Field access for the column lists and the before images: widgets are named
// by their names or "#" and a field number, occurrences read and written
// through item references on the widget's own screen.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"
#include "tm/bi_internal.h"

namespace {

// Tested against eflags[1] of a field's first element by is_wrapped, which decides whether a field
// is read as one running text or occurrence by occurrence.
constexpr uint8_t kWordWrap = 0x40;  // second element flag byte: word-wrapped array

// An item reference that frees what it owns.
struct Ref {
  edit_item_ref r{};
  edit_item_ref *ok = nullptr;
  Ref() { edit_ref_init(&r); }
  ~Ref() { edit_ref_free(&r, 0); }
  // A copy would free the same reference twice, so copying is forbidden.
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  // Null means the reference could not be made; callers test this before they use ok.
  edit_item_ref *of(fld_record *f, int occ, int mode) { return ok = edit_ref_of_field_occ(&r, f, occ, mode); }
};

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '@' || c == '$';
}

}  // namespace

namespace fw::tm {

// "#12" reads elem_table[11], since field numbers start at 1 and the table at 0. The limit is
// tested before each multiplication, so n never passes 1000009 and cannot overflow. Any other text
// is looked up by name on the current screen.
fld_record *field_named(const char *name) {
  scr_record *s = exe_current_screen();
  if (!s || !name || !*name) return nullptr;
  if (name[0] == '#') {
    int n = 0;
    const char *p = name + 1;
    if (!*p) return nullptr;
    for (; *p; ++p) {
      if (!std::isdigit(static_cast<unsigned char>(*p)) || n > 100000) return nullptr;
      n = n * 10 + (*p - '0');
    }
    if (n < 1 || static_cast<uint32_t>(n) > s->n_elems || !s->elem_table[n - 1]) return nullptr;
    return s->elem_table[n - 1]->field;
  }
  return fld_by_name(name, s);
}

std::string field_label(fld_record *field) {
  const char *n = tm_obj_label(field);
  return n ? n : "";
}

// Judges the spelling only: "#12" and "total" pass, "12" and "a+b" do not. A text that passes may
// still name no field of the screen, so callers must also test what field_named returns.
bool names_field(const char *text) {
  if (!text || !*text) return false;
  if (text[0] == '#') {
    if (!text[1]) return false;
    for (const char *p = text + 1; *p; ++p)
      if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    return true;
  }
  if (std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (const char *p = text; *p; ++p)
    if (!name_char(*p)) return false;
  return true;
}

bool is_wrapped(fld_record *field) { return field && field->n_elems && (field->elems[0].eflags[1] & kWordWrap); }

// The output is cleared first, so it is empty after a failure. True with an empty output means the
// occurrence was read and holds nothing.
bool occ_text(fld_record *field, int occurrence, std::string *out) {
  out->clear();
  if (!field || occurrence < 1) return false;
  Ref ref;
  if (is_wrapped(field)) {
    // A wrapped array is read whole through its first occurrence, whichever occurrence was asked
    // for.
    if (!ref.of(field, 1, REF_READ)) return false;
    int n = edit_ww_ref_length(ref.ok);
    if (n < 0) return false;
    std::vector<char> buf(size_t(n) + 1, '\0');
    int got = edit_ww_ref_read(ref.ok, buf.data(), n + 1, 0);
    if (got < 0) return false;
    out->assign(buf.data(), size_t(std::min(got, n)));
    return true;
  }
  if (occurrence > max_occurrences(field) || !ref.of(field, occurrence, REF_READ)) return false;
  std::vector<char> buf(size_t(ref.ok->length) + 1, '\0');
  int n = edit_ref_read(buf.data(), ref.ok);
  if (n < 0) return false;
  out->assign(buf.data(), size_t(n));
  return true;
}

int max_occurrences(fld_record *field) {
  Ref ref;
  if (!field || !ref.of(field, 1, REF_STRUCTURE)) return 0;
  int n = edit_max_occurrences(ref.ok);
  return n < 0 ? 0 : n;
}

int type_class(fld_record *field) {
  Ref ref;
  if (!field || !ref.of(field, 1, REF_STRUCTURE)) return TM_CLASS_OTHER;
  switch (edit_ref_ftype(ref.ok, nullptr, nullptr) & EDIT_FT_MASK) {
    case 3: case 4: case 5: case 6: case 12: return TM_CLASS_INT;
    case 7: case 8: case 9: case 10: case 17: return TM_CLASS_REAL;
    default: return TM_CLASS_OTHER;
  }
}

// Gives -1 when the occurrence cannot be referenced; value_is_empty tests for exactly 1, so that
// case does not count as null.
int occ_null(fld_record *field, int occurrence) {
  Ref ref;
  if (!field || !ref.of(field, occurrence, REF_READ)) return -1;
  return edit_ref_is_null(ref.ok) == 1 ? 1 : 0;
}

bool has_null_edit(fld_record *field) {
  edit_null_text n;
  return field && edit_field_null_text(field, &n) != 0;
}

bool value_is_empty(fld_record *field, int occurrence, const std::string &text) {
  if (text.empty()) return true;
  if (occ_null(field, is_wrapped(field) ? 1 : occurrence) == 1) return true;
  // A digits-only field may still show punctuation: "--" holds no digit and counts as empty, "0-"
  // does not.
  if (field && field->n_elems && (field->elems[0].eflags[0] & 0x0F) == N_DIGIT) {
    for (char c : text)
      if (std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }
  return false;
}

bool put_occ(fld_record *field, int occurrence, const char *text) {
  return field && edit_put_field_occ(field, occurrence, text) >= 0;
}

// Works on a writable copy and hands the text back unchanged when there is no reference or no
// result. The result becomes a string before the buffer and the reference go away.
std::string strip_amount(fld_record *field, int occurrence, const std::string &text) {
  Ref ref;
  if (!field || !ref.of(field, occurrence, REF_READ)) return text;
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  const char *out = edit_ref_strip_amount(ref.ok, buf.data(), nullptr);
  return out ? std::string(out) : text;
}

// Results rotate through eight slots, so a returned pointer stays good until the eighth later call
// writes over its slot. The caller must not free it.
char *result_text(const std::string &text) {
  State &s = state();
  std::string &slot = s.bi_results[s.next_bi_result];
  s.next_bi_result = (s.next_bi_result + 1) % 8;
  slot = text;
  return slot.data();
}

// A null text is stored as an empty string, which keeps a cell's text non-null. When memory runs
// out the slot is left untouched.
bool dup_text(char **slot, const char *text) {
  char *copy = sm_strdup(text ? text : "");
  if (!copy) return false;
  *slot = copy;
  return true;
}

}  // namespace fw::tm
