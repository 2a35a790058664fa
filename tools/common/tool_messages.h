// The words the tools print: the engine's message texts for library errors,
// and the system's reason for a failed file operation.
#pragma once

#include <string>

struct lib_error_info;

namespace fw::tools {

// A message the tools need, with the text they print when the engine's
// message file has none (it is the same text as in the message file).
struct carried_message {
  int number;
  const char *text;
};
// The carried messages and their count.
const carried_message *carried_messages(int *count);

// Loads the engine's message set from the file SMMSGS names, when it can be
// read, then fills in every carried text that set lacks. Without SMMSGS a
// program given its path (argv[0]) reads the build's message file beside
// its run-time files (../share/msgs.bin from the program's folder).
void load_messages(const char *program = nullptr);

// What went wrong in a library operation, in words, then the system's
// reason where there is one: "the file cannot be read: No such file ...".
std::string library_error_words(const lib_error_info &error);

// The system's reason for an error number, in words.
std::string system_reason(int err_no);

}  // namespace fw::tools
