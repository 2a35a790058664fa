// Trace: the option language of sm_trace, the event hook that records into
// the trace file and the ring, and the state dump.
//
// Trace files and dumps are created readable by the user only, and every
// recorded text has its password and secret values masked first.
#include "foundation/trace.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "executive/executive.h"
#include "executive/local_data_blocks.h"
#include "executive/window_stack.h"
#include "foundation/datetime.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "screen/objects.h"

namespace fw::trace {
namespace {

// The thirteen low categories and kToFile are on; appending, parms, editor and debugger are off. A
// file name is therefore all that is needed to start a trace.
constexpr unsigned kInitialFlags = 0x801FFF;
constexpr unsigned kCategories = 0x71FFF;    // what "none" clears and what makes the trace record
constexpr unsigned kCategoryBits = 0xFFFFF;  // the category part of an option's flags
// Both lie above the category bits, so switching categories never changes them.
constexpr unsigned kAppend = 0x400000, kToFile = 0x800000;
// These two describe an option's grammar and occur in the option table only; apply() strips them
// off with kCategoryBits before it changes the state.
constexpr unsigned kNoAllowed = 0x100000, kNeedsValue = 0x200000;
// kParms is not part of kCategories: it survives "none", and on its own it does not make the trace
// record.
constexpr unsigned kEditor = 0x20000, kDebugger = 0x10000, kParms = 0x80000;

enum Action { CATEGORY, APPEND, OVERWRITE, DUMP, DUMPFILE, FRAMES, TRACE, TRACEFILE, NONE };
struct Option {
  const char *name;
  Action action;
  // Category bits mixed with grammar bits. For parms, 0x180000 is kNoAllowed plus kParms; core
  // sets what all sets except dbi, tm and rw.
  unsigned flags;
};
// Sorted by name for the bisection.
const Option kOptions[] = {
    {"all", CATEGORY, 0x101FFF},   {"append", APPEND, 0},          {"core", CATEGORY, 0x1015FD},
    {"cstr", CATEGORY, 0x100001},  {"dbi", CATEGORY, 0x100002},    {"debugger", CATEGORY, 0x110000},
    {"dump", DUMP, 0},             {"dumpfile", DUMPFILE, 0x200000}, {"editor", CATEGORY, 0x120000},
    {"field", CATEGORY, 0x100004}, {"frames", FRAMES, 0x200000},   {"function", CATEGORY, 0x100008},
    {"grid", CATEGORY, 0x100010},  {"group", CATEGORY, 0x100020},  {"importer", CATEGORY, 0x140000},
    {"java", CATEGORY, 0x101000},  {"key", CATEGORY, 0x100080},    {"ldb", CATEGORY, 0x100100},
    {"none", NONE, 0x71FFF},       {"overwrite", OVERWRITE, 0},    {"parms", CATEGORY, 0x180000},
    {"rw", CATEGORY, 0x100200},    {"screen", CATEGORY, 0x100400}, {"tm", CATEGORY, 0x100800},
    {"trace", TRACE, 0x100000},    {"tracefile", TRACEFILE, 0x200000}, {"vorl", CATEGORY, 0x100040},
};

// The index is the event type. choose() computes some types by adding the sub code to the first of
// a run (17 for grids, 41 for Java, 49 for the report writer), so a name put in the middle would
// shift every label after it.
const char *const kTypeNames[57] = {
    "", "ctrl string start", "ctrl string end", "DBi start", "DBi end", "DBi error", "DBi warning",
    "field entry", "field exit", "field validation", "card entry", "card exit", "card expose",
    "card hide", "proc start", "proc end", "  parms", "grid entry", "grid exit", "grid row entry",
    "grid row exit", "grid validation", "group entry", "group exit", "group validation",
    "screen VORL", "field VORL", "file VORL", "grid VORL", "VORL proc start", "VORL proc end", "VORL",
    "VORL proc name", "screen VORL info", "file VORL info", "getkey", "sm_allget", "sm_ldb_init",
    "sm_lstore", "screen entry", "screen exit", "Java entry", "Java return", "Java hook entry",
    "Java hook return", "TM start", "TM error", "TM end", "TM warning", "RW init", "RW exit",
    "RW rpt load", "RW rpt unload", "RW outfile", "RW output", "RW object begin", "RW object end"};

// A begun event that waits for its end. The type picks the label in the dump, and the text is
// handed to the end event's line.
struct NameEntry {
  int type;
  int value;
  std::string text;
};

// Everything the trace remembers between calls. The file belongs to this record, but assigning a
// new State does not close it, so whoever replaces the record has to close it first.
struct State {
  unsigned flags = kInitialFlags;
  FILE *file = nullptr;              // the trace file
  std::string dump_name;             // empty: none
  std::vector<trc_event> ring;       // empty: no ring
  // The number of filled slots and the slot to write next. The oldest entry is at (next - used +
  // size) % size.
  int used = 0, next = 0;
  std::vector<NameEntry> names;      // the name stack
  // Once set it stays set until reset().
  bool names_disabled = false;
  // True while the trace itself sits on exe_event_hook.
  bool installed = false;
  trc_next_fn pass_on = nullptr;     // the hook the trace replaced
};
// Built on first use, so an event raised during static initialization still finds a complete
// state.
State &st() {
  static State s;
  return s;
}

scr_record *default_current() { return exe_current_screen(); }
scr_record *default_blocks() { return ldb_head(); }
int default_busy() { return sm_inquire(I_INXFORM); }
// The links to the rest of the program, kept as replaceable functions. Callers change them through
// services(), and reset() puts these defaults back.
Services &svc() {
  static Services s{default_current, default_blocks, default_busy, nullptr};
  return s;
}

const char *kDateFormat = "n%4y/%0m/%0d %0h:%0M:%0s";

// ---- secrets ----

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Matches a whole word in any case; the word itself must be given in capitals. The caller makes
// sure that it fits in the text, so the character read behind it is at worst the terminator, which
// is not a word character.
bool keyword_at(const char *text, size_t i, const char *word) {
  size_t n = std::strlen(word);
  if (i > 0 && is_word_char(text[i - 1])) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
  return !is_word_char(text[i + n]);
}

}  // namespace

// Rebuilds the text in a string and writes it back in place. After a keyword and its separators
// the value is replaced by four stars: PWD=abc;X=1 becomes PWD=****;X=1. The capacity includes the
// terminator.
void mask_secrets(char *text, size_t capacity) {
  static const char *const kWords[] = {"PASSWORD", "PASSWD", "PWD", "SECRET", "AUTHENTICATION"};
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
    // PASSWORD BY abc keeps the BY and masks abc. BY counts only as a word of its own, so a value
    // such as bypass is not taken for it.
    if (k + 2 <= len && (text[k] == 'B' || text[k] == 'b') && (text[k + 1] == 'Y' || text[k + 1] == 'y') &&
        (k + 2 == len || text[k + 2] == ' ')) {
      k += 2;
      while (k < len && text[k] == ' ') ++k;
    }
    // With no separator or nothing after it there is no value. Scanning goes on right behind the
    // keyword, and the separators are then copied like other text.
    if (k == j || k >= len) {
      i = j;
      continue;
    }
    out.append(text + j, k - j);
    size_t end = k;
    char q = text[k];
    if (q == '\'' || q == '"' || q == '`' || q == '{') {
      char close = q == '{' ? '}' : q;
      // The quotes belong to the masked part, so the search for the closing one starts behind the
      // opening one.
      end = k + 1;
      for (;;) {
        const char *c = std::strchr(text + end, close);
        // A quote that is never closed masks everything up to the end of the text.
        if (!c) {
          end = len;
          break;
        }
        end = size_t(c - text) + 1;
        // In 'a''b' the first closing quote is followed by another, so the value goes on behind
        // the pair. Braces are not doubled and end at the first closing one.
        if (q == '{' || text[end] != q) break;
        ++end;  // a doubled quote stays inside the value
      }
    } else {
      while (end < len && text[end] != ' ' && text[end] != ';' && text[end] != ',' && text[end] != ')') ++end;
    }
    // The number of stars is fixed, so the line does not tell how long the value was.
    out += "****";
    i = end;
  }
  // Masking a value of fewer than four characters makes the text longer, so the result may be cut
  // to capacity - 1 characters.
  std::snprintf(text, capacity, "%s", out.c_str());
}

