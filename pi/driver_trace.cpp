// The op trace in front of the driver (FW_PI_TRACE). Each op becomes one
// line, written when the op returns (an op the driver sends from inside
// another is indented one step deeper and comes first):
//   NAME arg data = result
// where data is "-" for none, and otherwise what the op's record holds, its
// texts quoted and bounded. Texts of fields are written as the driver shows
// them, never raw; a text op shows the field, occurrence, columns and what
// it sends.
#include "pi/driver_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/display.h"
#include "foundation/os/os.h"
#include "pi/pi.h"
#include "pi/pi_field.h"
#include "pi/pi_state.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr size_t kLineMax = 1024;

struct Trace {
  std::FILE *file = nullptr;
  pi_driver_entry inner = nullptr;  // the driver behind the trace
  int depth = 0;
};

Trace &trace() {
  static Trace t;
  return t;
}

std::string number(long v) { return std::to_string(v); }

std::string describe_int_cell(const void *data) {
  return data ? "*" + number(*static_cast<const int *>(data)) : "-";
}

// What an op's data holds, read before the driver sees it.
std::string describe(int op, int arg, void *data) {
  if (!data) return "-";
  switch (op) {
    case PI_OP_INIT: {
      const auto *r = static_cast<const pi_startup_rec *>(data);
      return r->argc ? "argc=" + number(*r->argc) : "argc=-";
    }
    case PI_OP_SPAWN:
    case PI_OP_COLOR_CHECK: return fw::pi::quoted(static_cast<const char *>(data));
    case PI_OP_TIMER_START:
    case PI_OP_TIMER_TEST: return describe_int_cell(data);
    case PI_OP_TERMINAL_CTL: {
      return "{arg=" + number(static_cast<const pi_terminal_ctl *>(data)->arg) + "}";
    }
    case PI_OP_ALIAS_FREE: {
      const auto *pair = static_cast<const pi_alias_pair *>(data);
      return "{name=" + fw::pi::quoted(pair->name) + "}";
    }
    case PI_OP_FRAME_TITLE: {
      const auto *r = static_cast<const pi_frame_prop_request *>(data);
      std::string s = "{property=" + number(r->property);
      if (arg != 0 && r->value) s += " text=" + fw::pi::quoted(r->value->text);
      return s + "}";
    }
    case PI_OP_WIDGET_CREATE:
    case PI_OP_WIDGET_DESTROY:
    case PI_OP_FIELD_ATTACH:
    case PI_OP_FIELD_DETACH: {
      // An element's widget: its field number, element, kind and the text
      // it shows (masked as the driver reads it).
      const auto *r = static_cast<const pi_field_rec *>(data);
      const fld_element *e = r->element;
      if (!e || !e->field) return "{}";
      return "{field=" + number(e->number) + " element=" + number(e - e->field->elems + 1) +
             " kind=" + number(r->widget_kind) + " text=" + fw::pi::quoted(fw::pi::element_text(e, e->text).c_str()) + "}";
    }
    case PI_OP_WIDGET_SET_TEXT: {
      // The columns sent, as the driver receives them (already shown text).
      if (arg == -1) return "@";  // a text reset carries the record alone
      const auto *q = static_cast<const pi_text_request *>(data);
      const fld_element *e = q->record ? q->record->element : nullptr;
      std::string sent;
      if (q->text && q->first >= 0 && q->last >= q->first) {
        const std::string whole(q->text);
        if (static_cast<size_t>(q->first) < whole.size())
          sent = whole.substr(static_cast<size_t>(q->first), static_cast<size_t>(q->last - q->first + 1));
      }
      return "{field=" + number(e ? e->number : 0) + " occurrence=" + number(q->occurrence) + " columns=" +
             number(q->first) + "-" + number(q->last) + " text=" + fw::pi::quoted(sent.c_str()) + "}";
    }
    case PI_OP_ARRAY_ATTACH:
    case PI_OP_ARRAY_DETACH: {
      const auto *n = static_cast<const pi_field_node *>(data);
      const fld_record *f = n->field;
      return "{field=" + number(f && f->n_elems ? f->elems[0].number : 0) + " kind=" + number(n->widget_kind) + "}";
    }
    default: return "@";  // a record of the layer or an out cell
  }
}

void write_line(int op, int arg, const std::string &data, int result, int depth) {
  Trace &t = trace();
  if (!t.file) return;
  const char *name = pi_op_name(op);
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(op));
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += name ? name : code;
  line += " " + number(arg) + " " + data + " = " + number(result);
  if (line.size() > kLineMax) line.resize(kLineMax);
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), t.file) != line.size() || std::fflush(t.file) != 0) {
    sm_err_print("FW_PI_TRACE: the trace file cannot be written; tracing stops", 1);
    std::fclose(t.file);
    t.file = nullptr;
  }
}

int trace_entry(int op, int arg, void *data) {
  Trace &t = trace();
  const std::string described = describe(op, arg, data);
  const int depth = t.depth++;
  const int result = t.inner ? t.inner(op, arg, data) : 0;
  --t.depth;
  write_line(op, arg, described, result, depth);
  return result;
}

}  // namespace

namespace fw::pi {

std::string masked_text(const char *text, unsigned attribute, int substitute) {
  std::string s = text ? text : "";
  if (!(attribute & DA_BLANK)) return s;
  pi_mask_text(substitute, 0, s.data(), static_cast<int>(s.size()), s.data());
  return s;
}

std::string element_text(const fld_element *element, const char *text) {
  if (!element) return text ? text : "";
  auto *e = const_cast<fld_element *>(element);
  if (text == element->text) {
    // What the element shows now, read as the driver reads it.
    const char *shown = pi_occurrence_data(nullptr, PI_OD_ELEMENT, e, 0);
    return shown ? shown : "";
  }
  std::string s = text ? text : "";
  const uint32_t attr = element->attr ? element->attr : pi_field_default_attribute(e);
  if (attr & DA_BLANK)
    pi_mask_text(fld_mask_char(element), pi_element_right_justified(e), s.data(), static_cast<int>(s.size()), s.data());
  return s;
}

std::string quoted(const char *text, size_t limit) {
  if (!text) return "null";
  std::string out = "\"";
  size_t n = 0;
  for (const char *p = text; *p; ++p, ++n) {
    if (n == limit) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace fw::pi

extern "C" {

int pi_trace_start(const char *path) {
  Trace &t = trace();
  std::FILE *file = rt_fopen_private(path, 1);
  if (!file) {
    const std::string text = std::string("FW_PI_TRACE: cannot open ") + path + ": " + std::strerror(errno);
    sm_err_print(text.c_str(), 1);
    return -1;
  }
  if (t.file) std::fclose(t.file);
  t.file = file;
  pi_driver_entry current = pi_get_driver_entry();
  if (current != trace_entry) t.inner = current;
  pi_set_driver_entry(trace_entry);
  return 0;
}

void pi_trace_stop(void) {
  Trace &t = trace();
  if (t.file) std::fclose(t.file);
  t.file = nullptr;
  if (pi_get_driver_entry() == trace_entry) pi_set_driver_entry(t.inner);
  t.inner = nullptr;
  t.depth = 0;
}

}
