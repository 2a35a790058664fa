// bin2hex: converts any binary file, as hex to text and back.
#include "tools/textcodec/tool_main.h"

int main(int argc, char **argv) {
  return fw::textcodec::tool_main(fw::textcodec::program::bin2hex, argc, argv);
}
