// Compiled script module files: writing and reading.
#include "script/vorl_module_file.h"

#include <cstring>
#include <new>
#include <vector>

#include "foundation/memory.h"
#include "foundation/streams/record_file.h"
#include "script/vorl_keywords.h"

namespace {

// Turns a chain of procedures into typed records and back. Writing emits the file header, then for
// each procedure its own record and batches of its statements, then the end-of-module record and
// the end mark. Reading walks the records in file order, so a statement batch belongs to the
// latest procedure record before it. New nodes are linked into the chain at once, which lets a
// single cleanup in vorl_module_read free them all after a failure.
constexpr int kMaxPacked = 32767;
// Statements of one record 20 stay within a short record header.
constexpr size_t kRecordBudget = 60000;

// The stored length counts the header as well as the body, which is why the reader subtracts the
// header size again.
int write_record(cfile *s, int type, int subtype, int count, const std::vector<unsigned char> &body) {
  cf_record_header h{};
  h.short_form = 1;
  h.type = type;
  h.subtype = subtype;
  h.count = static_cast<uint16_t>(count);
  h.length = CF_SHORT_HEADER + static_cast<long>(body.size());
  if (cf_write_header(s, &h) != 0) return -1;
  if (!body.empty() && cf_write(s, body.data(), static_cast<int>(body.size())) != static_cast<int>(body.size()))
    return -1;
  return 0;
}

// The order of the five numbers is the file format and must match the indexes read_statements
// uses. False means one of them is negative or above 32767; out may then already hold part of the
// statement.
bool append_statement(std::vector<unsigned char> &out, const vorl_stmt *st) {
  unsigned char b[2];
  for (int v : {st->code, st->line, st->last_colon, st->colons, st->length}) {
    int n = vorl_pack_number(b, v);
    if (!n) return false;
    out.insert(out.end(), b, b + n);
  }
  out.insert(out.end(), st->text, st->text + st->length);
  out.push_back(0);
  return true;
}

int write_proc(cfile *s, const vorl_proc *p) {
  std::vector<unsigned char> body;
  if (p->header) body.assign(p->header, p->header + std::strlen(p->header) + 1);
  // Of the flags only the return kind is stored; VORL_PROC_DEREF is worked out again from the
  // statements on reading.
  if (write_record(s, VORL_REC_PROC, static_cast<int>(p->flags & VORL_RET_MASK), p->header ? 1 : 0, body))
    return -1;
  body.clear();
  int count = 0;
  for (const vorl_stmt *st = p->statements; st; st = st->next) {
    // Five packed numbers take at most 10 bytes and the closing zero one more, so 12 covers a
    // statement's overhead. With texts limited to 32767 bytes, a single statement fits an empty
    // body.
    if (!body.empty() && body.size() + size_t(st->length) + 12 > kRecordBudget) {
      if (write_record(s, VORL_REC_STATEMENTS, 0, count, body)) return -1;
      body.clear();
      count = 0;
    }
    if (!append_statement(body, st)) return -1;
    ++count;
  }
  if (count && write_record(s, VORL_REC_STATEMENTS, 0, count, body)) return -1;
  return 0;
}

// Appends the statements of one record 20 to a procedure.
int read_statements(const unsigned char *p, const unsigned char *end, int count, vorl_proc *proc,
                    vorl_stmt **last) {
  for (int i = 0; i < count; ++i) {
    int v[5];
    for (int &x : v)
      if ((x = vorl_unpack_number(&p, end)) < 0) return SM_FILEIO;
    const int code = v[0], length = v[4];
    // A code the executor does not know, or a colon past the text, is damage.
    if (code < 1 || code > VC_LAST || end - p < length + 1 || p[length] != 0 || v[2] > length)
      return SM_FILEIO;
    vorl_stmt *st = vorl_stmt_new(code, v[1], reinterpret_cast<const char *>(p), length);
    if (!st) return SM_MALLOC;
    st->last_colon = v[2];
    st->colons = v[3];
    if (*last) (*last)->next = st;
    else proc->statements = st;
    *last = st;
    if (code == VC_DEREF) proc->flags |= VORL_PROC_DEREF;
    p += length + 1;
  }
  return 0;
}

int read_records(cfile *s, vorl_proc **first, int *kind) {
  vorl_proc *proc = nullptr;
  vorl_stmt *last = nullptr;
  std::vector<unsigned char> body;
  for (;;) {
    cf_record_header h;
    if (cf_read_header(s, &h) != 0 || cf_error(s) || !fw::records::fits_stream(s, h)) return SM_FILEIO;
    // Ending without an end-of-module record leaves *kind as the caller set it, VORL_KIND_SOURCE.
    if (h.type == CF_END_RECORD) return 0;
    if (h.type == VORL_REC_END_MODULE) {
      *kind = VORL_KIND_COMPILED;
      return 0;
    }
    const long n = h.length - fw::records::header_size(h);
    // Records of other types are skipped by seeking past them, not refused.
    if (h.type != VORL_REC_PROC && h.type != VORL_REC_STATEMENTS) {
      if (cf_seek(s, h.start + h.length, SEEK_SET) != h.start + h.length) return SM_FILEIO;
      continue;
    }
    body.resize(size_t(n));
    if (n > 0 && cf_read(s, body.data(), static_cast<int>(n)) != n) return SM_FILEIO;
    const unsigned char *p = body.data(), *end = p + n;
    if (h.type == VORL_REC_PROC) {
      // The declaration is handed on as a C string, so its zero byte must lie within the record.
      const void *zero = h.count && n > 0 ? std::memchr(p, 0, size_t(n)) : nullptr;
      if (h.count && !zero) return SM_FILEIO;
      vorl_proc *np = vorl_proc_new(h.count ? reinterpret_cast<const char *>(p) : nullptr,
                                    static_cast<uint32_t>(h.subtype));
      if (!np) return SM_MALLOC;
      if (proc) proc->next = np;
      else *first = np;
      proc = np;
      // The next statement then starts this procedure's own list instead of extending the previous
      // one's.
      last = nullptr;
      continue;
    }
    if (!proc) return SM_FILEIO;  // statements of no procedure
    if (int rc = read_statements(p, end, h.count, proc, &last)) return rc;
  }
}

}  // namespace

