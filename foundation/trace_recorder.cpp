// The trace's event recorder: the event hook, the lines it writes to the
// trace file and the ring, and the masking of secrets in what it records.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/hooks/events.h"
#include "foundation/hooks/report_events.h"
#include "foundation/trace_internal.h"

namespace fw::trace {

namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Matches word, given in upper case, at i without regard to case and only as a whole word: "PWD"
// is found in "pwd=x" but not in "MYPWD" or "PWD_OLD". The caller checks that the word fits before
// the end of the text, so text[i + n] is at most the terminator.
bool keyword_at(const char *text, size_t i, const char *word) {
  size_t n = std::strlen(word);
  if (i > 0 && is_word_char(text[i - 1])) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
  return !is_word_char(text[i + n]);
}

}  // namespace

// Rewrites text in place with "****" for the value after each keyword: "password = 'ab' x" becomes
// "password = **** x". The keyword and its separators stay readable. Null text or zero capacity
// does nothing.
void mask_secrets(char *text, size_t capacity) {
  // MAIL_PASSWORD needs its own entry because the underscore counts as a word character, so
  // PASSWORD does not match inside it.
  static const char *const kWords[] = {"PASSWORD", "PASSWD", "PWD", "SECRET", "AUTHENTICATION", "MAIL_PASSWORD"};
  if (!text || !capacity) return;
  std::string out;
  size_t len = std::strlen(text);
  for (size_t i = 0; i < len;) {
    const char *hit = nullptr;
    for (const char *w : kWords)
      if (i + std::strlen(w) <= len && keyword_at(text, i, w)) hit = w;
    if (!hit) {
      out += text[i++];
      continue;
    }
    size_t j = i + std::strlen(hit);
    out.append(text + i, j - i);
    // Separators between the option and its value: blanks, "=", ":" and "BY".
    size_t k = j;
    while (k < len && (text[k] == ' ' || text[k] == '=' || text[k] == ':' || text[k] == '\t')) ++k;
    // BY counts as a separator only when a blank or the end follows, so in "pwd=byte" the whole of
    // "byte" is the value.
    if (k + 2 <= len && (text[k] == 'B' || text[k] == 'b') && (text[k + 1] == 'Y' || text[k + 1] == 'y') &&
        (k + 2 == len || text[k + 2] == ' ')) {
      k += 2;
      while (k < len && text[k] == ' ') ++k;
    }
    // Without a separator or without anything behind it there is no value to mask. The keyword is
    // already copied, and the scan goes on right after it.
    if (k == j || k >= len) {
      i = j;
      continue;
    }
    out.append(text + j, k - j);
    size_t end = k;
    char q = text[k];
    if (q == '\'' || q == '"' || q == '`' || q == '{') {
      char close = q == '{' ? '}' : q;
      end = k + 1;
      for (;;) {
        const char *c = std::strchr(text + end, close);
        if (!c) {
          // A quote that never closes, as in a text that was cut short, masks everything up to the
          // end.
          end = len;
          break;
        }
        end = size_t(c - text) + 1;
        // In 'a''b' the first closing quote is followed by another, so the search goes on and the
        // whole text is one value. Braces have no such doubling.
        if (q == '{' || text[end] != q) break;
        ++end;  // a doubled quote stays inside the value
      }
    } else {
      while (end < len && text[end] != ' ' && text[end] != ';' && text[end] != ',' && text[end] != ')') ++end;
    }
    out += "****";
    i = end;
  }
  // The mask can be longer than the value it replaces ("pwd=a" grows by three characters), so the
  // result is cut to the capacity.
  std::snprintf(text, capacity, "%s", out.c_str());
}

