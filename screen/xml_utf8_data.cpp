// The per-occurrence UTF-8 texts of a field (extension tag 13).
#include "screen/xml_utf8_data.h"

#include <cstring>

#include "foundation/memory.h"

namespace {

// Keeps private copies of a field's occurrence texts in a record on the field's extension list.
// Storing a text creates the record on first use and widens its array on demand, while reading and
// trimming go through one lookup that gives null unless FS_XML_UTF8 is set. Flag and node
// therefore have to be set and cleared together.
bool is_field(const void *object) {
  auto kind = static_cast<const obj_header *>(object)->kind;
  return kind == OBJ_FIELD || kind == OBJ_FIELD_BY_ID;
}

// A new record sized for occurrence n: the field's elements, at least 10
// for a scrolling field, and n when it is more.
xml_utf8_record *new_record(fld_record *f, int n) {
  int capacity = f->n_elems;
  if (f->scroll && capacity < 10) capacity = 10;
  if (n > capacity) capacity = n;
  auto *r = reinterpret_cast<xml_utf8_record *>(ext_new(EXT_XML_UTF8, sizeof(xml_utf8_record)));
  if (!r) return nullptr;
  r->strings = static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(capacity > 0 ? capacity : 1)));
  if (!r->strings) {
    // The record is not linked to the field yet, so nothing else refers to it.
    sm_ffree(r);
    return nullptr;
  }
  r->capacity = capacity > 0 ? capacity : 1;
  fld_ext_add(f, &r->node);
  f->state_flags |= FS_XML_UTF8;
  return r;
}

bool grow(xml_utf8_record *r, int n) {
  // Ten spare entries keep sequential stores from reallocating each time: storing occurrence 11
  // into 10 entries makes 21. Callers must pass n above the present capacity, or the copy below
  // could overrun the new array.
  const int capacity = n + 10;
  auto *s = static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(capacity)));
  if (!s) return false;
  std::memcpy(s, r->strings, sizeof(char *) * size_t(r->capacity));
  sm_ffree(r->strings);
  r->strings = s;
  r->capacity = capacity;
  return true;
}

}  // namespace

extern "C" {

xml_utf8_record *xml_utf8_record_of(fld_record *field) {
  if (!field || !(field->state_flags & FS_XML_UTF8)) return nullptr;
  return reinterpret_cast<xml_utf8_record *>(ext_find(&field->ext, EXT_XML_UTF8));
}

const char *xml_occ_utf8_data(fld_record *field, int occurrence) {
  xml_utf8_record *r = xml_utf8_record_of(field);
  const int n = occurrence < 1 ? 1 : occurrence;
  if (!r || n > r->count) return nullptr;
  return r->strings[n - 1];
}

int xml_occ_set_utf8(fld_record *field, int occurrence, const char *text) {
  if (!field) return -1;
  const int n = occurrence < 1 ? 1 : occurrence;
  xml_utf8_record *r = xml_utf8_record_of(field);
  if (!r && !(r = new_record(field, n))) return -2;
  if (n > r->capacity && !grow(r, n)) return -2;
  char *copy = nullptr;
  // The copy is made before the old text is freed, so a failed allocation leaves the stored text
  // as it was.
  if (text && *text && !(copy = sm_strdup(text))) return -2;
  sm_ffree(r->strings[n - 1]);
  r->strings[n - 1] = copy;
  if (n > r->count) r->count = n;
  return 0;
}

// Only the count shrinks; the array keeps its size. With entries "a", null, "b", null, null and a
// count of 5, the result is 3, since the inner gap stays.
int xml_utf8_data_trim(void *object) {
  if (!object || !is_field(object)) return -1;
  xml_utf8_record *r = xml_utf8_record_of(static_cast<fld_record *>(object));
  if (!r) return 0;
  while (r->count > 0 && !r->strings[r->count - 1]) --r->count;
  return r->count;
}

void xml_drop_utf8_data(fld_record *field) {
  // Both flags are tested at once: the comparison holds only with FS_XML_UTF8 set and
  // FS_XML_IMPORTING clear.
  if (!field || (field->state_flags & (FS_XML_UTF8 | FS_XML_IMPORTING)) != FS_XML_UTF8) return;
  if (auto *r = reinterpret_cast<xml_utf8_record *>(ext_find(&field->ext, EXT_XML_UTF8))) {
    for (int i = 0; i < r->capacity; ++i) sm_ffree(r->strings[i]);
    sm_ffree(r->strings);
    fld_ext_remove(field, EXT_XML_UTF8, 1);
  }
  field->state_flags &= static_cast<uint16_t>(~FS_XML_UTF8);
}

}  // extern "C"
