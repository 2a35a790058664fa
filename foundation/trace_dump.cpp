// The trace's state dump: the form stack, the local data blocks, the event
// stack and the ring, written to the dump file on request.
#include <cstdio>
#include <string>

#include "foundation/datetime.h"
#include "foundation/os/os.h"
#include "foundation/trace_internal.h"

namespace fw::trace {

// Reads the trace state without clearing it, so a later dump can show the same events again. A
// section with nothing to show is left out, heading included. A failed open returns before
// anything is written; later write errors surface only in the final result.
int write_dump() {
  State &s = st();
  FILE *f = rt_fopen_private(s.dump_name.c_str(), (s.flags & kAppend) ? 1 : 0);
  if (!f) return TRC_SM_NOFILE;
  const char *when = sm_sdtime(kDateFormat);
  std::fprintf(f, "sm_trace(DUMP) to file %s called %s\n\n", s.dump_name.c_str(), when ? when : "");
  Services &v = svc();
  int serial = 0, state = 0;
  const char *name = nullptr;
  // Probing index 0 first keeps the heading out when the slot is empty or no screen is open.
  if (v.stack_screen && v.stack_screen(0, &serial, &name)) {
    std::fprintf(f, "Form stack (top form first)\n\n");
    for (int i = 0; v.stack_screen(i, &serial, &name); ++i) std::fprintf(f, "form %s\n", name ? name : "");
    std::fprintf(f, "\n\n");
  }
  if (v.data_block && v.data_block(0, &serial, &name, &state)) {
    std::fprintf(f, "LDB's (last loaded first)\n\n");
    for (int i = 0; v.data_block(i, &serial, &name, &state); ++i)
      std::fprintf(f, "%s %s\n", state == 2 ? "readonly" : state == 1 ? "ldb form" : "inactive", name ? name : "");
    std::fprintf(f, "\n\n");
  }
  if (!s.names.empty()) {
    std::fprintf(f, "Event stack (newest last)\n\n");
    for (const NameEntry &n : s.names) {
      std::string line = kTypeNames[n.type];
      // Same width as the type column of trace lines, which runs from column 10 to 29.
      pad_to(line, 19);
      if (n.value) line += std::string(call_kind_name(n.value)) + "  ";
      line += n.text;
      while (n.text.empty() && !line.empty() && line.back() == ' ') line.pop_back();
      std::fprintf(f, "%s\n", line.c_str());
    }
    std::fprintf(f, "\n\n");
  }
  if (!s.ring.empty()) {
    std::fprintf(f, "Event trace (newest last)\n\n");
    int size = static_cast<int>(s.ring.size());
    // Adding size keeps the dividend from going negative: with size 8, used 5 and next 2, oldest
    // is 5, and the loop visits 5, 6, 7, 0, 1.
    int oldest = (s.next - s.used + size) % size;
    for (int k = 0; k < s.used; ++k) write_line(f, s.ring[size_t((oldest + k) % size)]);
  }
  std::fprintf(f, "\n");
  int rc = std::ferror(f) ? TRC_SM_FILEIO : 0;
  // Buffered output may fail only when flushed here, so the close is checked too.
  if (rt_fclose(f) != 0) rc = TRC_SM_FILEIO;
  return rc;
}

}  // namespace fw::trace