namespace {

// ---- lines ----

const char *key_name(int key, char *buf) {
  if (svc().key_name)
    if (const char *n = svc().key_name(key)) return n;
  // Quoted because trace_line() strips blanks from the end of a line that has no text, which would
  // remove a bare blank.
  if (key == ' ') return "\" \"";
  if (key > ' ' && key < 127) {
    buf[0] = static_cast<char>(key);
    buf[1] = '\0';
    return buf;
  }
  static const char *const kInternal[] = {"ABORT", "FORM_GONE", "JCTL", "HARD_HELP", "HARD_ITSEL",
                                          "POPUP_MENU", "MOUS_CONTINUE", "", "", "ACTIVATE"};
  // Keys 4097 to 4106 map to entries 0 to 9. An empty entry falls through to the number, so 4104
  // becomes key 0x1008.
  if (key >= 4097 && key <= 4106 && kInternal[key - 4097][0]) return kInternal[key - 4097];
  std::snprintf(buf, 16, "key 0x%04X", key & 0xFFFF);
  return buf;
}

// Looks through the window stack first and then through the data blocks. An event keeps a serial
// and not a pointer, so a form that has closed before the ring is dumped is simply not found.
scr_record *screen_of_serial(int serial, bool *is_ldb) {
  *is_ldb = false;
  for (scr_record *s = svc().current_screen(); s; s = s->next)
    if (s->serial == serial) return s;
  for (scr_record *s = svc().ldb_head(); s; s = s->next)
    if (s->serial == serial) {
      *is_ldb = true;
      return s;
    }
  return nullptr;
}

void pad_to(std::string &line, size_t column) {
  while (line.size() < column) line += ' ';
}

// Builds a line in fixed columns: the time from 0, the label from 10 and the details from 29. A
// screen entry reads 12:30:05  screen entry       form popup  second. Names are looked up now and
// not when the event happened, which matters for entries dumped from the ring.
std::string trace_line(const trc_event &e) {
  char buf[300];
  struct tm tmv {};
  localtime_r(&e.time, &tmv);
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  std::string line = buf;
  pad_to(line, 10);
  line += e.type > 0 && e.type <= 56 ? kTypeNames[e.type] : "";
  pad_to(line, 29);
  // Serial 0 means that no form was known, and the line leaves it out.
  if (e.serial) {
    bool ldb = false;
    scr_record *s = screen_of_serial(e.serial, &ldb);
    if (s && s->name) {
      std::string name = s->name;
      // A long name keeps its last 256 characters, behind three dots.
      if (name.size() > 256) name = "..." + name.substr(name.size() - 256);
      line += std::string(ldb ? "ldb " : "") + "form " + name + "  ";
    } else {
      std::snprintf(buf, sizeof buf, "form #%d  ", e.serial);
      line += buf;
    }
  }
  // A length of -1 marks an event without text, which is not the same as an empty text.
  const char *text = e.text_length >= 0 ? e.text : nullptr;
  if (e.type >= 7 && e.type <= 13) {
    line += e.field;
    // Occurrence 1 goes unmentioned, as does 0.
    if (e.b > 0 && e.b != 1) {
      std::snprintf(buf, sizeof buf, "  occ %d", e.b);
      line += buf;
    }
    line += "  ";
  } else if ((e.type >= 17 && e.type <= 21) || (e.type >= 22 && e.type <= 24)) {
    line += e.field;
    if (e.type >= 19 && e.type <= 20 && e.b) {
      std::snprintf(buf, sizeof buf, "  row %d", e.b);
      line += buf;
    }
    line += "  ";
  } else if (e.type == 31) {
    std::snprintf(buf, sizeof buf, "line %d  ", e.a);
    line += buf;
  } else if (e.type == 35) {
    char kb[20];
    line += key_name(e.a, kb);
    // The key's name takes the place of a text.
    text = nullptr;
  }
  // Without a text the blanks left by the padding and the separators are trimmed.
  if (text) line += text;
  else while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// ---- the name stack ----

void push_name(int type, int value, const char *text) {
  State &s = st();
  if (s.names_disabled) return;
  try {
    if (s.names.size() == s.names.capacity()) s.names.reserve(s.names.size() + 10);
    s.names.push_back({type, value, std::string(text ? text : "").substr(0, 256)});
  } catch (...) {
    // Out of memory. With one entry missing, later ends would take the wrong names, so the stack
    // is given up altogether and ends then show an empty name.
    s.names.clear();
    s.names_disabled = true;
  }
}

std::string pop_name() {
  State &s = st();
  // Happens when the trace was started between a begin and its end.
  if (s.names.empty()) return "";
  std::string t = s.names.back().text;
  s.names.pop_back();
  return t;
}

// ---- recording ----

struct Choice {
  int type = 0;
  int a = 0, b = 0;
  std::string text;
  bool has_text = false;
  std::string field;
  int serial = 0;
};

// A null text is recorded as an empty one, so the line still counts as having a text.
void set_text(Choice &c, const char *t) {
  c.text = t ? t : "";
  c.has_text = true;
}

// An object without a name is shown by its number, such as #4.
std::string object_name(void *object, int number) {
  const char *n = object ? obj_name(object) : nullptr;
  if (n && *n) return n;
  return "#" + std::to_string(number);
}

// Turns an event's class and sub code into a line type and its details; false means that nothing
// is recorded. The class decides what object points to (a text, an element, a group), so a caller
// that mixes them up gets a wrong cast. It also keeps the name stack: starts push and ends pop, so
// each recorded end must follow its start.
bool choose(int cls, int sub, void *object, int value, Choice &c) {
  const unsigned f = st().flags;
  auto on = [&](unsigned bit) { return (f & bit) != 0; };
  scr_record *cur = svc().current_screen();
  // The form on top is the default; fields and groups replace it below with the form they belong
  // to.
  c.serial = cur ? cur->serial : 0;
  switch (cls) {
    case 1:  // screen
      if (!on(0x400)) return false;
      c.type = sub == 0 ? 39 : 40;
      if (sub == 0) set_text(c, static_cast<const char *>(object));
      return true;
    case 2:  // local data blocks
      if (!on(0x100)) return false;
      c.type = sub == 0 ? 36 : sub == 5 ? 37 : 38;
      return true;
    case 3:  // control strings
      if (!on(0x1)) return false;
      if (sub == 0) {
        c.type = 1;
        set_text(c, static_cast<const char *>(object));
        push_name(1, 0, c.text.c_str());
      } else {
        c.type = 2;
        // Control strings nest, so the newest name on the stack is the one that ends here.
        c.text = pop_name();
        c.has_text = true;
      }
      return true;
    case 4:  // scripts
      if (!on(0x40)) return false;
      switch (sub) {
        case 0: c.type = 25; return true;
        case 1: c.type = 26; c.a = value; return true;
        case 2: c.type = 27; set_text(c, static_cast<const char *>(object)); return true;
        case 4: c.type = 28; c.a = value; return true;
        case 10: c.type = 29; set_text(c, static_cast<const char *>(object)); push_name(29, 0, c.text.c_str()); return true;
        case 11: c.type = 30; c.text = pop_name(); c.has_text = true; return true;
        case 12: {
          c.type = 31;
          c.a = value;
          std::string t, in = object ? static_cast<const char *>(object) : "";
          // Runs of blanks shrink to one, so "a   =  b" is recorded as "a = b".
          for (char ch : in)
            if (!(ch == ' ' && !t.empty() && t.back() == ' ')) t += ch;
          set_text(c, t.c_str());
          return true;
        }
        case 13: c.type = 32; set_text(c, static_cast<const char *>(object)); return true;
        case 20: c.type = 33; return true;
        case 23: c.type = 34; set_text(c, static_cast<const char *>(object)); return true;
        default: return false;
      }
    case 5:  // report writer
      // The range check keeps the computed type within 49 to 56, the last label in the table.
      if (!on(0x200) || sub < 0 || sub > 7) return false;
      c.type = 49 + sub;
      if (sub == 6) push_name(55, value, static_cast<const char *>(object));
      if (sub == 7) c.text = pop_name(), c.has_text = true;
      else if (object && sub != 2) set_text(c, static_cast<const char *>(object));
      return true;
    case 6:  // keys
      if (!on(0x80) || sub != 0) return false;
      c.type = 35;
      c.a = value;
      return true;
    case 7: {  // fields: the object is the element
      // Sub codes as indexes to event types; the 0 marks sub code 3 as not recorded.
      static const int kTypes[] = {7, 8, 9, 0, 10, 11, 12, 13};
      if (!on(0x4) || sub < 0 || sub > 7 || !kTypes[sub] || !object) return false;
      auto *e = static_cast<fld_element *>(object);
      c.type = kTypes[sub];
      c.a = e->number;
      c.b = value;
      c.field = object_name(e->field, e->number);
      c.serial = e->field->screen ? e->field->screen->serial : 0;
      return true;
    }
    case 8: {  // groups: the object is the group
      if (!on(0x20) || !object) return false;
      auto *g = static_cast<grp_record *>(object);
      c.type = sub == 0 ? 22 : sub == 1 ? 23 : 24;
      c.a = g->index;
      c.field = object_name(g, g->index);
      c.serial = g->screen ? g->screen->serial : 0;
      return true;
    }
    case 9:  // functions
      if (!on(0x8)) return false;
      if (sub == 3) {
        c.type = 14;
        c.b = value;
        set_text(c, static_cast<const char *>(object));
        push_name(14, value, c.text.c_str());
        return true;
      }
      if (sub == 4) {
        c.type = 15;
        // Gives a text such as: check  returned 0.
        c.text = pop_name() + "  returned " + std::to_string(value);
        c.has_text = true;
        return true;
      }
      // Arguments need the parms option in addition to the function category.
      if (sub == 6 && on(kParms)) {
        c.type = 16;
        set_text(c, static_cast<const char *>(object));
        return true;
      }
      return false;
    case 10:  // database interface
    case 11:  // transaction manager
      // Both classes use the same sub codes: 1 starts, 3 ends, 2 is an error and the rest are
      // warnings. Only the category bit and the line types differ.
      if (!on(cls == 10 ? 0x2 : 0x800)) return false;
      if (sub == 1) {
        c.type = cls == 10 ? 3 : 45;
        set_text(c, static_cast<const char *>(object));
        push_name(c.type, 0, c.text.c_str());
      } else if (sub == 3) {
        c.type = cls == 10 ? 4 : 47;
        c.text = pop_name();
        c.has_text = true;
      } else {
        c.type = cls == 10 ? (sub == 2 ? 5 : 6) : (sub == 2 ? 46 : 48);
        set_text(c, static_cast<const char *>(object));
      }
      return true;
    case 12:  // grids: the object is the grid's name
      if (!on(0x10) || sub < 0 || sub > 4) return false;
      c.type = 17 + sub;
      c.a = value;
      // Only row entry and row exit, types 19 and 20, carry a row, which matches what trace_line()
      // prints.
      if (sub == 2 || sub == 3) c.b = value;
      c.field = object ? static_cast<const char *>(object) : "";
      return true;
    case 13:  // Java
      if (!on(0x1000)) return false;
      c.type = sub >= 0 && sub <= 2 ? 41 + sub : 44;
      set_text(c, static_cast<const char *>(object));
      return true;
    default: return false;
  }
}

void write_line(FILE *f, const trc_event &e) { std::fprintf(f, "%s\n", trace_line(e).c_str()); }

// Stores one event in the file, the ring or both. Each gets the same entry, so a line dumped later
// has the text that the file got.
void record(const Choice &c) {
  State &s = st();
  const bool to_file = s.file && (s.flags & kToFile);
  // With nowhere to write, the event is dropped before any copying. The name stack has already
  // been updated by then.
  if (!to_file && s.ring.empty()) return;
  trc_event e{};
  std::snprintf(e.field, sizeof e.field, "%s", c.field.c_str());
  e.time = std::time(nullptr);
  e.serial = c.serial;
  e.type = c.type;
  e.a = c.a;
  e.b = c.b;
  e.text_length = -1;
  if (c.has_text) {
    std::snprintf(e.text, sizeof e.text, "%s", c.text.c_str());
    // Works on the event's own copy, before either the file or the ring receives it, and leaves
    // the caller's text alone. The length is measured afterwards because masking can change it.
    mask_secrets(e.text, sizeof e.text);
    e.text_length = static_cast<int>(std::strlen(e.text));
  }
  if (to_file) {
    write_line(s.file, e);
    // Makes each line reach the file at once, so the trace is complete up to the last event if the
    // program dies.
    std::fflush(s.file);
  }
  if (!s.ring.empty()) {
    s.ring[size_t(s.next)] = e;
    // In a full ring the next slot is the oldest entry, which the new event overwrites; used then
    // stays at the size.
    s.next = (s.next + 1) % static_cast<int>(s.ring.size());
    if (s.used < static_cast<int>(s.ring.size())) s.used++;
  }
}

// ---- options ----

void update_install() {
  State &s = st();
  bool want = (s.flags & kCategories) && ((s.file && (s.flags & kToFile)) || !s.ring.empty());
  // Without this test a second install would store trc_hook as its own successor, and the next
  // event would recurse without end.
  if (want == s.installed) return;
  if (want) {
    s.pass_on = exe_event_hook;
    exe_event_hook = trc_hook;
  } else {
    exe_event_hook = s.pass_on;
    s.pass_on = nullptr;
  }
  s.installed = want;
}

// Changes the number of ring entries and keeps the newest that fit. Growing from 2 to 5 with next
// at 1 finds the oldest in slot 1, copies slots 1 and 0 to the front and leaves used and next at
// 2. A size of 0 frees the ring.
int resize_ring(int n) {
  State &s = st();
  int size = static_cast<int>(s.ring.size());
  if (n == size) return 0;
  if (n <= 0) {
    s.ring.clear();
    s.ring.shrink_to_fit();
    s.used = s.next = 0;
    return 0;
  }
  // Filled on the side, so that a lack of memory leaves the old ring as it was.
  std::vector<trc_event> fresh;
  try {
    fresh.assign(size_t(n), trc_event{});
  } catch (...) {
    return SM_MALLOC;
  }
  int keep = s.used < n ? s.used : n;
  // The test for size avoids a division by zero when there was no ring; nothing is copied then.
  int oldest = size ? (s.next - s.used + size) % size : 0;
  for (int k = 0; k < keep; ++k) fresh[size_t(k)] = s.ring[size_t((oldest + s.used - keep + k) % size)];
  s.ring.swap(fresh);
  s.used = keep;
  // When the new ring is full this wraps to 0, the slot of its oldest entry.
  s.next = keep % n;
  return 0;
}

int write_dump();

// Reads an option's value: a quoted text or a run up to the next blank.
int read_value(const char *&p, std::string &out) {
  out.clear();
  if (*p == '"' || *p == '\'' || *p == '`') {
    // There is no way to write the quote itself inside the value; a text that contains one kind
    // has to use another.
    const char *close = std::strchr(p + 1, *p);
    if (!close) return TRC_SM_QUOTE;
    out.assign(p + 1, close);
    p = close + 1;
    // Only a blank or the end may follow the closing quote.
    if (*p && *p != ' ') return TRC_SM_SYNTAX;
  } else {
    while (*p && *p != ' ') out += *p++;
  }
  if (out.size() > 260) return TRC_SM_SYNTAX;
  return 0;
}

// Closes the current file and opens the named one; an empty name only closes. The old file is gone
// even if the new one cannot be opened.
int open_trace_file(const std::string &name) {
  State &s = st();
  if (s.file) rt_fclose(s.file);
  s.file = nullptr;
  if (name.empty()) return 0;
  // The append flag is read at this moment, so "append" has to stand before "tracefile=" in the
  // setting to have an effect on it.
  s.file = rt_fopen_private(name.c_str(), (s.flags & kAppend) ? 1 : 0);
  if (!s.file) return TRC_SM_NOFILE;
  const char *when = sm_sdtime(kDateFormat);
  std::fprintf(s.file, "sm_trace(TRACE) to file %s called %s\n\n", name.c_str(), when ? when : "");
  std::fflush(s.file);
  return 0;
}

// Carries out one option that parse() has already checked: negated is set only for options that
// allow it, and value is filled only for those that need one.
int apply(const Option &o, bool negated, const std::string &value) {
  State &s = st();
  switch (o.action) {
    case CATEGORY:
      if (negated) s.flags &= ~(o.flags & kCategoryBits);
      else s.flags |= o.flags & kCategoryBits;
      return 0;
    case NONE: s.flags &= ~kCategories; return 0;
    case APPEND: s.flags |= kAppend; return 0;
    case OVERWRITE: s.flags &= ~kAppend; return 0;
    case TRACE:
      // Stops the writing but leaves the file open, so that "trace" can continue in it.
      if (negated) s.flags &= ~kToFile;
      else s.flags |= kToFile;
      return 0;
    case FRAMES: {
      if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return TRC_SM_NUMBER;
      long n = 0;
      for (char ch : value) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return TRC_SM_NUMBER;
        // Further digits are checked but no longer added, so n stays below ten million and cannot
        // overflow.
        if (n < 1000000) n = n * 10 + (ch - '0');
      }
      return resize_ring(static_cast<int>(n));
    }
    case DUMPFILE:
      s.dump_name = value;
      // A dump needs recorded events, so naming a dump file creates a ring of 500 entries unless
      // there is one already.
      if (!value.empty() && s.ring.empty()) return resize_ring(500);
      return 0;
    case TRACEFILE: return open_trace_file(value);
    case DUMP:
      // The ring is checked before the file name, so a bare dump reports the missing ring first.
      if (s.ring.empty()) return TRC_SM_NUMBER;
      if (s.dump_name.empty()) return TRC_SM_NOT_LOADED;
      return write_dump();
  }
  return 0;
}

// Finds a name only when it is spelled out in full, in small letters; an abbreviation gives null.
const Option *lookup(const std::string &word) {
  int lo = 0, hi = static_cast<int>(sizeof kOptions / sizeof kOptions[0]) - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int c = std::strcmp(word.c_str(), kOptions[mid].name);
    if (c == 0) return &kOptions[mid];
    if (c < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return nullptr;
}

// Applies the options from left to right as it reads them and stops at the first error. Options
// before the faulty one stay in force: "frames=2 dump" without a file name fails but leaves a ring
// of two.
int parse(const char *text) {
  const char *p = text ? text : "";
  while (*p == ' ') ++p;
  if (!*p) return TRC_SM_MISSARGS;
  while (*p) {
    std::string word;
    for (;;) {
      while (std::isalpha(static_cast<unsigned char>(*p))) {
        if (word.size() == 11) return TRC_SM_VERB_UNKNOWN;
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(*p++)));
      }
      if (word == "no" && *p == ' ') {  // "no field" is "nofield"
        while (*p == ' ') ++p;
        // Goes back to reading letters, which are added to the "no" already in the word.
        continue;
      }
      break;
    }
    if (*p && *p != '=' && *p != ' ') return TRC_SM_FORMAT;
    // An equals sign behind an option that takes no value also ends up here, on the next round,
    // when that option has already been applied.
    if (word.empty()) return TRC_SM_VERB_UNKNOWN;
    // The third letter is tested so that "none" is not read as "no" before "ne".
    bool negated = word.size() > 2 && word.compare(0, 2, "no") == 0 && word[2] != 'n';
    const Option *o = lookup(negated ? word.substr(2) : word);
    if (!o || (negated && !(o->flags & kNoAllowed))) return TRC_SM_VERB_UNKNOWN;
    std::string value;
    if (o->flags & kNeedsValue) {
      while (*p == ' ') ++p;
      if (*p != '=') return TRC_SM_EQUALS;
      ++p;
      while (*p == ' ') ++p;
      if (int rc = read_value(p, value)) return rc;
    }
    int rc = apply(*o, negated, value);
    // Runs even when the option failed, because a trace file that could not be opened has still
    // closed the one before it. The three options left out change neither the categories nor the
    // file or the ring.
    if (o->action != APPEND && o->action != OVERWRITE && o->action != DUMP) update_install();
    if (rc) return rc;
    while (*p == ' ') ++p;
  }
  return 0;
}

