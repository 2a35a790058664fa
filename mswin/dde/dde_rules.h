// DDE rules without DDEML: the data formats the server answers in, the
// split of received data into occurrences, the link kept in the ini file,
// and the checks of what another program may name. The Windows side calls
// these; they are tested on Linux too.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::dde {

// Longest texts of a link: service and item shorter than 32 characters,
// topic shorter than 64; an ini key or value of a stored link at most 127.
enum { SERVICE_MAX = 31, TOPIC_MAX = 63, ITEM_MAX = 31, INI_TEXT_MAX = 127 };

// The "XLTABLE" block of one column: a table record, then a string record
// with each value as a length byte and its characters (cut to 255).
std::vector<unsigned char> xltable_block(const std::vector<std::string> &rows);
// The CF_TEXT answer: every value followed by CR LF, then one NUL.
std::string cf_text_block(const std::vector<std::string> &rows);

// The answer to a request for count occurrences, in the XLTABLE format or
// as CF_TEXT, each occurrence (from 1) taken by read, which is false when
// it cannot be read. No block, and the message to show, when memory runs
// out (MSG_OUT_OF_MEMORY) or an occurrence cannot be read (MSG_BAD_FIELD);
// no block and no message for a table too large for its 16-bit lengths.
enum { MSG_OUT_OF_MEMORY = 32769, MSG_BAD_FIELD = 32776 };
struct request_answer {
  std::vector<unsigned char> block;
  int message = 0;
};
request_answer answer_request(bool xltable, int count, const std::function<bool(int, std::string *)> &read);

// Received data split into at most max_pieces occurrences: a TAB, CR or LF
// ends a piece; runs of them count once, except that an LF after a skipped
// separator ends an empty piece (so CR LF CR LF leaves one empty occurrence).
// The data ends at its first NUL or its end, whichever comes first; its
// last character is kept.
std::vector<std::string> split_received(const char *data, size_t size, int max_pieces);

// The number of leading ampersands of a topic (0, 1 or 2).
int topic_prefix(std::string_view topic);
// The file name of a screen: the text after the last backslash or slash.
std::string_view file_part(std::string_view path);

// The ini key of a stored link ("screen!field", the screen's file name
// only) and its value ("service|topic!item").
std::string link_key(std::string_view screen, std::string_view field);
std::string link_value(std::string_view service, std::string_view topic, std::string_view item);
// Splits a stored value at its first "|" and the next "!"; false when a
// separator is missing, a part is empty, or the names are not acceptable.
bool link_parse(std::string_view value, std::string *service, std::string *topic, std::string *item);
// Whether another program's link names may be kept: no control character,
// a service without "|", a topic without "!", none empty, each within its
// length above.
bool link_names_valid(std::string_view service, std::string_view topic, std::string_view item);

// Whether a list (names separated by commas, semicolons or blanks) holds
// the name, compared without regard to case.
bool list_has(std::string_view list, std::string_view name);
// Whether "DdeItems" lets other programs reach a field: an entry
// "screen!field" or "screen!*" (screen names without regard to case, field
// names as written).
bool item_allowed(std::string_view items, std::string_view screen, std::string_view field);
// Whether an execute command may run: only "^name" or "^name(arguments)"
// whose name the list holds (the command ends at its first NUL or line end).
bool execute_allowed(std::string_view command, std::string_view procedures);
// The control string that runs an allowed command with the peer's texts as
// it sent them: the call text is colon-expanded before the procedure runs,
// so every colon is doubled (the expansion gives each back as one). Empty
// when that does not fit a control string (CTRL_STRING_MAX bytes).
enum { CTRL_STRING_MAX = 255 };
std::string execute_text(std::string_view command);

// Character classes of a field's character edit, as the executive numbers them.
enum { FILTER_ANY = 0, FILTER_DIGITS = 1, FILTER_YES_NO = 2, FILTER_ALPHA = 3, FILTER_NUMERIC = 4,
       FILTER_ALNUM = 5 };
// Whether a received piece fits a field: at most length characters, no
// control character, and every character of the class (blanks always).
bool piece_fits(std::string_view piece, int length, int filter, char decimal_point);

}  // namespace fw::dde
