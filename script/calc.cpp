// Expression evaluator entries used before the evaluator exists.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"

namespace {

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.';
}

// A number with an optional sign; *relative gets the sign (0 none).
bool scan_int(const char *&p, int *value, int *relative) {
  int sign = 0;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  char *end = nullptr;
  long v = std::strtol(p, &end, 10);
  p = end;
  *value = static_cast<int>(v);
  if (relative) *relative = sign;
  else if (sign < 0) *value = -*value;
  return true;
}

// "[n]", "[+n]", "[-n]" or "[[n]]" after a name.
bool scan_subscript(const char *&p, calc_ref_record *r, int occurrence) {
  if (*p != '[') return true;
  const bool element = p[1] == '[';
  p += element ? 2 : 1;
  int v = 0, rel = 0;
  if (!scan_int(p, &v, &rel)) return false;
  if (rel) v = occurrence + rel * v;
  if (*p++ != ']' || (element && *p++ != ']')) return false;
  r->sub_flags |= element ? 2 : 1;
  r->subscript = v;
  return true;
}

}  // namespace

extern "C" {

// PENDING: expression evaluator reference parser (calc_parse_ref with the
// whole reference grammar: substrings, ranges, scopes and "@" functions);
// until then a name or "#n", an occurrence or element subscript, an object
// "s!name" and a property "x->prop[i]" are recognised.
int calc_parse_ref(calc_ref_record *record, const char **cursor, int field, int occurrence,
                   int mode, const char **error_pos) {
  const char *start = cursor && *cursor ? *cursor : "";
  const char *p = start;
  while (std::isspace(static_cast<unsigned char>(*p))) p++;
  calc_ref_record r;
  std::memset(&r, 0, sizeof r);
  auto fail = [&](const char *at) {
    if (error_pos) *error_pos = at;
    return SM_NOARGS;
  };
  const char *name_start = p;
  if (*p == '#') {
    ++p;
    int v = 0, rel = 0;
    if (!scan_int(p, &v, &rel)) return fail(p);
    r.by_number = 1;
    r.field_number = rel ? field + rel * v : v;
  } else {
    if (*p == '@') ++p;
    size_t n = 0;
    while (name_char(p[n])) n++;
    if (n == 0 || std::isdigit(static_cast<unsigned char>(*p))) return fail(p);
    p += n;
    // "s!name" names an object of screen s; a "!" not followed by a name
    // ends the reference (":name!" in a text).
    if (*p == '!' && name_char(p[1]) && !std::isdigit(static_cast<unsigned char>(p[1]))) {
      ++p;
      while (name_char(*p)) ++p;
    }
    size_t len = size_t(p - name_start);
    if (len >= sizeof r.name) return fail(name_start);
    std::memcpy(r.name, name_start, len);
    if (char *bang = std::strchr(r.name, '!')) {
      // The object called name inside the screen s.
      *bang = '\0';
      int screen_id = prop_id_screen_name(PROP_SPACE_SCRIPT, r.name, 0);
      r.obj_id = screen_id > 0 ? prop_id_widget_name(PROP_SPACE_SCRIPT, screen_id, bang + 1) : -1;
      *bang = '!';
      if (r.obj_id <= 0) return fail(name_start);
    }
  }
  if (!scan_subscript(p, &r, occurrence)) return fail(p);
  if (p[0] == '-' && p[1] == '>') {
    p += 2;
    const char *prop = p;
    while (name_char(*p)) ++p;
    std::string pname(prop, size_t(p - prop));
    r.prop_id = pname.empty() ? 0 : sm_prop_name_to_id(pname.c_str());
    if (r.prop_id <= 0) return fail(prop);
    if (!r.obj_id) {
      // The object is the item named before the arrow.
      r.obj_id = r.by_number ? prop_id_widget_num(PROP_SPACE_SCRIPT, 0, r.field_number)
                             : prop_parse_obj_id(PROP_SPACE_SCRIPT, r.name);
      if (r.obj_id <= 0) return fail(name_start);
    }
    if (*p == '[') {
      ++p;
      int v = 0;
      if (!scan_int(p, &v, nullptr) || *p++ != ']') return fail(p);
      r.prop_index = v;
    }
  }
  (void)mode;
  if (record) *record = r;
  *cursor = p;
  return 0;
}

}
