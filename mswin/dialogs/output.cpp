// The output collection and the pending buffer of the output window, apart
// from the window itself.
#include "mswin/dialogs/mw_output.h"

#include <cstdlib>
#include <cstring>

namespace fw::mswin {

namespace {
// Keeps output text in one record along two separate paths. The pending path fills a fixed buffer,
// turns line ends into CR LF and calls the caller's flush when the buffer is nearly full. The
// collecting path appends text unchanged to a heap block that grows as needed and stays
// zero-terminated.
constexpr int kFlushAt = 510;
constexpr size_t kStep = 512;
}  // namespace

void output_pend(mw_output_rec *rec, const char *text, void (*flush)(mw_output_rec *)) {
  if (!rec || !text) return;
  for (const char *p = text; *p; ++p) {
    // One step adds at most two characters and a zero: from 509 the count becomes 511 and the zero
    // takes the last of the 512 bytes.
    if (rec->pending_count >= kFlushAt) {
      flush(rec);
      if (rec->pending_count >= kFlushAt) return;
    }
    char *at = rec->pending + rec->pending_count;
    if (*p == '\r' && p[1] == '\n') {
      at[0] = '\r';
      at[1] = '\n';
      rec->pending_count += 2;
      ++p;
    } else if (*p == '\r' || *p == '\n') {
      at[0] = '\r';
      at[1] = '\n';
      rec->pending_count += 2;
    } else {
      at[0] = *p;
      ++rec->pending_count;
    }
    rec->pending[rec->pending_count] = '\0';
  }
}

bool output_collect_text(mw_output_rec *rec, const char *text) {
  const size_t n = text ? std::strlen(text) : 0;
  const size_t need = rec->length + n + 1;
  if (need > rec->capacity) {
    // With length 500 and 20 new characters, need is 521 and the capacity becomes 1024.
    const size_t capacity = (need + kStep - 1) / kStep * kStep;
    char *grown = static_cast<char *>(std::realloc(rec->collected, capacity));
    // A failed realloc leaves the old block valid, so the record still holds the earlier text.
    if (!grown) return false;
    rec->collected = grown;
    rec->capacity = capacity;
  }
  if (n) std::memcpy(rec->collected + rec->length, text, n);
  rec->length += n;
  rec->collected[rec->length] = '\0';
  return true;
}

void output_collected_free(mw_output_rec *rec) {
  std::free(rec->collected);
  rec->collected = nullptr;
  rec->capacity = rec->length = 0;
}

}  // namespace fw::mswin
