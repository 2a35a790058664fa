// The shared command line of the conversion programs.
#pragma once

namespace fw::textcodec {

enum class program { f2asc, m2asc, bin2hex };

// f2asc and m2asc: "-af TEXT STORED" writes the text form of STORED into
// TEXT; "-bf TEXT [STORED]" writes the stored form of TEXT into STORED, or
// into the file its name line names. bin2hex takes "-cf" and "-xf" in the
// same places. Exit status 0 on success, 1 on a conversion error, 2 on a bad
// command line.
int tool_main(program which, int argc, char **argv);

}  // namespace fw::textcodec
