// The trace's event recorder: the event hook, the lines it writes to the
// trace file and the ring, and the masking of secrets in what it records.
#include <cctype>
#include <cstring>
#include <string>

#include "foundation/hooks/events.h"
#include "foundation/trace_internal.h"

namespace fw::trace {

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

namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool keyword_at(const char *text, size_t i, const char *word) {
  size_t n = std::strlen(word);
  if (i > 0 && is_word_char(text[i - 1])) return false;
  for (size_t k = 0; k < n; ++k)
    if (std::toupper(static_cast<unsigned char>(text[i + k])) != word[k]) return false;
  return !is_word_char(text[i + n]);
}

}  // namespace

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
    if (k + 2 <= len && (text[k] == 'B' || text[k] == 'b') && (text[k + 1] == 'Y' || text[k + 1] == 'y') &&
        (k + 2 == len || text[k + 2] == ' ')) {
      k += 2;
      while (k < len && text[k] == ' ') ++k;
    }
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
          end = len;
          break;
        }
        end = size_t(c - text) + 1;
        if (q == '{' || text[end] != q) break;
        ++end;  // a doubled quote stays inside the value
      }
    } else {
      while (end < len && text[end] != ' ' && text[end] != ';' && text[end] != ',' && text[end] != ')') ++end;
    }
    out += "****";
    i = end;
  }
  std::snprintf(text, capacity, "%s", out.c_str());
}

namespace {

// ---- lines ----

const char *key_name(int key, char *buf) {
  if (svc().key_name)
    if (const char *n = svc().key_name(key)) return n;
  if (key == ' ') return "\" \"";
  if (key > ' ' && key < 127) {
    buf[0] = static_cast<char>(key);
    buf[1] = '\0';
    return buf;
  }
  static const char *const kInternal[] = {"ABORT", "FORM_GONE", "JCTL", "HARD_HELP", "HARD_ITSEL",
                                          "POPUP_MENU", "MOUS_CONTINUE", "", "", "ACTIVATE"};
  if (key >= 4097 && key <= 4106 && kInternal[key - 4097][0]) return kInternal[key - 4097];
  std::snprintf(buf, 16, "key 0x%04X", key & 0xFFFF);
  return buf;
}

// The window serial of the top screen, 0 when there is none.
int current_serial() {
  int serial = 0;
  const char *name = nullptr;
  return svc().stack_screen && svc().stack_screen(0, &serial, &name) ? serial : 0;
}

// The name of the screen or local data block with a serial; null when none
// has it or it has no name.
const char *screen_name(int serial, bool *is_ldb) {
  *is_ldb = false;
  int s = 0;
  const char *name = nullptr;
  for (int i = 0; svc().stack_screen && svc().stack_screen(i, &s, &name); ++i)
    if (s == serial) return name;
  int state = 0;
  for (int i = 0; svc().data_block && svc().data_block(i, &s, &name, &state); ++i)
    if (s == serial) {
      *is_ldb = true;
      return name;
    }
  return nullptr;
}

std::string trace_line(const trc_event &e) {
  char buf[300];
  struct tm tmv {};
  localtime_r(&e.time, &tmv);
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  std::string line = buf;
  pad_to(line, 10);
  line += e.type > 0 && e.type <= 56 ? kTypeNames[e.type] : "";
  pad_to(line, 29);
  if (e.serial) {
    bool ldb = false;
    const char *found = screen_name(e.serial, &ldb);
    if (found) {
      std::string name = found;
      if (name.size() > 256) name = "..." + name.substr(name.size() - 256);
      line += std::string(ldb ? "ldb " : "") + "form " + name + "  ";
    } else {
      std::snprintf(buf, sizeof buf, "form #%d  ", e.serial);
      line += buf;
    }
  }
  const char *text = e.text_length >= 0 ? e.text : nullptr;
  if (e.type >= 7 && e.type <= 13) {
    line += e.field;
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
    text = nullptr;
  }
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
    s.names.clear();
    s.names_disabled = true;
  }
}