// ---- the dump ----

int write_dump() {
  State &s = st();
  FILE *f = rt_fopen_private(s.dump_name.c_str(), (s.flags & kAppend) ? 1 : 0);
  if (!f) return TRC_SM_NOFILE;
  const char *when = sm_sdtime(kDateFormat);
  std::fprintf(f, "sm_trace(DUMP) to file %s called %s\n\n", s.dump_name.c_str(), when ? when : "");
  if (scr_record *top = svc().current_screen()) {
    std::fprintf(f, "Form stack (top form first)\n\n");
    for (scr_record *w = top; w; w = w->next) std::fprintf(f, "form %s\n", w->name ? w->name : "");
    std::fprintf(f, "\n\n");
  }
  if (scr_record *b = svc().ldb_head()) {
    std::fprintf(f, "LDB's (last loaded first)\n\n");
    for (; b; b = b->next) {
      const bool active = b->sflags & 0x4000, read_only = b->sflags & 0x80000;
      // Read-only is told only for an active block; an inactive one shows just that.
      std::fprintf(f, "%s %s\n", active ? (read_only ? "readonly" : "ldb form") : "inactive",
                   b->name ? b->name : "");
    }
    std::fprintf(f, "\n\n");
  }
  if (!s.names.empty()) {
    std::fprintf(f, "Event stack (newest last)\n\n");
    // What is left on the stack are the events that have begun and not ended, the innermost last.
    for (const NameEntry &n : s.names) {
      std::string line = kTypeNames[n.type];
      pad_to(line, 19);
      line += n.text;
      while (n.text.empty() && !line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(f, "%s\n", line.c_str());
    }
    std::fprintf(f, "\n\n");
  }
  if (!s.ring.empty()) {
    std::fprintf(f, "Event trace (newest last)\n\n");
    int size = static_cast<int>(s.ring.size());
    int oldest = (s.next - s.used + size) % size;
    // Counts to used and not to size, so a ring that is only partly filled prints no blank
    // entries.
    for (int k = 0; k < s.used; ++k) write_line(f, s.ring[size_t((oldest + k) % size)]);
  }
  std::fprintf(f, "\n");
  // The error state has to be read before the file is closed.
  int rc = std::ferror(f) ? TRC_SM_FILEIO : 0;
  // Buffered text may reach the disk only now, so the close can be the first call to fail.
  if (rt_fclose(f) != 0) rc = TRC_SM_FILEIO;
  return rc;
}

}  // namespace

