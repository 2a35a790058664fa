// The XML writer's buffer, escaping, conversion to UTF-8, tags and markup
// lines, and the copies between the code set in use and UTF-8.
#include "bridges/xml/xml_writer.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/memory.h"
#include "foundation/streams/streams.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/code_set_text.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"

namespace {

// U+FFFD: what a control character stands as, since XML 1.0 has no form for it.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

bool has_map(const xml_writer *w) { return w->codeset.upper != nullptr; }

int put_byte(xml_writer *w, char c) {
  if (w->length >= w->capacity - 1 && xml_flush(w) < 0) return -1;
  w->buffer[w->length++] = c;
  return 0;
}

int put_bytes(xml_writer *w, const char *s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (put_byte(w, s[i]) < 0) return -1;
  return 0;
}

int put_text(xml_writer *w, const char *s) { return put_bytes(w, s, std::strlen(s)); }

// One byte of the code set in use as UTF-8.
int put_converted(xml_writer *w, unsigned char c) {
  if (c < 0x80 || !has_map(w)) return put_byte(w, static_cast<char>(c));
  char seq[3];
  return put_bytes(w, seq, size_t(codeset_byte_utf8(&w->codeset, c, seq)));
}

// The entity (or the replacement character) of an ASCII byte; null when it
// passes as it stands.
const char *entity_of(unsigned char c) {
  switch (c) {
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '\'': return "&apos;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case 127: return "&#x7F;";
    case '\t': case '\n': case '\r': return nullptr;
    default: return c < 32 ? kReplacement : nullptr;
  }
}

int put_escaped(xml_writer *w, unsigned char c, bool convert) {
  if (c < 0x80) {
    const char *e = entity_of(c);
    return e ? put_text(w, e) : put_byte(w, static_cast<char>(c));
  }
  return convert ? put_converted(w, c) : put_byte(w, static_cast<char>(c));
}

// The length of the well-formed UTF-8 sequence of a character XML takes at
// the start of s (n bytes left), or 0: overlong forms, surrogates, code
// points past U+10FFFF, U+FFFE and U+FFFF, and cut sequences are not.
size_t utf8_char_length(const unsigned char *s, size_t n) {
  const unsigned char c = s[0];
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
  else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
  else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
  else return 0;
  if (len > n) return 0;
  for (size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (s[k] & 0x3F);
  }
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return len;
}

// Text whose bytes from 0x80 on are to be UTF-8 already (the UTF-8 code set,
// or no code set): each well-formed character as it stands, any other byte
// as the replacement character, so the document stays UTF-8.
int put_utf8_escaped(xml_writer *w, const char *text, int length) {
  const auto *t = reinterpret_cast<const unsigned char *>(text);
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  for (size_t i = 0; i < n;) {
    if (t[i] < 0x80) {
      if (put_escaped(w, t[i++], false) < 0) return -1;
      continue;
    }
    const size_t len = utf8_char_length(t + i, n - i);
    if (len == 0) {
      if (put_text(w, kReplacement) < 0) return -1;
      ++i;
      continue;
    }
    if (put_bytes(w, text + i, len) < 0) return -1;
    i += len;
  }
  return 0;
}

int put_newline(xml_writer *w) { return put_byte(w, '\n'); }

// The attribute text: outside double quotes as it stands (converted), inside
// unescaped (a backslash takes the next character) and written escaped. A
// name without "=" (the import stores an attribute with empty content so)
// gets an empty value, since XML has no attribute without one.
int put_attributes(xml_writer *w, const char *t) {
  const size_t n = std::strlen(t);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  bool value_next = false;  // after "=": what follows is a value, not a name
  size_t i = 0;
  while (i < n) {
    if (t[i] == '"') {
      if (put_byte(w, '"') < 0) return -1;
      ++i;
      std::string value;
      while (i < n && t[i] != '"') {
        if (t[i] == '\\' && i + 1 < n) {
          value += t[i + 1];
          i += 2;
        } else {
          value += t[i++];
        }
      }
      if (xml_write_escaped(w, value.data(), static_cast<int>(value.size())) < 0 || put_byte(w, '"') < 0) return -1;
      if (i < n) ++i;  // the closing quote, supplied when it was missing
      value_next = false;
      continue;
    }
    if (blank(t[i]) || t[i] == '=') {
      value_next = value_next || t[i] == '=';
      if (put_converted(w, static_cast<unsigned char>(t[i++])) < 0) return -1;
      continue;
    }
    size_t end = i;
    while (end < n && !blank(t[end]) && t[end] != '=' && t[end] != '"') ++end;
    for (; i < end; ++i)
      if (put_converted(w, static_cast<unsigned char>(t[i])) < 0) return -1;
    if (!value_next) {
      size_t k = end;
      while (k < n && blank(t[k])) ++k;
      if ((k >= n || t[k] != '=') && put_text(w, "=\"\"") < 0) return -1;
    }
    value_next = false;
  }
  return 0;
}

}  // namespace