namespace {

// The window serial of the top screen, 0 when there is none.
int current_serial() {
  int serial = 0;
  const char *name = nullptr;
  return svc().stack_screen && svc().stack_screen(0, &serial, &name) ? serial : 0;
}

// The name of the top screen, "" when there is none.
std::string current_name() {
  int serial = 0;
  const char *name = nullptr;
  return svc().stack_screen && svc().stack_screen(0, &serial, &name) && name ? name : "";
}

// ---- the name stack ----

void push_name(int type, int value, const char *text) {
  // Remembers the name of something that starts, so that its end event, which takes its name from
  // here, can show it. Starts and ends must therefore pair up like brackets.
  State &s = st();
  if (s.names_disabled) return;
  try {
    if (s.names.size() == s.names.capacity()) s.names.reserve(s.names.size() + 10);
    s.names.push_back({type, value, std::string(text ? text : "").substr(0, 256)});
  } catch (...) {
    // Once an entry cannot be stored the pairs no longer match, so the stack is emptied and
    // switched off; later ends then show an empty name, not a wrong one.
    s.names.clear();
    s.names_disabled = true;
  }
}

// The newest entry's text, and its value in *value; "" when empty.
std::string pop_name(int *value = nullptr) {
  State &s = st();
  if (value) *value = 0;
  if (s.names.empty()) return "";
  // Copied before pop_back destroys the entry.
  std::string t = s.names.back().text;
  if (value) *value = s.names.back().value;
  s.names.pop_back();
  return t;
}

// ---- recording ----

constexpr size_t kTextMax = 256;
constexpr int kKeyMous = 294, kKeyMdbl = 305, kKeyActivate = 4106;
constexpr int kKeyChangeKind = 5;  // KEYCHG_FUNC: its result is a key

// What choose gathers about one event and record turns into a trc_event. has_text tells an empty
// text from none at all.
struct Choice {
  int type = 0;
  int a = 0, b = 0;
  std::string text;
  bool has_text = false;
  std::string field;
  int serial = 0;
  int position = 0, elements = 0;
};

void set_text(Choice &c, const char *t) {
  c.text = t ? t : "";
  c.has_text = true;
}

// One cell of a Java trace record as text.
std::string java_cell(const jvm_trace_cell &cell) {
  char buf[64];
  switch (cell.kind) {
    case JVM_TRACE_STRING: return cell.s ? "\"" + std::string(cell.s) + "\"" : "null";
    case JVM_TRACE_DOUBLE: std::snprintf(buf, sizeof buf, "%g", cell.d); return buf;
    case JVM_TRACE_OBJECT: std::snprintf(buf, sizeof buf, "#%d", cell.i); return buf;
    case JVM_TRACE_BOOL: return cell.i ? "true" : "false";
    case JVM_TRACE_NONE: return "";
    default: std::snprintf(buf, sizeof buf, "%d", cell.i); return buf;
  }
}

// The text of a Java record: a native's call (cells, count) or result, or an
// event handler's call and answer.
std::string java_text(int sub, void *object, int value) {
  char buf[64];
  if (sub == 0 || sub == 1) {
    const auto *cells = static_cast<const jvm_trace_cell *>(object);
    // For a result, value is the kind of the cell and not a count; a native without a result gives
    // an empty text.
    if (sub == 1) return cells && value != JVM_TRACE_NONE ? "= " + java_cell(cells[0]) : "";
    if (!cells) return "";
    // The first cell also carries the name of the native, so a call with the two cells 1 and "x"
    // reads as name(1, "x").
    std::string t = cells[0].name ? cells[0].name : "";
    t += "(";
    for (int i = 0; i < value; ++i) t += (i ? ", " : "") + java_cell(cells[i]);
    return t + ")";
  }
  const auto *ev = static_cast<const jvm_event_trace *>(object);
  if (!ev) return "";
  std::string t = ev->event ? ev->event : "";
  if (sub == 3) {
    std::snprintf(buf, sizeof buf, " = %d", ev->result);
    return t + buf;
  }
  if (ev->object && *ev->object) t += std::string(" ") + ev->object;
  if (ev->tag) t += std::string(" (") + ev->tag + ")";
  std::snprintf(buf, sizeof buf, " %d", ev->arg);
  return t + buf;
}

std::string object_name(const char *name, int number) {
  if (name && *name) return name;
  return "#" + std::to_string(number);
}

// A text in double quotes, cut with "..." so that it takes at most `room`
// characters.
std::string quoted(const char *text, size_t room) {
  std::string t = text ? text : "";
  if (t.size() + 2 <= room) return "\"" + t + "\"";
  // Two quotes and three dots take 5 characters. With room 10, a text of 11 letters keeps 5 of
  // them and fills the room exactly.
  const size_t keep = room > 5 ? room - 5 : 0;
  return "\"" + t.substr(0, keep) + "...\"";
}

// " returned" and what the call gave, as the end of a procedure shows it.
std::string returned(const std::string &name, int kind) {
  // Builds the line from the result that choose_function stored last. The kind is the one pushed
  // at the start of the call, because calls made in between overwrite s.call_kind.
  const State &s = st();
  std::string line = name + "  returned ";
  char buf[64];
  if (kind == kKeyChangeKind) {
    line += key_name(s.result.i, buf, sizeof buf);
  } else if (s.result.type == EXE_EV_RESULT_DOUBLE) {
    std::snprintf(buf, sizeof buf, "%G", s.result.d);
    line += buf;
    // "%G" prints 3.0 as "3", which becomes "3."; the letters E and N leave out forms such as
    // "1E+20", "INF" and "NAN".
    if (!std::strpbrk(buf, ".EN")) line += '.';  // a whole number still reads as a double
  } else if (s.result.type == EXE_EV_RESULT_TEXT) {
    // The text gets only what the name and " returned " leave of kTextMax: after a one-letter name
    // the line has 12 characters, so 244 remain.
    line += quoted(s.result_text.c_str(), kTextMax > line.size() ? kTextMax - line.size() : 0);
  } else {
    std::snprintf(buf, sizeof buf, "%d", s.result.i);
    line += buf;
  }
  return line;
}

// A call's arguments in parentheses: texts quoted, numbers as they are; cut
// with "..." past the line's length.
std::string arguments(const exe_ev_arg *args) {
  std::string out = "(";
  // The array has no count: the entry with the EXE_EV_ARG_LAST bit ends it. The test of a only
  // covers a null array.
  for (const exe_ev_arg *a = args; a; ++a) {
    if (out.size() > 1) out += ", ";
    const int type = a->type & ~EXE_EV_ARG_LAST;
    if (type == EXE_EV_ARG_INT) out += std::to_string(a->value);
    else out += "\"" + std::string(a->text ? a->text : "") + "\"";
    // Anything further would be cut off below anyway.
    if (out.size() > kTextMax) break;
    if (a->type & EXE_EV_ARG_LAST) break;
  }
  out += ")";
  // 253 characters and the three dots make exactly kTextMax.
  if (out.size() > kTextMax) out = out.substr(0, kTextMax - 3) + "...";
  return out;
}

// What a function event records: 0 the call kind, 5 the result, 3 the start,
// 4 the end with the result, 6 the arguments (with `parms`). The objects are
// the shapes events.h declares.
bool choose_function(int sub, void *object, Choice &c) {
  // Puts one call together from several events. The kind and the result are only stored, returning
  // false, and are used by the start and the end events, which are recorded.
  State &s = st();
  switch (sub) {
    case EXE_EV_FUNCTION_CALL:
      if (object) s.call_kind = static_cast<const exe_ev_call *>(object)->kind;
      // Clears the previous call's result, so that it does not show up at the end of a call that
      // reports none.
      s.result = exe_ev_result{};
      s.result_text.clear();
      return false;
    case EXE_EV_FUNCTION_START:
      c.type = 14;
      c.b = s.call_kind;
      set_text(c, static_cast<const char *>(object));
      push_name(14, s.call_kind, c.text.c_str());
      return true;
    case EXE_EV_FUNCTION_END: {
      int kind = 0;
      // Takes back the kind as well as the name that the start pushed.
      const std::string name = pop_name(&kind);
      c.type = 15;
      c.b = kind;
      set_text(c, returned(name, kind).c_str());
      return true;
    }
    case EXE_EV_FUNCTION_ARGS:
      if (!(s.flags & kParms) || !object) return false;
      c.type = 16;
      set_text(c, arguments(static_cast<const exe_ev_arg *>(object)).c_str());
      return true;
    case EXE_EV_FUNCTION_RESULT:
      // What the call returned, kept for its end.
      if (const auto *r = static_cast<const exe_ev_result *>(object)) {
        s.result = *r;
        // The text is copied because returned() reads it only at the later end event and does not
        // use the pointer in the result.
        s.result_text = r->type == EXE_EV_RESULT_TEXT && r->text ? r->text : "";
      }
      return false;
    default:
      return false;
  }
}

// A key event: the key, and for the mouse keys and ACTIVATE the element they
// concern, with the mouse's bits.
bool choose_key(int key, Choice &c) {
  // Other keys are recorded with their number alone. For the special ones the element's details
  // are added when the services can supply them, and its serial then replaces that of the top
  // screen.
  c.type = 35;
  c.a = key;
  if (key != kKeyMous && key != kKeyMdbl && key != kKeyActivate) return true;
  int bits = 0;
  void *element = svc().key_element ? svc().key_element(key, &bits) : nullptr;
  // For ACTIVATE the bits are dropped and b stays 0.
  if (key != kKeyActivate) c.b = bits;
  if (element && svc().element_info) {
    const char *name = nullptr;
    int number = 0;
    svc().element_info(element, &number, &name, &c.serial, &c.position, &c.elements);
    c.field = name && *name ? std::string(name) : "#" + std::to_string(number) + "  ";
  }
  return true;
}

// Decides whether an event is recorded and fills c for it. Each class first checks its category
// bit, then sets c.type, the number under which the event is stored. False means nothing is
// written, though a few events still leave something in the state for a later one.
bool choose(int cls, int sub, void *object, int value, Choice &c) {
  const unsigned f = st().flags;
  auto on = [&](unsigned bit) { return (f & bit) != 0; };
  // The default; events about an element or a group overwrite it with the serial of their own
  // screen.
  c.serial = current_serial();
  switch (cls) {
    case EXE_EV_SCREEN:  // screen
      if (!on(0x400)) return false;
      c.type = sub == 0 ? 39 : 40;
      if (sub == 0) set_text(c, static_cast<const char *>(object));
      return true;
    case EXE_EV_LDB:  // local data blocks
      if (!on(0x100)) return false;
      c.type = sub == EXE_EV_LDB_ALLGET ? 36 : sub == EXE_EV_LDB_INIT ? 37 : 38;
      return true;
    case EXE_EV_CTRL:  // control strings
      if (!on(0x1)) return false;
      if (sub == 0) {
        c.type = 1;
        set_text(c, static_cast<const char *>(object));
        push_name(1, 0, c.text.c_str());
      } else {
        c.type = 2;
        c.text = pop_name();
        c.has_text = true;
      }
      return true;
    case EXE_EV_SCRIPT:  // scripts
      if (!on(0x40)) return false;
      switch (sub) {
        case EXE_EV_SCRIPT_SCREEN: c.type = 25; return true;
        // The number was left by an earlier EXE_EV_SCRIPT_FIELD_CALL, as this event does not
        // supply it here.
        case EXE_EV_SCRIPT_FIELD: c.type = 26; c.a = st().hook_field; return true;
        case EXE_EV_SCRIPT_SOURCE: c.type = 27; set_text(c, static_cast<const char *>(object)); return true;
        case EXE_EV_SCRIPT_GROUP: c.type = 28; c.a = value; return true;
        case EXE_EV_SCRIPT_PROC_START:
          c.type = 29;
          set_text(c, static_cast<const char *>(object));
          push_name(29, 0, c.text.c_str());
          return true;
        case EXE_EV_SCRIPT_PROC_END: c.type = 30; c.text = pop_name(); c.has_text = true; return true;
        case EXE_EV_SCRIPT_STATEMENT: {
          const auto *ev = static_cast<const exe_ev_statement *>(object);
          if (!ev) return false;
          c.type = 31;
          c.a = ev->line;
          c.b = ev->kind;
          std::string t;
          // Runs of blanks shrink to one, so "a   =  b" is recorded as "a = b" and more of a long
          // statement fits the record.
          for (const char *p = ev->text ? ev->text : ""; *p; ++p)
            if (!(*p == ' ' && !t.empty() && t.back() == ' ')) t += *p;
          set_text(c, t.c_str());
          return true;
        }
        case EXE_EV_SCRIPT_CALL: c.type = 32; set_text(c, static_cast<const char *>(object)); return true;
        case EXE_EV_SCRIPT_SCREEN_CALL: c.type = 33; return true;
        case EXE_EV_SCRIPT_FIELD_CALL: st().hook_field = value; return false;  // for the field module's event
        case EXE_EV_SCRIPT_MODULE: c.type = 34; set_text(c, static_cast<const char *>(object)); return true;
        default: return false;
      }
    case EXE_EV_REPORT:  // report writer
      if (!on(0x200) || sub < 0 || sub > 7) return false;
      // The subs 0 to 7 map straight onto the types 49 to 56.
      c.type = 49 + sub;
      if (sub == 2) {
        set_text(c, current_name().c_str());
      } else if (sub == 6) {
        // The stack keeps "type  name", as the dump shows it; the type names
        // hold no two blanks in a row.
        const auto *o = static_cast<const exe_ev_report_object *>(object);
        c.b = value;
        c.field = o && o->type_name ? o->type_name : "";
        set_text(c, o ? o->name : nullptr);
        push_name(55, 0, (c.field + "  " + c.text).c_str());
      } else if (sub == 7) {
        const std::string t = pop_name();
        // Splits what sub 6 pushed: "area  detail" is cut at 4 into field "area" and text
        // "detail". An empty stack has no separator and leaves both empty.
        const size_t cut = t.find("  ");
        c.field = cut == std::string::npos ? "" : t.substr(0, cut);
        c.text = cut == std::string::npos ? t : t.substr(cut + 2);
        c.has_text = true;
        c.b = value;
      } else if (object) {
        set_text(c, static_cast<const char *>(object));
      }
      return true;
    case EXE_EV_KEY:  // keys
      if (!on(0x80) || sub != 0) return false;
      return choose_key(value, c);
    case EXE_EV_FIELD: {  // fields: the object is the element
      // Indexed by sub; the 0 marks sub 3 as not recorded, while sub 4 gives type 10. The range
      // check below has to come before the lookup.
      static const int kTypes[] = {7, 8, 9, 0, 10, 11, 12, 13};
      if (!on(0x4) || sub < 0 || sub > 7 || !kTypes[sub] || !object) return false;
      if (!svc().element_info) return false;
      const char *name = nullptr;
      svc().element_info(object, &c.a, &name, &c.serial, &c.position, &c.elements);
      c.type = kTypes[sub];
      c.b = value;
      c.field = object_name(name, c.a);
      return true;
    }
    case EXE_EV_GROUP: {  // groups: the object is the group
      if (!on(0x20) || !object || !svc().group_info) return false;
      const char *name = nullptr;
      svc().group_info(object, &c.a, &name, &c.serial);
      c.type = sub == 0 ? 22 : sub == 1 ? 23 : 24;
      c.field = object_name(name, c.a);
      return true;
    }
    case EXE_EV_FUNCTION:  // installed functions and procedures
      if (!on(0x8)) return false;
      return choose_function(sub, object, c);
    case EXE_EV_DBI:  // database interface
    case EXE_EV_TM:  // transaction manager
      // Both classes work alike: sub 1 starts and pushes its name, sub 3 ends and pops it, and the
      // others carry their own text.
      if (!on(cls == EXE_EV_DBI ? 0x2 : 0x800)) return false;
      if (sub == 1) {
        c.type = cls == EXE_EV_DBI ? 3 : 45;
        set_text(c, static_cast<const char *>(object));
        push_name(c.type, 0, c.text.c_str());
      } else if (sub == 3) {
        c.type = cls == EXE_EV_DBI ? 4 : 47;
        c.text = pop_name();
        c.has_text = true;
      } else {
        c.type = cls == EXE_EV_DBI ? (sub == 2 ? 5 : 6) : (sub == 2 ? 46 : 48);
        set_text(c, static_cast<const char *>(object));
      }
      return true;
    case EXE_EV_GRID:  // grids: the object is the grid's name
      if (!on(0x10) || sub < 0 || sub > 4) return false;
      c.type = 17 + sub;
      c.a = value;
      if (sub == 2 || sub == 3) c.b = value;
      c.field = object ? static_cast<const char *>(object) : "";
      return true;
    case EXE_EV_JAVA:  // Java
      if (!on(0x1000)) return false;
      c.type = sub >= 0 && sub <= 2 ? 41 + sub : 44;
      set_text(c, java_text(sub, object, value).c_str());
      return true;
    default: return false;
  }
}

// Turns a choice into a fixed-size event and hands it to the file, the ring or both. Longer names
// and texts are cut to the size of their arrays.
void record(const Choice &c) {
  State &s = st();
  const bool to_file = s.file && (s.flags & kToFile);
  if (!to_file && s.ring.empty()) return;
  trc_event e{};
  std::snprintf(e.field, sizeof e.field, "%s", c.field.c_str());
  e.position = c.position;
  e.elements = c.elements;
  e.time = std::time(nullptr);
  e.serial = c.serial;
  e.type = c.type;
  e.a = c.a;
  e.b = c.b;
  // -1 stands for no text, whereas an empty text has length 0.
  e.text_length = -1;
  if (c.has_text) {
    std::snprintf(e.text, sizeof e.text, "%s", c.text.c_str());
    // Masking comes before both outputs, so the file and the ring get the same masked text; the
    // length is taken afterwards because masking can change it.
    mask_secrets(e.text, sizeof e.text);
    e.text_length = static_cast<int>(std::strlen(e.text));
  }
  if (to_file) {
    write_line(s.file, e);
    // Flushed after each event, so the lines leave the C library's buffer even if the program ends
    // abruptly.
    std::fflush(s.file);
  }
  if (!s.ring.empty()) {
    s.ring[size_t(s.next)] = e;
    // next is the slot to write, so in a full ring it also points at the oldest event. With 3
    // slots it goes from 2 back to 0, and used stays at 3.
    s.next = (s.next + 1) % static_cast<int>(s.ring.size());
    if (s.used < static_cast<int>(s.ring.size())) s.used++;
  }
}

}  // namespace

}  // namespace fw::trace

