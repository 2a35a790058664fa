// Chart property rules: stored codes and script values, which properties
// apply to which chart, checking new values, storing them, and the property
// layer's getter and setter.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/chart_props.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "foundation/hooks/presentation.h"
#include "foundation/util/text_scan.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"

namespace {

// {property code, stored code, script value, label}; a code without a label
// has a null one.
struct Translation {
  // The lookups match a property code together with a stored code or a script value, since neither
  // number is unique by itself: script value 10 is "Pie" under code 6 and "In" under code 27.
  int code, stored, value;
  const char *label;
};

// Searched from the top, so the first match wins; within one property code no stored code and no
// script value may appear twice, or the two directions stop being inverses. Codes 13 and 14 share
// stored codes 39, 40 and 42 with the same script values, which lets the style rules test either
// kind of style against one set of constants.
const Translation kTranslations[] = {
    {6, 1, 10, "Pie"}, {6, 2, 11, "Bar"}, {6, 3, 12, "XY-Plot"}, {6, 4, 13, "High/Low"},
    {7, 11, 20, "Absolute"}, {7, 12, 21, "Stack"}, {7, 14, 22, "Step"}, {7, 15, 23, "100"},
    {7, 16, 24, "Overlap"},
    {8, 19, 0, "No"}, {8, 20, 1, "Yes"},
    {9, 18, 1, "Vertical"}, {9, 17, 0, "Horizontal"},
    {22, 32, 0, "Clockwise"}, {22, 33, 1, "Counterclockwise"},
    {26, 23, 11, "Out"}, {26, 24, 12, "Legend"},
    {27, 25, 0, "None"}, {27, 27, 10, "In"}, {27, 28, 11, "Out"},
    {28, 29, 0, "None"}, {28, 30, 10, "In"}, {28, 31, 11, "Out"},
    {14, 38, 11, "Bar"}, {14, 39, 41, "Line"}, {14, 42, 42, "Curve"}, {14, 40, 43, "Point"},
    {14, 41, 44, "Trend"}, {14, 43, 45, "Area"},
    {13, 42, 42, "Curve"}, {13, 39, 41, "Line"}, {13, 40, 43, "Point"},
    {15, 44, 0, "None"}, {15, 45, 50, "Solid"}, {15, 46, 51, "Dashed"}, {15, 47, 52, "Dotted"},
    {15, 48, 53, "Long Dash"}, {15, 49, 54, "Dash Dot"},
    {16, 50, 0, "None"}, {16, 51, 46, "Dot"}, {16, 52, 43, "+"}, {16, 53, 42, "*"}, {16, 54, 79, "O"},
    {16, 55, 88, "X"}, {16, 56, 115, "Square"}, {16, 57, 100, "Diamond"}, {16, 58, 116, "Triangle"},
    {16, 59, 99, "Circle"}, {16, 60, 83, "Filled Square"}, {16, 61, 68, "Filled Diamond"},
    {16, 62, 84, "Filled Triangle"}, {16, 63, 67, "Filled Circle"},
    {18, 64, 80, "Y1"}, {18, 65, 81, "Y2"},
    {34, 69, 110, "Along Side"}, {34, 70, 111, "Down Side"}, {34, 71, 0, "Top"},
    {31, 72, 90, "Linear"}, {31, 73, 91, "Common Log"},
    {32, 75, 100, "Edge"}, {32, 76, 101, "Opposite Edge"}, {32, 77, 102, "Zero"}, {32, 78, 0, "None"},
    {37, 80, 10, "In"}, {37, 81, 11, "Out"}, {37, 82, 1, "Both"}, {37, 79, 0, "None"},
    {38, 84, 50, "Solid"}, {38, 85, 51, "Dashed"}, {38, 86, 52, "Dotted"}, {38, 83, 0, "None"},
    {43, 87, 120, "Location"}, {43, 88, 121, "Position"}, {43, 89, 9999, "Default"}, {43, 90, 0, "None"},
    {44, 91, 1, "Yes"}, {44, 92, 0, "No"},
    {45, 93, 0, "Left"}, {45, 94, 1, "Center"}, {45, 95, 2, "Right"},
    {46, 96, 0, "Top"}, {46, 97, 1, "Middle"}, {46, 98, 2, "Bottom"},
    {49, 99, 0, "Left"}, {49, 100, 1, "Center"}, {49, 101, 2, "Right"},
    {50, 102, 0, "Top"}, {50, 103, 1, "Middle"}, {50, 104, 2, "Bottom"},
    {54, 66, 0, nullptr}, {54, 67, 10, nullptr}, {54, 68, 11, nullptr},
};

// data_value_location's codes have no labels: any value of it is stored.
bool has_labels(int code) {
  for (const Translation &t : kTranslations)
    if (t.code == code && t.label) return true;
  return false;
}

// Tells a known choice from a number that passed through translation unchanged; it means something
// only for properties that has_labels accepts.
bool is_stored_code(int code, int stored) {
  for (const Translation &t : kTranslations)
    if (t.code == code && t.stored == stored) return true;
  return false;
}

int chart_type(const chart_props *r) { return r->v[CR_CHART_TYPE].number; }

void report(int on, const char *text) {
  if (on) sm_qui_msg(text);
}

// A whole decimal number in [low, high].
int check_whole(const char *text, long low, long high, int on) {
  char *end;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise refuse a
  // good number.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // Refuses text without digits and text with anything after them: "12" passes, "12a" and "12 " do
  // not.
  if (end == text || *end) {
    report(on, "Invalid entry");
    return -1;
  }
  // A number too big for a long comes back clamped with errno set, so it gets the range message
  // too. With bounds 0 and 359, "360" is refused with "Entry must be between 0 and 359".
  if (errno || v < low || v > high) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Entry must be between %ld and %ld", low, high);
    report(on, msg);
    return -1;
  }
  return 0;
}

