// rw_raise and the error state: the level that execution reads, the context
// lines put in front of a message, and the message shown under "RW ERROR:"
// or "RW WARNING:" in place of the engine's error prefix.
#include "report/engine/errors.h"

#include <cstring>
#include <string>

#include "display/display.h"
#include "foundation/memory.h"
#include "report/engine/components.h"
#include "report/report_state.h"

namespace {

// Turns raised codes into an error level and, where the severity calls for it, a composed message.
// rw_raise gathers lines from the context slots into one buffer, show_buffer displays it under the
// report writer's prefix and keeps a copy as the last message, and the buffer is then released.
// Callers must fill the slots before raising, since they are read at that moment. The state is
// shared through es(), and rw_error_reset clears it between runs except for the last message.
constexpr size_t kBufferMax = 1024;  // characters of one composed message
// Stands in for the last message when it cannot be copied; set_last_message recognises it by
// address and must not free it.
char kNoMemory[] = "RW Error: No memory";

rw_error_state &es() { return fw::report::state().errors; }

// Decides whether a slot is copied and freed or just holds the caller's pointer, so a new text
// slot must be added here.
bool owns_text(int slot) {
  return slot == RW_SLOT_STATEMENT || slot == RW_SLOT_FILE || slot == RW_SLOT_EXTRA ||
         slot == RW_SLOT_REPORT_FILE;
}

const char *slot_text(int slot) { return static_cast<const char *>(es().context[slot]); }

void show(const char *text) { fw::report::state().ui.show_error(text); }

// Appends one line and its "%N"; what passes 1024 characters is cut.
void append_line(const std::string &line) {
  if (line.empty()) return;
  rw_error_state &e = es();
  if (!e.buffer) {
    e.buffer = static_cast<char *>(mem_zalloc(kBufferMax + 1));
    if (!e.buffer) {
      show("Not enough memory for report.");
      return;
    }
  }
  const std::string add = line + "%N";
  const size_t used = std::strlen(e.buffer);
  // The buffer has one byte beyond the limit for the terminator. With 1020 characters used, an
  // 8-character addition keeps only its first 4.
  const size_t n = std::min(add.size(), kBufferMax - used);
  std::memcpy(e.buffer + used, add.data(), n);
  e.buffer[used + n] = '\0';
}

// The component's long description (its kind, a colon and its name); no
// line for an empty slot.
std::string component_line(const void *slot) {
  char *text = rw_component_describe(static_cast<rw_component *>(const_cast<void *>(slot)));
  if (!text) return {};
  std::string line = text;
  sm_ffree(text);
  return line;
}

void set_last_message(const char *text) {
  rw_error_state &e = es();
  if (e.last_message != kNoMemory) mem_free(e.last_message);
  e.last_message = text ? sm_strdup(text) : nullptr;
  if (text && !e.last_message) e.last_message = kNoMemory;
}

void release_buffer() {
  mem_free(es().buffer);
  es().buffer = nullptr;
}

// Shows the composed buffer with the prefix in place of the engine's.
void show_buffer(const char *prefix) {
  rw_error_state &e = es();
  if (!e.buffer) return;  // no line could be kept: "Not enough memory" was shown instead
  const char *own = mline_error_prefix_override();
  // The old prefix is copied before the override is replaced; afterwards own only tells whether
  // there was one to restore.
  const std::string saved = own ? own : "";
  mline_set_error_prefix(prefix);
  set_last_message(e.buffer);
  show(e.buffer);
  release_buffer();
  mline_set_error_prefix(own ? saved.c_str() : nullptr);
}

}  // namespace

