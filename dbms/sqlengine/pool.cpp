// Memory pools and string helpers of the engine's front end.
//
// Everything one statement's prepare and execute build comes from that
// statement's pool, so a failed prepare or a freed statement releases it all
// at once. Blocks carry a magic so that a stray free is caught, not obeyed.
#include <cctype>
#include <cstring>

#include "dbms/sqlengine/trn_internal.h"
#include "foundation/util/char_class.h"

namespace {
// User memory starts after the header, rounded up to keep 8-byte alignment.
constexpr size_t kHeader = (sizeof(trn_block) + 7) & ~size_t(7);

trn_block *header_of(void *p) {
  return reinterpret_cast<trn_block *>(static_cast<char *>(p) - kHeader);
}
}  // namespace

void trn_pool_push(trn_pool *pool) {
  trn_engine &e = trn_state();
  if (e.depth < 9) ++e.depth;
  e.pools[e.depth] = pool;
}

void trn_pool_pop() {
  trn_engine &e = trn_state();
  if (e.depth > 0) --e.depth;
  e.pools[0] = &e.default_pool;
}

void *trn_mem_alloc(size_t size) {
  trn_engine &e = trn_state();
  trn_pool *pool = e.pools[e.depth];
  auto *b = static_cast<trn_block *>(trn_eng_alloc(size + kHeader));
  if (!b) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  char *user = reinterpret_cast<char *>(b) + kHeader;
  std::memset(user, 0, size);
  b->magic = TRN_BLOCK_MAGIC;
  b->next = pool->head.next;
  b->prev = &pool->head;
  if (b->next) b->next->prev = b;
  pool->head.next = b;
  return user;
}

int trn_mem_free(void *p) {
  if (!p) return 0;
  trn_block *b = header_of(p);
  if (b->magic != TRN_BLOCK_MAGIC) {
    trn_set_internal(10);
    return 0;
  }
  b->prev->next = b->next;
  if (b->next) b->next->prev = b->prev;
  b->magic = 0;
  trn_eng_free(b);
  return 0;
}

void trn_pool_free(trn_pool *pool) {
  if (!pool) return;
  trn_block *b = pool->head.next;
  while (b) {
    trn_block *next = b->next;
    b->magic = 0;
    trn_eng_free(b);
    b = next;
  }
  pool->head.next = nullptr;
}

void trn_pool_clear_current() {
  trn_engine &e = trn_state();
  trn_pool_free(e.pools[e.depth]);
}

char *trn_strncpy(char *dst, const char *src, int size) {
  if (!dst || size < 1) return nullptr;
  int i = 0;
  if (src)
    for (; i < size - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = '\0';
  dst[size - 1] = '\0';
  return dst;
}

void trn_memcpy(void *dst, const void *src, int length) {
  if (!dst || length <= 0) return;
  if (src) std::memmove(dst, src, size_t(length));
  else std::memset(dst, 0, size_t(length));
}

int trn_strcmp(const char *a, const char *b) {
  if (a == b) return 0;
  int r = std::strcmp(a ? a : "", b ? b : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Names compare and fold by the engine's code page, as the rest of the
// system does.
int trn_tolower(int c) { return sm_tolower(c); }

int trn_stricmp(const char *a, const char *b) {
  if (a == b) return 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(a ? a : "");
  const unsigned char *q = reinterpret_cast<const unsigned char *>(b ? b : "");
  for (;; ++p, ++q) {
    // Equal bytes fold alike: only differing ones need the code page, and
    // it folds the ASCII letters as ASCII does.
    if (*p == *q) {
      if (!*p) return 0;
      continue;
    }
    int x, y;
    if (*p < 0x80 && *q < 0x80) {
      x = *p >= 'A' && *p <= 'Z' ? *p + 32 : *p;
      y = *q >= 'A' && *q <= 'Z' ? *q + 32 : *q;
    } else {
      x = trn_tolower(*p);
      y = trn_tolower(*q);
    }
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

void trn_strlower(char *s) {
  if (!s) return;
  for (; *s; ++s) *s = char(trn_tolower(static_cast<unsigned char>(*s)));
}

char *trn_strdup(const char *s) {
  if (!s) s = "";
  size_t n = std::strlen(s);
  auto *p = static_cast<char *>(trn_mem_alloc(n + 1));
  if (p) std::memcpy(p, s, n + 1);
  return p;
}
