// The named constants table of the script language.
#pragma once

extern "C" {
struct vorl_const_entry {
  const char *name;
  const char *value;  // decimal text of a number, or a word
};
}

namespace fw::script {
// Sorted by the byte values of the names; generated at build time from
// script/constants.txt.
extern const vorl_const_entry kConstants[];
extern const int kConstantCount;
}  // namespace fw::script