extern "C" {

int vorl_pack_number(unsigned char *out, int value) {
  if (value < 0 || value > kMaxPacked) return 0;
  if (value < 128) {
    out[0] = static_cast<unsigned char>(value);
    return 1;
  }
  // The top bit tells the reader that a second byte follows: 300 becomes 0x81 0x2C, and unpacking
  // gives (1 << 8) | 0x2C = 300.
  out[0] = static_cast<unsigned char>(0x80 | (value >> 8));
  out[1] = static_cast<unsigned char>(value & 0xFF);
  return 2;
}

// Moves *p past the number only on success; on -1 it stays where it was.
int vorl_unpack_number(const unsigned char **p, const unsigned char *end) {
  const unsigned char *q = *p;
  if (q >= end) return -1;
  if (*q < 128) {
    *p = q + 1;
    return *q;
  }
  if (end - q < 2) return -1;
  *p = q + 2;
  return ((q[0] & 0x7F) << 8) | q[1];
}

int vorl_module_write(cfile *s, const vorl_proc *module) {
  if (!s) return -1;
  try {
    cf_file_header fh{};
    fh.product_version = CF_PRODUCT_VERSION;
    fh.file_type = CF_TYPE_SCRIPT;
    if (cf_write_file_header(s, &fh) != 0) return -1;
    for (const vorl_proc *p = module; p; p = p->next)
      if (write_proc(s, p)) return -1;
    if (write_record(s, VORL_REC_END_MODULE, 0, 0, {})) return -1;
    return cf_write_end_mark(s, -1);
  } catch (const std::bad_alloc &) {
    return -1;
  }
}

int vorl_module_read(cfile *s, vorl_proc **module, int *kind) {
  if (module) *module = nullptr;
  if (kind) *kind = VORL_KIND_SOURCE;
  if (!s) return SM_FILEIO;
  cf_file_header fh{};
  if (cf_read_file_header(s, &fh) != 0 || fh.file_type != CF_TYPE_SCRIPT) return SM_FILEIO;
  vorl_proc *first = nullptr;
  int k = VORL_KIND_SOURCE;
  int rc;
  try {
    rc = read_records(s, &first, &k);
  } catch (const std::bad_alloc &) {
    rc = SM_MALLOC;
  }
  if (rc) {
    vorl_proc_free_chain(first);
    return rc;
  }
  // A caller that passes no module pointer gets just the check and the kind, so the chain is freed
  // here.
  if (module) *module = first;
  else vorl_proc_free_chain(first);
  if (kind) *kind = k;
  return 0;
}

}  // extern "C"
