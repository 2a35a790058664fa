// Property values: conversion between types, range checks, reads and writes.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "executive/keys.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"

namespace {

// A message number of the catalog, used only to choose between the yes and the no letters in
// prop_convert.
constexpr int kMsgYes = 32838;
constexpr int kMsgNo = 32839;
constexpr int kKeyExit = 259;

// The first letter of a yes or no message, or the default.
char answer_letter(int msgno, char fallback) {
  // Every number other than kMsgYes selects the no letters, and a null or empty message text gives
  // the fallback, so prop_convert never compares input with a NUL.
  const char *t = msgno == kMsgYes ? msg_yes_letters() : msg_no_letters();
  return t && *t ? *t : fallback;
}

}  // namespace

namespace fw::props {

// 16 integer (at most 9 significant digits), 2 a real number, 1 not a number.
int number_kind(const char *text) {
  // One pass over the text with no value computed: prop_convert runs atoi or strtod only after
  // this has accepted the whole string, so "12abc" is refused instead of being read as 12.
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+' || *p == '-') ++p;
  // Leading zeros count as digits but not as significant ones: "000123" has 6 digits and 3
  // significant, and "0000000000" still ranks as integer 0.
  int digits = 0, significant = 0;
  bool leading = true, real = false;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    ++digits;
    if (*p != '0') leading = false;
    if (!leading) ++significant;
  }
  if (*p == '.') {
    // A point alone makes the number real, so "5." gives 2 and does not pass as an integer.
    real = true;
    for (++p; std::isdigit(static_cast<unsigned char>(*p)); ++p) ++digits;
  }
  if (digits == 0) return 1;
  if (*p == 'e' || *p == 'E') {
    // The exponent is read ahead through q; a letter without digits after it, as in "1e" or "1e+",
    // makes the whole text no number.
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q))) return 1;
    while (std::isdigit(static_cast<unsigned char>(*q))) ++q;
    p = q;
    real = true;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 1;
  // Nine digits fit in a 32-bit int, so atoi cannot overflow on a 16. The ten digits of
  // "1234567890" give 2, which prop_convert refuses for integers though the value would fit.
  return real || significant > 9 ? 2 : 16;
}

}  // namespace fw::props

