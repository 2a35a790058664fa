// Character display: the status bar, the status line divided into sections.
// The message section comes first and takes what the others leave.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/message_line.h"
#include "display/process_state.h"
#include "display/video.h"
#include "foundation/datetime.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "script/registry.h"


namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace fd = fw::display;

namespace {

// Gives sections their last columns, from which sbar_section_span works out the first ones.
// Sections before the message section are packed from the left and those after it from the right.
// In a bar 79 wide holding the message section, one of 8 and one of 3, the last ends at column 78,
// the middle one at 75 and the message section at 67.
void sbar_layout(sbar_bar &b) {
  std::fill(std::begin(b.kind_map), std::end(b.kind_map), -1);
  int last = b.width - 1;
  int col = 0;
  size_t i = 0;
  for (; i < b.sections.size() && b.sections[i].kind != SBS_MSGLINE; ++i) {
    sbar_section &s = b.sections[i];
    s.last_col = std::min(col + s.width - 1, last);
    col = s.last_col + 1;
    b.kind_map[s.kind] = static_cast<int>(i);
  }
  int left_end = col;  // the left-hand sections end just before this column
  int right = last;
  // Going backwards, the lowest index of a repeated kind is stored last and is the one kind_map
  // keeps.
  for (size_t j = b.sections.size(); j-- > i;) {
    sbar_section &s = b.sections[j];
    b.kind_map[s.kind] = static_cast<int>(j);
    int lc = right;
    // When the widths add up to more than the bar, the end column is held at the edge of the
    // left-hand part or at 0, so it never turns negative.
    if (lc < left_end) lc = left_end > 0 ? left_end - 1 : 0;
    s.last_col = lc;
    if (s.kind != SBS_MSGLINE) right -= s.width;
  }
  if (fd::gui()) pi_notify_hook(PI_N_STATUS_LAYOUT, 0, &b);
}

void set_section_text(sbar_section &s, const char *text) {
  s.text = text;
  s.has_text = true;
}

// The clock timer: every second the clock sections are written again.
void sbar_tick() { sbar_update_clock(); }

// The flag belongs to the display state and not to a bar, so pushed and popped bars share one
// timer. It is set only on success, so the next clock section tries again after a failure.
void sbar_install_timer() {
  if (disp_state().status_bar.timer_installed) return;
  static reg_func_entry row = {"s", reinterpret_cast<reg_func>(&sbar_tick), REG_IMPL_NATIVE, 0, 1, 0};
  int count = 1;
  if (sm_install(TIMEOUT_FUNC, &row, &count)) disp_state().status_bar.timer_installed = true;
}

// Gives a new section its first contents. Clock sections get a format but no text, so they stay
// blank until the next tick; elapsed time counts from this moment.
void sbar_init_section(sbar_section &s) {
  switch (s.kind) {
    case SBS_SYSTEM_TIME:
      s.format = "y%h:%0M%p";
      sbar_install_timer();
      break;
    case SBS_ELAPSED_TIME:
      s.start_time = static_cast<long>(std::time(nullptr));
      s.format = "n%0h:%0M:%0s";
      sbar_install_timer();
      break;
    case SBS_OVERLAY:
      set_section_text(s, disp_state().status_bar.insert_mode ? "" : "OVR");
      break;
    default:
      if (!s.has_text) set_section_text(s, "");
  }
}

// Blanks the whole bar and writes it out.
void sbar_clear(const sbar_bar &b) {
  if (b.width <= 0) return;
  fd::fill_span(0, b.width - 1, 0, ' ', b.width, fd::status_default_attr());
  // The blanks are also copied to the record of what is shown. put_span_text compares with that
  // record, so without the copy it could skip text that has just been wiped.
  std::memcpy(fd::status_chars(), fd::comp_chars(), b.width);
  std::memcpy(fd::status_attrs(), fd::comp_attrs(), b.width * sizeof(uint32_t));
  if (!fd::gui()) disp_dirty_span(fd::term().status_row, 0, b.width);
}

// The bar blanked, then every section's own text.
void sbar_redraw() {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b) return;
  sbar_clear(*b);
  for (size_t i = 0; i < b->sections.size(); ++i) {
    // Works on a copy because sm_sb_settext stores its argument back into this same section.
    std::string t = b->sections[i].text;
    if (b->sections[i].has_text) sm_sb_settext(static_cast<int>(i), t.c_str());
  }
}

