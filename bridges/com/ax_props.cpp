// ActiveX dynamic properties: the name table, stored records, colour texts,
// and reading and writing through the live control.
#include "bridges/com/ax_props.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "bridges/com/com_args.h"
#include "bridges/com/com_backend.h"
#include "bridges/com/com_state.h"
#include "bridges/com/com_status.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_registry.h"

namespace {

// Room for a record's data: the record holds at most 255 bytes with its
// three header bytes.
constexpr size_t kMaxRecordData = 252;
// With one of these bits set, a read answers from the stored record and leaves the live control
// alone.
constexpr int kStoredOnly = 0x200 | 0x400 | 0x800;

// The values from 0 up index kPrefixes, so both lists keep the same order. kNew is no index: a set
// turns it into kInt or kText before it builds the record.
enum AxType { kText = 0, kInt = 1, kBool = 2, kColour = 3, kDate = 4, kNew = -1 };
const char *const kPrefixes[] = {"", "(int)", "(bool)", "(color)", "(date)"};

// Indexed by the low bytes of a system colour, 0 to 30. The empty entry at 25 keeps the later
// names in place, and the leading space separates the name from the number in colour_text.
const char *const kSystemColours[] = {
    " ScrollBar", " Desktop", " ActiveCaption", " InactiveCaption", " Menu", " Window",
    " WindowFrame", " MenuText", " WindowText", " ActiveCaptionText", " ActiveBorder",
    " InactiveBorder", " AppWorkspace", " Highlight", " HighlightText", " Control",
    " ControlDark", " GrayText", " ControlText", " InactiveCaptionText", " ControlLightLight",
    " ControlDarkDark", " ControlLight", " InfoText", " Info", "", " HotTrack",
    " GradientActiveCaption", " GradientInactiveCaption", " MenuHighlight", " MenuBar"};

// Kept sorted by name without regard to case, as the binary searches below need. The ids follow
// the order of registration instead.
std::vector<fw::com::AxName> &names() { return fw::com::state().ax.names; }

// One stored property record of a widget.
struct Stored {
  int position = 0;  // 1-based among the widget's records; 0: none
  int count = 0;     // records the widget has
  int type = kNew;
  std::string value;
};

// Splits a record's text into type, name and value; `has_value` is false
// without "=".
void split_text(std::string text, int &type, std::string &name, std::string &value, bool &has_value) {
  type = kText;
  // Starts at kInt because the empty prefix of kText would match every text. "(int)Width=5" gives
  // type 1, name "Width" and value "5"; the prefix must match in case.
  for (int t = kInt; t <= kDate; ++t) {
    size_t n = std::strlen(kPrefixes[t]);
    if (text.compare(0, n, kPrefixes[t]) == 0) {
      type = t;
      text.erase(0, n);
      break;
    }
  }
  // Only the first "=" splits, so a value may contain more of them. Without one the whole text is
  // the name.
  size_t eq = text.find('=');
  has_value = eq != std::string::npos;
  name = text.substr(0, eq);
  value = has_value ? text.substr(eq + 1) : std::string();
}

// A stored record's data (a NUL ends it).
void split_record(const uint8_t *data, int len, int &type, std::string &name, std::string &value) {
  const auto *text = reinterpret_cast<const char *>(data);
  bool has_value = false;
  split_text(std::string(text, strnlen(text, len > 0 ? static_cast<size_t>(len) : 0)), type, name, value, has_value);
}

// The copy comes from malloc, so its owner releases it with free. Null means no memory.
char *new_text(const std::string &text) {
  auto *p = static_cast<char *>(std::malloc(text.size() + 1));
  if (p) std::memcpy(p, text.c_str(), text.size() + 1);
  return p;
}

// Goes on after a match to the last record, because a set needs the full count to append a new
// one. When a name occurs twice, the first record wins.
Stored find_stored(fld_record *field, const char *name) {
  Stored s;
  for (int n = 1;; ++n) {
    int len = 0;
    const uint8_t *data = ext_edit_find_nth(&field->ext, AX_EDIT_TYPE, AX_EDIT_KEY, n, &len);
    if (!data) break;
    s.count = n;
    int type;
    std::string nm, value;
    split_record(data, len, type, nm, value);
    if (!s.position && strcasecmp(nm.c_str(), name) == 0) {
      s.position = n;
      s.type = type;
      s.value = value;
    }
  }
  return s;
}

// A linear search, since the table is sorted by name and not by id.
const fw::com::AxName *name_of_id(int id) {
  for (const fw::com::AxName &n : names())
    if (n.id == id) return &n;
  return nullptr;
}

// Texts handed to the property layer live until a few more were made.
const char *keep(const std::string &text) {
  static std::string ring[8];
  static int next = 0;
  // Eight slots are used in turn, so a returned pointer holds its text until the eighth call after
  // it reuses the slot.
  std::string &slot = ring[next];
  next = (next + 1) % 8;
  slot = text;
  return slot.c_str();
}

bool is_activex(const prop_access *a) {
  return a->kind == OBJ_FIELD && a->object &&
         static_cast<fld_record *>(a->object)->widget_type == WT_ACTIVEX;
}

// Every access starts with the status cleared and an ActiveX widget; the
// property's name, or none with the handler's result in rc.
const fw::com::AxName *start_access(prop_access *a, int &rc) {
  com_set_result(0, nullptr);
  if (!is_activex(a)) {
    com_set_result(COM_TYPE_E_WRONGTYPEKIND, nullptr);
    rc = PR_E_OBJ_TYPE;
    return nullptr;
  }
  const fw::com::AxName *n = name_of_id(a->property);
  if (!n) rc = PR_E_PROP;
  return n;
}

// The live control's id record in the API space.
obj_id_record *control_record(prop_access *a) {
  int id = obj_id_get(PROP_SPACE_API, OBJ_FIELD, a->object);
  return id > 0 ? obj_id_lookup(PROP_SPACE_API, id) : nullptr;
}

// Text after the number, or no number at all, gives false: "12" passes, "12px" and "" do not.
bool whole_int(const char *text, long &value) {
  char *end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

// Accepts "true" in any case or a number other than 0, so the "-1" that a set stores reads back as
// true.
bool bool_text(const std::string &v) {
  if (strcasecmp(v.c_str(), "true") == 0) return true;
  return std::atol(v.c_str()) != 0;
}

// One description serves all the dynamic properties; the get and set handlers find the name from
// the id in the request.
const prop_table_entry kAxRow[] = {{0}};
const prop_kind_desc kAxDesc = {OBJ_FIELD, kAxRow, PROP_ROW_ID, com_ax_prop_get, com_ax_prop_set};

}  // namespace

namespace fw::com {

// Reads four forms into one number with red in the lowest byte: "#" with hex RRGGBB, "&H" with
// hex, "r/g/b", and plain decimal. Null counts as empty text and fails. On false, colour is left
// as it was.
bool colour_from_text(const char *text, long &colour) {
  const char *p = text ? text : "";
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  char *end = nullptr;
  if (p[0] == '#') {
    unsigned long rgb = std::strtoul(p + 1, &end, 16);
    if (end == p + 1 || end - (p + 1) > 6) return false;
    // Swaps red and blue: "#FF8000" becomes 0x0080FF, which is 33023.
    colour = static_cast<long>(((rgb >> 16) & 0xff) | (rgb & 0xff00) | ((rgb & 0xff) << 16));
    return true;
  }
  if (p[0] == '&' && (p[1] == 'H' || p[1] == 'h')) {
    unsigned long v = std::strtoul(p + 2, &end, 16);
    if (end == p + 2) return false;
    colour = static_cast<long>(v & 0xffffffffUL);
    return true;
  }
  if (std::strchr(p, '/')) {
    long part[3];
    for (int i = 0; i < 3; ++i) {
      part[i] = std::strtol(p, &end, 10);
      if (end == p || part[i] < 0 || part[i] > 255) return false;
      p = end;
      if (i < 2) {
        if (*p != '/') return false;
        ++p;
      }
    }
    // "255/128/0" gives 255 + 128 * 256 = 33023, the same colour as "#FF8000".
    colour = part[0] + part[1] * 256 + part[2] * 65536;
    return true;
  }
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  colour = v;
  return true;
}

std::string colour_text(long colour) {
  // Cuts to 32 bits, so that a negative colour in a 64-bit long does not carry its sign bits into
  // the text.
  unsigned long c = static_cast<unsigned long>(colour) & 0xffffffffUL;
  char buf[64];
  unsigned high = static_cast<unsigned>(c >> 24);
  if (high == 0) {
    std::snprintf(buf, sizeof buf, "%lu/%lu/%lu", c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "&H%.8lx", c);
  std::string out = buf;
  // 0x80000005 becomes "&H80000005 Window". colour_from_text can read that back, as its hex number
  // ends at the space.
  if (high == 0x80 && (c & 0xffffff) < 31) out += kSystemColours[c & 0xffffff];
  return out;
}

}  // namespace fw::com

extern "C" {

// Registering a known name, in whatever case, returns the id it already has. A null name or a full
// table gives -1.
int com_ax_register_name(const char *name) {
  auto &table = names();
  if (!name) return -1;
  auto less = [](const fw::com::AxName &a, const char *b) { return strcasecmp(a.name.c_str(), b) < 0; };
  auto it = std::lower_bound(table.begin(), table.end(), name, less);
  if (it != table.end() && strcasecmp(it->name.c_str(), name) == 0) return it->id;
  if (table.size() >= AX_MAX_NAMES) return -1;
  // The id comes from the size before the insert, so ids run without gaps and an insert in the
  // middle changes none of them. com_ax_prop_id_valid relies on this.
  int id = AX_PROP_FIRST + static_cast<int>(table.size());
  table.insert(it, fw::com::AxName{name, id});
  return id;
}

// Only looks up and never registers: "ax_Width" finds the entry "Width", and an unknown name gives
// -1.
int com_ax_prop_id_of(const char *name) {
  if (!name || strncasecmp(name, "ax_", 3) != 0) return -1;
  const auto &table = names();
  auto less = [](const fw::com::AxName &a, const char *b) { return strcasecmp(a.name.c_str(), b) < 0; };
  auto it = std::lower_bound(table.begin(), table.end(), name + 3, less);
  return it != table.end() && strcasecmp(it->name.c_str(), name + 3) == 0 ? it->id : -1;
}

// Invalid is -1, which is true in a condition, so callers compare with 1.
int com_ax_prop_id_valid(int id) {
  return id >= AX_PROP_FIRST && id < AX_PROP_FIRST + static_cast<int>(names().size()) ? 1 : -1;
}

const prop_kind_desc *com_ax_prop_hook(int id, int kind) {
  return kind == OBJ_FIELD && com_ax_prop_id_valid(id) == 1 ? &kAxDesc : nullptr;
}

// Returns the type and hands over two malloc texts that the caller frees. The value stays null
// when there is no "=", which tells it from an empty value. A return of -1 means no memory, with
// both pointers null.
int com_ax_parse_assignment(const char *record, size_t length, char **name, char **value) {
  *name = *value = nullptr;
  int type = kText;
  std::string n, v;
  bool has_value = false;
  split_text(std::string(record ? record : "", record ? strnlen(record, length) : 0), type, n, v, has_value);
  long colour = 0;
  // Colours leave as decimal: "(color)Back=#FF8000" gives "33023". A colour text that cannot be
  // read is passed on unchanged.
  if (has_value && type == kColour && fw::com::colour_from_text(v.c_str(), colour)) v = std::to_string(colour);
  *name = new_text(n);
  if (has_value) *value = new_text(v);
  if (!*name || (has_value && !*value)) {
    // One of the two may have been allocated; free accepts the null one.
    std::free(*name);
    std::free(*value);
    *name = *value = nullptr;
    return -1;
  }
  return type;
}

// Gives the names in a widget's stored records their ids, without which name_of_id cannot find
// them. Names shared by several widgets keep one id.
void com_ax_register_field_props(fld_record *field) {
  if (!field) return;
  for (int n = 1;; ++n) {
    int len = 0;
    const uint8_t *data = ext_edit_find_nth(&field->ext, AX_EDIT_TYPE, AX_EDIT_KEY, n, &len);
    if (!data) break;
    int type;
    std::string name, value;
    split_record(data, len, type, name, value);
    if (!name.empty()) com_ax_register_name(name.c_str());
  }
}

// Reads the stored record first, since it alone holds the type, then prefers the live control's
// value. With PROP_F_SET the result is 1 instead of 0.
int com_ax_prop_get(prop_access *a) {
  int rc = 0;
  const fw::com::AxName *n = start_access(a, rc);
  if (!n) return rc;
  Stored s = find_stored(static_cast<fld_record *>(a->object), n->name.c_str());
  const bool setting = a->flags & PROP_F_SET;
  if (!s.position) {
    // A property this widget does not hold yet can still be set.
    if (!setting) return PR_E_PROP;
    prop_result_str(a, "");
    return 1;
  }
  std::string value = s.value;
  if (!(a->flags & kStoredOnly) && com_backend) {
    com_request req{};
    req.object = control_record(a);
    req.text = n->name.c_str();
    if (req.object && com_backend(COM_OP_PROP_GET, &req) == 0 && req.value) {
      value = req.value;
    } else if (!(a->flags & (PROP_F_INTERACTIVE | PROP_F_SET))) {
      return PR_E_PROP_VAL;
    }
  }
  switch (s.type) {
    case kInt: prop_result_int(a, static_cast<int>(std::atol(value.c_str()))); break;
    case kBool: prop_result_bool(a, bool_text(value)); break;
    case kColour: {
      long c = 0;
      // A colour that cannot be parsed is shown as its raw text.
      prop_result_str(a, keep(fw::com::colour_from_text(value.c_str(), c) ? fw::com::colour_text(c) : value));
      break;
    }
    default: prop_result_str(a, keep(value)); break;
  }
  return setting ? 1 : 0;
}

// Turns the new value into text by the stored type, offers it to the live control, and then writes
// the record.
int com_ax_prop_set(prop_access *a) {
  int rc = 0;
  const fw::com::AxName *n = start_access(a, rc);
  if (!n) return rc;
  auto *field = static_cast<fld_record *>(a->object);
  Stored s = find_stored(field, n->name.c_str());
  int type = s.position ? s.type : kNew;
  std::string value;
  char buf[32];
  switch (type) {
    // True is stored as -1, the COM form of a true boolean.
    case kBool: value = a->ival ? "-1" : "0"; break;
    case kColour: {
      long c = 0;
      // A null or unreadable colour is refused before the control or the record is touched.
      if (!fw::com::colour_from_text(a->sval, c)) return PR_E_PROP_VAL;
      std::snprintf(buf, sizeof buf, "%ld", c);
      value = buf;
      break;
    }
    case kInt:
      std::snprintf(buf, sizeof buf, "%d", a->ival);
      value = buf;
      break;
    case kNew: {
      long v = 0;
      // A property without a record takes its type from the text: "120" becomes an int, while "0"
      // and "12px" stay text.
      if (whole_int(a->sval ? a->sval : "", v) && v != 0) {
        type = kInt;
        std::snprintf(buf, sizeof buf, "%ld", v);
        value = buf;
      } else {
        type = kText;
        value = a->sval ? a->sval : "";
      }
      break;
    }
    default: value = a->sval ? a->sval : ""; break;
  }
  // Builds for example "(int)Width=120". The size check counts the prefix and the name as well as
  // the value.
  std::string data = std::string(kPrefixes[type]) + n->name + "=" + value;
  if (data.size() > kMaxRecordData) {
    com_set_result(COM_E_INVALIDARG, nullptr);
    return PR_E_PROP_VAL;
  }
  if (com_backend) {
    com_request req{};
    req.object = control_record(a);
    req.text = n->name.c_str();
    req.value = const_cast<char *>(value.c_str());
    // The control goes first, so a refusal leaves the stored record unchanged. A missing control
    // counts as a refusal, and flag 0x800 lets the record be written all the same.
    if ((!req.object || com_backend(COM_OP_PROP_PUT, &req) != 0) && !(a->flags & 0x800))
      return PR_E_PROP_VAL;
  }
  // Replaces the record in its place, or appends after the last: with three records and no match,
  // the new one is number 4.
  int position = s.position ? s.position : s.count + 1;
  if (ext_edit_put(&field->ext, AX_EDIT_TYPE, AX_EDIT_KEY, position, data.data(),
                   static_cast<int>(data.size())) < 0)
    return PR_E_MALLOC;
  return 0;
}

}  // extern "C"