// Reads a decimal number written with the engine's decimal point or ".".
bool read_decimal(const char *text, double *out) {
  // Works on a copy because the caller's text is const. Only the engine's decimal point is
  // replaced, so with a comma as that point both "1,5" and "1.5" read as 1.5.
  std::string s(text);
  int dp = txt_decimal_point();
  for (char &c : s)
    if (c == dp) c = '.';
  char *end;
  *out = std::strtod(s.c_str(), &end);
  // The first test refuses empty text, where strtod consumes nothing; the second refuses trailing
  // characters.
  return end != s.c_str() && !*end;
}

// The message for a failed bound. Inclusive bounds use ">=" and "<=";
// both bounds at once are joined by " and".
void bound_message(char *out, size_t n, const char *low_sign, double low, const char *high_sign,
                   double high) {
  char part[40] = "";
  if (low_sign && high_sign) {
    std::snprintf(part, sizeof part, " %s %g", high_sign, high);
    std::snprintf(out, n, "Entry must be %s %g and%s", low_sign, low, part);
  } else if (low_sign) {
    std::snprintf(out, n, "Entry must be %s %g", low_sign, low);
  } else {
    std::snprintf(out, n, "Entry must be %s %g", high_sign, high);
  }
}

// low_open: the lower bound itself is refused (the increments).
int check_decimal(const char *text, bool ranged, double low, double high, bool low_open, int on) {
  double v;
  if (!read_decimal(text, &v)) {
    report(on, "Invalid entry");
    return -1;
  }
  char msg[96];
  // An open lower bound is tested alone; ranged and high are ignored here. With low 0, "0" is
  // refused with "Entry must be > 0" and "0.1" passes.
  if (low_open) {
    if (v > low) return 0;
    bound_message(msg, sizeof msg, ">", low, nullptr, 0);
    report(on, msg);
    return -1;
  }
  // Without a range, being readable as a number is enough. With one, both bounds are allowed
  // values.
  if (!ranged || (v >= low && v <= high)) return 0;
  std::snprintf(msg, sizeof msg, "Entry must be between %g and %g", low, high);
  report(on, msg);
  return -1;
}

// Accepts two forms: text starting with "=", which is only searched for a misplaced '|', and
// anything else, which must be one complete calc expression.
int check_source(const char *text, int on) {
  if (text[0] == '=') {
    // Testing text[1] first keeps text + 2 inside the string when the text is just "=". A '|'
    // directly after the "=" lifts the ban on later ones: "=a|b" is refused, "=|a|b" passes.
    if (text[1] && text[1] != '|' && std::strchr(text + 2, '|')) {
      report(on, "Invalid char '|'");
      return -1;
    }
    return 0;
  }
  const char *cursor = text;
  const char *where = nullptr;
  int rc = calc_check_expr(&cursor, 0, 0, &where);
  while (cursor && *cursor == ' ') ++cursor;
  // A zero result is not enough: the cursor must also have reached the end of the text, trailing
  // spaces aside, so a valid expression followed by other characters is refused.
  if (rc != 0 || !cursor || *cursor) {
    report(on, "Invalid entry");
    return -1;
  }
  return 0;
}

