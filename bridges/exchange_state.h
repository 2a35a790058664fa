// The process-wide state of the bridges' data exchange: the XML export's
// result text, libxml2 as the import loaded it, the HTML helpers' buffers and
// the web-deployment module's installation. fw::bridges::exchange_reset()
// puts it back (tests).
#pragma once

#include "screen/properties/property_registry.h"
#include "screen/properties/props_family.h"

namespace fw::bridges {

// libxml2's entries the import calls, in their lookup order.
enum XmlProc {
  XP_FREE,                 // xmlFree: the address of the library's freeing function pointer
  XP_FREE_DOC,             // xmlFreeDoc
  XP_NODE_GET_CONTENT,     // xmlNodeGetContent
  XP_READ_FILE,            // xmlReadFile
  XP_READ_MEMORY,          // xmlReadMemory
  XP_XPATH_EVAL,           // xmlXPathEvalExpression
  XP_XPATH_FREE_CONTEXT,   // xmlXPathFreeContext
  XP_XPATH_FREE_OBJECT,    // xmlXPathFreeObject
  XP_XPATH_NEW_CONTEXT,    // xmlXPathNewContext
  XP_COUNT
};

struct XmlLibrary {
  const char *library = nullptr;  // the file loaded; null: the system's libxml2 (tests name another)
  bool loaded = false;       // every entry was found; nothing is looked up again
  void *handle = nullptr;    // the library's handle in the shared-library list when loaded
  void *procs[XP_COUNT]{};   // the entries, by XmlProc
};

struct HtmlBuffers {
  char escape[1792]{};       // the last text html_escape_text converted
  char single[2]{};          // a character that needs no escaping
  int temp_names = 0;        // temporary names made (the first carries 1)
};

struct WebModule {
  prop_count_fn previous_count = nullptr;      // the count hook found there
  prop_web_change_fn previous_change = nullptr;  // the geometry hook found there
  int html_max_loop = 1000;                    // the application's html_max_loop
  int html_max_nest = 20;                      // and html_max_nest
};

struct ExchangeState {
  char *export_result = nullptr;  // text of the last successful string export (sm_ffree)
  XmlLibrary xml;                 // libxml2 (xml_import.cpp)
  HtmlBuffers html;               // html_helpers.cpp
  WebModule web;                  // web_props.cpp
};

ExchangeState &exchange_state();
// Frees the result text, forgets the loaded library and the HTML counters,
// and puts the application's web values back; the web module stays
// registered with the property registry it is in.
void exchange_reset();

}  // namespace fw::bridges
