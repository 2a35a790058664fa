// The text driver: a report as plain characters in whole cells, to a file,
// a spool target, the stream of an enclosing output or an output filter
// function. Objects are placed by blanks, lines end with line feeds, pages
// with a form feed or line feeds, and the printer's escape sequences go out
// for initialisation, reset, orientation and text attributes.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/output/device.h"
#include "report/output/fontset.h"
#include "report/output/spool.h"
#include "report/output/text_driver.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

constexpr int kTextMagic = 0x54455854;  // "TEXT": a text state, for a nested output to find
constexpr int kFilterPiece = 511;       // longest text a filter gets at once

// Null also covers driver data that is not a text state: the magic number is compared before a
// caller uses any other field.
rwd_text_state *state_of(rw_handle device) {
  void *data = nullptr;
  rwd_device_attr(device, RWD_A_DRIVER_DATA, &data);
  auto *t = static_cast<rwd_text_state *>(data);
  return t && t->magic == kTextMagic ? t : nullptr;
}

int attr_int(rw_handle device, int id) {
  int v = 0;
  rwd_device_attr(device, id, &v);
  return v;
}

const char *attr_text(rw_handle device, int id) {
  const char *v = nullptr;
  rwd_device_attr(device, id, &v);
  return v;
}

// The size and the driver name are checked before the cast, because settings of another driver
// share only the head. The cast relies on the head standing first in rwd_text_settings, as
// new_settings hands out its address.
rwd_text_settings *text_settings(rwd_settings *s) {
  if (!s || s->size < static_cast<int>(sizeof(rwd_text_settings)) || !s->driver ||
      std::strcmp(s->driver, "text") != 0)
    return nullptr;
  return reinterpret_cast<rwd_text_settings *>(s);
}

// The settings in force: the page setup's, else the device's own.
rwd_text_settings *settings_for(rw_handle device, const rwd_page_setup *p) {
  // Settings in the page setup win even if they belong to another driver: the answer is then null,
  // not the device's own settings.
  if (p && p->settings) return text_settings(p->settings);
  rwd_page_setup *own = nullptr;
  rwd_device_attr(device, RWD_A_PAGE_SETUP, &own);
  return own ? text_settings(own->settings) : nullptr;
}

int non_negative(int v) { return v > 0 ? v : 0; }

// Hands text on: to the filter when one is named (its answer 0 asks for
// the stream), else to the stream. False on an error.
bool pass_on(rwd_text_state *t, const char *data, int n) {
  if (n <= 0) return true;
  if (t->filter && *t->filter) {
    // A filter gets 1200 bytes as pieces of 511, 511 and 178, each a zero-terminated copy. It
    // answers for each piece on its own: 1 means it took the piece, 0 that the piece goes to the
    // stream, and another answer is an error. The stream gets the same copy the filter was handed.
    for (int at = 0; at < n; at += kFilterPiece) {
      const int piece = n - at < kFilterPiece ? n - at : kFilterPiece;
      std::string text(data + at, static_cast<size_t>(piece));
      const int r = rw_call_installed(t->filter, RWD_FILTER_WRITE, text.data());
      if (r == 1) continue;
      if (r != 0 || !t->stream) return false;
      if (std::fwrite(text.data(), 1, text.size(), t->stream) != text.size()) return false;
    }
    return true;
  }
  return t->stream && std::fwrite(data, 1, static_cast<size_t>(n), t->stream) == static_cast<size_t>(n);
}

bool flush(rwd_text_state *t) {
  const int n = t->pending;
  // The buffer counts as empty before the write, so text whose write failed is not sent a second
  // time by a later flush.
  t->pending = 0;
  return pass_on(t, t->buffer, n);
}

