// libxml2 as the XML import uses it: loaded at run time through the
// engine's shared-library list, compiled against the library's headers but
// never linked. Documents are parsed without network access, without loading
// DTDs, filling in default attributes or substituting entities, and inside
// the library's size limits: an entity or DTD that names a file is never read.
#pragma once

#include <cstddef>
#include <string>

struct XmlDocument;
struct XmlNode;
struct XmlAttribute;
struct XmlMatches;

namespace fw::bridges {

// The library's file name in the shared-library list.
const char *xml_lib_name();

}  // namespace fw::bridges

// Loads the library and looks its entries up, once; a missing entry shows
// SM_DLL_UNRESOLVED and fails (the next import tries again). True when loaded.
bool xml_lib_load();
// A document parsed from a text or a file; null when it is not well formed
// or cannot be read.
XmlDocument *xml_lib_parse_memory(const char *text);
XmlDocument *xml_lib_parse_file(const char *path);
void xml_lib_free_document(XmlDocument *doc);
// XPath: a context for a document, and the elements an expression matches
// (null when none or the expression is not valid).
void *xml_lib_new_context(XmlDocument *doc);
void xml_lib_free_context(void *context);
XmlMatches *xml_lib_eval(void *context, const char *expression);
int xml_lib_match_count(XmlMatches *matches);  // 0 for null
XmlNode *xml_lib_match(XmlMatches *matches, int index);
void xml_lib_free_matches(XmlMatches *matches);
// The text content of an element or attribute, entity references replaced
// by their texts. Each byte it gives is taken from *budget: false, and no
// text, once the budget would run out (a few entities used many times can
// stand for gigabytes).
bool xml_lib_content(XmlNode *node, size_t *budget, std::string *out);
void xml_lib_free(char *text);
// An element's attributes in document order.
XmlAttribute *xml_lib_first_attribute(XmlNode *element);
XmlAttribute *xml_lib_next_attribute(XmlAttribute *attribute);
const char *xml_lib_attribute_name(XmlAttribute *attribute);