// Composes text into a span of the status row and writes it out.
void put_span_text(int first, int end, const char *text) {
  if (end <= first) return;
  disp_line_ctx q{};
  q.text = text;
  q.out_chars = fd::comp_chars();
  q.out_attrs = fd::comp_attrs();
  q.start = first;
  q.end = end;
  uint32_t attr = fd::mline().current_attr ? fd::mline().current_attr : fd::status_default_attr();
  q.cur_attr = q.base_attr = attr;
  q.allowed = fd::term().status_amask;
  q.flags = 1 | LF_NEWLINE | LF_CR | LF_TABS | LF_ATTR_CELL;
  disp_layout_line(&q);
  char *comp = fd::comp_chars(), *shown = fd::status_chars();
  uint32_t *ca = fd::comp_attrs(), *sa = fd::status_attrs();
  int n = end - first;
  // Characters and attributes that match what is shown are not written again, which keeps a clock
  // tick without a visible change from touching the screen. A graphical display is notified
  // regardless.
  if (!fd::gui() && std::memcmp(comp + first, shown + first, n) == 0 &&
      std::memcmp(ca + first, sa + first, n * sizeof(uint32_t)) == 0)
    return;
  std::memcpy(shown + first, comp + first, n);
  std::memcpy(sa + first, ca + first, n * sizeof(uint32_t));
  if (fd::gui()) {
    pi_notify_hook(PI_N_STATUS_UPDATE, fd::mline().forced, nullptr);
    return;
  }
  disp_dirty_span(fd::term().status_row, first, n);
}

}  // namespace

namespace fw::display {
// Drops the current bar and those set aside, then returns the state to its defaults, the timer
// flag included.
void reset_status_bar() {
  delete disp_state().status_bar.current;
  for (sbar_bar *b : disp_state().status_bar.stack) delete b;
  disp_state().status_bar = {};
}
}  // namespace fw::display

extern "C" {

int sbar_init(void) {
  if (disp_state().status_bar.current) return -1;
  sbar_bar *b = new (std::nothrow) sbar_bar;
  if (!b) return -1;
  // No kind is present yet. This must precede the insertion below, which refuses a message section
  // if the map already has one.
  std::fill(std::begin(b->kind_map), std::end(b->kind_map), -1);
  // On a character terminal the bar stops one column short of the line: 80 columns give a width of
  // 79.
  b->width = fd::gui() ? 255 : fd::term().columns - 1;
  // sm_sb_insert works on the current bar, so the new one is installed first and taken out again
  // if the insertion fails.
  disp_state().status_bar.current = b;
  if (sm_sb_insert(0, SBS_MSGLINE, -1) < 0) {
    delete b;
    disp_state().status_bar.current = nullptr;
    return -1;
  }
  return 0;
}

// Frees the current bar only; bars set aside by sm_sb_push stay on the stack.
void sbar_free(void) {
  delete disp_state().status_bar.current;
  disp_state().status_bar.current = nullptr;
}

// Sets the current bar aside and starts a fresh one with just a message section. Without a bar
// there is nothing to set aside and the answer is 0.
int sm_sb_push(void) {
  if (!disp_state().status_bar.current) return 0;
  disp_state().status_bar.stack.push_back(disp_state().status_bar.current);
  // sbar_init refuses to run while a bar is current, hence the null; if it fails, the old bar is
  // put back.
  disp_state().status_bar.current = nullptr;
  int r = sbar_init();
  if (r != 0) {
    disp_state().status_bar.current = disp_state().status_bar.stack.back();
    disp_state().status_bar.stack.pop_back();
  }
  return r;
}

// Discards the current bar and brings back the one set aside last. Returns its number of sections,
// or 0 when the stack is empty; a restored bar has at least its message section, so the two cannot
// be confused.
int sm_sb_pop(void) {
  if (disp_state().status_bar.stack.empty()) return 0;
  sbar_free();
  disp_state().status_bar.current = disp_state().status_bar.stack.back();
  disp_state().status_bar.stack.pop_back();
  sbar_layout(*disp_state().status_bar.current);
  // The insert mode may have changed while this bar was set aside, so the overlay text is set
  // afresh before drawing.
  int ovr = disp_state().status_bar.current->kind_map[SBS_OVERLAY];
  if (ovr >= 0) set_section_text(disp_state().status_bar.current->sections[ovr], disp_state().status_bar.insert_mode ? "" : "OVR");
  sbar_redraw();
  return static_cast<int>(disp_state().status_bar.current->sections.size());
}

int sm_sb_insert(int position, int kind, int width) {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b || b->sections.size() >= 255 || kind < 0 || kind > 8) return -1;
  // The message section and the kinds from SBS_OVERLAY up may occur once per bar and ignore the
  // width asked for.
  if (kind == SBS_MSGLINE || kind >= SBS_OVERLAY) {
    if (b->kind_map[kind] >= 0) return -1;
    width = kind == SBS_MSGLINE ? -1 : 3;
  }
  int count = static_cast<int>(b->sections.size());
  // Positions below 1 or past the end append. With 3 sections, position 2 gives index 2, while 0
  // and 9 both give 3. Nothing can therefore be put in front of the message section at index 0.
  int at = (position < 1 || position > count) ? count : position;
  sbar_section s;
  s.width = width;
  s.kind = kind;
  try {
    b->sections.insert(b->sections.begin() + at, s);
  } catch (...) {
    return -1;
  }
  // The layout comes before the drawing, which needs the new columns, and also refreshes kind_map
  // for the sections that moved up.
  sbar_layout(*b);
  sbar_init_section(b->sections[at]);
  sbar_redraw();
  return at;
}