// A data set's style: the XY style for an XY plot, else the bar style.
int style_of(const chart_props *r, int entry) {
  // A set beyond the end of the vector reads as CHART_UNSET, which equals none of the style codes.
  return chart_number_at(r, chart_type(r) == CC_XY ? CR_XY_STYLE : CR_BAR_STYLE, entry);
}

// Removal is asked for through the vector setters' special values, null for a text and
// CHART_VEC_END for a number. Whole-property rows have no vector, so callers pass only per-set
// rows.
void remove_entry(chart_props *r, int row, int entry) {
  chart_value &v = r->v[row];
  if (chprop_table[row].flags & F_TEXT)
    chart_text_vector_set(&v.texts, entry, nullptr);
  else
    chart_number_vector_set(&v.numbers, entry, CHART_VEC_END);
}

// The data sets follow a change of value_source at `entry`.
int follow_sources(chart_props *r, int entry, bool existed, bool exists) {
  // Replacing one source by another changes no set count, so the set keeps its style, colour and
  // other per-set values. Only a set that appears or disappears touches the other rows.
  if (existed == exists) return 0;
  bool pie = chart_type(r) == CC_PIE;
  for (int row = 0; row < CHART_ROWS; ++row) {
    const chprop &d = chprop_table[row];
    if (!(d.flags & F_DS)) continue;
    chart_value &v = r->v[row];
    if (pie && !exists) {
      // A pie without its one set keeps nothing per set.
      while (d.flags & F_TEXT ? chart_text_vector_count(v.texts) : chart_number_vector_count(v.numbers))
        remove_entry(r, row, 0);
      continue;
    }
    if (!exists) {
      // The value_source row is included, which drops the empty text the store left there.
      // Clearing source 1 of three sets removes entry 1 from every per-set row, so the old set 2
      // becomes set 1 with its own values.
      remove_entry(r, row, entry);
      continue;
    }
    // The caller has already stored the new source; writing the default here would overwrite it.
    if (row == CR_VALUE_SOURCE) continue;
    int rc = d.flags & F_TEXT ? chart_text_vector_set(&v.texts, entry, chart_default_text(r, row))
                              : chart_number_vector_set(&v.numbers, entry, chart_default_number(row, entry));
    if (rc < 0) return -1;
  }
  return 0;
}

// What the presentation layer hears of a changed chart property.
struct ChartChange {
  int32_t kind;
  int32_t item;
  void *object;
};

// Boxes that are no graph leave the property to the other box rows.
bool is_graph(prop_access *a) {
  // The kind is tested before the cast, because the object is an obj_box only when the kind says
  // so.
  return a->kind == OBJ_BOX && a->object && (static_cast<obj_box *>(a->object)->bflags & BF_GRAPH);
}
chart_props *record_of(prop_access *a) { return chart_props_of(static_cast<obj_box *>(a->object)); }

// The record, row and entry an access names; 0, or the error to return.
int locate(prop_access *a, chart_props **r, const chprop **d, int *row, int *entry) {
  // A graph box without a record gives a different error from a box that is no graph. The output
  // arguments are all set only when 0 is returned.
  if (!is_graph(a)) return PR_E_PROP;
  *r = record_of(a);
  if (!*r) return PR_E_OBJ_TYPE;
  *d = chart_row_by_property(a->property, a->index, entry);
  if (!*d) return PR_E_PROP;
  *row = chart_row_index(*d);
  return 0;
}

}  // namespace

