// Per-occurrence property storage.
#include "screen/occurrence_props.h"

#include <cstring>
#include <vector>

#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"

// Keeps one text value per field occurrence in pluggable stores, reached through a single method
// pointer on each property node. Creating a node picks the method and opens its store; reads,
// writes and resizes then send a request built from the node, and the store is closed before the
// node is freed. Scrolling methods take a different request, so an adapter translates for them.
// Inserting or deleting occurrences is applied to each property node of the field, and values
// loaded from a record stream go through the same create and set calls.
occ_store_fn prop_occ_default_store = nullptr;

namespace {

constexpr int kRec = PROP_OCC_VALUE_MAX;

int field_max(const fld_record *f) {
  return f->scroll ? f->scroll->max_occurs : f->n_elems;
}

// The request is a snapshot of the node, so a changed count or limit must be in the node before
// this runs. Insert and delete then overwrite `last` with the last non-blank index.
occ_store_request make_request(prop_occ_node *n) {
  occ_store_request r{};
  r.handle = n->handle;
  r.count = n->count;
  r.max = n->max;
  r.last = n->count;
  r.reclen = kRec;
  return r;
}

int call(prop_occ_node *n, int op, occ_store_request &r) { return n->method(op, &r); }

// A node keeps its values in an occurrence store: a scrolling field's own
// scrolling method, or the vector method; the handle holds that method and
// the store it opened.
struct field_store {
  edit_scroll_method method;
  void *inner;
};

int field_store_call(int op, occ_store_request *r) {
  auto *w = static_cast<field_store *>(r->handle);
  if (!w || !w->method) return -1;
  edit_scroll_request q;
  std::memset(&q, 0, sizeof q);
  q.handle = w->inner;
  q.held = r->count;
  q.max = r->max;
  q.in_use = r->last;
  q.occurrence = r->item;
  q.length = r->reclen;
  q.text = r->data;
  q.count = r->arg;
  int rc = w->method(&q, op);
  switch (op) {
    case OCC_OPEN:
      if (rc != 0 || !q.handle) return -1;
      // The method's own handle stays inside the wrapper. r->handle must go on naming the wrapper,
      // since each later call casts it back to field_store.
      w->inner = q.handle;
      return 0;
    case OCC_CLOSE:
      // The wrapper is freed even when the method reports a failed close, so the handle is gone
      // either way.
      sm_ffree(w);
      r->handle = nullptr;
      return rc;
    case OCC_INSERT:
    case OCC_DELETE:
      return rc < 0 ? -1 : 0;  // the method answers with the count it moved
    default:
      // A resize answers with the count it reached, which store_resize keeps, so this result must
      // not be folded to 0.
      return rc;
  }
}

// Sizes the store to `count` records; the count it reached.
int store_resize(prop_occ_node *n, int count) {
  occ_store_request r = make_request(n);
  r.arg = count;
  int reached = call(n, OCC_RESIZE, r);
  if (reached >= 0) n->count = reached;
  return reached;
}

bool record_blank(const char *rec, int from, int to) {
  for (int i = from; i < to; ++i)
    if (rec[i] != ' ') return false;
  return true;
}

}  // namespace