// Every piece of output goes through here.
bool put(rwd_text_state *t, const char *data, int n) {
  if (!data || n <= 0) return true;
  if (!t->buffer) return t->stream && std::fwrite(data, 1, static_cast<size_t>(n), t->stream) == static_cast<size_t>(n);
  bool ok = true;
  // With >= the buffer is never filled to its last byte: at size 256, 200 held bytes plus 56 new
  // ones flush the 200 first, and the 56 then start the buffer anew.
  if (t->pending + n >= t->buffer_size) ok = flush(t);
  if (n >= t->buffer_size) return pass_on(t, data, n) && ok;  // too long for the buffer: whole, after it
  std::memcpy(t->buffer + t->pending, data, static_cast<size_t>(n));
  t->pending += n;
  // A line feed or form feed sends everything held, so between calls the buffer holds at most the
  // beginning of an unfinished line.
  if (std::memchr(data, '\n', static_cast<size_t>(n)) || std::memchr(data, '\f', static_cast<size_t>(n)))
    ok = flush(t) && ok;
  return ok;
}


// Must come before padding, line ends and the blanks in front of an object; otherwise underline or
// reverse video of the last text would run on over them.
bool attributes_off(rwd_text_state *t) {
  int n = 0;
  const char *s = rw_fontset_sequence(t->fontset, nullptr, &n);
  return put(t, s, n);
}

bool blanks(rwd_text_state *t, int n) {
  bool ok = true;
  for (; n > 0 && ok; --n) ok = put(t, " ", 1);
  return ok;
}

int cell_or(int cell, int fallback) { return cell > 0 ? cell : fallback; }

// Blanks up to the right margin (fixed_length).
bool pad_line(rw_handle device, rwd_text_state *t, const rwd_page_setup &p) {
  const rwd_text_settings *s = settings_for(device, &p);
  if (!s || s->fixed_length != 1) return true;
  // In landscape the line runs along the paper's height. With a width of 11520, no margins, cells
  // of 144 and the output at 1440, 10080 remain, which gives 70 blanks after the 10 cells written.
  // A line already past the margin gives a negative room and no blanks. hpos is not moved, since
  // the callers set it to 0 after the line.
  const int extent = p.orientation == SM_RW_LANDSCAPE ? p.height : p.width;
  const int room = extent - non_negative(p.left) - non_negative(p.right) - t->hpos;
  return blanks(t, room / cell_or(p.cell_width, 144));
}

// A line end of a margin or of feed lines.
bool line_end(rw_handle device, rwd_text_state *t, const rwd_page_setup &p) {
  return attributes_off(t) && pad_line(device, t, p) && put(t, "\n", 1);
}

bool line_ends(rw_handle device, rwd_text_state *t, const rwd_page_setup &p, int n) {
  bool ok = true;
  for (; n > 0 && ok; --n) ok = line_end(device, t, p);
  t->hpos = 0;
  return ok;
}

void complete_page_setup(rwd_page_setup &p) {
  // The height's unit has to be looked at before a missing height is switched to twips below;
  // afterwards a page measured in cells would be given a bottom margin too.
  if (rwd_page_setup_unit(&p, RWD_LEN_HEIGHT) != RWD_UNIT_CELLS && p.top <= 0 && p.bottom <= 0) {
    p.bottom = 1000;
    rwd_page_setup_set_unit(&p, RWD_LEN_BOTTOM, RWD_UNIT_INCHES);
  }
  // The fallbacks fit together: 11520 / 144 makes 80 columns and 14400 / 240 makes 60 lines.
  if (p.width <= 0) {
    p.width = 11520;
    rwd_page_setup_set_unit(&p, RWD_LEN_WIDTH, RWD_UNIT_TWIPS);
  }
  if (p.height <= 0) {
    p.height = 14400;
    rwd_page_setup_set_unit(&p, RWD_LEN_HEIGHT, RWD_UNIT_TWIPS);
  }
  if (p.cell_width <= 0) p.cell_width = 144;
  if (p.cell_height <= 0) p.cell_height = 240;
}

// Releases the state and the name of the spool file only. Closing the stream and deleting the file
// are the caller's work and must come first, as the name is gone afterwards.
void free_state(rwd_text_state *t) {
  if (!t) return;
  rw_free(t->spool_file);
  t->magic = 0;
  rw_free(t);
}