extern "C" {

// A number without a row is returned as it is, so plain numeric properties need no entries. For
// code 6, stored 2 gives 11; for code 54, stored 67 gives 10 but 5 stays 5.
int chart_value_to_property(int code, int value) {
  for (const Translation &t : kTranslations)
    if (t.code == code && t.stored == value) return t.value;
  return value;
}

// The reverse lookup, with the same pass-through: for code 6, 11 becomes 2, while 99 stays 99 and
// is left for chart_prop_validate to refuse.
int chart_value_from_property(int code, int value) {
  for (const Translation &t : kTranslations)
    if (t.code == code && t.value == value) return t.stored;
  return value;
}

// Returns 1 when the property has a meaning for this chart and entry, else 0 with a reason: -7 for
// an entry out of reach, -6 for the rest. The error is preset to -6, so it is meaningful only
// after a 0.
int chart_prop_applies(const chart_props *r, int row, int entry, int *out_error) {
  int dummy;
  int &err = out_error ? *out_error : dummy;
  err = -6;
  const chprop &d = chprop_table[row];
  int t = chart_type(r);
  if (d.flags & F_TYPES) {
    // A high/low chart is mixed: entries 0 to 3 follow the high/low rules and entries from 4 on
    // count as bar sets. The last branch takes XY plots and also a chart type that is none of the
    // four.
    int bit = t == CC_PIE ? F_PIE
              : t == CC_BAR || (t == CC_HILO && entry >= 4) ? F_BAR
              : t == CC_HILO ? F_HILO
                             : F_XY;
    if (!(d.flags & bit)) return 0;
  }
  if ((d.flags & F_VEC) && entry < 0) {
    err = -7;
    return 0;
  }
  if (d.flags & F_DS) {
    int limit = t == CC_PIE ? 1 : CHART_MAX_SETS;
    int sets = chart_dataset_count(r);
    // value_source reaches one entry past the existing sets, the slot where a new set begins. With
    // 3 sets, sources 0 to 3 are reachable but styles only 0 to 2; with 12 sets the limit holds it
    // at 0 to 11.
    int addressable = row == CR_VALUE_SOURCE ? std::min(sets + 1, limit) : sets;
    if (entry >= limit || entry >= addressable) {
      err = -7;
      return 0;
    }
    // A pie's single set has a source and no other per-set property. The entry itself is in reach,
    // so the error stays -6.
    if (t == CC_PIE && row != CR_VALUE_SOURCE) return 0;
  }
  // This property and the next two depend on a text being present: a label location needs a label
  // source, and a title or subtitle size needs its title or subtitle.
  if (row == CR_SEG_LABEL_LOCATION && !*chart_text_at(r, CR_SEG_LABEL_SOURCE, 0)) return 0;
  if (row == CR_TITLE_TEXT_SIZE && !*chart_text_at(r, CR_TITLE, 0)) return 0;
  if (row == CR_SUBTITLE_TEXT_SIZE && !*chart_text_at(r, CR_SUBTITLE, 0)) return 0;
  int code = d.code;
  if (code >= 51 && code <= 53 && r->v[CR_CHART_3D].number != CC_3D_YES) return 0;
  if ((d.flags & F_DS) && entry >= 0) {
    int style = style_of(r, entry);
    if ((row == CR_LINE_STYLE || row == CR_LINE_WIDTH) &&
        style != CC_STYLE_LINE && style != CC_STYLE_TREND && style != CC_STYLE_CURVE)
      return 0;
    // Relies on the style codes being consecutive: 39 to 43 are line, point, trend, curve and
    // area. Bar (38) and an unset style (-2) fall outside and have no marker.
    if (row == CR_POINT_MARKER && (style < CC_STYLE_LINE || style > 43)) return 0;
  }
  // Codes 44 to 46 belong to placement by location and 47 to 50 to placement by position, so at
  // most one group applies. Default, none and an unset placement rule out both, and none also
  // drops codes 41, 42 and 58. Code 43, the placement itself, is in no group, so these tests never
  // block changing it back.
  int placement = r->v[CR_LEGEND_PLACEMENT].number;
  if (placement == CC_LEGEND_LOCATION) {
    if (code >= 47 && code <= 50) return 0;
  } else if (placement == CC_LEGEND_POSITION) {
    if (code >= 44 && code <= 46) return 0;
  } else {
    if (code >= 44 && code <= 50) return 0;
    if (placement == CC_LEGEND_NONE && (code == 41 || code == 42 || code == 58)) return 0;
  }
  return 1;
}

int chart_prop_validate(const chart_props *r, int row, int entry, int number, const char *text,
                        int report_flag) {
  const chprop &d = chprop_table[row];
  if (d.flags & F_TEXT) {
    if (!text || !*text) {
      if (!(d.flags & F_REQ)) return 0;
      if (report_flag) sm_fqui_msg(32790, nullptr);  // SM_RENTRY
      return -1;
    }
    // Text properties whose code is not listed accept any text.
    switch (d.code) {
      case 1: case 2: case 19: case 20: case 40:
        return check_source(text, report_flag);
      case 17: case 39:
        return check_whole(text, 1, 100, report_flag);
      case 21:
        return check_whole(text, 0, 359, report_flag);
      case 42:
        return check_whole(text, 0, 100, report_flag);
      case 51: case 52:
        return check_whole(text, 0, 90, report_flag);
      case 23: case 24: case 47: case 48: case 53: case 55: case 56: case 57: case 58:
        return check_decimal(text, true, 0, 100, false, report_flag);
      case 25:
        return check_decimal(text, true, 0, 200, false, report_flag);
      case 29: case 30:
        return check_decimal(text, false, 0, 0, false, report_flag);
      case 35: case 36:
        return check_decimal(text, false, 0, 0, true, report_flag);
    }
    return 0;
  }
  // Numbers are checked only for a silent caller such as chart_prop_set, and only where labelled
  // choices exist. CHART_UNSET is no stored code, so it is refused for those properties.
  if (!report_flag && has_labels(d.code) && !is_stored_code(d.code, number)) return -1;
  return 0;
}

// Neither applicability nor the value is checked here; the caller does that first.
int chart_prop_store(chart_props *r, int row, int entry, int number, const char *text) {
  const chprop &d = chprop_table[row];
  chart_value &v = r->v[row];
  // Must be counted before the vector changes, since afterwards an appended set could not be told
  // from a replaced one.
  int old_sets = chart_dataset_count(r);
  int rc = 0;
  // The mask keeps the kind bits and drops flags such as F_DS and F_REQ, which would keep the
  // cases from matching.
  switch (d.flags & 0xF) {
    case F_TEXT: {
      // The copy is made before the old text is freed, so running out of memory leaves the
      // property unchanged and text may even point at the old value. Empty text is kept as null.
      char *copy = text && *text ? sm_strdup(text) : nullptr;
      if (text && *text && !copy) return -1;
      sm_ffree(v.text);
      v.text = copy;
      break;
    }
    case F_NUM:
      v.number = static_cast<int16_t>(number);
      break;
    case F_TEXT | F_VEC:
      // A null becomes an empty text because null would remove the entry at once. For
      // value_source, follow_sources would then remove a second one, the source of the next set.
      rc = chart_text_vector_set(&v.texts, entry, text ? text : "");
      break;
    case F_NUM | F_VEC:
      rc = chart_number_vector_set(&v.numbers, entry, number);
      break;
  }
  if (rc < 0) return -1;
  if (row == CR_VALUE_SOURCE) {
    bool existed = entry < old_sets;
    // An empty source does not count as a set even though its slot is filled. Storing a text at
    // entry 3 of a chart with 3 sets gives existed false and exists true, so the new set gets its
    // defaults.
    bool exists = entry < chart_dataset_count(r) && text && *text;
    if (follow_sources(r, entry, existed, exists) < 0) return -1;
  }
  // Comes last, so a listener finds the per-set rows already in step; a failed store returns
  // earlier without notice. The change record lives on the stack and is valid only during the
  // call.
  if (pi_notify_hook) {
    ChartChange change{OBJ_BOX, 0, r->box};
    pi_notify_hook(PI_N_PROP_CHANGED, 58, &change);
  }
  return 0;
}

int chart_prop_get(prop_access *a) {
  chart_props *r;
  const chprop *d;
  int row, entry;
  if (int rc = locate(a, &r, &d, &row, &entry)) return rc;
  int err;
  if (!chart_prop_applies(r, row, entry, &err)) return err;
  if (d->flags & F_TEXT) return prop_result_str(a, chart_text_at(r, row, entry));
  int n = chart_number_at(r, row, entry);
  // An unset number reaches the script as CHART_UNSET, without translation.
  return prop_result_int(a, n == CHART_UNSET ? CHART_UNSET : chart_value_to_property(d->code, n));
}

int chart_prop_set(prop_access *a) {
  chart_props *r;
  const chprop *d;
  int row, entry;
  if (int rc = locate(a, &r, &d, &row, &entry)) return rc;
  // Translated before validation, because chart_prop_validate compares stored codes. For code 6,
  // script value 11 is checked and stored as 2, while 99 finds no match and ends in PR_E_PROP_VAL.
  int number = (d->flags & F_NUM) ? chart_value_from_property(d->code, a->ival) : 0;
  const char *text = (d->flags & F_TEXT) ? a->sval : nullptr;
  if (chart_prop_validate(r, row, entry, number, text, 0) < 0) return PR_E_PROP_VAL;
  if (chart_prop_store(r, row, entry, number, text) < 0) return PR_E_MALLOC;
  return 0;
}

}  // extern "C"
