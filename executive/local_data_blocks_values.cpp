// Local data blocks: the sm_ldb_ value families (get, put and field number
// in a named block, a block by handle, or every block) and the block
// transfers between a screen field and its block namesake.
#include <cstring>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/local_data_blocks.h"
#include "foundation/memory.h"
#include "screen/objects.h"

namespace {

// The blocks a call looks in: the named block, the block with the handle,
// or (no name, no handle) every block in list order.
struct Scope {
  scr_record *only = nullptr;
  bool every = false;
  bool bad = false;
};

Scope by_name(const char *block) {
  Scope s;
  if (!block || !*block) s.every = true;
  else if (!(s.only = ldb_find(block))) s.bad = true;
  return s;
}

Scope by_handle(int handle) {
  Scope s;
  if (!(s.only = ldb_find_by_handle(handle))) s.bad = true;
  return s;
}

// What a worker gives when the item does not resolve on a block.
constexpr int kNotHere = -100;

// Runs the worker on the scope's blocks; over every block the first where
// the item resolves gives the result, even a refused store.
template <typename Work>
int in_scope(const Scope &s, Work work) {
  if (s.bad) return -2;
  int r = kNotHere;
  if (s.only) r = work(s.only);
  for (scr_record *b = s.only ? nullptr : ldb_head(); b && r == kNotHere; b = b->next) r = work(b);
  return r == kNotHere ? -1 : r;
}

int get_on(scr_record *b, char *buf, const char *name, int n, int occ) {
  edit_item_ref ref;
  if (!edit_ref_resolve_on(&ref, b, name, name ? 0 : n, 0, occ, REF_READ)) return kNotHere;
  const int r = edit_ref_read(buf, &ref);
  edit_ref_free(&ref, 0);
  return r;
}

int put_on(scr_record *b, const char *name, int n, int occ, const char *text) {
  edit_item_ref ref;
  if (!edit_ref_resolve_on(&ref, b, name, name ? 0 : n, 0, occ, REF_WRITE)) return kNotHere;
  const int r = edit_ref_store(&ref, text);
  edit_ref_free(&ref, 0);
  return r < 0 ? -1 : 0;
}

// A name or number that does not resolve at all gives -1; a name that
// resolves elsewhere than on the block still counts (as any name does from
// a current screen).
int get_in(const Scope &s, char *buf, const char *name, int n, int occ) {
  if (name ? !*name : n < 1) return s.bad ? -2 : -1;
  return in_scope(s, [&](scr_record *b) { return get_on(b, buf, name, n, occ); });
}

int put_in(const Scope &s, const char *name, int n, int occ, const char *text) {
  if (name ? !*name : n < 1) return s.bad ? -2 : -1;
  return in_scope(s, [&](scr_record *b) { return put_on(b, name, n, occ, text); });
}

// Copies `len` bytes of text, blank padded, into `out` (len bytes).
void pad_into(char *out, int len, const char *text, int text_len) {
  const int n = text_len < len ? text_len : len;
  std::memcpy(out, text, size_t(n));
  std::memset(out + n, ' ', size_t(len - n));
}


}  // namespace

extern "C" {

int sm_ldb_getfield(char *buf, int n, const char *block) { return get_in(by_name(block), buf, nullptr, n, 0); }
int sm_n_ldb_getfield(char *buf, const char *name, const char *block) {
  return get_in(by_name(block), buf, name, 0, 0);
}
int sm_o_ldb_getfield(char *buf, int n, int occ, const char *block) {
  return get_in(by_name(block), buf, nullptr, n, occ);
}
int sm_i_ldb_getfield(char *buf, const char *name, int occ, const char *block) {
  return get_in(by_name(block), buf, name, 0, occ);
}
int sm_ldb_h_getfield(char *buf, int n, int h) { return get_in(by_handle(h), buf, nullptr, n, 0); }
int sm_n_ldb_h_getfield(char *buf, const char *name, int h) { return get_in(by_handle(h), buf, name, 0, 0); }
int sm_o_ldb_h_getfield(char *buf, int n, int occ, int h) { return get_in(by_handle(h), buf, nullptr, n, occ); }
int sm_i_ldb_h_getfield(char *buf, const char *name, int occ, int h) {
  return get_in(by_handle(h), buf, name, 0, occ);
}

int sm_ldb_putfield(int n, const char *block, const char *text) {
  return put_in(by_name(block), nullptr, n, 0, text);
}
int sm_n_ldb_putfield(const char *name, const char *block, const char *text) {
  return put_in(by_name(block), name, 0, 0, text);
}
int sm_o_ldb_putfield(int n, int occ, const char *block, const char *text) {
  return put_in(by_name(block), nullptr, n, occ, text);
}
int sm_i_ldb_putfield(const char *name, int occ, const char *block, const char *text) {
  return put_in(by_name(block), name, 0, occ, text);
}
int sm_ldb_h_putfield(int n, int h, const char *text) { return put_in(by_handle(h), nullptr, n, 0, text); }
int sm_n_ldb_h_putfield(const char *name, int h, const char *text) {
  return put_in(by_handle(h), name, 0, 0, text);
}
int sm_o_ldb_h_putfield(int n, int occ, int h, const char *text) {
  return put_in(by_handle(h), nullptr, n, occ, text);
}
int sm_i_ldb_h_putfield(const char *name, int occ, int h, const char *text) {
  return put_in(by_handle(h), name, 0, occ, text);
}

int sm_n_ldb_fldno(const char *name, const char *block) {
  scr_record *b = ldb_find(block);
  return b && name ? edit_fldno_on(name, b) : 0;
}

int sm_n_ldb_h_fldno(const char *name, int h) {
  scr_record *b = ldb_find_by_handle(h);
  return b && name ? edit_fldno_on(name, b) : 0;
}

// A value on its way between a screen field and its block namesake is
// converted for the receiving item (dates, amounts, null values).
static const char *converted(const edit_item_ref *from, const edit_item_ref *to) {
  edit_null_text null{};
  const int kind = to->kind & REF_KIND_MASK;
  const bool field = kind <= REF_STORED_OCC && to->object;
  const bool has_null = field && edit_field_null_text(static_cast<fld_element *>(to->object)->field, &null) != 0;
  return ldb_convert_value(const_cast<edit_item_ref *>(from), const_cast<edit_item_ref *>(to),
                           has_null ? &null : nullptr);
}

int ldb_transfer_to_block_ref(const edit_item_ref *screen_ref, edit_item_ref *block_ref) {
  if (!screen_ref || !block_ref || !block_ref->data) return -1;
  const char *v = converted(screen_ref, block_ref);
  pad_into(block_ref->data, block_ref->length, v, static_cast<int>(std::strlen(v)));
  return 0;
}

edit_item_ref *ldb_transfer_to_screen_ref(const edit_item_ref *block_ref, edit_item_ref *screen_ref) {
  if (!block_ref || !screen_ref) return nullptr;
  const char *v = converted(block_ref, screen_ref);
  auto *buf = static_cast<char *>(sm_fmalloc(size_t(screen_ref->length) + 1));
  if (!buf) return nullptr;
  pad_into(buf, screen_ref->length, v, static_cast<int>(std::strlen(v)));
  buf[screen_ref->length] = '\0';
  if (screen_ref->flags & REF_OWNS_DATA) sm_ffree(screen_ref->data);
  screen_ref->data = buf;
  screen_ref->flags |= REF_OWNS_DATA;
  return screen_ref;
}

}  // extern "C"
