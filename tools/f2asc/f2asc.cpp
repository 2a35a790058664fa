// f2asc: converts compiled screens and reports to text and back.
#include "tools/textcodec/tool_main.h"

int main(int argc, char **argv) {
  return fw::textcodec::tool_main(fw::textcodec::program::f2asc, argc, argv);
}
