// A program of its own that counts every heap allocation (malloc, calloc,
// realloc and operator new are replaced here), to show that a warm script
// loop allocates nothing per pass: once warm, a loop of a million passes
// allocates no more than one of three passes (what the call itself needs).
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {
long g_allocations = 0;  // allocations since the program started
}

extern "C" {
void *malloc(size_t n) {
  ++g_allocations;
  return __libc_malloc(n);
}
void *calloc(size_t n, size_t size) {
  ++g_allocations;
  return __libc_calloc(n, size);
}
void *realloc(void *p, size_t n) {
  ++g_allocations;
  return __libc_realloc(p, n);
}
void free(void *p) { __libc_free(p); }
}

void *operator new(size_t n) {
  if (void *p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void *operator new[](size_t n) { return operator new(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept { return malloc(n ? n : 1); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return malloc(n ? n : 1); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }

namespace fw::script {
namespace {

// The loop of the benchmark (arithmetic and a number-to-text concatenation
// per pass) and a call per pass of a procedure with numbers, a string and
// an array element as arguments.
const char *const kModule =
    "vars tab[10](8) = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}\n"
    "string proc body(a, b, c)\n"
    "  vars w\n"
    "  w = c ## a\n"
    "  cat w(4) \"-x-\"\n"
    "  return w ## (tab[b] + a)\n"
    "string proc looping(count)\n"
    "  vars i, total, s, j\n"
    "  total = 0\n"
    "  j = 0\n"
    "  for i = 1 while i <= count\n"
    "  {\n"
    "    total = total + i * 2 - 1\n"
    "    s = \"n\" ## i\n"
    "    j = j + 1\n"
    "    if j > 10\n"
    "      j = 1\n"
    "    s = body(i, j, \"ab\")\n"
    "  }\n"
    "  return total ## \" \" ## s\n";

// Allocations made by one run of the loop, and its result in *result.
long allocations_of(int count, std::string *result) {
  const std::string call = "looping(" + std::to_string(count) + ")";
  const long before = g_allocations;
  const char *r = sm_svorlcall(call.c_str());
  const long made = g_allocations - before;
  *result = r ? r : "(failed)";
  return made;
}

TEST(VorlAllocations, AWarmLoopAllocatesNothingPerPass) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator counts its own way";
#endif
  reg_install_builtins();
  calc_init();
  ASSERT_EQ(sm_d_vorlpublic(kModule, 0, "alloc"), 0);
  std::string warm, few, many;
  // The first run keeps the statements' parses and fills the pools and
  // buffers (up to the longest texts and largest numbers the loop makes).
  allocations_of(1000000, &warm);
  const long short_run = allocations_of(3, &few);
  const long long_run = allocations_of(1000000, &many);
  EXPECT_EQ(few, "9 ab3-x-6");
  EXPECT_EQ(many, "1000000000000 ab1-x-1000010");
  EXPECT_EQ(long_run, short_run) << "allocations in a million passes against three";
  EXPECT_LE(short_run, 2) << "a call of the warm procedure";
  vorl_reset();
}

}  // namespace
}  // namespace fw::script