extern "C" {

int rw_raise(rw_error_code code) {
  const int severity = static_cast<int>(code >> 24);
  const int context = static_cast<int>((code >> 16) & 0xFF);
  const int number = static_cast<int>(code & 0xFFFF);
  rw_error_state &e = es();
  // The lowest severity wins: after 5, a 2 lowers the level to 2, and a later 6 leaves it there.
  // Warnings never change it.
  if (severity < RW_SEV_WARNING && (e.level == 0 || severity < e.level)) e.level = severity;
  // Severities 2 to 14 set the level without a message. At threshold 1 a warning, severity 16, is
  // dropped as well.
  if (!(severity == RW_SEV_ERROR || severity >= RW_SEV_SHOWN) || severity > e.threshold) return 0;
  const std::string message = rw_message_text(number);
  // Set before composing, so the raise counts as shown even if the buffer cannot be allocated.
  e.shown = 1;
  append_line("Report Execution");
  if (const char *file = slot_text(RW_SLOT_REPORT_FILE); file && *file)
    append_line(std::string("Report File: '") + file + "' ");
  append_line(component_line(e.context[RW_SLOT_REPORT]));
  switch (context) {
    case RW_CTX_COMPONENT:
    case RW_CTX_CALL: append_line(component_line(e.context[RW_SLOT_COMPONENT])); break;
    case RW_CTX_DETAIL:
      if (const char *t = slot_text(RW_SLOT_STATEMENT); t && *t) append_line(std::string("Detail statement: ") + t);
      break;
    case RW_CTX_FILE:
      if (const char *t = slot_text(RW_SLOT_FILE); t && *t) append_line(std::string("File IO error: '") + t + "' ");
      break;
    default: break;
  }
  if (const char *extra = slot_text(RW_SLOT_EXTRA); extra && *extra) {
    append_line(extra);
    // The line is already in the buffer, so its slot can be freed; clearing it keeps the text out
    // of the next message.
    rw_set_error_context(RW_SLOT_EXTRA, nullptr);
  }
  append_line(message);
  show_buffer(severity < RW_SEV_WARNING ? "RW ERROR:" : "RW WARNING:");
  return 1;
}

void rw_set_error_context(int slot, const void *value) {
  if (slot < 0 || slot >= RW_SLOT_COUNT) return;
  rw_error_state &e = es();
  if (!owns_text(slot)) {
    // Held by reference: the object must outlive its stay in the slot, because a later raise reads
    // it.
    e.context[slot] = value;
    return;
  }
  // The copy is made before the old text is freed, so passing the slot's own text works. If the
  // copy fails, the slot becomes null.
  char *copy = value ? sm_strdup(static_cast<const char *>(value)) : nullptr;
  mem_free(const_cast<void *>(e.context[slot]));
  e.context[slot] = copy;
}

const void *rw_error_context(int slot) {
  return slot >= 0 && slot < RW_SLOT_COUNT ? es().context[slot] : nullptr;
}

int rw_error_level(void) { return es().level; }
void rw_reset_error_level(void) { es().level = 0; }

int rw_set_warning_threshold(int value) {
  rw_error_state &e = es();
  const int previous = e.threshold;
  // The floor of 1 keeps errors visible whatever the caller asks for.
  e.threshold = value < 1 ? 1 : value;
  return previous;
}

void rw_error_reset(void) {
  rw_error_state &e = es();
  // Going through the setter frees the texts that slots own and merely clears the references.
  for (int slot = 0; slot < RW_SLOT_COUNT; ++slot) rw_set_error_context(slot, nullptr);
  release_buffer();
  e.level = 0;
  e.shown = 0;
  e.threshold = 1;
}

void rw_error_finish(void) {
  // Must come before the reset, which releases the buffer.
  if (es().buffer && es().buffer[0]) show_buffer("RW ERROR:");
  rw_error_reset();
}

void rw_error_if_silent(void) {
  // Silent status codes leave shown at 0, so a run that raised only those gets this message too,
  // and its level drops to 1.
  if (!es().shown) rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_ABNORMAL));
}

// The pointer stays valid only until the next message is shown or the last message is cleared.
const char *sm_rw_error_message(void) { return es().last_message; }

void rw_last_message_clear(void) { set_last_message(nullptr); }

}  // extern "C"

namespace fw::report {

void errors_reset() {
  rw_error_reset();
  rw_last_message_clear();
}

}  // namespace fw::report
