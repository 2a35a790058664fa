// The shared command line of the conversion programs.
#pragma once

#include <string>

namespace fw::textcodec {

enum class program { f2asc, m2asc, bin2hex };

// f2asc and m2asc: "-af TEXT STORED" writes the text form of STORED into
// TEXT; "-bf TEXT [STORED]" writes the stored form of TEXT into STORED, or,
// without STORED, into the current directory under the last part of the
// name its name line holds. bin2hex takes "-cf" and "-xf" in the same places.
// Exit status 0 on success, 1 on a conversion error, 2 on a wrong use;
// "--help" prints the usage.
int tool_main(program which, int argc, char **argv);

// The file a name line stands for when no output name is given: its last
// part, so that a text file cannot write outside the current directory.
// False (with `error`) for a name whose last part is empty, "." or "..".
bool output_from_name_line(const std::string &name, std::string &file, std::string &error);

}  // namespace fw::textcodec
