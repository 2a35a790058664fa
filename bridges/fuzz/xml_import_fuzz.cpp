// Fuzz target: an XML document as the import reads it: parsed by libxml2
// (loaded at run time), every element found by XPath, and the texts of each
// element and its attributes read within the import's budget.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bridges/xml/xml_libxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool loaded = xml_lib_load();
  if (!loaded) return 0;
  const std::string text(reinterpret_cast<const char *>(data), size);
  XmlDocument *doc = xml_lib_parse_memory(text.c_str());
  if (!doc) return 0;
  size_t budget = (size_t(1) << 20) + 16 * size;
  if (void *context = xml_lib_new_context(doc)) {
    XmlMatches *m = xml_lib_eval(context, "//*");
    std::string content;
    for (int i = 0; i < xml_lib_match_count(m); ++i) {
      XmlNode *element = xml_lib_match(m, i);
      if (!xml_lib_content(element, &budget, &content)) break;
      for (XmlAttribute *a = xml_lib_first_attribute(element); a; a = xml_lib_next_attribute(a)) {
        (void)xml_lib_attribute_name(a);
        if (!xml_lib_content(reinterpret_cast<XmlNode *>(a), &budget, &content)) break;
      }
    }
    xml_lib_free_matches(m);
    xml_lib_free_context(context);
  }
  xml_lib_free_document(doc);
  return 0;
}