using namespace fw::trace;

extern "C" {

// Exchanges the hook that trc_hook passes events to and returns the former one, so a hook can be
// put behind the trace or taken out without touching exe_event_hook.
trc_next_fn trc_chain(trc_next_fn next) {
  trc_next_fn old = st().pass_on;
  st().pass_on = next;
  return old;
}

// Records the event if wanted, then hands it to the next hook and returns that hook's answer, or 0
// when there is none. Classes of 0 or below are passed on without being recorded.
int trc_hook(int cls, int sub, void *object, int value) {
  State &s = st();
  if (cls > 0) {
    int busy = svc().busy ? svc().busy() : 0;
    // With no busy bits every event is a candidate. Otherwise bit 0x1 needs kEditor or bit 0x20
    // needs kDebugger: busy 0x21 with just kEditor set still records.
    bool wanted = !busy || ((busy & 0x1) && (s.flags & kEditor)) || ((busy & 0x20) && (s.flags & kDebugger));
    Choice c;
    if (wanted) {
      // An exception here costs this one event; it must not reach the code that raised the event.
      try {
        if (choose(cls, sub, object, value, c)) record(c);
      } catch (...) {
      }
    }
    // With this bit set the next hook does not see the event, whether it was recorded or not.
    if (busy & 0x20) return 0;
  }
  return s.pass_on ? s.pass_on(cls, sub, object, value) : 0;
}

}  // extern "C"