// Only a successful open stores the state in the context; each failing path frees it and answers
// 1. The destinations are tried in the order output file, spool target, parent's stream, and the
// filter is asked before them because its answer decides whether a stream is needed at all.
int text_open(rw_handle device, rwd_driver_context *context) {
  auto *t = static_cast<rwd_text_state *>(rw_malloc(sizeof(rwd_text_state)));
  if (!t) return 1;
  t->magic = kTextMagic;
  t->buffer = const_cast<char *>(attr_text(device, RWD_A_LINE_BUFFER));
  t->buffer_size = rwd_device_attr(device, RWD_A_BUFFER_SIZE, nullptr);
  if (t->buffer_size < 256) t->buffer_size = 256;
  t->filter = attr_text(device, RWD_A_FILTER);
  t->fontset = attr_int(device, RWD_A_FONTSET);
  t->last_vpos = attr_int(device, RWD_A_VPOS);
  const char *init = attr_text(device, RWD_A_INIT);
  const int init_length = rwd_device_attr(device, RWD_A_INIT_LENGTH, nullptr);
  int filtered = 0;
  if (t->filter && *t->filter) {
    std::string text(init ? init : "", init ? static_cast<size_t>(init_length) : 0);
    filtered = rw_call_installed(t->filter, RWD_FILTER_OPEN, text.data());
    // 1 means that the filter takes the output itself and 0 that it wants the stream opened;
    // another answer ends the open before a file is touched.
    if (filtered != 0 && filtered != 1) {
      free_state(t);
      return 1;
    }
  }
  const char *output = attr_text(device, RWD_A_OUTPUT_FILE);
  const char *spool = attr_text(device, RWD_A_SPOOL);
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  auto *parent = static_cast<rwd_text_state *>(parent_data);
  // The enclosing output may run under another driver, whose state has a different layout; then
  // there is no stream to continue.
  if (parent && parent->magic != kTextMagic) parent = nullptr;
  if (output && *output) {
    // Without the truncate attribute the report is added to the end of the file. A symbolic link
    // is not followed.
    t->stream = rt_fopen_nofollow(output, rwd_device_attr(device, RWD_A_TRUNCATE, nullptr) == 1 ? RT_FOPEN_W : RT_FOPEN_A);
    if (!t->stream) {
      rw_set_error_context(RW_SLOT_FILE, output);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    }
  } else if (spool && *spool) {
    t->stream = rwd_spool_open(spool, &t->spool_file, 0);
  } else if (parent && parent->stream) {
    // A nested output continues its parent's document: what the parent
    // still holds goes first.
    flush(parent);
    // The position comes along with the stream, so the nested output goes on in the line and
    // column where the parent stopped. text_close hands the new position back.
    t->stream = parent->stream;
    t->shared = parent;
    t->pages = parent->pages;
    t->last_vpos = parent->last_vpos;
    t->hpos = parent->hpos;
  } else if (filtered != 1 && sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) <= 0) {
    rwd_spool_open(nullptr, nullptr, 0);  // raises "No output file, ..."
  }
  // A filter that answered 1 has already been given the initialisation text, so it is not written
  // again. After answer 0 a stream is required, and the text is the first thing put into the line
  // buffer.
  bool ok = filtered == 1 || (filtered == 0 && t->stream && put(t, init, init ? init_length : 0));
  if (!ok) {
    // A shared stream stays open, because the parent goes on writing to it. The spool file is
    // removed before free_state releases its name.
    if (t->stream && !t->shared) {
      std::fclose(t->stream);
      if (t->spool_file) sm_file_remove(t->spool_file);
    }
    free_state(t);
    return 1;
  }
  context->driver_data = t;
  complete_page_setup(context->page_setup);
  return 0;
}