extern "C" {

edit_scroll_method prop_occ_scroll_method(const prop_occ_node *n) {
  // Only under this adapter is the handle a field_store; another store's handle must not be cast.
  if (!n || n->method != field_store_call || !n->handle) return nullptr;
  return static_cast<const field_store *>(n->handle)->method;
}

prop_occ_node *prop_occ_find(fld_record *field, int prop_id) {
  if (!field) return nullptr;
  // The chain can hold nodes of other tags, so the tag is checked before the cast, which relies on
  // ext_node being the first member of prop_occ_node.
  for (ext_node *n = ext_find(&field->ext, EXT_OCC_PROP); n; n = n->next)
    if (n->tag == EXT_OCC_PROP && reinterpret_cast<prop_occ_node *>(n)->prop_id == prop_id)
      return reinterpret_cast<prop_occ_node *>(n);
  return nullptr;
}

void prop_occ_close(prop_occ_node *node) {
  if (!node || !node->method || !node->handle) return;
  occ_store_request r = make_request(node);
  node->method(OCC_CLOSE, &r);
  // A cleared handle turns a second close into a no-op, so prop_occ_free may follow an explicit
  // close.
  node->handle = nullptr;
}

void prop_occ_free(prop_occ_node *node) {
  if (!node) return;
  prop_occ_close(node);
  if (node->field) ext_occ_node_unlink(node->field, node->prop_id);
  sm_ffree(node);
}

// An existing node for the same id is freed together with its values; callers that want to keep
// them must look the node up first, as prop_occ_read_section does.
prop_occ_node *prop_occ_new(fld_record *field, int prop_id) {
  if (!field) return nullptr;
  if (prop_occ_node *old = prop_occ_find(field, prop_id)) prop_occ_free(old);
  auto *n = reinterpret_cast<prop_occ_node *>(ext_new(EXT_OCC_PROP, sizeof(prop_occ_node)));
  if (!n) return nullptr;
  n->prop_id = prop_id;
  n->field = field;
  n->max = field_max(field);
  // A scrolling field that does not wrap lends its own scrolling method;
  // otherwise the engine-wide default, else the vector method.
  edit_scroll_method own = nullptr;
  if (field->scroll && !(field->n_elems && (field->elems[0].eflags[1] & 0x40)))
    own = edit_scroll_method_of(field->scroll);
  if (!own && !prop_occ_default_store) own = edit_vector_scroll;
  field_store *w = nullptr;
  if (own) {
    w = static_cast<field_store *>(sm_fmalloc(sizeof(field_store)));
    if (!w) {
      sm_ffree(n);
      return nullptr;
    }
    *w = field_store{own, nullptr};
    n->method = field_store_call;
  } else {
    n->method = prop_occ_default_store;
  }
  occ_store_request r = make_request(n);
  r.handle = w;
  // A default store starts from a null handle and must supply one. The adapter's wrapper is
  // already there, so its result code alone tells whether the inner store opened.
  if (n->method(OCC_OPEN, &r) != 0 || !r.handle) {
    sm_ffree(w);
    sm_ffree(n);
    return nullptr;
  }
  n->handle = r.handle;
  // Until this succeeds the node is not on the field and is freed directly; afterwards
  // prop_occ_free must be used, because it also unlinks.
  if (!fld_ext_add(field, &n->node)) {
    prop_occ_close(n);
    sm_ffree(n);
    return nullptr;
  }
  if (store_resize(n, 1) < 0) {
    prop_occ_free(n);
    return nullptr;
  }
  return n;
}

// The buffer needs 251 bytes. Padding is stripped, so spaces at the end of a stored value are not
// returned.
int prop_occ_get(prop_occ_node *node, int occ, char *buffer) {
  if (!node || !buffer || !node->method) return -1;
  if (occ < 1 || occ > node->count) return -1;
  char rec[kRec];
  occ_store_request r = make_request(node);
  r.item = occ;
  r.data = rec;
  int rc = call(node, OCC_READ, r);
  if (rc != 0) return rc;
  // Most values are short: start the backward scan at the first of a few
  // boundaries beyond which the record is blank.
  int start = kRec;
  // A 10-character value is blank from 16 on, so the scan starts at 16; a 40-character one starts
  // at 64, and one reaching past 64 starts at 250.
  if (record_blank(rec, 32, kRec)) {
    start = record_blank(rec, 16, 32) ? 16 : 32;
  } else if (record_blank(rec, 64, kRec)) {
    start = 64;
  }
  while (start > 0 && rec[start - 1] == ' ') --start;
  std::memcpy(buffer, rec, start);
  buffer[start] = '\0';
  return 0;
}

int prop_occ_set(prop_occ_node *node, int occ, const char *text) {
  if (!node || !text || !node->method) return -1;
  if (occ < 1 || occ > node->max) return -1;
  // With 3 records held, setting occurrence 7 first grows the store to 7. A store that stops short
  // fails the write.
  if (occ > node->count && store_resize(node, occ) != occ) return -1;
  char rec[kRec];
  // Text beyond 250 characters is cut, and the record is padded with spaces without a terminator.
  size_t n = strnlen(text, kRec);
  std::memcpy(rec, text, n);
  std::memset(rec + n, ' ', kRec - n);
  occ_store_request r = make_request(node);
  r.item = occ;
  r.data = rec;
  return call(node, OCC_WRITE, r);
}

int prop_occ_resize(prop_occ_node *node, int n) {
  if (!node || !node->method || n < 0) return -1;
  // A request above the limit is clamped and still succeeds: with a limit of 10, asking for 25
  // gives 10 and returns 0.
  if (n > node->max) n = node->max;
  int reached = store_resize(node, n);
  return reached == n ? 0 : -1;
}

// A blank record reads back as an empty string, so the backward scan stops at the last one with
// text. A record that cannot be read counts as blank.
int prop_occ_last_used(prop_occ_node *node) {
  if (!node) return 0;
  char buf[kRec + 1];
  for (int i = node->count; i > 0; --i)
    if (prop_occ_get(node, i, buf) == 0 && buf[0]) return i;
  return 0;
}

}  // extern "C"

