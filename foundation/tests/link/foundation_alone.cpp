// A program built on the foundation library alone, with every member of the
// library linked in: it cannot link while any part of the foundation calls a
// higher layer directly. Run, it uses a few services the way the file tools
// do, with none of the slots for higher layers filled: a message goes to the
// error output, a missing tool is simply missing.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/hooks/messages.h"
#include "foundation/inquire.h"
#include "foundation/library/cfgmgt.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/streams.h"
#include "tools/common/tool_usage.h"

namespace {

std::string g_printed;

int capture(const char *text, int line_end) {
  g_printed += text;
  if (line_end) g_printed += '\n';
  return 0;
}

int fail(const char *what) {
  std::fprintf(stderr, "foundation alone: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: fw_foundation_alone_check\nA program linked with the foundation library alone: it exists only when no part\nof the foundation calls a higher layer, and run it uses a few of its services\n(a test of the build; status 0 when they work).\n");
  cfile *s = cf_open_memory();
  if (!s) return fail("no memory stream");
  const char text[] = "record";
  char back[sizeof text] = {};
  const bool round_trip = cf_write(s, text, sizeof text) == int(sizeof text) && cf_seek(s, 0, SEEK_SET) == 0 &&
                          cf_read(s, back, sizeof back) == int(sizeof back) && std::strcmp(back, text) == 0;
  cf_close(s, 0);
  if (!round_trip) return fail("memory stream round trip");

  rt_err_print_hook old = rt_set_err_print_hook(capture);
  sm_qui_msg("no display here");
  rt_set_err_print_hook(old);
  if (g_printed != "no display here\n") return fail("message not on the error output");

  if (sm_inquire(SC_NFLDS) != -1 || sm_pinquire(514) != nullptr) return fail("screen inquiry answered");
  if (cm_new("x.lib", "tool", nullptr) != nullptr) return fail("a tool without a registry");
  std::puts("foundation links alone");
  return 0;
}
