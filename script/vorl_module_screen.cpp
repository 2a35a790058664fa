// Script modules kept in an edit list: source lines (edit 40) and the
// optional compiled form (edits 53 and 54) that refers into them.
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "script/vorl_compile.h"
#include "script/vorl_keywords.h"
#include "script/vorl_module_file.h"
#include "script/vorl_modules.h"
#include "script/vorl_modules_internal.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

constexpr int kSourceLine = 40, kCompiledProc = 53, kCompiledStmts = 54;

// Records end at a length byte below 2 (the list's zero byte).
const uint8_t *next_record(const uint8_t *p) { return p + p[0]; }
// The length counts itself and the type byte, so a record is at least 2 long; stopping below that
// also keeps next_record from standing still on a zero.
bool at_end(const uint8_t *p) { return p[0] < 2; }

// A record's text: its data up to the zero byte that ends it.
std::string record_text(const uint8_t *p) {
  const char *d = reinterpret_cast<const char *>(p + 2);
  size_t n = p[0] > 2 ? size_t(p[0] - 2) : 0;
  size_t len = 0;
  while (len < n && d[len]) ++len;
  return std::string(d, len);
}

std::vector<std::string> source_lines(const uint8_t *edits) {
  std::vector<std::string> lines;
  for (const uint8_t *p = edits; !at_end(p); p = next_record(p))
    if (p[1] == kSourceLine) lines.push_back(record_text(p));
  return lines;
}

struct LineFeed {
  const std::vector<std::string> *lines;
  size_t next;
};

int feed_line(void *source, char *buffer, int room) {
  auto *f = static_cast<LineFeed *>(source);
  if (f->next >= f->lines->size()) return VORL_READ_END;
  const std::string &l = (*f->lines)[f->next];
  const int n = static_cast<int>(l.size());
  // The line and its zero byte must fit: 10 characters need room for 11. Otherwise the line's
  // length is returned with nothing copied and next unchanged, so the same line is offered again
  // on the next call.
  if (n >= room) return n;
  std::memcpy(buffer, l.c_str(), l.size() + 1);
  ++f->next;
  return n;
}

// The compiled form: a record 53 per procedure, then records 54 of its
// statements, all locating their texts in the source lines. Texts run on
// into the following lines (whose continuation backslashes are not text).
class CompiledForm {
 public:
  explicit CompiledForm(const std::vector<std::string> &lines) {
    for (std::string l : lines) {
      if (!l.empty() && l.back() == '\\') l.pop_back();
      lines_.push_back(std::move(l));
    }
  }

  int read(const uint8_t *first, vorl_proc **module);

 private:
  bool text_at(int line, int offset, int length, std::string &out);
  int proc_record(const uint8_t *p);
  int stmt_record(const uint8_t *p);
  uint32_t return_kind(int line) const;

  std::vector<std::string> lines_;
  int cursor_ = 1;  // texts refer to lines in ascending order only
  vorl_proc *first_ = nullptr, *proc_ = nullptr;
  vorl_stmt *last_ = nullptr;
};

bool CompiledForm::text_at(int line, int offset, int length, std::string &out) {
  out.clear();
  if (length == 0) return true;
  if (line < cursor_ || line < 1 || line > static_cast<int>(lines_.size())) return false;
  cursor_ = line;
  size_t at = size_t(offset);
  for (size_t i = size_t(line) - 1; i < lines_.size() && out.size() < size_t(length); ++i, at = 0) {
    const std::string &l = lines_[i];
    // An offset equal to the line's length is allowed and takes nothing from it; a larger one
    // would make append throw.
    if (at > l.size()) return false;
    out.append(l, at, size_t(length) - out.size());
  }
  return out.size() == size_t(length);
}

// The compiled record has no return kind, so it is taken from the first non-blank letter of the
// source from that line on, in either case. The all-ones value means no kind was found and cannot
// be mistaken for a VORL_RET_ value.
uint32_t CompiledForm::return_kind(int line) const {
  for (size_t i = size_t(line) - 1; i < lines_.size(); ++i) {
    const std::string &l = lines_[i];
    size_t b = l.find_first_not_of(" \t");
    if (b == std::string::npos) continue;  // empty, or a lone continuation
    switch (std::tolower(static_cast<unsigned char>(l[b]))) {
      case 'd': return VORL_RET_DOUBLE;
      case 's': return VORL_RET_STRING;
      case 'p': return VORL_RET_INT;
      default: return 0xFFFFFFFFu;
    }
  }
  return 0xFFFFFFFFu;
}