int text_close(rw_handle device, rwd_driver_context *context) {
  rwd_text_state *t = state_of(device);
  if (!t) return 1;
  // Held text must go out before the filter hears of the close and before the reset sequence,
  // which has to be the last output.
  bool ok = flush(t);
  const char *reset = attr_text(device, RWD_A_RESET);
  const int reset_length = rwd_device_attr(device, RWD_A_RESET_LENGTH, nullptr);
  int filtered = 0;
  if (t->filter && *t->filter) {
    std::string text(reset ? reset : "", reset ? static_cast<size_t>(reset_length) : 0);
    filtered = rw_call_installed(t->filter, RWD_FILTER_CLOSE, text.data());
  }
  // ok stands last so that the reset sequence is still sent after an earlier failure, which the
  // result nevertheless keeps.
  if (filtered == 0 && reset && reset_length > 0) ok = put(t, reset, reset_length) && flush(t) && ok;
  if (filtered != 0 && filtered != 1) ok = false;
  if (t->shared) {
    // The parent's stream is left open, and the parent learns how far the nested output got;
    // without this its next object would be placed from an outdated row and column.
    t->shared->pages = t->pages;
    t->shared->last_vpos = t->last_vpos;
    t->shared->hpos = t->hpos;
  } else if (t->stream) {
    // A write that failed earlier leaves only the stream's error flag.
    if (std::ferror(t->stream)) ok = false;
    if (std::fclose(t->stream) != 0) ok = false;
  }
  t->stream = nullptr;
  // The stream has to be closed by now, or the end of the report could still be in its buffer when
  // the file is copied to the target. rwd_spool_finish also deletes the temporary file and clears
  // the name, whether or not the copy worked.
  if (t->spool_file && rwd_spool_finish(attr_text(device, RWD_A_SPOOL), &t->spool_file) != 0) ok = false;
  context->driver_data = nullptr;
  free_state(t);
  return ok ? 0 : 1;
}

int start_page(rw_handle device, rwd_text_state *t, const rwd_page_setup &p) {
  ++t->pages;
  const bool landscape = p.orientation == SM_RW_LANDSCAPE;
  const char *seq = attr_text(device, landscape ? RWD_A_LANDSCAPE_SEQ : RWD_A_PORTRAIT_SEQ);
  const int n = rwd_device_attr(device, landscape ? RWD_A_LANDSCAPE_LENGTH : RWD_A_PORTRAIT_LENGTH, nullptr);
  if (!put(t, seq, seq ? n : 0)) return 1;
  // Margins become whole cells, rounded down: a left margin of 1440 at 144 a cell is 10 columns,
  // which draw adds to each object's column. A top margin of 720 at 240 a line is sent below as 3
  // line ends.
  t->left_cells = non_negative(p.left) / cell_or(p.cell_width, 144);
  return line_ends(device, t, p, p.cell_height > 0 ? non_negative(p.top) / p.cell_height : 0) ? 0 : 1;
}

int end_page(rw_handle device, rwd_text_state *t, const rwd_page_setup &p) {
  const int c = cell_or(p.cell_height, 240);
  bool ok = line_ends(device, t, p, non_negative(p.bottom) / c);
  const rwd_text_settings *s = settings_for(device, &p);
  // A feed_lines of 0 or more ends the page by line feeds; the initial -1, or no settings at all,
  // ends it by a form feed.
  if (ok && s && s->feed_lines >= 0) {
    const int extent = p.orientation == SM_RW_LANDSCAPE ? p.width : p.height;
    // What the body left unused is filled up first. With a height of 14400, margins of 720 each
    // and the last line at 12000, 960 remain, so 4 line ends go out besides the feed_lines. A body
    // that ran over makes the rest negative and takes lines off that number.
    const int rest = extent - non_negative(p.top) - non_negative(p.bottom) - t->last_vpos;
    ok = line_ends(device, t, p, s->feed_lines + rest / c);
  } else if (ok) {
    ok = put(t, "\f", 1);
  }
  t->last_vpos = 0;
  t->hpos = 0;
  return ok ? 0 : 1;
}

