// vorl_bench: the script language's speed against CPython 3 on the same
// work (a program, not a test).
//
//   vorl_bench [--runs N] [--only CASE] [PYTHON]
//
// Times, in one run, three cases: "loop" sums 1..1,000,000 with arithmetic
// and a number-to-text concatenation per pass; "fib" is a recursive fib(24);
// "calls" calls a procedure of five arguments 200,000 times, which builds a
// string with cat and reads an array of 100 occurrences. Each runs first as
// Vorl procedures of a public module, then the same in CPython (PYTHON,
// default "python3"), and the times and the ratio Vorl / CPython are
// printed. --runs repeats the comparison; --only times one case alone (for a
// profiler; CPython is then not run).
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
    "vars tab[100](8)\n"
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
    "  return fib(n - 1) + fib(n - 2)\n"
    "string proc five(a, b, c, d, e)\n"
    "  vars w\n"
    "  w = c ## a\n"
    "  cat w(4) \"-x-\"\n"
    "  return w ## d ## (tab[b] + e)\n"
    "string proc calls\n"
    "  vars k, j, r\n"
    "  for k = 1 while k <= 100\n"
    "    tab[k] = k * 3\n"
    "  j = 0\n"
    "  for k = 1 while k <= 200000\n"
    "  {\n"
    "    j = j + 1\n"
    "    if j > 100\n"
    "      j = 1\n"
    "    r = five(k, j, \"ab\", \"z\", 2)\n"
    "  }\n"
    "  return r\n";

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
    "tab = [0] * 101\n"
    "def five(a, b, c, d, e):\n"
    "    w = c + str(a)\n"
    "    w = w[:3].ljust(3) + '-x-'\n"
    "    return w + d + str(tab[b] + e)\n"
    "def calls():\n"
    "    for k in range(1, 101):\n"
    "        tab[k] = k * 3\n"
    "    j = 0\n"
    "    r = ''\n"
    "    for k in range(1, 200001):\n"
    "        j = j + 1\n"
    "        if j > 100:\n"
    "            j = 1\n"
    "        r = five(k, j, 'ab', 'z', 2)\n"
    "    return r\n"
    "t = time.perf_counter(); r1 = sum_loop(); t1 = time.perf_counter() - t\n"
    "t = time.perf_counter(); r2 = fib(24); t2 = time.perf_counter() - t\n"
    "t = time.perf_counter(); r3 = calls(); t3 = time.perf_counter() - t\n"
    "print(t1, t2, t3, r1, r2, r3)\n";

enum { kLoop, kFib, kCalls, kCases };
const char *const kNames[kCases] = {"loop", "fib", "calls"};

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one case in Vorl; its time, and its result in *result.
double vorl_case(int which, std::string *result) {
  const auto start = std::chrono::steady_clock::now();
  switch (which) {
    case kLoop: {
      const char *r = sm_svorlcall("sum_loop");
      *result = r ? r : "(failed)";
      break;
    }
    case kFib:
      *result = std::to_string(sm_vorlcall("fib(24)"));
      break;
    default: {
      const char *r = sm_svorlcall("calls");
      *result = r ? r : "(failed)";
      break;
    }
  }
  return seconds_since(start);
}

// Runs CPython on the same work; false when it cannot be run.
bool python_times(const char *python, double times[kCases], std::string *results) {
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
    char r1[256] = "", r1b[256] = "", r2[64] = "", r3[256] = "";
    if (std::fgets(line, sizeof line, p) &&
        std::sscanf(line, "%lf %lf %lf %255s %255s %63s %255s", &times[kLoop], &times[kFib], &times[kCalls], r1, r1b,
                    r2, r3) == 7) {
      *results = std::string(r1) + " " + r1b + " / " + r2 + " / " + r3;
      ok = true;
    }
    ok = pclose(p) == 0 && ok;
  }
  std::remove(script);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: vorl_bench [--runs N] [--only loop|fib|calls] [PYTHON]\nTimes the script language against CPython 3 (PYTHON, python3 by default) on the\nsame work: a loop with arithmetic and strings, a recursive function and calls.\n");
  const char *python = "python3";
  int runs = 1, only = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      ++i;
      for (int c = 0; c < kCases; ++c)
        if (std::strcmp(argv[i], kNames[c]) == 0) only = c;
      if (only < 0) {
        std::fprintf(stderr, "vorl_bench: no case %s (loop, fib, calls)\n", argv[i]);
        return 2;
      }
    } else {
      python = argv[i];
    }
  }
  reg_install_builtins();
  calc_init();
  if (sm_d_vorlpublic(kModule, 0, "bench") != 0) {
    std::fprintf(stderr, "vorl_bench: the module does not compile\n");
    return 1;
  }
  if (only >= 0) {
    std::string result;
    const double t = vorl_case(only, &result);
    std::printf("Vorl     %-5s %8.3f s   (%s)\n", kNames[only], t, result.c_str());
    return 0;
  }
  for (int run = 1; run <= (runs > 0 ? runs : 1); ++run) {
    double vorl[kCases], py[kCases];
    std::string results[kCases];
    for (int c = 0; c < kCases; ++c) vorl[c] = vorl_case(c, &results[c]);
    std::printf("run %d\nVorl     loop %8.3f s  fib(24) %8.3f s  calls %8.3f s   (%s / %s / %s)\n", run, vorl[kLoop],
                vorl[kFib], vorl[kCalls], results[kLoop].c_str(), results[kFib].c_str(), results[kCalls].c_str());
    std::string py_results;
    if (!python_times(python, py, &py_results)) {
      std::printf("CPython  could not be run (%s)\n", python);
      return 0;
    }
    std::printf("CPython  loop %8.3f s  fib(24) %8.3f s  calls %8.3f s   (%s)\n", py[kLoop], py[kFib], py[kCalls],
                py_results.c_str());
    std::printf("ratio    loop %8.2f    fib(24) %8.2f    calls %8.2f     (Vorl time / CPython time)\n",
                vorl[kLoop] / py[kLoop], vorl[kFib] / py[kFib], vorl[kCalls] / py[kCalls]);
    std::fflush(stdout);
  }
  return 0;
}
