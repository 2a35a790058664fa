// vorl_bench: the script language's speed against CPython 3 on the same
// work (a program, not a test).
//
//   vorl_bench [PYTHON]
//
// Times, in one run: a loop summing 1..1,000,000 with arithmetic and a string
// concatenation per pass, and a recursive fib(24), first as Vorl procedures
// of a public module, then the same two in CPython (PYTHON, default
// "python3"), and prints each time and the ratio Vorl / CPython.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/streams/record_file.h"
#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "tools/common/tool_usage.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace {

const char *const kModule =
    "string proc sum_loop\n"
    "  vars i, total, s\n"
    "  total = 0\n"
    "  for i = 1 while i <= 1000000\n"
    "  {\n"
    "    total = total + i * 2 - 1\n"
    "    s = \"n\" ## i\n"
    "  }\n"
    "  return total ## \" \" ## s\n"
    "proc fib(n)\n"
    "  if n < 2\n"
    "    return n\n"
    "  return fib(n - 1) + fib(n - 2)\n";

const char *const kPython =
    "import time\n"
    "def sum_loop():\n"
    "    total = 0\n"
    "    s = ''\n"
    "    for i in range(1, 1000001):\n"
    "        total = total + i * 2 - 1\n"
    "        s = 'n' + str(i)\n"
    "    return str(total) + ' ' + s\n"
    "def fib(n):\n"
    "    if n < 2:\n"
    "        return n\n"
    "    return fib(n - 1) + fib(n - 2)\n"
    "t = time.perf_counter(); r1 = sum_loop(); t1 = time.perf_counter() - t\n"
    "t = time.perf_counter(); r2 = fib(24); t2 = time.perf_counter() - t\n"
    "print(t1, t2, r1, r2)\n";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs CPython on the same work; false when it cannot be run.
bool python_times(const char *python, double *loop, double *fib, std::string *results) {
  char script[FN_MAX + 1];
  if (!cf_temp_name(script, CF_TYPE_TEXT)) return false;
  FILE *f = std::fopen(script, "w");
  if (!f) return false;
  std::fputs(kPython, f);
  std::fclose(f);
  const std::string command = std::string(python) + " " + script;
  FILE *p = popen(command.c_str(), "r");
  bool ok = false;
  if (p) {
    char line[512] = "";
    char r1[256] = "", r1b[256] = "", r2[64] = "";
    if (std::fgets(line, sizeof line, p) &&
        std::sscanf(line, "%lf %lf %255s %255s %63s", loop, fib, r1, r1b, r2) == 5) {
      *results = std::string(r1) + " " + r1b + " / " + r2;
      ok = true;
    }
    ok = pclose(p) == 0 && ok;
  }
  std::remove(script);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: vorl_bench [PYTHON]\nTimes the script language against CPython 3 (PYTHON, python3 by default) on the\nsame work: a loop with arithmetic and strings, and a recursive function.\n");
  const char *python = argc > 1 ? argv[1] : "python3";
  reg_install_builtins();
  calc_init();
  if (sm_d_vorlpublic(kModule, 0, "bench") != 0) {
    std::fprintf(stderr, "vorl_bench: the module does not compile\n");
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  const char *r = sm_svorlcall("sum_loop");
  const std::string loop_result = r ? r : "(failed)";
  const double vorl_loop = seconds_since(start);
  start = std::chrono::steady_clock::now();
  const int fib = sm_vorlcall("fib(24)");
  const double vorl_fib = seconds_since(start);
  std::printf("Vorl     loop %8.3f s  fib(24) %8.3f s   (%s / %d)\n", vorl_loop, vorl_fib, loop_result.c_str(), fib);

  double py_loop = 0, py_fib = 0;
  std::string py_results;
  if (!python_times(python, &py_loop, &py_fib, &py_results)) {
    std::printf("CPython  could not be run (%s)\n", python);
    return 0;
  }
  std::printf("CPython  loop %8.3f s  fib(24) %8.3f s   (%s)\n", py_loop, py_fib, py_results.c_str());
  std::printf("ratio    loop %8.2f    fib(24) %8.2f     (Vorl time / CPython time)\n", vorl_loop / py_loop,
              vorl_fib / py_fib);
  return 0;
}