// The device's vertical position has already moved on when this message comes; the distance from
// last_vpos tells how many line feeds are due. At 240 a line, a step from 0 to 480 gives two. Only
// the line being ended is padded to the right margin, not the empty ones after it.
int end_line(rw_handle device, rwd_text_state *t, const rwd_page_setup &p) {
  bool ok = attributes_off(t) && pad_line(device, t, p);
  const int vpos = attr_int(device, RWD_A_VPOS);
  while (ok && p.cell_height > 0 && vpos - t->last_vpos >= p.cell_height) {
    ok = put(t, "\n", 1);
    t->last_vpos += p.cell_height;
  }
  // The exact position is taken over, so a remainder smaller than a line is not carried into the
  // next step.
  t->last_vpos = vpos;
  t->hpos = 0;
  return ok ? 0 : 1;
}

rwd_bytes box_piece(rw_handle device, int kind) {
  int piece;
  switch (kind) {
    case RWD_LINE_HORIZONTAL: piece = RWD_BOX_HORIZONTAL; break;
    case RWD_LINE_VERTICAL:
    case RWD_LINE_VERTICAL_2:
    case RWD_LINE_VERTICAL_3: piece = RWD_BOX_VERTICAL; break;
    case RWD_CORNER_TOP_RIGHT: piece = RWD_BOX_TOP_RIGHT; break;
    case RWD_CORNER_TOP_LEFT: piece = RWD_BOX_TOP_LEFT; break;
    case RWD_CORNER_BOTTOM_RIGHT: piece = RWD_BOX_BOTTOM_RIGHT; break;
    case RWD_CORNER_BOTTOM_LEFT: piece = RWD_BOX_BOTTOM_LEFT; break;
    default: return rwd_bytes{};
  }
  rwd_bytes b{};
  // The attributes of the box pieces follow one another from RWD_A_BOX1, and their lengths
  // likewise from RWD_A_BOX1_LENGTH, so the RWD_BOX_ values must keep the same order.
  rwd_device_attr(device, RWD_A_BOX1 + piece, &b.data);
  b.length = rwd_device_attr(device, RWD_A_BOX1_LENGTH + piece, nullptr);
  return b;
}

// Brings the output to the object's place with line feeds and blanks, then writes the part of it
// that lies beyond what the line already holds. Since text cannot go backwards, objects have to
// arrive from top to bottom and from left to right.
int draw(rw_handle device, rwd_text_state *t, rwd_output_object *o) {
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  auto *text = cls == RWD_CLASS_TEXT ? static_cast<rwd_text_data *>(o->class_data) : nullptr;
  // Hidden text leaves before the position changes, so the next object's blanks cover its place.
  if (text && (text->attributes & RWD_ATTR_HIDDEN)) return 0;
  const int cell = cell_or(o->cell_width, 144);
  const int target = o->column + o->shift + t->left_cells;
  int current = t->hpos / cell;
  if (!attributes_off(t)) return 1;
  const int vpos = attr_int(device, RWD_A_VPOS);
  // An object may lie lower than the last one without a line end message in between. Each line
  // feed puts the output back at column 0, so the blanks below are counted from there.
  while (o->cell_height > 0 && vpos - t->last_vpos >= o->cell_height) {
    if (!put(t, "\n", 1)) return 1;
    t->last_vpos += o->cell_height;
    t->hpos = 0;
    current = 0;
  }
  t->last_vpos = vpos;
  for (; current < target; ++current) {
    if (!put(t, " ", 1)) return 1;
    t->hpos += cell;
  }
  // Cells of the object that earlier output already occupies. At column 12 with a target of 10, an
  // object of 5 cells loses its first 2 and shows the last 3; one of 2 cells is left out entirely.
  const int overlap = current - target;
  if (overlap <= 0 || overlap < o->count) {
    if (cls == RWD_CLASS_LINE) {
      if (overlap > 0) {
        o->shift += overlap;
        o->count -= overlap;
      }
      const auto *line = static_cast<const rwd_line_data *>(o->class_data);
      const rwd_bytes piece = box_piece(device, line ? line->kind : 0);
      // A horizontal line repeats its piece for each cell, but not beyond the cells that remain
      // after the overlap. Corners and vertical lines are one piece, if the device has one.
      const int times = line && line->kind == RWD_LINE_HORIZONTAL ? (o->width_cells < o->count ? o->width_cells : o->count)
                        : piece.data                              ? 1
                                                                  : 0;
      for (int i = 0; i < times; ++i)
        if (!put(t, piece.data, piece.length)) return 1;
      t->hpos += o->count * cell;
    } else if (text) {
      int n = 0;
      const char *seq = rw_fontset_sequence(t->fontset, text, &n);
      if (!put(t, seq, n)) return 1;
      const int from = overlap > 0 ? overlap : 0;
      const int length = text->text ? static_cast<int>(std::strlen(text->text)) : 0;
      int count = o->count - from;
      // The count is cut to what the string still has: for "Total" in a field of 8 with 2 cells
      // covered, 6 becomes 3. The rest of the field is not written, and hpos advances only by the
      // characters sent, so the next object's blanks fill the gap.
      if (from + count > length) count = length > from ? length - from : 0;
      // A control byte of the data (ESC, CR, BEL ...) would act on the
      // printer or terminal that shows the file: it goes out as "?".
      std::string shown(text->text ? text->text + from : "", static_cast<size_t>(count));
      for (char &c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
      if (!put(t, shown.data(), count)) return 1;
      t->hpos += count * cell;
    }
  }
  return rwd_device_status(device, "Text");
}

int new_settings(rwd_settings **slot) {
  if (!slot) return 1;
  auto *s = static_cast<rwd_text_settings *>(rw_malloc(sizeof(rwd_text_settings)));
  if (!s) return 1;
  s->head.size = sizeof(rwd_text_settings);
  s->head.driver = rw_strndup("text", -1);
  if (!s->head.driver) {
    rw_free(s);
    return 1;
  }
  // -1 stands for not given: pad_line pads only at 1, and end_page sends line feeds only from 0
  // upward.
  s->fixed_length = -1;
  s->feed_lines = -1;
  *slot = &s->head;
  return 0;
}

// Index 1 sets fixed_length and any other index sets feed_lines. Settings that are not the text
// driver's are refused with 1.
int set_setting(const rwd_settings_value *v) {
  rwd_text_settings *s = v ? text_settings(v->settings) : nullptr;
  if (!s) return 1;
  (v->index == 1 ? s->fixed_length : s->feed_lines) = v->value;
  return 0;
}

}  // namespace

