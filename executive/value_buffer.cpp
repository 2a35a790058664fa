// The value buffer and the saved form of a field's values.
#include "executive/value_buffer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/objects.h"

// Keeps a byte stream in a chain of chunks and uses it to save and restore a field's values. Reads
// and writes share one position, and reading ends at the high-water mark, so a reader must rewind
// after writing; edit_fld_values_restore does this itself. A save starts with a header number: 0
// is followed by one word-wrapped text, 1 by a count and one record per occurrence. Restoring
// reads the same items in the same order and sizes, so both sides must change together.
extern "C" struct edit_value_chunk {
  edit_value_chunk *next;
  size_t size;  // bytes the chunk holds
  size_t start; // stream offset of its first byte
  // Start of the data area; edit_value_buffer_write allocates the chunk's size on top of the
  // struct, so the bytes run on past this one.
  unsigned char bytes[1];
};

namespace {

constexpr size_t kChunk = 4070, kBigRemainder = 5087, kMinChunk = 248;

size_t next_chunk_size(const edit_value_buffer *b) {
  // A negative capacity means no limit, and chunks then have the standard size.
  if (b->capacity < 0) return kChunk;
  const size_t left = static_cast<size_t>(b->capacity) - b->high_water;
  // An empty buffer of capacity 6000 gets a first chunk of 4070, one of 5000 gets a single chunk
  // of 5000, and one of 100 is raised to 248. The capacity check in the write, not the chunk size,
  // enforces the limit.
  size_t n = left > kBigRemainder ? kChunk : left;
  return n < kMinChunk ? kMinChunk : n;
}

edit_value_chunk *chunk_at(const edit_value_buffer *b, size_t pos) {
  // Chunks follow one another without gaps, so a position lies in at most one of them; a position
  // past the last chunk gives null.
  for (edit_value_chunk *c = b->head; c; c = c->next)
    if (pos >= c->start && pos < c->start + c->size) return c;
  return nullptr;
}

// State bits an occurrence carries across a reallocation.
constexpr uint8_t kState0 = 0x60, kState2 = 0x90, kState3 = 0x0F;

bool word_wrapped(const fld_record *f) { return f->elems[0].eflags[1] & 0x40; }

// A word-wrapped field keeps one text over its occurrences: it is saved
// whole after a zero header.
int save_wrapped(fld_record *f, edit_value_buffer *b) {
  const int32_t zero = 0;
  if (edit_value_buffer_write(b, &zero, sizeof zero) < 0) return -1;
  edit_item_ref ref;
  if (!edit_ref_of_field_occ(&ref, f, 1, REF_READ)) return -1;
  const int len = edit_ww_ref_length(&ref);
  int rc = 0;
  if (len > 0) {
    // The extra byte leaves room for a terminator; only the bytes actually read are saved. No
    // length is stored, so the text runs to the end of the stream and nothing may be written after
    // it.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    const int got = edit_ww_ref_read(&ref, text.data(), len + 1, 0);
    rc = got < 0 ? -1 : edit_value_buffer_write(b, text.data(), static_cast<size_t>(got));
  }
  edit_ref_free(&ref, 0);
  return rc;
}

// Clears the field and writes the saved text back in pieces of 256.
int restore_wrapped(fld_record *f, edit_value_buffer *b) {
  scr_record *was = exe_current_screen();
  // The field's own screen is made current for the clear and the writes, and the previous one is
  // put back before returning.
  if (f->screen) exe_set_current_screen(f->screen);
  sm_1clear_array(f->elems[0].number);
  edit_item_ref ref;
  edit_ref_init(&ref);
  const bool ok = edit_ref_of_field_occ(&ref, f, 1, REF_WRITE) != nullptr;
  int rc = ok ? 0 : -1;
  char piece[256];
  // A text of 600 bytes is written as 256, 256 and 88 bytes at offsets 0, 256 and 512; a read of 0
  // bytes marks the end.
  for (int offset = 0; rc == 0;) {
    const size_t got = edit_value_buffer_read(b, piece, sizeof piece);
    if (!got) break;
    if (edit_ww_ref_write(&ref, piece, static_cast<int>(got), offset) < 0) rc = -1;
    offset += static_cast<int>(got);
  }
  if (ok) edit_ref_free(&ref, 0);
  exe_set_current_screen(was);
  return rc;
}

}  // namespace

