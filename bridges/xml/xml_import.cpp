// The XML import: a document parsed by libxml2 (loaded at run time) read
// back into the tagged objects of a screen. Each tagged node's elements are
// found by an XPath expression built from the tags above it, as the export
// nests them.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bridges/exchange_state.h"
#include "bridges/xml/xml_export.h"
#include "bridges/xml/xml_libxml.h"
#include "bridges/xml/xml_writer.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/memory.h"
#include "foundation/streams/streams.h"
#include "screen/object_ids.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/xml_utf8_data.h"

namespace {


enum { kPathSize = 4096, kAttributesMax = 252 };

// UTF-8 text in the code set in use; *lossy set when a character has no
// byte there. Without tables the text stays as it is.
std::string to_codeset(const xml_writer *w, const char *utf8, bool *lossy) {
  if (!utf8) return {};
  if (!w->codeset.upper) return utf8;
  const int fill = prop_fill_character();
  std::string out;
  for (const auto *p = reinterpret_cast<const unsigned char *>(utf8); *p;) {
    int used = 1;
    const int b = codeset_byte_of(&w->codeset, p, &used);
    p += used;
    if (b >= 0) {
      out += char(b);
      continue;
    }
    *lossy = true;
    if (b == -1 && fill) out += char(fill);
  }
  return out;
}

// Text of the code set in use as UTF-8.
std::string to_utf8(const xml_writer *w, const char *text) {
  std::string out;
  for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p < 0x80 || !w->codeset.upper) {
      out += char(*p);
      continue;
    }
    char seq[3];
    out.append(seq, size_t(codeset_byte_utf8(&w->codeset, *p, seq)));
  }
  return out;
}

struct Import {
  xml_writer w;
  XmlDocument *doc = nullptr;
  size_t budget = 0;  // bytes of element and attribute text still to be read
};

// What the texts of a document may add up to: a fixed allowance and a
// multiple of its size, so that entities used many times are refused long
// before they fill memory.
constexpr size_t kBudgetBase = size_t(1) << 20;
constexpr size_t kBudgetPerByte = 16;

// Extends the path by "/" and a tag ("//" is followed by the tag alone); false
// when the path would not fit.
bool extend(xml_writer *w, const char *tag) {
  const bool root = w->xpath_length == 2 && w->xpath[0] == '/' && w->xpath[1] == '/';
  const size_t n = std::strlen(tag) + (root ? 0 : 1);
  if (size_t(w->xpath_length) + n >= kPathSize) return false;
  if (!root) w->xpath[w->xpath_length++] = '/';
  std::memcpy(w->xpath + w->xpath_length, tag, std::strlen(tag) + 1);
  w->xpath_length += static_cast<int>(std::strlen(tag));
  return true;
}

void restore(xml_writer *w, int length) {
  w->xpath_length = length;
  w->xpath[length] = '\0';
}

// The elements the current path matches (free with xml_lib_free_matches).
XmlMatches *matches(Import &im) {
  return xml_lib_eval(im.w.xpath_context, to_utf8(&im.w, im.w.xpath).c_str());
}

// An element's attributes as the xml_attributes text: name="content" pieces
// separated by a blank, a double quote or backslash in a content behind a
// backslash, so the export writes them back as they came.
int store_attributes(Import &im, XmlNode *element, void *object, int occurrence) {
  std::string text;
  bool lossy = false;
  std::string content;
  for (XmlAttribute *a = xml_lib_first_attribute(element); a; a = xml_lib_next_attribute(a)) {
    // Past the longest text stored, further attributes are not read.
    if (text.size() > kAttributesMax) break;
    std::string piece = text.empty() ? "" : " ";
    piece += to_codeset(&im.w, xml_lib_attribute_name(a), &lossy);
    if (!xml_lib_content(reinterpret_cast<XmlNode *>(a), &im.budget, &content)) return -1;
    if (!content.empty()) {
      std::string value;
      for (char c : content) {
        if (c == '"' || c == '\\') value += '\\';
        value += c;
      }
      piece += "=\"" + to_codeset(&im.w, value.c_str(), &lossy) + "\"";
    }
    text += piece;
  }
  if (lossy) prop_set_xml_import_error(1);
  if (text.size() > kAttributesMax) return -11;
  const int id = obj_id_get(0, static_cast<int>(static_cast<obj_header *>(object)->kind), object);
  if (id <= 0 || prop_store_str(0, id, occurrence, PR_XML_ATTRIBUTES, 0, text.c_str()) < 0) return -1;
  return 0;
}

// A tagged container takes its first match's attributes.
void import_container(Import &im, xml_export_node *n) {
  XmlMatches *m = matches(im);
  if (xml_lib_match_count(m) > 0) {
    const int rc = store_attributes(im, xml_lib_match(m, 0), n->object, 0);
    if (rc < 0) im.w.status = rc;
  }
  xml_lib_free_matches(m);
}

// Drops the UTF-8 texts kept beyond the last occurrence imported.
void trim_texts(fld_record *f, int last) {
  if (xml_utf8_record *u = xml_utf8_record_of(f))
    for (int k = last + 1; k <= u->count; ++k) xml_occ_set_utf8(f, k, "");
  xml_utf8_data_trim(f);
}

