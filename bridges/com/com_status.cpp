// The COM status and its error reporting.
#include "bridges/com/com_status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bridges/com/com_backend.h"
#include "bridges/com/com_state.h"
#include "bridges/com/object_api.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "foundation/registers.h"
#include "script/registry.h"
#include "script/vorl_call.h"

namespace {

constexpr int kCallTextSize = 512;
constexpr size_t kMaxHandlerName = 255;

fw::com::Status &status() { return fw::com::state().status; }

// The handler's call text: its name, the code in decimal and in hexadecimal,
// then the status text, escaped so that it stays one literal argument.
std::string handler_call(const std::string &name, int code, const std::string &text) {
  char prefix[kCallTextSize];
  int len = std::snprintf(prefix, sizeof prefix, "%s %d `0x%x` `", name.c_str(), code,
                          static_cast<unsigned>(code));
  if (len < 0 || len > kCallTextSize - 2) return {};
  char escaped[kCallTextSize];
  obj_escape_text(text.c_str(), escaped, kCallTextSize - 1 - len);
  return std::string(prefix) + escaped + "`";
}

// Calls the COM error handler; false when none could be found.
void call_handler(int code) {
  fw::com::Status &st = status();
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, st.handler.c_str());
  if (!row) return;
  std::string call = handler_call(st.handler, code, st.has_text ? st.text : "");
  if (call.empty()) return;
  if (row->implementation == REG_IMPL_NATIVE && row->function) {
    reg_func_entry entry = *row;
    entry.name = call.c_str();  // a control function reads its call text from the row
    reg_invoke(CONTROL_FUNC, &entry, 0, const_cast<char *>(call.c_str()));
    return;
  }
  vorl_value result{};
  result.kind = VORL_NO_EXPANSION;
  int rc = vorl_call_into(call.c_str(), &result, 0);
  calc_value_free(&result);
  if (rc != 0) {
    st.has_handler = false;
    st.handler.clear();
  }
}

// The message line's text: the catalog's format with its %x (the code) and
// %s (the text) filled in; no other directive is read.
std::string error_message(int code, const std::string &text) {
  const char *format = sm_msgfind(SM_COM_ERR_MESSAGE);
  if (!format) format = "%%NCOM status return  0x%x%%N%s";
  std::string out;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
  for (const char *p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 'x') {
      out += hex;
      ++p;
    } else if (p[0] == '%' && p[1] == 's') {
      out += text;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

extern "C" {

void com_set_result(int code, const char *text) {
  fw::com::Status &st = status();
  if (code == 0 && st.code == 0 && st.has_text) return;
  st.code = code;
  st.has_text = false;
  st.text.clear();
  char buffer[COM_STATUS_TEXT_SIZE];
  if (!text && com_backend) {
    buffer[0] = '\0';
    com_request req{};
    req.id = code;
    req.value = buffer;
    com_backend(COM_OP_STATUS_TEXT, &req);
    text = buffer;
  }
  if (text) {
    st.has_text = true;
    st.text = text;
  }
  if (code >= 0 || st.quiet || (rt_engine_state() & RT_STATE_NO_COM_ERRORS)) return;
  if (st.has_handler) {
    call_handler(code);
    return;
  }
  if (obj_report_error(PV_SERVER_COM, code, st.has_text ? st.text.c_str() : nullptr) != 0) return;
  sm_qui_msg(error_message(code, st.text).c_str());
}

int com_set_error_quiet(int flag) {
  int was = status().quiet ? 1 : 0;
  status().quiet = flag != 0;
  return was;
}

int sm_com_result(void) { return status().code; }
int sm_ax_result(void) { return status().code; }

const char *sm_com_result_msg(void) {
  return status().has_text ? status().text.c_str() : nullptr;
}

int sm_com_onerror(const char *name) {
  fw::com::Status &st = status();
  if (name && std::strlen(name) > kMaxHandlerName) return -1;
  st.has_handler = name != nullptr;
  st.handler = name ? name : "";
  return 0;
}

}  // extern "C"
