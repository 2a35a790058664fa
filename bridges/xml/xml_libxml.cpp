// libxml2 loaded at run time (xml_libxml.h).
#ifdef _WIN32
// The library's headers name the platform's character-set converter, which
// this build does not use; its types only are wanted here.
#define LIBXML_STATIC
#include <libxml/xmlversion.h>
#undef LIBXML_ICONV_ENABLED
#undef LIBXML_ICU_ENABLED
#endif
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstring>
#include <string>

#include "bridges/exchange_state.h"
#include "bridges/xml/xml_libxml.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/filenames.h"

namespace {

using fw::bridges::exchange_state;
using fw::bridges::XP_COUNT;

constexpr int SM_DLL_UNRESOLVED = 33069;

// Entry names, in XmlProc order.
const char *const kProcNames[XP_COUNT] = {
    "xmlFree",        "xmlFreeDoc",          "xmlNodeGetContent",  "xmlReadFile",       "xmlReadMemory",
    "xmlXPathEvalExpression", "xmlXPathFreeContext", "xmlXPathFreeObject", "xmlXPathNewContext"};

// The only parser options: no network, quiet. Without XML_PARSE_NOENT,
// XML_PARSE_DTDLOAD, XML_PARSE_DTDATTR and XML_PARSE_HUGE.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

template <typename Fn>
Fn proc(fw::bridges::XmlProc which) {
  return reinterpret_cast<Fn>(exchange_state().xml.procs[which]);
}

// The library's handle in the shared-library list, or null.
void *listed_handle() {
  return rt_slib_each(
      [](const char *name, void *handle, int, void *) -> void * {
        return rt_name_compare(name, fw::bridges::xml_lib_name()) == 0 ? handle : nullptr;
      },
      nullptr);
}

// "%s" by "%s" in a message text, first by the entry, then by the library.
std::string unresolved_text(const char *entry) {
  const char *format = sm_msg_get(SM_DLL_UNRESOLVED);
  std::string text = format ? format : "%s %s";
  const char *args[] = {entry, fw::bridges::xml_lib_name()};
  size_t at = 0;
  for (const char *a : args) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, a);
    at += std::strlen(a);
  }
  return text;
}

}  // namespace

namespace fw::bridges {

const char *xml_lib_name() {
  if (const char *name = exchange_state().xml.library) return name;
#ifdef _WIN32
  return "libxml2.dll";
#else
  return "libxml2.so.2";
#endif
}

}  // namespace fw::bridges

bool xml_lib_load() {
  auto &x = exchange_state().xml;
  if (sm_slib_load(fw::bridges::xml_lib_name()) < 0) {
    x.loaded = false;
    return false;
  }
  // Loaded before, and still the same library (the list may have been
  // emptied and filled again since): nothing to look up.
  void *handle = listed_handle();
  if (x.loaded && handle == x.handle) return true;
  x.loaded = false;
  for (int i = 0; i < XP_COUNT; ++i) {
    int error = 0;
    x.procs[i] = handle ? rt_library_symbol(handle, kProcNames[i], &error) : nullptr;
    if (!x.procs[i]) {
      sm_qui_msg(unresolved_text(kProcNames[i]).c_str());
      return false;
    }
  }
  x.handle = handle;
  x.loaded = true;
  return true;
}

XmlDocument *xml_lib_parse_memory(const char *text) {
  const size_t n = std::strlen(text);
  if (n > 0x7FFFFFFF) return nullptr;
  xmlDocPtr doc = proc<decltype(&xmlReadMemory)>(fw::bridges::XP_READ_MEMORY)(text, static_cast<int>(n), "noname.xml",
                                                                               nullptr, kParseOptions);
  return reinterpret_cast<XmlDocument *>(doc);
}

XmlDocument *xml_lib_parse_file(const char *path) {
  xmlDocPtr doc = proc<decltype(&xmlReadFile)>(fw::bridges::XP_READ_FILE)(path, nullptr, kParseOptions);
  return reinterpret_cast<XmlDocument *>(doc);
}

