// Whether an item's text counts as empty: equal to its null value, all
// blanks, or without a character its keystroke filter counts.
#include <cstring>

#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/messages.h"
#include "foundation/util/char_class.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr int kShortNullEdit = 3;  // data bytes below which the default null text applies

bool right_justified(const uint8_t *bits) { return bits && (bits[2] & EF2_RIGHT); }
int filter_of(const uint8_t *bits) { return bits ? bits[0] & EF0_FILTER : PV_UNFILTERED; }

}  // namespace

extern "C" {

int edit_field_null_text(const fld_record *f, edit_null_text *out) {
  if (!f || !out) return 0;
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, ED_NULLFLD, &len);
  if (!d) return 0;
  if (len < kShortNullEdit) {
    const char *rp = sm_msgfind(SM_RP_NULL);
    const char *text = sm_msgfind(SM_NULLEDIT);
    out->flag = rp && *rp == 'y' ? 'y' : 'n';
    out->text = text ? text : "";
    return 1;
  }
  // The text ends at its zero byte or at the end of the edit, whichever
  // comes first: a damaged edit cannot lead the comparison past it.
  out->flag = static_cast<char>(d[0]);
  size_t n = 0;
  while (n + 1 < size_t(len) && n < sizeof out->own - 1 && d[1 + n]) ++n;
  std::memcpy(out->own, d + 1, n);
  out->own[n] = '\0';
  out->text = out->own;
  return 1;
}

int edit_text_matches_null(const char *text, const edit_null_text *null, int n, const uint8_t *bits) {
  if (!text) return 1;
  if (!null || !null->text) return 0;
  const char *start = null->text;
  const char *restart = null->flag == 'y' ? start : "";
  const char *p = start;
  int skipped = 0;
  const bool rtjust = null->flag != 'y' && right_justified(bits);
  if (rtjust) {
    while (*p == ' ' || *p == '\t') ++p;
    while (n > 0 && *text == ' ') ++text, --n, ++skipped;
  }
  for (int i = 0; i < n; ++i) {
    const char pc = *p, tc = *text;
    if (pc != tc && !(tc == ' ' && pc == '\0' && !rtjust)) return 0;
    if (pc) {
      ++p;
      if (!*p) p = restart;
    } else {
      p = restart;
    }
    if (tc) ++text;
  }
  return skipped && *p ? 0 : 1;
}

int edit_text_has_significant(const uint8_t *bits, const char *text, int n) {
  if (!text) return 0;
  int (*counts)(int) = nullptr;
  switch (filter_of(bits)) {
    case PV_DIGITS_ONLY: counts = [](int c) { return c >= '0' && c <= '9' ? 1 : 0; }; break;
    case PV_ALPHABETIC: counts = sm_isalpha; break;
    case PV_ALPHANUMERIC: counts = sm_isalnum; break;
    default: return *text != '\0';
  }
  for (int i = 0; i < n && text[i]; ++i)
    if (counts(static_cast<unsigned char>(text[i]))) return 1;
  return 0;
}

int edit_text_is_empty(const edit_null_text *null, const char *text, int n, const uint8_t *bits) {
  if (!text) return 1;
  if (null && edit_text_matches_null(text, null, n, bits)) return 1;
  int i = 0;
  while (i < n && text[i] == ' ') ++i;
  if (i >= n || !text[i]) return 1;
  return edit_text_has_significant(bits, text + i, n - i) ? 0 : 1;
}

}  // extern "C"