extern "C" {

int rwd_text_handler(int device, int code, void *argument) {
  // These messages need no open text state: settings may be made before a device is opened, and
  // open itself creates the state. The messages in the second switch work on that state.
  switch (code) {
    case RWD_MSG_SETTINGS_NEW: return new_settings(static_cast<rwd_settings **>(argument));
    case RWD_MSG_SETTINGS_SET: return set_setting(static_cast<rwd_settings_value *>(argument));
    case RWD_MSG_Q_ALT_LAYOUT:
    case RWD_MSG_Q_CHARACTER: return 1;
    case RWD_MSG_OPEN: return argument ? text_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return argument ? text_close(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_PREPARE_TEXT: {
      auto *o = static_cast<rwd_output_object *>(argument);
      if (o && o->class_data) rwd_device_resolve_font(device, static_cast<rwd_text_data *>(o->class_data), 3);
      return 0;
    }
    default: break;
  }
  rwd_text_state *t = state_of(device);
  // A device without a text state ignores the remaining messages and reports success.
  if (!t || !argument) return 0;
  int r = 0;
  switch (code) {
    case RWD_MSG_END_LINE: r = end_line(device, t, *static_cast<rwd_page_setup *>(argument)); break;
    case RWD_MSG_END_PAGE: r = end_page(device, t, *static_cast<rwd_page_setup *>(argument)); break;
    case RWD_MSG_START_PAGE: r = start_page(device, t, *static_cast<rwd_page_setup *>(argument)); break;
    case RWD_MSG_DRAW: r = draw(device, t, static_cast<rwd_output_object *>(argument)); break;
    default: return 0;
  }
  // Only a failure that set the stream's error flag is reported as a write error; a filter's
  // refusal reaches the caller just through the result.
  if (r != 0 && t->stream && std::ferror(t->stream)) rwd_device_write_failed(device);
  return r;
}

}  // extern "C"
