// Byte sequences of the terminal turned into logical keys through the key
// file's translation tables, one byte per call.
//
// Rows are sorted by their 8 input bytes, so the rows that share the bytes
// matched so far form one window per table; each byte narrows the window to
// the rows holding it at the current depth. A complete row that is also the
// prefix of a longer one is remembered as the best match: when the longer one
// fails, the best match is delivered and the bytes read after it are replayed
// as fresh input.
#include "executive/key_state.h"
#include "executive/keys.h"
#include "foundation/keys_video.h"

namespace fw::exe {
namespace {

bool printable(int b) { return !(b < 32 || b == 127 || (b >= 128 && b <= 159) || b == 255); }

// The last byte of the window driver's key: its modifiers (Shift 2, Ctrl 4,
// Alt 8) with bit 0 set.
bool is_modifier_byte(int b) { return b > 0 && b < 16 && (b & 1); }

bool active(const key_xlate_table *t) { return (t->flags & KEY_TABLE_ACTIVE) && t->n_rows > 0; }

// Narrows the window of a table to the rows holding `byte` at column `depth`;
// false when none does.
bool narrow(const key_xlate_table *t, TableMatch &m, int depth, unsigned char byte) {
  int lo = m.low, hi = m.high;
  while (lo <= hi && t->rows[lo].input[depth] < byte) ++lo;  // windows are short after the first byte
  if (lo > hi || t->rows[lo].input[depth] != byte) return false;
  int end = lo;
  while (end < hi && t->rows[end + 1].input[depth] == byte) ++end;
  m.low = lo;
  m.high = end;
  return true;
}

// First byte: a binary search over the whole table.
bool narrow_first(const key_xlate_table *t, TableMatch &m, unsigned char byte) {
  int lo = 0, hi = t->n_rows;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (t->rows[mid].input[0] < byte) lo = mid + 1; else hi = mid;
  }
  if (lo >= t->n_rows || t->rows[lo].input[0] != byte) return false;
  int end = lo;
  while (end + 1 < t->n_rows && t->rows[end + 1].input[0] == byte) ++end;
  m.low = lo;
  m.high = end;
  return true;
}

// The tables in matching order: the list, then the appended one.
key_xlate_table *first_table() {
  key_xlate_table *list = key_tables_in_use();
  return list ? list : keys().appended;
}
key_xlate_table *table_after(key_xlate_table *t) {
  KeyState &k = keys();
  if (t == k.appended) return nullptr;
  return t->next ? t->next : k.appended;
}

void forget_consumed() {
  KeyState &k = keys();
  if (k.replay < 0) {
    k.pending_count = 0;
    return;
  }
  int used = k.replay;
  for (int i = used; i < k.pending_count; ++i) k.pending[i - used] = k.pending[i];
  k.pending_count -= used;
  k.replay = k.pending_count > 0 ? 0 : -1;
}

}  // namespace

void seq_end() {
  KeyState &k = keys();
  k.depth = 0;
  k.best = -1;
}

SeqResult seq_feed(int byte) {
  KeyState &k = keys();
  key_xlate_table *const tables = first_table();
  if (byte >= 256 || !tables) {
    seq_end();
    k.unget.push_back(byte);
    return SEQ_READY;
  }
  const int depth = k.depth;
  if (k.skip_modifiers) {
    k.skip_modifiers = false;
    if (depth == 0 && is_modifier_byte(byte)) return SEQ_NEED_MORE;
  }
  if (depth == 0) {
    if (printable(byte)) {
      k.unget.push_back(byte);
      return SEQ_READY;
    }
    k.match.clear();
    for (key_xlate_table *t = tables; t; t = table_after(t)) k.match[t] = TableMatch{0, t->n_rows - 1, 0};
  }

  int candidate = 0;
  bool have_candidate = false, longer = false;
  for (key_xlate_table *t = tables; t; t = table_after(t)) {
    if (!active(t)) continue;
    TableMatch &m = k.match[t];
    if (m.depth != depth) continue;
    const unsigned char b = static_cast<unsigned char>(byte);
    if (!(depth == 0 ? narrow_first(t, m, b) : narrow(t, m, depth, b))) continue;
    m.depth = depth + 1;
    const key_xlate_row &row = t->rows[m.low];
    if (depth == KEY_ROW_BYTES - 1 || row.input[depth + 1] == 0) {
      if (!have_candidate) {
        candidate = row.key;
        have_candidate = true;
      }
      if (depth < KEY_ROW_BYTES - 1 && m.high > m.low) longer = true;
    } else {
      longer = true;
    }
  }

  if (depth == 0 || have_candidate) {
    int key = have_candidate ? candidate : byte;
    forget_consumed();
    k.unget.push_back(key);
    if (longer) {
      k.depth = depth + 1;
      k.best = key;
      return SEQ_READY_LONGER;
    }
    seq_end();
    return SEQ_READY;
  }

  if (k.replay < 0 && k.pending_count < 7) k.pending[k.pending_count++] = static_cast<unsigned char>(byte);
  if (longer) {
    k.depth = depth + 1;
    return SEQ_NEED_MORE;
  }
  k.depth = 0;
  if (k.best > 0) {
    k.unget.push_back(k.best);
    k.best = -1;
    k.replay = k.pending_count > 0 ? 0 : -1;
    return SEQ_READY;
  }
  // A sequence led by a 0 is the window driver's key (0, virtual key,
  // modifiers): one no table knows is dropped whole, so that neither its
  // virtual key nor its modifier byte is read as a character or a key.
  if (k.best == 0 && depth == 1 && k.replay < 0) k.skip_modifiers = true;
  k.best = -1;
  k.pending_count = 0;
  k.replay = -1;
  return SEQ_NEED_MORE;
}

}  // namespace fw::exe
