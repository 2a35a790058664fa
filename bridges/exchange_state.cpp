// The bridges' data-exchange state (exchange_state.h).
#include "bridges/exchange_state.h"

#include "foundation/memory.h"

namespace fw::bridges {

// Keeps the exchange state in one static object built on first use; the reset works in place and
// frees the export text before clearing its pointer.
ExchangeState &exchange_state() {
  static ExchangeState s;
  return s;
}

void exchange_reset() {
  ExchangeState &s = exchange_state();
  sm_ffree(s.export_result);
  s.export_result = nullptr;
  s.xml = XmlLibrary{};
  s.html = HtmlBuffers{};
  s.web.html_max_loop = WebModule{}.html_max_loop;
  s.web.html_max_nest = WebModule{}.html_max_nest;
}

}  // namespace fw::bridges
