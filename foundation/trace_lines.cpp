// The trace's lines: how one recorded event reads in the trace file and in
// the dump, with the names of event types, call kinds and keys.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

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

const char *call_kind_name(int kind) {
  // The default functions are hook kinds 100-106; the trace counts them 31-37.
  static const char *const kDefaults[] = {"DFLT_FIELD_FUNC",   "DFLT_SCREEN_FUNC", "DFLT_SCROLL_FUNC",
                                          "DFLT_GROUP_FUNC",   "DFLT_LDBSCRL_FUNC", "EXTERNAL_HELP_FUNC",
                                          "DFLT_WRAP_FUNC"};
  if (kind >= 100 && kind <= 106) kind -= 69;
  if (kind >= 31 && kind <= 37) return kDefaults[kind - 31];
  // The script language names kinds up to 30 (its statement names).
  const char *name = kind > 0 && kind <= 30 && svc().call_kind_name ? svc().call_kind_name(kind) : nullptr;
  return name ? name : "";
}

const char *key_name(int key, char *buf, size_t size) {
  if (svc().key_name)
    if (const char *n = svc().key_name(key); n && *n) return n;
  if (key == ' ') return "\" \"";
  // Keys the executive does not name (and every key while its slot is
  // empty) fall back to the names below.
  if (key > ' ' && key < 127) {
    std::snprintf(buf, size, "%c", key);
    return buf;
  }
  // The internal keys 4100-4106 and the presentation's event keys.
  static const char *const kInternal[] = {"FORM_GONE",  "JCTL",          "HARD_HELP", "HARD_ITSEL",
                                          "POPUP_MENU", "MOUS_CONTINUE", "ACTIVATE"};
  static const char *const kPresentation[] = {
      "PI_KEY_BEG_PACKET", "PI_KEY_END_PACKET",   "PI_KEY_SCROLL_FIELD",   "PI_KEY_GOTO_FIELD",
      "PI_KEY_GOTO_FORM",  "PI_KEY_NEXT_OCC",     "PI_KEY_PUT_FIELD",      "PI_KEY_BUTTON_PRESS",
      "PI_KEY_INS_PACKET", "PI_KEY_CTRL_STRING",  "PI_KEY_CLOSE_OPTMNU",   "PI_KEY_OVERWRITE_PACKET",
      "PI_KEY_LIST_SELECT", "PI_KEY_MENU_HELP_START", "PI_KEY_MENU_HELP_END", "PI_KEY_NULL",
      "PI_KEY_GRID_COL_CLICK", "PI_KEY_APP_FOCUS"};
  if (key >= 4100 && key <= 4106) return kInternal[key - 4100];
  if (key >= 0x1020 && key <= 0x1031) return kPresentation[key - 0x1020];
  std::snprintf(buf, size, "key 0x%04X", key & 0xFFFF);
  return buf;
}

namespace {

constexpr int kKeyMous = 294, kKeyMdbl = 305, kKeyActivate = 4106;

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

// The mouse action of a MOUS event: button 1's bits, else button 2's.
const char *mouse_action(int bits) {
  switch (bits & 0x38) {
    case 0: break;
    case 24: return "LeftClick";
    case 32: return "LeftRelease";
    default: return "LeftDrag";
  }
  switch (bits & 0x1C0) {
    case 0: return "";
    case 192: return "RightClick";
    case 256: return "RightRelease";
    default: return "RightDrag";
  }
}

// A key event: the field it concerns (MOUS, MDBL, ACTIVATE), then the
// mouse action or the key's name.
void key_part(std::string &line, const trc_event &e) {
  char buf[48];
  const int key = e.a;
  if ((key == kKeyMous || key == kKeyMdbl || key == kKeyActivate) && e.serial && e.position) {
    line += e.field;
    if (e.elements > 1) {
      std::snprintf(buf, sizeof buf, "[%d]", e.position);
      line += buf;
    }
    line += "  ";
  }
  if (key == kKeyMous) {
    line += "MOUS  ";
    if (e.b & 2) line += "Ctrl ";
    if (e.b & 1) line += "Shift ";
    line += mouse_action(e.b);
    return;
  }
  line += key_name(key, buf, sizeof buf);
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
    if (e.b > 0 && (e.elements > 1 || e.b != 1)) {
      std::snprintf(buf, sizeof buf, "  occ %d", e.b);
      line += buf;
    }
    line += "  ";
  } else if (e.type == 14 || e.type == 15) {
    if (const char *kind = call_kind_name(e.b); *kind) line += std::string(kind) + "  ";
  } else if (e.type >= 17 && e.type <= 24) {
    line += e.field;
    if (e.type >= 19 && e.type <= 20 && e.b) {
      std::snprintf(buf, sizeof buf, "  row %d", e.b);
      line += buf;
    }
    line += "  ";
  } else if (e.type == 31) {
    const char *kind = call_kind_name(e.b);
    std::snprintf(buf, sizeof buf, *kind ? "line %d  %s " : "line %d  ", e.a, kind);
    line += buf;
  } else if (e.type == 35) {
    key_part(line, e);
    text = nullptr;
  } else if (e.type == 55 || e.type == 56) {
    line += std::string(e.field) + "  ";
  }
  if (text) line += text;
  else while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

void pad_to(std::string &line, size_t column) {
  while (line.size() < column) line += ' ';
}

void write_line(FILE *f, const trc_event &e) { std::fprintf(f, "%s\n", trace_line(e).c_str()); }

}  // namespace fw::trace
