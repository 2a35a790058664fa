// The model driver's message dialog and status bar: the message shown waits
// for an `answer` line, which queues the key a user's button gives; the
// status bar keeps the texts the layer sent.
#include <string>
#include <vector>

#include "foundation/inquire.h"
#include "foundation/runtime_options.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_queue.h"
#include "pi/pi_status.h"

namespace fw::pi::model {

namespace {

constexpr int kAnswerKeyOption = 14;  // the key of an answer other than yes or no
constexpr int kYesText = 256, kNoText = 257;
constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;

struct Message {
  bool shown = false;
  int kind = 0;
  bool own_dialog = false;
  std::string title, text;
  std::vector<std::string> buttons;
  std::vector<int> numbers;
};

struct Status {
  std::string frame;
};

Message &message() {
  static Message m;
  return m;
}
Status &status() {
  static Status s;
  return s;
}

int show(int kind, const pi_msgbox_rec *r) {
  Message &m = message();
  m = Message{};
  if (!r) return 0;
  m.shown = true;
  m.kind = kind;
  m.own_dialog = r->own_dialog != 0;
  m.title = r->title ? r->title : "";
  m.text = r->text ? r->text : "";
  for (const pi_msgbox_button &b : r->buttons) {
    if (!b.present) continue;
    m.buttons.push_back(b.label ? b.label : "");
    m.numbers.push_back(b.number);
  }
  return 0;
}

int status_set(pi_status_request *q) {
  if (!q || !q->pending || !q->pending->record) return 0;
  const pi_status_rec *r = q->pending->record;
  std::string text(static_cast<size_t>(pi_status_length(r) > 0 ? pi_status_length(r) : 0), ' ');
  if (!text.empty()) pi_status_text(r, text.data(), static_cast<int>(text.size()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  // A bar per form is not kept apart: the model shows one status bar.
  status().frame = text;
  return 0;
}

int first_char(int code) {
  const char *t = sm_pinquire(code);
  return t && *t ? static_cast<unsigned char>(*t) : 0;
}

}  // namespace

int messages_op(int op, int arg, void *data, bool *handled) {
  *handled = true;
  switch (op) {
    case PI_OP_MSGBOX_SHOW: return show(arg, static_cast<const pi_msgbox_rec *>(data));
    case PI_OP_MSGBOX_CLOSE: message() = Message{}; return 0;
    case PI_OP_STATUS_SET: return status_set(static_cast<pi_status_request *>(data));
    case PI_OP_STATUS_SYNC:
    case PI_OP_STATUS_LAYOUT: return 0;
    default: *handled = false; return 0;
  }
}

void messages_reset() {
  message() = Message{};
  status() = Status{};
}

std::string messages_json() {
  std::string out = ",\"status\":" + json_string(status().frame) + ",\"message\":";
  const Message &m = message();
  if (!m.shown) return out + "null";
  out += "{\"kind\":" + std::to_string(m.kind) + ",\"title\":" + json_string(m.title) + ",\"text\":" +
         json_string(m.text) + ",\"buttons\":[";
  for (size_t i = 0; i < m.buttons.size(); ++i) out += (i ? "," : "") + json_string(m.buttons[i]);
  return out + "]}";
}

bool answer_line(const std::string &rest) {
  Message &m = message();
  if (!m.shown) bad_line("answer without a message shown");
  int key = 0;
  if (m.own_dialog) {
    // The button's own key, found by its number or by what it answers.
    int wanted = -1;
    if (rest == "ok") wanted = '0' + kIdOk;
    else if (rest == "yes") wanted = '0' + kIdYes;
    else if (rest == "no") wanted = '0' + kIdNo;
    if (wanted >= 0) {
      for (int n : m.numbers)
        if (n == wanted) key = n;
      if (!key) bad_line("the message has no \"" + rest + "\" button");
    } else {
      const int n = number(rest);
      if (n < 1 || n > static_cast<int>(m.numbers.size())) bad_line("the message has no button " + rest);
      key = m.numbers[size_t(n - 1)];
    }
  } else if (rest == "yes") {
    key = first_char(kYesText);
  } else if (rest == "no") {
    key = first_char(kNoText);
  } else {
    if (rest != "ok") number(rest);
    key = sm_option(kAnswerKeyOption, RT_OPTION_QUERY);
  }
  if (key <= 0 || pi_queue_push_key(key) != 0) bad_line("the answer gives no key");
  return true;
}

}  // namespace fw::pi::model