extern "C" {

edit_value_buffer *edit_value_buffer_create(long capacity) {
  // Zeroed memory gives an empty chain with position and high-water mark at 0.
  auto *b = static_cast<edit_value_buffer *>(mem_zalloc(sizeof(edit_value_buffer)));
  if (b) b->capacity = capacity;
  return b;
}

int edit_value_buffer_write(edit_value_buffer *b, const void *bytes, size_t n) {
  if (!b) return -1;
  // A write that would pass the capacity is refused whole, with the position unchanged.
  if (b->capacity >= 0 && b->position + n > static_cast<size_t>(b->capacity)) return -1;
  // Make room first so that a failure leaves nothing half written.
  size_t end = 0;
  edit_value_chunk *last = b->head;
  while (last && last->next) last = last->next;
  if (last) end = last->start + last->size;
  while (end < b->position + n) {
    const size_t size = next_chunk_size(b);
    auto *c = static_cast<edit_value_chunk *>(sm_fmalloc(sizeof(edit_value_chunk) + size));
    // Chunks already added stay linked for a later write or the final free; the position has not
    // moved, so the stream's contents are unchanged.
    if (!c) return -1;
    c->next = nullptr;
    c->size = size;
    c->start = end;
    if (last)
      last->next = c;
    else
      b->head = c;
    last = c;
    end += size;
  }
  const auto *p = static_cast<const unsigned char *>(bytes);
  // One write may span chunks: with a first chunk of 4070 bytes, 20 bytes at position 4060 put 10
  // in it and 10 in the next. The loop above made the room, so chunk_at finds a chunk each time.
  while (n) {
    edit_value_chunk *c = chunk_at(b, b->position);
    const size_t off = b->position - c->start;
    size_t k = c->size - off;
    if (k > n) k = n;
    std::memcpy(c->bytes + off, p, k);
    p += k;
    n -= k;
    b->position += k;
  }
  // The mark never goes down: writing after a rewind replaces bytes but does not shorten the
  // stream.
  if (b->position > b->high_water) b->high_water = b->position;
  return 0;
}

void edit_value_buffer_rewind(edit_value_buffer *b) {
  if (b) b->position = 0;
}

size_t edit_value_buffer_read(edit_value_buffer *b, void *bytes, size_t n) {
  if (!b) return 0;
  auto *p = static_cast<unsigned char *>(bytes);
  size_t done = 0;
  while (done < n && b->position < b->high_water) {
    edit_value_chunk *c = chunk_at(b, b->position);
    if (!c) break;
    const size_t off = b->position - c->start;
    size_t k = c->size - off;
    if (k > n - done) k = n - done;
    // Chunks may have unused room at the end, so the read also stops at the high-water mark and
    // returns a short count there.
    if (k > b->high_water - b->position) k = b->high_water - b->position;
    std::memcpy(p + done, c->bytes + off, k);
    done += k;
    b->position += k;
  }
  return done;
}

void edit_value_buffer_free(edit_value_buffer *b) {
  if (!b) return;
  for (edit_value_chunk *c = b->head; c;) {
    // The link must be read before the chunk that holds it is freed.
    edit_value_chunk *next = c->next;
    sm_ffree(c);
    c = next;
  }
  sm_ffree(b);
}

int edit_fld_values_save(fld_record *f, edit_value_buffer *b) {
  if (!f || !b || !f->n_elems) return -1;
  if (word_wrapped(f)) return save_wrapped(f, b);
  // For a scrolling field the used occurrences count, including those no element shows.
  const int32_t count = f->scroll ? scrl_count_used_of(f->scroll) : f->n_elems;
  const int32_t header[2] = {1, count};
  if (edit_value_buffer_write(b, header, sizeof header) < 0) return -1;
  for (int occ = 1; occ <= count; ++occ) {
    edit_item_ref ref;
    if (!edit_ref_of_field_occ(&ref, f, occ, REF_READ)) return -1;
    char text[260];
    int32_t len = edit_ref_read(text, &ref);
    if (len < 0 || (ref.flags & REF_NO_DATA)) {  // unreadable (out of memory): nothing may be lost silently
      edit_ref_free(&ref, 0);
      return -1;
    }
    // With a null text, an empty-counting text is saved empty and an empty
    // one that does not count as empty as one blank.
    edit_null_text null{};
    if (edit_field_null_text(f, &null)) {
      if (edit_ref_text_is_empty(&ref, text, len)) {
        len = 0;
      } else if (len == 0) {
        text[0] = ' ';
        len = 1;
      }
    }
    // Attribute and state are copied out before the reference is freed below.
    const uint32_t attr = ref.override_attr;
    const uint8_t state[4] = {static_cast<uint8_t>(ref.elem_flags[0] & kState0), 0,
                              static_cast<uint8_t>(ref.elem_flags[2] & kState2),
                              static_cast<uint8_t>(ref.elem_flags[3] & kState3)};
    edit_ref_free(&ref, 0);
    // Each record is 12 bytes plus its text, so "abc" takes 15; the text has no terminator.
    if (edit_value_buffer_write(b, &attr, sizeof attr) < 0 || edit_value_buffer_write(b, state, 4) < 0 ||
        edit_value_buffer_write(b, &len, sizeof len) < 0 || edit_value_buffer_write(b, text, size_t(len)) < 0)
      return -1;
  }
  return 0;
}

int edit_fld_values_restore(fld_record *f, edit_value_buffer *b) {
  if (!f || !b || !f->n_elems) return -1;
  edit_value_buffer_rewind(b);
  int32_t header[2];
  if (edit_value_buffer_read(b, header, 4) != 4) return -1;
  if (header[0] == 0) return restore_wrapped(f, b);
  // An unknown header is refused before the field is cleared, so its present values survive.
  if (header[0] != 1 || edit_value_buffer_read(b, &header[1], 4) != 4) return -1;
  scr_record *was = exe_current_screen();
  if (f->screen) exe_set_current_screen(f->screen);
  const int field = f->elems[0].number;
  // Occurrences beyond the saved count are left cleared.
  sm_1clear_array(field);
  int rc = 0;
  for (int occ = 1; occ <= header[1] && rc == 0; ++occ) {
    uint32_t attr = 0;
    uint8_t state[4];
    int32_t len = 0;
    char text[260];
    // The limit of 255 keeps the text and its terminator inside the 260-byte array. A failure here
    // comes after the clear, so the field keeps only the occurrences restored so far.
    if (edit_value_buffer_read(b, &attr, 4) != 4 || edit_value_buffer_read(b, state, 4) != 4 ||
        edit_value_buffer_read(b, &len, 4) != 4 || len < 0 || len > 255 ||
        edit_value_buffer_read(b, text, size_t(len)) != size_t(len)) {
      rc = -1;
      break;
    }
    text[len] = '\0';
    edit_item_ref ref;
    // An occurrence that cannot be written back is a failure, never a
    // silently lost value.
    if (!edit_ref_of_field_occ(&ref, f, occ, REF_WRITE)) {
      rc = -1;
      break;
    }
    if (edit_ref_store(&ref, text) < 0) rc = -1;
    // Taken after the store, so the comparison below sees just the changes made to the flags here.
    const uint8_t old[4] = {ref.elem_flags[0], ref.elem_flags[1], ref.elem_flags[2], ref.elem_flags[3]};
    // Only the masked bits are replaced: flags 0xE1 with a saved 0x20 become 0xA1.
    ref.elem_flags[0] = static_cast<uint8_t>((ref.elem_flags[0] & ~kState0) | state[0]);
    ref.elem_flags[2] = static_cast<uint8_t>((ref.elem_flags[2] & ~kState2) | state[2]);
    ref.elem_flags[3] = static_cast<uint8_t>((ref.elem_flags[3] & ~kState3) | state[3]);
    ref.override_attr = attr;
    if (std::memcmp(old, ref.elem_flags, 4) != 0 || attr) edit_ref_commit(&ref, 0);
    edit_ref_free(&ref, 0);
  }
  // Failures in the loop break out and do not return, so the previous screen is put back for them
  // too.
  exe_set_current_screen(was);
  return rc;
}

}  // extern "C"