namespace {

int insert_one(prop_occ_node *n, int position, int count) {
  int b = prop_occ_last_used(n);
  if (b < position) {
    // Nothing at or after the position holds a value.
    if (n->count != b) store_resize(n, b);
    return 0;
  }
  int want = b + count;
  // Only as many records are inserted as the limit leaves room for: with 4 used, 3 to insert and a
  // limit of 5, count drops to 1 and want to 5.
  if (want > n->max) {
    count -= want - n->max;
    want = n->max;
  }
  if (want != n->count && store_resize(n, want) < 0) return -1;
  if (count <= 0) return 0;
  // Inserting pushes the last `count` records off the end of the resized store.
  occ_store_request r = make_request(n);
  r.last = b;
  r.item = position;
  r.arg = count;
  return call(n, OCC_INSERT, r) == 0 ? 0 : -1;
}

int delete_one(prop_occ_node *n, int position, int count) {
  int b = prop_occ_last_used(n);
  // True when no value lies beyond the deleted range. With 5 used, deleting 3 from position 3 just
  // truncates to 2; deleting 2 leaves record 5 to move down to 3.
  if (b - count < position) {
    int keep = b >= position ? position - 1 : b;
    if (keep != n->count) store_resize(n, keep);
    return 0;
  }
  occ_store_request r = make_request(n);
  r.last = b;
  r.item = position;
  r.arg = count;
  if (call(n, OCC_DELETE, r) != 0) return -1;
  // The count must reflect the removed records before the resize, whose request reports it to the
  // store as the number held.
  n->count -= count;
  return store_resize(n, b - count) < 0 ? -1 : 0;
}

template <class F>
int each_node(fld_record *field, F f) {
  if (!field) return -1;
  // One failing node does not stop the walk; the others are still updated and the result is -1.
  int rc = 0;
  for (ext_node *e = ext_find(&field->ext, EXT_OCC_PROP); e; e = e->next)
    if (e->tag == EXT_OCC_PROP && f(reinterpret_cast<prop_occ_node *>(e)) != 0) rc = -1;
  return rc;
}

}  // namespace

extern "C" {

int prop_occ_insert_all(fld_record *field, int position, int n) {
  return each_node(field, [&](prop_occ_node *p) { return insert_one(p, position, n); });
}

int prop_occ_delete_all(fld_record *field, int position, int n) {
  return each_node(field, [&](prop_occ_node *p) { return delete_one(p, position, n); });
}

void prop_occ_set_max_all(fld_record *field, int max) {
  each_node(field, [&](prop_occ_node *p) {
    // Only the limit changes here; records already held are not resized.
    p->max = max;
    return 0;
  });
}

int prop_occ_read_section(cfile *s, const cf_record_header *h) {
  if (!s || !h) return -1;
  scr_record *screen = exe_current_screen();
  int prop = PROP_CONTROL_STRING;
  long remaining = h->length - fw::records::header_size(*h);
  if (h->type == 28) {
    if (remaining < 2) return -1;
    prop = cf_read_u16(s);
    if (prop < 0) return -1;
    remaining -= 2;
  }
  int last_field = -1;
  prop_occ_node *node = nullptr;
  char value[kRec + 1];
  for (int k = 0; k < h->count; ++k) {
    unsigned char head[6];
    if (remaining < 6 || cf_read(s, head, 6) != 6) return -1;
    int len = fw::be::get_u16(head), field_no = fw::be::get_u16(head + 2),
        occ = fw::be::get_u16(head + 4);
    // The entry length includes its 6-byte head: a length of 11 leaves 5 value bytes, the last of
    // which is overwritten by the terminator.
    int vlen = len - 6;
    remaining -= 6;
    if (vlen < 0 || vlen > kRec + 1 || vlen > remaining) return -1;
    std::memset(value, ' ', sizeof value);
    if (vlen > 0 && cf_read(s, value, vlen) != vlen) return -1;
    remaining -= vlen;
    value[vlen > 0 ? vlen - 1 : 0] = '\0';
    value[kRec] = '\0';
    // A value for an element the screen does not have is skipped.
    fld_record *f = screen ? scr_field_of_elem(screen, field_no) : nullptr;
    if (!f) continue;
    // Consecutive entries for the same element reuse the node, which saves a chain search per
    // occurrence.
    if (field_no != last_field || !node) {
      node = prop_occ_find(f, prop);
      if (!node) node = prop_occ_new(f, prop);
      if (!node) return -1;
      last_field = field_no;
    }
    // The result is not checked: an occurrence outside 1 to max is dropped and reading continues.
    prop_occ_set(node, occ, value);
  }
  return 0;
}

}  // extern "C"