std::string pop_name() {
  State &s = st();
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

void set_text(Choice &c, const char *t) {
  c.text = t ? t : "";
  c.has_text = true;
}

std::string object_name(const char *name, int number) {
  if (name && *name) return name;
  return "#" + std::to_string(number);
}

bool choose(int cls, int sub, void *object, int value, Choice &c) {
  const unsigned f = st().flags;
  auto on = [&](unsigned bit) { return (f & bit) != 0; };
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
    case EXE_EV_REPORT:  // report writer
      if (!on(0x200) || sub < 0 || sub > 7) return false;
      c.type = 49 + sub;
      if (sub == 6) push_name(55, value, static_cast<const char *>(object));
      if (sub == 7) c.text = pop_name(), c.has_text = true;
      else if (object && sub != 2) set_text(c, static_cast<const char *>(object));
      return true;
    case EXE_EV_KEY:  // keys
      if (!on(0x80) || sub != 0) return false;
      c.type = 35;
      c.a = value;
      return true;
    case EXE_EV_FIELD: {  // fields: the object is the element
      static const int kTypes[] = {7, 8, 9, 0, 10, 11, 12, 13};
      if (!on(0x4) || sub < 0 || sub > 7 || !kTypes[sub] || !object) return false;
      if (!svc().element_info) return false;
      const char *name = nullptr;
      svc().element_info(object, &c.a, &name, &c.serial);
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
    case EXE_EV_FUNCTION:  // functions
      if (!on(0x8)) return false;
      if (sub == EXE_EV_FUNCTION_START) {
        c.type = 14;
        c.b = value;
        set_text(c, static_cast<const char *>(object));
        push_name(14, value, c.text.c_str());
        return true;
      }
      if (sub == EXE_EV_FUNCTION_END) {
        c.type = 15;
        c.text = pop_name() + "  returned " + std::to_string(value);
        c.has_text = true;
        return true;
      }
      if (sub == EXE_EV_FUNCTION_ARGS && on(kParms)) {
        c.type = 16;
        set_text(c, static_cast<const char *>(object));
        return true;
      }
      return false;
    case EXE_EV_DBI:  // database interface
    case EXE_EV_TM:  // transaction manager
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
      set_text(c, static_cast<const char *>(object));
      return true;
    default: return false;
  }
}


void record(const Choice &c) {
  State &s = st();
  const bool to_file = s.file && (s.flags & kToFile);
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
    mask_secrets(e.text, sizeof e.text);
    e.text_length = static_cast<int>(std::strlen(e.text));
  }
  if (to_file) {
    write_line(s.file, e);
    std::fflush(s.file);
  }
  if (!s.ring.empty()) {
    s.ring[size_t(s.next)] = e;
    s.next = (s.next + 1) % static_cast<int>(s.ring.size());
    if (s.used < static_cast<int>(s.ring.size())) s.used++;
  }
}

}  // namespace

void pad_to(std::string &line, size_t column) {
  while (line.size() < column) line += ' ';
}

void write_line(FILE *f, const trc_event &e) { std::fprintf(f, "%s\n", trace_line(e).c_str()); }

}  // namespace fw::trace

using namespace fw::trace;

extern "C" {

trc_next_fn trc_chain(trc_next_fn next) {
  trc_next_fn old = st().pass_on;
  st().pass_on = next;
  return old;
}

int trc_hook(int cls, int sub, void *object, int value) {
  State &s = st();
  if (cls > 0) {
    int busy = svc().busy ? svc().busy() : 0;
    bool wanted = !busy || ((busy & 0x1) && (s.flags & kEditor)) || ((busy & 0x20) && (s.flags & kDebugger));
    Choice c;
    if (wanted) {
      try {
        if (choose(cls, sub, object, value, c)) record(c);
      } catch (...) {
      }
    }
    if (busy & 0x20) return 0;
  }
  return s.pass_on ? s.pass_on(cls, sub, object, value) : 0;
}

}  // extern "C"
