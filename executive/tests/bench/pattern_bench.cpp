// Matching times of field patterns (a benchmark, not a test): a pattern
// that makes a plain backtracker try every split of the text, beside a
// typical field pattern.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "executive/patterns.h"
#include "tools/common/tool_usage.h"

namespace {

// Compiles a pattern once, runs rx_match over the same text for a number of rounds and returns the
// average time in microseconds. Compilation stays outside the clock, so only matching is measured.
// main feeds it the starred pattern and the typical one, then prints both averages with the result
// of the last match.
double per_match_us(const char *text, const char *pattern, int rounds, int *result) {
  std::vector<uint8_t> form(RX_MAX_FORM + 1);
  int length = 0, where = 0;
  if (rx_compile(pattern, form.data(), &length, &where) != 0) {
    std::fprintf(stderr, "cannot compile %s\n", pattern);
    // A measured time is not negative, so -1 marks a pattern that did not compile; *result then
    // keeps the caller's value.
    return -1;
  }
  int pos = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) *result = rx_match(text, form.data(), &pos, 1);
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::micro>(end - start).count() / rounds;
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage("usage: bench_patterns\nPrints the matching times of field patterns: one that makes a plain backtracker\ntry every split of the text, beside a typical field pattern (a benchmark).\n");
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "a*";
  stars += "b";
  // The text holds no b, so the pattern's final b finds nothing to match.
  const std::string as(255, 'a');
  int r1 = 0, r2 = 0;
  const double t1 = per_match_us(as.c_str(), stars.c_str(), 20, &r1);
  const double t2 = per_match_us("555-1234", "[0-9]\\{3\\}-[0-9]\\{4\\}", 20000, &r2);
  std::printf("40 starred a then b against 255 a: %.1f us per match (result %d)\n", t1, r1);
  std::printf("[0-9]\\{3\\}-[0-9]\\{4\\} against 555-1234: %.2f us per match (result %d)\n", t2, r2);
  return 0;
}