void xml_lib_free_document(XmlDocument *doc) {
  if (doc) proc<decltype(&xmlFreeDoc)>(fw::bridges::XP_FREE_DOC)(reinterpret_cast<xmlDocPtr>(doc));
}

void *xml_lib_new_context(XmlDocument *doc) {
  return proc<decltype(&xmlXPathNewContext)>(fw::bridges::XP_XPATH_NEW_CONTEXT)(reinterpret_cast<xmlDocPtr>(doc));
}

void xml_lib_free_context(void *context) {
  proc<decltype(&xmlXPathFreeContext)>(fw::bridges::XP_XPATH_FREE_CONTEXT)(static_cast<xmlXPathContextPtr>(context));
}

XmlMatches *xml_lib_eval(void *context, const char *expression) {
  xmlXPathObjectPtr o = proc<decltype(&xmlXPathEvalExpression)>(fw::bridges::XP_XPATH_EVAL)(
      reinterpret_cast<const xmlChar *>(expression), static_cast<xmlXPathContextPtr>(context));
  return reinterpret_cast<XmlMatches *>(o);
}

int xml_lib_match_count(XmlMatches *matches) {
  auto *o = reinterpret_cast<xmlXPathObjectPtr>(matches);
  if (!o || o->type != XPATH_NODESET || !o->nodesetval) return 0;
  return o->nodesetval->nodeNr;
}

XmlNode *xml_lib_match(XmlMatches *matches, int index) {
  auto *o = reinterpret_cast<xmlXPathObjectPtr>(matches);
  return reinterpret_cast<XmlNode *>(o->nodesetval->nodeTab[index]);
}

void xml_lib_free_matches(XmlMatches *matches) {
  if (matches)
    proc<decltype(&xmlXPathFreeObject)>(fw::bridges::XP_XPATH_FREE_OBJECT)(reinterpret_cast<xmlXPathObjectPtr>(matches));
}

namespace {

// Appends the text of a node and what lies below it, entity references
// replaced by their entities' texts, as the library's content reader does;
// false once more than *budget bytes would be appended.
bool append_content(xmlNodePtr n, int depth, size_t *budget, std::string *out) {
  if (depth > 256) return false;
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE: {
      const size_t len = n->content ? std::strlen(reinterpret_cast<const char *>(n->content)) : 0;
      if (len > *budget) return false;
      *budget -= len;
      out->append(reinterpret_cast<const char *>(n->content), len);
      return true;
    }
    case XML_ENTITY_REF_NODE: {
      // The reference's child is the entity itself; its children its text.
      xmlNodePtr entity = n->children;
      if (!entity || entity->type != XML_ENTITY_DECL) return true;
      for (xmlNodePtr c = entity->children; c; c = c->next)
        if (!append_content(c, depth + 1, budget, out)) return false;
      return true;
    }
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_FRAG_NODE:
      for (xmlNodePtr c = n->children; c; c = c->next)
        if (!append_content(c, depth + 1, budget, out)) return false;
      return true;
    default: return true;  // comments, processing instructions
  }
}

}  // namespace

bool xml_lib_content(XmlNode *node, size_t *budget, std::string *out) {
  out->clear();
  return !node || append_content(reinterpret_cast<xmlNodePtr>(node), 0, budget, out);
}

void xml_lib_free(char *text) {
  // xmlFree is a variable of the library holding its freeing function.
  if (text) (*proc<xmlFreeFunc *>(fw::bridges::XP_FREE))(text);
}

XmlAttribute *xml_lib_first_attribute(XmlNode *element) {
  auto *n = reinterpret_cast<xmlNodePtr>(element);
  return n && n->type == XML_ELEMENT_NODE ? reinterpret_cast<XmlAttribute *>(n->properties) : nullptr;
}

XmlAttribute *xml_lib_next_attribute(XmlAttribute *attribute) {
  return reinterpret_cast<XmlAttribute *>(reinterpret_cast<xmlAttrPtr>(attribute)->next);
}

const char *xml_lib_attribute_name(XmlAttribute *attribute) {
  return reinterpret_cast<const char *>(reinterpret_cast<xmlAttrPtr>(attribute)->name);
}
