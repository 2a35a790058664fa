// Script errors: the message with the running statement's context.
#include "script/vorl_error.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "foundation/memory.h"
#include "script/vorl_exec.h"
#include "script/vorl_keywords.h"
#include "script/vorl_messages.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

// Lengths include the keyword and its space: a statement of 1600 characters is shown whole, one of
// 1601 is cut to 1580.
constexpr size_t kLongStatement = 1600, kCutStatement = 1580;

// The module (and procedure) the frame runs.
std::string context_of(const vorl_frame *f) {
  const vorl_proc *p = f->proc;
  std::string out = p && p->source_module ? p->source_module : (f->module_name ? f->module_name : "");
  // The procedure is named only when it is not the one that stands for the frame's module itself.
  if (p && p != f->module && p->header) out += std::string(" (proc ") + p->header + ") ";
  return out;
}

}  // namespace

// The error's text with the frame's context and, with a position in the
// statement's text, the statement marked there.
static std::string error_text(const vorl_frame *f, int msgno, const char *position) {
  const std::string text = message_text(msgno);
  const std::string context = context_of(f);
  const vorl_stmt *s = f->stmt;
  std::string shown;
  if (!s) {
    shown = format_message(SM_2VORL_ERR, {text, context});
  } else {
    // A position points into the text the handler ran with, which may be the colon-expanded copy,
    // so that text comes before the stored one.
    const char *body = f->running_text ? f->running_text : s->text;
    std::string keyword = vorl_code_name(s->code);
    if (!keyword.empty()) keyword += ' ';
    std::string statement = keyword + body;
    if (statement.size() > kLongStatement) statement.resize(kCutStatement);
    const size_t body_len = std::strlen(body);
    if (position && position >= body && position < body + body_len) {
      // The offset moves by the keyword prefix: position 5 behind a three-character prefix splits
      // at 8. The cap keeps substr in range when the position lies beyond the cut; the second half
      // is then empty.
      const size_t at = std::min(keyword.size() + size_t(position - body), statement.size());
      shown = format_message(SM_3VORL_ERR,
                             {text, s->line, context, statement.substr(0, at), statement.substr(at)});
    } else {
      shown = format_message(SM_1VORL_ERR, {text, s->line, context, statement});
    }
  }
  return shown;
}

int vorl_error_at(int msgno, const char *position) {
  if (msgno == -1) return -1;
  vorl_frame *f = vorl_state().frame;
  if (!f) {
    sm_qui_msg(message_text(msgno).c_str());
    return -1;
  }
  // The text is built first because it reads f->stmt, which is cleared below.
  const std::string shown = error_text(f, msgno, position);
  sm_qui_msg(shown.c_str());
  vorl_blocks_free(f);
  // The null statement stops the loop in vorl_execute, which also takes it as a sign that the
  // error was already shown.
  f->stmt = nullptr;
  return -1;
}

}  // namespace fw::script

namespace {

// Where `text` stands in the frame's running statement, or null.
const char *position_in(const vorl_frame *f, const char *text) {
  const char *position = nullptr;
  if (f && text && *text) {
    const char *body = f->running_text ? f->running_text : f->stmt ? f->stmt->text : nullptr;
    if (body) {
      // A pointer into the running text is kept as it is, so a word that occurs twice is marked at
      // the right place; other text is searched for and marks its first occurrence.
      if (text >= body && text < body + std::strlen(body)) position = text;
      else position = std::strstr(body, text);
    }
  }
  return position;
}

}  // namespace

extern "C" char *vorl_error_text(int msgno, const char *detail) {
  using namespace fw::script;
  vorl_frame *f = vorl_state().frame;
  if (!f || !f->stmt) return nullptr;
  return sm_strdup(error_text(f, msgno, position_in(f, detail)).c_str());
}

extern "C" int vorl_error(int msgno, const char *text) {
  using namespace fw::script;
  return vorl_error_at(msgno, position_in(vorl_state().frame, text));
}
