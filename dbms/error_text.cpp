// The text of the error box: the statement, then the engine's errors slot by
// slot, or the manager's own message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/dbm_state.h"
#include "foundation/messages.h"

using namespace fw::dbms;

namespace {

// Lines of at most `width` characters, broken after the last blank that
// fits (a word longer than the line is cut).
std::vector<std::string> break_lines(const std::string &text, size_t width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t rest = text.size() - at;
    if (rest <= width) {
      lines.push_back(text.substr(at));
      break;
    }
    size_t cut = text.rfind(' ', at + width);
    size_t len = cut != std::string::npos && cut > at ? cut - at : width;
    lines.push_back(text.substr(at, len));
    at += len;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

bool has_engine_error(int slot) {
  return dbm_var_int(DBM_VAR_ENGERRCODE, slot) != 0 || *dbm_var_text(DBM_VAR_ENGERRMSG, slot);
}

// An unset SQLSTATE counts as none.
bool has_sqlstate() {
  const char *st = dbm_var_text(DBM_VAR_ERRSQLSTATE, 1);
  return *st && std::strcmp(st, "00000") != 0;
}

}  // namespace

namespace fw::dbms {

bool error_box_text(int code, const std::string &statement, std::string &out) {
  try {
    const dbm_engine *e = state().current;
    const char *engine = e ? e->name : "UNDEFINED";
    out = "Error executing statement%N%N";
    out += statement;
    int last = 0;
    if (e)
      for (int slot = 1; slot <= std::min(e->err_slots, kMaxOccurrences); ++slot)
        if (has_engine_error(slot)) last = slot;
    char buf[64];
    if (last) {
      const bool states = has_sqlstate();
      const size_t width = states ? 41 : 50;
      const std::string indent(states ? 27 : 18, ' ');
      out += "%N%NReported by engine ";
      out += engine;
      out += states ? "%N%NError Number:   Sqlstate:   Error Message:%N"
                    : "%N%NError Number:   Error Message:%N";
      for (int slot = 1; slot <= last; ++slot) {
        std::snprintf(buf, sizeof buf, "%12ld      ", dbm_var_int(DBM_VAR_ENGERRCODE, slot));
        out += buf;
        if (states) {
          std::snprintf(buf, sizeof buf, "%s    ", dbm_var_text(DBM_VAR_ERRSQLSTATE, slot));
          out += buf;
        }
        auto lines = break_lines(dbm_var_text(DBM_VAR_ENGERRMSG, slot), width);
        for (size_t k = 0; k < lines.size(); ++k) {
          if (k) out += indent;
          out += lines[k];
          out += "%N";
        }
      }
    } else {
      out += "%N%NReported by database interface, engine ";
      out += engine;
      std::snprintf(buf, sizeof buf, "%%N%%NError Number:  %12u", unsigned(code));
      out += buf;
      out += "%N%NError Message: ";
      out += sm_msg_get(code);
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace fw::dbms
