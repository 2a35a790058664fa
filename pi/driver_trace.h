// The op trace: a layer in front of the driver that appends one line per op
// to a file (FW_PI_TRACE): the op's name, its arg, what its data holds, and
// its answer. The driver's own announcements pass through it as well, since
// the driver reaches itself through the layer's entry.
#pragma once

#include <cstddef>
#include <string>

struct fld_element;

extern "C" {

// Puts the trace in front of the current driver entry, appending to the
// file; 0, or -1 after a message when the file cannot be opened.
int pi_trace_start(const char *path);
// Closes the file and gives the driver its entry back.
void pi_trace_stop(void);

}

namespace fw::pi {

// A text as a driver shows it in a field: with the BLANK attribute the
// characters are hidden, as the substitute character (a non-blank one) or
// as blanks.
std::string masked_text(const char *text, unsigned attribute, int substitute);
// The same for an element's text: its attribute and its field's PWDCHAR.
std::string element_text(const fld_element *element, const char *text);
// A text quoted for a trace line: at most `limit` characters, control
// characters, quotes and backslashes escaped.
std::string quoted(const char *text, size_t limit = 255);

}  // namespace fw::pi
