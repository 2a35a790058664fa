// XML nodes (extension tag 260): what an object or component announces to
// an XML-writing output driver, made while such a format is open.
#include <cstring>
#include <string>

#include "report/engine/format.h"
#include "screen/edits.h"
#include "screen/properties/props_core.h"

namespace {

// The text of an edit, or null; an edit's data ends with its NUL.
const char *edit_text(void *object, int type, int *len) {
  *len = 0;
  const uint8_t *d = ext_edit_data(obj_ext_of(object), type, len);
  return reinterpret_cast<const char *>(d);
}

// The texts are copied behind the node: edit pointers do not survive a
// later store on the same object.
char *keep(char *&at, const char *text, int len) {
  if (!text) return nullptr;
  char *out = at;
  std::memcpy(out, text, static_cast<size_t>(len));
  out[len] = '\0';
  at += len + 1;
  return out;
}

}  // namespace

extern "C" {

rw_xml_node *rw_xml_node_of(void *object) {
  ext_node **chain = obj_ext_of(object);
  return chain ? reinterpret_cast<rw_xml_node *>(ext_find(chain, EXT_RW_XML)) : nullptr;
}

int rw_xml_node_add(void *object) {
  if (!object || rw_xml_node_of(object)) return 0;
  int lens[3];
  const char *texts[3] = {edit_text(object, ED_XML_TAG, &lens[0]), edit_text(object, ED_XML_PREFIX, &lens[1]),
                          edit_text(object, ED_XML_POSTFIX, &lens[2])};
  if (!texts[0] && !texts[1] && !texts[2]) return 0;
  size_t size = sizeof(rw_xml_node);
  for (int i = 0; i < 3; ++i)
    if (texts[i]) size += static_cast<size_t>(lens[i]) + 1;
  auto *n = reinterpret_cast<rw_xml_node *>(ext_get_or_add(object, EXT_RW_XML, size));
  if (!n) return -1;
  char *at = reinterpret_cast<char *>(n + 1);
  n->owner = object;
  n->tag = keep(at, texts[0], lens[0]);
  n->prefix = keep(at, texts[1], lens[1]);
  n->postfix = keep(at, texts[2], lens[2]);
  if (static_cast<obj_header *>(object)->kind == OBJ_REPORT) static_cast<rw_component *>(object)->xml_node = n;
  return 0;
}

void rw_xml_node_drop(void *object) {
  if (!rw_xml_node_of(object)) return;
  auto *h = static_cast<obj_header *>(object);
  if (h->kind == OBJ_FIELD) {
    fld_ext_remove(static_cast<fld_record *>(object), EXT_RW_XML, 1);
  } else {
    ext_remove(obj_ext_of(object), EXT_RW_XML, 1);
  }
  if (h->kind == OBJ_REPORT) static_cast<rw_component *>(object)->xml_node = nullptr;
}

}  // extern "C"