int CompiledForm::proc_record(const uint8_t *p) {
  std::string header;
  uint32_t kind = VORL_RET_INT;
  // A record with at most one data byte has no header to locate and starts a procedure without
  // one.
  bool named = p[0] > 3;
  if (named) {
    // The end leaves out the record's last byte: with a length of 8, numbers are read from bytes 2
    // to 6.
    const uint8_t *q = p + 2, *end = p + p[0] - 1;
    int line = vorl_unpack_number(&q, end), length = vorl_unpack_number(&q, end),
        offset = vorl_unpack_number(&q, end);
    if (line < 1 || length < 0 || offset < 0 || !text_at(line, offset, length, header)) return SM_FILEIO;
    kind = return_kind(line);
    if (kind == 0xFFFFFFFFu) return SM_FILEIO;
  }
  vorl_proc *np = vorl_proc_new(named ? header.c_str() : nullptr, kind);
  if (!np) return SM_MALLOC;
  if (proc_) proc_->next = np;
  else first_ = np;
  proc_ = np;
  last_ = nullptr;
  return 0;
}

int CompiledForm::stmt_record(const uint8_t *p) {
  if (!proc_) return SM_FILEIO;
  const uint8_t *q = p + 2, *end = p + p[0] - 1;
  std::string text;
  while (q < end) {
    // Six numbers per statement: code, line, last colon, colon count, length and offset. They
    // repeat until the record is used up, and a further record 54 goes on with the same procedure.
    int v[6];
    for (int &x : v)
      if ((x = vorl_unpack_number(&q, end)) < 0) return SM_FILEIO;
    const int code = v[0], length = v[4];
    if (code < 1 || code > VC_LAST || v[2] > length || !text_at(v[1], v[5], length, text)) return SM_FILEIO;
    vorl_stmt *s = vorl_stmt_new(code, v[1], text.data(), length);
    if (!s) return SM_MALLOC;
    // The stored colon values replace those vorl_stmt_new counted from the text.
    s->last_colon = v[2];
    s->colons = v[3];
    if (last_) last_->next = s;
    else proc_->statements = s;
    last_ = s;
    if (code == VC_DEREF) proc_->flags |= VORL_PROC_DEREF;
  }
  return 0;
}

int CompiledForm::read(const uint8_t *p, vorl_proc **module) {
  int rc = 0;
  for (; !rc && !at_end(p) && (p[1] == kCompiledProc || p[1] == kCompiledStmts); p = next_record(p))
    rc = p[1] == kCompiledProc ? proc_record(p) : stmt_record(p);
  if (rc) {
    // Each procedure and statement is linked as soon as it is made, so first_ reaches them all.
    // The caller's pointer is left untouched.
    vorl_proc_free_chain(first_);
    return rc;
  }
  *module = first_;
  return 0;
}

}  // namespace
}  // namespace fw::script

using namespace fw::script;

extern "C" {

int vorl_edits_module(const uint8_t *edits, const char *name, vorl_proc **module) {
  *module = nullptr;
  static const uint8_t kEmpty[1] = {0};
  if (!edits) edits = kEmpty;
  // The matching pop comes after the try block, so a return added in between would leave the name
  // on the list. It has to stay there through resolve_includes, which counts the list for its
  // depth.
  vorl_state().loading.emplace_back(name ? name : "");
  vorl_proc *m = nullptr;
  int rc = 0;
  try {
    std::vector<std::string> lines = source_lines(edits);
    const uint8_t *compiled = nullptr;
    for (const uint8_t *p = edits; !at_end(p) && !compiled; p = next_record(p))
      if (p[1] == kCompiledProc) compiled = p;
    if (compiled) {
      rc = CompiledForm(lines).read(compiled, &m);
      if (rc) vorl_module_error(rc, name, 0, 1);
    } else {
      LineFeed feed{&lines, 0};
      int line = 0;
      char err[VORL_ERROR_TEXT];
      rc = vorl_compile(&m, &line, feed_line, &feed, err);
      if (rc) {
        show_compile_error(rc, line, name, err);
        rc = SM_NOCOMPILE;
      }
    }
    if (!rc) rc = resolve_includes(m, name, 0);
  } catch (const std::bad_alloc &) {
    rc = SM_MALLOC;
  }
  vorl_state().loading.pop_back();
  if (rc) {
    vorl_proc_free_chain(m);
    return rc;
  }
  *module = m;
  return 0;
}

}  // extern "C"
