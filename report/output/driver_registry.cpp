// The driver registry: a list of named handlers in registration order.
#include <cstring>

#include "report/engine/helpers.h"
#include "report/output/drivers.h"
#include "report/output/html_driver.h"
#include "report/output/metafile.h"
#include "report/output/pdf_driver.h"
#include "report/output/postscript_driver.h"
#include "report/output/xml_driver.h"
#include "report/report_state.h"

namespace {

// Keeps the drivers in a singly linked list whose head lives in the shared report state.
// rwd_drivers_init empties the list and fills it with the built-in handlers, then lets the Windows
// callback, if installed, add its own. Later, rwd_driver_handler turns a name into a handler
// through rwd_driver_lookup and falls back to the text driver.
rwd_driver_entry *&head() { return fw::report::state().drivers.head; }

// Stored names are cut to this length, so comparing further would make a longer name miss its own
// entry and be added again.
bool same_name(const char *a, const char *b) { return std::strncmp(a, b, RWD_DRIVER_NAME_MAX) == 0; }

}  // namespace

namespace fw::report {

void drivers_reset() {
  rwd_driver_entry *e = head();
  while (e) {
    rwd_driver_entry *next = e->next;
    rw_free(e);
    e = next;
  }
  head() = nullptr;
}

}  // namespace fw::report

extern "C" {

rwd_handler rwd_driver_register(const char *name, rwd_handler handler) {
  if (!name) name = "";
  rwd_driver_entry *last = nullptr;
  for (rwd_driver_entry *e = head(); e; e = e->next) {
    if (same_name(e->name, name)) {
      rwd_handler old = e->handler;
      // Replacing in place keeps the entry's position and any pointer a lookup has returned.
      e->handler = handler;
      return old;
    }
    last = e;
  }
  auto *node = static_cast<rwd_driver_entry *>(rw_malloc(sizeof(rwd_driver_entry)));
  if (!node) return nullptr;
  node->handler = handler;
  std::strncpy(node->name, name, RWD_DRIVER_NAME_MAX);
  // strncpy writes no terminator when the name has 32 characters or more.
  node->name[RWD_DRIVER_NAME_MAX] = '\0';
  (last ? last->next : head()) = node;
  return handler;
}

rwd_driver_entry *rwd_driver_lookup(const char *name) {
  if (!name) return nullptr;
  for (rwd_driver_entry *e = head(); e; e = e->next)
    if (same_name(e->name, name)) return e;
  return nullptr;
}

rwd_handler rwd_driver_handler(const char *name) {
  const rwd_driver_entry *e = rwd_driver_lookup(name && *name ? name : "default");
  // An entry registered with a null handler also falls through to the text driver.
  if (e && e->handler) return e->handler;
  return rwd_text_handler;
}

void rwd_drivers_init(void) {
  fw::report::drivers_reset();
  rwd_driver_register("text", rwd_text_handler);
  rwd_driver_register("postscript", rwd_postscript_handler);
  rwd_driver_register("rwmetafile", rwd_metafile_handler);
  rwd_driver_register("html", rwd_html_driver);
  rwd_driver_register("pdf", rwd_pdf_driver);
  rwd_driver_register("xml", rwd_xml_driver);
  // With the callback present, "default" is not registered here; unless the callback does so,
  // empty names get the text driver by fallback.
  if (rw_windows_services_fn services = fw::report::state().drivers.windows_services)
    services(RW_WS_REGISTER_DRIVERS, 0, nullptr);
  else
    rwd_driver_register("default", rwd_text_handler);
}

}  // extern "C"