// Hands out the live record; a change takes effect from the next event on.
Services &services() { return svc(); }
unsigned flags() { return st().flags; }

// Takes the trace off the hook and closes its file before the state is replaced, since the saved
// hook and the file pointer are lost with the old state.
void reset() {
  State &s = st();
  if (s.installed) exe_event_hook = s.pass_on;
  if (s.file) rt_fclose(s.file);
  s = State{};
  svc() = Services{default_current, default_blocks, default_busy, nullptr};
}

}  // namespace fw::trace

using namespace fw::trace;

extern "C" {

// Memory may run out in the strings and vectors below. The exception is turned into a code here
// because C callers cannot handle it.
int sm_trace(const char *setting) {
  try {
    return parse(setting);
  } catch (...) {
    return SM_MALLOC;
  }
}

// Gives up the file, the dump name, the name stack and the ring, but keeps the flags, so a later
// "tracefile=" records the same categories.
int trace_close(void) {
  State &s = st();
  if (s.file) rt_fclose(s.file);
  s.file = nullptr;
  s.dump_name.clear();
  s.names.clear();
  s.names.shrink_to_fit();
  s.ring.clear();
  s.ring.shrink_to_fit();
  s.used = s.next = 0;
  // Comes last: with the file and the ring gone it takes the trace off the hook and puts back the
  // one that was there.
  update_install();
  return 0;
}

// Replaces the hook that the trace passes events on to and returns the former one. The trace
// itself keeps its place in front.
trc_next_fn trc_chain(trc_next_fn next) {
  trc_next_fn old = st().pass_on;
  st().pass_on = next;
  return old;
}

// Receives each event while the trace is installed, records it if wanted and then passes it on to
// the hook that was there before, whose result it returns.
int trc_hook(int cls, int sub, void *object, int value) {
  State &s = st();
  if (cls > 0) {
    int busy = svc().busy ? svc().busy() : 0;
    // While the busy service returns nonzero, an event is recorded only if bit 0x1 is set with the
    // editor option on, or bit 0x20 with the debugger option on.
    bool wanted = !busy || ((busy & 0x1) && (s.flags & kEditor)) || ((busy & 0x20) && (s.flags & kDebugger));
    Choice c;
    if (wanted) {
      try {
        if (choose(cls, sub, object, value, c)) record(c);
      } catch (...) {
      }
    }
    // With this bit set the event ends here, whether it was recorded or not, and the next hook
    // does not see it.
    if (busy & 0x20) return 0;
  }
  return s.pass_on ? s.pass_on(cls, sub, object, value) : 0;
}

}  // extern "C"
