// Line input for the interactive tools.
#include "tools/common/line_input.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifndef _WIN32
#include <unistd.h>
#endif
#ifdef FW_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace fw::tools {

// Chooses once, when built, how lines will be read. With libedit and a terminal at both ends, the
// constructor loads the history, read() adds to it and the destructor saves it. Otherwise read()
// takes plain lines from std::cin and shows the prompt only if interactive_ is set. Without HOME,
// history_ stays empty and the history lasts only for the run.
LineInput::LineInput(const char *program) {
#ifndef _WIN32
  interactive_ = isatty(0) && isatty(1);
#endif
#ifdef FW_HAVE_LIBEDIT
  if (interactive_) {
    const char *home = std::getenv("HOME");
    if (home && *home) history_ = std::string(home) + "/." + program + "_history";
    using_history();
    if (!history_.empty()) read_history(history_.c_str());
  }
#else
  (void)program;
#endif
}

LineInput::~LineInput() {
#ifdef FW_HAVE_LIBEDIT
  if (interactive_ && !history_.empty()) {
    write_history(history_.c_str());
    // Truncation works on the file, so it must follow the write.
    history_truncate_file(history_.c_str(), 1000);
  }
#endif
}

bool LineInput::read(std::string &line, const char *prompt) {
#ifdef FW_HAVE_LIBEDIT
  if (interactive_) {
    char *got = readline(prompt ? prompt : "");
    if (!got) {
      std::fputc('\n', stdout);
      return false;
    }
    line = got;
    std::free(got);
    if (line.find_first_not_of(" \t") != std::string::npos) add_history(line.c_str());
    return true;
  }
#endif
  if (interactive_ && prompt) {
    std::fputs(prompt, stdout);
    std::fflush(stdout);
  }
  if (!std::getline(std::cin, line)) {
    if (interactive_) std::fputc('\n', stdout);
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace fw::tools
