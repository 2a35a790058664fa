// Character font sets behind type-6 handles.
#include "report/output/fontset.h"

#include <cstring>

#include "report/engine/helpers.h"

namespace {

// Collects a printer's control sequences and works out which of them to send for a piece of text.
// rw_fontset_read_entry fills the set one capability entry at a time through read_cap_string;
// rw_fontset_sequence then compares the wanted attributes with the remembered state and returns
// just the switches needed. Since each call updates that state, its result must reach the device,
// in call order.
rw_fontset *fontset_of(rw_handle h) { return static_cast<rw_fontset *>(rw_handle_get(RW_H_FONTSET, h)); }

// Replaces an owned sequence by a copy of `text`.
bool assign(char *&to, int &length, const std::string &text) {
  char *copy = nullptr;
  // An empty text ends as a null pointer with length 0. The old sequence is freed only once the
  // copy exists, so a failed allocation leaves it in place.
  if (!text.empty()) {
    copy = static_cast<char *>(rw_malloc(text.size() + 1));
    if (!copy) return false;
    std::memcpy(copy, text.data(), text.size());
  }
  rw_free(to);
  to = copy;
  length = static_cast<int>(text.size());
  return true;
}

// Appends as much of a sequence as fits in 255 bytes.
void append(rw_fontset *fs, int &used, const char *data, int length) {
  if (!data || length <= 0) return;
  // The last of the 256 bytes is kept for the terminator; a sequence that does not fit is cut, not
  // dropped.
  const int room = 255 - used;
  const int n = length < room ? length : room;
  if (n <= 0) return;
  std::memcpy(fs->result + used, data, static_cast<size_t>(n));
  used += n;
}

}  // namespace

namespace fw::report {

bool read_cap_string(cfile *stream, std::string &out) {
  out.clear();
  unsigned char b[2];
  if (cf_read(stream, b, 2) != 2) return false;
  // Bytes 01 02 give 258; a zero length is a valid empty string.
  const int n = b[0] << 8 | b[1];
  if (n == 0) return true;
  out.resize(static_cast<size_t>(n));
  const int got = cf_read(stream, out.data(), n);
  out.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return true;
}

}  // namespace fw::report

extern "C" {

rw_handle rw_fontset_new(void) { return rw_handle_new(RW_H_FONTSET, sizeof(rw_fontset)); }

int rw_fontset_read_entry(rw_handle h, int code, cfile *stream) {
  rw_fontset *fs = fontset_of(h);
  if (!fs || !stream) return 0;
  std::string text;
  if (code >= 100 && code <= 105) {
    fw::report::read_cap_string(stream, text);  // nothing readable: no string
    // Codes 100 to 105 follow the order of the sequence enum: 103 is index 3, italic off.
    const int i = code - 100;
    return assign(fs->sequence[i], fs->length[i], text) ? fs->length[i] : 0;
  }
  if (code != 230 && code != 231) return 0;
  std::string name;
  if (!fw::report::read_cap_string(stream, name)) return 0;
  // Codes 230 and 231 for the same name share one node, so the on and off sequences may arrive in
  // either order.
  rw_named_font *font = fs->named;
  while (font && std::strcmp(font->name, name.c_str()) != 0) font = font->next;
  if (!font) {
    font = static_cast<rw_named_font *>(rw_malloc(sizeof(rw_named_font)));
    if (!font) return 0;
    font->name = rw_strndup(name.c_str(), -1);
    if (!font->name) {
      rw_free(font);
      return 0;
    }
    font->next = fs->named;
    fs->named = font;
  }
  fw::report::read_cap_string(stream, text);  // nothing readable: no string
  if (code == 230) return assign(font->on, font->on_length, text) ? font->on_length : 0;
  return assign(font->off, font->off_length, text) ? font->off_length : 0;
}

void rw_fontset_free(rw_handle h) {
  rw_fontset *fs = fontset_of(h);
  if (!fs) return;
  for (char *s : fs->sequence) rw_free(s);
  for (rw_named_font *f = fs->named; f;) {
    rw_named_font *next = f->next;
    rw_free(f->name);
    rw_free(f->on);
    rw_free(f->off);
    rw_free(f);
    f = next;
  }
  // Comes last, because the pointers freed above are read from the handle's block.
  rw_handle_free(h);
}

const char *rw_fontset_sequence(rw_handle h, const rwd_text_data *text, int *length) {
  rw_fontset *fs = fontset_of(h);
  if (length) *length = 0;
  if (!fs) return "";
  int used = 0;
  // The active named font is always left first, even if the same font is wanted again, in which
  // case its off and on sequences are both sent.
  if (fs->active) {
    append(fs, used, fs->active->off, fs->active->off_length);
    fs->active = nullptr;
  }
  if (text && text->font_name && *text->font_name) {
    for (rw_named_font *f = fs->named; f; f = f->next) {
      // A font without an on sequence is passed over, and the text falls back to plain attributes.
      // When one is found, fs->state stays untouched, as bold, italic and underline were not
      // switched.
      if (std::strcmp(f->name, text->font_name) != 0 || !f->on) continue;
      append(fs, used, f->on, f->on_length);
      fs->active = f;
      fs->result[used] = '\0';
      if (length) *length = used;
      return fs->result;
    }
  }
  int wanted = 0;
  if (text) {
    // Only a field value of exactly 1 counts as on; other values are treated as off.
    if ((text->attributes & RWD_ATTR_BOLD) == 1) wanted |= 1;
    if (((text->attributes & RWD_ATTR_ITALIC) >> 2) == 1) wanted |= 2;
    if (((text->attributes & RWD_ATTR_UNDERLINE) >> 4) == 1) wanted |= 4;
  }
  for (int bit = 0; bit < 3; ++bit) {
    const int mask = 1 << bit;
    if ((wanted & mask) == (fs->state & mask)) continue;
    // On sequences have even indexes and off sequences odd ones: switching italic off is bit 1, so
    // 1 * 2 + 1 = 3.
    const int i = bit * 2 + ((wanted & mask) ? 0 : 1);
    append(fs, used, fs->sequence[i], fs->length[i]);
  }
  fs->state = wanted;
  fs->result[used] = '\0';
  if (length) *length = used;
  return fs->result;
}

}  // extern "C"
