/* Procedures the script tests install by name from a loaded library. */
#include <stdio.h>
#include <string.h>

int slib_add3(int a, int b, int c) { return a + b + c; }

/* Length of the text plus the int, so both arguments are seen. */
int slib_len_plus(const char *s, int n) { return (int)strlen(s) + n; }

const char *slib_join(const char *a, int n, const char *b) {
  static char buf[256];
  snprintf(buf, sizeof buf, "%s-%d-%s", a, n, b);
  return buf;
}

double slib_half(int n) { return n / 2.0; }

/* Every argument count the native caller handles, texts and ints mixed, so
   each argument's slot (registers, then the stack) is seen. */
int slib_none(void) { return 42; }
int slib_mix8(int a, const char *b, int c, const char *d, int e, const char *f, int g, int h) {
  return a * 10000000 + (int)strlen(b) * 1000000 + c * 100000 + (int)strlen(d) * 10000 + e * 1000 +
         (int)strlen(f) * 100 + g * 10 + h;
}
int slib_negative(int a, int b) { return a + b; }