extern "C" {

// Converts in place. The type field changes only in the last step, so after an error the record
// still carries its old type.
int prop_convert(int type, prop_access *a) {
  int from = a->type;
  if (from == type) return 0;
  if (type == PROP_T_OBJID && from == PROP_T_INT) {
    a->type = type;  // integers and object ids share the value field
    return 0;
  }
  char *buf;
  switch (from) {
    case PROP_T_STR: {
      const char *s = a->sval ? a->sval : "";
      if (type == PROP_T_STR) break;
      if (type == PROP_T_DBL) {
        // Empty text converts to 0.0 here and to 0 for integers and booleans below; it is not an
        // error.
        if (!*s)
          a->dval = 0.0;
        else if (fw::props::number_kind(s) == 1)
          return PR_E_PROP_VAL;
        else
          a->dval = std::strtod(s, nullptr);
        break;
      }
      if (type == PROP_T_OBJID) {
        int rc = fw::props::objid_from_text(a->flags, s, &a->ival);
        if (rc < 0) return rc;
        break;
      }
      // Only the first character is compared, with the message's letter and its upper-case form.
      // With the fallback 'y', "yes" and "Y" give 1. Text matching neither letter falls through to
      // the number test, so "2" also becomes true.
      if (type == PROP_T_BOOL && *s) {
        char yes = answer_letter(kMsgYes, 'y'), no = answer_letter(kMsgNo, 'n');
        if (*s == yes || *s == std::toupper(static_cast<unsigned char>(yes))) {
          a->ival = 1;
          break;
        }
        if (*s == no || *s == std::toupper(static_cast<unsigned char>(no))) {
          a->ival = 0;
          break;
        }
      }
      // Only kind 16 is taken: "12.5" is an error for an integer target, not cut to 12.
      if (!*s)
        a->ival = 0;
      else if (fw::props::number_kind(s) == 16)
        a->ival = std::atoi(s);
      else
        return PR_E_PROP_VAL;
      if (type == PROP_T_BOOL) a->ival = a->ival ? 1 : 0;
      break;
    }
    case PROP_T_DBL:
      if (type == PROP_T_STR) {
        buf = rt_scratch_buffer();
        if (!buf) return PR_E_MALLOC;
        // This format writes six decimals, so 2.5 becomes "2.500000".
        std::snprintf(buf, fw::mem::kScratchSize, "%lf", a->dval);
        a->sval = buf;
      } else {
        // The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2. A boolean is taken from the
        // cut value, so 0.5 becomes 0.
        a->ival = static_cast<int>(a->dval);
        if (type == PROP_T_BOOL) a->ival = a->ival ? 1 : 0;
      }
      break;
    case PROP_T_OBJID:
      if (type == PROP_T_INT) break;
      if (type == PROP_T_STR) {
        const char *t = fw::props::objid_to_text(a->flags, a->ival);
        if (!t) return PR_E_MALLOC;
        a->sval = t;
      } else if (type == PROP_T_DBL) {
        a->dval = a->ival;
      } else {
        a->ival = a->ival ? 1 : 0;
      }
      break;
    default:  // integer or boolean
      if (type == PROP_T_STR) {
        buf = rt_scratch_buffer();
        if (!buf) return PR_E_MALLOC;
        if (from == PROP_T_BOOL)
          std::snprintf(buf, fw::mem::kScratchSize, "%u", static_cast<unsigned>(a->ival));
        else
          std::snprintf(buf, fw::mem::kScratchSize, "%d", a->ival);
        a->sval = buf;
      } else if (type == PROP_T_DBL) {
        a->dval = a->ival;
      } else if (type == PROP_T_BOOL) {
        a->ival = a->ival ? 1 : 0;
      }
      break;
  }
  a->type = type;
  return 0;
}

// A negative bound switches its side off. With low 0 and high 255 both sides are tested, with low
// 1 and high -1 only the lower one, and with low -1 and high 10 only the upper one.
int prop_check_range(prop_access *a, int low, int high) {
  int v = a->ival;
  int msg = 0;
  if (low >= 0 && high >= 0) {
    if (v < low || v > high) msg = low == high ? SM_MUSTBE : SM_BETWEEN;
  } else if (low >= 0) {
    if (v < low) msg = SM_ATLEAST;
  } else if (v > high) {
    msg = SM_ATMOST;
    low = high;  // the message shows the bound in both places
  }
  if (!msg) return 0;
  // Outside interactive editing nothing is shown and the code is PR_E_RANGE; PR_E_RANGE_ERR tells
  // the caller that the user has already seen the message.
  if (!(a->flags & PROP_F_INTERACTIVE)) return PR_E_RANGE;
  // The text is formatted with (low, high); a replaced text that asks for
  // other conversions is shown as it stands rather than used as a format.
  const char *fmt = sm_msgfind(msg);
  if (fmt && (msg_format_check(fmt, "dd") || msg_format_check(fmt, "d") || msg_format_check(fmt, ""))) {
    char *text = rt_scratch_buffer();
    if (text) {
      // snprintf ignores arguments the format does not use, so one call serves texts with two, one
      // or no numbers.
      std::snprintf(text, fw::mem::kScratchSize, fmt, low, high);
      sm_fqui_msg(msg, text);
    }
  } else {
    sm_fqui_msg(msg, nullptr);
  }
  if (msg == SM_MUSTBE) sm_ungetkey(kKeyExit);
  return PR_E_RANGE_ERR;
}

// Takes the record that the getter filled during dispatch, so cur brings the old value, its type
// and the set handler. The new value is converted to that type, compared, and only then copied
// into cur for the handler.
int prop_apply_set(int force, prop_access *cur, prop_access *value) {
  prop_set_last_error(0);
  if (!cur->desc || !cur->desc->set) {
    prop_set_last_error(PR_E_NO_SET);
    return PR_E_NO_SET;
  }
  // Converting an object id to or from text depends on the flags, and the store functions leave
  // them zero in the value record.
  value->flags = cur->flags;
  int rc = prop_convert(cur->type, value);
  if (rc < 0) {
    prop_set_last_error(rc);
    return rc;
  }
  if (!force) {
    // The comparison must come before the copy below, while cur still holds the old value. An
    // equal value returns 0 without running the set handler.
    bool equal;
    if (cur->type == PROP_T_STR)
      equal = std::strcmp(cur->sval ? cur->sval : "", value->sval ? value->sval : "") == 0;
    else if (cur->type == PROP_T_DBL)
      equal = cur->dval == value->dval;
    else
      equal = cur->ival == value->ival;
    if (equal) return 0;
  }
  cur->ival = value->ival;
  cur->dval = value->dval;
  cur->sval = value->sval ? value->sval : "";
  rc = cur->desc->set(cur);
  if (rc < 0) prop_set_last_error(rc);
  return rc;
}

// Reads convert the dispatched value to the wanted type. A value that does
// not convert reads as 0 and leaves PR_E_CONVERT as the last error, so that a
// caller can tell "abc" read as a number from a real 0.
int prop_fetch_int(int flags, int obj_id, int item, int property, int index) {
  prop_access a;
  int rc = prop_dispatch(flags, obj_id, item, property, index, &a);
  if (rc < 0) return rc;
  if (prop_convert(PROP_T_INT, &a) < 0) {
    prop_set_last_error(PR_E_CONVERT);
    return 0;
  }
  return a.ival;
}

double prop_fetch_dbl(int flags, int obj_id, int item, int property, int index) {
  prop_access a;
  int rc = prop_dispatch(flags, obj_id, item, property, index, &a);
  if (rc < 0) return rc;
  if (prop_convert(PROP_T_DBL, &a) < 0) {
    prop_set_last_error(PR_E_CONVERT);
    return 0.0;
  }
  return a.dval;
}

const char *prop_fetch_str(int flags, int obj_id, int item, int property, int index) {
  prop_access a;
  int rc = prop_dispatch(flags, obj_id, item, property, index, &a);
  // A failed dispatch gives null here, while the numeric reads return the negative code as their
  // result; a failed conversion gives "" instead.
  if (rc < 0) return nullptr;
  if (prop_convert(PROP_T_STR, &a) < 0) {
    prop_set_last_error(PR_E_CONVERT);
    return "";
  }
  if (property >= PR_AX_FIRST) return a.sval;  // ActiveX strings come back uncut
  char *buf = rt_scratch_buffer();
  if (!buf) return nullptr;
  std::strncpy(buf, a.sval, fw::mem::kScratchSize - 1);
  // strncpy writes no terminator when the source fills the buffer, so the last byte is set by hand
  // and longer text is cut.
  buf[fw::mem::kScratchSize - 1] = '\0';
  return buf;
}

}  // extern "C"

namespace {

int store(int flags, int obj_id, int item, int property, int index, prop_access *value) {
  prop_access cur;
  int rc = prop_dispatch(flags | PROP_F_SET, obj_id, item, property, index, &cur);
  if (rc < 0) return rc;
  // Bit 0 of a successful dispatch result is the force flag: when it is set, the handler runs even
  // if the value is unchanged.
  return prop_apply_set(rc & 1, &cur, value);
}

}  // namespace

extern "C" {

int prop_store_int(int flags, int obj_id, int item, int property, int index, int value) {
  prop_access v{};
  v.type = PROP_T_INT;
  v.ival = value;
  v.sval = "";
  return store(flags, obj_id, item, property, index, &v);
}

int prop_store_str(int flags, int obj_id, int item, int property, int index, const char *value) {
  prop_access v{};
  v.type = PROP_T_STR;
  // A null argument is stored as empty text.
  v.sval = value ? value : "";
  return store(flags, obj_id, item, property, index, &v);
}

int prop_store_dbl(int flags, int obj_id, int item, int property, int index, double value) {
  prop_access v{};
  v.type = PROP_T_DBL;
  v.dval = value;
  v.sval = "";
  return store(flags, obj_id, item, property, index, &v);
}

}  // extern "C"