extern "C" {

int xml_writer_init(xml_writer *w) {
  std::memset(w, 0, sizeof *w);
  w->buffer = static_cast<char *>(sm_fmalloc(XML_BUFFER_SIZE));
  if (!w->buffer) return -2;
  w->capacity = XML_BUFFER_SIZE;
  w->last_start_end = -1;
  if (const codeset_map *map = codeset_map_of(prop_codeset())) w->codeset = *map;
  return 0;
}

void xml_writer_free(xml_writer *w) {
  for (int i = 0; i < w->node_count; ++i) sm_ffree(w->nodes[i].tag);
  sm_ffree(w->nodes);
  w->nodes = nullptr;
  w->node_count = 0;
  sm_ffree(w->root_tag);
  w->root_tag = nullptr;
  sm_ffree(w->buffer);
  w->buffer = nullptr;
}

int xml_flush(xml_writer *w) {
  int rc = 0;
  if (w->length > 0 && w->stream && cf_write(w->stream, w->buffer, w->length) != w->length) {
    w->status = -1;
    rc = -1;
  }
  w->length = 0;
  w->last_start_end = -1;  // a start tag written out is closed with a full end tag
  return rc;
}

int xml_write_indent(xml_writer *w) {
  if (w->length + w->indent >= w->capacity - 1 && xml_flush(w) < 0) return -1;
  for (int i = 0; i < w->indent; ++i)
    if (put_byte(w, ' ') < 0) return -1;
  return 0;
}

int xml_write_declaration(xml_writer *w) {
  return put_text(w, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") < 0 ? -1 : put_newline(w);
}

int xml_write_converted(xml_writer *w, const char *text, int length) {
  for (int i = 0; i < length && text[i]; ++i)
    if (put_converted(w, static_cast<unsigned char>(text[i])) < 0) return -1;
  return 0;
}

int xml_write_escaped(xml_writer *w, const char *text, int length) {
  if (!has_map(w)) return put_utf8_escaped(w, text, length);
  for (int i = 0; i < length; ++i)
    if (put_escaped(w, static_cast<unsigned char>(text[i]), true) < 0) return -1;
  return 0;
}

int xml_write_utf8_escaped(xml_writer *w, const char *text, int length) {
  return put_utf8_escaped(w, text, length);
}

int xml_edit_text(const ext_edit_record *edit, char *out, int size) {
  int n = 0;
  if (edit && size > 0)
    for (int i = 0; i < edit->len - 2 && n < size - 1 && edit->data[i]; ++i) out[n++] = static_cast<char>(edit->data[i]);
  if (size > 0) out[n] = '\0';
  return n;
}

const char *xml_object_attributes(void *object, int occurrence) {
  auto *h = static_cast<obj_header *>(object);
  const int id = obj_id_get(0, static_cast<int>(h->kind), object);
  if (id <= 0) return "";
  const char *t = prop_fetch_str(0, id, occurrence, PR_XML_ATTRIBUTES, 0);
  return t ? t : "";
}

int xml_open_element(xml_writer *w, const char *tag, void *object, int newline) {
  return xml_open_element_attrs(w, tag, object, 0, newline);
}

int xml_open_element_attrs(xml_writer *w, const char *tag, void *object, int occurrence, int newline) {
  if (!tag) return 0;
  if (xml_write_indent(w) < 0 || put_byte(w, '<') < 0) return -1;
  // -2 until the tag is done: a flush on the way sets -1, and a start tag
  // partly written out then gets a full end tag.
  w->last_start_end = -2;
  if (xml_write_converted(w, tag, 255) < 0) return -1;
  char attrs[256];
  std::strncpy(attrs, object ? xml_object_attributes(object, occurrence) : "", sizeof attrs - 1);
  attrs[sizeof attrs - 1] = '\0';
  if (*attrs && (put_byte(w, ' ') < 0 || put_attributes(w, attrs) < 0)) return -1;
  if (put_byte(w, '>') < 0 || (newline && put_newline(w) < 0)) return -1;
  w->last_start_end = w->last_start_end == -2 ? w->length : -1;
  w->last_start_newline = newline ? 1 : 0;
  return 0;
}

int xml_close_element(xml_writer *w, const char *tag, int indent) {
  if (!tag) return 0;
  if (w->length == w->last_start_end) {
    // Nothing since the start tag: it closes itself.
    const bool newline = w->last_start_newline;
    w->length -= newline ? 2 : 1;
    w->last_start_end = -1;
    if (put_text(w, "/>") < 0) return -1;
    return newline ? put_newline(w) : 0;
  }
  if (indent && xml_write_indent(w) < 0) return -1;
  if (put_text(w, "</") < 0 || xml_write_converted(w, tag, 255) < 0 || put_byte(w, '>') < 0) return -1;
  return put_newline(w);
}

int xml_write_markup(xml_writer *w, const ext_edit_record *first) {
  if (!first) return 0;
  const int type = first->type;
  for (const auto *p = reinterpret_cast<const uint8_t *>(first); p[0] >= 2 && p[1] == type; p += p[0]) {
    const auto *e = reinterpret_cast<const ext_edit_record *>(p);
    if (xml_write_indent(w) < 0 || xml_write_converted(w, reinterpret_cast<const char *>(e->data), e->len - 2) < 0 ||
        put_newline(w) < 0)
      return -1;
  }
  return 0;
}

char *codeset_to_utf8_dup(const char *text, int codeset) {
  const codeset_map *map = codeset_map_of(codeset);
  if (!text || !map) return nullptr;
  const size_t n = std::strlen(text);
  std::string out;
  out.reserve(3 * n + 1);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p < 0x80) {
      out += char(*p);
      continue;
    }
    char seq[3];
    out.append(seq, size_t(codeset_byte_utf8(map, *p, seq)));
  }
  char *copy = static_cast<char *>(sm_fmalloc(out.size() + 1));
  if (copy) std::memcpy(copy, out.c_str(), out.size() + 1);
  return copy;
}

char *utf8_to_codeset_dup(const char *text) {
  if (!text) return nullptr;
  if (!codeset_map_of(prop_codeset())) return sm_strdup(text);
  return cs_utf8_to_text(text);
}

}  // extern "C"
