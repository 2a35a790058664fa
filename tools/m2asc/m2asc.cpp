// m2asc: converts compiled menus to text and back.
#include "tools/textcodec/tool_main.h"

int main(int argc, char **argv) {
  return fw::textcodec::tool_main(fw::textcodec::program::m2asc, argc, argv);
}
