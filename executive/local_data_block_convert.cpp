// Local data blocks: converting one value between a block entry and a
// screen field of the same name, which may keep dates in other formats,
// numbers as day numbers or amounts, and group selections as item numbers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/local_data_blocks.h"
#include "foundation/datetime.h"
#include "foundation/memory.h"
#include "screen/objects.h"

namespace {

bool is_group(const edit_item_ref *r) { return (r->kind & REF_KIND_MASK) == REF_GROUP; }
bool is_field(const edit_item_ref *r) { return (r->kind & REF_KIND_MASK) <= REF_STORED_OCC; }
bool numeric(const edit_item_ref *r) { return is_field(r) && (r->elem_flags[0] & EF0_FILTER) == PV_NUMERIC; }

// An empty result means "not a date": a group, or a field for which no format was found. Callers
// test for that instead of an error code.
std::string date_format(const edit_item_ref *r) {
  char buf[256];
  return is_field(r) && edit_ref_date_format(r, buf, sizeof buf) > 0 ? std::string(buf) : std::string();
}

// The text stripped as an amount, by a format or none.
std::string stripped(std::string text, const edit_amount_format *format) {
  // The amount is stripped in place through a C pointer, so the string gets a spare byte first and
  // is then cut at the first terminator.
  text.resize(text.size() + 1);
  edit_strip_amount(text.data(), format);
  text.resize(std::strlen(text.c_str()));
  return text;
}

// The null value of the destination over its length.
std::string null_value(const edit_null_text *null, int length) {
  std::string t = null->text ? null->text : "";
  // An empty text must leave here, since the loop below would add nothing and never end.
  if (t.empty()) return t;
  if (null->flag != 'y') return t;
  std::string out;
  while (static_cast<int>(out.size()) < length) out += t;
  // The last repetition may overshoot and is cut: "-=" over a length of 5 gives "-=-=-".
  out.resize(size_t(length));
  return out;
}

// Parsing or day conversion, validation and formatting hand the date on through the runtime's own
// state, so their order matters. A text that fails a step comes back unchanged.
std::string to_date(const std::string &text, const edit_item_ref *src, const edit_item_ref *dst) {
  const std::string to = date_format(dst), from = date_format(src);
  if (from.empty()) {
    if (!numeric(src)) return text;
    rt_days_to_date(std::atoi(stripped(text, edit_amount_of(src)).c_str()));
  } else if (from == to || rt_date_parse(from.c_str(), text.c_str()) != 0) {
    return text;
  }
  if (rt_date_validate() != 0) return text;
  const char *out = rt_date_format(to.c_str());
  return out ? std::string(out) : text;
}

std::string convert(edit_item_ref *src, edit_item_ref *dst) {
  std::string text(size_t(src->length) + 256, '\0');
  const int n = edit_ref_read(text.data(), src);
  text.resize(n > 0 ? size_t(n) : 0);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // A blank source goes on as one space, which a group destination turns into "0".
  if (text.empty()) text.assign(1, ' ');
  if (is_group(dst)) {
    const double v = std::atof(stripped(text, edit_amount_of(src)).c_str());
    return std::to_string(static_cast<int>(v));
  }
  // The group tests come before the date and amount cases, because a selection travels as a plain
  // item number.
  if (is_group(src)) return stripped(text, nullptr);
  if (!date_format(dst).empty()) return to_date(text, src, dst);
  if (const std::string from = date_format(src); !from.empty() && numeric(dst)) {
    if (rt_date_parse(from.c_str(), text.c_str()) != 0) return text;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(rt_date_to_days(rt_date_work())));
    return buf;
  }
  if (const edit_amount_format *to = edit_amount_of(dst)) {
    std::string plain = stripped(text, edit_amount_of(src));
    // The formatter writes in place, so the buffer covers at least the destination's length plus a
    // terminator.
    plain.resize(std::max<size_t>(plain.size(), size_t(dst->length)) + 1);
    if (edit_amt_format_text(plain.data(), to, dst)) return std::string(plain.c_str());
    return text;
  }
  return text;
}

}  // namespace

// The result lies in the runtime's scratch buffer: copy it before that buffer is used again, and
// don't free it.
extern "C" char *ldb_convert_value(edit_item_ref *src, edit_item_ref *dst, const edit_null_text *dst_null) {
  char *out = rt_scratch_buffer();
  out[0] = '\0';
  if (!src || !dst) return out;
  std::string v;
  if (dst_null && dst_null->text && edit_ref_is_null(src) == 1) v = null_value(dst_null, dst->length);
  else v = convert(src, dst);
  std::snprintf(out, fw::mem::kScratchSize, "%s", v.c_str());
  return out;
}
