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