void store_matches(Import &im, fld_record *f, XmlMatches *m, const std::vector<std::string> &contents, bool *lossy) {
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, &f->elems[0], 1, REF_WRITE)) {
    im.w.status = -1;
    return;
  }
  const bool wrapped = edit_ww_ref_length(&ref) >= 0;
  const int count = xml_lib_match_count(m);
  int done = 0;
  for (int i = 1; i <= count; ++i) {
    XmlNode *element = xml_lib_match(m, i - 1);
    const std::string &content = contents[size_t(i - 1)];
    if (xml_occ_set_utf8(f, i, content.c_str()) < 0) {
      im.w.status = -2;
      break;
    }
    const std::string text = to_codeset(&im.w, content.c_str(), lossy);
    if (wrapped) {
      edit_ww_ref_write(&ref, text.c_str(), static_cast<int>(text.size()), 0);
    } else if (!edit_ref_occur(&ref, i, REF_WRITE) || edit_ref_store(&ref, text.c_str()) < 0) {
      im.w.status = -1;
      break;
    }
    done = i;
    const int rc = store_attributes(im, element, f, i);
    if (rc < 0) {
      im.w.status = rc;
      break;
    }
  }
  edit_ref_free(&ref, 0);
  trim_texts(f, done);
}

// A tagged leaf: its field takes one occurrence per match, in document
// order; no match leaves it as it is.
void import_leaf(Import &im, xml_export_node *n) {
  XmlMatches *m = matches(im);
  if (xml_lib_match_count(m) > 0) {
    auto *f = static_cast<fld_record *>(n->object);
    bool lossy = false;
    // Every text is read before the field is cleared: one that is more than
    // the document can stand for leaves the field as it was.
    std::vector<std::string> contents(size_t(xml_lib_match_count(m)));
    for (size_t i = 0; i < contents.size(); ++i)
      if (!xml_lib_content(xml_lib_match(m, int(i)), &im.budget, &contents[i])) {
        im.w.status = -1;
        xml_lib_free_matches(m);
        return;
      }
    f->state_flags |= FS_XML_IMPORTING;  // the clearing and the stores keep the texts
    if (edit_clear_field_array(f, 1) < 0) im.w.status = -1;
    else store_matches(im, f, m, contents, &lossy);
    f->state_flags &= static_cast<uint16_t>(~FS_XML_IMPORTING);
    if (lossy) prop_set_xml_import_error(1);
  }
  xml_lib_free_matches(m);
}

void walk(Import &im, xml_export_node *first) {
  for (xml_export_node *n = first; n && im.w.status >= 0; n = n->next) {
    const bool leaf = !(n->klass & XN_CONTAINER);
    // A field is read once: by its first node, or as a grid member.
    if (leaf && !(n->klass & (XN_GRID_MEMBER | XN_FIRST))) continue;
    const int saved = im.w.xpath_length;
    if (n->tag) {
      if (!extend(&im.w, n->tag)) {
        im.w.status = -1;  // a path longer than the buffer is refused
        return;
      }
      if (leaf) import_leaf(im, n);
      else import_container(im, n);
    }
    if (!leaf) walk(im, n->first_child);
    restore(&im.w, saved);
  }
}

xml_export_node *top_level(xml_writer *w) {
  for (int i = 0; i < w->node_count; ++i)
    if (!w->nodes[i].container) return &w->nodes[i];
  return nullptr;
}

int run_import(Import &im, int obj_id) {
  xml_writer &w = im.w;
  if (!xml_build_tree(&w, obj_id)) return w.status;
  w.xpath = static_cast<char *>(sm_fmalloc(kPathSize));
  if (!w.xpath) return -2;
  w.xpath_context = xml_lib_new_context(im.doc);
  if (!w.xpath_context) return -1;
  std::strcpy(w.xpath, "//");
  w.xpath_length = 2;
  if (w.root_tag) {
    if (!extend(&w, w.root_tag)) return -1;
    XmlMatches *m = matches(im);
    if (xml_lib_match_count(m) > 0) {
      const int rc = store_attributes(im, xml_lib_match(m, 0), w.root, 0);
      if (rc < 0) w.status = rc;
    }
    xml_lib_free_matches(m);
  }
  if (w.status >= 0) walk(im, top_level(&w));
  return w.status;
}

// Parses the text (or the file) and imports it into the screen an id names.
int import_screen(int obj_id, const char *text, const char *file) {
  if (obj_id < 0) return obj_id;
  if (!xml_lib_load()) return -1;
  if (!text && !file) return -1;
  Import im;
  std::memset(&im.w, 0, sizeof im.w);
  im.doc = text ? xml_lib_parse_memory(text) : xml_lib_parse_file(file);
  if (!im.doc) return -1;
  size_t input = 0;
  if (text) {
    input = std::strlen(text);
  } else if (cfile *in = cf_open_disk(file, CF_MODE_READ)) {
    const long n = cf_size(in);
    input = n > 0 ? static_cast<size_t>(n) : 0;
    cf_close(in, 0);
  }
  im.budget = kBudgetBase + (input < (SIZE_MAX - kBudgetBase) / kBudgetPerByte ? input * kBudgetPerByte : SIZE_MAX / 2);
  int status = -1;
  try {
    status = run_import(im, obj_id);
  } catch (...) {
    status = -2;
  }
  if (im.w.xpath_context) xml_lib_free_context(im.w.xpath_context);
  sm_ffree(im.w.xpath);
  xml_writer_free(&im.w);
  xml_lib_free_document(im.doc);
  return status;
}

}  // namespace

extern "C" {

int sm_xml_import(const char *text) { return import_screen(PR_CURSCREEN, text, nullptr); }
int sm_n_xml_import(const char *name, const char *text) { return import_screen(sm_prop_id(name), text, nullptr); }
int sm_obj_xml_import(int obj_id, const char *text) { return import_screen(obj_id, text, nullptr); }
int sm_xml_import_file(const char *file) { return import_screen(PR_CURSCREEN, nullptr, file); }
int sm_n_xml_import_file(const char *name, const char *file) { return import_screen(sm_prop_id(name), nullptr, file); }
int sm_obj_xml_import_file(int obj_id, const char *file) { return import_screen(obj_id, nullptr, file); }

}  // extern "C"