int sm_sb_delete(int index) {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b || b->sections.empty()) return -1;
  int count = static_cast<int>(b->sections.size());
  // An index out of range means the last section. The message section itself is refused, so a bar
  // always keeps it.
  if (index < 0 || index >= count) index = count - 1;
  if (b->sections[index].kind == SBS_MSGLINE) return -1;
  b->sections.erase(b->sections.begin() + index);
  sbar_layout(*b);
  sbar_redraw();
  return index;
}

int sm_sb_format(int index, const char *format) {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b || !format || index < 0 || index >= static_cast<int>(b->sections.size())) return -1;
  sbar_section &s = b->sections[index];
  // Other kinds have no use for a format: the call is accepted and changes nothing. A new clock
  // format shows at the next update.
  if (s.kind == SBS_SYSTEM_TIME || s.kind == SBS_ELAPSED_TIME) s.format = format;
  return 0;
}

int sbar_section_span(int index, int *first, int *last) {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b || index < 0 || index >= static_cast<int>(b->sections.size())) return -1;
  // Both ends are inclusive. A section squeezed out of a full bar can come back with first greater
  // than last, which the writing code treats as an empty span.
  int lc = b->sections[index].last_col;
  *last = lc < 0 ? b->width - 1 : lc;
  *first = index == 0 ? 0 : b->sections[index - 1].last_col + 1;
  return 0;
}

int sbar_section_of_kind(int kind) {
  if (!disp_state().status_bar.current || kind < 0 || kind > 8) return -1;
  return disp_state().status_bar.current->kind_map[kind];
}

void sbar_put_text(int index, int column, int length, const char *text) {
  int first, last;
  if (!text || sbar_section_span(index, &first, &last) != 0) return;
  // The text is cut at the section's edge: in a section covering 68 to 75, column 2 with length 10
  // ends at 76 instead of 80 and fills 70 to 75.
  int end = std::min(last + 1, first + column + length);
  put_span_text(first + column, end, text);
  // Text put at column 0 becomes the section's own and returns with each redraw. Text at other
  // columns is lost at the next redraw.
  if (column == 0) set_section_text(disp_state().status_bar.current->sections[index], text);
}

int sm_sb_settext(int index, const char *text) {
  if (!text || !disp_state().status_bar.current || index < 0 || index >= static_cast<int>(disp_state().status_bar.current->sections.size())) return -1;
  int first, last;
  // The index was checked above, so the span is always filled in.
  sbar_section_span(index, &first, &last);
  sbar_put_text(index, 0, last - first + 1, text);
  return 0;
}

// Answers the text as cut and composed for the section's span, not the string that was stored.
// Composing overwrites the shared composition row, and the result lies in a scratch buffer that
// the caller does not own.
const char *sm_sb_gettext(int index) {
  int first, last;
  if (sbar_section_span(index, &first, &last) != 0) return nullptr;
  char *out = rt_scratch_buffer();
  const sbar_section &s = disp_state().status_bar.current->sections[index];
  // The text as the section shows it: composed over its span.
  int end = first;
  if (!s.text.empty())
    end = mline_put_text(s.text.c_str(), first, last + 1, static_cast<int>(fd::mline().current_attr), 0) & 0xFF;
  // Limits the copy to 255 characters plus the closing zero and turns an empty span into an empty
  // string.
  int n = std::clamp(end - first, 0, 255);
  std::memcpy(out, fd::comp_chars() + first, static_cast<size_t>(n));
  out[n] = 0;
  return out;
}

sbar_bar *sbar_current(void) { return disp_state().status_bar.current; }

// Rewrites the clock sections through sm_sb_settext, so the new time is also what a later redraw
// shows.
void sbar_update_clock(void) {
  sbar_bar *b = disp_state().status_bar.current;
  if (!b) return;
  for (size_t i = 0; i < b->sections.size(); ++i) {
    sbar_section &s = b->sections[i];
    if (s.kind == SBS_SYSTEM_TIME) {
      const char *t = sm_sdtime(s.format.c_str());
      sm_sb_settext(static_cast<int>(i), t ? t : "");
    } else if (s.kind == SBS_ELAPSED_TIME) {
      long elapsed = static_cast<long>(std::time(nullptr)) - s.start_time;
      long days = elapsed / 86400;
      // Splits the seconds into the fields of a tm-style array, with the days in slot 7. An
      // elapsed 93784 gives 4 seconds, 3 minutes, 2 hours and 1 day.
      int tm[9] = {static_cast<int>(elapsed - 60 * (elapsed / 60)),
                   static_cast<int>(elapsed / 60 - 60 * (elapsed / 3600)),
                   static_cast<int>(elapsed / 3600 - 24 * days), 0, 0, 0, 0, static_cast<int>(days), 0};
      const char *t = sm_udtime(tm, s.format.c_str());
      sm_sb_settext(static_cast<int>(i), t ? t : "");
    }
  }
}

}  // extern "C"
